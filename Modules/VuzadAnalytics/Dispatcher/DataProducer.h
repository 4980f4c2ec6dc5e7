#pragma once
// The event queue: groups queued event lines into two alternating containers that share a
// session header and a group header, closes a container when it is full, when an event asks,
// when the group or session header changes, after the close time-out or on request, saves it
// to the archive and hands it to the listener (the dispatcher). Its work runs as jobs of the
// analytics job queue; Start, SetSessionHeader, Pause, Stop and TimerCheck come from the main
// thread.
#include <atomic>
#include <cstdint>
#include <map>
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsClock.h"
#include "Modules/VuzadAnalytics/Dispatcher/EventContainer.h"
#include "Runtime/Threads/Mutex.h"

class CloudJobScheduler;
class JSONWrite;
struct DispatchEventData;

class IDataProducerListener
{
public:
    virtual void ContainerOpened(EventContainer& container) = 0;
    virtual void ContainerClosed(EventContainer& container) = 0;
    virtual ~IDataProducerListener() = default;
};

class DataProducer
{
public:
    enum State : uint32_t
    {
        kShutDown = 0,
        kRunning = 1,
        kPaused = 2,
        kStopped = 3,
    };
    static constexpr uint32_t kNoContainer = 2;

    bool Initialize(const core::string& archiveFolder, CloudJobScheduler* scheduler);
    bool Start(const core::string& sessionHeader, int32_t maxEventsPerContainer, uint32_t closeTimeoutSeconds);
    void SetSessionHeader(const core::string& header);
    bool Pause();
    bool Stop();
    void Shutdown();
    bool QueueEvent(DispatchEventData* event);
    void RequestClose();
    void TimerCheck();
    // "archived_recent_containers", "queued_events" and "queued_event_names" (name -> count).
    void WriteStatistics(JSONWrite& writer);
    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }

    State GetState() const { return static_cast<State>(m_State.load(std::memory_order_acquire)); }
    uint64_t GetClosedContainers() const { return m_ClosedContainers; }
    uint64_t GetQueuedEvents() const { return m_QueuedEvents; }

private:
    static void AddEventJob(void* event);
    static void CloseCheckJob(void* producer);
    static void CloseJob(void* producer);
    bool AddEvent(DispatchEventData& event);
    bool Acquire();
    void Close();
    void ScheduleCloseCheck();

    std::atomic<uint32_t> m_State{kShutDown};
    int32_t m_MaxEventsPerContainer = 300;
    uint32_t m_CloseTimeout = 300;
    bool m_HeaderChanged = false;
    core::string m_SessionHeader;
    Mutex m_HeaderLock;
    CloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    EventContainer m_Containers[2];
    uint32_t m_Open = kNoContainer;
    AnalyticsTimer m_CloseTimer;
    std::atomic<bool> m_CloseRequested{false};
    // Guards the statistics, which the statistics event may read from another thread.
    Mutex m_StatsLock;
    uint64_t m_ClosedContainers = 0;
    uint64_t m_QueuedEvents = 0;
    std::map<core::string, uint64_t> m_QueuedEventNames;
};
