#include "Modules/VuzadAnalytics/CoreStats/AnalyticsEvents.h"
#include <cstdio>
#define XXH_INLINE_ALL
#include <xxhash.h>
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsPlatformInfo.h"
#include "Modules/VuzadAnalytics/CoreStats/PersistentAnalyticsValues.h"

namespace VuzadEngine
{
namespace Analytics
{
namespace
{
constexpr uint32_t kDeviceInfoHashSeed = 0x8f37154b;

template<typename T>
void Write(JSONWrite& writer, const char* name, T value)
{
    writer.Transfer(value, name);
}
}

// ---- BaseAnalyticsEvent -----------------------------------------------------------------------

void BaseAnalyticsEvent::WritePayload(JSONWrite& writer)
{
    Write(writer, "ts", ts);
    if (timeSinceStart != 0)
        Write(writer, "t_since_start", timeSinceStart);
}

core::string BaseAnalyticsEvent::ToJson(core::string& out, uint32_t version, const char* prefix)
{
    core::string type;
    if (version != 0)
    {
        char text[512];
        if (prefix != nullptr)
            snprintf(text, sizeof(text), "%s.%s.v%u", prefix, m_Name.c_str(), version);
        else
            snprintf(text, sizeof(text), "%s.v%u", m_Name.c_str(), version);
        type = text;
    }
    else
        type = m_Name;
    JSONWrite writer(0);
    writer.Transfer(type, "type");
    if (version != 0)
    {
        writer.BeginNode("msg");
        WritePayload(writer);
        writer.EndNode();
    }
    else
        WritePayload(writer);
    writer.OutputToString(out, 0);
    return type;
}

// ---- BaseAnalyticsEventWithParam --------------------------------------------------------------

BaseAnalyticsEventWithParam::BaseAnalyticsEventWithParam(const char* name, int32_t dispatchFlags)
    : BaseAnalyticsEvent(name, dispatchFlags)
    , m_Parameters(&m_OwnParameters)
{
}

BaseAnalyticsEventWithParam::BaseAnalyticsEventWithParam(JSONWrite& parameters)
    : BaseAnalyticsEvent("", 0)
    , m_Parameters(&parameters)
{
}

// The parameters become the payload's own members. They are added to the payload object rather
// than replacing it, so that an unversioned event keeps its "type" beside them.
void BaseAnalyticsEventWithParam::CopyParams(JSONWrite& writer)
{
    const JSONDocument& parameters = m_Parameters->GetDocument();
    for (auto member = parameters.MemberBegin(); member != parameters.MemberEnd(); ++member)
    {
        JSONNode copy;
        copy.CopyFrom(member->value, writer.GetAllocator());
        writer.AppendToNode(*writer.GetCurrentNode(), member->name.GetString(), copy);
    }
}

void BaseAnalyticsEventWithParam::WritePayload(JSONWrite& writer)
{
    const JSONDocument& parameters = m_Parameters->GetDocument();
    if (parameters.IsObject() && parameters.MemberCount() > 0)
    {
        if (!m_Section.empty())
        {
            JSONNode copy;
            copy.CopyFrom(parameters, writer.GetAllocator());
            writer.AppendToNode(*writer.GetCurrentNode(), m_Section.c_str(), copy);
        }
        else
            CopyParams(writer);
    }
    BaseAnalyticsEvent::WritePayload(writer);
}

UserCustomEvent::UserCustomEvent(const core::string& userEventName)
    : BaseAnalyticsEventWithParam("custom", 0)
    , m_UserEventName(userEventName)
{
    SetSectionName("custom_params");
}

void UserCustomEvent::WritePayload(JSONWrite& writer)
{
    BaseAnalyticsEventWithParam::WritePayload(writer);
    Write(writer, "name", m_UserEventName);
}

// ---- Limit events -----------------------------------------------------------------------------

EventLimitReachedEvent::EventLimitReachedEvent(uint32_t limit, uint64_t timeRemainingMs, uint64_t limitReachedMs, const core::string& limitedName,
                                               bool custom)
    : BaseAnalyticsEvent(custom ? "customLimitReached" : "eventLimitReached", 0)
    , m_Limit(limit)
    , m_TimeRemaining(timeRemainingMs)
    , m_LimitReached(limitReachedMs)
    , m_LimitedName(limitedName)
{
}

void EventLimitReachedEvent::WritePayload(JSONWrite& writer)
{
    BaseAnalyticsEvent::WritePayload(writer);
    Write(writer, "limit", m_Limit);
    Write(writer, "time_remaining_in_msec", m_TimeRemaining);
    Write(writer, "limit_reached_in_msec", m_LimitReached);
    if (!m_LimitedName.empty())
        Write(writer, "name", m_LimitedName);
}

EventLimitResumedEvent::EventLimitResumedEvent(uint32_t droppedEvents, const core::string& limitedName, bool custom)
    : BaseAnalyticsEvent(custom ? "customLimitResumed" : "eventLimitResumed", 0)
    , m_Dropped(droppedEvents)
    , m_LimitedName(limitedName)
{
}

void EventLimitResumedEvent::WritePayload(JSONWrite& writer)
{
    BaseAnalyticsEvent::WritePayload(writer);
    Write(writer, "dropped_events", m_Dropped);
    if (!m_LimitedName.empty())
        Write(writer, "name", m_LimitedName);
}

// ---- DeviceInfoEvent --------------------------------------------------------------------------

DeviceInfoEvent::DeviceInfoEvent()
    : BaseAnalyticsEvent("deviceInfo", 2)
{
    osVersion = analytics_platform::GetOsVersionText();
    appVersion = analytics_platform::GetAppVersion();
    engineVersion = analytics_platform::GetEngineVersion();
    rooted = analytics_platform::IsRootedOrJailbroken();
    debugBuild = analytics_platform::IsDevelopmentBuild();
    arPluginLoaded = analytics_platform::IsARPluginLoaded();
    deviceInfoHash = ComputeHash(*this);
}

DeviceInfoEvent::DeviceInfoEvent(const core::string& identifier, bool trackingEnabled)
    : BaseAnalyticsEvent("deviceInfo", 2)
    , advertisingId(identifier)
    , adsTracking(trackingEnabled)
{
}

uint32_t DeviceInfoEvent::ComputeHash(const DeviceInfoEvent& event)
{
    char text[4096];
    const int length = snprintf(text,
                                sizeof(text),
                                "%s%s%s%d%d%s%s",
                                event.osVersion.c_str(),
                                event.appVersion.c_str(),
                                event.engineVersion.c_str(),
                                event.rooted ? 1 : 0,
                                event.debugBuild ? 1 : 0,
                                event.vrDeviceName.c_str(),
                                event.vrDeviceModel.c_str());
    return XXH32(text, static_cast<size_t>(std::min<int>(std::max(length, 0), sizeof(text) - 1)), kDeviceInfoHashSeed);
}

void DeviceInfoEvent::WritePayload(JSONWrite& writer)
{
    BaseAnalyticsEvent::WritePayload(writer);
    if (!advertisingId.empty())
    {
        Write(writer, "adsid", advertisingId);
        Write(writer, "ads_tracking", adsTracking);
        return;
    }
    Write(writer, "os_ver", osVersion);
    Write(writer, "app_ver", appVersion);
    Write(writer, "rooted_jailbroken", rooted);
    Write(writer, "debug_build", debugBuild);
    if (!vrDeviceName.empty())
        Write(writer, "vr_device_name", vrDeviceName);
    if (!vrDeviceModel.empty())
        Write(writer, "vr_device_model", vrDeviceModel);
    if (!vrDevices.empty())
        writer.Transfer(vrDevices, "vr_devices");
    if (!buildTags.empty())
        writer.Transfer(buildTags, "build_tags");
    if (arPluginLoaded)
        Write(writer, "ar_plugin_loaded", true);
    Write(writer, "device_info_hash", deviceInfoHash);
    Write(writer, "model", model);
    Write(writer, "device_name", deviceName);
    Write(writer, "cpu", cpu);
    Write(writer, "cpu_count", cpuCount);
    Write(writer, "cpu_freq", cpuFreq);
    Write(writer, "ram", ram);
    Write(writer, "vram", vram);
    Write(writer, "screen", screen);
    Write(writer, "app_resolution", appResolution);
    Write(writer, "dpi", dpi);
    Write(writer, "lang", lang);
    Write(writer, "sensors", sensors);
    Write(writer, "flags", flags);
    Write(writer, "app_name", appName);
    Write(writer, "app_install_mode", appInstallMode);
    Write(writer, "app_install_store", appInstallStore);
    Write(writer, "app_build_ver", appBuildVersion);
    if (uiScale != 0.0f)
        Write(writer, "ui_scale", uiScale);
    if (win8UiScaling)
        Write(writer, "win8_ui_scaling", true);
    Write(writer, "gfx_device_id", gfxDeviceId);
    Write(writer, "gfx_device_vendor_id", gfxDeviceVendorId);
    Write(writer, "gfx_name", gfxName);
    Write(writer, "gfx_vendor", gfxVendor);
    Write(writer, "gfx_ver", gfxVersion);
    Write(writer, "gfx_driver", gfxDriver);
    Write(writer, "gfx_shader", gfxShader);
    Write(writer, "gfx_api", gfxApi);
    Write(writer, "gfx_tex", gfxTex);
    Write(writer, "gfx_rt", gfxRt);
    Write(writer, "gfx_flags", gfxFlags);
    Write(writer, "max_texture_size", maxTextureSize);
    Write(writer, "copy_texture_support", copyTextureSupport);
    Write(writer, "max_cubemap_size", maxCubemapSize);
    Write(writer, "render_target_count", renderTargetCount);
}

void DeviceInfoEvent::FillDetails(DeviceInfoEvent& event)
{
    using namespace analytics_platform;
    event.model = GetDeviceModel();
    event.deviceName = GetDeviceName();
    event.cpu = GetProcessorType();
    event.cpuCount = static_cast<uint32_t>(GetProcessorCount());
    event.cpuFreq = static_cast<uint32_t>(GetProcessorFrequency());
    event.ram = static_cast<uint32_t>(GetPhysicalMemoryMB());
    event.vram = static_cast<uint32_t>(GetVideoMemoryMB());
    event.screen = GetScreenText();
    event.appResolution = GetAppResolutionText();
    event.dpi = static_cast<uint32_t>(GetScreenDpi());
    event.lang = GetSystemLanguageCode();
    event.sensors = GetSensorFlags();
    event.flags = GetDeviceFlags();
    event.appName = GetAppIdentifier();
    event.appInstallMode = GetAppInstallMode();
    event.appInstallStore = GetAppInstallStore();
    event.appBuildVersion = GetBuildVersion();
    event.gfxDeviceId = GetGfxDeviceId();
    event.gfxDeviceVendorId = GetGfxDeviceVendorId();
    event.gfxName = GetGfxName();
    event.gfxVendor = GetGfxVendor();
    event.gfxVersion = GetGfxVersionText();
    event.gfxDriver = GetGfxDriver();
    event.gfxShader = static_cast<uint32_t>(GetGfxShaderLevel());
    event.gfxApi = static_cast<uint32_t>(GetGfxApi());
    event.gfxTex = GetGfxTexFlags();
    event.gfxRt = GetGfxRtFlags();
    event.gfxFlags = GetGfxFlags();
    event.maxTextureSize = GetMaxTextureSize();
    event.copyTextureSupport = GetCopyTextureSupport();
    event.maxCubemapSize = GetMaxCubemapSize();
    event.renderTargetCount = GetRenderTargetCount();
    event.vrDevices = GetVRDevices();
    event.buildTags = GetBuildTags();
}

uint32_t DeviceInfoEvent::Refresh(DeviceInfoSummary& summary, DeviceInfoEvent& event, uint32_t previousHash, bool compareAppVersion)
{
    const bool osChanged = summary.osVersion != event.osVersion;
    summary.osVersion = event.osVersion;
    const bool appChanged = compareAppVersion && summary.appVersion != event.appVersion;
    summary.appVersion = event.appVersion;
    const bool engineChanged = summary.engineVersion != event.engineVersion;
    summary.engineVersion = event.engineVersion;
    const bool flagsChanged = summary.rooted != event.rooted || summary.debugBuild != event.debugBuild;
    summary.rooted = event.rooted;
    summary.debugBuild = event.debugBuild;
    if (!(osChanged || appChanged || engineChanged || flagsChanged) || event.deviceInfoHash == previousHash)
        return previousHash;
    FillDetails(event);
    return event.deviceInfoHash;
}

// ---- XRDeviceInfoEvent ------------------------------------------------------------------------

XRDeviceInfoEvent::XRDeviceInfoEvent()
    : BaseAnalyticsEvent("xrDeviceInfo", 2)
{
}

void XRDeviceInfoEvent::WritePayload(JSONWrite& writer)
{
    BaseAnalyticsEvent::WritePayload(writer);
    const Vector3f zero(0, 0, 0);
    if (!deviceName.empty())
        Write(writer, "xr_device_name", deviceName);
    if (!deviceModel.empty())
        Write(writer, "xr_device_model", deviceModel);
    if (refreshRate != 0.0f)
        Write(writer, "vr_refresh_rate", refreshRate);
    if (!(playArea == zero))
        Write(writer, "vr_play_area_dimension", playArea);
    if (!(trackedArea == zero))
        Write(writer, "vr_tracked_area_dimension", trackedArea);
    if (!playAreaGeometry.empty())
        writer.Transfer(playAreaGeometry, "vr_play_area_geometry");
    if (!trackedAreaGeometry.empty())
        writer.Transfer(trackedAreaGeometry, "vr_tracked_area_geometry");
    if (renderScale != 0.0f)
        Write(writer, "vr_render_scale", renderScale);
    if (aspectRatio >= 0.0f)
        Write(writer, "vr_aspectratio", aspectRatio);
    if (fieldOfView != 0.0f)
        Write(writer, "vr_field_of_view", fieldOfView);
    if (userIpd != 0.0f)
        Write(writer, "vr_user_device_ipd", userIpd);
    if (mirrorMode != -1)
        Write(writer, "vr_device_mirror_mode", mirrorMode);
    if (stereoRenderingMode != -1)
        Write(writer, "stereo_rendering_mode", stereoRenderingMode);
}
}
}
