#pragma once
// The analytics events: each knows its name, its dispatch flags and timestamps, and writes its
// payload into a JSON writer; ToJson wraps the payload in the event envelope ("type", and "msg"
// for a versioned event) as one compact JSON line for the event queue. Built and written on the
// thread that records them.
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

struct DeviceInfoSummary;

namespace VuzadEngine
{
namespace Analytics
{
class BaseAnalyticsEvent
{
public:
    BaseAnalyticsEvent(const char* name, int32_t dispatchFlags)
        : m_Name(name)
        , m_DispatchFlags(dispatchFlags)
    {
    }
    virtual ~BaseAnalyticsEvent() = default;
    // "ts", then "t_since_start" unless it is 0.
    virtual void WritePayload(JSONWrite& writer);

    // The event's type: "%s.%s.v%u" (prefix, name, version) or "%s.v%u" for a version, else the
    // name; the payload sits in "msg" for a version, beside "type" otherwise.
    core::string ToJson(core::string& out, uint32_t version, const char* prefix);

    const core::string& GetName() const { return m_Name; }
    void SetName(const core::string& name) { m_Name = name; }
    int32_t GetDispatchFlags() const { return m_DispatchFlags; }
    uint64_t ts = 0;
    uint64_t timeSinceStart = 0;

protected:
    core::string m_Name;
    int32_t m_DispatchFlags;
};

// An event with parameters, gathered in a writer of its own or in one its creator supplies.
class BaseAnalyticsEventWithParam : public BaseAnalyticsEvent
{
public:
    BaseAnalyticsEventWithParam(const char* name, int32_t dispatchFlags);
    // Parameters already in the creator's writer; the creator names the event.
    explicit BaseAnalyticsEventWithParam(JSONWrite& parameters);
    // The parameters under the section name, or (with none) as the payload's own members.
    void WritePayload(JSONWrite& writer) override;
    JSONWrite& Parameters() { return *m_Parameters; }
    void SetSectionName(const char* section) { m_Section = section; }

protected:
    void CopyParams(JSONWrite& writer);

private:
    JSONWrite m_OwnParameters{0};
    JSONWrite* m_Parameters;
    core::string m_Section;
};

class UserCustomEvent final : public BaseAnalyticsEventWithParam
{
public:
    explicit UserCustomEvent(const core::string& userEventName);
    void WritePayload(JSONWrite& writer) override;

private:
    core::string m_UserEventName;
};

class EventLimitReachedEvent final : public BaseAnalyticsEvent
{
public:
    EventLimitReachedEvent(uint32_t limit, uint64_t timeRemainingMs, uint64_t limitReachedMs, const core::string& limitedName, bool custom);
    void WritePayload(JSONWrite& writer) override;

private:
    uint32_t m_Limit;
    uint64_t m_TimeRemaining;
    uint64_t m_LimitReached;
    core::string m_LimitedName;
};

class EventLimitResumedEvent final : public BaseAnalyticsEvent
{
public:
    EventLimitResumedEvent(uint32_t droppedEvents, const core::string& limitedName, bool custom);
    void WritePayload(JSONWrite& writer) override;

private:
    uint32_t m_Dropped;
    core::string m_LimitedName;
};

class DeviceInfoEvent final : public BaseAnalyticsEvent
{
public:
    // Reads the first group of facts and computes the device-info hash.
    DeviceInfoEvent();
    // The advertising-id event: only "ts", "t_since_start", "adsid" and "ads_tracking".
    DeviceInfoEvent(const core::string& advertisingId, bool trackingEnabled);
    void WritePayload(JSONWrite& writer) override;

    // Compares with the summary, updates it, and fills the details when something changed and
    // the hash differs from the previous one; the hash to keep.
    static uint32_t Refresh(DeviceInfoSummary& summary, DeviceInfoEvent& event, uint32_t previousHash, bool compareAppVersion);
    static void FillDetails(DeviceInfoEvent& event);
    static uint32_t ComputeHash(const DeviceInfoEvent& event);

    core::string osVersion, appVersion, engineVersion;
    bool rooted = false, debugBuild = false;
    core::string vrDeviceName, vrDeviceModel;
    dynamic_array<core::string> vrDevices, buildTags;
    bool arPluginLoaded = false;
    uint32_t deviceInfoHash = 0;
    core::string model, deviceName, cpu;
    uint32_t cpuCount = 0, cpuFreq = 0, ram = 0, vram = 0;
    core::string screen, appResolution;
    uint32_t dpi = 0;
    core::string lang;
    uint32_t sensors = 0, flags = 0;
    core::string appName, appInstallMode, appInstallStore, appBuildVersion;
    float uiScale = 0.0f;
    bool win8UiScaling = false;
    int32_t gfxDeviceId = 0, gfxDeviceVendorId = 0;
    core::string gfxName, gfxVendor, gfxVersion, gfxDriver;
    uint32_t gfxShader = 0, gfxApi = 0, gfxTex = 0, gfxRt = 0, gfxFlags = 0;
    int32_t maxTextureSize = 0;
    uint32_t copyTextureSupport = 0;
    int32_t maxCubemapSize = 0, renderTargetCount = 0;
    core::string advertisingId;
    bool adsTracking = false;
};

class XRDeviceInfoEvent final : public BaseAnalyticsEvent
{
public:
    // Reads the XR facts; without an XR device every member stays at its not-written value.
    XRDeviceInfoEvent();
    void WritePayload(JSONWrite& writer) override;

    core::string deviceName, deviceModel;
    float refreshRate = 0.0f;
    Vector3f playArea = Vector3f(0, 0, 0), trackedArea = Vector3f(0, 0, 0);
    dynamic_array<Vector3f> playAreaGeometry, trackedAreaGeometry;
    float renderScale = 0.0f;
    float aspectRatio = -1.0f;
    float fieldOfView = 0.0f;
    float userIpd = 0.0f;
    int32_t mirrorMode = -1, stereoRenderingMode = -1;
};
}
}
