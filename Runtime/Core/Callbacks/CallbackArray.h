#pragma once
// A fixed-capacity event list: up to kMaxCallback functions, each with optional user data,
// called in registration order when the event fires. No allocation, so an array can live in
// static storage; it is constant-initialised and usable before any static constructor runs.
#include <atomic>
#include <cstdint>

constexpr uint32_t kMaxCallback = 128;

// Logs the error for a registration into a full array.
void ReportCallbackArrayFull();

// One instantiation per event signature: Args are what Invoke passes on. A callback has the
// plain form (Args...) or the user-data form (userData, Args...).
template<typename... Args>
class CallbackArray
{
public:
    typedef void (*CallbackFunction)(Args...);
    typedef void (*CallbackWithUserData)(void* userData, Args...);

    constexpr CallbackArray() = default;
    CallbackArray(const CallbackArray&) = delete;
    CallbackArray& operator=(const CallbackArray&) = delete;

    // Exactly one of the two functions is given. Appends without a duplicate check; refused when full.
    void Register(CallbackFunction function, CallbackWithUserData functionWithUserData = nullptr, void* userData = nullptr)
    {
        if (function == nullptr && functionWithUserData == nullptr)
            return;
        if (m_Count == kMaxCallback)
        {
            ReportCallbackArrayFull();
            return;
        }
        Entry& entry = m_Entries[m_Count++];
        entry.userData = userData;
        entry.hasUserData = function == nullptr;
        entry.function = entry.hasUserData ? reinterpret_cast<AnyFunction>(functionWithUserData) : reinterpret_cast<AnyFunction>(function);
    }

    // Removes the first entry with this function and user data. During an invoke the entry is only
    // blanked, and the blanks are removed when the outermost invoke returns.
    void Unregister(CallbackFunction function, void* userData = nullptr) { Remove(reinterpret_cast<AnyFunction>(function), userData); }
    void Unregister(CallbackWithUserData function, void* userData) { Remove(reinterpret_cast<AnyFunction>(function), userData); }

    bool IsRegistered(CallbackFunction function, void* userData = nullptr) const
    {
        return Find(reinterpret_cast<AnyFunction>(function), userData) >= 0;
    }
    bool IsRegistered(CallbackWithUserData function, void* userData) const { return Find(reinterpret_cast<AnyFunction>(function), userData) >= 0; }

    // Calls every entry in order. The count is read again after every call, so entries appended by a
    // callback run in the same pass. Nested invokes of the same array (also from several threads, as
    // the log listeners are) share one depth counter: blanks are compacted only at depth 0, so no
    // pass skips or repeats an entry.
    void Invoke(Args... args)
    {
        if (m_Count == 0)
            return;
        m_InvokeDepth.fetch_add(1, std::memory_order_relaxed);
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry entry = m_Entries[i];
            if (entry.function == nullptr)
                continue;
            if (entry.hasUserData)
                reinterpret_cast<CallbackWithUserData>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<CallbackFunction>(entry.function)(args...);
        }
        if (m_InvokeDepth.fetch_sub(1, std::memory_order_relaxed) == 1 && m_NeedsCleanup)
            RemoveBlanks();
    }

    uint32_t GetCount() const { return m_Count; }
    bool IsInvoking() const { return m_InvokeDepth.load(std::memory_order_relaxed) != 0; }

private:
    typedef void (*AnyFunction)();

    struct Entry
    {
        AnyFunction function = nullptr;
        void* userData = nullptr;
        bool hasUserData = false;
    };

    int32_t Find(AnyFunction function, void* userData) const
    {
        if (function == nullptr)
            return -1;
        for (uint32_t i = 0; i < m_Count; ++i)
            if (m_Entries[i].function == function && m_Entries[i].userData == userData)
                return static_cast<int32_t>(i);
        return -1;
    }

    void Remove(AnyFunction function, void* userData)
    {
        const int32_t index = Find(function, userData);
        if (index < 0)
            return;
        if (IsInvoking())
        {
            m_Entries[index] = Entry();
            m_NeedsCleanup = true;
            return;
        }
        RemoveAt(static_cast<uint32_t>(index));
    }

    void RemoveAt(uint32_t index)
    {
        for (uint32_t i = index + 1; i < m_Count; ++i)
            m_Entries[i - 1] = m_Entries[i];
        --m_Count;
        m_Entries[m_Count] = Entry();
    }

    void RemoveBlanks()
    {
        for (uint32_t i = 0; i < m_Count;)
        {
            if (m_Entries[i].function == nullptr)
                RemoveAt(i);
            else
                ++i;
        }
        m_NeedsCleanup = false;
    }

    Entry m_Entries[kMaxCallback] = {};
    uint32_t m_Count = 0;
    std::atomic<int32_t> m_InvokeDepth{0};
    bool m_NeedsCleanup = false;
};
