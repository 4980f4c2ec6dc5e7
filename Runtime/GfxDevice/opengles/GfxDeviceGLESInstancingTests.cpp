/*
 * Draws 2500 small quads through the instancing batcher on an OpenGL ES 3 device and checks every
 * pixel against a computed colour. The fixture builds one shared quad, plus a property sheet per
 * node holding that node's colour and offset. One path hands all nodes to the batcher; the other
 * loops over the same sheets with a plain program and one draw each. Both clear first and read the
 * whole target back, so their images can be compared byte for byte. The instanced path runs again
 * through a threaded client, which takes over the device until it is stopped.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/InstancingTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Per-instance colour and offset from the "VuzadInstancing" buffer, indexed from the draw's base
// instance; the array size token is replaced per instance count.
constexpr char kInstancedQuadProgram[] = R"(#version 300 es
#ifndef VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE
#define VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE 2
#endif
#ifdef VERTEX
struct InstanceData
{
    highp vec4 _Color;
    highp vec4 _Offset;
};
layout(std140) uniform VuzadInstancing
{
    InstanceData vuzad_Instances[VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE];
};
uniform highp float vuzad_BaseInstanceID;
in highp vec4 in_POSITION0;
out highp vec4 vs_COLOR0;
void main()
{
    int instance = gl_InstanceID + int(vuzad_BaseInstanceID);
    gl_Position = vec4(in_POSITION0.xy + vuzad_Instances[instance]._Offset.xy, 0.0, 1.0);
    vs_COLOR0 = vuzad_Instances[instance]._Color;
}
#endif
#ifdef FRAGMENT
precision highp float;
in highp vec4 vs_COLOR0;
layout(location = 0) out highp vec4 SV_Target0;
void main() { SV_Target0 = vs_COLOR0; }
#endif
)";

// The same quad with its colour and offset as plain uniforms, drawn once per quad.
constexpr char kPlainQuadProgram[] = R"(#version 300 es
#ifdef VERTEX
uniform highp vec4 _Color;
uniform highp vec4 _Offset;
in highp vec4 in_POSITION0;
out highp vec4 vs_COLOR0;
void main()
{
    gl_Position = vec4(in_POSITION0.xy + _Offset.xy, 0.0, 1.0);
    vs_COLOR0 = _Color;
}
#endif
#ifdef FRAGMENT
precision highp float;
in highp vec4 vs_COLOR0;
layout(location = 0) out highp vec4 SV_Target0;
void main() { SV_Target0 = vs_COLOR0; }
#endif
)";

// The grid of 50 x 50 quads spans clip space, 2 units wide, so a quad's side is 0.04, exactly 2 of
// the 100 pixels. Changing one constant without the others breaks the 2 x 2 pixel mapping that
// ExpectQuads relies on.
constexpr int32_t kSize = 100;
constexpr int32_t kGrid = 50;
constexpr int32_t kQuads = kGrid * kGrid;
constexpr float kQuadSide = 2.0f / kGrid;

using Image = std::vector<uint8_t>;

// Red encodes the column and green the row, in steps of 5 up to 245, so no two quads share a
// colour and a misplaced instance shows. Quad 2047 is column 47, row 40: red 235, green 200, blue
// 219.
uint8_t Red(int32_t i)
{
    return uint8_t((i % kGrid) * 5);
}
uint8_t Green(int32_t i)
{
    return uint8_t((i / kGrid) * 5);
}
uint8_t Blue(int32_t i)
{
    return uint8_t((i * 37) % 256);
}

bool CreateLargeBackBuffer(GfxDeviceGLES& device)
{
    return CreateHeadlessBackBufferGLES(device, kSize, kSize);
}

// The batcher's geometry callback: the argument is the fixture's m_Quad, copied out unchanged for
// whichever node is asked about, so nodes differ only by their property sheets.
bool SetupQuad(const InstancedRenderNodes&, uint32_t, void* argument, uint32_t, InstancedGeometry& out)
{
    out = *static_cast<const InstancedGeometry*>(argument);
    return true;
}

class GfxDeviceGLESInstancingTest : public GfxDeviceGLESFactoryTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESFactoryTest::SetUp();
        GLESContextHooks hooks = GetGLESContextHooks();
        // The hook has to be in place before Create, which makes the back buffer; ExpectQuads and
        // Read index a target of kSize x kSize.
        hooks.createBackBuffer = &CreateLargeBackBuffer;
        SetGLESContextHooks(&hooks);
        m_Device = Create(kGfxRendererOpenGLES3x);
        ASSERT_NE(nullptr, m_Device);
        InitializeJobSystem();
        InitializeInstancingSupport(GetGraphicsCaps(), kGfxRendererOpenGLES3x);
        ASSERT_TRUE(IsConstantBufferInstancingPadded());

        m_Instanced = std::make_unique<GlslGpuProgramGLES>(*m_Device, kInstancedQuadProgram, std::strlen(kInstancedQuadProgram), m_InstancedOutput);
        m_Plain = std::make_unique<GlslGpuProgramGLES>(*m_Device, kPlainQuadProgram, std::strlen(kPlainQuadProgram), m_PlainOutput);
        ASSERT_TRUE(m_Instanced->HasVariants() && m_Plain->HasVariants());

        VertexChannelsInfo layout;
        // Channel 0 is three floats at offset 0 of stream 0, hence the stride of 12 below.
        layout.channels[0] = {0, 0, 0, 3};
        m_Quad.declaration = m_Device->GetVertexDeclaration(layout);
        // The quad's lower-left corner is the origin, so _Offset is directly where that corner
        // lands. The two triangles share the edge 1-2 and wind the same way.
        const float vertices[12] = {0, 0, 0, kQuadSide, 0, 0, 0, kQuadSide, 0, kQuadSide, kQuadSide, 0};
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        m_Quad.vertexBuffers[0] = MakeBuffer(vertices, sizeof(vertices), 12, kGfxBufferTargetVertex);
        m_Quad.strides[0] = 12;
        m_Quad.streamCount = 1;
        m_Quad.indexBuffer = MakeBuffer(indices, sizeof(indices), 2, kGfxBufferTargetIndex);
        m_Quad.range.indexCount = 6;
        m_Quad.range.vertexCount = 4;

        m_Nodes.nodes.resize(kQuads);
        // The nodes keep raw pointers into this array, so it must neither move nor be freed while
        // they are drawn.
        m_Sheets = std::make_unique<ShaderPropertySheet[]>(kQuads);
        for (int32_t i = 0; i < kQuads; ++i)
        {
            ShaderPropertySheet& sheet = m_Sheets[i];
            sheet.SetVector(FastPropertyName("_Color").index, Vector4f(Red(i) / 255.0f, Green(i) / 255.0f, Blue(i) / 255.0f, 1.0f), 0);
            // Row 0 is at the bottom. Quad 51 (column 1, row 1) gets the offset (-0.96, -0.96) and
            // so covers pixels 2 and 3 in both directions.
            sheet.SetVector(FastPropertyName("_Offset").index, Vector4f(-1.0f + (i % kGrid) * kQuadSide, -1.0f + (i / kGrid) * kQuadSide, 0, 0), 0);
            // Hashed once both vectors are set, so that the hash covers them.
            sheet.ComputeHash();
            m_Nodes.nodes[i].custom = &sheet;
        }
        m_Entries = m_Nodes.Entries();
    }
    void TearDown() override
    {
        // SetUp can stop at its first assertion with no device, and TearDown still runs. Buffers
        // and programs belong to the device and go before it is destroyed.
        if (m_Device != nullptr)
        {
            m_Device->DeleteBuffer(m_Quad.vertexBuffers[0]);
            m_Device->DeleteBuffer(m_Quad.indexBuffer);
            m_Instanced.reset();
            m_Plain.reset();
            m_Device->Destroy();
        }
        StopJobSystemWorkers();
        ShutdownJobSystem();
        SetInstancingLimits(0, 0, 0xFFFFFFFFu);
        GfxDeviceGLESFactoryTest::TearDown();
    }

    // The caller owns the buffer; TearDown deletes the two made here.
    GfxBuffer* MakeBuffer(const void* data, uint32_t size, uint32_t stride, uint32_t usage)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.stride = stride;
        desc.usage = usage;
        GfxBuffer* buffer = m_Device->CreateBuffer(desc);
        m_Device->InitializeBuffer(buffer, data, 0);
        return buffer;
    }

    // The state of every draw: the whole target, no culling, no depth test.
    void Prepare(GfxDevice& device)
    {
        SetTestDrawStatesGLES(device, RectInt{0, 0, kSize, kSize});
        device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0, 0, 0, 1}, 1.0f, 0);
    }
    void SetProgram(GfxDevice& device, GlslGpuProgramGLES& program, const GpuProgramCreateOutput& output)
    {
        GpuProgram* programs[6] = {nullptr, &program, nullptr, nullptr, nullptr, nullptr};
        const GpuProgramParameters* parameters[6] = {nullptr, output.GetParameters(), nullptr, nullptr, nullptr, nullptr};
        // The client takes the parameters as they are. The device itself wants the values already
        // packed, here from an empty sheet; the plain program's real colour and offset follow with
        // each draw. The packed bytes die when this method returns.
        if (&device != m_Device)
        {
            device.SetShadersMainThread(programs, parameters);
            return;
        }
        dynamic_array<uint8_t> packed;
        output.GetParameters()->PrepareValues(ShaderPropertySheet(), packed);
        const uint8_t* buffers[6] = {nullptr, packed.data(), nullptr, nullptr, nullptr, nullptr};
        m_Device->SetShadersThreadable(programs, parameters, buffers);
    }
    Image Read(GfxDevice& device)
    {
        // The 0xCD fill keeps pixels that were never written from passing for the black clear.
        Image pixels(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(device.ReadPixels(0, 0, kSize, kSize, pixels.data(), kFormatRGBA8_UNorm));
        return pixels;
    }

    Image DrawInstanced(GfxDevice& device)
    {
        Prepare(device);
        SetProgram(device, *m_Instanced, m_InstancedOutput);
        InstancingProps props;
        const GpuProgramParameters* stages[6] = {nullptr, m_InstancedOutput.GetParameters(), nullptr, nullptr, nullptr, nullptr};
        props.Initialize(stages);
        EXPECT_TRUE(props.IsConstantBufferMode());
        // An instance is two vec4, 32 bytes, and 16 bytes of the buffer are held back. A
        // 65536-byte limit gives 65520 / 32 = 2047 whole instances, the size of the first chunk.
        EXPECT_EQ(uint32_t(GetInstancingMaxConstantBufferSize() - 16) / 32, props.GetMaxInstances());
        dynamic_array<JobFence> fences(kMemTempAlloc);
        InstancingBatcher::RenderNodes(device, props, m_Nodes, m_Entries.data(), kQuads, &m_Quad, &SetupQuad, fences);
        Image image = Read(device);
        // Waits for the jobs behind the fences before the list goes out of scope and the caller
        // moves on.
        CompleteJobFences(fences.data(), int32_t(fences.size()));
        return image;
    }
    Image DrawOneByOne(GfxDevice& device)
    {
        Prepare(device);
        SetProgram(device, *m_Plain, m_PlainOutput);
        for (int32_t i = 0; i < kQuads; ++i)
        {
            // Must precede its draw: it supplies this quad's _Color and _Offset to the program set
            // above.
            device.SetShaderPropertiesCopied(m_Sheets[i]);
            device.DrawBuffersStereoAware(m_Quad.indexBuffer, 2, m_Quad.vertexBuffers, m_Quad.strides, 1, &m_Quad.range, 1, m_Quad.declaration);
        }
        return Read(device);
    }
    // Every quad covers 2 x 2 pixels of its own colour.
    static void ExpectQuads(const Image& image)
    {
        int32_t wrong = 0;
        for (int32_t i = 0; i < kQuads && wrong < 5; ++i)
            for (int32_t corner = 0; corner < 4; ++corner)
            {
                // Bit 0 of the corner steps in x, bit 1 in y: corner 3 of quad 51 is pixel (3, 3),
                // at byte 1212 of the image.
                const int32_t x = (i % kGrid) * 2 + (corner & 1), y = (i / kGrid) * 2 + (corner >> 1);
                const uint8_t* pixel = image.data() + (size_t(y) * kSize + x) * 4;
                if (pixel[0] != Red(i) || pixel[1] != Green(i) || pixel[2] != Blue(i) || pixel[3] != 255)
                {
                    ADD_FAILURE() << "quad " << i << " at " << x << ", " << y << ": " << int(pixel[0]) << "," << int(pixel[1]) << ","
                                  << int(pixel[2]);
                    ++wrong;
                    // One report per quad is enough, and the outer loop gives up after five wrong
                    // quads so that a broken draw doesn't flood the log.
                    break;
                }
            }
    }

    GfxDeviceGLES* m_Device = nullptr;
    // Filled by the program constructors in SetUp and read by SetProgram and DrawInstanced for the
    // parameter layout.
    GpuProgramCreateOutput m_InstancedOutput, m_PlainOutput;
    std::unique_ptr<GlslGpuProgramGLES> m_Instanced, m_Plain;
    InstancedGeometry m_Quad;
    TestRenderNodes m_Nodes;
    std::unique_ptr<ShaderPropertySheet[]> m_Sheets;
    std::vector<InstancedBatchEntry> m_Entries;
};
}

TEST_F(GfxDeviceGLESInstancingTest, InstancedQuadsMatchTheQuadsDrawnOneByOneDirectAndOnTheRenderThread)
{
    // The counter keeps running across draws, so each path is measured as a difference: 2 draws
    // for the instanced quads, 2500 for the single ones.
    const uint64_t instancedBefore = m_Device->GetFrameStats().counters.drawCalls;
    const Image instanced = DrawInstanced(*m_Device);
    ExpectQuads(instanced);
    EXPECT_EQ(2u, m_Device->GetFrameStats().counters.drawCalls - instancedBefore) << "chunks of 2047 and 453 quads";
    const uint64_t drawsBefore = m_Device->GetFrameStats().counters.drawCalls;
    const Image oneByOne = DrawOneByOne(*m_Device);
    ExpectQuads(oneByOne);
    EXPECT_TRUE(instanced == oneByOne);
    EXPECT_EQ(uint64_t(kQuads), m_Device->GetFrameStats().counters.drawCalls - drawsBefore);

    // Threading mode 2: recorded here, replayed by the render thread that owns the context.
    GfxDeviceClient* client = StartThreadedClientGLES(m_Device);
    const Image threaded = DrawInstanced(*client);
    // Stopped before TearDown, which calls m_Device directly again. Matching the instanced image
    // is enough here, since ExpectQuads has already checked that one.
    StopThreadedClientGLES(client);
    EXPECT_TRUE(instanced == threaded);
}
