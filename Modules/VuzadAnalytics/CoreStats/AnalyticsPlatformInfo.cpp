/*
 * Gathers each fact from one of several sources: the platform's service table, the kept
 * application record, the graphics capabilities, the screen manager or the build settings. Where a
 * source can be absent, the getter answers with a fallback such as an empty text, 0 or "0 x 0", so
 * an event can be filled at any stage. Yes-or-no facts are packed into words by Bit, where the
 * position is the meaning, so moving a term changes what a reader of the event sees. The
 * preference helpers at the top are separate from this and store 64-bit numbers as decimal text.
 */
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsPlatformInfo.h"
#include <cinttypes>
#include <cstdio>
#include "Modules/VuzadAnalytics/AnalyticsPlatformServices.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsPlatformRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceUtilities.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/GUID.h"

uint64_t NewSessionId()
{
    GUID guid;
    GenerateGUID(guid);
    // The mask keeps the id between 0 and 2^63 - 1, so it reads the same as a signed or an
    // unsigned 64-bit number.
    return CityHash64(&guid, sizeof(guid)) & 0x7FFFFFFFFFFFFFFFull;
}

void SetPrefUInt64(const core::string& key, uint64_t value)
{
    // The largest 64-bit value has 20 digits, so 24 characters hold it with its terminator.
    char text[24];
    std::snprintf(text, sizeof(text), "%" PRIu64, value);
    AnalyticsSetPrefString(key, core::string(text));
}

// Needs a terminated, non-null text. " +42abc" gives 42: the blank and the sign are skipped and
// reading stops at 'a'. "-5" gives 0. There is no range check, so a number above 2^64 - 1 wraps
// modulo 2^64.
uint64_t ParsePrefUInt64(const char* text)
{
    while (*text == '\t' || *text == '\n' || *text == '\v' || *text == '\f' || *text == '\r' || *text == ' ')
        ++text;
    if (*text == '-')
        return 0;
    if (*text == '+')
        ++text;
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + uint64_t(*text - '0');
    return value;
}

uint64_t GetPrefUInt64(const core::string& key, uint64_t defaultValue)
{
    // The default travels as text too, so a stored and an absent key go through the same parser,
    // and any 64-bit default comes back unchanged.
    char fallback[24];
    std::snprintf(fallback, sizeof(fallback), "%" PRIu64, defaultValue);
    return ParsePrefUInt64(AnalyticsGetPrefString(key, core::string(fallback)).c_str());
}

namespace analytics_platform
{
namespace
{
const AnalyticsPlatformServices* Services()
{
    return GetAnalyticsPlatformServices();
}

// Result is deduced from the fallback alone, so the fallback's type decides what a getter returns.
// That is why the numeric getters cast their answers to int32_t. The table is fetched anew on each
// call and answer runs only when there is one.
template<typename Result, typename Answer>
Result Ask(Answer answer, Result fallback)
{
    const AnalyticsPlatformServices* services = Services();
    return services != nullptr ? answer(*services) : fallback;
}

core::string FormatSize(uint32_t width, uint32_t height)
{
    // Two 10-digit numbers, the separator and the terminator need 24 characters, so no size is cut
    // short.
    char text[32];
    std::snprintf(text, sizeof(text), "%u x %u", width, height);
    return core::string(text);
}

bool Supports(uint32_t format, uint32_t usageBit)
{
    return GetGraphicsCaps().IsFormatSupported(format, usageBit, 0);
}

// Bit(3, true) is 8 and Bit(3, false) is 0. The index must stay below 32; the unsigned 1 keeps a
// shift into bit 31 well defined.
uint32_t Bit(int index, bool set)
{
    return set ? 1u << index : 0u;
}

// Indexed by the platform's language number, so the order is fixed: 0 is "af", 10 is "en", 41 is
// "zh-hant".
constexpr const char* kLanguageCodes[] = {"af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo",      "fi",
                                          "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no",      "pl",
                                          "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh-hans", "zh-hant"};
// The lookup below tests against a literal 42, so a changed table must fail here rather than be
// read past its end.
static_assert(sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0]) == 42, "42 language codes");
}

core::string GetOsVersionText()
{
    const core::string name = Ask([](const AnalyticsPlatformServices& s) { return s.getSystemName(); }, core::string());
    const core::string version = Ask([](const AnalyticsPlatformServices& s) { return s.getSystemVersion(); }, core::string());
    // The space is added unconditionally, so without platform services the result is a single
    // space and not an empty text.
    return name + " " + version;
}

const core::string& GetAppVersion()
{
    return GetAppInfoRecord().GetAppVersion();
}

const char* GetEngineVersion()
{
    return "2019.2.17f1";
}

bool IsRootedOrJailbroken()
{
    // State 3 alone counts; any other state reports false.
    return GetAppInfoRecord().GetDeviceIntegrityState() == 3;
}

bool IsDevelopmentBuild()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->isDebugBuild;
}

core::string GetDeviceModel()
{
    return Ask([](const AnalyticsPlatformServices& s) { return s.getDeviceModel(); }, core::string());
}

core::string GetDeviceName()
{
    return Ask([](const AnalyticsPlatformServices& s) { return s.getDeviceName(); }, core::string());
}

core::string GetProcessorType()
{
    return Ask([](const AnalyticsPlatformServices& s) { return s.getProcessorType(); }, core::string("UNKNOWN"));
}

int32_t GetProcessorCount()
{
    return Ask([](const AnalyticsPlatformServices& s) { return int32_t(s.getProcessorCount()); }, 0);
}

int32_t GetProcessorFrequency()
{
    return 0;
}

int32_t GetPhysicalMemoryMB()
{
    return Ask([](const AnalyticsPlatformServices& s) { return int32_t(s.getPhysicalMemoryMB()); }, 0);
}

int32_t GetVideoMemoryMB()
{
    return int32_t(GetGraphicsCaps().videoMemoryMB);
}

core::string GetScreenText()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return FormatSize(0, 0);
    // This is the current display resolution, whereas GetAppResolutionText reports the screen
    // manager's own width and height; the two can differ.
    const ScreenResolution resolution = screen->GetCurrentResolution();
    return FormatSize(uint32_t(resolution.width), uint32_t(resolution.height));
}

core::string GetAppResolutionText()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? FormatSize(uint32_t(screen->GetWidth()), uint32_t(screen->GetHeight())) : FormatSize(0, 0);
}

int32_t GetScreenDpi()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? int32_t(screen->GetDPI()) : 0;
}

const char* GetSystemLanguageCode(int32_t language)
{
    // Both ends are checked because the index is signed; a negative number gives the empty text
    // just like 42.
    return language >= 0 && language < 42 ? kLanguageCodes[language] : "";
}

const char* GetSystemLanguageCode()
{
    // The fallback 42 is one past the table, so a missing service table reads as an unknown
    // language and not as index 0, "af".
    return GetSystemLanguageCode(Ask([](const AnalyticsPlatformServices& s) { return int32_t(s.getSystemLanguage()); }, 42));
}

uint32_t GetSensorFlags()
{
    const AnalyticsPlatformServices* services = Services();
    const bool gyroscope = services != nullptr && services->isGyroAvailable();
    const bool multiTouch = services != nullptr && services->isMultiTouchEnabled();
    const bool capability = services != nullptr && services->hasSensorCapability();
    // Only a match at position 0 counts, so "iPhone10,3" sets bit 5 and a model with the word
    // further along does not.
    const bool iPhone = GetDeviceModel().find("iPhone") == 0;
    // Bits 1, 2 and 7 are constant and bit 3 is never set, so the least value is 134. Multi-touch
    // on an iPhone adds 16 and 32, giving 182.
    return Bit(0, gyroscope) | Bit(1, true) | Bit(2, true) | Bit(4, multiTouch) | Bit(5, iPhone) | Bit(6, capability) | Bit(7, true);
}

uint32_t GetDeviceFlags()
{
    // The constants set bits 6, 11, 30 and 31. With neither capability the word is 0xC0000840,
    // with both 0xC3000840.
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Bits 24 and 25: this device's wide-colour display and its memoryless surfaces.
    return 0x840u | 0xC0000000u | Bit(24, caps.hasWideColor) | Bit(25, caps.hasMemorylessSurfaces);
}

const core::string& GetAppIdentifier()
{
    return GetAppInfoRecord().GetBundleIdentifier();
}

const char* GetAppInstallModeName(int32_t mode)
{
    switch (mode)
    {
        case 1: return "store";
        case 2: return "dev_release";
        case 3: return "adhoc";
        case 4: return "enterprise";
        case 5: return "editor";
        default: return "";
    }
}

const char* GetAppInstallMode()
{
    return GetAppInstallModeName(GetAppInfoRecord().GetInstallMode());
}

const char* GetAppInstallStore()
{
    // Derived from the install mode alone; the record's own install store text is not consulted.
    return GetAppInfoRecord().GetInstallMode() == 1 ? "Apple Store" : "";
}

core::string GetBuildVersion()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr ? build->m_Version : core::string();
}

dynamic_array<core::string> GetVRDevices()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr ? build->enabledVRDevices : dynamic_array<core::string>();
}

dynamic_array<core::string> GetBuildTags()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr ? build->buildTags : dynamic_array<core::string>();
}

bool IsARPluginLoaded()
{
    return Ask([](const AnalyticsPlatformServices& s) { return s.isARKitLoaded(); }, false);
}

core::string GetGfxName()
{
    return GetGraphicsCaps().rendererString;
}

core::string GetGfxVendor()
{
    return GetGraphicsCaps().vendorString;
}

// For version "Metal 12.3" and driver "12.3" the driver is found at 6, so five characters from
// position 5 are erased and "Metal" remains. Text after the driver is kept. Only the first
// occurrence is removed.
core::string GetGfxVersionText(const core::string& version, const core::string& driver)
{
    if (driver.empty())
        return version;
    const size_t at = version.find(driver);
    // Erasing starts one character before the match, so position 0 has nothing to start from and
    // position 1 would leave no text in front of the driver.
    if (at == core::string::npos || at < 2)
        return version;
    core::string result = version;
    result.erase(at - 1, driver.size() + 1);
    return result;
}

core::string GetGfxVersionText()
{
    return GetGfxVersionText(GetGraphicsCaps().versionString, GetGraphicsCaps().driverVersionString);
}

core::string GetGfxDriver()
{
    return GetGraphicsCaps().driverVersionString;
}

int32_t GetGfxDeviceId()
{
    return GetGraphicsCaps().rendererID;
}

int32_t GetGfxDeviceVendorId()
{
    return GetGraphicsCaps().vendorID;
}

int32_t GetGfxShaderLevel()
{
    return GetShaderLevelFromCaps(GetGraphicsCaps().shaderCaps);
}

int32_t GetGfxApi()
{
    const GfxDevice* device = GetGfxDevice();
    return device != nullptr ? int32_t(device->GetRenderer()) : 0;
}

uint32_t GetGfxTexFlags()
{
    // Each numbered format is tested for sampling. Bits 0 and 4 are constant, so the least value
    // is 17; support for formats 101 and 48 alone adds 2 and 256, giving 275.
    return Bit(0, true) | Bit(1, Supports(101, kFormatUsageBitSample)) | Bit(2, Supports(113, kFormatUsageBitSample)) |
           Bit(3, Supports(118, kFormatUsageBitSample)) | Bit(4, true) | Bit(5, Supports(124, kFormatUsageBitSample)) |
           Bit(6, Supports(136, kFormatUsageBitSample)) | Bit(7, Supports(52, kFormatUsageBitSample)) | Bit(8, Supports(48, kFormatUsageBitSample)) |
           Bit(9, Supports(49, kFormatUsageBitSample));
}

// Formats 48, 52 and 49 are also tested in GetGfxTexFlags, but here for rendering and at other
// positions: bits 3, 4 and 6 instead of 8, 7 and 9. The two words therefore cannot share one
// decoding.
uint32_t GetGfxRtFlags()
{
    // Bit 8: render textures of any format.
    return Bit(0, true) | Bit(1, Supports(142, kFormatUsageRender)) | Bit(2, Supports(143, kFormatUsageRender)) |
           Bit(3, Supports(48, kFormatUsageRender)) | Bit(4, Supports(52, kFormatUsageRender)) | Bit(5, Supports(75, kFormatUsageRender)) |
           Bit(6, Supports(49, kFormatUsageRender)) | Bit(7, Supports(46, kFormatUsageRender)) | Bit(8, GetGraphicsCaps().hasRenderToAnyFormat);
}

uint32_t GetGfxFlags()
{
    // This device's capabilities in the positions the format leaves to it: 1 3D textures, 2 render
    // to 3D, 5 native depth textures, 6 native shadow maps, 7 sRGB read and write, 8 2D arrays,
    // 9 cube arrays, 10 compute, 12 multisampled render targets, 13 mirror-once addressing, 16
    // and 17 the shader capability word's bits 7 and 14, 20 GPU fences, 21 no separate blending
    // of multiple render targets.
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool compute = caps.HasComputeShaders();
    // Bits 0, 4, 11, 14 and 18 are constant. Bits 10 and 17 carry the same compute answer. Bit 21
    // is inverted, so a device with none of these capabilities and no linear colour space reports
    // 0x244811. Bit 22 needs build settings with shadows as well as both native depth textures and
    // native shadow maps, and stays 0 without build settings.
    return Bit(0, true) | Bit(1, caps.has3DTexture) | Bit(2, caps.hasRenderTo3D) | Bit(3, caps.hasInstancing) | Bit(4, true) |
           Bit(5, caps.hasNativeDepthTexture) | Bit(6, caps.hasNativeShadowMap) | Bit(7, caps.hasSRGBReadWrite) | Bit(8, caps.has2DArrayTexture) |
           Bit(9, caps.hasCubeArrayTexture) | Bit(10, compute) | Bit(11, true) | Bit(12, caps.hasRenderTargetMSAA) | Bit(13, caps.hasMirrorOnce) |
           Bit(14, true) | Bit(15, GetActiveColorSpace() == kLinearColorSpace) | Bit(16, (caps.shaderCaps & (1u << 7)) != 0) | Bit(17, compute) |
           Bit(18, true) | Bit(19, caps.hasDeferredShading) | Bit(20, caps.hasGPUFences) | Bit(21, !caps.hasSeparateMRTBlend) |
           Bit(22, GetBuildSettingsPtr() != nullptr && GetBuildSettingsPtr()->hasShadows && caps.hasNativeDepthTexture && caps.hasNativeShadowMap);
}

int32_t GetMaxTextureSize()
{
    return GetGraphicsCaps().maxTextureSize;
}

uint32_t GetCopyTextureSupport()
{
    return GetGraphicsCaps().copyTextureSupport;
}

int32_t GetMaxCubemapSize()
{
    return GetGraphicsCaps().maxCubeMapSize;
}

int32_t GetRenderTargetCount()
{
    return GetGraphicsCaps().maxMRTs;
}
}
