/*
 * Checks keyword reservation and the stage masks, both directly and through the installed
 * extension interface. The configuration and the mask list last for the process, so each test
 * reserves a keyword name of its own.
 */
#include <gtest/gtest.h>
#include "Runtime/PluginInterface/ShaderCompilerExtension.h"
#include "Runtime/Shaders/ShaderCompilerExtensionInterface.h"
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
    // Reserving marks the keyword in the configuration only; the set matches once the keyword is
    // enabled in it too.
    EXPECT_FALSE(IsAnyReservedKeywordEnabled(set));
    EnableKeyword(space, set, "EXTENSION_TEST_RESERVED");
    EXPECT_TRUE(IsAnyReservedKeywordEnabled(set));
    configuration.AddToFirstMask(0x5);
    // Masks accumulate by OR, 0x5 | 0x2 = 0x7, and the second mask is untouched.
    configuration.AddToFirstMask(0x2);
    EXPECT_EQ(0x7u, configuration.GetFirstMask());
    EXPECT_EQ(0u, configuration.GetSecondMask());
}

// The player library installs the answers variant selection asks: the reserved keywords, and the
// stages named by the first masks of the extension-mask list (bit mod 32).
TEST(ShaderCompilerExtension, VariantSelectionAsksTheConfigurationAndTheMaskList)
{
    IShaderCompilerExtensions* extensions = GetShaderCompilerExtensions();
    ASSERT_NE(nullptr, extensions);
    // Needs a list in which no earlier entry has bit 1 in its first mask.
    EXPECT_FALSE(ExtensionMaskTest(1));
    EXPECT_FALSE(extensions->HandlesStage(1));

    // 0x2 names stage 1. The 0x4 sits in the second mask, which the stage test doesn't read, so
    // stage 2 stays unhandled below.
    AddShaderCompilerExtensionMasks(0x2u, 0x4u);
    EXPECT_TRUE(extensions->HandlesStage(1));
    EXPECT_TRUE(ExtensionMaskTest(33));
    EXPECT_FALSE(extensions->HandlesStage(2));
    EXPECT_FALSE(ExtensionMaskTest(0));

    ShaderKeywordSpace& space = GetGlobalShaderKeywordSpace();
    GetShaderCompilerExtensionConfiguration().ReserveKeyword("EXTENSION_TEST_STAGE_RESERVED");
    ShaderKeywordSet set;
    EnableKeyword(space, set, "FOG_EXP");
    EXPECT_FALSE(extensions->IsAnyReservedKeywordEnabled(set));
    EnableKeyword(space, set, "EXTENSION_TEST_STAGE_RESERVED");
    EXPECT_TRUE(extensions->IsAnyReservedKeywordEnabled(set));
}
