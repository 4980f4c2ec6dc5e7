// Streamed meshes: the vertex bytes lie in a resource file; reading the mesh starts their upload
// and awaking it finishes it, the bytes going straight into new device buffers.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/AsyncUploadTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshUploadRequest.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// Fixture for tests that stream a quad's vertices from a file into a recording device. Members are
// destroyed in reverse order, so m_Scope, which is built on m_Device, must stay declared after it.
class StreamedMeshTest : public testing::Test
{
protected:
    // Runs before the members are destroyed, so the meshes go while the device and the upload
    // scope still exist.
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroyMesh(mesh);
    }
    static void DestroyMesh(Mesh* mesh) { DestroySingleObject(mesh); }

    // A four-vertex quad whose vertex block is written to a file at offset 16; the streamed copy
    // has the same layout and indices but no vertex bytes, and names the file's range.
    Mesh& StreamedQuad(const std::string& path, bool writeFile, std::vector<uint8_t>& vertexBytes)
    {
        // Serves as the source of the vertex bytes. The streamed mesh below is given the same
        // positions and indices, so the layout of these bytes matches the one it describes.
        Mesh* whole = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        whole->SetVertices(positions, 4);
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(whole->SetIndices(indices, 6, 0, kPrimitiveTopologyTriangles, true, 0));
        const VertexData& data = whole->GetVertexData();
        // Copied out because the block belongs to `whole`, which is destroyed before this returns,
        // while the caller compares the bytes much later.
        vertexBytes.assign(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
        if (writeFile)
        {
            // Sixteen bytes of 0xEE precede the vertex data, so a read that ignored the offset
            // would show up in the byte comparison.
            std::vector<uint8_t> file(16, 0xEE);
            file.insert(file.end(), vertexBytes.begin(), vertexBytes.end());
            EXPECT_TRUE(vfs_test::WriteWholeFile(path, file.data(), file.size()));
        }

        Mesh* streamed = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        // Registered at once so that TearDown destroys it; `whole` is not registered and is
        // destroyed by hand below.
        m_Meshes.push_back(streamed);
        streamed->SetName("Streamed");
        streamed->SetVertices(positions, 4);
        EXPECT_TRUE(streamed->SetIndices(indices, 6, 0, kPrimitiveTopologyTriangles, true, 0));
        streamed->ReleaseGPUBuffers();
        StreamingInfo info;
        info.path = path.c_str();
        info.offset = 16;
        info.size = static_cast<uint32_t>(vertexBytes.size());
        streamed->SetStreamData(info);
        DestroyMesh(whole);
        // Drops the calls recorded while the two meshes were built, so the record starts empty for
        // the test body.
        m_Device.m_Calls.clear();
        return *streamed;
    }

    RecordingGfxDevice m_Device;
    AsyncUploadTestScope m_Scope{m_Device};
    vfs_test::TempDirectory m_Directory;
    std::vector<Mesh*> m_Meshes;
};
}

TEST_F(StreamedMeshTest, ReadingStartsTheUploadAndAwakingAdoptsBuffersFilledFromTheFile)
{
    std::vector<uint8_t> vertexBytes;
    Mesh& mesh = StreamedQuad(m_Directory / "mesh.resS", true, vertexBytes);
    mesh.CheckConsistency();
    // Kept in a local because awaking clears the mesh's own handle, and the manager is asked about
    // this request afterwards.
    const AsyncUploadHandle pending = mesh.GetPendingUploadInfo();
    ASSERT_TRUE(pending.IsValid()) << "the read starts after the mesh's data is read";
    EXPECT_EQ(nullptr, mesh.GetVertexData().GetDataPtr()) << "a streamed mesh holds no vertex bytes";
    EXPECT_TRUE(mesh.GetIndexBuffer().empty()) << "indices not kept go with the request";

    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_FALSE(mesh.GetPendingUploadInfo().IsValid());
    EXPECT_TRUE(GetAsyncUploadManager().IsRequestDone(pending));
    // Both bits must be clear: the adopted buffers already hold the data, so neither part is left
    // marked for another upload.
    EXPECT_EQ(0, mesh.GetDirtyFlags() & (Mesh::kVertexDataDirty | Mesh::kIndexDataDirty));
    const auto* vertices = static_cast<const RecordingGfxBuffer*>(mesh.GetMeshBuffers().GetVertexBuffer(0));
    const auto* indices = static_cast<const RecordingGfxBuffer*>(mesh.GetMeshBuffers().GetIndexBuffer());
    ASSERT_NE(nullptr, vertices);
    ASSERT_NE(nullptr, indices);
    EXPECT_EQ(vertexBytes, std::vector<uint8_t>(vertices->m_Bytes.begin(), vertices->m_Bytes.end())) << "the file's bytes, not the padding";
    // The indices were set as 32-bit values but the buffer holds 16-bit ones, so the expected size
    // is 6 * 2 = 12 bytes.
    const uint16_t expected[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(sizeof(expected), indices->m_Bytes.size());
    EXPECT_EQ(0, std::memcmp(expected, indices->m_Bytes.data(), sizeof(expected)));
    EXPECT_NE(nullptr, mesh.GetVertexFormat());
}

TEST_F(StreamedMeshTest, AMissingResourceFileLeavesTheMeshWithoutBuffersAndLogs)
{
    std::vector<uint8_t> vertexBytes;
    Mesh& mesh = StreamedQuad(m_Directory / "missing.resS", false, vertexBytes);
    // Capturing starts before the read is started, so a message logged by either of the next two
    // calls is caught.
    TestConsoleCapture capture;
    mesh.CheckConsistency();
    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_NE(std::string::npos, capture.GetText().find("Failed loading async data for mesh"));
    EXPECT_EQ(nullptr, mesh.GetMeshBuffers().GetVertexBuffer(0));
    // The indices were in memory all along, yet a failed vertex read leaves the mesh without an
    // index buffer as well.
    EXPECT_EQ(nullptr, mesh.GetMeshBuffers().GetIndexBuffer());
    EXPECT_FALSE(mesh.GetPendingUploadInfo().IsValid());
}

// A device that cannot read byte colours: the stored bytes are converted on their way to the
// buffer, the colour becoming four floats.
TEST_F(StreamedMeshTest, ChannelsTheDeviceCannotReadAreConvertedOnTheirWay)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t saved[13];
    // The caps are global to the process, so the table is saved here and put back once the mesh is
    // awake.
    std::memcpy(saved, caps.gles.vertexFormatComponents, sizeof(saved));
    std::memset(caps.gles.vertexFormatComponents, 0, sizeof(saved));
    // Float is the one format left with a nonzero mask, which is what forces the byte colours to
    // be converted.
    caps.gles.vertexFormatComponents[kChannelFormatFloat] = 0xF;

    std::vector<uint8_t> vertexBytes;
    const std::string path = m_Directory / "coloured.resS";
    // Passes false because the file needs colours too; it is written to the same path further
    // down.
    Mesh& mesh = StreamedQuad(path, false, vertexBytes);
    // The stored layout: positions and byte colours.
    Mesh* whole = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const ColorRGBA32 colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {51, 102, 153, 0}};
    whole->SetVertices(positions, 4);
    whole->SetColors32(colours, 4);
    const VertexData& data = whole->GetVertexData();
    // The padding has to match the offset of 16 that StreamedQuad put into the stream data.
    std::vector<uint8_t> file(16, 0);
    file.insert(file.end(), data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
    ASSERT_TRUE(vfs_test::WriteWholeFile(path, file.data(), file.size()));
    // Gives the streamed mesh the same channels as the stored block, so its layout describes the
    // file's bytes before conversion.
    mesh.SetColors32(colours, 4);
    // The path and offset stay as they were; the size alone changes, because the colours enlarge
    // the block. It is read from `data` before `whole`, which owns it, is destroyed.
    StreamingInfo info = mesh.GetStreamData();
    info.size = static_cast<uint32_t>(data.GetDataSize());
    mesh.SetStreamData(info);
    DestroySingleObject(whole);

    mesh.CheckConsistency();
    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    // Restored ahead of the ASSERT_EQ below, which leaves the test when it fails.
    std::memcpy(caps.gles.vertexFormatComponents, saved, sizeof(saved));

    const VertexData& layout = mesh.GetVertexData();
    EXPECT_EQ(kChannelFormatFloat, layout.GetChannel(kVertexAttrColor).format) << "the mesh describes what the buffer holds";
    std::vector<uint8_t> bytes;
    // Joins the buffers in stream order, skipping streams without one, so that the layout's stream
    // offsets can index the joined bytes.
    for (int32_t s = 0; s < kMaxVertexStreams; ++s)
        if (const auto* buffer = static_cast<const RecordingGfxBuffer*>(mesh.GetMeshBuffers().GetVertexBuffer(s)))
            bytes.insert(bytes.end(), buffer->m_Bytes.begin(), buffer->m_Bytes.end());
    ASSERT_EQ(layout.GetDataSize(), bytes.size());
    const ChannelInfo& colour = layout.GetChannel(kVertexAttrColor);
    const VertexStreamDesc& stream = layout.GetStream(colour.stream);
    float last[4];
    // Reads the colour of vertex 3, stored as {51, 102, 153, 0}; divided by 255 this gives 0.2,
    // 0.4, 0.6 and 0.
    std::memcpy(last, bytes.data() + stream.offset + 3 * stream.stride + colour.offset, sizeof(last));
    EXPECT_FLOAT_EQ(0.2f, last[0]);
    EXPECT_FLOAT_EQ(0.4f, last[1]);
    EXPECT_FLOAT_EQ(0.6f, last[2]);
    EXPECT_FLOAT_EQ(0.0f, last[3]);
}
