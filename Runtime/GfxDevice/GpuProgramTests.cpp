/*
 * Checks how GPU programs are created, refused and destroyed as the program type, the active
 * renderer and the caps change. The fixture installs one counting creator for both GLES and Metal,
 * so a test can tell from the returned pointer, the counter and the captured console text which
 * way a request went. Two tables drive creation and the usability check through one recording
 * device whose renderer is switched between rows. The device pointer, the creators and the caps
 * are process-wide, which is why set-up and tear-down have to mirror each other.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include <gtest/gtest.h>
#include <memory>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
const char* const kUnrecognised =
    "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old Vuzad version.";

int s_CreatorCalls = 0;

// Creates the parameters through the output, as a creator is expected to report them, and gives
// ownership of the new program to the caller. The counter lets a test tell a refusal before this
// point from a creator that ran.
GpuProgram* CountingCreator(int32_t, const dynamic_array<uint8_t>&, GpuProgramCreateOutput& output)
{
    ++s_CreatorCalls;
    output.GetOrCreateParameters();
    return new GpuProgram();
}

// A real device of the given renderer, the GLES and Metal creators installed and GLSL types 2 to 4
// listed in the caps, restored afterwards.
class GpuProgramFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps().supportedGlslProgramTypes;
        // Bit n stands for program type n, so the mask is 0x1C: types 2, 3 and 4 are listed and
        // type 5 is not.
        GetGraphicsCaps().supportedGlslProgramTypes = (1u << 2) | (1u << 3) | (1u << 4);
        SetGLESGpuProgramCreator(CountingCreator);
        SetMetalGpuProgramCreator(CountingCreator);
        s_CreatorCalls = 0;
    }
    void TearDown() override
    {
        // The registered device is a member of this fixture, so the global pointer has to be
        // cleared before the fixture is destroyed.
        SetRealGfxDevice(nullptr);
        SetGLESGpuProgramCreator(nullptr);
        SetMetalGpuProgramCreator(nullptr);
        GetGraphicsCaps().supportedGlslProgramTypes = m_SavedCaps;
    }
    // May be called repeatedly within a test: the same device object changes its renderer and is
    // registered again.
    void UseRenderer(GfxDeviceRenderer renderer)
    {
        m_Device.SetRenderer(renderer);
        SetRealGfxDevice(&m_Device);
    }

    RecordingGfxDevice m_Device;
    uint32_t m_SavedCaps = 0;
};
}

TEST_F(GpuProgramFactoryTest, CreationFollowsTypeRendererAndCaps)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        int32_t type;
        bool created;
        int creatorCalls;
        bool warns;
    };
    // Three outcomes are told apart: a program from one creator call, a silent refusal, and a
    // refusal with the console message. Type 3 is created on GLES 3 but silently refused on Metal,
    // type 5 is refused because the caps mask lacks its bit, and type 14 brings the message.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 13, false, 0, true},
        {kGfxRendererOpenGLES3x, 16, false, 0, false},
        {kGfxRendererOpenGLES3x, 3, true, 1, false},
        {kGfxRendererOpenGLES20, 2, true, 1, false},
        {kGfxRendererOpenGLCore, 4, true, 1, false},
        {kGfxRendererOpenGLES3x, 5, false, 0, false},
        {kGfxRendererMetal, 3, false, 0, false},
        {kGfxRendererNull, 3, false, 0, false},
        {kGfxRendererOpenGLES3x, 23, false, 0, false},
        {kGfxRendererMetal, 24, true, 1, false},
        {kGfxRendererOpenGLES3x, 1, false, 0, false},
        {kGfxRendererOpenGLES3x, 25, false, 0, false},
        {kGfxRendererOpenGLES3x, 0, false, 0, true},
        {kGfxRendererOpenGLES3x, 14, false, 0, true},
        {kGfxRendererOpenGLES3x, 26, false, 0, true},
        {kGfxRendererOpenGLES3x, 10, false, 0, false},
    };
    const dynamic_array<uint8_t> code(4, uint8_t(1));
    for (const Case& c : cases)
    {
        UseRenderer(c.renderer);
        s_CreatorCalls = 0;
        // A new capture for each row keeps the message of one row from satisfying or failing the
        // next.
        TestConsoleCapture capture;
        GpuProgramCreateOutput output;
        std::unique_ptr<GpuProgram> program(m_Device.CreateGpuProgram(c.type, code, output));
        EXPECT_EQ(c.created, program != nullptr) << "renderer " << c.renderer << " type " << c.type;
        EXPECT_EQ(c.creatorCalls, s_CreatorCalls) << "renderer " << c.renderer << " type " << c.type;
        EXPECT_EQ(c.warns, capture.GetText().find(kUnrecognised) != std::string::npos) << "type " << c.type;
        if (!c.warns)
        {
            EXPECT_TRUE(capture.GetText().empty()) << capture.GetText();
        }
    }
}

TEST_F(GpuProgramFactoryTest, MetalVertexProgramWithoutCodeIsTheDummyAndTakesTheBindingIntegers)
{
    UseRenderer(kGfxRendererMetal);
    GpuProgramCreateOutput output;
    for (int i = 0; i < GpuProgram::kBindingIntegerCount; ++i)
        output.bindingIntegers[i] = 100 + i;
    std::unique_ptr<GpuProgram> program(CreateGpuProgram(kShaderGpuProgramMetalVS, dynamic_array<uint8_t>(), output));
    // dynamic_cast yields null both for a null program and for another class, so this one
    // assertion covers both and guards the dereferences below.
    ASSERT_NE(nullptr, dynamic_cast<GpuProgramDummyMetal*>(program.get()));
    EXPECT_EQ(0, s_CreatorCalls);
    EXPECT_EQ(100, program->m_BindingIntegers[0]);
    EXPECT_EQ(114, program->m_BindingIntegers[14]);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_EQ(-1, program->m_Stage);

    // Without a Metal creator a fragment program is not made.
    SetMetalGpuProgramCreator(nullptr);
    // The code is four bytes long here, so the empty-code path that gave the dummy above is not
    // what is being tested.
    EXPECT_EQ(nullptr, CreateGpuProgram(kShaderGpuProgramMetalFS, dynamic_array<uint8_t>(4, uint8_t(0)), output));
    // The creation output owns the parameters until they are taken.
    EXPECT_EQ(nullptr, output.GetParameters());
    GpuProgramParameters& parameters = output.GetOrCreateParameters();
    EXPECT_EQ(&parameters, output.TakeParameters());
    EXPECT_EQ(nullptr, output.GetParameters());
    // TakeParameters has passed ownership to the test, so the output no longer deletes the object.
    delete &parameters;
}

TEST_F(GpuProgramFactoryTest, UsabilityTable)
{
    // Expected answer for types 0 to 27 on each renderer; the caps list GLSL types 2 to 4.
    struct Row
    {
        GfxDeviceRenderer renderer;
        const char* answers;
    };
    //                                         0123456789012345678901234567
    const Row rows[] = {
        {kGfxRendererNull, /*                */ "0000000000000000000000000000"},
        {kGfxRendererOpenGLES3x, /*          */ "0100011111111111111111111100"},
        {kGfxRendererOpenGLES20, /*          */ "0100011111111111111111111100"},
        {kGfxRendererOpenGLCore, /*          */ "0100011111111111111111111100"},
        {kGfxRendererMetal, /*               */ "0111111111111111111111100100"},
    };
    for (const Row& row : rows)
    {
        UseRenderer(row.renderer);
        // The character's distance from '0' is the expected result. A 0 does not promise that
        // creation succeeds: on GLES 3, types 2 to 4 have 0 and can be created, but types 0 and 26
        // also have 0 and are refused with a message.
        for (int32_t type = 0; type < 28; ++type)
            EXPECT_EQ(row.answers[type] - '0', CheckGpuProgramUsable(type)) << "renderer " << row.renderer << " type " << type;
    }
    // Without a real device the null renderer's answer holds.
    SetRealGfxDevice(nullptr);
    // Type 16 answers 1 in all four rows with a non-null renderer, so a 0 here can't come from the
    // Metal renderer set last.
    EXPECT_EQ(0, CheckGpuProgramUsable(16));
}

TEST(GpuProgram, DestroyIgnoresNull)
{
    // Counts its own destruction through a reference, because the object can't be inspected once
    // it has been deleted.
    struct CountedProgram : GpuProgramDummyMetal
    {
        explicit CountedProgram(int& destroyed)
            : m_Destroyed(destroyed)
        {
        }
        ~CountedProgram() override { ++m_Destroyed; }
        int& m_Destroyed;
    };
    RecordingGfxDevice device;
    TestConsoleCapture console;
    device.DestroyGpuProgram(nullptr);
    EXPECT_EQ("", console.GetText());
    EXPECT_TRUE(device.m_Calls.empty());

    int destroyed = 0;
    device.DestroyGpuProgram(new CountedProgram(destroyed));
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ("", console.GetText());
}
