/*
 * Converts between a joint's local rotation and three values normalised by its limits, using a
 * frame stored per joint. Set-up derives that frame from a global reference pose: m_PostQ carries
 * the bone basis into node space, and m_PreQ does the same on the parent's side. Writing builds a
 * joint rotation t from the values and stores m_PreQ · t · conjugate(m_PostQ); reading removes the
 * two frames and undoes the steps in reverse. Alignment needs m_PostQ alone, to find the bone
 * direction. Set-up has to run, or the axes be filled otherwise, before the frames mean anything.
 */
#include "Modules/Animation/zezazor/SkeletonAxes.h"
#include <cmath>
#include "Runtime/Math/QuaternionToEulerByOrder.h"

namespace zezazor
{
namespace skeleton
{
namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kBasisEpsilon = 1e-15f;
constexpr float kSmallW = 0.000001f;
constexpr float kPi = 3.1415927f;
// Slightly below π/2, so the cosine of a clamped half angle stays above 0 and its tangent finite,
// at about a million.
constexpr float kHalfAngleLimit = 1.5707954f;

template<typename F>
F LastLane(float w)
{
    return F::Set(0.0f, 0.0f, 0.0f, w);
}

template<typename F>
F Normalize3(F v)
{
    // The vector must not be zero; basisFrom tests the length before it calls this.
    return v * ReciprocalSqrt(Dot3(v, v));
}

template<typename F>
float4 ToFloat4(F v)
{
    float4 out;
    v.Store(out);
    return out;
}

// The fixed bone direction of a selector (never 0 here).
template<typename F>
F DirectionOf(int32_t selector)
{
    switch (selector)
    {
        case 1: return F::Set(1.0f, 0.0f, 0.0f, 0.0f);
        case 2: return F::Set(0.0f, 1.0f, 0.0f, 0.0f);
        case 3: return F::Set(0.0f, 0.0f, 1.0f, 0.0f);
        case -1: return F::Set(-1.0f, 0.0f, 0.0f, 0.0f);
        case -2: return F::Set(0.0f, -1.0f, 0.0f, 0.0f);
        default: return F::Set(0.0f, 0.0f, -1.0f, 0.0f);
    }
}

// The first column of q's rotation matrix.
template<typename F>
F XAxis(F q)
{
    // Holds for a unit quaternion only, which is why the callers normalise first.
    const float x = q.X(), y = q.Y(), z = q.Z(), w = q.W();
    return F::Set(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f);
}

// Angle per component from a normalised value: |min|·v below 0 (v itself for a positive
// minimum, 0 for a zero one), max·v from 0 on (v for a negative maximum, 0 for a zero one).
// With inverse limits the same selection divides an angle by its limit.
template<typename F>
F ScaleByLimits(F v, F minimum, F maximum)
{
    const F zero = F::Splat(0.0f);
    // With limits of -40° and 60°, v = -0.5 gives 40 · -0.5 = -20° and v = 0.5 gives 30°. An
    // inverse limit keeps the sign of the limit, so reading selects the same case as writing.
    const F below = Select(Less(minimum, zero), Abs(minimum) * v, Select(Less(zero, minimum), v, zero));
    const F above = Select(Less(zero, maximum), maximum * v, Select(Less(maximum, zero), v, zero));
    return Select(Less(v, zero), below, above);
}

// h = r / r.w, by 0.000001 instead when |r.w| is below it.
template<typename F>
F HalfTangents(F r)
{
    // Near a half turn w approaches 0. The substitute keeps the quotient finite, and twice its arc
    // tangent then comes out close to π.
    const float w = std::fabs(r.W()) < kSmallW ? kSmallW : r.W();
    return r * Reciprocal(F::Splat(w));
}

// The rotation Rz(v.z)·Ry(v.y)·Rx(v.x) of the raw angles.
template<typename F>
F RotationZYX(F v)
{
    F s, c;
    math::SinCos(v * F::Splat(0.5f), s, c);
    const F rx = F::Set(s.X(), 0.0f, 0.0f, c.X());
    const F ry = F::Set(0.0f, s.Y(), 0.0f, c.Y());
    const F rz = F::Set(0.0f, 0.0f, s.Z(), c.Z());
    // The rightmost factor acts first: x, then y, then z.
    return math::QuatMul(math::QuatMul(rz, ry), rx);
}
}

template<typename F>
float4 SetupSkeletonAxes(Skeleton& skeleton, const SkeletonPose& global, const SkeletonAxesInfo& info, int32_t node, int32_t child, int32_t side,
                         float lengthFactor)
{
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId == -1)
        return float4(lengthFactor, lengthFactor, lengthFactor, lengthFactor);
    Axes& axes = skeleton.m_AxesArray[axesId];
    (F::Load(info.m_Min) * F::Splat(kDegreesToRadians)).Store(axes.m_Limit.m_Min);
    (F::Load(info.m_Max) * F::Splat(kDegreesToRadians)).Store(axes.m_Limit.m_Max);
    // On side 0 the x and z signs are mirrored and y is kept.
    const F sign = F::Load(info.m_Sgn);
    (side != 0 ? sign : sign * F::Set(-1.0f, 1.0f, -1.0f, 1.0f)).Store(axes.m_Sgn);
    axes.m_Type = info.m_Type;

    const F mainAxis = F::Load(info.m_MainAxis) * F::Set(1.0f, 1.0f, 1.0f, 0.0f);
    F x = F::Set(1.0f, 0.0f, 0.0f, 0.0f), y = F::Set(0.0f, 1.0f, 0.0f, 0.0f), z = F::Set(0.0f, 0.0f, 1.0f, 0.0f);
    float m = 1.0f;
    // Builds an orthonormal basis with x along direction and y perpendicular to both direction and
    // the main axis. When direction is too short or parallel to the main axis it returns false
    // before any assignment, so the previous basis survives.
    const auto basisFrom = [&](F direction, float length) {
        const F second = math::Cross(mainAxis, direction);
        if (!(length > kBasisEpsilon && math::Length3(second) > kBasisEpsilon))
            return false;
        x = direction * Reciprocal(F::Splat(length));
        y = Normalize3(second);
        z = math::Cross(x, y);
        return true;
    };
    if (child != -1)
    {
        // lengthFactor scales the vector here and multiplies m again below, so it enters m_Length
        // squared. A negative factor also reverses the bone direction.
        const F v = (F::Load(global.m_X[child].t) - F::Load(global.m_X[node].t)) * F::Splat(lengthFactor) * F::Set(1.0f, 1.0f, 1.0f, 0.0f);
        m = math::Length3(v);
        // Without a usable basis the measured length is dropped as well, and m_Length becomes
        // |lengthFactor|.
        if (!basisFrom(v, m))
            m = 1.0f;
    }
    // A selector replaces the basis taken from the child, but m still holds the child's distance.
    if (info.m_Direction != 0)
        basisFrom(DirectionOf<F>(info.m_Direction), 1.0f);
    axes.m_Length = std::fabs(lengthFactor) * m;

    const F basis = QuaternionFromBasis(x, y, z);
    const F nodeRotation = F::Load(global.m_X[node].q);
    // Chosen so that node rotation · m_PostQ gives back the basis.
    math::Normalize(math::QuatMul(math::Conjugate(nodeRotation), basis)).Store(axes.m_PostQ);
    F pre = math::Normalize(F::Load(info.m_PreQ));
    if (side == 0)
        pre = pre * F::Set(1.0f, 1.0f, 1.0f, -1.0f);
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    const F parentRotation = parent == -1 ? F::Load(math::kIdentityQuaternion) : F::Load(global.m_X[parent].q);
    // With an identity pre-rotation, t = identity makes m_PreQ · conjugate(m_PostQ) the node's
    // local rotation in the reference pose, so zero values reproduce that pose.
    math::Normalize(math::QuatMul(math::QuatMul(math::Conjugate(parentRotation), pre), basis)).Store(axes.m_PreQ);
    return axes.m_PreQ;
}

template<typename F>
float4 GetSkeletonNodeDoF(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const F q = F::Load(local.m_X[node].q);
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId == -1)
    {
        const F h = HalfTangents(q);
        return float4(h.X(), h.Y(), h.Z(), 1.0f);
    }
    const Axes& axes = skeleton.m_AxesArray[axesId];
    // Solves the setter's product for t. Normalising also cancels any small length error in the
    // stored frames.
    const F r = math::Normalize(math::QuatMul(math::QuatMul(math::Conjugate(F::Load(axes.m_PreQ)), q), F::Load(axes.m_PostQ)));
    F angles;
    if (axes.m_Type == 3)
    {
        const Vector4f euler = QuaternionToEulerByOrder(Quaternionf(r.X(), r.Y(), r.Z(), r.W()), 0);
        angles = F::Set(euler.x, euler.y, euler.z, 0.0f);
    }
    else
    {
        const F h = HalfTangents(r);
        const float a = h.X(), b = h.Y(), c = h.Z();
        // Types 1 and 2 separate the twist a about x from the swing (b, c). For type 1 the setter
        // wrote y = b + a·c and z = c - a·b, so y - z·a = b·(1 + a²), and dividing by d recovers
        // b. For example a = 1, b = 0.5, c = 0 is written as (1, 0.5, -0.5) and read as b = (0.5 +
        // 0.5) / 2 = 0.5.
        const float d = 1.0f + a * a;
        F v = F::Set(a, b, c, 0.0f);
        if (axes.m_Type == 1)
            v = F::Set(a, (b - c * a) / d, (c + b * a) / d, 0.0f);
        else if (axes.m_Type == 2)
            v = F::Set(a, (b + c * a) / d, (c - b * a) / d, 0.0f);
        // Signs come off after the twist is separated, because the setter applies them before
        // combining the two.
        v = SignXor(v, F::Load(axes.m_Sgn));
        angles = F::Set(2.0f * std::atan(v.X()), 2.0f * std::atan(v.Y()), 2.0f * std::atan(v.Z()), 0.0f);
    }
    const F minimum = F::Load(axes.m_Limit.m_Min);
    const F maximum = F::Load(axes.m_Limit.m_Max);
    // α / |min| and α / max are the angles scaled by the inverse limits on the chosen side.
    const F inverseMin = Select(Equal(minimum, F::Splat(0.0f)), minimum, Reciprocal(minimum));
    const F inverseMax = Select(Equal(maximum, F::Splat(0.0f)), maximum, Reciprocal(maximum));
    return ToFloat4(ScaleByLimits(angles, inverseMin, inverseMax) * F::Set(1.0f, 1.0f, 1.0f, 0.0f));
}

template<typename F>
void SetSkeletonNodeDoF(const Skeleton& skeleton, SkeletonPose& local, const float4* values, int32_t node)
{
    // Read before local is written.
    const F v = F::Load(*values);
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId == -1)
    {
        math::Normalize(F::Set(v.X(), v.Y(), v.Z(), 1.0f)).Store(local.m_X[node].q);
        return;
    }
    const Axes& axes = skeleton.m_AxesArray[axesId];
    F t;
    // Type 3 takes radians here, while the getter still divides by the limits, so a value read
    // from such a node is not the one to write back.
    if (axes.m_Type == 3)
        t = RotationZYX(v);
    else
    {
        const F angle = ScaleByLimits(v, F::Load(axes.m_Limit.m_Min), F::Load(axes.m_Limit.m_Max));
        // Wrapped into (-π, π] on the magnitude, the sign given back; halved and kept inside ±π/2.
        const F magnitude = Abs(angle) + F::Splat(kPi);
        const F twoPi = F::Splat(2.0f * kPi);
        // For 270°: 270 + 180 = 450, less 360 is 90, less 180 is -90°. For -270° the magnitude
        // gives the same -90°, and the sign turns it into 90°.
        const F wrapped = SignXor(magnitude - twoPi * Floor(magnitude * F::Splat(1.0f / (2.0f * kPi))) - F::Splat(kPi), angle);
        const F half = Min(Max(wrapped * F::Splat(0.5f), F::Splat(-kHalfAngleLimit)), F::Splat(kHalfAngleLimit));
        F s, c;
        math::SinCos(half, s, c);
        const F o = SignXor(s * Reciprocal(c), F::Load(axes.m_Sgn));
        const float a = o.X(), b = o.Y(), cz = o.Z();
        // As quaternion products, type 1 is (0, b, c, 1) · (a, 0, 0, 1), with the twist acting
        // first, and type 2 has the factors swapped. Any other type uses the three half tangents
        // directly.
        if (axes.m_Type == 1)
            t = F::Set(a, b + a * cz, cz - a * b, 1.0f);
        else if (axes.m_Type == 2)
            t = F::Set(a, b - a * cz, cz + a * b, 1.0f);
        else
            t = F::Set(a, b, cz, 1.0f);
    }
    t = math::Normalize(t);
    const F q = math::QuatMul(math::QuatMul(F::Load(axes.m_PreQ), t), math::Conjugate(F::Load(axes.m_PostQ)));
    math::Normalize(q).Store(local.m_X[node].q);
}

template<typename F>
float4 AlignSkeletonNodeRotation(const Skeleton& skeleton, const float4* reference, float4* rotation, int32_t node)
{
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId == -1)
        return *rotation;
    const F post = F::Load(skeleton.m_AxesArray[axesId].m_PostQ);
    const F o = F::Load(*rotation);
    const F a = XAxis(math::Normalize(math::QuatMul(F::Load(*reference), post)));
    const F b = XAxis(math::Normalize(math::QuatMul(o, post)));
    // Opposite directions turn half about an axis perpendicular to them.
    const F s = math::ShortestRotation(b, a);
    // Multiplying on the left turns the bone direction b by s, which takes it to a. The product is
    // stored without normalising.
    const float4 turned = ToFloat4(math::QuatMul(s, o));
    *rotation = turned;
    return turned;
}

// The templates are defined in this source file, so callers can link only against the
// instantiations listed here. A further arithmetic type, or a new template of this kind, needs its
// own line.
#define ZEZAZOR_SKELETON_AXES_OPS(F)                                                                                                                 \
    template float4 SetupSkeletonAxes<F>(Skeleton&, const SkeletonPose&, const SkeletonAxesInfo&, int32_t, int32_t, int32_t, float);                 \
    template float4 GetSkeletonNodeDoF<F>(const Skeleton&, const SkeletonPose&, int32_t);                                                            \
    template void SetSkeletonNodeDoF<F>(const Skeleton&, SkeletonPose&, const float4*, int32_t);                                                     \
    template float4 AlignSkeletonNodeRotation<F>(const Skeleton&, const float4*, float4*, int32_t);
ZEZAZOR_SKELETON_AXES_OPS(math::Float4Simd)
ZEZAZOR_SKELETON_AXES_OPS(math::Float4Scalar)
#undef ZEZAZOR_SKELETON_AXES_OPS
}
}
