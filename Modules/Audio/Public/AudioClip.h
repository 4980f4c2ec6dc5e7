#pragma once
// Audio clips: the asset that holds one sound's format, how its data loads (decompressed on load,
// compressed in memory, streamed) and the handle to the kit sound made from it. SampleClip owns
// the fields and the handle; AudioClip is the serialized asset over it.
#include <atomic>
#include <cstdint>
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

class SoundChannel;
class IWWWStream;

class SampleClip : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(SampleClip, NamedObject)

    enum LoadType : int32_t
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2,
    };

    explicit SampleClip(MemLabelId label);
    ~SampleClip() override;

    // Only the named part.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

    SoundHandle::LoadState GetLoadState() const { return m_Sound.GetLoadState(); }
    // Asked by the sound manager before the managed domain unloads.
    virtual void OnBeforeDomainUnload() {}
    // Releases the clip's handle when it refers to the same sound.
    void ReleaseSoundIfSame(const SoundHandle& sound);

    WeakPtr<SampleClip> GetWeakPtr() const { return WeakPtr<SampleClip>(m_WeakBlock); }
    const StreamedResource& GetResource() const { return m_Resource; }
    int32_t GetClipID() const { return m_ClipID; }
    const SoundHandle& GetSound() const { return m_Sound; }

    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    bool m_Ambisonic = false;
    float m_Length = 0.0f;
    int32_t m_LoadType = kDecompressOnLoad;
    SoundHandle m_Sound;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0;
    // Channels the sources have started on the clip.
    std::atomic<uint64_t> m_PlayCount{0};
    ListNode<SampleClip> m_ModifiedNode;

protected:
    // Clears the weak block's target and drops the clip's reference (once).
    void DropWeakBlock();

private:
    WeakPtr<SampleClip>::SharedData* m_WeakBlock;
    int32_t m_ClipID;
};

// The kit's sound type of a URL's extension (compared in lower case): ogg 14, mp2/mp3 13, wav 20,
// it 10, xm 21, s3m 17, mod 12, anything else 0.
int32_t GetAudioTypeFromExtension(const char* url);
// A type other than none and MPEG.
bool IsKnownNonMPEGAudioURL(const char* url);

class AudioClip : public SampleClip
{
    VZ_DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit AudioClip(MemLabelId label);
    ~AudioClip() override;

    void Teardown() override;
    // Integrates the sound the loading-side hook opened (mode flag 2), or reopens the sound of a
    // preloaded clip that does not stream.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The loading-side hook: on the thread that read the clip, opens the pending sound of a
    // preloaded clip that does not stream.
    void DidReloadFromFile() override;
    // The sound opened by the loading-side hook and not yet integrated.
    const SoundHandle::Instance* GetPendingInstance() const { return m_PendingInstance; }

    // What a clip made from a download or fed by script reader callbacks needs beyond the asset
    // fields; made on first need.
    struct LegacyData
    {
        LegacyData();
        int32_t audioType = 0;    // the kit sound type to suggest
        int32_t sampleFormat = 0; // the kit sample format of user sounds
        dynamic_array<uint8_t> queue;
        bool userPCM = false;                        // the sound is produced by the script reader callbacks
        int32_t lengthSamples = 0;                   // length of a user sound in sample frames
        bool userStream = true;                      // a user sound is opened as a stream
        IWWWStream* stream = nullptr;                // retained
        bool external = false;                       // the sound comes from the stream
        ScriptingDomainPtr domain = nullptr;         // the domain the reader callbacks run in
        ScriptingMethodPtr pcmReader = nullptr;      // fills a float buffer
        ScriptingMethodPtr positionSetter = nullptr; // told when the kit seeks
        bool streamed = false;                       // plays while downloading
        bool compressed = false;                     // stays compressed in memory
    };
    // Makes the clip play from a download: the audio type (0 takes it from the URL's extension),
    // whether it plays while downloading and whether it stays compressed. False, with the error
    // logged, when no type is known or a tracker module is asked to stream.
    bool InitStream(IWWWStream* stream, const char* url, bool streamed, bool compressed, int32_t audioType);
    // Makes the clip's sound come from its managed object's reader callbacks ("PCMReaderCallback",
    // "PCMSetPositionCallback"): lengthSamples frames of channels interleaved 32-bit floats at
    // frequency, opened as a stream (read as it plays) or read whole into memory now. The callbacks
    // run in the current managed domain. True when the clip has a sound.
    bool InitUserPCM(int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream);
    const LegacyData* GetLegacyData() const { return m_LegacyData; }
    // Takes size bytes from the front of the queued sample data; false while fewer are queued.
    bool GetQueuedAudioData(void** buffer, unsigned int size);
    // The kit's callbacks of a user sound: fill datalen bytes of 32-bit floats through the managed
    // reader, in requests of at most the script PCM buffer's length; the kit moved to a position.
    static FMOD_RESULT ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int datalen);
    static FMOD_RESULT ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int subsound, unsigned int position, FMOD_TIMEUNIT postype);
    // Before the managed domain unloads: forgets the domain; a clip fed by script readers releases
    // its sound and is destroyed.
    void OnBeforeDomainUnload() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    FMOD_MODE GetFMODMode() const;
    uint32_t GetInstanceFlags() const;
    void LoadFromResource();
    bool LoadSoundData();
    bool UnloadSoundData();
    // A channel of the clip's sound, delayed to startTime on the DSP clock when it is not 0.
    SoundChannel CreateChannel(bool paused, uint64_t startTime);
    float GetLength() const;
    int32_t GetCompressionFormat() const { return m_CompressionFormat; }
    void ReleaseSound();
    bool ReloadSound();
    SoundHandle CreateSound();
    // Leaves the modified-clip list and reads the clip again from its file when it is stored.
    void ReloadFromDisk();

private:
    // The clip's loop end (its length times its rate past the frames the kit skips) is a 32-bit
    // frame count: a stored rate or length that gives none is reported, naming the clip and the
    // field, and read as 0.
    void KeepStoredLengthInRange();
    // Destroys a pending sound that was never integrated.
    void DropPendingInstance();
    LegacyData& MakeLegacyData();

    LegacyData* m_LegacyData = nullptr;
    SoundHandle::Instance* m_PendingInstance = nullptr;
};

template<typename TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Transfer(m_Ambisonic, "m_Ambisonic");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        KeepStoredLengthInRange();
}
