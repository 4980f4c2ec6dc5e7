/*
 * Finds components by managed type and hands them back as one wrapper, a new array or the contents
 * of a managed list. A System.Type is resolved to a class, classified as native, script or
 * interface, and packed into a query that a search object tests against component pairs on one
 * object, down its children or up its parents. Matches collect in a temporary native array and
 * become wrappers only after the search has ended without an exception. List filling writes the
 * list's private fields directly, so SetupManagedListLayout has to run beforehand to record their
 * offsets.
 */
#include "Runtime/Scripting/GetComponentScripting.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"

namespace
{
const char kNullTypeMessage[] = "Type cannot be null.";
const char kHierarchyLoadingMessage[] = "Accessing game object transform hiearchy before loading of scene has completed. This is not allowed.";

// Shared by all list fills and rewritten by SetupManagedListLayout; until that has run the offsets
// are -1 and IsValid is false.
ManagedListLayout s_ListLayout;

// The offset counts bytes from the start of the object and must be a found one, so callers check
// IsValid first.
int32_t& IntAt(ScriptingObjectPtr object, int32_t offset)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(object) + offset);
}

// What a component is matched against.
struct ComponentQuery
{
    // Selects the test in Matches; nativeType is non-null just for the native kind, while klass is
    // set for all three.
    ComponentQueryKind kind;
    ScriptingClassPtr klass;
    const ClassType* nativeType; // kind 0
    // May be null, and then no script component matches.
    ScriptComponentServices* services;
    // May be null, and then an interface query finds no match among components that host no
    // script.
    const MonoManager* manager;
};

bool HostsScript(const Vuzad::Component& component)
{
    return GetManagedObjectHostAttributeKind().HasAttribute(*component.GetClassType());
}

// Null means the class is unknown, which both callers in Matches treat as no match.
ScriptingClassPtr HostedScriptClass(const ComponentQuery& query, const Vuzad::Component& component)
{
    return query.services != nullptr ? query.services->GetHostedScriptClass(component) : nullptr;
}

bool Matches(const ComponentQuery& query, const ComponentPair& pair)
{
    const Vuzad::Component& component = *pair.component;
    switch (query.kind)
    {
        // Uses the type index stored in the pair, so derived native classes match by range without
        // asking the component itself.
        case kComponentQueryNativeType: return IsRuntimeTypeInRange(static_cast<uint32_t>(pair.typeIndex), *query.nativeType);
        case kComponentQueryScriptClass:
        {
            if (!HostsScript(component))
                return false;
            ScriptingClassPtr script = HostedScriptClass(query, component);
            // The requested class is a plain class here, so walking base classes is enough and
            // interfaces are left out.
            return script != nullptr && ScriptingClassIsSubclassOfNoInterfaces(script, query.klass);
        }
        case kComponentQueryInterface:
        {
            // A script component is judged by the class it hosts, any other by the managed class
            // standing for its native type, so an interface implemented by either kind can be
            // found.
            ScriptingClassPtr managed =
                HostsScript(component) ? HostedScriptClass(query, component)
                                       : (query.manager != nullptr ? query.manager->ClassIDToScriptingClass(*component.GetClassType()) : nullptr);
            return managed != nullptr && ScriptingClassIsSubclassOf(managed, query.klass);
        }
    }
    return false;
}

class ComponentSearch
{
public:
    ComponentSearch(const ComponentQuery& query, bool single, dynamic_array<Vuzad::Component*>& matches, ScriptingExceptionPtr* exception)
        : m_Query(query)
        , m_Single(single)
        , m_Matches(matches)
        , m_Exception(exception)
    {
    }

    // Each returns true once the search is over: the single match is found, or the hierarchy
    // turned out to be still loading (exception set).
    bool SearchGameObject(const GameObject& gameObject)
    {
        for (const ComponentPair& pair : gameObject.GetComponentPairs())
        {
            if (!Matches(m_Query, pair))
                continue;
            // Memory is taken at the first match, so a search that finds nothing allocates no
            // array.
            if (m_Matches.capacity() == 0)
                m_Matches.reserve(10);
            m_Matches.push_back(pair.component);
            if (m_Single)
                return true;
        }
        return false;
    }

    // Depth first; a child is searched with its subtree when its own active flag is set or
    // inactive ones are included.
    bool SearchChildren(const GameObject& gameObject, bool includeInactive)
    {
        // An object without a transform has no children to visit, which counts as an unfinished
        // search and not as an error.
        const Transform* transform = gameObject.QueryTransform();
        if (transform == nullptr)
            return false;
        for (const Transform* child : transform->GetChildren())
        {
            const GameObject* childObject = child->GetGameObject();
            // A child transform without its game object means the hierarchy is still loading.
            // Returning true unwinds all recursion levels, and the caller tells this from a match
            // by the exception slot.
            if (childObject == nullptr)
            {
                *m_Exception = CreateInvalidOperationException("%s", kHierarchyLoadingMessage);
                return true;
            }
            // Skipping an inactive child drops its whole subtree, even children whose own flag is
            // set.
            if (!includeInactive && !childObject->IsSelfActive())
                continue;
            // The child's own components come before its descendants', which gives depth-first
            // order in the results.
            if (SearchGameObject(*childObject) || SearchChildren(*childObject, includeInactive))
                return true;
        }
        return false;
    }

    // Starts at the object itself and needs no result, since nothing follows it. Unlike the child
    // search it tests IsActive instead of the object's own flag, and an inactive object is passed
    // over without ending the climb.
    void SearchParents(const GameObject& gameObject, bool includeInactive)
    {
        for (const GameObject* current = &gameObject; current != nullptr;)
        {
            if ((includeInactive || current->IsActive()) && SearchGameObject(*current))
                return;
            const Transform* transform = current->QueryTransform();
            const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
            current = parent != nullptr ? parent->GetGameObject() : nullptr;
        }
    }

private:
    // Held by reference, like the match array, so both must outlive the search.
    const ComponentQuery& m_Query;
    bool m_Single;
    dynamic_array<Vuzad::Component*>& m_Matches;
    // Written without a null check; GetComponentsImplementation always passes a valid slot.
    ScriptingExceptionPtr* m_Exception;
};
}

void SetupManagedListLayout()
{
    // Cleared first so that a missing List class leaves -1 in each field and not offsets from an
    // earlier setup.
    s_ListLayout = ManagedListLayout();
    ScriptingClassPtr list = ScriptingGetCorlibClass("System.Collections.Generic", "List`1");
    if (list == nullptr)
        ErrorString("The core library has no System.Collections.Generic.List`1: component lists cannot be filled.");
    else
        LookUpManagedListLayout(list, s_ListLayout);
}

const ManagedListLayout& GetManagedListLayout()
{
    return s_ListLayout;
}

bool LookUpManagedListLayout(ScriptingClassPtr listClass, ManagedListLayout& layout)
{
    // Names and offsets are paired by index, so the two arrays must keep the same order.
    const char* const names[] = {"_items", "_size", "_version"};
    int32_t* const offsets[] = {&layout.itemsOffset, &layout.sizeOffset, &layout.versionOffset};
    bool complete = true;
    for (size_t i = 0; i < 3; ++i)
    {
        ScriptingFieldPtr field = ScriptingClassGetField(listClass, names[i]);
        *offsets[i] = field != nullptr ? ScriptingFieldGetOffset(field) : -1;
        if (field == nullptr)
        {
            VZ_REPORT(kModeError, "The list class %s has no field %s: component lists cannot be filled.", ScriptingClassGetName(listClass), names[i]);
            // The loop goes on after a missing field, so one call reports each absent name and
            // still fills in the others.
            complete = false;
        }
    }
    return complete;
}

ComponentQueryKind ClassifyComponentQueryType(ScriptingClassPtr klass)
{
    // Class user data holds the native type, and this test comes first: a class that has it is
    // native whatever else it is.
    if (ScriptingClassGetUserData(klass) != nullptr)
        return kComponentQueryNativeType;
    return ScriptingClassIsInterface(klass) ? kComponentQueryInterface : kComponentQueryScriptClass;
}

ScriptingObjectPtr GetComponentByManagedTypeFastPath(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    if (klass != nullptr)
    {
        // A native class is looked up directly, without building a query or a match array. Script
        // classes, interfaces and a null type fall through to the general search, which also
        // raises the null type error.
        if (const ClassType* type = static_cast<const ClassType*>(ScriptingClassGetUserData(klass)))
        {
            Vuzad::Component* component = gameObject.FindComponentOfType(*type);
            return component != nullptr ? ScriptingWrapperFor(component) : nullptr;
        }
    }
    GetComponentsArgs args;
    args.gameObject = &gameObject;
    args.systemType = systemType;
    args.singleResult = true;
    args.includeInactive = true;
    return GetComponentsImplementationAndThrow(args);
}

ScriptingObjectPtr GetComponentsImplementation(const GetComponentsArgs& args, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr thrown = nullptr;
    // Without a caller's slot a local one is used, so the search can still record a failure and
    // the check after it still works.
    ScriptingExceptionPtr* slot = exception != nullptr ? exception : &thrown;
    *slot = nullptr;
    ScriptingClassPtr klass = ScriptingClassFromSystemType(args.systemType);
    if (klass == nullptr)
    {
        *slot = CreateArgumentException("%s", kNullTypeMessage);
        return nullptr;
    }

    const ComponentQueryKind kind = ClassifyComponentQueryType(klass);
    const ComponentQuery query = {
        kind, klass, static_cast<const ClassType*>(ScriptingClassGetUserData(klass)), GetScriptComponentServices(), GetMonoManagerPtr()};
    dynamic_array<Vuzad::Component*> matches(kMemTempAlloc);
    ComponentSearch search(query, args.singleResult, matches, slot);
    if (args.gameObject != nullptr)
    {
        // Without recursion only the object itself is searched, and neither includeInactive nor
        // the direction matters.
        if (!args.recursive)
            search.SearchGameObject(*args.gameObject);
        else if (args.searchParents == kSearchParents)
            search.SearchParents(*args.gameObject, args.includeInactive);
        else if (!search.SearchGameObject(*args.gameObject))
            search.SearchChildren(*args.gameObject, args.includeInactive);
    }
    // A loading failure discards matches already collected. A single search that succeeds earlier
    // in the walk never reaches the unfinished child and so reports no error.
    if (*slot != nullptr)
        return nullptr;

    // Decided before the list is looked at, so a single query leaves a passed resultList
    // untouched.
    if (args.singleResult)
        return matches.empty() ? nullptr : ScriptingWrapperFor(matches[0]);
    ScriptingClassPtr elementClass = args.typeIsArrayType ? klass : GetCoreScriptingClasses().Class(kCore_Component);
    if (args.resultList != nullptr)
    {
        if (!FillManagedListWithComponents(args.resultList, elementClass, matches))
            *slot = ScriptingGetOutOfMemoryException();
        // Null is the answer for a filled list as well as for a failed one; the exception slot
        // tells them apart.
        return nullptr;
    }
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), static_cast<int32_t>(matches.size()));
    if (array == nullptr)
    {
        *slot = ScriptingGetOutOfMemoryException();
        return nullptr;
    }
    for (size_t i = 0; i < matches.size(); ++i)
        ScriptingArraySetObjectElement(array, static_cast<int32_t>(i), ScriptingWrapperFor(matches[i]));
    return reinterpret_cast<ScriptingObjectPtr>(array);
}

ScriptingObjectPtr GetComponentsImplementationAndThrow(const GetComponentsArgs& args)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = GetComponentsImplementation(args, &exception);
    if (exception != nullptr)
    {
        // The exception is made pending, so control comes back here and the method still has to
        // return.
        ScriptingRaiseException(exception);
        return nullptr;
    }
    return result;
}

bool FillManagedListWithComponents(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const dynamic_array<Vuzad::Component*>& components)
{
    const ManagedListLayout& layout = GetManagedListLayout();
    // With no list or no usable layout nothing is written, and true is returned because false is
    // reserved for a failed allocation.
    if (list == nullptr || !layout.IsValid())
        return true;
    const int32_t count = static_cast<int32_t>(components.size());
    ScriptingObjectPtr* itemsSlot = reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(list) + layout.itemsOffset);
    ScriptingArrayPtr items = reinterpret_cast<ScriptingArrayPtr>(*itemsSlot);
    // A backing array that is long enough is reused: with length 8 and 3 matches, slots 0 to 2 get
    // wrappers and 3 to 7 become null. With length 4 and 6 matches a new array of 6 replaces it.
    if (ScriptingArrayGetLength(items) < count)
    {
        items = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), count);
        // Nothing in the list has been written yet, which is what keeps it unchanged on failure.
        if (items == nullptr)
            return false;
        ScriptingStoreReference(itemsSlot, reinterpret_cast<ScriptingObjectPtr>(items));
    }
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetObjectElement(items, i, ScriptingWrapperFor(components[i]));
    const int32_t length = ScriptingArrayGetLength(items);
    // Old references past the count would otherwise keep their objects reachable for the garbage
    // collector.
    for (int32_t i = count; i < length; ++i)
        ScriptingArraySetObjectElement(items, i, nullptr);
    IntAt(list, layout.sizeOffset) = count;
    // List enumerators compare this number, so a loop running over the list notices that its
    // contents were replaced.
    ++IntAt(list, layout.versionOffset);
    return true;
}
