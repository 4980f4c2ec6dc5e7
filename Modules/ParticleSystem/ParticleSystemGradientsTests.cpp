// The colour setting value: its modes, baked tables and stored forms, and the layer-mask field
// of the modules with its version-1 upgrade.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemGradients.h"
#include "Modules/ParticleSystem/ParticleSystemPropertyNameTransfer.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

using namespace serialize_test;

namespace
{
// Colour keys sit at i / 7 and alpha keys at (i + 0.5) / 8, so no time occurs twice and the
// sixteen keys give sixteen distinct times.
Gradient SixteenKeyGradient()
{
    Gradient gradient;
    Gradient::ColorKey colors[8];
    Gradient::AlphaKey alphas[8];
    for (int i = 0; i < 8; ++i)
    {
        colors[i] = {ColorRGBAf(i / 7.0f, 0.0f, 1.0f - i / 7.0f, 1.0f), i / 7.0f};
        alphas[i] = {1.0f - i / 8.0f, (i + 0.5f) / 8.0f};
    }
    gradient.SetColorKeys(colors, 8);
    gradient.SetAlphaKeys(alphas, 8);
    return gradient;
}

TEST(MinMaxGradient, TablesOfEightAndEightKeysHoldSixteenEntriesEndingAtOne)
{
    MinMaxGradient value;
    value.Reset(kMinMaxGradientGradient);
    value.AcquireMaxGradient() = SixteenKeyGradient();
    BakedGradient tables[2];
    value.BuildTables(tables);
    EXPECT_EQ(16, tables[0].count);
    // The last entry comes from colour key 7 at 7 / 7; the last alpha key lies earlier, at 7.5 / 8
    // = 0.9375.
    EXPECT_EQ(1.0f, tables[0].times[15]);
    for (int i = 1; i < 16; ++i)
        EXPECT_LT(tables[0].times[i - 1], tables[0].times[i]);

    // Shared times are not repeated: times 0 and 1 of both key kinds, then the closing 1.
    MinMaxGradient shared;
    // Mode 3 makes Reset create both gradients, so BuildTables fills both tables, here from
    // default gradients.
    shared.Reset(kMinMaxGradientTwoGradients);
    BakedGradient sharedTables[2];
    shared.BuildTables(sharedTables);
    EXPECT_EQ(3, sharedTables[0].count);
    EXPECT_EQ(3, sharedTables[1].count);
}

TEST(MinMaxGradient, ModesEvaluateAsTheirRulesSay)
{
    MinMaxGradient value;
    value.m_MaxColor = ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    value.m_MinColor = ColorRGBAf(0.0f, 0.5f, 1.0f, 0.0f);
    // A new value is in mode 0, so time and random have no effect; the green of 0.5 becomes 127.5
    // and rounds to 128.
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 255), value.Evaluate(0.3f, 0.9f));
    value.SetMode(kMinMaxGradientTwoColors);
    // Halfway between the two colours each channel is 0.5: red and alpha rise from 0 to 1, blue
    // falls from 1 to 0 and green stays.
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 128), value.Evaluate(0.3f, 0.5f));

    // Two gradients with random 1: the 8-bit factor is 255, so a channel reaches b or b - 1.
    value.Reset(kMinMaxGradientTwoGradients);
    Gradient::ColorKey black[2] = {{ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0.0f}, {ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f}};
    // Only the min gradient is made black; the max gradient keeps its default, so red shows which
    // end the random number picked.
    value.AcquireMinGradient().SetColorKeys(black, 2);
    const ColorRGBA32 top = value.Evaluate(0.5f, 1.0f);
    EXPECT_TRUE(top.r == 255 || top.r == 254);
    // Random 0 gives factor 0, and (0 + 128) >> 8 adds nothing, so the min gradient's colour comes
    // back exactly.
    EXPECT_EQ(0, value.Evaluate(0.5f, 0.0f).r);

    // Random colour: the gradient at the random number.
    value.Reset(kMinMaxGradientRandomColor);
    Gradient::ColorKey ramp[2] = {{ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0.0f}, {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f}};
    value.AcquireMaxGradient().SetColorKeys(ramp, 2);
    // The time 0.9 must be ignored: the expected colour is the ramp sampled at 0.25, the random
    // argument.
    EXPECT_EQ(EvaluateGradient(*value.GetMaxGradient(), 0.25f), value.Evaluate(0.9f, 0.25f));
}

// The stored form of version 1: colours packed in 32 bits.
struct LegacyMinMaxGradient
{
    // The type name is that of the current class, so the stored data differs from it only in
    // version and fields.
    static constexpr const char* kSerializedTypeName = "MinMaxGradient";
    uint16_t minMaxState = kMinMaxGradientTwoColors;
    ColorRGBA32 minColor = ColorRGBA32(0xFF, 0, 0, 0xFF);
    Gradient maxGradient;
    Gradient minGradient;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        // No "maxColor" follows, which gives the upgrade a missing colour to handle.
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
    }
};

TEST(MinMaxGradient, StoredFormsRoundTripUpgradePackedColoursAndCutKeyCounts)
{
    MinMaxGradient source;
    source.Reset(kMinMaxGradientTwoGradients);
    source.AcquireMaxGradient() = SixteenKeyGradient();
    source.m_MinColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    MinMaxGradient binary;
    // The same value goes through two readers: the plain binary one, which takes the bytes in the
    // order written, and the tolerant one, which works from the stored form. Both must give equal
    // results.
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "Base"); });
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(binary, "Base"); });
    MinMaxGradient tolerant;
    ReadTolerantly(Store(source), tolerant);
    for (const MinMaxGradient* read : {&binary, &tolerant})
    {
        EXPECT_EQ(kMinMaxGradientTwoGradients, read->GetMode());
        ASSERT_NE(nullptr, read->GetMaxGradient());
        ASSERT_NE(nullptr, read->GetMinGradient());
        EXPECT_TRUE(read->GetMaxGradient()->Equals(*source.GetMaxGradient()));
        EXPECT_EQ(source.m_MinColor, read->m_MinColor);
    }

    // Key counts above eight in the data are cut to eight.
    MinMaxGradient overfull;
    overfull.Reset(kMinMaxGradientGradient);
    // The counts are set directly on the members, since the point is data that claims more keys
    // than the eight a gradient holds.
    overfull.AcquireMaxGradient().m_NumColorKeys = 12;
    overfull.AcquireMaxGradient().m_NumAlphaKeys = 200;
    MinMaxGradient cut;
    ReadTolerantly(Store(overfull), cut);
    EXPECT_EQ(8, cut.GetMaxGradient()->m_NumColorKeys);
    EXPECT_EQ(8, cut.GetMaxGradient()->m_NumAlphaKeys);

    // Version 1: packed colours divided by 255, a missing one white.
    LegacyMinMaxGradient legacy;
    MinMaxGradient upgraded;
    // The max colour starts at zero, so a white result proves that the upgrade wrote it and did
    // not just leave the old value.
    upgraded.m_MaxColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    ReadTolerantly(Store(legacy), upgraded);
    // The packed red (255, 0, 0, 255) divided by 255 gives exact zeros and ones, so plain equality
    // is enough.
    EXPECT_EQ(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), upgraded.m_MinColor);
    EXPECT_EQ(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), upgraded.m_MaxColor);
}

// A gradient of version 1: keys packed in 32 bits.
struct LegacyGradient
{
    static constexpr const char* kSerializedTypeName = "Gradient";
    // The green byte 0x80 is 128, so it must come back as 128 / 255, about 0.502, and not as 0.5.
    ColorRGBA32 key0 = ColorRGBA32(0xFF, 0x80, 0x00, 0xFF);
    uint8_t colorKeys = 2;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(key0, "key0");
        transfer.Transfer(colorKeys, "m_NumColorKeys");
        transfer.Align();
    }
};

TEST(MinMaxGradient, AVersionOneGradientHasItsPackedKeysDividedBy255)
{
    LegacyGradient legacy;
    Gradient read;
    ReadTolerantly(Store(legacy), read);
    EXPECT_EQ(ColorRGBAf(1.0f, 128 / 255.0f, 0.0f, 1.0f), read.m_Keys[0]);
}

// A layer mask as the shared field stores it (version 1).
struct StoredMask
{
    // This goes through the plain field transfer, while ModuleMask below uses
    // TransferParticleBitField; the pair supplies the old and the current stored form of one
    // field.
    BitField bits;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bits, "mask");
    }
};

struct ModuleMask
{
    BitField bits;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferParticleBitField(transfer, bits, "mask");
    }
};

// 0x21 has bit 5 set, so the upgrade adds 0xFFFF0000; 0x01 lacks the bit and stays. 0x20 has it
// but is stored in the current form, so it must not be upgraded again.
TEST(ParticleBitField, VersionOneWithBitFiveSetsTheUpperHalf)
{
    struct Case
    {
        uint32_t stored;
        bool versionOne;
        uint32_t read;
    } cases[] = {
        {0x21u, true, 0xFFFF0021u},
        {0x01u, true, 0x01u},
        {0x20u, false, 0x20u},
    };
    for (const Case& c : cases)
    {
        ModuleMask read;
        // The type that is stored decides the version; the type that reads is the same in both
        // branches.
        if (c.versionOne)
        {
            StoredMask stored{BitField{c.stored}};
            ReadTolerantly(Store(stored), read);
        }
        else
        {
            ModuleMask stored{BitField{c.stored}};
            ReadTolerantly(Store(stored), read);
        }
        EXPECT_EQ(c.read, read.bits.m_Bits) << std::hex << c.stored;
    }
}

TEST(ParticleClampedTransfers, TheMemberIsClampedAfterWritingAndReading)
{
    float value = 0.0f;
    // Writing comes before clamping: the bytes hold the original 0, while the member is raised to
    // the minimum of 0.0001 afterwards.
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { TransferClampedMinimum(t, value, "v"); });
    float written;
    std::memcpy(&written, bytes.data(), 4);
    EXPECT_EQ(0.0f, written);
    EXPECT_EQ(0.0001f, value);

    int32_t count = -3;
    float fraction = 1.5f;
    // The bytes are dropped here, as only the effect on the members counts: -3 rises to 0 and 1.5
    // falls to 1.
    WriteBytes([&](BinaryWriteTransfer& t) {
        TransferClampedNonNegative(t, count, "c");
        TransferClamped01(t, fraction, "f");
    });
    EXPECT_EQ(0, count);
    EXPECT_EQ(1.0f, fraction);
}

struct NamedProperty
{
    FastPropertyName name;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPropertyName(transfer, name, "m_Name");
    }
};

TEST(ParticlePropertyName, TheTextIsStoredAsAStringAndInternedOnRead)
{
    NamedProperty source{FastPropertyName("_TintColor")};
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "Base"); });
    // Four bytes of length and ten characters make 14, which alignment to four pads to 16.
    ASSERT_EQ(4u + 12u, bytes.size()); // the length, ten characters, alignment
    // The length is stored low byte first, so the first byte alone holds the 10.
    EXPECT_EQ(10, bytes[0]);
    NamedProperty binary;
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(binary, "Base"); });
    EXPECT_STREQ("_TintColor", binary.name.GetName());
    // Equality of the names, beyond equal text, shows that reading found the same interned entry.
    EXPECT_TRUE(binary.name == source.name);
    NamedProperty tolerant;
    ReadTolerantly(Store(source), tolerant);
    EXPECT_STREQ("_TintColor", tolerant.name.GetName());
}
}
