#pragma once
// What the engine asks about the device: model and generation, density, orientations, memory,
// processors, system name, version and language, identifiers. Each answer is found once, on its
// first query from any thread, and kept for the process; strings stay valid for the process.

// The device's answers; null strings where the device has no such property.
class DeviceInformation
{
public:
    static const char* GetDeviceName();
    static const char* GetSystemName();
    static const char* GetSystemVersion();
    // "<system name> <system version>".
    static const char* GetOperatingSystem();
    static int GetSystemVersionNumber();
    // The model identifier ("iPhone10,3").
    static const char* GetModel();
    static bool IsIPhone();
    static int GetGeneration();
    static int GetProcessorCount();
    // The processor architecture's name, "UNKNOWN" when the system does not say.
    static const char* GetProcessorType();
    static int GetProcessorFrequency() { return 0; }
    static int GetPhysicalMemoryMB();
    static int GetGraphicsMemoryMB();
    static float GetDisplayDensity();
    static bool SupportsPortraitUpsideDown();
    static int GetSupportedOrientations();
    static bool SupportsPencil();
    static bool HasWideColorDisplay();
    // The first of the user's languages ("AppleLanguages"); null when there is none.
    static const char* GetSystemLanguageCode();
    static int GetSystemLanguage();
    static const char* GetVendorIdentifier();
    // The advertising identifier (empty without one) and whether tracking is enabled; true.
    static bool GetAdvertisingIdentifier(const char*& identifier, bool& trackingEnabled);
    // Bit 7 of the sensor mask is always set; bit 5 is the is-iPhone flag.
    static int GetSensorFlags();
};

// The rules behind the answers, from their inputs.
int DeviceGenerationFromModel(const char* model);
float DisplayDensityForGeneration(int generation);
bool SupportsPortraitUpsideDownForGeneration(int generation);
int SupportedOrientationsForGeneration(int generation);
bool SupportsPencilForGeneration(int generation);
int SystemLanguageFromCode(const char* code);
// major * 10000 + minor * 100 + patch; missing parts count 0.
int SystemVersionNumberFromText(const char* version);
// A quarter of the smallest power of two not below the physical memory.
int GraphicsMemoryForPhysicalMemory(int megabytes);

constexpr int kUnknownIPhoneGeneration = 10001;
constexpr int kUnknownIPadGeneration = 10002;
constexpr int kUnknownIPodGeneration = 10003;
constexpr int kUnknownLanguage = 42;
