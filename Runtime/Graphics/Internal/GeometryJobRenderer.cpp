/*
 * Lays out vertex ranges for geometry built by jobs, schedules the job that fills them and hooks
 * the results to render nodes; two more functions derive the matrices for building geometry in
 * view space. PlaceVertices is called per record with one running offset, whose final value can
 * serve as the byte size for Schedule. Schedule then writes the job index and the shared buffer
 * into the records it is given. AttachToNode copies a record by value, so a copy sees those fields
 * only if it is made afterwards or is itself one of the scheduled records.
 */
#include "Runtime/Graphics/Internal/GeometryJobRenderer.h"

#include <cmath>
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/TransientGeometry.h"

namespace GeometryJobRenderer
{
void PlaceVertices(DynamicGeometryJobElement& output, GeometryJobNodeData& geometry, size_t vertices, bool lightingData, uint64_t& offset)
{
    const uint32_t stride = GeometryJobVertexStride(lightingData);
    output = DynamicGeometryJobElement();
    output.vertexCount = uint32_t(vertices);
    output.vertexStride = stride;
    output.indexStride = 2;
    // Rounds up to a whole number of vertices, so the range can be addressed by vertex index. With
    // a stride of 24, an offset of 100 becomes 120. Dividing, unlike masking, also works for
    // strides that aren't powers of two.
    offset = (offset + stride - 1) / stride * stride;
    geometry.vertexByteOffset = uint32_t(offset);
    geometry.vertexCount = vertices;
    geometry.lightingData = lightingData ? 1 : 0;
    // Leaves the offset at the end of this range, where the next call starts to align.
    offset += uint64_t(vertices) * stride;
}

void Schedule(GfxDevice& device, void* block, uint32_t count, uint64_t bytes, GeometryJobElementFunc build, GeometryJobFunc free,
              GeometryJobNodeData* const* records)
{
    // One frame buffer for the pass; its start is a multiple of both vertex sizes.
    const GeometryBufferRef ref = AllocateGeometryBuffer(device, kGeometryBufferVertex, bytes);
    DynamicVBOGeometryJobData job;
    job.jobIndex = GetGeometryJobTasks().AllocateJobIndex();
    job.elementFunc = build;
    job.combineFunc = free;
    job.jobData = block;
    job.elementCount = count;
    job.vertexChunk.buffer = ref.buffer;
    job.vertexChunk.bufferOffset = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        GeometryJobNodeData& record = *records[i];
        record.geometryJobIndex = job.jobIndex;
        record.vertexChunk = ref;
        // Without a buffer the records are emptied, so they claim no vertices. The job is
        // scheduled all the same, with its block and the function that frees it.
        if (ref.buffer == nullptr)
            record.vertexCount = 0;
    }
    device.ScheduleDynamicVBOGeometryJob(job);
}

void AttachToNode(const GeometryJobNodeData& geometry, uint32_t batchingKey, RenderNode& node, const RenderNodeAddArgs& args)
{
    // The node gets its own copy from the node allocator, so the caller's record needn't live as
    // long as the node.
    GeometryJobNodeData* data = static_cast<GeometryJobNodeData*>(args.allocator->Allocate(sizeof(GeometryJobNodeData)));
    *data = geometry;
    node.customData = data;
    node.executeCallback = &DrawGeometryJobNode;
    node.batchedExecuteCallback = &DrawGeometryJobNodesBatched;
    node.batchingFlags = 1;
    node.batchingKey = batchingKey;
}

void CalculateFaceViewMatrices(const LightCullingCamera& context, Matrix4x4f& buildMatrix, Matrix4x4f& outputMatrix)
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
    // The inverse is taken from the shifted view, so building with one matrix and drawing with the
    // other cancels the shift.
    Matrix4x4f::InvertAffine(view, outputMatrix);
}

void InvertFacingMatrix(const Matrix4x4f& outputMatrix, Matrix4x4f& buildMatrix)
{
    // The mean squared length of the three axes, used to take the overall size out of the
    // determinant test. A uniform scale of 0.001 has a determinant of 1e-9, which would look
    // singular, but after scaling it is 1.
    float mean = 0.0f;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            mean += outputMatrix.m_Data[4 * c + r] * outputMatrix.m_Data[4 * c + r];
    mean /= 3.0f;
    // Axes of almost no length get a scale of 0, which avoids dividing by zero and makes the
    // determinant 0, so the general inverse is used.
    const float scale = mean < 1e-30f ? 0.0f : 1.0f / std::sqrt(mean);
    Matrix4x4f scaled = outputMatrix;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            scaled.m_Data[4 * c + r] *= scale;
    const float* s = scaled.m_Data;
    const float det = s[0] * (s[5] * s[10] - s[9] * s[6]) - s[4] * (s[1] * s[10] - s[9] * s[2]) + s[8] * (s[1] * s[6] - s[5] * s[2]);
    // Flattened or nearly dependent axes go to the general inverse. The scaled copy serves this
    // test only; what gets inverted is the matrix as passed in.
    if (std::fabs(det) <= 1e-6f)
        Matrix4x4f::InvertGeneral(outputMatrix, buildMatrix);
    else
        Matrix4x4f::InvertAffine(outputMatrix, buildMatrix);
}
}
