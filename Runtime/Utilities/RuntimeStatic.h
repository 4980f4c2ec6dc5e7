#pragma once
// A global slot for one object of a global service. The object is allocated from the memory
// manager under the static's own label, created by the init pass (eager) or on first use
// (lazy), and destroyed by the cleanup pass. Creation is serialised by a spin lock; the object
// is published with release ordering, so readers that see it see it fully constructed.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

class alignas(64) RuntimeStaticBase
{
public:
    static constexpr size_t kNameBufferSize = 32;
    // Builds the object in memory; the object's constructor gets the static's label.
    typedef void* (*ConstructFunction)(void* memory, MemLabelId label);

    RuntimeStaticBase(const RuntimeStaticBase&) = delete;
    RuntimeStaticBase& operator=(const RuntimeStaticBase&) = delete;

    // Creates the object unless it exists; from any thread, exactly one caller creates it.
    void Initialize(size_t size, ConstructFunction constructor);
    // Names of at most 31 characters each; null counts as "".
    void SetAreaAndObjectNames(const char* areaName, const char* objectName);

    bool IsCreated() const { return m_Object.load(std::memory_order_acquire) != nullptr; }
    MemLabelId GetLabel() const { return m_Label; }
    size_t GetAlignment() const { return m_Alignment; }
    const char* GetAreaName() const { return m_AreaName; }
    const char* GetObjectName() const { return m_ObjectName; }
    const StaticInitCleanupRegistration& GetRegistration() const { return m_Registration; }

protected:
    // create is null for a lazy static; destroy always tears the object down.
    RuntimeStaticBase(MemLabelId label, size_t alignment, const char* areaName, const char* objectName,
                      StaticInitCleanupRegistration::Callback create, StaticInitCleanupRegistration::Callback destroy, int32_t order,
                      StaticInitCleanupList& list);
    ~RuntimeStaticBase() = default;

    // Runs destructor on the object, frees it under the label and empties the slot.
    void Destroy(void (*destructor)(void* object));

    std::atomic<void*> m_Object;
    MemLabelId m_Label;
    size_t m_Alignment;
    char m_AreaName[kNameBufferSize];
    char m_ObjectName[kNameBufferSize];
    StaticInitCleanupRegistration m_Registration;
    alignas(64) ReadWriteSpinLock m_Lock;
};

template<typename T>
class RuntimeStatic : public RuntimeStaticBase
{
public:
    explicit RuntimeStatic(MemLabelId label, size_t alignment = 16, const char* areaName = nullptr, const char* objectName = nullptr,
                           bool eager = false, int32_t order = 0, StaticInitCleanupList& list = StaticInitCleanupList::Global())
        : RuntimeStaticBase(label, alignment < alignof(T) ? alignof(T) : alignment, areaName, objectName, eager ? &Create : nullptr, &DestroyObject,
                            order, list)
    {
    }

    // The object, created first when it does not exist yet.
    T* Get()
    {
        if (T* object = GetIfCreated())
            return object;
        Initialize(sizeof(T), &Construct);
        return GetIfCreated();
    }
    // The object or null; never creates it.
    T* GetIfCreated() const { return static_cast<T*>(m_Object.load(std::memory_order_acquire)); }

    T* operator->() { return Get(); }
    T& operator*() { return *Get(); }

private:
    static RuntimeStatic* FromUserData(void* self) { return static_cast<RuntimeStatic*>(static_cast<RuntimeStaticBase*>(self)); }

    static void* Construct(void* memory, MemLabelId label)
    {
        if constexpr (std::is_constructible_v<T, MemLabelId>)
            return new (memory) T(label);
        else
            return new (memory) T();
    }
    static void Create(void* self) { FromUserData(self)->Initialize(sizeof(T), &Construct); }
    static void DestroyObject(void* self)
    {
        FromUserData(self)->Destroy([](void* object) { static_cast<T*>(object)->~T(); });
    }
};
