#pragma once
// Destroying objects: the rules that decide whether an object may be destroyed now, the
// destruction itself (a component alone, or a game object with its whole subtree, deleted in
// batches), delayed destruction, and the destruction of the objects of unloaded scenes. Every
// refusal is logged as an error. Main thread only.
#include "Runtime/Core/Containers/String.h"

class Object;
class GameObject;
struct ClassType;
namespace Vuzad
{
class Component;
}

// Whether the component may leave its game object: not a Transform, and no other component
// requires its class (unless ignored derives from the required class, or a second component of
// the same kind exists). On refusal error (when given) receives the reason; else it is emptied.
bool CheckComponentRemovable(Vuzad::Component& component, const ClassType* ignored, core::string* error);
// True when the object may be destroyed now; otherwise the reason is logged. Null is allowed.
bool CheckDestroyRules(Object* object, bool force);
// Destroys the object: a component alone, a game object with its whole subtree. Null does nothing.
void DestroyObjectNow(Object* object);
// CheckDestroyRules, then DestroyObjectNow when allowed.
void DestroyObjectChecked(Object* object, bool force);
// False, with a logged error, for objects whose hide flags forbid destroying them.
bool CheckDestroyIsAllowed(Object* object);
// Destroys every game object that is neither persistent nor marked to survive the unloading of
// scenes (hide-flags value 4), roots first, then lets the scene manager finish the unloading.
void DestroyObjectsOfUnloadedScenes();
// Destroys the object (checked, without force) once the delay in seconds has passed.
void DestroyObjectDelayed(Object* object, float seconds);

// Called for every game object of a subtree just before it is marked as being destroyed; null
// (the default) calls nothing.
typedef void (*WillDestroyGameObjectCallback)(GameObject& gameObject);
void SetWillDestroyGameObjectCallback(WillDestroyGameObjectCallback callback);
