#pragma once
// The serial solve of the step: bodies joined by touching contacts and joints are gathered into
// islands by an explicit-stack walk, each island integrated and solved with the contact solver,
// reported to the listener and put to sleep once all its bodies have rested long enough; the
// same record solves the small islands of continuous events. All storage comes from the scratch
// stack, sized once per solve.
#include <cstdint>
#include "External/Box2D/Box2D/Dynamics/b2ContactSolver.h"

class b2ContactListener;

class b2SerialIsland
{
public:
    b2SerialIsland(b2ScratchStack& scratch, b2ContactListener* listener, b2PhysicsWorld* world, int32_t bodyCapacity, int32_t contactCapacity,
                   int32_t jointCapacity);
    ~b2SerialIsland();
    b2SerialIsland(const b2SerialIsland&) = delete;
    b2SerialIsland& operator=(const b2SerialIsland&) = delete;

    // The world's discrete solve.
    static void SolveDiscrete(b2PhysicsWorld& world, const b2StepParams& step);
    // The world's continuous solve: the earliest impacts of the continuous candidates, one event
    // island each, until none is left before the end of the step.
    static void SolveContinuous(b2PhysicsWorld& world, const b2StepParams& step);
    // One impact event of the continuous solve, shared by the serial and the job paths: the
    // event's bodies moved to the impact fraction; when its contact no longer touches there they go
    // back and false is answered; else this island is gathered around them and solved for the rest
    // of the step.
    bool SolveImpactEvent(b2PhysicsWorld& world, b2Contact* event, float minFraction, const b2StepParams& step);

    void Clear()
    {
        m_BodyCount = 0;
        m_ContactCount = 0;
        m_JointCount = 0;
    }
    void AddBody(b2RigidBody* body)
    {
        body->m_IslandIndex = m_BodyCount;
        m_Bodies[m_BodyCount++] = body;
    }
    void AddContact(b2Contact* contact) { m_Contacts[m_ContactCount++] = contact; }
    void AddJoint(b2JointRecord* joint) { m_Joints[m_JointCount++] = joint; }
    void PrepareIslandIndices();
    void SolveIsland(const b2StepParams& step, const b2Vector& gravity, bool allowSleep);
    void SolveImpactIsland(const b2StepParams& subStep, int32_t indexA, int32_t indexB);

    b2ScratchStack* m_Scratch;
    b2ContactListener* m_Listener;
    b2PhysicsWorld* m_World;
    b2RigidBody** m_Bodies;
    b2Contact** m_Contacts;
    b2JointRecord** m_Joints;
    b2SolverPose* m_Poses;
    b2SolverVelocity* m_Velocities;
    int32_t m_BodyCount;
    int32_t m_JointCount;
    int32_t m_ContactCount;
    int32_t m_BodyCapacity;
    int32_t m_ContactCapacity;
    int32_t m_JointCapacity;

    // Applies the per-step translation and rotation limits and moves the body's solver pose.
    static void IntegratePosition(b2SolverPose& pose, b2SolverVelocity& velocity, float h, const AxisFactor* factors);

private:
    void ReportImpulses(const b2ContactConstraintSolver& solver);
};

// Events beyond this fraction end the continuous solve.
inline constexpr float b2_impactCutOff = 1.0f - 10.0f * b2_epsilon;
inline constexpr int32_t b2_maxImpactsPerContact = 8;
inline constexpr int32_t b2_maxImpactIslandBodies = 64;
inline constexpr int32_t b2_maxImpactIslandContacts = 32;
