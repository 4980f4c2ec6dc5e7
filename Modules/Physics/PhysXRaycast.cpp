/*
 * Answers particle and ray queries against the physics scene and pushes bodies with the forces
 * that particle hits produce. CollideParticles gathers candidate shapes once for all packets,
 * prunes them with boxes, sweeps a sphere per particle and appends collision and force records;
 * ApplyParticleForces later hands those force records to the kit. TestParticlesAgainstColliders
 * shares the boxes and the sweep but takes its colliders from the caller and only writes touch
 * flags. Sweeps, broad phase and rays run through the PhysicsQueryForward function table, and a
 * null entry there means nothing is found. The particle queries complete pending physics jobs
 * before they read shape poses.
 */
#include "Modules/Physics/PhysXRaycast.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsQueryForward.h"
#include "Modules/Physics/PhysicsStep.h"
#include "Modules/Physics/Public/PhysicsScene.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/PlayerLoopFlags.h"

namespace
{
// Owned here: created by InstallPhysXRaycast, freed by UninstallPhysXRaycast, and null in between.
PhysXRaycast* s_Raycast = nullptr;

// The share of a particle's radius its swept sphere is shrunk by (and the sweep lengthened by).
constexpr float kParticleSkin = 0.151f;
// An absolute margin, added both to the packets' box and to each candidate's box.
constexpr float kBoundsMargin = 1e-5f;
// Particles with a shorter time step are skipped, so the reciprocal of a zero step never reaches a
// velocity.
constexpr float kMinTimeStep = 1e-6f;
// A displacement no longer than this is not divided by its length; the particle counts as resting.
constexpr float kMinMotion = 1e-6f;
// The volume of a sphere of radius 1.
constexpr float kUnitSphereVolume = 4.1887903f;

struct Box
{
    Vector3f minimum, maximum;
    // Faces that just meet count as touching: on one axis, 0..1 and 1..2 touch, while 0..1 and
    // 1.1..2 do not.
    bool Touches(const Box& other) const
    {
        return !(other.minimum.x > maximum.x || minimum.x > other.maximum.x || other.minimum.y > maximum.y || minimum.y > other.maximum.y ||
                 other.minimum.z > maximum.z || minimum.z > other.maximum.z);
    }
    Vector3f Centre() const { return (minimum + maximum) * 0.5f; }
};

// A packet keeps four particles as one array per component, so k must be 0 to 3.
Vector3f Start(const ParticleCollisionPacket& packet, int k)
{
    return Vector3f(packet.startX[k], packet.startY[k], packet.startZ[k]);
}

Vector3f End(const ParticleCollisionPacket& packet, int k)
{
    return Vector3f(packet.endX[k], packet.endY[k], packet.endZ[k]);
}

Vector3f FromKit(const physx::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The box of a particle's motion: about the midpoint of start and end, half the absolute
// displacement plus the radius.
Box SweptBox(const ParticleCollisionPacket& packet, int k)
{
    // For z going from 3 to 0 with radius 0.2, the centre is 1.5 and the half size 1.5 + 0.2 =
    // 1.7, which gives -0.2..3.2.
    const Vector3f start = Start(packet, k);
    const Vector3f end = End(packet, k);
    const Vector3f centre = (start + end) * 0.5f;
    const float r = packet.radius[k];
    const Vector3f half(std::fabs(end.x - start.x) * 0.5f + r, std::fabs(end.y - start.y) * 0.5f + r, std::fabs(end.z - start.z) * 0.5f + r);
    return Box{centre - half, centre + half};
}

// The box around every particle's start and end, grown by the largest radius plus a margin.
Box PacketsBounds(const ParticleCollisionPacket* packets, size_t packetCount, size_t stride)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Starts inside out so that the first point sets both corners. With no packets it would stay
    // that way, which is why both callers return early on a zero count.
    Box box{Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf)};
    float largest = 0.0f;
    for (size_t i = 0; i < packetCount; ++i)
    {
        // The stride is in bytes because overlap packets derive from the collision packet and also
        // hold touch flags; plain indexing by the base type would step by the wrong size.
        const ParticleCollisionPacket& packet =
            *reinterpret_cast<const ParticleCollisionPacket*>(reinterpret_cast<const char*>(packets) + i * stride);
        for (int k = 0; k < 4; ++k)
        {
            for (const Vector3f& p : {Start(packet, k), End(packet, k)})
            {
                box.minimum = Vector3f(std::min(box.minimum.x, p.x), std::min(box.minimum.y, p.y), std::min(box.minimum.z, p.z));
                box.maximum = Vector3f(std::max(box.maximum.x, p.x), std::max(box.maximum.y, p.y), std::max(box.maximum.z, p.z));
            }
            // One radius serves all particles, so the box may be larger than needed but never cuts
            // off a sphere.
            largest = std::max(largest, packet.radius[k]);
        }
    }
    const float grow = largest + kBoundsMargin;
    box.minimum -= Vector3f(grow, grow, grow);
    box.maximum += Vector3f(grow, grow, grow);
    return box;
}

// The kit's world box of a shape on its actor, enlarged by the margin on every axis.
Box CandidateBounds(const physx::PxShape& shape, const physx::PxRigidActor& actor)
{
    // The inflation factor 1.0 turns off the kit's own proportional enlargement, leaving only the
    // fixed margin below.
    const physx::PxBounds3 bounds = physx::PxShapeExt::getWorldBounds(shape, actor, 1.0f);
    const Vector3f margin(kBoundsMargin, kBoundsMargin, kBoundsMargin);
    return Box{FromKit(bounds.minimum) - margin, FromKit(bounds.maximum) + margin};
}

// One shape to sweep against, with its world box worked out once per query. The pointers are
// borrowed, so a candidate must not outlive the call that built it.
struct Candidate
{
    physx::PxRigidActor* actor;
    physx::PxShape* shape;
    Box bounds;
};

// Lets a whole packet be skipped when none of its four particles comes near a candidate. It only
// compares boxes, so a true result still needs the sweep.
bool AnySweptBoxTouches(const ParticleCollisionPacket& packet, const dynamic_array<Candidate>& candidates)
{
    for (int k = 0; k < 4; ++k)
    {
        const Box swept = SweptBox(packet, k);
        for (const Candidate& candidate : candidates)
            if (swept.Touches(candidate.bounds))
                return true;
    }
    return false;
}

physx::PxTransform WorldPose(const Candidate& candidate)
{
    // The shape's pose is relative to its actor, so the actor's pose has to be the left factor.
    return candidate.actor->getGlobalPose() * candidate.shape->getLocalPose();
}

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The nearest collider a particle's shrunk sphere meets on its way, or none.
struct ParticleHit
{
    // TestParticle fills both fields only when it returns true.
    Collider* collider = nullptr;
    ParticleCollisionRecord record{};
};

// Sweeps the sphere against each candidate whose box the motion touches and keeps the nearest
// non-trigger hit. The sphere is smaller by e and the sweep longer by e, so its front still ends
// at length + radius. Radius 0.2 and length 3 give e = 0.0302, a sphere of 0.1698 and a sweep of
// 3.0302. The record's particleIndex is left for the caller to fill.
bool TestParticle(const Vector3f& start, const Vector3f& direction, const Box& swept, float length, float radius,
                  const dynamic_array<Candidate>& candidates, ParticleHit& answer)
{
    const PhysicsQueryForward& queries = GetPhysicsQueryForward();
    if (queries.sweepSphereAgainstShape == nullptr)
        return false;
    const float e = kParticleSkin * radius;
    // The floor keeps the swept sphere's radius positive for a particle of radius zero.
    const float sphere = std::max(radius - e, 1e-6f);
    float best = std::numeric_limits<float>::infinity();
    Collider* found = nullptr;
    ParticleCollisionRecord record{};
    bool startOverlap = false;
    float overlapDistance = 0.0f;
    for (const Candidate& candidate : candidates)
    {
        if (candidate.shape == nullptr || !swept.Touches(candidate.bounds))
            continue;
        PhysicsShapeSweepHit hit;
        if (!queries.sweepSphereAgainstShape(
                *candidate.shape, WorldPose(candidate), sphere, start, direction, length + e, kSweepHitFlagsWithStartOverlap, hit))
            continue;
        Vector3f normal = hit.normal;
        // Where the sweep gives no usable normal, the direction from the candidate's box centre to
        // the hit position stands in, or +z if the two nearly coincide and cannot be normalised.
        if (!IsFinite(normal))
        {
            const Vector3f away = hit.position - candidate.bounds.Centre();
            const float awayLength = Magnitude(away);
            normal = awayLength > 1e-5f ? away / awayLength : Vector3f(0.0f, 0.0f, 1.0f);
        }
        const float d = hit.distance;
        // best already has e taken off, so d is compared on the same terms. On a tie the earlier
        // candidate stays, and a NaN distance fails the test and is skipped.
        if (!(best > d - e))
            continue;
        Collider* collider = static_cast<Collider*>(candidate.shape->userData);
        // Triggers are dropped before best changes, so a trigger in front does not hide a solid
        // collider behind it.
        if (collider == nullptr || collider->GetIsTrigger())
            continue;
        Rigidbody* body = collider->GetRigidbody();
        record.colliderInstanceID = collider->GetInstanceID();
        // The receiver is the body when the collider has one, otherwise the collider itself.
        record.receiverInstanceID = body != nullptr ? body->GetInstanceID() : collider->GetInstanceID();
        record.start = start;
        record.direction = direction;
        record.normal = normal;
        // A distance of zero or less means the sphere already touches or overlaps at its start.
        // The first such candidate ends the search, whatever was found before it.
        if (!(d > 0.0f))
        {
            startOverlap = true;
            overlapDistance = d;
            found = collider;
            break;
        }
        best = d - e;
        // Taking e off again puts the centre where the full-size sphere meets the surface. With a
        // face at z = 0.5, start z = 3 and radius 0.2, d is 2.3302, best 2.3 and the position z =
        // 0.7.
        record.position = start + direction * best;
        found = collider;
    }
    if (startOverlap)
    {
        // A particle already inside: pushed out along the reversed normal; touching exactly at
        // the start is no collision.
        if (!(overlapDistance < 0.0f))
            return false;
        // overlapDistance is negative here, so the centre moves by depth + e along the hit's
        // normal. With d = -0.2, e = 0.0755 and normal +y, y = 0.2 becomes 0.4755. The position
        // must be taken before the normal is flipped.
        record.position = start - record.normal * (overlapDistance - e);
        record.normal = -record.normal;
    }
    if (found == nullptr)
        return false;
    answer.collider = found;
    answer.record = record;
    return true;
}
} // namespace

Vector3f ParticleCollisionForce(const ParticleCollisionParameters& parameters, const Vector3f& velocity, const Vector3f& normal, float radius)
{
    const float speed = Magnitude(velocity);
    // A resting particle gets a zero direction instead of a division by zero, so its force is zero
    // whatever the factors are.
    const Vector3f direction = speed > 0.0f ? velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    float magnitude = parameters.colliderForce;
    // Full strength head-on, less at a slant, and clamped to zero when moving away from the
    // surface. Velocity (0, -3, -3) against normal +z gives a factor of 0.7071.
    if (parameters.multiplyByAngle)
        magnitude *= std::max(0.0f, -Dot(direction, normal));
    if (parameters.multiplyBySpeed)
        magnitude *= speed;
    // Scales by the sphere's volume: radius 0.5 gives 4.18879 * 0.125 = 0.5236.
    if (parameters.multiplyBySize)
        magnitude *= kUnitSphereVolume * radius * radius * radius;
    // The push follows the particle's motion, not the surface normal.
    return direction * magnitude;
}

// Appends to both output arrays without clearing them. Forces are only recorded here; bodies do
// not move until ApplyParticleForces and a simulation step.
void PhysXRaycast::CollideParticles(int32_t sceneHandle, const float (&timeSteps)[4], const ParticleCollisionPacket* packets, size_t packetCount,
                                    int32_t particleIndexLimit, const ParticleCollisionParameters& parameters,
                                    dynamic_array<ParticleCollisionRecord>& collisions, dynamic_array<ParticleForceRecord>& forces)
{
    if (PhysicsManager::GetPhysicsScene(sceneHandle) == nullptr || parameters.maxCandidates <= 0 || packetCount == 0 || GetDynamicsSDK() == nullptr)
        return;
    const PhysicsQueryForward& queries = GetPhysicsQueryForward();
    if (queries.collectBroadphaseCandidates == nullptr)
        return;
    // Must come before the broad phase query and the reads of shape bounds and poses below.
    CompletePhysicsPendingJobs();
    float reciprocal[4];
    for (int k = 0; k < 4; ++k)
        reciprocal[k] = 1.0f / timeSteps[k];

    // One box around all the packets means a single broad phase query, however many particles
    // there are.
    const Box all = PacketsBounds(packets, packetCount, sizeof(ParticleCollisionPacket));
    dynamic_array<PhysicsShapeCandidate> found(kMemTempAlloc);
    // Sized in advance because the query writes straight into the array, up to maxCandidates
    // entries.
    found.resize_initialized(size_t(parameters.maxCandidates), PhysicsShapeCandidate());
    const AABB box(all.Centre(), (all.maximum - all.minimum) * 0.5f);
    // The two masks differ only in the bit of value 2, set when dynamic bodies are to be hit too.
    const uint32_t queryFlags = parameters.collideWithDynamic ? 7u : 5u;
    // The clamp keeps the loop below inside the array even if the query reports more than the
    // capacity.
    const int32_t count = std::min(
        queries.collectBroadphaseCandidates(sceneHandle, box, queryFlags, uint32_t(parameters.layerMask), parameters.maxCandidates, found.data()),
        parameters.maxCandidates);
    dynamic_array<Candidate> candidates(kMemTempAlloc);
    for (int32_t i = 0; i < count; ++i)
        if (found[i].actor != nullptr && found[i].shape != nullptr)
            candidates.push_back(Candidate{found[i].actor, found[i].shape, CandidateBounds(*found[i].shape, *found[i].actor)});
    if (candidates.empty())
        return;

    const bool playing = IsWorldPlaying();
    for (size_t i = 0; i < packetCount; ++i)
    {
        const ParticleCollisionPacket& packet = packets[i];
        if (!AnySweptBoxTouches(packet, candidates))
            continue;
        for (int k = 0; k < 4; ++k)
        {
            // The index limit leaves out slots at or past it: with a limit of 1, only particle
            // index 0 of a packet is tested.
            if (timeSteps[k] < kMinTimeStep || !(packet.particleIndex[k] < particleIndexLimit))
                continue;
            const Vector3f start = Start(packet, k);
            const Vector3f displacement = End(packet, k) - start;
            const float length = Magnitude(displacement);
            // A resting particle has a zero direction, and its sweep is e long; what matters then
            // is whether it starts inside a shape.
            const Vector3f direction = length > kMinMotion ? displacement / length : Vector3f(0.0f, 0.0f, 0.0f);
            ParticleHit hit;
            if (!TestParticle(start, direction, SweptBox(packet, k), length, packet.radius[k], candidates, hit))
                continue;
            hit.record.particleIndex = packet.particleIndex[k];
            collisions.push_back(hit.record);
            // The collision is already recorded at this point; only the force depends on play mode
            // and on a positive collider force.
            if (!playing || !(parameters.colliderForce > 0.0f))
                continue;
            Rigidbody* body = hit.collider->GetRigidbody();
            if (body == nullptr || body->GetIsKinematic())
                continue;
            // Displacement over time step is the velocity: 3 units in 0.5 s is a speed of 6.
            const Vector3f force = ParticleCollisionForce(parameters, displacement * reciprocal[k], hit.record.normal, packet.radius[k]);
            // The record keeps a raw body pointer, so the body has to stay alive until the forces
            // have been applied.
            forces.push_back(ParticleForceRecord{force, hit.record.position, body});
        }
    }
}

void PhysXRaycast::ApplyParticleForces(const dynamic_array<ParticleForceRecord>& forces)
{
    for (const ParticleForceRecord& record : forces)
    {
        Rigidbody* body = record.body;
        // Records with nothing to do are dropped first, so they cost neither a job wait nor a
        // transform sync.
        if (body == nullptr || !body->IsActiveInScene() || (record.force.x == 0.0f && record.force.y == 0.0f && record.force.z == 0.0f))
            continue;
        CompletePhysicsPendingJobs();
        AutoSyncPhysicsTransforms();
        physx::PxRigidDynamic* actor = body->GetActor();
        // Checked again after the sync, since the body may have become kinematic since its force
        // was recorded.
        if (actor == nullptr || body->GetIsKinematic())
            continue;
        // The force acts at a world position, so a push off the centre of mass also turns the
        // body. It builds up until the next simulation step, and the last argument wakes a
        // sleeping body.
        physx::PxRigidBodyExt::addForceAtPos(*actor,
                                             physx::PxVec3(record.force.x, record.force.y, record.force.z),
                                             physx::PxVec3(record.position.x, record.position.y, record.position.z),
                                             physx::PxForceMode::eFORCE,
                                             true);
    }
}

// Unlike CollideParticles, it sweeps the full radius without the skin, lets triggers count and has
// no index limit. Each flag becomes 1 on the first hit and is 0 otherwise.
void PhysXRaycast::TestParticlesAgainstColliders(ParticleOverlapPacket* packets, size_t packetCount, Collider* const* colliders, size_t colliderCount)
{
    if (packetCount == 0)
        return;
    // Cleared before the remaining early returns, so callers never read flags left from an earlier
    // call.
    for (size_t i = 0; i < packetCount; ++i)
        std::fill(std::begin(packets[i].touches), std::end(packets[i].touches), 0);
    const PhysicsQueryForward& queries = GetPhysicsQueryForward();
    if (GetDynamicsSDK() == nullptr || queries.sweepSphereAgainstShape == nullptr)
        return;
    CompletePhysicsPendingJobs();
    // The stride must be the size of the derived packet, not of its base.
    const Box all = PacketsBounds(packets, packetCount, sizeof(ParticleOverlapPacket));
    dynamic_array<Candidate> candidates(kMemTempAlloc);
    for (size_t c = 0; c < colliderCount; ++c)
    {
        Collider* collider = colliders[c];
        if (collider == nullptr || collider->GetGameObject() == nullptr || !collider->GetGameObject()->IsActive())
            continue;
        physx::PxShape* shape = collider->GetShape();
        // A shape not attached to an actor has no world pose to sweep against.
        if (shape == nullptr || shape->getActor() == nullptr)
            continue;
        const Candidate candidate{shape->getActor(), shape, CandidateBounds(*shape, *shape->getActor())};
        if (candidate.bounds.Touches(all))
            candidates.push_back(candidate);
    }
    if (candidates.empty())
        return;
    for (size_t i = 0; i < packetCount; ++i)
    {
        ParticleOverlapPacket& packet = packets[i];
        if (!AnySweptBoxTouches(packet, candidates))
            continue;
        for (int k = 0; k < 4; ++k)
        {
            const Vector3f start = Start(packet, k);
            const Vector3f displacement = End(packet, k) - start;
            const float length = Magnitude(displacement);
            // A resting particle gets a unit direction with a sweep of length zero, which makes it
            // a pure overlap test.
            const Vector3f direction = length > kMinMotion ? displacement / length : Vector3f(0.0f, 1.0f, 0.0f);
            const Box swept = SweptBox(packet, k);
            for (const Candidate& candidate : candidates)
            {
                if (!swept.Touches(candidate.bounds))
                    continue;
                PhysicsShapeSweepHit hit;
                // No hit flags are asked for, because only the yes or no is used and the hit data
                // is thrown away.
                if (queries.sweepSphereAgainstShape(*candidate.shape, WorldPose(candidate), packet.radius[k], start, direction, length, 0, hit))
                {
                    packet.touches[k] = 1;
                    break;
                }
            }
        }
    }
}

// Returns false when no query code is installed, and then leaves hit as it was.
bool PhysXRaycast::Raycast(int32_t sceneHandle, const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, RaycastHit& hit, float maxDistance)
{
    const PhysicsQueryForward& queries = GetPhysicsQueryForward();
    return queries.raycast != nullptr && queries.raycast(sceneHandle, ray, hit, layerMask, triggerInteraction, maxDistance);
}

void PhysXRaycast::RaycastAll(int32_t sceneHandle, const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, dynamic_array<RaycastHit>& hits,
                              float maxDistance)
{
    const PhysicsQueryForward& queries = GetPhysicsQueryForward();
    if (queries.raycastAll == nullptr)
        return;
    // Results go through a temporary array so that hits already in the caller's array are kept and
    // the new ones are appended.
    dynamic_array<RaycastHit> found(kMemTempAlloc);
    queries.raycastAll(sceneHandle, ray, layerMask, triggerInteraction, maxDistance, found);
    hits.reserve(hits.size() + found.size());
    for (const RaycastHit& each : found)
        hits.push_back(each);
}

GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit)
{
    // The hit stores an ID rather than a pointer, so a collider that is no longer registered gives
    // null instead of a stale object.
    Object* object = FindRegisteredObject(hit.m_ColliderInstanceID);
    // The type check must come before the cast, since an ID can belong to another kind of object,
    // such as a body.
    if (object == nullptr || !object->Is<Collider>())
        return nullptr;
    Collider& collider = static_cast<Collider&>(*object);
    Rigidbody* body = collider.GetRigidbody();
    return body != nullptr ? body->GetGameObject() : collider.GetGameObject();
}

// Repeated calls reuse the same object and only install it again.
void InstallPhysXRaycast()
{
    if (s_Raycast == nullptr)
        s_Raycast = VZ_NEW(PhysXRaycast, kMemPhysics)();
    SetIRaycast(s_Raycast);
}

void UninstallPhysXRaycast()
{
    // Clears the global interface before the object is freed, and only if it is still this one, so
    // another installed implementation is left in place.
    if (GetIRaycast() == s_Raycast)
        SetIRaycast(nullptr);
    VZ_DELETE(s_Raycast, kMemPhysics);
    // Lets a later InstallPhysXRaycast create a fresh object.
    s_Raycast = nullptr;
}
