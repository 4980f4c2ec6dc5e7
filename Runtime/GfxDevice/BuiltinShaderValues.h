#pragma once
// The built-in shader values the engine writes for every pass (the time vectors and the other
// built-in vectors, and the built-in texture slots that "white", "bump", ... name), indexed as the
// built-in shader parameter names index them. The main thread writes them between frames; pass
// application reads them while resolving properties.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector4.h"

// Zero until written; an index outside the table reads zero and is not written.
const Vector4f& GetBuiltinVector(int32_t index);
void SetBuiltinVector(int32_t index, const Vector4f& value);
// A slot's texture (none until bound) and the dimension it was bound with.
TextureID GetBuiltinTextureID(int32_t index);
int32_t GetBuiltinTextureDimension(int32_t index);
void SetBuiltinTexture(int32_t index, TextureID texture, int32_t dimension);
