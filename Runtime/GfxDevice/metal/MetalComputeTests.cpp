// Compute on the Metal device: programs from kernel source with their thread-group trailer, the
// encoder each dispatch runs in with its pipeline, constant buffers, textures and buffers as the
// command log shows them, indirect dispatches with and without native indirect work, and reads
// of a buffer a dispatch wrote.
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureArraysTestSupport.h"
#include "Runtime/Shaders/ComputeShader.h"

namespace
{
constexpr uint32_t kComputeUsage = 0x20;
// The top bit of a binding number, with the index in the bits below: kByHandle | 5 is 0x80000005,
// index 5. The value is negative, and so is the -1 that skips an entry, so the sign alone doesn't
// tell the two apart. The tests set it on a constant buffer taken from a buffer ID and on a
// written texture; a written buffer has its plain index.
constexpr int32_t kByHandle = int32_t(0x80000000u);
// The device looks the kernel up as computeMain, so the entry point has to keep that name. The
// source gives no thread-group size; that comes from the trailer Code appends.
constexpr const char* kKernel = "#include <metal_stdlib>\nkernel void computeMain(uint3 id [[thread_position_in_grid]]) {}\n";

// Kernel source followed by the thread-group trailer.
std::vector<uint8_t> Code(const char* source, uint32_t x, uint32_t y, uint32_t z)
{
    // strlen leaves out the terminating zero, so the trailer starts right after the last character
    // and the source length is the total size less 12.
    std::vector<uint8_t> code(source, source + std::strlen(source));
    // Shifting writes the low byte first whatever the host's byte order: 65536 becomes 00 00 01
    // 00.
    for (uint32_t value : {x, y, z})
        for (int byte = 0; byte < 4; ++byte)
            code.push_back(uint8_t(value >> (8 * byte)));
    return code;
}

// Fixture for the compute tests. The capabilities are shared by the whole process and some tests
// change them, so the fixture saves them when it is constructed and puts them back in TearDown.
class MetalComputeTest : public MetalDeviceTest
{
protected:
    // Runs also after a failed ASSERT has left the test early, so neither a current device nor a
    // changed capability reaches the next test. The fixture's own state is undone before the base
    // class tears down.
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GetGraphicsCaps().metal.hasNativeIndirectDraws = m_SavedIndirect;
        GetGraphicsCaps().shaderCaps = m_SavedShaderCaps;
        MetalDeviceTest::TearDown();
    }
    // Answers null when the device can't build the program. Otherwise the test owns the handle and
    // gives it back through DestroyComputeProgram.
    GfxComputeProgram* Program(const std::vector<uint8_t>& code, const char* name = "Blur")
    {
        return m_Gfx->CreateComputeProgram(code.data(), code.size(), name);
    }
    // Makes a buffer of size bytes that the caller deletes with DeleteBuffer. No length goes along
    // with data, so it must cover the whole buffer.
    BufferMetal* Buffer(uint32_t size, const void* data = nullptr)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.stride = 4;
        desc.usage = kComputeUsage;
        GfxBuffer* buffer = m_Gfx->CreateBuffer(desc);
        m_Gfx->InitializeBuffer(buffer, data, 0);
        // An unchecked cast: it holds because the fixture's device is the Metal one, whose buffers
        // are BufferMetal.
        return static_cast<BufferMetal*>(buffer);
    }
    // The compute encoder lines of the current command buffer.
    std::vector<std::string> ComputeLog() const
    {
        // Only the current command buffer is searched. Once that buffer has been committed its
        // lines are no longer found here, and a test has to keep the buffer and read its own log.
        std::vector<std::string> lines;
        for (const std::string& line : CurrentLog())
            if (line.rfind("compute ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    // The name under which the command log shows a buffer, built from its ID so that expected
    // lines don't depend on how many buffers were made before.
    static std::string Label(const BufferMetal* buffer) { return "Compute_" + std::to_string(buffer->GetBufferID()); }

    // These initialisers run before the test body, so they hold the values from before any change
    // a test makes.
    bool m_SavedIndirect = GetGraphicsCaps().metal.hasNativeIndirectDraws;
    uint32_t m_SavedShaderCaps = GetGraphicsCaps().shaderCaps;
};
}

// Follows the pipeline count through creation and destruction: one entry per program, removed with
// it. Going over the thread limit only prints a message; the program is still made.
TEST_F(MetalComputeTest, ProgramsComeFromTheKernelAndReportTooManyThreadsButStillLoad)
{
    GfxDeviceMetal& gfx = Create();
    // Capturing starts after Create, so the exact comparison below sees only what making the
    // program prints.
    TestConsoleCapture console;
    GfxComputeProgram* program = Program(Code(kKernel, 16, 16, 8));
    ASSERT_NE(nullptr, program);
    // 16 * 16 * 8 = 2048 threads, twice the limit of 1024.
    EXPECT_EQ("Metal: Compute shader (Blur) has 2048 threads in a threadgroup which is more than the supported max of 1024 in this device\n",
              console.GetText());
    EXPECT_EQ(1u, gfx.GetComputePipelines().GetCount());
    // The handle is an opaque pointer to the Metal record, so the test can look at the pipeline
    // and size behind it.
    const MetalComputeProgram* record = reinterpret_cast<const MetalComputeProgram*>(program);
    EXPECT_EQ("Blur", record->pipeline->label()) << "the named function labels its pipeline";
    EXPECT_EQ(16u, record->threadGroupSize[0]);
    EXPECT_EQ(8u, record->threadGroupSize[2]);

    GfxComputeProgram* fits = Program(Code(kKernel, 8, 8, 1));
    ASSERT_NE(nullptr, fits);
    // a size whose 32-bit product wraps round to 0 is still too large
    console.Clear();
    // 65536 * 65536 is 2^32, which is 0 in 32 bits and would pass a check against 1024. The
    // message shows the count held at 2147483647, the largest signed 32-bit value.
    GfxComputeProgram* wrapping = Program(Code(kKernel, 65536, 65536, 1));
    ASSERT_NE(nullptr, wrapping);
    EXPECT_EQ("Metal: Compute shader (Blur) has 2147483647 threads in a threadgroup which is more than the supported max of 1024 in this device\n",
              console.GetText());
    gfx.DestroyComputeProgram(wrapping);
    EXPECT_EQ(2u, gfx.GetComputePipelines().GetCount()) << "each program's function has its own pipeline";

    gfx.DestroyComputeProgram(program);
    // DestroyComputeProgram takes the handle by reference and clears it, so a destroyed program
    // can't be used again through the same variable.
    EXPECT_EQ(nullptr, program);
    EXPECT_EQ(1u, gfx.GetComputePipelines().GetCount());
    // A variable is needed because the call writes to its argument. Destroying a null handle
    // leaves the pipelines alone.
    GfxComputeProgram* none = nullptr;
    gfx.DestroyComputeProgram(none);
    EXPECT_EQ(1u, gfx.GetComputePipelines().GetCount());
    gfx.DestroyComputeProgram(fits);
    EXPECT_EQ(0u, gfx.GetComputePipelines().GetCount());
}

// The cases fail at successive stages: compiling the library, finding the entry point, making the
// pipeline. Each must give null and name the stage in its message.
TEST_F(MetalComputeTest, ProgramsThatCannotBeBuiltAreNullWithTheirMessage)
{
    Create();
    struct Case
    {
        const char* what;
        std::vector<uint8_t> code;
        const char* message;
    };
    const std::string kernel(kKernel);
    // The 11-byte case is one byte short of a trailer. Taking 12 from 11 in size_t would wrap to a
    // huge source length, so the size has to be checked before the subtraction.
    const Case cases[] = {
        {"compile error", Code("#error broken\nkernel void computeMain() {}\n", 8, 8, 1), "Metal: Failed to create compute library\n"},
        {"no computeMain", Code("kernel void blur(uint i [[thread_position_in_grid]]) {}\n", 8, 8, 1), "Metal: Failed to get shader entry point\n"},
        {"shorter than the trailer", std::vector<uint8_t>(kernel.begin(), kernel.begin() + 11), "Metal: Failed to create compute library\n"},
        {"not a kernel",
         Code("vertex float4 computeMain(uint v [[vertex_id]]) { return 0; }\n", 8, 8, 1),
         "Metal: Error creating compute pipeline state: Compute pipeline creation failed\nnot a kernel function\n"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps an earlier case's message from satisfying a later
        // search. The text is searched, not compared whole, so it may hold more than the expected
        // message.
        TestConsoleCapture console;
        EXPECT_EQ(nullptr, Program(c.code)) << c.what;
        EXPECT_NE(std::string::npos, console.GetText().find(c.message)) << c.what << ": " << console.GetText();
    }

    // Without compute support no program is made at all.
    GetGraphicsCaps().shaderCaps &= ~GraphicsCaps::kShaderCapsCompute;
    // The capability is cleared after Create, so this relies on it being read when a program is
    // made. Unlike the build failures above, this refusal prints nothing.
    TestConsoleCapture console;
    EXPECT_EQ(nullptr, Program(Code(kKernel, 8, 8, 1)));
    EXPECT_EQ("", console.GetText());
}

// Follows one dispatch from the current program through constant buffers and resources to the
// command log, then looks at the binding table and the buffers' write marks. The compute bindings
// are found under stage 0.
TEST_F(MetalComputeTest, ADispatchRunsInItsOwnEncoderWithItsPipelineBindingsAndGroupCounts)
{
    GfxDeviceMetal& gfx = Create();
    GfxComputeProgram* program = Program(Code(kKernel, 8, 4, 2));
    ASSERT_NE(nullptr, program);
    BufferMetal* input = Buffer(64);
    BufferMetal* output = Buffer(64);
    BufferMetal* constants = Buffer(32);

    gfx.SetComputeProgram(program);
    // Entry 0 uploads 16 bytes as a constant buffer at index 1, entry 1 is skipped, entry 2 binds a
    // buffer at index 5, 16 bytes in.
    const uint8_t data[32] = {1, 2, 3};
    // Entry 0 has no buffer ID and takes its bytes from data; entry 2 names the constants buffer
    // and has kByHandle in its binding.
    const int32_t handles[3] = {0, 0, constants->GetBufferID()};
    const uint32_t sizes[3] = {16, 16, 16};
    // Entry 2 covers bytes 16 to 31, the second half of the 32-byte constants buffer.
    const uint32_t offsets[3] = {0, 0, 16};
    const int32_t bindings[3] = {1, -1, kByHandle | 5};
    gfx.UpdateComputeConstantBuffers(3, handles, 0x7, data, sizes, offsets, bindings);

    const GfxComputeBufferBinding reads[1] = {{input->GetBufferID(), 2}};
    GfxComputeRandomWrite writes[1];
    writes[0].bufferID = output->GetBufferID();
    writes[0].binding = 3;
    GfxComputeResources resources;
    resources.buffers = reads;
    resources.bufferCount = 1;
    resources.randomWrites = writes;
    resources.randomWriteCount = 1;
    gfx.UpdateComputeResources(resources);
    gfx.UpdateComputeResources(resources);
    // The call gives only the number of groups; the threads per group come from the program's
    // trailer. The log line therefore reads 3 2 1 and then 8 4 2, a grid of 24 by 8 by 4 / 2 = 2
    // threads.
    gfx.DispatchComputeProgram(program, 3, 2, 1);

    const std::vector<std::string> lines = ComputeLog();
    EXPECT_EQ(1u, Count(lines, "compute setComputePipelineState computeMain")) << "the same program twice sets the pipeline once";
    // A buffer is a region of a Metal buffer, so the offset bound is the region's start plus the
    // entry's 16.
    EXPECT_EQ(1u, Count(lines, "compute setBuffer " + Label(constants) + " " + std::to_string(constants->GetRegion().offset + 16) + " 5"));
    EXPECT_EQ(1u, Count(lines, "compute dispatchThreadgroups 3 2 1 8 4 2"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("compute begin", lines.front());
    EXPECT_EQ("compute endEncoding", lines.back()) << "the dispatch ends its encoder";
    EXPECT_EQ(nullptr, gfx.GetCommandContext().GetOpenComputeEncoder());

    // The table sent to the encoder: the constant buffer at 1, the read buffer at 2, the written
    // buffer at 3.
    const MetalConstantBuffers& table = gfx.GetConstantBuffers();
    EXPECT_NE(nullptr, table.GetBinding(0, 1).buffer);
    EXPECT_EQ(input->GetRegion().buffer, table.GetBinding(0, 2).buffer);
    EXPECT_EQ(output->GetRegion().buffer, table.GetBinding(0, 3).buffer);
    // A lowest index of -1 means no binding is left to send.
    EXPECT_EQ(-1, table.GetChangedRange(0).lowest) << "every binding reached the encoder";
    // The look-up key has the size in its high 32 bits and 0 in its low ones: 16 gives 16 * 2^32 =
    // 68719476736.
    const int32_t position = table.Find(int64_t((uint64_t(16) << 32) | 0));
    // A negative position means not found, and the cast to size_t below would turn it into a huge
    // index, so the test stops here.
    ASSERT_GE(position, 0);
    const MetalConstantBuffers::Entry& entry = table.GetEntries()[size_t(position)];
    const MetalConstantBuffers::Block& block = table.GetBlock(entry.block);
    // The uploaded bytes lie at the sum of the allocation's offset, the block's used offset and
    // the entry's own offset within the mapped contents.
    EXPECT_EQ(0, std::memcmp(data, block.allocation.contents + block.allocation.offset + block.used + entry.offset, 16));
    EXPECT_EQ(block.allocation.buffer, table.GetBinding(0, 1).buffer);

    EXPECT_EQ(gfx.GetCommandContext().GetCurrentCommandBuffer(), output->GetLastWrite()) << "the written buffer waits for this command buffer";
    // Only random writes mark a buffer. One that is merely read needs no wait before the CPU reads
    // it.
    EXPECT_EQ(nullptr, input->GetLastWrite());

    // A null program dispatches nothing.
    gfx.DispatchComputeProgram(nullptr, 1, 1, 1);
    // Still the one encoder from the first dispatch, so the null call doesn't even open one.
    EXPECT_EQ(1u, Count(ComputeLog(), "compute begin"));

    // A new program current: a new encoder whose pipeline is set again.
    gfx.SetComputeProgram(program);
    gfx.UpdateComputeResources(resources);
    // Checked before the dispatch: the pipeline is already set by the time the resources have been
    // updated.
    EXPECT_EQ(2u, Count(ComputeLog(), "compute setComputePipelineState computeMain"));
    gfx.DispatchComputeProgram(program, 1, 1, 1);
    gfx.DestroyComputeProgram(program);
    for (BufferMetal* buffer : {input, output, constants})
        gfx.DeleteBuffer(buffer);
}

// Binds texture 41 for reading at texture index 0 with its sampler at index 1, and texture 42 for
// writing at index 2. An entry with ID 0 must leave its index empty.
TEST_F(MetalComputeTest, TexturesAndWrittenTexturesAreBoundOnTheComputeStage)
{
    GfxDeviceMetal& gfx = Create();
    GfxComputeProgram* program = Program(Code(kKernel, 8, 8, 1));
    ASSERT_NE(nullptr, program);
    // 4 by 4 pixels of 4 bytes, 64 bytes in all.
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0x80);
    for (uint32_t id : {41u, 42u})
        gfx.UploadTexture2D(TextureID{id}, 2, pixels.data(), pixels.size(), 4, 4, kRGBA8, 1, 0);
    ASSERT_NE(nullptr, gfx.GetNativeTexturePointer(TextureID{41}));

    gfx.SetComputeProgram(program);
    const GfxComputeTextureBinding textures[2] = {{TextureID{41}, 0, 1, 2}, {TextureID{0}, 3, -1, 2}};
    GfxComputeRandomWrite writes[1];
    writes[0].texture = TextureID{42};
    writes[0].binding = kByHandle | 2;
    GfxComputeResources resources;
    resources.textures = textures;
    resources.textureCount = 2;
    resources.randomWrites = writes;
    resources.randomWriteCount = 1;
    gfx.UpdateComputeResources(resources);

    const MetalTextureBindings& bindings = gfx.GetTextureBindings();
    EXPECT_EQ(gfx.GetNativeTexturePointer(TextureID{41}), bindings.GetBoundTexture(0, 0));
    EXPECT_NE(nullptr, bindings.GetBoundSampler(0, 1));
    ASSERT_NE(nullptr, bindings.GetBoundTexture(0, 2));
    // A non-null texture alone would not prove the binding, since the fallback texture is non-null
    // too.
    EXPECT_NE(bindings.GetFallbackTexture(), bindings.GetBoundTexture(0, 2));
    EXPECT_EQ(nullptr, bindings.GetBoundSampler(0, 2)) << "a written texture has no sampler";
    EXPECT_EQ(nullptr, bindings.GetBoundTexture(0, 3)) << "texture ID 0 binds nothing";
    gfx.DispatchComputeProgram(program, 1, 1, 1);
    gfx.DestroyComputeProgram(program);
    for (uint32_t id : {41u, 42u})
        gfx.DeleteTexture(TextureID{id});
}

TEST_F(MetalComputeTest, IndirectDispatchesUseTheArgumentsOnTheGPUOrReadThemWithoutNativeIndirectWork)
{
    GfxDeviceMetal& gfx = Create();
    GfxComputeProgram* program = Program(Code(kKernel, 8, 8, 1));
    ASSERT_NE(nullptr, program);
    const uint32_t arguments[6] = {0, 0, 0, 2, 1, 1};
    BufferMetal* buffer = Buffer(sizeof(arguments), arguments);
    struct Case
    {
        bool native;
        uint32_t offset;
        const char* expected; // the dispatch line, or null for none
    };
    // The line has a buffer offset where a direct dispatch has its group counts, because the CPU
    // never reads them here. The string must outlive the table below, which keeps only its c_str
    // pointer.
    const std::string at12 = "compute dispatchThreadgroupsWithIndirectBuffer " + std::to_string(buffer->GetRegion().offset + 12) + " 8 8 1";
    const Case cases[] = {
        {false, 4, nullptr}, // all three counts 0: nothing
        {false, 16, "compute dispatchThreadgroups 2 1 1 8 8 1"},
        {false, 20, nullptr},     // arguments past the buffer's end are not read
        {true, 12, at12.c_str()}, // the GPU reads them, zero or not
    };
    for (const Case& c : cases)
    {
        // The capability is switched between dispatches on one device, so it has to be read at
        // each dispatch and not once at creation.
        GetGraphicsCaps().metal.hasNativeIndirectDraws = c.native;
        // The cases share one command buffer whose log keeps growing. This count marks where the
        // case's own lines begin, and stays valid only while no commit changes the current command
        // buffer.
        const size_t before = ComputeLog().size();
        // The previous dispatch ended its encoder, so the program is made current again for every
        // case.
        gfx.SetComputeProgram(program);
        gfx.DispatchComputeProgramIndirect(program, buffer, c.offset);
        const std::vector<std::string> all = ComputeLog();
        const std::vector<std::string> lines(all.begin() + std::ptrdiff_t(before), all.end());
        size_t dispatches = 0;
        // The word is part of both the direct and the indirect log line, so a dispatch of the
        // wrong kind is counted as well.
        for (const std::string& line : lines)
            dispatches += line.find("dispatch") != std::string::npos ? 1 : 0;
        EXPECT_EQ(c.expected != nullptr ? 1u : 0u, dispatches) << c.offset;
        if (c.expected != nullptr)
        {
            EXPECT_EQ(1u, Count(lines, c.expected)) << c.offset;
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("compute endEncoding", lines.back()) << "the encoder ends also without a dispatch";
    }
    gfx.DestroyComputeProgram(program);
    gfx.DeleteBuffer(buffer);
}

TEST_F(MetalComputeTest, ReadingABufferADispatchWroteCommitsAndWaitsFirst)
{
    GfxDeviceMetal& gfx = Create();
    // Work doesn't complete merely by being committed here, so a completed status after the read
    // shows that the read waited.
    m_Device->setExecutesAtCommit(false);
    GfxComputeProgram* program = Program(Code(kKernel, 64, 1, 1));
    ASSERT_NE(nullptr, program);
    BufferMetal* output = Buffer(16);

    gfx.SetComputeProgram(program);
    GfxComputeRandomWrite writes[1];
    writes[0].bufferID = output->GetBufferID();
    writes[0].binding = 0;
    GfxComputeResources resources;
    resources.randomWrites = writes;
    resources.randomWriteCount = 1;
    gfx.UpdateComputeResources(resources);
    gfx.DispatchComputeProgram(program, 1, 1, 1);

    // The read commits this command buffer and the context moves on, so the test holds its own
    // reference to look at the status and log afterwards. It is released below.
    MTLCommandBuffer* commandBuffer = MTLRetain(gfx.GetCommandContext().GetCurrentCommandBuffer());
    ASSERT_NE(nullptr, commandBuffer);
    // The dispatch only records; nothing has been submitted before the read asks for it.
    EXPECT_EQ(uint32_t(MTLCommandBufferStatusNotEnqueued), commandBuffer->status());
    uint32_t value = 1;
    gfx.GetComputeBufferData(output, &value, sizeof(value), 0);
    EXPECT_EQ(uint32_t(MTLCommandBufferStatusCompleted), commandBuffer->status());
    // Taken from the retained buffer's own log, as ComputeLog would look at the current command
    // buffer instead.
    EXPECT_EQ(1u, Count(commandBuffer->log(), "compute dispatchThreadgroups 1 1 1 64 1 1"));
    // The wait clears the write mark, so another read need not wait for the same work.
    EXPECT_EQ(nullptr, output->GetLastWrite());
    commandBuffer->release();
    gfx.DestroyComputeProgram(program);
    gfx.DeleteBuffer(output);
}

// Takes the whole path from a ComputeShader object: the variant for the device's renderer, the
// kernel by name, the output buffer by property name, then the dispatch with its bindings.
TEST_F(MetalComputeTest, AComputeShaderWithAMetalVariantDispatchesThroughTheDevice)
{
    GfxDeviceMetal& gfx = Create();
    ASSERT_EQ(kGfxRendererMetal, gfx.GetRenderer());
    // The shader isn't handed a device, so the test's device is made the current one. TearDown
    // clears it.
    SetGfxDevice(&gfx);
    std::vector<InstanceID> objects;
    ComputeShader& shader = MakeTestTexture<ComputeShader>(objects);
    shader.SetName("Fill");
    ComputeShaderKernel kernel;
    kernel.name = FastPropertyName("CSMain");
    kernel.code = Code(kKernel, 64, 1, 1);
    // The same size as in the code's trailer, 64 1 1, held a second time in the kernel record.
    for (uint32_t i = 0; i < 3; ++i)
        kernel.threadGroupSize[i] = i == 0 ? 64 : 1;
    ComputeShaderResource result;
    result.name = FastPropertyName("_Result");
    // The buffer set under this name is bound at index 1, where the table is checked below.
    result.bindPoint = 1;
    kernel.outBuffers.push_back(result);
    ComputeShaderVariant variant;
    variant.targetRenderer = kGfxRendererMetal;
    // The containers take copies, so the kernel has to be complete before it goes into the
    // variant, and the variant before it goes into the shader.
    variant.kernels.push_back(kernel);
    variant.resourcesResolved = true;
    shader.GetVariants().push_back(variant);
    // Called once the variants are in place and before a kernel is looked up.
    shader.AwakeFromLoad(kAwakeFromLoadDefault);

    const int32_t index = shader.FindKernel(FastPropertyName("CSMain"));
    ASSERT_EQ(0, index);
    BufferMetal* output = Buffer(256);
    shader.SetBufferParam(index, FastPropertyName("_Result").index, output);
    EXPECT_TRUE(shader.DispatchComputeShader(index, 4, 1, 1, nullptr));

    const std::vector<std::string> lines = ComputeLog();
    EXPECT_EQ(1u, Count(lines, "compute setComputePipelineState computeMain"));
    EXPECT_EQ(1u, Count(lines, "compute dispatchThreadgroups 4 1 1 64 1 1"));
    EXPECT_EQ(output->GetRegion().buffer, gfx.GetConstantBuffers().GetBinding(0, 1).buffer);
    // The buffer carries a write mark because the kernel lists it among its outputs.
    EXPECT_EQ(gfx.GetCommandContext().GetCurrentCommandBuffer(), output->GetLastWrite());

    // The shader is destroyed while the device its program was made on is still current.
    DestroyTestTextures(objects);
    gfx.DeleteBuffer(output);
}

// Builds pipelines straight from a MetalComputePipelines of its own and compares the resulting
// stage input with the layout, the strides and the index type in the key.
TEST_F(MetalComputeTest, APatchKernelPipelineReadsItsStageInputFromTheLayoutAndStreams)
{
    MTLLibrary* library = m_Device->newLibraryWithSource("kernel void patchKernel() {}\n", nullptr, nullptr);
    ASSERT_NE(nullptr, library);
    MTLFunction* kernel = library->newFunctionWithName("patchKernel");
    // Attribute 0 (a position) at offset 0 of stream 0, attribute 3 at offset 12 of stream 1.
    MetalStageInputLayout layout;
    // The mask is 0x9, bits 0 and 3. Attribute 0 keeps the zero offset and stream the layout
    // starts with.
    layout.attributeMask = (1u << 0) | (1u << 3);
    layout.offsets[3] = 12;
    layout.streams[3] = 1;
    layout.formats[0] = 30;
    layout.formats[3] = 29;
    struct Case
    {
        uint32_t indexType;
        uint8_t strides[2];
        uint32_t steps[2], rates[2], layoutStrides[2];
        uint32_t stageIndexType;
    };
    // With indices the expected step function changes from 5 to 7, and index types 2 and 4 come
    // out as 0 and 1. The last two cases differ in index type alone, so that field must be part of
    // the key.
    const Case cases[] = {
        {0, {24, 0}, {5, 0}, {1, 0}, {24, 16}, 0}, // a stride of 0 is one constant value of 16 bytes
        {2, {24, 8}, {7, 7}, {1, 1}, {24, 8}, 0},
        {4, {24, 8}, {7, 7}, {1, 1}, {24, 8}, 1},
    };
    MetalComputePipelines pipelines;
    for (const Case& c : cases)
    {
        MetalComputeKey key;
        key.function = kernel;
        // Keys compare this address, not the content, so the same layout object serves all
        // look-ups. It is declared before the map and so outlives it.
        key.stageInputLayout = &layout;
        key.attributeFormats = layout.formats;
        key.indexType = c.indexType;
        // Stream s is bound at 9 + s, which puts attribute 3 of stream 1 at buffer index 10.
        key.firstBufferIndex = 9;
        key.strides[0] = c.strides[0];
        // The other six strides stay 0xFF, meaning those streams are not used.
        key.strides[1] = c.strides[1];
        // Each look-up hands the map a reference of the caller's: it keeps one per key.
        kernel->retain();
        MTLComputePipelineState* state = pipelines.Get(key, m_Device, true, false);
        ASSERT_NE(nullptr, state);
        kernel->retain();
        EXPECT_EQ(state, pipelines.Get(key, m_Device, true, false)) << "made once per key";
        const MTLStageInputOutputDescriptor* input = state->stageInputDescriptor;
        ASSERT_NE(nullptr, input);
        EXPECT_EQ(30u, input->attributes[0]->format);
        EXPECT_EQ(0u, input->attributes[0]->offset);
        EXPECT_EQ(9u, input->attributes[0]->bufferIndex);
        EXPECT_EQ(29u, input->attributes[3]->format);
        EXPECT_EQ(12u, input->attributes[3]->offset);
        EXPECT_EQ(10u, input->attributes[3]->bufferIndex);
        EXPECT_EQ(0u, input->attributes[1]->format) << "attributes outside the mask stay unset";
        for (int stream = 0; stream < 2; ++stream)
        {
            EXPECT_EQ(c.layoutStrides[stream], input->layouts[9 + stream]->stride) << c.indexType;
            EXPECT_EQ(c.steps[stream], input->layouts[9 + stream]->stepFunction) << c.indexType;
            EXPECT_EQ(c.rates[stream], input->layouts[9 + stream]->stepRate) << c.indexType;
        }
        // Index 11 is 9 + 2, the first stream whose stride is 0xFF.
        EXPECT_EQ(1u, input->layouts[11]->stepFunction) << "unused streams get no layout";
        EXPECT_EQ(c.stageIndexType, input->indexType);
        // 9 - 1 = 8 when there are indices; without them the field stays 0.
        EXPECT_EQ(c.indexType != 0 ? 8u : 0u, input->indexBufferIndex) << "the index buffer just below the streams";
    }
    // Six look-ups made three entries, one per case.
    EXPECT_EQ(3u, pipelines.GetCount());
    // Gives back the reference from newFunctionWithName. The three entries keep theirs until the
    // map is destroyed at the end of the test.
    kernel->release();
    library->release();
}
