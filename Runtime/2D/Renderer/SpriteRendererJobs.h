#pragma once
// Sprite renderers as render nodes, and their drawing: a lone node is copied into a dynamic-buffer
// chunk in object space with its colour and flips in the vertices; a run of small compatible
// nodes becomes one draw call of 16-bit indices whose vertices geometry jobs transform to world
// space on worker threads (at most 64 sprites a job, 88 jobs and under 32000 indices a draw).
#include <cstdint>
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Math/Color.h"

class GfxDevice;
class SharedMeshData;
class MeshVertexFormat;
struct DrawBufferList;
struct MeshDrawSetup;

// The per-node record, from the frame's pages.
struct SpriteNodeData
{
    SharedMeshData* mesh; // one counted reference
    void* deformation;    // always null here
    ColorRGBAf color;
    bool flipX;
    bool flipY;
    int32_t maskInteraction;
    ShaderPropertySheet* secondarySheet; // one counted reference, or null
    const MeshVertexFormat* vertexFormat;
};

// Node limits of the batched path.
constexpr uint32_t kSpriteBatchMaxSpriteVertices = 300;
constexpr uint32_t kSpriteBatchMaxDrawIndices = 32000;
constexpr uint32_t kSpriteBatchSpritesPerJob = 64;
constexpr uint32_t kSpriteBatchMaxJobs = 88;

void DrawSpriteNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subsetIndex);
void DrawSpriteNodeRun(const RenderNode* nodes, const RenderNodeBatch& batch, uint32_t channelMask);
void ReleaseSpriteNodeData(RenderNode* nodes, uint32_t nodeIndex);
// A sprite mesh's own GPU buffers for one draw: bound for the wanted channels (with the device's
// default stream for channels the mesh lacks), the declaration, and the range of the first
// sub-mesh with quads as their triangles. 1 when the format exists, the mesh has vertices and an
// index buffer exists and some buffer remains bound; else 0.
int32_t SetupSpriteGPUDraw(GfxDevice& device, const SharedMeshData& mesh, const MeshVertexFormat* format, uint32_t channels,
                           const DrawBufferList& buffers, MeshDrawSetup& setup);
// What a run of nodes became.
struct SpriteBatchStats
{
    int32_t draws = 0;
    int32_t jobs = 0;
    uint32_t largestJob = 0; // sprites
};
// Draws the run: sub-runs of batchable nodes of one mask interaction as one draw each, in jobs
// sized for workerCount workers; other nodes alone.
SpriteBatchStats DrawSpriteBatchJobs(const RenderNode* nodes, const uint32_t* nodeIndices, int32_t count, uint32_t channelMask, int32_t workerCount);
