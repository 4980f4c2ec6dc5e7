#pragma once
// The values, textures, buffers and samplers one GPU program reads, and the one packed byte layout
// every backend walks to fill constant buffers and bind resources.
//
// Packed buffer (little-endian, in this order):
//   global values: value entries, then the end marker 0x0000FFFF;
//   per constant buffer in list order: its value entries and the end marker (only the marker when
//     the buffer is bound whole by a property or is not filled from values);
//   textures: count n, then n bindings {bind index, sampler index, multisampled, TextureID};
//   buffers: pairs {buffer-parameter index, buffer ID}, ended by -1;
//   samplers: count m, then m records of 8 bytes;
//   constant buffers bound by property: count k, then k records {buffer index, buffer ID, offset, size}.
// A value entry is a header (element count << 16 | parameter index) followed by that many elements
// of 4 (scalars), 16 (vectors) or 64 bytes (matrices); elements a sheet lacks are zero.
#include <cstdint>
#include "Runtime/Core/Containers/SortedIntSet.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShaderPropertySheet;

enum ShaderParamType : int32_t
{
    kShaderParamFloat = 0,
    kShaderParamInt = 1,
    kShaderParamBool = 2,
    kShaderParamHalf = 3,
    kShaderParamShort = 4,
};

inline constexpr uint32_t kPackedValuesEndMarker = 0x0000FFFFu;

// One packed texture binding, as the backends receive it.
struct GfxTextureBinding
{
    int32_t bindIndex;
    int32_t samplerIndex;
    int32_t multisampled;
    TextureID texture;
};
static_assert(sizeof(GfxTextureBinding) == 16, "a packed texture binding is 16 bytes");

// One packed inline sampler: its state word and bind point.
struct GfxSamplerBinding
{
    uint32_t sampler;
    int32_t bindPoint;
};
static_assert(sizeof(GfxSamplerBinding) == 8, "a packed sampler is 8 bytes");

// A value recorded while packing that a recorded command list substitutes when it is replayed.
struct GpuProgramParameterPatch
{
    // Byte position of the value (patch base offset plus its position in the packed buffer).
    uint32_t position;
    int32_t name;
    // The texture ID or buffer ID packed now.
    int32_t value;
    int32_t kind;
    // Byte offset of the value in the sheet it was taken from, -1 when no sheet held it.
    int32_t sheetOffset;
};

class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        int32_t m_Name;
        int32_t m_Index;
        int32_t m_ArraySize;
        int32_t m_Type;
        uint8_t m_RowCount;
        uint8_t m_ColCount;
        uint8_t m_IsMatrix;
    };
    struct TextureParameter
    {
        int32_t m_Name;
        int32_t m_Index;
        int32_t m_SamplerIndex;
        uint8_t m_MultiSampled;
        int32_t m_Dim;
    };
    struct UAVParameter
    {
        int32_t m_Name;
        int32_t m_Index;
        int32_t m_OriginalIndex;
    };
    struct BufferBinding
    {
        int32_t m_Name;
        int32_t m_Index;
        int32_t m_Values[2];
    };
    typedef GfxSamplerBinding SamplerParameter;
    struct StructMember
    {
        int32_t m_Name;
        int32_t m_Offset;
        int32_t m_Type;
        uint8_t m_RowCount;
        uint8_t m_ColCount;
    };
    // An array of structures inside a constant buffer: where element 0 starts, the distance
    // between elements, the element count and the members (offsets relative to the start).
    struct StructParameter
    {
        int32_t m_Name = -1;
        int32_t m_Offset = 0;
        int32_t m_Stride = 0;
        int32_t m_ArraySize = 0;
        dynamic_array<StructMember> m_Members;
    };
    struct ConstantBuffer
    {
        int32_t m_Name = -1;
        dynamic_array<ValueParameter> m_ValueParams;
        dynamic_array<StructParameter> m_StructParams;
        int32_t m_Size = 0;
        // Not 0: the buffer is not filled from values (2: never; any value when packing from two sheets).
        int32_t m_Kind = 0;
        int32_t m_ScalarCount = 0;
        int32_t m_VectorCount = 0;
        int32_t m_MatrixCount = 0;
        int32_t m_BindIndex = -1;

        // Size in the high 32 bits, name in the low 32 bits.
        uint64_t GetKey() const { return (uint64_t(uint32_t(m_Size)) << 32) | uint32_t(m_Name); }
    };
    struct BuiltinMatrixSlot
    {
        int32_t m_Offset = -1;
        uint16_t m_RowCount = 0;
        uint16_t m_ColCount = 0;
        uint64_t m_ConstantBufferKey = 0;
        int32_t m_ConstantBufferIndex = -1;
        uint8_t m_Flag = 0;
        // The program declares the matrix as an array of four-component vectors.
        bool m_Vectorized = false;
    };

    GpuProgramParameters();

    // Adding parameters; name texts are interned. constantBuffer -1 is the global list; structIndex
    // other than -1 adds a member of that struct of the buffer. usedNames, when given, collects the
    // ordinary property names the program reads. A vectorized matrix is declared as an array of
    // four-component vectors (flag bit 1 of its record).
    void AddVectorParam(const char* name, int32_t offset, int32_t arraySize, int32_t type, int32_t dimension, int32_t constantBuffer,
                        int32_t structIndex, SortedIntSet* usedNames);
    void AddMatrixParam(const char* name, int32_t offset, int32_t arraySize, int32_t type, int32_t rowCount, int32_t colCount, int32_t constantBuffer,
                        int32_t structIndex, SortedIntSet* usedNames, bool vectorized = false);
    void AddValueParam(const char* name, int32_t offset, int32_t arraySize, int32_t type, int32_t rowCount, int32_t colCount, bool isMatrix,
                       int32_t constantBuffer, int32_t structIndex, SortedIntSet* usedNames, bool vectorized = false);
    void AddTextureParam(const char* name, int32_t bindIndex, int32_t samplerIndex, bool multisampled, int32_t dimension, SortedIntSet* usedNames);
    void AddUAVParam(const char* name, int32_t bindIndex, int32_t originalIndex, SortedIntSet* usedNames);
    void AddBufferParam(const char* name, int32_t bindIndex, int32_t value0, int32_t value1, SortedIntSet* usedNames);
    void AddSamplerParam(uint32_t sampler, int32_t bindPoint);
    // Appends a constant buffer and answers its index.
    int32_t AddConstantBuffer(const char* name, int32_t size, int32_t bindIndex, int32_t kind);
    // The structs of a constant buffer (null for an index outside the list), and the index of one
    // by its interned name (-1 when absent); AddStruct appends one and answers its index.
    dynamic_array<StructParameter>* GetStructs(int32_t constantBuffer);
    int32_t FindStruct(int32_t constantBuffer, int32_t name) const;
    int32_t AddStruct(int32_t constantBuffer, const char* name, int32_t offset, int32_t stride, int32_t arraySize);

    // Sorts and counts the values and stores the packed size, an upper bound of what either
    // packing writes.
    void CalculateBufferSize();
    uint32_t GetBufferSize() const { return m_BufferSize; }

    // Appends the packed values from one sheet to output; patches as for PrepareValuesFromSheets.
    void PrepareValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& output, dynamic_array<GpuProgramParameterPatch>* patches = nullptr,
                       uint32_t patchBaseOffset = 0, bool* outNeedsResolve = nullptr) const;
    // The same from a local sheet with a global one as fallback. With a patch list, every texture
    // value of a deferred kind (1, 2 or 4: the extra integer its texture reports) is recorded for a
    // recorded command list to substitute on replay; kind 4 also sets outNeedsResolve.
    void PrepareValuesFromSheets(const ShaderPropertySheet& local, const ShaderPropertySheet& global, dynamic_array<uint8_t>& output,
                                 dynamic_array<GpuProgramParameterPatch>* patches, uint32_t patchBaseOffset, bool* outNeedsResolve) const;

    int32_t GetScalarCount() const { return m_ScalarCount; }
    int32_t GetVectorCount() const { return m_VectorCount; }
    int32_t GetMatrixCount() const { return m_MatrixCount; }
    const dynamic_array<ValueParameter>& GetValueParams() const { return m_ValueParams; }
    const dynamic_array<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const dynamic_array<UAVParameter>& GetUAVParams() const { return m_UAVParams; }
    const dynamic_array<BufferBinding>& GetBufferParams() const { return m_BufferParams; }
    const dynamic_array<SamplerParameter>& GetSamplerParams() const { return m_SamplerParams; }
    const dynamic_array<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const BuiltinMatrixSlot& GetBuiltinMatrixSlot(int32_t index) const { return m_BuiltinMatrices[index]; }

private:
    struct Lookup;
    void Pack(const Lookup& lookup, dynamic_array<uint8_t>& output) const;

    int32_t m_ScalarCount = 0;
    int32_t m_VectorCount = 0;
    int32_t m_MatrixCount = 0;
    uint32_t m_BufferSize = 0;
    bool m_SizeCalculated = false;
    dynamic_array<ValueParameter> m_ValueParams;
    dynamic_array<TextureParameter> m_TextureParams;
    dynamic_array<UAVParameter> m_UAVParams;
    dynamic_array<BufferBinding> m_BufferParams;
    dynamic_array<SamplerParameter> m_SamplerParams;
    dynamic_array<ConstantBuffer> m_ConstantBuffers;
    BuiltinMatrixSlot m_BuiltinMatrices[kBuiltinObjectMatrixCount];
};

class GfxDevice;

// The backend side: read a texture or sampler block, bind it through the device (no call for a
// count of 0) and answer the position past the block.
const uint8_t* ApplyPackedTextures(const uint8_t* block, GfxDevice& device, int32_t stage);
const uint8_t* ApplyPackedSamplers(const uint8_t* block, GfxDevice& device, int32_t stage);
