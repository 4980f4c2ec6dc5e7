/*
 * Sorts curves into the streamed, dense and constant parts, then numbers them and writes their
 * data. The Add functions choose a category and append the curve's pointer and its binding to it;
 * PrepareZezazorClipBuilder turns those lists into counts and slot indices; BuildZezazorClip
 * allocates by the counts and fills the parts. The calls must come in that order. Within a
 * category, curves must be added as positions, rotations, Euler rotations, scales, floats, then
 * object references, because bindings stay in call order while the curve data is walked list by
 * list.
 */
#include "Modules/Animation/ZezazorClipBuilder.h"
#include <cmath>
#include <cstring>
#include <limits>
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/StreamedClipBuilder.h"
#include "Modules/Animation/zezazor/ClipEvaluation.h"
#include "Modules/Animation/zezazor/ClipMuscle.h"
#include "Runtime/Logging/LogAssert.h"

using zezazor::animation::Clip;
using zezazor::animation::ClipMuscleConstant;
using zezazor::animation::StreamedClipBuilder;

namespace
{
// The classification rules of one curve value type: components, the bytes a dense sample and a
// streamed key cost, and when a key keeps the first key's value with flat slopes.
template<typename T>
struct CurveKindRules;

template<>
struct CurveKindRules<float>
{
    static constexpr int kComponents = 1;
    static constexpr float kSampleBytes = 4.0f;
    static constexpr float kKeyBytes = 28.0f;
    static float Component(float v, int) { return v; }
    // Compares with the first key rather than the previous one, so a slow drift is caught: values
    // 0, 0.0000008 and 0.0000016 fail at the third key. A NaN fails the comparisons too, so it
    // never counts as constant.
    static bool KeepsValue(const Keyframe& key, const Keyframe& first)
    {
        return std::fabs(key.value - first.value) <= 1e-6f && std::fabs(key.inSlope) <= 1e-6f && std::fabs(key.outSlope) <= 1e-6f;
    }
};

float SquaredLength(const Vector3f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
float SquaredLength(const Quaternionf& q)
{
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
}

template<>
struct CurveKindRules<Vector3f>
{
    static constexpr int kComponents = 3;
    static constexpr float kSampleBytes = 12.0f;
    static constexpr float kKeyBytes = 60.0f;
    static float Component(const Vector3f& v, int c) { return v[c]; }
    // The limits apply to squared lengths: 1e-12 is a length of 1e-6, taken over the whole vector
    // and not per component.
    static bool KeepsValue(const KeyframeTpl<Vector3f>& key, const KeyframeTpl<Vector3f>& first)
    {
        return SquaredLength(key.inSlope) <= 1e-12f && SquaredLength(key.outSlope) <= 1e-12f && SquaredLength(key.value - first.value) <= 1e-12f;
    }
};

template<>
struct CurveKindRules<Quaternionf>
{
    static constexpr int kComponents = 4;
    static constexpr float kSampleBytes = 16.0f;
    static constexpr float kKeyBytes = 76.0f;
    static float Component(const Quaternionf& q, int c) { return q[c]; }
    // Accepts either sign of the first key's rotation: for a first key (0, 0, 0, 1), a key (0, 0,
    // 0, -1) gives a zero sum and passes. The slopes must still be flat.
    static bool KeepsValue(const KeyframeTpl<Quaternionf>& key, const KeyframeTpl<Quaternionf>& first)
    {
        const Quaternionf& a = key.value;
        const Quaternionf& b = first.value;
        const Quaternionf difference(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
        const Quaternionf sum(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
        // The negated value is the same rotation.
        const bool sameValue = SquaredLength(difference) <= 1e-12f || SquaredLength(sum) <= 1e-12f;
        return sameValue && SquaredLength(key.inSlope) <= 1e-12f && SquaredLength(key.outSlope) <= 1e-12f;
    }
};

// True when any component of either slope is infinite or NaN. ClassifyCurve keeps such a curve out
// of the dense part, unless it was already skipped.
template<typename T>
bool HasNonFiniteSlope(const KeyframeTpl<T>& key)
{
    for (int c = 0; c < CurveKindRules<T>::kComponents; ++c)
        if (!std::isfinite(CurveKindRules<T>::Component(key.inSlope, c)) || !std::isfinite(CurveKindRules<T>::Component(key.outSlope, c)))
            return true;
    return false;
}

// Tests run from the strongest reason to the weakest: unusable, constant, forced to streamed,
// cheaper as streamed, too tightly keyed to sample. The result is dense only when none of them
// applies.
template<typename T>
ClipCurveCategory ClassifyCurve(const AnimationCurveTpl<T>& curve, bool highQuality, float sampleRate)
{
    typedef CurveKindRules<T> Rules;
    const int keyCount = curve.GetKeyCount();
    if (keyCount == 0)
        return kClipCurveSkipped;
    const KeyframeTpl<T>& first = curve.GetKey(0);
    const KeyframeTpl<T>& last = curve.GetKey(keyCount - 1);
    // Only the end keys are checked, as they give the time range used for the cost below.
    if (!std::isfinite(first.time) || !std::isfinite(last.time))
        return kClipCurveSkipped;

    // Key 0 is compared with itself as well, which tests its own slopes: a single flat key is
    // constant, a single sloped key is not. This comes before the quality test, so a high-quality
    // curve can still become constant.
    bool constant = true;
    for (int k = 0; k < keyCount && constant; ++k)
        constant = Rules::KeepsValue(curve.GetKey(k), first);
    if (constant)
        return kClipCurveConstant;

    if (highQuality || HasNonFiniteSlope(first))
        return kClipCurveStreamed;
    const float samples = (last.time - first.time) * sampleRate;
    // Weighs the bytes of sampling the range against the bytes of its keys. A float curve of 3
    // keys over 1 second at 30 samples per second costs 30 × 4 = 120 against 3 × 28 = 84 and is
    // streamed; with 5 keys the limit is 140, so it stays a candidate for dense.
    if (samples * Rules::kSampleBytes > static_cast<float>(keyCount) * Rules::kKeyBytes)
        return kClipCurveStreamed;
    if (keyCount == 1)
        return kClipCurveDense;
    // Keys closer than one sample period (less the tolerance) would be lost between samples.
    const float period = 1.0f / sampleRate;
    // At 30 samples per second the period is about 0.0333: keys 0.033 apart pass, keys 0.032 apart
    // send the whole curve to the streamed part. The slopes of key 0 were tested above, so the
    // loop starts at 1.
    for (int k = 1; k < keyCount; ++k)
    {
        const KeyframeTpl<T>& key = curve.GetKey(k);
        if (HasNonFiniteSlope(key) || std::fabs(key.time - curve.GetKey(k - 1).time) - period < -0.0005f)
            return kClipCurveStreamed;
    }
    return kClipCurveDense;
}

void AddTransformBinding(const core::string& path, int32_t attribute, ZezazorClipBuilder::Category& category, uint8_t customType = 0)
{
    GenericBinding binding;
    CreateTransformGenericBinding(path, attribute, binding);
    // Set after the binding is filled in, so that nothing written there by the call replaces it.
    binding.customType = customType;
    category.bindings.push_back(binding);
}

// Writes one curve into the part named by category, at an index local to that part. The branches
// use if constexpr because each target function takes a different curve type; a plain if would
// have to compile all three calls for each type.
template<typename Value>
void AddCurveAt(int32_t index, const AnimationCurveTpl<Value>& curve, ClipCurveCategory category, StreamedClipBuilder& streamed,
                zezazor::animation::DenseClip& dense, float* constants)
{
    typedef CurveKindRules<Value> Rules;
    switch (category)
    {
        case kClipCurveStreamed:
            if constexpr (Rules::kComponents == 1)
                streamed.AddFloatCurve(index, curve);
            else if constexpr (Rules::kComponents == 3)
                streamed.AddVector3Curve(index, curve);
            else
                streamed.AddQuaternionCurve(index, curve);
            break;
        case kClipCurveDense:
            if constexpr (Rules::kComponents == 1)
                zezazor::animation::SampleDenseFloatCurve(dense, static_cast<uint32_t>(index), curve);
            else if constexpr (Rules::kComponents == 3)
                zezazor::animation::SampleDenseVector3Curve(dense, static_cast<uint32_t>(index), curve);
            else
                zezazor::animation::SampleDenseQuaternionCurve(dense, static_cast<uint32_t>(index), curve);
            break;
        // Constant curves: the first key stands for all, since classification found the others
        // within tolerance of it. The constants array exists here only if the category's curve
        // count was made before building.
        default:
            for (int c = 0; c < Rules::kComponents; ++c)
                constants[index + c] = Rules::Component(curve.GetKey(0).value, c);
            break;
    }
}

// Moves index on by the component count of each curve, so that successive lists share one
// numbering: two positions from index 0 take 0 to 2 and 3 to 5, and the next list starts at 6.
template<typename Curve>
void AddCurvesAt(const dynamic_array<const Curve*>& curves, int32_t& index, ClipCurveCategory category, StreamedClipBuilder& streamed,
                 zezazor::animation::DenseClip& dense, float* constants)
{
    for (const Curve* curve : curves)
    {
        AddCurveAt(index, *curve, category, streamed, dense, constants);
        index += CurveKindRules<decltype(Curve::Key::value)>::kComponents;
    }
}

// Object keys become step keys whose values are the keys' positions in the object mapping.
void AddObjectReferenceCurveToStreamedClip(int32_t index, const dynamic_array<PPtrKeyframe>& keys, StreamedClipBuilder& streamed,
                                           dynamic_array<PPtr<Object>>& mapping)
{
    const uint32_t count = static_cast<uint32_t>(keys.size());
    // Up to 499 keys use the stack arrays; 500 or more use the heap arrays, which are declared
    // outside the branch so that they live until AddStepKeys has read them.
    constexpr uint32_t kStackKeys = 1996 / sizeof(float);
    float stackTimes[kStackKeys];
    float stackValues[kStackKeys];
    dynamic_array<float> heapTimes(kMemTempAlloc);
    dynamic_array<float> heapValues(kMemTempAlloc);
    float* times = stackTimes;
    float* values = stackValues;
    if (count > kStackKeys)
    {
        heapTimes.resize_uninitialized(count);
        heapValues.resize_uninitialized(count);
        times = heapTimes.data();
        values = heapValues.data();
    }
    // Positions continue from what earlier curves appended: with 5 objects already mapped, 3 keys
    // take positions 5, 6 and 7. Repeated objects are not merged, so each key adds an entry.
    const uint32_t first = static_cast<uint32_t>(mapping.size());
    for (uint32_t k = 0; k < count; ++k)
    {
        times[k] = keys[k].time;
        values[k] = PPtrCurveValueOfMappingIndex(first + k);
        mapping.push_back(keys[k].value);
    }
    streamed.AddStepKeys(index, times, values, count);
}
}

// The time range starts inverted, so that the first time merged in by minimum and maximum replaces
// both ends. It must hold the clip's real range before BuildZezazorClip, which passes it on to
// size the dense part. An index of -1 means that no curve drives the slot.
ZezazorClipBuilder::ZezazorClipBuilder()
    : startTime(std::numeric_limits<float>::infinity())
    , stopTime(-std::numeric_limits<float>::infinity())
{
    for (int32_t& index : humanoidIndex)
        index = -1;
}

// This and the next two functions expose the shared template for one value type each; the template
// and its rules stay local to this source file.
ClipCurveCategory ClassifyVector3Curve(const Vector3Curve& curve, bool highQuality, float sampleRate)
{
    return ClassifyCurve(curve, highQuality, sampleRate);
}

ClipCurveCategory ClassifyQuaternionCurve(const QuaternionCurve& curve, bool highQuality, float sampleRate)
{
    return ClassifyCurve(curve, highQuality, sampleRate);
}

ClipCurveCategory ClassifyFloatCurve(const AnimationCurve& curve, bool highQuality, float sampleRate)
{
    return ClassifyCurve(curve, highQuality, sampleRate);
}

namespace
{
// Shared path of positions, Euler rotations and scales, which differ only in the attribute, the
// custom type and the list, given as a pointer to member.
void AddVector3TransformCurve(const Vector3Curve& curve, const core::string& path, ZezazorClipBuilder& builder, bool highQuality, int32_t attribute,
                              dynamic_array<const Vector3Curve*> ZezazorClipBuilder::Category::*list, uint8_t customType)
{
    const ClipCurveCategory category = ClassifyVector3Curve(curve, highQuality, builder.sampleRate);
    // Must return before the category is used as an array index, because the skipped value is -1.
    if (category == kClipCurveSkipped)
        return;
    ZezazorClipBuilder::Category& target = builder.categories[category];
    (target.*list).push_back(&curve);
    // One binding per curve, whatever its component count. PrepareZezazorClipBuilder relies on
    // this when it looks for the first float binding.
    AddTransformBinding(path, attribute, target, customType);
}
}

void AddPositionCurve(const Vector3Curve& curve, const core::string& path, ZezazorClipBuilder& builder, bool highQuality)
{
    AddVector3TransformCurve(curve, path, builder, highQuality, kBindTransformPosition, &ZezazorClipBuilder::Category::positions, 0);
}

void AddEulerCurve(const Vector3Curve& curve, const core::string& path, ZezazorClipBuilder& builder, bool highQuality)
{
    AddVector3TransformCurve(curve,
                             path,
                             builder,
                             highQuality,
                             kBindTransformEuler,
                             &ZezazorClipBuilder::Category::eulers,
                             static_cast<uint8_t>(curve.GetRotationOrder()));
}

void AddScaleCurve(const Vector3Curve& curve, const core::string& path, ZezazorClipBuilder& builder, bool highQuality)
{
    AddVector3TransformCurve(curve, path, builder, highQuality, kBindTransformScale, &ZezazorClipBuilder::Category::scales, 0);
}

void AddQuaternionCurve(const QuaternionCurve& curve, const core::string& path, ZezazorClipBuilder& builder, bool highQuality)
{
    const ClipCurveCategory category = ClassifyQuaternionCurve(curve, highQuality, builder.sampleRate);
    if (category == kClipCurveSkipped)
        return;
    ZezazorClipBuilder::Category& target = builder.categories[category];
    target.rotations.push_back(&curve);
    AddTransformBinding(path, kBindTransformRotation, target);
}

void AddFloatCurve(const AnimationCurve& curve, const GenericBinding& binding, ZezazorClipBuilder& builder, bool highQuality, int32_t context)
{
    // Tested before classification, so the warning is given even for a curve without keys.
    if (IsTransformBinding(binding))
    {
        ReportFormatted("Modules/Animation/ZezazorClipBuilder",
                        __LINE__,
                        kModeWarning,
                        context,
                        "Cannot bind generic curve on Transform component, only position, rotation and scale curve are supported.");
        return;
    }
    const ClipCurveCategory category = ClassifyFloatCurve(curve, highQuality, builder.sampleRate);
    if (category == kClipCurveSkipped)
        return;
    ZezazorClipBuilder::Category& target = builder.categories[category];
    target.floats.push_back(&curve);
    target.bindings.push_back(binding);
}

void AddObjectReferenceCurve(const dynamic_array<PPtrKeyframe>& keys, const GenericBinding& binding, ZezazorClipBuilder& builder)
{
    if (keys.empty() || IsTransformBinding(binding))
        return;
    // No classification here: BuildZezazorClip reads object references only from the streamed
    // category, so a curve placed elsewhere would get a binding but no data.
    ZezazorClipBuilder::Category& target = builder.categories[kClipCurveStreamed];
    target.objectReferences.push_back(&keys);
    target.bindings.push_back(binding);
}

// Must run after the last curve is added and before BuildZezazorClip, which takes its allocation
// sizes from these counts.
bool PrepareZezazorClipBuilder(ZezazorClipBuilder& builder)
{
    builder.totalBindingCount = 0;
    builder.totalCurveCount = 0;
    uint32_t earlierCurves = 0;
    for (ZezazorClipBuilder::Category& category : builder.categories)
    {
        const uint32_t vectors = static_cast<uint32_t>(category.positions.size() + category.eulers.size() + category.scales.size());
        const uint32_t rotations = static_cast<uint32_t>(category.rotations.size());
        const uint32_t singles = static_cast<uint32_t>(category.floats.size() + category.objectReferences.size());
        // Counts scalar curves, not bindings: one position, one rotation and two floats make 3 + 4
        // + 2 = 9 curves but only 4 bindings.
        category.curveCount = 3 * vectors + 4 * rotations + singles;
        uint32_t keys = 0;
        for (const auto* list : {&category.positions, &category.eulers, &category.scales})
            for (const Vector3Curve* curve : *list)
                keys += 3 * static_cast<uint32_t>(curve->GetKeyCount());
        for (const QuaternionCurve* curve : category.rotations)
            keys += 4 * static_cast<uint32_t>(curve->GetKeyCount());
        for (const AnimationCurve* curve : category.floats)
            keys += static_cast<uint32_t>(curve->GetKeyCount());
        for (const dynamic_array<PPtrKeyframe>* curve : category.objectReferences)
            keys += static_cast<uint32_t>(curve->size());
        // Serves as an estimate to reserve the streamed key list. The stream can hold more, since
        // a curve also gets a leading key: 3 float keys give a leading key, 2 segments and a
        // trailing key, 4 in all.
        category.keyCount = keys;

        // Float bindings follow the transform curves in the part's numbering.
        const uint32_t firstFloat = 3 * vectors + 4 * rotations;
        // Counts bindings, whereas firstFloat counts components: after one position and one
        // rotation the first float has binding 2 but curve index 7.
        const size_t firstFloatBinding = category.positions.size() + category.rotations.size() + category.eulers.size() + category.scales.size();
        for (size_t f = 0; f < category.floats.size(); ++f)
        {
            const GenericBinding& binding = category.bindings[firstFloatBinding + f];
            // The range test keeps the write inside humanoidIndex. The stored index runs over all
            // parts: with 10 streamed curves, the second float after one dense position gets 10 +
            // 3 + 1 = 14. If two curves name the same slot, the later one wins.
            if (IsMuscleBinding(binding) && binding.attribute < zezazor::animation::kClipCurveSlotCount)
                builder.humanoidIndex[binding.attribute] = static_cast<int32_t>(earlierCurves + firstFloat + f);
        }
        earlierCurves += category.curveCount;
        builder.totalBindingCount += category.bindings.size();
        builder.totalCurveCount += category.curveCount;
    }
    // A clip with events but no curves still counts as buildable.
    return builder.totalCurveCount != 0 || builder.hasEvents;
}

// Writes the bindings first, then creates the clip, its constant and dense storage, fills all
// parts in one pass, and wraps the result in the muscle constant. The bindings are replaced even
// when a later allocation fails and null is returned.
ClipMuscleConstant* BuildZezazorClip(ZezazorClipBuilder& builder, AnimationClipBindingConstant& bindingConstant, RuntimeBaseAllocator& allocator)
{
    bindingConstant.genericBindings.clear();
    bindingConstant.genericBindings.reserve(builder.totalBindingCount);
    for (const ZezazorClipBuilder::Category& category : builder.categories)
        bindingConstant.genericBindings.insert(bindingConstant.genericBindings.end(), category.bindings.begin(), category.bindings.end());
    // Emptied here because the streamed pass below appends to it and derives the stored positions
    // from its size.
    bindingConstant.pptrCurveMapping.clear();

    Clip* clip = zezazor::animation::CreateClip(allocator);
    if (clip == nullptr)
        return nullptr;
    const ZezazorClipBuilder::Category& streamedCategory = builder.categories[kClipCurveStreamed];
    const ZezazorClipBuilder::Category& denseCategory = builder.categories[kClipCurveDense];
    const ZezazorClipBuilder::Category& constantCategory = builder.categories[kClipCurveConstant];

    float* constants = nullptr;
    if (constantCategory.curveCount != 0)
    {
        constants = static_cast<float*>(allocator.Allocate(sizeof(float) * constantCategory.curveCount, 4));
        if (constants == nullptr)
            return nullptr;
        std::memset(constants, 0, sizeof(float) * constantCategory.curveCount);
        clip->m_ConstantClip.data.m_Count = constantCategory.curveCount;
        clip->m_ConstantClip.data.m_Data.Set(constants);
    }
    // Called even when there are no dense curves. The rows must exist before the loop below, which
    // samples straight into them.
    if (!zezazor::animation::CreateDenseClip(
            clip->m_DenseClip, denseCategory.curveCount, allocator, builder.startTime, builder.stopTime, builder.sampleRate))
        return nullptr;

    StreamedClipBuilder* streamed = StreamedClipBuilder::Create(streamedCategory.curveCount, streamedCategory.keyCount);
    for (int32_t c = 0; c < kClipCurveCategoryCount; ++c)
    {
        const ClipCurveCategory kind = static_cast<ClipCurveCategory>(c);
        const ZezazorClipBuilder::Category& category = builder.categories[c];
        // Restarts for each category, since indices are local to a part; only humanoidIndex uses
        // numbers across parts. The calls below must keep the order of the bindings, or values
        // would reach the wrong properties.
        int32_t index = 0;
        AddCurvesAt(category.positions, index, kind, *streamed, clip->m_DenseClip, constants);
        AddCurvesAt(category.rotations, index, kind, *streamed, clip->m_DenseClip, constants);
        AddCurvesAt(category.eulers, index, kind, *streamed, clip->m_DenseClip, constants);
        AddCurvesAt(category.scales, index, kind, *streamed, clip->m_DenseClip, constants);
        AddCurvesAt(category.floats, index, kind, *streamed, clip->m_DenseClip, constants);
        // Object references come last and take one index each, continuing after the floats.
        if (kind == kClipCurveStreamed)
            for (const dynamic_array<PPtrKeyframe>* keys : category.objectReferences)
                AddObjectReferenceCurveToStreamedClip(index++, *keys, *streamed, bindingConstant.pptrCurveMapping);
    }
    // Finishing sorts the collected keys, so it has to wait until every streamed curve is in. The
    // stream is allocated from allocator, not from the builder, which can then be destroyed.
    streamed->Finish(clip->m_StreamedClip, allocator);
    StreamedClipBuilder::Destroy(streamed);

    ClipMuscleConstant* muscleClip = zezazor::animation::CreateClipMuscleConstant(clip, allocator);
    if (muscleClip == nullptr)
        return nullptr;
    // Copies as many bytes as the destination table holds, so the two tables must keep the same
    // slot count and element type.
    std::memcpy(muscleClip->m_IndexArray, builder.humanoidIndex, sizeof(muscleClip->m_IndexArray));
    return muscleClip;
}
