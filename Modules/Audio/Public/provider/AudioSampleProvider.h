#pragma once
// Sample providers: one-second rings of interleaved float samples that one producer fills (a
// script, a decoder) and one consumer drains (a provider channel on the kit's mixer thread, a
// graph node), registered process-wide by a non-zero numeric ID. A provider notifies its producer
// and script (frames available, overflow, space available), drops queued frames on a pending skip,
// fades every start and stop of its sound, fills shortages with silence on request, and plays at a
// speed other than 1 by splicing grains of its recent blocks with raised-cosine crossfades.
//
// The operations are also known by other names elsewhere in the engine; one set is used here:
//   CreateSampleProvider         AudioSampleProvider::Create
//   RemoveSampleProvider         AudioSampleProvider::Release (by ID), the binding "InternalRemove"
//   AcquireSampleProvider        AudioSampleProvider::Acquire
//   QueueSampleFrames            "Queue frames"
//   ClearSampleFrames            AudioSampleProvider::Flush
//   SetAcceptingInput            AudioSampleProvider::SetAcceptFrames
//   SetOutputEnabled             AudioSampleProvider::SetActive
//   SetSpeed                     AudioSampleProvider::SetPlaybackRate
//   SetScriptingObject           the binding "InternalSetScriptingPtr"
// The ring of samples is the provider's FIFO; the "block ring" (SampleBlockRing) is its history of
// recent blocks, used only at speeds other than 1.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Modules/Audio/Public/provider/SampleBlockRing.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class alignas(64) AudioSampleProvider
{
public:
    // Frames available, space available and overflow: (user data, ID, frames).
    typedef void (*FramesHandler)(void* userData, uint32_t id, uint32_t frames);
    typedef void (*DestroyHandler)(void* userData, AudioSampleProvider* provider);

    AudioSampleProvider(uint16_t channels, uint32_t sampleRate);
    AudioSampleProvider(const AudioSampleProvider&) = delete;
    AudioSampleProvider& operator=(const AudioSampleProvider&) = delete;
    // Calls the destroy handler, then frees the history and the ring.
    virtual ~AudioSampleProvider();

    // Counted references (atomic); the last release destroys the provider and frees it with its label.
    void AddReference() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void ReleaseReference();

    uint32_t GetID() const { return m_ID; }
    uint16_t GetChannelCount() const { return m_ChannelCount; }
    uint32_t GetSampleRate() const { return m_SampleRate; }
    size_t GetCapacity() const { return m_Ring.size(); }

    // Producer side. Frames written (0 for null data or while not accepting input); the excess
    // of a full ring is dropped and reported to the overflow handler, to script and as a warning.
    uint32_t QueueSampleFrames(const float* samples, uint32_t frameCount);
    uint32_t QueueSampleFrames(const dynamic_array<float>& samples);
    // Consumer side: frames delivered into the view of floatCount samples.
    uint32_t ConsumeSampleFrames(float* output, size_t floatCount);

    uint32_t GetFreeSampleFrameCount() const;
    uint32_t GetQueuedSampleFrameCount() const;
    // Frames to drop before the next delivery (atomic add); every queued frame (compare-and-swap).
    void SkipSampleFrames(uint32_t frames);
    void ClearSampleFrames();
    int32_t GetPendingSkip() const { return m_PendingSkip.load(); }

    // Stored only when not negative.
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    void SetAcceptingInput(bool accepting) { m_AcceptingInput = accepting; }
    bool IsAcceptingInput() const { return m_AcceptingInput; }
    void SetOutputEnabled(bool enabled) { m_OutputEnabled = enabled; }
    bool IsOutputEnabled() const { return m_OutputEnabled; }
    // A change makes the next sound fade in.
    void SetSilenceFill(bool fill);
    bool GetSilenceFill() const { return m_SilenceFill; }
    bool IsFadedOut() const { return m_Fade.faded; }

    // Queueing that leaves no more free frames than the threshold notifies the producer once.
    void SetFreeSampleFrameCountLowThreshold(uint32_t frames) { m_FreeThreshold = frames; }
    // Gates the managed frames-available event.
    void SetSampleFramesAvailableEventEnabled(bool enabled) { m_EventsEnabled = enabled; }
    void SetFramesAvailableHandler(FramesHandler handler, void* userData) { m_FramesAvailable = {handler, userData}; }
    void SetSpaceAvailableHandler(FramesHandler handler, void* userData) { m_SpaceAvailable = {handler, userData}; }
    void SetOverflowHandler(FramesHandler handler, void* userData) { m_Overflow = {handler, userData}; }
    void SetDestroyHandler(DestroyHandler handler, void* userData)
    {
        m_Destroy = handler;
        m_DestroyUserData = userData;
    }
    // The managed face (weakly held) and the domain its events attach to; null forgets it.
    void SetScriptingObject(ScriptingObjectPtr object);

private:
    struct Handler
    {
        FramesHandler function = nullptr;
        void* userData = nullptr;
        void operator()(uint32_t id, uint32_t frames) const
        {
            if (function != nullptr)
                function(userData, id, frames);
        }
    };

    size_t QueuedSamples() const { return size_t(m_WriteCount.load() - m_ReadCount.load()); }
    size_t WriteSamples(const float* data, size_t count);
    size_t ReadSamples(float* data, size_t count);
    uint32_t DropFrames(uint32_t frames);
    void NotifySpaceAvailable();
    // Samples read at the current speed into the destination of count samples.
    size_t ReadAtSpeed(float* destination, size_t count);
    size_t ReadFaster(float* destination, size_t count, size_t wanted);
    size_t ReadSlower(float* destination, size_t count, size_t wanted);
    uint64_t NextRandom();
    void InvokeManaged(int32_t slot, uint32_t frames);

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount;
    uint32_t m_ID;
    uint16_t m_ChannelCount;
    uint32_t m_SampleRate;
    ManagedGCHandle m_ScriptingObject;
    ScriptingDomainPtr m_Domain;
    uint32_t m_FreeThreshold;
    uint32_t m_LastNotifiedThreshold;
    bool m_EventsEnabled;
    Handler m_FramesAvailable;
    Handler m_SpaceAvailable;
    Handler m_Overflow;
    DestroyHandler m_Destroy;
    void* m_DestroyUserData;
    std::atomic<int32_t> m_PendingSkip;
    alignas(64) std::atomic<uint64_t> m_ReadCount;
    alignas(64) std::atomic<uint64_t> m_WriteCount;
    alignas(64) dynamic_array<float> m_Ring;
    bool m_SilenceFill;
    SampleFadeState m_Fade;
    SampleBlockRing m_History;
    // The block that travels between reads and the history (swapped, never copied).
    SampleBlockRing::Block m_Spare;
    uint64_t m_SpliceCursor;
    int32_t m_Random;
    bool m_AcceptingInput;
    bool m_OutputEnabled;
    float m_Speed;
};

// A counted reference to a provider; empty by default.
class AudioSampleProviderHandle
{
public:
    AudioSampleProviderHandle() = default;
    explicit AudioSampleProviderHandle(AudioSampleProvider* provider);
    AudioSampleProviderHandle(const AudioSampleProviderHandle& other);
    AudioSampleProviderHandle& operator=(const AudioSampleProviderHandle& other);
    ~AudioSampleProviderHandle() { Reset(); }
    // Takes a new reference on the provider (null empties the handle) after dropping the old one.
    void Set(AudioSampleProvider* provider);
    void Reset();
    AudioSampleProvider* Get() const { return m_Provider; }
    AudioSampleProvider* operator->() const { return m_Provider; }
    explicit operator bool() const { return m_Provider != nullptr; }

private:
    AudioSampleProvider* m_Provider = nullptr;
};

// The registry (main thread unless stated; lookups take the shared lock, changes the exclusive one).
uint32_t CreateSampleProvider(uint16_t channels, uint32_t sampleRate);
// Drops the registry's reference; false when the ID is unknown.
bool RemoveSampleProvider(uint32_t id);
// Any thread: the handle takes a reference to the provider; false (the handle unchanged) when unknown.
bool AcquireSampleProvider(uint32_t id, AudioSampleProviderHandle& handle);
bool SampleProviderExists(uint32_t id);
// The ID counter's last value, for tests of its wrap.
void SetLastSampleProviderIDForTests(uint32_t id);
