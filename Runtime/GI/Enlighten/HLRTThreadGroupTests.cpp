/*
 * Tests the worker count rule and the GI thread group, using tasks that note which thread ran
 * them. RecordingWorker is the shared task: each record built by Records carries one index, and
 * RunTaskStep writes just that index's slots. Execute blocks until the records are done, so the
 * slots are read after it returns. The log captures open before StartWorkers so that CountLines
 * can find the lines of every start.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Records, per thread index, which thread ran its steps and how many; the first steps of each
// record sleep so that Execute can be seen to wait for the slowest worker.
class RecordingWorker final : public Enlighten::ITaskWorker
{
public:
    // Atomics can be neither copied nor moved, so the vectors get their full size here and must
    // not grow later.
    explicit RecordingWorker(int32_t threads)
        : steps(size_t(threads))
        , names(size_t(threads))
        , threadsSeen(size_t(threads))
    {
        for (auto& count : steps)
            count = 0;
    }
    // Returns true while work is left: the counter goes 1, 2, 3 and the third step returns false.
    // Index 0 sleeps 20 ms a step, so its record takes at least 60 ms, and an Execute that
    // returned early would leave its count below 3.
    bool RunTaskStep(int32_t threadIndex) override
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        names[size_t(threadIndex)] = name;
        threadsSeen[size_t(threadIndex)] = pthread_self();
        std::this_thread::sleep_for(std::chrono::milliseconds(threadIndex == 0 ? 20 : 1));
        return ++steps[size_t(threadIndex)] < 3;
    }
    std::vector<std::atomic<int>> steps;
    std::vector<std::string> names;
    std::vector<pthread_t> threadsSeen;
};

// Record i carries index i, and all of them point at the one worker, which must outlive the
// Execute call.
std::vector<Enlighten::TaskProcessor> Records(RecordingWorker& worker, int32_t count)
{
    std::vector<Enlighten::TaskProcessor> records;
    for (int32_t i = 0; i < count; ++i)
        records.push_back(Enlighten::TaskProcessor{&worker, nullptr, i});
    return records;
}

int CountLines(const std::string& text, const std::string& line)
{
    int count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}
}

TEST(GIWorkerThreads, TheWorkerCountIsTheUsageShareOfTheProcessors)
{
    // Fractions are cut off and the result stays between 1 and the processor count: 30 % of 6 is
    // 1.8 and gives 1, 25 % of 2 is 0.5 and is raised to 1, 250 % of 6 is held at 6.
    const struct
    {
        int32_t usage;
        int32_t processors;
        int32_t workers;
    } rows[] = {{50, 6, 3}, {25, 2, 1}, {0, 8, 1}, {-20, 8, 1}, {30, 6, 1}, {100, 6, 6}, {250, 6, 6}, {99, 1, 1}, {75, 8, 6}};
    for (const auto& row : rows)
        EXPECT_EQ(WorkerThreadCountForUsage(row.usage, row.processors), row.workers) << row.usage << " % of " << row.processors;
}

TEST(GIWorkerThreads, ExecuteGivesEachRecordToItsWorkerAndWaitsForAllOfThem)
{
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    ScopedLogCapture capture;
    group->StartWorkers(nullptr);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(group->GetThread(i)->GetName(), core::string("EnlightenWorker"));
    RecordingWorker worker(3);
    std::vector<Enlighten::TaskProcessor> records = Records(worker, 3);
    group->Execute(records.data(), "Enlighten Solvers");
    for (int32_t i = 0; i < 3; ++i)
    {
        // Every record ran to its end on its own worker before Execute returned.
        EXPECT_EQ(worker.steps[size_t(i)].load(), 3) << i;
        EXPECT_EQ(worker.names[size_t(i)], "EnlightenWorker") << i;
        EXPECT_TRUE(pthread_equal(worker.threadsSeen[size_t(i)], group->GetThread(i)->GetPlatformThread().GetHandle()) != 0) << i;
        // The calling thread runs no record itself.
        EXPECT_FALSE(pthread_equal(worker.threadsSeen[size_t(i)], pthread_self()) != 0) << i;
    }
    // A second phase reuses the same workers.
    RecordingWorker second(3);
    std::vector<Enlighten::TaskProcessor> secondRecords = Records(second, 3);
    group->Execute(secondRecords.data(), "Enlighten Dynamic Object Interpolation");
    EXPECT_EQ(second.steps[2].load(), 3);
    group->Release();
    EXPECT_EQ(CountLines(capture.GetConsoleText(), "Setting up 3 worker threads for Enlighten.\n"), 1);
    EXPECT_EQ(CountLines(capture.GetConsoleText(), "  Thread -> id: "), 3);
}

TEST(GIWorkerThreads, StoppedWorkersExitWithoutRunningATaskAndAStartReplacesRunningWorkers)
{
    HLRTThreadGroup* group = HLRTThreadGroup::Create(2);
    ScopedLogCapture capture;
    group->StartWorkers(nullptr);
    // The second start replaces the pair just started, hence two setup lines and, by the end, four
    // thread lines in the log.
    group->StartWorkers(nullptr);
    RecordingWorker worker(2);
    std::vector<Enlighten::TaskProcessor> records = Records(worker, 2);
    group->Execute(records.data(), "Enlighten Input Lighting");
    EXPECT_EQ(worker.steps[1].load(), 3);
    // The workers have printed their lines before they took their tasks.
    EXPECT_EQ(CountLines(capture.GetConsoleText(), "Setting up 2 worker threads for Enlighten.\n"), 2);
    group->StopWorkers();
    // Stopping clears the thread slots but keeps the configured size, so the count is still 2.
    EXPECT_EQ(group->GetThread(0), nullptr);
    EXPECT_EQ(group->GetThread(1), nullptr);
    EXPECT_EQ(group->GetNumThreads(), 2);
    EXPECT_EQ(worker.steps[0].load(), 3);
    // Stopping again, and releasing a stopped group, touch nothing.
    group->StopWorkers();
    group->Release();
    EXPECT_EQ(CountLines(capture.GetConsoleText(), "  Thread -> id: "), 4);
}
