/*
 * Checks the stored form of a preload list from three sides: the raw bytes, the type tree and the
 * values read back. The fixture fills one object with two references, one dependency and the flag
 * set, and the tests store it and read it into fresh objects. Objects made through New are
 * destroyed in TearDown, so a test may stop at a failed assertion without cleaning up.
 */
#include "Runtime/BaseClasses/PreloadData.h"
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

namespace
{
class PreloadDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Data = New();
        // The references are plain instance IDs; no objects with these IDs are made, as the tests
        // compare only the numbers.
        m_Data->GetPreloadList().push_back(PPtr<Object>(101));
        m_Data->GetPreloadList().push_back(PPtr<Object>(103));
        m_Data->GetDependencies().push_back(ConstantString("ab", kMemString));
        m_Data->SetExplicitDataLayout(true);
    }
    void TearDown() override
    {
        for (PreloadData* data : m_Made)
            DestroySingleObject(data);
    }

    PreloadData* New()
    {
        // Recorded on creation, since TearDown destroys just what this list holds.
        m_Made.push_back(
            static_cast<PreloadData*>(Object::Produce(nullptr, &PreloadData::GetClassTypeStatic(), kInstanceIDNone, kMemTest, kCreateDefault)));
        return m_Made.back();
    }
    static void ExpectSameContent(PreloadData& expected, PreloadData& actual)
    {
        // A size mismatch ends the helper here, before the loop could index past the shorter list.
        ASSERT_EQ(expected.GetPreloadList().size(), actual.GetPreloadList().size());
        for (size_t i = 0; i < expected.GetPreloadList().size(); ++i)
            EXPECT_EQ(expected.GetPreloadList()[i].GetInstanceID(), actual.GetPreloadList()[i].GetInstanceID());
        ASSERT_EQ(expected.GetDependencies().size(), actual.GetDependencies().size());
        for (size_t i = 0; i < expected.GetDependencies().size(); ++i)
            EXPECT_STREQ(expected.GetDependencies()[i].c_str(), actual.GetDependencies()[i].c_str());
        EXPECT_EQ(expected.GetExplicitDataLayout(), actual.GetExplicitDataLayout());
    }

    PreloadData* m_Data = nullptr;
    std::vector<PreloadData*> m_Made;
};

int32_t Int32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    int32_t value;
    // Copied rather than cast, because the byte buffer promises no alignment for an int32_t.
    memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// Searches direct children only, so nested nodes take one call per level; a null iterator means no
// match.
TypeTreeIterator Child(TypeTreeIterator node, const char* name)
{
    for (node = node.Children(); !node.IsNull(); node = node.Next())
        if (strcmp(node.Name(), name) == 0)
            return node;
    return TypeTreeIterator();
}
}

TEST_F(PreloadDataTest, ItsListIsNotHeldForReferences)
{
    EXPECT_TRUE(m_Data->HoldsNoObjectReferences());
    EXPECT_TRUE(m_Data->Is<NamedObject>());
}

// The name, the count and references, alignment, the strings padded to 4, alignment, one byte.
TEST_F(PreloadDataTest, BinaryLayoutEndsInOneUnalignedByteAndReadsBack)
{
    const serialize_test::StoredForm form = serialize_test::StoreObject(*m_Data);
    const std::vector<uint8_t>& bytes = form.bytes;
    // Empty name 4 bytes, reference count 4, two references of 12 each, which reaches 32; string
    // count 4, length 4, "ab" padded to 4, which reaches 44; then the bool makes 45.
    ASSERT_EQ(45u, bytes.size());
    EXPECT_EQ(0, Int32At(bytes, 0));
    EXPECT_EQ(2, Int32At(bytes, 4));
    EXPECT_EQ(1, Int32At(bytes, 32));
    EXPECT_EQ(2, Int32At(bytes, 36));
    EXPECT_EQ('a', bytes[40]);
    EXPECT_EQ('b', bytes[41]);
    EXPECT_EQ(1, bytes[44]);

    PreloadData* read = New();
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    serialize_test::WriteObject(*m_Data, sink);
    // The result must equal the stored size, so a read that stops early or runs on fails even if
    // the values match.
    EXPECT_EQ(45u, serialize_test::ReadObject(*read, sink));
    ExpectSameContent(*m_Data, *read);

    PreloadData* tolerant = New();
    EXPECT_EQ(45u, serialize_test::ReadObjectTolerantly(form, *tolerant));
    ExpectSameContent(*m_Data, *tolerant);
}

TEST_F(PreloadDataTest, TypeTreeNamesTheFieldsWithTheirAlignment)
{
    const serialize_test::StoredForm form = serialize_test::StoreObject(*m_Data);
    const TypeTreeIterator root = form.tree.Root();
    EXPECT_STREQ("PreloadData", root.Type());
    const struct
    {
        const char* name;
        const char* type;
        bool alignedAfter;
    } fields[] = {
        {"m_Name", "string", true}, {"m_Assets", "vector", true}, {"m_Dependencies", "vector", true}, {"m_ExplicitDataLayout", "bool", false}};
    // Walks the tree's children in step with the table, so order counts as well as names.
    TypeTreeIterator field = root.Children();
    for (const auto& expected : fields)
    {
        ASSERT_FALSE(field.IsNull()) << expected.name;
        EXPECT_STREQ(expected.name, field.Name());
        EXPECT_STREQ(expected.type, field.Type());
        EXPECT_EQ(expected.alignedAfter, (field.GetNode().m_MetaFlag & kMetaAlignAfter) != 0) << expected.name;
        field = field.Next();
    }
    // No child may be left over: a newly serialized field must be added to the table too.
    EXPECT_TRUE(field.IsNull());
    EXPECT_EQ(1, Child(root, "m_ExplicitDataLayout").GetNode().m_ByteSize);
    EXPECT_STREQ("PPtr<Object>", Child(Child(Child(root, "m_Assets"), "Array"), "data").Type());
    EXPECT_STREQ("string", Child(Child(Child(root, "m_Dependencies"), "Array"), "data").Type());
}
