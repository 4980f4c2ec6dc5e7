/*
 * Writes each sample text to a temporary file, reads the identifier back from it and compares the
 * answer with the expected text or null.
 */
#include "Runtime/Bootstrap/VendorIdentifier.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
std::string WriteTemp(const char* content)
{
    // mkstemp overwrites the six X characters in place, so the path must be a writable array. The
    // file outlives this function, and the caller unlinks it.
    char path[] = "/tmp/vendoridXXXXXX";
    const int fd = mkstemp(path);
    FILE* file = fdopen(fd, "w");
    std::fputs(content, file);
    std::fclose(file);
    return path;
}
}

TEST(VendorIdentifier, FirstLineWithoutWhitespaceOrNull)
{
    struct Case { const char* content; const char* expected; };
    const Case cases[] = {
        {"0123abcd\n", "0123abcd"},
        {"  id-with-blanks \t\r\nsecond line\n", "id-with-blanks"},
        {"", nullptr},
        {"\n", nullptr},
    };
    for (const Case& c : cases)
    {
        const std::string path = WriteTemp(c.content);
        const char* text = ReadVendorIdentifierFrom(path.c_str());
        if (c.expected == nullptr)
            EXPECT_EQ(text, nullptr) << c.content;
        else
            EXPECT_STREQ(text, c.expected) << c.content;
        unlink(path.c_str());
    }
    EXPECT_EQ(ReadVendorIdentifierFrom("/nonexistent/machine-id"), nullptr);
}
