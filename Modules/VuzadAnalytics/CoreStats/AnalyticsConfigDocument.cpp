#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigDocument.h"
#include <algorithm>
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsJSONReaders.h"

namespace
{
constexpr size_t kMostListElementsExamined = 20;

void ReadNamedLimits(JSONRead& reader, const char* name, NamedLimitEventConfig& map)
{
    const JSONNode* node = analytics_json::FindMember(reader, name);
    if (node == nullptr)
        return;
    if (node->IsNull())
        map.clear();
    else if (node->IsObject())
    {
        map.clear();
        for (const auto& member : node->GetObject())
        {
            LimitEventConfig value;
            analytics_json::ReadNodeAs(reader, member.value, value);
            map[core::string(member.name.GetString(), member.name.GetStringLength())] = value;
        }
    }
    else if (node->IsArray())
    {
        map.clear();
        analytics_json::ReadPairArray(reader, *node, map);
    }
    else
        reader.ReportUnexpectedNodeType();
}
}

void ReadSecondsList(JSONRead& reader, const char* name, std::vector<int32_t>& field)
{
    std::vector<int32_t> read;
    reader.Transfer(read, name);
    bool replaced = false;
    for (size_t i = 0; i < std::min(read.size(), kMostListElementsExamined); ++i)
    {
        if (read[i] == 0)
            continue;
        if (!replaced)
            field.clear();
        replaced = true;
        field.push_back(read[i]);
    }
}

void EventDataConfig::Transfer(JSONRead& reader)
{
    reader.Transfer(collectorName, "collector_name");
    reader.Transfer(interval, "interval");
    reader.Transfer(period, "period");
    reader.Transfer(custom, "custom");
    reader.Transfer(histogramThresholds, "histogram_thresholds");
}

void LimitEventConfig::Transfer(JSONRead& reader)
{
    reader.Transfer(enabled, "enabled");
    reader.Transfer(limits, "limits");
    reader.Transfer(maxEventPerHour, "max_event_per_hour");
    reader.Transfer(maxNumOfItems, "max_num_of_items");
    reader.Transfer(maxTotalItemsSize, "max_total_items_size");
    reader.Transfer(continuousEventConfig, "continuous_event_config");
}

void GroupingConfig::Transfer(JSONRead& reader)
{
    reader.Transfer(maxNumInQueue, "max_num_in_queue");
    reader.Transfer(maxNumInGroup, "max_num_in_group");
    reader.Transfer(maxKBytesInGroup, "max_kbytes_in_group");
    reader.Transfer(maxTimeoutInSec, "max_timeout_in_sec");
    reader.Transfer(archivedSessionExpiryTimeInSec, "archived_session_expiry_time_in_sec");
    reader.Transfer(maxContinuousRequest, "max_continuous_request");
    reader.Transfer(maxContinuousRequestTimeoutInSec, "max_continuous_request_timeout_in_sec");
}

void SessionConfig::Transfer(JSONRead& reader)
{
    int32_t resumeTimeout = 0;
    reader.Transfer(resumeTimeout, "resume_timeout_in_sec");
    if (resumeTimeout != 0)
        resumeTimeoutInSec = resumeTimeout;
    ReadSecondsList(reader, "dispatch_retry_in_sec", dispatchRetryInSec);
    reader.Transfer(grouping, "grouping");
}

void CoreEventsConfig::Transfer(JSONRead& reader)
{
    ReadNamedLimits(reader, "limits", limits);
}

void CoreConfigValue::Transfer(JSONRead& reader)
{
    reader.Transfer(enabled, "enabled");
    reader.Transfer(limitUserTracking, "limit_user_tracking");
    reader.Transfer(playerOptedOut, "player_opted_out");
    reader.Transfer(configEndPoint, "config_end_point");
    reader.Transfer(eventsEndPoint, "events_end_point");
    reader.Transfer(newEventsEndPoint, "events_new_end_point");
    reader.Transfer(protocolVersion, "protocol_version");
    ReadSecondsList(reader, "app_running_timeout_in_sec", appRunningTimeoutInSec);
    reader.Transfer(session, "session");
    reader.Transfer(events, "events");
}

void ServiceEventsConfig::Transfer(JSONRead& reader)
{
    reader.Transfer(customEvent, "custom_event");
    ReadNamedLimits(reader, "custom_limits", customLimits);
    ReadNamedLimits(reader, "limits", limits);
}

void ServiceConfigValue::Transfer(JSONRead& reader)
{
    reader.Transfer(enabled, "enabled");
    reader.Transfer(events, "events");
}

namespace
{
template<typename Record>
void ReadSection(JSONRead& reader, const char* section, Record& record)
{
    const JSONNode* root = &reader.GetDocument();
    if (!root->IsObject())
        return;
    const JSONNode* outerNode = reader.GetCurrentNode();
    reader.SetCurrentNode(root);
    reader.Transfer(record, section);
    reader.SetCurrentNode(outerNode);
}
}

void ReadConfigSection(JSONRead& reader, const char* section, CoreConfigValue& record)
{
    ReadSection(reader, section, record);
}

void ReadConfigSection(JSONRead& reader, const char* section, ServiceConfigValue& record)
{
    ReadSection(reader, section, record);
}
