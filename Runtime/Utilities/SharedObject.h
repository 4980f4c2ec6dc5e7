#pragma once
// Reference-counted objects that are destroyed only through their factory: the one that drops
// the last reference reads the label, runs the destructor and frees the memory with that label.
// The first reference is the creator's (count 1 at construction).
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"

template<typename T>
struct SharedObjectFactory
{
    static void Destroy(T* object)
    {
        const MemLabelId label = object->GetMemoryLabel();
        object->~T();
        FreeWithLabel(object, label);
    }
};

template<typename T, bool ThreadSafe, typename Factory>
class SharedObject
{
public:
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    void AddRef()
    {
        if constexpr (ThreadSafe)
            std::atomic_ref<int32_t>(m_RefCount).fetch_add(1, std::memory_order_seq_cst);
        else
            ++m_RefCount;
    }
    void Release()
    {
        int32_t remaining;
        if constexpr (ThreadSafe)
            remaining = std::atomic_ref<int32_t>(m_RefCount).fetch_sub(1, std::memory_order_seq_cst) - 1;
        else
            remaining = --m_RefCount;
        if (remaining == 0)
            Factory::Destroy(static_cast<T*>(this));
    }

    MemLabelId GetMemoryLabel() const { return m_Label; }
    int32_t GetRefCount() const
    {
        if constexpr (ThreadSafe)
            return std::atomic_ref<int32_t>(const_cast<int32_t&>(m_RefCount)).load();
        else
            return m_RefCount;
    }

protected:
    explicit SharedObject(MemLabelId label)
        : m_Label(label)
        , m_RefCount(1)
    {
    }
    virtual ~SharedObject() = default;

private:
    friend Factory;
    MemLabelId m_Label;
    int32_t m_RefCount;
};

template<typename T, typename Factory>
class ThreadSharedObject : public SharedObject<T, true, Factory>
{
protected:
    explicit ThreadSharedObject(MemLabelId label)
        : SharedObject<T, true, Factory>(label)
    {
    }
    ~ThreadSharedObject() override = default;
};
