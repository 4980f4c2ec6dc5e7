/*
 * Destroys objects at once, after a delay or when scenes unload. CheckDestroyRules reports
 * refusals, and DestroyObjectNow does the work without asking, so callers run the check first as
 * DestroyObjectChecked does. A component is deactivated, notified, taken off its game object and
 * destroyed. A game object is deactivated, its subtree is notified and counted, its transform is
 * detached, and the subtree is then deleted in batches. Callbacks during these steps may destroy
 * the object itself, so the code keeps its instance ID and checks that it is still registered
 * before using the pointer again.
 */
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PersistenceInterface.h"
#include "Runtime/BaseClasses/SceneManagerInterface.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

// Refusals and failures are reported under the game-object utility unit.
#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/Misc/GameObjectUtility"

namespace
{
// Shared by the component and the game-object checks, so both report a repeated destruction with
// the same text.
constexpr const char* kDestroyingMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
constexpr const char* kGameObjectBeingActivated = "Cannot destroy GameObject while it is being activated or deactivated.";
// Hide-flags value of objects that must not be destroyed now.
constexpr uint32_t kHideFlagsDontAllowDestruction = 64;
// The state bits of a parent game object that block destroying its children: being activated,
// being deactivated.
constexpr int32_t kParentActivationBits = GameObject::kActivating | GameObject::kDeactivating;
// Deactivation kinds passed to the components and game objects being destroyed.
constexpr int32_t kDeactivateComponentDestroyed = 1;
constexpr int32_t kDeactivateGameObjectDestroyed = 2;
// With both frame-rate bits the destruction runs in whichever pass comes first once it is due, and
// the fixed bit makes the delay count on the fixed clock. kRunOnClear carries out destructions
// still pending when the queue is cleared instead of dropping them.
constexpr int32_t kDelayedDestroyMode =
    DelayedCallManager::kDelayedFixedFrameRate | DelayedCallManager::kDelayedDynamicFrameRate | DelayedCallManager::kRunOnClear;

// Null while no callback is set. It is called for each game object of a subtree that is marked for
// destruction.
WillDestroyGameObjectCallback s_WillDestroyGameObject = nullptr;

// The managed class of a script component; null for native components and without a scripting runtime.
ScriptingClassPtr HostedScriptClass(const Vuzad::Component& component)
{
    ScriptComponentServices* services = GetScriptComponentServices();
    if (services == nullptr || !component.IsManagedScriptHost())
        return nullptr;
    return services->GetHostedScriptClass(component);
}

// A script component is shown by its script's name, else its class name, followed by " (Script)".
core::string DisplayName(const Vuzad::Component& component)
{
    if (ScriptingClassPtr klass = HostedScriptClass(component))
    {
        // HostedScriptClass returns a class only when the services exist, so the pointer can be
        // dereferenced here.
        ScriptComponentServices& services = *GetScriptComponentServices();
        const Object* script = InstanceIDToObjectNoRead(services.GetHostedScript(component), true);
        return core::string(script != nullptr ? script->GetName() : services.GetClassName(klass)) + " (Script)";
    }
    return component.GetClassType()->className;
}

// Script components count as one kind when they run the same managed class; others when their
// classes are the same.
bool IsSameKind(const Vuzad::Component& component, const ClassType& type, ScriptingClassPtr script, bool isScript)
{
    // A script component without a managed class counts as the same kind as nothing, not even
    // itself.
    if (isScript)
        return script != nullptr && HostedScriptClass(component) == script;
    return component.GetClassType() == &type;
}

// True when at least one of the bits is set, not necessarily all of them.
bool HasStateBits(const GameObject& gameObject, int32_t bits)
{
    return (gameObject.GetActivationState() & bits) != 0;
}

// Tells every game object of the subtree that it is about to be destroyed and counts the objects
// to delete. A game object being activated or deactivated is skipped with its descendants.
void MarkSubtreeBeingDestroyed(GameObject& gameObject, size_t& count)
{
    // Returning here adds nothing to the count. If this is the root of the destruction, the count
    // stays 0 and DestroyGameObjectNow deletes nothing.
    if (gameObject.IsActivating())
    {
        ErrorStringObject(kGameObjectBeingActivated, gameObject.GetInstanceID());
        return;
    }
    if (s_WillDestroyGameObject != nullptr)
        s_WillDestroyGameObject(gameObject);
    gameObject.WillDestroyGameObject();
    // The components plus the game object itself: three components add 4. Read after the
    // callbacks, which may have changed the component list.
    count += size_t(gameObject.GetComponentCount()) + 1;
    // The children are read again at each step: the callbacks above may change them.
    Transform* transform = gameObject.QueryTransform();
    for (size_t i = 0; transform != nullptr && i < transform->GetChildren().size(); ++i)
        if (GameObject* child = transform->GetChildren()[i]->GetGameObject())
            MarkSubtreeBeingDestroyed(*child, count);
}

void AddForDeletion(Object& object, BatchDelete& batch)
{
    // Has to come before Add, because a batch that becomes full is committed on the way and the
    // object may be gone afterwards.
    if (object.IsPersistent())
        GetPersistenceInterface().MakeObjectUnpersistent(object.GetInstanceID(), 1);
    batch.Add(&object);
}

// Children first, then the components in list order, then the game object. A game object that
// the marking skipped (being activated or deactivated) is kept, and so are its descendants, which
// were not told that they are being destroyed either.
void CollectSubtreeForDeletion(GameObject& gameObject, BatchDelete& batch)
{
    if (gameObject.IsActivating())
    {
        ErrorStringObject(kGameObjectBeingActivated, gameObject.GetInstanceID());
        return;
    }
    // Indexed: a full batch is committed on the way, and unregistration callbacks may run.
    Transform* transform = gameObject.QueryTransform();
    for (size_t i = 0; transform != nullptr && i < transform->GetChildren().size(); ++i)
        if (GameObject* child = transform->GetChildren()[i]->GetGameObject())
            CollectSubtreeForDeletion(*child, batch);
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        AddForDeletion(gameObject.GetComponentAtIndex(i), batch);
    // Added last, since its transform and its component list are read up to this point.
    AddForDeletion(gameObject, batch);
}

void DestroyComponentNow(Vuzad::Component& component)
{
    // Taken before the first callback. Afterwards the pointer may be stale, and only the ID can
    // tell whether the component still exists.
    const InstanceID id = component.GetInstanceID();
    if (GameObject* gameObject = component.GetGameObject())
    {
        // A component of an inactive game object gets no deactivation, only the notice that it
        // will be destroyed.
        if (gameObject->IsActive())
        {
            component.Deactivate(kDeactivateComponentDestroyed);
            // Deactivation may have destroyed the component already; then nothing is left to do
            // and the reference must not be used.
            if (!IsStillRegistered(id, &component))
                return;
        }
        component.WillDestroyComponent();
        if (!IsStillRegistered(id, &component))
            return;
        // The owner is asked for again, because the callbacks above may have taken the component
        // off its game object. Without an owner the index is -1, which is reported, but the
        // component is destroyed all the same.
        GameObject* owner = component.GetGameObject();
        const int32_t index = owner != nullptr ? owner->GetComponentIndex(&component) : -1;
        if (index < 0)
            ErrorStringObject("Component Removing internal failure", id);
        else
            owner->RemoveComponentAtIndex(index);
        DestroySingleObject(&component);
        return;
    }
    // A component without a game object has no list to leave, so notice and destruction are
    // enough.
    component.WillDestroyComponent();
    if (IsStillRegistered(id, &component))
        DestroySingleObject(&component);
}

void DestroyGameObjectNow(GameObject& gameObject)
{
    const InstanceID id = gameObject.GetInstanceID();
    // Comes before the marking, so the deactivation callbacks run before any game object of the
    // subtree is told that it will be destroyed.
    gameObject.Deactivate(kDeactivateGameObjectDestroyed);
    if (!IsStillRegistered(id, &gameObject))
        return;

    size_t count = 0;
    MarkSubtreeBeingDestroyed(gameObject, count);

    // Done while the transform still exists; a scene root also has to leave the scene's list of
    // roots before it is deleted.
    if (Transform* transform = gameObject.QueryTransform())
    {
        if (transform->IsSceneRoot())
            GetSceneManagerInterface().RemoveRootTransform(*transform);
        transform->DetachForDestroy();
    }

    // A marked game object counts for at least 1, so 0 means that the root itself was skipped as
    // being activated or deactivated.
    if (count == 0)
        return;
    BatchDelete batch;
    CollectSubtreeForDeletion(gameObject, batch);
    // Deletes what earlier commits of full batches have left.
    batch.Commit();
}

// Reports the first rule that is broken and returns false. The force flag skips just the
// dependency check; repeated destruction, disallowed operations, activation and the ban on
// destroying transforms hold regardless.
bool CheckComponentDestroyRules(Vuzad::Component& component, bool force)
{
    const InstanceID id = component.GetInstanceID();
    ScriptComponentServices* scripts = GetScriptComponentServices();
    // Asked before the game object is looked up, so it also covers script components that have
    // none.
    if (scripts != nullptr && component.IsManagedScriptHost() && scripts->IsScriptBeingDestroyed(component))
    {
        ErrorStringObject(kDestroyingMultipleTimes, id);
        return false;
    }
    // No other component can depend on one without a game object, so the remaining rules do not
    // apply.
    GameObject* gameObject = component.GetGameObject();
    if (gameObject == nullptr)
        return true;
    if ((GetDisallowedOperations() & kDisallowImmediateDestruction) != 0)
    {
        ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or "
                          "OnValidate. You must use Destroy instead.",
                          id);
        return false;
    }
    if (gameObject->IsBeingDestroyed())
    {
        ErrorStringObject(kDestroyingMultipleTimes, id);
        return false;
    }
    if (gameObject->IsActivating())
    {
        ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.", gameObject->GetInstanceID());
        return false;
    }
    const bool isTransform = component.Is<Transform>();
    if (!force)
    {
        core::string error;
        // For a class derived from Transform, requirements that Transform itself meets are
        // ignored. The refusal then comes from the transform rule below, with the name of the
        // class, and not from a list of nearly every component on the object.
        if (!CheckComponentRemovable(component, isTransform ? &Transform::GetClassTypeStatic() : nullptr, &error))
        {
            // The text is empty when the component is not in its game object's list; the refusal
            // is then silent.
            if (!error.empty())
                ErrorStringObject(error.c_str(), id);
            return false;
        }
    }
    // Reached by transforms when force is set, and by classes derived from Transform that passed
    // the dependency check. A transform goes only together with its game object.
    if (isTransform)
    {
        const char* className = component.GetClassType()->className;
        VZ_REPORT_OBJECT(kModeError,
                         id,
                         "Can't destroy %s component of '%s'. If you want to destroy the game object, please call 'Destroy' on the "
                         "game object instead. Destroying the %s component is not allowed.",
                         className,
                         gameObject->GetName(),
                         className);
        return false;
    }
    return true;
}

// Takes no force flag: a forced destruction of a game object obeys the same rules as any other.
bool CheckGameObjectDestroyRules(GameObject& gameObject)
{
    const InstanceID id = gameObject.GetInstanceID();
    if ((GetDisallowedOperations() & kDisallowImmediateDestruction) != 0)
    {
        ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or "
                          "OnValidate. You must use Destroy instead.",
                          id);
        return false;
    }
    if (gameObject.IsBeingDestroyed())
    {
        ErrorStringObject(kDestroyingMultipleTimes, id);
        return false;
    }
    if (gameObject.IsActivating())
    {
        ErrorStringObject(kGameObjectBeingActivated, id);
        return false;
    }
    const Transform* transform = gameObject.QueryTransform();
    // A game object without a transform or without a parent passes the parent check.
    const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    const GameObject* parentObject = parent != nullptr ? parent->GetGameObject() : nullptr;
    if (parentObject != nullptr && HasStateBits(*parentObject, kParentActivationBits))
    {
        ErrorStringObject("Cannot destroy GameObject while it's parent is being activated or deactivated.", id);
        return false;
    }
    return true;
}

// The rules are checked when the call runs and not when it was scheduled, so an object that was
// destroyable then may be refused now. The call has no user data, so the returned true has nothing
// to clean up.
bool DestroyObjectDelayedCall(Object* object, void*)
{
    DestroyObjectChecked(object, false);
    return true;
}
}

// Goes once through the components of the game object, counting those of the same kind and
// collecting the names of those that need this class. Removal is refused when something depends on
// the component and it is the last of its kind. The error text is optional and is cleared on
// success; it stays as it was when the component has no game object or is not in its list.
bool CheckComponentRemovable(Vuzad::Component& component, const ClassType* ignored, core::string* error)
{
    GameObject* gameObject = component.GetGameObject();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    const ClassType& type = *component.GetClassType();
    // Compares the exact class; classes derived from Transform go on to the dependency check.
    if (&type == &Transform::GetClassTypeStatic())
    {
        if (error != nullptr)
            *error = FormatToString("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on "
                                    "the game object instead. Destroying the transform component is not allowed.",
                                    gameObject->GetName());
        return false;
    }

    const ScriptingClassPtr script = HostedScriptClass(component);
    const bool isScript = component.IsManagedScriptHost() && GetScriptComponentServices() != nullptr;
    core::string dependents;
    int32_t sameKind = 0;
    for (const ComponentPair& pair : gameObject->GetComponentPairs())
    {
        const Vuzad::Component& other = *pair.component;
        // The component itself is counted too, so a single one gives 1 and a second of the same
        // kind gives 2.
        if (IsSameKind(other, type, script, isScript))
            ++sameKind;
        for (const ClassType* required : FindRequiredComponents(*other.GetClassType()))
        {
            // A requirement concerns this component when its class is the required one or derives
            // from it. It is passed over when the ignored class would meet it as well.
            if (!type.IsDerivedFrom(*required) || (ignored != nullptr && ignored->IsDerivedFrom(*required)))
                continue;
            if (!dependents.empty())
                dependents += ", ";
            dependents += other.GetClassType()->className;
            // One matching requirement is enough; going on could list the same dependent twice.
            break;
        }
    }

    // With two components of the same kind one may go, as the other still meets the requirement.
    // With one, the dependents block the removal.
    if (!dependents.empty() && sameKind < 2)
    {
        if (error != nullptr)
            *error = FormatToString("Can't remove %s because %s depends on it", DisplayName(component).c_str(), dependents.c_str());
        return false;
    }
    if (error != nullptr)
        error->clear();
    return true;
}

bool CheckDestroyRules(Object* object, bool force)
{
    // Null passes, and DestroyObjectNow ignores it, so callers need no test of their own.
    if (object == nullptr)
        return true;
    if (object->Is<Vuzad::Component>())
        return CheckComponentDestroyRules(static_cast<Vuzad::Component&>(*object), force);
    if (object->Is<GameObject>())
        return CheckGameObjectDestroyRules(static_cast<GameObject&>(*object));
    return true;
}

// Checks no rules; the caller must have done so. Objects that are neither components nor game
// objects have no callbacks or owner to handle here and are destroyed directly.
void DestroyObjectNow(Object* object)
{
    if (object == nullptr)
        return;
    if (object->Is<Vuzad::Component>())
        DestroyComponentNow(static_cast<Vuzad::Component&>(*object));
    else if (object->Is<GameObject>())
        DestroyGameObjectNow(static_cast<GameObject&>(*object));
    else
        DestroySingleObject(object);
}

void DestroyObjectChecked(Object* object, bool force)
{
    if (CheckDestroyRules(object, force))
        DestroyObjectNow(object);
}

// A separate question from CheckDestroyRules, which does not look at the hide flags. A null object
// is allowed.
bool CheckDestroyIsAllowed(Object* object)
{
    if (object == nullptr || (object->GetHideFlags() & kHideFlagsDontAllowDestruction) == 0)
        return true;
    VZ_REPORT_OBJECT(kModeError, object->GetInstanceID(), "Destroying object \"%s\" is not allowed at this time.", object->GetName());
    return false;
}

void DestroyObjectsOfUnloadedScenes()
{
    // Finished before any object is destroyed, so that no graphics job is still running while its
    // objects go away.
    CompleteAllGraphicsJobs();
    const uint64_t start = GetEngineClockTicks();
    SceneManagerInterface& scenes = GetSceneManagerInterface();
    scenes.MarkLoadedScenesUnloading();

    // IDs and not pointers: destroying one game object takes its children along and runs
    // callbacks, so later entries may be gone by the time they are reached.
    dynamic_array<InstanceID> unloaded(kMemTempAlloc);
    {
        dynamic_array<Object*> gameObjects(kMemTempAlloc);
        FindObjectsOfType<GameObject>(gameObjects);
        // Persistent game objects and those flagged to outlive their scene are left out here and
        // so are not destroyed for their own sake.
        for (Object* gameObject : gameObjects)
            if (!gameObject->IsPersistent() && (gameObject->GetHideFlags() & Object::kHideFlagsDontUnloadWithScene) == 0)
                unloaded.push_back(gameObject->GetInstanceID());
    }

    // Roots first: their subtrees go in one destruction each.
    for (InstanceID id : unloaded)
    {
        Object* object = InstanceIDToObjectNoRead(id, true);
        if (object == nullptr || !object->Is<GameObject>())
            continue;
        // A child is passed over, since it normally goes with the subtree of its root.
        const Transform* transform = static_cast<GameObject*>(object)->QueryTransform();
        if (transform != nullptr && transform->GetParent() != nullptr)
            continue;
        if (CheckDestroyRules(object, false))
            DestroyObjectNow(object);
    }
    // Takes what the first loop left, such as a child whose parent is kept because of its hide
    // flags. IDs already destroyed give null, which both calls accept.
    for (InstanceID id : unloaded)
    {
        Object* object = InstanceIDToObjectNoRead(id, true);
        if (CheckDestroyRules(object, false))
            DestroyObjectNow(object);
    }

    // The scenes are cleaned up after their objects are gone, and the callback is told last, when
    // both are finished.
    scenes.CleanupUnloadedScenes();
    GlobalCallbacks::Get().levelObjectsUnloaded.Invoke();
    // Ticks times the timebase ratio are nanoseconds; 2,500,000 of them print as 2.5 ms.
    const double milliseconds = double(GetEngineClockTicks() - start) * GetTimebaseRatio() / 1e6;
    PrintConsoleMessage("UnloadTime: %f ms\n", milliseconds);
}

// The queue holds the ID, so an object destroyed in the meantime makes the call drop out. A null
// object is scheduled without an ID and is dropped in the same way. The repeat rate of 0 makes it
// a single call.
void DestroyObjectDelayed(Object* object, float seconds)
{
    GetDelayedCallManager().ScheduleCall(&DestroyObjectDelayedCall,
                                         object != nullptr ? object->GetInstanceID() : kInstanceIDNone,
                                         nullptr,
                                         nullptr,
                                         kDelayedDestroyMode,
                                         seconds,
                                         0.0f);
}

// Holds one callback at a time: a new one replaces the old, and null turns the notice off.
void SetWillDestroyGameObjectCallback(WillDestroyGameObjectCallback callback)
{
    s_WillDestroyGameObject = callback;
}
