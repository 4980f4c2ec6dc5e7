/*
 * Runs the persistent manager against small files written for each test and checks which files
 * open, how paths and object identities are translated, and what stays loadable once objects are
 * destroyed. A path leads to a stream slot index, and an index with a path ID leads to an instance
 * ID, so most tests obtain IDs first and then ask the manager about them. Asking for an index or
 * an ID can itself create one, which makes the order of calls matter. Console output is captured
 * where the logged text is part of the expectation.
 */
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/File/FileVFS.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace persistent_manager_test;

namespace
{
constexpr int32_t kGameManagerClassID = 9; // abstract

// Gives the exact text of one unload pass, newline included. The tests compare it with the whole
// captured output, so an additional log line during the pass fails them too.
std::string UnloadLine(int unloaded, int kept)
{
    return "Unloading " + std::to_string(unloaded) + " Unused Serialized files (Serialized files now loaded: " + std::to_string(kept) + ")\n";
}
}

class PersistentManagerFiles : public PersistentManagerTest
{
protected:
    // Takes the manager's lock around the lookup and creates a slot for a path not seen before, so
    // a file need not exist to get an index.
    int32_t IndexOf(const std::string& path)
    {
        Manager().Lock(kMutexLock);
        const int32_t index = Manager().GetPathIndex(path, kCreatePathIndex);
        Manager().Unlock(kMutexLock);
        return index;
    }
    // One request for the path's stream: whether it holds a file, and the slot's open result.
    std::pair<bool, int32_t> RequestStream(const std::string& path)
    {
        // IndexOf locks and unlocks by itself, so it runs before the lock is taken here. The slot
        // is held by reference, and its two values are copied out before the unlock.
        const int32_t index = IndexOf(path);
        Manager().Lock(kMutexLock);
        const StreamSlot& slot = Manager().GetStream(index);
        const std::pair<bool, int32_t> result(slot.file != nullptr, slot.openResult);
        Manager().Unlock(kMutexLock);
        return result;
    }
    std::string Unloaded()
    {
        // The capture has to exist before the unload, since the summary line is logged during that
        // call.
        TestConsoleCapture capture;
        Manager().UnloadUnusedStreams();
        return capture.GetText();
    }
};

TEST_F(PersistentManagerFiles, BuiltinResourcesPathInAnyLetterCaseOpensWithTheBuiltinOption)
{
    // One ordinary file serves all cases through a remap. The expected options therefore follow
    // from the path asked for, not from the file that is opened.
    const std::string real = WritePlainNodes("resources", {1});
    struct Case
    {
        const char* path;
        uint32_t options;
    };
    // The last path is a builtin one with a single character added: it must match as a whole, so a
    // path that merely starts with a builtin name gets the plain options.
    const Case kCases[] = {
        {"library/vuzad default resources", serialized_file::kOptionAlwaysSet | serialized_file::kOptionBuiltinResources},
        {"Library/Vuzad Default Resources", serialized_file::kOptionAlwaysSet | serialized_file::kOptionBuiltinResources},
        {"LIBRARY/VUZAD EDITOR RESOURCES", serialized_file::kOptionAlwaysSet | serialized_file::kOptionBuiltinResources},
        {"library/vuzad default resources2", serialized_file::kOptionAlwaysSet},
    };
    for (const Case& test : kCases)
    {
        // A fresh manager each time: the first form given is the slot's path.
        DestroyPersistentManager();
        CreatePathNamePersistentManager();
        Manager().SetPathRemap(test.path, real);
        SerializedFile* file = Manager().GetSerializedFile(test.path, true);
        ASSERT_NE(nullptr, file) << test.path;
        EXPECT_EQ(test.options, file->GetOptions()) << test.path;
    }
}

TEST_F(PersistentManagerFiles, APathKeepsItsFirstRemapUntilTheRemapIsRemoved)
{
    // The two spellings differ only in letter case and name the same entry, so the second call
    // leaves "/first/level0" in place.
    Manager().SetPathRemap("Data/level0", "/first/level0");
    Manager().SetPathRemap("DATA/LEVEL0", "/second/level0");
    EXPECT_STREQ("/first/level0", Manager().ResolvePath("data/Level0").c_str());
    Manager().SetPathRemap("data/level0", "");
    // Without a remap the path resolves to its absolute form, and the entry is free to take the
    // target refused before.
    EXPECT_STREQ(PathToAbsolutePath("data/level0").c_str(), Manager().ResolvePath("data/level0").c_str());
    Manager().SetPathRemap("data/level0", "/second/level0");
    EXPECT_STREQ("/second/level0", Manager().ResolvePath("data/level0").c_str());
}

TEST_F(PersistentManagerFiles, AFailedOpenIsRetriedOnEveryRequestAndKeepsItsCode)
{
    serialized_file_test::FileLayout newer;
    newer.version = 21;
    const std::string path = Write(serialized_file_test::Build(newer));
    {
        TestConsoleCapture capture;
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_EQ(std::make_pair(false, int32_t(serialized_file::kLoadNewerVersion)), RequestStream(path));
        EXPECT_EQ(nullptr, Manager().GetSerializedFile(path, true));
        // Three requests were made, two through RequestStream and one through GetSerializedFile.
        // One message for each shows that the failure isn't answered from the slot's stored
        // result.
        EXPECT_EQ(3u, Count(capture.GetText(), "serialized with a newer version of Vuzad"));
    }
    // A readable file takes the place of the rejected one. The next request picks it up with no
    // reset of the slot in between.
    WritePlainNodes("level0", {1});
    EXPECT_EQ(std::make_pair(true, int32_t(serialized_file::kLoadSucceeded)), RequestStream(path));
    EXPECT_NE(nullptr, Manager().GetSerializedFile(path, true));
}

TEST_F(PersistentManagerFiles, UnloadingUnusedStreamsKeepsFilesOfDestroyedObjects)
{
    EXPECT_EQ(UnloadLine(0, 0), Unloaded());

    const std::string level = WritePlainNodes("level0", {1, 2});
    const std::string shared = WritePlainNodes("sharedassets0.assets", {3});
    ASSERT_EQ(0, Manager().LoadFileCompletely(level));
    ASSERT_EQ(0, Manager().LoadFileCompletely(shared));
    // Only "level0" loses an object. The next pass thus unloads "sharedassets0.assets" and keeps
    // "level0", giving 1 and 1, and a repeated pass finds nothing more to unload.
    SerializeTestNode* destroyed = Registered(IDOf("level0", 1));
    ASSERT_NE(nullptr, destroyed);
    DestroySingleObject(destroyed);

    EXPECT_EQ(UnloadLine(1, 1), Unloaded());
    EXPECT_EQ(UnloadLine(0, 1), Unloaded());
    // A stream unloaded with its list is unused again.
    Manager().UnloadStream(level, true);
    EXPECT_EQ(UnloadLine(0, 0), Unloaded());
}

TEST_F(PersistentManagerFiles, LocalFileIDsResolveThroughTheFilesExternals)
{
    // The two references make the externals of "scene", in this order: local file index 0 is the
    // file itself, 1 is "first" and 2 is "second".
    const std::string scene = WriteNodes("scene", {Node{3, Ref{"first", 5}, Ref{"second", 6}, {}}});
    ASSERT_NE(nullptr, Manager().GetSerializedFile(scene, true));
    ASSERT_EQ(2u, Manager().GetSerializedFile(scene, true)->GetExternalCount());
    const int32_t sceneIndex = IndexOf(scene);
    struct Case
    {
        LocalFileObjectID local;
        InstanceID expected;
    };
    // An ID comes back for {2, 5} although nothing was written for "second": resolving doesn't
    // check that the object exists. Index 3 lies past the two externals, -1 is below the range,
    // and path ID 0 refers to no object, so these give no ID.
    const Case kCases[] = {
        {{0, 3}, IDOf("scene", 3)},
        {{1, 5}, IDOf("first", 5)},
        {{2, 6}, IDOf("second", 6)},
        {{2, 5}, IDOf("second", 5)},
        {{3, 5}, kInstanceIDNone},
        {{-1, 5}, kInstanceIDNone},
        {{1, 0}, kInstanceIDNone},
    };
    for (const Case& test : kCases)
    {
        InstanceID id = -1;
        Manager().LocalFileObjectIDToInstanceID(sceneIndex, test.local, id);
        EXPECT_EQ(test.expected, id) << test.local.localFileIndex << ", " << test.local.pathID;
    }
    // Another file's local IDs are its own: "scene" is no file of "first".
    InstanceID id = -1;
    Manager().LocalFileObjectIDToInstanceID(IndexOf(PathOf("first")), LocalFileObjectID{1, 5}, id);
    EXPECT_EQ(kInstanceIDNone, id);
}

TEST_F(PersistentManagerFiles, ReferencesAreWrittenRelativeToTheWriteNameSpace)
{
    // These IDs are identities only; none of the files is written before they are asked for.
    const InstanceID own = IDOf("level0", 4);
    const InstanceID shared = IDOf("shared.assets", 9);
    const InstanceID third = IDOf("third", 2);
    const InstanceID builtin = Manager().GetInstanceIDFromPathAndFileID(serialized_file::kDefaultResourcesPath, 12000);
    // Starts at 7 so that the zeros below must have been written by the call. Outside a write
    // scope there is no file to be relative to, so even a known ID gives {0, 0}.
    LocalFileObjectID local{7, 7};
    Manager().InstanceIDToLocalFileObjectID(shared, local);
    EXPECT_EQ(0, local.localFileIndex);
    EXPECT_EQ(0, local.pathID);

    SerializedFileWriter writer;
    {
        PersistentManager::WriteNameSpaceScope scope(Manager(), PathOf("level0"), writer);
        struct Case
        {
            InstanceID id;
            LocalFileObjectID expected;
        };
        // An external gets its index at first use: shared takes 1, third 2, and shared keeps 1
        // when asked for again, so builtin gets 3. The file being written is 0. The negative ID
        // belongs to no stored object and gives {0, 0}, adding no external.
        const Case kCases[] = {
            {own, {0, 4}},
            {shared, {1, 9}},
            {third, {2, 2}},
            {shared, {1, 9}},
            {builtin, {3, 12000}},
            {kInstanceIDNone, {0, 0}},
            {-12, {0, 0}},
        };
        for (const Case& test : kCases)
        {
            Manager().InstanceIDToLocalFileObjectID(test.id, local);
            EXPECT_EQ(test.expected.localFileIndex, local.localFileIndex) << test.id;
            EXPECT_EQ(test.expected.pathID, local.pathID) << test.id;
        }
    }
    Manager().InstanceIDToLocalFileObjectID(shared, local);
    EXPECT_EQ(0, local.pathID);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(writer.Write(bytes));
    // Reading the bytes back shows that the scope recorded the externals in the writer. Local
    // index n is external n - 1, so the builtin file, index 3 above, is external 2.
    const Opened written = Open(std::vector<uint8_t>(bytes.begin(), bytes.end()), serialized_file::kOptionAlwaysSet);
    ASSERT_EQ(3u, written->GetExternalCount());
    EXPECT_STREQ(PathOf("shared.assets").c_str(), written->GetExternal(0).pathName.c_str());
    EXPECT_STREQ(PathOf("third").c_str(), written->GetExternal(1).pathName.c_str());
    EXPECT_EQ(0, written->GetExternal(1).type);
    EXPECT_EQ(GUID(), written->GetExternal(1).guid);
    EXPECT_STREQ(serialized_file::kDefaultResourcesPath, written->GetExternal(2).pathName.c_str());
    EXPECT_EQ(serialized_file::kDefaultResourcesGUID, written->GetExternal(2).guid);
}

TEST_F(PersistentManagerFiles, OnlyObjectsOfProducibleClassesInOpenFilesAreAvailable)
{
    WritePlainNodes("level0", {1});
    // The class is known but abstract. Its type can still be looked up below, while the object
    // counts as unavailable because no instance can be produced.
    WriteObjectsOfClass("managers", kGameManagerClassID, {1});
    EXPECT_TRUE(Manager().IsObjectAvailable(IDOf("level0", 1)));
    EXPECT_EQ(&SerializeTestNode::GetClassTypeStatic(), Manager().GetClassTypeFromInstanceID(IDOf("level0", 1)));
    EXPECT_FALSE(Manager().IsObjectAvailable(IDOf("level0", 2)));
    EXPECT_FALSE(Manager().IsObjectAvailable(IDOf("managers", 1)));
    EXPECT_NE(nullptr, Manager().GetClassTypeFromInstanceID(IDOf("managers", 1)));
    EXPECT_FALSE(Manager().IsObjectAvailable(IDOf("missing", 1)));
    EXPECT_EQ(nullptr, Manager().GetClassTypeFromInstanceID(IDOf("missing", 1)));
    EXPECT_FALSE(Manager().IsObjectAvailable(-4));
}

TEST_F(PersistentManagerFiles, AnObjectDestroyedFromItsFileIsNeverReadAgain)
{
    const std::string path = WritePlainNodes("level0", {1, 2});
    ASSERT_EQ(0, Manager().LoadFileCompletely(path));
    const InstanceID first = IDOf("level0", 1);
    ASSERT_NE(nullptr, Registered(first));
    EXPECT_TRUE(Registered(first)->IsPersistent());
    DestroySingleObject(Registered(first));

    // The identity is forgotten; a new ID for the same object finds it destroyed.
    EXPECT_FALSE(Manager().IsObjectAvailable(first));
    // The old mapping is gone and IDs only grow, so the number isn't reused: had the highest ID
    // been 4, this one would be 6.
    const InstanceID again = IDOf("level0", 1);
    EXPECT_NE(first, again);
    EXPECT_FALSE(Manager().IsObjectAvailable(again));
    // Each way of loading is tried in turn. Leaving the object out isn't an error, so the file
    // loads still return 0, and the empty activation queue shows that nothing was read and left
    // waiting.
    EXPECT_EQ(nullptr, PPtrBase::Resolve(again));
    Manager().LoadObjects(&again, 1, nullptr, false, kLockFlagNone);
    const int64_t pathIDs[] = {1};
    EXPECT_EQ(0, Manager().LoadFileCompletelyThreaded(path, pathIDs, nullptr, 1, kLoadFileDefault, nullptr, kLockFlagNone));
    EXPECT_EQ(0, Manager().LoadFileCompletely(path));
    EXPECT_EQ(0u, Manager().GetActivationQueueSize());
    EXPECT_EQ(nullptr, FindRegisteredObject(again));
    EXPECT_NE(nullptr, Registered(IDOf("level0", 2)));

    dynamic_array<int64_t> loadable(kMemTempAlloc);
    Manager().GetLoadableObjectIDs(path, loadable);
    ASSERT_EQ(1u, loadable.size());
    EXPECT_EQ(2, loadable[0]);
}

TEST_F(PersistentManagerFiles, ObjectsDestroyedFromTheirFileInAnyOrderAreAllLeftOutOfLoads)
{
    const std::string path = WritePlainNodes("level0", {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(0, Manager().LoadFileCompletely(path));
    // The order is deliberately unsorted: 2 comes before the 5 already recorded, and 4 falls
    // between the two.
    for (const int64_t pathID : {5, 2, 4})
    {
        ASSERT_NE(nullptr, Registered(IDOf("level0", pathID)));
        DestroySingleObject(Registered(IDOf("level0", pathID)));
    }
    // Marking an object already destroyed from its file again changes nothing.
    Manager().MarkObjectUnpersistentOnDisk(IDOf("level0", 2));
    // Object 6 is marked without being destroyed in memory; the mark alone takes it out of later
    // loads.
    Manager().MarkObjectUnpersistentOnDisk(IDOf("level0", 6));

    dynamic_array<int64_t> loadable(kMemTempAlloc);
    Manager().GetLoadableObjectIDs(path, loadable);
    EXPECT_EQ((std::vector<int64_t>{1, 3}), std::vector<int64_t>(loadable.begin(), loadable.end()));
    for (const int64_t pathID : {2, 4, 5, 6})
        EXPECT_FALSE(Manager().IsObjectAvailable(IDOf("level0", pathID))) << pathID;
    EXPECT_TRUE(Manager().IsObjectAvailable(IDOf("level0", 3)));
}

// The loadable objects are appended after what the arrays hold, with their classes in the same
// order, whether or not an object of the file was destroyed from it.
TEST_F(PersistentManagerFiles, LoadableObjectIDsAndClassesAreAppendedWithOrWithoutDestroyedObjects)
{
    const std::string path = WritePlainNodes("level0", {1, 2, 3, 4});
    const ClassType* node = &SerializeTestNode::GetClassTypeStatic();
    struct Case
    {
        int64_t destroyed;
        std::vector<int64_t> loadable;
    };
    // Both cases share one manager and file, and a destruction lasts, so the case that destroys
    // nothing has to come first. A destroyed value of 0 means none, as the path IDs here start at
    // 1.
    for (const Case& test : {Case{0, {1, 2, 3, 4}}, Case{3, {1, 2, 4}}})
    {
        if (test.destroyed != 0)
        {
            // The object must be in memory before it can be destroyed. The first case skips this,
            // so its list is obtained without loading any objects.
            ASSERT_EQ(0, Manager().LoadFileCompletely(path));
            DestroySingleObject(Registered(IDOf("level0", test.destroyed)));
        }
        dynamic_array<int64_t> pathIDs(kMemTempAlloc);
        // 99 is no path ID of the file. Finding it still in front shows that the call appends
        // instead of clearing the array.
        pathIDs.push_back(99);
        Manager().GetLoadableObjectIDs(path, pathIDs);
        std::vector<int64_t> expected = {99};
        expected.insert(expected.end(), test.loadable.begin(), test.loadable.end());
        EXPECT_EQ(expected, std::vector<int64_t>(pathIDs.begin(), pathIDs.end())) << test.destroyed;

        dynamic_array<int64_t> withClasses(kMemTempAlloc);
        dynamic_array<const ClassType*> classes(kMemTempAlloc);
        withClasses.push_back(99);
        // The null pairs with the 99, keeping both arrays equally long so that entry i of one
        // belongs to entry i of the other.
        classes.push_back(nullptr);
        Manager().GetLoadableObjectIDs(path, withClasses, classes);
        EXPECT_EQ(expected, std::vector<int64_t>(withClasses.begin(), withClasses.end())) << test.destroyed;
        std::vector<const ClassType*> expectedClasses(expected.size(), node);
        expectedClasses[0] = nullptr;
        EXPECT_EQ(expectedClasses, std::vector<const ClassType*>(classes.begin(), classes.end())) << test.destroyed;
    }
}
