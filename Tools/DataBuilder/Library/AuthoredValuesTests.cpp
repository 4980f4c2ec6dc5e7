/*
 * Checks LayAuthoredValues by round trip: a sample object is turned into a type tree and a byte
 * stream, JSON is laid over that stream, and the result is either read back into a sample or
 * compared byte for byte. Tree, writer and reader all run off the same Transfer method, so its
 * calls fix the layout that the tests rely on. Apply drives the plain-field tests with a stub
 * resolver for object ids. ApplyToHolder does the same for a small object whose tree nodes are
 * flagged by hand as managed references, and keeps the default bytes for comparison.
 */
#include "Tools/DataBuilder/Library/AuthoredValues.h"
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"

namespace
{
struct AuthoredEntry
{
    static constexpr const char* kSerializedTypeName = "AuthoredEntry";

    uint8_t flag = 0;
    int16_t small = 0;
    PPtr<Object> target;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The flag marks this byte as holding a boolean, which is what lets the JSON say true for
        // it; s8 in AuthoredSample has no such flag and refuses true.
        transfer.Transfer(flag, "flag", kMetaIntegerAsBoolean);
        transfer.Align();
        transfer.Transfer(small, "small");
        transfer.Align();
        transfer.Transfer(target, "target");
    }
};

// Fields of every kind, with 1- and 2-byte values between aligned ones, so that a string whose
// length changes moves everything after it.
struct AuthoredSample
{
    static constexpr const char* kSerializedTypeName = "AuthoredSample";

    bool enabled = false;
    uint8_t asBool = 0;
    int8_t s8 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    core::string name;
    uint8_t afterName = 0;
    dynamic_array<int32_t> numbers;
    dynamic_array<core::string> words;
    dynamic_array<AuthoredEntry> entries;
    std::map<core::string, int32_t> scores;
    Vector3f position = {0, 0, 0};
    AuthoredEntry inner;
    PPtr<Object> reference;

    // The order of these calls is the order of the bytes in the stream. A new field needs its call
    // here, and any Align after it, or neither the tree nor the stream will contain it.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Transfer(asBool, "asBool", kMetaIntegerAsBoolean);
        transfer.Transfer(s8, "s8");
        transfer.Align();
        transfer.Transfer(u16, "u16");
        transfer.Align();
        transfer.Transfer(i32, "i32");
        transfer.Transfer(u32, "u32");
        transfer.Transfer(i64, "i64");
        transfer.Transfer(u64, "u64");
        transfer.Transfer(f, "f");
        transfer.Transfer(d, "d");
        transfer.Transfer(name, "name");
        // Written straight after the string with no Align call between, so this byte lands at the
        // wrong place if a replaced name is stored with a wrong length or padding.
        transfer.Transfer(afterName, "afterName");
        transfer.Align();
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(words, "words");
        transfer.Transfer(entries, "entries");
        transfer.Transfer(scores, "scores");
        transfer.Transfer(position, "position");
        transfer.Transfer(inner, "inner");
        transfer.Transfer(reference, "reference");
    }
};

// Ids "a" and "b" name objects 100 and 102; others name nothing.
class TestResolver : public AuthoredReferenceResolver
{
public:
    bool Resolve(const char* id, const char* referenceType, InstanceID& out, core::string& reason) override
    {
        // Recorded before the id is checked, so the type name is kept for refused ids too.
        lastType = referenceType;
        if (std::string(id) == "a" || std::string(id) == "b")
        {
            out = id[0] == 'a' ? 100 : 102;
            return true;
        }
        // This text surfaces unchanged as the error message: the "ghost" case expects it together
        // with the field path "reference".
        reason = "no object has this id";
        return false;
    }
    std::string lastType;
};

// The fields that the tests expect to survive are given values other than zero here, so a kept
// default can be told from a field that was merely zeroed. For example, i32 must still read 7 and
// inner.small 11 after other fields are authored.
AuthoredSample Defaults()
{
    AuthoredSample sample;
    sample.i32 = 7;
    sample.u32 = 8;
    sample.name = "default";
    sample.afterName = 9;
    sample.numbers = {1, 2, 3};
    sample.words = {core::string("old")};
    sample.entries.push_back(AuthoredEntry{1, 5, PPtr<Object>(40)});
    sample.scores[core::string("kept")] = 1;
    sample.position = {1, 2, 3};
    sample.inner.small = 11;
    sample.reference = PPtr<Object>(50);
    return sample;
}

// Owns copies of everything a test looks at, so it stays valid after the tree, the JSON document
// and the temporary output buffer inside Apply are gone.
struct Applied
{
    bool ok = false;
    AuthoredValueError error;
    std::vector<uint8_t> bytes;
};

// Builds tree and stream from the same object so that they agree, then lays the JSON over them. A
// nonzero extraBytes breaks that agreement on purpose by adding zero bytes that no tree node
// accounts for.
Applied Apply(const AuthoredSample& defaults, const char* json, TestResolver& resolver, size_t extraBytes = 0)
{
    // Transfer is not const, even when writing, so a mutable copy is needed.
    AuthoredSample source = defaults;
    TypeTree tree;
    serialize_test::Generate(tree, source);
    std::vector<uint8_t> stream = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "Base"); });
    stream.resize(stream.size() + extraBytes, 0);
    rapidjson::Document document;
    document.Parse(json);
    // Catches a typing slip in a test's JSON, which could otherwise pass for a refusal by the code
    // under test.
    EXPECT_FALSE(document.HasParseError()) << json;
    Applied applied;
    dynamic_array<uint8_t> out(kMemTempAlloc);
    applied.ok = LayAuthoredValues(tree, stream.data(), stream.size(), document, resolver, out, applied.error);
    applied.bytes.assign(out.begin(), out.end());
    return applied;
}

AuthoredSample Read(const std::vector<uint8_t>& bytes)
{
    AuthoredSample read;
    // The reader must consume exactly as many bytes as were produced. This exposes surplus or
    // missing bytes even where the fields happen to read back correctly.
    EXPECT_EQ(bytes.size(), serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "Base"); }));
    return read;
}
}

TEST(AuthoredValues, LaysTheAuthoredFieldsOverTheDefaultsAndKeepsTheRest)
{
    TestResolver resolver;
    const AuthoredSample defaults = Defaults();

    // Nothing authored gives the defaults' own bytes.
    const Applied unchanged = Apply(defaults, "{}", resolver);
    ASSERT_TRUE(unchanged.ok) << unchanged.error.message.c_str();
    AuthoredSample copy = defaults;
    // Comparing bytes rather than fields also covers the alignment padding, which reading back
    // would skip.
    EXPECT_EQ(serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(copy, "Base"); }), unchanged.bytes);

    // The integers sit at the ends of their ranges: the u64 value does not fit a signed 64-bit
    // integer, and passing it through a double would lose its last digits. The 2 for "d" shows
    // that a whole number is accepted for a floating-point field.
    const Applied applied = Apply(defaults,
                                  R"({"enabled": true, "asBool": true, "s8": -128, "u16": 65535, "i64": -9223372036854775808,
                                      "u64": 18446744073709551615, "f": 0.5, "d": 2,
                                      "name": "a longer name", "numbers": [], "words": ["x", "yz"],
                                      "entries": [{"flag": true, "target": "b"}, {"small": -3}],
                                      "scores": [{"first": "new", "second": 4}],
                                      "position": {"y": -1}, "inner": {"target": "a"}, "reference": null})",
                                  resolver);
    ASSERT_TRUE(applied.ok) << applied.error.field.c_str() << ": " << applied.error.message.c_str();
    const AuthoredSample read = Read(applied.bytes);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(1, read.asBool);
    EXPECT_EQ(-128, read.s8);
    EXPECT_EQ(65535, read.u16);
    EXPECT_EQ(7, read.i32);
    EXPECT_EQ(8u, read.u32);
    EXPECT_EQ(INT64_MIN, read.i64);
    EXPECT_EQ(UINT64_MAX, read.u64);
    EXPECT_EQ(0.5f, read.f);
    EXPECT_EQ(2.0, read.d);
    EXPECT_STREQ("a longer name", read.name.c_str());
    // The name grew from 7 characters to 13, so this unauthored byte has moved and must still hold
    // its default.
    EXPECT_EQ(9, read.afterName);
    EXPECT_TRUE(read.numbers.empty());
    ASSERT_EQ(2u, read.words.size());
    EXPECT_STREQ("yz", read.words[1].c_str());
    // Authored elements replace the default ones; what an element leaves out is zero or null.
    ASSERT_EQ(2u, read.entries.size());
    EXPECT_EQ(1, read.entries[0].flag);
    // The default element at this index had small 5, so 0 proves that an authored element starts
    // from zero and not from the element it replaces.
    EXPECT_EQ(0, read.entries[0].small);
    EXPECT_EQ(102, read.entries[0].target.GetInstanceID());
    EXPECT_EQ(-3, read.entries[1].small);
    EXPECT_EQ(kInstanceIDNone, read.entries[1].target.GetInstanceID());
    // A map is laid as an array of first/second pairs and so is replaced whole: the default entry
    // "kept" must be gone.
    EXPECT_EQ((std::map<core::string, int32_t>{{core::string("new"), 4}}), read.scores);
    // A structure, unlike an array element, is merged: only y was authored, so x and z keep 1 and
    // 3 from the default {1, 2, 3}.
    EXPECT_EQ(1.0f, read.position.x);
    EXPECT_EQ(-1.0f, read.position.y);
    EXPECT_EQ(3.0f, read.position.z);
    EXPECT_EQ(11, read.inner.small);
    EXPECT_EQ(100, read.inner.target.GetInstanceID());
    EXPECT_EQ("PPtr<Object>", resolver.lastType);
    EXPECT_EQ(kInstanceIDNone, read.reference.GetInstanceID());
}

TEST(AuthoredValues, NamesTheFieldAndTheProblemOfAValueTheTreeRefuses)
{
    // The field path must match exactly, while message only has to occur somewhere in the error,
    // so a case may give just the telling part, as "numbers[1]" does.
    struct Case
    {
        const char* json;
        const char* field;
        const char* message;
    };
    // Several values lie just outside what is allowed: 65536 is one above the UInt16 range and -1
    // one below the unsigned one. 1e39 is a valid double but exceeds the largest float, about
    // 3.4e38. Booleans and integers are not interchangeable either way: s8 refuses true and
    // enabled refuses 1.
    const Case cases[] = {
        {R"({"colour": 1})", "colour", "is not a field of AuthoredSample"},
        {R"({"position": {"x": 1, "q": 2}})", "position.q", "is not a field of Vector3f"},
        {R"({"i32": "seven"})", "i32", "expects an integer from -2147483648 to 2147483647 (int), not the string \"seven\""},
        {R"({"i32": 1.5})", "i32", "expects an integer from -2147483648 to 2147483647 (int), not 1.5"},
        {R"({"u16": 65536})", "u16", "expects an integer from 0 to 65535 (UInt16), not 65536"},
        {R"({"u32": -1})", "u32", "expects an integer from 0 to 4294967295 (unsigned int), not -1"},
        {R"({"s8": true})", "s8", "expects an integer from -128 to 127 (SInt8), not true"},
        {R"({"enabled": 1})", "enabled", "expects true or false, not 1"},
        {R"({"f": "x"})", "f", "expects a number (float), not the string \"x\""},
        {R"({"f": 1e39})", "f", "expects a number that fits a float, not 1e+39"},
        {R"({"name": 5})", "name", "expects a string, not 5"},
        {R"({"numbers": {"a": 1}})", "numbers", "expects an array, not an object"},
        {R"({"numbers": [1, "2"]})", "numbers[1]", "expects an integer"},
        {R"({"entries": [{}, {"nope": 1}]})", "entries[1].nope", "is not a field of AuthoredEntry"},
        {R"({"inner": 3})", "inner", "expects an object with the fields of AuthoredEntry, not 3"},
        {R"({"reference": "ghost"})", "reference", "no object has this id"},
        {R"({"reference": 5})", "reference", "expects the id of an object (a string) or null, not 5"},
    };
    for (const Case& c : cases)
    {
        TestResolver resolver;
        const Applied applied = Apply(Defaults(), c.json, resolver);
        EXPECT_FALSE(applied.ok) << c.json;
        EXPECT_STREQ(c.field, applied.error.field.c_str()) << c.json;
        EXPECT_NE(std::string::npos, std::string(applied.error.message.c_str()).find(c.message)) << c.json << "\n" << applied.error.message.c_str();
    }
}

TEST(AuthoredValues, RefusesADefaultStreamItsTreeDoesNotDescribe)
{
    TestResolver resolver;
    // The JSON is valid by itself, so the refusal can come only from the four bytes added after
    // the last field.
    const Applied applied = Apply(Defaults(), R"({"i32": 1})", resolver, 4);
    EXPECT_FALSE(applied.ok);
    EXPECT_STREQ("", applied.error.field.c_str());
    EXPECT_NE(std::string::npos, std::string(applied.error.message.c_str()).find("which its type tree describes as"))
        << applied.error.message.c_str();
}

namespace
{
// A script object's stream in small: a SerializeReference field, a plain one, and the registry
// of referenced objects, whose tree is a template shorter than its stored bytes.
struct ReferenceHolder
{
    static constexpr const char* kSerializedTypeName = "ReferenceHolder";

    int32_t held = 3;
    int32_t after = 5;
    int32_t references = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(held, "held");
        transfer.Transfer(after, "after");
        transfer.Transfer(references, "references");
    }
};

struct HolderApplied
{
    bool ok = false;
    AuthoredValueError error;
    std::vector<uint8_t> defaults;
    std::vector<uint8_t> bytes;
};

// The handed-back values point into document.
HolderApplied ApplyToHolder(rapidjson::Document& document, const char* json, dynamic_array<AuthoredManagedReference>* references)
{
    ReferenceHolder holder;
    TypeTree tree;
    serialize_test::Generate(tree, holder);
    // The generated tree knows these fields as plain integers. Setting the flags on the nodes by
    // name makes the code under test treat one as a SerializeReference field and the other as the
    // registry.
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const std::string name = TypeTreeIterator(&tree, &tree.GetData(), int32_t(i)).Name();
        if (name == "held")
            tree.GetNode(int32_t(i)).m_NodeFlags |= TypeTreeNode::kNodeIsManagedReference;
        if (name == "references")
            tree.GetNode(int32_t(i)).m_NodeFlags |= TypeTreeNode::kNodeIsManagedReferenceRegistry;
    }
    HolderApplied applied;
    applied.defaults = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(holder, "Base"); });
    // Bytes beyond what the registry's node describes. They are distinct and nonzero, so dropping,
    // zeroing or reordering them would show in the comparison; without a registry node, such a
    // surplus is refused.
    applied.defaults.insert(applied.defaults.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    document.Parse(json);
    TestResolver resolver;
    dynamic_array<uint8_t> out(kMemTempAlloc);
    applied.ok = LayAuthoredValues(tree, applied.defaults.data(), applied.defaults.size(), document, resolver, out, applied.error, references);
    applied.bytes.assign(out.begin(), out.end());
    return applied;
}
}

TEST(AuthoredValues, HandsBackSerializeReferenceValuesAndKeepsTheRegistryBytes)
{
    dynamic_array<AuthoredManagedReference> references(kMemTempAlloc);
    // Must outlive the call, because references[0].value is followed further down.
    rapidjson::Document document;
    const HolderApplied applied = ApplyToHolder(document, R"({"held": {"class": "Shape"}, "after": 6})", &references);
    ASSERT_TRUE(applied.ok) << applied.error.field.c_str() << ": " << applied.error.message.c_str();
    std::vector<uint8_t> expected = applied.defaults;
    // held fills bytes 0 to 3, so byte 4 is the low byte of after, going from 5 to 6. Everything
    // else must match the defaults, including held, whose authored object is handed back and not
    // written.
    expected[4] = 6;
    EXPECT_EQ(expected, applied.bytes);
    ASSERT_EQ(1u, references.size());
    EXPECT_STREQ("held", references[0].field.c_str());
    EXPECT_FALSE(references[0].isArray);
    EXPECT_TRUE(references[0].value->IsObject());

    const struct
    {
        const char* json;
        bool withList;
        const char* field;
        const char* message;
    } refused[] = {
        {R"({"held": null})", false, "held", "is a SerializeReference field, whose objects cannot be authored here"},
        {R"({"references": 1})", true, "references", "is written from the objects of the SerializeReference fields"},
    };
    for (const auto& c : refused)
    {
        dynamic_array<AuthoredManagedReference> list(kMemTempAlloc);
        rapidjson::Document other;
        const HolderApplied failed = ApplyToHolder(other, c.json, c.withList ? &list : nullptr);
        EXPECT_FALSE(failed.ok) << c.json;
        EXPECT_STREQ(c.field, failed.error.field.c_str()) << c.json;
        EXPECT_STREQ(c.message, failed.error.message.c_str()) << c.json;
    }
}
