/*
 * Turns a canvas's renderer records into draw batches and fills their vertex and index buffers on
 * job threads. ScheduleCanvasBatchJobs chains four stages: parallel gathering with a combining
 * step, sorting, batch generation and the geometry write, which waits on the batch fence. The
 * stages pass their arrays through one CanvasJobShared block; each stage frees the input it has
 * used up, and the geometry job frees the block itself. A mesh snapshot is acquired when its
 * instruction becomes visible and released after the geometry is written, so it outlives the
 * stages in between.
 */
#include "Modules/UI/UIJobs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace UI
{
namespace
{
// Sizes the fixed range and result arrays in GatherJobData, so the split must not produce more
// ranges than this.
constexpr int32_t kMaxGatherRanges = 16;
constexpr int32_t kMinRecordsPerGatherRange = 1024;
// Used when there are no instructions or no usable bounds to derive a cell size from; the caller's
// minimum can still raise it.
constexpr int32_t kDefaultBucketSize = 120;
constexpr uint8_t kFormatFloat = 0;
constexpr uint8_t kFormatUNorm8 = 2;
// The values index both UIMeshVertices::channels and the cursors. Further UV sets are reached as
// kUV0 + 1 to kUV0 + 3, so they must follow directly.
enum MeshChannel
{
    kPosition = 0,
    kNormal = 1,
    kTangent = 2,
    kColor = 3,
    kUV0 = 4,
};

// The mesh's vertices as the vertex data lays them out: its channel and stream tables.
void ReadVertexDataLayout(const SharedMeshData& snapshot, UIMeshVertices& out)
{
    const VertexData& vertexData = snapshot.m_VertexData;
    // Resetting first leaves channels that are invalid or lie in an out-of-range stream in their
    // default state, which readers take as absent.
    out = UIMeshVertices();
    for (int32_t c = 0; c < UIMeshVertices::kChannelCount && c < VertexData::kChannelCount; ++c)
    {
        const ChannelInfo& channel = vertexData.GetChannel(c);
        if (channel.IsValid() && channel.stream < kMaxVertexStreams)
            out.channels[c] = channel;
    }
    for (int32_t s = 0; s < kMaxVertexStreams; ++s)
    {
        out.streamStrides[s] = vertexData.GetStream(s).stride;
        out.streamOffsets[s] = vertexData.GetStream(s).offset;
    }
    // Points into the snapshot without copying, so the result is usable only while the snapshot is
    // held.
    out.data = vertexData.GetDataPtr();
    out.vertexCount = vertexData.GetVertexCount();
}

// Both the gathering and the geometry job read meshes through this pointer without a lock, so
// change it only while no canvas jobs run.
UIMeshVertexReader s_VertexReader = &ReadVertexDataLayout;

// Infinite corners mark bounds that nothing has grown yet; subtracting them would give no usable
// size.
bool IsEmpty(const MinMaxAABB& bounds)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (bounds.m_Min.x == inf && bounds.m_Min.y == inf && bounds.m_Min.z == inf) ||
           (bounds.m_Max.x == -inf && bounds.m_Max.y == -inf && bounds.m_Max.z == -inf);
}

template<typename T>
T* AllocateJobArray(size_t count)
{
    // The memory is raw and no constructor runs, so callers must assign the fields before reading
    // them. A count of 0 still reserves one element.
    return static_cast<T*>(VZ_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(T) * std::max<size_t>(count, 1), 16));
}

// Shared by the four jobs of one scheduling.
struct CanvasJobShared
{
    // The totals, the instruction count and the bounds are written by the combining step; later
    // stages may read them only behind its fence.
    uint32_t vertexTotal;
    uint32_t indexTotal;
    int32_t instructionCount;
    // Owned by the block from scheduling until the sort job frees it; sorted lives from there to
    // batch generation, and items from there to the end of the geometry job.
    UIInstruction* gathered;
    UIInstruction* sorted;
    CanvasDrawItem* items;
    MinMaxAABB bounds;
};

struct GatherRangeResult
{
    // Each range fills its own result, so the parallel jobs need no lock;
    // CombineGatheredInstructions adds them up afterwards.
    int32_t instructionCount;
    uint32_t vertexSum;
    uint32_t indexSum;
    MinMaxAABB bounds;
};

struct GatherJobData
{
    JobRange ranges[kMaxGatherRanges];
    int32_t rangeCount;
    GatherRangeResult results[kMaxGatherRanges];
    uint8_t dropEmpty;
    CanvasJobShared* shared;
    // Borrowed from the caller, not copied: the records must stay in place until gathering has
    // finished.
    const UIRendererRecord* records;
};

struct SortJobData
{
    CanvasJobShared* shared;
    float bucketNormalizedSize;
    int32_t minimumBucketSize;
};

struct GenerateJobData
{
    CanvasJobShared* shared;
    CanvasBatchData* batchData;
};

struct CanvasGeometryJobData
{
    // The geometry job takes the mapped buffer pointers and their byte sizes from here; the
    // scheduling code leaves it default.
    GeometryJobDataHead head;
    uint32_t unused[2];
    JobFence dependency;
    CanvasJobShared* shared;
    uint8_t linear;
    int32_t channelFlags;
    uint32_t stride;
};

void GatherInstructionsJob(void* userData, unsigned rangeIndex)
{
    GatherJobData& data = *static_cast<GatherJobData*>(userData);
    const JobRange& range = data.ranges[rangeIndex];
    // Every record has room for kMaxRecordSlots instructions, so ranges write to separate parts of
    // the array. A range starting at record 1024 begins at 1024 * kMaxRecordSlots.
    UIInstruction* out = data.shared->gathered + kMaxRecordSlots * range.firstItem;
    GatherRangeResult result{0, 0, 0, MinMaxAABB()};
    const int64_t end = range.firstItem + range.itemCount.load(std::memory_order_relaxed);
    for (int64_t r = range.firstItem; r < end; ++r)
    {
        const UIRendererRecord& record = data.records[r];
        // At least one slot is tried so that a nested canvas gets its instruction whatever its
        // slot count. An ordinary record with 0 slots is then rejected by BuildUIInstruction,
        // since slot 0 >= 0.
        const int32_t slots = std::clamp(record.slotCount, 1, kMaxRecordSlots);
        for (int32_t slot = 0; slot < slots; ++slot)
        {
            UIInstruction& instruction = out[result.instructionCount];
            BuildUIInstruction(instruction, record, slot, data.dropEmpty != 0);
            // The count has not moved, so the next candidate overwrites this entry and the range's
            // output stays dense.
            if (!instruction.visible)
                continue;
            instruction.index = result.instructionCount++;
            result.vertexSum += instruction.subMesh.vertexCount;
            result.indexSum += instruction.subMesh.indexCount;
            GrowBounds(result.bounds, instruction.canvasBounds);
        }
    }
    data.results[rangeIndex] = result;
}

void CombineGatheredInstructions(void* userData)
{
    GatherJobData& data = *static_cast<GatherJobData*>(userData);
    CanvasJobShared& shared = *data.shared;
    int32_t count = 0;
    for (int32_t r = 0; r < data.rangeCount; ++r)
    {
        const GatherRangeResult& result = data.results[r];
        // Closes the gaps between the ranges. The destination is never behind the source but the
        // two can overlap, hence memmove. The snapshot references move along with the bytes,
        // without touching their counts.
        UIInstruction* first = shared.gathered + kMaxRecordSlots * data.ranges[r].firstItem;
        if (first != shared.gathered + count)
            std::memmove(static_cast<void*>(shared.gathered + count), first, sizeof(UIInstruction) * size_t(result.instructionCount));
        count += result.instructionCount;
        shared.vertexTotal += result.vertexSum;
        shared.indexTotal += result.indexSum;
        if (result.vertexSum != 0)
            GrowBounds(shared.bounds, result.bounds);
    }
    // The indices written while gathering restart at 0 in each range; numbering them again makes
    // them unique and keeps the order of the records.
    for (int32_t i = 0; i < count; ++i)
        shared.gathered[i].index = i;
    shared.instructionCount = count;
    VZ_FREE(kMemTempJobAlloc, &data);
}

void SortInstructionsJob(void* userData)
{
    SortJobData& data = *static_cast<SortJobData*>(userData);
    CanvasJobShared& shared = *data.shared;
    // The exact count is known only after gathering, so this array is sized here and not when the
    // jobs are scheduled.
    shared.sorted = AllocateJobArray<UIInstruction>(size_t(shared.instructionCount));
    const int32_t bucketSize = ComputeCanvasBucketSize(shared.instructionCount, shared.bounds, data.bucketNormalizedSize, data.minimumBucketSize);
    SortUIInstructions(shared.gathered, shared.instructionCount, shared.sorted, bucketSize);
    VZ_FREE(kMemTempJobAlloc, shared.gathered);
    shared.gathered = nullptr;
    VZ_FREE(kMemTempJobAlloc, &data);
}

void GenerateBatchesJob(void* userData)
{
    GenerateJobData& data = *static_cast<GenerateJobData*>(userData);
    CanvasJobShared& shared = *data.shared;
    shared.items = AllocateJobArray<CanvasDrawItem>(size_t(shared.instructionCount));
    // The batches go straight into the caller's CanvasBatchData, which must stay alive and
    // untouched until batchJobFence completes.
    GenerateCanvasBatches(*data.batchData, shared.sorted, shared.items, shared.instructionCount);
    VZ_FREE(kMemTempJobAlloc, shared.sorted);
    shared.sorted = nullptr;
    VZ_FREE(kMemTempJobAlloc, &data);
}

// ------------------------------------------------------------------------------------------
// Geometry

uint8_t ToByte(float value)
{
    // Clamps, then rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 2.0 gives 255.
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// One channel of one item: where its first vertex is and how far apart vertices are.
struct ChannelCursor
{
    const uint8_t* pointer = nullptr;
    uint32_t stride = 0;
    ChannelInfo info;

    // The low four bits of dimension hold the component count. A channel with more components than
    // asked for is accepted and the rest ignored.
    bool IsFloats(int32_t components) const { return pointer != nullptr && info.format == kFormatFloat && (info.dimension & 15) >= components; }
    const float* Floats(uint32_t vertex) const { return reinterpret_cast<const float*>(pointer + stride * vertex); }
};

// The colour a vertex starts from, white unless the mesh has 4 bytes or 4 floats.
void SourceColor(const ChannelCursor& color, uint32_t vertex, float out[4])
{
    if (color.pointer != nullptr && (color.info.dimension & 15) == 4 && color.info.format == kFormatUNorm8)
    {
        const uint8_t* bytes = color.pointer + color.stride * vertex;
        for (int32_t i = 0; i < 4; ++i)
            out[i] = float(bytes[i]) / 255.0f;
        return;
    }
    if (color.pointer != nullptr && (color.info.dimension & 15) == 4 && color.info.format == kFormatFloat)
    {
        const float* floats = color.Floats(vertex);
        // Rounding through a byte gives float colours the same 256 steps as byte colours.
        for (int32_t i = 0; i < 4; ++i)
            out[i] = float(ToByte(floats[i])) / 255.0f;
        return;
    }
    for (int32_t i = 0; i < 4; ++i)
        out[i] = 1.0f;
}

// Writes each vertex tightly packed in a fixed order: position, optional normal and tangent,
// colour, then UVs. Without flags that is 12 + 4 + 8 = 24 bytes, with all five 76; job.stride must
// agree with this sum. Missing channels get defaults, so each vertex is complete.
void WriteItemVertices(const CanvasGeometryJobData& job, const CanvasDrawItem& item, uint8_t* destination)
{
    UIMeshVertices vertices;
    ReadUIMeshVertices(*item.meshSnapshot, vertices);
    ChannelCursor cursors[UIMeshVertices::kChannelCount];
    // A range outside the snapshot's vertices reads as a mesh without channels.
    if (vertices.data != nullptr && uint64_t(item.firstVertex) + item.vertexCount <= vertices.vertexCount)
        for (int32_t c = 0; c < UIMeshVertices::kChannelCount; ++c)
        {
            const ChannelInfo& info = vertices.channels[c];
            if (!info.IsValid() || info.stream >= 4)
                continue;
            const uint32_t stride = vertices.streamStrides[info.stream];
            // The pointer already includes the item's first vertex, so the loop below counts from
            // 0 within the item.
            cursors[c].pointer = vertices.data + vertices.streamOffsets[info.stream] + info.offset + uint64_t(stride) * item.firstVertex;
            cursors[c].stride = stride;
            cursors[c].info = info;
        }
    const Matrix4x4f& m = item.transform;
    const int32_t flags = job.channelFlags;
    for (uint32_t v = 0; v < item.vertexCount; ++v)
    {
        float* out = reinterpret_cast<float*>(destination + size_t(job.stride) * v);
        const float* p = cursors[kPosition].IsFloats(3) ? cursors[kPosition].Floats(v) : nullptr;
        const Vector3f position = m.MultiplyPoint3(p != nullptr ? Vector3f(p[0], p[1], p[2]) : Vector3f(0.0f, 0.0f, 0.0f));
        *out++ = position.x;
        *out++ = position.y;
        *out++ = position.z;
        // Bit 8 adds normals and bit 16 tangents; bits 1, 2 and 4 add the second to fourth UV sets
        // further down.
        if ((flags & 8) != 0)
        {
            const float* n = cursors[kNormal].IsFloats(3) ? cursors[kNormal].Floats(v) : nullptr;
            const Vector3f normal = m.MultiplyVector3(n != nullptr ? Vector3f(n[0], n[1], n[2]) : Vector3f(0.0f, 0.0f, -1.0f));
            *out++ = normal.x;
            *out++ = normal.y;
            *out++ = normal.z;
        }
        if ((flags & 16) != 0)
        {
            const float* t = cursors[kTangent].IsFloats(4) ? cursors[kTangent].Floats(v) : nullptr;
            const Vector3f tangent = m.MultiplyVector3(t != nullptr ? Vector3f(t[0], t[1], t[2]) : Vector3f(1.0f, 0.0f, 0.0f));
            *out++ = tangent.x;
            *out++ = tangent.y;
            *out++ = tangent.z;
            *out++ = t != nullptr ? t[3] : -1.0f;
        }
        float source[4];
        SourceColor(cursors[kColor], v, source);
        uint8_t* color = reinterpret_cast<uint8_t*>(out);
        // Only the mesh's colour is converted to linear, before the multiplication; item.color is
        // used as it stands and alpha is not converted.
        for (int32_t i = 0; i < 3; ++i)
            color[i] = ToByte((job.linear ? GammaToLinearSpace(source[i]) : source[i]) * item.color[i]);
        color[3] = ToByte(source[3] * item.color.w);
        out++;
        // The first UV set always, the others when the layout has them.
        for (int32_t uv = 0; uv < 4; ++uv)
        {
            if (uv > 0 && (flags & (1 << (uv - 1))) == 0)
                continue;
            const ChannelCursor& cursor = cursors[kUV0 + uv];
            const float* t = cursor.IsFloats(2) ? cursor.Floats(v) : nullptr;
            *out++ = t != nullptr ? t[0] : 0.0f;
            *out++ = t != nullptr ? t[1] : 0.0f;
        }
    }
}

void WriteItemIndices(const CanvasDrawItem& item, uint32_t vertexPosition, uint16_t* destination)
{
    const dynamic_array<uint8_t>& indexBytes = item.meshSnapshot->m_IndexBuffer;
    // Rebases mesh indices to the sub-batch. With vertexPosition 100, firstVertex 4 and base 80
    // the offset is 16, so source 5 becomes 21, which is vertex 80 + 21 = 101, the item's second.
    // A negative offset wraps and still works: 0 - 4 gives 65532, and 5 + 65532 wraps to 1.
    const uint16_t offset = uint16_t(vertexPosition - item.firstVertex - item.subBatchBaseVertex);
    for (uint32_t j = 0; j < item.indexCount; ++j)
    {
        // Indices outside the snapshot's index data read as 0.
        const size_t at = size_t(item.firstIndexByte) + 2 * size_t(j);
        uint16_t source = 0;
        if (at + 2 <= indexBytes.size())
            std::memcpy(&source, indexBytes.data() + at, 2);
        destination[j] = uint16_t(source + offset);
    }
}

// The last stage: it writes the valid items one after another in their final order, then cleans up
// everything the chain still holds.
void CanvasGeometryJob(void* userData)
{
    CanvasGeometryJobData& job = *static_cast<CanvasGeometryJobData*>(userData);
    // The items and their count exist only once the batch job is done, so nothing in the shared
    // block may be read before this.
    CompleteJobFenceIfSet(job.dependency);
    CanvasJobShared& shared = *job.shared;
    const int32_t count = shared.instructionCount;
    uint8_t* vertices = static_cast<uint8_t*>(job.head.vertices);
    uint16_t* indices = static_cast<uint16_t*>(job.head.indices);
    // Without mapped buffers only the writing is skipped; the references and arrays below must be
    // given up all the same.
    if (vertices != nullptr && indices != nullptr)
    {
        uint32_t v = 0, i = 0;
        for (int32_t k = 0; k < count; ++k)
        {
            const CanvasDrawItem& item = shared.items[k];
            if (!item.valid)
                continue;
            // Never past the mapped ranges, should the totals the buffers were sized by fall short.
            if ((uint64_t(v) + item.vertexCount) * job.stride > job.head.vertexSize || (uint64_t(i) + item.indexCount) * 2 > job.head.indexSize)
                break;
            WriteItemVertices(job, item, vertices + size_t(job.stride) * v);
            WriteItemIndices(item, v, indices + i);
            v += item.vertexCount;
            i += item.indexCount;
        }
    }
    // Walks all items again and not just the written ones, because the loop above may stop early
    // while later items still hold a snapshot reference.
    for (int32_t k = 0; k < count; ++k)
        if (shared.items[k].valid)
            shared.items[k].meshSnapshot->Release();
    VZ_FREE(kMemTempJobAlloc, shared.items);
    VZ_FREE(kMemTempJobAlloc, job.shared);
    job.shared = nullptr;
    VZ_FREE(kMemTempJobAlloc, &job);
}
}

void ReadUIMeshVertices(const SharedMeshData& snapshot, UIMeshVertices& out)
{
    s_VertexReader(snapshot, out);
}

void SetUIMeshVertexReader(UIMeshVertexReader reader)
{
    // Passing null restores the built-in reader.
    s_VertexReader = reader != nullptr ? reader : &ReadVertexDataLayout;
}

bool IsVertexDataFullyTransparent(const UIMeshVertices& vertices)
{
    // A mesh without vertices has nothing to show and counts as transparent.
    if (vertices.vertexCount == 0)
        return true;
    const ChannelInfo& color = vertices.channels[kColor];
    // Without a readable four-component colour the vertices are drawn white, so the mesh cannot
    // count as transparent.
    if (!color.IsValid() || (color.dimension & 15) != 4 || vertices.data == nullptr || color.stream >= 4)
        return false;
    const uint32_t stride = vertices.streamStrides[color.stream];
    const uint8_t* first = vertices.data + vertices.streamOffsets[color.stream] + color.offset;
    for (uint32_t v = 0; v < vertices.vertexCount; ++v)
    {
        const uint8_t* at = first + uint64_t(stride) * v;
        if (color.format == kFormatUNorm8 && at[3] != 0)
            return false;
        // Alpha up to 0.001 would round to byte 0 anyway: 0.255 + 0.5 is below 1. The negated
        // comparison makes NaN count as visible.
        if (color.format == kFormatFloat && !(reinterpret_cast<const float*>(at)[3] <= 0.001f))
            return false;
        if (color.format != kFormatUNorm8 && color.format != kFormatFloat)
            return false;
    }
    return true;
}

// Fills the instruction for one material slot and decides whether it is drawn. The target is raw
// memory, so visible is set on every path, and callers must check it before using the other
// fields.
void BuildUIInstruction(UIInstruction& instruction, const UIRendererRecord& record, int32_t slot, bool dropEmpty)
{
    instruction.isNestedCanvas = record.isNestedCanvas;
    instruction.transform = record.transform;
    instruction.canvasBounds = record.canvasBounds;
    instruction.color = Vector4f(record.color.r, record.color.g, record.color.b, record.color.a);
    instruction.inheritedAlpha = record.inheritedAlpha;
    instruction.meshSnapshot = record.meshSnapshot;
    // A nested canvas is kept whatever its cull flag, alpha or mesh, as a marker at its place in
    // the order. It has no geometry of its own, and this path takes no snapshot reference.
    if (record.isNestedCanvas)
    {
        instruction.materialID = 0;
        instruction.textureID = 0;
        instruction.alphaTextureID = 0;
        instruction.textureIsAlphaOnly = 0;
        instruction.clipEnabled = 0;
        instruction.index = record.recordIndex;
        instruction.subMesh = SubMesh();
        instruction.visible = 1;
        instruction.isCoplanar = record.isCoplanar;
        return;
    }
    instruction.visible = 0;
    if (record.cull || record.meshSnapshot == nullptr || slot >= record.slotCount)
        return;
    const Vector4f& lo = record.rectMin;
    const Vector4f& hi = record.rectMax;
    // One empty axis is enough: a rectangle from x 10 to x 10 is dropped. The z and w pairs are
    // tested in the same way.
    if (dropEmpty && (lo.x >= hi.x || lo.y >= hi.y || lo.z >= hi.z || lo.w >= hi.w))
        return;
    const SubMesh& subMesh = record.subMeshes[slot];
    // Written as negated comparisons so that a NaN alpha is dropped along with 0 and negative
    // values.
    if (!(record.inheritedAlpha > 0.0f) || !(record.color.a > 0.0f) || subMesh.vertexCount == 0 || subMesh.indexCount == 0)
        return;
    if (FindRegisteredObject(record.materials[slot]) == nullptr)
        return;
    // Comes last because it can read every vertex of the snapshot, not just this slot's sub-mesh.
    // One visible vertex elsewhere in the mesh therefore keeps the slot.
    if (record.cullTransparentMesh)
    {
        UIMeshVertices vertices;
        ReadUIMeshVertices(*record.meshSnapshot, vertices);
        if (IsVertexDataFullyTransparent(vertices))
            return;
    }
    instruction.visible = 1;
    instruction.subMesh = subMesh;
    instruction.materialID = record.materials[slot];
    instruction.textureID = record.textureID;
    instruction.alphaTextureID = record.alphaTextureID;
    instruction.texelSize = record.texelSize;
    instruction.textureIsAlphaOnly = record.textureIsAlphaOnly;
    instruction.index = record.recordIndex;
    instruction.rectMin = record.rectMin;
    instruction.rectMax = record.rectMax;
    instruction.clipEnabled = record.clipEnabled;
    instruction.clipRect = Vector4f(record.clipRect.x, record.clipRect.y, record.clipRect.width, record.clipRect.height);
    instruction.isCoplanar = record.isCoplanar;
    // Taken after the last early return, so rejected slots leave the count alone. Each visible
    // slot holds its own reference, which CanvasGeometryJob releases.
    record.meshSnapshot->Acquire();
}

int32_t ComputeCanvasBucketSize(int32_t instructionCount, const MinMaxAABB& bounds, float normalizedSize, int32_t minimumSize)
{
    int32_t size = kDefaultBucketSize;
    if (instructionCount > 0 && !IsEmpty(bounds))
    {
        const float width = bounds.m_Max.x - bounds.m_Min.x;
        const float height = bounds.m_Max.y - bounds.m_Min.y;
        // The cell edge is a fraction of the longer side: 1000 x 500 bounds at 0.1 give 100, and a
        // minimum of 120 raises that to 120.
        const float scaled = std::fabs(std::max(width, height)) * normalizedSize;
        // 2147483520 is the largest float below 2^31; converting a greater value to int32_t would
        // be undefined.
        size = int32_t(std::min(scaled, 2147483520.0f));
    }
    // A cell edge of 0 would divide by zero when cells are computed.
    return std::max(std::max(size, minimumSize), 1);
}

// The vertex and index counts size the buffers before the real totals are known, so they must
// cover all slots that may turn out visible. A previous batch job on this data must have finished,
// since its results are cleared here.
void ScheduleCanvasBatchJobs(CanvasBatchData& batchData, int32_t recordCount, const UIRendererRecord* records, uint32_t vertexCount,
                             uint32_t indexCount, const CanvasBatchSettings& settings)
{
    GfxDevice* device = GetGfxDevice();
    // The old fence is handed to the device before its value is overwritten below.
    if (device != nullptr)
        device->PutGeometryJobFence(batchData.geometryJobFence);
    batchData.geometryJobFence = kNoGeometryJobFence;
    batchData.batches.clear();
    batchData.subBatchesInUse = 0;
    batchData.bounds = MinMaxAABB();
    batchData.EnsureGeometryBuffers(vertexCount, indexCount, settings.channelFlags);
    // With nothing to draw no job starts, and the data is left with no batches, reset bounds and
    // no geometry fence.
    if (recordCount == 0 || vertexCount == 0 || indexCount == 0 || batchData.geometryBuffers == nullptr)
        return;

    // The gather array is sized for the worst case, every slot of every record visible.
    CanvasJobShared* shared = AllocateJobArray<CanvasJobShared>(1);
    *shared = CanvasJobShared{0, 0, 0, AllocateJobArray<UIInstruction>(size_t(recordCount) * kMaxRecordSlots), nullptr, nullptr, MinMaxAABB()};
    GatherJobData* gather = AllocateJobArray<GatherJobData>(1);
    gather->rangeCount = SplitWorkIntoJobRanges(gather->ranges, recordCount, kMinRecordsPerGatherRange);
    gather->dropEmpty = settings.dropEmpty;
    gather->shared = shared;
    gather->records = records;
    JobFence gathered;
    // The combining step belongs to this fence, so the sort job sees the packed array and the
    // final totals.
    ScheduleParallelForJob(gathered, &GatherInstructionsJob, gather, gather->rangeCount, &CombineGatheredInstructions);

    SortJobData* sort = AllocateJobArray<SortJobData>(1);
    *sort = SortJobData{shared, settings.bucketNormalizedSize, settings.minimumBucketSize};
    JobFence sortedFence;
    ScheduleSingleJobAfter(sortedFence, &SortInstructionsJob, sort, gathered);

    GenerateJobData* generate = AllocateJobArray<GenerateJobData>(1);
    *generate = GenerateJobData{shared, &batchData};
    ScheduleSingleJobAfter(batchData.batchJobFence, &GenerateBatchesJob, generate, sortedFence);

    const uint32_t stride = GetCanvasVertexStride(settings.channelFlags);
    // Takes a copy of batchJobFence, so the batch job has to be scheduled before this point.
    CanvasGeometryJobData* geometry = AllocateJobArray<CanvasGeometryJobData>(1);
    *geometry = CanvasGeometryJobData{GeometryJobDataHead(),
                                      {0, 2},
                                      batchData.batchJobFence,
                                      shared,
                                      uint8_t(GetQueriedActiveColorSpace() == kLinearColorSpace ? 1 : 0),
                                      settings.channelFlags,
                                      stride};
    batchData.geometryJobFence = GetGeometryJobTasks().AllocateJobIndex();
    GeometryJobInstruction instruction;
    instruction.jobIndex = batchData.geometryJobFence;
    instruction.jobData = geometry;
    instruction.vertexBuffer = batchData.geometryBuffers->vertexBuffer;
    // Byte sizes of the mapped ranges, which the geometry job checks before each item. Indices
    // take 2 bytes, so a quad with 6 indices needs 12.
    instruction.vertexSize = stride * vertexCount;
    instruction.indexBuffer = batchData.geometryBuffers->indexBuffer;
    instruction.indexSize = 2 * indexCount;
    device->ScheduleGeometryJobs(&CanvasGeometryJob, &instruction, 1);
}
}
