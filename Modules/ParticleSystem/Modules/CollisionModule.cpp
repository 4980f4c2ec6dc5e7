/*
 * Bounces particles off a list of planes or off the colliders of a 3D or 2D physics scene.
 * PrepareCollisionData gathers planes or scene handles into the update data,
 * TransformPlanesToSimulationSpace then moves the planes into local space where needed, and Update
 * relies on both having run. Update packs the settings into one parameter block and picks a route:
 * planes without collision sub-emitters are detected and answered in place, everything else
 * collects a hit list that is answered afterwards. World collisions can spread their ray casts
 * over several updates, with a cell cache serving the particles outside the current window. Both
 * routes draw bounce, lifetime loss and dampen from m_Random in blocks of four hits, so the draw
 * order is part of the result.
 */
#include "Modules/ParticleSystem/Modules/CollisionModule.h"
#include <algorithm>
#include <cmath>
#include <smmintrin.h>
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
// The nearest float above 100, so a particle killed by a hit fails the later "age at most 100"
// tests for being alive.
constexpr float kMaxAgePercent = 100.00001f;

// Drops components of at most the epsilon, divides by the largest remaining one and then by the
// length; returns the reciprocal of the given vector's length (0 when every component dropped,
// and the normal is then (0, 1, 0)).
float NormaliseRobustly(Vector3f& n)
{
    // Walks x, y and z as an array, which relies on the three floats lying next to each other in
    // Vector3f.
    float* c = &n.x;
    float largest = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // The negated comparison also catches NaN, which compares false with everything, and sets
        // it to zero like a tiny component.
        if (!(std::fabs(c[i]) > kNormaliseEpsilon))
            c[i] = 0.0f;
        largest = std::max(largest, std::fabs(c[i]));
    }
    if (largest == 0.0f)
    {
        n = Vector3f(0.0f, 1.0f, 0.0f);
        return 0.0f;
    }
    // Scaling by the largest component first keeps the squares inside Magnitude from overflowing
    // or vanishing. For (0, 3, 4) this gives (0, 0.75, 1) with length 1.25, so the normal becomes
    // (0, 0.6, 0.8) and the return value is 1 / (4 * 1.25) = 0.2.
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

// A particle collides as a sphere, so with 3D sizes the largest of the three axes counts.
float SizeOf(const ParticleSystemParticles& p, size_t i)
{
    const ParticleSystemParticles::FloatArray* size = p.GetSizes();
    float s = size[0][i];
    if (p.m_Uses3DSize)
        s = std::max(s, std::max(size[1][i], size[2][i]));
    return s;
}

// The first collision plane particle i meets this step: false when its step is too short or it
// meets none (or moves along the plane); otherwise the plane, the particle's position and motion,
// and the point where it meets the plane.
bool FirstPlaneHit(const ParticleSystemUpdateData& data, const ParticleSystemParticles& p, float radiusFactor, size_t i, const float deltaTime4[4],
                   const CollisionPlane*& hitPlane, Vector3f& position, Vector3f& motion, Vector3f& hitPoint)
{
    // deltaTime4 holds one step per lane and a particle's lane is its index modulo four, so
    // particle 6 reads entry 2. A NaN step is rejected too.
    if (!(deltaTime4[i % 4] >= kMinTimeStep))
        return false;
    const Vector3f v = MotionOf(p, i);
    position = PositionOf(p, i);
    const float radius = SizeOf(p, i) * radiusFactor;
    // List order decides between several touched planes: the first that qualifies wins, even if a
    // later one was met earlier in time.
    for (const CollisionPlane& plane : data.collisionPlanes)
    {
        const float d = Dot(plane.normal, position) + plane.distance;
        // d is the signed distance from the particle's centre to the plane, so a centre behind the
        // plane at whatever depth counts as touching.
        if (!(d <= radius))
            continue;
        const float vn = Dot(v, plane.normal);
        // Motion along the plane has no meeting time and would divide by zero below; the remaining
        // planes are still tried.
        if (vn == 0.0f)
            continue;
        // Solves d + vn * t = radius for the moment the sphere just touches. With d = 0.2, radius
        // 0.5 and vn = -3, t is 0.3 / -3 = -0.1, so the contact lies a tenth of a second back
        // along the motion.
        const float t = -(d - radius) / vn;
        hitPlane = &plane;
        motion = v;
        hitPoint = position + v * t;
        return true;
    }
    return false;
}
}

CollisionModule::CollisionModule(MemLabelId label)
    : m_Dampen(label)
    , m_Bounce(label)
    , m_EnergyLossOnCollision(label)
{
    // The fixed seed makes every module start from the same random sequence.
    m_Random.Seed(0);
    ResetToDefaults();
}

// Restores the settings only; the plane slots, the cell cache and the state of m_Random keep what
// they hold.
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
    // A bounce of 1 returns the full speed along the normal, and together with zero dampen and
    // zero lifetime loss the default is a lossless reflection.
    m_Bounce.Reset(kMinMaxConstant, 1.0f);
    m_EnergyLossOnCollision.Reset(kMinMaxConstant, 0.0f);
    m_MinKillSpeed = 0.0f;
    m_MaxKillSpeed = 10000.0f;
    m_RadiusScale = 1.0f;
    m_CollidesWithDynamic = true;
    m_MaxCollisionShapes = 256;
    m_InteriorCollisions = false;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    // Zero casts a ray for every particle in world mode; 1 or more turns on the cell cache and the
    // limited casting window.
    m_Quality = 0;
    m_VoxelSize = 0.5f;
    m_CollisionMessages = false;
}

void CollisionModule::PrepareCollisionData(ParticleSystemUpdateData& data)
{
    // Created on first need and then kept, even if the settings later stop using it. Update only
    // reads the pointer, and while it is null every particle in the range is cast.
    if (m_Cache == nullptr && m_Type == kWorld && m_Quality >= 1)
        m_Cache = std::make_unique<CollisionCellCache>();
    data.collisionPlanes.clear();
    // Minus one stands for "no scene" and remains when the matching physics interface is absent or
    // the mode does not use it.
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
        // Without a game object the 2D side falls back to handle 0, where the 3D side asks for its
        // default scene.
        if (m_CollisionMode == kMode2D)
            if (IPhysics2D* physics2D = GetIPhysics2D())
                data.collisionSceneHandle2D = object != nullptr ? physics2D->GetPhysicsSceneHandle(*object) : 0;
        // World mode leaves the plane list empty, as its colliders come from the physics scene.
        return;
    }
    for (const PPtr<Transform>& slot : m_Planes)
    {
        Transform* transform = slot;
        // Empty slots are skipped, so an index into collisionPlanes need not match the slot in
        // m_Planes.
        if (transform == nullptr)
            continue;
        CollisionPlane plane;
        // The plane faces along the transform's up axis and passes through its position.
        plane.normal = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        // Chosen so that Dot(normal, point) + distance is zero on the plane. An unrotated
        // transform at (0, 2, 0) gives -2, and a particle at height 5 is then at distance 3.
        plane.distance = -Dot(plane.normal, transform->GetPosition());
        // The distance was computed with the unnormalised normal, so it has to shrink or grow by
        // the same factor to keep describing the same plane.
        plane.distance *= NormaliseRobustly(plane.normal);
        plane.transformInstanceID = transform->GetInstanceID();
        data.collisionPlanes.push_back(plane);
    }
}

// Rewrites the planes in place from world to local space, so it may run only once after each
// PrepareCollisionData; a second run would apply the matrix twice. Systems simulating in world
// space keep the planes as prepared.
void CollisionModule::TransformPlanesToSimulationSpace(ParticleSystemUpdateData& data)
{
    if (m_Type != kPlanes || InWorldSpace(*data.readOnlyState) || data.collisionPlanes.empty())
        return;
    const Matrix4x4f& w = data.state->worldToLocal;
    for (CollisionPlane& plane : data.collisionPlanes)
    {
        Vector3f n = w.MultiplyVector3(plane.normal);
        // With a unit normal this is the plane's point nearest the origin: normal (0, 1, 0) and
        // distance -2 give (0, 2, 0). Carrying a point across lets the distance be rebuilt under
        // the matrix's translation and scale.
        const Vector3f point = w.MultiplyPoint3(plane.normal * -plane.distance);
        const float length = Magnitude(n);
        // A matrix that flattens the normal leaves no direction to divide by, so a fixed axis
        // stands in.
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
    // Squared once here so that the responses can compare squared speeds without a square root.
    parameters.killSpeedSquared[0] = m_MinKillSpeed * m_MinKillSpeed;
    parameters.killSpeedSquared[1] = m_MaxKillSpeed * m_MaxKillSpeed;
    // Sizes are diameters, hence the half: size 2 at a radius scale of 1 collides with radius 1.
    parameters.radiusFactor = m_RadiusScale * 0.5f;
    parameters.isWorld = m_Type == kWorld;
    parameters.cache = parameters.isWorld && m_Quality >= 1 ? m_Cache.get() : nullptr;
    parameters.raycast = parameters.isWorld && m_CollisionMode == kMode3D ? GetIRaycast() : nullptr;
    parameters.physics2D = parameters.isWorld && m_CollisionMode == kMode2D ? GetIPhysics2D() : nullptr;
    // A handle is passed on only together with its interface, so at most one of the two scene
    // handles is set.
    parameters.sceneHandle3D = parameters.raycast != nullptr ? data.collisionSceneHandle3D : -1;
    parameters.sceneHandle2D = parameters.physics2D != nullptr ? data.collisionSceneHandle2D : -1;
    parameters.raycastBudget = state.collisionRaycasts;
    // Casting resumes where the previous window ended, and starts over at the front once that
    // position falls outside the range. With a range of 0 to 100, a stored start of 40 is used and
    // a stored start of 120 becomes 0.
    parameters.windowStart = state.collisionRaycastStart >= from && state.collisionRaycastStart < to ? state.collisionRaycastStart : from;
    parameters.voxelSize = m_VoxelSize;
    parameters.filter.layerMask = int32_t(m_CollidesWith.m_Bits);
    parameters.filter.maxCandidates = m_MaxCollisionShapes;
    parameters.filter.colliderForce = m_ColliderForce;
    // Cached collisions leave dynamic colliders out whatever the setting says, because a stored
    // cell result is reused by later steps.
    parameters.filter.collideWithDynamic = m_Quality == 0 && m_CollidesWithDynamic;
    parameters.filter.multiplyBySize = m_MultiplyColliderForceByParticleSize;
    parameters.filter.multiplyBySpeed = m_MultiplyColliderForceByParticleSpeed;
    parameters.filter.multiplyByAngle = m_MultiplyColliderForceByCollisionAngle;

    // Collision sub-emitters fire in the order of the response, from the last hit to the first.
    if (!parameters.isWorld && data.subEmitterCounts[SubEmitterData::kCollision] == 0)
    {
        // This route needs no hit list: it detects and answers in one pass over the particles.
        CollideWithPlanes(data, particles, parameters, from, to, deltaTime4);
        if (particles.m_UsesCollisionEvents)
            SortCollisionEvents(particles.m_CollisionEvents);
        return;
    }
    ParticleCollisionHits hits(kMemTempAlloc);
    // Reserves for at most 32 hits, as usually few particles of a range collide; the list grows
    // when more do.
    hits.reserve(std::min<size_t>(to - from, 32));
    if (!parameters.isWorld)
        DetectPlaneCollisions(hits, data, particles, parameters, from, to, deltaTime4);
    else if (parameters.raycast != nullptr || parameters.physics2D != nullptr)
        DetectWorldCollisions(hits, data, particles, parameters, from, to, deltaTime4);
    // Leaving here draws nothing from m_Random, so a step without hits does not shift the factors
    // of later ones.
    if (hits.empty())
        return;
    RespondToCollisions(hits, data, particles, parameters, deltaTime4);
    if (particles.m_UsesCollisionEvents)
        SortCollisionEvents(particles.m_CollisionEvents);
}

// Yields at most one hit per particle, in ascending particle order and in simulation space, which
// is the numbering the response uses to hand out factors.
void CollisionModule::DetectPlaneCollisions(ParticleCollisionHits& hits, const ParticleSystemUpdateData& data, const ParticleSystemParticles& p,
                                            const CollisionParameters& parameters, size_t from, size_t to, const float deltaTime4[4]) const
{
    for (size_t i = from; i < to; ++i)
    {
        const CollisionPlane* plane;
        Vector3f position, v, point;
        if (!FirstPlaneHit(data, p, parameters.radiusFactor, i, deltaTime4, plane, position, v, point))
            continue;
        ParticleCollisionRecord hit;
        hit.particleIndex = int32_t(i);
        hit.start = position;
        hit.direction = v;
        hit.normal = plane->normal;
        hit.position = point;
        // A plane has no separate body to receive the collision, so its transform fills both
        // roles.
        hit.colliderInstanceID = hit.receiverInstanceID = plane->transformInstanceID;
        hits.push_back(hit);
    }
}

// Without a cache every particle of the range is cast. With one, only the window is cast and the
// particles on either side of it are looked up. Positions and normals end in simulation space,
// whichever way a hit was found.
void CollisionModule::DetectWorldCollisions(ParticleCollisionHits& hits, ParticleSystemUpdateData& data, const ParticleSystemParticles& p,
                                            const CollisionParameters& parameters, size_t from, size_t to, const float deltaTime4[4])
{
    ParticleSystemState& state = *data.state;
    const bool world = InWorldSpace(*data.readOnlyState);
    CollisionCellCache* cache = parameters.cache;
    const uint64_t budget = parameters.raycastBudget;
    const size_t start = cache != nullptr ? size_t(parameters.windowStart) : from;
    // The window is cut at the end of the range. For a range of 0 to 100, a window start of 40 and
    // a budget of 30, particles 40 to 69 are cast, 0 to 39 and 70 to 99 are looked up, and the
    // next window starts at 70.
    const size_t end = cache != nullptr ? size_t(std::min<uint64_t>(parameters.windowStart + budget, to)) : to;
    state.collisionRaycastStart = parameters.windowStart + budget;
    const int32_t cast = int32_t(end - start);
    // Unspent budget stays in the state, rounded up to whole packets of four: a budget of 30 with
    // 11 casts leaves 19, stored as 20. A budget that was used up is stored as zero.
    state.collisionRaycasts = int32_t(budget) > cast ? uint64_t((int32_t(budget) - cast + 3) / 4 * 4) : 0;

    if (start < end)
    {
        // Marks where this call's casts begin, so that the conversion below touches just the hits
        // they add.
        const size_t first = hits.size();
        // For a positive voxel size this is four voxels, so the default of 0.5 casts 2 units.
        const float rayLength = std::max(parameters.voxelSize, 4.0f * parameters.voxelSize);
        const size_t blockCount = (end - start + 3) / 4;
        dynamic_array<ParticleCollisionPacket> packets(kMemTempAlloc);
        // The memory starts uninitialised, so each lane of each packet has to be written below,
        // padding included.
        packets.resize_uninitialized(blockCount);
        for (size_t b = 0; b < blockCount; ++b)
        {
            ParticleCollisionPacket& packet = packets[b];
            for (int lane = 0; lane < 4; ++lane)
            {
                // The window need not start at a multiple of four, so a lane number is not the
                // particle's index modulo four: with a start of 6, lane 0 holds particle 6, whose
                // step is entry 2.
                const size_t i = start + b * 4 + size_t(lane);
                if (i >= end)
                {
                    // Lanes beyond the range still need valid contents. Lane 0 of a packet is a
                    // real particle, because the block count is rounded up from a count above
                    // zero, so it can be repeated.
                    packet.RepeatFirstLane(lane, int32_t(end));
                    continue;
                }
                const Vector3f position = PositionOf(p, i);
                // The stored position is the end of this step's move, so the ray begins one step
                // back.
                Vector3f rayStart = position - MotionOf(p, i) * deltaTime4[i % 4];
                Vector3f rayEnd = position;
                if (cache != nullptr)
                {
                    // A cached ray reaches a fixed distance ahead instead of stopping at the
                    // particle, since its result also has to serve other particles falling into
                    // the same cell. Whether a particle really gets that far is settled in
                    // RespondToCollisions.
                    const Vector3f delta = position - rayStart;
                    const float lengthSquared = SqrMagnitude(delta);
                    // A motionless particle has no direction; the zero vector turns its ray into a
                    // point instead of dividing by zero.
                    const Vector3f dir = lengthSquared > 1e-30f ? delta / std::sqrt(lengthSquared) : Vector3f(0.0f, 0.0f, 0.0f);
                    rayEnd = rayStart + dir * rayLength;
                }
                if (!world)
                {
                    // The physics scenes work in world space, so local rays are converted after
                    // their length has been set in simulation units.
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
            // The array parameter has decayed to a pointer, while the interface takes a reference
            // to four floats; the cast restores that type, so callers must really pass four steps.
            const float(&steps)[4] = *reinterpret_cast<const float(*)[4]>(deltaTime4);
            parameters.raycast->CollideParticles(
                parameters.sceneHandle3D, steps, packets.data(), packets.size(), int32_t(end), parameters.filter, hits, state.colliderForces);
        }
        else
        {
            // The 2D interface has its own block layout, so the same lanes are copied across one
            // by one.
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
            // The 2D results arrive in their own record type and are translated below, whereas the
            // 3D call appends to the hit list directly.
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
                // The rigidbody is taken as the receiver here, apart from the collider that was
                // struck.
                hit.receiverInstanceID = c.rigidbodyInstanceID;
                hits.push_back(hit);
            }
        }
        for (size_t h = first; h < hits.size(); ++h)
        {
            ParticleCollisionRecord& hit = hits[h];
            if (!world)
            {
                // Position and normal go back to local space for the response. The start and
                // direction stay as the cast returned them, because they form the cache key.
                hit.position = state.worldToLocal.MultiplyPoint3(hit.position);
                const Vector3f n = state.worldToLocal.MultiplyVector3(hit.normal);
                const float lengthSquared = SqrMagnitude(n);
                // The matrix may scale the normal, and the reflection formulas need unit length; a
                // vanished normal gets a fixed axis.
                hit.normal = lengthSquared > 1e-30f ? n / std::sqrt(lengthSquared) : Vector3f(0.0f, 0.0f, 1.0f);
            }
            if (cache != nullptr)
            {
                CollisionCellResult result;
                result.vectors[0] = hit.normal;
                result.vectors[1] = hit.position;
                result.integers[0] = hit.colliderInstanceID;
                result.integers[1] = hit.receiverInstanceID;
                // The stored normal and position are already in simulation space, so a later
                // lookup can use them without converting again.
                cache->Store(CollisionCellKey(hit.start, hit.direction, parameters.voxelSize), result);
            }
        }
    }
    // Looking up after the casts lets the other particles find cells filled in this very step. It
    // also means the hit list is not in particle order: the window comes first, then the part
    // before it, then the part after it.
    if (cache != nullptr)
    {
        if (start != from)
            LookUpCachedCollisions(hits, data, p, parameters, from, start, deltaTime4);
        if (end != to)
            LookUpCachedCollisions(hits, data, p, parameters, end, to, deltaTime4);
    }
}

// Builds hits from results stored earlier; a particle whose cell is not in the cache simply has no
// collision this step. The cache pointer must not be null, which the caller checks.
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
            // The key has to be formed in world space like the rays behind the stored entries, or
            // the cells would not match.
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

namespace
{
// The factors of one block of four hits, each stream drawing once per curve whatever the
// curve's mode: 1 - bounce, the lifetime loss and 1 - dampen.
struct ResponseFactors
{
    // keep is the share of the normal component removed after mirroring: bounce 1 gives keep 0 and
    // a full rebound, while bounce 0 gives keep 1 and a particle that slides along the surface.
    float keep[4], loss[4], damp[4];
};

// Every stream moves on by count results, as count calls of ParticleRandomStreams::Next for each
// stream do, four streams at once.
void SkipResults(RandomGenerator4& g, int count)
{
    // Each register holds one state word of all four streams, so a single pass of the loop
    // advances the four together.
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.x));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.y));
    __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.z));
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.w));
    for (int k = 0; k < count; ++k)
    {
        // One xorshift step: the oldest and the newest word combine into the next result. It has
        // to stay in step with ParticleRandomStreams::Next, or constant curves would shift the
        // draws of every later hit.
        const __m128i t = _mm_xor_si128(x, _mm_slli_epi32(x, 11));
        const __m128i next = _mm_xor_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 19)), _mm_xor_si128(t, _mm_srli_epi32(t, 8)));
        // The words move down one place, oldest first; in another order a word would be
        // overwritten before it was passed on.
        x = y;
        y = z;
        z = w;
        w = next;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g.x), x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g.y), y);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g.z), z);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g.w), w);
}

void DrawCurve(ParticleRandomStreams& random, const MinMaxCurve& curve, bool complement, float (&out)[4])
{
    if (curve.GetMode() == kMinMaxConstant)
    {
        // A constant ignores its draw: the streams only move on.
        const float value = complement ? 1.0f - curve.GetScalar() : curve.GetScalar();
        // Spending a draw that is not used keeps the other curves on the same random values
        // whichever mode this curve is in.
        SkipResults(random.state, 1);
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = value;
        return;
    }
    for (int lane = 0; lane < 4; ++lane)
    {
        // The curve is read at time 0, so the variation between hits comes from the random value
        // alone, taken from the lane's own stream.
        const float value = curve.Evaluate(0.0f, random.NextFloat(lane));
        out[lane] = complement ? 1.0f - value : value;
    }
}

void DrawFactors(ParticleRandomStreams& random, const CollisionParameters& parameters, ResponseFactors& factors)
{
    if (parameters.bounce->GetMode() == kMinMaxConstant && parameters.lifetimeLoss->GetMode() == kMinMaxConstant &&
        parameters.dampen->GetMode() == kMinMaxConstant)
    {
        // Three constants: the streams move on three results and the factors are the constants.
        SkipResults(random.state, 3);
        for (int lane = 0; lane < 4; ++lane)
        {
            factors.keep[lane] = 1.0f - parameters.bounce->GetScalar();
            factors.loss[lane] = parameters.lifetimeLoss->GetScalar();
            factors.damp[lane] = 1.0f - parameters.dampen->GetScalar();
        }
        return;
    }
    // The order bounce, loss, dampen fixes which draw feeds which factor. The three draws per
    // stream equal the three results skipped in the constant case above.
    DrawCurve(random, *parameters.bounce, true, factors.keep);
    DrawCurve(random, *parameters.lifetimeLoss, false, factors.loss);
    DrawCurve(random, *parameters.dampen, true, factors.damp);
}

// The event of a living particle's hit on a collider, in world space.
inline void AddCollisionEvent(ParticleSystemUpdateData& data, ParticleSystemParticles& p, const Vector3f& v, const Vector3f& normal,
                              const Vector3f& contact, int32_t colliderInstanceID, int32_t receiverInstanceID)
{
    // An instance ID of zero names no collider, so there is nothing to report the hit against.
    if (!p.m_UsesCollisionEvents || colliderInstanceID == 0)
        return;
    ParticleCollisionEvent event;
    if (InWorldSpace(*data.readOnlyState))
        event.Set(contact, normal, v, colliderInstanceID, receiverInstanceID);
    else
    {
        // The contact is converted as a point, while normal and velocity are directions and must
        // not pick up the translation.
        const Matrix4x4f& localToWorld = data.state->localToWorld;
        event.Set(localToWorld.MultiplyPoint3(contact),
                  localToWorld.MultiplyVector3(normal),
                  localToWorld.MultiplyVector3(v),
                  colliderInstanceID,
                  receiverInstanceID);
    }
    p.m_CollisionEvents.push_back(event);
}

// What one hit does to its particle h, moving at v from position towards the contact on the
// plane of the normal: ageing and the kill speeds, the reflection, and for a particle that was
// alive the collision sub-emitters and its event.
inline void RespondToHit(ParticleSystemUpdateData& data, ParticleSystemParticles& p, const CollisionParameters& parameters, size_t h,
                         const Vector3f& v, Vector3f position, const Vector3f& normal, const Vector3f& contact, float keep, float loss, float damp,
                         int32_t colliderInstanceID, int32_t receiverInstanceID)
{
    float& age = p.m_AgePercent[h];
    // The age before the hit decides further down whether the particle was alive, as the loss and
    // the kill speeds may end its life here.
    const float oldAge = age;
    // The loss is a fraction of the whole lifetime: 0.25 adds 25 points, so an age of 60 becomes
    // 85, while 80 passes 100 and is set to kMaxAgePercent.
    age += loss * 100.0f;
    const float speedSquared = SqrMagnitude(v);
    if (age > 100.0f || speedSquared < parameters.killSpeedSquared[0] || speedSquared > parameters.killSpeedSquared[1])
        age = kMaxAgePercent;
    // The offset from the contact goes through the same steps as the velocity, so whatever part of
    // the move went past the surface is folded back with the same damping and bounce.
    Vector3f r = position - contact;
    r = (r - normal * (2.0f * Dot(r, normal))) * damp;
    position = r - normal * (keep * Dot(normal, r)) + contact;
    // Mirrors, damps, then takes away the keep share along the normal. With normal (0, 1, 0),
    // velocity (2, -4, 0) and dampen and bounce both 0.5, it goes to (2, 4, 0), then (1, 2, 0),
    // then (1, 1, 0).
    Vector3f w = (v - normal * (2.0f * Dot(v, normal))) * damp;
    w = w - normal * (keep * Dot(normal, w));
    const float speedModifier = p.m_UsesSpeedModifier ? p.m_SpeedModifier[h] : 1.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        p.m_Position[axis][h] = (&position.x)[axis];
        // Inverts MotionOf, so that adding the animated velocity and applying the modifier again
        // yields w. For w = 6, modifier 2 and animated velocity 1 it stores 2, and (2 + 1) * 2 is
        // 6.
        p.m_Velocity[axis][h] = (&w.x)[axis] / speedModifier - p.m_AnimatedVelocity[axis][h];
    }
    // A particle that was dead before the hit is still moved but triggers nothing; one killed by
    // this very hit does fire its sub-emitters and event.
    if (!(oldAge <= 100.0f))
        return;
    // The clamp brings the slightly too large age of a killed particle back to exactly 1.
    TriggerEventSubEmitters(data, p, SubEmitterData::kCollision, h, std::clamp(age * 0.01f, 0.0f, 1.0f));
    // The event carries the velocity of the impact, not the reflected one.
    AddCollisionEvent(data, p, v, normal, contact, colliderInstanceID, receiverInstanceID);
}

// Four-wide helpers of the plane pass: std::max's choice (b when a < b, else a) and a
// lane-wise choice of b where the mask is set.
inline __m128 MaxOfFour(__m128 a, __m128 b)
{
    return _mm_blendv_ps(a, b, _mm_cmplt_ps(a, b));
}

inline __m128 Choose(__m128 a, __m128 b, __m128 mask)
{
    return _mm_blendv_ps(a, b, mask);
}

inline __m128 DotOfFour(__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz)
{
    // Adds x and y before z; the grouping matters because another one could round differently from
    // the single-particle form.
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
}
}

void CollisionModule::RespondToCollisions(const ParticleCollisionHits& hits, ParticleSystemUpdateData& data, ParticleSystemParticles& p,
                                          const CollisionParameters& parameters, const float deltaTime4[4])
{
    const size_t n = hits.size();
    dynamic_array<ResponseFactors> factors(kMemTempAlloc);
    // Rounds up to whole blocks: five hits take two blocks, and the three spare lanes still use up
    // their draws.
    factors.resize_uninitialized((n + 3) / 4);
    // All factors are drawn in forward order before the responses run backwards, so hit k reads
    // block k / 4 and lane k % 4 whatever order the hits are handled in.
    for (ResponseFactors& block : factors)
        DrawFactors(m_Random, parameters, block);
    for (size_t k = n; k-- > 0;)
    {
        const ParticleCollisionRecord& hit = hits[k];
        const size_t h = size_t(hit.particleIndex);
        // Skips an index beyond the current particles; its factors stay spent, so the other hits
        // keep theirs.
        if (h >= p.GetCount())
            continue;
        // Motion and position are read afresh for each hit, so if two hits name one particle, the
        // second starts from what the first left behind.
        const Vector3f v = MotionOf(p, h);
        const Vector3f position = PositionOf(p, h);
        const Vector3f normal = hit.normal;
        Vector3f contact = hit.position;
        if (parameters.cache != nullptr)
        {
            // A cached hit is a plane through the stored point: the particle must cross it in this step.
            const Vector3f travel = v * deltaTime4[h % 4];
            const float e = Dot(normal, travel);
            // Only motion against the normal counts. Leaving out values near zero also protects
            // the division below.
            if (e >= 0.0f || std::fabs(e) < 1.1920929e-7f)
                continue;
            const Vector3f previous = position - travel;
            // The fraction of the step at which the plane is crossed. With an upward normal, a
            // previous height of 1, a travel of -2 and a stored point at height 0.5, s is -(1 -
            // 0.5) / -2 = 0.25.
            const float s = -(Dot(normal, previous) - Dot(normal, hit.position)) / e;
            if (s < 0.0f || s > 1.0f)
                continue;
            // The stored point lies on the ray that filled the cell, so this particle's own
            // crossing point replaces it.
            contact = previous + travel * s;
        }
        const ResponseFactors& block = factors[k / 4];
        const size_t lane = k % 4;
        RespondToHit(data,
                     p,
                     parameters,
                     h,
                     v,
                     position,
                     normal,
                     contact,
                     block.keep[lane],
                     block.loss[lane],
                     block.damp[lane],
                     hit.colliderInstanceID,
                     hit.receiverInstanceID);
    }
}

// The four-wide branch does not call TriggerEventSubEmitters, so this pass may be used only while
// the system has no collision sub-emitters, which Update checks.
void CollisionModule::CollideWithPlanes(ParticleSystemUpdateData& data, ParticleSystemParticles& p, const CollisionParameters& parameters,
                                        size_t from, size_t to, const float deltaTime4[4])
{
    // Each particle hits at most one plane and a response changes only its own particle, so
    // detecting and responding particle by particle gives what detecting every hit and then
    // responding from the last hit to the first gives; the events, made in the other order,
    // are turned round at the end. Whole blocks of four go four-wide with the same operations in
    // the same order, so every lane rounds as the one-particle form does.
    const size_t firstEvent = p.m_CollisionEvents.size();
    ResponseFactors factors;
    size_t hitCount = 0;
    // The factors of the next hit, drawing a new block every fourth hit.
    const auto nextFactors = [&](float& keep, float& loss, float& damp) {
        // Drawing on hits 0, 4, 8 and so on makes as many draws as RespondToCollisions does for
        // the same number of hits: nine hits take three blocks on either route, leaving m_Random
        // in the same state.
        const size_t lane = hitCount % 4;
        if (lane == 0)
            DrawFactors(m_Random, parameters, factors);
        ++hitCount;
        keep = factors.keep[lane];
        loss = factors.loss[lane];
        damp = factors.damp[lane];
    };
    // The one-particle form, for the ends of the range that do not fill an aligned block. Factors
    // are requested only after a hit is certain, since each request moves the hit count on.
    const auto collideOne = [&](size_t i) {
        const CollisionPlane* plane;
        Vector3f position, v, point;
        if (!FirstPlaneHit(data, p, parameters.radiusFactor, i, deltaTime4, plane, position, v, point))
            return;
        float keep, loss, damp;
        nextFactors(keep, loss, damp);
        RespondToHit(
            data, p, parameters, i, v, position, plane->normal, point, keep, loss, damp, plane->transformInstanceID, plane->transformInstanceID);
    };

    const ParticleSystemParticles::FloatArray* sizes = p.GetSizes();
    const __m128 zero = _mm_setzero_ps(), hundred = _mm_set1_ps(100.0f), two = _mm_set1_ps(2.0f);
    // Negative zero has only the sign bit set, so an exclusive or with it negates a float.
    const __m128 signBit = _mm_set1_ps(-0.0f);
    // Blocks start at multiples of four, so lane and index modulo four agree and the steps can be
    // loaded as they are.
    const __m128 live = _mm_cmpge_ps(_mm_loadu_ps(deltaTime4), _mm_set1_ps(kMinTimeStep));
    const __m128 radiusFactor = _mm_set1_ps(parameters.radiusFactor);
    const __m128 killLow = _mm_set1_ps(parameters.killSpeedSquared[0]), killHigh = _mm_set1_ps(parameters.killSpeedSquared[1]);
    for (size_t i = from; i < to;)
    {
        // The aligned loads need a block start divisible by four, and the stores write all four
        // slots, so each must lie in the range. From 3 to 14, particle 3 goes alone, 4 to 7 and 8
        // to 11 go as blocks, and 12 and 13 go alone.
        if (i % 4 != 0 || i + 4 > to)
        {
            collideOne(i);
            ++i;
            continue;
        }
        const size_t b = i;
        // Advancing before the work lets each early continue below move on to the next block; b
        // keeps the block's start.
        i += 4;
        if (_mm_movemask_ps(live) == 0)
            continue;
        const __m128 ax = _mm_load_ps(&p.m_AnimatedVelocity[0][b]), ay = _mm_load_ps(&p.m_AnimatedVelocity[1][b]),
                     az = _mm_load_ps(&p.m_AnimatedVelocity[2][b]);
        const __m128 ox = _mm_load_ps(&p.m_Velocity[0][b]), oy = _mm_load_ps(&p.m_Velocity[1][b]), oz = _mm_load_ps(&p.m_Velocity[2][b]);
        __m128 vx = _mm_add_ps(ox, ax), vy = _mm_add_ps(oy, ay), vz = _mm_add_ps(oz, az);
        // A modifier of 1 lets the division at the end run unconditionally when the particles
        // carry none.
        __m128 speedModifier = _mm_set1_ps(1.0f);
        if (p.m_UsesSpeedModifier)
        {
            speedModifier = _mm_load_ps(&p.m_SpeedModifier[b]);
            vx = _mm_mul_ps(vx, speedModifier), vy = _mm_mul_ps(vy, speedModifier), vz = _mm_mul_ps(vz, speedModifier);
        }
        const __m128 px = _mm_load_ps(&p.m_Position[0][b]), py = _mm_load_ps(&p.m_Position[1][b]), pz = _mm_load_ps(&p.m_Position[2][b]);
        __m128 size = _mm_load_ps(&sizes[0][b]);
        if (p.m_Uses3DSize)
            size = MaxOfFour(size, MaxOfFour(_mm_load_ps(&sizes[1][b]), _mm_load_ps(&sizes[2][b])));
        const __m128 radius = _mm_mul_ps(size, radiusFactor);

        // Detection: the first plane each lane hits.
        __m128 remaining = live, hit = zero;
        __m128 cx = zero, cy = zero, cz = zero, nx = zero, ny = zero, nz = zero;
        int32_t ids[4] = {0, 0, 0, 0};
        for (const CollisionPlane& plane : data.collisionPlanes)
        {
            const __m128 planeX = _mm_set1_ps(plane.normal.x), planeY = _mm_set1_ps(plane.normal.y), planeZ = _mm_set1_ps(plane.normal.z);
            const __m128 d = _mm_add_ps(DotOfFour(planeX, planeY, planeZ, px, py, pz), _mm_set1_ps(plane.distance));
            // Lanes that already have a plane are no longer in remaining, which keeps the first
            // plane of the list as the winner, as in FirstPlaneHit.
            const __m128 touching = _mm_and_ps(remaining, _mm_cmple_ps(d, radius));
            if (_mm_movemask_ps(touching) == 0)
                continue;
            const __m128 vn = DotOfFour(vx, vy, vz, planeX, planeY, planeZ);
            // A lane moving along this plane stays in remaining and may still hit a later one.
            const __m128 here = _mm_and_ps(touching, _mm_cmpneq_ps(vn, zero));
            const int hereBits = _mm_movemask_ps(here);
            if (hereBits == 0)
                continue;
            // Computed for all four lanes, including those where vn is zero; their meaningless
            // results are dropped by the mask in the lines that follow.
            const __m128 t = _mm_div_ps(_mm_xor_ps(_mm_sub_ps(d, radius), signBit), vn);
            cx = Choose(cx, _mm_add_ps(px, _mm_mul_ps(vx, t)), here);
            cy = Choose(cy, _mm_add_ps(py, _mm_mul_ps(vy, t)), here);
            cz = Choose(cz, _mm_add_ps(pz, _mm_mul_ps(vz, t)), here);
            nx = Choose(nx, planeX, here), ny = Choose(ny, planeY, here), nz = Choose(nz, planeZ, here);
            for (int lane = 0; lane < 4; ++lane)
                if ((hereBits >> lane) & 1)
                    ids[lane] = plane.transformInstanceID;
            hit = _mm_or_ps(hit, here);
            remaining = _mm_andnot_ps(here, remaining);
            // Once each live lane has its plane, the rest of the list cannot change anything.
            if (_mm_movemask_ps(remaining) == 0)
                break;
        }
        const int hitBits = _mm_movemask_ps(hit);
        if (hitBits == 0)
            continue;

        // Response of the hitting lanes, their factors taken in particle order.
        alignas(16) float keepLanes[4] = {1.0f, 1.0f, 1.0f, 1.0f}, lossLanes[4] = {}, dampLanes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // Lanes take their factors in ascending order, as the one-particle form would; the other
        // lanes keep neutral values that the final masks discard.
        for (int lane = 0; lane < 4; ++lane)
            if ((hitBits >> lane) & 1)
                nextFactors(keepLanes[lane], lossLanes[lane], dampLanes[lane]);
        const __m128 keep = _mm_load_ps(keepLanes), damp = _mm_load_ps(dampLanes);
        const __m128 oldAge = _mm_load_ps(&p.m_AgePercent[b]);
        __m128 age = _mm_add_ps(oldAge, _mm_mul_ps(_mm_load_ps(lossLanes), hundred));
        const __m128 speedSquared = DotOfFour(vx, vy, vz, vx, vy, vz);
        // The same three kill conditions as in RespondToHit: too old, too slow or too fast.
        const __m128 kill =
            _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(age, hundred), _mm_cmplt_ps(speedSquared, killLow)), _mm_cmpgt_ps(speedSquared, killHigh));
        age = Choose(age, _mm_set1_ps(kMaxAgePercent), kill);
        __m128 rx = _mm_sub_ps(px, cx), ry = _mm_sub_ps(py, cy), rz = _mm_sub_ps(pz, cz);
        const __m128 rn = _mm_mul_ps(two, DotOfFour(rx, ry, rz, nx, ny, nz));
        rx = _mm_mul_ps(_mm_sub_ps(rx, _mm_mul_ps(nx, rn)), damp);
        ry = _mm_mul_ps(_mm_sub_ps(ry, _mm_mul_ps(ny, rn)), damp);
        rz = _mm_mul_ps(_mm_sub_ps(rz, _mm_mul_ps(nz, rn)), damp);
        const __m128 rk = _mm_mul_ps(keep, DotOfFour(nx, ny, nz, rx, ry, rz));
        // The new position is the folded offset without its keep share, moved back from the
        // contact.
        const __m128 qx = _mm_add_ps(_mm_sub_ps(rx, _mm_mul_ps(nx, rk)), cx);
        const __m128 qy = _mm_add_ps(_mm_sub_ps(ry, _mm_mul_ps(ny, rk)), cy);
        const __m128 qz = _mm_add_ps(_mm_sub_ps(rz, _mm_mul_ps(nz, rk)), cz);
        const __m128 vn = _mm_mul_ps(two, DotOfFour(vx, vy, vz, nx, ny, nz));
        __m128 wx = _mm_mul_ps(_mm_sub_ps(vx, _mm_mul_ps(nx, vn)), damp);
        __m128 wy = _mm_mul_ps(_mm_sub_ps(vy, _mm_mul_ps(ny, vn)), damp);
        __m128 wz = _mm_mul_ps(_mm_sub_ps(vz, _mm_mul_ps(nz, vn)), damp);
        const __m128 wk = _mm_mul_ps(keep, DotOfFour(nx, ny, nz, wx, wy, wz));
        wx = _mm_sub_ps(wx, _mm_mul_ps(nx, wk)), wy = _mm_sub_ps(wy, _mm_mul_ps(ny, wk)), wz = _mm_sub_ps(wz, _mm_mul_ps(nz, wk));
        // Each store writes the whole block, so lanes without a hit get their old values back.
        _mm_store_ps(&p.m_AgePercent[b], Choose(oldAge, age, hit));
        _mm_store_ps(&p.m_Position[0][b], Choose(px, qx, hit));
        _mm_store_ps(&p.m_Position[1][b], Choose(py, qy, hit));
        _mm_store_ps(&p.m_Position[2][b], Choose(pz, qz, hit));
        // Turns the reflected motion back into the stored velocity, dividing out the modifier and
        // taking off the animated part.
        _mm_store_ps(&p.m_Velocity[0][b], Choose(ox, _mm_sub_ps(_mm_div_ps(wx, speedModifier), ax), hit));
        _mm_store_ps(&p.m_Velocity[1][b], Choose(oy, _mm_sub_ps(_mm_div_ps(wy, speedModifier), ay), hit));
        _mm_store_ps(&p.m_Velocity[2][b], Choose(oz, _mm_sub_ps(_mm_div_ps(wz, speedModifier), az), hit));
        if (!p.m_UsesCollisionEvents)
            continue;
        alignas(16) float lanes[10][4];
        // The registers are spilled so that single lanes can be read. The age from before the hit
        // goes along because it decides which particles were alive and get an event.
        const __m128 columns[10] = {vx, vy, vz, nx, ny, nz, cx, cy, cz, oldAge};
        for (int c = 0; c < 10; ++c)
            _mm_store_ps(lanes[c], columns[c]);
        for (int lane = 0; lane < 4; ++lane)
            if (((hitBits >> lane) & 1) && lanes[9][lane] <= 100.0f)
                AddCollisionEvent(data,
                                  p,
                                  Vector3f(lanes[0][lane], lanes[1][lane], lanes[2][lane]),
                                  Vector3f(lanes[3][lane], lanes[4][lane], lanes[5][lane]),
                                  Vector3f(lanes[6][lane], lanes[7][lane], lanes[8][lane]),
                                  ids[lane],
                                  ids[lane]);
    }
    // Only the events added here are turned round; those present before firstEvent keep their
    // places. Hits made in the order a, b, c end as c, b, a, the order in which
    // RespondToCollisions would have added them.
    std::reverse(p.m_CollisionEvents.begin() + firstEvent, p.m_CollisionEvents.end());
}
