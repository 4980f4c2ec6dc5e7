/*
 * Ties native objects to managed wrappers and answers type searches from scripts. A wrapper is
 * looked up first, made only when there is none, and bound under the object-creation lock, where a
 * second check settles races between threads. A search maps the managed class to a native class,
 * collects the native objects, filters them by mode and by the class of their wrappers, and
 * returns the wrappers in a managed array. The searches therefore create wrappers as they go.
 */
#include "Runtime/Scripting/Scripting.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// Objects whose class hosts a managed object get their wrapper (their managed instance) with
// the object, never on demand.
bool MakesWrapperOnDemand(const Object& object)
{
    return !GetManagedObjectHostAttributeKind().HasAttribute(*object.GetClassType());
}

// Persistent objects are ruled out first, whatever their kind. A component counts as active
// through its game object, and one without a game object is left out. Objects of other kinds have
// no active state and are kept.
bool IsKeptInActiveScene(const Object& object)
{
    if (object.IsPersistent())
        return false;
    if (object.Is<GameObject>())
        return static_cast<const GameObject&>(object).IsActive();
    // Scriptable objects have no game object and are kept.
    if (object.Is<MonoBehaviour>() && static_cast<const MonoBehaviour&>(object).IsScriptableObjectKind())
        return true;
    if (object.Is<Vuzad::Component>())
    {
        const GameObject* gameObject = static_cast<const Vuzad::Component&>(object).GetGameObject();
        return gameObject != nullptr && gameObject->IsActive();
    }
    return true;
}
}

ScriptingObjectPtr AttachScriptingWrapper(Object* object, ScriptingObjectPtr wrapper)
{
    // The lock spans both the check and the binding. Callers look for a live wrapper without it,
    // so two threads can each arrive with a new one; the second finds the first one's wrapper here
    // and returns that.
    ObjectCreationLock lock;
    if (ScriptingObjectPtr live = object->GetManagedWrapper().Resolve())
        return live;
    *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + kScriptingCachedPtrOffset) = object;
    object->SetCachedScriptingObject(wrapper);
    return wrapper;
}

ScriptingObjectPtr ScriptingWrapperFor(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr live = object->GetManagedWrapper().Resolve())
        return live;
    // Past this point such an object has no live instance, and a plain wrapper must not take its
    // place.
    if (!MakesWrapperOnDemand(*object))
        return nullptr;
    const MonoManager* manager = GetMonoManagerPtr();
    ScriptingClassPtr klass = manager != nullptr ? manager->GetScriptingClassForClassType(*object->GetClassType()) : nullptr;
    if (klass == nullptr)
        return nullptr;
    // Made outside the lock; if another thread binds first, this one is simply dropped.
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    return wrapper != nullptr ? AttachScriptingWrapper(object, wrapper) : nullptr;
}

ScriptingObjectPtr ScriptingWrapperForInstanceID(InstanceID id)
{
    return id != kInstanceIDNone ? ScriptingWrapperFor(InstanceIDToObjectThreadSafe(id, false)) : nullptr;
}

const ClassType* ScriptingClassToClassType(ScriptingClassPtr klass)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (core.Class(kCore_Object) == nullptr || !IsTypeManagerCreated())
        return nullptr;
    const ClassType* scriptHost = GetTypeManager().FindByName("MonoBehaviour");
    // Climbs from the class towards its bases and stops once a class no longer derives from the
    // core Object class. A script class without a native namesake thus ends at its MonoBehaviour
    // base.
    for (ScriptingClassPtr current = klass; current != nullptr && ScriptingClassIsSubclassOfNoInterfaces(current, core.Class(kCore_Object));
         current = ScriptingClassGetParent(current))
    {
        const char* name = ScriptingClassGetName(current);
        if (current == core.Class(kCore_ScriptableObject))
            name = "MonoBehaviour";
        const bool isScriptClass =
            (core.Class(kCore_MonoBehaviour) != nullptr && ScriptingClassIsSubclassOfNoInterfaces(current, core.Class(kCore_MonoBehaviour))) ||
            (core.Class(kCore_ScriptableObject) != nullptr && ScriptingClassIsSubclassOfNoInterfaces(current, core.Class(kCore_ScriptableObject)));
        const ClassType* type = GetTypeManager().FindByName(name);
        // A matching name is not enough; both sides must be script classes or neither. A
        // MonoBehaviour script named "GameObject" finds the native GameObject, which is no script
        // host, so the walk moves on to its parent.
        if (type != nullptr && (scriptHost != nullptr && type->IsDerivedFrom(*scriptHost)) == isScriptClass)
            return type;
    }
    return nullptr;
}

ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int32_t mode)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const ClassType* type = ScriptingClassToClassType(klass);
    if (type == nullptr)
    {
        VZ_REPORT(kModeError, "FindAllObjectsOfType: The type has to be derived from VuzadEngine.Object. Type is %s.", ScriptingClassGetName(klass));
        return nullptr;
    }

    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType(*type, objects, true);
    // Kept objects are packed to the front of the same array. The write index never passes the
    // read position, so no unread object is overwritten: if the first of three is dropped, the
    // others move to 0 and 1.
    size_t kept = 0;
    for (Object* object : objects)
    {
        if (mode != kFindObjectsIncludeHidden && (object->GetHideFlags() & Object::kHideFlagsDontUnloadWithScene) != 0)
            continue;
        if (mode == kFindObjectsActiveInScene && !IsKeptInActiveScene(*object))
            continue;
        ScriptingObjectPtr wrapper = ScriptingWrapperFor(object);
        // The native type can be wider than the class asked for. A search for one script class
        // collects every MonoBehaviour, and this test on the wrapper narrows the result.
        if (wrapper == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
            continue;
        objects[kept++] = object;
    }
    ScriptingArrayPtr array = MakeManagedArrayOfObjects(objects.data(), kept, klass);
    if (array == nullptr)
        RaiseOutOfMemoryException();
    return array;
}

ScriptingArrayPtr MakeManagedArrayOfObjects(Object* const* objects, size_t count, ScriptingClassPtr klass)
{
    // Managed arrays are indexed with int32_t, so a larger count gives null instead of a truncated
    // length. The loop below then does not run.
    ScriptingArrayPtr array = count <= INT32_MAX ? ScriptingArrayNew(klass, sizeof(ScriptingObjectPtr), static_cast<int32_t>(count)) : nullptr;
    for (size_t i = 0; array != nullptr && i < count; ++i)
        ScriptingArraySetObjectElement(array, static_cast<int32_t>(i), ScriptingWrapperFor(objects[i]));
    return array;
}
