// Fuzz target of the audio source's stored form: the first byte picks a binary or a tolerant read
// of the rest (as the stored-object support has it; a tolerant input that stores version 1 or 2
// reaches the rolloff upgrades). A source read has its properties applied as when it awakens and
// its distance curves evaluated across the range a listener can be at; it must then write and
// read back to the same bytes.
#include <cstdint>
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void Walk(AudioSource& source)
{
    source.ApplyProperties();
    float sum = 0.0f;
    for (const float distance :
         {0.0f, source.MinDistance, 0.5f * (source.MinDistance + source.MaxDistance), source.MaxDistance, 2.0f * source.MaxDistance})
        sum += source.GetRolloffAttenuation(distance);
    for (const float level : {0.0f, 0.5f, 1.0f})
        sum +=
            source.panLevelCustomCurve.Evaluate(level) + source.spreadCustomCurve.Evaluate(level) + source.reverbZoneMixCustomCurve.Evaluate(level);
    // Kept, so that the walk is not left out.
    volatile float kept = sum;
    (void)kept;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterAudioLibrary);
    fuzz_support::CheckStoredFormOfEitherKind<AudioSource>(data, size, Walk);
    return 0;
}
