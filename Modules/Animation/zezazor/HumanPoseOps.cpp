/*
 * Computes with humanoid poses held as muscle values, finger values, translation offsets and the
 * root and goal transforms. Small visitors walk these groups: ForEachPart picks them by mask bit,
 * while ForEachValue, ForEachOffset and ForEachTransform cover a whole pose, so their callers
 * supply only the arithmetic per element. Averaging several poses needs a fixed order:
 * ClearHumanPose, one AccumulateHumanPose per source, then NormalizeAccumulatedHumanPose with the
 * summed weight. Layering works on deltas, which SubtractHumanPose takes against a reference and
 * AddHumanPose or AddHumanPoseMasked puts back on.
 */
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include <cstring>
#include <utility>
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

namespace zezazor
{
namespace human
{
using skeleton::XForm4;

namespace
{
// Each group starts where the one before ends: 1 + 55 = 56, 56 + 4 = 60, 60 + 2 = 62, and 62 + 21
// = 83 is one past the last bit. A changed count in HumanPose.h has to move the later starts as
// well, or two groups would share bits.
enum
{
    kRootBit = 0,
    kFirstMuscleBit = 1,
    kFirstGoalBit = 56,
    kLeftHandBit = 60,
    kRightHandBit = 61,
    kFirstTDoFBit = 62,
};

HandPose& Hand(HumanPose& pose, int h)
{
    return h == 0 ? pose.m_LeftHandPose : pose.m_RightHandPose;
}
const HandPose& Hand(const HumanPose& pose, int h)
{
    return h == 0 ? pose.m_LeftHandPose : pose.m_RightHandPose;
}

// Calls root(), muscle(i), goal(g), hand(h) and tdof(i) for every part whose mask bit equals
// selected, in bit order.
template<typename Root, typename Muscle, typename Goal, typename HandPart, typename TDoF>
void ForEachPart(const HumanPoseMask& mask, bool selected, Root root, Muscle muscle, Goal goal, HandPart hand, TDoF tdof)
{
    // With selected false the same walk visits the clear bits, so one call with true and one with
    // false on the same mask together reach each part exactly once.
    if (mask.Test(kRootBit) == selected)
        root();
    for (int i = 0; i < kBodyDoFCount; ++i)
        if (mask.Test(kFirstMuscleBit + i) == selected)
            muscle(i);
    for (int g = 0; g < kGoalCount; ++g)
        if (mask.Test(kFirstGoalBit + g) == selected)
            goal(g);
    for (int h = 0; h < 2; ++h)
        if (mask.Test(kLeftHandBit + h) == selected)
            hand(h);
    for (int i = 0; i < kTDoFCount; ++i)
        if (mask.Test(kFirstTDoFBit + i) == selected)
            tdof(i);
}

// Calls op(destination value, a's value, b's value) for every muscle and both hands' finger
// values; the destination may be a or b.
template<typename Op>
void ForEachValue(HumanPose& destination, const HumanPose& a, const HumanPose& b, Op op)
{
    // The operations passed in take both inputs by value and write one slot at a time, which is
    // what lets the destination be one of the inputs.
    for (int i = 0; i < kBodyDoFCount; ++i)
        op(destination.m_DoFArray[i], a.m_DoFArray[i], b.m_DoFArray[i]);
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < kHandDoFCount; ++i)
            op(Hand(destination, h).m_DoFArray[i], Hand(a, h).m_DoFArray[i], Hand(b, h).m_DoFArray[i]);
}

// Calls op(destination xform, source xform) for each goal and the root.
template<typename Op>
void ForEachTransform(HumanPose& destination, const HumanPose& source, Op op)
{
    // op gets references, so when destination and source are the same pose it has to load a field
    // before storing to it.
    for (int g = 0; g < kGoalCount; ++g)
        op(destination.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X);
    op(destination.m_RootX, source.m_RootX);
}

// The same for every translation offset.
template<typename Op>
void ForEachOffset(HumanPose& destination, const HumanPose& a, const HumanPose& b, Op op)
{
    for (int i = 0; i < kTDoFCount; ++i)
        op(destination.m_TDoFArray[i], a.m_TDoFArray[i], b.m_TDoFArray[i]);
}

void ClearFingers(HandPose& hand)
{
    memset(hand.m_DoFArray, 0, sizeof(hand.m_DoFArray));
}

// The hands' grab transforms and their four single floats are left alone, so ResetHumanPose and
// ClearHumanPose keep them too.
void ClearValuesAndOffsets(HumanPose& pose)
{
    memset(pose.m_DoFArray, 0, sizeof(pose.m_DoFArray));
    ClearFingers(pose.m_LeftHandPose);
    ClearFingers(pose.m_RightHandPose);
    for (float3& offset : pose.m_TDoFArray)
        offset = float3(0.0f, 0.0f, 0.0f);
}

// Scales the tangent of the half angle by k, not the angle itself, and so needs no trigonometry. A
// 90 degree turn about x, (0.707, 0, 0, 0.707), with k = 0.5 becomes (0.354, 0, 0, 0.707),
// normalised (0.447, 0, 0, 0.894), which is about 53 degrees. A half turn has w = 0 and stays a
// half turn for any k above 0.
template<typename F>
F ScaledRotation(F q, float k)
{
    return math::Normalize(q * F::Set(k, k, k, 1.0f));
}
}

bool MaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    // Goal 0 is the left foot and goal 1 the right, the pair that MirrorHumanPose exchanges.
    return mask.Test(kFirstGoalBit);
}

bool MaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return mask.Test(kFirstGoalBit + 1);
}

void InitHandPose(HandPose& hand)
{
    hand.m_GrabX = skeleton::IdentityXForm();
    ClearFingers(hand);
    hand.m_Override = hand.m_CloseOpen = hand.m_InOut = hand.m_Grab = 0.0f;
}

void CopyHandPoseFingers(const HandPose& source, HandPose& destination)
{
    memcpy(destination.m_DoFArray, source.m_DoFArray, sizeof(source.m_DoFArray));
}

void ResetHumanPose(HumanPose& pose)
{
    pose.m_RootX = skeleton::IdentityXForm();
    pose.m_LookAtPosition = float3(0.0f, 0.0f, 0.0f);
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = skeleton::IdentityXForm();
    ClearValuesAndOffsets(pose);
}

void InitHumanPose(HumanPose& pose)
{
    // The reset keeps goal weights, hints and the hands' extra fields, so the lines below set
    // those; together they leave no field with an earlier value.
    ResetHumanPose(pose);
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0.0f;
        goal.m_HintT = float3(0.0f, 0.0f, 0.0f);
    }
    InitHandPose(pose.m_LeftHandPose);
    InitHandPose(pose.m_RightHandPose);
}

void ClearHumanPose(HumanPose& pose)
{
    xform cleared = skeleton::IdentityXForm();
    // A zero quaternion is the neutral start for a sum; an identity here would count as one more
    // source of weight 1. It is not a usable rotation until NormalizeAccumulatedHumanPose has run.
    cleared.q = float4(0.0f, 0.0f, 0.0f, 0.0f);
    pose.m_RootX = cleared;
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = cleared;
    ClearValuesAndOffsets(pose);
}

void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool musclesOnly)
{
    // Goals are copied whole, with their weights and hints, whereas CopySelectedParts takes only
    // their transforms. The hands' grab transforms and four floats stay the destination's in both
    // modes.
    if (!musclesOnly)
    {
        destination.m_RootX = source.m_RootX;
        destination.m_LookAtPosition = source.m_LookAtPosition;
        destination.m_LookAtWeight = source.m_LookAtWeight;
        for (int g = 0; g < kGoalCount; ++g)
            destination.m_GoalArray[g] = source.m_GoalArray[g];
    }
    memcpy(destination.m_DoFArray, source.m_DoFArray, sizeof(source.m_DoFArray));
    CopyHandPoseFingers(source.m_LeftHandPose, destination.m_LeftHandPose);
    CopyHandPoseFingers(source.m_RightHandPose, destination.m_RightHandPose);
    memcpy(destination.m_TDoFArray, source.m_TDoFArray, sizeof(source.m_TDoFArray));
}

// Look-at, goal weights, hints and the hands' extra fields have no mask bit and are never reset
// here.
void ResetUnmaskedHumanPose(HumanPose& pose, const HumanPoseMask& mask)
{
    ForEachPart(
        mask,
        false,
        [&] { pose.m_RootX = skeleton::IdentityXForm(); },
        [&](int i) { pose.m_DoFArray[i] = 0.0f; },
        [&](int g) { pose.m_GoalArray[g].m_X = skeleton::IdentityXForm(); },
        [&](int h) { ClearFingers(Hand(pose, h)); },
        [&](int i) { pose.m_TDoFArray[i] = float3(0.0f, 0.0f, 0.0f); });
}

namespace
{
// The selected parts of source copied whole into destination.
void CopySelectedParts(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    ForEachPart(
        mask,
        true,
        [&] { destination.m_RootX = source.m_RootX; },
        [&](int i) { destination.m_DoFArray[i] = source.m_DoFArray[i]; },
        [&](int g) { destination.m_GoalArray[g].m_X = source.m_GoalArray[g].m_X; },
        [&](int h) { CopyHandPoseFingers(Hand(source, h), Hand(destination, h)); },
        [&](int i) { destination.m_TDoFArray[i] = source.m_TDoFArray[i]; });
}

// Compares whole words, so a mask with an extra bit set above 82 does not count as full.
bool IsFullMask(const HumanPoseMask& mask)
{
    const HumanPoseMask full = FullHumanPoseMask();
    return mask.m_Words[0] == full.m_Words[0] && mask.m_Words[1] == full.m_Words[1] && mask.m_Words[2] == full.m_Words[2];
}
}

void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    // Only this path brings over look-at and the goals' weights and hints. With a single bit
    // cleared, the destination keeps its own.
    if (IsFullMask(mask))
    {
        CopyHumanPose(destination, source, false);
        return;
    }
    CopySelectedParts(destination, source, mask);
    // Touches only the clear bits, so nothing that was just copied is lost.
    ResetUnmaskedHumanPose(destination, mask);
}

// The base is the left factor, so the delta acts in the base's own frame, which is the frame
// SubtractHumanPose expresses it in. Both factors are loaded before the store, so destination may
// be either input.
template<typename F>
void AddHumanPose(HumanPose& destination, const HumanPose& base, const HumanPose& delta)
{
    for (int g = 0; g < kGoalCount; ++g)
        XFormMul(XForm4<F>::Load(base.m_GoalArray[g].m_X), XForm4<F>::Load(delta.m_GoalArray[g].m_X)).Store(destination.m_GoalArray[g].m_X);
    XFormMul(XForm4<F>::Load(base.m_RootX), XForm4<F>::Load(delta.m_RootX)).Store(destination.m_RootX);
    ForEachValue(destination, base, delta, [](float& d, float b, float e) { d = b + e; });
    ForEachOffset(destination, base, delta, [](float3& d, const float3& b, const float3& e) { (F::Load(b) + F::Load(e)).Store(d); });
}

template<typename F>
void SubtractHumanPose(HumanPose& destination, const HumanPose& pose, const HumanPose& reference)
{
    // The offset between the two positions is turned into the reference's frame. With the
    // reference at (1, 0, 0) turned 90 degrees about z and the pose at (1, 2, 0), the offset (0,
    // 2, 0) becomes (2, 0, 0). The conjugate serves as the inverse only for unit rotations.
    const auto inverseCompose = [](const xform& p, const xform& r, xform& out) {
        const F conjugate = math::Conjugate(F::Load(r.q));
        math::Rotate(conjugate, F::Load(p.t) - F::Load(r.t)).Store(out.t);
        math::QuatMul(conjugate, F::Load(p.q)).Store(out.q);
        // A difference in scale is not recorded.
        F::Splat(1.0f).Store(out.s);
    };
    for (int g = 0; g < kGoalCount; ++g)
        inverseCompose(pose.m_GoalArray[g].m_X, reference.m_GoalArray[g].m_X, destination.m_GoalArray[g].m_X);
    inverseCompose(pose.m_RootX, reference.m_RootX, destination.m_RootX);
    ForEachValue(destination, pose, reference, [](float& d, float p, float r) { d = p - r; });
    ForEachOffset(destination, pose, reference, [](float3& d, const float3& p, const float3& r) { (F::Load(p) - F::Load(r)).Store(d); });
}

template<typename F>
void ScaleHumanPose(HumanPose& destination, const HumanPose& source, float k)
{
    ForEachTransform(destination, source, [k](xform& d, const xform& s) {
        (F::Load(s.t) * F::Splat(k)).Store(d.t);
        ScaledRotation(F::Load(s.q), k).Store(d.q);
        // The scale is set to 1 instead of being multiplied by k, as a delta's neutral scale is 1,
        // not 0.
        F::Splat(1.0f).Store(d.s);
    });
    // The visitor wants two inputs, so source is passed twice and the last argument ignored.
    ForEachValue(destination, source, source, [k](float& d, float s, float) { d = k * s; });
    ForEachOffset(destination, source, source, [k](float3& d, const float3& s, const float3&) { (F::Load(s) * F::Splat(k)).Store(d); });
}

// Adds one weighted source to a pose that ClearHumanPose has prepared. Rotations are summed as
// plain four-component vectors and are not of unit length until normalised; scales are not touched
// and keep the 1 set by the clear.
template<typename F>
void AccumulateHumanPose(HumanPose& accumulator, const HumanPose& source, float w)
{
    ForEachValue(accumulator, source, source, [w](float& d, float s, float) { d += w * s; });
    ForEachOffset(accumulator, source, source, [w](float3& d, const float3& s, const float3&) { (F::Load(d) + F::Splat(w) * F::Load(s)).Store(d); });
    const F weight = F::Splat(w);
    ForEachTransform(accumulator, source, [&](xform& d, const xform& s) {
        (F::Load(d.t) + weight * F::Load(s.t)).Store(d.t);
        // The sign bit of the dot product applied to the term: opposite signs do not cancel.
        const F q = F::Load(d.q), sq = F::Load(s.q);
        (q + SignXor(weight * sq, Dot4(sq, q))).Store(d.q);
    });
}

// Only rotations change here. Translations, muscle values and offsets stay plain weighted sums, so
// a total weight below 1 leaves them nearer to 0, just as the identity share draws rotations
// towards no turn.
template<typename F>
void NormalizeAccumulatedHumanPose(HumanPose& accumulator, float totalWeight)
{
    // A total of 0.75 adds 0.25 to w. A total of 0 adds 1, which turns a cleared accumulator into
    // the identity instead of normalising a zero vector. Totals above 1 add nothing, since
    // normalising alone removes the excess.
    float missing = 1.0f - totalWeight;
    missing = missing < 0.0f ? 0.0f : (missing > 1.0f ? 1.0f : missing);
    const F identityShare = F::Set(0.0f, 0.0f, 0.0f, missing);
    ForEachTransform(accumulator, accumulator, [&](xform& d, const xform&) { math::Normalize(F::Load(d.q) + identityShare).Store(d.q); });
}

template<typename F>
void BlendHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float w)
{
    if (w <= 0.0f)
        return;
    // From 1 upwards the parts are copied exactly, so a weight above 1 never extrapolates past the
    // source.
    if (w >= 1.0f)
    {
        CopySelectedParts(destination, source, mask);
        return;
    }
    const F weight = F::Splat(w);
    // With w = 0.25, a value of 10 moves towards 30 as 0.75 × 10 + 0.25 × 30 = 15.
    const auto blendValue = [w](float& d, float s) { d = (1.0f - w) * d + w * s; };
    const auto blendTransform = [&](xform& d, const xform& s) {
        const F t = F::Load(d.t), q = F::Load(d.q), scale = F::Load(d.s);
        (t + weight * (F::Load(s.t) - t)).Store(d.t);
        F target = F::Load(s.q);
        // q and -q are the same rotation; flipping the target when the dot product is negative
        // makes the blend take the shorter way round.
        if (Dot4(target, q).X() < 0.0f)
            target = -target;
        // A straight blend followed by normalising: exact halfway at w = 0.5, and only close to an
        // even turn at other weights.
        math::Normalize(q + weight * (target - q)).Store(d.q);
        (scale + weight * (F::Load(s.s) - scale)).Store(d.s);
    };
    ForEachPart(
        mask,
        true,
        [&] { blendTransform(destination.m_RootX, source.m_RootX); },
        [&](int i) { blendValue(destination.m_DoFArray[i], source.m_DoFArray[i]); },
        [&](int g) { blendTransform(destination.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X); },
        [&](int h) {
            for (int i = 0; i < kHandDoFCount; ++i)
                blendValue(Hand(destination, h).m_DoFArray[i], Hand(source, h).m_DoFArray[i]);
        },
        [&](int i) {
            const F d = F::Load(destination.m_TDoFArray[i]);
            (F::Splat(1.0f - w) * d + weight * F::Load(source.m_TDoFArray[i])).Store(destination.m_TDoFArray[i]);
        });
}

// Layers a delta on top of what is there. Unlike the blend, k has no upper limit, so 2 applies the
// delta twice over for values and offsets. The destination's scale stays, and the source's is not
// used.
template<typename F>
void AddHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float k)
{
    // Written as a negation so that a NaN weight returns too.
    if (!(k > 0.0f))
        return;
    const F weight = F::Splat(k);
    const auto layerTransform = [&](xform& d, const xform& s) {
        // The delta's translation is weighted, then scaled and turned by the destination's
        // transform. With destination x = 1, scale 2 and no rotation, a delta of 0.5 at k = 0.5
        // gives 1 + 2 × 0.25 = 1.5.
        const F q = F::Load(d.q);
        (F::Load(d.t) + math::Rotate(q, F::Load(d.s) * (weight * F::Load(s.t)))).Store(d.t);
        math::QuatMul(q, ScaledRotation(F::Load(s.q), k)).Store(d.q);
    };
    ForEachPart(
        mask,
        true,
        [&] { layerTransform(destination.m_RootX, source.m_RootX); },
        [&](int i) { destination.m_DoFArray[i] += k * source.m_DoFArray[i]; },
        [&](int g) { layerTransform(destination.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X); },
        [&](int h) {
            for (int i = 0; i < kHandDoFCount; ++i)
                Hand(destination, h).m_DoFArray[i] += k * Hand(source, h).m_DoFArray[i];
        },
        [&](int i) { (F::Load(destination.m_TDoFArray[i]) + weight * F::Load(source.m_TDoFArray[i])).Store(destination.m_TDoFArray[i]); });
}

// Reflects the pose across the plane x = 0. Limb and finger values trade sides without a sign
// change, while the 21 values of the body's middle stay in place and some change sign. Look-at,
// goal weights, hints and the hands' extra fields are not mirrored. With unit rotations a second
// call restores the pose, apart from rounding.
template<typename F>
void MirrorHumanPose(HumanPose& pose)
{
    // Body, neck, head, eyes and jaw: front-back, nod, down-up and close stay; the rest flips.
    const float bodySigns[21] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int i = 0; i < 21; ++i)
        pose.m_DoFArray[i] *= bodySigns[i];
    // Arms (37-45 with 46-54), then legs (21-28 with 29-36).
    for (int i = 0; i < 9; ++i)
        std::swap(pose.m_DoFArray[37 + i], pose.m_DoFArray[46 + i]);
    for (int i = 0; i < 8; ++i)
        std::swap(pose.m_DoFArray[21 + i], pose.m_DoFArray[29 + i]);
    // Only the transforms trade places; weights and hints stay with their goal index.
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);

    const F positionMirror = F::Set(-1.0f, 1.0f, 1.0f, 0.0f);
    // Reflecting in x keeps turns about x and reverses those about y and z, so 30 degrees about y
    // becomes -30.
    const F rotationMirror = F::Set(1.0f, -1.0f, -1.0f, 1.0f);
    // A half turn about y for the feet and about z for the hands after the mirror.
    const F footTurn = F::Set(0.0f, 1.0f, 0.0f, 0.0f);
    const F handTurn = F::Set(0.0f, 0.0f, 1.0f, 0.0f);
    for (int g = 0; g < kGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        (F::Load(x.t) * positionMirror).Store(x.t);
        // The half turn is the right factor, so it applies in the goal's own frame. Goals 0 and 1
        // are the feet, 2 and 3 the hands.
        math::Normalize(math::QuatMul(F::Load(x.q) * rotationMirror, g < 2 ? footTurn : handTurn)).Store(x.q);
    }
    (F::Load(pose.m_RootX.t) * positionMirror).Store(pose.m_RootX.t);
    (F::Load(pose.m_RootX.q) * rotationMirror).Store(pose.m_RootX.q);

    for (int i = 0; i < kHandDoFCount; ++i)
        std::swap(pose.m_LeftHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i]);
    for (float3& offset : pose.m_TDoFArray)
        (F::Load(offset) * positionMirror).Store(offset);
    // Offsets 13 to 16 trade with 17 to 20, and below 5 to 8 with 9 to 12; 0 to 4 have no partner
    // and only have x negated.
    for (int i = 0; i < 4; ++i)
        std::swap(pose.m_TDoFArray[13 + i], pose.m_TDoFArray[17 + i]);
    for (int i = 0; i < 4; ++i)
        std::swap(pose.m_TDoFArray[5 + i], pose.m_TDoFArray[9 + i]);
}

// The template bodies exist only in this source file, so other units can link only to what is
// instantiated here. A new template operation needs its own line in this list.
#define ZEZAZOR_HUMAN_POSE_OPS(F)                                                                                                                    \
    template void AddHumanPose<F>(HumanPose&, const HumanPose&, const HumanPose&);                                                                   \
    template void SubtractHumanPose<F>(HumanPose&, const HumanPose&, const HumanPose&);                                                              \
    template void ScaleHumanPose<F>(HumanPose&, const HumanPose&, float);                                                                            \
    template void AccumulateHumanPose<F>(HumanPose&, const HumanPose&, float);                                                                       \
    template void NormalizeAccumulatedHumanPose<F>(HumanPose&, float);                                                                               \
    template void BlendHumanPoseMasked<F>(HumanPose&, const HumanPose&, const HumanPoseMask&, float);                                                \
    template void AddHumanPoseMasked<F>(HumanPose&, const HumanPose&, const HumanPoseMask&, float);                                                  \
    template void MirrorHumanPose<F>(HumanPose&);
// One expansion per arithmetic; a further arithmetic type needs another.
ZEZAZOR_HUMAN_POSE_OPS(math::Float4Simd)
ZEZAZOR_HUMAN_POSE_OPS(math::Float4Scalar)
#undef ZEZAZOR_HUMAN_POSE_OPS
}
}
