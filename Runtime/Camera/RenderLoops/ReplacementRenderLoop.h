#pragma once
// The depth and replacement passes: culled objects drawn with another pass than their own. The
// depth pass draws opaque objects (queue up to 2500) with their shadow-caster pass; the
// replacement pass draws every object with the subshader of a replacement shader whose tag
// matches the object's ("RenderType" for the camera's depth-normals texture), all of its passes.
// Both run over all of a cull's render nodes or over a list of draw records: they build a list of
// items with a 64-bit sort key, sort it on a job and draw it in render jobs, each job with its own
// copy of the pass context and its own batcher. This device runs the render jobs in order on the
// calling thread, after the sort. Main thread.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/RenderObjectData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class Shader;
class ShaderPassContext;
class SharedMaterialData;
class SharedRenderData;
struct RenderNode;

// Flags of the depth pass.
enum DepthPassFlags : uint32_t
{
    kDepthPassNoDynamicBatching = 1,
};

// The subshader an object draws with: without a replacement shader its shader's active one; with
// a replacement shader but no tag the replacement's first; otherwise the replacement's first
// subshader whose tag value equals the material's override of the tag, else the object shader's
// value of it; -1 when there is no value or no such subshader.
int32_t FindReplacementSubshader(const Shader& shader, const ReplacementShaderInfo& replacement, const SharedMaterialData& material);

// One item of the passes (depth items leave the node's sorting words and batch order unread).
struct ReplacementPassItem
{
    uint64_t sortKey;
    int32_t nodeIndex;
    int32_t subShaderIndex;
    // The replacement shader when there is one, else the object's.
    Shader* shader;
    int32_t materialSlot;
    uint32_t sortingValue;
    uint32_t sortingGroup;
    uint16_t canvasBatchOrder;
};

// Bits 56-63 the subshader, 42-55 the low 14 bits of the geometry key of a statically batched
// node (else all ones), 32-41 the top 10 bits of the depth's float bits, 24-31 bits 1-8 of the
// material's instance ID, 16-23 the node's first static-batch sub-mesh, 0-15 the geometry key.
uint64_t MakeReplacementSortKey(const RenderNode& node, int32_t subShaderIndex, float depth, int32_t materialInstanceID);

// Depth order: key, then material slot. Replacement order: sorting value, key, then the canvas
// batch order descending.
struct DepthPassItemLess
{
    bool operator()(const ReplacementPassItem& a, const ReplacementPassItem& b) const;
};
struct ReplacementPassItemLess
{
    bool operator()(const ReplacementPassItem& a, const ReplacementPassItem& b) const;
};

// How a pass's items are split: count jobs of items / count each, the last taking the rest.
struct PassJobSplit
{
    int32_t jobCount;
    int32_t itemsPerJob;
};
// The smaller of the device's count for the items and items / 256 + 1.
PassJobSplit SplitPassJobs(int32_t itemCount, int32_t deviceJobCount);

// One run of either pass: reference-counted so that its jobs keep it (and the cull's render data)
// alive; the last release frees it.
class DepthOrReplacementPass
{
public:
    DepthOrReplacementPass(bool depth, const Camera& camera, SharedRenderData& data);
    ~DepthOrReplacementPass();
    DepthOrReplacementPass(const DepthOrReplacementPass&) = delete;
    DepthOrReplacementPass& operator=(const DepthOrReplacementPass&) = delete;

    void Retain() { m_RefCount.fetch_add(1); }
    void Release();

    // Candidates over all nodes (the depth pass skips shadows-only nodes) or over a list.
    void AddAllNodes(const ReplacementShaderInfo& replacement);
    void AddList(const dynamic_array<RenderObjectData>& objects, const ReplacementShaderInfo& replacement);
    // Sorts, then draws the items in render jobs.
    void Run(ShaderPassContext& context);

    const dynamic_array<ReplacementPassItem>& GetItems() const { return m_Items; }

    bool m_DynamicBatching = false;
    bool m_Instancing = true;
    int32_t m_ShadowProjection = 1;

private:
    void AddCandidate(const RenderNode& node, int32_t nodeIndex, int32_t slot, float depth, const ReplacementShaderInfo& replacement);
    void DrawDepthRange(ShaderPassContext& context, int32_t first, int32_t count) const;
    void DrawReplacementRange(ShaderPassContext& context, int32_t first, int32_t count) const;

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    bool m_Depth;
    SharedRenderData& m_Data;
    dynamic_array<ReplacementPassItem> m_Items;
    Matrix4x4f m_WorldToCamera;
};

// The depth pass over all of the cull's nodes; nothing without nodes.
void RenderDepthPass(const Camera& camera, SharedRenderData& data, const ReplacementShaderInfo& replacement, uint32_t flags,
                     ShaderPassContext& context);
// The depth pass over a list of draw records; nothing for an empty list.
void RenderDepthPassForList(const Camera& camera, const dynamic_array<RenderObjectData>& objects, SharedRenderData& data,
                            const ReplacementShaderInfo& replacement, uint32_t flags, ShaderPassContext& context);
// The replacement pass over all of the cull's nodes, with the tag of the name.
void RenderReplacementPass(const Camera& camera, SharedRenderData& data, Shader* replacement, const char* tagName, ShaderPassContext& context);
void RenderReplacementPassForList(const Camera& camera, const dynamic_array<RenderObjectData>& objects, SharedRenderData& data, Shader* replacement,
                                  const char* tagName, ShaderPassContext& context);
