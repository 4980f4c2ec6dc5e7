// Recording rows for the app's player tests. The animator component's calls are staged in the
// engine (no animator exists yet), so this library is preloaded into the player: as the scripting
// runtime registers its raw internal calls, it puts its own functions under the animator's names.
// They print one line per call ("animator-row OBJECT WHAT"), OBJECT being the object's identity
// hash (RuntimeHelpers.GetHashCode on the managed side), and keep the controller each animator
// was given so that reading it answers it. A line's position count is printed the same way
// ("line-row OBJECT positions N") before the engine's own setter runs, and so are an audio
// source's volume and pitch. The video player's and audio source's other calls, staged as well,
// are recorded the same way, and so are the gizmo calls; a web request's native object made and
// given back through its managed face prints a line too.
#include <dlfcn.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

// The runtime's own opaque types, so that the replaced engine calls keep their exact types.
struct _MonoObject;
struct _MonoString;

namespace
{
using MonoObject = _MonoObject;
using MonoString = _MonoString;

using AddRawCall = void (*)(const char*, const void*);
using ObjectHash = uint32_t (*)(MonoObject*);
using StringToUtf8 = char* (*)(MonoString*);
using FreeText = void (*)(void*);
using NewHandle = uint32_t (*)(MonoObject*, int32_t);
using HandleTarget = MonoObject* (*)(uint32_t);
using FreeHandle = void (*)(uint32_t);

template<typename Function>
Function Runtime(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

uint32_t Identity(MonoObject* object)
{
    static const ObjectHash hash = Runtime<ObjectHash>("mono_object_hash");
    return object != nullptr ? hash(object) : 0;
}

void Print(MonoObject* self, const char* what, MonoString* name, const char* rest)
{
    static const StringToUtf8 toUtf8 = Runtime<StringToUtf8>("mono_string_to_utf8");
    static const FreeText release = Runtime<FreeText>("mono_free");
    char* text = name != nullptr ? toUtf8(name) : nullptr;
    std::fprintf(stderr, "animator-row %u %s %s%s\n", Identity(self), what, text != nullptr ? text : "", rest);
    if (text != nullptr)
        release(text);
}

void SetBool(MonoObject* self, MonoString* name, bool value)
{
    Print(self, "bool", name, value ? " true" : " false");
}

void SetTrigger(MonoObject* self, MonoString* name)
{
    Print(self, "trigger", name, "");
}

void Play(MonoObject* self, int32_t stateHash, int32_t layer, float time)
{
    std::fprintf(stderr, "animator-row %u play %d %d %g\n", Identity(self), stateHash, layer, time);
}

void SetSpeed(MonoObject* self, float speed)
{
    std::fprintf(stderr, "animator-row %u speed %g\n", Identity(self), speed);
}

// The controller of each animator, held by a strong handle.
std::map<uint32_t, uint32_t>& Controllers()
{
    static std::map<uint32_t, uint32_t> controllers;
    return controllers;
}

void SetController(MonoObject* self, MonoObject* controller)
{
    static const NewHandle hold = Runtime<NewHandle>("mono_gchandle_new");
    static const FreeHandle release = Runtime<FreeHandle>("mono_gchandle_free");
    std::fprintf(stderr, "animator-row %u controller %u\n", Identity(self), Identity(controller));
    uint32_t& handle = Controllers()[Identity(self)];
    if (handle != 0)
        release(handle);
    handle = controller != nullptr ? hold(controller, 0) : 0;
}

MonoObject* GetController(MonoObject* self)
{
    static const HandleTarget target = Runtime<HandleTarget>("mono_gchandle_get_target");
    const auto found = Controllers().find(Identity(self));
    return found != Controllers().end() && found->second != 0 ? target(found->second) : nullptr;
}

// The engine's own functions of the rows that print and then forward.
const void* s_EnginePositionCount = nullptr;
const void* s_EngineVolume = nullptr;
const void* s_EnginePitch = nullptr;
const void* s_EngineRequestCreate = nullptr;
const void* s_EngineRequestRelease = nullptr;

void SetPositionCount(MonoObject* self, int32_t count)
{
    std::fprintf(stderr, "line-row %u positions %d\n", Identity(self), count);
    reinterpret_cast<void (*)(MonoObject*, int32_t)>(s_EnginePositionCount)(self, count);
}

// A web request's native object made for a managed request and given back by it, before and after
// the engine's own call ("web-row create" and "web-row release"): a script that disposes each
// request releases each one it made.
void* RequestCreate()
{
    void* request = reinterpret_cast<void* (*)()>(s_EngineRequestCreate)();
    std::fprintf(stderr, "web-row 0 create\n");
    return request;
}

void RequestRelease(MonoObject* self)
{
    std::fprintf(stderr, "web-row 0 release\n");
    reinterpret_cast<void (*)(MonoObject*)>(s_EngineRequestRelease)(self);
}

// An audio source's volume and pitch, in the order they are set ("audio-level-row OBJECT volume
// VALUE", "audio-level-row OBJECT pitch VALUE"), then the engine's own setter.
void AudioVolume(MonoObject* self, float volume)
{
    std::fprintf(stderr, "audio-level-row %u volume %g\n", Identity(self), volume);
    reinterpret_cast<void (*)(MonoObject*, float)>(s_EngineVolume)(self, volume);
}

void AudioPitch(MonoObject* source, float pitch)
{
    std::fprintf(stderr, "audio-level-row %u pitch %g\n", Identity(source), pitch);
    reinterpret_cast<void (*)(MonoObject*, float)>(s_EnginePitch)(source, pitch);
}

// The video player's and audio source's rows ("video-row OBJECT WHAT", "audio-row OBJECT WHAT"):
// a player is prepared at once when VZ_VIDEO_ROWS_PREPARED is 1 and never otherwise; once
// played it plays for kPlayingQueries queries of isPlaying.
constexpr int kPlayingQueries = 20;

std::map<uint32_t, int>& PlayingQueries()
{
    static std::map<uint32_t, int> queries;
    return queries;
}

void VideoRow(MonoObject* self, const char* what)
{
    std::fprintf(stderr, "video-row %u %s\n", Identity(self), what);
}

void VideoPlayOnAwake(MonoObject* self, bool value)
{
    VideoRow(self, value ? "playOnAwake true" : "playOnAwake false");
}

void VideoSource(MonoObject* self, int32_t source)
{
    std::fprintf(stderr, "video-row %u source %d\n", Identity(self), source);
}

void VideoAudioOutputMode(MonoObject* self, int32_t mode)
{
    std::fprintf(stderr, "video-row %u audioOutputMode %d\n", Identity(self), mode);
}

void VideoEnableAudioTrack(MonoObject* self, uint16_t track, bool enabled)
{
    std::fprintf(stderr, "video-row %u enableAudioTrack %u %s\n", Identity(self), unsigned(track), enabled ? "true" : "false");
}

void VideoTargetAudioSource(MonoObject* self, uint16_t track, MonoObject* source)
{
    std::fprintf(stderr, "video-row %u targetAudioSource %u %u\n", Identity(self), unsigned(track), Identity(source));
}

void VideoClip(MonoObject* self, MonoObject* clip)
{
    std::fprintf(stderr, "video-row %u clip %u\n", Identity(self), Identity(clip));
}

void VideoPrepare(MonoObject* self)
{
    VideoRow(self, "prepare");
}

bool VideoIsPrepared(MonoObject* self)
{
    const char* prepared = std::getenv("VZ_VIDEO_ROWS_PREPARED");
    const bool answer = prepared != nullptr && std::strcmp(prepared, "1") == 0;
    VideoRow(self, answer ? "isPrepared true" : "isPrepared false");
    return answer;
}

MonoObject* VideoTexture(MonoObject* self)
{
    VideoRow(self, "texture");
    return nullptr;
}

void VideoPlay(MonoObject* self)
{
    PlayingQueries()[Identity(self)] = 0;
    VideoRow(self, "play");
}

bool VideoIsPlaying(MonoObject* self)
{
    const auto found = PlayingQueries().find(Identity(self));
    return found != PlayingQueries().end() && ++found->second <= kPlayingQueries;
}

void VideoStop(MonoObject* self)
{
    PlayingQueries().erase(Identity(self));
    VideoRow(self, "stop");
}

void AudioPlayOnAwake(MonoObject* self, bool value)
{
    std::fprintf(stderr, "audio-row %u playOnAwake %s\n", Identity(self), value ? "true" : "false");
}

void AudioPause(MonoObject* self)
{
    std::fprintf(stderr, "audio-row %u pause\n", Identity(self));
}

void AudioPlay(MonoObject* source, uint64_t delay)
{
    std::fprintf(stderr, "audio-row %u play %llu\n", Identity(source), static_cast<unsigned long long>(delay));
}

void AudioStop(MonoObject* self, bool stopOneShots)
{
    std::fprintf(stderr, "audio-row %u stop %s\n", Identity(self), stopOneShots ? "true" : "false");
}

// Gizmos draw nothing in the player: their colour and lines are printed instead ("gizmo-row 0
// colour R G B A", "gizmo-row 0 line X Y Z X Y Z").
void GizmoColour(const float* colour)
{
    std::fprintf(stderr, "gizmo-row 0 colour %g %g %g %g\n", colour[0], colour[1], colour[2], colour[3]);
}

void GizmoLine(const float* from, const float* to)
{
    std::fprintf(stderr, "gizmo-row 0 line %g %g %g %g %g %g\n", from[0], from[1], from[2], to[0], to[1], to[2]);
}

const void* Replacement(const char* name, const void* engine)
{
    struct ForwardingRow
    {
        const char* name;
        const void** engine;
        const void* function;
    };
    static const ForwardingRow kForwardingRows[] = {
        {"VuzadEngine.LineRenderer::set_positionCount", &s_EnginePositionCount, reinterpret_cast<const void*>(&SetPositionCount)},
        {"VuzadEngine.AudioSource::set_volume", &s_EngineVolume, reinterpret_cast<const void*>(&AudioVolume)},
        {"VuzadEngine.AudioSource::SetPitch", &s_EnginePitch, reinterpret_cast<const void*>(&AudioPitch)},
        {"VuzadEngine.Networking.VuzadWebRequest::Create", &s_EngineRequestCreate, reinterpret_cast<const void*>(&RequestCreate)},
        {"VuzadEngine.Networking.VuzadWebRequest::Release", &s_EngineRequestRelease, reinterpret_cast<const void*>(&RequestRelease)},
    };
    for (const ForwardingRow& row : kForwardingRows)
    {
        if (std::strcmp(row.name, name) == 0)
        {
            *row.engine = engine;
            return row.function;
        }
    }
    static const std::pair<const char*, const void*> kRows[] = {
        {"VuzadEngine.Animator::SetBoolString", reinterpret_cast<const void*>(&SetBool)},
        {"VuzadEngine.Animator::SetTriggerString", reinterpret_cast<const void*>(&SetTrigger)},
        {"VuzadEngine.Animator::Play", reinterpret_cast<const void*>(&Play)},
        {"VuzadEngine.Animator::set_speed", reinterpret_cast<const void*>(&SetSpeed)},
        {"VuzadEngine.Animator::set_runtimeAnimatorController", reinterpret_cast<const void*>(&SetController)},
        {"VuzadEngine.Animator::get_runtimeAnimatorController", reinterpret_cast<const void*>(&GetController)},
        {"VuzadEngine.Video.VideoPlayer::set_playOnAwake", reinterpret_cast<const void*>(&VideoPlayOnAwake)},
        {"VuzadEngine.Video.VideoPlayer::set_source", reinterpret_cast<const void*>(&VideoSource)},
        {"VuzadEngine.Video.VideoPlayer::set_audioOutputMode", reinterpret_cast<const void*>(&VideoAudioOutputMode)},
        {"VuzadEngine.Video.VideoPlayer::EnableAudioTrack", reinterpret_cast<const void*>(&VideoEnableAudioTrack)},
        {"VuzadEngine.Video.VideoPlayer::SetTargetAudioSource", reinterpret_cast<const void*>(&VideoTargetAudioSource)},
        {"VuzadEngine.Video.VideoPlayer::set_clip", reinterpret_cast<const void*>(&VideoClip)},
        {"VuzadEngine.Video.VideoPlayer::Prepare", reinterpret_cast<const void*>(&VideoPrepare)},
        {"VuzadEngine.Video.VideoPlayer::get_isPrepared", reinterpret_cast<const void*>(&VideoIsPrepared)},
        {"VuzadEngine.Video.VideoPlayer::get_texture", reinterpret_cast<const void*>(&VideoTexture)},
        {"VuzadEngine.Video.VideoPlayer::Play", reinterpret_cast<const void*>(&VideoPlay)},
        {"VuzadEngine.Video.VideoPlayer::get_isPlaying", reinterpret_cast<const void*>(&VideoIsPlaying)},
        {"VuzadEngine.Video.VideoPlayer::Stop", reinterpret_cast<const void*>(&VideoStop)},
        {"VuzadEngine.AudioSource::set_playOnAwake", reinterpret_cast<const void*>(&AudioPlayOnAwake)},
        {"VuzadEngine.AudioSource::Pause", reinterpret_cast<const void*>(&AudioPause)},
        {"VuzadEngine.AudioSource::PlayHelper", reinterpret_cast<const void*>(&AudioPlay)},
        {"VuzadEngine.AudioSource::Stop", reinterpret_cast<const void*>(&AudioStop)},
        {"VuzadEngine.Gizmos::set_color_Injected", reinterpret_cast<const void*>(&GizmoColour)},
        {"VuzadEngine.Gizmos::DrawLine_Injected", reinterpret_cast<const void*>(&GizmoLine)},
    };
    for (const auto& [row, function] : kRows)
        if (std::strcmp(row, name) == 0)
            return function;
    return nullptr;
}
} // namespace

// The runtime's own registration, which the player calls for every raw internal call.
extern "C" __attribute__((visibility("default"))) void mono_dangerous_add_raw_internal_call(const char* name, const void* function);

void mono_dangerous_add_raw_internal_call(const char* name, const void* function)
{
    static const AddRawCall add = reinterpret_cast<AddRawCall>(dlsym(RTLD_NEXT, "mono_dangerous_add_raw_internal_call"));
    const void* recording = Replacement(name, function);
    add(name, recording != nullptr ? recording : function);
}
