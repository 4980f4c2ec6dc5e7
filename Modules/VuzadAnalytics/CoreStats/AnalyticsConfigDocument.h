#pragma once
// The sections of the analytics configuration document that the client reads: "connect" into
// the core's CoreConfigValue and "analytics" into the service object's ServiceConfigValue. Each
// record is made once with its defaults and every document overlays it member by member: an
// absent member leaves its field, a wrong scalar kind converts by the reader's rules, and a
// map or list given another kind of node is reported ("Unexpected node type.") and kept.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/Core/Containers/String.h"

class JSONRead;

// The settings of one sampled continuous metric.
struct EventDataConfig
{
    static constexpr const char* kSerializedTypeName = "EventDataConfig";
    core::string collectorName;
    float interval = 0.0f;
    float period = 0.0f;
    bool custom = false;
    core::string histogramThresholds;
    void Transfer(JSONRead& reader);
};

struct LimitEventConfig
{
    static constexpr const char* kSerializedTypeName = "LimitEventConfig";
    bool enabled = true;
    uint32_t limits = 100;
    uint32_t maxEventPerHour = 100;
    uint32_t maxNumOfItems = 10;
    uint32_t maxTotalItemsSize = 500;
    EventDataConfig continuousEventConfig;
    void Transfer(JSONRead& reader);
};

// Event name -> its limits; read from an object (a later repeated name replaces the earlier) or
// from an array of {"first", "second"} (the first of a repeated name stays); null empties it.
typedef std::map<core::string, LimitEventConfig> NamedLimitEventConfig;

struct GroupingConfig
{
    static constexpr const char* kSerializedTypeName = "GroupingConfig";
    uint32_t maxNumInQueue = 300;
    uint32_t maxNumInGroup = 30;
    uint32_t maxKBytesInGroup = 300;
    uint32_t maxTimeoutInSec = 300;
    uint32_t archivedSessionExpiryTimeInSec = 2592000;
    uint32_t maxContinuousRequest = 20;
    uint32_t maxContinuousRequestTimeoutInSec = 60;
    void Transfer(JSONRead& reader);
};

struct SessionConfig
{
    static constexpr const char* kSerializedTypeName = "SessionConfig";
    int32_t resumeTimeoutInSec = 1800;
    std::vector<int32_t> dispatchRetryInSec = {1, 2, 30, 60, 120, 300};
    GroupingConfig grouping;
    void Transfer(JSONRead& reader);
};

// The core's form of "events": its limits only.
struct CoreEventsConfig
{
    static constexpr const char* kSerializedTypeName = "EventsConfig";
    NamedLimitEventConfig limits;
    void Transfer(JSONRead& reader);
};

// The "connect" section.
struct CoreConfigValue
{
    static constexpr const char* kSerializedTypeName = "ConfigValue";
    bool enabled = true;
    core::string eventsEndPoint;
    core::string newEventsEndPoint;
    core::string configEndPoint;
    bool limitUserTracking = false;
    bool playerOptedOut = false;
    int32_t protocolVersion = -1;
    std::vector<int32_t> appRunningTimeoutInSec = {60, 120, 120, 300, 600, 900};
    SessionConfig session;
    CoreEventsConfig events;
    void Transfer(JSONRead& reader);
};

// The service object's form of "events".
struct ServiceEventsConfig
{
    static constexpr const char* kSerializedTypeName = "EventsConfig";
    LimitEventConfig customEvent;
    NamedLimitEventConfig customLimits;
    NamedLimitEventConfig limits;
    void Transfer(JSONRead& reader);
};

// The "analytics" section.
struct ServiceConfigValue
{
    static constexpr const char* kSerializedTypeName = "ConfigValue";
    bool enabled = true;
    ServiceEventsConfig events;
    void Transfer(JSONRead& reader);
};

// Overlays the section of that name in the reader's root object; an absent section, or a root
// that is no object, leaves the record unchanged.
void ReadConfigSection(JSONRead& reader, const char* section, CoreConfigValue& record);
void ReadConfigSection(JSONRead& reader, const char* section, ServiceConfigValue& record);

// A list of seconds: at most the first 20 elements are examined, zeros skipped, and the first
// non-zero one replaces the list; a list with no non-zero element keeps the field.
void ReadSecondsList(JSONRead& reader, const char* name, std::vector<int32_t>& field);
