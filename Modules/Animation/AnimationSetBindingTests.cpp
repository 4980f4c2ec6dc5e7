// The value layout of a clip set: the union of the clips' bindings, its order and kinds, the
// per-clip maps, the transform values constant in every clip, and the gravity-weight value.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Serialize/Blobification/BlobTransfer.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Transform/Transform.h"

using zezazor::animation::AnimationSet;
using zezazor::animation::ClipMuscleConstant;
using zezazor::animation::ValueConstant;

namespace
{
// The clips are engine objects, so the unique_ptr ends them through DestroySingleObject instead of
// a plain delete.
struct ClipDeleter
{
    void operator()(AnimationClip* clip) const { DestroySingleObject(clip); }
};
typedef std::unique_ptr<AnimationClip, ClipDeleter> ClipHandle;

// A clip whose muscle clip has the given numbers of streamed and dense curves, then one constant
// curve per value, animating the bindings in order.
ClipHandle MakeClip(const std::vector<GenericBinding>& bindings, uint32_t streamed, uint32_t dense, const std::vector<float>& constants)
{
    // The muscle clip, its curves and the constant values are all allocated from the clip's own
    // allocator and handed over by SetMuscleClip, which is why no test frees them.
    ClipHandle clip(serialize_test::Create<AnimationClip>());
    zezazor::memory::ChainedAllocator& allocator = clip->GetAllocator();
    ClipMuscleConstant* muscle = NewBlobRecord<ClipMuscleConstant>(allocator, 16);
    zezazor::animation::Clip* curves = NewBlobRecord<zezazor::animation::Clip>(allocator, 8);
    curves->m_StreamedClip.curveCount = streamed;
    curves->m_DenseClip.m_CurveCount = dense;
    // With no constants the block is skipped, and the constant clip keeps the count and pointer
    // the new record started with.
    if (!constants.empty())
    {
        float* values = static_cast<float*>(allocator.Allocate(sizeof(float) * constants.size(), 4));
        std::copy(constants.begin(), constants.end(), values);
        curves->m_ConstantClip.data.m_Count = uint32_t(constants.size());
        curves->m_ConstantClip.data.m_Data.Set(values);
    }
    muscle->m_Clip.Set(curves);
    clip->SetMuscleClip(muscle, 1);
    // The order of the pushes decides the curve numbers. A position followed by a float gives the
    // position curves 0 to 2 and the float curve 3.
    for (const GenericBinding& binding : bindings)
        clip->m_ClipBindingConstant.genericBindings.push_back(binding);
    return clip;
}

// customType is set after CreateTransformGenericBinding, which fills in the binding. For an Euler
// channel it carries the rotation order that the per-clip map m_RotationOrder reports back.
GenericBinding TransformChannel(const char* path, uint32_t channel, uint8_t rotationOrder = 0)
{
    GenericBinding binding;
    CreateTransformGenericBinding(core::string(path), int32_t(channel), binding);
    binding.customType = rotationOrder;
    return binding;
}

// The class number is the same for all float bindings made here, so neither order nor identity can
// depend on the class. What sets two of them apart is path, attribute and the curve flags.
GenericBinding Float(const char* path, const char* attribute)
{
    GenericBinding binding;
    binding.path = AnimationNameHash(path);
    binding.attribute = AnimationNameHash(attribute);
    binding.typeID = 1999016903;
    return binding;
}

// Owns the bindings built from the clips. The set keeps plain pointers to the clips, so the tests
// declare their clip handles before this one, which makes the set go first. The allocator outlives
// the bindings because the destructor body runs before the members are destroyed.
struct SetHandle
{
    zezazor::memory::HeapAllocator allocator{kMemAnimation};
    AnimationSetBindings* bindings = nullptr;
    SetHandle(std::vector<const AnimationClip*> clips) { bindings = CreateAnimationSetBindings(clips.data(), clips.size(), allocator); }
    ~SetHandle() { DestroyAnimationSetBindings(bindings, allocator); }
    const AnimationSet& Set() const { return *bindings->animationSet; }
    const zezazor::animation::ClipBindings& Maps(size_t clip) const { return Set().m_ClipConstant[clip].m_Bindings; }
    int32_t Needed(size_t clip) const { return Set().m_ClipConstant[clip].m_TotalUsedOptimizedCurveCount; }
};
}

class AnimationSetBindingTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureSceneGraphStarted(); }
};

TEST_F(AnimationSetBindingTest, AnEmptyClipListGivesNoClipsAnEmptyConstantAndNoGravity)
{
    SetHandle set({});
    EXPECT_EQ(0u, set.Set().m_ClipCount);
    EXPECT_EQ(0u, set.Set().m_DynamicFullValuesConstant->m_ValueArray.size());
    EXPECT_EQ(-1, set.Set().m_GravityWeightIndex);
    // CreateAnimationSet starts the stride at -1, so a 4 here shows that building the bindings
    // chooses a stride even when there is no clip.
    EXPECT_EQ(4, set.Set().m_ObjectTableStride);
    EXPECT_EQ(0u, set.bindings->genericBindingsCount);
    EXPECT_EQ(nullptr, set.bindings->genericBindings);
    EXPECT_EQ(0u, set.bindings->transformBindingsCount);
    EXPECT_EQ(nullptr, set.bindings->constantCurveValues);
    EXPECT_FALSE(set.Set().m_HasRootMotion);
}

TEST_F(AnimationSetBindingTest, AQuaternionInOneClipAndEulerInAnotherGiveOneRotationWithBothMaps)
{
    // The quaternion takes curves 0 to 3 of its clip. In the other clip the position takes curves
    // 0 to 2 and the Euler rotation 3 to 5, so the two clips need 4 and 6 curves evaluated.
    ClipHandle quaternion = MakeClip({TransformChannel("A", kBindTransformRotation)}, 4, 0, {});
    ClipHandle euler = MakeClip({TransformChannel("A", kBindTransformPosition), TransformChannel("A", kBindTransformEuler, 4)}, 6, 0, {});
    SetHandle set({quaternion.get(), nullptr, euler.get()});

    ASSERT_EQ(3u, set.Set().m_ClipCount);
    ASSERT_EQ(2u, set.bindings->transformBindingsCount) << "one position, one rotation";
    EXPECT_EQ(2u, set.bindings->animatedTransformCount);
    const ValueConstant* values = set.Set().m_DynamicFullValuesConstant->m_ValueArray.data();
    ASSERT_EQ(2u, set.Set().m_DynamicFullValuesConstant->m_ValueArray.size());
    EXPECT_EQ(6u, values[0].m_Type) << "positions come before rotations";
    EXPECT_EQ(7u, values[1].m_Type);
    EXPECT_EQ(AnimationNameHash("A"), values[1].m_ID);
    // m_Index counts within one kind of value: the rotation is second in the array but the first
    // rotation, so its index is 0.
    EXPECT_EQ(0u, values[1].m_Index);

    // A map entry is the first curve of the binding in that clip, or -1 where the clip does not
    // animate it. One rotation slot has a quaternion and an Euler map, and each clip fills the one
    // it was authored with.
    EXPECT_EQ(0, set.Maps(0).m_QuaternionIndex[0]);
    EXPECT_EQ(-1, set.Maps(0).m_EulerIndex[0]);
    EXPECT_EQ(-1, set.Maps(0).m_PositionIndex[0]);
    EXPECT_EQ(-1, set.Maps(2).m_QuaternionIndex[0]);
    EXPECT_EQ(3, set.Maps(2).m_EulerIndex[0]);
    EXPECT_EQ(4, set.Maps(2).m_RotationOrder[0]);
    EXPECT_EQ(0, set.Maps(2).m_PositionIndex[0]);
    EXPECT_EQ(nullptr, set.Maps(1).m_PositionIndex) << "a missing clip gets no maps";
    EXPECT_EQ(nullptr, set.Set().m_ClipConstant[1].m_Clip);
    EXPECT_EQ(0, set.Needed(1));
    EXPECT_EQ(4, set.Needed(0));
    EXPECT_EQ(6, set.Needed(2));
}

TEST_F(AnimationSetBindingTest, ATransformValueConstantWithinAMillionthInEveryClipIsNotAnimated)
{
    struct Case
    {
        const char* name;
        float secondZ;
        uint32_t secondStreamed;
        bool animated;
    };
    // The second clip's z differs from 3 by 0, by about 0.0000005 and by about 0.00001, on both
    // sides of the 0.000001 limit. In the last case the values agree, but streamed curves are not
    // constant ones, so the position counts as animated.
    const Case cases[] = {
        {"equal", 3.0f, 0, false},
        {"within 1e-6", 3.0000005f, 0, false},
        {"above 1e-6", 3.00001f, 0, true},
        {"streamed in one clip", 3.0f, 3, true},
    };
    for (const Case& c : cases)
    {
        // The scale of "B" is animated in both clips, after the constant position of "A".
        ClipHandle first =
            MakeClip({TransformChannel("A", kBindTransformPosition), TransformChannel("B", kBindTransformScale)}, 0, 0, {1, 2, 3, 1, 1, 1});
        // Swapping the scale for a float binding leaves the position of "A" as the one transform
        // binding of the set. The float then reads curve 3, right after the position's curves 0 to
        // 2.
        first->m_ClipBindingConstant.genericBindings[1] = Float("B", "speed");
        first->GetMuscleClip()->m_Clip->m_StreamedClip.curveCount = 0;
        ClipHandle second = c.secondStreamed != 0 ? MakeClip({TransformChannel("A", kBindTransformPosition)}, c.secondStreamed, 0, {})
                                                  : MakeClip({TransformChannel("A", kBindTransformPosition)}, 0, 0, {1, 2, c.secondZ});
        SetHandle set({first.get(), second.get()});
        ASSERT_EQ(1u, set.bindings->transformBindingsCount) << c.name;
        EXPECT_EQ(c.animated ? 1u : 0u, set.bindings->animatedTransformCount) << c.name;
        if (c.animated)
        {
            EXPECT_EQ(0u, set.bindings->constantCurveValueCount) << c.name;
            EXPECT_EQ(3, set.Needed(1)) << c.name;
        }
        else
        {
            ASSERT_EQ(3u, set.bindings->constantCurveValueCount) << c.name;
            // In the "within 1e-6" case the second clip holds 3.0000005, so comparing with exactly
            // 3 also shows that the stored value comes from the first clip.
            EXPECT_EQ((std::vector<float>{1, 2, 3}), std::vector<float>(set.bindings->constantCurveValues, set.bindings->constantCurveValues + 3));
            EXPECT_EQ(0, set.Needed(1)) << "the constant lies past the needed count: " << c.name;
        }
        // The needed count is the highest evaluated curve plus one: the float at curve 3 gives 4,
        // whether or not the constant position before it is animated.
        EXPECT_EQ(4, set.Needed(0)) << "the float curve after it is animated: " << c.name;
    }
}

TEST_F(AnimationSetBindingTest, FloatCurvesOfTwoPathsGetColumnsWhoseMapsPointAtEachClipsCurve)
{
    // Clip 0: A position (curves 0-2), A x (3). Clip 1: A/B y (0), A x (1), GravityWeight (2).
    ClipHandle first = MakeClip({TransformChannel("A", kBindTransformPosition), Float("A", "x")}, 4, 0, {});
    ClipHandle second = MakeClip({Float("A/B", "y"), Float("A", "x"), Float("", "GravityWeight")}, 0, 3, {});
    // The second clip has just three curves of its own, so the index 5 in slot 0 is what lifts its
    // needed count to 5 + 1 = 6.
    second->GetMuscleClip()->m_IndexArray[0] = 5;
    SetHandle set({first.get(), second.get()});

    ASSERT_EQ(3u, set.bindings->genericBindingsCount);
    // Same class: ordered by path hash.
    std::vector<uint32_t> paths;
    for (uint64_t i = 0; i < set.bindings->genericBindingsCount; ++i)
        paths.push_back(set.bindings->genericBindings[i].path);
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
    int32_t x = -1, y = -1, gravity = -1;
    // The columns are sorted by hash, not by name, so the test looks up where x, y and
    // GravityWeight ended up before it checks the maps.
    for (int32_t i = 0; i < 3; ++i)
    {
        const uint32_t attribute = set.bindings->genericBindings[i].attribute;
        if (attribute == AnimationNameHash("x"))
            x = i;
        if (attribute == AnimationNameHash("y"))
            y = i;
        if (attribute == AnimationNameHash("GravityWeight"))
            gravity = i;
    }
    ASSERT_GE(x, 0);
    ASSERT_GE(y, 0);
    EXPECT_EQ(gravity, set.Set().m_GravityWeightIndex);
    // The same column x leads to curve 3 in the first clip, after the three position curves, and
    // to curve 1 in the second, after y.
    EXPECT_EQ(3, set.Maps(0).m_FloatIndex[x]);
    EXPECT_EQ(-1, set.Maps(0).m_FloatIndex[y]);
    EXPECT_EQ(1, set.Maps(1).m_FloatIndex[x]);
    EXPECT_EQ(0, set.Maps(1).m_FloatIndex[y]);
    EXPECT_EQ(2, set.Maps(1).m_FloatIndex[gravity]);
    EXPECT_EQ(6, set.Needed(1)) << "a muscle slot naming curve 5 raises the needed count";
    EXPECT_TRUE(set.Set().m_HasRootMotion) << "slot 0 is a motion curve";
    const ValueConstant* values = set.Set().m_DynamicFullValuesConstant->m_ValueArray.data();
    EXPECT_EQ(AnimationNameHash("x"), values[x].m_ID);
    EXPECT_EQ(1u, values[x].m_Type);
    // Floats come first in the value array, so the column of a float is also its index among the
    // floats.
    EXPECT_EQ(uint32_t(x), values[x].m_Index);
}

TEST_F(AnimationSetBindingTest, DiscreteValuesAreNumberedBeforeObjectReferences)
{
    GenericBinding discrete = Float("A", "mode");
    discrete.isIntCurve = 1;
    GenericBinding reference = Float("A", "sprite");
    reference.isPPtrCurve = 1;
    // The reference is passed first and so owns curve 0, while the discrete value owns curve 1.
    // The set turns that round, which the crossed indices below show.
    ClipHandle clip = MakeClip({reference, discrete}, 2, 0, {});
    SetHandle set({clip.get()});
    ASSERT_EQ(1u, set.bindings->genericIntBindingsCount);
    ASSERT_EQ(1u, set.bindings->genericPPtrBindingsCount);
    EXPECT_EQ(1, set.Maps(0).m_IntIndex[0]) << "the discrete curve is the clip's second";
    EXPECT_EQ(0, set.Maps(0).m_IntIndex[1]);
    // Discrete values and references share one integer map and one numbering. The flag tells
    // whether an entry is a plain integer curve or an index into the clip's object table.
    EXPECT_EQ(0, set.Maps(0).m_IntIsObjectTable[0]);
    EXPECT_EQ(1, set.Maps(0).m_IntIsObjectTable[1]);
    const ValueConstant* values = set.Set().m_DynamicFullValuesConstant->m_ValueArray.data();
    EXPECT_EQ(3u, values[0].m_Type);
    EXPECT_EQ(0u, values[0].m_Index);
    EXPECT_EQ(AnimationNameHash("sprite"), values[1].m_ID);
    EXPECT_EQ(1u, values[1].m_Index);
}
