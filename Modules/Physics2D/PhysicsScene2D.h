#pragma once
// One independent 2D physics world as the engine sees it: the 2D engine's world with its static
// ground body at the origin, and the timing of the last simulation. The 2D physics manager makes
// one per scene that asks for its own 2D physics (and the default one) and addresses it by its
// handle. Main thread.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class b2PhysicsWorld;
class b2RigidBody;

// 0 is the default 2D physics scene, scenes with their own count up from 1, -1 is none.
typedef int32_t PhysicsSceneHandle2D;
inline constexpr PhysicsSceneHandle2D kInvalidPhysicsSceneHandle2D = -1;

class PhysicsScene2D
{
public:
    PhysicsScene2D(MemLabelId label, PhysicsSceneHandle2D handle);
    // Destroys the world when it still exists.
    ~PhysicsScene2D();
    PhysicsScene2D(const PhysicsScene2D&) = delete;
    PhysicsScene2D& operator=(const PhysicsScene2D&) = delete;

    // Makes the world with the settings' gravity ((0, 0) before the settings exist) and its ground
    // body.
    void CreateWorld();
    void DestroyWorld();
    // True without a world, or with only the ground body, no joints and nothing attached to it.
    bool IsEmpty() const;
    void Step(int32_t velocityIterations, int32_t positionIterations, float timeStep);

    PhysicsSceneHandle2D GetHandle() const { return m_Handle; }
    b2PhysicsWorld* GetWorld() const { return m_World; }
    b2RigidBody* GetGroundBody() const { return m_GroundBody; }
    uint32_t GetStepStamp() const { return m_StepStamp; }

    double m_LastSimulateTime = 0.0;
    float m_LastStep = 0.0f;
    bool m_Simulating = false;

private:
    MemLabelId m_Label;
    PhysicsSceneHandle2D m_Handle;
    b2PhysicsWorld* m_World = nullptr;
    b2RigidBody* m_GroundBody = nullptr;
    // Grows by one before every step; contact records compare it to capture values once a step.
    uint32_t m_StepStamp = 0;
};
