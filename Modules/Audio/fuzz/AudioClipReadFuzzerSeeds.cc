// Writes the seed corpus of the audio clip reader's fuzz target: a streamed clip in a resource
// file and a tracker clip loaded in the background, read in binary and tolerantly.
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterAudioLibrary);
    fuzz_support::TemporaryObject<AudioClip> streamed(VZ_NEW(AudioClip, kMemTempAlloc)(kMemTempAlloc));
    streamed->SetName("Song");
    streamed->m_LoadType = SampleClip::kStreaming;
    streamed->m_Channels = 2;
    streamed->m_Frequency = 44100;
    streamed->m_BitsPerSample = 16;
    streamed->m_Length = 12.5f;
    streamed->m_Resource.m_Source = "archive:/CAB-0123/CAB-0123.resource";
    streamed->m_Resource.m_Offset = 4096;
    streamed->m_Resource.m_Size = 88200;
    streamed->m_CompressionFormat = 1;
    fuzz_support::TemporaryObject<AudioClip> tracker(VZ_NEW(AudioClip, kMemTempAlloc)(kMemTempAlloc));
    tracker->SetName("Tune");
    tracker->m_LoadType = SampleClip::kCompressedInMemory;
    tracker->m_IsTrackerFormat = true;
    tracker->m_LoadInBackground = true;
    tracker->m_Channels = 6;
    tracker->m_Resource.m_Source = "Tune.xm";
    const std::vector<uint8_t> first = fuzz_support::WriteStored(*streamed);
    const std::vector<uint8_t> second = fuzz_support::WriteStored(*tracker);
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {
        {"streamed", fuzz_support::SeedOfKind(fuzz_support::kBinaryRead, first)},
        {"streamed-tolerant", fuzz_support::SeedOfKind(fuzz_support::kTolerantRead, first)},
        {"tracker", fuzz_support::SeedOfKind(fuzz_support::kBinaryRead, second)},
        {"tracker-tolerant", fuzz_support::SeedOfKind(fuzz_support::kTolerantRead, second)}};
    for (const auto& [name, bytes] : seeds)
        if (!fuzz_support::WriteSeed(argv[1], name, bytes))
            return 1;
    return 0;
}
