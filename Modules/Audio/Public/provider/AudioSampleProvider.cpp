/*
 * Moves interleaved samples from a producer to a consumer through a ring addressed by two counters
 * that only grow, and keeps the process-wide table of providers. QueueSampleFrames copies in
 * through WriteSamples and raises the events; ConsumeSampleFrames settles pending skips, then
 * draws through ReadAtSpeed, which reads the ring directly or by way of ReadFaster or ReadSlower.
 * Only WriteSamples moves m_WriteCount, and only ReadSamples and DropFrames, both on the
 * consumer's path, move m_ReadCount, so one producer and one consumer need no lock. Requests to
 * drop frames therefore go through m_PendingSkip instead of touching the read counter.
 */
#include "Modules/Audio/Public/provider/AudioSampleProvider.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr size_t kFadeFrames = samplefade::kFadeFrames;

std::atomic<uint32_t> s_LastID{0};

// Passes over 0 when the counter wraps: after 0xFFFFFFFF the first sum is 0, and the loop draws
// again and returns 1.
uint32_t NextID()
{
    uint32_t id = s_LastID.fetch_add(1) + 1;
    while (id == 0)
        id = s_LastID.fetch_add(1) + 1;
    return id;
}

// The registry holds one reference to each provider.
struct ProviderRegistry
{
    explicit ProviderRegistry(MemLabelId) {}
    ReadWriteSpinLock lock;
    std::map<uint32_t, AudioSampleProvider*> providers;
};
RuntimeStatic<ProviderRegistry> s_Registry(kMemAudio, 16, "Audio", "SampleProviders");

// A lookup under the shared lock; the operation runs while the lock is held.
template<typename Operation>
bool WithProvider(uint32_t id, Operation operation)
{
    ProviderRegistry& registry = *s_Registry;
    ReadWriteSpinLockReadScope scope(registry.lock);
    auto found = registry.providers.find(id);
    if (found == registry.providers.end())
        return false;
    operation(*found->second);
    return true;
}
}

// ---- Construction and references ----------------------------------------------------------------

AudioSampleProvider::AudioSampleProvider(uint16_t channels, uint32_t sampleRate)
    : m_Label(kMemAudio)
    , m_RefCount(1)
    , m_ID(NextID())
    , m_ChannelCount(channels)
    , m_SampleRate(sampleRate)
    , m_Domain(nullptr)
    , m_FreeThreshold(0)
    , m_LastNotifiedThreshold(0)
    , m_EventsEnabled(false)
    , m_Destroy(nullptr)
    , m_DestroyUserData(nullptr)
    , m_PendingSkip(0)
    , m_ReadCount(0)
    , m_WriteCount(0)
    , m_Ring(size_t(channels) * sampleRate, kMemAudio)
    , m_SilenceFill(false)
    , m_Spare(kMemAudio)
    , m_SpliceCursor(0)
    , m_Random(0)
    , m_AcceptingInput(true)
    , m_OutputEnabled(true)
    , m_Speed(1.0f)
{
    m_Fade.channels = channels;
    m_History.Initialise(channels);
}

AudioSampleProvider::~AudioSampleProvider()
{
    // Runs first, while the ring, the history and the scripting handle still exist, so the handler
    // gets a complete provider.
    if (m_Destroy != nullptr)
        m_Destroy(m_DestroyUserData, this);
    if (m_ScriptingObject.HasTarget())
        m_ScriptingObject.Release();
}

void AudioSampleProvider::ReleaseReference()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference. The
    // acquire-release order makes the writes of earlier releasers visible before the destructor
    // runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out because the label is a member and is gone once the destructor has run.
    const MemLabelId label = m_Label;
    this->~AudioSampleProvider();
    FreeWithLabel(this, label);
}

void AudioSampleProvider::SetScriptingObject(ScriptingObjectPtr object)
{
    if (m_ScriptingObject.HasTarget())
        m_ScriptingObject.Release();
    if (object == nullptr)
        return;
    // A weak handle does not keep the managed object alive, so InvokeManaged has to check that it
    // still resolves.
    m_ScriptingObject.Acquire(object, kGCHandleWeak);
    m_Domain = ScriptingDomainGet();
}

void AudioSampleProvider::SetSpeed(float speed)
{
    // Also turns away NaN, for which the comparison is false. Zero is accepted and pauses reading:
    // ReadAtSpeed then takes nothing from the ring.
    if (speed >= 0.0f)
        m_Speed = speed;
}

void AudioSampleProvider::SetSilenceFill(bool fill)
{
    if (fill != m_SilenceFill)
        m_Fade.MarkFaded();
    m_SilenceFill = fill;
}

// ---- The ring -----------------------------------------------------------------------------------

uint32_t AudioSampleProvider::GetFreeSampleFrameCount() const
{
    if (m_ChannelCount == 0)
        return 0;
    // In stereo at 48000 Hz the ring holds 96000 samples; with 24000 queued, 72000 / 2 = 36000
    // frames are free.
    return uint32_t((m_Ring.size() - QueuedSamples()) / m_ChannelCount);
}

uint32_t AudioSampleProvider::GetQueuedSampleFrameCount() const
{
    return m_ChannelCount == 0 ? 0 : uint32_t(QueuedSamples() / m_ChannelCount);
}

size_t AudioSampleProvider::WriteSamples(const float* data, size_t count)
{
    const size_t capacity = m_Ring.size();
    size_t written = 0;
    while (written < count)
    {
        const uint64_t write = m_WriteCount.load();
        const size_t space = capacity - size_t(write - m_ReadCount.load());
        const size_t offset = size_t(write % capacity);
        // A chunk ends at the free space, the end of the ring or the end of the data. With
        // capacity 10, write count 18, read count 12 and 5 samples to write, 4 places are free: 2
        // go to offset 8, the next 2 to offset 0, then the space is 0 and the loop stops at 4.
        const size_t chunk = std::min({space, capacity - offset, count - written});
        if (chunk == 0)
            break;
        std::memcpy(m_Ring.data() + offset, data + written, chunk * sizeof(float));
        // Stored after the copy, so the consumer does not see samples counted as queued before
        // they are in the ring.
        m_WriteCount.store(write + chunk);
        written += chunk;
    }
    return written;
}

size_t AudioSampleProvider::ReadSamples(float* data, size_t count)
{
    const size_t capacity = m_Ring.size();
    size_t read = 0;
    while (read < count)
    {
        const uint64_t position = m_ReadCount.load();
        const size_t queued = size_t(m_WriteCount.load() - position);
        const size_t offset = size_t(position % capacity);
        const size_t chunk = std::min({queued, capacity - offset, count - read});
        if (chunk == 0)
            break;
        std::memcpy(data + read, m_Ring.data() + offset, chunk * sizeof(float));
        // Moved on only after the copy, since this hands the places back to the producer for
        // overwriting.
        m_ReadCount.store(position + chunk);
        read += chunk;
    }
    return read;
}

uint32_t AudioSampleProvider::DropFrames(uint32_t frames)
{
    const size_t capacity = m_Ring.size();
    const size_t count = size_t(frames) * m_ChannelCount;
    size_t dropped = 0;
    while (dropped < count)
    {
        const uint64_t position = m_ReadCount.load();
        const size_t queued = size_t(m_WriteCount.load() - position);
        const size_t chunk = std::min({queued, capacity - size_t(position % capacity), count - dropped});
        if (chunk == 0)
            break;
        m_ReadCount.store(position + chunk);
        dropped += chunk;
    }
    return uint32_t(dropped / m_ChannelCount);
}

void AudioSampleProvider::SkipSampleFrames(uint32_t frames)
{
    m_PendingSkip.fetch_add(int32_t(frames));
}

void AudioSampleProvider::ClearSampleFrames()
{
    // The skip is replaced, not added to: frames already due to be dropped are among the queued
    // ones and would count twice. A failed exchange reloads the expected value, and the queue is
    // measured again on each try.
    int32_t expected = m_PendingSkip.load();
    while (!m_PendingSkip.compare_exchange_weak(expected, int32_t(GetQueuedSampleFrameCount())))
    {
    }
}

// ---- Producer -----------------------------------------------------------------------------------

void AudioSampleProvider::InvokeManaged(int32_t slot, uint32_t frames)
{
    if (!m_ScriptingObject.HasTarget())
        return;
    ScriptingMethodPtr method = GetAudioScriptingClasses().Method(AudioSlot(slot));
    if (method == nullptr)
        return;
    // A thread unknown to the scripting runtime has to be attached before it enters managed code,
    // and the handlers may run on the producer's or the consumer's thread.
    if (!CurrentThreadIsMainThread() && m_Domain != nullptr)
        ScriptingThreadAttach(m_Domain);
    ManagedThreadScope scope;
    ScriptingObjectPtr object = m_ScriptingObject.Resolve();
    if (object == nullptr)
        return;
    ScriptingInvocation invocation(object, method);
    invocation.AddInt(int32_t(frames));
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

uint32_t AudioSampleProvider::QueueSampleFrames(const float* samples, uint32_t frameCount)
{
    if (samples == nullptr || !m_AcceptingInput)
        return 0;
    const size_t offered = size_t(frameCount) * m_ChannelCount;
    if (offered == 0)
        return 0;
    const uint32_t freeBefore = GetFreeSampleFrameCount();
    const size_t written = WriteSamples(samples, offered);
    const uint32_t writtenFrames = uint32_t(written / m_ChannelCount);
    const uint32_t freeAfter = freeBefore - writtenFrames;

    const uint32_t threshold = m_FreeThreshold;
    // With a threshold of 100, a write that takes the free frames from 150 to 90 crosses it and
    // notifies; the next, from 90 to 80, does not.
    const bool crossed = threshold < freeBefore && freeAfter <= threshold;
    // Covers a threshold raised above the free frames since the last notice: raised from 100 to
    // 200 with 90 free, it notifies on the next write, and recording 200 keeps later writes quiet.
    const bool stillBelow = threshold >= freeBefore && freeAfter <= threshold && m_LastNotifiedThreshold < threshold;
    if (crossed || stillBelow)
    {
        m_LastNotifiedThreshold = threshold;
        uint32_t available = GetQueuedSampleFrameCount();
        const int32_t skip = m_PendingSkip.load();
        // With 1000 frames queued and 300 to skip, 700 are reported. A skip larger than the queue
        // gives 0 rather than wrapping, and a negative one counts as none.
        available = skip > 0 && uint32_t(skip) > available ? 0 : available - uint32_t(std::max(skip, 0));
        // The fade-in still to come holds back its frames while the sound plays.
        if (!m_Fade.faded)
            available = available > kFadeFrames ? available - uint32_t(kFadeFrames) : 0;
        m_FramesAvailable(m_ID, available);
        if (m_EventsEnabled)
            InvokeManaged(kAudio_AudioSampleProvider_InvokeSampleFramesAvailable, available);
    }

    // The samples that did not fit are the last of those offered. Unlike the frames-available
    // event, the managed overflow event does not depend on m_EventsEnabled.
    if (written < offered)
    {
        const uint32_t dropped = uint32_t((offered - written) / m_ChannelCount);
        m_Overflow(m_ID, dropped);
        InvokeManaged(kAudio_AudioSampleProvider_InvokeSampleFramesOverflow, dropped);
        VZ_REPORT(kModeWarning, "AudioSampleProvider buffer overflow. %u sample frames discarded.", dropped);
    }
    return writtenFrames;
}

uint32_t AudioSampleProvider::QueueSampleFrames(const dynamic_array<float>& samples)
{
    if (m_ChannelCount == 0)
        return 0;
    // An incomplete last frame is left out: 5 samples in stereo queue 2 frames.
    return QueueSampleFrames(samples.data(), uint32_t(samples.size() / m_ChannelCount));
}

// ---- Consumer -----------------------------------------------------------------------------------

void AudioSampleProvider::NotifySpaceAvailable()
{
    m_SpaceAvailable(m_ID, GetFreeSampleFrameCount());
}

uint32_t AudioSampleProvider::ConsumeSampleFrames(float* output, size_t floatCount)
{
    const size_t channels = m_ChannelCount;
    if (channels == 0 || floatCount / channels == 0)
        return 0;
    // Rounded down to whole frames, so that the counters stay on frame boundaries: 7 floats in
    // stereo become 6.
    const size_t count = floatCount / channels * channels;
    if (QueuedSamples() == 0)
    {
        // The handler may queue frames during this very call, so the queue is checked again before
        // giving up.
        NotifySpaceAvailable();
        if (QueuedSamples() == 0)
        {
            if (!m_SilenceFill)
                return 0;
            std::fill(output, output + count, 0.0f);
            return uint32_t(count / channels);
        }
    }

    float* view = output;
    size_t viewSize = count;
    // Frames faded out here count towards the skip. At speed 1, a skip of 1000 with enough queued
    // and room in the view reads kFadeFrames of them and drops the rest unheard. Marking the fade
    // then makes the sound after the skip fade in within the same call.
    if (const int32_t skip = m_PendingSkip.load(); skip != 0)
    {
        uint32_t readFrames = 0;
        if (!m_Fade.faded)
        {
            // The sound that is cut off fades out over what is read first.
            const size_t wanted = std::min({size_t(std::max(skip, 0)), kFadeFrames, viewSize / channels}) * channels;
            const size_t read = ReadAtSpeed(view, wanted);
            m_Fade.FadeOutTail(view, read, view);
            m_Fade.MarkFaded();
            readFrames = uint32_t(read / channels);
            view += read;
            viewSize -= read;
        }
        const uint32_t dropped = skip > int32_t(readFrames) ? DropFrames(uint32_t(skip) - readFrames) : 0;
        // Only what was really taken is subtracted. If 100 frames are to be skipped and 60 are
        // queued, 40 stay pending for frames queued later.
        m_PendingSkip.fetch_sub(int32_t(readFrames + dropped));
    }
    else if (m_OutputEnabled && m_Fade.faded)
    {
        // A start from silence is preceded by kFadeFrames of zeros, which count as delivered; only
        // the rest of the view is left for the sound.
        const size_t lead = std::min(kFadeFrames * channels, viewSize);
        std::fill(view, view + lead, 0.0f);
        view += lead;
        viewSize -= lead;
    }

    size_t read = 0;
    bool starved = true;
    if (m_OutputEnabled)
    {
        read = ReadAtSpeed(view, viewSize);
        // An empty ring counts as starved even when the view was filled: the next call may find
        // nothing, so the sound must fade out at the end of this one. With the output disabled,
        // starved stays true and the queue is left untouched.
        starved = QueuedSamples() == 0;
    }
    if (read > 0 && m_Fade.faded)
        m_Fade.FadeInHead(view, read);
    // With room for 1000 frames and 600 read, silence filling delivers all 1000; without it the
    // end moves back and 600 are reported, plus whatever was written ahead of the view.
    float* end = view + viewSize;
    if (read < viewSize || starved)
    {
        m_Fade.FadeOutTail(view, read, view);
        if (read < viewSize)
        {
            if (m_SilenceFill)
                std::fill(view + read, view + viewSize, 0.0f);
            else
                end = view + read;
        }
    }
    return uint32_t(size_t(end - output) / channels);
}

// A linear congruential step. The low 32 bits are kept as the next state, while the full 64 are
// returned for the caller's modulo; from state 0 the first result is 12345.
uint64_t AudioSampleProvider::NextRandom()
{
    const uint64_t u = uint64_t(int64_t(m_Random) * 1103515245LL + 12345);
    m_Random = int32_t(uint32_t(u));
    return u;
}

size_t AudioSampleProvider::ReadAtSpeed(float* destination, size_t count)
{
    const float speed = m_Speed;
    if (speed == 0.0f)
        return 0;
    size_t read;
    if (speed == 1.0f)
    {
        // Playing at normal speed forgets the history, the cursor and the random state, so a later
        // change of speed starts afresh and with the same random sequence.
        m_History.Clear();
        m_SpliceCursor = 0;
        m_Random = 0;
        read = ReadSamples(destination, count);
    }
    else
    {
        const size_t channels = m_ChannelCount;
        const size_t frames = count / channels;
        // Samples to take from the ring for count delivered: for 1024 frames, 1536 at speed 1.5
        // and 512 at 0.5.
        const size_t wanted = size_t(std::trunc(speed * float(frames))) * channels;
        // Truncation brings speeds just above 1 here: 1.0005 * 1024 gives 1024, with nothing to
        // splice. A count of 0 also ends here, so ReadSlower has at least one frame and does not
        // divide by zero.
        if (wanted == count)
            read = ReadSamples(destination, count);
        else if (speed > 1.0f)
            read = ReadFaster(destination, count, wanted);
        else
            read = ReadSlower(destination, count, wanted);
    }
    if (GetFreeSampleFrameCount() != 0)
        NotifySpaceAvailable();
    return read;
}

// Reads more than it delivers: a random stretch of the block is cut out, its edges crossfaded.
size_t AudioSampleProvider::ReadFaster(float* destination, size_t count, size_t wanted)
{
    const size_t channels = m_ChannelCount;
    m_History.Clear();
    m_Spare.resize_uninitialized(wanted);
    const size_t blockSize = ReadSamples(m_Spare.data(), wanted);
    m_Spare.resize_uninitialized(blockSize);
    m_History.Push(m_Spare);
    // Read from the history because Push swaps the block in, after which m_Spare no longer holds
    // these samples.
    const float* block = m_History.GetSlot(m_History.GetCurrent()).data();

    const size_t delivered = std::min(count, blockSize);
    // The crossfade grows with the speed: 64 frames at 1.5, 96 at 2.
    const size_t fade = size_t(std::trunc((m_Speed - 0.5f) * 64.0f)) * channels;
    const size_t faded = std::min(delivered, fade);
    const uint64_t u = NextRandom();
    // The cut is placed so that the crossfade fits behind it. If the fade would cover the whole
    // delivery, the cut is at 0 and the delivery is one crossfade.
    const size_t cut = fade >= delivered ? 0 : channels * size_t(u % ((delivered - faded) / channels));
    // The tail is chosen so that the delivery ends on the block's last sample. At speed 1.5, 1536
    // frames read for 1024 with the cut at 100 put the tail at 1536 - 924 = 612: frames 0 to 99
    // are copied, 64 are blended and 860 follow from frame 676. When the ring gave no more than
    // count, the tail starts at the cut and nothing is left out.
    const float* tail = block + blockSize - (delivered - cut);
    std::memcpy(destination, block, cut * sizeof(float));
    samplefade::ApplyCrossfade(destination + cut, block + cut, tail, faded, int32_t(channels), 1.0f, 0.0f);
    std::memcpy(destination + cut + faded, tail + faded, (delivered - cut - faded) * sizeof(float));
    return delivered;
}

// Delivers more than it reads: earlier sound from the history is repeated in random grains.
size_t AudioSampleProvider::ReadSlower(float* destination, size_t count, size_t wanted)
{
    const size_t channels = m_ChannelCount;
    const size_t frames = count / channels;
    const size_t fade = size_t(std::trunc(m_Speed * 128.0f)) * channels;
    // The bound is the furthest a grain below can reach back, so the oldest block goes only when
    // the others cover that. The popped block's storage comes back in m_Spare for the next read.
    if (m_History.GetTotal() - m_History.OldestSize() > count + 2 * wanted + fade)
        m_History.PopOldest(m_Spare);
    m_Spare.resize_uninitialized(wanted);
    const size_t read = ReadSamples(m_Spare.data(), wanted);
    m_Spare.resize_uninitialized(read);
    // An empty read adds no block: pushed, it would only grow the ring while the source is dry.
    if (read != 0)
        m_History.Push(m_Spare);
    const size_t total = size_t(m_History.GetTotal());
    // The cursor is the distance, in samples, from the newest end of the history back to the next
    // one to play. New samples move that end away, so the cursor grows by as many, limited to what
    // the history holds.
    m_SpliceCursor = std::min<uint64_t>(m_SpliceCursor + read, total);

    size_t filled = size_t(std::min<uint64_t>(m_SpliceCursor, count));
    if (filled != 0)
        m_History.CopyWithCrossfade(destination, size_t(m_SpliceCursor), filled, 0);
    m_SpliceCursor -= filled;

    const uint64_t grains = frames + size_t(std::trunc(m_Speed * float(frames)));
    // Each grain starts at a random distance back and overlaps the last splice samples already
    // delivered, to blend into them. In stereo at speed 0.5, a first call for 2048 samples reads
    // 1024 and plays them; with a fade of 128, a grain from distance 896 adds 768 and another adds
    // the last 256.
    while (filled < count && total != 0)
    {
        const uint64_t u = NextRandom();
        const size_t splice = std::min({filled, fade, total >= channels ? total - channels : 0});
        const size_t cursor = std::min<size_t>(wanted + fade + size_t(u % grains) * channels, total - splice);
        // A history too short for another grain ends the delivery.
        if (cursor <= splice)
            break;
        const size_t piece = std::min(cursor - splice, count - filled);
        m_History.CopyWithCrossfade(destination + filled - splice, cursor, splice + piece, splice);
        filled += piece;
        // The next call goes on where this grain stopped: in that example 896 - 256 - 128 = 512
        // samples before the end.
        m_SpliceCursor = cursor - piece - splice;
    }
    return filled;
}

// ---- Handles and the registry -------------------------------------------------------------------

AudioSampleProviderHandle::AudioSampleProviderHandle(AudioSampleProvider* provider)
{
    Set(provider);
}

AudioSampleProviderHandle::AudioSampleProviderHandle(const AudioSampleProviderHandle& other)
{
    Set(other.m_Provider);
}

AudioSampleProviderHandle& AudioSampleProviderHandle::operator=(const AudioSampleProviderHandle& other)
{
    if (this != &other)
        Set(other.m_Provider);
    return *this;
}

void AudioSampleProviderHandle::Set(AudioSampleProvider* provider)
{
    // The new reference is taken before the old one is dropped: if the handle already holds the
    // last reference to this provider, the count goes 1, 2, 1 and does not touch 0.
    if (provider != nullptr)
        provider->AddReference();
    Reset();
    m_Provider = provider;
}

void AudioSampleProviderHandle::Reset()
{
    if (m_Provider != nullptr)
        m_Provider->ReleaseReference();
    m_Provider = nullptr;
}

uint32_t CreateSampleProvider(uint16_t channels, uint32_t sampleRate)
{
    // The alignment of 64 is the one the class declares, and the label matches m_Label, with which
    // ReleaseReference frees the memory.
    void* memory = NewWithLabel(sizeof(AudioSampleProvider), kMemAudio, 64, VZ_SOURCE_UNIT, __LINE__);
    AudioSampleProvider* provider = new (memory) AudioSampleProvider(channels, sampleRate);
    ProviderRegistry& registry = *s_Registry;
    registry.lock.WriteLock();
    // The reference the constructor starts with passes to the registry here; RemoveSampleProvider
    // gives it up.
    registry.providers[provider->GetID()] = provider;
    registry.lock.WriteUnlock();
    return provider->GetID();
}

bool RemoveSampleProvider(uint32_t id)
{
    ProviderRegistry& registry = *s_Registry;
    AudioSampleProvider* provider = nullptr;
    registry.lock.WriteLock();
    auto found = registry.providers.find(id);
    if (found != registry.providers.end())
    {
        provider = found->second;
        registry.providers.erase(found);
    }
    registry.lock.WriteUnlock();
    if (provider == nullptr)
        return false;
    // Released after the lock is dropped, because this may run the destructor and its destroy
    // handler, which can then use the registry. Handles that still hold references keep the
    // provider alive.
    provider->ReleaseReference();
    return true;
}

bool AcquireSampleProvider(uint32_t id, AudioSampleProviderHandle& handle)
{
    // The handle takes its reference under the shared lock, before a removal could drop the
    // registry's.
    return WithProvider(id, [&](AudioSampleProvider& provider) { handle.Set(&provider); });
}

bool SampleProviderExists(uint32_t id)
{
    return WithProvider(id, [](AudioSampleProvider&) {});
}

void SetLastSampleProviderIDForTests(uint32_t id)
{
    s_LastID.store(id);
}
