/*
 * Turns one constraint component into a flat job record that the evaluation job can read without
 * touching the component again. GatherConstraint picks the routine for the component's class, and
 * that routine first calls GatherCommon, which sets neutral values, the weight, the target handle
 * and the handles of the sources that resolve. The routine then overwrites only the slots its kind
 * uses. Which stored values it takes depends on the GatherSettings that GatherCommon returns, so
 * the common step has to come first.
 */
#include "Modules/Animation/Constraints/ConstraintJobData.h"
#include <cmath>
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Transform/Transform.h"

VZ_DEFINE_OBJECT_CLASS(ConstraintComponent)

ConstraintComponent::ConstraintComponent(MemLabelId label)
    : Behaviour(label)
{
}

// The class is abstract and registered only where constraint classes exist.
void ConstraintComponent::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<ConstraintComponent>(row, true));
}

ConstraintJobData::ConstraintJobData()
{
    // Neutral scale is 1 on x, y and z, with 0 in the unused fourth component as in the other
    // slots. GatherCommon sets the same values again because a caller may fill one record
    // repeatedly.
    restScale = ConstraintVector(1.0f, 1.0f, 1.0f, 0.0f);
    offsetScale = ConstraintVector(1.0f, 1.0f, 1.0f, 0.0f);
}

namespace
{
using zezazor::math::float4;

float4 Slot(const Vector3f& v)
{
    return float4(v.x, v.y, v.z, 0.0f);
}

TransformAccess AccessOf(Transform& transform)
{
    return transform.GetTransformAccess();
}

// The settings of one gathering, read once.
struct GatherSettings
{
    // Mode 0 takes the rest value, and with stored settings the offset and axes too. Mode 3 takes
    // the offset even when stored is false, but no rest value. Mode 2 takes none of them.
    int32_t mode;
    bool stored;

    bool TakesRest() const { return mode == 0; }
    bool TakesOffset() const { return (stored && mode == 0) || mode == 3; }
    bool TakesAxes() const { return stored && mode == 0; }
};

// Common steps: kind, identity rest and offset values, weight, target and sources with their
// zero per-source offsets (one per resolved source).
GatherSettings GatherCommon(ConstraintJobData& record, ConstraintComponent& constraint, int32_t kind, bool clampWeight)
{
    const GatherSettings settings{constraint.GetEvaluationMode(), constraint.UsesStoredSettings()};
    record.kind = kind;
    // The manager passes one record for many constraints, so slots that the current kind does not
    // fill must be put back to neutral here or they would keep values of the constraint before.
    record.restTranslation = record.restRotation = record.offsetTranslation = record.offsetRotation = float4();
    record.restScale = record.offsetScale = float4(1.0f, 1.0f, 1.0f, 0.0f);
    const float weight = constraint.GetWeight();
    // Without clamping the weight goes through unchanged, and mode 2 does not force it to 1
    // either.
    if (!clampWeight)
        record.weight = weight;
    else if (settings.mode == 2)
        record.weight = 1.0f;
    else
        record.weight = std::isnan(weight) ? 0.0f : (weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight));
    record.translationAxes = record.rotationAxes = record.scaleAxes = 0;
    record.aimVector = record.upVector = record.worldUpVector = float4();
    record.worldUpObject = TransformAccess();
    record.worldUpType = 0;

    record.target = AccessOf(*constraint.GetGameObject()->QueryTransform());
    record.sourceTransforms.clear();
    record.sourceWeights.clear();
    const dynamic_array<ConstraintSource>& sources = constraint.GetSources();
    for (const ConstraintSource& source : sources)
    {
        // A source that does not resolve is left out of both lists, so a transform and its weight
        // share one index. That index can be lower than the entry's place in the component's list.
        Transform* transform = source.sourceTransform.Get();
        if (transform == nullptr)
            continue;
        record.sourceTransforms.push_back(AccessOf(*transform));
        record.sourceWeights.push_back(source.weight);
    }
    record.sourceTranslationOffsets.resize_initialized(record.sourceTransforms.size(), float4());
    record.sourceRotationOffsets.resize_initialized(record.sourceTransforms.size(), float4());
    return settings;
}

// Without stored settings, or in a mode other than 0, the mask is ignored and 7 drives x, y and z.
int32_t AxesOf(const GatherSettings& settings, int32_t mask)
{
    return settings.TakesAxes() ? mask : 7;
}

// One rest slot and one offset slot of the kind from the component's common vectors.
void TakeRestAndOffset(const GatherSettings& settings, const ConstraintComponent& constraint, float4& rest, float4& offset)
{
    // The rest value depends on the mode alone, while the offset in mode 0 also needs stored
    // settings. A slot that is not taken keeps the neutral value from GatherCommon, which is 1 and
    // not 0 for scale.
    if (settings.TakesRest())
        rest = Slot(constraint.m_RestValue);
    if (settings.TakesOffset())
        offset = Slot(constraint.m_OffsetValue);
}

void GatherWorldUpObject(ConstraintJobData& record, const AimConstraintValues& values)
{
    // An object that does not resolve leaves a default handle here; worldUpType is not changed to
    // match.
    record.worldUpObject = TransformAccess();
    if (Transform* up = values.worldUpObject.Get())
        record.worldUpObject = AccessOf(*up);
}
}

void GatherPositionConstraint(ConstraintJobData& record, ConstraintComponent& constraint)
{
    const GatherSettings settings = GatherCommon(record, constraint, kPositionConstraintKind, true);
    TakeRestAndOffset(settings, constraint, record.restTranslation, record.offsetTranslation);
    record.translationAxes = AxesOf(settings, GetConstraintAxisMask(constraint));
}

void GatherRotationConstraint(ConstraintJobData& record, ConstraintComponent& constraint)
{
    const GatherSettings settings = GatherCommon(record, constraint, kRotationConstraintKind, true);
    TakeRestAndOffset(settings, constraint, record.restRotation, record.offsetRotation);
    record.rotationAxes = AxesOf(settings, GetConstraintAxisMask(constraint));
}

void GatherScaleConstraint(ConstraintJobData& record, ConstraintComponent& constraint)
{
    const GatherSettings settings = GatherCommon(record, constraint, kScaleConstraintKind, true);
    TakeRestAndOffset(settings, constraint, record.restScale, record.offsetScale);
    record.scaleAxes = AxesOf(settings, GetConstraintAxisMask(constraint));
}

void GatherParentConstraint(ConstraintJobData& record, ConstraintComponent& constraint, const ParentConstraintValues& values)
{
    const GatherSettings settings = GatherCommon(record, constraint, kParentConstraintKind, true);
    if (settings.TakesRest())
    {
        record.restTranslation = Slot(constraint.m_RestValue);
        record.restRotation = Slot(values.restRotation);
    }
    // One settings byte holds both masks: 43 (binary 101011) gives translation mask 3, so x and y,
    // and rotation mask 5, so x and z.
    record.translationAxes = AxesOf(settings, GetConstraintAxisMask(constraint));
    record.rotationAxes = AxesOf(settings, GetParentConstraintRotationAxisMask(constraint));

    // Each offset pair belongs to its own list entry: an entry whose source does not resolve
    // takes its offsets with it, so every resolved source keeps its own.
    const dynamic_array<ConstraintSource>& sources = constraint.GetSources();
    // k counts list entries and taken counts resolved sources. With three entries of which the
    // second does not resolve, entry 2 writes its offsets to slot 1. The null test must match the
    // one in GatherCommon, which sized these arrays, or taken could run past their end.
    size_t taken = 0;
    for (size_t k = 0; k < sources.size(); ++k)
    {
        if (sources[k].sourceTransform.Get() == nullptr)
            continue;
        // The offset lists may be shorter than the source list, so the two are checked separately.
        if (k < values.translationOffsets.size())
            record.sourceTranslationOffsets[taken] = Slot(values.translationOffsets[k]);
        if (k < values.rotationOffsets.size())
            record.sourceRotationOffsets[taken] = Slot(values.rotationOffsets[k]);
        ++taken;
    }
}

void GatherAimConstraint(ConstraintJobData& record, ConstraintComponent& constraint, const AimConstraintValues& values)
{
    const GatherSettings settings = GatherCommon(record, constraint, kAimConstraintKind, true);
    TakeRestAndOffset(settings, constraint, record.restRotation, record.offsetRotation);
    record.rotationAxes = AxesOf(settings, GetConstraintAxisMask(constraint));
    record.aimVector = Slot(values.aimVector);
    record.upVector = Slot(values.upVector);
    record.worldUpVector = Slot(values.worldUpVector);
    record.worldUpType = values.worldUpType;
    GatherWorldUpObject(record, values);
}

void GatherLookAtConstraint(ConstraintJobData& record, ConstraintComponent& constraint, const AimConstraintValues& values)
{
    // A look-at constraint is evaluated as the aim kind. Its weight is passed on unclamped, and
    // unlike the aim routine it takes the rest rotation only with stored settings.
    const GatherSettings settings = GatherCommon(record, constraint, kAimConstraintKind, false);
    if (settings.stored && settings.mode == 0)
        record.restRotation = Slot(constraint.m_RestValue);
    if (settings.TakesOffset())
        record.offsetRotation = Slot(constraint.m_OffsetValue);
    record.rotationAxes = 7;
    // The aim direction is fixed to the local z axis; the component's own aimVector is not read.
    record.aimVector = float4(0.0f, 0.0f, 1.0f, 0.0f);
    record.upVector = Slot(values.upVector);
    record.worldUpVector = float4();
    record.worldUpType = values.useWorldUpObject ? 1 : 0;
    GatherWorldUpObject(record, values);
}

// On false the record has not been touched and may still hold an earlier constraint, so the caller
// must not use it.
bool GatherConstraint(ConstraintJobData& record, ConstraintComponent& constraint)
{
    switch (constraint.GetConstraintClass())
    {
        case kPositionConstraintClass: GatherPositionConstraint(record, constraint); return true;
        case kRotationConstraintClass: GatherRotationConstraint(record, constraint); return true;
        case kScaleConstraintClass: GatherScaleConstraint(record, constraint); return true;
        case kAimConstraintClass:
            // Without its kind-specific values the constraint is not gathered, and the same holds
            // for the parent and look-at classes below.
            if (const AimConstraintValues* values = constraint.GetAimValues())
            {
                GatherAimConstraint(record, constraint, *values);
                return true;
            }
            return false;
        case kParentConstraintClass:
            if (const ParentConstraintValues* values = constraint.GetParentValues())
            {
                GatherParentConstraint(record, constraint, *values);
                return true;
            }
            return false;
        case kLookAtConstraintClass:
            if (const AimConstraintValues* values = constraint.GetAimValues())
            {
                GatherLookAtConstraint(record, constraint, *values);
                return true;
            }
            return false;
        default: return false;
    }
}
