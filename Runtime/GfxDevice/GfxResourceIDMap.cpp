/*
 * Keeps a two-level table from ID to pointer: the upper bits pick a page and the low 10 bits an
 * entry in it. Reads and writes reach the page through atomics, and the creation lock is taken
 * when a write finds no page. The global texture map is emptied by a registered clean-up callback
 * or FreeTextureIdMapPages, since its flag stops the destructor from doing so.
 */
#include "Runtime/GfxDevice/GfxResourceIDMap.h"

#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

GfxResourceIDMap TextureIdMap(GfxResourceIDMap::kKeepPagesOnDestroy);

namespace
{
void FreeTextureIdMapAtCleanup(void*)
{
    TextureIdMap.FreeAllPages();
}

StaticInitCleanupRegistration s_TextureIdMapRegistration(nullptr, FreeTextureIdMapAtCleanup, 0);

void ReportOutOfRange(const char* operation, uint32_t id)
{
    VZ_REPORT(kModeError, "Resource ID out of range in %s: %u (max is %u)", operation, id, GfxResourceIDMap::kMaxID);
}
}

GfxResourceIDMap::GfxResourceIDMap(uint32_t flags)
    : m_Flags(flags)
{
    for (std::atomic<Entry*>& page : m_Pages)
        page.store(nullptr, std::memory_order_relaxed);
}

GfxResourceIDMap::~GfxResourceIDMap()
{
    if ((m_Flags & kKeepPagesOnDestroy) == 0)
        FreeAllPages();
}

GfxResourceIDMap::Entry* GfxResourceIDMap::GetOrCreatePage(uint32_t pageIndex)
{
    AutoLockT<LightLock> lock(m_CreationLock);
    // Read again under the lock, because another thread may have made the page since the caller
    // looked; a second page would replace the first and lose its values.
    Entry* page = m_Pages[pageIndex].load(std::memory_order_acquire);
    if (page == nullptr)
    {
        void* memory = VZ_MALLOC_ALIGNED(kMemGfxDevice, sizeof(Entry) * kEntriesPerPage, 64);
        if (memory != nullptr)
        {
            page = static_cast<Entry*>(memory);
            // The entries are constructed before the release store below, so a reader that sees
            // the page also sees null entries.
            for (uint32_t i = 0; i < kEntriesPerPage; ++i)
                new (&page[i]) Entry(nullptr);
            m_Pages[pageIndex].store(page, std::memory_order_release);
        }
    }
    return page;
}

void* GfxResourceIDMap::GetResource(uint32_t id) const
{
    if (id > kMaxID)
    {
        ReportOutOfRange("GetResource", id);
        return nullptr;
    }
    const Entry* page = m_Pages[id >> kPageBits].load(std::memory_order_acquire);
    // ID 5000 reads page 5000 >> 10 = 4, entry 5000 & 1023 = 904.
    return page != nullptr ? page[id & (kEntriesPerPage - 1)].load(std::memory_order_acquire) : nullptr;
}

void GfxResourceIDMap::SetResource(uint32_t id, void* value)
{
    if (id > kMaxID)
    {
        ReportOutOfRange("SetResource", id);
        return;
    }
    const uint32_t pageIndex = id >> kPageBits;
    Entry* page = m_Pages[pageIndex].load(std::memory_order_acquire);
    if (page == nullptr)
        page = GetOrCreatePage(pageIndex);
    if (page != nullptr)
        page[id & (kEntriesPerPage - 1)].store(value, std::memory_order_release);
}

void GfxResourceIDMap::FreeAllPages()
{
    for (std::atomic<Entry*>& slot : m_Pages)
    {
        // The slot is emptied before the memory goes, so a repeated call finds nothing to free.
        // Nothing here waits for a reader that already loaded the page, so look-ups must have
        // ended.
        Entry* page = slot.exchange(nullptr, std::memory_order_acq_rel);
        if (page != nullptr)
            VZ_FREE(kMemGfxDevice, page);
    }
}

bool GfxResourceIDMap::HasPage(uint32_t pageIndex) const
{
    return pageIndex < kPageCount && m_Pages[pageIndex].load(std::memory_order_acquire) != nullptr;
}

void SwapTextureResources(uint32_t a, uint32_t b)
{
    // Both values are read before either store, or the second store would write back the value
    // just placed.
    void* valueA = TextureIdMap.GetResource(a);
    void* valueB = TextureIdMap.GetResource(b);
    // With an ID out of range (reported by the reads) nothing is swapped: storing null under the
    // valid ID would lose the resource registered there.
    if (a > GfxResourceIDMap::kMaxID || b > GfxResourceIDMap::kMaxID)
        return;
    TextureIdMap.SetResource(a, valueB);
    TextureIdMap.SetResource(b, valueA);
}

void FreeTextureIdMapPages()
{
    TextureIdMap.FreeAllPages();
}
