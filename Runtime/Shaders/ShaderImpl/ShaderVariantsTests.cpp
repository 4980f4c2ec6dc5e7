// Variant selection: scores, ties, the cache, failing keyword sets and the restarts of a pass's
// selection when a variant cannot be created on the device.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"

namespace
{
constexpr int kA = 1, kB = 2, kC = 3;
int s_Creations = 0;

// Programs whose code is "bad" are created unsupported.
GpuProgram* CreateTestProgram(int32_t, const dynamic_array<uint8_t>& source, GpuProgramCreateOutput&)
{
    ++s_Creations;
    GpuProgram* program = new GpuProgram();
    program->m_NotSupported = source.size() == 3 && std::memcmp(source.data(), "bad", 3) == 0;
    return program;
}

ShaderKeywordSet Set(std::initializer_list<int> keywords)
{
    ShaderKeywordSet set;
    for (int keyword : keywords)
        set.Enable(keyword);
    return set;
}

ShaderSubProgram* Variant(std::initializer_list<int> keywords, const char* code = "ok")
{
    const std::vector<uint8_t> bytes(code, code + std::strlen(code));
    return new ShaderSubProgram("Test", kShaderGpuProgramGLES3, bytes, Set(keywords), {});
}

struct ProgramReleaser
{
    void operator()(ShaderProgram* program) const { program->Release(); }
};
typedef std::unique_ptr<ShaderProgram, ProgramReleaser> ProgramPtr;

ProgramPtr Program(std::initializer_list<ShaderSubProgram*> variants, int32_t stage = kShaderStageVertex)
{
    ProgramPtr program(new ShaderProgram(int32_t(variants.size()), stage, 0));
    for (ShaderSubProgram* variant : variants)
        program->AddVariant(variant);
    return program;
}

// A real GLES device whose program creator fails "bad" code; none installed otherwise.
class ShaderVariantDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps().supportedGlslProgramTypes;
        GetGraphicsCaps().supportedGlslProgramTypes = 1u << kShaderGpuProgramGLES3;
        SetGLESGpuProgramCreator(CreateTestProgram);
        m_Device.SetRenderer(kGfxRendererOpenGLES3x);
        SetRealGfxDevice(&m_Device);
        s_Creations = 0;
    }
    void TearDown() override
    {
        SetRealGfxDevice(nullptr);
        SetGLESGpuProgramCreator(nullptr);
        GetGraphicsCaps().supportedGlslProgramTypes = m_SavedCaps;
    }

    RecordingGfxDevice m_Device;
    uint32_t m_SavedCaps = 0;
};
}

TEST(ShaderVariants, ScoresPreferSharedKeywordsAndPunishExtraOnes)
{
    const ShaderKeywordSet requested = Set({kA, kB});
    EXPECT_EQ(ShaderProgram::Score(Set({}), requested), 0);
    EXPECT_EQ(ShaderProgram::Score(Set({kA}), requested), 1);
    EXPECT_EQ(ShaderProgram::Score(Set({kA, kB, kC}), requested), -14);

    ShaderSubProgram* best = Variant({kA});
    ProgramPtr program = Program({Variant({}), best, Variant({kA, kB, kC})});
    ShaderKeywordSet failed;
    bool hasFailed = true;
    int32_t status = -1;
    EXPECT_EQ(program->FindVariant(requested, failed, hasFailed, status), best);
    EXPECT_EQ(status, kShaderVariantUsable);
    EXPECT_FALSE(hasFailed);
    // Answered from the cache the second time.
    EXPECT_EQ(program->FindVariant(requested, failed, hasFailed, status), best);
}

TEST(ShaderVariants, TiesGoToTheEarlierVariantAndAnUnusedStageGivesNothing)
{
    ShaderSubProgram* first = Variant({kA});
    ProgramPtr program = Program({first, Variant({kB})});
    ShaderKeywordSet failed;
    bool hasFailed = false;
    int32_t status = -1;
    EXPECT_EQ(program->FindVariant(Set({kA, kB}), failed, hasFailed, status), first);

    ProgramPtr unused(new ShaderProgram(0, kShaderStageVertex, -1));
    EXPECT_EQ(unused->FindVariant(Set({kA}), failed, hasFailed, status), nullptr);
    EXPECT_EQ(status, kShaderVariantUsable);
    ProgramPtr empty(new ShaderProgram(0, kShaderStageVertex, 0));
    EXPECT_EQ(empty->FindVariant(Set({kA}), failed, hasFailed, status), nullptr);
    EXPECT_EQ(status, kShaderVariantNone);
}

TEST_F(ShaderVariantDeviceTest, AFailedSetIsAnsweredFromTheFailingListWithoutRetrying)
{
    ShaderSubProgram* fallback = Variant({});
    ShaderSubProgram* broken = Variant({kA}, "bad");
    ProgramPtr program = Program({fallback, broken});
    ShaderKeywordSet failed;
    bool hasFailed = false;
    int32_t status = -1;
    EXPECT_EQ(program->FindVariant(Set({kA}), failed, hasFailed, status), broken);
    EXPECT_EQ(status, kShaderVariantNone);
    EXPECT_TRUE(hasFailed);
    EXPECT_TRUE(failed == Set({kA}));
    EXPECT_TRUE(program->IsFailing(Set({kA})));
    EXPECT_EQ(s_Creations, 1);

    EXPECT_EQ(program->FindVariant(Set({kA}), failed, hasFailed, status), fallback);
    EXPECT_EQ(status, kShaderVariantUsable);
    EXPECT_EQ(program->FindVariant(Set({kA}), failed, hasFailed, status), fallback);
    EXPECT_EQ(s_Creations, 2);
}

TEST_F(ShaderVariantDeviceTest, APassRestartsAndDropsTheFailedSetFromEveryStage)
{
    ShaderSubProgram* plainVertex = Variant({});
    ShaderSubProgram* plainFragment = Variant({});
    ProgramPtr vertex = Program({plainVertex, Variant({kA}, "bad")}, kShaderStageVertex);
    ProgramPtr fragment = Program({plainFragment, Variant({kA})}, kShaderStageFragment);
    ShaderPass pass(kShaderPassNormal);
    pass.SetProgram(kShaderStageVertex, vertex.get());
    pass.SetProgram(kShaderStageFragment, fragment.get());

    ShaderSubProgram* out[ShaderPass::kStageSlots];
    EXPECT_EQ(pass.SelectPrograms(nullptr, Set({kA}), out), kShaderSelectUse);
    EXPECT_EQ(out[kShaderStageVertex], plainVertex);
    EXPECT_EQ(out[kShaderStageFragment], plainFragment);
    // The fragment stage's {A} variant conflicts with the failed vertex one and is gone.
    EXPECT_EQ(fragment->GetSubPrograms().size(), 1u);
    EXPECT_EQ(vertex->GetSubPrograms().size(), 1u);
    EXPECT_FALSE(pass.HasVariantFailure());
}

TEST_F(ShaderVariantDeviceTest, TenFailuresSkipThePassAndScheduleARecheck)
{
    ProgramPtr vertex = Program({Variant({}, "bad")}, kShaderStageVertex);
    ShaderPass pass(kShaderPassNormal);
    pass.SetProgram(kShaderStageVertex, vertex.get());
    const size_t rechecks = Shader::GetScheduledRechecks().size();
    ShaderSubProgram* out[ShaderPass::kStageSlots];
    EXPECT_EQ(pass.SelectPrograms(nullptr, Set({kB}), out), kShaderSelectSkip);
    for (ShaderSubProgram* chosen : out)
        EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(Shader::GetScheduledRechecks().size(), rechecks + 1);
    EXPECT_EQ(s_Creations, 1);
}

TEST(ShaderVariants, AProgramWithoutVariantsIsNotInstalledAndFailsThePass)
{
    ProgramPtr none(new ShaderProgram(0, kShaderStageVertex, 0));
    ShaderPass pass(kShaderPassNormal);
    pass.SetProgram(kShaderStageVertex, none.get());
    EXPECT_EQ(pass.GetProgram(kShaderStageVertex), nullptr);
    EXPECT_TRUE(pass.HasVariantFailure());
}
