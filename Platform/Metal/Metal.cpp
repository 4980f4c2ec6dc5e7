#include "Platform/Metal/Metal.h"
#include <mutex>

namespace
{
std::mutex s_Lock;
MTLDevice* s_SystemDefaultDevice = nullptr;
}

MTLDevice* MTLCreateSystemDefaultDevice()
{
    std::lock_guard<std::mutex> lock(s_Lock);
    if (s_SystemDefaultDevice == nullptr)
        return nullptr;
    s_SystemDefaultDevice->retain();
    return s_SystemDefaultDevice;
}

void MTLInstallSystemDefaultDevice(MTLDevice* device)
{
    if (device != nullptr)
        device->retain();
    MTLDevice* previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        previous = s_SystemDefaultDevice;
        s_SystemDefaultDevice = device;
    }
    if (previous != nullptr)
        previous->release();
}
