// Writes the seed corpus of the custom render texture reader's fuzz target: a 2D texture with
// mips and a volume, read in binary, tolerantly as stored today and as version 1.
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceLibrary.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void RegisterClasses()
{
    RegisterGfxDeviceLibrary();
    CustomRenderTexture::RegisterClass({"Core", "CustomRenderTexture", 86, ""});
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::TemporaryObject<CustomRenderTexture> flat(VZ_NEW(CustomRenderTexture, kMemTempAlloc)(kMemTempAlloc));
    flat->SetWidth(64);
    flat->SetHeight(32);
    flat->SetMipMap(true);
    fuzz_support::TemporaryObject<CustomRenderTexture> volume(VZ_NEW(CustomRenderTexture, kMemTempAlloc)(kMemTempAlloc));
    volume->SetWidth(8);
    volume->SetHeight(8);
    volume->SetDimension(3); // a volume
    volume->SetVolumeDepth(4);
    const std::vector<uint8_t> stored = fuzz_support::WriteStored(*flat);
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {
        {"binary", fuzz_support::SeedOfKind(fuzz_support::kBinaryRead, stored)},
        {"tolerant", fuzz_support::SeedOfKind(fuzz_support::kTolerantRead, stored)},
        {"tolerant-version1", fuzz_support::SeedOfVersion(stored, 1)},
        {"volume", fuzz_support::SeedOfKind(fuzz_support::kBinaryRead, fuzz_support::WriteStored(*volume))}};
    for (const auto& [name, bytes] : seeds)
        if (!fuzz_support::WriteSeed(argv[1], name, bytes))
            return 1;
    return 0;
}
