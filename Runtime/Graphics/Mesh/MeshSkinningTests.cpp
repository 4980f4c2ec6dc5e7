// Bone weights of a mesh in their 1-, 2-, 4- and variable-bone forms, the largest bone index and
// the per-bone boxes, with the box update of the stored form.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// The texts in log order, so that a test comparing the whole list also fails on an extra message.
std::vector<std::string> Messages(const ScopedLogCapture& capture)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        messages.push_back(entry.message);
    return messages;
}

// Packs one influence as the variable-count table stores it, weight in the upper 16 bits and bone
// in the lower: Entry(3, 2) is 3 * 65536 + 2 = 196610.
uint32_t Entry(uint32_t weight, uint32_t bone)
{
    return weight << 16 | bone;
}

class MeshSkinningTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Meshes are remembered by id and looked up again, so one that is already gone is passed
        // over instead of being destroyed twice.
        for (InstanceID id : m_Created)
            if (Object* object = InstanceIDToObjectNoRead(id, true))
                DestroySingleObject(object);
    }
    // A mesh with the positions and, when given, the four-bone weights.
    Mesh& NewMesh(const std::vector<Vector3f>& positions, const std::vector<BoneWeights4>& weights = {})
    {
        Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        m_Created.push_back(mesh->GetInstanceID());
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        if (!weights.empty())
            mesh->SetBoneWeightsRaw(weights.data(), uint32_t(weights.size()));
        return *mesh;
    }
    // The mesh's block is private, so a test may fill the parts no setter writes.
    static SharedMeshData& Shared(Mesh& mesh)
    {
        // The added reference is dropped at once, since the mesh's own keeps the block alive. The
        // result is good for as long as the mesh keeps that same block.
        SharedMeshData* shared = mesh.AcquireSharedMeshData();
        shared->Release();
        return *shared;
    }
    // Bind poses are pure translations, so an expected box is found by adding the offset to the
    // vertex positions.
    static void SetBindPoses(Mesh& mesh, const std::vector<Vector3f>& translations)
    {
        dynamic_array<Matrix4x4f>& poses = Shared(mesh).m_BindPose;
        poses.clear();
        for (const Vector3f& t : translations)
            poses.push_back(Matrix4x4f().SetTranslate(t));
    }
    std::vector<InstanceID> m_Created;
};

const std::vector<Vector3f> kThreePoints = {{0, 0, 0}, {1, 2, 3}, {5, 5, 5}};
}

TEST_F(MeshSkinningTest, AStreamOfTheFourBoneFormIsReturnedAsItIsAndTheOtherFormsAreConverted)
{
    // Vertex 0 has weight beyond its first two slots, vertex 1 has a single bone, and vertex 2 has
    // no weight at all.
    Mesh& mesh = NewMesh(kThreePoints, {{{0.6f, 0.2f, 0.2f, 0}, {3, 1, 2, 0}}, {{1, 0, 0, 0}, {4, 0, 0, 0}}, {{0, 0, 0, 0}, {0, 0, 0, 0}}});
    SharedMeshData& shared = Shared(mesh);
    const VertexData& data = mesh.GetVertexData();
    size_t size = 0;
    const void* four = shared.GetBoneWeights(4, size);
    // The address is that of the stream inside the vertex data, so nothing was copied; the empty
    // four-bone cache below confirms it.
    EXPECT_EQ(data.GetDataPtr() + data.GetStream(data.GetChannel(kVertexAttrBlendIndices).stream).offset, four);
    EXPECT_EQ(3 * sizeof(BoneWeights4), size);
    EXPECT_TRUE(shared.m_BoneWeights4.empty());

    const BoneWeights2* two = static_cast<const BoneWeights2*>(shared.GetBoneWeights(2, size));
    ASSERT_EQ(3 * sizeof(BoneWeights2), size);
    // The two weights kept, 0.6 and 0.2, are scaled to sum to one again: 0.6 / 0.8 = 0.75 and 0.2
    // / 0.8 = 0.25.
    EXPECT_FLOAT_EQ(0.75f, two[0].weight[0]);
    EXPECT_FLOAT_EQ(0.25f, two[0].weight[1]);
    EXPECT_EQ(3, two[0].boneIndex[0]);
    EXPECT_EQ(1, two[0].boneIndex[1]);
    EXPECT_FLOAT_EQ(1.0f, two[1].weight[0]);
    // Both weights zero: nothing to scale.
    EXPECT_EQ(0.0f, two[2].weight[0]);
    // The converted form lives in the shared block, so the caller gets a pointer into that cache
    // and does not free it.
    EXPECT_EQ(shared.m_BoneWeights2.data(), two);

    const int32_t* one = static_cast<const int32_t*>(shared.GetBoneWeights(1, size));
    // One 32-bit index for each of three vertices. Vertex 2 has no weight and still gives its
    // first index, 0.
    ASSERT_EQ(12u, size);
    EXPECT_EQ((std::vector<int32_t>{3, 4, 0}), std::vector<int32_t>(one, one + 3));

    ScopedLogCapture capture;
    // There is no three-bone form: the result is null, the size is reset to 0 and one message is
    // logged.
    EXPECT_EQ(nullptr, shared.GetBoneWeights(3, size));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(std::vector<std::string>{"Unknown bonesPerVertex in GetBoneWeights()"}, Messages(capture));
    EXPECT_EQ("Runtime/Graphics/Mesh/SharedMeshData", capture.GetEntries()[0].file);
    // The value 255 asks for the variable-count form, which this mesh does not have; the mesh on
    // the next line has no weights of any form. Both give null.
    EXPECT_EQ(nullptr, shared.GetBoneWeights(255, size));
    EXPECT_EQ(nullptr, Shared(NewMesh(kThreePoints)).GetBoneWeights(4, size));
}

TEST_F(MeshSkinningTest, BlendIndicesWithoutWeightsGiveTheFirstBoneFullWeightAndASingleIndexStreamIsTheOneBoneForm)
{
    // Four indices per vertex need converting for the one-bone form, while a single index per
    // vertex already is that form.
    for (uint8_t dimension : {uint8_t(4), uint8_t(1)})
    {
        SCOPED_TRACE(dimension);
        Mesh& mesh = NewMesh(kThreePoints);
        ChannelFormatTable formats = kDefaultChannelFormats;
        formats.entries[kVertexAttrBlendIndices] = {kChannelFormatUInt32, dimension};
        mesh.AddChannels(1u << kVertexAttrBlendIndices, formats);
        SharedMeshData& shared = Shared(mesh);
        for (uint32_t v = 0; v < 3; ++v)
        {
            int32_t* indices = reinterpret_cast<int32_t*>(shared.m_VertexData.GetChannelPointer(kVertexAttrBlendIndices, v));
            // Each value names its origin: vertex 2, component 3 holds 23, so a mixed-up vertex or
            // slot shows in the result.
            for (uint8_t c = 0; c < dimension; ++c)
                indices[c] = int32_t(v * 10 + c);
        }
        size_t size = 0;
        const BoneWeights4* four = static_cast<const BoneWeights4*>(shared.GetBoneWeights(4, size));
        ASSERT_EQ(shared.m_BoneWeights4.data(), four);
        for (uint32_t v = 0; v < 3; ++v)
        {
            // Without a weight channel the first slot gets the whole weight and the others none,
            // though their indices are still carried over.
            EXPECT_EQ(1.0f, four[v].weight[0]);
            EXPECT_EQ(0.0f, four[v].weight[1]);
            EXPECT_EQ(int32_t(v * 10), four[v].boneIndex[0]);
            // A stream of one index has nothing for the last slot, which is then 0.
            EXPECT_EQ(dimension == 4 ? int32_t(v * 10 + 3) : 0, four[v].boneIndex[3]);
        }
        const void* one = shared.GetBoneWeights(1, size);
        // The stream's own address comes back for dimension 1, and a converted copy for dimension
        // 4. Either way vertex 2 has 20 as its first bone.
        EXPECT_EQ(dimension == 1, one == shared.m_VertexData.GetChannelPointer(kVertexAttrBlendIndices, 0));
        EXPECT_EQ(20, static_cast<const int32_t*>(one)[2]);
    }
}

TEST_F(MeshSkinningTest, VariableCountWeightsConvertFromTheFirstEntriesAndListTheirBones)
{
    Mesh& mesh = NewMesh(kThreePoints);
    SharedMeshData& shared = Shared(mesh);
    // Vertex 0: three entries; vertex 1: none; vertex 2: one.
    const std::vector<uint32_t> table = {4, 7, 7, 8, Entry(3, 2), Entry(1, 5), Entry(4, 1), Entry(2, 7)};
    shared.m_VariableBoneCountWeights.assign(table.data(), table.data() + table.size());
    // For variable-count weights this number marks the form and is no actual count of bones.
    EXPECT_EQ(255, mesh.GetBonesPerVertex());

    size_t size = 0;
    EXPECT_EQ(shared.m_VariableBoneCountWeights.data(), shared.GetBoneWeights(255, size));
    EXPECT_EQ(table.size() * 4, size);
    const uint32_t* one = static_cast<const uint32_t*>(shared.GetBoneWeights(1, size));
    // The first entry of each vertex gives its bone; vertex 1 has no entry and falls back to bone
    // 0.
    EXPECT_EQ((std::vector<uint32_t>{2, 0, 7}), std::vector<uint32_t>(one, one + 3));
    const BoneWeights2* two = static_cast<const BoneWeights2*>(shared.GetBoneWeights(2, size));
    // The first two entries of vertex 0 weigh 3 and 1, so they become 3/4 and 1/4. The third
    // entry, though the heaviest, is not considered: entries are taken in stored order.
    EXPECT_FLOAT_EQ(0.75f, two[0].weight[0]);
    EXPECT_FLOAT_EQ(0.25f, two[0].weight[1]);
    EXPECT_EQ(5, two[0].boneIndex[1]);
    EXPECT_EQ(0.0f, two[1].weight[0] + two[1].weight[1]);
    EXPECT_EQ(1.0f, two[2].weight[0]);
    EXPECT_EQ(0, two[2].boneIndex[1]);
    const BoneWeights4* four = static_cast<const BoneWeights4*>(shared.GetBoneWeights(4, size));
    // All three entries now count, with a sum of 3 + 1 + 4 = 8: 3/8 is 0.375 and 4/8 is 0.5. The
    // fourth slot stays empty.
    EXPECT_FLOAT_EQ(0.375f, four[0].weight[0]);
    EXPECT_FLOAT_EQ(0.5f, four[0].weight[2]);
    EXPECT_EQ(1, four[0].boneIndex[2]);
    EXPECT_EQ(0.0f, four[0].weight[3]);

    EXPECT_EQ(7, VariableBoneCountWeights::GetMaxBoneIndex(shared.m_VariableBoneCountWeights, 3));
    EXPECT_EQ(7, mesh.GetMaxBoneIndex());
    std::vector<dynamic_array<uint32_t>> lists;
    VariableBoneCountWeights::GetVerticesPerBone(shared.m_VariableBoneCountWeights, lists, 3);
    // The largest bone is 7, so there are lists for bones 0 to 7, including bones without a
    // vertex.
    ASSERT_EQ(8u, lists.size());
    for (uint32_t bone : {1u, 2u, 5u})
        EXPECT_EQ(std::vector<uint32_t>{0}, std::vector<uint32_t>(lists[bone].begin(), lists[bone].end()));
    EXPECT_EQ(std::vector<uint32_t>{2}, std::vector<uint32_t>(lists[7].begin(), lists[7].end()));
    EXPECT_TRUE(lists[0].empty());

    // Offsets that leave the array, run backwards or point into the offsets give no entries.
    for (const std::vector<uint32_t>& broken : {std::vector<uint32_t>{4, 5, 5, 90, Entry(1, 3)},
                                                std::vector<uint32_t>{4, 5, 3, 5, Entry(1, 3)},
                                                std::vector<uint32_t>{0, 5, 5, 5, Entry(1, 3)}})
    {
        // In the first table vertex 2 ends at 90 in an array of 5; in the second vertex 1 runs
        // from 5 back to 3; in the third vertex 0 starts at 0, among the offsets.
        dynamic_array<uint32_t> data(kMemTempAlloc);
        data.assign(broken.data(), broken.data() + broken.size());
        VariableBoneCountWeights::GetVerticesPerBone(data, lists, 3);
        // Vertex 0 adds 1 and another vertex adds 100, so a total of at most 1 means that vertex 0
        // was listed no more than once and the others not at all.
        uint32_t listed = 0;
        for (const dynamic_array<uint32_t>& list : lists)
            for (uint32_t v : list)
                listed += v == 0 ? 1 : 100;
        EXPECT_LE(listed, 1u);
        // The one real entry names bone 3; a larger result would mean that an offset had been read
        // as an entry.
        EXPECT_LE(VariableBoneCountWeights::GetMaxBoneIndex(data, 3), 3);
    }
    EXPECT_EQ(0, VariableBoneCountWeights::GetMaxBoneIndex(dynamic_array<uint32_t>(kMemTempAlloc), 3));
}

TEST_F(MeshSkinningTest, TheLargestBoneIndexIsCachedAndANegativeIndexStopsTheScan)
{
    // A mesh without bone weights reports -1, which keeps it apart from a mesh whose largest bone
    // is 0.
    EXPECT_EQ(-1, NewMesh(kThreePoints).GetMaxBoneIndex());
    // Bone 6 sits in a slot of weight zero and still counts: the scan looks at indices, not at
    // weights.
    Mesh& mesh = NewMesh(kThreePoints, {{{1, 0, 0, 0}, {2, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 6}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}});
    EXPECT_EQ(6, mesh.GetMaxBoneIndex());
    // The -1 at vertex 1 ends the scan with the result -2, so the 9 at vertex 2 does not show.
    Mesh& negative = NewMesh(kThreePoints, {{{1, 0, 0, 0}, {2, 0, 0, 0}}, {{1, 0, 0, 0}, {-1, 0, 0, 0}}, {{1, 0, 0, 0}, {9, 0, 0, 0}}});
    EXPECT_EQ(-2, negative.GetMaxBoneIndex());
    // New weights drop the cached value.
    const std::vector<BoneWeights4> replaced(3, BoneWeights4{{1, 0, 0, 0}, {4, 0, 0, 0}});
    negative.SetBoneWeightsRaw(replaced.data(), 3);
    EXPECT_EQ(4, negative.GetMaxBoneIndex());
}

TEST_F(MeshSkinningTest, BoneBoxesHoldTheBindPoseTransformedVerticesOfPositiveInfluences)
{
    // Vertex 2 has a zero-weight slot on bone 0, which does not count; bone 2 has no vertex.
    Mesh& mesh = NewMesh(kThreePoints, {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}});
    // Bone 1 moves its vertices by 10 along x, which takes vertex 2 from (5, 5, 5) to (15, 5, 5),
    // the one point in that bone's box.
    SetBindPoses(mesh, {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}});
    std::vector<dynamic_array<uint32_t>> lists;
    mesh.BuildBoneVertexLists(lists);
    ASSERT_EQ(3u, lists.size());
    // Two slots on bone 0 list vertex 1 twice.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 1}), std::vector<uint32_t>(lists[0].begin(), lists[0].end()));
    EXPECT_EQ(std::vector<uint32_t>{2}, std::vector<uint32_t>(lists[1].begin(), lists[1].end()));

    mesh.UpdateBonesAABB();
    const dynamic_array<MinMaxAABB>& boxes = mesh.GetBonesAABB();
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ(Vector3f(0, 0, 0), boxes[0].m_Min);
    EXPECT_EQ(Vector3f(1, 2, 3), boxes[0].m_Max);
    EXPECT_EQ(Vector3f(15, 5, 5), boxes[1].m_Min);
    EXPECT_EQ(Vector3f(15, 5, 5), boxes[1].m_Max);
    // A bone that no vertex follows keeps the box of a newly constructed MinMaxAABB, so a reader
    // can tell it from a box around the origin.
    EXPECT_EQ(MinMaxAABB().m_Min, boxes[2].m_Min);
    EXPECT_EQ(MinMaxAABB().m_Max, boxes[2].m_Max);
}

TEST_F(MeshSkinningTest, BlendShapesWidenTheBoneBoxesOnTheStackAndInTemporaryMemory)
{
    // The result must be the same for every vertex count, however the working memory is obtained.
    for (uint32_t vertexCount : {3u, 166u, 167u, 400u})
    {
        SCOPED_TRACE(vertexCount);
        std::vector<Vector3f> positions(vertexCount, Vector3f(1, 1, 1));
        positions[0] = Vector3f(0, 0, 0);
        const std::vector<BoneWeights4> weights(vertexCount, BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
        Mesh& mesh = NewMesh(positions, weights);
        SetBindPoses(mesh, {{0, 0, 0}});
        BlendShapeVertex moved;
        moved.vertex = Vector3f(-2, 0, 4);
        // The last vertex goes from (1, 1, 1) to (-1, 1, 5). Together with the points (0, 0, 0)
        // and (1, 1, 1) this gives the box from (-1, 0, 0) to (1, 1, 5).
        moved.index = vertexCount - 1;
        // No channel, frame or weight is added, so the boxes are widened by the stored deltas
        // themselves, whatever the current blend weights are.
        mesh.GetBlendShapes().vertices.push_back(moved);
        mesh.UpdateBonesAABB();
        ASSERT_EQ(1u, mesh.GetBonesAABB().size());
        EXPECT_EQ(Vector3f(-1, 0, 0), mesh.GetBonesAABB()[0].m_Min);
        EXPECT_EQ(Vector3f(1, 1, 5), mesh.GetBonesAABB()[0].m_Max);
    }
}

TEST_F(MeshSkinningTest, WrittenMeshesCarryUpToDateBoxesAndABoneIndexOutsideTheBindPosesFreesThem)
{
    // All vertices follow bone 2, whose bind pose raises y by 1; the largest corner is therefore
    // (5, 6, 5).
    Mesh& mesh = NewMesh(kThreePoints, std::vector<BoneWeights4>(3, BoneWeights4{{1, 0, 0, 0}, {2, 0, 0, 0}}));
    SetBindPoses(mesh, {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}});
    Mesh& read = NewMesh({});
    // The source mesh never had its boxes built by the test, so the ones found after reading come
    // from the write.
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(mesh), read);
    ASSERT_EQ(3u, read.GetBonesAABB().size());
    EXPECT_EQ(Vector3f(5, 6, 5), read.GetBonesAABB()[2].m_Max);
    EXPECT_EQ(2, read.GetMaxBoneIndex());

    // Moved positions drop the boxes, and the next write rebuilds them.
    const std::vector<Vector3f> moved = {{0, 0, 0}, {1, 2, 3}, {9, 9, 9}};
    mesh.SetVertices(moved.data(), 3);
    EXPECT_TRUE(mesh.GetBonesAABB().empty());
    // The stored bytes are not needed here: the call is made for its effect on the mesh, whose
    // boxes are rebuilt while it is written.
    serialize_test::StoreObject(mesh);
    ASSERT_EQ(3u, mesh.GetBonesAABB().size());
    EXPECT_EQ(Vector3f(9, 10, 9), mesh.GetBonesAABB()[2].m_Max);

    // Two bind poses for bone index 2.
    SetBindPoses(mesh, {{0, 0, 0}, {0, 0, 0}});
    ScopedLogCapture capture;
    serialize_test::StoreObject(mesh);
    // Index 2 needs three bind poses. The failed update logs one message tied to this mesh and
    // leaves no boxes, so outdated ones are not kept.
    EXPECT_EQ(std::vector<std::string>{"Bone index is not within the number of bones."}, Messages(capture));
    EXPECT_EQ(mesh.GetInstanceID(), capture.GetEntries()[0].instanceID);
    EXPECT_TRUE(mesh.GetBonesAABB().empty());
}

TEST_F(MeshSkinningTest, NewWeightsAndReadWeightsReplaceAConvertedFourBoneCache)
{
    // Blend indices alone are converted into the four-bone cache.
    const auto indicesOnly = [&](int32_t bone) -> Mesh& {
        Mesh& mesh = NewMesh(kThreePoints);
        mesh.AddChannels(1u << kVertexAttrBlendIndices);
        for (uint32_t v = 0; v < 3; ++v)
            reinterpret_cast<int32_t*>(Shared(mesh).m_VertexData.GetChannelPointer(kVertexAttrBlendIndices, v))[0] = bone;
        return mesh;
    };
    const auto firstBone = [&](Mesh& mesh) {
        size_t size = 0;
        return static_cast<const BoneWeights4*>(Shared(mesh).GetBoneWeights(4, size))[0].boneIndex[0];
    };
    Mesh& mesh = indicesOnly(3);
    // This request fills the cache with bone 3. Without it there would be no old value for the new
    // weights to replace, and the check after the setter would prove nothing.
    EXPECT_EQ(3, firstBone(mesh));
    const std::vector<BoneWeights4> replaced(3, BoneWeights4{{1, 0, 0, 0}, {8, 0, 0, 0}});
    mesh.SetBoneWeightsRaw(replaced.data(), 3);
    EXPECT_EQ(8, firstBone(mesh));

    Mesh& target = indicesOnly(5);
    EXPECT_EQ(5, firstBone(target));
    // The target's cache holds bone 5 when data naming bone 6 is read over it; an answer of 5
    // afterwards would come from the old cache.
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(indicesOnly(6)), target);
    EXPECT_EQ(6, firstBone(target));
}
