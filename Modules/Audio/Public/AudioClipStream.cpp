/*
 * Lets the audio kit open, read and seek a sound inside a download that may still be arriving.
 * CreateFMODSoundFromWWW hands the kit the stream's address as a printed name; WWWStreamOpen turns
 * the name back into the stream, waits for its size and allocates a StreamFile, which reads and
 * seeks receive as userdata until WWWStreamClose frees it. Bytes are copied under the stream's
 * lock. No reference is taken on the stream here, so the caller must keep it alive while the sound
 * is open.
 */
#include "Modules/Audio/Public/AudioClipStream.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/Host/Host.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Where the kit reads: the stream and the position in it.
struct StreamFile
{
    IWWWStream* stream;
    uint32_t position;
    uint32_t size;
};

double RealTimeSinceStartup()
{
    // Without a time manager the host clock is used; the open's wait needs only differences
    // between readings, so the clock's origin does not matter.
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRealtimeSinceStartup() : HostClockNow();
}

// Scope guard: the destructor unlocks on each return path, so an early error return cannot leave
// the stream locked.
struct StreamLock
{
    explicit StreamLock(IWWWStream& stream)
        : m_Stream(stream)
    {
        m_Stream.Lock();
    }
    ~StreamLock() { m_Stream.Unlock(); }
    IWWWStream& m_Stream;
};
}

core::string IWWWStream::GetFMODName() const
{
    char name[32];
    // WWWStreamOpen parses with the same format, so the two must change together. Where %p prints
    // its own 0x the prefix is doubled, and the parse reads it back the same way.
    std::snprintf(name, sizeof(name), "0x%p", static_cast<const void*>(this));
    return core::string(name);
}

FMOD_RESULT WWWStreamOpen(const char* name, int, unsigned int* filesize, void** handle, void** userdata)
{
    void* parsed = nullptr;
    if (name == nullptr || std::sscanf(name, "0x%p", &parsed) != 1 || parsed == nullptr)
    {
        ReportFormatted(VZ_REPORT_UNIT, __LINE__, kModeError, 0, "Error obtaining IWWWStream from formatted string: %s", name != nullptr ? name : "");
        return FMOD_ERR_INVALID_PARAM;
    }
    IWWWStream* stream = static_cast<IWWWStream*>(parsed);
    if (stream->HasError())
        return FMOD_ERR_FILE_EOF;
    const double start = RealTimeSinceStartup();
    while (!stream->IsSizeKnown())
    {
        // Asked again on each round, so a download that fails during the wait ends it at once
        // instead of running into the timeout.
        if (stream->HasError())
            return FMOD_ERR_FILE_EOF;
        // Strictly greater: at exactly 5.0 s elapsed the loop goes round once more.
        if (RealTimeSinceStartup() - start > 5.0)
        {
            ReportFormatted(VZ_REPORT_UNIT,
                            __LINE__,
                            kModeWarning,
                            0,
                            "Playback of audio clip not yet possible; headers are %sdone, %d/? (%.2f%%) bytes downloaded but size is still not known",
                            stream->AreHeadersDone() ? "" : "not ",
                            int(stream->GetBytesDownloaded()),
                            double(stream->GetProgress()) * 100.0);
            return FMOD_ERR_FILE_TIMEOUT;
        }
        Thread::Sleep(0.001);
    }
    StreamLock lock(*stream);
    const uint32_t size = stream->GetTotalSize();
    if (filesize != nullptr)
        *filesize = size;
    if (handle != nullptr)
        *handle = stream;
    // The size is fixed here for the later reads and seeks, which compare against this copy.
    if (userdata != nullptr)
        *userdata = VZ_NEW(StreamFile, kMemAudio)(stream, 0u, size);
    return FMOD_OK;
}

FMOD_RESULT WWWStreamClose(void* handle, void* userdata)
{
    if (handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    VZ_DELETE(static_cast<StreamFile*>(userdata), kMemAudio);
    return FMOD_OK;
}

FMOD_RESULT WWWStreamRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata)
{
    if (handle == nullptr || userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    StreamFile& file = *static_cast<StreamFile*>(userdata);
    if (file.position >= file.size)
        return FMOD_ERR_FILE_EOF;
    StreamLock lock(*file.stream);
    const uint32_t downloaded = file.stream->GetBytesDownloaded();
    // A position equal to the downloaded count passes and reads 0 bytes with FMOD_OK. Only one
    // beyond it stops here, which also keeps the unsigned subtraction below from wrapping.
    if (file.position > downloaded)
        return file.stream->HasError() ? FMOD_ERR_FILE_EOF : FMOD_ERR_NOTREADY;
    // With 100 bytes downloaded, position 64 and a request for 256, this gives min(36, 256) = 36.
    const uint32_t count = std::min<uint32_t>(downloaded - file.position, sizebytes);
    if (count != 0)
        std::memcpy(buffer, file.stream->GetData() + file.position, count);
    if (bytesread != nullptr)
        *bytesread = count;
    file.position += count;
    return FMOD_OK;
}

FMOD_RESULT WWWStreamSeek(void* handle, unsigned int pos, void* userdata)
{
    if (handle == nullptr || userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    StreamFile& file = *static_cast<StreamFile*>(userdata);
    StreamLock lock(*file.stream);
    const uint32_t downloaded = file.stream->GetBytesDownloaded();
    // Until the download is whole, even a position whose bytes have already arrived is refused.
    if (downloaded != file.size)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    if (pos > downloaded)
        return FMOD_ERR_FILE_EOF;
    file.position = pos;
    return FMOD_OK;
}

SoundHandle::Instance* CreateFMODSoundFromWWW(IWWWStream& stream, int32_t audioType, int32_t sampleFormat, int32_t frequency, int32_t channels,
                                              bool streamed, bool compressed, SampleClip* clip)
{
    if (GetSoundSystemForSounds() == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.numchannels = channels;
    info.defaultfrequency = frequency;
    info.format = FMOD_SOUND_FORMAT(sampleFormat);
    info.decodebuffersize = 16384;
    info.userdata = &stream;
    info.suggestedsoundtype = FMOD_SOUND_TYPE(audioType);
    info.useropen = &WWWStreamOpen;
    info.userclose = &WWWStreamClose;
    info.userread = &WWWStreamRead;
    info.userseek = &WWWStreamSeek;
    FMOD_MODE mode = audioType == 13 ? 0x8051u : 0x2000051u;
    // Streaming takes precedence: compressed is looked at only when streamed is false.
    mode |= streamed ? FMOD_CREATESTREAM : compressed ? FMOD_CREATECOMPRESSEDSAMPLE : FMOD_CREATESAMPLE;
    if (audioType == 16)
        mode |= 0x1000u;
    const core::string name = stream.GetFMODName();
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result = LoadFMODSound(&instance, name.c_str(), mode, clip, 0, 0, &info);
    if (result != FMOD_OK)
    {
        // The caller sees only null, so the reason is kept in the manager, if there is one.
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->KeepKitError(result);
        return nullptr;
    }
    return instance;
}
