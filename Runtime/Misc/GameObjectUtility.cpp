/*
 * Creates game objects and attaches components to them, splitting an addition into a resolve pass
 * that only decides and an attach pass that changes the object. A request by name is turned into a
 * native class or a script class on the script host class, then goes to AddComponent. The resolve
 * pass walks requirements recursively, sharing two lists: processed records what has been accepted
 * so far, toAdd the order of attachment. AddComponent then attaches the entries of toAdd one by
 * one, each being produced, put on the game object, reset, announced by message and awakened.
 * Failures come back as null or false, with text in an optional error string.
 */
#include "Runtime/Misc/GameObjectUtility.h"
#include <cstring>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr const char kEnginePrefix[] = "VuzadEngine.";
// Leaves out the terminating zero, so the length is 12 and strncmp compares just the visible
// characters, the final dot included.
constexpr size_t kEnginePrefixLength = sizeof(kEnginePrefix) - 1;

// A pending addition: the class and, for a script component, its script class.
struct PendingAddition
{
    const ClassType* type;
    // Null for a native component. For a script entry, type is the host class and this tells which
    // script it will run.
    ScriptingClassPtr script;
};
typedef dynamic_array<PendingAddition> AdditionList;

const ClassType& ComponentClass()
{
    return Vuzad::Component::GetClassTypeStatic();
}

bool IsScriptHostingClass(const ClassType& type)
{
    return GetManagedObjectHostAttributeKind().HasAttribute(type);
}

// Writes the text into the caller's error string, when one is wanted; returns false for the
// caller's refusal.
bool Refuse(core::string* error, const core::string& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

// Returns the first match, or null. The pointer points into the list, so it must not be kept
// across a push_back; the callers here only compare it with null.
const PendingAddition* FindEntryDerivedFrom(const AdditionList& entries, const ClassType& type)
{
    for (const PendingAddition& entry : entries)
        if (entry.type->IsDerivedFrom(type))
            return &entry;
    return nullptr;
}

// "'A' or 'B'": every concrete class of the range.
core::string ConcreteClassList(const ClassType& type)
{
    dynamic_array<const ClassType*> concrete(kMemTempAlloc);
    GetTypeManager().FindAllDerivedClasses(type, concrete, true);
    core::string list;
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i != 0)
            list += " or ";
        list += FormatToString("'%s'", concrete[i]->className);
    }
    // Empty when the class has no concrete descendant.
    return list;
}

// Accepts the namespace itself and anything nested below it. The dot in the prefix matters:
// "VuzadEngine.UI" matches, while "VuzadEngineTools" does not. A null namespace is not an engine
// one.
bool IsEngineNamespace(const char* nameSpace)
{
    return nameSpace != nullptr && (StrICmp(nameSpace, "VuzadEngine") == 0 || BeginsWith(nameSpace, kEnginePrefix));
}

// Whether a pending entry provides a component of the managed class: a script entry whose class
// derives from it, a native entry whose managed counterpart does.
bool EntryIsOfManagedClass(ScriptComponentServices& services, const PendingAddition& entry, ScriptingClassPtr klass)
{
    // A native class may have no managed counterpart; the null is caught below and such an entry
    // matches nothing.
    ScriptingClassPtr managed = entry.script != nullptr ? entry.script : services.GetManagedClassOfNativeType(*entry.type);
    return managed != nullptr && services.IsSubclassOf(managed, klass);
}

// Looks only at components already attached. Pending ones are covered separately by
// EntryIsOfManagedClass, so a caller that must know about both has to ask both.
bool GameObjectHasComponentOfManagedClass(const GameObject& gameObject, ScriptingClassPtr klass)
{
    for (const ComponentPair& pair : gameObject.GetComponentPairs())
        if (IsComponentOfManagedClass(*pair.component, klass))
            return true;
    return false;
}

// Declared ahead because the resolve functions are mutually recursive: this one calls RequireClass
// and ResolveScriptRules, and both lead back here.
bool ResolveComponentAdditions(GameObject& gameObject, const ClassType& type, ScriptingClassPtr script, AdditionList& toAdd, AdditionList& processed,
                               core::string* error);

// A required class: refused when abstract, else resolved like a requested one.
bool RequireClass(GameObject& gameObject, const ClassType& type, ScriptingClassPtr script, AdditionList& toAdd, AdditionList& processed,
                  core::string* error)
{
    // With an abstract requirement there is no single class to add automatically, so the message
    // lists the concrete candidates and leaves the choice to the user. Testing here also keeps the
    // differently worded refusal for abstract classes in ResolveComponentAdditions for directly
    // requested ones.
    if (type.isAbstract)
        return Refuse(error,
                      FormatToString("Adding component failed. Add required component of type %s to the game object '%s' first.",
                                     ConcreteClassList(type).c_str(),
                                     gameObject.GetName()));
    return ResolveComponentAdditions(gameObject, type, script, toAdd, processed, error);
}

// The rules of script components: a valid script, the single-instance attribute and the classes
// the script's require-component attributes name.
bool ResolveScriptRules(GameObject& gameObject, ScriptingClassPtr script, AdditionList& toAdd, AdditionList& processed, core::string* error)
{
    ScriptComponentServices* services = GetScriptComponentServices();
    // A host component without a script class has no script rules to break, so it is accepted as
    // it is.
    if (services == nullptr || script == nullptr)
        return true;

    // Used only in messages. The placeholder remains when the class has no script asset, in which
    // case the validity check is skipped too.
    core::string scriptName("<NULL>");
    if (Object* asset = services->FindScriptOfClass(script))
    {
        if (!CheckScriptValidForAdding(asset, error))
            return false;
        scriptName = services->GetScriptClassName(*asset);
    }

    // The attribute may sit on a base class, and single is that base. If it is on Weapon and Sword
    // and Bow derive from it, adding Bow to an object that has Sword is refused, since Sword is a
    // subclass of Weapon.
    if (ScriptingClassPtr single = services->GetDisallowMultipleBase(script))
    {
        for (const ComponentPair& pair : gameObject.GetComponentPairs())
        {
            // Only script hosts can be asked for a hosted script class; native components are
            // passed over.
            if (!IsScriptHostingClass(*pair.component->GetClassType()))
                continue;
            ScriptingClassPtr existing = services->GetHostedScriptClass(*pair.component);
            if (existing == nullptr || !services->IsSubclassOf(existing, single))
                continue;
            // When the existing script is the very class that carries the attribute, naming it
            // once is enough. Otherwise the longer message also names the base that imposes the
            // limit.
            if (existing == single)
                return Refuse(error,
                              FormatToString("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                             scriptName.c_str(),
                                             gameObject.GetName(),
                                             services->GetClassName(existing)));
            return Refuse(error,
                          FormatToString("Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can only "
                                         "contain one '%s' component.",
                                         scriptName.c_str(),
                                         gameObject.GetName(),
                                         services->GetClassName(existing),
                                         services->GetClassName(single)));
        }
    }

    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    services->GetRequiredComponentClasses(script, required);
    for (ScriptingClassPtr requiredClass : required)
    {
        // The object is searched first, then the pending entries. The script being resolved is
        // already in processed, so a requirement that it meets itself adds nothing.
        bool satisfied = GameObjectHasComponentOfManagedClass(gameObject, requiredClass);
        for (size_t i = 0; i < processed.size() && !satisfied; ++i)
            satisfied = EntryIsOfManagedClass(*services, processed[i], requiredClass);
        if (satisfied)
            continue;

        // Engine classes are looked up as native types by their bare class name. If no native
        // component type is found, control falls through to the script route below instead of
        // failing.
        if (IsEngineNamespace(services->GetClassNamespace(requiredClass)))
        {
            const ClassType* native = GetTypeManager().FindByName(services->GetClassName(requiredClass));
            if (native != nullptr && native->IsDerivedFrom(ComponentClass()))
            {
                if (!RequireClass(gameObject, *native, nullptr, toAdd, processed, error))
                    return false;
                continue;
            }
        }
        const ClassType* host = services->GetScriptComponentClass();
        // A requirement that cannot be mapped to a script asset is dropped silently and does not
        // block the addition.
        if (host == nullptr || services->FindScriptOfClass(requiredClass) == nullptr)
            continue;
        // A required script is resolved as the host class plus its script class, so its own
        // attributes are followed in turn.
        if (!RequireClass(gameObject, *host, requiredClass, toAdd, processed, error))
            return false;
    }
    return true;
}

// Every check of an addition runs here, before anything is produced: on success toAdd holds
// the classes to attach in order, the requested one last.
bool ResolveComponentAdditions(GameObject& gameObject, const ClassType& type, ScriptingClassPtr script, AdditionList& toAdd, AdditionList& processed,
                               core::string* error)
{
    if (gameObject.IsBeingDestroyed())
        return Refuse(error, "Can't add component to object that is being destroyed.");
    if (!type.IsDerivedFrom(ComponentClass()))
        return Refuse(error, FormatToString("Can't add component because '%s' is not derived from Component.", type.className));

    // Conflicts are tested twice, against the attached components and then against the pending
    // ones, because pending classes are not on the game object yet and FindComponentOfType cannot
    // see them.
    const dynamic_array<const ClassType*>& conflicts = FindConflictingComponents(type);
    for (const ClassType* conflict : conflicts)
        if (const Vuzad::Component* existing = gameObject.FindComponentOfType(*conflict))
            return Refuse(error,
                          FormatToString("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                                         type.className,
                                         gameObject.GetName(),
                                         existing->GetClassType()->className));
    for (const ClassType* conflict : conflicts)
        if (FindEntryDerivedFrom(processed, *conflict) != nullptr)
            return Refuse(error,
                          FormatToString("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                         type.className,
                                         gameObject.GetName(),
                                         conflict->className));

    // A second instance is refused only if the class does not allow several. This comes before the
    // abstract test, so an abstract class with a matching component already present gets this
    // message.
    if (gameObject.FindComponentOfType(type) != nullptr && !AllowsMultipleComponents(type))
        return Refuse(error,
                      FormatToString("Can't add component '%s' to %s because such a component is already added to the game object!",
                                     type.className,
                                     gameObject.GetName()));
    if (type.isAbstract)
        return Refuse(error,
                      FormatToString("Cannot add component of type '%s' because it is abstract. Add component of type that is derived "
                                     "from '%s' instead.",
                                     type.className,
                                     type.className));

    // Must be recorded before the requirements are followed, as this is what ends cycles. If A
    // requires B and B requires A, processed is A, B when B looks for A, so A counts as present
    // and the recursion stops.
    processed.push_back(PendingAddition{&type, script});

    for (const ClassType* required : FindRequiredComponents(type))
    {
        // A pending class satisfies a requirement as well as an attached one, so two classes that
        // need the same third class bring it in once.
        if (gameObject.FindComponentOfType(*required) != nullptr || FindEntryDerivedFrom(processed, *required) != nullptr)
            continue;
        if (!RequireClass(gameObject, *required, nullptr, toAdd, processed, error))
            return false;
    }

    if (IsScriptHostingClass(type) && !ResolveScriptRules(gameObject, script, toAdd, processed, error))
        return false;

    // Appended after the requirements, which gives dependencies first: for A requiring B,
    // processed ends as A, B but toAdd as B, A. On a refusal toAdd may hold a partial list, which
    // the caller has to discard.
    toAdd.push_back(PendingAddition{&type, script});
    return true;
}

// A new registered component of the class, reset; null with the failure in error.
Vuzad::Component* ProduceNewComponent(const ClassType& type, core::string* error)
{
    // The class must derive from Component, or the static_cast at the end is invalid. The resolve
    // pass checks this; code that calls the attach functions directly has to ensure it.
    Object* object = Object::Produce(&ComponentClass(), &type, kInstanceIDNone, kMemBaseObject, kCreateDefault);
    if (object == nullptr)
    {
        Refuse(error, FormatToString("Failure to create component of type '%s' (0x%08X)", type.className, uint32_t(type.classID)));
        return nullptr;
    }
    object->Reset();
    return static_cast<Vuzad::Component*>(object);
}

// Resets a second time, after the one in ProduceNewComponent, because the component is now on its
// game object. PostReset must follow Reset. Script components may be destroyed during this, so
// their pointer has to be checked again afterwards.
void ResetAdded(Vuzad::Component& component)
{
    component.Reset();
    component.PostReset();
}

// The game object, reset, named and awakened, with the hide flags when given, activated when asked.
GameObject& CreateGameObject(const char* name, bool active, const uint32_t* hideFlags, const char* const* componentNames)
{
    GameObject& gameObject =
        *static_cast<GameObject*>(Object::Produce(nullptr, &GameObject::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    // The pointer separates "no flags given" from a given value of zero, which is still applied.
    if (hideFlags != nullptr)
        gameObject.SetHideFlags(*hideFlags);
    gameObject.Reset();
    gameObject.SetName(name);
    gameObject.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    if (active)
        gameObject.Activate();
    // Components are added last, so they join an object that is already named, awakened and, if
    // asked, active. A component that fails is logged and the object is returned without it.
    AddComponents(gameObject, componentNames);
    return gameObject;
}
}

// ------------------------------------------------------------------------------------------
// Creating game objects

GameObject& CreateGameObjectWithComponents(const char* name, const char* const* componentNames)
{
    return CreateGameObject(name, true, nullptr, componentNames);
}

GameObject& CreateGameObjectWithHideFlags(const char* name, bool active, uint32_t hideFlags, const char* const* componentNames)
{
    return CreateGameObject(name, active, &hideFlags, componentNames);
}

// The array ends with a null pointer, and a null array means no components. A failed name is
// logged and the loop goes on with the next one. Each name has its own error string, so a message
// never carries over.
void AddComponents(GameObject& gameObject, const char* const* componentNames)
{
    if (componentNames == nullptr)
        return;
    for (; *componentNames != nullptr; ++componentNames)
    {
        core::string error;
        if (AddComponentByName(gameObject, *componentNames, &error) == nullptr)
            ErrorString(error.c_str());
    }
}

// ------------------------------------------------------------------------------------------
// Adding components

Vuzad::Component* AddComponentByName(GameObject& gameObject, const char* className, core::string* error)
{
    // Both "VuzadEngine.Light" and "Light" are looked up as "Light". The name must not be null.
    const char* name = strncmp(className, kEnginePrefix, kEnginePrefixLength) == 0 ? className + kEnginePrefixLength : className;
    const ClassType* native = GetTypeManager().FindByName(name);
    // Native components take precedence, so a script with the same class name is not reached
    // through this function. A native class that is not a component does not end the search; a
    // script may still match.
    if (native != nullptr && native->IsDerivedFrom(ComponentClass()))
        return AddComponent(gameObject, *native, nullptr, error);

    if (ScriptComponentServices* services = GetScriptComponentServices())
    {
        Object* script = services->FindScriptByClassName(name);
        const ClassType* host = services->GetScriptComponentClass();
        if (script != nullptr && host != nullptr)
            return AddComponent(gameObject, *host, services->GetScriptClass(*script), error);
    }

    // Reached when neither route worked. The two messages separate a name that exists as a
    // non-component class from one that is unknown.
    if (native != nullptr)
        Refuse(error, FormatToString("Can't add component because '%s' is not derived from Component.", name));
    else
        Refuse(error, FormatToString("Can't add component because class '%s' doesn't exist!", name));
    return nullptr;
}

Vuzad::Component* AddComponent(GameObject& gameObject, const ClassType& type, ScriptingClassPtr script, core::string* error)
{
    AdditionList toAdd(kMemTempAlloc);
    AdditionList processed(kMemTempAlloc);
    // Nothing has been attached at this point, so a refusal leaves the game object unchanged.
    if (!ResolveComponentAdditions(gameObject, type, script, toAdd, processed, error) || toAdd.empty())
        return nullptr;

    // A failed attachment (a script destroying itself) keeps what was attached before it; the
    // result is that of the last entry, the requested class.
    Vuzad::Component* added = nullptr;
    for (const PendingAddition& entry : toAdd)
    {
        ScriptComponentServices* services = GetScriptComponentServices();
        Object* asset = entry.script != nullptr && services != nullptr ? services->FindScriptOfClass(entry.script) : nullptr;
        // Refuse overwrites its string, so each attachment writes to a fresh one and the texts are
        // appended. A failure of an earlier entry therefore survives later ones, and error can
        // hold text even when a component is returned.
        core::string ownError;
        added = AttachNewComponent(gameObject, entry.type, entry.script, asset, error != nullptr ? &ownError : nullptr);
        if (error != nullptr)
            *error += ownError;
    }
    return added;
}

// Performs one attachment without checking requirements or conflicts; AddComponent has done that
// beforehand. The order is fixed: attach, set the script, reset, send the message, awaken. Null
// means that nothing was produced or that the component did not survive one of these steps. A null
// type gives null with no error text.
Vuzad::Component* AttachNewComponent(GameObject& gameObject, const ClassType* type, ScriptingClassPtr script, Object* scriptAsset,
                                     core::string* error)
{
    if (type == nullptr)
        return nullptr;
    const ClassType& transformClass = Transform::GetClassTypeStatic();
    // Exact comparison on purpose: a second plain Transform is refused, while a class derived from
    // Transform goes on and replaces the existing one below.
    if (type == &transformClass && gameObject.QueryComponentByExactType(transformClass) != nullptr)
    {
        Refuse(error, FormatToString("Can't add a %s component because one is already added.", "Transform"));
        return nullptr;
    }

    Vuzad::Component* component = ProduceNewComponent(*type, error);
    if (component == nullptr)
        return nullptr;
    // Read while the component is certainly alive. Later steps can destroy it, and then the
    // pointer may no longer be dereferenced, so IsStillRegistered needs an id saved in advance.
    const InstanceID id = component->GetInstanceID();

    if (type->IsDerivedFrom(transformClass))
    {
        Transform& transform = *static_cast<Transform*>(component);
        // A game object keeps one transform, so a derived class takes the place of the current
        // one. Only the rect defaults are reset in that case; the full reset is for an object that
        // had no transform.
        if (gameObject.QueryTransform() != nullptr)
        {
            gameObject.ReplaceTransform(transform);
            transform.ResetRectDefaults();
        }
        else
        {
            gameObject.AddComponentAtFront(transform);
            ResetAdded(transform);
        }
    }
    else
    {
        gameObject.AddComponentInternal(*component);
        ScriptComponentServices* services = GetScriptComponentServices();
        if (IsScriptHostingClass(*type) && services != nullptr)
        {
            // The asset wins over the bare class when both are known. The script has to be set
            // before ResetAdded, so that the reset runs on a component that already has its
            // script.
            if (scriptAsset != nullptr)
                services->SetComponentScript(*component, scriptAsset->GetInstanceID());
            else if (script != nullptr)
                services->SetComponentScriptClass(*component, script);
            if (!IsStillRegistered(id, component))
                return nullptr;
        }
        ResetAdded(*component);
        if (!IsStillRegistered(id, component))
            return nullptr;
    }

    // Sent before AwakeFromLoad, so receivers see a component that is attached and reset but not
    // yet awakened.
    MessageData data(&ComponentClass(), static_cast<Object*>(component));
    gameObject.SendMessage(kDidAddComponent, data);
    // A receiver of the message may have destroyed it.
    if (!IsStillRegistered(id, component))
        return nullptr;
    component->AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    return component;
}

// Adds a component directly: no requirement, conflict or duplicate checks, no message and no error
// text. The caller must pass a concrete component class that fits the object. Null means that
// production failed.
Vuzad::Component* AddMissingComponent(GameObject& gameObject, const ClassType& type)
{
    Vuzad::Component* component = ProduceNewComponent(type, nullptr);
    if (component == nullptr)
        return nullptr;
    gameObject.AddComponentInternal(*component);
    ResetAdded(*component);
    component->AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    return component;
}

// Turns the validity code of a script into a yes or a refusal with a specific message. A null
// error string is allowed and only drops the text.
bool CheckScriptValidForAdding(Object* script, core::string* error)
{
    if (script == nullptr)
        return Refuse(error, "Can't add script behaviour because the script couldn't be found.");
    ScriptComponentServices* services = GetScriptComponentServices();
    // Without the script services nothing can be judged, so the script is treated as not yet
    // compiled.
    const int32_t code = services != nullptr ? services->GetScriptValidityCode(*script) : -1;
    const char* name = script->GetName();
    switch (code)
    {
        case 0: return true;
        case -1:
            return Refuse(error,
                          FormatToString("Script %s has not finished compilation yet. Please wait until compilation of the script has "
                                         "finished and try again.",
                                         name));
        case -3:
            return Refuse(error,
                          FormatToString("Can't add script behaviour %s. The scripts file name does not match the name of the class "
                                         "defined in the script!",
                                         name));
        case -4: return Refuse(error, FormatToString("Can't add script behaviour %s. The script class can't be abstract!", name));
        case -5: return Refuse(error, FormatToString("Can't add script behaviour %s. The script can't be an interface!", name));
        case -6: return Refuse(error, FormatToString("Can't add script behaviour %s. Generic MonoBehaviours are not supported!", name));
        // Covers every code without its own case, -2 included, so an unknown code refuses the
        // script instead of letting it through.
        default: return Refuse(error, FormatToString("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name));
    }
}
