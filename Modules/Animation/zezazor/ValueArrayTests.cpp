/*
 * Checks value arrays, which keep animated values in one column per type, and the conversion of
 * Euler angles to quaternions, mostly against numbers worked out by hand. The value array tests
 * build a Values object from a list of types; it fixes the column layout, hands out arrays, masks
 * and weights of that layout and frees them when the test ends. A test then fills a few entries,
 * calls one of the blend, accumulate, clip, delta, map or pose functions and compares the columns.
 * Several tests make a second call on the result of the first, so the order of calls within them
 * matters.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Modules/Animation/ClipMuscleConstant.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/Rotation.h"
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Modules/Animation/zezazor/ValueArray.h"
#include "Modules/Animation/zezazor/ZezazorTestSupport.h"

using namespace zezazor;
using namespace zezazor::animation;

namespace
{
// A constant of the given value types, each entry indexed within its column in order.
class Values
{
public:
    // Builds the constant in two passes: the entry count is fixed at creation, then each entry
    // gets an id, a type and an index in its column. For {float, trigger, bool} the ids are 1000,
    // 1001 and 1002 and the indices 0, 0 and 1, because the trigger takes the first bool slot.
    explicit Values(std::initializer_list<uint32_t> types)
        : m_Heap(kMemAnimation)
    {
        m_Constant = CreateValueArrayConstant(kNoValueType, static_cast<uint32_t>(types.size()), m_Heap);
        uint32_t next[11] = {};
        uint32_t i = 0;
        for (uint32_t type : types)
        {
            // Triggers draw their index from the bool counter while the entry itself keeps the
            // trigger type. With a counter of their own, a trigger and a bool would both get index
            // 0 and overwrite each other in the shared column.
            const uint32_t column = type == kTriggerType ? kBoolType : type;
            // A type value with no counter in next gets index 0, so the array is not indexed past
            // its end.
            m_Constant->m_ValueArray[i] = ValueConstant{1000 + i, type, column < 11 ? next[column]++ : 0};
            ++i;
        }
    }
    // Everything handed out goes back to the heap here, in the destructor body, which runs before
    // the members and so while m_Heap still exists. References obtained from Array, Mask or
    // Weights must not outlive this object.
    ~Values()
    {
        for (ValueArray* values : m_Arrays)
            DestroyBlob(values, m_Heap);
        for (ValueArrayMask* mask : m_Masks)
            DestroyValueArrayMask(mask, m_Heap);
        for (ValueArrayWeight* weights : m_Weights)
            DestroyValueArrayWeight(weights, m_Heap);
        DestroyValueArrayConstant(m_Constant, m_Heap);
    }
    // The vector holds pointers, so a reference returned earlier stays valid when later calls make
    // the vector grow.
    ValueArray& Array() { return *m_Arrays.emplace_back(CreateValueArray(*m_Constant, m_Heap)); }
    // Every entry of the new mask is set to the given value, so tests can begin with all entries
    // present or none and then change single ones.
    ValueArrayMask& Mask(bool value)
    {
        ValueArrayMask& mask = *m_Masks.emplace_back(CreateValueArrayMask(*m_Constant, m_Heap));
        SetValueArrayMask(mask, value);
        return mask;
    }
    ValueArrayWeight& Weights() { return *m_Weights.emplace_back(CreateValueArrayWeight(*m_Constant, m_Heap)); }
    const ValueArrayConstant& Constant() const { return *m_Constant; }
    // Objects made directly from this allocator are not tracked by the class; the caller must
    // destroy them before this object goes.
    RuntimeBaseAllocator& Allocator() { return m_Heap; }

private:
    // Declared first so that it is constructed before, and destroyed after, the members that point
    // into it.
    memory::HeapAllocator m_Heap;
    ValueArrayConstant* m_Constant;
    std::vector<ValueArray*> m_Arrays;
    std::vector<ValueArrayMask*> m_Masks;
    std::vector<ValueArrayWeight*> m_Weights;
};

// Counts how many representable floats lie between two values. Neighbouring floats of the same
// sign have bit patterns that differ by one when read as integers, so a tolerance of 1 accepts the
// expected value and its direct neighbours. Zeros are compared with EXPECT_EQ elsewhere, since 0
// and -0 are equal as floats but far apart as bits.
bool WithinUlps(float expected, float actual, int ulps)
{
    int32_t a, b;
    memcpy(&a, &expected, 4);
    memcpy(&b, &actual, 4);
    return std::abs(a - b) <= ulps;
}
}

TEST(ZezazorValueArrays, ColumnsAreCountedPerTypeTriggersShareTheBoolsAndNoneMakeNoEntries)
{
    // Eight entries, two of which have no type and must not add to a column. The bool column
    // counts two, one for the trigger and one for the bool, and there is no scale, which covers
    // the empty column.
    Values values({kNoValueType, kFloatType, kTriggerType, kBoolType, kQuaternionType, kNoValueType, kPositionType, kIntType});
    const ValueCounts counts = CountValues(values.Constant());
    EXPECT_EQ(1u, counts.floats);
    EXPECT_EQ(2u, counts.bools);
    EXPECT_EQ(1u, counts.rotations);
    EXPECT_EQ(1u, counts.positions);
    EXPECT_EQ(0u, counts.scales);
    ValueArray& array = values.Array();
    EXPECT_EQ(2u, array.m_BoolValues.m_Count);
    // A new array starts its rotations at the identity rather than at four zeros, and later tests
    // rely on that for entries they do not write.
    EXPECT_TRUE(array.m_QuaternionValues[0] == math::kIdentityQuaternion);
    EXPECT_EQ(0u, array.m_ScaleValues.m_Count);
    EXPECT_TRUE(array.m_ScaleValues.m_Data.IsNull());
    // The array itself must start on a 64 byte boundary and its position column on a 16 byte one.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(&array) % 64);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(array.m_PositionValues.data()) % 16);
    const ValueArrayMask& mask = values.Mask(false);
    EXPECT_EQ(1u, mask.m_FloatValues.m_Count);
    EXPECT_EQ(1u, mask.m_IntValues.m_Count);
    // Ids start at 1000, so 1001 is the entry at index 1. An unknown id and a null constant both
    // give -1.
    EXPECT_EQ(1, FindValueIndex(&values.Constant(), 1001));
    EXPECT_EQ(-1, FindValueIndex(&values.Constant(), 5));
    EXPECT_EQ(-1, FindValueIndex(nullptr, 1001));
}

TEST(ZezazorValueArrays, OverrideLayerBlendAtWeightOneCopiesWithoutNormalizing)
{
    Values values({kQuaternionType, kFloatType});
    ValueArray& defaults = values.Array();
    ValueArray& source = values.Array();
    ValueArray& destination = values.Array();
    // A length of 2 tells a plain copy from a normalizing blend: the copy keeps w at 2,
    // normalizing would bring it to 1.
    source.m_QuaternionValues[0] = math::float4(0, 0, 0, 2);
    ValueArrayMask& sourceMask = values.Mask(true);
    ValueArrayMask& destinationMask = values.Mask(false);
    ValueArrayLayerBlend(defaults, source, sourceMask, false, destination, destinationMask, 1.0f);
    EXPECT_TRUE(destination.m_QuaternionValues[0] == math::float4(0, 0, 0, 2));
    EXPECT_TRUE(destinationMask.m_QuaternionValues[0]);
    // The destination already holds w = 2 from the first call, equal to the source, so mixing
    // alone would leave 2. Only the normalization brings it to 1.
    ValueArrayLayerBlend(defaults, source, sourceMask, false, destination, destinationMask, 0.5f);
    EXPECT_FLOAT_EQ(1.0f, destination.m_QuaternionValues[0].w) << "below 1 the blend is normalized";
}

TEST(ZezazorValueArrays, TwoFloatsOneAndThreeBlendedAtAQuarterGiveOneAndAHalf)
{
    Values values({kFloatType});
    ValueArray& defaults = values.Array();
    ValueArray& source = values.Array();
    ValueArray& destination = values.Array();
    destination.m_FloatValues[0] = 1.0f;
    source.m_FloatValues[0] = 3.0f;
    // The set mask makes the destination's own 1 the base of the blend. With the default 0 as the
    // base, the result would be 0.25 × 3 = 0.75 instead of 1.5.
    ValueArrayMask& destinationMask = values.Mask(true);
    // Override mixes towards the source: 1 + 0.25 × (3 - 1) = 1.5.
    ValueArrayLayerBlend(defaults, source, values.Mask(true), false, destination, destinationMask, 0.25f);
    EXPECT_EQ(1.5f, destination.m_FloatValues[0]);
    // Continues from the 1.5 left by the call above: 1.5 + 0.25 × 3 = 2.25.
    ValueArrayLayerBlend(defaults, source, values.Mask(true), true, destination, destinationMask, 0.25f);
    EXPECT_EQ(2.25f, destination.m_FloatValues[0]) << "additive: base + w × source";

    ValueArray& accumulator = values.Array();
    ValueArrayMask& accumulatorMask = values.Mask(false);
    ValueArrayWeight& weights = values.Weights();
    ValueArray& one = values.Array();
    one.m_FloatValues[0] = 1.0f;
    // The same mix reached by summing: 0.75 × 1 + 0.25 × 3 = 1.5. The weights add up to exactly 1,
    // so no share is left for a default to fill.
    ValueArrayWeightedAccumulate(one, values.Mask(true), accumulator, accumulatorMask, weights, 0.75f);
    ValueArrayWeightedAccumulate(source, values.Mask(true), accumulator, accumulatorMask, weights, 0.25f);
    EXPECT_EQ(1.5f, accumulator.m_FloatValues[0]);
    EXPECT_EQ(1.0f, weights.m_FloatValues[0]);
}

TEST(ZezazorValueArrays, IntegerLayerBlendAtOneHalfKeepsTheBaseAndClearsTheMask)
{
    Values values({kIntType});
    ValueArray& defaults = values.Array();
    defaults.m_IntValues[0] = 5;
    ValueArray& source = values.Array();
    source.m_IntValues[0] = 9;
    ValueArray& destination = values.Array();
    ValueArrayMask& destinationMask = values.Mask(false);
    // Integers cannot be mixed, so one side is chosen, and a weight of exactly one half still
    // chooses the base. The destination's mask is false, so the base is the default 5 and not the
    // destination's own 0.
    ValueArrayLayerBlend(defaults, source, values.Mask(true), false, destination, destinationMask, 0.5f);
    EXPECT_EQ(5, destination.m_IntValues[0]);
    EXPECT_FALSE(destinationMask.m_IntValues[0]);
    // Just above one half the source wins, and the entry now counts as set in the mask.
    ValueArrayLayerBlend(defaults, source, values.Mask(true), false, destination, destinationMask, 0.51f);
    EXPECT_EQ(9, destination.m_IntValues[0]);
    EXPECT_TRUE(destinationMask.m_IntValues[0]);
}

TEST(ZezazorValueArrays, IntegersOfEqualWeightKeepTheFirstInput)
{
    Values values({kIntType, kQuaternionType});
    ValueArray& first = values.Array();
    first.m_IntValues[0] = 1;
    ValueArray& second = values.Array();
    second.m_IntValues[0] = 2;
    // The negated identity stands for the same rotation as the identity. Added as it is with equal
    // weights it would cancel to 0.5 - 0.5 = 0, leaving nothing to normalize.
    second.m_QuaternionValues[0] = math::float4(0, 0, 0, -1);
    ValueArray& accumulator = values.Array();
    ValueArrayMask& accumulatorMask = values.Mask(false);
    ValueArrayWeight& weights = values.Weights();
    ValueArrayWeightedAccumulate(first, values.Mask(true), accumulator, accumulatorMask, weights, 0.5f);
    // The second weight only equals the first, which is not enough to replace the integer already
    // taken, so the order of these two calls decides the result.
    ValueArrayWeightedAccumulate(second, values.Mask(true), accumulator, accumulatorMask, weights, 0.5f);
    EXPECT_EQ(1, accumulator.m_IntValues[0]);
    EXPECT_TRUE(accumulator.m_QuaternionValues[0] == math::float4(0, 0, 0, 1)) << "the opposite rotation is taken on the near side";
    // With the weights already at 0.5 + 0.5 = 1 nothing has to be filled in, and null defaults
    // leave the rotation as it was.
    ValueArrayCompleteWithDefault(nullptr, accumulatorMask, weights, accumulator);
    EXPECT_TRUE(accumulator.m_QuaternionValues[0] == math::float4(0, 0, 0, 1));
}

TEST(ZezazorValueArrays, ClipQuaternionsTooShortToNormalizeBecomeTheIdentity)
{
    Values values({kQuaternionType, kQuaternionType, kQuaternionType, kFloatType, kIntType});
    ValueArray& defaults = values.Array();
    ValueArray& output = values.Array();
    ValueArrayMask& mask = values.Mask(false);
    // Curve values in one flat run: three quaternions at 0, 4 and 8, a float at 12, an integer at
    // 13 and three Euler angles at 14. The quaternions are all zero, almost zero and of length 2,
    // and only the last can be scaled to unit length.
    const float clip[] = {0, 0, 0, 0, 1e-16f, 0, 0, 0, 0, 0, 0, 2, 7.5f, 3.9f, 90, 0, 0};
    int16_t quaternion[3] = {0, 4, 8};
    // An index of -1 means that no curve of this kind drives the entry.
    int16_t euler[3] = {-1, -1, -1};
    int16_t order[3] = {4, 4, 4};
    int16_t floats[1] = {12};
    int16_t ints[1] = {13};
    int16_t flags[1] = {0};
    ClipBindings bindings;
    bindings.m_QuaternionIndex = quaternion;
    bindings.m_EulerIndex = euler;
    bindings.m_RotationOrder = order;
    bindings.m_FloatIndex = floats;
    bindings.m_IntIndex = ints;
    bindings.m_IntIsObjectTable = flags;
    ValueArrayFromClipOutput(defaults, clip, bindings, 4, output, mask, false, nullptr);
    EXPECT_TRUE(output.m_QuaternionValues[0] == math::kIdentityQuaternion);
    EXPECT_TRUE(output.m_QuaternionValues[1] == math::kIdentityQuaternion) << "squared length 1e-32";
    EXPECT_TRUE(output.m_QuaternionValues[2] == math::float4(0, 0, 0, 1));
    EXPECT_EQ(7.5f, output.m_FloatValues[0]);
    // The integer curve holds 3.9, and the fraction is dropped rather than rounded.
    EXPECT_EQ(3, output.m_IntValues[0]);
    EXPECT_TRUE(mask.m_QuaternionValues[0] && mask.m_FloatValues[0] && mask.m_IntValues[0]);

    // Euler angles in degrees, and an integer naming an entry of the object table.
    quaternion[0] = -1;
    // The bindings point at these local arrays, so changing an element changes what the next call
    // reads. The first rotation now comes from the angles at 14, which are 90, 0 and 0 degrees.
    euler[0] = 14;
    // The flag turns the integer curve into an index into the object table: 3.9 becomes 3, and
    // entry 3 holds 44.
    flags[0] = 1;
    const uint32_t table[4] = {11, 22, 33, 44};
    // The table is passed as bytes but read as 32 bit entries, while m_ObjectTableCount counts
    // entries and not bytes.
    bindings.m_ObjectTable = reinterpret_cast<const uint8_t*>(table);
    bindings.m_ObjectTableCount = 4;
    ValueArrayFromClipOutput(defaults, clip, bindings, 4, output, mask, false, nullptr);
    // A quarter turn about X has x = sin(45°), about 0.7071, because a quaternion stores half the
    // angle.
    EXPECT_NEAR(std::sin(M_PI / 4), output.m_QuaternionValues[0].x, 1e-6);
    EXPECT_EQ(44, output.m_IntValues[0]);
}

TEST(ZezazorValueArrays, AnObjectReferenceValueThatNamesNoEntryOfTheTableReferencesNoObject)
{
    Values values({kIntType});
    ValueArray& output = values.Array();
    ValueArrayMask& mask = values.Mask(false);
    int16_t ints[1] = {0};
    int16_t flags[1] = {1};
    ClipBindings bindings;
    bindings.m_IntIndex = ints;
    bindings.m_IntIsObjectTable = flags;
    // The table has three entries; what lies after them is not the clip's.
    const uint32_t memory[8] = {11, 22, 33, 44, 55, 66, 77, 88};
    // The count is set to 3 although the memory goes on, so an index that is too large would show
    // up as a wrong number: 3 would give 44 and 7 would give 88.
    bindings.m_ObjectTable = reinterpret_cast<const uint8_t*>(memory);
    bindings.m_ObjectTableCount = 3;
    const struct
    {
        float value;
        int32_t entry;
    } cases[] = {{0.0f, 11}, {2.9f, 33}, {3.0f, 0}, {7.0f, 0}, {-1.0f, 0}, {NAN, 0}, {1e20f, 0}, {INFINITY, 0}};
    for (const auto& c : cases)
    {
        const float clip[1] = {c.value};
        // The marker -5 tells a 0 that was written from an entry left alone. The same array also
        // serves as the defaults, so falling back to them would show -5 as well.
        output.m_IntValues[0] = -5;
        ValueArrayFromClipOutput(output, clip, bindings, 4, output, mask, false, nullptr);
        EXPECT_EQ(c.entry, output.m_IntValues[0]) << c.value;
        EXPECT_TRUE(mask.m_IntValues[0]) << c.value;
    }
}

TEST(ZezazorRotations, NinetyDegreesAboutXInOrderZXYIsTheHalfAngleRotationToOneUlp)
{
    const math::float4 q = math::EulerToQuaternion(math::float3(90, 0, 0), kOrderZXY);
    // Computed in double and then rounded, which gives a reference for the one step tolerance
    // below.
    const float half = static_cast<float>(std::sin(M_PI / 4));
    EXPECT_TRUE(WithinUlps(half, q.x, 1)) << q.x;
    EXPECT_EQ(0.0f, q.y);
    EXPECT_EQ(0.0f, q.z);
    EXPECT_TRUE(WithinUlps(static_cast<float>(std::cos(M_PI / 4)), q.w, 1)) << q.w;
}

TEST(ZezazorRotations, ZeroAnglesAreTheIdentityInEveryOrder)
{
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        // Zero angles must leave x, y and z exactly zero; only w may be off by one representable
        // step.
        const math::float4 q = math::EulerToQuaternion(math::float3(0, 0, 0), static_cast<RotationOrder>(order));
        EXPECT_EQ(0.0f, q.x) << order;
        EXPECT_EQ(0.0f, q.y) << order;
        EXPECT_EQ(0.0f, q.z) << order;
        EXPECT_TRUE(WithinUlps(1.0f, q.w, 1)) << order << " " << q.w;
    }
}

TEST(ZezazorRotations, EveryOrderAppliesItsFirstNamedAxisFirst)
{
    // Against the engine's own conversion (radians, library trigonometry), which composes alike.
    const math::float3 degrees(30, -50, 70);
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        const math::float4 q = math::EulerToQuaternion(degrees, static_cast<RotationOrder>(order));
        const float toRadians = static_cast<float>(M_PI / 180);
        // The leading :: selects the global function, which takes radians, and not the one in
        // math, which takes degrees.
        const Quaternionf reference =
            ::EulerToQuaternion(Vector3f(degrees.x * toRadians, degrees.y * toRadians, degrees.z * toRadians), static_cast<RotationOrder>(order));
        // A quaternion and its negation are the same rotation, so the result is brought to the
        // sign of the reference before the components are compared.
        const float sign = q.w * reference.w < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(reference.x, sign * q.x, 1e-5) << order;
        EXPECT_NEAR(reference.y, sign * q.y, 1e-5) << order;
        EXPECT_NEAR(reference.z, sign * q.z, 1e-5) << order;
        EXPECT_NEAR(reference.w, sign * q.w, 1e-5) << order;
    }
}

TEST(ZezazorValueArrays, AValueArrayRoundTripsInBinaryAndTolerantReads)
{
    Values values({kPositionType, kQuaternionType, kScaleType, kFloatType, kIntType, kBoolType});
    ValueArray& array = values.Array();
    array.m_PositionValues[0] = math::float3(1, 2, 3);
    array.m_QuaternionValues[0] = math::float4(0.5f, 0.5f, 0.5f, 0.5f);
    array.m_ScaleValues[0] = math::float3(4, 5, 6);
    array.m_FloatValues[0] = 7;
    array.m_IntValues[0] = -8;
    array.m_BoolValues[0] = true;
    // The position and the scale are stored as three floats each, without their fourth lane. The
    // values take 49 bytes, padded to 52, and the six counts add 24, which makes 76.
    const std::vector<uint8_t> bytes = zezazor_test::WriteBinary(array);
    // Six counts, 12 + 16 + 12 + 4 + 4 + 1 bytes of values, aligned to 4.
    EXPECT_EQ(6u * 4 + 52u, bytes.size());
    // Declared before the arrays that are read through it, so it is destroyed after them.
    memory::ChainedAllocator chained(4096, kMemAnimation);
    ValueArray binary;
    zezazor_test::ReadBinary(bytes, binary, chained);
    ValueArray tolerant;
    zezazor_test::ReadTolerant(serialize_test::Store(array), tolerant, chained);
    for (const ValueArray* read : {&binary, &tolerant})
    {
        EXPECT_TRUE(read->m_PositionValues[0] == array.m_PositionValues[0]);
        // The fourth lane is not in the stored bytes, so the read has to leave it at zero.
        EXPECT_EQ(0.0f, read->m_PositionValues[0].unused);
        EXPECT_TRUE(read->m_QuaternionValues[0] == array.m_QuaternionValues[0]);
        EXPECT_TRUE(read->m_ScaleValues[0] == array.m_ScaleValues[0]);
        EXPECT_EQ(7.0f, read->m_FloatValues[0]);
        EXPECT_EQ(-8, read->m_IntValues[0]);
        EXPECT_TRUE(read->m_BoolValues[0]);
    }
}

TEST(ZezazorValueArrays, ReferencesAndDeltasAreTakenOutAndAddedPerColumn)
{
    Values values({kPositionType, kQuaternionType});
    ValueArray& reference = values.Array();
    reference.m_PositionValues[0] = math::float3(1, 1, 1);
    // A turn of 0.5 radians about Z, written with its half angle. The pose gets the same rotation,
    // so taking the reference out must leave the identity.
    reference.m_QuaternionValues[0] = math::float4(0, 0, std::sin(0.25f), std::cos(0.25f));
    ValueArray& pose = values.Array();
    pose.m_PositionValues[0] = math::float3(3, 2, 1);
    pose.m_QuaternionValues[0] = reference.m_QuaternionValues[0];
    const ValueArrayMask& all = values.Mask(true);
    ValueArraySubtractReference(reference, all, pose);
    EXPECT_TRUE(pose.m_PositionValues[0] == math::float3(2, 1, 0));
    EXPECT_NEAR(1.0f, pose.m_QuaternionValues[0].w, 1e-6f);
    ValueArray& start = values.Array();
    // The pose holds (2, 1, 0) from the subtraction. The start array is still at zero, so half the
    // delta is (0.5, 0.5, 0.5) and the sum is (2.5, 1.5, 0.5). The rotation gains part of the turn
    // about Z, which makes z positive.
    ValueArrayAddScaledDelta(reference, start, all, pose, 0.5f);
    EXPECT_TRUE(pose.m_PositionValues[0] == math::float3(2.5f, 1.5f, 0.5f));
    EXPECT_GT(pose.m_QuaternionValues[0].z, 0.0f);
}

TEST(ZezazorValueArrays, ValueDeltasGiveTheStartStopAndReferenceValuesOfTheBoundEntries)
{
    // Curves: a position (0 to 2), a quaternion (3 to 6), Euler angles (7 to 9, order ZXY) and a
    // float (10). The second float has no curve and keeps its value.
    Values values({kPositionType, kQuaternionType, kQuaternionType, kFloatType, kFloatType});
    const float starts[11] = {1, 2, 3, 0, 0, 0, 2, 90, 0, 0, 10};
    const float stops[11] = {4, 5, 6, 0, 1, 0, 0, 0, 90, 0, 20};
    const float referencePose[11] = {7, 8, 9, 1, 0, 0, 0, 0, 0, 90, 30};
    ValueDelta deltas[11];
    for (int i = 0; i < 11; ++i)
        deltas[i] = ValueDelta{starts[i], stops[i]};
    ClipMuscleConstant clip;
    clip.m_ValueArrayDelta.m_Count = 11;
    clip.m_ValueArrayDelta.m_Data.Set(deltas);
    int16_t position[1] = {0};
    int16_t quaternion[2] = {3, -1};
    // The two rotation entries are bound in different ways: the first through the quaternion at
    // curve 3, the second through the Euler angles at curve 7.
    int16_t euler[2] = {-1, 7};
    int16_t order[2] = {0, 4};
    int16_t floats[2] = {10, -1};
    ClipBindings bindings;
    bindings.m_PositionIndex = position;
    bindings.m_QuaternionIndex = quaternion;
    bindings.m_EulerIndex = euler;
    bindings.m_RotationOrder = order;
    bindings.m_FloatIndex = floats;
    auto euler3 = [](float x, float y, float z) { return math::EulerToQuaternion(math::float3(x, y, z), kOrderZXY); };
    // Compares component by component without allowing for a negated quaternion. That is enough
    // here because both sides come from the same Euler conversion.
    auto near = [](const math::float4& a, const math::float4& b) {
        return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f && std::fabs(a.w - b.w) < 1e-6f;
    };

    struct Case
    {
        const char* name;
        bool referencePresent;
        bool floatAllowed;
        bool floatsOnly;
    } cases[] = {
        {"with a reference pose", true, true, false},
        {"without one the reference takes the starts", false, true, false},
        {"a filtered-out float is left alone", true, false, false},
        {"the float-only form writes the floats alone", true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A count of zero with null data stands for a clip without a reference pose, in which case
        // the reference values are taken from the starts.
        clip.m_ValueArrayReferencePose.m_Count = c.referencePresent ? 11 : 0;
        clip.m_ValueArrayReferencePose.m_Data.Set(c.referencePresent ? referencePose : nullptr);
        // Each case gets new arrays, so values written in one case cannot make the next one pass.
        ValueArray& start = values.Array();
        ValueArray& stop = values.Array();
        ValueArray& reference = values.Array();
        // The second float has no curve. The marker -5 differs from the initial 0, so both a write
        // and a reset would be noticed.
        for (ValueArray* array : {&start, &stop, &reference})
            array->m_FloatValues[1] = -5.0f;
        ValueArrayMask& filter = values.Mask(true);
        // Only the first float is filtered. When it is not allowed, all three outputs must stay at
        // their initial 0 instead of 10, 20 and the reference value.
        filter.m_FloatValues[0] = c.floatAllowed;
        if (c.floatsOnly)
            FloatValueArrayFromValueDelta(clip, bindings, &filter, start, stop, reference);
        else
            ValueArrayFromValueDelta(clip, bindings, &filter, start, stop, reference);

        const float* referenceFloats = c.referencePresent ? referencePose : starts;
        EXPECT_EQ(c.floatAllowed ? 10.0f : 0.0f, start.m_FloatValues[0]);
        EXPECT_EQ(c.floatAllowed ? 20.0f : 0.0f, stop.m_FloatValues[0]);
        EXPECT_EQ(c.floatAllowed ? referenceFloats[10] : 0.0f, reference.m_FloatValues[0]);
        EXPECT_EQ(-5.0f, start.m_FloatValues[1]);
        // The float-only form must leave the other columns as they were created: positions at zero
        // and rotations at the identity. The checks after this block would not hold for it.
        if (c.floatsOnly)
        {
            EXPECT_TRUE(start.m_PositionValues[0] == math::float3(0, 0, 0));
            EXPECT_TRUE(stop.m_QuaternionValues[1] == math::kIdentityQuaternion);
            continue;
        }
        EXPECT_TRUE(start.m_PositionValues[0] == math::float3(1, 2, 3));
        EXPECT_TRUE(stop.m_PositionValues[0] == math::float3(4, 5, 6));
        EXPECT_TRUE(reference.m_PositionValues[0] == math::float3(referenceFloats[0], referenceFloats[1], referenceFloats[2]));
        EXPECT_TRUE(start.m_QuaternionValues[0] == math::float4(0, 0, 0, 2)) << "four floats as stored";
        EXPECT_TRUE(stop.m_QuaternionValues[0] == math::float4(0, 1, 0, 0));
        EXPECT_TRUE(near(euler3(90, 0, 0), start.m_QuaternionValues[1])) << "Euler degrees in the entry's order";
        EXPECT_TRUE(near(euler3(0, 90, 0), stop.m_QuaternionValues[1]));
        EXPECT_TRUE(near(c.referencePresent ? euler3(0, 0, 90) : euler3(90, 0, 0), reference.m_QuaternionValues[1]));
    }
}

TEST(ZezazorValueArrays, MapsCopyOnlyBetweenEntriesOfTheSameType)
{
    Values from({kFloatType, kTriggerType, kIntType});
    Values to({kBoolType, kFloatType, kFloatType});
    ValueArray& source = from.Array();
    source.m_FloatValues[0] = 2.5f;
    source.m_BoolValues[0] = true;
    source.m_IntValues[0] = 4;
    ValueArray& destination = to.Array();
    // Pairs the trigger with the bool, the first float with the float, and the integer with the
    // second float. Swapping 0 and 1 is its own inverse, so the map reads the same in both
    // directions. The last pair differs in type and must not be copied.
    const int32_t map[3] = {1, 0, 2};
    ValueArrayCopyFromMap(from.Constant(), source, to.Constant(), destination, map);
    EXPECT_TRUE(destination.m_BoolValues[0]) << "a trigger and a bool share their column";
    EXPECT_EQ(2.5f, destination.m_FloatValues[0]);
    EXPECT_EQ(0.0f, destination.m_FloatValues[1]) << "an integer does not go into a float";
}

TEST(ZezazorValueArrays, SkeletonPosesTakeBoundValuesAndTheDefaultElsewhere)
{
    Values values({kPositionType, kQuaternionType, kScaleType});
    ValueArray& array = values.Array();
    array.m_PositionValues[0] = math::float3(1, 2, 3);
    array.m_ScaleValues[0] = math::float3(2, 2, 2);
    skeleton::SkeletonPose* defaults = skeleton::CreateSkeletonPose(3, values.Allocator());
    defaults->m_X[1].t = math::float3(9, 9, 9);
    skeleton::SkeletonPose* output = skeleton::CreateSkeletonPose(3, values.Allocator());
    // Each triple holds the position, rotation and scale index of one node, with -1 for a part
    // that takes the default pose. Node 1 therefore gets the default position (9, 9, 9) but the
    // bound scale (2, 2, 2).
    const TransformValueIndices binding[3] = {{0, 0, 0}, {-1, -1, 0}, {0, -1, -1}};
    // Node 2 is the one to be skipped. Its binding names position 0, so without the skip it would
    // receive (1, 2, 3) instead of staying as created.
    const int32_t skip[3] = {-1, -1, 5};
    SkeletonPoseFromValueArray(3, *defaults, array, binding, *output, skip, 0);
    EXPECT_TRUE(output->m_X[0].t == math::float3(1, 2, 3));
    EXPECT_TRUE(output->m_X[1].t == math::float3(9, 9, 9));
    EXPECT_TRUE(output->m_X[1].s == math::float3(2, 2, 2));
    EXPECT_TRUE(output->m_X[2] == math::xform()) << "skipped";
    // The poses came from the allocator inside values, which does not track them, so they have to
    // be destroyed before values goes out of scope.
    skeleton::DestroySkeletonPose(defaults, values.Allocator());
    skeleton::DestroySkeletonPose(output, values.Allocator());
}

TEST(ZezazorValueArrays, SingleTransformFormsTouchOnlyThatTransformsEntries)
{
    Values values({kPositionType, kPositionType, kQuaternionType, kScaleType});
    // Names the second position and the only rotation, and no scale. Position 0 and scale 0 also
    // hold source values, so touching an entry outside this transform would be visible.
    const TransformValueIndices root{1, 0, -1};
    ValueArray& defaults = values.Array();
    ValueArray& source = values.Array();
    source.m_PositionValues[0] = math::float3(5, 5, 5);
    source.m_PositionValues[1] = math::float3(4, 0, 0);
    source.m_QuaternionValues[0] = math::float4(0, 0, 0, -1);
    source.m_ScaleValues[0] = math::float3(3, 3, 3);
    ValueArray& destination = values.Array();
    ValueArrayMask& destinationMask = values.Mask(false);
    // The destination's mask is false, so the base is the default zero: 0.25 × 4 = 1 for the
    // second position.
    ValueArrayTransformLayerBlend(defaults, source, values.Mask(true), false, destination, destinationMask, 0.25f, root);
    EXPECT_TRUE(destination.m_PositionValues[1] == math::float3(1, 0, 0));
    EXPECT_TRUE(destination.m_PositionValues[0] == math::float3(0, 0, 0)) << "another transform's position";
    EXPECT_TRUE(destination.m_ScaleValues[0] == math::float3(1, 1, 1)) << "the scale index is -1";
    EXPECT_TRUE(destinationMask.m_PositionValues[1] && destinationMask.m_QuaternionValues[0]);
    EXPECT_FALSE(destinationMask.m_PositionValues[0] || destinationMask.m_ScaleValues[0]);
    EXPECT_TRUE(destination.m_QuaternionValues[0] == math::float4(0, 0, 0, 1)) << "the opposite rotation blended on the near side";

    ValueArray& accumulator = values.Array();
    ValueArrayMask& accumulatorMask = values.Mask(false);
    ValueArrayWeight& weights = values.Weights();
    ValueArrayTransformWeightedAccumulate(source, values.Mask(true), accumulator, accumulatorMask, weights, 0.5f, root);
    // Only half the weight was accumulated, giving 0.5 × 4 = 2. The other half is filled with the
    // default 0, so the result stays 2; dividing by the weight instead would give 4.
    ValueArrayTransformCompleteWithDefault(&defaults, accumulatorMask, weights, accumulator, root);
    EXPECT_TRUE(accumulator.m_PositionValues[1] == math::float3(2, 0, 0));
    EXPECT_FALSE(accumulatorMask.m_PositionValues[0]);

    math::xform reference;
    reference.t = math::float3(1, 0, 0);
    // Takes the reference position out of this transform's entry alone: 2 - 1 = 1 along x.
    ValueArrayTransformSubtractReference(reference, accumulatorMask, accumulator, root);
    EXPECT_TRUE(accumulator.m_PositionValues[1] == math::float3(1, 0, 0));
    // Clears the mask entries named by root, position 1 and rotation 0, which the accumulation had
    // used.
    ValueArrayTransformSetMask(accumulatorMask, root, false);
    EXPECT_FALSE(accumulatorMask.m_PositionValues[1] || accumulatorMask.m_QuaternionValues[0]);
}
