/*
 * Records where a moving object has been and turns that history into ribbon vertices for each
 * pass. Transform changes reach TrailRendererJobs::Update, which appends and expires points,
 * maintains the box around them and stores the matrix and bounds. ScheduleGeometryJobs later
 * expires points again, takes references on the shared points and parameters, and queues one Build
 * per trail that still has points. It also fills m_Geometry, which AddAsRenderNode reads, so
 * scheduling has to come before nodes are added. Code that changes either shared block unshares it
 * first, because a running job may still be reading it.
 */
#include "Runtime/Graphics/TrailRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Internal/GeometryJobRenderer.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/RendererPlayerServices.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Graphics/TrailRendererParametersAnimationBinding.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

VZ_DEFINE_OBJECT_CLASS(TrailRenderer)
VZ_IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Translation, rotation and scale changes record points.
constexpr uint32_t kAddPointKinds = TransformChangeDispatch::kTranslation | TransformChangeDispatch::kRotation | TransformChangeDispatch::kScale;
// Stays -1 until InitializeClass registers the system. A negative value turns the add-point mask
// into 0 and makes the scene hooks skip their work.
int32_t s_AddPointSystem = -1;

// fmin and fmax return the other operand when one is NaN, so a NaN coordinate does not displace a
// valid bound.
Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
}
Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
}

// The kind's update data: the add-point system's bit and the time the update records.
struct TrailUpdateJobData : RendererUpdateJobData
{
    uint64_t addPointBit = 0;
    float now = 0.0f;
};

// One scheduled trail's build.
struct TrailGeometryJob
{
    // The job holds its own reference on both blocks from scheduling until the end of Build.
    LineParameters* parameters;
    TrailPoints* points;
    Matrix4x4f buildMatrix;
    Matrix4x4f outputMatrix;
    int32_t pointCount; // recorded points + 1
    // Copied along with the count because ring indices live in the component, not in the shared
    // block, and may move on while the job waits.
    int32_t oldestIndex;
    Vector3f current;
    float now;
    float lifetime;
    float depthBias;
    bool emitting;
};

// The block handed to the device: its dynamic-geometry element array comes first.
struct TrailGeometryJobBlock
{
    DynamicGeometryJobElement* outputs;
    TrailGeometryJob* jobs;
    uint32_t count;
};
}

// Static callbacks kept outside the component. The friend declaration lets them reach its private
// ring and bounds.
struct TrailRendererJobs
{
    static RendererUpdateJobData* Prepare(RendererScene* scene)
    {
        TrailUpdateJobData* data = VZ_NEW(TrailUpdateJobData, kMemTempJobAlloc)();
        data->sceneBounds = scene != nullptr ? scene->GetBounds() : nullptr;
        data->addPointBit = s_AddPointSystem >= 0 ? uint64_t(1) << s_AddPointSystem : 0;
        // Read once per batch, so points recorded by the same update share one time.
        data->now = float(GetRendererCurrentTime());
        return data;
    }
    static RendererUpdateJobData* PrepareSingle(RendererScene* scene, Renderer&) { return Prepare(scene); }
    // The cast restores the type that Prepare allocated, and the memory label has to match the one
    // used there.
    static void Finalize(RendererUpdateJobData* data) { VZ_DELETE(static_cast<TrailUpdateJobData*>(data), kMemTempJobAlloc); }

    // Points first (they read the matrix before this change), then bounds and matrices.
    static void Update(RendererUpdateJobData& base, const TransformAccess* accesses, const uint64_t* changedBits, int32_t count)
    {
        const TrailUpdateJobData& data = static_cast<const TrailUpdateJobData&>(base);
        for (int32_t i = 0; i < count; ++i)
        {
            TrailRenderer* trail = static_cast<TrailRenderer*>(RendererUpdateUtility::FindRendererOfType(accesses[i], kRendererTrail));
            if (trail == nullptr)
                continue;
            // The two bits are independent: a change may call for a new point, new bounds, or
            // both.
            if ((changedBits[i] & data.addPointBit) != 0)
                AddPoints(*trail, data.now);
            if ((changedBits[i] & data.systemBit) != 0)
                UpdateBounds(*trail, data);
        }
    }

    // Calculates the matrix afresh because the stored world matrix is not replaced until
    // UpdateBounds runs.
    static Vector3f CurrentPosition(const TrailRenderer& trail)
    {
        Matrix4x4f matrix;
        uint32_t transformType;
        RendererUpdateUtility::CalculateRenderingMatrix(trail, matrix, transformType);
        return matrix.GetPosition();
    }

    static void AddPoints(TrailRenderer& trail, float now)
    {
        // An empty trail first gets the position from before the move, otherwise the first stretch
        // would be lost. An object stored at x = 0 that jumps to x = 3 records both 0 and 3 with
        // the same time. A last transform frame of -1 skips this step.
        if (trail.m_PointCount == 0 && trail.GetLastTransformFrame() != -1)
            trail.AddPoint(trail.GetRendererData().worldMatrix.GetPosition(), now);
        trail.AddPointIfFar(CurrentPosition(trail), now);
        // Mode 0 only drops points; it does not destroy the game object from inside a transform
        // update.
        trail.RemoveExpiredPoints(0, now);
        // A box can be extended point by point but not shrunk, so once a point has been dropped it
        // is rebuilt from the live ones. Otherwise extending by the newest point is enough, and
        // does nothing if that point was already included.
        if (trail.m_BoundsDirty)
        {
            trail.m_PointBoundsMin = Vector3f(kInfinity, kInfinity, kInfinity);
            trail.m_PointBoundsMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
            for (int32_t k = 0; k < trail.m_PointCount; ++k)
                ExtendPointBounds(trail, trail.GetPoint(k).position);
            trail.m_BoundsDirty = false;
        }
        else if (trail.m_PointCount > 0)
            ExtendPointBounds(trail, trail.m_Points->points[size_t(trail.m_NewestIndex)].position);
    }

    static void ExtendPointBounds(TrailRenderer& trail, const Vector3f& p)
    {
        trail.m_PointBoundsMin = Min(trail.m_PointBoundsMin, p);
        trail.m_PointBoundsMax = Max(trail.m_PointBoundsMax, p);
    }

    // Testing x alone suffices: the empty box has min +infinity and max -infinity, and extending
    // it by a point brings min.x down to max.x or below.
    static bool PointBoundsEmpty(const TrailRenderer& trail) { return trail.m_PointBoundsMin.x > trail.m_PointBoundsMax.x; }

    // The point bounds with the current position, widened by half the width.
    static void UpdateBounds(TrailRenderer& trail, const RendererUpdateJobData& data)
    {
        Matrix4x4f matrix;
        uint32_t transformType;
        RendererUpdateUtility::CalculateRenderingMatrix(trail, matrix, transformType);
        const bool empty = PointBoundsEmpty(trail);
        const Vector3f position = matrix.GetPosition();
        const Vector3f low = Min(empty ? Vector3f(0, 0, 0) : trail.m_PointBoundsMin, position);
        const Vector3f high = Max(empty ? Vector3f(0, 0, 0) : trail.m_PointBoundsMax, position);
        // The ribbon reaches half its width to either side of the path. With x from 0 to 4 and a
        // width multiplier of 1, the centre is 2 and the half extent 2 + 0.5 = 2.5.
        const float half = trail.m_Parameters->widthMultiplier * 0.5f;
        const AABB world((high + low) * 0.5f, (high - low) * 0.5f + Vector3f(half, half, half));
        // Points are recorded in world space, so the world box comes first and the local one is
        // derived from it through the inverse matrix.
        Matrix4x4f inverse;
        Matrix4x4f::InvertGeneral(matrix, inverse);
        AABB local;
        TransformAABB(world, inverse, local);
        // Replaces the matrix that AddPoints reads as the previous position, so it must stay after
        // the point step.
        RendererUpdateUtility::StoreTransform(trail, data, matrix, transformType);
        RendererUpdateUtility::StoreBounds(trail, data, local, world);
    }

    static void Build(void* data, unsigned index)
    {
        TrailGeometryJobBlock& block = *static_cast<TrailGeometryJobBlock*>(data);
        TrailGeometryJob& job = block.jobs[index];
        // Without a vertex destination the build is skipped, but the references below are still
        // released.
        if (uint8_t* out = static_cast<uint8_t*>(block.outputs[index].vertices))
        {
            constexpr int32_t kStackPositions = 166;
            constexpr int32_t kStackFactors = 499;
            // Short trails avoid heap allocation, and each array has its own limit: 200 points put
            // positions on the heap while the factors stay on the stack. The heap arrays can start
            // uninitialized because FillPoints writes every entry up to pointCount.
            Vector3f stackPositions[kStackPositions];
            float stackFactors[kStackFactors];
            dynamic_array<Vector3f> heapPositions(kMemTempAlloc);
            dynamic_array<float> heapFactors(kMemTempAlloc);
            Vector3f* positions = stackPositions;
            float* factors = stackFactors;
            if (job.pointCount > kStackPositions)
            {
                heapPositions.resize_uninitialized(size_t(job.pointCount));
                positions = heapPositions.data();
            }
            if (job.pointCount > kStackFactors)
            {
                heapFactors.resize_uninitialized(size_t(job.pointCount));
                factors = heapFactors.data();
            }
            // pointCount includes the current position, which is not in the ring, hence the minus
            // one.
            TrailRenderer::FillPoints(
                *job.points, job.oldestIndex, job.pointCount - 1, job.current, job.emitting, job.now, job.lifetime, positions, factors);
            LineBuilder::Build(out, *job.parameters, job.buildMatrix, job.outputMatrix, positions, factors, job.pointCount, false, job.depthBias);
        }
        // Balances the AddRef calls made in ScheduleGeometryJobs. The pointers must not be used
        // after this.
        TrailPoints::Release(job.points);
        LineParameters::Destroy(job.parameters);
        job.points = nullptr;
        job.parameters = nullptr;
    }

    static void Free(void* data) { VZ_FREE(kMemTempJobAlloc, data); }

    static void PrepareOnMainThread(RenderNodeQueuePrepareThreadContext& job)
    {
        GeometryJobRenderer::PrepareNodes<TrailRenderer>(job, false, kRendererTrail);
    }
    static void PrepareOnJob(RenderNodeQueuePrepareThreadContext& job)
    {
        GeometryJobRenderer::PrepareNodes<TrailRenderer>(job, true, kRendererTrail);
    }

    // The context arrives untyped and is taken to be the culling camera; without one nothing is
    // scheduled.
    static void ScheduleCallback(BaseRenderer* const* renderers, int32_t count, const void* context)
    {
        if (context != nullptr)
            TrailRenderer::ScheduleGeometryJobs(renderers, count, *static_cast<const LightCullingCamera*>(context));
    }
};

// ------------------------------------------------------------------------------------------
// The component

TrailRenderer::TrailRenderer(MemLabelId label)
    : Renderer(kRendererTrail, label)
    , m_Points(TrailPoints::Create(label))
    , m_PointBoundsMin(kInfinity, kInfinity, kInfinity)
    , m_PointBoundsMax(-kInfinity, -kInfinity, -kInfinity)
    , m_Parameters(LineParameters::Create(label))
{
    // No reflection or light probes.
    m_RendererData.flags &= ~0x3E000u;
}

// Gives up only the component's own references, so a job still in flight keeps its blocks alive.
TrailRenderer::~TrailRenderer()
{
    LineParameters::Destroy(m_Parameters);
    TrailPoints::Release(m_Points);
}

void TrailRenderer::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<TrailRenderer>(row, false);
    registration.initializeClass = &TrailRenderer::InitializeClass;
    registration.cleanupClass = &TrailRenderer::CleanupClass;
    RegisterClassType(registration);
}

void TrailRenderer::InitializeClass()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Must precede RegisterDispatchUpdate, whose mask is built from this index: system 5 gives 1
    // << 5 = 32, and a negative index gives 0.
    s_AddPointSystem = dispatch.RegisterSystem("gTrailRendererAddPointSystem", kAddPointKinds);
    RegisterRenderNodeCallbacks(kRendererTrail, &TrailRendererJobs::PrepareOnMainThread, &TrailRendererJobs::PrepareOnJob, nullptr, nullptr, nullptr);
    GetRendererUpdateManager().RegisterDispatchUpdate(kRendererTrail,
                                                      s_AddPointSystem >= 0 ? uint64_t(1) << s_AddPointSystem : 0,
                                                      &TrailRendererJobs::Update,
                                                      &TrailRendererJobs::Prepare,
                                                      &TrailRendererJobs::PrepareSingle,
                                                      &TrailRendererJobs::Finalize);
    GlobalCallbacks::Get().rendererTypeCallbacks[kRendererTrail].Register(&TrailRendererJobs::ScheduleCallback);
    RegisterTrailRendererParametersAnimationBinding();
}

void TrailRenderer::CleanupClass()
{
    GetTransformChangeDispatch().UnregisterSystem(s_AddPointSystem);
    GlobalCallbacks::Get().rendererTypeCallbacks[kRendererTrail].Unregister(&TrailRendererJobs::ScheduleCallback);
    UnregisterTrailRendererParametersAnimationBinding();
}

template<typename TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Reading writes straight into the parameter block, so it must be unshared before the fields
    // are transferred.
    if (transfer.IsReading())
        m_Parameters = LineParameters::Unshare(m_Parameters);
    transfer.Transfer(m_Time, "m_Time");
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    transfer.Transfer(m_Emitting, "m_Emitting");
    // Compiled only for SafeBinaryRead. It runs after the current fields, so old widths and
    // colours overwrite what was set there.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        if (transfer.IsVersionAtMost(1))
            ReadOldWidthsAndColors(transfer);
    }
    if (transfer.IsReading() && !m_Autodestruct)
        m_HadLivePoints = false;
}

void TrailRenderer::ReadOldWidthsAndColors(SafeBinaryRead& transfer)
{
    float start = 1.0f, end = 1.0f;
    transfer.Transfer(start, "m_StartWidth");
    // LastFieldWasRead describes the latest field only, so the answer for the start width has to
    // be saved before the end width is transferred. If just one of them is present, the other
    // keeps 1.0.
    const bool hadStart = transfer.LastFieldWasRead();
    transfer.Transfer(end, "m_EndWidth");
    if (hadStart || transfer.LastFieldWasRead())
        m_Parameters->SetOldWidths(start, end);
    DeprecatedTrailColors old;
    transfer.Transfer(old, "m_Colors");
    if (transfer.LastFieldWasRead())
        m_Parameters->SetOldColors(old.colors, 5);
}

void TrailRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Validation may modify the parameters, so it goes through the unsharing accessor.
    GetWritableParameters().Validate();
}

void TrailRenderer::Reset()
{
    Super::Reset();
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    GetWritableParameters().Reset();
    // Jobs that hold the old block go on reading it; only this component's copy is emptied.
    // Storage and all three counters have to be cleared together, since AddPoint treats a count
    // equal to the ring size as full, which is also how an empty ring gets its first slot.
    m_Points = TrailPoints::Unshare(m_Points);
    m_Points->points.free_storage();
    m_NewestIndex = m_OldestIndex = m_PointCount = 0;
    m_PointBoundsMin = Vector3f(kInfinity, kInfinity, kInfinity);
    m_PointBoundsMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
}

// The returned reference belongs to the current block. A later unshare may switch m_Parameters to
// another block, so don't keep it.
LineParameters& TrailRenderer::GetWritableParameters()
{
    m_Parameters = LineParameters::Unshare(m_Parameters);
    return *m_Parameters;
}

void TrailRenderer::OnAddedToScene()
{
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    // Registers interest for this transform, so that its changes are reported under the add-point
    // system. OnRemovedFromScene withdraws it.
    if (transform != nullptr && s_AddPointSystem >= 0)
    {
        const TransformAccess access = transform->GetTransformAccess();
        GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), s_AddPointSystem, true);
    }
}

void TrailRenderer::OnRemovedFromScene()
{
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    if (transform != nullptr && s_AddPointSystem >= 0)
    {
        const TransformAccess access = transform->GetTransformAccess();
        GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), s_AddPointSystem, false);
    }
}

// Requires 0 <= k < m_PointCount; an empty ring would make the modulo divide by zero. With
// capacity 4 and the oldest point in slot 3, k = 2 is slot (3 + 2) % 4 = 1.
const TrailPoint& TrailRenderer::GetPoint(int32_t k) const
{
    return m_Points->points[size_t((m_OldestIndex + k) % int32_t(m_Points->points.size()))];
}

void TrailRenderer::AddPoint(const Vector3f& position, float time)
{
    // Copies the ring first if a geometry job still shares it, so the job's points don't change
    // underneath it.
    m_Points = TrailPoints::Unshare(m_Points);
    dynamic_array<TrailPoint>& ring = m_Points->points;
    // With four slots and the oldest point in slot 2, the order 2, 3, 0, 1 is rotated into slots 0
    // to 3 and the new point goes into slot 4. Without the rotation, the added slot would land in
    // the middle of a wrapped sequence.
    if (size_t(m_PointCount) == ring.size())
    {
        // Full: the live points in age order from slot 0, then one new slot.
        std::rotate(ring.begin(), ring.begin() + m_OldestIndex, ring.end());
        ring.push_back(TrailPoint{Vector3f(0, 0, 0), 0.0f, 0});
        m_OldestIndex = 0;
        m_NewestIndex = m_PointCount;
    }
    else
        m_NewestIndex = (m_NewestIndex + 1) % int32_t(ring.size());
    ++m_PointCount;
    // Points are recorded even while emitting is off; the stored flag later gives them a width
    // factor of 0, which leaves a gap in the ribbon.
    ring[size_t(m_NewestIndex)] = TrailPoint{position, time, uint8_t(m_Emitting ? 1 : 0)};
}

void TrailRenderer::AddPointIfFar(const Vector3f& position, float time)
{
    if (m_PointCount > 0)
    {
        // Distance is measured from the last recorded point, not the last update, so slow motion
        // adds up: at 0.04 per update and a minimum of 0.1, the third update (0.12) records. A
        // distance equal to the minimum does not, so a pure rotation adds nothing even with a
        // minimum of 0.
        const Vector3f d = position - m_Points->points[size_t(m_NewestIndex)].position;
        if (d.x * d.x + d.y * d.y + d.z * d.z <= m_MinVertexDistance * m_MinVertexDistance)
            return;
    }
    AddPoint(position, time);
}

void TrailRenderer::RemoveExpiredPoints(int32_t mode, float now)
{
    while (m_PointCount > 0)
    {
        // The oldest point goes once the one after it has expired; the last one once it has.
        const TrailPoint& deciding = GetPoint(m_PointCount >= 2 ? 1 : 0);
        // With a lifetime of 5 and points from times 1 and 3, the older one is kept at time 7,
        // although it expired at 6, because the next lasts until 8. The tail segment thus keeps an
        // end point for FillPoints to slide. The comparison is strict, so a point exactly at its
        // limit stays.
        if (!(deciding.time + m_Time < now))
        {
            // Remembers that the trail once had something to show, so a new trail that has not
            // recorded anything yet is not destroyed.
            m_HadLivePoints = true;
            return;
        }
        m_OldestIndex = (m_OldestIndex + 1) % int32_t(m_Points->points.size());
        --m_PointCount;
        m_BoundsDirty = true;
    }
    // Reached only with no points left, since the loop returns as soon as one survives.
    if (mode == 1 && m_Autodestruct && m_HadLivePoints && IsPlaying())
        DestroyRendererObjectDelayed(GetGameObject(), -100.0f);
}

void TrailRenderer::GetCounts(int32_t& points, size_t& vertices) const
{
    if (m_PointCount == 0)
    {
        points = 0;
        vertices = 0;
        return;
    }
    // The extra point is the current position, so a single recorded point already gives a segment.
    points = m_PointCount + 1;
    vertices = LineBuilder::GetVertexCount(points, false, m_Parameters->numCornerVertices, m_Parameters->numCapVertices);
}

// Static and fed only by its arguments, so a job can run it without touching the component. Both
// output arrays need room for pointCount + 1 entries.
void TrailRenderer::FillPoints(const TrailPoints& ring, int32_t oldestIndex, int32_t pointCount, const Vector3f& current, bool emitting, float now,
                               float lifetime, Vector3f* positions, float* widthFactors)
{
    const int32_t capacity = int32_t(ring.points.size());
    positions[0] = current;
    widthFactors[0] = emitting ? 1.0f : 0.0f;
    for (int32_t i = 1; i <= pointCount; ++i)
    {
        const TrailPoint& point = ring.points[size_t((oldestIndex + pointCount - i) % capacity)];
        positions[i] = point.position;
        widthFactors[i] = point.emitting != 0 ? 1.0f : 0.0f;
    }
    const int32_t count = pointCount + 1;
    // Sliding needs two recorded points besides the current position.
    if (count >= 3)
    {
        const float oldest = ring.points[size_t(oldestIndex % capacity)].time;
        const float next = ring.points[size_t((oldestIndex + 1) % capacity)].time;
        // The fraction by which the oldest point has outlived its lifetime on the way to the next
        // one's expiry. With times 1 and 3, lifetime 5 and now 7, it is (7 - 5 - 1) / 2 = 0.5, so
        // the tail sits halfway. It reaches 1 as the point is about to be dropped, which avoids a
        // visible jump. The 1e-9 floor covers two points with equal times, and the clamp holds the
        // tail still before expiry.
        const float f = std::clamp((now - lifetime - oldest) / std::fmax(next - oldest, 1e-9f), 0.0f, 1.0f);
        positions[count - 1] = positions[count - 1] + (positions[count - 2] - positions[count - 1]) * f;
    }
}

uint32_t TrailRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args)
{
    return m_Geometry.vertexCount == 0 ? kDropNode : FillRenderNode(queue.GetNode(int32_t(args.nodeIndex)), args);
}

// Repeats the vertex check because it is public and can be called without going through
// AddAsRenderNode.
uint32_t TrailRenderer::FillRenderNode(RenderNode& node, const RenderNodeAddArgs& args)
{
    if (m_Geometry.vertexCount == 0)
        return kDropNode;
    FlattenRendererNode(node, args);
    GeometryJobRenderer::AttachToNode(m_Geometry, 0xAu | m_Geometry.lightingData, node, args);
    return args.nodeIndex;
}

void TrailRenderer::ScheduleGeometryJobs(BaseRenderer* const* renderers, int32_t count, const LightCullingCamera& context)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || count <= 0)
        return;
    TrailGeometryJobBlock* block = GeometryJobRenderer::AllocateJobBlock<TrailGeometryJobBlock, TrailGeometryJob>(count);

    // Entry i belongs to jobs[i] and outputs[i] of the block. The index advances only for trails
    // that are kept, so with three trails and an empty second one, the third uses index 1.
    dynamic_array<GeometryJobNodeData*> scheduled(kMemTempAlloc);
    uint64_t offset = 0;
    uint32_t jobs = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        TrailRenderer& trail = *static_cast<TrailRenderer*>(AsRendererComponent(renderers[i]));
        // Cleared before the early continue, so a trail without points is dropped by
        // AddAsRenderNode instead of being drawn with an earlier pass's vertices.
        trail.m_Geometry.vertexCount = 0;
        const float now = float(GetRendererCurrentTime());
        // Expiry is needed here too: an object at rest triggers no transform update, yet its trail
        // must go on shrinking. It has to run before GetCounts and before the indices are copied.
        trail.RemoveExpiredPoints(1, now);
        int32_t points;
        size_t vertices;
        trail.GetCounts(points, vertices);
        if (points == 0)
            continue;
        const LineParameters& parameters = *trail.m_Parameters;
        TrailGeometryJob& job = block->jobs[jobs];
        job.parameters = trail.m_Parameters;
        job.points = trail.m_Points;
        // Taken on the scheduling thread before the job can run, so a later write to the trail
        // goes to a copy.
        job.parameters->AddRef();
        job.points->AddRef();
        const Matrix4x4f& world = trail.GetRendererData().worldMatrix;
        // Face-view alignment takes both matrices from the pass's camera, so they differ per pass;
        // otherwise they follow the object's own orientation.
        if (parameters.alignment == kLineAlignmentFaceView)
            GeometryJobRenderer::CalculateFaceViewMatrices(context, job.buildMatrix, job.outputMatrix);
        else
        {
            const Vector3f e = (trail.m_PointBoundsMax - trail.m_PointBoundsMin) * 0.5f;
            const float a = std::fmax(e.x, std::fmax(e.y, e.z));
            job.outputMatrix = world;
            job.outputMatrix.m_Data[12] = world.m_Data[8] * (1.0f + a);
            job.outputMatrix.m_Data[13] = world.m_Data[9] * (1.0f + a);
            job.outputMatrix.m_Data[14] = world.m_Data[10] * (1.0f + a);
            GeometryJobRenderer::InvertFacingMatrix(job.outputMatrix, job.buildMatrix);
        }
        job.pointCount = points;
        job.oldestIndex = trail.m_OldestIndex;
        // The position last stored by UpdateBounds. It leads the strip, keeping the ribbon
        // attached to the object between recorded points.
        job.current = world.GetPosition();
        job.now = now;
        job.lifetime = trail.m_Time;
        job.depthBias = context.shadowPass ? parameters.shadowBias : 0.0f;
        job.emitting = trail.m_Emitting;
        GeometryJobRenderer::PlaceVertices(block->outputs[jobs], trail.m_Geometry, vertices, parameters.generateLightingData, offset);
        scheduled.push_back(&trail.m_Geometry);
        ++jobs;
    }
    GeometryJobRenderer::ScheduleOrFree(*device, block, jobs, offset, &TrailRendererJobs::Build, &TrailRendererJobs::Free, scheduled.data());
}
