/*
 * Stores typed shader values in one byte block, described by parallel arrays of names and offset
 * words that m_Boundaries splits into one range per type. Setters find or append an entry and then
 * write its bytes. An insertion shifts the indices of later types but leaves byte offsets alone,
 * so the texture code holds on to offsets. Texture records link to companion vectors by position
 * within the vector range. DynamicPropertySheet reserves value bytes at once and adds the matching
 * entries in MergePendingProperties. A sheet can also be flattened to an image and read back, in
 * place where alignment allows.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cmath>
#include <cstring>
#define XXH_INLINE_ALL
#include <xxhash.h>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

using namespace ShaderPropertyOffsetWord;

namespace
{
// Bytes per element, indexed by property type. It sizes new entries, array copies and the bounds
// check in ReadFromBuffer: an array of three matrices takes 3 * 64 = 192 bytes.
constexpr uint32_t kElementSizes[kShaderPropertyTypeCount] = {4, 16, 64, sizeof(ShaderTextureProperty), sizeof(ShaderConstantBufferValue), 4};
// Starts the hash chain in ComputeHash, so a new value changes the hashes of non-empty sheets,
// while images already written still carry the old ones.
constexpr uint32_t kHashSeed = 0x8F37154Bu;
// Indexed by companion number, so the order has to match kScaleOffset, kTexelSize and kHDR.
const char* const kCompanionSuffixes[ShaderTextureProperty::kCompanionCount] = {"_ST", "_TexelSize", "_HDR"};
// The HDR decode values of encoding 0 in gamma space.
constexpr Vector4f kDefaultDecodeValues(1, 1, 0, 0);
constexpr Vector4f kDefaultScaleOffset(1, 1, 0, 0);
constexpr Vector4f kDefaultTexelSize(1, 1, 1, 1);

const char* PropertyNameOf(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}

bool IsLinear()
{
    return GetQueriedActiveColorSpace() == kLinearColorSpace;
}

// Copies through memcpy because the value block is a plain byte array: reading it through a cast
// pointer would assume alignment and a type the bytes do not promise.
template<typename T>
T Load(const uint8_t* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template<typename T>
void Store(uint8_t* bytes, const T& value)
{
    std::memcpy(bytes, &value, sizeof(T));
}

// Converts the first three components and leaves the fourth, alpha in a colour, as it is.
Vector4f ToLinearRGB(Vector4f value)
{
    for (int i = 0; i < 3; ++i)
        value[i] = GammaToLinearSpace(value[i]);
    return value;
}
}

// Gives 0 for a type outside the table.
uint32_t GetShaderPropertyElementSize(int32_t type)
{
    return type >= 0 && type < kShaderPropertyTypeCount ? kElementSizes[type] : 0;
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : ThreadSharedObject(label)
    , m_Names(label)
    , m_Offsets(label)
    , m_Values(label)
{
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source)
    : ShaderPropertySheet(label)
{
    CopyFrom(source);
}

ShaderPropertySheet::~ShaderPropertySheet() = default;

// Replaces each array still borrowed from an image given to ReadFromBuffer with a copy of its own.
// Each array is tested separately, since one may already be owned while another is not.
void ShaderPropertySheet::OwnStorage()
{
    if (!m_Names.owns_data())
        m_Names.assign(m_Names.begin(), m_Names.end());
    if (!m_Offsets.owns_data())
        m_Offsets.assign(m_Offsets.begin(), m_Offsets.end());
    if (!m_Values.owns_data())
        m_Values.assign(m_Values.begin(), m_Values.end());
}

// Lookup and growth.

int32_t ShaderPropertySheet::FindPropertyOffset(int32_t name, int32_t type) const
{
    const int32_t index = FindPropertyIndex(name, type);
    // The byte offset stays valid when other properties are inserted, which an index does not. An
    // absent property gives -1.
    return index < 0 ? -1 : int32_t(Offset(m_Offsets[index]));
}

// Scans the entries of every type, so it also finds a name held under a kind the caller did not
// expect.
bool ShaderPropertySheet::HasProperty(int32_t name) const
{
    for (int32_t i = 0, end = GetEntryCount(); i < end; ++i)
        if (m_Names[i] == name)
            return true;
    return false;
}

// Appends uninitialised bytes and hands back where they start, which is the old size; the caller
// has to fill them. The limit exists because an offset shares its 32-bit word with the element
// count and flag bits.
bool ShaderPropertySheet::GrowValueBytes(uint32_t size, uint32_t& outOffset)
{
    outOffset = uint32_t(m_Values.size());
    if (size_t(outOffset) + size > kMaxValueBytes)
    {
        VZ_REPORT(kModeError, "Shader property sheet is full: %u value bytes cannot take %u more.", outOffset, size);
        return false;
    }
    m_Values.resize_uninitialized(outOffset + size, true);
    return true;
}

// Appends an entry without looking for an existing one, so the caller has to rule out duplicates.
// The new value bytes are uninitialised and have to be written before they are read. Returns the
// entry index, or -1 for a bad type, a bad count or a full sheet.
int32_t ShaderPropertySheet::AddProperty(int32_t name, int32_t type, int32_t count)
{
    if (type < 0 || type >= kShaderPropertyTypeCount || count < 1 || count > kMaxArraySize)
    {
        VZ_REPORT(kModeError, "Shader property sheet: cannot add a property of type %d with %d elements.", type, count);
        return -1;
    }
    uint32_t offset;
    // The growth that can be refused comes first, so a full sheet leaves the names and boundaries
    // untouched.
    if (!GrowValueBytes(uint32_t(count) * kElementSizes[type], offset))
        return -1;
    // The new entry goes to the end of its type's range, and later ranges move up by one. With
    // boundaries 0, 2, 3 a new float lands at index 2, the boundaries become 0, 3, 4, and the
    // vector that was at 2 is now at 3.
    const int32_t index = m_Boundaries[type + 1];
    for (int32_t t = type + 1; t <= kShaderPropertyTypeCount; ++t)
        ++m_Boundaries[t];
    m_Names.insert(m_Names.begin() + index, name);
    m_Offsets.insert(m_Offsets.begin() + index, offset | (uint32_t(count) << kCountShift));
    return index;
}

// An existing entry comes back with the size it already has; count matters only for a new one.
// With kShaderPropertySetNoLookup the search is skipped, and a name already present would get a
// second entry.
int32_t ShaderPropertySheet::FindOrAddProperty(int32_t name, int32_t type, int32_t count, uint32_t flags)
{
    if ((flags & kShaderPropertySetNoLookup) == 0)
    {
        const int32_t index = FindPropertyIndex(name, type);
        if (index >= 0)
            return index;
    }
    return AddProperty(name, type, count);
}

void ShaderPropertySheet::ReserveProperties(size_t count)
{
    m_Names.reserve(count);
    m_Offsets.reserve(count);
}

void ShaderPropertySheet::ReserveValueBytes(size_t count)
{
    m_Values.reserve(count);
}

// Single values.

int32_t ShaderPropertySheet::SetTypedValue(int32_t name, int32_t type, const void* value, uint32_t flags)
{
    // Copies a single element, so on an entry created as an array this overwrites the first
    // element and keeps the others.
    const int32_t index = FindOrAddProperty(name, type, 1, flags);
    if (index >= 0)
        std::memcpy(ValueAt(index), value, kElementSizes[type]);
    return index;
}

int32_t ShaderPropertySheet::SetFloat(int32_t name, uint32_t flags, float value)
{
    const int32_t index = FindOrAddProperty(name, kShaderPropertyFloat, 1, flags);
    if (index < 0)
        return index;
    // The colour bit stays with the entry: after one call with the flag, later calls without it
    // convert as well, and GetFloatByIndex converts back.
    if (flags & kShaderPropertySetColor)
        MutableOffsetWord(index) |= kColorBit;
    if ((m_Offsets[index] & kColorBit) && IsLinear())
        value = GammaToLinearSpace(value);
    Store(ValueAt(index), value);
    return index;
}

int32_t ShaderPropertySheet::SetVector(int32_t name, const Vector4f& value, uint32_t flags)
{
    const int32_t index = FindOrAddProperty(name, kShaderPropertyVector, 1, flags);
    if (index < 0)
        return index;
    if (flags & kShaderPropertySetColor)
        MutableOffsetWord(index) |= kColorBit;
    // Reads the bit from the entry and not from flags, so a vector marked as a colour earlier is
    // still converted.
    const bool convert = (m_Offsets[index] & kColorBit) && IsLinear();
    Store(ValueAt(index), convert ? ToLinearRGB(value) : value);
    return index;
}

int32_t ShaderPropertySheet::SetMatrix(int32_t name, const Matrix4x4f& value, uint32_t flags)
{
    static_assert(sizeof(Matrix4x4f) == 64, "a matrix is 16 floats");
    return SetTypedValue(name, kShaderPropertyMatrix, &value, flags);
}

int32_t ShaderPropertySheet::SetBuffer(int32_t name, int32_t handle, uint32_t flags)
{
    return SetTypedValue(name, kShaderPropertyBuffer, &handle, flags);
}

// Changes one component by reading the whole vector, replacing that component and storing the
// vector again. A component outside 0 to 3 returns -1 and changes nothing; a missing vector is
// created from defaultValue.
int32_t ShaderPropertySheet::SetVectorComponent(int32_t name, int32_t component, const Vector4f& defaultValue, uint32_t flags, float value)
{
    if (component < 0 || component > 3)
        return -1;
    const bool linear = IsLinear();
    // The lookup runs whatever flags says, so kShaderPropertySetNoLookup has no effect here.
    const int32_t existing = FindPropertyIndex(name, kShaderPropertyVector);
    Vector4f start;
    // The stored bytes are taken as they are. Components already converted to linear go back
    // unchanged and are not converted a second time.
    if (existing >= 0)
        start = Load<Vector4f>(ValueAt(existing));
    else if (component != 3 && (flags & kShaderPropertySetColor) && linear)
        start = ToLinearRGB(defaultValue);
    else
        start = defaultValue;
    const int32_t index = existing >= 0 ? existing : AddProperty(name, kShaderPropertyVector, 1);
    if (index < 0)
        return index;
    if (flags & kShaderPropertySetColor)
        MutableOffsetWord(index) |= kColorBit;
    // The fourth component is stored unconverted, in line with ToLinearRGB.
    if (component != 3 && (m_Offsets[index] & kColorBit) && linear)
        value = GammaToLinearSpace(value);
    start[component] = value;
    Store(ValueAt(index), start);
    return index;
}

int32_t ShaderPropertySheet::SetConstantBuffer(int32_t name, int32_t handle, int32_t offset, int32_t size, uint32_t flags)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasConstantBuffers)
    {
        VZ_REPORT(kModeWarning, "SetConstantBuffer: The current renderer does not support constant buffers. This call will have no effect.");
        return -1;
    }
    const int32_t alignment = caps.minConstantBufferOffsetAlignment;
    // An alignment of 0 stands for no offset support, so offset 0 alone passes. The next test
    // leaves alignment 0 out, which keeps the modulo from dividing by zero. With alignment 256,
    // offset 512 is accepted and 300 is refused.
    if (offset != 0 && alignment == 0)
    {
        VZ_REPORT(kModeWarning,
                  "SetConstantBuffer: The current renderer does not support binding constant buffers with non-zero offset. This call "
                  "will have no effect.");
        return -1;
    }
    if (alignment != 0 && offset % alignment != 0)
    {
        VZ_REPORT(kModeWarning,
                  "SetConstantBuffer: The offset must be a multiple of SystemInfo.minConstantBufferOffsetAlignment. This call will "
                  "have no effect.");
        return -1;
    }
    const ShaderConstantBufferValue value{handle, offset, size};
    return SetTypedValue(name, kShaderPropertyConstantBuffer, &value, flags);
}

// The first call fixes the array's size. After 8 elements, a call with 12 warns and writes 8,
// while a call with 3 writes the first three and keeps the other five. Null data writes zeros.
// Float, vector and matrix types are accepted; others return -1.
int32_t ShaderPropertySheet::SetArrayProperty(int32_t name, int32_t type, const void* data, int32_t count)
{
    if (count <= 0 || type < kShaderPropertyFloat || type > kShaderPropertyMatrix)
        return -1;
    // Capped here because AddProperty refuses a count above kMaxArraySize outright.
    if (count > kMaxArraySize)
    {
        VZ_REPORT(kModeWarning, "Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", PropertyNameOf(name), count, kMaxArraySize);
        count = kMaxArraySize;
    }
    const int32_t index = FindOrAddProperty(name, type, count, 0);
    if (index < 0)
        return index;
    // For a new entry this equals count; it is smaller only when the entry already existed with
    // fewer elements.
    const int32_t stored = Count(m_Offsets[index]);
    if (stored < count)
    {
        VZ_REPORT(kModeWarning, "Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.", PropertyNameOf(name), count, stored);
        count = stored;
    }
    const size_t bytes = (size_t(count) * kElementSizes[type]) & ~size_t(3);
    if (data != nullptr)
        std::memcpy(ValueAt(index), data, bytes);
    else
        std::memset(ValueAt(index), 0, bytes);
    return index;
}

// Reading.

float ShaderPropertySheet::GetFloatByIndex(int32_t index) const
{
    const float value = Load<float>(ValueAt(index));
    // Undoes the conversion made by SetFloat, so a colour value is handed back in gamma space.
    return (m_Offsets[index] & kColorBit) && IsLinear() ? LinearToGammaSpace(value) : value;
}

Vector4f ShaderPropertySheet::GetVectorByIndex(int32_t index) const
{
    Vector4f value = Load<Vector4f>(ValueAt(index));
    if ((m_Offsets[index] & kColorBit) && IsLinear())
        for (int i = 0; i < 3; ++i)
            value[i] = LinearToGammaSpace(value[i]);
    return value;
}

Vector4f ShaderPropertySheet::GetScaleOffsetByIndex(int32_t vectorIndex) const
{
    // The argument is a companion link from a texture record, counted from the start of the vector
    // range, and not an entry index. A negative link means the texture has no such vector and
    // gives scale 1, 1 and offset 0, 0.
    if (vectorIndex < 0)
        return kDefaultScaleOffset;
    return Load<Vector4f>(ValueAt(m_Boundaries[kShaderPropertyVector] + vectorIndex));
}

// Returns a copy that later writes to the sheet do not affect; it is empty if the matrix is
// absent.
dynamic_array<Matrix4x4f> ShaderPropertySheet::GetMatrixArray(int32_t name) const
{
    dynamic_array<Matrix4x4f> result;
    const int32_t index = FindPropertyIndex(name, kShaderPropertyMatrix);
    if (index >= 0)
    {
        result.resize_uninitialized(size_t(Count(m_Offsets[index])));
        std::memcpy(static_cast<void*>(result.data()), ValueAt(index), result.size() * sizeof(Matrix4x4f));
    }
    return result;
}

// Textures.

ShaderTextureProperty ShaderPropertySheet::GetTextureByIndex(int32_t index) const
{
    return Load<ShaderTextureProperty>(ValueAt(index));
}

// Adds the texture record and its three companion vectors with neutral values. Unlike AddProperty
// it returns the byte offset of the record, or -1 if the record could not be added.
int32_t ShaderPropertySheet::AddTextureProperty(const TexturePropertyNames& names, const ShaderDefaultTextureDescription* defaultDescription)
{
    const int32_t index = AddProperty(names.name, kShaderPropertyTexture, 1);
    if (index < 0)
        return -1;
    ShaderTextureProperty value;
    if (defaultDescription != nullptr)
    {
        value.acceptedDimension = defaultDescription->dimension;
        value.defaultTextureName = defaultDescription->defaultTextureName;
    }
    Store(ValueAt(index), value);
    // Taken before the companions are written: each of them may insert a vector entry, which moves
    // the texture's index up but leaves its byte offset as it was.
    const int32_t offset = int32_t(Offset(m_Offsets[index]));
    WriteCompanion(offset, names, ShaderTextureProperty::kScaleOffset, kDefaultScaleOffset);
    WriteCompanion(offset, names, ShaderTextureProperty::kTexelSize, kDefaultTexelSize);
    WriteCompanion(offset, names, ShaderTextureProperty::kHDR, kDefaultDecodeValues);
    return offset;
}

// Returns a byte offset that stays usable while companions are added, or -1 if the sheet has no
// room.
int32_t ShaderPropertySheet::FindOrAddTexture(const TexturePropertyNames& names)
{
    const int32_t offset = FindPropertyOffset(names.name, kShaderPropertyTexture);
    return offset >= 0 ? offset : AddTextureProperty(names, nullptr);
}

// Writes one companion vector of the texture at textureOffset. The first write finds or creates
// the vector and records the link in the texture; later writes follow the link without a lookup.
void ShaderPropertySheet::WriteCompanion(int32_t textureOffset, const TexturePropertyNames& names, int32_t which, const Vector4f& value)
{
    ShaderTextureProperty texture = Load<ShaderTextureProperty>(m_Values.data() + textureOffset);
    int32_t vectorIndex = texture.companions[which];
    if (vectorIndex < 0)
    {
        // A companion id of -1 means the caller has not resolved it, so the name is built from the
        // texture's own: _MainTex becomes _MainTex_ST for the scale and offset.
        int32_t companionName = names.companions[which];
        if (companionName == -1)
        {
            core::string text(PropertyNameOf(names.name));
            text += kCompanionSuffixes[which];
            companionName = FastPropertyName(text.c_str()).index;
        }
        // The lookup adopts a vector already stored under the companion's name, for instance one
        // set through SetVector. If no entry can be added, the link stays negative and the value
        // is dropped.
        const int32_t entry = FindOrAddProperty(companionName, kShaderPropertyVector, 1, 0);
        if (entry < 0)
            return;
        MutableOffsetWord(entry) |= kCompanionBit;
        // The link counts from the start of the vector range, so it survives inserted floats.
        // Entry 5 with vectors starting at 2 gives 3; after one more float the range starts at 3,
        // and 3 + 3 = 6 is where the vector now is.
        vectorIndex = entry - m_Boundaries[kShaderPropertyVector];
        texture.companions[which] = vectorIndex;
        // The record is stored by offset from the current start of the bytes, since adding the
        // vector may have moved the whole block.
        Store(MutableValues() + textureOffset, texture);
    }
    Store(ValueAt(m_Boundaries[kShaderPropertyVector] + vectorIndex), value);
}

ShaderTextureProperty ShaderPropertySheet::LoadTexture(int32_t offset) const
{
    return Load<ShaderTextureProperty>(m_Values.data() + offset);
}

void ShaderPropertySheet::StoreTexture(int32_t offset, const ShaderTextureProperty& value)
{
    Store(MutableValues() + offset, value);
}

// Clears what describes the bound texture and resets the texel size and decode values. The scale
// and offset, the accepted dimension and the default texture name stay.
void ShaderPropertySheet::WriteEmptyTexture(int32_t textureOffset, const TexturePropertyNames& names)
{
    ShaderTextureProperty texture = LoadTexture(textureOffset);
    texture.textureID = 0;
    texture.dimension = 0;
    texture.extra = 0;
    texture.multisampled = 0;
    StoreTexture(textureOffset, texture);
    WriteCompanion(textureOffset, names, ShaderTextureProperty::kTexelSize, kDefaultTexelSize);
    WriteCompanion(textureOffset, names, ShaderTextureProperty::kHDR, kDefaultDecodeValues);
}

void ShaderPropertySheet::SetTextureScaleOffset(const TexturePropertyNames& names, float scaleX, float scaleY, float offsetX, float offsetY)
{
    const int32_t offset = FindOrAddTexture(names);
    if (offset < 0)
        return;
    constexpr float kEpsilon = 1e-6f;
    // Scale and offset snap to their neutral values as pairs, which removes rounding noise. A
    // scale of 1.0000005, 1 becomes exactly 1, 1, whereas 1.0000005, 2 is stored as given because
    // its second part is not close to 1.
    if (std::fabs(scaleX - 1.0f) <= kEpsilon && std::fabs(scaleY - 1.0f) <= kEpsilon)
        scaleX = scaleY = 1.0f;
    if (std::fabs(offsetX) <= kEpsilon && std::fabs(offsetY) <= kEpsilon)
        offsetX = offsetY = 0.0f;
    WriteCompanion(offset, names, ShaderTextureProperty::kScaleOffset, Vector4f(scaleX, scaleY, offsetX, offsetY));
}

void ShaderPropertySheet::SetTextureFromInfo(const TexturePropertyNames& names, const ShaderTextureBindingInfo* info)
{
    const int32_t offset = FindOrAddTexture(names);
    if (offset < 0)
        return;
    // Null info and an invalid id both mean no texture. The property still exists afterwards,
    // because it was added above if it was missing.
    if (info == nullptr || !info->textureID.IsValid())
    {
        WriteEmptyTexture(offset, names);
        return;
    }
    ShaderTextureProperty texture = LoadTexture(offset);
    texture.textureID = int32_t(info->textureID.m_ID);
    texture.dimension = info->dimension;
    texture.extra = info->extra;
    texture.multisampled = info->multisampled ? 1 : 0;
    StoreTexture(offset, texture);
    WriteCompanion(offset, names, ShaderTextureProperty::kTexelSize, info->texelSize);
    WriteCompanion(offset, names, ShaderTextureProperty::kHDR, info->hdr);
}

void ShaderPropertySheet::SetTextureWithSize(const TexturePropertyNames& names, TextureID textureID, int32_t width, int32_t height, float texelWidth,
                                             float texelHeight)
{
    const int32_t offset = FindOrAddTexture(names);
    if (offset < 0)
        return;
    ShaderTextureProperty texture = LoadTexture(offset);
    texture.textureID = int32_t(textureID.m_ID);
    texture.dimension = 2;
    texture.extra = 0;
    texture.multisampled = 0;
    StoreTexture(offset, texture);
    // The order is texel width, texel height, width, height. An invalid id falls back to ones, so
    // no size of an absent texture is left in the vector.
    const Vector4f texelSize = textureID.IsValid() ? Vector4f(texelWidth, texelHeight, float(width), float(height)) : kDefaultTexelSize;
    WriteCompanion(offset, names, ShaderTextureProperty::kTexelSize, texelSize);
    WriteCompanion(offset, names, ShaderTextureProperty::kHDR, kDefaultDecodeValues);
}

// Sets the record alone: companions are neither created nor updated, so texel size and decode
// values from an earlier call remain.
void ShaderPropertySheet::SetTextureByID(int32_t name, TextureID textureID, int32_t dimension, int32_t extra)
{
    int32_t index = FindPropertyIndex(name, kShaderPropertyTexture);
    if (index < 0)
    {
        index = AddProperty(name, kShaderPropertyTexture, 1);
        if (index < 0)
            return;
        // A new entry's bytes are uninitialised, and the record is read back just below, so a
        // default one has to be stored first.
        Store(ValueAt(index), ShaderTextureProperty());
    }
    ShaderTextureProperty texture = GetTextureByIndex(index);
    texture.textureID = int32_t(textureID.m_ID);
    texture.dimension = dimension;
    texture.extra = extra;
    texture.multisampled = 0;
    Store(ValueAt(index), texture);
}

// Stores the record whole, companion links included. Those links have to refer to this sheet's
// vector range, as they replace the ones already there.
void ShaderPropertySheet::SetTextureRaw(const TexturePropertyNames& names, const ShaderTextureProperty& value)
{
    const int32_t offset = FindOrAddTexture(names);
    if (offset >= 0)
        StoreTexture(offset, value);
}

// Clears the id in each texture entry that holds it; several may. The dimension and the companion
// vectors are left as they were.
void ShaderPropertySheet::ForgetTexture(TextureID textureID)
{
    for (int32_t i = m_Boundaries[kShaderPropertyTexture], end = m_Boundaries[kShaderPropertyTexture + 1]; i < end; ++i)
    {
        ShaderTextureProperty texture = GetTextureByIndex(i);
        if (uint32_t(texture.textureID) == textureID.m_ID)
        {
            texture.textureID = 0;
            Store(ValueAt(i), texture);
        }
    }
}

int32_t ShaderPropertySheet::CopyVectorProperty(const ShaderPropertySheet& source, int32_t sourceIndex)
{
    const int32_t index = SetVector(source.m_Names[sourceIndex], Load<Vector4f>(source.ValueAt(sourceIndex)), 0);
    if (index >= 0)
    {
        // The colour and companion bits are taken over from the source, while the offset and count
        // in the word remain this sheet's own.
        constexpr uint32_t kFlagBits = kColorBit | kCompanionBit;
        MutableOffsetWord(index) = (m_Offsets[index] & ~kFlagBits) | (source.m_Offsets[sourceIndex] & kFlagBits);
    }
    return index;
}

// Copies one texture and the companions it has; if the source lacks the texture, this sheet does
// not change.
void ShaderPropertySheet::CopyTextureProperty(const TexturePropertyNames& names, const ShaderPropertySheet& source)
{
    const int32_t sourceIndex = source.FindPropertyIndex(names.name, kShaderPropertyTexture);
    if (sourceIndex < 0)
        return;
    const ShaderTextureProperty from = source.GetTextureByIndex(sourceIndex);
    int32_t index = FindPropertyIndex(names.name, kShaderPropertyTexture);
    if (index < 0)
    {
        index = AddProperty(names.name, kShaderPropertyTexture, 1);
        if (index < 0)
            return;
    }
    // The offset is fixed before the companions are copied, since each new vector entry shifts the
    // texture's index.
    const int32_t offset = int32_t(Offset(m_Offsets[index]));
    ShaderTextureProperty texture = from;
    // The links in the copied record count within the source's vector range and mean nothing here,
    // so they are cleared and rebuilt one by one below.
    for (int32_t& companion : texture.companions)
        companion = -1;
    StoreTexture(offset, texture);
    for (int32_t which = 0; which < ShaderTextureProperty::kCompanionCount; ++which)
    {
        if (from.companions[which] < 0)
            continue;
        // Turns the source link into an entry index, and the result back into a link for this
        // sheet. Link 1 with source vectors starting at 4 reads entry 5; if the copy lands at
        // entry 7 and vectors here start at 7, the new link is 0.
        const int32_t copied = CopyVectorProperty(source, source.m_Boundaries[kShaderPropertyVector] + from.companions[which]);
        if (copied < 0)
            continue;
        texture = LoadTexture(offset);
        texture.companions[which] = copied - m_Boundaries[kShaderPropertyVector];
        StoreTexture(offset, texture);
    }
}

// Whole sheet.

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& source)
{
    // Without this, each array would be assigned from its own range.
    if (this == &source)
        return;
    // Offsets and companion links are relative to the sheet itself, so the arrays can be copied as
    // they are, with nothing to adjust. The hashes come along as last computed in the source.
    std::memcpy(m_Boundaries, source.m_Boundaries, sizeof(m_Boundaries));
    m_Names.assign(source.m_Names.begin(), source.m_Names.end());
    m_Offsets.assign(source.m_Offsets.begin(), source.m_Offsets.end());
    m_Values.assign(source.m_Values.begin(), source.m_Values.end());
    m_Hash = source.m_Hash;
    m_LayoutHash = source.m_LayoutHash;
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_Boundaries, 0, sizeof(m_Boundaries));
    m_Hash = 0;
    m_LayoutHash = 0;
    // Memory is kept only if all three arrays own theirs. Arrays borrowed from an image are let go
    // instead, so the cleared sheet no longer refers to it.
    if (keepMemory && m_Names.owns_data() && m_Offsets.owns_data() && m_Values.owns_data())
    {
        m_Names.clear();
        m_Offsets.clear();
        m_Values.clear();
        return;
    }
    m_Names.free_storage();
    m_Offsets.free_storage();
    m_Values.free_storage();
}

// Chains three hashes: names seed the offset words, and the result seeds the values. m_LayoutHash
// therefore covers names, offsets, counts and flag bits, and two sheets that differ in values
// alone share it. An empty sheet gets 0 for both.
uint32_t ShaderPropertySheet::ComputeHash()
{
    if (IsEmpty())
    {
        m_Hash = m_LayoutHash = 0;
        return 0;
    }
    const size_t count = size_t(GetEntryCount());
    const uint32_t namesHash = XXH32(m_Names.data(), 4 * count, kHashSeed);
    m_LayoutHash = XXH32(m_Offsets.data(), 4 * count, namesHash);
    m_Hash = XXH32(m_Values.data(), m_Values.size(), m_LayoutHash);
    return m_Hash;
}

size_t ShaderPropertySheet::GetSerializedSize() const
{
    // The fixed 36 bytes are seven four-byte boundaries and two four-byte hashes. A sheet with one
    // float and one vector takes 20 value bytes + 4 * (2 + 2) + 36 = 72.
    return m_Values.size() + 4 * (m_Names.size() + m_Offsets.size()) + 36;
}

// Writes boundaries, names, offset words, values and the two hashes, in that order. The
// destination has to hold GetSerializedSize() bytes. The hashes go out as stored, so ComputeHash
// has to run beforehand if they are to match the values.
void ShaderPropertySheet::WriteToBuffer(uint8_t* destination) const
{
    const size_t count = size_t(GetEntryCount());
    std::memcpy(destination, m_Boundaries, sizeof(m_Boundaries));
    destination += sizeof(m_Boundaries);
    if (count != 0)
    {
        std::memcpy(destination, m_Names.data(), 4 * count);
        std::memcpy(destination + 4 * count, m_Offsets.data(), 4 * count);
    }
    destination += 8 * count;
    if (!m_Values.empty())
        std::memcpy(destination, m_Values.data(), m_Values.size());
    destination += m_Values.size();
    Store(destination, m_Hash);
    Store(destination + 4, m_LayoutHash);
}

// Checks the whole image before taking anything from it; a rejected image leaves the sheet empty,
// because Clear has already run. The size has to be exact, since the value byte count is derived
// from it and the hashes are read from the last eight bytes. An aligned buffer is used in place
// and has to outlive the borrowed arrays.
bool ShaderPropertySheet::ReadFromBuffer(const uint8_t* buffer, size_t size)
{
    Clear(false);
    constexpr size_t kFixedBytes = sizeof(m_Boundaries) + 8;
    int32_t boundaries[kShaderPropertyTypeCount + 1];
    bool valid = buffer != nullptr && size >= kFixedBytes;
    if (valid)
    {
        std::memcpy(boundaries, buffer, sizeof(boundaries));
        // Boundaries that start at 0 and never fall also rule out a negative entry count.
        valid = boundaries[0] == 0;
        for (int32_t t = 0; valid && t < kShaderPropertyTypeCount; ++t)
            valid = boundaries[t] <= boundaries[t + 1];
    }
    const size_t count = valid ? size_t(boundaries[kShaderPropertyTypeCount]) : 0;
    // Dividing the space that is left avoids an overflow that multiplying a huge count could
    // cause. For 72 bytes, 36 / 8 allows up to 4 entries; with 2 entries, 72 - 36 - 16 = 20 value
    // bytes remain.
    valid = valid && count <= (size - kFixedBytes) / 8;
    const uint8_t* names = buffer + sizeof(m_Boundaries);
    const uint8_t* offsets = names + 4 * count;
    const uint8_t* values = offsets + 4 * count;
    const size_t valueBytes = valid ? size - kFixedBytes - 8 * count : 0;
    // Every entry's elements lie inside the value bytes.
    for (int32_t t = 0; valid && t < kShaderPropertyTypeCount; ++t)
        for (int32_t i = boundaries[t]; valid && i < boundaries[t + 1]; ++i)
        {
            const uint32_t word = Load<uint32_t>(offsets + 4 * size_t(i));
            valid = size_t(Offset(word)) + size_t(Count(word)) * kElementSizes[t] <= valueBytes;
        }
    if (!valid)
    {
        VZ_REPORT(kModeError, "Shader property sheet: the flat image of %zu bytes does not hold together.", size);
        return false;
    }
    std::memcpy(m_Boundaries, boundaries, sizeof(m_Boundaries));
    m_Hash = Load<uint32_t>(buffer + size - 8);
    m_LayoutHash = Load<uint32_t>(buffer + size - 4);
    // Names and offset words are accessed as 32-bit integers and need the alignment; the values
    // are read through Load, which does not.
    if (reinterpret_cast<uintptr_t>(buffer) % alignof(int32_t) != 0)
    {
        // A misaligned image cannot be read in place: the sheet takes a copy.
        m_Names.resize_uninitialized(count, true);
        m_Offsets.resize_uninitialized(count, true);
        m_Values.resize_uninitialized(valueBytes, true);
        if (count != 0)
        {
            std::memcpy(m_Names.data(), names, 4 * count);
            std::memcpy(m_Offsets.data(), offsets, 4 * count);
        }
        if (valueBytes != 0)
            std::memcpy(m_Values.data(), values, valueBytes);
        return true;
    }
    // The image's storage is borrowed: copied before the first write or growth.
    m_Names.AssignExternal(reinterpret_cast<int32_t*>(const_cast<uint8_t*>(names)), reinterpret_cast<int32_t*>(const_cast<uint8_t*>(offsets)));
    m_Offsets.AssignExternal(reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(offsets)), reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(values)));
    m_Values.AssignExternal(const_cast<uint8_t*>(values), const_cast<uint8_t*>(values) + valueBytes);
    return true;
}

// Pending properties.

DynamicPropertySheet::DynamicPropertySheet(MemLabelId label)
    : ShaderPropertySheet(label)
    , m_Pending(label)
{
}

// Returns a position in the pending list, which is not an entry index, or -1. Name and type both
// have to match.
int32_t DynamicPropertySheet::FindPendingProperty(int32_t name, int32_t type) const
{
    for (size_t i = 0; i < m_Pending.size(); ++i)
        if (m_Pending[i].name == name && m_Pending[i].type == type)
            return int32_t(i);
    return -1;
}

// Reserves value bytes for a property and returns their byte offset, so the caller can write the
// value right away. The entry itself appears after MergePendingProperties; until then name lookups
// in the sheet do not find it. The bytes are uninitialised. An existing property returns its
// offset with the size it already has, whatever count says.
int32_t DynamicPropertySheet::AddPendingProperty(int32_t name, int32_t type, uint32_t flags, int32_t count)
{
    if (type < kShaderPropertyFloat || type > kShaderPropertyMatrix || count < 1 || count > kMaxArraySize)
        return -1;
    if ((flags & kShaderPropertySetNoLookup) == 0)
    {
        const int32_t offset = FindPropertyOffset(name, type);
        if (offset >= 0)
            return offset;
    }
    // This search runs even with kShaderPropertySetNoLookup, so one name and type never gets two
    // pending records.
    const int32_t pending = FindPendingProperty(name, type);
    if (pending >= 0)
        return int32_t(Offset(m_Pending[pending].offsetWord));
    uint32_t offset;
    if (!GrowValueBytes(uint32_t(count) * GetShaderPropertyElementSize(type), offset))
        return -1;
    m_Pending.push_back(PendingProperty{type, name, offset | (uint32_t(count) << kCountShift)});
    return int32_t(offset);
}

// Turns the pending records into entries in one pass, where AddProperty would shift the arrays
// once per property. Value bytes do not move, so offsets handed out by AddPendingProperty stay
// valid, while entry indices may change.
void DynamicPropertySheet::MergePendingProperties()
{
    if (m_Pending.empty())
        return;
    int32_t added[kShaderPropertyTypeCount] = {};
    for (const PendingProperty& record : m_Pending)
        ++added[record.type];
    const size_t oldCount = size_t(GetEntryCount());
    const size_t newCount = oldCount + m_Pending.size();
    m_Names.resize_uninitialized(newCount, true);
    m_Offsets.resize_uninitialized(newCount, true);
    // Shift each range up by the records of the types before it, last range first.
    int32_t before[kShaderPropertyTypeCount + 1] = {};
    // before[t] is the distance range t has to move. Two pending floats and one vector give 0, 2,
    // 3: floats stay, vectors move by 2 and later types by 3.
    for (int32_t t = 0; t < kShaderPropertyTypeCount; ++t)
        before[t + 1] = before[t] + added[t];
    // Starting at the last range means each one moves into space already vacated; going forwards
    // would overwrite the next range before it was moved. A range can overlap its own target,
    // hence memmove.
    for (int32_t t = kShaderPropertyTypeCount - 1; t >= 0; --t)
    {
        const int32_t first = m_Boundaries[t];
        const size_t length = size_t(m_Boundaries[t + 1] - first);
        if (before[t] != 0 && length != 0)
        {
            std::memmove(m_Names.data() + first + before[t], m_Names.data() + first, 4 * length);
            std::memmove(m_Offsets.data() + first + before[t], m_Offsets.data() + first, 4 * length);
        }
    }
    // The pending records go to the ends of their ranges, in pending order.
    int32_t next[kShaderPropertyTypeCount];
    // Needs the old boundaries, so it has to come before the loop that raises them. With
    // boundaries 0, 3, 4 and two floats and one vector pending, floats go in from 3 + 0 = 3 and
    // the vector at 4 + 2 = 6; the boundaries then become 0, 5, 7.
    for (int32_t t = 0; t < kShaderPropertyTypeCount; ++t)
        next[t] = m_Boundaries[t + 1] + before[t];
    for (int32_t t = 0; t < kShaderPropertyTypeCount; ++t)
        m_Boundaries[t + 1] += before[t + 1];
    // Appending at the end of a range keeps the older entries' positions within it, so companion
    // links in texture records still point at the right vectors.
    for (const PendingProperty& record : m_Pending)
    {
        const int32_t index = next[record.type]++;
        m_Names[index] = record.name;
        m_Offsets[index] = record.offsetWord;
    }
    m_Pending.clear();
}
