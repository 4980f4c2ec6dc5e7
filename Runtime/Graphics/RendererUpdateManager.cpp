/*
 * Keeps one entry per renderer type, pairing a transform change system with the callbacks that
 * bring renderers of that type up to date. Registering a renderer makes its transform interesting
 * to that system and marks it changed; a later update prepares job data, hands the changed
 * transforms to the job and finalizes the data. UpdateRenderer follows the same steps for a single
 * renderer, but reads and clears the change bits itself. The utility functions near the end are
 * building blocks for such callbacks and rely on the frame number that the manager writes into the
 * job data.
 */
#include "Runtime/Graphics/RendererUpdateManager.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformPose.h"

namespace
{
// The renderer-data kind has to be in this set: MarkDirty reaches just the systems that listen to
// it.
constexpr uint32_t kRendererUpdateKinds = TransformChangeDispatch::kTranslation | TransformChangeDispatch::kRotation |
                                          TransformChangeDispatch::kScale | TransformChangeDispatch::kRendererData;

// Carries a typed job and its data through the dispatcher's single void pointer. It is a local of
// UpdateEntries, so it is valid for batches just until the dispatch call returns.
struct JobClosure
{
    RendererUpdateJobFunction job;
    RendererUpdateJobData* data;
};

void RunBatch(void* userData, int32_t, const TransformAccess* accesses, const uint64_t* changedBits, int32_t count)
{
    const JobClosure& closure = *static_cast<const JobClosure*>(userData);
    closure.job(*closure.data, accesses, changedBits, count);
}
}

RendererUpdateManager& GetRendererUpdateManager()
{
    static RendererUpdateManager manager;
    return manager;
}

void RendererUpdateManager::RegisterDispatchUpdate(RendererType type, uint64_t extraMask, RendererUpdateJobFunction job,
                                                   RendererUpdatePrepareFunction prepare, RendererUpdateSingleFunction single,
                                                   RendererUpdateFinalizeFunction finalize)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    Entry& entry = m_Entries[type];
    entry.system = dispatch.RegisterSystem(GetRendererTypeName(type), kRendererUpdateKinds);
    // A negative number means no system, and shifting by it would be undefined, so the bit is left
    // out then. With system 5 and an extra mask of 0x3 the mask becomes 0x23.
    entry.mask = extraMask | (entry.system >= 0 ? uint64_t(1) << entry.system : 0);
    entry.job = job;
    entry.prepare = prepare;
    entry.single = single;
    entry.finalize = finalize;
    entry.registered = entry.system >= 0;
    // Queried again after the registration so that the new system counts among the renderer-data
    // listeners.
    m_RendererDataSystems = dispatch.GetSystemsInterestedIn(TransformChangeDispatch::kRendererData);
}

void RendererUpdateManager::UnregisterAll()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (Entry& entry : m_Entries)
    {
        if (entry.registered)
            dispatch.UnregisterSystem(entry.system);
        // Resetting the whole entry also drops the once-per-frame callback, which
        // RegisterDispatchUpdate does not set, so it has to be given again separately.
        entry = Entry();
    }
    m_RendererDataSystems = dispatch.GetSystemsInterestedIn(TransformChangeDispatch::kRendererData);
}

void RendererUpdateManager::RegisterRenderer(Renderer& renderer)
{
    const Entry& entry = m_Entries[renderer.GetRendererType()];
    Transform* transform = renderer.GetGameObject() != nullptr ? renderer.GetGameObject()->QueryTransform() : nullptr;
    if (entry.system < 0 || transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), entry.system, true);
    // Has to follow the interest call, because MarkDirty masks its bits with the transform's
    // interested systems and would otherwise miss this one.
    MarkDirty(renderer);
}

void RendererUpdateManager::UnregisterRenderer(Renderer& renderer)
{
    const Entry& entry = m_Entries[renderer.GetRendererType()];
    Transform* transform = renderer.GetGameObject() != nullptr ? renderer.GetGameObject()->QueryTransform() : nullptr;
    if (entry.system < 0 || transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), entry.system, false);
}

void RendererUpdateManager::MarkDirty(Renderer& renderer)
{
    Transform* transform = renderer.GetGameObject() != nullptr ? renderer.GetGameObject()->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    TransformHierarchy& hierarchy = *access.hierarchy;
    // Systems of other renderer types that watch the same transform are marked too. With listeners
    // 0b0110 and interest 0b0100, the result is 0b0100.
    const uint64_t bits = m_RendererDataSystems & hierarchy.systemInterested[access.index];
    hierarchy.systemChanged[access.index] |= bits;
    hierarchy.changedSystems |= bits;
    GetTransformChangeDispatch().QueueTransformAccess(access);
}

void RendererUpdateManager::PreUpdate(RendererScene* scene)
{
    // The callback alone decides here, so it runs even for a type whose system was never
    // registered.
    for (const Entry& entry : m_Entries)
        if (entry.oncePerFrame != nullptr)
            entry.oncePerFrame(scene, m_Frame);
}

void RendererUpdateManager::UpdateEntries(RendererScene* scene, uint32_t firstType, uint32_t endType)
{
    // Indexed by type. A slot left null marks an unregistered type, and the two later loops skip
    // it.
    RendererUpdateJobData* data[kRendererTypeCount] = {};
    for (uint32_t type = firstType; type < endType; ++type)
    {
        const Entry& entry = m_Entries[type];
        if (!entry.registered)
            continue;
        // The result is used without a null check, so a prepare callback must return data. Frame
        // and system bit are written afterwards and replace whatever the callback stored there.
        data[type] = entry.prepare(scene);
        data[type]->frame = m_Frame;
        data[type]->systemBit = uint64_t(1) << entry.system;
    }
    // Dispatch starts after the prepare callbacks of the whole range have run, and finalizing
    // waits until the whole range has been dispatched.
    for (uint32_t type = firstType; type < endType; ++type)
    {
        if (data[type] == nullptr)
            continue;
        JobClosure closure = {m_Entries[type].job, data[type]};
        GetTransformChangeDispatch().ForEachChangedTransform(m_Entries[type].mask, &RunBatch, &closure);
    }
    for (uint32_t type = firstType; type < endType; ++type)
        if (data[type] != nullptr)
            m_Entries[type].finalize(data[type]);
}

void RendererUpdateManager::UpdateAll(RendererScene* scene)
{
    UpdateEntries(scene, 0, kRendererTypeCount);
}

void RendererUpdateManager::UpdateType(RendererScene* scene, RendererType type)
{
    // The end is exclusive, so type 3 gives the range from 3 to 4 and touches one entry.
    UpdateEntries(scene, type, type + 1);
}

bool RendererUpdateManager::IsUpToDate(Renderer& renderer) const
{
    const Entry& entry = m_Entries[renderer.GetRendererType()];
    Transform* transform = renderer.GetGameObject() != nullptr ? renderer.GetGameObject()->QueryTransform() : nullptr;
    if (!entry.registered || transform == nullptr)
        return false;
    const TransformAccess access = transform->GetTransformAccess();
    const TransformHierarchy& hierarchy = *access.hierarchy;
    // MarkDirty records nothing for a system without interest, so an empty change word alone would
    // not show that the renderer is current.
    const bool watched = GetTransformChangeDispatch().IsSystemInterested(hierarchy, int32_t(access.index), entry.system);
    return watched && (hierarchy.systemChanged[access.index] & entry.mask) == 0;
}

void RendererUpdateManager::UpdateRenderer(Renderer& renderer, RendererScene* scene)
{
    const Entry& entry = m_Entries[renderer.GetRendererType()];
    Transform* transform = renderer.GetGameObject() != nullptr ? renderer.GetGameObject()->QueryTransform() : nullptr;
    if (!entry.registered || entry.single == nullptr || transform == nullptr || IsUpToDate(renderer))
        return;
    RendererUpdateJobData* data = entry.single(scene, renderer);
    data->frame = m_Frame;
    data->systemBit = uint64_t(1) << entry.system;
    // A renderer outside the scene has no slot in the bounds array; the null makes StoreBounds
    // skip that write.
    if (!renderer.IsInScene())
        data->sceneBounds = nullptr;
    const TransformAccess access = transform->GetTransformAccess();
    uint64_t& pending = access.hierarchy->systemChanged[access.index];
    // The system bit is added even when it is not pending, so the job sees it for an unwatched
    // transform as well. With mask 0x28, system 3 and pending 0x21, bits is 0x28 and pending keeps
    // 0x01.
    const uint64_t bits = data->systemBit | (pending & entry.mask);
    // The hierarchy's changedSystems stays as it is, since other transforms in it may still have
    // these bits pending.
    pending &= ~entry.mask;
    entry.job(*data, &access, &bits, 1);
    entry.finalize(data);
}

namespace RendererUpdateUtility
{
// The caller owns the result and ends its life with Finalize, which frees it under the same
// allocator label. A null scene gives null bounds.
RendererUpdateJobData* Prepare(RendererScene* scene)
{
    RendererUpdateJobData* data = VZ_NEW(RendererUpdateJobData, kMemTempJobAlloc)();
    data->sceneBounds = scene != nullptr ? scene->GetBounds() : nullptr;
    return data;
}

RendererUpdateJobData* PrepareSingle(RendererScene* scene, Renderer&)
{
    return Prepare(scene);
}

void Finalize(RendererUpdateJobData* data)
{
    VZ_DELETE(data, kMemTempJobAlloc);
}

Renderer* FindRendererOfType(const TransformAccess& access, RendererType type)
{
    Transform* transform = access.hierarchy->transformPointers[access.index];
    GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
    if (gameObject == nullptr)
        return nullptr;
    const ClassType& rendererClass = Renderer::GetClassTypeStatic();
    // The class check comes first because the list holds components of other kinds, for which the
    // cast would be invalid. If two renderers share the type, the earlier one in the list is
    // returned.
    for (const ComponentPair& pair : gameObject->GetComponentPairs())
        if (pair.component->IsDerivedFrom(rendererClass))
        {
            Renderer* renderer = static_cast<Renderer*>(pair.component);
            if (renderer->GetRendererType() == type)
                return renderer;
        }
    return nullptr;
}

void CalculateRenderingMatrix(const Renderer& renderer, Matrix4x4f& matrix, uint32_t& transformType)
{
    Transform* transform = renderer.GetTransformForRendering();
    // Without a hierarchy there is no matrix to compute, so the renderer gets identity and type 0.
    if (transform == nullptr || !transform->HasHierarchy())
    {
        matrix = kMatrix4x4Identity;
        transformType = 0;
        return;
    }
    const TransformAccess access = transform->GetTransformAccessNoSync();
    matrix = CalculateLocalToWorldMatrix(*access.hierarchy, int32_t(access.index));
    transformType = access.hierarchy->CombinedTransformType(int32_t(access.index));
}

void StoreTransform(Renderer& renderer, const RendererUpdateJobData& data, const Matrix4x4f& matrix, uint32_t transformType)
{
    RendererData& rd = renderer.GetRendererData();
    // Guards the previous matrix against a second update in one frame. Going from frame 7 to 8,
    // the first call saves the old matrix and stamps 8; another call in frame 8 replaces just the
    // current matrix and its type.
    if (data.frame != renderer.GetLastTransformFrame())
    {
        // A last frame of -1 means never updated, so the new matrix serves as its own predecessor
        // and no false motion appears. The old matrix must be read here, before it is overwritten
        // below.
        rd.prevWorldMatrix = renderer.GetLastTransformFrame() == -1 ? matrix : rd.worldMatrix;
        rd.lastMovedFrame = uint32_t(data.frame);
        renderer.SetLastTransformFrame(data.frame);
    }
    rd.worldMatrix = matrix;
    rd.transformType = transformType;
}

void StoreBounds(Renderer& renderer, const RendererUpdateJobData& data, const AABB& localAABB, const AABB& worldAABB)
{
    RendererData& rd = renderer.GetRendererData();
    rd.localAABB = localAABB;
    rd.worldAABB = worldAABB;
    // The scene handle is used as an index, so it is read just for a renderer that is in the
    // scene.
    if (data.sceneBounds != nullptr && renderer.IsInScene())
        data.sceneBounds[renderer.GetSceneHandle()] = worldAABB;
}
}

// Runs the once-per-frame callbacks for the global scene; changed transforms are dispatched by
// UpdateAll and UpdateType.
void UpdateAllRenderers()
{
    GetRendererUpdateManager().PreUpdate(&GetRendererScene());
}
