/*
 * Keeps animated values in typed columns and blends them entry by entry under masks. Clip output
 * is spread into a value array and its mask; arrays are then mixed by weighted accumulation or by
 * layering, and the result can be written to a skeleton pose. Whole-array and single-transform
 * functions run the same per-entry rules, so a change to a rule reaches both. Accumulation needs
 * an order: clear the accumulator mask, accumulate the inputs, then complete with defaults, since
 * rotations are not renormalized before that last step. Arrays, masks and weights used together
 * must have matching column sizes, because most loops trust the mask's count.
 */
#include "Modules/Animation/zezazor/ValueArray.h"
#include <algorithm>
#include <cstring>
#include "Modules/Animation/ClipMuscleConstant.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/Rotation.h"
#include "Modules/Animation/zezazor/Skeleton.h"

namespace zezazor
{
namespace animation
{
using math::Dot;
using math::NormalizeQuaternion;
using math::QuaternionMultiply;

namespace
{
// Componentwise arithmetic on float3 and float4 gives both the same operators as float, so one
// template of an entry rule can serve floats, positions and scales.
inline float3 operator+(const float3& a, const float3& b)
{
    return float3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline float3 operator-(const float3& a, const float3& b)
{
    return float3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline float3 operator*(float w, const float3& a)
{
    return float3(w * a.x, w * a.y, w * a.z);
}
inline float4 operator+(const float4& a, const float4& b)
{
    return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline float4 operator-(const float4& a, const float4& b)
{
    return float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline float4 operator*(float w, const float4& a)
{
    return float4(w * a.x, w * a.y, w * a.z, w * a.w);
}
// A quaternion and its negation describe the same rotation, so this changes only the side from
// which a blend approaches it.
inline float4 Negate(const float4& a)
{
    return float4(-a.x, -a.y, -a.z, -a.w);
}
// The rotation scaled by w about its axis part: x, y, z times w, w kept.
inline float4 WeightScaled(const float4& q, float w)
{
    // The result is not unit length unless w is 1 or the axis part is zero, so the caller has to
    // normalize it before using it as a rotation.
    return float4(q.x * w, q.y * w, q.z * w, q.w);
}

template<typename T>
void SetBlobArray(BlobArray<T>& array, uint32_t count, memory::InPlaceAllocator& carve, size_t alignment)
{
    // An empty column stores a null pointer and takes nothing from the carver. The elements are
    // not initialized here; the creator fills them afterwards.
    array.m_Count = count;
    array.m_Data.Set(count > 0 ? static_cast<T*>(carve.Allocate(sizeof(T) * count, alignment)) : nullptr);
}

template<typename T>
void Fill(BlobArray<T>& array, const T& value)
{
    for (uint32_t i = 0; i < array.m_Count; ++i)
        array[i] = value;
}

template<typename T>
void CopyColumn(const BlobArray<T>& source, BlobArray<T>& destination)
{
    // The shorter column sets the length, so arrays of different sizes can be copied; surplus
    // destination entries keep their values.
    const uint32_t count = std::min(source.m_Count, destination.m_Count);
    for (uint32_t i = 0; i < count; ++i)
        destination[i] = source[i];
}

template<typename T>
void MaskedCopyColumn(const BlobArray<T>& source, BlobArray<T>& destination, const BlobArray<bool>& mask)
{
    // The mask alone sets the length here, so source and destination must each have at least as
    // many entries as the mask. Entries whose mask is clear stay untouched in the destination.
    for (uint32_t i = 0; i < mask.m_Count; ++i)
        if (mask[i])
            destination[i] = source[i];
}

// The five masked columns in mask order, paired between two masks.
template<typename Function>
void ForEachMaskColumn(const ValueArrayMask& a, ValueArrayMask& b, Function function)
{
    // Each call hands over the same column of both masks, so an operation on a single mask passes
    // that mask twice and ignores the first argument. Bool values have no mask column and are not
    // visited.
    function(a.m_PositionValues, b.m_PositionValues);
    function(a.m_QuaternionValues, b.m_QuaternionValues);
    function(a.m_ScaleValues, b.m_ScaleValues);
    function(a.m_FloatValues, b.m_FloatValues);
    function(a.m_IntValues, b.m_IntValues);
}

// The source value taken on the accumulator's side: rotations are negated when they point away
// (their dot product is negative), linear values are taken as they are.
inline float NearSide(float, float source)
{
    return source;
}
inline const float3& NearSide(const float3&, const float3& source)
{
    return source;
}
inline float4 NearSide(const float4& accumulator, const float4& source)
{
    // Without the flip, two nearly equal rotations stored with opposite signs would cancel. With
    // an accumulator of (0, 0, 0, 0.5) and a source of (0, 0, 0, -1) at weight 0.5, the dot
    // product is -0.5, so the source is added as (0, 0, 0, 1) and the sum reaches 1 instead of 0.
    // A dot product of exactly zero keeps the source as it is.
    return Dot(accumulator, source) < 0.0f ? Negate(source) : source;
}

// Per-entry rules; the column loops and the single-transform forms run them.

// Positions, rotations, scales and floats: the weighted sum of the inputs and of their weights.
template<typename T>
void AccumulateEntry(const T& source, T& accumulator, bool& accumulatorMask, float& weight, float w)
{
    // A clear mask marks an entry that no input has reached yet, so the first input resets both
    // value and weight. Callers therefore have to clear only the mask between blends; stale values
    // and weights are discarded here. If the mask were left set, the new inputs would be added to
    // the previous result.
    if (!accumulatorMask)
    {
        accumulator = T();
        weight = 0.0f;
        accumulatorMask = true;
    }
    // Inputs 2 and 4 with weights 0.25 and 0.5 leave an accumulator of 0.5 + 2 = 2.5 and a weight
    // of 0.75. The sum is not divided by the weight; CompleteEntry makes up the missing 0.25 from
    // the default.
    weight += w;
    // For rotations the sign is chosen against the running sum, not against the first input, and
    // the sum is left unnormalized so that the weights keep their proportions until completion.
    accumulator = accumulator + w * NearSide(accumulator, source);
}

// Integers: the value of the input with the greatest weight; ties keep the earlier input.
void AccumulateEntry(const int32_t& source, int32_t& accumulator, bool& accumulatorMask, float& weight, float w)
{
    if (!accumulatorMask)
    {
        accumulator = 0;
        // Starting below zero lets an input of weight 0 still win an entry that nothing else has
        // set. For integers this column holds the greatest weight seen, not a sum.
        weight = -1.0f;
        accumulatorMask = true;
    }
    // The strict comparison is what makes ties keep the earlier input: with weights 0.5 and 0.5
    // the second one is not greater and is ignored. The order of the accumulate calls therefore
    // matters for integers.
    if (w > weight)
    {
        accumulator = source;
        weight = w;
    }
}

template<typename T>
void CompleteEntry(const T* defaultValue, float weight, T& value)
{
    // The default fills only the share that the inputs left open. A sum of 2.5 at weight 0.75 with
    // a default of 10 becomes 2.5 + 0.25 * 10 = 5. At a total weight of 1 or more, or without a
    // default, the sum stays exactly as accumulated.
    if (defaultValue != nullptr && weight < 1.0f)
        value = value + (1.0f - weight) * *defaultValue;
}

void CompleteEntry(const float4* defaultValue, float weight, float4& value)
{
    // The default is also brought to the side of the accumulated rotation, for the same reason as
    // the inputs: otherwise it could cancel part of the sum instead of completing it.
    if (defaultValue != nullptr && weight < 1.0f)
        value = value + (1.0f - weight) * NearSide(value, *defaultValue);
    // Normalization runs even with no default or a full weight, because accumulation leaves a
    // weighted sum. Skipping the completion step for rotations would hand such sums on as if they
    // were rotations.
    value = NormalizeQuaternion(value);
}

template<typename T>
void LayerBlendEntry(const T& defaultValue, const T& source, bool additive, T& destination, bool& destinationMask, float w)
{
    // The base is what earlier layers left in the destination, or the default when no layer has
    // written the entry yet. It is copied by value, since the destination is overwritten below.
    // This lets a layer stack begin with a cleared mask and an unprepared destination.
    const T base = destinationMask ? destination : defaultValue;
    // With a base of 2, a source of 10 and w = 0.25, the additive form gives 2 + 2.5 = 4.5, while
    // the override form gives 2 + 0.25 * 8 = 4. From w = 1 upwards the override form copies the
    // source, so it neither overshoots nor picks up rounding from the base.
    if (additive)
        destination = base + w * source;
    else if (w < 1.0f)
        destination = base + w * (source - base);
    else
        destination = source;
    // Once marked, the entry serves as the base for the next layer, so the default is used at most
    // once per entry while the mask stays set.
    destinationMask = true;
}

void LayerBlendEntry(const float4& defaultValue, const float4& source, bool additive, float4& destination, bool& destinationMask, float w)
{
    const float4 base = destinationMask ? destination : defaultValue;
    // The additive source is a delta applied on the right of the base, matching how SubtractEntry
    // forms it. Scaling only x, y and z multiplies the tangent of the half angle by w, so the
    // angle is not exactly proportional: a 90 degree delta at w = 0.5 turns by about 53 degrees,
    // not 45. Normalizing restores unit length.
    if (additive)
        destination = QuaternionMultiply(base, NormalizeQuaternion(float4(w * source.x, w * source.y, w * source.z, source.w)));
    else if (w < 1.0f)
        destination = NormalizeQuaternion(base + w * (NearSide(base, source) - base));
    else
        destination = source;
    destinationMask = true;
}

void LayerBlendEntry(const int32_t& defaultValue, const int32_t& source, bool, int32_t& destination, bool& destinationMask, float w)
{
    const int32_t base = destinationMask ? destination : defaultValue;
    // Integers cannot be mixed, so the layer either replaces the base or leaves it. The threshold
    // is strict: at w = 0.5 the base stays, and at 0.51 the source is taken. The additive flag has
    // no effect on integers.
    const bool taken = w > 0.5f;
    destination = taken ? source : base;
    destinationMask = taken;
}

template<typename T>
void SubtractEntry(const T& reference, T& value)
{
    // This turns an absolute value into a delta for additive layering. A value of 7 with a
    // reference of 5 becomes 2, and an additive blend at w = 0.5 onto a base of 10 then gives 11.
    value = value - reference;
}

void SubtractEntry(const float4& reference, float4& value)
{
    // The inverse of the reference goes on the left, so that reference * delta gives back the
    // value. LayerBlendEntry and AddScaledDeltaEntry multiply the delta on the right to match;
    // swapping the order in one place alone would rotate about the wrong axes. The conjugate is
    // the inverse only for a unit-length reference.
    value = NormalizeQuaternion(QuaternionMultiply(math::Conjugate(reference), value));
}

template<typename T>
void AddScaledDeltaEntry(const T& a, const T& b, T& value, float w)
{
    // The step from b to a is scaled and added. With a value of 5, a = 3, b = 1 and w = 0.5 the
    // result is 5 + 0.5 * 2 = 6. A negative w moves the value the other way.
    value = value + w * (a - b);
}

void AddScaledDeltaEntry(const float4& a, const float4& b, float4& value, float w)
{
    // The delta satisfies b * delta = a for unit rotations, so it is expressed in the frame of b
    // and has to be applied on the right of the value.
    const float4 delta = QuaternionMultiply(math::Conjugate(b), a);
    // The scaled delta is normalized before the product, because WeightScaled does not keep unit
    // length. The outer normalization stops rounding errors from building up when the function is
    // applied to the same value repeatedly.
    value = NormalizeQuaternion(QuaternionMultiply(value, NormalizeQuaternion(WeightScaled(delta, w))));
}

// The column loops: each entry whose mask is set.
template<typename T>
void AccumulateWeighted(const BlobArray<T>& source, const BlobArray<bool>& sourceMask, BlobArray<T>& accumulator, BlobArray<bool>& accumulatorMask,
                        BlobArray<float>& weights, float w)
{
    // Overload resolution selects the rule: the integer overload beats the weighted-sum template
    // when T is int32_t. It has to be declared above this template, because argument-dependent
    // lookup finds nothing for fundamental types; declared later, it would be passed over without
    // an error and integers would be summed.
    for (uint32_t i = 0; i < sourceMask.m_Count; ++i)
        if (sourceMask[i])
            AccumulateEntry(source[i], accumulator[i], accumulatorMask[i], weights[i], w);
}

template<typename T>
void CompleteColumn(const BlobArray<T>* defaults, const BlobArray<bool>& mask, const BlobArray<float>& weights, BlobArray<T>& values)
{
    // Entries with a clear mask received no input and are left alone, so they do not receive the
    // default here. A caller that needs defaults there has to write them separately.
    for (uint32_t i = 0; i < mask.m_Count; ++i)
        if (mask[i])
            CompleteEntry(defaults != nullptr ? &(*defaults)[i] : nullptr, weights[i], values[i]);
}

template<typename T>
void LayerBlendColumn(const BlobArray<T>& defaults, const BlobArray<T>& source, const BlobArray<bool>& sourceMask, bool additive,
                      BlobArray<T>& destination, BlobArray<bool>& destinationMask, float w)
{
    // Only the source mask decides which entries are visited. The destination mask is read as well
    // as written, since it tells each entry whether earlier layers have supplied a base.
    for (uint32_t i = 0; i < sourceMask.m_Count; ++i)
        if (sourceMask[i])
            LayerBlendEntry(defaults[i], source[i], additive, destination[i], destinationMask[i], w);
}

template<typename T>
void SubtractColumn(const BlobArray<T>& reference, const BlobArray<bool>& mask, BlobArray<T>& values)
{
    // An entry with a clear mask keeps its absolute value, so after this call the column holds
    // deltas only where the mask is set.
    for (uint32_t i = 0; i < mask.m_Count; ++i)
        if (mask[i])
            SubtractEntry(reference[i], values[i]);
}

template<typename T>
void AddScaledDeltaColumn(const BlobArray<T>& a, const BlobArray<T>& b, const BlobArray<bool>& mask, BlobArray<T>& values, float w)
{
    for (uint32_t i = 0; i < mask.m_Count; ++i)
        if (mask[i])
            AddScaledDeltaEntry(a[i], b[i], values[i], w);
}

bool Allowed(const BlobArray<bool>* filter, uint32_t i)
{
    // No filter means that each entry is allowed, so callers pass null instead of building a mask
    // filled with true.
    return filter == nullptr || (*filter)[i];
}

void FloatsFromClipOutput(const ValueArray& defaults, const float* clipOutput, const ClipBindings& bindings, ValueArray& values, ValueArrayMask& mask,
                          bool defaultMask, const ValueArrayMask* filter)
{
    for (uint32_t i = 0; i < values.m_FloatValues.m_Count; ++i)
    {
        // A filtered entry keeps both its old value and its old mask. This differs from an entry
        // without a curve, which receives the default value and takes its mask from defaultMask.
        if (!Allowed(filter != nullptr ? &filter->m_FloatValues : nullptr, i))
            continue;
        const int16_t index = bindings.m_FloatIndex[i];
        // A negative index means that the clip has no curve for this value. With defaultMask false
        // the default is still written but marked as not set, so a later accumulation skips it;
        // with defaultMask true it takes part like an animated value.
        values.m_FloatValues[i] = index >= 0 ? clipOutput[index] : defaults.m_FloatValues[i];
        mask.m_FloatValues[i] = index >= 0 || defaultMask;
    }
}
}

// Sizes the columns from the value table. Bools and triggers share one column and are counted
// together, and entries of a type not listed get no storage.
ValueCounts CountValues(const ValueArrayConstant& constant)
{
    ValueCounts counts;
    for (uint32_t i = 0; i < constant.m_ValueArray.m_Count; ++i)
        switch (constant.m_ValueArray[i].m_Type)
        {
            case kFloatType: ++counts.floats; break;
            case kIntType: ++counts.ints; break;
            case kBoolType:
            case kTriggerType: ++counts.bools; break;
            case kPositionType: ++counts.positions; break;
            case kQuaternionType: ++counts.rotations; break;
            case kScaleType: ++counts.scales; break;
            default: break;
        }
    return counts;
}

namespace
{
ValueArray* CreateValueArrayWithCounts(const ValueCounts& counts, RuntimeBaseAllocator& allocator)
{
    // Header and columns share one block, with 16 bytes reserved for each position, rotation and
    // scale, 4 for each float and integer and 1 for each bool. One position, one rotation, two
    // floats and three bools need the header plus 32 + 8 + 3 bytes. A new column type has to be
    // added to this sum as well as to the carving below.
    const size_t size =
        sizeof(ValueArray) + 16 * (counts.positions + counts.rotations + counts.scales) + 4 * (counts.floats + counts.ints) + counts.bools;
    void* block = allocator.Allocate(size, 64);
    if (block == nullptr)
        return nullptr;
    memory::InPlaceAllocator carve(block, size);
    ValueArray* values = new (carve.Allocate(sizeof(ValueArray), 16)) ValueArray();
    // The columns are carved from the strictest alignment to the loosest, so the 4-byte and 1-byte
    // columns need no padding after the wider ones. Putting the bools earlier could push a later
    // column past the computed size.
    SetBlobArray(values->m_PositionValues, counts.positions, carve, 16);
    SetBlobArray(values->m_QuaternionValues, counts.rotations, carve, 16);
    SetBlobArray(values->m_ScaleValues, counts.scales, carve, 16);
    SetBlobArray(values->m_FloatValues, counts.floats, carve, 4);
    SetBlobArray(values->m_IntValues, counts.ints, carve, 4);
    SetBlobArray(values->m_BoolValues, counts.bools, carve, 1);
    // The carved memory holds no defined values until this call, so it has to come after the
    // columns have been set up.
    SetValueArrayDefaults(*values);
    return values;
}
}

ValueArray* CreateValueArray(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    return CreateValueArrayWithCounts(CountValues(constant), allocator);
}

ValueArray* CreateFloatValueArray(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    ValueCounts floats;
    // Only the float count is taken over and the other counts keep their initial state. The result
    // suits the functions whose names start with FloatValueArray, which read and write just the
    // float column.
    floats.floats = CountValues(constant).floats;
    return CreateValueArrayWithCounts(floats, allocator);
}

// Rotations start at identity and scales at one, so an array that nothing has written to describes
// an unmoved, unscaled transform; zeros there would collapse it.
void SetValueArrayDefaults(ValueArray& values)
{
    Fill(values.m_PositionValues, float3(0.0f, 0.0f, 0.0f));
    Fill(values.m_QuaternionValues, math::kIdentityQuaternion);
    Fill(values.m_ScaleValues, float3(1.0f, 1.0f, 1.0f));
    Fill(values.m_FloatValues, 0.0f);
    Fill(values.m_IntValues, 0);
    Fill(values.m_BoolValues, false);
}

namespace
{
// The header, then one block for the five columns of element T (alignment alignof(T)), cleared.
template<typename Record, typename T>
Record* CreateColumns(const ValueCounts& counts, const uint32_t (&columnCounts)[5], BlobArray<T> Record::*const (&columns)[5],
                      RuntimeBaseAllocator& allocator)
{
    // Failure has two outcomes. If the header cannot be allocated the result is null; if only the
    // element block fails, the record is still returned with five empty columns, and loops bounded
    // by those columns do nothing.
    Record* record = NewBlobRecord<Record>(allocator);
    if (record == nullptr)
        return nullptr;
    const uint32_t total = columnCounts[0] + columnCounts[1] + columnCounts[2] + columnCounts[3] + columnCounts[4];
    T* block = total > 0 ? static_cast<T*>(allocator.Allocate(sizeof(T) * total, alignof(T))) : nullptr;
    // Clearing gives a new mask false entries and new weights 0, so a fresh mask can be used as an
    // accumulator at once.
    if (block != nullptr)
        memset(static_cast<void*>(block), 0, sizeof(T) * total);
    uint32_t at = 0;
    for (int c = 0; c < 5; ++c)
    {
        // The columns lie back to back in the order of the table. Counts of 2, 1, 0, 3 and 1 start
        // at offsets 0, 2, none, 3 and 6 in a block of 7; the empty column gets a null pointer and
        // does not advance the offset.
        BlobArray<T>& column = record->*columns[c];
        column.m_Count = block != nullptr ? columnCounts[c] : 0;
        column.m_Data.Set(column.m_Count > 0 ? block + at : nullptr);
        at += column.m_Count;
    }
    return record;
}

// The first column's elements start the shared block: freeing it frees all five.
template<typename Record, typename T>
void DestroyColumns(Record* record, BlobArray<T> Record::*const (&columns)[5], RuntimeBaseAllocator& allocator)
{
    if (record == nullptr)
        return;
    // Empty columns hold null, so the block's address is found in the first column that has
    // elements. The loop must stop there: later columns point into the middle of the same block.
    // The record goes last, because it holds the pointer to the block.
    for (int c = 0; c < 5; ++c)
        if ((record->*columns[c]).m_Count > 0)
        {
            DestroyBlob((record->*columns[c]).data(), allocator);
            break;
        }
    DestroyBlob(record, allocator);
}

constexpr BlobArray<bool> ValueArrayMask::*const kMaskColumns[5] = {&ValueArrayMask::m_PositionValues,
                                                                    &ValueArrayMask::m_QuaternionValues,
                                                                    &ValueArrayMask::m_ScaleValues,
                                                                    &ValueArrayMask::m_FloatValues,
                                                                    &ValueArrayMask::m_IntValues};
// Integers come before floats here, unlike in the mask table. Creation and destruction both depend
// on this order, and the counts in CreateValueArrayWeight are listed to match it.
constexpr BlobArray<float> ValueArrayWeight::*const kWeightColumns[5] = {&ValueArrayWeight::m_PositionValues,
                                                                         &ValueArrayWeight::m_QuaternionValues,
                                                                         &ValueArrayWeight::m_ScaleValues,
                                                                         &ValueArrayWeight::m_IntValues,
                                                                         &ValueArrayWeight::m_FloatValues};
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    const ValueCounts counts = CountValues(constant);
    // The counts must follow the order of kMaskColumns, since CreateColumns pairs them purely by
    // position; a swap would compile and give columns the wrong length.
    const uint32_t columnCounts[5] = {counts.positions, counts.rotations, counts.scales, counts.floats, counts.ints};
    return CreateColumns(counts, columnCounts, kMaskColumns, allocator);
}

void DestroyValueArrayMask(ValueArrayMask* mask, RuntimeBaseAllocator& allocator)
{
    DestroyColumns(mask, kMaskColumns, allocator);
}

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    const ValueCounts counts = CountValues(constant);
    // This follows the order of kWeightColumns, with integers before floats, so the list from
    // CreateValueArrayMask cannot be reused here.
    const uint32_t columnCounts[5] = {counts.positions, counts.rotations, counts.scales, counts.ints, counts.floats};
    return CreateColumns(counts, columnCounts, kWeightColumns, allocator);
}

void SetValueArrayWeight(ValueArrayWeight& weights, float value)
{
    for (auto column : kWeightColumns)
        Fill(weights.*column, value);
}

void DestroyValueArrayWeight(ValueArrayWeight* weights, RuntimeBaseAllocator& allocator)
{
    DestroyColumns(weights, kWeightColumns, allocator);
}

// Builds a table whose entries share one type and are numbered from 0. If the entries cannot be
// allocated, the table is returned with a count of 0 instead of null, so callers should rely on
// its count and not on the count they asked for.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, RuntimeBaseAllocator& allocator)
{
    ValueArrayConstant* constant = NewBlobRecord<ValueArrayConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    ValueConstant* entries = count > 0 ? static_cast<ValueConstant*>(allocator.Allocate(sizeof(ValueConstant) * count, 4)) : nullptr;
    constant->m_ValueArray.m_Count = entries != nullptr ? count : 0;
    constant->m_ValueArray.m_Data.Set(entries);
    for (uint32_t i = 0; i < constant->m_ValueArray.m_Count; ++i)
        entries[i] = ValueConstant{0, type, i};
    return constant;
}

ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t count, RuntimeBaseAllocator& allocator)
{
    // The request is limited to what the source holds: asking for 10 entries of a table of 4
    // copies 4. The entries are always taken from the start of the table.
    count = std::min(count, source.m_ValueArray.m_Count);
    // The type given here is a placeholder, as the loop below overwrites each entry completely.
    // The copied column indices stay those of the source, so the copy addresses the same layout.
    ValueArrayConstant* constant = CreateValueArrayConstant(kNoValueType, count, allocator);
    if (constant != nullptr)
        for (uint32_t i = 0; i < constant->m_ValueArray.m_Count; ++i)
            constant->m_ValueArray[i] = source.m_ValueArray[i];
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, RuntimeBaseAllocator& allocator)
{
    if (constant == nullptr)
        return;
    // The entries are a separate allocation and are freed first, while the record that points to
    // them still exists.
    DestroyBlob(constant->m_ValueArray.data(), allocator);
    DestroyBlob(constant, allocator);
}

// Returns the position in the value table, not the index within a typed column; that one is the
// entry's m_Index. When an id occurs twice the first entry wins, and -1 stands for both a missing
// table and an unknown id. The search is linear, so repeated lookups are better cached.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    for (uint32_t i = 0; i < constant->m_ValueArray.m_Count; ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return static_cast<int32_t>(i);
    return -1;
}

void SetValueArrayMask(ValueArrayMask& mask, bool value)
{
    ForEachMaskColumn(mask, mask, [value](const BlobArray<bool>&, BlobArray<bool>& column) { Fill(column, value); });
}

void CopyValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ForEachMaskColumn(source, destination, [](const BlobArray<bool>& from, BlobArray<bool>& to) { CopyColumn(from, to); });
}

void OrValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ForEachMaskColumn(source, destination, [](const BlobArray<bool>& from, BlobArray<bool>& to) {
        // The destination only gains entries; those beyond the shorter column keep their state.
        for (uint32_t i = 0; i < std::min(from.m_Count, to.m_Count); ++i)
            to[i] = to[i] || from[i];
    });
}

void AndValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ForEachMaskColumn(source, destination, [](const BlobArray<bool>& from, BlobArray<bool>& to) {
        // The destination only loses entries. Those beyond the source's length are not cleared,
        // even though the source says nothing about them.
        for (uint32_t i = 0; i < std::min(from.m_Count, to.m_Count); ++i)
            to[i] = to[i] && from[i];
    });
}

void InvertValueArrayMask(ValueArrayMask& mask)
{
    ForEachMaskColumn(mask, mask, [](const BlobArray<bool>&, BlobArray<bool>& column) {
        for (uint32_t i = 0; i < column.m_Count; ++i)
            column[i] = !column[i];
    });
}

void SetFloatValueArrayMask(ValueArrayMask& mask, bool value)
{
    Fill(mask.m_FloatValues, value);
}

void CopyFloatValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    CopyColumn(source.m_FloatValues, destination.m_FloatValues);
}

void OrFloatValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    for (uint32_t i = 0; i < std::min(source.m_FloatValues.m_Count, destination.m_FloatValues.m_Count); ++i)
        destination.m_FloatValues[i] = destination.m_FloatValues[i] || source.m_FloatValues[i];
}

// Copies without looking at a mask, and is the copy here that includes the bool column. The masked
// copy has no mask for bools and leaves them as they are.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    CopyColumn(source.m_PositionValues, destination.m_PositionValues);
    CopyColumn(source.m_QuaternionValues, destination.m_QuaternionValues);
    CopyColumn(source.m_ScaleValues, destination.m_ScaleValues);
    CopyColumn(source.m_FloatValues, destination.m_FloatValues);
    CopyColumn(source.m_IntValues, destination.m_IntValues);
    CopyColumn(source.m_BoolValues, destination.m_BoolValues);
}

void FloatValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    CopyColumn(source.m_FloatValues, destination.m_FloatValues);
}

void ValueArrayMaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    MaskedCopyColumn(source.m_PositionValues, destination.m_PositionValues, mask.m_PositionValues);
    MaskedCopyColumn(source.m_QuaternionValues, destination.m_QuaternionValues, mask.m_QuaternionValues);
    MaskedCopyColumn(source.m_ScaleValues, destination.m_ScaleValues, mask.m_ScaleValues);
    MaskedCopyColumn(source.m_FloatValues, destination.m_FloatValues, mask.m_FloatValues);
    MaskedCopyColumn(source.m_IntValues, destination.m_IntValues, mask.m_IntValues);
}

void FloatValueArrayMaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    MaskedCopyColumn(source.m_FloatValues, destination.m_FloatValues, mask.m_FloatValues);
}

namespace
{
// Copies the value of source entry s to destination entry d when both have the same type.
void CopyMappedValue(const ValueConstant& from, const ValueArray& source, const ValueConstant& to, ValueArray& destination)
{
    const bool fromBool = from.m_Type == kBoolType || from.m_Type == kTriggerType;
    const bool toBool = to.m_Type == kBoolType || to.m_Type == kTriggerType;
    // Types are compared, never converted: a float does not become an integer even when the map
    // pairs them. Bools and triggers may be exchanged because both live in the bool column.
    if (from.m_Type != to.m_Type && !(fromBool && toBool))
        return;
    // m_Index addresses the typed column, while the map addresses the value table. The two differ
    // as soon as a table mixes types: the third entry of a table may well be float number 0.
    switch (to.m_Type)
    {
        case kFloatType: destination.m_FloatValues[to.m_Index] = source.m_FloatValues[from.m_Index]; break;
        case kIntType: destination.m_IntValues[to.m_Index] = source.m_IntValues[from.m_Index]; break;
        case kBoolType:
        case kTriggerType: destination.m_BoolValues[to.m_Index] = source.m_BoolValues[from.m_Index]; break;
        case kPositionType: destination.m_PositionValues[to.m_Index] = source.m_PositionValues[from.m_Index]; break;
        case kQuaternionType: destination.m_QuaternionValues[to.m_Index] = source.m_QuaternionValues[from.m_Index]; break;
        case kScaleType: destination.m_ScaleValues[to.m_Index] = source.m_ScaleValues[from.m_Index]; break;
        default: break;
    }
}
}

void ValueArrayCopyFromMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                           ValueArray& destination, const int32_t* map)
{
    // The map has one entry for each destination value and names the source entry to read. With
    // map = {2, -1}, destination 0 takes source entry 2 and destination 1 is left alone. Indices
    // past the end of the source table are skipped too.
    for (uint32_t i = 0; i < destinationConstant.m_ValueArray.m_Count; ++i)
        if (map[i] >= 0 && static_cast<uint32_t>(map[i]) < sourceConstant.m_ValueArray.m_Count)
            CopyMappedValue(sourceConstant.m_ValueArray[map[i]], source, destinationConstant.m_ValueArray[i], destination);
}

void ValueArrayCopyToMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                         ValueArray& destination, const int32_t* map)
{
    // The map has one entry for each source value and names the destination entry to write. If two
    // source entries name the same destination, the later one overwrites the earlier, so the order
    // of the source table counts here.
    for (uint32_t i = 0; i < sourceConstant.m_ValueArray.m_Count; ++i)
        if (map[i] >= 0 && static_cast<uint32_t>(map[i]) < destinationConstant.m_ValueArray.m_Count)
            CopyMappedValue(sourceConstant.m_ValueArray[i], source, destinationConstant.m_ValueArray[map[i]], destination);
}

void ValueArrayWeightedAccumulate(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& accumulator,
                                  ValueArrayMask& accumulatorMask, ValueArrayWeight& weights, float w)
{
    AccumulateWeighted(source.m_PositionValues,
                       sourceMask.m_PositionValues,
                       accumulator.m_PositionValues,
                       accumulatorMask.m_PositionValues,
                       weights.m_PositionValues,
                       w);
    AccumulateWeighted(source.m_QuaternionValues,
                       sourceMask.m_QuaternionValues,
                       accumulator.m_QuaternionValues,
                       accumulatorMask.m_QuaternionValues,
                       weights.m_QuaternionValues,
                       w);
    AccumulateWeighted(
        source.m_ScaleValues, sourceMask.m_ScaleValues, accumulator.m_ScaleValues, accumulatorMask.m_ScaleValues, weights.m_ScaleValues, w);
    // The float column goes through the float-only function, so both entry points share one path
    // for it.
    FloatValueArrayWeightedAccumulate(source, sourceMask, accumulator, accumulatorMask, weights, w);
    AccumulateWeighted(source.m_IntValues, sourceMask.m_IntValues, accumulator.m_IntValues, accumulatorMask.m_IntValues, weights.m_IntValues, w);
}

void FloatValueArrayWeightedAccumulate(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& accumulator,
                                       ValueArrayMask& accumulatorMask, ValueArrayWeight& weights, float w)
{
    AccumulateWeighted(
        source.m_FloatValues, sourceMask.m_FloatValues, accumulator.m_FloatValues, accumulatorMask.m_FloatValues, weights.m_FloatValues, w);
}

// Expects the mask and weights produced by the accumulate calls. Integers are absent because their
// accumulator already holds one input's value, and their weights are maxima instead of sums.
// Running this twice on the same array would add the default's share twice.
void ValueArrayCompleteWithDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& values)
{
    CompleteColumn(
        defaults != nullptr ? &defaults->m_PositionValues : nullptr, mask.m_PositionValues, weights.m_PositionValues, values.m_PositionValues);
    CompleteColumn(defaults != nullptr ? &defaults->m_QuaternionValues : nullptr,
                   mask.m_QuaternionValues,
                   weights.m_QuaternionValues,
                   values.m_QuaternionValues);
    CompleteColumn(defaults != nullptr ? &defaults->m_ScaleValues : nullptr, mask.m_ScaleValues, weights.m_ScaleValues, values.m_ScaleValues);
    FloatValueArrayCompleteWithDefault(defaults, mask, weights, values);
}

void FloatValueArrayCompleteWithDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& values)
{
    CompleteColumn(defaults != nullptr ? &defaults->m_FloatValues : nullptr, mask.m_FloatValues, weights.m_FloatValues, values.m_FloatValues);
}

// Call once per layer from the bottom up with the same destination and destination mask, because
// each layer uses the previous result as its base. For an additive layer the source has to hold
// deltas, such as ValueArraySubtractReference leaves.
void ValueArrayLayerBlend(const ValueArray& defaults, const ValueArray& source, const ValueArrayMask& sourceMask, bool additive,
                          ValueArray& destination, ValueArrayMask& destinationMask, float w)
{
    LayerBlendColumn(defaults.m_PositionValues,
                     source.m_PositionValues,
                     sourceMask.m_PositionValues,
                     additive,
                     destination.m_PositionValues,
                     destinationMask.m_PositionValues,
                     w);
    LayerBlendColumn(defaults.m_QuaternionValues,
                     source.m_QuaternionValues,
                     sourceMask.m_QuaternionValues,
                     additive,
                     destination.m_QuaternionValues,
                     destinationMask.m_QuaternionValues,
                     w);
    LayerBlendColumn(defaults.m_ScaleValues,
                     source.m_ScaleValues,
                     sourceMask.m_ScaleValues,
                     additive,
                     destination.m_ScaleValues,
                     destinationMask.m_ScaleValues,
                     w);
    FloatValueArrayLayerBlend(defaults, source, sourceMask, additive, destination, destinationMask, w);
    // Integers are passed as an override whatever the layer's mode, since the sum of two integer
    // values, which can be object entries, would have no meaning as a blend.
    LayerBlendColumn(
        defaults.m_IntValues, source.m_IntValues, sourceMask.m_IntValues, false, destination.m_IntValues, destinationMask.m_IntValues, w);
}

void FloatValueArrayLayerBlend(const ValueArray& defaults, const ValueArray& source, const ValueArrayMask& sourceMask, bool additive,
                               ValueArray& destination, ValueArrayMask& destinationMask, float w)
{
    LayerBlendColumn(defaults.m_FloatValues,
                     source.m_FloatValues,
                     sourceMask.m_FloatValues,
                     additive,
                     destination.m_FloatValues,
                     destinationMask.m_FloatValues,
                     w);
}

// Works in place and is not idempotent: a second call would subtract the reference again. Integers
// and bools stay absolute, as an additive layer does not add them.
void ValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values)
{
    SubtractColumn(reference.m_PositionValues, mask.m_PositionValues, values.m_PositionValues);
    SubtractColumn(reference.m_QuaternionValues, mask.m_QuaternionValues, values.m_QuaternionValues);
    SubtractColumn(reference.m_ScaleValues, mask.m_ScaleValues, values.m_ScaleValues);
    FloatValueArraySubtractReference(reference, mask, values);
}

void FloatValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values)
{
    SubtractColumn(reference.m_FloatValues, mask.m_FloatValues, values.m_FloatValues);
}

// Adds w times the change from b to a, with the mask choosing the entries of the result. The
// source arrays are only read, so the same pair can be applied again with another weight.
void ValueArrayAddScaledDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& values, float w)
{
    AddScaledDeltaColumn(a.m_PositionValues, b.m_PositionValues, mask.m_PositionValues, values.m_PositionValues, w);
    AddScaledDeltaColumn(a.m_QuaternionValues, b.m_QuaternionValues, mask.m_QuaternionValues, values.m_QuaternionValues, w);
    AddScaledDeltaColumn(a.m_ScaleValues, b.m_ScaleValues, mask.m_ScaleValues, values.m_ScaleValues, w);
    FloatValueArrayAddScaledDelta(a, b, mask, values, w);
}

void FloatValueArrayAddScaledDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& values, float w)
{
    AddScaledDeltaColumn(a.m_FloatValues, b.m_FloatValues, mask.m_FloatValues, values.m_FloatValues, w);
}

namespace
{
// The value arrays and their masks name their position, rotation and scale columns alike.
template<typename Record>
void CopyTransformEntries(const Record& source, Record& destination, const TransformValueIndices& indices)
{
    // An index of -1 means that the transform has no such value, and each of the three parts is
    // tested on its own because a transform may have a rotation without a position or scale. The
    // indices are not checked against the column length.
    if (indices.position != -1)
        destination.m_PositionValues[indices.position] = source.m_PositionValues[indices.position];
    if (indices.rotation != -1)
        destination.m_QuaternionValues[indices.rotation] = source.m_QuaternionValues[indices.rotation];
    if (indices.scale != -1)
        destination.m_ScaleValues[indices.scale] = source.m_ScaleValues[indices.scale];
}
}

void ValueArrayTransformCopy(const ValueArray& source, ValueArray& destination, const TransformValueIndices& indices)
{
    CopyTransformEntries(source, destination, indices);
}

// Changes only the flags of one transform; the values behind them stay as they are until a later
// operation reads the mask.
void ValueArrayTransformSetMask(ValueArrayMask& mask, const TransformValueIndices& indices, bool value)
{
    if (indices.position != -1)
        mask.m_PositionValues[indices.position] = value;
    if (indices.rotation != -1)
        mask.m_QuaternionValues[indices.rotation] = value;
    if (indices.scale != -1)
        mask.m_ScaleValues[indices.scale] = value;
}

void ValueArrayTransformCopyMask(const ValueArrayMask& source, ValueArrayMask& destination, const TransformValueIndices& indices)
{
    CopyTransformEntries(source, destination, indices);
}

void ValueArrayTransformWeightedAccumulate(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& accumulator,
                                           ValueArrayMask& accumulatorMask, ValueArrayWeight& weights, float w, const TransformValueIndices& indices)
{
    // The index test has to come first, as -1 would otherwise be used to read the mask. The rules
    // for the first input, the sign and the sum are those of the whole-array form, so both forms
    // can feed the same accumulator.
    if (const int32_t p = indices.position; p != -1 && sourceMask.m_PositionValues[p])
        AccumulateEntry(
            source.m_PositionValues[p], accumulator.m_PositionValues[p], accumulatorMask.m_PositionValues[p], weights.m_PositionValues[p], w);
    if (const int32_t r = indices.rotation; r != -1 && sourceMask.m_QuaternionValues[r])
        AccumulateEntry(
            source.m_QuaternionValues[r], accumulator.m_QuaternionValues[r], accumulatorMask.m_QuaternionValues[r], weights.m_QuaternionValues[r], w);
    if (const int32_t c = indices.scale; c != -1 && sourceMask.m_ScaleValues[c])
        AccumulateEntry(source.m_ScaleValues[c], accumulator.m_ScaleValues[c], accumulatorMask.m_ScaleValues[c], weights.m_ScaleValues[c], w);
}

void ValueArrayTransformCompleteWithDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights,
                                            ValueArray& values, const TransformValueIndices& indices)
{
    // Needed after the single-transform accumulation just as in the whole-array form; until then
    // the transform's rotation is an unnormalized sum. The weight of each part is tested
    // separately, so a position can be complete while the scale still takes a share of the
    // default.
    if (const int32_t p = indices.position; p != -1 && mask.m_PositionValues[p])
        CompleteEntry(defaults != nullptr ? &defaults->m_PositionValues[p] : nullptr, weights.m_PositionValues[p], values.m_PositionValues[p]);
    if (const int32_t r = indices.rotation; r != -1 && mask.m_QuaternionValues[r])
        CompleteEntry(defaults != nullptr ? &defaults->m_QuaternionValues[r] : nullptr, weights.m_QuaternionValues[r], values.m_QuaternionValues[r]);
    if (const int32_t c = indices.scale; c != -1 && mask.m_ScaleValues[c])
        CompleteEntry(defaults != nullptr ? &defaults->m_ScaleValues[c] : nullptr, weights.m_ScaleValues[c], values.m_ScaleValues[c]);
}

void ValueArrayTransformLayerBlend(const ValueArray& defaults, const ValueArray& source, const ValueArrayMask& sourceMask, bool additive,
                                   ValueArray& destination, ValueArrayMask& destinationMask, float w, const TransformValueIndices& indices)
{
    // Each part reads its own destination mask, so within one transform the rotation may build on
    // an earlier layer while the position still starts from the default.
    if (const int32_t p = indices.position; p != -1 && sourceMask.m_PositionValues[p])
        LayerBlendEntry(defaults.m_PositionValues[p],
                        source.m_PositionValues[p],
                        additive,
                        destination.m_PositionValues[p],
                        destinationMask.m_PositionValues[p],
                        w);
    if (const int32_t r = indices.rotation; r != -1 && sourceMask.m_QuaternionValues[r])
        LayerBlendEntry(defaults.m_QuaternionValues[r],
                        source.m_QuaternionValues[r],
                        additive,
                        destination.m_QuaternionValues[r],
                        destinationMask.m_QuaternionValues[r],
                        w);
    if (const int32_t c = indices.scale; c != -1 && sourceMask.m_ScaleValues[c])
        LayerBlendEntry(
            defaults.m_ScaleValues[c], source.m_ScaleValues[c], additive, destination.m_ScaleValues[c], destinationMask.m_ScaleValues[c], w);
}

void ValueArrayTransformSubtractReference(const math::xform& reference, const ValueArrayMask& mask, ValueArray& values,
                                          const TransformValueIndices& indices)
{
    // The reference is a single transform instead of an array, so it applies whatever index the
    // values have. Parts whose mask is clear stay absolute.
    if (const int32_t p = indices.position; p != -1 && mask.m_PositionValues[p])
        SubtractEntry(reference.t, values.m_PositionValues[p]);
    if (const int32_t r = indices.rotation; r != -1 && mask.m_QuaternionValues[r])
        SubtractEntry(reference.q, values.m_QuaternionValues[r]);
    if (const int32_t c = indices.scale; c != -1 && mask.m_ScaleValues[c])
        SubtractEntry(reference.s, values.m_ScaleValues[c]);
}

void ValueArrayTransformAddScaledDelta(const math::xform& a, const math::xform& b, const ValueArrayMask& mask, ValueArray& values, float w,
                                       const TransformValueIndices& indices)
{
    // The two transforms supply the delta directly, and the indices only say where the result is
    // stored. A part is skipped when it has no index or its mask is clear.
    if (const int32_t p = indices.position; p != -1 && mask.m_PositionValues[p])
        AddScaledDeltaEntry(a.t, b.t, values.m_PositionValues[p], w);
    if (const int32_t r = indices.rotation; r != -1 && mask.m_QuaternionValues[r])
        AddScaledDeltaEntry(a.q, b.q, values.m_QuaternionValues[r], w);
    if (const int32_t c = indices.scale; c != -1 && mask.m_ScaleValues[c])
        AddScaledDeltaEntry(a.s, b.s, values.m_ScaleValues[c], w);
}

void ValueArrayFromClipOutput(const ValueArray& defaults, const float* clipOutput, const ClipBindings& bindings, size_t objectTableStride,
                              ValueArray& values, ValueArrayMask& mask, bool defaultMask, const ValueArrayMask* filter)
{
    for (uint32_t i = 0; i < values.m_PositionValues.m_Count; ++i)
    {
        if (!Allowed(filter != nullptr ? &filter->m_PositionValues : nullptr, i))
            continue;
        const int16_t index = bindings.m_PositionIndex[i];
        // The index counts floats in the clip output, and a position is read starting from that
        // float. Values without a curve get the default, so an allowed entry is always written.
        values.m_PositionValues[i] = index >= 0 ? math::ReadClipFloat3(clipOutput, index) : defaults.m_PositionValues[i];
        mask.m_PositionValues[i] = index >= 0 || defaultMask;
    }
    for (uint32_t i = 0; i < values.m_QuaternionValues.m_Count; ++i)
    {
        if (!Allowed(filter != nullptr ? &filter->m_QuaternionValues : nullptr, i))
            continue;
        const int16_t quaternion = bindings.m_QuaternionIndex[i];
        const int16_t euler = bindings.m_EulerIndex[i];
        // A rotation can come from a quaternion curve or from Euler angles, and the quaternion
        // wins when both are bound. Euler angles need the entry's own rotation order, since the
        // same three angles give different rotations in another order.
        if (quaternion >= 0)
            values.m_QuaternionValues[i] = math::ReadClipQuaternion(clipOutput, quaternion);
        else if (euler >= 0)
            values.m_QuaternionValues[i] =
                math::EulerToQuaternion(math::ReadClipFloat3(clipOutput, euler), static_cast<RotationOrder>(bindings.m_RotationOrder[i]));
        else
            values.m_QuaternionValues[i] = defaults.m_QuaternionValues[i];
        // Either kind of curve counts as animated, so the mask has to test both indices; testing
        // only the quaternion index would drop rotations driven by Euler curves from later blends.
        mask.m_QuaternionValues[i] = quaternion >= 0 || euler >= 0 || defaultMask;
    }
    for (uint32_t i = 0; i < values.m_ScaleValues.m_Count; ++i)
    {
        if (!Allowed(filter != nullptr ? &filter->m_ScaleValues : nullptr, i))
            continue;
        const int16_t index = bindings.m_ScaleIndex[i];
        values.m_ScaleValues[i] = index >= 0 ? math::ReadClipFloat3(clipOutput, index) : defaults.m_ScaleValues[i];
        mask.m_ScaleValues[i] = index >= 0 || defaultMask;
    }
    FloatsFromClipOutput(defaults, clipOutput, bindings, values, mask, defaultMask, filter);
    for (uint32_t i = 0; i < values.m_IntValues.m_Count; ++i)
    {
        const int16_t index = bindings.m_IntIndex[i];
        if (index < 0)
        {
            values.m_IntValues[i] = defaults.m_IntValues[i];
            mask.m_IntValues[i] = defaultMask;
            continue;
        }
        const float value = clipOutput[index];
        if (bindings.m_IntIsObjectTable[i] != 0 && bindings.m_ObjectTable != nullptr)
        {
            // The value comes from the clip's curves: one that names no entry of the table
            // references no object.
            int32_t entry = 0;
            // The fraction is dropped, so a value of 2.7 reads entry 2, at byte offset 2 *
            // objectTableStride. The range is tested on the float before the cast, because
            // converting a negative or oversized float to an integer is undefined; a NaN fails the
            // comparison too and leaves 0. memcpy copies the entry's first four bytes and needs no
            // alignment from the table.
            if (value >= 0.0f && value < static_cast<float>(bindings.m_ObjectTableCount))
                memcpy(&entry, bindings.m_ObjectTable + static_cast<size_t>(static_cast<uint32_t>(value)) * objectTableStride, sizeof(entry));
            values.m_IntValues[i] = entry;
        }
        else
            values.m_IntValues[i] = static_cast<int32_t>(value);
        // Set even when the table had no matching entry: the curve exists, so the resulting 0 is
        // an animated value and overrides lower layers.
        mask.m_IntValues[i] = true;
    }
}

void FloatValueArrayFromClipOutput(const ValueArray& defaults, const float* clipOutput, const ClipBindings& bindings, ValueArray& values,
                                   ValueArrayMask& mask, bool defaultMask, const ValueArrayMask* filter)
{
    FloatsFromClipOutput(defaults, clipOutput, bindings, values, mask, defaultMask, filter);
}

namespace
{
// The per-curve floats of one of the three arrays ValueArrayFromValueDelta fills: the starts or
// the stops of the value deltas, or the reference pose.
class CurveFloats
{
public:
    CurveFloats(const ValueDelta* deltas, float ValueDelta::*member)
        : m_Deltas(deltas)
        , m_Member(member)
    {
    }
    explicit CurveFloats(const float* pose)
        : m_Pose(pose)
    {
    }
    // A non-null pose selects the plain float array; otherwise the chosen member of each delta is
    // read. Curve indices are not range checked, and the pose object must not be built from a null
    // pointer, because it would then read through null deltas.
    float operator[](int32_t curve) const { return m_Pose != nullptr ? m_Pose[curve] : m_Deltas[curve].*m_Member; }
    // A vector occupies consecutive curves: with curve = 6 the components come from 6, 7 and 8.
    float3 Float3At(int32_t curve) const { return float3((*this)[curve], (*this)[curve + 1], (*this)[curve + 2]); }
    float4 Float4At(int32_t curve) const { return float4((*this)[curve], (*this)[curve + 1], (*this)[curve + 2], (*this)[curve + 3]); }

private:
    const ValueDelta* m_Deltas = nullptr;
    float ValueDelta::*m_Member = nullptr;
    const float* m_Pose = nullptr;
};

// Writes only entries that have a curve and pass the filter; the others keep what the caller put
// there, and no default or mask is written. Callers that need defined values everywhere must fill
// the array beforehand.
void ValuesFromCurveFloats(const CurveFloats& curves, const ClipBindings& bindings, const ValueArrayMask* filter, bool floatsOnly, ValueArray& values)
{
    auto allowed = [filter](BlobArray<bool> ValueArrayMask::*column, uint32_t i) {
        return Allowed(filter != nullptr ? &(filter->*column) : nullptr, i);
    };
    for (uint32_t i = 0; i < values.m_FloatValues.m_Count; ++i)
        if (const int16_t curve = bindings.m_FloatIndex[i]; curve >= 0 && allowed(&ValueArrayMask::m_FloatValues, i))
            values.m_FloatValues[i] = curves[curve];
    // Floats are handled first so that the float-only variant can stop here without touching the
    // transform columns, which may be empty in its arrays.
    if (floatsOnly)
        return;
    for (uint32_t i = 0; i < values.m_PositionValues.m_Count; ++i)
        if (const int16_t curve = bindings.m_PositionIndex[i]; curve >= 0 && allowed(&ValueArrayMask::m_PositionValues, i))
            values.m_PositionValues[i] = curves.Float3At(curve);
    for (uint32_t i = 0; i < values.m_QuaternionValues.m_Count; ++i)
    {
        if (!allowed(&ValueArrayMask::m_QuaternionValues, i))
            continue;
        if (const int16_t curve = bindings.m_QuaternionIndex[i]; curve >= 0)
            values.m_QuaternionValues[i] = curves.Float4At(curve);
        else if (const int16_t euler = bindings.m_EulerIndex[i]; euler >= 0)
            values.m_QuaternionValues[i] = math::EulerToQuaternion(curves.Float3At(euler), static_cast<RotationOrder>(bindings.m_RotationOrder[i]));
    }
    for (uint32_t i = 0; i < values.m_ScaleValues.m_Count; ++i)
        if (const int16_t curve = bindings.m_ScaleIndex[i]; curve >= 0 && allowed(&ValueArrayMask::m_ScaleValues, i))
            values.m_ScaleValues[i] = curves.Float3At(curve);
}

void FromValueDelta(const ClipMuscleConstant& clip, const ClipBindings& bindings, const ValueArrayMask* filter, bool floatsOnly, ValueArray& start,
                    ValueArray& stop, ValueArray& reference)
{
    const ValueDelta* deltas = clip.m_ValueArrayDelta.data();
    const CurveFloats starts(deltas, &ValueDelta::m_Start);
    ValuesFromCurveFloats(starts, bindings, filter, floatsOnly, start);
    ValuesFromCurveFloats(CurveFloats(deltas, &ValueDelta::m_Stop), bindings, filter, floatsOnly, stop);
    const bool hasReference = clip.m_ValueArrayReferencePose.m_Count != 0;
    // A clip without a reference pose uses its start values as the reference. The count decides,
    // not the pointer, so a pose object is created only when there are floats to read.
    ValuesFromCurveFloats(hasReference ? CurveFloats(clip.m_ValueArrayReferencePose.data()) : starts, bindings, filter, floatsOnly, reference);
}
}

void ValueArrayFromValueDelta(const ClipMuscleConstant& clip, const ClipBindings& bindings, const ValueArrayMask* filter, ValueArray& start,
                              ValueArray& stop, ValueArray& reference)
{
    // Passing false includes positions, rotations and scales in addition to floats. The three
    // outputs are filled with the same bindings and filter, so an entry is written either in all
    // of them or in none.
    FromValueDelta(clip, bindings, filter, false, start, stop, reference);
}

void FloatValueArrayFromValueDelta(const ClipMuscleConstant& clip, const ClipBindings& bindings, const ValueArrayMask* filter, ValueArray& start,
                                   ValueArray& stop, ValueArray& reference)
{
    FromValueDelta(clip, bindings, filter, true, start, stop, reference);
}

void SkeletonPoseFromValueArray(uint32_t count, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                                const TransformValueIndices* binding, skeleton::SkeletonPose& output, const int32_t* skipMap, uint32_t first)
{
    // count is the end of the range, not its length: first = 2 and count = 5 write nodes 2, 3 and
    // 4.
    for (uint32_t i = first; i < count; ++i)
    {
        // A node with any entry other than -1 in the skip map keeps its present output, so
        // whatever supplies that node may write it before or after this call.
        if (skipMap != nullptr && skipMap[i] != -1)
            continue;
        const TransformValueIndices& indices = binding[i];
        const math::xform& fallback = defaultPose.m_X[i];
        math::xform& x = output.m_X[i];
        // Each part falls back to the default pose separately when the node has no index for it.
        // Masks are not consulted, so the value array must already hold usable values for the
        // bound parts, including completed rotations.
        x.t = indices.position != -1 ? values.m_PositionValues[indices.position] : fallback.t;
        x.q = indices.rotation != -1 ? values.m_QuaternionValues[indices.rotation] : fallback.q;
        x.s = indices.scale != -1 ? values.m_ScaleValues[indices.scale] : fallback.s;
    }
}
}
}
