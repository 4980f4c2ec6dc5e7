/*
 * Holds the clip's registration, its live count and the one place where a description is copied
 * into the stored fields. The channel-count list decides how many tracks a clip has, and the other
 * per-track lists are read against it.
 */
#include "Modules/Video/Public/VideoClip.h"
#include <atomic>
#include "Runtime/BaseClasses/ObjectDefines.h"

VZ_DEFINE_OBJECT_CLASS(VideoClip)
VZ_IMPLEMENT_OBJECT_SERIALIZE(VideoClip)

namespace
{
// Atomic, so constructors and destructors on different threads cannot lose a count.
std::atomic<int32_t> s_LiveClips{0};
}

VideoClip::VideoClip(MemLabelId label)
    : NamedObject(label)
{
    ++s_LiveClips;
}

VideoClip::~VideoClip()
{
    --s_LiveClips;
}

int32_t VideoClip::GetLiveClipCount()
{
    return s_LiveClips.load();
}

void VideoClip::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<VideoClip>(row, false));
}

uint16_t VideoClip::GetAudioChannelCount(uint16_t track) const
{
    // A track past the end answers 0: with two tracks, index 2 gives 0 channels.
    return track < m_AudioChannelCount.size() ? m_AudioChannelCount[track] : 0;
}

uint32_t VideoClip::GetAudioSampleRate(uint16_t track) const
{
    return track < m_AudioSampleRate.size() ? m_AudioSampleRate[track] : 0;
}

void VideoClip::SetDescription(const Description& description)
{
    m_Width = m_ProxyWidth = description.width;
    m_Height = m_ProxyHeight = description.height;
    m_PixelAspecRatioNum = description.pixelAspectNumerator;
    m_PixelAspecRatioDen = description.pixelAspectDenominator;
    m_FrameRate = description.frameRate;
    m_FrameCount = description.frameCount;
    m_Format = description.format;
    m_AudioChannelCount = description.audioChannelCounts;
    m_AudioSampleRate = description.audioSampleRates;
    m_AudioLanguage = description.audioLanguages;
    // GetAudioLanguage indexes without a bounds check, so the list must be as long as the track
    // count. Two channel counts and no languages give two empty strings.
    m_AudioLanguage.resize_initialized(m_AudioChannelCount.size());
}
