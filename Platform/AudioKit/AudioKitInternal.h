#pragma once
// The kit's objects behind the front header's classes. One recursive mutex per system guards every
// object of the system: calls take it, and the mixer holds it for a block, so DSP callbacks may
// call the kit again.
#include <atomic>
#include <cstdarg>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioWaveReader.h"

namespace audiokit
{
// Counts the kit objects alive, for the tests that check a shutdown leaves none behind.
inline std::atomic<int> s_LiveObjects{0};
struct LiveObject
{
    LiveObject() { ++s_LiveObjects; }
    LiveObject(const LiveObject&) { ++s_LiveObjects; }
    LiveObject& operator=(const LiveObject&) = default;
    ~LiveObject() { --s_LiveObjects; }
};

class SystemImpl;
class ChannelImpl;
class ChannelGroupImpl;
class SoundImpl;
class DSPUnit;

// Allocation through the memory callbacks the engine handed over (FMOD_Memory_Initialize), else
// the C library; 16-byte aligned either way.
void* KitAllocate(size_t size, FMOD_MEMORY_TYPE type);
void KitFree(void* pointer, FMOD_MEMORY_TYPE type);

struct Connection : public FMOD::DSPConnection, LiveObject
{
    DSPUnit* m_Input = nullptr;
    DSPUnit* m_Output = nullptr;
    float m_Mix = 1.0f;
};

// The state of a built-in unit.
struct BuiltinState
{
    // Biquad filters: coefficients for the rate and parameters they were made for, and the two
    // delayed values per channel.
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float madeFor[3] = {-1, -1, -1};
    float z1[kAudioMaxChannels] = {};
    float z2[kAudioMaxChannels] = {};
    // Echo: one delay line of the longest delay per channel, interleaved.
    std::vector<float> line;
    size_t lineFrames = 0;
    size_t at = 0;
};

class DSPUnit : public FMOD::DSP, LiveObject
{
public:
    enum class Kind
    {
        kCustom,  // a description's callbacks
        kBuiltin, // createDSPByType
        kFader,   // a channel group's own unit: sums its inputs, applies the group's volume
        kChannel, // a channel's source: its sound or DSP resampled, with volume and pan
        kRoot,    // the output: the master group's head feeds it
    };
    DSPUnit(SystemImpl& system, Kind kind)
        : m_System(&system)
        , m_Kind(kind)
    {
    }

    // The unit's output of the current block (frames × the output's channels), mixed once per
    // block however many units read it.
    const float* Read(uint64_t tick, unsigned int frames);
    void DisconnectAll(bool inputs, bool outputs);
    bool Reaches(const DSPUnit* target) const;
    Connection* Connect(DSPUnit& input);

    SystemImpl* m_System;
    Kind m_Kind;
    FMOD_DSP_TYPE m_Type = FMOD_DSP_TYPE_UNKNOWN;
    FMOD_DSP_DESCRIPTION m_Description = {};
    FMOD_DSP_STATE m_State = {};
    std::vector<Connection*> m_Inputs;
    std::vector<Connection*> m_Outputs;
    bool m_Active = true;
    bool m_Bypass = false;
    bool m_Released = false;
    float m_Params[4] = {};
    void* m_UserData = nullptr;
    BuiltinState m_Builtin;
    ChannelGroupImpl* m_FaderOf = nullptr;
    ChannelImpl* m_SourceOf = nullptr;
    ChannelImpl* m_PlayedBy = nullptr; // a unit played as a channel's source (playDSP)
    uint64_t m_MixedTick = ~uint64_t(0);
    std::vector<float> m_In;
    std::vector<float> m_Out;
    bool m_Reading = false; // guards against a unit read again while it is mixed

private:
    void Process(unsigned int frames, int channels);
};

class ChannelGroupImpl : public FMOD::ChannelGroup, LiveObject
{
public:
    explicit ChannelGroupImpl(SystemImpl& system, const char* name);
    // The product of the pitches and the paused state of this group and those above it.
    float EffectivePitch() const;
    bool EffectivePaused() const;

    SystemImpl* m_System;
    std::string m_Name;
    std::unique_ptr<DSPUnit> m_Fader;
    DSPUnit* m_Head; // the fader, or the last unit added above it
    ChannelGroupImpl* m_Parent = nullptr;
    std::vector<ChannelGroupImpl*> m_Groups;
    std::vector<ChannelImpl*> m_Channels;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    float m_Audibility = 1.0f;
    bool m_Mute = false;
    bool m_Paused = false;
    void* m_UserData = nullptr;
};

class SoundImpl : public FMOD::Sound, LiveObject
{
public:
    explicit SoundImpl(SystemImpl& system)
        : m_System(&system)
    {
    }
    ~SoundImpl();
    // The frame count of the sound (user streams: what their length says).
    unsigned int Frames() const { return m_Frames; }
    // A user stream's next frames in order, pulled through its PCM read callback into out
    // (frames × channels floats); false when the callback failed (the rest is silence).
    bool ReadStream(float* out, unsigned int frames);

    SystemImpl* m_System;
    FMOD_MODE m_Mode = 0;
    std::atomic<int> m_OpenState{FMOD_OPENSTATE_READY};
    FMOD_RESULT m_OpenResult = FMOD_OK;
    FMOD_SOUND_TYPE m_Type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT m_Format = FMOD_SOUND_FORMAT_NONE;
    int m_Bits = 0;
    int m_Channels = 0;
    int m_Rate = 0;
    unsigned int m_Frames = 0;
    float* m_Data = nullptr; // m_Frames × m_Channels floats, null for user streams
    unsigned int m_LoopStart = 0;
    unsigned int m_LoopEnd = 0; // the last frame of the loop
    void* m_UserData = nullptr;
    // User sounds.
    FMOD_SOUND_PCMREADCALLBACK m_PCMRead = nullptr;
    FMOD_SOUND_PCMSETPOSCALLBACK m_PCMSetPosition = nullptr;
    FMOD_SOUND_FORMAT m_UserFormat = FMOD_SOUND_FORMAT_NONE;
    unsigned int m_DecodeFrames = 0;
    std::vector<uint8_t> m_ReadBuffer;
    bool m_Streaming = false; // a user stream: read as it plays
    uint64_t m_StreamAt = 0;  // the frames a stream has read since its start
    int m_PlayingChannels = 0;
};

class ChannelImpl : public FMOD::Channel, LiveObject
{
public:
    enum class State
    {
        kFree,
        kPlaying,
        kEnded, // ended by itself: its end callback waits for the next update
    };
    explicit ChannelImpl(SystemImpl& system);
    void Start(SoundImpl* sound, DSPUnit* source, ChannelGroupImpl& group, bool paused);
    // Stops the channel and frees its slot; the end callback runs when callback is set.
    void Stop(bool callback);
    void SetGroup(ChannelGroupImpl& group);
    // Mixes frames of the block starting at the DSP clock into out (frames × output channels),
    // scaled by gain.
    void Render(float* out, unsigned int frames, uint64_t blockStart, float gain = 1.0f);
    bool Live() const { return m_State == State::kPlaying; }

    SystemImpl* m_System;
    State m_State = State::kFree;
    SoundImpl* m_Sound = nullptr;
    DSPUnit* m_SourceDSP = nullptr;
    std::unique_ptr<DSPUnit> m_Unit;
    DSPUnit* m_Head;
    ChannelGroupImpl* m_Group = nullptr;
    bool m_Paused = false;
    bool m_Mute = false;
    float m_Volume = 1.0f;
    float m_Frequency = 48000.0f;
    float m_Pan = 0.0f;
    int m_Priority = 128;
    uint64_t m_Delay[FMOD_DELAYTYPE_MAX] = {};
    double m_Position = 0.0; // source frames
    FMOD_MODE m_Mode = 0;
    unsigned int m_LoopStart = 0;
    unsigned int m_LoopEnd = 0;
    FMOD_CHANNEL_CALLBACK m_Callback = nullptr;
    void* m_UserData = nullptr;
    FMOD_VECTOR m_Position3D = {};
    FMOD_VECTOR m_Velocity3D = {};
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 10000.0f;
    float m_Spread = 0.0f;
    float m_PanLevel = 1.0f;
    FMOD_REVERB_CHANNELPROPERTIES m_Reverb = {};
    // Sequential sources (user streams, played DSP units): frames [m_SourceBase, m_SourceBase +
    // m_SourceCount) of the source are in m_Source.
    std::vector<float> m_Source;
    uint64_t m_SourceBase = 0;
    size_t m_SourceCount = 0;
    uint64_t m_SourceTick = 0;

private:
    // The frames of a block the channel sounds in, with its gains and loop.
    struct Span
    {
        float gains[kAudioMaxChannels][kAudioMaxChannels];
        unsigned int begin;
        unsigned int end;
        double step;
        int sourceChannels;
        int outChannels;
        bool looping;
        unsigned int loopStart;
        unsigned int loopEnd;
    };
    // The resampling loop over the span; true when the source ended. kMemory: a decoded sound
    // read straight from its data; channel counts of 0 are taken from the span.
    template<bool kMemory, int kSourceChannels, int kOutChannels>
    bool Mix(float* out, const Span& span);
    int SourceChannels() const;
    // Frame index of the source, read into frame (SourceChannels() floats); false past its end.
    bool SourceFrame(uint64_t index, float* frame);
    void Gains(float gains[kAudioMaxChannels][kAudioMaxChannels], int sourceChannels, int outChannels) const;
    bool Looping() const { return (m_Mode & FMOD_LOOP_NORMAL) != 0; }
    unsigned int LastFrame() const;
};

class RecorderImpl : public FMOD::OutputRecorder, LiveObject
{
public:
    SystemImpl* m_System = nullptr;
    std::deque<float> m_Recorded;
};

class SystemImpl : public FMOD::System, LiveObject
{
public:
    SystemImpl();
    ~SystemImpl();

    // Mixes one block into out (block × channels floats; null: dropped). Holds the lock.
    void MixBlock(float* out);
    // The output type init starts for the requested one.
    FMOD_OUTPUTTYPE ResolvedOutput() const;
    FMOD_RESULT StartOutput();
    void StopOutput();
    void OutputLoop();
    // The blocks the host clock's time calls for, rendered into the WAV output (virtual clock).
    void RenderDueBlocks();
    void WriteWaveBlock(const float* block);
    void FinishWaveFile();
    // The non-blocking opens: run on the worker in order.
    void QueueOpen(std::function<void()> open);
    void WorkerLoop();
    ChannelImpl* FreeChannel();
    void Warn(FMOD_DSP_TYPE type);

    std::recursive_mutex m_Mutex;
    bool m_Initialized = false;
    bool m_DeviceListChanged = false; // raised by a test: the next update calls the system callback
    FMOD_OUTPUTTYPE m_OutputType = FMOD_OUTPUTTYPE_AUTODETECT;
    unsigned int m_PluginOutput = 0;
    FMOD_OUTPUTTYPE m_RunningOutput = FMOD_OUTPUTTYPE_NOSOUND;
    std::string m_OutputFile;
    int m_Driver = 0;
    int m_Rate = 48000;
    FMOD_SOUND_FORMAT m_Format = FMOD_SOUND_FORMAT_PCMFLOAT;
    int m_OutChannels = 2;
    int m_MaxInputChannels = 8;
    int m_Resampler = 1;
    FMOD_SPEAKERMODE m_SpeakerMode = FMOD_SPEAKERMODE_STEREO;
    unsigned int m_BlockLength = 1024;
    int m_NumBuffers = 4;
    int m_SoftwareChannels = 64;
    unsigned int m_StreamBufferSize = 16384;
    FMOD_ADVANCEDSETTINGS m_Advanced = {};
    void* m_UserData = nullptr;
    // Callbacks.
    FMOD_FILE_OPENCALLBACK m_FileOpen = nullptr;
    FMOD_FILE_CLOSECALLBACK m_FileClose = nullptr;
    FMOD_FILE_READCALLBACK m_FileRead = nullptr;
    FMOD_FILE_SEEKCALLBACK m_FileSeek = nullptr;
    FMOD_SYSTEM_CALLBACK m_SystemCallback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK m_Rolloff = nullptr;
    // 3D.
    float m_Doppler = 1.0f;
    float m_DistanceFactor = 1.0f;
    float m_RolloffScale = 1.0f;
    FMOD_VECTOR m_ListenerPosition = {};
    FMOD_VECTOR m_ListenerForward = {0, 0, 1};
    FMOD_VECTOR m_ListenerUp = {0, 1, 0};
    // Objects.
    std::unique_ptr<DSPUnit> m_Root;
    ChannelGroupImpl* m_Master = nullptr;
    std::vector<std::unique_ptr<ChannelGroupImpl>> m_Groups;
    std::vector<std::unique_ptr<DSPUnit>> m_Units;
    std::vector<std::unique_ptr<ChannelImpl>> m_ChannelPool;
    std::vector<SoundImpl*> m_Sounds;
    std::vector<FMOD_DSP_DESCRIPTION> m_RegisteredDSPs;
    std::vector<FMOD_OUTPUT_DESCRIPTION> m_RegisteredOutputs;
    std::vector<std::unique_ptr<RecorderImpl>> m_Recorders;
    RecorderImpl* m_Recording = nullptr;
    // Mixing.
    uint64_t m_Clock = 0; // output frames mixed
    uint64_t m_Tick = 0;  // blocks mixed
    std::vector<float> m_Silence;
    // The output.
    std::thread m_OutputThread;
    std::atomic<bool> m_StopOutput{false};
    unsigned int m_SDLDevice = 0;
    std::vector<float> m_SDLPending;
    size_t m_SDLPendingAt = 0;
    FILE* m_WaveFile = nullptr;
    std::string m_WavePartPath;
    uint64_t m_WaveFrames = 0;
    bool m_WaveOnHostClock = false;
    double m_WaveStartTime = 0.0;
    uint64_t m_WaveBlocks = 0;
    // The worker of non-blocking opens.
    std::thread m_Worker;
    std::mutex m_WorkerMutex;
    std::condition_variable m_WorkerWake;
    std::condition_variable m_WorkerIdle;
    std::deque<std::function<void()>> m_WorkerQueue;
    bool m_WorkerBusy = false;
    bool m_WorkerStop = false;
};

// The kit object behind a front-header pointer.
inline SystemImpl* Impl(FMOD::System* system)
{
    return static_cast<SystemImpl*>(system);
}
inline ChannelImpl* Impl(FMOD::Channel* channel)
{
    return static_cast<ChannelImpl*>(channel);
}
inline ChannelGroupImpl* Impl(FMOD::ChannelGroup* group)
{
    return static_cast<ChannelGroupImpl*>(group);
}
inline SoundImpl* Impl(FMOD::Sound* sound)
{
    return static_cast<SoundImpl*>(sound);
}
inline DSPUnit* Impl(FMOD::DSP* dsp)
{
    return static_cast<DSPUnit*>(dsp);
}

// A field of a kit object (a unit, a group, a sound) set or read under its system's lock; a null
// place to read into is FMOD_ERR_INVALID_PARAM.
template<class Object, class Value>
FMOD_RESULT SetLocked(Object& object, Value Object::*field, Value value)
{
    std::lock_guard<std::recursive_mutex> lock(object.m_System->m_Mutex);
    object.*field = value;
    return FMOD_OK;
}

template<class Object, class Value>
FMOD_RESULT GetLocked(Object& object, Value Object::*field, Value* value)
{
    std::lock_guard<std::recursive_mutex> lock(object.m_System->m_Mutex);
    if (value == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *value = object.*field;
    return FMOD_OK;
}

// A test recorder of kit calls and the formatted telling of one call to it (nothing without one).
struct CallRecorder
{
    VuzadAudioKitChannelCallRecorder recorder = nullptr;
    void* user = nullptr;
};
inline CallRecorder s_ChannelCalls;
inline CallRecorder s_MixCalls;
void RecordCallV(const CallRecorder& recorder, const char* format, va_list arguments);
__attribute__((format(printf, 1, 2))) void RecordMixCall(const char* format, ...);

// Takes a connection out of the network and frees it.
void Disconnect(Connection* connection);
// Puts unit above head: head's outputs become the unit's, and head feeds the unit.
Connection* InsertAbove(DSPUnit& head, DSPUnit& unit);

// Built-in units: their default parameters and their processing of a block in place.
void BuiltinDefaults(DSPUnit& unit);
void BuiltinProcess(DSPUnit& unit, float* samples, unsigned int frames, int channels, int rate);
}
