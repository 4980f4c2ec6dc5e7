/*
 * Exercises job scopes, script job execution and the compiler service's function table, with
 * ordinary C++ functions standing in for compiled jobs. A job test builds reflection data around
 * one function, wraps a data block in an item and runs it; the function leaves its traces in the
 * block for the test to read. Slots, the compiled-jobs switch and the service are shared by the
 * whole process, so tests compare free slots with a starting count and turn the switch back on.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/Jobs/JobExecutionScope.h"
#include "Runtime/Jobs/JobReflectionData.h"
#include "Runtime/Jobs/ZizuzCompilerService.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Owns a copy of the message, since ZizuzAbort's text is gone by the time a test reads the
// entries.
struct LoggedEntry
{
    std::string message;
    LogType kind;
    int32_t mode;
    int32_t line;
};

// Registered by address, so the object must stay in place for its lifetime; the destructor
// unregisters with the same function and pointer pair.
class LogCapture
{
public:
    LogCapture() { GetLogSystem().GetListeners().Register(nullptr, &Listen, this); }
    ~LogCapture() { GetLogSystem().GetListeners().Unregister(&Listen, this); }
    std::vector<LoggedEntry> entries;

private:
    static void Listen(void* self, const LogEntryData& entry, LogType kind, bool)
    {
        static_cast<LogCapture*>(self)->entries.push_back({entry.message, kind, entry.mode, entry.line});
    }
};

// The job data of the test jobs: a thread-index field and a deferred array reference.
struct TestJobData
{
    int32_t threadIndex;
    // Puts deferred at byte offset 8. That field is a byte array because a struct of a 64-bit
    // pointer and a 32-bit length would normally be padded to 16 bytes.
    int32_t padding;
    uint8_t deferred[12];
    int32_t steps;
    int32_t slotSeen;
};

JobReflectionData MakeReflection(void* function)
{
    JobReflectionData reflection;
    // Only kind 1 gets a function; the other kinds stay null.
    reflection.zizuzFunctions[1] = function;
    reflection.threadIndexOffsets.push_back(offsetof(TestJobData, threadIndex));
    reflection.deferredArrayOffsets.push_back(offsetof(TestJobData, deferred));
    return reflection;
}

// Records the slot it ran in and checks the order of the trailing arguments.
void CountingJob(void* data, void* argument0, void* argument1, void* null, int32_t minusOne)
{
    TestJobData* job = static_cast<TestJobData*>(data);
    job->slotSeen = JobExecutionScope::GetCurrentSlotIndex();
    EXPECT_EQ(reinterpret_cast<void*>(1), argument0);
    EXPECT_EQ(reinterpret_cast<void*>(2), argument1);
    EXPECT_EQ(nullptr, null);
    EXPECT_EQ(-1, minusOne);
    ++job->steps;
}

void ThrowingJob(void* data, void*, void*, void*, int32_t)
{
    TestJobData* job = static_cast<TestJobData*>(data);
    ++job->steps;
    // Jumps out of this function, so steps grows by one per run, not two.
    ZizuzAbort("System.InvalidOperationException", "bad state");
    ++job->steps; // skipped
}

// Hand the nested job to OuterJob, which gets only its own data block.
JobReflectionData* s_Inner = nullptr;
TestJobData* s_InnerData = nullptr;

// Runs a nested compiled job, then aborts: the abort must land in this job's own scope.
void OuterJob(void* data, void*, void*, void*, int32_t)
{
    TestJobData* job = static_cast<TestJobData*>(data);
    job->slotSeen = JobExecutionScope::GetCurrentSlotIndex();
    const JobReflectionItem inner{s_InnerData, s_Inner};
    // The inner job arms the same slot's jump buffer and aborts through it; control still returns
    // here, and the next abort needs the outer buffer restored.
    ExecuteJobReflectionData(&inner, 1, 1, nullptr, nullptr);
    ++job->steps;
    ZizuzAbort("System.Exception", "outer");
    ++job->steps; // skipped
}

// Leaves temporary memory behind, then aborts.
void LeakingJob(void* data, void*, void*, void*, int32_t)
{
    VZ_MALLOC(kMemTempAlloc, 32);
    VZ_MALLOC(kMemTempAlloc, 64);
    // The first run sees steps at 0 and returns normally; the second sees 1 and aborts, so both
    // ways out are covered.
    if (static_cast<TestJobData*>(data)->steps++ == 1)
        ZizuzAbort("System.Exception", "after allocating");
}

void TwoItemJob(void* first, void* second, void*, void*, void*, int32_t minusOne)
{
    ++static_cast<TestJobData*>(first)->steps;
    ++static_cast<TestJobData*>(second)->steps;
    EXPECT_EQ(-1, minusOne);
}
}

TEST(JobExecutionScope, OuterScopeTakesASlotAndNestedScopesKeepIt)
{
    EXPECT_EQ(-1, JobExecutionScope::GetCurrentSlotIndex());
    // Taken as a baseline instead of assuming 128, as other threads may hold slots.
    const int32_t freeBefore = JobExecutionScope::GetFreeSlotCount();
    {
        JobExecutionScope outer(JobExecutionScope::kKindPlain);
        const int32_t slot = JobExecutionScope::GetCurrentSlotIndex();
        EXPECT_GE(slot, 0);
        EXPECT_EQ(freeBefore - 1, JobExecutionScope::GetFreeSlotCount());
        {
            JobExecutionScope inner(JobExecutionScope::kKindManaged);
            EXPECT_EQ(slot, JobExecutionScope::GetCurrentSlotIndex());
            // The word combines the kind, the inside bit and the slot; the inner scope changes
            // only the kind.
            EXPECT_EQ(JobExecutionScope::kKindManaged | JobExecutionScope::kInsideScope | uint32_t(slot), JobExecutionScope::GetCurrentScopeWord());
        }
        EXPECT_EQ(JobExecutionScope::kInsideScope | uint32_t(slot), JobExecutionScope::GetCurrentScopeWord());
        // Another thread gets another slot.
        int32_t other = -1;
        // Runs while the outer scope still holds its slot, so the two slots must differ; the join
        // makes it valid to read other afterwards.
        std::thread([&] {
            JobExecutionScope scope(JobExecutionScope::kKindPlain);
            other = JobExecutionScope::GetCurrentSlotIndex();
        }).join();
        EXPECT_GE(other, 0);
        EXPECT_NE(slot, other);
    }
    EXPECT_EQ(-1, JobExecutionScope::GetCurrentSlotIndex());
    EXPECT_EQ(0u, JobExecutionScope::GetCurrentScopeWord());
    EXPECT_EQ(freeBefore, JobExecutionScope::GetFreeSlotCount());
}

TEST(JobReflectionData, CompiledJobGetsItsThreadIndexAndResolvedArrays)
{
    const int32_t freeBefore = JobExecutionScope::GetFreeSlotCount();
    JobReflectionData reflection = MakeReflection(reinterpret_cast<void*>(&CountingJob));
    const uint8_t target[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    TestJobData data = {};
    // Bit 0 marks the address as deferred, so execution replaces the field with the 12 bytes of
    // target.
    const uint64_t deferred = reinterpret_cast<uintptr_t>(target) | 1;
    memcpy(data.deferred, &deferred, 8);
    // Neither a slot nor the -1 for no scope, so the value shows whether the job wrote the field.
    data.slotSeen = -2;

    const JobReflectionItem item{&data, &reflection};
    ASSERT_TRUE(ExecuteJobReflectionData(&item, 1, 1, reinterpret_cast<void*>(1), reinterpret_cast<void*>(2)));
    EXPECT_EQ(1, data.steps);
    EXPECT_GE(data.slotSeen, 0);
    EXPECT_EQ(data.slotSeen + 1, data.threadIndex);
    EXPECT_EQ(0, memcmp(data.deferred, target, 12));
    // The slot was taken for the job only.
    EXPECT_EQ(freeBefore, JobExecutionScope::GetFreeSlotCount());
    EXPECT_EQ(-1, JobExecutionScope::GetCurrentSlotIndex());

    // A reference with bit 0 clear is left as it is; inside a scope the job keeps its slot.
    TestJobData plain = {};
    const uint64_t direct = reinterpret_cast<uintptr_t>(target);
    memcpy(plain.deferred, &direct, 8);
    // Held to the end of the test, so the job below runs in a nested scope and must report this
    // scope's slot.
    JobExecutionScope scope(JobExecutionScope::kKindPlain);
    const JobReflectionItem plainItem{&plain, &reflection};
    ASSERT_TRUE(ExecuteJobReflectionData(&plainItem, 1, 1, reinterpret_cast<void*>(1), reinterpret_cast<void*>(2)));
    // The address is unchanged: only a marked word is followed.
    EXPECT_EQ(0, memcmp(plain.deferred, &direct, 8));
    EXPECT_EQ(JobExecutionScope::GetCurrentSlotIndex(), plain.slotSeen);
    EXPECT_EQ(plain.slotSeen + 1, plain.threadIndex);
}

TEST(JobReflectionData, AbortLogsOneExceptionAndSkipsTheRestOfTheJob)
{
    TestConsoleCapture console;
    LogCapture log;
    JobReflectionData reflection = MakeReflection(reinterpret_cast<void*>(&ThrowingJob));
    TestJobData data = {};
    const JobReflectionItem item{&data, &reflection};
    // An abort still counts as a run, so the result is true.
    ASSERT_TRUE(ExecuteJobReflectionData(&item, 1, 1, nullptr, nullptr));
    EXPECT_EQ(1, data.steps);
    ASSERT_EQ(1u, log.entries.size());
    EXPECT_EQ(kLogTypeException, log.entries[0].kind);
    EXPECT_EQ(0x460000, log.entries[0].mode);
    EXPECT_EQ(-1, log.entries[0].line);
    EXPECT_EQ("System.InvalidOperationException: bad state\nThis Exception was thrown from a job compiled with Zizuz, which has limited exception "
              "support. Turn off Zizuz (Jobs -> Enable Zizuz Compiler) to inspect full exceptions & stacktraces.",
              log.entries[0].message);

    // The thread goes on with its next job.
    ASSERT_TRUE(ExecuteJobReflectionData(&item, 1, 1, nullptr, nullptr));
    EXPECT_EQ(2, data.steps);
    EXPECT_EQ(-1, JobExecutionScope::GetCurrentSlotIndex());
}

TEST(JobReflectionData, CompiledJobTemporaryMemoryIsFreedEvenWhenItAborts)
{
    StackAllocator* stack = ManagedTempMemScope::GetCurrentThreadStack();
    ASSERT_NE(nullptr, stack);
    TestConsoleCapture console;
    // Marks the top of the thread's temporary stack; each run must bring the top back here
    // although the job frees nothing.
    void* held = VZ_MALLOC(kMemTempAlloc, 16);
    JobReflectionData reflection = MakeReflection(reinterpret_cast<void*>(&LeakingJob));
    TestJobData data = {};
    const JobReflectionItem item{&data, &reflection};
    for (int run = 0; run < 2; ++run)
    {
        ASSERT_TRUE(ExecuteJobReflectionData(&item, 1, 1, nullptr, nullptr));
        EXPECT_EQ(held, stack->GetTop()) << "run " << run;
    }
    VZ_FREE(kMemTempAlloc, held);
}

TEST(JobReflectionData, NestedJobKeepsTheSlotAndRestoresTheOuterJumpBuffer)
{
    TestConsoleCapture console;
    LogCapture log;
    JobReflectionData inner = MakeReflection(reinterpret_cast<void*>(&ThrowingJob));
    JobReflectionData outer = MakeReflection(reinterpret_cast<void*>(&OuterJob));
    TestJobData innerData = {}, outerData = {};
    s_Inner = &inner;
    s_InnerData = &innerData;
    const JobReflectionItem item{&outerData, &outer};
    ASSERT_TRUE(ExecuteJobReflectionData(&item, 1, 1, nullptr, nullptr));
    // One step each: the inner abort skipped only the rest of the inner job, and the outer abort
    // did not land in the finished inner call.
    EXPECT_EQ(1, innerData.steps);
    EXPECT_EQ(1, outerData.steps);
    // Equal indices show that the nested scope kept the slot.
    EXPECT_EQ(outerData.threadIndex, innerData.threadIndex);
    EXPECT_EQ(2u, log.entries.size());
}

// Without a compiled function the job falls to its managed execute method; reflection data with
// no managed side has none, which is reported, as are invalid arguments.
TEST(JobReflectionData, RunsOnlyWhatIsCompiledAndEnabled)
{
    TestConsoleCapture console;
    LogCapture log;
    JobReflectionData reflection = MakeReflection(reinterpret_cast<void*>(&TwoItemJob));
    // Leaves kind 1 without a function and gives kind 2 one, so the same data covers both
    // outcomes.
    reflection.zizuzFunctions[1] = nullptr;
    reflection.zizuzFunctions[2] = reinterpret_cast<void*>(&TwoItemJob);
    TestJobData a = {}, b = {};
    // Three entries are enough even for the case with 4 items, as the count is rejected before an
    // item is read.
    const JobReflectionItem items[3] = {{&a, &reflection}, {&b, &reflection}, {&b, &reflection}};
    const char* const noManagedMethod = "A script job without a compiled function has no managed execute method to run";
    struct Case
    {
        int32_t itemCount, jobKind;
        bool compiledJobs;
        const char* message;
    };
    // The first row has no function for its kind; the second has one, but compiled jobs are off.
    // The others fail the argument checks before a scope is entered.
    const Case cases[] = {
        {2, 1, true, noManagedMethod},
        {2, 2, false, noManagedMethod},
        {2, 7, true, "Invalid script job kind 7"},
        {2, -1, true, "Invalid script job kind -1"},
        {0, 2, true, "A script job takes 1 to 3 job data items, not 0"},
        {4, 2, true, "A script job takes 1 to 3 job data items, not 4"},
    };
    for (const Case& c : cases)
    {
        SetZizuzCompiledJobsEnabled(c.compiledJobs);
        log.entries.clear();
        EXPECT_FALSE(ExecuteJobReflectionData(items, c.itemCount, c.jobKind, nullptr, nullptr)) << c.message;
        ASSERT_EQ(1u, log.entries.size()) << c.message;
        EXPECT_EQ(kLogTypeError, log.entries[0].kind);
        EXPECT_EQ(c.message, log.entries[0].message);
    }
    // The switch is process-wide and would otherwise carry over into later tests.
    SetZizuzCompiledJobsEnabled(true);
    EXPECT_EQ(0, a.steps);
    EXPECT_EQ(-1, JobExecutionScope::GetCurrentSlotIndex());

    log.entries.clear();
    EXPECT_TRUE(ExecuteJobReflectionData(items, 2, 2, nullptr, nullptr));
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(1, a.steps);
    EXPECT_EQ(1, b.steps);
    EXPECT_EQ(a.threadIndex, b.threadIndex);
}

TEST(ZizuzCompilerService, RegistersTheAbortAndFurtherFunctions)
{
    ZizuzCompilerService& service = GetZizuzCompilerService();
    // The test registers nothing under this name itself, so the service must supply it.
    EXPECT_EQ(reinterpret_cast<void*>(&ZizuzAbort), service.GetFunction("zizuz_abort"));
    EXPECT_EQ(nullptr, service.GetFunction("test_never_registered"));
    service.RegisterFunction("test_function", reinterpret_cast<void*>(&TwoItemJob));
    EXPECT_EQ(reinterpret_cast<void*>(&TwoItemJob), service.GetFunction("test_function"));
    // Registering a name again replaces its function.
    service.RegisterFunction("test_function", reinterpret_cast<void*>(&ThrowingJob));
    EXPECT_EQ(reinterpret_cast<void*>(&ThrowingJob), service.GetFunction("test_function"));
}
