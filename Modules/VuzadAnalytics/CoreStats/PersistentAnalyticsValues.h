#pragma once
// Small records of the analytics core: the values that survive a restart, the common header of
// every batch, and the device values of the last session, with their JSON forms.
#include <cstdint>
#include <map>
#include <set>
#include "Runtime/Core/Containers/String.h"

class JSONRead;
class JSONWrite;

namespace VuzadEngine
{
namespace Analytics
{
class BasePersistentValues
{
public:
    virtual ~BasePersistentValues() = default;
    // Clears the etag, the application info hash and the installed flag; the versions and the
    // registered events stay.
    virtual void Reset();
    // Members in order "config_etag", "app_info_hash", "app_installed", "engine_ver", "app_ver",
    // "registered_events"; an absent member leaves its field.
    virtual void Read(JSONRead& reader);
    virtual void Write(JSONWrite& writer);

    core::string m_ConfigEtag;
    core::string m_EngineVersion;
    core::string m_AppVersion;
    uint32_t m_AppInfoHash = 0;
    bool m_AppInstalled = false;
    std::map<core::string, uint32_t> m_RegisteredEvents;
};

class PersistentValues : public BasePersistentValues
{
public:
    // False for an empty text; otherwise the text is read over the values.
    static bool FromJson(PersistentValues& values, const core::string& text);
    static void ToJson(PersistentValues& values, core::string& out);
};
}
}

struct AnalyticsCommonHeader
{
    core::string appId;
    core::string userId;
    uint64_t sessionId = 0;
    uint64_t sessionCount = 0;
    core::string sdkVersion;
    bool debugDevice = false;
    core::string platform;
    uint32_t platformId = 0;
    core::string cloudUserId;
    core::string cloudProjectId;
    core::string organizationId;
    core::string localProjectId;
    core::string buildGuid;
    core::string machineId;
    core::string deviceId;
    core::string hubSessionGuid;
    bool serviceDisabled = false;
    std::set<core::string> sessionTags;

    // "appid", "userid", "sessionid", "platform", "platformid", "sdk_ver" always; then the
    // session count when not 0, the flags when true and the texts and tags when not empty.
    static void Write(AnalyticsCommonHeader& header, JSONWrite& writer);
    // The header with "t_since_start" (unless 0) as the one member named memberName of a new
    // document, as compact text.
    static void WriteWithTimeSinceStart(AnalyticsCommonHeader& header, JSONWrite& writer, const char* memberName, core::string& out,
                                        uint64_t timeSinceStart);
    static void ToJson(AnalyticsCommonHeader& header, core::string& out);
};

// The device values of the last session.
struct DeviceInfoSummary
{
    core::string osVersion;
    core::string appVersion;
    core::string engineVersion;
    bool rooted = false;
    bool debugBuild = false;
};
