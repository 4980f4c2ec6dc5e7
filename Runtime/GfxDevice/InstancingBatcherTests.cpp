/*
 * Checks how instanced draws are cut into chunks, how their constant buffers are sized and which
 * draws result, and also tests the support flags and the renderer memory pools. Most batching
 * tests build an InstancingProps from hand-made program parameters, run it against a device that
 * logs its calls as text, and compare that log with the exact expected list. The limits and the
 * pools are process-wide state, so the tests that change them put them back. Limits have to be set
 * before the props are built, because the tests read the maximum instance count straight from the
 * built props.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/InstancingTestSupport.h"
#include "Runtime/GfxDevice/IntermediateRendererPools.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
// Turns a property name into the integer index that property sheets are keyed by.
int32_t Name(const char* text)
{
    return FastPropertyName(text).index;
}

// Logs the instancing operations: buffer switches with their sizes and instance counts, uploads,
// the base instance of each draw and the draws' instance ranges.
class InstancingDevice : public RecordingGfxDevice
{
public:
    std::vector<uint32_t> m_FilledCounts;

    void SetConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count, int32_t instanceCount) override
    {
        // The upper 32 bits of a buffer key are its size in bytes, so a switch is logged as old
        // size > new size. Every pair ends in a space, which is why expected strings read
        // "192>65536 , 1023" with a blank before the comma.
        std::string keys;
        for (int32_t i = 0; i < count; ++i)
            keys += std::to_string(oldKeys[i] >> 32) + ">" + std::to_string(newKeys[i] >> 32) + " ";
        Log("SetConstantBuffers", keys, instanceCount);
    }
    // The contents are ignored and only the two sizes are logged: the allocated size from the key,
    // then the bytes in use.
    void UpdateConstantBuffer(uint64_t key, const void*, uint32_t size) override { Log("UpdateConstantBuffer", uint32_t(key >> 32), size); }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        // Logs -1 when the sheet has no base instance, so a missing value cannot be mistaken for a
        // base of 0.
        const int32_t index = sheet.FindPropertyIndex(Name("vuzad_BaseInstanceID"), kShaderPropertyFloat);
        Log("BaseInstance", index >= 0 ? sheet.GetFloatByIndex(index) : -1.0f);
    }
    void DrawBuffersStereoAware(GfxBuffer*, uint32_t, GfxBuffer* const*, const uint32_t*, int32_t, const DrawBuffersRange* ranges, int32_t,
                                VertexDeclaration*) override
    {
        // Only the first range is logged, in the order instance count, first instance, index
        // count: "Draw(5, 10, 12)" is 5 instances from instance 10 with 12 indices.
        Log("Draw", ranges[0].instanceCount, ranges[0].firstInstance, ranges[0].indexCount);
    }
};

// A fixture with the job system and GLES-like limits that each test may change.
class InstancingBatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Chunk fills are scheduled as jobs, so the job system has to be running before a test
        // renders.
        InitializeJobSystem();
        SetInstancingLimits(kInstancingSupported | kInstancingConstantBuffers | kInstancingPaddedCount, 65536, 0xFFFFFFFFu);
    }
    void TearDown() override
    {
        // The limits are global and would leak into later tests; these values turn instancing off
        // with no cap on the instances per draw.
        SetInstancingLimits(0, 0, 0xFFFFFFFFu);
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
    // Props of one instanced buffer whose single struct array (declared with 2 elements) holds a
    // float4 member at memberOffset.
    static void Build(InstancingProps& props, GpuProgramParameters& parameters, int32_t arrayOffset, int32_t stride, int32_t memberOffset = 0)
    {
        // The declared buffer size is arrayOffset + 2 * stride. Offset 64 with stride 64 gives 192
        // bytes, and offset 0 with stride 16 gives 32; these are the sizes the logs start from and
        // return to.
        AddTestInstancedBuffer(parameters, "VuzadInstancing", arrayOffset, stride, 2, {{"_Color", 0, 1, 4, memberOffset}});
        const GpuProgramParameters* stages[6] = {nullptr, &parameters, nullptr, nullptr, nullptr, nullptr};
        props.Initialize(stages);
    }

    InstancingDevice m_Device;
};

// Records start and count as consecutive entries, so the vector reads as pairs. It leaves the
// fence alone, as it starts no job.
void RecordChunk(uint32_t start, uint32_t count, JobFence&, uint8_t* const*, InstancingProps&, void* userData)
{
    static_cast<std::vector<uint32_t>*>(userData)->push_back(start);
    static_cast<std::vector<uint32_t>*>(userData)->push_back(count);
}
void NoDraw(uint32_t, uint32_t, GfxDevice&, void*) {}

// Stands in for a mesh lookup. The index count encodes the sub-mesh, 6 for sub-mesh 0 and 12 for
// sub-mesh 1, so the log shows which one was drawn. A non-null argument points to the one sub-mesh
// whose setup fails; with null every setup succeeds.
bool QuadSetup(const InstancedRenderNodes&, uint32_t, void* argument, uint32_t subMesh, InstancedGeometry& out)
{
    out.range.indexCount = 6 * (subMesh + 1);
    return argument == nullptr || subMesh != *static_cast<uint32_t*>(argument);
}
}

// 2500 instances at 1023 per chunk give 1023, 1023 and 454. The used size ends at the last member,
// not at the end of the last stride: 64 + 1022 * 64 + 16 = 65488, and 64 + 453 * 64 + 16 = 29072.
// The last chunk is sized for 480 instances, 64 + 479 * 64 + 16 = 30736, which rounds up to 32768.
// The closing switch, with instance count 0, restores the declared size.
TEST_F(InstancingBatcherTest, ChunksFitTheBufferSizeLimitAndSwitchTheBuffersEachTime)
{
    InstancingProps props;
    GpuProgramParameters parameters;
    Build(props, parameters, 64, 64);
    ASSERT_TRUE(props.IsConstantBufferMode());
    EXPECT_EQ(1023u, props.GetMaxInstances()) << "(65536 - 64) / 64";

    std::vector<uint32_t> chunks;
    InstancingBatcher::RenderInChunks(m_Device, props, 2500, &RecordChunk, &NoDraw, &chunks);
    EXPECT_EQ((std::vector<uint32_t>{0, 1023, 1023, 1023, 2046, 454}), chunks);
    // Sized for 1023 (the padded count capped at the maximum), then 480; declared 192 bytes.
    EXPECT_EQ((std::vector<std::string>{"SetConstantBuffers(192>65536 , 1023)",
                                        "UpdateConstantBuffer(65536, 65488)",
                                        "SetConstantBuffers(65536>65536 , 1023)",
                                        "UpdateConstantBuffer(65536, 65488)",
                                        "SetConstantBuffers(65536>32768 , 480)",
                                        "UpdateConstantBuffer(32768, 29072)",
                                        "SetConstantBuffers(32768>192 , 0)"}),
              m_Device.m_Calls);
}

TEST_F(InstancingBatcherTest, BufferSizesFollowTheSupportFlags)
{
    const struct
    {
        // Sums of the support flags: 7 is supported, constant buffers and padded count; 3 drops
        // the padding; 11 is 3 plus exact sizes.
        uint32_t flags;
        uint32_t maxInstances;
        uint32_t instances;
        int32_t memberType, columns, memberOffset, stride;
        // The instance count the buffer is sized for, after padding and the cap: 37 pads to 64,
        // but a maximum of 60 holds it at 60. The used size still follows the real 37 instances.
        int32_t sizedFor;
        uint32_t keySize, usedSize;
    } cases[] = {
        // Padded to 64 instances of 32 bytes: 63 * 32 + 16 rounded up to 2048 bytes.
        {7, 500, 37, 0, 4, 0, 32, 64, 2048, 36 * 32 + 16},
        {7, 60, 37, 0, 4, 0, 32, 60, 2048, 36 * 32 + 16},
        // A half at 2047 ends at 2049 bytes: 4096 without exact sizes, 2049 with them.
        {3, 0xFFFFFFFFu, 1, 3, 1, 2047, 2064, 1, 4096, 2049},
        {11, 0xFFFFFFFFu, 1, 3, 1, 2047, 2064, 1, 2049, 2049},
    };
    for (const auto& c : cases)
    {
        SetInstancingLimits(c.flags, 65536, c.maxInstances);
        InstancingProps props;
        GpuProgramParameters parameters;
        AddTestInstancedBuffer(parameters, "VuzadInstancing", 0, c.stride, 2, {{"_Value", c.memberType, 1, c.columns, c.memberOffset}});
        const GpuProgramParameters* stages[6] = {nullptr, &parameters, nullptr, nullptr, nullptr, nullptr};
        props.Initialize(stages);
        InstancingProps::ChunkBuffers buffers;
        // The update at the end of the loop body is logged too, so the log is emptied here for the
        // single-call check below to hold in each round.
        m_Device.m_Calls.clear();
        props.PrepareConstantBuffers(m_Device, c.instances, buffers);
        ASSERT_EQ(1, buffers.count);
        EXPECT_EQ(c.keySize, uint32_t(buffers.keys[0] >> 32)) << c.flags << " " << c.instances;
        EXPECT_EQ(c.usedSize, buffers.usedSizes[0]) << c.flags << " " << c.instances;
        ASSERT_EQ(1u, m_Device.m_Calls.size());
        // The surrounding ", " and ")" pin the match to the instance count at the end of the
        // entry, so digits within the buffer sizes cannot satisfy it.
        EXPECT_NE(std::string::npos, m_Device.m_Calls[0].find(", " + std::to_string(c.sizedFor) + ")")) << m_Device.m_Calls[0];
        // No fill job was started for these buffers, so a default fence is passed along with the
        // prepared blocks.
        JobFence none;
        m_Device.UpdateConstantBuffers(none, buffers.blocks, buffers.keys, buffers.usedSizes, buffers.count);
    }
}

// Ten nodes of sub-mesh 0 and five of sub-mesh 1 fit one chunk, so the buffers are filled and
// uploaded once, with 15 * 16 = 240 bytes, and drawn twice. The second draw starts at instance 10
// instead of getting a chunk of its own. The base instance is logged as the run's first instance
// plus 0.5.
TEST_F(InstancingBatcherTest, RunsShareAChunkAndDrawFromTheirFirstInstance)
{
    InstancingProps props;
    GpuProgramParameters parameters;
    Build(props, parameters, 0, 16);
    TestRenderNodes nodes;
    nodes.nodes.resize(15);
    std::vector<uint32_t> subMeshes(15, 0);
    for (uint32_t i = 10; i < 15; ++i)
        subMeshes[i] = 1;
    const std::vector<InstancedBatchEntry> entries = nodes.Entries(subMeshes);
    dynamic_array<JobFence> fences(kMemTempAlloc);
    InstancingBatcher::RenderNodes(m_Device, props, nodes, entries.data(), 15, nullptr, &QuadSetup, fences);
    EXPECT_EQ((std::vector<std::string>{"SetOddNegativeScale(false)",
                                        "SetConstantBuffers(32>2048 , 32)",
                                        "UpdateConstantBuffer(2048, 240)",
                                        "BaseInstance(0.5)",
                                        "Draw(10, 0, 6)",
                                        "BaseInstance(10.5)",
                                        "Draw(5, 10, 12)",
                                        "SetConstantBuffers(2048>32 , 0)"}),
              m_Device.m_Calls);
    // Fences are counted per chunk, not per draw: two draws share this one.
    EXPECT_EQ(1u, fences.size());
}

TEST_F(InstancingBatcherTest, AFullChunkStartsANewOneAndAFailedSetupSkipsItsRuns)
{
    // A maximum of 4 instances per draw: nodes 0-5 split into chunks of 4 and 2; node 6 has
    // another draw-split value; sub-mesh 2 cannot be set up.
    SetInstancingLimits(7, 65536, 4);
    InstancingProps props;
    GpuProgramParameters parameters;
    Build(props, parameters, 0, 16);
    // By size alone 65536 / 16 = 4096 instances would fit, so here the limit per draw decides.
    ASSERT_EQ(4u, props.GetMaxInstances());
    TestRenderNodes nodes;
    nodes.nodes.resize(9);
    nodes.nodes[6].drawSplit = 1;
    const std::vector<InstancedBatchEntry> entries = nodes.Entries({0, 0, 0, 0, 0, 0, 0, 2, 2});
    uint32_t failing = 2;
    dynamic_array<JobFence> fences(kMemTempAlloc);
    // Chunks are cut by count before setup is tried: nodes 0-3, 4-7 and 8. In the second chunk
    // nodes 4 and 5 form a run, node 6 draws alone from instance 2 because of its split value, and
    // node 7 is skipped. Node 8 fills a chunk that draws nothing, yet its fence is still handed
    // back.
    InstancingBatcher::RenderNodes(m_Device, props, nodes, entries.data(), 9, &failing, &QuadSetup, fences);
    std::vector<std::string> draws;
    // Keeps only draws and their base instances. rfind with position 0 matches at the start of the
    // string only, making it a prefix test.
    for (const std::string& call : m_Device.m_Calls)
        if (call.rfind("Draw", 0) == 0 || call.rfind("BaseInstance", 0) == 0)
            draws.push_back(call);
    EXPECT_EQ(
        (std::vector<std::string>{"BaseInstance(0.5)", "Draw(4, 0, 6)", "BaseInstance(0.5)", "Draw(2, 0, 6)", "BaseInstance(2.5)", "Draw(1, 2, 6)"}),
        draws);
    EXPECT_EQ(3u, fences.size()) << "chunks of 4, 4 and 1";
}

TEST_F(InstancingBatcherTest, LayoutsOutsideStructArraysAreRefusedWithOneWarning)
{
    GpuProgramParameters parameters;
    const int32_t buffer = parameters.AddConstantBuffer("VuzadInstancingPlain", 64, 0, 1);
    parameters.AddVectorParam("_Loose", 0, 4, kShaderParamFloat, 4, buffer, -1, nullptr);
    parameters.AddVectorParam("_Plain", 0, 0, kShaderParamFloat, 4, -1, -1, nullptr);
    // The same parameters are given to two stages, so the message would show up twice if it were
    // issued per stage.
    const GpuProgramParameters* stages[6] = {nullptr, &parameters, &parameters, nullptr, nullptr, nullptr};
    InstancingProps props;
    TestConsoleCapture console;
    props.Initialize(stages);
    const std::string text = console.GetText();
    const std::string message = "Instancing: CB 'VuzadInstancingPlain' has non-struct arrays. Ignoring.";
    const size_t first = text.find(message);
    EXPECT_NE(std::string::npos, first) << text;
    EXPECT_EQ(std::string::npos, text.find(message, first + 1)) << "once per build";
    EXPECT_FALSE(props.IsInstanced());
    EXPECT_TRUE(props.GetProperties().empty());

    // A struct array declared without elements is ignored with its own warning.
    GpuProgramParameters empty;
    AddTestInstancedBuffer(empty, "VuzadInstancing", 0, 16, 0, {{"_Color", 0, 1, 4, 0}});
    const GpuProgramParameters* emptyStages[6] = {nullptr, &empty, nullptr, nullptr, nullptr, nullptr};
    TestConsoleCapture second;
    // Initializes the same props a second time; the earlier refusal must not hide the new warning.
    props.Initialize(emptyStages);
    EXPECT_NE(std::string::npos, second.GetText().find("Instancing: Ignore non-array property 'vuzad_Instances' declared in CB 'VuzadInstancing'."))
        << second.GetText();
    EXPECT_FALSE(props.IsInstanced());
}

// A block qualifies when each value the shader knows is a single value of the same shape as an
// instanced member. A name the shader does not know is no obstacle, while a texture, an array, a
// float where a vector is declared, or a value outside the instanced buffers rules the block out.
TEST_F(InstancingBatcherTest, OnlyBlocksOfSingleValuesShapedLikeTheInstancedOnesCanBeInstanced)
{
    InstancingProps props;
    GpuProgramParameters parameters;
    AddTestInstancedBuffer(parameters, "VuzadInstancing", 0, 32, 2, {{"_Color", 0, 1, 4, 0}, {"_Scale", 0, 1, 1, 16}});
    parameters.AddVectorParam("_Global", 0, 0, kShaderParamFloat, 4, -1, -1, nullptr);
    const GpuProgramParameters* stages[6] = {nullptr, &parameters, nullptr, nullptr, nullptr, nullptr};
    props.Initialize(stages);
    const Vector4f values[2] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    const struct
    {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, which is why the
        // vectors are passed in as an argument.
        void (*fill)(ShaderPropertySheet&, const Vector4f*);
        bool instanceable;
    } cases[] = {
        {"empty", [](ShaderPropertySheet&, const Vector4f*) {}, true},
        {"colour", [](ShaderPropertySheet& s, const Vector4f* v) { s.SetVector(Name("_Color"), v[0], 0); }, true},
        {"unknown float", [](ShaderPropertySheet& s, const Vector4f*) { s.SetFloat(Name("_Other"), 0, 1.0f); }, true},
        {"colour and texture",
         [](ShaderPropertySheet& s, const Vector4f* v) {
             s.SetVector(Name("_Color"), v[0], 0);
             s.SetTextureByID(Name("_MainTex"), TextureID(3), 2, 0);
         },
         false},
        {"colour array", [](ShaderPropertySheet& s, const Vector4f* v) { s.SetArrayProperty(Name("_Color"), kShaderPropertyVector, v, 2); }, false},
        {"a float named like a vector", [](ShaderPropertySheet& s, const Vector4f*) { s.SetFloat(Name("_Color"), 0, 1.0f); }, false},
        {"a value outside the instanced buffers", [](ShaderPropertySheet& s, const Vector4f* v) { s.SetVector(Name("_Global"), v[0], 0); }, false},
    };
    for (const auto& c : cases)
    {
        ShaderPropertySheet block;
        c.fill(block, values);
        EXPECT_EQ(c.instanceable, props.CanInstancePropertyBlock(block)) << c.what;
    }
}

// With no explicit count, the 5 matrices set the instance count even though the layout holds only
// _Color. A maximum of 3 cuts them into 3 and 2. Both chunks are sized for 3, since the padded 32
// is capped, while the used sizes are 3 * 16 = 48 and 2 * 16 = 32. The block's other values are
// set once, ahead of the first chunk, and both draws start at instance 0.
TEST_F(InstancingBatcherTest, APropertyBlockDrawsItsArraysInChunksWithItsOtherValues)
{
    SetInstancingLimits(7, 65536, 3);
    InstancingProps props;
    GpuProgramParameters parameters;
    Build(props, parameters, 0, 16);
    InstancedGeometry geometry;
    geometry.range.indexCount = 6;
    ShaderPropertySheet block;
    Matrix4x4f matrices[5];
    block.SetArrayProperty(GetBuiltinInstancedProp(kInstancedObjectToWorld).arrayID, kShaderPropertyMatrix, matrices, 5);
    dynamic_array<JobFence> fences(kMemTempAlloc);
    InstancingBatcher::RenderPropertyBlock(m_Device, props, fences, block, geometry, true, -1, false);
    EXPECT_EQ((std::vector<std::string>{"SetOddNegativeScale(true)",
                                        "BaseInstance(0)",
                                        "SetConstantBuffers(32>2048 , 3)",
                                        "UpdateConstantBuffer(2048, 48)",
                                        "Draw(3, 0, 6)",
                                        "SetConstantBuffers(2048>2048 , 3)",
                                        "UpdateConstantBuffer(2048, 32)",
                                        "Draw(2, 0, 6)",
                                        "SetConstantBuffers(2048>32 , 0)"}),
              m_Device.m_Calls);
    EXPECT_EQ(2u, fences.size());
}

// The buffer size is clamped to 65536, so 100000 becomes 65536. The per-draw limit of 128 is taken
// over only in the rows with padded counts; the others get 0xFFFFFFFF. A maximum buffer size of 0
// leaves plain instancing, flag 1, without constant buffers.
TEST(InstancingSupport, FlagsFollowTheRendererAndTheCapabilities)
{
    const struct
    {
        int32_t renderer;
        bool instancing;
        int32_t maxBuffer;
        uint32_t flags, maxSize, maxInstances;
    } cases[] = {
        {kGfxRendererOpenGLES3x, true, 16384, 7, 16384, 128},
        {kGfxRendererOpenGLES3x, true, 100000, 7, 65536, 128},
        {kGfxRendererMetal, true, 65536, 11, 65536, 0xFFFFFFFFu},
        {kGfxRendererOpenGLES20, true, 16384, 1, 16384, 0xFFFFFFFFu},
        {kGfxRendererOpenGLES3x, true, 0, 1, 0, 0xFFFFFFFFu},
        {kGfxRendererOpenGLES3x, false, 16384, 0, 0, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
    {
        GraphicsCaps caps;
        caps.hasInstancing = c.instancing;
        caps.maxConstantBufferSize = c.maxBuffer;
        caps.maxInstancesPerDraw = 128;
        InitializeInstancingSupport(caps, c.renderer);
        EXPECT_EQ(c.flags, GetInstancingSupportFlags()) << c.renderer << " " << c.maxBuffer;
        EXPECT_EQ(c.maxSize, GetInstancingMaxConstantBufferSize()) << c.renderer;
        EXPECT_EQ(c.maxInstances, GetInstancingMaxInstancesPerDraw()) << c.renderer;
        EXPECT_EQ(c.flags != 0, IsInstancingSupported());
        // Padding counts only together with constant buffers, so both bits, 2 and 4, have to be
        // set; Metal's 11 lacks the 4.
        EXPECT_EQ((c.flags & 6) == 6, IsConstantBufferInstancingPadded());
    }
    // This test has no fixture to reset the global limits, so it does so itself.
    SetInstancingLimits(0, 0, 0xFFFFFFFFu);

    const struct
    {
        uint64_t key;
        int32_t mode;
        // Bit 25 is 0x2000000 and bit 26 is 0x4000000. Mode 0 only clears them, turning 0x6000001
        // into 0x1; mode 1 swaps bit 26 for bit 25 in 0x4000001; mode 3 sets neither, so 0xF stays
        // as it is.
        uint64_t result;
    } keys[] = {{0x6000001, 0, 0x1}, {0x4000001, 1, 0x2000001}, {0x2000000, 2, 0x4000000}, {0xF, 3, 0xF}};
    for (const auto& k : keys)
        EXPECT_EQ(k.result, SetBatchInstancingMode(k.key, k.mode)) << k.mode;
}

// The three renderer-kind pools exist from start-up with bubbles of 64, 16 and 4 KB; each block
// is one intermediate renderer, which can live in it.
TEST(IntermediateRendererPools, TheRendererKindPoolsExistFromStartUpWithTheirBubbleSizes)
{
    const std::pair<MemoryPool*, int> pools[] = {{g_MeshIntermediateRendererPool, 64 * 1024},
                                                 {g_ProceduralIntermediateRendererPool, 16 * 1024},
                                                 {g_ProceduralIndirectIntermediateRendererPool, 4 * 1024}};
    for (const auto& [pool, bubble] : pools)
    {
        ASSERT_NE(nullptr, pool);
        EXPECT_EQ(bubble, pool->GetBubbleSize());
        EXPECT_EQ(int(sizeof(IntermediateRenderer)), pool->GetBlockSize());
        // Holds only while nothing has been allocated from the pool, so it has to come before the
        // allocation below.
        EXPECT_EQ(0u, pool->GetBubbleCount());
    }
    void* block = g_MeshIntermediateRendererPool->Allocate(sizeof(IntermediateRenderer));
    ASSERT_NE(nullptr, block);
    // The pool hands out raw memory: the object is constructed in place, and its destructor has to
    // be called by hand before the block goes back.
    IntermediateRenderer* renderer = new (block) IntermediateRenderer();
    renderer->Initialize(kMatrix4x4Identity, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), kInstanceIDNone, 5, 0, false);
    EXPECT_EQ(5u, renderer->GetLayer());
    renderer->~IntermediateRenderer();
    g_MeshIntermediateRendererPool->Deallocate(block);
    g_MeshIntermediateRendererPool->DeallocateAll();
}

TEST(IntermediateRendererPools, BothExistFromStartUpAndMayBeDestroyedTwice)
{
    ASSERT_NE(nullptr, g_InstancedMeshRendererPool);
    ASSERT_NE(nullptr, g_IndirectMeshRendererPool);
    // 64 intermediate renderers' worth, rounded up to whole 4096-byte pages.
    const int blockSize = int(sizeof(IntermediateRenderer));
    // Adding 4095 before the integer division rounds up to whole pages. If a renderer took 200
    // bytes, 12800 would become 16384, and a bubble would then hold 81 blocks rather than 64.
    const int bubbleSize = (64 * blockSize + 4095) / 4096 * 4096;
    for (MemoryPool* pool : {g_InstancedMeshRendererPool, g_IndirectMeshRendererPool})
    {
        EXPECT_EQ(blockSize, pool->GetBlockSize());
        EXPECT_EQ(bubbleSize, pool->GetBubbleSize());
        EXPECT_EQ(bubbleSize / blockSize, pool->GetBlocksPerBubble());
    }
    void* block = g_InstancedMeshRendererPool->Allocate();
    EXPECT_NE(nullptr, block);
    g_InstancedMeshRendererPool->Deallocate(block);

    DestroyInstancedMeshRendererPool();
    DestroyIndirectMeshRendererPool();
    EXPECT_EQ(nullptr, g_InstancedMeshRendererPool);
    // The pointers are already null here, so the second destroy has to cope with a pool that is
    // gone.
    DestroyInstancedMeshRendererPool();
    DestroyIndirectMeshRendererPool();
    EXPECT_EQ(nullptr, g_IndirectMeshRendererPool);
    // The pools are globals expected from start-up on, so they are created again for whatever runs
    // after this test.
    CreateInstancedMeshRendererPool();
    CreateIndirectMeshRendererPool();
    EXPECT_NE(nullptr, g_InstancedMeshRendererPool);
    EXPECT_NE(nullptr, g_IndirectMeshRendererPool);
}
