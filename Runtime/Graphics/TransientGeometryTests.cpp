/*
 * Exercises the rings, the dynamic vertex buffer and the whole frame buffers on recording devices,
 * then compares offsets, sizes, index bytes and draw ranges with worked values. The fixture
 * supplies a device and a vertex buffer over it, and two device subclasses add captured draws and
 * update handles. Rings, pools and the ring policy live outside the fixture, so tests that bring
 * their own device end by calling ReleaseTransientResources on it.
 */
#include <gtest/gtest.h>
#include <set>
#include <vector>
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/TransientGeometry.h"

namespace
{
// Keeps every draw's ranges and index buffer.
class DrawCapturingDevice : public RecordingGfxDevice
{
public:
    struct Draw
    {
        GfxBuffer* indexBuffer;
        DrawBuffersRange range;
    };
    // Ranges are copied because the caller's array lives only for the call. Forwarding to the base
    // keeps its own handling of the draw.
    void DrawBuffersStereoAware(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                                int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        for (int32_t i = 0; i < rangeCount; ++i)
            m_Draws.push_back({indexBuffer, ranges[i]});
        RecordingGfxDevice::DrawBuffersStereoAware(indexBuffer, indexStride, vertexBuffers, strides, streamCount, ranges, rangeCount, declaration);
    }
    std::vector<Draw> m_Draws;
};

// A device that writes its buffers in place: one update handle per buffer, an update maps the
// buffer's bytes.
class InPlaceWritingDevice : public RecordingGfxDevice
{
public:
    GfxBufferUpdateHandle* CreateBufferUpdateHandle(GfxBuffer* buffer) override
    {
        ++m_LiveHandles;
        // The handle is the buffer's own pointer under another type, so BeginBufferUpdate can
        // reach the bytes without a lookup table.
        return reinterpret_cast<GfxBufferUpdateHandle*>(buffer);
    }
    void* BeginBufferUpdate(GfxBufferUpdateHandle* handle, uint32_t bytes) override
    {
        Log("BeginBufferUpdate", bytes);
        return reinterpret_cast<RecordingGfxBuffer*>(handle)->m_Bytes.data();
    }
    void DestroyBufferUpdateHandle(GfxBufferUpdateHandle* handle) override
    {
        if (handle != nullptr)
            --m_LiveHandles;
    }
    // Handles created minus handles destroyed; 0 after clean-up shows that none was left behind.
    int32_t m_LiveHandles = 0;
};

class TransientGeometryTest : public testing::Test
{
protected:
    // Quad conversion and the ring policy read the global capabilities, so each test starts from
    // the defaults and leaves them behind.
    void SetUp() override { GetGraphicsCaps() = GraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = GraphicsCaps(); }

    // Reads from the chunk's offset, since its indices need not begin at the start of the ring.
    const uint16_t* Indices() const
    {
        const auto* buffer = static_cast<const RecordingGfxBuffer*>(m_VBO.GetIndexBuffer().buffer);
        return reinterpret_cast<const uint16_t*>(buffer->m_Bytes.data() + m_VBO.GetIndexOffset());
    }

    // The device must stay declared before m_VBO, which keeps a reference to it: members are built
    // in this order and destroyed in reverse.
    DrawCapturingDevice m_Device;
    TransientDynamicVBO m_VBO{m_Device, kMemGfxDevice};
};
} // namespace

TEST_F(TransientGeometryTest, EmptyChunkSucceedsWithNullPointersAndDrawsNothing)
{
    DynamicVBOChunkHandle chunk;
    // Zero counts skip both reservations, so success comes with null pointers, and DrawChunk stops
    // at the vertex count of 0.
    ASSERT_TRUE(m_VBO.GetChunk(12, 0, 2, 0, kPrimitiveTriangles, chunk));
    EXPECT_EQ(nullptr, chunk.vertices);
    EXPECT_EQ(nullptr, chunk.indices);
    m_VBO.ReleaseChunk(0, 0);
    m_VBO.DrawChunk(DynamicVBODrawParams());
    EXPECT_TRUE(m_Device.m_Draws.empty());
}

TEST_F(TransientGeometryTest, QuadsWithoutIndicesBecomeTriangles)
{
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(m_VBO.GetChunk(16, 40, 2, 0, kPrimitiveQuads, chunk));
    ASSERT_NE(nullptr, chunk.vertices);
    m_VBO.ReleaseChunk(40, 0);
    EXPECT_EQ(int32_t(kPrimitiveTriangles), m_VBO.GetTopology());
    // 40 vertices make 10 quads of 6 indices each.
    EXPECT_EQ(60u, m_VBO.GetChunkDesc().indexCount);
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(0, std::memcmp(expected, Indices(), sizeof(expected)));
    // The last quad has k = 9, so its fourth corner is 4 x 9 + 3 = 39.
    EXPECT_EQ(39, Indices()[59]);

    // Caller-written quad indices: at most 16384 corners are converted; a wrong stride fails.
    ASSERT_TRUE(m_VBO.GetChunk(16, 4, 2, 20000, kPrimitiveQuads, chunk));
    uint16_t* corners = static_cast<uint16_t*>(chunk.indices);
    for (uint32_t i = 0; i < 20000; ++i)
        corners[i] = uint16_t(i % 4);
    m_VBO.ReleaseChunk(4, 20000);
    EXPECT_EQ(16384u / 4 * 6, m_VBO.GetChunkDesc().indexCount);
    // The stride of 4 is refused before anything is reserved, and the failed chunk leaves the
    // topology at -1.
    EXPECT_FALSE(m_VBO.GetChunk(16, 4, 4, 4, kPrimitiveQuads, chunk));
    EXPECT_EQ(nullptr, chunk.vertices);
    EXPECT_EQ(-1, m_VBO.GetTopology());
}

TEST_F(TransientGeometryTest, ManyQuadVerticesDrawInRunsOf16384)
{
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(m_VBO.GetChunk(4, 40000, 2, 0, kPrimitiveQuads, chunk));
    m_VBO.ReleaseChunk(40000, 0);
    m_VBO.DrawChunk(DynamicVBODrawParams());
    ASSERT_EQ(3u, m_Device.m_Draws.size());
    // 40000 is 2 x 16384 + 7232, and each run draws a quarter of its vertices times 6 indices:
    // 7232 / 4 x 6 = 10848.
    const uint32_t vertices[3] = {16384, 16384, 7232}, indices[3] = {24576, 24576, 10848};
    for (int i = 0; i < 3; ++i)
    {
        const DrawBuffersRange& range = m_Device.m_Draws[i].range;
        EXPECT_EQ(vertices[i], range.vertexCount) << i;
        EXPECT_EQ(indices[i], range.indexCount) << i;
        // These values hold for a chunk that starts at byte 0 of the vertex ring. Only the base
        // vertex moves between runs; the index start is the same for all three.
        EXPECT_EQ(16384u * i, range.baseVertex) << i;
        EXPECT_EQ(uint32_t(m_VBO.GetIndexOffset()), range.firstIndexByte) << i;
    }
}

TEST_F(TransientGeometryTest, RingsSubAllocateAlignedToTheStrideAndGrowWhenTooSmall)
{
    uint64_t start = 0;
    // 10 bytes are far below the minimum, so the ring is created with 1 MiB.
    GfxBuffer* ring = ReserveTransientSpace(m_Device, kGeometryBufferVertex, 10, 1, start);
    ASSERT_NE(nullptr, ring);
    EXPECT_EQ(1024u * 1024, ring->GetSize());
    EXPECT_EQ(kTransientRingSubAllocate, GetTransientRingPolicy());
    // Begins right behind the first 10 bytes and moves the end to 100.
    ReserveTransientSpace(m_Device, kGeometryBufferVertex, 90, 1, start);
    EXPECT_EQ(10u, start);
    EXPECT_EQ(ring, ReserveTransientSpace(m_Device, kGeometryBufferVertex, 3, 12, start));
    // 100 is not a multiple of 12, so the start moves up to 108 and the end to 144.
    EXPECT_EQ(108u, start);
    // One that does not fit restarts at 0; one larger than the ring replaces it.
    ReserveTransientSpace(m_Device, kGeometryBufferVertex, 1024 * 1024 - 100, 1, start);
    EXPECT_EQ(0u, start);
    GfxBuffer* larger = ReserveTransientSpace(m_Device, kGeometryBufferVertex, 2 * 1024 * 1024 + 1, 1, start);
    EXPECT_EQ(0u, start);
    // One byte over 2 MiB costs a whole further granule of 64 KiB.
    EXPECT_EQ(2u * 1024 * 1024 + 64 * 1024, larger->GetSize());

    // 204800 bytes are exactly 100 granules of 2 KiB and above the 128 KiB minimum, so the size is
    // not rounded. This also fills the ring for the check further down.
    GfxBuffer* indexRing = ReserveTransientSpace(m_Device, kGeometryBufferIndex, 200 * 1024, 1, start);
    EXPECT_EQ(204800u, indexRing->GetSize());
    EXPECT_EQ(uint32_t(kGfxBufferTargetIndex | kGfxBufferTargetTransient), indexRing->GetDesc().usage);
    EXPECT_EQ(131072u, GetTransientRingSize(kGeometryBufferIndex, 10));

    // The reference and its offset resolve to the thread's latest reservation.
    const GeometryBufferRef ref = AllocateTransientBuffer(m_Device, kGeometryBufferIndex, 6, 2);
    EXPECT_EQ(indexRing, ref.buffer);
    EXPECT_FALSE(ref.persistent);
    EXPECT_EQ(0u, GetTransientOffset(ref)); // the full ring restarted
    EXPECT_EQ(indexRing, ResolveTransientBuffer(ref).buffer);
}

TEST_F(TransientGeometryTest, RestartingDevicesReserveFromZero)
{
    RecordingGfxDevice metal;
    metal.SetRenderer(kGfxRendererMetal);
    // The rings and the policy of the fixture's device are gone at its clean-up.
    ReleaseTransientResources(m_Device);
    // Starts at a value other than 0, so the first expectation proves that the call wrote the
    // offset.
    uint64_t start = 1;
    for (int i = 0; i < 3; ++i)
    {
        // Each reservation takes 36 bytes; a sub-allocating ring would report 0, 36 and 72.
        ASSERT_NE(nullptr, ReserveTransientSpace(metal, kGeometryBufferVertex, 3, 12, start));
        EXPECT_EQ(0u, start) << i;
    }
    EXPECT_EQ(kTransientRingRestartAtZero, GetTransientRingPolicy());
    // Besides freeing the ring before its device goes out of scope, this lets the next device used
    // choose its own policy.
    ReleaseTransientResources(metal);
    EXPECT_EQ(kTransientRingUndecided, GetTransientRingPolicy());
}

TEST_F(TransientGeometryTest, IndexedChunksDrawOnceAtTheirRingOffsets)
{
    DynamicVBOChunkHandle chunk;
    // This first chunk only moves the rings on, by 3 x 12 = 36 vertex bytes and 3 x 2 = 6 index
    // bytes.
    ASSERT_TRUE(m_VBO.GetChunk(12, 3, 2, 3, kPrimitiveTriangles, chunk));
    m_VBO.ReleaseChunk(3, 3);
    ASSERT_TRUE(m_VBO.GetChunk(12, 4, 2, 6, kPrimitiveTriangles, chunk));
    ASSERT_NE(nullptr, chunk.indices);
    m_VBO.ReleaseChunk(4, 6);
    m_VBO.DrawChunk(DynamicVBODrawParams());
    ASSERT_EQ(1u, m_Device.m_Draws.size());
    const DrawBuffersRange& range = m_Device.m_Draws[0].range;
    // The second chunk starts at vertex byte 36, and 36 / 12 is vertex 3. The index start stays in
    // bytes.
    EXPECT_EQ(3u, range.baseVertex);
    EXPECT_EQ(6u, range.firstIndexByte);
    EXPECT_EQ(6u, range.indexCount);
    EXPECT_EQ(4u, range.vertexCount);
}

// Devices that do not write in place take frame buffers from the render buffer manager, rounded up
// per kind, each request its own buffer; the frame's end gives them back there, so the next frame
// gets the same buffers again. Without a manager there is no buffer.
TEST_F(TransientGeometryTest, FrameGeometryBuffersComeFromTheTemporariesAndGoBackAtTheFramesEnd)
{
    EXPECT_EQ(kGeometryBufferNone, AllocateGeometryBuffer(m_Device, kGeometryBufferVertex, 10).kind);
    SetGfxDevice(&m_Device);
    RenderBufferManager::Create();
    EXPECT_FALSE(UsesPooledGeometryBuffers(m_Device));
    // The rows cover a request below one granule, one byte over a granule, index rounding (3000 to
    // 2 x 2048) and an unknown kind that counts as index data. The last row repeats the first, so
    // equal requests in one frame must still get separate buffers.
    const struct
    {
        uint32_t kind;
        uint64_t bytes;
        uint32_t expectedKind;
        uint32_t expectedSize;
    } cases[] = {{kGeometryBufferVertex, 10, kGeometryBufferVertex, 65536},
                 {kGeometryBufferVertex, 65537, kGeometryBufferVertex, 131072},
                 {kGeometryBufferIndex, 3000, kGeometryBufferIndex, 4096},
                 {7, 2048, kGeometryBufferIndex, 2048},
                 {kGeometryBufferVertex, 10, kGeometryBufferVertex, 65536}};
    std::set<GfxBuffer*> first;
    for (const auto& c : cases)
    {
        const GeometryBufferRef ref = AllocateGeometryBuffer(m_Device, c.kind, c.bytes);
        ASSERT_NE(nullptr, ref.buffer) << c.bytes;
        EXPECT_TRUE(ref.persistent);
        EXPECT_EQ(c.expectedKind, ref.kind) << c.bytes;
        EXPECT_EQ(c.expectedSize, ref.buffer->GetSize()) << c.bytes;
        EXPECT_EQ(nullptr, ref.handle);
        EXPECT_EQ(c.expectedKind == kGeometryBufferVertex ? uint32_t(kGfxBufferTargetVertex) : uint32_t(kGfxBufferTargetIndex),
                  ref.buffer->GetDesc().usage);
        EXPECT_TRUE(first.insert(ref.buffer).second) << "a buffer handed out twice in one frame";
    }
    FinishGeometryJobFrame(m_Device);
    std::set<GfxBuffer*> second;
    for (const auto& c : cases)
        second.insert(AllocateGeometryBuffer(m_Device, c.kind, c.bytes).buffer);
    // Compared as sets, because the order in which returned buffers are handed out again does not
    // matter.
    EXPECT_EQ(first, second);
    // The frame's buffers go back to the manager, whose end hands every pooled buffer back.
    ReleaseTransientResources(m_Device);
    // Returned buffers still exist at this point; they are deleted only when the manager ends.
    EXPECT_FALSE(m_Device.m_LiveBuffers.empty());
    RenderBufferManager::Destroy();
    SetGfxDevice(nullptr);
    EXPECT_TRUE(m_Device.m_LiveBuffers.empty());
}

// Devices that write in place keep pools of buffers with update handles, mapped when handed out.
// A pooled buffer too small for the request is passed over; clean-up destroys buffers and handles.
TEST_F(TransientGeometryTest, InPlaceWritingDevicesPoolTheirFrameGeometryBuffers)
{
    InPlaceWritingDevice metal;
    metal.SetRenderer(kGfxRendererMetal);
    EXPECT_TRUE(UsesPooledGeometryBuffers(metal));
    const GeometryBufferRef a = AllocateGeometryBuffer(metal, kGeometryBufferVertex, 100);
    const GeometryBufferRef b = AllocateGeometryBuffer(metal, kGeometryBufferVertex, 100);
    ASSERT_NE(nullptr, a.buffer);
    ASSERT_NE(nullptr, b.buffer);
    // Both are held in the same frame, so the second cannot reuse the first.
    EXPECT_NE(a.buffer, b.buffer);
    EXPECT_EQ(65536u, a.buffer->GetSize());
    EXPECT_EQ(uint32_t(kGfxBufferModeDynamic), a.buffer->GetDesc().mode);
    EXPECT_NE(nullptr, a.handle);
    EXPECT_EQ(static_cast<RecordingGfxBuffer*>(a.buffer)->m_Bytes.data(), a.mapped);
    // The update covers the rounded 65536 bytes, not the 100 requested.
    EXPECT_EQ("BeginBufferUpdate(65536)", metal.m_Calls.back());
    ReleaseFrameGeometryBuffers();

    // The pool received a and then b, and the search starts at the end, so b comes out first.
    EXPECT_EQ(b.buffer, AllocateGeometryBuffer(metal, kGeometryBufferVertex, 100).buffer);
    // 204800 bytes round up to 4 x 65536. Only a, with 65536, is left in the pool, so a new buffer
    // is made.
    const GeometryBufferRef large = AllocateGeometryBuffer(metal, kGeometryBufferVertex, 200 * 1024);
    EXPECT_EQ(262144u, large.buffer->GetSize());
    EXPECT_NE(a.buffer, large.buffer);
    const GeometryBufferRef indices = AllocateGeometryBuffer(metal, kGeometryBufferIndex, 100);
    EXPECT_EQ(2048u, indices.buffer->GetSize());
    // One handle each for a, b, the large buffer and the index buffer; reusing b created none.
    EXPECT_EQ(4, metal.m_LiveHandles);
    // At this point a is pooled and the other three belong to the frame, so the clean-up has to
    // cover both places.
    ReleaseTransientResources(metal);
    EXPECT_TRUE(metal.m_LiveBuffers.empty());
    EXPECT_EQ(0, metal.m_LiveHandles);

    // A device of that kind without update handles gives no buffer.
    RecordingGfxDevice plain;
    plain.SetRenderer(kGfxRendererMetal);
    EXPECT_EQ(kGeometryBufferNone, AllocateGeometryBuffer(plain, kGeometryBufferVertex, 100).kind);
    // The buffer was created before the handle was refused, so an empty list shows that it was
    // deleted again.
    EXPECT_TRUE(plain.m_LiveBuffers.empty());
    // The pools noted this local device when it was first asked for a buffer, so that link is
    // cleared before the device goes out of scope.
    ReleaseTransientResources(plain);
}
