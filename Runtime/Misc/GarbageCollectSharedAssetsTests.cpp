/*
 * Builds small graphs of linked objects, runs the unused-asset collection over them and checks
 * which survive. Two object classes defined and registered here supply the nodes. The fixture's
 * keeper marks whatever existed before a test as a root, so the counts in the console report
 * depend only on what the test made, and it deletes the leftovers afterwards. The last two tests
 * reach the collection through queued operations and a preload manager instead of a direct call.
 * Instance IDs are read before a collection, because a pointer to a deleted object can no longer
 * be followed.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PreloadData.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/GarbageCollectSharedAssetsTestSupport.h"
#include "Runtime/Misc/UnloadUnusedAssetsOperation.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

// An asset with references to other objects.
class CollectorTestAsset : public Object
{
    VZ_DECLARE_OBJECT_CLASS(CollectorTestAsset, Object)
    VZ_DECLARE_OBJECT_SERIALIZE()
    explicit CollectorTestAsset(MemLabelId label)
        : Object(label)
        , list(label)
    {
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // Both ways of holding references, one pointer and an array, are transferred, so a walk
        // over this object's serialized data meets either kind.
        transfer.Transfer(reference, "reference");
        transfer.Transfer(list, "list");
    }

    PPtr<Object> reference;
    dynamic_array<PPtr<Object>> list;
};

// A component holding one reference.
class CollectorTestHolder : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(CollectorTestHolder, Vuzad::Component)
    VZ_DECLARE_OBJECT_SERIALIZE()
    explicit CollectorTestHolder(MemLabelId label)
        : Vuzad::Component(label)
    {
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(held, "held");
    }

    PPtr<Object> held;
};

VZ_DEFINE_OBJECT_CLASS(CollectorTestAsset)
VZ_IMPLEMENT_OBJECT_SERIALIZE(CollectorTestAsset)
VZ_DEFINE_OBJECT_CLASS(CollectorTestHolder)
VZ_IMPLEMENT_OBJECT_SERIALIZE(CollectorTestHolder)

void CollectorTestAsset::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<CollectorTestAsset>(row, false));
}

void CollectorTestHolder::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<CollectorTestHolder>(row, false));
}

namespace
{
void RegisterCollectorTestClasses(void*)
{
    CollectorTestAsset::RegisterClass({"Tests", "CollectorTestAsset", 1999004401, ""});
    CollectorTestHolder::RegisterClass({"Tests", "CollectorTestHolder", 1999004402, ""});
}
// Handed over during static initialisation, so no test registers the classes itself; Make needs
// their class types.
StaticInitCleanupRegistration s_Registration(&RegisterCollectorTestClasses, nullptr, 1);

using GarbageCollectTest::Alive;
using GarbageCollectTest::Make;

class GarbageCollectSharedAssetsTest : public testing::Test
{
protected:
    // Runs while m_Keep still exists. Survivors left behind would be in the next fixture's
    // snapshot and be kept alive there too.
    void TearDown() override { m_Keep.DestroyNewObjects(); }

    // Constructed before the test body, so its snapshot holds nothing that the test makes. Its
    // root listener stays registered until the fixture is destroyed.
    ScopedKeepExistingObjects m_Keep;
};
}

TEST_F(GarbageCollectSharedAssetsTest, WhatNothingLiveReachesIsDeletedAndReportedExactly)
{
    CollectorTestAsset* unused = Make<CollectorTestAsset>(true);
    CollectorTestAsset* flagged = Make<CollectorTestAsset>(true);
    flagged->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    CollectorTestAsset* reached = Make<CollectorTestAsset>(true);
    CollectorTestAsset* reachedFurther = Make<CollectorTestAsset>(true);
    // The chain is flagged, then reached through the array, then reachedFurther through the single
    // pointer. The last one survives only if marking follows references of objects that were
    // themselves just marked.
    flagged->list.push_back(PPtr<Object>(reached->GetInstanceID()));
    reached->reference = PPtr<Object>(reachedFurther->GetInstanceID());
    const InstanceID ids[] = {unused->GetInstanceID(), flagged->GetInstanceID(), reached->GetInstanceID(), reachedFurther->GetInstanceID()};

    TestConsoleCapture console;
    GarbageCollectSharedAssets(false, false);
    EXPECT_FALSE(Alive(ids[0]));
    EXPECT_TRUE(Alive(ids[1]));
    EXPECT_TRUE(Alive(ids[2]));
    EXPECT_TRUE(Alive(ids[3]));

    const std::string text = console.GetText();
    char expected[160];
    // Four objects are made and one is deleted, so three are added to the kept count: with 100
    // kept objects the report must say 103.
    snprintf(expected,
             sizeof(expected),
             "\nUnloading 1 unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
             static_cast<int>(m_Keep.GetKeptCount() + 3));
    // Position 0 means that the report is the first thing the collection prints.
    EXPECT_EQ(0u, text.find(expected)) << text;
    const size_t total = text.find("Total: ");
    ASSERT_NE(std::string::npos, total);
    // Each label is searched for from "Total: " onwards, so the labels must follow it, but their
    // order among themselves is not checked. The timings vary and are not compared.
    EXPECT_NE(std::string::npos, text.find(" ms (FindLiveObjects: ", total));
    EXPECT_NE(std::string::npos, text.find(" ms CreateObjectMapping: ", total));
    EXPECT_NE(std::string::npos, text.find(" ms MarkObjects: ", total));
    EXPECT_NE(std::string::npos, text.find(" ms  DeleteObjects: ", total));
    // The searched text is six characters long, counting both line breaks, so its first occurrence
    // must also be the very end of the output.
    EXPECT_EQ(text.size() - 6, text.find(" ms)\n\n"));
}

TEST_F(GarbageCollectSharedAssetsTest, RunTimeObjectsAreRootsOnlyWhenAsked)
{
    // One object goes through both runs, so only the second argument differs. The keeping run has
    // to come first, as the other one deletes the object.
    const InstanceID first = Make<CollectorTestAsset>(false)->GetInstanceID();
    GarbageCollectSharedAssets(false, true);
    EXPECT_TRUE(Alive(first));
    GarbageCollectSharedAssets(false, false);
    EXPECT_FALSE(Alive(first));
}

TEST_F(GarbageCollectSharedAssetsTest, ARunTimeComponentKeepsWhatItReferences)
{
    // The holder is not persistent and the held asset is. With runtimeObjectsAreRoots false the
    // holder still counts as a root because it is a component, and the asset lives only through
    // it.
    CollectorTestHolder* holder = Make<CollectorTestHolder>(false);
    CollectorTestAsset* held = Make<CollectorTestAsset>(true);
    holder->held = PPtr<Object>(held->GetInstanceID());
    const InstanceID heldID = held->GetInstanceID();
    const InstanceID holderID = holder->GetInstanceID();
    GarbageCollectSharedAssets(false, false);
    EXPECT_TRUE(Alive(holderID));
    EXPECT_TRUE(Alive(heldID));

    // The holder survived the first run, so its pointer is still valid here. Clearing the
    // reference is the only change, which ties the asset's deletion to it.
    holder->held = PPtr<Object>();
    GarbageCollectSharedAssets(false, false);
    EXPECT_TRUE(Alive(holderID));
    EXPECT_FALSE(Alive(heldID));
}

TEST_F(GarbageCollectSharedAssetsTest, APreloadDataListKeepsNothingAlive)
{
    PreloadData* preload = Make<PreloadData>(true);
    // The flag makes the list's owner a root, so the listed asset cannot die merely because its
    // owner was unreachable.
    preload->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    CollectorTestAsset* listed = Make<CollectorTestAsset>(true);
    preload->GetPreloadList().push_back(PPtr<Object>(listed->GetInstanceID()));
    const InstanceID preloadID = preload->GetInstanceID();
    const InstanceID listedID = listed->GetInstanceID();
    GarbageCollectSharedAssets(false, false);
    EXPECT_TRUE(Alive(preloadID));
    EXPECT_FALSE(Alive(listedID));
}

TEST_F(GarbageCollectSharedAssetsTest, RootListenersAndTheGlobalManagersKeepObjectsAlive)
{
    // Static, so that the listener below can read it without a capture.
    static InstanceID s_Rooted = kInstanceIDNone;
    const auto markRoot = [](GenericSlowGarbageCollector* collector) {
        // The two IDs that match no object come first: the real one after them is still marked, so
        // ignoring them does not end the marking.
        MarkInstanceIDAsRoot(kInstanceIDNone, collector);
        MarkInstanceIDAsRoot(123456789, collector);
        MarkInstanceIDAsRoot(s_Rooted, collector);
    };
    CollectorTestAsset* rooted = Make<CollectorTestAsset>(true);
    CollectorTestAsset* reached = Make<CollectorTestAsset>(true);
    rooted->reference = PPtr<Object>(reached->GetInstanceID());
    s_Rooted = rooted->GetInstanceID();
    TestGlobalManager* manager = Make<TestGlobalManager>(true);
    Object* previous = GetManagerPtrFromTable(kNavMeshProjectSettingsSlot);
    // Nothing references the manager and it has no hide flag, so its table slot is what keeps it
    // alive.
    SetManagerPtrInTable(kNavMeshProjectSettingsSlot, manager);
    const InstanceID managerID = manager->GetInstanceID();
    const InstanceID reachedID = reached->GetInstanceID();

    GlobalCallbacks::collectGarbageRoots.Register(markRoot);
    GarbageCollectSharedAssets(false, false);
    GlobalCallbacks::collectGarbageRoots.Unregister(markRoot);
    // The previous entry goes back before TearDown destroys the manager; otherwise the slot would
    // be left with a pointer to a destroyed object.
    SetManagerPtrInTable(kNavMeshProjectSettingsSlot, previous);
    EXPECT_TRUE(Alive(s_Rooted));
    EXPECT_TRUE(Alive(reachedID));
    EXPECT_TRUE(Alive(managerID));
}

// Deleting while new objects may reference unmarked ones could free what they use: the run
// reports the load and deletes nothing; the next run collects.
TEST_F(GarbageCollectSharedAssetsTest, ObjectsLoadedDuringACollectionSkipItsDeletion)
{
    static InstanceID s_Loaded = kInstanceIDNone;
    // The static outlives the test body, so a repeated run in the same process has to start from
    // none again.
    s_Loaded = kInstanceIDNone;
    const auto loadMeanwhile = [](GenericSlowGarbageCollector*) {
        // Creates an object on the first call only, in the middle of the collection, while roots
        // are being marked.
        if (s_Loaded == kInstanceIDNone)
            s_Loaded = Make<CollectorTestAsset>(true)->GetInstanceID();
    };
    const InstanceID unused = Make<CollectorTestAsset>(true)->GetInstanceID();
    GlobalCallbacks::collectGarbageRoots.Register(loadMeanwhile);
    {
        TestConsoleCapture console;
        GarbageCollectSharedAssets(false, false);
        EXPECT_NE(std::string::npos,
                  console.GetText().find("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes."))
            << console.GetText();
        EXPECT_NE(std::string::npos, console.GetText().find("\nUnloading 0 unused Assets"));
    }
    GlobalCallbacks::collectGarbageRoots.Unregister(loadMeanwhile);
    EXPECT_TRUE(Alive(unused));
    // With the listener gone nothing loads during this run, so it deletes both the object spared
    // before and the one made meanwhile.
    GarbageCollectSharedAssets(false, false);
    EXPECT_FALSE(Alive(unused));
    EXPECT_FALSE(Alive(s_Loaded));
}

TEST_F(GarbageCollectSharedAssetsTest, TheOperationCollectsOnTheMainThreadWhileTheLoadingThreadWaits)
{
    const InstanceID unused = Make<CollectorTestAsset>(true)->GetInstanceID();
    PreloadManager manager;
    UnloadUnusedAssetsOperation* operation = VZ_NEW(UnloadUnusedAssetsOperation, kMemDefault)(true, false);
    EXPECT_FALSE(operation->CanContinueLoadingAfterPerform());
    EXPECT_TRUE(operation->IntegrateTimeSliced(0));
    manager.AddToQueue(operation);
    {
        TestConsoleCapture console;
        // The bound ends the wait after 10000 rounds of at least 1 ms each, roughly ten seconds or
        // more, so a stuck operation fails the assertion below instead of hanging the test.
        for (int frame = 0; frame < 10000 && !operation->IsDone(); ++frame)
        {
            EXPECT_EQ(0.0f, operation->GetProgress());
            // The collection runs inside one of these calls, on the test's own thread.
            manager.UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_NE(std::string::npos, console.GetText().find("\nUnloading 1 unused Assets"));
    }
    ASSERT_TRUE(operation->IsDone());
    EXPECT_EQ(1.0f, operation->GetProgress());
    EXPECT_FALSE(Alive(unused));
    manager.Stop();
    // The test keeps its own reference until here because it still reads the operation after it is
    // done.
    operation->Release();
}

// The loading thread stays put until the collection has finished: the second operation is only
// taken once the first one's main-thread part has run.
TEST_F(GarbageCollectSharedAssetsTest, TheLoadingThreadTakesNothingWhileACollectionRuns)
{
    // Atomic because the tick comes from the loading thread while the collection reads it on
    // another one.
    static std::atomic<int> s_Ticks{0};
    static std::vector<int> s_TicksDuringCollections;
    s_Ticks = 0;
    s_TicksDuringCollections.clear();
    const auto tick = [] { ++s_Ticks; };
    const auto collecting = [](GenericSlowGarbageCollector*) { s_TicksDuringCollections.push_back(s_Ticks.load()); };
    GlobalCallbacks::Get().loadingThreadTick.Register(tick);
    GlobalCallbacks::collectGarbageRoots.Register(collecting);
    UnloadUnusedAssetsOperation* first = UnloadUnusedAssets(false, false);
    UnloadUnusedAssetsOperation* second = UnloadUnusedAssets(false, false);
    // Neither operation is read again, so the references are given up at once; the two entries
    // expected below show that both still ran.
    first->Release();
    second->Release();
    {
        TestConsoleCapture quiet;
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    }
    GlobalCallbacks::collectGarbageRoots.Unregister(collecting);
    GlobalCallbacks::Get().loadingThreadTick.Unregister(tick);
    // The first collection sees one tick and the second sees two. Had the loading thread gone on
    // to the second operation during the first collection, the first entry could already be 2.
    EXPECT_EQ((std::vector<int>{1, 2}), s_TicksDuringCollections);
    ReleasePreloadManager();
}
