/*
 * Exercises the registry of live objects, from creation under an instance ID through lookup, typed
 * references, events and searches to destruction. Most tests use a fixture that creates objects
 * through Object::Produce, keeps their pointers and destroys what is left once the test body has
 * ended. Tests that involve loading or scripts keep a recording persistence layer or recording
 * scripting hooks in a local and read back what was asked of them. The registry and the ID counter
 * are shared by the whole process, so objects left behind by one test would show up in the
 * searches of another. An object whose events point at locals must be destroyed inside the body,
 * before those locals go.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/PPtr.h"

namespace
{
// T serves as both the required base and the class to make, so Produce cannot reject the result
// for its class and the cast holds. An abstract T gives null. The caller must destroy the object;
// nothing here records it.
template<typename T>
T* Make(InstanceID id = kInstanceIDNone, ObjectCreationMode mode = kCreateDefault)
{
    return static_cast<T*>(Object::Produce(&T::GetClassTypeStatic(), &T::GetClassTypeStatic(), id, kMemBaseObject, mode));
}

// Counts objects of derived classes too. Callers compare a count taken before with one taken
// after, so objects that already exist do not matter.
size_t CountObjectsOfType(const ClassType& type)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    FindObjectsOfType(type, found, false);
    return found.size();
}

// Destroys what a test made, also when an expectation failed on the way.
class ObjectRegistry : public testing::Test
{
protected:
    // Records the object for TearDown. A null result may be recorded as well, since
    // DestroySingleObject ignores null. The vector has no lock, so worker threads call Make
    // instead and the main thread adds their objects after joining.
    template<typename T>
    T* Create(InstanceID id = kInstanceIDNone, ObjectCreationMode mode = kCreateDefault)
    {
        T* object = Make<T>(id, mode);
        m_Objects.push_back(object);
        return object;
    }
    void Destroy(Object* object)
    {
        // The pointer leaves the list before the object dies; if it stayed, TearDown would destroy
        // the same object a second time.
        m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), object), m_Objects.end());
        DestroySingleObject(object);
    }
    // Googletest calls this after the body has returned, also when an ASSERT ended it early.
    // Locals of the body no longer exist by then.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    // Objects the fixture still has to destroy, each listed once.
    std::vector<Object*> m_Objects;
};
}

// ------------------------------------------------------------------------------------------
// Layout and identity

TEST_F(ObjectRegistry, InstanceIDSitsAtOffset8BeforeThePackedFlagWord)
{
    TestCircle* circle = Create<TestCircle>();
    // The value is wider than the seven-bit field: 0x1FF & 0x7F leaves 0x7F, so the two surplus
    // bits must not spill into the persistent bit next to it.
    circle->SetHideFlags(0x1FF);
    circle->SetIsPersistent(true);

    int32_t id;
    uint32_t flags;
    // Copying raw bytes checks the real layout, which scripts depend on, rather than the
    // accessors. The ID takes bytes 8 to 11 and the packed word starts at 12.
    memcpy(&id, reinterpret_cast<const char*>(circle) + Object::GetOffsetOfInstanceIDInCPlusPlusObject(), sizeof(id));
    memcpy(&flags, reinterpret_cast<const char*>(circle) + 12, sizeof(flags));
    EXPECT_EQ(8, Object::GetOffsetOfInstanceIDInCPlusPlusObject());
    EXPECT_EQ(circle->GetInstanceID(), id);
    // From the low end, the word holds 12 bits of memory label, the spare bit 12, hide flags in
    // bits 13 to 19, the persistent bit 20 and the type index in bits 21 to 31.
    EXPECT_EQ(uint32_t(kMemBaseObjectId), flags & 0xFFF);
    EXPECT_EQ(0u, (flags >> 12) & 1);
    EXPECT_EQ(0x7Fu, (flags >> 13) & 0x7F);
    EXPECT_EQ(1u, (flags >> 20) & 1);
    EXPECT_EQ(TestCircle::GetClassTypeStatic().runtimeTypeIndex, flags >> 21);
    // Undone before TearDown, because destroying a persistent object would first go through the
    // persistence layer, which never knew this one.
    circle->SetIsPersistent(false);
}

TEST(Object, AnUnregisteredObjectHasNoIdentityAndPassesNoClassTest)
{
    // Built directly on the stack, so neither Produce nor registration has given it an ID or a
    // type index.
    TestLoner loner(kMemTest);
    EXPECT_EQ(kInstanceIDNone, loner.GetInstanceID());
    EXPECT_EQ(Object::kNoRuntimeTypeIndex, loner.GetRuntimeTypeIndex());
    // Fails even for the root class: the index is still 0x7FF, the largest value its 11 bits can
    // hold, and that marks an object without a class.
    EXPECT_FALSE(loner.IsDerivedFrom(Object::GetClassTypeStatic()));
    EXPECT_FALSE(loner.IsPersistent());
    EXPECT_EQ(0u, loner.GetHideFlags());
    EXPECT_FALSE(loner.GetManagedWrapper().HasTarget());
    EXPECT_EQ(kMemTest, loner.GetMemoryLabel());
}

// Googletest runs suites whose names end in DeathTest before the others, so the ID counter has not
// moved yet. Run-time IDs go down in steps of two, from -12 to -14. The comparison happens in the
// child process, which reports it through its exit code.
TEST(ObjectRegistryDeathTest, FirstRunTimeObjectsGetMinus12ThenMinus14)
{
    // A fresh process: no object was created before.
    EXPECT_EXIT(
        {
            Object* first = Make<TestCircle>();
            Object* second = Make<TestLoner>();
            const bool expected = first->GetInstanceID() == -12 && second->GetInstanceID() == -14;
            DestroySingleObject(first);
            DestroySingleObject(second);
            std::exit(expected ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "");
}

TEST_F(ObjectRegistry, RunTimeIDsAreUniqueNegativeEvenAcrossThreads)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    // One inner vector per thread, sized before any thread starts, so the threads share the
    // registry and the counter but no container.
    std::vector<std::vector<Object*>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t]() {
            for (int i = 0; i < kPerThread; ++i)
                made[t].push_back(Make<TestSquare>());
        });
    for (std::thread& thread : threads)
        thread.join();

    // A duplicate ID would collapse in the set, so the final size of 4 * 500 = 2000 proves that no
    // two threads were given the same ID.
    std::set<InstanceID> ids;
    for (const std::vector<Object*>& objects : made)
    {
        for (Object* object : objects)
        {
            // The first run-time ID is -12, so each one lies below -10.
            EXPECT_LT(object->GetInstanceID(), -10);
            EXPECT_EQ(0, object->GetInstanceID() % 2);
            EXPECT_EQ(object, PPtrBase::Resolve(object->GetInstanceID()));
            ids.insert(object->GetInstanceID());
            m_Objects.push_back(object);
        }
    }
    EXPECT_EQ(size_t(kThreads * kPerThread), ids.size());
}

TEST_F(ObjectRegistry, LookupsStayValidWhileTheLoadingThreadRegistersAndTheTableGrows)
{
    // This object stays registered throughout, so a lookup that misses it can only come from
    // reading the table while it is being changed or moved.
    TestCircle* watched = Create<TestCircle>();
    const InstanceID watchedID = watched->GetInstanceID();
    // Enough objects to grow the table past its reserved 65,536 buckets.
    constexpr int kRegistered = 50000;
    std::vector<Object*> loaded;
    loaded.reserve(kRegistered);
    std::atomic<bool> done{false};
    std::thread loader([&loaded, &done]() {
        for (int i = 0; i < kRegistered; ++i)
            loaded.push_back(Make<TestLoner>());
        // Set after the last insertion, so the lookups overlap the whole of the growth. The vector
        // itself is read only after the join.
        done.store(true);
    });
    int wrong = 0;
    int lookups = 0;
    while (!done.load())
    {
        if (PPtrBase::Resolve(watchedID) != watched)
            ++wrong;
        ++lookups;
    }
    loader.join();
    EXPECT_EQ(0, wrong);
    // Without at least one lookup during the run, zero wrong results would prove nothing.
    EXPECT_GT(lookups, 0);
    EXPECT_EQ(loaded.back(), PPtrBase::Resolve(loaded.back()->GetInstanceID()));
    for (Object* object : loaded)
        DestroySingleObject(object);
}

// ------------------------------------------------------------------------------------------
// Produce

TEST_F(ObjectRegistry, ProduceOutsideTheRequiredBaseResetsDestroysAndGivesNull)
{
    const size_t squaresBefore = CountObjectsOfType(TestSquare::GetClassTypeStatic());
    // The reset counter is static and keeps counting across tests, so only the difference of one
    // is meaningful.
    const int resetsBefore = TestShape::resetCalls;
    // A square is no circle: the object is made first and only then fails the range test, which is
    // why one reset is seen although null comes back.
    EXPECT_EQ(nullptr, Object::Produce(&TestCircle::GetClassTypeStatic(), &TestSquare::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    EXPECT_EQ(resetsBefore + 1, TestShape::resetCalls);
    EXPECT_EQ(squaresBefore, CountObjectsOfType(TestSquare::GetClassTypeStatic()));

    // The same class passes once the required base is the shared parent.
    Object* square = Object::Produce(&TestShape::GetClassTypeStatic(), &TestSquare::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault);
    ASSERT_NE(nullptr, square);
    m_Objects.push_back(square);
    EXPECT_TRUE(square->Is<TestShape>());
    EXPECT_FALSE(square->Is<TestCircle>());
}

TEST(Object, ProduceOfNoClassOrAnAbstractClassGivesNull)
{
    // Three ways to get null: no class at all, an abstract class between the root and the concrete
    // ones, and the root class itself.
    EXPECT_EQ(nullptr, Object::Produce(nullptr, nullptr, 0, kMemBaseObject, kCreateDefault));
    EXPECT_EQ(nullptr, Make<TestShape>());
    EXPECT_EQ(nullptr, Object::Produce(nullptr, &Object::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
}

TEST_F(ObjectRegistry, ProduceWithAGivenIDRegistersByMode)
{
    RecordingPersistence persistence;
    // A given ID is kept as it is and the object can be found at once; the run-time counter is
    // used only for ID 0.
    TestCircle* loaded = Create<TestCircle>(4242, kCreateDefault);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(4242, loaded->GetInstanceID());
    EXPECT_EQ(loaded, PPtrBase::Resolve(4242));

    // From the loading thread the object is not registered until it is integrated.
    TestCircle* pending = Create<TestCircle>(4244, kCreateFromLoadingThread);
    ASSERT_NE(nullptr, pending);
    // The type index is already stored although the object is in no table, so the plain
    // registration below is enough and need not copy it from the class.
    EXPECT_EQ(TestCircle::GetClassTypeStatic().runtimeTypeIndex, pending->GetRuntimeTypeIndex());
    EXPECT_EQ(nullptr, PPtrBase::Resolve(4244));
    pending->RegisterInstanceIDTakingLock();
    EXPECT_EQ(pending, PPtrBase::Resolve(4244));

    // In this mode Produce does not take the creation lock, so the caller must hold it around the
    // call. The lookup waits until the lock is released.
    LockObjectCreation();
    TestSquare* locked = Create<TestSquare>(kInstanceIDNone, kCreateNoLock);
    UnlockObjectCreation();
    ASSERT_NE(nullptr, locked);
    EXPECT_EQ(locked, PPtrBase::Resolve(locked->GetInstanceID()));
}

// ------------------------------------------------------------------------------------------
// Resolving

TEST_F(ObjectRegistry, ResolveAsksTheLoaderOnlyForUnregisteredPersistentIDs)
{
    RecordingPersistence persistence;
    TestCircle* registered = Create<TestCircle>(6000, kCreateDefault);
    TestLoner* onDisk = Create<TestLoner>();
    // The object is registered under its own run-time ID, not under 6002, so a lookup of 6002 can
    // reach it only through the loader.
    persistence.loadable[6002] = onDisk;

    EXPECT_EQ(nullptr, PPtrBase::Resolve(kInstanceIDNone));
    // A negative ID belongs to a run-time object, which no file can supply, so a miss is final and
    // the loader is not asked.
    EXPECT_EQ(nullptr, PPtrBase::Resolve(-999998));
    EXPECT_EQ(registered, PPtrBase::Resolve(6000));
    EXPECT_TRUE(persistence.readRequests.empty());
    EXPECT_EQ(onDisk, PPtrBase::Resolve(6002));
    EXPECT_EQ(nullptr, PPtrBase::Resolve(6004));
    // Both unregistered positive IDs were requested, including 6004, for which the loader had
    // nothing. The three lookups before them left no request.
    EXPECT_EQ((std::vector<InstanceID>{6002, 6004}), persistence.readRequests);
}

TEST_F(ObjectRegistry, LoadingThreadLookupsNeverStartAReadOfTheirOwn)
{
    TestCircle* registered = Create<TestCircle>();
    // The default layer looks up registered objects under the lock.
    EXPECT_EQ(registered, InstanceIDToObjectThreadSafe(registered->GetInstanceID(), true));

    RecordingPersistence persistence;
    TestLoner* inFlight = Create<TestLoner>();
    // Plays an object that has been read but not yet registered under 7001.
    persistence.loadingThreadObjects[7001] = inFlight;
    EXPECT_EQ(registered, InstanceIDToObjectNoRead(registered->GetInstanceID(), true));
    EXPECT_EQ(inFlight, InstanceIDToObjectNoRead(7001, true));
    // Neither registered nor read so far: the answer is null, and no read is started to find out.
    EXPECT_EQ(nullptr, InstanceIDToObjectNoRead(7003, true));
    EXPECT_TRUE(persistence.readRequests.empty());
}

TEST_F(ObjectRegistry, AvailabilityAndClearingLoadedIDs)
{
    RecordingPersistence persistence;
    TestCircle* first = Create<TestCircle>();
    TestSquare* second = Create<TestSquare>();
    // The null entry makes 8001 loadable without any object existing, so availability must not
    // depend on the object being loaded.
    persistence.loadable[8001] = nullptr;
    EXPECT_TRUE(IsObjectAvailable(first->GetInstanceID()));
    EXPECT_TRUE(IsObjectAvailable(8001));
    EXPECT_FALSE(IsObjectAvailable(8003));

    InstanceID ids[] = {first->GetInstanceID(), 8001, second->GetInstanceID(), -424242};
    // Being registered decides, not being available: 8001 could be loaded but is not, so it keeps
    // its value, as does the unknown run-time ID.
    ClearLoadedInstanceIDs(ids, 4);
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(8001, ids[1]);
    EXPECT_EQ(0, ids[2]);
    EXPECT_EQ(-424242, ids[3]);
}

TEST(Object, FileReferencesGoThroughThePersistenceLayer)
{
    RecordingPersistence persistence;
    SerializedFileReference none;
    // A path ID of 0 means null whatever the file ID says, and the layer is not even asked.
    none.fileID = 2;
    EXPECT_EQ(kInstanceIDNone, FileReferenceToInstanceID(none));
    EXPECT_TRUE(persistence.fileReferenceRequests.empty());
    SerializedFileReference reference;
    reference.pathID = 21;
    // The recording layer turns path ID 21 into 2 * 21 + 1 = 43, so the result shows that the call
    // reached it.
    EXPECT_EQ(43, FileReferenceToInstanceID(reference));

    const SerializedFileReference nothing = InstanceIDToFileReference(kInstanceIDNone);
    EXPECT_EQ(0, nothing.fileID);
    EXPECT_EQ(0, nothing.pathID);
    EXPECT_EQ(70, InstanceIDToFileReference(7).pathID);
}

TEST_F(ObjectRegistry, TypedReferencesResolveOnlyToTheirClass)
{
    TestCircle* circle = Create<TestCircle>();
    TestSquare* square = Create<TestSquare>();
    EXPECT_EQ(circle, PPtr<TestCircle>(circle).Get());
    EXPECT_EQ(circle, PPtr<TestShape>(circle->GetInstanceID()).Get());
    // The ID does resolve to a live object, but the class test fails, so the typed reference gives
    // null rather than a wrongly cast pointer.
    EXPECT_EQ(nullptr, PPtr<TestCircle>(square->GetInstanceID()).Get());
    EXPECT_EQ(nullptr, PPtr<TestCircle>().Get());
    PPtr<TestShape> reference;
    reference = square;
    EXPECT_EQ(square->GetInstanceID(), reference.GetInstanceID());
}

TEST(Object, ReferencesAreSerializedAsFileAndPathIDs)
{
    RecordingPersistence persistence;
    PPtr<Object> reference(-30);

    // Without the file flag, the instance ID itself travels in m_FileID and m_PathID stays 0.
    RecordingTransfer plain(false);
    reference.Transfer(plain);
    EXPECT_EQ((std::vector<std::string>{"m_FileID", "m_PathID"}), plain.visited);
    EXPECT_EQ(-30, plain.scalars["m_FileID"]);
    EXPECT_EQ(0, plain.scalars["m_PathID"]);

    // With the flag, the persistence layer translates first: -30 becomes file 3 and path -300.
    RecordingTransfer file(false, PPtrBase::kSerializedFileTransfer);
    reference.Transfer(file);
    EXPECT_EQ(3, file.scalars["m_FileID"]);
    EXPECT_EQ(-300, file.scalars["m_PathID"]);

    // Reading runs the same Transfer in the other direction: path ID 50 becomes 2 * 50 + 1 = 101.
    RecordingTransfer readFile(true, PPtrBase::kSerializedFileTransfer);
    readFile.scalars["m_FileID"] = 0;
    readFile.scalars["m_PathID"] = 50;
    reference.Transfer(readFile);
    EXPECT_EQ(101, reference.GetInstanceID());

    // Without the flag, the stored m_FileID is taken back unchanged as the instance ID.
    RecordingTransfer readPlain(true);
    readPlain.scalars["m_FileID"] = -44;
    reference.Transfer(readPlain);
    EXPECT_EQ(-44, reference.GetInstanceID());
}

// ------------------------------------------------------------------------------------------
// Destruction

namespace
{
// userData is the journal vector, which must outlive the object's event entry.
void JournalEvent(void* userData, Object* sender, int32_t kind)
{
    static_cast<std::vector<std::string>*>(userData)->push_back("event " + std::to_string(kind));
}
}

TEST_F(ObjectRegistry, UnregisteringRunsDestroyEventsBeforeTeardownAndClearsTheID)
{
    std::vector<std::string> journal;
    bool destroyed = false;
    TestCircle* circle = Create<TestCircle>();
    circle->journal = &journal;
    circle->destroyed = &destroyed;
    circle->AddEvent(&JournalEvent, &journal);
    // Copied now because unregistering sets the object's ID to none.
    const InstanceID id = circle->GetInstanceID();

    // UnregisterInstanceID expects its caller to hold the creation lock and does not free the
    // object, so its state can be examined afterwards.
    LockObjectCreation();
    circle->UnregisterInstanceID();
    UnlockObjectCreation();
    EXPECT_EQ((std::vector<std::string>{"event 2", "Teardown"}), journal);
    EXPECT_EQ(kInstanceIDNone, circle->GetInstanceID());
    EXPECT_FALSE(circle->HasEvent(&JournalEvent, &journal));
    EXPECT_EQ(nullptr, PPtrBase::Resolve(id));

    circle->journal = nullptr;
    // Destroying must also work on an object that has already left the registry; the destructor
    // still runs.
    Destroy(circle);
    EXPECT_TRUE(destroyed);
}

TEST_F(ObjectRegistry, DestroyingAPersistentObjectLeavesThePersistenceLayerFirst)
{
    RecordingPersistence persistence;
    TestCircle* kept = Create<TestCircle>();
    TestCircle* dropped = Create<TestCircle>();
    kept->SetIsPersistent(true);
    dropped->SetIsPersistent(true);
    const InstanceID droppedID = dropped->GetInstanceID();

    // Taken off the list by hand, since this path bypasses the fixture's Destroy and TearDown
    // would otherwise touch freed memory.
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), kept), m_Objects.end());
    DestroySingleObjectNoPersistence(kept);
    // The object was persistent, yet the layer heard nothing: this variant leaves that step to its
    // caller.
    EXPECT_TRUE(persistence.unpersisted.empty());
    Destroy(dropped);
    ASSERT_EQ(1u, persistence.unpersisted.size());
    EXPECT_EQ(droppedID, persistence.unpersisted[0].first);
    EXPECT_EQ(1, persistence.unpersisted[0].second);
    DestroySingleObject(nullptr);
}

// ------------------------------------------------------------------------------------------
// Events

namespace
{
// User data for ProbeEvent: the name to log, and optionally another probe to remove from or add to
// the sender while its list is being walked.
struct EventProbe
{
    std::vector<std::string>* journal;
    std::string name;
    Object* removeTarget = nullptr;
    EventProbe* removeProbe = nullptr;
    EventProbe* addProbe = nullptr;
};

// All probes share this callback, so their entries differ only in userData. It logs before it
// changes the list, and repeats the removal or addition on each call until the test clears the
// pointers.
void ProbeEvent(void* userData, Object* sender, int32_t kind)
{
    EventProbe* probe = static_cast<EventProbe*>(userData);
    probe->journal->push_back(probe->name + " " + std::to_string(kind));
    if (probe->removeProbe != nullptr)
        sender->RemoveEvent(&ProbeEvent, probe->removeProbe);
    if (probe->addProbe != nullptr)
        sender->AddEvent(&ProbeEvent, probe->addProbe);
}
}

TEST_F(ObjectRegistry, InvokeCallsEntriesNewestFirstWithTheSenderAndKind)
{
    std::vector<std::string> journal;
    TestLoner* loner = Create<TestLoner>();
    EventProbe a{&journal, "a"};
    EventProbe b{&journal, "b"};
    loner->AddEvent(&ProbeEvent, &a);
    loner->AddEvent(&ProbeEvent, &b);
    EXPECT_TRUE(loner->HasEvent(&ProbeEvent, &a));
    // An entry matches only if both callback and user data agree; here the callback differs.
    EXPECT_FALSE(loner->HasEvent(&JournalEvent, &a));
    loner->InvokeEvent(0);
    EXPECT_EQ((std::vector<std::string>{"b 0", "a 0"}), journal);

    loner->RemoveEvent(&ProbeEvent, &b);
    // The second removal finds no entry and must leave the remaining one alone.
    loner->RemoveEvent(&ProbeEvent, &b);
    journal.clear();
    loner->InvokeEvent(1);
    EXPECT_EQ((std::vector<std::string>{"a 1"}), journal);

    journal.clear();
    // Destroying sends kind 2 to the entry still present, so it has to happen while the probes and
    // the journal exist.
    Destroy(loner);
    EXPECT_EQ((std::vector<std::string>{"a 2"}), journal);
}

TEST_F(ObjectRegistry, EntriesRemovedOrAddedDuringInvokeAreNotCalled)
{
    std::vector<std::string> journal;
    TestLoner* loner = Create<TestLoner>();
    EventProbe late{&journal, "late"};
    EventProbe self{&journal, "self"};
    EventProbe added{&journal, "added"};
    EventProbe first{&journal, "first"};
    self.removeProbe = &self;
    first.removeProbe = &late;
    first.addProbe = &added;
    loner->AddEvent(&ProbeEvent, &late);
    loner->AddEvent(&ProbeEvent, &self);
    loner->AddEvent(&ProbeEvent, &first);

    // The walk meets first, self, late. The first call removes late and puts added in front,
    // behind the point already reached; self then removes itself during its own call. Only two
    // names are logged.
    loner->InvokeEvent(5);
    EXPECT_EQ((std::vector<std::string>{"first 5", "self 5"}), journal);
    EXPECT_FALSE(loner->HasEvent(&ProbeEvent, &late));
    EXPECT_FALSE(loner->HasEvent(&ProbeEvent, &self));
    EXPECT_TRUE(loner->HasEvent(&ProbeEvent, &added));

    // Cleared so that the next walk, and the destroy event after it, only log and leave the list
    // as it is.
    first.addProbe = nullptr;
    first.removeProbe = nullptr;
    journal.clear();
    loner->InvokeEvent(6);
    EXPECT_EQ((std::vector<std::string>{"added 6", "first 6"}), journal);
    Destroy(loner);
}

TEST_F(ObjectRegistry, EntriesRemovedFurtherOnAreSkippedInLongLists)
{
    std::vector<std::string> journal;
    TestLoner* loner = Create<TestLoner>();
    // A plain array keeps the probes at fixed addresses, which the event entries hold as user
    // data.
    EventProbe probes[20];
    for (int i = 0; i < 20; ++i)
    {
        probes[i].journal = &journal;
        probes[i].name = std::to_string(i);
        loner->AddEvent(&ProbeEvent, &probes[i]);
    }
    // Called first (newest), it removes entries two and seventeen places further on.
    probes[19].removeProbe = &probes[17];
    // Probe 18 runs second and removes probe 1, far down the list. Together with probe 17, removed
    // by 19, that leaves 20 - 2 = 18 calls.
    probes[18].removeProbe = &probes[1];
    loner->InvokeEvent(3);
    // Stops here on a wrong count, before front and back could be called on an empty journal.
    ASSERT_EQ(18u, journal.size());
    EXPECT_EQ("19 3", journal.front());
    EXPECT_EQ("0 3", journal.back());
    for (const std::string& line : journal)
    {
        EXPECT_NE("17 3", line);
        EXPECT_NE("1 3", line);
    }
    probes[19].removeProbe = nullptr;
    probes[18].removeProbe = nullptr;
    journal.clear();
    Destroy(loner);
    // The destroy event reaches the same 18 entries, so the two removals outlasted the walk.
    EXPECT_EQ(18u, journal.size());
}

// ------------------------------------------------------------------------------------------
// Searches

TEST_F(ObjectRegistry, FindObjectsOfTypeCoversDerivedClassesAndSortsByID)
{
    TestCircle* circle1 = Create<TestCircle>();
    TestSquare* square = Create<TestSquare>();
    TestCircle* circle2 = Create<TestCircle>();
    // A positive ID, as a loaded object would have, to show that such objects sort behind the
    // run-time ones.
    TestCircle* fromFile = Create<TestCircle>(9000, kCreateDefault);
    // Not a shape, so it must not appear in the results.
    Create<TestLoner>();

    dynamic_array<Object*> unsorted(kMemTempAlloc);
    FindObjectsOfType(TestShape::GetClassTypeStatic(), unsorted, false);
    ASSERT_EQ(4u, unsorted.size());
    // By class in runtime type index order: the circles first.
    EXPECT_EQ(square, unsorted[3]);

    dynamic_array<Object*> sorted(kMemTempAlloc);
    FindObjectsOfType<TestShape>(sorted, true);
    ASSERT_EQ(4u, sorted.size());
    // Run-time IDs count downwards, so the latest object sorts first. Started at -12, the three
    // would have -12, -14 and -16, giving circle2, square, circle1 and then 9000.
    EXPECT_EQ(circle2, sorted[0]);
    EXPECT_EQ(square, sorted[1]);
    EXPECT_EQ(circle1, sorted[2]);
    EXPECT_EQ(fromFile, sorted[3]);

    dynamic_array<InstanceID> ids(kMemTempAlloc);
    FindAllDerivedObjects(TestCircle::GetClassTypeStatic(), ids, true);
    EXPECT_EQ((std::vector<InstanceID>{circle2->GetInstanceID(), circle1->GetInstanceID(), 9000}), std::vector<InstanceID>(ids.begin(), ids.end()));
}

TEST(Object, DisallowedOperationsAreRestoredByNestedCallers)
{
    const uint32_t original = GetDisallowedOperations();
    // Each call returns the mask it replaced, so nested callers must restore in reverse order.
    // Starting from 0, the mask goes 0, 1, 5, and back through 1 to 0.
    const uint32_t outer = SetDisallowedOperations(original | kDisallowImmediateDestruction);
    const uint32_t inner = SetDisallowedOperations(GetDisallowedOperations() | kDisallowSendMessage);
    EXPECT_EQ(original, outer);
    EXPECT_EQ(original | kDisallowImmediateDestruction, inner);
    EXPECT_EQ(original | kDisallowImmediateDestruction | kDisallowSendMessage, SetDisallowedOperations(inner));
    EXPECT_EQ(original | kDisallowImmediateDestruction, GetDisallowedOperations());
    SetDisallowedOperations(outer);
    EXPECT_EQ(original, GetDisallowedOperations());
    EXPECT_TRUE(IsPlaying());
}

// ------------------------------------------------------------------------------------------
// Managed wrappers

TEST_F(ObjectRegistry, DestroyingAnObjectClearsItsWrapperSoScriptsSeeNull)
{
    RecordingScriptingHooks scripting;
    TestCircle* circle = Create<TestCircle>();
    FakeManagedObject wrapper;
    // Set by hand, so that the later null can only come from destroying the object.
    wrapper.cachedPtr = circle;
    circle->SetCachedScriptingObject(RecordingScriptingHooks::ToManaged(&wrapper));
    EXPECT_TRUE(circle->GetManagedWrapper().HasTarget());
    EXPECT_EQ(circle, ScriptingObjectGetCachedPtrOrThrow(RecordingScriptingHooks::ToManaged(&wrapper)));
    EXPECT_EQ(0, scripting.raised);

    Destroy(circle);
    EXPECT_EQ(nullptr, wrapper.cachedPtr);
    EXPECT_EQ(1, scripting.released);
    // The managed object outlives the native one; using it now makes an exception pending and
    // returns null, just as a null reference does below. The counter adds up: 1, then 2.
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtrOrThrow(RecordingScriptingHooks::ToManaged(&wrapper)));
    EXPECT_EQ(1, scripting.raised);
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtrOrThrow(nullptr));
    EXPECT_EQ(2, scripting.raised);
}

TEST_F(ObjectRegistry, DroppingAWeakWrapperClearsTheHandleTarget)
{
    RecordingScriptingHooks scripting;
    scripting.acquireKind = kGCHandleWeak;
    TestLoner* loner = Create<TestLoner>();
    FakeManagedObject recorded;
    FakeManagedObject target;
    recorded.cachedPtr = loner;
    target.cachedPtr = loner;
    // The handle's target differs from the object passed in, so the test can tell which of the two
    // gets its pointer cleared.
    scripting.weakTarget = &target;

    // With no wrapper held there is no handle to release.
    loner->SetCachedScriptingObject(nullptr);
    EXPECT_EQ(0, scripting.released);
    loner->SetCachedScriptingObject(RecordingScriptingHooks::ToManaged(&recorded));
    // Setting a wrapper again, even the same one, releases the previous handle, so the count
    // reaches 1 and no handle leaks.
    loner->SetCachedScriptingObject(RecordingScriptingHooks::ToManaged(&recorded));
    EXPECT_EQ(1, scripting.released);
    loner->SetCachedScriptingObject(nullptr);
    // A weak handle does not keep its object alive, so the object to clear is fetched through the
    // handle and the recorded one stays untouched.
    EXPECT_EQ(nullptr, target.cachedPtr);
    EXPECT_EQ(loner, recorded.cachedPtr);
    EXPECT_EQ(2, scripting.released);
    EXPECT_FALSE(loner->GetManagedWrapper().HasTarget());
}
