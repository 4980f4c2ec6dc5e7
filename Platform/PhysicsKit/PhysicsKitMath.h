/*
 * Does the small vector algebra that positions and turns solids: PxTransform combines a PxQuat
 * rotation with a PxVec3 translation, and its methods reduce to PxQuat's rotate and rotateInv,
 * which in turn use the cross product. Rotation comes first, translation second, and inverses undo
 * them in reverse. Inverses rely on unit quaternions, since they use the conjugate; no product
 * renormalizes, so rounding builds up over long chains until getNormalized is called. The types
 * hold plain values and share no state.
 */
#pragma once
// The physics kit's value types: vectors, quaternions, rigid transforms and boxes, in single precision.
#include <cmath>
#include <cstdint>

namespace physx
{
typedef float PxReal;
typedef uint8_t PxU8;
typedef uint16_t PxU16;
typedef uint32_t PxU32;
typedef int32_t PxI32;

struct PxVec3
{
    float x = 0, y = 0, z = 0;
    constexpr PxVec3() = default;
    constexpr PxVec3(float a, float b, float c)
        : x(a)
        , y(b)
        , z(c)
    {
    }
    explicit constexpr PxVec3(float a)
        : x(a)
        , y(a)
        , z(a)
    {
    }
    // Any index other than 0 or 1 selects z; the range is not checked.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    PxVec3 operator+(const PxVec3& o) const { return PxVec3(x + o.x, y + o.y, z + o.z); }
    PxVec3 operator-(const PxVec3& o) const { return PxVec3(x - o.x, y - o.y, z - o.z); }
    PxVec3 operator-() const { return PxVec3(-x, -y, -z); }
    PxVec3 operator*(float s) const { return PxVec3(x * s, y * s, z * s); }
    PxVec3& operator+=(const PxVec3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    PxVec3& operator-=(const PxVec3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    // The factor is taken by value, so scaling a vector by one of its own components stays correct
    // while x changes.
    PxVec3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const PxVec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const PxVec3& o) const { return !(*this == o); }
    float dot(const PxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    PxVec3 cross(const PxVec3& o) const { return PxVec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    PxVec3 multiply(const PxVec3& o) const { return PxVec3(x * o.x, y * o.y, z * o.z); }
    float magnitudeSquared() const { return dot(*this); }
    // The length, also of a vector whose squared length passes the float's range.
    float magnitude() const
    {
        const float m = magnitudeSquared();
        // Squares overflow once the length passes about 1.8e19. Infinite or NaN vectors leave here
        // too, so only finite ones are rescaled.
        if (m <= 3.4e38f || !isFinite())
            return std::sqrt(m);
        const float largest = std::fmax(std::fabs(x), std::fmax(std::fabs(y), std::fabs(z)));
        // Dividing by the largest component brings the squared length to about 3 at most, so the
        // recursion ends after one step. (3e20, 4e20, 0) becomes (0.75, 1, 0) of length 1.25,
        // giving 5e20.
        return (*this * (1.0f / largest)).magnitude() * largest;
    }
    PxVec3 getNormalized() const
    {
        const float m = magnitudeSquared();
        // A zero vector, or one so short that its squares underflow to 0, yields the zero vector,
        // so callers needing a direction must test for it.
        if (m <= 3.4e38f || !isFinite())
            return m > 0 ? *this * (1.0f / std::sqrt(m)) : PxVec3(0, 0, 0);
        const float largest = std::fmax(std::fabs(x), std::fmax(std::fabs(y), std::fabs(z)));
        return (*this * (1.0f / largest)).getNormalized();
    }
    PxVec3 abs() const { return PxVec3(std::fabs(x), std::fabs(y), std::fabs(z)); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

inline PxVec3 operator*(float s, const PxVec3& v)
{
    return v * s;
}

struct PxQuat
{
    float x = 0, y = 0, z = 0, w = 1;
    constexpr PxQuat() = default;
    constexpr PxQuat(float a, float b, float c, float d)
        : x(a)
        , y(b)
        , z(c)
        , w(d)
    {
    }
    // A turn of the angle (radians) about the unit axis.
    PxQuat(float angle, const PxVec3& axis)
    {
        // The axis must be unit length for the result to be unit. A quarter turn about z gives
        // roughly (0, 0, 0.7071, 0.7071).
        const float s = std::sin(angle * 0.5f);
        x = axis.x * s;
        y = axis.y * s;
        z = axis.z * s;
        w = std::cos(angle * 0.5f);
    }
    float magnitudeSquared() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(magnitudeSquared()); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    // Unit within the kit's tolerance (1e-4 on the length).
    bool isUnit() const { return isFinite() && std::fabs(magnitude() - 1.0f) < 1e-4f; }
    // Looser than isUnit: a length of 1.005 passes here and fails there.
    bool isSane() const { return isFinite() && std::fabs(magnitude() - 1.0f) < 1e-2f; }
    PxQuat getNormalized() const
    {
        const float m = magnitude();
        // A zero or NaN length falls back to the identity rotation.
        return m > 0 ? PxQuat(x / m, y / m, z / m, w / m) : PxQuat();
    }
    PxQuat getConjugate() const { return PxQuat(-x, -y, -z, w); }
    PxVec3 getImaginaryPart() const { return PxVec3(x, y, z); }
    // The right operand turns first: (a * b).rotate(v) equals a.rotate(b.rotate(v)).
    PxQuat operator*(const PxQuat& q) const
    {
        return PxQuat(w * q.x + q.w * x + y * q.z - q.y * z,
                      w * q.y + q.w * y + z * q.x - q.z * x,
                      w * q.z + q.w * z + x * q.y - q.x * y,
                      w * q.w - x * q.x - y * q.y - z * q.z);
    }
    // Compares components exactly, so q and -q differ although they give the same rotation.
    bool operator==(const PxQuat& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    PxVec3 rotate(const PxVec3& v) const
    {
        const PxVec3 u(x, y, z);
        // Two cross products replace the full product q v q^-1, which holds only for a unit q. For
        // a quarter turn about z and v = (1, 0, 0), t is (0, 1.414, 0), t * w adds (0, 1, 0) and u
        // x t adds (-1, 0, 0), leaving (0, 1, 0).
        const PxVec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    PxVec3 rotateInv(const PxVec3& v) const { return getConjugate().rotate(v); }
    PxVec3 getBasisVector0() const { return rotate(PxVec3(1, 0, 0)); }
    PxVec3 getBasisVector1() const { return rotate(PxVec3(0, 1, 0)); }
    PxVec3 getBasisVector2() const { return rotate(PxVec3(0, 0, 1)); }
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    constexpr PxTransform() = default;
    explicit constexpr PxTransform(const PxVec3& position)
        : q()
        , p(position)
    {
    }
    constexpr PxTransform(const PxVec3& position, const PxQuat& rotation)
        : q(rotation)
        , p(position)
    {
    }
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    PxVec3 transformInv(const PxVec3& v) const { return q.rotateInv(v - p); }
    // Applies o first, then this pose, so a child's local pose goes on the right.
    PxTransform operator*(const PxTransform& o) const { return PxTransform(q.rotate(o.p) + p, q * o.q); }
    PxTransform getInverse() const { return PxTransform(q.rotateInv(-p), q.getConjugate()); }
    // Expresses o in this pose's frame: a.transformInv(a * b) gives b back, up to rounding.
    PxTransform transformInv(const PxTransform& o) const { return getInverse() * o; }
    bool isFinite() const { return p.isFinite() && q.isFinite(); }
    // Finite with a unit rotation: the poses the kit accepts.
    bool isValid() const { return p.isFinite() && q.isUnit(); }
    bool operator==(const PxTransform& o) const { return p == o.p && q == o.q; }
};

// A default box is the single point at the origin, not an empty box.
struct PxBounds3
{
    PxVec3 minimum, maximum;
    bool intersects(const PxBounds3& b) const
    {
        // Boxes that merely touch count as meeting, as [0, 1] and [1, 2] do. A NaN bound fails its
        // comparisons and so never separates the boxes.
        return !(b.minimum.x > maximum.x || minimum.x > b.maximum.x || b.minimum.y > maximum.y || minimum.y > b.maximum.y ||
                 b.minimum.z > maximum.z || minimum.z > b.maximum.z);
    }
    PxVec3 getCenter() const { return (minimum + maximum) * 0.5f; }
    // Half the size per axis: from -1 to 3 the centre is 1 and the extent 2.
    PxVec3 getExtents() const { return (maximum - minimum) * 0.5f; }
};
} // namespace physx
