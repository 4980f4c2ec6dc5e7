/*
 * Makes WebM clips in memory: libvpx compresses the pictures, libvorbis the sound, and both feed
 * one WebMWriter. MakeClip drives the work: it describes the video track, then fills, encodes and
 * adds one frame at a time, encodes the sound after the last frame and lets the writer finish the
 * file. A failing encoder or picture source ends it with empty Bytes, which WriteClip reports as
 * false. The bars drawn by PatternLuma are what ReadPatternFrameNumber reads back, so their layout
 * must change in both together.
 */
#include "Tools/MediaWriter/ClipMaker.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vorbis/vorbisenc.h>
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

namespace mediawriter
{
namespace
{
// The number of bars. Frame numbers therefore wrap at 256: frame 300 reads back as 44.
const int32_t kBits = 8;

// The bars of the frame number fill the top quarter; a gradient moving with the frame the rest.
uint8_t PatternLuma(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint32_t frame)
{
    // The leftmost bar is the highest bit. At width 320 a bar is 40 pixels wide, and frame 5
    // (00000101) lights bars 5 and 7, x 200 to 239 and 280 to 319. 235 and 16 are white and black
    // in limited range luma.
    if (y < height / 4)
    {
        const uint32_t bit = x * kBits / width;
        return ((frame >> (kBits - 1 - bit)) & 1) != 0 ? 235 : 16;
    }
    // The remainder is at most 219, so the luma stays within 16 to 235. The gradient moves 4 steps
    // a frame and repeats after 55 frames.
    return uint8_t(16 + ((x + y + 4 * frame) % 220));
}

// One libvpx encoder with the image it reads from. Init must succeed first; then for each frame
// the caller fills Image() and calls Encode.
class VP8Encoder
{
public:
    bool Init(uint32_t width, uint32_t height, double frameRate, uint32_t bitrate, uint32_t keyFrameInterval)
    {
        vpx_codec_enc_cfg_t config;
        if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
            return false;
        config.g_w = width;
        config.g_h = height;
        // One tick lasts one frame: 25 frames a second give 1000 / 25000 s. Encode can thus pass
        // the frame index as the time and 1 as the duration.
        config.g_timebase.num = 1000;
        config.g_timebase.den = int(std::lround(frameRate * 1000.0));
        config.rc_target_bitrate = bitrate;
        // Without lag a frame's packet is ready right after its encode call. Encode relies on
        // this, as it treats no output as a failure.
        config.g_lag_in_frames = 0;
        config.g_threads = 1;
        config.kf_mode = VPX_KF_AUTO;
        config.kf_max_dist = keyFrameInterval;
        m_KeyFrameInterval = keyFrameInterval;
        m_Ready = vpx_codec_enc_init(&m_Codec, vpx_codec_vp8_cx(), &config, 0) == VPX_CODEC_OK;
        if (m_Ready)
            vpx_img_alloc(&m_Image, VPX_IMG_FMT_I420, width, height, 1);
        return m_Ready;
    }
    ~VP8Encoder()
    {
        // An encoder that was never initialized owns nothing; MakeClip's alphaEncoder is one
        // whenever no block additions are wanted.
        if (m_Ready)
        {
            vpx_img_free(&m_Image);
            vpx_codec_destroy(&m_Codec);
        }
    }
    vpx_image_t& Image() { return m_Image; }
    // One frame in, its compressed data out (the encoder keeps no lag).
    bool Encode(uint32_t index, Bytes& out, bool& keyFrame)
    {
        // An interval of 16 forces key frames at 0, 16, 32 and so on; the automatic mode may add
        // others between them. The interval must not be 0, as it is the divisor.
        const vpx_enc_frame_flags_t flags = index % m_KeyFrameInterval == 0 ? VPX_EFLAG_FORCE_KF : 0;
        if (vpx_codec_encode(&m_Codec, &m_Image, index, 1, flags, VPX_DL_GOOD_QUALITY) != VPX_CODEC_OK)
            return false;
        out.clear();
        vpx_codec_iter_t iterator = nullptr;
        while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&m_Codec, &iterator))
            if (packet->kind == VPX_CODEC_CX_FRAME_PKT)
            {
                const uint8_t* data = static_cast<const uint8_t*>(packet->data.frame.buf);
                out.insert(out.end(), data, data + packet->data.frame.sz);
                keyFrame = (packet->data.frame.flags & VPX_FRAME_IS_KEY) != 0;
            }
        return !out.empty();
    }

private:
    vpx_codec_ctx_t m_Codec;
    vpx_image_t m_Image;
    bool m_Ready = false;
    uint32_t m_KeyFrameInterval = 16;
};

// The source rows are packed, width bytes each, while the image's rows lie stride bytes apart, so
// the copy goes row by row. x0 and width count samples of this plane, which for chroma are half
// the picture's.
void FillPlane(vpx_image_t& image, int plane, uint32_t x0, uint32_t width, uint32_t height, const std::vector<uint8_t>& source)
{
    for (uint32_t row = 0; row < height; ++row)
        std::memcpy(image.planes[plane] + size_t(row) * size_t(image.stride[plane]) + x0, source.data() + size_t(row) * width, width);
}

void FillConstant(vpx_image_t& image, int plane, uint32_t x0, uint32_t width, uint32_t height, uint8_t value)
{
    for (uint32_t row = 0; row < height; ++row)
        std::memset(image.planes[plane] + size_t(row) * size_t(image.stride[plane]) + x0, value, width);
}

Bytes PacketBytes(const ogg_packet& packet)
{
    // A copy is needed because libvorbis owns the packet's memory and reuses it.
    return Bytes(packet.packet, packet.packet + packet.bytes);
}

// The tone as Vorbis packets at their start times, and the three header packets.
bool EncodeTone(const ClipOptions& options, double seconds, WebMWriter& writer)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // Mono at variable bitrate. On failure only info has been set up, so only info is cleared.
    if (vorbis_encode_init_vbr(&info, 1, long(options.sampleRate), 0.4f) != 0)
    {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_packet identification, commentPacket, setup;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &commentPacket, &setup);
    WebMAudioTrack track;
    track.language = "eng";
    track.sampleRate = options.sampleRate;
    track.channels = 1;
    // WebM keeps the three Vorbis headers in the track's private data, not among the frames.
    track.codecPrivate = VorbisCodecPrivate(PacketBytes(identification), PacketBytes(commentPacket), PacketBytes(setup));
    writer.AddAudioTrack(track);

    const uint64_t total = uint64_t(seconds * options.sampleRate);
    uint64_t written = 0;
    int64_t previousGranule = 0;
    bool ended = false;
    while (!ended)
    {
        // Feeds at most 1024 samples at a time. 1.6 s at 22050 Hz is 35280 samples: 34 full
        // chunks, one of 464, then the empty one that marks the end.
        const uint64_t chunk = std::min<uint64_t>(1024, total - written);
        // Zero samples tell libvorbis that the stream is over, so that it releases the blocks it
        // still holds.
        if (chunk == 0)
            vorbis_analysis_wrote(&dsp, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, int(chunk));
            for (uint64_t i = 0; i < chunk; ++i)
            {
                const uint64_t sample = written + i;
                // Given samples replace the tone, and zeros fill up to the video's length.
                if (!options.samples.empty())
                {
                    buffer[0][i] = sample < options.samples.size() ? options.samples[sample] : 0.0f;
                    continue;
                }
                const double hz = options.secondToneHz > 0.0 && sample >= total / 2 ? options.secondToneHz : options.toneHz;
                // The phase follows the sample's place in the whole clip, so the wave runs on
                // smoothly across chunks.
                buffer[0][i] = float(0.5 * std::sin(2.0 * M_PI * hz * double(sample) / options.sampleRate));
            }
            vorbis_analysis_wrote(&dsp, int(chunk));
            written += chunk;
        }
        // A chunk may complete no block or several, so all that are ready are drained before more
        // sound goes in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                // A packet's granule position is the sample count at its end, so the previous
                // packet's position is this one's start: 22050 at 22050 Hz gives 1000 ms.
                writer.AddFrame(2, int64_t(double(previousGranule) * 1000.0 / options.sampleRate), PacketBytes(packet), true);
                if (packet.granulepos >= 0)
                    previousGranule = packet.granulepos;
                ended = ended || packet.e_o_s != 0;
            }
        }
        // After the empty chunk nothing more can come, so the loop ends even if no packet carried
        // the end mark.
        if (chunk == 0)
            ended = true;
    }
    // Cleared in the reverse order of setup, because the block refers to the dsp state and that to
    // info.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}
} // namespace

PatternFrame MakePatternFrame(uint32_t width, uint32_t height, uint32_t frame)
{
    PatternFrame picture;
    picture.width = width;
    picture.height = height;
    picture.y.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture.y[size_t(y) * width + x] = PatternLuma(width, height, x, y, frame);
    // Chroma sizes round up for odd pictures: 5 x 3 has 3 x 2 chroma samples. The value 128 is
    // neutral, so the pattern is grey.
    const size_t chroma = size_t((width + 1) / 2) * ((height + 1) / 2);
    picture.u.assign(chroma, 128);
    picture.v.assign(chroma, 128);
    return picture;
}

PatternFrame FrameFromRGB(const uint8_t* rgb, uint32_t width, uint32_t height)
{
    PatternFrame picture;
    picture.width = width;
    picture.height = height;
    picture.y.resize(size_t(width) * height);
    const uint32_t chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    picture.u.resize(size_t(chromaWidth) * chromaHeight);
    picture.v.resize(picture.u.size());
    const auto at = [&](uint32_t x, uint32_t y, int channel) { return double(rgb[(size_t(y) * width + x) * 3 + size_t(channel)]); };
    // Clamps before rounding, so the conversion to a byte cannot wrap.
    const auto byte = [](double value) { return uint8_t(std::lround(std::min(255.0, std::max(0.0, value)))); };
    // The three weights add up to 219, so black becomes 16 and white 235.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture.y[size_t(y) * width + x] = byte(16.0 + (65.481 * at(x, y, 0) + 128.553 * at(x, y, 1) + 24.966 * at(x, y, 2)) / 255.0);
    for (uint32_t cy = 0; cy < chromaHeight; ++cy)
        for (uint32_t cx = 0; cx < chromaWidth; ++cx)
        {
            double r = 0.0, g = 0.0, b = 0.0;
            int count = 0;
            // At an odd right or bottom edge the block is cut off, so count is 4, 2 or 1 and never
            // 0.
            for (uint32_t y = 2 * cy; y < std::min(height, 2 * cy + 2); ++y)
                for (uint32_t x = 2 * cx; x < std::min(width, 2 * cx + 2); ++x)
                {
                    r += at(x, y, 0);
                    g += at(x, y, 1);
                    b += at(x, y, 2);
                    ++count;
                }
            r /= count;
            g /= count;
            b /= count;
            // The weights in each chroma row cancel out for equal r, g and b, so greys give
            // exactly 128.
            picture.u[size_t(cy) * chromaWidth + cx] = byte(128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0);
            picture.v[size_t(cy) * chromaWidth + cx] = byte(128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0);
        }
    return picture;
}

int32_t ReadPatternFrameNumber(const uint8_t* rgba, int32_t stride, int32_t width, int32_t height)
{
    int32_t number = 0;
    // Rows are stored bottom-up, so this is the middle of the bars: at height 180 it is row 157,
    // 22 rows below the top edge of a 45-row band.
    const int32_t row = height - 1 - height / 8;
    for (int32_t bit = 0; bit < kBits; ++bit)
    {
        // The centre of each bar, 20, 60 and so on to 300 at width 320, away from edges that
        // compression blurs.
        const int32_t x = (2 * bit + 1) * width / (2 * kBits);
        const uint8_t red = rgba[size_t(row) * size_t(stride) + size_t(x) * 4];
        // A red between the two levels fits neither a dark nor a lit bar, so the whole number is
        // given up.
        if (red > 96 && red < 160)
            return -1;
        number = number * 2 + (red >= 160 ? 1 : 0);
    }
    return number;
}

Bytes MakeClip(const ClipOptions& options)
{
    WebMWriter writer;
    const bool sideBySide = options.alpha == kClipAlphaSideBySide;
    // With side by side alpha, options.width is the whole frame: at 320 the picture has 160
    // columns and the alpha the other 160.
    const uint32_t pictureWidth = sideBySide ? options.width / 2 : options.width;
    WebMVideoTrack video;
    video.codecId = options.codecId;
    video.width = options.width;
    video.height = options.height;
    video.displayWidth = options.displayWidth;
    video.displayHeight = options.displayHeight;
    video.alphaMode = options.alpha == kClipAlphaBlockAdditions ? 1 : 0;
    if (options.writeFrameRate)
        video.frameRate = options.frameRate;
    if (options.writeDefaultDuration)
        video.defaultDurationNs = uint64_t(1e9 / options.frameRate);
    // Without a video track the frames are still encoded below, just not added to the writer.
    if (options.writeVideo)
        writer.SetVideoTrack(video);

    VP8Encoder encoder;
    VP8Encoder alphaEncoder;
    if (!encoder.Init(options.width, options.height, options.frameRate, options.bitrateKbps, options.keyFrameInterval))
        return Bytes();
    // The alpha stream gets a quarter of the bitrate; the added 1 keeps it above 0 for small
    // rates. 800 gives 201.
    if (options.alpha == kClipAlphaBlockAdditions &&
        !alphaEncoder.Init(options.width, options.height, options.frameRate, options.bitrateKbps / 4 + 1, options.keyFrameInterval))
        return Bytes();
    for (uint32_t n = 0; n < options.frames; ++n)
    {
        PatternFrame picture;
        // A supplied picture must have exactly the expected size, since the plane copies below
        // read that many samples from it.
        if (!options.frameSource)
            picture = MakePatternFrame(pictureWidth, options.height, n);
        else if (!options.frameSource(n, picture) || picture.width != pictureWidth || picture.height != options.height)
            return Bytes();
        vpx_image_t& image = encoder.Image();
        FillPlane(image, VPX_PLANE_Y, 0, pictureWidth, options.height, picture.y);
        FillPlane(image, VPX_PLANE_U, 0, (pictureWidth + 1) / 2, (options.height + 1) / 2, picture.u);
        FillPlane(image, VPX_PLANE_V, 0, (pictureWidth + 1) / 2, (options.height + 1) / 2, picture.v);
        if (sideBySide)
        {
            // At width 320 the alpha's luma starts at column 160 and its chroma at column 80.
            FillConstant(image, VPX_PLANE_Y, pictureWidth, options.width - pictureWidth, options.height, options.alphaValue);
            FillConstant(image, VPX_PLANE_U, pictureWidth / 2, (options.width - pictureWidth) / 2, (options.height + 1) / 2, 128);
            FillConstant(image, VPX_PLANE_V, pictureWidth / 2, (options.width - pictureWidth) / 2, (options.height + 1) / 2, 128);
        }
        Bytes data;
        bool key = false;
        if (!encoder.Encode(n, data, key))
            return Bytes();
        Bytes alpha;
        // The second stream carries the alpha as luma with neutral chroma. It shares the frame
        // index and key interval, so forced key frames fall on the same frames in both.
        if (options.alpha == kClipAlphaBlockAdditions)
        {
            vpx_image_t& alphaImage = alphaEncoder.Image();
            FillConstant(alphaImage, VPX_PLANE_Y, 0, options.width, options.height, options.alphaValue);
            FillConstant(alphaImage, VPX_PLANE_U, 0, (options.width + 1) / 2, (options.height + 1) / 2, 128);
            FillConstant(alphaImage, VPX_PLANE_V, 0, (options.width + 1) / 2, (options.height + 1) / 2, 128);
            bool alphaKey = false;
            if (!alphaEncoder.Encode(n, alpha, alphaKey))
                return Bytes();
        }
        // Each time is worked out from the frame number, so rounding does not add up: 30 frames a
        // second give 0, 33, 67, 100 ms.
        if (options.writeVideo)
            writer.AddFrame(1, int64_t(std::lround(double(n) * 1000.0 / options.frameRate)), data, key, alpha);
    }
    const double seconds = double(options.frames) / options.frameRate;
    if (options.audio == kClipAudioVorbis && !EncodeTone(options, seconds, writer))
        return Bytes();
    // Only the track's entry is written; no frames are added to it.
    if (options.audio == kClipAudioOpusTrack)
    {
        WebMAudioTrack opus;
        opus.codecId = "A_OPUS";
        opus.sampleRate = 48000;
        writer.AddAudioTrack(opus);
    }
    // A stated length changes only the duration passed to Finish, in milliseconds; the frames and
    // the sound keep their real length.
    const double stated = options.statedSeconds > 0.0 ? options.statedSeconds : seconds;
    return writer.Finish(options.writeDuration ? stated * 1000.0 : 0.0, options.writeCues);
}

bool WriteClip(const ClipOptions& options, const std::string& path)
{
    // The clip is made before the file is opened, so a failed encoding leaves a file already at
    // that path untouched.
    const Bytes clip = MakeClip(options);
    if (clip.empty())
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(clip.data(), 1, clip.size(), file) == clip.size();
    // fclose is called first so that the file is closed even after a short write; it can also
    // report buffered data that did not reach the disk.
    return std::fclose(file) == 0 && written;
}
} // namespace mediawriter
