#include "Runtime/Threads/ThreadLocalContextPair.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

// A pair set before the last clean-up reads as clear, as the values of a thread-specific key do
// once the clean-up has replaced the key. Awakening reads the pair around every loaded object: a
// thread-local read costs a fraction of a key look-up.
namespace thread_local_context_pair_detail
{
constinit thread_local Slots t_Pair = {nullptr, nullptr, 0};
std::atomic<uint32_t> s_Cleanups{0};
}

namespace
{
void ForgetPairs(void*)
{
    thread_local_context_pair_detail::s_Cleanups.fetch_add(1, std::memory_order_relaxed);
}
StaticInitCleanupRegistration s_ForgetPairs(nullptr, &ForgetPairs, ThreadSpecificValue::kCleanupOrder);
}

void ThreadLocalContextPair::Set(void* first, void* second)
{
    using namespace thread_local_context_pair_detail;
    t_Pair = Slots{first, second, s_Cleanups.load(std::memory_order_relaxed)};
}
