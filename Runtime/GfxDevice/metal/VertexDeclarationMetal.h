#pragma once
// The Metal half of the vertex declarations: a declaration keeps the whole channel layout, from
// which the pipeline cache builds the vertex descriptor of a pipeline; no Metal object is made.
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelsInfo& layout);
    const VertexChannelsInfo& GetLayout() const { return m_Layout; }

private:
    VertexChannelsInfo m_Layout;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    using VertexDeclarationCache::VertexDeclarationCache;
    // Destroys every declaration made.
    ~VertexDeclarationCacheMetal() override;
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

private:
    // Every declaration made (creations run under the cache's lock, or on the one device thread).
    std::vector<VertexDeclaration*> m_Created;
};
