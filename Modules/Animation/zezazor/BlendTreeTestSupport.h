/*
 * Builds a two-level blend tree in blob memory and runs the evaluator on it. The constructor lays
 * out the nodes and the parameter table, the caller then gives the root its blend data, for
 * instance with SetThresholds, and Weights or Evaluate stores the parameter values and evaluates.
 * The tree's arrays, the table and the results all come from the fixture's one allocator.
 */
#pragma once
// Test helpers of blend trees: blob arrays from vectors, and a root blend node over leaves of clips
// 0, 1, ... with its parameter table, evaluated into a blend tree output.
#include <vector>
#include "Modules/Animation/zezazor/BlendTree.h"
#include "Modules/Animation/zezazor/Memory.h"

namespace zezazor
{
namespace animation
{
namespace test
{
using memory::ChainedAllocator;

// An empty vector gives a null pointer with count 0. Otherwise the elements are copy-constructed
// into raw allocator memory, so the array doesn't point into the vector.
template<typename T>
void SetArray(BlobArray<T>& array, const std::vector<T>& values, RuntimeBaseAllocator& allocator)
{
    T* elements = values.empty() ? nullptr : static_cast<T*>(allocator.Allocate(sizeof(T) * values.size(), alignof(T)));
    for (size_t i = 0; i < values.size(); ++i)
        new (&elements[i]) T(values[i]);
    array.m_Count = static_cast<uint32_t>(values.size());
    array.m_Data.Set(elements);
}

// A root blend node over leaves of clips 0, 1, ...; the caller sets the root's blend data.
struct BlendTreeFixture
{
    ChainedAllocator allocator{4096, kMemAnimation};
    BlendTreeConstant tree;
    BlendTreeNodeConstant* root = nullptr;
    std::vector<BlendTreeNodeConstant*> leaves;
    ValueArrayConstant* table = nullptr;
    ValueArray* values = nullptr;

    // Node 0 is the root and leaf i sits at node i + 1 with clip i: three leaves give nodes 0 to 3
    // and child indices 1, 2, 3. An entry of floatParameters is an identifier, and its position is
    // the slot of its value.
    BlendTreeFixture(uint32_t leafCount, uint32_t type, std::vector<uint32_t> floatParameters)
    {
        OffsetPtr<BlendTreeNodeConstant>* nodes = AllocateOffsetPtrArray<BlendTreeNodeConstant>(allocator, leafCount + 1);
        root = NewBlobRecord<BlendTreeNodeConstant>(allocator);
        root->m_BlendType = type;
        nodes[0].Set(root);
        std::vector<uint32_t> children;
        for (uint32_t i = 0; i < leafCount; ++i)
        {
            BlendTreeNodeConstant* leaf = NewBlobRecord<BlendTreeNodeConstant>(allocator);
            leaf->m_ClipID = i;
            leaf->m_Duration = 1.0f;
            nodes[i + 1].Set(leaf);
            leaves.push_back(leaf);
            children.push_back(i + 1);
        }
        SetArray(root->m_ChildIndices, children, allocator);
        tree.m_NodeArray.m_Count = leafCount + 1;
        tree.m_NodeArray.m_Data.Set(nodes);
        table = NewBlobRecord<ValueArrayConstant>(allocator);
        std::vector<ValueConstant> entries;
        for (uint32_t i = 0; i < floatParameters.size(); ++i)
            entries.push_back(ValueConstant{floatParameters[i], kFloatType, i});
        SetArray(table->m_ValueArray, entries, allocator);
        values = CreateValueArray(*table, allocator);
    }

    void SetThresholds(const std::vector<float>& thresholds)
    {
        Blend1dDataConstant* data = NewBlobRecord<Blend1dDataConstant>(allocator);
        SetArray(data->m_ChildThresholdArray, thresholds, allocator);
        root->m_Blend1dData.Set(data);
    }

    // Evaluates with the given parameter values; the leaf weights in clip order (0 for unlisted).
    std::vector<float> Weights(const std::vector<float>& parameters, float* duration = nullptr, bool* reported = nullptr)
    {
        const uint32_t count = GetBlendTreeLeafCount(tree);
        const BlendTreeOutput* output = Evaluate(parameters, reported);
        std::vector<float> weights(count, 0.0f);
        // The list can end before count, at kNoIndex. Indexing by clip works because leaf i has
        // clip i: for three leaves, listed clips 1 and 2 with 0.25 and 0.75 give {0, 0.25, 0.75}.
        for (uint32_t i = 0; i < count && output->m_Leaves[i].m_ClipIndex != kNoIndex; ++i)
            weights[output->m_Leaves[i].m_ClipIndex] = output->m_Leaves[i].m_Weight;
        if (duration != nullptr)
            *duration = output->m_Duration;
        return weights;
    }

    // The evaluated leaves with the given parameter values (each clip 2 seconds long).
    const BlendTreeOutput* Evaluate(const std::vector<float>& parameters, bool* reported = nullptr)
    {
        // There must be no more numbers than the fixture has float parameters. With fewer, the
        // remaining parameters keep their values from the previous call.
        for (size_t i = 0; i < parameters.size(); ++i)
            values->m_FloatValues[i] = parameters[i];
        const uint32_t count = GetBlendTreeLeafCount(tree);
        // A new output for each call, so a result returned earlier isn't overwritten by a later
        // one.
        BlendTreeOutput* output = CreateBlendTreeOutput(count, allocator);
        BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(tree.m_NodeArray.m_Count, allocator);
        BlendTreeInput input;
        input.m_Values = table;
        input.m_Parameters = values;
        input.m_MissingParameterReported = reported;
        input.m_ControllerName = "Blender";
        const float lengths[] = {2.0f, 2.0f, 2.0f, 2.0f};
        EvaluateBlendTree(tree, input, *output, *workspace, BlendTreeClipTable{lengths, 4});
        return output;
    }
};
}
}
}
