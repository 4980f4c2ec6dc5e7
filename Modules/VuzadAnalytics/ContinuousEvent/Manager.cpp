#include "Modules/VuzadAnalytics/ContinuousEvent/Manager.h"
#include <cmath>
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsEvents.h"
#include "Modules/VuzadAnalytics/CoreStats/BaseVuzadAnalytics.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PluginInterface/PluginInterfaceProfilerCallbacks.h"
#include "Runtime/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Threads/Clocks.h"

namespace VuzadEngine
{
namespace Analytics
{
namespace ContinuousEvent
{
namespace
{
IVuzadProfilerCallbacks* ProfilerCallbacks()
{
    return static_cast<IVuzadProfilerCallbacks*>(
        GetPluginInterfaceRegistry().FindInterfaceByWords(kVuzadProfilerCallbacksGUID.first, kVuzadProfilerCallbacksGUID.second));
}

bool NearlyEqual(float a, float b)
{
    return std::fabs(a - b) < 1.0f / 8388608.0f;
}
}

bool Manager::PendingConfig::operator==(const PendingConfig& other) const
{
    return eventName == other.eventName && enabled == other.enabled && config.collectorName == other.config.collectorName &&
           config.histogramThresholds == other.config.histogramThresholds && config.custom == other.config.custom &&
           NearlyEqual(config.interval, other.config.interval) && NearlyEqual(config.period, other.config.period);
}

Manager::Manager(BaseVuzadAnalytics& client)
    : m_Client(client)
{
}

Manager::~Manager()
{
    Shutdown();
}

void Manager::ApplyEventsConfig(const NamedLimitEventConfig& limits)
{
    for (const auto& [eventName, limit] : limits)
    {
        const EventDataConfig& config = limit.continuousEventConfig;
        if (!config.collectorName.empty() && config.period > 0.0f)
            ConfigureEvent(eventName, limit.enabled, config);
    }
}

EventData* Manager::ConfigureEvent(const core::string& eventName, bool enabled, const EventDataConfig& config)
{
    const auto existing = m_EventData.find(eventName);
    if (existing != m_EventData.end() && existing->second != nullptr)
    {
        // The collector of existing data stays.
        existing->second->Configure(eventName, enabled, config);
        m_Client.RegisterEventType(eventName, enabled);
        return existing->second;
    }
    ProfilerManager* profiler = GetProfilerManagerPtr();
    if (profiler == nullptr)
    {
        PendingConfig pending{eventName, enabled, config};
        const auto range = m_PendingConfigs.equal_range(config.collectorName);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == pending)
            {
                VZ_REPORT(kModeLog,
                          "ContinuousEvent::Manager : already have a pending event config for collector named %s\n",
                          config.collectorName.c_str());
                return nullptr;
            }
        m_PendingConfigs.emplace(config.collectorName, std::move(pending));
        return nullptr;
    }
    ProfilerMarker* marker = profiler->FindMarker(config.collectorName.c_str());
    if (marker == nullptr)
        return nullptr;
    EventData* data = new EventDataT<unsigned long long>(nullptr);
    if (IVuzadProfilerCallbacks* callbacks = ProfilerCallbacks())
    {
        MarkerRecord* record;
        bool inserted;
        {
            MutexAutoLock lock(m_Lock);
            auto found = m_MarkerRecords.try_emplace(marker->GetName(), MarkerRecord{this, marker, nullptr, 0.0, 0.0});
            record = &found.first->second;
            inserted = found.second;
        }
        // One callback per marker, however many events name it.
        if (inserted)
            callbacks->RegisterMarkerEventCallback(marker, &Manager::OnMarkerEvent, record);
    }
    Insert(eventName, data, enabled, config);
    return data;
}

void Manager::Insert(const core::string& eventName, EventData* data, bool enabled, const EventDataConfig& config)
{
    EventData*& slot = m_EventData[eventName];
    if (slot != nullptr)
        slot->ReleaseRef();
    slot = data;
    data->Configure(eventName, enabled, config);
    m_Client.RegisterEventType(eventName, enabled);
}

void Manager::OnMarkerEvent(const ProfilerMarker*, uint16_t event, uint16_t, const void*, void* userData)
{
    MarkerRecord& record = *static_cast<MarkerRecord*>(userData);
    if (event == kProfilerMarkerEventBegin)
        record.start = double(GetHighResolutionTicks());
    else if (event == kProfilerMarkerEventEnd)
    {
        MutexAutoLock lock(record.manager->m_Lock);
        record.total += std::round((double(GetHighResolutionTicks()) - record.start) * GetTimebaseRatio());
        record.manager->m_PendingMarkerSamples.push_back(&record);
    }
}

void Manager::Update(float seconds)
{
    if (GetProfilerManagerPtr() != nullptr)
    {
        MutexAutoLock lock(m_Lock);
        for (MarkerRecord* record : m_PendingMarkerSamples)
        {
            if (record->cached == nullptr)
                record->cached = FindEventData(record->marker->GetName());
            if (record->cached == nullptr)
                continue;
            if (EventDataT<unsigned long long>* data = record->cached->AsUInt64())
                data->AddSample(static_cast<unsigned long long>(record->total));
            record->total = 0.0;
        }
        m_PendingMarkerSamples.clear();
    }
    for (auto& [name, data] : m_EventData)
        if (data != nullptr)
            data->Update(*this, seconds);
}

void Manager::ResetAll()
{
    for (auto& [name, data] : m_EventData)
        if (data != nullptr)
            data->Reset(true);
}

void Manager::FlushAll()
{
    for (auto& [name, data] : m_EventData)
        if (data != nullptr)
            data->Finish(*this);
}

void Manager::Shutdown()
{
    if (m_Active)
    {
        m_Active = false;
        FlushAll();
    }
    if (IVuzadProfilerCallbacks* callbacks = GetProfilerManagerPtr() != nullptr ? ProfilerCallbacks() : nullptr)
        for (auto& [name, record] : m_MarkerRecords)
            callbacks->UnregisterMarkerEventCallback(record.marker, &Manager::OnMarkerEvent, &record);
    for (auto& [name, data] : m_EventData)
        if (data != nullptr)
            data->ReleaseRef();
    m_EventData.clear();
    m_PendingConfigs.clear();
    MutexAutoLock lock(m_Lock);
    m_MarkerRecords.clear();
    m_PendingMarkerSamples.clear();
}

EventData* Manager::FindEventData(const core::string& eventName) const
{
    const auto found = m_EventData.find(eventName);
    return found != m_EventData.end() ? found->second : nullptr;
}

void Manager::DispatchEventData(EventData& data)
{
    // Only a registered, allowed type is sent; no registration is made here.
    if (m_Client.CheckTypeLimit(data.GetName(), false) != BaseVuzadAnalytics::kLimitAllowed)
        return;
    core::string prefix, eventName;
    uint32_t version = 1;
    BaseVuzadAnalytics::ParseEventType(data.GetName(), prefix, eventName, version);
    if (data.IsCustom())
    {
        UserCustomEvent event(eventName);
        data.WriteParams(event);
        m_Client.QueueEvent(event, m_Client.GetEventPrefix(), m_Client.GetEventVersion(), false, true);
        return;
    }
    BaseAnalyticsEventWithParam event(eventName.c_str(), 0);
    data.WriteParams(event);
    m_Client.QueueEvent(event, prefix.empty() ? m_Client.GetEventPrefix() : prefix.c_str(), version, false, true);
}
}
}
}
