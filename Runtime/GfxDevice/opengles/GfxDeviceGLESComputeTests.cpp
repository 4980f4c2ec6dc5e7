/*
 * Drives compute programs, random-write targets, append counters, constant buffers and storage
 * blocks through the OpenGL ES device and checks pixels, buffer contents, log messages or recorded
 * GL calls. A typical test builds a program and buffers, describes the bindings in a
 * GfxComputeResources, calls UpdateComputeResources, dispatches, and then reads a buffer back or
 * draws with the written texture. Some tests repeat the work through a threaded client, which has
 * to be stopped before m_Device is used directly again. Objects made by the fixture's Program and
 * Buffer are owned by the fixture; objects made on a client are destroyed by the code that made
 * them.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GLESTextureTestSupport.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
// Each invocation writes (x / 3, y / 3, 1, 1) into its texel of a 4 x 4 image.
constexpr char kWriteImageKernel[] = R"(#version 310 es
layout(local_size_x = 4, local_size_y = 4) in;
layout(binding = 0, rgba8) writeonly uniform highp image2D _Result;
void main()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    imageStore(_Result, p, vec4(float(p.x) / 3.0, float(p.y) / 3.0, 1.0, 1.0));
}
)";

// One increment of the append counter at binding 0, offset 0 per dispatch.
constexpr char kCountKernel[] = R"(#version 310 es
layout(local_size_x = 1) in;
layout(binding = 0, offset = 0) uniform atomic_uint _Count;
void main()
{
    atomicCounterIncrement(_Count);
}
)";

// Multiplying by a vector of ones adds the four matrix columns, so every element of the matrix
// affects the result and a wrong element shows up in one component.
constexpr char kMatrixKernel[] = R"(#version 310 es
layout(local_size_x = 1) in;
uniform highp mat4 _Transform;
layout(std430, binding = 0) buffer Output { highp vec4 result; };
void main()
{
    result = _Transform * vec4(1.0);
}
)";

// The uniform matrix times the vector read from the input buffer.
constexpr char kTransformKernel[] = R"(#version 310 es
layout(local_size_x = 1) in;
uniform highp mat4 _Transform;
layout(std430, binding = 1) readonly buffer Input { highp vec4 source; };
layout(std430, binding = 0) buffer Output { highp vec4 result; };
void main()
{
    result = _Transform * source;
}
)";

// Used for reflection only and never dispatched. Its uniform block holds a single vec4, which
// gives the block a size of 16 bytes.
constexpr char kConstantBufferKernel[] = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std140, binding = 0) uniform Params { highp vec4 _Scale; };
layout(std430, binding = 0) buffer Output { highp vec4 result; };
void main()
{
    result = _Scale;
}
)";

// Usage for buffers whose counter is set, incremented by a kernel and copied out.
constexpr uint32_t kAppendKind = 0x40;
// Usage for buffers that are bound as storage, serve as copy source or target, hold indirect
// arguments or are read back.
constexpr uint32_t kStructuredKind = 0x10;

// The OpenGL ES 3.2 level, where compute programs exist.
class ComputeGLESTest : public GLESTextureDrawTest
{
protected:
    // With this value the device reports kGfxLevelES32, which the first test asserts. The kernels
    // are written in GLSL ES 3.10, so a level below 3.1 could not compile them. NoComputeGLESTest
    // does not override the base value.
    int32_t TestAPI() const override { return 0; }

    void TearDown() override
    {
        // Without a device there is nothing to destroy through, so the lists are skipped but the
        // base teardown still runs.
        if (m_Device != nullptr)
        {
            for (GfxComputeProgram*& program : m_Programs)
                m_Device->DestroyComputeProgram(program);
            for (GfxBuffer* buffer : m_Buffers)
                m_Device->DeleteBuffer(buffer);
        }
        // Comes last because the loops above still need m_Device.
        GLESTextureDrawTest::TearDown();
    }

    // Compiles a kernel on m_Device and hands its ownership to the fixture, so callers must not
    // destroy the result. Programs for a threaded client are created on that client instead.
    GfxComputeProgram* Program(const char* source)
    {
        // Has to exist before the compile so that the compiler's messages are captured and can be
        // printed with the failure below.
        TestConsoleCapture console;
        GfxComputeProgram* program = m_Device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), std::strlen(source), "CSMain");
        // The ASSERT macros need a function returning void, so a failed compile is reported here
        // without ending the test.
        EXPECT_NE(nullptr, program) << console.GetText();
        m_Programs.push_back(program);
        return program;
    }
    // Creates a buffer of size bytes on m_Device, filled from data when it is given. The fixture
    // deletes it in TearDown. A non-null data must supply size bytes.
    GfxBuffer* Buffer(uint32_t usage, uint32_t size, const void* data = nullptr)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.stride = 4;
        desc.usage = usage;
        GfxBuffer* buffer = m_Device->CreateBuffer(desc);
        m_Device->InitializeBuffer(buffer, data, 0);
        m_Buffers.push_back(buffer);
        return buffer;
    }
    // Runs kCountKernel once with the buffer's counter attached, which raises that buffer's count
    // by one.
    void DispatchCounting(GfxComputeProgram* program, GfxBuffer* buffer)
    {
        GfxComputeRandomWrite entry;
        entry.bufferID = buffer->GetBufferID();
        // The kernel declares no storage block, so just the counter is attached; binding 0 and
        // offset 0 below match the layout of _Count.
        entry.binding = GfxDeviceGLES::kNoBufferBinding;
        entry.counterBinding = 0;
        entry.counterOffset = 0;
        GfxComputeResources resources;
        resources.randomWrites = &entry;
        resources.randomWriteCount = 1;
        m_Device->UpdateComputeResources(resources);
        m_Device->DispatchComputeProgram(program, 1, 1, 1);
    }

    // Creates the program and buffers on the device (the direct device, or the threaded client),
    // sets the matrix 0..15, dispatches once and reads the output back.
    std::vector<float> Transform(GfxDevice& device, GLint location)
    {
        // Program and buffers belong to the device passed in, so they are destroyed through it at
        // the end and not recorded in m_Programs or m_Buffers, which TearDown releases through
        // m_Device.
        GfxComputeProgram* program =
            device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kTransformKernel), std::strlen(kTransformKernel), "CSMain");
        GfxBufferDesc desc;
        desc.size = 16;
        desc.stride = 4;
        desc.usage = kStructuredKind;
        const float source[4] = {1, 2, 3, 4};
        GfxBuffer* input = device.CreateBuffer(desc);
        device.InitializeBuffer(input, source, 0);
        GfxBuffer* output = device.CreateBuffer(desc);
        device.InitializeBuffer(output, nullptr, 0);
        GfxComputeUniform matrix;
        matrix.location = location;
        matrix.rows = matrix.columns = 4;
        float values[16];
        for (int i = 0; i < 16; ++i)
            values[i] = float(i);
        device.SetComputeUniform(program, matrix, sizeof(values), values);
        // Binding 1 is where the kernel declares Input. The write entry below sets just its buffer
        // ID and keeps the default binding.
        const GfxComputeBufferBinding read{input->GetBufferID(), 1};
        GfxComputeRandomWrite write;
        write.bufferID = output->GetBufferID();
        GfxComputeResources resources;
        resources.buffers = &read;
        resources.bufferCount = 1;
        resources.randomWrites = &write;
        resources.randomWriteCount = 1;
        device.UpdateComputeResources(resources);
        device.DispatchComputeProgram(program, 1, 1, 1);
        // Starts at -1, a value the product cannot give, so a readback that writes nothing is
        // noticed.
        std::vector<float> result(4, -1.0f);
        // The data must have arrived when this call returns, on the threaded client too, because
        // the vector is returned to the caller right after the objects are deleted.
        device.GetComputeBufferData(output, result.data(), 16, 0);
        device.DestroyComputeProgram(program);
        device.DeleteBuffer(input);
        device.DeleteBuffer(output);
        return result;
    }

    // Programs made by Program(). TearDown destroys them through m_Device, so nothing created on a
    // threaded client may be added.
    std::vector<GfxComputeProgram*> m_Programs;
    // Buffers made by Buffer(), under the same rule as m_Programs.
    std::vector<GfxBuffer*> m_Buffers;
};
} // namespace

TEST_F(ComputeGLESTest, AnImageWrittenByAComputeProgramIsSampledByTheNextDraw)
{
    ASSERT_EQ(kGfxLevelES32, m_Device->GetDeviceLevel());
    // The image starts with red, green and blue at 0, so the blue of 255 expected in every texel
    // can come only from the dispatch.
    const TextureID image = Upload(Solid(kSide, 0, 0, 0));
    GfxComputeRandomWrite entry;
    entry.texture = image;
    entry.binding = int32_t(0x80000000u);
    GfxComputeResources resources;
    resources.randomWrites = &entry;
    resources.randomWriteCount = 1;
    m_Device->UpdateComputeResources(resources);
    // Counting starts before the dispatch, so a barrier issued too early is told apart from the
    // one the draw needs.
    auto& barriers = CountGLCalls<struct ComputeImageBarrierTag>(m_Device->GetApi().glMemoryBarrier);
    m_Device->DispatchComputeProgram(Program(kWriteImageKernel), 1, 1, 1);
    EXPECT_EQ(0u, barriers.Count()) << "nothing was written before the dispatch";

    const Pixels drawn = Draw(image);
    ASSERT_EQ(1u, barriers.Count());
    // Image stores are not visible to later texture fetches until a barrier with this bit is
    // issued. The draw that samples the image is what triggers it, not the dispatch.
    EXPECT_EQ(GLbitfield(GL_TEXTURE_FETCH_BARRIER_BIT), std::get<0>(barriers.s_Calls[0]));
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
        {
            const uint8_t* texel = drawn.data() + (size_t(y) * kSide + x) * 4;
            // Red is x / 3 stored in 8 bits, and 255 / 3 is 85: x = 2 gives 170. The tolerance of
            // 1 allows for rounding.
            EXPECT_NEAR(85 * x, texel[0], 1) << x << ", " << y;
            EXPECT_NEAR(85 * y, texel[1], 1) << x << ", " << y;
            EXPECT_EQ(255, texel[2]);
        }

    // Threading mode 2: the image binding and the dispatch replayed on the render thread give the
    // same pixels.
    GfxDeviceClient* client = StartThreadedClientGLES(m_Device);
    // The client needs its own draw states before Draw can go through it.
    PrepareStates(*client);
    const TextureID threadedImage = Upload(Solid(kSide, 0, 0, 0), kSide, 1, client);
    // The resources struct points at entry, so changing the texture here is enough to bind the new
    // image with the same binding.
    entry.texture = threadedImage;
    client->UpdateComputeResources(resources);
    GfxComputeProgram* program =
        client->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kWriteImageKernel), std::strlen(kWriteImageKernel), "CSMain");
    client->DispatchComputeProgram(program, 1, 1, 1);
    const Pixels threaded = Draw(threadedImage, 0.0f, client);
    // The program was created on the client and therefore has to be destroyed before the client is
    // stopped.
    client->DestroyComputeProgram(program);
    StopThreadedClientGLES(client);
    EXPECT_EQ(drawn, threaded);
}

TEST_F(ComputeGLESTest, AUniformAndBoundBuffersGiveTheSameResultDirectAndThreaded)
{
    GfxComputeProgram* probe = Program(kTransformKernel);
    // The location is queried once from a probe program and passed to both runs. This relies on
    // the same source getting the same location each time it is linked, since Transform compiles
    // its own copy.
    const GLint location = m_Device->GetApi().glGetUniformLocation(GfxDeviceGLES::GetComputeProgramName(probe), "_Transform");
    ASSERT_GE(location, 0);
    // Column j of the matrix is (4j .. 4j + 3), the source (1, 2, 3, 4).
    const std::vector<float> direct = Transform(*m_Device, location);
    // Component i is the sum over j of (4j + i)(j + 1), which is 80 + 10i. For i = 1 that is 1*1 +
    // 5*2 + 9*3 + 13*4 = 90. Floats represent these small integers exactly, so no tolerance is
    // needed.
    EXPECT_EQ((std::vector<float>{80, 90, 100, 110}), direct);

    GfxDeviceClient* client = StartThreadedClientGLES(m_Device);
    const std::vector<float> threaded = Transform(*client, location);
    StopThreadedClientGLES(client);
    EXPECT_EQ(direct, threaded);
}

TEST_F(ComputeGLESTest, ATextureWrittenByADrawGetsOneFetchBarrierBeforeItIsSampled)
{
    const TextureID written = Upload(Solid(kSide, 10, 20, 30));
    const TextureID other = Upload(Solid(kSide, 0, 0, 0));
    auto& barriers = CountGLCalls<struct DrawImageBarrierTag>(m_Device->GetApi().glMemoryBarrier);
    // The texture is a random-write target while a different one is sampled, so the first draw has
    // no earlier write to wait for.
    m_Device->SetRandomWriteTargetTexture(1, written);
    EXPECT_TRUE(m_Device->HasActiveRandomWriteTargets());
    Draw(other);
    m_Device->ClearRandomWriteTargets();
    EXPECT_FALSE(m_Device->HasActiveRandomWriteTargets());
    // Neither the draw with the target bound nor clearing the targets issues the barrier; it is
    // put off until the texture is sampled.
    EXPECT_EQ(0u, barriers.Count());
    Draw(written);
    ASSERT_EQ(1u, barriers.Count());
    EXPECT_EQ(GLbitfield(GL_TEXTURE_FETCH_BARRIER_BIT), std::get<0>(barriers.s_Calls[0]));
    // No write happened since the last barrier, so sampling again must not cost another one.
    Draw(written);
    EXPECT_EQ(1u, barriers.Count()) << "the barrier already covers the write";
}

TEST_F(ComputeGLESTest, AResolveIntoATextureADrawWroteIssuesTheFramebufferBarrierOnce)
{
    RenderSurfaceHandle source = m_Device->CreateRenderColorSurface(TextureID(), kSide, kSide, 4, 1, -1, 2, kFormatRGBA8_UNorm, 0);
    const TextureID id = m_Device->CreateTextureID();
    // Tied to a texture ID, unlike the source, so that the same storage can be bound as a
    // random-write target and then serve as the resolve destination.
    RenderSurfaceHandle destination = m_Device->CreateRenderColorSurface(id, kSide, kSide, 1, 1, -1, 2, kFormatRGBA8_UNorm, 0);
    ASSERT_NE(nullptr, source.object);
    ASSERT_NE(nullptr, destination.object);
    m_Device->SetRandomWriteTargetTexture(0, id);
    Draw(Upload(Solid(kSide, 0, 0, 0)));
    m_Device->ClearRandomWriteTargets();
    // Installed after the draw, so the count covers the resolves alone.
    auto& barriers = CountGLCalls<struct ResolveBarrierTag>(m_Device->GetApi().glMemoryBarrier);
    m_Device->ResolveColorSurface(source, destination);
    ASSERT_EQ(1u, barriers.Count());
    // The resolve reaches the texture as a framebuffer attachment and not through a sampler, so
    // this bit is expected in place of the texture fetch bit.
    EXPECT_EQ(GLbitfield(GL_FRAMEBUFFER_BARRIER_BIT), std::get<0>(barriers.s_Calls[0]));
    // The first resolve already covered the draw's write, and no shader write followed it.
    m_Device->ResolveColorSurface(source, destination);
    EXPECT_EQ(1u, barriers.Count());
    // The destination surface was created on the texture ID, so the surfaces go first and the ID
    // is freed last.
    m_Device->DestroyRenderSurface(source);
    m_Device->DestroyRenderSurface(destination);
    m_Device->FreeTextureID(id);
}

TEST_F(ComputeGLESTest, ARandomWriteIndexPastSevenIsRefused)
{
    const TextureID texture = Upload(Solid(kSide, 0, 0, 0));
    ScopedLogCapture capture;
    // Valid indices are 0 to 7, so 8 is the first one refused. The call must log once and leave no
    // target active.
    m_Device->SetRandomWriteTargetTexture(8, texture);
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("Random write target index out of bounds", capture.GetEntries()[0].message);
    EXPECT_FALSE(m_Device->HasActiveRandomWriteTargets());
}

TEST_F(ComputeGLESTest, UniformsTakeTheExpectedElementsOrNothing)
{
    GfxComputeProgram* program = Program(kMatrixKernel);
    GfxComputeUniform matrix;
    matrix.location = m_Device->GetApi().glGetUniformLocation(GfxDeviceGLES::GetComputeProgramName(program), "_Transform");
    matrix.rows = 4;
    matrix.columns = 4;
    ASSERT_GE(matrix.location, 0);
    // Four floats more than the 16 of a 4 x 4 matrix, to exercise the excess path. The upload must
    // stop after values[15].
    float values[20];
    for (int i = 0; i < 20; ++i)
        values[i] = float(i);
    auto& uploads = CountGLCalls<struct MatrixUniformTag>(m_Device->GetApi().glProgramUniformMatrix4fv);
    {
        // Each capture lives in its own block, so each call is checked against a log that holds
        // its message alone.
        ScopedLogCapture capture;
        m_Device->SetComputeUniform(program, matrix, sizeof(values), values);
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_EQ("ComputeShader: Trying to set uniform with 20 elements whereas only 16 were expected. The excess data is being discarded.",
                  capture.GetEntries()[0].message);
    }
    ASSERT_EQ(1u, uploads.Count());
    // The third argument of glProgramUniformMatrix4fv is the matrix count: the 4 surplus floats
    // must not turn into a second matrix.
    EXPECT_EQ(1, std::get<2>(uploads.s_Calls[0]));
    {
        ScopedLogCapture capture;
        // The size is given in bytes: 12 floats are fewer than the 16 needed, so the call is
        // refused as a whole and no partial matrix is uploaded.
        m_Device->SetComputeUniform(program, matrix, 12 * sizeof(float), values);
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_EQ("ComputeShader: Trying to set uniform with 12 elements whereas 16 were expected. Could not set uniform.",
                  capture.GetEntries()[0].message);
    }
    // Still the single upload of the first call, so the program keeps the matrix 0..15 for the
    // dispatch below.
    EXPECT_EQ(1u, uploads.Count());

    // The uploaded matrix reaches the program: the column sums of 0..15.
    GfxBuffer* output = Buffer(kStructuredKind, 16);
    GfxComputeRandomWrite entry;
    entry.bufferID = output->GetBufferID();
    GfxComputeResources resources;
    resources.randomWrites = &entry;
    resources.randomWriteCount = 1;
    m_Device->UpdateComputeResources(resources);
    m_Device->DispatchComputeProgram(program, 1, 1, 1);
    float result[4] = {};
    m_Device->GetComputeBufferData(output, result, sizeof(result), 0);
    // Component i adds 4j + i over the four columns, which is 24 + 4i: the first is 0 + 4 + 8 + 12
    // = 24.
    EXPECT_EQ((std::vector<float>{24, 28, 32, 36}), std::vector<float>(result, result + 4));
}

TEST_F(ComputeGLESTest, TwoAppendBuffersOnOneCounterOffsetKeepTheirOwnCounts)
{
    GfxComputeProgram* program = Program(kCountKernel);
    GfxBuffer* first = Buffer(kAppendKind, 16);
    GfxBuffer* second = Buffer(kAppendKind, 16);
    // Different starting values make it visible if one buffer's count ends up in the other.
    m_Device->SetComputeBufferCounterValue(first, 5);
    m_Device->SetComputeBufferCounterValue(second, 9);
    DispatchCounting(program, first);
    DispatchCounting(program, second);
    // Returning to the first buffer shows that its count survived the second one's use of the same
    // counter slot. The counts go 5 to 6, 9 to 10, then 6 to 7; restarting from the set value
    // would leave the first at 6.
    DispatchCounting(program, first);
    GfxBuffer* counts = Buffer(kStructuredKind, 8);
    // The last argument is a byte offset into the target, so the two counts land in values[0] and
    // values[1].
    m_Device->CopyComputeBufferCount(first, counts, 0);
    m_Device->CopyComputeBufferCount(second, counts, 4);
    uint32_t values[2] = {};
    m_Device->GetComputeBufferData(counts, values, sizeof(values), 0);
    EXPECT_EQ(7u, values[0]);
    EXPECT_EQ(10u, values[1]);
}

TEST_F(ComputeGLESTest, CopyBufferCopiesOnlyBetweenEqualSizes)
{
    const uint32_t source[4] = {1, 2, 3, 4};
    const uint32_t zeros[8] = {};
    GfxBuffer* from = Buffer(kStructuredKind, 16, source);
    GfxBuffer* larger = Buffer(kStructuredKind, 32, zeros);
    GfxBuffer* same = Buffer(kStructuredKind, 16, zeros);
    // The 16 source bytes would fit into the 32, but the sizes differ, so the target must keep its
    // zeros.
    m_Device->CopyBuffer(from, larger);
    // Filled with 9 so that a readback that does nothing cannot pass for the expected zeros.
    uint32_t read[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    m_Device->GetComputeBufferData(larger, read, sizeof(read), 0);
    EXPECT_EQ(std::vector<uint32_t>(8, 0), std::vector<uint32_t>(read, read + 8));
    m_Device->CopyBuffer(from, same);
    // Overwrites just the first four elements of read, and those are the ones compared.
    m_Device->GetComputeBufferData(same, read, 16, 0);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), std::vector<uint32_t>(read, read + 4));
}

TEST_F(ComputeGLESTest, ConstantBuffersAreBoundAtTheirBindingsWithTheirDirtyBytes)
{
    // Preset to -1 so that IDs left unwritten would compare equal and fail the check that the two
    // differ.
    int32_t ids[2] = {-1, -1};
    const uint32_t sizes[2] = {16, 32};
    m_Device->CreateComputeConstantBuffers(2, sizes, ids);
    EXPECT_NE(0, ids[0]);
    EXPECT_NE(ids[0], ids[1]);
    // Holds the contents of both buffers back to back: 16 bytes at offset 0 for the first and 32
    // at offset 16 for the second, 48 bytes or 12 floats in all.
    float data[12];
    for (int i = 0; i < 12; ++i)
        data[i] = float(i);
    const uint32_t offsets[2] = {0, 16};
    // The first buffer goes to binding 3. The second has a negative binding and is updated without
    // being bound.
    const int32_t bindings[2] = {3, -1};
    auto& bind = CountGLCalls<struct ComputeUniformBufferTag>(m_Device->GetApi().glBindBufferBase);
    m_Device->UpdateComputeConstantBuffers(2, ids, 3, reinterpret_cast<const uint8_t*>(data), sizes, offsets, bindings);
    ASSERT_EQ(1u, bind.Count()) << "a negative binding binds nothing";
    EXPECT_EQ(GLenum(GL_UNIFORM_BUFFER), std::get<0>(bind.s_Calls[0]));
    EXPECT_EQ(3u, std::get<1>(bind.s_Calls[0]));
    float read[4] = {};
    // glBindBufferBase also sets the general GL_UNIFORM_BUFFER binding, which this call maps. It
    // has to be the first buffer: its floats are 0 to 3, while the second one starts with 4.
    void* mapped = m_Device->GetApi().glMapBufferRange(GL_UNIFORM_BUFFER, 0, 16, GL_MAP_READ_BIT);
    ASSERT_NE(nullptr, mapped);
    std::memcpy(read, mapped, sizeof(read));
    m_Device->GetApi().glUnmapBuffer(GL_UNIFORM_BUFFER);
    EXPECT_EQ((std::vector<float>{0, 1, 2, 3}), std::vector<float>(read, read + 4));
    m_Device->DestroyComputeConstantBuffers(2, ids);
    // Destroying also resets the caller's IDs to 0, so stale ones are not left behind.
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(0, ids[1]);
}

TEST_F(ComputeGLESTest, ReflectionFillsTheKernelsListsAndUpdatesThemByName)
{
    GfxComputeKernelDesc kernel;
    std::vector<GfxComputeSharedConstantBuffer> shared;
    std::vector<GfxComputeUniformEntry> uniforms;
    // With false as the last argument the lists are filled from the program. With true, as further
    // down, entries already present are matched by name and refreshed.
    m_Device->ResolveComputeProgramResources(Program(kWriteImageKernel), kernel, shared, uniforms, false);
    EXPECT_EQ(4, kernel.threadGroupSize[0]);
    EXPECT_EQ(4, kernel.threadGroupSize[1]);
    EXPECT_EQ(1, kernel.threadGroupSize[2]);
    ASSERT_EQ(1u, kernel.randomWrites.size());
    EXPECT_EQ(FastPropertyName("_Result").index, kernel.randomWrites[0].name);
    EXPECT_EQ(0, kernel.randomWrites[0].value);
    // Runs parallel to randomWrites, one element per entry, so an update that drops an entry has
    // to shorten both lists.
    EXPECT_EQ(std::vector<int32_t>{-1}, kernel.randomWriteBindings);

    // Updating from a program without the image drops its entry; the storage block is not added.
    kernel.buffers.push_back(GfxComputeKernelParam{FastPropertyName("Output").index, -1, 7, 3, 4});
    m_Device->ResolveComputeProgramResources(Program(kMatrixKernel), kernel, shared, uniforms, true);
    EXPECT_TRUE(kernel.randomWrites.empty());
    EXPECT_TRUE(kernel.randomWriteBindings.empty());
    ASSERT_EQ(1u, kernel.buffers.size());
    EXPECT_EQ(0, kernel.buffers[0].value);
    // Output has no append counter, so the update has to leave -1 here.
    EXPECT_EQ(-1, kernel.buffers[0].extra0);
    ASSERT_EQ(1u, uniforms.size());
    EXPECT_EQ(FastPropertyName("_Transform").index, uniforms[0].name);
    EXPECT_EQ(1, kernel.threadGroupSize[0]);

    // The constant buffers are listed anew by an update too, not appended twice.
    GfxComputeProgram* withBuffer = Program(kConstantBufferKernel);
    m_Device->ResolveComputeProgramResources(withBuffer, kernel, shared, uniforms, false);
    ASSERT_EQ(1u, kernel.constantBuffers.size());
    m_Device->ResolveComputeProgramResources(withBuffer, kernel, shared, uniforms, true);
    ASSERT_EQ(1u, kernel.constantBuffers.size());
    EXPECT_EQ(FastPropertyName("Params").index, kernel.constantBuffers[0].name);
    // For a constant buffer the value is its size in bytes, here one vec4.
    EXPECT_EQ(16, kernel.constantBuffers[0].value);
    // The shared list must not grow either when the same block is met a second time.
    EXPECT_EQ(1u, shared.size());
}

TEST_F(ComputeGLESTest, BuffersNamedByIDAndConstantBuffersReplayOnTheRenderThread)
{
    // The counters are installed before the client starts, so the GL calls made while its commands
    // are replayed are recorded.
    auto& bindBase = CountGLCalls<struct ThreadedBindBaseTag>(m_Device->GetApi().glBindBufferBase);
    auto& indirect = CountGLCalls<struct ThreadedIndirectTag>(m_Device->GetApi().glDrawArraysIndirect);
    auto& dispatches = CountGLCalls<struct ThreadedDispatchTag>(m_Device->GetApi().glDispatchComputeIndirect);
    // A copy of the counters, because the checks at the end look at the difference and not at
    // totals.
    const GfxDeviceStats::Counters before = m_Device->GetFrameStats().counters;
    GfxDeviceClient* client = StartThreadedClientGLES(m_Device);
    PrepareStates(*client);
    int32_t ids[1] = {0};
    const uint32_t sizes[1] = {16};
    client->CreateComputeConstantBuffers(1, sizes, ids);
    // The ID has to be known to the caller as soon as the client call returns, since the update
    // below passes it on.
    EXPECT_NE(0, ids[0]);
    const float values[4] = {1, 2, 3, 4};
    const uint32_t offsets[1] = {0};
    const int32_t bindings[1] = {5};
    client->UpdateComputeConstantBuffers(1, ids, 1, reinterpret_cast<const uint8_t*>(values), sizes, offsets, bindings);

    GfxBufferDesc desc;
    desc.size = 16;
    desc.stride = 4;
    desc.usage = kStructuredKind;
    GfxBuffer* target = client->CreateBuffer(desc);
    client->InitializeBuffer(target, nullptr, 0);
    // The layout glDrawArraysIndirect reads: 3 vertices, 1 instance, first vertex 0 and a last
    // word of 0.
    const uint32_t arguments[4] = {3, 1, 0, 0};
    GfxBuffer* args = client->CreateBuffer(desc);
    client->InitializeBuffer(args, arguments, 0);
    // The program declares random-write entries up to index 2, where the buffer target is bound.
    GpuProgramParameters declaring = *m_Output.GetParameters();
    // Both indices are the current number of entries, so the three names get 0, 1 and 2 in turn.
    // Without the third, the target set at index 2 would not be declared and would not be bound.
    for (const char* name : {"_Target0", "_Target1", "_Target2"})
        declaring.AddUAVParam(name, int32_t(declaring.GetUAVParams().size()), int32_t(declaring.GetUAVParams().size()), nullptr);
    // Programs and parameters use the same slot of their arrays; the other slots stay null.
    GpuProgram* programs[6] = {nullptr, m_Program.get(), nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* parameters[6] = {nullptr, &declaring, nullptr, nullptr, nullptr, nullptr};
    client->SetShadersMainThread(programs, parameters);
    client->SetRandomWriteTargetBuffer(2, target);
    client->DrawProceduralIndirect(kPrimitiveTriangles, args, 0);
    client->ClearRandomWriteTargets();
    const char kEmptyKernel[] = "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() {}\n";
    GfxComputeProgram* kernel = client->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kEmptyKernel), std::strlen(kEmptyKernel), "CSMain");
    // An indirect dispatch reads three group counts. The fourth word fills up the 16 bytes of the
    // reused buffer description.
    const uint32_t groups[4] = {1, 1, 1, 0};
    GfxBuffer* dispatchArgs = client->CreateBuffer(desc);
    client->InitializeBuffer(dispatchArgs, groups, 0);
    client->DispatchComputeProgramIndirect(kernel, dispatchArgs, 0);
    client->DestroyComputeProgram(kernel);
    client->DeleteBuffer(dispatchArgs);
    client->DestroyComputeConstantBuffers(1, ids);
    EXPECT_EQ(0, ids[0]);
    client->DeleteBuffer(target);
    client->DeleteBuffer(args);
    // Stopped before anything is counted, so the recorded commands have been replayed when the
    // checks run.
    StopThreadedClientGLES(client);

    EXPECT_EQ(1u, indirect.Count());
    EXPECT_EQ(1u, dispatches.Count());
    // The GPU reads the indirect draw's counts: one draw of one vertex.
    EXPECT_EQ(before.drawCalls + 1, m_Device->GetFrameStats().counters.drawCalls);
    // The count goes up by 1 and not by the 3 in the argument buffer, which the CPU side does not
    // read back for the statistics.
    EXPECT_EQ(before.vertices + 1, m_Device->GetFrameStats().counters.vertices);
    std::vector<std::pair<GLenum, GLuint>> bound;
    for (const auto& call : bindBase.s_Calls)
        bound.emplace_back(std::get<0>(call), std::get<1>(call));
    // Searches for the pair instead of checking a position or a total, because other buffer
    // bindings may be recorded in between.
    EXPECT_NE(bound.end(), std::find(bound.begin(), bound.end(), std::make_pair(GLenum(GL_UNIFORM_BUFFER), GLuint(5))));
    EXPECT_NE(bound.end(), std::find(bound.begin(), bound.end(), std::make_pair(GLenum(GL_SHADER_STORAGE_BUFFER), GLuint(2))));
}

TEST_F(ComputeGLESTest, ABufferTargetIsNotBoundAtAnIndexTheProgramDoesNotDeclare)
{
    const TextureID texture = Upload(Solid(kSide, 0, 0, 0));
    // The draw program's parameters contain no random-write entry, in contrast to the previous
    // test, which adds three. The target is set but must not reach a storage binding.
    m_Device->SetRandomWriteTargetBuffer(0, Buffer(kStructuredKind, 16));
    auto& bind = CountGLCalls<struct UndeclaredTargetTag>(m_Device->GetApi().glBindBufferBase);
    Draw(texture);
    m_Device->ClearRandomWriteTargets();
    for (const auto& call : bind.s_Calls)
        EXPECT_NE(GLenum(GL_SHADER_STORAGE_BUFFER), std::get<0>(call));
}

// The OpenGL ES 3.0 level has no compute programs.
using NoComputeGLESTest = GLESTextureDrawTest;

// A draw program reading its colour from a storage block.
constexpr char kStorageDrawProgram[] = R"(#version 310 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
layout(std430, binding = 3) readonly buffer _Colors { highp vec4 colors[]; };
out mediump vec4 vs_COLOR0;
void main()
{
    gl_Position = in_POSITION0;
    vs_COLOR0 = colors[1];
}
#endif
#ifdef FRAGMENT
precision mediump float;
in mediump vec4 vs_COLOR0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = vs_COLOR0;
}
#endif
)";

// A fragment program with two storage blocks, the append counter of one and a counter of no block.
constexpr char kStorageCountersProgram[] = R"(#version 310 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = in_POSITION0;
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(std430, binding = 2) buffer _Points { uint points[]; };
layout(std430, binding = 5) readonly buffer _Weights { float weights[]; };
layout(binding = 1, offset = 4) uniform atomic_uint _Points_counter;
layout(binding = 1, offset = 8) uniform atomic_uint _Spare_counter;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    uint slot = atomicCounterIncrement(_Points_counter);
    points[slot] = atomicCounterIncrement(_Spare_counter);
    SV_Target0 = vec4(weights[slot]);
}
#endif
)";

using BufferRow = std::tuple<int32_t, int32_t, int32_t, int32_t>;

// Flattens the reflected buffer parameters into comparable rows: name, block binding, counter
// binding, counter offset. -1 marks a part that is absent, so _Points gives 2, 1, 4 and _Weights
// gives 5, -1, -1.
static std::vector<BufferRow> BufferRows(const GpuProgramParameters& parameters)
{
    std::vector<BufferRow> rows;
    for (const GpuProgramParameters::BufferBinding& buffer : parameters.GetBufferParams())
        rows.emplace_back(buffer.m_Name, buffer.m_Index, buffer.m_Values[0], buffer.m_Values[1]);
    return rows;
}

TEST_F(ComputeGLESTest, StorageBlocksAreReflectedAtTheirBindingsWithTheCountersOfTheirNames)
{
    TestConsoleCapture console;
    GpuProgramCreateOutput output;
    GlslGpuProgramGLES program(*m_Device, kStorageCountersProgram, std::strlen(kStorageCountersProgram), output);
    // Stops the test here on a failed compile, because the parameters in output are dereferenced
    // next.
    ASSERT_TRUE(program.HasVariants()) << console.GetText();
    // Blocks in binding order, "_Points_counter" attached to "_Points"; the other counter last,
    // without binding.
    EXPECT_EQ((std::vector<BufferRow>{{FastPropertyName("_Points").index, 2, 1, 4},
                                      {FastPropertyName("_Weights").index, 5, -1, -1},
                                      {FastPropertyName("_Spare").index, -1, 1, 8}}),
              BufferRows(*output.GetParameters()));
}

TEST_F(ComputeGLESTest, ADrawProgramsStorageBlockIsBoundFromTheSheet)
{
    TestConsoleCapture console;
    GpuProgramCreateOutput output;
    GlslGpuProgramGLES program(*m_Device, kStorageDrawProgram, std::strlen(kStorageDrawProgram), output);
    ASSERT_TRUE(program.HasVariants()) << console.GetText();
    const GpuProgramParameters& parameters = *output.GetParameters();
    EXPECT_EQ((std::vector<BufferRow>{{FastPropertyName("_Colors").index, 3, -1, -1}}), BufferRows(parameters));

    // Two vec4 colours, of which the shader reads colors[1]. The first is red, so reading from the
    // wrong element would change every pixel.
    const float colors[8] = {1, 0, 0, 1, 0, 0.5f, 1, 1};
    GfxBuffer* source = Buffer(kStructuredKind, sizeof(colors), colors);
    ShaderPropertySheet sheet;
    // The buffer travels by name: the sheet maps _Colors to the buffer ID, PrepareValues packs it
    // into bytes in the order of the parameters, and SetShadersThreadable receives those bytes
    // together with the same parameters.
    sheet.SetBuffer(FastPropertyName("_Colors").index, source->GetBufferID(), 0);
    dynamic_array<uint8_t> packed;
    parameters.PrepareValues(sheet, packed);
    GpuProgram* programs[6] = {nullptr, &program, nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* programParameters[6] = {nullptr, &parameters, nullptr, nullptr, nullptr, nullptr};
    const uint8_t* values[6] = {nullptr, packed.data(), nullptr, nullptr, nullptr, nullptr};
    m_Device->SetShadersThreadable(programs, programParameters, values);
    const uint32_t stride = 20;
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    // Two triangles, which cover the whole target, as the check of every pixel requires.
    range.vertexCount = 6;
    m_Device->DrawBuffersStereoAware(nullptr, 0, &m_Quad, &stride, 1, &range, 1, m_Declaration);
    // The fill byte 0xCD is 205, which occurs in no expected channel, so pixels that were not read
    // back fail the comparison.
    Pixels pixels(size_t(kSide) * kSide * 4, 0xCD);
    ASSERT_TRUE(m_Device->ReadPixels(0, 0, kSide, kSide, pixels.data(), kFormatRGBA8_UNorm));
    // The expected colour is (0, 0.5, 1, 1) in 8 bits; 0.5 * 255 is 127.5 and is stored as 128.
    for (int32_t i = 0; i < kSide * kSide; ++i)
        EXPECT_EQ((std::vector<int32_t>{0, 128, 255, 255}),
                  (std::vector<int32_t>{pixels[size_t(i) * 4], pixels[size_t(i) * 4 + 1], pixels[size_t(i) * 4 + 2], pixels[size_t(i) * 4 + 3]}))
            << "pixel " << i;
}

TEST_F(NoComputeGLESTest, ProgramsAreNullAndConstantBufferIDsZero)
{
    ASSERT_FALSE(GetGraphicsCaps().HasComputeShaders());
    EXPECT_EQ(nullptr, m_Device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kCountKernel), std::strlen(kCountKernel), "CSMain"));
    // Preset to -1 so that the zeros below prove the call wrote them, even though no buffers are
    // created.
    int32_t ids[2] = {-1, -1};
    const uint32_t sizes[2] = {16, 16};
    m_Device->CreateComputeConstantBuffers(2, sizes, ids);
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(0, ids[1]);
    // The null that creation returned at this level may be passed on to a dispatch; the call has
    // to return without effect on the test.
    m_Device->DispatchComputeProgram(nullptr, 1, 1, 1);
}
