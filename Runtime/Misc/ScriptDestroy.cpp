/*
 * Carries out the destroy requests of scripts. The delayed form works in play mode, and without a
 * positive delay it first disables behaviours so that they stop at once, although the object
 * itself goes later. Both forms ask CheckDestroyIsAllowed before handing the object on.
 */
#include "Runtime/Misc/ScriptDestroy.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Transform/Transform.h"

namespace
{
void DisableBehaviours(GameObject& gameObject)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Vuzad::Component& component = gameObject.GetComponentAtIndex(i);
        if (component.Is<Behaviour>())
            static_cast<Behaviour&>(component).SetEnabled(false);
    }
}
}

bool DestroyObjectFromScript(Object* object, float seconds)
{
    if (!IsPlaying())
    {
        VZ_REPORT(
            kModeError,
            "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nDestroying an object in edit mode destroys it permanently.");
        // Nothing is scheduled in edit mode; the result still tells whether the object exists.
        return object != nullptr;
    }
    if (object == nullptr)
        return false;
    // With a positive delay the behaviours stay enabled while the time runs.
    if (seconds <= 0.0f)
    {
        if (object->Is<Behaviour>())
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->Is<GameObject>())
        {
            GameObject& gameObject = *static_cast<GameObject*>(object);
            DisableBehaviours(gameObject);
            // The behaviours of the direct children's game objects too.
            if (Transform* transform = gameObject.QueryTransform())
                for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
                    if (GameObject* child = transform->GetChild(i)->GetGameObject())
                        DisableBehaviours(*child);
        }
    }
    if (CheckDestroyIsAllowed(object))
        DestroyObjectDelayed(object, seconds);
    // True also when the destroy was refused, since the result reports existence and not success.
    return true;
}

void DestroyObjectImmediateFromScript(Object* object, ScriptingExceptionPtr* exception)
{
    // Cleared first, so a caller's old value cannot be taken for a new exception.
    if (exception != nullptr)
        *exception = nullptr;
    if (CheckDestroyIsAllowed(object))
        DestroyObjectChecked(object, false);
}
