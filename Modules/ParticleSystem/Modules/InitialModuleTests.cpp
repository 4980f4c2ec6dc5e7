// The main module: clamps and upgrades of its stored form, its four random streams, and the
// start values of new particles with the order of their draws.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <vector>
#include "Modules/ParticleSystem/Modules/InitialModule.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemColorKernels.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Modules/Physics/IPhysics.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include <string>

using namespace serialize_test;

namespace
{
TEST(InitialModule, StoredValuesAreClampedAndOlderVersionsUpgraded)
{
    // Each setting is put outside its allowed range so that the round trip shows which limit
    // catches it: a lifetime of 0, a negative particle count, a direction share above 1 and a
    // rotation beyond kMaxRotation.
    InitialModule source(kMemParticles);
    source.m_StartLifetime.Reset(kMinMaxConstant, 0.0f);
    source.m_MaxNumParticles = -5;
    source.m_RandomizeRotationDirection = 1.5f;
    source.m_StartRotation.Reset(kMinMaxConstant, 5000.0f);
    source.SetEnabled(false);
    // The bytes are written before the source is clamped, so they still carry -5 and the other raw
    // values. The expectations on the second module therefore test the clamps of the reader.
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "Base"); });
    EXPECT_EQ(0, source.m_MaxNumParticles); // the writer clamps after writing
    InitialModule read(kMemParticles);
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "Base"); });
    // A lifetime of 0 comes back as 0.0001, which keeps the inverse lifetime finite when particles
    // start.
    EXPECT_EQ(0.0001f, read.m_StartLifetime.GetScalar());
    EXPECT_EQ(0, read.m_MaxNumParticles);
    EXPECT_EQ(1.0f, read.m_RandomizeRotationDirection);
    EXPECT_EQ(InitialModule::kMaxRotation, read.m_StartRotation.GetScalar());
    // The source was switched off before writing, yet the read module is on, because the stored
    // flag ignores that state.
    EXPECT_TRUE(read.GetEnabled());
    EXPECT_EQ(1, bytes[0]); // always written as enabled
}

// Writes the layouts of versions 1 and 2, chosen by the version field. Gravity is a plain float
// here, while the module of today holds a curve.
struct OldInitialModule
{
    // The stored name is the module's own, so the tolerant read treats these bytes as an older
    // form of InitialModule.
    static constexpr const char* kSerializedTypeName = "InitialModule";
    int32_t version = 2;
    float gravityModifier = 0.5f;
    float inheritVelocity = 0.3f;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        // Only version 1 has this field, and it comes before the gravity. A version 2 record
        // leaves the module's legacy value at 0.
        if (version == 1)
            transfer.Transfer(inheritVelocity, "inheritVelocity");
        transfer.Transfer(gravityModifier, "gravityModifier");
    }
};

TEST(InitialModule, OldGravityAndInheritVelocityFields)
{
    // Runs before the tolerant reads below, which have to turn a stored float into a curve.
    RegisterConversionsForTests();
    for (const int32_t version : {1, 2})
    {
        OldInitialModule old;
        old.version = version;
        InitialModule read(kMemParticles);
        ReadTolerantly(Store(old), read);
        // The old float 0.5 has to arrive as a constant curve with scalar 0.5, in both versions.
        EXPECT_EQ(kMinMaxConstant, read.m_GravityModifier.GetMode());
        EXPECT_EQ(0.5f, read.m_GravityModifier.GetScalar());
        EXPECT_EQ(version == 1 ? 0.3f : 0.0f, read.m_LegacyInheritVelocity);
    }
}

TEST(InitialModule, TheFourStreamsAreSeededThreeHundredSixtySevenApart)
{
    // The largest seed covers the wrap of unsigned arithmetic: 4294967295 + 367 is 366 modulo
    // 2^32, so stream 1 starts from seed 366.
    for (const uint32_t seed : {0u, 1234u, 4294967295u})
    {
        ParticleRandomStreams streams;
        streams.Seed(seed);
        for (int i = 0; i < 4; ++i)
        {
            RandomGenerator single;
            single.SetSeed(seed + 367u * static_cast<uint32_t>(i));
            // Two draws in a row show that the streams also advance like single generators, not
            // merely that they start alike.
            EXPECT_EQ(single.NextUInt(), streams.Next(i));
            EXPECT_EQ(single.NextUInt(), streams.Next(i));
        }
    }
}

// A system's storage with room for count new particles at 0.
ParticleSystemParticles& Prepared(ParticleSystemParticles& particles, size_t count)
{
    // The reserved room is a multiple of four and larger than the counts used here, so a last
    // block that is only partly filled still fits.
    particles.Reserve(32);
    particles.Resize(count);
    return particles;
}

// Elements 12 to 14 hold the position (1, 2, 3). The z axis has length 2 on purpose: the tests
// expect a start velocity of 1 along z, so a direction that was not normalized would show up as 2.
Matrix4x4f Emitter()
{
    Matrix4x4f m;
    for (float& v : m.m_Data)
        v = 0.0f;
    m.m_Data[0] = m.m_Data[5] = m.m_Data[15] = 1.0f;
    m.m_Data[10] = 2.0f; // forward (0, 0, 2)
    m.m_Data[12] = 1.0f;
    m.m_Data[13] = 2.0f;
    m.m_Data[14] = 3.0f;
    return m;
}

// Recomputes the first block of four by hand. Lane k draws from a generator seeded with 99 +
// 367·k, in the order seed, lifetime, size, rotation, colour, and a change of that order breaks
// the expectations.
TEST(InitialModule, StartValuesForAFixedSeedAreTheHandComputedDraws)
{
    InitialModule module(kMemParticles);
    // Reset sets the upper constant and SetMinScalar the lower one, so the lifetime lies between 2
    // and 4. A draw of 0.25 gives 2.5.
    module.m_StartLifetime.Reset(kMinMaxTwoConstants, 4.0f);
    module.m_StartLifetime.SetMinScalar(2.0f);
    module.m_StartSize.Reset(kMinMaxTwoConstants, 3.0f);
    module.m_StartSize.SetMinScalar(1.0f);
    module.m_StartRotation.Reset(kMinMaxConstant, 0.5f);
    module.m_StartColor.Reset(kMinMaxGradientTwoColors);
    // With black as the lower colour and white as the upper one, each colour channel equals the
    // draw itself, which is what the expected colour below uses.
    module.m_StartColor.m_MinColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    module.m_Random.Seed(99);
    ParticleSystemParticles particles;
    Prepared(particles, 4);
    const float time[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    module.Start(particles, Emitter(), 0, time);

    for (int lane = 0; lane < 4; ++lane)
    {
        RandomGenerator g;
        g.SetSeed(99u + 367u * static_cast<uint32_t>(lane));
        // The seed is the first number of the stream, so the settings of the other start values
        // can't change it within the first block.
        const uint32_t seed = g.NextUInt();
        const float lifetime = 2.0f + (4.0f - 2.0f) * g.NextFloat();
        const float size = 1.0f + (3.0f - 1.0f) * g.NextFloat();
        g.NextUInt(); // the rotation's draw (a constant still consumes it)
        const float colourDraw = g.NextFloat();
        EXPECT_EQ(seed, particles.m_RandomSeed[lane]);
        // The storage keeps the inverse of the lifetime: a lifetime of 2.5 is stored as 0.4.
        EXPECT_FLOAT_EQ(1.0f / lifetime, particles.m_InvStartLifetime[lane]);
        EXPECT_FLOAT_EQ(size, particles.m_StartSize[0][lane]);
        // Without three-axis rotation the start angle goes to axis 2, the z axis.
        EXPECT_EQ(0.5f, particles.m_Rotation[2][lane]);
        const ColorRGBA32 colour = ColorRGBA32(ColorRGBAf(colourDraw, colourDraw, colourDraw, 1.0f));
        EXPECT_EQ(colour.GetUInt32(), particles.m_StartColor[lane]);
        // Particles start at the emitter's translation, here x = 1 and z = 3.
        EXPECT_EQ(1.0f, particles.m_Position[0][lane]);
        EXPECT_EQ(3.0f, particles.m_Position[2][lane]);
        EXPECT_EQ(1.0f, particles.m_Velocity[2][lane]);
        EXPECT_EQ(0.0f, particles.m_AgePercent[lane]);
    }
}

// Compares two modules with the same seed but different curve modes, then checks both ends of the
// direction setting.
TEST(InitialModule, EveryDrawIsConsumedWhateverTheModeAndTheDirectionSignFollowsTheSetting)
{
    InitialModule constant(kMemParticles);
    InitialModule curve(kMemParticles);
    curve.m_StartSize.Reset(kMinMaxCurve, 2.0f);
    curve.m_StartLifetime.Reset(kMinMaxTwoConstants, 3.0f);
    constant.m_Random.Seed(5);
    curve.m_Random.Seed(5);
    ParticleSystemParticles a, b;
    const float time[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    constant.Start(Prepared(a, 8), Emitter(), 0, time);
    curve.Start(Prepared(b, 8), Emitter(), 0, time);
    // Particles 4 to 7 take their seeds after the first block has made all of its draws. If one
    // mode skipped a draw, the streams would be out of step and these seeds would differ;
    // particles 0 to 3 alone couldn't show that.
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(a.m_RandomSeed[i], b.m_RandomSeed[i]);
        EXPECT_EQ(a.m_StartColor[i], b.m_StartColor[i]);
    }

    // The sign is positive when a value derived from the particle's seed is above the setting. No
    // value in 0 to 1 is above 1, so a setting of 1 turns every angle, while 0 leaves them as they
    // are.
    for (const float direction : {0.0f, 1.0f})
    {
        InitialModule module(kMemParticles);
        module.m_StartRotation.Reset(kMinMaxConstant, 0.25f);
        module.m_RandomizeRotationDirection = direction;
        ParticleSystemParticles particles;
        module.Start(Prepared(particles, 8), Emitter(), 0, time);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(direction == 0.0f ? 0.25f : -0.25f, particles.m_Rotation[2][i]);
    }
}

// The storage has three size axes but the module's own three-axis setting is left alone, so one
// size draw feeds all axes and only the inherited factors tell them apart.
TEST(InitialModule, SizeWithoutThreeAxesMakesOneDrawAndInheritedValuesApply)
{
    InitialModule module(kMemParticles);
    module.m_StartSize.Reset(kMinMaxTwoConstants, 2.0f);
    module.m_StartSize.SetMinScalar(1.0f);
    module.m_StartLifetime.Reset(kMinMaxCurve, 4.0f); // the ramp: 4·t
    InheritedStartValues inherited;
    inherited.size = Vector3f(1.0f, 2.0f, 3.0f);
    // This inherited time takes the place of the 0.9 passed to Start. The ramp then gives a
    // lifetime of 4 · 0.25 = 1; with 0.9 it would be 3.6 and the inverse about 0.28.
    inherited.normalizedTime = 0.25f;
    inherited.color = ColorRGBA32(128, 255, 255, 255);
    module.SetInheritedStartValues(inherited);
    ParticleSystemParticles particles;
    Prepared(particles, 4);
    // Comes before Start so that the arrays of the second and third size axis exist when the
    // values are written.
    particles.Enable3DSize();
    const float time[4] = {0.9f, 0.9f, 0.9f, 0.9f};
    module.Start(particles, Emitter(), 0, time);
    for (size_t i = 0; i < 4; ++i)
    {
        // The factors are (1, 2, 3): for a drawn size of 1.5 the axes hold 1.5, 3 and 4.5.
        // Separate draws per axis would break these ratios.
        EXPECT_FLOAT_EQ(particles.m_StartSize[0][i] * 2.0f, particles.m_StartSize[1][i]);
        EXPECT_FLOAT_EQ(particles.m_StartSize[0][i] * 3.0f, particles.m_StartSize[2][i]);
        EXPECT_FLOAT_EQ(1.0f, particles.m_InvStartLifetime[i]); // 4 · 0.25
        EXPECT_EQ(ColorRGBA32(128, 255, 255, 255).GetUInt32(), particles.m_StartColor[i]);
    }
}

// The one-particle rule of a start value: constants in line, curves through their evaluation.
float OneStartValue(const MinMaxCurve& curve, float t, float r)
{
    // A constant ignores r, but callers pass the result of a draw as the argument, so the stream
    // has advanced all the same.
    if (curve.GetMode() == kMinMaxConstant)
        return curve.GetScalar();
    // For constants 2 and 4 and r = 0.25 the result is 2 + 2 · 0.25 = 2.5.
    if (curve.GetMode() == kMinMaxTwoConstants)
        return curve.GetMinScalar() + (curve.GetScalar() - curve.GetMinScalar()) * r;
    return curve.Evaluate(t, r);
}

// New particles from indices that are no multiples of four, with three-axis sizes and rotations,
// curves, two colours, a random direction and inherited values: every value is the one-particle
// rule's, lane k of each block of four from the first new particle drawing from stream k (the
// padding lanes of the last block too), and the next emission goes on where the streams stopped.
TEST(InitialModule, StartValuesFromAnyIndexFollowTheOneParticleRule)
{
    InitialModule module(kMemParticles);
    module.m_StartLifetime.Reset(kMinMaxTwoConstants, 4.0f);
    module.m_StartLifetime.SetMinScalar(2.0f);
    module.m_StartSize.Reset(kMinMaxCurve, 2.0f);
    module.m_StartSizeY.Reset(kMinMaxTwoConstants, 3.0f);
    // The range -1 to 3 makes about a quarter of the draws negative: r = 0.1 gives -0.6, which has
    // to end as size 0.
    module.m_StartSizeY.SetMinScalar(-1.0f);
    module.m_StartSizeZ.Reset(kMinMaxConstant, 0.5f);
    module.m_StartRotation.Reset(kMinMaxTwoConstants, 1.0f);
    module.m_StartRotationX.Reset(kMinMaxCurve, 0.75f);
    module.m_StartRotationY.Reset(kMinMaxConstant, -0.25f);
    module.m_Size3D = module.m_Rotation3D = true;
    // At 0.5 both signs can occur within the same run, which the extreme settings 0 and 1 don't
    // give.
    module.m_RandomizeRotationDirection = 0.5f;
    module.m_StartColor.Reset(kMinMaxGradientTwoColors);
    module.m_StartColor.m_MinColor = ColorRGBAf(0.0f, 0.5f, 1.0f, 1.0f);
    InheritedStartValues inherited;
    inherited.size = Vector3f(1.0f, 2.0f, 3.0f);
    inherited.rotation = Vector3f(0.1f, 0.2f, 0.3f);
    inherited.lifetime = 1.5f;
    inherited.color = ColorRGBA32(200, 255, 100, 255);
    module.SetInheritedStartValues(inherited);
    module.m_Random.Seed(7);
    // These generators mirror the module's streams and live outside the loop over emissions.
    // Seeding them again for each emission would hide a module that restarts its streams.
    RandomGenerator streams[4];
    for (uint32_t k = 0; k < 4; ++k)
        streams[k].SetSeed(7u + 367u * k);

    ParticleSystemParticles p;
    p.Reserve(32);
    p.Enable3DSize();
    p.Enable3DRotation();
    // There is one time per lane, not per particle: each block of four uses the same four times
    // again.
    const float time[4] = {0.1f, 0.35f, 0.6f, 0.85f};
    // The emissions cover 0 to 5, 5 to 11, 11 to 14 and 14 to 20, so blocks start at aligned as
    // well as unaligned indices and end partly filled.
    for (const size_t end : {size_t(5), size_t(11), size_t(14), size_t(20)})
    {
        const size_t from = p.GetCount();
        p.Resize(end);
        module.Start(p, Emitter(), from, time);
        // Lanes run up to the end rounded up to four. For 5 to 11 that limit is 12: the block at 9
        // draws in lanes 0 to 2, where index 11 is padding, and lane 3, index 12, makes no draw.
        for (size_t block = from; block < end; block += 4)
            for (size_t lane = 0; lane < 4 && block + lane < RoundUpToMultiple(end, 4); ++lane)
            {
                RandomGenerator& g = streams[lane];
                const float t = time[lane];
                const auto draw = [&] { return RandomBitsToUnitFloat(g.NextUInt()); };
                // Each draw has a statement of its own, because the statement order is the order
                // in which the stream is consumed. Two draws among the arguments of one call would
                // have no fixed order.
                const uint32_t seed = g.NextUInt();
                const float lifetime = OneStartValue(module.m_StartLifetime, t, draw());
                // A negative size is cut to 0 before the inherited factor is applied. All three
                // axes draw here, since the module has m_Size3D set.
                const float sx = std::max(OneStartValue(module.m_StartSize, t, draw()), 0.0f);
                const float sy = std::max(OneStartValue(module.m_StartSizeY, t, draw()), 0.0f);
                const float sz = std::max(OneStartValue(module.m_StartSizeZ, t, draw()), 0.0f);
                // The sign comes from the seed and a salt, not from the stream, so it costs no
                // draw. One sign serves all three axes of a particle.
                const float sign = SeedRandom01(seed, InitialModule::kRotationDirectionSalt) > 0.5f ? 1.0f : -1.0f;
                // The z angle draws before x and y. The inherited angle is added first and the
                // sign turns the sum, so 0.3 + 0.5 becomes -0.8, not -0.2.
                const float rz = (0.3f + OneStartValue(module.m_StartRotation, t, draw())) * sign;
                const float rx = (0.1f + OneStartValue(module.m_StartRotationX, t, draw())) * sign;
                const float ry = (0.2f + OneStartValue(module.m_StartRotationY, t, draw())) * sign;
                const uint32_t colour = MultiplyColors(module.m_StartColor.Evaluate(t, draw()), inherited.color).GetUInt32();
                const size_t i = block + lane;
                // Padding lanes leave only after all their draws are made, which keeps the
                // mirrored streams in step for the next emission.
                if (i >= end)
                    continue;
                SCOPED_TRACE(testing::Message() << "particle " << i);
                EXPECT_EQ(seed, p.m_RandomSeed[i]);
                // The inherited lifetime is a factor: drawn lifetimes of 2 to 4 become 3 to 6. The
                // comparison is exact, so the order of the operations matters too.
                EXPECT_EQ(1.0f / std::max(1.5f * lifetime, 0.00001f), p.m_InvStartLifetime[i]);
                EXPECT_EQ(1.0f * sx, p.m_StartSize[0][i]);
                EXPECT_EQ(2.0f * sy, p.m_StartSize[1][i]);
                EXPECT_EQ(3.0f * sz, p.m_StartSize[2][i]);
                EXPECT_EQ(rx, p.m_Rotation[0][i]);
                EXPECT_EQ(ry, p.m_Rotation[1][i]);
                EXPECT_EQ(rz, p.m_Rotation[2][i]);
                EXPECT_EQ(colour, p.m_StartColor[i]);
                EXPECT_EQ(2.0f, p.m_Position[1][i]);
                EXPECT_EQ(1.0f, p.m_Velocity[2][i]);
            }
    }
}

// A physics module with a fixed world gravity.
class FixedGravityPhysics final : public IPhysics
{
public:
    // Registers itself as the process-wide physics module, so GetGravity finds it from here until
    // the end of its scope. Keep one instance alive at a time, since the destructor sets the
    // module to null and doesn't restore an earlier one.
    explicit FixedGravityPhysics(const Vector3f& gravity)
        : m_Gravity(gravity)
    {
        SetIPhysics(this);
    }
    // Clearing the pointer keeps later tests from calling an object that no longer exists.
    ~FixedGravityPhysics() override { SetIPhysics(nullptr); }
    ScriptingObjectPtr CreateScriptingCollision(void*) override { return nullptr; }
    Vector3f GetGravity() override { return m_Gravity; }

private:
    Vector3f m_Gravity;
};

// The only test that asks for gravity without a physics module: the warning is once per process.
TEST(InitialModule, GravityComesFromThePhysicsModuleOrTheDefaultWithOneWarning)
{
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    // Two modules show that the warning is shared: six calls across both of them produce one
    // console write.
    InitialModule a(kMemParticles), b(kMemParticles);
    a.m_GravityModifier.Reset(kMinMaxConstant, 1.0f);
    // The modifiers 1 and 2 return the same gravity, so GetGravity doesn't scale its result; a
    // modifier of 0 is the case that changes it.
    b.m_GravityModifier.Reset(kMinMaxConstant, 2.0f);
    {
        TestConsoleCapture capture;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(Vector3f(0.0f, -9.81f, 0.0f), a.GetGravity(settings, state));
            EXPECT_EQ(Vector3f(0.0f, -9.81f, 0.0f), b.GetGravity(settings, state));
        }
        ASSERT_EQ(1u, capture.GetWrites().size());
        EXPECT_NE(
            std::string::npos,
            capture.GetText().find("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of "
                                   "9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix this."));
        EXPECT_NE(std::string::npos, capture.GetText().find("Modules/ParticleSystem/Modules/InitialModule"));
    }
    // With a physics module registered, the same module object now returns that world's gravity
    // instead of the default.
    FixedGravityPhysics physics(Vector3f(0.0f, -20.0f, 0.0f));
    EXPECT_EQ(Vector3f(0.0f, -20.0f, 0.0f), a.GetGravity(settings, state));
    // Only the scalar is looked at: two constants 2..0 give no gravity.
    a.m_GravityModifier.Reset(kMinMaxTwoConstants, 0.0f);
    // The lower constant is 2 while the scalar is 0, and the result is still zero.
    a.m_GravityModifier.SetMinScalar(2.0f);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), a.GetGravity(settings, state));
}

TEST(InitialModule, UpdateAddsScaledGravityInTheSimulationSpaceAndClearsAnimatedVelocity)
{
    FixedGravityPhysics physics(Vector3f(0.0f, -9.81f, 0.0f));
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    // The emitter turned 90 degrees about z: world y is the emitter's local x.
    state.worldToLocal.SetIdentity();
    state.worldToLocal.m_Data[0] = 0.0f;
    state.worldToLocal.m_Data[1] = -1.0f;
    // Element 4 starts the image of world y, here (1, 0, 0), so a world gravity of (0, -9.81, 0)
    // becomes (-9.81, 0, 0) in the emitter's space.
    state.worldToLocal.m_Data[4] = 1.0f;
    state.worldToLocal.m_Data[5] = 0.0f;
    const float dt[4] = {0.5f, 0.5f, 0.25f, 0.25f};
    struct Case
    {
        int32_t space;
        uint16_t mode;
        float scalar;
        float minScalar;
        Vector3f expected0; // velocity change of particle 0 (dt 0.5)
        Vector3f expected2; // of particle 2 (dt 0.25)
    };
    // With modifier 2 the change is -9.81 · 2 · 0.5 = -9.81 for particle 0 and half of that for
    // particle 2. The two equal constants make the result independent of the particle's random
    // value.
    const Case cases[] = {
        {1, kMinMaxConstant, 2.0f, 0.0f, Vector3f(0.0f, -9.81f, 0.0f), Vector3f(0.0f, -4.905f, 0.0f)},
        {0, kMinMaxConstant, 2.0f, 0.0f, Vector3f(-9.81f, 0.0f, 0.0f), Vector3f(-4.905f, 0.0f, 0.0f)},
        {1, kMinMaxTwoConstants, 2.0f, 2.0f, Vector3f(0.0f, -9.81f, 0.0f), Vector3f(0.0f, -4.905f, 0.0f)},
        {1, kMinMaxConstant, 0.0f, 0.0f, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "space " << c.space << " mode " << c.mode);
        // Value 1 keeps gravity in world axes, while 0 takes it through worldToLocal first.
        settings.m_MoveWithTransform = c.space;
        InitialModule module(kMemParticles);
        module.m_GravityModifier.Reset(c.mode, c.scalar);
        if (c.mode == kMinMaxTwoConstants)
            module.m_GravityModifier.SetMinScalar(c.minScalar);
        ParticleSystemParticles particles;
        particles.Resize(4);
        for (size_t i = 0; i < 4; ++i)
        {
            particles.m_RandomSeed.data()[i] = static_cast<uint32_t>(i * 7919u);
            for (int axis = 0; axis < 3; ++axis)
            {
                // Starting from 1 rather than 0 tells adding to the velocity apart from
                // overwriting it.
                particles.m_Velocity[axis].data()[i] = 1.0f;
                particles.m_AnimatedVelocity[axis].data()[i] = 3.0f;
            }
        }
        module.Update(settings, state, particles, 0, 4, dt, false);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(1.0f + (&c.expected0.x)[axis], particles.m_Velocity[axis].data()[0], 1e-5f);
            EXPECT_NEAR(1.0f + (&c.expected2.x)[axis], particles.m_Velocity[axis].data()[2], 1e-5f);
            // Checked in the case without gravity too, so the animated velocity has to be cleared
            // even when there is nothing to add.
            EXPECT_EQ(0.0f, particles.m_AnimatedVelocity[axis].data()[3]);
        }
    }
}

// A closed-form record appends its living particles with the age its spacing gives them (the
// lifetime draw first, then seed, size, rotation and colour); a record whose particles have all
// outlived their lifetime appends none and takes one draw per block.
TEST(InitialModule, CatchUpAppendsTheLivingParticlesOfARecord)
{
    InitialModule module(kMemParticles);
    module.m_StartLifetime.Reset(kMinMaxConstant, 2.0f);
    module.m_Random.Seed(11);
    ParticleSystemReadOnlyState settings;
    ParticleSystemParticles particles;
    Prepared(particles, 12);
    ParticleSystemProceduralEmission record;
    // The first four particles have the age 0.5 + (0.5 + i) · 0.1, so 0.55 to 0.85. The other two
    // of the six have no spacing and share the age 0.5.
    record.age = 0.5f;
    record.firstOffset = 0.5f;
    record.spacing = 0.1f;
    record.count = 6;
    record.spacedCount = 4;
    // StartCatchUp advances this count by the particles it keeps. The storage already has room for
    // 12.
    size_t count = 0;
    module.StartCatchUp(settings, particles, Emitter(), Vector3f(0.0f, 0.0f, 0.0f), record, count);
    ASSERT_EQ(6u, count);
    const float ages[6] = {0.55f, 0.65f, 0.75f, 0.85f, 0.5f, 0.5f};
    for (size_t i = 0; i < 6; ++i)
    {
        // Age is stored as a percentage of the lifetime: 0.55 of 2 seconds is 27.5.
        EXPECT_NEAR(ages[i] / 2.0f * 100.0f, particles.m_AgePercent[i], 1e-4f) << i;
        EXPECT_EQ(0.5f, particles.m_InvStartLifetime[i]);
    }
    RandomGenerator lane0;
    lane0.SetSeed(11);
    lane0.NextUInt(); // the lifetime
    EXPECT_EQ(lane0.NextUInt(), particles.m_RandomSeed[0]);

    InitialModule dead(kMemParticles);
    // The youngest particle of the record is 0.5 old, so a lifetime of 0.1 leaves none alive.
    dead.m_StartLifetime.Reset(kMinMaxConstant, 0.1f);
    dead.m_Random.Seed(11);
    count = 0;
    dead.StartCatchUp(settings, particles, Emitter(), Vector3f(0.0f, 0.0f, 0.0f), record, count);
    EXPECT_EQ(0u, count);
    RandomGenerator after;
    // Six particles fill two blocks. Lane 0 therefore makes two lifetime draws and nothing else,
    // and the third number has to be next in the module's stream.
    after.SetSeed(11);
    after.NextUInt();
    after.NextUInt();
    EXPECT_EQ(after.NextUInt(), dead.m_Random.Next(0)); // two blocks, one draw each
}
}
