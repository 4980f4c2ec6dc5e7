/*
 * Keeps the current built-in vectors and texture slots in two file-level tables that the getters
 * and setters share without a lock. Each access checks its index first, so -1 or the count itself
 * never reaches a table.
 */
#include "Runtime/GfxDevice/BuiltinShaderValues.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

namespace
{
struct BuiltinTextureSlot
{
    // Texture and dimension are replaced together, so a slot never keeps the dimension of an
    // earlier texture.
    TextureID texture;
    int32_t dimension = 0;
};

Vector4f s_Vectors[kBuiltinVectorCount] = {};
BuiltinTextureSlot s_Textures[kBuiltinTextureCount];

bool InTable(int32_t index, uint32_t count)
{
    return index >= 0 && uint32_t(index) < count;
}
}

const Vector4f& GetBuiltinVector(int32_t index)
{
    // Static because the getter returns a reference, which must outlive the call.
    static const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    return InTable(index, kBuiltinVectorCount) ? s_Vectors[index] : zero;
}

void SetBuiltinVector(int32_t index, const Vector4f& value)
{
    if (InTable(index, kBuiltinVectorCount))
        s_Vectors[index] = value;
}

TextureID GetBuiltinTextureID(int32_t index)
{
    return InTable(index, kBuiltinTextureCount) ? s_Textures[index].texture : TextureID();
}

int32_t GetBuiltinTextureDimension(int32_t index)
{
    return InTable(index, kBuiltinTextureCount) ? s_Textures[index].dimension : 0;
}

void SetBuiltinTexture(int32_t index, TextureID texture, int32_t dimension)
{
    if (InTable(index, kBuiltinTextureCount))
        s_Textures[index] = BuiltinTextureSlot{texture, dimension};
}
