#pragma once
// A sphere: centre and radius, 16 bytes.
#include "Runtime/Math/Vector3.h"

class Sphere
{
public:
    Vector3f m_Center;
    float m_Radius;

    Sphere() = default;
    constexpr Sphere(const Vector3f& center, float radius)
        : m_Center(center)
        , m_Radius(radius)
    {
    }

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
};

static_assert(sizeof(Sphere) == 16, "a sphere is four floats");
