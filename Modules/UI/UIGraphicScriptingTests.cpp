// Graphics on a canvas run from managed callers: dirty marks and the once-a-frame rebuild, the
// life cycle against the canvas's set and the queues, fades, stencil masks and their material
// copies, rect masks with clipping and culling, the raw image and the mesh effects. Stencil values
// are read from the copies, clip rectangles, culling and colours from the canvas renderers.
#include <string>
#include <gtest/gtest.h>
#include "Modules/UI/CanvasRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Scripting/AssetNativesTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Scripting/MeshNativesTestSupport.h"
#include "Runtime/Scripting/UIGraphicNativesTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
const char* const kStencilProperties[] = {
    "_Stencil", "_StencilOp", "_StencilComp", "_StencilReadMask", "_StencilWriteMask", "_ColorMask", "_UseUIAlphaClip"};

size_t Count(const ScopedLogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const CapturedLogEntry& entry : log.GetEntries())
        count += entry.message.find(text) != std::string::npos;
    return count;
}

class UIGraphics : public ManagedCallerTest
{
protected:
    void SetUp() override
    {
        m_PreviousServices = GetScriptComponentServices();
        SetScriptComponentServices(&GetMonoScriptComponentServices());
        UIGraphicNativesTest::RegisterTextureRows();
        // The raw-image checks make their textures through the asset faces' stand-ins, and the
        // graphics their meshes through the mesh stand-ins.
        RegisterAssetNatives();
        MeshNativesTest::RegisterMeshNatives();
        // The shared work mesh is made on the first rebuild, which fails once over the test
        // binary's stand-in mesh calls.
        ScopedLogCapture quiet;
        InvokeCaller("UIGraphicChecks", "WarmUp", {});
    }
    void TearDown() override
    {
        ManagedCallerTest::TearDown();
        SetScriptComponentServices(m_PreviousServices);
    }
    std::string Call(const char* method, std::initializer_list<ScriptingObjectPtr> objects = {})
    {
        return AnswerText(InvokeCaller("UIGraphicChecks", method, objects));
    }
    // A material on a shader declaring the first `declared` stencil properties.
    ScriptingObjectPtr StencilMaterial(const char* name, size_t declared)
    {
        Shader& shader = ProduceObject<Shader>();
        ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
        for (size_t i = 0; i < declared; ++i)
            impl->defaultProperties.SetFloat(FastPropertyName(kStencilProperties[i]).index, 0, 0.0f);
        shader.SetShaderImpl(impl);
        return InvokeCaller("UIGraphicChecks", "MaterialOn", {ScriptingWrapperFor(&shader)}, {name});
    }
    UI::CanvasRenderer& Kept(const char* index)
    {
        return *ScriptingObjectGetCachedPtr<UI::CanvasRenderer>(InvokeCaller("UIGraphicChecks", "Kept", {}, {index}));
    }
    static std::string Clip(UI::CanvasRenderer& renderer)
    {
        if (!renderer.HasRectClipping())
            return std::string("none") + (renderer.GetCull() ? " culled" : "");
        const Rectf& r = renderer.GetClipRect();
        return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + "," + std::to_string(int(r.width)) + "," + std::to_string(int(r.height)) +
               (renderer.GetCull() ? " culled" : "");
    }
    ScriptComponentServices* m_PreviousServices = nullptr;
};
}

// The same colour marks nothing, alpha marks vertices only; the same material marks nothing and
// a cleared one falls back to the default; many marks give one geometry then one material
// application; a negative width gives an empty mesh.
TEST_F(UIGraphics, DirtyMarksCollapseIntoOneRebuildGeometryFirst)
{
    ScriptingObjectPtr other = StencilMaterial("Other", 6);
    EXPECT_EQ("--|v-|--|-m True True|g m --|0:", Call("DirtyMarks", {other}));
}

// Disabling clears the renderer (white again), leaves the canvas's set and both queues;
// reparenting moves the graphic between canvases' sets; a culled graphic keeps its marks until it
// is shown again.
TEST_F(UIGraphics, TheLifeCycleFollowsTheCanvasAndCullingDefersTheWork)
{
    EXPECT_EQ("1,1,1,1|False||False True| vm|g m --", Call("Lifecycle"));
}

TEST_F(UIGraphics, AnAlphaFadeKeepsTheColourAndAFadeToTheCurrentColourChangesNothing)
{
    EXPECT_EQ("0.25,0.5,0.75,0.5 1,1,1,1|0.25,0.5,0.75,0.5", Call("Fades"));
}

// A running fade moves the colour with the frames that tick its coroutine; a fade to the colour
// shown then stops it and starts none: later frames leave that colour.
TEST_F(UIGraphics, AFadeToTheShownColourStopsARunningFade)
{
    TimeManager& time = m_Managers.GetTime();
    time.SetRealTimeSource(&ScopedTestPlayerManagers::Clock);
    time.ResetTime(true);
    time.Update();
    const auto frame = [&] {
        ScopedTestPlayerManagers::s_ClockNow += 0.25;
        time.Update();
        m_Managers.GetDelayed().Update(DelayedCallManager::kDelayedDynamicFrameRate);
    };
    const std::string begun = Call("BeginFade");
    frame();
    const std::string shown = Call("FadeToShownColor");
    EXPECT_NE(begun, shown) << "the fade runs with the frames";
    frame();
    frame();
    EXPECT_EQ(shown, Call("EndFade"));
}

// Under one mask: stencil 1, equal, read 1, write 0, all channels, one copy for two graphics; an
// unmaskable graphic keeps its base; a nested mask writes 3 through write mask 3 and pops with 1;
// its child tests both bits.
TEST_F(UIGraphics, StencilCopiesFollowTheMaskDepthAndAreShared)
{
    ScriptingObjectPtr base = StencilMaterial("Base", 7);
    EXPECT_EQ("1 op0 cmp3 r1 w0 c15 True 2|True 0|3 op2 cmp3 r1 w3 c15|3 op0 cmp3 r3 w0 c15", Call("Stencils", {base}));
    UI::CanvasRenderer& nestedMask = Kept("0");
    EXPECT_TRUE(nestedMask.GetHasPopInstruction());
    ASSERT_EQ(1, nestedMask.GetPopMaterialCount());
    Material* unmask = dynamic_cast<Material*>(InstanceIDToObjectThreadSafe(nestedMask.GetPopMaterials()[0], false));
    ASSERT_NE(nullptr, unmask);
    EXPECT_EQ("1 op2 cmp3 r1 w3 c0", Call("StencilOf", {ScriptingWrapperFor(unmask)}));
}

// Eight masks above a mask: a warning at each material rebuild and its own material. A base
// without the stencil properties is named with the first missing one and used unmasked.
TEST_F(UIGraphics, TooDeepMasksAndMaterialsWithoutStencilPropertiesDrawUnmasked)
{
    ScriptingObjectPtr base = StencilMaterial("Base", 7);
    ScriptingObjectPtr plain = StencilMaterial("Plain", 1);
    ScopedLogCapture log;
    EXPECT_EQ("True", Call("DeepMasks", {base}));
    // Two rebuilds and the check's own query.
    EXPECT_EQ(3u, Count(log, "Stencil masks nest at most 8 deep"));
    EXPECT_EQ("True 1", Call("WithoutStencilProperties", {plain}));
    EXPECT_EQ(2u, Count(log, "Material Plain doesn't have _StencilOp property"));
}

// Inside the mask: clipped to it and shown; moved out: culled at the next run; nested masks clip
// to the intersection; a sorting canvas in between stops registration; disabling the outer mask
// un-culls and unclips its own and leaves the inner one alone.
TEST_F(UIGraphics, RectMasksClipCullAndNest)
{
    Call("RectMasks");
    UI::CanvasRenderer& inside = Kept("0");
    UI::CanvasRenderer& nested = Kept("1");
    UI::CanvasRenderer& separated = Kept("2");
    EXPECT_EQ("0,0,100,100", Clip(inside));
    EXPECT_EQ("50,50,50,50", Clip(nested));
    EXPECT_EQ("none", Clip(separated));
    Call("MoveFirstOut");
    EXPECT_EQ("0,0,100,100 culled", Clip(inside));
    Call("DisableMask");
    EXPECT_EQ("none", Clip(inside));
    EXPECT_EQ("50,50,100,100", Clip(nested));
    Call("DestroyMask");
}

// A refusing filter above turns the point away unless a canvas that overrides sorting lies
// between (a filter on that canvas's own object still counts); a disabled graphic is never hit.
TEST_F(UIGraphics, RaycastFiltersAreAskedUpToTheFirstSortingCanvas)
{
    EXPECT_EQ("False True False False", Call("RaycastFilters"));
}

// A UV rectangle of twice the texture repeats it twice per axis; the native size is the shown
// part of the 4 x 4 texture; the same texture marks nothing, another marks vertices and material.
TEST_F(UIGraphics, RawImagesShowTheirUVRectangle)
{
    ScriptingObjectPtr repeating = UIGraphicNativesTest::NewTexture(4, 4);
    ScriptingObjectPtr other = UIGraphicNativesTest::NewTexture(4, 4);
    EXPECT_EQ("4: 0,0/0,0 0,10/0,2 10,10/2,2 10,0/2,0|2,4 0.5,0.5|-- vm", Call("RawImages", {repeating, other}));
}

// A shadow puts 6 offset, half-transparent black vertices before the 6 originals and clamps its
// offset; an outline gives 4 copies in the order (+x, +y), (+x, -y), (-x, +y), (-x, -y) and the
// originals; a disabled outline leaves the plain quad; a disabled position-as-UV1 still writes.
TEST_F(UIGraphics, MeshEffectsAppendCopiesAndWriteTheSecondUV)
{
    EXPECT_EQ("12: 1,-1/0,0,0,127 1,9/0,0,0,127 11,9/0,0,0,127 11,9/0,0,0,127 11,-1/0,0,0,127 1,-1/0,0,0,127 "
              "0,0/255,255,255,255 0,10/255,255,255,255 10,10/255,255,255,255 10,10/255,255,255,255 10,0/255,255,255,255 0,0/255,255,255,255"
              "|600,-600|30: 2,3 2,-3 -2,3 -2,-3 0,0|4|4: 0,0/0,0 0,10/0,10 10,10/10,10 10,0/10,0",
              Call("Effects"));
}

// 1,000 raw images, 100 marked dirty a frame: after a warm-up the frames allocate nothing.
TEST_F(UIGraphics, DirtyFramesAllocateNothingAfterWarmUp)
{
    ScriptingInvocation setUp(TestMethod("UIGraphicBenchLoops", "SetUp"));
    setUp.AddInt(1000);
    ScriptingExceptionPtr exception = nullptr;
    setUp.Invoke(&exception);
    ASSERT_EQ(nullptr, exception);
    ScriptingObjectPtr bytes = InvokeCaller("UIGraphicBenchLoops", "AllocatedAfterWarmUp", {});
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(0, *static_cast<int64_t*>(ScriptingObjectUnbox(bytes)));
}
