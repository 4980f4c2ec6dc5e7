#pragma once
// A media for the video tests: numbered YUV frames of a set size at a set rate. Frame n has luma
// 16 + n (mod 220) everywhere and chroma 128, and its time stamp is n / rate seconds. Its open can
// be held until a test lets it go, to stand for an open that takes time.
#include <atomic>
#include "Modules/Video/Public/Base/SimpleMediaAttributes.h"
#include "Modules/Video/Public/Base/VideoClipMedia.h"

class NumberedVideoMedia : public VideoClipMedia
{
public:
    struct Settings
    {
        uint32_t width = 64;
        uint32_t height = 36;
        float frameRate = 25.0f;
        uint64_t frameCount = 250;
        bool openSucceeds = true;
        // 4: planes the GPU converts; 7: RGBA only.
        int32_t pixelFormat = 4;
    };
    static Settings& Next();
    // While held, opens wait; releasing lets them finish.
    static std::atomic<bool>& HoldOpen();
    static std::atomic<int32_t>& Opened();
    static std::atomic<int32_t>& Destroyed();
    // The constructor CreateVideoClipMedia uses for kind 4 while the scope lives.
    struct Scope
    {
        Scope();
        ~Scope();
    };

    NumberedVideoMedia();
    ~NumberedVideoMedia() override;

    SimpleMediaAttributes* GetAttributes() override { return &m_Attributes; }
    void EnableAudioTrack(uint16_t, bool) override {}
    bool ReadAudio(uint16_t, dynamic_array<float>&) override { return false; }
    bool SeekToTime(double time, double) override;
    bool SeekToFrame(uint64_t frame) override;
    uint64_t GetFrameCount() override { return m_Attributes.GetFrameCount(); }
    void GetFrameRange(uint64_t& first, uint64_t& last) override;
    const core::string& GetPath() const override { return m_Path; }
    using VideoClipMedia::Open;
    bool Open(const core::string& path, uint64_t offset, uint64_t size, char mode, SimpleMediaAttributes& attributes) override;
    bool Close() override { return true; }
    void CloseForRelease() override { Close(); }
    bool DecodeFrame(Image* rgba, FrameInfo* info) override;
    bool DecodeFrameYUV(Image* y, Image* u, Image* v, FrameInfo* info) override;
    bool Rewind() override;
    int64_t GetNextFrame() const { return m_Next.load(); }

private:
    bool NextFrame(FrameInfo* info);

    // Its attributes answer the pixel format of the settings.
    struct Attributes : SimpleMediaAttributes
    {
        int32_t pixelFormat = 4;
        int32_t GetPixelFormat() const override { return pixelFormat; }
    };
    Attributes m_Attributes;
    core::string m_Path;
    std::atomic<int64_t> m_Next{0};
    Settings m_Settings;
};

// Luma of frame n.
inline uint8_t NumberedFrameLuma(int64_t frame)
{
    return uint8_t(16 + frame % 220);
}

// The job system and the "Background Job" queue that clip playbacks use, made once.
void EnsureVideoPlaybackServices();
// The manager's end, the main-thread jobs it leaves run, and the decode materials freed.
void EndVideoPlayback();
