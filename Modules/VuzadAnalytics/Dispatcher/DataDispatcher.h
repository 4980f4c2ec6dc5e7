#pragma once
// Delivers closed event containers to the analytics web service: first those left in the
// archive by earlier runs ("past"), then those the event queue closes ("recent"). Packs their
// lines into batches, posts each through its REST client, judges the response, retries after
// the configured delays, drops containers that are too old, pauses after too many back-to-back
// requests and deletes delivered containers. Every step runs as a job of the analytics job
// queue; RetryTimerCheck and RestartRetries come from the main thread and touch only the retry
// fields; Shutdown waits on its caller's thread until the steps have finished.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsClock.h"
#include "Modules/VuzadAnalytics/Dispatcher/DataProducer.h"
#include "Modules/VuzadAnalytics/Dispatcher/EventContainer.h"
#include "Modules/VuzadAnalytics/Dispatcher/RestClient.h"

struct DispatchConfig;
class JSONWrite;
class CloudJobScheduler;

class IDataDispatcherListener
{
public:
    // Emits the statistics event; true when it was accepted.
    virtual bool StatisticsRequested() = 0;
    virtual void BeforeSend(const core::string& body, const core::string& url, uint32_t sendCount) = 0;
    virtual void Response(const core::string& body, const core::string& url, uint32_t sendCount, uint32_t status) = 0;
    virtual void ContainerClosed(const core::string& sessionHeader, const std::vector<core::string>& lines, std::vector<uint32_t> flags) = 0;
    virtual ~IDataDispatcherListener() = default;
};

struct DispatcherStatistics
{
    uint32_t foundPastContainers = 0;
    uint32_t receivedRecentContainers = 0;
    uint64_t dispatchedBytes = 0, minDispatchedBytes = 0, maxDispatchedBytes = 0;
    uint32_t dispatchedEvents = 0, minDispatchedEvents = 0, maxDispatchedEvents = 0;
    uint32_t dispatchedContainers = 0;
    uint32_t dispatchedSessions = 0;
    uint32_t maxRetries = 0;
    uint32_t sessions = 0;
    uint32_t containers = 0;
    uint32_t events = 0;
    uint32_t badContainers = 0;
    uint32_t expiredContainers = 0;
    uint32_t badEvents = 0;
    uint32_t droppedBadEvents = 0;
    uint32_t droppedContainers = 0;
    uint32_t maxContinuousRequest = 0;
    uint32_t continuousLimitReached = 0;
    std::map<uint32_t, uint32_t> response, minResponseMs, maxResponseMs;
    uint32_t lastResponse = 0;
};

class DataDispatcher final : public IDataProducerListener, public VuzadEngine::Analytics::IRestDownloaderListener
{
public:
    enum State : uint32_t
    {
        kShutDown = 0,
        kRunning = 1,
        kStopped = 3,
    };
    enum Step : uint32_t
    {
        kStepIdle = 0,
        kStepInFlight = 1,
        kStepWaiting = 2,
        kStepNothing = 3,
        kStepFinished = 4,
    };
    static constexpr uint32_t kDefaultRetrySeconds = 60;
    static constexpr uint32_t kAbortIntervalSeconds = 2;

    DataDispatcher();
    ~DataDispatcher() override = default;

    bool Initialize(const core::string& archiveFolder, char* loadBuffer, size_t bufferSize, CloudJobScheduler* scheduler);
    bool Start(const DispatchConfig* configuration, const std::vector<std::pair<core::string, core::string>>& extraHeaders);
    bool Stop();
    bool Shutdown();
    void RetryTimerCheck();
    void RestartRetries();
    void SetListener(IDataDispatcherListener* listener) { m_Listener = listener; }

    void ContainerOpened(EventContainer& container) override;
    void ContainerClosed(EventContainer& container) override;
    void Done(VuzadEngine::Analytics::RestDownloader& downloader) override;

    const DispatcherStatistics& Statistics() const { return m_Stats; }
    // Every statistic under its name, in the order of the record.
    void WriteStatistics(JSONWrite& writer);
    uint32_t GetStep() const { return m_Step.load(std::memory_order_acquire); }
    VuzadEngine::Analytics::WebRequestRestClient& Client() { return m_Client; }

private:
    enum BatchResult : uint32_t
    {
        kBatchNone = 0,
        kBatchDelivered = 1,
        kBatchFailed = 2,
    };
    enum StopReason : uint32_t
    {
        kStopEventLimit = 3,
        kStopFormat3 = 4,
        kStopByteLimit = 5,
        kStopNoContainer = 6,
        kStopOtherSession = 7,
        kStopOtherGroup = 8,
        kStopNoProgress = 9,
    };

    static void StepJob(void* dispatcher);
    void ScheduleStep();
    void RunStep();
    uint32_t Compose(uint32_t expiredCount);
    void Assemble(uint32_t eventLimit, uint64_t byteLimit, core::string& events, core::string& sessionHeader);
    EventContainer* NextContainer();
    bool NextName(core::string& name);
    void Advance();
    bool IsExpired(uint64_t number) const;
    void SendPrepared();
    void Delivered();
    void ScheduleRetry();
    uint32_t Retry();
    void DropContainer(const core::string& name);

    const DispatchConfig* m_Config = nullptr;
    IDataDispatcherListener* m_Listener = nullptr;
    core::string m_ArchiveFolder;
    core::string m_QueueOpenContainer;
    CloudJobScheduler* m_Scheduler = nullptr;
    std::atomic<uint32_t> m_State{kShutDown};
    uint32_t m_PastPhase = 0;
    std::atomic<uint32_t> m_Step{kStepIdle};
    std::atomic<uint32_t> m_BatchResult{kBatchNone};
    uint32_t m_BatchFormat = 0;
    core::string m_BatchURL;
    core::string m_BatchBody;
    core::string m_BatchGroupHeader;
    core::string m_LastContainerName;
    uint32_t m_SendCount = 0;
    uint32_t m_BatchEventCount = 0;
    uint32_t m_BatchSkippedLines = 0;
    uint32_t m_BatchSessionKey = 0;
    bool m_HasSeenKey = false;
    uint32_t m_SeenSessionKey = 0;
    bool m_HasDeliveredKey = false;
    uint32_t m_DeliveredSessionKey = 0;
    char* m_LoadBuffer = nullptr;
    size_t m_LoadBufferSize = 0;
    // Guards the response maps, which the response path fills on the web request's thread while
    // the statistics event may read them.
    Mutex m_StatsLock;
    DispatcherStatistics m_Stats;
    uint32_t m_BatchExpired = 0;
    uint32_t m_BatchBad = 0;
    uint32_t m_PendingExpiredDropped = 0;
    uint64_t m_RequestStart = 0;
    std::atomic<uint32_t> m_RetryIndex{0};
    // The pending wait: a retry delay or the back-to-back pause.
    AnalyticsTimer m_RetryWait;
    uint32_t m_ContinuousRequests = 0;
    VuzadEngine::Analytics::WebRequestRestClient m_Client;
    VuzadEngine::Analytics::RestDownloader m_Sink;
    EventContainer* m_Current = nullptr;
    EventContainer m_Own;
    std::vector<core::string> m_Past;
    size_t m_PastCursor = 0;
    std::deque<core::string> m_Recent;
    std::vector<core::string> m_Consumed;
    bool m_StatisticsReported = false;
};
