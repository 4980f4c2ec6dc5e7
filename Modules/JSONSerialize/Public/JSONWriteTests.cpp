/*
 * Pins the exact text the JSON writer produces, for values, layout, flags and misuse of nodes.
 * WriteField writes one value under a name, "v" unless another is given, while Written hands a
 * JSONWrite to a callback and returns the finished text. Written's second argument carries the
 * transfer options, and a 1 as its third asks for the indented layout. Expected strings are whole
 * literals, so a change of a space, a digit or the field order fails a test.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace json_test;

namespace
{
struct NoMembers
{
    template<typename TransferFunction>
    void Transfer(TransferFunction&)
    {
    }
};

// Holds one field for each layout case: an array, a nested object without fields, a string and a
// float.
struct Page
{
    dynamic_array<int32_t> strokes{kMemTempAlloc};
    NoMembers empty;
    core::string title = "Sea";
    float scale = 2.0f;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the order of the fields in the expected texts below.
        transfer.Transfer(strokes, "strokes");
        transfer.Transfer(empty, "empty");
        transfer.Transfer(title, "title");
        transfer.Transfer(scale, "scale");
    }
};
}

TEST(JSONWrite, NothingWrittenIsAnEmptyObjectInBothModes)
{
    // The root object exists before any field is written, and an empty one gets no line break even
    // in indented mode.
    EXPECT_EQ("{}", Written([](JSONWrite&) {}, 0, 0));
    EXPECT_EQ("{}", Written([](JSONWrite&) {}, 0, 1));
}

TEST(JSONWrite, CompactAndIndentedLayout)
{
    Page page;
    EXPECT_EQ("{\"page\":{\"strokes\":[],\"empty\":{},\"title\":\"Sea\",\"scale\":2.0}}", WriteField(page, "page"));
    page.strokes.push_back(1);
    page.strokes.push_back(-2);
    // Negative zero is written without its sign, so the indented text below ends in 0.0 and not
    // -0.0.
    page.scale = -0.0f;
    const std::string pretty = Written([&](JSONWrite& writer) { writer.Transfer(page, "page"); }, 0, 1);
    EXPECT_EQ("{\n"
              "    \"page\": {\n"
              "        \"strokes\": [\n"
              "            1,\n"
              "            -2\n"
              "        ],\n"
              "        \"empty\": {},\n"
              "        \"title\": \"Sea\",\n"
              "        \"scale\": 0.0\n"
              "    }\n"
              "}",
              pretty);
    // An array that held elements before must print like one that never did: brackets on one line,
    // then the comma and line break the search includes.
    page.strokes.clear();
    EXPECT_NE(std::string::npos, Written([&](JSONWrite& writer) { writer.Transfer(page, "page"); }, 0, 1).find("\"strokes\": [],\n"));
}

TEST(JSONWrite, NumberText)
{
    const double inf = std::numeric_limits<double>::infinity();
    // asFloat picks the overload under test, since the same number may print differently by type.
    // The float nearest 0.1 widens to 0.10000000149011612, and that is the text expected. The
    // pairs 1e20 and 1e21, and 1e-6 and 1e-7, sit on either side of the switch from plain digits
    // to an exponent. Whole numbers in plain digits keep a trailing ".0".
    const struct
    {
        double value;
        bool asFloat;
        const char* text;
    } cases[] = {
        {0.5, true, "0.5"},
        {1.0, true, "1.0"},
        {100.0, true, "100.0"},
        {0.1, true, "0.10000000149011612"},
        {-0.0, true, "0.0"},
        {-0.0, false, "0.0"},
        {0.0, false, "0.0"},
        {std::nan(""), true, "NaN"},
        {inf, false, "Infinity"},
        {-inf, true, "-Infinity"},
        {1e21, false, "1e21"},
        {1e20, false, "100000000000000000000.0"},
        {1e-7, false, "1e-7"},
        {1e-6, false, "0.000001"},
        {12.34, false, "12.34"},
        {0.001234, false, "0.001234"},
        {1.234e33, false, "1.234e33"},
        {-2.5, true, "-2.5"},
    };
    for (const auto& c : cases)
    {
        const std::string text = c.asFloat ? WriteField(static_cast<float>(c.value)) : WriteField(c.value);
        EXPECT_EQ(std::string("{\"v\":") + c.text + "}", text) << c.value << (c.asFloat ? " as float" : " as double");
    }
}

TEST(JSONWrite, IntegersOfEveryWidthAreExact)
{
    // The 64-bit extremes have more digits than a double can hold exactly, so they fail if an
    // integer is ever routed through floating point. The minimum also has no positive counterpart
    // in int64_t.
    EXPECT_EQ("{\"v\":-9223372036854775808}", WriteField(std::numeric_limits<int64_t>::min()));
    EXPECT_EQ("{\"v\":18446744073709551615}", WriteField(std::numeric_limits<uint64_t>::max()));
    EXPECT_EQ("{\"v\":4294967295}", WriteField(std::numeric_limits<uint32_t>::max()));
    // An 8-bit integer must come out as a number, not as a character.
    EXPECT_EQ("{\"v\":-128}", WriteField(int8_t(-128)));
    EXPECT_EQ("{\"v\":65535}", WriteField(uint16_t(65535)));
    EXPECT_EQ("{\"v\":true}", WriteField(true));
}

TEST(JSONWrite, MetaFlagsShapeScalars)
{
    // The hexadecimal form is a quoted string of the value's bytes, lowest byte first, in
    // lowercase. So 1 starts with "01", and 0x0123456789ABCDEF starts with "ef" and ends with
    // "01".
    EXPECT_EQ("{\"v\":\"0100000000000000\"}", WriteField(int64_t(1), "v", kJSONMetaHexadecimal64));
    EXPECT_EQ("{\"v\":\"efcdab8967452301\"}", WriteField(uint64_t(0x0123456789ABCDEFull), "v", kJSONMetaHexadecimal64));
    // Any value other than zero counts as true, which 2 shows; without the flag the same 2 stays a
    // number.
    EXPECT_EQ("{\"v\":true}", WriteField(uint8_t(2), "v", kMetaIntegerAsBoolean));
    EXPECT_EQ("{\"v\":false}", WriteField(uint8_t(0), "v", kMetaIntegerAsBoolean));
    EXPECT_EQ("{\"v\":2}", WriteField(uint8_t(2)));
    // The flags of a field hold for everything inside it.
    std::vector<uint8_t> flags = {0, 3};
    EXPECT_EQ("{\"v\":[false,true]}", WriteField(flags, "v", kMetaIntegerAsBoolean));
}

TEST(JSONWrite, MarkedFieldsAreLeftOutOnlyUnderTheOmitOption)
{
    auto fill = [](JSONWrite& writer) {
        int32_t marked = 1, plain = 2;
        writer.Transfer(marked, "marked", kJSONMetaOmittable);
        writer.Transfer(plain, "plain");
    };
    // Leaving a field out takes both the flag on the field and the option on the writer. The
    // second call runs the same callback without the option, and the marked field returns in its
    // place.
    EXPECT_EQ("{\"plain\":2}", Written(fill, kJSONTransferOmitMarkedFields));
    EXPECT_EQ("{\"marked\":1,\"plain\":2}", Written(fill, 0));
}

TEST(JSONWrite, StringsAndNames)
{
    EXPECT_EQ("{\"v\":\"\\u0001\\u001F\\b\\t\\n\\f\\r\\\"\\\\\"}", WriteField(core::string("\x01\x1f\b\t\n\f\r\"\\")));
    // The slash, the two bytes of a UTF-8 character and 0x7F pass through unescaped.
    EXPECT_EQ("{\"v\":\"a/b \xC3\xA9\x7F\"}", WriteField(core::string("a/b \xC3\xA9\x7F")));
    // Long runs between escapes, at either end and with multi-byte characters, come out whole.
    const std::string run(70, 'r');
    EXPECT_EQ("{\"v\":\"" + run + "\\\"" + run + "\\n\xC3\xA9" + run + "\\\\\"}",
              WriteField(core::string((run + "\"" + run + "\n\xC3\xA9" + run + "\\").c_str())));
    EXPECT_EQ("{\n    \"v\": \"\\t" + run + "\"\n}",
              Written(
                  [&](JSONWrite& writer) {
                      core::string value(("\t" + run).c_str());
                      writer.Transfer(value, "v");
                  },
                  0,
                  1));
    // Two fields of one name both appear, in order.
    EXPECT_EQ("{\"n\":1,\"n\":2}", Written([](JSONWrite& writer) {
                  int32_t a = 1, b = 2;
                  writer.Transfer(a, "n");
                  writer.Transfer(b, "n");
              }));
    // A map becomes an array of objects with "first" and "second", in the ascending key order of
    // std::map, so keys need not be strings.
    std::map<int32_t, core::string> names = {{1, "one"}, {2, "two"}};
    EXPECT_EQ("{\"v\":[{\"first\":1,\"second\":\"one\"},{\"first\":2,\"second\":\"two\"}]}", WriteField(names));
}

TEST(JSONWrite, NodesOpenedOutsideTransfers)
{
    EXPECT_EQ("{\"outer\":{\"inner\":{\"n\":1}},\"\":{}}", Written([](JSONWrite& writer) {
                  int32_t n = 1;
                  // EndNode closes the node opened last, so calls must pair up in reverse order:
                  // here "inner" closes before "outer". A null name is written as an empty key.
                  writer.BeginNode("outer");
                  writer.BeginNode("inner");
                  writer.Transfer(n, "n");
                  writer.EndNode();
                  writer.EndNode();
                  writer.BeginNode(nullptr);
                  writer.EndNode();
              }));
    // A node still open is not in the text.
    EXPECT_EQ("{}", Written([](JSONWrite& writer) {
                  int32_t n = 1;
                  // With no EndNode, neither "open" nor the field inside it reaches the root,
                  // which therefore prints as empty.
                  writer.BeginNode("open");
                  writer.Transfer(n, "n");
              }));
}

TEST(JSONWrite, ValueForAParentOfAnotherKindIsDroppedAndReported)
{
    // The capture has to exist before the write, because the message is emitted during the append.
    TestConsoleCapture capture;
    EXPECT_EQ("{\"n\":7}", Written([](JSONWrite& writer) {
                  int32_t n = 7;
                  writer.Transfer(n, "n");
                  JSONNode lost(3);
                  // The parent here is the number 7, which cannot hold a member "x". The value is
                  // dropped, the 7 stays as it was, and the only sign of the loss is the console
                  // message.
                  writer.AppendToNode(writer.GetDocument()["n"], "x", lost);
              }));
    EXPECT_NE(std::string::npos, capture.GetText().find("Unexpected node type."));
}

TEST(JSONWrite, OutputLeavesTheDocumentAsItWas)
{
    JSONWrite writer(0);
    float value = 1.5f;
    writer.Transfer(value, "v");
    // Two indented outputs in a row must agree, and the compact one after them must still hold the
    // field, so producing text may not consume or alter the document.
    EXPECT_EQ(Output(writer, 1), Output(writer, 1));
    EXPECT_EQ("{\"v\":1.5}", Output(writer));
}
