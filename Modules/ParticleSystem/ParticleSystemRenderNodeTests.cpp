// Mesh particles drawn on the OpenGL ES device (llvmpipe, OpenGL ES 3.2 level): the same five
// particles over two meshes, copied into the vertex buffer and drawn by GPU instancing with a
// program that reads the instance records from the instance buffer, give the same pixels.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemRenderNode.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Mesh copies: world-space particle vertices in their colour.
constexpr char kMeshCopiesProgram[] = R"(#version 300 es
#ifdef VERTEX
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
in mediump vec4 in_COLOR0;
out mediump vec4 vs_COLOR0;
void main()
{
    gl_Position = vuzad_MatrixVP * in_POSITION0;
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

// Instances: the mesh vertex placed by the instance's 56-byte record (three axis columns, the
// translation, the colour), found by instance number from the draw's base instance.
constexpr char kMeshInstancesProgram[] = R"(#version 310 es
#ifdef VERTEX
uniform highp mat4 vuzad_MatrixVP;
uniform highp float vuzad_BaseInstanceID;
layout(std430, binding = 0) readonly buffer vuzad_ParticleInstanceData { highp uint words[]; };
in highp vec4 in_POSITION0;
out mediump vec4 vs_COLOR0;
highp vec3 Column(int record, int column)
{
    int w = record + 3 * column;
    return uintBitsToFloat(uvec3(words[w], words[w + 1], words[w + 2]));
}
void main()
{
    int record = (gl_InstanceID + int(vuzad_BaseInstanceID)) * 14;
    highp vec3 world = Column(record, 3) + Column(record, 0) * in_POSITION0.x + Column(record, 1) * in_POSITION0.y + Column(record, 2) * in_POSITION0.z;
    gl_Position = vuzad_MatrixVP * vec4(world, 1.0);
    vs_COLOR0 = unpackUnorm4x8(words[record + 12]);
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

// One constant sizes the back buffer, the viewport and the readback, because the test finds a
// pixel as row x 64 + column and that holds only while all three agree.
constexpr int32_t kMeshTargetSide = 64;

// Gives a test its own OpenGL ES device with a headless back buffer and puts the previous device
// back afterwards. Whatever a test makes goes through m_Objects or m_Programs, so that TearDown
// can release it while the device still exists.
class ParticleMeshGLESTest : public SceneGraphTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetTestGLContext());
        TestContextHooks::Install();
        TestContextHooks::s_API = 0; // the highest level: storage blocks and compute buffers
        GLESContextHooks hooks = GetGLESContextHooks();
        hooks.createBackBuffer = [](GfxDeviceGLES& device) { return CreateHeadlessBackBufferGLES(device, kMeshTargetSide, kMeshTargetSide); };
        SetGLESContextHooks(&hooks);
        if (!JobSystemExists())
            InitializeJobSystem();
        // Remembered before the new device becomes current, so that TearDown can hand it back.
        m_Previous = GetGfxDevice();
        m_Device = static_cast<GfxDeviceGLES*>(GfxDeviceCreateGLES(kGfxRendererOpenGLES3x));
        ASSERT_NE(nullptr, m_Device);
        SetGfxDevice(m_Device);
        // Sampled before Create, so that TearDown destroys the manager only if there was none at
        // this point.
        m_OwnsBufferManager = GetRenderBufferManagerPtr() == nullptr;
        RenderBufferManager::Create();
    }
    void TearDown() override
    {
        // The order matters: components and objects go first, then the frame geometry buffers and
        // the programs, which were built against m_Device, and only then the device itself.
        SceneGraphTest::TearDown();
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        ReleaseFrameGeometryBuffers();
        if (m_OwnsBufferManager)
            RenderBufferManager::Destroy();
        m_Programs.clear();
        // googletest runs TearDown even after a fatal failure in SetUp, so the device may never
        // have been made.
        if (m_Device != nullptr)
            m_Device->Destroy();
        SetGfxDevice(m_Previous);
        TestContextHooks::Remove();
    }

    // A readable one-sub-mesh mesh of the positions and triangles.
    Mesh& NewMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& triangles)
    {
        // The mesh enters m_Objects at once, so it is destroyed in TearDown even if a later
        // expectation fails.
        Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        m_Objects.push_back(mesh);
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        mesh->SetSubMeshCount(1, false);
        EXPECT_TRUE(mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTopologyTriangles, true, 0));
        return *mesh;
    }

    // A program compiled on the device's own thread, with its parameters.
    struct Program
    {
        // Program and output stay together because Draw takes the parameters from the output for
        // as long as the program is used.
        std::unique_ptr<GlslGpuProgramGLES> program;
        GpuProgramCreateOutput output;
    };
    Program& MakeProgram(const char* source)
    {
        // Each entry is held by pointer, so a reference returned earlier stays valid when a second
        // call makes the vector grow.
        m_Programs.push_back(std::make_unique<Program>());
        Program& made = *m_Programs.back();
        made.program = std::make_unique<GlslGpuProgramGLES>(*m_Device, source, std::strlen(source), made.output);
        EXPECT_TRUE(made.program->HasVariants());
        return made;
    }

    // Clears, draws the renderer's scheduled node with the program and reads the pixels back, all
    // through the current device (the threaded client when one runs).
    std::vector<uint8_t> Draw(ParticleSystemRenderer& renderer, Program& made)
    {
        GfxDevice& device = *GetGfxDevice();
        device.SetViewport(RectInt{0, 0, kMeshTargetSide, kMeshTargetSide});
        // With culling off and a depth test that passes everything, neither winding nor depth can
        // hide a particle; a difference in pixels then comes from geometry or colour.
        RasterStateDesc noCulling;
        noCulling.cullMode = 0;
        device.SetRasterState(device.CreateRasterState(noCulling));
        DepthStateDesc always;
        always.depthWrite = 0;
        always.depthFunc = 8;
        device.SetDepthState(device.CreateDepthState(always));
        // Identity view and projection make world positions serve as clip coordinates, which the
        // test relies on when it turns a particle position into a pixel.
        device.SetViewMatrix(kMatrix4x4Identity);
        device.SetProjectionMatrix(kMatrix4x4Identity);
        device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // The arrays run in parallel: slot 1 holds the program, its parameters and its packed
        // values, and the other five slots stay empty.
        GpuProgram* programs[6] = {nullptr, made.program.get(), nullptr, nullptr, nullptr, nullptr};
        const GpuProgramParameters* parameters[6] = {nullptr, made.output.GetParameters(), nullptr, nullptr, nullptr, nullptr};
        ShaderPropertySheet sheet;
        dynamic_array<uint8_t> packed;
        made.output.GetParameters()->PrepareValues(sheet, packed);
        const uint8_t* values[6] = {nullptr, packed.data(), nullptr, nullptr, nullptr, nullptr};
        // The real device is given the packed values directly. When the threaded client is
        // current, the call passes programs and parameters only.
        if (&device == m_Device)
            m_Device->SetShadersThreadable(programs, parameters, values);
        else
            device.SetShadersMainThread(programs, parameters);

        // The node is built by hand and the draw callback is called directly, without a render
        // queue. Data and node are locals that live until after the readback.
        ParticleNodeData data;
        data.draw = renderer.GetDrawData();
        data.renderMode = kParticleRenderMesh;
        RenderNode node{};
        node.customData = &data;
        GetParticleNodeDraw(true, kParticleMaskNone)(&node, 0, 0, 0);
        // The fill differs from the cleared black and from the particle colours, so a readback
        // that writes nothing cannot pass for a drawn frame. The size is 64 x 64 x 4 = 16384
        // bytes.
        std::vector<uint8_t> pixels(size_t(kMeshTargetSide) * kMeshTargetSide * 4, 0xCD);
        EXPECT_TRUE(device.ReadPixels(0, 0, kMeshTargetSide, kMeshTargetSide, pixels.data(), kFormatRGBA8_UNorm));
        return pixels;
    }

    GfxDevice* m_Previous = nullptr;
    GfxDeviceGLES* m_Device = nullptr;
    bool m_OwnsBufferManager = false;
    // Destroyed in the order of insertion, so a user has to be pushed before what it uses.
    std::vector<Object*> m_Objects;
    std::vector<std::unique_ptr<Program>> m_Programs;
};

TEST_F(ParticleMeshGLESTest, CopiedAndInstancedMeshParticlesGiveTheSamePixels)
{
    // A shader whose pass has an instancing variant, for the renderer's instancing choice.
    Shader* shader = static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault));
    ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
    SubShader* subShader = new SubShader();
    ShaderPass* pass = new ShaderPass(kShaderPassNormal);
    // CanUseGPUInstancing looks for this flag on the passes of the active sub-shader; without it
    // the instanced runs would fall back to mesh copies.
    pass->m_HasInstancingVariant = true;
    subShader->AddPass(pass);
    impl->subShaders.push_back(subShader);
    impl->subShaderPassCounts = {1};
    shader->SetShaderImpl(impl);
    Material* material = Material::CreateMaterial(shader, 0);
    // The material is pushed before its shader so that it is destroyed first.
    m_Objects.push_back(material);
    m_Objects.push_back(shader);

    GameObject& object = NewGameObject("Shapes");
    ParticleSystemRenderer& renderer = AddComponent<ParticleSystemRenderer>(object);
    renderer.SetMaterial(material->GetInstanceID(), 0);
    ParticleRendererSettings& settings = renderer.GetSettings();
    settings.renderMode = kParticleRenderMesh;
    settings.renderAlignment = kParticleAlignWorld;
    // A square and a triangle pointing up: a draw of the wrong mesh or record shows.
    renderer.SetMesh(0, &NewMesh({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}}, {0, 1, 2, 0, 2, 3}));
    renderer.SetMesh(1, &NewMesh({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.0f, 0.5f, 0}}, {0, 1, 2}));
    // SetMesh stores only the reference. The geometry code works from the cached meshes, which
    // this call fills.
    renderer.RebuildMeshCache();
    ParticleSystem& system = AddComponent<ParticleSystem>(object);
    ParticleSystemParticles& p = system.GetParticles();
    // The loop below writes eight entries although five particles live, so room is reserved first.
    // The mesh index array has to be enabled before it is written.
    p.Reserve(32);
    p.Resize(5);
    p.EnableMeshIndex();
    const int32_t meshOf[8] = {1, 0, 1, 0, 0, 0, 0, 0};
    const float x[8] = {-0.6f, -0.2f, 0.2f, 0.6f, 0.0f, 0, 0, 0};
    const float y[8] = {0.5f, 0.5f, -0.1f, -0.1f, -0.6f, 0, 0, 0};
    // The lowest byte is red and the highest is alpha, so the five are red, green, blue, yellow
    // and magenta, all opaque. Each channel is 0 or 255, which leaves no room for rounding
    // differences.
    const uint32_t colours[8] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu, 0xFFFF00FFu, 0, 0, 0};
    for (size_t i = 0; i < 8; ++i)
    {
        p.m_Position[0][i] = x[i];
        p.m_Position[1][i] = y[i];
        p.m_Position[2][i] = 0.5f;
        for (int c = 0; c < 3; ++c)
            p.m_Velocity[c][i] = p.m_AnimatedVelocity[c][i] = 0.0f;
        p.m_Rotation[2][i] = 0.0f;
        // Clip space spans 2 units over 64 pixels, so 0.25 units are 8 pixels, less than the 0.4
        // units between neighbours in a row.
        p.m_StartSize[0][i] = 0.25f;
        p.m_AgePercent[i] = 10.0f;
        p.m_RandomSeed[i] = uint32_t(i);
        p.m_StartColor[i] = colours[i];
        p.m_MeshIndex[i] = meshOf[i];
    }

    ParticleCullContext context;
    context.cullingMatrix.SetIdentity();
    context.worldToCamera.SetIdentity();
    context.cameraRotation = Quaternionf(0, 0, 0, 1);
    context.orthographic = true;
    context.projectionWidth = 100.0f;
    BaseRenderer* list[] = {&renderer};
    const auto render = [&](bool instanced, Program& program) {
        settings.enableGPUInstancing = instanced;
        // A nonzero hash makes BuildVertexLayout return early, so it is cleared to have the layout
        // rebuilt for the changed instancing choice.
        settings.layoutHash = 0;
        ScheduleParticleGeometryJobs(list, 1, context);
        // Proves that the intended path was taken; otherwise the comparison below could match
        // copies with copies.
        EXPECT_EQ(instanced ? 1 : 0, renderer.GetDrawData().meshInfo.instanced);
        return Draw(renderer, program);
    };
    // Both programs are compiled while the real device is current, before the threaded client
    // starts.
    Program& copies = MakeProgram(kMeshCopiesProgram);
    Program& instances = MakeProgram(kMeshInstancesProgram);
    const std::vector<uint8_t> copied = render(false, copies);
    // The first instanced frame behind the threaded client, into a new instance buffer: the upload
    // and the draw are recorded here and replayed by the render thread that owns the context.
    GfxDeviceClient* client = StartThreadedClientGLES(m_Device);
    // Draw and the geometry code ask for the current device, so switching it sends the whole frame
    // through the client. The real device is made current again before the client stops.
    SetGfxDevice(client);
    const std::vector<uint8_t> threaded = render(true, instances);
    SetGfxDevice(m_Device);
    StopThreadedClientGLES(client);
    // Count and stride are those of the threaded frame, so this run reuses the instance buffer
    // made there.
    const std::vector<uint8_t> instanced = render(true, instances);
    // Every particle shows in its colour at its centre.
    for (size_t i = 0; i < 5; ++i)
    {
        // Maps -1..1 to 0..64, with rows counted upwards. Particle 0 at (-0.6, 0.5) gives 0.4 x
        // 0.5 x 64 = 12.8, so column 12, and 1.5 x 0.5 x 64 = 48, so row 48; its pixel starts at
        // byte (48 x 64 + 12) x 4 = 12336.
        const size_t px = size_t((x[i] + 1.0f) * 0.5f * kMeshTargetSide), py = size_t((y[i] + 1.0f) * 0.5f * kMeshTargetSide);
        uint32_t colour;
        std::memcpy(&colour, copied.data() + (py * kMeshTargetSide + px) * 4, 4);
        EXPECT_EQ(colours[i], colour) << "particle " << i;
    }
    // Counting bytes makes a failure report how far the two images differ.
    size_t different = 0;
    for (size_t i = 0; i < copied.size(); ++i)
        different += copied[i] != instanced[i] ? 1 : 0;
    EXPECT_EQ(0u, different);
    EXPECT_TRUE(instanced == threaded);
}
} // namespace
