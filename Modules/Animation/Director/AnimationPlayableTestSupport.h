#pragma once
// Test-only evaluation target for animation playables: a small bound layout (one transform's
// position, rotation and scale, one float and one integer) with its defaults, the evaluation
// constant over it and the result node output, clips whose curves feed the float (and, when asked,
// the transform's position or Euler rotation), and a leaf playable that writes fixed values. Evaluate runs the binding walk and the two passes on a
// source, as the animation output does.
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Modules/Animation/zezazor/ClipMuscle.h"
#include "Modules/Animation/zezazor/ValueArray.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"

namespace animationtest
{
namespace za = zezazor::animation;

// A clip's curves: constant values (one frame) or dense frames spread over the clip, which of them
// feed the layout's values and the muscle-clip slots, its loop settings and reference pose.
struct TestClipCurves
{
    uint32_t curveCount = 1;
    int32_t frames = 1;
    std::vector<float> samples; // frames rows of curveCount values
    float length = 1.0f;
    bool loop = false;
    bool loopPose = false;
    std::vector<float> referencePose; // one value per curve; empty for none
    int16_t floatCurve = 0;
    int16_t positionCurve = -1;
    int16_t eulerCurve = -1;   // three angles in degrees, order XYZ
    int16_t integerCurve = -1; // with objectTable: a position in the table
    const uint8_t* objectTable = nullptr;
    uint32_t objectTableCount = 0;
    std::vector<std::pair<int32_t, int32_t>> slots; // muscle-clip slot, curve
};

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
        m_ClipRecords.reserve(kMaxClips);
    }
    ~AnimationTestTarget()
    {
        GetDirectorManager().DestroyGraph(m_Graph->GetHandle());
        GetDirectorManager().ProcessCommands();
        for (AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
        za::DestroyAnimationNodeOutput(m_Result, m_Heap);
        DestroyBlob(m_Defaults, m_Heap);
        za::DestroyValueArrayConstant(m_Constant, m_Heap);
    }

    // A clip whose curve holds x at every time.
    AnimationClip& ConstantClip(float x)
    {
        TestClipCurves curves;
        curves.samples = {x};
        return CurvesClip(curves);
    }
    // The same with an additive reference pose of reference.
    AnimationClip& ConstantClip(float x, float reference)
    {
        TestClipCurves curves;
        curves.samples = {x};
        curves.referencePose = {reference};
        return CurvesClip(curves);
    }
    // A clip of the given length whose curve rises from 0 at its start to 1 at its stop.
    AnimationClip& RampClip(float length, bool loop)
    {
        TestClipCurves curves;
        curves.frames = 2;
        curves.samples = {0.0f, 1.0f};
        curves.length = length;
        curves.loop = loop;
        return CurvesClip(curves);
    }
    // A clip of the curves, with the start and stop values of every curve as the clip build
    // computes them.
    AnimationClip& CurvesClip(const TestClipCurves& curves) { return AddClip(curves); }
    // An event at time on the clip.
    static void AddEvent(AnimationClip& clip, float time)
    {
        AnimationEvent event;
        event.m_Time = time;
        clip.m_Events.push_back(event);
    }

    PlayableGraph& Graph() { return *m_Graph; }
    AnimationEvaluationConstant& Evaluation() { return m_Evaluation; }
    za::AnimationNodeOutput* Result() { return m_Result; }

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
    static constexpr size_t kMaxClips = 16;

    // The index maps of one clip: one entry per value of the layout.
    struct CurveBindings
    {
        int16_t position[1] = {-1};
        int16_t quaternion[1] = {-1};
        int16_t euler[1] = {-1};
        int16_t order[1] = {0};
        int16_t scale[1] = {-1};
        int16_t floats[1] = {-1};
        int16_t ints[1] = {-1};
        int16_t objectTable[1] = {0};
    };

    AnimationClip& AddClip(const TestClipCurves& spec)
    {
        EnsureSceneGraphStarted();
        AnimationClip* clip = serialize_test::Create<AnimationClip>();
        zezazor::memory::ChainedAllocator& allocator = clip->GetAllocator();
        za::ClipMuscleConstant* muscle = NewBlobRecord<za::ClipMuscleConstant>(allocator, 16);
        za::Clip* curves = NewBlobRecord<za::Clip>(allocator, 8);
        float* values = static_cast<float*>(allocator.Allocate(sizeof(float) * spec.samples.size(), 4));
        std::copy(spec.samples.begin(), spec.samples.end(), values);
        if (spec.frames == 1)
        {
            curves->m_ConstantClip.data.m_Count = spec.curveCount;
            curves->m_ConstantClip.data.m_Data.Set(values);
        }
        else
        {
            curves->m_DenseClip.m_FrameCount = spec.frames;
            curves->m_DenseClip.m_CurveCount = spec.curveCount;
            curves->m_DenseClip.m_SampleRate = spec.length > 0.0f ? float(spec.frames - 1) / spec.length : 0.0f;
            curves->m_DenseClip.m_SampleArray.m_Count = uint32_t(spec.samples.size());
            curves->m_DenseClip.m_SampleArray.m_Data.Set(values);
        }
        muscle->m_Clip.Set(curves);
        muscle->m_StopTime = spec.length;
        muscle->m_LoopTime = spec.loop;
        muscle->m_LoopBlend = spec.loopPose;
        for (const auto& [slot, curve] : spec.slots)
            muscle->m_IndexArray[slot] = curve;
        auto* deltas = static_cast<za::ValueDelta*>(allocator.Allocate(sizeof(za::ValueDelta) * spec.curveCount, 4));
        muscle->m_ValueArrayDelta.m_Count = spec.curveCount;
        muscle->m_ValueArrayDelta.m_Data.Set(deltas);
        za::ComputeClipStartStop(*muscle, false);
        if (!spec.referencePose.empty())
        {
            float* reference = static_cast<float*>(allocator.Allocate(sizeof(float) * spec.referencePose.size(), 4));
            std::copy(spec.referencePose.begin(), spec.referencePose.end(), reference);
            muscle->m_ValueArrayReferencePose.m_Count = uint32_t(spec.referencePose.size());
            muscle->m_ValueArrayReferencePose.m_Data.Set(reference);
        }
        clip->SetMuscleClip(muscle, 1);
        m_Clips.push_back(clip);

        CurveBindings& maps = *m_CurveBindings.emplace_back(std::make_unique<CurveBindings>());
        maps.floats[0] = spec.floatCurve;
        maps.position[0] = spec.positionCurve;
        maps.euler[0] = spec.eulerCurve;
        maps.ints[0] = spec.integerCurve;
        maps.objectTable[0] = spec.objectTable != nullptr ? 1 : 0;
        za::ClipBindingRecord record;
        record.m_Clip = clip;
        record.m_ValueCount = int32_t(spec.curveCount);
        record.m_Bindings.m_PositionIndex = maps.position;
        record.m_Bindings.m_QuaternionIndex = maps.quaternion;
        record.m_Bindings.m_EulerIndex = maps.euler;
        record.m_Bindings.m_RotationOrder = maps.order;
        record.m_Bindings.m_ScaleIndex = maps.scale;
        record.m_Bindings.m_FloatIndex = maps.floats;
        record.m_Bindings.m_IntIndex = maps.ints;
        record.m_Bindings.m_IntIsObjectTable = maps.objectTable;
        record.m_Bindings.m_ObjectTable = spec.objectTable;
        record.m_Bindings.m_ObjectTableCount = spec.objectTableCount;
        m_ClipRecords.push_back(record);
        m_Evaluation.m_ClipBindings = m_ClipRecords.data();
        m_Evaluation.m_ClipBindingCount = uint32_t(m_ClipRecords.size());
        return *clip;
    }

    std::vector<AnimationClip*> m_Clips;
    std::vector<za::ClipBindingRecord> m_ClipRecords;
    std::vector<std::unique_ptr<CurveBindings>> m_CurveBindings;
    zezazor::memory::HeapAllocator m_Heap;
    za::ValueArrayConstant* m_Constant = nullptr;
    za::ValueArray* m_Defaults = nullptr;
    za::AnimationNodeOutput* m_Result = nullptr;
    AnimationEvaluationConstant m_Evaluation;
    PlayableGraph* m_Graph = nullptr;
};

// Connects the playables to the mixer's inputs 0, 1, ... with the weights.
inline void Feed(AnimationPlayable& mixer, std::initializer_list<std::pair<AnimationPlayable*, float>> inputs)
{
    mixer.SetInputCount(int32_t(inputs.size()));
    int32_t index = 0;
    for (const auto& [playable, weight] : inputs)
    {
        ASSERT_TRUE(AnimationPlayable::Connect(playable, &mixer, -1, index));
        mixer.SetInputWeight(index++, weight);
    }
}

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
