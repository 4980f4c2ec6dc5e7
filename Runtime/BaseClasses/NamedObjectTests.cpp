/*
 * Checks how a named object stores and transfers its text, using a PreloadData instance because
 * the base is registered as abstract. The fixture makes a new object for each test. Comparing name
 * pointers tells a kept string from a replaced one, and the label in front of the characters tells
 * who stored it.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/PreloadData.h"

namespace
{
// PreloadData is the concrete named object of this library.
class NamedObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Object = static_cast<NamedObject*>(
            Object::Produce(&NamedObject::GetClassTypeStatic(), &PreloadData::GetClassTypeStatic(), 0, kMemTest, kCreateDefault));
        ASSERT_NE(nullptr, m_Object);
    }
    void TearDown() override { DestroySingleObject(m_Object); }

    // Reads the second 32-bit word of the header that precedes the characters, so the pointer must
    // come from a stored ConstantString block.
    static int32_t BlockLabel(const char* name)
    {
        int32_t words[2];
        memcpy(words, name - ConstantString::kHeaderSize, sizeof(words));
        return words[1];
    }

    NamedObject* m_Object = nullptr;
};
}

TEST_F(NamedObjectTest, StartsEmptyAndStoresANewNameUnderTheObjectsLabel)
{
    EXPECT_STREQ("", m_Object->GetName());
    m_Object->SetName("Lantern Room");
    EXPECT_STREQ("Lantern Room", m_Object->GetName());
    EXPECT_EQ(kMemTestId, BlockLabel(m_Object->GetName()));
}

TEST_F(NamedObjectTest, SettingTheCurrentTextKeepsTheStoredString)
{
    m_Object->SetName("Lantern Room");
    const char* stored = m_Object->GetName();
    // The copy has the same text at another address, which proves that text is compared; the later
    // call passes the stored pointer itself.
    const std::string copy(stored);
    m_Object->SetName(copy.c_str());
    EXPECT_EQ(stored, m_Object->GetName());
    m_Object->SetName(m_Object->GetName());
    EXPECT_EQ(stored, m_Object->GetName());
    m_Object->SetName("Boat House");
    EXPECT_STREQ("Boat House", m_Object->GetName());
}

TEST_F(NamedObjectTest, TransfersItsNameAsOneAlignedStringField)
{
    RecordingTransfer read(true);
    read.strings["m_Name"] = "Lantern Room";
    m_Object->Transfer(read);
    // The exact list also shows that the base class's Transfer visits no field here.
    EXPECT_EQ((std::vector<std::string>{"m_Name", "<align>"}), read.visited);
    EXPECT_EQ(NamedObject::kNameMetaFlags, read.lastMetaFlags);
    EXPECT_EQ(kMemStringId, BlockLabel(m_Object->GetName()));

    // Equal texts compare equal whatever label they were stored with.
    const char* stored = m_Object->GetName();
    m_Object->SetName("Lantern Room");
    EXPECT_EQ(stored, m_Object->GetName());

    RecordingTransfer write(false);
    m_Object->Transfer(write);
    EXPECT_EQ("Lantern Room", write.strings["m_Name"]);
}

TEST_F(NamedObjectTest, AStoredObjectWithoutANameKeepsAnEmptyName)
{
    // With no "m_Name" entry the transfer leaves the member untouched, so the initial empty name
    // remains.
    RecordingTransfer read(true);
    m_Object->Transfer(read);
    EXPECT_STREQ("", m_Object->GetName());
}
