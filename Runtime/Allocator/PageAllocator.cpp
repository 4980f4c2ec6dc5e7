/*
 * Claims slots in a fixed array through an atomic counter, records each page there and frees them
 * in one sweep, while the bump allocator only fetches pages and resets its position.
 */
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

PageAllocator::PageAllocator(const char* name, MemLabelId label)
    : m_Label(label)
    , m_Name(name)
{
}

void* PageAllocator::AllocatePage(size_t size)
{
    // Each caller gets its own index, so threads fill different slots without a lock.
    const int32_t index = m_PageCount.fetch_add(1, std::memory_order_relaxed);
    if (index < kMaxPages)
    {
        void* page = AllocateWithLabel(size, 64, m_Label, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
        m_Pages[index] = page;
        return page;
    }
    const core::string limit = FormatBytes(int64_t(kMaxPages) * kPageSize);
    VZ_REPORT(kModeFatalError, "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, limit.c_str());
    return nullptr;
}

int32_t PageAllocator::GetPageCount() const
{
    // Requests past the limit still raise the counter; at 8,193 the clamp keeps ReleaseAll inside
    // the array.
    const int32_t count = m_PageCount.load(std::memory_order_relaxed);
    return count < kMaxPages ? count : kMaxPages;
}

void PageAllocator::ReleaseAll()
{
    const int32_t count = GetPageCount();
    for (int32_t i = 0; i < count; ++i)
        VZ_FREE(m_Label, m_Pages[i]);
    m_PageCount.store(0, std::memory_order_relaxed);
}

void PageBumpAllocator::Initialize(PageAllocator& pageAllocator)
{
    m_PageAllocator = &pageAllocator;
    NewPage(PageAllocator::kPageSize);
}

void PageBumpAllocator::NewPage(uint32_t size)
{
    m_Used = 0;
    m_CurrentPage = static_cast<uint8_t*>(m_PageAllocator->AllocatePage(size));
    // With capacity 0 after a failure, the next non-empty Allocate requests a page instead of
    // carving from null.
    m_Capacity = m_CurrentPage != nullptr ? size : 0;
}
