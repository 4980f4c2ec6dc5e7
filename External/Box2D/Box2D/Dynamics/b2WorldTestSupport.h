#pragma once
// Test helper: shapes attached to bodies directly, as the module's colliders will later do, and
// a solver driven over one contact's two bodies.
#include <new>
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"

namespace b2_test
{
struct AttachmentOptions
{
    float density = 1.0f;
    float friction = 0.2f;
    float restitution = 0.0f;
    bool sensor = false;
};

// A copy of the shape attached to the body (its proxies inserted when the body is simulated), the
// body's mass recomputed, and the world told to look for new contacts.
inline b2BodyShape* Attach(b2PhysicsWorld& world, b2RigidBody& body, const b2Shape& shape, const AttachmentOptions& options = {})
{
    b2SmallBlockPool& pool = world.m_Pool;
    b2BodyShape* attachment = new (pool.Allocate(sizeof(b2BodyShape))) b2BodyShape();
    attachment->m_Shape = shape.Duplicate(pool);
    attachment->m_Density = options.density;
    attachment->m_Friction = options.friction;
    attachment->m_Restitution = options.restitution;
    attachment->m_Sensor = options.sensor;
    attachment->m_Body = &body;
    const int32_t children = shape.ChildCount();
    attachment->m_Proxies = static_cast<b2ShapeProxy*>(pool.Allocate(int32_t(sizeof(b2ShapeProxy)) * children));
    for (int32_t i = 0; i < children; ++i)
        attachment->m_Proxies[i] = b2ShapeProxy{b2Bounds{}, attachment, i, -1};
    attachment->m_Next = body.m_Attachments;
    body.m_Attachments = attachment;
    ++body.m_AttachmentCount;
    if (body.HasFlag(b2RigidBody::kSimulatedFlag))
        attachment->InsertProxies(world.m_Registry.m_BroadPhase, body.m_Pose);
    body.RecomputeMass();
    world.m_Flags |= b2PhysicsWorld::kNewAttachmentsFlag;
    return attachment;
}

inline b2BodySetup Setup(int32_t type, b2Vector position, float angle = 0.0f)
{
    b2BodySetup setup;
    setup.m_Type = type;
    setup.m_Position = position;
    setup.m_Angle = angle;
    return setup;
}
}
