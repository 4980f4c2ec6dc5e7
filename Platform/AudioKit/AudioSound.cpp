// Sounds: resources read through the file callbacks (or straight from the file or memory),
// found to be RIFF/WAVE or Ogg Vorbis at the resource offset and decoded whole, or user sounds
// fed by a PCM read callback. Non-blocking opens finish on the kit's worker.
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include "Platform/AudioKit/AudioKitInternal.h"
#include "Platform/AudioKit/AudioVorbisReader.h"
#include "Platform/Host/Host.h"

using namespace audiokit;

// The mutex is recursive, so a thread that already holds the system may lock it again. The guard
// lasts to the end of the enclosing scope, and its fixed name allows one per scope.
#define KIT_LOCK(system) std::lock_guard<std::recursive_mutex> kitLock((system)->m_Mutex)

namespace
{
FMOD_MEMORY_ALLOCCALLBACK s_Allocate = nullptr;
FMOD_MEMORY_REALLOCCALLBACK s_Reallocate = nullptr;
FMOD_MEMORY_FREECALLBACK s_Free = nullptr;
// A mask of the memory types that go to the callbacks. With 0, everything stays on the heap even
// when callbacks are set.
FMOD_MEMORY_TYPE s_AllocateTypes = 0;

// What an open is asked for, kept whole for a non-blocking one.
struct OpenRequest
{
    std::string name;            // a path, for files
    // Filled when a non-blocking open may outlive the caller's block. While it is empty,
    // OpenResource reads through memory instead.
    std::vector<uint8_t> copied; // memory resources (unless pointed to)
    // Borrowed from the caller and already moved past the file offset, so the block must stay
    // valid until decoding ends.
    const uint8_t* memory = nullptr;
    size_t memorySize = 0;
    bool fromMemory = false;
    // Zeroed, so an open without extended information means offset 0, the whole length and no
    // callbacks.
    FMOD_CREATESOUNDEXINFO info = {};
};

// The bytes of a resource read through the file callbacks in use.
FMOD_RESULT ReadThroughCallbacks(const OpenRequest& request, FMOD_FILE_OPENCALLBACK open, FMOD_FILE_CLOSECALLBACK close, FMOD_FILE_READCALLBACK read,
                                 FMOD_FILE_SEEKCALLBACK seek, std::vector<uint8_t>& out)
{
    unsigned int size = 0;
    void* handle = nullptr;
    void* userdata = nullptr;
    const FMOD_RESULT opened = open(request.name.c_str(), 0, &size, &handle, &userdata);
    if (opened != FMOD_OK)
        return opened;
    const unsigned int offset = request.info.fileoffset;
    FMOD_RESULT result = FMOD_OK;
    size_t wanted = 0;
    // The offset is tested first so that size - offset cannot wrap. With size 1000 and offset 200,
    // a length of 900 is refused because 800 bytes remain.
    if (offset > size || (request.info.length > 0 && request.info.length > size - offset))
        result = FMOD_ERR_FILE_BAD;
    else
    {
        // A length of 0 asks for everything from the offset to the end.
        wanted = request.info.length > 0 ? request.info.length : size - offset;
        if (seek != nullptr && offset > 0)
            result = seek(handle, offset, userdata);
    }
    std::vector<uint8_t> bytes;
    if (result == FMOD_OK)
        bytes.resize(wanted);
    size_t done = 0;
    while (result == FMOD_OK && done < wanted)
    {
        // Requests are at most 64 KB: 150000 bytes are asked for as 65536, 65536 and 18928.
        const unsigned int ask = unsigned(std::min<size_t>(wanted - done, 65536));
        unsigned int got = 0;
        const FMOD_RESULT r = read(handle, bytes.data() + done, ask, &got, userdata);
        // A callback that reports more than it was asked for must not carry done past the end of
        // the buffer.
        done += std::min(got, ask);
        // End of file is accepted with the read that completes the request and is an error before
        // that. An OK read of no bytes is also an error, since the loop would otherwise never end.
        if (r != FMOD_OK && r != FMOD_ERR_FILE_EOF)
            result = r;
        else if (got == 0 || (r == FMOD_ERR_FILE_EOF && done < wanted))
            result = FMOD_ERR_FILE_BAD;
    }
    // Reached after every successful open, whether or not the reads worked. A failed open has
    // returned already and gets no close.
    if (close != nullptr)
        close(handle, userdata);
    if (result == FMOD_OK)
        out.swap(bytes);
    return result;
}

// The bytes of a resource in a file of the host's.
FMOD_RESULT ReadFromFile(const OpenRequest& request, std::vector<uint8_t>& out)
{
    size_t size = 0;
    HostFileFault fault = HostFileFault::kNone;
    const int file = HostOpenRegularFile(request.name.c_str(), ~size_t(0), size, fault);
    // errno is looked at before any other call can change it. Only a missing file is reported as
    // not found; other faults count as a bad file.
    if (file < 0)
        return fault == HostFileFault::kCannotOpen && errno == ENOENT ? FMOD_ERR_FILE_NOTFOUND : FMOD_ERR_FILE_BAD;
    const size_t offset = request.info.fileoffset;
    FMOD_RESULT result = FMOD_OK;
    if (offset > size || (request.info.length > 0 && request.info.length > size - offset))
        result = FMOD_ERR_FILE_BAD;
    else
    {
        const size_t wanted = request.info.length > 0 ? request.info.length : size - offset;
        std::vector<uint8_t> bytes(wanted);
        // A short read counts as a failure, so the decoders are given exactly the range asked for.
        if (lseek(file, off_t(offset), SEEK_SET) != off_t(offset) ||
            HostReadUpTo(file, reinterpret_cast<char*>(bytes.data()), wanted) != static_cast<long long>(wanted))
            result = FMOD_ERR_FILE_BAD;
        else
            out.swap(bytes);
    }
    HostCloseFile(file);
    return result;
}

// The sound's sample memory, for decoders that write into it.
float* AllocateSamples(size_t count)
{
    // The count is in floats, all channels together, not in bytes or frames.
    return static_cast<float*>(KitAllocate(count * sizeof(float), FMOD_MEMORY_SAMPLEDATA));
}

void ReleaseSamples(float* samples)
{
    KitFree(samples, FMOD_MEMORY_SAMPLEDATA);
}

// Gives the Vorbis decoder the same allocation and memory type that the WAVE path uses, so the
// sound's destructor can free either result in one way.
const SampleAllocator kSampleMemory{AllocateSamples, ReleaseSamples};

// Reads and decodes the resource into the sound. Runs on the caller's thread or the worker.
FMOD_RESULT OpenResource(SystemImpl& system, SoundImpl& sound, const OpenRequest& request)
{
    // Owns the bytes for the whole call; the pointer below refers into it while decoding.
    std::vector<uint8_t> read;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    if (request.fromMemory)
    {
        bytes = request.copied.empty() ? request.memory : request.copied.data();
        size = request.copied.empty() ? request.memorySize : request.copied.size();
    }
    else
    {
        const FMOD_CREATESOUNDEXINFO& info = request.info;
        FMOD_RESULT result;
        // The sound's own callbacks come first, then the system's, then the host's file. A pair
        // counts only when both open and read are set; close and seek may be null.
        if (info.useropen != nullptr && info.userread != nullptr)
            result = ReadThroughCallbacks(request, info.useropen, info.userclose, info.userread, info.userseek, read);
        else if (system.m_FileOpen != nullptr && system.m_FileRead != nullptr)
            result = ReadThroughCallbacks(request, system.m_FileOpen, system.m_FileClose, system.m_FileRead, system.m_FileSeek, read);
        else
            result = ReadFromFile(request, read);
        if (result != FMOD_OK)
            return result;
        bytes = read.data();
        size = read.size();
    }
    DecodedAudio decoded;
    float* data = nullptr;
    size_t count = 0;
    // The decoder is chosen by the content, not by the name or the suggested type.
    if (IsOggData(bytes, size))
    {
        // Vorbis samples are decoded straight into the sound's memory.
        const FMOD_RESULT result = DecodeOggVorbis(bytes, size, kSampleMemory, decoded, data, count);
        if (result != FMOD_OK)
            return result;
    }
    else
    {
        const FMOD_RESULT result = IsWaveData(bytes, size) ? DecodeWave(bytes, size, decoded) : FMOD_ERR_FORMAT;
        if (result != FMOD_OK)
            return result;
        // WAVE data is decoded into a vector and then copied, because m_Data must come from
        // KitAllocate to be released with KitFree.
        count = decoded.samples.size();
        data = count > 0 ? static_cast<float*>(KitAllocate(count * sizeof(float), FMOD_MEMORY_SAMPLEDATA)) : nullptr;
        // A resource with no samples is not an error here: it gives a sound with no data and zero
        // frames.
        if (count > 0 && data == nullptr)
            return FMOD_ERR_MEMORY;
        if (count > 0)
            std::memcpy(data, decoded.samples.data(), count * sizeof(float));
    }
    // The count covers all channels: 96000 samples in stereo are 48000 frames.
    const size_t frames = decoded.channels > 0 ? count / size_t(decoded.channels) : 0;
    // Locked only now, so reading and decoding do not hold the system, and the fields change
    // together for anyone who reads them under the lock.
    KIT_LOCK(&system);
    sound.m_Data = data;
    sound.m_Frames = unsigned(std::min<size_t>(frames, 0xFFFFFFFFu));
    sound.m_Channels = decoded.channels;
    sound.m_Rate = decoded.rate;
    sound.m_Type = decoded.type;
    sound.m_Format = decoded.format;
    sound.m_Bits = decoded.bits;
    sound.m_LoopStart = 0;
    // The loop end is the last frame played, not one past it: 48000 frames loop from 0 to 47999.
    sound.m_LoopEnd = sound.m_Frames > 0 ? sound.m_Frames - 1 : 0;
    return FMOD_OK;
}

// A user sound: its format from the extended information; a sample reads its whole length now.
FMOD_RESULT OpenUser(SoundImpl& sound, const FMOD_CREATESOUNDEXINFO& info, bool stream)
{
    // A size of 0 marks a format that cannot be converted, and is refused below.
    const int sampleBytes = BytesPerSample(info.format);
    // A stream may have no length and then runs without an end. A sample needs one, because it is
    // read whole here.
    if (info.numchannels < 1 || info.numchannels > kAudioMaxChannels || info.defaultfrequency < kAudioMinRate ||
        info.defaultfrequency > kAudioMaxRate || sampleBytes == 0 || info.pcmreadcallback == nullptr || (!stream && info.length == 0))
        return FMOD_ERR_INVALID_PARAM;
    const unsigned int frameBytes = unsigned(info.numchannels * sampleBytes);
    sound.m_Type = FMOD_SOUND_TYPE_USER;
    sound.m_Format = info.format;
    // Kept apart from m_Format, which becomes float once a sample is decoded. ReadStream goes on
    // converting from what the callback delivers.
    sound.m_UserFormat = info.format;
    sound.m_Bits = sampleBytes * 8;
    sound.m_Channels = info.numchannels;
    sound.m_Rate = info.defaultfrequency;
    // The length is in bytes of the user's format. In 16-bit stereo a frame is 4 bytes, so 176400
    // bytes make 44100 frames; a partial frame at the end is dropped.
    sound.m_Frames = info.length / frameBytes;
    sound.m_PCMRead = info.pcmreadcallback;
    sound.m_PCMSetPosition = info.pcmsetposcallback;
    sound.m_DecodeFrames = info.decodebuffersize;
    sound.m_LoopStart = 0;
    sound.m_LoopEnd = sound.m_Frames > 0 ? sound.m_Frames - 1 : 0;
    // Nothing is read for a stream at this point; its callback is first called by a later
    // ReadStream.
    if (stream)
    {
        sound.m_Streaming = true;
        return FMOD_OK;
    }
    const size_t count = size_t(sound.m_Frames) * size_t(sound.m_Channels);
    float* data = count > 0 ? static_cast<float*>(KitAllocate(count * sizeof(float), FMOD_MEMORY_SAMPLEDATA)) : nullptr;
    if (count > 0 && data == nullptr)
        return FMOD_ERR_MEMORY;
    // Handed to the sound before the callback runs, so the destructor frees it if the read fails.
    sound.m_Data = data;
    if (count > 0 && !sound.ReadStream(data, sound.m_Frames))
        return FMOD_ERR_CALLBACK_FAILED;
    // The sample is decoded: the callbacks are done with.
    sound.m_Format = FMOD_SOUND_FORMAT_PCMFLOAT;
    sound.m_Bits = 32;
    return FMOD_OK;
}
}

namespace audiokit
{
void* KitAllocate(size_t size, FMOD_MEMORY_TYPE type)
{
    // A type of 0 is tested as bit 1, so it too can be routed by the mask. KitFree must use the
    // same test.
    if (s_Allocate != nullptr && (s_AllocateTypes & (type == 0 ? 1u : type)) != 0 && size <= 0xFFFFFFFFu)
        return s_Allocate(unsigned(size), type);
    // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes become 112.
    return std::aligned_alloc(16, (size + 15) & ~size_t(15));
}

// The type must be the one given to KitAllocate, since it alone decides between the user's
// callback and free.
void KitFree(void* pointer, FMOD_MEMORY_TYPE type)
{
    if (pointer == nullptr)
        return;
    if (s_Free != nullptr && (s_AllocateTypes & (type == 0 ? 1u : type)) != 0)
        s_Free(pointer, type);
    else
        std::free(pointer);
}
}

// Meant to come before any kit allocation: KitFree goes by the callbacks and mask in force when it
// runs, not by those that made the block. Null callbacks with no pool select the heap.
FMOD_RESULT FMOD_Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK userrealloc,
                                   FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE memtypeflags)
{
    // A fixed pool is not offered; callbacks come as the three together or not at all.
    if (poolmem != nullptr || poollen != 0 || (useralloc == nullptr) != (userfree == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    s_Allocate = useralloc;
    s_Reallocate = userrealloc;
    s_Free = userfree;
    s_AllocateTypes = memtypeflags;
    return FMOD_OK;
}

// KitFree accepts null, so streams and empty sounds need no test here.
SoundImpl::~SoundImpl()
{
    KitFree(m_Data, FMOD_MEMORY_SAMPLEDATA);
}

// Fills out with interleaved floats by repeated calls of the PCM callback. It returns false at the
// first failing callback, with out possibly filled in part.
bool SoundImpl::ReadStream(float* out, unsigned int frames)
{
    // Used as a divisor below, so it must not be 0; OpenUser has refused such channel counts and
    // formats.
    const unsigned int frameBytes = unsigned(m_Channels * BytesPerSample(m_UserFormat));
    // Requests of at most the kit's read size, and of the decode buffer's frames when it is smaller.
    unsigned int chunkFrames = std::max(1u, kVuzadAudioKitMaxPCMRead / frameBytes);
    if (m_DecodeFrames > 0)
        chunkFrames = std::min(chunkFrames, m_DecodeFrames);
    // The callback takes the C handle. The static_cast first picks the address of the FMOD::Sound
    // part, which is then reinterpreted.
    FMOD_SOUND* self = reinterpret_cast<FMOD_SOUND*>(static_cast<FMOD::Sound*>(this));
    while (frames > 0)
    {
        // A stream of zero frames has no end and never rewinds. The rewind waits until more frames
        // are wanted, not until the last one is read.
        if (m_Streaming && m_Frames > 0 && m_StreamAt >= m_Frames)
        {
            // A looping stream starts again from its beginning.
            if (m_PCMSetPosition != nullptr && m_PCMSetPosition(self, 0, 0, FMOD_TIMEUNIT_PCM) != FMOD_OK)
                return false;
            m_StreamAt = 0;
        }
        unsigned int take = std::min(frames, chunkFrames);
        // One request never crosses the end of the stream. At frame 900 of 1000, a wish for 512
        // takes 100, and the next turn rewinds.
        if (m_Streaming && m_Frames > 0)
            take = unsigned(std::min<uint64_t>(take, m_Frames - m_StreamAt));
        // A member, so its memory is reused from one request to the next.
        m_ReadBuffer.resize(size_t(take) * frameBytes);
        if (m_PCMRead(self, m_ReadBuffer.data(), take * frameBytes) != FMOD_OK)
            return false;
        ConvertPCMToFloat(m_ReadBuffer.data(), size_t(take) * size_t(m_Channels), m_UserFormat, out);
        out += size_t(take) * size_t(m_Channels);
        frames -= take;
        m_StreamAt += take;
    }
    return true;
}

// Checks the request, then takes one of three ways: user sounds are opened at once under the lock,
// non-blocking resources are queued for the worker, and other resources are read here with the
// lock let go.
FMOD_RESULT FMOD::System::createSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, FMOD::Sound** sound)
{
    SystemImpl* system = Impl(this);
    std::unique_lock<std::recursive_mutex> lock(system->m_Mutex);
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!system->m_Initialized)
        return FMOD_ERR_UNINITIALIZED;
    // The caller's structure must have exactly the size compiled here, since it is copied whole.
    if (exinfo != nullptr && exinfo->cbsize != int(sizeof(FMOD_CREATESOUNDEXINFO)))
        return FMOD_ERR_INVALID_PARAM;
    OpenRequest request;
    if (exinfo != nullptr)
        request.info = *exinfo;
    if (request.info.suggestedsoundtype == FMOD_SOUND_TYPE_FSB)
        return FMOD_ERR_FORMAT;
    // Holds the sound until the system takes it over, so each error return frees it and any
    // samples it has.
    auto made = std::make_unique<SoundImpl>(*system);
    SoundImpl& impl = *made;
    impl.m_Mode = mode;
    impl.m_UserData = request.info.userdata;
    // The callback of a user sample runs in this call with the system locked, even if
    // FMOD_NONBLOCKING is set.
    if ((mode & FMOD_OPENUSER) != 0)
    {
        const FMOD_RESULT result = OpenUser(impl, request.info, (mode & FMOD_CREATESTREAM) != 0);
        if (result != FMOD_OK)
            return result;
    }
    else
    {
        if (nameOrData == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        if ((mode & (FMOD_OPENMEMORY | FMOD_OPENMEMORY_POINT)) != 0)
        {
            // A memory block of length bytes; the resource starts at the offset in it.
            if (request.info.length == 0 || request.info.fileoffset > request.info.length)
                return FMOD_ERR_INVALID_PARAM;
            request.fromMemory = true;
            // For memory, length is the size of the whole block, whereas for files it counts from
            // the offset. A block of 1000 with offset 44 leaves 956 bytes.
            request.memory = reinterpret_cast<const uint8_t*>(nameOrData) + request.info.fileoffset;
            request.memorySize = request.info.length - request.info.fileoffset;
            // The worker may run after the caller has dropped its block, so the bytes are copied
            // unless the mode says to point at them.
            if ((mode & FMOD_NONBLOCKING) != 0 && (mode & FMOD_OPENMEMORY_POINT) == 0)
                request.copied.assign(request.memory, request.memory + request.memorySize);
        }
        else
            request.name = nameOrData;
        if ((mode & FMOD_NONBLOCKING) != 0)
        {
            // Set before queueing, so it cannot overwrite the state the worker stores at the end.
            impl.m_OpenState = FMOD_OPENSTATE_LOADING;
            // The job refers to the sound without owning it; release() waits for the open before
            // deleting. The request moves into the job because this call returns first.
            system->QueueOpen([system, &impl, request = std::move(request)]() {
                const FMOD_RESULT result = OpenResource(*system, impl, request);
                KIT_LOCK(system);
                // Stored before the state, because a state of error sends readers to this result.
                impl.m_OpenResult = result;
                impl.m_OpenState = result == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR;
            });
        }
        else
        {
            // The mixer goes on while the resource is read and decoded.
            lock.unlock();
            // The sound is not yet in m_Sounds nor given to the caller, so nobody else can reach
            // it while the lock is open.
            const FMOD_RESULT result = OpenResource(*system, impl, request);
            lock.lock();
            if (result != FMOD_OK)
                return result;
        }
    }
    // The system's list holds the sound from here until release(). A non-blocking sound is handed
    // out while still loading.
    system->m_Sounds.push_back(made.release());
    *sound = &impl;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::createStream(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, FMOD::Sound** sound)
{
    // The added bit matters to createSound for user sounds; a file or memory resource is still
    // decoded whole.
    return createSound(nameOrData, mode | FMOD_CREATESTREAM, exinfo, sound);
}

// ---- Sound --------------------------------------------------------------------------------

namespace
{
// The sound with its system locked; result tells why it cannot be used yet.
struct ReadySound
{
    explicit ReadySound(FMOD::Sound* sound)
        : impl(Impl(sound))
        , lock(impl->m_System->m_Mutex)
    {
        const int state = impl->m_OpenState;
        // A failed open answers with its own error, a pending one with FMOD_ERR_NOTREADY.
        result = state == FMOD_OPENSTATE_READY ? FMOD_OK : state == FMOD_OPENSTATE_ERROR ? impl->m_OpenResult : FMOD_ERR_NOTREADY;
    }
    // Must stay declared before lock: members are initialised in this order, and lock reaches its
    // mutex through impl.
    SoundImpl* impl;
    std::lock_guard<std::recursive_mutex> lock;
    FMOD_RESULT result;
};

// Turns a position into frames, rounding down. Bytes are those of the float samples held, not of
// the source format, so a stereo frame counts 8.
FMOD_RESULT FramesOf(const SoundImpl& sound, unsigned int value, FMOD_TIMEUNIT unit, unsigned int& frames)
{
    const unsigned int frameBytes = unsigned(sound.m_Channels) * sizeof(float);
    switch (unit)
    {
        case FMOD_TIMEUNIT_PCM: frames = value; return FMOD_OK;
        // Multiplied in 64 bits: at 44100 Hz a 32-bit product would overflow after about 97
        // seconds. 1500 ms give 66150 frames.
        case FMOD_TIMEUNIT_MS: frames = unsigned(uint64_t(value) * uint64_t(sound.m_Rate) / 1000); return FMOD_OK;
        case FMOD_TIMEUNIT_PCMBYTES: frames = frameBytes > 0 ? value / frameBytes : 0; return FMOD_OK;
        default: return FMOD_ERR_INVALID_PARAM;
    }
}

// The reverse of FramesOf, also rounding down, so a round trip can lose frames: at 44100 Hz, 100
// frames are 2 ms, which come back as 88.
FMOD_RESULT ValueOf(const SoundImpl& sound, unsigned int frames, FMOD_TIMEUNIT unit, unsigned int& value)
{
    switch (unit)
    {
        case FMOD_TIMEUNIT_PCM: value = frames; return FMOD_OK;
        case FMOD_TIMEUNIT_MS: value = sound.m_Rate > 0 ? unsigned(uint64_t(frames) * 1000 / uint64_t(sound.m_Rate)) : 0; return FMOD_OK;
        case FMOD_TIMEUNIT_PCMBYTES:
            // Held at the 32-bit maximum instead of wrapping for very long sounds.
            value = unsigned(std::min<uint64_t>(uint64_t(frames) * uint64_t(sound.m_Channels) * sizeof(float), 0xFFFFFFFFu));
            return FMOD_OK;
        default: return FMOD_ERR_INVALID_PARAM;
    }
}
}

FMOD_RESULT FMOD::Sound::release()
{
    SoundImpl* sound = Impl(this);
    SystemImpl* system = sound->m_System;
    // A non-blocking open still under way finishes first.
    {
        // Waits before taking the system mutex, which the worker needs to finish the open; waiting
        // with it held would block both.
        std::unique_lock<std::mutex> lock(system->m_WorkerMutex);
        system->m_WorkerIdle.wait(lock, [sound, system]() {
            // An idle worker with an empty queue also ends the wait, so a sound whose job will
            // never run cannot hang it.
            return sound->m_OpenState != FMOD_OPENSTATE_LOADING || (system->m_WorkerQueue.empty() && !system->m_WorkerBusy);
        });
    }
    KIT_LOCK(system);
    // Channels keep a plain pointer to the sound, so those playing it are stopped before it is
    // deleted.
    for (auto& channel : system->m_ChannelPool)
        if (channel->m_Sound == sound)
            channel->Stop(true);
    auto& sounds = system->m_Sounds;
    sounds.erase(std::remove(sounds.begin(), sounds.end(), sound), sounds.end());
    delete sound;
    return FMOD_OK;
}

// Does without ReadySound, as it must answer while the open is under way. A failed open shows in
// the state, while the call itself still returns FMOD_OK.
FMOD_RESULT FMOD::Sound::getOpenState(FMOD_OPENSTATE* state, unsigned int* percentbuffered, bool* starving, bool* diskbusy)
{
    SoundImpl* sound = Impl(this);
    // Read once, so that all the answers describe the same moment.
    const int now = sound->m_OpenState;
    if (state != nullptr)
        *state = FMOD_OPENSTATE(now);
    if (percentbuffered != nullptr)
        *percentbuffered = now == FMOD_OPENSTATE_READY ? 100 : 0;
    if (starving != nullptr)
        *starving = false;
    if (diskbusy != nullptr)
        *diskbusy = now == FMOD_OPENSTATE_LOADING;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getNumSubSounds(int* numsubsounds)
{
    ReadySound sound(this);
    if (numsubsounds == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numsubsounds = 0;
    return sound.result;
}

// There are no subsounds, so any index fails; the output is cleared first.
FMOD_RESULT FMOD::Sound::getSubSound(int, FMOD::Sound** subsound)
{
    ReadySound sound(this);
    if (subsound != nullptr)
        *subsound = nullptr;
    return sound.result != FMOD_OK ? sound.result : FMOD_ERR_INVALID_PARAM;
}

// A decoded user sample reports 32-bit float, while a user stream reports the format its callback
// delivers.
FMOD_RESULT FMOD::Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    ReadySound sound(this);
    if (sound.result != FMOD_OK)
        return sound.result;
    if (type != nullptr)
        *type = sound.impl->m_Type;
    if (format != nullptr)
        *format = sound.impl->m_Format;
    if (channels != nullptr)
        *channels = sound.impl->m_Channels;
    if (bits != nullptr)
        *bits = sound.impl->m_Bits;
    return FMOD_OK;
}

// Only the frequency comes from the sound; the others are fixed values.
FMOD_RESULT FMOD::Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    ReadySound sound(this);
    if (sound.result != FMOD_OK)
        return sound.result;
    if (frequency != nullptr)
        *frequency = float(sound.impl->m_Rate);
    if (volume != nullptr)
        *volume = 1.0f;
    if (pan != nullptr)
        *pan = 0.0f;
    if (priority != nullptr)
        *priority = 128;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype)
{
    ReadySound sound(this);
    if (sound.result != FMOD_OK)
        return sound.result;
    if (length == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // One second of 44100 Hz stereo is 44100 frames, 1000 ms or 352800 bytes. A stream without an
    // end gives 0.
    return ValueOf(*sound.impl, sound.impl->m_Frames, lengthtype, *length);
}

// Gives direct access to the float samples, with offset and length in bytes. The system lock
// covers this call only, not the time until unlock().
FMOD_RESULT FMOD::Sound::lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2)
{
    ReadySound sound(this);
    if (sound.result != FMOD_OK)
        return sound.result;
    // A user stream has no sample memory and cannot be locked.
    if (ptr1 == nullptr || len1 == nullptr || sound.impl->m_Data == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    const size_t bytes = size_t(sound.impl->m_Frames) * size_t(sound.impl->m_Channels) * sizeof(float);
    if (offset > bytes)
        return FMOD_ERR_INVALID_PARAM;
    *ptr1 = reinterpret_cast<uint8_t*>(sound.impl->m_Data) + offset;
    *len1 = unsigned(std::min<size_t>(length, bytes - offset));
    // The samples are one straight block, so there is never a second part.
    if (ptr2 != nullptr)
        *ptr2 = nullptr;
    if (len2 != nullptr)
        *len2 = 0;
    return FMOD_OK;
}

// Nothing to copy back: lock() gave out the sample memory itself.
FMOD_RESULT FMOD::Sound::unlock(void*, void*, unsigned int, unsigned int)
{
    ReadySound sound(this);
    return sound.result;
}

FMOD_RESULT FMOD::Sound::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype)
{
    ReadySound sound(this);
    if (sound.result != FMOD_OK)
        return sound.result;
    unsigned int start = 0;
    unsigned int end = 0;
    // The end is inclusive, so 1000 frames allow up to 999, and start may equal end. With zero
    // frames there is no upper limit to test.
    if (FramesOf(*sound.impl, loopstart, loopstarttype, start) != FMOD_OK || FramesOf(*sound.impl, loopend, loopendtype, end) != FMOD_OK ||
        start > end || (sound.impl->m_Frames > 0 && end >= sound.impl->m_Frames))
        return FMOD_ERR_INVALID_PARAM;
    sound.impl->m_LoopStart = start;
    sound.impl->m_LoopEnd = end;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend, FMOD_TIMEUNIT loopendtype)
{
    ReadySound sound(this);
    if (sound.result != FMOD_OK)
        return sound.result;
    unsigned int start = 0;
    unsigned int end = 0;
    // Both values are converted before either is written, so a bad unit leaves the caller's
    // variables alone.
    if (ValueOf(*sound.impl, sound.impl->m_LoopStart, loopstarttype, start) != FMOD_OK ||
        ValueOf(*sound.impl, sound.impl->m_LoopEnd, loopendtype, end) != FMOD_OK)
        return FMOD_ERR_INVALID_PARAM;
    if (loopstart != nullptr)
        *loopstart = start;
    if (loopend != nullptr)
        *loopend = end;
    return FMOD_OK;
}

// Changes only the loop and the 2D/3D bits; others are ignored. A group with no bit given stays as
// it is, and if both bits are given, FMOD_LOOP_NORMAL and FMOD_3D win.
FMOD_RESULT FMOD::Sound::setMode(FMOD_MODE mode)
{
    ReadySound sound(this);
    if (sound.result != FMOD_OK)
        return sound.result;
    FMOD_MODE& current = sound.impl->m_Mode;
    if ((mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL)) != 0)
        current = (current & ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL)) | ((mode & FMOD_LOOP_NORMAL) != 0 ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    if ((mode & (FMOD_2D | FMOD_3D)) != 0)
        current = (current & ~(FMOD_2D | FMOD_3D)) | ((mode & FMOD_3D) != 0 ? FMOD_3D : FMOD_2D);
    return FMOD_OK;
}

// Uses ReadySound for its lock alone: the mode is known from creation, so it is returned while
// loading or after a failed open too.
FMOD_RESULT FMOD::Sound::getMode(FMOD_MODE* mode)
{
    ReadySound sound(this);
    if (mode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mode = sound.impl->m_Mode;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::setUserData(void* userdata)
{
    return SetLocked(*Impl(this), &SoundImpl::m_UserData, userdata);
}

FMOD_RESULT FMOD::Sound::getUserData(void** userdata)
{
    return GetLocked(*Impl(this), &SoundImpl::m_UserData, userdata);
}

FMOD_RESULT FMOD::Sound::getSystemObject(FMOD::System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->m_System;
    return FMOD_OK;
}
