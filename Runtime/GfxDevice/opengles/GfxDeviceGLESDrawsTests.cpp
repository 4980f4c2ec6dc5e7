/*
 * Draws small shapes through a GLES device into its back buffer, reads the pixels back and
 * compares them with computed ones, and counts the GL calls and statistics the draws caused. The
 * draw fixture prepares one program, one vertex layout and neutral render state; a test then sets
 * a colour or state, clears, draws from a new vertex buffer and reads the image. A second fixture
 * builds on it to feed batches with uniform blocks, and a third to feed the script drawing calls
 * through a dynamic vertex buffer. Device state stays set between the draws of a test, so the
 * order of its steps matters. The geometry stage test makes a device of its own.
 */
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBOTestSupport.h"
#include "Runtime/GfxDevice/GLBindings.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/SRPBatch.h"
#include "Runtime/GfxDevice/opengles/BlitterGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLESTestPrograms.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/Bindings/InternalCallsGfxDevice.gen.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr int32_t kSize = TestContextHooks::kBackBufferSize;

struct Vertex
{
    float x, y, z;
    float r, g, b, a;
};
// The vertex layout gives the colour offset 12 and the draws pass sizeof(Vertex) as stride, so the
// seven floats must lie without padding: 3 * 4 = 12 bytes, then 4 * 4 = 16.
static_assert(sizeof(Vertex) == 28, "position and colour");

using Image = std::vector<uint8_t>;

// A device with the triangle program set: draws read back from its 16 x 16 back buffer.
class GfxDeviceGLESDrawTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        // The capture starts before the program is built, so that the assertion below can print
        // what the build logged.
        TestConsoleCapture console;
        m_Program = std::make_unique<GlslGpuProgramGLES>(*m_Device, kTestTriangleProgram, std::strlen(kTestTriangleProgram), m_Output);
        ASSERT_TRUE(m_Program->HasVariants()) << console.GetText();
        VertexChannelsInfo layout;
        // Channel 0 is the position, three floats at offset 0, and channel 3 the colour, four
        // floats at offset 12. The immediate fixture's channel mask 0x9 has just these two bits
        // set.
        layout.channels[0] = {0, 0, 0, 3};
        layout.channels[3] = {0, 12, 0, 4};
        m_Declaration = m_Device->GetVertexDeclaration(layout);
        m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
        m_Device->SetViewMatrix(kMatrix4x4Identity);
        m_Device->SetProjectionMatrix(kMatrix4x4Identity);
        m_Device->SetWorldMatrix(kMatrix4x4Identity);
        // With culling off, the winding of a shape does not matter until a test sets a raster
        // state of its own.
        RasterStateDesc noCulling;
        noCulling.cullMode = 0;
        m_Device->SetRasterState(m_Device->CreateRasterState(noCulling));
        // Each fragment passes and no depth is written, so a later draw covers an earlier one
        // whatever its z. Tests about depth must set another state first.
        DepthStateDesc always;
        always.depthWrite = 0;
        always.depthFunc = 8;
        m_Device->SetDepthState(m_Device->CreateDepthState(always));
        // A white _Color leaves the vertex colours as they are, so tests that never call SetColor
        // see the colours they put into the vertices.
        SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    void TearDown() override
    {
        // Buffers and program go while the device still exists; the base TearDown comes last.
        for (GfxBuffer* buffer : m_Buffers)
            m_Device->DeleteBuffer(buffer);
        m_Program.reset();
        GfxDeviceGLESTest::TearDown();
    }

    const GpuProgramParameters& Parameters() const { return *m_Output.GetParameters(); }
    // Sets the program with _Color packed from a sheet, as a material pass does.
    void SetColor(float r, float g, float b, float a)
    {
        // Goes the whole way from a named value to the program: the parameters pick _Color out of
        // the sheet, write it into the packed bytes, and the bytes are set along with the program.
        // Drawn with white vertices, the result is _Color itself.
        ShaderPropertySheet sheet;
        sheet.SetVector(FastPropertyName("_Color").index, Vector4f(r, g, b, a), 0);
        dynamic_array<uint8_t> packed;
        Parameters().PrepareValues(sheet, packed);
        SetShaders(packed.data());
    }
    void SetShaders(const uint8_t* packed) { SetShaders(*m_Program, Parameters(), packed); }
    void SetShaders(GlslGpuProgramGLES& program, const GpuProgramParameters& programParameters, const uint8_t* packed)
    {
        // The three arrays are parallel, one entry for each of six stages. The linked GLSL program
        // goes into entry 1, the vertex stage, and the others stay null.
        GpuProgram* programs[6] = {nullptr, &program, nullptr, nullptr, nullptr, nullptr};
        const GpuProgramParameters* parameters[6] = {nullptr, &programParameters, nullptr, nullptr, nullptr, nullptr};
        const uint8_t* buffers[6] = {nullptr, packed, nullptr, nullptr, nullptr, nullptr};
        m_Device->SetShadersThreadable(programs, parameters, buffers);
    }
    // Another program, its values packed from the sheet.
    void SetProgram(GlslGpuProgramGLES& program, const GpuProgramCreateOutput& output, const ShaderPropertySheet& sheet)
    {
        // Used for programs a test builds itself. Values the sheet lacks stay unset, which
        // AValueNeverSetIsNotUploaded relies on.
        dynamic_array<uint8_t> packed;
        output.GetParameters()->PrepareValues(sheet, packed);
        SetShaders(program, *output.GetParameters(), packed.data());
    }
    GfxBuffer* Vertices(const std::vector<Vertex>& vertices)
    {
        GfxBufferDesc desc;
        desc.size = uint32_t(vertices.size() * sizeof(Vertex));
        desc.stride = sizeof(Vertex);
        desc.usage = kGfxBufferTargetVertex;
        GfxBuffer* buffer = m_Device->CreateBuffer(desc);
        m_Device->InitializeBuffer(buffer, vertices.data(), 0);
        // The fixture owns the buffer from here on: TearDown deletes it, so callers must not.
        m_Buffers.push_back(buffer);
        return buffer;
    }
    void Draw(const std::vector<Vertex>& vertices, uint32_t topology = kPrimitiveTriangles, VertexDeclaration* declaration = nullptr)
    {
        // Each call makes a new buffer, so even two equal draws differ in the vertex buffer they
        // bind. A test that needs a true repeat calls DrawBuffersStereoAware with a kept buffer
        // instead.
        GfxBuffer* buffer = Vertices(vertices);
        const uint32_t stride = sizeof(Vertex);
        DrawBuffersRange range;
        range.topology = topology;
        range.vertexCount = uint32_t(vertices.size());
        m_Device->DrawBuffersStereoAware(nullptr, 0, &buffer, &stride, 1, &range, 1, declaration != nullptr ? declaration : m_Declaration);
    }
    void Clear(float r, float g, float b) { m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{r, g, b, 1.0f}, 1.0f, 0); }
    Image Read()
    {
        // The fill is a value no test expects, so pixels that ReadPixels leaves untouched show up
        // as 205 and not as a plausible black.
        Image pixels(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, pixels.data(), kFormatRGBA8_UNorm));
        return pixels;
    }
    // Rows start at the bottom of the target and hold four bytes a pixel. Pixel (2, 2) is at byte
    // (2 * 16 + 2) * 4 = 136.
    static const uint8_t* Pixel(const Image& image, int32_t x, int32_t y) { return image.data() + (size_t(y) * kSize + x) * 4; }
    static std::string Describe(const uint8_t* pixel)
    {
        return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]) + "," + std::to_string(pixel[3]);
    }
    static void ExpectPixel(const Image& image, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b)
    {
        // Comparing text makes a failure print all channels at once. Alpha has to be 255 too, so
        // shapes checked here must end up opaque.
        const uint8_t* pixel = Pixel(image, x, y);
        EXPECT_EQ(Describe(pixel), std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ",255") << "at " << x << ", " << y;
    }
    // The lower-left half of the target, wound clockwise on screen (the engine's front faces).
    static std::vector<Vertex> LowerLeft(float z, float r, float g, float b, float a = 1.0f)
    {
        // The long edge runs from the upper-left to the lower-right corner. Pixel centres with x +
        // y below 15 are inside: (2, 2) gives 4 and is filled, (13, 13) gives 26 and is not.
        return {{-1, -1, z, r, g, b, a}, {-1, 1, z, r, g, b, a}, {1, -1, z, r, g, b, a}};
    }
    // One triangle covering the whole target.
    static std::vector<Vertex> FullScreen(float z, float r, float g, float b, float a = 1.0f)
    {
        // The corners at 3 put the long edge through (1, 1), the target's upper-right corner, so
        // one triangle covers it without a diagonal seam.
        return {{-1, -1, z, r, g, b, a}, {-1, 3, z, r, g, b, a}, {3, -1, z, r, g, b, a}};
    }

    // Filled by the constructor of m_Program; Parameters() reads it, so SetColor works only once
    // the program is built.
    GpuProgramCreateOutput m_Output;
    std::unique_ptr<GlslGpuProgramGLES> m_Program;
    VertexDeclaration* m_Declaration = nullptr;
    std::vector<GfxBuffer*> m_Buffers;
};
}

TEST_F(GfxDeviceGLESDrawTest, ATriangleFillsItsInsideAndAWorldMatrixMovesIt)
{
    Clear(0, 0, 0);
    Draw(LowerLeft(0, 0, 1, 0));
    const Image drawn = Read();
    ExpectPixel(drawn, 2, 2, 0, 255, 0);
    ExpectPixel(drawn, 13, 13, 0, 0, 0);
    ExpectPixel(drawn, 13, 2, 0, 0, 0);

    // Half the target to the right: what was inside at the left is outside now.
    Clear(0, 0, 0);
    // The target is 2 wide in clip space, so a shift of 1 is 8 pixels. Pixel (10, 2) now shows
    // what (2, 2) showed before, and (2, 2) itself lies left of the triangle.
    Matrix4x4f right;
    right.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    m_Device->SetWorldMatrix(right);
    Draw(LowerLeft(0, 0, 1, 0));
    const Image moved = Read();
    ExpectPixel(moved, 2, 2, 0, 0, 0);
    ExpectPixel(moved, 10, 2, 0, 255, 0);
    ExpectPixel(moved, 13, 13, 0, 0, 0);
}

TEST_F(GfxDeviceGLESDrawTest, SourceAlphaBlendingMixesWithTheBackground)
{
    BlendStateDesc desc;
    // The source is weighted by its alpha and the background by one minus it. The alpha channel
    // has its own pair of factors, and the test checks only the three colours.
    desc.targets[0].srcColor = 5;
    desc.targets[0].dstColor = 10;
    desc.targets[0].srcAlpha = 1;
    desc.targets[0].dstAlpha = 10;
    m_Device->SetBlendState(m_Device->CreateBlendState(desc));
    Clear(0.2f, 0.4f, 0.6f);
    Draw(FullScreen(0, 1.0f, 0.0f, 0.0f, 0.5f));
    const Image blended = Read();
    const uint8_t* pixel = Pixel(blended, 5, 5);
    // 0.5 * (1, 0, 0) + 0.5 * (0.2, 0.4, 0.6)
    const float expected[3] = {0.6f * 255.0f, 0.2f * 255.0f, 0.3f * 255.0f};
    // The blue result is 0.3 * 255 = 76.5, which no byte can hold, so a difference of one step is
    // allowed.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(expected[c], float(pixel[c]), 1.0f) << "channel " << c;
}

TEST_F(GfxDeviceGLESDrawTest, EyeByEyeStereoDrawsOnceIntoEachEyesViewport)
{
    Clear(0, 0, 0);
    // The eyes get columns 0 to 3 and 8 to 11, with gaps between and after them. Columns 6 and 14
    // lie in the gaps and must stay black; a draw that ignored the eye viewports would fill them.
    m_Device->SetStereoEyeViewport(0, RectInt{0, 0, 4, kSize});
    m_Device->SetStereoEyeViewport(1, RectInt{8, 0, 4, kSize});
    m_Device->SetSinglePassStereo(1);
    const uint32_t before = m_Device->GetFrameStats().counters.drawCalls;
    Draw(FullScreen(0, 0, 1, 0));
    // One call to Draw becomes one GL draw for each eye, and the statistics count both.
    EXPECT_EQ(before + 2, m_Device->GetFrameStats().counters.drawCalls);
    const Image drawn = Read();
    // One row near the bottom and one near the top show that the viewports span the full height.
    for (int32_t y : {1, 14})
    {
        ExpectPixel(drawn, 1, y, 0, 255, 0);
        ExpectPixel(drawn, 6, y, 0, 0, 0);
        ExpectPixel(drawn, 10, y, 0, 255, 0);
        ExpectPixel(drawn, 14, y, 0, 0, 0);
    }

    // Off again, the device's own viewport covers the whole target.
    m_Device->SetSinglePassStereo(0);
    Clear(0, 0, 0);
    Draw(FullScreen(0, 0, 0, 1));
    const Image whole = Read();
    ExpectPixel(whole, 6, 5, 0, 0, 255);
    ExpectPixel(whole, 14, 5, 0, 0, 255);
}

TEST_F(GfxDeviceGLESDrawTest, DepthCullingAndScissorChangeExactlyTheExpectedPixels)
{
    // Here a fragment passes only if it is nearer than the stored depth, and passing fragments
    // store theirs. Clear puts 1.0 there, so both z = 0 and z = 0.5 can pass at first.
    DepthStateDesc lessDesc;
    lessDesc.depthWrite = 1;
    lessDesc.depthFunc = 2;
    const DeviceDepthState* less = m_Device->CreateDepthState(lessDesc);
    const DeviceDepthState* always = m_Device->CreateDepthState(DepthStateDesc{0, 8});

    // Depth: the far triangle drawn second stays behind the near one, as if drawn first.
    Clear(0, 0, 0);
    m_Device->SetDepthState(less);
    Draw(LowerLeft(0.0f, 0, 1, 0));
    Draw(FullScreen(0.5f, 1, 0, 0));
    const Image tested = Read();
    // The reference image is painted back to front with the depth test out of play: far first,
    // near over it. Equality over the whole image then checks every pixel, and the two probes
    // below make sure the image isn't simply empty.
    Clear(0, 0, 0);
    m_Device->SetDepthState(always);
    Draw(FullScreen(0.5f, 1, 0, 0));
    Draw(LowerLeft(0.0f, 0, 1, 0));
    EXPECT_EQ(Read(), tested);
    ExpectPixel(tested, 2, 2, 0, 255, 0);
    ExpectPixel(tested, 13, 13, 255, 0, 0);

    // Culling: a mirrored world flips the winding; the odd-negative-scale flag keeps it a front face.
    RasterStateDesc backDesc;
    // Back faces are dropped from here to the end of the test. LowerLeft and FullScreen are both
    // clockwise, hence front faces, and still draw under an identity world matrix.
    backDesc.cullMode = 2;
    m_Device->SetRasterState(m_Device->CreateRasterState(backDesc));
    Clear(0, 0, 0);
    Draw(LowerLeft(0, 0, 1, 0));
    const Image front = Read();
    ExpectPixel(front, 2, 2, 0, 255, 0);
    Matrix4x4f mirror;
    // Negating x turns the clockwise triangle counter-clockwise, so without the flag it counts as
    // a back face and not one pixel may change.
    mirror.SetScale(Vector3f(-1.0f, 1.0f, 1.0f));
    m_Device->SetWorldMatrix(mirror);
    Clear(0, 0, 0);
    Draw(LowerLeft(0, 0, 1, 0));
    const Image culled = Read();
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            ExpectPixel(culled, x, y, 0, 0, 0);
    m_Device->SetOddNegativeScale(true);
    Clear(0, 0, 0);
    Draw(LowerLeft(0, 0, 1, 0));
    const Image mirrored = Read();
    // The mirrored triangle fills the lower-right half, where x is greater than y: (13, 2) is
    // inside, (2, 13) outside.
    ExpectPixel(mirrored, 13, 2, 0, 255, 0);
    ExpectPixel(mirrored, 2, 13, 0, 0, 0);
    // The flag and the mirror have to go before the scissor part. Back faces are still culled
    // there, and leaving only one of the two in place would drop the full-screen triangle.
    m_Device->SetOddNegativeScale(false);
    m_Device->SetWorldMatrix(kMatrix4x4Identity);

    // Scissor: only the rectangle changes.
    Clear(0, 0, 0);
    m_Device->SetScissorRect(RectInt{4, 6, 5, 3});
    Draw(FullScreen(0, 1, 1, 1));
    m_Device->DisableScissor();
    const Image scissored = Read();
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            // The rectangle is x, y, width, height, with its far edges excluded: columns 4 to 8
            // and rows 6 to 8, 15 pixels in all. Checking the whole image catches an edge that is
            // off by one.
            const bool inside = x >= 4 && x < 9 && y >= 6 && y < 9;
            const uint8_t value = inside ? 255 : 0;
            ExpectPixel(scissored, x, y, value, value, value);
        }
}

TEST_F(GfxDeviceGLESDrawTest, AValueSetAgainUploadsNothingAndARepeatedFrameIssuesOnlyDraws)
{
    // Counts the calls that go through this entry of the device's function table. The tag type
    // tells one counter from another, so each entry point needs its own.
    auto& uniform4 = CountGLCalls<struct Uniform4Tag>(Api().glUniform4fv);
    auto& matrix4 = CountGLCalls<struct Matrix4Tag>(Api().glUniformMatrix4fv);
    Clear(0, 0, 0);
    auto frame = [&] {
        SetColor(0, 1, 0, 1);
        Draw(LowerLeft(0, 1, 1, 1));
    };
    frame();
    EXPECT_GT(uniform4.Count(), 0u);
    // The program takes the view-projection matrix as a mat4 through this entry point. The object
    // matrix is an array of four vectors and goes through glUniform4fv, so it adds to the other
    // count.
    EXPECT_EQ(1u, matrix4.Count());
    ExpectPixel(Read(), 2, 2, 0, 255, 0);

    // The same value again: nothing uploaded at the next draw.
    const size_t before = uniform4.Count();
    SetColor(0, 1, 0, 1);
    Draw(LowerLeft(0, 1, 1, 1));
    EXPECT_EQ(before, uniform4.Count());
    EXPECT_EQ(1u, matrix4.Count());
    // A changed value is uploaded once.
    SetColor(0, 0, 1, 1);
    Draw(LowerLeft(0, 1, 1, 1));
    EXPECT_EQ(before + 1, uniform4.Count());
    ExpectPixel(Read(), 2, 2, 0, 0, 255);

    // Every state entry point counted: a second identical frame calls only the draw.
    frame();
    auto& useProgram = CountGLCalls<struct UseProgramTag>(Api().glUseProgram);
    auto& attribPointer = CountGLCalls<struct AttribPointerTag>(Api().glVertexAttribPointer);
    auto& enableAttrib = CountGLCalls<struct EnableAttribTag>(Api().glEnableVertexAttribArray);
    auto& disableAttrib = CountGLCalls<struct DisableAttribTag>(Api().glDisableVertexAttribArray);
    auto& bindBuffer = CountGLCalls<struct BindBufferTag>(Api().glBindBuffer);
    auto& enable = CountGLCalls<struct EnableTag>(Api().glEnable);
    auto& disable = CountGLCalls<struct DisableTag>(Api().glDisable);
    auto& viewport = CountGLCalls<struct ViewportTag>(Api().glViewport);
    auto& uniform1 = CountGLCalls<struct Uniform1Tag>(Api().glUniform1fv);
    auto& drawArrays = CountGLCalls<struct DrawArraysTag>(Api().glDrawArrays);
    // Counting again under the same tags starts from zero; the sum below includes both counters,
    // which have already seen uploads in this test.
    CountGLCalls<struct Uniform4Tag>(Api().glUniform4fv);
    CountGLCalls<struct Matrix4Tag>(Api().glUniformMatrix4fv);
    // The same vertex buffer again, as a mesh drawn each frame.
    GfxBuffer* buffer = m_Buffers.back();
    const uint32_t stride = sizeof(Vertex);
    DrawBuffersRange range;
    range.vertexCount = 3;
    SetColor(0, 1, 0, 1);
    m_Device->DrawBuffersStereoAware(nullptr, 0, &buffer, &stride, 1, &range, 1, m_Declaration);
    EXPECT_EQ(1u, drawArrays.Count());
    // The sum covers program, attributes, buffers, switches, viewport and uniforms, so one
    // redundant call of any of these kinds fails the test.
    const size_t stateCalls = useProgram.Count() + attribPointer.Count() + enableAttrib.Count() + disableAttrib.Count() + bindBuffer.Count() +
                              enable.Count() + disable.Count() + viewport.Count() + uniform1.Count() + uniform4.Count() + matrix4.Count();
    EXPECT_EQ(0u, stateCalls);
}

TEST_F(GfxDeviceGLESDrawTest, AValueNeverSetIsNotUploaded)
{
    // Declared before the program that fills it, and so destroyed after it.
    GpuProgramCreateOutput freshOutput;
    GlslGpuProgramGLES fresh(*m_Device, kTestTriangleProgram, std::strlen(kTestTriangleProgram), freshOutput);
    ASSERT_TRUE(fresh.HasVariants());
    ShaderPropertySheet empty;
    SetProgram(fresh, freshOutput, empty);
    // Installed after the program is set, so the count shows just the uploads made by the draw
    // itself.
    auto& uniform4 = CountGLCalls<struct UnsetUniform4Tag>(Api().glUniform4fv);
    Draw(LowerLeft(0, 1, 1, 1));
    // Only the object matrix (four vectors) reached GL; _Color keeps GL's own initial value.
    ASSERT_EQ(1u, uniform4.Count());
    // Element 1 of a recorded call is glUniform4fv's count argument, the number of vectors
    // uploaded.
    EXPECT_EQ(4, std::get<1>(uniform4.s_Calls[0]));
    // The device draws with the fixture's program again before this one goes.
    SetColor(1, 1, 1, 1);
}

TEST_F(GfxDeviceGLESDrawTest, AProgramSetAfterTheMatricesChangedDrawsWithThem)
{
    GpuProgramCreateOutput secondOutput;
    GlslGpuProgramGLES second(*m_Device, kTestTriangleProgram, std::strlen(kTestTriangleProgram), secondOutput);
    ASSERT_TRUE(second.HasVariants());
    Matrix4x4f right;
    right.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    m_Device->SetWorldMatrix(right);
    Clear(0, 0, 0);
    // This draw delivers the changed matrix to the fixture's program. Were the change noted once
    // for the device and not for each program, the note would be used up here and the second
    // program would draw unshifted.
    Draw(LowerLeft(0, 0, 1, 0));

    // The second program never saw the world matrix: it gets it at its first draw.
    ShaderPropertySheet sheet;
    sheet.SetVector(FastPropertyName("_Color").index, Vector4f(1, 1, 1, 1), 0);
    SetProgram(second, secondOutput, sheet);
    Clear(0, 0, 0);
    Draw(LowerLeft(0, 0, 0, 1));
    const Image drawn = Read();
    // A shifted triangle covers (10, 2) and leaves (2, 2) free. Blue vertices tell this draw from
    // the green one before it.
    ExpectPixel(drawn, 10, 2, 0, 0, 255);
    ExpectPixel(drawn, 2, 2, 0, 0, 0);
    // The device draws with the fixture's program again before this one goes.
    SetColor(1, 1, 1, 1);
}

// Undoes the object matrix with its inverse: a draw lands where it would without a world matrix.
constexpr char kInverseWorldProgram[] = R"(#version 300 es
#ifdef VERTEX
uniform highp vec4 hlslcc_mtx4x4vuzad_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4vuzad_WorldToObject[4];
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
in mediump vec4 in_COLOR0;
out mediump vec4 vs_COLOR0;
void main()
{
    highp mat4 toWorld = mat4(hlslcc_mtx4x4vuzad_ObjectToWorld[0], hlslcc_mtx4x4vuzad_ObjectToWorld[1], hlslcc_mtx4x4vuzad_ObjectToWorld[2],
                              hlslcc_mtx4x4vuzad_ObjectToWorld[3]);
    highp mat4 toObject = mat4(hlslcc_mtx4x4vuzad_WorldToObject[0], hlslcc_mtx4x4vuzad_WorldToObject[1], hlslcc_mtx4x4vuzad_WorldToObject[2],
                               hlslcc_mtx4x4vuzad_WorldToObject[3]);
    gl_Position = vuzad_MatrixVP * (toObject * (toWorld * in_POSITION0));
    vs_COLOR0 = in_COLOR0;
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

TEST_F(GfxDeviceGLESDrawTest, TheInverseWorldMatrixFollowsAWorldMatrixSetWhileAProgramWithoutItDrew)
{
    Matrix4x4f right;
    right.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    // The fixture's program draws with this matrix before the program that reads the inverse is
    // set, so the inverse has to be brought up to date later, when a program first asks for it.
    m_Device->SetWorldMatrix(right);
    Clear(0, 0, 0);
    Draw(LowerLeft(0, 0, 1, 0));

    GpuProgramCreateOutput inverseOutput;
    GlslGpuProgramGLES inverse(*m_Device, kInverseWorldProgram, std::strlen(kInverseWorldProgram), inverseOutput);
    ASSERT_TRUE(inverse.HasVariants());
    ShaderPropertySheet empty;
    SetProgram(inverse, inverseOutput, empty);
    // The same world matrix, and after the view matrix reset it to identity.
    for (bool viewReset : {false, true})
    {
        if (viewReset)
            m_Device->SetViewMatrix(kMatrix4x4Identity);
        Clear(0, 0, 0);
        Draw(LowerLeft(0, 0, 1, 0));
        const Image drawn = Read();
        ExpectPixel(drawn, 2, 2, 0, 255, 0);
        ExpectPixel(drawn, 13, 13, 0, 0, 0);
    }
    // Puts the fixture's program back on the device before the local one is destroyed at the end
    // of the test.
    SetColor(1, 1, 1, 1);
}

TEST_F(GfxDeviceGLESDrawTest, TheBlitterDrawsWithItsOwnProgramBetweenDrawsOfTheDevicesProgram)
{
    // A blue texture to blit.
    const TextureID id = m_Device->CreateTextureID();
    RenderSurfaceHandle source = m_Device->CreateRenderColorSurface(id, kSize, kSize, 1, 1, -1, 2, kFormatRGBA8_UNorm, 0);
    GfxRenderTargetSetup toSource;
    toSource.colorCount = 1;
    toSource.color[0] = source.object;
    m_Device->SetRenderTargets(toSource);
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 0, 1, 1}, 1.0f, 0);
    // Only the clear was meant for the texture. The blit and the triangle have to land in the back
    // buffer, the one Read is checked against.
    m_Device->SetRenderTargets(m_Device->GetFrameBuffer()->GetBackBufferSetup());
    BlitterGLES& blitter = m_Device->GetFrameBuffer()->GetBlitter();
    ASSERT_TRUE(blitter.Create(*m_Device, 0, false));

    // The program was set and has not drawn yet; the blit comes first, then the triangle.
    Clear(0, 0, 0);
    SetColor(0, 1, 0, 1);
    // Fills the whole target with blue through the blitter's own program. The green set just
    // before is still waiting for a draw, and the triangle after the blit must get both its
    // program and its colour back.
    blitter.DrawRect(*m_Device, kSize, kSize, id.m_ID, RectInt{0, 0, kSize, kSize}, RectInt{0, 0, kSize, kSize});
    Draw(LowerLeft(0, 1, 1, 1));
    const Image drawn = Read();
    // Green at (2, 2) shows the triangle on top of the blit; blue at (13, 13) shows that the blit
    // happened.
    ExpectPixel(drawn, 2, 2, 0, 255, 0);
    ExpectPixel(drawn, 13, 13, 0, 0, 255);
    m_Device->DestroyRenderSurface(source);
}

TEST_F(GfxDeviceGLESDrawTest, DrawsCountPrimitivesAndSkipWithoutVertexDeclaration)
{
    auto& drawArrays = CountGLCalls<struct CountedDrawArraysTag>(Api().glDrawArrays);
    auto& drawInstanced = CountGLCalls<struct CountedInstancedTag>(Api().glDrawArraysInstanced);
    GfxBuffer* buffer = Vertices(LowerLeft(0, 1, 1, 1));
    const uint32_t stride = sizeof(Vertex);
    DrawBuffersRange range;
    range.vertexCount = 3;
    // Without a declaration the vertex data can't be interpreted, so the draw is dropped before it
    // reaches either GL entry point.
    m_Device->DrawBuffersStereoAware(nullptr, 0, &buffer, &stride, 1, &range, 1, nullptr);
    EXPECT_EQ(0u, drawArrays.Count() + drawInstanced.Count());

    // The expected counts follow the topology: a triangle list gives n / 3, a strip n - 2, a line
    // strip n - 1, a line list n / 2, and points n. The strips of 1 and 0 vertices must give 0 and
    // not wrap around below zero.
    struct Case
    {
        uint32_t topology;
        uint32_t vertexCount;
        uint64_t primitives;
    };
    const Case cases[] = {
        {kPrimitiveTriangles, 3, 1},
        {kPrimitiveTriangleStrip, 1, 0},
        {kPrimitiveTriangleStrip, 3, 1},
        {kPrimitiveLineStrip, 0, 0},
        {kPrimitiveLineStrip, 3, 2},
        {kPrimitiveLines, 2, 1},
        {kPrimitivePoints, 3, 3},
    };
    for (const Case& c : cases)
    {
        // Copied by value, because the draw below changes the counters it is compared with.
        const GfxDeviceStats::Counters before = m_Device->GetFrameStats().counters;
        range.topology = c.topology;
        range.vertexCount = c.vertexCount;
        m_Device->DrawBuffersStereoAware(nullptr, 0, &buffer, &stride, 1, &range, 1, m_Declaration);
        const GfxDeviceStats::Counters& after = m_Device->GetFrameStats().counters;
        // The call is counted even where it yields no primitive, as with the strip of one vertex.
        EXPECT_EQ(before.drawCalls + 1, after.drawCalls);
        // The counter called triangles holds primitives of each kind, lines and points included.
        EXPECT_EQ(before.triangles + c.primitives, after.triangles) << c.topology << " with " << c.vertexCount;
        EXPECT_EQ(before.vertices + c.vertexCount, after.vertices);
    }

    // The stereo instancing flag draws twice the instances, and 2 for a count of 0.
    range.topology = kPrimitiveTriangles;
    range.vertexCount = 3;
    for (uint32_t instances : {0u, 3u})
    {
        range.instanceCount = instances;
        // Drops the calls recorded in the previous pass, so that entry 0 is this draw.
        drawInstanced.s_Calls.clear();
        m_Device->DrawBuffersCommon(nullptr, 0, &buffer, &stride, 1, &range, 1, m_Declaration, true);
        ASSERT_EQ(1u, drawInstanced.Count());
        // Element 3 is the instance count of glDrawArraysInstanced: 0 becomes 2, and 3 becomes 6.
        EXPECT_EQ(GLsizei(instances == 0 ? 2 : instances * 2), std::get<3>(drawInstanced.s_Calls[0]));
    }
}

TEST_F(GfxDeviceGLESFactoryTest, ATopologyTheGeometryStageDoesNotTakeIsLoggedOnceAndDrawn)
{
    // Set before Create, which makes the device whose level is then checked to be ES 3.2; the
    // geometry stage is part of that version.
    TestContextHooks::s_API = 0;
    GfxDeviceGLES* device = Create(kGfxRendererOpenGLES3x);
    ASSERT_NE(nullptr, device);
    ASSERT_EQ(kGfxLevelES32, device->GetDeviceLevel());
    {
        GpuProgramCreateOutput output;
        TestConsoleCapture console;
        GlslGpuProgramGLES program(*device, kTestGeometryProgram, std::strlen(kTestGeometryProgram), output);
        ASSERT_TRUE(program.HasVariants()) << console.GetText();
        EXPECT_TRUE(program.HasStage(GlslGpuProgramGLES::kStageGeometry));
        EXPECT_EQ(int32_t(kPrimitiveTriangles), program.GetGeometryInputKind());

        // One GLSL program holds all the stages, the geometry stage too, so it still fills only
        // the vertex entry.
        GpuProgram* programs[6] = {nullptr, &program, nullptr, nullptr, nullptr, nullptr};
        const GpuProgramParameters* parameters[6] = {nullptr, output.GetParameters(), nullptr, nullptr, nullptr, nullptr};
        const uint8_t* packed[6] = {};
        device->SetShadersThreadable(programs, parameters, packed);
        VertexChannelsInfo layout;
        layout.channels[0] = {0, 0, 0, 3};
        const float positions[6] = {-1, -1, 0, 1, 1, 0};
        GfxBufferDesc desc;
        desc.size = sizeof(positions);
        desc.stride = 12;
        desc.usage = kGfxBufferTargetVertex;
        GfxBuffer* buffer = device->CreateBuffer(desc);
        device->InitializeBuffer(buffer, positions, 0);
        const uint32_t stride = 12;
        DrawBuffersRange range;
        // Two vertices drawn as a line, while the geometry stage was just shown to take triangles.
        range.topology = kPrimitiveLines;
        range.vertexCount = 2;
        auto& drawArrays = CountGLCalls<struct GeometryDrawArraysTag>(device->GetApi().glDrawArrays);
        // Capturing starts after the setup, so the one entry expected below can come only from the
        // draws.
        ScopedLogCapture capture;
        for (int i = 0; i < 2; ++i)
            device->DrawBuffersStereoAware(nullptr, 0, &buffer, &stride, 1, &range, 1, device->GetVertexDeclaration(layout));
        // Both draws reach GL in spite of the mismatch; it is just the message that isn't repeated
        // for the second one.
        EXPECT_EQ(2u, drawArrays.Count());
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_EQ("The given primitive topology does not match with the topology expected by the geometry shader", capture.GetEntries()[0].message);
        // GL refuses such a draw; its error goes with the test.
        while (device->GetApi().glGetError() != GL_NO_ERROR)
        {
        }
        device->DeleteBuffer(buffer);
    }
    device->Destroy();
}

namespace
{
// The batch program set on the device; the three blocks' binding indices read from GL. The
// quad of the vertex buffer is the unit square, placed and scaled by the per-draw block.
class GfxDeviceGLESBatchTest : public GfxDeviceGLESDrawTest
{
protected:
    // Matches the shader's per-draw block: offset in the first two floats of placement, scale in
    // the last two, then the colour. It is 32 bytes, the size the range checks below start from.
    struct PerDraw
    {
        float placement[4];
        float color[4];
    };

    void SetUp() override
    {
        GfxDeviceGLESDrawTest::SetUp();
        TestConsoleCapture console;
        m_BatchProgram = std::make_unique<GlslGpuProgramGLES>(*m_Device, kTestBatchProgram, std::strlen(kTestBatchProgram), m_BatchOutput);
        ASSERT_TRUE(m_BatchProgram->HasVariants()) << console.GetText();
        SetProgram(*m_BatchProgram, m_BatchOutput, ShaderPropertySheet());
        // Makes the device bring the program into use without drawing. Before that,
        // GL_CURRENT_PROGRAM could still name another program, and the block indices would be
        // looked up in the wrong one.
        m_Device->BeforeDrawCall();
        GLint program = 0;
        Api().glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        // Each block is bound at its own index.
        for (int b = 0; b < 3; ++b)
            m_Bindings[b] = MakeSRPBinding(Api().glGetUniformBlockIndex(GLuint(program), kBlocks[b]));
        // Two triangles, both clockwise, make up the square from 0 to 1. The vertex colours are
        // all zero, so a lit pixel shows that its colour came from the blocks.
        m_Geometry.vertexBuffers[0] = Vertices({{0, 0, 0, 0, 0, 0, 0},
                                                {0, 1, 0, 0, 0, 0, 0},
                                                {1, 0, 0, 0, 0, 0, 0},
                                                {1, 0, 0, 0, 0, 0, 0},
                                                {0, 1, 0, 0, 0, 0, 0},
                                                {1, 1, 0, 0, 0, 0, 0}});
        m_Geometry.strides[0] = sizeof(Vertex);
        m_Geometry.streamCount = 1;
        m_Geometry.declaration = m_Declaration;
        m_Range.vertexCount = 6;
        m_Range.instanceCount = 1;
        // The tests overwrite these process-wide limits; TearDown puts the saved ones back so that
        // later tests see the real values.
        m_Caps = GetGraphicsCaps().gles;
    }
    void TearDown() override
    {
        GetGraphicsCaps().gles = m_Caps;
        m_BatchProgram.reset();
        GfxDeviceGLESDrawTest::TearDown();
    }
    GfxSRPBatchItem* Items(uint32_t count)
    {
        // Raw aligned memory from the device's allocator label, so each item has to be constructed
        // in place before its fields are set. The tests hand the array over with the batch and do
        // not free it.
        GfxSRPBatchItem* items = static_cast<GfxSRPBatchItem*>(VZ_MALLOC_ALIGNED(kMemGfxDevice, count * sizeof(GfxSRPBatchItem), 8));
        for (uint32_t i = 0; i < count; ++i)
            new (items + i) GfxSRPBatchItem();
        return items;
    }
    GfxBuffer* Tint(float r, float g, float b)
    {
        // One vector of four floats, the content of the object tint block, which the draw's colour
        // is multiplied by.
        const float tint[4] = {r, g, b, 1.0f};
        GfxBufferDesc desc;
        desc.size = sizeof(tint);
        desc.stride = sizeof(tint);
        desc.usage = kGfxBufferTargetVertex;
        GfxBuffer* buffer = m_Device->CreateBuffer(desc);
        m_Device->InitializeBuffer(buffer, tint, 0);
        m_Buffers.push_back(buffer);
        return buffer;
    }
    // Cell k of the bottom row: a quarter of the target wide.
    static PerDraw Cell(int k, float r, float g, float b) { return PerDraw{{-1.0f + 0.5f * float(k), -1.0f, 0.5f, 0.5f}, {r, g, b, 1.0f}}; }

    static constexpr const char* kBlocks[3] = {"ObjectTint", "PerDraw", "PerInstance"};
    GpuProgramCreateOutput m_BatchOutput;
    std::unique_ptr<GlslGpuProgramGLES> m_BatchProgram;
    uint32_t m_Bindings[3] = {};
    GfxSRPBatchGeometry m_Geometry;
    DrawBuffersRange m_Range;
    decltype(GraphicsCaps::gles) m_Caps;
};
}

TEST_F(GfxDeviceGLESBatchTest, EachItemDrawsWithItsOwnConstantsAtEveryOffsetAlignment)
{
    // The list is built before the first pass, so its first value is the device's own alignment
    // even though the body overwrites that limit.
    for (int32_t alignment : {GetGraphicsCaps().gles.constantBufferOffsetAlignment, 256})
    {
        SCOPED_TRACE(alignment);
        GetGraphicsCaps().gles.constantBufferOffsetAlignment = alignment;
        // Red, green and magenta cells; the second item keeps the first one's geometry and object
        // buffer, the third binds a tint that takes its blue away.
        const PerDraw perDraw[3] = {Cell(0, 1, 0, 0), Cell(1, 0, 1, 0), Cell(2, 1, 0, 1)};
        const DrawBuffersRange ranges[3] = {m_Range, m_Range, m_Range};
        GfxSRPBatch batch;
        batch.drawCount = 3;
        batch.perDrawSize = sizeof(PerDraw);
        batch.items = Items(3);
        // Only the first item brings geometry, so one entry in batch.geometry is enough. The
        // second item has no flags and draws with what the first one bound.
        batch.items[0].flags = kGfxSRPItemNewGeometry | kGfxSRPItemObjectBindings;
        batch.items[0].objectBuffer = Tint(1, 1, 1);
        batch.items[2].flags = kGfxSRPItemObjectBindings;
        batch.items[2].objectBuffer = Tint(1, 1, 0);
        for (GfxSRPBatchItem* item = batch.items; item != batch.items + 3; ++item)
            item->rangeCount = 1;
        batch.ranges = ranges;
        batch.geometry = &m_Geometry;
        batch.perDrawData = reinterpret_cast<const uint8_t*>(perDraw);
        batch.objectBinding = m_Bindings[0];
        batch.perDrawBinding = m_Bindings[1];
        auto& bindRange = CountGLCalls<struct BatchBindRangeTag>(Api().glBindBufferRange);
        auto& drawArrays = CountGLCalls<struct BatchDrawArraysTag>(Api().glDrawArrays);
        Clear(0, 0, 0);
        m_Device->DrawSRPBatch(batch);
        const Image drawn = Read();
        ExpectPixel(drawn, 2, 2, 255, 0, 0);
        ExpectPixel(drawn, 6, 2, 0, 255, 0);
        ExpectPixel(drawn, 10, 2, 255, 0, 0);
        // No item draws the fourth cell, and row 6 is above the cells, which end at row 3. Both
        // must stay black.
        ExpectPixel(drawn, 14, 2, 0, 0, 0);
        ExpectPixel(drawn, 2, 6, 0, 0, 0);
        EXPECT_EQ(3u, drawArrays.Count());
        // One buffer for the three blocks, each bound at its draw's stride.
        ASSERT_EQ(3u, bindRange.Count());
        // The block size rounded up to the alignment: 32 bytes at an alignment of 256 become (32 +
        // 255) / 256 * 256 = 256, so the three draws read at 0, 256 and 512.
        const uint32_t stride = (sizeof(PerDraw) + uint32_t(alignment) - 1) / uint32_t(alignment) * uint32_t(alignment);
        for (uint32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(std::get<2>(bindRange.s_Calls[0]), std::get<2>(bindRange.s_Calls[i]));
            EXPECT_EQ(GLintptr(i * stride), std::get<3>(bindRange.s_Calls[i]));
            // The bound size is the plain 32 bytes; the padding counts only towards the offsets.
            EXPECT_EQ(GLsizeiptr(sizeof(PerDraw)), std::get<4>(bindRange.s_Calls[i]));
        }
    }
}

TEST_F(GfxDeviceGLESBatchTest, InstanceDataIsDrawnInChunksTheBlockHoldsAndReleasedOnce)
{
    // Four instances, one per cell, in chunks of two (the block's size, or the batch limit).
    struct Case
    {
        int32_t blockSize;
        uint32_t batchLimit;
    };
    // Both cases are built before the first pass, so the second one holds the device's true block
    // size and not the 32 that the first pass writes. An instance takes 16 bytes: a block of 32
    // holds two, and in the second case the limit of 2 does the cutting.
    for (const Case& limits : {Case{32, 0}, Case{GetGraphicsCaps().gles.maxUniformBlockSize, 2}})
    {
        SCOPED_TRACE(limits.blockSize);
        GetGraphicsCaps().gles.maxUniformBlockSize = limits.blockSize;
        GetGraphicsCaps().gles.instancingBatchLimit = limits.batchLimit;
        // Each instance moves the quad by another 0.5, one cell, so the four together fill the
        // bottom row.
        const float offsets[4][4] = {{0, 0, 0, 0}, {0.5f, 0, 0, 0}, {1.0f, 0, 0, 0}, {1.5f, 0, 0, 0}};
        RefCountedBatchData* data = VZ_NEW(RefCountedBatchData, kMemGfxDevice)(kMemGfxDevice, 4, 16, offsets, false);
        // Adds the test's own reference, so the data outlives the batch and the release can be
        // checked afterwards.
        data->Retain();
        const PerDraw perDraw = Cell(0, 1, 1, 0);
        GfxSRPBatch batch;
        batch.drawCount = 1;
        batch.perDrawSize = sizeof(PerDraw);
        batch.items = Items(1);
        batch.items[0].flags = kGfxSRPItemNewGeometry | kGfxSRPItemObjectBindings;
        batch.items[0].objectBuffer = Tint(1, 1, 1);
        batch.items[0].rangeCount = 1;
        batch.instanceData = &data;
        batch.ranges = &m_Range;
        batch.geometry = &m_Geometry;
        batch.perDrawData = reinterpret_cast<const uint8_t*>(&perDraw);
        batch.objectBinding = m_Bindings[0];
        batch.perDrawBinding = m_Bindings[1];
        batch.instanceBinding = m_Bindings[2];
        auto& drawArrays = CountGLCalls<struct InstancedDrawArraysTag>(Api().glDrawArraysInstanced);
        Clear(0, 0, 0);
        m_Device->DrawSRPBatch(batch);
        const Image drawn = Read();
        for (int32_t cell = 0; cell < 4; ++cell)
            ExpectPixel(drawn, cell * 4 + 2, 2, 255, 255, 0);
        ExpectPixel(drawn, 2, 6, 0, 0, 0);
        ASSERT_EQ(2u, drawArrays.Count());
        EXPECT_EQ(2, std::get<3>(drawArrays.s_Calls[0]));
        EXPECT_EQ(2, std::get<3>(drawArrays.s_Calls[1]));
        // The batch dropped one of the two references.
        EXPECT_TRUE(data->Release());
    }
}

// Immediate drawing through the script calls, into a dynamic buffer over device buffers.

namespace
{
// The pixel centre (x, y) of the target in clip space.
float Centre(int32_t pixel)
{
    // Pixel 0 gives -1 + 1/16 = -0.9375 and pixel 15 gives -1 + 31/16 = 0.9375.
    return -1.0f + (2.0f * float(pixel) + 1.0f) / float(kSize);
}

class GfxDeviceGLESImmediateTest : public GfxDeviceGLESDrawTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESDrawTest::SetUp();
        // The dynamic buffer made by this factory is the one that records draws and released
        // batches; VBO() depends on it when it casts to TestDynamicVBO.
        SetDynamicVBOFactory(CreateDeviceBufferDynamicVBO);
        // Until materials apply passes: the program is set and the pass's channels (position and
        // colour) given as Material.SetPass leaves them.
        SetScriptPassChannels(0x9);
        // Points the script calls at the fixture's device, where the program, the layout and the
        // neutral state have already been set.
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        SetScriptPassChannels(-1);
        // The buffers of the dynamic VBO belong to the device and have to go before the base
        // TearDown takes it away. The device can be null if the setup failed.
        if (m_Device != nullptr)
            VBO().ReleaseBuffers();
        SetDynamicVBOFactory(nullptr);
        GfxDeviceGLESDrawTest::TearDown();
    }
    TestDynamicVBO& VBO() { return *static_cast<TestDynamicVBO*>(m_Device->GetDynamicVBO()); }

    // 1000 triangles, each around one pixel centre (pixel t % 256) and no other, coloured by its
    // number.
    static void DrawThousandTriangles()
    {
        // A pixel is 2/16 wide in clip space, so half is half a pixel. The legs of the triangle
        // are 2.5 halves long from the pixel's lower-left corner. Its own centre lies at (1, 1),
        // sum 2, inside; the next one at (3, 1), sum 4, outside.
        const float half = 1.0f / float(kSize), reach = 1.5f * half;
        GL_Begin(4);
        for (int32_t t = 0; t < 1000; ++t)
        {
            const int32_t pixel = t % (kSize * kSize);
            const float x = Centre(pixel % kSize), y = Centre(pixel / kSize);
            GfxDevice* device = GetGfxDevice();
            // Red holds the low byte of the number and green the rest, so a pixel names its
            // triangle: 999 is 3 * 256 + 231 and reads back as (231, 3, 0).
            device->ImmediateColor(float(t & 0xFF) / 255.0f, float(t >> 8) / 255.0f, 0.0f, 1.0f);
            GL_Vertex3(x - half, y - half, 0.0f);
            GL_Vertex3(x - half, y + reach, 0.0f);
            GL_Vertex3(x + reach, y - half, 0.0f);
        }
        GL_End();
    }
    // Pixel p shows the last triangle drawn around it.
    static void ExpectThousandTriangles(const Image& image)
    {
        int32_t wrong = 0;
        // Stops after five failures, so a wholly wrong image doesn't flood the log.
        for (int32_t p = 0; p < kSize * kSize && wrong < 5; ++p)
        {
            // Pixel p is drawn by triangles p, p + 256, p + 512 and, if that is below 1000, p +
            // 768. Pixel 10 ends with 778, pixel 240 with 752, since 1008 does not exist.
            const int32_t last = 768 + p < 1000 ? 768 + p : 512 + p;
            const uint8_t* pixel = Pixel(image, p % kSize, p / kSize);
            if (pixel[0] != (last & 0xFF) || pixel[1] != (last >> 8) || pixel[2] != 0)
            {
                ADD_FAILURE() << "pixel " << p << ": " << Describe(pixel) << ", expected triangle " << last;
                ++wrong;
            }
        }
    }
};
}

TEST_F(GfxDeviceGLESImmediateTest, ThreeVerticesBetweenBeginAndEndDrawOneTriangle)
{
    Clear(0, 0, 0);
    const uint64_t before = m_Device->GetFrameStats().counters.drawCalls;
    // Mode 4 takes three vertices a triangle. No colour is given, and the white result shows that
    // a batch starts out white. The texture coordinate isn't among the pass's channels.
    GL_Begin(4);
    GL_TexCoord3(0.5f, 0.5f, 0.0f);
    GL_Vertex3(-1, -1, 0);
    GL_Vertex3(-1, 1, 0);
    GL_Vertex3(1, -1, 0);
    GL_End();
    const Image image = Read();
    ExpectPixel(image, 2, 2, 255, 255, 255);
    ExpectPixel(image, 13, 13, 0, 0, 0);
    EXPECT_EQ(std::vector<uint32_t>{3}, VBO().m_Draws);
    EXPECT_EQ(before + 1, m_Device->GetFrameStats().counters.drawCalls);

    // Without a program for the vertex stage the batch is consumed and nothing is drawn.
    m_Device->SetShadersThreadable(
        std::array<GpuProgram*, 6>{}.data(), std::array<const GpuProgramParameters*, 6>{}.data(), std::array<const uint8_t*, 6>{}.data());
    Clear(0, 0, 0);
    ScopedLogCapture log;
    GL_Begin(4);
    for (int i = 0; i < 3; ++i)
        GL_Vertex3(float(i) - 1.0f, 1.0f - float(i), 0.0f);
    GL_End();
    ExpectPixel(Read(), 2, 2, 0, 0, 0);
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("GL.End requires material.SetPass before!", log.GetEntries()[0].message);
    // Both batches were released, but only the first was drawn: a refused batch must still give up
    // its vertices, or they would leak into the next one.
    EXPECT_EQ(2u, VBO().m_Released.size());
    EXPECT_EQ(1u, VBO().m_Draws.size());
}

TEST_F(GfxDeviceGLESImmediateTest, AThousandTrianglesDrawInChunksOf768AndCoverTheirPixels)
{
    Clear(0, 0, 0);
    const uint64_t before = m_Device->GetFrameStats().counters.drawCalls;
    DrawThousandTriangles();
    ExpectThousandTriangles(Read());
    // 3000 vertices are 3 * 768 + 696. Because 768 is a multiple of 3, no triangle is cut by a
    // chunk boundary.
    EXPECT_EQ((std::vector<uint32_t>{768, 768, 768, 696}), VBO().m_Draws);
    EXPECT_EQ(before + 4, m_Device->GetFrameStats().counters.drawCalls);
}

TEST_F(GfxDeviceGLESImmediateTest, AStripOf769VerticesGoesOnInTheSecondChunk)
{
    // Vertices 1 to 767 at one corner make only empty triangles; 767, 768 and 769 make the
    // lower-left triangle, which only the second chunk draws.
    Clear(0, 0, 0);
    GL_Begin(5);
    for (int i = 1; i <= 767; ++i)
        GL_Vertex3(-1, -1, 0);
    GL_Vertex3(-1, 1, 0);
    GL_Vertex3(1, -1, 0);
    GL_End();
    const Image image = Read();
    ExpectPixel(image, 2, 2, 255, 255, 255);
    ExpectPixel(image, 13, 13, 0, 0, 0);
    // The second chunk repeats the last two vertices of the first and adds the new one, 3 in all.
    // The first chunk holds 766 triangles, an even number, so the winding of the strip carries on
    // unchanged.
    EXPECT_EQ((std::vector<uint32_t>{768, 3}), VBO().m_Draws);
}

TEST_F(GfxDeviceGLESImmediateTest, TheSameFramesReadBackIdenticalDirectAndOnTheRenderThread)
{
    Clear(0, 0, 0);
    DrawThousandTriangles();
    // This batch is white although the last triangle set another colour, so GL_Begin starts from
    // white again. Its vertices run counter-clockwise, which the fixture's disabled culling lets
    // through.
    GL_Begin(5);
    GL_Vertex3(-1, 1, 0);
    GL_Vertex3(-1, 0, 0);
    GL_Vertex3(0, 1, 0);
    GL_End();
    // The second batch covers the upper-left corner; elsewhere the triangles show.
    const Image direct = Read();
    ExpectPixel(direct, 1, 14, 255, 255, 255);
    // Pixel 1 * 16 + 14 = 30 was last drawn by triangle 798, which is 3 * 256 + 30.
    ExpectPixel(direct, 14, 1, 30, 3, 0);

    // Threading mode 2: the script calls record into the client, the render thread draws.
    VBO().m_Draws.clear();
    SetActiveGfxThreadingMode(kGfxThreadingModeThreaded);
    GfxDeviceClient* client = VZ_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, 0, GfxDeviceClient::kMainStreamSize);
    // The client and its worker both get the real device before the thread starts. From then on
    // the test has to go through the client, and so the fixture's Clear, SetColor and Read, which
    // use the real device, aren't called here.
    client->AttachRealDevice(m_Device);
    client->GetWorker()->SetRealDevice(m_Device);
    client->GetWorker()->StartThread();
    SetGfxDevice(client);
    // The client is given the viewport, _Color and the program itself, to match what the fixture
    // had set on the real device.
    client->SetViewport(RectInt{0, 0, kSize, kSize});
    ShaderPropertySheet sheet;
    sheet.SetVector(FastPropertyName("_Color").index, Vector4f(1.0f, 1.0f, 1.0f, 1.0f), 0);
    client->SetShaderPropertiesCopied(sheet);
    GpuProgram* programs[6] = {nullptr, m_Program.get(), nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* parameters[6] = {nullptr, &Parameters(), nullptr, nullptr, nullptr, nullptr};
    client->SetShadersMainThread(programs, parameters);
    client->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0, 0, 0, 1.0f}, 1.0f, 0);
    DrawThousandTriangles();
    GL_Begin(5);
    GL_Vertex3(-1, 1, 0);
    GL_Vertex3(-1, 0, 0);
    GL_Vertex3(0, 1, 0);
    GL_End();
    Image threaded(size_t(kSize) * kSize * 4, 0xCD);
    EXPECT_TRUE(client->ReadPixels(0, 0, kSize, kSize, threaded.data(), kFormatRGBA8_UNorm));
    client->FinishRendering();
    // The script calls are turned back to the real device before the client goes away. The worker
    // is stopped before the client is destroyed.
    SetGfxDevice(m_Device);
    client->StopWorkerAndTakeDevice();
    SetRealGfxDevice(nullptr);
    client->Destroy();
    SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
    // Hands the real device back to this thread, which goes on to use it in TearDown.
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
    // Read only after the worker has stopped, so the list can't change meanwhile. The chunks match
    // the direct run, with the strip's 3 vertices at the end.
    EXPECT_EQ((std::vector<uint32_t>{768, 768, 768, 696, 3}), VBO().m_Draws);
    EXPECT_TRUE(direct == threaded);
}
