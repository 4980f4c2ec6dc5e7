// Fuzz target of the mesh reader (with the vertex-data reader inside it): the input is a stored
// mesh read by the binary reader from one allocation of exactly its bytes. Whatever was read is
// then walked as the engine walks a loaded mesh (every sub-mesh's indices, the triangle lists,
// the vertex ranges and bounds, every channel converted to floats, the bone weights and boxes), so
// that geometry pointing outside its own buffers is caught; and it must write and read back to the
// same bytes. A compressed mesh is decoded from its quantised record and quantised again when
// written, so its values may move by a step: it must read back with the same vertex count and
// index bytes (indices are stored exactly), and be walked again.
#include <algorithm>
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"

namespace
{
void Walk(Mesh& mesh)
{
    std::vector<uint32_t> indices;
    for (int32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        mesh.GetIndices(indices, i, true);
        mesh.UpdateSubMeshVertexRange(i);
        (void)mesh.GetSubMeshIndexData(i);
    }
    mesh.GetTriangles(indices);
    (void)mesh.ValidateVertexCount(mesh.GetVertexCount());
    std::vector<float> floats(size_t(mesh.GetVertexCount()) * 4);
    for (int32_t channel = 0; channel < kVertexAttrCount; ++channel)
        mesh.ExtractChannel(channel, {kChannelFormatFloat, 4}, floats.data());
    mesh.RecalculateBounds();
    (void)mesh.GetMaxBoneIndex();
    mesh.UpdateBonesAABB();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::TemporaryObject<Mesh> mesh = fuzz_support::ReadStored<Mesh>(data, size);
    Walk(*mesh);
    const std::vector<uint8_t> written = fuzz_support::WriteStored(*mesh);
    fuzz_support::TemporaryObject<Mesh> again = fuzz_support::ReadStored<Mesh>(written.data(), written.size());
    if (mesh->GetMeshCompression() == 0)
    {
        VZ_FUZZ_CHECK(fuzz_support::WriteStored(*again) == written);
        return 0;
    }
    VZ_FUZZ_CHECK(again->GetVertexCount() == mesh->GetVertexCount());
    VZ_FUZZ_CHECK(again->GetIndexBuffer().size() == mesh->GetIndexBuffer().size());
    VZ_FUZZ_CHECK(std::equal(again->GetIndexBuffer().begin(), again->GetIndexBuffer().end(), mesh->GetIndexBuffer().begin()));
    Walk(*again);
    return 0;
}
