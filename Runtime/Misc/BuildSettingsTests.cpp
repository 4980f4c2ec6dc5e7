#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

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

namespace
{
using serialize_test::AppendInt32;

std::vector<uint8_t> WriteSettings(BuildSettings& settings)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { settings.VirtualRedirectTransfer(t); }, kSerializedFileTransfer);
}

size_t ReadSettings(BuildSettings& settings, const std::vector<uint8_t>& bytes)
{
    return serialize_test::ReadBytes(
        bytes, [&](BinaryReadTransfer& t) { settings.VirtualRedirectTransfer(t); }, kSerializedFileTransfer);
}

void AppendString(std::vector<uint8_t>& bytes, const char* text)
{
    const size_t length = strlen(text);
    AppendInt32(bytes, static_cast<int32_t>(length));
    bytes.insert(bytes.end(), text, text + length);
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// The log of a death test's statement goes to stderr, where the test reads it.
void LogToStderr()
{
    SetConsoleMessageHook([](int, const char* format, va_list args) {
        vfprintf(stderr, format, args);
        return 0;
    });
}
constexpr char kIncompatibleLog[] = "Incompatible build settings\\..*Filename: Runtime/Misc/BuildSettings";

using BuildSettingsDeathTest = BuildSettingsTest;

void AppendHash(std::vector<uint8_t>& bytes, const Hash128& hash)
{
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(hash.u64);
    bytes.insert(bytes.end(), raw, raw + 16);
}
}

TEST_F(BuildSettingsTest, TheStoredFormFollowsTheFieldTable)
{
    SetScenes({"a", "abcde"});
    m_Settings->buildGUID = GUID{{1, 2, 3, 4}};
    m_Settings->hasSoftShadows = false;
    m_Settings->isDebugBuild = false;
    m_Settings->hasClusterRendering = true;
    m_Settings->m_Version = "2019.2.17f1";
    m_Settings->runtimeClassHashes.push_back(BuildSettings::ClassHash(&BuildSettings::GetClassTypeStatic(), Hash128(5, 6)));
    m_Settings->scriptHashes.push_back(BuildSettings::ScriptHash(Hash128(7, 8), Hash128(9, 10)));
    m_Settings->m_GraphicsAPIs.push_back(16);
    m_Settings->m_GraphicsAPIs.push_back(11);

    std::vector<uint8_t> expected;
    AppendInt32(expected, 2);
    AppendString(expected, "a");
    AppendString(expected, "abcde");
    for (int empty = 0; empty < 3; ++empty)
        AppendInt32(expected, 0);
    for (uint32_t word : {1u, 2u, 3u, 4u})
        AppendInt32(expected, static_cast<int32_t>(word));
    expected.insert(expected.end(), 7, 0);
    for (uint8_t flag : {1, 0, 1, 0, 1, 0, 1, 1})
        expected.push_back(flag);
    expected.push_back(0); // padding to 4
    AppendString(expected, "2019.2.17f1");
    AppendString(expected, "");
    AppendInt32(expected, 1);
    AppendInt32(expected, 141);
    AppendHash(expected, Hash128(5, 6));
    AppendInt32(expected, 1);
    AppendHash(expected, Hash128(7, 8));
    AppendHash(expected, Hash128(9, 10));
    AppendInt32(expected, 2);
    AppendInt32(expected, 16);
    AppendInt32(expected, 11);

    const std::vector<uint8_t> bytes = WriteSettings(*m_Settings);
    ASSERT_GE(bytes.size(), expected.size());
    // The base part comes first.
    EXPECT_EQ(expected, std::vector<uint8_t>(bytes.end() - static_cast<ptrdiff_t>(expected.size()), bytes.end()));

    BuildSettings* copy =
        static_cast<BuildSettings*>(Object::Produce(nullptr, &BuildSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    EXPECT_EQ(bytes.size(), ReadSettings(*copy, bytes));
    ASSERT_EQ(2u, copy->scenes.size());
    EXPECT_STREQ("abcde", copy->scenes[1].c_str());
    EXPECT_EQ((GUID{{1, 2, 3, 4}}), copy->buildGUID);
    EXPECT_FALSE(copy->hasSoftShadows || copy->isDebugBuild);
    EXPECT_TRUE(copy->hasClusterRendering && copy->usesOnMouseEvents);
    EXPECT_STREQ("2019.2.17f1", copy->m_Version.c_str());
    ASSERT_EQ(1u, copy->scriptHashes.size());
    EXPECT_EQ(Hash128(9, 10), copy->scriptHashes[0].second);
    EXPECT_EQ(2u, copy->m_GraphicsAPIs.size());
    EXPECT_EQ(bytes, WriteSettings(*copy));
    DestroySingleObject(copy);
}

TEST_F(BuildSettingsTest, ClassHashEntriesResolveTheirClassAndAreSorted)
{
    m_Settings->m_Version = "5.0.0a1";
    std::vector<uint8_t> stored = WriteSettings(*m_Settings);
    // Replace the empty class-hash map (after the version and the empty token) with four entries.
    const size_t mapStart = stored.size() - 12;
    stored.resize(mapStart);
    const struct
    {
        int32_t classID;
        Hash128 hash;
    } entries[] = {{141, Hash128(2, 1)}, {-1, Hash128(3, 3)}, {1998000777, Hash128(4, 4)}, {141, Hash128(1, 9)}};
    AppendInt32(stored, 4);
    for (const auto& entry : entries)
    {
        AppendInt32(stored, entry.classID);
        AppendHash(stored, entry.hash);
    }
    AppendInt32(stored, 0);
    AppendInt32(stored, 0);

    ASSERT_EQ(stored.size(), ReadSettings(*m_Settings, stored));
    const dynamic_array<BuildSettings::ClassHash>& hashes = m_Settings->runtimeClassHashes;
    ASSERT_EQ(4u, hashes.size());
    EXPECT_EQ(nullptr, hashes[0].first);
    EXPECT_EQ(&BuildSettings::GetClassTypeStatic(), hashes[1].first);
    EXPECT_EQ(Hash128(1, 9), hashes[1].second);
    EXPECT_EQ(Hash128(2, 1), hashes[2].second);
    ASSERT_NE(nullptr, hashes[3].first);
    EXPECT_STREQ("[UNREGISTERED]", hashes[3].first->className);
    EXPECT_EQ(1998000777, hashes[3].first->classID);
}

TEST_F(BuildSettingsTest, TheTypeTreeNamesTheStoredForm)
{
    TypeTree tree;
    TypeTreeGenerator generator(tree, kSerializedFileTransfer, m_Settings, sizeof(BuildSettings));
    m_Settings->VirtualRedirectTransfer(generator);
    EXPECT_STREQ("Base", tree.Root().Name());
    EXPECT_STREQ("BuildSettings", tree.Root().Type());
    EXPECT_EQ(2, tree.Root().GetNode().m_Version);
    EXPECT_EQ(1, serialize_test::Find(tree, {"hasShadows"}).GetNode().m_ByteSize);
    EXPECT_STREQ("bool", serialize_test::Find(tree, {"hasClusterRendering"}).Type());
    EXPECT_NE(0, serialize_test::Find(tree, {"scenes"}).GetNode().m_MetaFlag & kMetaAlignAfter);
    EXPECT_STREQ("map", serialize_test::Find(tree, {"runtimeClassHashes"}).Type());
    EXPECT_STREQ("pair", serialize_test::Find(tree, {"runtimeClassHashes", "Array", "data"}).Type());
    const TypeTreeIterator first = serialize_test::Find(tree, {"runtimeClassHashes", "Array", "data", "first"});
    EXPECT_STREQ("Type*", first.Type());
    EXPECT_EQ(4, first.GetNode().m_ByteSize);
    EXPECT_STREQ("Hash128", serialize_test::Find(tree, {"scriptHashes", "Array", "data", "second"}).Type());
    EXPECT_STREQ("int", serialize_test::Find(tree, {"m_GraphicsAPIs", "Array", "data"}).Type());
}

TEST_F(BuildSettingsDeathTest, TolerantReadingChecksTheVersionAndKeepsAbsentFields)
{
    m_Settings->m_Version = "5.0.0a1";
    SetScenes({"Assets/A.scene"});
    m_Settings->runtimeClassHashes.push_back(BuildSettings::ClassHash(&BuildSettings::GetClassTypeStatic(), Hash128(5, 6)));
    const serialize_test::StoredForm form = serialize_test::StoreObject(*m_Settings, kSerializedFileTransfer);

    BuildSettings* copy =
        static_cast<BuildSettings*>(Object::Produce(nullptr, &BuildSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    copy->m_AuthToken = "kept";
    serialize_test::StoredForm withoutToken = form;
    serialize_test::Find(withoutToken.tree, {"m_AuthToken"}).SetFieldName("m_FormerToken");
    serialize_test::ReadObjectTolerantly(withoutToken, *copy, kSerializedFileTransfer);
    EXPECT_STREQ("kept", copy->m_AuthToken.c_str());
    ASSERT_EQ(1u, copy->scenes.size());
    ASSERT_EQ(1u, copy->runtimeClassHashes.size());
    EXPECT_EQ(&BuildSettings::GetClassTypeStatic(), copy->runtimeClassHashes[0].first);
    DestroySingleObject(copy);

    m_Settings->m_Version = "4.7.2f1";
    const serialize_test::StoredForm old = serialize_test::StoreObject(*m_Settings, kSerializedFileTransfer);
    EXPECT_EXIT(
        {
            LogToStderr();
            serialize_test::ReadObjectTolerantly(old, *m_Settings, kSerializedFileTransfer);
        },
        testing::ExitedWithCode(1),
        kIncompatibleLog);
}

TEST_F(BuildSettingsDeathTest, SettingsOlderThanTheOldestReadableVersionEndTheProcess)
{
    const struct
    {
        const char* version;
        bool readable;
    } cases[] = {{"5.0.0a1", true}, {"2019.2.17f1", true}, {"5.0.0b1", true}, {"4.7.2f1", false}, {"", false}, {"4.99.99x", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        m_Settings->m_Version = c.version;
        const std::vector<uint8_t> bytes = WriteSettings(*m_Settings);
        if (c.readable)
            EXPECT_EQ(bytes.size(), ReadSettings(*m_Settings, bytes));
        else
            EXPECT_EXIT(
                {
                    LogToStderr();
                    ReadSettings(*m_Settings, bytes);
                },
                testing::ExitedWithCode(1),
                kIncompatibleLog);
    }
}
