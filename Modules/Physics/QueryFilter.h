#pragma once
// The filters the scene queries hand the kit: CastFilter decides shape by shape whether a
// candidate counts (an ignored actor, triggers, bodies that detect no collisions, colliders that
// ignore each other, the layer mask) and drops hits where the query started inside the shape;
// CollectBroadphaseTerrain gathers the accepted candidates of a broad-phase query into arrays;
// PostFilteredUserCollector hands each overlapping collider to a caller's callback. Main thread,
// or a job-system worker that only reads the kit scene.
#include <cstdint>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"

class Collider;

// 0: the physics settings' "m_QueriesHitTriggers", 1: triggers are ignored, 2: they are hit.
enum QueryTriggerInteraction : int32_t
{
    kQueryTriggerInteractionUseGlobal = 0,
    kQueryTriggerInteractionIgnore = 1,
    kQueryTriggerInteractionCollide = 2,
};
// Whether queries of the interaction hit triggers.
bool QueriesHitTriggers(int32_t triggerInteraction);

class CastFilter : public physx::PxQueryFilterCallback
{
public:
    CastFilter(physx::PxQueryHitType::Enum hitKind, int32_t layerMask, int32_t triggerInteraction, const physx::PxRigidActor* ignoredActor = nullptr)
        : m_HitKind(hitKind)
        , m_IgnoredActor(ignoredActor)
        , m_LayerMask(layerMask)
        , m_HitTriggers(QueriesHitTriggers(triggerInteraction))
    {
    }

    // The hit kind, or none for the ignored actor, a trigger when triggers are not hit, a body
    // that detects no collisions, a collider the query's collider ignores, or a layer outside the
    // mask.
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape, const physx::PxRigidActor* actor,
                                          physx::PxHitFlags& queryFlags) override;
    // The hit kind for a hit at a distance greater than 0; none where the query started inside.
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData, const physx::PxQueryHit& hit) override;

    physx::PxQueryHitType::Enum GetHitKind() const { return m_HitKind; }
    int32_t GetLayerMask() const { return m_LayerMask; }
    bool GetHitTriggers() const { return m_HitTriggers; }

protected:
    physx::PxQueryHitType::Enum m_HitKind;
    const physx::PxRigidActor* m_IgnoredActor;
    int32_t m_LayerMask;
    bool m_HitTriggers;
};

// A candidate of a broad-phase gathering.
struct BroadphaseCandidate
{
    physx::PxRigidActor* actor = nullptr;
    physx::PxShape* shape = nullptr;
    int32_t index = -1;
};

// Touching kind, no ignored actor. Accepted candidates go to the caller's buffer (the height
// fields to an array of its own), each while below the capacity; the kit is told none, so it
// reports nothing. The caller appends the height fields after the others.
class CollectBroadphaseTerrain : public CastFilter
{
public:
    CollectBroadphaseTerrain(int32_t layerMask, int32_t triggerInteraction, BroadphaseCandidate* buffer, int32_t capacity);

    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape, const physx::PxRigidActor* actor,
                                          physx::PxHitFlags& queryFlags) override;

    int32_t GetOtherCount() const { return m_OtherCount; }
    const std::vector<BroadphaseCandidate>& GetTerrainCandidates() const { return m_Terrain; }

private:
    BroadphaseCandidate* m_Others;
    int32_t m_Capacity;
    int32_t m_OtherCount = 0;
    std::vector<BroadphaseCandidate> m_Terrain;
};

// Hands each overlapping shape's collider (and the hit) to the callback and tells the kit none.
// Only shapes the cast filter accepts reach the callback: the layer mask and the trigger setting
// hold here too, though the kit runs the post-filter stage only.
class PostFilteredUserCollector : public CastFilter
{
public:
    typedef void (*Callback)(Collider* collider, const physx::PxQueryHit& hit, void* userData);
    PostFilteredUserCollector(int32_t layerMask, int32_t triggerInteraction, Callback callback, void* userData)
        : CastFilter(physx::PxQueryHitType::eTOUCH, layerMask, triggerInteraction)
        , m_Callback(callback)
        , m_UserData(userData)
    {
    }
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData, const physx::PxQueryHit& hit) override;

private:
    Callback m_Callback;
    void* m_UserData;
};
