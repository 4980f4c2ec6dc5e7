/*
 * Checks the block's fixed layout, the compile-time pointers into it and both forms of the table
 * lookup. Results are mostly compared by address, because callers rely on getting the block's own
 * copy and not just equal text.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/Core/Containers/CommonStringTable.h"

// Adding, removing or reordering a name shifts the offsets after it, and the checkpoints spread
// over the block reveal that.
TEST(CommonStringTable, BufferOffsetsAreFixed)
{
    const struct
    {
        const char* name;
        size_t offset;
    } checkpoints[] = {{"AABB", 0},
                       {"Array", 49},
                       {"data", 106},
                       {"int", 222},
                       {"m_Name", 427},
                       {"PPtr<Object>", 633},
                       {"string", 840},
                       {"vector", 981},
                       {"m_PrefabAsset", 1138},
                       {"", 1152}};
    for (const auto& c : checkpoints)
        EXPECT_STREQ(c.name, kCommonStringBuffer + c.offset) << c.offset;

    // The walk also counts the empty string at offset 1152, so 108 is 107 names plus that one.
    size_t count = 0;
    for (const char* p = kCommonString.begin; p < kCommonString.end; p += strlen(p) + 1)
        ++count;
    EXPECT_EQ(108u, count);
    EXPECT_EQ(1153, kCommonString.end - kCommonString.begin);
}

TEST(CommonStringTable, NamedPointersPointIntoTheBuffer)
{
    EXPECT_EQ(kCommonStringBuffer + 49, kCommonString.Array);
    EXPECT_EQ(kCommonStringBuffer + 222, kCommonString.Int);
    EXPECT_EQ(kCommonStringBuffer + 633, kCommonString.PPtr_Object);
    EXPECT_EQ(kCommonStringBuffer + 840, kCommonString.string);
    EXPECT_EQ(kCommonStringBuffer + 981, kCommonString.vector);
    EXPECT_STREQ("unsigned int", kCommonString.unsigned_int);
    EXPECT_STREQ("Vector4f", kCommonString.Vector4f);
}

TEST(CommonStringTable, FindMapsEqualTextToTheBufferCopy)
{
    const CommonStringTable& table = CommonStringTable::Get();
    EXPECT_EQ(nullptr, table.Find(nullptr));
    // "TextMesh" is in the block, but the end of a name does not count as a match.
    EXPECT_EQ(nullptr, table.Find("Mesh"));

    // The copy lies outside the block, so this lookup has to go through the hash buckets.
    std::string transform = "Transform";
    const char* found = table.Find(transform.c_str());
    ASSERT_NE(nullptr, found);
    EXPECT_TRUE(IsCommonString(found));
    EXPECT_STREQ("Transform", found);
    EXPECT_EQ(kCommonString.Int, table.Find(kCommonString.Int));

    // Every common string, copied out, finds its own buffer copy.
    for (const char* p = kCommonString.begin; p < kCommonString.end; p += strlen(p) + 1)
        EXPECT_EQ(p, table.Find(std::string(p).c_str())) << p;

    // The counted form needs no terminator and matches whole strings only.
    EXPECT_EQ(kCommonString.Int, table.Find("integer", 3));
    // Ten characters give "Transforme", one too many, and eight in the next check give "Transfor",
    // one too few.
    EXPECT_EQ(nullptr, table.Find("Transformer", 10));
    EXPECT_EQ(nullptr, table.Find("Transform", 8));
}
