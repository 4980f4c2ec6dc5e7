#pragma once
// A capsule: the points within the radius of the segment between two end points.
#include "Runtime/Math/Vector3.h"

class Capsule
{
public:
    Vector3f m_Start;
    Vector3f m_End;
    float m_Radius;

    Capsule() = default;
    constexpr Capsule(const Vector3f& start, const Vector3f& end, float radius)
        : m_Start(start)
        , m_End(end)
        , m_Radius(radius)
    {
    }
};
