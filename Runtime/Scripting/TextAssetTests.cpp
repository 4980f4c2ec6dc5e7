/*
 * Creates text assets through Object::Produce and checks their class registration, their exact
 * bytes and two ways of reading them back. The plain binary read goes by field order alone, while
 * the tolerant read matches fields by name against a stored type tree, so a field may be missing
 * there. The fixture keeps every asset made by Make and destroys them after each test.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

namespace
{
class TextAssetTest : public testing::Test
{
protected:
    TextAsset& Make(const std::string& text)
    {
        TextAsset* asset =
            static_cast<TextAsset*>(Object::Produce(nullptr, &TextAsset::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        // The size is passed along because the text may contain NUL bytes, where a plain C string
        // would end.
        asset->SetScriptText(core::string(text.data(), text.size()));
        m_Assets.push_back(asset);
        return *asset;
    }
    void TearDown() override
    {
        for (TextAsset* asset : m_Assets)
            DestroySingleObject(asset);
    }

    static std::vector<uint8_t> Write(TextAsset& asset)
    {
        return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { asset.VirtualRedirectTransfer(t); });
    }
    static std::string Text(const TextAsset& asset) { return std::string(asset.GetScriptText().data(), asset.GetScriptText().size()); }

    std::vector<TextAsset*> m_Assets;
};
}

TEST_F(TextAssetTest, IsRegisteredFromItsRow)
{
    EXPECT_EQ(&TextAsset::GetClassTypeStatic(), FindClassTypeByClassID(49));
    EXPECT_STREQ("TextAsset", TextAsset::GetClassTypeStatic().className);
    EXPECT_STREQ("Core", TextAsset::GetClassTypeStatic().module);
    EXPECT_EQ(&NamedObject::GetClassTypeStatic(), TextAsset::GetClassTypeStatic().base);
}

TEST_F(TextAssetTest, TheTextIsALengthTheBytesAndPaddingToFour)
{
    // The explicit 5 keeps the inner and trailing NULs; built from the literal alone, the string
    // would stop after "a".
    const std::string withNuls("a\0b\0\0", 5);
    const struct
    {
        std::string text;
        // Zero bytes needed to reach a multiple of 4: 5 bytes take 3 to make 8, 4 take none, 9
        // take 3 to make 12.
        size_t padding;
    } cases[] = {{"", 0}, {"hello", 3}, {"four", 0}, {withNuls, 3}, {std::string(9, 'x'), 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text.size());
        TextAsset& asset = Make(c.text);
        const std::vector<uint8_t> bytes = Write(asset);
        // The empty name (a zero length), the text's length, its bytes and zero padding.
        std::vector<uint8_t> expected(4, 0);
        serialize_test::AppendInt32(expected, static_cast<int32_t>(c.text.size()));
        expected.insert(expected.end(), c.text.begin(), c.text.end());
        expected.insert(expected.end(), c.padding, 0);
        EXPECT_EQ(expected, bytes);

        // Starts with another text, so a read that leaves it alone fails even for the empty case.
        // The byte count returned must cover the padding too.
        TextAsset& copy = Make("old");
        EXPECT_EQ(bytes.size(), serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); }));
        EXPECT_EQ(c.text, Text(copy));
    }
}

TEST_F(TextAssetTest, TolerantReadingFindsTheTextOrKeepsItWhenNotStored)
{
    TextAsset& stored = Make(std::string("line\0two", 8));
    stored.SetName("Notes");
    serialize_test::StoredForm form = serialize_test::StoreObject(stored);
    const TypeTreeIterator script = serialize_test::Find(form.tree, {"m_Script"});
    EXPECT_STREQ("string", script.Type());
    // Masked, because the node may carry further flags besides these.
    EXPECT_EQ(TextAsset::kScriptMetaFlags, script.GetNode().m_MetaFlag & TextAsset::kScriptMetaFlags);
    EXPECT_NE(0u, serialize_test::Find(form.tree, {"m_Script", "Array"}).GetNode().m_MetaFlag & kMetaInternalNode);
    EXPECT_EQ(1, serialize_test::Find(form.tree, {"m_Script", "Array", "data"}).GetNode().m_ByteSize);

    TextAsset& copy = Make("");
    serialize_test::ReadObjectTolerantly(form, copy);
    EXPECT_EQ(Text(stored), Text(copy));
    EXPECT_STREQ("Notes", copy.GetName());

    // Once the node is renamed, the reader finds no "m_Script" in the tree and the text stays as
    // Make set it, while the name is still read.
    script.SetFieldName("m_Other");
    TextAsset& without = Make("");
    serialize_test::ReadObjectTolerantly(form, without);
    EXPECT_EQ("", Text(without));
    EXPECT_STREQ("Notes", without.GetName());
}
