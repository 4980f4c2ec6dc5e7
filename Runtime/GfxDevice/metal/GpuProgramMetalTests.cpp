/*
 * These tests pin down how Metal programs come out of blobs and how their parameter values reach
 * the device. Small builders lay out header and legacy blobs word by word, and the fixture feeds
 * them through CreateGpuProgramMetal on a device it makes before each test. The library tests call
 * CompileMetalLibrary directly and read back its source, flags and console output. The last two
 * tests hand-write the packed value stream that goes with a GpuProgramParameters, set the programs
 * on the device, then open a frame or draw and compare the encoder log. The stream must follow the
 * order in which the sections are read, or the later words are taken for something else.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
// Both entry points sit in one source, so the same text serves vertex and fragment programs and
// only the entry name in the blob tells them apart.
const char kProgramSource[] = "vertex float4 vs_main(uint id [[vertex_id]]) { return float4(0); }\n"
                              "fragment half4 fs_main() { return half4(1); }\n";

// Writes one word in the host's byte order at any byte offset. It grows the vector first when the
// word does not fit, so passing the current size as the offset appends, while a smaller offset
// patches a word in place, as the broken-blob cases do.
void PutBlobWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    // memcpy because the offset need not be aligned for a 32-bit store.
    std::memcpy(bytes.data() + at, &value, 4);
}

// A header blob: 36 bytes (32 for version 1 with a word at 32 anyway), entry name, source.
std::vector<uint8_t> HeaderBlob(const char* entry, const std::string& source, uint32_t version = 2, int32_t maxFactor = 0,
                                int32_t patchesPerGroup = 0)
{
    std::vector<uint8_t> bytes;
    const uint32_t nameOffset = 36;
    // The source starts right after the name's NUL: "vs_main" gives 36 + 7 + 1 = 44.
    const uint32_t sourceOffset = nameOffset + uint32_t(std::strlen(entry)) + 1;
    PutBlobWord(bytes, 0, kMetalProgramMagic);
    PutBlobWord(bytes, 4, nameOffset);
    PutBlobWord(bytes, 8, version);
    PutBlobWord(bytes, 12, sourceOffset);
    // Partition mode 2 and winding 1 differ from the header's defaults of 0, so a field that was
    // not read shows up in the checks.
    PutBlobWord(bytes, 16, 2);
    PutBlobWord(bytes, 20, 1);
    PutBlobWord(bytes, 24, uint32_t(maxFactor));
    PutBlobWord(bytes, 28, uint32_t(patchesPerGroup));
    PutBlobWord(bytes, 32, 9); // tessellation buffer base
    bytes.insert(bytes.end(), entry, entry + std::strlen(entry) + 1);
    bytes.insert(bytes.end(), source.begin(), source.end());
    return bytes;
}

// The older layout has no magic: its first word is the source offset and the name follows at byte
// 4. For "vs_main" the word is 4 + 7 + 1 = 12.
std::vector<uint8_t> LegacyBlob(const char* entry, const std::string& source)
{
    std::vector<uint8_t> bytes;
    PutBlobWord(bytes, 0, uint32_t(4 + std::strlen(entry) + 1));
    bytes.insert(bytes.end(), entry, entry + std::strlen(entry) + 1);
    bytes.insert(bytes.end(), source.begin(), source.end());
    return bytes;
}

// The device has to exist before a program is made, because programs take the Metal device and its
// capabilities from the services that are set while it lives. That is why SetUp creates it rather
// than each test.
class GpuProgramMetalTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        Create();
    }
    // Runs the factory on a private copy that is freed on return, so the checks made afterwards
    // also show that the program keeps its own name and source instead of pointers into the blob.
    static std::unique_ptr<GpuProgramMetal> Make(int32_t type, const std::vector<uint8_t>& blob)
    {
        // An exact-size copy, so that a read past the end is caught by the address sanitizer.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[blob.size() > 0 ? blob.size() : 1]);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes. The factory then gets null and size 0.
        if (!blob.empty())
            std::memcpy(exact.get(), blob.data(), blob.size());
        return std::unique_ptr<GpuProgramMetal>(CreateGpuProgramMetal(type, blob.empty() ? nullptr : exact.get(), blob.size()));
    }
};
}

// Covers the three layouts side by side: legacy, version 1 and version 2. The console is captured
// for the whole test, and the final check wants it empty, so a compile message from any of the
// programs fails it.
TEST_F(GpuProgramMetalTest, BlobLayoutsGiveTheEntryNameSourceAndTessellationValues)
{
    TestConsoleCapture console;
    std::unique_ptr<GpuProgramMetal> legacy = Make(kShaderGpuProgramMetalVS, LegacyBlob("vs_main", kProgramSource));
    EXPECT_TRUE(legacy->IsSupported());
    EXPECT_EQ("vs_main", std::string(legacy->GetEntryName().c_str()));
    EXPECT_EQ(kProgramSource, std::string(legacy->GetSource().c_str()));
    // A legacy blob carries no magic, yet the header keeps its default one. The version is what
    // marks the layout: 0 here, not the default 2.
    EXPECT_EQ(kMetalProgramMagic, legacy->GetHeader().magic);
    EXPECT_EQ(0u, legacy->GetHeader().version);
    EXPECT_EQ(0u, legacy->GetHeader().partitionMode);
    EXPECT_EQ(0, legacy->GetHeader().maxTessellationFactor);
    // Program type 23 gives stage 1, and the fragment type further down gives stage 2. The same
    // numbers index the per-stage arrays in the binding tests.
    EXPECT_EQ(1, legacy->m_Stage);
    EXPECT_EQ(2, legacy->m_ProgramKind);

    // Version 1 has no tessellation buffer base even with a word at 32; version 2 reads it.
    std::unique_ptr<GpuProgramMetal> v1 = Make(kShaderGpuProgramMetalFS, HeaderBlob("fs_main", kProgramSource, 1));
    EXPECT_TRUE(v1->IsSupported());
    // The builder wrote 9 at byte 32, but in version 1 that word is not part of the header, so the
    // base stays 0. The partition mode at byte 16 is read in both versions.
    EXPECT_EQ(0u, v1->GetHeader().tessellationBufferBase);
    EXPECT_EQ(2u, v1->GetHeader().partitionMode);
    EXPECT_EQ(2, v1->m_Stage);
    std::unique_ptr<GpuProgramMetal> v2 = Make(kShaderGpuProgramMetalFS, HeaderBlob("fs_main", kProgramSource, 2));
    EXPECT_EQ(9u, v2->GetHeader().tessellationBufferBase);
    EXPECT_EQ(1u, v2->GetHeader().windingOrder);
    // Creation already compiled the default function, under the no-remapping word, so one entry is
    // cached before anybody asks for a function.
    EXPECT_EQ(1u, v2->GetCachedFunctionCount());
    EXPECT_EQ("", console.GetText());
}

// Outside data: every cut or inconsistent blob gives the empty program (not marked failed) and is
// never read past its end.
TEST_F(GpuProgramMetalTest, UnusableBlobsGiveTheEmptyProgram)
{
    // Twenty bytes still hold the magic, name offset, version and source offset, so a reader that
    // checks only for those words would go on past the end.
    std::vector<uint8_t> shortHeader = HeaderBlob("vs_main", kProgramSource);
    shortHeader.resize(20);
    // 32 bytes are eight words. Version 2 has a ninth at bytes 32 to 35, so its header does not
    // fit.
    std::vector<uint8_t> v2WithoutBase = HeaderBlob("vs_main", kProgramSource);
    v2WithoutBase.resize(32);
    // With no source behind the name, the source offset 44 equals the blob's size. An offset has
    // to be below the size, so this is the boundary case.
    std::vector<uint8_t> sourceAtEnd = HeaderBlob("vs_main", "");
    std::vector<uint8_t> sourcePastEnd = HeaderBlob("vs_main", kProgramSource);
    PutBlobWord(sourcePastEnd, 12, uint32_t(sourcePastEnd.size() + 100));
    std::vector<uint8_t> nameWithoutNul = HeaderBlob("vs_main", kProgramSource);
    // The name may only use bytes 36 to 39, which hold "vs_m" and no NUL. The NUL that does exist
    // lies behind the source offset and must not count.
    PutBlobWord(nameWithoutNul, 12, 40); // the source starts inside the name
    std::vector<uint8_t> nameOffsetPastEnd = HeaderBlob("vs_main", kProgramSource);
    // The offset has to be compared with the bounds before the name is searched, since following
    // it would leave the blob by far.
    PutBlobWord(nameOffsetPastEnd, 4, 0x7FFFFFFF);
    // The source offset 6 leaves bytes 4 and 5 for the name, "vs" without a NUL; 'x' is already
    // source.
    std::vector<uint8_t> legacyNoName = {6, 0, 0, 0, 'v', 's', 'x'};
    std::vector<uint8_t> legacyTiny = {1, 0, 0};
    const struct
    {
        const char* name;
        std::vector<uint8_t> blob;
    } kCases[] = {
        {"empty", {}},
        {"shorter than a word", legacyTiny},
        {"header cut at 20 bytes", shortHeader},
        {"version 2 header without its base word", v2WithoutBase},
        {"source offset equal to the size", sourceAtEnd},
        {"source offset past the end", sourcePastEnd},
        {"entry name without NUL before the source", nameWithoutNul},
        {"entry name offset past the end", nameOffsetPastEnd},
        {"legacy name without NUL", legacyNoName},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The reader is checked on its own first, then the factory with the same bytes, so a
        // failure tells which of the two let the blob through.
        EXPECT_FALSE(ReadMetalProgramBlob(c.blob.data(), c.blob.size()).usable);
        TestConsoleCapture console;
        std::unique_ptr<GpuProgramMetal> program = Make(kShaderGpuProgramMetalVS, c.blob);
        // An empty program still counts as supported. The failure flag is kept for programs that
        // have a source but no usable function, as in the missing entry point test.
        EXPECT_TRUE(program->IsSupported());
        EXPECT_EQ(0u, program->GetSource().size());
        EXPECT_EQ(0u, program->GetCachedFunctionCount());
        EXPECT_EQ("", console.GetText()) << "nothing was compiled";
    }
}

// The marker stands in a source comment, which means nothing to the shading language, so it can
// only take effect by a text search before compiling. The plain source is the control: fast math
// stays on without the marker.
TEST_F(GpuProgramMetalTest, FastMathIsOffWhenTheSourceAsksAnywhere)
{
    const std::string off = std::string("// VUZAD_DISABLE_FASTMATH\n") + kProgramSource;
    MTLLibrary* plain = CompileMetalLibrary(kProgramSource, std::strlen(kProgramSource), kMetalNoAttachmentRemap);
    MTLLibrary* noFastMath = CompileMetalLibrary(off.c_str(), off.size(), kMetalNoAttachmentRemap);
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, noFastMath);
    EXPECT_TRUE(plain->fastMathEnabled());
    EXPECT_FALSE(noFastMath->fastMathEnabled());
    // The caller owns the library that CompileMetalLibrary returns and releases it.
    plain->release();
    noFastMath->release();
}

// Each half of the remap word holds eight 4-bit indices, lowest digit first; the low half gives
// XLT_REMAP_I and the high half XLT_REMAP_O. In 0x7654321076543201 the low half ends in 01, so its
// list starts 1,0, while the high half stays in order. The last case is the marker word, which
// adds nothing, although its digits would also read as a valid list.
TEST_F(GpuProgramMetalTest, RemapWordsGiveDefinitionsAheadOfTheSource)
{
    const struct
    {
        uint64_t word;
        std::string expectedPrefix;
    } kCases[] = {
        {0x7654321076543210ull, "#define XLT_REMAP_I {0,1,2,3,4,5,6,7}\n#define XLT_REMAP_O {0,1,2,3,4,5,6,7}\n"},
        {0x7654321076543201ull, "#define XLT_REMAP_I {1,0,2,3,4,5,6,7}\n#define XLT_REMAP_O {0,1,2,3,4,5,6,7}\n"},
        {kMetalNoAttachmentRemap, ""},
    };
    for (const auto& c : kCases)
    {
        MTLLibrary* library = CompileMetalLibrary(kProgramSource, std::strlen(kProgramSource), c.word);
        ASSERT_NE(nullptr, library);
        EXPECT_EQ(c.expectedPrefix + kProgramSource, library->source()) << std::hex << c.word;
        library->release();
    }
}

// A function that could not be had leaves no entry behind, so GetFunction compiles and reports
// again instead of answering from the cache.
TEST_F(GpuProgramMetalTest, AMissingEntryPointIsReportedEachTimeAndNothingIsCached)
{
    TestConsoleCapture console;
    std::unique_ptr<GpuProgramMetal> program = Make(kShaderGpuProgramMetalFS, HeaderBlob("missing_main", kProgramSource));
    EXPECT_FALSE(program->IsSupported());
    // This text is compared before GetFunction runs, so it holds creation's message alone. The
    // repeated request then brings the number of writes to two.
    EXPECT_EQ("Metal: Failed to get shader entry point 'missing_main'\n", console.GetText());
    EXPECT_EQ(nullptr, program->GetFunction(kMetalNoAttachmentRemap));
    EXPECT_EQ(0u, program->GetCachedFunctionCount());
    EXPECT_EQ(2u, console.GetWrites().size());
}

// The output is a heading, the compiler's message, an empty line and then the source. Because the
// message here is the source's own first line, that line appears twice in the expected text.
TEST_F(GpuProgramMetalTest, CompileErrorsAndWarningsPrintTheMessageAndTheSourceLineByLine)
{
    const std::string broken = "#error no luck\nfragment half4 fs_main() { return half4(1); }\n";
    {
        TestConsoleCapture console;
        EXPECT_EQ(nullptr, CompileMetalLibrary(broken.c_str(), broken.size(), kMetalNoAttachmentRemap));
        EXPECT_EQ("Compilation failed\n#error no luck\n\n#error no luck\nfragment half4 fs_main() { return half4(1); }\n", console.GetText());
    }
    // A warning still gives the library; the remap definitions are not printed with the source.
    const std::string warned = "#warning careful\nfragment half4 fs_main() { return half4(1); }";
    TestConsoleCapture console;
    // The remap word is a real one, so definitions are compiled in front of the source; the
    // expected text shows that they stay out of the printout.
    MTLLibrary* library = CompileMetalLibrary(warned.c_str(), warned.size(), 0x7654321076543210ull);
    ASSERT_NE(nullptr, library);
    library->release();
    // The source has no newline at its end, yet the printed text ends with one, since every source
    // line is written with its own.
    EXPECT_EQ("Compilation succeeded with warnings\n#warning careful\n\n#warning careful\nfragment half4 fs_main() { return half4(1); }\n",
              console.GetText());
}

// Bytes are listed lowest first. Bool asks whether the value differs from zero, so 0.5 and NaN
// both give 1. Int cuts toward zero: -1.7 becomes -1. Short cuts first and then keeps the low 16
// bits: 70000.9 becomes 70000, or 0x11170, which leaves 0x1170. The unlisted type 9 converts like
// int.
TEST_F(GpuProgramMetalTest, ParameterValuesConvertToTheirTypes)
{
    const struct
    {
        float value;
        int32_t type;
        std::vector<uint8_t> bytes;
    } kCases[] = {
        {0.5f, kShaderParamBool, {1}},
        {0.0f, kShaderParamBool, {0}},
        {std::numeric_limits<float>::quiet_NaN(), kShaderParamBool, {1}},
        {1.0f, kShaderParamHalf, {0x00, 0x3C}},
        {-1.7f, kShaderParamInt, {0xFF, 0xFF, 0xFF, 0xFF}},
        {70000.9f, kShaderParamShort, {0x70, 0x11}},
        {-1.7f, 9, {0xFF, 0xFF, 0xFF, 0xFF}},
        {2.0f, kShaderParamFloat, {0x00, 0x00, 0x00, 0x40}},
    };
    for (const auto& c : kCases)
    {
        // Four bytes hold the widest result. Comparing only the written part checks the returned
        // count together with the bytes.
        uint8_t out[4] = {};
        const uint32_t written = ConvertMetalParameterValue(c.value, c.type, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + written), c.bytes) << c.value << " as type " << c.type;
    }
}

// Patch type, control points, step function and kernel are settled while the program is made, so
// the services have to be changed before each Make call.
TEST_F(GpuProgramMetalTest, TessellatedVertexProgramsTakeTheirFactorsAndPatchKernel)
{
    const std::string source = "[[patch(triangle, 3)]] vertex float4 ds_main(uint id [[patch_id]]) { return float4(0); }\n"
                               "kernel void patchKernel(uint id [[thread_position_in_grid]]) {}\n";
    // A changed copy keeps the device and the render pass formats that the fixture's device had
    // set.
    MetalProgramServices services = GetMetalProgramServices();
    services.supportsTessellation = true;
    SetMetalProgramServices(&services);
    std::unique_ptr<GpuProgramMetal> defaults = Make(kShaderGpuProgramMetalVS, HeaderBlob("ds_main", source, 2, 0, 0));
    // Zero in the blob means no value was given: the maximum factor becomes 64 and the patches per
    // thread group 10.
    EXPECT_EQ(64, defaults->GetHeader().maxTessellationFactor);
    EXPECT_EQ(10, defaults->GetHeader().patchesPerThreadGroup);
    // Both come from the [[patch(triangle, 3)]] attribute: Metal's patch type 1 is the triangle,
    // with 3 control points. Step function 1 below is one set of factors per patch.
    EXPECT_EQ(1u, defaults->GetPatchType());
    EXPECT_EQ(3, defaults->GetPatchControlPointCount());
    ASSERT_NE(nullptr, defaults->GetPatchKernel());
    EXPECT_EQ(1u, defaults->GetTessellationFactorStepFunction());
    std::unique_ptr<GpuProgramMetal> odd = Make(kShaderGpuProgramMetalVS, HeaderBlob("ds_main", source, 2, 7, 4));
    // The given 7 becomes 8, while the 4 patches per group are kept as they are.
    EXPECT_EQ(8, odd->GetHeader().maxTessellationFactor);
    EXPECT_EQ(4, odd->GetHeader().patchesPerThreadGroup);

    // Without tessellation on the device the header stays as given.
    services.supportsTessellation = false;
    SetMetalProgramServices(&services);
    std::unique_ptr<GpuProgramMetal> plain = Make(kShaderGpuProgramMetalVS, HeaderBlob("ds_main", source, 2, 0, 0));
    EXPECT_EQ(0, plain->GetHeader().maxTessellationFactor);
    EXPECT_EQ(nullptr, plain->GetPatchKernel());
}

// Follows three values from the packed stream through conversion into the constant buffer's memory
// and on to the encoder. The parameters sit at offsets 0, 2 and 4, so a bool or half written too
// wide would run into its neighbour.
TEST_F(GpuProgramMetalTest, BoundProgramsWriteTheirValuesConvertedIntoTheirConstantBuffers)
{
    GpuProgramParameters parameters;
    const int32_t cb = parameters.AddConstantBuffer("_MetalTestValues", 32, 3, 0);
    parameters.AddVectorParam("_Flag", 0, 0, kShaderParamBool, 1, cb, -1, nullptr);
    parameters.AddVectorParam("_Half", 2, 0, kShaderParamHalf, 1, cb, -1, nullptr);
    parameters.AddVectorParam("_Count", 4, 0, kShaderParamInt, 1, cb, -1, nullptr);
    parameters.CalculateBufferSize();
    const GpuProgramParameters::ConstantBuffer& buffer = parameters.GetConstantBuffers()[0];

    std::vector<uint8_t> packed;
    // Writing at the current size makes PutBlobWord append.
    auto word = [&](uint32_t w) { PutBlobWord(packed, packed.size(), w); };
    // Values travel as raw float bits whatever the parameter's type; the conversion happens when
    // they are applied.
    auto value = [&](float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        word(w);
    };
    word(kPackedValuesEndMarker); // globals
    // The loop walks the parameters in the order the buffer stores them, which need not be the
    // order they were added in, and picks each value by type.
    for (uint32_t i = 0; i < buffer.m_ValueParams.size(); ++i)
    {
        const GpuProgramParameters::ValueParameter& p = buffer.m_ValueParams[i];
        // The upper 16 bits are 1 for the single value that follows, and the lower 16 bits hold
        // the parameter's index in the buffer.
        word((1u << 16) | i);
        value(p.m_Type == kShaderParamBool ? 0.5f : p.m_Type == kShaderParamHalf ? 1.0f : -1.7f);
    }
    word(kPackedValuesEndMarker);
    word(0);          // textures
    word(0xFFFFFFFF); // buffers
    word(0);          // samplers
    word(0);          // constant buffers by property
    // The hand-written stream has to fit the size computed from the parameters, a guard against
    // the layout here and the calculation drifting apart.
    ASSERT_LE(packed.size(), size_t(parameters.GetBufferSize()));
    std::unique_ptr<GpuProgramMetal> vertex = Make(kShaderGpuProgramMetalVS, HeaderBlob("vs_main", kProgramSource));
    std::unique_ptr<GpuProgramMetal> fragment = Make(kShaderGpuProgramMetalFS, HeaderBlob("fs_main", kProgramSource));
    // Indexed by stage: 1 is vertex, 2 is fragment, and the entries left out are null. The vertex
    // stage gets empty parameters and no stream, so whatever lands in a constant buffer comes from
    // the fragment stage.
    GpuProgram* programs[6] = {nullptr, vertex.get(), fragment.get()};
    GpuProgramParameters noValues;
    const GpuProgramParameters* stageParameters[6] = {nullptr, &noValues, &parameters};
    const uint8_t* buffers[6] = {nullptr, nullptr, packed.data()};
    m_Gfx->SetShadersThreadable(programs, stageParameters, buffers);
    EXPECT_TRUE(m_Gfx->IsShaderActive(1));
    EXPECT_TRUE(m_Gfx->IsShaderActive(2));
    EXPECT_FALSE(m_Gfx->IsShaderActive(4)) << "no tessellation";

    MetalConstantBuffers& constants = m_Gfx->GetConstantBuffers();
    ASSERT_EQ(0, constants.Find(int64_t(buffer.GetKey())));
    // Slot 3 from AddConstantBuffer is recorded under stage 2.
    EXPECT_EQ(3, constants.GetEntries()[0].bindings[2]);
    const MetalConstantBuffers::Block& block = constants.GetBlock(0);
    ASSERT_NE(nullptr, block.allocation.contents);
    // The current slice starts at the block's used mark inside its allocation. The offset expected
    // in the encoder call further down is this same sum.
    const uint8_t* slice = block.allocation.contents + block.allocation.offset + block.used;
    EXPECT_EQ(1, slice[0]);
    uint16_t half;
    std::memcpy(&half, slice + 2, 2);
    EXPECT_EQ(0x3C00, half);
    int32_t count;
    std::memcpy(&count, slice + 4, 4);
    EXPECT_EQ(-1, count);

    // The draw sends the constant buffer to its fragment slot, once; a draw that changes nothing
    // sends nothing again.
    m_Gfx->BeginFrame();
    m_Gfx->BeforeDrawCall();
    // Keeps just the log lines about buffers and textures, so pipeline and other state calls do
    // not disturb the comparison.
    auto bindings = [this] {
        std::vector<std::string> lines;
        for (const std::string& line : CurrentLog())
            if (line.find("Buffer") != std::string::npos || line.find("Texture") != std::string::npos)
                lines.push_back(line);
        return lines;
    };
    const std::string bound =
        "render setFragmentBuffer " + block.allocation.buffer->label() + " " + std::to_string(block.allocation.offset + block.used) + " 3";
    EXPECT_EQ(std::vector<std::string>{bound}, bindings());
    m_Gfx->BeforeDrawCall();
    EXPECT_EQ(std::vector<std::string>{bound}, bindings());

    // A destroyed program is no longer current.
    m_Gfx->DestroyGpuProgram(fragment.release());
    EXPECT_FALSE(m_Gfx->IsShaderActive(2));
    EXPECT_EQ(nullptr, m_Gfx->GetCurrentProgram(2));
}

// The frame stamp records the last frame that uses a buffer's memory. Binding through parameters
// has to renew it, both for an ordinary buffer and for a constant buffer taken from a property.
TEST_F(GpuProgramMetalTest, BuffersTheParametersBindAreStampedWithTheFrameThatReadsThem)
{
    GfxBufferDesc desc;
    desc.size = 64;
    desc.stride = 4;
    desc.usage = 0x20;
    GfxBuffer* read = m_Gfx->CreateBuffer(desc);
    GfxBuffer* constant = m_Gfx->CreateBuffer(desc);
    m_Gfx->InitializeBuffer(read, nullptr, 0);
    m_Gfx->InitializeBuffer(constant, nullptr, 0);
    BufferMetal& readMetal = *static_cast<BufferMetal*>(read);
    BufferMetal& constantMetal = *static_cast<BufferMetal*>(constant);
    // Frames go by after the buffers were filled: their stamps are older than the counter.
    for (int frame = 0; frame < 2; ++frame)
    {
        m_Gfx->BeginFrame();
        m_Gfx->PresentFrameImpl();
        m_Gfx->EndFrame();
    }
    // Makes sure the stamps really are old. Otherwise the equality checks after binding could pass
    // without anything having been stamped.
    ASSERT_LT(readMetal.GetRegion().frame, GetMetalSubmittedFrame());

    GpuProgramParameters parameters;
    parameters.AddBufferParam("_Data", 4, 0, 0, nullptr);
    parameters.AddConstantBuffer("_ByProperty", 32, 5, 2); // bound from a buffer property, no values
    parameters.CalculateBufferSize();
    std::vector<uint8_t> packed;
    auto word = [&](uint32_t w) { PutBlobWord(packed, packed.size(), w); };
    word(kPackedValuesEndMarker); // globals
    word(kPackedValuesEndMarker); // the constant buffer's values
    word(0);                      // textures
    // Each entry is a parameter index and a buffer ID, and 0xFFFFFFFF ends the list. Index 0 is
    // _Data, which has bind index 4.
    word(0);                      // buffer parameter 0
    word(uint32_t(read->GetBufferID()));
    word(0xFFFFFFFF);
    word(0); // samplers
    // One entry: slot 5, then the ID, offset 16 and size 32, so bytes 16 to 47 of the 64-byte
    // buffer are bound.
    word(1); // constant buffers by property: bind index, ID, offset, size
    word(5);
    word(uint32_t(constant->GetBufferID()));
    word(16);
    word(32);
    ASSERT_LE(packed.size(), size_t(parameters.GetBufferSize()));
    std::unique_ptr<GpuProgramMetal> vertex = Make(kShaderGpuProgramMetalVS, HeaderBlob("vs_main", kProgramSource));
    std::unique_ptr<GpuProgramMetal> fragment = Make(kShaderGpuProgramMetalFS, HeaderBlob("fs_main", kProgramSource));
    GpuProgram* programs[6] = {nullptr, vertex.get(), fragment.get()};
    GpuProgramParameters noValues;
    const GpuProgramParameters* stageParameters[6] = {nullptr, &noValues, &parameters};
    const uint8_t* buffers[6] = {nullptr, nullptr, packed.data()};
    m_Gfx->BeginFrame();
    m_Gfx->BeforeDrawCall(); // the pass is open: the encoder keeps what is bound from here on
    m_Gfx->SetShadersThreadable(programs, stageParameters, buffers);
    // The stamps are already current here, before the next draw: setting the shaders renews them,
    // not the draw.
    EXPECT_EQ(GetMetalSubmittedFrame(), readMetal.GetRegion().frame);
    EXPECT_EQ(GetMetalSubmittedFrame(), constantMetal.GetRegion().frame);
    m_Gfx->BeforeDrawCall();
    // Both reach the fragment stage, at bind indices 4 and 5, in one call.
    const std::vector<std::string> lines = CurrentLog();
    // Neighbouring slots are joined into one call: first index 4, count 2.
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "render setFragmentBuffers 4 2"));
    m_Gfx->PresentFrameImpl();
    m_Gfx->EndFrame();
    m_Gfx->DeleteBuffer(read);
    m_Gfx->DeleteBuffer(constant);
}
