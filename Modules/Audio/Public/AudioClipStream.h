#pragma once
// A download as an audio clip plays from it, and the four file callbacks through which the kit
// reads a sound from such a download while it arrives.
#include <cstdint>
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Core/Containers/String.h"

class IWWWStream
{
public:
    virtual ~IWWWStream() = default;
    virtual void Retain() = 0;
    virtual void Release() = 0;
    virtual bool HasError() const = 0;
    virtual bool IsDone() const = 0;
    // Bracket every access to the data.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint32_t GetBytesDownloaded() const = 0;
    // 0..1.
    virtual float GetProgress() const = 0;
    virtual bool IsSizeKnown() const = 0;
    virtual uint32_t GetTotalSize() const = 0;
    virtual bool AreHeadersDone() const = 0;
    // The name the kit opens the stream by: the stream's address printed as "0x%p".
    core::string GetFMODName() const;
};

// The kit's file callbacks for a sound named by IWWWStream::GetFMODName. Open waits while the
// stream cannot tell its size, at most 5 s of the time manager's real time.
FMOD_RESULT WWWStreamOpen(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
FMOD_RESULT WWWStreamClose(void* handle, void* userdata);
FMOD_RESULT WWWStreamRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
FMOD_RESULT WWWStreamSeek(void* handle, unsigned int pos, void* userdata);

// Opens a kit sound on the stream through the four callbacks (the sound manager's opening, with
// the stream's name): the audio type, sample format, rate and channels suggested, streamed or
// in memory, compressed or decoded. Null without a sound system or when the kit cannot open it.
SoundHandle::Instance* CreateFMODSoundFromWWW(IWWWStream& stream, int32_t audioType, int32_t sampleFormat, int32_t frequency, int32_t channels,
                                              bool streamed, bool compressed, SampleClip* clip);
