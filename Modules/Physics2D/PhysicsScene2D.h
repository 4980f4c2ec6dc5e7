#pragma once
// One independent 2D physics world as the engine sees it: the 2D engine's world with its static
// ground body at the origin, the contact bookkeeping with its listener and filter, the pairs of
// colliders that must not collide, and the timing of the last simulation. The 2D physics manager makes
// one per scene that asks for its own 2D physics (and the default one) and addresses it by its
// handle. Main thread.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Interfaces/IPhysics2D.h"

#include <set>
#include <utility>
#include <vector>

class b2PhysicsWorld;
class Collider2D;
class Joint2D;
class MessageIdentifier;
class PhysicsContacts2D;
class WorldContactFilter2D;
class WorldContactListener2D;
class b2RigidBody;
class Rigidbody2D;

class PhysicsScene2D
{
public:
    PhysicsScene2D(MemLabelId label, PhysicsSceneHandle2D handle);
    // Destroys the world when it still exists.
    ~PhysicsScene2D();
    PhysicsScene2D(const PhysicsScene2D&) = delete;
    PhysicsScene2D& operator=(const PhysicsScene2D&) = delete;

    // Makes the world with the settings' gravity ((0, 0) before the settings exist), its contact
    // bookkeeping and its ground body.
    void CreateWorld();
    void DestroyWorld();
    // True without a world, or with only the ground body, no joints and nothing attached to it.
    bool IsEmpty() const;
    // The contacts' step stamp grows, then the world steps; a step that left pairs out at the
    // world's pair bound is warned once, and again only after a step that ended with room under
    // the bound.
    void Step(int32_t velocityIterations, int32_t positionIterations, float timeStep);
    // The joints whose break limits are checked after each step, in the order they were added.
    void AddBreakableJoint(Joint2D& joint);
    void RemoveBreakableJoint(Joint2D& joint);
    // Each listed joint whose reaction force exceeds its break force, or else whose reaction torque
    // exceeds its break torque, is told "OnJointBreak2D" and then destroyed (unless that already
    // happened). A step below 0.0001 counts as no reaction.
    void CheckJointBreaks(float timeStep);
    // False for the same collider twice or a missing one; else whether the pair (ordered by
    // instance ID) is among the ignored pairs.
    bool IsCollisionIgnored(const Collider2D* a, const Collider2D* b) const;

    static constexpr int32_t kDepthBucketCount = 64;
    // Lists the body in the bucket of its Transform depth (deeper bodies share the last bucket),
    // after the bodies already there; it leaves the bucket it was in.
    void InsertBody(Rigidbody2D& body);
    void RemoveBody(Rigidbody2D& body);
    // Bucket 0 for a negative depth, the last for a depth beyond it.
    const std::vector<Rigidbody2D*>& GetDepthBucket(int32_t depth) const;

    PhysicsSceneHandle2D GetHandle() const { return m_Handle; }
    b2PhysicsWorld* GetWorld() const { return m_World; }
    b2RigidBody* GetGroundBody() const { return m_GroundBody; }
    // Null without a world.
    PhysicsContacts2D* GetContacts() const { return m_Contacts; }
    uint32_t GetStepStamp() const { return m_StepStamp; }

    double m_LastSimulateTime = 0.0;
    float m_LastStep = 0.0f;
    bool m_Simulating = false;

private:
    MemLabelId m_Label;
    PhysicsSceneHandle2D m_Handle;
    b2PhysicsWorld* m_World = nullptr;
    b2RigidBody* m_GroundBody = nullptr;
    PhysicsContacts2D* m_Contacts = nullptr;
    WorldContactListener2D* m_Listener = nullptr;
    WorldContactFilter2D* m_Filter = nullptr;
    std::vector<Joint2D*> m_BreakableJoints;
    // Pairs of collider instance IDs, smaller first; nothing in the engine adds one yet.
    std::set<std::pair<int32_t, int32_t>> m_IgnoredPairs;
    // Grows by one before every step; contact records compare it to capture values once a step.
    uint32_t m_StepStamp = 0;
    bool m_PairBoundReported = false;
    // Bodies by depth, each bucket in the order they were listed.
    std::vector<Rigidbody2D*> m_DepthBuckets[kDepthBucketCount];
};

// Sent to a joint's game object when the joint breaks, with the joint.
extern MessageIdentifier kOnJointBreak2D;
