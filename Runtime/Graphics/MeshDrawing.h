#pragma once
// How a mesh render node draws. Its record holds references on the shared geometry of the mesh
// (and of an additional-streams mesh), their vertex formats and the GPU buffers collected when
// the node was filled, so a draw reads nothing of the meshes themselves and they may change or
// go while the frame's nodes are drawn.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"

class GfxDevice;
class Mesh;
class MeshVertexFormat;
class SharedMeshData;
class VertexDeclaration;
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

// One prepared draw: the index range, the buffers with their strides and the declaration.
struct MeshDrawSetup
{
    DrawBuffersRange range;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexStride = 2;
    uint32_t strides[DrawBufferList::kMaxVertexBuffers] = {};
    int32_t streamCount = 0;
    VertexDeclaration* declaration = nullptr;
};

// Draw range of a sub-mesh: quads as their triangle-list copy unless stripsAsList, strips as
// theirs when stripsAsList.
DrawBuffersRange GetSubMeshDrawRange(const SubMesh& subMesh, bool stripsAsList);

// A readable mesh (or one that keeps its vertices) with a dirty half has CPU-to-GPU work left.
bool HasPendingMeshUpload(const Mesh& mesh);
void PerformPendingMeshUpload(Mesh& mesh);

// Constructs record in place: a reference on each mesh's shared data, the formats and the draw
// streams. Streams that cannot be collected (logged) leave the record without buffers.
void FillMeshRenderNodeData(Mesh& mesh, Mesh* additional, MeshRenderNodeData& record);

// Sub-mesh subMesh (clamped to the last one), its range for the device's quad capability, the
// buffers and the declaration for the wanted channels (the mesh's own for none). Returns the
// number of ranges: 0 when the mesh has no sub-meshes, no vertex buffers or no declaration.
int32_t PrepareMeshForDraw(const MeshRenderNodeData& data, GfxDevice& device, int32_t subMesh, uint32_t channels, MeshDrawSetup& setup);

// The node callbacks: one indexed draw of the sub-set after the node's custom properties, and
// the release of the record's references.
void DrawMeshRenderNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subsetIndex);
void CleanupMeshRenderNode(RenderNode* nodes, uint32_t nodeIndex);
