#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include <atomic>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ManagedReference/IManagedObjectHost.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/dynamic_array.h"

#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/Misc/GarbageCollectSharedAssets"

namespace
{
// The collector's word per object: runtime type index, then the marked, persistent and root bits.
constexpr uint32_t kTypeIndexMask = 0x1FFFFFFFu;
constexpr uint32_t kMarkedBit = 1u << 29;
constexpr uint32_t kPersistentBit = 1u << 30;
constexpr uint32_t kRootBit = 1u << 31;
// Skips plain values; references are only visited, never rewritten.
constexpr int32_t kCollectorTransferFlags = 0x2002000;

struct CollectorEntry
{
    Object* object;
    uint32_t bits;
};

Mutex& CollectorMutex()
{
    static Mutex mutex;
    return mutex;
}

double TicksToMilliseconds(uint64_t ticks)
{
    return static_cast<double>(ticks) * GetTimebaseRatio() / 1000000.0;
}
}

// The marking state of one collection: the object table, the map of IDs not yet marked, the
// root list and the mark stack.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    GenericSlowGarbageCollector(dynamic_array<CollectorEntry>& table, bool scanManagedHeap)
        : m_Table(table)
        , m_Map(kMemTempAlloc)
        , m_RootList(kMemDynamicArray)
        , m_MarkStack(kMemTempAlloc)
        , m_Transfer(kCollectorTransferFlags, false)
        , m_ScanManagedHeap(scanManagedHeap)
    {
        m_Transfer.SetGenerateIDFunctor(this);
    }

    InstanceID GenerateInstanceID(InstanceID id, int32_t metaFlags) override
    {
        MarkInstanceID(id);
        return id;
    }

    // Sets the mark; with follow (and unless its class is never scanned) the entry's references
    // are marked later from the root list.
    void MarkEntryAsRoot(size_t index)
    {
        CollectorEntry& entry = m_Table[index];
        entry.bits |= kMarkedBit;
        if (!IsNeverScanned(entry))
            m_RootList.push_back(static_cast<int32_t>(index));
    }

    void MarkInstanceID(InstanceID id)
    {
        if (id == kInstanceIDNone)
            return;
        const auto found = m_Map.find(id);
        if (found == m_Map.end())
            return;
        CollectorEntry& entry = m_Table[found->second];
        if (entry.bits & kMarkedBit)
            return;
        entry.bits |= kMarkedBit;
        if (!IsNeverScanned(entry))
            m_MarkStack.push_back(found->second);
    }

    void BuildMap()
    {
        m_Map.resize(static_cast<uint32_t>(m_Table.size() * 2));
        for (size_t i = 0; i < m_Table.size(); ++i)
            if ((m_Table[i].bits & kMarkedBit) == 0)
                m_Map[m_Table[i].object->GetInstanceID()] = static_cast<int32_t>(i);
    }

    // The managers of the table's slots, when the collection knows them.
    void MarkManagers()
    {
        for (int32_t slot = 0; slot < kGlobalManagerSlotCount; ++slot)
        {
            Object* manager = GetManagerPtrFromTable(slot);
            if (manager == nullptr)
                continue;
            const auto found = m_Map.find(manager->GetInstanceID());
            if (found != m_Map.end() && (m_Table[found->second].bits & kMarkedBit) == 0)
                MarkEntryAsRoot(static_cast<size_t>(found->second));
        }
    }

    // Root-list entries first, taken through the shared counter; the mark stack whenever the
    // root list is empty; until both are.
    void MarkAll()
    {
        m_RootCounter.store(static_cast<int32_t>(m_RootList.size()));
        for (;;)
        {
            const int32_t next = m_RootCounter.fetch_sub(1) - 1;
            if (next >= 0)
            {
                MarkReferences(static_cast<size_t>(m_RootList[next]));
                continue;
            }
            if (m_MarkStack.empty())
                break;
            MarkFromStack();
        }
    }

    // The marked entries not yet followed, and what they reach.
    void MarkFromStack()
    {
        while (!m_MarkStack.empty())
        {
            const int32_t index = m_MarkStack.back();
            m_MarkStack.pop_back();
            MarkReferences(static_cast<size_t>(index));
        }
    }

    void BeginManagedLiveness()
    {
        const ScriptingClassPtr engineObject = GetScriptingManager() != nullptr ? GetCoreScriptingClasses().Class(kCore_Object) : nullptr;
        if (!m_ScanManagedHeap || engineObject == nullptr)
            return;
        m_Liveness = ScriptingLivenessBegin(engineObject, static_cast<int32_t>(m_Table.size()), &ReportLiveManagedObjects, this, nullptr, nullptr);
    }
    void MarkFromManagedStatics()
    {
        if (m_Liveness != nullptr)
            ScriptingLivenessFromStatics(m_Liveness);
    }
    // False when the walk could not be made whole: objects only the managed heap holds may then
    // have been left unmarked.
    bool EndManagedLiveness()
    {
        const bool whole = m_Liveness == nullptr || ScriptingLivenessEnd(m_Liveness);
        m_Liveness = nullptr;
        return whole;
    }

    void ReserveMarkStack() { m_MarkStack.reserve(m_Table.size()); }

private:
    static bool IsNeverScanned(const CollectorEntry& entry)
    {
        const ClassType* type = entry.object->GetClassType();
        return type != nullptr && GetNoReferenceScanAttributeKind().HasAttribute(*type);
    }

    static void ReportLiveManagedObjects(ScriptingObjectPtr* objects, int32_t count, void* userData)
    {
        GenericSlowGarbageCollector& collector = *static_cast<GenericSlowGarbageCollector*>(userData);
        for (int32_t i = 0; i < count; ++i)
            collector.MarkInstanceID(ScriptingObjectGetInstanceID(objects[i]));
    }

    void MarkReferences(size_t index)
    {
        Object& object = *m_Table[index].object;
        const bool persistent = (m_Table[index].bits & kPersistentBit) != 0;
        // Matched by exact class: a script component's managed side is walked on the managed heap;
        // mesh renderers and filters mark their few references directly, without a transfer.
        if (m_ScanManagedHeap && object.GetClassType() == &MonoBehaviour::GetClassTypeStatic())
        {
            MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
            MarkGameObjectIfPersistent(behaviour, persistent);
            MarkInstanceID(behaviour.GetScriptReference().GetScript());
            if (m_Liveness != nullptr)
                if (ScriptingObjectPtr instance = behaviour.GetInstance())
                    ScriptingLivenessFromRoot(m_Liveness, instance);
            return;
        }
        const ClassType* type = object.GetClassType();
        if (type == &MeshRenderer::GetClassTypeStatic())
        {
            MeshRenderer& renderer = static_cast<MeshRenderer&>(object);
            MarkGameObjectIfPersistent(renderer, persistent);
            for (const PPtr<Material>& material : renderer.GetMaterials())
                MarkInstanceID(material.GetInstanceID());
            MarkInstanceID(renderer.GetSharedMeshID());
            MarkInstanceID(renderer.GetAdditionalVertexStreamsID());
            return;
        }
        if (type == &MeshFilter::GetClassTypeStatic())
        {
            MeshFilter& filter = static_cast<MeshFilter&>(object);
            MarkGameObjectIfPersistent(filter, persistent);
            MarkInstanceID(filter.GetSharedMesh().GetInstanceID());
            return;
        }
        object.VirtualRedirectTransfer(m_Transfer);
    }

    void MarkGameObjectIfPersistent(const Vuzad::Component& component, bool persistent)
    {
        if (persistent && component.GetGameObject() != nullptr)
            MarkInstanceID(component.GetGameObject()->GetInstanceID());
    }

    dynamic_array<CollectorEntry>& m_Table;
    hash_map<InstanceID, int32_t> m_Map;
    dynamic_array<int32_t> m_RootList;
    std::atomic<int32_t> m_RootCounter{0};
    dynamic_array<int32_t> m_MarkStack;
    ReferenceRemapTransfer m_Transfer;
    bool m_ScanManagedHeap;
    ScriptingLivenessState* m_Liveness = nullptr;
};

void MarkInstanceIDAsRoot(InstanceID instanceID, GenericSlowGarbageCollector* collector)
{
    if (collector != nullptr)
        collector->MarkInstanceID(instanceID);
}

namespace
{
// One entry per registered object; scene game objects and transforms created at run time are
// left out, run-time components and roots are marked.
void FindLiveObjects(dynamic_array<CollectorEntry>& table, GenericSlowGarbageCollector& collector, bool runtimeObjectsAreRoots)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType(Object::GetClassTypeStatic(), objects, false);
    table.reserve(objects.size());
    for (Object* object : objects)
    {
        const bool persistent = object->IsPersistent();
        const bool root = (object->GetHideFlags() & kHideFlagDontUnloadUnusedAsset) != 0 || (runtimeObjectsAreRoots && !persistent);
        if (!persistent && (object->Is<GameObject>() || object->Is<Transform>()))
            continue;
        table.push_back(
            CollectorEntry{object, (object->GetRuntimeTypeIndex() & kTypeIndexMask) | (persistent ? kPersistentBit : 0) | (root ? kRootBit : 0)});
        // Script objects without a game object (scriptable objects) live only as roots.
        const bool runtimeComponent = !persistent && object->Is<Vuzad::Component>() &&
                                      !(object->Is<MonoBehaviour>() && static_cast<MonoBehaviour*>(object)->GetGameObject() == nullptr);
        if (runtimeComponent || root)
            collector.MarkEntryAsRoot(table.size() - 1);
    }
}

size_t CountRegisteredObjects()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType(Object::GetClassTypeStatic(), objects, false);
    return objects.size();
}
}

void GarbageCollectSharedAssets(bool scanManagedHeap, bool runtimeObjectsAreRoots)
{
    MutexAutoLock lock(CollectorMutex());
    const size_t countBefore = CountRegisteredObjects();
    // Timed on the engine clock, so that a virtual-clock run prints the same report every time.
    const uint64_t start = GetEngineClockTicks();

    dynamic_array<CollectorEntry> table(kMemTempAlloc);
    GenericSlowGarbageCollector collector(table, scanManagedHeap);
    FindLiveObjects(table, collector, runtimeObjectsAreRoots);
    const uint64_t found = GetEngineClockTicks();

    collector.BuildMap();
    collector.MarkManagers();
    const uint64_t mapped = GetEngineClockTicks();

    collector.ReserveMarkStack();
    collector.BeginManagedLiveness();
    GlobalCallbacks::collectGarbageRoots.Invoke(&collector);
    collector.MarkFromManagedStatics();
    collector.MarkAll();
    const bool managedHeapWalked = collector.EndManagedLiveness();
    // The heap walk reports the objects script fields hold when it ends: what those reference
    // (a sprite's texture, a material's shader) is followed from them.
    collector.MarkFromStack();
    const uint64_t marked = GetEngineClockTicks();

    // Objects that arrived meanwhile may reference unmarked ones, and a managed heap not walked
    // whole may hold unmarked ones: deleting now could free what they use, so this run deletes
    // nothing and the next one collects.
    const bool loadedDuringCollection = CountRegisteredObjects() != countBefore;
    dynamic_array<InstanceID> unused(kMemTempAlloc);
    if (loadedDuringCollection)
    {
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");
    }
    else if (!managedHeapWalked)
    {
        ErrorString("UnloadUnusedAssets could not find every object the managed heap holds (out of memory); no assets were unloaded.");
    }
    else
    {
        for (const CollectorEntry& entry : table)
            if ((entry.bits & kMarkedBit) == 0)
                unused.push_back(entry.object->GetInstanceID());
        // Looked up again: releasing a managed instance runs script code, which may destroy objects.
        for (InstanceID id : unused)
            if (IManagedObjectHost* host = GetIManagedObjectHost(FindRegisteredObject(id)))
                host->ReleaseManagedInstance();
        BatchDeleteObjects(unused.data(), unused.size());
    }
    const uint64_t deleted = GetEngineClockTicks();

    PrintConsoleMessage("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                        static_cast<int>(unused.size()),
                        static_cast<int>(CountRegisteredObjects()));
    PrintConsoleMessage("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                        TicksToMilliseconds(deleted - start),
                        TicksToMilliseconds(found - start),
                        TicksToMilliseconds(mapped - found),
                        TicksToMilliseconds(marked - mapped),
                        TicksToMilliseconds(deleted - marked));
}
