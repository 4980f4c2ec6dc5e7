// The clip asset's behaviour beyond its stored form: compiling the curve lists into the muscle
// clip with its settings and additive reference pose, the motion queries, the time range, the
// messages to its users and the firing of its events over a played span.
#include <cmath>
#include <deque>
#include <limits>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/ZezazorClipBuilder.h"
#include "Modules/Animation/zezazor/ClipEvaluation.h"
#include "Modules/Animation/zezazor/ClipMuscle.h"
#include "Modules/Animation/zezazor/ClipTime.h"
#include "Modules/Animation/zezazor/MuscleCurveNames.h"
#include "Modules/Animation/zezazor/Rotation.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/Blobification/BlobWriter.h"

using zezazor::animation::ClipMuscleConstant;

namespace
{
// The pair (+infinity, -infinity) stands for "no range yet": any finite time replaces both ends
// through min and max, and the cache uses the same pair for "not computed".
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A curve may have no class at all, so the pointer is tested before its ID is read.
bool IsAnimatorCurve(const FloatCurve& curve)
{
    return curve.classID != nullptr && curve.classID->classID == kAnimatorClassID;
}

// Names are matched by hash. The callers compare the index with the bounds of the curve groups
// (motion, root, goal) rather than with single curves.
int32_t MuscleIndexOfAttribute(const core::string& attribute)
{
    return zezazor::animation::MuscleIndexFromAttributeHash(zezazor::animation::MuscleCurveAttributeHash(attribute.c_str()));
}

// The curve to compile: the original, or a copy whose weighted segments are sampled at the
// clip's rate (kept alive in copies until the build ends).
template<typename T>
const AnimationCurveTpl<T>& Unweighted(const AnimationCurveTpl<T>& curve, float sampleRate, std::deque<AnimationCurveTpl<T>>& copies)
{
    // A curve without weighted keys is passed on by reference and costs no copy.
    if (!curve.HasWeightedKeys())
        return curve;
    // Growing a deque at its end does not move its elements, so references returned for earlier
    // curves stay valid as more copies are added. With a vector they would dangle after a
    // reallocation.
    AnimationCurveTpl<T>& copy = copies.emplace_back(kMemTempAlloc);
    copy.SetPreInfinity(curve.GetPreInfinity());
    copy.SetPostInfinity(curve.GetPostInfinity());
    // If the baking fails, the original curve is compiled with its weighted keys, and the unused
    // copy just stays in the deque.
    return BakeWeightedSegments(curve, copy, sampleRate) ? copy : curve;
}

// The bytes the muscle clip takes as a blob of the running platform.
uint32_t BlobImageSize(ClipMuscleConstant& muscleClip)
{
    // The clip is written into a temporary image merely to measure it, so the result holds for its
    // present content. The call must come after the settings and the reference pose are in.
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWriter writer(image, kNoTransferInstructionFlags);
    writer.Transfer(muscleClip, "Base");
    return static_cast<uint32_t>(image.size());
}

// Reads just the first and last key, so it relies on keys sorted by time. Keys at 0.5 and 1.5 turn
// the empty range into (0.5, 1.5).
template<typename Curve>
void WidenByKeys(const Curve& curve, std::pair<float, float>& range)
{
    const int count = curve.GetKeyCount();
    // Without keys there is no first or last key to read, and the range stays as it was.
    if (count == 0)
        return;
    range.first = std::min(range.first, curve.GetKey(0).time);
    range.second = std::max(range.second, curve.GetKey(count - 1).time);
}

// The caller gives the opening part, so that an empty path leaves no bracket behind: "Hand" with "
// (" gives " (Hand)", and an empty path gives nothing.
core::string PathSuffix(const core::string& path, const char* open)
{
    return path.empty() ? core::string() : core::string(open) + path + ")";
}

// The value a reference clip holds for this clip's Euler curve: its quaternion as Euler angles
// in degrees, in this clip's rotation order.
void StoreEulerDegrees(const float* quaternion, RotationOrder order, float* target)
{
    // The conversion answers in radians, while Euler curves hold degrees. A turn of 60° about x
    // comes out as about 1.0472 and is stored as 60.
    const Vector3f radians = QuaternionToEuler(Quaternionf(quaternion[0], quaternion[1], quaternion[2], quaternion[3]), order);
    constexpr float kDegrees = 57.29577951308232f;
    target[0] = radians.x * kDegrees;
    target[1] = radians.y * kDegrees;
    target[2] = radians.z * kDegrees;
}
}

// GetRange takes this inverted pair as the sign to compute the range anew. A real range cannot
// look like it, as its start does not lie after its end.
void AnimationClip::ResetCachedRange()
{
    m_CachedRange = {kInfinity, -kInfinity};
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NotifyMotionUsers(*this, kDidModifyMotion);
    // The loaded curves and events may span another range than the one cached before.
    ResetCachedRange();
}

void AnimationClip::Reset()
{
    Super::Reset();
    m_WrapMode = 0;
}

void AnimationClip::SetName(const char* name)
{
    // A copy of the old name is needed, since GetName gives the new one once the base class has
    // set it. Users are told just when the name really changed.
    const core::string previous(GetName());
    Super::SetName(name);
    if (previous != GetName())
        NotifyMotionUsers(*this, kDidModifyMotion);
}

// The length comes from the start and stop times in the compiled clip, not from the keys: settings
// of 0.5 and 1.5 give 1 even if the keys run from 0 to 2. Without a compiled clip, as for a legacy
// clip, it is 0.
float AnimationClip::GetClipLength() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetMeanAngularSpeed() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetMeanVelocity() const
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const zezazor::math::float3& speed = m_MuscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

// Scales the mean speed s by w² + 1, where w is half the mean angular speed. A speed of 2 with an
// angular speed of 1 gives (0.25 + 1) * 2 = 2.5; without turning the result is the plain speed.
float AnimationClip::GetSpeedWithTurning() const
{
    const Vector3f velocity = GetMeanVelocity();
    // Squares and sum are taken in double and the result is narrowed to float once, at the end.
    const double s = std::sqrt(double(velocity.x) * velocity.x + double(velocity.y) * velocity.y + double(velocity.z) * velocity.z);
    const double w = double(GetMeanAngularSpeed()) * 0.5;
    return static_cast<float>((w * w + 1.0) * s);
}

bool AnimationClip::HasHumanoidMotion() const
{
    if (m_MuscleClip != nullptr)
        return m_MuscleClip->HasHumanoidCurves();
    // Before a build the float curves are asked directly. Motion and root curves lie below the
    // first goal curve and do not make a clip humanoid; one Animator curve at or above that bound
    // does.
    for (const FloatCurve& curve : m_FloatCurves)
        if (IsAnimatorCurve(curve) && MuscleIndexOfAttribute(curve.attribute) >= zezazor::animation::kGoalCurveFirst)
            return true;
    return false;
}

bool AnimationClip::LoopsTime() const
{
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

dynamic_array<InstanceID> AnimationClip::CollectClipIDs() const
{
    dynamic_array<InstanceID> ids(kMemDynamicArray);
    ids.push_back(GetInstanceID());
    return ids;
}

// Builds just when there is no record. The default record of a clip with nothing to compile counts
// as one, so such a clip is not rebuilt on each call, while a legacy clip stays without a record.
// Edits made after a build are not noticed here; MarkModified(true) drops the compiled clip first.
AnimationClip& AnimationClip::EnsureMuscleClip()
{
    if (m_MuscleClip == nullptr)
        BuildMuscleClip();
    return *this;
}

// Empties the six curve lists and drops the clip compiled from them. The events and the settings
// stay.
void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_EulerCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    MarkModified(true);
}

// With false the compiled clip is kept, and just the users and the cached range learn of the
// change. The next GetRange then computes the range from the lists again.
void AnimationClip::MarkModified(bool clearMuscleClip)
{
    if (clearMuscleClip)
        ClearMuscleClip();
    NotifyMotionUsers(*this, kDidModifyMotion);
    ResetCachedRange();
}

namespace
{
// Appends a record of the list holding a copy of the curve, with the path.
template<typename List, typename Curve>
auto& AppendCurve(List& list, const Curve& curve, const core::string& path)
{
    // The new record is filled in place. The returned reference holds until the next append to the
    // same list, which may move the records.
    auto& added = list.emplace_back();
    added.curve = curve;
    added.path = path;
    return added;
}

// The same with what a float or object curve animates.
template<typename List, typename Curve>
void AppendTargetCurve(List& list, const Curve& curve, const core::string& path, const ClassType* type, const core::string& attribute,
                       PPtr<MonoScript> script)
{
    // Float and object curve records both convert to CurveTarget, so one function fills in the
    // target for either list.
    CurveTarget& added = AppendCurve(list, curve, path);
    added.classID = type;
    added.attribute = attribute;
    added.script = script;
}
}

// Like the other Add methods, this just appends: the compiled clip and the cached range stay as
// they were. After a batch of additions the caller uses MarkModified or builds the clip.
void AnimationClip::AddRotationCurve(const QuaternionCurve& curve, const core::string& path)
{
    AppendCurve(m_RotationCurves, curve, path);
}

void AnimationClip::AddPositionCurve(const Vector3Curve& curve, const core::string& path)
{
    AppendCurve(m_PositionCurves, curve, path);
}

void AnimationClip::AddScaleCurve(const Vector3Curve& curve, const core::string& path)
{
    AppendCurve(m_ScaleCurves, curve, path);
}

void AnimationClip::AddFloatCurve(const AnimationCurve& curve, const core::string& path, const ClassType* type, const core::string& attribute,
                                  PPtr<MonoScript> script)
{
    AppendTargetCurve(m_FloatCurves, curve, path, type, attribute, script);
}

// The keys are copied into the record, so the caller's array may change or go away afterwards.
void AnimationClip::AddPPtrCurve(const dynamic_array<PPtrKeyframe>& keys, const core::string& path, const ClassType* type,
                                 const core::string& attribute, PPtr<MonoScript> script)
{
    AppendTargetCurve(m_PPtrCurves, keys, path, type, attribute, script);
}

// Computes the range once and caches it until ResetCachedRange. It is the union of the compiled
// clip's start and stop times, the keys of all curves and the finite event times, so it can be
// wider than the range in the settings.
std::pair<float, float> AnimationClip::GetRange()
{
    // Any pair but the inverted one is an answer, including the (0, 0) a new clip begins with.
    if (!(m_CachedRange.first == kInfinity && m_CachedRange.second == -kInfinity))
        return m_CachedRange;
    std::pair<float, float> range(kInfinity, -kInfinity);
    if (!IsLegacyClip() && m_MuscleClip != nullptr)
        range = {m_MuscleClip->m_StartTime, m_MuscleClip->m_StopTime};
    for (const RotationCurve& curve : m_RotationCurves)
        WidenByKeys(curve.curve, range);
    for (const auto* list : {&m_EulerCurves, &m_PositionCurves, &m_ScaleCurves})
        for (const VectorCurve& curve : *list)
            WidenByKeys(curve.curve, range);
    for (const FloatCurve& curve : m_FloatCurves)
        WidenByKeys(curve.curve, range);
    for (const PPtrCurve& curve : m_PPtrCurves)
    {
        if (curve.curve.empty())
            continue;
        // The last object key gets one frame to be seen in, so at 60 samples per second a last key
        // at 2 ends the range at 2 + 1/60. The keys have to be sorted by time.
        range.first = std::min(range.first, curve.curve.front().time);
        range.second = std::max(range.second, curve.curve.back().time + 1.0f / m_SampleRate);
    }
    if (!m_Events.empty())
    {
        // The events are sorted by time, so the first and last bound them. Each end is tested on
        // its own, so an infinite time at one end does not discard the other.
        if (std::isfinite(m_Events.front().m_Time))
            range.first = std::min(range.first, m_Events.front().m_Time);
        if (std::isfinite(m_Events.back().m_Time))
            range.second = std::max(range.second, m_Events.back().m_Time);
    }
    // With no keys, events or compiled times to go by, the range is one second from 0.
    if (range.first == kInfinity && range.second == -kInfinity)
        range = {0.0f, 1.0f};
    m_CachedRange = range;
    return range;
}

// Compiles in a fixed order: clear the old clip, take the range, set the two flags, hand the
// curves to the builder, build, then apply the settings. The loops run position, rotation, Euler,
// scale, float and object, which is the order in which the curves reach the builder.
void AnimationClip::BuildMuscleClip()
{
    ClearMuscleClip();
    // A legacy clip is left without any record, so the queries on the compiled clip answer 0 or
    // false.
    if (m_Legacy)
        return;

    ZezazorClipBuilder builder;
    // The old compiled clip is already cleared, so the fresh range comes from the keys and events
    // alone and not from the start and stop times of an earlier build.
    ResetCachedRange();
    const std::pair<float, float> range = GetRange();
    builder.startTime = range.first;
    builder.stopTime = range.second;
    // Events count as content: a clip with events and no curves still compiles, to a clip with
    // zero curves.
    builder.hasEvents = !m_Events.empty();
    builder.sampleRate = m_SampleRate;

    m_HasGenericRootTransform = false;
    m_HasMotionFloatCurves = false;
    for (const FloatCurve& curve : m_FloatCurves)
    {
        if (!IsAnimatorCurve(curve))
            continue;
        const int32_t index = MuscleIndexOfAttribute(curve.attribute);
        m_HasMotionFloatCurves = index >= zezazor::animation::kMotionCurveFirst && index < zezazor::animation::kRootCurveFirst;
        // The flag is assigned anew for each Animator curve, so the loop stops at the first motion
        // curve; a later curve of another kind would set it back to false.
        if (m_HasMotionFloatCurves)
            break;
    }

    // Declared outside the loops, as the builder may refer to the baked curves until
    // BuildZezazorClip has run. The vector copies serve the position, Euler and scale curves
    // alike.
    std::deque<Vector3Curve> vectorCopies;
    std::deque<QuaternionCurve> rotationCopies;
    std::deque<AnimationCurve> floatCopies;
    for (const VectorCurve& curve : m_PositionCurves)
    {
        // One curve with an empty path, which is the root, is enough to set the flag. Position,
        // rotation and Euler curves count; the scale loop below leaves the flag alone. The leading
        // :: picks the free function that feeds the builder, not the method of the same name that
        // appends to this clip's lists.
        m_HasGenericRootTransform |= curve.path.empty();
        ::AddPositionCurve(Unweighted(curve.curve, m_SampleRate, vectorCopies), curve.path, builder, m_UseHighQualityCurve);
    }
    for (const RotationCurve& curve : m_RotationCurves)
    {
        m_HasGenericRootTransform |= curve.path.empty();
        ::AddQuaternionCurve(Unweighted(curve.curve, m_SampleRate, rotationCopies), curve.path, builder, m_UseHighQualityCurve);
    }
    for (const VectorCurve& curve : m_EulerCurves)
    {
        m_HasGenericRootTransform |= curve.path.empty();
        ::AddEulerCurve(Unweighted(curve.curve, m_SampleRate, vectorCopies), curve.path, builder, m_UseHighQualityCurve);
    }
    for (const VectorCurve& curve : m_ScaleCurves)
        ::AddScaleCurve(Unweighted(curve.curve, m_SampleRate, vectorCopies), curve.path, builder, m_UseHighQualityCurve);

    // Float and object curves bind through the cache by their class; a curve without one is
    // reported and left out.
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    // Returns false with the binding not filled in when the curve has no class, so the callers
    // must skip the curve then. Objects and floats have different message formats because the
    // space before the path sits in the format for one and in the suffix for the other.
    auto bind = [&](const CurveTarget& curve, bool objectReference, GenericBinding& binding) {
        if (curve.classID == nullptr)
        {
            if (objectReference)
                VZ_REPORT_OBJECT(kModeError,
                                 GetInstanceID(),
                                 "Can't use curve '%s' %s in clip '%s', because curve type is invalid.",
                                 curve.attribute.c_str(),
                                 PathSuffix(curve.path, "(").c_str(),
                                 GetName());
            else
                VZ_REPORT_OBJECT(kModeError,
                                 GetInstanceID(),
                                 "Can't use curve '%s'%s in clip '%s', because curve type is invalid.",
                                 curve.attribute.c_str(),
                                 PathSuffix(curve.path, " (").c_str(),
                                 GetName());
            return false;
        }
        cache.CreateGenericBinding(curve.path, *curve.classID, curve.script.GetInstanceID(), curve.attribute, objectReference, binding);
        return true;
    };
    for (const FloatCurve& curve : m_FloatCurves)
    {
        GenericBinding binding;
        if (bind(curve, false, binding))
            ::AddFloatCurve(Unweighted(curve.curve, m_SampleRate, floatCopies), binding, builder, m_UseHighQualityCurve, GetInstanceID());
    }
    // Object keys hold references that switch and do not blend, so there are no weighted segments
    // to bake and no quality flag to pass.
    for (const PPtrCurve& curve : m_PPtrCurves)
    {
        GenericBinding binding;
        if (bind(curve, true, binding))
            AddObjectReferenceCurve(curve.curve, binding, builder);
    }

    // When there is nothing to compile, the else branch stores a default record with size 0. Such
    // a clip still answers length and loop queries from the record, but does not count as having a
    // valid muscle clip.
    if (PrepareZezazorClipBuilder(builder))
    {
        ClipMuscleConstant* muscleClip = BuildZezazorClip(builder, m_ClipBindingConstant, m_Allocator);
        // On failure the clip is left without a record, so a later EnsureMuscleClip tries the
        // build again.
        if (muscleClip == nullptr)
        {
            VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "Animation Clip '%s': not enough memory to build its muscle clip", GetName());
            ClearMuscleClip();
            return;
        }
        // The clip is live while its settings are applied: the reference pose binds it.
        SetMuscleClip(muscleClip, 1);
        ApplyClipSettings(*muscleClip);
        // The size of 1 given above just made the clip count as present. The real size can be
        // measured now that the settings and the reference pose are part of the clip.
        SetMuscleClip(muscleClip, BlobImageSize(*muscleClip));
    }
    else
        SetMuscleClip(NewBlobRecord<ClipMuscleConstant>(m_Allocator, 16), 0);
}

// Copies the settings first, since the values computed afterwards depend on them, and adds the
// reference pose last. Each early return leaves a finished clip without a reference pose.
void AnimationClip::ApplyClipSettings(ClipMuscleConstant& muscleClip)
{
    const AnimationClipSettings& settings = m_AnimationClipSettings;
    muscleClip.m_StartTime = settings.m_StartTime;
    muscleClip.m_StopTime = settings.m_StopTime;
    muscleClip.m_OrientationOffsetY = settings.m_OrientationOffsetY;
    muscleClip.m_Level = settings.m_Level;
    muscleClip.m_CycleOffset = settings.m_CycleOffset;
    muscleClip.m_LoopTime = settings.m_LoopTime;
    muscleClip.m_LoopBlend = settings.m_LoopBlend;
    muscleClip.m_LoopBlendOrientation = settings.m_LoopBlendOrientation;
    muscleClip.m_LoopBlendPositionY = settings.m_LoopBlendPositionY;
    muscleClip.m_LoopBlendPositionXZ = settings.m_LoopBlendPositionXZ;
    muscleClip.m_KeepOriginalOrientation = settings.m_KeepOriginalOrientation;
    muscleClip.m_KeepOriginalPositionY = settings.m_KeepOriginalPositionY;
    muscleClip.m_KeepOriginalPositionXZ = settings.m_KeepOriginalPositionXZ;
    muscleClip.m_HeightFromFeet = settings.m_HeightFromFeet;
    muscleClip.m_Mirror = settings.m_Mirror;

    // Evaluates the curves at the start and stop times just copied: a value rising by 2 per second
    // over 0.5 to 1.5 gets 1 and 3. Run before the copy, it would use the times from the build.
    zezazor::animation::ComputeClipStartStop(muscleClip, muscleClip.HasHumanoidCurves());
    zezazor::animation::ComputeClipAverageSpeed(muscleClip, 20);

    if (!settings.m_HasReferencePose)
        return;
    AnimationClip* reference = settings.m_ReferencePoseClip.Get();
    if (reference == nullptr)
        return;
    // The test is on the record, not on GetMuscleClip, so a reference that was already built and
    // had nothing to compile is not built again. It has no valid muscle clip, and the pose is then
    // left out below.
    if (reference->GetMuscleClipRecord() == nullptr)
        reference->BuildMuscleClip();
    const ClipMuscleConstant* referenceMuscleClip = reference->GetMuscleClip();

    zezazor::memory::HeapAllocator heap(kMemAnimation);
    // The order matters: BuildReferencePose reads entry 0 of the set as this clip and entry 1 as
    // the reference.
    const AnimationClip* clips[2] = {this, reference};
    AnimationSetBindings* bindings = CreateAnimationSetBindings(clips, 2, heap);
    if (referenceMuscleClip != nullptr && bindings != nullptr)
        BuildReferencePose(muscleClip, *referenceMuscleClip, *bindings, m_Allocator, settings.m_ReferencePoseTime);
    // The bindings serve just this one pose, so they are released here whether or not it was
    // built.
    DestroyAnimationSetBindings(bindings, heap);
}

// Evaluates the reference clip at the given time and stores the result in the value layout of this
// clip, so that pose[k] belongs to the same property as this clip's value k. The set's bindings
// translate between the two layouts.
void AnimationClip::BuildReferencePose(ClipMuscleConstant& muscleClip, const ClipMuscleConstant& referenceMuscleClip,
                                       const AnimationSetBindings& bindings, RuntimeBaseAllocator& allocator, float time)
{
    using namespace zezazor::animation;
    const Clip& referenceClip = *referenceMuscleClip.m_Clip;
    zezazor::memory::HeapAllocator temporary(kMemTempAlloc);
    ClipOutput* output = CreateClipOutput(referenceClip, temporary);
    ClipMemory* memory = CreateClipMemory(referenceClip, temporary);
    EvaluateClip(referenceClip, time, *memory, *output);
    const float* values = output->m_Values;

    const uint32_t count = muscleClip.m_ValueArrayDelta.m_Count;
    // The pose stays part of the muscle clip, so it comes from the clip's allocator, while the
    // evaluation buffers are temporary. With no values or a failed allocation the pose is null and
    // its count below becomes 0.
    float* pose = count != 0 ? static_cast<float*>(allocator.Allocate(sizeof(float) * count, 4)) : nullptr;
    // Values the reference clip does not animate are not written later on, so they keep this 0.
    for (uint32_t i = 0; pose != nullptr && i < count; ++i)
        pose[i] = 0.0f;
    muscleClip.m_ValueArrayReferencePose.m_Count = pose != nullptr ? count : 0;
    muscleClip.m_ValueArrayReferencePose.m_Data.Set(pose);

    const AnimationSet& set = *bindings.animationSet;
    // Both index arrays are addressed by the same slot of the shared set, so slot i means the same
    // property in both clips. The entry is the property's first value in that clip, or -1 if the
    // clip does not animate it.
    const ClipBindings& own = set.m_ClipConstant[0].m_Bindings;
    const ClipBindings& other = set.m_ClipConstant[1].m_Bindings;
    const ValueCounts counts = CountValues(*set.m_DynamicFullValuesConstant);
    // Copies the properties both clips animate. A position at value 3 here and at value 0 in the
    // reference copies values 0, 1 and 2 to pose 3, 4 and 5.
    auto copy = [&](const int16_t* target, const int16_t* source, uint32_t entries, uint32_t width) {
        for (uint32_t i = 0; i < entries; ++i)
            if (target[i] != -1 && source[i] != -1)
                for (uint32_t c = 0; c < width; ++c)
                    pose[target[i] + c] = values[source[i] + c];
    };
    if (pose != nullptr)
    {
        copy(own.m_PositionIndex, other.m_PositionIndex, counts.positions, 3);
        copy(own.m_ScaleIndex, other.m_ScaleIndex, counts.scales, 3);
        copy(own.m_FloatIndex, other.m_FloatIndex, counts.floats, 1);
        for (uint32_t i = 0; i < counts.rotations; ++i)
        {
            // A rotation slot may be a quaternion in one clip and Euler angles in the other. Equal
            // forms are copied as they are; for unequal ones the reference is converted to this
            // clip's form, with the rotation order taken from whichever side holds the Euler
            // angles.
            const int16_t ownQuaternion = own.m_QuaternionIndex[i], ownEuler = own.m_EulerIndex[i];
            const int16_t otherQuaternion = other.m_QuaternionIndex[i], otherEuler = other.m_EulerIndex[i];
            // If either clip has both forms for one slot, there is no single source or target, and
            // the pose keeps its zeros there.
            if ((ownQuaternion != -1 && ownEuler != -1) || (otherQuaternion != -1 && otherEuler != -1))
                continue;
            if (ownQuaternion != -1 && otherQuaternion != -1)
                copy(&own.m_QuaternionIndex[i], &other.m_QuaternionIndex[i], 1, 4);
            else if (ownEuler != -1 && otherEuler != -1)
                copy(&own.m_EulerIndex[i], &other.m_EulerIndex[i], 1, 3);
            else if (ownEuler != -1 && otherQuaternion != -1)
                StoreEulerDegrees(values + otherQuaternion, static_cast<RotationOrder>(own.m_RotationOrder[i]), pose + ownEuler);
            else if (ownQuaternion != -1 && otherEuler != -1)
            {
                // Euler curve values are degrees, as clip evaluation reads them.
                const zezazor::math::float4 q = zezazor::math::EulerToQuaternion(zezazor::math::ReadClipFloat3(values, otherEuler),
                                                                                 static_cast<RotationOrder>(other.m_RotationOrder[i]));
                pose[ownQuaternion] = q.x;
                pose[ownQuaternion + 1] = q.y;
                pose[ownQuaternion + 2] = q.z;
                pose[ownQuaternion + 3] = q.w;
            }
        }
        // The muscle clip's own curve slots are matched directly through the two index arrays, one
        // value each, without the set's bindings. A slot missing in either clip is passed over.
        for (uint32_t slot = 0; slot < kClipCurveSlotCount; ++slot)
            if (muscleClip.m_IndexArray[slot] != -1 && referenceMuscleClip.m_IndexArray[slot] != -1)
                pose[muscleClip.m_IndexArray[slot]] = values[referenceMuscleClip.m_IndexArray[slot]];
    }
    // Just the evaluation buffers are released; the pose now belongs to the muscle clip.
    DestroyClipMemory(memory, temporary);
    DestroyClipOutput(output, temporary);
}

// Fires the events between previousTime and time. Forward the span leaves out its start and
// includes its end; backward it includes the earlier time and leaves out the later one. An event
// on the border of two consecutive spans in one direction thus fires once: 0.1 to 0.5 fires an
// event at 0.5, and 0.5 to 0.9 does not.
void AnimationClip::FireEventsInRange(const AnimationClipEventRange& range, Object* target, AnimationEventDispatch dispatch, void* userData) const
{
    const float to = range.time;
    const float from = range.previousTime;
    if (to == from || m_Events.empty())
        return;
    const float length = GetClipLength();
    // The wraps the span reaches: one, or every cycle up to the later time of a looping clip.
    auto wrapCount = [&](float later) {
        // A later time of 3.1 with length 1 gives floor(3.1) + 1 = 4 wraps, numbered 0 to 3. Clips
        // that do not loop, have zero length or have not reached their end use one, and the zero
        // test also keeps the division valid.
        if (later >= length && LoopsTime() && length != 0.0f)
            return static_cast<int64_t>(std::floor(later / length)) + 1;
        return int64_t(1);
    };
    const int32_t eventCount = static_cast<int32_t>(m_Events.size());
    // The sign bit is tested rather than speed < 0, so a speed of +0 counts as forward and -0 does
    // not. Time that advances with a negative speed matches neither direction and fires nothing.
    if (from < to && !std::signbit(range.speed))
    {
        const int64_t n = wrapCount(to);
        for (int64_t i = 0; i < n; ++i)
            for (int32_t e = 0; e < eventCount; ++e)
            {
                const AnimationEvent& event = m_Events[e];
                // An event at time 0 in the last of several wraps falls on the very moment of the
                // loop, so it is left out unless the range asks for it. With a single wrap the
                // rule does not apply.
                if (i == n - 1 && n != 1 && !range.fireEventsAtTimeZeroOnLastWrap && event.m_Time == 0.0f)
                    continue;
                const float h = static_cast<float>(i) * length + event.m_Time;
                // Events are sorted by time, so the remaining ones of this wrap lie past the span
                // too. In wrap 1 of a span ending at 1.1, the event at 0.5 lands on 1.5 and ends
                // the wrap.
                if (h > to)
                    break;
                if (from < h)
                    dispatch(event, target, range, userData);
            }
        return;
    }
    if (!(to < from))
        return;
    // Backward mirrors forward: wrap i shifts the events by i lengths later, up to the later
    // (previous) time, so every wrap the span crosses fires.
    const int64_t n = wrapCount(from);
    for (int64_t i = 0; i < n; ++i)
        for (int32_t e = eventCount - 1; e >= 0; --e)
        {
            const AnimationEvent& event = m_Events[e];
            const float h = static_cast<float>(i) * length + event.m_Time;
            if (to <= h && h < from)
                dispatch(event, target, range, userData);
            // The events are walked from last to first, so once one lies at or before the end of
            // the span, the rest of this wrap do as well. One exactly at that end has just been
            // fired by the test above.
            if (h <= to)
                break;
        }
}
