/*
 * Runs script code as an audio filter: a DSP unit hands each block of samples to a script method
 * and takes the result back. A heap block with a mutex joins the unit to its filter object, so
 * that the filter can cut itself off while the mixer may be inside the read callback. Samples
 * travel through a managed array that the script filters share, guarded by a second mutex taken
 * inside the first. Units are made on demand, and after a clean-up the next request builds a new
 * one. The last functions walk a game object's script components to chain or drop a listener's
 * filters.
 */
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include <cstring>
#include <new>
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// The unit's user data: the filter (cleared by the filter's clean-up under the mutex) and the
// mutex. It lives until the kit has released the unit.
struct FilterCallbackBlock
{
    // Read and written under the mutex once the unit exists; null tells the read callback that the
    // filter is gone.
    AudioCustomFilter* filter;
    std::mutex mutex;
};

bool AudioEnabled()
{
    const AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->IsAudioDisabled() && manager->GetSoundSystem() != nullptr;
}

// Overwrites the length word in the array's header without moving or resizing the storage. An
// array allocated with 6144 elements and given count 2048 looks 2048 long to the script. The count
// must lie between 0 and the allocated size, since a negative value would turn into a huge
// unsigned length.
void SetArrayCount(ScriptingArrayPtr array, int32_t count)
{
    const uintptr_t length = uintptr_t(count);
    std::memcpy(reinterpret_cast<char*>(array) + kScriptingArrayLengthOffset, &length, sizeof(length));
}

// Copies the block into the shared array, lets the script edit it in place, then copies it to the
// output. The block's mutex is held throughout, so Cleanup waits for a running script before it
// detaches the filter.
FMOD_RESULT FilterRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    void* data = nullptr;
    const FMOD_RESULT result = state->instance->getUserData(&data);
    if (result != FMOD_OK)
        return result;
    FilterCallbackBlock* block = static_cast<FilterCallbackBlock*>(data);
    if (block == nullptr)
        return FMOD_OK;
    std::lock_guard<std::mutex> lock(block->mutex);
    AudioCustomFilter* filter = block->filter;
    if (filter == nullptr)
        return FMOD_OK;
    MonoBehaviour* owner = filter->GetOwner();
    AudioManager* manager = GetAudioManagerPtr();
    if (owner == nullptr || !owner->GetEnabled() || manager == nullptr)
        return FMOD_OK;
    ScriptSampleBuffers& buffers = manager->GetScriptSampleBuffers();
    // The mixer thread belongs to the kit, so it has to be attached to the scripting runtime
    // before it touches managed objects. Later blocks on the same thread find it attached.
    if (!ScriptingThreadIsAttached())
        ScriptingThreadAttach(filter->GetDomain());
    // Held until the samples are copied out, because all filters use the same array and its length
    // is rewritten for each block.
    std::lock_guard<std::mutex> filterLock(buffers.m_FilterMutex);
    // The output holds as many channels as the input.
    const int32_t count = int32_t(length) * inChannels;
    const size_t bytes = size_t(count) * sizeof(float);
    // The size check has to come before GetFilterBuffer, which sets the length unchecked. With a
    // buffer of 6144 floats, 1024 samples of 2 channels need 2048 and fit, while 8 channels need
    // 8192 and take the pass-through path below.
    ScriptingArrayPtr array = count <= buffers.GetFilterBufferSize() ? buffers.GetFilterBuffer(count) : nullptr;
    if (array == nullptr)
    {
        // No buffer that holds the block (none could be made, or the block outgrew it): the
        // script is skipped and the block passes unchanged, so that the rest of the mix is heard.
        std::memcpy(out, in, bytes);
        return FMOD_OK;
    }
    float* elements = static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
    std::memcpy(elements, in, bytes);
    ScriptingObjectPtr instance = owner->GetInstance();
    ScriptingMethodPtr method = owner->GetScriptReference().GetMethod(kEngineMethodOnAudioFilterRead);
    ScriptingExceptionPtr exception = nullptr;
    // Without an instance or a method the exception stays null, so the untouched samples are still
    // copied to the output.
    if (instance != nullptr && method != nullptr)
    {
        ScriptingInvocation invocation(instance, method);
        invocation.AddArray(array);
        invocation.AddInt(inChannels);
        invocation.m_LogContextInstanceID = owner->GetInstanceID();
        invocation.Invoke(&exception);
    }
    // A script that raised an exception leaves the output unwritten for this block.
    if (exception == nullptr)
        std::memcpy(out, elements, bytes);
    return FMOD_OK;
}

// Undoes the placement new in Init: the destructor is called by hand, then the memory goes back to
// the allocator. It takes a void pointer so that it can also be scheduled as a job.
void FreeCallbackBlock(void* data)
{
    FilterCallbackBlock* block = static_cast<FilterCallbackBlock*>(data);
    block->~FilterCallbackBlock();
    VZ_FREE(kMemAudio, block);
}

// The kit's release callback and the end of the block's life. By then Cleanup has cleared the
// filter pointer and given up the mutex.
FMOD_RESULT FilterRelease(FMOD_DSP_STATE* state)
{
    void* data = nullptr;
    const FMOD_RESULT result = state->instance->getUserData(&data);
    if (result != FMOD_OK)
        return result;
    if (data == nullptr)
        return FMOD_OK;
    // With a job queue the block is freed later, outside this callback; without one it is freed on
    // the spot.
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ScheduleJob(&FreeCallbackBlock, data);
    else
        FreeCallbackBlock(data);
    return FMOD_OK;
}
}

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* owner)
    : m_Owner(owner)
{
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

// May be called again at will: an existing unit is kept and just the domain is refreshed. While
// audio is disabled nothing changes, and GetOrCreateDSP tries again later.
void AudioCustomFilter::Init()
{
    if (!AudioEnabled())
        return;
    if (m_DSP == nullptr)
    {
        FMOD_DSP_DESCRIPTION dspdesc;
        // Zeroing leaves the callbacks that are not assigned below null.
        std::memset(&dspdesc, 0, sizeof(dspdesc));
        dspdesc.read = &FilterRead;
        dspdesc.release = &FilterRelease;
        FilterCallbackBlock* block = new (VZ_MALLOC(kMemAudio, sizeof(FilterCallbackBlock))) FilterCallbackBlock();
        block->filter = this;
        dspdesc.userdata = block;
        if (VZ_AUDIO_CHECK(GetAudioManagerPtr()->GetSoundSystem()->createDSP(&dspdesc, &m_DSP)))
        {
            m_DSP->setUserData(block);
            m_DSP->setBypass(true);
        }
        else
        {
            // A failed creation leaves no unit to own the block, so it is freed here, and the null
            // pointer lets a later call retry.
            m_DSP = nullptr;
            FreeCallbackBlock(block);
        }
    }
    m_Domain = ScriptingDomainGet();
}

// Can still return null, when audio is disabled or the kit refuses the unit.
FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    // The source plays this unit, so it is stopped before the unit is released.
    if (m_AttachedSource != nullptr)
        m_AttachedSource->Stop(true);
    if (m_DSP != nullptr)
    {
        void* data = nullptr;
        if (m_DSP->getUserData(&data) == FMOD_OK && data != nullptr)
        {
            FilterCallbackBlock* block = static_cast<FilterCallbackBlock*>(data);
            // The lock ends with this scope, before release is called. The release callback may
            // destroy the block at once, and a mutex must not be destroyed while it is held.
            std::lock_guard<std::mutex> lock(block->mutex);
            block->filter = nullptr;
        }
        VZ_AUDIO_CHECK(m_DSP->release());
        m_DSP = nullptr;
    }
    m_Domain = nullptr;
}

ScriptSampleBuffers::ScriptSampleBuffers()
{
    // Without a running sound system this does nothing and both sizes stay 0 until Reallocate is
    // called again.
    Reallocate();
}

ScriptSampleBuffers::~ScriptSampleBuffers()
{
    m_PCMBuffer.Release();
    m_FilterBuffer.Release();
}

// Swaps both arrays under both mutexes, so no filter holds an array while it is replaced. If the
// float class is not available, the old arrays and sizes stay.
void ScriptSampleBuffers::Reallocate()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetSoundSystem() == nullptr)
        return;
    // The kit is asked before the buffers' mutexes are taken: its mixer reads script clips and
    // runs script filters under the kit's lock and takes these mutexes inside it, so they are
    // never held while the kit's lock is waited for.
    unsigned int blockLength = 0;
    int blockCount = 0;
    VZ_AUDIO_CHECK(manager->GetSoundSystem()->getDSPBufferSize(&blockLength, &blockCount));
    int rate = 0, outputChannels = 0, inputChannels = 0, resampler = 0, bits = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    VZ_AUDIO_CHECK(manager->GetSoundSystem()->getSoftwareFormat(&rate, &format, &outputChannels, &inputChannels, &resampler, &bits));
    std::lock_guard<std::mutex> filterLock(m_FilterMutex);
    std::lock_guard<std::mutex> pcmLock(m_PCMMutex);
    ScriptingClassPtr single = GetCommonScriptingClasses().single;
    if (single == nullptr)
        return;
    m_PCMBuffer.Release();
    m_FilterBuffer.Release();
    // A buffer that cannot be made has size 0 (reported once): its readers and filters are
    // skipped until the next reallocation.
    constexpr int32_t kPCMBufferSize = 4096;
    ScriptingArrayPtr pcm = NewArrayOrReportOnce("PCMReaderCallback", single, sizeof(float), kPCMBufferSize);
    // Sized for the wider of the two formats: blocks of 1024 samples with 6 output and 2 input
    // channels give 1024 x 6 = 6144 floats.
    const int32_t filterSize = int32_t(blockLength) * std::max(outputChannels, inputChannels);
    ScriptingArrayPtr filter = NewArrayOrReportOnce("OnAudioFilterRead", single, sizeof(float), filterSize);
    // The allocated size is kept here because the array's own length changes with each request.
    m_PCMBufferSize = pcm != nullptr ? kPCMBufferSize : 0;
    m_FilterBufferSize = filter != nullptr ? filterSize : 0;
    // Strong handles keep the arrays alive, as no managed object refers to them.
    m_PCMBuffer.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(pcm));
    m_FilterBuffer.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(filter));
}

// The count is not checked here. The array is shared, so its length holds just until the next call
// and the caller should keep the PCM mutex while using it.
ScriptingArrayPtr ScriptSampleBuffers::GetPCMBuffer(int32_t count)
{
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(m_PCMBuffer.Resolve());
    if (array != nullptr)
        SetArrayCount(array, count);
    return array;
}

// Same contract as GetPCMBuffer, under the filter mutex; FilterRead compares the count with the
// buffer size first.
ScriptingArrayPtr ScriptSampleBuffers::GetFilterBuffer(int32_t count)
{
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(m_FilterBuffer.Resolve());
    if (array != nullptr)
        SetArrayCount(array, count);
    return array;
}

// Walking the components has a side effect: filters and units that do not exist yet are created. A
// component that ends up without a unit is passed over and the walk goes on.
void ForEachScriptFilter(GameObject* gameObject, const std::function<bool(AudioCustomFilter&, FMOD::DSP&)>& operation)
{
    for (int32_t i = 0; gameObject != nullptr && i < gameObject->GetComponentCount(); ++i)
    {
        Vuzad::Component& component = gameObject->GetComponentAtIndex(i);
        if (!component.Is<MonoBehaviour>())
            continue;
        AudioCustomFilter* filter = static_cast<MonoBehaviour&>(component).GetOrCreateAudioFilter();
        FMOD::DSP* dsp = filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
        if (dsp != nullptr && !operation(*filter, *dsp))
            return;
    }
}

void ApplyAudioListenerFilters(AudioListener& listener)
{
    AudioManager* manager = GetAudioManagerPtr();
    GameObject* gameObject = listener.GetGameObject();
    if (manager == nullptr || gameObject == nullptr || manager->GetChannelGroupFXIgnoreVolume() == nullptr)
        return;
    ForEachScriptFilter(gameObject, [&](AudioCustomFilter& filterRef, FMOD::DSP& filterUnit) {
        AudioCustomFilter* filter = &filterRef;
        FMOD::DSP* dsp = &filterUnit;
        // A unit already used by a source is left there. Returning true moves on to the next
        // component, so one conflict does not stop the others.
        if (filter->m_AttachedSource != nullptr)
        {
            WarningStringObject(
                "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are instantiated "
                "separately, the custom script DSP filter components may only be used by either the AudioSource or AudioListener "
                "at a time. In this case it was attached to the AudioSource firstly, so it remains connected to that.",
                listener.GetInstanceID());
            return true;
        }
        filter->m_AttachedListener = &listener;
        // Taken out of its present place first, so that applying the filters again moves the unit
        // instead of connecting it twice.
        VZ_AUDIO_CHECK(dsp->remove());
        VZ_AUDIO_CHECK(GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0));
        return true;
    });
}

void ReleaseAudioListenerFilters(AudioListener& listener)
{
    GameObject* gameObject = listener.GetGameObject();
    if (gameObject == nullptr)
        return;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Vuzad::Component& component = gameObject->GetComponentAtIndex(i);
        if (!component.Is<MonoBehaviour>())
            continue;
        // Uses the getter that does not create, so tearing down makes no new filters.
        if (AudioCustomFilter* filter = static_cast<MonoBehaviour&>(component).GetAudioFilter())
            filter->Cleanup();
    }
}
