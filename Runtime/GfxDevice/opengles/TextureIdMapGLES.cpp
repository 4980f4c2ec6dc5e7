/*
 * Keeps one heap-allocated record per engine texture ID in the process-wide map, which stores
 * plain resource pointers that are cast back here. GetOrCreate and Adopt put records in; Free and
 * FreeAll delete them and clear their entries. ForgetAllNames keeps the records but zeroes their
 * names, which makes the next GetOrCreate generate fresh ones.
 */
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"

GLESTexture* TextureIdMapGLES::GetOrCreate(ApiGLES& api, GLenum target, uint32_t textureID)
{
    GLESTexture* texture = static_cast<GLESTexture*>(TextureIdMap.GetResource(textureID));
    if (texture == nullptr)
    {
        if (textureID > GfxResourceIDMap::kMaxID)
        {
            // A record that cannot be stored would be lost, with its GL name, on every lookup.
            TextureIdMap.SetResource(textureID, nullptr);
            return nullptr;
        }
        texture = VZ_NEW(GLESTexture, kMemGfxDevice)();
        TextureIdMap.SetResource(textureID, texture);
    }
    // True for a new record and for one whose name was forgotten. A record that still has a name
    // keeps its target, whatever target is passed.
    if (texture->name == 0)
    {
        texture->target = target;
        texture->name = api.GenTexture();
    }
    return texture;
}

GLESTexture* TextureIdMapGLES::Get(uint32_t textureID)
{
    return static_cast<GLESTexture*>(TextureIdMap.GetResource(textureID));
}

void TextureIdMapGLES::Free(uint32_t textureID)
{
    if (GLESTexture* texture = Get(textureID))
    {
        VZ_DELETE(texture, kMemGfxDevice);
        TextureIdMap.SetResource(textureID, nullptr);
    }
}

GLESTexture* TextureIdMapGLES::Adopt(uint32_t textureID, GLuint name, GLenum target)
{
    if (textureID > GfxResourceIDMap::kMaxID)
    {
        TextureIdMap.SetResource(textureID, nullptr);
        return nullptr;
    }
    // Deletes any record already under this ID, which the store below would otherwise leak.
    Free(textureID);
    GLESTexture* texture = VZ_NEW(GLESTexture, kMemGfxDevice)();
    texture->name = name;
    texture->target = target;
    TextureIdMap.SetResource(textureID, texture);
    return texture;
}

namespace
{
// Calls `visit` with the ID and record of every entry that holds one.
template<typename Visit>
void ForEachRecord(Visit visit)
{
    for (uint32_t page = 0; page < GfxResourceIDMap::kPageCount; ++page)
    {
        if (!TextureIdMap.HasPage(page))
            continue;
        for (uint32_t entry = 0; entry < GfxResourceIDMap::kEntriesPerPage; ++entry)
        {
            // Inverse of the map's split into pages: entry 5 of page 2 is ID 2 * kEntriesPerPage +
            // 5.
            const uint32_t textureID = page * GfxResourceIDMap::kEntriesPerPage + entry;
            if (GLESTexture* texture = TextureIdMapGLES::Get(textureID))
                visit(textureID, *texture);
        }
    }
}
} // namespace

void TextureIdMapGLES::ForgetAllNames()
{
    ForEachRecord([](uint32_t, GLESTexture& texture) {
        texture.name = 0;
        texture.viewName = 0;
        texture.writeStamp = 0;
    });
}

void TextureIdMapGLES::FreeAll()
{
    // Free clears entries during the walk, which is fine because the walk looks up each ID afresh.
    ForEachRecord([](uint32_t textureID, GLESTexture&) { Free(textureID); });
}
