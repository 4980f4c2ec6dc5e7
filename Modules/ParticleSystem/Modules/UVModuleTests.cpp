// The texture-sheet module: its sheet positions in every time mode, layout and pair of curve
// forms against a scalar computation of the same formulas, the rows of single-row animation, the
// stored clamps and the sprite table.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveForms.h"
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/2D/Common/SpriteTestSupport.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Graphics/GraphicsLibrary.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

using namespace serialize_test;
using particle_simd::CurveForm;

namespace
{
// The sprite table resolves textures and sprites: their classes are bound before the object
// model's environment numbers the classes.
StaticInitCleanupRegistration s_TextureClasses(
    [](void*) {
        RegisterTextureClasses();
        RegisterSpriteClasses();
    },
    nullptr, 0);

constexpr uint32_t kRandomRowOneSeed = 148879; // its random-row draw is exactly 1.0

// Particles with repeatable but varied attributes, and an output buffer prefilled with a marker
// value that no sheet position can take.
struct SheetParticles
{
    ParticleSystemParticles p{kMemParticles};
    std::vector<float> out;

    explicit SheetParticles(size_t count)
    {
        // The extra four keep a block of storage even for a count of zero.
        p.Reserve(RoundUpToMultiple(count + 4, ParticleSystemParticles::kCapacityStep));
        p.Resize(count);
        // Fills the padding of the last block as well, because the kernels read whole blocks: for
        // 13 particles, 16 entries.
        for (size_t i = 0; i < RoundUpToMultiple(count, 4); ++i)
        {
            // Ages between 0 and 100 in scattered order: 0, 37, 74, then 111 % 101 = 10. They do
            // not repeat within the first 101 particles.
            p.m_AgePercent[i] = float(i * 37 % 101);
            // Lifetimes of 1, 1.5 and 2 seconds in turn.
            p.m_InvStartLifetime[i] = 1.0f / (1.0f + 0.5f * float(i % 3));
            p.m_RandomSeed[i] = uint32_t(1000 + i * 7777);
            for (int a = 0; a < 3; ++a)
            {
                // With the animated part added, the y and z components are -0.1 and -0.2, so no
                // particle is at rest; speeds run from about 0.22 to 1.22.
                p.m_Velocity[a][i] = 0.3f * float(i % 5) - 0.2f * float(a);
                p.m_AnimatedVelocity[a][i] = 0.1f * float(a);
            }
        }
        // One block more than the kernels may write, so that a write past the last whole block
        // shows as a changed marker.
        out.assign(RoundUpToMultiple(count, 4) + 4, -7.0f);
    }
};

// The curve in the given form, with values inside the sheet range.
void MakeForm(MinMaxCurve& curve, CurveForm form, float scale)
{
    switch (form)
    {
        case CurveForm::kConstant: curve.Reset(kMinMaxConstant, 0.3f * scale); break;
        case CurveForm::kTwoConstants:
            curve.Reset(kMinMaxTwoConstants, 0.7f * scale);
            // Reset has set the upper constant, so the draw now blends between 0.1 and 0.7 times
            // the scale.
            curve.SetMinScalar(0.1f * scale);
            break;
        case CurveForm::kPolynomial: curve.Reset(kMinMaxCurve, 0.8f * scale); break;
        case CurveForm::kTwoPolynomials: curve.Reset(kMinMaxTwoCurves, 0.8f * scale); break;
        case CurveForm::kKeyCurve:
        {
            curve.Reset(kMinMaxTwoCurves, 0.9f * scale);
            // Five keys make four segments, more than the two-segment polynomial form can hold,
            // which leaves the key-curve form.
            Keyframe keys[5] = {Keyframe(0.0f, 0.2f), Keyframe(0.2f, 0.9f), Keyframe(0.5f, 0.1f), Keyframe(0.7f, 0.6f), Keyframe(1.0f, 0.3f)};
            curve.AcquireMaxCurve().SetKeys(keys, keys + 5);
            // The keys were replaced in place, so the evaluation cache and the two-segment data
            // still describe the old curve until they are renewed.
            curve.AcquireMaxCurve().InvalidateCache();
            curve.RebuildTwoSegment();
            break;
        }
    }
}

// The same truncate-and-correct steps as the kernels' floor, so that both sides wrap alike for
// negative values.
float ScalarFloor(float v)
{
    const float t = float(int32_t(v));
    return t > v ? t - 1.0f : t;
}

// The sheet position of particle i by the formulas, one particle at a time.
float Reference(const UVModule& m, const ParticleSystemParticles& p, size_t i, int32_t meshCount)
{
    float progress, k;
    if (m.m_TimeMode == UVModule::kLifetime)
    {
        // The salts are written out because the module keeps its own in an unnamed namespace; a
        // change there must be repeated here.
        progress = m.m_FrameOverTime.Evaluate(p.m_AgePercent[i] * 0.01f, SeedRandom01(p.m_RandomSeed[i], 0x13740583u));
        k = m.m_Cycles;
    }
    else if (m.m_TimeMode == UVModule::kSpeed)
    {
        float scale, offset;
        RangeToScaleOffset(m.m_SpeedRange, scale, offset);
        float sq = 0;
        for (int a = 0; a < 3; ++a)
        {
            const float w = p.m_Velocity[a][i] + p.m_AnimatedVelocity[a][i];
            sq += w * w;
        }
        // Uses a true square root where the kernel refines an estimate, one reason why the
        // comparison allows a tolerance.
        progress = std::min(std::max(offset + std::sqrt(sq) * scale, 0.0f), 1.0f);
        k = m.m_Cycles * 0.999999f;
    }
    else
    {
        progress = std::max(p.m_AgePercent[i] * 0.01f / p.m_InvStartLifetime[i], 0.0f);
        k = m.m_FPS / float(int64_t(m.m_TilesX) * m.m_TilesY);
    }
    // Evaluated at time 0 whatever the particle's age, as the start frame is fixed by its seed
    // alone.
    const float s = m.m_StartFrame.Evaluate(0.0f, SeedRandom01(p.m_RandomSeed[i], 0x56B3DBB0u));
    const float v = s + k * progress;
    const float u = v - ScalarFloor(v);
    // Sprite mode ignores the animation type, so it is tested along with the whole sheet.
    if (m.m_Mode == UVModule::kSprites || m.m_AnimationType == 0)
        return u;
    // Computed directly from the row count, while the kernel goes through the tile product; the
    // two may differ in the last bits.
    const float height = 1.0f / float(m.m_TilesY);
    float row;
    // The last branch knows only the hashed mesh index, so this reference fits particles without
    // mesh indices of their own. Indices held by particles have their own test.
    if (m.m_RowMode == UVModule::kFixedRow)
        row = float(std::clamp(m.m_RowIndex, 0, m.m_TilesY - 1));
    else if (m.m_RowMode == UVModule::kRandomRow)
        row = std::min(ScalarFloor(float(m.m_TilesY) * SeedRandom01(p.m_RandomSeed[i], 0xAF502044u)), float(m.m_TilesY - 1));
    else
        row = meshCount < 1
                  ? 0.0f
                  : ScalarFloor(float(m.m_TilesY) * float(SeedRandomBits(p.m_RandomSeed[i], 0xBC524E5Fu) % uint32_t(meshCount)) / float(meshCount));
    return height * row + height * u;
}

// Runs 3 time modes, 3 layouts and 5 x 5 curve forms, 225 combinations in all. Thirteen particles
// make three full blocks and one partly used block.
TEST(UVModuleKernels, EveryFormCombinationMatchesTheScalarFormulas)
{
    const CurveForm forms[] = {
        CurveForm::kConstant, CurveForm::kTwoConstants, CurveForm::kPolynomial, CurveForm::kTwoPolynomials, CurveForm::kKeyCurve};
    SheetParticles particles(13);
    UVModule module(kMemParticles);
    // Unequal tile counts, so that swapping columns and rows would change the results.
    module.m_TilesX = 3;
    module.m_TilesY = 4;
    module.m_Cycles = 2.0f;
    module.m_FPS = 7.0f;
    // The range encloses the speeds of the test particles, so the progress is compared between its
    // limits and not at a clamped end.
    module.m_SpeedRange = Vector2f(0.1f, 1.4f);
    for (int32_t timeMode = 0; timeMode < 3; ++timeMode)
        for (int32_t layout = 0; layout < 3; ++layout)
            for (CurveForm frame : forms)
                for (CurveForm start : forms)
                {
                    module.m_TimeMode = timeMode;
                    module.m_Mode = layout == 2 ? UVModule::kSprites : UVModule::kGrid;
                    module.m_AnimationType = layout == 1 ? 1 : 0;
                    // Varies the row mode along with the frame form instead of adding another
                    // loop. The frame form therefore matters for single rows even in the modes
                    // that do not read the curve.
                    module.m_RowMode = int32_t(frame) % 3;
                    module.m_RowIndex = 2;
                    MakeForm(module.m_FrameOverTime, frame, 1.0f);
                    MakeForm(module.m_StartFrame, start, 0.5f);
                    // Makes sure that the settings reach the intended kernel; otherwise a curve
                    // classified differently could match while its own form went untested.
                    ASSERT_EQ(frame, particle_simd::ChooseCurveForm(module.m_FrameOverTime));
                    ASSERT_EQ(start, particle_simd::ChooseCurveForm(module.m_StartFrame));
                    module.WriteSheetPositions(particles.p, particles.out.data(), 3);
                    for (size_t i = 0; i < 13; ++i)
                        ASSERT_NEAR(Reference(module, particles.p, i, 3), particles.out[i], 2e-6f)
                            << "time mode " << timeMode << " layout " << layout << " forms " << int(frame) << "/" << int(start) << " particle " << i;
                    EXPECT_EQ(-7.0f, particles.out[16]); // whole blocks of four only
                }
}

// Hand-computed results for particle 0. The cases share one module and build on the settings left
// by the ones before, so their order matters.
TEST(UVModuleKernels, NamedCases)
{
    SheetParticles particles(4);
    UVModule module(kMemParticles);
    // Reruns the kernel with the current settings and no meshes, and returns the first particle's
    // position.
    auto first = [&] {
        module.WriteSheetPositions(particles.p, particles.out.data(), 0);
        return particles.out[0];
    };
    // Constant over-time 0.7 with start 0.1 and two cycles: 1.5 wraps to 0.5.
    module.m_FrameOverTime.Reset(kMinMaxConstant, 0.7f);
    // 0.1 + 2 * 0.7 = 1.5. The decimals are not exact in binary, hence the comparison within a few
    // units in the last place.
    module.m_StartFrame.Reset(kMinMaxConstant, 0.1f);
    module.m_Cycles = 2.0f;
    EXPECT_FLOAT_EQ(0.5f, first());
    // A negative start wraps into [0, 1).
    module.m_FrameOverTime.Reset(kMinMaxConstant, 0.0f);
    module.m_StartFrame.Reset(kMinMaxConstant, -0.25f);
    // Plain truncation would give a floor of 0 and leave -0.25; the floor has to be -1.
    EXPECT_EQ(0.75f, first());
    // Single row 3 × 4, row 2, wrapped position 0.5: the band [0.5, 0.75) at its middle.
    module.m_StartFrame.Reset(kMinMaxConstant, 0.25f);
    module.m_Cycles = 1.0f;
    module.m_TilesX = 3;
    module.m_TilesY = 4;
    module.m_AnimationType = 1;
    module.m_RowMode = UVModule::kFixedRow;
    module.m_RowIndex = 2;
    // 0.25 + 0.25 is the wrapped position 0.5, and 0.5 + 0.25 * 0.5 = 0.625.
    module.m_FrameOverTime.Reset(kMinMaxConstant, 0.25f);
    EXPECT_FLOAT_EQ(0.625f, first());
    // Frames per second: 4 × 4 at 8 fps, 3 seconds old: 1.5 wraps to 0.5.
    module.m_AnimationType = 0;
    // The four rows remain from the previous case, so the sheet has 16 frames and advances 8 / 16
    // = 0.5 passes per second.
    module.m_TilesX = 4;
    module.m_TimeMode = UVModule::kFPS;
    module.m_FPS = 8.0f;
    module.m_StartFrame.Reset(kMinMaxConstant, 0.0f);
    // 75 percent of a lifetime of 1 / 0.25 = 4 seconds is the age of 3 seconds.
    particles.p.m_AgePercent[0] = 75.0f;
    particles.p.m_InvStartLifetime[0] = 0.25f;
    EXPECT_FLOAT_EQ(0.5f, first());
    // By speed: range (10, 0) at speed 2.5 gives progress 0.75; at rest the start frame.
    module.m_TimeMode = UVModule::kSpeed;
    // A reversed range: the slower the particle, the further the animation.
    module.m_SpeedRange = Vector2f(10.0f, 0.0f);
    // The prepared particles carry animated velocity in y and z, which would add to the speed
    // wanted here.
    for (int a = 0; a < 3; ++a)
        particles.p.m_AnimatedVelocity[a][0] = 0.0f;
    // The speed is sqrt(1.5 * 1.5 + 2 * 2) = 2.5.
    particles.p.m_Velocity[0][0] = 1.5f;
    particles.p.m_Velocity[1][0] = 2.0f;
    particles.p.m_Velocity[2][0] = 0.0f;
    EXPECT_NEAR(0.75f * 0.999999f, first(), 1e-6f);
    // The range starts at 0, so a particle at rest has no progress and shows the start frame,
    // which is 0 here.
    module.m_SpeedRange = Vector2f(0.0f, 10.0f);
    particles.p.m_Velocity[0][0] = 0.0f;
    particles.p.m_Velocity[1][0] = 0.0f;
    EXPECT_EQ(0.0f, first());
    // A grid whose tile count does not fit 32 bits still gives a finite rate.
    module.m_TimeMode = UVModule::kFPS;
    // 65536 * 65536 is 2^32, which truncated to 32 bits would be 0 and make the rate infinite. In
    // 64 bits the position is merely tiny.
    module.m_TilesX = 65536;
    module.m_TilesY = 65536;
    const float huge = first();
    EXPECT_TRUE(huge >= 0.0f && huge < 1.0f) << huge;
    module.m_TilesX = module.m_TilesY = 1;
    // No particles: nothing written.
    SheetParticles none(0);
    // Both curves are constant and the layout is the whole sheet, so this takes the single-value
    // shortcut with its own check for zero particles.
    module.m_TimeMode = UVModule::kLifetime;
    module.WriteSheetPositions(none.p, none.out.data(), 0);
    EXPECT_EQ(-7.0f, none.out[0]);
}

TEST(UVModuleKernels, RandomRowOfADrawOfOneStaysInTheLastRow)
{
    // Guards the premise: if the hash or the salt changes, this fails first and a new seed has to
    // be found.
    ASSERT_EQ(1.0f, SeedRandom01(kRandomRowOneSeed, 0xAF502044u));
    SheetParticles particles(4);
    particles.p.m_RandomSeed[0] = kRandomRowOneSeed;
    UVModule module(kMemParticles);
    module.m_TilesX = 2;
    module.m_TilesY = 4;
    module.m_AnimationType = 1;
    module.m_RowMode = UVModule::kRandomRow;
    module.m_FrameOverTime.Reset(kMinMaxConstant, 0.5f);
    module.WriteSheetPositions(particles.p, particles.out.data(), 0);
    // Row 3 starts at 0.75 and half of its height of 0.25 adds 0.125. Without the clamp the draw
    // would give row 4 and a position of 1.125.
    EXPECT_FLOAT_EQ(0.875f, particles.out[0]); // row 3 of 4, not a fifth band
    for (size_t i = 0; i < 4; ++i)
        EXPECT_LT(particles.out[i], 1.0f);
}

TEST(UVModuleKernels, MeshIndexRowsUseTheParticlesIndexWhereItHasOne)
{
    SheetParticles particles(4);
    // Comes before the indices are written, because the kernel reads them only once the particles
    // are marked as using them.
    particles.p.EnableMeshIndex();
    // In order: no index of its own, a valid one, one past the last mesh, and a negative one other
    // than the -1 mark.
    const int32_t meshIndices[4] = {-1, 0, 7, -5};
    for (size_t i = 0; i < 4; ++i)
        particles.p.m_MeshIndex[i] = meshIndices[i];
    UVModule module(kMemParticles);
    // With two rows, two meshes and a wrapped position of 0, the result is simply the mesh index
    // times 0.5.
    module.m_TilesY = 2;
    module.m_AnimationType = 1;
    module.m_RowMode = UVModule::kMeshIndexRow;
    module.m_FrameOverTime.Reset(kMinMaxConstant, 0.0f);
    module.WriteSheetPositions(particles.p, particles.out.data(), 2);
    const float random = float(SeedRandomBits(particles.p.m_RandomSeed[0], 0xBC524E5Fu) % 2u) * 0.5f;
    EXPECT_EQ(random, particles.out[0]);
    EXPECT_EQ(0.0f, particles.out[1]);
    EXPECT_EQ(0.5f, particles.out[2]); // clamped to the last mesh
    EXPECT_EQ(0.0f, particles.out[3]);
    module.WriteSheetPositions(particles.p, particles.out.data(), 0); // no meshes: row 0
    EXPECT_EQ(0.0f, particles.out[2]);
}

TEST(UVModuleSettings, StoredValuesAreClampedAndOldRowsConverted)
{
    UVModule source(kMemParticles);
    // The default curve climbs from 0 to 0.9999, so halfway through life it gives 0.49995.
    EXPECT_FLOAT_EQ(0.49995f, source.m_FrameOverTime.Evaluate(0.5f, 0.0f));
    // The values are set directly on the fields and so are out of range when written.
    source.m_TilesX = 0;
    source.m_TilesY = -3;
    source.m_TimeMode = 5;
    source.m_FPS = 0.0f;
    source.m_Cycles = 1e9f;
    source.m_Mode = 4;
    source.m_StartFrame.Reset(kMinMaxConstant, 2.0f);
    source.m_SpeedRange = Vector2f(-1.0f, 3.0f);
    // Each field is written before it is clamped, so the bytes hold the bad values and the clamps
    // of the reading side are really exercised.
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "UVModule"); });
    EXPECT_EQ(1, source.m_TilesX); // the writer clamps after writing
    UVModule read(kMemParticles);
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "UVModule"); });
    EXPECT_EQ(1, read.m_TilesX);
    EXPECT_EQ(1, read.m_TilesY);
    EXPECT_EQ(2, read.m_TimeMode);
    EXPECT_EQ(0.0001f, read.m_FPS);
    EXPECT_EQ(100000.0f, read.m_Cycles);
    EXPECT_EQ(1, read.m_Mode);
    EXPECT_EQ(0.9999f, read.m_StartFrame.GetScalar());
    EXPECT_EQ(0.0f, read.m_SpeedRange.x);

    read.m_TilesY = 4;
    // Transfer does not limit the row index; CheckConsistency does, against the current row count:
    // 7 becomes 3 of 4 rows and -2 becomes 0.
    read.m_RowIndex = 7;
    read.CheckConsistency();
    EXPECT_EQ(3, read.m_RowIndex);
    read.m_RowIndex = -2;
    read.CheckConsistency();
    EXPECT_EQ(0, read.m_RowIndex);
}

// Version-1 data kept a "randomRow" switch instead of the row mode.
struct OldUVModule
{
    // The same type name as the real module, so the tolerant reader matches the old fields to it.
    static constexpr const char* kSerializedTypeName = "UVModule";
    // Decides whether the switch is part of the stored data at all; it is not stored itself.
    bool hasRandomRow = false;
    bool randomRow = false;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        // Zero is out of range, which lets the test see the clamp at work in the tolerant read.
        int32_t tilesX = 0;
        transfer.Transfer(tilesX, "tilesX");
        if (hasRandomRow)
            transfer.Transfer(randomRow, "randomRow");
    }
};

TEST(UVModuleSettings, OldDataTakesItsRowModeFromTheRandomRowSwitch)
{
    struct Case
    {
        bool hasRandomRow, randomRow;
        int32_t rowMode;
    };
    // Data without the switch counts as random row, because the reader's local variable starts as
    // true and stays so.
    const Case cases[] = {{false, false, UVModule::kRandomRow}, {true, false, UVModule::kFixedRow}, {true, true, UVModule::kRandomRow}};
    for (const Case& c : cases)
    {
        OldUVModule old;
        old.hasRandomRow = c.hasRandomRow;
        old.randomRow = c.randomRow;
        UVModule read(kMemParticles);
        // A mode that none of the cases expects, so a conversion that did not happen would be
        // noticed. The five columns below serve the same purpose for the tile count.
        read.m_RowMode = UVModule::kMeshIndexRow;
        read.m_TilesX = 5;
        ReadTolerantly(Store(old), read);
        EXPECT_EQ(c.rowMode, read.m_RowMode) << c.hasRandomRow << c.randomRow;
        EXPECT_EQ(1, read.m_TilesX); // clamped in the tolerant read too
        // Modules start out disabled, so this value must have come from the stored data.
        EXPECT_TRUE(read.GetEnabled());
    }
}

TEST(UVModuleKernels, KernelsAllocateNothing)
{
    SheetParticles particles(64);
    UVModule module(kMemParticles);
    // A key curve is the form with an evaluation cache, so it is the one that might allocate while
    // evaluating.
    MakeForm(module.m_FrameOverTime, CurveForm::kKeyCurve, 1.0f);
    MakeForm(module.m_StartFrame, CurveForm::kTwoPolynomials, 0.5f);
    module.m_AnimationType = 1;
    module.m_RowMode = UVModule::kMeshIndexRow;
    module.WriteSheetPositions(particles.p, particles.out.data(), 2); // the curve caches warm up
    // Counting starts after the warm-up call. That call ran in lifetime mode, the mode that reads
    // both curves, so both have been evaluated by now.
    allocator_test::ScopedAllocationCounter counter(allocator_test::ScopedAllocationCounter::kCallingThreadOnly);
    for (int32_t timeMode = 0; timeMode < 3; ++timeMode)
    {
        module.m_TimeMode = timeMode;
        module.WriteSheetPositions(particles.p, particles.out.data(), 2);
    }
    EXPECT_EQ(0, counter.Calls()) << counter.Describe();
}

class UVModuleSpriteTest : public SpriteTest
{
};

TEST_F(UVModuleSpriteTest, SpriteTableFromTheListWithFallbacks)
{
    Texture2D* a = &Make(64, 32, kTexFormatRGBA32);
    Texture2D* b = &Make(16, 16, kTexFormatRGBA32);
    // On the 64 x 32 texture this rectangle ends at (0.5, 0.5), and the pivot offset in x is 0.5 -
    // 0.25 = 0.25.
    Sprite& s1 = MakeSprite(a, Rectf(0, 0, 32, 16), Vector2f(0.25f, 0.5f));
    // Starts at 32 / 64 = 0.5 in x and is half as wide as the first sprite, which gives the size
    // scale of 0.5.
    Sprite& s2 = MakeSprite(a, Rectf(32, 16, 16, 16), Vector2f(0.5f, 0.5f));
    Sprite& s3 = MakeSprite(b, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    UVModule module(kMemParticles);
    module.SetEnabled(true);
    module.m_Mode = UVModule::kSprites;
    module.m_Sprites.assign(3, SpriteData());
    module.m_Sprites[0].sprite = &s1;
    module.m_Sprites[1].sprite = PPtr<Sprite>(); // missing: skipped
    module.m_Sprites[2].sprite = &s2;
    const Sprite* all[3] = {&s1, &s2, &s3};
    // Maps an ID to one of the three sprites; the empty ID and unknown ones give null, as
    // UpdateSpriteData expects for missing sprites.
    auto resolve = [&](InstanceID id) -> const Sprite* {
        for (const Sprite* sprite : all)
            if (id != InstanceID() && sprite->GetInstanceID() == id)
                return sprite;
        return nullptr;
    };
    std::vector<SpriteUVInfo> table;
    // Starts at a value that is not expected, so that the assignment is visible.
    int32_t textureID = -1;
    module.UpdateSpriteData(resolve, table, textureID);
    ASSERT_EQ(2u, table.size()); // never longer than the sprites that resolved
    EXPECT_EQ(0.5f, table[0].uvMax.x);
    EXPECT_EQ(0.5f, table[0].uvMax.y);
    EXPECT_EQ(0.25f, table[0].pivotOffset.x);
    EXPECT_EQ(0.5f, table[1].uvMin.x);
    EXPECT_EQ(0.5f, table[1].sizeScale.x);
    EXPECT_EQ(int32_t(a->GetTextureID().m_ID), textureID);

    // Two textures: every entry shows the first sprite.
    module.m_Sprites[1].sprite = &s3;
    // The second sprite on the first texture would by itself end at 48 / 64 = 0.75, so 0.5 in the
    // last entry shows that it was overwritten.
    module.UpdateSpriteData(resolve, table, textureID);
    ASSERT_EQ(3u, table.size());
    for (const SpriteUVInfo& info : table)
        EXPECT_EQ(0.5f, info.uvMax.x);

    // Nothing resolves: the single fallback entry.
    for (SpriteData& entry : module.m_Sprites)
        entry.sprite = PPtr<Sprite>();
    module.UpdateSpriteData(resolve, table, textureID);
    // The table still held three entries from the call before, so this also checks that it is
    // cleared first.
    ASSERT_EQ(1u, table.size());
    EXPECT_EQ(1.0f, table[0].sizeScale.x);
    EXPECT_EQ(0, textureID);

    // Grid mode only clears the texture ID.
    module.m_Mode = UVModule::kGrid;
    // A stale ID that the call has to clear; it returns before touching the table.
    textureID = 5;
    module.UpdateSpriteData(resolve, table, textureID);
    EXPECT_EQ(0, textureID);
}
}
