// Fuzz target of the sprite's stored form (its rectangle, pivot and borders, atlas tags, physics
// shapes, bones and the render data with its mesh block): the input is a stored sprite read by the
// binary reader from one allocation of exactly its bytes. What was read is then walked as the
// engine's data access and drawing walk a loaded sprite (vertices and indices read out, the
// render data's mesh block unshared and copied, bounds, padding and UV rectangles), so that
// geometry pointing outside its own buffers is caught; and it must write and read back to the
// same bytes.
#include <cstdint>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"

namespace
{
void Walk(Sprite& sprite)
{
    const std::vector<Vector2f> vertices = ReadSpriteVertices(sprite);
    (void)ReadSpriteIndices(sprite);
    VZ_FUZZ_CHECK(vertices.size() == sprite.GetRenderData().GetMeshData().m_VertexData.GetVertexCount());
    // A render node's copy shares the block; a writer then makes a private copy of it.
    SpriteRenderData shared(sprite.GetRenderData());
    shared.UnshareMeshData();
    for (bool flip : {false, true})
        (void)sprite.CalculateBounds(flip, !flip, flip);
    (void)sprite.GetPadding();
    (void)sprite.GetOuterUVs();
    (void)sprite.GetInnerUVs();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::CheckStoredForm<Sprite>(data, size, Walk);
    return 0;
}
