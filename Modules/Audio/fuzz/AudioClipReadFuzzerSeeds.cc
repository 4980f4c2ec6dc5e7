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
    const bool written = fuzz_support::WriteSeedsOfEitherKind(argv[1], "streamed", fuzz_support::WriteStored(*streamed)) &&
                         fuzz_support::WriteSeedsOfEitherKind(argv[1], "tracker", fuzz_support::WriteStored(*tracker));
    return written ? 0 : 1;
}
