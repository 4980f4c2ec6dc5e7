/*
 * Forwards each call to the allocator bound to the calling thread, so the allocation path takes no
 * lock. ThreadInitialize binds an allocator and enters it in the table, and ThreadCleanup undoes
 * both and destroys it. The mutex guards only the table, which the statistics sum over and the
 * destructor empties. A thread without a binding gets null or false, and its frees do nothing.
 */
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Logging/LogAssert.h"

// One slot per thread is shared by all instances of the same T; the owner field keeps an instance
// from using an allocator that another one bound.
template<class T>
constinit thread_local typename TLSAllocator<T>::Binding TLSAllocator<T>::s_Binding = {nullptr, nullptr};
template<class T>
constinit std::atomic<int> TLSAllocator<T>::s_InstanceCount{0};

template<class T>
TLSAllocator<T>::TLSAllocator(const char* name)
    : BaseAllocator(name, true)
{
    // A second instance is reported but still constructed. The destructor lowers the count, so one
    // instance after another is accepted.
    if (s_InstanceCount.fetch_add(1) != 0)
        ErrorString("Only one instance of the TLS allocator is allowed because of TLS implementation");
}

template<class T>
TLSAllocator<T>::~TLSAllocator()
{
    {
        MutexAutoLock lock(m_Mutex);
        // Destroys the allocators of threads that never ran ThreadCleanup. Those threads must not
        // use this instance any more, since their own bindings cannot be cleared from here.
        for (T*& allocator : m_ThreadAllocators)
        {
            if (allocator == nullptr)
                continue;
            allocator->~T();
            FreeWithLabel(allocator, kMemManager);
            allocator = nullptr;
        }
    }
    // Only the calling thread's binding can be reached.
    if (s_Binding.owner == this)
        s_Binding = {nullptr, nullptr};
    s_InstanceCount.fetch_sub(1);
}

template<class T>
void* TLSAllocator<T>::Allocate(size_t size, size_t alignment)
{
    T* allocator = GetThreadAllocator();
    return allocator != nullptr ? allocator->Allocate(size, alignment) : nullptr;
}

template<class T>
void* TLSAllocator<T>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    T* allocator = GetThreadAllocator();
    return allocator != nullptr ? allocator->Reallocate(ptr, size, alignment) : nullptr;
}

template<class T>
void TLSAllocator<T>::Deallocate(void* ptr)
{
    if (T* allocator = GetThreadAllocator())
        allocator->Deallocate(ptr);
}

template<class T>
bool TLSAllocator<T>::TryDeallocate(void* ptr)
{
    T* allocator = GetThreadAllocator();
    return allocator != nullptr && allocator->TryDeallocate(ptr);
}

template<class T>
bool TLSAllocator<T>::Contains(const void* ptr) const
{
    T* allocator = GetThreadAllocator();
    return allocator != nullptr && allocator->Contains(ptr);
}

template<class T>
size_t TLSAllocator<T>::GetPtrSize(const void* ptr) const
{
    // Reads the header in front of the block and needs no thread allocator, so it works for a
    // stack block of any thread.
    return T::GetAllocationSize(ptr);
}

template<class T>
template<class Getter>
size_t TLSAllocator<T>::SumOverThreads(Getter getter) const
{
    // Under the mutex, so that a thread's allocator is not destroyed while it is read.
    MutexAutoLock lock(m_Mutex);
    size_t sum = 0;
    for (T* allocator : m_ThreadAllocators)
    {
        if (allocator != nullptr)
            sum += getter(*allocator);
    }
    return sum;
}

template<class T>
size_t TLSAllocator<T>::GetAllocatedMemorySize() const
{
    return SumOverThreads([](const T& allocator) { return allocator.GetAllocatedMemorySize(); });
}

template<class T>
size_t TLSAllocator<T>::GetReservedMemorySize() const
{
    return SumOverThreads([](const T& allocator) { return allocator.GetReservedMemorySize(); });
}

template<class T>
size_t TLSAllocator<T>::GetBookKeepingMemorySize() const
{
    return SumOverThreads([](const T& allocator) { return allocator.GetBookKeepingMemorySize(); });
}

template<class T>
void TLSAllocator<T>::ThreadInitialize(BaseAllocator* allocator)
{
    T* threadAllocator = static_cast<T*>(allocator);
    // The binding belongs to the thread and needs no lock. If all 128 slots are taken, the
    // allocator still serves its thread but is missing from the sums.
    s_Binding = {this, threadAllocator};
    MutexAutoLock lock(m_Mutex);
    for (T*& slot : m_ThreadAllocators)
    {
        if (slot == nullptr)
        {
            slot = threadAllocator;
            break;
        }
    }
}

template<class T>
void TLSAllocator<T>::ThreadCleanup()
{
    T* allocator = GetThreadAllocator();
    if (allocator == nullptr)
        return;
    // Unbound first, so that nothing on this thread reaches the allocator while it is destroyed.
    s_Binding = {nullptr, nullptr};
    {
        // The slot is cleared under the mutex before the destruction; a sum running on another
        // thread has then either finished with this allocator or will not see it.
        MutexAutoLock lock(m_Mutex);
        for (T*& slot : m_ThreadAllocators)
        {
            if (slot == allocator)
                slot = nullptr;
        }
    }
    allocator->~T();
    FreeWithLabel(allocator, kMemManager);
}

template<class T>
void TLSAllocator<T>::FrameMaintenance(bool cleanup)
{
    if (T* allocator = GetThreadAllocator())
        allocator->FrameMaintenance(cleanup);
}

// The member definitions are in this unit only, so the instantiation that the header declares
// extern has to be made here.
template class TLSAllocator<StackAllocator>;
