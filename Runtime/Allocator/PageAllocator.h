#pragma once
// Per-frame data in pages: PageAllocator records every page it hands out (at most 8,192, so
// 256 MiB of 32 KiB pages) and frees them all at once; PageBumpAllocator carves pieces out of
// the current page and takes a new page when one is full. Pieces are never freed one by one.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class PageAllocator
{
public:
    static constexpr int32_t kMaxPages = 8192;
    static constexpr uint32_t kPageSize = 32 * 1024;

    PageAllocator(const char* name, MemLabelId label);
    ~PageAllocator() { ReleaseAll(); }
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // A page of size bytes (alignment 64), or null after the fatal report when the pages ran out.
    // Callable from several threads at once.
    void* AllocatePage(size_t size);
    // Frees every recorded page.
    void ReleaseAll();

    int32_t GetPageCount() const;
    const char* GetName() const { return m_Name; }
    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    const char* m_Name;
    void* m_Pages[kMaxPages];
    std::atomic<int32_t> m_PageCount{0};
};

class PageBumpAllocator
{
public:
    PageBumpAllocator() = default;

    // Binds the page allocator and takes a first page of 32 KiB.
    void Initialize(PageAllocator& pageAllocator);
    // Used bytes 0 and a new page of size bytes.
    void NewPage(uint32_t size);

    // size rounded up to 8; a new page of 32 KiB, or of the rounded size when larger, when the
    // current page is full.
    void* Allocate(uint32_t size)
    {
        size = (size + 7) & ~7u;
        if (uint64_t(m_Used) + size > m_Capacity)
        {
            NewPage(size > PageAllocator::kPageSize ? size : PageAllocator::kPageSize);
            if (m_CurrentPage == nullptr)
                return nullptr;
        }
        void* piece = m_CurrentPage + m_Used;
        m_Used += size;
        return piece;
    }

    uint32_t GetUsed() const { return m_Used; }
    uint32_t GetCapacity() const { return m_Capacity; }

private:
    uint8_t* m_CurrentPage = nullptr;
    uint32_t m_Used = 0;
    uint32_t m_Capacity = 0;
    PageAllocator* m_PageAllocator = nullptr;
};
