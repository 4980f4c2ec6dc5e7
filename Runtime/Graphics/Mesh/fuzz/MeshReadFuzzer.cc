// Fuzz target of the mesh reader (with the vertex-data reader inside it): the input is a stored
// mesh read by the binary reader from one allocation of exactly its bytes. Whatever was read is
// then walked as the engine walks a loaded mesh (every sub-mesh's indices, the triangle lists,
// the vertex ranges and bounds, every channel converted to floats), so that geometry pointing
// outside its own buffers is caught; and it must write and read back to the same bytes.
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
struct MeshDeleter
{
    void operator()(Mesh* mesh) const { VZ_DELETE(mesh, kMemTempAlloc); }
};
typedef std::unique_ptr<Mesh, MeshDeleter> MeshPointer;

MeshPointer Read(const uint8_t* data, size_t size)
{
    MeshPointer mesh(VZ_NEW(Mesh, kMemTempAlloc)(kMemTempAlloc));
    std::unique_ptr<char[]> block(new char[size == 0 ? 1 : size]);
    std::copy(data, data + size, block.get());
    char* blocks[1] = {block.get()};
    MemoryCacherReadBlocks source(blocks, size, size == 0 ? 1 : size);
    BinaryReadTransfer transfer(kNoTransferInstructionFlags, kMemTempAlloc);
    transfer.GetCachedReader().Open(&source, 0, size);
    mesh->VirtualRedirectTransfer(transfer);
    transfer.GetCachedReader().Close();
    return mesh;
}

std::vector<uint8_t> Write(Mesh& mesh)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { mesh.VirtualRedirectTransfer(t); });
}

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
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    MeshPointer mesh = Read(data, size);
    Walk(*mesh);
    const std::vector<uint8_t> written = Write(*mesh);
    MeshPointer again = Read(written.data(), written.size());
    VZ_FUZZ_CHECK(Write(*again) == written);
    return 0;
}
