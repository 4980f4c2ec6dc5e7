// Writes the seed corpus of the sprite reader's fuzz target: a full-rectangle sprite, one with
// borders, atlas tags, a physics shape and bones, and one whose mesh carries skin weights.
#include <string>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/SkinningKernels.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// Builds one sprite in memory and returns its binary form. The two flags are independent and add
// to the same 8 x 4 base.
std::vector<uint8_t> Stored(bool decorated, bool skinned)
{
    Sprite sprite(kMemTempAlloc);
    sprite.m_Rect = Rectf(0, 0, 8, 4);
    sprite.m_Pivot = Vector2f(0.5f, 0.25f);
    SpriteRenderData& data = sprite.GetRenderData();
    data.textureRect = sprite.m_Rect;
    // The mesh has to exist before the skinned branch, which takes its number of weights from the
    // vertex count.
    data.GenerateFullRectMesh(sprite.m_Rect, Vector2f(0, 0), 100.0f);
    if (decorated)
    {
        sprite.m_Border = Vector4f(1, 1, 2, 1);
        sprite.m_AtlasTags.push_back(core::string("pages"));
        dynamic_array<Vector2f> shape(kMemTempAlloc);
        // Three corners make the smallest shape that encloses an area.
        shape.push_back(Vector2f(0, 0));
        shape.push_back(Vector2f(1, 0));
        shape.push_back(Vector2f(0, 1));
        sprite.m_PhysicsShape.push_back(shape);
        SpriteBone bone;
        bone.name = "root";
        bone.length = 0.5f;
        sprite.m_Bones.push_back(bone);
    }
    if (skinned)
    {
        SharedMeshData* mesh = data.AcquireWritableMeshData();
        // One entry per vertex, so the channel matches the vertex data; each puts the full weight
        // of 1 in its first slot.
        const std::vector<BoneWeights4> weights(mesh->m_VertexData.GetVertexCount(), BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
        SetSpriteChannel(*mesh, kVertexAttrBlendWeights, weights.data());
        // Gives back the reference taken by the acquire call above, once the channel is written.
        mesh->Release();
    }
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { sprite.VirtualRedirectTransfer(t); });
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    // All three seeds are built before the first is written. The first failed write ends the run
    // with exit code 1, as a missing destination argument does, and leaves earlier seeds in place.
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {
        {"plain", Stored(false, false)}, {"decorated", Stored(true, false)}, {"skinned", Stored(false, true)}};
    for (const auto& [name, bytes] : seeds)
        if (!fuzz_support::WriteSeed(argv[1], name, bytes))
            return 1;
    return 0;
}
