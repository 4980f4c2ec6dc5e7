/*
 * Checks parsing, error reports, ordering and the engine's own version texts. Parse runs over
 * tables of texts, with a console capture showing that good input logs nothing and bad input logs
 * the expected message. ExpectFields compares the five fields and names the text that failed.
 */
#include "Runtime/Utilities/VuzadVersion.h"
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Builds a value directly, so ordering can be tested without the parser and with fields it doesn't
// produce from text, such as a negative major.
VuzadVersion Version(int32_t major, int32_t minor, int32_t build, int32_t type, int32_t revision)
{
    VuzadVersion v;
    v.m_Major = major;
    v.m_Minor = minor;
    v.m_Build = build;
    v.m_ReleaseType = type;
    v.m_Revision = revision;
    return v;
}

void ExpectFields(const VuzadVersion& v, int32_t major, int32_t minor, int32_t build, int32_t type, int32_t revision, const char* text)
{
    EXPECT_EQ(v.m_Major, major) << text;
    EXPECT_EQ(v.m_Minor, minor) << text;
    EXPECT_EQ(v.m_Build, build) << text;
    EXPECT_EQ(v.m_ReleaseType, type) << text;
    EXPECT_EQ(v.m_Revision, revision) << text;
}
}

TEST(VuzadVersionTest, ParsesWellFormedTexts)
{
    struct Case
    {
        const char* text;
        int32_t fields[5];
        // Characters used up by Parse. For "2019.2.17f1 (8e6)" that is 11, because parsing stops
        // at the space.
        size_t consumed;
    };
    const Case cases[] = {
        {"2019.2.17f1", {2019, 2, 17, 2, 1}, 11},
        {"2019.2", {2019, 2, 0, 2, 0}, 6},
        {"2019.2.17x7", {2019, 2, 17, 4, 0}, 10},
        {"2019.2.17A3", {2019, 2, 17, 0, 3}, 11},
        {"2019.2.17b12", {2019, 2, 17, 1, 12}, 12},
        {"2019.2.17p", {2019, 2, 17, 3, 0}, 10},
        {"2019.2.17f1 (8e6)", {2019, 2, 17, 2, 1}, 11},
        {"", {0, 0, 0, 2, 0}, 0},
    };
    TestConsoleCapture capture;
    for (const Case& c : cases)
    {
        // Starts from nines so that a field Parse failed to reset would show up.
        VuzadVersion v = Version(9, 9, 9, 9, 9);
        const char* end = v.Parse(c.text);
        ASSERT_NE(end, nullptr) << c.text;
        EXPECT_EQ(size_t(end - c.text), c.consumed) << c.text;
        ExpectFields(v, c.fields[0], c.fields[1], c.fields[2], c.fields[3], c.fields[4], c.text);
    }
    EXPECT_EQ(capture.GetText(), "");
}

TEST(VuzadVersionTest, MalformedTextsReportTheExpectedPart)
{
    struct Case
    {
        const char* text;
        const char* message;
        // Fields as they stand after the failure. "2019_2" keeps the major and has release type 0,
        // since the release letter was not reached; "2019.2.17fz" has type 2 because the letter is
        // stored before the revision is parsed.
        int32_t fields[5];
    };
    const Case cases[] = {
        {"2019_2", "Invalid version provided - separator (.) or end of string expected, got _", {2019, 0, 0, 0, 0}},
        {"2019.2.17q1", "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q", {2019, 2, 17, 0, 0}},
        {"v2019", "Invalid version provided - number digit(0 - 9) or end of string expected, got v", {0, 0, 0, 0, 0}},
        {"2019.2.17fz", "Invalid version provided - number digit(0 - 9) or end of string expected, got z", {2019, 2, 17, 2, 0}},
    };
    for (const Case& c : cases)
    {
        // A new capture per case, so the message of an earlier case can't satisfy this one.
        TestConsoleCapture capture;
        VuzadVersion v;
        EXPECT_EQ(v.Parse(c.text), nullptr) << c.text;
        ExpectFields(v, c.fields[0], c.fields[1], c.fields[2], c.fields[3], c.fields[4], c.text);
        const std::string& text = capture.GetText();
        // rfind with position 0 can match only at the start, which makes this a prefix test; the
        // report goes on with the source location.
        EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
        // Stops before the line number, so edits to the source don't break the test.
        EXPECT_NE(text.find("(Filename: Runtime/Utilities/VuzadVersion Line: "), std::string::npos) << text;
    }
}

TEST(VuzadVersionTest, OrdersFieldByFieldWithSignedComparison)
{
    VuzadVersion f1, f2, b5;
    f1.Parse("2019.2.17f1");
    f2.Parse("2019.2.17f2");
    b5.Parse("2019.2.17b5");
    EXPECT_TRUE(f1 < f2);
    EXPECT_FALSE(f2 < f1);
    EXPECT_TRUE(b5 < f1);
    EXPECT_FALSE(f1 < b5);
    EXPECT_FALSE(f1 < f1);
    // The major decides alone, although each later field is larger on the left.
    EXPECT_TRUE(Version(2018, 9, 9, 4, 9) < Version(2019, 0, 0, 0, 0));
    EXPECT_TRUE(Version(-1, 0, 0, 0, 0) < Version(0, 0, 0, 0, 0));
}

TEST(VuzadVersionTest, EngineVersionAndTexts)
{
    ExpectFields(GetVuzadVersion(), 2019, 2, 17, 2, 1, "engine");
    EXPECT_STREQ(GetVuzadVersionFullText(), "2019.2.17f1 (8e603399ca02)");
    EXPECT_STREQ(GetVuzadBuildBranchText(), "2019.2/staging");
    EXPECT_STREQ(GetVuzadVersionSeedText(), "2019.2.17f1_8e603399ca02");
}
