/*
 * Holds four floats with uninitialised default construction, exact equality and index access that
 * relies on the components being adjacent, for indices 0 to 3.
 */
#pragma once
// Four-component float vector.

struct Vector4f
{
    float x, y, z, w;

    Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW)
        : x(inX)
        , y(inY)
        , z(inZ)
        , w(inW)
    {
    }

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    constexpr bool operator==(const Vector4f& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};
