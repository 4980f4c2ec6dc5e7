#include "Runtime/Threads/ThreadLocalContextPair.h"
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// Each thread's pair, tagged with the engine clean-up count when it was set. A pair set before
// the last clean-up reads as clear, as the values of a thread-specific key do once the clean-up
// has replaced the key. Awakening reads the pair around every loaded object: a thread-local read
// costs a fraction of a key look-up.
struct ContextPair
{
    void* first;
    void* second;
    uint32_t cleanups;
};
constinit thread_local ContextPair t_Pair = {nullptr, nullptr, 0};
std::atomic<uint32_t> s_Cleanups{0};

void ForgetPairs(void*)
{
    s_Cleanups.fetch_add(1, std::memory_order_relaxed);
}
StaticInitCleanupRegistration s_ForgetPairs(nullptr, &ForgetPairs, ThreadSpecificValue::kCleanupOrder);
}

void ThreadLocalContextPair::Set(void* first, void* second)
{
    t_Pair = ContextPair{first, second, s_Cleanups.load(std::memory_order_relaxed)};
}

void ThreadLocalContextPair::Get(void*& first, void*& second)
{
    const ContextPair& pair = t_Pair;
    const bool current = pair.cleanups == s_Cleanups.load(std::memory_order_relaxed);
    first = current ? pair.first : nullptr;
    second = current ? pair.second : nullptr;
}
