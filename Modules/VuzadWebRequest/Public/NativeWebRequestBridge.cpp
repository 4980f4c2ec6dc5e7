/*
 * Keeps the installed table in one atomic pointer; release and acquire let a thread that gets the
 * pointer see the entries filled in before it was installed.
 */
#include "Modules/VuzadWebRequest/Public/NativeWebRequestBridge.h"
#include <atomic>

namespace
{
std::atomic<const NativeWebRequestBridge*> s_Bridge{nullptr};
}

uint64_t NativeWebRequestTimeoutSeconds(uint64_t milliseconds)
{
    if (milliseconds == kNativeWebRequestNoTimeout)
        return kNativeWebRequestNoTimeout;
    // Rounding by the remainder avoids the overflow that adding 999 first could cause: 1500 gives
    // 1 + 1 = 2.
    return milliseconds / 1000 + (milliseconds % 1000 != 0 ? 1 : 0);
}

void SetNativeWebRequestBridge(const NativeWebRequestBridge* bridge)
{
    s_Bridge.store(bridge, std::memory_order_release);
}

const NativeWebRequestBridge* GetNativeWebRequestBridge()
{
    const NativeWebRequestBridge* bridge = s_Bridge.load(std::memory_order_acquire);
    if (bridge == nullptr || bridge->create == nullptr || bridge->send == nullptr || bridge->cancel == nullptr || bridge->destroy == nullptr)
        return nullptr;
    return bridge;
}
