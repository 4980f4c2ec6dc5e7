#pragma once
// The load operation of the preload queue: the loading thread reads a list of objects through
// the persistent manager, and the main thread integrates and awakens them in time slices.
// Objects travel from the loading thread to the main thread through the awake queue's two
// single-producer, single-consumer rings.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/dynamic_ringbuffer.h"

class Object;

// What loading needs of the asynchronous GPU upload of textures and meshes; the player installs
// it over the asynchronous upload manager. Without it no upload is in flight.
struct AsyncUploadHooks
{
    // The object's upload still in flight: its handle, and a non-zero ticket; 0 when none.
    uint64_t (*getUploadTicket)(Object& object, void*& handle);
    // Finished once the handle's current ticket differs from the one given.
    bool (*isUploadFinished)(void* handle, uint64_t ticket);
    // Applies the current quality level's upload settings; may be null.
    void (*applyQualitySettings)();
};
// Null removes them; the table must outlive its installation.
void SetAsyncUploadHooks(const AsyncUploadHooks* hooks);
const AsyncUploadHooks* GetAsyncUploadHooks();
// Each integration step's call of applyQualitySettings, when installed.
void ApplyAsyncUploadSettings();

// Loaded objects on their way to being awoken on the main thread. The loading thread pushes,
// the main thread integrates.
class TimeSliceAwakeFromLoadQueue
{
public:
    struct UploadEntry
    {
        void* uploadHandle;
        uint64_t uploadTicket;
        InstanceID instanceID;
    };

    static constexpr uint32_t kInitialCapacity = 1024;

    TimeSliceAwakeFromLoadQueue();
    ~TimeSliceAwakeFromLoadQueue();
    TimeSliceAwakeFromLoadQueue(const TimeSliceAwakeFromLoadQueue&) = delete;
    TimeSliceAwakeFromLoadQueue& operator=(const TimeSliceAwakeFromLoadQueue&) = delete;

    // ---- Loading thread ----

    // The per-object callback of a load: objects whose upload is in flight go to the upload
    // ring; animation clips, textures, audio clips and meshes to the ID ring; others stay for
    // the operation's own integration.
    static void SortObject(void* queue, Object& object);
    void PushInstanceID(InstanceID id);
    void PushUpload(const UploadEntry& entry);

    // ---- Main thread ----

    // Integrates and awakens queued objects while the budget lasts: uploads first, each only
    // once its upload finished, then the IDs. False when the slice ended early (budget spent,
    // an upload in flight, the integration mutex busy); true when both rings are empty.
    bool IntegrateTimeSliced(int32_t budgetMs);
    // Frees both rings; nothing may be pushed afterwards.
    void Close();
    bool IsEmpty();

private:
    dynamic_ringbuffer<InstanceID>* m_IDs;
    dynamic_ringbuffer<UploadEntry>* m_Uploads;
};

class LoadOperation : public PreloadManagerOperation
{
public:
    explicit LoadOperation(MemLabelId label);
    ~LoadOperation() override;

    // Before queueing.
    void SetInstanceIDs(const InstanceID* ids, size_t count);
    // False lets the persistent manager sort the objects by file and path ID.
    void SetKeepLoadOrder(bool keep) { m_KeepLoadOrder = keep; }
    void SetDebugName(const char* name) { m_DebugName = name; }

    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    void IntegrateMainThread() override;
    core::string GetDebugName() override { return m_DebugName; }

protected:
    TimeSliceAwakeFromLoadQueue& GetAwakeQueue() { return m_AwakeQueue; }
    // Reads the objects on the loading thread with progress up to maximum, then hands every
    // object read and not yet integrated to the awake queue in awake order.
    void LoadObjects(const InstanceID* ids, size_t count, bool sort, float maximum);

private:
    dynamic_array<InstanceID> m_InstanceIDs;
    bool m_KeepLoadOrder = true;
    TimeSliceAwakeFromLoadQueue m_AwakeQueue;
    core::string m_DebugName;
};
