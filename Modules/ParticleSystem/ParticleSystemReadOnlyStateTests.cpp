// The main settings: defaults, clamps in every transfer kind, the upgrades of older component
// versions, the prewarm rule and the cycle time.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

using namespace serialize_test;

namespace
{
// The settings as the component's node holds them (current version).
struct StoredSettings
{
    // The same type name as OldSettings uses, so the two nodes differ in version and fields but
    // not in type.
    static constexpr const char* kSerializedTypeName = "ParticleSystem";
    ParticleSystemReadOnlyState settings;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // 6 lies above the limits 1, 3 and 4 that the settings test for, so a form stored this way
        // takes none of the upgrade branches.
        transfer.SetVersion(6);
        settings.Transfer(transfer);
    }
};

// The node of an older component version with the fields the tests give.
struct OldSettings
{
    static constexpr const char* kSerializedTypeName = "ParticleSystem";
    int32_t version = 1;
    float lengthInSec = 5.0f;
    bool hasStartDelay = true;
    float startDelay = 2.5f;
    bool hasMoveWithTransform = true;
    uint8_t moveWithTransform = 1;
    bool hasRandomSeed = true;
    int32_t randomSeed = 0;
    int32_t scalingMode = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(lengthInSec, "lengthInSec");
        if (hasStartDelay)
            transfer.Transfer(startDelay, "startDelay");
        if (hasMoveWithTransform)
        {
            // A bool is written as 0 or 1, so any other byte has to be patched into the stored
            // form afterwards.
            bool local = moveWithTransform != 0;
            transfer.Transfer(local, "moveWithTransform");
        }
        transfer.Align();
        // Written at version 1 too, where the settings never read it: the upgrade sets 2 whatever
        // is stored here.
        transfer.Transfer(scalingMode, "scalingMode");
        if (hasRandomSeed)
            transfer.Transfer(randomSeed, "randomSeed");
    }
};

// Raw bytes of the stored bool: a value other than 0 and 1.
void PatchMoveWithTransformByte(StoredForm& form, uint8_t value)
{
    // lengthInSec (4), startDelay (4), then the bool.
    form.bytes[8] = value;
}

// Stores an old node and reads it into a copy of target, which is returned. Values preset in
// target show whether the read replaced them. A rawMove of 0xFF means that the bool stays as
// written, so that byte itself cannot be tested through here. The patch relies on startDelay being
// stored, as the bool sits at offset 8 only then.
StoredSettings ReadOld(const OldSettings& old, StoredSettings target = StoredSettings(), uint8_t rawMove = 0xFF)
{
    OldSettings copy = old;
    StoredForm form = Store(copy);
    if (rawMove != 0xFF)
        PatchMoveWithTransformByte(form, rawMove);
    ReadTolerantly(form, target);
    return target;
}

class MainSettingsKinds : public ::testing::Test
{
protected:
    // Runs before each test of this fixture. The prewarm and cycle time test transfers nothing and
    // therefore does without it.
    void SetUp() override { RegisterConversionsForTests(); }
};

// Two rows push values past both ends of their ranges: stop action 7 has to end as 3 and -1 as 0,
// ring buffer mode -2 as 0 and 5 as 2. The loop range (-0.5, 2) becomes (0, 1), while (0.25, 0.75)
// is already inside and stays.
TEST_F(MainSettingsKinds, OutOfRangeValuesAreClampedInEveryTransferKind)
{
    struct Case
    {
        float length, speed;
        int32_t stopAction, ringBufferMode;
        Vector2f loopRange;
        float expectedLength, expectedSpeed;
    } cases[] = {
        {0.01f, -1.0f, 7, -2, Vector2f(-0.5f, 2.0f), 0.05f, 0.0f},
        {200000.0f, 150.0f, -1, 5, Vector2f(0.25f, 0.75f), 100000.0f, 100.0f},
    };
    for (const Case& c : cases)
    {
        // A stored form with the raw values in place of the clamped ones the writer leaves.
        StoredSettings defaults;
        StoredForm form = Store(defaults);
        // The offsets follow the order of the transfer with 4 bytes a field: length 0, speed 4,
        // stop action 8, culling mode 12 (left at its default), ring buffer mode 16, loop range 20
        // and 24. A field added before these would shift them.
        const auto put = [&form](size_t offset, const void* value) { std::memcpy(form.bytes.data() + offset, value, 4); };
        put(0, &c.length);
        put(4, &c.speed);
        put(8, &c.stopAction);
        put(16, &c.ringBufferMode);
        put(20, &c.loopRange.x);
        put(24, &c.loopRange.y);
        // The raw values held in memory, for the remap, write and type tree passes, which take no
        // stored bytes and clamp the members they visit.
        StoredSettings source;
        source.settings.m_LengthInSec = c.length;
        source.settings.m_SimulationSpeed = c.speed;
        source.settings.m_StopAction = c.stopAction;
        source.settings.m_RingBufferMode = c.ringBufferMode;
        source.settings.m_RingBufferLoopRange = c.loopRange;

        StoredSettings tolerant;
        ReadTolerantly(form, tolerant);
        StoredSettings binary;
        ReadBytes(form.bytes, [&](BinaryReadTransfer& t) { t.Transfer(binary, "Base"); });
        StoredSettings remapped = source;
        ReferenceRemapTransfer remap(0, false);
        remap.Transfer(remapped, "Base");
        // The writer clamps its member after writing.
        StoredSettings written = source;
        // The bytes are dropped; what gets checked is the member after the pass.
        WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(written, "Base"); });

        // The type tree's pass clamps as well.
        StoredSettings generated = source;
        TypeTree tree(kMemTempAlloc);
        Generate(tree, generated);

        for (const StoredSettings* read : {&tolerant, &binary, &remapped, &written, &generated})
        {
            EXPECT_EQ(c.expectedLength, read->settings.m_LengthInSec);
            EXPECT_EQ(c.expectedSpeed, read->settings.m_SimulationSpeed);
            EXPECT_GE(read->settings.m_StopAction, 0);
            EXPECT_LE(read->settings.m_StopAction, 3);
            EXPECT_GE(read->settings.m_RingBufferMode, 0);
            EXPECT_LE(read->settings.m_RingBufferMode, 2);
            EXPECT_GE(read->settings.m_RingBufferLoopRange.x, 0.0f);
            EXPECT_LE(read->settings.m_RingBufferLoopRange.y, 1.0f);
        }
    }
}

TEST_F(MainSettingsKinds, DefaultsRoundTripAndAnAutomaticSeedIsStoredAsZero)
{
    StoredSettings source;
    EXPECT_EQ(5.0f, source.settings.m_LengthInSec);
    EXPECT_EQ(1, source.settings.m_ScalingMode);
    EXPECT_TRUE(source.settings.m_AutoRandomSeed);
    // Set while the automatic seed is on, so that the 0 found in the stored bytes cannot come from
    // the member.
    source.settings.m_RandomSeed = 1234;
    source.settings.m_StartDelay.Reset(kMinMaxTwoConstants, 3.0f);
    source.settings.m_StartDelay.SetMinScalar(-1.0f);
    const StoredForm form = Store(source);
    // The seed is the last field.
    int32_t storedSeed;
    // Taken from the end, so the check does not depend on the stored size of the start delay
    // curve.
    std::memcpy(&storedSeed, form.bytes.data() + form.bytes.size() - 4, 4);
    EXPECT_EQ(0, storedSeed);
    EXPECT_EQ(0.0f, source.settings.m_StartDelay.GetMinScalar()); // clamped when written

    // The seed is still 1234 here: with the automatic seed on, the transfer writes a local 0 and
    // leaves the member alone. Switching it off now stores the real value.
    source.settings.m_AutoRandomSeed = false;
    StoredSettings read;
    ReadTolerantly(Store(source), read);
    EXPECT_FALSE(read.settings.m_AutoRandomSeed);
    EXPECT_EQ(1234u, read.settings.m_RandomSeed);
    EXPECT_EQ(kMinMaxTwoConstants, read.settings.m_StartDelay.GetMode());
    EXPECT_EQ(3.0f, read.settings.m_StartDelay.GetScalar());
}

TEST_F(MainSettingsKinds, OlderComponentVersionsAreUpgraded)
{
    // Version 1: a float start delay, no scaling mode.
    OldSettings v1;
    // The old node holds scaling mode 0, yet 2 is expected, which shows that the version 1 rule
    // wins over the stored value.
    StoredSettings read = ReadOld(v1);
    EXPECT_EQ(kMinMaxConstant, read.settings.m_StartDelay.GetMode());
    EXPECT_EQ(2.5f, read.settings.m_StartDelay.GetScalar());
    EXPECT_EQ(2, read.settings.m_ScalingMode);

    // Version 4: the simulation space was a bool meaning local; another byte is custom.
    struct Case
    {
        uint8_t stored;
        int32_t space;
    } spaces[] = {{1, 0}, {0, 1}, {7, 2}};
    for (const Case& c : spaces)
    {
        OldSettings v4;
        v4.version = 4;
        // Above version 1 the scaling mode is read, so this 1 must come through instead of the 2
        // forced on version 1.
        v4.scalingMode = 1;
        StoredSettings upgraded = ReadOld(v4, StoredSettings(), c.stored);
        EXPECT_EQ(c.space, upgraded.settings.m_MoveWithTransform) << int(c.stored);
        EXPECT_EQ(1, upgraded.settings.m_ScalingMode);
    }

    // Version 3: the seed decides whether it is automatic.
    for (const int32_t seed : {0, 1234})
    {
        OldSettings v3;
        v3.version = 3;
        v3.randomSeed = seed;
        StoredSettings upgraded = ReadOld(v3);
        EXPECT_EQ(seed == 0, upgraded.settings.m_AutoRandomSeed);
        EXPECT_EQ(static_cast<uint32_t>(seed), upgraded.settings.m_RandomSeed);
    }
}

TEST_F(MainSettingsKinds, OldFilesWithoutTheConvertedFieldsTakeTheDefaults)
{
    // The target starts away from the defaults, with delay 9 and space 2. With a fresh target the
    // test would pass even if the read left absent fields untouched.
    StoredSettings changed;
    changed.settings.m_StartDelay.Reset(kMinMaxConstant, 9.0f);
    changed.settings.m_MoveWithTransform = 2;
    OldSettings v1;
    v1.hasStartDelay = false;
    v1.hasMoveWithTransform = false;
    const StoredSettings read = ReadOld(v1, changed);
    EXPECT_EQ(kMinMaxConstant, read.settings.m_StartDelay.GetMode());
    EXPECT_EQ(0.0f, read.settings.m_StartDelay.GetScalar());
    EXPECT_EQ(0, read.settings.m_MoveWithTransform);
}

TEST(MainSettings, PrewarmRuleAndCycleTime)
{
    ParticleSystemReadOnlyState settings;
    settings.m_StartDelay.Reset(kMinMaxConstant, 2.0f);
    // Looping is on by default, so this takes the branch that clears the delay of 2.
    settings.m_Prewarm = true;
    settings.ResolvePrewarm();
    EXPECT_EQ(0.0f, settings.m_StartDelay.GetScalar());
    settings.m_Looping = false;
    // Prewarm is still true from the step above, so this shows that switching looping off clears
    // it.
    settings.ResolvePrewarm();
    EXPECT_FALSE(settings.m_Prewarm);

    settings.m_LengthInSec = 2.0f;
    settings.m_Looping = true;
    float time = 0.0f;
    uint32_t loops = 0;
    // 5 becomes 3 and then 1, which is below the length of 2, so two wraps are counted.
    AdvanceCycleTime(time, loops, settings, 5.0f);
    EXPECT_EQ(1.0f, time);
    EXPECT_EQ(2u, loops);
    settings.m_Looping = false;
    time = 0.0f;
    // Without looping the 5 is cut to the length 2 and no wrap is counted.
    AdvanceCycleTime(time, loops, settings, 5.0f);
    EXPECT_EQ(2.0f, time);
}
}
