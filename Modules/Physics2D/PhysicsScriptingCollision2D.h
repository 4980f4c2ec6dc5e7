#pragma once
// The managed "Collision2D" a 2D collision message hands its script receivers, from the message's
// snapshot of a contact record and its receiver: the collider it collided with first, its own
// second, the points with normals and relative velocities turned towards the receiver. With reuse
// one object and one point array (at least 128 long, growing only) serve every message.
#include <cstdint>
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Math/Vector2.h"

struct ContactPair2D;

// The managed ContactPoint2D (56 bytes).
struct ScriptingContactPoint2D
{
    Vector2f point;
    Vector2f normal;
    Vector2f relativeVelocity;
    float separation;
    float normalImpulse;
    float tangentImpulse;
    int32_t collider;
    int32_t otherCollider;
    int32_t rigidbody;
    int32_t otherRigidbody;
    int32_t enabled;
};
static_assert(sizeof(ScriptingContactPoint2D) == 56, "the managed layout");

struct ScriptingCollisionCache2D
{
    static constexpr int32_t kMinimumContactArrayLength = 128;
    ManagedGCHandle collision;
    ManagedGCHandle contacts;
    // Lets both go (before scripting unloads).
    void Release();
};

// Null when the managed classes are missing.
ScriptingObjectPtr ConvertCollisionToScripting(const ContactPair2D& snapshot, bool reuse, ScriptingCollisionCache2D& cache);
