#pragma once
// What the analytics client asks of the platform, installed by the platform layer above this
// library: the preference store, the device's and the application's facts and the advertising
// identifier. Main thread. Without an installed table every answer is empty, 0 or false.
#include "Runtime/Core/Containers/String.h"

struct AnalyticsPlatformServices
{
    // The preference store: a stored string or the default; a store without writing to disk; the
    // write to disk.
    core::string (*getPrefString)(const core::string& key, const core::string& defaultValue);
    void (*setPrefString)(const core::string& key, const core::string& value);
    void (*syncPrefs)();

    // The device: its model text, its user-visible name, the operating system's name and version,
    // the processor's architecture name ("UNKNOWN" when not reported), core count and physical
    // memory in MB, the system language index (0 to 41, 42 unknown), the gyroscope, multi-touch
    // on the application's view, the sensor capability the platform caches at first use, and
    // whether a loaded image's name contains "ARKit".
    core::string (*getDeviceModel)();
    core::string (*getDeviceName)();
    core::string (*getSystemName)();
    core::string (*getSystemVersion)();
    core::string (*getProcessorType)();
    int (*getProcessorCount)();
    int (*getPhysicalMemoryMB)();
    int (*getSystemLanguage)();
    bool (*isGyroAvailable)();
    bool (*isMultiTouchEnabled)();
    bool (*hasSensorCapability)();
    bool (*isARKitLoaded)();

    // The application: bundle identifier, version, install store text, install mode (1 store,
    // 2 dev_release, 3 adhoc, 4 enterprise, 5 editor) and the device-integrity state (3 rooted or
    // jailbroken).
    core::string (*getBundleIdentifier)();
    core::string (*getBundleVersion)();
    core::string (*getInstallStore)();
    int (*getInstallMode)();
    int (*getDeviceIntegrityState)();

    // The advertising identifier (empty when there is none) and the tracking switch.
    void (*getAdvertisingIdentifier)(core::string& identifier, bool& trackingEnabled);
    // The device's unique identifier (the vendor identifier).
    core::string (*getDeviceUniqueIdentifier)();
};

// Installs the table (null removes it); it must outlive its use.
void SetAnalyticsPlatformServices(const AnalyticsPlatformServices* services);
const AnalyticsPlatformServices* GetAnalyticsPlatformServices();

// The preference store through the table: the default (or nothing) without one.
core::string AnalyticsGetPrefString(const core::string& key, const core::string& defaultValue);
void AnalyticsSetPrefString(const core::string& key, const core::string& value);
void AnalyticsSyncPrefs();
// The device's unique identifier through the table; empty without one.
core::string AnalyticsGetDeviceUniqueIdentifier();
