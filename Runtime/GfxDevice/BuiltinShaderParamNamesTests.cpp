/*
 * Checks the built-in name tables in both directions, name to index and index to name, and the
 * rebuilding of the registry behind them. The larger checks are tables of rows run through
 * function pointers, so one loop serves all four kinds. No test creates the registry; they rely on
 * its being built by the first look-up.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
typedef bool (*FindFunction)(const char*, int32_t&);
typedef const char* (*NameFunction)(int32_t);
}

TEST(BuiltinShaderParamNames, LookUpByNameAliasAndArrayName)
{
    struct Case
    {
        FindFunction find;
        const char* name;
        bool found;
        int32_t index;
    };
    // An element's index is the array's base plus its number: World2Shadow2 is an alias for
    // element 2 of the array at 6, hence 8, while the bare array name gives 6. The kinds are
    // separate: vuzad_MatrixVP is 3 among the matrices, 5 among the object matrices and unknown
    // among the vectors.
    const Case cases[] = {
        {FindBuiltinVector, "vuzad_SHAr", true, 68},
        {FindBuiltinVector, "vuzad_LightColor", true, 0},
        {FindBuiltinVector, "vuzad_LightColor1", true, 1},
        {FindBuiltinVector, "glstate_light2_position", true, 10},
        {FindBuiltinVector, "glstate_light3_spotDirection", true, 19},
        {FindBuiltinVector, "vuzad_LightIndices", true, 116},
        {FindBuiltinVector, "vuzad_HalfStereoSeparation", true, 120},
        {FindBuiltinVector, "vuzad_MatrixVP", false, -7},
        {FindBuiltinMatrix, "vuzad_World2Shadow2", true, 8},
        {FindBuiltinMatrix, "vuzad_WorldToShadow", true, 6},
        {FindBuiltinMatrix, "_LightMatrix0", true, 15},
        {FindBuiltinMatrix, "vuzad_MatrixVP", true, 3},
        {FindBuiltinMatrix, "vuzad_ObjectToWorld", false, -7},
        {FindBuiltinObjectMatrix, "_Object2World", true, 0},
        {FindBuiltinObjectMatrix, "_World2Object", true, 1},
        {FindBuiltinObjectMatrix, "vuzad_MatrixVP", true, 5},
        {FindBuiltinTexture, "grey", true, 4},
        {FindBuiltinTexture, "Grey", false, -7}, // case-sensitive
        {FindBuiltinTexture, "vuzad_ProbeVolumeSH", true, 25},
        {FindBuiltinTexture, "", false, -7},
        {FindBuiltinTexture, nullptr, false, -7},
    };
    for (const Case& c : cases)
    {
        // No table has an index -7, so the rows that expect a miss also prove that a failed
        // look-up leaves the caller's value alone.
        int32_t index = -7;
        EXPECT_EQ(c.found, c.find(c.name, index)) << (c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(c.index, index) << (c.name != nullptr ? c.name : "(null)");
    }
}

TEST(BuiltinShaderParamNames, ArrayLengthsBelongToTheIndex)
{
    // Only an array's first index carries its length: 0 gives 8, but 1 gives 1 although it is a
    // light colour too. The 6 clip planes at 90 end at index 95.
    const std::pair<int32_t, uint16_t> vectors[] = {
        {0, 8}, {1, 1}, {8, 8}, {16, 8}, {24, 8}, {48, 4}, {56, 4}, {90, 6}, {116, 2}, {117, 1}, {120, 1}};
    for (const auto& [index, length] : vectors)
        EXPECT_EQ(length, GetBuiltinVectorArrayLength(index)) << index;
    EXPECT_EQ(4u, GetBuiltinMatrixArrayLength(6));
    EXPECT_EQ(1u, GetBuiltinMatrixArrayLength(7));
    // 121 is one past the last vector; a length of 0 tells it apart from a single value, which has
    // length 1.
    EXPECT_EQ(0u, GetBuiltinVectorArrayLength(121));
    EXPECT_EQ(0u, GetBuiltinMatrixArrayLength(-1));
}

TEST(BuiltinShaderParamNames, NamesByIndexAndOutOfRange)
{
    struct Case
    {
        NameFunction name;
        int32_t index;
        const char* expected;
    };
    // The rows sit at the table edges: 120 is the last vector, and 121, the count itself, already
    // gives the placeholder. Matrix 8 returns its primary name, not the alias used for look-up
    // above.
    const Case cases[] = {
        {GetBuiltinVectorName, 0, "vuzad_LightColor0"},
        {GetBuiltinVectorName, 68, "vuzad_SHAr"},
        {GetBuiltinVectorName, 95, "vuzad_CameraWorldClipPlanes5"},
        {GetBuiltinVectorName, 120, "vuzad_HalfStereoSeparation"},
        {GetBuiltinVectorName, 121, "<noninit>"},
        {GetBuiltinVectorName, -1, "<noninit>"},
        {GetBuiltinMatrixName, 8, "vuzad_WorldToShadow2"},
        {GetBuiltinMatrixName, 20, "vuzad_MatrixPreviousMI"},
        {GetBuiltinMatrixName, 21, "<noninit>"},
        {GetBuiltinObjectMatrixName, 0, "vuzad_ObjectToWorld"},
        {GetBuiltinObjectMatrixName, 6, "<noninit>"},
        {GetBuiltinTextureName, 0, "white"},
        {GetBuiltinTextureName, 26, "<noninit>"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, c.name(c.index)) << c.index;
}

// Fails when two entries of a table share a name or an alias hides a primary name, since the
// look-up would then return another index.
TEST(BuiltinShaderParamNames, EveryPrimaryNameFindsItsOwnIndex)
{
    struct Table
    {
        FindFunction find;
        NameFunction name;
        int32_t count;
    };
    const Table tables[] = {{FindBuiltinObjectMatrix, GetBuiltinObjectMatrixName, kBuiltinObjectMatrixCount},
                            {FindBuiltinVector, GetBuiltinVectorName, kBuiltinVectorCount},
                            {FindBuiltinMatrix, GetBuiltinMatrixName, kBuiltinMatrixCount},
                            {FindBuiltinTexture, GetBuiltinTextureName, kBuiltinTextureCount}};
    for (const Table& t : tables)
        for (int32_t i = 0; i < t.count; ++i)
        {
            int32_t index = -1;
            EXPECT_TRUE(t.find(t.name(i), index)) << t.name(i);
            EXPECT_EQ(i, index) << t.name(i);
        }
}

TEST(BuiltinShaderParamNames, DestroyedRegistryIsBuiltAgainOnUse)
{
    // An earlier test may have built the tables, so they are dropped first; the look-up below
    // leaves them built for later tests.
    BuiltinShaderParamRegistry::Destroy();
    EXPECT_FALSE(BuiltinShaderParamRegistry::Exists());
    int32_t index = -1;
    EXPECT_TRUE(FindBuiltinMatrix("vuzad_World2Shadow3", index));
    EXPECT_EQ(9, index);
    EXPECT_TRUE(BuiltinShaderParamRegistry::Exists());
}
