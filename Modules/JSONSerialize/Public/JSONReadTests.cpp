/*
 * Feeds short JSON texts to JSONRead and pins down the value, found flag, version or parse error
 * that comes out. Most cases wrap one JSON value as the member "v" and pass it through ReadField
 * together with a start value, so a converted result can be told from a field left alone. Tests
 * that need parse errors, reader flags or several reads from one document build a JSONRead
 * directly. The probe types are read as nested objects: the outer named read makes their node and
 * type name current, and their own Transfer then reads from there.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace json_test;

namespace
{
// Members "<prefix>0" ... "<prefix>count-1" holding their position times scale.
std::string WideMembers(const char* prefix, int count, int scale)
{
    // The result has no braces, so a caller can append further members before closing the object.
    // WideMembers("m", 3, 10) gives "m0":0,"m1":10,"m2":20.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i == 0 ? "\"" : ",\"") + std::string(prefix) + std::to_string(i) + "\":" + std::to_string(i * scale);
    return text;
}

// Reads the one member it names.
struct NamedProbe
{
    // Borrowed, not copied: the string must outlive the read.
    const char* name;
    int32_t value;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // By now the reader's current node is the probe's own object, so the name is sought there
        // and not in the parent. An absent name leaves value as it was.
        transfer.Transfer(value, name);
    }
};

// The value is inserted as raw JSON, so a JSON string must bring its own quotes: Text("\"ab\"")
// gives {"v":"ab"}, while Text("NaN") gives a bare word.
std::string Text(const char* value)
{
    return std::string("{\"v\":") + value + "}";
}

// Records the version its reader answers.
struct VersionProbe
{
    // No case expects -100, so a probe whose Transfer never ran shows up as a failure.
    int32_t version = -100;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        version = transfer.ReadSerializedVersion();
    }
};

// A type whose field "m_Size" was once stored as "m_Count" (and, before that, as "m_Amount").
struct RenamedProbe
{
    // Former names are looked up under this type name, so it must stay equal to the first argument
    // of the RegisterFieldRename calls in FormerFieldNames.
    static constexpr const char* kSerializedTypeName = "JSONRenamedProbe";
    int32_t m_Size = -1;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Size, "m_Size");
    }
};
}

TEST(JSONRead, FirstOfEqualNamesWins)
{
    // The look-up scans members in text order and returns at the first match, so x is 1. The
    // second x is passed over without disturbing y.
    Vector2f v = ReadField("{\"v\":{\"x\":1,\"x\":2,\"y\":3}}", Vector2f(9, 9));
    EXPECT_EQ(Vector2f(1, 3), v);
}

TEST(JSONRead, NullGivesTheFallbackOfEachType)
{
    const std::string null = Text("null");
    EXPECT_EQ(0, ReadField(null, int32_t(5)));
    EXPECT_EQ(0.0f, ReadField(null, 5.0f));
    EXPECT_EQ(0.0, ReadField(null, 5.0));
    EXPECT_EQ(core::string(""), ReadField(null, core::string("text")));
    EXPECT_FALSE(ReadField(null, true));
    // The 64-bit integers part from the 32-bit one here: null leaves them at 5 instead of giving
    // 0.
    EXPECT_EQ(int64_t(5), ReadField(null, int64_t(5)));
    EXPECT_EQ(uint64_t(5), ReadField(null, uint64_t(5)));
    // A struct keeps its fields because its inner named reads find a current node that is not an
    // object and return early.
    EXPECT_EQ(Vector3f(1, 2, 3), ReadField(null, Vector3f(1, 2, 3)));
    std::vector<int32_t> list = {1, 2};
    // For containers null means empty: the two elements are dropped, not kept.
    EXPECT_TRUE(ReadField(null, list).empty());
    dynamic_array<float> array(kMemTempAlloc);
    array.push_back(1.0f);
    EXPECT_TRUE(ReadField(null, array).empty());
}

TEST(JSONRead, IntegerConversions)
{
    // Numbers outside the range saturate as unsigned 32-bit values: -2.5 gives 0, and 5000000000
    // gives 4294967295, whose bits read as int32_t are -1. Texts skip leading spaces and stop at
    // the first character that is no digit, so "  -12ab" gives -12. The start value 77 is no
    // expected result, so a 0 here is a conversion and not an untouched field.
    const struct
    {
        const char* json;
        int32_t expected;
    } cases[] = {
        {"3.9", 3},
        {"-2.5", 0},
        {"5000000000.0", -1},
        {"5000000000", -1},
        {"-7", -7},
        {"\"  -12ab\"", -12},
        {"\"ab\"", 0},
        {"true", 0},
        {"[]", 0},
        {"NaN", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ReadField(Text(c.json), int32_t(77))) << c.json;
    EXPECT_EQ(int16_t(0x2345), ReadField(Text("74565"), int16_t(0))) << "low 16 bits of 0x12345";
    // A text and a number differ for negatives: the text "-1" wraps to 0xFFFF, while the number -1
    // read as uint32_t below gives 0.
    EXPECT_EQ(uint16_t(0xFFFF), ReadField(Text("\"-1\""), uint16_t(0)));
    EXPECT_EQ(uint32_t(0), ReadField(Text("-1"), uint32_t(9)));
    EXPECT_EQ(int64_t(-5000000000), ReadField(Text("-5000000000"), int64_t(0)));
    // A number written with an exponent is a double and stops at 4294967295 even for a 64-bit
    // field, whereas the integer above and the text below keep their full 64-bit value.
    EXPECT_EQ(int64_t(4294967295), ReadField(Text("5e12"), int64_t(0)));
    EXPECT_EQ(int64_t(-9000000000), ReadField(Text("\"-9000000000\""), int64_t(0)));
    EXPECT_EQ(std::numeric_limits<uint64_t>::max(), ReadField(Text("18446744073709551615"), uint64_t(0)));
}

TEST(JSONRead, BooleanBytes)
{
    // With kMetaIntegerAsBoolean a byte takes true and the texts of true and false in any of the
    // letter cases tried here. Without the flag, true follows the integer rule and gives 0.
    EXPECT_EQ(1, ReadField(Text("true"), uint8_t(7), "v", kMetaIntegerAsBoolean));
    EXPECT_EQ(1, ReadField(Text("\"TRUE\""), uint8_t(7), "v", kMetaIntegerAsBoolean));
    EXPECT_EQ(0, ReadField(Text("\"False\""), uint8_t(7), "v", kMetaIntegerAsBoolean));
    EXPECT_EQ(0, ReadField(Text("true"), uint8_t(7)));
    // Only the low 8 bits are kept: 300 - 256 = 44.
    EXPECT_EQ(44, ReadField(Text("300"), uint8_t(7)));
}

TEST(JSONRead, BoolFloatAndStringConversions)
{
    const struct
    {
        const char* json;
        bool expected;
    } bools[] = {{"\"True\"", true}, {"\"yes\"", false}, {"0.5", true}, {"0", false}, {"[]", false}, {"{}", false}, {"false", false}};
    // The start value is the opposite of the expected one, so a field left unchanged fails too.
    for (const auto& c : bools)
        EXPECT_EQ(c.expected, ReadField(Text(c.json), !c.expected)) << c.json;

    // A text is read as sign, digits and fraction only, so "1.5e3" gives 1.5: the exponent is
    // ignored.
    const struct
    {
        const char* json;
        float expected;
    } floats[] = {{"\"1.5e3\"", 1.5f}, {"\"+.5\"", 0.5f}, {"\"-2.25\"", -2.25f}, {"7", 7.0f}, {"true", 0.0f}, {"-Infinity", -INFINITY}};
    for (const auto& c : floats)
        EXPECT_EQ(c.expected, ReadField(Text(c.json), 9.0f)) << c.json;
    EXPECT_EQ(INFINITY, ReadField(Text("Infinity"), 0.0f));
    EXPECT_EQ(INFINITY, ReadField(Text("Inf"), 0.0f));
    EXPECT_TRUE(std::isnan(ReadField(Text("NaN"), 0.0f)));
    // Compared as a double: a detour through float would lose digits and fail.
    EXPECT_EQ(0.1, ReadField(Text("0.1"), 0.0));

    // Doubles are written with six decimals, and an object gives an empty string rather than
    // leaving "old" in place.
    const struct
    {
        const char* json;
        const char* expected;
    } strings[] = {{"7", "7"},
                   {"-7", "-7"},
                   {"4294967295", "4294967295"},
                   {"-5000000000", "-5000000000"},
                   {"18446744073709551615", "18446744073709551615"},
                   {"2.5", "2.500000"},
                   {"false", "false"},
                   {"true", "true"},
                   {"{}", ""},
                   {"\"a\\u0000b\"", "a"}};
    // EXPECT_STREQ stops at the first NUL, which is why the last case expects just "a"; the size
    // check after the loop covers the rest.
    for (const auto& c : strings)
        EXPECT_STREQ(c.expected, ReadField(Text(c.json), core::string("old")).c_str()) << c.json;
    EXPECT_EQ(3u, ReadField(Text("\"a\\u0000b\""), core::string()).size()) << "the text keeps its NUL";
}

TEST(JSONRead, HexadecimalIntegers)
{
    // The digits are byte pairs with the lowest byte first, so a leading "01" followed by zeros is
    // 1, and "EFCDAB8967452301" is 0x0123456789ABCDEF.
    EXPECT_EQ(int64_t(1), ReadField(Text("\"0100000000000000\""), int64_t(0), "v", kJSONMetaHexadecimal64));
    EXPECT_EQ(uint64_t(0x0123456789ABCDEFull), ReadField(Text("\"EFCDAB8967452301\""), uint64_t(0), "v", kJSONMetaHexadecimal64));
    EXPECT_EQ(int64_t(5), ReadField(Text("\"01\""), int64_t(5), "v", kJSONMetaHexadecimal64)) << "too short: unchanged";
    EXPECT_EQ(int64_t(5), ReadField(Text("1"), int64_t(5), "v", kJSONMetaHexadecimal64)) << "not a text: unchanged";
}

TEST(JSONRead, ContainerOfAnotherKindIsReportedAndKept)
{
    // Must exist before the read, so that the message logged by it is captured.
    TestConsoleCapture capture;
    dynamic_array<int32_t> array(kMemTempAlloc);
    array.push_back(4);
    bool found = false;
    array = ReadField(Text("12"), array, "v", 0, &found);
    ASSERT_EQ(1u, array.size());
    EXPECT_EQ(4, array[0]);
    // Found reports that the member was there, not that its value was usable: Transfer sets the
    // flag after the value's read, whatever that read did.
    EXPECT_TRUE(found);
    EXPECT_NE(std::string::npos, capture.GetText().find("Unexpected node type."));
}

TEST(JSONRead, ArrayElementsTakeTheScalarRules)
{
    dynamic_array<int32_t> array(kMemTempAlloc);
    // Elements are converted like named values, so null and true both give 0 rather than being
    // skipped; positions stay aligned with the text.
    array = ReadField(Text("[1, \"2\", null, true]"), array);
    ASSERT_EQ(4u, array.size());
    EXPECT_EQ(1, array[0]);
    EXPECT_EQ(2, array[1]);
    EXPECT_EQ(0, array[2]);
    EXPECT_EQ(0, array[3]);

    std::vector<core::string> strings(5);
    strings = ReadField(Text("[1, \"b\"]"), strings);
    ASSERT_EQ(2u, strings.size());
    // Shrinking from 5 to 2 moves the elements into a vector reserved for exactly 2. A plain
    // resize would leave the capacity at 5.
    EXPECT_EQ(2u, strings.capacity());
    EXPECT_STREQ("b", strings[1].c_str());
}

TEST(JSONRead, AbsentAndOmittedMembersLeaveValuesAndAreNotFound)
{
    bool found = true;
    EXPECT_EQ(5, ReadField("{\"w\":1}", int32_t(5), "v", 0, &found));
    EXPECT_FALSE(found);
    EXPECT_EQ(1, ReadField("{\"v\":1}", int32_t(5), "v", 0, &found));
    EXPECT_TRUE(found);

    // Omitting takes both this reader flag and the member's kJSONMetaOmittable. The read then
    // returns before any look-up, so "v" counts as not found although the text holds it.
    JSONRead reader("{\"v\":1}", kJSONTransferOmitMarkedFields);
    int32_t value = 5;
    reader.Transfer(value, "v", kJSONMetaOmittable);
    EXPECT_EQ(5, value);
    EXPECT_FALSE(reader.LastMemberFound());
    // A member of a node that is not an object finds nothing.
    EXPECT_EQ(Vector2f(4, 5), ReadField(Text("[1, 2]"), Vector2f(4, 5)));
}

// Large objects are read in any order, the first of equal names wins, and a read in a nested large
// object between two of its parent's finds the members of each.
TEST(JSONRead, LargeObjectsFindEveryMemberByName)
{
    // Well above kIndexedMemberCount (16), so both objects are answered from a name index and not
    // by a scan.
    const int kCount = 40;
    // The second "m7" comes after the forty numbered members; an index that let later names
    // replace earlier ones would answer -1 instead of 7.
    const std::string text = "{" + WideMembers("m", kCount, 1) + ",\"m7\":-1,\"inner\":{" + WideMembers("m", kCount, 10) + "}}";
    JSONRead reader(text.c_str(), 0);
    for (int i = kCount - 1; i >= 0; --i)
    {
        const std::string name = "m" + std::to_string(i);
        int32_t value = -5;
        reader.Transfer(value, name.c_str());
        EXPECT_EQ(i, value) << name;
        NamedProbe probe = {name.c_str(), -5};
        // Switching between parent and "inner" on each pass makes the reader change the index it
        // last used. The scale of 10 makes the two answers differ for every i but 0, so a mixed-up
        // index is noticed.
        reader.Transfer(probe, "inner");
        EXPECT_EQ(i * 10, probe.value) << name;
    }
    int32_t absent = 5;
    reader.Transfer(absent, "m40");
    EXPECT_EQ(5, absent);
    EXPECT_FALSE(reader.LastMemberFound());
    // "m" is the beginning of the indexed names but equals none of them, so a comparison that
    // ignored length would fail here.
    reader.Transfer(absent, "m");
    EXPECT_FALSE(reader.LastMemberFound());
}

TEST(JSONRead, SerializedVersionForms)
{
    // A null version converts to 0 and is kept as 0, while -1 becomes 1, because -1 in the entry
    // means that the version has not been read yet.
    const struct
    {
        const char* json;
        int32_t version;
    } cases[] = {{"{\"serializedVersion\":\"3\"}", 3},
                 {"{\"serializedVersion\":3}", 3},
                 {"{\"serializedVersion\":3.0}", 3},
                 {"{\"serializedVersion\":null}", 0},
                 {"{\"serializedVersion\":-1}", 1},
                 {"{}", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.version, ReadField(Text(c.json), VersionProbe()).version) << c.json;

    // Elements share their container's entry: the first element's version serves them all.
    std::vector<VersionProbe> probes;
    // The array read pushes no meta-flag entry per element, so the 1 stored by the first probe is
    // returned to the second and its own "2" is never looked at.
    probes = ReadField(Text("[{\"serializedVersion\":\"1\"}, {\"serializedVersion\":\"2\"}]"), probes);
    ASSERT_EQ(2u, probes.size());
    EXPECT_EQ(1, probes[0].version);
    EXPECT_EQ(1, probes[1].version);
}

TEST(JSONRead, FormerFieldNames)
{
    // Registration has to come before the reads below, which consult it once "m_Size" itself is
    // absent.
    RegisterFieldRename("JSONRenamedProbe", "m_Count", "m_Size");
    RegisterFieldRename("JSONRenamedProbe", "m_Amount", "m_Size");
    EXPECT_EQ(4, ReadField(Text("{\"m_Count\":4}"), RenamedProbe()).m_Size);
    // "m_Amount" sorts before "m_Count", so 6 wins although "m_Count" was registered first and
    // stands first in the object.
    EXPECT_EQ(6, ReadField(Text("{\"m_Count\":4,\"m_Amount\":6}"), RenamedProbe()).m_Size) << "former names in name order";
    // The current name is sought first, so a former name cannot override it, even when it comes
    // earlier in the text.
    EXPECT_EQ(5, ReadField(Text("{\"m_Count\":4,\"m_Size\":5}"), RenamedProbe()).m_Size);
    // At the top level no type name is current: former names are not sought.
    EXPECT_EQ(-1, ReadField("{\"m_Count\":4}", int32_t(-1), "m_Size"));
}

TEST(JSONRead, ParseErrorsLeaveEveryValueUnchanged)
{
    // Offsets count bytes from 0 and point at the byte that could not be accepted, or at the end
    // of a text that stops early. In {"v":tru} the t is byte 5 and the closing brace, found where
    // an e was due, is byte 8.
    const struct
    {
        const char* text;
        const char* message;
        size_t offset;
    } cases[] = {
        {"{", "Missing a name for object member.", 1},
        {"{\"v\":1", "Missing a comma or '}' after an object member.", 6},
        {"{\"v\":[1,2", "Missing a comma or ']' after an array element.", 9},
        {"{\"v\":\"abc", "Missing a closing quotation mark in string.", 9},
        {"{\"v\":\"ab\x01\"}", "Invalid escape character in string.", 8},
        {"", "The document is empty.", 0},
        {"{\"v\":1} x", "The document root must not be followed by other values.", 8},
        {"{\"v\":1,}", "Missing a name for object member.", 7},
        {"{\"v\":tru}", "Invalid value.", 8},
    };
    for (const JSONParseMode mode : {kJSONParseCopy, kJSONParseInPlace, kJSONParseOutsideText})
        for (const auto& c : cases)
        {
            // A fresh copy for each reader, since an in-place parse changes the buffer. Declared
            // before the reader, it also outlives it.
            std::string buffer = c.text;
            JSONRead reader(buffer.data(), 0, mode);
            EXPECT_TRUE(reader.HasParseError()) << c.text;
            EXPECT_STREQ(c.message, reader.GetParseErrorMessage()) << c.text;
            EXPECT_EQ(c.offset, reader.GetParseErrorOffset()) << c.text;
            int32_t value = 5;
            // After an error the root is null and not an object, so the read returns at once, even
            // for texts whose "v" came before the error.
            reader.Transfer(value, "v");
            EXPECT_EQ(5, value);
            EXPECT_FALSE(reader.LastMemberFound());
        }
}

TEST(JSONRead, InPlaceParseReadsFromTheBuffer)
{
    // The buffer has to be writable and must live as long as the reader, which may still refer to
    // it.
    std::string buffer = "{\"name\":\"a\\nb\",\"n\":[1,2]}";
    JSONRead reader(buffer.data(), 0, kJSONParseInPlace);
    ASSERT_FALSE(reader.HasParseError());
    core::string name;
    std::vector<int32_t> n;
    reader.Transfer(name, "name");
    reader.Transfer(n, "n");
    EXPECT_STREQ("a\nb", name.c_str());
    EXPECT_EQ((std::vector<int32_t>{1, 2}), n);
}

// Strings read in place are passed over run by run between escapes: runs before, between and
// after escapes, long runs moved down behind an escape and multi-byte characters come out whole,
// in place and copied alike.
TEST(JSONRead, StringsKeepEveryByteAroundEscapes)
{
    const std::string run(70, 'r');
    const struct
    {
        std::string text, value;
    } cases[] = {
        {"plain " + run, "plain " + run},
        {"\\n" + run + "\\t", "\n" + run + "\t"},
        {run + "\\\"" + run + "\\\\" + run, run + "\"" + run + "\\" + run},
        {"\xC3\xA9" + run + "\\u00e9/" + run + "\xE2\x82\xAC", "\xC3\xA9" + run + "\xC3\xA9/" + run + "\xE2\x82\xAC"},
        {"", ""},
    };
    for (const JSONParseMode mode : {kJSONParseCopy, kJSONParseInPlace, kJSONParseOutsideTextInPlace})
        for (const auto& c : cases)
        {
            // The member "n" after the string shows that parsing went on at the right byte, even
            // where decoding made the string shorter.
            std::string buffer = "{\"v\":\"" + c.text + "\",\"n\":3}";
            JSONRead reader(buffer.data(), 0, mode);
            ASSERT_FALSE(reader.HasParseError()) << c.text;
            core::string value;
            int32_t n = 0;
            reader.Transfer(value, "v");
            reader.Transfer(n, "n");
            // Built from pointer and size, so a wrong length is caught as well as wrong bytes.
            EXPECT_EQ(c.value, std::string(value.c_str(), value.size())) << c.text;
            EXPECT_EQ(3, n) << c.text;
        }
}

TEST(JSONRead, OutsideTextIsRefusedBeyondTheDepthLimit)
{
    // The object counts as one level and the arrays make up the rest: nested(3) gives {"v":[[]]}.
    auto nested = [](int depth) { return "{\"v\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}"; };
    // The limit is inclusive: 256 levels parse, 257 are refused. The text is a temporary that ends
    // with this statement, which an in-place mode would not allow.
    JSONRead deepest(nested(kJSONOutsideTextMaxDepth).c_str(), 0, kJSONParseOutsideText);
    EXPECT_FALSE(deepest.HasParseError());
    JSONRead tooDeep(nested(kJSONOutsideTextMaxDepth + 1).c_str(), 0, kJSONParseOutsideText);
    EXPECT_TRUE(tooDeep.HasParseError());
    EXPECT_STREQ("Containers nested too deeply.", tooDeep.GetParseErrorMessage());
    // A refused text leaves a null root, not the part read before the limit was reached.
    EXPECT_TRUE(tooDeep.GetDocument().IsNull());
    // A hundred thousand levels neither recurse nor build a document.
    JSONRead hostile(nested(100000).c_str(), 0, kJSONParseOutsideText);
    EXPECT_TRUE(hostile.HasParseError());
}
