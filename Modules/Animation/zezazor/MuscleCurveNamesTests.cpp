// The humanoid curve channel table: names in channel order, lookups by CRC-32 of the name, the
// module's start-up and cleanup, and the humanoid test of a compiled clip.
#include <gtest/gtest.h>
#include <string>
#include "Modules/Animation/AnimationClipTestSupport.h"
#include "Modules/Animation/AnimationModuleRegistration.h"
#include "Modules/Animation/ClipMuscleConstant.h"
#include "Modules/Animation/zezazor/MuscleCurveNames.h"

using namespace zezazor::animation;
using animation_test::ScopedMuscleCurveTable;

// Hashing reads only its argument, so this test needs no filled table.
TEST(MuscleCurveNames, TheHashIsTheStandardCrc32OfTheName)
{
    // Values of the IEEE 802.3 checksum as zlib computes them.
    EXPECT_EQ(0x0934FEA1u, MuscleCurveAttributeHash("MotionT.x"));
    EXPECT_EQ(0x316CD34Bu, MuscleCurveAttributeHash("Spine Front-Back"));
}

TEST(MuscleCurveNames, NamesMapToTheirChannels)
{
    // The lookups need a filled table; before the first fill they would all answer -1.
    ScopedMuscleCurveTable table;
    // The expected channels follow from group start plus offset. "LeftHandQ.w" is 14 + 2 * 7 + 3 +
    // 3 = 34, the little finger's last muscle on the right hand is 117 + 4 * 4 + 3 = 136, and
    // "ChestTDOF.y" is 137 + 3 + 1 = 141.
    const struct
    {
        std::string name;
        int32_t channel;
    } cases[] = {
        {"MotionT.x", 0},
        {"MotionQ.w", 6},
        {"RootT.x", 7},
        {"RootQ.w", 13},
        {std::string("LeftFoot") + "T" + ".x", 14},
        {std::string("LeftFoot") + "Q" + ".x", 17},
        {std::string("RightFoot") + "T" + ".x", 21},
        {std::string("LeftHand") + "Q" + ".w", 34},
        {std::string("RightHand") + "Q" + ".w", 41},
        {"Spine Front-Back", 42},
        {"Right Hand In-Out", 96},
        {std::string("LeftHand.") + "Thumb" + "." + "1 Stretched", 97},
        {std::string("LeftHand.") + "Thumb" + "." + "Spread", 98},
        {std::string("LeftHand.") + "Index" + "." + "1 Stretched", 101},
        {std::string("RightHand.") + "Thumb" + "." + "1 Stretched", 117},
        {std::string("RightHand.") + "Little" + "." + "3 Stretched", 136},
        {std::string("Spine") + "TDOF" + ".x", 137},
        {std::string("Chest") + "TDOF" + ".y", 141},
        {std::string("LeftToes") + "TDOF" + ".z", 163},
        {std::string("RightHand") + "TDOF" + ".z", 199},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.channel, MuscleIndexFromAttributeHash(MuscleCurveAttributeHash(c.name.c_str()))) << c.name;
        // Stops the test before the indexing below could run past an empty or short table.
        ASSERT_EQ(static_cast<size_t>(kMuscleCurveCount), GetMuscleCurveNames().size());
        EXPECT_STREQ(c.name.c_str(), GetMuscleCurveNames()[c.channel].c_str());
    }
}

TEST(MuscleCurveNames, EveryChannelIsFoundByItsOwnName)
{
    ScopedMuscleCurveTable table;
    for (int32_t i = 0; i < kMuscleCurveCount; ++i)
    {
        const core::string& name = GetMuscleCurveNames()[i];
        EXPECT_FALSE(name.empty()) << i;
        // Names are put together from temporary strings, so this checks that the stored ones keep
        // the table's own label.
        EXPECT_EQ(kMemDynamicArray.identifier, name.get_memory_label().identifier) << i;
        // A lookup returns the first pair with a matching hash, so this would fail for one of two
        // names sharing a CRC-32; passing shows that the 200 hashes are distinct.
        EXPECT_EQ(i, MuscleIndexFromAttributeHash(MuscleCurveAttributeHash(name.c_str()))) << name.c_str();
    }
}

TEST(MuscleCurveNames, OtherAttributesAreNoChannel)
{
    ScopedMuscleCurveTable table;
    // Near misses matter here: a changed case, a missing component or a trailing space gives a
    // different hash, as names are not normalized before hashing.
    for (const char* name : {"m_LocalPosition.x", "m_LocalRotation.w", "motionT.x", "RootT", "Spine Front-Back ", ""})
        EXPECT_EQ(-1, MuscleIndexFromAttributeHash(MuscleCurveAttributeHash(name))) << name;
}

TEST(MuscleCurveNames, CleanupFreesTheNamesAndKeepsTheLookups)
{
    InitializeMuscleCurveNames();
    InitializeMuscleCurveNames();
    EXPECT_EQ(static_cast<size_t>(kMuscleCurveCount), GetMuscleCurveNames().size()) << "a second fill rebuilds the same table";
    CleanupMuscleCurveNames();
    EXPECT_EQ(0u, GetMuscleCurveNames().size());
    EXPECT_EQ(0u, GetMuscleCurveNames().capacity());
    // The names are gone by now, but the pairs hold only hashes and indices, so the lookup still
    // finds channel 42.
    EXPECT_EQ(42, MuscleIndexFromAttributeHash(MuscleCurveAttributeHash("Spine Front-Back")));
}

TEST(MuscleCurveNames, TheAnimationModuleFillsAndEmptiesTheTable)
{
    // The module must start out down, or the filled table seen below could be left over from
    // earlier code.
    ASSERT_FALSE(IsAnimationModuleInitialized());
    AnimationModuleStartup();
    EXPECT_EQ(static_cast<size_t>(kMuscleCurveCount), GetMuscleCurveNames().size());
    EXPECT_STREQ("RootQ.w", GetMuscleCurveNames()[13].c_str());
    AnimationModuleShutdown();
    EXPECT_TRUE(GetMuscleCurveNames().empty());
}

TEST(MuscleCurveNames, OnlyChannelsBeyondMotionAndRootMakeAClipHumanoid)
{
    ClipMuscleConstant constant;
    EXPECT_FALSE(HasHumanoidCurves(constant));
    // Sets channels 0 to 13, the last ones before the goals, to show that even all of them
    // together do not count.
    for (int32_t slot = 0; slot < kGoalCurveFirst; ++slot)
        constant.m_IndexArray[slot] = slot;
    EXPECT_FALSE(HasHumanoidCurves(constant)) << "motion and root entries alone";
    // Samples the groups from goals to translation offsets, including both ends of the range: 14,
    // 42, 102, 136 and 199.
    for (int32_t slot :
         {int32_t(kGoalCurveFirst), int32_t(kBodyMuscleCurveFirst), kLeftHandCurveFirst + 5, kRightHandCurveFirst + 19, kMuscleCurveCount - 1})
    {
        // A fresh constant for each slot makes that single entry decide the result.
        ClipMuscleConstant one;
        // An entry of 0 counts as set, since 0 is a valid curve index.
        one.m_IndexArray[slot] = 0;
        EXPECT_TRUE(HasHumanoidCurves(one)) << slot;
    }
}
