// The script-callable functions of audio: a clip's length and a source's pitch, playback, volume,
// clip, pause and play-on-awake; a sample provider's removal and its managed face. A missing
// target (or a missing required clip) raises NullReferenceException in the calling script and
// does nothing else. Main thread.
#include <cmath>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/provider/AudioSampleProvider.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsAudio.gen.h"
#include "Runtime/Scripting/Scripting.h"

// ---- AudioClip ----------------------------------------------------------------------------------

float AudioClip_get_length(ScriptingObjectPtr self)
{
    return ReadSelf<AudioClip, float, &AudioClip::GetLength>(self);
}

// ---- AudioMixer ---------------------------------------------------------------------------------

bool AudioMixer_SetFloat(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    // SelfOrRaise leaves the exception for the script and returns here with null, so native still
    // has to be tested before the call. The character pointer is taken inside the call expression,
    // which keeps a temporary string alive until SetFloat returns.
    AudioMixer* native = SelfOrRaise<AudioMixer>(self);
    StringArgumentMarshal text(name);
    return native != nullptr && native->SetFloat(text.ToCoreString().c_str(), value);
}

bool AudioMixer_GetFloat(ScriptingObjectPtr self, ScriptingStringPtr name, float* value)
{
    // With no mixer the result is false and this function leaves *value unwritten, so a caller
    // should read it only after true.
    AudioMixer* native = SelfOrRaise<AudioMixer>(self);
    StringArgumentMarshal text(name);
    return native != nullptr && native->GetFloat(text.ToCoreString().c_str(), value);
}

// ---- AudioSource --------------------------------------------------------------------------------

float AudioSource_GetPitch(ScriptingObjectPtr source)
{
    return ReadSelf<AudioSource, float, &AudioSource::GetPitch>(source);
}

void AudioSource_SetPitch(ScriptingObjectPtr source, float pitch)
{
    AudioSource* native = SelfOrRaise<AudioSource>(source);
    if (native == nullptr)
        return;
    // Infinity of either sign is refused before it reaches the source, which keeps its earlier
    // pitch. Script sees no exception, just a warning tied to the source's instance ID.
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value from script ignored!", native->GetInstanceID());
        return;
    }
    // NaN needs its own test because isinf is false for it.
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value from script ignored!", native->GetInstanceID());
        return;
    }
    native->SetPitch(pitch);
}

void AudioSource_PlayHelper(ScriptingObjectPtr source, uint64_t delay)
{
    AudioSource* native = SelfOrRaise<AudioSource>(source);
    if (native == nullptr)
        return;
    // The warning does not end the call: a non-zero delay is still honoured. A delay of 22050
    // reaches Play as -0.5 and 44100 as -1.0, the negative sign marking a time relative to now.
    if (delay != 0)
        WarningStringObject("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", native->GetInstanceID());
    // Samples at 44.1 kHz, as a start time relative to now.
    native->Play(-double(delay) * (1.0 / 44100.0));
}

void AudioSource_PlayOneShotHelper(ScriptingObjectPtr source, ScriptingObjectPtr clip, float volumeScale)
{
    AudioSource* native = SelfOrRaise<AudioSource>(source);
    if (native == nullptr)
        return;
    // The source is resolved first, so when both are missing the exception is for the source and
    // the clip is not looked at. Unlike the clip setter, this call requires a clip.
    AudioClip* nativeClip = ObjectArgumentMarshal<AudioClip>(clip).GetNativeOrRaise();
    if (nativeClip == nullptr)
        return;
    native->PlayOneShot(*nativeClip, volumeScale);
}

void AudioSource_Stop(ScriptingObjectPtr self, bool stopOneShots)
{
    if (AudioSource* native = SelfOrRaise<AudioSource>(self))
        native->Stop(stopOneShots);
}

float AudioSource_get_volume(ScriptingObjectPtr self)
{
    return ReadSelf<AudioSource, float, &AudioSource::GetVolume>(self);
}

void AudioSource_set_volume(ScriptingObjectPtr self, float value)
{
    WriteSelf<AudioSource, float, &AudioSource::SetVolume>(self, value);
}

ScriptingObjectPtr AudioSource_get_clip(ScriptingObjectPtr self)
{
    // Null comes back in two cases: the source is missing, with an exception raised, or it simply
    // has no clip, with none raised.
    AudioSource* native = SelfOrRaise<AudioSource>(self);
    AudioClip* clip = native != nullptr ? native->GetAudioClip() : nullptr;
    return clip != nullptr ? ScriptingWrapperFor(clip) : nullptr;
}

void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    // GetNative is used instead of GetNativeOrRaise, so a null clip is a legal value here and is
    // passed on to SetAudioClip.
    if (AudioSource* native = SelfOrRaise<AudioSource>(self))
        native->SetAudioClip(ObjectArgumentMarshal<AudioClip>(value).GetNative());
}

void AudioSource_Pause(ScriptingObjectPtr self)
{
    if (AudioSource* native = SelfOrRaise<AudioSource>(self))
        native->Pause();
}

void AudioSource_set_playOnAwake(ScriptingObjectPtr self, bool value)
{
    WriteSelf<AudioSource, bool, &AudioSource::SetPlayOnAwake>(self, value);
}

// ---- AudioSampleProvider ------------------------------------------------------------------------

bool AudioSampleProvider_InternalRemove(uint32_t id)
{
    // Providers are addressed by number instead of by a managed self, so there is no object to
    // resolve and no null-reference exception raised here; the caller learns the outcome from the
    // returned bool.
    return RemoveSampleProvider(id);
}

void AudioSampleProvider_InternalSetScriptingPtr(uint32_t id, ScriptingObjectPtr provider)
{
    // The handle stays in scope across the SetScriptingObject call. An id that cannot be acquired
    // is ignored silently.
    AudioSampleProviderHandle handle;
    if (AcquireSampleProvider(id, handle))
        handle->SetScriptingObject(provider);
}
