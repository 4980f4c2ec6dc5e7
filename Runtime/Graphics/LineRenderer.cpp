#include "Runtime/Graphics/LineRenderer.h"

#include <cmath>
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"

VZ_DEFINE_OBJECT_CLASS(LineRenderer)
VZ_IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

// ------------------------------------------------------------------------------------------
// The shared point list

LinePositions::LinePositions(MemLabelId owner)
    : label(owner)
    , points(owner)
{
}

LinePositions* LinePositions::Create(MemLabelId label)
{
    return VZ_NEW(LinePositions, label)(label);
}

void LinePositions::Release(LinePositions* block)
{
    if (block == nullptr || block->m_RefCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    std::atomic_thread_fence(std::memory_order_acquire);
    const MemLabelId label = block->label;
    VZ_DELETE(block, label);
}

LinePositions* LinePositions::Unshare(LinePositions* block)
{
    if (block->GetRefCount() == 1)
        return block;
    LinePositions* copy = Create(block->label);
    copy->points.assign(block->points.begin(), block->points.end());
    Release(block);
    return copy;
}

// ------------------------------------------------------------------------------------------
// Geometry jobs and render nodes

// One scheduled renderer's build.
struct LineGeometryJob
{
    LineParameters* parameters;
    LinePositions* positions;
    Matrix4x4f buildMatrix;
    Matrix4x4f outputMatrix;
    int32_t pointCount;
    float depthBias;
    bool loop;
};

// The block handed to the device: its dynamic-geometry element array comes first.
struct LineGeometryJobBlock
{
    DynamicGeometryJobElement* outputs;
    LineGeometryJob* jobs;
    uint32_t count;
};

struct LineRendererJobs
{
    static void Build(void* data, unsigned index)
    {
        LineGeometryJobBlock& block = *static_cast<LineGeometryJobBlock*>(data);
        LineGeometryJob& job = block.jobs[index];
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
        job.positions = nullptr;
        job.parameters = nullptr;
    }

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

    static void UpdateRendererBounds(LineRenderer& line, const RendererUpdateJobData& data)
    {
        Matrix4x4f matrix;
        uint32_t transformType;
        RendererUpdateUtility::CalculateRenderingMatrix(line, matrix, transformType);
        const dynamic_array<Vector3f>& points = line.m_Positions->points;
        AABB bounds = AABB::zero;
        if (!points.empty())
        {
            Vector3f low = points[0], high = points[0];
            for (const Vector3f& p : points)
            {
                low = Vector3f(std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z));
                high = Vector3f(std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z));
            }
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

    static void FillNode(LineRenderer& line, RenderNode& node, const RenderNodeAddArgs& args)
    {
        line.FlattenRendererNode(node, args);
        GeometryJobNodeData* data = static_cast<GeometryJobNodeData*>(args.allocator->Allocate(sizeof(GeometryJobNodeData)));
        data->geometryJobIndex = line.m_GeometryJobIndex;
        data->vertexChunk = line.m_VertexChunk;
        data->vertexByteOffset = line.m_VertexByteOffset;
        data->lightingData = line.m_LightingData;
        data->vertexCount = line.m_VertexCount;
        node.customData = data;
        node.executeCallback = &DrawGeometryJobNode;
        node.batchedExecuteCallback = &DrawGeometryJobNodesBatched;
        node.batchingFlags = 1;
        node.batchingKey = 0xCu | line.m_LightingData;
    }

    // Consecutive line nodes from the read position: those without vertices or disabled are
    // skipped; on a job a node whose materials are not ready goes to the main thread.
    static void Prepare(RenderNodeQueuePrepareThreadContext& job, bool onJob)
    {
        RenderNodeQueuePrepareContext& context = *job.context;
        while (job.readPosition < job.readEnd)
        {
            const SceneNode& node = job.CurrentNode();
            if (node.renderer == nullptr || node.renderer->GetRendererType() != kRendererLine)
                return;
            LineRenderer& line = *static_cast<LineRenderer*>(static_cast<Renderer*>(AsRendererComponent(node.renderer)));
            if (node.IsDisabled() || line.m_VertexCount == 0)
            {
                ++job.readPosition;
                continue;
            }
            if (onJob && !BaseRenderer::AreMaterialsReady(line))
            {
                RenderNodeQueuePrepareContext::DeferToMainThread(job);
                continue;
            }
            ++job.readPosition;
            const RenderNodeAddArgs args = {context.GetLODFade(node), uint32_t(job.writePosition), &job.allocator, &context.lightProbes};
            FillNode(line, job.nodes[job.writePosition], args);
            ++job.writePosition;
        }
    }
    static void PrepareOnMainThread(RenderNodeQueuePrepareThreadContext& job) { Prepare(job, false); }
    static void PrepareOnJob(RenderNodeQueuePrepareThreadContext& job) { Prepare(job, true); }

    static void ScheduleCallback(BaseRenderer* const* renderers, int32_t count, const void* context)
    {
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
    RegisterFieldRename("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
    RegisterRenderNodeCallbacks(kRendererLine, &LineRendererJobs::PrepareOnMainThread, &LineRendererJobs::PrepareOnJob, nullptr, nullptr, nullptr);
    GetRendererUpdateManager().RegisterDispatchUpdate(kRendererLine,
                                                      0,
                                                      &LineRendererJobs::UpdateBounds,
                                                      &RendererUpdateUtility::Prepare,
                                                      &RendererUpdateUtility::PrepareSingle,
                                                      &RendererUpdateUtility::Finalize);
    GlobalCallbacks::Get().rendererTypeCallbacks[kRendererLine].Register(&LineRendererJobs::ScheduleCallback);
}

void LineRenderer::CleanupClass()
{
    GlobalCallbacks::Get().rendererTypeCallbacks[kRendererLine].Unregister(&LineRendererJobs::ScheduleCallback);
}

template<typename TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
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
    MarkTransformDirty();
}

void LineRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    GetWritableParameters().Validate();
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    m_Loop = false;
    m_Positions = LinePositions::Unshare(m_Positions);
    dynamic_array<Vector3f>& points = m_Positions->points;
    points.free_storage();
    points.reserve(2);
    points.push_back(Vector3f(0, 0, 0));
    points.push_back(Vector3f(0, 0, 1));
    GetWritableParameters().Reset();
}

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
    m_Positions->points.resize_initialized(size_t(count), Vector3f(0, 0, 0));
    MarkTransformDirty();
}

void LineRenderer::SetPosition(int32_t index, const Vector3f& point)
{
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

uint32_t LineRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args)
{
    return m_VertexCount == 0 ? kDropNode : FillRenderNode(queue.GetNode(int32_t(args.nodeIndex)), args);
}

uint32_t LineRenderer::FillRenderNode(RenderNode& node, const RenderNodeAddArgs& args)
{
    if (m_VertexCount == 0)
        return kDropNode;
    LineRendererJobs::FillNode(*this, node, args);
    return args.nodeIndex;
}

void CalculateLineMatrices(const LightCullingCamera& context, int32_t alignment, const Matrix4x4f& localToWorld, const AABB& worldAABB,
                           bool worldSpace, Matrix4x4f& buildMatrix, Matrix4x4f& outputMatrix)
{
    if (alignment == kLineAlignmentFaceView)
    {
        Matrix4x4f view = context.worldToCamera;
        if (context.orthographic)
        {
            // A translation on the left only moves the last column.
            view.m_Data[14] += context.nearPlane * view.m_Data[15];
            view.m_Data[2] += context.nearPlane * view.m_Data[3];
            view.m_Data[6] += context.nearPlane * view.m_Data[7];
            view.m_Data[10] += context.nearPlane * view.m_Data[11];
        }
        buildMatrix = view;
        Matrix4x4f::InvertAffine(view, outputMatrix);
    }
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
        const Vector3f origin = Vector3f(m[12], m[13], m[14]) - z * (1.0f + a);
        outputMatrix.m_Data[12] = origin.x;
        outputMatrix.m_Data[13] = origin.y;
        outputMatrix.m_Data[14] = origin.z;
        // The inverse with the rotation part normalised by the mean column length first.
        float mean = 0.0f;
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                mean += outputMatrix.m_Data[4 * c + r] * outputMatrix.m_Data[4 * c + r];
        mean /= 3.0f;
        const float scale = mean < 1e-30f ? 0.0f : 1.0f / std::sqrt(mean);
        Matrix4x4f scaled = outputMatrix;
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                scaled.m_Data[4 * c + r] *= scale;
        const float* s = scaled.m_Data;
        const float det = s[0] * (s[5] * s[10] - s[9] * s[6]) - s[4] * (s[1] * s[10] - s[9] * s[2]) + s[8] * (s[1] * s[6] - s[5] * s[2]);
        if (std::fabs(det) <= 1e-6f)
            Matrix4x4f::InvertGeneral(outputMatrix, buildMatrix);
        else
            Matrix4x4f::InvertAffine(outputMatrix, buildMatrix);
    }
    if (!worldSpace)
    {
        const Matrix4x4f toWorldSpace = buildMatrix;
        MultiplyMatrices3x4(toWorldSpace, localToWorld, buildMatrix);
    }
}

void LineRenderer::ScheduleGeometryJobs(BaseRenderer* const* renderers, int32_t count, const LightCullingCamera& context)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || count <= 0)
        return;
    LineGeometryJobBlock* block = nullptr;
    BatchAllocator batch;
    const int32_t root = batch.AllocateRoot(block);
    batch.AllocateField<DynamicGeometryJobElement>(root, offsetof(LineGeometryJobBlock, outputs), size_t(count));
    batch.AllocateField<LineGeometryJob>(root, offsetof(LineGeometryJobBlock, jobs), size_t(count), 16);
    batch.Commit(kMemTempJobAlloc);

    dynamic_array<LineRenderer*> scheduled(kMemTempAlloc);
    uint64_t offset = 0;
    uint32_t jobs = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        LineRenderer& line = *static_cast<LineRenderer*>(AsRendererComponent(renderers[i]));
        line.m_VertexCount = 0;
        int32_t points;
        size_t vertices;
        line.GetCounts(points, vertices);
        if (points < 2)
            continue;
        const LineParameters& parameters = *line.m_Parameters;
        const uint32_t stride = GeometryJobVertexStride(parameters.generateLightingData);
        if (uint64_t(vertices) * stride > kMaxBytes)
        {
            ErrorStringObject("Attempting to render too many vertices in a LineRenderer. Reduce position count, or corner vertex count.",
                              line.GetInstanceID());
            continue;
        }
        LineGeometryJob& job = block->jobs[jobs];
        job.parameters = line.m_Parameters;
        job.positions = line.m_Positions;
        job.parameters->AddRef();
        job.positions->AddRef();
        const RendererData& data = line.GetRendererData();
        CalculateLineMatrices(
            context, parameters.alignment, data.worldMatrix, data.worldAABB, line.m_UseWorldSpace, job.buildMatrix, job.outputMatrix);
        job.pointCount = points;
        job.depthBias = context.shadowPass ? parameters.shadowBias : 0.0f;
        job.loop = line.m_Loop;

        DynamicGeometryJobElement& output = block->outputs[jobs];
        output = DynamicGeometryJobElement();
        output.vertexCount = uint32_t(vertices);
        output.vertexStride = stride;
        output.indexStride = 2;
        offset = (offset + stride - 1) / stride * stride;
        line.m_VertexByteOffset = uint32_t(offset);
        line.m_VertexCount = vertices;
        line.m_LightingData = parameters.generateLightingData ? 1 : 0;
        offset += uint64_t(vertices) * stride;
        scheduled.push_back(&line);
        ++jobs;
    }
    if (jobs == 0)
    {
        LineRendererJobs::Free(block);
        return;
    }
    block->count = jobs;

    // One frame buffer for every strip; its start is a multiple of both vertex sizes.
    constexpr uint32_t kCommonStride = 24 * 13;
    const uint32_t units = uint32_t((offset + kCommonStride - 1) / kCommonStride);
    uint64_t start = 0;
    GfxBuffer* buffer = ReserveTransientSpace(*device, kGeometryBufferVertex, units, kCommonStride, start);
    DynamicVBOGeometryJobData job;
    job.jobIndex = GetGeometryJobTasks().AllocateJobIndex();
    job.elementFunc = &LineRendererJobs::Build;
    job.combineFunc = &LineRendererJobs::Free;
    job.jobData = block;
    job.elementCount = jobs;
    job.vertexChunk.buffer = buffer;
    job.vertexChunk.bufferOffset = uint32_t(start);
    GeometryBufferRef ref;
    ref.buffer = buffer;
    ref.persistent = true;
    ref.kind = kGeometryBufferVertex;
    for (LineRenderer* line : scheduled)
    {
        line->m_GeometryJobIndex = job.jobIndex;
        line->m_VertexChunk = ref;
        line->m_VertexByteOffset += uint32_t(start);
        if (buffer == nullptr)
            line->m_VertexCount = 0;
    }
    device->ScheduleDynamicVBOGeometryJob(job);
}
