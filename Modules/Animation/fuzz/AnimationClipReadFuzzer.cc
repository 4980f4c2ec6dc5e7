// Fuzz target of the animation clip's stored form. The first byte picks the read: with bit 1 set
// the rest is the clip's text (member "clip" of a document); otherwise the stored-object support
// reads the rest in binary or tolerantly (its lowest bit; a tolerant input edits one version of
// the clip's stored tree, so that the upgrades of older clips are reached). A clip read is walked
// as playing it walks it: every curve evaluated at its ends and between, every array of the
// compiled muscle clip and of the binding constant read through; it must then write and read back
// to the same bytes. Packing rotation curves is lossy (damaged packed bits decode to keys that pack
// to other bits), so a compressed clip is written back with its decoded curves uncompressed.
#include <cstdint>
#include <string>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/fuzz/MuscleClipFuzzWalk.h"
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

void Walk(AnimationClip& clip)
{
    float sum = EvaluateAll(clip.m_RotationCurves) + EvaluateAll(clip.m_EulerCurves) + EvaluateAll(clip.m_PositionCurves) +
                EvaluateAll(clip.m_ScaleCurves) + EvaluateAll(clip.m_FloatCurves);
    uint32_t count = clip.HasHumanoidMotion() ? 1 : 0;
    for (const PPtrCurve& curve : clip.m_PPtrCurves)
        count += static_cast<uint32_t>(curve.curve.size());
    if (const ClipMuscleConstant* muscle = clip.GetMuscleClipRecord())
        count += muscle_clip_fuzz::Walk(*muscle);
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
