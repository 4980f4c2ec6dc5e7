/*
 * Answers requests for vertex declarations from one of two stores, chosen at construction: a
 * concurrent table for the threaded modes, an ordered map for the others. A miss calls the derived
 * class's CreateVertexDeclaration and remembers the result, null included. Neither store destroys
 * declarations, so the deriving class must keep track of what it created.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/MeshVertexFormat.h"

namespace
{
constexpr int kLayoutWords = sizeof(VertexChannelsInfo) / 8;
static_assert(kLayoutWords == 7, "a layout is seven 64-bit words");

void LoadWords(const VertexChannelsInfo& layout, uint64_t (&words)[kLayoutWords])
{
    std::memcpy(words, &layout, sizeof(layout));
}
}

bool VertexDeclarationCache::LayoutLess::operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const
{
    uint64_t left[kLayoutWords];
    uint64_t right[kLayoutWords];
    LoadWords(a, left);
    LoadWords(b, right);
    // The scan starts at word 6, so a difference there outweighs words 0 to 5. Equal layouts give
    // false, as std::map requires of its ordering.
    for (int i = kLayoutWords - 1; i >= 0; --i)
        if (left[i] != right[i])
            return left[i] < right[i];
    return false;
}

VertexDeclarationCache::VertexDeclarationCache(int32_t threadingMode)
    : m_Concurrent(threadingMode >= kGfxThreadingModeThreaded && threadingMode <= kGfxThreadingModeDirectJobs)
    , m_Table(kMemGfxDevice, true)
{
}

// The declarations go with the table: the interned mesh formats must not hand them out again to
// a device made later.
VertexDeclarationCache::~VertexDeclarationCache()
{
    ForgetMeshVertexDeclarations();
}

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsInfo& layout)
{
    if (m_Concurrent)
        return m_Table.Get(layout, [this](const VertexChannelsInfo& key) { return CreateVertexDeclaration(key); });
    OrderedMap::iterator it = m_Map.find(layout);
    if (it != m_Map.end())
        return it->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(layout);
    m_Map.emplace(layout, declaration);
    return declaration;
}

void VertexDeclarationCache::Clear()
{
    if (m_Concurrent)
        m_Table.Clear();
    m_Map.clear();
}
