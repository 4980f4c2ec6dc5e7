/*
 * Decides which shapes count in a scene query and where accepted ones go. QueriesHitTriggers
 * settles the trigger choice once, when a filter is built, and CastFilter::preFilter then tests
 * each shape from the cheapest check to the layer mask. The two collectors reuse that test and
 * answer none to the kit, so their results travel through the caller's buffer, the terrain array
 * or the callback.
 */
#include "Modules/Physics/QueryFilter.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"

using physx::PxQueryHitType;

bool QueriesHitTriggers(int32_t triggerInteraction)
{
    if (triggerInteraction == kQueryTriggerInteractionCollide)
        return true;
    if (triggerInteraction == kQueryTriggerInteractionIgnore)
        return false;
    // Reached for the global setting and for values outside the enum; without a manager triggers
    // are hit.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager == nullptr || manager->m_QueriesHitTriggers;
}

PxQueryHitType::Enum CastFilter::preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape, const physx::PxRigidActor* actor,
                                           physx::PxHitFlags&)
{
    if (shape == nullptr || actor == m_IgnoredActor)
        return PxQueryHitType::eNONE;
    if ((shape->getFlags() & physx::PxShapeFlag::eTRIGGER_SHAPE) && !m_HitTriggers)
        return PxQueryHitType::eNONE;
    // The actor's userData is read as the Rigidbody that Rigidbody::CreateActor stored there.
    if (actor != nullptr && actor->getType() == physx::PxActorType::eRIGID_DYNAMIC && actor->userData != nullptr &&
        !static_cast<const Rigidbody*>(actor->userData)->GetDetectCollisions())
        return PxQueryHitType::eNONE;
    const physx::PxFilterData shapeData = shape->getQueryFilterData();
    const Collider* queryCollider = ColliderFromFilterData(filterData);
    const Collider* shapeCollider = ColliderFromFilterData(shapeData);
    if (queryCollider != nullptr && shapeCollider != nullptr && queryCollider->IsIgnoring(*shapeCollider))
        return PxQueryHitType::eNONE;
    // The low five bits of word0 pick the mask bit: with mask 5, layer 2 gives 5 >> 2 = 1 and
    // passes, while layer 1 gives 2, whose lowest bit is 0, and is dropped.
    return (uint32_t(m_LayerMask) >> (shapeData.word0 & 31)) & 1u ? m_HitKind : PxQueryHitType::eNONE;
}

PxQueryHitType::Enum CastFilter::postFilter(const physx::PxFilterData&, const physx::PxQueryHit& hit)
{
    return static_cast<const physx::PxLocationHit&>(hit).distance > 0.0f ? m_HitKind : PxQueryHitType::eNONE;
}

CollectBroadphaseTerrain::CollectBroadphaseTerrain(int32_t layerMask, int32_t triggerInteraction, BroadphaseCandidate* buffer, int32_t capacity)
    : CastFilter(PxQueryHitType::eTOUCH, layerMask, triggerInteraction)
    , m_Others(buffer)
    , m_Capacity(capacity > 0 ? capacity : 0)
{
    // The capacity is already clamped to 0 or more, so a negative one can't turn into a huge
    // size_t.
    m_Terrain.reserve(size_t(m_Capacity));
}

PxQueryHitType::Enum CollectBroadphaseTerrain::preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                                         const physx::PxRigidActor* actor, physx::PxHitFlags& queryFlags)
{
    if (CastFilter::preFilter(filterData, shape, actor, queryFlags) == PxQueryHitType::eNONE)
        return PxQueryHitType::eNONE;
    const BroadphaseCandidate candidate{const_cast<physx::PxRigidActor*>(actor), const_cast<physx::PxShape*>(shape), -1};
    if (shape->getGeometryType() == physx::PxGeometryType::eHEIGHTFIELD)
    {
        if (int32_t(m_Terrain.size()) < m_Capacity)
            m_Terrain.push_back(candidate);
    }
    else if (m_OtherCount < m_Capacity)
        m_Others[m_OtherCount++] = candidate;
    // None even for a stored candidate, and candidates beyond the capacity are dropped without a
    // sign to the caller.
    return PxQueryHitType::eNONE;
}

PxQueryHitType::Enum PostFilteredUserCollector::postFilter(const physx::PxFilterData& filterData, const physx::PxQueryHit& hit)
{
    physx::PxHitFlags flags = 0;
    // The base test runs here by hand; flags only fills its signature.
    if (hit.shape != nullptr && CastFilter::preFilter(filterData, hit.shape, hit.actor, flags) != PxQueryHitType::eNONE && m_Callback != nullptr)
        m_Callback(static_cast<Collider*>(hit.shape->userData), hit, m_UserData);
    return PxQueryHitType::eNONE;
}
