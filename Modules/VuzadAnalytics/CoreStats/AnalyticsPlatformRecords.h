#pragma once
// Two process-wide records of the analytics client: the advertising identifier handed to
// waiting listeners, and the application texts the platform computes once. Main thread.
#include <list>
#include <mutex>
#include "Runtime/Core/Containers/String.h"

class IAdsIdListener
{
public:
    virtual void OnAdsIdReceived(const core::string& advertisingId, bool trackingEnabled, const core::string& error) = 0;

protected:
    virtual ~IAdsIdListener() = default;
};

class AdsIdProvider
{
public:
    // Queues the listener, reads the platform's identifier and switch again, and notifies every
    // queued listener once.
    void Request(IAdsIdListener& listener);
    // Every queued listener in queue order gets the last read values; the queue is emptied.
    void NotifyListeners();

    const core::string& GetAdvertisingId() const { return m_AdvertisingId; }
    bool IsTrackingEnabled() const { return m_TrackingEnabled; }

private:
    core::string m_AdvertisingId;
    bool m_TrackingEnabled = false;
    core::string m_Error;
    std::list<IAdsIdListener*> m_Listeners;
    std::recursive_mutex m_Lock;
};

// The application's texts, each computed by the platform on its first request and kept.
class AppInfoRecord
{
public:
    const core::string& GetBundleIdentifier();
    const core::string& GetAppVersion();
    const core::string& GetInstallStore();
    int32_t GetInstallMode();
    int32_t GetDeviceIntegrityState();
    // The next request of each text asks the platform again (a new start of the application).
    void Forget();

private:
    core::string m_BundleIdentifier, m_AppVersion, m_InstallStore;
    int32_t m_InstallMode = 0, m_DeviceIntegrityState = 0;
    bool m_HasBundleIdentifier = false, m_HasAppVersion = false, m_HasInstallStore = false;
    bool m_HasInstallMode = false, m_HasDeviceIntegrityState = false;
    std::mutex m_Lock;
};

AdsIdProvider& GetAdsIdProvider();
AppInfoRecord& GetAppInfoRecord();
