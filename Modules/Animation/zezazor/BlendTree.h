#pragma once
// Blend tree evaluation: node weights flow from the root to the leaves by the node's blend type
// (one-dimensional thresholds, three two-dimensional kinds, or one parameter per child), the
// leaves with weight are listed with their clip, speed, mirror and cycle offset, and the tree's
// duration at speed 1 is the weighted duration of its leaves. The scratch records are sized once
// per state machine, so an evaluation allocates nothing.
#include <cstdint>
#include "Modules/Animation/ControllerConstant.h"

namespace zezazor
{
namespace animation
{
// The controller's parameter table and values; set before each evaluation. A blend node whose
// parameter is missing reads it as 0; the first such read of a controller is reported once
// through the flag, naming the controller.
struct BlendTreeInput
{
    const ValueArrayConstant* m_Values = nullptr;
    const ValueArray* m_Parameters = nullptr;
    bool* m_MissingParameterReported = nullptr;
    const char* m_ControllerName = nullptr;
};

struct BlendTreeLeaf
{
    float m_Weight = 0.0f;
    uint32_t m_ClipIndex = 0; // kNoIndex ends the list
    float m_Speed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    uint32_t m_LeafIndex = 0; // among all leaves of the tree in node order, weighted or not
};

struct BlendTreeOutput
{
    BlendTreeLeaf* m_Leaves = nullptr;
    uint32_t m_LeafCount = 0; // the capacity
    float m_Duration = 0.0f;  // seconds at speed 1
};

struct BlendTreeWorkspace
{
    uint32_t m_NodeCount = 0;
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    int32_t* m_NeighbourIndices = nullptr;
    Vector2f* m_ChildPairs = nullptr;
};

// One input, output and workspace per motion set.
struct BlendTreeWorkspaceSet
{
    uint32_t m_MotionSetCount = 0;
    BlendTreeInput** m_Inputs = nullptr;
    BlendTreeOutput** m_Outputs = nullptr;
    BlendTreeWorkspace** m_Workspaces = nullptr;
};

// The clip lengths (stop minus start of each clip's muscle clip; 0 for a missing one) indexed by
// a leaf's clip index; a leaf past the table has length 0.
struct BlendTreeClipTable
{
    const float* m_Lengths = nullptr;
    uint32_t m_Count = 0;

    float Length(uint32_t clip) const { return clip < m_Count ? m_Lengths[clip] : 0.0f; }
};

// A parameter's value by identifier: false when the table has no entry with it, or the entry is
// of another type (a bool answers for a bool or a trigger).
bool GetFloatParameter(const ValueArrayConstant* table, const ValueArray& values, uint32_t id, float& value);
bool GetBoolParameter(const ValueArrayConstant* table, const ValueArray& values, uint32_t id, bool& value);

// The leaves reached from node 0, each path counted; 0 without nodes.
uint32_t GetBlendTreeLeafCount(const BlendTreeConstant& tree);
uint32_t GetBlendTreeNodeCount(const BlendTreeConstant& tree);

BlendTreeInput* CreateBlendTreeInput(RuntimeBaseAllocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, RuntimeBaseAllocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCount, RuntimeBaseAllocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, RuntimeBaseAllocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, RuntimeBaseAllocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, RuntimeBaseAllocator& allocator);
BlendTreeWorkspaceSet* CreateBlendTreeWorkspaceSet(uint32_t motionSetCount, uint32_t leafCount, uint32_t nodeCount, RuntimeBaseAllocator& allocator);
void DestroyBlendTreeWorkspaceSet(BlendTreeWorkspaceSet* set, RuntimeBaseAllocator& allocator);

// Fills the output from the tree's weights under the input's parameters.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output, BlendTreeWorkspace& workspace,
                       const BlendTreeClipTable& clips);

// The child weights of one blend node, written to the workspace's child weights (one per child).
void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, const BlendTreeInput& input, BlendTreeWorkspace& workspace);
// The weight functions by themselves, over n children.
void GetWeightsSimple1D(const float* thresholds, uint32_t n, float x, float* weights);
void GetWeightsSimpleDirectional(const Vector2f* positions, uint32_t n, Vector2f v, float* weights);
void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, uint32_t n, Vector2f v, float* weights, Vector2f* pairs);
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, uint32_t n, Vector2f v, float* weights);
}
}
