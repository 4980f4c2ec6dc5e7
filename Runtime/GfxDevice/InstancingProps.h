#pragma once
// The instanced properties of one shader pass and the two fills that write a batch of instances
// into instanced constant-buffer data: element i of every per-instance array belongs to instance i
// of the draw. The layout lists which name sits at which offset and stride of which buffer, in
// which data type; the batcher (InstancingBatcher.h) builds it from the pass's GPU programs, sizes
// and allocates the buffers and draws. The fills neither allocate nor upload.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class GpuProgramParameters;
class ShaderPropertySheet;

// The sixteen built-in instanced properties by index.
enum BuiltinInstancedProp : uint8_t
{
    kInstancedRenderingLayer = 0,
    kInstancedLODFade = 1,
    kInstancedSpriteFlip = 2,
    kInstancedSpriteColor = 3,
    kInstancedSHAr = 4,
    kInstancedSHBr = 7,
    kInstancedSHC = 10,
    kInstancedProbesOcclusion = 11,
    kInstancedLightmapST = 12,
    kInstancedDynamicLightmapST = 13,
    kInstancedObjectToWorld = 14,
    kInstancedWorldToObject = 15,
    kBuiltinInstancedPropCount = 16,
    kNotBuiltinInstancedProp = 0xFF,
};

// Base kinds (low 4 bits of a type) and shapes (high 4 bits).
enum InstancedPropKind : uint8_t
{
    kInstancedKindFloat = 0,
    kInstancedKindHalf = 1,
    kInstancedKindInt = 2,
};
enum InstancedPropShape : uint8_t
{
    kInstancedShapeScalar = 0,
    kInstancedShapeVector = 1,
    kInstancedShapeMatrix = 2,
};

// One instanced property. For a built-in the name is the built-in's plain name.
struct InstancedPropInfo
{
    int32_t name;
    uint8_t bufferIndex;
    uint8_t builtinIndex;
    uint8_t type;
    uint8_t componentCount;
    uint16_t offset;
    uint16_t stride;

    uint8_t Kind() const { return type & 0x0F; }
    uint8_t Shape() const { return type >> 4; }
    // 4 bytes for floats and integers, 2 for halves.
    uint32_t ElementSize() const { return Kind() == kInstancedKindHalf ? 2u : 4u; }
    // Where its data ends in the buffer for instance 0.
    uint32_t End() const { return uint32_t(offset) + ElementSize() * componentCount; }
};
static_assert(sizeof(InstancedPropInfo) == 12, "an instanced property is 12 bytes");

// One row of the built-in table; the ids are interned on first use.
struct BuiltinInstancedPropRow
{
    const char* plainName;
    const char* arrayName;
    const char* typeName;
    // 0: not the first row of a group; n: this row and the next n - 1 form a group.
    int32_t groupSize;
    int32_t plainID;
    int32_t arrayID;
};
const BuiltinInstancedPropRow& GetBuiltinInstancedProp(int32_t index);

// What the render-node fill and the batcher read of the frame's render nodes. The render-node
// array implements it; node indices are those the batch entries carry.
class InstancedRenderNodes
{
public:
    virtual ~InstancedRenderNodes() = default;
    virtual const Matrix4x4f& GetWorldMatrix(uint32_t node) const = 0;
    // Bit 2: odd negative scale.
    virtual uint32_t GetTransformType(uint32_t node) const = 0;
    virtual uint32_t GetRenderingLayerMask(uint32_t node) const = 0;
    // The packed 16-bit fade and its mode (3: negative fade).
    virtual void GetLODFade(uint32_t node, uint16_t& outFade, uint8_t& outMode) const = 0;
    // The renderer's custom sheet for a material slot (null for none) and its layout key (0 for none).
    virtual const ShaderPropertySheet* GetCustomProperties(uint32_t node, uint32_t materialSlot, uint32_t& outKey) const = 0;
    // The draw-split value: instances with different values never share a draw.
    virtual uint32_t GetDrawSplit(uint32_t node) const = 0;
    virtual bool IsSpriteRenderer(uint32_t node) const = 0;
    // Sprite renderers only: the colour and the two flip flags (0 or 1).
    virtual void GetSpriteData(uint32_t node, ColorRGBAf& outColor, uint8_t& outFlipX, uint8_t& outFlipY) const = 0;
    virtual int32_t GetRendererInstanceID(uint32_t node) const = 0;
};

// A 16-byte batch entry. An instance's first entry holds the render-node index and the material
// slot (or sub-mesh) index; further entries hold float4 values (probe coefficients, occlusion,
// lightmap scale-offsets).
union InstancedBatchEntry
{
    uint32_t words[4];
    float values[4];
};
static_assert(sizeof(InstancedBatchEntry) == 16, "a batch entry is 16 bytes");

// Input of the render-node fill.
struct InstancedNodeData
{
    uint32_t noMergeMask = 0;
    const InstancedBatchEntry* entries = nullptr;
    uint32_t entriesPerInstance = 1;
    uint32_t shIndex = 0;
    uint32_t occlusionIndex = 0;
    uint32_t lightmapIndex = 0;
    const InstancedRenderNodes* nodes = nullptr;
};

// Input of the array fill; holds one reference on its sheet.
class InstancedDrawProperties
{
public:
    // The plain form: no sheet, the default probe coefficients, no index list.
    InstancedDrawProperties();
    // Missing probe values take the defaults; a given occlusion forces the channel to -1.
    InstancedDrawProperties(ShaderPropertySheet* sheet, const Vector4f* firstThreeSH, const Vector4f* lastFourSH, const Vector4f* occlusion,
                            int32_t occlusionChannel, int32_t matrixIndexCount, const uint32_t* matrixIndices);
    InstancedDrawProperties(const InstancedDrawProperties& other);
    InstancedDrawProperties& operator=(const InstancedDrawProperties& other);
    ~InstancedDrawProperties();

    uint32_t noMergeMask = 0x1004;
    ShaderPropertySheet* properties = nullptr;
    Vector4f sh[7];
    Vector4f occlusion;
    // Bit 0: the first three coefficients given; bit 1: the last four; bit 2: the occlusion.
    uint8_t givenFlags = 0;
    int32_t occlusionChannel = 0;
    int32_t matrixIndexCount = -1;
    const uint32_t* matrixIndices = nullptr;
};

// Where a value for an instanced property comes from: the custom sheet, the material sheet or neither.
enum InstancedValueSource
{
    kInstancedFromCustom = 0,
    kInstancedFromMaterial = 1,
    kInstancedFromNowhere = 2,
};
struct InstancedValueLocation
{
    InstancedValueSource source = kInstancedFromNowhere;
    int32_t entry = -1;
    uint32_t offset = 0;
};
InstancedValueLocation FindInstancedPropertyValue(int32_t name, int32_t valueType, const ShaderPropertySheet* custom,
                                                  const ShaderPropertySheet& material);

// A layout as the fills read it: the properties in (buffer, offset) order and the merged-group mask.
struct InstancedLayoutView
{
    const InstancedPropInfo* properties = nullptr;
    size_t count = 0;
    uint32_t mergedGroupMask = 0;
};

// The two fills: instances first .. first + count - 1 into elements 0 .. count - 1 of every
// property's array, buffers indexed by the properties' buffer index.
void FillInstancesFromRenderNodes(const InstancedLayoutView& layout, uint8_t* const* buffers, uint32_t first, uint32_t count,
                                  const ShaderPropertySheet& material, const InstancedNodeData& data);
void FillInstancesFromPropertyArrays(const InstancedLayoutView& layout, uint8_t* const* buffers, uint32_t first, uint32_t count,
                                     const ShaderPropertySheet& material, const InstancedDrawProperties& data);

// The instanced layout of one shader pass, and what the batcher derives from it.
class InstancingProps
{
public:
    static constexpr uint32_t kNotInstanced = 0xFFFFFFFFu;
    // Kinds in the name list besides the shapes.
    static constexpr int32_t kKindNotInstanced = 3;

    InstancingProps();
    void Clear();

    // The layout. AddProperty: data type 0 float, 1 and 5 integer, 3 half; null for any other type
    // or an entry already at the same buffer and offset.
    InstancedPropInfo* AddProperty(int32_t name, int32_t bufferIndex, int32_t dataType, int32_t rows, int32_t columns, int32_t stride,
                                   int32_t offset);
    void DetectBuiltinGroups();
    const dynamic_array<InstancedPropInfo>& GetProperties() const { return m_Properties; }
    uint32_t GetMergedGroupMask() const { return m_MergedGroupMask; }

    // Builds the props of a pass from its six stages' parameters (null for absent stages).
    void Initialize(const GpuProgramParameters* const* stages);
    void InitializeFromParams(const GpuProgramParameters* const* stages, int32_t count);

    InstancedLayoutView GetLayout() const { return {m_Properties.data(), m_Properties.size(), m_MergedGroupMask}; }

    // Not instanced: maximum -1. A maximum of 0 (arrays leaving no room for one instance) is
    // instanced but cannot be drawn so.
    bool IsInstanced() const { return m_MaxInstances != kNotInstanced; }
    bool CanDrawInstanced() const { return IsInstanced() && m_MaxInstances != 0; }
    bool IsConstantBufferMode() const { return m_ConstantBufferMode; }
    uint32_t GetMaxInstances() const { return m_MaxInstances; }
    uint32_t GetBuiltinMask() const { return m_BuiltinMask; }
    const dynamic_array<uint64_t>& GetBufferKeys() const { return m_BufferKeys; }
    const dynamic_array<uint32_t>& GetLastProperties() const { return m_LastProperties; }
    // Sorted (name, kind) pairs: shapes 0-2 for instanced properties, 3 for other value parameters.
    const dynamic_array<uint64_t>& GetNames() const { return m_Names; }
    // Kind of a name, -1 when absent.
    int32_t FindNameKind(int32_t name) const;

    bool CanInstancePropertyBlock(const ShaderPropertySheet& block) const;
    // The instances of entryCount batch entries; the entries per instance and the positions of the
    // probe, occlusion and lightmap groups within an instance's entries.
    uint32_t GetEntriesPerInstance(uint32_t entryCount, uint32_t& outPerInstance, uint32_t& outSHIndex, uint32_t& outOcclusionIndex,
                                   uint32_t& outLightmapIndex) const;

    // The temporary buffers of one chunk of n instances: switches the device to their sizes (in
    // constant-buffer mode) and allocates them. The keys in effect stay for the next chunk.
    struct ChunkBuffers
    {
        static constexpr int32_t kMaxBuffers = 8;
        int32_t count = 0;
        void* blocks[kMaxBuffers] = {};
        uint64_t keys[kMaxBuffers] = {};
        uint32_t usedSizes[kMaxBuffers] = {};
    };
    void PrepareConstantBuffers(GfxDevice& device, uint32_t instances, ChunkBuffers& out);
    // Back to the declared keys with instance count 0, after the last chunk of a batch.
    void RestoreConstantBuffers(GfxDevice& device);
    // Prepares and fills buffers for the maximum count at once; false outside constant-buffer mode.
    bool PrepareWarmup(GfxDevice& device);

    void FillFromRenderNodes(uint8_t* const* buffers, uint32_t first, uint32_t count, const ShaderPropertySheet& material,
                             const InstancedNodeData& data) const
    {
        FillInstancesFromRenderNodes(GetLayout(), buffers, first, count, material, data);
    }
    void FillFromPropertyArrays(uint8_t* const* buffers, uint32_t first, uint32_t count, const ShaderPropertySheet& material,
                                const InstancedDrawProperties& data) const
    {
        FillInstancesFromPropertyArrays(GetLayout(), buffers, first, count, material, data);
    }

    // The material sheet whose values instances fall back to, set by the owner; null reads as empty.
    ShaderPropertySheet* m_PropertySource = nullptr;

private:
    void AddName(int32_t name, int32_t kind);
    int32_t AddBufferKey(uint64_t key);
    void FindBufferExtents();

    dynamic_array<InstancedPropInfo> m_Properties;
    uint32_t m_MergedGroupMask = 0;
    bool m_ConstantBufferMode = false;
    uint32_t m_MaxInstances = kNotInstanced;
    uint32_t m_BuiltinMask = 0;
    dynamic_array<uint64_t> m_Names;
    dynamic_array<uint64_t> m_BufferKeys;
    dynamic_array<uint64_t> m_CurrentKeys;
    dynamic_array<uint32_t> m_LastProperties;
};
