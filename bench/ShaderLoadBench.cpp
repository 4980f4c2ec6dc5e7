// Loading stored shaders against decompressing their program blocks alone, in one process: 50
// shaders of one pass with 64 variants each (a GLSL ES 3.00 text of about 1 KB per variant, one
// entry per variant, one LZ4 block per shader) are
//  - read with the binary reading kind (the running platform's block decompressed, the names
//    resolved) and turned into their runtime form (every variant's entry read), then released;
//  - against LZ4_decompress_safe of the same 50 blocks into one buffer.
// Run with repetitions, e.g. ShaderLoadBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <lz4.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBlobEntry.h"
#include "Runtime/Shaders/ShaderConstruction.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"

namespace
{
// Prepares 50 serialized shaders before timing, then measures loading them in full against
// decompressing their program blocks alone. StoreShader builds a shader in memory, writes it
// through the binary transfer and keeps two results in s_Shaders: the flat stream, which the load
// benchmark reads, and the compressed blocks, which the LZ4 benchmark uses directly. Both
// benchmarks therefore work on the same program data and leave it unchanged. SetUp must register
// the engine's classes before the first shader is produced.
constexpr int kShaderCount = 50;
// Equals 2 to the power of kKeywordCount, so the variant numbers 0 to 63 cover each subset of the
// six keywords once. Change the two together.
constexpr int kVariantCount = 64;
constexpr int kKeywordCount = 6;

struct StoredShader
{
    // The whole serialized shader in one contiguous buffer.
    std::vector<uint8_t> stream;
    ShaderPlatformBlocks blocks;
};
std::vector<StoredShader> s_Shaders;

Shader* ProduceShader()
{
    return static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault));
}

// Variant v of shader s: the keywords of v's bits and a text of its own.
std::string VariantText(int s, int v)
{
    // GLSL ES expects the version directive first. The two defines make each text unique across
    // shaders and variants.
    std::string text = "#version 300 es\n#define BENCH_SHADER " + std::to_string(s) + "\n#define BENCH_VARIANT " + std::to_string(v) + "\n";
    text += "#ifdef VERTEX\nuniform highp mat4 vuzad_ObjectToWorld;\nuniform highp mat4 vuzad_MatrixVP;\nin highp vec4 in_POSITION0;\n";
    text += "in mediump vec4 in_COLOR0;\nin highp vec2 in_TEXCOORD0;\nout mediump vec4 vs_COLOR0;\nout highp vec2 vs_TEXCOORD0;\nvoid main()\n{\n";
    text += "    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);\n    vs_COLOR0 = in_COLOR0;\n    vs_TEXCOORD0 = "
            "in_TEXCOORD0;\n}\n#endif\n";
    text +=
        "#ifdef FRAGMENT\nprecision mediump float;\nuniform mediump sampler2D _MainTex;\nuniform mediump vec4 _Color;\nin mediump vec4 vs_COLOR0;\n";
    text += "in highp vec2 vs_TEXCOORD0;\nlayout(location = 0) out mediump vec4 SV_Target0;\nvoid main()\n{\n";
    text += "    mediump vec4 color = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0 * _Color;\n";
    // Adds one line per set bit of v: variant 5, binary 101, gets the lines for k = 0 and k = 2,
    // while variant 0 gets none.
    for (int k = 0; k < kKeywordCount; ++k)
        if ((v >> k) & 1)
            text += "    color.rgb = color.rgb * 0.5 + vec3(" + std::to_string(k) + ".0 / 8.0);\n";
    text += "    SV_Target0 = color;\n}\n#endif\n";
    return text;
}

void StoreShader(int s, StoredShader& stored)
{
    Shader* shader = ProduceShader();
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Bench/Shader" + core::string(std::to_string(s).c_str());
    SerializedPass& pass = parsed.m_SubShaders.emplace_back().m_Passes.emplace_back();
    // Bits 1 and 2 match the two indices of m_Programs that receive records below.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    std::vector<std::vector<uint8_t>> entries;
    for (int v = 0; v < kVariantCount; ++v)
    {
        std::vector<core::string> keywords;
        SerializedSubProgram record;
        for (int k = 0; k < kKeywordCount; ++k)
            if ((v >> k) & 1)
            {
                keywords.push_back(core::string(("BENCH_KEYWORD_" + std::to_string(k)).c_str()));
                // The keyword is recorded twice: by name for the program entry and as a bit in the
                // record's set. The bit's index comes from the global keyword map under the same
                // name, so the two agree.
                record.m_KeywordSet.Enable(shader->GetKeywordSpace().global->Create(keywords.back().c_str()));
            }
        const std::string text = VariantText(s, v);
        // Taken before the entry is appended, so it is the index that entry is about to get:
        // variant 0 has index 0, variant 63 has index 63.
        record.m_BlobIndex = uint32_t(entries.size());
        record.m_GpuProgramType = kShaderGpuProgramGLES3;
        entries.push_back(WriteSubProgramEntry(kShaderGpuProgramGLES3, keywords, {}, text.data(), text.size(), {{0, 0}, {3, 3}, {4, 4}}));
        // Both programs get the same record and so point at the same entry, whose text holds a
        // VERTEX and a FRAGMENT section. The block therefore has 64 entries, not 128.
        pass.m_Programs[1].m_SubPrograms.push_back(record);
        pass.m_Programs[2].m_SubPrograms.push_back(record);
    }
    AddShaderPlatformBlock(stored.blocks, 9, BuildShaderProgramBlock(entries));
    // Must come before the transfer, which writes these blocks. The shader is given a pointer to
    // them, and stored outlives the shader destroyed at the end.
    shader->SetBlocksToWrite(&stored.blocks);
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer(kNoTransferInstructionFlags);
    transfer.GetCachedWriter().Open(&sink);
    shader->VirtualRedirectTransfer(transfer);
    transfer.GetCachedWriter().Close();
    stored.stream.resize(sink.GetLength());
    // Joins the sink's blocks into one buffer; the minimum keeps the last copy within the stream.
    // With 256-byte blocks, a 1,000-byte stream takes three full copies and one of 232 bytes.
    for (size_t at = 0; at < stored.stream.size(); at += sink.GetBlockSize())
        memcpy(stored.stream.data() + at, sink.GetBlocks()[at / sink.GetBlockSize()], std::min(sink.GetBlockSize(), stored.stream.size() - at));
    DestroySingleObject(shader);
}

void BM_LoadShaders_Vuzad(benchmark::State& state)
{
    size_t variants = 0;
    for (auto _ : state)
    {
        // Reset on each pass, so the counter shows one pass, not a running total: 50 shaders of 64
        // variants make 3,200.
        variants = 0;
        for (StoredShader& stored : s_Shaders)
        {
            Shader* shader = ProduceShader();
            char* block = reinterpret_cast<char*>(stored.stream.data());
            // The stream is presented as a single block as long as itself, so the reader works
            // straight from the stored bytes without another copy.
            MemoryCacherReadBlocks source(&block, stored.stream.size(), stored.stream.size());
            BinaryReadTransfer transfer(kNoTransferInstructionFlags, kMemShader);
            transfer.GetCachedReader().Open(&source, 0, stored.stream.size());
            shader->VirtualRedirectTransfer(transfer);
            transfer.GetCachedReader().Close();
            std::vector<InstanceID> dependencies;
            ShaderImpl* impl = CreateShaderImpl(*shader->GetParsedForm(), dependencies, 0, shader);
            variants += impl->subShaders[0]->GetPass(0).GetProgram(1)->GetSubPrograms().size();
            // The runtime form is attached to the shader before the shader is destroyed; nothing
            // else in the loop releases it.
            shader->SetShaderImpl(impl);
            DestroySingleObject(shader);
        }
        benchmark::DoNotOptimize(variants);
    }
    state.counters["variants"] = double(variants);
}
BENCHMARK(BM_LoadShaders_Vuzad)->Unit(benchmark::kMillisecond);

void BM_DecompressBlocks_LZ4(benchmark::State& state)
{
    std::vector<char> output;
    for (auto _ : state)
        for (const StoredShader& stored : s_Shaders)
        {
            // The buffer is reused across shaders, so after the first pass it has room for the
            // largest block and resizing allocates nothing.
            output.resize(stored.blocks.decompressedLengths[0]);
            // Each shader has one platform block, hence index 0 and the start of the blob. The
            // output size is passed as the limit LZ4 may write, and the result is the byte count
            // or a negative value on malformed input.
            const int produced = LZ4_decompress_safe(reinterpret_cast<const char*>(stored.blocks.compressedBlob.data()),
                                                     output.data(),
                                                     int(stored.blocks.compressedLengths[0]),
                                                     int(output.size()));
            benchmark::DoNotOptimize(produced);
        }
    state.counters["shaders"] = kShaderCount;
}
BENCHMARK(BM_DecompressBlocks_LZ4)->Unit(benchmark::kMillisecond);

// Runs ahead of the benchmarks, so building and compressing the shaders is not timed. The
// registrations come first because StoreShader produces Shader objects by their class.
void SetUp()
{
    ExecuteStaticInitializations();
    RegisterObjectModelLibrary();
    RegisterAllGraphicsClasses();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    // Sized once before filling, so the references handed to StoreShader stay valid.
    s_Shaders.resize(kShaderCount);
    for (int s = 0; s < kShaderCount; ++s)
        StoreShader(s, s_Shaders[size_t(s)]);
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
