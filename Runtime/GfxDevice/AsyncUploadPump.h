#pragma once
// The asynchronous upload pump the device runs on the thread that owns the real device: the device
// and its threaded client hand it time slices, waits and the quality level's buffer settings. The
// upload manager above the device installs itself while it exists; without one the device has no
// uploads to run.
#include <cstdint>

class GfxDevice;
struct AsyncUploadRequest;

// The quality level's ring-buffer settings.
struct AsyncUploadBufferSettings
{
    int32_t sizeMB = 16;
    bool persistent = true;
};

// A request is done once its record's sequence number moved on; records are recycled, so a
// stale handle reads as done.
struct AsyncUploadHandle
{
    AsyncUploadRequest* request = nullptr;
    uint32_t sequence = 0;
    bool IsValid() const { return request != nullptr; }
};

class IAsyncUploadPump
{
public:
    virtual ~IAsyncUploadPump() = default;
    // On the real device's thread: uploads ready requests for at most sliceMilliseconds.
    virtual void TimeSlicedUpdate(GfxDevice& device, int32_t sliceMilliseconds, const AsyncUploadBufferSettings& settings) = 0;
    // On the real device's thread: runs slices until the request is done.
    virtual void WaitForRequest(GfxDevice& device, const AsyncUploadHandle& handle, const AsyncUploadBufferSettings& settings) = 0;
    // The settings the next slices and reads use.
    virtual void StoreSettings(const AsyncUploadBufferSettings& settings) = 0;
    virtual AsyncUploadBufferSettings GetStoredSettings() const = 0;
};

// Null while no pump is installed.
IAsyncUploadPump* GetAsyncUploadPump();
void SetAsyncUploadPump(IAsyncUploadPump* pump);
