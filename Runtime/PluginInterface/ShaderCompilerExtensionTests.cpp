#include <gtest/gtest.h>
#include "Runtime/PluginInterface/ShaderCompilerExtension.h"
#include "Runtime/Shaders/ShaderKeywords.h"

TEST(ShaderCompilerExtension, AReservedKeywordIsFoundInASetThatHoldsIt)
{
    ShaderKeywordSpace& space = GetGlobalShaderKeywordSpace();
    ShaderKeywordSet set;
    EnableKeyword(space, set, "FOG_LINEAR");
    EXPECT_FALSE(IsAnyReservedKeywordEnabled(set));
    VuzadShaderCompilerExtPluginConfigure& configuration = GetShaderCompilerExtensionConfiguration();
    configuration.ReserveKeyword("EXTENSION_TEST_RESERVED");
    const int32_t index = ResolveKeyword(space, "EXTENSION_TEST_RESERVED");
    EXPECT_TRUE(configuration.GetReservedKeywords().IsEnabled(index));
    EXPECT_FALSE(IsAnyReservedKeywordEnabled(set));
    EnableKeyword(space, set, "EXTENSION_TEST_RESERVED");
    EXPECT_TRUE(IsAnyReservedKeywordEnabled(set));
    configuration.AddToFirstMask(0x5);
    configuration.AddToFirstMask(0x2);
    EXPECT_EQ(0x7u, configuration.GetFirstMask());
    EXPECT_EQ(0u, configuration.GetSecondMask());
}
