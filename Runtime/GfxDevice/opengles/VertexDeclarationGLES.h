#pragma once
// Vertex declarations on this backend: nothing to compile, a declaration keeps its own copy of the
// vertex layout, from which draws set up the GL vertex attributes.
#include <vector>
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelsInfo& layout)
        : VertexDeclaration(layout)
        , m_Layout(layout)
    {
    }

    const VertexChannelsInfo& GetLayout() const { return m_Layout; }

private:
    VertexChannelsInfo m_Layout;
};

// The base cache forgets its entries without destroying them, so this one keeps what it made and
// destroys it when it is emptied or destroyed.
class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    using VertexDeclarationCache::VertexDeclarationCache;
    ~VertexDeclarationCacheGLES() override;

    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
    // Forgets every entry and destroys the declarations.
    void DestroyAll();

private:
    std::vector<VertexDeclaration*> m_Created;
};
