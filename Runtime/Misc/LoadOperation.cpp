#include "Runtime/Misc/LoadOperation.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Clocks.h"

namespace
{
const AsyncUploadHooks* s_AsyncUploadHooks = nullptr;

// The classes whose objects are awoken from the rings, looked up by name once: those of the
// modules not linked stay null.
struct AwakeQueueClasses
{
    const ClassType* texture;
    const ClassType* mesh;
    const ClassType* animationClip;
    const ClassType* audioClip;

    AwakeQueueClasses()
        : texture(Find("Texture"))
        , mesh(Find("Mesh"))
        , animationClip(Find("AnimationClip"))
        , audioClip(Find("AudioClip"))
    {
    }

    static const ClassType* Find(const char* name)
    {
        const ClassType* type = IsTypeManagerCreated() ? GetTypeManager().FindByName(name) : nullptr;
        return type != nullptr && type->HasRuntimeTypeIndex() ? type : nullptr;
    }
};

bool IsOf(const Object& object, const ClassType* type)
{
    return type != nullptr && object.IsDerivedFrom(*type);
}

}

void SetAsyncUploadHooks(const AsyncUploadHooks* hooks)
{
    s_AsyncUploadHooks = hooks;
}

const AsyncUploadHooks* GetAsyncUploadHooks()
{
    return s_AsyncUploadHooks;
}

void ApplyAsyncUploadSettings()
{
    if (s_AsyncUploadHooks != nullptr && s_AsyncUploadHooks->applyQualitySettings != nullptr)
        s_AsyncUploadHooks->applyQualitySettings();
}

// ---------------------------------------------------------------------------------------------
// Awake queue

TimeSliceAwakeFromLoadQueue::TimeSliceAwakeFromLoadQueue()
    : m_IDs(VZ_NEW(dynamic_ringbuffer<InstanceID>, kMemSerialization)(kMemSerialization, kInitialCapacity))
    , m_Uploads(VZ_NEW(dynamic_ringbuffer<UploadEntry>, kMemSerialization)(kMemSerialization, kInitialCapacity))
{
}

TimeSliceAwakeFromLoadQueue::~TimeSliceAwakeFromLoadQueue()
{
    Close();
}

void TimeSliceAwakeFromLoadQueue::Close()
{
    if (m_IDs != nullptr)
        VZ_DELETE(m_IDs, kMemSerialization);
    if (m_Uploads != nullptr)
        VZ_DELETE(m_Uploads, kMemSerialization);
    m_IDs = nullptr;
    m_Uploads = nullptr;
}

void TimeSliceAwakeFromLoadQueue::PushInstanceID(InstanceID id)
{
    if (m_IDs != nullptr)
        m_IDs->push_back(id);
}

void TimeSliceAwakeFromLoadQueue::PushUpload(const UploadEntry& entry)
{
    if (m_Uploads != nullptr)
        m_Uploads->push_back(entry);
}

void TimeSliceAwakeFromLoadQueue::SortObject(void* queue, Object& object)
{
    static const AwakeQueueClasses kClasses;
    TimeSliceAwakeFromLoadQueue& awakeQueue = *static_cast<TimeSliceAwakeFromLoadQueue*>(queue);
    const bool uploads = IsOf(object, kClasses.texture) || IsOf(object, kClasses.mesh);
    if (uploads && s_AsyncUploadHooks != nullptr)
    {
        void* handle = nullptr;
        const uint64_t ticket = s_AsyncUploadHooks->getUploadTicket(object, handle);
        if (ticket != 0)
        {
            awakeQueue.PushUpload(UploadEntry{handle, ticket, object.GetInstanceID()});
            return;
        }
    }
    if (uploads || IsOf(object, kClasses.animationClip) || IsOf(object, kClasses.audioClip))
        awakeQueue.PushInstanceID(object.GetInstanceID());
}

bool TimeSliceAwakeFromLoadQueue::IsEmpty()
{
    return (m_IDs == nullptr || m_IDs->empty()) && (m_Uploads == nullptr || m_Uploads->empty());
}

bool TimeSliceAwakeFromLoadQueue::IntegrateTimeSliced(int32_t budgetMs)
{
    if (m_IDs == nullptr || m_Uploads == nullptr)
        return true;
    const uint64_t start = GetEngineClockTicks();
    const auto withinBudget = [&] { return TicksToRoundedMilliseconds(GetEngineClockTicks() - start) < budgetMs; };
    PersistentManager* manager = GetPersistentManager();
    // One object: false when the integration mutex is busy.
    const auto integrate = [manager](InstanceID id) {
        if (manager == nullptr)
            return true;
        if (!manager->TryLockIntegration())
            return false;
        manager->IntegrateObjectAndUnlock(id);
        return true;
    };

    while (withinBudget())
    {
        const UploadEntry* entry = m_Uploads->front();
        if (entry == nullptr)
            break;
        if (s_AsyncUploadHooks != nullptr && !s_AsyncUploadHooks->isUploadFinished(entry->uploadHandle, entry->uploadTicket))
            return false;
        if (!integrate(entry->instanceID))
            return false;
        m_Uploads->pop_front();
    }
    while (withinBudget())
    {
        const InstanceID* id = m_IDs->front();
        if (id == nullptr)
            break;
        if (!integrate(*id))
            return false;
        m_IDs->pop_front();
    }
    return m_Uploads->empty() && m_IDs->empty();
}

// ---------------------------------------------------------------------------------------------
// Load operation

LoadOperation::LoadOperation(MemLabelId label)
    : PreloadManagerOperation(label)
    , m_InstanceIDs(label)
    , m_DebugName(label)
{
}

LoadOperation::~LoadOperation() = default;

void LoadOperation::SetInstanceIDs(const InstanceID* ids, size_t count)
{
    m_InstanceIDs.assign(ids, ids + count);
}

void LoadOperation::LoadObjects(const InstanceID* ids, size_t count, bool sort, float maximum)
{
    PersistentManager* manager = GetPersistentManager();
    if (manager == nullptr)
        return;
    // The load writes its progress here; each object read shows it to readers on other threads.
    struct ProgressMirror
    {
        float written;
        LoadOperation* operation;
    } mirror{0.0f, this};
    LoadProgress progress(&mirror.written, maximum);
    progress.total = static_cast<int32_t>(count);
    progress.AddCallback(
        [](void* userData, Object&) {
            const ProgressMirror& shown = *static_cast<const ProgressMirror*>(userData);
            shown.operation->SetProgress(shown.written);
        },
        &mirror);
    progress.AddCallback(&TimeSliceAwakeFromLoadQueue::SortObject, &m_AwakeQueue);
    manager->LoadObjects(ids, count, &progress, sort, kLockFlagNone);
    SetProgress(count == 0 ? 1.0f : mirror.written);

    dynamic_array<InstanceID> read(kMemTempAlloc);
    manager->CollectQueuedInstanceIDs(read, kLockFlagNone);
    for (InstanceID id : read)
        m_AwakeQueue.PushInstanceID(id);
}

void LoadOperation::Perform()
{
    LoadObjects(m_InstanceIDs.data(), m_InstanceIDs.size(), !m_KeepLoadOrder, 0.9f);
    m_InstanceIDs.clear();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    return m_AwakeQueue.IntegrateTimeSliced(budgetMs);
}

void LoadOperation::IntegrateMainThread()
{
    m_AwakeQueue.Close();
}
