// Fuzz target of the stored form of the 2D texture: the input is a stored texture read by the
// binary reader from one allocation of exactly its bytes. Every level the stored mip count names
// is then read from as the pixel reads do (a 1 x 1 rectangle each), so that sizes and level
// counts that do not fit the stored pixels are caught; and it must write and read back to the
// same bytes. The reader sizes the pixel store by the header (up to 2 GiB, left untouched); a
// store above kMostBytesWrittenBack is not written back, which would touch all of it.
#include <algorithm>
#include <cstdint>
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// More levels than any 32-bit size has, so that a stored count past them is walked too.
constexpr int32_t kMostLevelsWalked = 40;
constexpr size_t kMostBytesWrittenBack = 64 << 20;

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
    fuzz_support::TemporaryObject<Texture2D> texture = fuzz_support::ReadStored<Texture2D>(data, size);
    WalkLevels(*texture);
    const SharedTextureData* store = texture->GetSharedTextureData();
    if (store == nullptr || store->GetDataSize() <= kMostBytesWrittenBack)
        fuzz_support::CheckWritesBack(*texture);
    return 0;
}
