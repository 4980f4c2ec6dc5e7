/*
 * Builds and tears down the kit scene behind one simulated world and decides which collider pairs
 * it simulates. Creation copies the physics manager's settings into the scene description, then
 * attaches the broadphase regions, the event receiver and a material; release undoes this in an
 * order that leaves the kit no pointer to a deleted receiver. The filter shader reads the manager
 * and the installed ignore query whenever the kit filters a pair, so those two are not copied at
 * creation.
 */
#include "Modules/Physics/Public/PhysicsScene.h"
#include <algorithm>
#include <vector>
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
CollidersIgnoreEachOther s_CollidersIgnoreEachOther = nullptr;

constexpr physx::PxU32 kSceneFlagsAlwaysOn = 0x10204; // continuous detection, persistent manifolds, trigger-trigger reports
constexpr physx::PxU32 kColliderFlagNoPairs = 0x10;
constexpr physx::PxU32 kColliderFlagNoPairsAmongThem = 0x20;
// Holds 4 (touch found) and 16 (touch lost) but not 8 (touch persists), so the kit is not asked to
// report a lasting trigger overlap.
constexpr physx::PxU32 kTriggerPairFlags = 0x414;
constexpr physx::PxU32 kSolidPairFlags = 0x401;
constexpr physx::PxU32 kContinuousPairFlags = 0x801;
} // namespace

void SetCollidersIgnoreEachOtherQuery(CollidersIgnoreEachOther query)
{
    s_CollidersIgnoreEachOther = query;
}

physx::PxFilterFlags PhysicsFilterShader(physx::PxFilterObjectAttributes attributes0, physx::PxFilterData filterData0,
                                         physx::PxFilterObjectAttributes attributes1, physx::PxFilterData filterData1, physx::PxPairFlags& pairFlags,
                                         const void*, physx::PxU32)
{
    // Without an installed query no pair counts as ignored here, and without a manager the layer
    // test is skipped as well.
    bool ignored = s_CollidersIgnoreEachOther != nullptr && s_CollidersIgnoreEachOther(filterData0, filterData1);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        ignored = ignored || manager->GetIgnoreCollision(int32_t(filterData0.word0 & 0xFF), int32_t(filterData1.word0 & 0xFF));
    const physx::PxU32 flags0 = filterData0.word2, flags1 = filterData1.word2;
    if ((flags0 & kColliderFlagNoPairs) || (flags1 & kColliderFlagNoPairs) ||
        ((flags0 & kColliderFlagNoPairsAmongThem) && (flags1 & kColliderFlagNoPairsAmongThem)) || ignored)
        return physx::PxFilterFlag::eSUPPRESS;
    const bool trigger = ((attributes0 | attributes1) & physx::PxFilterObjectFlag::eTRIGGER) != 0;
    // The shift drops the layer byte and leaves the report flags of both sides. For example, word0
    // values 0x405 and 0x1002 combine to 0x1407, which gives 0x14, and a solid pair ends with
    // 0x415.
    pairFlags = ((filterData0.word0 | filterData1.word0) >> 8) | (trigger ? kTriggerPairFlags : kSolidPairFlags);
    // Shifting by two lays one side's continuous bits over the other's static and dynamic bits. A
    // dynamic collider with 4 (flags 6) matches a static one (1), since 6 >> 2 is 1, but not a
    // plain dynamic one (2); with 12 (flags 14) it matches both. The mask removes bits 2 and 3,
    // where the shifted no-pair flags 0x10 and 0x20 would otherwise land and match continuous
    // bits.
    if (((flags0 & (flags1 >> 2)) | (flags1 & (flags0 >> 2))) & 0x3FF3)
        pairFlags |= kContinuousPairFlags;
    return physx::PxFilterFlag::eDEFAULT;
}

PhysicsScene::~PhysicsScene()
{
    ReleaseKitScene();
}

void PhysicsScene::CreateKitScene()
{
    physx::PxPhysics* physics = GetDynamicsSDK();
    // An existing scene is left as it is, so changed settings take effect only after
    // ReleaseKitScene and another call.
    if (physics == nullptr || m_KitScene != nullptr)
        return;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    physx::PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = manager ? physx::PxVec3(manager->m_Gravity.x, manager->m_Gravity.y, manager->m_Gravity.z) : physx::PxVec3(0, -9.81f, 0);
    desc.filterShader = &PhysicsFilterShader;
    desc.cpuDispatcher = &GetPhysXGlobals().dispatcher;
    desc.flags = kSceneFlagsAlwaysOn;
    int32_t subdivisions = 1;
    physx::PxBounds3 world{physx::PxVec3(0, 0, 0), physx::PxVec3(0, 0, 0)};
    if (manager != nullptr)
    {
        if (manager->m_BroadphaseType == 1)
            desc.broadPhaseType = physx::PxBroadPhaseType::eMBP;
        if (manager->m_EnableAdaptiveForce)
            desc.flags |= physx::PxSceneFlag::eENABLE_ADAPTIVE_FORCE;
        // The mode is read as two independent bits: 0 adds neither kind of pair, 3 adds both.
        if (manager->m_ContactPairsMode & 1)
            desc.flags |= physx::PxSceneFlag::eENABLE_KINEMATIC_PAIRS;
        if (manager->m_ContactPairsMode & 2)
            desc.flags |= physx::PxSceneFlag::eENABLE_KINEMATIC_STATIC_PAIRS;
        if (manager->m_EnableEnhancedDeterminism)
            desc.flags |= physx::PxSceneFlag::eENABLE_ENHANCED_DETERMINISM;
        subdivisions = manager->m_WorldSubdivisions;
        const Vector3f low = manager->m_WorldBounds.GetMin(), high = manager->m_WorldBounds.GetMax();
        world = physx::PxBounds3{physx::PxVec3(low.x, low.y, low.z), physx::PxVec3(high.x, high.y, high.z)};
    }
    m_KitScene = physics->createScene(desc);
    if (m_KitScene == nullptr)
        return;
    // This broadphase finds pairs only inside regions it was given, so the world bounds are cut
    // into a grid for it.
    if (desc.broadPhaseType == physx::PxBroadPhaseType::eMBP && subdivisions > 0)
    {
        // The grid is square across the two axes other than Y (up axis 1), so 4 subdivisions need
        // room for 16 regions. Only those the scene accepts are counted.
        std::vector<physx::PxBounds3> regions(size_t(subdivisions) * size_t(subdivisions));
        const physx::PxU32 count = physx::PxBroadPhaseExt::createRegionsFromWorldBounds(regions.data(), world, physx::PxU32(subdivisions), 1);
        for (physx::PxU32 i = 0; i < count; ++i)
            if (m_KitScene->addBroadPhaseRegion(regions[i]) != 0xFFFFFFFF)
                ++m_RegionCount;
    }
    if (manager != nullptr)
        m_KitScene->setFrictionType(physx::PxFrictionType::Enum(manager->m_FrictionType));
    // The kit does not own the receiver, which refers back to this object; ReleaseKitScene must
    // delete it.
    m_Receiver = VZ_NEW(SimulationCallbackReceiver, kMemPhysics)(*this);
    m_KitScene->setSimulationEventCallback(m_Receiver);
    m_Material = physics->createMaterial(1.0f, 1.0f, 0.01f);
}

void PhysicsScene::ReleaseKitScene()
{
    if (m_Material != nullptr)
        m_Material->release();
    m_Material = nullptr;
    // Detached before the receiver is deleted, so the kit never holds a dangling callback while it
    // is being released.
    if (m_KitScene != nullptr)
        m_KitScene->setSimulationEventCallback(nullptr);
    if (m_Receiver != nullptr)
        VZ_DELETE(m_Receiver, kMemPhysics);
    m_Receiver = nullptr;
    m_RegionCount = 0;
    // The keys are shape pointers of the scene that is going away and must not be matched against
    // shapes of the next one.
    m_PlainSet.Clear();
    m_StaySet.Clear();
    // The nodes belong to their bodies.
    while (m_InterpolationList.IsLinked())
        m_InterpolationList.next->Unlink();
    if (m_KitScene != nullptr)
        m_KitScene->release();
    m_KitScene = nullptr;
}

bool PhysicsScene::IsKitSceneEmpty() const
{
    // A missing scene gives false too, so false alone does not prove that there are bodies.
    if (m_KitScene == nullptr)
        return false;
    physx::PxSimulationStatistics stats;
    m_KitScene->getSimulationStatistics(stats);
    return stats.nbStaticBodies == 0 && stats.nbDynamicBodies == 0;
}

void PhysicsScene::RegisterBodyByDepth(PhysicsBodyNode& node, const Transform& transform)
{
    // Depths 0 to 62 have a list each, and 63 and deeper share the last: depth 70 goes to list 63.
    // Linking first unlinks the node, so registering again after a change of parent moves it.
    const int32_t depth = std::min(transform.GetDepth(), kDepthListCount - 1);
    node.LinkAfter(m_DepthLists[depth]);
}
