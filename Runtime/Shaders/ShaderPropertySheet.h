#pragma once
// The typed store of shader property values: a material's values, the global values of the pass
// context, a shader's defaults. Entries are keyed by property-name identifiers and grouped by value
// type (floats, vectors, matrices, textures, constant buffers, buffers, in that order); entry i
// belongs to type t when boundary[t] <= i < boundary[t + 1]. Values of every type share one
// append-only byte buffer, so an entry's value offset never changes while the sheet lives.
//
// Offset word of an entry: bits 0-19 the value's byte offset, bits 20-29 the element count (at
// most 1023), bit 30 the colour flag (stored linear, read back in gamma space when the active
// colour space is linear), bit 31 the companion flag (a texture's _ST, _TexelSize or _HDR vector).
//
// A sheet carries no lock: one thread writes it at a time. The threaded device carries it across
// as the flat image of WriteToBuffer.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/SharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

enum ShaderPropertyType : int32_t
{
    kShaderPropertyFloat = 0,
    kShaderPropertyVector = 1,
    kShaderPropertyMatrix = 2,
    kShaderPropertyTexture = 3,
    kShaderPropertyConstantBuffer = 4,
    kShaderPropertyBuffer = 5,
    kShaderPropertyTypeCount = 6,
};

// Flags of the setters: bit 0 asks for the colour flag, bit 1 adds without looking up.
enum ShaderPropertySetFlags : uint32_t
{
    kShaderPropertySetColor = 1,
    kShaderPropertySetNoLookup = 2,
};

namespace ShaderPropertyOffsetWord
{
inline constexpr uint32_t kOffsetMask = 0xFFFFF;
inline constexpr uint32_t kCountShift = 20;
inline constexpr uint32_t kCountMask = 0x3FF;
inline constexpr uint32_t kColorBit = 1u << 30;
inline constexpr uint32_t kCompanionBit = 1u << 31;
inline constexpr uint32_t kMaxValueBytes = kOffsetMask + 1;
inline constexpr int32_t kMaxArraySize = 1023;

constexpr uint32_t Offset(uint32_t word)
{
    return word & kOffsetMask;
}
constexpr int32_t Count(uint32_t word)
{
    return int32_t((word >> kCountShift) & kCountMask);
}
}

// Bytes of one element of each type.
uint32_t GetShaderPropertyElementSize(int32_t type);

// The value of a texture entry.
struct ShaderTextureProperty
{
    enum Companion
    {
        kScaleOffset = 0,
        kTexelSize = 1,
        kHDR = 2,
        kCompanionCount = 3,
    };
    int32_t textureID = 0;
    int32_t dimension = 0;
    // 1 accepts any dimension.
    int32_t acceptedDimension = 1;
    int32_t extra = 0;
    int32_t multisampled = 0;
    // Name of the default texture the shader names, -1 for none.
    int32_t defaultTextureName = -1;
    // The companions' indices counted from the start of the vector range, -1 until they exist.
    int32_t companions[kCompanionCount] = {-1, -1, -1};

    // Stores the texture and its dimension, then the value and the flag (set when flag is 1); a
    // dimension the slot does not accept is reported with the property's name and stored all the
    // same.
    void SetTexture(int32_t texture, int32_t textureDimension, int32_t value, int32_t flag, const char* propertyName);
};
static_assert(sizeof(ShaderTextureProperty) == 36, "a texture value is 36 bytes");

// A texture's name and its companions' names, -1 where the caller has not resolved them.
struct TexturePropertyNames
{
    int32_t name = -1;
    int32_t companions[ShaderTextureProperty::kCompanionCount] = {-1, -1, -1};

    TexturePropertyNames() = default;
    explicit TexturePropertyNames(int32_t textureName)
        : name(textureName)
    {
    }
};

struct ShaderConstantBufferValue
{
    int32_t handle = 0;
    int32_t offset = 0;
    int32_t size = 0;
};
static_assert(sizeof(ShaderConstantBufferValue) == 12, "a constant-buffer value is 12 bytes");

// A default texture a shader declares for a property.
struct ShaderDefaultTextureDescription
{
    int32_t dimension = 2;
    int32_t defaultTextureName = -1;
};

// A prepared texture binding for SetTextureFromInfo.
struct ShaderTextureBindingInfo
{
    TextureID textureID;
    int32_t dimension = 0;
    int32_t extra = 0;
    bool multisampled = false;
    Vector4f texelSize{1, 1, 1, 1};
    Vector4f hdr{1, 1, 0, 0};
};

class ShaderPropertySheet : public ThreadSharedObject<ShaderPropertySheet, SharedObjectFactory<ShaderPropertySheet>>
{
public:
    explicit ShaderPropertySheet(MemLabelId label = kMemShader);
    ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source);
    ~ShaderPropertySheet() override;

    virtual bool HasPendingProperties() const { return false; }

    // Lookup and growth. Entry indices are into the name and offset arrays.
    int32_t FindPropertyIndex(int32_t name, int32_t type) const
    {
        if (type < 0 || type >= kShaderPropertyTypeCount)
            return -1;
        const int32_t* names = m_Names.data();
        for (int32_t i = m_Boundaries[type], end = m_Boundaries[type + 1]; i < end; ++i)
            if (names[i] == name)
                return i;
        return -1;
    }
    // The value's byte offset, or -1.
    int32_t FindPropertyOffset(int32_t name, int32_t type) const;
    bool HasProperty(int32_t name) const;
    // Appends an entry at the end of the type's range; -1 (and an error) when the count is outside
    // 1..1023 or the value bytes would outgrow the 20-bit offsets.
    int32_t AddProperty(int32_t name, int32_t type, int32_t count);
    int32_t FindOrAddProperty(int32_t name, int32_t type, int32_t count, uint32_t flags);
    void ReserveProperties(size_t count);
    void ReserveValueBytes(size_t count);

    // Single values; each answers the entry index (-1 when nothing was stored).
    int32_t SetFloat(int32_t name, uint32_t flags, float value);
    int32_t SetVector(int32_t name, const Vector4f& value, uint32_t flags);
    int32_t SetMatrix(int32_t name, const Matrix4x4f& value, uint32_t flags);
    int32_t SetBuffer(int32_t name, int32_t handle, uint32_t flags);
    int32_t SetVectorComponent(int32_t name, int32_t component, const Vector4f& defaultValue, uint32_t flags, float value);
    int32_t SetConstantBuffer(int32_t name, int32_t handle, int32_t offset, int32_t size, uint32_t flags);
    // count elements of a float, vector or matrix array; null data zero-fills.
    int32_t SetArrayProperty(int32_t name, int32_t type, const void* data, int32_t count);

    // Reading by entry index.
    float GetFloatByIndex(int32_t index) const;
    Vector4f GetVectorByIndex(int32_t index) const;
    // The vector at an index relative to the vector range; (1, 1, 0, 0) when it is negative.
    Vector4f GetScaleOffsetByIndex(int32_t vectorIndex) const;
    dynamic_array<Matrix4x4f> GetMatrixArray(int32_t name) const;

    // Textures; the value-offset answers are byte offsets of the 36-byte values.
    int32_t FindOrAddTexture(const TexturePropertyNames& names);
    int32_t AddTextureProperty(const TexturePropertyNames& names, const ShaderDefaultTextureDescription* defaultDescription);
    void SetTextureScaleOffset(const TexturePropertyNames& names, float scaleX, float scaleY, float offsetX, float offsetY);
    void SetTextureFromInfo(const TexturePropertyNames& names, const ShaderTextureBindingInfo* info);
    void SetTextureWithSize(const TexturePropertyNames& names, TextureID texture, int32_t width, int32_t height, float texelWidth, float texelHeight);
    void SetTextureByID(int32_t name, TextureID texture, int32_t dimension, int32_t extra);
    void SetTextureRaw(const TexturePropertyNames& names, const ShaderTextureProperty& value);
    void ForgetTexture(TextureID texture);
    void CopyTextureProperty(const TexturePropertyNames& names, const ShaderPropertySheet& source);
    // Copies a vector entry of another sheet with its colour and companion flags; the entry index here.
    int32_t CopyVectorProperty(const ShaderPropertySheet& source, int32_t sourceIndex);
    ShaderTextureProperty GetTextureByIndex(int32_t index) const;

    // Whole sheet.
    void CopyFrom(const ShaderPropertySheet& source);
    void Clear(bool keepMemory);
    uint32_t ComputeHash();
    uint32_t GetHash() const { return m_Hash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }

    // The flat image: boundaries, names, offset words, value bytes, full hash, layout hash.
    size_t GetSerializedSize() const;
    void WriteToBuffer(uint8_t* destination) const;
    // Points the arrays at the buffer's parts (not owned); false (and an error) for an image that
    // does not hold together, leaving the sheet empty.
    bool ReadFromBuffer(const uint8_t* buffer, size_t size);

    // Raw access for packing and instancing.
    int32_t GetBoundary(int32_t type) const { return m_Boundaries[type]; }
    int32_t GetEntryCount() const { return m_Boundaries[kShaderPropertyTypeCount]; }
    bool IsEmpty() const { return GetEntryCount() == 0; }
    int32_t GetName(int32_t index) const { return m_Names[index]; }
    uint32_t GetOffsetWord(int32_t index) const { return m_Offsets[index]; }
    const uint8_t* GetValueBytes() const { return m_Values.data(); }
    size_t GetValueByteCount() const { return m_Values.size(); }

protected:
    // Borrowed storage (a flat image read in place) is copied before anything is written.
    void OwnStorage();
    uint8_t* MutableValues()
    {
        OwnStorage();
        return m_Values.data();
    }
    uint32_t& MutableOffsetWord(int32_t index)
    {
        OwnStorage();
        return m_Offsets[index];
    }
    // Value bytes of the entry; the pointer is valid until the value buffer grows.
    uint8_t* ValueAt(int32_t index) { return MutableValues() + ShaderPropertyOffsetWord::Offset(m_Offsets[index]); }
    const uint8_t* ValueAt(int32_t index) const { return m_Values.data() + ShaderPropertyOffsetWord::Offset(m_Offsets[index]); }
    // Grows the value bytes by size; false (and an error) when they would outgrow the offsets.
    bool GrowValueBytes(uint32_t size, uint32_t& outOffset);

    int32_t m_Boundaries[kShaderPropertyTypeCount + 1] = {};
    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Offsets;
    dynamic_array<uint8_t> m_Values;
    uint32_t m_Hash = 0;
    uint32_t m_LayoutHash = 0;

private:
    int32_t SetTypedValue(int32_t name, int32_t type, const void* value, uint32_t flags);
    void WriteCompanion(int32_t textureOffset, const TexturePropertyNames& names, int32_t which, const Vector4f& value);
    void WriteEmptyTexture(int32_t textureOffset, const TexturePropertyNames& names);
    ShaderTextureProperty LoadTexture(int32_t offset) const;
    void StoreTexture(int32_t offset, const ShaderTextureProperty& value);
};

// A sheet whose float, vector and matrix entries can be added without sorting them in: pending
// records keep their value bytes reserved until MergePendingProperties places them.
class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    struct PendingProperty
    {
        int32_t type;
        int32_t name;
        uint32_t offsetWord;
    };

    explicit DynamicPropertySheet(MemLabelId label = kMemShader);

    bool HasPendingProperties() const override { return !m_Pending.empty(); }
    // The value offset of the entry, found in the sorted ranges (unless flags bit 1 is set) or among
    // the pending records, else reserved as a new pending record; -1 for types other than 0-2.
    int32_t AddPendingProperty(int32_t name, int32_t type, uint32_t flags, int32_t count);
    int32_t FindPendingProperty(int32_t name, int32_t type) const;
    void MergePendingProperties();
    // The pending value's bytes.
    uint8_t* GetPendingValue(int32_t pendingIndex) { return m_Values.data() + ShaderPropertyOffsetWord::Offset(m_Pending[pendingIndex].offsetWord); }

private:
    dynamic_array<PendingProperty> m_Pending;
};
