/*
 * Provides componentwise arithmetic on three floats, plus the dot and cross products and lengths
 * built on it. Most operations are constexpr and return new values, so the constants at the end
 * are compile-time objects. Only the compound assignments and the mutable index operator change a
 * vector in place.
 */
#pragma once
// Three-component float vector, the shared vector type of the math library.
#include <cmath>
#include <limits>

struct Vector3f
{
    float x, y, z;

    // Serialized field names, in order.
    static constexpr const char* kSerializedFieldNames[3] = {"x", "y", "z"};

    // A plain "Vector3f v;" leaves the components uninitialised, while "Vector3f()" zeroes them.
    Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ)
        : x(inX)
        , y(inY)
        , z(inZ)
    {
    }

    // Counts on x, y and z lying next to each other in this order; i must be 0 to 2.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    constexpr Vector3f operator+(const Vector3f& o) const { return Vector3f(x + o.x, y + o.y, z + o.z); }
    constexpr Vector3f operator-(const Vector3f& o) const { return Vector3f(x - o.x, y - o.y, z - o.z); }
    constexpr Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    constexpr Vector3f operator*(float s) const { return Vector3f(x * s, y * s, z * s); }
    constexpr Vector3f operator/(float s) const { return Vector3f(x / s, y / s, z / s); }
    Vector3f& operator+=(const Vector3f& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Exact comparison: 0 equals -0, and a vector holding a NaN is unequal even to itself.
    constexpr bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
};

inline constexpr Vector3f operator*(float s, const Vector3f& v)
{
    return v * s;
}
inline constexpr float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The order of the arguments sets the sign: X cross Y gives (0, 0, 1), Y cross X gives (0, 0, -1).
inline constexpr Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Avoids the square root, which is enough for comparing lengths.
inline constexpr float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}
inline constexpr Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}

inline constexpr Vector3f kVector3Zero(0.0f, 0.0f, 0.0f);
inline constexpr Vector3f kVector3One(1.0f, 1.0f, 1.0f);
inline constexpr Vector3f kVector3Infinity(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                           std::numeric_limits<float>::infinity());
inline constexpr Vector3f kVector3AxisX(1.0f, 0.0f, 0.0f);
inline constexpr Vector3f kVector3AxisY(0.0f, 1.0f, 0.0f);
inline constexpr Vector3f kVector3AxisZ(0.0f, 0.0f, 1.0f);
