#pragma once
// Test-only evaluation target for animation playables: a small bound layout (one transform's
// position, rotation and scale, one float and one integer) with its defaults, the evaluation
// constant over it and the result node output, and a leaf playable that writes fixed values.
// Evaluate runs the binding walk and the two passes on a source, as the animation output does.
#include <vector>
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Modules/Animation/zezazor/ValueArray.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"

namespace animationtest
{
namespace za = zezazor::animation;

enum TargetValue : uint32_t
{
    kRootPosition = 0,
    kRootRotation = 1,
    kRootScale = 2,
    kFloatX = 3,
    kIntegerX = 4,
};

class AnimationTestTarget
{
public:
    AnimationTestTarget()
        : m_Heap(kMemAnimation)
    {
        m_Constant = za::CreateValueArrayConstant(za::kNoValueType, 5, m_Heap);
        m_Constant->m_ValueArray[kRootPosition] = za::ValueConstant{100, za::kPositionType, 0};
        m_Constant->m_ValueArray[kRootRotation] = za::ValueConstant{101, za::kQuaternionType, 0};
        m_Constant->m_ValueArray[kRootScale] = za::ValueConstant{102, za::kScaleType, 0};
        m_Constant->m_ValueArray[kFloatX] = za::ValueConstant{103, za::kFloatType, 0};
        m_Constant->m_ValueArray[kIntegerX] = za::ValueConstant{104, za::kIntType, 0};
        m_Defaults = za::CreateValueArray(*m_Constant, m_Heap);
        za::SetValueArrayDefaults(*m_Defaults);
        m_Evaluation.m_ValueConstant = m_Constant;
        m_Evaluation.m_DefaultValues = m_Defaults;
        m_Result = za::CreateAnimationNodeOutput(*m_Constant, false, true, m_Heap);
        m_Graph = GetDirectorManager().CreateGraph(nullptr);
    }
    ~AnimationTestTarget()
    {
        GetDirectorManager().DestroyGraph(m_Graph->GetHandle());
        GetDirectorManager().ProcessCommands();
        za::DestroyAnimationNodeOutput(m_Result, m_Heap);
        DestroyBlob(m_Defaults, m_Heap);
        za::DestroyValueArrayConstant(m_Constant, m_Heap);
    }

    PlayableGraph& Graph() { return *m_Graph; }
    AnimationEvaluationConstant& Evaluation() { return m_Evaluation; }

    // Both passes on the source into the result; the motion pass requests motion, the pose pass values.
    const za::AnimationNodeOutput& Evaluate(AnimationPlayable& source)
    {
        source.AllocateBindingsTree(m_Evaluation);
        za::SetValueArrayMask(*m_Result->m_Mask, false);
        AnimationEvaluationInput motion;
        motion.m_MotionRequested = true;
        AnimationEvaluationOutput output{m_Result};
        source.EvaluateMotionPass(m_Evaluation, motion, output);
        AnimationEvaluationInput pose;
        pose.m_ValuesRequested = true;
        source.EvaluatePosePass(m_Evaluation, pose, output);
        return *m_Result;
    }

private:
    zezazor::memory::HeapAllocator m_Heap;
    za::ValueArrayConstant* m_Constant = nullptr;
    za::ValueArray* m_Defaults = nullptr;
    za::AnimationNodeOutput* m_Result = nullptr;
    AnimationEvaluationConstant m_Evaluation;
    PlayableGraph* m_Graph = nullptr;
};

// Writes its fixed values (each with its mask entry set) in the pose pass and its float in the
// motion pass too, like a clip whose curves write constants.
class FixedValuePlayable : public AnimationPlayable
{
public:
    float m_Float = 0.0f;
    za::float3 m_Position = za::float3();
    za::float4 m_Rotation = za::float4(0.0f, 0.0f, 0.0f, 1.0f);
    int32_t m_Integer = 0;
    int32_t m_PoseEvaluations = 0;

    void EvaluateMotionPass(const AnimationEvaluationConstant&, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override
    {
        output.m_NodeOutput->m_HasMotion = input.m_MotionRequested;
    }
    void EvaluatePosePass(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput& output) override
    {
        ++m_PoseEvaluations;
        za::ValueArray& values = *output.m_NodeOutput->m_Values;
        za::ValueArrayMask& mask = *output.m_NodeOutput->m_Mask;
        values.m_FloatValues[0] = m_Float;
        values.m_PositionValues[0] = m_Position;
        values.m_QuaternionValues[0] = m_Rotation;
        values.m_IntValues[0] = m_Integer;
        mask.m_FloatValues[0] = true;
        mask.m_PositionValues[0] = true;
        mask.m_QuaternionValues[0] = true;
        mask.m_IntValues[0] = true;
    }
};
}
