#include "Modules/ParticleSystem/Modules/CollisionModule.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/ParticleCollisionEvents.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Modules/Physics/IPhysics.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kMinTimeStep = 0.000001f;
constexpr float kNormaliseEpsilon = 0.00001f;
constexpr float kMaxAgePercent = 100.00001f;

// Drops components of at most the epsilon, divides by the largest remaining one and then by the
// length; returns the reciprocal of the given vector's length (0 when every component dropped,
// and the normal is then (0, 1, 0)).
float NormaliseRobustly(Vector3f& n)
{
    float* c = &n.x;
    float largest = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(c[i]) > kNormaliseEpsilon))
            c[i] = 0.0f;
        largest = std::max(largest, std::fabs(c[i]));
    }
    if (largest == 0.0f)
    {
        n = Vector3f(0.0f, 1.0f, 0.0f);
        return 0.0f;
    }
    const Vector3f scaled = n / largest;
    const float length = Magnitude(scaled);
    n = scaled / length;
    return 1.0f / (largest * length);
}

bool InWorldSpace(const ParticleSystemReadOnlyState& settings)
{
    return settings.m_MoveWithTransform == 1;
}

Vector3f PositionOf(const ParticleSystemParticles& p, size_t i)
{
    return Vector3f(p.m_Position[0][i], p.m_Position[1][i], p.m_Position[2][i]);
}

// (velocity + animatedVelocity) times the speed modifier when the particles carry it.
Vector3f MotionOf(const ParticleSystemParticles& p, size_t i)
{
    Vector3f v(p.m_Velocity[0][i] + p.m_AnimatedVelocity[0][i],
               p.m_Velocity[1][i] + p.m_AnimatedVelocity[1][i],
               p.m_Velocity[2][i] + p.m_AnimatedVelocity[2][i]);
    if (p.m_UsesSpeedModifier)
        v *= p.m_SpeedModifier[i];
    return v;
}

float SizeOf(const ParticleSystemParticles& p, size_t i)
{
    const ParticleSystemParticles::FloatArray* size = p.m_UsesCurrentSize ? p.m_CurrentSize : p.m_StartSize;
    float s = size[0][i];
    if (p.m_Uses3DSize)
        s = std::max(s, std::max(size[1][i], size[2][i]));
    return s;
}
}

CollisionModule::CollisionModule(MemLabelId label)
    : m_Dampen(label)
    , m_Bounce(label)
    , m_EnergyLossOnCollision(label)
{
    m_Random.Seed(0);
    ResetToDefaults();
}

void CollisionModule::ResetToDefaults()
{
    m_Enabled = false;
    m_Type = kPlanes;
    m_CollisionMode = kMode3D;
    m_ColliderForce = 0.0f;
    m_MultiplyColliderForceByCollisionAngle = true;
    m_MultiplyColliderForceByParticleSpeed = false;
    m_MultiplyColliderForceByParticleSize = false;
    m_Dampen.Reset(kMinMaxConstant, 0.0f);
    m_Bounce.Reset(kMinMaxConstant, 1.0f);
    m_EnergyLossOnCollision.Reset(kMinMaxConstant, 0.0f);
    m_MinKillSpeed = 0.0f;
    m_MaxKillSpeed = 10000.0f;
    m_RadiusScale = 1.0f;
    m_CollidesWithDynamic = true;
    m_MaxCollisionShapes = 256;
    m_InteriorCollisions = false;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_Quality = 0;
    m_VoxelSize = 0.5f;
    m_CollisionMessages = false;
}

void CollisionModule::PrepareCollisionData(ParticleSystemUpdateData& data)
{
    if (m_Cache == nullptr && m_Type == kWorld && m_Quality >= 1)
        m_Cache = std::make_unique<CollisionCellCache>();
    data.collisionPlanes.clear();
    data.collisionSceneHandle3D = data.collisionSceneHandle2D = -1;
    if (m_Type == kWorld)
    {
        GameObject* object = data.system != nullptr ? data.system->GetGameObject() : nullptr;
        if (m_CollisionMode == kMode3D && GetIRaycast() != nullptr)
        {
            IPhysics* physics = GetIPhysics();
            data.collisionSceneHandle3D = physics == nullptr ? -1
                                                             : (object != nullptr ? physics->GetPhysicsSceneHandleForGameObject(*object)
                                                                                  : physics->GetDefaultPhysicsSceneHandle());
        }
        if (m_CollisionMode == kMode2D)
            if (IPhysics2D* physics2D = GetIPhysics2D())
                data.collisionSceneHandle2D = object != nullptr ? physics2D->GetPhysicsSceneHandle(*object) : 0;
        return;
    }
    for (const PPtr<Transform>& slot : m_Planes)
    {
        Transform* transform = slot;
        if (transform == nullptr)
            continue;
        CollisionPlane plane;
        plane.normal = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        plane.distance = -Dot(plane.normal, transform->GetPosition());
        plane.distance *= NormaliseRobustly(plane.normal);
        plane.transformInstanceID = transform->GetInstanceID();
        data.collisionPlanes.push_back(plane);
    }
}

void CollisionModule::TransformPlanesToSimulationSpace(ParticleSystemUpdateData& data)
{
    if (m_Type != kPlanes || InWorldSpace(*data.readOnlyState) || data.collisionPlanes.empty())
        return;
    const Matrix4x4f& w = data.state->worldToLocal;
    for (CollisionPlane& plane : data.collisionPlanes)
    {
        Vector3f n = w.MultiplyVector3(plane.normal);
        const Vector3f point = w.MultiplyPoint3(plane.normal * -plane.distance);
        const float length = Magnitude(n);
        n = length > kNormaliseEpsilon ? n / length : Vector3f(0.0f, 0.0f, 1.0f);
        plane.distance = -Dot(point, n);
        plane.distance *= NormaliseRobustly(n);
        plane.normal = n;
    }
}

void CollisionModule::Update(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t from, size_t to, const float deltaTime4[4])
{
    if (from >= to)
        return;
    particles.SetUsesCollisionEvents(m_CollisionMessages);
    const ParticleSystemState& state = *data.state;
    CollisionParameters parameters;
    parameters.bounce = &m_Bounce;
    parameters.lifetimeLoss = &m_EnergyLossOnCollision;
    parameters.dampen = &m_Dampen;
    parameters.killSpeedSquared[0] = m_MinKillSpeed * m_MinKillSpeed;
    parameters.killSpeedSquared[1] = m_MaxKillSpeed * m_MaxKillSpeed;
    parameters.radiusFactor = m_RadiusScale * 0.5f;
    parameters.isWorld = m_Type == kWorld;
    parameters.cache = parameters.isWorld && m_Quality >= 1 ? m_Cache.get() : nullptr;
    parameters.raycast = parameters.isWorld && m_CollisionMode == kMode3D ? GetIRaycast() : nullptr;
    parameters.physics2D = parameters.isWorld && m_CollisionMode == kMode2D ? GetIPhysics2D() : nullptr;
    parameters.sceneHandle3D = parameters.raycast != nullptr ? data.collisionSceneHandle3D : -1;
    parameters.sceneHandle2D = parameters.physics2D != nullptr ? data.collisionSceneHandle2D : -1;
    parameters.raycastBudget = state.collisionRaycasts;
    parameters.windowStart = state.collisionRaycastStart >= from && state.collisionRaycastStart < to ? state.collisionRaycastStart : from;
    parameters.voxelSize = m_VoxelSize;
    parameters.filter.layerMask = int32_t(m_CollidesWith.m_Bits);
    parameters.filter.maxCandidates = m_MaxCollisionShapes;
    parameters.filter.colliderForce = m_ColliderForce;
    parameters.filter.collideWithDynamic = m_Quality == 0 && m_CollidesWithDynamic;
    parameters.filter.multiplyBySize = m_MultiplyColliderForceByParticleSize;
    parameters.filter.multiplyBySpeed = m_MultiplyColliderForceByParticleSpeed;
    parameters.filter.multiplyByAngle = m_MultiplyColliderForceByCollisionAngle;

    ParticleCollisionHits hits(kMemTempAlloc);
    hits.reserve(std::min<size_t>(to - from, 32));
    if (!parameters.isWorld)
        DetectPlaneCollisions(hits, data, particles, parameters, from, to, deltaTime4);
    else if (parameters.raycast != nullptr || parameters.physics2D != nullptr)
        DetectWorldCollisions(hits, data, particles, parameters, from, to, deltaTime4);
    if (hits.empty())
        return;
    RespondToCollisions(hits, data, particles, parameters, deltaTime4);
    if (particles.m_UsesCollisionEvents)
        SortCollisionEvents(particles.m_CollisionEvents);
}

void CollisionModule::DetectPlaneCollisions(ParticleCollisionHits& hits, const ParticleSystemUpdateData& data, const ParticleSystemParticles& p,
                                            const CollisionParameters& parameters, size_t from, size_t to, const float deltaTime4[4]) const
{
    for (size_t i = from; i < to; ++i)
    {
        if (!(deltaTime4[i % 4] >= kMinTimeStep))
            continue;
        const Vector3f v = MotionOf(p, i);
        const Vector3f position = PositionOf(p, i);
        const float radius = SizeOf(p, i) * parameters.radiusFactor;
        for (const CollisionPlane& plane : data.collisionPlanes)
        {
            const float d = Dot(plane.normal, position) + plane.distance;
            if (!(d <= radius))
                continue;
            const float vn = Dot(v, plane.normal);
            if (vn == 0.0f)
                continue;
            const float t = -(d - radius) / vn;
            ParticleCollisionRecord hit;
            hit.particleIndex = int32_t(i);
            hit.start = position;
            hit.direction = v;
            hit.normal = plane.normal;
            hit.position = position + v * t;
            hit.colliderInstanceID = hit.receiverInstanceID = plane.transformInstanceID;
            hits.push_back(hit);
            break;
        }
    }
}

void CollisionModule::DetectWorldCollisions(ParticleCollisionHits& hits, ParticleSystemUpdateData& data, const ParticleSystemParticles& p,
                                            const CollisionParameters& parameters, size_t from, size_t to, const float deltaTime4[4])
{
    ParticleSystemState& state = *data.state;
    const bool world = InWorldSpace(*data.readOnlyState);
    CollisionCellCache* cache = parameters.cache;
    const uint64_t budget = parameters.raycastBudget;
    const size_t start = cache != nullptr ? size_t(parameters.windowStart) : from;
    const size_t end = cache != nullptr ? size_t(std::min<uint64_t>(parameters.windowStart + budget, to)) : to;
    state.collisionRaycastStart = parameters.windowStart + budget;
    const int32_t cast = int32_t(end - start);
    state.collisionRaycasts = int32_t(budget) > cast ? uint64_t((int32_t(budget) - cast + 3) / 4 * 4) : 0;

    if (start < end)
    {
        const size_t first = hits.size();
        const float rayLength = std::max(parameters.voxelSize, 4.0f * parameters.voxelSize);
        const size_t blockCount = (end - start + 3) / 4;
        dynamic_array<ParticleCollisionPacket> packets(kMemTempAlloc);
        packets.resize_uninitialized(blockCount);
        for (size_t b = 0; b < blockCount; ++b)
        {
            ParticleCollisionPacket& packet = packets[b];
            for (int lane = 0; lane < 4; ++lane)
            {
                const size_t i = start + b * 4 + size_t(lane);
                if (i >= end)
                {
                    packet.particleIndex[lane] = int32_t(end);
                    packet.startX[lane] = packet.startX[0], packet.startY[lane] = packet.startY[0], packet.startZ[lane] = packet.startZ[0];
                    packet.endX[lane] = packet.endX[0], packet.endY[lane] = packet.endY[0], packet.endZ[lane] = packet.endZ[0];
                    packet.radius[lane] = packet.radius[0];
                    continue;
                }
                const Vector3f position = PositionOf(p, i);
                Vector3f rayStart = position - MotionOf(p, i) * deltaTime4[i % 4];
                Vector3f rayEnd = position;
                if (cache != nullptr)
                {
                    const Vector3f delta = position - rayStart;
                    const float lengthSquared = SqrMagnitude(delta);
                    const Vector3f dir = lengthSquared > 1e-30f ? delta / std::sqrt(lengthSquared) : Vector3f(0.0f, 0.0f, 0.0f);
                    rayEnd = rayStart + dir * rayLength;
                }
                if (!world)
                {
                    rayStart = state.localToWorld.MultiplyPoint3(rayStart);
                    rayEnd = state.localToWorld.MultiplyPoint3(rayEnd);
                }
                packet.particleIndex[lane] = int32_t(i);
                packet.startX[lane] = rayStart.x, packet.startY[lane] = rayStart.y, packet.startZ[lane] = rayStart.z;
                packet.endX[lane] = rayEnd.x, packet.endY[lane] = rayEnd.y, packet.endZ[lane] = rayEnd.z;
                packet.radius[lane] = SizeOf(p, i) * parameters.radiusFactor;
            }
        }
        if (parameters.raycast != nullptr)
        {
            const float(&steps)[4] = *reinterpret_cast<const float(*)[4]>(deltaTime4);
            parameters.raycast->CollideParticles(
                parameters.sceneHandle3D, steps, packets.data(), packets.size(), int32_t(end), parameters.filter, hits, state.colliderForces);
        }
        else
        {
            dynamic_array<ParticleBlock2D> blocks(kMemTempAlloc);
            blocks.resize_uninitialized(blockCount);
            for (size_t b = 0; b < blockCount; ++b)
            {
                const ParticleCollisionPacket& packet = packets[b];
                ParticleBlock2D& block = blocks[b];
                for (int lane = 0; lane < 4; ++lane)
                {
                    block.indices[lane] = packet.particleIndex[lane];
                    block.startX[lane] = packet.startX[lane];
                    block.startY[lane] = packet.startY[lane];
                    block.z[lane] = packet.startZ[lane];
                    block.endX[lane] = packet.endX[lane];
                    block.endY[lane] = packet.endY[lane];
                    block.unused[lane] = packet.endZ[lane];
                    block.radius[lane] = packet.radius[lane];
                }
            }
            ParticleCollisionSettings2D settings;
            settings.collidesWith = parameters.filter.layerMask;
            settings.maxCollisionShapes = parameters.filter.maxCandidates;
            settings.colliderForce = parameters.filter.colliderForce;
            settings.collidesWithDynamic = parameters.filter.collideWithDynamic != 0;
            settings.multiplyColliderForceByParticleSize = parameters.filter.multiplyBySize != 0;
            settings.multiplyColliderForceByParticleSpeed = parameters.filter.multiplyBySpeed != 0;
            settings.multiplyColliderForceByCollisionAngle = parameters.filter.multiplyByAngle != 0;
            dynamic_array<ParticleCollision2D> found(kMemTempAlloc);
            parameters.physics2D->CollideParticles(
                parameters.sceneHandle2D, deltaTime4, blocks.data(), int32_t(blocks.size()), int32_t(end), settings, found, state.colliderForces2D);
            for (const ParticleCollision2D& c : found)
            {
                ParticleCollisionRecord hit;
                hit.particleIndex = c.particleIndex;
                hit.start = Vector3f(c.start[0], c.start[1], c.start[2]);
                hit.direction = Vector3f(c.direction[0], c.direction[1], c.direction[2]);
                hit.normal = Vector3f(c.normal[0], c.normal[1], c.normal[2]);
                hit.position = Vector3f(c.position[0], c.position[1], c.position[2]);
                hit.colliderInstanceID = c.colliderInstanceID;
                hit.receiverInstanceID = c.rigidbodyInstanceID;
                hits.push_back(hit);
            }
        }
        for (size_t h = first; h < hits.size(); ++h)
        {
            ParticleCollisionRecord& hit = hits[h];
            if (!world)
            {
                hit.position = state.worldToLocal.MultiplyPoint3(hit.position);
                const Vector3f n = state.worldToLocal.MultiplyVector3(hit.normal);
                const float lengthSquared = SqrMagnitude(n);
                hit.normal = lengthSquared > 1e-30f ? n / std::sqrt(lengthSquared) : Vector3f(0.0f, 0.0f, 1.0f);
            }
            if (cache != nullptr)
            {
                CollisionCellResult result;
                result.vectors[0] = hit.normal;
                result.vectors[1] = hit.position;
                result.integers[0] = hit.colliderInstanceID;
                result.integers[1] = hit.receiverInstanceID;
                cache->Store(CollisionCellKey(hit.start, hit.direction, parameters.voxelSize), result);
            }
        }
    }
    if (cache != nullptr)
    {
        if (start != from)
            LookUpCachedCollisions(hits, data, p, parameters, from, start, deltaTime4);
        if (end != to)
            LookUpCachedCollisions(hits, data, p, parameters, end, to, deltaTime4);
    }
}

void CollisionModule::LookUpCachedCollisions(ParticleCollisionHits& hits, const ParticleSystemUpdateData& data, const ParticleSystemParticles& p,
                                             const CollisionParameters& parameters, size_t from, size_t to, const float deltaTime4[4]) const
{
    const bool world = InWorldSpace(*data.readOnlyState);
    const Matrix4x4f& localToWorld = data.state->localToWorld;
    for (size_t i = from; i < to; ++i)
    {
        Vector3f position = PositionOf(p, i);
        Vector3f start = position - MotionOf(p, i) * deltaTime4[i % 4];
        if (!world)
        {
            start = localToWorld.MultiplyPoint3(start);
            position = localToWorld.MultiplyPoint3(position);
        }
        const Vector3f motion = position - start;
        CollisionCellResult result;
        if (!parameters.cache->Fetch(CollisionCellKey(start, motion, parameters.voxelSize), result))
            continue;
        ParticleCollisionRecord hit;
        hit.particleIndex = int32_t(i);
        hit.start = start;
        hit.direction = motion;
        hit.normal = result.vectors[0];
        hit.position = result.vectors[1];
        hit.colliderInstanceID = result.integers[0];
        hit.receiverInstanceID = result.integers[1];
        hits.push_back(hit);
    }
}

void CollisionModule::RespondToCollisions(const ParticleCollisionHits& hits, ParticleSystemUpdateData& data, ParticleSystemParticles& p,
                                          const CollisionParameters& parameters, const float deltaTime4[4])
{
    const size_t n = hits.size();
    const size_t padded = RoundUpToMultiple(n, 4);
    dynamic_array<float> keep(kMemTempAlloc), loss(kMemTempAlloc), damp(kMemTempAlloc);
    keep.resize_uninitialized(padded);
    loss.resize_uninitialized(padded);
    damp.resize_uninitialized(padded);
    // Every stream draws once per curve and block of four hits, whatever the curve's mode.
    for (size_t b = 0; b < padded; b += 4)
    {
        for (int lane = 0; lane < 4; ++lane)
            keep[b + size_t(lane)] = 1.0f - parameters.bounce->Evaluate(0.0f, m_Random.NextFloat(lane));
        for (int lane = 0; lane < 4; ++lane)
            loss[b + size_t(lane)] = parameters.lifetimeLoss->Evaluate(0.0f, m_Random.NextFloat(lane));
        for (int lane = 0; lane < 4; ++lane)
            damp[b + size_t(lane)] = 1.0f - parameters.dampen->Evaluate(0.0f, m_Random.NextFloat(lane));
    }
    const bool world = InWorldSpace(*data.readOnlyState);
    const Matrix4x4f& localToWorld = data.state->localToWorld;
    for (size_t k = n; k-- > 0;)
    {
        const ParticleCollisionRecord& hit = hits[k];
        const size_t h = size_t(hit.particleIndex);
        if (h >= p.GetCount())
            continue;
        const Vector3f v = MotionOf(p, h);
        Vector3f position = PositionOf(p, h);
        const Vector3f normal = hit.normal;
        Vector3f contact = hit.position;
        if (parameters.cache != nullptr)
        {
            // A cached hit is a plane through the stored point: the particle must cross it in this step.
            const Vector3f travel = v * deltaTime4[h % 4];
            const float e = Dot(normal, travel);
            if (e >= 0.0f || std::fabs(e) < 1.1920929e-7f)
                continue;
            const Vector3f previous = position - travel;
            const float s = -(Dot(normal, previous) - Dot(normal, hit.position)) / e;
            if (s < 0.0f || s > 1.0f)
                continue;
            contact = previous + travel * s;
        }
        float& age = p.m_AgePercent[h];
        const float oldAge = age;
        age += loss[k] * 100.0f;
        const float speedSquared = SqrMagnitude(v);
        if (age > 100.0f || speedSquared < parameters.killSpeedSquared[0] || speedSquared > parameters.killSpeedSquared[1])
            age = kMaxAgePercent;
        const float damping = damp[k];
        const float bounceLoss = keep[k];
        Vector3f r = position - contact;
        r = (r - normal * (2.0f * Dot(r, normal))) * damping;
        position = r - normal * (bounceLoss * Dot(normal, r)) + contact;
        Vector3f w = (v - normal * (2.0f * Dot(v, normal))) * damping;
        w = w - normal * (bounceLoss * Dot(normal, w));
        const float speedModifier = p.m_UsesSpeedModifier ? p.m_SpeedModifier[h] : 1.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            p.m_Position[axis][h] = (&position.x)[axis];
            p.m_Velocity[axis][h] = (&w.x)[axis] / speedModifier - p.m_AnimatedVelocity[axis][h];
        }
        if (!(oldAge <= 100.0f))
            continue;
        TriggerEventSubEmitters(data, p, SubEmitterData::kCollision, h, std::clamp(age * 0.01f, 0.0f, 1.0f));
        if (p.m_UsesCollisionEvents && hit.colliderInstanceID != 0)
        {
            ParticleCollisionEvent event;
            if (world)
                event.Set(contact, normal, v, hit.colliderInstanceID, hit.receiverInstanceID);
            else
                event.Set(localToWorld.MultiplyPoint3(contact),
                          localToWorld.MultiplyVector3(normal),
                          localToWorld.MultiplyVector3(v),
                          hit.colliderInstanceID,
                          hit.receiverInstanceID);
            p.m_CollisionEvents.push_back(event);
        }
    }
}
