// The bit-packed vectors, the quantised mesh form built from a mesh and decoded into one, its
// refusal of inconsistent data, and compressed meshes through the stored form.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexDataTransfer.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// Returning the texts as one list lets a test compare the whole log at once, so an additional or
// repeated message fails just as a missing one does.
std::vector<std::string> Messages(const ScopedLogCapture& capture)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        messages.push_back(entry.message);
    return messages;
}

// UnpackInts writes m_NumItems values through a bare pointer, so the output is sized from that
// count first. Comparing the result with a literal list then checks the count as well as the
// values.
std::vector<uint32_t> Unpacked(const PackedIntVector& vector)
{
    std::vector<uint32_t> values(vector.m_NumItems);
    vector.UnpackInts(values.data());
    return values;
}

// Owns the meshes a test creates. It remembers instance IDs rather than pointers, so TearDown
// looks each one up again and passes over those the lookup no longer finds.
class CompressedMeshTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (InstanceID id : m_Created)
            if (Object* object = InstanceIDToObjectNoRead(id, true))
                DestroySingleObject(object);
    }
    // The returned reference stays usable until TearDown, which destroys the mesh; tests must not
    // destroy it through another path and then go on using the reference.
    Mesh& NewMesh()
    {
        Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        m_Created.push_back(mesh->GetInstanceID());
        return *mesh;
    }
    // Four vertices, two triangles, normals, one uv channel of 3 components and the weights.
    Mesh& NewSkinnedQuad(const std::vector<BoneWeights4>& weights)
    {
        Mesh& mesh = NewMesh();
        const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}};
        mesh.SetVertices(positions.data(), 4);
        // The signs of z differ on purpose (negative, positive, positive, negative) because
        // packing keeps only x and y plus one sign per normal. Across the four normals x and y
        // span -0.6 to 0.6, which sets the quantisation range.
        const std::vector<Vector3f> normals = {{0, 0, -1}, {0, 0, 1}, {0.6f, 0, 0.8f}, {0, -0.6f, -0.8f}};
        mesh.SetNormals(normals.data(), 4);
        const std::vector<float> uv = {0, 0, 0, 1, 0, 0.5f, 1, 1, 1, 0, 1, 0.25f};
        // Channel 2 is filled while 0 and 1 stay empty, so a decoder that numbers the channels by
        // order of appearance instead of by their bits in m_UVInfo would put the data in the wrong
        // place.
        mesh.SetUv(2, uv.data(), 3, 4);
        const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetIndices(triangles, 6, 0, kPrimitiveTopologyTriangles, true, 0);
        // An empty list gives a mesh without skinning channels. Any other list must hold at least
        // four entries, because four are read from its data.
        if (!weights.empty())
            mesh.SetBoneWeightsRaw(weights.data(), 4);
        return mesh;
    }
    std::vector<InstanceID> m_Created;
};

// Covers two bones with equal shares, a single full weight, four bones, and two unequal shares, so
// the stored lists have a different length per vertex. Vertex 3 names bone 7 before bone 1, which
// shows that slots keep their order, and 7 is the largest index.
const std::vector<BoneWeights4> kWeights = {
    {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}}, {{1, 0, 0, 0}, {3, 0, 0, 0}}, {{0.4f, 0.3f, 0.2f, 0.1f}, {4, 5, 6, 7}}, {{0.25f, 0.75f, 0, 0}, {7, 1, 0, 0}}};
}

TEST(PackedVector, FloatsQuantiseOverTheirRangeWithTheRequestedBits)
{
    // All equal: no bits, no data, every item is the start.
    const std::vector<float> same(6, 2.5f);
    PackedFloatVector vector;
    // Two chunks of three floats, 12 bytes apart, are six items without a gap. The 16 bits asked
    // for are dropped because the range is 0.
    vector.PackFloats(same.data(), 3, 12, 2, 16, false);
    EXPECT_EQ(6u, vector.m_NumItems);
    EXPECT_EQ(0, vector.m_BitSize);
    EXPECT_TRUE(vector.m_Data.empty());
    std::vector<float> out(6, 0.0f);
    vector.UnpackFloats(out.data(), 3, 12);
    // Exact equality is right here: with no bits stored, nothing was rounded and the items come
    // back as m_Start itself.
    EXPECT_EQ(same, out);

    std::vector<float> values(1000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::fmod(float(i) * 0.618034f, 1.0f);
    // Pinning one item to 0 and another to 1 makes the range exactly [0, 1], so at 16 bits one
    // step is 1/65535, the tolerance used below.
    values[3] = 0.0f;
    values[7] = 1.0f;
    // The same vector is packed again, so this also shows that the bit size and data of the
    // earlier uniform values are replaced.
    vector.PackFloats(values.data(), 1, 4, 1000, 16, false);
    EXPECT_EQ(16, vector.m_BitSize);
    // 1000 items of 16 bits are 16000 bits, or 2000 bytes.
    EXPECT_EQ(2000u, vector.m_Data.size());
    out.assign(1000, -1.0f);
    vector.UnpackFloats(out.data(), 1, 4);
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_NEAR(values[i], out[i], 1.0f / 65535.0f) << i;
    // From a start item on, with a chunk stride wider than the chunk.
    std::vector<float> pairs(4, -1.0f);
    // One float per chunk with an 8-byte stride puts item 6 in pairs[0] and item 7 in pairs[2].
    // The -1 left in pairs[1] proves that the bytes between chunks are not touched.
    vector.UnpackFloats(pairs.data(), 1, 8, 6, 2);
    EXPECT_NEAR(values[6], pairs[0], 1.0f / 65535.0f);
    EXPECT_EQ(-1.0f, pairs[1]);
    EXPECT_NEAR(values[7], pairs[2], 1.0f / 65535.0f);

    // A range of 8 adds ceil(log2 8) = 3 bits when asked to.
    const std::vector<float> wide = {-3.0f, 5.0f, 1.0f, 0.0f};
    // The smallest value is -3 and the largest 5, so the start is -3 and the range 8; the 10 bits
    // asked for become 13.
    vector.PackFloats(wide.data(), 4, 16, 1, 10, true);
    EXPECT_EQ(13, vector.m_BitSize);
    EXPECT_EQ(-3.0f, vector.m_Start);
    EXPECT_EQ(8.0f, vector.m_Range);
    // A request above kMaxBitSize is cut to 24 rather than refused.
    vector.PackFloats(wide.data(), 4, 16, 1, 30, false);
    EXPECT_EQ(24, vector.m_BitSize);

    // With no chunks there is nothing to take a minimum or maximum from, so the start stays at
    // infinity and the range comes out as minus infinity. Code that uses either value must look at
    // m_NumItems first. The data of the previous pack is gone too.
    vector.PackFloats(nullptr, 3, 12, 0, 16, false);
    EXPECT_EQ(0u, vector.m_NumItems);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), vector.m_Start);
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), vector.m_Range);
    EXPECT_TRUE(vector.m_Data.empty());
}

TEST(PackedVector, IntegersTakeTheBitLengthOfTheLargestAndPackLeastSignificantFirst)
{
    PackedIntVector vector;
    // The largest value, 3, needs two bits, so the three items fill six bits of a single byte and
    // the top two bits stay 0.
    const uint32_t small[3] = {1, 2, 3};
    vector.PackInts(small, 3);
    EXPECT_EQ(2, vector.m_BitSize);
    ASSERT_EQ(1u, vector.m_Data.size());
    EXPECT_EQ(0x39, vector.m_Data[0]); // 01 | 10 << 2 | 11 << 4
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), Unpacked(vector));

    // The full 32-bit width is an edge case for masking: shifting a 32-bit one by 32 is undefined
    // in C++, so a mask built as (1 << bits) - 1 would not do. The 0 between the large values
    // shows that neighbours do not leak into each other.
    const uint32_t wide[3] = {0xFFFFFFFFu, 0, 0x80000001u};
    vector.PackInts(wide, 3);
    EXPECT_EQ(32, vector.m_BitSize);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFFu, 0, 0x80000001u}), Unpacked(vector));

    // Exercises the 16-bit overloads in both directions, with 65535 forcing the widest item they
    // can need.
    const uint16_t shorts[4] = {0, 700, 65535, 9};
    vector.PackInts(shorts, 4);
    EXPECT_EQ(16, vector.m_BitSize);
    std::vector<uint16_t> out(4);
    vector.UnpackInts(out.data());
    EXPECT_EQ((std::vector<uint16_t>{0, 700, 65535, 9}), out);

    // Zero has bit length 0, so five zeros cost no bytes and m_NumItems alone tells how many to
    // write back.
    const uint32_t zeros[5] = {};
    vector.PackInts(zeros, 5);
    EXPECT_EQ(0, vector.m_BitSize);
    EXPECT_TRUE(vector.m_Data.empty());
    EXPECT_EQ(std::vector<uint32_t>(5, 0), Unpacked(vector));
}

TEST(PackedVector, PresetsFollowTheCompressionSetting)
{
    EXPECT_EQ(-1, GetMeshCompressionPreset(0).vertexBits);
    const MeshCompressionPreset& low = GetMeshCompressionPreset(1);
    EXPECT_EQ((std::vector<int32_t>{20, 10, 16, 8}), (std::vector<int32_t>{low.vertexBits, low.normalBits, low.uvBits, low.colorBits}));
    const MeshCompressionPreset& high = GetMeshCompressionPreset(3);
    EXPECT_EQ((std::vector<int32_t>{10, 6, 8, 4}), (std::vector<int32_t>{high.vertexBits, high.normalBits, high.uvBits, high.colorBits}));
    // Comparing addresses, not values, shows that an out-of-range setting is given the very row of
    // setting 3 and not a copy of it.
    EXPECT_EQ(&high, &GetMeshCompressionPreset(200));
}

// Follows one skinned mesh through Compress, checks the packed lists, then decodes into an empty
// mesh and checks what each kind of quantisation did to the values.
TEST_F(CompressedMeshTest, WeightsAreStoredInThirtyFirstsAndDecodeWithTheRemainderOnTheFourthBone)
{
    Mesh& source = NewSkinnedQuad(kWeights);
    CompressedMesh compressed;
    compressed.Compress(source, GetMeshCompressionPreset(1));
    // Weights are counted in 31sts and a vertex's list ends once it reaches 31 or has three
    // entries. Vertex 0 gives 15 and 16, vertex 1 gives 31 alone, vertex 2 gives 12, 9 and 6 (from
    // 12.4, 9.3 and 6.2), and vertex 3 gives 7 (from 7.75) and 24, which completes 31.
    EXPECT_EQ((std::vector<uint32_t>{15, 16, 31, 12, 9, 6, 7, 24}), Unpacked(compressed.m_Weights));
    // Nine bone indices stand against eight weights: vertex 2 has a fourth bone whose weight is
    // not stored, yet its index 7 must be.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 7, 1}), Unpacked(compressed.m_BoneIndices));
    // A sign of 1 means a positive z, in the order of the normals of NewSkinnedQuad.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 1, 0}), Unpacked(compressed.m_NormalSigns));
    // Channel 2 owns the four bits from bit 8 on; three components give it the value 6.
    EXPECT_EQ(uint32_t((2 | 4) << 8), compressed.m_UVInfo);

    Mesh& decoded = NewMesh();
    ASSERT_TRUE(compressed.Decompress(decoded));
    EXPECT_EQ(4u, decoded.GetVertexCount());
    // The channels must match exactly: a decoder that also created an empty colour or tangent
    // channel would fail here.
    const uint32_t expectedMask = 1u << kVertexAttrPosition | 1u << kVertexAttrNormal | 1u << (kVertexAttrTexCoord0 + 2) | kSkinningChannelsMask;
    EXPECT_EQ(expectedMask, decoded.GetChannelMask());
    size_t size = 0;
    SharedMeshData* shared = decoded.AcquireSharedMeshData();
    // The pointer is still read in the loop below, after Release, so nothing in between may change
    // the mesh's skin data.
    const BoneWeights4* skin = static_cast<const BoneWeights4*>(shared->GetBoneWeights(4, size));
    shared->Release();
    ASSERT_EQ(4 * sizeof(BoneWeights4), size);
    // The fourth weight of vertex 2 is what is left of 31: 31 - (12 + 9 + 6) = 4, although 0.1 x
    // 31 is only 3.1. In this way the weights of a vertex still add up to 1 after rounding. Unused
    // slots must read as weight 0 and bone 0.
    const float expected[4][4] = {{15, 16, 0, 0}, {31, 0, 0, 0}, {12, 9, 6, 4}, {7, 24, 0, 0}};
    const int32_t bones[4][4] = {{1, 2, 0, 0}, {3, 0, 0, 0}, {4, 5, 6, 7}, {7, 1, 0, 0}};
    for (int v = 0; v < 4; ++v)
        for (int slot = 0; slot < 4; ++slot)
        {
            EXPECT_FLOAT_EQ(expected[v][slot] / 31.0f, skin[v].weight[slot]) << v << " " << slot;
            EXPECT_EQ(bones[v][slot], skin[v].boneIndex[slot]) << v << " " << slot;
        }

    std::vector<Vector3f> positions(4), normals(4);
    decoded.GetVertices(positions.data());
    decoded.GetNormals(normals.data());
    // Setting 1 gives positions 20 bits, which is 1048575 steps over a range of 1, so rounding to
    // the nearest step is off by at most half of one.
    EXPECT_NEAR(0.5f, positions[3].z, 0.5f / 1048575.0f);
    // The top of the range takes the highest step and decodes to start plus range, so 1 comes back
    // exactly.
    EXPECT_EQ(1.0f, positions[2].x);
    // x and y quantised over [-0.6, 0.6] at 10 bits; the sign gives z its direction.
    EXPECT_NEAR(0.0f, normals[0].x, 1.2f / 1023.0f);
    // Zero falls between two steps of [-0.6, 0.6], so x and y come back about 0.0006 off. z is
    // rebuilt as the root of 1 - x² - y², which moves it by less than a millionth.
    EXPECT_NEAR(-1.0f, normals[0].z, 1e-5f);
    EXPECT_NEAR(-0.8f, normals[3].z, 0.01f);
    EXPECT_NEAR(0.8f, normals[2].z, 0.01f);
    // The index buffer is decoded; the sub-meshes are those of the stored form.
    const dynamic_array<uint8_t>& indexBytes = decoded.GetIndexBuffer();
    // Six indices of two bytes each: the new mesh uses 16-bit indices.
    ASSERT_EQ(12u, indexBytes.size());
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(indexBytes.data());
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3}), std::vector<uint16_t>(indices, indices + 6));
    std::vector<float> uv(12);
    decoded.GetUv(2, uv.data(), 3);
    // Element 11 is the third component of vertex 3, so it is right only if all three components
    // of the channel were decoded.
    EXPECT_NEAR(0.25f, uv[11], 1.0f / 65535.0f);
}

TEST_F(CompressedMeshTest, UnitVectorsOutsideTheCircleAreNormalisedAndTangentsTakeBothSigns)
{
    // The packed vectors are filled by hand because a mesh with proper unit normals would not
    // yield an x, y pair outside the unit circle.
    CompressedMesh compressed;
    const float positions[6] = {0, 0, 0, 1, 1, 1};
    compressed.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
    // Vertex 1's x, y lie outside the unit circle.
    const float normals[4] = {0, 0, 0.8f, 0.8f};
    compressed.m_Normals.PackFloats(normals, 2, 8, 2, 16, false);
    const uint32_t normalSigns[2] = {0, 1};
    compressed.m_NormalSigns.PackInts(normalSigns, 2);
    const float tangents[4] = {0.6f, 0, 0, 0};
    compressed.m_Tangents.PackFloats(tangents, 2, 8, 2, 16, false);
    // Tangents take two signs per vertex, first that of z, then that of w. Vertex 0 reads 1, 0 as
    // z = +0.8 and w = -1; vertex 1 reads 0, 1 as z = -1 and w = +1.
    const uint32_t tangentSigns[4] = {1, 0, 0, 1};
    compressed.m_TangentSigns.PackInts(tangentSigns, 4);
    // Colours above 1 need a float channel.
    const float colors[8] = {0, 0.5f, 1, 1, 2, 0, 0, 1};
    compressed.m_FloatColors.PackFloats(colors, 4, 16, 2, 8, false);

    Mesh& mesh = NewMesh();
    ASSERT_TRUE(compressed.Decompress(mesh));
    std::vector<Vector3f> n(2);
    mesh.GetNormals(n.data());
    // Exact, because x and y are the lowest value of the range and decode to the start without
    // rounding; sign 0 then makes z negative.
    EXPECT_EQ(Vector3f(0, 0, -1), n[0]);
    EXPECT_NEAR(std::sqrt(0.5f), n[1].x, 1e-4f);
    EXPECT_NEAR(std::sqrt(0.5f), n[1].y, 1e-4f);
    EXPECT_EQ(0.0f, n[1].z);
    std::vector<Vector4f> t(2);
    mesh.ExtractChannel(kVertexAttrTangent, {kChannelFormatFloat, 4}, t.data());
    EXPECT_NEAR(0.8f, t[0].z, 1e-4f);
    EXPECT_EQ(-1.0f, t[0].w);
    EXPECT_EQ(-1.0f, t[1].z);
    EXPECT_EQ(1.0f, t[1].w);
    EXPECT_EQ(kChannelFormatFloat, mesh.GetVertexData().GetChannel(kVertexAttrColor).format);
    std::vector<ColorRGBAf> c(2);
    mesh.GetColors(c.data());
    EXPECT_FLOAT_EQ(2.0f, c[1].r);

    // Colours inside [0, 1] decode into bytes.
    const float unit[8] = {0, 0.5f, 1, 1, 1, 0, 0, 1};
    // Only the colours are packed again and the same mesh is decoded into, so the channel has to
    // change from floats to bytes and not keep its earlier format.
    compressed.m_FloatColors.PackFloats(unit, 4, 16, 2, 8, false);
    ASSERT_TRUE(compressed.Decompress(mesh));
    EXPECT_EQ(kChannelFormatUNorm8, mesh.GetVertexData().GetChannel(kVertexAttrColor).format);
    std::vector<ColorRGBA32> bytes(2);
    mesh.GetColors32(bytes.data());
    // 0.5 x 255 = 127.5 lands on step 128, and at 8 bits over [0, 1] the steps are the byte values
    // themselves.
    EXPECT_EQ(128, bytes[0].g);
    EXPECT_EQ(255, bytes[1].r);
}

TEST_F(CompressedMeshTest, InconsistentOrTruncatedVectorsAreRefusedAndLeaveTheMeshAsItWas)
{
    // Each entry damages one aspect of an otherwise valid compressed mesh, so a refusal points to
    // one check. Adding eight items to the triangles needs at least one whole byte more at any bit
    // size above 0, which the unused bits of the last byte cannot cover.
    const std::vector<std::pair<const char*, std::function<void(CompressedMesh&)>>> cases = {
        {"vertex items not a multiple of 3", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 11; }},
        {"vertex data cut short", [](CompressedMesh& c) { c.m_Vertices.m_Data.resize_uninitialized(c.m_Vertices.m_Data.size() - 1); }},
        {"float bits above 24", [](CompressedMesh& c) { c.m_Normals.m_BitSize = 25; }},
        {"integer bits above 32", [](CompressedMesh& c) { c.m_Triangles.m_BitSize = 33; }},
        {"index data cut short", [](CompressedMesh& c) { c.m_Triangles.m_NumItems += 8; }},
        {"normals of another count", [](CompressedMesh& c) { c.m_NormalSigns.m_NumItems = 3; }},
        {"texture coordinates the channels do not fill", [](CompressedMesh& c) { c.m_UVInfo |= (4 | 1) << 20; }},
        {"weights without their bone indices", [](CompressedMesh& c) { c.m_BoneIndices.m_NumItems = 5; }},
        {"bone index data cut short", [](CompressedMesh& c) { c.m_BoneIndices.m_Data.resize_uninitialized(1); }},
        {"uniform positions standing for too many vertices",
         [](CompressedMesh& c) {
             // Starting from an empty compressed mesh leaves the positions as the only content, so
             // no disagreement with other vectors can cause the refusal.
             c = CompressedMesh();
             c.m_Vertices.m_BitSize = 0;
             c.m_Vertices.m_Data.clear();
             // 3 x 65537 = 196611 items is still a multiple of 3, and a bit size of 0 needs no
             // data. Only the bound on uniform items is left to catch it.
             c.m_Vertices.m_NumItems = 3 * (CompressedMesh::kMaxUniformItems + 1);
         }},
    };
    Mesh& source = NewSkinnedQuad(kWeights);
    for (const auto& [name, corrupt] : cases)
    {
        SCOPED_TRACE(name);
        CompressedMesh compressed;
        // Compressing afresh in every round keeps the damage of one case from reaching the next.
        compressed.Compress(source, GetMeshCompressionPreset(2));
        corrupt(compressed);
        // The target has no weights while the compressed source has them, so a decode that stopped
        // halfway could show up as a changed channel mask.
        Mesh& target = NewSkinnedQuad({});
        const uint32_t mask = target.GetChannelMask();
        // Opened after both meshes are set up, so the log holds just what Decompress writes.
        ScopedLogCapture capture;
        EXPECT_FALSE(compressed.Decompress(target));
        EXPECT_EQ(std::vector<std::string>{"Corrupt compressed mesh"}, Messages(capture));
        EXPECT_EQ("Runtime/Graphics/Mesh/CompressedMesh", capture.GetEntries()[0].file);
        EXPECT_EQ(mask, target.GetChannelMask());
        EXPECT_EQ(4u, target.GetVertexCount());
        EXPECT_EQ(12u, target.GetIndexBuffer().size());
    }
}

// The return value speaks for the vertices alone: an index format that cannot be decoded is
// logged, and the call still succeeds.
TEST_F(CompressedMeshTest, AnUnknownIndexFormatSkipsTheTrianglesOnly)
{
    Mesh& source = NewSkinnedQuad({});
    CompressedMesh compressed;
    compressed.Compress(source, GetMeshCompressionPreset(3));
    Mesh& target = NewMesh();
    SharedMeshData* shared = target.AcquireSharedMeshData();
    // The format is written straight into the shared block, as 7 is neither of the two known index
    // formats.
    shared->m_IndexFormat = 7;
    shared->Release();
    ScopedLogCapture capture;
    EXPECT_TRUE(compressed.Decompress(target));
    EXPECT_EQ(std::vector<std::string>{"Unknown mesh index format 7\n"}, Messages(capture));
    EXPECT_TRUE(target.GetIndexBuffer().empty());
    EXPECT_EQ(4u, target.GetVertexCount());
}

// A caller that holds a reference to the shared block must go on seeing the old geometry, so
// decoding has to give the mesh another block to write to instead of overwriting the held one.
TEST_F(CompressedMeshTest, DecodingUnderARenderReferenceLeavesTheHeldBlockIntact)
{
    CompressedMesh compressed;
    compressed.Compress(NewSkinnedQuad({}), GetMeshCompressionPreset(1));
    Mesh& target = NewSkinnedQuad({});
    // An order unlike the one in the compressed mesh makes old and new indices distinguishable;
    // with equal lists, an overwritten block would pass unnoticed.
    const uint32_t reversed[6] = {3, 2, 1, 3, 1, 0};
    target.SetIndices(reversed, 6, 0, kPrimitiveTopologyTriangles, false, 0);
    SharedMeshData* held = target.AcquireSharedMeshData();
    ASSERT_TRUE(compressed.Decompress(target));
    const uint16_t* heldIndices = reinterpret_cast<const uint16_t*>(held->m_IndexBuffer.data());
    EXPECT_EQ((std::vector<uint16_t>{3, 2, 1, 3, 1, 0}), std::vector<uint16_t>(heldIndices, heldIndices + 6));
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(target.GetIndexBuffer().data());
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3}), std::vector<uint16_t>(indices, indices + 6));
    // Released only after both comparisons, since this reference is what keeps the old block alive
    // once the mesh has moved on.
    held->Release();
}

namespace
{
// The plain geometry fields of a stored mesh.
struct StoredPlainGeometry
{
    // Carrying the type name and field names of a stored mesh lets the tolerant reader match these
    // two fields and skip the rest of the record.
    static constexpr const char* kSerializedTypeName = "Mesh";
    std::vector<uint8_t> indexBuffer;
    VertexData vertexData{kMemTempAlloc};
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        transfer.Transfer(vertexData, "m_VertexData");
    }
};
}

TEST_F(CompressedMeshTest, ACompressedMeshTravelsInItsCompressedRecordAndReadsBackInBothReaders)
{
    Mesh& source = NewSkinnedQuad(kWeights);
    source.SetMeshCompression(1);
    const serialize_test::StoredForm form = serialize_test::StoreObject(source);
    StoredPlainGeometry plain;
    serialize_test::ReadTolerantly(form, plain);
    // With compression on, the geometry is written to the compressed record alone; the plain
    // fields are still present but empty.
    EXPECT_TRUE(plain.indexBuffer.empty());
    EXPECT_EQ(0u, plain.vertexData.GetVertexCount());
    EXPECT_EQ(0u, plain.vertexData.GetChannelMask());

    Mesh& tolerant = NewMesh();
    // The tolerant reader matches fields through the stored type tree, while the binary reader
    // below gets only the bytes and depends on an unchanged field order. Both have to end up with
    // the same mesh.
    serialize_test::ReadObjectTolerantly(form, tolerant);
    Mesh& binary = NewMesh();
    serialize_test::ReadBytes(form.bytes, [&](BinaryReadTransfer& t) { binary.VirtualRedirectTransfer(t); });
    for (Mesh* read : {&tolerant, &binary})
    {
        EXPECT_EQ(1, read->GetMeshCompression());
        EXPECT_EQ(source.GetChannelMask(), read->GetChannelMask());
        std::vector<uint32_t> indices;
        // Reading through sub-mesh 0 also checks that the sub-meshes were stored, since the
        // compressed record holds no sub-mesh ranges.
        read->GetIndices(indices, 0, false);
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), indices);
        std::vector<Vector3f> positions(4);
        read->GetVertices(positions.data());
        EXPECT_NEAR(0.5f, positions[3].z, 1e-5f);
        // The largest index in kWeights is 7; this value must be available after reading, although
        // the weights arrived in packed form.
        EXPECT_EQ(7, read->GetMaxBoneIndex());
    }

    // The in-memory copy keeps the geometry in the plain fields.
    const serialize_test::StoredForm copy = serialize_test::StoreObject(source, kTransferInMemoryObjectCopy);
    StoredPlainGeometry copied;
    serialize_test::ReadTolerantly(copy, copied);
    EXPECT_EQ(12u, copied.indexBuffer.size());
    EXPECT_EQ(4u, copied.vertexData.GetVertexCount());
}

namespace
{
// Lists the direct children only, as name:type in stored order, so one comparison covers names,
// types and field order.
std::vector<std::string> ChildNames(TypeTreeIterator node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        names.push_back(std::string(child.Name()) + ":" + child.Type());
    return names;
}

// Gives a null iterator when no direct child has the name; callers that need the node assert on
// IsNull.
TypeTreeIterator Child(TypeTreeIterator node, const std::string& name)
{
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        if (name == child.Name())
            return child;
    return TypeTreeIterator();
}
}

TEST_F(CompressedMeshTest, TheStoredRecordsNameTheirVectorsAndTheVariableWeightsArray)
{
    // This mesh has no compression setting and no weights, which shows that both records belong to
    // the stored layout even when they have nothing to carry.
    const serialize_test::StoredForm form = serialize_test::StoreObject(NewSkinnedQuad({}));
    const TypeTreeIterator compressed = Child(form.tree.Root(), "m_CompressedMesh");
    ASSERT_FALSE(compressed.IsNull());
    EXPECT_STREQ("CompressedMesh", compressed.Type());
    // The order is that of the Transfer calls, not of the member declarations: m_Weights is stored
    // before m_NormalSigns. Reordering those calls changes the stored layout.
    EXPECT_EQ((std::vector<std::string>{"m_Vertices:PackedBitVector",
                                        "m_UV:PackedBitVector",
                                        "m_Normals:PackedBitVector",
                                        "m_Tangents:PackedBitVector",
                                        "m_Weights:PackedBitVector",
                                        "m_NormalSigns:PackedBitVector",
                                        "m_TangentSigns:PackedBitVector",
                                        "m_FloatColors:PackedBitVector",
                                        "m_BoneIndices:PackedBitVector",
                                        "m_Triangles:PackedBitVector",
                                        "m_UVInfo:unsigned int"}),
              ChildNames(compressed));
    EXPECT_EQ((std::vector<std::string>{"m_NumItems:unsigned int", "m_Range:float", "m_Start:float", "m_Data:vector", "m_BitSize:UInt8"}),
              ChildNames(Child(compressed, "m_Vertices")));
    // Integer vectors share the type name PackedBitVector with float vectors but have no range or
    // start, so the name alone does not tell the layout.
    EXPECT_EQ((std::vector<std::string>{"m_NumItems:unsigned int", "m_Data:vector", "m_BitSize:UInt8"}), ChildNames(Child(compressed, "m_Weights")));
    const TypeTreeIterator variable = Child(form.tree.Root(), "m_VariableBoneCountWeights");
    ASSERT_FALSE(variable.IsNull());
    EXPECT_STREQ("VariableBoneCountWeights", variable.Type());
    EXPECT_EQ(std::vector<std::string>{"m_Data:vector"}, ChildNames(variable));
}

TEST_F(CompressedMeshTest, TheTolerantReaderTakesIndexFormatsAboveThirtyTwoBitsAsSixteen)
{
    Mesh& source = NewSkinnedQuad({});
    source.SetMeshCompression(2);
    SharedMeshData* shared = source.AcquireSharedMeshData();
    shared->m_IndexFormat = 2;
    shared->Release();
    ScopedLogCapture capture;
    const serialize_test::StoredForm form = serialize_test::StoreObject(source);
    // Checked before anything is read back, so it covers the message from storing and says nothing
    // about what the readers log.
    EXPECT_EQ(std::vector<std::string>{"Unknown mesh index format 2\n"}, Messages(capture));

    Mesh& tolerant = NewMesh();
    serialize_test::ReadObjectTolerantly(form, tolerant);
    EXPECT_EQ(kIndexFormat16, tolerant.GetIndexFormat());
    EXPECT_EQ(4u, tolerant.GetVertexCount());
    Mesh& binary = NewMesh();
    serialize_test::ReadBytes(form.bytes, [&](BinaryReadTransfer& t) { binary.VirtualRedirectTransfer(t); });
    // The binary reader keeps the stored 2 as it is, in contrast to the tolerant reader above; the
    // vertices arrive either way.
    EXPECT_EQ(2, binary.GetIndexFormat());
    EXPECT_EQ(4u, binary.GetVertexCount());
}

TEST(PackedQuatVector, FlagsNameTheLargestComponentAndTheOthersTakeNineOrTenBits)
{
    struct Case
    {
        Quaternionf q;
        uint32_t flags;
    };
    // x wins a tie with y; z and w must be strictly larger than what comes before them.
    const Case cases[] = {
        {Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), 0},
        {Quaternionf(0.6f, 0.8f, 0.0f, 0.0f), 1},
        {Quaternionf(0.0f, 0.0f, -1.0f, 0.0f), 6},
        {Quaternionf(0.1f, -0.1f, 0.1f, -0.985f), 7},
    };
    for (const Case& c : cases)
    {
        PackedQuatVector packed;
        packed.PackQuats(&c.q, 1);
        ASSERT_EQ(4u, packed.m_Data.size());
        uint32_t word = 0;
        std::memcpy(&word, packed.m_Data.data(), 4);
        EXPECT_EQ(c.flags, word & 7) << c.q.x << " " << c.q.y << " " << c.q.z << " " << c.q.w;
    }
    // Largest x: y (the one after it) in 9 bits, then z and w in 10 bits each.
    PackedQuatVector packed;
    packed.PackQuats(&cases[0].q, 1);
    uint32_t word = 0;
    std::memcpy(&word, packed.m_Data.data(), 4);
    // Components are mapped from [-1, 1] and cut down to a whole step: 0.75 x 511 = 383.25 gives
    // 383 and 0.75 x 1023 = 767.25 gives 767. The fields start at bits 3, 12 and 22 and fill the
    // word.
    EXPECT_EQ(0u | (383u << 3) | (767u << 12) | (767u << 22), word);
}

TEST(PackedQuatVector, UnitQuaternionsComeBackWithinAStepAndKeepTheLargestsSign)
{
    std::vector<Quaternionf> quaternions;
    for (int i = 0; i < 64; ++i)
    {
        const float a = 0.37f * float(i);
        Quaternionf q(std::sin(a), std::cos(a * 1.7f), std::sin(a * 0.3f) - 0.5f, std::cos(a * 2.9f));
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // Normalising is required, because the largest component is not stored but rebuilt from
        // the unit length.
        quaternions.push_back(Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length));
    }
    PackedQuatVector packed;
    packed.PackQuats(quaternions.data(), uint32_t(quaternions.size()));
    EXPECT_EQ(quaternions.size() * 4, packed.m_Data.size());
    std::vector<Quaternionf> back(quaternions.size());
    packed.UnpackQuats(back.data());
    // One step is 2/511 (about 0.0039) in 9 bits and 2/1023 (about 0.002) in 10. The rebuilt
    // component is off by roughly the sum of the other three errors at worst, about 0.0078, so
    // 0.01 covers all four. A result with all signs flipped is the same rotation but would fail.
    for (size_t i = 0; i < back.size(); ++i)
    {
        EXPECT_NEAR(quaternions[i].x, back[i].x, 0.01f) << i;
        EXPECT_NEAR(quaternions[i].y, back[i].y, 0.01f) << i;
        EXPECT_NEAR(quaternions[i].z, back[i].z, 0.01f) << i;
        EXPECT_NEAR(quaternions[i].w, back[i].w, 0.01f) << i;
    }
}

namespace
{
RotationCurve MakeRotationCurve(bool brokenTangents)
{
    RotationCurve curve;
    curve.path = "Arm/Hand";
    // Uneven spacing tells differences from absolute times: in hundredths the keys are at 0, 50
    // and 125, stored as 0, 50 and 75.
    const float times[3] = {0.0f, 0.5f, 1.25f};
    for (int i = 0; i < 3; ++i)
    {
        QuaternionKeyframe key(times[i], Quaternionf(0.0f, std::sin(0.3f * float(i)), 0.0f, std::cos(0.3f * float(i))));
        key.inSlope = Quaternionf(0.1f * float(i), -0.2f, 0.3f, 0.0f);
        // With broken tangents only the middle key differs, which must be enough to make the curve
        // store its out-slopes.
        key.outSlope = brokenTangents && i == 1 ? Quaternionf(-0.4f, 0.0f, 0.2f, 0.1f) : key.inSlope;
        // Weights are set here so that their loss shows: after a round trip the keys must be
        // unweighted with default weights.
        key.weightedMode = kKeyframeWeightedBoth;
        key.inWeight = key.outWeight = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
        curve.curve.AddKey(key);
    }
    // The two wrap modes differ so that swapping them would be noticed.
    curve.curve.SetPreInfinity(kCurveWrapRepeat);
    curve.curve.SetPostInfinity(kCurveWrapPingPong);
    return curve;
}

// Compares component by component, so a quaternion and its negation count as different; a
// tolerance of 0 asks for equality.
void ExpectNear(const Quaternionf& expected, const Quaternionf& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}
}

TEST(CompressedAnimationCurve, RotationCurvesKeepTimesValuesSlopesAndWrapModesButNotWeights)
{
    for (const bool broken : {false, true})
    {
        const RotationCurve source = MakeRotationCurve(broken);
        CompressedAnimationCurve compressed;
        CompressedAnimationCurve::CompressQuatCurve(compressed, source);
        EXPECT_EQ((std::vector<uint32_t>{0, 50, 75}), Unpacked(compressed.m_Times));
        // Out-slopes are stored only when some key's differ from its in-slopes.
        EXPECT_EQ(broken ? 24u : 12u, compressed.m_Slopes.m_NumItems);
        EXPECT_EQ(6, compressed.m_Slopes.m_BitSize);

        RotationCurve back;
        CompressedAnimationCurve::DecompressQuatCurve(compressed, back);
        EXPECT_EQ("Arm/Hand", back.path);
        EXPECT_EQ(kCurveWrapRepeat, back.curve.GetPreInfinity());
        EXPECT_EQ(kCurveWrapPingPong, back.curve.GetPostInfinity());
        ASSERT_EQ(3, back.curve.GetKeyCount());
        // With broken tangents the slopes run from -0.4 to 0.3, a range of 0.7 over the 63 steps
        // of 6 bits. Otherwise they run from -0.2 to 0.3, so the steps are smaller and the same
        // bound holds.
        const float slopeStep = 0.7f / 63.0f;
        for (int i = 0; i < 3; ++i)
        {
            const QuaternionKeyframe& expected = source.curve.GetKey(i);
            const QuaternionKeyframe& key = back.curve.GetKey(i);
            EXPECT_FLOAT_EQ(expected.time, key.time);
            ExpectNear(expected.value, key.value, 0.01f);
            ExpectNear(expected.inSlope, key.inSlope, slopeStep);
            ExpectNear(expected.outSlope, key.outSlope, slopeStep);
            EXPECT_EQ(kKeyframeWeightedNone, key.weightedMode);
            ExpectNear(
                Quaternionf(kKeyframeDefaultWeight, kKeyframeDefaultWeight, kKeyframeDefaultWeight, kKeyframeDefaultWeight), key.inWeight, 0.0f);
            ExpectNear(key.inWeight, key.outWeight, 0.0f);
        }
    }
}

TEST(CompressedAnimationCurve, TheStoredRecordNamesItsFieldsAndReadsBack)
{
    CompressedAnimationCurve compressed;
    CompressedAnimationCurve::CompressQuatCurve(compressed, MakeRotationCurve(true));
    serialize_test::StoredForm form = serialize_test::Store(compressed);
    EXPECT_STREQ("CompressedAnimationCurve", form.tree.Root().Type());
    EXPECT_EQ((std::vector<std::string>{"m_Path:string",
                                        "m_Times:PackedBitVector",
                                        "m_Values:PackedBitVector",
                                        "m_Slopes:PackedBitVector",
                                        "m_PreInfinity:int",
                                        "m_PostInfinity:int"}),
              ChildNames(form.tree.Root()));
    // Packed quaternions carry no bit size, since an item has a fixed 32 bits.
    EXPECT_EQ((std::vector<std::string>{"m_NumItems:unsigned int", "m_Data:vector"}), ChildNames(Child(form.tree.Root(), "m_Values")));

    CompressedAnimationCurve read;
    serialize_test::ReadTolerantly(form, read);
    RotationCurve expected;
    RotationCurve actual;
    CompressedAnimationCurve::DecompressQuatCurve(compressed, expected);
    CompressedAnimationCurve::DecompressQuatCurve(read, actual);
    // Both curves are decoded from what should be the same packed bytes, so they must be equal
    // without a tolerance, although decoding itself is lossy.
    EXPECT_TRUE(expected.curve == actual.curve);
    EXPECT_EQ(expected.path, actual.path);
}

TEST(PackedQuatVector, TheIdentityPacksWithWLeftOutAndDecodesToTheFirstStepsAboveMinusOne)
{
    struct Case
    {
        Quaternionf q;
        uint32_t word;
        float w;
    };
    // x after w takes 9 bits (255 is the step below the middle), y and z 10 bits (511).
    const Case cases[] = {
        {Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 3u | (255u << 3) | (511u << 12) | (511u << 22), 0.99999714f},
        {Quaternionf(0.0f, 0.0f, 0.0f, -1.0f), 7u | (255u << 3) | (511u << 12) | (511u << 22), -0.99999714f},
    };
    for (const Case& c : cases)
    {
        PackedQuatVector packed;
        packed.PackQuats(&c.q, 1);
        uint32_t word = 0;
        std::memcpy(&word, packed.m_Data.data(), 4);
        EXPECT_EQ(c.word, word) << c.q.w;
        Quaternionf back;
        packed.UnpackQuats(&back);
        // 255 of 511 steps over [-1, 1] is 2 x 255 / 511 - 1 = -0.001957, and 511 of 1023 gives
        // -0.000978. No step stands for exactly 0, so the identity does not survive packing
        // unchanged.
        EXPECT_EQ(-0.0019569471f, back.x);
        EXPECT_EQ(-0.0009775171f, back.y);
        EXPECT_EQ(-0.0009775171f, back.z);
        // w is the root of 1 minus the three squares, 1 - 0.0000029, with its sign from the flags.
        // These comparisons are exact, so even reordering the float arithmetic of the decoder can
        // break them.
        EXPECT_EQ(c.w, back.w);
    }
}

TEST(CompressedAnimationCurve, EqualSlopesStoreNoBitsAndZeroKeysStoreNothing)
{
    RotationCurve source = MakeRotationCurve(false);
    const Quaternionf slope(0.25f, 0.25f, 0.25f, 0.25f);
    RotationCurve flat;
    flat.path = source.path;
    for (int i = 0; i < source.curve.GetKeyCount(); ++i)
    {
        QuaternionKeyframe key = source.curve.GetKey(i);
        // One value for all slope components makes the slope range 0, the case in which a float
        // vector drops its data.
        key.inSlope = key.outSlope = slope;
        flat.curve.AddKey(key);
    }
    CompressedAnimationCurve compressed;
    CompressedAnimationCurve::CompressQuatCurve(compressed, flat);
    // The item count stays at 3 keys x 4 components although no bits are stored, as unpacking
    // depends on it to know how many slopes to fill in.
    EXPECT_EQ(12u, compressed.m_Slopes.m_NumItems);
    EXPECT_EQ(0, compressed.m_Slopes.m_BitSize);
    EXPECT_TRUE(compressed.m_Slopes.m_Data.empty());
    RotationCurve back;
    CompressedAnimationCurve::DecompressQuatCurve(compressed, back);
    ASSERT_EQ(3, back.curve.GetKeyCount());
    for (int i = 0; i < 3; ++i)
    {
        ExpectNear(slope, back.curve.GetKey(i).inSlope, 0.0f);
        // No out-slopes were stored, so these must have been taken from the in-slopes.
        ExpectNear(slope, back.curve.GetKey(i).outSlope, 0.0f);
    }

    RotationCurve empty;
    empty.path = "Nothing";
    CompressedAnimationCurve none;
    CompressedAnimationCurve::CompressQuatCurve(none, empty);
    for (const uint32_t items : {none.m_Times.m_NumItems, none.m_Values.m_NumItems, none.m_Slopes.m_NumItems})
        EXPECT_EQ(0u, items);
    EXPECT_TRUE(none.m_Times.m_Data.empty() && none.m_Values.m_Data.empty() && none.m_Slopes.m_Data.empty());
    // The destination begins with three keys and another path, so decoding an empty curve has to
    // clear what was there and not merely add nothing.
    RotationCurve emptyBack = MakeRotationCurve(true);
    CompressedAnimationCurve::DecompressQuatCurve(none, emptyBack);
    EXPECT_EQ(0, emptyBack.curve.GetKeyCount());
    EXPECT_EQ("Nothing", emptyBack.path);
}
