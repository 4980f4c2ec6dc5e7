/*
 * Converts two sets of analytics values to and from JSON: the values kept between runs, and the
 * common header that goes out with events. The persistent values go both ways, so the member names
 * in Read and Write must stay equal or a saved value is lost on the next load. The header is only
 * written, either as a document of its own or nested under a member name with the time since start
 * added.
 */
#include "Modules/VuzadAnalytics/CoreStats/PersistentAnalyticsValues.h"
#include <vector>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsJSONReaders.h"

namespace VuzadEngine
{
namespace Analytics
{
// Leaves the engine version, app version and registered events as they were.
void BasePersistentValues::Reset()
{
    m_ConfigEtag.clear();
    m_AppInfoHash = 0;
    m_AppInstalled = false;
}

void BasePersistentValues::Read(JSONRead& reader)
{
    reader.Transfer(m_ConfigEtag, "config_etag");
    reader.Transfer(m_AppInfoHash, "app_info_hash");
    reader.Transfer(m_AppInstalled, "app_installed");
    reader.Transfer(m_EngineVersion, "engine_ver");
    reader.Transfer(m_AppVersion, "app_ver");
    const JSONNode* events = analytics_json::FindMember(reader, "registered_events");
    if (events == nullptr)
        return;
    // An absent member has already returned with the map unchanged. Null empties it, an array
    // replaces its contents, and another node type is reported with the old entries kept.
    if (events->IsNull() || events->IsArray())
    {
        m_RegisteredEvents.clear();
        if (events->IsArray())
            analytics_json::ReadPairArray(reader, *events, m_RegisteredEvents);
    }
    else
        reader.ReportUnexpectedNodeType();
}

void BasePersistentValues::Write(JSONWrite& writer)
{
    writer.Transfer(m_ConfigEtag, "config_etag");
    writer.Transfer(m_AppInfoHash, "app_info_hash");
    writer.Transfer(m_AppInstalled, "app_installed");
    writer.Transfer(m_EngineVersion, "engine_ver");
    writer.Transfer(m_AppVersion, "app_ver");
    writer.Transfer(m_RegisteredEvents, "registered_events");
}

// False means empty text, with the values untouched. True says only that a read was attempted, not
// that members were found.
bool PersistentValues::FromJson(PersistentValues& values, const core::string& text)
{
    if (text.empty())
        return false;
    JSONRead reader(text.c_str(), 0, kJSONParseOutsideText);
    values.Read(reader);
    return true;
}

void PersistentValues::ToJson(PersistentValues& values, core::string& out)
{
    JSONWrite writer(0);
    values.Write(writer);
    writer.OutputToString(out, 0);
}
}
}

void AnalyticsCommonHeader::Write(AnalyticsCommonHeader& header, JSONWrite& writer)
{
    writer.Transfer(header.appId, "appid");
    writer.Transfer(header.userId, "userid");
    writer.Transfer(header.sessionId, "sessionid");
    writer.Transfer(header.platform, "platform");
    writer.Transfer(header.platformId, "platformid");
    writer.Transfer(header.sdkVersion, "sdk_ver");
    // From here on, members are left out when zero, false or empty, while the six above are
    // written regardless.
    if (header.sessionCount != 0)
        writer.Transfer(header.sessionCount, "session_count");
    if (header.debugDevice)
        writer.Transfer(header.debugDevice, "debug_device");
    // Holds pointers, so no string is copied; table order is output order.
    const std::pair<core::string*, const char*> texts[] = {
        {&header.cloudUserId, "clouduserid"},
        {&header.cloudProjectId, "cloudprojectid"},
        {&header.organizationId, "organizationid"},
        {&header.localProjectId, "localprojectid"},
        {&header.buildGuid, "build_guid"},
        {&header.machineId, "machineid"},
        {&header.deviceId, "deviceid"},
        {&header.hubSessionGuid, "hub_session_guid"},
    };
    for (const auto& [text, name] : texts)
        if (!text->empty())
            writer.Transfer(*text, name);
    if (header.serviceDisabled)
        writer.Transfer(header.serviceDisabled, "service_disabled");
    if (!header.sessionTags.empty())
    {
        std::vector<core::string> tags(header.sessionTags.begin(), header.sessionTags.end());
        writer.Transfer(tags, "session_tags");
    }
}

// With memberName "common" and a time of 1500, the result has the shape
// {"common":{"appid":...,"t_since_start":1500}}; a time of 0 omits that member.
void AnalyticsCommonHeader::WriteWithTimeSinceStart(AnalyticsCommonHeader& header, JSONWrite& writer, const char* memberName, core::string& out,
                                                    uint64_t timeSinceStart)
{
    Write(header, writer);
    if (timeSinceStart != 0)
        writer.Transfer(timeSinceStart, "t_since_start");
    JSONWrite outer(0);
    // Copied with the outer writer's allocator, so the nested node's memory belongs to the
    // document it is appended to.
    JSONNode copy(*writer.GetCurrentNode(), outer.GetAllocator());
    outer.AppendToNode(*outer.GetCurrentNode(), memberName, copy);
    outer.OutputToString(out, 0);
}

void AnalyticsCommonHeader::ToJson(AnalyticsCommonHeader& header, core::string& out)
{
    JSONWrite writer(0);
    Write(header, writer);
    writer.OutputToString(out, 0);
}
