/*
 * Builds a WebM file in memory from the inside out: the small Put functions each append one
 * complete element to a byte buffer, and a parent is wrapped only when its children are finished,
 * because its size stands before its content. The setters and AddFrame just store tracks and
 * frames; Finish turns that stored state into bytes without changing it. Track numbers are not
 * stored with the tracks but follow from the layout, so the caller's numbers in AddFrame have to
 * match the numbering Finish gives out.
 */
#include "Tools/MediaWriter/WebMWriter.h"
#include <algorithm>
#include <cstring>

namespace mediawriter
{
namespace
{
// Writes the id's bytes from the highest nonzero one down; ids already contain their own length
// marker. 0x4286 gives 42 86, and a zero byte inside an id is kept because the shifted value still
// holds the bytes above it.
void PutId(Bytes& out, uint32_t id)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((id >> shift) != 0)
            out.push_back(uint8_t(id >> shift));
}

// Sizes in eight bytes: every size fits, and an element's size is known when it is written.
void PutSize(Bytes& out, uint64_t size)
{
    // The leading 0x01 marks an eight-byte size, leaving 56 bits in the seven bytes below: size 5
    // becomes 01 00 00 00 00 00 00 05.
    out.push_back(0x01);
    for (int shift = 48; shift >= 0; shift -= 8)
        out.push_back(uint8_t(size >> shift));
}

// The body is copied, so it must be complete here; later changes to it do not reach the output.
void PutElement(Bytes& out, uint32_t id, const Bytes& body)
{
    PutId(out, id);
    PutSize(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

void PutUInt(Bytes& out, uint32_t id, uint64_t value)
{
    Bytes body;
    // Zero still takes one byte. The limit of 8 also keeps the shift below 64 bits. 1000000 is
    // 0x0F4240 and takes three bytes.
    int bytes = 1;
    while (bytes < 8 && (value >> (8 * bytes)) != 0)
        ++bytes;
    for (int i = bytes - 1; i >= 0; --i)
        body.push_back(uint8_t(value >> (8 * i)));
    PutElement(out, id, body);
}

// Always the eight-byte form. Shifting the copied bits gives big-endian output whatever the host's
// byte order.
void PutFloat(Bytes& out, uint32_t id, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    Bytes body;
    for (int i = 7; i >= 0; --i)
        body.push_back(uint8_t(bits >> (8 * i)));
    PutElement(out, id, body);
}

void PutString(Bytes& out, uint32_t id, const std::string& value)
{
    PutElement(out, id, Bytes(value.begin(), value.end()));
}

// Track number (one-byte form), time relative to the cluster, flags, the frame.
Bytes BlockBody(uint32_t track, int16_t relative, uint8_t flags, const Bytes& data)
{
    // Four header bytes come before the frame. The 0x80 bit marks a one-byte track number, so
    // track 1 is written as 0x81 and numbers have to stay below 127.
    Bytes body(4 + data.size());
    body[0] = uint8_t(0x80 | track);
    body[1] = uint8_t(uint16_t(relative) >> 8);
    body[2] = uint8_t(relative);
    body[3] = flags;
    std::copy(data.begin(), data.end(), body.begin() + 4);
    return body;
}
} // namespace

void WebMWriter::SetVideoTrack(const WebMVideoTrack& track)
{
    m_HasVideo = true;
    m_Video = track;
}

void WebMWriter::AddAudioTrack(const WebMAudioTrack& track)
{
    m_Audio.push_back(track);
}

// The frame is copied, so the caller may reuse its buffers. Calls need not be in time order, since
// Finish sorts.
void WebMWriter::AddFrame(uint32_t track, int64_t timeMs, const Bytes& data, bool keyFrame, const Bytes& alpha)
{
    m_Frames.push_back({track, timeMs, data, keyFrame, alpha});
}

Bytes WebMWriter::Finish(double durationMs, bool writeCues) const
{
    Bytes file;
    Bytes header;
    PutUInt(header, 0x4286, 1);
    PutUInt(header, 0x42F7, 1);
    // The longest id is four bytes and the longest size eight, matching what PutId and PutSize can
    // write.
    PutUInt(header, 0x42F2, 4);
    PutUInt(header, 0x42F3, 8);
    PutString(header, 0x4282, "webm");
    PutUInt(header, 0x4287, 4);
    PutUInt(header, 0x4285, 2);
    PutElement(file, 0x1A45DFA3, header);

    Bytes segment;
    Bytes info;
    // The scale is nanoseconds per tick; one million makes a tick 1 ms, so frame times go in
    // unconverted.
    PutUInt(info, 0x2AD7B1, 1000000);
    if (durationMs > 0.0)
        PutFloat(info, 0x4489, durationMs);
    PutString(info, 0x4D80, "MediaWriter");
    PutString(info, 0x5741, "MediaWriter");
    PutElement(segment, 0x1549A966, info);

    Bytes tracks;
    uint32_t number = 1;
    if (m_HasVideo)
    {
        Bytes entry;
        PutUInt(entry, 0xD7, number);
        PutUInt(entry, 0x73C5, number);
        PutUInt(entry, 0x83, 1);
        PutString(entry, 0x86, m_Video.codecId);
        if (m_Video.defaultDurationNs != 0)
            PutUInt(entry, 0x23E383, m_Video.defaultDurationNs);
        Bytes video;
        PutUInt(video, 0xB0, m_Video.width);
        PutUInt(video, 0xBA, m_Video.height);
        if (m_Video.displayWidth != 0)
            PutUInt(video, 0x54B0, m_Video.displayWidth);
        if (m_Video.displayHeight != 0)
            PutUInt(video, 0x54BA, m_Video.displayHeight);
        if (m_Video.alphaMode != 0)
            PutUInt(video, 0x53C0, m_Video.alphaMode);
        if (m_Video.frameRate > 0.0)
            PutFloat(video, 0x2383E3, m_Video.frameRate);
        PutElement(entry, 0xE0, video);
        PutElement(tracks, 0xAE, entry);
    }
    for (const WebMAudioTrack& track : m_Audio)
    {
        // Counting up before use keeps number 1 for video even when there is none, so the first
        // audio track is always 2.
        ++number;
        Bytes entry;
        PutUInt(entry, 0xD7, number);
        PutUInt(entry, 0x73C5, number);
        PutUInt(entry, 0x83, 2);
        PutString(entry, 0x86, track.codecId);
        if (!track.language.empty())
            PutString(entry, 0x22B59C, track.language);
        if (!track.codecPrivate.empty())
            PutElement(entry, 0x63A2, track.codecPrivate);
        Bytes audio;
        PutFloat(audio, 0xB5, track.sampleRate);
        PutUInt(audio, 0x9F, track.channels);
        PutElement(entry, 0xE1, audio);
        PutElement(tracks, 0xAE, entry);
    }
    PutElement(segment, 0x1654AE6B, tracks);

    // Frames in time order, video before audio at equal times; a cluster starts at every video
    // key frame (and after 30 s, the reach of a block's relative time).
    std::vector<const Frame*> ordered;
    for (const Frame& frame : m_Frames)
        ordered.push_back(&frame);
    // Only times are compared; the stable sort keeps frames of equal time in the order AddFrame
    // received them.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Frame* a, const Frame* b) { return a->timeMs < b->timeMs; });
    struct CueEntry
    {
        int64_t time;
        uint64_t position;
    };
    std::vector<CueEntry> cues;
    Bytes cluster;
    int64_t clusterTime = 0;
    bool clusterOpen = false;
    auto closeCluster = [&]() {
        if (clusterOpen)
            PutElement(segment, 0x1F43B675, cluster);
        cluster.clear();
        clusterOpen = false;
    };
    for (const Frame* frame : ordered)
    {
        const bool videoKey = m_HasVideo && frame->track == 1 && frame->keyFrame;
        // Sorted input keeps the relative time from being negative, and the limit keeps it inside
        // 16 signed bits: with a cluster at 0, a frame at 30000 still joins it and one at 30001
        // opens the next.
        if (!clusterOpen || videoKey || frame->timeMs - clusterTime > 30000)
        {
            closeCluster();
            clusterTime = frame->timeMs;
            clusterOpen = true;
            // The previous cluster must already be in the segment here: its size is then the
            // offset, from the start of the segment's content, at which the new cluster will
            // begin.
            if (videoKey)
                cues.push_back({clusterTime, segment.size()});
            PutUInt(cluster, 0xE7, uint64_t(clusterTime));
        }
        const int16_t relative = int16_t(frame->timeMs - clusterTime);
        if (frame->alpha.empty())
            PutElement(cluster, 0xA3, BlockBody(frame->track, relative, frame->keyFrame ? 0x80 : 0x00, frame->data));
        else
        {
            // A SimpleBlock has no room for additions, so a frame with alpha becomes a group: the
            // block itself, then the alpha data nested under addition id 1.
            Bytes group;
            PutElement(group, 0xA1, BlockBody(frame->track, relative, 0x00, frame->data));
            Bytes more;
            PutUInt(more, 0xEE, 1);
            PutElement(more, 0xA5, frame->alpha);
            Bytes additions;
            PutElement(additions, 0xA6, more);
            PutElement(group, 0x75A1, additions);
            PutElement(cluster, 0xA0, group);
        }
    }
    // No later frame closes the last cluster; without this call its frames would be lost.
    closeCluster();
    if (writeCues && m_HasVideo)
    {
        // Cues follow the clusters because their positions are known only once the clusters are
        // laid out.
        Bytes cueElement;
        for (const CueEntry& cue : cues)
        {
            Bytes point;
            PutUInt(point, 0xB3, uint64_t(cue.time));
            Bytes positions;
            PutUInt(positions, 0xF7, 1);
            PutUInt(positions, 0xF1, cue.position);
            PutElement(point, 0xB7, positions);
            PutElement(cueElement, 0xBB, point);
        }
        PutElement(segment, 0x1C53BB6B, cueElement);
    }
    PutElement(file, 0x18538067, segment);
    return file;
}

Bytes VorbisCodecPrivate(const Bytes& identification, const Bytes& comment, const Bytes& setup)
{
    Bytes out;
    // The first byte is the packet count minus one. Only the first two sizes are written; the
    // setup packet is whatever remains.
    out.push_back(2);
    for (const Bytes* packet : {&identification, &comment})
    {
        size_t size = packet->size();
        // A size is a run of 255s ended by a smaller byte: 300 becomes 255 45, and exactly 255
        // becomes 255 0, so the final byte is needed even when it is zero.
        while (size >= 255)
        {
            out.push_back(255);
            size -= 255;
        }
        out.push_back(uint8_t(size));
    }
    for (const Bytes* packet : {&identification, &comment, &setup})
        out.insert(out.end(), packet->begin(), packet->end());
    return out;
}
} // namespace mediawriter
