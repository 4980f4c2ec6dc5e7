/*
 * Checks a new context's defaults, that CopyFrom replaces the whole destination, and that the
 * global context can be destroyed and created again.
 */
#include "Runtime/Shaders/ShaderPassContext.h"

#include <gtest/gtest.h>
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

TEST(ShaderPassContext, StartsEmptyWithTheStencilFlagSet)
{
    ShaderPassContext context;
    EXPECT_EQ(ShaderKeywordSet(), context.keywords);
    EXPECT_TRUE(context.properties.IsEmpty());
    EXPECT_TRUE(context.applyStencilState);
    EXPECT_EQ(kMemShader, context.properties.GetMemoryLabel());
}

TEST(ShaderPassContext, CopyFromTakesKeywordsPropertiesAndStencilFlag)
{
    ShaderPassContext source;
    source.keywords.m_Words[0] = 0x5;
    // Bits at both ends of the set, in word 0 and at the top of word 4, expose a copy that loses
    // words or upper halves.
    source.keywords.m_Words[4] = uint64_t(1) << 63;
    source.properties.SetFloat(FastPropertyName("_GlobalValue").index, 0, 2.5f);
    source.applyStencilState = false;

    ShaderPassContext copy;
    // This property exists in the destination alone and has to vanish, because CopyFrom replaces
    // the sheet and does not merge.
    copy.properties.SetFloat(FastPropertyName("_Stale").index, 0, 1.0f);
    copy.CopyFrom(source);
    EXPECT_EQ(source.keywords, copy.keywords);
    EXPECT_FALSE(copy.applyStencilState);
    EXPECT_EQ(-1, copy.properties.FindPropertyIndex(FastPropertyName("_Stale").index, kShaderPropertyFloat));
    const int32_t index = copy.properties.FindPropertyIndex(FastPropertyName("_GlobalValue").index, kShaderPropertyFloat);
    ASSERT_GE(index, 0);
    EXPECT_EQ(2.5f, copy.properties.GetFloatByIndex(index));
    // A copy is a value of its own.
    source.properties.SetFloat(FastPropertyName("_GlobalValue").index, 0, 9.0f);
    EXPECT_EQ(2.5f, copy.properties.GetFloatByIndex(index));
}

TEST(ShaderPassContext, GlobalContextLivesFromCreationToDestruction)
{
    // An existing context would trip the assertion in CreateGlobalPassContext, so it is removed
    // first. The one made at the end is new and empty.
    const bool existed = HasGlobalPassContext();
    if (existed)
        DestroyGlobalPassContext();
    EXPECT_FALSE(HasGlobalPassContext());
    CreateGlobalPassContext();
    ASSERT_TRUE(HasGlobalPassContext());
    EXPECT_TRUE(GetGlobalPassContext().properties.IsEmpty());
    EXPECT_TRUE(GetGlobalPassContext().applyStencilState);
    DestroyGlobalPassContext();
    EXPECT_FALSE(HasGlobalPassContext());
    // Runs with the pointer already null, so destruction has to accept an absent context.
    DestroyGlobalPassContext();
    if (existed)
        CreateGlobalPassContext();
}
