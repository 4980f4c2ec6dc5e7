#pragma once
// A muscle clip for tests of the root-motion and human-pose reads: streamed float curves, curve i
// bound to the i-th given channel, in a constant made by CreateClipMuscleConstant; with an
// evaluator for its values at any time. Everything is freed with the fixture.
#include <utility>
#include <vector>
#include "Modules/Animation/AnimationClipTestSupport.h"
#include "Modules/Animation/StreamedClipBuilder.h"
#include "Modules/Animation/zezazor/ClipMuscle.h"
#include "Modules/Animation/zezazor/Memory.h"

namespace posecore_test
{
// A straight line from value at 0 rising by slope per second.
inline AnimationCurve Line(float value, float slope)
{
    return animation_test::Curve({animation_test::Key(0.0f, value, slope), animation_test::Key(4.0f, value + 4.0f * slope, slope)});
}

class MuscleClip
{
public:
    explicit MuscleClip(const std::vector<std::pair<int32_t, AnimationCurve>>& channels)
    {
        zezazor::animation::Clip* clip = zezazor::animation::CreateClip(m_Heap);
        if (!channels.empty())
        {
            zezazor::animation::StreamedClipBuilder* builder =
                zezazor::animation::StreamedClipBuilder::Create(static_cast<uint32_t>(channels.size()), 16);
            for (size_t i = 0; i < channels.size(); ++i)
                builder->AddFloatCurve(static_cast<int32_t>(i), channels[i].second);
            builder->Finish(clip->m_StreamedClip, m_Heap);
            zezazor::animation::StreamedClipBuilder::Destroy(builder);
        }
        m_Constant = zezazor::animation::CreateClipMuscleConstant(clip, m_Heap);
        for (size_t i = 0; i < channels.size(); ++i)
            m_Constant->m_IndexArray[channels[i].first] = static_cast<int32_t>(i);
        m_Evaluator = new animation_test::ClipEvaluator(*clip, m_Heap);
    }
    ~MuscleClip()
    {
        delete m_Evaluator;
        zezazor::animation::Clip* clip = m_Constant->m_Clip.Get();
        m_Heap.Deallocate(m_Constant->m_ValueArrayDelta.data());
        m_Heap.Deallocate(m_Constant);
        m_Heap.Deallocate(clip->m_StreamedClip.data.data());
        m_Heap.Deallocate(clip);
    }
    MuscleClip(const MuscleClip&) = delete;
    MuscleClip& operator=(const MuscleClip&) = delete;

    zezazor::animation::ClipMuscleConstant& Constant() { return *m_Constant; }
    // The clip's values at clip time t.
    std::vector<float> At(float t)
    {
        const float* values = m_Evaluator->At(t);
        return std::vector<float>(values, values + m_Constant->m_Clip->GetCurveCount());
    }

private:
    zezazor::memory::HeapAllocator m_Heap{kMemAnimation};
    zezazor::animation::ClipMuscleConstant* m_Constant = nullptr;
    animation_test::ClipEvaluator* m_Evaluator = nullptr;
};
}
