#pragma once
// Rotations as unit quaternions (x, y, z vector part, w scalar part) and their conversions to
// matrices and Euler angles. No routine renormalises its input unless it says so.
#include <cstdint>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct Quaternionf
{
    float x, y, z, w;

    static constexpr const char* kSerializedTypeName = "Quaternionf";
    static constexpr const char* kSerializedFieldNames[4] = {"x", "y", "z", "w"};

    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW)
        : x(inX)
        , y(inY)
        , z(inZ)
        , w(inW)
    {
    }

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    constexpr Quaternionf operator+(const Quaternionf& o) const { return Quaternionf(x + o.x, y + o.y, z + o.z, w + o.w); }
    constexpr Quaternionf operator-(const Quaternionf& o) const { return Quaternionf(x - o.x, y - o.y, z - o.z, w - o.w); }
    constexpr Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
    constexpr Quaternionf operator*(float s) const { return Quaternionf(x * s, y * s, z * s, w * s); }
    constexpr bool operator==(const Quaternionf& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

inline constexpr Quaternionf kQuaternionIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// Hamilton product a·b (b is applied first when rotating).
inline constexpr Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline constexpr float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline constexpr Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}
float Magnitude(const Quaternionf& q);
// R·v with the rotation matrix of the unit quaternion q.
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);

// The order in which the three axis rotations are applied to a vector (the letters name the axes
// in order of application). Serialized as "m_RotationOrder" of animation curves.
enum RotationOrder : int32_t
{
    kOrderXYZ = 0, // qz·qy·qx
    kOrderXZY = 1, // qy·qz·qx
    kOrderYZX = 2, // qx·qz·qy
    kOrderYXZ = 3, // qz·qx·qy
    kOrderZXY = 4, // qy·qx·qz, the engine's default
    kOrderZYX = 5, // qx·qy·qz
    kRotationOrderCount = 6,
    kRotationOrderDefault = kOrderZXY,
};

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out);
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
void Matrix4x4ToQuaternion(const Matrix4x4f& m, Quaternionf& q);

// Euler angles are radians about x, y and z. Only the six orders above are accepted.
Quaternionf EulerToQuaternion(const Vector3f& euler, RotationOrder order = kRotationOrderDefault);
// On gimbal lock the angle of the axis applied first becomes 0.
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order = kRotationOrderDefault);

// t is not clamped; the result of the sine formula is not renormalised.
Quaternionf QuaternionSlerp(const Quaternionf& q1, const Quaternionf& q2, float t);

// Columns of out become right, up and forward. False when no orthonormal basis could be built
// (out is the identity for a short forward or a forward parallel to up).
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out);
// q is written only on success.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& q);

// The rotation turning the unit vector from into the unit vector to.
void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out);
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);

// Spherical interpolation of directions with the length interpolated linearly; t is not clamped.
Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t);
Vector3f AnyPerpendicularUnitVector(const Vector3f& n);
// Unit vector of v without overflow; components not above epsilon count as 0.
Vector3f NormalizeByLargestComponent(const Vector3f& v, float& outInverseLength, float epsilon);
