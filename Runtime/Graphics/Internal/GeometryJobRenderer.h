#pragma once
// What line and trail renderers share of a pass: each scheduled renderer's output record and byte
// offset, one frame geometry buffer and one device job for all of them, the render-node record and
// draw callbacks, the node preparers, and the build matrices of both alignments.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Renderer.h"

class GfxDevice;
struct LightCullingCamera;

namespace GeometryJobRenderer
{
// Fills the output record and places the vertices at the running byte offset rounded up to their
// stride; the renderer's record takes that offset, the count and the lighting flag.
void PlaceVertices(DynamicGeometryJobElement& output, GeometryJobNodeData& geometry, size_t vertices, bool lightingData, uint64_t& offset);
// One frame buffer of the placed bytes and one device job over the block, whose ownership passes to
// the device; every record takes the job index and the buffer, and no vertices without a buffer.
void Schedule(GfxDevice& device, void* block, uint32_t count, uint64_t bytes, GeometryJobElementFunc build, GeometryJobFunc free,
              GeometryJobNodeData* const* records);
// A pass's block of temporary job memory: one output record and one job record per renderer
// (16-byte aligned); Block starts with its outputs pointer, then its jobs pointer.
template<typename Block, typename Job>
Block* AllocateJobBlock(int32_t count)
{
    Block* block = nullptr;
    BatchAllocator batch;
    const int32_t root = batch.AllocateRoot(block);
    batch.AllocateField<DynamicGeometryJobElement>(root, offsetof(Block, outputs), size_t(count));
    batch.AllocateField<Job>(root, offsetof(Block, jobs), size_t(count), 16);
    batch.Commit(kMemTempJobAlloc);
    return block;
}
// Schedule when the block has jobs, else frees it.
template<typename Block>
void ScheduleOrFree(GfxDevice& device, Block* block, uint32_t jobs, uint64_t bytes, GeometryJobElementFunc build, GeometryJobFunc free,
                    GeometryJobNodeData* const* records)
{
    if (jobs == 0)
    {
        free(block);
        return;
    }
    block->count = jobs;
    Schedule(device, block, jobs, bytes, build, free, records);
}

// Copies the record into the node's custom data and sets the geometry-job draws, batching flags 1
// and the key.
void AttachToNode(const GeometryJobNodeData& geometry, uint32_t batchingKey, RenderNode& node, const RenderNodeAddArgs& args);

// The view matrix (with the orthographic near shift) and its inverse.
void CalculateFaceViewMatrices(const LightCullingCamera& context, Matrix4x4f& buildMatrix, Matrix4x4f& outputMatrix);
// The inverse of a transform-facing output matrix: affine with the rotation part normalised by
// its mean column length first, general when that part is singular.
void InvertFacingMatrix(const Matrix4x4f& outputMatrix, Matrix4x4f& buildMatrix);

// Consecutive nodes of the kind from the read position: those without vertices or disabled are
// skipped; on a job a node whose materials are not ready goes to the main thread.
template<typename T>
void PrepareNodes(RenderNodeQueuePrepareThreadContext& job, bool onJob, RendererType type)
{
    RenderNodeQueuePrepareContext& context = *job.context;
    while (job.readPosition < job.readEnd)
    {
        const SceneNode& node = job.CurrentNode();
        if (node.renderer == nullptr || node.renderer->GetRendererType() != type)
            return;
        T& renderer = *static_cast<T*>(static_cast<Renderer*>(AsRendererComponent(node.renderer)));
        if (node.IsDisabled() || renderer.GetVertexCount() == 0)
        {
            ++job.readPosition;
            continue;
        }
        if (onJob && !BaseRenderer::AreMaterialsReady(renderer))
        {
            RenderNodeQueuePrepareContext::DeferToMainThread(job);
            continue;
        }
        ++job.readPosition;
        const RenderNodeAddArgs args = {context.GetLODFade(node), uint32_t(job.writePosition), &job.allocator, &context.lightProbes};
        renderer.FillRenderNode(job.nodes[job.writePosition], args);
        ++job.writePosition;
    }
}
}
