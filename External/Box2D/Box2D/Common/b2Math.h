#pragma once
// The 2D engine's value types: vectors, rotations, poses and axis-aligned boxes, all of 32-bit
// floats, with the few operations the engine uses on them.
#include <cmath>
#include <cstdint>

// Below this length a vector is too short to be scaled to unit length (it is left as it is), and a
// ray is degenerate.
inline constexpr float b2_epsilon = 1.1920929e-7f;
// The squared-distance floor.
inline constexpr float b2_epsilonSquared = 1.4210855e-14f;
inline constexpr float b2_pi = 3.1415927f;

struct b2Vector
{
    float x, y;

    b2Vector() = default;
    constexpr b2Vector(float inX, float inY)
        : x(inX)
        , y(inY)
    {
    }

    constexpr b2Vector operator-() const { return b2Vector(-x, -y); }
    constexpr b2Vector operator+(const b2Vector& o) const { return b2Vector(x + o.x, y + o.y); }
    constexpr b2Vector operator-(const b2Vector& o) const { return b2Vector(x - o.x, y - o.y); }
    constexpr b2Vector operator*(float s) const { return b2Vector(x * s, y * s); }
    b2Vector& operator+=(const b2Vector& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    b2Vector& operator-=(const b2Vector& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    b2Vector& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const b2Vector& o) const { return x == o.x && y == o.y; }

    float LengthSquared() const { return x * x + y * y; }
    float Length() const { return std::sqrt(x * x + y * y); }
    // Scales the vector to unit length and returns its former length; a vector shorter than
    // b2_epsilon is left as it is (and its length returned).
    float Normalize()
    {
        const float length = Length();
        if (length < b2_epsilon)
            return length;
        const float inverse = 1.0f / length;
        x *= inverse;
        y *= inverse;
        return length;
    }
};

inline constexpr b2Vector operator*(float s, const b2Vector& v)
{
    return b2Vector(s * v.x, s * v.y);
}

inline constexpr float b2Dot(const b2Vector& a, const b2Vector& b)
{
    return a.x * b.x + a.y * b.y;
}

inline constexpr float b2Cross(const b2Vector& a, const b2Vector& b)
{
    return a.x * b.y - a.y * b.x;
}

// The vector turned a quarter turn clockwise, scaled: (s·v.y, −s·v.x).
inline constexpr b2Vector b2Cross(const b2Vector& v, float s)
{
    return b2Vector(s * v.y, -s * v.x);
}

// The vector turned a quarter turn counter-clockwise, scaled: (−s·v.y, s·v.x).
inline constexpr b2Vector b2Cross(float s, const b2Vector& v)
{
    return b2Vector(-s * v.y, s * v.x);
}

inline b2Vector b2Min(const b2Vector& a, const b2Vector& b)
{
    return b2Vector(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y);
}

inline b2Vector b2Max(const b2Vector& a, const b2Vector& b)
{
    return b2Vector(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y);
}

inline float b2DistanceSquared(const b2Vector& a, const b2Vector& b)
{
    return (a - b).LengthSquared();
}

// A rotation kept as the sine and cosine of its angle.
struct b2Rotation
{
    float s, c;

    b2Rotation() = default;
    constexpr b2Rotation(float sine, float cosine)
        : s(sine)
        , c(cosine)
    {
    }
    static b2Rotation FromAngle(float angle) { return b2Rotation(std::sin(angle), std::cos(angle)); }
    static constexpr b2Rotation Identity() { return b2Rotation(0.0f, 1.0f); }
    float Angle() const { return std::atan2(s, c); }
};

// R·v: (c·x − s·y, s·x + c·y).
inline constexpr b2Vector b2Mul(const b2Rotation& q, const b2Vector& v)
{
    return b2Vector(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y);
}

// Rᵀ·v.
inline constexpr b2Vector b2MulT(const b2Rotation& q, const b2Vector& v)
{
    return b2Vector(q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y);
}

// A rigid transform: a local point v maps to position + R·v.
struct b2Pose
{
    b2Vector p;
    b2Rotation q;

    b2Pose() = default;
    constexpr b2Pose(const b2Vector& position, const b2Rotation& rotation)
        : p(position)
        , q(rotation)
    {
    }
    static constexpr b2Pose Identity() { return b2Pose(b2Vector(0.0f, 0.0f), b2Rotation::Identity()); }
    bool IsFinite() const { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(q.s) && std::isfinite(q.c); }
};

inline constexpr b2Vector b2Mul(const b2Pose& pose, const b2Vector& v)
{
    return pose.p + b2Mul(pose.q, v);
}

// The inverse map: Rᵀ·(w − position).
inline constexpr b2Vector b2MulT(const b2Pose& pose, const b2Vector& w)
{
    return b2MulT(pose.q, w - pose.p);
}

// An axis-aligned box: lower corner, upper corner.
struct b2Bounds
{
    b2Vector lower;
    b2Vector upper;

    float Perimeter() const { return 2.0f * ((upper.x - lower.x) + (upper.y - lower.y)); }
    // True when the other box lies within this one (touching sides count as inside).
    bool Contains(const b2Bounds& o) const { return lower.x <= o.lower.x && lower.y <= o.lower.y && o.upper.x <= upper.x && o.upper.y <= upper.y; }
};

inline b2Bounds b2Union(const b2Bounds& a, const b2Bounds& b)
{
    return b2Bounds{b2Min(a.lower, b.lower), b2Max(a.upper, b.upper)};
}

// Boxes that touch overlap.
inline bool b2Overlap(const b2Bounds& a, const b2Bounds& b)
{
    return !(b.lower.x - a.upper.x > 0.0f || b.lower.y - a.upper.y > 0.0f || a.lower.x - b.upper.x > 0.0f || a.lower.y - b.upper.y > 0.0f);
}
