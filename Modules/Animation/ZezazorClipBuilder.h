#pragma once
// Compiles an animation clip's editable curves into its muscle clip: each curve goes to the
// streamed part (cubic segments), the dense part (samples at the clip's rate) or the constant
// part (one value), chosen from its keys; the clip's generic bindings are written in the same
// curve order (streamed, dense, constant; inside each part positions, rotations, Euler
// rotations, scales, floats, object references), object-reference keys become indices into the
// clip's object mapping, and the curves of the human model's slots are recorded in the index
// table.
#include <cstdint>
#include "Modules/Animation/AnimationClipBindingConstant.h"
#include "Modules/Animation/AnimationCurveRecords.h"
#include "Modules/Animation/ClipMuscleConstant.h"
#include "Runtime/Utilities/dynamic_array.h"

// Where a curve's data goes; -1 leaves the curve out.
enum ClipCurveCategory : int32_t
{
    kClipCurveSkipped = -1,
    kClipCurveStreamed = 0,
    kClipCurveDense = 1,
    kClipCurveConstant = 2,
    kClipCurveCategoryCount = 3,
};

struct ZezazorClipBuilder
{
    struct Category
    {
        dynamic_array<const Vector3Curve*> positions{kMemDynamicArray};
        dynamic_array<const Vector3Curve*> eulers{kMemDynamicArray};
        dynamic_array<const QuaternionCurve*> rotations{kMemDynamicArray};
        dynamic_array<const Vector3Curve*> scales{kMemDynamicArray};
        dynamic_array<const AnimationCurve*> floats{kMemDynamicArray};
        dynamic_array<const dynamic_array<PPtrKeyframe>*> objectReferences{kMemDynamicArray};
        uint32_t curveCount = 0;
        uint32_t keyCount = 0;
        dynamic_array<GenericBinding> bindings{kMemDynamicArray};
    };

    ZezazorClipBuilder();

    int32_t humanoidIndex[zezazor::animation::kClipCurveSlotCount];
    Category categories[kClipCurveCategoryCount];
    uint64_t totalBindingCount = 0;
    uint64_t totalCurveCount = 0;
    bool hasEvents = false;
    float startTime;
    float stopTime;
    float sampleRate = 30.0f;
};

// The part a curve's keys call for at the sample rate (the rules of the three curve kinds).
ClipCurveCategory ClassifyVector3Curve(const Vector3Curve& curve, bool highQuality, float sampleRate);
ClipCurveCategory ClassifyQuaternionCurve(const QuaternionCurve& curve, bool highQuality, float sampleRate);
ClipCurveCategory ClassifyFloatCurve(const AnimationCurve& curve, bool highQuality, float sampleRate);

// Transform curves, bound by their path; an Euler binding carries the curve's rotation order.
// The builder keeps pointers to the curves until it has built.
void AddPositionCurve(const Vector3Curve& curve, const core::string& path, ZezazorClipBuilder& builder, bool highQuality);
void AddQuaternionCurve(const QuaternionCurve& curve, const core::string& path, ZezazorClipBuilder& builder, bool highQuality);
void AddEulerCurve(const Vector3Curve& curve, const core::string& path, ZezazorClipBuilder& builder, bool highQuality);
void AddScaleCurve(const Vector3Curve& curve, const core::string& path, ZezazorClipBuilder& builder, bool highQuality);
// A curve bound to the Transform class is refused with a warning (context: the instance ID).
void AddFloatCurve(const AnimationCurve& curve, const GenericBinding& binding, ZezazorClipBuilder& builder, bool highQuality, int32_t context = 0);
// Always streamed; curves without keys or bound to the Transform class are left out.
void AddObjectReferenceCurve(const dynamic_array<PPtrKeyframe>& keys, const GenericBinding& binding, ZezazorClipBuilder& builder);

// Counts the curves and keys of each part and records the curves of the human model's slots;
// true when there is a curve or the clip has events.
bool PrepareZezazorClipBuilder(ZezazorClipBuilder& builder);
// The muscle clip from allocator (its Clip and curve data included), and the clip's bindings
// and object mapping in bindingConstant. Null when the allocator cannot provide the memory.
zezazor::animation::ClipMuscleConstant* BuildZezazorClip(ZezazorClipBuilder& builder, AnimationClipBindingConstant& bindingConstant,
                                                         RuntimeBaseAllocator& allocator);
