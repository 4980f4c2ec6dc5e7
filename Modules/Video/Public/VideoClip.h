#pragma once
// A video stored in the built data: its size, frame rate and count, audio tracks and the byte
// range of the resource file that holds it. It decodes nothing itself; a player hands this
// description to the playback manager when it prepares.
#include <cstdint>
#include "Modules/Video/Public/Base/VideoPlayback.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/File/StreamedResource.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

class VideoClip : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(VideoClip, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    // Fields the editor hides carry this meta flag.
    static constexpr int32_t kHideInEditorFlag = 0x1;

    explicit VideoClip(MemLabelId label);
    ~VideoClip() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Clips alive in the process; counted, never read by the engine.
    static int32_t GetLiveClipCount();

    const core::string& GetOriginalPath() const { return m_OriginalPath; }
    uint32_t GetProxyWidth() const { return m_ProxyWidth; }
    uint32_t GetProxyHeight() const { return m_ProxyHeight; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    uint32_t GetPixelAspectRatioNumerator() const { return m_PixelAspecRatioNum; }
    uint32_t GetPixelAspectRatioDenominator() const { return m_PixelAspecRatioDen; }
    double GetFrameRate() const { return m_FrameRate; }
    uint64_t GetFrameCount() const { return m_FrameCount; }
    VideoMediaKind GetFormat() const { return m_Format; }
    // The clip's audio track count is the size of its channel-count list.
    uint16_t GetAudioTrackCount() const { return uint16_t(m_AudioChannelCount.size()); }
    uint16_t GetAudioChannelCount(uint16_t track) const;
    uint32_t GetAudioSampleRate(uint16_t track) const;
    const core::string& GetAudioLanguage(uint16_t track) const { return m_AudioLanguage[track]; }
    const StreamedResource& GetExternalResource() const { return m_ExternalResources; }
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    bool IsSRGB() const { return m_sRGB; }

    // What the data builder reads from a clip's file.
    struct Description
    {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t pixelAspectNumerator = 1;
        uint32_t pixelAspectDenominator = 1;
        double frameRate = 0.0;
        uint64_t frameCount = 0;
        VideoMediaKind format = kVideoMediaKindDetect;
        dynamic_array<uint16_t> audioChannelCounts;
        dynamic_array<uint32_t> audioSampleRates;
        // Per track; missing entries are empty.
        dynamic_array<core::string> audioLanguages;
    };
    void SetDescription(const Description& description);
    void SetOriginalPath(const core::string& path) { m_OriginalPath = path; }
    void SetExternalResource(const StreamedResource& resource) { m_ExternalResources = resource; }

private:
    core::string m_OriginalPath;
    uint32_t m_ProxyWidth = 0;
    uint32_t m_ProxyHeight = 0;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint32_t m_PixelAspecRatioNum = 1;
    uint32_t m_PixelAspecRatioDen = 1;
    double m_FrameRate = 0.0;
    uint64_t m_FrameCount = 0;
    VideoMediaKind m_Format = kVideoMediaKindDetect;
    dynamic_array<uint16_t> m_AudioChannelCount;
    dynamic_array<uint32_t> m_AudioSampleRate;
    dynamic_array<core::string> m_AudioLanguage;
    StreamedResource m_ExternalResources;
    bool m_HasSplitAlpha = false;
    bool m_sRGB = true;
};

template<typename TransferFunction>
void VideoClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_OriginalPath, "m_OriginalPath", kHideInEditorFlag);
    transfer.Align();
    transfer.Transfer(m_ProxyWidth, "m_ProxyWidth", kHideInEditorFlag);
    transfer.Transfer(m_ProxyHeight, "m_ProxyHeight", kHideInEditorFlag);
    transfer.Transfer(m_Width, "Width", kHideInEditorFlag);
    transfer.Transfer(m_Height, "Height", kHideInEditorFlag);
    transfer.Transfer(m_PixelAspecRatioNum, "m_PixelAspecRatioNum", kHideInEditorFlag);
    transfer.Transfer(m_PixelAspecRatioDen, "m_PixelAspecRatioDen", kHideInEditorFlag);
    transfer.Transfer(m_FrameRate, "m_FrameRate", kHideInEditorFlag);
    transfer.Transfer(m_FrameCount, "m_FrameCount", kHideInEditorFlag);
    int32_t format = int32_t(m_Format);
    transfer.Transfer(format, "m_Format", kHideInEditorFlag);
    m_Format = VideoMediaKind(format);
    // Each list is aligned as an array and again as a field.
    transfer.Transfer(m_AudioChannelCount, "m_AudioChannelCount", kHideInEditorFlag);
    transfer.Align();
    transfer.Align();
    transfer.Transfer(m_AudioSampleRate, "m_AudioSampleRate", kHideInEditorFlag);
    transfer.Align();
    transfer.Align();
    transfer.Transfer(m_AudioLanguage, "m_AudioLanguage", kHideInEditorFlag);
    transfer.Align();
    transfer.Align();
    transfer.Transfer(m_ExternalResources, "m_ExternalResources");
    transfer.Transfer(m_HasSplitAlpha, "m_HasSplitAlpha");
    transfer.Transfer(m_sRGB, "m_sRGB", kHideInEditorFlag);
    transfer.Align();
}
