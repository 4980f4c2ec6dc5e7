// The script-callable functions of the video player: its source, clip, audio routing, play on
// awake, preparation, play, stop and the output texture. A managed player without a live native
// one raises NullReferenceException in the calling script and changes nothing. Main thread.
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsVideo.gen.h"
#include "Runtime/Scripting/Scripting.h"

void VideoPlayer_set_source(ScriptingObjectPtr self, int32_t value)
{
    // The integer goes on unconverted, so which values count as a source is decided in the player.
    if (VideoPlayer* native = SelfOrRaise<VideoPlayer>(self))
        native->SetSource(value);
}

void VideoPlayer_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    if (VideoPlayer* native = SelfOrRaise<VideoPlayer>(self))
        native->SetClip(ObjectArgumentMarshal<VideoClip>(value).GetNative());
}

ScriptingObjectPtr VideoPlayer_get_texture(ScriptingObjectPtr self)
{
    VideoPlayer* native = SelfOrRaise<VideoPlayer>(self);
    // A raised exception does not leave this function, so a missing player still has to pass
    // through here as a null texture. A live player without a texture gives the script null too,
    // with no exception.
    Texture* texture = native != nullptr ? native->GetTexture() : nullptr;
    return texture != nullptr ? ScriptingWrapperFor(texture) : nullptr;
}

void VideoPlayer_Prepare(ScriptingObjectPtr self)
{
    if (VideoPlayer* native = SelfOrRaise<VideoPlayer>(self))
        native->Prepare();
}

bool VideoPlayer_get_isPrepared(ScriptingObjectPtr self)
{
    // The getter is a template argument, so the lookup of the native player and the call both
    // happen inside the helper.
    return ReadSelf<VideoPlayer, bool, &VideoPlayer::IsPrepared>(self);
}

void VideoPlayer_set_playOnAwake(ScriptingObjectPtr self, bool value)
{
    WriteSelf<VideoPlayer, bool, &VideoPlayer::SetPlayOnAwake>(self, value);
}

void VideoPlayer_Play(ScriptingObjectPtr self)
{
    // Playing depends on named conditions. The manager reports kConditionApplicationNotPaused
    // through the same method, so a script's request has to carry its own condition or it would be
    // taken for the application resuming.
    if (VideoPlayer* native = SelfOrRaise<VideoPlayer>(self))
        native->Play(VideoPlayer::kConditionPlayRequested);
}

void VideoPlayer_Stop(ScriptingObjectPtr self)
{
    // Unlike Play, this names no condition.
    if (VideoPlayer* native = SelfOrRaise<VideoPlayer>(self))
        native->Stop();
}

bool VideoPlayer_get_isPlaying(ScriptingObjectPtr self)
{
    return ReadSelf<VideoPlayer, bool, &VideoPlayer::IsPlaying>(self);
}

void VideoPlayer_EnableAudioTrack(ScriptingObjectPtr self, uint16_t trackIndex, bool enabled)
{
    if (VideoPlayer* native = SelfOrRaise<VideoPlayer>(self))
        native->EnableAudioTrack(trackIndex, enabled);
}

void VideoPlayer_set_audioOutputMode(ScriptingObjectPtr self, int32_t value)
{
    WriteSelf<VideoPlayer, int32_t, &VideoPlayer::SetAudioOutputMode>(self, value);
}

void VideoPlayer_SetTargetAudioSource(ScriptingObjectPtr self, uint16_t trackIndex, ScriptingObjectPtr source)
{
    // The audio source is unwrapped only once the player has been found, so a call on a dead
    // player stops before it looks at its second argument.
    if (VideoPlayer* native = SelfOrRaise<VideoPlayer>(self))
        native->SetTargetAudioSource(trackIndex, ObjectArgumentMarshal<AudioSource>(source).GetNative());
}
