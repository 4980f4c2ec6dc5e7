// The render-pipeline entries the engine calls by name through the core table: pipeline creation,
// rendering and clean-up, the rendering-feature queries, and the culling callback of a batch
// renderer group.
#include <atomic>
#include <cstring>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Scripting/CameraTestNatives.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingInvokers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
std::string Text(ScriptingStringPtr text)
{
    return text != nullptr ? ScriptingStringToCoreString(text).c_str() : "<null>";
}

std::string TakeNotes()
{
    ScriptingExceptionPtr exception = nullptr;
    return Text(ScriptingInvocation(TestMethod("RenderPipelineHooks", "Take")).InvokeString(&exception));
}

std::string Current()
{
    return Text(ScriptingInvocation(TestMethod("RenderPipelineHooks", "Current")).InvokeString(nullptr));
}

std::string Features()
{
    return Text(ScriptingInvocation(TestMethod("RenderPipelineHooks", "Features")).InvokeString(nullptr));
}

void SetFeatures(int32_t defaultMixedModes, int32_t mixedModes, int32_t bakeTypes, int32_t lightmapsModes)
{
    ScriptingInvocation set(TestMethod("RenderPipelineHooks", "SetFeatures"));
    for (int32_t value : {defaultMixedModes, mixedModes, bakeTypes, lightmapsModes})
        set.AddInt(value);
    set.Invoke(nullptr);
}

ScriptingObjectPtr NewSource(const char* name, bool makeDisposed)
{
    ScriptingInvocation make(TestMethod("RenderPipelineHooks", "NewSource"));
    make.AddString(name);
    make.AddBoolean(makeDisposed);
    return make.Invoke(nullptr);
}

// The test pipeline's call back into the engine: one render of its own, of no camera.
bool s_Reentered = false;
void Reenter()
{
    if (s_Reentered)
        return;
    s_Reentered = true;
    ScriptableRenderContext inner;
    DoPipelineRenderLoop(inner, nullptr, 0, nullptr, nullptr);
}

// The runtime binds a managed call once, when its caller is first compiled: registered before
// any render of the test pipeline.
void RegisterPipelineTestNatives()
{
    static const bool registered =
        (ScriptingRegisterInternalCall("ScriptingTests.RenderPipelineHooks::Reenter", reinterpret_cast<const void*>(&Reenter)), true);
    (void)registered;
}

// The engine's call of the render loop with the source; the exception's class name, or "".
std::string RenderThroughPipeline(ScriptingObjectPtr source, void* renderLoop)
{
    RegisterPipelineTestNatives();
    ScriptingInvocation render(GetCoreScriptingClasses().Method(kCore_RenderPipelineManager_DoRenderLoop_Internal));
    render.AddObject(source);
    render.AddArray(ScriptingArrayNew(GetCoreScriptingClasses().Class(kCore_Camera), int32_t(sizeof(ScriptingObjectPtr)), 0));
    render.AddIntPtr(renderLoop);
    render.m_LogException = false;
    ScriptingExceptionPtr exception = nullptr;
    render.Invoke(&exception);
    return exception != nullptr ? ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(exception))) : "";
}

void Cleanup()
{
    ScriptingInvocation(GetCoreScriptingClasses().Method(kCore_RenderPipelineManager_CleanupRenderPipeline)).Invoke(nullptr);
}

const char kDefaultFeatures[] = "0 7 7 1 TrueTrueTrueTrueFalseFalseFalseFalseTrue";
}

// The entries the engine reaches by name are all found in the core module.
TEST(RenderPipelineScripting, TheEngineFindsEveryEntryByName)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    EXPECT_NE(nullptr, core.Class(kCore_BatchRendererGroup));
    EXPECT_NE(nullptr, core.Class(kCore_BatchCullingContext));
    EXPECT_NE(nullptr, core.Class(kCore_BatchRendererCullingOutput));
    for (CoreScriptingSlot slot : {kCore_BatchRendererGroup_InvokeOnPerformCulling,
                                   kCore_RenderPipelineManager_CleanupRenderPipeline,
                                   kCore_RenderPipelineManager_DoRenderLoop_Internal,
                                   kCore_SupportedRenderingFeatures_FallbackMixedLightingModeByRef,
                                   kCore_SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef,
                                   kCore_SupportedRenderingFeatures_IsLightmapsModeSupportedByRef,
                                   kCore_SupportedRenderingFeatures_IsMixedLightingModeSupportedByRef})
        EXPECT_NE(nullptr, core.Method(slot)) << slot;
}

// A source makes its pipeline once and renders through it with the engine's context; another
// source disposes it and makes its own; the clean-up disposes the current one and restores the
// default features, once.
TEST(RenderPipelineScripting, TheRenderLoopMakesThePipelineOfItsSourceAndTheCleanupDisposesIt)
{
    RegisterCameraTestNatives();
    TakeNotes();
    void* renderLoop = reinterpret_cast<void*>(uintptr_t(0x1234));
    // No pipeline yet and no source: nothing renders.
    EXPECT_EQ("", RenderThroughPipeline(nullptr, renderLoop));
    EXPECT_EQ("", TakeNotes());
    EXPECT_EQ("none", Current());

    ScriptingObjectPtr first = NewSource("first", false);
    ScriptingObjectPtr second = NewSource("second", false);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ScriptingInvocation defaults(TestMethod("RenderPipelineHooks", "SourceDefaultsAreNull"));
    defaults.AddObject(first);
    EXPECT_TRUE(defaults.InvokeBoolean(nullptr));

    EXPECT_EQ("", RenderThroughPipeline(first, renderLoop));
    EXPECT_EQ("create first;render 0 4660;", TakeNotes());
    EXPECT_EQ("", RenderThroughPipeline(first, renderLoop));
    EXPECT_EQ("render 0 4660;", TakeNotes());
    EXPECT_EQ("", RenderThroughPipeline(second, renderLoop));
    EXPECT_EQ("dispose True;create second;render 0 4660;", TakeNotes());
    EXPECT_EQ("live", Current());

    SetFeatures(4, 4, 7, 0);
    Cleanup();
    EXPECT_EQ("dispose True;", TakeNotes());
    EXPECT_EQ("none", Current());
    EXPECT_EQ(kDefaultFeatures, Features());
    // Nothing current: a second clean-up does nothing, the features stay as set.
    SetFeatures(4, 4, 7, 0);
    Cleanup();
    EXPECT_EQ("", TakeNotes());
    EXPECT_EQ("4 4 7 0 TrueTrueTrueTrueFalseFalseFalseFalseTrue", Features());
    SetFeatures(0, 7, 7, 1);

    // A pipeline made disposed is refused by its render step.
    ScriptingObjectPtr spent = NewSource("spent", true);
    EXPECT_EQ("ObjectDisposedException", RenderThroughPipeline(spent, renderLoop));
    EXPECT_EQ("create spent;dispose True;", TakeNotes());
    EXPECT_EQ("disposed", Current());
    // Its source again: the disposed pipeline is replaced by a new one, also disposed.
    EXPECT_EQ("ObjectDisposedException", RenderThroughPipeline(spent, renderLoop));
    EXPECT_EQ("create spent;dispose True;", TakeNotes());
    // A disposed pipeline is not cleaned up again.
    Cleanup();
    EXPECT_EQ("", TakeNotes());
    EXPECT_EQ("disposed", Current());
    // A null source makes no pipeline; the disposed one left current still refuses to render.
    EXPECT_EQ("ObjectDisposedException", RenderThroughPipeline(nullptr, renderLoop));
    EXPECT_EQ("", TakeNotes());
    ScriptingInvocation(TestMethod("RenderPipelineHooks", "ClearCurrent")).Invoke(nullptr);
    EXPECT_EQ("", RenderThroughPipeline(nullptr, renderLoop));
    EXPECT_EQ("none", Current());

    for (ScriptingObjectPtr source : {first, second, spent})
        DestroyObjectNow(ScriptingObjectGetCachedPtr<Object>(source));
}

namespace
{
int32_t Fallback()
{
    int32_t mode = -1;
    ScriptingInvocation query(GetCoreScriptingClasses().Method(kCore_SupportedRenderingFeatures_FallbackMixedLightingModeByRef));
    query.AddIntPtr(&mode);
    query.Invoke(nullptr);
    return mode;
}

bool Supported(CoreScriptingSlot slot, int32_t value)
{
    bool supported = false;
    if (slot == kCore_SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef)
    {
        InvokeScriptingIsLightmapBakeTypeSupported(value, &supported);
        return supported;
    }
    ScriptingInvocation query(GetCoreScriptingClasses().Method(slot));
    query.AddEnum(value);
    query.AddIntPtr(&supported);
    query.Invoke(nullptr);
    return supported;
}

// One character per value from 0: 1 supported, 0 not.
std::string SupportedValues(CoreScriptingSlot slot, int32_t count)
{
    std::string answer;
    for (int32_t value = 0; value < count; ++value)
        answer += Supported(slot, value) ? '1' : '0';
    return answer;
}
}

TEST(RenderPipelineScripting, FeatureQueriesFollowTheActiveModeSets)
{
    Cleanup();
    struct Case
    {
        int32_t defaultMixedModes, mixedModes, bakeTypes, lightmapsModes;
        int32_t fallback;
        const char* mixedModesSupported;     // modes 0..3
        const char* bakeTypesSupported;      // types 0..8
        const char* lightmapsModesSupported; // modes 0..2
    };
    const Case cases[] = {
        // The defaults: shadowmask is the fallback.
        {0, 7, 7, 1, 2, "1110", "111111110", "110"},
        // No mixed mode: mixed baking is off whatever the bake types say.
        {0, 0, 7, 1, 0, "0000", "101111110", "110"},
        // Without baked lighting there is no mixed baking either.
        {0, 7, 5, 0, 0, "0000", "100011000", "100"},
        // Default modes among the supported ones decide: subtractive, shadowmask, else indirect.
        {2, 7, 7, 1, 1, "1110", "111111110", "110"},
        {4, 7, 7, 1, 2, "1110", "111111110", "110"},
        {3, 7, 7, 1, 0, "1110", "111111110", "110"},
        // A default outside the supported modes falls to the best supported one.
        {4, 3, 7, 1, 1, "1100", "111111110", "110"},
        {4, 1, 7, 1, 0, "1000", "111111110", "110"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.defaultMixedModes) + " " + std::to_string(c.mixedModes) + " " + std::to_string(c.bakeTypes));
        SetFeatures(c.defaultMixedModes, c.mixedModes, c.bakeTypes, c.lightmapsModes);
        EXPECT_EQ(c.fallback, Fallback());
        EXPECT_EQ(c.mixedModesSupported, SupportedValues(kCore_SupportedRenderingFeatures_IsMixedLightingModeSupportedByRef, 4));
        EXPECT_EQ(c.bakeTypesSupported, SupportedValues(kCore_SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef, 9));
        EXPECT_EQ(c.lightmapsModesSupported, SupportedValues(kCore_SupportedRenderingFeatures_IsLightmapsModeSupportedByRef, 3));
    }
    SetFeatures(0, 7, 7, 1);
    EXPECT_EQ(kDefaultFeatures, Features());
}

namespace
{
// The engine's culling record: the fence, the three arrays and their counts.
struct CullingOutput
{
    uint8_t fence[16];
    void* planes;
    void* batchVisibility;
    void* visibleIndices;
    int32_t planeCount;
    int32_t batchVisibilityCount;
    int32_t visibleIndexCount;
};

struct LodParameters
{
    int32_t orthographic;
    float position[3];
    float fieldOfView;
    float orthoSize;
    int32_t pixelHeight;
};
}

// The callback sees the engine's arrays in place and the camera's parameters; its fence is stored
// in the record, and the batched jobs are started also when it throws.
TEST(RenderPipelineScripting, CullingHandsTheEnginesArraysToTheCallbackAndStartsTheBatchedJobs)
{
    const bool started = GetGlobalJobBatcher() == nullptr;
    if (started)
        InitializeJobSystem();
    JobBatcher* batcher = GetGlobalJobBatcher();
    ASSERT_NE(nullptr, batcher);
    float planes[2][4] = {{0.0f, 1.0f, 0.0f, 2.5f}, {1.0f, 0.0f, 0.0f, -1.0f}};
    int32_t visibility[3] = {0, 12, 0};
    int32_t indices[4] = {-1, -1, -1, -1};
    LodParameters lod = {0, {1.0f, 2.0f, 3.0f}, 60.0f, 5.0f, 768};
    for (bool throwing : {false, true})
    {
        SCOPED_TRACE(throwing ? "throwing" : "returning");
        CullingOutput output;
        std::memset(output.fence, 0xAB, sizeof output.fence);
        output.planes = planes;
        output.batchVisibility = visibility;
        output.visibleIndices = indices;
        output.planeCount = 2;
        output.batchVisibilityCount = 1;
        output.visibleIndexCount = 4;
        ScriptingInvocation make(TestMethod("RenderPipelineHooks", "NewGroup"));
        make.AddBoolean(throwing);
        ScriptingObjectPtr group = make.Invoke(nullptr);
        ASSERT_NE(nullptr, group);

        std::atomic<int> runs{0};
        JobFence fence;
        batcher->ScheduleJob(
            fence, [](void* data) { ++*static_cast<std::atomic<int>*>(data); }, &runs, JobFence());
        ScriptingExceptionPtr exception = nullptr;
        InvokeScriptingPerformCulling(group, &output, &lod, &exception);
        EXPECT_EQ(0, batcher->GetPendingJobCount());
        CompleteJobFence(fence);
        EXPECT_EQ(1, runs.load());
        EXPECT_EQ("cull 2 2.5 1 12 4 768;", TakeNotes());
        EXPECT_EQ(throwing, exception != nullptr);
        const uint8_t returned = throwing ? 0xAB : 0x00;
        for (uint8_t byte : output.fence)
            EXPECT_EQ(returned, byte);
        EXPECT_EQ(throwing ? -1 : 7, indices[0]);
        indices[0] = -1;
    }
    if (started)
        ShutdownJobSystem();
}

TEST(RenderPipelineScripting, LevelOfDetailParametersCompareAndHashAsComposed)
{
    EXPECT_EQ("True True True False True", Text(ScriptingInvocation(TestMethod("RenderPipelineHooks", "LodEquality")).InvokeString(nullptr)));
}

namespace
{
// The engine's render of cameras through the pipeline of the settings' asset, as a camera or the
// render manager starts it: the cameras' names as the pipeline noted them.
class PipelineRenderTest : public ManagedCallerTest
{
protected:
    void SetUp() override
    {
        RegisterCameraTestNatives();
        RegisterPipelineTestNatives();
        Cleanup();
        TakeNotes();
        ClearLogMessagesOnce();
        m_Previous = GetManagerPtrFromTable(kGraphicsSettingsSlot);
        m_Settings = &ProduceObject<GraphicsSettings>();
        m_Made.push_back(m_Settings->GetInstanceID());
        SetManagerPtrInTable(kGraphicsSettingsSlot, m_Settings);
        m_Source = NewSource("asset", false);
        m_Settings->SetCustomRenderPipeline(ScriptingObjectGetInstanceID(m_Source));
    }
    void TearDown() override
    {
        Cleanup();
        TakeNotes();
        SetManagerPtrInTable(kGraphicsSettingsSlot, m_Previous);
        DestroyObjectNow(ScriptingObjectGetCachedPtr<Object>(m_Source));
        ManagedCallerTest::TearDown();
    }
    Camera& MakeCamera(const char* name)
    {
        GameObject& gameObject = MakeGameObject(name);
        AddComponentByName(gameObject, "Camera");
        return *gameObject.QueryComponent<Camera>();
    }

    Object* m_Previous = nullptr;
    GraphicsSettings* m_Settings = nullptr;
    ScriptingObjectPtr m_Source = nullptr;
};

}

TEST_F(PipelineRenderTest, ThePipelineReceivesOneWrapperPerCamera)
{
    ASSERT_TRUE(IsRenderPipelineActive());
    Camera* cameras[2] = {&MakeCamera("Left"), &MakeCamera("Right")};
    ScriptableRenderContext context;
    RenderCamerasWithPipeline(context, cameras, 2, nullptr, nullptr);
    const std::string notes = TakeNotes();
    EXPECT_EQ(0u, notes.find("create asset;render 2 ")) << notes;
    EXPECT_NE(std::string::npos, notes.find(" Left Right;")) << notes;

    // The settings name no asset: no pipeline, nothing handed over.
    m_Settings->SetCustomRenderPipeline(kInstanceIDNone);
    EXPECT_FALSE(IsRenderPipelineActive());
    EXPECT_EQ(nullptr, GetRenderPipelineDefaultMaterial(kDefaultMaterial));
}

TEST_F(PipelineRenderTest, ARenderStartedInsideThePipelinesRenderIsReportedOnceAndGoesOn)
{
    ScriptingInvocation reenter(TestMethod("RenderPipelineHooks", "SetReenter"));
    reenter.AddBoolean(true);
    reenter.Invoke(nullptr);
    ScopedLogCapture log;
    for (int32_t render = 0; render < 2; ++render)
    {
        s_Reentered = false;
        Camera* camera = &MakeCamera("Main");
        ScriptableRenderContext context;
        DoPipelineRenderLoop(context, &camera, 1, nullptr, nullptr);
    }
    ScriptingInvocation stop(TestMethod("RenderPipelineHooks", "SetReenter"));
    stop.AddBoolean(false);
    stop.Invoke(nullptr);
    // Each outer render rendered the inner one too.
    const std::string notes = TakeNotes();
    size_t renders = 0;
    for (size_t at = notes.find("render "); at != std::string::npos; at = notes.find("render ", at + 1))
        ++renders;
    EXPECT_EQ(4u, renders) << notes;
    // Every context reports the missing blit shader; the re-entry is reported once.
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : log.GetEntries())
        if (entry.message != "Unable to use Blit. Shader is not yet initialized!")
            messages.push_back(entry.message);
    EXPECT_EQ(std::vector<std::string>{"Recursive rendering is not supported in SRP (are you calling Camera.Render from within a render pipeline?)."},
              messages);
}

TEST_F(PipelineRenderTest, AContextWithoutTheBlitShaderReportsItAndStillRenders)
{
    ScriptableRenderContext::ForgetBlitMaterial();
    ScopedLogCapture log;
    ScriptableRenderContext context;
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Unable to use Blit. Shader is not yet initialized!", log.GetEntries()[0].message);
    EXPECT_EQ("./Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext", log.GetEntries()[0].file);
    EXPECT_EQ(157, log.GetEntries()[0].line);
    Camera* camera = &MakeCamera("Main");
    DoPipelineRenderLoop(context, &camera, 1, nullptr, nullptr);
    EXPECT_NE(std::string::npos, TakeNotes().find(" Main;"));
}

TEST_F(PipelineRenderTest, ACamerasScriptableRenderHandsItAloneToThePipelineAndFiresItsLastEvent)
{
    Camera& camera = MakeCamera("Solo");
    MakeCamera("Other");
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
    CommandStreamWriter(*buffer).Write(kRenderCommandSetViewport, rendercommand::Rect{3, 0, 8, 8});
    camera.GetRenderingEvents().AddBuffer(kCameraEventAfterEverything, *buffer);
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    ShaderPassContext context;
    camera.RenderScriptable(context, kCameraRenderExplicit);
    SetGfxDevice(nullptr);
    const std::string notes = TakeNotes();
    EXPECT_NE(std::string::npos, notes.find("render 1 ")) << notes;
    EXPECT_NE(std::string::npos, notes.find(" Solo;")) << notes;
    EXPECT_EQ(3, device.GetViewport().x) << "the after-everything buffer ran";
    EXPECT_FALSE(camera.IsRendering());
    camera.GetRenderingEvents().ReleaseAll();
    EXPECT_EQ(1, buffer->GetRefCount());
    buffer->Release();
}
