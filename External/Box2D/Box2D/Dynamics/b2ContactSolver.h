#pragma once
// The contact constraint solver of one island: non-penetration and friction constraints solved
// by sequential impulses with warm starting (a velocity phase with restitution, friction and a
// two-point block solver) and a position phase against remaining overlap. Bodies are addressed
// by island index into flat pose and velocity arrays; the records live on the scratch stack.
#include <cstdint>
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"

class b2Contact;
class b2ScratchStack;

struct b2SolverPose
{
    b2Vector m_Centre;
    float m_Angle;
};

struct b2SolverVelocity
{
    b2Vector m_Linear;
    float m_Angular;
};

struct b2SolverSetup
{
    b2PhysicsWorld* m_World;
    b2StepParams m_Step;
    b2Contact** m_Contacts;
    int32_t m_ContactCount;
    b2SolverPose* m_Poses;
    b2SolverVelocity* m_Velocities;
    b2ScratchStack* m_Scratch;
};

// Columns ex, ey.
struct b2Matrix2
{
    b2Vector ex;
    b2Vector ey;
};

struct b2VelocityPoint
{
    b2Vector m_RA;
    b2Vector m_RB;
    float m_NormalImpulse;
    float m_TangentImpulse;
    float m_NormalMass;
    float m_TangentMass;
    float m_VelocityBias;
};

struct b2ContactVelocityRecord
{
    b2VelocityPoint m_Points[2];
    b2Vector m_Normal;
    b2Matrix2 m_NormalMass;
    b2Matrix2 m_K;
    int32_t m_IndexA;
    int32_t m_IndexB;
    AxisFactor m_FactorsA;
    AxisFactor m_FactorsB;
    float m_InverseMassA;
    float m_InverseMassB;
    float m_InverseInertiaA;
    float m_InverseInertiaB;
    float m_Friction;
    float m_Restitution;
    float m_TangentSpeed;
    int32_t m_PointCount;
    int32_t m_ContactIndex;
};

struct b2ContactPositionRecord
{
    b2Vector m_LocalPoints[2];
    b2Vector m_LocalNormal;
    b2Vector m_LocalPoint;
    int32_t m_IndexA;
    int32_t m_IndexB;
    AxisFactor m_FactorsA;
    AxisFactor m_FactorsB;
    float m_InverseMassA;
    float m_InverseMassB;
    b2Vector m_LocalCentreA;
    b2Vector m_LocalCentreB;
    float m_InverseInertiaA;
    float m_InverseInertiaB;
    int32_t m_Kind;
    float m_RadiusA;
    float m_RadiusB;
    int32_t m_PointCount;
};

inline constexpr float b2_positionSuccess = -3.0f * b2_linearSlop;
inline constexpr float b2_impactPositionSuccess = -1.5f * b2_linearSlop;
// A two-point block whose k11² reaches this many times its determinant is solved as one point.
inline constexpr float b2_maxConditionNumber = 1000.0f;

class b2ContactConstraintSolver
{
public:
    explicit b2ContactConstraintSolver(const b2SolverSetup& setup);
    // Over records the caller owns: nothing is filled until SetUpRecords, nothing is released.
    b2ContactConstraintSolver(const b2SolverSetup& setup, b2ContactPositionRecord* positionRecords, b2ContactVelocityRecord* velocityRecords);
    ~b2ContactConstraintSolver();
    b2ContactConstraintSolver(const b2ContactConstraintSolver&) = delete;
    b2ContactConstraintSolver& operator=(const b2ContactConstraintSolver&) = delete;

    // Records of contacts begin … end − 1 from their contacts and bodies.
    void SetUpRecords(int32_t begin, int32_t end);
    void InitializeVelocityConstraints();
    void InitializeVelocityConstraints(int32_t begin, int32_t end);
    void WarmStart();
    void SolveVelocityConstraints();
    void StoreConstraintImpulses();
    void StoreConstraintImpulses(int32_t begin, int32_t end);
    // True when the overlap left is small enough.
    bool SolvePositionConstraints();
    bool SolvePositionConstraints(int32_t begin, int32_t end);
    // The continuous form: only the two given island bodies move.
    bool SolveImpactPositionConstraints(int32_t indexA, int32_t indexB);

    const b2ContactVelocityRecord* VelocityRecords() const { return m_VelocityRecords; }
    const b2ContactPositionRecord* PositionRecords() const { return m_PositionRecords; }
    int32_t GetCount() const { return m_Count; }

private:
    bool SolvePositions(int32_t begin, int32_t end, int32_t onlyA, int32_t onlyB, bool impact);

    b2PhysicsWorld* m_World;
    b2StepParams m_Step;
    b2SolverPose* m_Poses;
    b2SolverVelocity* m_Velocities;
    b2ScratchStack* m_Scratch;
    b2ContactPositionRecord* m_PositionRecords;
    b2ContactVelocityRecord* m_VelocityRecords;
    b2Contact** m_Contacts;
    int32_t m_Count;
};
