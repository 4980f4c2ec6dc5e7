#pragma once
// What script components need of the audio module: the custom filter through which a behaviour
// with "OnAudioFilterRead" processes sound. The module installs its IAudio with SetIAudio
// (Runtime/BaseClasses/ModuleInterfaces.h); without it no behaviour has a filter.
class Object;
// The module's own records, opaque to their users.
class AudioCustomFilter;
class AudioDSP;

class IAudio
{
public:
    virtual ~IAudio() = default;

    // The filter's DSP.
    virtual AudioDSP* GetOrCreateDSP(AudioCustomFilter& filter) = 0;
    // A new filter that feeds the behaviour's "OnAudioFilterRead".
    virtual AudioCustomFilter* CreateAudioCustomFilter(Object& behaviour) = 0;
    virtual void DestroyAudioCustomFilter(AudioCustomFilter* filter) = 0;
    // The DSP the filter already has; null when it has none yet.
    virtual AudioDSP* GetExistingDSP(AudioCustomFilter& filter) = 0;
    virtual void SetBypass(AudioDSP& dsp, bool bypass) = 0;
};
