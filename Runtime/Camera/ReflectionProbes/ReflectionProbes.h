#pragma once
// The process-wide reflection-probe manager: the list of enabled probes, the culling data that
// camera culling and the render loops read (under its own mutex, since culling jobs read it on
// worker threads), the scene's default reflection, and the queues of realtime refreshes, spread
// over frames by each probe's time-slicing mode. Once per rendered frame the runtime reflection
// system calls Update. Everything but the culling data's readers runs on the main thread.
#include <cstdint>
#include <deque>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLoops/PerObjectSetup.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class ReflectionProbe;
class RenderTexture;
class Texture;

enum ProbeUpdateKind : int32_t
{
    kProbeUpdateRenderFaces = 0,
    kProbeUpdateConvolve = 1,
    kProbeUpdateFinish = 2,
    kProbeUpdateFullRefresh = 3,
};

constexpr int32_t kProbeAllFaces = 63;

struct ProbeUpdateRequest
{
    ReflectionProbe* probe;
    int32_t faceMask; // bit i: cube face i
    int32_t kind;     // ProbeUpdateKind
};

// A pair of scratch render textures a running refresh renders into, pooled by format: the
// state's target receives the probe's faces (or its flat capture) and its second texture is the
// convolution's scratch.
struct RealtimeProbeRenderData : ReflectionProbeRenderState
{
    uint8_t key[16] = {};
    bool free = false;
    bool ownsTextures = true;
};

// What culling, blending and the render loops know of one listed cube probe.
struct ReflectionProbeCullRecord
{
    TextureID texture;
    Vector4f decodeValues;
    Vector3f boxOffset;
    float blendDistance;
    Matrix4x4f probeMatrix; // world rotation and position, no scale
    int32_t importance;
    InstanceID textureObject;
    bool boxProjection;
    bool anchored;
    InstanceID probe;
    // The scene culling mask of the probe's game object; cameras consider the records that share
    // a bit with theirs.
    uint64_t sceneMask;
    uint32_t cullingMask;
};

// The probe block of a renderer: two probe entries and the blend factor between them.
typedef ReflectionProbeData ReflectionProbeBlock;
static_assert(sizeof(ReflectionProbeBlock) == 124, "two 60-byte entries and the blend factor");

struct ReflectionProbesCullData
{
    ReflectionProbesCullData();

    dynamic_array<AABB> bounds;
    dynamic_array<ReflectionProbeCullRecord> records;
    ReflectionProbeBlock defaultBlock;
    Mutex mutex;
};

// The steps of a realtime refresh (rendering faces, convolving, finishing into the probe's
// texture), installed by the realtime probe renderer; without them the steps do nothing.
class IReflectionProbeRefresh
{
public:
    virtual ~IReflectionProbeRefresh() = default;
    virtual void RenderFaces(ReflectionProbe& probe, int32_t faceMask) = 0;
    virtual void ConvolveFaces(ReflectionProbe& probe, int32_t faceMask) = 0;
    virtual void ConvolveRemaining(ReflectionProbe& probe) = 0;
    virtual void FinishRefresh(ReflectionProbe& probe) = 0;
};
void SetReflectionProbeRefresh(IReflectionProbeRefresh* refresh);

// Whether realtime global illumination has its output ready; installed by the GI runtime. Without
// it the output counts as not ready.
typedef bool (*RealtimeGIOutputReadyQuery)();
void SetRealtimeGIOutputReadyQuery(RealtimeGIOutputReadyQuery query);

class ReflectionProbes
{
public:
    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    // Lists the probe and tells the managed listeners (event 0).
    void AddProbe(ReflectionProbe& probe);
    // Tells the listeners (event 1), unlists the probe (the last one takes its place), drops its
    // queued requests and hands its render data back to the pool.
    void RemoveProbe(ReflectionProbe& probe);
    bool IsListed(const ReflectionProbe& probe) const;
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    void RequestUpdate(int32_t kind, ReflectionProbe& probe, int32_t faceMask);
    // Queues a refresh by the time-slicing mode unless one is pending (or force); returns the
    // probe's render ID, the frame count of the request.
    int32_t RequestRender(ReflectionProbe& probe, int32_t timeSlicingMode, RenderTexture* targetTexture, bool force);

    // Queues the every-frame probes, rebuilds the culling data and executes the queues; true when
    // a refresh finished.
    bool Update();
    void UpdateCullingData();
    // Makes index the probe's culling index and, for a cube probe, rewrites its bounds and record.
    void FillProbeRecord(ReflectionProbe& probe, int64_t index);
    // Points a cube probe's record at the texture (the black cube for none).
    void SetProbeRecordTexture(ReflectionProbe& probe, Texture* texture);
    void SetDefaultReflection(Texture* texture, float intensity);
    Vector4f GetDefaultReflectionDecodeValues(const Texture* texture) const;
    const PPtr<Texture>& GetDefaultReflection() const { return m_DefaultReflection; }
    // The texture, or the black cube with usedFallback set.
    static Texture* ResolveReflectionTexture(const PPtr<Texture>& reference, bool& usedFallback);
    // Deletes the free render data of the pool, destroying their textures when asked.
    void ReleaseUnusedRenderData(bool destroyTextures);

    ReflectionProbesCullData& GetCullData() { return m_CullData; }
    const dynamic_array<ProbeUpdateRequest>& GetImmediateRequests() const { return m_ImmediateRequests; }
    const std::deque<ProbeUpdateRequest>& GetTimeSlicedRequests() const { return m_TimeSlicedRequests; }
    dynamic_array<RealtimeProbeRenderData*>& GetRenderDataPool() { return m_RenderDataPool; }

private:
    void ScheduleEveryFrameProbes();
    bool ProcessUpdateQueues();
    void ExecuteUpdate(const ProbeUpdateRequest& request);
    void MakeDefaultRecords();

    PPtr<Texture> m_DefaultReflection;
    float m_DefaultReflectionIntensity = 1.0f;
    dynamic_array<ReflectionProbe*> m_Probes;
    int32_t m_RealtimeProbesQuality = -1;
    bool m_UpdatesAllowed = true;
    dynamic_array<RealtimeProbeRenderData*> m_RenderDataPool;
    dynamic_array<ProbeUpdateRequest> m_ImmediateRequests;
    std::deque<ProbeUpdateRequest> m_TimeSlicedRequests;
    ReflectionProbesCullData m_CullData;
};

// Made and destroyed by the render settings' class initialisation and cleanup; the manager also
// creates the anchor manager and installs the runtime reflection-system hooks.
void CreateReflectionProbes();
void DestroyReflectionProbes();
ReflectionProbes& GetReflectionProbes();
ReflectionProbes* GetReflectionProbesPtr();

// The runtime reflection system: ticks the current managed system once per rendered frame and
// answers whether a refresh finished (false without a system or before scripting runs).
bool TickRealtimeProbes();
// Marks the cached managed system instance for refreshing before the next tick.
void DirtyReflectionSystemInstance();
