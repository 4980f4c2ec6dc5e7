/*
 * Holds a pair of floats with uninitialised default construction and exact, tolerance-free
 * equality.
 */
#pragma once
// Two-component float vector.

struct Vector2f
{
    float x, y;

    Vector2f() = default;
    constexpr Vector2f(float inX, float inY)
        : x(inX)
        , y(inY)
    {
    }

    constexpr bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
};
