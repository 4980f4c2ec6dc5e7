#pragma once
// Reports a message only the first time its (text, mode, instance ID) triple is seen. The set of
// seen triples lives in a runtime static created by the start-up pass; before that pass and after
// the cleanup pass every call logs. Safe to call from any thread.
#include <cstdint>
#include <set>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"

void LogMessageOnce(const char* text, int32_t mode, int32_t instanceID);
// Forgets every seen message (the engine's reset step).
void ClearLogMessagesOnce();

// Set nodes are allocated under label "Utility" as the engine's STL allocator does.
template<typename T>
struct LogMessageOnceAllocator
{
    typedef T value_type;

    LogMessageOnceAllocator() = default;
    template<typename U>
    LogMessageOnceAllocator(const LogMessageOnceAllocator<U>&)
    {
    }

    T* allocate(size_t count)
    {
        return static_cast<T*>(
            AllocateWithLabel(count * sizeof(T), alignof(T), kMemUtility, kAllocateOptionNone, "Runtime/Allocator/STLAllocator", 83));
    }
    void deallocate(T* pointer, size_t) { FreeWithLabel(pointer, kMemUtility); }
    template<typename U>
    bool operator==(const LogMessageOnceAllocator<U>&) const
    {
        return true;
    }
};

class LogMessageOnceSet
{
public:
    explicit LogMessageOnceSet(MemLabelId label);

    // True, recording the triple, when it was not seen before.
    bool Insert(const char* text, int32_t mode, int32_t instanceID);
    void Clear();
    size_t Size();

private:
    struct Key
    {
        core::string text;
        int32_t mode;
        int32_t instanceID;
    };
    // By instance ID, then mode, then text byte-wise.
    struct KeyLess
    {
        bool operator()(const Key& a, const Key& b) const;
    };

    MemLabelId m_Label;
    Mutex m_Mutex;
    std::set<Key, KeyLess, LogMessageOnceAllocator<Key>> m_Messages;
};
