// WebM/VP8 clips of 640 x 360 and 1280 x 720 (made by the project's clip maker): the WebM media's
// decode of each frame with its CPU conversion to RGBA, in frames per second, against libvpx
// decoding alone the same file's frames (pulled out once by libwebm's parser), and against libvpx
// decoding them with the same flip of the image and libyuv's I420ToABGR into an RGBA buffer.
#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>
#include <unistd.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <webm/buffer_reader.h>
#include <webm/callback.h>
#include <webm/webm_parser.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include "Modules/Video/Public/Media/VP8/VP8VideoMedia.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tools/MediaWriter/ClipMaker.h"

namespace
{
// The same clip in two forms: the media benchmark opens the file at path, while the two libvpx
// benchmarks parse bytes from memory.
struct Clip
{
    std::string path;
    mediawriter::Bytes bytes;
};

// One clip per size, written once: two seconds at 30 frames per second.
const Clip& ClipOfSize(int32_t width, int32_t height)
{
    // Keyed by width alone, so a width can go with one height only; 640 and 1280 keep the two
    // sizes apart. Map entries stay in place when others are added, so a returned reference
    // remains valid for the life of the process.
    static std::map<int32_t, Clip> clips;
    Clip& clip = clips[width];
    // The lookup above creates an empty entry for a new width, and the empty path marks a clip
    // still to be made.
    if (clip.path.empty())
    {
        mediawriter::ClipOptions options;
        options.width = uint32_t(width);
        options.height = uint32_t(height);
        options.frames = 60;
        options.keyFrameInterval = 30;
        // The bitrate grows with the picture area: 640 x 360 gives 768 kbps and 1280 x 720 gives
        // 3072 kbps.
        options.bitrateKbps = uint32_t(width) * uint32_t(height) / 300;
        clip.bytes = mediawriter::MakeClip(options);
        // The process id keeps the files of runs going on at the same time apart.
        clip.path = "/tmp/vp8-decode-bench-" + std::to_string(::getpid()) + "-" + std::to_string(width) + ".webm";
        FILE* file = std::fopen(clip.path.c_str(), "wb");
        std::fwrite(clip.bytes.data(), 1, clip.bytes.size(), file);
        std::fclose(file);
    }
    return clip;
}

// The compressed frames of the video track.
class FrameCollector : public webm::Callback
{
public:
    std::vector<std::vector<uint8_t>> frames;
    webm::Status OnFrame(const webm::FrameMetadata& metadata, webm::Reader* reader, std::uint64_t* remaining) override
    {
        // The frame callback carries no track number, so the one stored by the preceding block
        // callback decides. Other tracks go to the base class, which skips their bytes.
        if (m_Track != 1)
            return webm::Callback::OnFrame(metadata, reader, remaining);
        std::vector<uint8_t> frame(*remaining);
        std::uint64_t read = 0;
        // The parser needs to know how much of the frame was consumed, so remaining goes down by
        // the bytes actually read.
        const webm::Status status = reader->Read(frame.size(), frame.data(), &read);
        *remaining -= read;
        frames.push_back(std::move(frame));
        return status;
    }
    // A frame can arrive in a simple block or in a block of a block group; both callbacks note the
    // track, and kRead makes the parser go on to OnFrame instead of skipping the payload.
    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block, webm::Action* action) override
    {
        m_Track = block.track_number;
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block, webm::Action* action) override
    {
        m_Track = block.track_number;
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

private:
    uint64_t m_Track = 0;
};

void MediaDecodeAndConvert(benchmark::State& state)
{
    // The library calls this function several times, for each size and while it settles the
    // iteration count, so the file system is created only when there is none yet.
    if (GetVirtualFileSystem() == nullptr)
        CreateVirtualFileSystem();
    const int32_t width = int32_t(state.range(0));
    const int32_t height = int32_t(state.range(1));
    const Clip& clip = ClipOfSize(width, height);
    VP8VideoMedia media;
    SimpleMediaAttributes attributes;
    if (!media.Open(core::string(clip.path.c_str()), 'r', attributes))
    {
        state.SkipWithError("the clip did not open");
        return;
    }
    Image image(width, height, 4);
    for (auto _ : state)
    {
        // When no frame is delivered, as after the last of the 60, the media is rewound and the
        // first frame decoded in the same iteration; the rewind is part of the measured time.
        if (!media.DecodeFrame(&image, nullptr))
        {
            media.Rewind();
            media.DecodeFrame(&image, nullptr);
        }
        benchmark::DoNotOptimize(image.GetImageData());
    }
    // One item is one frame, so the reported items per second are frames per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MediaDecodeAndConvert)->Args({640, 360})->Args({1280, 720})->Unit(benchmark::kMillisecond);

void LibvpxDecodeOnly(benchmark::State& state)
{
    const Clip& clip = ClipOfSize(int32_t(state.range(0)), int32_t(state.range(1)));
    FrameCollector collector;
    webm::BufferReader reader(std::vector<std::uint8_t>(clip.bytes.begin(), clip.bytes.end()));
    webm::WebmParser parser;
    // Parsing ends before the timed loop starts, so the loop below measures no container work.
    parser.Feed(&collector, &reader);
    vpx_codec_ctx_t decoder;
    // The first field is the thread count: libvpx decodes on one thread.
    vpx_codec_dec_cfg_t configuration = {1, uint32_t(state.range(0)), uint32_t(state.range(1))};
    // The decoder is initialised only if there are frames, so this early return leaves no open
    // decoder behind.
    if (collector.frames.empty() || vpx_codec_dec_init(&decoder, vpx_codec_vp8_dx(), &configuration, 0) != VPX_CODEC_OK)
    {
        state.SkipWithError("no frames or no decoder");
        return;
    }
    size_t next = 0;
    for (auto _ : state)
    {
        const std::vector<uint8_t>& frame = collector.frames[next];
        // Frames go in file order, since they depend on earlier ones; after index 59 comes 0, a
        // key frame from which decoding can start again.
        next = (next + 1) % collector.frames.size();
        vpx_codec_decode(&decoder, frame.data(), unsigned(frame.size()), nullptr, 0);
        // A null iterator asks for the first image of the frame just decoded, so it is reset for
        // each frame.
        vpx_codec_iter_t iterator = nullptr;
        benchmark::DoNotOptimize(vpx_codec_get_frame(&decoder, &iterator));
    }
    vpx_codec_destroy(&decoder);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LibvpxDecodeOnly)->Args({640, 360})->Args({1280, 720})->Unit(benchmark::kMillisecond);

void LibvpxDecodeLibyuvConvert(benchmark::State& state)
{
    const int32_t width = int32_t(state.range(0));
    const int32_t height = int32_t(state.range(1));
    const Clip& clip = ClipOfSize(width, height);
    FrameCollector collector;
    webm::BufferReader reader(std::vector<std::uint8_t>(clip.bytes.begin(), clip.bytes.end()));
    webm::WebmParser parser;
    parser.Feed(&collector, &reader);
    vpx_codec_ctx_t decoder;
    vpx_codec_dec_cfg_t configuration = {1, uint32_t(width), uint32_t(height)};
    if (collector.frames.empty() || vpx_codec_dec_init(&decoder, vpx_codec_vp8_dx(), &configuration, 0) != VPX_CODEC_OK)
    {
        state.SkipWithError("no frames or no decoder");
        return;
    }
    // Allocated once outside the loop; 640 x 360 takes 921,600 bytes.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    size_t next = 0;
    for (auto _ : state)
    {
        const std::vector<uint8_t>& frame = collector.frames[next];
        next = (next + 1) % collector.frames.size();
        vpx_codec_decode(&decoder, frame.data(), unsigned(frame.size()), nullptr, 0);
        vpx_codec_iter_t iterator = nullptr;
        vpx_image_t* image = vpx_codec_get_frame(&decoder, &iterator);
        if (image == nullptr)
        {
            state.SkipWithError("a frame did not decode");
            // Leaving by break rather than return still reaches the decoder's destruction below.
            break;
        }
        // The flip moves no pixels: it points each plane at its last row and negates its stride,
        // so it must precede the reads of planes and strides below.
        vpx_img_flip(image);
        libyuv::I420ToABGR(image->planes[VPX_PLANE_Y],
                           image->stride[VPX_PLANE_Y],
                           image->planes[VPX_PLANE_U],
                           image->stride[VPX_PLANE_U],
                           image->planes[VPX_PLANE_V],
                           image->stride[VPX_PLANE_V],
                           rgba.data(),
                           width * 4,
                           int(image->d_w),
                           int(image->d_h));
        benchmark::DoNotOptimize(rgba.data());
        // Makes the compiler treat the pixels written to the buffer as observed, so the stores
        // cannot be dropped.
        benchmark::ClobberMemory();
    }
    vpx_codec_destroy(&decoder);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LibvpxDecodeLibyuvConvert)->Args({640, 360})->Args({1280, 720})->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
