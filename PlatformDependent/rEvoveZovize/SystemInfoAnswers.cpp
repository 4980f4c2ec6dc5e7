/*
 * Answers SystemInfo queries by forwarding them and converting the result, with no state kept
 * here. Graphics questions read the shared record behind GetGraphicsCaps at each call, so a change
 * to that record shows in the next answer. Device texts arrive as C strings and pass through
 * ToEngine, while numbers and the application's texts are returned without it.
 */
#include "PlatformDependent/rEvoveZovize/SystemInfoAnswers.h"
#include "PlatformDependent/rEvoveZovize/ApplicationInformation.h"
#include "PlatformDependent/rEvoveZovize/DeviceInformation.h"
#include "Runtime/GfxDevice/GfxDeviceUtilities.h"
#include "Runtime/Graphics/GraphicsCaps.h"

namespace
{
// A kept NUL-terminated answer as an engine string; null gives an empty one.
core::string ToEngine(const char* text)
{
    // The null test has to come before the construction, so that the device getters below can pass
    // their pointer on unchecked.
    return core::string(text != nullptr ? text : "", kMemString);
}
}

namespace systeminfo
{
bool SupportsComputeShaders()
{
    // Compute support is bit 14 (0x4000) of the capability mask; 0x10CEEB contains it, so that
    // mask answers true.
    return (GetGraphicsCaps().shaderCaps & (1u << 14)) != 0;
}

bool HasRenderTextureNative(int renderTextureFormat)
{
    return GetGraphicsCaps().HasRenderTextureNative(uint32_t(renderTextureFormat));
}

bool SupportsTextureFormatNative(int textureFormat)
{
    return GetGraphicsCaps().SupportsTextureFormatNative(uint32_t(textureFormat));
}

bool IsFormatSupported(int graphicsFormat, int usage)
{
    // The casts turn a negative argument into a very large one: -1 becomes 4294967295, which the
    // capability record has to turn down as out of range.
    return GetGraphicsCaps().IsFormatSupportedForScripts(uint32_t(graphicsFormat), uint32_t(usage));
}

int GetCompatibleFormat(int graphicsFormat, int usage)
{
    return int(GetGraphicsCaps().FindSimilarSupportedFormat(uint32_t(graphicsFormat), uint32_t(usage)));
}

int GetGraphicsFormat(int defaultFormatKind)
{
    return int(GetGraphicsCaps().GetDefaultFormat(defaultFormatKind));
}

int GetGraphicsShaderLevel()
{
    return GetShaderLevelFromCaps(GetGraphicsCaps().shaderCaps);
}

core::string GetDeviceName()
{
    return ToEngine(DeviceInformation::GetDeviceName());
}

core::string GetDeviceModel()
{
    return ToEngine(DeviceInformation::GetModel());
}

core::string GetOperatingSystem()
{
    return ToEngine(DeviceInformation::GetOperatingSystem());
}

core::string GetDeviceUniqueIdentifier()
{
    // The device's unique identifier is the vendor identifier, not a hardware number.
    return ToEngine(DeviceInformation::GetVendorIdentifier());
}

core::string GetProcessorType()
{
    return ToEngine(DeviceInformation::GetProcessorType());
}

core::string GetSystemLanguageCode()
{
    return ToEngine(DeviceInformation::GetSystemLanguageCode());
}

int GetSystemLanguage()
{
    return DeviceInformation::GetSystemLanguage();
}

int GetProcessorCount()
{
    return DeviceInformation::GetProcessorCount();
}

int GetProcessorFrequencyMHz()
{
    return DeviceInformation::GetProcessorFrequency();
}

int GetPhysicalMemoryMB()
{
    return DeviceInformation::GetPhysicalMemoryMB();
}

int GetGraphicsMemoryMB()
{
    return DeviceInformation::GetGraphicsMemoryMB();
}

float GetDisplayDensity()
{
    return DeviceInformation::GetDisplayDensity();
}

core::string GetApplicationIdentifier()
{
    return ApplicationInformation::GetBundleIdentifier();
}

core::string GetApplicationVersion()
{
    return ApplicationInformation::GetBundleVersion();
}

core::string GetInstallerName()
{
    return ApplicationInformation::GetInstallerName();
}

int GetInstallMode()
{
    return ApplicationInformation::GetInstallMode();
}
}
