/*
 * Exercises the three clip functions on tiny hand-built clips in which a component's curve index
 * is its offset in a float list. OneTransform supplies the bindings, OneTransformValues a value
 * array with its mask, and Deltas a muscle clip with an optional reference pose. These helpers
 * hand out pointers to their own members, so they have to stay alive while the linked structures
 * are in use. As each binding and value array holds one entry, the tests pass 0 for a present
 * component and -1 for an absent one.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/RootTransforms.h"
#include "Modules/Animation/zezazor/Rotation.h"

using namespace zezazor;
using namespace zezazor::animation;
using math::float4;

namespace
{
// One position, one rotation and one scale entry, with their curve indices.
struct OneTransform
{
    // With -1 as the start value, a test names just the curves it wants and the rest count as
    // missing.
    int16_t position = -1, quaternion = -1, euler = -1, order = 0, scale = -1;
    int16_t none = -1;
    // The result points at this object's fields, so it must not be used after the object is gone,
    // and a later change to a field shows through it.
    ClipBindings Bindings()
    {
        ClipBindings bindings;
        bindings.m_PositionIndex = &position;
        bindings.m_QuaternionIndex = &quaternion;
        bindings.m_EulerIndex = &euler;
        bindings.m_RotationOrder = &order;
        bindings.m_ScaleIndex = &scale;
        bindings.m_FloatIndex = &none;
        bindings.m_IntIndex = &none;
        return bindings;
    }
};

// A value array of one position, one rotation and one scale, with its mask.
struct OneTransformValues
{
    float3 position;
    float4 rotation = math::kIdentityQuaternion;
    float3 scale{1, 1, 1};
    bool masks[3] = {false, false, false};
    ValueArray values;
    ValueArrayMask mask;
    OneTransformValues()
    {
        Link(values.m_PositionValues, &position);
        Link(values.m_QuaternionValues, &rotation);
        Link(values.m_ScaleValues, &scale);
        Link(mask.m_PositionValues, &masks[0]);
        Link(mask.m_QuaternionValues, &masks[1]);
        Link(mask.m_ScaleValues, &masks[2]);
    }
    // Makes a one-element array over a field of the owner, so a write through the value array can
    // be checked directly on that field.
    template<typename T>
    static void Link(BlobArray<T>& array, T* element)
    {
        array.m_Count = 1;
        array.m_Data.Set(element);
    }
};

// A muscle clip whose deltas are the given start and stop values.
struct Deltas
{
    std::vector<ValueDelta> deltas;
    std::vector<float> reference;
    ClipMuscleConstant muscle;
    // The loop runs over starts, so stops needs at least as many entries.
    Deltas(const std::vector<float>& starts, const std::vector<float>& stops, const std::vector<float>& referencePose = {})
        : reference(referencePose)
    {
        for (size_t i = 0; i < starts.size(); ++i)
            deltas.push_back(ValueDelta{starts[i], stops[i]});
        muscle.m_ValueArrayDelta.m_Count = static_cast<uint32_t>(deltas.size());
        // Taken after the loop, because push_back can move the vector's storage and leave an
        // earlier pointer dangling.
        muscle.m_ValueArrayDelta.m_Data.Set(deltas.data());
        muscle.m_ValueArrayReferencePose.m_Count = static_cast<uint32_t>(reference.size());
        muscle.m_ValueArrayReferencePose.m_Data.Set(reference.empty() ? nullptr : reference.data());
    }
};

// Compares component by component, so q and -q count as different although they describe the same
// rotation.
void ExpectRotation(const float4& a, const float4& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
    EXPECT_NEAR(a.w, b.w, 1e-6f);
}
}

TEST(RootTransformsFromClip, IndexMinusOneWritesNothingAndKeepsTheMask)
{
    OneTransform curves;
    curves.position = 0;
    curves.scale = 3;
    const ClipBindings bindings = curves.Bindings();
    const float values[] = {1, 2, 3, 4, 5, 6};
    OneTransformValues defaults;
    OneTransformValues output;
    output.position = float3(9, 9, 9);
    output.masks[0] = true;
    // Rotation has no curve and defaultMask is false, so a mistaken write to entry 0 would turn
    // this true into false.
    output.masks[1] = true;
    RootTransformValuesFromClip(-1, -1, 0, defaults.values, values, bindings, output.values, output.mask, false);
    EXPECT_EQ(output.position, float3(9, 9, 9));
    EXPECT_TRUE(output.masks[0]);
    EXPECT_TRUE(output.masks[1]);
    // The scale curve starts at float 3, hence the values 4, 5 and 6.
    EXPECT_EQ(output.scale, float3(4, 5, 6));
    EXPECT_TRUE(output.masks[2]);
}

TEST(RootTransformsFromClip, MissingCurvesTakeTheDefaultAndTheDefaultMask)
{
    OneTransform curves;
    const ClipBindings bindings = curves.Bindings();
    OneTransformValues defaults;
    defaults.position = float3(1, 2, 3);
    defaults.rotation = float4(0, 1, 0, 0);
    for (bool defaultMask : {false, true})
    {
        OneTransformValues output;
        // Starts each mask at the opposite of the expected value, so a function that left them
        // alone would fail the test.
        output.masks[0] = output.masks[1] = output.masks[2] = !defaultMask;
        // No component has a curve, so the null values pointer is not read.
        RootTransformValuesFromClip(0, 0, 0, defaults.values, nullptr, bindings, output.values, output.mask, defaultMask);
        EXPECT_EQ(output.position, float3(1, 2, 3));
        EXPECT_EQ(output.rotation, float4(0, 1, 0, 0));
        for (bool mask : output.masks)
            EXPECT_EQ(mask, defaultMask);
    }
}

TEST(RootTransformsFromClip, AQuaternionCurveBeatsAnEulerCurve)
{
    OneTransform curves;
    curves.quaternion = 0;
    curves.euler = 4;
    curves.order = kOrderZXY;
    const ClipBindings bindings = curves.Bindings();
    // An unnormalised quarter turn about z, then Euler (90, 0, 0).
    const float values[] = {0, 0, 2, 2, 90, 0, 0};
    OneTransformValues defaults;
    OneTransformValues output;
    RootTransformValuesFromClip(-1, 0, -1, defaults.values, values, bindings, output.values, output.mask, false);
    const float h = std::sqrt(0.5f);
    ExpectRotation(output.rotation, float4(0, 0, h, h));
    EXPECT_TRUE(output.masks[1]);

    // With the quaternion curve gone, the same floats are read from index 4 as 90 degrees about x.
    // Half of that angle is 45 degrees, whose sine and cosine both equal h.
    curves.quaternion = -1;
    const ClipBindings eulerOnly = curves.Bindings();
    RootTransformValuesFromClip(-1, 0, -1, defaults.values, values, eulerOnly, output.values, output.mask, false);
    ExpectRotation(output.rotation, float4(h, 0, 0, h));
}

TEST(RootTransformsFromClip, RootMotionSamplesAndTheClipsEnds)
{
    OneTransform curves;
    curves.position = 0;
    curves.euler = 3;
    curves.order = kOrderZXY;
    const ClipBindings bindings = curves.Bindings();
    // Floats 0 to 2 are the position and 3 to 5 the Euler angles, so the clip stops at 90 degrees
    // about y.
    const Deltas deltas({1, 2, 3, 0, 0, 0}, {4, 5, 6, 0, 90, 0});
    const float first[] = {0.5f, 0, 0, 0, 0, 0};
    const float second[] = {0.75f, 0, 0, 90, 0, 0};
    RootMotionTransforms transforms;
    RootMotionTransformsFromClip(0, 0, deltas.muscle, first, second, bindings, transforms);
    EXPECT_TRUE(transforms.hasPosition);
    EXPECT_TRUE(transforms.hasRotation);
    EXPECT_EQ(transforms.first.t, float3(0.5f, 0, 0));
    EXPECT_EQ(transforms.second.t, float3(0.75f, 0, 0));
    EXPECT_EQ(transforms.start.t, float3(1, 2, 3));
    EXPECT_EQ(transforms.stop.t, float3(4, 5, 6));
    const float h = std::sqrt(0.5f);
    ExpectRotation(transforms.second.q, float4(h, 0, 0, h));
    ExpectRotation(transforms.stop.q, float4(0, h, 0, h));
    EXPECT_EQ(transforms.start.s, float3(1, 1, 1));

    // Reuses the filled structure on purpose: the stop position was (4, 5, 6) and must be back at
    // zero, with an identity rotation, once no component is asked for.
    RootMotionTransformsFromClip(-1, -1, deltas.muscle, first, second, bindings, transforms);
    EXPECT_FALSE(transforms.hasPosition);
    EXPECT_FALSE(transforms.hasRotation);
    EXPECT_EQ(transforms.stop.t, float3(0, 0, 0));
    EXPECT_EQ(transforms.stop.q, math::kIdentityQuaternion);
}

TEST(RootTransformsFromClip, DeltasFollowTheMaskAndTheReferencePose)
{
    OneTransform curves;
    curves.position = 0;
    curves.quaternion = 3;
    curves.scale = 7;
    const ClipBindings bindings = curves.Bindings();
    // Ten floats per list: position at 0 to 2, quaternion at 3 to 6, scale at 7 to 9. The
    // reference differs from the starts in each component, so a mix-up of the two would show.
    const std::vector<float> starts = {1, 2, 3, 0, 0, 0, 1, 2, 2, 2};
    const std::vector<float> stops = {4, 5, 6, 0, 1, 0, 0, 3, 3, 3};
    const std::vector<float> reference = {7, 8, 9, 1, 0, 0, 0, 5, 5, 5};
    OneTransformValues marked;
    marked.masks[0] = marked.masks[1] = marked.masks[2] = true;

    const Deltas withReference(starts, stops, reference);
    xform start, stop, ref;
    RootTransformDeltasFromClip(0, 0, 0, withReference.muscle, bindings, marked.mask, start, stop, ref);
    EXPECT_EQ(start.t, float3(1, 2, 3));
    EXPECT_EQ(stop.t, float3(4, 5, 6));
    EXPECT_EQ(ref.t, float3(7, 8, 9));
    // Rotations of the deltas are taken as stored.
    EXPECT_EQ(stop.q, float4(0, 1, 0, 0));
    EXPECT_EQ(ref.q, float4(1, 0, 0, 0));
    EXPECT_EQ(ref.s, float3(5, 5, 5));

    const Deltas withoutReference(starts, stops);
    RootTransformDeltasFromClip(0, 0, 0, withoutReference.muscle, bindings, marked.mask, start, stop, ref);
    EXPECT_EQ(ref.t, start.t);
    // The scale comes from the starts now, not the 5 of the earlier reference. The outputs are
    // shared by all calls in this test, so this also shows that old results do not linger.
    EXPECT_EQ(ref.s, float3(2, 2, 2));

    // A cleared position bit gives zero positions although the clip animates the position.
    OneTransformValues cleared;
    cleared.masks[1] = cleared.masks[2] = true;
    RootTransformDeltasFromClip(0, 0, 0, withReference.muscle, bindings, cleared.mask, start, stop, ref);
    EXPECT_EQ(start.t, float3(0, 0, 0));
    EXPECT_EQ(stop.t, float3(0, 0, 0));
    EXPECT_EQ(ref.t, float3(0, 0, 0));
    // The rotation mask is still set, so clearing the position leaves the rotation as it was.
    EXPECT_EQ(stop.q, float4(0, 1, 0, 0));

    // All masks are false here, so even components with curves keep the identity rotation and unit
    // scale.
    OneTransformValues none;
    RootTransformDeltasFromClip(0, 0, 0, withReference.muscle, bindings, none.mask, start, stop, ref);
    EXPECT_EQ(stop.q, math::kIdentityQuaternion);
    EXPECT_EQ(stop.s, float3(1, 1, 1));
}
