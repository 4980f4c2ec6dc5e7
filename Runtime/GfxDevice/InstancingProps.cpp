/*
 * Describes per-instance shader properties as a sorted layout and writes their values into
 * instancing buffers. AddProperty builds the layout entry by entry, and DetectBuiltinGroups then
 * marks runs of adjacent built-ins that one write can cover. Two fills consume that layout through
 * ForEachTarget: one takes values from render nodes and batch records, the other from the arrays
 * of a draw's property sheet. Both read source data starting at instance first but write from
 * element 0 of the destination, and both fall back to the material and then to a default for
 * ordinary properties.
 */
#include "Runtime/GfxDevice/InstancingProps.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatToHalf.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// A row's position is its built-in index and also its bit in the merge masks, so reordering rows
// changes both. The number after the type is the group size, set on the first row of a group and 0
// elsewhere: SHAr carries 3 and so covers SHAr, SHAg and SHAb. The two -1 ids stay until
// BuiltinRows interns the names.
BuiltinInstancedPropRow s_BuiltinRows[kBuiltinInstancedPropCount] = {
    {"vuzad_RenderingLayer", "vuzad_RenderingLayerArray", "float", 0, -1, -1},
    {"vuzad_LODFade", "vuzad_LODFadeArray", "float2", 0, -1, -1},
    {"vuzad_SpriteFlipArray", "vuzad_SpriteFlipArray", "float2", 2, -1, -1},
    {"vuzad_SpriteRendererColorArray", "vuzad_SpriteRendererColorArray", "float4", 0, -1, -1},
    {"vuzad_SHAr", "vuzad_SHArArray", "float4", 3, -1, -1},
    {"vuzad_SHAg", "vuzad_SHAgArray", "float4", 0, -1, -1},
    {"vuzad_SHAb", "vuzad_SHAbArray", "float4", 0, -1, -1},
    {"vuzad_SHBr", "vuzad_SHBrArray", "float4", 4, -1, -1},
    {"vuzad_SHBg", "vuzad_SHBgArray", "float4", 0, -1, -1},
    {"vuzad_SHBb", "vuzad_SHBbArray", "float4", 0, -1, -1},
    {"vuzad_SHC", "vuzad_SHCArray", "float4", 0, -1, -1},
    {"vuzad_ProbesOcclusion", "vuzad_ProbesOcclusionArray", "float4", 0, -1, -1},
    {"vuzad_LightmapST", "vuzad_LightmapSTArray", "float4", 2, -1, -1},
    {"vuzad_DynamicLightmapST", "vuzad_DynamicLightmapSTArray", "float4", 0, -1, -1},
    {"vuzad_ObjectToWorldArray", "vuzad_ObjectToWorldArray", "float4x4", 2, -1, -1},
    {"vuzad_WorldToObjectArray", "vuzad_WorldToObjectArray", "float4x4", 0, -1, -1},
};

// Gives access to the table with its ids filled in. Readers must come through here, because the
// raw array holds -1 ids until the first call.
const BuiltinInstancedPropRow* BuiltinRows()
{
    // A function-local static is initialised once, even when several threads arrive together, so
    // the ids are complete before a caller sees the table.
    static const bool interned = [] {
        for (BuiltinInstancedPropRow& row : s_BuiltinRows)
        {
            row.plainID = FastPropertyName(row.plainName).index;
            row.arrayID = FastPropertyName(row.arrayName).index;
        }
        return true;
    }();
    (void)interned;
    return s_BuiltinRows;
}

// Sized for the largest element, 32 floats, so it can serve as the source for a write of whatever
// supported count.
const float kZeroBlock[32] = {};
// Holds 16 floats, so it must not be the source of a 32-float write. The array fill refuses that
// count before it can reach this default.
const float kOneBlock[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Counts above 4 cover matrices and merged groups: 6 is sprite flip plus colour (2 + 4), 8 is two
// vectors, 12 and 16 are three and four vectors, and 32 is two 4x4 matrices. Integers stop at 4
// components.
bool IsSupportedCount(uint8_t kind, uint32_t count)
{
    if (kind == kInstancedKindInt)
        return count >= 1 && count <= 4;
    switch (count)
    {
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 8:
        case 12:
        case 16:
        case 32: return true;
        default: return false;
    }
}

// Writes count floats of one element in the destination's base kind.
typedef void (*ElementWriter)(uint8_t* destination, const float* source, uint32_t count);

void WriteFloats(uint8_t* destination, const float* source, uint32_t count)
{
    std::memcpy(destination, source, count * sizeof(float));
}
void WriteHalves(uint8_t* destination, const float* source, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t half = FloatToHalf(source[i]);
        // Copying bytes keeps the write valid at an offset that is not aligned for the type.
        std::memcpy(destination + i * 2, &half, 2);
    }
}
void WriteIntegers(uint8_t* destination, const float* source, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // Truncation toward zero; values outside the integer range saturate.
        const float value = source[i];
        // NaN fails the comparison with itself and becomes 0. The float constant 2147483647.0f
        // rounds up to 2147483648, so the final cast sees just values that fit; casting one
        // outside the range would be undefined behaviour. For example, -2.7 gives -2 and 3e9 gives
        // INT32_MAX.
        const int32_t integer = value != value ? 0 : value >= 2147483647.0f ? INT32_MAX : value <= -2147483648.0f ? INT32_MIN : int32_t(value);
        std::memcpy(destination + i * 4, &integer, 4);
    }
}
ElementWriter WriterFor(uint8_t kind)
{
    return kind == kInstancedKindHalf ? &WriteHalves : kind == kInstancedKindInt ? &WriteIntegers : &WriteFloats;
}

// One property (or a merged group) as the fill loop handles it.
struct FillTarget
{
    const InstancedPropInfo* info;
    uint32_t count;
    // Address of element 0, with the property's offset already added. Element j lies j * stride
    // bytes further on.
    uint8_t* element;
    uint32_t stride;
    ElementWriter write;

    // Writes the same value into elements [begin, end) of the batch.
    void Fill(uint32_t begin, uint32_t end, const float* value) const
    {
        for (uint32_t j = begin; j < end; ++j)
            write(element + size_t(j) * stride, value, count);
    }
    void Write(uint32_t j, const float* value) const { write(element + size_t(j) * stride, value, count); }
};

const char* PropertyName(int32_t name)
{
    // Rebuilds a name object from a bare id, so the id must be one that interning handed out.
    FastPropertyName property;
    property.index = name;
    return property.GetName();
}

void WarnUnhandled(const InstancedPropInfo& info)
{
    VZ_REPORT(kModeWarning, "Instancing: Unhandled property '%s'. Values are undefined.", PropertyName(info.name));
}

// The bytes of a sheet's value as floats; a value shorter than the count is padded with zeros.
void ReadSheetValue(const ShaderPropertySheet& sheet, uint32_t byteOffset, uint32_t elementBytes, uint32_t count, float* out)
{
    // Takes the smaller of what the sheet stores and what the target needs. A 16-byte vector read
    // for a count of 3 copies three floats; for a count of 8 it copies four and pads four zeros.
    const uint32_t available = std::min(elementBytes / 4u, count);
    std::memcpy(out, sheet.GetValueBytes() + byteOffset, available * sizeof(float));
    std::fill(out + available, out + count, 0.0f);
}

// Size of one stored value in a sheet, which depends on the shape and not on the declared
// component count: a float3 still occupies 16 bytes. The array fill also uses it as the step
// between array elements.
uint32_t ShapeElementBytes(uint8_t shape)
{
    return shape == kInstancedShapeMatrix ? 64u : shape == kInstancedShapeVector ? 16u : 4u;
}

// The common walk of both fills: merging, the destination and the supported types. handle
// answers false for a combination it has no writer for.
template<typename Handler>
void ForEachTarget(const InstancedLayoutView& layout, uint32_t noMergeMask, uint8_t* const* buffers, Handler&& handle)
{
    const BuiltinInstancedPropRow* rows = BuiltinRows();
    const InstancedPropInfo* properties = layout.properties;
    const uint32_t mergedMask = layout.mergedGroupMask;
    const size_t n = layout.count;
    for (size_t e = 0; e < n;)
    {
        const InstancedPropInfo& info = properties[e];
        uint32_t count = info.componentCount;
        size_t next = e + 1;
        const uint8_t builtin = info.builtinIndex;
        // The index test comes first because it also keeps the shift within the mask. A set bit in
        // noMergeMask splits that group again, so each member reaches the handler under its own
        // name. Adjacency is not tested here: the mask from DetectBuiltinGroups vouches for it.
        if (builtin < kBuiltinInstancedPropCount && (mergedMask & (1u << builtin)) != 0 && (noMergeMask & (1u << builtin)) == 0 &&
            rows[builtin].groupSize >= 2 && e + size_t(rows[builtin].groupSize) <= n)
        {
            next = e + size_t(rows[builtin].groupSize);
            count = 0;
            for (size_t k = e; k < next; ++k)
                count += properties[k].componentCount;
        }
        // Advancing before the type check lets the continue below move on instead of looping on
        // the same entry.
        e = next;
        if (info.Kind() > kInstancedKindInt || !IsSupportedCount(info.Kind(), count))
        {
            VZ_REPORT(kModeWarning,
                      "Instancing: Ignore property '%s' because the data type is not supported. Values are undefined.",
                      PropertyName(info.name));
            continue;
        }
        // The first member supplies the offset, stride and kind for the whole group, which works
        // because members are contiguous and share stride and kind.
        const FillTarget target{&info, count, buffers[info.bufferIndex] + info.offset, info.stride, WriterFor(info.Kind())};
        if (!handle(target))
            WarnUnhandled(info);
    }
}

// Built-ins whose rows are also written as halves.
bool HalfAllowed(uint8_t builtin)
{
    return builtin == kInstancedSpriteFlip || builtin == kInstancedSpriteColor || (builtin >= kInstancedSHAr && builtin <= kInstancedProbesOcclusion);
}

// Produces the fade as a fraction plus the same fade cut to its top four bits, giving 16 steps. A
// fade of 0x8FFF (36863) yields about 0.5625 and, from 0x8000, about 0.5000. Mode 3 flips the sign
// of both.
void LODFadeValue(uint16_t fade, uint8_t mode, float* out)
{
    const float scale = 1.0f / 65535.0f;
    out[0] = float(fade) * scale;
    out[1] = float(fade & 0xF000) * scale;
    if (mode == 3)
    {
        out[0] = -out[0];
        out[1] = -out[1];
    }
}

// The object-matrix built-ins for one matrix: the matrix, its affine inverse, or both (32 values).
void MatrixBuiltinValue(uint8_t builtin, uint32_t count, const Matrix4x4f& world, float* out)
{
    if (count == 32 || builtin == kInstancedObjectToWorld)
        std::memcpy(out, world.m_Data, sizeof(world.m_Data));
    if (count == 32 || builtin == kInstancedWorldToObject)
    {
        // InvertAffine expects an affine matrix, so a world matrix with a projective part would
        // not get a true inverse.
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(world, inverse);
        // In the 32-float form the inverse follows the matrix at float 16; alone it starts at 0.
        std::memcpy(count == 32 ? out + 16 : out, inverse.m_Data, sizeof(inverse.m_Data));
    }
}

// A count of 32 is accepted for ObjectToWorld alone, since it heads the merged pair. Half and
// integer matrices are turned down and fall through to the caller's other cases.
bool IsMatrixBuiltinTarget(const FillTarget& target)
{
    const uint8_t builtin = target.info->builtinIndex;
    return target.info->Kind() == kInstancedKindFloat && ((builtin == kInstancedObjectToWorld && (target.count == 16 || target.count == 32)) ||
                                                          (builtin == kInstancedWorldToObject && target.count == 16));
}
}

const BuiltinInstancedPropRow& GetBuiltinInstancedProp(int32_t index)
{
    // The index is not range-checked; it must be a valid row number and not the marker for
    // ordinary properties.
    return BuiltinRows()[index];
}

// The custom sheet wins over the material, and a match needs both the name and the value type.
// With no match the default-constructed location comes back, which callers treat as neither source
// and answer with a default value.
InstancedValueLocation FindInstancedPropertyValue(int32_t name, int32_t valueType, const ShaderPropertySheet* custom,
                                                  const ShaderPropertySheet& material)
{
    InstancedValueLocation location;
    const ShaderPropertySheet* sheets[2] = {custom, &material};
    for (int32_t s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr)
            continue;
        const int32_t entry = sheets[s]->FindPropertyIndex(name, valueType);
        if (entry >= 0)
        {
            // The cast relies on the source enum numbering custom as 0 and material as 1, in step
            // with the sheets array.
            location.source = InstancedValueSource(s);
            location.entry = entry;
            location.offset = ShaderPropertyOffsetWord::Offset(sheets[s]->GetOffsetWord(entry));
            return location;
        }
    }
    return location;
}

// ---- Draw properties -----------------------------------------------------------------------------

InstancedDrawProperties::InstancedDrawProperties()
{
    // sh holds the seven vectors in built-in order, SHAr to SHC, so index 6 is SHC. Its w stays 1
    // unless the caller passes the last four vectors, which overwrite it.
    sh[6].w = 1.0f;
}

InstancedDrawProperties::InstancedDrawProperties(ShaderPropertySheet* sheet, const Vector4f* firstThreeSH, const Vector4f* lastFourSH,
                                                 const Vector4f* givenOcclusion, int32_t channel, int32_t indexCount, const uint32_t* indices)
    : InstancedDrawProperties()
{
    // The object holds its own reference to the sheet, given back in the destructor or on
    // assignment.
    properties = sheet;
    if (properties != nullptr)
        properties->AddRef();
    // Without these vectors, bit 4 (0x10) turns off merging for the SHAr group, so each of the
    // three is looked up separately by name in the sheets.
    if (firstThreeSH != nullptr)
    {
        std::copy(firstThreeSH, firstThreeSH + 3, sh);
        givenFlags |= 1;
    }
    else
        noMergeMask |= 0x10;
    // Same scheme for the four vectors from SHBr to SHC, whose group bit is 7 (0x80).
    if (lastFourSH != nullptr)
    {
        std::copy(lastFourSH, lastFourSH + 4, sh + 3);
        givenFlags |= 2;
    }
    else
        noMergeMask |= 0x80;
    occlusionChannel = channel;
    if (givenOcclusion != nullptr)
    {
        occlusion = *givenOcclusion;
        givenFlags |= 4;
        // A given occlusion value takes precedence: -1 disables the step that packs an occlusion
        // channel into SHC.w.
        occlusionChannel = -1;
    }
    matrixIndexCount = indexCount;
    // Just the pointer is kept, here and in copies, so the index array must outlive the fill.
    matrixIndices = indices;
}

// Assignment releases the sheet the target currently holds, so this relies on properties starting
// out null.
InstancedDrawProperties::InstancedDrawProperties(const InstancedDrawProperties& other)
{
    *this = other;
}

InstancedDrawProperties& InstancedDrawProperties::operator=(const InstancedDrawProperties& other)
{
    if (this == &other)
        return *this;
    // The new reference is taken before the old one is dropped. If both objects share a sheet,
    // releasing first could destroy it while it is still needed.
    if (other.properties != nullptr)
        other.properties->AddRef();
    if (properties != nullptr)
        properties->Release();
    noMergeMask = other.noMergeMask;
    properties = other.properties;
    std::copy(other.sh, other.sh + 7, sh);
    occlusion = other.occlusion;
    givenFlags = other.givenFlags;
    occlusionChannel = other.occlusionChannel;
    matrixIndexCount = other.matrixIndexCount;
    matrixIndices = other.matrixIndices;
    return *this;
}

InstancedDrawProperties::~InstancedDrawProperties()
{
    if (properties != nullptr)
        properties->Release();
}

// ---- The layout ----------------------------------------------------------------------------------

InstancingProps::InstancingProps()
    : m_Properties(kMemTempAlloc)
    , m_Names(kMemTempAlloc)
    , m_BufferKeys(kMemTempAlloc)
    , m_CurrentKeys(kMemTempAlloc)
    , m_LastProperties(kMemTempAlloc)
{
}

// Returns null for an unknown data type or an occupied position. The returned pointer goes into
// m_Properties, so the next insertion can invalidate it. Fields are narrow: buffer index and
// component count must fit 8 bits, offset and stride 16.
InstancedPropInfo* InstancingProps::AddProperty(int32_t name, int32_t bufferIndex, int32_t dataType, int32_t rows, int32_t columns, int32_t stride,
                                                int32_t offset)
{
    uint8_t kind;
    switch (dataType)
    {
        case 0: kind = kInstancedKindFloat; break;
        case 1:
        case 5: kind = kInstancedKindInt; break;
        case 3: kind = kInstancedKindHalf; break;
        default: return nullptr;
    }
    InstancedPropInfo info;
    info.name = name;
    info.builtinIndex = kNotBuiltinInstancedProp;
    const BuiltinInstancedPropRow* table = BuiltinRows();
    for (int32_t i = 0; i < kBuiltinInstancedPropCount; ++i)
        if (table[i].arrayID == name)
        {
            info.name = table[i].plainID;
            info.builtinIndex = uint8_t(i);
            break;
        }
    const uint8_t shape = rows >= 2 ? kInstancedShapeMatrix : columns != 1 ? kInstancedShapeVector : kInstancedShapeScalar;
    info.bufferIndex = uint8_t(bufferIndex);
    // Shape sits in the high four bits and kind in the low four. The shape is later passed to
    // sheets as the value type, so the two numberings must agree.
    info.type = uint8_t(shape << 4) | kind;
    info.componentCount = uint8_t(rows * columns);
    info.offset = uint16_t(offset);
    // A zero stride means tightly packed elements: component count times component size.
    info.stride = uint16_t(stride != 0 ? stride : int32_t(info.componentCount * info.ElementSize()));

    size_t position = 0;
    // Keeps entries ordered by buffer and then by offset. Group detection and the fills depend on
    // this, because they recognise a group by neighbouring entries.
    while (position < m_Properties.size())
    {
        const InstancedPropInfo& existing = m_Properties[position];
        if (existing.bufferIndex > info.bufferIndex || (existing.bufferIndex == info.bufferIndex && existing.offset >= info.offset))
            break;
        ++position;
    }
    // A second property at the same buffer and offset is rejected, and the first stays.
    if (position < m_Properties.size() && m_Properties[position].bufferIndex == info.bufferIndex && m_Properties[position].offset == info.offset)
        return nullptr;
    m_Properties.insert(m_Properties.begin() + position, info);
    return &m_Properties[position];
}

// Call this after the last AddProperty, since the mask is not updated by later insertions. Entries
// with group size 0 cannot start a group and are stepped over.
void InstancingProps::DetectBuiltinGroups()
{
    const BuiltinInstancedPropRow* rows = BuiltinRows();
    m_MergedGroupMask = 0;
    const size_t n = m_Properties.size();
    for (size_t e = 0; e < n;)
    {
        const InstancedPropInfo& first = m_Properties[e];
        const int32_t group = first.builtinIndex < kBuiltinInstancedPropCount ? rows[first.builtinIndex].groupSize : 0;
        if (group == 0 || e + size_t(group) > n)
        {
            ++e;
            continue;
        }
        bool holds = true;
        for (int32_t k = 1; k < group && holds; ++k)
        {
            const InstancedPropInfo& previous = m_Properties[e + k - 1];
            const InstancedPropInfo& entry = m_Properties[e + k];
            // Members must follow each other in table order, within one buffer, with equal stride
            // and kind and no gap, or a single write would land on foreign bytes. SHAr, SHAg and
            // SHAb (4, 5, 6) laid out this way set bit 4.
            holds = entry.builtinIndex == first.builtinIndex + k && entry.bufferIndex == previous.bufferIndex && entry.stride == previous.stride &&
                    entry.Kind() == previous.Kind() && entry.offset == previous.End();
        }
        if (holds)
        {
            m_MergedGroupMask |= 1u << first.builtinIndex;
            e += size_t(group);
        }
        else
            ++e;
    }
}

// ---- The render-node fill ------------------------------------------------------------------------

void FillInstancesFromRenderNodes(const InstancedLayoutView& layout, uint8_t* const* buffers, uint32_t first, uint32_t count,
                                  const ShaderPropertySheet& material, const InstancedNodeData& data)
{
    const InstancedRenderNodes& nodes = *data.nodes;
    auto entry = [&](uint32_t instance, uint32_t record) -> const InstancedBatchEntry& {
        // Each instance owns entriesPerInstance consecutive records. With first 10, 3 records per
        // instance, instance 2 and record 1, the index is 12 * 3 + 1 = 37.
        return data.entries[size_t(first + instance) * data.entriesPerInstance + record];
    };
    // The first word of record 0 identifies the node; its second word goes to the custom-property
    // lookup.
    auto node = [&](uint32_t instance) { return entry(instance, 0).words[0]; };
    // Kept outside the handler so that flip and colour share one check of the batch.
    bool spriteChecked = false, spriteOk = false;

    ForEachTarget(layout, data.noMergeMask, buffers, [&](const FillTarget& target) {
        const InstancedPropInfo& info = *target.info;
        const uint8_t builtin = info.builtinIndex;
        float value[32];
        if (builtin == kNotBuiltinInstancedProp)
        {
            if (target.count == 32)
                return false;
            const uint32_t elementBytes = ShapeElementBytes(info.Shape());
            // Neighbouring instances with the same key form a run that needs one property lookup.
            // Keys 7, 7, 9 give the runs [0, 2) and [2, 3).
            for (uint32_t runStart = 0; runStart < count;)
            {
                uint32_t key = 0;
                const ShaderPropertySheet* custom = nodes.GetCustomProperties(node(runStart), entry(runStart, 0).words[1], key);
                uint32_t runEnd = runStart + 1;
                for (uint32_t otherKey = 0; runEnd < count; ++runEnd)
                {
                    nodes.GetCustomProperties(node(runEnd), entry(runEnd, 0).words[1], otherKey);
                    if (otherKey != key)
                        break;
                }
                const InstancedValueLocation location = FindInstancedPropertyValue(info.name, info.Shape(), custom, material);
                if (location.source == kInstancedFromCustom)
                {
                    // The offset found for the run's first sheet is reused, but each instance
                    // reads its own sheet because the values may differ.
                    for (uint32_t j = runStart; j < runEnd; ++j)
                    {
                        uint32_t ignored = 0;
                        const ShaderPropertySheet* sheet = nodes.GetCustomProperties(node(j), entry(j, 0).words[1], ignored);
                        // Equal keys promise equal layouts; an instance without a sheet reads zeros.
                        if (sheet != nullptr)
                            ReadSheetValue(*sheet, location.offset, elementBytes, target.count, value);
                        target.Write(j, sheet != nullptr ? value : kZeroBlock);
                    }
                }
                else if (location.source == kInstancedFromMaterial)
                {
                    ReadSheetValue(material, location.offset, elementBytes, target.count, value);
                    target.Fill(runStart, runEnd, value);
                }
                else
                    target.Fill(runStart, runEnd, kZeroBlock);
                runStart = runEnd;
            }
            return true;
        }

        if (info.Kind() == kInstancedKindInt || (info.Kind() == kInstancedKindHalf && !HalfAllowed(builtin)))
            return false;
        const uint32_t n = target.count;
        if (builtin == kInstancedSpriteFlip || builtin == kInstancedSpriteColor)
        {
            const bool merged = builtin == kInstancedSpriteFlip && n == 6;
            if (!merged && !(builtin == kInstancedSpriteFlip ? n == 2 : n == 4))
                return false;
            if (!spriteChecked)
            {
                spriteChecked = true;
                // The first node stands for the whole batch, so a batch must not mix sprite
                // renderers with other kinds.
                spriteOk = count == 0 || nodes.IsSpriteRenderer(node(0));
            }
            if (!spriteOk)
            {
                VZ_REPORT_OBJECT(kModeWarning,
                                 count != 0 ? nodes.GetRendererInstanceID(node(0)) : 0,
                                 "Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined.");
                // Answering true stops ForEachTarget from adding its own warning about the same
                // property.
                return true;
            }
            for (uint32_t j = 0; j < count; ++j)
            {
                ColorRGBAf color;
                uint8_t flipX = 0, flipY = 0;
                nodes.GetSpriteData(node(j), color, flipX, flipY);
                // Maps a flag of 0 to 1 and a flag of 1 to -1, a factor for mirroring the axis.
                const float flip[2] = {1.0f - 2.0f * flipX, 1.0f - 2.0f * flipY};
                const float colour[4] = {color.r, color.g, color.b, color.a};
                if (merged)
                {
                    std::copy(colour, colour + 4, value);
                    std::copy(flip, flip + 2, value + 4);
                    target.Write(j, value);
                }
                else
                    target.Write(j, builtin == kInstancedSpriteFlip ? flip : colour);
            }
            return true;
        }
        if (builtin == kInstancedRenderingLayer && n == 1)
        {
            for (uint32_t j = 0; j < count; ++j)
            {
                const uint32_t mask = nodes.GetRenderingLayerMask(node(j));
                // The mask's bits are copied, not converted to a float value. This survives the
                // write because integer and half targets were refused above, leaving the plain
                // float copy.
                std::memcpy(value, &mask, 4);
                target.Write(j, value);
            }
            return true;
        }
        if (builtin == kInstancedLODFade && n == 2)
        {
            for (uint32_t j = 0; j < count; ++j)
            {
                uint16_t fade = 0;
                uint8_t mode = 0;
                nodes.GetLODFade(node(j), fade, mode);
                LODFadeValue(fade, mode, value);
                target.Write(j, value);
            }
            return true;
        }
        // Values from records of the instance's batch entries.
        uint32_t record = 0;
        bool fromRecords = true;
        if (builtin >= kInstancedSHAr && builtin <= kInstancedSHC && n == 4)
            record = data.shIndex + (builtin - kInstancedSHAr);
        else if (builtin == kInstancedSHAr && n == 12)
            record = data.shIndex;
        else if (builtin == kInstancedSHBr && n == 16)
            record = data.shIndex + 3;
        else if (builtin == kInstancedProbesOcclusion && n == 4)
            record = data.occlusionIndex;
        else if ((builtin == kInstancedLightmapST || builtin == kInstancedDynamicLightmapST) && n == 4 && info.Kind() == kInstancedKindFloat)
            record = data.lightmapIndex + (builtin - kInstancedLightmapST);
        else if (builtin == kInstancedLightmapST && n == 8 && info.Kind() == kInstancedKindFloat)
            record = data.lightmapIndex;
        else
            fromRecords = false;
        if (fromRecords)
        {
            // Record 0 carries the node words, so it is refused as a value source. The range must
            // also end inside the instance's own records: a merged lightmap pair at index 1 uses
            // records 1 and 2 and needs at least 3 per instance.
            if (record + n / 4 > data.entriesPerInstance || record == 0)
                return false;
            for (uint32_t j = 0; j < count; ++j)
                target.Write(j, entry(j, record).values);
            return true;
        }
        if (IsMatrixBuiltinTarget(target))
        {
            for (uint32_t j = 0; j < count; ++j)
            {
                MatrixBuiltinValue(builtin, n, nodes.GetWorldMatrix(node(j)), value);
                target.Write(j, value);
            }
            return true;
        }
        return false;
    });
}

// ---- The array fill ------------------------------------------------------------------------------

void FillInstancesFromPropertyArrays(const InstancedLayoutView& layout, uint8_t* const* buffers, uint32_t first, uint32_t count,
                                     const ShaderPropertySheet& material, const InstancedDrawProperties& data)
{
    const ShaderPropertySheet* sheet = data.properties;
    const uint32_t end = first + count;

    // The general rule: the draw sheet's array elements, then the material's value or the default.
    auto general = [&](const FillTarget& target, int32_t name) -> int32_t {
        const InstancedPropInfo& info = *target.info;
        const uint32_t elementBytes = ShapeElementBytes(info.Shape());
        float value[32];
        uint32_t fromSheet = 0;
        int32_t elementCount = -1;
        InstancedValueLocation location = FindInstancedPropertyValue(name, info.Shape(), sheet, material);
        if (location.source == kInstancedFromCustom)
        {
            elementCount = ShaderPropertyOffsetWord::Count(sheet->GetOffsetWord(location.entry));
            const uint32_t last = std::min<uint32_t>(uint32_t(elementCount), end);
            // With first 2, count 4 and an array of 5, indices 2 to 4 fill elements 0 to 2;
            // element 3 is left for the fallback below. An array that ends before first
            // contributes nothing.
            for (uint32_t k = first; k < last; ++k, ++fromSheet)
            {
                ReadSheetValue(*sheet, location.offset + k * elementBytes, elementBytes, target.count, value);
                target.Write(k - first, value);
            }
            // Searches again without the draw sheet, as the earlier hit would otherwise hide the
            // material's value.
            if (fromSheet < count)
                location = FindInstancedPropertyValue(name, info.Shape(), nullptr, material);
        }
        if (fromSheet < count)
        {
            if (location.source == kInstancedFromMaterial)
            {
                ReadSheetValue(material, location.offset, elementBytes, target.count, value);
                target.Fill(fromSheet, count, value);
            }
            else
                target.Fill(fromSheet, count, info.builtinIndex == kInstancedProbesOcclusion ? kOneBlock : kZeroBlock);
        }
        return elementCount;
    };

    ForEachTarget(layout, data.noMergeMask, buffers, [&](const FillTarget& target) {
        const InstancedPropInfo& info = *target.info;
        const uint8_t builtin = info.builtinIndex;
        const uint32_t n = target.count;
        const bool floatOrHalf = info.Kind() == kInstancedKindFloat || info.Kind() == kInstancedKindHalf;
        if (floatOrHalf && builtin >= kInstancedSHAr && builtin <= kInstancedSHC)
        {
            const bool firstThree = builtin < kInstancedSHBr;
            const bool given = (data.givenFlags & (firstThree ? 1 : 2)) != 0;
            // One set of coefficients serves the whole batch. Merged targets take 3 or 4
            // consecutive vectors from sh; coefficients that were not given fall through to the
            // general rule.
            if (given && (n == 4 || (builtin == kInstancedSHAr && n == 12) || (builtin == kInstancedSHBr && n == 16)))
            {
                float value[16];
                for (uint32_t v = 0; v < n / 4; ++v)
                    std::memcpy(value + v * 4, &data.sh[builtin - kInstancedSHAr + v], sizeof(Vector4f));
                target.Fill(0, count, value);
                return true;
            }
        }
        if (floatOrHalf && builtin == kInstancedProbesOcclusion && n == 4 && (data.givenFlags & 4) != 0)
        {
            // Passes the vector as four consecutive floats.
            target.Fill(0, count, &data.occlusion.x);
            return true;
        }
        if (IsMatrixBuiltinTarget(target))
        {
            // The world matrices are looked up even for a WorldToObject target, whose values are
            // computed as their inverses. A separate inverse array in the sheet is not consulted.
            const int32_t arrayName = GetBuiltinInstancedProp(kInstancedObjectToWorld).arrayID;
            const int32_t entry = sheet != nullptr ? sheet->FindPropertyIndex(arrayName, kShaderPropertyMatrix) : -1;
            const uint32_t matrixCount = entry >= 0 ? uint32_t(ShaderPropertyOffsetWord::Count(sheet->GetOffsetWord(entry))) : 0;
            // Call this just for an index below matrixCount; that bound also guarantees that the
            // sheet and the entry exist.
            auto matrixAt = [&](uint32_t index) {
                Matrix4x4f matrix;
                std::memcpy(matrix.m_Data, sheet->GetValueBytes() + ShaderPropertyOffsetWord::Offset(sheet->GetOffsetWord(entry)) + index * 64u, 64);
                return matrix;
            };
            float value[32];
            uint32_t written = 0;
            if (data.matrixIndexCount >= 0 && data.matrixIndices != nullptr)
            {
                // With an index list, instance k takes matrix matrixIndices[k]: indices 4, 0 put
                // matrix 4 in element 0 and matrix 0 in element 1.
                for (uint32_t k = first; k < std::min<uint32_t>(uint32_t(data.matrixIndexCount), end); ++k, ++written)
                {
                    // An index past the matrix array has no matrix: zeros rather than a read outside it.
                    const uint32_t index = data.matrixIndices[k];
                    if (index < matrixCount)
                        MatrixBuiltinValue(builtin, n, matrixAt(index), value);
                    else
                        std::fill(value, value + n, 0.0f);
                    target.Write(k - first, value);
                }
                const uint32_t zeroStart = std::max(matrixCount, first);
                const uint32_t zeros = end > zeroStart ? end - zeroStart : 0;
                target.Fill(written, std::min(count, written + zeros), kZeroBlock);
            }
            else
            {
                for (uint32_t k = first; k < std::min(matrixCount, end); ++k)
                {
                    MatrixBuiltinValue(builtin, n, matrixAt(k), value);
                    target.Write(k - first, value);
                }
            }
            return true;
        }
        // The general rule's default of ones has 16 floats, so a 32-float element must not get
        // that far.
        if (n == 32)
            return false;
        const int32_t shcElements = general(target, info.name);
        // A count of 0 or more proves that SHC came from the draw sheet, so sheet is not null
        // inside. Coefficients given directly returned earlier and never reach this step.
        if (builtin == kInstancedSHC && n == 4 && shcElements >= 0 && data.occlusionChannel >= 0 && data.occlusionChannel < 4)
        {
            const int32_t occlusionName = GetBuiltinInstancedProp(kInstancedProbesOcclusion).plainID;
            const int32_t entry = sheet->FindPropertyIndex(occlusionName, kShaderPropertyVector);
            if (entry >= 0)
            {
                const uint32_t occlusionCount = uint32_t(ShaderPropertyOffsetWord::Count(sheet->GetOffsetWord(entry)));
                // All three limits matter: with 8 SHC elements, an end of 6 and 4 occlusion
                // vectors, indices from 4 on keep the SHC that the general rule wrote.
                const uint32_t last = std::min({uint32_t(shcElements), end, occlusionCount});
                const uint8_t* occlusion = sheet->GetValueBytes() + ShaderPropertyOffsetWord::Offset(sheet->GetOffsetWord(entry));
                const uint32_t shc =
                    ShaderPropertyOffsetWord::Offset(sheet->GetOffsetWord(sheet->FindPropertyIndex(info.name, kShaderPropertyVector)));
                for (uint32_t k = first; k < last; ++k)
                {
                    float value[4];
                    // SHC is read from the sheet again instead of from the destination, which may
                    // already hold halves. Then w is replaced by the chosen occlusion channel and
                    // the element is rewritten.
                    std::memcpy(value, sheet->GetValueBytes() + shc + k * 16u, 16);
                    std::memcpy(&value[3], occlusion + k * 16u + uint32_t(data.occlusionChannel) * 4u, 4);
                    target.Write(k - first, value);
                }
            }
        }
        return true;
    });
}
