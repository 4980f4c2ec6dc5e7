// Fuzz target of the stored forms of the volume texture and the two texture arrays: the first
// input byte picks the kind, the rest is a stored texture of that kind read by the
// binary reader from one allocation of exactly its bytes. What was read is then walked as the
// engine walks a loaded texture (mip levels rebuilt in place, element 0 and every volume level
// copied out), so that sizes that do not fit the stored pixels are caught, and its mip count must
// be within the chain of its size; and it must write and read back to the same bytes.
#include <algorithm>
#include <cstdint>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// A stored mip count is read as no more levels than the chain of the size has, so that no walk of
// the levels runs past it.
void CheckMipCount(const TextureElementBase& texture)
{
    const bool volume = texture.GetDimension() == 3;
    int32_t side =
        volume ? std::max({texture.GetGLWidth(), texture.GetGLHeight(), texture.GetDepth()}) : std::max(texture.GetGLWidth(), texture.GetGLHeight());
    int32_t levels = 1;
    for (; side > 1; side >>= 1)
        ++levels;
    if (texture.GetMipmapCount() > levels)
        fuzz_support::Fail("a mip count past the chain of the size was read", __FILE__, __LINE__);
}

void WalkElements(TextureElementBase& texture)
{
    CheckMipCount(texture);
    texture.Apply(true);
    Image image(4, 4, kTexFormatRGBA32);
    (void)texture.ExtractImage(image, 0);
}

void WalkVolume(Texture3D& volume)
{
    WalkElements(volume);
    for (int32_t mip = 0; mip < volume.GetMipmapCount() && mip < 16; ++mip)
    {
        Image level(4, 4, kTexFormatRGBA32);
        (void)volume.ReadMipLevel(&level, mip);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    if (size == 0)
        return 0;
    const uint8_t kind = data[0] % 3;
    ++data;
    --size;
    if (kind == 0)
        fuzz_support::CheckStoredForm<Texture3D>(data, size, WalkVolume);
    else if (kind == 1)
        fuzz_support::CheckStoredForm<Texture2DArray>(data, size, [](Texture2DArray& t) { WalkElements(t); });
    else
        fuzz_support::CheckStoredForm<CubemapArray>(data, size, [](CubemapArray& t) { WalkElements(t); });
    return 0;
}
