#pragma once
// The device, application and graphics facts the analytics client reports, as the texts,
// numbers and bit sets its events carry, and the session identity's preference helpers. Main
// thread. Bit pairs (0, 1), (4, 5), (11, 12), (14, 15), (18, 19): the low bit is always set, the
// high bit carries the answer, so a reported false differs from a missing value.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

// A new session id: CityHash64 of a random UUID's 16 bytes, the top bit cleared.
uint64_t NewSessionId();
// The key's decimal text ("%llu").
void SetPrefUInt64(const core::string& key, uint64_t value);
// The key's text (the default's decimal text when absent): blanks skipped, an optional sign,
// then digits up to the first non-digit; empty, blank or '-' gives 0.
uint64_t GetPrefUInt64(const core::string& key, uint64_t defaultValue);
// The decimal reading of GetPrefUInt64 over a text.
uint64_t ParsePrefUInt64(const char* text);

namespace analytics_platform
{
core::string GetOsVersionText();
const core::string& GetAppVersion();
const char* GetEngineVersion();
bool IsRootedOrJailbroken();
bool IsDevelopmentBuild();
core::string GetDeviceModel();
core::string GetDeviceName();
core::string GetProcessorType();
int32_t GetProcessorCount();
int32_t GetProcessorFrequency();
int32_t GetPhysicalMemoryMB();
int32_t GetVideoMemoryMB();
core::string GetScreenText();
core::string GetAppResolutionText();
// 0 without a screen manager.
int32_t GetScreenDpi();
// Empty for an index above 41 (42 is the platform's unknown language).
const char* GetSystemLanguageCode(int32_t language);
const char* GetSystemLanguageCode();
uint32_t GetSensorFlags();
uint32_t GetDeviceFlags();
const core::string& GetAppIdentifier();
// "store", "dev_release", "adhoc", "enterprise", "editor", else empty.
const char* GetAppInstallModeName(int32_t mode);
const char* GetAppInstallMode();
// "Apple Store" for install mode 1, else empty.
const char* GetAppInstallStore();
core::string GetBuildVersion();
dynamic_array<core::string> GetVRDevices();
dynamic_array<core::string> GetBuildTags();
bool IsARPluginLoaded();
core::string GetGfxName();
core::string GetGfxVendor();
// The version text without the driver text (and the character before it) when the driver text
// occurs in it at position 2 or later.
core::string GetGfxVersionText(const core::string& version, const core::string& driver);
core::string GetGfxVersionText();
core::string GetGfxDriver();
int32_t GetGfxDeviceId();
int32_t GetGfxDeviceVendorId();
int32_t GetGfxShaderLevel();
// The main-thread device's renderer; 0 without a device.
int32_t GetGfxApi();
uint32_t GetGfxTexFlags();
uint32_t GetGfxRtFlags();
uint32_t GetGfxFlags();
int32_t GetMaxTextureSize();
uint32_t GetCopyTextureSupport();
int32_t GetMaxCubemapSize();
int32_t GetRenderTargetCount();
}
