// Fuzz target of the custom render texture's stored form, which is its render texture's: the
// first byte picks a binary or a tolerant read of the rest (as the stored-object support has it).
// A texture read is loaded and updated once on a device that records (its surfaces created, its
// update zones built), so that stored sizes, formats and dimensions that do not fit are caught;
// it must then write and read back to the same bytes.
#include <cstdint>
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// The render texture classes and the custom one, which the player's class table leaves out.
void RegisterClasses()
{
    RegisterAllGraphicsLibraries();
    CustomRenderTexture::RegisterClass({"Core", "CustomRenderTexture", 86, ""});
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterClasses);
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    {
        fuzz_support::TemporaryObject<CustomRenderTexture> texture = fuzz_support::ReadStoredOfEitherKind<CustomRenderTexture>(data, size);
        if (texture != nullptr)
        {
            texture->AwakeFromLoad(kAwakeFromLoadDefault);
            texture->Update(0.0f);
            fuzz_support::CheckWritesBack(*texture);
            texture->Teardown();
        }
    }
    SetGfxDevice(nullptr);
    return 0;
}
