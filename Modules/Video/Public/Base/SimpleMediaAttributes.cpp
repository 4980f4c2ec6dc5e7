/*
 * Keeps the stream description in plain fields behind virtual accessors and copies one record into
 * another through them. Clone takes an empty object from NewOfSameClass and lets CopyFrom fill it,
 * so a derived class takes part by overriding either one. Two orders matter: setting the size
 * overwrites the display rectangle, and the audio setters write just to tracks that already exist.
 * The frame count is atomic; the other fields have no protection of their own.
 */
#include "Modules/Video/Public/Base/SimpleMediaAttributes.h"
#include "Runtime/Allocator/MemoryManager.h"

SimpleMediaAttributes::SimpleMediaAttributes()
    : m_AudioTracks(kMemVideo)
{
}

SimpleMediaAttributes::~SimpleMediaAttributes() = default;

// Reads through the source's virtual getters and writes through this object's virtual setters, so
// overrides on both sides take effect.
void SimpleMediaAttributes::CopyFrom(const SimpleMediaAttributes& source)
{
    SetReserved1(source.GetReserved1());
    uint32_t width = 0;
    uint32_t height = 0;
    source.GetSize(width, height);
    SetSize(width, height);
    int32_t rect[4];
    source.GetDisplayRect(rect[0], rect[1], rect[2], rect[3]);
    // Has to follow SetSize, which has just replaced the rectangle with the full frame. An
    // untouched source holds -1 in all four places: SetSize(0, 0) makes the copy's rectangle (0,
    // 0, 0, 0), and this call brings the -1 values back.
    SetDisplayRect(rect[0], rect[1], rect[2], rect[3]);
    uint32_t numerator = 1;
    uint32_t denominator = 1;
    source.GetPixelAspectRatio(numerator, denominator);
    SetPixelAspectRatio(numerator, denominator);
    SetFrameRate(source.GetFrameRate());
    SetReserved2(source.GetReserved2());
    SetFrameCount(source.GetFrameCount());
    SetAlphaLayout(source.GetAlphaLayout());
    SetSplitAlpha(source.GetSplitAlpha());
    SetReserved3(source.GetReserved3());
    SetReserved4(source.GetReserved4());
    SetReserved5(source.GetReserved5());
    const uint16_t tracks = source.GetAudioTrackCount();
    // The tracks must exist before the loop runs, because the per-track setters drop writes to an
    // index at or beyond the count.
    SetAudioTrackCount(tracks);
    for (uint16_t track = 0; track < tracks; ++track)
    {
        SetAudioChannelCount(track, source.GetAudioChannelCount(track));
        SetAudioSampleRate(track, source.GetAudioSampleRate(track));
        SetAudioLanguage(track, source.GetAudioLanguage(track));
    }
}

SimpleMediaAttributes* SimpleMediaAttributes::NewOfSameClass(MemLabelId label) const
{
    return VZ_NEW(SimpleMediaAttributes, label)();
}

// The caller owns the result. The label covers the object itself; its track array is set up under
// kMemVideo by the constructor.
SimpleMediaAttributes* SimpleMediaAttributes::Clone(MemLabelId label) const
{
    SimpleMediaAttributes* copy = NewOfSameClass(label);
    copy->CopyFrom(*this);
    return copy;
}

void SimpleMediaAttributes::GetSize(uint32_t& width, uint32_t& height) const
{
    width = m_Width;
    height = m_Height;
}

void SimpleMediaAttributes::SetSize(uint32_t width, uint32_t height)
{
    m_Width = width;
    m_Height = height;
    // A smaller visible area therefore has to be set after the size: SetSize(1920, 1088) shows the
    // whole frame until SetDisplayRect(0, 0, 1920, 1080) trims it.
    SetDisplayRect(0, 0, int32_t(width), int32_t(height));
}

void SimpleMediaAttributes::GetDisplayRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const
{
    x = m_DisplayRect[0];
    y = m_DisplayRect[1];
    width = m_DisplayRect[2];
    height = m_DisplayRect[3];
}

void SimpleMediaAttributes::SetDisplayRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_DisplayRect[0] = x;
    m_DisplayRect[1] = y;
    m_DisplayRect[2] = width;
    m_DisplayRect[3] = height;
}

void SimpleMediaAttributes::GetPixelAspectRatio(uint32_t& numerator, uint32_t& denominator) const
{
    numerator = m_PixelAspectRatio[0];
    denominator = m_PixelAspectRatio[1];
}

void SimpleMediaAttributes::SetPixelAspectRatio(uint32_t numerator, uint32_t denominator)
{
    m_PixelAspectRatio[0] = numerator;
    m_PixelAspectRatio[1] = denominator;
}

void SimpleMediaAttributes::SetAudioTrackCount(uint16_t count)
{
    m_AudioTracks.resize_initialized(count);
}

void SimpleMediaAttributes::SetAudioChannelCount(uint16_t track, uint16_t count)
{
    if (track < m_AudioTracks.size())
        m_AudioTracks[track].channelCount = count;
}

uint16_t SimpleMediaAttributes::GetAudioChannelCount(uint16_t track) const
{
    return track < m_AudioTracks.size() ? m_AudioTracks[track].channelCount : 0;
}

void SimpleMediaAttributes::SetAudioSampleRate(uint16_t track, uint32_t rate)
{
    if (track < m_AudioTracks.size())
        m_AudioTracks[track].sampleRate = rate;
}

uint32_t SimpleMediaAttributes::GetAudioSampleRate(uint16_t track) const
{
    return track < m_AudioTracks.size() ? m_AudioTracks[track].sampleRate : 0;
}

void SimpleMediaAttributes::SetAudioLanguage(uint16_t track, const core::string& language)
{
    if (track < m_AudioTracks.size())
        m_AudioTracks[track].language = language;
}

core::string SimpleMediaAttributes::GetAudioLanguage(uint16_t track) const
{
    return track < m_AudioTracks.size() ? m_AudioTracks[track].language : core::string(kMemString);
}
