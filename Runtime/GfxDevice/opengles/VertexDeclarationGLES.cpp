/*
 * Creates vertex declarations for the base cache and records each pointer, so that DestroyAll,
 * also run by the destructor, can delete them.
 */
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"
#include "Runtime/Allocator/MemoryManager.h"

VertexDeclarationCacheGLES::~VertexDeclarationCacheGLES()
{
    DestroyAll();
}

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsInfo& layout)
{
    VertexDeclaration* declaration = VZ_NEW(VertexDeclarationGLES, kMemGfxDevice)(layout);
    m_Created.push_back(declaration);
    return declaration;
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    VZ_DELETE(declaration, kMemGfxDevice);
}

void VertexDeclarationCacheGLES::DestroyAll()
{
    // The base cache must drop its entries first, or it would still hold pointers to deleted
    // declarations.
    Clear();
    for (VertexDeclaration* declaration : m_Created)
        DestroyVertexDeclaration(declaration);
    m_Created.clear();
}
