#pragma once
// The continuous events of the analytics client: one accumulator per configured event, fed by the
// sample durations of the profiler marker its configuration names (a collector name that names
// no marker gives no data), advanced every analytics update and sent through the client when a
// period ends. Configurations whose source does not exist yet (no profiler) wait in a pending
// table until shutdown. Main thread, except the marker callback, which runs on the thread that
// ends a marker's sample and touches only its record and the pending samples under the lock.
#include <cstdint>
#include <map>
#include <vector>
#include "Modules/VuzadAnalytics/ContinuousEvent/EventData.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigDocument.h"
#include "Runtime/Threads/Mutex.h"

class BaseVuzadAnalytics;
class ProfilerMarker;

namespace VuzadEngine
{
namespace Analytics
{
namespace ContinuousEvent
{
class Manager final : public IEventDataDispatcher
{
public:
    explicit Manager(BaseVuzadAnalytics& client);
    ~Manager() override;
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    void Start() { m_Active = true; }
    bool IsActive() const { return m_Active; }
    // Every entry (in name order) whose continuous settings name a collector and a period above 0.
    void ApplyEventsConfig(const NamedLimitEventConfig& limits);
    // The event's data, configured and registered with the client; null when its source does
    // not exist (or waits for one).
    EventData* ConfigureEvent(const core::string& eventName, bool enabled, const EventDataConfig& config);
    void Update(float seconds);
    void ResetAll();
    void FlushAll();
    void Shutdown();
    void DispatchEventData(EventData& data) override;

    EventData* FindEventData(const core::string& eventName) const;
    size_t GetPendingConfigCount() const { return m_PendingConfigs.size(); }

private:
    struct MarkerRecord
    {
        Manager* manager;
        ProfilerMarker* marker;
        EventData* cached;
        double start;
        double total;
    };
    struct PendingConfig
    {
        core::string eventName;
        bool enabled;
        EventDataConfig config;
        bool operator==(const PendingConfig& other) const;
    };

    static void OnMarkerEvent(const ProfilerMarker* marker, uint16_t event, uint16_t metadataCount, const void* metadata, void* userData);
    void Insert(const core::string& eventName, EventData* data, bool enabled, const EventDataConfig& config);

    BaseVuzadAnalytics& m_Client;
    bool m_Active = false;
    std::multimap<core::string, PendingConfig> m_PendingConfigs;
    std::map<core::string, EventData*> m_EventData;
    std::map<core::string, MarkerRecord> m_MarkerRecords;
    std::vector<MarkerRecord*> m_PendingMarkerSamples;
    Mutex m_Lock;
};
}
}
}
