/*
 * Checks how extension names are obtained from the driver and turned into the two sets of bits,
 * one for GL and one for WebGL. The parsing test feeds ParseGLExtensions lists of its own. The
 * fixture tests read names from a faked glGetString or from the real driver and also query single
 * names, which must match whole. The parsed sets and the command line are global, so the tests
 * that change them end by emptying them.
 */
#include "Runtime/GfxDevice/opengles/ExtensionsGLES.h"
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/opengles/GLESTestSupport.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
const char* s_ExtensionString = nullptr;
const char* s_RendererString = "";

// Any query other than GL_EXTENSIONS gets the renderer string. Setting s_ExtensionString to null
// plays a driver that returns nothing.
const GLubyte* GL_APIENTRY FakeGetString(GLenum name)
{
    return reinterpret_cast<const GLubyte*>(name == GL_EXTENSIONS ? s_ExtensionString : s_RendererString);
}

dynamic_array<std::string_view> List(std::initializer_list<std::string_view> names)
{
    // The list holds views and not copies, so the names must outlive it. The string literals
    // passed here do.
    dynamic_array<std::string_view> list(kMemTempAlloc);
    for (std::string_view name : names)
        list.push_back(name);
    return list;
}
}

TEST(ExtensionsGLES, NamesSetTheirBitOnAnExactMatchOnly)
{
    // Near misses: EXT_sRGB without its prefix sets only the WebGL bit, GL_KHR_debugX is one
    // character too long, and GL_OES_texture_3 is one too short.
    ParseGLExtensions(List({"GL_EXT_sRGB_write_control", "EXT_sRGB", "GLX_MESA_query_renderer", "GL_KHR_debugX", "GL_OES_texture_3"}));
    EXPECT_TRUE(HasGLExtension(kGLExt_EXT_sRGB_write_control));
    EXPECT_FALSE(HasGLExtension(kGLExt_EXT_sRGB));
    EXPECT_TRUE(HasWebGLExtension(kWebGLExt_EXT_sRGB));
    EXPECT_TRUE(HasGLExtension(kGLExt_GLX_MESA_query_renderer));
    EXPECT_FALSE(HasGLExtension(kGLExt_KHR_debug));
    EXPECT_FALSE(HasGLExtension(kGLExt_OES_texture_3D));

    // Each parse replaces the sets of the one before, so the write control bit is gone afterwards.
    ParseGLExtensions(List({"GL_EXT_sRGB", "GL_EXT_sRGBA", "WEBGL_depth_textur"}));
    EXPECT_TRUE(HasGLExtension(kGLExt_EXT_sRGB));
    EXPECT_FALSE(HasGLExtension(kGLExt_EXT_sRGB_write_control));
    EXPECT_FALSE(HasWebGLExtension(kWebGLExt_EXT_sRGB));
    EXPECT_FALSE(HasWebGLExtension(kWebGLExt_WEBGL_depth_texture));
    // The count is one past the last bit and has to read as absent.
    EXPECT_FALSE(HasGLExtension(static_cast<GLExtension>(kGLExtensionCount)));
    // Checking the last name of each table catches a table that has slipped against its enum.
    EXPECT_STREQ("GL_WEBGL_depth_texture", kGLExtensionNames[kGLExtensionCount - 1]);
    EXPECT_STREQ("WEBKIT_WEBGL_compressed_texture_s3tc", kWebGLExtensionNames[kWebGLExtensionCount - 1]);
    // An empty list clears both sets for the tests that follow.
    ParseGLExtensions(List({}));
}

TEST_F(GLESTest, SingleStringLevelsSplitTheExtensionStringAndQueryWholeNames)
{
    m_Api.glGetString = FakeGetString;
    // Leading, repeated and trailing spaces must not produce empty names.
    s_ExtensionString = "  GL_EXT_sRGB_write_control   GL_OES_texture_3D ";
    dynamic_array<std::string_view> list(kMemTempAlloc);
    QueryGLExtensionStrings(m_Api, kGfxLevelES2, list);
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("GL_EXT_sRGB_write_control", list[0]);
    EXPECT_EQ("GL_OES_texture_3D", list[1]);

    // QueryExtension takes no level as an argument, so it is set in the caps.
    GetGraphicsCaps().gles.featureLevel = kGfxLevelES2;
    s_ExtensionString = "GL_EXT_sRGB_write_control";
    EXPECT_FALSE(m_Api.QueryExtension("GL_EXT_sRGB"));
    // The name first occurs as the start of a longer one. The search has to go on past that to the
    // whole name behind it.
    s_ExtensionString = "GL_EXT_sRGB_write_control GL_EXT_sRGB";
    EXPECT_TRUE(m_Api.QueryExtension("GL_EXT_sRGB"));
    s_ExtensionString = nullptr;
    EXPECT_FALSE(m_Api.QueryExtension("GL_EXT_sRGB"));

    // An ES 3 level on an "Adreno (TM) 3" renderer reads the single string too.
    s_RendererString = "Adreno (TM) 330";
    EXPECT_TRUE(UsesSingleExtensionString(m_Api, kGfxLevelES3));
    s_RendererString = "llvmpipe";
    EXPECT_FALSE(UsesSingleExtensionString(m_Api, kGfxLevelES3));
}

TEST_F(GLESTest, EnumeratedExtensionsAreQueriedByWholeName)
{
    dynamic_array<std::string_view> list(kMemTempAlloc);
    QueryGLExtensionStrings(m_Api, kGfxLevelES3, list);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(static_cast<size_t>(m_Api.GetInteger(GL_NUM_EXTENSIONS)), list.size());
    // A view need not end in a zero, so the name is copied before c_str is used.
    const std::string first(list[0]);
    EXPECT_TRUE(m_Api.QueryExtension(first.c_str()));
    EXPECT_FALSE(m_Api.QueryExtension((first + "X").c_str()));
    // One character more or one less must not match.
    EXPECT_FALSE(m_Api.QueryExtension(first.substr(0, first.size() - 1).c_str()));
}

TEST_F(GLESTest, NoExtensionsLeavesBothSetsEmpty)
{
    const char* argv[] = {"player", "-no-extensions"};
    ParseCommandLine(2, argv);
    dynamic_array<std::string_view> list(kMemTempAlloc);
    QueryGLExtensionStrings(m_Api, kGfxLevelES3, list);
    EXPECT_TRUE(list.empty());
    ParseGLExtensions(list);
    bool any = false;
    // The bits are gathered into one flag, so a single check covers both sets.
    for (int32_t bit = 0; bit < kGLExtensionCount; ++bit)
        any = any || HasGLExtension(static_cast<GLExtension>(bit));
    for (int32_t bit = 0; bit < kWebGLExtensionCount; ++bit)
        any = any || HasWebGLExtension(static_cast<WebGLExtension>(bit));
    EXPECT_FALSE(any);
    EXPECT_FALSE(m_Api.QueryExtension("GL_KHR_debug"));
    EXPECT_FALSE(m_Api.QueryExtension(kGLExtensionNames[0]));
    // Parsing an empty command line removes the switch again, so later tests see their extensions.
    ParseCommandLine(0, nullptr);
}
