/*
 * Pins down the results of the path functions with literal inputs, chiefly at the edges: doubled
 * slashes, empty parts, dots in directory names and paths made of a single component. Results are
 * compared through c_str() on a temporary string, which lives until the end of the EXPECT
 * statement.
 */
#include <gtest/gtest.h>
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
struct PathCase
{
    const char* input;
    const char* expected;
};

TEST(PathNameUtility, AppendPathNameJoinsWithExactlyOneSlash)
{
    EXPECT_STREQ("a/b", AppendPathName("a/", "/b").c_str());
    EXPECT_STREQ("a/b", AppendPathName("a", "b").c_str());
    EXPECT_STREQ("a/b", AppendPathName("a/", "b").c_str());
    EXPECT_STREQ("a/b", AppendPathName("a", "/b").c_str());
    // Just one slash is removed at the joint, so the doubled slash in the first part partly
    // survives.
    EXPECT_STREQ("a//b", AppendPathName("a//", "/b").c_str());
    EXPECT_STREQ("b", AppendPathName("", "b").c_str());
    EXPECT_STREQ("a", AppendPathName("a", "").c_str());
}

TEST(PathNameUtility, ExtensionsLookAtTheLastComponentOnly)
{
    EXPECT_STREQ("", GetPathNameExtension("dir.x/file").c_str());
    EXPECT_STREQ("gz", GetPathNameExtension("file.tar.gz").c_str());
    EXPECT_STREQ("dir.x/file", DeletePathNameExtension("dir.x/file").c_str());
    EXPECT_STREQ("a/b", DeletePathNameExtension("a/b.c").c_str());
    EXPECT_STREQ("a.b", AppendPathNameExtension("a", "b").c_str());
    EXPECT_STREQ("a", AppendPathNameExtension("a", "").c_str());
}

TEST(PathNameUtility, DeleteLastPathNameComponent)
{
    // The rows cover trailing slashes, a parent that is the root, no parent at all, and a doubled
    // slash before the last component, which must not leave "a/" behind.
    const PathCase cases[] = {{"a/b/c", "a/b"}, {"a/b/c//", "a/b"}, {"/c", "/"}, {"c", ""}, {"", ""}, {"a//c", "a"}, {"//c", "/"}};
    for (const PathCase& c : cases)
        EXPECT_STREQ(c.expected, DeleteLastPathNameComponent(c.input).c_str()) << c.input;
}

TEST(PathNameUtility, ComponentsAndLeadingSlash)
{
    EXPECT_STREQ("c", GetLastPathNameComponent("a/b/c").c_str());
    EXPECT_STREQ("abc", GetLastPathNameComponent("abc").c_str());
    EXPECT_STREQ("b/c", DeleteFirstPathNameComponent("a/b/c").c_str());
    EXPECT_STREQ("", DeleteFirstPathNameComponent("abc").c_str());
    EXPECT_STREQ("a", StripLeadingSlash("/a").c_str());
    EXPECT_STREQ("//a", StripLeadingSlash("//a").c_str());
    EXPECT_STREQ("/", StripLeadingSlash("/").c_str());
}

TEST(PathNameUtility, ReplacePathPrefixClampsToThePath)
{
    // The backslash becomes '/' before the cut. Skipping the 3 characters of "old" leaves
    // "/dir/file", whose own slash serves as the joint.
    EXPECT_STREQ("new/dir/file", ReplacePathPrefix("old\\dir/file", "old", "new").c_str());
    // The prefix is not compared, only its length counts; a path shorter than it leaves nothing.
    EXPECT_STREQ("new/dir", ReplacePathPrefix("xyz/dir", "old", "new").c_str());
    // The old base is longer than the path, so the whole path is skipped and no slash is added
    // after "new".
    EXPECT_STREQ("new", ReplacePathPrefix("ab", "a/much/longer/base", "new").c_str());
}

TEST(PathNameUtility, SkipPathPrefix)
{
    EXPECT_STREQ("file", SkipPathPrefix("/base//file", "/base", 5, true));
    EXPECT_STREQ("/other/file", SkipPathPrefix("/other/file", "/base", 5, true));
    // Without mustMatch the prefix is found at index 2, and the slash after it is skipped too.
    EXPECT_STREQ("file", SkipPathPrefix("x/base/file", "base", 4, false));
    EXPECT_STREQ("x/file", SkipPathPrefix("x/file", "base", 4, false));
    // An array rather than a pointer to the literal, because the conversion writes into it.
    char buffer[] = "a\\b\\c";
    ConvertBackslashesToSlashes(buffer);
    EXPECT_STREQ("a/b/c", buffer);
}
}
