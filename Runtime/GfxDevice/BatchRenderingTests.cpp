#include "Runtime/GfxDevice/BatchRendering.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

namespace
{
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
    const ChannelInfo none;
    const ChannelInfo position = Channel(0, 0, kChannelFormatFloat, 3);
    const ChannelInfo normal = Channel(0, 12, kChannelFormatFloat, 3);
    const struct
    {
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
        data.SetStoredChannels(c.channels.data(), int32_t(c.channels.size()), 3, 4);
        EXPECT_EQ(c.batchable, IsBatchableVertexLayout(data)) << "case with " << c.channels.size() << " channels";
    }
}

TEST(BatchRendering, OnlySmallBatchableMeshesBatch)
{
    SharedMeshData* mesh = SharedMeshData::Create(kMemTempAlloc);
    const ChannelInfo position = Channel(0, 0, kChannelFormatFloat, 3);
    mesh->m_VertexData.SetStoredChannels(&position, 1, 3, 400);
    mesh->m_VertexData.AllocateBuffer();
    mesh->m_IndexBuffer.resize_initialized(6, uint8_t(0));
    mesh->m_BatchableVertexLayout = true;
    const uint32_t one = 0x1, three = 0x19, five = 0x1F;
    EXPECT_TRUE(CanDynamicBatchSubMesh(*mesh, one, 300, 0));
    EXPECT_FALSE(CanDynamicBatchSubMesh(*mesh, one, 301, 0));
    EXPECT_TRUE(CanDynamicBatchSubMesh(*mesh, three, 300, 0)); // 900 attributes
    EXPECT_FALSE(CanDynamicBatchSubMesh(*mesh, five, 200, 0)); // 1000 attributes
    EXPECT_TRUE(CanDynamicBatchSubMesh(*mesh, 0xF, 200, 0));   // 800 attributes
    EXPECT_FALSE(CanDynamicBatchSubMesh(*mesh, one, 24, 4));   // a base vertex
    mesh->m_BatchingBlocked = true;
    EXPECT_FALSE(CanDynamicBatchSubMesh(*mesh, one, 24, 0));
    mesh->m_BatchingBlocked = false;
    mesh->m_BatchableVertexLayout = false;
    EXPECT_FALSE(CanDynamicBatchSubMesh(*mesh, one, 24, 0));
    mesh->m_BatchableVertexLayout = true;
    mesh->m_IndexBuffer.clear();
    EXPECT_FALSE(CanDynamicBatchSubMesh(*mesh, one, 24, 0)); // no CPU indices
    mesh->Release();
}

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
    std::vector<uint16_t> out(16, 0xFFFF);
    EXPECT_EQ(6u, CopyBatchIndices(out.data(), source.data(), 0, 6, 0, 0, false));
    EXPECT_EQ(6u, CopyBatchIndices(out.data() + 6, source.data(), 0, 6, 0, 24, false));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 24, 25, 26, 26, 27, 24}), std::vector<uint16_t>(out.begin(), out.begin() + 12));
    // A byte offset and a first vertex: indices 10..12 of a shared buffer become 0..2.
    const std::vector<uint8_t> shared = Bytes({9, 9, 10, 11, 12});
    EXPECT_EQ(3u, CopyBatchIndices(out.data(), shared.data(), 4, 3, 10, 0, false));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), std::vector<uint16_t>(out.begin(), out.begin() + 3));
    EXPECT_EQ(0u, CopyBatchIndices(out.data(), shared.data(), 0, 0, 0, 0, true));
}

TEST(BatchRendering, StripsJoinThroughRepeatedIndices)
{
    const std::vector<uint8_t> five = Bytes({0, 1, 2, 3, 4});
    const std::vector<uint8_t> four = Bytes({0, 1, 2, 3});
    std::vector<uint16_t> out(16, 0xFFFF);
    const uint32_t first = CopyBatchIndices(out.data(), five.data(), 0, 5, 0, 0, true);
    const uint32_t second = CopyBatchIndices(out.data() + first, four.data(), 0, 4, 0, 5, true);
    EXPECT_EQ(12u, first + second);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8}), std::vector<uint16_t>(out.begin(), out.begin() + 12));
}

TEST(BatchRendering, QuadsBecomeTwoTrianglesEach)
{
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint16_t triangles[12] = {};
    EXPECT_EQ(12u, ConvertQuadsToTriangles(quads, 8, triangles));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), std::vector<uint16_t>(triangles, triangles + 12));
}

// Records the ranges of each static-batch draw as topology:first:count:firstVertex:vertexCount.
class RangeRecordingDevice : public RecordingGfxDevice
{
public:
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t type) override { Log("SetWorldMatrixAndType", matrix[12], type); }
    bool IsShaderActive(int32_t stage) const override { return m_Tessellating && (stage == 4 || stage == 5); }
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
    subMesh.triangleListFirstByte = 1000 + firstByte;
    subMesh.triangleListIndexCount = indexCount / 4 * 6;
    return subMesh;
}

TEST(BatchRendering, StaticBatchRangesMergeWhereTheyTouch)
{
    // Sub-meshes 0 and 1 follow each other; 2 starts after a gap.
    const SubMesh subMeshes[] = {MakeSubMesh(0, 36, 0, 24), MakeSubMesh(72, 36, 24, 24), MakeSubMesh(200, 6, 60, 4), MakeSubMesh(300, 8, 80, 8, 2)};
    std::vector<RenderNode> nodes(4);
    for (uint16_t i = 0; i < 4; ++i)
    {
        std::memset(static_cast<void*>(&nodes[i]), 0, sizeof(RenderNode));
        nodes[i].staticBatchFirstSubMesh = i;
        nodes[i].staticBatchSubMeshCount = 1;
    }
    const BatchNodeEntry entries[] = {{0, 0}, {1, 0}, {2, 5}, {3, 0}};
    RangeRecordingDevice device;
    Matrix4x4f world;
    world.SetTranslate(Vector3f(3.0f, 0.0f, 0.0f));
    DrawStaticBatchRanges(device, world, subMeshes, 4, BatchVertexStreams(), nodes.data(), entries, 4, nullptr);
    // The quads draw their triangle-list form without tessellation.
    const std::vector<std::string> expected = {"SetWorldMatrixAndType(3, 0)", "Draw(0:0:72:0:48 0:200:6:60:4 0:1300:12:80:8)"};
    EXPECT_EQ(expected, device.m_Calls);

    device.m_Calls.clear();
    device.m_Tessellating = true;
    DrawStaticBatchRanges(device, world, subMeshes, 4, BatchVertexStreams(), nodes.data(), entries + 3, 1, nullptr);
    EXPECT_EQ("Draw(2:300:8:80:8)", device.m_Calls.back());
}
}

namespace
{
TEST(BatchRendering, BatchedVerticesMoveNormalsAndTangentsByTheRotationOnly)
{
    // A quarter turn about z, then a move along x: (1, 0, 0) turns into (0, 1, 0).
    Matrix4x4f matrix = kMatrix4x4Identity;
    matrix[0] = 0.0f;
    matrix[1] = 1.0f;
    matrix[4] = -1.0f;
    matrix[5] = 0.0f;
    matrix[12] = 5.0f;
    // Position, normal, tangent (w kept) and a colour word.
    float vertex[11] = {1, 0, 0, 1, 0, 0, 1, 0, 0, -1, 0};
    const uint32_t color = 0x11223344;
    std::memcpy(&vertex[10], &color, 4);
    TransformBatchedVerticesInPlace(reinterpret_cast<uint8_t*>(vertex), matrix, 1, sizeof(vertex), 0xF);
    const float expected[10] = {5, 1, 0, 0, 1, 0, 0, 1, 0, -1};
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(expected[i], vertex[i]) << i;
    uint32_t kept = 0;
    std::memcpy(&kept, &vertex[10], 4);
    EXPECT_EQ(color, kept);

    // Without a normal the tangent follows the position directly.
    float noNormal[7] = {0, 0, 0, 1, 0, 0, 1};
    TransformBatchedVerticesInPlace(reinterpret_cast<uint8_t*>(noNormal), matrix, 1, sizeof(noNormal), 0x5);
    EXPECT_FLOAT_EQ(5.0f, noNormal[0]);
    EXPECT_FLOAT_EQ(0.0f, noNormal[3]);
    EXPECT_FLOAT_EQ(1.0f, noNormal[4]);
}
}
