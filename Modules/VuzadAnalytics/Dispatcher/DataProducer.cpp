#include "Modules/VuzadAnalytics/Dispatcher/DataProducer.h"
#include <cstdio>
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsClock.h"
#include "Modules/VuzadAnalytics/Dispatcher/DispatchConfig.h"
#include "Modules/VuzadAnalytics/Dispatcher/DispatchEventData.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"

bool DataProducer::Initialize(const core::string& archiveFolder, CloudJobScheduler* scheduler)
{
    if (GetState() != kShutDown)
        return false;
    m_Scheduler = scheduler;
    m_Open = kNoContainer;
    for (EventContainer& container : m_Containers)
    {
        container.Reset();
        container.SetOwner(this);
        container.Folder() = archiveFolder;
    }
    m_ClosedContainers = 0;
    m_QueuedEvents = 0;
    m_QueuedEventNames.clear();
    m_State.store(kStopped, std::memory_order_release);
    return true;
}

bool DataProducer::Start(const core::string& sessionHeader, int32_t maxEventsPerContainer, uint32_t closeTimeoutSeconds)
{
    const State state = GetState();
    if (state == kShutDown)
        return false;
    if (state == kRunning)
        return true;
    {
        m_HeaderLock.Lock();
        m_SessionHeader = sessionHeader;
        m_HeaderChanged = true;
        m_HeaderLock.Unlock();
    }
    m_MaxEventsPerContainer = maxEventsPerContainer;
    m_CloseTimeout = closeTimeoutSeconds;
    m_CloseTimer.Disarm();
    m_CloseRequested.store(false, std::memory_order_release);
    m_State.store(kRunning, std::memory_order_release);
    ScheduleCloseCheck();
    return true;
}

void DataProducer::SetSessionHeader(const core::string& header)
{
    m_HeaderLock.Lock();
    m_SessionHeader = header;
    m_HeaderChanged = true;
    m_HeaderLock.Unlock();
}

bool DataProducer::Pause()
{
    uint32_t expected = kRunning;
    return m_State.compare_exchange_strong(expected, kPaused, std::memory_order_acq_rel);
}

bool DataProducer::Stop()
{
    const State state = GetState();
    if (state != kRunning && state != kPaused)
        return false;
    m_State.store(kStopped, std::memory_order_release);
    ScheduleCloseCheck();
    return true;
}

void DataProducer::Shutdown()
{
    m_State.store(kShutDown, std::memory_order_release);
    ScheduleCloseCheck();
}

bool DataProducer::QueueEvent(DispatchEventData* event)
{
    const State state = GetState();
    if (event == nullptr || m_Scheduler == nullptr || (state != kRunning && state != kPaused && (event->flags & kEventLineAlwaysQueue) == 0))
        return false;
    event->owner = this;
    event->Retain();
    m_Scheduler->Schedule(&DataProducer::AddEventJob, event);
    return true;
}

void DataProducer::RequestClose()
{
    if (GetState() != kShutDown && m_Scheduler != nullptr)
        m_Scheduler->Schedule(&DataProducer::CloseJob, this);
}

void DataProducer::TimerCheck()
{
    if (GetState() != kRunning || !m_CloseTimer.DisarmWhenElapsed())
        return;
    m_CloseRequested.store(true, std::memory_order_release);
    ScheduleCloseCheck();
}

void DataProducer::ScheduleCloseCheck()
{
    if (m_Scheduler != nullptr)
        m_Scheduler->Schedule(&DataProducer::CloseCheckJob, this);
}

void DataProducer::AddEventJob(void* data)
{
    DispatchEventData* event = static_cast<DispatchEventData*>(data);
    event->owner->AddEvent(*event);
    event->Release();
}

void DataProducer::CloseCheckJob(void* data)
{
    DataProducer& producer = *static_cast<DataProducer*>(data);
    const State state = producer.GetState();
    if ((state != kRunning && state != kPaused) || producer.m_CloseRequested.load(std::memory_order_acquire))
        producer.Close();
}

void DataProducer::CloseJob(void* data)
{
    static_cast<DataProducer*>(data)->Close();
}

bool DataProducer::AddEvent(DispatchEventData& event)
{
    for (;;)
    {
        if (m_Open == kNoContainer && !Acquire())
            return false;
        EventContainer& container = m_Containers[m_Open];

        core::string eventGroup;
        if (event.dispatchKind == 3)
        {
            char prefix[16];
            snprintf(prefix, sizeof(prefix), "%u|", 3u);
            eventGroup = core::string(prefix) + event.address;
        }
        else if (event.dispatchKind == 2)
            eventGroup = "2";
        const core::string& containerGroup = !container.GroupHeader().empty() ? container.GroupHeader() : container.Lines().groupHeader;

        if (!eventGroup.empty() || !containerGroup.empty())
        {
            if (container.LineCount() > 0)
            {
                if (event.dispatchKind == 3 || eventGroup != containerGroup)
                {
                    Close();
                    continue;
                }
            }
            else
                container.SetGroupHeader(eventGroup);
        }

        m_HeaderLock.Lock();
        const bool headerChanged = m_HeaderChanged;
        m_HeaderLock.Unlock();
        if (headerChanged)
        {
            Close();
            continue;
        }

        m_StatsLock.Lock();
        ++m_QueuedEvents;
        ++m_QueuedEventNames[event.name];
        m_StatsLock.Unlock();
        container.AddLine(event.line, event.flags);

        if (static_cast<int64_t>(container.LineCount()) >= m_MaxEventsPerContainer || (event.flags & kEventLineCloses) != 0)
        {
            Close();
            return true;
        }
        if ((event.flags & kEventLineSaveNow) != 0)
        {
            container.Save();
            if (container.LineCount() == 1 && m_Listener != nullptr)
                m_Listener->ContainerOpened(container);
        }
        if (!m_CloseTimer.IsArmed())
        {
            m_CloseTimer.Arm(m_CloseTimeout);
            m_CloseRequested.store(false, std::memory_order_release);
        }
        return true;
    }
}

bool DataProducer::Acquire()
{
    uint32_t free = kNoContainer;
    for (uint32_t i = 0; i < 2 && free == kNoContainer; ++i)
        if (!m_Containers[i].InUse())
            free = i;
    m_Open = free;
    if (free == kNoContainer)
        return false;
    EventContainer& container = m_Containers[free];
    m_HeaderLock.Lock();
    container.SetInUse(true);
    container.SetHeaders(m_SessionHeader);
    m_HeaderChanged = false;
    m_HeaderLock.Unlock();
    return true;
}

void DataProducer::Close()
{
    m_CloseTimer.Disarm();
    m_CloseRequested.store(false, std::memory_order_release);
    if (m_Open == kNoContainer)
        return;
    EventContainer& container = m_Containers[m_Open];
    m_StatsLock.Lock();
    ++m_ClosedContainers;
    m_StatsLock.Unlock();
    if (container.LinesUnsaved())
        container.Save();
    if (m_Listener != nullptr)
        m_Listener->ContainerClosed(container);
    // Reset keeps the container's folder and owner.
    if (!container.HeldByDispatcher())
        container.Reset();
    m_Open = kNoContainer;
}

void DataProducer::WriteStatistics(JSONWrite& writer)
{
    m_StatsLock.Lock();
    writer.Transfer(m_ClosedContainers, "archived_recent_containers");
    writer.Transfer(m_QueuedEvents, "queued_events");
    writer.BeginNode("queued_event_names");
    for (auto& entry : m_QueuedEventNames)
        writer.Transfer(entry.second, entry.first.c_str());
    writer.EndNode();
    m_StatsLock.Unlock();
}
