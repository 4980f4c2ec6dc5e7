#pragma once
// The GL texture record of each engine texture ID, kept in the process's texture-ID map. Records
// are made, and their GL names generated, on first lookup.
#include <cstdint>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// depth is 6 for cube maps and the layer count for arrays (6 per cube in cube arrays); the write
// stamp is the barrier counter after the texture's last random write; the internal format is
// recorded where the texture is bound as an image; the view is a linear view of an sRGB texture
// for image binding.
struct GLESTexture
{
    GLuint name = 0;
    uint64_t writeStamp = 0;
    GLenum target = GL_TEXTURE_2D;
    int32_t graphicsFormat = 8;
    int32_t width = 1, height = 1, depth = 1;
    int32_t mipCount = 1;
    GLenum internalFormat = 0;
    GLuint viewName = 0;
};

class TextureIdMapGLES
{
public:
    // The record of an ID, made and given a GL name of the target when needed. An ID of 0x100000
    // or more is logged ("Resource ID out of range in %s: %u (max is %u)", for the lookup and the
    // store) and counts as absent: null, and no GL name is made for it.
    static GLESTexture* GetOrCreate(ApiGLES& api, GLenum target, uint32_t textureID);
    // The record of an ID, or null.
    static GLESTexture* Get(uint32_t textureID);
    // A record for an ID over a GL texture made elsewhere (the name is not generated); null for an
    // ID out of range.
    static GLESTexture* Adopt(uint32_t textureID, GLuint name, GLenum target);
    // Frees the record of an ID (not its GL name) and clears the entry.
    static void Free(uint32_t textureID);
    // After the context lost its objects: every record forgets its GL names, so the next upload
    // generates new ones.
    static void ForgetAllNames();
    // When the last device goes: frees every record still in the map, as its GL names went with
    // the context; a texture uploaded later gets a new record.
    static void FreeAll();
};
