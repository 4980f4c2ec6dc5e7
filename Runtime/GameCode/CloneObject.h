#pragma once
// Deep copies of engine objects. Cloning a game object, or a component on one, copies the whole
// game-object subtree below it (every descendant, every component in order, the transforms as
// one block of the transform hierarchy); any other object is copied alone. Each source object is
// written to memory with the binary transfer and read into its clone, then every reference into
// the copied set is rewritten to name the corresponding clone. The clones are awakened together
// and the clone's name gets the suffix "(Clone)". Main thread.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Object;
class Transform;

// The clone, or null (a clone destroyed while it was awakened).
Object* CloneObject(Object& original);
// The clone is made the last child of parent; a persistent parent gives a clone without parent.
Object* CloneObject(Object& original, Transform& parent, bool worldPositionStays);
// The clone is a root placed at the world pose.
Object* InstantiateObject(Object& original, const Vector3f& position, const Quaternionf& rotation);

// The transform of a game object, or of the game object of a component; null otherwise.
Transform* GetTransformOf(Object* object);
