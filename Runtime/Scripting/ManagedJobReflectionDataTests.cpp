#include <gtest/gtest.h>
#include <cstddef>
#include <vector>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/JobExecutionScope.h"
#include "Runtime/Jobs/ZizuzCompilerService.h"
#include "Runtime/Scripting/ManagedJobReflectionData.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
int32_t ZizuzCallableNative(int32_t value)
{
    return value + 1;
}

// Laid out as ScriptingTests.CountingJobData.
struct CountingJobData
{
    int32_t threadIndex;
    int32_t increment;
    int32_t total;
    int32_t calls;
    int32_t seenThreadIndex;
    int32_t seenJobIndex;
    int32_t rangesWereNull;
    int32_t padding;
    int64_t firstArgument;
    int64_t secondArgument;
};

// A reflection record as the script bindings make it for a job type without compiled code.
class ManagedJobType
{
public:
    ManagedJobType(const char* className, const char* methodName, bool withJobObject)
    {
        m_Reflection.threadIndexOffsets.push_back(offsetof(CountingJobData, threadIndex));
        m_Reflection.executeMethod = TestMethod(className, methodName);
        if (withJobObject)
            m_Reflection.handles[0].AcquireStrong(ScriptingObjectNew(TestClass(className)));
    }
    ~ManagedJobType() { m_Reflection.handles[0].Release(); }

    const ManagedJobReflectionData& Get() const { return m_Reflection; }
    int32_t JobObjectExecutions() const
    {
        ScriptingObjectPtr object = m_Reflection.handles[0].Resolve();
        const int32_t offset = ScriptingFieldGetOffset(ScriptingClassGetField(ScriptingObjectGetClass(object), "executions"));
        return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(object) + offset);
    }

private:
    ManagedJobReflectionData m_Reflection;
};

// One script job as the job system runs it.
struct ScriptJob
{
    CountingJobData data = {};
    JobReflectionItem item = {};
    bool succeeded = false;

    static void Run(void* self)
    {
        ScriptJob* job = static_cast<ScriptJob*>(self);
        job->succeeded = ExecuteJobReflectionData(&job->item, 1, 0, reinterpret_cast<void*>(0x1234), reinterpret_cast<void*>(0x5678));
    }
};

void ExpectRecorded(const CountingJobData& data, int32_t total)
{
    EXPECT_EQ(total, data.total);
    EXPECT_EQ(1, data.calls);
    // The thread-index field was filled before the managed code read it.
    EXPECT_GE(data.seenThreadIndex, 1);
    EXPECT_EQ(data.threadIndex, data.seenThreadIndex);
    EXPECT_EQ(-1, data.seenJobIndex);
    EXPECT_EQ(1, data.rangesWereNull);
    EXPECT_EQ(0x1234, data.firstArgument);
    EXPECT_EQ(0x5678, data.secondArgument);
}
}

TEST(ManagedJobReflectionData, InternalCallsBecomeZizuzFunctions)
{
    const char* const name = "ScriptingTests.Jobs::ZizuzCallableNative";
    ScriptingRegisterInternalCall(name, reinterpret_cast<const void*>(&ZizuzCallableNative));
    EXPECT_EQ(reinterpret_cast<void*>(&ZizuzCallableNative), GetZizuzCompilerService().GetFunction(name));
    EXPECT_NE(nullptr, GetZizuzCompilerService().GetFunction("zizuz_abort"));
}

TEST(ManagedJobReflectionData, CleanupRunsBeforeDomainUnloadAndReleasesEveryHandle)
{
    EXPECT_TRUE(GlobalCallbacks::Get().beforeDomainUnload.IsRegistered(&CleanupJobReflectionData));

    uint32_t rawHandles[2][ManagedJobReflectionData::kHandleCount];
    for (auto& handles : rawHandles)
    {
        ManagedJobReflectionData* data = CreateManagedJobReflectionData();
        for (int32_t i = 0; i < ManagedJobReflectionData::kHandleCount; ++i)
        {
            ScriptingObjectPtr object = reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("job"));
            data->handles[i].AcquireStrong(object);
            handles[i] = static_cast<uint32_t>(data->handles[i].m_Handle);
            ASSERT_EQ(object, ManagedGCHandleGetTarget(handles[i]));
        }
    }
    EXPECT_EQ(2, GetManagedJobReflectionDataCount());

    CleanupJobReflectionData();
    EXPECT_EQ(0, GetManagedJobReflectionDataCount());
    for (const auto& handles : rawHandles)
        for (uint32_t handle : handles)
            EXPECT_EQ(nullptr, ManagedGCHandleGetTarget(handle));

    // Nothing left: a second clean-up has nothing to do.
    CleanupJobReflectionData();
    EXPECT_EQ(0, GetManagedJobReflectionDataCount());
}

// Job types without compiled code run their managed execute method, on the job object or as a
// static wrapper, on worker threads that attach to the runtime for it.
TEST(ManagedJobReflectionData, JobsWithoutCompiledFunctionRunTheirManagedExecuteOnWorkers)
{
    struct Case
    {
        const char* className;
        const char* methodName;
        bool withJobObject;
    };
    const Case cases[] = {{"CountingJob", "Execute", true}, {"JobWrappers", "Record", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.methodName);
        ManagedJobType type(c.className, c.methodName, c.withJobObject);
        ASSERT_NE(nullptr, type.Get().executeMethod);
        JobQueue queue(2, 65536, -1, "Test", "Worker");
        std::vector<ScriptJob> jobs(8);
        std::vector<JobFence> fences;
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            jobs[i].data.increment = int32_t(i) + 10;
            jobs[i].item = JobReflectionItem{&jobs[i].data, &type.Get()};
            fences.push_back(queue.ScheduleJobDepends(&ScriptJob::Run, &jobs[i], JobFence(), JobQueue::kScheduleQueued));
        }
        // Sleeping waiters off the workers never run jobs themselves.
        for (const JobFence& fence : fences)
            queue.WaitForJobGroup(fence.group, fence.tag, JobQueue::kWaitSleep);
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            EXPECT_TRUE(jobs[i].succeeded);
            ExpectRecorded(jobs[i].data, int32_t(i) + 10);
        }
        if (c.withJobObject)
        {
            EXPECT_EQ(int32_t(jobs.size()), type.JobObjectExecutions());
        }
    }
}

TEST(ManagedJobReflectionData, ManagedJobOnTheCallingThreadTakesASlotForItsDuration)
{
    ManagedJobType type("JobWrappers", "RecordTwo", false);
    const int32_t freeBefore = JobExecutionScope::GetFreeSlotCount();
    CountingJobData a = {}, b = {};
    a.increment = 1;
    b.increment = 2;
    const JobReflectionItem items[2] = {{&a, &type.Get()}, {&b, &type.Get()}};
    ASSERT_TRUE(ExecuteJobReflectionData(items, 2, 3, reinterpret_cast<void*>(0x1234), reinterpret_cast<void*>(0x5678)));
    ExpectRecorded(a, 1);
    ExpectRecorded(b, 2);
    EXPECT_EQ(a.threadIndex, b.threadIndex);
    EXPECT_EQ(freeBefore, JobExecutionScope::GetFreeSlotCount());
    EXPECT_EQ(-1, JobExecutionScope::GetCurrentSlotIndex());
}

// Every way a managed job can fail is reported through the log, and the call answers false.
TEST(ManagedJobReflectionData, FailuresAreLoggedNotSwallowed)
{
    struct Case
    {
        const char* className;
        const char* methodName;
        bool withJobObject;
        int32_t expectedCalls;
        const char* expectedMessage;
    };
    const Case cases[] = {
        {"JobWrappers", "Throw", false, 1, "InvalidOperationException: job failed"},
        {"JobWrappers",
         "RangesByValue",
         false,
         0,
         "The managed execute method RangesByValue of a script job does not take 1 job data references, two pointers, a range reference and "
         "a job index"},
        {"CountingJob", "Execute", false, 0, "The managed execute method Execute of a script job has no job object to run on"},
        {"JobWrappers", "NoSuchMethod", false, 0, "A script job without a compiled function has no managed execute method to run"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.methodName);
        ManagedJobType type(c.className, c.methodName, c.withJobObject);
        CountingJobData data = {};
        const JobReflectionItem item{&data, &type.Get()};
        ScopedLogCapture capture;
        EXPECT_FALSE(ExecuteJobReflectionData(&item, 1, 0, nullptr, nullptr));
        EXPECT_EQ(c.expectedCalls, data.calls);
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_EQ(c.expectedMessage, capture.GetEntries()[0].message);
    }
}
