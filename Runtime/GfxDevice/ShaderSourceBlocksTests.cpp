/*
 * Checks block extraction and the two name functions with tables of inputs and expected outputs.
 * Each table is run by one loop that adds the input to a failure message, so a failing row can be
 * told from the others. Extraction goes through a helper that returns body and remainder together;
 * a separate test covers the call without a remainder.
 */
#include "Runtime/GfxDevice/ShaderSourceBlocks.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// Holds standard strings, which keep their text after the helper's own strings are gone and
// compare by content with the literals in the table.
struct Extraction
{
    std::string body;
    std::string remainder;
};

Extraction Extract(const char* name, const char* source)
{
    core::string remainder;
    const core::string body = ExtractIfdefBlocks(name, core::string(source), &remainder);
    return Extraction{body.c_str(), remainder.c_str()};
}
}

TEST(ShaderSourceBlocks, ExtractsBlocksAndKeepsTheRest)
{
    struct Case
    {
        const char* source;
        const char* body;
        const char* remainder;
    };
    // In the two-block row the second marker is followed by a tab, which also counts as a
    // delimiter and stays in the body: "\n1\n" and "\t2\n" are joined. The text between the blocks
    // starts after the line end that follows the first "#endif", which leaves "m\n".
    const Case cases[] = {
        // The block's body keeps its line ends; "#endif" and the character after it are dropped.
        {"A\n#ifdef VERTEX\nv\n#endif\nB", "\nv\n", "A\nB"},
        // A longer name is not the block, nor is a marker with nothing after it.
        {"A\n#ifdef VERTEXX\nv\n#endif\nB", "", "A\n#ifdef VERTEXX\nv\n#endif\nB"},
        {"A\n#ifdef VERTEX", "", "A\n#ifdef VERTEX"},
        // Nested conditionals stay inside the body.
        {"#ifdef VERTEX\n#if X\na\n#endif\nb\n#endif\nC", "\n#if X\na\n#endif\nb\n", "C"},
        // Two blocks: their bodies joined, the text between them kept.
        {"h\n#ifdef VERTEX\n1\n#endif\nm\n#ifdef VERTEX\t2\n#endif\nt", "\n1\n\t2\n", "h\nm\nt"},
        // A block without its "#endif" is not taken.
        {"a\n#ifdef VERTEX\nv\n", "", "a\n#ifdef VERTEX\nv\n"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        const Extraction e = Extract("VERTEX", c.source);
        EXPECT_EQ(c.body, e.body) << c.source;
        EXPECT_EQ(c.remainder, e.remainder) << c.source;
    }
}

TEST(ShaderSourceBlocks, ExtractionWithoutRemainderKeepsTheLabel)
{
    // The source gets its label explicitly, so the last check shows that the result took it over
    // from there.
    const core::string source("#ifdef FRAGMENT\nf\n#endif\n", kMemShader);
    const core::string body = ExtractIfdefBlocks("FRAGMENT", source, nullptr);
    EXPECT_STREQ("\nf\n", body.c_str());
    EXPECT_EQ(kMemShader.identifier, body.get_memory_label().identifier);
}

TEST(ShaderSourceBlocks, ArrayParameterNames)
{
    struct Case
    {
        const char* name;
        int32_t arraySize;
        bool isArray;
        bool zeroIndex;
    };
    // The "[0]" row has only three characters, so there is no base name before the index and it is
    // no array. The "_Color" row with size 4 is an array by its size alone.
    const Case cases[] = {
        {"_Colors[0]", 1, true, true},
        {"_Color", 1, false, false},
        {"_Color", 4, true, false},
        {"[0]", 1, false, false},
        {"a[0]", 1, true, true},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected value, so a call that never wrote the flag would
        // fail the check.
        bool zeroIndex = !c.zeroIndex;
        EXPECT_EQ(c.isArray, IsArrayParameterName(c.name, std::string(c.name).size(), c.arraySize, &zeroIndex)) << c.name;
        EXPECT_EQ(c.zeroIndex, zeroIndex) << c.name;
    }
}

TEST(ShaderSourceBlocks, StructParameterNames)
{
    struct Case
    {
        const char* name;
        bool result;
        const char* structName;
        const char* memberName;
        int32_t index;
        const char* error;
    };
    const Case cases[] = {
        {"Props[2].color", true, "Props", "color", 2, ""},
        {"PropsArray.color", true, "PropsArray", "color", 0, ""},
        {"Props[0].a", true, "Props", "a", 0, ""},
        {"Props[x].a", true, "", "", -1, "array index of struct parameter 'Props[x].a' cannot be recognized"},
        {"A[1].b[2].c", true, "", "", -1, "struct parameter 'A[1].b[2].c' has nested arrays"},
        {"_Color", false, "", "", -1, ""},
        {"_Colors[3]", false, "", "", -1, ""},
    };
    for (const Case& c : cases)
    {
        core::string structName, memberName, error;
        int32_t index = -1;
        EXPECT_EQ(c.result, ParseStructParameterName(c.name, structName, memberName, index, error)) << c.name;
        EXPECT_STREQ(c.structName, structName.c_str()) << c.name;
        EXPECT_STREQ(c.memberName, memberName.c_str()) << c.name;
        EXPECT_STREQ(c.error, error.c_str()) << c.name;
        // The index means something only after a successful parse: "Props[x].a" has already
        // overwritten it with 0 when the error is set, so the -1 in such rows is not compared.
        if (c.error[0] == 0 && c.result)
        {
            EXPECT_EQ(c.index, index) << c.name;
        }
    }
}
