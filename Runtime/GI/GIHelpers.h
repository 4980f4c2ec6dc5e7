#pragma once
// Small pieces the GI code shares: the quantised hashes of geometric inputs, the GI texture types
// with the textures made for them, and the sizes of a system's textures.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/Hash128.h"

class Texture2D;
namespace Enlighten
{
struct InputWorkspace;
struct RadSystemCore;
}

// Each element becomes trunc(x * 1000 + 0.5) before hashing, so noise below a thousandth does
// not change the hash.
inline Hash128 QuantizedMatrixHash(const Matrix4x4f& matrix)
{
    return HashQuantizedMatrix4x4(matrix);
}
inline Hash128 QuantizedVector3Hash(const Vector3f& vector)
{
    return HashQuantizedVector3(vector);
}

enum GITextureType : int32_t
{
    kGITextureCharting = 0,
    kGITextureAlbedo = 1,
    kGITextureEmissive = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureBaked = 5,
    kGITextureBakedDirectional = 6,
    kGITextureInputWorkspace = 7,
    kGITextureBakedAlbedo = 9,
    kGITextureBakedEmissive = 10,
    kGITextureBakedCharting = 11,
    kGITextureBakedTexelValidity = 12,
    kGITextureBakedUVOverlap = 13,
    kGITextureBakedLightmapCulling = 14,
};

// The graphics format the realtime irradiance uses when the device can create and sample it.
constexpr uint32_t kGIIrradianceGraphicsFormat = 73;
bool CanSampleGIIrradianceFormat();

// A new texture of the type ("Vuzad GI (WxH)" and the type's suffix, its format, lightmap
// format, colour space and filtering), zeroed and uploaded; null when it cannot be made.
Texture2D* BuildSystemTexture(int32_t width, int32_t height, int32_t type, const MemLabelId* label = nullptr);

// The size of a system's texture of the type from its kit data: types 0, 3 and 4 the output size
// of the system core; 1 (with albedo data) and 2 (with emission data) the core's texture size;
// 7 from the input workspace's point count. False for other types or missing data.
bool GetSystemTextureSize(const Enlighten::InputWorkspace* workspace, const Enlighten::RadSystemCore* core, bool hasAlbedo, bool hasEmission,
                          int32_t type, int32_t& width, int32_t& height);
