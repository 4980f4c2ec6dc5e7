/*
 * Checks how mesh nodes become few draws, first through the helpers and then through the whole
 * path. The helper tests call layout checks, index copying, range merging and vertex transforms
 * directly and compare with results worked out by hand. The fixture tests build small meshes and
 * nodes, call RenderMeshNodesBatched and read the outcome from a device that keeps its buffers in
 * memory. That device logs world matrices and draws in one event list, and the nodes' own callback
 * adds to the same list, so one comparison shows what was batched, what drew alone and in which
 * order.
 */
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/InstancingTestSupport.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Fills the four fields by hand. The channel does not say which attribute it is: that follows from
// its place in the list it is put in, with 0 for position, 1 normal, 2 tangent, 3 colour and 4 the
// first texture coordinate.
ChannelInfo Channel(uint8_t stream, uint8_t offset, uint8_t format, uint8_t dimension)
{
    ChannelInfo info;
    info.stream = stream;
    info.offset = offset;
    info.format = format;
    info.dimension = dimension;
    return info;
}

TEST(BatchRendering, BatchableLayoutsArePackedFloatsInStreamZero)
{
    // A default ChannelInfo holds the place of an attribute the mesh lacks, so the channels after
    // it keep their attribute index.
    const ChannelInfo none;
    const ChannelInfo position = Channel(0, 0, kChannelFormatFloat, 3);
    const ChannelInfo normal = Channel(0, 12, kChannelFormatFloat, 3);
    const struct
    {
        // An accepted layout has every present channel start where the one before it ends: three
        // floats put the normal at 12, three more put the tangent at 24, and a four-byte colour at
        // 24 puts the texture coordinate at 28. The colour case also shows that a UNorm8 colour is
        // accepted beside float channels.
        std::vector<ChannelInfo> channels;
        bool batchable;
    } cases[] = {
        {{position}, true},
        {{position, normal, Channel(0, 24, kChannelFormatFloat, 4)}, true},
        {{position, normal, none, Channel(0, 24, kChannelFormatUNorm8, 4), Channel(0, 28, kChannelFormatFloat, 2)}, true},
        {{position, none, Channel(0, 12, kChannelFormatFloat, 4)}, true},                // tangent follows position
        {{Channel(0, 0, kChannelFormatFloat16, 4)}, false},                              // half positions
        {{position, Channel(0, 16, kChannelFormatFloat, 3)}, false},                     // a gap
        {{position, Channel(1, 0, kChannelFormatFloat, 3)}, false},                      // another stream
        {{position, none, none, none, Channel(0, 12, kChannelFormatFloat16, 1)}, false}, // 2 bytes of attributes
        {{position, none, none, none, Channel(1, 0, kChannelFormatFloat, 2)}, false},
    };
    for (const auto& c : cases)
    {
        VertexData data;
        // The vertex buffer is not allocated here, so the answer has to come from the channel
        // descriptions alone.
        data.SetStoredChannels(c.channels.data(), int32_t(c.channels.size()), 3, 4);
        EXPECT_EQ(c.batchable, IsBatchableVertexLayout(data)) << "case with " << c.channels.size() << " channels";
    }
}

TEST(BatchRendering, OnlySmallBatchableMeshesBatch)
{
    SharedMeshData* mesh = SharedMeshData::Create(kMemTempAlloc);
    const ChannelInfo position = Channel(0, 0, kChannelFormatFloat, 3);
    // The mesh holds 400 vertices, yet 300 are accepted below: the limit applies to the vertex
    // count passed in, not to the size of the whole mesh.
    mesh->m_VertexData.SetStoredChannels(&position, 1, 3, 400);
    mesh->m_VertexData.AllocateBuffer();
    mesh->m_IndexBuffer.resize_initialized(6, uint8_t(0));
    mesh->m_BatchableVertexLayout = true;
    // Bit masks of wanted channels, named after the number of bits set. Two limits act together:
    // at most 300 vertices, and a bound on vertices times wanted channels that lets 900 pass and
    // stops 1000. The mesh has positions only, so the five-channel refusal shows that wanted
    // channels count even when the mesh lacks them.
    const uint32_t one = 0x1, three = 0x19, five = 0x1F;
    EXPECT_TRUE(CanDynamicBatchSubMesh(*mesh, one, 300, 0));
    EXPECT_FALSE(CanDynamicBatchSubMesh(*mesh, one, 301, 0));
    EXPECT_TRUE(CanDynamicBatchSubMesh(*mesh, three, 300, 0)); // 900 attributes
    EXPECT_FALSE(CanDynamicBatchSubMesh(*mesh, five, 200, 0)); // 1000 attributes
    EXPECT_TRUE(CanDynamicBatchSubMesh(*mesh, 0xF, 200, 0));   // 800 attributes
    EXPECT_FALSE(CanDynamicBatchSubMesh(*mesh, one, 24, 4));   // a base vertex
    // From here one condition is broken at a time and restored before the next, so each refusal
    // has a single cause.
    mesh->m_BatchingBlocked = true;
    EXPECT_FALSE(CanDynamicBatchSubMesh(*mesh, one, 24, 0));
    mesh->m_BatchingBlocked = false;
    mesh->m_BatchableVertexLayout = false;
    EXPECT_FALSE(CanDynamicBatchSubMesh(*mesh, one, 24, 0));
    mesh->m_BatchableVertexLayout = true;
    mesh->m_IndexBuffer.clear();
    EXPECT_FALSE(CanDynamicBatchSubMesh(*mesh, one, 24, 0)); // no CPU indices
    // The checks above are EXPECT and not ASSERT, because a fatal failure would return from the
    // test before this reference is given back.
    mesh->Release();
}

// CopyBatchIndices reads its source as raw bytes with a byte offset, so the 16-bit values are
// copied in the machine's own byte order, two bytes per index.
std::vector<uint8_t> Bytes(const std::vector<uint16_t>& indices)
{
    std::vector<uint8_t> bytes(indices.size() * 2);
    std::memcpy(bytes.data(), indices.data(), bytes.size());
    return bytes;
}

TEST(BatchRendering, IndicesMoveToTheirPlaceInTheBatch)
{
    // Two cubes' worth: the second mesh's indices move up by the first's 24 vertices.
    const std::vector<uint8_t> source = Bytes({0, 1, 2, 2, 3, 0});
    // The filler 0xFFFF differs from every expected index, so an entry that was not written shows
    // up in the comparison.
    std::vector<uint16_t> out(16, 0xFFFF);
    // The arguments after the source are byte offset, index count, first vertex, vertices already
    // in the batch, and whether it is a strip. Each index becomes index minus first vertex plus
    // vertices already there, and the return value tells the caller where the next mesh's indices
    // go.
    EXPECT_EQ(6u, CopyBatchIndices(out.data(), source.data(), 0, 6, 0, 0, false));
    EXPECT_EQ(6u, CopyBatchIndices(out.data() + 6, source.data(), 0, 6, 0, 24, false));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 24, 25, 26, 26, 27, 24}), std::vector<uint16_t>(out.begin(), out.begin() + 12));
    // A byte offset and a first vertex: indices 10..12 of a shared buffer become 0..2.
    const std::vector<uint8_t> shared = Bytes({9, 9, 10, 11, 12});
    // Four bytes skip the two leading 9s, and taking away the first vertex 10 turns 10, 11, 12
    // into 0, 1, 2.
    EXPECT_EQ(3u, CopyBatchIndices(out.data(), shared.data(), 4, 3, 10, 0, false));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), std::vector<uint16_t>(out.begin(), out.begin() + 3));
    // An empty source adds nothing even in strip mode, so no joining indices are written for it.
    EXPECT_EQ(0u, CopyBatchIndices(out.data(), shared.data(), 0, 0, 0, 0, true));
}

TEST(BatchRendering, StripsJoinThroughRepeatedIndices)
{
    const std::vector<uint8_t> five = Bytes({0, 1, 2, 3, 4});
    const std::vector<uint8_t> four = Bytes({0, 1, 2, 3});
    std::vector<uint16_t> out(16, 0xFFFF);
    const uint32_t first = CopyBatchIndices(out.data(), five.data(), 0, 5, 0, 0, true);
    // The second call writes straight after the first one's output, since the join repeats the
    // index that ends the previous strip. The repeats form triangles without area. Triangles in a
    // strip alternate their winding, so the second strip has to start at an even place: five
    // indices, one repeat and two joining indices put its first index at place 8. Without the
    // extra repeat it would start at 7 and its faces would flip. Only the sum of the two counts is
    // checked, not how the calls share the repeats.
    const uint32_t second = CopyBatchIndices(out.data() + first, four.data(), 0, 4, 0, 5, true);
    EXPECT_EQ(12u, first + second);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8}), std::vector<uint16_t>(out.begin(), out.begin() + 12));
}

TEST(BatchRendering, QuadsBecomeTwoTrianglesEach)
{
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint16_t triangles[12] = {};
    // Each quad is split along the diagonal from its first to its third corner, and both halves
    // keep the corner order and so the winding. Four indices become six, so the output needs room
    // for one and a half times the input.
    EXPECT_EQ(12u, ConvertQuadsToTriangles(quads, 8, triangles));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), std::vector<uint16_t>(triangles, triangles + 12));
}

// Records the ranges of each static-batch draw as topology:first:count:firstVertex:vertexCount.
class RangeRecordingDevice : public RecordingGfxDevice
{
public:
    // Element 12 is the x translation of the matrix, enough to tell the nodes' matrices apart in
    // the log.
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t type) override { Log("SetWorldMatrixAndType", matrix[12], type); }
    bool IsShaderActive(int32_t stage) const override { return m_Tessellating && (stage == 4 || stage == 5); }
    // The buffers, strides and declaration are ignored, which is why the test can pass empty
    // streams and a null declaration.
    void DrawBuffersStereoAware(GfxBuffer*, uint32_t, GfxBuffer* const*, const uint32_t*, int32_t, const DrawBuffersRange* ranges, int32_t count,
                                VertexDeclaration*) override
    {
        std::string text;
        for (int32_t i = 0; i < count; ++i)
            text += (i != 0 ? " " : "") + std::to_string(ranges[i].topology) + ":" + std::to_string(ranges[i].firstIndexByte) + ":" +
                    std::to_string(ranges[i].indexCount) + ":" + std::to_string(ranges[i].firstVertex) + ":" + std::to_string(ranges[i].vertexCount);
        Log("Draw", text);
    }
    bool m_Tessellating = false;
};

SubMesh MakeSubMesh(uint32_t firstByte, uint32_t indexCount, uint32_t firstVertex, uint32_t vertexCount, int32_t topology = 0)
{
    SubMesh subMesh;
    subMesh.firstByte = firstByte;
    subMesh.indexCount = indexCount;
    subMesh.firstVertex = firstVertex;
    subMesh.vertexCount = vertexCount;
    subMesh.topology = topology;
    // The triangle-list form gets a start 1000 bytes higher, so a draw shows by its first byte
    // which form was taken. For the quad sub-mesh at byte 300 with 8 indices this gives 1300 and 8
    // / 4 * 6 = 12.
    subMesh.triangleListFirstByte = 1000 + firstByte;
    subMesh.triangleListIndexCount = indexCount / 4 * 6;
    return subMesh;
}

TEST(BatchRendering, StaticBatchRangesMergeWhereTheyTouch)
{
    // Sub-meshes 0 and 1 follow each other; 2 starts after a gap; an index past the last is
    // clamped to it.
    const SubMesh subMeshes[] = {MakeSubMesh(0, 36, 0, 24), MakeSubMesh(72, 36, 24, 24), MakeSubMesh(200, 6, 60, 4), MakeSubMesh(300, 8, 80, 8, 2)};
    const InstancedBatchEntry entries[] = {MakeBatchEntry(0, 0), MakeBatchEntry(1, 1), MakeBatchEntry(2, 2), MakeBatchEntry(3, 9)};
    RangeRecordingDevice device;
    Matrix4x4f world;
    world.SetTranslate(Vector3f(3.0f, 0.0f, 0.0f));
    // Ranges touch when the byte after one is the first byte of the next. 36 two-byte indices end
    // at byte 72, where sub-mesh 1 starts, so the two become 72 indices over 48 vertices. They end
    // at byte 144 and sub-mesh 2 starts at 200, so a new range begins. Entry 3 asks for sub-mesh 9
    // and gets 3.
    DrawStaticBatchRanges(device, world, subMeshes, 4, MeshDrawStreams(), entries, 4, nullptr);
    // The quads draw their triangle-list form without tessellation.
    const std::vector<std::string> expected = {"SetWorldMatrixAndType(3, 0)", "Draw(0:0:72:0:48 0:200:6:60:4 0:1300:12:80:8)"};
    EXPECT_EQ(expected, device.m_Calls);

    device.m_Calls.clear();
    // With tessellation active the quads must stay quads, so the same entry now gives topology 2
    // with its own 8 indices at byte 300. The matrix is set before the draw, so the draw is the
    // last call logged.
    device.m_Tessellating = true;
    DrawStaticBatchRanges(device, world, subMeshes, 4, MeshDrawStreams(), entries + 3, 1, nullptr);
    EXPECT_EQ("Draw(2:300:8:80:8)", device.m_Calls.back());
}
}

namespace
{
// A quarter turn about z: x becomes y.
Matrix4x4f QuarterTurnAboutZ()
{
    // The elements are stored by column: 0 and 1 say where x goes, to (0, 1, 0), and 4 and 5 where
    // y goes, to (-1, 0, 0). The z column stays as it is.
    Matrix4x4f matrix = kMatrix4x4Identity;
    matrix[0] = 0.0f;
    matrix[1] = 1.0f;
    matrix[4] = -1.0f;
    matrix[5] = 0.0f;
    return matrix;
}

TEST(BatchRendering, BatchedVerticesMoveNormalsAndTangentsByTheRotationOnly)
{
    // A quarter turn about z, then a move along x: (1, 0, 0) turns into (0, 1, 0).
    Matrix4x4f matrix = QuarterTurnAboutZ();
    matrix[12] = 5.0f;
    // Position, normal, tangent (w kept) and a colour word.
    float vertex[11] = {1, 0, 0, 1, 0, 0, 1, 0, 0, -1, 0};
    const uint32_t color = 0x11223344;
    std::memcpy(&vertex[10], &color, 4);
    // The stride is 3 + 3 + 4 floats and one colour word, 44 bytes, and mask 0xF names these four
    // channels. The position turns to (0, 1, 0) and moves to (5, 1, 0). Normal and tangent are
    // directions, so they turn to (0, 1, 0) without the 5, and the tangent's w stays -1.
    TransformBatchedVerticesInPlace(reinterpret_cast<uint8_t*>(vertex), matrix, 1, sizeof(vertex), 0xF);
    const float expected[10] = {5, 1, 0, 0, 1, 0, 0, 1, 0, -1};
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(expected[i], vertex[i]) << i;
    uint32_t kept = 0;
    std::memcpy(&kept, &vertex[10], 4);
    EXPECT_EQ(color, kept);

    // Without a normal the tangent follows the position directly.
    float noNormal[7] = {0, 0, 0, 1, 0, 0, 1};
    // Mask 0x5 is position and tangent, so the tangent is looked for at float 3 instead of 6. The
    // position at the origin ends at 5 and shows the move, while the tangent only turns.
    TransformBatchedVerticesInPlace(reinterpret_cast<uint8_t*>(noNormal), matrix, 1, sizeof(noNormal), 0x5);
    EXPECT_FLOAT_EQ(5.0f, noNormal[0]);
    EXPECT_FLOAT_EQ(0.0f, noNormal[3]);
    EXPECT_FLOAT_EQ(1.0f, noNormal[4]);
}
}

// Render-node batching on a device whose buffers live in memory: what each draw reads back from
// its index and vertex buffers, and which nodes drew alone under which world matrix.
namespace
{
// Events pile up over a test, but the indices, vertices, ranges and layout describe the latest
// non-instanced draw only. A test that wants details of one draw has to make it the last.
class NodeBatchDevice : public ObservingGfxDevice
{
public:
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t) override
    {
        // The caller writes directly into the buffer's bytes, so the pointer holds only while that
        // vector is not resized. Ending a write then has nothing left to do.
        return static_cast<RecordingGfxBuffer*>(buffer)->m_Bytes.data() + offset;
    }
    void EndBufferWrite(GfxBuffer*, uint32_t) override {}
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t type) override
    {
        m_Events.push_back("World(" + std::to_string(int(matrix[12])) + ", " + std::to_string(type) + ")");
    }
    void DrawBuffersStereoAware(GfxBuffer* indexBuffer, uint32_t, GfxBuffer* const* vertexBuffers, const uint32_t* strides, int32_t,
                                const DrawBuffersRange* ranges, int32_t count, VertexDeclaration* declaration) override
    {
        const DrawBuffersRange& range = ranges[0];
        // A non-zero instance count marks an instanced draw. It is logged and left at once, so its
        // buffers are not read and the details of an earlier plain draw stay in place.
        if (range.instanceCount != 0)
        {
            m_Events.push_back("Instanced(" + std::to_string(range.instanceCount) + ", " + std::to_string(range.indexCount) + ")");
            return;
        }
        m_Events.push_back("Draw");
        m_Topology = range.topology;
        m_Stride = strides[0];
        m_VertexCount = range.vertexCount;
        m_Ranges.clear();
        for (int32_t i = 0; i < count; ++i)
            m_Ranges.push_back(std::to_string(ranges[i].firstIndexByte) + ":" + std::to_string(ranges[i].indexCount));
        // The layout is found by comparing declaration pointers. If none matches, m_Layout keeps
        // what the draw before left in it.
        for (const std::unique_ptr<RecordingVertexDeclaration>& own : m_Declarations)
            if (own.get() == declaration)
                m_Layout = own->m_Layout;
        // The bytes the range reads, where the buffers hold them.
        const std::vector<uint8_t>& indexBytes = static_cast<RecordingGfxBuffer*>(indexBuffer)->m_Bytes;
        const std::vector<uint8_t>& vertexBytes = static_cast<RecordingGfxBuffer*>(vertexBuffers[0])->m_Bytes;
        // Batch indices count from the batch's own first vertex, and baseVertex says where that
        // vertex lies in the shared transient buffer. Starting the copy there makes vertex 0 in
        // the tests the first vertex of the batch.
        const size_t vertexStart = size_t(range.baseVertex) * m_Stride, vertexSize = size_t(range.vertexCount) * m_Stride;
        // A range that reaches past the end of a buffer is not copied: the indices then read as
        // zeros, and the vertices stay as they were.
        m_Indices.assign(range.indexCount, 0);
        if (range.firstIndexByte + 2 * size_t(range.indexCount) <= indexBytes.size())
            std::memcpy(m_Indices.data(), indexBytes.data() + range.firstIndexByte, 2 * size_t(range.indexCount));
        if (vertexStart + vertexSize <= vertexBytes.size())
            m_Vertices.assign(vertexBytes.begin() + long(vertexStart), vertexBytes.begin() + long(vertexStart + vertexSize));
    }
    // Reads through memcpy because a field may lie at any byte. There is no bounds check, so the
    // vertex must be below m_VertexCount: vertex 29 at offset 16 with stride 24 reads from byte
    // 712.
    template<typename T>
    T VertexValue(uint32_t vertex, uint32_t offset) const
    {
        T value;
        std::memcpy(&value, m_Vertices.data() + size_t(vertex) * m_Stride + offset, sizeof(T));
        return value;
    }

    std::vector<std::string> m_Events;
    std::vector<uint16_t> m_Indices;
    std::vector<uint8_t> m_Vertices;
    std::vector<std::string> m_Ranges;
    VertexChannelsInfo m_Layout;
    uint32_t m_Topology = 0, m_Stride = 0, m_VertexCount = 0;
};

// The node callback is a plain function that is not handed the device, so it reaches the event
// list through this pointer. SetUp points it at the current device and TearDown clears it.
std::vector<std::string>* s_Events = nullptr;

void DrawAloneForTest(const RenderNode*, uint32_t nodeIndex, uint32_t channels, int32_t subMesh)
{
    s_Events->push_back("Alone(" + std::to_string(nodeIndex) + ", " + std::to_string(channels) + ", " + std::to_string(subMesh) + ")");
}

// A mesh with positions (x = vertex number, y = 1) and, when asked, a first texture coordinate
// (u = vertex number), or with position, normal (0, 0, 1) and tangent (1, 0, 0, 1); one sub-mesh
// of the given indices and topology.
struct TestMesh
{
    // Holds the reference that TearDown releases. The record below stores the same pointer without
    // a reference of its own taken here, and nodes point at the record, so a TestMesh must stay at
    // its address while nodes use it.
    SharedMeshData* data = nullptr;
    MeshRenderNodeData record{};
};

// A test calls NewMesh, then AddNode for each node, then Render. Nodes and entries may be changed
// between the last two steps, which is how tests set batch ids, matrices and sub-meshes. Meshes
// live until TearDown even when a test clears its nodes and starts another case.
class NodeBatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeJobSystem();
        SetGfxDevice(&m_Device);
        s_Events = &m_Device.m_Events;
        m_VertexBuffer = m_Device.CreateBuffer(GfxBufferDesc());
    }
    void TearDown() override
    {
        // The order matters: geometry jobs read mesh vertices and write into device buffers, so
        // they must end before the meshes are released. Transient resources go while the device is
        // still set, and the job system stops last, when no work is left for it.
        GetGeometryJobTasks().EndAllGeometryJobs(m_Device);
        ReleaseTransientResources(m_Device);
        for (TestMesh* mesh : m_Meshes)
        {
            mesh->data->Release();
            delete mesh;
        }
        SetGfxDevice(nullptr);
        s_Events = nullptr;
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
    enum Extra
    {
        kPositionOnly,
        kTexCoord,
        kNormalAndTangent,
    };
    TestMesh& NewMesh(uint32_t vertexCount, const std::vector<uint16_t>& indices, int32_t topology, Extra extra = kPositionOnly)
    {
        TestMesh* mesh = new TestMesh;
        m_Meshes.push_back(mesh);
        mesh->data = SharedMeshData::Create(kMemTempAlloc);
        // The list reaches just to the highest attribute used: five entries for the texture
        // coordinate at index 4, three for the tangent at index 2. Entries not filled below stay
        // default and count as absent.
        std::vector<ChannelInfo> channels(extra == kTexCoord ? 5 : extra == kNormalAndTangent ? 3 : 1);
        channels[0] = Channel(0, 0, kChannelFormatFloat, 3);
        if (extra == kTexCoord)
            channels[4] = Channel(0, 12, kChannelFormatFloat, 2);
        if (extra == kNormalAndTangent)
        {
            channels[1] = Channel(0, 12, kChannelFormatFloat, 3);
            channels[2] = Channel(0, 24, kChannelFormatFloat, 4);
        }
        VertexData& vertexData = mesh->data->m_VertexData;
        vertexData.SetStoredChannels(channels.data(), int32_t(channels.size()), 3, vertexCount);
        vertexData.AllocateBuffer();
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            // One array serves all three layouts, and the stride of 12, 20 or 40 bytes decides how
            // much is copied. Floats 3 and 4 are the texture coordinate (v, 0.5) or the first two
            // parts of the normal; float 5 completes the normal (0, 0, 1), and the last four are
            // the tangent.
            const float values[10] = {float(v), 1.0f, 0.0f, extra == kTexCoord ? float(v) : 0.0f, extra == kTexCoord ? 0.5f : 0.0f, 1, 1, 0, 0, 1};
            std::memcpy(vertexData.GetDataPtr() + size_t(v) * vertexData.GetStream(0).stride, values, vertexData.GetStream(0).stride);
        }
        mesh->data->m_IndexBuffer.resize_uninitialized(indices.size() * 2);
        std::memcpy(mesh->data->m_IndexBuffer.data(), indices.data(), indices.size() * 2);
        SubMesh subMesh;
        subMesh.indexCount = uint32_t(indices.size());
        subMesh.topology = topology;
        subMesh.vertexCount = vertexCount;
        mesh->data->m_SubMeshes.push_back(subMesh);
        // Set from the real layout, because the batching test reads this flag and not the
        // channels.
        mesh->data->m_BatchableVertexLayout = IsBatchableVertexLayout(vertexData);
        mesh->record.meshData = mesh->data;
        mesh->record.streams.vertexBuffers[0] = m_VertexBuffer;
        mesh->record.streams.vertexBufferCount = 1;
        return *mesh;
    }
    // A node of the mesh at x = translation.
    void AddNode(TestMesh& mesh, float translation, uint32_t transformType = 0)
    {
        RenderNode node;
        // Tests set only a few fields. Zeroing the rest leaves nodes with a
        // staticBatchSubMeshCount of 0 unless a test makes them static.
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        node.worldMatrix.SetTranslate(Vector3f(translation, 0.0f, 0.0f));
        node.transformType = transformType;
        node.customData = &mesh.record;
        node.executeCallback = &DrawAloneForTest;
        // The entry is made before the node is pushed, so the current size is the index this node
        // is about to get.
        m_Entries.push_back(MakeBatchEntry(uint32_t(m_Nodes.size()), 0));
        m_Nodes.push_back(node);
    }
    void Render(uint32_t channels, bool dynamicBatching = true)
    {
        // Value initialisation leaves the instancing pointer null, so tests that go through Render
        // take the static, dynamic or single path.
        RenderNodeBatch batch{};
        batch.entries = m_Entries.data();
        batch.count = int32_t(m_Entries.size());
        batch.dynamicBatching = dynamicBatching;
        RenderMeshNodesBatched(m_Nodes.data(), batch, channels);
    }

    NodeBatchDevice m_Device;
    GfxBuffer* m_VertexBuffer = nullptr;
    std::vector<TestMesh*> m_Meshes;
    std::vector<RenderNode> m_Nodes;
    std::vector<InstancedBatchEntry> m_Entries;
};

std::vector<uint16_t> CubeIndices()
{
    // Four vertices per face and two triangles sharing corners 0 and 2 give 24 vertices and 36
    // indices; face 1 is 4, 5, 6, 4, 6, 7.
    std::vector<uint16_t> indices;
    for (uint16_t face = 0; face < 6; ++face)
        for (uint16_t corner : {0, 1, 2, 0, 2, 3})
            indices.push_back(uint16_t(face * 4 + corner));
    return indices;
}

// Two cubes of one material: one draw of 48 vertices and 72 indices under the identity matrix, the
// second cube's indices 24 up and its vertices moved by its own matrix. The pass wants position,
// colour and the first texture coordinates of meshes without colour: the batch fills colour white
// between the position and the copied coordinates.
TEST_F(NodeBatchTest, TwoSmallCubesFormOneDynamicBatch)
{
    TestMesh& cube = NewMesh(24, CubeIndices(), 0, kTexCoord);
    AddNode(cube, 10.0f);
    AddNode(cube, 20.0f);
    Render(0x19);
    ASSERT_EQ((std::vector<std::string>{"World(0, 0)", "Draw"}), m_Device.m_Events);
    EXPECT_EQ(uint32_t(kPrimitiveTriangles), m_Device.m_Topology);
    ASSERT_EQ(72u, m_Device.m_Indices.size());
    EXPECT_EQ(48u, m_Device.m_VertexCount);
    for (size_t i = 0; i < 36; ++i)
    {
        EXPECT_EQ(CubeIndices()[i], m_Device.m_Indices[i]) << i;
        EXPECT_EQ(CubeIndices()[i] + 24, m_Device.m_Indices[36 + i]) << i;
    }
    // 12 bytes of position, 4 of colour and 8 of texture coordinate. The source vertex has 20
    // bytes with the coordinate at 12, so the copy has to move it to 16 to make room for the
    // colour.
    ASSERT_EQ(24u, m_Device.m_Stride);
    EXPECT_EQ(12, m_Device.m_Layout.channels[kVertexAttrColor].offset);
    EXPECT_EQ(kChannelFormatUNorm8, m_Device.m_Layout.channels[kVertexAttrColor].format);
    EXPECT_EQ(16, m_Device.m_Layout.channels[kVertexAttrTexCoord0].offset);
    EXPECT_FLOAT_EQ(10.0f + 5.0f, m_Device.VertexValue<float>(5, 0));
    EXPECT_FLOAT_EQ(20.0f + 5.0f, m_Device.VertexValue<float>(24 + 5, 0));
    EXPECT_EQ(0xFFFFFFFFu, m_Device.VertexValue<uint32_t>(29, 12));
    EXPECT_FLOAT_EQ(5.0f, m_Device.VertexValue<float>(29, 16));
    EXPECT_FLOAT_EQ(0.5f, m_Device.VertexValue<float>(29, 20));
}

// Quads are batched as triangles (8 quad indices give 12); strips of 5 and 4 indices join into
// 12: the first strip, its last index repeated, the two joining indices, the second strip.
TEST_F(NodeBatchTest, QuadsBatchAsTrianglesAndStripsJoin)
{
    const struct
    {
        int32_t topology;
        std::vector<std::vector<uint16_t>> meshes;
        uint32_t drawnTopology;
        std::vector<uint16_t> indices;
    } cases[] = {
        {kPrimitiveQuads, {{0, 1, 2, 3}, {0, 1, 2, 3}}, kPrimitiveTriangles, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {kPrimitiveTriangleStrip, {{0, 1, 2, 3, 4}, {0, 1, 2, 3}}, kPrimitiveTriangleStrip, {0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8}},
    };
    for (const auto& c : cases)
    {
        // The device and its transient buffers carry over from case to case, so only the node
        // lists and the event log start afresh.
        m_Nodes.clear();
        m_Entries.clear();
        m_Device.m_Events.clear();
        // Each node gets a mesh of its own, so the batch joins different meshes. The second one's
        // indices move up by the first one's vertex count: 4 for the quads, 5 for the strips.
        for (const std::vector<uint16_t>& indices : c.meshes)
            AddNode(NewMesh(uint32_t(indices.size()), indices, c.topology), 0.0f);
        Render(0x1);
        EXPECT_EQ((std::vector<std::string>{"World(0, 0)", "Draw"}), m_Device.m_Events) << c.topology;
        EXPECT_EQ(c.drawnTopology, m_Device.m_Topology);
        EXPECT_EQ(c.indices, m_Device.m_Indices) << c.topology;
    }
}

// Nodes that cannot join a dynamic batch draw alone, each under its own matrix and transform
// type: a single node, meshes of 301 vertices, 200 vertices with five wanted channels (1000
// attributes), a node with one negative scale axis beside a plain one, and batching switched off.
TEST_F(NodeBatchTest, NodesThatCannotBatchDrawAloneWithTheirOwnMatrix)
{
    const std::vector<uint16_t> triangle = {0, 1, 2};
    const struct
    {
        const char* name;
        uint32_t vertices;
        int32_t nodes;
        uint32_t secondType;
        uint32_t channels;
        bool dynamicBatching;
    } cases[] = {
        {"single", 3, 1, 0, 0x1, true},
        {"301 vertices", 301, 2, 0, 0x1, true},
        {"1000 attributes", 200, 2, 0, 0x1F, true},
        {"negative scale", 3, 2, 4, 0x1, true},
        {"batching off", 3, 2, 0, 0x1, false},
    };
    for (const auto& c : cases)
    {
        m_Nodes.clear();
        m_Entries.clear();
        m_Device.m_Events.clear();
        // The mesh has three indices whatever its vertex count, so the refusals of the larger
        // cases come from their vertices and channels, not from the amount of index data.
        TestMesh& mesh = NewMesh(c.vertices, triangle, 0);
        AddNode(mesh, 1.0f);
        if (c.nodes == 2)
            AddNode(mesh, 2.0f, c.secondType);
        Render(c.channels, c.dynamicBatching);
        // The world matrix has to be set before the callback runs, as the callback draws with
        // whatever matrix is current. The channel mask is passed on unchanged and shows in
        // decimal, 0x1F as 31.
        std::vector<std::string> expected = {"World(1, 0)", "Alone(0, " + std::to_string(c.channels) + ", 0)"};
        if (c.nodes == 2)
            expected.insert(expected.end(), {"World(2, " + std::to_string(c.secondType) + ")", "Alone(1, " + std::to_string(c.channels) + ", 0)"});
        EXPECT_EQ(expected, m_Device.m_Events) << c.name;
    }
}

// An instanced pass hands the list to the instancing batcher: one instanced draw per run of one
// geometry, with that node's sub-mesh range; another geometry starts another draw.
TEST_F(NodeBatchTest, AnInstancedPassDrawsEachGeometryOnceInstanced)
{
    // These limits live outside the fixture, so the test sets them back to zero at its end to keep
    // instancing from reaching the tests after it.
    SetInstancingLimits(kInstancingSupported | kInstancingConstantBuffers | kInstancingPaddedCount, 65536, 0xFFFFFFFFu);
    InstancingProps props;
    GpuProgramParameters parameters;
    AddTestInstancedBuffer(parameters, "VuzadInstancing", 0, 16, 2, {{"_Color", 0, 1, 4, 0}});
    const GpuProgramParameters* stages[6] = {nullptr, &parameters, nullptr, nullptr, nullptr, nullptr};
    props.Initialize(stages);
    // A layout of its own among the interned formats.
    VertexChannelsInfo layout;
    layout.channels[kVertexAttrPosition] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kVertexAttrTexCoord0 + 6] = {0, 12, kChannelFormatFloat, 1};
    TestMesh& small = NewMesh(3, {0, 1, 2}, 0);
    TestMesh& large = NewMesh(6, {0, 1, 2, 3, 4, 5}, 0);
    for (TestMesh* mesh : {&small, &large})
    {
        mesh->record.format = GetMeshVertexFormatManager().GetOrCreateFormat(layout);
        // The device returns from an instanced draw before it reads any bytes, so the vertex
        // buffer can stand in as index buffer here.
        mesh->record.streams.indexBuffer = m_VertexBuffer;
    }
    AddNode(small, 0.0f);
    AddNode(small, 1.0f);
    AddNode(large, 2.0f);
    // Neighbours with the same id form one run. Nodes 0 and 1 give two instances of 3 indices, and
    // node 2 with another id gives one instance of 6.
    m_Nodes[0].geometryBatchID = m_Nodes[1].geometryBatchID = 1;
    m_Nodes[2].geometryBatchID = 2;
    RenderNodeBatch batch{};
    batch.entries = m_Entries.data();
    batch.count = 3;
    batch.instancing = &props;
    RenderMeshNodesBatched(m_Nodes.data(), batch, 0x1);
    std::vector<std::string> draws;
    // Keeps the events that begin with Instanced. Whatever matrices are set on the way is not part
    // of this check.
    for (const std::string& event : m_Device.m_Events)
        if (event.rfind("Instanced", 0) == 0)
            draws.push_back(event);
    EXPECT_EQ((std::vector<std::string>{"Instanced(2, 3)", "Instanced(1, 6)"}), draws);
    SetInstancingLimits(0, 0, 0xFFFFFFFFu);
}

// Statically batched nodes of one combined mesh under one matrix draw once: sub-meshes whose
// index ranges follow each other merge into one range, a gap starts a second range in the same
// draw. A node of another combined mesh draws on its own.
TEST_F(NodeBatchTest, StaticNodesOfOneCombinedMeshDrawOnceWithMergedRanges)
{
    std::vector<uint16_t> indices(12);
    for (uint16_t i = 0; i < 12; ++i)
        indices[i] = i;
    TestMesh& combined = NewMesh(12, indices, 0);
    combined.data->m_SubMeshes.clear();
    // Three two-byte indices take 6 bytes, so the first sub-mesh ends at 6 where the second
    // starts. The second ends at 12 and the third starts at 18, which leaves the gap. Halving the
    // byte offset gives the first vertex, as index i has the value i.
    for (uint32_t firstByte : {0u, 6u, 18u})
    {
        SubMesh subMesh;
        subMesh.firstByte = firstByte;
        subMesh.indexCount = 3;
        subMesh.firstVertex = firstByte / 2;
        subMesh.vertexCount = 3;
        combined.data->m_SubMeshes.push_back(subMesh);
    }
    // A layout of its own among the interned formats.
    VertexChannelsInfo layout;
    layout.channels[kVertexAttrPosition] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kVertexAttrTexCoord0 + 5] = {0, 12, kChannelFormatFloat, 1};
    combined.record.format = GetMeshVertexFormatManager().GetOrCreateFormat(layout);
    GfxBufferDesc indexDesc;
    indexDesc.size = 24;
    combined.record.streams.indexBuffer = m_Device.CreateBuffer(indexDesc);
    for (uint16_t k = 0; k < 4; ++k)
    {
        AddNode(combined, 3.0f);
        m_Nodes.back().staticBatchFirstSubMesh = uint16_t(k % 3);
        m_Nodes.back().staticBatchSubMeshCount = 1;
        // All four nodes use the same TestMesh, so the id alone makes the fourth count as another
        // combined mesh and keeps it out of the draw. Alone in its run, it still goes through the
        // static path and logs Draw, not Alone.
        m_Nodes.back().geometryBatchID = k < 3 ? 7 : 8;
        // AddNode wrote sub-mesh 0 into the entry. The draw takes its sub-mesh from here, so it
        // has to be changed along with the node's own field.
        m_Entries.back().words[1] = k % 3;
    }
    Render(0x1);
    EXPECT_EQ((std::vector<std::string>{"World(3, 0)", "Draw", "World(3, 0)", "Draw"}), m_Device.m_Events);
    EXPECT_EQ((std::vector<std::string>{"0:3"}), m_Device.m_Ranges) << "the last draw: the other mesh's node";
    // The device keeps the ranges of the last draw only, so the fourth node is dropped and the
    // rest drawn again to see the merged ranges: 3 + 3 indices from byte 0, then 3 from byte 18.
    m_Nodes.pop_back();
    m_Entries.pop_back();
    m_Device.m_Events.clear();
    Render(0x1);
    EXPECT_EQ((std::vector<std::string>{"World(3, 0)", "Draw"}), m_Device.m_Events);
    EXPECT_EQ((std::vector<std::string>{"0:6", "18:3"}), m_Device.m_Ranges);
}

// A mesh whose sub-mesh reaches past its index data adds nothing to the batch it is in.
TEST_F(NodeBatchTest, ASubMeshOutsideItsIndexDataAddsNothingToTheBatch)
{
    TestMesh& cube = NewMesh(24, CubeIndices(), 0);
    TestMesh& broken = NewMesh(24, CubeIndices(), 0);
    // The 36 indices fill all 72 bytes, so a start at byte 2 would end at 74, two bytes past the
    // data.
    broken.data->m_SubMeshes[0].firstByte = 2;
    AddNode(cube, 10.0f);
    AddNode(broken, 20.0f);
    AddNode(cube, 30.0f);
    Render(0x1);
    ASSERT_EQ((std::vector<std::string>{"World(0, 0)", "Draw"}), m_Device.m_Events);
    ASSERT_EQ(72u, m_Device.m_Indices.size());
    EXPECT_EQ(48u, m_Device.m_VertexCount);
    // Vertex 24 is the first vertex of the third node, at x = 0 + 30. The skipped node leaves no
    // hole: neither its 24 vertices nor its 36 indices take up space between the two good cubes.
    EXPECT_FLOAT_EQ(30.0f, m_Device.VertexValue<float>(24, 0));
}

// Normals and tangents turn with the node: a tangent behind a normal the pass does not want is
// read past it, and a wanted normal the mesh lacks is generated along the turned z axis.
TEST_F(NodeBatchTest, TangentsTurnWithTheNodeAndMissingNormalsAreGenerated)
{
    const Matrix4x4f turn = QuarterTurnAboutZ();
    const struct
    {
        // Strides count the wanted channels only: position and tangent take 12 + 16 = 28 bytes,
        // and with the normal between them 40. In the first case the tangent is read at source
        // offset 24 but written at 12.
        Extra extra;
        uint32_t channels;
        uint32_t stride;
        uint32_t tangentOffset;
    } cases[] = {
        {kNormalAndTangent, 0x5, 28, 12}, // the source normal skipped
        {kPositionOnly, 0x7, 40, 24},     // normal and tangent generated
    };
    for (const auto& c : cases)
    {
        m_Nodes.clear();
        m_Entries.clear();
        m_Device.m_Events.clear();
        TestMesh& mesh = NewMesh(3, {0, 1, 2}, 0, c.extra);
        AddNode(mesh, 0.0f);
        AddNode(mesh, 0.0f);
        for (RenderNode& node : m_Nodes)
            node.worldMatrix = turn;
        Render(c.channels);
        ASSERT_EQ((std::vector<std::string>{"World(0, 0)", "Draw"}), m_Device.m_Events) << c.channels;
        ASSERT_EQ(c.stride, m_Device.m_Stride);
        EXPECT_EQ(c.tangentOffset, m_Device.m_Layout.channels[kVertexAttrTangent].offset);
        // Vertex 4 is vertex 1 of the second node, as each mesh has three. Both cases expect the
        // same tangent: the stored (1, 0, 0, 1) turned to (0, 1, 0, 1), and the generated one
        // lying along the node's turned x axis with w = 1.
        for (uint32_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ((std::vector<float>{0, 1, 0, 1})[k], m_Device.VertexValue<float>(4, c.tangentOffset + 4 * k)) << c.channels << " " << k;
        // Position (1, 1, 0) of vertex 1 turned to (-1, 1, 0).
        EXPECT_FLOAT_EQ(-1.0f, m_Device.VertexValue<float>(4, 0));
        if ((c.channels & 2) != 0)
        {
            // Offset 20 is the z of the normal, which starts at 12. A turn about z leaves that
            // axis alone, so it stays 1.
            EXPECT_FLOAT_EQ(1.0f, m_Device.VertexValue<float>(4, 20)) << "generated normal (0, 0, 1)";
        }
    }
}
}
