/*
 * Checks the text functions of Word.h by calling them with literal inputs and comparing results,
 * lengths, pointers and memory labels. Engine strings pass through small converters first, so that
 * googletest compares and prints standard strings. Where one rule has many cases, a local table of
 * rows is looped over, with a trace or message naming the failing row. Float parsing is held to
 * bit equality twice: against hand-picked half-way points with written results, and against the C
 * library on texts from a fixed seed. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale.h>
#include <random>
#include <string>
#include <vector>
#include "Runtime/Utilities/Word.h"

namespace
{
// Copies by size rather than up to a terminator, so a wrong length or a stray null byte shows up
// in the comparison.
std::string S(const core::string& s)
{
    return std::string(s.data(), s.size());
}

// Converts piece by piece, so that one EXPECT_EQ covers the number, order and content of the
// pieces.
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
    // Longer than both limits, so the sizes checked below are the limits themselves: 10239 for
    // FormatToString and 10240 for Format.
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
    // Filled with non-null bytes, so the terminator that EXPECT_STREQ relies on must have been
    // written by the call.
    memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(FormatToBuffer(buffer, sizeof(buffer), "%s", "abc"), 3);
    EXPECT_STREQ(buffer, "abc");
    // The full output needs 10 characters, but the result is capped at the size, 4. Three
    // characters fit before the terminator, so a result equal to the size means the text was cut.
    EXPECT_EQ(FormatToBuffer(buffer, 4, "%s", "abcdefghij"), 4);
    EXPECT_STREQ(buffer, "abc");
    // A buffer of size 0 is never written.
    buffer[0] = 'z';
    // The call gets buffer + 1 because a terminator written at index size - 1 would land on
    // buffer[0], where the 'z' reveals it.
    EXPECT_EQ(FormatToBuffer(buffer + 1, 0, "%s", "abc"), 0);
    EXPECT_EQ(buffer[0], 'z');
}

TEST(Word, NumbersToText)
{
    // The minimum has no positive counterpart in int32_t, so a conversion that simply negates the
    // value first would overflow here.
    EXPECT_EQ(S(IntToString(INT_MIN)), "-2147483648");
    EXPECT_EQ(S(UnsignedIntToString(UINT_MAX)), "4294967295");
    EXPECT_EQ(S(Int64ToString(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(S(UnsignedInt64ToString(UINT64_MAX)), "18446744073709551615");
    EXPECT_EQ(S(DoubleToString(1.5)), "1.500000");
    // The longest fixed notation of a double: 1 sign, 309 integer digits, 1 point and 6 decimals
    // make 317 characters.
    EXPECT_EQ(DoubleToString(-1.7976931348623157e308).size(), 317u);
}

TEST(Word, TextToIntegers)
{
    EXPECT_EQ(StringToInt("  -12x"), -12);
    EXPECT_EQ(StringToInt("+"), 0);
    EXPECT_EQ(StringToInt("\t\n"), 0);
    EXPECT_EQ(StringToInt(""), 0);
    EXPECT_EQ(StringToInt("+17"), 17);
    // The reference ends after two bytes, so the '3' behind it must not be read: the size bounds
    // the number, not a terminator.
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
    // The text is 10^26 - 1. Its low 64 bits are 0xDCC80CD2E3FFFFFF, which read as a signed number
    // gives the expected negative value.
    EXPECT_EQ(StringToSInt64("99999999999999999999999999"), -2537764290115403777ll);
}

TEST(Word, CheckedTextToInt64RefusesWhatDoesNotFit)
{
    struct Row
    {
        const char* text;
        bool fits;
        int64_t value;
    };
    // The limits are tried on both sides: 9223372036854775808 fits with a minus sign and is
    // refused without one. The last row has more digits than any int64_t but a value of -1, so
    // leading zeros must not count as overflow. Empty text is accepted as 0.
    const Row rows[] = {
        {" -12x", true, -12},
        {"", true, 0},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"18446744073709551616", false, 0}, // wraps to 0 unchecked
        {"99999999999999999999999999", false, 0},
        {"-000000000000000000000000000001", true, -1},
    };
    for (const Row& row : rows)
    {
        // No row expects 77, so finding it afterwards proves that a refused number left the
        // variable untouched, which a 0 could not show.
        int64_t value = 77;
        EXPECT_EQ(StringToSInt64Checked(row.text, value), row.fits) << row.text;
        EXPECT_EQ(value, row.fits ? row.value : 77) << row.text;
    }
}

TEST(Word, TextToFloat)
{
    struct Row
    {
        const char* text;
        float value;
        size_t consumed;
    };
    // The consumed count shows where parsing stopped: "3." takes the point along (2), "1e5" stops
    // before the exponent (1), and a leading space or letter consumes nothing (0).
    const Row rows[] = {
        {"-1.25", -1.25f, 5},
        {"3.", 3.0f, 2},
        {"1e5", 1.0f, 1},
        {"+.5", 0.5f, 3},
        {"x", 0.0f, 0},
        {" 1", 0.0f, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        // Matches no expected count, so the rows expecting 0 prove that the count is stored even
        // when no number was found.
        size_t consumed = 99;
        EXPECT_FLOAT_EQ(StringToFloat(row.text, &consumed), row.value);
        EXPECT_EQ(consumed, row.consumed);
    }
    EXPECT_FLOAT_EQ(StringToFloat("2.5"), 2.5f);
}

// The C library's strtof in the "C" locale: an independent correctly rounded reference for the
// texts StringToFloat accepts.
class ReferenceStrtof
{
public:
    // A locale object of its own keeps the decimal point a '.' whatever locale the process has
    // set.
    ReferenceStrtof()
        : m_Locale(newlocale(LC_ALL_MASK, "C", nullptr))
    {
    }
    // The handle belongs to this object and is freed once; the tests use one local instance each
    // and do not copy it.
    ~ReferenceStrtof() { freelocale(m_Locale); }
    // strtof_l also takes whitespace, exponents, hexadecimal and "inf", so the two parsers are
    // comparable only on texts made of a sign, digits and a point.
    float operator()(const std::string& text, size_t& consumed) const
    {
        char* end = nullptr;
        const float value = strtof_l(text.c_str(), &end, m_Locale);
        consumed = size_t(end - text.c_str());
        return value;
    }

private:
    locale_t m_Locale;
};

// Comparing representations tells -0.0f from 0.0f, which == treats as equal, and allows no
// tolerance in the last bit.
static uint32_t Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Exact decimal text of a dyadic value (every float and half-way point is one), trailing zeros dropped.
static std::string ExactDecimal(double value)
{
    char text[512];
    // The finest value passed in is a multiple of 2^-150, which has 150 decimals, so 160 decimals
    // print it without rounding. The largest stay below 2^128, 39 integer digits, so about 200
    // characters fit the buffer.
    snprintf(text, sizeof(text), "%.160f", value);
    std::string exact = text;
    // The point itself is kept: 16777217 becomes "16777217.". The sweep below depends on finding
    // it.
    exact.erase(exact.find_last_not_of('0') + 1);
    return exact;
}

// head, then count zeros, then tail.
static std::string WithZeros(const std::string& head, size_t count, const char* tail)
{
    return std::string(head).append(count, '0').append(tail);
}

// Texts just around points half-way between two floats, where summing the digits in double and
// narrowing to float rounded twice: the tie itself goes to the even float, anything above it up.
TEST(Word, TextToFloatRoundsCorrectlyInHardCases)
{
    struct Row
    {
        std::string text;
        float expected;
    };
    const std::string halfAboveOne = "1.000000059604644775390625"; // 1 + 2^-24
    // Lies between 0x1.999998p-4 and 0x1.99999ap-4; the lower one has the even mantissa and wins
    // the tie.
    const std::string halfBelowTenth = "0.0999999977648258209228515625";
    const std::string halfSmallestSubnormal = ExactDecimal(0x1p-150);
    // From 2^24 on, floats are 2 apart. 16777217 is a tie between 16777216 and 16777218 and goes
    // down to the even mantissa, while a trailing .0000000001 lifts it to 16777218; 16777219 is a
    // tie that goes up to 16777220. The 39-digit number ending in 448 is 2^128 - 2^103, half a
    // step above the largest float, so the tie becomes infinity and anything below it does not.
    const Row rows[] = {
        {"16777217", 0x1p24f},
        {"16777217.0000000001", 0x1.000002p24f},
        {"-16777217.0000000001", -0x1.000002p24f},
        {"000000000016777217.0000000001", 0x1.000002p24f},
        {"16777219", 0x1.000004p24f},
        {"8388608.5", 0x1p23f},
        {"8388609.50000000001", 0x1.000004p23f},
        {halfAboveOne, 1.0f},
        {halfAboveOne + "00000001", 0x1.000002p0f},
        {"1.0000000596046447753906249999", 1.0f},
        {WithZeros(halfAboveOne, 300, "1"), 0x1.000002p0f}, // decided by the 327th digit
        {halfBelowTenth, 0x1.999998p-4f},
        {halfBelowTenth + "000000001", 0x1.99999ap-4f},
        {"0.0999999977648258209228515624999999999", 0x1.999998p-4f},
        {"340282356779733661637539395458142568447.99", 0x1.fffffep127f},
        {"340282356779733661637539395458142568448", std::numeric_limits<float>::infinity()},
        {WithZeros("1", 60, ""), std::numeric_limits<float>::infinity()},
        {ExactDecimal(0x1p-126 - 0x1p-150), 0x1p-126f}, // between the largest subnormal and the smallest normal
        {halfSmallestSubnormal, 0.0f},
        {halfSmallestSubnormal + "0000001", 0x1p-149f},
        {WithZeros("0.", 45, "7"), 0.0f},       // 7e-46, below half the smallest subnormal
        {WithZeros("0.", 45, "71"), 0x1p-149f}, // 7.1e-46, above it
        {WithZeros("0.", 46, "9"), 0.0f},
        {WithZeros("-0.", 2000, "1"), -0.0f},
    };
    const ReferenceStrtof reference;
    for (const Row& row : rows)
    {
        // Some texts run to 2000 characters and more, so the trace shows the first 60 and the
        // length.
        SCOPED_TRACE(row.text.substr(0, 60) + "... (" + std::to_string(row.text.size()) + " characters)");
        size_t consumed = 0;
        size_t referenceConsumed = 0;
        const float value = StringToFloat(row.text.c_str(), &consumed);
        EXPECT_EQ(Bits(row.expected), Bits(value)) << value;
        EXPECT_EQ(Bits(reference(row.text, referenceConsumed)), Bits(value));
        // Digits too far down to change the value must still be consumed.
        EXPECT_EQ(row.text.size(), consumed);
        EXPECT_EQ(referenceConsumed, consumed);
    }
}

// A seeded sweep against the reference: texts at, just below and just above the half-way points
// next to random floats of the whole range, and random digit strings of every length.
TEST(Word, TextToFloatMatchesTheReferenceOnASeededSweep)
{
    // The fixed seed repeats the same texts on each run. Adding, removing or reordering a draw
    // changes those that follow.
    std::mt19937 generator(20240611);
    const ReferenceStrtof reference;
    std::vector<std::string> texts;
    for (int i = 0; i < 4000; ++i)
    {
        // Random bits with the sign cleared spread over the exponents rather than the values, so
        // subnormals and huge numbers turn up as well.
        uint32_t bits = generator() & 0x7fffffffu;
        float low;
        memcpy(&low, &bits, sizeof(low));
        // An exponent of all ones is infinity or NaN. The largest float is skipped too, because
        // its upper neighbour is infinity and the midpoint would have no decimal digits.
        if (!std::isfinite(low) || low == std::numeric_limits<float>::max())
            continue;
        // Exact in double, since the midpoint of two neighbouring floats needs just one bit more
        // than a float: for 1.0f it is 1 + 2^-24.
        const double half = (double(low) + double(std::nextafter(low, std::numeric_limits<float>::infinity()))) / 2;
        const std::string exact = ExactDecimal(half);
        // The cut falls between just after the point and the end, so the integer part survives.
        // For "16777217." the modulus is 9 - 8 = 1 and the whole text is kept; the modulus is
        // never 0.
        const size_t cut = exact.find('.') + 1 + generator() % (exact.size() - exact.find('.'));
        texts.push_back(exact);
        texts.push_back(exact.substr(0, cut));                    // at or below the tie
        texts.push_back(WithZeros(exact, generator() % 20, "1")); // just above it
    }
    for (int i = 0; i < 6000; ++i)
    {
        std::string text = generator() % 2 ? "-" : "";
        // Up to 44 integer digits, enough to pass the 39 digits of the largest float and reach
        // infinity.
        const int integers = int(generator() % 45);
        const int fractions = int(generator() % 70);
        for (int d = 0; d < integers; ++d)
            text += char('0' + generator() % 10);
        if (fractions > 0 || integers == 0)
            text += '.';
        // Without integer digits at least one decimal is added, so that the text is a number: 0
        // and 0 give something like ".7", not a lone point.
        for (int d = 0; d < fractions || (integers == 0 && d == 0); ++d)
            text += char('0' + generator() % 10);
        texts.push_back(text);
    }
    int mismatches = 0;
    for (const std::string& text : texts)
    {
        size_t consumed = 0;
        size_t referenceConsumed = 0;
        const float value = StringToFloat(text.c_str(), &consumed);
        const float expected = reference(text, referenceConsumed);
        if (Bits(value) != Bits(expected) || consumed != referenceConsumed)
        {
            // Reports the first ten mismatches in detail and counts the rest, so a broad failure
            // stays readable. Hexadecimal notation shows the exact bits.
            if (++mismatches <= 10)
                ADD_FAILURE() << text << ": " << value << " (" << std::hexfloat << value << "), reference " << expected << std::defaultfloat;
        }
    }
    EXPECT_EQ(0, mismatches) << "of " << texts.size();
}

TEST(Word, FormatBytes)
{
    // The unit changes at half of the next one: 512 is already "0.5 KB". Just below a change the
    // rounding shows: 524287 / 1024 is 511.999, printed as "512.0 KB", and one byte more gives
    // "0.5 MB".
    const std::pair<int64_t, const char*> rows[] = {
        {-1, "Unknown"},
        {0, "0 B"},
        {511, "511 B"},
        {512, "0.5 KB"},
        {524287, "512.0 KB"},
        {524288, "0.5 MB"},
        {1048576, "1.0 MB"},
        {536870911, "512.0 MB"},
        {536870912, "0.50 GB"},
        {1610612736, "1.50 GB"},
    };
    for (const auto& [bytes, text] : rows)
        EXPECT_EQ(S(FormatBytes(bytes)), text) << bytes;
}

TEST(Word, HexConversion)
{
    const unsigned char bytes[] = {0x00, 0x7f, 0xa5, 0xff};
    // Eight characters are written without a terminator; the zeroed ninth byte ends the string for
    // EXPECT_STREQ.
    char text[9] = {};
    BytesToHexString(bytes, 4, text);
    EXPECT_STREQ(text, "007fa5ff");
    unsigned char decoded[4];
    HexStringToBytes("007FA5ff", 4, decoded);
    EXPECT_EQ(memcmp(decoded, bytes, 4), 0);
}

TEST(Word, FormatPlaceholders)
{
    // An index without an argument stays in the text as written.
    EXPECT_EQ(S(FormatPlaceholders("{0}-{1}-{2}", "a", "b", nullptr)), "a-b-{2}");
    EXPECT_EQ(S(FormatPlaceholders("{{0}}", "a", nullptr)), "{0}");
    EXPECT_EQ(S(FormatPlaceholders("<{x}>", "a", nullptr)), "<>");
    // With no arguments the format is not expanded at all, so the doubled brace is not reduced to
    // one.
    EXPECT_EQ(S(FormatPlaceholders("{{", nullptr)), "{{");
    // The digit right after the brace selects the argument; the rest up to the closing brace is
    // dropped.
    EXPECT_EQ(S(FormatPlaceholders("{0abc}!", "a", nullptr)), "a!");
    EXPECT_EQ(S(FormatPlaceholders("a}b", "a", nullptr)), "a}b");
    EXPECT_EQ(S(FormatPlaceholders("x{0", "a", nullptr)), "xa");
    // A placeholder cut off by the end of the format counts as closed, so an unmatched one comes
    // out with a closing brace added.
    EXPECT_EQ(S(FormatPlaceholders("x{5zz", "a", nullptr)), "x{5zz}");
    EXPECT_EQ(S(FormatPlaceholders("x{", "a", nullptr)), "x");
    EXPECT_EQ(S(FormatPlaceholders("Sprite {0} matches more than one atlases ({1}). Default to first atlas.", "hero", "ui, props", nullptr)),
              "Sprite hero matches more than one atlases (ui, props). Default to first atlas.");
    // A single digit is the index, so {9} takes the tenth argument, "9", and the eleventh, "10",
    // is out of reach.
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
    // Bytes compare as unsigned: 0xC3 is 195 and sorts after 'A' (65), whereas as a signed char it
    // would be negative.
    EXPECT_GT(StrCmp("\xC3", "A"), 0);
    EXPECT_EQ(StrICmp("HeLLo", "hello"), 0);
    // These two differ by 32, just as 'A' and 'a' do, so folding by that bit alone would make them
    // equal.
    EXPECT_EQ(StrICmp("[", "{"), '[' - '{'); // only letters fold
    EXPECT_EQ(StrNCmp("abcx", "abcy", 3), 0);
    EXPECT_LT(StrNCmp("ab", "abc", 5), 0);
    EXPECT_EQ(StrNICmp("ABCx", "abcy", 3), 0);
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_TRUE(BeginsWith("abc", "ab"));
    EXPECT_FALSE(BeginsWith("ab", "abc"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("ABc", "abC"));
    EXPECT_TRUE(EndsWith("file.txt", 8, ".txt", 4));
    // The suffix is longer than the text, so the lengths must be compared before one is subtracted
    // from the other.
    EXPECT_FALSE(EndsWith("txt", 3, ".txt", 4));
    EXPECT_TRUE(EndsWithCaseInsensitive("FILE.TXT", 8, ".txt", 4));
    EXPECT_FALSE(EndsWithCaseInsensitive("FILE.TXZ", 8, ".txt", 4));
    const char text[] = "hello world";
    EXPECT_EQ(StrStr(text, "wor"), text + 6);
    EXPECT_EQ(StrNStr(text, "wor", 9), text + 6);
    // "world" ends at byte 11, one beyond the limit of 10, so a partly covered match does not
    // count.
    EXPECT_EQ(StrNStr(text, "world", 10), nullptr);
    EXPECT_EQ(StrNStr(text, "", 0), text);
    // The terminator ends the search even though the limit would allow five bytes.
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
    // Room for 4 bytes means min(8, 3) = 3 characters and the terminator.
    CopyStringTruncated(buffer, "abcdefgh", 4, 8);
    EXPECT_STREQ(buffer, "abc");
    CopyStringTruncated(buffer, "ab", sizeof(buffer), 2);
    EXPECT_STREQ(buffer, "ab");
    // A buffer size of 0 writes nothing at all.
    memset(buffer, 'x', sizeof(buffer));
    CopyStringTruncated(buffer + 1, "abc", 0, 3);
    // Compared by length, since the buffer holds no terminator; the check covers the bytes on both
    // sides of the pointer passed in.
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
    // The blank between the letters stays, as trimming stops at the first byte from each end that
    // is not in the set.
    EXPECT_EQ(S(Trim("  \tab c\r ", " \t\r")), "ab c");
    EXPECT_EQ(S(Trim("xxxx", "x")), "");
    EXPECT_EQ(S(Trim("", "x")), "");
    EXPECT_EQ(S(Trim(" a ", "")), " a ");
    const char text[] = "\t value \r";
    const core::string_ref view = TrimView(text, " \t\r");
    EXPECT_EQ(view.data(), text + 2);
    EXPECT_EQ(view.size(), 5u);
    // When nothing is left the view is a null reference, not an empty range inside the text, so
    // its pointer must not be used.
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
    // Empty pieces do not use up the limit. ",a,b,c,d" with 3 skips the empty start, appends "a"
    // with 3 left and "b" with 2 left, then takes "c,d" whole. That remainder is not cleaned of
    // separators ("a,,b" gives ",b") and is dropped when empty ("a,").
    const Row rows[] = {
        {"a,,b,", -1, {"a", "b"}},
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,,b", 2, {"a", ",b"}},
        {",a,b,c,d", 3, {"a", "b", "c,d"}},
        {"a,b", 1, {"a,b"}},
        {"", -1, {}},
        {",,,", -1, {}},
        {"a,", 2, {"a"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.text) + " / " + std::to_string(row.maxCount));
        std::vector<core::string> pieces;
        Split(row.text, ',', pieces, row.maxCount);
        EXPECT_EQ(Strings(pieces), row.pieces);
        std::vector<core::string_ref> views;
        SplitToViews(row.text, ',', views, row.maxCount);
        // Must stop the test on a mismatch, because the loop below indexes row.pieces by the
        // number of views.
        ASSERT_EQ(views.size(), row.pieces.size());
        for (size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(std::string(views[i].data(), views[i].size()), row.pieces[i]);
    }
    const char text[] = "ab cd";
    std::vector<core::string_ref> views;
    SplitToViews(text, ' ', views);
    // The views point into the caller's text, so they stay valid only as long as that text does.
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
    // Matches do not overlap, so "aaaa" holds two of "aa". With a start of 2 the X at index 1 is
    // left alone. An empty search text or a start beyond the end changes nothing.
    const Row rows[] = {
        {"aXbXc", "X", "--", 0, "a--b--c"},
        {"aXbXc", "X", "--", 2, "aXb--c"},
        {"aXbXc", "X", "Y", 2, "aXbYc"},
        {"abab", "ab", "cd", 0, "cdcd"},
        {"aaaa", "aa", "b", 0, "bb"},
        {"abc", "", "x", 0, "abc"},
        {"abc", "z", "xy", 0, "abc"},
        {"abc", "c", "", 0, "ab"},
        {"abc", "a", "xy", 9, "abc"},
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
        // The owner must outlive the view that borrows its characters. One replacement has the
        // same length as the match and one is longer; neither may write through to the owner.
        const core::string owner("aXbXc and some more text");
        core::string view;
        view.assign_borrowed(owner);
        ReplaceAll(view, "X", replacement);
        EXPECT_FALSE(view.is_borrowed());
        EXPECT_STREQ(owner.c_str(), "aXbXc and some more text");
        EXPECT_EQ(view.find("X"), core::string::npos);
    }
}
