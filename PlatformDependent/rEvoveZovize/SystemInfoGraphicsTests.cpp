// The SystemInfo graphics rows: the native functions the internal-call table hands on, answering
// from the graphics capability record.
#include <gtest/gtest.h>
#include "PlatformDependent/rEvoveZovize/EnginePlatformInternalCalls.h"
#include "PlatformDependent/rEvoveZovize/SystemInfoAnswers.h"
#include "Runtime/GfxDevice/BoundInternalCallTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"

namespace
{
// The tests write to the process-wide capability record, so the fixture copies the whole record
// before each test and puts it back afterwards. Registration comes first because the tests look
// their functions up by name.
class SystemInfoGraphicsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEnginePlatformInternalCalls();
        m_Saved = GetGraphicsCaps();
    }
    void TearDown() override { GetGraphicsCaps() = m_Saved; }
    GraphicsCaps m_Saved;
};
}

TEST_F(SystemInfoGraphicsTest, ComputeSupportFollowsItsCapabilityBit)
{
    // The lookup casts to the given function type, so that type has to match the registered
    // function's signature.
    auto supports = FindHandedInternalCallAs<bool (*)()>("VuzadEngine.SystemInfo::SupportsComputeShaders");
    ASSERT_NE(nullptr, supports);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.shaderCaps = 0x10CEEB;
    EXPECT_TRUE(supports());
    // Every bit except 14 is set here, which shows that no other bit can stand for compute
    // support.
    caps.shaderCaps = ~(1u << 14);
    EXPECT_FALSE(supports());
    caps.shaderCaps = 1u << 14;
    EXPECT_TRUE(supports());
}

TEST_F(SystemInfoGraphicsTest, ShaderLevelFollowsTheFeatureBits)
{
    auto level = FindHandedInternalCallAs<int32_t (*)()>("VuzadEngine.SystemInfo::GetGraphicsShaderLevel");
    ASSERT_NE(nullptr, level);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.shaderCaps = 0;
    EXPECT_EQ(30, level());
    caps.shaderCaps = 0x13DEEB;
    EXPECT_EQ(50, level());
    // 0x21EEB is the mask above without bits 14, 15, 16 and 20; losing them lowers the level from
    // 50 to 46.
    caps.shaderCaps = 0x1EEB | 0x20000;
    EXPECT_EQ(46, level());
}

TEST_F(SystemInfoGraphicsTest, FormatRowsAnswerFromTheUsageTable)
{
    auto hasRenderTexture = FindHandedInternalCallAs<bool (*)(int32_t)>("VuzadEngine.SystemInfo::HasRenderTextureNative");
    auto supportsTexture = FindHandedInternalCallAs<bool (*)(int32_t)>("VuzadEngine.SystemInfo::SupportsTextureFormatNative");
    auto isSupported = FindHandedInternalCallAs<bool (*)(int32_t, int32_t)>("VuzadEngine.SystemInfo::IsFormatSupported");
    auto compatible = FindHandedInternalCallAs<int32_t (*)(int32_t, int32_t)>("VuzadEngine.SystemInfo::GetCompatibleFormat");
    auto defaultFormat = FindHandedInternalCallAs<int32_t (*)(int32_t)>("VuzadEngine.SystemInfo::GetGraphicsFormat");
    ASSERT_TRUE(hasRenderTexture && supportsTexture && isSupported && compatible && defaultFormat);

    GraphicsCaps& caps = GetGraphicsCaps();
    // With the table cleared, entry 59 is the sole source of a positive answer, whatever the
    // record held before.
    for (uint32_t& entry : caps.formatCaps)
        entry = 0;
    // Only BGRA8 UNorm (59) renders and samples.
    caps.formatCaps[59] = (1u << kFormatUsageRender) | (1u << kFormatUsageBitSample);
    caps.defaultFormats[kDefaultFormatHDR] = 48;

    EXPECT_FALSE(hasRenderTexture(0));
    // Render-texture format 20 and texture format 14 both lead to entry 59, while 0 and 4 lead to
    // entries that are now empty.
    EXPECT_TRUE(hasRenderTexture(20));
    EXPECT_TRUE(supportsTexture(14));
    EXPECT_FALSE(supportsTexture(4));
    EXPECT_TRUE(isSupported(59, kFormatUsageRender));
    EXPECT_FALSE(isSupported(8, kFormatUsageRender));
    EXPECT_FALSE(isSupported(-1, kFormatUsageRender));
    // Format 8 cannot render here, so the search falls back to 59; for -1 there is nothing similar
    // to look for and the answer is 0.
    EXPECT_EQ(59, compatible(8, kFormatUsageRender));
    EXPECT_EQ(0, compatible(-1, kFormatUsageRender));
    EXPECT_EQ(48, defaultFormat(kDefaultFormatHDR));
    EXPECT_EQ(0, defaultFormat(7));
}
