// Writes the seed corpus of the custom render texture reader's fuzz target: a 2D texture with
// mips and a volume, read in binary, tolerantly as stored today and as version 1.
#include <vector>
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void RegisterClasses()
{
    RegisterAllGraphicsLibraries();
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
    const bool written = fuzz_support::WriteSeedsOfEitherKind(argv[1], "flat", fuzz_support::WriteStored(*flat), {1}) &&
                         fuzz_support::WriteSeedsOfEitherKind(argv[1], "volume", fuzz_support::WriteStored(*volume));
    return written ? 0 : 1;
}
