#include "Runtime/Misc/BatchDelete.h"
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// What the probes' destructors saw, in destruction order. Written by the deletion thread, read
// after it was joined.
struct DestructionRecord
{
    InstanceID registeredAs;
    std::thread::id thread;
};
std::vector<DestructionRecord>& Destructions()
{
    static std::vector<DestructionRecord> destructions;
    return destructions;
}
}

class BatchDeleteProbe : public Object
{
    VZ_DECLARE_OBJECT_CLASS(BatchDeleteProbe, Object)
    explicit BatchDeleteProbe(MemLabelId label)
        : Object(label)
    {
    }
    ~BatchDeleteProbe() override { Destructions().push_back(DestructionRecord{registeredAs, std::this_thread::get_id()}); }

    InstanceID registeredAs = kInstanceIDNone;
};

VZ_DEFINE_OBJECT_CLASS(BatchDeleteProbe)

void BatchDeleteProbe::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<BatchDeleteProbe>(row, false));
}

namespace
{
void RegisterBatchDeleteTestClasses(void*)
{
    BatchDeleteProbe::RegisterClass({"Tests", "BatchDeleteProbe", 1999004301, ""});
}
StaticInitCleanupRegistration s_Registration(&RegisterBatchDeleteTestClasses, nullptr, 1);

class BatchDeleteTest : public testing::Test
{
protected:
    void SetUp() override { Destructions().clear(); }
    void TearDown() override { CleanupBatchDelete(); }

    std::vector<InstanceID> NewProbes(size_t count)
    {
        std::vector<InstanceID> ids;
        for (size_t i = 0; i < count; ++i)
        {
            BatchDeleteProbe* probe = static_cast<BatchDeleteProbe*>(
                Object::Produce(nullptr, &BatchDeleteProbe::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
            probe->registeredAs = probe->GetInstanceID();
            ids.push_back(probe->GetInstanceID());
        }
        return ids;
    }
    static bool AnyRegistered(const std::vector<InstanceID>& ids)
    {
        for (InstanceID id : ids)
            if (InstanceIDToObjectNoRead(id, true) != nullptr)
                return true;
        return false;
    }
};

TEST_F(BatchDeleteTest, WithoutThreadDeletesOnCallingThreadAndSkipsNullUnknownAndRepeatedIDs)
{
    const std::vector<InstanceID> probes = NewProbes(2);
    const InstanceID neverRegistered = -999999;
    const InstanceID ids[] = {probes[0], kInstanceIDNone, neverRegistered, probes[1], probes[0]};

    BatchDeleteObjects(ids, 5);

    EXPECT_FALSE(AnyRegistered(probes));
    ASSERT_EQ(Destructions().size(), 2u);
    EXPECT_EQ(Destructions()[0].registeredAs, probes[0]);
    EXPECT_EQ(Destructions()[1].registeredAs, probes[1]);
    EXPECT_EQ(Destructions()[0].thread, std::this_thread::get_id());
}

TEST_F(BatchDeleteTest, ThreadRunsDestructorsInHandOverOrderAfterMainThreadUnregistered)
{
    InitializeBatchDelete();
    // Three batches (256, 256, 88).
    const std::vector<InstanceID> probes = NewProbes(600);

    BatchDeleteObjects(probes.data(), probes.size());
    // Unregistered before the call returns, whatever the thread has done yet.
    EXPECT_FALSE(AnyRegistered(probes));

    CleanupBatchDelete();
    ASSERT_EQ(Destructions().size(), probes.size());
    for (size_t i = 0; i < probes.size(); ++i)
    {
        EXPECT_EQ(Destructions()[i].registeredAs, probes[i]);
        EXPECT_NE(Destructions()[i].thread, std::this_thread::get_id());
    }
}

TEST_F(BatchDeleteTest, BatchCommitsWhenFullAndWhenAsked)
{
    const std::vector<InstanceID> probes = NewProbes(BatchDelete::kMaxBatchObjects + 1);
    BatchDelete batch;
    for (InstanceID id : probes)
        batch.Add(InstanceIDToObjectNoRead(id, true));
    // The full batch went when the 257th object came.
    EXPECT_EQ(Destructions().size(), BatchDelete::kMaxBatchObjects);
    EXPECT_EQ(batch.GetOpenCount(), 1u);
    EXPECT_NE(InstanceIDToObjectNoRead(probes.back(), true), nullptr);

    batch.Commit();
    EXPECT_EQ(batch.GetOpenCount(), 0u);
    EXPECT_FALSE(AnyRegistered(probes));
    EXPECT_EQ(Destructions().size(), probes.size());
}

TEST_F(BatchDeleteTest, StopCountEndsThreadCleanlyAndThreadCanStartAgain)
{
    // Without a thread the clean-up does nothing.
    CleanupBatchDelete();
    InitializeBatchDelete();
    CleanupBatchDelete();

    InitializeBatchDelete();
    InitializeBatchDelete();
    const std::vector<InstanceID> probes = NewProbes(3);
    BatchDeleteObjects(probes.data(), probes.size());
    CleanupBatchDelete();
    ASSERT_EQ(Destructions().size(), 3u);
    EXPECT_NE(Destructions()[0].thread, std::this_thread::get_id());

    // Back to deleting on the calling thread.
    const std::vector<InstanceID> more = NewProbes(1);
    BatchDeleteObjects(more.data(), more.size());
    ASSERT_EQ(Destructions().size(), 4u);
    EXPECT_EQ(Destructions()[3].thread, std::this_thread::get_id());
}
}
