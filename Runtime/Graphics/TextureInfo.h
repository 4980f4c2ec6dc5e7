#pragma once
// What render code copies from a texture to bind it to a shader slot.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class Texture;

struct TextureInfo
{
    TextureID textureID;
    int32_t dimension = 0;
    int32_t vrUsage = 0;
    int32_t bindMS = 0;
    Vector2f texelSize{1.0f, 1.0f};
    int32_t width = 0;
    int32_t height = 0;
    Vector4f decodeValues{1.0f, 1.0f, 0.0f, 0.0f};

    // Without a texture only the ID is set (to 0). With dataFlag the raw ID and the data size,
    // else the ID the texture samples under and its device size.
    static void SetFromTexture(TextureInfo& record, const Texture* texture, bool dataFlag);
};
