/*
 * Hands out GPU buffer space for geometry that is rebuilt each frame. ReserveTransientSpace places
 * data in the calling thread's vertex or index ring, and TransientDynamicVBO builds its chunks on
 * it in the order GetChunk, ReleaseChunk, DrawChunk. Whole buffers take a separate path:
 * AllocateGeometryBuffer lists each one for the frame and ReleaseFrameGeometryBuffers returns
 * them. The ring policy and the list of ring records are shared by all threads, while the frame's
 * list and the pools carry no locking. ReleaseTransientResources empties both paths for a device
 * and resets the policy.
 */
#include "Runtime/Graphics/TransientGeometry.h"

#include <algorithm>
#include <atomic>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TempGfxBufferPool.h"
#include "Runtime/Graphics/GraphicsCaps.h"

namespace
{
// The minimums are whole multiples of their granules (1 MiB is 16 x 64 KiB, 128 KiB is 64 x 2
// KiB), so a small request gets a ring of exactly the minimum size.
constexpr uint64_t kMinVertexRing = 1024 * 1024;
constexpr uint64_t kMinIndexRing = 128 * 1024;
constexpr uint64_t kVertexRingGranule = 64 * 1024;
constexpr uint64_t kIndexRingGranule = 2 * 1024;
constexpr uint64_t kVertexGeometryGranule = 64 * 1024;
constexpr uint64_t kIndexGeometryGranule = 2 * 1024;

// One thread's rings: index 0 vertices, 1 indices. Every record is also on one global stack so
// that the rings of all threads can be released.
struct TransientThreadRings
{
    GeometryBufferRef rings[2];
    GfxDevice* owners[2] = {nullptr, nullptr};
    // Byte range of the latest reservation per kind. The next sub-allocation begins at end,
    // rounded up to its stride; start is what GetTransientOffset reports.
    uint64_t start[2] = {0, 0};
    uint64_t end[2] = {0, 0};
    TransientThreadRings* next = nullptr;
};

std::atomic<int32_t> s_Policy{kTransientRingUndecided};
std::atomic<TransientThreadRings*> s_RingRecords{nullptr};
// The thread's own record, null until its first reservation. ReleaseAllTransientRings empties
// records but does not free them, so this pointer stays usable afterwards.
thread_local TransientThreadRings* t_Rings = nullptr;

int RingIndex(uint32_t kind)
{
    return kind == kGeometryBufferVertex ? 0 : 1;
}

// Pushes a linked chain, or a single record passed as both ends, onto the shared stack without a
// lock. A failed exchange loads the current head into head, so last->next must be set again on
// every try.
void PushRecords(TransientThreadRings* first, TransientThreadRings* last)
{
    TransientThreadRings* head = s_RingRecords.load(std::memory_order_relaxed);
    do
        last->next = head;
    while (!s_RingRecords.compare_exchange_weak(head, first, std::memory_order_release, std::memory_order_relaxed));
}

TransientThreadRings& ThreadRings()
{
    if (t_Rings == nullptr)
    {
        t_Rings = VZ_NEW(TransientThreadRings, kMemGfxDevice)();
        PushRecords(t_Rings, t_Rings);
    }
    return *t_Rings;
}

GfxBuffer* CreateRing(GfxDevice& device, uint32_t kind, uint64_t bytes, uint32_t stride, int32_t policy)
{
    GfxBufferDesc desc;
    desc.size = static_cast<uint32_t>(GetTransientRingSize(kind, bytes));
    desc.stride = stride;
    desc.usage = (kind == kGeometryBufferVertex ? kGfxBufferTargetVertex : kGfxBufferTargetIndex) | kGfxBufferTargetTransient;
    // The buffer's mode carries the ring policy's number, so the policy has to be decided before a
    // ring is created.
    desc.mode = static_cast<uint32_t>(policy);
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.InitializeBuffer(buffer, nullptr, 0);
    return buffer;
}

// This one test steers two things: such renderers restart their rings at zero, and they take whole
// buffers from the pools with update handles. Adding a renderer here changes both.
bool IsRestartingRenderer(int32_t renderer)
{
    return renderer == 13 || renderer == kGfxRendererMetal || renderer == 18 || renderer == 21 || renderer == 22 || renderer == 23;
}

// The whole buffers of this frame and the free pooled ones per kind (0 vertices, 1 indices); the
// pools belong to the device that made them. Used from the thread that owns the device.
struct FrameGeometryBuffers
{
    dynamic_array<GeometryBufferRef> frame{kMemGfxDevice};
    dynamic_array<GeometryBufferRef> pools[2] = {dynamic_array<GeometryBufferRef>{kMemGfxDevice}, dynamic_array<GeometryBufferRef>{kMemGfxDevice}};
    GfxDevice* poolDevice = nullptr;
};

FrameGeometryBuffers& FrameBuffers()
{
    // Never destroyed: buffers may be released during the engine's clean-up.
    static FrameGeometryBuffers* s_Buffers = new FrameGeometryBuffers();
    return *s_Buffers;
}

// The pooled buffers are destroyed with their update handles.
void DestroyGeometryPools(FrameGeometryBuffers& buffers)
{
    // While poolDevice is null both pools are empty, so the loop bodies that use it do not run.
    // Each handle is destroyed before the buffer it was made for.
    for (dynamic_array<GeometryBufferRef>& pool : buffers.pools)
    {
        for (GeometryBufferRef& pooled : pool)
        {
            buffers.poolDevice->DestroyBufferUpdateHandle(pooled.handle);
            buffers.poolDevice->DeleteBuffer(pooled.buffer);
        }
        pool.free_storage();
    }
    buffers.poolDevice = nullptr;
}

// The last free buffer of the kind's pool that holds the bytes (the pool keeps buffers of several
// sizes), else a new dynamic buffer with an update handle; then mapped through its handle. A
// device that gives no handle leaves the reference without a buffer.
void TakePooledGeometryBuffer(GfxDevice& device, GeometryBufferRef& ref, uint64_t bytes)
{
    FrameGeometryBuffers& buffers = FrameBuffers();
    // Pooled buffers of another device cannot serve this one, so a change of device empties the
    // pools first.
    if (buffers.poolDevice != &device)
    {
        DestroyGeometryPools(buffers);
        buffers.poolDevice = &device;
    }
    dynamic_array<GeometryBufferRef>& pool = buffers.pools[RingIndex(ref.kind)];
    // The search runs from the most recently returned buffer and takes the first that is large
    // enough, not the closest fit: with 65536 and then 262144 bytes in the pool, a request for
    // 65536 takes the larger one.
    for (size_t i = pool.size(); i-- > 0;)
        if (pool[i].buffer->GetSize() >= bytes)
        {
            ref.buffer = pool[i].buffer;
            ref.handle = pool[i].handle;
            pool.erase(pool.begin() + i);
            break;
        }
    if (ref.buffer == nullptr)
    {
        GfxBufferDesc desc;
        desc.size = static_cast<uint32_t>(bytes);
        desc.usage = ref.kind == kGeometryBufferVertex ? kGfxBufferTargetVertex : kGfxBufferTargetIndex;
        desc.mode = kGfxBufferModeDynamic;
        ref.buffer = device.CreateBuffer(desc);
        if (ref.buffer == nullptr)
            return;
        device.InitializeBuffer(ref.buffer, nullptr, 0);
        ref.handle = device.CreateBufferUpdateHandle(ref.buffer);
        if (ref.handle == nullptr)
        {
            // Without a handle the buffer could not be mapped, so it is deleted here; the null
            // buffer makes AllocateGeometryBuffer return a reference of kind 0.
            device.DeleteBuffer(ref.buffer);
            ref.buffer = nullptr;
            return;
        }
    }
    // Reused and new buffers both start an update here, covering the rounded request rather than
    // the whole of a larger pooled buffer.
    ref.mapped = device.BeginBufferUpdate(ref.handle, static_cast<uint32_t>(bytes));
}

// Deletes the ring through the device that made it, which may differ from the one now reserving,
// and resets the range so the next ring starts empty.
void ReleaseRing(TransientThreadRings& record, int i)
{
    if (record.rings[i].buffer != nullptr)
        record.owners[i]->DeleteBuffer(record.rings[i].buffer);
    record.rings[i] = GeometryBufferRef();
    record.owners[i] = nullptr;
    record.start[i] = record.end[i] = 0;
}
} // namespace

TransientRingPolicy GetTransientRingPolicy()
{
    return static_cast<TransientRingPolicy>(s_Policy.load(std::memory_order_acquire));
}

TransientRingPolicy DecideTransientRingPolicy(const GfxDevice& device)
{
    int32_t expected = kTransientRingUndecided;
    // Only the caller that replaces the undecided value goes on to examine the device. Later calls
    // return the stored answer, whatever device they pass, until ReleaseTransientResources resets
    // it.
    if (s_Policy.compare_exchange_strong(expected, kTransientRingSubAllocate, std::memory_order_acq_rel))
    {
        const int32_t renderer = device.GetRenderer();
        const bool restarting = IsRestartingRenderer(renderer);
        const bool gl = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
        // OpenGL sub-allocates only when it can map a range of a buffer; the restarting renderers
        // do not, whatever their capabilities.
        if (restarting || (gl && !GetGraphicsCaps().gles.hasBufferRangeMapping))
            s_Policy.store(kTransientRingRestartAtZero, std::memory_order_release);
    }
    return GetTransientRingPolicy();
}

uint64_t GetTransientRingSize(uint32_t kind, uint64_t requestedBytes)
{
    const bool vertex = kind == kGeometryBufferVertex;
    const uint64_t granule = vertex ? kVertexRingGranule : kIndexRingGranule;
    const uint64_t bytes = std::max(requestedBytes, vertex ? kMinVertexRing : kMinIndexRing);
    // A vertex request of 2097153 bytes, one over 2 MiB, becomes 33 granules of 65536, or 2162688
    // bytes.
    return (bytes + granule - 1) / granule * granule;
}

GfxBuffer* ReserveTransientSpace(GfxDevice& device, uint32_t kind, uint32_t count, uint32_t stride, uint64_t& outStart)
{
    TransientThreadRings& record = ThreadRings();
    const int i = RingIndex(kind);
    GeometryBufferRef& ring = record.rings[i];
    // Widened before multiplying, so a large count times stride does not wrap at 32 bits and pass
    // the size checks below.
    const uint64_t bytes = static_cast<uint64_t>(count) * stride;
    // A ring belongs to the device that made it.
    if (ring.buffer != nullptr && record.owners[i] != &device)
        ReleaseRing(record, i);
    if (ring.buffer == nullptr)
    {
        ring.buffer = CreateRing(device, kind, bytes, stride, DecideTransientRingPolicy(device));
        record.owners[i] = &device;
        ring.kind = kind == kGeometryBufferVertex ? kGeometryBufferVertex : kGeometryBufferIndex;
        record.end[i] = 0;
    }
    // With no buffer stored, the next reservation tries to create the ring again.
    if (ring.buffer == nullptr)
    {
        outStart = 0;
        return nullptr;
    }
    bool placed = false;
    if (GetTransientRingPolicy() == kTransientRingSubAllocate)
    {
        // Rounding up to the stride makes the offset a whole number of elements, which DrawChunk
        // needs to turn it into a vertex index. With end at 100 and a stride of 12 the start is 9
        // x 12 = 108.
        const uint64_t start = stride != 0 ? (record.end[i] + stride - 1) / stride * stride : record.end[i];
        // Only the space behind the previous reservation is considered. If the bytes do not fit
        // there, the code below starts over at the ring's beginning.
        if (start + bytes <= ring.buffer->GetSize())
        {
            record.start[i] = start;
            record.end[i] = start + bytes;
            placed = true;
        }
    }
    if (!placed)
    {
        // Restart at zero; a reservation larger than the ring replaces it.
        if (bytes > ring.buffer->GetSize())
        {
            device.DeleteBuffer(ring.buffer);
            ring.buffer = CreateRing(device, kind, bytes, stride, GetTransientRingPolicy());
        }
        record.start[i] = 0;
        // If the replacement could not be created, the range stays empty and the caller gets a
        // null buffer.
        record.end[i] = ring.buffer != nullptr ? bytes : 0;
    }
    // The device is told the start after every placement, including a restart at zero, so that its
    // idea of the current offset follows the record.
    device.SetTransientRingAllocationStart(kind == kGeometryBufferVertex ? kTransientRingVertex : kTransientRingIndex,
                                           static_cast<uint32_t>(record.start[i]));
    outStart = record.start[i];
    return ring.buffer;
}

GeometryBufferRef AllocateTransientBuffer(GfxDevice& device, uint32_t kind, uint32_t count, uint32_t stride)
{
    device.AllocateTransientBufferSpace(kind, count, stride);
    GeometryBufferRef ref;
    ref.kind = kind;
    // The buffer is read from this thread's record after the device has reserved, so the order of
    // these steps matters. A thread without a record gets a null buffer.
    ref.buffer = t_Rings != nullptr ? t_Rings->rings[RingIndex(kind)].buffer : nullptr;
    return ref;
}

GeometryBufferRef ResolveTransientBuffer(const GeometryBufferRef& ref)
{
    if (ref.persistent || ref.kind == kGeometryBufferNone)
        return ref;
    // Looks the ring up anew instead of trusting ref.buffer, because a later reservation may have
    // replaced the ring. The record is per thread, so resolve on the thread that reserved.
    return t_Rings != nullptr ? t_Rings->rings[RingIndex(ref.kind)] : GeometryBufferRef();
}

uint64_t GetTransientOffset(const GeometryBufferRef& ref)
{
    if (ref.persistent || ref.kind == kGeometryBufferNone || t_Rings == nullptr)
        return 0;
    // Each reservation of the same kind on this thread overwrites this value, so read it before
    // reserving again.
    return t_Rings->start[RingIndex(ref.kind)];
}

void ReleaseAllTransientRings(GfxDevice& device)
{
    // Taking the whole stack at once gives this call the chain to itself, while threads making
    // their first record push onto the emptied stack. The records' fields are not atomic, so no
    // other thread may be using its rings of this device meanwhile.
    TransientThreadRings* first = s_RingRecords.exchange(nullptr, std::memory_order_acq_rel);
    if (first == nullptr)
        return;
    TransientThreadRings* last = first;
    for (TransientThreadRings* record = first; record != nullptr; record = record->next)
    {
        for (int i = 0; i < 2; ++i)
            if (record->owners[i] == &device)
                ReleaseRing(*record, i);
        last = record;
    }
    // The chain goes back with its last record as the joint, ahead of anything pushed in the
    // meantime. Rings of other devices stay as they were.
    PushRecords(first, last);
}

bool UsesPooledGeometryBuffers(const GfxDevice& device)
{
    return IsRestartingRenderer(device.GetRenderer());
}

GeometryBufferRef AllocateGeometryBuffer(GfxDevice& device, uint32_t kind, uint64_t bytes)
{
    const bool vertex = kind == kGeometryBufferVertex;
    const uint64_t granule = vertex ? kVertexGeometryGranule : kIndexGeometryGranule;
    // The outer maximum matters for zero bytes, which would round to 0 and now give one granule.
    // 65537 vertex bytes give 131072.
    const uint64_t size = std::max<uint64_t>((bytes + granule - 1) / granule * granule, granule);
    GeometryBufferRef ref;
    ref.persistent = true;
    ref.kind = vertex ? kGeometryBufferVertex : kGeometryBufferIndex;
    if (UsesPooledGeometryBuffers(device))
        TakePooledGeometryBuffer(device, ref, size);
    else if (TempGfxBufferPool* pool = GetTempGfxBufferPool())
        ref.buffer = pool->GetTempGfxBuffer(size, vertex ? kGfxBufferTargetVertex : kGfxBufferTargetIndex, 0);
    if (ref.buffer == nullptr)
        return GeometryBufferRef();
    // The frame's list is what later returns the buffer; the caller's copy of the reference does
    // not own it.
    FrameBuffers().frame.push_back(ref);
    return ref;
}

void ReleaseFrameGeometryBuffers()
{
    FrameGeometryBuffers& buffers = FrameBuffers();
    TempGfxBufferPool* pool = GetTempGfxBufferPool();
    for (GeometryBufferRef& ref : buffers.frame)
    {
        ref.mapped = nullptr;
        // A handle marks a buffer from the pools, which is kept for reuse under its kind. Those
        // without one came from the temporary buffer pool.
        if (ref.handle != nullptr)
            buffers.pools[RingIndex(ref.kind)].push_back(ref);
        else if (pool != nullptr)
            pool->ReleaseTempGfxBuffer(ref.buffer);
        else if (GfxDevice* device = GetGfxDevice())
            device->DeleteBuffer(ref.buffer); // the pool that made it is gone
    }
    buffers.frame.clear();
}

void ReleaseTransientResources(GfxDevice& device)
{
    // This must come first: it moves the frame's buffers with handles into the pools, so that
    // destroying the pools covers them too.
    ReleaseFrameGeometryBuffers();
    FrameGeometryBuffers& buffers = FrameBuffers();
    buffers.frame.free_storage();
    if (buffers.poolDevice == &device)
        DestroyGeometryPools(buffers);
    ReleaseAllTransientRings(device);
    s_Policy.store(kTransientRingUndecided, std::memory_order_release);
}

TransientDynamicVBO::TransientDynamicVBO(GfxDevice& device, MemLabelId label)
    : m_Device(device)
    , m_QuadIndices(label)
{
    // -1 stands for no chunk and matches no primitive, so ConvertsQuads is false until GetChunk
    // sets a kind.
    m_Chunk.primitiveKind = -1;
}

bool TransientDynamicVBO::ConvertsQuads() const
{
    return m_Chunk.primitiveKind == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuad;
}

bool TransientDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, uint32_t primitiveKind,
                                   DynamicVBOChunkHandle& out)
{
    out = DynamicVBOChunkHandle();
    m_VertexBuffer = GeometryBufferRef();
    m_IndexBuffer = GeometryBufferRef();
    m_IndexOffset = 0;
    m_VertexWriteOpen = m_IndexWriteOpen = false;
    m_Chunk = DynamicVBOChunkDesc();
    m_Chunk.vertexStride = vertexStride;
    m_Chunk.vertexCount = vertexCount;
    m_Chunk.indexStride = indexStride;
    m_Chunk.indexCount = indexCount;
    m_Chunk.primitiveKind = static_cast<int32_t>(primitiveKind);
    m_Indexed = indexCount != 0;
    const bool quads = ConvertsQuads();
    if (quads)
    {
        // The conversion reads and writes 16-bit indices, so quads need a stride of 2 even when
        // the index count is 0.
        if (indexStride != 2)
        {
            Fail();
            return false;
        }
        // Four quad indices become six, so the caller writes into this CPU array and ring space is
        // reserved at release. A count of 0 leaves it empty, which tells ConvertQuads to generate
        // the pattern.
        m_QuadIndices.resize_uninitialized(indexCount);
        out.indices = indexCount != 0 ? m_QuadIndices.data() : nullptr;
    }
    const uint64_t vertexBytes = static_cast<uint64_t>(vertexCount) * vertexStride;
    if (vertexBytes != 0)
    {
        // The vertex offset is not kept; DrawChunk asks GetTransientOffset for it.
        uint64_t start = 0;
        out.vertices = BeginRingWrite(kGeometryBufferVertex, vertexCount, vertexStride, m_VertexBuffer, start, m_VertexWriteOpen);
        if (out.vertices == nullptr)
        {
            Fail();
            out = DynamicVBOChunkHandle();
            return false;
        }
    }
    const uint64_t indexBytes = static_cast<uint64_t>(indexCount) * indexStride;
    if (!quads && indexBytes != 0)
    {
        out.indices = BeginRingWrite(kGeometryBufferIndex, indexCount, indexStride, m_IndexBuffer, m_IndexOffset, m_IndexWriteOpen);
        if (out.indices == nullptr)
        {
            // The vertex write may already be open here, and Fail closes it.
            Fail();
            out = DynamicVBOChunkHandle();
            return false;
        }
    }
    return true;
}

void* TransientDynamicVBO::BeginRingWrite(uint32_t kind, uint32_t count, uint32_t stride, GeometryBufferRef& ring, uint64_t& offset, bool& open)
{
    ring.buffer = ReserveTransientSpace(m_Device, kind, count, stride, offset);
    ring.kind = kind;
    void* memory = ring.buffer != nullptr ? m_Device.BeginBufferWrite(ring.buffer, static_cast<uint32_t>(offset), count * stride) : nullptr;
    // The flag makes ReleaseChunk end exactly the writes that began.
    open = memory != nullptr;
    return memory;
}

void TransientDynamicVBO::Fail()
{
    // Zero counts make ConvertQuads return before it reserves anything, and a write still open
    // ends with zero bytes. The members are reset only afterwards, because ending the write needs
    // the buffer.
    ReleaseChunk(0, 0);
    m_VertexBuffer = GeometryBufferRef();
    m_IndexBuffer = GeometryBufferRef();
    m_Chunk = DynamicVBOChunkDesc();
    m_Chunk.primitiveKind = -1;
    m_Indexed = false;
}

void TransientDynamicVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    // The written counts replace the reserved ones and decide what is converted, flushed and
    // drawn. They must not exceed what GetChunk was asked for, since ConvertQuads reads
    // m_QuadIndices up to this count.
    m_Chunk.vertexCount = verticesWritten;
    m_Chunk.indexCount = indicesWritten;
    // Conversion runs before the writes are ended because it opens the index write itself and sets
    // the count and stride used to end it.
    if (ConvertsQuads())
    {
        ConvertQuads();
        m_QuadIndices.clear();
    }
    if (m_VertexWriteOpen)
        m_Device.EndBufferWrite(m_VertexBuffer.buffer, m_Chunk.vertexCount * m_Chunk.vertexStride);
    if (m_IndexWriteOpen)
        m_Device.EndBufferWrite(m_IndexBuffer.buffer, m_Chunk.indexCount * m_Chunk.indexStride);
    m_VertexWriteOpen = m_IndexWriteOpen = false;
}

void TransientDynamicVBO::ConvertQuads()
{
    const bool fromIndices = !m_QuadIndices.empty();
    // Caller indices are cut at 16384, while generated ones follow the vertex count. Corners
    // beyond a multiple of 4 are dropped: 42 give 10 quads.
    const uint32_t corners = fromIndices ? std::min(m_Chunk.indexCount, kMaxQuadRunVertices) : m_Chunk.vertexCount;
    const uint32_t quads = corners / 4;
    m_Chunk.indexCount = 0;
    if (quads == 0)
        return;
    m_IndexBuffer.buffer = ReserveTransientSpace(m_Device, kGeometryBufferIndex, quads * 6, 2, m_IndexOffset);
    m_IndexBuffer.kind = kGeometryBufferIndex;
    uint16_t* out = m_IndexBuffer.buffer != nullptr
                        ? static_cast<uint16_t*>(m_Device.BeginBufferWrite(m_IndexBuffer.buffer, static_cast<uint32_t>(m_IndexOffset), quads * 12))
                        : nullptr;
    if (out == nullptr)
    {
        m_IndexBuffer = GeometryBufferRef();
        return;
    }
    for (uint32_t k = 0; k < quads; ++k, out += 6)
    {
        const uint16_t* given = fromIndices ? m_QuadIndices.data() + 4 * k : nullptr;
        // For k of 16384 and above the generated values wrap at 16 bits, but DrawChunk reads only
        // the first 24576 of them, whose values end at 16383.
        const uint16_t a = given ? given[0] : uint16_t(4 * k), b = given ? given[1] : uint16_t(4 * k + 1);
        const uint16_t c = given ? given[2] : uint16_t(4 * k + 2), d = given ? given[3] : uint16_t(4 * k + 3);
        // Both triangles share the edge from a to c and keep the quad's winding: corners 4, 5, 6,
        // 7 become 4, 5, 6 and 4, 6, 7.
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out[3] = a;
        out[4] = c;
        out[5] = d;
    }
    m_IndexWriteOpen = true;
    m_Chunk.indexCount = quads * 6;
    m_Chunk.indexStride = 2;
    m_Chunk.primitiveKind = kPrimitiveTriangles;
    // A non-indexed chunk's quads are drawn in runs over the start of the generated list.
    m_Indexed = fromIndices;
}

void TransientDynamicVBO::DrawChunk(const DynamicVBODrawParams& params)
{
    if ((m_IndexBuffer.buffer != nullptr && m_Chunk.indexCount == 0) || m_Chunk.vertexCount == 0 || m_VertexBuffer.buffer == nullptr)
        return;
    const uint32_t stride = m_Chunk.vertexStride;
    // Holds only on the thread that filled the chunk and before its next vertex reservation.
    const uint64_t base = GetTransientOffset(m_VertexBuffer);
    const uint32_t firstInRing = stride != 0 ? static_cast<uint32_t>((base + stride - 1) / stride) : 0;
    GfxBuffer* streams[2] = {m_VertexBuffer.buffer, nullptr};
    uint32_t strides[2] = {stride, 0};
    int32_t streamCount = 1;
    const bool needsDefault = params.declaration != nullptr && (params.declaration->GetStreamMask() & 2) != 0;
    const auto bindDefault = [&](uint32_t vertices) {
        if (!needsDefault)
            return;
        // The chunk sits somewhere inside the ring, so the default stream must reach the last
        // vertex index drawn, not just the chunk's own count.
        streams[1] = m_Device.GetDefaultVertexBuffer(0, vertices);
        strides[1] = streams[1] != nullptr ? streams[1]->GetStride() : 0;
        streamCount = 2;
    };
    DrawBuffersRange range;
    range.topology = static_cast<uint32_t>(m_Chunk.primitiveKind);
    if (m_IndexBuffer.buffer == nullptr || m_Indexed)
    {
        if (m_IndexBuffer.buffer != nullptr)
        {
            range.firstIndexByte = static_cast<uint32_t>(m_IndexOffset);
            range.indexCount = m_Chunk.indexCount;
            range.baseVertex = firstInRing;
        }
        else
            range.firstVertex = firstInRing;
        range.vertexCount = m_Chunk.vertexCount;
        // Only one of firstVertex and baseVertex was set above, so the sum is the end of the
        // vertices drawn.
        bindDefault(range.firstVertex + range.baseVertex + range.vertexCount);
        m_Device.DrawBuffersStereoAware(m_IndexBuffer.buffer, m_Chunk.indexStride, streams, strides, streamCount, &range, 1, params.declaration);
        return;
    }
    // Quads of a non-indexed chunk: runs of at most 16384 vertices share the generated pattern.
    range.firstIndexByte = static_cast<uint32_t>(m_IndexOffset);
    for (uint32_t done = 0; done < m_Chunk.vertexCount;)
    {
        // The run length is a multiple of 4, so no quad is split. Moving baseVertex lets every run
        // reuse the same indices: 40000 vertices draw as 16384, 16384 and 7232.
        const uint32_t run = std::min(m_Chunk.vertexCount - done, kMaxQuadRunVertices);
        range.baseVertex = firstInRing + done;
        range.vertexCount = run;
        range.indexCount = run / 4 * 6;
        bindDefault(range.baseVertex + range.vertexCount);
        // A last run of fewer than 4 vertices holds no quad and is not drawn.
        if (range.indexCount != 0)
            m_Device.DrawBuffersStereoAware(m_IndexBuffer.buffer, 2, streams, strides, streamCount, &range, 1, params.declaration);
        done += run;
    }
}

void TransientDynamicVBO::ReleaseBuffers()
{
    ReleaseAllTransientRings(m_Device);
}

DynamicVBO* CreateTransientDynamicVBO(GfxDevice& device, MemLabelId label)
{
    return VZ_NEW(TransientDynamicVBO, label)(device, label);
}
