/*
 * Runs format texts through the typed formatting functions and compares the whole result, mostly
 * from tables of cases. The tests move from argument types and brace handling to names, integer
 * format codes and appending. The last one captures the console as well, because refusing an
 * alignment or precision has to show both in the text and as an error.
 */
#include "Runtime/Utilities/FormatString.h"
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// The copy into std::string is made while the temporary engine string is still alive, so the
// returned text does not point into it.
template<typename... Args>
std::string Expand(const char* format, const Args&... arguments)
{
    return FormatString(format, arguments...).c_str();
}
}

TEST(FormatStringTest, ExpandsTypedArgumentsByIndex)
{
    const char* job = "Job";
    core::string worker("Worker");
    // One call mixes a char pointer, an engine string and an int, each of which has its own
    // formatter.
    EXPECT_EQ(Expand("{0}.{1} {2}", job, worker, 3), "Job.Worker 3");
    // The literal "b" is passed as a character array, and index 1 is used twice, since arguments
    // may repeat in any order.
    EXPECT_EQ(Expand("{2}{1}{0}{1}", core::string_ref("a"), "b", uint64_t(18446744073709551615ull)), "18446744073709551615bab");
    EXPECT_EQ(Expand("no placeholders"), "no placeholders");
    EXPECT_EQ(Expand("{0:X4}", job), "Job"); // strings ignore the format code
    EXPECT_EQ(FormatString("{0}", 1).get_memory_label().identifier, kMemTempAlloc.identifier);
}

TEST(FormatStringTest, BracesAlignmentAndUnknownPlaceholders)
{
    struct Case
    {
        const char* format;
        const char* expected;
    };
    // In "{0{1}" the inner brace is part of the text, and the reference still starts with the
    // digit 0. In "{{{0}}}" the first pair gives a literal brace and the later pair belongs to the
    // placeholder, so only the left brace is printed.
    const Case cases[] = {
        {"{0,5}", "   42"},
        {"{0,-5}|", "42   |"},
        {"{0,1}", "42"},
        {"{0,5:D4}", " 0042"},
        {"{{x}}", "{x}"},
        {"{{{0}}}", "{42"},
        {"a}b", "a}b"},
        {"{3}", "{3}"},
        {"{0", "{0"},
        {"x{0,3:D", "x{0,3:D"},
        {"{}", "{}"},
        {"{name}", "{name}"},
        {"{0{1}", "42"},
        {"{0:D1}}}", "42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(c.format, 42), c.expected) << c.format;
}

TEST(FormatStringTest, NamedArgumentsAreFoundByExactName)
{
    // Names are matched without regard to argument order, but case counts, so {Who} is written
    // back.
    EXPECT_EQ(Expand("{count:D3} {who}/{Who}", FormatNamed("who", "me"), FormatNamed("count", 7)), "007 me/{Who}");
    // A named argument can still be reached by its index.
    EXPECT_EQ(Expand("{1}", FormatNamed("who", "me"), FormatNamed("count", 7)), "7");
}

TEST(FormatStringTest, Int32FormatCodes)
{
    struct Case
    {
        const char* format;
        int32_t value;
        const char* expected;
    };
    // The E rows cover a carry through all kept digits (999 to 1.0E+003) and a carry into an
    // earlier digit (15 to 2E+001). The N rows show the general format turning scientific just
    // above 10^2.
    const Case cases[] = {
        {"{0}", -42, "-42"},
        {"{0:D4}", -42, "-0042"},
        {"{0:d}", 42, "42"},
        {"{0:F2}", 5, "5.00"},
        {"{0:F}", 5, "5.00"},
        {"{0:f0}", -5, "-5"},
        {"{0:x}", 255, "ff"},
        {"{0:X}", 15, "0F"},
        {"{0:X}", 291, "0123"},
        {"{0:X}", 0, "00"},
        {"{0:x6}", 255, "0000ff"},
        {"{0:X}", -1, "FFFFFFFF"},
        {"{0:X10}", -2, "00FFFFFFFE"},
        {"{0:X4}", -2, "FFFFFFFE"},
        {"{0:E2}", 12345, "1.23E+004"},
        {"{0:E}", 5, "5.000000E+000"},
        {"{0:e1}", -12345, "-1.2e+004"},
        {"{0:E0}", 15, "2E+001"},
        {"{0:E1}", 999, "1.0E+003"},
        {"{0:E2}", 99960, "1.00E+005"},
        {"{0:E1}", 2147483647, "2.1E+009"},
        {"{0:E1}", -2147483647 - 1, "-2.1E+009"},
        {"{0:G}", 2147483647, "2147483647"},
        {"{0:G2}", 12345, "1.23E+04"},
        {"{0:g2}", 12345, "1.23e+04"},
        {"{0:N2}", 100, "100"},
        {"{0:N2}", 101, "1.01e+02"},
        {"{0:G2}", -12345, "-12345"},
        {"{0:G12}", 2147483647, "2147483647"},
        {"{0:D-3}", 7, "7"},
        {"{0:E-1}", 987, "1E+003"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(c.format, c.value), c.expected) << c.format << " " << c.value;
}

TEST(FormatStringTest, UInt64FormatCodes)
{
    struct Case
    {
        const char* format;
        uint64_t value;
        const char* expected;
    };
    // G19 compares with 10^19, which the largest uint64 exceeds, and its 20 digits all fit, so
    // nothing is rounded. G25 is beyond the powers that fit in 64 bits and stays plain. E3 rounds
    // 1.8446 up to 1.845.
    const Case cases[] = {
        {"{0}", 18446744073709551615ull, "18446744073709551615"},
        {"{0:D22}", 1, "0000000000000000000001"},
        {"{0:X}", 0x1234567890ull, "1234567890"},
        {"{0:x}", 18446744073709551615ull, "ffffffffffffffff"},
        {"{0:E3}", 18446744073709551615ull, "1.845E+019"},
        {"{0:G}", 18446744073709551615ull, "18446744073709551615"},
        {"{0:G19}", 18446744073709551615ull, "1.8446744073709551615E+19"},
        {"{0:G25}", 18446744073709551615ull, "18446744073709551615"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(c.format, c.value), c.expected) << c.format;
}

TEST(FormatStringTest, FormatStringToAppends)
{
    core::string output("prefix:");
    // The text already in output has to stay in front of the expansion.
    FormatStringTo(output, "{0}-{1}", 1, "two");
    EXPECT_STREQ(output.c_str(), "prefix:1-two");
}

TEST(FormatStringTest, AlignmentsAndPrecisionsBeyondTheBoundAreRefusedAndLogged)
{
    struct Case
    {
        const char* format;
        std::string expected;
        const char* logged; // part of the error, or null when nothing is refused
    };
    // The two digits of 42 count towards the width, so two spaces fewer than the limit are added.
    const std::string widest = std::string(kMaxFormatAlignment - 2, ' ') + "42";
    // Each refused part is dropped by itself: "{0,3:D99999999999}" loses its precision but is
    // still padded to three characters. The limit itself is accepted, 1024 on either side, while
    // 1025 is refused. For an unknown argument the alignment is not read at all, so nothing is
    // logged.
    const Case cases[] = {
        {"{0,-344444444444444}|", "42|", "alignment in \"-344444444444444\""},
        {"{0,4294967301}", "42", "alignment"},              // would wrap to 5 in 32 bits
        {"{0,99999999999999999999999}", "42", "alignment"}, // beyond 64 bits
        {"{0,-1025}|", "42|", "alignment"},
        {"{0,1024}", widest, nullptr},
        {"{0,-1024:D2}|", "42" + std::string(kMaxFormatAlignment - 2, ' ') + "|", nullptr},
        {"{0:D1000000000}", "42", "precision in \"1000000000\""},
        {"{0:D1024}", std::string(kMaxFormatPrecision - 2, '0') + "42", nullptr},
        {"{0:F1025}", "42", "precision"},
        {"{0:E-99999999999}", "42", "precision"},
        {"{0:X4294967304}", "42", "precision"},
        {"{0,3:D99999999999}", " 42", "precision"},
        {"{3,-344444444444444}", "{3,-344444444444444}", nullptr}, // no such argument: written as it stands
        {"{4294967296}", "{4294967296}", nullptr},                 // an index must not wrap onto argument 0
        {"{18446744073709551616}", "{18446744073709551616}", nullptr},
    };
    TestConsoleCapture capture;
    for (const Case& c : cases)
    {
        // Clearing before each case keeps an earlier error from satisfying this one's check.
        capture.Clear();
        EXPECT_EQ(Expand(c.format, 42), c.expected) << c.format;
        // Accepted cases must log nothing, which an output check alone would not show.
        if (c.logged == nullptr)
            EXPECT_EQ(capture.GetText(), "") << c.format;
        else
        {
            EXPECT_NE(capture.GetText().find("Ignoring the format"), std::string::npos) << c.format;
            EXPECT_NE(capture.GetText().find(c.logged), std::string::npos) << c.format << ": " << capture.GetText();
        }
    }
    capture.Clear();
    // The alignment is handled outside the formatters, so the bound holds for a uint64 argument
    // too.
    EXPECT_EQ(Expand("{0,2000000000}", uint64_t(7)), "7");
    EXPECT_NE(capture.GetText().find("Ignoring the format alignment"), std::string::npos);
}
