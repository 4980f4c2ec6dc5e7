#pragma once
// The hit record of the 3D queries, shared by the queries, the script calls (the managed
// "RaycastHit" mirrors its 44 bytes) and the engine's raycast interface.
#include <cstdint>
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

struct RaycastHit
{
    Vector3f m_HitPoint = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_HitNormal = Vector3f(0.0f, 0.0f, 0.0f);
    // The source mesh's triangle (through the triangle mesh's remap table), 0xFFFFFFFF when the
    // shape is no triangle mesh.
    uint32_t m_TriangleIndex = 0xFFFFFFFFu;
    float m_HitDistance = 0.0f;
    Vector2f m_Barycentric = Vector2f(0.0f, 0.0f);
    // The hit Collider's instance ID (0 when the shape has none).
    int32_t m_ColliderInstanceID = 0;
};
static_assert(sizeof(RaycastHit) == 44, "the managed RaycastHit is 44 bytes");
