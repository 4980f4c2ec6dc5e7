/*
 * Makes vertex declarations that each hold a byte copy of their channel layout, and keeps them
 * listed until the cache dies, when the destructor frees them under the memory label they were
 * allocated with.
 */
#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

VertexDeclarationMetal::VertexDeclarationMetal(const VertexChannelsInfo& layout)
    : VertexDeclaration(layout)
{
    std::memcpy(static_cast<void*>(&m_Layout), &layout, sizeof(VertexChannelsInfo));
}

VertexDeclarationCacheMetal::~VertexDeclarationCacheMetal()
{
    Clear();
    for (VertexDeclaration* declaration : m_Created)
        DestroyVertexDeclaration(declaration);
}

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelsInfo& layout)
{
    VertexDeclaration* declaration = VZ_NEW(VertexDeclarationMetal, kMemGfxDevice)(layout);
    m_Created.push_back(declaration);
    return declaration;
}

void VertexDeclarationCacheMetal::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // The cast gives VZ_DELETE the type that VZ_NEW built; null is accepted and ignored.
    if (declaration != nullptr)
        VZ_DELETE(static_cast<VertexDeclarationMetal*>(declaration), kMemGfxDevice);
}
