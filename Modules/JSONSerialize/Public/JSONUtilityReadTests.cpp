#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONUtility.h"

namespace
{
// An object whose member "pages" holds arrays nested depth levels deep, with the object itself.
std::string Nested(int depth)
{
    return "{\"pages\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

// The error of reading the text, "" when a reader was made.
std::string ReadError(std::string text)
{
    core::string error;
    JSONRead* reader = JSONUtility::CreateJSONRead(text.data(), error, 0);
    EXPECT_EQ(reader == nullptr, !error.empty()) << text.substr(0, 40);
    JSONUtility::DestroyJSONRead(reader);
    return std::string(error.c_str(), error.size());
}
}

TEST(JSONUtilityRead, RefusesTextsByTheirErrorsAndDepth)
{
    const struct
    {
        std::string text;
        const char* error;
    } cases[] = {
        {"{\"n\":1}", ""},
        {Nested(kJSONOutsideTextMaxDepth), ""},
        {Nested(kJSONOutsideTextMaxDepth + 1), "JSON parse error: Containers nested too deeply."},
        // A saved book of a hundred thousand nested arrays (200 KB) once overflowed the stack.
        {Nested(100000), "JSON parse error: Containers nested too deeply."},
        {"[1]", "JSON must represent an object type."},
        {"{", "JSON parse error: Missing a name for object member."},
        {"{} {}", "JSON parse error: The document root must not follow by other values."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error, ReadError(c.text)) << c.text.substr(0, 40);
}

TEST(JSONUtilityRead, ParsesInTheCallersBuffer)
{
    std::string text = "{\"name\":\"a\\nb\",\"n\":[1,2]}";
    core::string error;
    JSONRead* reader = JSONUtility::CreateJSONRead(text.data(), error, 0);
    ASSERT_NE(nullptr, reader) << error.c_str();
    const JSONNode& name = reader->GetDocument()["name"];
    EXPECT_STREQ("a\nb", name.GetString());
    // The string was unescaped where it lay, not copied.
    EXPECT_GE(name.GetString(), text.data());
    EXPECT_LT(name.GetString(), text.data() + text.size());
    std::vector<int32_t> n;
    reader->Transfer(n, "n");
    EXPECT_EQ((std::vector<int32_t>{1, 2}), n);
    JSONUtility::DestroyJSONRead(reader);
}
