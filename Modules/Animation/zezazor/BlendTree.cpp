/*
 * Turns controller parameters into a list of weighted clips and the duration of their blend.
 * EvaluateBlendTree passes weight from the root through the node array, has
 * ComputeBlendChildWeights divide it among the children of each inner node, and lists the leaves
 * whose weight is above 0. The node's blend type selects one of five weighting methods. Parameters
 * are found by ID in a table that gives their type and their index in the value arrays. Output and
 * workspace are created for fixed leaf and node counts and must be destroyed with the allocator
 * that made them.
 */
#include "Modules/Animation/zezazor/BlendTree.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace zezazor
{
namespace animation
{
namespace
{
constexpr float kPi = 3.14159265358979323846f;

const ValueConstant* FindParameter(const ValueArrayConstant* table, uint32_t id)
{
    const int32_t index = FindValueIndex(table, id);
    return index < 0 ? nullptr : &table->m_ValueArray[static_cast<uint32_t>(index)];
}

template<typename T>
T* AllocateArray(RuntimeBaseAllocator& allocator, uint32_t count)
{
    return skeleton::NewBlobElements<T>(count, alignof(T), allocator);
}

float Dot(Vector2f a, Vector2f b)
{
    return a.x * b.x + a.y * b.y;
}

float Length(Vector2f a)
{
    return std::sqrt(Dot(a, a));
}

bool IsZero(Vector2f a)
{
    return a.x == 0.0f && a.y == 0.0f;
}

// The float parameter of a blend axis; a missing one reads as 0 and is reported once per controller.
float BlendAxisValue(const BlendTreeInput& input, uint32_t id)
{
    float value = 0.0f;
    if (input.m_Parameters != nullptr && GetFloatParameter(input.m_Values, *input.m_Parameters, id, value))
        return value;
    // The flag is reached through a pointer, so inputs that point to the same flag share one
    // warning. Without a flag nothing is printed.
    if (input.m_MissingParameterReported != nullptr && !*input.m_MissingParameterReported)
    {
        *input.m_MissingParameterReported = true;
        WarningString(Format("The animator controller '%s' has a blend node whose parameter %u is missing; it reads as 0.",
                             input.m_ControllerName != nullptr ? input.m_ControllerName : "",
                             id)
                          .c_str());
    }
    return 0.0f;
}

// Takes each child's weight straight from a parameter of its own. Scaling needs both the node's
// setting and a total above 1: 1.5 and 0.5 become 0.75 and 0.25, while 0.2 and 0.4 stay as they
// are.
void GetWeightsDirect(const BlendDirectDataConstant& data, uint32_t n, const BlendTreeInput& input, float* weights)
{
    float total = 0.0f;
    for (uint32_t k = 0; k < n; ++k)
    {
        const uint32_t id = data.m_ChildBlendEventIDArray[k];
        float f = 0.0f;
        // A child without a parameter ID, or whose parameter cannot be read, weighs 0. Unlike a
        // missing blend axis this is not reported.
        if (id != kNoIndex && input.m_Parameters != nullptr && !GetFloatParameter(input.m_Values, *input.m_Parameters, id, f))
            f = 0.0f;
        weights[k] = std::max(f, 0.0f);
        total += f;
    }
    if (total > 1.0f && data.m_NormalizedBlendValues)
        for (uint32_t k = 0; k < n; ++k)
            weights[k] /= total;
}

// Every child gets 1/n.
void SpreadEvenly(uint32_t n, float* weights)
{
    for (uint32_t k = 0; k < n; ++k)
        weights[k] = 1.0f / static_cast<float>(n);
}

// Walks down from the given node, so a leaf reached through two parents counts twice and an inner
// node without children adds nothing.
uint32_t CountLeaves(const BlendTreeConstant& tree, uint32_t node)
{
    const BlendTreeNodeConstant& record = *tree.m_NodeArray[node];
    if (record.IsLeaf())
        return 1;
    uint32_t count = 0;
    for (uint32_t k = 0; k < record.m_ChildIndices.m_Count; ++k)
        count += CountLeaves(tree, record.m_ChildIndices[k]);
    return count;
}
}

// The type must match because m_Index counts within the array of that type, and the index is
// checked against the array actually passed. On false the caller's value is left untouched.
bool GetFloatParameter(const ValueArrayConstant* table, const ValueArray& values, uint32_t id, float& value)
{
    const ValueConstant* entry = FindParameter(table, id);
    if (entry == nullptr || entry->m_Type != kFloatType || entry->m_Index >= values.m_FloatValues.m_Count)
        return false;
    value = values.m_FloatValues[entry->m_Index];
    return true;
}

bool GetBoolParameter(const ValueArrayConstant* table, const ValueArray& values, uint32_t id, bool& value)
{
    const ValueConstant* entry = FindParameter(table, id);
    // Triggers are kept in the bool array too, so both types are accepted.
    if (entry == nullptr || (entry->m_Type != kBoolType && entry->m_Type != kTriggerType) || entry->m_Index >= values.m_BoolValues.m_Count)
        return false;
    value = values.m_BoolValues[entry->m_Index];
    return true;
}

uint32_t GetBlendTreeLeafCount(const BlendTreeConstant& tree)
{
    // Children always come after their parent (the loaded constant is checked for it), so the
    // walk ends.
    return tree.m_NodeArray.m_Count == 0 ? 0 : CountLeaves(tree, 0);
}

uint32_t GetBlendTreeNodeCount(const BlendTreeConstant& tree)
{
    return tree.m_NodeArray.m_Count;
}

BlendTreeInput* CreateBlendTreeInput(RuntimeBaseAllocator& allocator)
{
    return NewBlobRecord<BlendTreeInput>(allocator);
}

void DestroyBlendTreeInput(BlendTreeInput* input, RuntimeBaseAllocator& allocator)
{
    DestroyBlob(input, allocator);
}

BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCount, RuntimeBaseAllocator& allocator)
{
    BlendTreeOutput* output = NewBlobRecord<BlendTreeOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    output->m_LeafCount = leafCount;
    output->m_Leaves = AllocateArray<BlendTreeLeaf>(allocator, leafCount);
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    // The leaf array is an allocation of its own whose address is held in the record, so it has to
    // go first.
    DestroyBlob(output->m_Leaves, allocator);
    DestroyBlob(output, allocator);
}

// Every scratch array gets nodeCount entries. That also suffices for the weights of one node's
// children, as long as no child list is longer than nodeCount.
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, RuntimeBaseAllocator& allocator)
{
    BlendTreeWorkspace* workspace = NewBlobRecord<BlendTreeWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_NodeCount = nodeCount;
    workspace->m_NodeWeights = AllocateArray<float>(allocator, nodeCount);
    workspace->m_ChildWeights = AllocateArray<float>(allocator, nodeCount);
    workspace->m_NeighbourIndices = AllocateArray<int32_t>(allocator, nodeCount);
    workspace->m_ChildPairs = AllocateArray<Vector2f>(allocator, nodeCount);
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyBlob(workspace->m_NodeWeights, allocator);
    DestroyBlob(workspace->m_ChildWeights, allocator);
    DestroyBlob(workspace->m_NeighbourIndices, allocator);
    DestroyBlob(workspace->m_ChildPairs, allocator);
    DestroyBlob(workspace, allocator);
}

// All motion sets get the same sizes, so both counts must fit the largest tree: EvaluateBlendTree
// ignores nodes beyond the workspace and leaves beyond the output.
BlendTreeWorkspaceSet* CreateBlendTreeWorkspaceSet(uint32_t motionSetCount, uint32_t leafCount, uint32_t nodeCount, RuntimeBaseAllocator& allocator)
{
    BlendTreeWorkspaceSet* set = NewBlobRecord<BlendTreeWorkspaceSet>(allocator);
    if (set == nullptr)
        return nullptr;
    set->m_MotionSetCount = motionSetCount;
    set->m_Inputs = AllocateArray<BlendTreeInput*>(allocator, motionSetCount);
    set->m_Outputs = AllocateArray<BlendTreeOutput*>(allocator, motionSetCount);
    set->m_Workspaces = AllocateArray<BlendTreeWorkspace*>(allocator, motionSetCount);
    for (uint32_t k = 0; k < motionSetCount; ++k)
    {
        set->m_Inputs[k] = CreateBlendTreeInput(allocator);
        set->m_Outputs[k] = CreateBlendTreeOutput(leafCount, allocator);
        set->m_Workspaces[k] = CreateBlendTreeWorkspace(nodeCount, allocator);
    }
    return set;
}

void DestroyBlendTreeWorkspaceSet(BlendTreeWorkspaceSet* set, RuntimeBaseAllocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t k = 0; k < set->m_MotionSetCount; ++k)
    {
        DestroyBlendTreeInput(set->m_Inputs[k], allocator);
        DestroyBlendTreeOutput(set->m_Outputs[k], allocator);
        DestroyBlendTreeWorkspace(set->m_Workspaces[k], allocator);
    }
    DestroyBlob(set->m_Inputs, allocator);
    DestroyBlob(set->m_Outputs, allocator);
    DestroyBlob(set->m_Workspaces, allocator);
    DestroyBlob(set, allocator);
}

// Blends linearly between the two thresholds around x. The thresholds must ascend and n must be at
// least 1. For thresholds 0, 1, 3 and x = 2 the weights are 0, (3 - 2) / (3 - 1) = 0.5 and (2 - 1)
// / (3 - 1) = 0.5.
void GetWeightsSimple1D(const float* t, uint32_t n, float x, float* weights)
{
    // An x outside the range gives the outermost child the full weight: with thresholds 0, 1, 3 an
    // x of 5 becomes 3 and the weights are 0, 0, 1.
    x = std::clamp(x, t[0], t[n - 1]);
    for (uint32_t i = 0; i < n; ++i)
    {
        // A threshold at or below x fades towards the next one and weighs 0 once that one is also
        // below x. A threshold above x does the same towards the one before it. The tests for
        // equal thresholds keep the divisions from having a zero divisor.
        if (x >= t[i])
        {
            if (i == n - 1)
                weights[i] = 1.0f;
            else if (t[i + 1] < x)
                weights[i] = 0.0f;
            else if (t[i] == t[i + 1])
                weights[i] = 1.0f;
            else
                weights[i] = (t[i + 1] - x) / (t[i + 1] - t[i]);
        }
        else if (i == 0)
            weights[i] = 1.0f;
        else if (x < t[i - 1])
            weights[i] = 0.0f;
        else if (t[i] == t[i - 1])
            weights[i] = 1.0f;
        else
            weights[i] = (x - t[i - 1]) / (t[i] - t[i - 1]);
    }
}

// Blends the two children whose directions are closest to v on either side. What they leave over
// goes to the child at the origin or, if there is none, evenly to all children.
void GetWeightsSimpleDirectional(const Vector2f* p, uint32_t n, Vector2f v, float* weights)
{
    std::fill(weights, weights + n, 0.0f);
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    // A zero input has no direction to compare. The first child at the origin takes the full
    // weight; without one all children share it.
    if (IsZero(v))
    {
        for (uint32_t i = 0; i < n; ++i)
            if (IsZero(p[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        SpreadEvenly(n, weights);
        return;
    }
    int32_t centre = -1;
    int32_t left = -1;
    int32_t right = -1;
    float leftProjection = -100000.0f;
    float rightProjection = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (IsZero(p[i]))
        {
            // Only one child may lie at the origin: a second one ends the method with all weights
            // 0.
            if (centre != -1)
            {
                std::fill(weights, weights + n, 0.0f);
                return;
            }
            centre = static_cast<int32_t>(i);
            continue;
        }
        // Dividing by the length leaves the bare direction. The projection then grows as the angle
        // to v shrinks, and a distant child has no advantage over a near one.
        const float length = Length(p[i]);
        const Vector2f u(p[i].x / length, p[i].y / length);
        const float projection = Dot(u, v);
        // The sign of the cross product tells on which side of v the child lies. A child exactly
        // on the line of v gives 0 and counts as right.
        if (u.x * v.y - u.y * v.x > 0.0f)
        {
            if (projection > leftProjection)
            {
                leftProjection = projection;
                left = static_cast<int32_t>(i);
            }
        }
        else if (projection > rightProjection)
        {
            rightProjection = projection;
            right = static_cast<int32_t>(i);
        }
    }
    // The share that left and right leave over. It stays 1 when one side has no child, and then
    // neither of the two gets a weight of its own.
    float h = 1.0f;
    if (left != -1 && right != -1)
    {
        // Solves wa * a + wb * b = v. For a = (1, 0), b = (0, 1) and v = (0.25, 0.5) this gives wa
        // = 0.25, wb = 0.5 and h = 0.25.
        const Vector2f a = p[left];
        const Vector2f b = p[right];
        const float det = a.x * b.y - a.y * b.x;
        float wa = (b.y * v.x - b.x * v.y) / det;
        float wb = (a.x * v.y - a.y * v.x) / det;
        h = 1.0f - wa - wb;
        // The input lies beyond the line through a and b, so nothing is left over and both weights
        // are scaled to a sum of 1. With the same a and b, v = (1, 1) gives 1 and 1 first, then
        // 0.5 each.
        if (h < 0.0f)
        {
            h = 0.0f;
            const float sum = wa + wb;
            wa /= sum;
            wb /= sum;
        }
        else if (h > 1.0f)
        {
            // The two weights add up to less than 0, so v points away from the pair. Both are
            // dropped and the whole weight is left over.
            h = 1.0f;
            wa = 0.0f;
            wb = 0.0f;
        }
        weights[left] = wa;
        weights[right] = wb;
    }
    if (centre != -1)
        weights[centre] = h;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += h / static_cast<float>(n);
}

// Weighs children by angle and by magnitude. The first loop must finish for all children before
// the second starts, because the second also reads the pairs entries of neighbours. The tables are
// n by n, with the pair from i to j at i + j * n.
void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, uint32_t n, Vector2f v, float* weights, Vector2f* pairs)
{
    const Vector2f* p = data.m_ChildPositionArray.data();
    const float vLength = Length(v);
    for (uint32_t i = 0; i < n; ++i)
    {
        float angle = 0.0f;
        if (!IsZero(p[i]) && !IsZero(v))
        {
            // Rounding can push the quotient slightly past 1 or -1, where acos would return NaN.
            const float cosine = std::clamp(Dot(p[i], v) / (Length(p[i]) * vLength), -1.0f, 1.0f);
            angle = std::acos(cosine);
            if (p[i].x * v.y - p[i].y * v.x < 0.0f)
                angle = -angle;
        }
        // The angle is signed, positive when v lies counter-clockwise of the child: for a child at
        // (1, 0), v = (0, 1) gives +pi/2 and v = (0, -1) gives -pi/2. It stays 0 when either of
        // them is at the origin.
        pairs[i] = Vector2f(angle, vLength - data.m_ChildMagnitudeArray[i]);
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float ai = pairs[i].x;
        const float di = pairs[i].y;
        // The angle alone sets the upper limit: a child at a right angle to v starts at 0.5, one
        // in the opposite direction at 0.
        float weight = 1.0f - std::fabs(ai) / kPi;
        const BlobArray<uint32_t>& neighbours = data.m_ChildNeighborListArray[i].m_NeighborArray;
        for (uint32_t k = 0; k < neighbours.m_Count && weight > 0.0f; ++k)
        {
            const uint32_t j = neighbours[k];
            const Vector2f pair = data.m_ChildPairVectorArray[i + j * n];
            const float g = data.m_ChildPairAvgMagInvArray[i + j * n];
            float c = pair.x;
            const float e = pair.y;
            float angle = ai;
            // A position at the origin has no direction, so the stored pair angle is of no use. It
            // is replaced by the angle between v and whichever of the two children has a
            // direction.
            if (IsZero(p[i]))
                c = pairs[j].x;
            else if (IsZero(p[j]))
                c = ai;
            else if (c == 0.0f || IsZero(v))
                angle = c;
            const float denominator = c * c + e * e;
            // Two children at one spot give no direction to weigh by; the pair restricts nothing.
            if (denominator == 0.0f)
                continue;
            // The term is 1 where angle and di are 0, and falls to 0 where angle and di * g reach
            // the pair vector (c, e), that is at the neighbour. The smallest term over all
            // neighbours becomes the weight.
            const float term = 1.0f - (c * angle + e * di * g) / denominator;
            if (term <= 0.0f)
                weight = 0.0f;
            else
                weight = std::min(weight, term);
        }
        weights[i] = std::max(weight, 0.0f);
        sum += weights[i];
    }
    if (sum > 0.0f)
        for (uint32_t i = 0; i < n; ++i)
            weights[i] /= sum;
    else
        SpreadEvenly(n, weights);
}

// Weighs each child by how far v has moved from it towards its neighbours; the neighbour that
// restricts most decides. Table entries for the pair from j to u are at j + u * n.
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, uint32_t n, Vector2f v, float* weights)
{
    const Vector2f* p = data.m_ChildPositionArray.data();
    float sum = 0.0f;
    for (uint32_t j = 0; j < n; ++j)
    {
        const Vector2f r(v.x - p[j].x, v.y - p[j].y);
        float weight = 1.0f;
        const BlobArray<uint32_t>& neighbours = data.m_ChildNeighborListArray[j].m_NeighborArray;
        for (uint32_t k = 0; k < neighbours.m_Count && weight > 0.0f; ++k)
        {
            const uint32_t u = neighbours[k];
            if (u == j)
                continue;
            // With a pair vector of (2, 0) and a table factor of 0.25, an input 0.5 to the right
            // of the child gives 1 - 1 * 0.25 = 0.75. An input on the far side of the child gives
            // a term above 1, which the minimum ignores.
            const float term = 1.0f - Dot(r, data.m_ChildPairVectorArray[j + u * n]) * data.m_ChildPairAvgMagInvArray[j + u * n];
            weight = term < 0.0f ? 0.0f : std::min(weight, term);
        }
        weights[j] = weight;
        sum += weight;
    }
    // Outside every child's reach the sum is 0: the children share the weight evenly rather
    // than dividing by 0.
    if (sum > 0.0f)
        for (uint32_t j = 0; j < n; ++j)
            weights[j] /= sum;
    else
        SpreadEvenly(n, weights);
}

// Leaves the result in m_ChildWeights, one entry per child in child order. The next inner node
// overwrites it, so the caller has to use it up first. An unknown blend type gives all children 0.
void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, const BlendTreeInput& input, BlendTreeWorkspace& workspace)
{
    const uint32_t n = node.m_ChildIndices.m_Count;
    float* weights = workspace.m_ChildWeights;
    switch (node.m_BlendType)
    {
        case kBlendSimple1D:
            GetWeightsSimple1D(node.m_Blend1dData->m_ChildThresholdArray.data(), n, BlendAxisValue(input, node.m_BlendEventID), weights);
            break;
        case kBlendSimpleDirectional2D:
        case kBlendFreeformDirectional2D:
        case kBlendFreeformCartesian2D:
        {
            const Vector2f v(BlendAxisValue(input, node.m_BlendEventID), BlendAxisValue(input, node.m_BlendEventYID));
            const Blend2dDataConstant& data = *node.m_Blend2dData;
            if (node.m_BlendType == kBlendSimpleDirectional2D)
                GetWeightsSimpleDirectional(data.m_ChildPositionArray.data(), n, v, weights);
            else if (node.m_BlendType == kBlendFreeformDirectional2D)
                GetWeightsFreeformDirectional(data, n, v, weights, workspace.m_ChildPairs);
            else
                GetWeightsFreeformCartesian(data, n, v, weights);
            break;
        }
        case kBlendDirect: GetWeightsDirect(*node.m_BlendDirectData, n, input, weights); break;
        default: std::fill(weights, weights + n, 0.0f); break;
    }
}

// Fills the output with the leaves that carry weight, packed at the front, and with the blended
// duration. One pass in array order suffices because children come after their parent, so a node's
// weight is final when its turn comes.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output, BlendTreeWorkspace& workspace,
                       const BlendTreeClipTable& clips)
{
    // Entries that are not filled in this run keep kNoIndex as their clip, which marks them as
    // unused.
    for (uint32_t i = 0; i < output.m_LeafCount; ++i)
        output.m_Leaves[i].m_ClipIndex = kNoIndex;
    output.m_Duration = 0.0f;
    const uint32_t nodeCount = std::min(tree.m_NodeArray.m_Count, workspace.m_NodeCount);
    if (nodeCount == 0)
    {
        output.m_Duration = 1.0f;
        return;
    }
    // The workspace still holds the weights of the previous run; nodes that nobody assigns a
    // weight to must read 0.
    std::fill(workspace.m_NodeWeights, workspace.m_NodeWeights + nodeCount, 0.0f);
    workspace.m_NodeWeights[0] = 1.0f;
    float duration = 0.0f;
    float weightSum = 0.0f;
    uint32_t leafIndex = 0;
    uint32_t listed = 0;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        const float weight = workspace.m_NodeWeights[i];
        if (node.IsLeaf())
        {
            // Two counters run here: listed is the next free output entry, leafIndex counts all
            // leaves, weighted or not. Leaf weights 0, 0.6, 0.4 fill the entries 0 and 1 with the
            // leaf indices 1 and 2, so m_LeafIndex identifies a leaf whatever the weights are.
            if (weight > 0.0f && listed < output.m_LeafCount)
            {
                BlendTreeLeaf& leaf = output.m_Leaves[listed++];
                leaf.m_Weight = weight;
                leaf.m_ClipIndex = node.m_ClipID;
                // The node's m_Duration multiplies the clip length, so the speed is its inverse: 2
                // plays at half speed. A value of 0 falls back to speed 1.
                leaf.m_Speed = node.m_Duration == 0.0f ? 1.0f : 1.0f / node.m_Duration;
                leaf.m_Mirror = node.m_Mirror;
                leaf.m_CycleOffset = node.m_CycleOffset;
                leaf.m_LeafIndex = leafIndex;
                // A clip of length 3 with m_Duration 2 and weight 0.5 adds 3. The absolute value
                // lets a clip with a negative factor count with its full length.
                duration += std::fabs(clips.Length(node.m_ClipID) * node.m_Duration) * weight;
                weightSum += weight;
            }
            ++leafIndex;
            continue;
        }
        const uint32_t n = node.m_ChildIndices.m_Count;
        if (n == 0)
            continue;
        ComputeBlendChildWeights(node, input, workspace);
        for (uint32_t k = 0; k < n; ++k)
        {
            // Weights multiply along the path: 0.5 below a node of weight 0.25 gives 0.125. The
            // weight is assigned, not added, so each node is expected to have one parent. Children
            // beyond the workspace are left out.
            const uint32_t child = node.m_ChildIndices[k];
            if (child < nodeCount)
                workspace.m_NodeWeights[child] = workspace.m_ChildWeights[k] * weight;
        }
    }
    // With no weighted leaf the duration is 1. A sum below 1 turns the total into an average: a
    // single leaf of length 2 and weight 0.5 adds 1, and 1 / 0.5 gives 2 again. A sum above 1,
    // possible with direct blending, is not divided out.
    if (weightSum == 0.0f)
        duration = 1.0f;
    else if (weightSum < 1.0f)
        duration /= weightSum;
    output.m_Duration = duration;
}
}
}
