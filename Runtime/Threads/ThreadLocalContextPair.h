#pragma once
// Two pointer-sized thread-local slots, saved and cleared by the code that awakens loaded objects.
#include <atomic>
#include <cstdint>

namespace thread_local_context_pair_detail
{
// Each thread's pair, tagged with the engine clean-up count when it was set (see the source).
struct Slots
{
    void* first;
    void* second;
    uint32_t cleanups;
};
extern constinit thread_local Slots t_Pair;
extern std::atomic<uint32_t> s_Cleanups;

// Whether the pair was set since the last clean-up.
inline bool IsCurrent(const Slots& pair)
{
    return pair.cleanups == s_Cleanups.load(std::memory_order_relaxed);
}
}

struct ThreadLocalContextPair
{
    static void Set(void* first, void* second);
    // In line: awakening reads the pair around every loaded object.
    static void Get(void*& first, void*& second)
    {
        using namespace thread_local_context_pair_detail;
        const Slots& pair = t_Pair;
        const bool current = IsCurrent(pair);
        first = current ? pair.first : nullptr;
        second = current ? pair.second : nullptr;
    }
    // Whether Get would give a pointer in either slot, in one test of both.
    static bool IsSet()
    {
        using namespace thread_local_context_pair_detail;
        const Slots& pair = t_Pair;
        return IsCurrent(pair) && (reinterpret_cast<uintptr_t>(pair.first) | reinterpret_cast<uintptr_t>(pair.second)) != 0;
    }
};
