// Fuzz target of the audio clip's stored form: the first byte picks a binary or a tolerant read
// of the rest (as the stored-object support has it). A clip read is asked what opening its sound
// asks (the kit's mode and instance flags, its length) and awakened as after a load, with no sound
// manager, so that no file it names is opened; it must then write and read back to the same bytes.
#include <cstdint>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterAudioLibrary);
    fuzz_support::CheckStoredFormOfEitherKind<AudioClip>(data, size, [](AudioClip& clip) {
        volatile uint32_t kept = clip.GetFMODMode() + clip.GetInstanceFlags() + static_cast<uint32_t>(clip.GetLength() != 0.0f) +
                                 static_cast<uint32_t>(IsKnownNonMPEGAudioURL(clip.GetResource().m_Source.c_str()));
        (void)kept;
        clip.AwakeFromLoad(kAwakeFromLoadDefault);
    });
    return 0;
}
