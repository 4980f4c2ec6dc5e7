#pragma once
// The map from a 32-bit resource ID (a TextureID) to the backend object registered for it: a
// fixed directory of 1024 page pointers and pages of 1024 pointer-sized entries made on first
// use. IDs 0 to 0xFFFFF are valid. Look-ups take no lock (two dependent loads); only creating a
// page is serialised. Page pointers are published with release stores and read with acquire
// loads, so a reader sees either no page or a fully zeroed one. The map stores what backends
// bring; it hands out no IDs.
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/LightLock.h"

class GfxResourceIDMap
{
public:
    static constexpr uint32_t kPageBits = 10;
    static constexpr uint32_t kEntriesPerPage = 1u << kPageBits;
    static constexpr uint32_t kPageCount = 1024;
    static constexpr uint32_t kMaxID = kPageCount * kEntriesPerPage - 1; // 1048575

    // Flag bit: destroying the map leaves the pages to FreeAllPages.
    static constexpr uint32_t kKeepPagesOnDestroy = 1;

    explicit GfxResourceIDMap(uint32_t flags = 0);
    ~GfxResourceIDMap();
    GfxResourceIDMap(const GfxResourceIDMap&) = delete;
    GfxResourceIDMap& operator=(const GfxResourceIDMap&) = delete;

    // The value of an ID; null when none is registered. An ID above kMaxID logs an error and gives null.
    void* GetResource(uint32_t id) const;
    // Stores the value (null removes it; the page stays). An ID above kMaxID logs an error and stores nothing.
    void SetResource(uint32_t id, void* value);

    // Frees every page and empties the directory, so every ID reads null.
    void FreeAllPages();
    bool HasPage(uint32_t pageIndex) const;

private:
    typedef std::atomic<void*> Entry;

    Entry* GetOrCreatePage(uint32_t pageIndex);

    std::atomic<Entry*> m_Pages[kPageCount];
    uint32_t m_Flags;
    // Serialises page creation; only a contended creation waits.
    LightLock m_CreationLock;
};

// The process's map of texture IDs; its pages outlive the map and are freed by
// FreeTextureIdMapPages and the engine's clean-up pass.
extern GfxResourceIDMap TextureIdMap;

// Exchanges the values of two IDs: B's value goes under A, then A's under B. An ID out of range is
// reported and leaves both unchanged.
void SwapTextureResources(uint32_t a, uint32_t b);
// Called when the graphics device shuts down, so that IDs of a former device resolve to null.
void FreeTextureIdMapPages();
