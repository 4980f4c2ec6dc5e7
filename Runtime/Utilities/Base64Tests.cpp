#include "Runtime/Utilities/Base64.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace
{
std::string Decode(const char* text, size_t capacity = 64)
{
    uint8_t output[64] = {};
    Base64DecodeResult result = Base64Decode(text, std::strlen(text), output, capacity);
    EXPECT_EQ(result.textLength, std::strlen(text));
    return std::string(reinterpret_cast<const char*>(output), result.size);
}
}

TEST(Base64Test, DecodesGroupsPaddingAndSkipsWhitespace)
{
    struct Case
    {
        const char* text;
        const char* decoded;
    };
    const Case cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QUI", "AB"},
        {"QQ", "A"},
        {"Q", ""},
        {"QU JD\r\n\tRE VG", "ABCDEF"},
        {"QUI=QUJD", "ABABC"},
        {"+/+/", "\xfb\xff\xbf"},
        {"SGVsbG8sIHdvcmxkIQ==", "Hello, world!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.text), c.decoded) << c.text;
}

TEST(Base64Test, OneByteOutsideTheAlphabetYieldsNothing)
{
    for (const char* text : {"QU*D", "QUJD-", "QUJD\x80", "QUJ_"})
    {
        EXPECT_EQ(Decode(text), "") << text;
        EXPECT_EQ(Base64DecodedSize(text, std::strlen(text)), 0u) << text;
    }
    // A NUL inside the length is skipped like whitespace.
    const char withNul[] = {'Q', 'U', '\0', 'J', 'D'};
    EXPECT_EQ(Base64DecodedSize(withNul, sizeof(withNul)), 3u);
}

TEST(Base64Test, SizingCallsAndCapacityCheck)
{
    const char* text = "SGVsbG8sIHdvcmxkIQ=="; // 13 bytes, 20 characters
    const size_t length = std::strlen(text);
    EXPECT_EQ(Base64DecodedSize(text, length), 13u);
    EXPECT_EQ(Base64DecodedSize("QUI", 3), 2u);
    EXPECT_EQ(Base64DecodedSize("QUJDQ", 5), 3u);

    EXPECT_EQ(Base64Decode(text, 0, nullptr, 0).size, 0u);
    EXPECT_EQ(Base64Decode(nullptr, length, nullptr, 0).size, length * 3 / 4 + 3);
    EXPECT_EQ(Base64Decode(text, length, nullptr, 100).size, 13u);
    uint8_t output[13];
    EXPECT_EQ(Base64Decode(text, length, output, 0).size, 13u);

    // Below the upper bound the exact size decides.
    EXPECT_EQ(Base64Decode(text, length, output, 12).size, 0u);
    EXPECT_EQ(Base64Decode(text, length, output, 13).size, 13u);
    EXPECT_EQ(std::memcmp(output, "Hello, world!", 13), 0);
}
