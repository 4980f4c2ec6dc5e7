/*
 * Writes small serialized files, loads them through a PersistentManager and checks what becomes of
 * the objects. The threaded loads leave objects they have read in the manager's activation queue.
 * Integration then registers them, either all together, one at a time under the integration lock,
 * or through an AwakeFromLoadQueue that the caller drains. The tests therefore look at two places
 * in turn, the queue after a load and the registry after integration. Where a test loads the same
 * file again, it first calls DestroyLoadedObjects, because a load skips objects that are still
 * registered or queued.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/Serialize/PersistentManagerHooks.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

using namespace persistent_manager_test;

// A class that hosts a managed object, and one standing for the script class (its class ID).
class PersistentManagerTestHost : public Object
{
    VZ_DECLARE_OBJECT_CLASS(PersistentManagerTestHost, Object)
    explicit PersistentManagerTestHost(MemLabelId label)
        : Object(label)
    {
    }
};
// Stands in for a script that hosts can name, and counts its reads so that a test can tell whether
// it was read before a host was bound to it, and whether it was read again later.
class PersistentManagerTestScript : public Object
{
    VZ_DECLARE_OBJECT_CLASS(PersistentManagerTestScript, Object)
    explicit PersistentManagerTestScript(MemLabelId label)
        : Object(label)
    {
    }
    void DidReloadFromFile() override { ++reads; }

    // 0 means produced but not yet read; a value above 1 would mean that the same object was read
    // twice.
    int reads = 0;
};
VZ_DEFINE_OBJECT_CLASS(PersistentManagerTestHost)
VZ_DEFINE_OBJECT_CLASS(PersistentManagerTestScript)

void PersistentManagerTestHost::RegisterClass(const ClassRegistration& row)
{
    // The getter returns null because these tests need no managed object; it is the presence of
    // the attribute that marks the class as a host.
    static const ManagedObjectHostAttribute kHost = {[](Object*) { return static_cast<IManagedObjectHost*>(nullptr); }};
    // The registration takes this table by pointer, so the table and the attribute it points to
    // are static and outlive the call.
    static const TypeAttribute kAttributes[] = {{GetManagedObjectHostAttributeKind().GetAttributeType(), &kHost}};
    ClassTypeRegistration registration = MakeObjectClassRegistration<PersistentManagerTestHost>(row, false);
    registration.fields.attributes = kAttributes;
    registration.fields.attributeCount = 1;
    RegisterClassType(registration);
}

void PersistentManagerTestScript::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<PersistentManagerTestScript>(row, false));
}

namespace
{
// Registered once the registry exists and before the test environment numbers the classes.
StaticInitCleanupRegistration s_TestClasses(
    [](void*) {
        PersistentManagerTestHost::RegisterClass({"Tests", "PersistentManagerTestHost", 1998000101, ""});
        PersistentManagerTestScript::RegisterClass({"Tests", "PersistentManagerTestScript", 115, ""});
    },
    nullptr, 1);

// Counted in the captured console text: the test that provokes the recursion expects it once, the
// tests of legal loads expect it zero times.
constexpr char kRecursionError[] = "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# "
                                   "classes may not load objects either. See stacktrace.)";
}

// Adds a shorthand for the call most tests here start from, a whole-file load that leaves its
// objects queued.
class PersistentManagerLoading : public PersistentManagerTest
{
protected:
    // Returns 0 on success. The objects are read but not registered, so the caller still has to
    // integrate or extract them.
    int32_t LoadThreaded(const std::string& path, int32_t options, dynamic_array<InstanceID>* ids = nullptr, LoadProgress* progress = nullptr)
    {
        // A null path ID list with the count -1 asks for the whole file; the tests that choose
        // path IDs call the manager directly with a list and its length.
        return Manager().LoadFileCompletelyThreaded(path, nullptr, ids, -1, options, progress, kLockFlagNone);
    }
};

// Covers the unthreaded load, which integrates before it returns, and shows that a reference into
// another file stays an ID until it is dereferenced.
TEST_F(PersistentManagerLoading, AWholeFileLoadsIntoLinkedObjectsAndOtherFilesLoadOnDereference)
{
    // Node 1 refers strongly to node 2, weakly to object 5 of the second file, and has nodes 2 and
    // 3 as children; node 2 refers back to 1, so the file contains a cycle.
    const std::string level = WriteNodes(
        "level0", {Node{1, Ref{"", 2}, Ref{"sharedassets0.assets", 5}, {Ref{"", 2}, Ref{"", 3}}}, Node{2, Ref{"", 1}, {}, {}}, Node{3, {}, {}, {}}});
    WritePlainNodes("sharedassets0.assets", {5});
    ASSERT_EQ(0, Manager().LoadFileCompletely(level));
    // Nothing is left queued, so the look-ups below can go straight to the registry.
    EXPECT_EQ(0u, Manager().GetActivationQueueSize());

    SerializeTestNode* first = Registered(IDOf("level0", 1));
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_EQ(IDOf("level0", 2), first->strong.GetInstanceID());
    ASSERT_EQ(2u, first->children.size());
    EXPECT_EQ(Registered(IDOf("level0", 3)), first->children[1].Get());
    EXPECT_EQ(first, Registered(IDOf("level0", 2))->strong.Get());

    const InstanceID shared = IDOf("sharedassets0.assets", 5);
    EXPECT_EQ(shared, first->weak.GetInstanceID());
    // The reference has its ID, yet its target is not in memory. Availability only says that the
    // object could be loaded, so these two checks must come before the Get below, which loads it.
    EXPECT_EQ(nullptr, FindRegisteredObject(shared));
    EXPECT_TRUE(Manager().IsObjectAvailable(shared));
    Object* loaded = first->weak.Get();
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(loaded, FindRegisteredObject(shared));
    // The load started by the dereference also registers its object at once and leaves no queue
    // entry behind.
    EXPECT_EQ(0u, Manager().GetActivationQueueSize());
}

// With preallocation an object's ID is computed from its path ID inside one reserved range; when
// the path IDs do not suit a range, the objects get consecutive IDs instead.
TEST_F(PersistentManagerLoading, PreallocatedIDsComeFromOneRangeOnlyWhenThePathIDsAreSmall)
{
    struct Case
    {
        // The first path ID is small or negative and the second decides most cases, so the
        // expectations below are written in terms of the second.
        std::initializer_list<int64_t> pathIDs;
        bool range;
    };
    const Case kCases[] = {
        {{1, 7}, true},
        {{1, int64_t(1) << 40}, false}, // a range this large would overflow the IDs
        {{1, 1000}, false},             // far sparser than the objects
        {{-3, 7}, false},               // below the range's first ID
    };
    int file = 0;
    for (const Case& test : kCases)
    {
        const std::string name = "file" + std::to_string(file++);
        const std::string path = WritePlainNodes(name, test.pathIDs);
        // Taken before the load, because new IDs are handed out above the highest one in use and
        // the expected values are offsets from it.
        const InstanceID highest = Manager().GetRemapper().GetHighestInstanceID();
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        ASSERT_EQ(0, LoadThreaded(path, kLoadFilePreallocateIDs, &ids));
        ASSERT_EQ(2u, ids.size());
        // An initializer_list has no index operator, hence the step from begin().
        const int64_t second = *(test.pathIDs.begin() + 1);
        // IDs advance in steps of two. With H as the highest ID, path ID 7 lands at H + 2 + 14 = H
        // + 16 in a range.
        if (test.range)
            EXPECT_EQ(highest + 2 + 2 * second, ids[1]) << name;
        else
        {
            // Without a range the path IDs play no part: the first object gets H + 2 and the
            // second H + 4, even for path ID 1000.
            EXPECT_EQ(highest + 2, ids[0]) << name;
            EXPECT_EQ(highest + 4, ids[1]) << name;
        }
        EXPECT_EQ(2u, Manager().IntegrateAllThreadedObjects());
        for (InstanceID id : ids)
        {
            ASSERT_NE(nullptr, Registered(id)) << name;
            // Objects loaded under preallocated IDs count as not persistent, with or without a
            // range, unlike those of a plain load.
            EXPECT_FALSE(Registered(id)->IsPersistent()) << name;
        }
    }
}

// Compares the same load with and without the flag that pulls in referenced objects, and follows
// the references over two steps.
TEST_F(PersistentManagerLoading, ReferencedObjectsAreReadBeforeTheLoadReturnsWhenTheyLoadAtOnce)
{
    // The chain is level0:1 to shared:5 to shared:6. The last link is a weak reference, so both
    // kinds are followed.
    const std::string level = WriteNodes("level0", {Node{1, Ref{"shared", 5}, {}, {}}});
    WriteNodes("shared", {Node{5, {}, Ref{"shared", 6}, {}}, Node{6, {}, {}, {}}});
    const InstanceID target = IDOf("shared", 5);
    ASSERT_EQ(0, LoadThreaded(level, kLoadFileDefault));
    // By default the target is not even produced, and integration below finds just the one object
    // of the file.
    EXPECT_EQ(nullptr, Manager().FindInActivationQueue(target));
    EXPECT_EQ(1u, Manager().IntegrateAllThreadedObjects());
    // Without this the next load would find node 1 registered and skip it, and its references
    // would not be followed.
    DestroyLoadedObjects();

    ASSERT_EQ(0, LoadThreaded(level, kLoadFileReferencesImmediately));
    // The target must be read, not merely produced, by the time the load returns; the same holds
    // for the object the target refers to.
    EXPECT_NE(nullptr, Manager().FindReadInActivationQueue(target));
    EXPECT_NE(nullptr, Manager().FindReadInActivationQueue(IDOf("shared", 6)));
    // Three objects: node 1 of the level and objects 5 and 6 of the other file.
    EXPECT_EQ(3u, Manager().IntegrateAllThreadedObjects());
    ASSERT_NE(nullptr, Registered(target));
    EXPECT_EQ(IDOf("shared", 6), Registered(target)->weak.GetInstanceID());
    // The flag is the load's own.
    DestroyLoadedObjects();
    // A plain load after the flagged one must again leave the target alone, so the flag may not
    // linger in the manager.
    ASSERT_EQ(0, LoadThreaded(level, kLoadFileDefault));
    EXPECT_EQ(nullptr, Manager().FindInActivationQueue(target));
}

// A raw pointer needs an address as soon as it is read, unlike a reference that can stay an ID.
// The target is therefore produced as an object without its data and filled in at its own turn.
TEST_F(PersistentManagerLoading, PointerReferencesOfObjectsBeingReadAreProducedNotRead)
{
    // Node 1 is read first and holds a pointer to node 2, which must not be read in the middle of 1.
    const std::string level = WriteNodes("level0", {Node{1, {}, {}, {}, 2}, Node{2, {}, {}, {}, 1}});
    // Starts before the load, since a recursion error would be logged during it.
    TestConsoleCapture capture;
    ASSERT_EQ(0, Manager().LoadFileCompletely(level));
    SerializeTestNode* first = Registered(IDOf("level0", 1));
    SerializeTestNode* second = Registered(IDOf("level0", 2));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // The two nodes point at each other, so whichever is read first needs an object whose data has
    // not been read yet. Equal pointers show that the later read filled that same object and did
    // not create a second one.
    EXPECT_EQ(second, first->owner);
    EXPECT_EQ(first, second->owner);
    EXPECT_EQ(0u, Count(capture.GetText(), kRecursionError));
    EXPECT_EQ(0u, Manager().GetActivationQueueSize());
}

// A dereference that would start a load inside a running one is refused: it gives null, logs the
// error once and leaves no trace of its target.
TEST_F(PersistentManagerLoading, DereferencingWhileAnObjectIsReadLogsTheRecursionAndGivesNull)
{
    const std::string level = WriteNodes("level0", {Node{1, Ref{"", 2}, {}, {}}, Node{2, {}, {}, {}}});
    WritePlainNodes("other", {7});
    // Passed to the hook as its data pointer, because a lambda without captures is needed to
    // convert to a plain function pointer.
    struct Probe
    {
        InstanceID producedDuringRead;
        InstanceID dereferenced;
        // Starts as a non-null dummy that is never dereferenced. A null result then proves that
        // the hook ran and that Get returned null, which a null start value could not.
        Object* result = reinterpret_cast<Object*>(1);
    } probe{IDOf("level0", 2), IDOf("other", 7)};
    // The hook stands for a managed constructor that loads an object.
    Manager().SetObjectCreatedHook(
        [](void* data, InstanceID id, const ClassType*, Object&, InstanceID, Object*) {
            Probe& state = *static_cast<Probe*>(data);
            // Reacts to node 2 alone, so there is one dereference and exactly one expected
            // message, although the hook also runs for other objects.
            if (id == state.producedDuringRead)
                state.result = PPtr<Object>(state.dereferenced).Get();
        },
        &probe);
    TestConsoleCapture capture;
    // References load at once here, so node 1's reference to node 2 is followed during the load.
    ASSERT_EQ(0, LoadThreaded(level, kLoadFileReferencesImmediately));
    EXPECT_EQ(nullptr, probe.result);
    EXPECT_EQ(1u, Count(capture.GetText(), kRecursionError));
    // The refused target must be neither registered nor queued, otherwise a half-started load
    // would remain behind.
    EXPECT_EQ(nullptr, FindRegisteredObject(probe.dereferenced));
    EXPECT_EQ(nullptr, Manager().FindInActivationQueue(probe.dereferenced));
    // The hook holds the address of the local probe, so it is removed before that goes out of
    // scope.
    Manager().SetObjectCreatedHook(nullptr, nullptr);
    // The refusal does not harm the outer load: both nodes of the level still integrate.
    EXPECT_EQ(2u, Manager().IntegrateAllThreadedObjects());
}

// Covers two ways for a class to be missing, each with its own message: a class ID that can be
// named but not produced, and one for which there is no type.
TEST_F(PersistentManagerLoading, AnUnproducibleClassIsReportedForEveryObjectAndStaysAbsent)
{
    struct Case
    {
        int32_t classID;
        const char* message;
    };
    const Case kCases[] = {
        {9,
         "Could not produce class with ID 9.\nThis could be caused by a class being stripped from the build even though it is needed. Try "
         "disabling 'Strip Engine Code' in Player Settings."},
        {1998999999, "Could not produce class with NULL type."},
    };
    for (const Case& test : kCases)
    {
        const std::string name = "class" + std::to_string(test.classID);
        // Two objects of the same class are written so that a report per class, giving one
        // message, can be told from a report per object, giving two.
        WriteObjectsOfClass(name, test.classID, {1, 2});
        const InstanceID ids[] = {IDOf(name, 1), IDOf(name, 2)};
        TestConsoleCapture capture;
        Manager().LoadObjects(ids, 2, nullptr, true, kLockFlagNone);
        // Counted before the Resolve below, so anything that a second attempt logs does not enter
        // the count.
        EXPECT_EQ(2u, Count(capture.GetText(), test.message)) << test.classID;
        EXPECT_EQ(0u, Manager().GetActivationQueueSize());
        EXPECT_EQ(nullptr, FindRegisteredObject(ids[0]));
        // Dereferencing tries again and still gives null; the failed batch leaves no placeholder
        // that could be returned.
        EXPECT_EQ(nullptr, PPtrBase::Resolve(ids[1]));
    }
}

// Sets up one object in each state, registered, queued, unread and missing, and passes them to one
// batch.
TEST_F(PersistentManagerLoading, BatchesSkipLoadedObjectsButCountThemInTheProgress)
{
    const std::string level = WritePlainNodes("level0", {1, 2, 3, 4});
    const InstanceID registered = IDOf("level0", 1);
    // Resolving object 1 loads and registers it, while the threaded load below reads object 2 and
    // leaves it in the queue.
    ASSERT_NE(nullptr, PPtrBase::Resolve(registered));
    const int64_t queuedPath[] = {2};
    ASSERT_EQ(0, Manager().LoadFileCompletelyThreaded(level, queuedPath, nullptr, 1, kLoadFileDefault, nullptr, kLockFlagNone));
    Object* queued = Manager().FindReadInActivationQueue(IDOf("level0", 2));
    ASSERT_NE(nullptr, queued);

    float progressValue = 0;
    // The second argument scales the result: with 5 of 5 objects done the value is 1 * 0.5 = 0.5.
    LoadProgress progress(&progressValue, 0.5f);
    // The caller sets the total for a batch. It covers every listed ID, including those that will
    // be skipped and the one whose file does not exist.
    progress.total = 5;
    std::vector<Object*> reported;
    progress.AddCallback([](void* data, Object& object) { static_cast<std::vector<Object*>*>(data)->push_back(&object); }, &reported);
    // Deliberately not in path ID order, so that the order of the reports below shows the sorting.
    const InstanceID ids[] = {IDOf("level0", 4), registered, IDOf("level0", 2), IDOf("level0", 3), IDOf("missing", 1)};
    Manager().LoadObjects(ids, 5, &progress, true, kLockFlagNone);
    // Two objects are read, two are skipped and one is missing, yet all five count; otherwise the
    // progress would never reach its end.
    EXPECT_EQ(5, progress.done);
    EXPECT_FLOAT_EQ(0.5f, progressValue);
    // Sorted by path ID; the skipped ones are not reported.
    ASSERT_EQ(2u, reported.size());
    EXPECT_EQ(IDOf("level0", 3), reported[0]->GetInstanceID());
    EXPECT_EQ(IDOf("level0", 4), reported[1]->GetInstanceID());
    // The same pointer as before the batch: the queued object was kept and not read into a new
    // one.
    EXPECT_EQ(queued, Manager().FindReadInActivationQueue(IDOf("level0", 2)));
    // Object 2 from the earlier load plus 3 and 4 from the batch; object 1 was registered before.
    EXPECT_EQ(3u, Manager().IntegrateAllThreadedObjects());

    // An empty batch loads and counts nothing.
    Manager().LoadObjects(ids, 0, &progress, true, kLockFlagNone);
    // The progress object is reused on purpose, so a change from 5 would show that the empty batch
    // had counted something.
    EXPECT_EQ(5, progress.done);
    EXPECT_EQ(0u, Manager().GetActivationQueueSize());
}

// A whole-file load skips the objects already registered or queued (their IDs are reported as
// 0) and loads the others, whose IDs are new or were handed out before their load.
TEST_F(PersistentManagerLoading, WholeFileLoadsSkipLoadedObjectsAndReportTheIDsOfTheOthers)
{
    const std::string level = WritePlainNodes("level0", {1, 2, 3, 4, 5});
    const InstanceID registered = IDOf("level0", 1);
    ASSERT_NE(nullptr, PPtrBase::Resolve(registered));
    const int64_t queuedPath[] = {2};
    ASSERT_EQ(0, Manager().LoadFileCompletelyThreaded(level, queuedPath, nullptr, 1, kLoadFileDefault, nullptr, kLockFlagNone));
    Object* queued = Manager().FindReadInActivationQueue(IDOf("level0", 2));
    ASSERT_NE(nullptr, queued);
    // Asking for the ID assigns it without loading the object. The load below must keep this ID
    // and not give object 4 a new one.
    const InstanceID handedOut = IDOf("level0", 4);

    dynamic_array<InstanceID> ids(kMemTempAlloc);
    // A leftover entry, which must be gone afterwards: the load replaces the contents of the array
    // and does not append.
    ids.push_back(7);
    ASSERT_EQ(0, LoadThreaded(level, kLoadFileDefault, &ids));
    // One entry per object in the file's order, so a caller can match them by position; the zeros
    // for 1 and 2 hold their places.
    const std::vector<InstanceID> expected = {kInstanceIDNone, kInstanceIDNone, IDOf("level0", 3), handedOut, IDOf("level0", 5)};
    EXPECT_EQ(expected, std::vector<InstanceID>(ids.begin(), ids.end()));
    EXPECT_EQ(queued, Manager().FindReadInActivationQueue(IDOf("level0", 2)));
    // Object 2 was queued by the first load and 3, 4 and 5 by the second; object 1 is already
    // registered.
    EXPECT_EQ(4u, Manager().IntegrateAllThreadedObjects());
    for (const int64_t pathID : {1, 2, 3, 4, 5})
        EXPECT_NE(nullptr, FindRegisteredObject(IDOf("level0", pathID))) << pathID;
}

// The list may come in an order other than the file's, so the record for each ID has to be looked
// up and not assumed from its position.
TEST_F(PersistentManagerLoading, AWholeFileLoadOfChosenPathIDsReadsEachFromItsOwnRecordAndSkipsThoseTheFileLacks)
{
    // The path IDs in the file's order, and out of it; 99 names no object of the file.
    const std::vector<std::pair<std::string, std::vector<int64_t>>> cases = {{"ascending", {2, 7, 99}}, {"unordered", {7, 99, 2}}};
    for (const auto& [name, pathIDs] : cases)
    {
        // Each node refers to another, so that its data tells which record it was read from.
        const std::string path = WriteNodes(name, {Node{2, Ref{"", 4}, {}, {}}, Node{4, Ref{"", 7}, {}, {}}, Node{7, Ref{"", 2}, {}, {}}});
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        ASSERT_EQ(0, Manager().LoadFileCompletelyThreaded(path, pathIDs.data(), &ids, 3, kLoadFileDefault, nullptr, kLockFlagNone)) << name;
        // The reported IDs match the request, three entries, while the queue below holds just the
        // two objects that exist.
        EXPECT_EQ(3u, ids.size()) << name;
        EXPECT_EQ(2u, Manager().GetActivationQueueSize()) << name;
        EXPECT_EQ(nullptr, Manager().FindInActivationQueue(IDOf(name, 99))) << name;
        EXPECT_EQ(2u, Manager().IntegrateAllThreadedObjects()) << name;
        SerializeTestNode* seventh = Registered(IDOf(name, 7));
        SerializeTestNode* second = Registered(IDOf(name, 2));
        ASSERT_NE(nullptr, seventh) << name;
        ASSERT_NE(nullptr, second) << name;
        // Node 7 refers to 2 and node 2 to 4. Had 7 been read from the record of 4, for example,
        // it would refer to itself.
        EXPECT_EQ(IDOf(name, 2), seventh->strong.GetInstanceID()) << name;
        EXPECT_EQ(IDOf(name, 4), second->strong.GetInstanceID()) << name;
        // Node 4 is referred to by node 2 but was not asked for, and a default load does not
        // follow the reference.
        EXPECT_EQ(nullptr, FindRegisteredObject(IDOf(name, 4))) << name;
    }
}

// Runs the same check on both loading paths, the whole file and the batch, because each has to
// notice the abort between two objects.
TEST_F(PersistentManagerLoading, AbortingStopsBetweenObjectsAndLeavesTheRestUnread)
{
    const std::string level = WritePlainNodes("level0", {1, 2, 3, 4});
    // The callback runs after an object has been read, so the abort is raised with object 1
    // complete and object 2 not yet started.
    const auto abortAfterFirst = [](void* data, Object&) { static_cast<PersistentManager*>(data)->SetAbortLoading(true); };
    for (const bool batch : {false, true})
    {
        LoadProgress progress;
        progress.AddCallback(abortAfterFirst, &Manager());
        if (batch)
        {
            progress.total = 4;
            const InstanceID ids[] = {IDOf("level0", 1), IDOf("level0", 2), IDOf("level0", 3), IDOf("level0", 4)};
            Manager().LoadObjects(ids, 4, &progress, true, kLockFlagNone);
        }
        else
        {
            ASSERT_EQ(0, LoadThreaded(level, kLoadFileDefault, nullptr, &progress));
        }
        EXPECT_EQ(1, progress.done) << batch;
        EXPECT_NE(nullptr, Manager().FindReadInActivationQueue(IDOf("level0", 1))) << batch;
        // The rest must be absent from the queue altogether; an entry that was produced but never
        // read would otherwise be left for integration.
        for (int64_t pathID = 2; pathID <= 4; ++pathID)
            EXPECT_EQ(nullptr, Manager().FindInActivationQueue(IDOf("level0", pathID))) << batch << " " << pathID;
        // Cleared by hand so that the second round starts with the flag down.
        Manager().SetAbortLoading(false);
        EXPECT_EQ(1u, Manager().IntegrateAllThreadedObjects());
        DestroyLoadedObjects();
    }
}

// Takes the objects out of the queue in two ways, one singly and the other two together, and
// checks that both end in the registry.
TEST_F(PersistentManagerLoading, QueuedObjectsIntegrateOneByOneOrIntoTheCallersAwakeQueue)
{
    const std::string level = WritePlainNodes("level0", {1, 2, 3});
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ASSERT_EQ(0, LoadThreaded(level, kLoadFileDefault, &ids));
    dynamic_array<InstanceID> queued(kMemTempAlloc);
    Manager().CollectQueuedInstanceIDs(queued, kLockFlagNone);
    // Compared as sets, since the order in which the queue lists its IDs is not part of the check.
    EXPECT_EQ(std::set<InstanceID>(ids.begin(), ids.end()), std::set<InstanceID>(queued.begin(), queued.end()));

    // The lock must be held before the next call, which releases it itself; there is no separate
    // unlock here.
    ASSERT_TRUE(Manager().TryLockIntegration());
    Manager().IntegrateObjectAndUnlock(ids[0]);
    EXPECT_NE(nullptr, Registered(ids[0]));
    EXPECT_EQ(nullptr, Manager().FindInActivationQueue(ids[0]));

    AwakeFromLoadQueue awake(kMemTempAlloc);
    // Starts at the second ID because the first has left the queue. From here on the caller's
    // awake queue holds the objects, and the manager will not register them.
    Manager().ExtractAwakeQueue(ids.data() + 1, 2, awake, kLockFlagNone);
    EXPECT_EQ(0u, Manager().GetActivationQueueSize());
    EXPECT_EQ(2u, awake.GetQueue(AwakeFromLoadQueue::kAssetQueue).size());
    // Extraction alone does not finish the objects: they are registered first and awakened second,
    // so that one that looks up another while waking can find it.
    awake.RegisterAllObjects();
    awake.AwakeAll();
    EXPECT_NE(nullptr, Registered(ids[2]));
}

// A look-up without reading finds an object the loading thread has read, and then the registered
// one; it takes the manager's locks in the order integration does (integration mutex, then the
// object-creation lock), which the thread sanitizer checks even on one thread.
TEST_F(PersistentManagerLoading, LookingUpWithoutReadingTakesTheLocksInTheOrderOfIntegration)
{
    const std::string level = WritePlainNodes("level0", {1, 2});
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ASSERT_EQ(0, LoadThreaded(level, kLoadFileDefault, &ids));
    ASSERT_EQ(2u, ids.size());
    // The object is read but not registered, as the check two lines down confirms, so this result
    // can only come from the queue.
    Object* read = InstanceIDToObjectNoRead(ids[0], true);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(read, Manager().FindReadInActivationQueue(ids[0]));
    EXPECT_EQ(nullptr, FindRegisteredObject(ids[0]));

    EXPECT_EQ(2u, Manager().IntegrateAllThreadedObjects());
    // Integration moves the same object from the queue to the registry, so the look-up gives the
    // same pointer before and after.
    EXPECT_EQ(read, InstanceIDToObjectNoRead(ids[0], true));
    EXPECT_EQ(read, FindRegisteredObject(ids[0]));
    // Path ID 3 is not in the file, so its ID exists without any object and the look-up must give
    // null instead of trying to load.
    EXPECT_EQ(nullptr, InstanceIDToObjectNoRead(IDOf("level0", 3), true)) << "neither read nor registered";
}

// Extraction works in runs of IDs: over several runs, in the caller's order, an ID not queued and
// a second mention of an extracted one are passed over, and the emptied queue lets its table go.
TEST_F(PersistentManagerLoading, ExtractionKeepsTheListedOrderAcrossRuns)
{
    std::vector<Node> nodes;
    for (int64_t pathID = 1; pathID <= 100; ++pathID)
        nodes.push_back(Node{pathID, {}, {}, {}});
    const std::string level = WriteNodes("level0", nodes);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ASSERT_EQ(0, LoadThreaded(level, kLoadFileDefault, &ids));
    ASSERT_EQ(100u, ids.size());

    dynamic_array<InstanceID> listed(kMemTempAlloc);
    std::vector<InstanceID> expected;
    // Runs from index 99 down to 0; the test comes before the decrement, so the unsigned index
    // does not wrap inside the body. The listed order is thus the reverse of the load's.
    for (size_t i = ids.size(); i-- > 0;)
    {
        listed.push_back(ids[i]);
        expected.push_back(ids[i]);
        // Adds the ID just listed once more, and the last ID, which was listed first and may lie
        // in an earlier run. Index 98, for example, gives ids[98], ids[98], ids[99].
        if (i % 7 == 0)
        {
            listed.push_back(ids[i]);
            listed.push_back(ids.back());
        }
        // With 15 indexes divisible by 7 and 10 divisible by 11, the list has 100 + 30 + 10 = 140
        // entries, of which 100 may be extracted.
        if (i % 11 == 0)
            listed.push_back(kInstanceIDNone);
    }
    AwakeFromLoadQueue awake(kMemTempAlloc);
    Manager().ExtractAwakeQueue(listed.data(), listed.size(), awake, kLockFlagNone);
    std::vector<InstanceID> extracted;
    for (const AwakeFromLoadQueue::Item& item : awake.GetQueue(AwakeFromLoadQueue::kAssetQueue))
        extracted.push_back(item.instanceID);
    // Compares whole sequences, so a lost, repeated or reordered ID fails the test.
    EXPECT_EQ(expected, extracted);
    EXPECT_EQ(0u, Manager().GetActivationQueueSize());
    EXPECT_EQ(0u, Manager().GetActivationQueueBucketCount());
    awake.RegisterAllObjects();
    awake.AwakeAll();
    for (InstanceID id : ids)
        EXPECT_NE(nullptr, Registered(id));
}

// However the queue empties, its table goes with its last entry, so a small load after a large
// one works in a small table; entries still queued keep the table and are found in it.
TEST_F(PersistentManagerLoading, TheEmptiedQueueGivesBackTheTableOfALargeLoad)
{
    std::vector<Node> many;
    for (int64_t pathID = 1; pathID <= 300; ++pathID)
        many.push_back(Node{pathID, {}, {}, {}});
    const std::string large = WriteNodes("large", many);
    const std::string small = WritePlainNodes("small", {1, 2});
    // The three ways of emptying the queue; each has to release the table by itself.
    enum class Emptying
    {
        IntegrateAll,
        OneByOne,
        IntoAwakeQueue
    };
    for (const Emptying emptying : {Emptying::IntegrateAll, Emptying::OneByOne, Emptying::IntoAwakeQueue})
    {
        const int way = static_cast<int>(emptying);
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        ASSERT_EQ(0, LoadThreaded(large, kLoadFileDefault, &ids)) << way;
        ASSERT_EQ(300u, Manager().GetActivationQueueSize()) << way;
        // Kept as the yardstick for this round: the table must have this size while an entry
        // remains and a smaller one in the small load at the end.
        const size_t largeBuckets = Manager().GetActivationQueueBucketCount();
        EXPECT_GE(largeBuckets, 300u) << way;

        AwakeFromLoadQueue awake(kMemTempAlloc);
        if (emptying == Emptying::IntegrateAll)
        {
            EXPECT_EQ(300u, Manager().IntegrateAllThreadedObjects()) << way;
        }
        else
        {
            // Both partial ways stop one short of the end, so that the table can be examined with
            // a single entry in it.
            const size_t last = ids.size() - 1;
            if (emptying == Emptying::OneByOne)
                for (size_t i = 0; i < last; ++i)
                {
                    ASSERT_TRUE(Manager().TryLockIntegration()) << way;
                    Manager().IntegrateObjectAndUnlock(ids[i]);
                }
            else
                Manager().ExtractAwakeQueue(ids.data(), last, awake, kLockFlagNone);
            // Removing 299 of 300 entries must not shrink or rebuild the table, and the remaining
            // one must still be found.
            EXPECT_EQ(largeBuckets, Manager().GetActivationQueueBucketCount()) << way;
            EXPECT_NE(nullptr, Manager().FindReadInActivationQueue(ids[last])) << way;
            Manager().ExtractAwakeQueue(ids.data() + last, 1, awake, kLockFlagNone);
            // The awake queue holds just the last object if the others were integrated singly, and
            // 299 + 1 = 300 if they were extracted into it too.
            EXPECT_EQ(emptying == Emptying::OneByOne ? 1u : 300u, awake.GetQueue(AwakeFromLoadQueue::kAssetQueue).size()) << way;
            awake.RegisterAllObjects();
            awake.AwakeAll();
        }
        EXPECT_EQ(0u, Manager().GetActivationQueueSize()) << way;
        EXPECT_EQ(0u, Manager().GetActivationQueueBucketCount()) << way;
        for (InstanceID id : ids)
            EXPECT_NE(nullptr, Registered(id)) << way;

        ASSERT_EQ(0, LoadThreaded(small, kLoadFileDefault)) << way;
        EXPECT_EQ(2u, Manager().GetActivationQueueSize()) << way;
        // If the large table had been kept, the two objects of this load would sit in it and the
        // counts would be equal.
        EXPECT_LT(Manager().GetActivationQueueBucketCount(), largeBuckets) << way;
        EXPECT_EQ(2u, Manager().IntegrateAllThreadedObjects()) << way;
        EXPECT_EQ(0u, Manager().GetActivationQueueBucketCount()) << way;
        // Lets the next way of emptying load the same two files from the start.
        DestroyLoadedObjects();
    }
}

TEST_F(PersistentManagerLoading, AnObjectIsMarkedReadInItsEntryAfterReferenceTargetsGrewTheQueueDuringItsRead)
{
    // The queue is sized for the file's objects before they are read; loaded at once, each read
    // adds a reference target of another file, so the table is rebuilt while objects are read,
    // and every object must still be marked read in the entry the rebuilt table holds.
    constexpr int64_t kCount = 60;
    std::vector<Node> level;
    std::vector<Node> targets;
    for (int64_t pathID = 1; pathID <= kCount; ++pathID)
    {
        // Node n refers to object n of the other file, so each read brings in one entry that the
        // first sizing did not count.
        level.push_back(Node{pathID, Ref{"targets", pathID}, {}, {}});
        targets.push_back(Node{pathID, {}, {}, {}});
    }
    const std::string path = WriteNodes("level0", level);
    WriteNodes("targets", targets);
    // The first load does not follow references and so measures the table needed for the file's
    // own 60 objects.
    ASSERT_EQ(0, LoadThreaded(path, kLoadFileDefault));
    const size_t fileBuckets = Manager().GetActivationQueueBucketCount();
    ASSERT_EQ(static_cast<size_t>(kCount), Manager().IntegrateAllThreadedObjects());
    DestroyLoadedObjects();

    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ASSERT_EQ(0, LoadThreaded(path, kLoadFileReferencesImmediately, &ids));
    // A larger table than in the first load proves that it grew; without this check the test could
    // pass without exercising the rebuild.
    EXPECT_GT(Manager().GetActivationQueueBucketCount(), fileBuckets);
    // Looks for entries marked as read. A mark written to an entry of the old table would be lost,
    // and the object would look unread here.
    for (InstanceID id : ids)
        EXPECT_NE(nullptr, Manager().FindReadInActivationQueue(id));
    // 60 nodes and their 60 targets, 120 objects in one pass.
    EXPECT_EQ(static_cast<size_t>(2 * kCount), Manager().IntegrateAllThreadedObjects());
    EXPECT_EQ(0u, Manager().GetActivationQueueSize());
    for (int64_t pathID = 1; pathID <= kCount; ++pathID)
    {
        SerializeTestNode* node = Registered(IDOf("level0", pathID));
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(IDOf("targets", pathID), node->strong.GetInstanceID());
        EXPECT_NE(nullptr, Registered(IDOf("targets", pathID)));
    }
}

TEST_F(PersistentManagerLoading, ReloadingReadsTheStoredDataAgain)
{
    const std::string level = WriteNodes("level0", {Node{1, Ref{"", 2}, {}, {}}, Node{2, {}, {}, {}}});
    ASSERT_EQ(0, Manager().LoadFileCompletely(level));
    SerializeTestNode* first = Registered(IDOf("level0", 1));
    ASSERT_NE(nullptr, first);
    // Changes the object in memory only, so that the reference seen after the reload must have
    // come from the file.
    first->strong = PPtr<Object>();
    EXPECT_TRUE(Manager().ReloadFromDisk(*first));
    EXPECT_EQ(IDOf("level0", 2), first->strong.GetInstanceID());

    // Created at run time and belonging to no file, so there is nothing to read: the reload
    // returns false and logs one message.
    SerializeTestNode* runtime = serialize_test::Create<SerializeTestNode>();
    TestConsoleCapture capture;
    EXPECT_FALSE(Manager().ReloadFromDisk(*runtime));
    EXPECT_EQ(1u, Count(capture.GetText(), "Trying to reload asset from disk that is not stored on disk"));
    // No load created this object, so the test destroys it itself.
    DestroySingleObject(runtime);
}

// The loading thread loads files one after another while the main thread integrates the read
// objects one at a time whenever it gets the integration mutex, and dereferences some of them.
TEST_F(PersistentManagerLoading, ALoadingThreadLoadsWhileTheMainThreadIntegrates)
{
    // 48 files of 48 nodes make 2304 objects.
    constexpr int kFiles = 48;
    constexpr int kNodesPerFile = 48;
    const auto fileName = [](int f) { return "stress" + std::to_string(f); };
    for (int f = 0; f < kFiles; ++f)
    {
        // Within the file, to the next file and to the previous node. References load at once for
        // half the files, so objects of files not loaded yet join the queue early.
        std::vector<Node> nodes;
        // The links wrap around: with 48 nodes, node 48 refers strongly to node 1, and node 1 has
        // node 48 as its child. The weak links lead from the last file back to the first, so no
        // file can be loaded in an order that has its references ready.
        for (int n = 1; n <= kNodesPerFile; ++n)
            nodes.push_back(Node{n, Ref{"", n % kNodesPerFile + 1}, Ref{fileName((f + 1) % kFiles), n}, {Ref{"", n > 1 ? n - 1 : kNodesPerFile}}});
        WriteNodes(fileName(f), nodes);
    }

    // What the two threads share. The manager and directory are set before the thread starts and
    // not changed after; the list of IDs is guarded by the mutex, and the two flags are atomic.
    struct Shared
    {
        PersistentManager* manager;
        std::string directory;
        std::mutex mutex;
        std::vector<InstanceID> published;
        // Holds the loader back until the main thread is about to enter its loop, so that loading
        // and integrating overlap.
        std::atomic<bool> integrating{false};
        std::atomic<bool> done{false};
    } shared;
    shared.manager = &Manager();
    shared.directory = PathOf("");
    Thread loader;
    loader.SetName("Loading.PreloadManager");
    TestConsoleCapture capture;
    ASSERT_TRUE(loader.Run(
        [](void* data) -> void* {
            Shared& state = *static_cast<Shared*>(data);
            while (!state.integrating.load())
                Thread::Yield();
            for (int f = 0; f < kFiles; ++f)
            {
                const std::string path = state.directory + "stress" + std::to_string(f);
                // Even files pull in their references at once and odd ones do not, so a file may
                // find some of its objects already queued or registered by the time it is loaded.
                const int32_t options = f % 2 == 0 ? kLoadFileReferencesImmediately : kLoadFileDefault;
                state.manager->LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, options, nullptr, kLockFlagNone);
                std::vector<InstanceID> ids;
                for (int n = 1; n <= kNodesPerFile; ++n)
                    ids.push_back(state.manager->GetInstanceIDFromPathAndFileID(path, n));
                // Taken after the load and the ID look-ups, so the loader never holds this mutex
                // while it waits for one of the manager's locks.
                std::lock_guard<std::mutex> lock(state.mutex);
                state.published.insert(state.published.end(), ids.begin(), ids.end());
            }
            // Set after the last IDs are published, which the main loop relies on when it reads
            // the flag.
            state.done = true;
            return nullptr;
        },
        &shared));

    // Until everything published is registered; the bound only keeps a lost object from hanging the test.
    std::set<InstanceID> pending;
    // How much of the published list has been copied. The list only grows at its end, so each pass
    // needs just the part from here on.
    size_t taken = 0;
    shared.integrating = true;
    for (int passesAfterLoading = 0; passesAfterLoading < 1000;)
    {
        // Read before the list is copied. If it already says done, the copy below is complete, so
        // an empty pending set really means the end; read afterwards, it could miss the last
        // file's IDs.
        const bool loading = !shared.done.load();
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            pending.insert(shared.published.begin() + static_cast<std::ptrdiff_t>(taken), shared.published.end());
            taken = shared.published.size();
        }
        for (auto it = pending.begin(); it != pending.end();)
        {
            const InstanceID id = *it;
            if (FindRegisteredObject(id) == nullptr)
            {
                // One ID in five is dereferenced, which may load or integrate it from this thread;
                // the others are integrated one at a time. Both routes thus compete with the
                // loader.
                if (id % 5 == 0)
                    PPtrBase::Resolve(id);
                else if (Manager().TryLockIntegration())
                    Manager().IntegrateObjectAndUnlock(id);
            }
            // Checked again because neither route is sure to have registered the object in this
            // pass. Erasing gives the next iterator, as the erased one may not be used again.
            it = FindRegisteredObject(id) != nullptr ? pending.erase(it) : std::next(it);
        }
        if (!loading)
        {
            if (pending.empty() && taken == static_cast<size_t>(kFiles * kNodesPerFile))
                break;
            // Passes are counted only once loading is over, so a slow loader cannot use up the
            // limit.
            ++passesAfterLoading;
        }
        Thread::Yield();
    }
    // The flag is set shortly before the thread ends, so the thread is joined before the results
    // are checked and the shared state goes away.
    loader.WaitForExit();

    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(0u, Count(capture.GetText(), kRecursionError));
    // Objects that joined the queue early as targets of another file must have been integrated as
    // well.
    EXPECT_EQ(0u, Manager().GetActivationQueueSize());
    for (int f = 0; f < kFiles; ++f)
        for (int n = 1; n <= kNodesPerFile; ++n)
        {
            SerializeTestNode* node = Registered(IDOf(fileName(f), n));
            ASSERT_NE(nullptr, node) << fileName(f) << " " << n;
            EXPECT_EQ(IDOf(fileName(f), n % kNodesPerFile + 1), node->strong.GetInstanceID());
            EXPECT_EQ(IDOf(fileName((f + 1) % kFiles), n), node->weak.GetInstanceID());
            ASSERT_EQ(1u, node->children.size());
            EXPECT_EQ(Registered(IDOf(fileName(f), n > 1 ? n - 1 : kNodesPerFile)), node->children[0].Get());
        }
}

// A host's type names a script, and producing the host passes that script to two observers, the
// created hook and the script binding. The test compares what both receive with the script
// unloaded, queued and registered.
TEST_F(PersistentManagerLoading, AScriptHostIsProducedWithItsLoadedScript)
{
    const int32_t hostClass = PersistentManagerTestHost::GetClassTypeStatic().classID;
    const int32_t scriptClass = PersistentManagerTestScript::GetClassTypeStatic().classID;
    // "scripts": a script at 11 and a node at 12; "hosts": a host of script 11, one of 12 and a node.
    SerializedFileWriter scripts;
    // Objects are written without data; the test concerns how they are produced and linked, not
    // their contents.
    scripts.AddObject(11, scripts.AddType(scriptClass, nullptr), nullptr, 0);
    scripts.AddObject(12, scripts.AddType(NodeClassID(), nullptr), nullptr, 0);
    SerializedFileWriter hosts;
    hosts.AddExternal(ExternalReference{core::string(PathOf("scripts").c_str()), 0, GUID()});
    // File index 1 means the first external file, added just above; index 0 would mean this file
    // itself, as the next test uses it.
    const int32_t script11 = hosts.AddScriptType(LocalFileObjectID{1, 11});
    const int32_t script12 = hosts.AddScriptType(LocalFileObjectID{1, 12});
    // The script index is stored with the type and not with the object, so the two hosts need two
    // types of the same class.
    hosts.AddObject(1, hosts.AddType(hostClass, nullptr, static_cast<int16_t>(script11)), nullptr, 0);
    hosts.AddObject(2, hosts.AddType(hostClass, nullptr, static_cast<int16_t>(script12)), nullptr, 0);
    hosts.AddObject(3, hosts.AddType(NodeClassID(), nullptr), nullptr, 0);
    for (const auto& [name, writer] : {std::make_pair("scripts", &scripts), std::make_pair("hosts", &hosts)})
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(writer->Write(bytes));
        ASSERT_TRUE(vfs_test::WriteWholeFile(PathOf(name), bytes.data(), bytes.size()));
    }

    // What an observer was told about a host: the ID of its script, and the script object, which
    // is null while it is not loaded.
    struct Produced
    {
        InstanceID scriptID;
        Object* script;
    };
    // Keyed by the ID of the produced object, so a later call for the same ID would replace the
    // earlier record; the bindings below keep a list instead.
    std::map<InstanceID, Produced> produced;
    Manager().SetObjectCreatedHook(
        [](void* data, InstanceID id, const ClassType*, Object&, InstanceID scriptID, Object* script) {
            (*static_cast<std::map<InstanceID, Produced>*>(data))[id] = Produced{scriptID, script};
        },
        &produced);
    // The scripting runtime's binding sees the same script, and only for hosts that name one; a
    // script not loaded yet is read ahead of its host, which is then bound again with it.
    static std::map<Object*, std::vector<Produced>>* s_Bound = nullptr;
    std::map<Object*, std::vector<Produced>> bound;
    s_Bound = &bound;
    static const PersistentManagerScriptHooks kBinding = {[](Object& host, InstanceID scriptID, Object* script) {
        (*s_Bound)[&host].push_back(Produced{scriptID, script});
    }};
    // Puts the previous hooks back in its destructor, so that a failed ASSERT, which returns from
    // the test early, does not leave the callback installed.
    struct RestoreHooks
    {
        const PersistentManagerScriptHooks* installed;
        ~RestoreHooks() { SetPersistentManagerScriptHooks(installed); }
    } restore{GetPersistentManagerScriptHooks()};
    SetPersistentManagerScriptHooks(&kBinding);
    enum class Script
    {
        kNotLoaded,
        kQueued,
        kRegistered
    };
    for (const Script state : {Script::kNotLoaded, Script::kQueued, Script::kRegistered})
    {
        if (state == Script::kQueued)
        {
            ASSERT_EQ(0, LoadThreaded(PathOf("scripts"), kLoadFileDefault));
        }
        else if (state == Script::kRegistered)
        {
            ASSERT_EQ(0, Manager().LoadFileCompletely(PathOf("scripts")));
        }
        // The pointer both observers should receive. In the unloaded case it is not looked up at
        // all, because that call could produce the script and spoil the case.
        Object* script = state == Script::kNotLoaded ? nullptr : Manager().FindOrProduceObject(IDOf("scripts", 11), kLockFlagNone);
        // Cleared after the scripts are loaded, since that load also runs the created hook.
        produced.clear();
        bound.clear();
        ASSERT_EQ(0, LoadThreaded(PathOf("hosts"), kLoadFileDefault));
        const int label = static_cast<int>(state);
        EXPECT_EQ(IDOf("scripts", 11), produced[IDOf("hosts", 1)].scriptID) << label;
        // Holds for all three states: null, the queued script, or the registered one.
        EXPECT_EQ(script, produced[IDOf("hosts", 1)].script) << label;
        // Not a script: its ID is passed, the object is not.
        EXPECT_EQ(IDOf("scripts", 12), produced[IDOf("hosts", 2)].scriptID) << label;
        EXPECT_EQ(nullptr, produced[IDOf("hosts", 2)].script) << label;
        EXPECT_EQ(kInstanceIDNone, produced[IDOf("hosts", 3)].scriptID) << label;
        // The plain node names no script and so gets no binding, although the created hook does
        // see it.
        ASSERT_EQ(2u, bound.size()) << label;
        for (const InstanceID host : {IDOf("hosts", 1), IDOf("hosts", 2)})
        {
            // Indexing the map would add an empty list for an unknown host, which the next check
            // turns into a failure.
            const std::vector<Produced>& bindings = bound[Manager().FindInActivationQueue(host)];
            ASSERT_FALSE(bindings.empty()) << label;
            EXPECT_EQ(produced[host].scriptID, bindings[0].scriptID) << label;
            EXPECT_EQ(produced[host].script, bindings[0].script) << label;
            // Only an unloaded object of the script class is read ahead: the node at 12 is not.
            const bool readAhead = state == Script::kNotLoaded && host == IDOf("hosts", 1);
            // Host 1 is bound twice when its script was not loaded, first with null and then with
            // the script; host 2 and the other states get one binding.
            ASSERT_EQ(readAhead ? 2u : 1u, bindings.size()) << label;
            if (readAhead)
            {
                EXPECT_EQ(IDOf("scripts", 11), bindings[1].scriptID);
                EXPECT_NE(nullptr, bindings[1].script);
                // The second binding must carry the queued object that later gets registered, and
                // it must have been read by then.
                EXPECT_EQ(Manager().FindReadInActivationQueue(IDOf("scripts", 11)), bindings[1].script);
            }
        }
        if (state == Script::kNotLoaded)
        {
            // The object at 12 is not of the script class, so naming it as a script must not load
            // it.
            EXPECT_EQ(nullptr, Manager().FindInActivationQueue(IDOf("scripts", 12)));
        }
        Manager().IntegrateAllThreadedObjects();
        DestroyLoadedObjects();
    }
    // The hook writes to a map local to this test, so it is removed at the end.
    Manager().SetObjectCreatedHook(nullptr, nullptr);
}

// Here the script lies behind its host in the same file, so it has to be read out of turn, and the
// load must not read it again when it reaches the script's own record.
TEST_F(PersistentManagerLoading, AScriptStoredAfterItsHostIsReadAheadOfTheHostAndOnlyOnce)
{
    const int32_t hostClass = PersistentManagerTestHost::GetClassTypeStatic().classID;
    const int32_t scriptClass = PersistentManagerTestScript::GetClassTypeStatic().classID;
    // A host at 1 naming the script at 2 of the same file, then a node.
    SerializedFileWriter writer;
    const int32_t script = writer.AddScriptType(LocalFileObjectID{0, 2});
    // The host gets the lower path ID, which puts it ahead of its script in the file.
    writer.AddObject(1, writer.AddType(hostClass, nullptr, static_cast<int16_t>(script)), nullptr, 0);
    writer.AddObject(2, writer.AddType(scriptClass, nullptr), nullptr, 0);
    writer.AddObject(3, writer.AddType(NodeClassID(), nullptr), nullptr, 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(writer.Write(bytes));
    ASSERT_TRUE(vfs_test::WriteWholeFile(PathOf("level"), bytes.data(), bytes.size()));

    // Each binding with the reads its script had taken by then.
    struct Binding
    {
        Object* script;
        int scriptReads;
    };
    static std::vector<Binding>* s_Bindings = nullptr;
    std::vector<Binding> bindings;
    s_Bindings = &bindings;
    static const PersistentManagerScriptHooks kBinding = {[](Object&, InstanceID, Object* bound) {
        // The value -1 marks a binding without a script, distinct from 0, a script that is
        // produced but still unread.
        s_Bindings->push_back(Binding{bound, bound != nullptr ? static_cast<PersistentManagerTestScript*>(bound)->reads : -1});
    }};
    struct RestoreHooks
    {
        const PersistentManagerScriptHooks* installed;
        ~RestoreHooks() { SetPersistentManagerScriptHooks(installed); }
    } restore{GetPersistentManagerScriptHooks()};
    SetPersistentManagerScriptHooks(&kBinding);
    // The two options give out IDs differently, and the script has to be recognised as already
    // read under both.
    for (const int32_t options : {kLoadFileDefault, kLoadFilePreallocateIDs})
    {
        SCOPED_TRACE(options);
        bindings.clear();
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        ASSERT_EQ(0, LoadThreaded(PathOf("level"), options, &ids));
        ASSERT_EQ(3u, ids.size());
        EXPECT_EQ(3u, Manager().IntegrateAllThreadedObjects());
        // Entry 1 belongs to path ID 2, the script. The reported ID is used because it is right
        // under both options.
        Object* loaded = FindRegisteredObject(ids[1]);
        // The type is checked before the casts below depend on it.
        ASSERT_TRUE(loaded != nullptr && loaded->Is<PersistentManagerTestScript>());
        // Unresolved when the host is produced; then bound with the script, read once, before the host is read.
        ASSERT_EQ(2u, bindings.size());
        EXPECT_EQ(nullptr, bindings[0].script);
        EXPECT_EQ(loaded, bindings[1].script);
        // Exactly one read at this point: 0 would mean that the host was given an unread script.
        EXPECT_EQ(1, bindings[1].scriptReads);
        EXPECT_EQ(1, static_cast<PersistentManagerTestScript*>(loaded)->reads) << "not read again at its own record";
        // Needed before the second option loads the same file, which would otherwise skip its
        // objects and make no bindings.
        DestroyLoadedObjects();
    }
}
