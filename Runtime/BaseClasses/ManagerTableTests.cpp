#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/PreloadData.h"
#include "Runtime/BaseClasses/TagManager.h"

namespace
{
const char* const kManagersFile = "globalgamemanagers";
const char* const kAssetsFile = "globalgamemanagers.assets";
constexpr int32_t kFirstPassSlots[] = {0, 1, 10, 6, 11, 16};

// A global manager file in a recording persistence layer. The manager classes of the first pass
// are not part of this library yet: their slots take the test manager class for the test.
class ManagerTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedTable = GetManagerContext();
        for (int32_t slot = 0; slot < kManagerSlotCount; ++slot)
            SetManagerPtrInTable(slot, nullptr);
        for (int32_t slot : kFirstPassSlots)
            GetManagerContext().managerTypes[slot] = &TestGlobalManager::GetClassTypeStatic();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        GetManagerContext() = m_SavedTable;
    }

    template<typename T>
    T* AddToFile(const char* path, int64_t localFileID)
    {
        T* object = static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        m_Objects.push_back(object);
        m_Persistence.files[std::make_pair(std::string(path), localFileID)] = object->GetInstanceID();
        return object;
    }
    void AddFirstPassManagers()
    {
        for (int32_t slot : kFirstPassSlots)
            m_FirstPass.push_back(AddToFile<TestGlobalManager>(kManagersFile, slot + 1));
    }

    ManagerTable m_SavedTable;
    RecordingPersistence m_Persistence;
    std::vector<Object*> m_Objects;
    std::vector<Object*> m_FirstPass;
};
}

TEST(ManagerTable, SlotsOfAbsentClassesResolveToNoType)
{
    ManagerTable table = GetManagerContext();
    table.ResolveManagerTypes();
    EXPECT_EQ(&TagManager::GetClassTypeStatic(), table.managerTypes[kTagManagerSlot]);
    for (int32_t slot : {13, 15, 18, 19, 20, 23})
        EXPECT_EQ(nullptr, table.managerTypes[slot]) << ManagerTable::GetSlotClassName(slot);
    EXPECT_STREQ("MonoManager", ManagerTable::GetSlotClassName(kScriptingManagerSlot));
    EXPECT_STREQ("RenderSettings", ManagerTable::GetSlotClassName(kRenderSettingsSlot));
    EXPECT_EQ(nullptr, GetManagerFromTable(24));
    EXPECT_EQ(nullptr, GetManagerFromTable(-1));
}

TEST_F(ManagerTableTest, FirstPassLoadsTheSixStartUpManagers)
{
    AddFirstPassManagers();
    EXPECT_EQ("", std::string(LoadGlobalManagersNoGraphics(kManagersFile).c_str()));
    for (size_t i = 0; i < m_FirstPass.size(); ++i)
        EXPECT_EQ(m_FirstPass[i], GetManagerPtrFromTable(kFirstPassSlots[i]));
    EXPECT_FALSE(IsManagerPresent(kTagManagerSlot));
    EXPECT_STREQ("TestGlobalManager", GetManagerFromTable(kInputManagerSlot)->GetName());
}

TEST_F(ManagerTableTest, FirstPassSkipsTheSlotsOfClassesNotInTheSystem)
{
    // The file holds objects at those slots too; they are not taken.
    AddFirstPassManagers();
    GetManagerContext().managerTypes[kGraphicsSettingsSlot] = nullptr;
    GetManagerContext().managerTypes[kQualitySettingsSlot] = nullptr;
    EXPECT_EQ("", std::string(LoadGlobalManagersNoGraphics(kManagersFile).c_str()));
    EXPECT_FALSE(IsManagerPresent(kGraphicsSettingsSlot));
    EXPECT_FALSE(IsManagerPresent(kQualitySettingsSlot));
    EXPECT_TRUE(IsManagerPresent(kRuntimeInitializeOnLoadManagerSlot));
}

TEST_F(ManagerTableTest, FirstPassStopsAtAManagerOfTheWrongClass)
{
    AddToFile<TestGlobalManager>(kManagersFile, 1);
    Object* notAnInputManager = AddToFile<TestLoner>(kManagersFile, 2);
    AddToFile<TestGlobalManager>(kManagersFile, 11);
    EXPECT_EQ("Failed to load InputManager (internal index #1).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor "
              "and platform support versions.",
              std::string(LoadGlobalManagersNoGraphics(kManagersFile).c_str()));
    EXPECT_TRUE(IsManagerPresent(kPlayerSettingsSlot));
    EXPECT_EQ(notAnInputManager, GetManagerFromTable(kInputManagerSlot));
    EXPECT_FALSE(IsManagerPresent(kBuildSettingsSlot));
}

TEST_F(ManagerTableTest, FirstPassReportsAMissingManager)
{
    EXPECT_EQ("Failed to load PlayerSettings (internal index #0).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor "
              "and platform support versions.",
              std::string(LoadGlobalManagersNoGraphics(kManagersFile).c_str()));
}

TEST_F(ManagerTableTest, SecondPassLoadsTheMaskedManagersAndThePreloadedAssets)
{
    AddFirstPassManagers();
    TagManager* tags = AddToFile<TagManager>(kManagersFile, kTagManagerSlot + 1);
    AddToFile<TestGlobalManager>(kManagersFile, 14); // slot 13: its class is not part of the system
    PreloadData* preload = AddToFile<PreloadData>(kAssetsFile, 1);
    preload->GetPreloadList().push_back(PPtr<Object>(101));
    preload->GetPreloadList().push_back(PPtr<Object>(103));

    EXPECT_EQ("", std::string(LoadGlobalManagers(kManagersFile, kAssetsFile, 1 << kTagManagerSlot).c_str()));
    EXPECT_EQ(tags, GetTagManager());
    for (int32_t slot : kFirstPassSlots)
        EXPECT_FALSE(IsManagerPresent(slot));
    ASSERT_EQ(1u, m_Persistence.batchLoads.size());
    EXPECT_EQ((std::vector<InstanceID>{101, 103}), m_Persistence.batchLoads[0]);
    EXPECT_EQ((std::vector<std::string>{kAssetsFile}), m_Persistence.completeLoads);

    EXPECT_EQ("", std::string(LoadGlobalManagers(kManagersFile, kAssetsFile, -1).c_str()));
    EXPECT_EQ(m_FirstPass[0], GetManagerFromTable(kPlayerSettingsSlot));
    EXPECT_FALSE(IsManagerPresent(kNavMeshProjectSettingsSlot));
}

TEST_F(ManagerTableTest, SecondPassNeedsThePreloadDataAndTheAssetsFile)
{
    AddToFile<TestLoner>(kAssetsFile, 1);
    EXPECT_EQ("PreloadData is missing. It should always be there.", std::string(LoadGlobalManagers(kManagersFile, kAssetsFile, -1).c_str()));
    EXPECT_TRUE(m_Persistence.completeLoads.empty());

    m_Persistence.files.clear();
    AddToFile<PreloadData>(kAssetsFile, 1);
    m_Persistence.loadFileResult = 3;
    EXPECT_EQ("PlayerInitEngineGraphics: Loading game manager assets failed",
              std::string(LoadGlobalManagers(kManagersFile, kAssetsFile, -1).c_str()));
}

TEST_F(ManagerTableTest, DestroyingAManagerClearsItsSlot)
{
    Object* tags = Object::Produce(nullptr, &TagManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault);
    SetManagerPtrInTable(kTagManagerSlot, tags);
    SetManagerPtrInTable(kDelayedCallManagerSlot, tags);
    EXPECT_STREQ("TagManager", tags->GetName());
    DestroySingleObject(tags);
    EXPECT_FALSE(IsManagerPresent(kTagManagerSlot));
    EXPECT_FALSE(IsManagerPresent(kDelayedCallManagerSlot));
    EXPECT_EQ(nullptr, GetTagManager());
}

TEST_F(ManagerTableTest, TypedGettersRefuseAnObjectOfAnotherClass)
{
    Object* other = AddToFile<TestGlobalManager>(kManagersFile, 3);
    SetManagerPtrInTable(kTagManagerSlot, other);
    EXPECT_EQ(nullptr, GetTagManager());
    EXPECT_EQ(nullptr, GetScriptingManager());
}
