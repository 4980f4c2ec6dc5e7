#pragma once
// What the asynchronous upload needs in a test: the virtual file system, the read thread (made
// for the test when none runs) and a device that is both the main-thread and the real device.
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

class AsyncUploadTestScope
{
public:
    explicit AsyncUploadTestScope(GfxDevice& device)
    {
        vfs_test::EnsureVirtualFileSystem();
        m_OwnsReadManager = GetAsyncReadManager() == nullptr;
        if (m_OwnsReadManager)
            CreateAsyncReadManager();
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
    }
    ~AsyncUploadTestScope()
    {
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        if (m_OwnsReadManager)
            DestroyAsyncReadManager();
    }
    AsyncUploadTestScope(const AsyncUploadTestScope&) = delete;
    AsyncUploadTestScope& operator=(const AsyncUploadTestScope&) = delete;

private:
    bool m_OwnsReadManager = false;
};
