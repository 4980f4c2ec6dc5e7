// Particles against a 2D world: one box query around a batch of particle blocks collects the
// shapes they may reach; each particle's swept circle is cast against those whose boxes its column
// overlaps, the first impact becoming a collision record (pushed out of overlaps by at most the
// maximum linear correction) and, for dynamic bodies hit while playing, a force. Also the trigger
// module's inside test and the forces applied to their bodies.
#include "Modules/Physics2D/ParticleCollisions2D.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "External/Box2D/Box2D/Collision/b2BroadPhase.h"
#include "External/Box2D/Box2D/Collision/b2Manifolds.h"
#include "External/Box2D/Box2D/Collision/b2TimeOfImpact.h"
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/BaseObject.h"

namespace
{
// Added to every side of the batch's query box, on top of the largest radius, so a shape that only
// just touches a path is still collected.
constexpr float kBoundsMargin = 1e-5f;
// A particle whose step is shorter than this is skipped, which also keeps the division by the time
// step in the force calculation finite.
constexpr float kShortestStep = 1e-6f;
// A radius must be greater than this to collide; one equal to it is skipped.
constexpr float kSmallestRadius = 1e-4f;
// Motion no longer than this gives a zero direction in the record instead of a division by almost
// nothing.
constexpr float kShortestMotion = 1e-5f;
// A contact with at least this much separation keeps the impact position; below it the push out of
// the shape is worked out.
constexpr float kSeparationFloor = 1.1920929e-6f;
// Penetration left uncorrected: an overlap of up to 0.005 gives no push, and a deeper one is
// pushed only for the part beyond it.
constexpr float kPushSlop = 0.005f;

// One proxy of a shape that passed the filter. A shape with several children can appear once per
// child, and each of them uses up a place under the shape limit. The attachment is borrowed from
// the world, so the list is good only for the call that filled it.
struct ParticleCandidate
{
    b2Bounds bounds;
    b2BodyShape* attachment;
    int32_t child;
    // Whether the box overlaps the path of each of the four particles in the current block.
    // Rewritten for each block, so it must not be read across blocks.
    bool columns[4];
};

bool Overlaps(const b2Bounds& a, const b2Bounds& b)
{
    // Edges that only touch count as overlapping, so a path ending exactly on a box is still cast.
    return a.lower.x <= b.upper.x && b.lower.x <= a.upper.x && a.lower.y <= b.upper.y && b.lower.y <= a.upper.y;
}

// The shapes the batch of particles may reach, at most maxCollisionShapes of them.
class FindParticleCollisions : public b2QueryProxyCallback
{
public:
    FindParticleCollisions(const ParticleCollisionSettings2D& settings, std::vector<ParticleCandidate>& candidates)
        : m_Settings(settings)
        , m_Candidates(candidates)
    {
    }

    // Filters one proxy from the world's box query and stores it if it passes. The returned value
    // tells the query whether to go on.
    bool ReportProxy(b2ShapeProxy* proxy) override
    {
        b2BodyShape* attachment = proxy->m_Attachment;
        const Collider2D* collider = static_cast<const Collider2D*>(attachment->m_UserData);
        // Later code uses the collider without a null check, because shapes with no collider or no
        // game object are dropped here. The layer picks one bit of the mask: layer 3 tests the
        // value 8. Masking with 31 keeps the shift within the 32 bits.
        const bool pass = (attachment->m_Body->m_Type == b2RigidBody::kDynamic && !m_Settings.collidesWithDynamic) || attachment->m_Sensor ||
                          collider == nullptr || collider->GetGameObject() == nullptr ||
                          (uint32_t(m_Settings.collidesWith) & (1u << (collider->GetGameObject()->GetLayer() & 31u))) == 0;
        if (!pass)
            m_Candidates.push_back(ParticleCandidate{proxy->m_Bounds, attachment, proxy->m_ChildIndex, {false, false, false, false}});
        // Rejected shapes do not count towards the limit. The test comes after the insertion, so a
        // limit of 1 stops at the first accepted shape; a limit of 0 would still let one in, which
        // is why CollideParticles2D returns before querying in that case.
        return int32_t(m_Candidates.size()) < m_Settings.maxCollisionShapes;
    }

private:
    const ParticleCollisionSettings2D& m_Settings;
    std::vector<ParticleCandidate>& m_Candidates;
};

// The box around the start and end of each particle in the batch, grown by the largest radius. It
// looks at all four places of a block whatever their index, so unused places widen the query too.
b2Bounds ComputeParticleBounds(const ParticleBlock2D* blocks, int32_t blockCount)
{
    // Starts inside out, so that the first particle replaces both corners. With no blocks it would
    // stay that way, which the caller rules out.
    b2Bounds bounds{b2Vector(INFINITY, INFINITY), b2Vector(-INFINITY, -INFINITY)};
    float radius = 0.0f;
    for (int32_t b = 0; b < blockCount; ++b)
    {
        const ParticleBlock2D& block = blocks[b];
        for (int32_t i = 0; i < 4; ++i)
        {
            bounds.lower.x = std::min({bounds.lower.x, block.startX[i], block.endX[i]});
            bounds.lower.y = std::min({bounds.lower.y, block.startY[i], block.endY[i]});
            bounds.upper.x = std::max({bounds.upper.x, block.startX[i], block.endX[i]});
            bounds.upper.y = std::max({bounds.upper.y, block.startY[i], block.endY[i]});
            radius = std::max(radius, block.radius[i]);
        }
    }
    const float grow = radius + kBoundsMargin;
    bounds.lower = bounds.lower - b2Vector(grow, grow);
    bounds.upper = bounds.upper + b2Vector(grow, grow);
    return bounds;
}

int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Handles one block of four at a time: marks the candidates near each particle, sweeps the
// particle's circle against the marked ones for the earliest impact, then builds a temporary
// contact at that point to get normal and separation. Results are appended to both arrays. The
// four time steps belong to the places in a block and are shared by all blocks.
void CollideParticleBlocks(const float timeSteps[4], const ParticleBlock2D* blocks, int32_t blockCount, int32_t particleCount,
                           const ParticleCollisionSettings2D& settings, std::vector<ParticleCandidate>& candidates,
                           dynamic_array<ParticleCollision2D>& collisions, dynamic_array<ParticleForce2D>& forces)
{
    // Contacts made here come from this local pool and must go back to it before the next
    // particle.
    b2SmallBlockPool pool(kMemPhysics2D);
    const b2TuningValues& tuning = b2GetTuningValues();
    // One circle and one attachment serve the whole batch. The attachment points at the circle, so
    // setting the radius is enough to turn it into the next particle.
    b2CircleShape circle;
    circle.m_Centre = b2Vector(0.0f, 0.0f);
    b2BodyShape particle;
    particle.m_Shape = &circle;
    for (int32_t b = 0; b < blockCount; ++b)
    {
        const ParticleBlock2D& block = blocks[b];
        // The widest of the four radii is used for all four paths. This may mark a candidate a
        // smaller particle cannot reach, but the sweep below uses the particle's own radius and
        // sorts that out.
        const float largest = std::max({block.radius[0], block.radius[1], block.radius[2], block.radius[3]});
        bool any = false;
        for (ParticleCandidate& candidate : candidates)
        {
            for (int32_t i = 0; i < 4; ++i)
            {
                const b2Bounds column{
                    b2Vector(std::min(block.startX[i], block.endX[i]) - largest, std::min(block.startY[i], block.endY[i]) - largest),
                    b2Vector(std::max(block.startX[i], block.endX[i]) + largest, std::max(block.startY[i], block.endY[i]) + largest)};
                candidate.columns[i] = Overlaps(candidate.bounds, column);
                any = any || candidate.columns[i];
            }
        }
        // Nothing is near any of the four paths, so the whole block is left.
        if (!any)
            continue;
        for (int32_t i = 0; i < 4; ++i)
        {
            const float radius = block.radius[i];
            // Places whose index is at or past the particle count are padding and hold no real
            // particle.
            if (timeSteps[i] < kShortestStep || block.indices[i] >= particleCount || radius <= kSmallestRadius)
                continue;
            const b2Vector start(block.startX[i], block.startY[i]);
            const b2Vector end(block.endX[i], block.endY[i]);
            // Must be set before the sweep proxy and the contact are built, since both take the
            // particle's shape from this circle.
            circle.m_Radius = radius;
            b2ImpactQuery query;
            SetFromShape(query.m_ProxyA, circle, 0);
            query.m_SweepA = b2MotionSweep{b2Vector(0.0f, 0.0f), start, end, 0.0f, 0.0f, 0.0f};
            // Starts at the end of the path, so an impact exactly there still counts.
            float bestFraction = 1.0f;
            const ParticleCandidate* best = nullptr;
            for (const ParticleCandidate& candidate : candidates)
            {
                if (!candidate.columns[i])
                    continue;
                const b2RigidBody* body = candidate.attachment->m_Body;
                SetFromShape(query.m_ProxyB, *candidate.attachment->m_Shape, candidate.child);
                // The body does not move during the particle update.
                query.m_SweepB = b2MotionSweep{
                    body->m_Sweep.m_LocalCentre, body->m_Sweep.m_Centre, body->m_Sweep.m_Centre, body->m_Sweep.m_Angle, body->m_Sweep.m_Angle, 0.0f};
                // Each cast is limited to the best impact so far. If one shape is hit at 0.7 of
                // the path and the next at 0.4, the second cast searches up to 0.7 and then lowers
                // the limit to 0.4. On equal fractions the later candidate wins.
                query.m_MaxFraction = bestFraction;
                b2ImpactResult result;
                b2SweepImpactTime(result, query);
                if ((result.m_State == b2ImpactResult::kOverlapped || result.m_State == b2ImpactResult::kTouching) &&
                    result.m_Fraction <= bestFraction)
                {
                    // Points into the candidate list, which is not changed while blocks are being
                    // processed.
                    best = &candidate;
                    bestFraction = result.m_Fraction;
                }
            }
            if (best == nullptr)
                continue;
            const float t = bestFraction;
            // The circle's centre at impact: a path from x = -2 to 0 hit at a fraction of 0.695
            // gives -0.61.
            const b2Vector position = (1.0f - t) * start + t * end;
            b2Contact* contact = b2Contact::CreateContact(&particle, 0, best->attachment, best->child, pool);
            // Without a contact for this pair of shapes there is no normal, so the particle gets
            // no record even though the sweep hit.
            if (contact == nullptr)
                continue;
            // The contact may hold the two shapes in either order, so poses, radii and the sign of
            // the normal all have to follow the order it chose.
            const bool particleIsA = contact->m_AttachmentA == &particle;
            // Sine 0 and cosine 1, which is no rotation.
            const b2Pose particlePose(position, b2Rotation(0.0f, 1.0f));
            const b2Pose& bodyPose = best->attachment->m_Body->m_Pose;
            const b2Pose& poseA = particleIsA ? particlePose : bodyPose;
            const b2Pose& poseB = particleIsA ? bodyPose : particlePose;
            contact->ComputeManifold(contact->m_Manifold, poseA, poseB);
            // The sweep can report an impact for which the manifold has no points; such a particle
            // is not recorded.
            if (contact->m_Manifold.m_PointCount > 0)
            {
                b2WorldContactPoints points;
                b2BuildWorldContactPoints(points, contact->m_Manifold, poseA, contact->m_RadiusA, poseB, contact->m_RadiusB);
                // From the shape towards the particle.
                const b2Vector normal = particleIsA ? -points.m_Normal : points.m_Normal;
                const float separation = points.m_Separations[0];
                b2Vector collisionPosition = position;
                if (separation < kSeparationFloor)
                {
                    // Never positive, and never below minus the maximum linear correction. With a
                    // Baumgarte factor of 0.2, a separation of -0.105 gives -0.1 * 0.2 = -0.02, so
                    // the particle moves 0.02 along the normal. A separation of -0.003 gives a
                    // positive product, cut to 0.
                    const float push = std::max(-tuning.m_MaxLinearCorrection, std::min(0.0f, (separation + kPushSlop) * tuning.m_Baumgarte));
                    collisionPosition = position - push * normal;
                }
                const b2Vector motion = end - start;
                const float motionLength = std::sqrt(motion.x * motion.x + motion.y * motion.y);
                const b2Vector direction = motionLength > kShortestMotion ? (1.0f / motionLength) * motion : b2Vector(0.0f, 0.0f);
                // Not null, because ReportProxy dropped shapes without a collider.
                const Collider2D* collider = static_cast<const Collider2D*>(best->attachment->m_UserData);
                Rigidbody2D* attached = collider->GetAttachedRigidbody(false);
                ParticleCollision2D record;
                record.particleIndex = block.indices[i];
                record.start[0] = start.x;
                record.start[1] = start.y;
                record.start[2] = block.z[i];
                record.direction[0] = direction.x;
                record.direction[1] = direction.y;
                record.direction[2] = 0.0f;
                record.normal[0] = normal.x;
                record.normal[1] = normal.y;
                record.normal[2] = 0.0f;
                record.position[0] = collisionPosition.x;
                record.position[1] = collisionPosition.y;
                record.position[2] = block.z[i];
                record.colliderInstanceID = InstanceIDOf(collider);
                // A collider without a rigid body puts its own ID here, so the field does not
                // become 0 for a shape on the ground.
                record.rigidbodyInstanceID = attached != nullptr ? InstanceIDOf(attached) : InstanceIDOf(collider);
                collisions.push_back(record);

                if (IsPlaying() && attached != nullptr && attached->m_BodyType == Rigidbody2D::kDynamic && settings.colliderForce > 0.0f)
                {
                    const b2Vector velocity = (1.0f / timeSteps[i]) * motion;
                    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
                    // Worked out separately from the record's direction: here any speed above zero
                    // gives a unit vector, however short the motion. At zero speed the force is
                    // zero but is still added.
                    const b2Vector heading = speed > 0.0f ? (1.0f / speed) * velocity : b2Vector(0.0f, 0.0f);
                    float force = settings.colliderForce;
                    // A head-on hit keeps the full force, since heading (1, 0) against normal (-1,
                    // 0) gives 1; sliding along a face gives 0. The maximum stops a particle that
                    // is moving away from pulling the body.
                    if (settings.multiplyColliderForceByCollisionAngle)
                        force *= std::max(0.0f, -(heading.x * normal.x + heading.y * normal.y));
                    // The factors multiply together. A force of 2 from a particle covering 2 units
                    // in 0.02 seconds becomes 2 * 100 = 200.
                    if (settings.multiplyColliderForceByParticleSpeed)
                        force *= speed;
                    // Scales by the area of the circle: about 0.0314 for a radius of 0.1.
                    if (settings.multiplyColliderForceByParticleSize)
                        force *= radius * radius * 3.1415927f;
                    // The point on the particle's rim facing the shape, taken from the impact
                    // position and not the pushed one. Centre (-0.61, 0), radius 0.1 and normal
                    // (-1, 0) give (-0.51, 0).
                    const b2Vector point = position - radius * normal;
                    forces.push_back(ParticleForce2D{{heading.x * force, heading.y * force, 0.0f}, {point.x, point.y, 0.0f}, attached});
                }
            }
            // Released without waking anybody.
            contact->m_Manifold.m_PointCount = 0;
            // Also reached when the manifold was empty, so that each contact created above is
            // returned to the pool.
            b2Contact::ReleaseContact(contact, pool);
        }
    }
}
}

void CollideParticles2D(PhysicsScene2D* scene, const float timeSteps[4], const ParticleBlock2D* blocks, int32_t blockCount, int32_t particleCount,
                        const ParticleCollisionSettings2D& settings, dynamic_array<ParticleCollision2D>& collisions,
                        dynamic_array<ParticleForce2D>& forces)
{
    // On these early returns both output arrays keep what they held; results are otherwise
    // appended, so a caller wanting only new ones clears them first.
    if (scene == nullptr || scene->IsEmpty() || settings.maxCollisionShapes <= 0 || blockCount <= 0)
        return;
    std::vector<ParticleCandidate> candidates;
    // The query accepts at most this many, so the list does not grow during it.
    candidates.reserve(size_t(settings.maxCollisionShapes));
    FindParticleCollisions query(settings, candidates);
    scene->GetWorld()->QueryProxies(&query, ComputeParticleBounds(blocks, blockCount));
    if (!candidates.empty())
        CollideParticleBlocks(timeSteps, blocks, blockCount, particleCount, settings, candidates, collisions, forces);
}

// Tests the centre line of each path and ignores the radius. All four places of each block are
// tested, as no particle count is passed in.
void MarkParticlesInsideColliders2D(ParticleTriggerBlock2D* blocks, int32_t blockCount, Collider2D* const* colliders, int32_t colliderCount)
{
    for (int32_t b = 0; b < blockCount; ++b)
    {
        ParticleTriggerBlock2D& block = blocks[b];
        for (int32_t i = 0; i < 4; ++i)
        {
            const b2Vector start(block.particles.startX[i], block.particles.startY[i]);
            const b2Vector end(block.particles.endX[i], block.particles.endY[i]);
            // A particle already marked, by an earlier collider or before the call, is not tested
            // further.
            for (int32_t c = 0; c < colliderCount && block.inside[i] == 0; ++c)
            {
                const Collider2D* collider = colliders[c];
                if (collider == nullptr || collider->m_SkipParticleTriggers)
                    continue;
                for (const b2BodyShape* attachment : collider->GetAttachments())
                {
                    const b2Pose& pose = attachment->m_Body->m_Pose;
                    b2RayHit hit;
                    // The start point is tested first because a ray that begins inside a Box2D
                    // polygon reports no hit. The fraction of 1 limits the ray to the path itself.
                    if (attachment->m_Shape->ContainsPoint(pose, start) || attachment->m_Shape->CastRay(hit, b2RayQuery{start, end, 1.0f}, pose, 0))
                    {
                        block.inside[i] = 1;
                        // Leaves only the loop over this collider's shapes; the condition of the
                        // collider loop then ends the search for this particle.
                        break;
                    }
                }
            }
        }
    }
}

// Adds to the force and torque each body already holds, so several particles hitting one body sum
// up.
void ApplyParticleForces2D(const dynamic_array<ParticleForce2D>& forces)
{
    for (const ParticleForce2D& record : forces)
    {
        b2RigidBody* body = record.rigidbody != nullptr ? record.rigidbody->GetBody() : nullptr;
        // Checked again here because the body can be missing or of another type by the time the
        // forces are applied.
        if (body == nullptr || body->m_Type != b2RigidBody::kDynamic)
            continue;
        if (!body->IsAwake())
        {
            body->SetAwakeFlag(true);
            // Starts the body's rest time afresh, so the time it had already spent at rest does
            // not send it straight back to sleep.
            body->m_SleepTime = 0.0f;
        }
        const b2Vector force(record.force[0], record.force[1]);
        // Measured from the centre of mass, so a force whose line misses it also turns the body.
        // An arm of (-0.5, 0.2) with force (2, 0) gives a torque of -0.5 * 0 - 0.2 * 2 = -0.4.
        const b2Vector arm = b2Vector(record.point[0], record.point[1]) - body->m_Sweep.m_Centre;
        body->m_Force += force;
        body->m_Torque += b2Cross(arm, force);
    }
}
