/*
 * Exercises a TagManager through its initial state, recorded reads and writes, and direct
 * registrations, checking names, numbers and console text. The fixture produces a fresh manager
 * for each test and clears the console afterwards. For a read, a test first fills the lists of the
 * recording transfer; for a write, it inspects the lists and the order of visited fields
 * afterwards.
 */
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// The recording transfer with stored sorting layers.
struct TagManagerTransfer : RecordingTransfer
{
    using RecordingTransfer::RecordingTransfer;
    using RecordingTransfer::Transfer;

    // A read rebuilds the list from the stored pairs, so with no pairs the manager receives an
    // empty list and must add the default itself. A write passes each entry through its own
    // Transfer, which records the entry's fields after the list's name.
    void Transfer(dynamic_array<SortingLayerEntry>& value, const char* name)
    {
        visited.push_back(name);
        if (reading)
        {
            value.clear();
            for (const auto& stored : sortingLayers)
            {
                SortingLayerEntry entry;
                entry.name = stored.first.c_str();
                entry.uniqueID = stored.second;
                value.push_back(entry);
            }
            return;
        }
        for (SortingLayerEntry& entry : value)
            entry.Transfer(*this);
    }

    // Name and unique ID of each layer offered to a read; a write leaves this untouched.
    std::vector<std::pair<std::string, uint32_t>> sortingLayers;
};

// Positions not named stay blank. The index is unchecked, so each position must be below count.
std::vector<std::string> Layers(std::initializer_list<std::pair<int, const char*>> named, int count = 32)
{
    std::vector<std::string> layers(count);
    for (const auto& entry : named)
        layers[entry.first] = entry.second;
    return layers;
}

class TagManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Tags = static_cast<TagManager*>(Object::Produce(nullptr, &TagManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        ASSERT_NE(nullptr, m_Tags);
        // Cleared after creation, so a test sees only the text its own calls produce.
        m_Console.Clear();
    }
    void TearDown() override { DestroySingleObject(m_Tags); }

    void Read(TagManagerTransfer& transfer) { m_Tags->Transfer(transfer); }

    TagManager* m_Tags = nullptr;
    TestConsoleCapture m_Console;
};
}

// Makes no Reset call of its own: the constructor has already run it.
TEST_F(TagManagerTest, ResetRegistersTheBuiltInNames)
{
    const std::pair<const char*, uint32_t> tags[] = {
        {"Untagged", 0}, {"Respawn", 1}, {"Finish", 2}, {"EditorOnly", 3}, {"MainCamera", 5}, {"Player", 6}, {"GameController", 7}};
    for (const auto& tag : tags)
        EXPECT_EQ(tag.second, m_Tags->StringToTag(core::string(tag.first))) << tag.first;
    EXPECT_EQ(TagManager::kUnknownTag, m_Tags->StringToTag(core::string("Enemy")));
    EXPECT_EQ(TagManager::kUnknownTag, m_Tags->StringToTag(core::string("")));

    // Layers 3, 6 and 31 are in range but have no built-in name, so they read as blank without an
    // error.
    const std::pair<int, const char*> layers[] = {
        {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {3, ""}, {4, "Water"}, {5, "UI"}, {6, ""}, {31, ""}};
    for (const auto& layer : layers)
        EXPECT_STREQ(layer.second, m_Tags->LayerToName(layer.first).c_str()) << layer.first;

    ASSERT_EQ(1u, m_Tags->GetSortingLayers().size());
    EXPECT_STREQ("Default", m_Tags->GetSortingLayers()[0].name.c_str());
    EXPECT_EQ(0u, m_Tags->GetSortingLayers()[0].uniqueID);
    EXPECT_EQ(0, m_Tags->GetDefaultSortingLayerPosition());
    EXPECT_TRUE(m_Tags->HoldsNoObjectReferences());
    // Covers the lookups above, including the failed tag searches: a miss is an ordinary result
    // and logs nothing.
    EXPECT_EQ("", m_Console.GetText());
}

TEST_F(TagManagerTest, ReadingNumbersUserTagsAndNamesOnlyUserLayers)
{
    TagManagerTransfer read(true);
    read.stringLists["tags"] = {"Enemy", "Pickup"};
    // "Foo" aims at a built-in slot and must be ignored, while 8 and 31 are the two ends of the
    // user range.
    read.stringLists["layers"] = Layers({{2, "Foo"}, {8, "Ground"}, {31, "Sky"}});
    // Registered before the read to show that reading starts with a Reset and does not add to
    // earlier names.
    m_Tags->RegisterTag(20005, core::string("Leftover"));
    Read(read);

    EXPECT_EQ(2, read.expectedVersion);
    EXPECT_EQ((std::vector<std::string>{"tags", "layers", "m_SortingLayers"}), read.visited);
    EXPECT_EQ(20000u, m_Tags->StringToTag(core::string("Enemy")));
    EXPECT_EQ(20001u, m_Tags->StringToTag(core::string("Pickup")));
    EXPECT_EQ(TagManager::kUnknownTag, m_Tags->StringToTag(core::string("Leftover")));
    EXPECT_STREQ("Ignore Raycast", m_Tags->LayerToName(2).c_str());
    EXPECT_STREQ("Ground", m_Tags->LayerToName(8).c_str());
    EXPECT_STREQ("Sky", m_Tags->LayerToName(31).c_str());
    // No sorting layers were supplied, so the one left is the default that the manager put back.
    EXPECT_EQ(1u, m_Tags->GetSortingLayers().size());
}

// Version 1 data has one named field per layer in place of a single list. All 32 fields are read,
// but the names of the first eight are then dropped.
TEST_F(TagManagerTest, VersionOneDataNamesLayersFieldByField)
{
    TagManagerTransfer read(true);
    read.storedVersion = 1;
    read.strings["Builtin Layer 2"] = "Foo";
    read.strings["User Layer 8"] = "Ground";
    read.strings["User Layer 9"] = "Wall";
    Read(read);
    EXPECT_STREQ("Ignore Raycast", m_Tags->LayerToName(2).c_str());
    EXPECT_STREQ("Ground", m_Tags->LayerToName(8).c_str());
    EXPECT_STREQ("Wall", m_Tags->LayerToName(9).c_str());
    // Entry 0 is "tags", so layer i is found at 1 + i, which puts layer 31 at index 32.
    EXPECT_EQ("Builtin Layer 0", read.visited[1]);
    EXPECT_EQ("User Layer 31", read.visited[32]);
}

TEST_F(TagManagerTest, SortingLayerValuesArePositionsRelativeToDefault)
{
    TagManagerTransfer read(true);
    // The default sits at index 1, so "Back" at index 0 has value -1 and "Front" at index 2 has
    // value 1.
    read.sortingLayers = {{"Back", 5}, {"Default", 0}, {"Front", 9}};
    Read(read);
    EXPECT_EQ(1, m_Tags->GetDefaultSortingLayerPosition());
    EXPECT_EQ(-1, m_Tags->GetSortingLayerValueFromUniqueID(5));
    EXPECT_EQ(0, m_Tags->GetSortingLayerValueFromUniqueID(0));
    EXPECT_EQ(1, m_Tags->GetSortingLayerValueFromUniqueID(9));
    // ID 77 is not in the list and gives the same 0 as the default layer; the validity checks
    // below separate the two cases.
    EXPECT_EQ(0, m_Tags->GetSortingLayerValueFromUniqueID(77));

    EXPECT_EQ(5u, m_Tags->GetSortingLayerUniqueIDFromValue(-1));
    EXPECT_EQ(0u, m_Tags->GetSortingLayerUniqueIDFromValue(0));
    EXPECT_EQ(9u, m_Tags->GetSortingLayerUniqueIDFromValue(1));
    // Value 2 means position 3, one past the end, and value -2 means position -1; both fall back
    // to ID 0.
    EXPECT_EQ(0u, m_Tags->GetSortingLayerUniqueIDFromValue(2));
    EXPECT_EQ(0u, m_Tags->GetSortingLayerUniqueIDFromValue(-2));

    EXPECT_TRUE(m_Tags->IsSortingLayerUniqueIDValid(0));
    EXPECT_TRUE(m_Tags->IsSortingLayerUniqueIDValid(9));
    EXPECT_FALSE(m_Tags->IsSortingLayerUniqueIDValid(77));
}

// The inserted default takes index 0 and moves "Back" to 1 and "Front" to 2, so values and list
// positions coincide.
TEST_F(TagManagerTest, StoredSortingLayersWithoutDefaultGetItFirst)
{
    TagManagerTransfer read(true);
    read.sortingLayers = {{"Back", 5}, {"Front", 9}};
    Read(read);
    ASSERT_EQ(3u, m_Tags->GetSortingLayers().size());
    EXPECT_STREQ("Default", m_Tags->GetSortingLayers()[0].name.c_str());
    EXPECT_EQ(0, m_Tags->GetDefaultSortingLayerPosition());
    EXPECT_EQ(1, m_Tags->GetSortingLayerValueFromUniqueID(5));
    EXPECT_EQ(2, m_Tags->GetSortingLayerValueFromUniqueID(9));
}

TEST_F(TagManagerTest, WritingStoresUserTagsLayersAndSortingLayers)
{
    dynamic_array<core::string> tags;
    tags.push_back(core::string("Enemy"));
    // The blank takes number 20001 and is what makes the two writes below differ.
    tags.push_back(core::string(""));
    tags.push_back(core::string("Pickup"));
    m_Tags->ApplyStoredTags(tags);
    m_Tags->RegisterLayer(8, core::string("Ground"));

    // Flag value 1 sets the bit that the manager's Transfer reads as a serialized file, so the
    // blank tag is left out.
    TagManagerTransfer file(false, 1);
    m_Tags->Transfer(file);
    EXPECT_EQ((std::vector<std::string>{"Enemy", "Pickup"}), file.stringLists["tags"]);
    EXPECT_EQ(Layers({{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}, {8, "Ground"}}),
              file.stringLists["layers"]);
    // The last three names come from the single default sorting layer passing through its own
    // Transfer.
    EXPECT_EQ((std::vector<std::string>{"tags", "layers", "m_SortingLayers", "name", "<align>", "uniqueID"}), file.visited);

    TagManagerTransfer memory(false, 0);
    m_Tags->Transfer(memory);
    EXPECT_EQ((std::vector<std::string>{"Enemy", "", "Pickup"}), memory.stringLists["tags"]);
}

TEST_F(TagManagerTest, DuplicateRegistrationsLogAndKeepTheFirst)
{
    m_Tags->RegisterTag(20000, core::string("Player"));
    EXPECT_EQ(6u, m_Tags->StringToTag(core::string("Player")));
    m_Tags->RegisterTag(6, core::string("Hero"));
    m_Tags->RegisterLayer(0, core::string("Ground"));
    EXPECT_STREQ("Default", m_Tags->LayerToName(0).c_str());
    m_Tags->RegisterLayer(9, core::string("Water"));
    // Each call clashes on one side only and so logs one line: "Player" and "Water" are taken
    // names with free numbers, "Hero" and "Ground" are free names with taken numbers.
    EXPECT_EQ("Default GameObject Tag: Player already registered\n"
              "Default GameObject Tag for name: Hero already registered\n"
              "Default GameObject BitMask for name: Ground already registered\n"
              "Default GameObject BitMask: Water already registered\n",
              m_Console.GetText());
}

TEST_F(TagManagerTest, OutOfRangeLayersLogAnErrorAndHaveNoName)
{
    EXPECT_STREQ("", m_Tags->LayerToName(32).c_str());
    EXPECT_NE(std::string::npos, m_Console.GetText().find("Layer index out of bounds\n"));
    EXPECT_NE(std::string::npos, m_Console.GetText().find("(Filename: Runtime/BaseClasses/TagManager Line: "));
    m_Console.Clear();
    EXPECT_STREQ("", m_Tags->LayerToName(-1).c_str());
    // Rejected before any name is stored. Together with the lookup of -1 it accounts for the two
    // writes counted below.
    m_Tags->RegisterLayer(40, core::string("Far"));
    EXPECT_EQ(2u, m_Console.GetWrites().size());
}

TEST_F(TagManagerTest, TheTagManagerIsReachedThroughSlotTwo)
{
    // The table is shared by the process, so the previous pointer is put back; otherwise the slot
    // would still point at the manager that TearDown destroys. The check between uses EXPECT, so a
    // failure does not skip the restore.
    Object* saved = GetManagerFromTable(kTagManagerSlot);
    SetManagerPtrInTable(kTagManagerSlot, m_Tags);
    EXPECT_EQ(m_Tags, GetTagManager());
    SetManagerPtrInTable(kTagManagerSlot, saved);
}
