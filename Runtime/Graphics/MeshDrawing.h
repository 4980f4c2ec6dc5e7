#pragma once
// How a mesh render node draws, and the immediate mesh draws. A node's record holds references on
// the shared geometry of the mesh (and of an additional-streams mesh), their vertex formats and
// the GPU buffers collected when the node was filled, so a draw reads nothing of the meshes
// themselves and they may change or go while the frame's nodes are drawn.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;
class Mesh;
class MeshVertexFormat;
class SharedMeshData;
class VertexDeclaration;
struct InstancedGeometry;
struct RenderNode;
struct SubMesh;

// The customData of a mesh render node, from the frame's allocator.
struct MeshRenderNodeData
{
    SharedMeshData* meshData;
    SharedMeshData* additionalData; // null without an additional-streams mesh
    const MeshVertexFormat* format;
    const MeshVertexFormat* additionalFormat;
    DrawBufferList streams;
};

// The buffers of a mesh draw: the index buffer and the vertex streams with their strides, the
// device's default stream last when the draw wants channels the mesh lacks.
struct MeshDrawStreams
{
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexStride = 2;
    GfxBuffer* vertexBuffers[DrawBufferList::kMaxVertexBuffers] = {};
    uint32_t strides[DrawBufferList::kMaxVertexBuffers] = {};
    int32_t count = 0;
};

// One prepared draw: the index range, the buffers and the declaration.
struct MeshDrawSetup
{
    DrawBuffersRange range;
    MeshDrawStreams streams;
    VertexDeclaration* declaration = nullptr;
};

// Draw range of a sub-mesh: quads as their triangle-list copy unless stripsAsList, strips as
// theirs when stripsAsList.
DrawBuffersRange GetSubMeshDrawRange(const SubMesh& subMesh, bool stripsAsList);
// The same for what the device draws now: strips as lists while a hull or domain program is
// active, quads as lists otherwise.
DrawBuffersRange GetSubMeshDrawRangeForDevice(const SubMesh& subMesh, const GfxDevice& device);

// A readable mesh (or one that keeps its vertices) with a dirty half has CPU-to-GPU work left.
bool HasPendingMeshUpload(const Mesh& mesh);
void PerformPendingMeshUpload(Mesh& mesh);

// Constructs record in place: a reference on each mesh's shared data, the formats and the draw
// streams. Streams that cannot be collected (logged) leave the record without buffers.
void FillMeshRenderNodeData(Mesh& mesh, Mesh* additional, MeshRenderNodeData& record);

// The collected buffers as a draw binds them for the wanted channels of a mesh with the given
// channels: the device's default vertex buffer is appended when some wanted channel can come
// from neither the mesh nor a lower texture coordinate.
void BindMeshDrawStreams(const DrawBufferList& buffers, GfxDevice& device, uint32_t wanted, uint32_t available, uint32_t vertexCount,
                         MeshDrawStreams& out);

// Sub-mesh subMesh (clamped to the last one), its range for what the device draws now, the
// buffers and the declaration for the wanted channels (the mesh's own for none). Returns the
// number of ranges: 0 when the mesh has no sub-meshes, no vertex buffers or no declaration.
int32_t PrepareMeshForDraw(const MeshRenderNodeData& data, GfxDevice& device, int32_t subMesh, uint32_t channels, MeshDrawSetup& setup);

// One indexed draw of the prepared range; nothing for an empty range or without an index buffer.
void DrawPreparedMesh(GfxDevice& device, const MeshDrawSetup& setup);
// The prepared draw's buffers, declaration and range as the instanced draws take them.
InstancedGeometry MakeInstancedGeometry(const MeshDrawSetup& setup);

// One sub-mesh of a mesh (clamped; 0 without sub-meshes) with its streams and those of an
// additional-streams mesh, its range for the device's quad capability; nothing for an empty
// range or a mesh without streams.
void DrawMeshSubset(uint32_t channels, Mesh& mesh, int32_t subMesh, Mesh* additionalStreams);
// The sub-mesh (every sub-mesh in order for -1) under the matrix and transform type; the device's
// world matrix is put back afterwards.
void DrawMeshNow(uint32_t channels, Mesh& mesh, int32_t subMesh, const Matrix4x4f& matrix, uint32_t transformType);
