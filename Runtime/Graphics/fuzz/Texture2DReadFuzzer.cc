// Fuzz target of the stored form of the 2D texture: the first byte picks a binary or a tolerant
// read of the rest (as the stored-object support has it), from one allocation of exactly its bytes.
// Every level the stored mip count names is then read from as the pixel reads do (a 1 x 1
// rectangle each), so that sizes and level counts that do not fit the stored pixels are caught;
// and it must write and read back to the same bytes. The reader reserves no more pixels than the
// input stores, whatever the header's sizes say.
#include <algorithm>
#include <cstdint>
#include "Runtime/Graphics/GraphicsLibrary.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// More levels than any 32-bit size has, so that a stored count past them is walked too.
constexpr int32_t kMostLevelsWalked = 40;

void WalkLevels(Texture2D& texture)
{
    const SharedTextureData* data = texture.GetSharedTextureData();
    const int32_t levels = data != nullptr ? std::min(data->GetMipCount(), kMostLevelsWalked) : 0;
    for (int32_t mip = 0; mip < levels; ++mip)
    {
        ColorRGBA32 texel;
        (void)texture.GetPixels32Rect(0, 0, 1, 1, mip, 0, &texel);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterTextureClasses);
    fuzz_support::CheckStoredFormOfEitherKind<Texture2D>(data, size, WalkLevels);
    return 0;
}
