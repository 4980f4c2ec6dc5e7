/*
 * Solves the contacts of a group of bodies by applying impulses in turn, first to velocities and
 * then to positions. Each contact gets a velocity record and a position record, filled by
 * SetUpRecords from the bodies and the manifold; InitializeVelocityConstraints then adds the world
 * normal, lever arms, effective masses and bounce targets, which WarmStart and
 * SolveVelocityConstraints rely on. Those two change the shared m_Velocities in place, so a
 * contact sees what earlier contacts did to its bodies, and repeated passes refine the result.
 * StoreConstraintImpulses puts the accumulated impulses back into the manifolds for a later warm
 * start. The position functions work on m_Poses instead, rebuilding the contact geometry as the
 * bodies move.
 */
#include "External/Box2D/Box2D/Dynamics/b2ContactSolver.h"
#include <algorithm>
#include <cfloat>
#include <cstring>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"

namespace
{
b2Pose PoseAt(const b2Vector& centre, const b2Rotation& q, const b2Vector& localCentre)
{
    // The solver moves centres of mass while shapes are placed from the body origin, so the origin
    // is found by stepping back from the centre by the rotated local centre. With no rotation,
    // centre (5, 2) and local centre (1, 0) give origin (4, 2).
    return b2Pose(centre - b2Mul(q, localCentre), q);
}

b2Pose PoseOf(const b2SolverPose& pose, const b2Vector& localCentre)
{
    return PoseAt(pose.m_Centre, b2Rotation::FromAngle(pose.m_Angle), localCentre);
}

// The rotation of a body's angle, computed again only when the angle's bits change (the same
// angle gives the same sine and cosine): a body that the last point did not turn keeps it.
class CachedRotation
{
public:
    explicit CachedRotation(float angle)
        : m_Bits(BitsOf(angle))
        , m_Rotation(b2Rotation::FromAngle(angle))
    {
    }
    // The returned reference is to the cache itself, so a later call with a different angle
    // changes what it shows.
    const b2Rotation& Of(float angle)
    {
        const uint32_t bits = BitsOf(angle);
        // Comparing bits rather than floats keeps the test exact: 0.0 and -0.0 count as different
        // and merely cost a recomputation, while an unchanged NaN still matches itself.
        if (bits != m_Bits)
        {
            m_Bits = bits;
            m_Rotation = b2Rotation::FromAngle(angle);
        }
        return m_Rotation;
    }

private:
    static uint32_t BitsOf(float angle)
    {
        uint32_t bits;
        // Copying the bytes reads the float's representation without breaking the aliasing rules;
        // it needs a 32-bit float.
        std::memcpy(&bits, &angle, sizeof(bits));
        return bits;
    }
    uint32_t m_Bits;
    b2Rotation m_Rotation;
};

// Rescales an inverse mass for frozen axes by how far the normal lies along the free ones.
float ScaledInverseMass(float inverseMass, const AxisFactor& factors, const b2Vector& normal)
{
    // A body with no inverse mass stays immovable, and one with neither factor below 1 keeps its
    // value.
    if (!(inverseMass > 0.0f) || !(factors.x < 1.0f || factors.y < 1.0f))
        return inverseMass;
    float p = std::fabs(factors.x * normal.x + factors.y * normal.y);
    // The cap at 1 means the division below can never make the result smaller than the inverse
    // mass passed in.
    p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
    // A normal lying wholly on a frozen axis gives zero, which makes the body immovable in
    // translation for this contact and avoids dividing by zero. Factors (1, 0) with normal (0, 1)
    // give p = 0 and so a result of 0.
    return p > 0.0f ? inverseMass / p : 0.0f;
}

// Normal, point and separation of one manifold point at the given poses.
void PositionContactPoint(const b2ContactPositionRecord& record, const b2Pose& poseA, const b2Pose& poseB, int32_t index, b2Vector& normal,
                          b2Vector& point, float& separation)
{
    switch (record.m_Kind)
    {
        case b2ContactManifold::kCircles:
        {
            const b2Vector pointA = b2Mul(poseA, record.m_LocalPoint);
            // Circles have a single contact point, so index is not used here.
            const b2Vector pointB = b2Mul(poseB, record.m_LocalPoints[0]);
            normal = pointB - pointA;
            normal.Normalize();
            point = 0.5f * (pointA + pointB);
            // The centre distance along the normal less both radii: centres 1.5 apart with radii
            // of 1 each give -0.5, an overlap. Negative separation means overlap in the other
            // cases too.
            separation = b2Dot(pointB - pointA, normal) - record.m_RadiusA - record.m_RadiusB;
            break;
        }
        case b2ContactManifold::kFaceA:
        {
            // The reference face belongs to A and the clipped points to B, so the plane is carried
            // by pose A and the point by pose B. The normal already points from A to B.
            normal = b2Mul(poseA.q, record.m_LocalNormal);
            const b2Vector planePoint = b2Mul(poseA, record.m_LocalPoint);
            const b2Vector clipPoint = b2Mul(poseB, record.m_LocalPoints[index]);
            separation = b2Dot(clipPoint - planePoint, normal) - record.m_RadiusA - record.m_RadiusB;
            point = clipPoint;
            break;
        }
        default:
        {
            // Here the roles are swapped: the face belongs to B and the clipped points to A.
            normal = b2Mul(poseB.q, record.m_LocalNormal);
            const b2Vector planePoint = b2Mul(poseB, record.m_LocalPoint);
            const b2Vector clipPoint = b2Mul(poseA, record.m_LocalPoints[index]);
            separation = b2Dot(clipPoint - planePoint, normal) - record.m_RadiusA - record.m_RadiusB;
            point = clipPoint;
            // The callers expect a normal from A towards B, so it is turned round. This must come
            // after the separation, which is measured along B's outward face normal and would
            // otherwise change sign.
            normal = -normal;
            break;
        }
    }
}

// The two bodies' velocities while one contact is solved, and their inverse masses.
struct BodyPairVelocity
{
    // These are working copies, so several points of one contact can be solved in sequence, each
    // seeing the last one's effect, before the result is written back to m_Velocities.
    b2Vector vA;
    b2Vector vB;
    float wA;
    float wB;
    float mA;
    float mB;
    float iA;
    float iB;
};

// The velocity of B relative to A at a point.
inline b2Vector RelativeVelocity(const BodyPairVelocity& pair, const b2VelocityPoint& point)
{
    // Each body contributes its linear velocity plus its spin acting on the lever arm. Along the
    // contact normal a positive result means the bodies are separating, a negative one that they
    // are approaching.
    return pair.vB + b2Cross(pair.wB, point.m_RB) - pair.vA - b2Cross(pair.wA, point.m_RA);
}

// Applies p to B and its opposite to A at the same point. The solve functions rely on this sign: a
// positive impulse along the normal pushes the bodies apart.
inline void ApplyImpulse(BodyPairVelocity& pair, const b2VelocityPoint& point, const b2Vector& p)
{
    pair.vA -= pair.mA * p;
    pair.wA -= pair.iA * b2Cross(point.m_RA, p);
    pair.vB += pair.mB * p;
    pair.wB += pair.iB * b2Cross(point.m_RB, p);
}

// Drives the sliding speed towards tangentSpeed, with the accumulated impulse held within the
// friction limit.
inline void SolveFriction(BodyPairVelocity& pair, b2VelocityPoint& point, const b2Vector& normal, float friction, float tangentSpeed)
{
    const b2Vector tangent(normal.y, -normal.x);
    const float vt = b2Dot(RelativeVelocity(pair, point), tangent) - tangentSpeed;
    const float maxFriction = friction * point.m_NormalImpulse;
    // The clamp is on the running total, not on this pass's change, so a later pass can take back
    // earlier friction. With friction 0.5 and normal impulse 4 the limit is 2; a total of 1.5 that
    // wants to become 2.5 stops at 2, and just the 0.5 difference is applied. The clamp needs a
    // limit that is not negative, so friction and the normal impulse must not be negative.
    const float impulse = std::clamp(point.m_TangentImpulse - point.m_TangentMass * vt, -maxFriction, maxFriction);
    const float lambda = impulse - point.m_TangentImpulse;
    point.m_TangentImpulse = impulse;
    ApplyImpulse(pair, point, lambda * tangent);
}

inline void SolveNormal(BodyPairVelocity& pair, b2VelocityPoint& point, const b2Vector& normal)
{
    const float vn = b2Dot(RelativeVelocity(pair, point), normal);
    // The total may not fall below zero, as contacts push but do not pull, yet a single change may
    // be negative. With total 2, mass 1, bias 0 and vn = 3 the new total is 0 and lambda is -2,
    // which undoes the earlier push.
    const float impulse = std::max(point.m_NormalImpulse - point.m_NormalMass * (vn - point.m_VelocityBias), 0.0f);
    const float lambda = impulse - point.m_NormalImpulse;
    point.m_NormalImpulse = impulse;
    ApplyImpulse(pair, point, lambda * normal);
}

// The two normal impulses together: the first of the four cases (both points pushing, only the
// first, only the second, neither) whose conditions hold.
inline void SolveNormalBlock(BodyPairVelocity& pair, b2VelocityPoint& p1, b2VelocityPoint& p2, const b2Vector& normal, const b2Matrix2& k,
                             const b2Matrix2& inverse)
{
    const b2Vector old(p1.m_NormalImpulse, p2.m_NormalImpulse);
    const float vn1 = b2Dot(RelativeVelocity(pair, p1), normal);
    const float vn2 = b2Dot(RelativeVelocity(pair, p2), normal);
    // Takes out the part of the normal velocities that the old impulses already account for, so
    // that x below is solved as the new totals and not as changes to them.
    const b2Vector bias(vn1 - p1.m_VelocityBias - (k.ex.x * old.x + k.ey.x * old.y), vn2 - p2.m_VelocityBias - (k.ex.y * old.x + k.ey.y * old.y));
    // Case one: both points end exactly at their target velocity. With k of 2 on the diagonal and
    // 1 off it, and bias (-3, -3), x is (1, 1) and is accepted.
    b2Vector x = -b2Vector(inverse.ex.x * bias.x + inverse.ey.x * bias.y, inverse.ex.y * bias.x + inverse.ey.y * bias.y);
    bool found = x.x >= 0.0f && x.y >= 0.0f;
    if (!found)
    {
        x = b2Vector(-p1.m_NormalMass * bias.x, 0.0f);
        // The second point carries no impulse here, so it must not be left approaching: its
        // resulting velocity, less its target, has to be at least zero. With the same k and bias
        // (-2, 2), case one gives (2, -2) and fails; this case gives x.x = 1 and 1 * 1 + 2 = 3, so
        // (1, 0) is accepted.
        found = x.x >= 0.0f && k.ex.y * x.x + bias.y >= 0.0f;
    }
    if (!found)
    {
        x = b2Vector(0.0f, -p2.m_NormalMass * bias.y);
        found = x.y >= 0.0f && k.ey.x * x.y + bias.x >= 0.0f;
    }
    if (!found)
    {
        x = b2Vector(0.0f, 0.0f);
        found = bias.x >= 0.0f && bias.y >= 0.0f;
    }
    // When no case holds, for instance through rounding, the impulses and velocities stay as they
    // were.
    if (!found)
        return;
    // The velocities already contain the old impulses, so just the difference is applied.
    const b2Vector d = x - old;
    const b2Vector P1 = d.x * normal;
    const b2Vector P2 = d.y * normal;
    pair.vA -= pair.mA * (P1 + P2);
    pair.wA -= pair.iA * (b2Cross(p1.m_RA, P1) + b2Cross(p2.m_RA, P2));
    pair.vB += pair.mB * (P1 + P2);
    pair.wB += pair.iB * (b2Cross(p1.m_RB, P1) + b2Cross(p2.m_RB, P2));
    p1.m_NormalImpulse = x.x;
    p2.m_NormalImpulse = x.y;
}
}

// Takes both record arrays from the scratch allocator and fills them at once. The setup must
// supply a non-null allocator, since the destructor reads a null one as meaning that the arrays
// are borrowed.
b2ContactConstraintSolver::b2ContactConstraintSolver(const b2SolverSetup& setup)
    : m_World(setup.m_World)
    , m_Step(setup.m_Step)
    , m_Poses(setup.m_Poses)
    , m_Velocities(setup.m_Velocities)
    , m_Scratch(setup.m_Scratch)
    , m_Contacts(setup.m_Contacts)
    , m_Count(setup.m_ContactCount)
{
    m_PositionRecords = static_cast<b2ContactPositionRecord*>(m_Scratch->Push(int32_t(sizeof(b2ContactPositionRecord)) * m_Count));
    m_VelocityRecords = static_cast<b2ContactVelocityRecord*>(m_Scratch->Push(int32_t(sizeof(b2ContactVelocityRecord)) * m_Count));
    SetUpRecords(0, m_Count);
}

// Works on arrays owned by the caller and does not fill them; the records must be set up before
// the other functions use them. The null m_Scratch keeps the destructor from releasing them.
b2ContactConstraintSolver::b2ContactConstraintSolver(const b2SolverSetup& setup, b2ContactPositionRecord* positionRecords,
                                                     b2ContactVelocityRecord* velocityRecords)
    : m_World(setup.m_World)
    , m_Step(setup.m_Step)
    , m_Poses(setup.m_Poses)
    , m_Velocities(setup.m_Velocities)
    , m_Scratch(nullptr)
    , m_PositionRecords(positionRecords)
    , m_VelocityRecords(velocityRecords)
    , m_Contacts(setup.m_Contacts)
    , m_Count(setup.m_ContactCount)
{
}

// Fills the records from begin up to but not including end. Each index writes to its own pair of
// records, so separate ranges do not touch each other's. The bodies' island indices must already
// be set, because they become the indices into m_Poses and m_Velocities.
void b2ContactConstraintSolver::SetUpRecords(int32_t begin, int32_t end)
{
    for (int32_t i = begin; i < end; ++i)
    {
        b2Contact* contact = m_Contacts[i];
        const b2RigidBody& bodyA = *contact->BodyA();
        const b2RigidBody& bodyB = *contact->BodyB();
        const b2ContactManifold& manifold = contact->m_Manifold;

        b2ContactVelocityRecord& velocity = m_VelocityRecords[i];
        velocity.m_Friction = contact->m_Friction;
        velocity.m_Restitution = contact->m_Restitution;
        velocity.m_TangentSpeed = contact->m_TangentSpeed;
        velocity.m_IndexA = contact->m_IslandIndexA;
        velocity.m_IndexB = contact->m_IslandIndexB;
        velocity.m_FactorsA = bodyA.m_AxisFactors;
        velocity.m_FactorsB = bodyB.m_AxisFactors;
        velocity.m_InverseMassA = bodyA.m_InverseMass;
        velocity.m_InverseMassB = bodyB.m_InverseMass;
        velocity.m_InverseInertiaA = bodyA.m_InverseInertia;
        velocity.m_InverseInertiaB = bodyB.m_InverseInertia;
        velocity.m_PointCount = manifold.m_PointCount;
        velocity.m_ContactIndex = i;
        // The matrices and the normal are placeholders until InitializeVelocityConstraints has the
        // world geometry.
        velocity.m_K = b2Matrix2{b2Vector(0.0f, 0.0f), b2Vector(0.0f, 0.0f)};
        velocity.m_NormalMass = velocity.m_K;
        velocity.m_Normal = b2Vector(0.0f, 0.0f);

        b2ContactPositionRecord& position = m_PositionRecords[i];
        position.m_IndexA = contact->m_IslandIndexA;
        position.m_IndexB = contact->m_IslandIndexB;
        position.m_FactorsA = bodyA.m_AxisFactors;
        position.m_FactorsB = bodyB.m_AxisFactors;
        position.m_InverseMassA = bodyA.m_InverseMass;
        position.m_InverseMassB = bodyB.m_InverseMass;
        position.m_LocalCentreA = bodyA.m_Sweep.m_LocalCentre;
        position.m_LocalCentreB = bodyB.m_Sweep.m_LocalCentre;
        position.m_InverseInertiaA = bodyA.m_InverseInertia;
        position.m_InverseInertiaB = bodyB.m_InverseInertia;
        position.m_LocalNormal = manifold.m_LocalNormal;
        position.m_LocalPoint = manifold.m_LocalPoint;
        position.m_Kind = manifold.m_Kind;
        position.m_RadiusA = contact->m_RadiusA;
        position.m_RadiusB = contact->m_RadiusB;
        position.m_PointCount = manifold.m_PointCount;

        for (int32_t j = 0; j < manifold.m_PointCount; ++j)
        {
            const b2ContactManifoldPoint& manifoldPoint = manifold.m_Points[j];
            b2VelocityPoint& point = velocity.m_Points[j];
            // Starting from the last stored impulses brings the solver closer to the answer in
            // fewer passes. A stored impulse of 4 with a step ratio of 0.5 starts at 2; without
            // warm starting the total starts at zero.
            point.m_NormalImpulse = m_Step.m_WarmStarting ? m_Step.m_StepRatio * manifoldPoint.m_NormalImpulse : 0.0f;
            point.m_TangentImpulse = m_Step.m_WarmStarting ? m_Step.m_StepRatio * manifoldPoint.m_TangentImpulse : 0.0f;
            point.m_RA = b2Vector(0.0f, 0.0f);
            point.m_RB = b2Vector(0.0f, 0.0f);
            point.m_NormalMass = 0.0f;
            point.m_TangentMass = 0.0f;
            point.m_VelocityBias = 0.0f;
            position.m_LocalPoints[j] = manifoldPoint.m_LocalPoint;
        }
    }
}

b2ContactConstraintSolver::~b2ContactConstraintSolver()
{
    if (m_Scratch == nullptr)
        return;
    // Released in the reverse of the order in which the constructor pushed them, as a stack
    // allocator requires.
    m_Scratch->Release(m_VelocityRecords);
    m_Scratch->Release(m_PositionRecords);
}

void b2ContactConstraintSolver::InitializeVelocityConstraints()
{
    InitializeVelocityConstraints(0, m_Count);
}

// Must run after SetUpRecords and before WarmStart, because the bounce speed is taken from the
// velocities as they stand before any contact impulse.
void b2ContactConstraintSolver::InitializeVelocityConstraints(int32_t begin, int32_t end)
{
    const float velocityThreshold = b2GetTuningValues().m_VelocityThreshold;
    for (int32_t i = begin; i < end; ++i)
    {
        b2ContactVelocityRecord& velocity = m_VelocityRecords[i];
        b2ContactPositionRecord& position = m_PositionRecords[i];
        const b2ContactManifold& manifold = m_Contacts[velocity.m_ContactIndex]->m_Manifold;
        const int32_t indexA = velocity.m_IndexA;
        const int32_t indexB = velocity.m_IndexB;
        const b2Vector cA = m_Poses[indexA].m_Centre;
        const b2Vector cB = m_Poses[indexB].m_Centre;
        const b2Vector vA = m_Velocities[indexA].m_Linear;
        const b2Vector vB = m_Velocities[indexB].m_Linear;
        const float wA = m_Velocities[indexA].m_Angular;
        const float wB = m_Velocities[indexB].m_Angular;

        const b2Pose poseA = PoseOf(m_Poses[indexA], position.m_LocalCentreA);
        const b2Pose poseB = PoseOf(m_Poses[indexB], position.m_LocalCentreB);
        b2WorldContactPoints world;
        b2BuildWorldContactPoints(world, manifold, poseA, position.m_RadiusA, poseB, position.m_RadiusB);
        velocity.m_Normal = world.m_Normal;

        // The scaled mass replaces the one in the record, so a second call without SetUpRecords in
        // between would scale it again. The position record gets the same value, so both solvers
        // treat the body alike.
        velocity.m_InverseMassA = ScaledInverseMass(velocity.m_InverseMassA, velocity.m_FactorsA, world.m_Normal);
        position.m_InverseMassA = velocity.m_InverseMassA;
        velocity.m_InverseMassB = ScaledInverseMass(velocity.m_InverseMassB, velocity.m_FactorsB, world.m_Normal);
        position.m_InverseMassB = velocity.m_InverseMassB;

        const float mA = velocity.m_InverseMassA;
        const float mB = velocity.m_InverseMassB;
        const float iA = velocity.m_InverseInertiaA;
        const float iB = velocity.m_InverseInertiaB;
        const b2Vector normal = velocity.m_Normal;
        const b2Vector tangent(normal.y, -normal.x);
        for (int32_t j = 0; j < velocity.m_PointCount; ++j)
        {
            b2VelocityPoint& point = velocity.m_Points[j];
            point.m_RA = world.m_Points[j] - cA;
            point.m_RB = world.m_Points[j] - cB;
            const float rnA = b2Cross(point.m_RA, normal);
            const float rnB = b2Cross(point.m_RB, normal);
            const float kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            // The effective mass turns a velocity error along the normal into the impulse that
            // removes it. It is zero when neither body can respond, which leaves the point without
            // effect instead of dividing by zero.
            point.m_NormalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;
            const float rtA = b2Cross(point.m_RA, tangent);
            const float rtB = b2Cross(point.m_RB, tangent);
            const float kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            point.m_TangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;
            point.m_VelocityBias = 0.0f;
            const float vRel = b2Dot(normal, vB + b2Cross(wB, point.m_RB) - vA - b2Cross(wA, point.m_RA));
            // Slow approaches get no bounce, so resting contacts settle instead of jittering. With
            // threshold 1, restitution 0.5 and vRel = -4, the bias is 2, and SolveNormal then aims
            // for a separating speed of 2.
            if (vRel < -velocityThreshold)
                point.m_VelocityBias = -velocity.m_Restitution * vRel;
        }

        if (velocity.m_PointCount == 2)
        {
            const b2VelocityPoint& p1 = velocity.m_Points[0];
            const b2VelocityPoint& p2 = velocity.m_Points[1];
            const float rn1A = b2Cross(p1.m_RA, normal);
            const float rn1B = b2Cross(p1.m_RB, normal);
            const float rn2A = b2Cross(p2.m_RA, normal);
            const float rn2B = b2Cross(p2.m_RB, normal);
            const float k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
            const float k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
            const float k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;
            // The two points are solved together only if their matrix can be inverted with
            // reasonable accuracy. If both inverse masses are 1 and both inverse inertias 0, k11,
            // k22 and k12 are all 2; the determinant is 0, 4 < 0 fails, and the contact falls back
            // to one point.
            if (k11 * k11 < b2_maxConditionNumber * (k11 * k22 - k12 * k12))
            {
                velocity.m_K = b2Matrix2{b2Vector(k11, k12), b2Vector(k12, k22)};
                float det = k11 * k22 - k12 * k12;
                if (det != 0.0f)
                    det = 1.0f / det;
                // The inverse of a symmetric 2x2 matrix: diagonal 2 and off-diagonal 1 give a
                // determinant of 3, so the inverse has 2/3 on the diagonal and -1/3 off it.
                velocity.m_NormalMass = b2Matrix2{b2Vector(det * k22, -det * k12), b2Vector(-det * k12, det * k11)};
            }
            else
            {
                // Only the velocity record drops its second point. The position record keeps its
                // own count, so SolvePositions still corrects both.
                velocity.m_PointCount = 1;
            }
        }
    }
}

// Applies the starting impulses from SetUpRecords to the velocities, so that the totals in the
// records and the bodies' motion agree before the first solving pass.
void b2ContactConstraintSolver::WarmStart()
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        const b2ContactVelocityRecord& velocity = m_VelocityRecords[i];
        b2SolverVelocity& a = m_Velocities[velocity.m_IndexA];
        b2SolverVelocity& b = m_Velocities[velocity.m_IndexB];
        const b2Vector normal = velocity.m_Normal;
        const b2Vector tangent(normal.y, -normal.x);
        b2Vector vA = a.m_Linear;
        b2Vector vB = b.m_Linear;
        for (int32_t j = 0; j < velocity.m_PointCount; ++j)
        {
            const b2VelocityPoint& point = velocity.m_Points[j];
            const b2Vector p = point.m_NormalImpulse * normal + point.m_TangentImpulse * tangent;
            a.m_Angular -= velocity.m_InverseInertiaA * b2Cross(point.m_RA, p);
            vA -= velocity.m_InverseMassA * p;
            b.m_Angular += velocity.m_InverseInertiaB * b2Cross(point.m_RB, p);
            vB += velocity.m_InverseMassB * p;
        }
        // The factors act on the whole linear velocity, not just on the change made here. Spin is
        // not affected by them.
        a.m_Linear = velocity.m_FactorsA * vA;
        b.m_Linear = velocity.m_FactorsB * vB;
    }
}

// Makes one pass over the contacts; each call continues from the totals and velocities the last
// one left.
void b2ContactConstraintSolver::SolveVelocityConstraints()
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        b2ContactVelocityRecord& velocity = m_VelocityRecords[i];
        b2SolverVelocity& a = m_Velocities[velocity.m_IndexA];
        b2SolverVelocity& b = m_Velocities[velocity.m_IndexB];
        BodyPairVelocity pair{a.m_Linear,
                              b.m_Linear,
                              a.m_Angular,
                              b.m_Angular,
                              velocity.m_InverseMassA,
                              velocity.m_InverseMassB,
                              velocity.m_InverseInertiaA,
                              velocity.m_InverseInertiaB};
        const b2Vector normal = velocity.m_Normal;
        const float friction = velocity.m_Friction;
        const float tangentSpeed = velocity.m_TangentSpeed;
        // The friction of every point first, then the normal impulses (one point, or the block).
        if (velocity.m_PointCount == 2)
        {
            // Friction is limited by the normal impulse from the previous pass or the warm start,
            // so on a first pass without warm starting it is zero. Solving the normals last gives
            // keeping the bodies apart the final say.
            SolveFriction(pair, velocity.m_Points[0], normal, friction, tangentSpeed);
            SolveFriction(pair, velocity.m_Points[1], normal, friction, tangentSpeed);
            SolveNormalBlock(pair, velocity.m_Points[0], velocity.m_Points[1], normal, velocity.m_K, velocity.m_NormalMass);
        }
        else if (velocity.m_PointCount == 1)
        {
            SolveFriction(pair, velocity.m_Points[0], normal, friction, tangentSpeed);
            SolveNormal(pair, velocity.m_Points[0], normal);
        }

        a.m_Linear = velocity.m_FactorsA * pair.vA;
        a.m_Angular = pair.wA;
        b.m_Linear = velocity.m_FactorsB * pair.vB;
        b.m_Angular = pair.wB;
    }
}

void b2ContactConstraintSolver::StoreConstraintImpulses()
{
    StoreConstraintImpulses(0, m_Count);
}

// Copies the totals back for the points the velocity solver used. A contact cut down to one point
// leaves the manifold's second point untouched.
void b2ContactConstraintSolver::StoreConstraintImpulses(int32_t begin, int32_t end)
{
    for (int32_t i = begin; i < end; ++i)
    {
        const b2ContactVelocityRecord& velocity = m_VelocityRecords[i];
        b2ContactManifold& manifold = m_Contacts[velocity.m_ContactIndex]->m_Manifold;
        for (int32_t j = 0; j < velocity.m_PointCount; ++j)
        {
            manifold.m_Points[j].m_NormalImpulse = velocity.m_Points[j].m_NormalImpulse;
            manifold.m_Points[j].m_TangentImpulse = velocity.m_Points[j].m_TangentImpulse;
        }
    }
}

bool b2ContactConstraintSolver::SolvePositionConstraints()
{
    return SolvePositions(0, m_Count, -1, -1, false);
}

bool b2ContactConstraintSolver::SolvePositionConstraints(int32_t begin, int32_t end)
{
    return SolvePositions(begin, end, -1, -1, false);
}

// Corrects positions for a time of impact between two bodies: contacts in the whole list are
// visited, but just the bodies at these two indices can move.
bool b2ContactConstraintSolver::SolveImpactPositionConstraints(int32_t indexA, int32_t indexB)
{
    return SolvePositions(0, m_Count, indexA, indexB, true);
}

// Pushes overlapping bodies apart by moving poses directly, without adding velocity. The two body
// indices are read only when impact is true, which is why the other callers can pass -1.
bool b2ContactConstraintSolver::SolvePositions(int32_t begin, int32_t end, int32_t onlyA, int32_t onlyB, bool impact)
{
    const b2TuningValues& tuning = b2GetTuningValues();
    const float baumgarte = impact ? tuning.m_TimeOfImpactBaumgarte : tuning.m_Baumgarte;
    const float maxCorrection = tuning.m_MaxLinearCorrection;
    float minSeparation = 0.0f;
    for (int32_t i = begin; i < end; ++i)
    {
        const b2ContactPositionRecord& record = m_PositionRecords[i];
        const int32_t indexA = record.m_IndexA;
        const int32_t indexB = record.m_IndexB;
        float mA = record.m_InverseMassA;
        float iA = record.m_InverseInertiaA;
        float mB = record.m_InverseMassB;
        float iB = record.m_InverseInertiaB;
        if (impact)
        {
            // A body outside the impact pair gets zero inverse mass and inertia, so it acts as an
            // immovable obstacle while still counting in the separation test.
            if (indexA != onlyA && indexA != onlyB)
            {
                mA = 0.0f;
                iA = 0.0f;
            }
            if (indexB != onlyA && indexB != onlyB)
            {
                mB = 0.0f;
                iB = 0.0f;
            }
        }
        b2Vector cA = m_Poses[indexA].m_Centre;
        float aA = m_Poses[indexA].m_Angle;
        b2Vector cB = m_Poses[indexB].m_Centre;
        float aB = m_Poses[indexB].m_Angle;
        CachedRotation rotationA(aA);
        CachedRotation rotationB(aB);
        for (int32_t j = 0; j < record.m_PointCount; ++j)
        {
            // The poses are rebuilt for each point because the previous point may have moved the
            // bodies; old poses would correct the same overlap twice.
            const b2Pose poseA = PoseAt(cA, rotationA.Of(aA), record.m_LocalCentreA);
            const b2Pose poseB = PoseAt(cB, rotationB.Of(aB), record.m_LocalCentreB);
            b2Vector normal;
            b2Vector point;
            float separation;
            PositionContactPoint(record, poseA, poseB, j, normal, point, separation);
            const b2Vector rA = point - cA;
            const b2Vector rB = point - cB;
            // Measured before this point's correction, so the result tells how far apart the
            // bodies were when the point was visited.
            minSeparation = std::min(minSeparation, separation);
            // Only part of the overlap is removed at a time, to avoid overshooting, and the slop
            // lets a slight overlap remain so that the contact persists. With factor 0.2, slop
            // 0.01 and separation -0.11, c is 0.2 * -0.1 = -0.02. The upper limit of 0 keeps
            // separated bodies from being pulled together, and the lower one caps a single
            // correction.
            const float c = std::clamp(baumgarte * (separation + b2_linearSlop), -maxCorrection, 0.0f);
            const float rnA = b2Cross(rA, normal);
            const float rnB = b2Cross(rB, normal);
            const float k = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            const float impulse = k > 0.0f ? -c / k : 0.0f;
            const b2Vector p = impulse * normal;
            // The factors scale just the displacement here; applied to the centre itself, they
            // would drag the body towards the world origin.
            cA -= record.m_FactorsA * (mA * p);
            aA -= iA * b2Cross(rA, p);
            cB += record.m_FactorsB * (mB * p);
            aB += iB * b2Cross(rB, p);
        }
        // Written back before the next contact, which may share one of these bodies.
        m_Poses[indexA] = b2SolverPose{cA, aA};
        m_Poses[indexB] = b2SolverPose{cB, aB};
    }
    // True means the deepest overlap seen in this pass was within the tolerance, so the caller can
    // stop repeating. The minimum starts at 0, so a range without overlaps is judged as 0.
    return minSeparation >= (impact ? b2_impactPositionSuccess : b2_positionSuccess);
}
