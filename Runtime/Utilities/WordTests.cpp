#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Utilities/Word.h"

namespace
{
std::string S(const core::string& s)
{
    return std::string(s.data(), s.size());
}

std::vector<std::string> Strings(const std::vector<core::string>& pieces)
{
    std::vector<std::string> out;
    for (const core::string& piece : pieces)
        out.push_back(S(piece));
    return out;
}
}

TEST(Word, FormatToStringAndFormatCutLongOutput)
{
    EXPECT_EQ(S(FormatToString("%d-%s", 42, "x")), "42-x");
    EXPECT_EQ(FormatToString("%s", "").get_memory_label(), kMemString);
    const std::string longText(20000, 'q');
    EXPECT_EQ(FormatToString("%s", longText.c_str()).size(), 10239u);
    const core::string formatted = Format("%s", longText.c_str());
    EXPECT_EQ(formatted.size(), 10240u);
    EXPECT_EQ(formatted.get_memory_label(), kMemTempAlloc);
    EXPECT_TRUE(Format("%s", "").empty());
}

TEST(Word, FormatToBufferTerminatesAndReportsTheNeed)
{
    char buffer[8];
    memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(FormatToBuffer(buffer, sizeof(buffer), "%s", "abc"), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(FormatToBuffer(buffer, 4, "%s", "abcdefghij"), 4);
    EXPECT_STREQ(buffer, "abc");
    // A buffer of size 0 is never written.
    buffer[0] = 'z';
    EXPECT_EQ(FormatToBuffer(buffer + 1, 0, "%s", "abc"), 0);
    EXPECT_EQ(buffer[0], 'z');
}

TEST(Word, NumbersToText)
{
    EXPECT_EQ(S(IntToString(INT_MIN)), "-2147483648");
    EXPECT_EQ(S(UnsignedIntToString(UINT_MAX)), "4294967295");
    EXPECT_EQ(S(Int64ToString(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(S(UnsignedInt64ToString(UINT64_MAX)), "18446744073709551615");
    EXPECT_EQ(S(DoubleToString(1.5)), "1.500000");
    EXPECT_EQ(DoubleToString(-1.7976931348623157e308).size(), 317u);
}

TEST(Word, TextToIntegers)
{
    EXPECT_EQ(StringToInt("  -12x"), -12);
    EXPECT_EQ(StringToInt("+"), 0);
    EXPECT_EQ(StringToInt("\t\n"), 0);
    EXPECT_EQ(StringToInt(""), 0);
    EXPECT_EQ(StringToInt("+17"), 17);
    EXPECT_EQ(StringToInt(core::string_ref("123", 2)), 12);
    EXPECT_EQ(StringToInt(core::string(" 42")), 42);
    EXPECT_EQ(StringToInt("\v\f\r 9"), 9);
    EXPECT_EQ(StringToInt("4294967297"), 1); // narrowed to 32 bits
    EXPECT_EQ(StringToUInt32("-5"), 0u);
    EXPECT_EQ(StringToUInt32("4294967295"), 4294967295u);
    EXPECT_EQ(StringToSInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StringToUInt64("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(StringToUInt64("-1"), 0u);
    // Overlong digit strings wrap instead of overflowing a signed accumulator.
    EXPECT_EQ(StringToUInt64("18446744073709551616"), 0u);
    EXPECT_EQ(StringToSInt64("99999999999999999999999999"), -2537764290115403777ll);
}

TEST(Word, TextToFloat)
{
    struct Row
    {
        const char* text;
        float value;
        size_t consumed;
    };
    const Row rows[] = {
        {"-1.25", -1.25f, 5}, {"3.", 3.0f, 2}, {"1e5", 1.0f, 1}, {"+.5", 0.5f, 3}, {"x", 0.0f, 0}, {" 1", 0.0f, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        size_t consumed = 99;
        EXPECT_FLOAT_EQ(StringToFloat(row.text, &consumed), row.value);
        EXPECT_EQ(consumed, row.consumed);
    }
    EXPECT_FLOAT_EQ(StringToFloat("2.5"), 2.5f);
}

TEST(Word, FormatBytes)
{
    const std::pair<int64_t, const char*> rows[] = {
        {-1, "Unknown"},           {0, "0 B"},          {511, "511 B"},          {512, "0.5 KB"},
        {524287, "512.0 KB"},      {524288, "0.5 MB"},  {1048576, "1.0 MB"},     {536870911, "512.0 MB"},
        {536870912, "0.50 GB"},    {1610612736, "1.50 GB"},
    };
    for (const auto& [bytes, text] : rows)
        EXPECT_EQ(S(FormatBytes(bytes)), text) << bytes;
}

TEST(Word, HexConversion)
{
    const unsigned char bytes[] = {0x00, 0x7f, 0xa5, 0xff};
    char text[9] = {};
    BytesToHexString(bytes, 4, text);
    EXPECT_STREQ(text, "007fa5ff");
    unsigned char decoded[4];
    HexStringToBytes("007FA5ff", 4, decoded);
    EXPECT_EQ(memcmp(decoded, bytes, 4), 0);
}

TEST(Word, FormatPlaceholders)
{
    EXPECT_EQ(S(FormatPlaceholders("{0}-{1}-{2}", "a", "b", nullptr)), "a-b-{2}");
    EXPECT_EQ(S(FormatPlaceholders("{{0}}", "a", nullptr)), "{0}");
    EXPECT_EQ(S(FormatPlaceholders("<{x}>", "a", nullptr)), "<>");
    EXPECT_EQ(S(FormatPlaceholders("{{", nullptr)), "{{");
    EXPECT_EQ(S(FormatPlaceholders("{0abc}!", "a", nullptr)), "a!");
    EXPECT_EQ(S(FormatPlaceholders("a}b", "a", nullptr)), "a}b");
    EXPECT_EQ(S(FormatPlaceholders("x{0", "a", nullptr)), "xa");
    EXPECT_EQ(S(FormatPlaceholders("x{5zz", "a", nullptr)), "x{5zz}");
    EXPECT_EQ(S(FormatPlaceholders("x{", "a", nullptr)), "x");
    EXPECT_EQ(S(FormatPlaceholders("Sprite {0} matches more than one atlases ({1}). Default to first atlas.", "hero", "ui, props", nullptr)),
              "Sprite hero matches more than one atlases (ui, props). Default to first atlas.");
    EXPECT_EQ(S(FormatPlaceholders("{9}{0}", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", nullptr)), "90");
    // Outputs of 2000 bytes and more are built in a heap buffer.
    const std::string longArgument(5000, 'w');
    const core::string expanded = FormatPlaceholders("<{0}>", longArgument.c_str(), nullptr);
    EXPECT_EQ(S(expanded), "<" + longArgument + ">");
    EXPECT_EQ(expanded.get_memory_label(), kMemString);
}

TEST(Word, CStringComparisons)
{
    EXPECT_EQ(StrCmp("abc", "abc"), 0);
    EXPECT_LT(StrCmp("abc", "abd"), 0);
    EXPECT_GT(StrCmp("\xC3", "A"), 0);
    EXPECT_EQ(StrICmp("HeLLo", "hello"), 0);
    EXPECT_EQ(StrICmp("[", "{"), '[' - '{'); // only letters fold
    EXPECT_EQ(StrNCmp("abcx", "abcy", 3), 0);
    EXPECT_LT(StrNCmp("ab", "abc", 5), 0);
    EXPECT_EQ(StrNICmp("ABCx", "abcy", 3), 0);
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_TRUE(BeginsWith("abc", "ab"));
    EXPECT_FALSE(BeginsWith("ab", "abc"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("ABc", "abC"));
    EXPECT_TRUE(EndsWith("file.txt", 8, ".txt", 4));
    EXPECT_FALSE(EndsWith("txt", 3, ".txt", 4));
    EXPECT_TRUE(EndsWithCaseInsensitive("FILE.TXT", 8, ".txt", 4));
    EXPECT_FALSE(EndsWithCaseInsensitive("FILE.TXZ", 8, ".txt", 4));
    const char text[] = "hello world";
    EXPECT_EQ(StrStr(text, "wor"), text + 6);
    EXPECT_EQ(StrNStr(text, "wor", 9), text + 6);
    EXPECT_EQ(StrNStr(text, "world", 10), nullptr);
    EXPECT_EQ(StrNStr(text, "", 0), text);
    EXPECT_EQ(StrNStr("ab\0cd", "cd", 5), nullptr);
}

TEST(Word, HasURLScheme)
{
    EXPECT_TRUE(HasURLScheme("res://x"));
    EXPECT_TRUE(HasURLScheme("HTTP://x"));
    EXPECT_FALSE(HasURLScheme("://x"));
    EXPECT_FALSE(HasURLScheme("r1://x"));
    EXPECT_FALSE(HasURLScheme("res:/x"));
    EXPECT_FALSE(HasURLScheme(""));
}

TEST(Word, CopyStringTruncated)
{
    char buffer[6];
    memset(buffer, 'x', sizeof(buffer));
    CopyStringTruncated(buffer, "abcdefgh", 4, 8);
    EXPECT_STREQ(buffer, "abc");
    CopyStringTruncated(buffer, "ab", sizeof(buffer), 2);
    EXPECT_STREQ(buffer, "ab");
    // A buffer size of 0 writes nothing at all.
    memset(buffer, 'x', sizeof(buffer));
    CopyStringTruncated(buffer + 1, "abc", 0, 3);
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), "xxxxxx");
}

TEST(Word, Concatenation)
{
    EXPECT_EQ(S(ConcatStrings("ab", "cd")), "abcd");
    EXPECT_EQ(S(ConcatWithSeparator("", "/", "b")), "b");
    EXPECT_EQ(S(ConcatWithSeparator("a", "/", "")), "a");
    EXPECT_EQ(S(ConcatWithSeparator("a", "/", "b")), "a/b");
    EXPECT_EQ(S(core::string("ab") + "cd"), "abcd");
    EXPECT_EQ(S(Join(", ", {})), "");
    EXPECT_EQ(S(Join(", ", {core::string("a"), core::string("b"), core::string("c")})), "a, b, c");
    EXPECT_EQ(Join("-", {core::string("a")}).get_memory_label(), kMemTempAlloc);
}

TEST(Word, Trim)
{
    EXPECT_EQ(S(Trim("  \tab c\r ", " \t\r")), "ab c");
    EXPECT_EQ(S(Trim("xxxx", "x")), "");
    EXPECT_EQ(S(Trim("", "x")), "");
    EXPECT_EQ(S(Trim(" a ", "")), " a ");
    const char text[] = "\t value \r";
    const core::string_ref view = TrimView(text, " \t\r");
    EXPECT_EQ(view.data(), text + 2);
    EXPECT_EQ(view.size(), 5u);
    const core::string_ref none = TrimView(" \t", " \t\r");
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.size(), 0u);
}

TEST(Word, Split)
{
    struct Row
    {
        const char* text;
        int maxCount;
        std::vector<std::string> pieces;
    };
    const Row rows[] = {
        {"a,,b,", -1, {"a", "b"}}, {"a,b,c", 2, {"a", "b,c"}}, {"a,,b", 2, {"a", ",b"}}, {",a,b,c,d", 3, {"a", "b", "c,d"}},
        {"a,b", 1, {"a,b"}},       {"", -1, {}},               {",,,", -1, {}},            {"a,", 2, {"a"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.text) + " / " + std::to_string(row.maxCount));
        std::vector<core::string> pieces;
        Split(row.text, ',', pieces, row.maxCount);
        EXPECT_EQ(Strings(pieces), row.pieces);
        std::vector<core::string_ref> views;
        SplitToViews(row.text, ',', views, row.maxCount);
        ASSERT_EQ(views.size(), row.pieces.size());
        for (size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(std::string(views[i].data(), views[i].size()), row.pieces[i]);
    }
    const char text[] = "ab cd";
    std::vector<core::string_ref> views;
    SplitToViews(text, ' ', views);
    EXPECT_EQ(views[1].data(), text + 3);
}

TEST(Word, ReplaceAll)
{
    struct Row
    {
        const char* text;
        const char* find;
        const char* replacement;
        size_t start;
        const char* expected;
    };
    const Row rows[] = {
        {"aXbXc", "X", "--", 0, "a--b--c"}, {"aXbXc", "X", "--", 2, "aXb--c"}, {"aXbXc", "X", "Y", 2, "aXbYc"},
        {"abab", "ab", "cd", 0, "cdcd"},    {"aaaa", "aa", "b", 0, "bb"},        {"abc", "", "x", 0, "abc"},
        {"abc", "z", "xy", 0, "abc"},       {"abc", "c", "", 0, "ab"},           {"abc", "a", "xy", 9, "abc"},
    };
    for (const Row& row : rows)
    {
        core::string text(row.text);
        ReplaceAll(text, row.find, row.replacement, row.start);
        EXPECT_EQ(S(text), row.expected) << row.text << " " << row.find << " " << row.replacement;
    }
    // A borrowed string is changed in a copy of its own.
    for (const char* replacement : {"Y", "--"})
    {
        const core::string owner("aXbXc and some more text");
        core::string view;
        view.assign_borrowed(owner);
        ReplaceAll(view, "X", replacement);
        EXPECT_FALSE(view.is_borrowed());
        EXPECT_STREQ(owner.c_str(), "aXbXc and some more text");
        EXPECT_EQ(view.find("X"), core::string::npos);
    }
}
