#include "Runtime/Misc/ResourceManager.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Misc/AssetReferenceStorage.h"
#include "Runtime/Misc/ResourceTestSupport.h"
#include "Runtime/Misc/GarbageCollectSharedAssetsTestSupport.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
ResourceManager& NewResourceManager()
{
    const ClassType& type = ResourceManager::GetClassTypeStatic();
    return *static_cast<ResourceManager*>(Object::Produce(&type, &type, kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

std::vector<InstanceID> IDsOf(const ResourceManager::Range& range)
{
    std::vector<InstanceID> ids;
    for (auto entry = range.first; entry != range.second; ++entry)
        ids.push_back(entry->second.GetInstanceID());
    return ids;
}

void AddEntry(ResourceManager& manager, const char* path, InstanceID id)
{
    manager.GetContainer().insert(std::make_pair(core::string(path), PPtr<Object>(id)));
}

void AddDependency(ResourceManager& manager, InstanceID asset, std::initializer_list<InstanceID> dependencies)
{
    ResourceManager_Dependency record;
    record.m_Object = PPtr<Object>(asset);
    for (InstanceID dependency : dependencies)
        record.m_Dependencies.push_back(PPtr<Object>(dependency));
    manager.GetDependentAssets().push_back(record);
}

int32_t ReadInt32(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}
}

TEST(ResourceManager, IsTheNoReferenceScanManagerOfSlotTwelve)
{
    const ClassType* type = GetTypeManager().FindByName("ResourceManager");
    ASSERT_EQ(&ResourceManager::GetClassTypeStatic(), type);
    EXPECT_EQ(147, type->classID);
    EXPECT_TRUE(GetNoReferenceScanAttributeKind().HasAttribute(*type));
    EXPECT_EQ(type, GetManagerContext().managerTypes[kResourceManagerSlot]);

    ResourceManager& manager = NewResourceManager();
    EXPECT_TRUE(manager.HoldsNoObjectReferences());
    EXPECT_STREQ("ResourceManager", manager.GetName());
    Object* previous = GetManagerFromTable(kResourceManagerSlot);
    SetManagerPtrInTable(kResourceManagerSlot, &manager);
    EXPECT_EQ(&manager, GetResourceManagerPtr());
    SetManagerPtrInTable(kResourceManagerSlot, previous);
    DestroySingleObject(&manager);
}

TEST(ResourceManager, ToLowerFoldsOnlyAsciiLetters)
{
    core::string text("Textures/HERO_\xC3\x89t\xC3\xA9\\Z@[`{");
    ToLowerInPlace(text);
    EXPECT_STREQ("textures/hero_\xC3\x89t\xC3\xA9\\z@[`{", text.c_str());
    EXPECT_STREQ("abc/xyz", ToLower("ABC/xyz").c_str());
}

TEST(ResourceManager, PathRangeFoldsTheRequestsAsciiCaseOnly)
{
    ResourceManager& manager = NewResourceManager();
    AddEntry(manager, "textures/hero", 11);
    AddEntry(manager, "textures/hero", 12);
    AddEntry(manager, "textures/heroes", 13);
    AddEntry(manager, "Upper/Case", 14);
    AddEntry(manager, "sounds/\xC3\xA9t\xC3\xA9", 15);
    AddEntry(manager, "textures", 16);

    struct Case
    {
        const char* request;
        std::vector<InstanceID> expected;
    };
    const Case cases[] = {
        {"textures/hero", {11, 12}},
        {"TEXTURES/Hero", {11, 12}},
        {"textures/heroes", {13}},
        {"textures", {16}},
        {"textures/her", {}},
        // A stored key with upper-case letters is never found.
        {"Upper/Case", {}},
        {"upper/case", {}},
        // Letters outside ASCII are compared as they are.
        {"SOUNDS/\xC3\xA9t\xC3\xA9", {15}},
        {"sounds/\xC3\x89t\xC3\x89", {}},
        // Backslashes are not separators here.
        {"textures\\hero", {}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(c.expected, IDsOf(manager.GetPathRange(c.request)));
    }
    DestroySingleObject(&manager);
}

TEST(ResourceManager, StoredFormKeepsEntriesOfOnePathInOrderAndSortsTheRecordsOnRead)
{
    ResourceManager& written = NewResourceManager();
    AddEntry(written, "b", 5);
    AddEntry(written, "a", 7);
    AddEntry(written, "a", 3);
    AddDependency(written, 9, {1, 2});
    AddDependency(written, 4, {});
    AddDependency(written, 6, {8});

    BlockMemoryCacheWriter sink(kMemTempAlloc);
    serialize_test::WriteObject(written, sink);
    const std::vector<uint8_t> bytes = serialize_test::Bytes(sink);
    // Three entries: a 4-byte length, the path padded to 4, a 4-byte file ID and an 8-byte path
    // ID each; then three records of a 12-byte reference, a count and 12 bytes per dependency.
    ASSERT_EQ(size_t(4 + 3 * 20 + 4 + 3 * 16 + 3 * 12), bytes.size());
    EXPECT_EQ(3, ReadInt32(bytes, 0));
    EXPECT_EQ(1, ReadInt32(bytes, 4));
    EXPECT_EQ('a', bytes[8]);
    EXPECT_EQ(7, ReadInt32(bytes, 12));
    EXPECT_EQ(3, ReadInt32(bytes, 32));
    EXPECT_EQ(5, ReadInt32(bytes, 52));
    EXPECT_EQ(3, ReadInt32(bytes, 64));
    EXPECT_EQ(9, ReadInt32(bytes, 68));
    EXPECT_EQ(2, ReadInt32(bytes, 80));

    ResourceManager& read = NewResourceManager();
    AddEntry(read, "stale", 99);
    EXPECT_EQ(bytes.size(), serialize_test::ReadObject(read, sink));
    EXPECT_EQ((std::vector<InstanceID>{7, 3}), IDsOf(read.GetPathRange("a")));
    EXPECT_EQ((std::vector<InstanceID>{5}), IDsOf(read.GetPathRange("b")));
    EXPECT_EQ(3u, read.GetContainer().size());
    const dynamic_array<ResourceManager_Dependency>& records = read.GetDependentAssets();
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(4, records[0].m_Object.GetInstanceID());
    EXPECT_EQ(6, records[1].m_Object.GetInstanceID());
    EXPECT_EQ(9, records[2].m_Object.GetInstanceID());
    ASSERT_EQ(2u, records[2].m_Dependencies.size());
    EXPECT_EQ(1, records[2].m_Dependencies[0].GetInstanceID());
    EXPECT_EQ(2, records[2].m_Dependencies[1].GetInstanceID());
    DestroySingleObject(&read);
    DestroySingleObject(&written);
}

TEST(ResourceManager, TheTypeTreeNamesTheStoredFormAndATolerantReadSortsTheRecords)
{
    ResourceManager& written = NewResourceManager();
    AddEntry(written, "a", 7);
    AddEntry(written, "a", 3);
    AddDependency(written, 9, {1});
    AddDependency(written, 4, {2});
    const serialize_test::StoredForm form = serialize_test::StoreObject(written);
    EXPECT_STREQ("ResourceManager", form.tree.Root().Type());
    struct Node
    {
        std::vector<const char*> path;
        const char* type;
    };
    const Node nodes[] = {
        {{"m_Container"}, "map"},
        {{"m_Container", "Array", "data"}, "pair"},
        {{"m_Container", "Array", "data", "first"}, "string"},
        {{"m_Container", "Array", "data", "second"}, "PPtr<Object>"},
        {{"m_Container", "Array", "data", "second", "m_PathID"}, "SInt64"},
        {{"m_DependentAssets"}, "vector"},
        {{"m_DependentAssets", "Array", "data"}, "ResourceManager_Dependency"},
        {{"m_DependentAssets", "Array", "data", "m_Object"}, "PPtr<Object>"},
        {{"m_DependentAssets", "Array", "data", "m_Dependencies"}, "vector"},
        {{"m_DependentAssets", "Array", "data", "m_Dependencies", "Array", "data"}, "PPtr<Object>"},
    };
    for (const Node& node : nodes)
    {
        SCOPED_TRACE(node.path.back());
        EXPECT_STREQ(node.type, serialize_test::Find(form.tree, node.path).Type());
    }

    ResourceManager& read = NewResourceManager();
    serialize_test::ReadObjectTolerantly(form, read);
    EXPECT_EQ((std::vector<InstanceID>{7, 3}), IDsOf(read.GetPathRange("A")));
    ASSERT_EQ(2u, read.GetDependentAssets().size());
    EXPECT_EQ(4, read.GetDependentAssets()[0].m_Object.GetInstanceID());
    EXPECT_EQ(9, read.GetDependentAssets()[1].m_Object.GetInstanceID());

    // Stored data without the records leaves them as they are, sorted.
    serialize_test::StoredForm withoutRecords = form;
    serialize_test::Find(withoutRecords.tree, {"m_DependentAssets"}).SetFieldName("m_FormerAssets");
    ResourceManager& kept = NewResourceManager();
    AddDependency(kept, 8, {});
    AddDependency(kept, 5, {});
    serialize_test::ReadObjectTolerantly(withoutRecords, kept);
    EXPECT_EQ((std::vector<InstanceID>{7, 3}), IDsOf(kept.GetPathRange("a")));
    ASSERT_EQ(2u, kept.GetDependentAssets().size());
    EXPECT_EQ(5, kept.GetDependentAssets()[0].m_Object.GetInstanceID());
    EXPECT_EQ(8, kept.GetDependentAssets()[1].m_Object.GetInstanceID());
    DestroySingleObject(&kept);
    DestroySingleObject(&read);
    DestroySingleObject(&written);
}

namespace
{
class ResourceManagerPreload : public persistent_manager_test::PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        const int32_t loner = TestLoner::GetClassTypeStatic().classID;
        ASSERT_TRUE(WriteFieldlessObjects(PathOf("resources.assets"), {{1, loner}, {2, loner}, {3, loner}, {4, loner}, {5, loner}, {6, loner}}));
        for (int64_t pathID = 1; pathID <= 6; ++pathID)
            m_IDs.push_back(IDOf("resources.assets", pathID));
    }
    void TearDown() override
    {
        if (m_Manager != nullptr)
            DestroySingleObject(m_Manager);
        PersistentManagerTest::TearDown();
    }

    InstanceID ID(int64_t pathID) const { return m_IDs[size_t(pathID - 1)]; }
    std::vector<int64_t> Loaded() const
    {
        std::vector<int64_t> loaded;
        for (int64_t pathID = 1; pathID <= 6; ++pathID)
            if (FindRegisteredObject(ID(pathID)) != nullptr)
                loaded.push_back(pathID);
        return loaded;
    }
    ResourceManager& Manager()
    {
        if (m_Manager == nullptr)
            m_Manager = &NewResourceManager();
        return *m_Manager;
    }

    std::vector<InstanceID> m_IDs;
    ResourceManager* m_Manager = nullptr;
};
}

TEST_F(ResourceManagerPreload, LoadsWhatTheAssetNeedsThroughCyclesButNotTheAssetItself)
{
    // 1 needs 2 and 3; 3 needs 1 again and 4; 4 needs 3; 5 is nobody's; 6 has no record.
    AddDependency(Manager(), ID(4), {ID(3)});
    AddDependency(Manager(), ID(1), {ID(2), ID(3)});
    AddDependency(Manager(), ID(3), {ID(1), ID(4)});
    AddDependency(Manager(), ID(6), {});
    Manager().SortDependentAssets();

    // Objects that are not scripts wait for the full pass.
    Manager().PreloadDependenciesPass(ID(2), true);
    Manager().PreloadDependenciesPass(ID(1), true);
    EXPECT_EQ(std::vector<int64_t>{}, Loaded());

    Manager().PreloadDependencies(ID(5));
    EXPECT_EQ(std::vector<int64_t>{}, Loaded());
    Manager().PreloadDependencies(ID(4));
    // 4 is reached again through the cycle and loaded as 3's dependency.
    EXPECT_EQ((std::vector<int64_t>{1, 2, 3, 4}), Loaded());
}

TEST_F(ResourceManagerPreload, TheManagerReadFromItsFileFindsTheAssetsOfOtherFiles)
{
    const std::string managers = PathOf("globalgamemanagers");
    ASSERT_TRUE(WriteObjectsOfOwnManager(managers, [&](PersistentManager& writing) {
        const auto asset = [&](int64_t pathID) { return writing.GetInstanceIDFromPathAndFileID(PathOf("resources.assets"), pathID); };
        const ClassType& type = ResourceManager::GetClassTypeStatic();
        ResourceManager& written = *static_cast<ResourceManager*>(Object::Produce(
            &type, &type, writing.GetInstanceIDFromPathAndFileID(managers, kResourceManagerSlot + 1), kMemBaseObject, kCreateDefault));
        AddEntry(written, "books/one", asset(2));
        AddEntry(written, "books/one", asset(1));
        AddEntry(written, "books/two", asset(3));
        AddDependency(written, asset(3), {asset(4)});
        AddDependency(written, asset(1), {asset(5)});
        return std::vector<std::pair<int64_t, Object*>>{{kResourceManagerSlot + 1, &written}};
    }));

    Object* loaded = PPtrBase::Resolve(IDOf("globalgamemanagers", kResourceManagerSlot + 1));
    ASSERT_NE(nullptr, loaded);
    ASSERT_TRUE(loaded->Is<ResourceManager>());
    const ResourceManager& manager = *static_cast<ResourceManager*>(loaded);
    EXPECT_EQ((std::vector<InstanceID>{ID(2), ID(1)}), IDsOf(manager.GetPathRange("Books/One")));
    EXPECT_EQ((std::vector<InstanceID>{ID(3)}), IDsOf(manager.GetPathRange("books/TWO")));
    manager.PreloadDependencies(ID(3));
    EXPECT_EQ((std::vector<int64_t>{4}), Loaded());
    manager.PreloadDependencies(ID(1));
    EXPECT_EQ((std::vector<int64_t>{4, 5}), Loaded());
}

TEST_F(ResourceManagerPreload, AnAssetWithoutRecordOrOnlyUnreadableDependenciesLoadsNothing)
{
    AddDependency(Manager(), ID(1), {InstanceID(0), IDOf("missing.assets", 1), IDOf("resources.assets", 77)});
    Manager().SortDependentAssets();
    TestConsoleCapture quiet;
    Manager().PreloadDependencies(ID(2));
    Manager().PreloadDependencies(ID(1));
    EXPECT_EQ(std::vector<int64_t>{}, Loaded());
}

TEST_F(ResourceManagerPreload, AChainLongerThanAStackLoadsToItsEnd)
{
    ASSERT_TRUE(WriteFieldlessObjects(PathOf("chain.assets"), {{200000, TestLoner::GetClassTypeStatic().classID}}));
    const int32_t length = 200000;
    for (int32_t i = 1; i < length; ++i)
        AddDependency(Manager(), -2 * i, {-2 * (i + 1)});
    AddDependency(Manager(), -2 * length, {IDOf("chain.assets", 200000)});
    Manager().SortDependentAssets();
    Manager().PreloadDependencies(-2);
    EXPECT_NE(nullptr, FindRegisteredObject(IDOf("chain.assets", 200000)));
}

namespace
{
class AssetReferenceStorageTest : public testing::Test
{
protected:
    void TearDown() override { m_Keep.DestroyNewObjects(); }

    static InstanceID NewAsset()
    {
        Object* asset = Object::Produce(nullptr, &TestLoner::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault);
        asset->SetIsPersistent(true);
        return asset->GetInstanceID();
    }

    ScopedKeepExistingObjects m_Keep;
    TestConsoleCapture m_Quiet;
};
}

TEST_F(AssetReferenceStorageTest, CountsReferencesAndForgetsTheLastReleased)
{
    AssetReferenceStorage storage(kMemAssetReference);
    storage.Add(5);
    storage.Add(5);
    storage.Add(7);
    EXPECT_EQ(2u, storage.GetReferenceCount(5));
    EXPECT_EQ(2u, storage.GetEntryCount());
    storage.Release(5);
    EXPECT_EQ(1u, storage.GetReferenceCount(5));
    storage.Release(5);
    EXPECT_EQ(0u, storage.GetReferenceCount(5));
    EXPECT_EQ(1u, storage.GetEntryCount());
    // An ID not held is left alone.
    storage.Release(5);
    storage.Release(9);
    EXPECT_EQ(1u, storage.GetEntryCount());
    EXPECT_EQ(1u, storage.GetReferenceCount(7));
}

TEST_F(AssetReferenceStorageTest, AHeldAssetSurvivesUnloadingUntilItsLastReferenceIsReleased)
{
    AssetReferenceStorage& storage = GetAssetReferenceStorage();
    const InstanceID held = NewAsset();
    const InstanceID unheld = NewAsset();
    storage.Add(held);
    storage.Add(held);
    GarbageCollectSharedAssets(false, false);
    EXPECT_NE(nullptr, FindRegisteredObject(held));
    EXPECT_EQ(nullptr, FindRegisteredObject(unheld));

    storage.Release(held);
    GarbageCollectSharedAssets(false, false);
    EXPECT_NE(nullptr, FindRegisteredObject(held));
    storage.Release(held);
    GarbageCollectSharedAssets(false, false);
    EXPECT_EQ(nullptr, FindRegisteredObject(held));
}

TEST_F(AssetReferenceStorageTest, AStorageTakesPartInCollectionsOnlyWhileItLives)
{
    const InstanceID asset = NewAsset();
    {
        AssetReferenceStorage storage(kMemAssetReference);
        storage.Add(asset);
        GarbageCollectSharedAssets(false, false);
        EXPECT_NE(nullptr, FindRegisteredObject(asset));
    }
    GarbageCollectSharedAssets(false, false);
    EXPECT_EQ(nullptr, FindRegisteredObject(asset));
}
