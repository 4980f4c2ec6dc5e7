#pragma once
// The collision module: particles collide with up to six planes given by transforms, or with the
// colliders of the 3D or 2D physics world. A colliding particle is reflected at the contact, keeps
// the bounce share of its normal speed and loses the dampen share of its speed and a share of its
// lifetime, dies outside the kill speeds, and leaves a collision event when messages are on.
// World collisions push the bodies they hit; in medium and low quality only a rotating window of
// particles is raycast and the others are answered from a cell cache of earlier hits.
#include <cstdint>
#include <memory>
#include "Modules/ParticleSystem/Modules/InitialModule.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Utilities/BitField.h"
#include "Runtime/Utilities/CollisionCellCache.h"
#include "Runtime/Utilities/dynamic_array.h"

class IPhysics2D;
class ParticleSystemParticles;
class Transform;
struct ParticleSystemUpdateData;

// One resolved plane of an update, in simulation space: p lies at signed distance n·p + distance.
struct CollisionPlane
{
    Vector3f normal;
    float distance;
    int32_t transformInstanceID;
};

// What one update call of the module works with (built on the stack by every call).
struct CollisionParameters
{
    const MinMaxCurve* bounce = nullptr;
    const MinMaxCurve* lifetimeLoss = nullptr;
    const MinMaxCurve* dampen = nullptr;
    float killSpeedSquared[2] = {0.0f, 0.0f};
    float radiusFactor = 0.5f;
    CollisionCellCache* cache = nullptr;
    IRaycast* raycast = nullptr;
    IPhysics2D* physics2D = nullptr;
    int32_t sceneHandle3D = -1;
    int32_t sceneHandle2D = -1;
    uint64_t raycastBudget = 0;
    uint64_t windowStart = 0;
    float voxelSize = 0.5f;
    bool isWorld = false;
    // The filter the physics queries read.
    ParticleCollisionParameters filter;
};

typedef dynamic_array<ParticleCollisionRecord> ParticleCollisionHits;

class CollisionModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "CollisionModule";
    static constexpr int32_t kSerializedVersion = 3;
    static constexpr int kPlaneCount = 6;

    enum Type : int32_t
    {
        kPlanes = 0,
        kWorld = 1,
    };
    enum Mode : int32_t
    {
        kMode3D = 0,
        kMode2D = 1,
    };

    explicit CollisionModule(MemLabelId label);
    // The defaults; planes, cache and random streams stay.
    void ResetToDefaults() override;
    // The four streams seeded with randomSeed + 367·i.
    void SeedRandom(uint32_t seed) { m_Random.Seed(seed); }

    // Main thread, once per update while enabled: makes the cache when the settings need it,
    // resolves the planes into the update data and takes the scene handles.
    void PrepareCollisionData(ParticleSystemUpdateData& data);
    void TransformPlanesToSimulationSpace(ParticleSystemUpdateData& data);
    // Collides [from, to) after they moved; deltaTime4 holds the time step of each lane of a block.
    void Update(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t from, size_t to, const float deltaTime4[4]);

    // The halves of an update, for the update and its tests.
    void DetectPlaneCollisions(ParticleCollisionHits& hits, const ParticleSystemUpdateData& data, const ParticleSystemParticles& particles,
                               const CollisionParameters& parameters, size_t from, size_t to, const float deltaTime4[4]) const;
    void DetectWorldCollisions(ParticleCollisionHits& hits, ParticleSystemUpdateData& data, const ParticleSystemParticles& particles,
                               const CollisionParameters& parameters, size_t from, size_t to, const float deltaTime4[4]);
    void RespondToCollisions(const ParticleCollisionHits& hits, ParticleSystemUpdateData& data, ParticleSystemParticles& particles,
                             const CollisionParameters& parameters, const float deltaTime4[4]);

    // Plane detection and response in one pass over [from, to), for updates without collision
    // sub-emitters: the same particles, streams and events as the two halves.
    void CollideWithPlanes(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, const CollisionParameters& parameters, size_t from,
                           size_t to, const float deltaTime4[4]);

    bool QueriesPhysics() const { return m_Enabled && m_Type == kWorld; }
    bool HasCache() const { return m_Cache != nullptr; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t m_Type = kPlanes;
    int32_t m_CollisionMode = kMode3D;
    float m_ColliderForce = 0.0f;
    bool m_MultiplyColliderForceByCollisionAngle = true;
    bool m_MultiplyColliderForceByParticleSpeed = false;
    bool m_MultiplyColliderForceByParticleSize = false;
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float m_MinKillSpeed = 0.0f;
    float m_MaxKillSpeed = 10000.0f;
    float m_RadiusScale = 1.0f;
    bool m_CollidesWithDynamic = true;
    int32_t m_MaxCollisionShapes = 256;
    bool m_InteriorCollisions = false;
    BitField m_CollidesWith;
    int32_t m_Quality = 0;
    float m_VoxelSize = 0.5f;
    bool m_CollisionMessages = false;
    PPtr<Transform> m_Planes[kPlaneCount];
    ParticleRandomStreams m_Random;

private:
    void LookUpCachedCollisions(ParticleCollisionHits& hits, const ParticleSystemUpdateData& data, const ParticleSystemParticles& particles,
                                const CollisionParameters& parameters, size_t from, size_t to, const float deltaTime4[4]) const;

    std::unique_ptr<CollisionCellCache> m_Cache;
};

namespace collision_detail
{
template<typename TransferFunction>
void TransferClampedCurve(TransferFunction& transfer, MinMaxCurve& curve, const char* name, float hi)
{
    transfer.Transfer(curve, name);
    ClampCurve(curve, 0.0f, hi);
    curve.RebuildTwoSegment();
}

template<typename TransferFunction>
void TransferPositive(TransferFunction& transfer, float& value, const char* name)
{
    transfer.Transfer(value, name);
    if (!(value > 0.0f))
        value = 0.0f;
}
}

template<typename TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    using namespace collision_detail;
    transfer.SetVersion(kSerializedVersion);
    TransferEnabled(transfer);
    transfer.Transfer(m_Type, "type");
    m_Type = m_Type > 0 ? kWorld : kPlanes;
    transfer.Transfer(m_CollisionMode, "collisionMode");
    m_CollisionMode = m_CollisionMode > 0 ? kMode2D : kMode3D;
    TransferPositive(transfer, m_ColliderForce, "colliderForce");
    transfer.Transfer(m_MultiplyColliderForceByParticleSize, "multiplyColliderForceByParticleSize");
    transfer.Transfer(m_MultiplyColliderForceByParticleSpeed, "multiplyColliderForceByParticleSpeed");
    transfer.Transfer(m_MultiplyColliderForceByCollisionAngle, "multiplyColliderForceByCollisionAngle");
    transfer.Align();
    static const char* const kPlaneNames[kPlaneCount] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    for (int i = 0; i < kPlaneCount; ++i)
        transfer.Transfer(m_Planes[i], kPlaneNames[i]);
    TransferClampedCurve(transfer, m_Dampen, "m_Dampen", 1.0f);
    TransferClampedCurve(transfer, m_Bounce, "m_Bounce", 2.0f);
    TransferClampedCurve(transfer, m_EnergyLossOnCollision, "m_EnergyLossOnCollision", 1.0f);
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // The oldest data kept the three values as plain numbers.
        if (transfer.IsVersionAtMost(1))
        {
            float dampen = m_Dampen.GetScalar(), bounce = m_Bounce.GetScalar(), loss = m_EnergyLossOnCollision.GetScalar();
            transfer.Transfer(dampen, "dampen");
            transfer.Transfer(bounce, "bounce");
            transfer.Transfer(loss, "energyLossOnCollision");
            m_Dampen.Reset(kMinMaxConstant, ClampSetting(dampen, 0.0f, 1.0f));
            m_Bounce.Reset(kMinMaxConstant, ClampSetting(bounce, 0.0f, 2.0f));
            m_EnergyLossOnCollision.Reset(kMinMaxConstant, ClampSetting(loss, 0.0f, 1.0f));
        }
    }
    TransferPositive(transfer, m_MinKillSpeed, "minKillSpeed");
    TransferPositive(transfer, m_MaxKillSpeed, "maxKillSpeed");
    TransferClampedMinimum(transfer, m_RadiusScale, "radiusScale");
    TransferParticleBitField(transfer, m_CollidesWith, "collidesWith");
    TransferClampedNonNegative(transfer, m_MaxCollisionShapes, "maxCollisionShapes");
    transfer.Transfer(m_Quality, "quality");
    m_Quality = m_Quality < 0 ? 0 : (m_Quality > 2 ? 2 : m_Quality);
    TransferClampedMinimum(transfer, m_VoxelSize, "voxelSize");
    transfer.Transfer(m_CollisionMessages, "collisionMessages");
    transfer.Transfer(m_CollidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(m_InteriorCollisions, "interiorCollisions");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // Older world collision in 3D measured the radius in other units.
        if (transfer.IsVersionAtMost(2) && m_Type == kWorld && m_CollisionMode == kMode3D)
            m_RadiusScale = 0.01f;
    }
}
