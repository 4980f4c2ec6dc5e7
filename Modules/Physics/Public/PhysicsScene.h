#pragma once
// One simulated world: a kit scene made from the physics settings with the engine's filter shader
// and the simulation-event receiver, found in the module's registry by its handle. Main thread.
#include "Modules/Physics/PhysicsModule.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>
#include "Runtime/Math/Vector3.h"

class Collider;
class PhysicsScene;
class Rigidbody;
class Transform;

// One contact point of a collision record, as the first party sees it.
struct PhysicsContact
{
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    Vector3f point;
    Vector3f normal; // towards the first party
    float separation = 0.0f;
};

// One reported contact pair of a step, until its messages are sent. flipped says which party a
// message is delivered to (0 the first, 1 the second).
struct PhysicsCollisionRecord
{
    int32_t events = 0; // 4 touch found, 8 touch persists, 16 touch lost
    uint8_t flipped = 0;
    Rigidbody* bodies[2] = {nullptr, nullptr};
    Collider* colliders[2] = {nullptr, nullptr};
    Vector3f impulse = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f); // the first actor's minus the second's
    std::vector<PhysicsContact> contacts;
};

struct PhysicsTriggerEvent
{
    int32_t status = 0; // 4 found, 16 lost
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

// The trigger pairs that overlap across steps, keyed by (trigger shape, other shape).
struct TriggerPairSet
{
    typedef std::pair<const physx::PxShape*, const physx::PxShape*> Key;
    struct Entry
    {
        bool marked = false;
        Collider* trigger = nullptr;
        Collider* other = nullptr;
    };
    std::map<Key, Entry> pairs;
    std::vector<Key> removals;
    std::unordered_map<const Collider*, std::vector<Key>> index;

    // Marks the pair for removal when it is there unmarked; true then.
    bool Mark(const Key& key);
    void Insert(const Key& key, Collider& trigger, Collider& other);
    // Marks every pair the collider takes part in and frees its index entries.
    void Forget(const Collider& collider);
    // Erases the marked pairs on the removal list and empties it.
    void Purge();
    void Clear();
};

// A body's link in one of its scene's active-body lists (the node belongs to the body).
struct PhysicsBodyNode
{
    PhysicsBodyNode* previous = this;
    PhysicsBodyNode* next = this;
    void* body = nullptr;
    bool IsLinked() const { return next != this; }
    void Unlink()
    {
        previous->next = next;
        next->previous = previous;
        previous = next = this;
    }
    // Links the node right after head (the list's front).
    void LinkAfter(PhysicsBodyNode& head)
    {
        Unlink();
        previous = &head;
        next = head.next;
        head.next->previous = this;
        head.next = this;
    }
    ~PhysicsBodyNode() { Unlink(); }
};

// A body's record in its scene's interpolation list while it interpolates or extrapolates: the
// pose of the step before (captured before each step) and whether it was teleported since.
struct PhysicsInterpolationNode
{
    PhysicsBodyNode link;
    physx::PxVec3 position = physx::PxVec3(0, 0, 0);
    physx::PxQuat rotation = physx::PxQuat(0, 0, 0, 1);
    void* body = nullptr;
    int32_t reset = 1;
};

// Receives the kit's reports of a step for its scene; what it records belongs to the messages.
class SimulationCallbackReceiver : public physx::PxSimulationEventCallback
{
public:
    explicit SimulationCallbackReceiver(PhysicsScene& scene)
        : m_Scene(scene)
    {
    }
    // The joints of the broken constraints that still exist, by instance ID.
    void onConstraintBreak(physx::PxConstraintInfo* infos, physx::PxU32 count) override;
    void onWake(physx::PxActor**, physx::PxU32) override {}
    void onSleep(physx::PxActor**, physx::PxU32) override {}
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs, physx::PxU32 count) override;
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;
    void onAdvance(const physx::PxRigidActor* const*, const physx::PxTransform*, physx::PxU32) override {}
    PhysicsScene& GetScene() const { return m_Scene; }

private:
    PhysicsScene& m_Scene;
};

// The filter shader of every physics scene: word0 low byte the layer and bits 8-31 report pair
// flags, word1 and word3 the collider, word2 the collider flags (0x10: no pairs at all, 0x20 on
// both: no pair between them, 1 static, 2 dynamic, 4 and 12 continuous collision).
physx::PxFilterFlags PhysicsFilterShader(physx::PxFilterObjectAttributes attributes0, physx::PxFilterData filterData0,
                                         physx::PxFilterObjectAttributes attributes1, physx::PxFilterData filterData1, physx::PxPairFlags& pairFlags,
                                         const void* constantBlock, physx::PxU32 constantBlockSize);
// Whether two colliders ignore each other (the colliders' own ignore lists, installed by them).
typedef bool (*CollidersIgnoreEachOther)(const physx::PxFilterData& a, const physx::PxFilterData& b);
void SetCollidersIgnoreEachOtherQuery(CollidersIgnoreEachOther query);

class PhysicsScene
{
public:
    explicit PhysicsScene(PhysicsSceneHandle handle)
        : m_Handle(handle)
    {
    }
    ~PhysicsScene();
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    PhysicsSceneHandle GetHandle() const { return m_Handle; }
    physx::PxScene* GetKitScene() const { return m_KitScene; }
    physx::PxMaterial* GetMaterial() const { return m_Material; }

    // The kit scene from the settings (defaults without a manager); also re-creates it in place.
    void CreateKitScene();
    void ReleaseKitScene();
    // True when the kit scene exists and holds no static and no dynamic bodies.
    bool IsKitSceneEmpty() const;
    // The region handles the region broadphase was given (empty otherwise).
    size_t GetRegionCount() const { return m_RegionCount; }

    // The write-back walks the bodies by the depth of their Transforms, parents first: list d
    // holds the bodies at depth d (root 0), the last list every deeper one.
    static constexpr int32_t kDepthListCount = 64;
    // Moves the node to the front of the list of the Transform's depth.
    void RegisterBodyByDepth(PhysicsBodyNode& node, const Transform& transform);
    const PhysicsBodyNode& GetDepthList(int32_t depth) const { return m_DepthLists[depth]; }
    // Links the node at the front of the interpolation list.
    void AddInterpolationNode(PhysicsInterpolationNode& node) { node.link.LinkAfter(m_InterpolationList); }
    const PhysicsBodyNode& GetInterpolationList() const { return m_InterpolationList; }

    // The step's reports, filled by the receiver during the fetch of results.
    std::vector<PhysicsCollisionRecord>& GetCollisionRecords() { return m_Collisions; }
    std::vector<PhysicsTriggerEvent>& GetTriggerEvents() { return m_TriggerEvents; }
    // The instance IDs of the joints the kit reported broken in this step, in its order.
    std::vector<InstanceID>& GetBrokenJoints() { return m_BrokenJoints; }
    TriggerPairSet& GetStaySet() { return m_StaySet; }
    TriggerPairSet& GetPlainSet() { return m_PlainSet; }
    // Sends the step's trigger, collision and joint-break messages, then purges the removed
    // trigger pairs.
    void DispatchSimulationEvents();
    // A collider's pairs leave both sets without an exit message.
    void ForgetTriggerPairsOfCollider(const Collider& collider);
    // Plain pairs of the collider also enter the stay set (its game object now listens for stays).
    void TrackTriggerStayForCollider(Collider& collider);

    // The step's times and state.
    double GetLastSimulationTime() const { return m_LastSimulationTime; }
    float GetLastStepLength() const { return m_LastStepLength; }
    // Whether the step has warned that the kit left pairs out at its bound (once until a step
    // leaves none out).
    bool IsPairBoundReported() const { return m_PairBoundReported; }
    void SetPairBoundReported(bool reported) { m_PairBoundReported = reported; }
    bool IsSimulating() const { return m_Simulating; }
    void BeginSimulation(double time, float step)
    {
        m_Simulating = true;
        m_LastSimulationTime = time;
        m_LastStepLength = step;
    }
    void EndSimulation() { m_Simulating = false; }

private:
    void DispatchBrokenJoints();

    PhysicsSceneHandle m_Handle;
    physx::PxScene* m_KitScene = nullptr;
    physx::PxMaterial* m_Material = nullptr;
    SimulationCallbackReceiver* m_Receiver = nullptr;
    size_t m_RegionCount = 0;
    PhysicsBodyNode m_DepthLists[kDepthListCount];
    PhysicsBodyNode m_InterpolationList;
    std::vector<PhysicsCollisionRecord> m_Collisions;
    std::vector<PhysicsTriggerEvent> m_TriggerEvents;
    std::vector<InstanceID> m_BrokenJoints;
    TriggerPairSet m_StaySet, m_PlainSet;
    double m_LastSimulationTime = 0.0;
    float m_LastStepLength = 0.0f;
    bool m_Simulating = false;
    bool m_PairBoundReported = false;
};
