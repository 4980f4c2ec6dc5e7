// The deferred paths' rules (layer stencil bits, light exclusion, batch breaks, how a light volume
// is drawn, the probe order) and the deferred and pre-pass loops on the recording device: nothing
// drawn without the deferred shading material, the geometry buffer's temporaries and clears, the
// objects handed to the forward loop, the events of the stages, and the order and states of the
// lights.
#include <gtest/gtest.h>
#include <list>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CurrentCamera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace renderloop_test;
namespace rc = rendercommand;

namespace
{
constexpr uint32_t kFormatCapsRender = 1u << 4;
constexpr uint32_t kFormatLDR = 8;
typedef std::vector<std::vector<const char*>> PassModes;

// The stencil value a pixel of an object on the layer holds after the geometry buffer, and whether
// the light's stencil test admits it.
bool LightAdmits(const DeferredLightPlan& plan, int32_t pixelStencil)
{
    return (pixelStencil & plan.stencil.readMask) == (plan.stencilRef & plan.stencil.readMask);
}
}

TEST(DeferredStencil, OnlyTheFourLowestOfTheTrackedLayersGetStencilBits)
{
    LayerStencilTable table;
    const int32_t layers[] = {2, 5, 7, 9, 12, 30};
    uint32_t mask = 0;
    for (int32_t layer : layers)
        mask |= 1u << layer;
    BuildLayerStencilTable(mask, table);
    EXPECT_EQ(mask, table.mask);
    EXPECT_EQ(6, table.count);
    const int32_t expected[] = {3, 2, 1, 0, -1, -1};
    for (size_t i = 0; i < std::size(layers); ++i)
        EXPECT_EQ(expected[i], table.layerBits[layers[i]]) << layers[i];
    EXPECT_EQ(-1, table.layerBits[0]);
    // A light ignoring a layer past the fourth excludes nothing: it cannot tell those pixels apart.
    EXPECT_EQ(0u, LightCullingMaskToStencilBits(~(1u << 12), table));
    EXPECT_EQ(1u << 2, LightCullingMaskToStencilBits(~(1u << 5), table));
    EXPECT_EQ((1u << 3) | (1u << 0), LightCullingMaskToStencilBits(~((1u << 2) | (1u << 9) | (1u << 30)), table));
    // Culling mask -1 (every layer) excludes nothing.
    EXPECT_EQ(0u, LightCullingMaskToStencilBits(0xFFFFFFFFu, table));
}

TEST(DeferredStencil, ExcludedLayersAreThoseSomeLightWithAMaskIgnores)
{
    ActiveLights lights(kMemTempAlloc);
    EXPECT_EQ(0u, GetLightExcludedLayers(lights)) << "no lights";
    CullingLight light;
    light.cullingMask = 0xFFFFFFFFu;
    lights.Add(ActiveLights::kDirectional, light, 1.0f, Sphere(Vector3f(0, 0, 0), 0.0f), AABB::zero);
    EXPECT_EQ(0u, GetLightExcludedLayers(lights));
    light.cullingMask = 0;
    lights.Add(ActiveLights::kPoint, light, 1.0f, Sphere(Vector3f(0, 0, 0), 1.0f), AABB::zero);
    EXPECT_EQ(0u, GetLightExcludedLayers(lights)) << "a light with mask 0 counts for nothing";
    light.cullingMask = ~((1u << 4) | (1u << 8));
    lights.Add(ActiveLights::kPoint, light, 1.0f, Sphere(Vector3f(0, 0, 0), 1.0f), AABB::zero);
    EXPECT_EQ((1u << 4) | (1u << 8), GetLightExcludedLayers(lights));
}

// A light whose culling mask excludes a tracked layer leaves that layer's pixels unlit; a light
// excluding an untracked layer still lights it, as it lights every other non-background pixel;
// background pixels are never lit.
TEST(DeferredStencil, ALightExcludingATrackedLayerLeavesItsPixelsUnlit)
{
    LayerStencilTable table;
    BuildLayerStencilTable((1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 6), table);
    const uint32_t excludesLayer2 = LightCullingMaskToStencilBits(~(1u << 2), table);
    const uint32_t excludesLayer6 = LightCullingMaskToStencilBits(~(1u << 6), table);
    const struct
    {
        int32_t layer;
        uint32_t excluded;
        bool lit;
    } cases[] = {{2, excludesLayer2, false}, {1, excludesLayer2, true}, {6, excludesLayer6, true}, {0, excludesLayer6, true}};
    for (const auto& c : cases)
    {
        const int32_t pixel = GetGeometryBufferStencilRef(0xFFFF, 1, c.layer, table);
        for (int32_t type : {0, 1, 2})
            EXPECT_EQ(c.lit, LightAdmits(PlanDeferredLight(type, false, false, 0, c.excluded), pixel | (type == 1 ? 0 : kStencilLightMarking)))
                << "layer " << c.layer << " type " << type;
    }
    EXPECT_FALSE(LightAdmits(PlanDeferredLight(1, false, false, 0, 0), 0)) << "background";
}

TEST(DeferredStencil, AMixedSubtractiveLightLightsOnlyPixelsWithoutABakedLightmap)
{
    LayerStencilTable table;
    BuildLayerStencilTable(0, table);
    const DeferredLightPlan mixed = PlanDeferredLight(1, false, false, 1, 0);
    EXPECT_EQ(192, mixed.stencilRef);
    EXPECT_TRUE(LightAdmits(mixed, GetGeometryBufferStencilRef(0xFFFF, 1, 0, table)));
    EXPECT_FALSE(LightAdmits(mixed, GetGeometryBufferStencilRef(3, 0, 0, table))) << "lightmapped";
    EXPECT_FALSE(LightAdmits(mixed, GetGeometryBufferStencilRef(0xFFFF, 2, 0, table))) << "light-probe lit";
}

TEST(DeferredStencil, ALightVolumeIsDrawnByWhereItSitsBetweenThePlanes)
{
    const struct
    {
        const char* name;
        int32_t type;
        bool nearPlane, farPlane;
        bool quad, marking;
        int32_t cull;
        uint8_t depth;
    } cases[] = {
        {"point between the planes", 2, false, false, false, true, 2, 4},
        {"point containing the camera", 2, true, false, false, false, 1, 5},
        {"point crossing both planes", 2, true, true, true, false, 2, 4},
        {"point crossing the far plane", 2, false, true, false, false, 2, 4},
        {"spot containing the camera", 0, true, false, false, false, 1, 5},
        {"directional", 1, false, false, true, false, 2, 4},
        {"area", 3, false, false, true, false, 2, 4},
    };
    for (const auto& c : cases)
    {
        const DeferredLightPlan plan = PlanDeferredLight(c.type, c.nearPlane, c.farPlane, 0, 0);
        EXPECT_EQ(c.quad, plan.asQuad) << c.name;
        EXPECT_EQ(c.marking, plan.marking) << c.name;
        EXPECT_EQ(c.cull, plan.cullMode) << c.name;
        EXPECT_EQ(c.depth, plan.depthFunc) << c.name;
        // A marked light tests and then clears the marking bit.
        EXPECT_EQ(c.marking ? 144 : 128, plan.stencilRef) << c.name;
        EXPECT_EQ(c.marking ? 16 : 255, plan.stencil.writeMask) << c.name;
        EXPECT_EQ(c.marking ? 1 : 0, plan.stencil.front.pass) << c.name;
    }
    // A baked light is never marked.
    EXPECT_FALSE(PlanDeferredLight(2, false, false, 2, 0).marking);
}

TEST(DeferredStencil, DrawsBreakTheirBatchByTheFirstDifference)
{
    SharedMaterialData* materials[2] = {reinterpret_cast<SharedMaterialData*>(16), reinterpret_cast<SharedMaterialData*>(32)};
    const ShaderPass* passes[2] = {reinterpret_cast<const ShaderPass*>(64), reinterpret_cast<const ShaderPass*>(128)};
    DeferredDrawKey base;
    base.material = materials[0];
    base.pass = passes[0];
    base.flags = 0;
    base.lightmapWord = 0xFFFFFFFFu;
    base.stencilRef = 192 + 8;
    const auto with = [&](auto change) {
        DeferredDrawKey key = base;
        change(key);
        return GetDeferredDrawBreakReason(base, key);
    };
    EXPECT_EQ(0, with([](DeferredDrawKey&) {}));
    EXPECT_EQ(8, with([](DeferredDrawKey& k) { k.stencilRef = 192 + 4; })) << "layer bits only";
    EXPECT_EQ(1, with([](DeferredDrawKey& k) { k.stencilRef = 128 + 8; })) << "lightmap bit";
    EXPECT_EQ(3, with([&](DeferredDrawKey& k) { k.material = materials[1]; }));
    EXPECT_EQ(4, with([&](DeferredDrawKey& k) { k.pass = passes[1]; }));
    EXPECT_EQ(5, with([](DeferredDrawKey& k) { k.flags = kDrawKeyNegativeScale | kDrawKeyLODCrossFade; }));
    EXPECT_EQ(6, with([](DeferredDrawKey& k) { k.flags = 1u << 17; }));
    EXPECT_EQ(1, with([](DeferredDrawKey& k) { k.flags = kDrawKeyLODCrossFade; }));
    EXPECT_EQ(14, with([](DeferredDrawKey& k) { k.lightmapWord = 0x0003FFFFu; }));
    EXPECT_EQ(14, with([](DeferredDrawKey& k) { k.lightmapWord = 0x0003FFFFu, k.stencilRef = 0; })) << "the stencil comes last";
}

TEST(DeferredStencil, ProbesBlendFromTheLeastImportantAndOfEqualImportanceFromTheBiggest)
{
    ReflectionProbeOrderKey big{true, 1, Vector3f(4, 4, 4)};
    ReflectionProbeOrderKey small{true, 1, Vector3f(1, 1, 1)};
    ReflectionProbeOrderKey important{true, 2, Vector3f(8, 8, 8)};
    ReflectionProbeOrderKey missing;
    EXPECT_TRUE(CompareReflectionProbes(big, small));
    EXPECT_FALSE(CompareReflectionProbes(small, big));
    EXPECT_TRUE(CompareReflectionProbes(small, important));
    EXPECT_TRUE(CompareReflectionProbes(small, missing)) << "a missing probe counts importance 1 and no size";
    EXPECT_FALSE(CompareReflectionProbes(missing, small));
    // Between the planes it is marked, reaching both a quad, otherwise drawn as its box.
    EXPECT_TRUE(PlanReflectionProbeVolume(10.0f, 2.0f, 0.3f, 100.0f).Marked());
    EXPECT_TRUE(PlanReflectionProbeVolume(10.0f, 200.0f, 0.3f, 100.0f).AsQuad());
    const ReflectionProbeVolumePlan around = PlanReflectionProbeVolume(1.0f, 2.0f, 0.3f, 100.0f);
    EXPECT_FALSE(around.Marked());
    EXPECT_FALSE(around.AsQuad());
    EXPECT_TRUE(around.beforeFar);
}

namespace
{
// The recording device with the raster cull mode and depth test of every state made.
class StateDevice : public Device
{
public:
    DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override
    {
        Log("Raster", desc.cullMode);
        return Device::CreateRasterState(desc);
    }
    DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override
    {
        Log("Depth", int(desc.depthFunc), int(desc.depthWrite));
        return Device::CreateDepthState(desc);
    }
};

class DeferredLoopTest : public CameraTestBase
{
protected:
    void SetUp() override
    {
        CameraTestBase::SetUp();
        m_MadeJobSystem = !JobSystemExists();
        if (m_MadeJobSystem)
            InitializeJobSystem();
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 2048;
        caps.npotLevel = 2;
        caps.defaultFormats[0] = caps.defaultFormats[1] = int32_t(kFormatLDR);
        caps.formatCaps[kFormatLDR] |= kFormatCapsRender | 1u;
        m_BackColor.width = m_BackDepth.width = 64;
        m_BackColor.height = m_BackDepth.height = 64;
        m_BackColor.backBuffer = m_BackDepth.backBuffer = true;
        m_Device.SetBackBufferColorDepthSurface(&m_BackColor, &m_BackDepth);
        RenderBufferManager::Create();
        // The temporaries of the camera's size are 64 x 64.
        m_PreviousCameraQuery = CurrentCameraQuerySlot();
        SetCurrentCameraQuery([](CurrentCameraState& state) {
            state.pixelRect = Rectf(0, 0, 64, 64);
            return true;
        });
        SetDynamicVBOFactory(&CreateTransientDynamicVBO);
        ResolveStaticVertexFormats();
        m_Settings = &Produce<GraphicsSettings>();
        m_PreviousSettings = GetManagerPtrFromTable(kGraphicsSettingsSlot);
        SetManagerPtrInTable(kGraphicsSettingsSlot, m_Settings);
        m_Data = VZ_NEW(SharedRenderData, kMemRenderer)(kMemRenderer);
        m_Camera = &NewCamera();
        m_Buffer = RenderingCommandBuffer::Create(kMemRenderer);
        m_Buffer->SetName("Buf");
        Received().clear();
    }
    void TearDown() override
    {
        m_Camera->GetRenderingEvents().ReleaseAll();
        m_Buffer->Release();
        m_Data->nodes.Clear(false);
        m_Data->Release();
        SetManagerPtrInTable(kGraphicsSettingsSlot, m_PreviousSettings);
        RenderTexture::SetActive(nullptr);
        GetRenderBufferManager().ReleaseAll();
        RenderBufferManager::Destroy();
        SetCurrentCameraQuery(m_PreviousCameraQuery);
        ReleaseTransientResources(m_Device);
        ClearStaticVertexFormats();
        SetDynamicVBOFactory(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        if (m_MadeJobSystem)
        {
            StopJobSystemWorkers();
            ShutdownJobSystem();
        }
        CameraTestBase::TearDown();
    }
    void UseDeferredShader() { m_Settings->m_Deferred.m_Shader = m_DeferredShader.Get(); }
    RenderNode& AddNode(const std::vector<RenderNodeMaterial>& slots, float z = 5.0f)
    {
        return AppendNodeWithSlots(m_Data->nodes, m_Slots, slots, z);
    }
    // The deferred (3) or pre-pass (2) opaque stage of a render in a stack of the camera.
    DeferredOutputs RenderOpaque(int32_t path, dynamic_array<RenderObjectData>& forward)
    {
        ScopedCameraStack stack(*m_Camera);
        m_Stack = &stack.GetState();
        RenderLoop& loop = m_Camera->GetRenderLoop();
        RenderLoopContext& context = *CreateRenderLoopContext(*m_Camera, *m_Data, m_Context, loop);
        SetupSortData(context, false);
        BuildRenderObjectLists(context);
        DeferredOutputs outputs;
        m_Device.m_Calls.clear();
        if (path == 3)
            DoDeferredRenderLoop(context, context.opaqueObjects, forward, outputs);
        else
            DoPrePassRenderLoop(context, context.opaqueObjects, forward, outputs);
        for (int32_t slot = 0; slot < 17; ++slot)
            m_Temporaries[slot] = m_Stack->GetBuiltinTexture(slot) != nullptr && slot != 1;
        ReleaseRenderLoopContext(loop);
        m_Stack = nullptr;
        return outputs;
    }
    // The debug groups opened, command-buffer events by their names.
    std::vector<std::string> Groups() const
    {
        std::vector<std::string> groups;
        for (const std::string& call : m_Device.Calls("PushDebugGroup"))
            groups.push_back(call.substr(15, call.size() - 16));
        return groups;
    }
    void AttachEvents(std::initializer_list<int32_t> events)
    {
        for (int32_t event : events)
            m_Camera->GetRenderingEvents().AddBuffer(event, *m_Buffer);
        CommandStreamWriter(*m_Buffer).Write(kRenderCommandSetViewport, rc::Rect{1, 0, 8, 8});
    }

    StateDevice m_Device;
    DeviceScope m_Scope{m_Device};
    GraphicsCaps m_SavedCaps;
    RenderSurfaceBase m_BackColor, m_BackDepth;
    ShaderPassContext m_Context;
    GraphicsSettings* m_Settings = nullptr;
    Object* m_PreviousSettings = nullptr;
    SharedRenderData* m_Data = nullptr;
    Camera* m_Camera = nullptr;
    RenderingCommandBuffer* m_Buffer = nullptr;
    CameraStackState* m_Stack = nullptr;
    CurrentCameraQuery m_PreviousCameraQuery = nullptr;
    bool m_MadeJobSystem = false;
    bool m_Temporaries[17] = {};
    std::list<std::vector<RenderNodeMaterial>> m_Slots;
    TestShader m_DeferredShader{PassModes{{"", ""}}};
    TestShader m_Lit{PassModes{{"FORWARDBASE", "DEFERRED"}}};
    TestShader m_ForwardOnly{PassModes{{"FORWARDBASE"}}};
};
}

// Without the deferred shading shader the path draws nothing, hands nothing to the forward loop
// and makes no depth texture.
TEST_F(DeferredLoopTest, WithoutTheDeferredShaderNothingIsDrawnAndNoDepthTextureIsMade)
{
    auto material = MakeMaterial(m_Lit.Get(), 1);
    AddNode({{material.get(), -1}});
    dynamic_array<RenderObjectData> forward(kMemTempAlloc);
    const DeferredOutputs outputs = RenderOpaque(3, forward);
    EXPECT_FALSE(outputs.drawn);
    EXPECT_EQ(nullptr, outputs.depthTexture);
    EXPECT_TRUE(forward.empty());
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(Groups().empty());
}

// Objects with a deferred pass are drawn into the geometry buffer (one batch each here: they
// differ in their layer's stencil bits); an object without one goes to the forward list only.
TEST_F(DeferredLoopTest, ObjectsWithoutADeferredSubshaderGoToTheForwardListOnly)
{
    UseDeferredShader();
    auto lit = MakeMaterial(m_Lit.Get(), 1);
    auto forwardOnly = MakeMaterial(m_ForwardOnly.Get(), 2);
    AddNode({{lit.get(), -1}}, 5.0f);
    AddNode({{forwardOnly.get(), -1}}, 6.0f);
    dynamic_array<RenderObjectData> forward(kMemTempAlloc);
    const DeferredOutputs outputs = RenderOpaque(3, forward);
    EXPECT_TRUE(outputs.drawn);
    ASSERT_EQ(1u, forward.size());
    EXPECT_EQ(1u, forward[0].nodeIndex);
    EXPECT_EQ((std::vector<std::string>{"draw 0 sub 0 ch 9"}), Received());
}

// Two objects of one material on layers with different tracked stencil bits cannot share a batch;
// on one layer they can.
TEST_F(DeferredLoopTest, ObjectsDifferingOnlyInTheirLayerBitsBreakTheBatch)
{
    UseDeferredShader();
    CullingLight light;
    light.cullingMask = ~((1u << 3) | (1u << 4));
    m_Data->activeLights.Add(ActiveLights::kDirectional, light, 1.0f, Sphere(Vector3f(0, 0, 0), 0.0f), AABB::zero);
    auto lit = MakeMaterial(m_Lit.Get(), 1);
    for (uint32_t secondLayer : {3u, 4u})
    {
        m_Data->nodes.Clear(false);
        AddNode({{lit.get(), -1}}, 5.0f).layer = 3;
        AddNode({{lit.get(), -1}}, 5.0f).layer = secondLayer;
        Received().clear();
        dynamic_array<RenderObjectData> forward(kMemTempAlloc);
        RenderOpaque(3, forward);
        if (secondLayer == 3)
            EXPECT_EQ((std::vector<std::string>{"batch 0,1"}), Received());
        else
            EXPECT_EQ(2u, Received().size()) << "one draw per object: " << (Received().empty() ? "" : Received()[0]);
    }
}

// An HDR camera's light goes into its own target: three temporaries; an LDR camera makes the
// fourth. Clear flags 4 still clear the buffers' colour, but not depth and stencil.
TEST_F(DeferredLoopTest, TheGeometryBufferTemporariesAndClearsFollowHDRAndTheClearFlags)
{
    UseDeferredShader();
    dynamic_array<RenderObjectData> forward(kMemTempAlloc);
    for (bool hdr : {true, false})
    {
        m_Camera->SetHDR(hdr);
        RenderOpaque(3, forward);
        for (int32_t slot = 10; slot < 14; ++slot)
            EXPECT_EQ(slot < 13 || !hdr, m_Temporaries[slot]) << "slot " << slot << " hdr " << hdr;
        EXPECT_FALSE(m_Temporaries[16]) << "no shadow mask";
    }
    m_Camera->SetHDR(false);
    m_Camera->SetClearFlags(4);
    RenderOpaque(3, forward);
    const std::vector<std::string> clears = m_Device.Calls("Clear(");
    ASSERT_FALSE(clears.empty());
    EXPECT_EQ(0u, clears[0].find("Clear(1, 0, 0, 0, 0, 1, 0)")) << clears[0];
    m_Camera->SetClearFlags(2);
    RenderOpaque(3, forward);
    EXPECT_EQ(0u, m_Device.Calls("Clear(")[0].find("Clear(7, 0, 0, 0, 0, 1, 0)")) << m_Device.Calls("Clear(")[0];
}

// A cull that asks for the shadow mask adds the fifth buffer (slot 16), cleared to white before
// the others: four temporaries with HDR, five without. A device with fewer than five render
// targets makes none and sends the lightmapped objects to the forward loop instead.
TEST_F(DeferredLoopTest, AShadowMaskAddsTheFifthBufferWhereTheDeviceHasTheTargets)
{
    UseDeferredShader();
    auto lit = MakeMaterial(m_Lit.Get(), 1);
    AddNode({{lit.get(), -1}}, 5.0f).lightmapIndex = 0;
    AddNode({{lit.get(), -1}}, 6.0f);
    const struct
    {
        bool lightmapMask, probeMask;
        int32_t targets;
        bool hdr;
        int32_t temporaries;
        size_t forwardObjects;
    } cases[] = {
        {false, false, 8, true, 3, 0},
        {true, false, 8, true, 4, 0},
        {false, true, 8, false, 5, 0},
        {true, true, 4, false, 4, 1},
    };
    for (const auto& c : cases)
    {
        m_Data->lightmapShadowMask = c.lightmapMask;
        m_Data->probeShadowMask = c.probeMask;
        GetGraphicsCaps().maxMRTs = c.targets;
        m_Camera->SetHDR(c.hdr);
        dynamic_array<RenderObjectData> forward(kMemTempAlloc);
        RenderOpaque(3, forward);
        int32_t made = 0;
        for (int32_t slot : {10, 11, 12, 13, 16})
            made += m_Temporaries[slot] ? 1 : 0;
        const bool fifth = c.temporaries == (c.hdr ? 4 : 5);
        EXPECT_EQ(c.temporaries, made) << c.lightmapMask << c.probeMask << " targets " << c.targets << " hdr " << c.hdr;
        EXPECT_EQ(fifth, m_Temporaries[16]);
        EXPECT_EQ(fifth, !m_Device.Calls("Clear(7, 1, 1, 1, 1, 1, 0)").empty());
        ASSERT_EQ(c.forwardObjects, forward.size());
        for (const RenderObjectData& object : forward)
            EXPECT_EQ(0u, object.nodeIndex) << "the lightmapped object";
    }
}

// The loop hands the cull's shadow fade sphere to the shaders as it finds it: a fading sphere,
// then none (a cull without shadows) replacing it.
TEST_F(DeferredLoopTest, TheShadowFadeSphereOfTheCullReachesTheShaders)
{
    UseDeferredShader();
    dynamic_array<RenderObjectData> forward(kMemTempAlloc);
    for (const Vector4f& sphere : {Vector4f(1, 2, 3, 1), Vector4f(0, 0, 0, 0)})
    {
        m_Data->shadowFadeCenterAndType = sphere;
        RenderOpaque(3, forward);
        EXPECT_EQ(sphere, GetDeferredBuiltinVector("vuzad_ShadowFadeCenterAndType"));
    }
}

// Without HDR the final pass runs between events 8 and 9; with HDR nothing runs between them.
// With no objects one empty chunk still runs between events 4 and 5.
TEST_F(DeferredLoopTest, TheFinalPassRunsBetweenItsEventsOnlyWithoutHDR)
{
    UseDeferredShader();
    AttachEvents({kCameraEventBeforeGBuffer,
                  kCameraEventAfterGBuffer,
                  kCameraEventBeforeLighting,
                  kCameraEventAfterLighting,
                  kCameraEventBeforeFinalPass,
                  kCameraEventAfterFinalPass});
    dynamic_array<RenderObjectData> forward(kMemTempAlloc);
    for (bool hdr : {false, true})
    {
        m_Camera->SetHDR(hdr);
        RenderOpaque(3, forward);
        std::vector<std::string> expected = {"RenderDeferred.GBuffer",
                                             "CommandBuffer.BeforeGBuffer",
                                             "CommandBuffer.AfterGBuffer",
                                             "RenderDeferred.Lighting",
                                             "CommandBuffer.BeforeLighting",
                                             "CommandBuffer.AfterLighting"};
        if (!hdr)
            expected.insert(expected.end(), {"RenderDeferred.FinalPass", "CommandBuffer.BeforeFinalPass"});
        expected.push_back(hdr ? "CommandBuffer.BeforeFinalPass" : "CommandBuffer.AfterFinalPass");
        if (hdr)
            expected.push_back("CommandBuffer.AfterFinalPass");
        std::vector<std::string> groups;
        for (const std::string& group : Groups())
            if (group.rfind("RenderDeferred.", 0) == 0 || group.rfind("CommandBuffer.", 0) == 0)
                if (group != "RenderDeferred.CopyDepth")
                    groups.push_back(group);
        // The blit of the final pass opens groups of its own inside "RenderDeferred.FinalPass".
        EXPECT_EQ(expected, groups) << "hdr " << hdr;
    }
}

namespace
{
VisibleLight MakeVisibleLight(int32_t type, bool reachesNear, bool reachesFar, bool main)
{
    VisibleLight light;
    light.light.type = type;
    light.light.range = 4.0f;
    light.reachesNear = reachesNear;
    light.reachesFar = reachesFar;
    light.isMainLight = main;
    light.screenRects[0] = Rectf(0, 0, 1, 1);
    return light;
}
}

// The lights in record order, the main light last: a point light whose sphere contains the camera
// culls front faces and tests greater depth; a light crossing both planes is a quad with
// _LightAsQuad 1 (the directional main light, drawn last, too).
TEST_F(DeferredLoopTest, TheMainLightIsDrawnLastAndLocalLightsByWhereTheySit)
{
    UseDeferredShader();
    m_Data->visibleLights.push_back(MakeVisibleLight(1, false, false, true));
    m_Data->visibleLights.push_back(MakeVisibleLight(2, true, false, false));
    m_Data->visibleLights.push_back(MakeVisibleLight(2, true, true, false));
    AttachEvents({kCameraEventBeforeLighting, kCameraEventAfterLighting});
    dynamic_array<RenderObjectData> forward(kMemTempAlloc);
    RenderOpaque(3, forward);
    std::vector<std::string> lighting;
    bool inside = false;
    for (const std::string& call : m_Device.m_Calls)
    {
        if (call.find("CommandBuffer.BeforeLighting") != std::string::npos)
            inside = true;
        else if (call.find("CommandBuffer.AfterLighting") != std::string::npos)
            inside = false;
        else if (inside && (call.rfind("Raster(", 0) == 0 || call.rfind("Depth(", 0) == 0))
            lighting.push_back(call);
    }
    EXPECT_EQ((std::vector<std::string>{"Raster(1)", "Depth(5, 0)", "Raster(2)", "Depth(4, 0)", "Raster(2)", "Depth(4, 0)"}), lighting);
    const int32_t asQuad = m_Context.properties.FindPropertyIndex(FastPropertyName("_LightAsQuad").index, kShaderPropertyFloat);
    ASSERT_GE(asQuad, 0);
    EXPECT_EQ(1.0f, m_Context.properties.GetFloatByIndex(asQuad));
}

// The pre-pass: an object without a pre-pass subshader is drawn by the forward loop only, and,
// receiving shadows, raises the forward-receiver flag; one with it is drawn twice (base, final).
TEST_F(DeferredLoopTest, APrePassObjectWithoutAPrePassSubshaderIsLeftToTheForwardLoop)
{
    TestShader prePass(PassModes{{"PREPASSBASE", "PREPASSFINAL"}});
    auto withPrePass = MakeMaterial(prePass.Get(), 1);
    auto forwardOnly = MakeMaterial(m_ForwardOnly.Get(), 2);
    AddNode({{withPrePass.get(), -1}}, 5.0f);
    AddNode({{forwardOnly.get(), -1}}, 6.0f).flags |= kRendererReceiveShadows;
    RenderLoop& loop = m_Camera->GetRenderLoop();
    RenderLoopContext& context = *CreateRenderLoopContext(*m_Camera, *m_Data, m_Context, loop);
    SetupSortData(context, false);
    BuildRenderObjectLists(context);
    dynamic_array<uint32_t> order(kMemTempAlloc);
    order.push_back(0);
    order.push_back(1);
    dynamic_array<RenderObjectData> forward(kMemTempAlloc);
    uint32_t layers = 0;
    EXPECT_TRUE(SplitPrePassObjects(context, context.opaqueObjects, order, forward, layers));
    ASSERT_EQ(1u, forward.size());
    EXPECT_EQ(1u, forward[0].nodeIndex);
    EXPECT_EQ(1u, layers) << "the drawn object's layer 0";
    ReleaseRenderLoopContext(loop);

    // Without the lighting shader the base and final passes still draw.
    forward.clear();
    RenderOpaque(2, forward);
    EXPECT_EQ((std::vector<std::string>{"draw 0 sub 0 ch 9", "draw 0 sub 0 ch 9"}), Received());
    EXPECT_EQ(1u, forward.size());
}

// On OpenGL ES 3 the depth texture is the resolved copy (slot 5, bound whole); the depth-normals
// texture (slot 4) is cleared to (0.5, 0.5, 1, 1) before the combine pass writes the geometry.
TEST_F(DeferredLoopTest, TheDepthTextureIsTheResolvedCopyAndDepthNormalsStartAtTheirNeutralValue)
{
    UseDeferredShader();
    GetGraphicsCaps().rendersDeferredDepthTexture = true;
    GetGraphicsCaps().formatCaps[142] |= kFormatCapsRender | 1u;
    TestShader combine(PassModes{{""}});
    combine.Get()->SetName("Hidden/Internal-CombineDepthNormals");
    ScriptMapper& mapper = Produce<ScriptMapper>();
    mapper.AddShader(*combine.Get());
    Object* previousMapper = GetManagerPtrFromTable(kScriptMapperSlot);
    SetManagerPtrInTable(kScriptMapperSlot, &mapper);
    m_Camera->SetDepthTextureMode(2);
    dynamic_array<RenderObjectData> forward(kMemTempAlloc);
    ScopedCameraStack stack(*m_Camera);
    RenderLoop& loop = m_Camera->GetRenderLoop();
    RenderLoopContext& context = *CreateRenderLoopContext(*m_Camera, *m_Data, m_Context, loop);
    DeferredOutputs outputs;
    m_Device.m_Calls.clear();
    DoDeferredRenderLoop(context, context.opaqueObjects, forward, outputs);
    EXPECT_TRUE(outputs.depthResolved);
    ASSERT_NE(nullptr, outputs.depthTexture);
    EXPECT_EQ(stack.GetState().GetBuiltinTexture(kDeferredSlotResolvedDepth), outputs.depthTexture);
    ASSERT_NE(nullptr, outputs.depthNormalsTexture);
    EXPECT_EQ(stack.GetState().GetBuiltinTexture(kDeferredSlotDepthNormals), outputs.depthNormalsTexture);
    EXPECT_EQ(1u, m_Device.Calls("Clear(7, 0.5, 0.5, 1, 1, 1, 0)").size());
    ReleaseRenderLoopContext(loop);
    SetManagerPtrInTable(kScriptMapperSlot, previousMapper);
}

// With deferred reflections and neither probes nor a default reflection, the reflections buffer
// is cleared to zero and nothing is drawn into it; the reflections then multiply into an LDR
// light buffer and add into an HDR one.
TEST_F(DeferredLoopTest, WithoutProbesTheReflectionsStayZeroAndBlendByHDR)
{
    UseDeferredShader();
    TestShader reflections(PassModes{{"", ""}});
    m_Settings->m_DeferredReflections.m_Shader = reflections.Get();
    AttachEvents({kCameraEventBeforeReflections, kCameraEventAfterReflections});
    dynamic_array<RenderObjectData> forward(kMemTempAlloc);
    RenderOpaque(3, forward);
    EXPECT_TRUE(m_Temporaries[kDeferredSlotReflections]);
    bool inside = false;
    std::vector<std::string> between;
    for (const std::string& call : m_Device.m_Calls)
    {
        if (call.find("CommandBuffer.BeforeReflections") != std::string::npos)
            inside = true;
        else if (call.find("CommandBuffer.AfterReflections") != std::string::npos)
            inside = false;
        else if (inside && (call.rfind("Clear(", 0) == 0 || call.rfind("BeforeDrawCall", 0) == 0))
            between.push_back(call);
    }
    EXPECT_TRUE(between.empty()) << between[0];
    EXPECT_EQ(1u, m_Device.Calls("Clear(1, 0, 0, 0, 0, 1, 0)").size()) << "the reflections buffer, colour only";

    Material* material = Material::CreateMaterial(reflections.Get(), 0);
    RenderTexture& buffer = Produce<RenderTexture>();
    RenderLoop& loop = m_Camera->GetRenderLoop();
    RenderLoopContext& context = *CreateRenderLoopContext(*m_Camera, *m_Data, m_Context, loop);
    const DeferredTarget target = DeferredTarget::OfCamera(*m_Camera);
    for (bool hdr : {false, true})
    {
        RenderReflectionsToEmissive(context, *material, buffer, target, hdr);
        EXPECT_EQ(hdr ? 1.0f : 2.0f, material->GetFloat(FastPropertyName("_SrcBlend"))) << hdr;
        EXPECT_EQ(hdr ? 1.0f : 0.0f, material->GetFloat(FastPropertyName("_DstBlend"))) << hdr;
    }
    ReleaseRenderLoopContext(loop);
    DestroySingleObject(material);
}

// The pre-pass clears the shadow keywords after its lights even when the quality level has no
// shadows.
TEST_F(DeferredLoopTest, ThePrePassClearsTheShadowKeywordsWithoutShadows)
{
    TestShader lighting(PassModes{{"", ""}});
    m_Settings->m_LegacyDeferred.m_Shader = lighting.Get();
    m_Data->visibleLights.push_back(MakeVisibleLight(1, false, false, true));
    constexpr int32_t kShadowsScreen = 6;
    constexpr int32_t kShadowsSoft = 8;
    for (bool withLightingShader : {true, false})
    {
        m_Settings->m_LegacyDeferred.m_Shader = withLightingShader ? lighting.Get() : nullptr;
        m_Context.keywords.Enable(kShadowsScreen);
        m_Context.keywords.Enable(kShadowsSoft);
        dynamic_array<RenderObjectData> forward(kMemTempAlloc);
        RenderOpaque(2, forward);
        EXPECT_FALSE(m_Context.keywords.IsEnabled(kShadowsScreen)) << withLightingShader;
        EXPECT_FALSE(m_Context.keywords.IsEnabled(kShadowsSoft)) << withLightingShader;
    }
}

// Through the render loop, the object the deferred path left is drawn by the forward loop after
// the geometry buffer, into the deferred image: the forward loop clears nothing.
TEST_F(DeferredLoopTest, TheRenderLoopDrawsTheRemainingObjectsForwardWithoutAClear)
{
    UseDeferredShader();
    auto lit = MakeMaterial(m_Lit.Get(), 1);
    auto forwardOnly = MakeMaterial(m_ForwardOnly.Get(), 2);
    AddNode({{lit.get(), -1}}, 5.0f);
    AddNode({{forwardOnly.get(), -1}}, 6.0f);
    ScopedCameraStack stack(*m_Camera);
    RenderLoop& loop = m_Camera->GetRenderLoop();
    CreateRenderLoopContext(*m_Camera, *m_Data, m_Context, loop);
    m_Device.m_Calls.clear();
    DoRenderLoop(loop, 3);
    ReleaseRenderLoopContext(loop);
    EXPECT_EQ((std::vector<std::string>{"draw 0 sub 0 ch 9", "draw 1 sub 0 ch 9"}), Received());
    const std::vector<std::string> groups = Groups();
    const auto forward = std::find(groups.begin(), groups.end(), "RenderForwardOpaque.Render");
    ASSERT_NE(groups.end(), forward);
    EXPECT_GT(forward - groups.begin(), std::find(groups.begin(), groups.end(), "RenderDeferred.GBuffer") - groups.begin());
    EXPECT_EQ(groups.end(), std::find(forward, groups.end(), "Clear")) << "the forward loop keeps the deferred image";
}

// A light's shadow-mask keywords: a mixed light in shadow-mask mode sets SHADOWS_SHADOWMASK, a
// mixed subtractive one (bake mode 1) LIGHTMAP_SHADOW_MIXING only, a realtime one neither; its
// occlusion channel selects the mask's channel.
TEST(DeferredLights, ALightsBakeModeChoosesItsShadowMaskKeywords)
{
    constexpr int32_t kShadowMixing = 14;
    constexpr int32_t kShadowMask = 15;
    const struct
    {
        int32_t bakeType, mixedMode, bakeMode;
        bool shadowMask, mixing;
    } cases[] = {{1, 2, 0, true, false}, {1, 1, 1, false, true}, {4, 2, 0, false, false}};
    for (const auto& c : cases)
    {
        SharedLightData* light = VZ_NEW(SharedLightData, kMemTempAlloc)(kMemTempAlloc);
        light->m_BakingOutput.lightmapBakeMode.lightmapBakeType = c.bakeType;
        light->m_BakingOutput.lightmapBakeMode.mixedLightingMode = c.mixedMode;
        light->m_BakingOutput.occlusionMaskChannel = 2;
        ShaderPassContext context(kMemTempAlloc);
        context.keywords.Enable(kShadowMixing);
        context.keywords.Enable(kShadowMask);
        SetDeferredLightShadowMaskState(light, c.bakeMode, context);
        EXPECT_EQ(c.shadowMask, context.keywords.IsEnabled(kShadowMask)) << c.bakeType << "/" << c.mixedMode;
        EXPECT_EQ(c.mixing || c.shadowMask, context.keywords.IsEnabled(kShadowMixing)) << c.bakeType << "/" << c.mixedMode;
        EXPECT_EQ(Vector4f(0, 0, 1, 0), GetDeferredBuiltinVector("vuzad_OcclusionMaskSelector"));
        light->Release();
    }
    ShaderPassContext context(kMemTempAlloc);
    SetDeferredLightShadowMaskState(nullptr, 0, context);
    EXPECT_EQ(Vector4f(1, 0, 0, 0), GetDeferredBuiltinVector("vuzad_OcclusionMaskSelector")) << "no channel";
}
