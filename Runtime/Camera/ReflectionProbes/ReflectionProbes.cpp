/*
 * Keeps the probe list, a culling snapshot of it and two refresh queues, and bridges them to the
 * managed reflection system. RequestRender turns a refresh into queued steps, and Update schedules
 * the every-frame probes, rebuilds the snapshot, then lets ProcessUpdateQueues hand the steps to
 * the installed refresh object. The immediate queue is worked through in one call, while the
 * time-sliced queue gives up one step per call. TickRealtimeProbes goes the other way, calling
 * into the cached managed system. CreateReflectionProbes must run before GetReflectionProbes is
 * used, and DestroyReflectionProbes undoes its registrations.
 */
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include <algorithm>
#include <limits>
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/ReflectionProbes/RealtimeProbeRendering.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RendererPlayerServices.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Scripting/CoreScriptingInvokers.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"

namespace
{
ReflectionProbes* s_ReflectionProbes = nullptr;
// Borrowed pointer: nothing here deletes it, and while it is null ExecuteUpdate consumes requests
// without doing any work.
IReflectionProbeRefresh* s_Refresh = nullptr;
RealtimeGIOutputReadyQuery s_GIOutputReady = nullptr;
ProfilerMarker s_UpdateMarker(kProfilerCategoryRender, "ReflectionProbes.Update");

// The runtime reflection system's cached managed instance, refreshed before the next tick while dirty.
ManagedGCHandle s_SystemInstance;
bool s_SystemInstanceDirty = true;

// These numbers reach managed code as plain integers, so changing one changes what the listeners
// receive.
constexpr int32_t kProbeEventAdded = 0;
constexpr int32_t kProbeEventRemoved = 1;

bool ScriptingIsUp()
{
    return GetScriptingManager() != nullptr;
}

void CallProbeEvent(ReflectionProbe& probe, int32_t probeEvent)
{
    if (ScriptingIsUp())
        InvokeScriptingReflectionProbeEvent(ScriptingWrapperFor(&probe), probeEvent);
}

// Registered for two callbacks, so it can run more than once; each run with scripting up creates a
// new built-in system and makes it the current one.
void CreateBuiltinReflectionSystem()
{
    if (!ScriptingIsUp())
        return;
    ScriptingObjectPtr system = InvokeScriptingNewBuiltinReflectionSystem();
    InvokeScriptingSetReflectionSystem(system);
}

void RefreshReflectionSystemInstance()
{
    // Cleared before the managed getter runs, so a DirtyReflectionSystemInstance call made during
    // it still forces another fetch on the next tick.
    s_SystemInstanceDirty = false;
    s_SystemInstance.Release();
    s_SystemInstance = ManagedGCHandle();
    if (ScriptingIsUp())
        s_SystemInstance.AcquireStrong(InvokeScriptingGetReflectionSystemInstance());
}

// The managed system goes with the domain: the cached instance is dropped and fetched again.
void ForgetReflectionSystemInstance()
{
    s_SystemInstance.Release();
    s_SystemInstance = ManagedGCHandle();
    s_SystemInstanceDirty = true;
}

void ReleaseUnusedRenderDataOnSceneChange(VuzadScene*, VuzadScene*)
{
    if (s_ReflectionProbes != nullptr)
        s_ReflectionProbes->ReleaseUnusedRenderData(true);
}

// The infinite extents leave no point outside the default box, so the entry applies wherever a
// renderer stands.
ReflectionProbeBlock::Probe MakeDefaultEntry(TextureID texture, const Vector4f& decodeValues)
{
    const float infinity = std::numeric_limits<float>::infinity();
    ReflectionProbeBlock::Probe entry;
    entry.boxCenter = Vector3f(0.0f, 0.0f, 0.0f);
    entry.boxExtents = Vector3f(infinity, infinity, infinity);
    entry.cube = texture;
    entry.hdr = decodeValues;
    entry.position = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    return entry;
}

// The black cube stands in for a missing texture once the built-in textures exist.
TextureID ProbeTextureID(const Texture* texture)
{
    if (texture != nullptr)
        return texture->GetTextureID();
    return BuiltinTextures::Exist() ? BuiltinTextures::GetBlackCubeTextureID() : TextureID();
}

// Erase-remove keeps the surviving requests in their queued order.
template<typename Predicate>
void EraseRequests(dynamic_array<ProbeUpdateRequest>& requests, Predicate predicate)
{
    requests.erase(std::remove_if(requests.begin(), requests.end(), predicate), requests.end());
}
}

void SetReflectionProbeRefresh(IReflectionProbeRefresh* refresh)
{
    s_Refresh = refresh;
}

void SetRealtimeGIOutputReadyQuery(RealtimeGIOutputReadyQuery query)
{
    s_GIOutputReady = query;
}

ReflectionProbesCullData::ReflectionProbesCullData()
    : bounds(kMemRenderer)
    , records(kMemRenderer)
{
    // Gives readers a usable block before the first UpdateCullingData. Both entries are the same
    // and the blend is 0, so it makes no difference which of the two is sampled.
    defaultBlock.probes[0] = defaultBlock.probes[1] = MakeDefaultEntry(ProbeTextureID(nullptr), Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    defaultBlock.blend = 0.0f;
}

ReflectionProbes::ReflectionProbes()
    : m_Probes(kMemDynamicArray)
    , m_RenderDataPool(kMemDynamicArray)
    , m_ImmediateRequests(kMemDynamicArray)
{
}

ReflectionProbes::~ReflectionProbes()
{
    // Removes the free entries first, so the loop below deletes just the remaining ones and
    // nothing is deleted twice. Passing false leaves the textures alone.
    ReleaseUnusedRenderData(false);
    // Data still in use belongs to listed probes, which forget it with the manager.
    for (ReflectionProbe* probe : m_Probes)
        probe->m_RenderData = nullptr;
    for (RealtimeProbeRenderData* data : m_RenderDataPool)
        VZ_DELETE(data, kMemRenderer);
}

bool ReflectionProbes::IsListed(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

// Does not look for duplicates: a probe added twice would be listed twice, while RemoveProbe takes
// out one entry. Callers must pair the two calls.
void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    m_Probes.push_back(&probe);
    CallProbeEvent(probe, kProbeEventAdded);
}

void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    // The listeners hear of the removal while the probe is still listed and its requests are still
    // queued.
    CallProbeEvent(probe, kProbeEventRemoved);
    // The old record stays in the culling data until the next rebuild; the index of -1 keeps
    // SetProbeRecordTexture from writing to it in the meantime.
    probe.m_CullingIndex = -1;
    // Swapping with the last entry avoids shifting the list but changes its order: removing A from
    // A, B, C leaves C, B. Nothing may rely on list positions staying put.
    auto listed = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    if (listed != m_Probes.end())
    {
        *listed = m_Probes.back();
        m_Probes.pop_back();
    }
    // Requests hold raw probe pointers, so both queues must be purged here, or a later Update
    // would dereference a probe that is gone.
    const auto ofProbe = [&probe](const ProbeUpdateRequest& request) { return request.probe == &probe; };
    EraseRequests(m_ImmediateRequests, ofProbe);
    m_TimeSlicedRequests.erase(std::remove_if(m_TimeSlicedRequests.begin(), m_TimeSlicedRequests.end(), ofProbe), m_TimeSlicedRequests.end());
    // The data is only flagged and stays in the pool. Clearing the probe's pointer together with
    // setting the flag matters, because ReleaseUnusedRenderData deletes whatever is flagged.
    if (probe.m_RenderData != nullptr && !probe.m_RenderData->free)
    {
        probe.m_RenderData->free = true;
        probe.m_RenderData = nullptr;
    }
}

void ReflectionProbes::RequestUpdate(int32_t kind, ReflectionProbe& probe, int32_t faceMask)
{
    if (!IsListed(probe))
        return;
    // False while ProcessUpdateQueues runs. A refresh step that asks for another refresh is turned
    // away here, so the queues cannot grow while they are being worked through.
    if (!m_UpdatesAllowed)
    {
        VZ_REPORT_OBJECT(kModeWarning,
                         probe.GetInstanceID(),
                         "Reflection Probe '%s' cannot schedule a refresh at this point. Recursive rendering has been detected.",
                         probe.GetName());
        return;
    }
    if (kind == kProbeUpdateFullRefresh)
    {
        // One queued full refresh per probe is enough, since it covers all faces whenever it runs.
        // Time-sliced steps get no such check; the pending flag in RequestRender holds back
        // repeats of those.
        for (const ProbeUpdateRequest& request : m_ImmediateRequests)
            if (request.probe == &probe && request.kind == kProbeUpdateFullRefresh)
                return;
        probe.m_RefreshPending = true;
        m_ImmediateRequests.push_back({&probe, faceMask, kind});
        return;
    }
    m_TimeSlicedRequests.push_back({&probe, faceMask, kind});
}

int32_t ReflectionProbes::RequestRender(ReflectionProbe& probe, int32_t timeSlicingMode, RenderTexture* targetTexture, bool force)
{
    if (!IsListed(probe))
        WarningStringObject("Attempting to update a disabled Reflection Probe. Action will be ignored.", probe.GetInstanceID());
    // An unforced request during a pending refresh changes nothing and returns the ID of the
    // earlier request, which is what keeps every-frame probes from piling up steps.
    if (probe.m_RefreshPending && !force)
        return probe.m_RenderID;
    probe.m_RefreshPending = false;
    probe.m_RenderData = nullptr;
    probe.m_TargetTexture = targetTexture;
    probe.m_RefreshNeeded = true;
    if (timeSlicingMode == kReflectionProbeNoTimeSlicing)
        RequestUpdate(kProbeUpdateFullRefresh, probe, kProbeAllFaces);
    else
    {
        // Each face becomes its own step, with masks 1, 2, 4, 8, 16 and 32, which together make
        // 63. With convolve and finish that is 8 steps, against 3 when all faces share one step.
        if (timeSlicingMode == kReflectionProbeIndividualFaces)
            for (int32_t face = 0; face < 6; ++face)
                RequestUpdate(kProbeUpdateRenderFaces, probe, 1 << face);
        else
            RequestUpdate(kProbeUpdateRenderFaces, probe, kProbeAllFaces);
        // The queue is first in, first out, so convolving must be queued after the faces and
        // finishing after convolving.
        RequestUpdate(kProbeUpdateConvolve, probe, kProbeAllFaces);
        RequestUpdate(kProbeUpdateFinish, probe, kProbeAllFaces);
        probe.m_RefreshPending = true;
    }
    probe.m_RenderID = GetRendererFrameCount();
    return probe.m_RenderID;
}

// The culling data is rebuilt before the queues run, so its records start from the textures the
// probes had before this call's refresh steps.
bool ReflectionProbes::Update()
{
    s_UpdateMarker.BeginSample();
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
        device->PushDebugGroup(s_UpdateMarker);
    ScheduleEveryFrameProbes();
    UpdateCullingData();
    const bool finished = ProcessUpdateQueues();
    if (device != nullptr)
        device->PopDebugGroup();
    s_UpdateMarker.EndSample();
    return finished;
}

void ReflectionProbes::ScheduleEveryFrameProbes()
{
    // Requests never list or unlist probes, so the list stays as it is while it is walked.
    for (ReflectionProbe* probe : m_Probes)
        if (probe->m_RefreshMode == kReflectionProbeRefreshEveryFrame && probe->m_Mode == kReflectionProbeRealtime)
            RequestRender(*probe, probe->m_TimeSlicingMode, nullptr, false);
}

void ReflectionProbes::UpdateCullingData()
{
    // Held for the whole rebuild so that a reader taking the mutex never sees a half-filled
    // snapshot. FillProbeRecord locks it again on the same thread, so this relies on the mutex
    // being recursive.
    MutexAutoLock lock(m_CullData.mutex);
    m_CullData.bounds.reserve(m_Probes.size());
    m_CullData.records.reserve(m_Probes.size());
    m_CullData.bounds.clear();
    m_CullData.records.clear();
    MakeDefaultRecords();
    for (ReflectionProbe* probe : m_Probes)
    {
        // Skipped probes take no slot, so a culling index is not a list position: a cube, a
        // non-cube and a cube get 0, -1 and 1. Bounds and records grow together and share that
        // index.
        if (probe->m_Type != kReflectionProbeTypeCube)
        {
            probe->m_CullingIndex = -1;
            continue;
        }
        const int64_t index = int64_t(m_CullData.records.size());
        m_CullData.bounds.emplace_back();
        m_CullData.records.emplace_back();
        FillProbeRecord(*probe, index);
    }
}

void ReflectionProbes::FillProbeRecord(ReflectionProbe& probe, int64_t index)
{
    probe.m_CullingIndex = index;
    if (probe.m_Type != kReflectionProbeTypeCube || index < 0)
        return;
    MutexAutoLock lock(m_CullData.mutex);
    if (index >= int64_t(m_CullData.records.size()))
        return;
    m_CullData.bounds[size_t(index)] = probe.GetProbeBounds();
    ReflectionProbeCullRecord& record = m_CullData.records[size_t(index)];
    const Texture* texture = probe.GetProbeTexture().Get();
    // A probe without a game object or transform still gets a record, with an identity matrix and
    // not anchored.
    Transform* transform = probe.GetGameObject() != nullptr ? probe.GetGameObject()->QueryTransform() : nullptr;
    const ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManager();
    record.texture = ProbeTextureID(texture);
    record.decodeValues = GetProbeTextureDecodeValues(texture, probe.m_IntensityMultiplier);
    record.boxOffset = probe.m_BoxOffset;
    record.blendDistance = probe.m_BlendDistance;
    record.probeMatrix = transform != nullptr ? transform->GetLocalToWorldMatrixNoScale() : kMatrix4x4Identity;
    record.importance = probe.m_Importance;
    record.textureObject = texture != nullptr ? texture->GetInstanceID() : kInstanceIDNone;
    record.boxProjection = probe.m_BoxProjection;
    record.anchored = transform != nullptr && anchors != nullptr && anchors->IsAnchorRegistered(transform->GetInstanceID());
    record.probe = probe.GetInstanceID();
    // Every scene shares all culling bits: a camera's culling mask never hides a probe's scene.
    record.sceneMask = ~uint64_t(0);
    record.cullingMask = probe.m_CullingMask.m_Bits;
}

// Patches the texture ID and decode values in place, without a full rebuild. The next
// UpdateCullingData overwrites both from the probe's own texture.
void ReflectionProbes::SetProbeRecordTexture(ReflectionProbe& probe, Texture* texture)
{
    if (probe.m_Type != kReflectionProbeTypeCube || probe.m_CullingIndex < 0)
        return;
    MutexAutoLock lock(m_CullData.mutex);
    if (probe.m_CullingIndex >= int64_t(m_CullData.records.size()))
        return;
    ReflectionProbeCullRecord& record = m_CullData.records[size_t(probe.m_CullingIndex)];
    record.texture = ProbeTextureID(texture);
    record.decodeValues = GetProbeTextureDecodeValues(texture, probe.m_IntensityMultiplier);
}

// Takes no lock itself, so the caller must hold the culling mutex, as UpdateCullingData does.
void ReflectionProbes::MakeDefaultRecords()
{
    const Texture* texture = m_DefaultReflection.Get();
    const ReflectionProbeBlock::Probe entry = MakeDefaultEntry(ProbeTextureID(texture), GetDefaultReflectionDecodeValues(texture));
    m_CullData.defaultBlock.probes[0] = m_CullData.defaultBlock.probes[1] = entry;
    m_CullData.defaultBlock.blend = 0.0f;
}

bool ReflectionProbes::ProcessUpdateQueues()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int32_t realtimeProbes = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    if (m_RealtimeProbesQuality == -1 || m_RealtimeProbesQuality != realtimeProbes)
        m_RealtimeProbesQuality = realtimeProbes;
    // With realtime probes switched off the requests stay queued and run once the setting is on
    // again.
    if (realtimeProbes == 0)
        return false;
    m_UpdatesAllowed = false;
    const bool giReady = s_GIOutputReady != nullptr && s_GIOutputReady();
    for (size_t i = 0; i < m_ImmediateRequests.size();)
    {
        const ProbeUpdateRequest request = m_ImmediateRequests[i];
        // On-awake probes wait in place until global illumination has output, while later requests
        // pass them. With A waiting and B behind it, B runs and is erased, leaving A for the next
        // call. The time-sliced queue below has no such wait.
        if (request.probe->m_RefreshMode == kReflectionProbeRefreshOnAwake && !giReady)
        {
            ++i;
            continue;
        }
        ExecuteUpdate(request);
        // The next request slides into slot i, so i must not advance here.
        m_ImmediateRequests.erase(m_ImmediateRequests.begin() + ptrdiff_t(i));
        if (GfxDevice* device = GetGfxDevice())
            device->FlushCommands();
    }
    bool finished = false;
    // One step per call, shared by all probes: two probes refreshing by individual faces need 16
    // calls between them. Only a finish step makes the result true; full refreshes run above do
    // not.
    if (!m_TimeSlicedRequests.empty())
    {
        const ProbeUpdateRequest request = m_TimeSlicedRequests.front();
        m_TimeSlicedRequests.pop_front();
        ExecuteUpdate(request);
        finished = request.kind == kProbeUpdateFinish;
    }
    m_UpdatesAllowed = true;
    return finished;
}

void ReflectionProbes::ExecuteUpdate(const ProbeUpdateRequest& request)
{
    if (s_Refresh == nullptr)
        return;
    ReflectionProbe& probe = *request.probe;
    switch (request.kind)
    {
        case kProbeUpdateRenderFaces: s_Refresh->RenderFaces(probe, request.faceMask); break;
        case kProbeUpdateConvolve: s_Refresh->ConvolveFaces(probe, kProbeAllFaces); break;
        case kProbeUpdateFinish:
            s_Refresh->ConvolveRemaining(probe);
            s_Refresh->FinishRefresh(probe);
            break;
        case kProbeUpdateFullRefresh:
        {
            const RenderSettings* settings = GetRenderSettingsPtr();
            // Each bounce is a complete pass, finished before the next one renders: 2 bounces
            // render all six faces twice. Without render settings there is a single pass.
            const int32_t bounces = settings != nullptr ? settings->m_ReflectionBounces : 1;
            for (int32_t bounce = 0; bounce < bounces; ++bounce)
            {
                s_Refresh->RenderFaces(probe, kProbeAllFaces);
                s_Refresh->ConvolveFaces(probe, kProbeAllFaces);
                s_Refresh->ConvolveRemaining(probe);
                s_Refresh->FinishRefresh(probe);
            }
            break;
        }
        default: break;
    }
}

void ReflectionProbes::SetDefaultReflection(Texture* texture, float intensity)
{
    m_DefaultReflection = texture;
    m_DefaultReflectionIntensity = intensity;
    // Rebuilds at once so the default block picks up the new texture. The intensity must be stored
    // first, because the decode values are computed from it.
    UpdateCullingData();
    if (ScriptingIsUp())
        InvokeScriptingSetDefaultReflection(texture != nullptr ? ScriptingWrapperFor(texture) : nullptr);
}

Vector4f ReflectionProbes::GetDefaultReflectionDecodeValues(const Texture* texture) const
{
    return GetProbeTextureDecodeValues(texture, m_DefaultReflectionIntensity);
}

Texture* ReflectionProbes::ResolveReflectionTexture(const PPtr<Texture>& reference, bool& usedFallback)
{
    Texture* texture = reference.Get();
    usedFallback = texture == nullptr;
    return texture != nullptr ? texture : static_cast<Texture*>(BuiltinTextures::GetBlackCubeTexture());
}

void ReflectionProbes::ReleaseUnusedRenderData(bool destroyTextures)
{
    for (size_t i = 0; i < m_RenderDataPool.size();)
    {
        RealtimeProbeRenderData* data = m_RenderDataPool[i];
        if (!data->free)
        {
            ++i;
            continue;
        }
        // Textures the entry does not own are left alone even when destruction is asked for.
        if (destroyTextures && data->ownsTextures)
        {
            if (data->targetTexture != nullptr)
                DestroySingleObject(data->targetTexture);
            if (data->secondTexture != nullptr)
                DestroySingleObject(data->secondTexture);
        }
        VZ_DELETE(data, kMemRenderer);
        m_RenderDataPool.erase(m_RenderDataPool.begin() + ptrdiff_t(i));
    }
}

void CreateReflectionProbes()
{
    // The manager comes first, ahead of the callbacks and helpers set up below. Each registration
    // here needs its matching Unregister in DestroyReflectionProbes.
    s_ReflectionProbes = new ReflectionProbes();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    GlobalCallbacks::beforeFirstSceneLoad.Register(&CreateBuiltinReflectionSystem);
    callbacks.scriptingRuntimeInitialized.Register(&CreateBuiltinReflectionSystem);
    callbacks.levelLoaded.Register(&RefreshReflectionSystemInstance);
    callbacks.beforeDomainUnload.Register(&ForgetReflectionSystemInstance);
    callbacks.activeSceneChanged.Register(&ReleaseUnusedRenderDataOnSceneChange);
    CreateReflectionProbeAnchorManager();
    InstallRealtimeProbeRendering();
}

void DestroyReflectionProbes()
{
    delete s_ReflectionProbes;
    s_ReflectionProbes = nullptr;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    GlobalCallbacks::beforeFirstSceneLoad.Unregister(&CreateBuiltinReflectionSystem);
    callbacks.scriptingRuntimeInitialized.Unregister(&CreateBuiltinReflectionSystem);
    callbacks.levelLoaded.Unregister(&RefreshReflectionSystemInstance);
    callbacks.beforeDomainUnload.Unregister(&ForgetReflectionSystemInstance);
    callbacks.activeSceneChanged.Unregister(&ReleaseUnusedRenderDataOnSceneChange);
    ForgetReflectionSystemInstance();
    DestroyReflectionProbeAnchorManager();
    RemoveRealtimeProbeRendering();
}

ReflectionProbes& GetReflectionProbes()
{
    // Valid only between CreateReflectionProbes and DestroyReflectionProbes; code that may run
    // outside that span should use GetReflectionProbesPtr and check for null.
    return *s_ReflectionProbes;
}

ReflectionProbes* GetReflectionProbesPtr()
{
    return s_ReflectionProbes;
}

bool TickRealtimeProbes()
{
    if (!ScriptingIsUp())
        return false;
    // The fetch waits until here because it calls into managed code, which needs scripting to be
    // up. The flag stays clear afterwards, so a missing system is not looked up again on each
    // tick.
    if (s_SystemInstanceDirty)
        RefreshReflectionSystemInstance();
    if (!s_SystemInstance.HasTarget())
        return false;
    ScriptingObjectPtr instance = s_SystemInstance.Resolve();
    bool result = false;
    InvokeScriptingTickRealtimeProbes(&instance, &result);
    return result;
}

void DirtyReflectionSystemInstance()
{
    // Only sets the flag; the old handle is kept until the next refresh replaces it.
    s_SystemInstanceDirty = true;
}
