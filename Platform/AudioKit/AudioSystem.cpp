// The system object: its settings before init, the objects it makes, the mix of a block and the
// outputs that take the blocks.
#include <SDL.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include "Platform/AudioKit/AudioKitInternal.h"
#include "Platform/Host/Host.h"

using namespace audiokit;

// Mixes a running system's audio block by block and hands the blocks to one chosen output.
// Settings made before init fix the block size, rate and channel count; init then builds the unit
// graph and channel pool and starts the output. From there an output thread, SDL's callback,
// update() on a virtual clock or a manual render call pulls blocks through SystemImpl::MixBlock,
// which reads the root unit. Public calls and the mixer share the state behind the system's
// recursive mutex, which KIT_LOCK takes for the rest of a scope. close() must let go of that mutex
// while it waits for the output and the open worker, then frees the graph.
#define KIT_LOCK(system) std::lock_guard<std::recursive_mutex> kitLock((system)->m_Mutex)

namespace
{
// Bit n makes init fail for output type n. The mask is tested against both the type asked for and
// the type it resolves to, so the automatic choice can be failed without failing the same output
// chosen by name.
std::atomic<unsigned int> s_FailOutputs{0};
// The tests' fake drivers, refused rate and refused speaker modes.
std::mutex s_FakeDriversMutex;
// Each name pointer in this list points into s_FakeDriverNames, so the two vectors change together
// under s_FakeDriversMutex.
std::vector<VuzadAudioKitDriver> s_FakeDrivers;
std::vector<std::string> s_FakeDriverNames;
// Zero refuses no rate; another value makes setSoftwareFormat turn down exactly that rate.
std::atomic<int> s_RefusedRate{0};
std::atomic<unsigned int> s_RefusedSpeakerModes{0};
std::atomic<unsigned int> s_FailedDrivers{0};
// How many of the coming playSound calls still answer FMOD_ERR_NOTREADY before plays go through
// again.
std::atomic<int> s_DeferredPlays{0};

// The fake driver id, or false (the output's own driver) when the list is empty.
bool FakeDriver(int id, VuzadAudioKitDriver& driver, int* count = nullptr)
{
    std::lock_guard<std::mutex> lock(s_FakeDriversMutex);
    // The count is taken under the same lock as the lookup, so the caller's two answers describe
    // the same list. It is written even when the lookup fails.
    if (count != nullptr)
        *count = int(s_FakeDrivers.size());
    // On false, driver keeps what the caller put there; getDriverCaps relies on this for its
    // defaults.
    if (id < 0 || size_t(id) >= s_FakeDrivers.size())
        return false;
    driver = s_FakeDrivers[size_t(id)];
    return true;
}

int FakeDriverCount()
{
    std::lock_guard<std::mutex> lock(s_FakeDriversMutex);
    return int(s_FakeDrivers.size());
}
std::atomic<VuzadAudioKitWarningHandler> s_WarningHandler{nullptr};
// One bit for each effect type already warned about, shared by all systems in the process.
std::atomic<unsigned int> s_Warned{0};
unsigned int s_DebugLevel = 0;

// What "--host-audio" asks of the auto output.
enum class HostAudio
{
    kNone,
    kWave,
    kSDL,
    kInvalid,
};

// Chooses by exact, case-sensitive text: "sdl", or a path ending in ".wav". A missing option means
// no sound, while an unknown value is kept apart as invalid so that init fails instead of running
// silently.
HostAudio HostAudioChoice(const char* value)
{
    if (value == nullptr)
        return HostAudio::kNone;
    if (std::strcmp(value, "sdl") == 0)
        return HostAudio::kSDL;
    const size_t length = std::strlen(value);
    // The length must exceed 4 so that something stands before the ending: "a.wav" is a wave file,
    // while ".wav" alone is invalid.
    return length > 4 && std::strcmp(value + length - 4, ".wav") == 0 ? HostAudio::kWave : HostAudio::kInvalid;
}

// Gives the width of a mixed frame. init stores it in m_OutChannels, from which block sizes, the
// wave head and the SDL format are all worked out.
int ChannelsOf(FMOD_SPEAKERMODE mode)
{
    switch (mode)
    {
        case FMOD_SPEAKERMODE_MONO: return 1;
        case FMOD_SPEAKERMODE_QUAD: return 4;
        case FMOD_SPEAKERMODE_SURROUND: return 5;
        case FMOD_SPEAKERMODE_5POINT1: return 6;
        case FMOD_SPEAKERMODE_7POINT1: return 8;
        default: // raw, stereo and the matrix-encoded stereo
            return 2;
    }
}

// Fits the kit's fixed blocks to whatever length SDL asks for, keeping the unused rest of a block
// in m_SDLPending. With 1024-frame stereo blocks (2048 floats) and a request for 3000 floats, it
// copies 2048, mixes another block, copies 952 and leaves 1096 for the next call.
void SDLCallback(void* userdata, Uint8* stream, int length)
{
    SystemImpl& system = *static_cast<SystemImpl*>(userdata);
    float* out = reinterpret_cast<float*>(stream);
    size_t wanted = size_t(length) / sizeof(float);
    while (wanted > 0)
    {
        // A new block is mixed only when the last one is used up, so no sample is dropped or
        // played twice. An empty buffer at position 0 also passes this test, which gets the first
        // block mixed.
        if (system.m_SDLPendingAt == system.m_SDLPending.size())
        {
            system.m_SDLPending.resize(size_t(system.m_BlockLength) * size_t(system.m_OutChannels));
            system.MixBlock(system.m_SDLPending.data());
            system.m_SDLPendingAt = 0;
        }
        const size_t take = std::min(wanted, system.m_SDLPending.size() - system.m_SDLPendingAt);
        std::memcpy(out, system.m_SDLPending.data() + system.m_SDLPendingAt, take * sizeof(float));
        system.m_SDLPendingAt += take;
        out += take;
        wanted -= take;
    }
}

// getDriverInfo indexes this by FMOD_OUTPUTTYPE value, so the order must follow that enum. A
// registered output takes its name from its description instead.
const char* const kDriverNames[] = {"Auto", "", "No sound", "WAV file", "SDL2 audio", "Manual clock"};
}

// ---- The system -------------------------------------------------------------------------

SystemImpl::SystemImpl()
{
    // setAdvancedSettings and getAdvancedSettings compare this size, so the stored settings must
    // carry it from the start for a fetched copy to be accepted back.
    m_Advanced.cbSize = sizeof(FMOD_ADVANCEDSETTINGS);
}

// Joins the worker without dropping work: WorkerLoop returns only once its queue is empty, so
// opens still queued are run first.
SystemImpl::~SystemImpl()
{
    {
        std::lock_guard<std::mutex> lock(m_WorkerMutex);
        // Set under the worker's mutex, so the worker can't test its wait condition, miss the
        // change and then sleep through the notification.
        m_WorkerStop = true;
    }
    m_WorkerWake.notify_all();
    if (m_Worker.joinable())
        m_Worker.join();
}

// An explicit type wins, then an output file, then the "host-audio" option. Getting
// FMOD_OUTPUTTYPE_AUTODETECT back means that nothing could be chosen; init and the driver queries
// treat that as having no output.
FMOD_OUTPUTTYPE SystemImpl::ResolvedOutput() const
{
    if (m_OutputType != FMOD_OUTPUTTYPE_AUTODETECT)
        return m_OutputType;
    if (!m_OutputFile.empty())
        return FMOD_OUTPUTTYPE_WAVWRITER;
    switch (HostAudioChoice(GetHostOptions().GetValue("host-audio")))
    {
        case HostAudio::kNone: return FMOD_OUTPUTTYPE_NOSOUND;
        case HostAudio::kWave: return FMOD_OUTPUTTYPE_WAVWRITER;
        case HostAudio::kSDL: return FMOD_OUTPUTTYPE_SDL;
        default: return FMOD_OUTPUTTYPE_AUTODETECT; // nothing to start
    }
}

// Pulls one block through the graph. out may be null, in which case the block is still mixed and
// the clock still advances, but the samples are dropped. The recursive lock allows calls from code
// that already holds it, such as update() and VuzadAudioKitRenderBlocks.
void SystemImpl::MixBlock(float* out)
{
    KIT_LOCK(this);
    // Every block gets a new tick, passed down with the read, so one block's read can be told from
    // the next.
    ++m_Tick;
    const float* mixed = m_Root->Read(m_Tick, m_BlockLength);
    const size_t count = size_t(m_BlockLength) * size_t(m_OutChannels);
    // While a recorder is active it takes the samples and the output gets silence, so the output
    // keeps its pace without being heard.
    if (m_Recording != nullptr)
    {
        m_Recording->m_Recorded.insert(m_Recording->m_Recorded.end(), mixed, mixed + count);
        if (out != nullptr)
            std::fill(out, out + count, 0.0f);
    }
    else if (out != nullptr)
        std::memcpy(out, mixed, count * sizeof(float));
    // Counts frames, not samples: a 1024-frame block adds 1024 whatever the channel count.
    m_Clock += m_BlockLength;
}

// Starts whatever m_RunningOutput names, so init sets that first. The failing paths clean up after
// themselves and leave no open file, thread or device behind.
FMOD_RESULT SystemImpl::StartOutput()
{
    m_StopOutput = false;
    switch (m_RunningOutput)
    {
        case FMOD_OUTPUTTYPE_MANUALCLOCK: return FMOD_OK;
        case FMOD_OUTPUTTYPE_WAVWRITER:
        {
            const char* named = GetHostOptions().GetValue("host-audio");
            // A file set on the system goes before the one named by the host option.
            const std::string path = !m_OutputFile.empty() ? m_OutputFile : named != nullptr ? named : "";
            if (path.empty() || HostMakeParentFolders(path.c_str()) != 0)
                return FMOD_ERR_OUTPUT_INIT;
            // Written under a temporary name and renamed when whole, so that no half file is left.
            m_WavePartPath = path + ".part";
            m_WaveFile = std::fopen(m_WavePartPath.c_str(), "wb");
            if (m_WaveFile == nullptr)
                return FMOD_ERR_OUTPUT_INIT;
            uint8_t head[kWaveHeadSize];
            // Written with zero frames to reserve the space; FinishWaveFile goes back and writes
            // the real count.
            WriteWaveHead(head, m_OutChannels, m_Rate, FMOD_SOUND_FORMAT_PCMFLOAT, 0);
            m_WaveFrames = 0;
            if (std::fwrite(head, 1, sizeof(head), m_WaveFile) != sizeof(head))
            {
                std::fclose(m_WaveFile);
                m_WaveFile = nullptr;
                unlink(m_WavePartPath.c_str());
                return FMOD_ERR_OUTPUT_INIT;
            }
            // FinishWaveFile renames the part file to m_OutputFile, so a path that came from the
            // host option has to be stored here.
            m_OutputFile = path;
            // On the virtual clock the kit's update renders what the clock's time calls for.
            m_WaveOnHostClock = HostGetClockKind() == HostClockKind::kVirtual;
            // RenderDueBlocks measures elapsed time from this point and compares it with the
            // blocks written so far, so both start afresh with each file.
            m_WaveStartTime = HostClockNow();
            m_WaveBlocks = 0;
            // On the virtual clock no thread is started: a second writer running at real-time pace
            // would put blocks in the file that the virtual time has not reached.
            if (!m_WaveOnHostClock)
                m_OutputThread = std::thread([this]() { OutputLoop(); });
            return FMOD_OK;
        }
        case FMOD_OUTPUTTYPE_SDL:
        {
            // SDL counts these calls, so each successful one is paired with an SDL_QuitSubSystem,
            // either below on failure or in StopOutput.
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
                return FMOD_ERR_OUTPUT_INIT;
            SDL_AudioSpec wanted = {};
            wanted.freq = m_Rate;
            wanted.format = AUDIO_F32SYS;
            wanted.channels = Uint8(m_OutChannels);
            // setDSPBufferSize allows at most 8192 frames, which fits the 16 bits SDL has here.
            wanted.samples = Uint16(m_BlockLength);
            wanted.callback = SDLCallback;
            wanted.userdata = this;
            SDL_AudioSpec got = {};
            // Drops samples left over from an earlier run, which may have had another block size
            // or channel count.
            m_SDLPending.clear();
            m_SDLPendingAt = 0;
            // The final 0 allows SDL no change to the format; it converts for the device itself.
            // The callback can therefore count on float samples at the kit's rate and channel
            // count.
            m_SDLDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
            if (m_SDLDevice == 0)
            {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
                return FMOD_ERR_OUTPUT_INIT;
            }
            // Opened paused; System::init starts it once it has left the kit's lock.
            return FMOD_OK;
        }
        default: // no sound, and a registered output: mixed at real-time pace and dropped
            m_OutputThread = std::thread([this]() { OutputLoop(); });
            return FMOD_OK;
    }
}

// Paces blocks against the steady clock for the outputs that have no clock of their own, and also
// writes them when a wave file is open. It takes the kit's lock only inside MixBlock.
void SystemImpl::OutputLoop()
{
    const auto start = std::chrono::steady_clock::now();
    const double blockSeconds = double(m_BlockLength) / double(m_Rate);
    std::vector<float> block(size_t(m_BlockLength) * size_t(m_OutChannels));
    for (uint64_t blocks = 0; !m_StopOutput; ++blocks)
    {
        // Each wake time is reckoned from the start rather than from the last block, so mixing
        // time and late wakes don't add up. With 480 frames at 48000 a second, block 3 is due 30
        // ms after the start even if block 2 ran late.
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(double(blocks) * blockSeconds)));
        // The stop flag may have been set during the sleep; this test saves mixing one more block.
        if (m_StopOutput)
            break;
        MixBlock(block.data());
        if (m_WaveFile != nullptr)
            WriteWaveBlock(block.data());
    }
}

// Catches the wave file up with the virtual clock, called from update(). If the clock has not
// moved by a whole block, nothing is mixed; if it has jumped, several blocks are mixed in one
// call.
void SystemImpl::RenderDueBlocks()
{
    const double elapsed = HostClockNow() - m_WaveStartTime;
    // Only whole blocks count. At 48000 frames a second with 1024-frame blocks, 0.1 s is 4800
    // frames, so 4 blocks are due; with 3 already written, one more is rendered and the remaining
    // 704 frames wait. A clock at or before the start gives 0, which also avoids turning a
    // negative number into an unsigned one.
    const uint64_t due = elapsed > 0.0 ? uint64_t(std::floor(elapsed * double(m_Rate))) / m_BlockLength : 0;
    std::vector<float> block(size_t(m_BlockLength) * size_t(m_OutChannels));
    for (; m_WaveBlocks < due; ++m_WaveBlocks)
    {
        MixBlock(block.data());
        WriteWaveBlock(block.data());
    }
}

// Needs an open m_WaveFile. Frames are counted only when the whole block was written, so the count
// later put in the head covers complete blocks only.
void SystemImpl::WriteWaveBlock(const float* block)
{
    const size_t count = size_t(m_BlockLength) * size_t(m_OutChannels);
    if (std::fwrite(block, sizeof(float), count, m_WaveFile) == count)
        m_WaveFrames += m_BlockLength;
}

// Completes the head with the true frame count, then gives the file its final name. Does nothing
// when no file is open, so StopOutput can call it for any output.
void SystemImpl::FinishWaveFile()
{
    if (m_WaveFile == nullptr)
        return;
    uint8_t head[kWaveHeadSize];
    WriteWaveHead(head, m_OutChannels, m_Rate, FMOD_SOUND_FORMAT_PCMFLOAT, m_WaveFrames);
    // The data is flushed and synced before the rename, so the final name doesn't appear ahead of
    // the contents. The chain stops at the first failure.
    const bool written = std::fseek(m_WaveFile, 0, SEEK_SET) == 0 && std::fwrite(head, 1, sizeof(head), m_WaveFile) == sizeof(head) &&
                         std::fflush(m_WaveFile) == 0 && fsync(fileno(m_WaveFile)) == 0;
    // Closed whether or not the writes worked, and its result counts too, because closing can also
    // report a failed write.
    const bool closed = std::fclose(m_WaveFile) == 0;
    m_WaveFile = nullptr;
    if (!written || !closed || std::rename(m_WavePartPath.c_str(), m_OutputFile.c_str()) != 0)
        unlink(m_WavePartPath.c_str());
}

// Call it without the kit's lock once an output is running: the thread joined here, and SDL's
// callback, both take that lock in MixBlock. Calling it with nothing running has no effect on an
// output.
void SystemImpl::StopOutput()
{
    m_StopOutput = true;
    // The thread must be gone before FinishWaveFile closes the file, since OutputLoop writes to
    // it.
    if (m_OutputThread.joinable())
        m_OutputThread.join();
    if (m_SDLDevice != 0)
    {
        SDL_CloseAudioDevice(m_SDLDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_SDLDevice = 0;
    }
    FinishWaveFile();
    m_WaveOnHostClock = false;
}

// Hands an open to the worker thread, which is created on first use and runs opens one at a time
// in the order they were queued.
void SystemImpl::QueueOpen(std::function<void()> open)
{
    std::lock_guard<std::mutex> lock(m_WorkerMutex);
    if (!m_Worker.joinable())
        m_Worker = std::thread([this]() { WorkerLoop(); });
    m_WorkerQueue.push_back(std::move(open));
    m_WorkerWake.notify_one();
}

// Runs until m_WorkerStop is set and the queue is empty. The mutex is held except while an open
// runs.
void SystemImpl::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_WorkerMutex);
    for (;;)
    {
        m_WorkerWake.wait(lock, [this]() { return m_WorkerStop || !m_WorkerQueue.empty(); });
        // The wait ends for a stop or for work, so an empty queue here can only mean stop.
        if (m_WorkerQueue.empty())
            return;
        std::function<void()> open = std::move(m_WorkerQueue.front());
        m_WorkerQueue.pop_front();
        // The entry has already left the queue, so this flag is what tells close() that an open is
        // still in progress.
        m_WorkerBusy = true;
        // Released during the open, so that QueueOpen can add more meanwhile and a slow open
        // doesn't hold up its callers.
        lock.unlock();
        open();
        lock.lock();
        m_WorkerBusy = false;
        m_WorkerIdle.notify_all();
    }
}

// Returns the first slot in pool order that is not playing, or null when all are, which PlayOn
// reports as FMOD_ERR_CHANNEL_ALLOC. The caller holds the kit's lock.
ChannelImpl* SystemImpl::FreeChannel()
{
    for (auto& channel : m_ChannelPool)
        if (channel->m_State != ChannelImpl::State::kPlaying)
        {
            // An ended channel's callback is delivered before its slot plays again.
            channel->Stop(true);
            return channel.get();
        }
    return nullptr;
}

// Warns once for each type in the whole process. createDSPByType calls it for reverb and chorus
// only, which is why the message has just two names.
void SystemImpl::Warn(FMOD_DSP_TYPE type)
{
    // fetch_or returns the mask as it was before, so when two threads warn about the same type at
    // once, just one of them sees the bit clear and goes on.
    if ((s_Warned.fetch_or(1u << type) & (1u << type)) != 0)
        return;
    char message[160];
    std::snprintf(message,
                  sizeof(message),
                  "The audio kit does not mix the \"%s\" effect: its input passes through unchanged.",
                  type == FMOD_DSP_TYPE_REVERB ? "SFX Reverb" : "Chorus");
    // Read once, so the pointer tested is the pointer called even if another thread changes the
    // handler in between.
    const VuzadAudioKitWarningHandler handler = s_WarningHandler;
    if (handler != nullptr)
        handler(message);
    else
        std::fprintf(stderr, "%s\n", message);
}

// The new system belongs to the caller until System::release() deletes it. It has no channels or
// output before init.
FMOD_RESULT FMOD_System_Create(FMOD::System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = new SystemImpl;
    return FMOD_OK;
}

FMOD_RESULT FMOD_Debug_GetLevel(unsigned int* level)
{
    if (level == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *level = s_DebugLevel;
    return FMOD_OK;
}

FMOD_RESULT FMOD_Debug_SetLevel(unsigned int level)
{
    s_DebugLevel = level;
    return FMOD_OK;
}

void VuzadAudioKitSetWarningHandler(VuzadAudioKitWarningHandler handler)
{
    s_WarningHandler = handler;
}

int VuzadAudioKitLiveObjectCount()
{
    return s_LiveObjects;
}

// Replaces the whole list; a count of zero or less empties it, which brings back the output's own
// single driver. The name strings are copied, so the caller's need not outlive the call.
void VuzadAudioKitSetDrivers(const VuzadAudioKitDriver* drivers, int count)
{
    std::lock_guard<std::mutex> lock(s_FakeDriversMutex);
    s_FakeDrivers.assign(drivers, drivers + std::max(count, 0));
    s_FakeDriverNames.clear();
    for (const VuzadAudioKitDriver& driver : s_FakeDrivers)
        s_FakeDriverNames.emplace_back(driver.name != nullptr ? driver.name : "");
    // The pointers are set only after all the names are in place: while the vector grows it can
    // move its strings, and a pointer taken earlier from a short string would then be left
    // hanging.
    for (size_t i = 0; i < s_FakeDrivers.size(); ++i)
        s_FakeDrivers[i].name = s_FakeDriverNames[i].c_str();
}

void VuzadAudioKitRefuseSampleRate(int rate)
{
    s_RefusedRate = rate;
}

// Bit n refuses speaker mode n in setSpeakerMode; a mask of 0 refuses none.
void VuzadAudioKitRefuseSpeakerModes(unsigned int modeMask)
{
    s_RefusedSpeakerModes = modeMask;
}

// Bit n makes setDriver fail for driver n, so a mask of 2 fails driver 1 only. Drivers from 32 up
// have no bit and are not failed.
void VuzadAudioKitFailDrivers(unsigned int driverMask)
{
    s_FailedDrivers = driverMask;
}

void VuzadAudioKitDeferPlays(int count)
{
    s_DeferredPlays = std::max(count, 0);
}

// Only sets a flag; the next update() delivers the callback on its own caller's thread. Several
// raises before that update give one callback.
void VuzadAudioKitRaiseDeviceListChanged(FMOD::System* system)
{
    SystemImpl* impl = Impl(system);
    KIT_LOCK(impl);
    impl->m_DeviceListChanged = true;
}

void VuzadAudioKitFailOutputs(unsigned int outputTypeMask)
{
    s_FailOutputs = outputTypeMask;
}

// With the output type left on automatic, a path set here is enough to choose the wave writer.
// Null or an empty path clears it.
FMOD_RESULT VuzadAudioKitSetOutputFile(FMOD::System* system, const char* path)
{
    SystemImpl* impl = Impl(system);
    KIT_LOCK(impl);
    if (impl->m_Initialized)
        return FMOD_ERR_INITIALIZED;
    impl->m_OutputFile = path != nullptr ? path : "";
    return FMOD_OK;
}

// Lets the caller drive the mix by hand, so it is refused for outputs that pull blocks themselves.
// out, when given, must hold blocks * block length * channels floats: three stereo blocks of 1024
// frames need 6144, and the second starts at float 2048. Null mixes and drops them.
FMOD_RESULT VuzadAudioKitRenderBlocks(FMOD::System* system, unsigned int blocks, float* out)
{
    SystemImpl* impl = Impl(system);
    KIT_LOCK(impl);
    if (!impl->m_Initialized || impl->m_RunningOutput != FMOD_OUTPUTTYPE_MANUALCLOCK)
        return FMOD_ERR_INVALID_PARAM;
    const size_t count = size_t(impl->m_BlockLength) * size_t(impl->m_OutChannels);
    for (unsigned int b = 0; b < blocks; ++b)
        impl->MixBlock(out != nullptr ? out + size_t(b) * count : nullptr);
    return FMOD_OK;
}

// ---- Settings before init ---------------------------------------------------------------

namespace
{
// The system locked; Result() tells whether the call may go on before or after init.
struct LockedSystem
{
    LockedSystem(FMOD::System* system, bool afterInit)
        : impl(Impl(system))
        , lock(impl->m_Mutex)
        , needsInit(afterInit)
    {
    }
    FMOD_RESULT Result() const
    {
        if (impl->m_Initialized != needsInit)
            return needsInit ? FMOD_ERR_UNINITIALIZED : FMOD_ERR_INITIALIZED;
        return FMOD_OK;
    }
    // Must stay declared before lock: members are initialised in declaration order, and lock's
    // initialiser reads impl.
    SystemImpl* impl;
    std::lock_guard<std::recursive_mutex> lock;
    bool needsInit;
};

struct Uninitialized : LockedSystem
{
    explicit Uninitialized(FMOD::System* system)
        : LockedSystem(system, false)
    {
    }
};

struct Initialized : LockedSystem
{
    explicit Initialized(FMOD::System* system)
        : LockedSystem(system, true)
    {
    }
};
}

// Open and read must be given together or both be null; close and seek are stored without a check.
// The last parameter is ignored, and the call is accepted before and after init.
FMOD_RESULT FMOD::System::setFileSystem(FMOD_FILE_OPENCALLBACK openFile, FMOD_FILE_CLOSECALLBACK closeFile, FMOD_FILE_READCALLBACK readFile,
                                        FMOD_FILE_SEEKCALLBACK seekFile, int)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if ((openFile == nullptr) != (readFile == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    system->m_FileOpen = openFile;
    system->m_FileClose = closeFile;
    system->m_FileRead = readFile;
    system->m_FileSeek = seekFile;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setStreamBufferSize(unsigned int size, FMOD_TIMEUNIT unit)
{
    Uninitialized system(this);
    if (system.Result() != FMOD_OK)
        return system.Result();
    if (size == 0 || (unit != FMOD_TIMEUNIT_MS && unit != FMOD_TIMEUNIT_PCM && unit != FMOD_TIMEUNIT_PCMBYTES && unit != FMOD_TIMEUNIT_RAWBYTES))
        return FMOD_ERR_INVALID_PARAM;
    system.impl->m_StreamBufferSize = size;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    system->m_SystemCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    system->m_Rolloff = callback;
    return FMOD_OK;
}

// A registered output is refused here because it also needs a handle; setOutputByPlugin sets both.
FMOD_RESULT FMOD::System::setOutput(FMOD_OUTPUTTYPE output)
{
    Uninitialized system(this);
    if (system.Result() != FMOD_OK)
        return system.Result();
    if (output != FMOD_OUTPUTTYPE_AUTODETECT && output != FMOD_OUTPUTTYPE_NOSOUND && output != FMOD_OUTPUTTYPE_WAVWRITER &&
        output != FMOD_OUTPUTTYPE_SDL && output != FMOD_OUTPUTTYPE_MANUALCLOCK)
        return FMOD_ERR_INVALID_PARAM;
    system.impl->m_OutputType = output;
    return FMOD_OK;
}

// Gives the type as it was set, not the resolved one, so a system on automatic reports
// FMOD_OUTPUTTYPE_AUTODETECT even while another output runs.
FMOD_RESULT FMOD::System::getOutput(FMOD_OUTPUTTYPE* output)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *output = system->m_OutputType;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setOutputByPlugin(unsigned int handle)
{
    Uninitialized system(this);
    if (system.Result() != FMOD_OK)
        return system.Result();
    // Handles are positions counted from 1, so 0 is no handle and the last valid one equals the
    // list's size.
    if (handle == 0 || handle > system.impl->m_RegisteredOutputs.size())
        return FMOD_ERR_PLUGIN_MISSING;
    system.impl->m_OutputType = FMOD_OUTPUTTYPE_PLUGIN;
    system.impl->m_PluginOutput = handle;
    return FMOD_OK;
}

// Every output has one driver.
FMOD_RESULT FMOD::System::getNumDrivers(int* numdrivers)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (numdrivers == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Fake drivers replace the output's own one rather than adding to it: two fakes give 2, not 3.
    // With no usable output the answer is 0 even when fakes are set.
    const int fake = FakeDriverCount();
    *numdrivers = system->ResolvedOutput() == FMOD_OUTPUTTYPE_AUTODETECT ? 0 : fake > 0 ? fake : 1;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    const FMOD_OUTPUTTYPE output = system->ResolvedOutput();
    VuzadAudioKitDriver fake{};
    int fakeCount = 0;
    if (output != FMOD_OUTPUTTYPE_AUTODETECT && FakeDriver(id, fake, &fakeCount))
    {
        if (name != nullptr && namelen > 0)
            std::snprintf(name, size_t(namelen), "%s", fake.name != nullptr ? fake.name : "");
        if (guid != nullptr)
            *guid = fake.guid;
        return FMOD_OK;
    }
    // The output's own driver is id 0, and it exists only when there are no fakes; otherwise an id
    // past the fakes' end would be answered with the wrong driver.
    if (id != 0 || fakeCount > 0 || output == FMOD_OUTPUTTYPE_AUTODETECT)
        return FMOD_ERR_INVALID_PARAM;
    if (name != nullptr && namelen > 0)
    {
        const char* text = output == FMOD_OUTPUTTYPE_PLUGIN ? system->m_RegisteredOutputs[system->m_PluginOutput - 1].name : kDriverNames[output];
        std::snprintf(name, size_t(namelen), "%s", text != nullptr ? text : "");
    }
    if (guid != nullptr)
    {
        *guid = {};
        // Puts the output type in the otherwise zero id, so drivers of different outputs can be
        // told apart.
        guid->data1 = uint32_t(output);
    }
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getDriver(int* driver)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (driver == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *driver = system->m_Driver;
    return FMOD_OK;
}

// Also while running: the output goes on, now on the chosen driver.
FMOD_RESULT FMOD::System::setDriver(int driver)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    // At least 1, since without fakes the output's own driver 0 can still be chosen.
    const int count = std::max(FakeDriverCount(), 1);
    if (driver < -1 || driver >= count)
        return FMOD_ERR_INVALID_PARAM;
    // -1 asks for the default driver and is stored as 0, so getDriver doesn't give back -1.
    system->m_Driver = driver < 0 ? 0 : driver;
    if (system->m_Driver < 32 && (s_FailedDrivers & (1u << unsigned(system->m_Driver))) != 0)
        return FMOD_ERR_OUTPUT_DRIVERINIT;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getDriverCaps(int id, unsigned int* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    // These values answer for the output's own driver; FakeDriver overwrites them only when it
    // finds the id.
    VuzadAudioKitDriver fake{nullptr, {}, 48000, FMOD_SPEAKERMODE_STEREO};
    int fakeCount = 0;
    const bool isFake = FakeDriver(id, fake, &fakeCount);
    if ((!isFake && (id != 0 || fakeCount > 0)) || system->ResolvedOutput() == FMOD_OUTPUTTYPE_AUTODETECT)
        return FMOD_ERR_INVALID_PARAM;
    if (caps != nullptr)
        *caps = 0;
    if (controlpaneloutputrate != nullptr)
        *controlpaneloutputrate = fake.rate;
    if (controlpanelspeakermode != nullptr)
        *controlpanelspeakermode = fake.speakerMode;
    return FMOD_OK;
}

// Must come before init, which derives the channel count from the mode and sizes the buffers by
// it.
FMOD_RESULT FMOD::System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    Uninitialized system(this);
    if (system.Result() != FMOD_OK)
        return system.Result();
    if (speakermode < FMOD_SPEAKERMODE_RAW || speakermode > FMOD_SPEAKERMODE_STEREO_MATRIX ||
        (s_RefusedSpeakerModes & (1u << unsigned(speakermode))) != 0)
        return FMOD_ERR_INVALID_PARAM;
    system.impl->m_SpeakerMode = speakermode;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getSpeakerMode(FMOD_SPEAKERMODE* speakermode)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (speakermode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *speakermode = system->m_SpeakerMode;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (bufferlength != nullptr)
        *bufferlength = system->m_BlockLength;
    if (numbuffers != nullptr)
        *numbuffers = system->m_NumBuffers;
    return FMOD_OK;
}

// Takes 64 to 8192 frames and 2 to 16 buffers; the length need not be a power of two, so 100 is
// accepted. Fixed once init has run, because the output loop and the SDL buffer are sized by it.
FMOD_RESULT FMOD::System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    Uninitialized system(this);
    if (system.Result() != FMOD_OK)
        return system.Result();
    if (bufferlength < 64 || bufferlength > 8192 || numbuffers < 2 || numbuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    system.impl->m_BlockLength = bufferlength;
    system.impl->m_NumBuffers = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels,
                                            int* resamplemethod, int* bits)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (samplerate != nullptr)
        *samplerate = system->m_Rate;
    if (format != nullptr)
        *format = system->m_Format;
    // Reported as 0 because no count is stored: setSoftwareFormat only checks its range, and the
    // real channel count comes from the speaker mode.
    if (numoutputchannels != nullptr)
        *numoutputchannels = 0;
    if (maxinputchannels != nullptr)
        *maxinputchannels = system->m_MaxInputChannels;
    if (resamplemethod != nullptr)
        *resamplemethod = system->m_Resampler;
    if (bits != nullptr)
        *bits = BytesPerSample(system->m_Format) * 8;
    return FMOD_OK;
}

// The kit mixes in float at the rate asked for; the format is kept as what the outputs report.
FMOD_RESULT FMOD::System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels, int maxinputchannels, int resamplemethod)
{
    Uninitialized system(this);
    if (system.Result() != FMOD_OK)
        return system.Result();
    // A format for which BytesPerSample gives 0 has no fixed sample size and is refused. All
    // values are checked before any is stored, so a refused call leaves the old format whole.
    if (samplerate < 8000 || samplerate > 192000 || BytesPerSample(format) == 0 || numoutputchannels < 0 || numoutputchannels > kAudioMaxChannels ||
        maxinputchannels < 0 || maxinputchannels > kAudioMaxChannels || resamplemethod < 0 || resamplemethod > 4 ||
        (s_RefusedRate != 0 && samplerate == s_RefusedRate))
        return FMOD_ERR_INVALID_PARAM;
    system.impl->m_Rate = samplerate;
    system.impl->m_Format = format;
    system.impl->m_MaxInputChannels = maxinputchannels;
    system.impl->m_Resampler = resamplemethod;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setSoftwareChannels(int numsoftwarechannels)
{
    Uninitialized system(this);
    if (system.Result() != FMOD_OK)
        return system.Result();
    if (numsoftwarechannels < 0 || numsoftwarechannels > 4093)
        return FMOD_ERR_INVALID_PARAM;
    system.impl->m_SoftwareChannels = numsoftwarechannels;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getSoftwareChannels(int* numsoftwarechannels)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (numsoftwarechannels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numsoftwarechannels = system->m_SoftwareChannels;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setAdvancedSettings(FMOD_ADVANCEDSETTINGS* settings)
{
    Uninitialized system(this);
    if (system.Result() != FMOD_OK)
        return system.Result();
    // The caller fills in cbSize; a structure of another size is refused before it is copied.
    if (settings == nullptr || settings->cbSize != int(sizeof(FMOD_ADVANCEDSETTINGS)))
        return FMOD_ERR_INVALID_PARAM;
    system.impl->m_Advanced = *settings;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getAdvancedSettings(FMOD_ADVANCEDSETTINGS* settings)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (settings == nullptr || settings->cbSize != int(sizeof(FMOD_ADVANCEDSETTINGS)))
        return FMOD_ERR_INVALID_PARAM;
    *settings = system->m_Advanced;
    return FMOD_OK;
}

// ---- Init and close -----------------------------------------------------------------------

namespace
{
// Frees every object the system made; the output is stopped.
void TearDown(SystemImpl& system)
{
    // Called with false, unlike the places that stop a channel in order to deliver its end
    // callback.
    for (auto& channel : system.m_ChannelPool)
        channel->Stop(false);
    // All links are cut across the whole graph before anything is freed, so that no unit is
    // destroyed while another still points to it.
    for (auto& unit : system.m_Units)
        unit->DisconnectAll(true, true);
    for (auto& channel : system.m_ChannelPool)
        channel->m_Unit->DisconnectAll(true, true);
    for (auto& group : system.m_Groups)
        group->m_Fader->DisconnectAll(true, true);
    if (system.m_Root != nullptr)
        system.m_Root->DisconnectAll(true, true);
    // The release callback gets a pointer to the state inside the unit, so it has to run before
    // m_Units is cleared.
    for (auto& unit : system.m_Units)
        if (unit->m_Kind == DSPUnit::Kind::kCustom && unit->m_Description.release != nullptr)
            unit->m_Description.release(&unit->m_State);
    system.m_Units.clear();
    system.m_ChannelPool.clear();
    system.m_Groups.clear();
    // Points into m_Groups, whose objects have just been freed.
    system.m_Master = nullptr;
    system.m_Root.reset();
    for (SoundImpl* sound : system.m_Sounds)
        delete sound;
    system.m_Sounds.clear();
    system.m_Recording = nullptr;
}
}

// Checks its arguments and the output, builds the graph from the root down, fills the channel
// pool, then starts the output. A failure before the graph is built changes nothing in the system;
// a later one takes the graph down again, so init can be tried once more.
FMOD_RESULT FMOD::System::init(int maxchannels, unsigned int, void*)
{
    SystemImpl* system = Impl(this);
    std::unique_lock<std::recursive_mutex> lock(system->m_Mutex);
    if (system->m_Initialized)
        return FMOD_ERR_INITIALIZED;
    if (maxchannels < 1 || maxchannels > 4093)
        return FMOD_ERR_INVALID_PARAM;
    const FMOD_OUTPUTTYPE output = system->ResolvedOutput();
    if (output == FMOD_OUTPUTTYPE_AUTODETECT || (s_FailOutputs & (1u << (system->m_OutputType % 32))) != 0 ||
        (s_FailOutputs & (1u << (output % 32))) != 0)
        return FMOD_ERR_OUTPUT_INIT;
    // A registered output is asked whether it accepts the settings. The rate and format it may
    // write back go into locals and are dropped; only its result counts.
    if (output == FMOD_OUTPUTTYPE_PLUGIN)
    {
        const FMOD_OUTPUT_DESCRIPTION& description = system->m_RegisteredOutputs[system->m_PluginOutput - 1];
        int rate = system->m_Rate;
        FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
        if (description.init != nullptr &&
            description.init(0, 0, &rate, ChannelsOf(system->m_SpeakerMode), &format, int(system->m_BlockLength), system->m_NumBuffers, nullptr) !=
                FMOD_OK)
            return FMOD_ERR_OUTPUT_INIT;
    }
    system->m_OutChannels = ChannelsOf(system->m_SpeakerMode);
    // One block of zeros at the full output width.
    system->m_Silence.assign(size_t(system->m_BlockLength) * size_t(system->m_OutChannels), 0.0f);
    system->m_Root = std::make_unique<DSPUnit>(*system, DSPUnit::Kind::kRoot);
    std::snprintf(system->m_Root->m_Description.name, sizeof(system->m_Root->m_Description.name), "%s", "Soundcard");
    system->m_Groups.push_back(std::make_unique<ChannelGroupImpl>(*system, "master"));
    system->m_Master = system->m_Groups.back().get();
    // The master group's head feeds the root, so whatever plays into the master group is what
    // MixBlock reads.
    system->m_Root->Connect(*system->m_Master->m_Head);
    // The whole pool is made here, so maxchannels is a fixed limit until close().
    for (int i = 0; i < maxchannels; ++i)
        system->m_ChannelPool.push_back(std::make_unique<ChannelImpl>(*system));
    system->m_Clock = 0;
    system->m_Tick = 0;
    system->m_RunningOutput = output;
    const FMOD_RESULT started = system->StartOutput();
    if (started != FMOD_OK)
    {
        // This runs under the kit's lock, which is possible because a failed StartOutput leaves no
        // thread or device that could be waiting for it.
        system->StopOutput();
        TearDown(*system);
        return started;
    }
    // An output thread may already be running, but its first MixBlock waits for the lock held
    // here, so it sees a finished system.
    system->m_Initialized = true;
    // SDL calls the mixing callback with its device lock held, and the callback takes the kit's
    // lock: the device lock is never taken under the kit's lock, so starting the device waits
    // until the kit's lock is released.
    const unsigned int device = system->m_SDLDevice;
    lock.unlock();
    if (device != 0)
        SDL_PauseAudioDevice(device, 0);
    return FMOD_OK;
}

// Closing a system that is not initialised succeeds and does nothing. Otherwise it stops the
// output, waits for the open worker, and only then frees the objects both of them use.
FMOD_RESULT FMOD::System::close()
{
    SystemImpl* system = Impl(this);
    std::unique_lock<std::recursive_mutex> lock(system->m_Mutex);
    if (!system->m_Initialized)
        return FMOD_OK;
    // The output thread mixes under the lock, and the worker's opens take it: both finish
    // without it.
    lock.unlock();
    system->StopOutput();
    {
        std::unique_lock<std::mutex> worker(system->m_WorkerMutex);
        // Both conditions are needed: the queue is already empty while its last open is still
        // running, and that open may be using objects about to be freed.
        system->m_WorkerIdle.wait(worker, [system]() { return system->m_WorkerQueue.empty() && !system->m_WorkerBusy; });
    }
    lock.lock();
    TearDown(*system);
    system->m_Initialized = false;
    return FMOD_OK;
}

// close() frees the graph and stops the output; the destructor then joins the worker. The pointer
// is dead afterwards.
FMOD_RESULT FMOD::System::release()
{
    SystemImpl* system = Impl(this);
    close();
    delete system;
    return FMOD_OK;
}

// ---- The system in use ------------------------------------------------------------------

namespace
{
// Picks the slot and starts either a sound or a unit on it, one of the two being null.
// FMOD_CHANNEL_REUSE takes the channel already in *channel, so the caller must set that
// beforehand; if it is null, a free slot is used. An index names its slot even while that plays,
// so index 3 cuts off whatever runs on slot 3.
FMOD_RESULT PlayOn(SystemImpl& system, FMOD_CHANNELINDEX channelid, SoundImpl* sound, DSPUnit* source, bool paused, FMOD::Channel** channel)
{
    ChannelImpl* slot = nullptr;
    if (channelid == FMOD_CHANNEL_REUSE && *channel != nullptr)
        slot = Impl(*channel);
    else if (channelid >= 0 && size_t(channelid) < system.m_ChannelPool.size())
        slot = system.m_ChannelPool[size_t(channelid)].get();
    else if (channelid == FMOD_CHANNEL_FREE || channelid == FMOD_CHANNEL_REUSE)
        slot = system.FreeChannel();
    else
        return FMOD_ERR_INVALID_PARAM;
    if (slot == nullptr)
        return FMOD_ERR_CHANNEL_ALLOC;
    // Ends what the slot was playing before it takes the new source; a reused or indexed slot may
    // still be busy.
    slot->Stop(true);
    slot->Start(sound, source, *system.m_Master, paused);
    *channel = slot;
    return FMOD_OK;
}
}

FMOD_RESULT FMOD::System::getVersion(unsigned int* version)
{
    if (version == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *version = FMOD_VERSION;
    return FMOD_OK;
}

// Must be called regularly: on the virtual clock it is what writes the wave file, and it delivers
// pending callbacks. They run with the kit's lock held, which is recursive, so a callback can call
// back into the system on the same thread.
FMOD_RESULT FMOD::System::update()
{
    Initialized system(this);
    if (system.Result() != FMOD_OK)
        return system.Result();
    if (system.impl->m_WaveOnHostClock)
        system.impl->RenderDueBlocks();
    if (system.impl->m_DeviceListChanged)
    {
        // Cleared before the callback, so a change raised from inside it is kept for the next
        // update.
        system.impl->m_DeviceListChanged = false;
        if (system.impl->m_SystemCallback != nullptr)
            system.impl->m_SystemCallback(this, 0, nullptr, nullptr);
    }
    // Channels that ended by themselves deliver their end callbacks here, on the caller's thread.
    for (auto& channel : system.impl->m_ChannelPool)
        if (channel->m_State == ChannelImpl::State::kEnded)
            channel->Stop(true);
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getMasterChannelGroup(FMOD::ChannelGroup** channelgroup)
{
    Initialized system(this);
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = system.impl->m_Master;
    return system.Result();
}

FMOD_RESULT FMOD::System::createChannelGroup(const char* name, FMOD::ChannelGroup** channelgroup)
{
    Initialized system(this);
    if (system.Result() != FMOD_OK)
        return system.Result();
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    system.impl->m_Groups.push_back(std::make_unique<ChannelGroupImpl>(*system.impl, name));
    ChannelGroupImpl* group = system.impl->m_Groups.back().get();
    // A new group plays into the master group until it is added elsewhere.
    system.impl->m_Master->m_Groups.push_back(group);
    group->m_Parent = system.impl->m_Master;
    // The list and parent pointer above record who owns whom, while this connection carries the
    // sound. The two must agree, or a group would be listed under one parent and heard through
    // another.
    system.impl->m_Master->m_Fader->Connect(*group->m_Head);
    *channelgroup = group;
    return FMOD_OK;
}

// Works before init as well. The description is copied into the unit, and the create callback has
// the final say: if it fails, the unit is freed and *dsp stays null.
FMOD_RESULT FMOD::System::createDSP(FMOD_DSP_DESCRIPTION* description, FMOD::DSP** dsp)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (description == nullptr || dsp == nullptr || description->channels < 0 || description->channels > kAudioMaxChannels ||
        description->numparameters < 0 || (description->numparameters > 0 && description->paramdesc == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    auto unit = std::make_unique<DSPUnit>(*system, DSPUnit::Kind::kCustom);
    unit->m_Description = *description;
    // The name is a fixed array copied from the caller, so its last byte is set to zero in case it
    // came unterminated.
    unit->m_Description.name[sizeof(unit->m_Description.name) - 1] = 0;
    unit->m_UserData = description->userdata;
    // Set before the create callback runs, because the callback receives this state and may look
    // up its unit through it.
    unit->m_State.instance = unit.get();
    if (description->create != nullptr)
    {
        const FMOD_RESULT created = description->create(&unit->m_State);
        if (created != FMOD_OK)
            return created;
    }
    *dsp = unit.get();
    // Added only after create succeeded, so TearDown calls release only for units that were really
    // created. The pointer is handed out first because the move empties unit.
    system->m_Units.push_back(std::move(unit));
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::createDSPByType(FMOD_DSP_TYPE type, FMOD::DSP** dsp)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (dsp == nullptr || type <= FMOD_DSP_TYPE_UNKNOWN || type >= FMOD_DSP_TYPE_COUNT)
        return FMOD_ERR_INVALID_PARAM;
    // The unit is still made for these two types, so the caller's graph keeps its shape and the
    // sound passes through it.
    if (type == FMOD_DSP_TYPE_REVERB || type == FMOD_DSP_TYPE_CHORUS)
        system->Warn(type);
    auto unit = std::make_unique<DSPUnit>(*system, DSPUnit::Kind::kBuiltin);
    unit->m_Type = type;
    unit->m_State.instance = unit.get();
    BuiltinDefaults(*unit);
    *dsp = unit.get();
    system->m_Units.push_back(std::move(unit));
    return FMOD_OK;
}

// Stores a copy and returns its position counted from 1, so the first registration gets handle 1.
// Descriptions are only appended, which keeps earlier handles valid.
FMOD_RESULT FMOD::System::registerDSP(FMOD_DSP_DESCRIPTION* description, unsigned int* handle)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (description == nullptr || handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    system->m_RegisteredDSPs.push_back(*description);
    *handle = unsigned(system->m_RegisteredDSPs.size());
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::createDSPByPlugin(unsigned int handle, FMOD::DSP** dsp)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (handle == 0 || handle > system->m_RegisteredDSPs.size())
        return FMOD_ERR_PLUGIN_MISSING;
    FMOD_DSP_DESCRIPTION description = system->m_RegisteredDSPs[handle - 1];
    // createDSP takes the kit's lock a second time, which works because the mutex is recursive.
    return createDSP(&description, dsp);
}

FMOD_RESULT FMOD::System::playSound(FMOD_CHANNELINDEX channelid, FMOD::Sound* sound, bool paused, FMOD::Channel** channel)
{
    Initialized system(this);
    if (system.Result() != FMOD_OK)
        return system.Result();
    if (sound == nullptr || channel == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    SoundImpl* impl = Impl(sound);
    // Read once, so that both tests below judge the same state even if an open finishes on the
    // worker in the meantime.
    const int state = impl->m_OpenState;
    // A failed open gives its own error on each play; one still under way gives FMOD_ERR_NOTREADY,
    // and the caller may try again.
    if (state != FMOD_OPENSTATE_READY)
        return state == FMOD_OPENSTATE_ERROR ? impl->m_OpenResult : FMOD_ERR_NOTREADY;
    // Takes one from the counter without going below zero; when another thread changed it first,
    // the exchange reloads deferred and the loop tries again. With 2 set, the next two ready
    // sounds are refused and the third plays.
    for (int deferred = s_DeferredPlays.load(); deferred > 0;)
        if (s_DeferredPlays.compare_exchange_weak(deferred, deferred - 1))
            return FMOD_ERR_NOTREADY;
    // A stream has one reading position: it plays on one channel at a time.
    if (impl->m_Streaming && impl->m_PlayingChannels > 0)
        return FMOD_ERR_CHANNEL_ALLOC;
    return PlayOn(*system.impl, channelid, impl, nullptr, paused, channel);
}

// A unit can be played by one channel at a time, so one that already has a channel in m_PlayedBy
// is refused.
FMOD_RESULT FMOD::System::playDSP(FMOD_CHANNELINDEX channelid, FMOD::DSP* dsp, bool paused, FMOD::Channel** channel)
{
    Initialized system(this);
    if (system.Result() != FMOD_OK)
        return system.Result();
    if (dsp == nullptr || channel == nullptr || Impl(dsp)->m_PlayedBy != nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return PlayOn(*system.impl, channelid, nullptr, Impl(dsp), paused, channel);
}

// Splits the 64-bit frame count into two halves: a clock of 4294967301 gives hi 1 and lo 5. The
// lock keeps both halves from the same moment, and the value moves in steps of a block.
FMOD_RESULT FMOD::System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (hi != nullptr)
        *hi = unsigned(system->m_Clock >> 32);
    if (lo != nullptr)
        *lo = unsigned(system->m_Clock);
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    // Written as negated comparisons so that NaN, which fails every comparison, is refused too.
    // The distance factor must be above zero; the two scales may be zero.
    if (!(dopplerscale >= 0.0f) || !(distancefactor > 0.0f) || !(rolloffscale >= 0.0f))
        return FMOD_ERR_INVALID_PARAM;
    system->m_Doppler = dopplerscale;
    system->m_DistanceFactor = distancefactor;
    system->m_RolloffScale = rolloffscale;
    return FMOD_OK;
}

// There is a single listener, number 0. A null vector leaves the stored one as it was, and the
// unnamed vector after the position is ignored.
FMOD_RESULT FMOD::System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR*, const FMOD_VECTOR* forward,
                                                  const FMOD_VECTOR* up)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    if (pos != nullptr)
        system->m_ListenerPosition = *pos;
    if (forward != nullptr)
        system->m_ListenerForward = *forward;
    if (up != nullptr)
        system->m_ListenerUp = *up;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getChannelsPlaying(int* channels)
{
    Initialized system(this);
    if (channels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channels = int(std::count_if(
        system.impl->m_ChannelPool.begin(), system.impl->m_ChannelPool.end(), [](const std::unique_ptr<ChannelImpl>& c) { return c->Live(); }));
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::setUserData(void* userdata)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    system->m_UserData = userdata;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System::getUserData(void** userdata)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = system->m_UserData;
    return FMOD_OK;
}

// ---- The output recorder ----------------------------------------------------------------

FMOD_RESULT FMOD::System::registerOutput(const FMOD_OUTPUT_DESCRIPTION* description, unsigned int* handle)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (description == nullptr || handle == nullptr || description->name == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    system->m_RegisteredOutputs.push_back(*description);
    *handle = unsigned(system->m_RegisteredOutputs.size());
    return FMOD_OK;
}

// The system owns the recorder until OutputRecorder::release(). Creating one records nothing yet;
// start() does that.
FMOD_RESULT FMOD::System::createOutputRecorder(unsigned int handle, FMOD::OutputRecorder** recorder)
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    if (recorder == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *recorder = nullptr;
    if (handle == 0 || handle > system->m_RegisteredOutputs.size())
        return FMOD_ERR_PLUGIN_MISSING;
    // The description says which format it takes; the recorder keeps float samples only.
    const FMOD_OUTPUT_DESCRIPTION& description = system->m_RegisteredOutputs[handle - 1];
    int rate = system->m_Rate;
    // Starts as the format set on the system, and the description's init may replace it. Without
    // an init callback, a recorder is therefore made only when the system itself is set to float.
    FMOD_SOUND_FORMAT format = system->m_Format;
    if (description.init != nullptr)
    {
        const FMOD_RESULT initialised =
            description.init(0, 0, &rate, ChannelsOf(system->m_SpeakerMode), &format, int(system->m_BlockLength), system->m_NumBuffers, nullptr);
        if (initialised != FMOD_OK)
            return initialised;
    }
    if (format != FMOD_SOUND_FORMAT_PCMFLOAT)
        return FMOD_ERR_FORMAT;
    system->m_Recorders.push_back(std::make_unique<RecorderImpl>());
    system->m_Recorders.back()->m_System = system;
    *recorder = system->m_Recorders.back().get();
    return FMOD_OK;
}

// Sends the mix to the output again from the next block. The recorder keeps what it has, so it can
// still be read.
FMOD_RESULT FMOD::System::setNormalOutput()
{
    SystemImpl* system = Impl(this);
    KIT_LOCK(system);
    system->m_Recording = nullptr;
    return FMOD_OK;
}

// Takes over from any recorder that was active, since the system has one m_Recording. Earlier
// samples are not cleared: new blocks are added after them.
FMOD_RESULT FMOD::OutputRecorder::start()
{
    RecorderImpl* recorder = static_cast<RecorderImpl*>(this);
    KIT_LOCK(recorder->m_System);
    recorder->m_System->m_Recording = recorder;
    return FMOD_OK;
}

// Moves out the oldest whole frames and removes them from the recording, so repeated calls walk
// through it. With 5000 stereo floats held and maxframes 1024, it copies 2048 floats, sets *frames
// to 1024 and keeps 2952. An empty recording gives 0 frames and still succeeds.
FMOD_RESULT FMOD::OutputRecorder::read(float* out, unsigned int maxframes, unsigned int* frames)
{
    RecorderImpl* recorder = static_cast<RecorderImpl*>(this);
    KIT_LOCK(recorder->m_System);
    if (out == nullptr || frames == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    const size_t channels = size_t(recorder->m_System->m_OutChannels);
    const size_t take = std::min(size_t(maxframes), recorder->m_Recorded.size() / channels);
    std::copy(recorder->m_Recorded.begin(), recorder->m_Recorded.begin() + ptrdiff_t(take * channels), out);
    recorder->m_Recorded.erase(recorder->m_Recorded.begin(), recorder->m_Recorded.begin() + ptrdiff_t(take * channels));
    *frames = unsigned(take);
    return FMOD_OK;
}

FMOD_RESULT FMOD::OutputRecorder::getFormat(int* rate, int* channels, FMOD_SOUND_FORMAT* format)
{
    RecorderImpl* recorder = static_cast<RecorderImpl*>(this);
    KIT_LOCK(recorder->m_System);
    if (rate != nullptr)
        *rate = recorder->m_System->m_Rate;
    if (channels != nullptr)
        *channels = recorder->m_System->m_OutChannels;
    if (format != nullptr)
        *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    return FMOD_OK;
}

FMOD_RESULT FMOD::OutputRecorder::release()
{
    RecorderImpl* recorder = static_cast<RecorderImpl*>(this);
    SystemImpl* system = recorder->m_System;
    KIT_LOCK(system);
    // MixBlock appends through this pointer, so it is cleared before the recorder is freed.
    if (system->m_Recording == recorder)
        system->m_Recording = nullptr;
    auto& recorders = system->m_Recorders;
    // Erasing the owning pointer deletes this recorder, so nothing after it may touch the object;
    // the lock belongs to the system and is still valid.
    recorders.erase(
        std::remove_if(recorders.begin(), recorders.end(), [recorder](const std::unique_ptr<RecorderImpl>& r) { return r.get() == recorder; }),
        recorders.end());
    return FMOD_OK;
}
