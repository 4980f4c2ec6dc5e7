#pragma once
// The reference count of objects that a web request and their creator share (handlers): it
// starts at 1, changes atomically, and the release that reaches zero destroys the object and
// frees it with the label "WebRequest".
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"

template<typename Derived>
class WebRequestRefCounted
{
public:
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            VZ_DELETE(static_cast<Derived*>(this), kMemWebRequest);
    }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

protected:
    WebRequestRefCounted() = default;
    ~WebRequestRefCounted() = default;

private:
    std::atomic<int32_t> m_RefCount{1};
};
