/*
 * Builds parameter lists and property sheets by hand, packs them and compares the result word by
 * word with the expected layout, so a change of order, count or terminator shows up as a different
 * vector. Most tests take the same path: add parameters, call CalculateBufferSize, fill a sheet,
 * pack, then compare through Words. CalculateBufferSize has to come after the last added parameter
 * and before packing, because it sorts the values whose positions end up in the entry headers. A
 * randomized test holds both ways of packing to the calculated size, and the last test feeds a
 * handwritten block to the functions that bind packed data to a device.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Parameters and sheets are matched by interned index, so a test must look its names up here to
// address the same property that an Add call registered by text.
int32_t Name(const char* text)
{
    return FastPropertyName(text).index;
}

// Copies the bytes in host order, so the expected words hold on a little-endian machine, as the
// layout demands. The division drops up to three trailing bytes; packed output is made of whole
// words, so nothing is lost.
std::vector<uint32_t> Words(const dynamic_array<uint8_t>& bytes)
{
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Compares floats by exact bit pattern, which lets them stand in the same vector as headers and
// counts; 1.0f becomes 0x3F800000.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

const uint32_t kEnd = kPackedValuesEndMarker;
// The -1 that ends the buffer pairs, as it appears in an unsigned word. It is present even when no
// buffer was packed.
const uint32_t kNone = 0xFFFFFFFFu;

// Turns constant buffers on for SetConstantBuffer.
struct ConstantBufferCaps
{
    // The initializer reads the old setting before the body overwrites it; the capabilities are
    // global, so the value has to be kept for the tests that run later.
    ConstantBufferCaps()
        : saved(GetGraphicsCaps().hasConstantBuffers)
    {
        GetGraphicsCaps().hasConstantBuffers = true;
    }
    // Runs on every way out of the test, including the early return of a failed ASSERT, so the
    // changed setting does not leak into other tests.
    ~ConstantBufferCaps() { GetGraphicsCaps().hasConstantBuffers = saved; }
    bool saved;
};
}

TEST(GpuProgramParameters, EmptySheetWithOneConstantBufferPacksTo24Bytes)
{
    GpuProgramParameters parameters;
    parameters.AddConstantBuffer("PerMaterialValues", 64, 0, 0);
    parameters.AddVectorParam("_Color", 0, 0, kShaderParamFloat, 4, 0, -1, nullptr);
    parameters.CalculateBufferSize();
    ShaderPropertySheet sheet;
    dynamic_array<uint8_t> output;
    parameters.PrepareValues(sheet, output);
    EXPECT_EQ(24u, output.size());
    // _Color is declared but no sheet holds it, so it gets no entry at all rather than a zeroed
    // one. What remains is the global marker, the buffer's marker, texture count 0, the -1 that
    // ends the buffers, sampler count 0 and bound-buffer count 0: 6 words, 24 bytes.
    EXPECT_EQ((std::vector<uint32_t>{kEnd, kEnd, 0, kNone, 0, 0}), Words(output));
}

TEST(GpuProgramParameters, ArrayTakesTheProvidedElementsAndZerosTheRest)
{
    GpuProgramParameters parameters;
    parameters.AddVectorParam("_Weights", 0, 4, kShaderParamFloat, 1, -1, -1, nullptr);
    parameters.CalculateBufferSize();
    ShaderPropertySheet sheet;
    const float values[2] = {0.25f, 0.5f};
    sheet.SetArrayProperty(Name("_Weights"), kShaderPropertyFloat, values, 2);
    dynamic_array<uint8_t> output;
    parameters.PrepareValues(sheet, output);
    // The header carries the declared count of 4, not the 2 elements the sheet supplied, so a
    // reader can step over the entry without knowing the sheet. The two zeros after 0.5 are the
    // padding.
    EXPECT_EQ((std::vector<uint32_t>{4u << 16 | 0, FloatBits(0.25f), FloatBits(0.5f), 0, 0, kEnd, 0, kNone, 0, 0}), Words(output));
}

TEST(GpuProgramParameters, ValuesAreGroupedScalarsVectorsMatricesAndIndexedAfterSorting)
{
    GpuProgramParameters parameters;
    // Added in the reverse of the packed order, so the checks below pass only if
    // CalculateBufferSize really sorts.
    parameters.AddMatrixParam("_Mat", 0, 0, kShaderParamFloat, 4, 4, -1, -1, nullptr);
    parameters.AddVectorParam("_Vec", 64, 0, kShaderParamFloat, 4, -1, -1, nullptr);
    parameters.AddVectorParam("_Scalar", 80, 0, kShaderParamFloat, 1, -1, -1, nullptr);
    parameters.AddVectorParam("_Missing", 84, 0, kShaderParamFloat, 2, -1, -1, nullptr);
    parameters.CalculateBufferSize();
    EXPECT_EQ(1, parameters.GetScalarCount());
    // _Missing has two components and so counts as a vector beside _Vec; anything wider than one
    // component that is not a matrix lands in this group.
    EXPECT_EQ(2, parameters.GetVectorCount());
    EXPECT_EQ(1, parameters.GetMatrixCount());
    EXPECT_EQ(Name("_Scalar"), parameters.GetValueParams()[0].m_Name);
    EXPECT_EQ(Name("_Mat"), parameters.GetValueParams()[3].m_Name);

    ShaderPropertySheet sheet;
    sheet.SetMatrix(Name("_Mat"), kMatrix4x4Identity, 0);
    sheet.SetVector(Name("_Vec"), Vector4f(1, 2, 3, 4), 0);
    sheet.SetFloat(Name("_Scalar"), 0, 7.0f);
    dynamic_array<uint8_t> output;
    parameters.PrepareValues(sheet, output);
    const std::vector<uint32_t> words = Words(output);
    // Header plus 1 word for the scalar, header plus 4 for the vector, header plus 16 for the
    // matrix, one end marker, then four words for the empty texture, buffer, sampler and
    // bound-buffer blocks: 29 in all.
    ASSERT_EQ(2u + 5 + 17 + 1 + 4, words.size());
    EXPECT_EQ(1u << 16 | 0, words[0]);
    EXPECT_EQ(FloatBits(7.0f), words[1]);
    // _Missing (index 1) has no entry; the vector _Vec is index 2.
    const uint32_t vecIndex = Name("_Vec") == parameters.GetValueParams()[1].m_Name ? 1 : 2;
    // The low half of a header is the position in the sorted list, not the offset given to
    // AddVectorParam (64 here). The check accepts either order of the two vectors.
    EXPECT_EQ(1u << 16 | vecIndex, words[2]);
    EXPECT_EQ(FloatBits(4.0f), words[6]);
    // The vector entry fills words 2 to 6, so the matrix header is word 7. Position 3 shows that
    // the absent _Missing still keeps its place in the numbering.
    EXPECT_EQ(1u << 16 | 3, words[7]);
    EXPECT_EQ(FloatBits(1.0f), words[8]);
    EXPECT_EQ(kEnd, words[24]);
}

TEST(GpuProgramParameters, ConstantBufferBoundByPropertyGetsOnlyTheMarkerAndARecord)
{
    ConstantBufferCaps caps;
    GpuProgramParameters parameters;
    parameters.AddConstantBuffer("CBFirst", 16, 0, 0);
    parameters.AddVectorParam("_InFirst", 0, 0, kShaderParamFloat, 4, 0, -1, nullptr);
    parameters.AddConstantBuffer("CBBound", 16, 1, 0);
    parameters.AddVectorParam("_InBound", 0, 0, kShaderParamFloat, 4, 1, -1, nullptr);
    parameters.CalculateBufferSize();
    ShaderPropertySheet sheet;
    sheet.SetVector(Name("_InFirst"), Vector4f(1, 1, 1, 1), 0);
    sheet.SetVector(Name("_InBound"), Vector4f(2, 2, 2, 2), 0);
    // Fatal on failure, since without a stored buffer property the expected record below could not
    // appear.
    ASSERT_GE(sheet.SetConstantBuffer(Name("CBBound"), 55, 0, 16, 0), 0);
    dynamic_array<uint8_t> output;
    parameters.PrepareValues(sheet, output);
    const uint32_t one = FloatBits(1.0f);
    // CBFirst is filled from values. CBBound writes its marker alone although the sheet also holds
    // _InBound, because the bound buffer supplies the contents. The tail is count 1 and the record
    // {1, 55, 0, 16}.
    EXPECT_EQ((std::vector<uint32_t>{kEnd, 1u << 16 | 0, one, one, one, one, kEnd, kEnd, 0, kNone, 0, 1, 1, 55, 0, 16}), Words(output));
    // A buffer property of handle 0 does not bind the buffer.
    sheet.SetConstantBuffer(Name("CBBound"), 0, 0, 16, 0);
    // Packing appends, so the earlier result must be cleared before the output is used again.
    output.clear();
    parameters.PrepareValues(sheet, output);
    // The last word is now the bound-buffer count itself; with a record present it would be that
    // record's size, 16.
    EXPECT_EQ(0u, Words(output).back());
}

TEST(GpuProgramParameters, ConstantBufferKindDecidesWhetherValuesArePacked)
{
    GpuProgramParameters parameters;
    for (int32_t kind = 0; kind < 3; ++kind)
    {
        const std::string name = "CBKind" + std::to_string(kind);
        const int32_t index = parameters.AddConstantBuffer(name.c_str(), 4, kind, kind);
        // The same property name sits in all three buffers, so one sheet value could fill each of
        // them and only the kind decides which entries appear.
        parameters.AddVectorParam("_KindValue", 0, 0, kShaderParamFloat, 1, index, -1, nullptr);
    }
    parameters.CalculateBufferSize();
    ShaderPropertySheet sheet;
    sheet.SetFloat(Name("_KindValue"), 0, 3.0f);
    const uint32_t entry = 1u << 16;
    const uint32_t three = FloatBits(3.0f);
    dynamic_array<uint8_t> one;
    parameters.PrepareValues(sheet, one);
    // With one sheet, kinds 0 and 1 are filled and kind 2 leaves just its marker.
    EXPECT_EQ((std::vector<uint32_t>{kEnd, entry, three, kEnd, entry, three, kEnd, kEnd, 0, kNone, 0, 0}), Words(one));
    ShaderPropertySheet empty;
    dynamic_array<uint8_t> two;
    parameters.PrepareValuesFromSheets(empty, sheet, two, nullptr, 0, nullptr);
    // With two sheets, any kind other than 0 is left to its marker, so only the first buffer has
    // an entry. The value comes from the global sheet, as the local one is empty.
    EXPECT_EQ((std::vector<uint32_t>{kEnd, entry, three, kEnd, kEnd, kEnd, 0, kNone, 0, 0}), Words(two));
}

TEST(GpuProgramParameters, FirstTwoObjectMatricesLandOnlyInTheirSlots)
{
    GpuProgramParameters parameters;
    const int32_t buffer = parameters.AddConstantBuffer("VuzadPerDraw", 192, 1, 0);
    SortedIntSet used;
    parameters.AddMatrixParam("vuzad_ObjectToWorld", 0, 0, kShaderParamFloat, 4, 4, buffer, -1, &used);
    parameters.AddMatrixParam("vuzad_WorldToObject", 64, 0, kShaderParamFloat, 4, 4, buffer, -1, &used);
    parameters.AddMatrixParam(GetBuiltinObjectMatrixName(2), 128, 0, kShaderParamFloat, 4, 4, buffer, -1, &used);
    parameters.AddMatrixParam("vuzad_MatrixVP", 0, 0, kShaderParamFloat, 4, 4, -1, -1, &used);
    parameters.AddTextureParam("_MainTex", 0, 0, false, 2, &used);

    const GpuProgramParameters::BuiltinMatrixSlot& first = parameters.GetBuiltinMatrixSlot(0);
    EXPECT_EQ(0, first.m_Offset);
    EXPECT_EQ(4, first.m_RowCount);
    EXPECT_EQ(buffer, first.m_ConstantBufferIndex);
    // The key joins the buffer's size and name: 192 bytes, room for three 64-byte matrices, in the
    // high half and the interned name in the low half.
    EXPECT_EQ((uint64_t(192) << 32) | uint32_t(Name("VuzadPerDraw")), first.m_ConstantBufferKey);
    EXPECT_EQ(1, first.m_Flag);
    EXPECT_EQ(64, parameters.GetBuiltinMatrixSlot(1).m_Offset);
    EXPECT_EQ(128, parameters.GetBuiltinMatrixSlot(2).m_Offset);
    // A matrix the program does not declare keeps the slot's default offset of -1, which tells it
    // apart from a matrix at offset 0.
    EXPECT_EQ(-1, parameters.GetBuiltinMatrixSlot(3).m_Offset);
    // Only the third object matrix is also an ordinary parameter of the buffer.
    const auto& values = parameters.GetConstantBuffers()[buffer].m_ValueParams;
    ASSERT_EQ(1u, values.size());
    EXPECT_EQ(128, values[0].m_Index);
    // Built-in ids are not collected as used names; ordinary ones are.
    EXPECT_EQ(used.end(), used.find(Name("vuzad_MatrixVP")));
    EXPECT_NE(used.end(), used.find(Name("_MainTex")));
    // vuzad_MatrixVP is built in but not an object matrix, so it stays an ordinary global value
    // and takes no slot.
    EXPECT_EQ(1u, parameters.GetValueParams().size());
}

TEST(GpuProgramParameters, StructMembersGoToTheirStruct)
{
    GpuProgramParameters parameters;
    const int32_t buffer = parameters.AddConstantBuffer("Instancing", 256, 2, 0);
    // The buffer has no structs yet, so naming struct 1 must grow the list to two, leaving struct
    // 0 with default contents.
    parameters.AddVectorParam("_Member", 16, 0, kShaderParamFloat, 4, buffer, 1, nullptr);
    const auto& structs = parameters.GetConstantBuffers()[buffer].m_StructParams;
    ASSERT_EQ(2u, structs.size());
    ASSERT_EQ(1u, structs[1].m_Members.size());
    EXPECT_EQ(16, structs[1].m_Members[0].m_Offset);
    EXPECT_TRUE(parameters.GetConstantBuffers()[buffer].m_ValueParams.empty());
}

TEST(GpuProgramParameters, TexturesAndBuffersArePackedWithTheirBindings)
{
    GpuProgramParameters parameters;
    parameters.AddTextureParam("_Absent", 0, 0, false, 2, nullptr);
    parameters.AddTextureParam("_Plain", 3, 4, false, 2, nullptr);
    parameters.AddTextureParam("_MS", 5, 6, false, 2, nullptr);
    parameters.AddBufferParam("_BufA", 0, 0, 0, nullptr);
    parameters.AddBufferParam("_BufB", 1, 0, 0, nullptr);
    parameters.CalculateBufferSize();
    ShaderPropertySheet sheet;
    sheet.SetTextureByID(Name("_Plain"), TextureID(21), 2, 0);
    ShaderTextureProperty multisampled;
    multisampled.textureID = 22;
    multisampled.multisampled = 1;
    sheet.SetTextureRaw(TexturePropertyNames(Name("_MS")), multisampled);
    sheet.SetBuffer(Name("_BufB"), 77, 0);

    TestConsoleCapture capture;
    dynamic_array<uint8_t> output;
    parameters.PrepareValues(sheet, output);
    // _Absent and _BufA have no property and are left out, so the texture count is 2 and the only
    // buffer pair carries index 1. The multisampled word of _MS is 1, taken from the texture in
    // the sheet and not from the declaration; the mismatch is logged but the binding is still
    // packed.
    EXPECT_EQ((std::vector<uint32_t>{kEnd, 2, 3, 4, 0, 21, 5, 6, 1, 22, 1, 77, kNone, 0, 0}), Words(output));
    EXPECT_NE(std::string::npos, capture.GetText().find("Texture '_MS' is multisampled but the shader samples it as not multisampled."));
}

TEST(GpuProgramParameters, TwoSheetsLookLocalFirstAndRecordDeferredPatches)
{
    GpuProgramParameters parameters;
    parameters.AddVectorParam("_Both", 0, 0, kShaderParamFloat, 1, -1, -1, nullptr);
    parameters.AddVectorParam("_GlobalOnly", 4, 0, kShaderParamFloat, 1, -1, -1, nullptr);
    const char* const textures[] = {"_Kind0", "_Kind1", "_Kind2", "_Kind3", "_Kind4"};
    for (int i = 0; i < 5; ++i)
        parameters.AddTextureParam(textures[i], i, i, false, 2, nullptr);
    parameters.AddSamplerParam(0xABCD, 9);
    parameters.CalculateBufferSize();

    ShaderPropertySheet local;
    ShaderPropertySheet global;
    local.SetFloat(Name("_Both"), 0, 1.0f);
    global.SetFloat(Name("_Both"), 0, 2.0f);
    global.SetFloat(Name("_GlobalOnly"), 0, 3.0f);
    for (int i = 0; i < 5; ++i)
        (i % 2 == 0 ? local : global).SetTextureByID(Name(textures[i]), TextureID(uint32_t(40 + i)), 2, i);

    dynamic_array<uint8_t> output;
    // Starts with 8 bytes already in the output, to prove that packing appends and that patch
    // positions count from the start of the output, not from the start of this program's data.
    output.resize_initialized(8);
    dynamic_array<GpuProgramParameterPatch> patches;
    bool needsResolve = false;
    parameters.PrepareValuesFromSheets(local, global, output, &patches, 1000, &needsResolve);
    const std::vector<uint32_t> words = Words(output);
    const std::vector<uint32_t> expected = {0,
                                            0,
                                            1u << 16 | 0,
                                            FloatBits(1.0f),
                                            1u << 16 | 1,
                                            FloatBits(3.0f),
                                            kEnd,
                                            5,
                                            0,
                                            0,
                                            0,
                                            40,
                                            1,
                                            1,
                                            0,
                                            41,
                                            2,
                                            2,
                                            0,
                                            42,
                                            3,
                                            3,
                                            0,
                                            43,
                                            4,
                                            4,
                                            0,
                                            44,
                                            kNone,
                                            1,
                                            0xABCD,
                                            9,
                                            0};
    EXPECT_EQ(expected, words);
    // Kinds 0 and 3 are packed like the others but leave no patch.
    ASSERT_EQ(3u, patches.size());
    const int32_t kinds[] = {1, 2, 4};
    for (int p = 0; p < 3; ++p)
    {
        const int32_t kind = kinds[p];
        EXPECT_EQ(kind, patches[p].kind);
        EXPECT_EQ(40 + kind, patches[p].value);
        // The patch points at the binding's texture ID word.
        EXPECT_EQ(1000u + 4 * uint32_t(11 + 4 * kind), patches[p].position);
        EXPECT_EQ(40u + uint32_t(kind), words[(patches[p].position - 1000) / 4]);
    }
    EXPECT_EQ(Name("_Kind1"), patches[0].name);
    // For kind 2 the recorded name has its top two bits set, whereas kind 1 records the plain
    // name, so code that reads patches cannot compare names without regard to the kind.
    EXPECT_EQ(int32_t(uint32_t(Name("_Kind2")) | 0xC0000000u), patches[1].name);
    EXPECT_TRUE(needsResolve);

    // Without a patch list nothing is recorded and the flag is left alone.
    bool untouched = false;
    dynamic_array<uint8_t> again;
    parameters.PrepareValuesFromSheets(local, global, again, nullptr, 0, &untouched);
    EXPECT_FALSE(untouched);
}

TEST(GpuProgramParameters, CalculatedSizeIsNeverExceeded)
{
    ConstantBufferCaps caps;
    TestConsoleCapture quiet;
    {
        // A buffer of kind 1 is still filled from values when packing from one sheet.
        GpuProgramParameters parameters;
        parameters.AddConstantBuffer("CBKindOne", 512, 0, 1);
        parameters.AddMatrixParam("_Bones", 0, 8, kShaderParamFloat, 4, 4, 0, -1, nullptr);
        parameters.CalculateBufferSize();
        ShaderPropertySheet sheet;
        sheet.SetArrayProperty(Name("_Bones"), kShaderPropertyMatrix, nullptr, 8);
        dynamic_array<uint8_t> output;
        parameters.PrepareValues(sheet, output);
        // Global marker, header, eight matrices, the buffer's marker and four empty trailing
        // blocks: 540 bytes. The stored size must allow for this even though packing from two
        // sheets would skip the buffer.
        EXPECT_EQ(4u + 4 + 8 * 64 + 4 + 16u, output.size());
        EXPECT_LE(output.size(), parameters.GetBufferSize());
    }
    // The fixed seed repeats the same rounds on every run of a build, so the round number in a
    // failure message is enough to reproduce it.
    std::mt19937 random(12345);
    // Yields 0 to n - 1; n must be above 0 because it is the divisor.
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    const char* const names[] = {"_R0", "_R1", "_R2", "_R3", "_R4", "_R5", "_R6", "_R7", "CBR0", "CBR1", "CBR2"};
    for (int round = 0; round < 300; ++round)
    {
        GpuProgramParameters parameters;
        const int buffers = pick(4);
        for (int b = 0; b < buffers; ++b)
            parameters.AddConstantBuffer(names[8 + b % 3], 64, b, pick(3));
        const int values = pick(12);
        for (int v = 0; v < values; ++v)
        {
            // Ranges from -1, the global list, to the last buffer, and stays valid when the round
            // has no buffers.
            const int32_t buffer = pick(buffers + 1) - 1;
            const int32_t arraySize = pick(3) == 0 ? pick(8) : 0;
            if (pick(3) == 0)
                parameters.AddMatrixParam(names[pick(8)], 0, arraySize, kShaderParamFloat, 4, 4, buffer, -1, nullptr);
            else
                parameters.AddVectorParam(names[pick(8)], 0, arraySize, kShaderParamFloat, 1 + pick(4), buffer, -1, nullptr);
        }
        for (int t = pick(4); t > 0; --t)
            parameters.AddTextureParam(names[pick(8)], t, t, false, 2, nullptr);
        for (int t = pick(4); t > 0; --t)
            parameters.AddBufferParam(names[pick(8)], t, 0, 0, nullptr);
        for (int t = pick(3); t > 0; --t)
            parameters.AddSamplerParam(uint32_t(t), t);
        parameters.CalculateBufferSize();

        ShaderPropertySheet sheets[2];
        for (ShaderPropertySheet& sheet : sheets)
            for (int e = pick(20); e > 0; --e)
            {
                // Draws from value and constant buffer names alike, so a sheet may hold a property
                // whose type does not fit the parameter of that name, or several types under one
                // name.
                const int32_t name = Name(names[pick(11)]);
                switch (pick(6))
                {
                    // Up to 20 elements, while a declared array has at most 7, so the bound also
                    // depends on surplus elements being cut off.
                    case 0: sheet.SetArrayProperty(name, kShaderPropertyFloat, nullptr, 1 + pick(20)); break;
                    case 1: sheet.SetArrayProperty(name, kShaderPropertyVector, nullptr, 1 + pick(20)); break;
                    case 2: sheet.SetArrayProperty(name, kShaderPropertyMatrix, nullptr, 1 + pick(20)); break;
                    case 3: sheet.SetTextureByID(name, TextureID(uint32_t(1 + pick(5))), 2, pick(5)); break;
                    case 4: sheet.SetBuffer(name, 1 + pick(9), 0); break;
                    default: sheet.SetConstantBuffer(name, pick(3), 0, 64, 0); break;
                }
            }
        dynamic_array<uint8_t> one;
        parameters.PrepareValues(sheets[0], one);
        EXPECT_LE(one.size(), parameters.GetBufferSize()) << "round " << round;
        dynamic_array<uint8_t> two;
        dynamic_array<GpuProgramParameterPatch> patches;
        // Random textures can have kind 4 here, so packing has to accept a patch list together
        // with a null outNeedsResolve.
        parameters.PrepareValuesFromSheets(sheets[0], sheets[1], two, &patches, 0, nullptr);
        EXPECT_LE(two.size(), parameters.GetBufferSize()) << "round " << round;
    }
}

TEST(GpuProgramParameters, PackedTexturesAndSamplersReachTheDevice)
{
    RecordingGfxDevice device;
    // Two texture bindings, {0, 0, 0, 5} and {1, 1, 0, 6}, followed directly by one sampler, {7,
    // 9}.
    const uint32_t block[] = {2, 0, 0, 0, 5, 1, 1, 0, 6, 1, 7, 9};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block);
    const uint8_t* afterTextures = ApplyPackedTextures(bytes, device, 1);
    // The count word plus two 16-byte bindings is 36 bytes. The returned pointer is the start of
    // the sampler block, which adds 4 + 8 and ends at 48.
    EXPECT_EQ(bytes + 36, afterTextures);
    const uint8_t* afterSamplers = ApplyPackedSamplers(afterTextures, device, 1);
    EXPECT_EQ(bytes + 48, afterSamplers);
    const uint32_t empty[] = {0};
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(empty) + 4, ApplyPackedTextures(reinterpret_cast<const uint8_t*>(empty), device, 0));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(empty) + 4, ApplyPackedSamplers(reinterpret_cast<const uint8_t*>(empty), device, 0));
    // Compares the whole call list: one call for stage 1 with two textures, and nothing for the
    // empty blocks of stage 0.
    EXPECT_EQ((std::vector<std::string>{"SetTextures(1, 2)"}), device.m_Calls);
}
