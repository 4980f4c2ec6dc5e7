/*
 * Plays VP8 video with Vorbis audio from WebM files. Opening walks the whole file once through
 * libwebm and keeps an index of blocks, frame byte ranges, alpha additions and cues; no compressed
 * frame is kept in memory. Playback then steps through that index: ReadNextFrame loads a video
 * frame and decodes the audio blocks it passes, DecodeCompressed runs libvpx, and DecodeFrame or
 * DecodeFrameYUV write the picture out. Seeking, skipping and rewinding move the same block
 * cursor, so they share its state with normal decoding. Open has to succeed before the decoding
 * and seeking calls do anything, and Release returns the object to its closed state.
 */
#include "Modules/Video/Public/Media/VP8/VP8VideoMedia.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vpx/vp8dx.h>
#include <webm/callback.h>
#include <webm/webm_parser.h>
#include "Modules/Video/Public/Base/VideoDataProvider.h"
#include "Modules/Video/Public/Base/VideoYUV420Convert.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// One second in nanoseconds, the unit of block times once the index is finished.
const int64_t kNanoseconds = 1000000000;

// A count or time from a file's values: within a range no later arithmetic overflows; 0 for NaN.
int64_t ClampToInt64(double value)
{
    // Two clamped values can be added without leaving the int64_t range: 4.0e18 + 4.0e18 is
    // 8.0e18, below about 9.22e18. Open relies on this when it adds half a frame to the duration.
    const double limit = 4.0e18;
    // NaN is the one value that differs from itself. It has to be caught before the cast, because
    // converting NaN to an integer is undefined.
    if (!(value == value))
        return 0;
    return int64_t(std::max(-limit, std::min(limit, value)));
}

// Time stamps wrap instead of overflowing (a damaged file's values only give wrong times).
int64_t ScaledTime(uint64_t time, uint64_t scale)
{
    // The product is taken unsigned, where overflow is defined. A negative time survives the trip
    // through uint64_t: -2 at a scale of 1000000 comes back as -2000000.
    return int64_t(time * scale);
}

// Walks the file once and keeps what the media needs: which parts were seen (for the header
// messages), the segment's time scale and duration, the tracks, every block with its frames'
// byte ranges and its additions, and the cues.
class VP8IndexCallback : public webm::Callback
{
public:
    // The demuxer is held by reference and filled during the walk, so it must outlive the
    // callback.
    VP8IndexCallback(VP8Demuxer& demuxer, uint64_t fileSize)
        : m_Demuxer(demuxer)
        , m_FileSize(fileSize)
    {
    }

    // These three flags let OpenDemuxer tell how far the walk came and choose its error message.
    bool sawHeader = false;
    bool sawSegment = false;
    bool sawTracks = false;
    // Nanoseconds per time unit. The initial value, one millisecond, stays in force when the file
    // has no info element.
    uint64_t timecodeScale = 1000000;
    double duration = 0.0;

    // An element that claims to reach beyond the file ends the walk: libwebm would reserve memory
    // for its claimed size. Only the segment and its clusters may run past the end of a cut file
    // (their blocks up to the cut are kept).
    webm::Status OnElementBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        const bool mayRunPast = metadata.id == webm::Id::kSegment || metadata.id == webm::Id::kCluster;
        const uint64_t start = metadata.position + metadata.header_size;
        // The size is compared with what is left after start instead of adding the two, as a huge
        // claimed size could wrap the sum. In a file of 1000 bytes, an element starting at 900
        // with size 200 exceeds the remaining 100 and ends the walk.
        if (!mayRunPast && metadata.header_size != webm::kUnknownHeaderSize && metadata.size != webm::kUnknownElementSize &&
            (start > m_FileSize || metadata.size > m_FileSize - start))
            return webm::Status(webm::Status::kInvalidElementSize);
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnEbml(const webm::ElementMetadata&, const webm::Ebml&) override
    {
        sawHeader = true;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnSegmentBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        // A segment is refused unless the EBML header came first, so sawSegment implies sawHeader.
        if (!sawHeader)
            return webm::Status(webm::Status::kInvalidElementId);
        sawSegment = true;
        // Cue points give cluster positions relative to the first byte of the segment's data, so
        // that origin is kept for OnClusterBegin.
        m_SegmentData = metadata.position + metadata.header_size;
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override
    {
        timecodeScale = info.timecode_scale.value();
        duration = info.duration.value();
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& entry) override
    {
        sawTracks = true;
        m_Demuxer.tracks.push_back(entry);
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnClusterBegin(const webm::ElementMetadata& metadata, const webm::Cluster& cluster, webm::Action* action) override
    {
        // Block time codes are relative to their cluster, so BeginBlock needs this value for the
        // blocks that follow.
        m_ClusterTime = int64_t(cluster.timecode.value());
        // Pairs the cluster's segment-relative position with the index its first block will get.
        // Finish uses the pair to turn cues into block indices.
        m_Clusters.push_back({metadata.position - m_SegmentData, m_Demuxer.blocks.size()});
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block, webm::Action* action) override
    {
        BeginBlock(block);
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block, webm::Action* action) override
    {
        BeginBlock(block);
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    // Additions are complete only when the group ends. By then OnBlockBegin has added the group's
    // block, which is why they are attached to the last block.
    webm::Status OnBlockGroupEnd(const webm::ElementMetadata&, const webm::BlockGroup& group) override
    {
        if (m_Demuxer.blocks.empty() || !group.additions.is_present())
            return webm::Status(webm::Status::kOkCompleted);
        for (const webm::Element<webm::BlockMore>& more : group.additions.value().block_mores)
        {
            const std::vector<std::uint8_t>& data = more.value().data.value();
            // Only additions with id 1, which WebM uses for alpha, are taken. The first one that
            // holds data wins.
            if (more.value().id.value() != 1 || data.empty())
                continue;
            VP8Demuxer::Block& block = m_Demuxer.blocks.back();
            // An offset is stored rather than a pointer, since the shared buffer may move in
            // memory as later additions are appended.
            block.additionalOffset = m_Demuxer.additional.size();
            block.additionalSize = data.size();
            m_Demuxer.additional.insert(m_Demuxer.additional.end(), data.begin(), data.end());
            break;
        }
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnFrame(const webm::FrameMetadata& metadata, webm::Reader* reader, std::uint64_t* remaining) override
    {
        // Frames that reach beyond the file (a cut or damaged file) are not kept.
        if (!m_Demuxer.blocks.empty() && metadata.position <= m_FileSize && metadata.size <= m_FileSize - metadata.position)
        {
            // Frames are appended in file order while their block is the last one, so a block's
            // frames lie side by side and firstFrame with frameCount describes them fully.
            m_Demuxer.frames.push_back({metadata.position, metadata.size});
            m_Demuxer.blocks.back().frameCount++;
        }
        // The base class passes over the frame's bytes, so the walk records where a frame lies
        // without keeping its contents.
        return webm::Callback::OnFrame(metadata, reader, remaining);
    }
    webm::Status OnCuePoint(const webm::ElementMetadata&, const webm::CuePoint& point) override
    {
        // A cue point may list several tracks; each position becomes an entry of its own with the
        // same time.
        for (const webm::Element<webm::CueTrackPositions>& position : point.cue_track_positions)
            m_CuePoints.push_back({int64_t(point.time.value()), position.value().track.value(), position.value().cluster_position.value()});
        return webm::Status(webm::Status::kOkCompleted);
    }

    // Times into nanoseconds and cue clusters into block indices, once the walk ended.
    void Finish()
    {
        // Conversion waits until the walk is over because the scale is settled only then. With a
        // scale of 1000000, a block at 40 becomes 40000000 nanoseconds.
        for (VP8Demuxer::Block& block : m_Demuxer.blocks)
            block.time = ScaledTime(uint64_t(block.time), timecodeScale);
        // A cue is kept only if a cluster starts exactly where it points. A cluster at the end
        // without blocks has an index equal to the block count, and its cues are dropped, so a
        // stored cue refers to an existing block.
        for (const CuePoint& point : m_CuePoints)
            for (const ClusterStart& cluster : m_Clusters)
                if (cluster.position == point.clusterPosition && cluster.block < m_Demuxer.blocks.size())
                {
                    m_Demuxer.cues.push_back({ScaledTime(uint64_t(point.time), timecodeScale), point.track, cluster.block});
                    break;
                }
    }

private:
    struct ClusterStart
    {
        uint64_t position;
        size_t block;
    };
    struct CuePoint
    {
        int64_t time;
        uint64_t track;
        uint64_t clusterPosition;
    };

    void BeginBlock(const webm::Block& header)
    {
        VP8Demuxer::Block block;
        block.track = header.track_number;
        // The block's own time code is signed: in a cluster at 1000, a block at -5 has the time
        // 995. The result is still in file units until Finish scales it.
        block.time = m_ClusterTime + header.timecode;
        // The block's frames have not arrived yet, so the current frame count is the index the
        // first of them will get.
        block.firstFrame = uint32_t(m_Demuxer.frames.size());
        m_Demuxer.blocks.push_back(block);
    }

    VP8Demuxer& m_Demuxer;
    uint64_t m_FileSize;
    uint64_t m_SegmentData = 0;
    int64_t m_ClusterTime = 0;
    std::vector<ClusterStart> m_Clusters;
    std::vector<CuePoint> m_CuePoints;
};

bool InitDecoder(vpx_codec_ctx_t& decoder, int32_t width, int32_t height)
{
    // The decoder runs on a single thread, with the size stated by the track.
    vpx_codec_dec_cfg_t configuration = {1, uint32_t(width), uint32_t(height)};
    return vpx_codec_dec_init(&decoder, vpx_codec_vp8_dx(), &configuration, 0) == VPX_CODEC_OK;
}

// Decodes one compressed frame and flips the image (frames come bottom-up).
vpx_image_t* DecodeInto(vpx_codec_ctx_t& decoder, const dynamic_array<uint8_t>& data)
{
    // Empty data counts as no image. For alpha this is the usual path of a frame without
    // additions.
    if (data.empty() || vpx_codec_decode(&decoder, data.data(), unsigned(data.size()), nullptr, 0) != VPX_CODEC_OK)
        return nullptr;
    vpx_codec_iter_t iterator = nullptr;
    // Only the first image of the packet is fetched. It belongs to the decoder and is valid until
    // the next decode call on that decoder, so callers have to use it before then.
    vpx_image_t* image = vpx_codec_get_frame(&decoder, &iterator);
    if (image != nullptr)
        vpx_img_flip(image);
    return image;
}

// A row of a flipped image: the flip leaves a negative stride.
void CopyPlane(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height, Image* target, int32_t x)
{
    // Both dimensions are limited to what the target holds, and x shifts the writing position to
    // the right, so a smaller target receives a cropped plane.
    const int32_t rows = std::min(height, target->GetHeight());
    const int32_t columns = std::min(width, target->GetWidth() - x);
    // The test on columns matters when x lies at or beyond the target's right edge: a negative
    // count would become a huge size_t in memcpy. The row offset is computed as a signed 64-bit
    // value because the stride is negative.
    for (int32_t row = 0; row < rows && columns > 0; ++row)
        std::memcpy(target->GetRowPtr(row) + x, source + int64_t(row) * sourceStride, size_t(columns));
}
} // namespace

SimpleMediaAttributes* VP8MediaAttributes::NewOfSameClass(MemLabelId label) const
{
    return VZ_NEW(VP8MediaAttributes, label)();
}

VuzadVP8Reader::~VuzadVP8Reader()
{
    VZ_DELETE(m_Provider, kMemVideo);
}

// A null path is refused before the old provider is touched. Otherwise the reader can be opened
// again: the previous provider is deleted and reading starts over at position 0.
bool VuzadVP8Reader::Open(const char* path, uint64_t offset, uint64_t size)
{
    if (path == nullptr)
        return false;
    core::string resolved(kMemVideo);
    VZ_DELETE(m_Provider, kMemVideo);
    m_Provider = VideoDataProvider::CreateForLocation(path, resolved);
    m_Position = 0;
    return m_Provider->Open(resolved.c_str(), offset, size);
}

// Reads at a given position and leaves m_Position alone, so it does not disturb the sequential
// Read used by the parser. The result is 0 only if the full length was delivered; a short read
// counts as failure.
int VuzadVP8Reader::Read(int64_t position, int64_t length, uint8_t* buffer)
{
    if (position < 0 || length < 0 || m_Provider == nullptr)
        return -1;
    if (length == 0)
        return 0;
    return m_Provider->ReadAt(uint64_t(position), uint64_t(length), buffer) == uint64_t(length) ? 0 : -1;
}

// The total and the available length are reported as equal, that is, the whole range counts as
// readable at once.
int VuzadVP8Reader::Length(int64_t* total, int64_t* available)
{
    if (m_Provider == nullptr)
        return -1;
    *total = *available = int64_t(m_Provider->GetSize());
    return 0;
}

// Sequential read for the libwebm parser, advancing m_Position. With 40 bytes left and 100
// requested it delivers 40 and kOkPartial, and the next call gives kEndOfFile.
webm::Status VuzadVP8Reader::Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* read)
{
    *read = 0;
    if (m_Provider == nullptr)
        return webm::Status(webm::Status::kEndOfFile);
    const uint64_t size = m_Provider->GetSize();
    const uint64_t available = m_Position < size ? std::min<uint64_t>(count, size - m_Position) : 0;
    // A request for zero bytes succeeds even at the end of the data; only a real request there
    // reports the end.
    if (available == 0)
        return webm::Status(count == 0 ? webm::Status::kOkCompleted : webm::Status::kEndOfFile);
    *read = m_Provider->ReadAt(m_Position, available, buffer);
    m_Position += *read;
    if (*read == 0)
        return webm::Status(webm::Status::kEndOfFile);
    return webm::Status(*read == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
}

// Moves the position without touching the data, which keeps the index walk cheap on large frames.
// The status follows the same rules as the sequential Read.
webm::Status VuzadVP8Reader::Skip(std::uint64_t count, std::uint64_t* skipped)
{
    *skipped = 0;
    if (m_Provider == nullptr)
        return webm::Status(webm::Status::kEndOfFile);
    const uint64_t size = m_Provider->GetSize();
    *skipped = m_Position < size ? std::min<uint64_t>(count, size - m_Position) : 0;
    m_Position += *skipped;
    if (*skipped == 0 && count != 0)
        return webm::Status(webm::Status::kEndOfFile);
    return webm::Status(*skipped == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
}

VP8VideoMedia::VP8VideoMedia()
    : m_Path(kMemVideo)
{
    // The contexts start zeroed, but whether one may be destroyed is decided by its ready flag,
    // not by its contents.
    std::memset(&m_VideoDecoder, 0, sizeof(m_VideoDecoder));
    std::memset(&m_AlphaDecoder, 0, sizeof(m_AlphaDecoder));
}

VP8VideoMedia::~VP8VideoMedia()
{
    Release();
}

// A failed open leaves the demuxer's parts behind without the media being open: they are
// released as a close releases them.
bool VP8VideoMedia::Fail()
{
    Release();
    return false;
}

bool VP8VideoMedia::Open(const core::string& path, char mode, SimpleMediaAttributes& attributes)
{
    return Open(path, 0, 0, mode, attributes);
}

bool VP8VideoMedia::OpenDemuxer(uint64_t offset, uint64_t size)
{
    // The reader stays in the demuxer after the parse, since frame data is fetched through it
    // during playback. Release deletes it.
    m_Demuxer.reader = VZ_NEW(VuzadVP8Reader, kMemVideo)();
    m_Demuxer.reader->Open(m_Path.c_str(), offset, size);
    int64_t total = 0;
    int64_t available = 0;
    m_Demuxer.reader->Length(&total, &available);
    // A negative length is taken as an empty file, as the cast to unsigned would otherwise make
    // the element size check useless.
    VP8IndexCallback callback(m_Demuxer, uint64_t(std::max<int64_t>(total, 0)));
    webm::WebmParser parser;
    const webm::Status status = parser.Feed(&callback, m_Demuxer.reader);
    // This runs even if the walk ended early, because the blocks that are kept still carry file
    // units until it converts them.
    callback.Finish();
    const char* failed = nullptr;
    if (!callback.sawHeader)
        failed = "mkvparser::EBMLHeader::Parse() failed";
    else if (!callback.sawSegment)
        failed = "mkvparser::Segment::CreateInstance() failed";
    // A damaged or cut file keeps the blocks read before the damage, as long as its tracks and a
    // first cluster were read.
    else if (!callback.sawTracks || (!status.completed_ok() && m_Demuxer.blocks.empty()))
        failed = "mkvparser::Segment::Load() failed";
    if (failed != nullptr)
    {
        ErrorString(FormatToString("Error: Unable to read movie header for %s\n\n%s", m_Path.c_str(), failed).c_str());
        return false;
    }
    // The duration is stated in file units: 2000 units at a scale of 1000000 give 2000000000
    // nanoseconds, or two seconds.
    m_Duration = ClampToInt64(callback.duration * double(callback.timecodeScale));
    return true;
}

// Builds everything in order: index, track choice, audio decoders, frame rate, video decoders,
// attributes. A step that fails once the demuxer has been started leaves through Fail, so no
// half-open state remains.
bool VP8VideoMedia::Open(const core::string& path, uint64_t offset, uint64_t size, char mode, SimpleMediaAttributes& attributes)
{
    if (mode != 'r')
        return false;
    Close();
    m_Path = path;
    if (!OpenDemuxer(offset, size))
        return Fail();

    // These pointers refer to elements of m_Demuxer.tracks, which no longer grows after the parse.
    // The first video track is used and further ones are ignored, while audio tracks are all
    // collected.
    const webm::TrackEntry* video = nullptr;
    std::vector<const webm::TrackEntry*> audio;
    for (const webm::TrackEntry& entry : m_Demuxer.tracks)
    {
        if (entry.track_type.value() == webm::TrackType::kVideo && video == nullptr)
            video = &entry;
        else if (entry.track_type.value() == webm::TrackType::kAudio)
            audio.push_back(&entry);
    }
    if (video == nullptr)
    {
        ErrorString(FormatToString("Error: No video tracks were found in %s", m_Path.c_str()).c_str());
        return Fail();
    }
    const std::string& codec = video->codec_id.value();
    // Only the first five characters are compared, so the rest of a longer codec id has no
    // influence.
    if (codec.compare(0, 5, "V_VP8") != 0)
    {
        // The prefix is dropped for the message, so V_VP9 is reported as VP9.
        const char* name = codec.size() > 2 && codec.compare(0, 2, "V_") == 0 ? codec.c_str() + 2 : codec.c_str();
        ErrorString(FormatToString("Error: Unsupported video codec '%s' found in %s", name, m_Path.c_str()).c_str());
        return Fail();
    }
    m_Demuxer.videoTrack = int32_t(video->track_number.value());
    const webm::Video& track = video->video.value();
    m_FrameRate = track.frame_rate.value();
    // Without a stated rate, the default duration of a frame in nanoseconds gives it: 40000000
    // leads to 25 frames per second.
    if (m_FrameRate == 0.0 && video->default_duration.value() > 0)
        m_FrameRate = 1e9 / double(video->default_duration.value());
    std::memcpy(m_CodecTag, "VP80", 5);
    m_Width = int32_t(track.pixel_width.value());
    m_Height = int32_t(track.pixel_height.value());
    // The display size falls back to the coded size, in which case the pixels come out square.
    m_DisplayWidth = int32_t(track.display_width.is_present() ? track.display_width.value() : track.pixel_width.value());
    m_DisplayHeight = int32_t(track.display_height.is_present() ? track.display_height.value() : track.pixel_height.value());
    m_AlphaMode = track.alpha_mode.value();

    // An unusable track is stored as a null pointer instead of being left out. Audio indices
    // therefore keep matching the file's order, and code that walks audioTracks has to expect
    // null.
    for (size_t j = 0; j < audio.size(); ++j)
        m_Demuxer.audioTracks.push_back(CreateVorbisTrack(*audio[j], int32_t(j)));
    m_Demuxer.currentBlock = 0;
    m_Demuxer.frameIndex = 0;

    // Written as a negation so that NaN is measured as well, along with zero, negative rates and
    // rates above 120. Measuring needs the block index and the audio track list, but no video
    // decoder.
    if (!(m_FrameRate > 0.0 && m_FrameRate <= 120.0))
        MeasureFrameRate();
    // The attributes carry the rate as a float, which every conversion between times and frame
    // indices multiplies or divides by: a stated rate too small for a float is refused.
    const float attributesRate = float(m_FrameRate);
    if (!(attributesRate > 0.0f) || !std::isfinite(attributesRate))
    {
        ErrorString(FormatToString("Error: Unusable frame rate %g found in %s", m_FrameRate, m_Path.c_str()).c_str());
        return Fail();
    }

    if (!InitDecoder(m_VideoDecoder, m_Width, m_Height))
        return Fail();
    // Each ready flag is set directly after its decoder starts, so that a later failure destroys
    // exactly the decoders that exist.
    m_VideoDecoderReady = true;
    if (m_AlphaMode != 0)
    {
        if (!InitDecoder(m_AlphaDecoder, m_Width, m_Height))
            return Fail();
        m_AlphaDecoderReady = true;
    }

    const int32_t requestedLayout = attributes.GetAlphaLayout();
    // In split mode the picture and its alpha share one frame side by side. It takes both a layout
    // of 1 or 3 and the split setting from the caller's attributes.
    const bool splitAlpha = (requestedLayout == 1 || requestedLayout == 3) && attributes.GetSplitAlpha() == 1;
    // Half a frame is added to the duration so that a slightly short one still counts its last
    // frame. At 25 frames per second, 990000000 nanoseconds plus 20000000 give 25.25, hence 25
    // frames; without the addition, 24.75 would be cut to 24.
    if (m_FrameRate > 0.0)
        m_FrameCount = std::max<int64_t>(0, ClampToInt64(m_FrameRate * double(m_Duration + ClampToInt64(5e8 / m_FrameRate)) / 1e9));
    else
        m_FrameCount = std::max<int64_t>(0, ClampToInt64(m_FrameRate * double(m_Duration) / 1e9));
    // A split picture shows only half of its coded width, for example 640 of 1280. A file with its
    // own alpha stream keeps the full width.
    const uint32_t visibleWidth = splitAlpha && m_AlphaMode == 0 ? uint32_t(m_Width) / 2 : uint32_t(m_Width);
    m_Attributes.SetSize(visibleWidth, uint32_t(m_Height));
    m_Attributes.SetDisplayRect(0, 0, int32_t(visibleWidth), m_Height);
    m_Attributes.SetFrameRate(float(m_FrameRate));
    m_Attributes.SetReserved5(7);
    int32_t numerator = 1;
    int32_t denominator = 1;
    if (m_Width != 0 && m_Height != 0 && m_DisplayWidth != 0 && m_DisplayHeight != 0)
    {
        // The pixel aspect is the display aspect divided by the coded aspect. A 720 by 576 picture
        // shown at 1024 by 576 gives 1024/720, that is 64/45. If a dimension is zero, the ratio
        // stays 1 to 1.
        numerator = m_Height * m_DisplayWidth;
        denominator = m_Width * m_DisplayHeight;
        ReduceFraction(numerator, denominator);
    }
    m_Attributes.SetPixelAspectRatio(uint32_t(numerator), uint32_t(denominator));
    m_Attributes.SetFrameCount(uint64_t(m_FrameCount));
    // The file's own alpha mode takes precedence over the layout requested by the caller.
    m_Attributes.SetAlphaLayout(m_AlphaMode != 0 ? int32_t(m_AlphaMode) : (splitAlpha ? requestedLayout : 0));
    m_Attributes.SetAudioTrackCount(uint16_t(m_Demuxer.audioTracks.size()));
    for (size_t j = 0; j < m_Demuxer.audioTracks.size(); ++j)
    {
        const VorbisTrack* vorbis = m_Demuxer.audioTracks[j];
        // The track count includes null entries, but they get no channel count, rate or language.
        if (vorbis == nullptr)
            continue;
        m_Attributes.SetAudioChannelCount(uint16_t(j), uint16_t(vorbis->info.channels));
        m_Attributes.SetAudioSampleRate(uint16_t(j), uint32_t(vorbis->info.rate));
        m_Attributes.SetAudioLanguage(uint16_t(j), vorbis->language);
    }
    attributes.CopyFrom(m_Attributes);
    m_Mode = 'r';
    m_Open = true;
    m_CurrentTime = 0.0;
    return true;
}

// Estimates the rate from time stamps by reading, not decoding, at most 50 frames or about the
// first second. Audio is suspended meanwhile, so the blocks passed over leave no samples behind.
void VP8VideoMedia::MeasureFrameRate()
{
    dynamic_array<bool> enabled(kMemTempAlloc);
    SuspendAudio(enabled);
    int64_t read = 0;
    int64_t firstTimed = -1;
    int64_t firstTime = 0;
    int64_t lastTime = 0;
    while (read < 50 && ReadNextFrame() == 0)
    {
        lastTime = m_Demuxer.lastTimeStamp;
        // Measuring starts at the first frame whose time is not zero.
        if (firstTimed < 0 && lastTime != 0)
        {
            firstTimed = read;
            firstTime = lastTime;
        }
        ++read;
        if (lastTime >= kNanoseconds)
            break;
    }
    // Counts the intervals between frames, not the frames. With frames at 0, 40, 80 and so on up
    // to 1000 ms, 26 are read and the first timed one has index 1, which leaves 24 intervals over
    // 960 ms, or 25 per second.
    const int64_t frames = firstTimed < 0 ? 0 : read - firstTimed - 1;
    if (frames > 0 && lastTime > firstTime)
        m_FrameRate = double(frames) * 1e9 / (double(lastTime) - double(firstTime));
    else
    {
        // Too few timed frames to measure: frames over the duration, else 30 frames per second.
        m_FrameRate = m_Duration > 0 && read > 0 ? double(read) * 1e9 / double(m_Duration) : 30.0;
        LogMessageOnce(
            FormatToString("Video frame rate of %s could not be measured; %g frames per second are used", m_Path.c_str(), m_FrameRate).c_str(),
            kModeWarning,
            0);
    }
    // The cursor goes back to the start, otherwise playback would begin after the measured frames.
    m_Demuxer.currentBlock = 0;
    m_Demuxer.frameIndex = 0;
    m_Demuxer.lastTimeStamp = 0;
    ResumeAudio(enabled);
}

// Returns a track ready for decoding, or null for another codec or for broken headers. A null
// result does not make Open fail; the video plays without that track.
VorbisTrack* VP8VideoMedia::CreateVorbisTrack(const webm::TrackEntry& entry, int32_t index)
{
    const std::string& codec = entry.codec_id.value();
    if (codec.compare(0, 8, "A_VORBIS") != 0)
    {
        const char* name = codec.compare(0, 2, "A_") == 0 ? codec.c_str() + 2 : codec.c_str();
        ErrorString(FormatToString("Error: Unsupported codec '%s' found in audio track %i of %s", name, index, m_Path.c_str()).c_str());
        return nullptr;
    }
    VorbisTrack* track = VZ_NEW(VorbisTrack, kMemVideo)();
    track->number = entry.track_number.value();
    track->language.assign(entry.language.is_present() ? entry.language.value().c_str() : "");
    vorbis_info_init(&track->info);
    vorbis_comment_init(&track->comment);
    const std::vector<std::uint8_t>& data = entry.codec_private.value();
    // The private data holds three Vorbis header packets: a byte with the value 2 (packets minus
    // one), two lengths, then the packets. Lengths of 255 or more would take several bytes and are
    // refused. The strict comparison leaves at least one byte for the third packet.
    bool ready = data.size() >= 3 && data[0] == 2 && data[1] < 255 && data[2] < 255 && size_t(3) + data[1] + data[2] < data.size();
    if (ready)
    {
        // The third length is whatever remains. In 4000 bytes with lengths 30 and 60, the packets
        // start at 3, 33 and 93, and the last one has 3907 bytes.
        const size_t sizes[3] = {data[1], data[2], data.size() - 3 - data[1] - data[2]};
        size_t offset = 3;
        for (int32_t i = 0; i < 3 && ready; ++i)
        {
            ogg_packet packet = {};
            packet.packet = const_cast<unsigned char*>(data.data() + offset);
            packet.bytes = long(sizes[i]);
            packet.b_o_s = i == 0;
            // The numbering goes on in DecodeAudioBlock, so audio packets follow the three
            // headers.
            packet.packetno = track->packetCount++;
            // The first packet has to pass as an identification header and is then also fed to
            // vorbis_synthesis_headerin, like the other two.
            if (i == 0 && vorbis_synthesis_idheader(&packet) != 1)
                ready = false;
            else if (vorbis_synthesis_headerin(&track->info, &track->comment, &packet) != 0)
                ready = false;
            offset += sizes[i];
        }
    }
    // Remembers whether the synthesis state was created, as the clean-up below may clear it only
    // in that case. The info and comment structures are initialised before any check, so they are
    // cleared on every failure.
    bool dsp = false;
    if (ready)
        ready = dsp = vorbis_synthesis_init(&track->dsp, &track->info) == 0;
    if (ready)
        ready = vorbis_block_init(&track->dsp, &track->block) == 0;
    track->ok = ready;
    if (!ready)
    {
        if (dsp)
            vorbis_dsp_clear(&track->dsp);
        vorbis_comment_clear(&track->comment);
        vorbis_info_clear(&track->info);
        VZ_DELETE(track, kMemVideo);
        return nullptr;
    }
    return track;
}

void VP8VideoMedia::DestroyVorbisTrack(VorbisTrack* track)
{
    if (track == nullptr)
        return;
    // Cleared in the reverse order of their creation: the block depends on the synthesis state,
    // which in turn refers to the info structure.
    vorbis_block_clear(&track->block);
    vorbis_dsp_clear(&track->dsp);
    vorbis_comment_clear(&track->comment);
    vorbis_info_clear(&track->info);
    VZ_DELETE(track, kMemVideo);
}

// Decodes the block's packets and appends the result to the track's samples, where ReadAudio picks
// it up. A failed read or packet drops the rest of the block, while samples already decoded stay.
void VP8VideoMedia::DecodeAudioBlock(VorbisTrack& track, const VP8Demuxer::Block& block)
{
    for (uint32_t i = 0; i < block.frameCount; ++i)
    {
        const VP8Demuxer::Frame& frame = m_Demuxer.frames[block.firstFrame + i];
        track.packet.resize_uninitialized(size_t(frame.size));
        if (m_Demuxer.reader->Read(int64_t(frame.position), int64_t(frame.size), track.packet.data()) != 0)
            return;
        ogg_packet packet = {};
        packet.packet = track.packet.data();
        packet.bytes = long(frame.size);
        // The value -1 tells libvorbis that the packet's sample position is not known.
        packet.granulepos = -1;
        packet.packetno = track.packetCount++;
        if (vorbis_synthesis(&track.block, &packet) != 0 || vorbis_synthesis_blockin(&track.dsp, &track.block) != 0)
            return;
        float** pcm = nullptr;
        const int count = vorbis_synthesis_pcmout(&track.dsp, &pcm);
        const int channels = track.info.channels;
        const size_t start = track.samples.size();
        // Channels are stored interleaved, whereas libvorbis delivers one array per channel. In
        // stereo, channel 1 of sample 3 lands at start + 7.
        track.samples.resize_uninitialized(start + size_t(count) * size_t(channels));
        for (int f = 0; f < count; ++f)
            for (int c = 0; c < channels; ++c)
                track.samples[start + size_t(f) * size_t(channels) + size_t(c)] = pcm[c][f];
        // Reports the samples as consumed; without this call, libvorbis would hand them out again
        // with the next packet.
        vorbis_synthesis_read(&track.dsp, count);
    }
}

// Switches off the audio tracks and notes their earlier state, one entry per track with false for
// null ones, so that ResumeAudio can match them by index.
void VP8VideoMedia::SuspendAudio(dynamic_array<bool>& enabled)
{
    enabled.clear();
    for (VorbisTrack* track : m_Demuxer.audioTracks)
    {
        enabled.push_back(track != nullptr && track->enabled);
        if (track != nullptr)
            track->enabled = false;
    }
}

void VP8VideoMedia::ResumeAudio(const dynamic_array<bool>& enabled)
{
    for (size_t j = 0; j < m_Demuxer.audioTracks.size() && j < enabled.size(); ++j)
    {
        VorbisTrack* track = m_Demuxer.audioTracks[j];
        if (track == nullptr)
            continue;
        track->enabled = enabled[j];
        if (track->enabled)
        {
            // Blocks were passed over in the meantime, so the overlap with the previous packet and
            // the waiting samples belong to an old position. Both are dropped for tracks that
            // become active again.
            vorbis_synthesis_restart(&track->dsp);
            track->samples.clear();
        }
    }
}

// Loads the next video frame and its alpha data without decoding them. Returns 0 for a frame, 1 at
// the end of the index and -1 if the reader is absent or a read fails.
int VP8VideoMedia::ReadNextFrame()
{
    if (m_Demuxer.reader == nullptr)
        return -1;
    bool taken = false;
    while (m_Demuxer.currentBlock < m_Demuxer.blocks.size())
    {
        const VP8Demuxer::Block& block = m_Demuxer.blocks[m_Demuxer.currentBlock];
        if (block.track == uint64_t(m_Demuxer.videoTrack))
        {
            // After taking a frame, the loop goes on through the audio blocks behind it and stops
            // at the next video block. The audio stored after a frame is thus ready together with
            // that frame, and the cursor already stands on the next one.
            if (taken)
                return 0;
            // A video block whose frames were all rejected during the walk has a count of 0 and is
            // stepped over.
            if (uint32_t(m_Demuxer.frameIndex) < block.frameCount)
            {
                const VP8Demuxer::Frame& frame = m_Demuxer.frames[block.firstFrame + uint32_t(m_Demuxer.frameIndex)];
                m_FrameData.resize_uninitialized(size_t(frame.size));
                // The cursor has not moved at this point, so another call after a failed read
                // tries the same block again.
                if (m_Demuxer.reader->Read(int64_t(frame.position), int64_t(frame.size), m_FrameData.data()) != 0)
                    return -1;
                // The time stays after the last frame has been taken; DecodeNext derives the final
                // frame count from it.
                m_Demuxer.lastTimeStamp = block.time;
                // Without additions the buffer becomes empty, which clears the previous frame's
                // alpha and makes the alpha decode yield no image.
                m_AlphaData.resize_uninitialized(size_t(block.additionalSize));
                if (block.additionalSize != 0)
                    std::memcpy(m_AlphaData.data(), m_Demuxer.additional.data() + block.additionalOffset, size_t(block.additionalSize));
                taken = true;
            }
        }
        else
        {
            for (VorbisTrack* track : m_Demuxer.audioTracks)
                if (track != nullptr && track->number == block.track && track->enabled)
                    DecodeAudioBlock(*track, block);
        }
        m_Demuxer.frameIndex = 0;
        m_Demuxer.currentBlock++;
    }
    // The last video frame still returns 0, although the loop ran off the end of the index. The
    // call after that one returns 1.
    return taken ? 0 : 1;
}

// Decodes what ReadNextFrame loaded. Only a missing video image is a failure; alpha may be null,
// and callers have to check it.
bool VP8VideoMedia::DecodeCompressed(vpx_image_t** video, vpx_image_t** alpha)
{
    *video = DecodeInto(m_VideoDecoder, m_FrameData);
    if (*video == nullptr)
        return false;
    ++m_DecodedFrames;
    *alpha = m_AlphaDecoderReady ? DecodeInto(m_AlphaDecoder, m_AlphaData) : nullptr;
    return true;
}

bool VP8VideoMedia::DecodeNext(vpx_image_t** video, vpx_image_t** alpha, FrameInfo* info)
{
    if (!m_Open || m_Mode != 'r')
        return false;
    const int result = ReadNextFrame();
    if (result == 1)
    {
        // At the end of the file, the count estimated from the duration is replaced by the number
        // of the last frame read plus one. The caller still gets false, with info describing that
        // last frame.
        const double last = double(m_Demuxer.lastTimeStamp) / 1e9;
        m_FrameCount = TimeToFrame(last) + 1;
        m_Attributes.SetFrameCount(uint64_t(m_FrameCount));
        if (info != nullptr)
            *info = {TimeToFrame(last), m_Demuxer.lastTimeStamp, {1000000000, 1}};
        return false;
    }
    if (result != 0 || !DecodeCompressed(video, alpha))
        return false;
    // The info describes the decoded frame by its own time stamp. The current time then moves on
    // to the expected time of the next frame: at 25 per second, a frame at 0.08 s leaves it at
    // 0.12 s.
    m_CurrentTime = double(m_Demuxer.lastTimeStamp) / 1e9;
    if (info != nullptr)
        *info = {TimeToFrame(m_CurrentTime), m_Demuxer.lastTimeStamp, {1000000000, 1}};
    m_CurrentTime += 1.0 / m_FrameRate;
    return true;
}

bool VP8VideoMedia::DecodeFrame(Image* rgba, FrameInfo* info)
{
    vpx_image_t* video = nullptr;
    vpx_image_t* alpha = nullptr;
    if (!DecodeNext(&video, &alpha, info))
        return false;
    // Without an image the frame is still decoded and playback moves on, which lets a caller step
    // forward without paying for the conversion.
    if (rgba == nullptr)
        return true;
    const int32_t layout = m_Attributes.GetAlphaLayout();
    const bool split = layout == 1 || layout == 3;
    YUV420Planes planes;
    planes.y = video->planes[VPX_PLANE_Y];
    planes.u = video->planes[VPX_PLANE_U];
    planes.v = video->planes[VPX_PLANE_V];
    planes.yStride = video->stride[VPX_PLANE_Y];
    planes.uStride = video->stride[VPX_PLANE_U];
    planes.vStride = video->stride[VPX_PLANE_V];
    planes.destination = rgba->GetImageData();
    planes.destinationStride = rgba->GetRowBytes();
    // A split picture without a separate alpha image is converted at half the decoded width, as
    // the other half carries alpha. Width and height are also limited to the target image.
    planes.width = std::min(rgba->GetWidth(), split && alpha == nullptr ? int32_t(video->d_w) / 2 : int32_t(video->d_w));
    planes.height = std::min(rgba->GetHeight(), int32_t(video->d_h));
    if (alpha != nullptr)
    {
        // The alpha stream is an ordinary VP8 picture whose luma plane holds the alpha values; its
        // chroma is not used.
        planes.a = alpha->planes[VPX_PLANE_Y];
        planes.aStride = alpha->stride[VPX_PLANE_Y];
        planes.hasAlpha = planes.alphaPlane = true;
    }
    else if (split)
        planes.hasAlpha = true;
    VideoYUV420Convert::ConvertToRGBA(planes);
    return true;
}

bool VP8VideoMedia::DecodeFrameYUV(Image* y, Image* u, Image* v, FrameInfo* info)
{
    vpx_image_t* video = nullptr;
    vpx_image_t* alpha = nullptr;
    if (!DecodeNext(&video, &alpha, info))
        return false;
    if (y == nullptr || u == nullptr || v == nullptr)
        return true;
    const int32_t width = int32_t(video->d_w);
    const int32_t height = int32_t(video->d_h);
    CopyPlane(video->planes[VPX_PLANE_Y], video->stride[VPX_PLANE_Y], width, height, y, 0);
    // Chroma planes have half the size, rounded up, so a picture 5 pixels wide has 3 chroma
    // columns.
    CopyPlane(video->planes[VPX_PLANE_U], video->stride[VPX_PLANE_U], (width + 1) / 2, (height + 1) / 2, u, 0);
    CopyPlane(video->planes[VPX_PLANE_V], video->stride[VPX_PLANE_V], (width + 1) / 2, (height + 1) / 2, v, 0);
    // Alpha goes into the luma image, to the right of the picture. The Y image has to be twice as
    // wide to take all of it; at exactly the picture's width, CopyPlane copies nothing.
    if (alpha != nullptr)
        CopyPlane(alpha->planes[VPX_PLANE_Y], alpha->stride[VPX_PLANE_Y], width, height, y, width);
    return true;
}

bool VP8VideoMedia::SeekToFrame(uint64_t frame)
{
    return SeekToTime(FrameToTime(int64_t(frame)), 0.0);
}

// Positions playback so that the next decoded frame is the target, or one up to tolerance seconds
// earlier. It looks for a cue to start from and decodes forward if the cue lies before the target.
bool VP8VideoMedia::SeekToTime(double time, double tolerance)
{
    const int64_t target = TimeToFrame(time);
    if (m_Mode != 'r' || !m_Open || target < 0 || target >= m_FrameCount)
        return false;
    // The current time already names the frame that decodes next, so nothing has to move.
    if (target == TimeToFrame(m_CurrentTime))
        return true;
    if (m_Demuxer.cues.empty())
        return false;
    const int64_t t = ClampToInt64(time * 1e9);
    // The last cue of the video track at or before t.
    const VP8Demuxer::Cue* cue = nullptr;
    // The loop does not stop at the first match, so the latest entry in list order wins. With cues
    // at 0, 2 and 4 s, a target of 3 s selects the one at 2 s.
    for (const VP8Demuxer::Cue& candidate : m_Demuxer.cues)
        if (candidate.track == uint64_t(m_Demuxer.videoTrack) && candidate.time <= t)
            cue = &candidate;
    if (cue == nullptr || cue->block >= m_Demuxer.blocks.size())
        return false;
    const int64_t k = m_Demuxer.blocks[cue->block].time;
    const int64_t keyFrame = TimeToFrame(double(k) / 1e9 + tolerance);
    const int64_t targetFrame = TimeToFrame(double(t) / 1e9);
    const int64_t currentFrame = TimeToFrame(m_CurrentTime);
    // Jumps to the cue when the target lies behind, the cue lies ahead or no decoding is needed;
    // otherwise decoding simply continues from here. At 3.5 s with a target of 5 s, a cue at 2 s
    // is ignored and one at 4 s is used. The current time is cut to whole seconds, so a cue at 3.2
    // s is also jumped to, at the cost of decoding some frames again.
    if (targetFrame < currentFrame || double(k) > std::floor(m_CurrentTime) * 1e9 || keyFrame >= targetFrame)
    {
        m_Demuxer.currentBlock = cue->block;
        m_Demuxer.frameIndex = 0;
    }
    dynamic_array<bool> enabled(kMemTempAlloc);
    SuspendAudio(enabled);
    if (keyFrame < targetFrame)
    {
        // Frames decode up to the one before the target (tolerance seconds earlier at most), compared
        // as frame numbers: the file's millisecond times would make a comparison of seconds land a
        // frame early. The current time is then the time of the frame that decodes next.
        const int64_t wanted = TimeToFrame(time - tolerance);
        vpx_image_t* video = nullptr;
        vpx_image_t* alpha = nullptr;
        while (ReadNextFrame() == 0 && DecodeCompressed(&video, &alpha))
        {
            m_CurrentTime = double(m_Demuxer.lastTimeStamp) / 1e9 + 1.0 / m_FrameRate;
            // Stops after the frame just before the wanted one: for frame 10, decoding frame 9
            // satisfies 10 < 9 + 2, and the next call delivers 10.
            if (wanted < TimeToFrame(double(m_Demuxer.lastTimeStamp) / 1e9) + 2)
                break;
        }
    }
    else if (m_Demuxer.currentBlock == cue->block)
        m_CurrentTime = double(k) / 1e9;
    ResumeAudio(enabled);
    return true;
}

// Each skipped frame is decoded in full, because later VP8 frames are predicted from earlier ones.
// Reaching the end of the file before count frames is still a success.
bool VP8VideoMedia::SkipFrames(uint64_t count)
{
    if (count == 0)
        return true;
    dynamic_array<bool> enabled(kMemTempAlloc);
    SuspendAudio(enabled);
    for (uint64_t i = 0; i < count; ++i)
    {
        const int result = ReadNextFrame();
        if (result == 1)
            break;
        vpx_image_t* video = nullptr;
        vpx_image_t* alpha = nullptr;
        if (result != 0 || !DecodeCompressed(&video, &alpha))
            return false;
        m_CurrentTime = double(m_Demuxer.lastTimeStamp) / 1e9 + 1.0 / m_FrameRate;
    }
    ResumeAudio(enabled);
    return true;
}

// Only the cursor, the clock and the audio state are reset. The video decoder is left as it is,
// since a VP8 stream begins with a key frame that needs no earlier picture.
bool VP8VideoMedia::Rewind()
{
    if (m_Mode != 'r' || !m_Open || m_Demuxer.videoTrack < 0)
        return false;
    m_Demuxer.currentBlock = 0;
    m_Demuxer.frameIndex = 0;
    m_CurrentTime = 0.0;
    for (VorbisTrack* track : m_Demuxer.audioTracks)
        if (track != nullptr)
        {
            vorbis_synthesis_restart(&track->dsp);
            track->samples.clear();
        }
    return true;
}

// Affects only blocks read from now on. An index out of range or an unusable track is ignored
// without notice.
void VP8VideoMedia::EnableAudioTrack(uint16_t track, bool enable)
{
    if (track < m_Demuxer.audioTracks.size() && m_Demuxer.audioTracks[track] != nullptr)
        m_Demuxer.audioTracks[track]->enabled = enable;
}

// The size of out on entry is the request, and an empty out asks for everything. With 1000 samples
// waiting, an out of 400 is filled and 600 remain, while an out of 2000 comes back with just 1000.
// Sizes count single floats, not samples per channel.
bool VP8VideoMedia::ReadAudio(uint16_t index, dynamic_array<float>& out)
{
    if (!m_Open || index >= m_Demuxer.audioTracks.size() || m_Demuxer.audioTracks[index] == nullptr)
        return false;
    dynamic_array<float>& samples = m_Demuxer.audioTracks[index]->samples;
    if (!out.empty() && out.size() < samples.size())
    {
        const size_t count = out.size();
        std::memcpy(out.data(), samples.data(), count * sizeof(float));
        // The remaining samples move to the front; source and destination may overlap, hence
        // memmove.
        std::memmove(samples.data(), samples.data() + count, (samples.size() - count) * sizeof(float));
        samples.resize_uninitialized(samples.size() - count);
        return true;
    }
    out.swap(samples);
    // After the swap, this buffer holds the caller's old contents, which must not be delivered as
    // audio later.
    samples.clear();
    return true;
}

void VP8VideoMedia::GetFrameRange(uint64_t& first, uint64_t& last)
{
    first = 0;
    // This is the frame count, so it lies one past the highest frame number SeekToTime accepts.
    last = uint64_t(m_FrameCount);
}

bool VP8VideoMedia::Close()
{
    // Closing a media that is not open succeeds and does nothing. A failed open needs no handling
    // here, as Fail has already released its parts.
    if (!m_Open)
        return true;
    Release();
    return true;
}

// Frees whatever exists and resets the state, so it serves a complete media as well as one whose
// opening stopped halfway, and may run repeatedly.
void VP8VideoMedia::Release()
{
    if (m_VideoDecoderReady)
        vpx_codec_destroy(&m_VideoDecoder);
    if (m_AlphaDecoderReady)
        vpx_codec_destroy(&m_AlphaDecoder);
    m_VideoDecoderReady = m_AlphaDecoderReady = false;
    for (VorbisTrack* track : m_Demuxer.audioTracks)
        DestroyVorbisTrack(track);
    m_Demuxer.audioTracks.clear();
    VZ_DELETE(m_Demuxer.reader, kMemVideo);
    // ReadNextFrame tests this pointer, so it has to be null once the reader is gone.
    m_Demuxer.reader = nullptr;
    m_Demuxer.blocks.clear();
    m_Demuxer.frames.clear();
    m_Demuxer.additional.clear();
    m_Demuxer.cues.clear();
    m_Demuxer.tracks.clear();
    m_Demuxer.currentBlock = 0;
    m_Demuxer.frameIndex = 0;
    m_Demuxer.videoTrack = -1;
    m_Demuxer.lastTimeStamp = 0;
    m_Attributes.CopyFrom(VP8MediaAttributes());
    m_CurrentTime = 0.0;
    // With a count of -1, no target frame is in range.
    m_FrameCount = -1;
    m_Open = false;
    m_Mode = 0;
}

VideoClipMedia* CreateVP8VideoMedia()
{
    // No pointer to the object is kept here, so releasing it is up to the caller.
    return VZ_NEW(VP8VideoMedia, kMemVideo)();
}
