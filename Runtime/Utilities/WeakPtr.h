#pragma once
// Weak pointers: an object that others may refer to without keeping it alive owns a small shared
// record pointing back at it. Weak pointers share the record by reference counting and read a
// null object once the owner is gone; the last reference frees the record. Copies and releases
// may happen on any thread; only the owner writes the object pointer.
#include <atomic>
#include <new>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/SharedObject.h"

class WeakPtrSharedData : public ThreadSharedObject<WeakPtrSharedData, SharedObjectFactory<WeakPtrSharedData>>
{
public:
    void* GetObject() const { return m_Object.load(std::memory_order_acquire); }
    void SetObject(void* object) { m_Object.store(object, std::memory_order_release); }
    // Pure: a record is only ever created and destroyed as its owner type's shared data.
    ~WeakPtrSharedData() override = 0;

protected:
    explicit WeakPtrSharedData(MemLabelId label)
        : ThreadSharedObject(label)
        , m_Object(nullptr)
    {
    }

private:
    std::atomic<void*> m_Object;
};
inline WeakPtrSharedData::~WeakPtrSharedData() = default;

template<typename T>
class WeakPtr
{
public:
    // The owner type's shared record.
    class SharedData final : public WeakPtrSharedData
    {
    public:
        explicit SharedData(MemLabelId label)
            : WeakPtrSharedData(label)
        {
        }
        ~SharedData() override = default;
    };

    WeakPtr() = default;
    // Takes a reference to the record.
    explicit WeakPtr(SharedData* data)
        : m_Data(data)
    {
        if (m_Data != nullptr)
            m_Data->AddRef();
    }
    WeakPtr(const WeakPtr& other)
        : WeakPtr(other.m_Data)
    {
    }
    WeakPtr(WeakPtr&& other) noexcept
        : m_Data(std::exchange(other.m_Data, nullptr))
    {
    }
    WeakPtr& operator=(WeakPtr other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        return *this;
    }
    ~WeakPtr() { Reset(); }

    // The owner, or null once it has been destroyed.
    T* Get() const { return m_Data != nullptr ? static_cast<T*>(m_Data->GetObject()) : nullptr; }
    void Reset()
    {
        if (m_Data != nullptr)
            std::exchange(m_Data, nullptr)->Release();
    }

private:
    SharedData* m_Data = nullptr;
};

// Kept by the owner: creates the record (count 1, the owner's reference) pointing at the owner,
// and at the owner's destruction clears the object pointer and drops that reference.
template<typename T>
class WeakPtrTarget
{
public:
    typedef typename WeakPtr<T>::SharedData SharedData;

    WeakPtrTarget(T* owner, MemLabelId label)
    {
        void* memory = AllocateWithLabel(sizeof(SharedData), 8, label, kAllocateOptionNone, "Runtime/Utilities/WeakPtr", __LINE__);
        m_Data = new (memory) SharedData(label);
        m_Data->SetObject(owner);
    }
    ~WeakPtrTarget()
    {
        m_Data->SetObject(nullptr);
        std::exchange(m_Data, nullptr)->Release();
    }
    WeakPtrTarget(const WeakPtrTarget&) = delete;
    WeakPtrTarget& operator=(const WeakPtrTarget&) = delete;

    WeakPtr<T> GetWeakPtr() const { return WeakPtr<T>(m_Data); }
    const SharedData* GetSharedData() const { return m_Data; }

private:
    SharedData* m_Data;
};
