#pragma once
// Value arrays: the animated values of one evaluation step in typed columns (positions,
// rotations, scales, floats, integers, bools), the constant that says which value lives where,
// the masks that say which values a node sets and the weights blending accumulates, with their
// creation in one allocation, their serialized form and the arithmetic blending applies.
#include <cstdint>
#include "Modules/Animation/zezazor/MathTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/Blobification/BlobTransfer.h"

namespace zezazor
{
namespace skeleton
{
struct SkeletonPose;
}

namespace animation
{
struct ClipMuscleConstant;
using math::float3;
using math::float4;

enum ValueType : uint32_t
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9, // a bool the state machine resets once a transition consumed it
    kNoValueType = 10,
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_Type = kNoValueType;
    uint32_t m_Index = 0;

    static constexpr const char* kSerializedTypeName = "ValueConstant";
    static constexpr bool kAllowTransferOptimization = true;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct ValueArrayConstant
{
    BlobArray<ValueConstant> m_ValueArray;

    static constexpr const char* kSerializedTypeName = "ValueArrayConstant";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ValueArray, "m_ValueArray");
    }
};

struct ValueArray
{
    BlobArray<float3> m_PositionValues;
    BlobArray<float4> m_QuaternionValues;
    BlobArray<float3> m_ScaleValues;
    BlobArray<float> m_FloatValues;
    BlobArray<int32_t> m_IntValues;
    BlobArray<bool> m_BoolValues;

    static constexpr const char* kSerializedTypeName = "ValueArray";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_PositionValues, "m_PositionValues");
        TransferBlobArray(transfer, m_QuaternionValues, "m_QuaternionValues");
        TransferBlobArray(transfer, m_ScaleValues, "m_ScaleValues");
        TransferBlobArray(transfer, m_FloatValues, "m_FloatValues");
        TransferBlobArray(transfer, m_IntValues, "m_IntValues");
        TransferBlobArray(transfer, m_BoolValues, "m_BoolValues");
        // After the bools, which also ends the record.
        transfer.Align();
    }
};

// Which values a node sets, parallel to the value array's columns (bools have none).
struct ValueArrayMask
{
    BlobArray<bool> m_PositionValues;
    BlobArray<bool> m_QuaternionValues;
    BlobArray<bool> m_ScaleValues;
    BlobArray<bool> m_FloatValues;
    BlobArray<bool> m_IntValues;
};

// The accumulated blend weight of every value; integers come before floats here.
struct ValueArrayWeight
{
    BlobArray<float> m_PositionValues;
    BlobArray<float> m_QuaternionValues;
    BlobArray<float> m_ScaleValues;
    BlobArray<float> m_IntValues;
    BlobArray<float> m_FloatValues;
};

// The number of a constant's entries per column.
struct ValueCounts
{
    uint32_t positions = 0, rotations = 0, scales = 0, floats = 0, ints = 0, bools = 0;
};
ValueCounts CountValues(const ValueArrayConstant& constant);

// One allocation (alignment 64) holding the record and every column, each filled with its
// default (positions 0, rotations identity, scales 1, numbers 0, bools false). DestroyBlob frees it.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
// The same with the float column only.
ValueArray* CreateFloatValueArray(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
void SetValueArrayDefaults(ValueArray& values);

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, RuntimeBaseAllocator& allocator);
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
void SetValueArrayWeight(ValueArrayWeight& weights, float value);
void DestroyValueArrayWeight(ValueArrayWeight* weights, RuntimeBaseAllocator& allocator);

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, RuntimeBaseAllocator& allocator);
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& constant, uint32_t count, RuntimeBaseAllocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, RuntimeBaseAllocator& allocator);
// The first entry with the ID, -1 when none or without a constant.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

// Masks, all five columns, or the float column alone where the name says so.
void SetValueArrayMask(ValueArrayMask& mask, bool value);
void CopyValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination);
void OrValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination);
void AndValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination);
void InvertValueArrayMask(ValueArrayMask& mask);
void SetFloatValueArrayMask(ValueArrayMask& mask, bool value);
void CopyFloatValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination);
void OrFloatValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination);

// Copies: each column up to the smaller count; the masked forms take only entries whose mask is set.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
void FloatValueArrayCopy(const ValueArray& source, ValueArray& destination);
void ValueArrayMaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void FloatValueArrayMaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
// For each destination entry i with map[i] not -1 whose source entry has the same type.
void ValueArrayCopyFromMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                           ValueArray& destination, const int32_t* map);
// For each source entry i with map[i] not -1 whose destination entry has the same type.
void ValueArrayCopyToMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                         ValueArray& destination, const int32_t* map);

// The blending arithmetic; arrays of one call are laid out by the same constant. The float forms
// apply the float rules to the float column alone.
void ValueArrayWeightedAccumulate(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& accumulator,
                                  ValueArrayMask& accumulatorMask, ValueArrayWeight& weights, float w);
void FloatValueArrayWeightedAccumulate(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& accumulator,
                                       ValueArrayMask& accumulatorMask, ValueArrayWeight& weights, float w);
void ValueArrayCompleteWithDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& values);
void FloatValueArrayCompleteWithDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& values);
void ValueArrayLayerBlend(const ValueArray& defaults, const ValueArray& source, const ValueArrayMask& sourceMask, bool additive,
                          ValueArray& destination, ValueArrayMask& destinationMask, float w);
void FloatValueArrayLayerBlend(const ValueArray& defaults, const ValueArray& source, const ValueArrayMask& sourceMask, bool additive,
                               ValueArray& destination, ValueArrayMask& destinationMask, float w);
void ValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values);
void FloatValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values);
void ValueArrayAddScaledDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& values, float w);
void FloatValueArrayAddScaledDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& values, float w);

// The value indices of one transform: position, rotation and scale, each -1 for none.
struct TransformValueIndices
{
    int32_t position = -1;
    int32_t rotation = -1;
    int32_t scale = -1;
};
// The single-transform forms: the rules of the column operations applied to one transform's
// position, rotation and scale entries (an index of -1 is passed over). They serve the root
// transform of humanoid and generic root motion.
void ValueArrayTransformCopy(const ValueArray& source, ValueArray& destination, const TransformValueIndices& indices);
void ValueArrayTransformSetMask(ValueArrayMask& mask, const TransformValueIndices& indices, bool value);
void ValueArrayTransformCopyMask(const ValueArrayMask& source, ValueArrayMask& destination, const TransformValueIndices& indices);
void ValueArrayTransformWeightedAccumulate(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& accumulator,
                                           ValueArrayMask& accumulatorMask, ValueArrayWeight& weights, float w, const TransformValueIndices& indices);
void ValueArrayTransformCompleteWithDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights,
                                            ValueArray& values, const TransformValueIndices& indices);
void ValueArrayTransformLayerBlend(const ValueArray& defaults, const ValueArray& source, const ValueArrayMask& sourceMask, bool additive,
                                   ValueArray& destination, ValueArrayMask& destinationMask, float w, const TransformValueIndices& indices);
// The reference, a and b are single transforms.
void ValueArrayTransformSubtractReference(const math::xform& reference, const ValueArrayMask& mask, ValueArray& values,
                                          const TransformValueIndices& indices);
void ValueArrayTransformAddScaledDelta(const math::xform& a, const math::xform& b, const ValueArrayMask& mask, ValueArray& values, float w,
                                       const TransformValueIndices& indices);

// How the output of one clip feeds a value array: per value-array entry a 16-bit index of its
// first clip-output value, -1 when the clip has no such curve. The record owns the eight index
// arrays; the object table (32-bit identifiers at a caller's byte stride) is the clip's.
struct ClipBindings
{
    int16_t* m_PositionIndex = nullptr;
    int16_t* m_QuaternionIndex = nullptr;
    int16_t* m_EulerIndex = nullptr;
    int16_t* m_RotationOrder = nullptr;
    int16_t* m_ScaleIndex = nullptr;
    int16_t* m_FloatIndex = nullptr;
    int16_t* m_IntIndex = nullptr;
    int16_t* m_IntIsObjectTable = nullptr; // not 0: the integer is a position in the object table
    const uint8_t* m_ObjectTable = nullptr;
    uint32_t m_ObjectTableCount = 0; // the entries of m_ObjectTable
};

// Fills values from a clip's float output through its bindings: with an index, positions and
// scales take three values, quaternions four (normalized; the identity when too short), Euler
// rotations the converted three angles, floats one, integers one truncated (or, flagged, the
// object-table entry it names; 0, no object, for a value that names no entry), and the mask
// entry is set; without one, the default and the
// default mask flag. filter (or null for all) selects the entries; integers pass it always.
void ValueArrayFromClipOutput(const ValueArray& defaults, const float* clipOutput, const ClipBindings& bindings, size_t objectTableStride,
                              ValueArray& values, ValueArrayMask& mask, bool defaultMask, const ValueArrayMask* filter);
void FloatValueArrayFromClipOutput(const ValueArray& defaults, const float* clipOutput, const ClipBindings& bindings, ValueArray& values,
                                   ValueArrayMask& mask, bool defaultMask, const ValueArrayMask* filter);

// The start, stop and reference values of the entries the bindings bind and filter (or null for
// all) allows, from the clip's value deltas ("m_ValueArrayDelta": a start and a stop float per
// curve) and reference pose ("m_ValueArrayReferencePose", one float per curve; without one the
// reference takes the start floats). Positions and scales read three floats (fourth component 0),
// quaternions four as stored, Euler rotations three angles in degrees converted in their order.
// Other entries are left alone. The clip's arrays must cover every curve the bindings name.
void ValueArrayFromValueDelta(const ClipMuscleConstant& clip, const ClipBindings& bindings, const ValueArrayMask* filter, ValueArray& start,
                              ValueArray& stop, ValueArray& reference);
void FloatValueArrayFromValueDelta(const ClipMuscleConstant& clip, const ClipBindings& bindings, const ValueArrayMask* filter, ValueArray& start,
                                   ValueArray& stop, ValueArray& reference);

// Transforms first to count-1 (except those the skip map marks with an entry other than -1)
// from the value columns at their indices, or from the default pose where an index is -1.
void SkeletonPoseFromValueArray(uint32_t count, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                                const TransformValueIndices* binding, skeleton::SkeletonPose& output, const int32_t* skipMap, uint32_t first);
}
}
