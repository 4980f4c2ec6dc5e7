#include "Runtime/Misc/LoadOperation.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"

namespace
{
// An upload source for the tests: a handle's current ticket moves on when its upload finished.
struct FakeUpload
{
    std::atomic<uint64_t> currentTicket{7};
};
const AsyncUploadHooks kFakeUploadHooks = {
    [](Object&, void*& handle) -> uint64_t {
        handle = nullptr;
        return 0;
    },
    [](void* handle, uint64_t ticket) { return static_cast<FakeUpload*>(handle)->currentTicket.load() != ticket; },
    nullptr,
};

class LoadOperationTest : public persistent_manager_test::PersistentManagerTest
{
protected:
    void TearDown() override
    {
        m_Manager.Stop();
        SetAsyncUploadHooks(nullptr);
        PersistentManagerTest::TearDown();
    }

    template<typename Condition>
    bool UpdateUntil(Condition condition)
    {
        for (int frame = 0; frame < 10000 && !condition(); ++frame)
        {
            m_Manager.UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    }

    PreloadManager m_Manager;
};
}

TEST_F(LoadOperationTest, AnEmptyLoadReachesFullProgressAndItsFirstSliceIsDone)
{
    LoadOperation* operation = VZ_NEW(LoadOperation, kMemDefault)(kMemDefault);
    operation->Perform();
    EXPECT_EQ(1.0f, operation->GetProgress());
    EXPECT_TRUE(operation->IntegrateTimeSliced(4));
    operation->IntegrateMainThread();
    EXPECT_TRUE(operation->IntegrateTimeSliced(4));
    operation->Release();
}

TEST_F(LoadOperationTest, QueuedLoadReadsOnTheLoadingThreadAndAwakensOnTheMainThread)
{
    const int32_t lonerClassID = TestLoner::GetClassTypeStatic().classID;
    WriteObjectsOfClass("loners.assets", lonerClassID, {1, 2, 3});
    const InstanceID ids[] = {IDOf("loners.assets", 3), IDOf("loners.assets", 1), IDOf("loners.assets", 2)};
    LoadOperation* operation = VZ_NEW(LoadOperation, kMemDefault)(kMemDefault);
    operation->SetInstanceIDs(ids, 3);
    operation->SetKeepLoadOrder(false);
    m_Manager.AddToQueue(operation);
    for (InstanceID id : ids)
        EXPECT_EQ(nullptr, FindRegisteredObject(id));
    ASSERT_TRUE(UpdateUntil([&] { return operation->IsDone(); }));
    EXPECT_EQ(1.0f, operation->GetProgress());
    for (InstanceID id : ids)
    {
        Object* object = FindRegisteredObject(id);
        ASSERT_NE(nullptr, object) << id;
        EXPECT_TRUE(object->Is<TestLoner>());
    }
    EXPECT_EQ(0u, Manager().GetActivationQueueSize());
    operation->Release();
}

TEST_F(LoadOperationTest, ObjectsOfOtherClassesAreLeftForTheOperationsOwnIntegration)
{
    TestLoner* loner =
        static_cast<TestLoner*>(Object::Produce(nullptr, &TestLoner::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    TimeSliceAwakeFromLoadQueue queue;
    TimeSliceAwakeFromLoadQueue::SortObject(&queue, *loner);
    EXPECT_TRUE(queue.IsEmpty());
    DestroySingleObject(loner);
}

// More IDs than the first ring block holds, all queued before the main thread reads.
TEST_F(LoadOperationTest, ASpentBudgetEndsTheSliceAndTheNextFrameResumes)
{
    TimeSliceAwakeFromLoadQueue queue;
    for (InstanceID id = 1; id <= 3001; id += 2)
        queue.PushInstanceID(id);
    EXPECT_FALSE(queue.IntegrateTimeSliced(0));
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_TRUE(queue.IntegrateTimeSliced(1000));
    EXPECT_TRUE(queue.IsEmpty());
    queue.Close();
    EXPECT_TRUE(queue.IntegrateTimeSliced(0));
}

TEST_F(LoadOperationTest, AnUploadInFlightHoldsBackBothRings)
{
    SetAsyncUploadHooks(&kFakeUploadHooks);
    FakeUpload upload;
    TimeSliceAwakeFromLoadQueue queue;
    queue.PushUpload(TimeSliceAwakeFromLoadQueue::UploadEntry{&upload, 7, 11});
    queue.PushInstanceID(13);
    EXPECT_FALSE(queue.IntegrateTimeSliced(100));
    EXPECT_FALSE(queue.IntegrateTimeSliced(100));
    EXPECT_FALSE(queue.IsEmpty());
    upload.currentTicket = 8;
    EXPECT_TRUE(queue.IntegrateTimeSliced(100));
    EXPECT_TRUE(queue.IsEmpty());
}

// The main thread never waits for the loading thread's integration lock.
TEST_F(LoadOperationTest, ABusyIntegrationMutexEndsTheSlice)
{
    TimeSliceAwakeFromLoadQueue queue;
    queue.PushInstanceID(21);
    std::atomic<int> stage{0};
    std::thread holder([&] {
        ASSERT_TRUE(Manager().TryLockIntegration());
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Manager().Unlock(kIntegrationMutexLock);
    });
    while (stage.load() != 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(queue.IntegrateTimeSliced(100));
    EXPECT_FALSE(queue.IsEmpty());
    stage = 2;
    holder.join();
    EXPECT_TRUE(queue.IntegrateTimeSliced(100));
}
