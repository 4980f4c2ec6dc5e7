#pragma once
// The settings the event queue and the dispatcher share, and the analytics job queue.
#include <cstdint>
#include <vector>
#include "Runtime/Core/Containers/String.h"
#include <deque>
#include <utility>
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/Mutex.h"

class JobQueue;

struct DispatchConfig
{
    // Batch format of containers without a group header.
    uint32_t defaultFormat = 1;
    uint32_t maxKBytesPerBatch = 1;
    uint32_t maxEventsPerBatch = 1;
    uint32_t archiveExpirySeconds = 2592000;
    uint32_t maxContinuousRequests = 20;
    uint32_t continuousPauseSeconds = 60;
    core::string headerKey = "header";
    core::string commonKey = "common";
    core::string eventsKey = "events";
    core::string format1URL;
    core::string otherURL;
    std::vector<int32_t> retryDelaysSeconds;
};

// One worker thread "CloudJob.Worker 0" with a 32 KB stack and priority 1. Its jobs run one at a
// time in the order they were scheduled: they wait in a list of their own that one job of the
// queue drains.
class CloudJobScheduler
{
public:
    static constexpr uint64_t kStackSize = 32 * 1024;
    ~CloudJobScheduler() { Shutdown(); }
    bool Initialize();
    void Schedule(JobFunc function, void* data);
    bool Shutdown();
    bool IsInitialized() const { return m_Initialized; }

private:
    static void DrainJob(void* scheduler);

    bool m_Initialized = false;
    JobQueue* m_Queue = nullptr;
    Mutex m_Lock;
    std::deque<std::pair<JobFunc, void*>> m_Jobs;
    bool m_Draining = false;
};
