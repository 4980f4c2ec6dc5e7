/*
 * Computes the local position, rotation or scale that a constraint gives its target from the
 * weighted world transforms of its sources. The kernel is a template over a four-wide vector type;
 * its Record function sums and normalises the weights, writes plain rest values if nothing counts,
 * and otherwise hands over to the evaluation for the record's kind. Those evaluations convert
 * world values to the parent's space, blend from the rest value by the record's weight and keep
 * undriven axes at the target's current local values. They combine with what the result already
 * holds, by adding positions and multiplying rotations and scales, so
 * ConstraintJobBatch::PrepareOutputs has to run before the jobs.
 */
#include "Modules/Animation/Constraints/ConstraintEvaluation.h"
#include <cmath>
#include "Modules/Animation/zezazor/Rotation.h"
#include "Modules/Animation/zezazor/math/Float4Ops.h"
#include "Runtime/Math/QuaternionToEulerByOrder.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/TransformPose.h"

namespace
{
using zezazor::math::float3;
using zezazor::math::float4;

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
// Compared with squared lengths, so vectors down to a length of about 1e-15 still count as having
// a direction.
constexpr float kTinySquaredLength = 1e-30f;
// Compared with the weights that Record has prepared, not with squared lengths.
constexpr float kMinSourceWeight = 1e-6f;

// The evaluation over either four-wide build: the SIMD one runs, the scalar one is its reference.
template<typename F>
struct ConstraintKernel
{
    static F Load(const float4& v) { return F::Load(v); }
    // The fourth component is 0, so that sums, crosses and additions to a result leave it neutral.
    static F Load(const Vector3f& v) { return F::Set(v.x, v.y, v.z, 0.0f); }
    static F Load(const Quaternionf& q) { return F::Set(q.x, q.y, q.z, q.w); }
    static float4 Store(F v)
    {
        float4 out;
        v.Store(out);
        return out;
    }
    static Vector3f ToVector3(F v) { return Vector3f(v.X(), v.Y(), v.Z()); }
    static Quaternionf ToQuaternion(F q) { return Quaternionf(q.X(), q.Y(), q.Z(), q.W()); }
    static F Identity() { return F::Set(0.0f, 0.0f, 0.0f, 1.0f); }

    // q / |q| when its squared length is above 1e-30 (NaN is not), else the identity.
    static F NormalizeOrIdentity(F q)
    {
        const float n = Dot4(q, q).X();
        return n > kTinySquaredLength ? zezazor::math::Normalize(q) : Identity();
    }
    // The first three components over their length, or zero when the squared length is not above 1e-30.
    static F NormalizeOrZero3(F v)
    {
        const F xyz = v * F::Set(1.0f, 1.0f, 1.0f, 0.0f);
        const float n = Dot3(xyz, xyz).X();
        return n > kTinySquaredLength ? xyz * ReciprocalSqrt(F::Splat(n)) : F::Splat(0.0f);
    }
    // Without a threshold: a zero vector becomes non-finite.
    static F NormalizeUnguarded3(F v)
    {
        const F xyz = v * F::Set(1.0f, 1.0f, 1.0f, 0.0f);
        // A zero vector gives 0 times infinity, which is NaN. FromTo passes this on, and
        // EvaluateAim relies on NormalizeOrIdentity to turn it into the identity.
        return xyz * F::Splat(1.0f / std::sqrt(Dot3(xyz, xyz).X()));
    }

    // Euler angles (degrees, x, y, z) to the rotation qy·qx·qz, from the polynomial half-angle sine.
    static F QuaternionFromEulerDegrees(F degrees)
    {
        return Load(zezazor::math::EulerToQuaternion(float3(degrees.X(), degrees.Y(), degrees.Z()), kOrderZXY));
    }
    static F QuaternionFromEulerDegrees(const float4& degrees) { return QuaternionFromEulerDegrees(Load(degrees)); }
    // Euler angles (radians) of the rotation order qy·qx·qz.
    static F EulerRadiansOf(F q)
    {
        const Vector4f e = QuaternionToEulerByOrder(ToQuaternion(q), kOrderZXY);
        return F::Set(e.x, e.y, e.z, 0.0f);
    }

    // Component i of a when bit i of the mask is set, else of b (the fourth from b).
    static F SelectAxes(int32_t axes, F a, F b)
    {
        // All bits set is a NaN when read as a float. It serves Select as a bit mask and must not
        // go through arithmetic. For axes 5, x and z come from a and y from b.
        const float on = std::bit_cast<float>(0xFFFFFFFFu);
        const F mask = F::Set((axes & 1) ? on : 0.0f, (axes & 2) ? on : 0.0f, (axes & 4) ? on : 0.0f, 0.0f);
        return Select(mask, a, b);
    }

    // t is not clamped: a weight above 1 goes beyond the end value.
    static F Lerp(F from, F to, float t) { return from + (to - from) * F::Splat(t); }

    // The running blend of rotations: r into the same hemisphere as q, then q moved toward it by f
    // and normalised.
    static F BlendRotation(F q, F r, float f)
    {
        // q and -q are the same rotation. Without the flip, the straight blend of two nearly equal
        // rotations stored with opposite signs would pass close to zero and normalise to something
        // unrelated.
        if (Dot4(q, r).X() < 0.0f)
            r = -r;
        return zezazor::math::Normalize(Lerp(q, r, f));
    }

    // The rest rotation blended toward q by the weight.
    static F BlendFromRest(const ConstraintJobData& record, F q)
    {
        // The weight runs from the rest rotation at 0 to q at 1. The flip is applied to q, which
        // leaves the rest rotation as the fixed end.
        const F rest = QuaternionFromEulerDegrees(record.restRotation);
        if (Dot4(rest, q).X() < 0.0f)
            q = -q;
        return NormalizeOrIdentity(Lerp(rest, q, record.weight));
    }

    // Masks a local rotation against the target's current one in Euler space. The angles go through
    // the conversion even when every axis is driven.
    static F MaskRotation(int32_t axes, F q, const Quaternionf& current)
    {
        const F e = EulerRadiansOf(q);
        // The product of the two constants is not guaranteed to be exactly 1 in float, so dropping
        // the pair could change the last bits of the angles that undriven axes keep.
        const F c = EulerRadiansOf(Load(current)) * F::Splat(kRadiansToDegrees) * F::Splat(kDegreesToRadians);
        return QuaternionFromEulerDegrees(SelectAxes(axes, e, c) * F::Splat(kRadiansToDegrees));
    }

    // The target's local values.
    static const TransformTRS& TargetTRS(const ConstraintJobData& record) { return record.target.hierarchy->localTRS[record.target.index]; }

    // The hierarchy is dereferenced without a check. Sources and the target need one;
    // worldUpObject may have none, so WorldUpDirection tests it first.
    static F WorldPosition(const TransformAccess& access) { return Load(CalculateGlobalPosition(*access.hierarchy, int32_t(access.index))); }
    static F WorldRotation(const TransformAccess& access) { return Load(CalculateGlobalRotation(*access.hierarchy, int32_t(access.index))); }

    // World values into the space of the target's parent (unchanged for a target without one).
    static F PositionToParentSpace(const ConstraintJobData& record, F p)
    {
        return Load(WorldToLocalPosition(*record.target.hierarchy, int32_t(record.target.index), ToVector3(p)));
    }
    static F RotationToParentSpace(const ConstraintJobData& record, F q)
    {
        return Load(WorldToLocalRotation(*record.target.hierarchy, int32_t(record.target.index), ToQuaternion(q)));
    }
    // Multiplied by 1 / a.scale for every ancestor a (0 for a scale component below 1e-9 in magnitude).
    static F ScaleToParentSpace(const ConstraintJobData& record, F s)
    {
        const TransformHierarchy& hierarchy = *record.target.hierarchy;
        // Starts at the parent, so the target's own scale is not divided out. Parents scaled by 2
        // and 4 multiply s by 1/8, and a root target returns s as it came. The loop works per
        // component and ignores rotations between the ancestors.
        for (int32_t a = hierarchy.parentIndices[record.target.index]; a != -1; a = hierarchy.parentIndices[a])
        {
            const float* scale = hierarchy.localTRS[a].scale;
            s = s * zezazor::math::SafeReciprocal(F::Set(scale[0], scale[1], scale[2], 1.0f));
        }
        return s;
    }

    // w needs an entry for each source. The result is a weighted sum without a division, so it is
    // a mean just when the weights add up to 1.
    static F WeightedSourcePosition(const ConstraintJobData& record, const dynamic_array<float>& w)
    {
        F t = F::Splat(0.0f);
        for (size_t k = 0; k < record.sourceTransforms.size(); ++k)
            t = t + F::Splat(w[k]) * WorldPosition(record.sourceTransforms[k]);
        return t;
    }

    // The kind's rest value, plain: no source counts.
    static void WriteRest(const ConstraintJobData& record, ConstraintResult& result, int32_t& writeMask)
    {
        // Assigns the rest value, unlike the evaluations, which combine with the result. Record
        // weight, offsets and axis masks play no part: a position record with only x driven still
        // writes all three rest components. An unknown kind leaves the mask as it was.
        switch (record.kind)
        {
            case kPositionConstraintKind:
                result.position = float4(record.restTranslation.x, record.restTranslation.y, record.restTranslation.z, 0.0f);
                writeMask = kConstraintWritePosition;
                break;
            case kRotationConstraintKind:
            case kAimConstraintKind:
                result.rotation = Store(QuaternionFromEulerDegrees(record.restRotation));
                writeMask = kConstraintWriteRotation;
                break;
            case kScaleConstraintKind:
                result.scale = float4(record.restScale.x, record.restScale.y, record.restScale.z, 0.0f);
                writeMask = kConstraintWriteScale;
                break;
            case kParentConstraintKind:
                result.position = float4(record.restTranslation.x, record.restTranslation.y, record.restTranslation.z, 0.0f);
                result.rotation = Store(QuaternionFromEulerDegrees(record.restRotation));
                writeMask = kConstraintWritePosition | kConstraintWriteRotation;
                break;
            default: break;
        }
    }

    static void EvaluatePosition(const ConstraintJobData& record, const dynamic_array<float>& w, ConstraintResult& result, int32_t& writeMask)
    {
        // The conversion comes before the offset, so the offset is measured along the parent's
        // axes and not the world's.
        F t = PositionToParentSpace(record, WeightedSourcePosition(record, w));
        t = t + Load(record.offsetTranslation);
        const F rest = Load(record.restTranslation);
        // With a rest x of 0, a constrained x of 10 and a weight of 0.25, x becomes 2.5.
        t = Lerp(rest, t, record.weight);
        // Masking comes after the blend, so an undriven axis keeps the target's current value and
        // is not pulled toward rest.
        t = SelectAxes(record.translationAxes, t, Load(TargetTRS(record).GetPosition()));
        result.position = Store(Load(result.position) + t);
        writeMask = kConstraintWritePosition;
    }

    // The constrained local rotation q finished: rest blend, axis mask, onto the result.
    static void FinishRotation(const ConstraintJobData& record, F q, ConstraintResult& result)
    {
        // The rest blend comes first, for the same reason as with positions: axes that are not
        // driven must end at the target's current angles whatever the weight.
        q = MaskRotation(record.rotationAxes, BlendFromRest(record, q), TargetTRS(record).rotation);
        result.rotation = Store(zezazor::math::QuatMul(Load(result.rotation), q));
    }

    static void EvaluateRotation(const ConstraintJobData& record, const dynamic_array<float>& w, ConstraintResult& result, int32_t& writeMask)
    {
        F q = Identity();
        bool first = true;
        for (size_t k = 0; k < record.sourceTransforms.size(); ++k)
        {
            // Tiny and negative weights are passed over. If that happens to all sources, q stays
            // the identity.
            if (w[k] < kMinSourceWeight)
                continue;
            // The first source that counts replaces the identity seed in full, which would
            // otherwise pull the result toward no rotation. Later ones move q by their own weight,
            // so the order matters: 0.5, 0.25 and 0.25 give shares of 0.5625, 0.1875 and 0.25
            // before normalising.
            q = BlendRotation(q, WorldRotation(record.sourceTransforms[k]), first ? 1.0f : w[k]);
            first = false;
        }
        q = NormalizeOrIdentity(q);
        q = RotationToParentSpace(record, q);
        // Multiplied on the right, so the offset turns about the axes of the constrained rotation,
        // not about the parent's.
        q = zezazor::math::QuatMul(q, QuaternionFromEulerDegrees(record.offsetRotation));
        FinishRotation(record, q, result);
        writeMask = kConstraintWriteRotation;
    }

    // Zero for a zero scale, so one source with a flat axis makes that axis of the product zero,
    // whatever SignedPower returns for it.
    static float SignOf(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }

    // sign(m)·2^max(x·log2|m|, -127) with the cheap logarithm and exponential.
    static float SignedPower(float m, float x)
    {
        // Yields the magnitude; EvaluateScale multiplies the signs in itself, by one rule for
        // sources and another for the offset. For m = 4 and x = 0.5 the exponent is about 1 and
        // the result about 2.
        const float e = x * zezazor::math::FastLog2(std::fabs(m));
        return zezazor::math::FastExp2(e < -127.0f ? -127.0f : e);
    }

    static void EvaluateScale(const ConstraintJobData& record, float rawSum, ConstraintResult& result, int32_t& writeMask)
    {
        float s[3] = {1.0f, 1.0f, 1.0f};
        for (size_t k = 0; k < record.sourceTransforms.size(); ++k)
        {
            const TransformAccess& source = record.sourceTransforms[k];
            const Vector3f m = CalculateLossyScale(*source.hierarchy, int32_t(source.index));
            // A weighted geometric mean: scales 4 and 1 with equal weights give 4^0.5 · 1^0.5 = 2,
            // where a sum would give 2.5. It divides by rawSum itself instead of using the
            // prepared weights; Record has already returned if rawSum is zero.
            const float x = record.sourceWeights[k] / rawSum;
            for (int i = 0; i < 3; ++i)
                s[i] *= SignOf((&m.x)[i]) * SignedPower((&m.x)[i], x);
        }
        F scale = ScaleToParentSpace(record, F::Set(s[0], s[1], s[2], 0.0f));
        const size_t n = record.sourceTransforms.size();
        // The offset's exponent is the number of sources over the sum of their weights, so two
        // sources of weight 1 apply it once and two of weight 0.5 apply its square.
        const float y = float(n) / rawSum;
        const float offset[3] = {record.offsetScale.x, record.offsetScale.y, record.offsetScale.z};
        float v[3] = {scale.X(), scale.Y(), scale.Z()};
        for (int i = 0; i < 3; ++i)
        {
            // The sign survives an odd number of sources and is dropped for an even one: an offset
            // of -2 with one source of weight 1 gives about -2, with two such sources about 2.
            const float sigma = (n % 2) == 1 ? SignOf(offset[i]) : 1.0f;
            v[i] *= sigma * SignedPower(offset[i], y);
            // An infinite or NaN component becomes neutral here, before the blend with rest could
            // spread it.
            if (!std::isfinite(v[i]))
                v[i] = 1.0f;
        }
        scale = Lerp(Load(record.restScale), F::Set(v[0], v[1], v[2], 0.0f), record.weight);
        scale = SelectAxes(record.scaleAxes, scale, Load(TargetTRS(record).GetScale()));
        // Multiplied onto the result, so its scale has to start at 1 for the value to arrive
        // unchanged.
        result.scale = Store(Load(result.scale) * scale);
        writeMask = kConstraintWriteScale;
    }

    static void EvaluateParent(const ConstraintJobData& record, const dynamic_array<float>& w, ConstraintResult& result, int32_t& writeMask)
    {
        F position = F::Splat(0.0f);
        F q = Identity();
        bool first = true;
        for (size_t k = 0; k < record.sourceTransforms.size(); ++k)
        {
            // The source's rigid frame: its world position and (normalised) world rotation.
            const F p = WorldPosition(record.sourceTransforms[k]);
            // Normalised because the offset is rotated by it. The source's scale does not enter,
            // so a scaled source does not stretch the offset.
            const F r = NormalizeOrIdentity(WorldRotation(record.sourceTransforms[k]));
            const F offsetRotation = NormalizeOrIdentity(QuaternionFromEulerDegrees(record.sourceRotationOffsets[k]));
            // Added before the weight test below, so a source too light for the rotation still
            // counts in the position. A source at (1, 0, 0) turned 90 degrees about y with the
            // offset (0, 0, 2) contributes (3, 0, 0) at weight 1.
            position = position + F::Splat(w[k]) * (p + zezazor::math::Rotate(r, Load(record.sourceTranslationOffsets[k])));
            if (w[k] < kMinSourceWeight)
                continue;
            // The offset belongs to the source and is applied inside its frame, ahead of the
            // blend; there is no common offset afterwards as in EvaluateRotation.
            q = BlendRotation(q, zezazor::math::QuatMul(r, offsetRotation), first ? 1.0f : w[k]);
            first = false;
        }
        q = NormalizeOrIdentity(q);
        // Both parts are blended in world space first and converted once.
        position = PositionToParentSpace(record, position);
        q = RotationToParentSpace(record, q);

        position = Lerp(Load(record.restTranslation), position, record.weight);
        position = SelectAxes(record.translationAxes, position, Load(TargetTRS(record).GetPosition()));
        result.position = Store(Load(result.position) + position);
        FinishRotation(record, q, result);
        writeMask = kConstraintWritePosition | kConstraintWriteRotation;
    }

    static F WorldUpDirection(const ConstraintJobData& record, F origin)
    {
        F up;
        switch (record.worldUpType)
        {
            // Up points from the target to the object. Without an object, the world origin takes
            // its place.
            case 1: up = (record.worldUpObject.hierarchy != nullptr ? WorldPosition(record.worldUpObject) : F::Splat(0.0f)) - origin; break;
            case 2:
                up = zezazor::math::Rotate(record.worldUpObject.hierarchy != nullptr ? WorldRotation(record.worldUpObject) : Identity(),
                                           Load(record.worldUpVector));
                break;
            case 3: up = Load(record.worldUpVector); break;
            // A zero direction switches the twist off: its part across the aim is zero too, so
            // EvaluateAim keeps the identity twist.
            case 4: up = F::Splat(0.0f); break;
            default: up = F::Set(0.0f, 1.0f, 0.0f, 0.0f); break;
        }
        return NormalizeOrZero3(up);
    }

    // The part of v across d, as a unit vector (zero when too short at either step).
    static F AcrossDirection(F v, F d) { return NormalizeOrZero3(zezazor::math::Cross(NormalizeOrZero3(zezazor::math::Cross(v, d)), d)); }

    static void EvaluateAim(const ConstraintJobData& record, const dynamic_array<float>& w, ConstraintResult& result, int32_t& writeMask)
    {
        const F target = WeightedSourcePosition(record, w);
        // The target's current world position, before this record's result is applied.
        const F origin = WorldPosition(record.target);
        const F d = NormalizeOrZero3(target - origin);
        const F a = NormalizeOrZero3(Load(record.aimVector));
        const F u = NormalizeOrZero3(Load(record.upVector));
        const F up = WorldUpDirection(record, origin);

        // Turns the aim vector onto the direction to the sources. If the target sits on the
        // weighted position, d is zero and the swing is NaN; both across directions then become
        // zero, the twist stays the identity, and the normalisation below makes q the identity.
        const F swing = FromTo(a, d);
        const F v = zezazor::math::Rotate(swing, u);
        // The double cross product gives the negated part: for v = (0, 1, 0) and d = (0, 0, 1) it
        // is (0, -1, 0). Both directions are negated alike, so the rotation between them is
        // unaffected.
        const F upAcross = AcrossDirection(up, d);
        const F vAcross = AcrossDirection(v, d);
        // The twist turns the swung up vector about d onto the wanted up. If the wanted up is zero
        // or runs along d there is nothing to turn to. For opposite directions FromTo picks some
        // axis perpendicular to its input; d replaces it, since a half turn about another axis
        // would move the aim off d.
        F twist = Identity();
        if (Dot3(upAcross, upAcross).X() > 1e-12f)
            twist = FromTo(vAcross, upAcross);
        // A half turn is taken about the aim direction.
        if (std::fabs(twist.W()) <= 1e-6f)
            twist = F::Set(d.X(), d.Y(), d.Z(), twist.W());

        // Swing first, then twist. The order counts, because the twist was measured on the already
        // swung up vector.
        F q = NormalizeOrIdentity(zezazor::math::QuatMul(twist, swing));
        q = RotationToParentSpace(record, q);
        q = NormalizeOrIdentity(zezazor::math::QuatMul(q, QuaternionFromEulerDegrees(record.offsetRotation)));
        FinishRotation(record, q, result);
        writeMask = kConstraintWriteRotation;
    }
    static F FromTo(F fromVector, F toVector)
    {
        const F from = NormalizeUnguarded3(fromVector);
        const F to = NormalizeUnguarded3(toVector);
        const float c = Dot3(from, to).X();
        // Rounding can lift the cosine of equal directions slightly above 1. A NaN fails this test
        // and the next, and so reaches the general formula and comes out as NaN.
        if (c >= 1.0f)
            return Identity();
        // Nearly opposite vectors have a cross product too short to give a reliable axis, so they
        // are treated as a half turn about an axis perpendicular to from.
        if (c <= -0.999999f)
        {
            // For from = (0, 0, 1) this is (0, -1, 0). If from runs along x the product vanishes,
            // and y is used instead.
            F axis = zezazor::math::Cross(F::Set(1.0f, 0.0f, 0.0f, 0.0f), from);
            if (Dot3(axis, axis).X() <= 1e-6f)
                axis = zezazor::math::Cross(F::Set(0.0f, 1.0f, 0.0f, 0.0f), from);
            const float n = Dot3(axis, axis).X();
            if (!(n > kTinySquaredLength))
                return Identity();
            // With w at 0 the unit axis is itself the quaternion of a half turn.
            return axis * F::Set(1.0f, 1.0f, 1.0f, 0.0f) * ReciprocalSqrt(F::Splat(n));
        }
        // The vector part is the axis times the sine and w is 1 plus the cosine, which normalise
        // to the half angle. At 90 degrees both have length 1 and become 0.7071.
        const float w = c + std::sqrt(Dot3(from, from).X() * Dot3(to, to).X());
        const F q = zezazor::math::Cross(from, to) * F::Set(1.0f, 1.0f, 1.0f, 0.0f) + F::Set(0.0f, 0.0f, 0.0f, w);
        return zezazor::math::Normalize(q);
    }

    static void Record(const ConstraintJobData& record, ConstraintResult& result, int32_t& writeMask)
    {
        const size_t count = record.sourceTransforms.size();
        float rawSum = 0.0f;
        for (size_t k = 0; k < record.sourceWeights.size(); ++k)
            rawSum += record.sourceWeights[k];
        // Weights that cancel, such as 1 and -1, also end here. A NaN sum does not, and is dealt
        // with below.
        if (rawSum == 0.0f || count == 0)
        {
            WriteRest(record, result, writeMask);
            return;
        }

        dynamic_array<float> w(kMemTempJobAlloc);
        // Left uninitialised because both branches below fill it completely.
        w.resize_uninitialized(count);
        if (count == 1)
        {
            // A lone source keeps its weight undivided: 0.5 stays 0.5 in position sums, while a
            // rotation takes its first counting source in full. EvaluateScale divides by rawSum
            // and so gets an exponent of 1.
            w[0] = record.sourceWeights[0];
        }
        else
        {
            float total = 0.0f;
            for (size_t k = 0; k < count; ++k)
                total += record.sourceWeights[k];
            // Division would turn a zero or NaN total into unusable weights; zeros make the
            // sources drop out instead. Otherwise weights of 1 and 3 become 0.25 and 0.75.
            const bool none = total == 0.0f || std::isnan(total);
            for (size_t k = 0; k < count; ++k)
                w[k] = none ? 0.0f : record.sourceWeights[k] / total;
        }

        switch (record.kind)
        {
            case kPositionConstraintKind: EvaluatePosition(record, w, result, writeMask); break;
            case kRotationConstraintKind: EvaluateRotation(record, w, result, writeMask); break;
            case kScaleConstraintKind: EvaluateScale(record, rawSum, result, writeMask); break;
            case kParentConstraintKind: EvaluateParent(record, w, result, writeMask); break;
            case kAimConstraintKind: EvaluateAim(record, w, result, writeMask); break;
            default: break;
        }
    }
};
}

ConstraintVector ConstraintFromToRotation(const ConstraintVector& from, const ConstraintVector& to)
{
    // Lengths and fourth components do not matter, since FromTo normalises the first three. A zero
    // vector yields NaN components, so the caller has to rule it out or handle the result.
    typedef ConstraintKernel<zezazor::math::Float4Simd> Kernel;
    return Kernel::Store(Kernel::FromTo(Kernel::Load(from), Kernel::Load(to)));
}

void EvaluateConstraintRecord(const ConstraintJobData& record, ConstraintResult& result, int32_t& writeMask)
{
    ConstraintKernel<zezazor::math::Float4Simd>::Record(record, result, writeMask);
}

void EvaluateConstraintRecordScalar(const ConstraintJobData& record, ConstraintResult& result, int32_t& writeMask)
{
    ConstraintKernel<zezazor::math::Float4Scalar>::Record(record, result, writeMask);
}

void EvaluateConstraintsJob(ConstraintJobBatch* batch, unsigned rangeIndex)
{
    const JobRange& range = batch->ranges[rangeIndex];
    // The relaxed load orders nothing but the count itself. That records and prepared outputs are
    // visible to this thread has to come from the way the job is started.
    const int64_t count = range.itemCount.load(std::memory_order_relaxed);
    // An item touches the result and the mask at its own index, so ranges can run at the same time
    // as long as they do not overlap.
    for (int64_t i = range.firstItem; i < range.firstItem + count; ++i)
        EvaluateConstraintRecord(batch->records[size_t(i)], batch->localResults[size_t(i)], batch->writeMasks[size_t(i)]);
}

void ConstraintJobBatch::PrepareOutputs()
{
    // Cleared first because a resize alone would keep old elements, and the evaluations would then
    // add to or multiply the values of the previous run.
    localResults.clear();
    localResults.resize_initialized(records.size(), ConstraintResult());
    writeMasks.clear();
    // A mask of 0 stays for a record whose kind is not handled, which marks its result as not
    // written.
    writeMasks.resize_initialized(records.size(), 0);
    // Split by the number of records, so this has to be called again whenever records are added or
    // removed.
    rangeCount = SplitWorkIntoJobRanges(ranges, int32_t(records.size()), 1);
}
