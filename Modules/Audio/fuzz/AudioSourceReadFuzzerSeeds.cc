// Writes the seed corpus of the audio source reader's fuzz target: a source with a custom rolloff
// curve, read in binary, tolerantly as stored today and as versions 1 and 2.
#include <vector>
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterAudioLibrary);
    fuzz_support::TemporaryObject<AudioSource> source(VZ_NEW(AudioSource, kMemTempAlloc)(kMemTempAlloc));
    source->rolloffMode = AudioSource::kRolloffCustom;
    source->MinDistance = 2.0f;
    source->MaxDistance = 40.0f;
    source->rolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    source->rolloffCustomCurve.AddKey(Keyframe(0.5f, 0.25f));
    source->rolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    source->spreadCustomCurve.AddKey(Keyframe(0.0f, 0.5f));
    const std::vector<uint8_t> stored = fuzz_support::WriteStored(*source);
    return fuzz_support::WriteSeedsOfEitherKind(argv[1], "source", stored, {1, 2}) ? 0 : 1;
}
