#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Misc/BuildSettings.h"

namespace
{
class BuildSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings = static_cast<BuildSettings*>(Object::Produce(nullptr, &BuildSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        ASSERT_NE(nullptr, m_Settings);
    }
    void TearDown() override { DestroySingleObject(m_Settings); }

    void SetScenes(std::initializer_list<const char*> paths)
    {
        m_Settings->scenes.clear();
        for (const char* path : paths)
            m_Settings->scenes.push_back(core::string(path));
    }

    BuildSettings* m_Settings = nullptr;
};
}

TEST_F(BuildSettingsTest, ANewObjectHasTheDefaults)
{
    EXPECT_TRUE(m_Settings->scenes.empty());
    EXPECT_TRUE(m_Settings->enableDynamicBatching && m_Settings->hasShadows && m_Settings->hasSoftShadows);
    EXPECT_TRUE(m_Settings->hasLocalLightShadows && m_Settings->isDebugBuild && m_Settings->usesOnMouseEvents);
    EXPECT_FALSE(m_Settings->hasClusterRendering);
    EXPECT_STREQ("1.6.0", m_Settings->m_Version.c_str());
    EXPECT_EQ(GUID(), m_Settings->buildGUID);
    EXPECT_TRUE(m_Settings->GetLevelNames().empty());
}

TEST_F(BuildSettingsTest, AwakeningNamesTheDataFileOfEveryScene)
{
    SetScenes({"Assets/A.scene", "Assets/B.scene", "Assets/C.scene"});
    m_Settings->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    const dynamic_array<core::string>& names = m_Settings->GetLevelNames();
    ASSERT_EQ(3u, names.size());
    EXPECT_STREQ("level0", names[0].c_str());
    EXPECT_STREQ("level1", names[1].c_str());
    EXPECT_STREQ("level2", names[2].c_str());

    SetScenes({"Assets/A.scene"});
    m_Settings->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    ASSERT_EQ(1u, m_Settings->GetLevelNames().size());
}

TEST_F(BuildSettingsTest, ScenePathsOutOfRangeAreEmpty)
{
    SetScenes({"Assets/Scenes/Title.scene", "Assets/Scenes/Forest.scene"});
    EXPECT_STREQ("Assets/Scenes/Forest.scene", m_Settings->GetScenePathAt(1).c_str());
    EXPECT_STREQ("", m_Settings->GetScenePathAt(-1).c_str());
    EXPECT_STREQ("", m_Settings->GetScenePathAt(2).c_str());
}

TEST_F(BuildSettingsTest, ScenesAreFoundByNameOrPath)
{
    SetScenes({"Assets/Scenes/Title.scene", "Assets/Scenes/Forest.scene", "Other/Forest.scene", "Levels/Deep.level.scene"});
    const struct
    {
        const char* name;
        int32_t index;
    } cases[] = {
        {"Forest", 1},
        {"forest", 1},
        {"FOREST", 1},
        {"Title", 0},
        {"Scenes/Title", 0},
        {"scenes/title", 0},
        {"Assets/Scenes/Title.scene", 0},
        {"assets/scenes/title.SCENE", 0},
        {"Forest.scene", -1}, // no '/', and the extension stays part of the name
        {"Other/Forest", 2},  // a short path without the "Assets/" prefix
        {"Other/Forest.scene", 2},
        {"Assets/Scenes/Title", -1}, // the short path has lost "Assets/"
        {"Scenes/Title.scene", -1},
        {"Deep.level", 3}, // only the last extension is dropped
        {"Title2", -1},
        {"Titl", -1},
        {"", -1},
        {"/", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.index, m_Settings->FindSceneIndex(core::string(c.name))) << c.name;
}

TEST_F(BuildSettingsTest, TheManagerIsTheSettingsInSlotTen)
{
    ASSERT_EQ(nullptr, GetManagerFromTable(kBuildSettingsSlot));
    EXPECT_EQ(nullptr, GetBuildSettingsPtr());
    SetManagerPtrInTable(kBuildSettingsSlot, m_Settings);
    EXPECT_EQ(m_Settings, GetBuildSettings());
    EXPECT_EQ(m_Settings, GetBuildSettingsPtr());
    SetManagerPtrInTable(kBuildSettingsSlot, nullptr);
}
