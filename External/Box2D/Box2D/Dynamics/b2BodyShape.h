#pragma once
// Attaches one shape to a body with the material and collision-filter values contacts use, and
// keeps one broad-phase proxy per child of the shape.
#include <cstdint>
#include "External/Box2D/Box2D/Collision/b2BroadPhase.h"
#include "External/Box2D/Box2D/Collision/b2Shapes.h"

class b2RigidBody;
class b2SmallBlockPool;

class b2BodyShape
{
public:
    b2BodyShape() = default;

    void InsertProxies(b2ProxyBroadPhase& broadPhase, const b2Pose& pose);
    void RemoveProxies(b2ProxyBroadPhase& broadPhase);
    // Each proxy's bounds become the union of its boxes at the two poses.
    void MoveProxies(b2ProxyBroadPhase& broadPhase, const b2Pose& start, const b2Pose& end);
    // Marks the attachment's contacts for the filter again and its proxies moved.
    void RequestRefilter();
    // Returns the proxy array and the shape to the pool; the caller returns the attachment's block.
    void ReleaseAttachment(b2SmallBlockPool& pool);

    b2ShapeMassData m_MassData{};
    float m_Density = 0.0f;
    b2BodyShape* m_Next = nullptr;
    b2RigidBody* m_Body = nullptr;
    b2Shape* m_Shape = nullptr;
    float m_Friction = 0.0f;
    float m_Restitution = 0.0f;
    b2ShapeProxy* m_Proxies = nullptr;
    int32_t m_ProxyCount = 0;
    uint16_t m_CategoryBits = 1;
    uint16_t m_MaskBits = 0xFFFF;
    int16_t m_GroupIndex = 0;
    bool m_Sensor = false;
    void* m_UserData = nullptr;
};
