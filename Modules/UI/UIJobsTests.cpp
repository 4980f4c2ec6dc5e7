/*
 * Runs the job chain on small test meshes and checks the batches, the buffer bytes, the device
 * calls and the reference counts it leaves behind. The fixture keeps each mesh in a map keyed by
 * its snapshot, and a replacement vertex reader hands the map's tables to the jobs. Records point
 * at those snapshots, and the run helper schedules them and waits for both fences, so buffer
 * contents are read only after the jobs have ended. Teardown undoes the global settings and drops
 * the snapshots. The last test needs no fixture, because it calls the default reader directly.
 */
#include "Modules/UI/UIJobs.h"

#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <vector>
#include "Modules/UI/UITestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

using namespace UI;

namespace
{
// Test meshes: one interleaved stream of position (3 floats), an optional colour (4 bytes) and
// the first UV set (2 floats), read through the jobs' vertex reader.
struct TestMesh
{
    // The data pointer in here points into the bytes below, so the bytes must not be resized once
    // it is set.
    UIMeshVertices vertices;
    std::vector<uint8_t> bytes;
};
// Global because the reader is a plain function pointer with no context argument. The main thread
// fills it before scheduling; the jobs only look entries up, so no lock is taken.
std::map<const SharedMeshData*, TestMesh> s_Meshes;

void ReadTestMesh(const SharedMeshData& snapshot, UIMeshVertices& out)
{
    // A find rather than operator[], which would insert into the shared map from a job thread. An
    // unknown snapshot reads as zero vertices with null data.
    auto found = s_Meshes.find(&snapshot);
    out = found != s_Meshes.end() ? found->second.vertices : UIMeshVertices();
}

// Refuses to map one buffer.
class MappingDevice : public ObservingGfxDevice
{
public:
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override
    {
        return buffer == m_Refused ? nullptr : ObservingGfxDevice::BeginBufferWrite(buffer, offset, size);
    }
    // Compared by address, so it must be set after a run has created the buffers and matches only
    // while later runs reuse them.
    GfxBuffer* m_Refused = nullptr;
};

class UIJobsTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // The job system may already be running for the whole process; only a fixture that started
        // it shuts it down again.
        if (!JobSystemExists())
        {
            InitializeJobSystem();
            m_StartedJobs = true;
        }
        SetGfxDevice(&m_Device);
        SetUIMeshVertexReader(&ReadTestMesh);
        // A live material is needed, since a slot whose material no longer exists gives no visible
        // instruction.
        m_Material = NewAsset("Material").GetInstanceID();
    }
    void TearDown() override
    {
        // Must come before the device is cleared: dropping the last reference to the geometry
        // buffers issues their delete calls on the device.
        m_Data.Release();
        GetGeometryJobTasks().TakeJobCount();
        SetUIMeshVertexReader(nullptr);
        SetGfxDevice(nullptr);
        // Drops the reference that creating the snapshot gave. The map's keys are const, hence the
        // cast.
        for (auto& mesh : s_Meshes)
            const_cast<SharedMeshData*>(mesh.first)->Release();
        // Without this a later snapshot allocated at the same address would find the old entry.
        s_Meshes.clear();
        if (m_StartedJobs)
        {
            StopJobSystemWorkers();
            ShutdownJobSystem();
        }
        UITest::TearDown();
    }

    // A quad of four vertices at the positions, with per-vertex colours when given.
    SharedMeshData* Quad(const Vector3f (&positions)[4], const uint8_t (*colors)[4] = nullptr)
    {
        SharedMeshData* snapshot = SharedMeshData::Create(kMemDefault);
        // The reference stays valid when more quads are added, because a std::map never moves its
        // elements.
        TestMesh& mesh = s_Meshes[snapshot];
        // 12 bytes of position and 8 of UV make 20; a colour adds 4.
        const uint32_t stride = colors != nullptr ? 24 : 20;
        mesh.bytes.assign(stride * 4, 0);
        for (int32_t v = 0; v < 4; ++v)
        {
            uint8_t* at = mesh.bytes.data() + stride * v;
            std::memcpy(at, &positions[v], 12);
            if (colors != nullptr)
                std::memcpy(at + 12, colors[v], 4);
            // U is the vertex's own index, so a test can tell which vertex a UV came from: vertex
            // 3 carries (3, 0.5).
            const float uv[2] = {float(v), 0.5f};
            // The UV is last in both layouts, at byte 16 with a colour and at byte 12 without.
            std::memcpy(at + stride - 8, uv, 8);
        }
        // The initialisers give stream, byte offset, format and component count. Channels left at
        // their defaults count as absent, and the geometry job then writes default values for
        // them.
        mesh.vertices.channels[0] = ChannelInfo{0, 0, 0, 3};
        if (colors != nullptr)
            mesh.vertices.channels[3] = ChannelInfo{0, 12, 2, 4};
        mesh.vertices.channels[4] = ChannelInfo{0, uint8_t(stride - 8), 0, 2};
        mesh.vertices.streamStrides[0] = stride;
        mesh.vertices.data = mesh.bytes.data();
        mesh.vertices.vertexCount = 4;
        // Two triangles sharing the diagonal from vertex 0 to vertex 2; six 16-bit indices take 12
        // bytes.
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        snapshot->m_IndexBuffer.resize_uninitialized(12);
        std::memcpy(snapshot->m_IndexBuffer.data(), indices, 12);
        SubMesh subMesh;
        subMesh.indexCount = 6;
        subMesh.vertexCount = 4;
        snapshot->m_SubMeshes.push_back(subMesh);
        return snapshot;
    }
    SharedMeshData* Quad(float x0, float y0, float x1, float y1)
    {
        // The corners go around the rectangle, so vertex 2 is the one opposite vertex 0, at (x1,
        // y1).
        return Quad({Vector3f(x0, y0, 0), Vector3f(x1, y0, 0), Vector3f(x1, y1, 0), Vector3f(x0, y1, 0)});
    }
    // A record drawing the snapshot with the test material over its box.
    UIRendererRecord Record(SharedMeshData* snapshot, const MinMaxAABB& box)
    {
        UIRendererRecord record;
        // The record takes no reference, so the map's reference must outlive it; tests rely on a
        // count of exactly 1 once the jobs are done.
        record.meshSnapshot = snapshot;
        record.subMeshes[0] = snapshot->m_SubMeshes[0];
        record.materials[0] = m_Material;
        record.slotCount = 1;
        record.textureID = 3;
        record.localBounds = box;
        // The canvas bounds are derived from the local box and the transform, so a test that
        // changes either afterwards calls this again.
        record.UpdateCanvasBounds();
        return record;
    }
    UIRendererRecord Record(SharedMeshData* snapshot) { return Record(snapshot, MinMaxAABB(Vector3f(0, 0, 0), Vector3f(10, 10, 0))); }
    // Schedules and finishes the chain for the records.
    void Run(const std::vector<UIRendererRecord>& records, int32_t channelFlags = 0)
    {
        // Slot 0 of every record counts, hidden ones included, so the totals are an upper bound on
        // what is drawn.
        uint32_t vertices = 0, indices = 0;
        for (const UIRendererRecord& record : records)
        {
            vertices += record.subMeshes[0].vertexCount;
            indices += record.subMeshes[0].indexCount;
        }
        CanvasBatchSettings settings;
        settings.channelFlags = channelFlags;
        ScheduleCanvasBatchJobs(m_Data, int32_t(records.size()), records.data(), vertices, indices, settings);
        // Batches and sub-batches may be read after this fence, buffer bytes only after the
        // geometry fence below, which is waited for through the device.
        CompleteJobFenceIfSet(m_Data.batchJobFence);
        m_Device.PutGeometryJobFence(m_Data.geometryJobFence);
    }
    // Needs a run that created buffers; the cast holds because the fixture's device hands out
    // recording buffers.
    const uint8_t* VertexBytes() const { return static_cast<RecordingGfxBuffer*>(m_Data.geometryBuffers->vertexBuffer)->m_Bytes.data(); }
    const uint16_t* Indices() const
    {
        return reinterpret_cast<const uint16_t*>(static_cast<RecordingGfxBuffer*>(m_Data.geometryBuffers->indexBuffer)->m_Bytes.data());
    }
    Vector3f Position(uint32_t vertex, uint32_t stride) const
    {
        Vector3f p;
        std::memcpy(&p, VertexBytes() + stride * vertex, 12);
        return p;
    }
    // The colour follows the position at byte 12 by default; with all extra channels it moves to
    // byte 40.
    std::vector<int> Color(uint32_t vertex, uint32_t stride, uint32_t offset = 12) const
    {
        const uint8_t* c = VertexBytes() + stride * vertex + offset;
        return {c[0], c[1], c[2], c[3]};
    }
    size_t Calls(const char* name) const
    {
        size_t count = 0;
        // rfind from position 0 matches only a prefix, so calls logged with arguments count too.
        // The count covers the whole test, not just the last run.
        for (const std::string& call : m_Device.m_Calls)
            count += call.rfind(name, 0) == 0 ? 1 : 0;
        return count;
    }

    MappingDevice m_Device;
    // Declared after the device, so it is destroyed before it.
    CanvasBatchData m_Data;
    InstanceID m_Material = 0;
    bool m_StartedJobs = false;
};

TEST_F(UIJobsTest, NoRecordsOrNoGeometryScheduleNothing)
{
    Run({});
    EXPECT_TRUE(m_Data.batches.empty());
    EXPECT_EQ(kNoGeometryJobFence, m_Data.geometryJobFence);
    EXPECT_EQ(nullptr, m_Data.geometryBuffers);
    EXPECT_EQ(0u, Calls("CreateBuffer"));

    UIRendererRecord record = Record(Quad(0, 0, 10, 10));
    // Only the record's copy of the sub-mesh changes. The totals become 0 vertices and 6 indices,
    // which still counts as no geometry.
    record.subMeshes[0].vertexCount = 0;
    Run({record});
    EXPECT_TRUE(m_Data.batches.empty());
    EXPECT_EQ(kNoGeometryJobFence, m_Data.geometryJobFence);
    EXPECT_TRUE(m_Data.batchJobFence.IsEmpty());
}

TEST_F(UIJobsTest, InstructionsAreBuiltOnlyForDrawableSlots)
{
    SharedMeshData* snapshot = Quad(0, 0, 10, 10);
    const uint8_t clear[4][4] = {{255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 255, 0}};
    const uint8_t oneOpaque[4][4] = {{255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 255, 255}, {255, 255, 255, 0}};
    const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    SharedMeshData* transparent = Quad(corners, clear);
    SharedMeshData* partly = Quad(corners, oneOpaque);
    const struct
    {
        const char* name;
        // Lambdas without captures convert to this pointer type, so the fully transparent and the
        // partly opaque snapshot are passed in as arguments.
        void (*change)(UIRendererRecord&, SharedMeshData*, SharedMeshData*);
        bool dropEmpty;
        int visible;
    } cases[] = {
        {"drawable", [](UIRendererRecord&, SharedMeshData*, SharedMeshData*) {}, true, 1},
        {"destroyed material", [](UIRendererRecord& r, SharedMeshData*, SharedMeshData*) { r.materials[0] = 987654; }, true, 0},
        {"alpha 0", [](UIRendererRecord& r, SharedMeshData*, SharedMeshData*) { r.color.a = 0; }, true, 0},
        {"group alpha 0", [](UIRendererRecord& r, SharedMeshData*, SharedMeshData*) { r.inheritedAlpha = 0; }, true, 0},
        {"alpha 0.001", [](UIRendererRecord& r, SharedMeshData*, SharedMeshData*) { r.color.a = 0.001f; }, true, 1},
        {"culled", [](UIRendererRecord& r, SharedMeshData*, SharedMeshData*) { r.cull = 1; }, true, 0},
        {"slot past the count", [](UIRendererRecord& r, SharedMeshData*, SharedMeshData*) { r.slotCount = 0; }, true, 0},
        {"transparent mesh culled",
         [](UIRendererRecord& r, SharedMeshData* t, SharedMeshData*) {
             r.meshSnapshot = t;
             r.cullTransparentMesh = 1;
         },
         true,
         0},
        {"one opaque vertex",
         [](UIRendererRecord& r, SharedMeshData*, SharedMeshData* p) {
             // A single vertex with alpha 255 among three with alpha 0 is enough to keep the mesh.
             r.meshSnapshot = p;
             r.cullTransparentMesh = 1;
         },
         true,
         1},
        {"zero area on screen space",
         [](UIRendererRecord& r, SharedMeshData*, SharedMeshData*) {
             // Width 0 and height 10 make an empty rectangle, though not a zero-sized box in every
             // direction.
             r.localBounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(0, 10, 0));
             r.UpdateCanvasBounds();
         },
         true,
         0},
        {"zero area on world space",
         [](UIRendererRecord& r, SharedMeshData*, SharedMeshData*) {
             r.localBounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(0, 10, 0));
             r.UpdateCanvasBounds();
         },
         false,
         1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UIRendererRecord record = Record(snapshot);
        c.change(record, transparent, partly);
        // Read after the change, which may have swapped in another snapshot.
        const int32_t before = record.meshSnapshot->GetRefCount();
        UIInstruction instruction;
        BuildUIInstruction(instruction, record, 0, c.dropEmpty);
        EXPECT_EQ(c.visible, instruction.visible);
        // A visible instruction adds exactly one reference, which the test must release itself
        // because no job runs here; a dropped one adds none.
        EXPECT_EQ(before + c.visible, record.meshSnapshot->GetRefCount());
        if (instruction.visible)
            record.meshSnapshot->Release();
    }
}

TEST_F(UIJobsTest, BucketSizeFollowsTheCanvasExtent)
{
    const MinMaxAABB wide(Vector3f(0, 0, 0), Vector3f(1000, 300, 0));
    // The longer side decides: 1000 * 0.1 = 100, above the minimum of 50. With a minimum of 250
    // the minimum wins.
    EXPECT_EQ(100, ComputeCanvasBucketSize(5, wide, 0.1f, 50));
    EXPECT_EQ(250, ComputeCanvasBucketSize(5, wide, 0.1f, 250));
    EXPECT_EQ(120, ComputeCanvasBucketSize(0, wide, 0.1f, 50));
    EXPECT_EQ(120, ComputeCanvasBucketSize(5, MinMaxAABB(), 0.1f, 50));
    // 1 * 0.1 is below one, and the minimum of 0 does not help, so the floor of 1 applies.
    EXPECT_EQ(1, ComputeCanvasBucketSize(5, MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 0)), 0.1f, 0));
}

TEST_F(UIJobsTest, GatherRangesAreRecombinedInRecordOrder)
{
    // More records than one range takes; apart from each other, so that order is all that sorts them.
    std::vector<UIRendererRecord> records;
    for (int32_t i = 0; i < 2500; ++i)
    {
        // Quads 10 wide at a spacing of 20 never overlap.
        const float x = float(i) * 20.0f;
        records.push_back(Record(Quad(x, 0, x + 10, 10), MinMaxAABB(Vector3f(x, 0, 0), Vector3f(x + 10, 10, 0))));
    }
    // One dropped record in the first range shifts everything after it, leaving 2499 quads or 9996
    // vertices.
    records[7].cull = 1;
    Run(records);
    ASSERT_EQ(1u, m_Data.batches.size());
    EXPECT_EQ(1, m_Data.subBatchesInUse);
    EXPECT_EQ(4u * 2499, m_Data.subBatches[0].range.vertexCount);
    // Samples both sides of the dropped record, both sides of 1024 and 2048, and the last quad.
    for (int32_t i : {0, 6, 1023, 1024, 2047, 2048, 2498})
    {
        SCOPED_TRACE(i);
        // From the seventh quad on, quad i is record i + 1: quad 2498 is record 2499, whose left
        // edge is at x = 49980.
        const int32_t record = i < 7 ? i : i + 1;
        EXPECT_EQ(float(record) * 20.0f, Position(uint32_t(i) * 4, 24).x);
    }
    EXPECT_EQ(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(2499 * 20 + 10, 10, 0)).m_Max, m_Data.bounds.m_Max);
    for (auto& mesh : s_Meshes)
        EXPECT_EQ(1, mesh.first->GetRefCount());
}

TEST_F(UIJobsTest, VerticesAreTransformedAndColouredInTheCanvasLayout)
{
    const uint8_t grey[4][4] = {{0x80, 0x80, 0x80, 0x80}, {0x80, 0x80, 0x80, 0x80}, {0x80, 0x80, 0x80, 0x80}, {0x80, 0x80, 0x80, 0x80}};
    const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(10, 10, 0), Vector3f(0, 10, 0)};
    UIRendererRecord red = Record(Quad(0, 0, 10, 10));
    red.color = ColorRGBAf(1, 0, 0, 1);
    red.transform.SetTranslate(Vector3f(100, 200, 0));
    red.UpdateCanvasBounds();
    UIRendererRecord hidden = Record(Quad(0, 0, 10, 10));
    hidden.color.a = 0;
    UIRendererRecord coloured = Record(Quad(corners, grey));
    Run({red, hidden, coloured});
    ASSERT_EQ(1, m_Data.subBatchesInUse);
    // Position 12, colour 4 and UV 8 bytes. The canvas layout has a colour even where the source
    // mesh, with its stride of 20, has none.
    EXPECT_EQ(24u, m_Data.geometryBuffers->vertexBuffer->GetStride());
    // Corner (10, 10, 0) moved by (100, 200, 0).
    EXPECT_EQ(Vector3f(110, 210, 0), Position(2, 24));
    // A mesh without colours counts as white, so the record's colour comes through unchanged.
    EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), Color(0, 24));
    EXPECT_EQ((std::vector<int>{128, 128, 128, 128}), Color(4, 24));
    float uv[2];
    std::memcpy(uv, VertexBytes() + 24 * 3 + 16, 8);
    EXPECT_EQ(3.0f, uv[0]);
    EXPECT_EQ(0.5f, uv[1]);
    // The second drawn item's indices follow the first's four vertices; the hidden one leaves no gap.
    const std::vector<uint16_t> indices(Indices(), Indices() + 12);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}), indices);

    // A nested canvas between them has an invalid item: no gap, the last quad rebased on its own sub-batch.
    UIRendererRecord nested = Record(Quad(0, 0, 10, 10));
    nested.isNestedCanvas = 1;
    Run({red, nested, coloured});
    ASSERT_EQ(2, m_Data.subBatchesInUse);
    // The first quad takes 4 vertices and 6 two-byte indices, so the second sub-batch starts at
    // vertex 4 and index byte 12.
    EXPECT_EQ(4u, m_Data.subBatches[1].range.baseVertex);
    EXPECT_EQ(12u, m_Data.subBatches[1].range.firstIndexByte);
    EXPECT_EQ(Vector3f(10, 0, 0), Position(5, 24));
    EXPECT_EQ((std::vector<int>{128, 128, 128, 128}), Color(5, 24));
    // Indices restart at 0 within the sub-batch, because its base vertex is added when drawing.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 3, 0}), std::vector<uint16_t>(Indices() + 6, Indices() + 12));

    SetActiveColorSpaceQuery([] { return kLinearColorSpace; });
    Run({coloured});
    // The query outlives the test, so it is put back before the checks.
    SetActiveColorSpaceQuery(&GetActiveColorSpace);
    // In linear space the colour is converted from sRGB: 128/255 is about 0.502, which becomes
    // about 0.216, or 55 of 255. Alpha is not converted.
    EXPECT_EQ((std::vector<int>{55, 55, 55, 128}), Color(1, 24));
}

TEST_F(UIJobsTest, ExtraChannelsWidenTheVertexAndReplaceTheBuffers)
{
    UIRendererRecord record = Record(Quad(0, 0, 10, 10));
    // A quarter turn about z: x goes to y, y to -x.
    record.transform.SetIdentity();
    // Get takes row, then column. The result is x' = -y and y' = x, so (10, 0, 0) becomes (0, 10,
    // 0).
    record.transform.Get(0, 0) = 0;
    record.transform.Get(1, 1) = 0;
    record.transform.Get(1, 0) = 1;
    record.transform.Get(0, 1) = -1;
    Run({record});
    GfxBuffer* narrow = m_Data.geometryBuffers->vertexBuffer;
    Run({record});
    // The same sizes and layout reuse the buffers: the two creations, vertex and index, are both
    // from the first run.
    EXPECT_EQ(narrow, m_Data.geometryBuffers->vertexBuffer);
    EXPECT_EQ(2u, Calls("CreateBuffer"));

    Run({record}, 8);
    EXPECT_EQ(36u, m_Data.geometryBuffers->vertexBuffer->GetStride());
    // A stride change from 24 to 36 replaces the index buffer along with the vertex buffer.
    EXPECT_EQ(4u, Calls("CreateBuffer"));
    EXPECT_EQ(2u, Calls("DeleteBuffer"));

    Run({record}, 31);
    // Position 12, normal 12, tangent 16, colour 4 and four UV sets of 8 bytes each, which is also
    // 19 floats.
    const uint32_t stride = 76;
    ASSERT_EQ(stride, m_Data.geometryBuffers->vertexBuffer->GetStride());
    float vertex[19];
    std::memcpy(vertex, VertexBytes() + stride * 1, sizeof(vertex));
    // Position (10, 0, 0) turned, normal (0, 0, -1) unchanged, tangent (1, 0, 0, -1) turned.
    EXPECT_EQ(Vector3f(0, 10, 0), Vector3f(vertex[0], vertex[1], vertex[2]));
    EXPECT_EQ(Vector3f(0, 0, -1), Vector3f(vertex[3], vertex[4], vertex[5]));
    EXPECT_EQ(Vector4f(0, 1, 0, -1), Vector4f(vertex[6], vertex[7], vertex[8], vertex[9]));
    EXPECT_EQ((std::vector<int>{255, 255, 255, 255}), Color(1, stride, 40));
    // Byte 44, just after the colour, holds the first UV set; vertex 1 has U = 1.
    EXPECT_EQ(1.0f, vertex[11]);
    // Second to fourth UV sets: the mesh has none.
    for (int32_t i = 13; i < 19; ++i)
        EXPECT_EQ(0.0f, vertex[i]);
}

TEST_F(UIJobsTest, AnUnmappedBufferGetsNothingAndReferencesAreStillDropped)
{
    SharedMeshData* snapshot = Quad(0, 0, 10, 10);
    Run({Record(snapshot)});
    // The second run has the same sizes and keeps these buffers, so the address still matches when
    // it maps them.
    m_Device.m_Refused = m_Data.geometryBuffers->indexBuffer;
    std::vector<uint8_t>& bytes = static_cast<RecordingGfxBuffer*>(m_Data.geometryBuffers->vertexBuffer)->m_Bytes;
    std::fill(bytes.begin(), bytes.end(), uint8_t(0xEE));
    Run({Record(snapshot)});
    // The vertex buffer itself could be mapped, yet it stays untouched: geometry is written to
    // both buffers or to neither.
    EXPECT_EQ(0xEE, bytes[0]);
    EXPECT_EQ(0xEE, bytes.back());
    EXPECT_EQ(1, snapshot->GetRefCount());
    // Batching does not depend on the mapping, so the batch is still there.
    EXPECT_EQ(1u, m_Data.batches.size());
}

TEST_F(UIJobsTest, TotalsThatFallShortNeverWritePastTheBuffers)
{
    // Buffers sized for one quad while two are drawn: only the first is written.
    const std::vector<UIRendererRecord> records = {Record(Quad(0, 0, 10, 10)), Record(Quad(20, 0, 30, 10))};
    // The true totals would be 8 vertices and 12 indices.
    ScheduleCanvasBatchJobs(m_Data, 2, records.data(), 4, 6, CanvasBatchSettings());
    CompleteJobFenceIfSet(m_Data.batchJobFence);
    m_Device.PutGeometryJobFence(m_Data.geometryJobFence);
    // Room for 4 vertices of 24 bytes. The second quad does not fit and is skipped, but its
    // snapshot reference is still dropped.
    EXPECT_EQ(96u, static_cast<RecordingGfxBuffer*>(m_Data.geometryBuffers->vertexBuffer)->m_Bytes.size());
    EXPECT_EQ(Vector3f(10, 10, 0), Position(2, 24));
    for (auto& mesh : s_Meshes)
        EXPECT_EQ(1, mesh.first->GetRefCount());
}

TEST_F(UIJobsTest, ReleaseDropsSheetsAndTheBuffersTheLastHolderDeletes)
{
    Run({Record(Quad(0, 0, 10, 10))});
    ShaderPropertySheet* sheet = m_Data.subBatches[0].properties;
    // Keeps the sheet alive so that its count can be read after the release; the 1 left is this
    // reference.
    sheet->AddRef();
    CanvasGeometryBuffers* buffers = m_Data.geometryBuffers;
    // A renderer drawing the buffers holds them past the batch data.
    buffers->AddRef();
    m_Data.Release();
    EXPECT_EQ(1, sheet->GetRefCount());
    EXPECT_EQ(nullptr, m_Data.geometryBuffers);
    EXPECT_EQ(0, m_Data.subBatchesInUse);
    EXPECT_EQ(0u, Calls("DeleteBuffer"));
    // Release returns true for the last reference, and only then are the vertex and index buffers
    // deleted.
    EXPECT_TRUE(buffers->Release());
    EXPECT_EQ(2u, Calls("DeleteBuffer"));
    sheet->Release();
}
}

// Without a reader of their own the jobs read a mesh as its vertex data lays it out: the channel
// and stream tables of the data itself (here positions in stream 0, colours and UVs in stream 1).
TEST(UIMeshVertexReading, TheDefaultReaderTakesTheVertexDatasTables)
{
    SharedMeshData* mesh = SharedMeshData::Create(kMemTempAlloc);
    VertexData& data = mesh->m_VertexData;
    data.BuildLayout(
        5, (1u << kVertexAttrPosition) | (1u << kVertexAttrColor) | (1u << kVertexAttrTexCoord0), 0, kSplitStreamOrder, kDefaultChannelFormats);
    data.AllocateBuffer();
    UIMeshVertices read;
    ReadUIMeshVertices(*mesh, read);
    EXPECT_EQ(5u, read.vertexCount);
    // The reader hands out the mesh's own pointer, not a copy, so the result must not be used
    // after the mesh is released.
    EXPECT_EQ(data.GetDataPtr(), read.data);
    for (int32_t s = 0; s < kMaxVertexStreams; ++s)
    {
        EXPECT_EQ(data.GetStream(s).offset, read.streamOffsets[s]) << s;
        EXPECT_EQ(data.GetStream(s).stride, read.streamStrides[s]) << s;
    }
    EXPECT_EQ(12u, read.streamStrides[0]);
    // Colour 4 bytes plus UV 8 bytes.
    EXPECT_EQ(12u, read.streamStrides[1]);
    // Five positions of 12 bytes end at 60, and the second stream starts at 64: offsets must come
    // from the stream table, not from count times stride.
    EXPECT_EQ(64u, read.streamOffsets[1]);
    EXPECT_EQ(1, read.channels[kVertexAttrColor].stream);
    // Attributes left out of the layout mask read as invalid channels.
    EXPECT_FALSE(read.channels[kVertexAttrNormal].IsValid());
    mesh->Release();
}
