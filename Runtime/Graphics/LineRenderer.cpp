/*
 * Turns the points and styling of line components into strips of vertices, once per culling pass.
 * InitializeClass hooks the static functions of LineRendererJobs into the renderer update and the
 * scheduling callbacks. In a pass, ScheduleGeometryJobs records each line's placement in
 * m_Geometry and hands referenced blocks to Build; AddAsRenderNode then reads that placement, so
 * scheduling has to come before the nodes are filled. Writers go through Unshare first, since a
 * job may still be reading the block they would change.
 */
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"

#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Internal/GeometryJobRenderer.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"

VZ_DEFINE_OBJECT_CLASS(LineRenderer)
VZ_IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

// ------------------------------------------------------------------------------------------
// Geometry jobs and render nodes

// One scheduled renderer's build.
struct LineGeometryJob
{
    // ScheduleGeometryJobs takes a reference on this block and on positions, and Build gives both
    // back.
    LineParameters* parameters;
    LinePositions* positions;
    Matrix4x4f buildMatrix;
    Matrix4x4f outputMatrix;
    // Includes the closing point of a loop: a loop of 4 stored points has 5 here, while positions
    // still holds 4.
    int32_t pointCount;
    float depthBias;
    bool loop;
};

// The block handed to the device: its dynamic-geometry element array comes first.
struct LineGeometryJobBlock
{
    DynamicGeometryJobElement* outputs;
    // Entry i here and entry i of outputs describe the same line; Build relies on that pairing.
    LineGeometryJob* jobs;
    uint32_t count;
};

struct LineRendererJobs
{
    // Builds the strip of one entry. Points and parameters are read through the references taken
    // at scheduling, so a setter can give the renderer new blocks in the meantime.
    static void Build(void* data, unsigned index)
    {
        LineGeometryJobBlock& block = *static_cast<LineGeometryJobBlock*>(data);
        LineGeometryJob& job = block.jobs[index];
        // Without an output address the strip is skipped, but the references below still have to
        // go, or the blocks would leak and the renderer's next Unshare would copy for nothing.
        if (uint8_t* out = static_cast<uint8_t*>(block.outputs[index].vertices))
            LineBuilder::Build(out,
                               *job.parameters,
                               job.buildMatrix,
                               job.outputMatrix,
                               job.positions->points.data(),
                               nullptr,
                               job.pointCount,
                               job.loop,
                               job.depthBias);
        LinePositions::Release(job.positions);
        LineParameters::Destroy(job.parameters);
        // Either release may have destroyed its block, so the entry keeps no pointer to it.
        job.positions = nullptr;
        job.parameters = nullptr;
    }

    // Frees memory only: Build has dropped the references of its entry, and an entry that was
    // never filled took none.
    static void Free(void* data)
    {
        LineGeometryJobBlock* block = static_cast<LineGeometryJobBlock*>(data);
        VZ_FREE(kMemTempJobAlloc, block);
    }

    // Bounds and matrices of every changed line renderer.
    static void UpdateBounds(RendererUpdateJobData& data, const TransformAccess* accesses, const uint64_t*, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            if (LineRenderer* line = static_cast<LineRenderer*>(RendererUpdateUtility::FindRendererOfType(accesses[i], kRendererLine)))
                UpdateRendererBounds(*line, data);
    }

    // Computes the box in the space the points are in, then derives the other one: world-space
    // points go back through the inverse matrix, local ones forward through the matrix itself.
    static void UpdateRendererBounds(LineRenderer& line, const RendererUpdateJobData& data)
    {
        Matrix4x4f matrix;
        uint32_t transformType;
        RendererUpdateUtility::CalculateRenderingMatrix(line, matrix, transformType);
        const dynamic_array<Vector3f>& points = line.m_Positions->points;
        AABB bounds = AABB::zero;
        // Without points the box stays AABB::zero, and the width adds nothing to it.
        if (!points.empty())
        {
            Vector3f low = points[0], high = points[0];
            for (const Vector3f& p : points)
            {
                low = Vector3f(std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z));
                high = Vector3f(std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z));
            }
            // Half the multiplier pads every axis, whichever way the strip faces: the points (0,
            // 0, 0) and (0, 0, 1) with multiplier 1 give the centre (0, 0, 0.5) and the extent
            // (0.5, 0.5, 1).
            const float half = line.m_Parameters->widthMultiplier * 0.5f;
            bounds.m_Center = (high + low) * 0.5f;
            bounds.m_Extent = (high - low) * 0.5f + Vector3f(half, half, half);
        }
        AABB local, world;
        if (line.m_UseWorldSpace)
        {
            world = bounds;
            Matrix4x4f inverse;
            Matrix4x4f::InvertGeneral(matrix, inverse);
            TransformAABB(world, inverse, local);
        }
        else
        {
            local = bounds;
            TransformAABB(local, matrix, world);
        }
        RendererUpdateUtility::StoreTransform(line, data, matrix, transformType);
        RendererUpdateUtility::StoreBounds(line, data, local, world);
    }

    static void PrepareOnMainThread(RenderNodeQueuePrepareThreadContext& job)
    {
        GeometryJobRenderer::PrepareNodes<LineRenderer>(job, false, kRendererLine);
    }
    static void PrepareOnJob(RenderNodeQueuePrepareThreadContext& job) { GeometryJobRenderer::PrepareNodes<LineRenderer>(job, true, kRendererLine); }

    static void ScheduleCallback(BaseRenderer* const* renderers, int32_t count, const void* context)
    {
        // The context arrives untyped and has to be a LightCullingCamera, which the cast cannot
        // check; a null one schedules nothing.
        if (context != nullptr)
            LineRenderer::ScheduleGeometryJobs(renderers, count, *static_cast<const LightCullingCamera*>(context));
    }
};

// ------------------------------------------------------------------------------------------
// The component

LineRenderer::LineRenderer(MemLabelId label)
    : Renderer(kRendererLine, label)
    , m_Parameters(LineParameters::Create(label))
    , m_Positions(LinePositions::Create(label))
{
    // No motion vectors, reflection or light probes.
    m_RendererData.flags &= ~0x3EC00u;
}

// Drops only this renderer's own references; a job that is still to run keeps the blocks alive
// until Build releases them.
LineRenderer::~LineRenderer()
{
    LineParameters::Destroy(m_Parameters);
    LinePositions::Release(m_Positions);
}

void LineRenderer::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<LineRenderer>(row, false);
    registration.initializeClass = &LineRenderer::InitializeClass;
    registration.cleanupClass = &LineRenderer::CleanupClass;
    RegisterClassType(registration);
}

void LineRenderer::InitializeClass()
{
    // Data that stored the flag as m_WorldSpace is matched to m_UseWorldSpace, the name Transfer
    // asks for.
    RegisterFieldRename("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
    RegisterRenderNodeCallbacks(kRendererLine, &LineRendererJobs::PrepareOnMainThread, &LineRendererJobs::PrepareOnJob, nullptr, nullptr, nullptr);
    GetRendererUpdateManager().RegisterDispatchUpdate(kRendererLine,
                                                      0,
                                                      &LineRendererJobs::UpdateBounds,
                                                      &RendererUpdateUtility::Prepare,
                                                      &RendererUpdateUtility::PrepareSingle,
                                                      &RendererUpdateUtility::Finalize);
    GlobalCallbacks::Get().rendererTypeCallbacks[kRendererLine].Register(&LineRendererJobs::ScheduleCallback);
    RegisterLineRendererAnimationBinding();
}

void LineRenderer::CleanupClass()
{
    GlobalCallbacks::Get().rendererTypeCallbacks[kRendererLine].Unregister(&LineRendererJobs::ScheduleCallback);
    UnregisterLineRendererAnimationBinding();
}

template<typename TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // Reading writes straight into the point array and the parameter block, so both must be
    // private first. Writing out leaves shared blocks shared.
    if (transfer.IsReading())
    {
        m_Positions = LinePositions::Unshare(m_Positions);
        m_Parameters = LineParameters::Unshare(m_Parameters);
    }
    transfer.Transfer(m_Positions->points, "m_Positions");
    transfer.Align();
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
    transfer.Transfer(m_Loop, "m_Loop");
}

void LineRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The box depends on the loaded points, so it has to be computed anew even if the transform
    // itself did not move.
    MarkTransformDirty();
}

void LineRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Validate edits in place, hence the unshared block and not m_Parameters as it stands.
    GetWritableParameters().Validate();
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    m_Loop = false;
    m_Positions = LinePositions::Unshare(m_Positions);
    dynamic_array<Vector3f>& points = m_Positions->points;
    // Gives up the old storage, so a line that was long does not hold its memory for two points.
    points.free_storage();
    points.reserve(2);
    points.push_back(Vector3f(0, 0, 0));
    points.push_back(Vector3f(0, 0, 1));
    GetWritableParameters().Reset();
}

// Call this anew for each round of writes and do not keep the reference: once ScheduleGeometryJobs
// has added its own, a write through a kept one would change a block that a job reads.
LineParameters& LineRenderer::GetWritableParameters()
{
    m_Parameters = LineParameters::Unshare(m_Parameters);
    return *m_Parameters;
}

void LineRenderer::SetPositionsCount(int32_t count)
{
    if (count < 0)
    {
        ErrorStringObject("LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!", GetInstanceID());
        count = 0;
    }
    m_Positions = LinePositions::Unshare(m_Positions);
    // Points gained by growing sit at the origin and count in the bounds until SetPosition moves
    // them.
    m_Positions->points.resize_initialized(size_t(count), Vector3f(0, 0, 0));
    MarkTransformDirty();
}

void LineRenderer::SetPosition(int32_t index, const Vector3f& point)
{
    // A list that a job still holds is copied here once; later calls write to the private copy in
    // place until the next scheduling shares it again.
    m_Positions = LinePositions::Unshare(m_Positions);
    if (index < 0 || size_t(index) >= m_Positions->points.size())
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", GetInstanceID());
    else
        m_Positions->points[size_t(index)] = point;
    MarkTransformDirty();
}

void LineRenderer::SetUseWorldSpace(bool worldSpace)
{
    m_UseWorldSpace = worldSpace;
    MarkTransformDirty();
}

// Leaves the transform unmarked because closing the line only joins two stored points, which the
// box already covers.
void LineRenderer::SetLoop(bool loop)
{
    m_Loop = loop;
}

void LineRenderer::GetCounts(int32_t& points, size_t& vertices) const
{
    const int32_t n = GetPositionsCount();
    if (n <= 1)
    {
        points = 0;
        vertices = 0;
        return;
    }
    points = m_Loop ? n + 1 : n;
    vertices = LineBuilder::GetVertexCount(points, m_Loop, m_Parameters->numCornerVertices, m_Parameters->numCapVertices);
}

// Tests the count before it asks the queue for the node, so a line that the scheduling skipped
// costs no lookup.
uint32_t LineRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args)
{
    return m_Geometry.vertexCount == 0 ? kDropNode : FillRenderNode(queue.GetNode(int32_t(args.nodeIndex)), args);
}

// m_Geometry has room for one placement, so this uses the one from the latest scheduling of this
// line; another pass overwrites it.
uint32_t LineRenderer::FillRenderNode(RenderNode& node, const RenderNodeAddArgs& args)
{
    if (m_Geometry.vertexCount == 0)
        return kDropNode;
    FlattenRendererNode(node, args);
    GeometryJobRenderer::AttachToNode(m_Geometry, 0xCu | m_Geometry.lightingData, node, args);
    return args.nodeIndex;
}

void CalculateLineMatrices(const LightCullingCamera& context, int32_t alignment, const Matrix4x4f& localToWorld, const AABB& worldAABB,
                           bool worldSpace, Matrix4x4f& buildMatrix, Matrix4x4f& outputMatrix)
{
    if (alignment == kLineAlignmentFaceView)
        GeometryJobRenderer::CalculateFaceViewMatrices(context, buildMatrix, outputMatrix);
    else
    {
        const float* m = localToWorld.m_Data;
        const Vector3f z(m[8], m[9], m[10]);
        const Vector3f& e = worldAABB.m_Extent;
        const float a = std::fmax(e.x, std::fmax(e.y, e.z));
        outputMatrix = localToWorld;
        outputMatrix.m_Data[8] = -z.x;
        outputMatrix.m_Data[9] = -z.y;
        outputMatrix.m_Data[10] = -z.z;
        // Pushes the origin against z by 1 plus the largest half extent: an identity transform
        // with the extent (0.5, 0.5, 1) gives a = 1 and the origin (0, 0, -2). z is not
        // normalised, so the push grows with the transform's scale.
        const Vector3f origin = Vector3f(m[12], m[13], m[14]) - z * (1.0f + a);
        outputMatrix.m_Data[12] = origin.x;
        outputMatrix.m_Data[13] = origin.y;
        outputMatrix.m_Data[14] = origin.z;
        GeometryJobRenderer::InvertFacingMatrix(outputMatrix, buildMatrix);
    }
    if (!worldSpace)
    {
        // The copy keeps the factor apart from the result, which goes into buildMatrix too. Points
        // pass through localToWorld first, then into the build space.
        const Matrix4x4f toWorldSpace = buildMatrix;
        MultiplyMatrices3x4(toWorldSpace, localToWorld, buildMatrix);
    }
}

void LineRenderer::ScheduleGeometryJobs(BaseRenderer* const* renderers, int32_t count, const LightCullingCamera& context)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || count <= 0)
        return;
    LineGeometryJobBlock* block = GeometryJobRenderer::AllocateJobBlock<LineGeometryJobBlock, LineGeometryJob>(count);

    dynamic_array<GeometryJobNodeData*> scheduled(kMemTempAlloc);
    uint64_t offset = 0;
    uint32_t jobs = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        LineRenderer& line = *static_cast<LineRenderer*>(AsRendererComponent(renderers[i]));
        // Cleared before any skip, so a line left out below is dropped by AddAsRenderNode and does
        // not draw a range from an earlier pass.
        line.m_Geometry.vertexCount = 0;
        int32_t points;
        size_t vertices;
        line.GetCounts(points, vertices);
        if (points < 2)
            continue;
        const LineParameters& parameters = *line.m_Parameters;
        // The product is taken in 64 bits and the limit of 104857600 bytes holds per line: one
        // that exceeds it is logged and skipped, the others go on.
        if (uint64_t(vertices) * GeometryJobVertexStride(parameters.generateLightingData) > kMaxBytes)
        {
            ErrorStringObject("Attempting to render too many vertices in a LineRenderer. Reduce position count, or corner vertex count.",
                              line.GetInstanceID());
            continue;
        }
        // The index advances only for lines that get built, so entries stay packed: if the second
        // of three lines is skipped, the third takes entry 1.
        LineGeometryJob& job = block->jobs[jobs];
        job.parameters = line.m_Parameters;
        job.positions = line.m_Positions;
        // Taken before the job can start. Inside Build it could be too late, as a setter might
        // have replaced and destroyed the block by then.
        job.parameters->AddRef();
        job.positions->AddRef();
        const RendererData& data = line.GetRendererData();
        CalculateLineMatrices(
            context, parameters.alignment, data.worldMatrix, data.worldAABB, line.m_UseWorldSpace, job.buildMatrix, job.outputMatrix);
        job.pointCount = points;
        job.depthBias = context.shadowPass ? parameters.shadowBias : 0.0f;
        job.loop = line.m_Loop;
        GeometryJobRenderer::PlaceVertices(block->outputs[jobs], line.m_Geometry, vertices, parameters.generateLightingData, offset);
        // Same order as the job entries, so element i belongs to job i.
        scheduled.push_back(&line.m_Geometry);
        ++jobs;
    }
    GeometryJobRenderer::ScheduleOrFree(*device, block, jobs, offset, &LineRendererJobs::Build, &LineRendererJobs::Free, scheduled.data());
}
