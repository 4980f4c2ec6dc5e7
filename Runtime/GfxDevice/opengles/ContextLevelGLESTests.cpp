/*
 * Checks three lookups on context levels: level to name and table row, context version to
 * supported level, and renderer plus selected API to requested level. The last two run a table of
 * cases through one expectation that prints its inputs on failure. The names also depend on the
 * shared command line, which the first test sets and then clears.
 */
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Utilities/Argv.h"

TEST(ContextLevelGLES, NamesAndRowsFollowTheLevelTable)
{
    EXPECT_STREQ(" <OpenGL>", GetGLContextLevelName(kGfxLevelUninitialized));
    EXPECT_STREQ(" <OpenGL ES 3.0>", GetGLContextLevelName(kGfxLevelES3));
    EXPECT_STREQ(" <OpenGL 4.5>", GetGLContextLevelName(kGfxLevelCore45));
    EXPECT_STREQ(" <OpenGL>", GetGLContextLevelName(14));
    const char* argv[] = {"player", "-force-clamped"};
    ParseCommandLine(2, argv);
    EXPECT_STREQ(" <OpenGL ES 3.0 (no extensions)>", GetGLContextLevelName(kGfxLevelES3));
    EXPECT_STREQ(" <OpenGL>", GetGLContextLevelName(kGfxLevelUninitialized));
    // Empties the command line again, so that tests running later in the process don't get the
    // clamped names.
    ParseCommandLine(0, nullptr);

    EXPECT_EQ(0xE3u, GetGLContextLevelInfo(kGfxLevelES2).shaderCaps);
    EXPECT_EQ(3, GetGLContextLevelInfo(kGfxLevelES32).majorVersion);
    EXPECT_EQ(2, GetGLContextLevelInfo(kGfxLevelES32).minorVersion);
    EXPECT_EQ(0x133EFFu, GetGLContextLevelInfo(kGfxLevelCore41).shaderCaps);
    EXPECT_EQ(0u, GetGLContextLevelInfo(0).shaderCaps);
}

TEST(ContextLevelGLES, VersionGivesTheLevelTheContextSupports)
{
    struct Case
    {
        int32_t requested, major, minor, expected;
    };
    // The same 3.2 means no limit (13) to an ES request but level 6 to a desktop one. ES 4.0 and
    // desktop 2.1 also give 13.
    const Case cases[] = {
        {kGfxLevelES32, 3, 0, kGfxLevelES3},
        {kGfxLevelES32, 3, 1, kGfxLevelES31},
        {kGfxLevelES3, 3, 2, kGfxLevelCore45},
        {kGfxLevelES32, 2, 0, kGfxLevelES2},
        {kGfxLevelES32, 4, 0, kGfxLevelCore45},
        {kGfxLevelCore45, 4, 1, kGfxLevelCore41},
        {kGfxLevelCore45, 3, 3, kGfxLevelCore33},
        {kGfxLevelCore45, 3, 2, kGfxLevelCore32},
        {kGfxLevelCore45, 2, 1, kGfxLevelCore45},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetContextLevelForVersion(c.requested, c.major, c.minor)) << c.requested << " " << c.major << "." << c.minor;
}

TEST(ContextLevelGLES, RendererAndSelectedAPIChooseTheRequest)
{
    struct Case
    {
        int32_t renderer, api, expected;
    };
    // API 4 gives level 3 (4 - 1); 1 and 6 lie outside 2 to 5 and give ES 3.2.
    const Case cases[] = {
        {11, 2, kGfxLevelES2},
        {11, 3, kGfxLevelES3},
        {11, 4, kGfxLevelES31},
        {11, 5, kGfxLevelES31AEP},
        {11, 1, kGfxLevelES32},
        {11, 6, kGfxLevelES32},
        {17, 3, kGfxLevelCore45},
        {8, 3, kGfxLevelES2},
        {4, 3, kGfxLevelUninitialized},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetRequestedContextLevel(c.renderer, c.api)) << c.renderer << " " << c.api;
}
