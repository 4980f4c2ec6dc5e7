#pragma once
// The description of one video stream that a media fills when it opens: frame size, visible
// rectangle, pixel aspect ratio, frame rate, frame count, alpha layout and audio tracks. The same
// record carries the caller's wishes into the open: the requested pixel layout (in the alpha
// layout) and the split-alpha flag. The reserved values are copied along and used by nobody.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

// One audio track of a stream.
struct AudioTrackInfo
{
    uint16_t channelCount = 0;
    uint32_t sampleRate = 0;
    core::string language;
};

// Pixel layouts requested through the alpha layout on input to an open.
enum VideoRequestedPixelLayout : int32_t
{
    kVideoPixelLayoutNone = 0,
    kVideoPixelLayoutRenderTextureNoAlpha = 2,
    kVideoPixelLayoutSplitAlpha = 3,
};

class SimpleMediaAttributes
{
public:
    SimpleMediaAttributes();
    virtual ~SimpleMediaAttributes();
    SimpleMediaAttributes(const SimpleMediaAttributes&) = delete;
    SimpleMediaAttributes& operator=(const SimpleMediaAttributes&) = delete;

    // Every field through the source's getters and this object's setters; the pixel format is the
    // class's own and is not copied.
    virtual void CopyFrom(const SimpleMediaAttributes& source);
    // A new object of the same class under the label, a copy of this one.
    virtual SimpleMediaAttributes* Clone(MemLabelId label) const;

    virtual int32_t GetReserved1() const { return m_Reserved1; }
    virtual void SetReserved1(int32_t value) { m_Reserved1 = value; }
    virtual void GetSize(uint32_t& width, uint32_t& height) const;
    // Also makes the display rectangle (0, 0, width, height).
    virtual void SetSize(uint32_t width, uint32_t height);
    virtual void GetDisplayRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;
    virtual void SetDisplayRect(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void GetPixelAspectRatio(uint32_t& numerator, uint32_t& denominator) const;
    virtual void SetPixelAspectRatio(uint32_t numerator, uint32_t denominator);
    virtual float GetFrameRate() const { return float(m_FrameRate); }
    virtual void SetFrameRate(float rate) { m_FrameRate = rate; }
    // The pixel layout of the frames a media of this class delivers: 7 here.
    virtual int32_t GetPixelFormat() const { return 7; }
    virtual int32_t GetReserved2() const { return m_Reserved2; }
    virtual void SetReserved2(int32_t value) { m_Reserved2 = value; }
    // A media may settle its count on its decode job while the main thread reads it.
    virtual uint64_t GetFrameCount() const { return m_FrameCount.load(std::memory_order_relaxed); }
    virtual void SetFrameCount(uint64_t count) { m_FrameCount.store(count, std::memory_order_relaxed); }
    virtual int32_t GetAlphaLayout() const { return m_AlphaLayout; }
    virtual void SetAlphaLayout(int32_t layout) { m_AlphaLayout = layout; }
    virtual void SetSplitAlpha(int32_t splitAlpha) { m_SplitAlpha = splitAlpha; }
    virtual int32_t GetSplitAlpha() const { return m_SplitAlpha; }
    virtual int32_t GetReserved3() const { return m_Reserved3; }
    virtual void SetReserved3(int32_t value) { m_Reserved3 = value; }
    virtual int32_t GetReserved4() const { return m_Reserved4; }
    virtual void SetReserved4(int32_t value) { m_Reserved4 = value; }
    // New tracks are {0, 0, ""}; surplus ones are destroyed.
    virtual void SetAudioTrackCount(uint16_t count);
    virtual uint16_t GetAudioTrackCount() const { return uint16_t(m_AudioTracks.size()); }
    // Per-track accessors ignore a track out of range on writing and answer 0 or "" on reading.
    virtual void SetAudioChannelCount(uint16_t track, uint16_t count);
    virtual uint16_t GetAudioChannelCount(uint16_t track) const;
    virtual void SetAudioSampleRate(uint16_t track, uint32_t rate);
    virtual uint32_t GetAudioSampleRate(uint16_t track) const;
    virtual void SetAudioLanguage(uint16_t track, const core::string& language);
    virtual core::string GetAudioLanguage(uint16_t track) const;
    virtual void SetReserved5(int32_t value) { m_Reserved5 = value; }
    virtual int32_t GetReserved5() const { return m_Reserved5; }

protected:
    // Construction of the copy Clone returns; classes that refine the record override it.
    virtual SimpleMediaAttributes* NewOfSameClass(MemLabelId label) const;

private:
    int32_t m_Reserved1 = 0;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    int32_t m_DisplayRect[4] = {-1, -1, -1, -1};
    uint32_t m_PixelAspectRatio[2] = {1, 1};
    double m_FrameRate = 0.0;
    int32_t m_Reserved2 = 0;
    std::atomic<uint64_t> m_FrameCount{0};
    int32_t m_AlphaLayout = 0;
    int32_t m_SplitAlpha = 1;
    int32_t m_Reserved3 = 1;
    int32_t m_Reserved4 = 2;
    dynamic_array<AudioTrackInfo> m_AudioTracks;
    int32_t m_Reserved5 = 9;
};
