#pragma once
// The hit record of the scene queries, the script bindings and the raycast interface: 44 bytes
// in the layout the scripting struct mirrors.
#include <cstdint>
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

struct RaycastHit
{
    static constexpr uint32_t kNoTriangle = 0xFFFFFFFF;

    Vector3f m_HitPoint = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_HitNormal = Vector3f(0.0f, 0.0f, 0.0f);
    // The source mesh's triangle (through the triangle mesh's remap table), kNoTriangle when the
    // shape is no triangle mesh.
    uint32_t m_TriangleIndex = kNoTriangle;
    float m_HitDistance = 0.0f;
    // On the hit triangle (0, 0 for sweeps and other shapes).
    Vector2f m_Barycentric = Vector2f(0.0f, 0.0f);
    // The hit collider's, 0 when the shape has none.
    int32_t m_ColliderInstanceID = 0;
};
static_assert(sizeof(RaycastHit) == 44, "the scripting struct's layout");
