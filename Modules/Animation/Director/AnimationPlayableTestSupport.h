#pragma once
// Test-only evaluation target for animation playables: a small bound layout (one transform's
// position, rotation and scale, one float and one integer) with its defaults, the evaluation
// constant over it and the result node output, clips whose one curve feeds the float, and a leaf
// playable that writes fixed values. Evaluate runs the binding walk and the two passes on a
// source, as the animation output does.
#include <initializer_list>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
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
    AnimationClip& ConstantClip(float x) { return AddClip(1, {x}, 0.0f, 1.0f, false); }
    // A clip of the given length whose curve rises from 0 at its start to 1 at its stop.
    AnimationClip& RampClip(float length, bool loop) { return AddClip(2, {0.0f, 1.0f}, 0.0f, length, loop); }
    // An event at time on the clip.
    static void AddEvent(AnimationClip& clip, float time)
    {
        AnimationEvent event;
        event.m_Time = time;
        clip.m_Events.push_back(event);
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
    static constexpr size_t kMaxClips = 16;

    // frames 1: a constant curve; 2: a dense curve sampled at the start and the stop.
    AnimationClip& AddClip(int32_t frames, std::vector<float> samples, float start, float stop, bool loop)
    {
        EnsureSceneGraphStarted();
        AnimationClip* clip = serialize_test::Create<AnimationClip>();
        zezazor::memory::ChainedAllocator& allocator = clip->GetAllocator();
        za::ClipMuscleConstant* muscle = NewBlobRecord<za::ClipMuscleConstant>(allocator, 16);
        za::Clip* curves = NewBlobRecord<za::Clip>(allocator, 8);
        float* values = static_cast<float*>(allocator.Allocate(sizeof(float) * samples.size(), 4));
        std::copy(samples.begin(), samples.end(), values);
        if (frames == 1)
        {
            curves->m_ConstantClip.data.m_Count = 1;
            curves->m_ConstantClip.data.m_Data.Set(values);
        }
        else
        {
            curves->m_DenseClip.m_FrameCount = frames;
            curves->m_DenseClip.m_CurveCount = 1;
            curves->m_DenseClip.m_SampleRate = stop > start ? float(frames - 1) / (stop - start) : 0.0f;
            curves->m_DenseClip.m_BeginTime = start;
            curves->m_DenseClip.m_SampleArray.m_Count = uint32_t(samples.size());
            curves->m_DenseClip.m_SampleArray.m_Data.Set(values);
        }
        muscle->m_Clip.Set(curves);
        muscle->m_StartTime = start;
        muscle->m_StopTime = stop;
        muscle->m_LoopTime = loop;
        clip->SetMuscleClip(muscle, 1);
        m_Clips.push_back(clip);
        za::ClipBindingRecord record;
        record.m_Clip = clip;
        record.m_ValueCount = 1;
        record.m_Bindings = FloatCurveBindings();
        m_ClipRecords.push_back(record);
        m_Evaluation.m_ClipBindings = m_ClipRecords.data();
        m_Evaluation.m_ClipBindingCount = uint32_t(m_ClipRecords.size());
        return *clip;
    }
    // The maps of the layout: the float takes the clip's curve 0, nothing else is animated.
    static za::ClipBindings FloatCurveBindings()
    {
        static int16_t none[1] = {-1};
        static int16_t first[1] = {0};
        static int16_t noOrder[1] = {0};
        za::ClipBindings bindings;
        bindings.m_PositionIndex = none;
        bindings.m_QuaternionIndex = none;
        bindings.m_EulerIndex = none;
        bindings.m_RotationOrder = noOrder;
        bindings.m_ScaleIndex = none;
        bindings.m_FloatIndex = first;
        bindings.m_IntIndex = none;
        bindings.m_IntIsObjectTable = noOrder;
        return bindings;
    }

    std::vector<AnimationClip*> m_Clips;
    std::vector<za::ClipBindingRecord> m_ClipRecords;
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
