// The engine in this process, on the demo content of its tests (two scenes and a keeper that
// changes between them): the whole start-up, first scene, frames, a scene change, pause, focus, a
// refused quit and the shutdown, in this order, with a test clock, and between them the scripts on
// the engine's textures, sprites, canvases and cameras. The in-process tests share the one engine
// start of this process, which whichever of them runs first makes, so that each also runs alone;
// the life cycle's steps follow one another in declaration order. The first scene's frames with
// and without the splash run in child processes.
#include <dirent.h>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include "Classes/PlayerRunTestsSupport.h"
#include "Classes/PlayerTestSupport.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/Foundation/Foundation.h"
#include "PlatformDependent/rEvoveZovize/PlayerPrefs.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/ShellPlatformEvents.h"
#include "PlatformDependent/rEvoveZovize/SplashScreen.h"
#include "Platform/Host/Host.h"
#include "PlatformDependent/rEvoveZovize/VuzadAppController.h"
#include "Platform/UIKit/Application.h"
#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "PlatformDependent/rEvoveZovize/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Bootstrap/BundlePath.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Modules/Animation/Constraints/ConstraintManager.h"
#include "Modules/Animation/Constraints/ConstraintTestSupport.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Modules/TextRendering/Public/DynamicFontFreeType.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/TextureArraysTestSupport.h"
#include "Runtime/Misc/LoadOperation.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Modules/ScreenCapture/CaptureScreenshot.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Export/Scripting/GameObjectExport.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/Argv.h"
#include "VzTestPaths.h"

namespace
{
// The test clock: real time advances only when a test says so.
double s_Now = 0.0;

double TestClock()
{
    return s_Now;
}

// The scene load the content's script asks for is held back until the scene-load test lets it
// activate, so that the loading thread's pace cannot decide which test's frames it lands in.
AsyncOperation* s_HeldSceneLoad = nullptr;

ScriptingClassPtr ManagedClass(const char* assembly, const char* nameSpace, const char* name)
{
    ScriptingImagePtr image = ScriptingLoadAssemblyImage(assembly);
    return image != nullptr ? ScriptingClassFromName(image, nameSpace, name) : nullptr;
}

std::string ContentAssembly()
{
    return std::string(GetBundlePath()) + "/Data/Managed/PlayerDemoFixture.dll";
}

// What a static managed method without arguments returns as text.
std::string TakeLog(ScriptingClassPtr klass)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr text = ScriptingInvocation(ScriptingClassFindMethod(klass, "Take", 0)).InvokeString(&exception);
    return exception == nullptr ? std::string(ScriptingStringToCoreString(text).c_str()) : "<thrown>";
}

std::string TakeJournal()
{
    return TakeLog(ManagedClass(ContentAssembly().c_str(), "PictureBook", "Journal"));
}

ScriptingClassPtr TestScriptClass(const char* name)
{
    return ManagedClass(VZ_MANAGED_DIR "/ScriptingRuntimeTests.dll", "ScriptingTests", name);
}

ScriptingClassPtr ApplicationCalls()
{
    return TestScriptClass("ApplicationCalls");
}

int s_PauseCallbacks = 0;

bool s_LastPause = false;

void CountPause(bool paused)
{
    ++s_PauseCallbacks;
    s_LastPause = paused;
}

int s_PreferenceSyncs = 0;

void CountedSync()
{
    ++s_PreferenceSyncs;
    PlayerPrefs::Sync();
}

GameObject* FindGameObject(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType<GameObject>(objects);
    for (Object* object : objects)
        if (std::string(object->GetName()) == name)
            return static_cast<GameObject*>(object);
    return nullptr;
}

// The scene load the keeper's script started and keeps (its field "m_SceneLoad"), while it runs.
AsyncOperation* KeepersRunningSceneLoad()
{
    GameObject* keeper = FindGameObject("Keeper");
    MonoBehaviour* script = keeper != nullptr ? keeper->QueryComponent<MonoBehaviour>() : nullptr;
    ScriptingObjectPtr instance = script != nullptr ? script->GetInstance() : nullptr;
    ScriptingFieldPtr field = instance != nullptr ? ScriptingClassGetField(ScriptingObjectGetClass(instance), "m_SceneLoad") : nullptr;
    if (field == nullptr)
        return nullptr;
    ScriptingObjectPtr load = *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(instance) + ScriptingFieldGetOffset(field));
    AsyncOperation* operation = load != nullptr ? ScriptingObjectGetCachedPtr<AsyncOperation>(load) : nullptr;
    return operation != nullptr && !operation->IsDone() ? operation : nullptr;
}

// One frame of the player loop after the clock moved on by seconds. A scene load the frame's
// scripts started is held back at once: it can activate no earlier than the next frame's preload
// update.
void Frame(double seconds)
{
    s_Now += seconds;
    PlayerLoop();
    AsyncOperation* started = KeepersRunningSceneLoad();
    if (started != nullptr && s_HeldSceneLoad == nullptr)
    {
        started->SetAllowSceneActivation(false);
        started->Retain();
        s_HeldSceneLoad = started;
    }
}

// The journal's entries.
std::vector<std::string> Entries(const std::string& journal)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start < journal.size())
    {
        const size_t end = std::min(journal.find(',', start), journal.size());
        if (end > start)
            entries.push_back(journal.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

int Count(const std::vector<std::string>& entries, const std::string& entry)
{
    return int(std::count(entries.begin(), entries.end(), entry));
}

// In a child process of its own: the engine on the built data with the virtual clock, the first
// scene asked for by the shell's entry point, then engine frames 1/30 s apart. The exit code has
// one bit per failed check.
[[noreturn]] void RunFirstSceneFrames(bool splash)
{
    HostSetClockKind(HostClockKind::kVirtual);
    if (!EngineStartNoGraphics(GetBundlePath()) || !EngineStartGraphics(false))
        std::_Exit(100);
    GetPlayerSettings()->GetSplashScreen().m_ShowVuzadSplashScreen = splash;
    EngineLoadFirstScene();
    TakeJournal();
    int failures = 0;
    double firstUpdate = -1.0;
    for (int frame = 1; frame <= 600 && firstUpdate < 0.0; ++frame)
    {
        HostClockAdvanceTo(frame / 30.0);
        EngineFrame(true);
        const std::string journal = TakeJournal();
        if (journal.find("Update") != std::string::npos)
            firstUpdate = HostClockNow();
        // The scene awakes only once the splash closes, and the loop runs in the frame it is in.
        if (journal.find("Awake") != std::string::npos && (!SplashScreenClosing() || journal.find("Update") == std::string::npos))
            failures |= 1;
        if (splash)
            PlayerSleepBriefly();
    }
    if (firstUpdate < 0.0)
        failures |= 2;
    // The splash's two seconds run from its first frame; without it the first frame runs the loop.
    if (splash ? firstUpdate < 2.0 + 1.0 / 30.0 - 1e-9 : firstUpdate != 1.0 / 30.0)
        failures |= 4;
    std::_Exit(failures);
}

TEST(PlayerRunDeathTest, TheSplashHoldsTheFirstSceneBackAndTheLoopStartsInTheFrameItIsIn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunFirstSceneFrames(true), testing::ExitedWithCode(0), "");
}

TEST(PlayerRunDeathTest, WithoutTheSplashTheFirstFrameRunsThePlayerLoop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunFirstSceneFrames(false), testing::ExitedWithCode(0), "");
}

// What the process's one engine start on the built data showed on its way.
struct EngineStartRecord
{
    bool started = false;
    // The settings managers there once the start without graphics is done.
    bool settingsWithoutGraphics = false;
    // A graphics start with no rendering API chosen: its answer and its console.
    bool startedWithoutAnAPI = true;
    std::string withoutAnAPIConsole;
    // The engine graphics' start: its console and the scripts' journal.
    std::string graphicsConsole;
    std::string graphicsJournal;
};

// The engine start every in-process test runs on, made by whichever of them comes first: without
// graphics, a graphics start refused for want of a rendering API, then with graphics on the test
// clock, the managed application's methods and the platform services given to the player.
const EngineStartRecord& StartedEngine()
{
    static bool attempted = false;
    static EngineStartRecord record;
    if (attempted)
        return record;
    attempted = true;
    if (!EngineStartNoGraphics(GetBundlePath()) || GetScreenManagerPtr() == nullptr)
        return record;
    record.settingsWithoutGraphics = IsManagerPresent(kPlayerSettingsSlot) && IsManagerPresent(kBuildSettingsSlot) &&
                                     IsManagerPresent(kGraphicsSettingsSlot) && IsManagerPresent(kQualitySettingsSlot);
    {
        TestConsoleCapture failure;
        record.startedWithoutAnAPI = EngineStartGraphics(true);
        record.withoutAnAPIConsole = failure.GetText();
    }
    if (!EngineStartGraphics(false))
        return record;
    GetTimeManager().SetRealTimeSource(&TestClock);
    TestConsoleCapture capture;
    const bool graphics = InitializeEngineGraphics();
    record.graphicsConsole = capture.GetText();
    record.graphicsJournal = TakeJournal();
    ScriptingClassPtr application = ApplicationCalls();
    if (!graphics || application == nullptr)
        return record;
    static PlayerApplicationMethods methods;
    methods.wantsToQuit = ScriptingClassFindMethod(application, "Internal_ApplicationWantsToQuit", 0);
    methods.quit = ScriptingClassFindMethod(application, "Internal_ApplicationQuit", 0);
    methods.focusChanged = ScriptingClassFindMethod(application, "InvokeFocusChanged", 1);
    methods.lowMemory = ScriptingClassFindMethod(application, "CallLowMemory", 0);
    SetPlayerApplicationMethods(&methods);
    static const PlayerPlatformServices services = {&InitScreenManager, &CountedSync};
    SetPlayerPlatformServices(&services);
    record.started = true;
    return record;
}

// The player's life cycle, from the first scene to the clean-up: tests each going on from the
// state the one before left, in this order. A step that needs that state is skipped when it does
// not follow: run out of order (alone, shuffled), after another test ran player frames since the
// step before, or, for the clean-up, with tests of the suite still to come. The pause, focus and
// resign steps need only the started engine and run either way.
const char* const kLifeCycle[] = {"TheFirstSceneLoadsAsynchronouslyUnderPreloadingAndRenderFrames",
                                  "LoopFramesRunTheScriptAsOftenAsTheClocksImply",
                                  "TheScenesLoadKeepsTheRootAndTellsTheScripts",
                                  "TheApplicationsLevelLoadReplacesTheSceneByTheNextFrameAndAnUnknownNameLoadsNothing",
                                  "PauseChangesNotifyOnceAndTheNextFrameAdvancesOneStep",
                                  "FocusNotifiesOnlyOnAChangeOrWhenForced",
                                  "ResigningPausesWithOneDeferredMessageAndAScriptsPauseSurvivesReactivation",
                                  "AQuitTheScriptsRefuseLeavesThePlayerRunning",
                                  "TheConstraintManagersStepEvaluatesASceneConstraintInEveryFrame",
                                  "TheCleanupQuitsDestroysEverythingAndStopsTheThreads"};

size_t s_LifeCycleStepsRun = 0;

bool s_LifeCycleInterrupted = false;

bool s_InLifeCycleStep = false;

// Whether a test of the running suite that this run includes has not run yet.
bool SuiteTestsToCome()
{
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    const testing::TestSuite& suite = *run.current_test_suite();
    for (int i = 0; i < suite.total_test_count(); ++i)
    {
        const testing::TestInfo& test = *suite.GetTestInfo(i);
        if (&test != run.current_test_info() && test.should_run() && test.result()->start_timestamp() == 0)
            return true;
    }
    return false;
}

// Whether the running test follows as the life cycle's next step; if so it is taken as run.
bool TakeLifeCycleStep()
{
    const char* name = testing::UnitTest::GetInstance()->current_test_info()->name();
    const bool follows = s_LifeCycleStepsRun < std::size(kLifeCycle) && std::strcmp(name, kLifeCycle[s_LifeCycleStepsRun]) == 0 &&
                         !s_LifeCycleInterrupted && (s_LifeCycleStepsRun + 1 < std::size(kLifeCycle) || !SuiteTestsToCome());
    if (follows)
    {
        ++s_LifeCycleStepsRun;
        s_InLifeCycleStep = true;
    }
    return follows;
}

// Why a step that does not follow is skipped.
std::string OutOfLifeCycleOrder()
{
    if (s_LifeCycleInterrupted)
        return "another test ran player frames since the life cycle's last step";
    if (s_LifeCycleStepsRun + 1 == std::size(kLifeCycle))
        return "tests of the suite still to come need the engine the clean-up ends";
    return s_LifeCycleStepsRun == 0 ? std::string("the life cycle has not begun with ") + kLifeCycle[0]
                                    : std::string("the life cycle's last step was ") + kLifeCycle[s_LifeCycleStepsRun - 1];
}

// The in-process tests: each starts from the engine start, so that it runs alone as in the whole
// run. Player frames a test outside the life cycle runs, once that began, leave its state behind.
class PlayerRun : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartedEngine().started && IsManagerPresent(kTimeManagerSlot)) << "the engine did not start on the built data, or was cleaned up";
        m_FramesBefore = GetTimeManager().GetFrameCount();
    }
    void TearDown() override
    {
        if (!s_InLifeCycleStep && s_LifeCycleStepsRun > 0 && IsManagerPresent(kTimeManagerSlot) && GetTimeManager().GetFrameCount() != m_FramesBefore)
            s_LifeCycleInterrupted = true;
        s_InLifeCycleStep = false;
    }

private:
    int32_t m_FramesBefore = 0;
};

TEST_F(PlayerRun, StartsWithoutAndWithGraphicsOnTheBuiltData)
{
    const EngineStartRecord& start = StartedEngine();
    // The graphics and quality settings are loaded without graphics too.
    EXPECT_TRUE(start.settingsWithoutGraphics);
    ASSERT_NE(nullptr, GetScreenManagerPtr());
    {
        // The built data lists Metal, then OpenGL ES 3.
        int apis[3] = {};
        ASSERT_EQ(2, EngineGetGraphicsAPIs(3, apis));
        EXPECT_EQ(4, apis[0]);
        EXPECT_EQ(3, apis[1]);
        EXPECT_EQ(1, EngineGetGraphicsAPIs(1, apis));
    }
    {
        // The orientation settings reach the screen: the allowed autorotation and the default
        // orientation's request (settings 0-4 ask for the engine's 1, 2, 4, 3, 5).
        const PlayerSettings& settings = *GetPlayerSettings();
        const ScreenManager& screen = *GetScreenManagerPtr();
        EXPECT_EQ(settings.allowedAutorotateToPortrait, screen.IsOrientationEnabled(1u << 0));
        EXPECT_EQ(settings.allowedAutorotateToLandscapeLeft, screen.IsOrientationEnabled(1u << 2));
        EXPECT_EQ(settings.allowedAutorotateToLandscapeRight, screen.IsOrientationEnabled(1u << 3));
        const int32_t expected[] = {1, 2, 4, 3, 5};
        ASSERT_GE(settings.defaultScreenOrientation, 0);
        ASSERT_LE(settings.defaultScreenOrientation, 4);
        EXPECT_EQ(expected[settings.defaultScreenOrientation], screen.GetRequestedOrientation());
    }
    // No rendering API chosen: no device, and the graphics start does not begin.
    EXPECT_FALSE(start.startedWithoutAnAPI);
    EXPECT_NE(std::string::npos, start.withoutAnAPIConsole.find("   gfx device intialization failed\n")) << start.withoutAnAPIConsole;
    EXPECT_EQ(std::string::npos, start.withoutAnAPIConsole.find("Initialize engine version")) << start.withoutAnAPIConsole;
    EXPECT_TRUE(IsManagerPresent(kTimeManagerSlot));
    EXPECT_TRUE(IsManagerPresent(kScriptingManagerSlot));
    EXPECT_EQ("", start.graphicsConsole);
    EXPECT_EQ("SubsystemRegistration,AfterAssembliesLoaded", start.graphicsJournal);

    // The built-in resource files stand behind their path names, whatever the letters' case.
    EXPECT_TRUE(GetBuiltinResourceManager().IsInitialized());
    // The start keeps the built-in error shader and the largest level-of-detail limit.
    ASSERT_NE(nullptr, Shader::GetErrorShaderIfLoaded());
    EXPECT_STREQ("Hidden/InternalErrorShader", Shader::GetErrorShaderIfLoaded()->GetName());
    EXPECT_EQ(INT32_MAX, GetGlobalMaximumLOD());
    EXPECT_EQ(std::string(GetBundlePath()) + "/Data/vuzad default resources",
              GetPersistentManager()->ResolvePath("Library/vuzad default resources").c_str());
    EXPECT_STREQ("Resources/vuzad_builtin_extra", GetPersistentManager()->ResolvePath("Resources/vuzad_builtin_extra").c_str());
}

// A static method of the faces' test assembly with object arguments, its answer as text.
std::string AssetFacesAnswer(const char* method, std::initializer_list<ScriptingObjectPtr> arguments)
{
    ScriptingClassPtr klass = ManagedClass(VZ_MANAGED_DIR "/AssetFaceTests.dll", "AssetFaceTests", "AssetFaces");
    ScriptingMethodPtr found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int32_t(arguments.size())) : nullptr;
    if (found == nullptr)
        return "<missing>";
    ScriptingInvocation invocation(found);
    for (ScriptingObjectPtr argument : arguments)
        invocation.AddObject(argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr answer = invocation.Invoke(&exception);
    if (exception != nullptr || answer == nullptr)
        return "<thrown>";
    return ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(answer)).c_str();
}

// While alive, the device samples RGBA32 textures: started without a rendering API it samples no
// format.
class ScopedSampledRGBA32
{
public:
    ScopedSampledRGBA32()
        : m_Saved(GetGraphicsCaps())
    {
        GetGraphicsCaps().formatCaps[GetGraphicsFormat(kTexFormatRGBA32, false, kGammaColorSpace)] |= 1u << kFormatUsageBitSample;
    }
    ~ScopedSampledRGBA32() { GetGraphicsCaps() = m_Saved; }

private:
    const GraphicsCaps m_Saved;
};

// A static method of the assembly's class, given object arguments; a raised exception fails the
// test.
ScriptingObjectPtr AssetFacesCall(const char* className, const char* method, std::initializer_list<ScriptingObjectPtr> arguments = {})
{
    ScriptingClassPtr klass = ManagedClass(VZ_MANAGED_DIR "/AssetFaceTests.dll", "AssetFaceTests", className);
    ScriptingMethodPtr found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int(arguments.size())) : nullptr;
    EXPECT_NE(nullptr, found) << method;
    if (found == nullptr)
        return nullptr;
    ScriptingInvocation invocation(found);
    for (ScriptingObjectPtr argument : arguments)
        invocation.AddObject(argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr answer = invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception) << method;
    return exception == nullptr ? answer : nullptr;
}

std::string AnswerText(ScriptingObjectPtr answer)
{
    return answer != nullptr ? ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(answer)).c_str() : "<null>";
}

// The canvas renderer's own mesh: "<count>:" and every step-th vertex from the first as "x,y",
// with "/r,g,b,a" of its colours or "/u,v" of a UV channel when a channel is given.
std::string CanvasMeshText(ScriptingObjectPtr wrapper, int32_t channel = -1, uint32_t step = 1)
{
    const UI::CanvasRenderer* renderer = wrapper != nullptr ? ScriptingObjectGetCachedPtr<UI::CanvasRenderer>(wrapper) : nullptr;
    const SharedMeshData* mesh = renderer != nullptr ? renderer->GetMeshSnapshot() : nullptr;
    if (mesh == nullptr)
        return "<no mesh>";
    const VertexData& vertices = mesh->m_VertexData;
    const bool colours = channel == kVertexAttrColor;
    if (vertices.GetChannel(kVertexAttrPosition).format != kChannelFormatFloat ||
        (channel >= 0 && vertices.GetChannel(channel).format != (colours ? kChannelFormatUNorm8 : kChannelFormatFloat)))
        return "<other channel formats>";
    std::ostringstream text;
    text << vertices.GetVertexCount() << ':';
    for (uint32_t i = 0; i < vertices.GetVertexCount(); i += step)
    {
        const float* position = reinterpret_cast<const float*>(vertices.GetChannelPointer(kVertexAttrPosition, i));
        // Plus zero: the pixel adjustment may leave negative zeros.
        text << ' ' << position[0] + 0.0f << ',' << position[1] + 0.0f;
        if (channel < 0)
            continue;
        const uint8_t* value = vertices.GetChannelPointer(channel, i);
        if (colours)
            text << '/' << int(value[0]) << ',' << int(value[1]) << ',' << int(value[2]) << ',' << int(value[3]);
        else
            text << '/' << reinterpret_cast<const float*>(value)[0] + 0.0f << ',' << reinterpret_cast<const float*>(value)[1] + 0.0f;
    }
    return text.str();
}

ScriptingObjectPtr NewScriptTexture(int width, int height)
{
    ScriptingClassPtr klass = ManagedClass(VZ_MANAGED_DIR "/AssetFaceTests.dll", "AssetFaceTests", "AssetFaces");
    ScriptingInvocation invocation(ScriptingClassFindMethod(klass, "NewTexture", 2));
    invocation.AddInt(width);
    invocation.AddInt(height);
    return invocation.Invoke(nullptr);
}

// Scripts on the engine's own textures: a texture of a width and a height is RGBA32 with the
// whole chain; whole-level reads shrink with the level; Apply after the CPU copy was
// released raises before the engine; JPEG encodes at 75 by default and clamps 150 to 100; bytes
// that are no image load as the 8 x 8 error picture and answer true; an unreadable texture cannot
// be encoded.
TEST_F(PlayerRun, ScriptsReadWriteEncodeAndLoadTheEnginesTextures)
{
    ScopedSampledRGBA32 sampled;
    ScriptingObjectPtr pixels = NewScriptTexture(4, 4);
    Texture2D* texture = ScriptingObjectGetCachedPtr<Texture2D>(pixels);
    ASSERT_NE(nullptr, texture);
    texture->SetName("pixels");
    EXPECT_EQ(3, texture->GetMipmapCount());
    EXPECT_EQ(4, texture->GetStoredTextureFormat());
    const std::string answer = AssetFacesAnswer("RealPixels", {pixels});
    EXPECT_EQ(0u, answer.find("RGBA32 1 4 16 False\nVuzadException|Texture 'pixels' is not readable")) << answer;
    EXPECT_FALSE(texture->IsReadable());

    TestConsoleCapture console;
    ScriptingObjectPtr picture = NewScriptTexture(16, 8);
    Texture2D* encoded = ScriptingObjectGetCachedPtr<Texture2D>(picture);
    ASSERT_NE(nullptr, encoded);
    encoded->SetName("page");
    const std::string encodings = AssetFacesAnswer("Encodings", {picture});
    EXPECT_EQ(0u, encodings.find("same differs same True 8x8\nArgumentException(")) << encodings;
    EXPECT_NE(std::string::npos, encodings.find("page")) << encodings;
    DestroyObjectNow(texture);
    DestroyObjectNow(encoded);
}

// A script reads the engine's CPU copy of a texture as raw bytes; a memory snapshot's metadata
// carries them after the platform text, with the screenshot's size and format. A texture without
// a readable copy answers unfilled bytes and logs why.
TEST_F(PlayerRun, RawTextureDataCopiesTheCPUImageIntoSnapshotMetadata)
{
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    ASSERT_TRUE(texture->InitTexture(2, 1, kTexFormatRGBA32, 0, 1, 1));
    const ColorRGBA32 pixels[] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8)};
    ASSERT_TRUE(texture->SetPixels32(pixels, 2, 0));
    ScriptingObjectPtr wrapper = ScriptingWrapperFor(texture);
    EXPECT_EQ("8|01-02-03-04-05-06-07-08", AnswerText(AssetFacesCall("SnapshotFaces", "RawData", {wrapper})));

    AssetFacesCall("SnapshotFaces", "ShowScreenshot", {wrapper});
    ScriptingInvocation prepare(GetCoreScriptingClasses().MethodToInvoke(kCore_MemoryProfiler_PrepareMetadata));
    ScriptingExceptionPtr exception = nullptr;
    const std::vector<int> blob = ScriptingByteArrayValues(reinterpret_cast<ScriptingArrayPtr>(prepare.Invoke(&exception)));
    EXPECT_EQ(nullptr, exception);
    AssetFacesCall("SnapshotFaces", "ShowScreenshot", {nullptr});
    EXPECT_EQ(
        (std::vector<int>{0, 0, 0, 0, 3, 0, 0, 0, 'i', 0, 'o', 0, 's', 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0}),
        blob);

    texture->MarkNoLongerReadable();
    {
        TestConsoleCapture console;
        EXPECT_EQ("8|00-00-00-00-00-00-00-00", AnswerText(AssetFacesCall("SnapshotFaces", "RawData", {wrapper})));
        EXPECT_NE(std::string::npos, console.GetText().find("Texture needs to be marked as Read/Write to be able to GetRawTextureData in player"))
            << console.GetText();
    }
    DestroyObjectNow(texture);
}

// Sprites a script creates are the engine's: a tight request too narrow to trace keeps the full
// rectangle, a traced one has more vertices and whole triangles within its rectangle, and a full
// rectangle around a corner pivot lies from (0, 0) to (0.32, 0.32).
TEST_F(PlayerRun, ScriptsCreateTheEnginesSpritesWithFullOrTracedMeshes)
{
    ScopedSampledRGBA32 sampled;
    EXPECT_EQ("4 True True True 50 4 0,0.32", AssetFacesAnswer("RealSprites", {}));
}

// A script on an engine renderer: the order 40000 reads -25536; the first read of its material
// makes one copy of the shared one, named as its instance, the second read answers that copy, and
// a tint given to the copy leaves the shared material's as it was.
TEST_F(PlayerRun, ScriptsOnAnEngineRendererKeepTheOrderIn16BitsAndCopyTheMaterialOnce)
{
    EXPECT_EQ("-25536 True True 1 brush (Instance)|brush 1,1,1,1 1,0,0,1", AnswerText(AssetFacesCall("AssetFaces", "RealRenderer")));
}

// The engine's index and channel writes told of more elements than their arrays hold raise
// ArgumentException and copy nothing.
TEST_F(PlayerRun, TheEnginesMeshWritesRefuseCountsAboveTheirArraysLength)
{
    EXPECT_EQ("ArgumentException|The count 6 is outside the array's 3 elements.\n"
              "ArgumentException|The count 3 is outside the array's 2 elements.\n0 0",
              AnswerText(AssetFacesCall("AssetFaces", "OversizedMeshWrites")));
}

// The names of this process's threads.
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* task = readdir(tasks))
        {
            if (task->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            names.push_back(name);
        }
        closedir(tasks);
    }
    return names;
}

bool HasRenderThread()
{
    const std::vector<std::string> names = ThreadNames();
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.rfind("VuzadGfxDevice", 0) == 0; });
}

// Whether the render thread is there once the expected state has had up to two seconds to show: a new thread takes
// its name when it first runs.
bool RenderThreadSettlesAs(bool expected)
{
    for (int attempt = 0; attempt < 200 && HasRenderThread() != expected; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return HasRenderThread();
}

TEST_F(PlayerRun, GraphicsStartsHeadlessOnTheShellsOpenGLES3InEveryThreadingModeAndShutsDown)
{
    struct Row
    {
        const char* argument;
        int32_t mode;
    };
    SetVuzadSelectedRenderingAPI(3);
    InstallShellGraphicsServices();
    InstallShellContextHooks();
    for (const Row& row : {Row{"-force-gfx-direct", kGfxThreadingModeDirect},
                           Row{"-force-gfx-st", kGfxThreadingModeNonThreaded},
                           Row{"-force-gfx-mt", kGfxThreadingModeThreaded}})
    {
        GetBootConfig().Clear();
        GetBootConfig().InitFromCommandLine(&row.argument, 1);
        TestConsoleCapture console;
        ASSERT_NE(nullptr, InitializeGfxDevice()) << row.argument << console.GetText();
        ASSERT_TRUE(PlayerInitEngineGraphics()) << row.argument << console.GetText();
        // Each start tells the scripts once.
        EXPECT_EQ("SubsystemRegistration,AfterAssembliesLoaded", TakeJournal()) << row.argument;
        EXPECT_EQ(row.mode, GetActiveGfxThreadingMode());
        EXPECT_EQ(kGfxRendererOpenGLES3x, GetRealGfxDevice()->GetRenderer());
        EXPECT_NE(std::string::npos, std::string(GetGraphicsCaps().rendererString.c_str()).find("llvmpipe")) << row.argument;
        // Threaded, only the render thread holds the context.
        EXPECT_EQ(row.mode == kGfxThreadingModeThreaded, EAGLContext::CurrentContext() == nullptr) << row.argument;
        EXPECT_EQ(row.mode == kGfxThreadingModeThreaded, RenderThreadSettlesAs(row.mode == kGfxThreadingModeThreaded)) << row.argument;

        // The graphics part of the shutdown ends the render thread and both devices.
        DestroyGfxDevice();
        EXPECT_FALSE(HasGfxDevice()) << row.argument;
        EXPECT_EQ(nullptr, GetRealGfxDevice()) << row.argument;
        EXPECT_FALSE(RenderThreadSettlesAs(false)) << row.argument;
        ClearPlayerLoopGfxHooks();
        SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
    }
    ReleaseMainGraphicsContext();
    RemoveShellGraphicsServices();
    SetVuzadSelectedRenderingAPI(0);
    GetBootConfig().Clear();
}

// The shell's OpenGL ES 3 device, direct and headless, for one test on the started engine, optionally
// with the screen rendering at a size of the test's; the start tells the scripts, whose journal is taken.
class HeadlessGraphics
{
public:
    explicit HeadlessGraphics(int32_t width = 0, int32_t height = 0)
        : m_Screen(*GetScreenManagerIPhone())
        , m_Width(m_Screen.GetWidth())
        , m_Height(m_Screen.GetHeight())
    {
        if (width > 0)
            m_Screen.SetRenderSize(width, height);
        SetVuzadSelectedRenderingAPI(3);
        InstallShellGraphicsServices();
        InstallShellContextHooks();
        const char* argument = "-force-gfx-direct";
        GetBootConfig().Clear();
        GetBootConfig().InitFromCommandLine(&argument, 1);
        m_Started = InitializeGfxDevice() != nullptr && PlayerInitEngineGraphics();
        TakeJournal();
    }
    ~HeadlessGraphics()
    {
        DestroyGfxDevice();
        ClearPlayerLoopGfxHooks();
        ReleaseMainGraphicsContext();
        RemoveShellGraphicsServices();
        SetVuzadSelectedRenderingAPI(0);
        GetBootConfig().Clear();
        m_Screen.SetRenderSize(m_Width, m_Height);
    }
    bool Started() const { return m_Started; }

private:
    ScreenManagerIPhone& m_Screen;
    const int32_t m_Width;
    const int32_t m_Height;
    bool m_Started = false;
};

// The texture whose mip bias the capture's renders record.
Texture2D* s_BiasedTexture = nullptr;

std::vector<float> s_SeenBiases;

// The cameras of the capture test, whose renders are recorded: any other camera is another test's.
std::vector<const Camera*> s_CaptureCameras;

void RecordMipBias(Camera& camera, CullResults&, SharedRenderData&, ShaderPassContext&, uint32_t)
{
    if (std::find(s_CaptureCameras.begin(), s_CaptureCameras.end(), &camera) != s_CaptureCameras.end())
        s_SeenBiases.push_back(s_BiasedTexture->GetSettings().m_MipBias);
}

Camera& NewCamera(const char* name)
{
    GameObject& gameObject = CreateGameObjectNamed(name);
    return *static_cast<Camera*>(AddComponentByName(gameObject, "Camera"));
}

// A 2D texture whose pixels lie in a resource file, through the engine's own upload hooks: the
// awake queue keeps it as an upload entry and integrates nothing while its request is in flight,
// and lets it through once the device has uploaded the pixels.
TEST_F(PlayerRun, TheAwakeQueueHoldsATextureWhoseUploadIsInFlightUntilItsRequestIsDone)
{
    HeadlessGraphics graphics;
    ASSERT_TRUE(graphics.Started());
    GfxDevice& device = *GetGfxDevice();
    ASSERT_NE(nullptr, GetAsyncUploadHooks());
    std::vector<InstanceID> made;
    Texture2D& texture = MakeTestTexture<Texture2D>(made);
    ASSERT_TRUE(texture.InitTexture(16, 16, kTexFormatRGBA32, 0, 1, 1));
    const SharedTextureData& data = *texture.GetSharedTextureData();
    const PlayerTestFolder folder;
    const std::string file = (folder.path / "pixels.resS").string();
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.GetData()), std::streamsize(data.GetImageSize()));
    }
    StreamingInfo info;
    info.path = file.c_str();
    info.size = uint32_t(data.GetImageSize());
    texture.SetStreamData(info);
    texture.DidReloadFromFile();
    const AsyncUploadHandle handle = texture.GetAsyncUploadHandle();
    ASSERT_TRUE(handle.IsValid());
    ASSERT_FALSE(GetAsyncUploadManager().IsRequestDone(handle)) << "nothing uploads outside the device's slices";

    TimeSliceAwakeFromLoadQueue queue;
    TimeSliceAwakeFromLoadQueue::SortObject(&queue, texture);
    EXPECT_FALSE(queue.IntegrateTimeSliced(100));
    EXPECT_FALSE(queue.IntegrateTimeSliced(100));
    EXPECT_FALSE(queue.IsEmpty());

    AsyncUploadBufferSettings settings = GetQualityAsyncUploadBufferSettings();
    device.WaitForAsyncUpload(handle, &settings);
    ASSERT_TRUE(GetAsyncUploadManager().IsRequestDone(handle));
    EXPECT_TRUE(queue.IntegrateTimeSliced(100));
    EXPECT_TRUE(queue.IsEmpty());
    DestroyTestTextures(made);
}

// Graphics on a canvas over the engine's textures and meshes, read from their canvas renderers'
// own meshes: the raw image's quad shows the texture twice per axis; a shadow puts 6 offset,
// half-transparent black vertices before the quad's 6 opaque white ones; an outline gives 30
// vertices. A 300 x 200 texture shown from its left half has the native size 150 x 200.
TEST_F(PlayerRun, GraphicsOnACanvasReachTheirCanvasRenderersOwnMeshes)
{
    HeadlessGraphics graphics;
    ASSERT_TRUE(graphics.Started());
    AssetFacesCall("CanvasGraphics", "Build");
    EXPECT_EQ("4: 0,0/0,0 0,10/0,2 10,10/2,2 10,0/2,0", CanvasMeshText(AssetFacesCall("CanvasGraphics", "ImageRenderer"), kVertexAttrTexCoord0));
    EXPECT_EQ("12: 1,-1/0,0,0,127 1,9/0,0,0,127 11,9/0,0,0,127 11,9/0,0,0,127 11,-1/0,0,0,127 1,-1/0,0,0,127 "
              "0,0/255,255,255,255 0,10/255,255,255,255 10,10/255,255,255,255 10,10/255,255,255,255 10,0/255,255,255,255 0,0/255,255,255,255",
              CanvasMeshText(AssetFacesCall("CanvasGraphics", "QuadRenderer"), kVertexAttrColor));
    // The outline's four copies in the order (+x, +y), (+x, -y), (-x, +y), (-x, -y), then the quad.
    EXPECT_EQ("30: 2,3 2,-3 -2,3 -2,-3 0,0", CanvasMeshText(AssetFacesCall("CanvasGraphics", "OutlinedRenderer"), -1, 6));
    // A disabled position-as-UV1 still writes the positions into the second UVs.
    EXPECT_EQ("4: 0,0/0,0 0,10/0,10 10,10/10,10 10,0/10,0",
              CanvasMeshText(AssetFacesCall("CanvasGraphics", "SecondUVRenderer"), kVertexAttrTexCoord0 + 1));
    EXPECT_EQ("150,200", AnswerText(AssetFacesCall("CanvasGraphics", "NativeSize")));
    AssetFacesCall("CanvasGraphics", "Destroy");
}

// A dynamic Liberation Sans font over an engine texture packs real glyphs: a label on a canvas at
// scale factor 2 lays out at 2 pixels per unit and its preferred width is the generator's width
// (not zero) halved.
TEST_F(PlayerRun, ADynamicFontsLabelFollowsTheCanvasScale)
{
    HeadlessGraphics graphics;
    ASSERT_TRUE(graphics.Started());
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    TextRendering::Font* font = NewLiberationSansFont(texture);
    ASSERT_FALSE(font->GetImpl().m_FontData.empty());
    AssetFacesCall("CanvasGraphics", "Build");
    std::istringstream answer(AnswerText(AssetFacesCall("CanvasGraphics", "ScaledLabel", {ScriptingWrapperFor(font)})));
    float pixelsPerUnit = 0.0f, generatorWidth = 0.0f, preferredWidth = 0.0f;
    answer >> pixelsPerUnit >> generatorWidth >> preferredWidth;
    EXPECT_EQ(2.0f, pixelsPerUnit);
    EXPECT_GT(generatorWidth, 0.0f);
    EXPECT_EQ(generatorWidth / 2, preferredWidth);
    AssetFacesCall("CanvasGraphics", "Destroy");
    DestroyObjectNow(font);
    DestroyObjectNow(texture);
}

// In the per-frame rendering, a script rendering its camera from that camera's "OnPreRender" is
// refused with the error and the frame's render finishes; one emptying the viewport there gets
// the "no longer valid" error, and the next frame, with the viewport restored, renders.
TEST_F(PlayerRun, ScriptsRenderingTheirCameraFromItsPreRenderAreRefused)
{
    HeadlessGraphics graphics;
    ASSERT_TRUE(graphics.Started());
    const auto call = [](const char* method) { return AnswerText(AssetFacesCall("CameraEntries", method)); };
    call("Build");
    {
        TestConsoleCapture console;
        call("RenderAgainInPreRender");
        GetRenderManager().RenderCameras(0);
        EXPECT_EQ("1", call("Finished"));
        EXPECT_EQ(1, Occurrences(console.GetText(), "Attempting to render from camera 'probe camera' that is currently being used to render."))
            << console.GetText();
    }
    {
        TestConsoleCapture console;
        call("EmptyViewportInPreRender");
        GetRenderManager().RenderCameras(0);
        EXPECT_EQ("0", call("Finished"));
        call("RestoreViewport");
        GetRenderManager().RenderCameras(0);
        EXPECT_EQ("1", call("Finished"));
        EXPECT_EQ(
            1, Occurrences(console.GetText(), "After executing OnPreRender callback, Camera 'probe camera' is no longer valid to use for rendering."))
            << console.GetText();
    }
    call("Destroy");
}

// A script's GUI layer on its camera hit-tests through the engine: nothing without elements, and
// a destroyed layer raises.
TEST_F(PlayerRun, AScriptsGUILayerHitTestsThroughTheEngine)
{
    HeadlessGraphics graphics;
    ASSERT_TRUE(graphics.Started());
    EXPECT_EQ("none none NullReferenceException", AnswerText(AssetFacesCall("CameraEntries", "GUILayerHits")));
}

// Super size 4 over the engine's cameras: each of the 16 tiles renders every camera with the
// textures' mip bias lowered by 3, restored afterwards; an explicit projection is kept exactly and
// a computed one is computed again.
TEST_F(PlayerRun, ASuperSizeCaptureLowersTheMipBiasAndKeepsTheCamerasProjections)
{
    HeadlessGraphics graphics(100, 50);
    ASSERT_TRUE(graphics.Started());
    ScriptingObjectPtr wrapper = NewScriptTexture(4, 4);
    s_BiasedTexture = ScriptingObjectGetCachedPtr<Texture2D>(wrapper);
    ASSERT_NE(nullptr, s_BiasedTexture);
    Camera& computed = NewCamera("computed");
    Camera& given = NewCamera("given");
    s_CaptureCameras = {&computed, &given};
    Matrix4x4f explicitMatrix = given.GetProjectionMatrix();
    explicitMatrix.Get(0, 0) *= 0.5f;
    given.SetProjectionMatrix(explicitMatrix);
    const CameraPerformRenderFunction loop = GetCameraRenderLoop();
    SetCameraRenderLoop(&RecordMipBias);
    s_SeenBiases.clear();
    Image* image = CaptureScreenshotToImage(4, 1);
    SetCameraRenderLoop(loop);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(400, image->GetWidth());
    EXPECT_EQ(200, image->GetHeight());
    VZ_DELETE(image, kMemScreenCapture);
    EXPECT_EQ(std::vector<float>(32, -3.0f), s_SeenBiases);
    EXPECT_EQ(0.0f, s_BiasedTexture->GetSettings().m_MipBias);
    EXPECT_TRUE(computed.IsImplicitProjection());
    EXPECT_FALSE(given.IsImplicitProjection());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(explicitMatrix[i], given.GetProjectionMatrix()[i]) << i;
    DestroyObjectNow(computed.GetGameObject());
    DestroyObjectNow(given.GetGameObject());
    DestroyObjectNow(s_BiasedTexture);
}

// The screen of the read-back tests: 32 x 32 pixels, shown by an orthographic camera at 100 pixels
// per unit, so that a pixel is 0.01 units and the pixel edges fall on multiples of 0.01.
constexpr int32_t kScreenPixels = 32;

typedef std::vector<uint8_t> Rgba;

const Rgba kScreenBlue{0, 0, 255, 255}, kTexelRed{255, 0, 0, 255}, kTexelWhite{255, 255, 255, 255};

// A camera at z -10 looking down +z, clearing to blue, 0.32 units high.
Camera& PixelCamera()
{
    Camera& camera = NewCamera("pixel camera");
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(kScreenPixels / 200.0f);
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    camera.SetHDR(false);
    camera.GetGameObject()->QueryTransform()->SetPosition(Vector3f(0, 0, -10));
    return camera;
}

// The end of a player frame: the renderer update step, then the frame's cameras rendered as the
// render step renders them (those drawing into textures, then the main display's), without the
// splash overlay this process has not closed; the screen read back, bottom row first.
std::vector<uint8_t> RenderScreen()
{
    UpdateAllRenderers();
    RenderManager& cameras = GetRenderManager();
    cameras.RenderOffscreenCameras();
    RenderTexture::SetActive(nullptr);
    cameras.RenderCameras(0);
    RenderTexture::SetActive(nullptr);
    std::vector<uint8_t> pixels(size_t(kScreenPixels) * kScreenPixels * 4, 0xCD);
    EXPECT_TRUE(GetGfxDevice()->ReadPixels(0, 0, kScreenPixels, kScreenPixels, pixels.data(), kFormatRGBA8_UNorm));
    return pixels;
}

Rgba ScreenPixel(const std::vector<uint8_t>& screen, int32_t x, int32_t y)
{
    const size_t at = (size_t(y) * kScreenPixels + size_t(x)) * 4;
    return Rgba(screen.begin() + ptrdiff_t(at), screen.begin() + ptrdiff_t(at + 4));
}

// A 4 x 4 checker sprite (red where x + y is even, white elsewhere; 100 pixels per unit, pivot at
// the centre, sampled nearest) over a texture of its own.
Sprite* CheckerSprite()
{
    std::vector<uint8_t> texels;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            texels.insert(
                texels.end(), (x + y) % 2 == 0 ? kTexelRed.begin() : kTexelWhite.begin(), (x + y) % 2 == 0 ? kTexelRed.end() : kTexelWhite.end());
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1);
    std::memcpy(const_cast<SharedTextureData*>(texture->GetSharedTextureData())->GetImageData(0), texels.data(), texels.size());
    texture->GetSettings().m_FilterMode = 0;
    texture->UploadTexture();
    texture->ApplySettings();
    Sprite* sprite = Sprite::NewSprite(kAwakeFromLoadCreatedOrInstantiated);
    sprite->SetName("checker");
    sprite->m_Rect = Rectf(0, 0, 4, 4);
    sprite->m_Pivot = Vector2f(0.5f, 0.5f);
    SpriteRenderData& data = sprite->GetRenderData();
    data.texture = texture;
    data.textureRect = sprite->m_Rect;
    data.GenerateFullRectMesh(sprite->m_Rect, Vector2f(0, 0), 100.0f);
    return sprite;
}

void CallScriptedDrawing(const char* method, std::initializer_list<float> arguments)
{
    ScriptingClassPtr klass = ManagedClass(VZ_MANAGED_DIR "/AssetFaceTests.dll", "AssetFaceTests", "ScriptedDrawing");
    ScriptingMethodPtr found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int(arguments.size())) : nullptr;
    ASSERT_NE(nullptr, found) << method;
    ScriptingInvocation invocation(found);
    for (float argument : arguments)
        invocation.AddFloat(argument);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception) << method;
}

// A script gives a sprite renderer a 4 x 4 checker sprite (red where x + y is even, white
// elsewhere; 100 pixels per unit, pivot at the centre) and the tint (1, 0.6, 1, 1). Drawn by the
// player's render step through the camera, the 4 x 4 pixels around the centre show the texels one
// for one, red staying red and white tinted (255, 153, 255); every other pixel is the clear colour.
// So it does with the data's default sprite material, which a renderer added by a script takes.
// The script messages of a sprite's renderer are checked on the same graphics device (a device
// started again in this process draws nothing with a shader an earlier one drew with).
TEST_F(PlayerRun, AScriptsSpriteAndTintDrawThroughTheCameraTexelForTexel)
{
    HeadlessGraphics graphics(kScreenPixels, kScreenPixels);
    ASSERT_TRUE(graphics.Started());
    Sprite* sprite = CheckerSprite();
    Texture2D* texture = sprite->GetRenderData().texture;
    Camera& camera = PixelCamera();

    // The data's default sprite material, which a sprite renderer is added with.
    const Material* defaultMaterial = PPtr<Material>(GetGraphicsSettings().GetDefaultSpriteMaterial(0)).Get();
    ASSERT_NE(nullptr, defaultMaterial);
    EXPECT_STREQ("Sprites-Default", defaultMaterial->GetName());
    ASSERT_NE(nullptr, defaultMaterial->GetShader());
    EXPECT_STREQ("Sprites/Default", defaultMaterial->GetShader()->GetName());
    const Rgba tinted{255, 153, 255, 255};
    // With a material of the script's own, then with the one the renderer was added with.
    for (const char* script : {"ShowTintedSprite", "ShowTintedSpriteWithTheAddedMaterial"})
    {
        EXPECT_EQ("checker 1,0.6,1,1", AnswerText(AssetFacesCall("ScriptedDrawing", script, {ScriptingWrapperFor(sprite)}))) << script;
        const std::vector<uint8_t> screen = RenderScreen();
        for (int32_t y = 0; y < kScreenPixels; ++y)
            for (int32_t x = 0; x < kScreenPixels; ++x)
            {
                const bool inside = x >= 14 && x < 18 && y >= 14 && y < 18;
                EXPECT_EQ(!inside ? kScreenBlue : (x + y) % 2 == 0 ? kTexelRed : tinted, ScreenPixel(screen, x, y)) << script << " " << x << "," << y;
            }
        AssetFacesCall("ScriptedDrawing", "Destroy");
    }

    // A script component of the sprite's game object hears "OnWillRenderObject" once per render of
    // the visible sprite, and its move there (to x 0.08) shows in that render, 8 pixels right. Its
    // visibility messages follow the player's frames, each running the early step that ends the
    // previous frame's visibility before rendering: visible in the first frame that shows it;
    // moved out of view, invisible at the next frame's step; visible again back in view; disabling
    // the renderer sends "OnBecameInvisible" at once.
    const int32_t step = FindPlayerLoopStep("EarlyUpdate/RendererNotifyInvisible");
    ASSERT_GE(step, 0);
    // The player renders in these frames, whatever the tests before left.
    const bool wasRendering = IsPlayerRendering();
    SetPlayerRendering(true);
    const auto frame = [step]() {
        GetPlayerLoopCallbacks().stepFunctions[step]();
        return RenderScreen();
    };
    const auto messages = []() { return AnswerText(AssetFacesCall("ScriptedDrawing", "RenderMessages")); };
    AssetFacesCall("ScriptedDrawing", "ShowTintedSprite", {ScriptingWrapperFor(sprite)});
    CallScriptedDrawing("WatchRenderMessages", {0.08f});
    const std::vector<uint8_t> moved = frame();
    for (int32_t y = 0; y < kScreenPixels; ++y)
        for (int32_t x = 0; x < kScreenPixels; ++x)
        {
            const bool inside = x >= 22 && x < 26 && y >= 14 && y < 18;
            EXPECT_EQ(!inside ? kScreenBlue : (x + y) % 2 == 0 ? kTexelRed : tinted, ScreenPixel(moved, x, y)) << "moved " << x << "," << y;
        }
    EXPECT_EQ("1 visible;", messages());
    frame();
    EXPECT_EQ("1 ", messages());
    CallScriptedDrawing("MoveTo", {10.0f});
    frame();
    EXPECT_EQ("0 ", messages());
    frame();
    EXPECT_EQ("0 invisible;", messages());
    frame();
    EXPECT_EQ("0 ", messages());
    CallScriptedDrawing("MoveTo", {0.0f});
    frame();
    EXPECT_EQ("1 visible;", messages());
    AssetFacesCall("ScriptedDrawing", "DisableRenderer");
    EXPECT_EQ("0 invisible;", messages());
    frame();
    frame();
    EXPECT_EQ("0 ", messages());
    SetPlayerRendering(wasRendering);
    AssetFacesCall("ScriptedDrawing", "Destroy");
    DestroyObjectNow(camera.GetGameObject());
    DestroyObjectNow(sprite);
    DestroyObjectNow(texture);
}

// Brush strokes through the camera. A script's two-point line of width 0.04 from x -1 to 1 at
// y 0 covers the four middle rows (y -0.02 .. 0.02) white across the whole screen, the rows beyond
// stay the clear colour. A trail of width 0.04 whose object a script moves from x -0.12 to 0 and
// on to 0.12, each move followed by the player's renderer update, leaves a white strip from where
// it started to where the object is, and nothing beyond either end.
TEST_F(PlayerRun, AScriptsLineAndTrailDrawThroughTheCamera)
{
    HeadlessGraphics graphics(kScreenPixels, kScreenPixels);
    ASSERT_TRUE(graphics.Started());
    // The brush material samples the built-in white texture, which this process's engine start
    // (made without a device) has not created.
    BuiltinTextures::Create();
    Camera& camera = PixelCamera();
    CallScriptedDrawing("DrawLine", {-1.0f, 1.0f, 0.0f, 0.04f});
    const std::vector<uint8_t> line = RenderScreen();
    for (int32_t x = 0; x < kScreenPixels; ++x)
    {
        for (int32_t y = 14; y < 18; ++y)
            EXPECT_EQ(kTexelWhite, ScreenPixel(line, x, y)) << x << "," << y;
        for (int32_t y : {12, 13, 18, 19})
            EXPECT_EQ(kScreenBlue, ScreenPixel(line, x, y)) << x << "," << y;
    }

    CallScriptedDrawing("StartTrail", {-0.12f, 0.04f});
    RenderScreen();
    CallScriptedDrawing("MoveTo", {0.0f});
    RenderScreen();
    CallScriptedDrawing("MoveTo", {0.12f});
    const std::vector<uint8_t> trail = RenderScreen();
    // Pixel column c spans x (c - 16) / 100 .. (c - 15) / 100: the strip covers columns 4 .. 27.
    for (int32_t x = 6; x < 26; ++x)
        for (int32_t y = 14; y < 18; ++y)
            EXPECT_EQ(kTexelWhite, ScreenPixel(trail, x, y)) << x << "," << y;
    for (int32_t x : {0, 1, 2, 29, 30, 31})
        EXPECT_EQ(kScreenBlue, ScreenPixel(trail, x, 16)) << x;
    for (int32_t x : {8, 16, 24})
        EXPECT_EQ(kScreenBlue, ScreenPixel(trail, x, 19)) << x;
    AssetFacesCall("ScriptedDrawing", "Destroy");
    DestroyObjectNow(camera.GetGameObject());
    BuiltinTextures::Release();
}

TEST_F(PlayerRun, TheFirstSceneLoadsAsynchronouslyUnderPreloadingAndRenderFrames)
{
    if (!TakeLifeCycleStep())
        GTEST_SKIP() << OutOfLifeCycleOrder();
    SetBatchMode(true);
    SetPlayerRendering(false);
    AsyncOperation* firstScene = PlayerLoadFirstScene(true);
    ASSERT_NE(nullptr, firstScene);
    EXPECT_EQ("BeforeSplashScreen", TakeJournal());
    int frames = 0;
    // Frames as the shell runs them, a little apart, so that the loading thread gets on.
    while (!firstScene->IsDone() && frames < 1000)
    {
        GetPreloadManager().UpdatePreloading();
        PlayerRender(true);
        PlayerSleepBriefly();
        ++frames;
    }
    EXPECT_TRUE(firstScene->IsDone());
    firstScene->Release();
    EXPECT_EQ("BeforeSceneLoad,Awake,AfterSceneLoad", TakeJournal());
    EXPECT_NE(nullptr, FindGameObject("Book"));
    EXPECT_NE(nullptr, FindGameObject("Keeper"));
}

TEST_F(PlayerRun, LoopFramesRunTheScriptAsOftenAsTheClocksImply)
{
    if (!TakeLifeCycleStep())
        GTEST_SKIP() << OutOfLifeCycleOrder();
    // The first frame starts the script; every frame updates it once and runs its fixed update
    // once per fixed step the time manager took.
    Frame(0.0);
    const std::vector<std::string> first = Entries(TakeJournal());
    ASSERT_FALSE(first.empty());
    EXPECT_EQ("Start", first.front());
    EXPECT_EQ("Update", first.back());
    TimeManager& time = GetTimeManager();
    int fixedSteps = 0;
    for (int frame = 0; frame < 6; ++frame)
    {
        const double fixedBefore = time.GetFixedCurrentTime();
        Frame(0.05);
        const std::vector<std::string> entries = Entries(TakeJournal());
        const int steps = int((time.GetFixedCurrentTime() - fixedBefore) / time.GetFixedDeltaTime() + 0.5);
        EXPECT_EQ(steps, Count(entries, "FixedUpdate")) << frame;
        EXPECT_EQ(1, Count(entries, "Update")) << frame;
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ("Update", entries.back());
        fixedSteps += steps;
    }
    // Once the frames after the load are past, a frame moves by its real time.
    EXPECT_FLOAT_EQ(0.05f, time.GetDeltaTime());
    EXPECT_GE(fixedSteps, 6);
}

TEST_F(PlayerRun, TheScenesLoadKeepsTheRootAndTellsTheScripts)
{
    if (!TakeLifeCycleStep())
        GTEST_SKIP() << OutOfLifeCycleOrder();
    // The third Update asked for the scene "Second"; once it may activate, its load finishes within a few frames.
    GameObject* keeper = FindGameObject("Keeper");
    ASSERT_NE(nullptr, keeper);
    GameObject* book = FindGameObject("Book");
    ASSERT_NE(nullptr, book);
    ASSERT_NE(nullptr, s_HeldSceneLoad);
    const InstanceID keeperID = keeper->GetInstanceID();
    const InstanceID bookID = book->GetInstanceID();
    // Held since the frame that started it: not in yet.
    EXPECT_FALSE(s_HeldSceneLoad->IsDone());
    s_HeldSceneLoad->SetAllowSceneActivation(true);
    std::string journal;
    for (int frame = 0; frame < 500 && FindGameObject("Cover") == nullptr; ++frame)
    {
        Frame(0.02);
        journal += TakeJournal() + ",";
        PlayerSleepBriefly();
    }
    EXPECT_TRUE(s_HeldSceneLoad->IsDone());
    s_HeldSceneLoad->Release();
    s_HeldSceneLoad = nullptr;
    EXPECT_NE(nullptr, FindGameObject("Cover"));
    EXPECT_EQ(nullptr, FindRegisteredObject(bookID));
    EXPECT_EQ(nullptr, FindGameObject("Page"));
    EXPECT_EQ(keeper, FindRegisteredObject(keeperID));
    const std::vector<std::string> entries = Entries(journal);
    EXPECT_EQ(1, Count(entries, "OnLevelWasLoaded 1")) << journal;
    EXPECT_EQ(0, Count(entries, "Awake")) << journal;
}

// What a static method of the test assembly answers for a text argument; "<thrown>" for an exception.
std::string CallText(const char* className, const char* method, const char* argument)
{
    ScriptingInvocation call(ScriptingClassFindMethod(TestScriptClass(className), method, 1));
    call.AddString(argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr answer = call.InvokeString(&exception);
    return exception == nullptr && answer != nullptr ? ScriptingStringToCoreString(answer).c_str() : "<thrown>";
}

// The application's level load as a script makes it in a frame, answering "done" when it returns.
std::string LoadLevel(const char* name)
{
    return CallText("SceneLoads", "LoadLevel", name);
}

std::string ShaderLookup(const char* name)
{
    return CallText("GraphicsFaces", "ShaderLookup", name);
}

// Scripts find the built content's shaders by name; a name no shader has gives null.
TEST_F(PlayerRun, ScriptsFindTheContentsShadersByName)
{
    EXPECT_EQ("found True Vuzad/BrushStroke", ShaderLookup("Vuzad/BrushStroke"));
    EXPECT_EQ("null", ShaderLookup("Vuzad/NoSuchShader"));
    EXPECT_EQ("null", ShaderLookup(""));
}

// GL.Begin refuses mode 3 with an ArgumentException; of seventeen pushes the sixteenth and
// seventeenth are refused by each of the world, view and projection stacks, of seventeen pops the
// last two find each stack empty, and the pops put the device's projection back after the
// LoadOrtho.
TEST_F(PlayerRun, ScriptsImmediateModeCallsRefuseBadModesAndKeepTheMatrixStackBounded)
{
    HeadlessGraphics graphics(kScreenPixels, kScreenPixels);
    ASSERT_TRUE(graphics.Started());
    GfxDevice& device = *GetGfxDevice();
    Matrix4x4f projection;
    projection.SetOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 0.5f, 50.0f);
    device.SetProjectionMatrix(projection);
    TestConsoleCapture console;
    EXPECT_EQ("System.ArgumentException|Invalid mode for GL.Begin: 3", CallText("GraphicsFaces", "GLMatrixCalls", ""));
    EXPECT_EQ(6, Occurrences(console.GetText(), "Matrix stack full depth reached")) << console.GetText();
    EXPECT_EQ(6, Occurrences(console.GetText(), "Matrix stack empty")) << console.GetText();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(projection[i], device.GetProjectionMatrix()[i]) << i;
}

// Graphics.Blit copies a script's texture into a render texture with the content's copy shader:
// read back, every texel is the source's.
TEST_F(PlayerRun, ScriptsBlitATextureIntoARenderTextureTexelForTexel)
{
    HeadlessGraphics graphics(kScreenPixels, kScreenPixels);
    ASSERT_TRUE(graphics.Started());
    EXPECT_EQ("same", AssetFacesAnswer("BlitReadBack", {}));
}

// A render texture's depth of 24 bits selects depth format 2, 16 bits format 1, 0 none. The
// device gives the formats a render texture may have.
TEST_F(PlayerRun, ARenderTexturesDepthBitsSelectItsDepthFormat)
{
    HeadlessGraphics graphics;
    ASSERT_TRUE(graphics.Started());
    const std::string ids = AssetFacesAnswer("RenderTextureDepths", {});
    std::istringstream list(ids);
    const int32_t expected[] = {2, 1, 1, 0, 0};
    for (int32_t format : expected)
    {
        std::string id;
        ASSERT_TRUE(std::getline(list, id, ',')) << ids;
        RenderTexture* texture = dynamic_cast<RenderTexture*>(FindRegisteredObject(InstanceID(std::stoi(id))));
        ASSERT_NE(nullptr, texture) << id;
        EXPECT_EQ(format, texture->GetRenderTextureDesc().depthFormat) << id;
        DestroyObjectNow(texture);
    }
}

// On its return the level load has queued the named scene in place of the loaded one, as the last
// in the list, and the next frame has put it there; an unknown name logs and loads nothing.
TEST_F(PlayerRun, TheApplicationsLevelLoadReplacesTheSceneByTheNextFrameAndAnUnknownNameLoadsNothing)
{
    if (!TakeLifeCycleStep())
        GTEST_SKIP() << OutOfLifeCycleOrder();
    RuntimeSceneManager& scenes = *GetSceneManager();
    ASSERT_EQ(1, scenes.GetSceneCount());
    VuzadScene* previous = scenes.GetActiveScene();
    ASSERT_NE(nullptr, previous);
    const int32_t previousHandle = previous->GetHandle();
    GameObject* cover = FindGameObject("Cover");
    ASSERT_NE(nullptr, cover);
    const InstanceID coverID = cover->GetInstanceID();
    const InstanceID keeperID = FindGameObject("Keeper")->GetInstanceID();

    EXPECT_EQ("done", LoadLevel("Second"));
    ASSERT_EQ(2, scenes.GetSceneCount());
    VuzadScene* loaded = scenes.GetSceneAt(1);
    EXPECT_EQ("Second", std::string(loaded->GetName().c_str()));
    const int32_t loadedHandle = loaded->GetHandle();
    EXPECT_NE(previousHandle, loadedHandle);
    Frame(0.02);
    TakeJournal();
    ASSERT_EQ(1, scenes.GetSceneCount());
    EXPECT_EQ(loadedHandle, scenes.GetActiveScene()->GetHandle());
    EXPECT_EQ(nullptr, FindRegisteredObject(coverID));
    EXPECT_NE(nullptr, FindGameObject("Cover"));
    EXPECT_NE(nullptr, FindRegisteredObject(keeperID));

    TestConsoleCapture console;
    EXPECT_EQ("done", LoadLevel("Nowhere"));
    EXPECT_NE(std::string::npos, console.GetText().find("Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings"));
    EXPECT_EQ(1, scenes.GetSceneCount());
    Frame(0.02);
    TakeJournal();
    EXPECT_EQ(1, scenes.GetSceneCount());
    EXPECT_EQ(loadedHandle, scenes.GetActiveScene()->GetHandle());
}

TEST_F(PlayerRun, PauseChangesNotifyOnceAndTheNextFrameAdvancesOneStep)
{
    TakeLifeCycleStep();
    // The frame after the scene load stands still; this one is past it.
    Frame(0.02);
    const CallbackArray<bool>::CallbackFunction callback = &CountPause;
    GlobalCallbacks::Get().playerPauseChanged.Register(callback);
    SetPlayerPause(2, true);
    SetPlayerPause(2, true);
    EXPECT_EQ(1, s_PauseCallbacks);
    EXPECT_TRUE(s_LastPause);
    SetPlayerPause(1, true);
    EXPECT_EQ(2, GetPlayerPause());
    EXPECT_EQ(1, s_PauseCallbacks);

    s_Now += 30.0;
    SetPlayerPause(0, true);
    EXPECT_EQ(2, s_PauseCallbacks);
    EXPECT_FALSE(s_LastPause);
    // However long the pause was, the game time moves on by one resume step.
    GetTimeManager().SetTimeScale(2.0f);
    const double before = GetTimeManager().GetFrameCurrentTime();
    Frame(0.0);
    EXPECT_NEAR(0.02 * 2.0, GetTimeManager().GetFrameCurrentTime() - before, 1e-6);
    GetTimeManager().SetTimeScale(1.0f);
    GlobalCallbacks::Get().playerPauseChanged.Unregister(callback);
    TakeJournal();
}

TEST_F(PlayerRun, FocusNotifiesOnlyOnAChangeOrWhenForced)
{
    TakeLifeCycleStep();
    ScriptingClassPtr application = ApplicationCalls();
    TakeLog(application);
    SetPlayerFocus(true, false);
    EXPECT_EQ("", TakeLog(application));
    SetPlayerFocus(true, true);
    EXPECT_EQ("focus True;", TakeLog(application));
    SetPlayerFocus(false, false);
    SetPlayerFocus(false, false);
    EXPECT_EQ("focus False;", TakeLog(application));
    EXPECT_FALSE(GetPlayerFocus());
    SetPlayerFocus(true, false);
    EXPECT_EQ("focus True;", TakeLog(application));
    PlayerSendLowMemory();
    EXPECT_EQ("lowMemory;", TakeLog(application));
}

std::string s_PauseMessages;

void RecordPauseMessage(bool paused)
{
    s_PauseMessages += paused ? "true;" : "false;";
}

TEST_F(PlayerRun, ResigningPausesWithOneDeferredMessageAndAScriptsPauseSurvivesReactivation)
{
    TakeLifeCycleStep();
    static const ShellPlatformEventActions actions = {&RecordPauseMessage, nullptr};
    SetShellPlatformEventActions(&actions);
    const int32_t step = FindPlayerLoopStep("EarlyUpdate/DeliverIosPlatformEvents");
    ASSERT_GE(step, 0);
    EXPECT_EQ(&DeliverIosPlatformEvents, GetPlayerLoopCallbacks().stepFunctions[step]);
    VuzadAppController controller;
    SetEngineStarted(true);
    // The frame driver's repaint runs the engine's frame.
    SetShellEngineEntries(EngineEntriesForShell());
    UIApplication& application = UIApplication::Shared();

    // The resign's extra frame delivers the message; the pause itself sends none.
    controller.WillResignActive(application);
    EXPECT_TRUE(EngineIsPaused());
    EXPECT_EQ("true;", s_PauseMessages);
    // Becoming active resumes at once and tells the scripts in the next frame.
    controller.DidBecomeActive(application);
    EXPECT_FALSE(EngineIsPaused());
    EXPECT_EQ("true;", s_PauseMessages);
    Frame(0.02);
    EXPECT_EQ("true;false;", s_PauseMessages);

    // Paused by the scripts: the application's round trip leaves it paused and says nothing.
    SetPlayerPause(2, true);
    controller.WillResignActive(application);
    controller.DidBecomeActive(application);
    Frame(0.02);
    EXPECT_TRUE(EngineIsPaused());
    EXPECT_EQ("true;false;", s_PauseMessages);
    SetPlayerPause(0, true);

    // With the custom background behaviour nothing pauses.
    GetPlayerSettings()->iosUseCustomAppBackgroundBehavior = true;
    controller.WillResignActive(application);
    EXPECT_FALSE(EngineIsPaused());
    controller.DidBecomeActive(application);
    Frame(0.02);
    EXPECT_EQ("true;false;", s_PauseMessages);
    GetPlayerSettings()->iosUseCustomAppBackgroundBehavior = false;

    SetShellPlatformEventActions(nullptr);
    ResetAppControllerState();
    SetEngineStarted(false);
    SetShellEngineEntries(ShellEngineEntries());
    SetBatchMode(true);
    SetPlayerRendering(false);
    TakeJournal();
}

TEST_F(PlayerRun, AQuitTheScriptsRefuseLeavesThePlayerRunning)
{
    if (!TakeLifeCycleStep())
        GTEST_SKIP() << OutOfLifeCycleOrder();
    ScriptingClassPtr application = ApplicationCalls();
    ScriptingInvocation refuse(ScriptingClassFindMethod(application, "SetWantsToQuit", 1));
    refuse.AddBoolean(false);
    ScriptingExceptionPtr exception = nullptr;
    refuse.Invoke(&exception);
    TakeLog(application);

    EXPECT_FALSE(PlayerCleanup(false));
    EXPECT_EQ("wantsToQuit;", TakeLog(application));
    EXPECT_EQ(0, GetPlayerPause());
    EXPECT_FALSE(GetInputManager().IsQuitRequested());
    EXPECT_NE(nullptr, FindGameObject("Keeper"));
    Frame(0.02);
    EXPECT_EQ(1, Count(Entries(TakeJournal()), "Update"));
}

// The build registers no constraint class: this process registers the test-only constraint
// component (before the classes are numbered), so that a scene can hold one constraint.
void RegisterConstraintClassesOfTheTests(void*)
{
    RegisterConstraintTestClasses();
}

StaticInitCleanupRegistration s_ConstraintTestClasses(&RegisterConstraintClassesOfTheTests, nullptr, 1);

// A game object of the running scene following a moving source through one position
// constraint: every loop frame's step "PreLateUpdate/ConstraintManagerUpdate" schedules the
// manager's job, which puts the follower at the source's place of that frame.
TEST_F(PlayerRun, TheConstraintManagersStepEvaluatesASceneConstraintInEveryFrame)
{
    if (!TakeLifeCycleStep())
        GTEST_SKIP() << OutOfLifeCycleOrder();
    ASSERT_NE(nullptr, GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("PreLateUpdate/ConstraintManagerUpdate")]);
    ConstraintManager* manager = GetConstraintManagerIfCreated();
    ASSERT_NE(nullptr, manager);
    const char* const transformOnly[] = {"Transform", nullptr};
    GameObject& source = CreateGameObjectWithComponents("ConstraintSource", transformOnly);
    GameObject& follower = CreateGameObjectWithComponents("ConstraintFollower", transformOnly);
    TestConstraint* constraint = static_cast<TestConstraint*>(AddComponent(follower, TestConstraint::GetClassTypeStatic()));
    ASSERT_NE(nullptr, constraint);
    constraint->AddSource(source.QueryTransform(), 1.0f);
    for (int frame = 1; frame <= 4; ++frame)
    {
        const Vector3f place(float(frame), 2.0f * float(frame), 0.0f);
        source.QueryTransform()->SetPosition(place);
        const uint64_t jobsBefore = manager->GetScheduledJobCount();
        Frame(0.02);
        EXPECT_EQ(jobsBefore + 1, manager->GetScheduledJobCount()) << frame;
        EXPECT_EQ(place, follower.QueryTransform()->GetPosition()) << frame;
    }
    TakeJournal();
    DestroyObjectNow(&follower);
    DestroyObjectNow(&source);
    // Without a constraint the step runs and schedules nothing.
    const uint64_t jobsBefore = manager->GetScheduledJobCount();
    Frame(0.02);
    EXPECT_EQ(jobsBefore, manager->GetScheduledJobCount());
    TakeJournal();
}

// What the managed Application heard by the time the quit went ahead.
std::string s_ApplicationLogAtQuit;

void TakeApplicationLogAtQuit()
{
    s_ApplicationLogAtQuit = TakeLog(ApplicationCalls());
}

// What the life-cycle scripts logged by the time the objects were destroyed.
std::string s_LifeLogAtModuleCleanup;

void TakeLifeLogAtModuleCleanup()
{
    s_LifeLogAtModuleCleanup = TakeLog(TestScriptClass("LifeLog"));
}

TEST_F(PlayerRun, TheCleanupQuitsDestroysEverythingAndStopsTheThreads)
{
    if (!TakeLifeCycleStep())
        GTEST_SKIP() << OutOfLifeCycleOrder();
    // Scriptable objects are in no manager: the clean-up disables them before destroying them.
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(nullptr, ScriptingInvocation(ScriptingClassFindMethod(TestScriptClass("LifeAssets"), "ByType", 0)).Invoke(nullptr));
    TakeLog(TestScriptClass("LifeLog"));
    // The scripts still refuse; the forced quit asks them and goes ahead anyway.
    TakeLog(ApplicationCalls());
    GlobalCallbacks::playerQuitting.Register(&TakeApplicationLogAtQuit);
    GetModuleRegistry().GetCleanupCallbacks().Register(&TakeLifeLogAtModuleCleanup);
    EXPECT_TRUE(PlayerCleanup(true));
    GetModuleRegistry().GetCleanupCallbacks().Unregister(&TakeLifeLogAtModuleCleanup);
    GlobalCallbacks::playerQuitting.Unregister(&TakeApplicationLogAtQuit);
    EXPECT_EQ("wantsToQuit;quit;", s_ApplicationLogAtQuit);
    EXPECT_EQ("Asset OnDisable,Asset OnDisable", s_LifeLogAtModuleCleanup);
    EXPECT_EQ(1, s_PreferenceSyncs);
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType<Object>(objects);
    EXPECT_EQ(0u, objects.size());
    for (int32_t slot = 0; slot < kManagerSlotCount; ++slot)
        EXPECT_FALSE(IsManagerPresent(slot)) << slot;
    EXPECT_FALSE(JobSystemExists());
    EXPECT_FALSE(IsScriptingRuntimeInitialized());
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
    SetPlayerPlatformServices(nullptr);
    SetPlayerApplicationMethods(nullptr);
}
}
