#pragma once
// The media of WebM files with VP8 video (optionally with an alpha channel, side by side or as
// block additions) and Vorbis audio: the file is read through a data provider, its structure
// (header, segment, tracks, clusters of blocks, cues) is walked once by libwebm's parser into an
// index of blocks, frames are decoded by libvpx (a second decoder for alpha) and audio packets by
// libvorbis into per-track sample buffers; seeks go through the cues.
#include <atomic>
#include <cstdint>
#include <vector>
#include <vorbis/codec.h>
#include <vpx/vpx_decoder.h>
#include <webm/dom_types.h>
#include <webm/reader.h>
#include "Modules/Video/Public/Base/SimpleMediaAttributes.h"
#include "Modules/Video/Public/Base/VideoClipMedia.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class VideoDataProvider;

// The attributes of the WebM media: planes the GPU can convert (pixel format 4).
class VP8MediaAttributes : public SimpleMediaAttributes
{
public:
    int32_t GetPixelFormat() const override { return 4; }

protected:
    SimpleMediaAttributes* NewOfSameClass(MemLabelId label) const override;
};

// The byte source of the parser: a data provider it owns, read at a position.
class VuzadVP8Reader : public webm::Reader
{
public:
    VuzadVP8Reader() = default;
    ~VuzadVP8Reader() override;
    VuzadVP8Reader(const VuzadVP8Reader&) = delete;
    VuzadVP8Reader& operator=(const VuzadVP8Reader&) = delete;

    // A location with a scheme ("letters://") is a web download, anything else a file range.
    bool Open(const char* path, uint64_t offset, uint64_t size);
    // 0 when exactly length bytes were read at position, else -1.
    int Read(int64_t position, int64_t length, uint8_t* buffer);
    // Both are the provider's size; -1 without provider.
    int Length(int64_t* total, int64_t* available);

    // The parser's sequential reading, from the reader's own position.
    webm::Status Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* read) override;
    webm::Status Skip(std::uint64_t count, std::uint64_t* skipped) override;
    std::uint64_t Position() const override { return m_Position; }

private:
    VideoDataProvider* m_Provider = nullptr;
    uint64_t m_Position = 0;
};

// One audio track's Vorbis decoder and the samples it decoded (interleaved).
struct VorbisTrack
{
    uint64_t number = 0;
    core::string language;
    int64_t packetCount = 0;
    bool ok = false;
    bool enabled = true;
    dynamic_array<uint8_t> packet{kMemVideo};
    dynamic_array<float> samples{kMemVideo};
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
};

// The file's structure as the parser walked it, and the read position inside it.
struct VP8Demuxer
{
    struct Frame
    {
        uint64_t position = 0;
        uint64_t size = 0;
    };
    struct Block
    {
        uint64_t track = 0;
        int64_t time = 0;
        uint32_t firstFrame = 0;
        uint32_t frameCount = 0;
        // Block additions (alpha) in the additional bytes; size 0 = none.
        uint64_t additionalOffset = 0;
        uint64_t additionalSize = 0;
    };
    struct Cue
    {
        int64_t time = 0;
        uint64_t track = 0;
        // Index of the first block of the cue's cluster.
        size_t block = 0;
    };

    VuzadVP8Reader* reader = nullptr;
    dynamic_array<VorbisTrack*> audioTracks{kMemVideo};
    std::vector<Block> blocks;
    std::vector<Frame> frames;
    std::vector<uint8_t> additional;
    std::vector<Cue> cues;
    std::vector<webm::TrackEntry> tracks;
    // The next block to walk and the next frame inside it.
    size_t currentBlock = 0;
    int32_t frameIndex = 0;
    int32_t videoTrack = -1;
    int64_t lastTimeStamp = 0;
};

class VP8VideoMedia : public VideoClipMedia
{
public:
    VP8VideoMedia();
    ~VP8VideoMedia() override;

    SimpleMediaAttributes* GetAttributes() override { return &m_Attributes; }
    void EnableAudioTrack(uint16_t track, bool enable) override;
    bool ReadAudio(uint16_t track, dynamic_array<float>& out) override;
    bool SeekToTime(double time, double tolerance) override;
    bool SeekToFrame(uint64_t frame) override;
    uint64_t GetFrameCount() override { return uint64_t(m_FrameCount); }
    void GetFrameRange(uint64_t& first, uint64_t& last) override;
    const core::string& GetPath() const override { return m_Path; }

    using VideoClipMedia::Open;
    bool Open(const core::string& path, char mode, SimpleMediaAttributes& attributes) override;
    bool Open(const core::string& path, uint64_t offset, uint64_t size, char mode, SimpleMediaAttributes& attributes) override;
    bool Close() override;
    bool DecodeFrame(Image* rgba, FrameInfo* info) override;
    bool DecodeFrameYUV(Image* y, Image* u, Image* v, FrameInfo* info) override;
    bool SkipFrames(uint64_t count) override;
    bool Rewind() override;
    void CloseForRelease() override { Close(); }

    // The time of the next frame to decode, seconds.
    double GetCurrentTime() const { return m_CurrentTime; }
    // How many frames libvpx decoded since the open (seeks that need no decoding leave it).
    uint64_t GetDecodedFrameCount() const { return m_DecodedFrames; }

    // 0 a video frame was read, 1 end of stream, -1 an error.
    int ReadNextFrame();

private:
    bool Fail();
    // Destroys the decoders and the demuxer's parts and resets the attributes.
    void Release();
    bool OpenDemuxer(uint64_t offset, uint64_t size);
    void MeasureFrameRate();
    VorbisTrack* CreateVorbisTrack(const webm::TrackEntry& entry, int32_t index);
    void DestroyVorbisTrack(VorbisTrack* track);
    void DecodeAudioBlock(VorbisTrack& track, const VP8Demuxer::Block& block);
    void SuspendAudio(dynamic_array<bool>& enabled);
    void ResumeAudio(const dynamic_array<bool>& enabled);
    // Decodes the frame data (and the alpha data) into the decoders; the images in video and alpha.
    bool DecodeCompressed(vpx_image_t** video, vpx_image_t** alpha);
    bool DecodeNext(vpx_image_t** video, vpx_image_t** alpha, FrameInfo* info);

    double m_CurrentTime = -1.0;
    // Known exactly once the decode job reaches the end of the stream, while the main thread asks.
    std::atomic<int64_t> m_FrameCount{-1};
    VP8MediaAttributes m_Attributes;
    char m_Mode = 0;
    bool m_Open = false;
    core::string m_Path;
    vpx_codec_ctx_t m_VideoDecoder;
    vpx_codec_ctx_t m_AlphaDecoder;
    bool m_VideoDecoderReady = false;
    bool m_AlphaDecoderReady = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    char m_CodecTag[5] = {0, 0, 0, 0, 0};
    double m_FrameRate = 0.0;
    int32_t m_DisplayWidth = 0;
    int32_t m_DisplayHeight = 0;
    uint64_t m_AlphaMode = 0;
    int64_t m_Duration = 0;
    VP8Demuxer m_Demuxer;
    dynamic_array<uint8_t> m_FrameData{kMemVideo};
    dynamic_array<uint8_t> m_AlphaData{kMemVideo};
    uint64_t m_DecodedFrames = 0;
};

// The constructor of the media of kind 4 that the video module installs.
VideoClipMedia* CreateVP8VideoMedia();
