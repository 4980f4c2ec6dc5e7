// Mesh particles: the transform's pivot, age cut, rotation axis fallback and mirror draws, the
// vertex kernels' colours, normals, texture-sheet frames and vertex numbers, and the writers'
// vertex limit, mesh choice, sorted order and instance records.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/ParticleSystemBillboardWriters.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemMeshWriters.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRendererSettings.h"
#include "Modules/ParticleSystem/ParticleSystemSorting.h"
#include "Modules/ParticleSystem/ParticleSystemVertexRecords.h"
#include "Modules/ParticleSystem/ParticleSystemVertexStreams.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Matrix3x3.h"

namespace
{
// Builds n particles at x = index, at rest, unit size, half their life gone, turning about +z,
// with the seed equal to the index. The tests read a particle's identity back from its x, so
// particle 2 shows up at x 2. Positions in y and z stay 0.
void MakeParticles(ParticleSystemParticles& p, size_t n)
{
    // The fill loop runs to the next multiple of four, at most n + 3 elements, so reserving for n
    // + 4 keeps those writes inside the arrays even though Resize sets the size to n.
    p.Reserve(RoundUpToMultiple(n + 4, ParticleSystemParticles::kCapacityStep));
    p.EnableAxisOfRotation();
    p.Resize(n);
    // The lanes behind n get the same valid values as the rest: for n = 9 the loop fills 12. Code
    // working on four particles at a time then reads no uninitialised numbers in its last block.
    for (size_t i = 0; i < RoundUpToMultiple(n, 4); ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            p.m_Position[c][i] = c == 0 ? float(i) : 0.0f;
            p.m_Velocity[c][i] = 0.0f;
            p.m_AnimatedVelocity[c][i] = 0.0f;
            p.m_AxisOfRotation[c][i] = c == 2 ? 1.0f : 0.0f;
        }
        p.m_Rotation[2][i] = 0.0f;
        p.m_StartSize[0][i] = 1.0f;
        p.m_AgePercent[i] = 50.0f;
        p.m_RandomSeed[i] = uint32_t(i);
    }
}

// Neutral job parameters: identity matrices and rotations, unit scale, one texture-sheet frame
// and, through the value initialisation, no geometry flags. Expected numbers then follow from the
// particle and the transform inputs alone.
ParticleGeometryParams Identity()
{
    ParticleGeometryParams params{};
    params.viewMatrix.SetIdentity();
    params.cameraMatrix.SetIdentity();
    params.simulationMatrix.SetIdentity();
    params.cameraRotation = Quaternionf(0, 0, 0, 1);
    params.systemRotation = Quaternionf(0, 0, 0, 1);
    params.systemScale = Vector3f(1, 1, 1);
    params.frameCount = 1.0f;
    return params;
}

// No pivot, flip or roll. The value initialisation leaves scale and frame at zero, which would
// collapse the axes, so both are set to one here; a test then changes just the field it is about.
MeshTransformInputs IdentityInputs()
{
    MeshTransformInputs in{};
    for (int c = 0; c < 3; ++c)
    {
        in.frame[c][c] = 1.0f;
        in.scale[c] = 1.0f;
    }
    return in;
}

TEST(ParticleMeshTransforms, PivotAgeAxisFallbackAndMirrors)
{
    ParticleSystemParticles p;
    MakeParticles(p, 4);
    const ParticleGeometryParams params = Identity();
    MeshParticleTransform t;
    {
        SCOPED_TRACE("pivot x 0.5 of bounds 2 wide at size 3: 3 units along +x; pivot z along -z");
        p.m_StartSize[0][1] = 3.0f;
        MeshTransformInputs in = IdentityInputs();
        // The offset is in mesh units before the particle's size: 0.5 x 2 = 1, times size 3 gives
        // 3, added to particle 1's x of 1 gives 4.
        in.pivotOffset[0] = 0.5f * 2.0f;
        BuildMeshParticleTransform(kMeshFrameFixed, in, params, p, 1, t);
        EXPECT_NEAR(1.0f + 3.0f, t.translation[0], 1e-5f);
        in.pivotOffset[0] = 0.0f;
        // The caller has already negated z, as MeshTransformInputs asks, and the transform adds it
        // like the other two: -1 x size 3 = -3 from a z of 0.
        in.pivotOffset[2] = -0.5f * 2.0f;
        BuildMeshParticleTransform(kMeshFrameFixed, in, params, p, 1, t);
        EXPECT_NEAR(-3.0f, t.translation[2], 1e-5f);
    }
    {
        SCOPED_TRACE("age 100: zero axes, the translation at P");
        // Exactly 100 already counts as lived out. The pivot offset of 1 shows that the collapsed
        // axes cancel the pivot too: x stays at the particle's 2 rather than becoming 3.
        p.m_AgePercent[2] = 100.0f;
        MeshTransformInputs in = IdentityInputs();
        in.pivotOffset[0] = 1.0f;
        BuildMeshParticleTransform(kMeshFrameFixed, in, params, p, 2, t);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                EXPECT_EQ(0.0f, t.axes[c][r]);
        EXPECT_EQ(2.0f, t.translation[0]);
    }
    {
        SCOPED_TRACE("a zero axis of rotation turns about +y");
        // A zero vector cannot be normalised, so a fixed axis has to stand in. A quarter turn
        // about +y carries the x column to (0, 0, -1); about +z it would have gone to (0, 1, 0),
        // so the z element tells the two apart.
        for (int c = 0; c < 3; ++c)
            p.m_AxisOfRotation[c][0] = 0.0f;
        p.m_Rotation[2][0] = 1.5707964f;
        BuildMeshParticleTransform(kMeshFrameFixed, IdentityInputs(), params, p, 0, t);
        EXPECT_NEAR(0.0f, t.axes[0][0], 1e-4f);
        EXPECT_NEAR(-1.0f, t.axes[0][2], 1e-4f);
    }
}

// The mirror test is strict: a draw below the flip value mirrors, an equal one does not. At flip 1
// the particle whose draw is exactly 1.0 therefore keeps its sign while the other 999 are
// mirrored.
TEST(ParticleMeshTransforms, FlipOneMirrorsAllButTheExactOneDrawAndHalfKeepsItsHalf)
{
    const size_t n = 1000;
    ParticleSystemParticles p;
    MakeParticles(p, n);
    p.m_RandomSeed[7] = 12218286u; // its x draw is exactly 1.0
    const ParticleGeometryParams params = Identity();
    MeshTransformInputs in = IdentityInputs();
    in.flip[0] = 1.0f;
    MeshParticleTransform t;
    for (size_t i = 0; i < n; ++i)
    {
        BuildMeshParticleTransform(kMeshFrameFixed, in, params, p, i, t);
        EXPECT_EQ(i == 7 ? 1.0f : -1.0f, t.axes[0][0]) << i;
    }
    // At one half, about 500 of 1000 draws fall below the flip value. The standard deviation is
    // about 16, so 60 is a wide margin, and as the seeds are fixed the count is the same on every
    // run.
    in.flip[0] = 0.5f;
    size_t mirrored = 0;
    std::vector<float> first(n);
    for (size_t i = 0; i < n; ++i)
    {
        BuildMeshParticleTransform(kMeshFrameFixed, in, params, p, i, t);
        first[i] = t.axes[0][0];
        mirrored += t.axes[0][0] < 0.0f ? 1 : 0;
    }
    EXPECT_NEAR(500.0, double(mirrored), 60.0);
    // The draw has to come from the particle's seed and not from a running generator. A second
    // pass in the same setup must mirror the same particles, or meshes would flip back and forth
    // from frame to frame.
    for (size_t i = 0; i < n; ++i)
    {
        BuildMeshParticleTransform(kMeshFrameFixed, in, params, p, i, t);
        EXPECT_EQ(first[i], t.axes[0][0]);
    }
}

TEST(ParticleMeshTransforms, VelocityFramesKeepTheirUpAxisNearWorldUp)
{
    struct Case
    {
        const char* name;
        Vector3f velocity;
        Vector3f right, up, forward;
    };
    // Each row is a right-handed frame with right = up x forward: for +x, (0, 1, 0) x (1, 0, 0) =
    // (0, 0, -1). Two rows have no usable cross product with world up: at rest there is no
    // direction, and straight up is parallel to it. At rest the frame is the identity; straight up
    // keeps right at +x and lays the up axis along -z.
    const Case cases[] = {
        {"at rest", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"straight up", {0, 5, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"along +x", {3, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystemParticles p;
        MakeParticles(p, 1);
        // MakeParticles left the animated velocity at zero, so the direction of motion is the
        // case's velocity alone.
        p.m_Velocity[0][0] = c.velocity.x, p.m_Velocity[1][0] = c.velocity.y, p.m_Velocity[2][0] = c.velocity.z;
        MeshParticleTransform t;
        // The particle's rotation is 0, so the orientation, which is the frame times the rotation,
        // shows the bare frame.
        BuildMeshParticleTransform(kMeshFrameVelocity, IdentityInputs(), Identity(), p, 0, t);
        const Vector3f* expected[3] = {&c.right, &c.up, &c.forward};
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(expected[axis]->x, t.orientation[axis][0], 1e-5f) << axis;
            EXPECT_NEAR(expected[axis]->y, t.orientation[axis][1], 1e-5f) << axis;
            EXPECT_NEAR(expected[axis]->z, t.orientation[axis][2], 1e-5f) << axis;
        }
    }
}

// A mesh of count vertices on the x axis with the given normals, colours and texture coordinates.
struct TestMesh
{
    // Created in the constructor and destroyed in the destructor.
    Mesh* mesh = nullptr;
    // Holds one reference, taken in the constructor and given back in the destructor.
    SharedMeshData* shared = nullptr;
    // Borrows the shared data and its index buffer without a reference of its own. A copy of it,
    // such as one in ParticleMeshInfo::meshes, is usable only while this TestMesh lives.
    ParticleMeshEntry entry;

    // A channel whose flag is false is never set on the mesh, so a kernel has to supply its own
    // value for it.
    TestMesh(uint32_t count, bool withNormals, bool withColours, bool withUV)
    {
        mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        std::vector<Vector3f> positions, normals;
        std::vector<ColorRGBA32> colours;
        std::vector<float> uv;
        for (uint32_t i = 0; i < count; ++i)
        {
            // The positions repeat every six vertices, with x in 0, 1, 2 and y in 0, 1: vertex 1
            // sits at (1, 1, 0) and vertex 2 at (2, 0, 0). The bounds are 2 x 1 x 0, the values
            // the writer tests put into the settings.
            positions.push_back(Vector3f(float(i % 3), float(i % 2), 0.0f));
            // Deliberately not unit length and not along an axis: a non-uniform scale turns its
            // direction, and the kernel's normalisation has something to do.
            normals.push_back(Vector3f(1, 1, 0));
            colours.push_back(ColorRGBA32(128, 255, 0, 255));
            uv.push_back(0.0f);
            uv.push_back(0.0f);
        }
        mesh->SetVertices(positions.data(), count);
        if (withNormals)
            mesh->SetNormals(normals.data(), count);
        if (withColours)
            mesh->SetColors32(colours.data(), count);
        if (withUV)
            mesh->SetUv(0, uv.data(), 2, count);
        std::vector<uint32_t> indices;
        // Only whole triangles are listed, so 100 vertices give 99 indices and vertex 99 is not
        // referenced. Index k is simply k, which lets the tests work out a copied index as its
        // first vertex plus k.
        for (uint32_t i = 0; i + 2 < count; i += 3)
            indices.insert(indices.end(), {i, i + 1, i + 2});
        mesh->SetSubMeshCount(1, false);
        EXPECT_TRUE(mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTopologyTriangles, false, 0));
        // Taken after the channels and indices are set, so that the entry below describes the
        // finished mesh.
        shared = mesh->AcquireSharedMeshData();
        entry.sharedMesh = shared;
        entry.vertexCount = count;
        entry.indexFormat = shared->m_IndexFormat == kIndexFormat32 ? 1 : 0;
        entry.indices = shared->m_IndexBuffer.data();
        // The buffer's size is in bytes: 99 indices of 16 bits take 198 bytes, and 198 / 2 = 99.
        entry.indexCount = int32_t(shared->m_IndexBuffer.size() / (entry.indexFormat == 1 ? 4 : 2));
    }
    ~TestMesh()
    {
        // The reference goes back before the mesh is destroyed, and the pointers in entry must not
        // be used after this.
        shared->Release();
        DestroySingleObject(mesh);
    }
};

// A pure scale along the three axes with no translation, so an emitted position is the mesh vertex
// times the scale. The orientation is filled in separately because it excludes size and scale and
// cannot be read off the axes.
MeshParticleTransform Axes(float x, float y, float z)
{
    MeshParticleTransform t{};
    t.axes[0][0] = x, t.axes[1][1] = y, t.axes[2][2] = z;
    for (int c = 0; c < 3; ++c)
        t.orientation[c][c] = 1.0f;
    return t;
}

// The vertex laid over the raw output bytes: 12 + 12 + 4 + 8 + 16 = 52 bytes without padding. Its
// fields must keep the order and widths the kernel writes for normals, colour and two texture
// coordinate channels, the second of them four floats wide.
struct MeshVertex
{
    float position[3];
    float normal[3];
    uint8_t colour[4];
    float uv0[2];
    float uv1[4];
};

TEST(ParticleMeshKernels, ColoursNormalsAndTextureSheetFrames)
{
    ParticleSystemParticles p;
    MakeParticles(p, 4);
    ParticleRendererSettings settings;
    settings.uvChannelCount = 2;
    StreamPointerTable table;
    std::fill(std::begin(table.slots), std::end(table.slots), nullptr);
    uint8_t marker = 0;
    // With null records and stride 0 there is no stream data to read; a slot that is not null just
    // tells the kernel that the vertex has this field. The address of one byte is enough for that.
    table.slots[kStreamNormal] = table.slots[kStreamColor] = &marker;
    const ColorRGBA32 particle(255, 128, 200, 64);
    {
        SCOPED_TRACE("mesh colour times particle colour; normals through the inverse transpose");
        TestMesh mesh(3, true, true, true);
        std::vector<MeshVertex> out(4);
        EmitMeshParticleVertices(
            mesh.entry, 0, particle, settings, Axes(2, 1, 1), p, nullptr, 0, table, nullptr, reinterpret_cast<uint8_t*>(out.data()));
        // Each channel is the product over 255: 128 x 255, 255 x 128, 0 x 200 and 255 x 64 give
        // 128, 128, 0 and 64. The alpha is multiplied like the colours.
        const uint8_t expected[4] = {128, 128, 0, 64};
        EXPECT_EQ(0, std::memcmp(expected, out[0].colour, 4));
        // The inverse transpose of the scale (2, 1, 1) turns (1, 1, 0) into (0.5, 1, 0), which at
        // unit length is (0.447, 0.894, 0). Using the axes directly would give the two numbers the
        // other way round.
        EXPECT_NEAR(0.4472f, out[1].normal[0], 1e-3f);
        EXPECT_NEAR(0.8944f, out[1].normal[1], 1e-3f);
        EXPECT_NEAR(2.0f, out[1].position[0], 1e-6f); // vertex (1, 1, 0) scaled by 2 in x
        // Texture coordinate 1 repeats channel 0, with z and w 0.
        EXPECT_EQ(0.0f, out[2].uv1[2]);
    }
    {
        SCOPED_TRACE("no mesh normals or colours: zero normals and the particle colour");
        TestMesh mesh(3, false, false, true);
        std::vector<MeshVertex> out(4);
        EmitMeshParticleVertices(
            mesh.entry, 0, particle, settings, Axes(1, 1, 1), p, nullptr, 0, table, nullptr, reinterpret_cast<uint8_t*>(out.data()));
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(0.0f, out[0].normal[c]);
        const uint8_t expected[4] = {255, 128, 200, 64};
        EXPECT_EQ(0, std::memcmp(expected, out[0].colour, 4));
    }
    {
        SCOPED_TRACE("grid 4 x 4, frame 0.5: channel 0 frame 8, channel 1 frame 9 with w 8; sprites clamp");
        TestMesh mesh(3, true, true, true);
        // One value per particle, as a fraction of the sheet. The grid call below passes particle
        // index 0 and reads 0.5, the sprite call passes index 1 and reads 0.9.
        const float frames[4] = {0.5f, 0.9f, 0, 0};
        // Four tiles in x sit in the low bits, four in y above them. The channel mask 3 has bits 0
        // and 1 set, so texture coordinate channels 0 and 1 both get a frame.
        const uint32_t flags = 4u | (4u << kGeometryTilesYShift) | (3u << kGeometryUVChannelShift) | kGeometryTextureSheetActive;
        MeshSheetInputs sheet{16.0f, flags, frames, false, nullptr, 0};
        std::vector<MeshVertex> out(4);
        EmitMeshParticleVertices(
            mesh.entry, 0, particle, settings, Axes(1, 1, 1), p, nullptr, 0, table, &sheet, reinterpret_cast<uint8_t*>(out.data()));
        // 0.5 x 16 = frame 8, which is column 0 of row 2. Rows count from the top while v grows
        // upwards, so v starts at 1 - 3 / 4 = 0.25. The mesh's own coordinates are 0, so the
        // tile's corner is read back directly.
        EXPECT_NEAR(0.0f, out[0].uv0[0], 1e-6f);
        EXPECT_NEAR(0.25f, out[0].uv0[1], 1e-6f);
        // Channel 1 shows the following frame: 9 is column 1 of the same row, so u moves by a
        // quarter and v stays.
        EXPECT_NEAR(0.25f, out[0].uv1[0], 1e-6f);
        EXPECT_NEAR(0.25f, out[0].uv1[1], 1e-6f);
        EXPECT_NEAR(0.0f, out[0].uv1[2], 1e-6f);
        EXPECT_NEAR(8.0f, out[0].uv1[3], 1e-6f);
        // Three sprites, frame 0.9 x 3 = 2.7: channel 1 takes sprite 2 again, not sprite 0.
        SpriteUVInfo sprites[3];
        // Sprite k starts at 0.1 k in u. With mesh coordinates of 0 the output is that start, so
        // 0.2 names sprite 2.
        for (int k = 0; k < 3; ++k)
            sprites[k] = SpriteUVInfo{Vector2f(0.1f * float(k), 0), Vector2f(0.1f * float(k) + 0.1f, 1), Vector2f(0, 0), Vector2f(1, 1)};
        MeshSheetInputs sprite{3.0f, flags, frames, true, sprites, 3};
        EmitMeshParticleVertices(
            mesh.entry, 1, particle, settings, Axes(1, 1, 1), p, nullptr, 0, table, &sprite, reinterpret_cast<uint8_t*>(out.data()));
        EXPECT_NEAR(0.2f, out[0].uv0[0], 1e-6f);
        EXPECT_NEAR(0.2f, out[0].uv1[0], 1e-6f);
    }
}

TEST(ParticleMeshKernels, CustomRecordsCarryVertexNumbersAndZeroTheStreamsNotFilled)
{
    ParticleSystemParticles p;
    MakeParticles(p, 4);
    ParticleRendererSettings settings;
    settings.useCustomVertexStreams = true;
    settings.uvChannelCount = 2; // UV and UV3 listed, UV2 left out: UV3's field is not a mesh channel
    // UV at byte 0, UV3 at byte 8 and the vertex number at byte 16, matching the slots set below.
    const uint32_t stride = 8 + 8 + 4;
    // One record per particle. The filler bytes make a field that the kernel copies without
    // filling visible, which is how the check on UV3 works: it has to be cleared and not merely
    // left alone.
    std::vector<uint8_t> records(4 * stride, 0xCD);
    StreamPointerTable table;
    std::fill(std::begin(table.slots), std::end(table.slots), nullptr);
    // The position takes no room in the record and goes to the front of the vertex through the
    // transform, so this slot can share UV's address.
    table.slots[kStreamPosition] = records.data();
    table.slots[kStreamUV] = records.data();
    table.slots[kStreamUV3] = records.data() + 8;
    table.slots[kStreamVertexID] = records.data() + 16;
    TestMesh mesh(24, false, false, true);
    // The position followed by one whole record, 12 + 20 = 32 bytes. All 24 vertices come from the
    // record of particle 0, so the vertex number has to be set anew for each of them.
    struct Vertex
    {
        float position[3];
        float uv[2];
        float uv3[2];
        float id;
    };
    std::vector<Vertex> out(24);
    EmitMeshParticleVertices(mesh.entry,
                             0,
                             ColorRGBA32(255, 255, 255, 255),
                             settings,
                             Axes(1, 1, 1),
                             p,
                             records.data(),
                             stride,
                             table,
                             nullptr,
                             reinterpret_cast<uint8_t*>(out.data()));
    for (size_t i = 0; i < 24; ++i)
    {
        EXPECT_EQ(float(i), out[i].id);
        EXPECT_EQ(0.0f, out[i].uv3[0]);
        EXPECT_EQ(0.0f, out[i].uv3[1]);
    }
}

// 700 particles x 100 vertices would need 70000 vertices, more than 16-bit indices can address.
// The writer has to stop at a whole copy and end its vertices and indices at the same particle.
TEST(ParticleMeshWriters, CopiesStopAtTheVertexLimitAndKeepTheSortedOrder)
{
    TestMesh mesh(100, false, false, false);
    TestMesh small(3, false, false, false);
    const size_t n = 700;
    ParticleSystemParticles p;
    MakeParticles(p, n);
    p.m_AgePercent[0] = 120.0f; // lived out: still copied, collapsed to its translation
    ParticleMeshInfo info;
    // Filled by hand and without totals, so the stop must come from the writer's own 16-bit limit.
    info.meshCount = 1;
    info.meshes[0] = mesh.entry;
    ParticleRendererSettings settings;
    // The stream list ends at kStreamEnd. With the position alone a vertex is three floats, which
    // the buffer sizes and offsets below rely on.
    const uint8_t list[] = {kStreamPosition, kStreamEnd};
    std::memcpy(settings.effectiveStreams, list, sizeof(list));
    settings.meshBoundsMin = Vector3f(0, 0, 0);
    settings.meshBoundsMax = Vector3f(2, 1, 0);
    std::vector<ColorRGBA32> colours(n + 4, ColorRGBA32(255, 255, 255, 255));
    std::vector<ParticleSortPair> pairs;
    // Slot 0 names particle 699 and slot 699 particle 0. The min keeps the unsigned subtraction
    // from wrapping in padding slots; those would repeat particle 0 if n were not a multiple of
    // four.
    for (uint32_t i = 0; i < uint32_t(RoundUpToMultiple(n, 4)); ++i)
        pairs.push_back(ParticleSortPair{uint32_t(n - 1) - std::min<uint32_t>(i, uint32_t(n - 1)), 0.0f});
    ParticleScratch scratch;
    scratch.colors = colours.data();
    scratch.sortPairs = pairs.data();
    const MeshSheetInputs sheet{1.0f, 0, nullptr, false, nullptr, 0};
    // No coordinate written here can be -7, as x and y are not negative and z is 0, so a float
    // still at -7 was not touched.
    std::vector<float> vertices(3 * 100 * n + 3, -7.0f);
    std::vector<uint16_t> indices(99 * n + 1, 0xEEEE);
    WriteMeshParticles(info,
                       Identity(),
                       p,
                       scratch,
                       settings,
                       sheet,
                       reinterpret_cast<uint8_t*>(vertices.data()),
                       reinterpret_cast<uint8_t*>(indices.data()),
                       false);
    // 655 copies (65500 vertices); the 656th would reach 65600.
    EXPECT_EQ(-7.0f, vertices[3 * 100 * 655]);
    EXPECT_NE(-7.0f, vertices[3 * 100 * 655 - 1]);
    uint16_t highest = 0;
    // The last copy starts at vertex 65400 and its highest index is 98, so the largest value
    // written is 65498.
    for (size_t k = 0; k < 99 * 655; ++k)
        highest = std::max(highest, indices[k]);
    EXPECT_LE(highest, 65533);
    // 655 copies x 99 indices: the index output ends with the same particle as the vertices.
    EXPECT_EQ(0xEEEE, indices[99 * 655]);
    // Sorted order: the first copy is particle 699 (x 699), vertex 1 of the mesh at (1, 1, 0).
    EXPECT_NEAR(700.0f, vertices[3], 1e-3f);

    SCOPED_TRACE("several meshes stop at the first that does not fit; the lived-out particle takes its vertices");
    info.meshCount = 2;
    info.meshes[1] = small.entry;
    ParticleSystemParticles two;
    MakeParticles(two, 3);
    two.EnableMeshIndex();
    // Values are places in info.meshes, so 1 is the small mesh. The copies start at vertices 0, 3
    // and 103 and end at 106.
    const int32_t choice[3] = {1, 0, 1};
    for (size_t i = 0; i < 3; ++i)
        two.m_MeshIndex[i] = choice[i];
    two.m_AgePercent[0] = 100.0f;
    scratch.sortPairs = nullptr;
    // The earlier call filled this buffer. Without the reset its old positions would hide a vertex
    // that this call fails to write or writes too far.
    std::fill(vertices.begin(), vertices.end(), -7.0f);
    WriteMeshParticles(info,
                       Identity(),
                       two,
                       scratch,
                       settings,
                       sheet,
                       reinterpret_cast<uint8_t*>(vertices.data()),
                       reinterpret_cast<uint8_t*>(indices.data()),
                       false);
    // Particle 0 (small mesh, collapsed to x 0), particle 1 (big mesh), particle 2 (small).
    EXPECT_EQ(0.0f, vertices[3 * 1]);
    EXPECT_NEAR(1.0f + 1.0f, vertices[3 * (3 + 1)], 1e-5f);
    EXPECT_NEAR(2.0f + 1.0f, vertices[3 * (103 + 1)], 1e-5f);
    EXPECT_EQ(-7.0f, vertices[3 * 106]);
}

TEST(ParticleMeshWriters, SortedCopiesOfSeveralMeshesTakeTheParticlesTheRendererCounted)
{
    // Particles 0 and 1 use the big mesh, particle 2 the small one; the sort puts 2 first. The
    // renderer's count (index order) fits particle 0 only; a sorted walk would fit 2 and 0.
    TestMesh big(65520, false, false, false);
    TestMesh small(10, false, false, false);
    ParticleSystemParticles p;
    MakeParticles(p, 3);
    p.EnableMeshIndex();
    const int32_t choice[3] = {0, 0, 1};
    for (size_t i = 0; i < 3; ++i)
        p.m_MeshIndex[i] = choice[i];
    ParticleRendererSettings settings;
    const uint8_t list[] = {kStreamPosition, kStreamEnd};
    std::memcpy(settings.effectiveStreams, list, sizeof(list));
    settings.meshBoundsMin = Vector3f(0, 0, 0);
    settings.meshBoundsMax = Vector3f(2, 1, 0);
    settings.cachedMeshes[0] = big.mesh;
    settings.cachedMeshes[1] = small.mesh;
    ParticleMeshInfo info;
    ASSERT_TRUE(BuildParticleMeshInfo(settings, nullptr, p, false, 0, info));
    ASSERT_EQ(2, info.meshCount);
    // The count stops at particle 1, since 65520 + 65520 is over the limit, and does not go on to
    // particle 2, although 65520 + 10 = 65530 would fit. Buffers are sized by these totals, so the
    // writer has to copy the same set of particles in whatever order it walks them.
    ASSERT_EQ(65520u, info.totalVertexCount);
    std::vector<ColorRGBA32> colours(8, ColorRGBA32(255, 255, 255, 255));
    // Three particles padded to a block of four by repeating the last one.
    std::vector<ParticleSortPair> pairs = {{2, 0.0f}, {0, 0.0f}, {1, 0.0f}, {1, 0.0f}};
    ParticleScratch scratch;
    scratch.colors = colours.data();
    scratch.sortPairs = pairs.data();
    const MeshSheetInputs sheet{1.0f, 0, nullptr, false, nullptr, 0};
    // Room behind the counted end. A wrongly copied small mesh, 10 vertices and 9 indices, would
    // land here and overwrite the markers instead of running past the vectors.
    const size_t spare = 64;
    // Unsorted, the loop ends at particle 1 although particle 2's small mesh would still fit.
    for (ParticleSortPair* order : {pairs.data(), static_cast<ParticleSortPair*>(nullptr)})
    {
        SCOPED_TRACE(order != nullptr ? "sorted" : "unsorted");
        scratch.sortPairs = order;
        std::vector<float> vertices(3 * (size_t(info.totalVertexCount) + spare), -7.0f);
        std::vector<uint16_t> indices(size_t(info.totalIndexCount) + spare, 0xEEEE);
        WriteMeshParticles(info,
                           Identity(),
                           p,
                           scratch,
                           settings,
                           sheet,
                           reinterpret_cast<uint8_t*>(vertices.data()),
                           reinterpret_cast<uint8_t*>(indices.data()),
                           false);
        // Exactly the counted vertices and indices: the last counted ones written, nothing beyond.
        EXPECT_NE(-7.0f, vertices[3 * (size_t(info.totalVertexCount) - 1)]);
        EXPECT_EQ(-7.0f, vertices[3 * size_t(info.totalVertexCount)]);
        EXPECT_NE(0xEEEE, indices[info.totalIndexCount - 1]);
        EXPECT_EQ(0xEEEE, indices[info.totalIndexCount]);
        // The one copy is particle 0 (x 0): its vertex 1 sits at (1, 1, 0) from the pivot-free origin.
        EXPECT_NEAR(1.0f, vertices[3], 1e-5f);
    }
    // BuildParticleMeshInfo filled this info, so it is released, and before the test meshes go at
    // the end of the scope. The infos filled by hand in the other tests only borrow from TestMesh.
    info.Release();
}

TEST(ParticleMeshWriters, InstanceRecordsByMeshInSortedOrderWithColourAndRecordPlaces)
{
    TestMesh mesh(3, false, false, false);
    ParticleSystemParticles p;
    MakeParticles(p, 4);
    p.EnableMeshIndex();
    const int32_t choice[4] = {1, 0, 1, 0};
    for (size_t i = 0; i < 4; ++i)
        p.m_MeshIndex[i] = choice[i];
    ParticleMeshInfo info;
    info.meshCount = 2;
    // The same mesh twice: just the particles' mesh index decides which group a record belongs to.
    info.meshes[0] = info.meshes[1] = mesh.entry;
    // The counts must be set before writing, because the second mesh's records begin right behind
    // the first one's, here at record 2.
    info.meshes[0].instanceCount = info.meshes[1].instanceCount = 2;
    info.instanced = 1;
    std::vector<ColorRGBA32> colours(8);
    // Red is ten times the particle's index, so a record's first colour byte tells whose colour it
    // got.
    for (size_t i = 0; i < 8; ++i)
        colours[i] = ColorRGBA32(uint8_t(10 * i), 0, 0, 255);
    std::vector<ParticleSortPair> pairs = {{3, 0}, {2, 0}, {1, 0}, {0, 0}};
    ParticleScratch scratch;
    scratch.colors = colours.data();
    scratch.sortPairs = pairs.data();
    const MeshSheetInputs sheet{1.0f, 0, nullptr, false, nullptr, 0};
    struct Case
    {
        const char* name;
        bool custom;
        std::vector<uint8_t> streams;
        uint32_t stride;
        int32_t colourAt, recordAt;
    };
    // The transform takes 48 bytes, twelve floats. Without custom streams the colour and the frame
    // follow: 48 + 4 + 4 = 56. With them the 12-byte centre follows, at 48 when there is no colour
    // (60 in all) or at 52 behind it (64). An offset of -1 means the record has no such field.
    const Case cases[] = {
        {"custom streams off", false, {kStreamPosition, kStreamColor, kStreamAnimFrame, kStreamEnd}, 56, 48, -1},
        {"custom streams without Color", true, {kStreamPosition, kStreamCenter, kStreamEnd}, 60, -1, 48},
        {"custom streams with Color", true, {kStreamPosition, kStreamColor, kStreamCenter, kStreamEnd}, 64, 48, 52},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleRendererSettings settings;
        settings.useCustomVertexStreams = c.custom;
        std::memcpy(settings.effectiveStreams, c.streams.data(), c.streams.size());
        settings.texCoordBytes = uint16_t(c.custom ? 12 : 0);
        info.instanceStride = c.stride;
        std::vector<uint8_t> out(4 * c.stride, 0);
        WriteMeshParticles(info, Identity(), p, scratch, settings, sheet, out.data(), nullptr, true);
        // Mesh 0 holds particles 3 then 1 (sorted order), mesh 1 particles 2 then 0.
        const size_t order[4] = {3, 1, 2, 0};
        for (size_t slot = 0; slot < 4; ++slot)
        {
            const uint8_t* record = out.data() + slot * c.stride;
            float x;
            // The translation follows nine axis floats, 9 x 4 = 36 bytes in. Its x equals the
            // particle's index.
            std::memcpy(&x, record + 36, 4);
            EXPECT_EQ(float(order[slot]), x) << slot;
            if (c.colourAt >= 0)
            {
                EXPECT_EQ(uint8_t(10 * order[slot]), record[c.colourAt]) << slot;
            }
            if (c.recordAt >= 0)
            {
                float centre;
                std::memcpy(&centre, record + c.recordAt, 4);
                EXPECT_EQ(float(order[slot]), centre) << slot;
            }
        }
    }
}

// The transform's scalar reference, the frames the writers set up per alignment, and the vertex
// positions and instance records that follow from them, against every writer variant.
TEST(ParticleMeshWriters, EveryWriterVariantMatchesTheScalarReference)
{
    // The two meshes differ in vertex count, so one wrong mesh choice shifts every copy behind it.
    // Both counts are multiples of three, which makes the index count equal to the vertex count.
    TestMesh first(6, false, false, false);
    TestMesh second(9, false, false, false);
    const size_t n = 9;
    ParticleSystemParticles p;
    MakeParticles(p, n);
    p.EnableMeshIndex();
    p.Enable3DRotation();
    // Nine particles fill two blocks of four and one lane of a third; the three padding lanes get
    // values too.
    for (size_t i = 0; i < RoundUpToMultiple(n, 4); ++i)
    {
        const float k = float(i);
        p.m_Position[1][i] = 0.5f * k - 1.0f;
        p.m_Position[2][i] = 3.0f - 0.25f * k;
        // Every third particle is at rest and takes the velocity frame's fallback. The others also
        // carry an animated velocity in z.
        p.m_Velocity[0][i] = i % 3 == 0 ? 0.0f : 1.0f - 0.2f * k;
        p.m_Velocity[1][i] = i % 3 == 0 ? 0.0f : 0.3f * k;
        p.m_AnimatedVelocity[2][i] = i % 3 == 0 ? 0.0f : 0.5f;
        p.m_Rotation[0][i] = 0.3f * k;
        p.m_Rotation[1][i] = -0.2f * k;
        p.m_Rotation[2][i] = 0.7f * k - 1.0f;
        // Particles 1 and 5 have no axis of rotation and take the +y fallback when 3D rotation is
        // off.
        p.m_AxisOfRotation[0][i] = i % 4 == 1 ? 0.0f : 0.5f;
        p.m_AxisOfRotation[1][i] = i % 4 == 1 ? 0.0f : 1.0f;
        p.m_AxisOfRotation[2][i] = i % 4 == 1 ? 0.0f : 0.25f * k;
        p.m_StartSize[0][i] = 0.5f + 0.1f * k;
        // Particle 4 has lived out. It still takes its vertices and its instance record, with
        // collapsed axes.
        p.m_AgePercent[i] = i == 4 ? 100.0f : 10.0f * k;
        // The product wraps in unsigned arithmetic, and as the factor is odd the seeds stay
        // distinct.
        p.m_RandomSeed[i] = 2654435761u * uint32_t(i + 1);
        // Stored choices, one past the list (the last mesh) and some by the seed.
        p.m_MeshIndex[i] = i == 2 ? 7 : (i % 4 == 3 ? -1 : int32_t(i % 2));
    }

    ParticleGeometryParams params = Identity();
    Quaternionf tilt(0.2f, 0.3f, -0.1f, 0.927f);
    // The squares add up to 0.9993. Scaling to unit length makes the matrix built from it a true
    // rotation, without a slight scale that would enter the comparison.
    const float norm = std::sqrt(tilt.x * tilt.x + tilt.y * tilt.y + tilt.z * tilt.z + tilt.w * tilt.w);
    tilt = Quaternionf(tilt.x / norm, tilt.y / norm, tilt.z / norm, tilt.w / norm);
    params.cameraRotation = tilt;
    Matrix3x3f camera;
    QuaternionToMatrix3x3(tilt, camera);
    // The camera's matrix must hold the same rotation as its quaternion, since the transform may
    // draw on either. The translation set below it is the camera position that the facing frame
    // looks towards.
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t r = 0; r < 3; ++r)
            params.cameraMatrix.Get(r, c) = camera.Get(r, c);
    params.cameraMatrix.Get(0, 3) = 1.0f, params.cameraMatrix.Get(1, 3) = 2.0f, params.cameraMatrix.Get(2, 3) = -10.0f;
    // Swapping components keeps the length at one but gives a rotation unlike the camera's, so
    // mixing up the two would show.
    params.systemRotation = Quaternionf(tilt.y, -tilt.x, tilt.z, tilt.w);
    Matrix3x3f emitter;
    QuaternionToMatrix3x3(params.systemRotation, emitter);
    // The simulation matrix carries a uniform scale of 1.5 in its columns on top of the emitter's
    // rotation. This tells the local frame taken from the matrix apart from the one taken from the
    // system rotation.
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t r = 0; r < 3; ++r)
            params.simulationMatrix.Get(r, c) = 1.5f * emitter.Get(r, c);
    params.simulationMatrix.Get(0, 3) = -2.0f, params.simulationMatrix.Get(2, 3) = 4.0f;
    params.systemScale = Vector3f(1.0f, 2.0f, 0.5f);
    params.frameCount = 8.0f;

    std::vector<ColorRGBA32> colours;
    std::vector<float> frames;
    std::vector<ParticleSortPair> reversed;
    for (uint32_t i = 0; i < uint32_t(RoundUpToMultiple(n, 4)); ++i)
    {
        colours.push_back(ColorRGBA32(uint8_t(10 * i), 200, uint8_t(255 - i), 128));
        frames.push_back(0.1f * float(i));
        // Slots 0 to 8 name particles 8 to 0, and the padding slots 9 to 11 repeat particle 0.
        reversed.push_back(ParticleSortPair{uint32_t(n - 1) - std::min<uint32_t>(i, uint32_t(n - 1)), 0.0f});
    }

    struct Variant
    {
        const char* name;
        int32_t alignment;
        int32_t meshes;
        bool rotation3D;
        bool allowRoll;
        bool localSimulation;
        bool shadows;
        bool sorted;
    };
    const Variant variants[] = {
        {"view, one mesh, roll compensated", kParticleAlignView, 1, false, false, false, false, false},
        {"view, two meshes, 3D rotation, sorted", kParticleAlignView, 2, true, false, false, false, true},
        {"world, one mesh", kParticleAlignWorld, 1, false, true, false, false, false},
        {"world, two meshes, 3D rotation", kParticleAlignWorld, 2, true, true, false, false, false},
        {"local by the system rotation", kParticleAlignLocal, 1, true, true, false, false, true},
        {"local by the simulation matrix, two meshes", kParticleAlignLocal, 2, false, true, true, false, false},
        {"facing, one mesh, roll compensated", kParticleAlignFacing, 1, false, false, false, false, false},
        {"facing, two meshes, 3D rotation, sorted", kParticleAlignFacing, 2, true, true, false, false, true},
        {"facing in a shadow pass is view", kParticleAlignFacing, 2, false, false, false, true, false},
        {"velocity, one mesh", kParticleAlignVelocity, 1, true, true, false, false, false},
        {"velocity, two meshes, sorted", kParticleAlignVelocity, 2, false, true, false, false, true},
        {"an unknown alignment is view", 9, 2, true, false, false, false, false},
    };
    for (const Variant& variant : variants)
    {
        SCOPED_TRACE(variant.name);
        // The arrays were filled once above; the flag alone switches between the three angles and
        // the single angle about the axis of rotation.
        p.m_Uses3DRotation = variant.rotation3D;
        ParticleGeometryParams job = params;
        job.geometryFlags = (variant.localSimulation ? kGeometryLocalSimulation : 0u) | (variant.shadows ? kGeometryForShadowCasters : 0u);
        ParticleRendererSettings settings;
        settings.renderAlignment = variant.alignment;
        settings.allowRoll = variant.allowRoll;
        settings.pivot = Vector3f(0.5f, 0.25f, 1.0f);
        settings.flip = Vector3f(0.5f, 0.3f, 0.0f);
        // Deeper than the flat test meshes, so the pivot also moves along z: the sizes are 2, 1
        // and 2, and a pivot z of 1 becomes -2.
        settings.meshBoundsMin = Vector3f(0, 0, -1);
        settings.meshBoundsMax = Vector3f(2, 1, 1);
        ParticleMeshInfo info;
        info.meshCount = variant.meshes;
        info.meshes[0] = first.entry;
        info.meshes[1] = second.entry;
        ParticleScratch scratch;
        scratch.colors = colours.data();
        scratch.frames = frames.data();
        scratch.sortPairs = variant.sorted ? reversed.data() : nullptr;
        const MeshSheetInputs sheet{job.frameCount, 0, frames.data(), false, nullptr, 0};

        // The reference's inputs, set up as the writers are described.
        MeshTransformInputs in{};
        in.pivotOffset[0] = 0.5f * 2.0f, in.pivotOffset[1] = 0.25f * 1.0f, in.pivotOffset[2] = -1.0f * 2.0f;
        in.flip[0] = 0.5f, in.flip[1] = 0.3f, in.flip[2] = 0.0f;
        in.scale[0] = 1.0f, in.scale[1] = 2.0f, in.scale[2] = 0.5f;
        MeshFrame kind = kMeshFrameFixed;
        Matrix3x3f frame;
        frame.SetIdentity();
        const bool view = variant.alignment == kParticleAlignView || variant.alignment > kParticleAlignVelocity ||
                          (variant.alignment == kParticleAlignFacing && variant.shadows);
        if (view)
        {
            // The view frame is the camera's rotation with the third column negated. That gives it
            // determinant -1, a mirrored frame no quaternion can express, which is why the fixed
            // frame is handed over as columns.
            frame = camera;
            for (int32_t r = 0; r < 3; ++r)
                frame.Get(r, 2) = -camera.Get(r, 2);
        }
        else if (variant.alignment == kParticleAlignLocal && variant.localSimulation)
        {
            frame = Matrix3x3f(params.simulationMatrix);
            // The matrix's columns already contain the emitter's scale. Applying the system scale
            // as well would count scaling twice.
            in.scale[0] = in.scale[1] = in.scale[2] = 1.0f;
        }
        else if (variant.alignment == kParticleAlignLocal)
            frame = emitter;
        else if (variant.alignment == kParticleAlignFacing)
            kind = kMeshFrameFacing;
        else if (variant.alignment == kParticleAlignVelocity)
            kind = kMeshFrameVelocity;
        // Matrices are read by row and then column, while the inputs store whole columns, hence
        // the swapped subscripts.
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t r = 0; r < 3; ++r)
                in.frame[c][r] = frame.Get(r, c);
        // The camera's roll is taken out only where the frame follows the camera, that is for view
        // and facing. A facing renderer in a shadow pass is included, as it uses the view frame.
        if ((view || variant.alignment == kParticleAlignFacing) && !variant.allowRoll)
            in.roll = ComputeCameraRollAngle(tilt);

        // With one mesh the stored choice is ignored. With two, -1 means a choice by the
        // particle's seed, and a value past the list takes the last mesh: 7 becomes 1.
        const auto meshOf = [&](size_t i) {
            if (variant.meshes == 1)
                return 0u;
            return std::min<uint32_t>(p.m_MeshIndex[i] == -1 ? ChooseParticleMesh(2, p, i) : uint32_t(p.m_MeshIndex[i]), 1u);
        };
        // The tolerance is absolute near zero and relative for large values: 2e-4 at 0 and 2.2e-3
        // at 10.
        const auto expectNear = [](const float* got, const float* want, int32_t count, const char* what, size_t particle) {
            for (int32_t c = 0; c < count; ++c)
                EXPECT_NEAR(want[c], got[c], 2e-4f * (1.0f + std::fabs(want[c]))) << what << " of particle " << particle << ", element " << c;
        };

        // Mesh copies, positions only.
        const uint8_t positions[] = {kStreamPosition, kStreamEnd};
        std::memcpy(settings.effectiveStreams, positions, sizeof(positions));
        // Sized as if each particle used the larger mesh, plus one vertex that must stay
        // untouched.
        std::vector<float> vertices(3 * 9 * n + 3, -7.0f);
        std::vector<uint16_t> indices(9 * n + 1, 0xEEEE);
        WriteMeshParticles(
            info, job, p, scratch, settings, sheet, reinterpret_cast<uint8_t*>(vertices.data()), reinterpret_cast<uint8_t*>(indices.data()), false);
        size_t at = 0, indexAt = 0;
        uint32_t firstVertex = 0;
        // The expected output is walked copy by copy in drawing order. Vertex and index places run
        // on across copies, because the meshes differ in size and a place cannot be worked out
        // from the slot alone.
        for (size_t slot = 0; slot < n; ++slot)
        {
            const size_t i = variant.sorted ? reversed[slot].index : slot;
            MeshParticleTransform t;
            ReferenceMeshParticleTransform(kind, in, job, p, i, t);
            const TestMesh& mesh = meshOf(i) == 0 ? first : second;
            for (uint32_t v = 0; v < mesh.entry.vertexCount; ++v, ++at)
            {
                // Repeats the vertex pattern of the TestMesh constructor; the two have to change
                // together.
                const float local[3] = {float(v % 3), float(v % 2), 0.0f};
                float want[3];
                for (int32_t r = 0; r < 3; ++r)
                    want[r] = t.translation[r] + t.axes[0][r] * local[0] + t.axes[1][r] * local[1] + t.axes[2][r] * local[2];
                expectNear(&vertices[3 * at], want, 3, "copied position", i);
            }
            for (uint32_t e = 0; e < mesh.entry.vertexCount; ++e, ++indexAt)
                EXPECT_EQ(firstVertex + e, indices[indexAt]) << "index of particle " << i;
            firstVertex += mesh.entry.vertexCount;
        }
        EXPECT_EQ(-7.0f, vertices[3 * at]);

        // Instance records without custom streams: transform, colour and frame in 56 bytes.
        const uint8_t instanced[] = {kStreamPosition, kStreamColor, kStreamAnimFrame, kStreamEnd};
        std::memcpy(settings.effectiveStreams, instanced, sizeof(instanced));
        info.instanced = 1;
        info.instanceStride = 56;
        info.meshes[0].instanceCount = info.meshes[1].instanceCount = 0;
        // Counts every particle, the lived-out one included, with the same choice as the writer.
        // These counts place the groups of records, so a different choice here would move them.
        for (size_t i = 0; i < n; ++i)
            ++info.meshes[meshOf(i)].instanceCount;
        std::vector<uint8_t> records(56 * (n + 1), 0xCD);
        WriteMeshParticles(info, job, p, scratch, settings, sheet, records.data(), nullptr, false);
        // The second mesh's records start behind all of the first one's. Each cursor then moves on
        // by one record per particle, which keeps the drawing order within a mesh.
        uint32_t cursor[2] = {0, uint32_t(info.meshes[0].instanceCount)};
        for (size_t slot = 0; slot < n; ++slot)
        {
            const size_t i = variant.sorted ? reversed[slot].index : slot;
            MeshParticleTransform t;
            ReferenceMeshParticleTransform(kind, in, job, p, i, t);
            const uint8_t* record = records.data() + 56 * cursor[meshOf(i)]++;
            float got[12];
            std::memcpy(got, record, 48);
            const float want[12] = {t.axes[0][0],
                                    t.axes[0][1],
                                    t.axes[0][2],
                                    t.axes[1][0],
                                    t.axes[1][1],
                                    t.axes[1][2],
                                    t.axes[2][0],
                                    t.axes[2][1],
                                    t.axes[2][2],
                                    t.translation[0],
                                    t.translation[1],
                                    t.translation[2]};
            expectNear(got, want, 12, "instance transform", i);
            EXPECT_EQ(0, std::memcmp(record + 48, &colours[i], 4)) << "colour of particle " << i;
            float frameValue;
            std::memcpy(&frameValue, record + 52, 4);
            // The record holds the frame in sheet units, not as a fraction: particle 5 has 0.5 x 8
            // = 4.
            EXPECT_FLOAT_EQ(frames[i] * 8.0f, frameValue) << "frame of particle " << i;
        }
        EXPECT_EQ(0xCD, records[56 * n]);
    }
}

// The copy kernel's positions, normals and tangents against the vertex reference, over transforms
// that are plain, sheared, mirrored, tiny, flattened (the pseudo-inverse) and collapsed.
TEST(ParticleMeshKernels, CopiedVerticesMatchTheScalarReference)
{
    const uint32_t count = 6;
    Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float k = float(i);
        positions.push_back(Vector3f(k - 2.0f, 0.5f * k, 1.0f - 0.3f * k));
        // The normals are not unit length and the tangents are neither unit length nor at right
        // angles to them. The signs in w alternate, so a w taken from the wrong vertex shows.
        normals.push_back(Vector3f(std::cos(k), std::sin(k), 0.5f - 0.2f * k));
        tangents.push_back(Vector4f(-std::sin(k), std::cos(k), 0.1f * k, i % 2 == 0 ? 1.0f : -1.0f));
    }
    mesh->SetVertices(positions.data(), count);
    mesh->SetNormals(normals.data(), count);
    mesh->SetTangents(tangents.data(), count);
    SharedMeshData* shared = mesh->AcquireSharedMeshData();
    // No index fields are set: this test calls the vertex kernel directly, and it writes vertices
    // only.
    ParticleMeshEntry entry;
    entry.sharedMesh = shared;
    entry.vertexCount = count;

    ParticleSystemParticles p;
    MakeParticles(p, 1);
    ParticleRendererSettings settings;
    StreamPointerTable table;
    std::fill(std::begin(table.slots), std::end(table.slots), nullptr);
    uint8_t marker = 0;
    table.slots[kStreamNormal] = table.slots[kStreamTangent] = &marker;
    struct Case
    {
        const char* name;
        float axes[3][3];
    };
    // Each inner triple is one axis column. The mirrored case has determinant -1.456, where
    // dropping the sign of the inverse would turn the normals round. The tiny case has determinant
    // 2e-12 merely through its scale and is still of full rank, while the flattened one has no
    // inverse at all.
    const Case cases[] = {
        {"plain", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"sheared and scaled", {{2, 0.5f, 0}, {0.3f, 1, -0.2f}, {0, 0.4f, 3}}},
        {"mirrored", {{-1.5f, 0, 0.2f}, {0, 0.8f, 0}, {0.1f, 0, 1.2f}}},
        {"tiny", {{2e-4f, 0, 0}, {0, 1e-4f, 0}, {0, 0, 1e-4f}}},
        {"flattened along z", {{1, 0.2f, 0}, {-0.1f, 2, 0}, {0, 0, 0}}},
        {"collapsed", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    struct Vertex
    {
        float position[3];
        float normal[3];
        float tangent[3];
        float w;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The orientation stays zero; the expected values follow from the axes and the translation
        // alone.
        MeshParticleTransform t{};
        std::memcpy(t.axes, c.axes, sizeof(c.axes));
        t.translation[0] = 4.0f, t.translation[1] = -1.0f, t.translation[2] = 2.5f;
        std::vector<Vertex> out(count + 1);
        uint8_t* end = EmitMeshParticleVertices(
            entry, 0, ColorRGBA32(255, 255, 255, 255), settings, t, p, nullptr, 0, table, nullptr, reinterpret_cast<uint8_t*>(out.data()));
        // The returned cursor is where a following copy would begin, so it must lie exactly count
        // vertices on, with no gap or overlap.
        ASSERT_EQ(reinterpret_cast<uint8_t*>(out.data() + count), end);
        for (uint32_t i = 0; i < count; ++i)
        {
            Vector3f position, normal, tangent;
            ReferenceMeshParticleVertex(
                t, positions[i], normals[i], Vector3f(tangents[i].x, tangents[i].y, tangents[i].z), position, normal, tangent);
            const Vector3f want[3] = {position, normal, tangent};
            const float* got[3] = {out[i].position, out[i].normal, out[i].tangent};
            for (int32_t f = 0; f < 3; ++f)
            {
                const float* w = &want[f].x;
                for (int32_t k = 0; k < 3; ++k)
                    EXPECT_NEAR(w[k], got[f][k], 1e-3f * (1.0f + std::fabs(w[k]))) << "vertex " << i << ", field " << f << ", element " << k;
            }
            // The tangent's w is copied as it is, also under the mirrored transform, where its
            // sign does not change.
            EXPECT_EQ(tangents[i].w, out[i].w);
        }
    }
    shared->Release();
    DestroySingleObject(mesh);
}
} // namespace
