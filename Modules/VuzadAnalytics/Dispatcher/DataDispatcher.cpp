#include "Modules/VuzadAnalytics/Dispatcher/DataDispatcher.h"
#include <algorithm>
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsBatch.h"
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsClock.h"
#include "Modules/VuzadAnalytics/Dispatcher/DispatchConfig.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/Threads/Thread.h"

using VuzadEngine::Analytics::RestDownloader;

namespace
{
// A minimum takes the new value when it is 0, or when the new value is non-zero and smaller.
template<typename T>
void UpdateMin(T& field, T value)
{
    if (field == 0 || (value != 0 && value < field))
        field = value;
}

template<typename T>
void UpdateMax(T& field, T value)
{
    if (value > field)
        field = value;
}
}

DataDispatcher::DataDispatcher()
{
    m_Sink.SetListener(this);
}

bool DataDispatcher::Initialize(const core::string& archiveFolder, char* loadBuffer, size_t bufferSize, CloudJobScheduler* scheduler)
{
    if (m_State.load(std::memory_order_acquire) != kShutDown)
        return false;
    m_Config = nullptr;
    m_ArchiveFolder = archiveFolder;
    m_QueueOpenContainer.clear();
    m_Scheduler = scheduler;
    m_PastPhase = 0;
    m_Step.store(kStepIdle, std::memory_order_release);
    m_BatchResult.store(kBatchNone, std::memory_order_release);
    m_LoadBuffer = loadBuffer;
    m_LoadBufferSize = bufferSize;
    m_Stats = DispatcherStatistics();
    m_HasSeenKey = m_HasDeliveredKey = false;
    m_PendingExpiredDropped = 0;
    m_RetryIndex.store(0);
    m_RetryWait.Disarm();
    m_ContinuousRequests = 0;
    m_Current = nullptr;
    m_Own.Reset();
    m_Own.Folder() = archiveFolder;
    m_Past.clear();
    m_PastCursor = 0;
    m_Recent.clear();
    m_Consumed.clear();
    m_StatisticsReported = false;
    m_Client.SetDownloadSink(&m_Sink);
    m_State.store(kStopped, std::memory_order_release);
    return true;
}

bool DataDispatcher::Start(const DispatchConfig* configuration, const std::vector<std::pair<core::string, core::string>>& extraHeaders)
{
    const uint32_t state = m_State.load(std::memory_order_acquire);
    if (state == kShutDown)
        return false;
    if (state == kRunning)
        return true;
    m_Config = configuration;
    for (const auto& header : extraHeaders)
        m_Client.SetRequestHeader(header.first, header.second);
    m_State.store(kRunning, std::memory_order_release);
    ScheduleStep();
    return true;
}

bool DataDispatcher::Stop()
{
    uint32_t expected = kRunning;
    if (!m_State.compare_exchange_strong(expected, kStopped, std::memory_order_acq_rel))
        return false;
    ScheduleStep();
    return true;
}

bool DataDispatcher::Shutdown()
{
    if (m_State.exchange(kShutDown, std::memory_order_acq_rel) == kShutDown)
        return false;
    ScheduleStep();
    // A blocking wait: on the real clock, whatever clock analytics runs on.
    double lastAbort = GetTimeSinceStartup();
    while (m_Step.load(std::memory_order_acquire) != kStepFinished)
    {
        Thread::Sleep(0.001);
        if (m_Step.load(std::memory_order_acquire) == kStepInFlight && GetTimeSinceStartup() - lastAbort > kAbortIntervalSeconds)
        {
            m_Client.AbortRequest();
            lastAbort = GetTimeSinceStartup();
        }
    }
    return true;
}

void DataDispatcher::RetryTimerCheck()
{
    if (m_State.load(std::memory_order_acquire) == kRunning && m_RetryWait.DisarmWhenElapsed())
        ScheduleStep();
}

void DataDispatcher::RestartRetries()
{
    m_RetryIndex.store(0, std::memory_order_release);
    if (m_RetryWait.IsArmed() && m_Config != nullptr && !m_Config->retryDelaysSeconds.empty())
        m_RetryWait.Arm(static_cast<uint32_t>(m_Config->retryDelaysSeconds[0]));
}

void DataDispatcher::ContainerOpened(EventContainer& container)
{
    m_QueueOpenContainer = container.Name();
}

void DataDispatcher::ContainerClosed(EventContainer& container)
{
    if (m_Listener != nullptr)
        m_Listener->ContainerClosed(container.SessionHeader(), container.Lines().lines, container.Lines().flags);
    m_QueueOpenContainer.clear();
    ++m_Stats.receivedRecentContainers;
    m_Recent.push_back(container.Name());
    if (m_PastPhase == 2 && m_Step.load(std::memory_order_acquire) == kStepIdle && m_Recent.size() == 1)
    {
        m_Current = &container;
        m_Step.store(Compose(0), std::memory_order_release);
    }
}

void DataDispatcher::Done(RestDownloader& downloader)
{
    const uint32_t status = m_Client.ResponseCode();
    const uint64_t elapsed = AnalyticsMillisecondsSinceStartup() - m_RequestStart;
    const uint32_t elapsedMs = static_cast<uint32_t>(std::min<uint64_t>(elapsed, UINT32_MAX));
    m_StatsLock.Lock();
    m_Stats.lastResponse = status;
    ++m_Stats.response[status];
    UpdateMax(m_Stats.maxResponseMs[status], elapsedMs);
    UpdateMin(m_Stats.minResponseMs[status], elapsedMs);
    m_StatsLock.Unlock();
    const uint32_t result = analytics_batch::IsAccepted(status, downloader.HasError()) ? kBatchDelivered : kBatchFailed;
    if (m_Listener != nullptr)
        m_Listener->Response(m_BatchBody, m_BatchURL, m_SendCount, status);
    m_BatchResult.store(result, std::memory_order_release);
    ScheduleStep();
}

void DataDispatcher::ScheduleStep()
{
    if (m_Scheduler != nullptr)
        m_Scheduler->Schedule(&DataDispatcher::StepJob, this);
}

void DataDispatcher::StepJob(void* dispatcher)
{
    static_cast<DataDispatcher*>(dispatcher)->RunStep();
}

void DataDispatcher::RunStep()
{
    const uint32_t state = m_State.load(std::memory_order_acquire);
    uint32_t step = m_Step.load(std::memory_order_acquire);
    switch (step)
    {
        case kStepIdle: step = Compose(0); break;
        case kStepWaiting:
            if (state == kShutDown)
                step = m_PastPhase == 2 ? Retry() : kStepNothing;
            else if (state != kStopped && !m_RetryWait.IsArmed())
                step = Retry();
            break;
        case kStepInFlight:
        {
            const uint32_t result = m_BatchResult.load(std::memory_order_acquire);
            if (result == kBatchFailed)
            {
                if (state == kShutDown)
                    step = kStepNothing;
                else if (state != kStopped)
                {
                    ScheduleRetry();
                    step = kStepWaiting;
                }
            }
            else if (result == kBatchDelivered)
            {
                Delivered();
                step = state != kShutDown || m_PastPhase == 2 ? Compose(0) : kStepNothing;
            }
            break;
        }
        default: break;
    }
    m_Step.store(step, std::memory_order_release);

    if (state == kShutDown && (step == kStepIdle || step == kStepNothing))
    {
        if (m_PastPhase != 0 && m_Listener != nullptr && !m_StatisticsReported)
        {
            m_StatisticsReported = true;
            if (m_Listener->StatisticsRequested() && step == kStepIdle)
                return;
        }
        m_Client.Abort();
        m_Step.store(kStepFinished, std::memory_order_release);
    }
}

uint32_t DataDispatcher::Compose(uint32_t expiredCount)
{
    if (m_Config == nullptr)
        return 0;
    const uint32_t eventLimit = m_Config->maxEventsPerBatch != 0 ? m_Config->maxEventsPerBatch : 1;
    const uint64_t byteLimit = static_cast<uint64_t>(m_Config->maxKBytesPerBatch) * 1024;
    m_BatchExpired = expiredCount;
    m_BatchBad = 0;
    core::string events;
    core::string sessionHeader;
    Assemble(eventLimit, byteLimit, events, sessionHeader);
    m_PendingExpiredDropped += m_BatchExpired;
    m_Stats.expiredContainers += m_BatchExpired;
    m_Stats.badContainers += m_BatchBad;
    if (m_BatchEventCount == 0)
    {
        m_ContinuousRequests = 0;
        m_Stats.badEvents += m_BatchSkippedLines;
        return 0;
    }
    m_BatchBody = analytics_batch::BuildBody(m_BatchFormat, sessionHeader, events, *m_Config);
    m_Stats.events += m_BatchEventCount;
    m_Stats.badEvents += m_BatchSkippedLines;
    ++m_ContinuousRequests;
    analytics_batch::SetComposeHeaders(m_Client, m_BatchBody, m_BatchEventCount, m_PendingExpiredDropped);
    m_PendingExpiredDropped = 0;
    if (m_State.load(std::memory_order_acquire) != kShutDown && m_Config->maxContinuousRequests != 0 && m_Config->continuousPauseSeconds != 0 &&
        m_ContinuousRequests > m_Config->maxContinuousRequests)
    {
        ++m_Stats.continuousLimitReached;
        m_ContinuousRequests = 1;
        m_RetryWait.Arm(m_Config->continuousPauseSeconds);
        return 2;
    }
    SendPrepared();
    return 1;
}

void DataDispatcher::Assemble(uint32_t eventLimit, uint64_t byteLimit, core::string& events, core::string& sessionHeader)
{
    m_BatchResult.store(kBatchNone, std::memory_order_release);
    m_BatchFormat = 0;
    m_BatchURL.clear();
    m_BatchBody.clear();
    m_BatchGroupHeader.clear();
    m_LastContainerName.clear();
    m_SendCount = 0;
    m_BatchEventCount = 0;
    m_BatchSkippedLines = 0;
    m_BatchSessionKey = 0;

    uint32_t eventsLeft = eventLimit;
    uint64_t bytes = 0;
    uint32_t stop = 0;
    while (stop == 0)
    {
        if (eventsLeft == 0)
        {
            stop = kStopEventLimit;
            break;
        }
        if (m_BatchEventCount > 0 && m_BatchFormat == 3)
        {
            stop = kStopFormat3;
            break;
        }
        if (byteLimit != 0 && bytes >= byteLimit)
        {
            stop = kStopByteLimit;
            break;
        }
        EventContainer* container = m_Current != nullptr ? m_Current : NextContainer();
        if (container == nullptr)
        {
            stop = kStopNoContainer;
            break;
        }
        m_Current = container;

        const uint32_t key = EventContainer::KeyOfName(container->Name());
        if (!m_HasSeenKey || key != m_SeenSessionKey)
        {
            ++m_Stats.sessions;
            m_HasSeenKey = true;
            m_SeenSessionKey = key;
        }
        if (m_BatchEventCount > 0 && key != m_BatchSessionKey)
        {
            stop = kStopOtherSession;
            break;
        }
        if (m_BatchEventCount > 0 && container->GroupHeader() != m_BatchGroupHeader)
        {
            stop = kStopOtherGroup;
            break;
        }
        m_BatchGroupHeader = container->GroupHeader();
        if (sessionHeader.empty())
            sessionHeader = container->SessionHeader();
        if (m_BatchEventCount == 0)
            m_BatchSessionKey = key;
        m_BatchFormat = analytics_batch::FormatOfGroupHeader(m_BatchGroupHeader, m_Config->defaultFormat);
        m_BatchURL = analytics_batch::AddressOfGroupHeader(m_BatchGroupHeader);

        const std::vector<core::string>& lines = container->Lines().lines;
        const size_t position = static_cast<size_t>(std::min<uint64_t>(container->DispatchPosition(), lines.size()));
        analytics_batch::PackResult packed;
        if (m_BatchFormat == 3)
        {
            if (position < lines.size())
            {
                events = lines[position];
                packed.accepted = 1;
                packed.bytes = lines[position].size();
            }
        }
        else
        {
            const uint64_t budget = byteLimit != 0 ? byteLimit - bytes : 0;
            packed = analytics_batch::PackLines(
                lines, position, std::min<size_t>(eventsLeft, lines.size() - position), budget, m_BatchFormat, m_BatchEventCount == 0, events);
        }
        m_BatchEventCount += packed.accepted;
        m_BatchSkippedLines += packed.skipped;
        m_LastContainerName = container->Name();

        const size_t consumed = position + packed.accepted + packed.skipped;
        if (consumed < lines.size())
        {
            container->SetDispatchPosition(consumed);
            container->SetInUse(true);
            container->SetHeldByDispatcher(true);
            if (packed.accepted == 0 && packed.skipped == 0)
                stop = kStopNoProgress;
        }
        else
        {
            m_Consumed.push_back(container->Name());
            container->Reset();
            m_Current = nullptr;
            Advance();
        }
        eventsLeft -= std::min(eventsLeft, packed.accepted);
        bytes += packed.bytes;
    }
    if (m_BatchURL.empty())
        m_BatchURL = m_BatchFormat == 1 ? m_Config->format1URL : m_Config->otherURL;
}

bool DataDispatcher::IsExpired(uint64_t number) const
{
    const uint32_t expiry = m_Config != nullptr ? m_Config->archiveExpirySeconds : 0;
    if (expiry == 0)
        return false;
    const uint64_t seconds = number / 100000;
    const uint64_t now = AnalyticsNowSeconds();
    return seconds >= 1 && seconds <= now && now - seconds >= expiry;
}

EventContainer* DataDispatcher::NextContainer()
{
    core::string name;
    while (NextName(name))
    {
        m_Own.Reset();
        if (IsExpired(EventContainer::NumberOfName(name)))
            ++m_BatchExpired;
        else if (EventContainer::MarkerExists(m_ArchiveFolder, name))
            ++m_Stats.droppedContainers;
        else if (m_Own.Load(name, m_LoadBuffer, m_LoadBufferSize))
            return &m_Own;
        else
            ++m_BatchBad;
        DropContainer(name);
        Advance();
    }
    return nullptr;
}

void DataDispatcher::DropContainer(const core::string& name)
{
    EventContainer::MarkDelivered(m_ArchiveFolder, name);
    EventContainer::Delete(m_ArchiveFolder, name);
}

bool DataDispatcher::NextName(core::string& name)
{
    if (m_PastPhase == 0)
    {
        m_PastPhase = 1;
        m_Past = EventContainer::List(m_ArchiveFolder);
        // A container the queue closed before this listing is in the recent list already; it
        // goes from there, once.
        m_Past.erase(
            std::remove_if(m_Past.begin(),
                           m_Past.end(),
                           [&](const core::string& listed) { return std::find(m_Recent.begin(), m_Recent.end(), listed) != m_Recent.end(); }),
            m_Past.end());
        m_Stats.foundPastContainers = static_cast<uint32_t>(m_Past.size());
        m_PastCursor = 0;
    }
    if (m_PastPhase == 1)
    {
        if (m_PastCursor < m_Past.size() && m_Past[m_PastCursor] != m_QueueOpenContainer)
        {
            name = m_Past[m_PastCursor];
            return true;
        }
        m_Past.clear();
        m_PastPhase = 2;
    }
    if (m_Recent.empty())
        return false;
    name = m_Recent.front();
    return true;
}

void DataDispatcher::Advance()
{
    if (m_PastPhase == 1)
    {
        ++m_Stats.containers;
        if (++m_PastCursor >= m_Past.size())
            m_Past.clear();
    }
    else if (m_PastPhase == 2 && !m_Recent.empty())
    {
        ++m_Stats.containers;
        m_Recent.pop_front();
    }
}

void DataDispatcher::SendPrepared()
{
    ++m_SendCount;
    analytics_batch::SetSendHeaders(m_Client, m_SendCount, m_ContinuousRequests, AnalyticsNowMilliseconds());
    m_RequestStart = AnalyticsMillisecondsSinceStartup();
    UpdateMax(m_Stats.maxContinuousRequest, m_ContinuousRequests);
    if (m_Listener != nullptr)
        m_Listener->BeforeSend(m_BatchBody, m_BatchURL, m_SendCount);
    m_BatchResult.store(kBatchNone, std::memory_order_release);
    m_Client.SetURL(m_BatchURL);
    m_Client.SetUploadData(m_BatchBody.c_str(), m_BatchBody.size());
    if (m_Client.SendPOST() != 0)
    {
        // Never begun: a failure, judged by the next step.
        m_BatchResult.store(kBatchFailed, std::memory_order_release);
        ScheduleStep();
    }
}

void DataDispatcher::Delivered()
{
    m_Stats.dispatchedEvents += m_BatchEventCount;
    UpdateMin(m_Stats.minDispatchedEvents, m_BatchEventCount);
    UpdateMax(m_Stats.maxDispatchedEvents, m_BatchEventCount);
    m_Stats.droppedBadEvents += m_BatchSkippedLines;
    m_Stats.dispatchedBytes += m_BatchBody.size();
    UpdateMin<uint64_t>(m_Stats.minDispatchedBytes, m_BatchBody.size());
    UpdateMax<uint64_t>(m_Stats.maxDispatchedBytes, m_BatchBody.size());
    m_Stats.dispatchedContainers += static_cast<uint32_t>(m_Consumed.size());
    if (!m_HasDeliveredKey || m_BatchSessionKey != m_DeliveredSessionKey)
        ++m_Stats.dispatchedSessions;
    m_HasDeliveredKey = true;
    m_DeliveredSessionKey = m_BatchSessionKey;
    UpdateMax(m_Stats.maxRetries, m_SendCount);
    if (m_Current != nullptr && m_Current->DispatchPosition() != 0)
        m_Current->SavePosition();
    for (const core::string& name : m_Consumed)
        DropContainer(name);
    m_Consumed.clear();
    m_RetryWait.Disarm();
    m_RetryIndex.store(0, std::memory_order_release);
    m_BatchResult.store(kBatchNone, std::memory_order_release);
}

void DataDispatcher::ScheduleRetry()
{
    uint32_t delay = kDefaultRetrySeconds;
    if (m_Config != nullptr && !m_Config->retryDelaysSeconds.empty())
    {
        const std::vector<int32_t>& list = m_Config->retryDelaysSeconds;
        uint32_t index = std::min<uint32_t>(m_RetryIndex.load(std::memory_order_acquire), static_cast<uint32_t>(list.size() - 1));
        if (list[index] != 0)
            delay = static_cast<uint32_t>(list[index]);
        if (index + 1 < list.size())
            ++index;
        m_RetryIndex.store(index, std::memory_order_release);
    }
    m_RetryWait.Arm(delay);
}

uint32_t DataDispatcher::Retry()
{
    if (!IsExpired(EventContainer::NumberOfName(m_LastContainerName)))
    {
        SendPrepared();
        return 1;
    }
    if (m_Current != nullptr && m_Current->HeldByDispatcher())
    {
        m_Current->Reset();
        m_Current = nullptr;
    }
    const uint32_t expired = static_cast<uint32_t>(m_Consumed.size());
    for (const core::string& name : m_Consumed)
        DropContainer(name);
    m_Consumed.clear();
    return Compose(expired);
}

namespace
{
void WriteStatusMap(JSONWrite& writer, const char* name, std::map<uint32_t, uint32_t>& map)
{
    writer.BeginNode(name);
    for (auto& entry : map)
    {
        char status[16];
        snprintf(status, sizeof(status), "%u", entry.first);
        writer.Transfer(entry.second, status);
    }
    writer.EndNode();
}
}

void DataDispatcher::WriteStatistics(JSONWrite& writer)
{
    m_StatsLock.Lock();
    DispatcherStatistics& s = m_Stats;
    writer.Transfer(s.foundPastContainers, "found_past_containers");
    writer.Transfer(s.receivedRecentContainers, "received_recent_containers");
    writer.Transfer(s.dispatchedBytes, "dispatched_bytes");
    writer.Transfer(s.minDispatchedBytes, "min_dispatched_bytes");
    writer.Transfer(s.maxDispatchedBytes, "max_dispatched_bytes");
    writer.Transfer(s.dispatchedEvents, "dispatched_events");
    writer.Transfer(s.minDispatchedEvents, "min_dispatched_events");
    writer.Transfer(s.maxDispatchedEvents, "max_dispatched_events");
    writer.Transfer(s.dispatchedContainers, "dispatched_containers");
    writer.Transfer(s.dispatchedSessions, "dispatched_sessions");
    writer.Transfer(s.maxRetries, "max_retries");
    writer.Transfer(s.sessions, "sessions");
    writer.Transfer(s.containers, "containers");
    writer.Transfer(s.events, "events");
    writer.Transfer(s.badContainers, "bad_containers");
    writer.Transfer(s.expiredContainers, "expired_containers");
    writer.Transfer(s.badEvents, "bad_events");
    writer.Transfer(s.droppedBadEvents, "dropped_bad_events");
    writer.Transfer(s.droppedContainers, "dropped_containers");
    writer.Transfer(s.maxContinuousRequest, "max_continuous_request");
    writer.Transfer(s.continuousLimitReached, "continuous_limit_reached");
    WriteStatusMap(writer, "response", s.response);
    WriteStatusMap(writer, "min_response_in_ms", s.minResponseMs);
    WriteStatusMap(writer, "max_response_in_ms", s.maxResponseMs);
    writer.Transfer(s.lastResponse, "last_response");
    m_StatsLock.Unlock();
}
