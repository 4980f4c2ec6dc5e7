#pragma once
// Vertex declarations made once per distinct vertex layout and shared: the per-device table from
// layout to declaration that backends derive from.
//
// With a threaded device mode (2 to 5) declarations may be asked for from several threads: the
// table is then a GfxDoubleCache (lock-free lookups; a replaced table lives until the end of the
// next frame). In the single-thread modes an ordered map serves.
#include <cstdint>
#include <map>
#include "Runtime/Allocator/MemLabelAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/GfxDoubleCache.h"

class VertexDeclarationCache
{
public:
    typedef GfxDoubleCache<VertexChannelsInfo, VertexDeclaration*> ConcurrentTable;

    explicit VertexDeclarationCache(int32_t threadingMode);
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;
    virtual ~VertexDeclarationCache();

    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& layout) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

    // The declaration of the layout, created on first request; a null creation is kept as null.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& layout);
    // Forgets every entry without destroying the declarations; only while no other thread uses it.
    void Clear();

    bool IsConcurrent() const { return m_Concurrent; }
    const ConcurrentTable& GetConcurrentTable() const { return m_Table; }

private:
    // Layouts ordered by their seven 64-bit words as unsigned numbers, the last word first.
    struct LayoutLess
    {
        bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const;
    };
    typedef std::map<VertexChannelsInfo, VertexDeclaration*, LayoutLess,
                     MemLabelAllocator<std::pair<const VertexChannelsInfo, VertexDeclaration*>, kMemVertexDataId>>
        OrderedMap;

    OrderedMap m_Map;
    bool m_Concurrent;
    ConcurrentTable m_Table;
};
