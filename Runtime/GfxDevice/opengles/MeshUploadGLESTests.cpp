// Meshes uploaded through the OpenGL ES device and their buffers read back: index data with the
// triangle-list copies of quads and strips, vertex streams, refused bounds, CPU data dropped after
// upload, re-upload after release, in-place updates of buffers rewritten often, draw stream lists.
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Gives each test the GL device as the global one and owns the meshes that Make creates, so a test
// may use its references until TearDown.
class MeshUploadGLESTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        // CreateMesh and UploadMeshData take no device argument, so the fixture's device has to be
        // the global one before a test uploads.
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // The meshes go first, while the device that holds their GPU buffers is still set.
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        SetGfxDevice(nullptr);
        GfxDeviceGLESTest::TearDown();
    }
    // A mesh of n vertices at (i, 2i, 0), not yet uploaded.
    Mesh& Make(uint32_t n)
    {
        Mesh* mesh = VZ_NEW(Mesh, kMemBaseObject)(kMemBaseObject);
        mesh->AllocateAndRegisterInstanceID();
        mesh->SetName("Uploaded");
        // The list holds pointers, so references handed out earlier stay valid when it grows.
        m_Meshes.push_back(mesh);
        std::vector<Vector3f> positions;
        for (uint32_t i = 0; i < n; ++i)
            positions.push_back(Vector3f(float(i), float(2 * i), 0.0f));
        mesh->SetVertices(positions.data(), n);
        return *mesh;
    }
    // Copies a buffer's bytes out of GL by mapping it for reading. A null buffer gives an empty
    // vector, which lets callers compare contents without a null check of their own. A buffer of
    // size 0 fails the expectation, since GL refuses to map an empty range.
    std::vector<uint8_t> ReadBack(const GfxBuffer* buffer)
    {
        std::vector<uint8_t> bytes(buffer != nullptr ? buffer->GetSize() : 0);
        if (buffer == nullptr)
            return bytes;
        // The copy-read target is used because binding an index buffer to its usual target would
        // change the bound vertex array object. The cast holds only for buffers made by the GLES
        // device.
        Api().glBindBuffer(GL_COPY_READ_BUFFER, static_cast<const BufferGLES*>(buffer)->GetGLName());
        const void* mapped = Api().glMapBufferRange(GL_COPY_READ_BUFFER, 0, GLsizeiptr(bytes.size()), GL_MAP_READ_BIT);
        EXPECT_NE(nullptr, mapped);
        if (mapped != nullptr)
            std::memcpy(bytes.data(), mapped, bytes.size());
        Api().glUnmapBuffer(GL_COPY_READ_BUFFER);
        Api().glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return bytes;
    }
    // Reads the GPU index buffer as 16-bit indices, so it suits only meshes uploaded with that
    // index size. A mesh without an index buffer gives an empty list.
    std::vector<uint16_t> ReadIndices(const Mesh& mesh)
    {
        const std::vector<uint8_t> bytes = ReadBack(mesh.GetMeshBuffers().GetIndexBuffer());
        std::vector<uint16_t> indices(bytes.size() / 2);
        std::memcpy(indices.data(), bytes.data(), indices.size() * 2);
        return indices;
    }
    std::vector<Mesh*> m_Meshes;
};
}

// Each uploaded list is the submesh's own indices followed by its triangles. The quad 0 1 2 3
// becomes 0 1 2 and 0 2 3. In the strip 0 1 2 2 3 4 the windows 1 2 2 and 2 2 3 are degenerate and
// dropped, and the last window, 2 3 4, has an odd position, so its first two indices are swapped
// to 3 2 4 to keep the winding.
TEST_F(MeshUploadGLESTest, QuadAndStripSubMeshesUploadTheirTriangleListsAfterTheirOwnIndices)
{
    const struct
    {
        int32_t topology;
        std::vector<uint32_t> indices;
        std::vector<uint16_t> uploaded;
    } cases[] = {
        {kPrimitiveTopologyQuads, {0, 1, 2, 3}, {0, 1, 2, 3, 0, 1, 2, 0, 2, 3}},
        {kPrimitiveTopologyTriangleStrip, {0, 1, 2, 2, 3, 4}, {0, 1, 2, 2, 3, 4, 0, 1, 2, 3, 2, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.topology);
        Mesh& mesh = Make(5);
        ASSERT_TRUE(mesh.SetIndices(c.indices.data(), uint32_t(c.indices.size()), 0, c.topology, false, 0));
        mesh.CreateMesh();
        // The low two bits are the vertex and index dirty flags; the upload has to clear both.
        EXPECT_EQ(0, mesh.GetDirtyFlags() & 3);
        EXPECT_EQ(c.uploaded, ReadIndices(mesh));
        const SubMesh& subMesh = mesh.GetSubMesh(0);
        // Offsets are in bytes and counts in indices: the quad's list starts at 4 * 2 = 8 and
        // holds 10 - 4 = 6 indices.
        EXPECT_EQ(c.indices.size() * 2, subMesh.triangleListFirstByte);
        EXPECT_EQ(c.uploaded.size() - c.indices.size(), subMesh.triangleListIndexCount);
        EXPECT_EQ(c.indices.size(), mesh.GetTotalIndexCount()) << "the mesh's own index data holds no copy";
        const std::vector<uint8_t> vertices = ReadBack(mesh.GetMeshBuffers().GetVertexBuffer(0));
        // Positions are the only channel, three floats or 12 bytes a vertex. The size is asserted
        // because the copy below reads the last vertex, which Make placed at (4, 8, 0).
        ASSERT_EQ(5u * 12u, vertices.size());
        float last[3];
        std::memcpy(last, vertices.data() + 4 * 12, sizeof(last));
        EXPECT_EQ(4.0f, last[0]);
        EXPECT_EQ(8.0f, last[1]);
        EXPECT_NE(nullptr, mesh.GetVertexFormat());
    }
}

TEST_F(MeshUploadGLESTest, AnInfiniteBoundsCentreIsReportedAndEmptiesTheMeshKeepingItsChannels)
{
    Mesh& mesh = Make(3);
    const float infinity = std::numeric_limits<float>::infinity();
    // The third position has y and z of -1, so the minimum of 0.00 expected in the message shows
    // that it no longer counts once the mesh is cut to two vertices.
    const Vector3f positions[3] = {{0, 0, 0}, {infinity, 1, 1}, {1, -1, -1}};
    mesh.SetVertices(positions, 3);
    mesh.SetVertices(positions, 2); // fewer vertices: the bounds are computed again
    const uint32_t line[2] = {0, 1};
    ASSERT_TRUE(mesh.SetIndices(line, 2, 0, kPrimitiveTopologyLines, false, 0));
    ASSERT_EQ(infinity, mesh.GetBounds().GetCenter().x);
    // Capturing starts after the setup, so the single entry expected below comes from CreateMesh.
    ScopedLogCapture capture;
    mesh.CreateMesh();
    ASSERT_EQ(1u, capture.GetEntries().size());
    const std::string message = capture.GetEntries()[0].message;
    EXPECT_EQ(0u,
              message.find("Mesh 'Uploaded': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs) due to "
                           "errors exporting.\nMesh bounds min=("))
        << message;
    // The match begins after the minimum's x, so the text printed for that value beside an
    // infinite centre is left open.
    EXPECT_NE(std::string::npos, message.find(", 0.00, 0.00), max=(inf, 1.00, 1.00). Please make sure the mesh is exported without any errors."))
        << message;
    // The mesh loses its vertices and bounds and gets no GPU buffers, but the position channel
    // remains in its mask.
    EXPECT_EQ(0u, mesh.GetVertexCount());
    EXPECT_EQ(1u << kVertexAttrPosition, mesh.GetChannelMask());
    EXPECT_EQ(AABB::zero, mesh.GetBounds());
    EXPECT_EQ(nullptr, mesh.GetMeshBuffers().GetIndexBuffer());
    EXPECT_EQ(nullptr, mesh.GetMeshBuffers().GetVertexBuffer(0));
}

// Each keep flag saves its own kind of data, while bone weights save both kinds. With no flag and
// no weights, both CPU copies go and only the GPU buffers still hold the data.
TEST_F(MeshUploadGLESTest, AMeshNoLongerReadableDropsTheCPUDataItDoesNotKeep)
{
    const struct
    {
        bool keepVertices, keepIndices, skinned;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}};
    for (const auto& c : cases)
    {
        // The three flags print as digits, so a failure in the second case shows 100.
        SCOPED_TRACE(::testing::Message() << c.keepVertices << c.keepIndices << c.skinned);
        Mesh& mesh = Make(3);
        const uint32_t triangle[3] = {0, 1, 2};
        ASSERT_TRUE(mesh.SetIndices(triangle, 3, 0, kPrimitiveTopologyTriangles, false, 0));
        if (c.skinned)
        {
            const BoneWeights4 weights[3] = {};
            mesh.SetBoneWeightsRaw(weights, 3);
        }
        mesh.SetKeepVertices(c.keepVertices);
        mesh.SetKeepIndices(c.keepIndices);
        mesh.UploadMeshData(true);
        EXPECT_FALSE(mesh.IsReadable());
        EXPECT_EQ(c.keepVertices || c.skinned, mesh.GetVertexData().GetDataPtr() != nullptr);
        EXPECT_EQ(c.keepIndices || c.skinned, !mesh.GetIndexBuffer().empty());
        EXPECT_EQ(3u, mesh.GetVertexCount()) << "the layout stays";
        // Read from the GPU buffer, so it holds even where the CPU indices are gone.
        EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), ReadIndices(mesh));
    }
    // The counterpart: an upload that leaves the mesh readable keeps its vertex data without any
    // keep flag.
    Mesh& readable = Make(3);
    readable.UploadMeshData(false);
    EXPECT_NE(nullptr, readable.GetVertexData().GetDataPtr());
}

// A normal of three 8-bit values is widened to four before upload. The conversion must not touch
// data that another holder has acquired, so the mesh ends up with a layout that differs from the
// held one.
TEST_F(MeshUploadGLESTest, ChannelFormatsTheDeviceCannotReadAreConvertedBeforeUploadLeavingHeldDataAlone)
{
    Mesh& mesh = Make(2);
    ChannelFormatTable formats = kDefaultChannelFormats;
    formats.entries[kVertexAttrNormal] = {kChannelFormatSNorm8, 3};
    mesh.AddChannels(1u << kVertexAttrNormal, formats);
    // Points at vertex 1, whose values come back as floats 3 to 5 of the extracted array; 127 and
    // -127 are the SNorm8 ends and read as 1 and -1.
    int8_t* normal = reinterpret_cast<int8_t*>(mesh.GetVertexData().GetChannelPointer(kVertexAttrNormal, 1));
    normal[0] = 127;
    normal[1] = -127;
    // Taken before the upload so that the data is shared when the conversion happens; the
    // reference must be given back with Release.
    SharedMeshData* held = mesh.AcquireSharedMeshData();
    mesh.UploadMeshData(false);
    EXPECT_EQ(3, held->m_VertexData.GetChannel(kVertexAttrNormal).GetDimension()) << "a render reference keeps its layout and bytes";
    held->Release();
    const ChannelInfo& converted = mesh.GetVertexData().GetChannel(kVertexAttrNormal);
    EXPECT_EQ(kChannelFormatSNorm8, converted.format);
    EXPECT_EQ(4, converted.GetDimension()) << "OpenGL ES reads 8-bit normalised data in fours";
    float read[2 * 3];
    mesh.ExtractChannel(kVertexAttrNormal, {kChannelFormatFloat, 3}, read);
    EXPECT_EQ(1.0f, read[3]);
    EXPECT_EQ(-1.0f, read[4]);
    // Each vertex is now 12 bytes of position and 4 of normal, which makes 16.
    EXPECT_EQ(2u * 16u, mesh.GetMeshBuffers().GetVertexBuffer(0)->GetSize());
}

TEST_F(MeshUploadGLESTest, ReleasedBuffersAreUploadedAgainWhenTheStreamsAreCollected)
{
    Mesh& mesh = Make(3);
    const uint32_t triangle[3] = {2, 1, 0};
    ASSERT_TRUE(mesh.SetIndices(triangle, 3, 0, kPrimitiveTopologyTriangles, false, 0));
    mesh.CreateMesh();
    // Three positions of 12 bytes and three 16-bit indices make 42 bytes, and the mesh reports the
    // same amount as its extra memory.
    EXPECT_EQ(uint64_t(3 * 12 + 3 * 2), mesh.GetMeshBuffers().GetGPUSize());
    EXPECT_EQ(size_t(3 * 12 + 3 * 2), mesh.GetExtraMemorySize());
    mesh.ReleaseGPUBuffers();
    EXPECT_EQ(nullptr, mesh.GetMeshBuffers().GetIndexBuffer());
    // Releasing marks both kinds of data dirty again, which is what makes the next collection
    // upload them.
    EXPECT_EQ(Mesh::kVertexDataDirty | Mesh::kIndexDataDirty, mesh.GetDirtyFlags() & 3);
    DrawBufferList streams;
    ASSERT_TRUE(mesh.CollectVertexStreams(streams, nullptr));
    EXPECT_EQ(1, streams.vertexBufferCount);
    EXPECT_EQ(mesh.GetMeshBuffers().GetIndexBuffer(), streams.indexBuffer);
    // Also proves that the index buffer compared above is not null, since a null one would read
    // back as an empty list.
    EXPECT_EQ((std::vector<uint16_t>{2, 1, 0}), ReadIndices(mesh));
}

// Walks one vertex slot through four updates: creation, the same description with new data,
// another size, and another mode. Only the second keeps the existing buffer.
TEST_F(MeshUploadGLESTest, BuffersRewrittenOftenAreUpdatedInPlaceWhileTheirDescriptionHolds)
{
    MeshBuffers buffers;
    const uint32_t first[4] = {1, 2, 3, 4}, second[4] = {5, 6, 7, 8};
    GfxBufferDesc desc;
    // 16 bytes at a stride of 4 make four elements, one for each value in the arrays.
    desc.size = 16;
    desc.stride = 4;
    desc.usage = kGfxBufferTargetVertex;
    desc.mode = kGfxBufferModeDynamic;
    buffers.UpdateVertexBuffer(0, *m_Device, desc, first, "dynamic");
    GfxBuffer* created = buffers.GetVertexBuffer(0);
    buffers.UpdateVertexBuffer(0, *m_Device, desc, second, "dynamic");
    EXPECT_EQ(created, buffers.GetVertexBuffer(0)) << "same count: the buffer is reused";
    std::vector<uint8_t> bytes = ReadBack(buffers.GetVertexBuffer(0));
    // Reuse alone is not enough; the kept buffer must hold the second set of values.
    EXPECT_EQ(0, std::memcmp(bytes.data(), second, 16));
    desc.size = 12;
    buffers.UpdateVertexBuffer(0, *m_Device, desc, first, "dynamic");
    EXPECT_EQ(12u, buffers.GetVertexBuffer(0)->GetSize()) << "another count: a new buffer";
    // The size stays at 12, so the mode is the only part of the description that differs from the
    // previous update.
    desc.mode = kGfxBufferModeImmutable;
    GfxBuffer* dynamicOne = buffers.GetVertexBuffer(0);
    buffers.UpdateVertexBuffer(0, *m_Device, desc, first, "static");
    EXPECT_EQ(uint32_t(kGfxBufferModeImmutable), buffers.GetVertexBuffer(0)->GetDesc().mode);
    EXPECT_NE(nullptr, dynamicOne);
    buffers.ReleaseAll();
    EXPECT_EQ(0u, buffers.GetGPUSize());
}

// The first mesh has two streams, as bone weights add one to the positions; colours give the
// second mesh a third. Together they fill slots 0 to 4, the first mesh's in 0 and 1 and the
// additional mesh's in 2 to 4.
TEST_F(MeshUploadGLESTest, DrawStreamsListTheMeshsBuffersThenTheAdditionalMeshsUpToEight)
{
    Mesh& twoStreams = Make(3);
    const BoneWeights4 weights[3] = {};
    twoStreams.SetBoneWeightsRaw(weights, 3);
    Mesh& threeStreams = Make(3);
    const std::vector<ColorRGBA32> colours(3, ColorRGBA32(1, 2, 3, 4));
    threeStreams.SetColors32(colours.data(), 3);
    threeStreams.SetBoneWeightsRaw(weights, 3);
    threeStreams.CreateMesh(); // a draw prepares both meshes; collecting uploads only the first
    DrawBufferList streams;
    ASSERT_TRUE(twoStreams.CollectVertexStreams(streams, &threeStreams));
    ASSERT_EQ(5, streams.vertexBufferCount);
    EXPECT_EQ(twoStreams.GetMeshBuffers().GetVertexBuffer(1), streams.vertexBuffers[1]);
    EXPECT_EQ(threeStreams.GetMeshBuffers().GetVertexBuffer(0), streams.vertexBuffers[2]);
    EXPECT_EQ(threeStreams.GetMeshBuffers().GetVertexBuffer(2), streams.vertexBuffers[4]);
    // The comparison above would also pass with two nulls, so the last stream is checked on its
    // own.
    EXPECT_NE(nullptr, streams.vertexBuffers[4]);

    DrawBufferList full;
    // The count is set by hand to test the limit: three more streams just fit after five.
    full.vertexBufferCount = 5;
    EXPECT_TRUE(threeStreams.GetMeshBuffers().AppendStreams(full)) << "5 + 3";
    // Set afresh, so the result does not depend on what the first append left in the list.
    full.vertexBufferCount = 6;
    EXPECT_FALSE(threeStreams.GetMeshBuffers().AppendStreams(full)) << "6 + 3 is above 8";
}
