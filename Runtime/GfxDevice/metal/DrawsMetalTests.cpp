// Draws on the Metal device: ranges with their instance counts and statistics, cull and winding,
// depth-stencil states for targets with and without depth, indirect draws read on the CPU, and
// batches whose items have no pipeline; checked in the kit's command log. The pipelines come from
// a lookup the tests install in place of the render pipeline cache.
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/SRPBatch.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/DynamicVBOTestSupport.h"
#include <cstring>
#include <memory>

namespace
{
// Fixture that swaps the pipeline lookup for its own, so a test decides by vertex declaration
// whether a draw gets a pipeline, and then reads what reached the encoder from the command log.
// CreateDrawing has to run first: Draw and Buffer go through the device it makes, and Draw passes
// the declaration it stores. The lookup runs in the middle of a draw, so it also notes the blend,
// depth and program current at that moment, which can no longer be read once a clear has put the
// caller's state back.
class DrawsMetalTest : public MetalDeviceTest
{
protected:
    // Builds the one pipeline state that Lookup hands out. It comes from a one-line vertex
    // function because the tests check which calls are made, not what is rendered. The descriptor
    // keeps its own reference to the function, so the local one is released as soon as it is set.
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        MTLError error;
        m_Library = m_Device->newLibraryWithSource("vertex float4 vmain() {}", nullptr, &error);
        MTLRenderPipelineDescriptor* descriptor = new MTLRenderPipelineDescriptor();
        MTLFunction* function = m_Library->newFunctionWithName("vmain");
        descriptor->setVertexFunction(function);
        function->release();
        descriptor->setLabel("Pipeline");
        m_Pipeline = m_Device->newRenderPipelineStateWithDescriptor(descriptor, &error);
        descriptor->release();
        s_Draws = this;
    }
    // Buffers are deleted through m_Gfx, so this has to come before the base class tears down. The
    // pipeline and the library are the fixture's own references and are dropped after it.
    void TearDown() override
    {
        for (GfxBuffer* buffer : m_Buffers)
            m_Gfx->DeleteBuffer(buffer);
        MetalDeviceTest::TearDown();
        MTLRelease(m_Pipeline);
        MTLRelease(m_Library);
        s_Draws = nullptr;
    }
    // Creates the device with two declarations that differ by one channel. The same layout is used
    // twice: channel 0 alone gives m_Drawn, and adding channel 1 gives m_NoPipeline. They must be
    // different objects, since Lookup tells them apart by address. A test of the device's own
    // pipeline path calls SetPipelineLookup with nulls afterwards.
    GfxDeviceMetal& CreateDrawing()
    {
        GfxDeviceMetal& gfx = Create();
        VertexChannelsInfo layout;
        layout.channels[0].dimension = 3;
        m_Drawn = gfx.GetVertexDeclaration(layout);
        layout.channels[1].dimension = 4;
        m_NoPipeline = gfx.GetVertexDeclaration(layout);
        gfx.SetPipelineLookup(&Lookup, this);
        return gfx;
    }
    // Static so that it fits the plain function pointer of MetalPipelineLookup; the fixture comes
    // back through userData. It answers for the draw in progress and records the state that draw
    // saw.
    static MetalPipelineAnswer Lookup(const MetalPipelineRequest& request, void* userData)
    {
        DrawsMetalTest* test = static_cast<DrawsMetalTest*>(userData);
        MetalPipelineAnswer answer;
        // Only m_NoPipeline is refused. A draw with some other declaration, such as a procedural
        // draw or the quad of a clear, therefore still gets the pipeline.
        if (request.declaration != test->m_NoPipeline)
            answer.pipeline = test->m_Pipeline;
        answer.firstVertexBuffer = 2;
        answer.tessellated = test->m_Tessellated;
        test->m_LastBlend = request.blend;
        test->m_LastVertexProgram = test->m_Gfx->GetCurrentProgram(1);
        const DeviceDepthState* depth = test->m_Gfx->GetCurrentDepthState();
        // Copied by value, so the description survives the state being switched back after the
        // draw. The cast reads the description from the start of the device's depth state and
        // holds only while it is laid out first there. With no depth state set, the defaults are
        // recorded.
        test->m_LastDepth = depth != nullptr ? *reinterpret_cast<const DepthStateDesc*>(depth) : DepthStateDesc();
        return answer;
    }
    // Creates and fills a buffer that the fixture owns: it goes into m_Buffers and TearDown
    // deletes it, so a test must not delete it too. The data may be null when the contents do not
    // matter, as for the random write buffer.
    GfxBuffer* Buffer(const void* data, uint32_t size, uint32_t usage, uint32_t stride = 0)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.stride = stride;
        desc.usage = usage;
        GfxBuffer* buffer = m_Gfx->CreateBuffer(desc);
        m_Gfx->InitializeBuffer(buffer, data, 0);
        m_Buffers.push_back(buffer);
        return buffer;
    }
    // Sets the topology and the two counts and leaves the other fields at their defaults. An
    // instance count of 0 is passed on as it is, so that the device's own handling of it can be
    // tested.
    static DrawBuffersRange Range(uint32_t topology, uint32_t vertexCount, uint32_t instanceCount = 1)
    {
        DrawBuffersRange range;
        range.topology = topology;
        range.vertexCount = vertexCount;
        range.instanceCount = instanceCount;
        return range;
    }
    // Draws one range without an index buffer or vertex streams, which is why the tests look for
    // drawPrimitives rather than drawIndexedPrimitives.
    void Draw(const DrawBuffersRange& range) { m_Gfx->DrawBuffersStereoAware(nullptr, 0, nullptr, nullptr, 0, &range, 1, m_Drawn); }
    // Counts lines that begin with the prefix, so its length sets how much is matched: "render
    // draw" takes in indexed, plain and patch draws, while "render drawPrimitives" leaves out
    // drawIndexedPrimitives. A line shorter than the prefix simply does not match.
    static size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& line : lines)
            n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }
    // Searches from the end and returns a copy, because callers pass the temporary that CurrentLog
    // returns. With no match the result is empty, so a comparison with an expected line fails
    // instead of reading past the log.
    static std::string Last(const std::vector<std::string>& lines, const std::string& prefix)
    {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->compare(0, prefix.size(), prefix) == 0)
                return *it;
        return std::string();
    }

    MTLLibrary* m_Library = nullptr;
    MTLRenderPipelineState* m_Pipeline = nullptr;
    VertexDeclaration* m_Drawn = nullptr;
    VertexDeclaration* m_NoPipeline = nullptr;
    std::vector<GfxBuffer*> m_Buffers;
    bool m_Tessellated = false;
    // The pointer from the last request, not a copy, so it can be read only while the description
    // it points to lives. m_LastDepth below holds a copy instead.
    const BlendStateDesc* m_LastBlend = nullptr;
    const GpuProgram* m_LastVertexProgram = nullptr;
    // The depth state current when the last draw looked its pipeline up.
    DepthStateDesc m_LastDepth;
    static inline DrawsMetalTest* s_Draws = nullptr;
};
}

TEST_F(DrawsMetalTest, RangesDrawAtLeastOneInstanceAndCountTheirPrimitives)
{
    GfxDeviceMetal& gfx = CreateDrawing();
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    struct Case
    {
        uint32_t topology, vertices, instances;
        const char* line;
        uint64_t primitives;
    };
    // The numbers in a line are Metal primitive type, first vertex, vertex count, instance count
    // and base instance. The last column is primitives per instance times instances: 8 quad
    // vertices are 2 quads or 4 triangles, and 3 instances make 12; 7 points in 2 instances make
    // 14.
    const Case cases[] = {
        {0, 6, 0, "render drawPrimitives 3 0 6 1 0", 2}, // instance count 0 draws one instance
        {1, 1, 1, "render drawPrimitives 4 0 1 1 0", 0}, // a 1-vertex strip makes no triangle
        {4, 0, 1, "render drawPrimitives 2 0 0 1 0", 0}, // an empty line strip makes no line
        {2, 8, 3, "render drawPrimitives 3 0 8 3 0", 12},
        {5, 7, 2, "render drawPrimitives 0 0 7 2 0", 14},
    };
    for (const Case& c : cases)
    {
        // Taken by value, so the figures stay those from before the draw. The frame counters run
        // on across the cases, which is why only differences are compared.
        const GfxDeviceStats::Counters before = gfx.GetFrameStats().counters;
        Draw(Range(c.topology, c.vertices, c.instances));
        EXPECT_EQ(c.line, Last(CurrentLog(), "render drawPrimitives"));
        const GfxDeviceStats::Counters& after = gfx.GetFrameStats().counters;
        EXPECT_EQ(before.drawCalls + 1, after.drawCalls);
        EXPECT_EQ(before.batches + 1, after.batches);
        EXPECT_EQ(before.triangles + c.primitives, after.triangles) << c.line;
        // The vertex count uses the same minimum of one instance as the draw: the first case asks
        // for 0 instances and adds 6 vertices, not 0.
        EXPECT_EQ(before.vertices + uint64_t(c.vertices) * std::max(c.instances, 1u), after.vertices);
    }
    // All five draws share one encoder and one pipeline, so the pipeline is sent for the first and
    // skipped for the other four.
    EXPECT_EQ(1u, CountPrefix(CurrentLog(), "render setRenderPipelineState")) << "set only when it changes";
    gfx.CommitAndWait();
    Destroy(target);
}

TEST_F(DrawsMetalTest, WithoutAPipelineNothingIsDrawnOrCounted)
{
    GfxDeviceMetal& gfx = CreateDrawing();
    // Without a lookup the device turns to the pipeline cache of the bound vertex program. This
    // test binds no program, so that path has no answer either, and both the ranged and the
    // procedural draw are dropped.
    gfx.SetPipelineLookup(nullptr, nullptr);
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    Draw(Range(0, 3));
    gfx.DrawProcedural(0, 3, 1);
    EXPECT_EQ(0u, CountPrefix(CurrentLog(), "render draw"));
    EXPECT_EQ(0u, gfx.GetFrameStats().counters.drawCalls);
    EXPECT_TRUE(gfx.IsRasterDirty()) << "only a prepared draw clears the dirty flags";
    Destroy(target);
}

TEST_F(DrawsMetalTest, CullModeAndWindingFollowTheForcedModeTheMirrorAndTheInversions)
{
    GfxDeviceMetal& gfx = CreateDrawing();
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    RasterStateDesc desc;
    desc.cullMode = 2;
    gfx.SetRasterState(gfx.CreateRasterState(desc));
    struct Case
    {
        int32_t forced;
        bool mirrored, invertProjection, invertCulling;
        uint32_t cull, winding;
    };
    // A forced mode of -1 leaves the cull mode to the raster state, here 2. The winding is the
    // exclusive or of the three flags: mirrored alone gives 1, mirrored with an inverted
    // projection gives 0, and adding inverted culling gives 1 again.
    const Case cases[] = {
        {-1, false, false, false, 2, 0},
        {1, false, false, false, 1, 0}, // front faces culled whatever the state says
        {-1, true, false, false, 2, 1},
        {-1, true, true, false, 2, 0}, // a mirror under an inverted projection stays clockwise
        {-1, true, true, true, 2, 1},  // invert culling flips it
        {-1, false, true, false, 2, 1},
    };
    for (const Case& c : cases)
    {
        gfx.SetForceCullMode(c.forced);
        gfx.SetOddNegativeScale(c.mirrored);
        gfx.SetInvertProjectionMatrix(c.invertProjection);
        gfx.SetInvertCulling(c.invertCulling);
        Draw(Range(0, 3));
        // Looks at the latest line sent, so the check holds whether or not a case had to send a
        // value equal to the one before.
        EXPECT_EQ("render setCullMode " + std::to_string(c.cull), Last(CurrentLog(), "render setCullMode"));
        EXPECT_EQ("render setFrontFacingWinding " + std::to_string(c.winding), Last(CurrentLog(), "render setFrontFacingWinding"))
            << c.mirrored << c.invertProjection << c.invertCulling;
        EXPECT_FALSE(gfx.IsRasterDirty());
    }
    const size_t sent = CountPrefix(CurrentLog(), "render setCullMode");
    Draw(Range(0, 3));
    EXPECT_EQ(sent, CountPrefix(CurrentLog(), "render setCullMode")) << "an unchanged raster state is not sent again";
    gfx.SetWireframe(true);
    // The bias arrives with both numbers negated, 1 and 2 becoming -1 and -2. In a reversed depth
    // range, moving a surface away means lowering its depth.
    gfx.SetGlobalDepthBias(1.0f, 2.0f);
    Draw(Range(0, 3));
    EXPECT_EQ("render setTriangleFillMode 1", Last(CurrentLog(), "render setTriangleFillMode"));
    EXPECT_EQ("render setDepthBias -1.000000 -2.000000 0.000000", Last(CurrentLog(), "render setDepthBias"));
    gfx.SetInvertProjectionMatrix(false);
    Destroy(target);
}

// The stencil reference and the depth-stencil state object are handled separately: the object is
// skipped when the target has no depth, while the reference 5 is sent regardless.
TEST_F(DrawsMetalTest, ATargetWithoutDepthGetsNoDepthStencilStateButTheStencilReference)
{
    GfxDeviceMetal& gfx = CreateDrawing();
    RenderSurfaceMetal* color = Color(4, 4);
    RenderSurfaceMetal* depth = Depth(4, 4);
    DepthStateDesc depthDesc;
    gfx.SetDepthState(gfx.CreateDepthState(depthDesc));
    gfx.SetStencilState(gfx.CreateStencilState(StencilStateDesc()), 5);
    gfx.SetRenderTargets(Targets(color));
    Draw(Range(0, 3));
    EXPECT_EQ(0u, CountPrefix(CurrentLog(), "render setDepthStencilState"));
    EXPECT_EQ(1u, Count(CurrentLog(), "render setStencilReferenceValue 5"));
    // Changing the targets starts a new render encoder, and Metal encoders do not inherit state.
    // The reference has to be sent again although its value is the same, which brings the count in
    // this command buffer to 2.
    gfx.SetRenderTargets(Targets(color, depth));
    Draw(Range(0, 3));
    EXPECT_EQ(1u, CountPrefix(CurrentLog(), "render setDepthStencilState"));
    EXPECT_EQ(2u, Count(CurrentLog(), "render setStencilReferenceValue 5")) << "each encoder gets it once";
    gfx.CommitAndWait();

    // The states themselves: depth compares reversed, writes only into a depth attachment.
    const DepthStencilKey without = MakeDepthStencilKey(&depthDesc, nullptr, false, false, false);
    // The two keys are built from the same description and differ only in the fourth argument.
    // Without a depth attachment the write is turned off even though the description asks for it,
    // but the compare function is still converted.
    MTLDepthStencilState* state = CreateMetalDepthStencilState(m_Device, without);
    EXPECT_FALSE(state->depthWriteEnabled);
    EXPECT_EQ(4u, state->depthCompareFunction) << "less becomes greater";
    state->release();
    const DepthStencilKey with = MakeDepthStencilKey(&depthDesc, nullptr, false, true, false);
    state = CreateMetalDepthStencilState(m_Device, with);
    EXPECT_TRUE(state->depthWriteEnabled);
    state->release();
    gfx.SetRenderTargets(Targets(color));
    Destroy(color);
    Destroy(depth);
}

TEST_F(DrawsMetalTest, WithoutNativeIndirectDrawsTheArgumentsAreReadOnTheCPU)
{
    GfxDeviceMetal& gfx = CreateDrawing();
    // The CPU path is used only when the device reports no native indirect draws, so the test
    // stops here if that capability is on.
    ASSERT_FALSE(GetGraphicsCaps().metal.hasNativeIndirectDraws);
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    // The draws below start at byte offset 4, so the leading 0 is skipped and the arguments begin
    // at 6. If the offset were ignored, the count would be 0. The 99 shows which form was read: it
    // is the first vertex of the plain draw and must not turn up in the indexed one.
    const uint32_t words[4] = {0, 6, 3, 99};
    GfxBuffer* arguments = Buffer(words, sizeof(words), kMetalBufferRegisterBit);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    GfxBuffer* index = Buffer(indices, sizeof(indices), kGfxBufferTargetIndex, 2);
    // Indexed: the count and the instances, the words after them unread.
    gfx.DrawBuffersIndirect(index, 0, nullptr, nullptr, 0, m_Drawn, 0, arguments->GetBufferID(), 4);
    EXPECT_EQ("render drawIndexedPrimitives 3 6 0 0 3 0 0", Last(CurrentLog(), "render drawIndexed"));
    // Not indexed: count, instances, first vertex.
    gfx.DrawBuffersIndirect(nullptr, 0, nullptr, nullptr, 0, m_Drawn, 0, arguments->GetBufferID(), 4);
    EXPECT_EQ("render drawPrimitives 3 99 6 3 0", Last(CurrentLog(), "render drawPrimitives"));
    // An ID the device does not know draws nothing.
    gfx.DrawBuffersIndirect(nullptr, 0, nullptr, nullptr, 0, m_Drawn, 0, 123456, 0);
    // The one line counted is from the plain draw before. The indexed draw is logged under another
    // name and does not match the prefix.
    EXPECT_EQ(1u, CountPrefix(CurrentLog(), "render drawPrimitives"));
    gfx.CommitAndWait();
    Destroy(target);
}

TEST_F(DrawsMetalTest, ABatchItemWithoutAPipelineIsPassedOverAndTheNextDrawsWithItsOwnBlock)
{
    GfxDeviceMetal& gfx = CreateDrawing();
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    GfxSRPBatchGeometry geometry[3];
    geometry[0].declaration = m_Drawn;
    geometry[1].declaration = m_NoPipeline;
    geometry[2].declaration = m_Drawn;
    // Different vertex counts of 3, 6 and 9 let the log lines be matched to their items.
    const DrawBuffersRange ranges[3] = {Range(0, 3), Range(0, 6), Range(0, 9)};
    uint8_t constants[3 * 16];
    for (size_t i = 0; i < sizeof(constants); ++i)
        constants[i] = uint8_t(i);
    GfxSRPBatch batch;
    batch.drawCount = 3;
    batch.perDrawSize = 16;
    batch.perDrawData = constants;
    batch.perDrawBinding = MakeSRPBinding(3);
    batch.geometry = geometry;
    batch.ranges = ranges;
    // Raw memory from the device's allocator label, filled by placement new below. The test does
    // not free it after the draw, whereas the geometry, ranges and constants are locals that must
    // stay alive until DrawSRPBatch returns.
    batch.items = static_cast<GfxSRPBatchItem*>(AllocateWithLabel(sizeof(GfxSRPBatchItem) * 3, 16, kMemGfxDevice, 0, __FILE__, __LINE__));
    for (int i = 0; i < 3; ++i)
        new (&batch.items[i]) GfxSRPBatchItem{nullptr, kGfxSRPItemNewGeometry, 1, 0, 0};
    gfx.DrawSRPBatch(batch);
    const std::vector<std::string> log = CurrentLog();
    EXPECT_EQ(1u, Count(log, "render drawPrimitives 3 0 3 1 0"));
    EXPECT_EQ(0u, Count(log, "render drawPrimitives 3 0 6 1 0"));
    EXPECT_EQ(1u, Count(log, "render drawPrimitives 3 0 9 1 0")) << "the third item draws its own range";
    // The blocks are 64 bytes apart: the third item's at twice that after the first's.
    std::vector<std::string> bindings;
    for (const std::string& line : log)
        if (line.compare(0, 22, "render setVertexBuffer") == 0)
            bindings.push_back(line);
    // Only the two items that are drawn bind their block; the one without a pipeline must not
    // leave a binding behind.
    ASSERT_EQ(2u, bindings.size());
    // Cuts the offset out of a line that ends in offset, space, buffer index. Starting the search
    // three characters from the end steps over the last space, which works because the index 3 is
    // a single digit. The number parser skips the leading space and stops at the next one.
    const auto offsetOf = [](const std::string& line) { return std::stoll(line.substr(line.rfind(' ', line.size() - 3))); };
    // The skipped item still takes up its place: the third block is at 2 * 64 = 128 from the
    // first. A distance of 64 would mean that the third item was given the second one's block.
    EXPECT_EQ(128, offsetOf(bindings[1]) - offsetOf(bindings[0]));
    EXPECT_EQ(2u, gfx.GetFrameStats().counters.drawCalls);
    gfx.CommitAndWait();
    Destroy(target);
}

TEST_F(DrawsMetalTest, WithoutALookupTheBoundVertexProgramsPipelineCacheAnswersOncePerKey)
{
    GfxDeviceMetal& gfx = CreateDrawing();
    gfx.SetPipelineLookup(nullptr, nullptr);
    static const char kSource[] = "vertex float4 vs_main(uint id [[vertex_id]]) { return float4(0); }\n"
                                  "fragment half4 fs_main() { return half4(1); }\n";
    GpuProgramMetal vertex, fragment;
    ASSERT_TRUE(vertex.CreateFromSource(1, kSource, sizeof(kSource) - 1, "vs_main"));
    ASSERT_TRUE(fragment.CreateFromSource(2, kSource, sizeof(kSource) - 1, "fs_main"));
    // Slots are indexed by program stage, the same numbers CreateFromSource was given: 1 for
    // vertex and 2 for fragment.
    GpuProgram* programs[6] = {nullptr, &vertex, &fragment, nullptr, nullptr, nullptr};
    gfx.SetShadersThreadable(programs, nullptr, nullptr);
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    Draw(Range(0, 3));
    Draw(Range(0, 6));
    // The draws differ in their vertex count, which is not part of the pipeline key, so the second
    // finds the entry made by the first.
    EXPECT_EQ(1u, vertex.GetPipelineCache().GetCount());
    EXPECT_EQ(1u, CountPrefix(CurrentLog(), "render setRenderPipelineState"));
    EXPECT_EQ(2u, CountPrefix(CurrentLog(), "render drawPrimitives"));
    // Serves the check below and also keeps the device from holding pointers to the two programs,
    // which are locals and go away before TearDown runs.
    gfx.SetShadersThreadable(nullptr, nullptr, nullptr);
    Draw(Range(0, 9));
    EXPECT_EQ(2u, CountPrefix(CurrentLog(), "render drawPrimitives")) << "no vertex program, no draw";
    gfx.CommitAndWait();
    Destroy(target);
}

TEST_F(DrawsMetalTest, ABatchItemWithInstanceDataDrawsItsRangeWithTheRecordsCountAndReleasesIt)
{
    GfxDeviceMetal& gfx = CreateDrawing();
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    GfxSRPBatchGeometry geometry;
    geometry.declaration = m_Drawn;
    const DrawBuffersRange range = Range(0, 6);
    static const float kOffsets[12] = {};
    // Three instances of 16 bytes take 48 bytes, exactly the 12 floats of kOffsets.
    RefCountedBatchData* data = VZ_NEW(RefCountedBatchData, kMemGfxDevice)(kMemGfxDevice, 3, 16, kOffsets, false);
    // A second reference for the test. Drawing the batch gives up one, and the Release at the end
    // then reports that it was the last. Without this the record could be gone before it is
    // checked.
    data->Retain();
    RefCountedBatchData* const records[1] = {data};
    GfxSRPBatch batch;
    batch.drawCount = 1;
    batch.geometry = &geometry;
    batch.ranges = &range;
    batch.instanceData = records;
    batch.instanceBinding = MakeSRPBinding(5);
    batch.items = static_cast<GfxSRPBatchItem*>(AllocateWithLabel(sizeof(GfxSRPBatchItem), 16, kMemGfxDevice, 0, __FILE__, __LINE__));
    new (batch.items) GfxSRPBatchItem{nullptr, kGfxSRPItemNewGeometry, 1, 0, 0};
    gfx.DrawSRPBatch(batch);
    // The range itself asks for one instance, so the 3 in the line can only come from the record.
    EXPECT_EQ(1u, Count(CurrentLog(), "render drawPrimitives 3 0 6 3 0")) << "three instances from the record";
    EXPECT_EQ(1u, CountPrefix(CurrentLog(), "render setVertexBuffer")) << "the instance block at index 5";
    EXPECT_NE(std::string::npos, Last(CurrentLog(), "render setVertexBuffer").rfind(" 5"));
    EXPECT_TRUE(data->Release()) << "the batch let its reference go";
    gfx.CommitAndWait();
    Destroy(target);
}

TEST_F(DrawsMetalTest, AProceduralDrawIsIssuedPerActiveEyeInMultiPassStereoAndDoubledInInstancedStereo)
{
    GfxDeviceMetal& gfx = CreateDrawing();
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    struct Case
    {
        int32_t mode, eyes;
        size_t draws;
        const char* line;
    };
    // The eyes are a bit mask, 3 for both and 1 for one. Mode 0 ignores it and draws once, mode 1
    // draws once per set bit, and mode 2 draws once with the instances doubled. The draws ask for
    // 0 instances, which is raised to 1 first, so mode 2 ends up with 2 and not 0.
    const Case cases[] = {{0, 3, 1, "render drawPrimitives 3 0 3 1 0"},
                          {1, 3, 2, "render drawPrimitives 3 0 3 1 0"},
                          {1, 1, 1, "render drawPrimitives 3 0 3 1 0"},
                          {2, 3, 1, "render drawPrimitives 3 0 3 2 0"}};
    for (const Case& c : cases)
    {
        gfx.SetSinglePassStereo(c.mode);
        gfx.SetStereoActiveEyes(c.eyes);
        const size_t before = CountPrefix(CurrentLog(), "render drawPrimitives");
        gfx.DrawProcedural(0, 3, 0);
        EXPECT_EQ(c.draws, CountPrefix(CurrentLog(), "render drawPrimitives") - before) << c.mode << " " << c.eyes;
        EXPECT_EQ(c.line, Last(CurrentLog(), "render drawPrimitives"));
    }
    gfx.SetSinglePassStereo(0);
    gfx.CommitAndWait();
    Destroy(target);
}

// The plain draw sends the winding and leaves the raster state clean, so the raster path has
// nothing more to send. The batch has to send the winding for its first item itself, even when it
// equals the value already set; the count must therefore rise by exactly one.
TEST_F(DrawsMetalTest, ABatchWhoseFirstItemIsNotMirroredStillSendsTheWinding)
{
    GfxDeviceMetal& gfx = CreateDrawing();
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    gfx.SetRasterState(gfx.CreateRasterState(RasterStateDesc()));
    Draw(Range(0, 3));
    ASSERT_FALSE(gfx.IsRasterDirty());
    const size_t sent = CountPrefix(CurrentLog(), "render setFrontFacingWinding");
    GfxSRPBatchGeometry geometry;
    geometry.declaration = m_Drawn;
    const DrawBuffersRange range = Range(0, 3);
    GfxSRPBatch batch;
    batch.drawCount = 1;
    batch.geometry = &geometry;
    batch.ranges = &range;
    batch.items = static_cast<GfxSRPBatchItem*>(AllocateWithLabel(sizeof(GfxSRPBatchItem), 16, kMemGfxDevice, 0, __FILE__, __LINE__));
    new (batch.items) GfxSRPBatchItem{nullptr, kGfxSRPItemNewGeometry, 1, 0, 0};
    gfx.DrawSRPBatch(batch);
    EXPECT_EQ(sent + 1, CountPrefix(CurrentLog(), "render setFrontFacingWinding"));
    EXPECT_EQ("render setFrontFacingWinding 0", Last(CurrentLog(), "render setFrontFacingWinding"));
    gfx.CommitAndWait();
    Destroy(target);
}

TEST_F(DrawsMetalTest, RandomWriteTargetsAreBoundToTheFragmentStageAtEachDrawUntilCleared)
{
    GfxDeviceMetal& gfx = CreateDrawing();
    RenderSurfaceMetal* target = Color(4, 4);
    // The ID 77 is how the device finds this texture, both as a random write target and as the
    // sampled texture further down. The labels on the texture and the buffer make their bindings
    // recognizable in the log.
    RenderSurfaceMetal* written = Color(4, 4, kRGBA8, 1, 0, 2, 1, TextureID{77});
    ASSERT_NE(nullptr, written);
    written->texture->setLabel("Written");
    BufferMetal* buffer = static_cast<BufferMetal*>(Buffer(nullptr, 64, 0x20, 4));
    buffer->GetRegion().buffer->setLabel("Counts");
    // The buffer's region may start inside a larger Metal buffer, so the expected line takes the
    // offset from the region instead of assuming 0.
    const std::string bufferLine = "render setFragmentBuffer Counts " + std::to_string(buffer->GetRegion().offset) + " 3";
    gfx.SetRenderTargets(Targets(target));
    gfx.SetRandomWriteTargetTexture(1, TextureID{77});
    gfx.SetRandomWriteTargetBuffer(3, buffer);

    // Targets persist across draws: each command buffer that draws with them writes the buffer.
    for (int frame = 0; frame < 2; ++frame)
    {
        Draw(Range(0, 3));
        const std::vector<std::string> lines = CurrentLog();
        EXPECT_EQ(1u, CountPrefix(lines, bufferLine)) << frame;
        EXPECT_EQ(1u, CountPrefix(lines, "render setFragmentTexture Written 1")) << frame;
        // Has to be compared before the commit, while the command buffer that recorded the draw is
        // still the current one.
        EXPECT_EQ(gfx.GetCommandContext().GetCurrentCommandBuffer(), buffer->GetLastWrite()) << frame;
        gfx.CommitAndWait();
        // The commit ends the pass, so the render target is set again for the next draw. The
        // random write targets are deliberately not set again: they must still be there in the
        // second round.
        gfx.SetRenderTargets(Targets(target));
    }

    // After clearing, the draw binds no target: the texture leaves its fragment slot and the
    // buffer is not written by this command buffer. A texture a material set in another slot stays.
    GfxTextureBinding sampled{};
    // The same texture goes into fragment slot 2 while the random write target holds slot 1.
    // Clearing therefore has to work by slot; removing the texture wherever it is bound would also
    // lose this binding.
    sampled.bindIndex = 2;
    sampled.samplerIndex = -1;
    sampled.texture = TextureID{77};
    gfx.SetTextures(2, 1, &sampled);
    gfx.ClearRandomWriteTargets();
    Draw(Range(0, 3));
    const std::vector<std::string> lines = CurrentLog();
    EXPECT_EQ(1u, CountPrefix(lines, "render drawPrimitives"));
    EXPECT_EQ(0u, CountPrefix(lines, "render setFragmentBuffer Counts"));
    EXPECT_EQ(nullptr, gfx.GetTextureBindings().GetBoundTexture(2, 1));
    EXPECT_EQ(written->texture, gfx.GetTextureBindings().GetBoundTexture(2, 2));
    EXPECT_NE(gfx.GetCommandContext().GetCurrentCommandBuffer(), buffer->GetLastWrite()) << "nothing is bound after clearing";
    gfx.CommitAndWait();
    Destroy(written);
    Destroy(target);
}

namespace
{
// A vertex program with a triangle patch of three control points and its patch kernel (ten patches
// per thread group by default), made while the device supports tessellation.
std::unique_ptr<GpuProgramMetal> TessellatedProgram(uint32_t tessellationBufferBase)
{
    static const char kSource[] = "[[patch(triangle, 3)]] vertex float4 ds_main(uint id [[patch_id]]) { return float4(0); }\n"
                                  "kernel void patchKernel(uint id [[thread_position_in_grid]]) {}\n";
    // The services are global, so the old flag is kept and written back once the program exists.
    // Programs made later then see the device's real support again.
    MetalProgramServices services = GetMetalProgramServices();
    const bool supported = services.supportsTessellation;
    services.supportsTessellation = true;
    SetMetalProgramServices(&services);
    std::vector<uint8_t> blob = WriteMetalProgramBlob("ds_main", kSource, sizeof(kSource) - 1);
    // Writes the first buffer index for the patch kernel's own buffers straight into bytes 32 to
    // 35 of the blob header. It must happen before the program is created, because that is when
    // the blob is handed over. memcpy avoids any demand on the alignment of the byte vector.
    std::memcpy(blob.data() + 32, &tessellationBufferBase, 4);
    std::unique_ptr<GpuProgramMetal> program(CreateGpuProgramMetal(kShaderGpuProgramMetalVS, blob.data(), blob.size()));
    services.supportsTessellation = supported;
    SetMetalProgramServices(&services);
    return program;
}
}

TEST_F(DrawsMetalTest, ATessellatedDrawRunsThePatchKernelThenDrawsThePatchesAndWireframeModesAddLines)
{
    GfxDeviceMetal& gfx = CreateDrawing();
    // Makes Lookup report a tessellation stage, which sends the draw down the patch path. It has
    // to agree with the bound program, which supplies the kernel.
    m_Tessellated = true;
    std::unique_ptr<GpuProgramMetal> vertex = TessellatedProgram(4);
    ASSERT_NE(nullptr, vertex->GetPatchKernel());
    ASSERT_EQ(10, vertex->GetHeader().patchesPerThreadGroup);
    GpuProgram* programs[6] = {nullptr, vertex.get(), nullptr, nullptr, nullptr, nullptr};
    gfx.SetShadersThreadable(programs, nullptr, nullptr);
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    // The blend and depth values are chosen to differ from what the wireframe pass sets, so that a
    // state left behind by that pass would show in the checks below.
    BlendStateDesc blend;
    blend.targets[0].srcColor = 2;
    blend.targets[0].writeMask = 0x7;
    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = 4;
    const DeviceBlendState* blendState = gfx.CreateBlendState(blend);
    const DeviceDepthState* depthState = gfx.CreateDepthState(depth);
    gfx.SetBlendState(blendState);
    gfx.SetDepthState(depthState);
    MTLFunction* kernel = vertex->GetPatchKernel();
    // Taken before the first draw, so the reference that the compute pipeline map adds can be
    // measured at the end.
    const int kernelReferences = kernel->retainCount();

    struct Case
    {
        int32_t mode;
        bool wireframe;
        size_t patchDraws;
        // The fill modes set after the first patches were given their factors, in order.
        std::vector<std::string> fills;
    };
    const Case cases[] = {
        {0, false, 1, {}},
        // Lines before the only draw, fill again after it.
        {1, false, 1, {"render setTriangleFillMode 0"}},
        // Shaded first, then lines over it, then fill again.
        {2, false, 2, {"render setTriangleFillMode 1", "render setTriangleFillMode 0"}},
        // Already in wireframe: the fill mode is left to the raster state.
        {2, true, 2, {}},
    };
    for (const Case& c : cases)
    {
        vertex->SetTessellationWireframeMode(c.mode);
        gfx.SetWireframe(c.wireframe);
        gfx.SetRenderTargets(Targets(target));
        // Six vertices in two instances: two patches of three control points per instance.
        Draw(Range(0, 6, 2));
        std::vector<std::string> lines = CurrentLog();
        // The fields are control points per patch, first patch, patch count, index offset,
        // instance count and base instance. The instances are folded into the patches: 6 / 3 = 2
        // patches times 2 instances gives 4 patches in a single instance.
        EXPECT_EQ(c.patchDraws, CountPrefix(lines, "render drawPatches 3 0 4 0 1 0")) << c.mode;
        EXPECT_EQ(c.patchDraws, CountPrefix(lines, "render setTessellationFactorScale 1")) << c.mode;
        std::vector<std::string> fills;
        bool afterPipeline = false;
        for (const std::string& line : lines)
        {
            // The raster state sends its own fill mode before the patches are set up. Collecting
            // starts at the first factor buffer, so only the changes made by the wireframe modes
            // are compared.
            afterPipeline = afterPipeline || line.rfind("render setTessellationFactorBuffer", 0) == 0;
            if (afterPipeline && line.rfind("render setTriangleFillMode", 0) == 0)
                fills.push_back(line);
        }
        EXPECT_EQ(c.fills, fills) << c.mode;
        EXPECT_EQ(c.wireframe, gfx.GetWireframe()) << "the wireframe flag is restored";
        EXPECT_EQ(blendState, gfx.GetCurrentBlendState()) << c.mode;
        EXPECT_EQ(depthState, gfx.GetCurrentDepthState()) << c.mode;

        // The kernel is recorded into a command buffer separate from the render one, so its calls
        // have to be looked up in that log, and before the commit.
        MTLCommandBuffer* compute = gfx.GetCommandContext().GetComputeCommandBuffer();
        ASSERT_NE(nullptr, compute);
        lines = compute->log();
        // The stage input grid is 6 vertices wide and 2 instances high.
        EXPECT_EQ(c.patchDraws, CountPrefix(lines, "compute setStageInRegion 0 0 0 6 2 1")) << c.mode;
        // A group covers 10 patches of 3 control points, hence 30 threads. The 6 vertices fit into
        // one group across, and each instance takes a row, which gives 1 by 2 groups. The kernel
        // runs again for each patch draw, so mode 2 dispatches twice.
        EXPECT_EQ(c.patchDraws, CountPrefix(lines, "compute dispatchThreadgroups 1 2 1 30 1 1")) << c.mode;
        EXPECT_EQ(c.patchDraws, CountPrefix(lines, "compute setBytes 64 7")) << "the parameters after the outputs and factors";
        gfx.CommitAndWait();
    }
    // The additive pass of mode 2 leaves the next draw with the remembered blend description.
    m_Tessellated = false;
    gfx.SetRenderTargets(Targets(target));
    Draw(Range(0, 3));
    ASSERT_NE(nullptr, m_LastBlend);
    EXPECT_EQ(2, m_LastBlend->targets[0].srcColor);
    EXPECT_EQ(0x7, m_LastBlend->targets[0].writeMask);
    // The four cases run the kernel 1 + 1 + 2 + 2 = 6 times, and all of them share this entry.
    EXPECT_EQ(1u, gfx.GetComputePipelines().GetCount()) << "one patch kernel pipeline for the one layout";
    // The map keys the pipeline by the kernel and holds one reference for its entry, so the
    // address cannot pass to a later function while the entry lives.
    EXPECT_EQ(kernelReferences + 1, kernel->retainCount());
    gfx.CommitAndWait();
    // The program is owned by a local and is destroyed before TearDown, so the device must let go
    // of it first.
    gfx.SetShadersThreadable(nullptr, nullptr, nullptr);
    Destroy(target);
}

TEST_F(DrawsMetalTest, AProceduralDrawOfATessellationProgramDrawsItsPatchesWithoutStageInput)
{
    GfxDeviceMetal& gfx = CreateDrawing();
    m_Tessellated = true;
    std::unique_ptr<GpuProgramMetal> vertex = TessellatedProgram(0);
    ASSERT_NE(nullptr, vertex->GetPatchKernel());
    GpuProgram* programs[6] = {nullptr, vertex.get(), nullptr, nullptr, nullptr, nullptr};
    gfx.SetShadersThreadable(programs, nullptr, nullptr);
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    gfx.DrawProcedural(0, 9, 1);
    const std::vector<std::string> lines = CurrentLog();
    // 9 vertices make 3 patches of three control points, and with one instance the patch count
    // stays 3.
    EXPECT_EQ(1u, CountPrefix(lines, "render drawPatches 3 0 3 0 1 0"));
    EXPECT_EQ(0u, CountPrefix(lines, "render drawPrimitives"));
    ASSERT_NE(nullptr, gfx.GetCommandContext().GetComputeCommandBuffer());
    EXPECT_EQ(1u, CountPrefix(gfx.GetCommandContext().GetComputeCommandBuffer()->log(), "compute dispatchThreadgroups 1 1 1 30 1 1"));
    EXPECT_EQ(1u, gfx.GetComputePipelines().GetCount());
    gfx.CommitAndWait();
    gfx.SetShadersThreadable(nullptr, nullptr, nullptr);
    Destroy(target);
}

TEST_F(DrawsMetalTest, AClearInsideAnOpenPassIsDrawnThereWithTheClearProgramsAndPutsTheStateBack)
{
    // The quad comes from the device's dynamic geometry: here chunks kept in memory and drawn
    // from device buffers.
    struct RecordedGeometry
    {
        // The factory has to be in place before the device creates its dynamic geometry, so this
        // object is declared ahead of CreateDrawing. The destructor puts the default back even
        // when an ASSERT leaves the test early.
        RecordedGeometry() { SetDynamicVBOFactory(&CreateDeviceBufferDynamicVBO); }
        ~RecordedGeometry() { SetDynamicVBOFactory(nullptr); }
    } geometry;
    GfxDeviceMetal& gfx = CreateDrawing();
    // The cast is valid only because the factory above supplies the object.
    TestDynamicVBO& quads = static_cast<TestDynamicVBO&>(*gfx.GetDynamicVBO());
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    BlendStateDesc blend;
    blend.targets[0].srcColor = 2;
    blend.targets[0].writeMask = 0x7;
    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = 4;
    const DeviceBlendState* blendState = gfx.CreateBlendState(blend);
    const DeviceDepthState* depthState = gfx.CreateDepthState(depth);
    gfx.SetBlendState(blendState);
    gfx.SetDepthState(depthState);
    gfx.SetStencilState(gfx.CreateStencilState(StencilStateDesc()), 5);
    gfx.SetWireframe(true);
    Matrix4x4f projection;
    projection.SetOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 0.5f, 20.0f);
    gfx.SetProjectionMatrix(projection);
    // Opens the pass. Without a draw before it, the clear would not meet an open encoder, and the
    // encoder kept next would have nothing to be compared with.
    Draw(Range(0, 3));
    MTLRenderCommandEncoder* encoder = gfx.GetCommandContext().GetRenderEncoder();
    ASSERT_NE(nullptr, encoder);

    struct Case
    {
        uint32_t flags;
        uint8_t writeMask;
    };
    // The second case leaves color out: the quad is still drawn for depth and stencil, but its
    // color write mask is 0, so the target keeps its pixels.
    for (const Case& c : {Case{kGfxClearColor | kGfxClearDepth, 15}, Case{kGfxClearDepth | kGfxClearStencil, 0}})
    {
        const size_t draws = CountPrefix(CurrentLog(), "render draw");
        // Marks where the lines of this clear begin. The reference is then searched only among
        // them, and a value sent by an earlier draw or clear cannot satisfy the check.
        const size_t before = CurrentLog().size();
        gfx.Clear(c.flags, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        EXPECT_EQ(encoder, gfx.GetCommandContext().GetRenderEncoder()) << "the pass stays open";
        const std::vector<std::string> lines = CurrentLog();
        // The quad passes every depth test, writes depth, and sets the stencil reference to 0.
        EXPECT_EQ(8, m_LastDepth.depthFunc) << c.flags;
        EXPECT_EQ(1, m_LastDepth.depthWrite) << c.flags;
        EXPECT_EQ("render setStencilReferenceValue 0",
                  Last(std::vector<std::string>(lines.begin() + std::ptrdiff_t(before), lines.end()), "render setStencilReferenceValue"))
            << c.flags;
        EXPECT_EQ(0u, CountPrefix(lines, "render endEncoding")) << c.flags;
        EXPECT_EQ(draws + 1, CountPrefix(lines, "render draw")) << "one quad";
        ASSERT_FALSE(quads.m_Released.empty());
        const TestDynamicVBO::Released& quad = quads.m_Released.back();
        ASSERT_EQ(4u, quad.desc.vertexCount);
        EXPECT_EQ(int32_t(kPrimitiveQuads), quad.desc.primitiveKind);
        ImmediateVertex corners[4];
        std::memcpy(corners, quad.vertices.data(), sizeof(corners));
        // The corners go around the unit square that the orthographic projection below maps to the
        // whole target. The depth of -100 lies on the far plane of its -1 to 100 range, matching
        // the clear depth of 1.
        const float expected[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(expected[i][0], corners[i].position[0]) << i;
            EXPECT_EQ(expected[i][1], corners[i].position[1]) << i;
            EXPECT_EQ(-100.0f, corners[i].position[2]) << i;
            EXPECT_EQ(1.0f, corners[i].color[0]) << i;
            EXPECT_EQ(0.0f, corners[i].color[1]) << i;
        }
        ASSERT_NE(nullptr, m_LastBlend);
        EXPECT_EQ(c.writeMask, m_LastBlend->targets[0].writeMask) << c.flags;
        EXPECT_EQ(1, m_LastBlend->targets[0].srcColor);
        EXPECT_EQ(0, m_LastBlend->targets[0].dstColor);
        ASSERT_NE(nullptr, m_LastVertexProgram);
        // The program is the one noted by Lookup during the quad's draw. Asking the device now
        // would not do, since it has already gone back to the caller's programs.
        EXPECT_EQ("mtlClearVertexShader", static_cast<const GpuProgramMetal*>(m_LastVertexProgram)->GetEntryName()) << c.flags;
        EXPECT_FALSE(gfx.GetCommandContext().GetPendingClear().pending) << "nothing is left to a later pass";
        // The quad's "VGlobals" (vertex buffer 0): the identity object-to-world matrix, then the
        // full-screen orthographic view-projection as the device sends projections.
        const MetalConstantBuffers::BindingSlot& globals = gfx.GetConstantBuffers().GetBinding(1, 0);
        ASSERT_NE(nullptr, globals.buffer);
        Matrix4x4f sent[2];
        std::memcpy(sent, static_cast<const uint8_t*>(globals.buffer->contents()) + globals.offset, sizeof(sent));
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        // The expected matrix is made by the device itself: the projection is set, read back in
        // the form sent to shaders, and replaced by the caller's again for the draw that follows.
        // This way the test does not repeat the conversion.
        gfx.SetProjectionMatrix(ortho);
        const Matrix4x4f viewProjection = gfx.GetDeviceProjectionMatrix();
        gfx.SetProjectionMatrix(projection);
        EXPECT_EQ(0, std::memcmp(kMatrix4x4Identity.m_Data, sent[0].m_Data, sizeof(sent[0].m_Data)));
        EXPECT_EQ(0, std::memcmp(viewProjection.m_Data, sent[1].m_Data, sizeof(sent[1].m_Data)));

        // The draws after the clear have their own state again.
        EXPECT_EQ(blendState, gfx.GetCurrentBlendState());
        EXPECT_EQ(depthState, gfx.GetCurrentDepthState());
        EXPECT_TRUE(gfx.GetWireframe());
        EXPECT_EQ(0, std::memcmp(projection.m_Data, gfx.GetProjectionMatrix().m_Data, sizeof(projection.m_Data)));
        EXPECT_EQ(nullptr, gfx.GetCurrentProgram(1));
        // A normal draw after the clear shows through Lookup that the caller's blend and depth are
        // really used again, and it brings the encoder back to the starting state for the next
        // case.
        Draw(Range(0, 3));
        EXPECT_EQ(2, m_LastBlend->targets[0].srcColor);
        EXPECT_EQ(4, m_LastDepth.depthFunc) << "the caller's compare";
        EXPECT_EQ(0, m_LastDepth.depthWrite);
        EXPECT_EQ("render setStencilReferenceValue 5", Last(CurrentLog(), "render setStencilReferenceValue")) << "the caller's reference";
    }
    gfx.CommitAndWait();
    // Comes after the wait, when the GPU has finished with the quads' buffers, and before the
    // fixture tears the device down.
    quads.ReleaseBuffers();
    Destroy(target);
}
