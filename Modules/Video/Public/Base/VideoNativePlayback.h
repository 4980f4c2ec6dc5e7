#pragma once
// The base of the platform playbacks: a playback whose media is decoded by the platform, with a
// presentation clock that follows the playback's own time and speed.
#include "Modules/Video/Public/Base/VideoPlayback.h"
#include "Modules/Video/Public/Base/VideoPresentationClock.h"

class VideoNativePlayback : public VideoPlayback
{
public:
    explicit VideoNativePlayback(const core::string& path)
        : m_Path(path)
        , m_Clock(*this)
    {
    }

    VideoPresentationClock* GetPresentationClock() override { return &m_Clock; }
    const core::string& GetPath() const { return m_Path; }

private:
    // Presentation time and rate come from GetTime and GetPlaybackSpeed.
    class Clock : public VideoPresentationClock
    {
    public:
        explicit Clock(VideoPlayback& owner)
            : m_Owner(owner)
        {
        }
        double GetPresentationTime() override { return m_Owner.GetTime(); }
        double GetRate() override { return m_Owner.GetPlaybackSpeed(); }

    private:
        VideoPlayback& m_Owner;
    };

    core::string m_Path;
    Clock m_Clock;
};
