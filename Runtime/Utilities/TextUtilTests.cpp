/*
 * Checks the UTF-8 and UTF-16 converters, the validator and the measuring functions, along with
 * the ownership rules of UTF16String. Table-driven tests run literals through a conversion and
 * compare the result with units or bytes worked out by hand. Output buffers are first sized for
 * the worst case, then shrunk to the count the converter returns. The allocation tests read the
 * allocator behind kMemUTF16String, so the strings they watch must be created under that label.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/TextUtil.h"

namespace
{
BaseAllocator& UTF16Allocator()
{
    return *GetMemoryManager().GetAllocator(kMemUTF16String);
}

// Copies the units out so that EXPECT_EQ compares contents rather than pointers. An empty string,
// with null data and length 0, gives an empty vector.
std::vector<uint16_t> Units(const UTF16String& s)
{
    return std::vector<uint16_t>(s.data(), s.data() + s.length());
}
}

// The two bytes carry 0x03 and 0x29 as payload, and 0x03 << 6 | 0x29 is 0xE9. The allocator is
// asked for the size by data(), so data() has to be the start of the allocation.
TEST(UTF16String, OneAccentedLetterIsOneUnitInAFourByteBuffer)
{
    UTF16String text("\xC3\xA9", kMemUTF16String);
    EXPECT_EQ(1, text.length());
    EXPECT_TRUE(text.owns());
    EXPECT_EQ(0x00E9, text.data()[0]);
    EXPECT_EQ(4u, UTF16Allocator().GetPtrSize(text.data()));
}

// Empty text has null data, so callers must go by length() before reading units. Copying it must
// not create a buffer either.
TEST(UTF16String, EmptyTextOwnsNothing)
{
    UTF16String text("", kMemUTF16String);
    EXPECT_EQ(0, text.length());
    EXPECT_FALSE(text.owns());
    EXPECT_EQ(nullptr, text.data());
    UTF16String copy(text);
    EXPECT_FALSE(copy.owns());
}

TEST(UTF16String, ConversionCoversEveryLengthAndReplacesMalformedBytes)
{
    // A malformed byte costs one U+FFFD each, so the three-byte surrogate form gives three, and
    // decoding resumes at the next byte, as the z after 0xFF shows. The four-byte case is U+1F4D6:
    // less 0x10000 it is 0xF4D6, whose top bits 0x3D make 0xD83D and whose low ten bits 0x0D6 make
    // 0xDCD6.
    const struct
    {
        const char* utf8;
        std::vector<uint16_t> units;
    } cases[] = {
        {"Ab", {0x41, 0x62}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x93\x96", {0xD83D, 0xDCD6}},
        {"\xC3", {0xFFFD}},                         // truncated
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},             // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}}, // surrogate
        {"a\xFFz", {0x61, 0xFFFD, 0x7A}},
    };
    for (const auto& c : cases)
    {
        UTF16String text(c.utf8, kMemUTF16String);
        EXPECT_EQ(c.units, Units(text)) << c.utf8;
    }
}

// Uses the converter as a second opinion on the validator: text is valid exactly when no U+FFFD
// appears in its conversion. This holds only while no valid case contains U+FFFD itself, so don't
// add one to the table.
TEST(UTF8Validation, AcceptsExactlyWhatConvertsWithoutReplacement)
{
    const struct
    {
        const char* utf8;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\xE0\x80\xAF", false},     // overlong
        {"\xED\xBF\xBF", false},     // surrogate
        {"ok\xC3", false},           // truncated at the end
        {"\xE2\x82(", false},        // continuation byte missing
        {"\x80", false},             // stray continuation byte
        {"\xF8\x88\x80\x80\x80", false},
    };
    for (const auto& c : cases)
    {
        const size_t bytes = strlen(c.utf8);
        EXPECT_EQ(c.valid, IsValidUTF8(c.utf8, bytes)) << c.utf8;
        // One unit per byte is enough room: sequences of one to three bytes give one unit, four
        // bytes give two, and a malformed byte gives one.
        std::vector<uint16_t> units(bytes);
        units.resize(ConvertUTF8toUTF16(c.utf8, bytes, units.data()));
        EXPECT_EQ(c.valid, std::find(units.begin(), units.end(), 0xFFFD) == units.end()) << c.utf8;
    }
}

// The pairs 0x7F, 0x7FF and 0xFFFF are the last values that fit in one, two and three bytes.
TEST(UTF16ToUTF8, EncodesEveryLengthAndReplacesLoneSurrogates)
{
    const struct
    {
        std::vector<uint16_t> units;
        // A literal is split where the letter b follows a hex escape, because the escape would
        // otherwise take the b as another hex digit.
        std::string utf8;
        // False where a lone surrogate was replaced: the way back yields 0xFFFD, not the original
        // unit.
        bool roundTrips;
    } cases[] = {
        {{'A', 0x7F}, "A\x7F", true},
        {{0xE9, 0x7FF}, "\xC3\xA9\xDF\xBF", true},
        {{0x20AC, 0xFFFF}, "\xE2\x82\xAC\xEF\xBF\xBF", true},
        {{0xD83D, 0xDCD6}, "\xF0\x9F\x93\x96", true},
        {{'a', 0xD800, 'b', 0xDC00},
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD",
         false},
        {{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD", false}, // a pair in the wrong order
        {{0xD800}, "\xEF\xBF\xBD", false},                     // high surrogate at the end
    };
    for (const auto& c : cases)
    {
        // Four bytes per unit is more than enough, as a single unit needs at most three and a
        // surrogate pair needs four for its two units.
        std::string out(4 * c.units.size(), '\0');
        out.resize(ConvertUTF16toUTF8(c.units.data(), c.units.size(), out.data()));
        EXPECT_EQ(c.utf8, out);
        std::vector<uint16_t> back(out.size());
        back.resize(ConvertUTF8toUTF16(out.data(), out.size(), back.data()));
        EXPECT_EQ(c.roundTrips, c.units == back);
    }
}

// Assignment copies the units but leaves the target under its own label, while copy construction
// takes the label of the source.
TEST(UTF16String, CopiesOwnTheirUnitsAndKeepTheTargetLabel)
{
    UTF16String source("Moon", kMemUTF16String);
    UTF16String target(kMemDefault);
    target = source;
    EXPECT_NE(source.data(), target.data());
    EXPECT_EQ(Units(source), Units(target));
    EXPECT_EQ(kMemDefault, target.get_memory_label());
    const UTF16String& self = target; // assigned to itself on purpose
    // An assignment that released the old buffer before reading the source would lose the units
    // here.
    target = self;
    EXPECT_EQ(Units(source), Units(target));

    UTF16String copy(source);
    EXPECT_EQ(kMemUTF16String, copy.get_memory_label());
    EXPECT_EQ(Units(source), Units(copy));
}

TEST(UTF16String, ManagedCharactersAreBorrowedAndNeverFreed)
{
    const uint16_t managed[] = {'T', 'i', 'p'};
    // Counted before the string exists, so the equal count after AssignManaged shows that the old
    // buffer was freed at that moment and not later by the destructor.
    const int32_t before = UTF16Allocator().GetNumberOfAllocations();
    {
        UTF16String tooltip("old tooltip", kMemUTF16String);
        tooltip.AssignManaged(managed, 3);
        EXPECT_EQ(managed, tooltip.data());
        EXPECT_FALSE(tooltip.owns());
        EXPECT_EQ(before, UTF16Allocator().GetNumberOfAllocations());

        // A null pointer means empty text, whatever length comes with it.
        tooltip.AssignManaged(nullptr, 5);
        EXPECT_EQ(0, tooltip.length());
        // Borrows again so that the destructor runs on borrowed characters; the count after the
        // scope must still match.
        tooltip.AssignManaged(managed, 3);
    }
    EXPECT_EQ(before, UTF16Allocator().GetNumberOfAllocations());
}

// The converters pass ASCII runs in words; a sequence outside ASCII at any place of a long ASCII
// text, well-formed or not, converts as it does alone, between the runs converted one to one, and
// the measures answer the lengths the conversions write.
TEST(TextConversion, ASequenceAnywhereInALongASCIITextConvertsAsAlone)
{
    const std::string ascii = "The quick brown fox jumps over 13 lazy dogs {\"page\":";
    const std::vector<std::string> sequences = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x93\x96", "\xC3", "\x80", "\xED\xA0\x80", "\x7F"};
    const std::vector<std::vector<uint16_t>> unitSequences = {{0xE9}, {0x20AC}, {0xD83D, 0xDCD6}, {0xD800}, {0xDC00}, {0x80}, {0x7F}};
    // Widening char by char is a correct conversion for ASCII only, so it is applied just to the
    // text around the sequence.
    auto widened = [](const std::string& text) { return std::vector<uint16_t>(text.begin(), text.end()); };
    // The upper bound is included, so the sequence also lands at the very end. Moving it one byte
    // at a time puts it at each offset within a word.
    for (size_t at = 0; at <= ascii.size(); ++at)
    {
        const std::string before = ascii.substr(0, at), after = ascii.substr(at);
        // The text around the sequence has to stay ASCII: a continuation byte after the truncated
        // 0xC3 would complete it and change the expected result.
        for (const std::string& sequence : sequences)
        {
            const std::string text = before + sequence + after;
            std::vector<uint16_t> alone(sequence.size());
            alone.resize(ConvertUTF8toUTF16(sequence.data(), sequence.size(), alone.data()));
            std::vector<uint16_t> expected = widened(before);
            expected.insert(expected.end(), alone.begin(), alone.end());
            const std::vector<uint16_t> rest = widened(after);
            expected.insert(expected.end(), rest.begin(), rest.end());
            std::vector<uint16_t> units(text.size());
            units.resize(ConvertUTF8toUTF16(text.data(), text.size(), units.data()));
            EXPECT_EQ(expected, units) << at << " " << sequence;
            EXPECT_EQ(IsValidUTF8(sequence.data(), sequence.size()), IsValidUTF8(text.data(), text.size())) << at << " " << sequence;
            bool valid = false;
            EXPECT_EQ(units.size(), MeasureUTF8AsUTF16(text.data(), text.size(), valid)) << at << " " << sequence;
            EXPECT_EQ(IsValidUTF8(text.data(), text.size()), valid) << at << " " << sequence;
        }
        // The same check in the other direction. The lone surrogates stay lone because their
        // neighbours are ASCII units.
        for (const std::vector<uint16_t>& sequence : unitSequences)
        {
            std::vector<uint16_t> units = widened(before);
            units.insert(units.end(), sequence.begin(), sequence.end());
            const std::vector<uint16_t> rest = widened(after);
            units.insert(units.end(), rest.begin(), rest.end());
            std::string alone(4 * sequence.size(), '\0');
            alone.resize(ConvertUTF16toUTF8(sequence.data(), sequence.size(), alone.data()));
            std::string out(4 * units.size(), '\0');
            out.resize(ConvertUTF16toUTF8(units.data(), units.size(), out.data()));
            EXPECT_EQ(before + alone + after, out) << at << " " << sequence[0];
            EXPECT_EQ(out.size(), MeasureUTF16AsUTF8(units.data(), units.size())) << at << " " << sequence[0];
        }
    }
}
