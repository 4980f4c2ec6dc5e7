#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/2D/Common/TextEncoding.h"

// One table both ways: malformed input never reads past its end and turns into U+FFFD, except a
// byte that starts no sequence, which stands for itself.
TEST(TextEncoding, ConversionsStayInsideTheirInputAndReplaceWhatIsMalformed)
{
    struct Utf8Case
    {
        const char* name;
        std::vector<uint8_t> utf8;
        std::vector<uint16_t> utf16;
    };
    const Utf8Case utf8Cases[] = {
        {"ascii and two bytes", {0x41, 0xC3, 0xA9}, {0x41, 0xE9}},
        {"four bytes as a pair", {0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}},
        {"truncated at the end", {0x41, 0xE2, 0x82}, {0x41, 0xFFFD}},
        {"truncated four bytes", {0xF0, 0x9F}, {0xFFFD}},
        {"past U+10FFFF", {0xF7, 0xBF, 0xBF, 0xBF, 0x42}, {0xFFFD, 0x42}},
        {"stray continuation and 0xFF", {0x80, 0xFF, 0x43}, {0x80, 0xFF, 0x43}},
    };
    for (const Utf8Case& c : utf8Cases)
    {
        // The input sits at the very end of its buffer, so a read past it would leave the vector.
        std::vector<uint16_t> out(c.utf8.size() + 1, 0xCDCD);
        size_t length = 99;
        ASSERT_TRUE(ConvertUTF8toUTF16(reinterpret_cast<const char*>(c.utf8.data()), c.utf8.size(), out.data(), length)) << c.name;
        out.resize(length);
        EXPECT_EQ(c.utf16, out) << c.name;
    }

    struct Utf16Case
    {
        const char* name;
        std::vector<uint16_t> utf16;
        std::vector<uint8_t> utf8;
    };
    const Utf16Case utf16Cases[] = {
        {"pair", {0xD83D, 0xDE00}, {0xF0, 0x9F, 0x98, 0x80}},
        {"lone high surrogate at the end", {0x41, 0xD800}, {0x41, 0xEF, 0xBF, 0xBD}},
        {"high surrogate before a letter", {0xD800, 0x41}, {0xEF, 0xBF, 0xBD, 0x41}},
        {"lone low surrogate", {0xDC00}, {0xEF, 0xBF, 0xBD}},
    };
    for (const Utf16Case& c : utf16Cases)
    {
        std::vector<char> out(c.utf16.size() * 3, 0);
        size_t length = 99;
        ASSERT_TRUE(ConvertUTF16toUTF8(c.utf16.data(), c.utf16.size(), out.data(), length)) << c.name;
        EXPECT_EQ(c.utf8, std::vector<uint8_t>(out.begin(), out.begin() + std::ptrdiff_t(length))) << c.name;
    }

    core::string text;
    AppendUTF8CodePoint(0xE9, text);
    AppendUTF8CodePoint(0x110000, text);
    EXPECT_EQ(std::string("\xC3\xA9\xEF\xBF\xBD"), std::string(text.c_str()));
}
