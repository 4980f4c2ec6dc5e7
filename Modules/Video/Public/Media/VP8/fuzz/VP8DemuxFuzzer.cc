// Fuzz target of the WebM media's demuxer and decoders: the input is a WebM file, opened as the
// clip playback opens one (with split alpha asked for), then every frame is decoded into planes
// with the audio read along, and seeks go to the middle, the start and past the end. A refused
// file is fine; a crash, a sanitizer report, an open clip without a positive frame rate or an
// answer outside the frame range is not.
#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include "Modules/Video/Public/Media/VP8/VP8VideoMedia.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    if (GetVirtualFileSystem() == nullptr)
        CreateVirtualFileSystem();
    const std::string& path = fuzz_support::ScratchFile("vp8-demux-fuzz", ".webm");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    VP8VideoMedia media;
    SimpleMediaAttributes attributes;
    attributes.SetAlphaLayout(3);
    attributes.SetSplitAlpha(1);
    if (!media.Open(core::string(path.c_str()), 'r', attributes))
        return 0;
    // Times and frame indices are converted through the rate: an open clip has a usable one.
    const float rate = attributes.GetFrameRate();
    if (!(rate > 0.0f) || !std::isfinite(rate))
        fuzz_support::Fail("an open clip's frame rate is no positive number", __FILE__, __LINE__);
    Image y(64, 64, 1), u(32, 32, 1), v(32, 32, 1);
    dynamic_array<float> samples(kMemTempAlloc);
    FrameInfo info;
    for (int32_t frame = 0; frame < 64 && media.DecodeFrameYUV(&y, &u, &v, &info); ++frame)
        for (uint16_t track = 0; track < attributes.GetAudioTrackCount(); ++track)
            media.ReadAudio(track, samples);
    const uint64_t count = media.GetFrameCount();
    if (count > 0 && media.SeekToFrame(count / 2))
        media.DecodeFrameYUV(&y, &u, &v, &info);
    media.SeekToFrame(0);
    if (media.SeekToFrame(count))
        fuzz_support::Fail("a seek past the last frame succeeded", __FILE__, __LINE__);
    media.Rewind();
    media.SkipFrames(3);
    return 0;
}
