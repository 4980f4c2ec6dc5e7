/*
 * Checks the keyword maps, the bit sets and the name functions built on them, from index
 * assignment to the behaviour of full maps. Tests that use GetGlobalShaderKeywordSpace or a plain
 * ShaderKeywordSpace work on the process's global map, so names they add remain there for later
 * tests. The test that fills a global map therefore uses PrivateSpace. Error texts are read
 * through a TestConsoleCapture that is constructed before the calls expected to report.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Advances by one character after a match, so overlapping occurrences count too: "aa" occurs twice
// in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The iterator consumes its own copy of the words, so the set under test keeps its bits and can be
// read again.
std::vector<int> Bits(const ShaderKeywordSet& set)
{
    std::vector<int> bits;
    ShaderKeywordSetIterator it(set);
    for (int index = it.Next(); index >= 0; index = it.Next())
        bits.push_back(index);
    return bits;
}

// A keyword space over a global map of its own, so that filling it leaves the process's map alone.
struct PrivateSpace
{
    // The space's constructor has already copied the process map's pointer, so it is redirected
    // here, once both members exist.
    PrivateSpace() { space.global = &global; }
    ShaderGlobalKeywordMap global;
    ShaderKeywordSpace space;
};
}

TEST(ShaderKeywordMap, HandsOutIndicesInsideItsWindow)
{
    ShaderKeywordMap local(256, 320);
    EXPECT_EQ(256, local.Create("A"));
    EXPECT_EQ(257, local.Create("B"));
    // A repeated name gets its first index back and does not raise the count, which stays at 2.
    EXPECT_EQ(256, local.Create("A"));
    EXPECT_EQ(2, local.GetCount());
    EXPECT_STREQ("B", local.GetName(257));
    // Index 258 lies inside the window but has no name yet, while 3 lies below the window; both
    // give null.
    EXPECT_EQ(nullptr, local.GetName(258));
    EXPECT_EQ(nullptr, local.GetName(3));

    ShaderKeywordMap tiny(0, 2);
    EXPECT_EQ(0, tiny.Create("x"));
    EXPECT_EQ(1, tiny.Create("y"));
    // The third name would need index 0 + 2, which equals the end. The refusal stores nothing, so
    // Find misses it and the count stays at 2.
    EXPECT_EQ(-1, tiny.Create("z"));
    EXPECT_EQ(-1, tiny.Find("z"));
    EXPECT_EQ(2, tiny.GetCount());

    // After shrinking to nothing, stored names are still found but no new one is taken.
    local.Resize(0);
    // The count is still 2 after the resize, so the next index would be 258, beyond the new end of
    // 256.
    EXPECT_EQ(-1, local.Create("C"));
    EXPECT_EQ(257, local.Find("B"));
    EXPECT_TRUE(local.GetIndexMask().IsEmpty());
}

TEST(ShaderKeywordMap, UserTypeIsStoredAsSixteenAndGivesWayToSix)
{
    ShaderKeywordMap map(0, 8);
    map.Create("FIRST_USER", 1);
    EXPECT_EQ(16, map.GetType(map.Find("FIRST_USER")));
    map.Create("FIRST_USER", 6);
    EXPECT_EQ(6, map.GetType(map.Find("FIRST_USER")));
    // The reverse order must not demote: a name stored as 6 keeps that type when it is requested
    // again as a user keyword.
    map.Create("FIRST_SIX", 6);
    map.Create("FIRST_SIX", 1);
    EXPECT_EQ(6, map.GetType(map.Find("FIRST_SIX")));
    // Index 7 is inside the window, but only 0 and 1 are taken, so there is no type to report.
    EXPECT_EQ(0, map.GetType(7));
}

TEST(ShaderKeywordSet, IteratesBitsInIncreasingOrderAcrossWords)
{
    ShaderKeywordSet set;
    // The bits are given out of order and sit on boundaries: 31 and 32 fall in different 32-bit
    // halves of the first word, 64 opens the second word, and 300 is bit 44 of the last one.
    for (int bit : {300, 3, 64, 31, 32})
        set.Enable(bit);
    EXPECT_EQ((std::vector<int>{3, 31, 32, 64, 300}), Bits(set));
    ShaderKeywordSet other;
    // 319 is the highest bit a set can hold, so this also shows that the union reaches the last
    // word.
    other.Enable(319);
    set |= other;
    EXPECT_EQ(319, Bits(set).back());
    EXPECT_TRUE(Bits(ShaderKeywordSet()).empty());
}

TEST(ShaderKeywords, BuiltinKeywordsHaveFixedIndices)
{
    ShaderKeywordSpace& space = GetGlobalShaderKeywordSpace();
    // The count is compared again at the end to show that resolving built-in names finds them and
    // adds nothing.
    const int before = GetShaderGlobalKeywordMap()->GetCount();
    EXPECT_EQ(0, ResolveKeyword(space, "SPOT"));
    EXPECT_EQ(19, ResolveKeyword(space, "FOG_EXP2"));
    EXPECT_EQ(25, ResolveKeyword(space, "INSTANCING_ON"));
    EXPECT_EQ(32, ResolveKeyword(space, "EDITOR_VISUALIZATION"));
    EXPECT_EQ(10, GetShaderGlobalKeywordMap()->GetType(19));
    EXPECT_EQ(before, GetShaderGlobalKeywordMap()->GetCount());
}

TEST(ShaderKeywords, UnknownNameBecomesTheNextGlobalUserKeyword)
{
    ShaderKeywordSpace& space = GetGlobalShaderKeywordSpace();
    // The global window starts at 0, so the count is also the index the next new name will take.
    const int next = GetShaderGlobalKeywordMap()->GetCount();
    ShaderKeywordSet set;
    EXPECT_EQ(1, EnableKeyword(space, set, "KEYWORD_TEST_NEW_USER"));
    EXPECT_EQ(next, ResolveKeyword(space, "KEYWORD_TEST_NEW_USER"));
    EXPECT_EQ(16, GetShaderGlobalKeywordMap()->GetType(next));
    EXPECT_EQ(std::vector<int>{next}, Bits(set));
    // The bit is already set, so the second call reports no change; the repeated disable below
    // does the same for a clear bit.
    EXPECT_EQ(0, EnableKeyword(space, set, "KEYWORD_TEST_NEW_USER"));
    EXPECT_EQ(1, DisableKeyword(space, set, "KEYWORD_TEST_NEW_USER"));
    EXPECT_EQ(0, DisableKeyword(space, set, "KEYWORD_TEST_NEW_USER"));
    EXPECT_TRUE(set.IsEmpty());
}

TEST(ShaderKeywords, ParsingSkipsEmptyPiecesAndNamesComeBackSorted)
{
    ShaderKeywordSpace& space = GetGlobalShaderKeywordSpace();
    ShaderKeywordSet set;
    // Bit 5 is set beforehand to show that parsing clears the set and does not merge into it.
    set.Enable(5);
    ParseKeywordString(space, "  FOG_EXP2  SPOT ", set);
    EXPECT_EQ((std::vector<int>{0, 19}), Bits(set));
    std::vector<core::string> names;
    GetKeywordNames(space, set, names);
    ASSERT_EQ(2u, names.size());
    EXPECT_STREQ("FOG_EXP2", names[0].c_str());
    EXPECT_STREQ("SPOT", names[1].c_str());

    // A string longer than the stack buffer takes the heap path with the same result.
    const std::string longText = std::string(2500, ' ') + "SPOT" + std::string(10, ' ') + "POINT";
    ParseKeywordString(space, longText.c_str(), set);
    EXPECT_EQ((std::vector<int>{0, 3}), Bits(set));
}

TEST(ShaderKeywords, LocalKeywordsResolveOnlyInTheirSpace)
{
    ShaderKeywordSpace owner;
    ShaderKeywordSpace other;
    EXPECT_EQ(256, owner.local.Create("KEYWORD_TEST_LOCAL"));
    EXPECT_EQ(256, ResolveKeyword(owner, "KEYWORD_TEST_LOCAL"));
    EXPECT_STREQ("KEYWORD_TEST_LOCAL", GetKeywordName(owner, 256));
    ShaderKeywordSet set;
    ParseKeywordString(owner, "KEYWORD_TEST_LOCAL", set);
    EXPECT_EQ(std::vector<int>{256}, Bits(set));
    // Elsewhere the name is a global keyword.
    const int global = ResolveKeyword(other, "KEYWORD_TEST_LOCAL");
    // A refused name would resolve to 255, so an index below that shows the global map really
    // stored this one.
    EXPECT_LT(global, 255);
    EXPECT_EQ(-1, other.local.Find("KEYWORD_TEST_LOCAL"));
}

TEST(ShaderKeywords, IndexWithoutANameIsReportedAndSkipped)
{
    ShaderKeywordSpace space;
    ShaderKeywordSet set;
    set.Enable(0);
    // Index 300 lies in the local window, but this space has no local names and the global window
    // ends at 256, so neither map can name it.
    set.Enable(300);
    std::vector<core::string> names;
    TestConsoleCapture console;
    GetKeywordNames(space, set, names);
    ASSERT_EQ(1u, names.size());
    EXPECT_STREQ("SPOT", names[0].c_str());
    EXPECT_NE(std::string::npos, console.GetText().find("Requesting non existent keyword at index 300."));
}

// The map holds 256 global keywords: the 256th takes index 255, the 257th is refused with the
// error (once per text) and resolves to 255 too, which sets never take for it.
TEST(ShaderKeywords, TheTwoHundredFiftySeventhGlobalKeywordIsTheFirstRefused)
{
    PrivateSpace fixture;
    // Counting from 1000 keeps each number at four digits, so the byte-wise name order in the
    // error text matches the order of creation.
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(i, fixture.global.Create(("FILL_" + std::to_string(1000 + i)).c_str()));
    TestConsoleCapture console;
    EXPECT_EQ(255, ResolveKeyword(fixture.space, "LAST_ACCEPTED"));
    EXPECT_EQ(255, fixture.global.Find("LAST_ACCEPTED"));
    EXPECT_EQ(256, fixture.global.GetCount());
    EXPECT_EQ("", console.GetText());

    EXPECT_EQ(255, ResolveKeyword(fixture.space, "OVERFLOW_ONE"));
    // Refused names leave the stored list unchanged, so both attempts build the same text, which
    // is logged once.
    EXPECT_EQ(255, ResolveKeyword(fixture.space, "OVERFLOW_ONE"));
    const std::string text = console.GetText();
    EXPECT_EQ(1u, Count(text, "Maximum number (256) of shader global keywords exceeded, keyword OVERFLOW_ONE will be ignored."));
    EXPECT_NE(std::string::npos, text.find("Keywords used in project now: FILL_1000 FILL_1001"));
    EXPECT_NE(std::string::npos, text.find(" LAST_ACCEPTED"));
    EXPECT_EQ(-1, fixture.global.Find("OVERFLOW_ONE"));
    EXPECT_EQ(256, fixture.global.GetCount());

    // The last accepted keyword switches its bit; the refused ones switch nothing.
    ShaderKeywordSet set;
    EXPECT_EQ(0, EnableKeyword(fixture.space, set, "OVERFLOW_TWO"));
    EXPECT_EQ(1, EnableKeyword(fixture.space, set, "LAST_ACCEPTED"));
    EXPECT_EQ(std::vector<int>{255}, Bits(set));
    EXPECT_FALSE(IsKeywordEnabled(fixture.space, set, "OVERFLOW_TWO"));
    // LAST_ACCEPTED owns bit 255 and has it set; disabling a refused name that resolves to the
    // same index must leave that bit alone.
    EXPECT_EQ(0, DisableKeyword(fixture.space, set, "OVERFLOW_TWO"));
    EXPECT_TRUE(IsKeywordEnabled(fixture.space, set, "LAST_ACCEPTED"));
    // FILL_1254 was created with i = 254, so only bit 254 remains, and the bit set earlier is
    // gone.
    ParseKeywordString(fixture.space, "OVERFLOW_ONE FILL_1254", set);
    EXPECT_EQ(std::vector<int>{254}, Bits(set));
    ParseKeywordString(fixture.space, "LAST_ACCEPTED OVERFLOW_ONE", set);
    EXPECT_EQ(std::vector<int>{255}, Bits(set));
    // OVERFLOW_TWO went through enable, test and disable, three refusals with one identical text.
    EXPECT_EQ(1u, Count(console.GetText(), "keyword OVERFLOW_TWO will be ignored"));
}

// A shader's local map holds 64 keywords (256 to 319); the 65th is refused and resolves to 319.
TEST(ShaderKeywords, TheSixtyFifthLocalKeywordIsTheFirstRefused)
{
    ShaderLocalKeywordMap local;
    TestConsoleCapture console;
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(256 + i, local.Create(("LOCAL_" + std::to_string(i)).c_str()));
    EXPECT_EQ(319, local.Find("LOCAL_63"));
    EXPECT_EQ("", console.GetText());
    // The next index would be 256 + 64 = 320, the end of the window, so the base method gives -1
    // and the local map answers 319.
    EXPECT_EQ(319, local.Create("LOCAL_EXTRA"));
    EXPECT_NE(std::string::npos,
              console.GetText().find("Maximum number (64) of shader local keywords exceeded, keyword LOCAL_EXTRA will be ignored."));
    EXPECT_EQ(64, local.GetCount());
    EXPECT_TRUE(IsRefusedShaderKeyword(local, "LOCAL_EXTRA", 319));
    EXPECT_FALSE(IsRefusedShaderKeyword(local, "LOCAL_63", 319));
    // Index 318 is not the last one, so the answer is false without a lookup.
    EXPECT_FALSE(IsRefusedShaderKeyword(local, "LOCAL_62", 318));
}
