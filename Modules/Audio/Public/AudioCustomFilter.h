#pragma once
// Script filters: a script component with "OnAudioFilterRead" becomes a kit DSP unit whose read
// callback, on the kit's mixer thread, passes each block of samples through the script. The
// script sample buffers are the two reusable managed float arrays through which samples reach
// scripts. The listener chains the filters of its game object into the audio manager's effect
// group.
#include <cstdint>
#include <functional>
#include <mutex>
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"

namespace FMOD
{
class DSP;
}
class AudioListener;
class GameObject;
class AudioSource;
class MonoBehaviour;
class Object;

class AudioCustomFilter
{
public:
    // Fields empty, the owner set, then Init.
    explicit AudioCustomFilter(MonoBehaviour* owner);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // With audio enabled: the unit (bypassed) when there is none yet, and the current domain.
    void Init();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // Stops an attached source, cuts the unit's callback block loose, releases the unit.
    void Cleanup();
    MonoBehaviour* GetOwner() const { return m_Owner; }
    // The domain the read callback runs its script in.
    ScriptingDomainPtr GetDomain() const { return m_Domain; }

    bool m_SavedBypassState = false;
    // The source that plays the unit as its sound (a listener then leaves the unit to it), and the
    // listener whose chain holds the unit.
    AudioSource* m_AttachedSource = nullptr;
    AudioListener* m_AttachedListener = nullptr;

private:
    FMOD::DSP* m_DSP = nullptr;
    ScriptingDomainPtr m_Domain = nullptr;
    MonoBehaviour* m_Owner;
};

// The audio manager's two managed float arrays: the PCM buffer of clips' script readers (4096
// floats) and the filter buffer (DSP block length x the larger of the output and input channel
// counts), each with its mutex. The filter mutex is always taken before the PCM mutex.
class ScriptSampleBuffers
{
public:
    ScriptSampleBuffers();
    ~ScriptSampleBuffers();
    ScriptSampleBuffers(const ScriptSampleBuffers&) = delete;
    ScriptSampleBuffers& operator=(const ScriptSampleBuffers&) = delete;

    // New arrays for the kit's current format; nothing while audio is disabled. A buffer whose
    // array cannot be made has size 0 (reported once), so its readers or filters are skipped (a
    // skipped filter passes its block through unchanged).
    void Reallocate();
    // The array with its element count set to count (at most the allocated size).
    ScriptingArrayPtr GetPCMBuffer(int32_t count);
    ScriptingArrayPtr GetFilterBuffer(int32_t count);
    int32_t GetPCMBufferSize() const { return m_PCMBufferSize; }
    int32_t GetFilterBufferSize() const { return m_FilterBufferSize; }

    std::mutex m_FilterMutex;
    std::mutex m_PCMMutex;

private:
    ManagedGCHandle m_PCMBuffer;
    int32_t m_PCMBufferSize = 0;
    ManagedGCHandle m_FilterBuffer;
    int32_t m_FilterBufferSize = 0;
};

// Each script component of the game object whose filter has (or now gets) a kit unit, in component
// order, until the operation answers false.
void ForEachScriptFilter(GameObject* gameObject, const std::function<bool(AudioCustomFilter&, FMOD::DSP&)>& operation);

// The listener's filters chained at the head of the effect group, in component order.
void ApplyAudioListenerFilters(AudioListener& listener);
// Each script component of the listener's object with a filter cleans it up.
void ReleaseAudioListenerFilters(AudioListener& listener);
