// Writes the seed corpus of the mesh reader's fuzz target: stored meshes with one and several
// sub-meshes of every topology, 16- and 32-bit indices, several channels and bone weights, plain
// and in the compressed form.
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
std::vector<uint8_t> Stored(bool skinned, bool colours, uint8_t compression = 0)
{
    Mesh mesh(kMemTempAlloc);
    std::vector<Vector3f> positions;
    for (int i = 0; i < 6; ++i)
        positions.push_back(Vector3f(float(i), float(i % 2), 0.0f));
    mesh.SetVertices(positions.data(), 6);
    if (colours)
    {
        const std::vector<ColorRGBA32> colour(6, ColorRGBA32(1, 2, 3, 4));
        mesh.SetColors32(colour.data(), 6);
    }
    if (skinned)
    {
        const std::vector<BoneWeights4> weights(6, BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
        mesh.SetBoneWeightsRaw(weights.data(), 6);
    }
    if (compression != 0)
    {
        const std::vector<Vector3f> normals(6, Vector3f(0.0f, 0.6f, -0.8f));
        mesh.SetNormals(normals.data(), 6);
        const std::vector<Vector4f> tangents(6, Vector4f(1.0f, 0.0f, 0.0f, -1.0f));
        mesh.SetTangents(tangents.data(), 6);
        const float uv[12] = {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.5f, 2, 3};
        mesh.SetUv(0, uv, 2, 6);
        mesh.SetMeshCompression(compression);
    }
    mesh.SetSubMeshCount(4, false);
    const uint32_t triangles[3] = {0, 1, 2}, quad[4] = {0, 1, 2, 3}, strip[6] = {0, 1, 2, 2, 3, 4}, lines[2] = {4, 5};
    mesh.SetIndices(triangles, 3, 0, kPrimitiveTopologyTriangles, true, 0);
    mesh.SetIndices(quad, 4, 1, kPrimitiveTopologyQuads, true, 1);
    mesh.SetIndices(strip, 6, 2, kPrimitiveTopologyTriangleStrip, true, 0);
    mesh.SetIndices(lines, 2, 3, kPrimitiveTopologyLines, true, 0);
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { mesh.VirtualRedirectTransfer(t); });
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {{"plain", Stored(false, false)},
                                                                  {"colours", Stored(false, true)},
                                                                  {"skinned", Stored(true, true)},
                                                                  {"compressed", Stored(false, true, 1)},
                                                                  {"compressed-skinned", Stored(true, true, 3)}};
    for (const auto& [name, bytes] : seeds)
        if (!fuzz_support::WriteSeed(argv[1], name, bytes))
            return 1;
    return 0;
}
