/*
 * Converts rotations between quaternions, matrices, Euler angles in radians and pairs of
 * directions, and interpolates quaternions and vectors. Both matrix writers share one entry
 * computation, and vector rotation goes through the 3x3 form. In the other direction, look
 * rotations and from-to rotations are first built as matrices and then passed to
 * MatrixToQuaternion. The functions keep no state between calls, and the quaternion formulas
 * expect unit input unless they normalise it themselves.
 */
#include "Runtime/Math/Quaternion.h"
#include <algorithm>
#include <cmath>

float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}

namespace
{
// The nine rotation matrix entries of q, m[row][column], with the products formed doubling first.
struct RotationEntries
{
    float m[3][3];
};

// The matrix acts on column vectors. A quarter turn about z, q = (0, 0, 0.7071, 0.7071), gives zz
// = wz = 1, so m[0][0] = 0 and m[1][0] = 1: the x axis goes to y. The diagonal uses 1 - ..., which
// holds only for unit length; another length gives a matrix that is not a rotation.
RotationEntries ComputeRotation(const Quaternionf& q)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    RotationEntries r;
    r.m[0][0] = 1.0f - (yy + zz);
    r.m[1][0] = xy + wz;
    r.m[2][0] = xz - wy;
    r.m[0][1] = xy - wz;
    r.m[1][1] = 1.0f - (xx + zz);
    r.m[2][1] = yz + wx;
    r.m[0][2] = xz + wy;
    r.m[1][2] = yz - wx;
    r.m[2][2] = 1.0f - (xx + yy);
    return r;
}

// Rounding can push a sine slightly past ±1, where asin returns NaN.
float ClampedAsin(float v)
{
    return std::asin(std::clamp(v, -1.0f, 1.0f));
}
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out)
{
    const RotationEntries r = ComputeRotation(q);
    // The identity supplies the fourth row and column, which the loop doesn't write.
    out = kMatrix4x4Identity;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            out.Get(row, column) = r.m[row][column];
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out)
{
    const RotationEntries r = ComputeRotation(q);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            out.Get(row, column) = r.m[row][column];
}

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    return m.MultiplyVector3(v);
}

// Expects a rotation matrix. Each branch takes a square root for one component and divides by it
// to get the others, so the branches exist to keep that divisor well away from zero.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        // For a unit quaternion the trace is 4w² - 1, so s = 2w, and a positive trace makes s
        // greater than 1. The second s is 1 / (4w), which turns differences such as m21 - m12 =
        // 4wx into x, y and z.
        float s = std::sqrt(trace + 1.0f);
        q.w = 0.5f * s;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // With w small, the largest diagonal entry marks the largest of x, y and z. The cyclic
        // order i, j, k keeps the sign of w right. A half turn about x, diag(1, -1, -1), gives i =
        // 0 and s = √4 = 2, hence q = (1, 0, 0, 0).
        static constexpr int kNext[3] = {1, 2, 0};
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = 0.5f * s;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    // Removes the length error left by rounding or by a matrix that is slightly off orthonormal.
    const float length = Magnitude(q);
    q.x /= length;
    q.y /= length;
    q.z /= length;
    q.w /= length;
}

void Matrix4x4ToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    MatrixToQuaternion(Matrix3x3f(m), q);
}

// Builds one half-angle quaternion per axis and multiplies them so that the axis named first acts
// first, as the rightmost factor: kOrderXYZ turns about x, then y, then z. An unknown order gives
// the identity.
Quaternionf EulerToQuaternion(const Vector3f& euler, RotationOrder order)
{
    const Quaternionf qx(std::sin(euler.x * 0.5f), 0.0f, 0.0f, std::cos(euler.x * 0.5f));
    const Quaternionf qy(0.0f, std::sin(euler.y * 0.5f), 0.0f, std::cos(euler.y * 0.5f));
    const Quaternionf qz(0.0f, 0.0f, std::sin(euler.z * 0.5f), std::cos(euler.z * 0.5f));
    switch (order)
    {
        case kOrderXYZ: return (qz * qy) * qx;
        case kOrderXZY: return (qy * qz) * qx;
        case kOrderYZX: return (qx * qz) * qy;
        case kOrderYXZ: return (qz * qx) * qy;
        case kOrderZXY: return (qy * qx) * qz;
        case kOrderZYX: return (qx * qy) * qz;
        default: return kQuaternionIdentity;
    }
}

// Undoes EulerToQuaternion for the same order. In each case 2t is the matrix entry equal to plus
// or minus the sine of the middle angle, and the outer angles come from atan2 on entries that
// share the middle angle's cosine. The middle angle therefore lies in [-π/2, π/2]. Example for
// kOrderXYZ: 30° about y is (0, 0.2588, 0, 0.9659), so t = -0.25 and e.y = -asin(-0.5) = 30°.
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    const float xy = x * y, xz = x * z, yz = y * z;
    const float xw = x * w, yw = y * w, zw = z * w;
    // Corresponds to a sine of 0.999998, about 0.11° from a right angle. Beyond it both atan2
    // arguments approach zero and the outer angles can't be separated.
    const float kGimbalThreshold = 0.499999f;

    Vector3f e;
    float t;
    switch (order)
    {
        case kOrderXYZ:
            t = xz - yw;
            e.y = -ClampedAsin(2.0f * t);
            if (std::fabs(t) < kGimbalThreshold)
            {
                e.x = std::atan2(2.0f * (yz + xw), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (xy + zw), ww + xx - yy - zz);
            }
            else
            {
                // In gimbal lock the outer axes coincide, so every case sets the angle applied
                // first to 0 and gives the whole turn to the one applied last. The products
                // contain t or its negative as a factor, whose sign lets one expression serve both
                // +90° and -90°.
                e.x = 0.0f;
                e.z = std::atan2((xz - yw) * (xw - yz) + (yz + xw) * (xz + yw), (yz + xw) * (xw - yz) - (xz - yw) * (xz + yw));
            }
            return e;
        case kOrderXZY:
            t = xy + zw;
            e.z = ClampedAsin(2.0f * t);
            if (std::fabs(t) < kGimbalThreshold)
            {
                e.x = std::atan2(2.0f * (xw - yz), ww - xx + yy - zz);
                e.y = std::atan2(2.0f * (yw - xz), ww + xx - yy - zz);
            }
            else
            {
                e.x = 0.0f;
                e.y = std::atan2((xy + zw) * (yz + xw) + (xw - yz) * (xy - zw), (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw));
            }
            return e;
        case kOrderYZX:
            t = xy - zw;
            e.z = -ClampedAsin(2.0f * t);
            if (std::fabs(t) < kGimbalThreshold)
            {
                e.x = std::atan2(2.0f * (yz + xw), ww - xx + yy - zz);
                e.y = std::atan2(2.0f * (xz + yw), ww + xx - yy - zz);
            }
            else
            {
                e.y = 0.0f;
                e.x = std::atan2((xy - zw) * (yw - xz) + (xz + yw) * (xy + zw), (xz + yw) * (yw - xz) - (xy - zw) * (xy + zw));
            }
            return e;
        case kOrderYXZ:
            t = yz + xw;
            e.x = ClampedAsin(2.0f * t);
            if (std::fabs(t) < kGimbalThreshold)
            {
                e.y = std::atan2(2.0f * (yw - xz), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (zw - xy), ww - xx + yy - zz);
            }
            else
            {
                e.y = 0.0f;
                e.z = std::atan2((yz + xw) * (xz + yw) + (yw - xz) * (yz - xw), (yw - xz) * (xz + yw) - (yz + xw) * (yz - xw));
            }
            return e;
        case kOrderZXY:
            t = yz - xw;
            e.x = -ClampedAsin(2.0f * t);
            if (std::fabs(t) < kGimbalThreshold)
            {
                e.y = std::atan2(2.0f * (xz + yw), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (xy + zw), ww - xx + yy - zz);
            }
            else
            {
                e.z = 0.0f;
                e.y = std::atan2((xy + zw) * (yz + xw) + (xw - yz) * (xy - zw), (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw));
            }
            return e;
        case kOrderZYX:
            t = xz + yw;
            e.y = ClampedAsin(2.0f * t);
            if (std::fabs(t) < kGimbalThreshold)
            {
                e.x = std::atan2(2.0f * (xw - yz), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (zw - xy), ww + xx - yy - zz);
            }
            else
            {
                e.z = 0.0f;
                e.x = std::atan2((xz + yw) * (xy + zw) + (zw - xy) * (xz - yw), (zw - xy) * (xy + zw) - (xz + yw) * (xz - yw));
            }
            return e;
        default: return kVector3Zero;
    }
}

// Expects unit quaternions; t isn't clamped, so values outside [0, 1] extrapolate.
Quaternionf QuaternionSlerp(const Quaternionf& q1, const Quaternionf& q2In, float t)
{
    float d = Dot(q1, q2In);
    Quaternionf q2 = q2In;
    if (d < 0.0f)
    {
        // q and -q are the same rotation; flipping one end makes the blend take the shorter arc.
        q2 = -q2In;
        d = -d;
    }
    if (d < 0.95f)
    {
        // The weights are sin(tθ) / sin θ and sin((1 - t)θ) / sin θ. For θ = 90° and t = 0.5 both
        // are 0.7071.
        const float theta = std::acos(d);
        const float invSin = 1.0f / std::sin(theta);
        return (q2 * std::sin(t * theta) + q1 * std::sin((1.0f - t) * theta)) * invSin;
    }
    // Close together, sin θ nears zero and the division above would lose precision or fail at θ =
    // 0. A straight blend is nearly the same there, but falls short of unit length and is
    // rescaled.
    const Quaternionf blend = q1 + (q2 - q1) * t;
    return blend * (1.0f / Magnitude(blend));
}

// Forward becomes the z axis exactly, while up only fixes the roll around it. Neither needs unit
// length.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < 1e-5f)
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f z = forward / forwardLength;
    // The cross product vanishes when up is zero or parallel to forward, which leaves the roll
    // undefined; this is the second rejected case.
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (xLength < 1e-5f)
    {
        out.SetIdentity();
        return false;
    }
    x = x / xLength;
    // z and x are perpendicular unit vectors, so y is already unit length apart from rounding.
    const Vector3f y = Cross(z, x);
    if (std::fabs(SqrMagnitude(y) - 1.0f) > 1e-6f)
        return false;
    out.SetBasisColumns(x, y, z);
    return true;
}

// On failure q keeps its previous value.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& q)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    MatrixToQuaternion(m, q);
    return true;
}

// Both inputs must be unit vectors, because their dot product e is used directly as the cosine of
// the angle. The general formula divides by |from × to|², which vanishes for equal and for
// opposite directions, so those are handled first.
void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out)
{
    const float kEpsilon = 1e-6f;
    const float e = Dot(from, to);
    if (static_cast<double>(e) > 1.0 - static_cast<double>(kEpsilon))
    {
        out.SetIdentity();
        return;
    }
    if (static_cast<double>(e) < -1.0 + static_cast<double>(kEpsilon))
    {
        // This vector is perpendicular to from but vanishes when from lies along x; the
        // replacement is perpendicular too and has length 1 in that case.
        Vector3f left(0.0f, from.z, -from.y);
        if (SqrMagnitude(left) < kEpsilon)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = left * (1.0f / Magnitude(left));
        const Vector3f up = Cross(left, from);
        // up, from and left are orthonormal. Keeping up and negating the other two is a half turn
        // about up, which sends from to -from.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                out.Get(row, column) = up[row] * up[column] - from[row] * from[column] - left[row] * left[column];
        return;
    }
    const Vector3f v = Cross(from, to);
    // Rodrigues' formula without trigonometry: e on the diagonal, h·v·vᵀ, and the cross product
    // matrix of v. From x to y, e = 0, v = (0, 0, 1) and h = 1, so entry (1, 0) is 1 and x lands
    // on y.
    const float h = (1.0f - e) / Dot(v, v);
    const float hvx = h * v.x;
    const float hvxy = hvx * v.y, hvxz = hvx * v.z, hvyz = h * v.y * v.z;
    out.Get(0, 0) = e + hvx * v.x;
    out.Get(0, 1) = hvxy - v.z;
    out.Get(0, 2) = hvxz + v.y;
    out.Get(1, 0) = hvxy + v.z;
    out.Get(1, 1) = e + h * v.y * v.y;
    out.Get(1, 2) = hvyz - v.x;
    out.Get(2, 0) = hvxz - v.y;
    out.Get(2, 1) = hvyz + v.x;
    out.Get(2, 2) = e + h * v.z * v.z;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    FromToRotation(from, to, m);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

// Turns the direction along the arc and interpolates the length linearly. From (2, 0, 0) to (0, 4,
// 0) at t = 0.5 the direction turns 45° and the length is 3, giving about (2.12, 2.12, 0). Plain
// interpolation takes over where a direction is undefined or the two nearly agree.
Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a);
    const float lb = Magnitude(b);
    const Vector3f linear = a * (1.0f - t) + b * t;
    if (la < 1e-5f || lb < 1e-5f)
        return linear;
    const float c = Dot(a, b) / (la * lb);
    if (c > 0.99999f)
        return linear;
    const Vector3f aUnit = a / la;
    Vector3f axis;
    float angle;
    if (c < -0.99999f)
    {
        // Opposite vectors have no usable cross product, so the half turn goes about an arbitrary
        // perpendicular axis.
        axis = AnyPerpendicularUnitVector(aUnit);
        angle = t * 3.14159274f;
    }
    else
    {
        const Vector3f n = Cross(a, b);
        axis = n / Magnitude(n);
        angle = std::acos(c) * t;
    }
    Matrix3x3f r;
    r.SetAxisAngle(axis, angle);
    return r.MultiplyVector3(aUnit) * ((1.0f - t) * la + t * lb);
}

// For unit n, the branch picks a pair of components whose squares sum to at least about 0.5, so
// the reciprocal root stays bounded. (0, 0, 1) gives (0, -1, 0).
Vector3f AnyPerpendicularUnitVector(const Vector3f& n)
{
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

// Divides by the largest component before squaring, so very large or small vectors don't overflow
// or underflow in the squares. For (3, 0, 4) with a small epsilon, m = 4, the ratios are 0.75 and
// 0, and h = 1 / √1.5625 = 0.8. The result is (0.6, 0, 0.8) with inverse length 0.8 / 4 = 0.2.
Vector3f NormalizeByLargestComponent(const Vector3f& v, float& outInverseLength, float epsilon)
{
    Vector3f c = v;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(c[i]) <= epsilon)
            c[i] = 0.0f;

    int largest = std::fabs(c.y) > std::fabs(c.x) ? 1 : 0;
    if (std::fabs(c.z) > std::fabs(c[largest]))
        largest = 2;
    const float m = std::fabs(c[largest]);
    // The comparisons above are strict, so a vector whose components were all zeroed keeps index
    // 0. It yields the y axis, and the inverse length 0 tells the caller that there was no
    // direction.
    if (largest == 0 && m <= 0.0f)
    {
        outInverseLength = 0.0f;
        return kVector3AxisY;
    }
    const int a = (largest + 1) % 3;
    const int b = (largest + 2) % 3;
    const float ra = c[a] / m;
    const float rb = c[b] / m;
    const float h = 1.0f / std::sqrt(1.0f + ra * ra + rb * rb);
    Vector3f result;
    result[a] = ra * h;
    result[b] = rb * h;
    // m is an absolute value, so the ratios carry their own signs, but the largest component needs
    // its sign put back.
    result[largest] = c[largest] < 0.0f ? -h : h;
    outInverseLength = h / m;
    return result;
}
