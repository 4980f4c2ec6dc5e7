// Fuzz target of the animation clip's stored form. The first byte picks the read: with bit 1 set
// the rest is the clip's text (member "clip" of a document); otherwise the stored-object support
// reads the rest in binary or tolerantly (its lowest bit; a tolerant input edits one version of
// the clip's stored tree, so that the upgrades of older clips are reached). A clip read is walked
// as playing it walks it: every curve evaluated at its ends and between, every array of the
// compiled muscle clip and of the binding constant read through, and a muscle clip the read
// accepted evaluated (at its start, between, at its stop, past it, at infinity and NaN) with its
// root transforms and human pose read from each evaluation and from its start and stop values,
// and its bindings made into a set; it must then write and read back to the same bytes. Packing rotation curves is lossy (damaged packed bits decode to keys that pack
// to other bits), so a compressed clip is written back with its decoded curves uncompressed.
#include <cstdint>
#include <string>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/fuzz/MuscleClipFuzzWalk.h"
#include "Modules/Animation/zezazor/ClipEvaluation.h"
#include "Modules/Animation/zezazor/ClipMuscle.h"
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/MuscleCurveNames.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
using zezazor::animation::ClipMuscleConstant;

template<typename Curve>
float EvaluateAcross(const Curve& curve)
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    const float first = curve.GetKey(0).time;
    const float last = curve.GetKey(curve.GetKeyCount() - 1).time;
    float sum = 0.0f;
    for (const float time : {first, 0.5f * (first + last), last + 1.0f})
    {
        const auto value = curve.Evaluate(time);
        sum += reinterpret_cast<const float&>(value);
    }
    return sum;
}

template<typename Records>
float EvaluateAll(const Records& records)
{
    float sum = 0.0f;
    for (const auto& record : records)
        sum += EvaluateAcross(record.curve);
    return sum;
}

float SumOf(const zezazor::math::xform& x)
{
    return x.t.x + x.t.y + x.t.z + x.q.x + x.q.y + x.q.z + x.q.w;
}

float SumOf(const zezazor::human::HumanPose& pose)
{
    return SumOf(pose.m_RootX) + pose.m_DoFArray[0] + pose.m_LeftHandPose.m_DoFArray[0] + pose.m_TDoFArray[0].x;
}

// The accepted muscle clip played as the clip playable plays it.
float Play(AnimationClip& clip, const ClipMuscleConstant& muscle)
{
    namespace za = zezazor::animation;
    zezazor::memory::HeapAllocator heap(kMemTempAlloc);
    const za::Clip& curves = *muscle.m_Clip;
    za::ClipMemory* memory = za::CreateClipMemory(curves, heap);
    za::ClipOutput* output = za::CreateClipOutput(curves, heap);
    zezazor::human::HumanPose pose;
    zezazor::human::InitHumanPose(pose);
    float sum = 0.0f;
    const float start = muscle.m_StartTime, stop = muscle.m_StopTime;
    for (const float time : {start, 0.5f * (start + stop), stop, stop + 1.0f, INFINITY, NAN, start})
    {
        za::EvaluateClip(curves, time, *memory, *output);
        sum += SumOf(za::GetXFromValues(muscle, output->m_Values, za::kMotionCurveFirst)) +
               SumOf(za::GetXFromValues(muscle, output->m_Values, za::kRootCurveFirst));
        za::ValuesToHumanPose(muscle, output->m_Values, pose);
        sum += SumOf(pose);
    }
    sum += SumOf(za::GetStartXFromDeltas(muscle, za::kRootCurveFirst)) + SumOf(za::GetStopXFromDeltas(muscle, za::kRootCurveFirst));
    if (muscle.m_ValueArrayDelta.m_Count != 0)
    {
        za::DeltaStartToHumanPose(muscle, muscle.m_ValueArrayDelta.data(), pose);
        sum += SumOf(pose);
    }
    za::DestroyClipOutput(output, heap);
    za::DestroyClipMemory(memory, heap);
    const AnimationClip* clips[] = {&clip};
    DestroyAnimationSetBindings(CreateAnimationSetBindings(clips, 1, heap), heap);
    return sum;
}

void Walk(AnimationClip& clip)
{
    float sum = EvaluateAll(clip.m_RotationCurves) + EvaluateAll(clip.m_EulerCurves) + EvaluateAll(clip.m_PositionCurves) +
                EvaluateAll(clip.m_ScaleCurves) + EvaluateAll(clip.m_FloatCurves);
    uint32_t count = clip.HasHumanoidMotion() ? 1 : 0;
    for (const PPtrCurve& curve : clip.m_PPtrCurves)
        count += static_cast<uint32_t>(curve.curve.size());
    if (const ClipMuscleConstant* muscle = clip.GetMuscleClipRecord())
        count += muscle_clip_fuzz::Walk(*muscle);
    if (const ClipMuscleConstant* muscle = clip.GetMuscleClip())
        sum += Play(clip, *muscle);
    for (const GenericBinding& binding : clip.m_ClipBindingConstant.genericBindings)
        count += binding.path + binding.attribute;
    count += static_cast<uint32_t>(clip.m_ClipBindingConstant.pptrCurveMapping.size() + clip.m_Events.size());
    // Kept, so that the walk is not left out.
    volatile float keptSum = sum;
    volatile uint32_t keptCount = count;
    (void)keptSum;
    (void)keptCount;
    clip.m_Compressed = false;
}

void CheckText(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    JSONRead reader(text.c_str(), 0);
    if (reader.HasParseError())
        return;
    fuzz_support::TemporaryObject<AnimationClip> clip(VZ_NEW(AnimationClip, kMemTempAlloc)(kMemTempAlloc));
    reader.Transfer(*clip, "clip");
    Walk(*clip);
    fuzz_support::CheckWritesBack(*clip);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterAnimationLibrary);
    if (size > 0 && (data[0] & 2) != 0)
        CheckText(data + 1, size - 1);
    else
        fuzz_support::CheckStoredFormOfEitherKind<AnimationClip>(data, size, Walk);
    return 0;
}
