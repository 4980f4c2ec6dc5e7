/*
 * Runs the player's step functions, through whole PlayerLoop() frames or by calling a step taken
 * from the callback table, and compares their effects with expected lists. The effects end up in
 * two logs: the device's m_Calls holds graphics calls as text, and s_Hooks takes entries from
 * frame hooks, end-of-frame callbacks and delayed calls. The fixture installs the steps into a
 * table that its base has just emptied, sets the player flags and makes the recording device
 * current. Tests that swap in their own screen, input manager or delayed-call manager put the
 * previous one back before they end.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/2D/Sorting/SortingGroupManager.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Input/NewInput/NativeInputBackend.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Camera/CullingTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/PlayerLoopTestSupport.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/EndOfFrameCallback.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
// Shared log of what ran, in order. It lives at file scope because the hooks are plain function
// pointers and cannot carry a pointer to the test.
std::vector<std::string> s_Hooks;

// Each letter makes a separate function with its own address, so it fits a plain hook slot and
// still tells which slot called it.
template<char Name>
void RecordHook()
{
    s_Hooks.push_back(std::string(1, Name));
}

// The overlay hook and the GUI hook both use this one, so for display 0 each leaves the same
// entry, "display 0".
void RecordDisplayHook(int32_t display)
{
    s_Hooks.push_back("display " + std::to_string(display));
}

// The recording device, answering the present-after-draw query and the valid-state query as told.
class PresentingDevice : public RecordingGfxDevice
{
public:
    bool PresentsAfterDraw() const override { return m_PresentsAfterDraw; }
    bool IsValidState() override { return m_Valid; }
    // False tells the render step that the device did not recover, and the frame is given up after
    // this one log entry.
    bool HandleInvalidState() override
    {
        Log("HandleInvalidState");
        return false;
    }
    void EndGraphicsJobs() override { Log("EndGraphicsJobs"); }
    bool SetActiveDisplay(int32_t display) override
    {
        // Log writes the name with its arguments in parentheses, so display 0 is recorded as
        // "SetActiveDisplay(0)", the form the tests compare with.
        Log("SetActiveDisplay", display);
        return true;
    }
    void ApplyBackBufferDrawsDropped(bool dropped) override { Log("ApplyBackBufferDrawsDropped", dropped); }
    // Matches the full text of a recorded call, so the parentheses and arguments must be part of
    // the string: "BeginFrame()" is found, "BeginFrame" is not.
    int Count(const std::string& call) const { return static_cast<int>(std::count(m_Calls.begin(), m_Calls.end(), call)); }

    // Both answers can be changed between frames, as the device is asked again while a frame runs.
    bool m_PresentsAfterDraw = true;
    bool m_Valid = true;
};

class PlayerLoopStepsTest : public PlayerLoopTestBase
{
protected:
    void SetUp() override
    {
        // The base must run first: it saves the callback table and zeroes it, which would wipe the
        // steps if they were installed before.
        PlayerLoopTestBase::SetUp();
        InstallPlayerLoopCallbacks();
        s_Hooks.clear();
        StartWithBatchModeOption(false);
        SetPlayerRendering(true);
        SetPresentPending(false);
        // The first present after drawing goes out even on a device that does not present after
        // drawing, and that clears the flag. It outlives a test, so it is set again here.
        SetFirstPresent(true);
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The device is a member of the fixture, so the global pointer has to let go of it before
        // the fixture is destroyed.
        SetGfxDevice(nullptr);
        StartWithBatchModeOption(false);
        SetRenderManagerBatchModeUpdate(nullptr);
        SetPlayerRendering(true);
        // Comes last because it puts the saved callback table back over the installed steps.
        PlayerLoopTestBase::TearDown();
    }

    // The command line of a process started with or without "batchmode".
    static void StartWithBatchModeOption(bool batch)
    {
        static const char* s_Arguments[] = {"player", "-batchmode"};
        // Without batch mode the parser gets zero arguments, which is how an option left by an
        // earlier call is taken away. The array is static so that it stays valid after this
        // function returns.
        ParseCommandLine(batch ? 2 : 0, batch ? s_Arguments : nullptr);
    }

    PresentingDevice m_Device;
};

TEST_F(PlayerLoopStepsTest, AFrameWithoutDeviceOrManagersRunsEveryStep)
{
    SetGfxDevice(nullptr);
    // The base puts the time manager's slot back in its TearDown but does not know about this one,
    // so the test keeps the pointer and restores it.
    Object* delayed = GetManagerFromTable(kDelayedCallManagerSlot);
    SetManagerPtrInTable(kDelayedCallManagerSlot, nullptr);
    SetManagerPtrInTable(kTimeManagerSlot, nullptr);
    // Slot 109 is the last of the 110 steps, so its letter shows that the frame got through to the
    // end. Two letters show that the first frame also left the loop able to run again.
    GetPlayerLoopCallbacks().stepFunctions[109] = &RecordHook<'z'>;
    PlayerLoop();
    PlayerLoop();
    SetManagerPtrInTable(kDelayedCallManagerSlot, delayed);
    EXPECT_EQ((std::vector<std::string>{"z", "z"}), s_Hooks);
}

TEST_F(PlayerLoopStepsTest, PlayerStepsAreInstalledAndOthersStayEmpty)
{
    // The base emptied the table before the install, so a filled slot here was filled by
    // InstallPlayerLoopCallbacks.
    const PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    for (const char* name : {"Initialization/PlayerUpdateTime",
                             "EarlyUpdate/PresentBeforeUpdate",
                             "Update/ScriptRunBehaviourUpdate",
                             "PostLateUpdate/FinishFrameRendering",
                             "PostLateUpdate/PresentAfterDraw",
                             "PostLateUpdate/ProcessWebSendMessages",
                             "PostLateUpdate/TriggerEndOfFrameCallbacks",
                             "EarlyUpdate/RendererNotifyInvisible",
                             "EarlyUpdate/ClearIntermediateRenderers",
                             "PostLateUpdate/ClearImmediateRenderers"})
        EXPECT_NE(nullptr, callbacks.stepFunctions[FindPlayerLoopStep(name)]) << name;
    // These steps stay null after the install, and the loop has to pass over them.
    for (const char* name : {"Initialization/SynchronizeInputs", "EarlyUpdate/XRUpdate", "PostLateUpdate/UpdateAudio"})
        EXPECT_EQ(nullptr, callbacks.stepFunctions[FindPlayerLoopStep(name)]) << name;
    // For these steps the slot must hold the named function itself, so the address is compared and
    // not just checked for null.
    EXPECT_EQ(&SpriteAtlasManagerUpdateStep, callbacks.stepFunctions[FindPlayerLoopStep("EarlyUpdate/SpriteAtlasManagerUpdate")]);
    EXPECT_EQ(&NewInputUpdateStep, callbacks.stepFunctions[FindPlayerLoopStep("PreUpdate/NewInputUpdate")]);
    EXPECT_EQ(&NewInputFixedUpdateStep, callbacks.stepFunctions[FindPlayerLoopStep("FixedUpdate/NewInputFixedUpdate")]);
    EXPECT_EQ(&SortingGroupsUpdateStep, callbacks.stepFunctions[FindPlayerLoopStep("PostLateUpdate/SortingGroupsUpdate")]);
    // Step 103 runs the shaders queued for a recheck after their variants kept failing.
    EXPECT_EQ(&Shader::RecheckScheduled, callbacks.stepFunctions[FindPlayerLoopStep("PostLateUpdate/ShaderHandleErrors")]);
    EXPECT_NE(nullptr, callbacks.scriptsBeforeRender);
}

// Counts calls of the batch-mode update; it is a global because the lambda that raises it captures
// nothing.
int s_BatchModeUpdates = 0;

TEST_F(PlayerLoopStepsTest, RenderingAndBatchGateDrawingAndPresenting)
{
    // The plus turns the lambda into the plain function pointer that the setter takes.
    SetRenderManagerBatchModeUpdate(+[] { ++s_BatchModeUpdates; });
    const struct
    {
        bool rendering;
        bool batch; // started with "batchmode"
        bool presentsAfterDraw;
        // Starting some rows with a pending present catches a step that would present or clear it
        // when it must not: in the batch rows it goes in as true and must come out as true, with
        // zero presents.
        bool pendingBefore;
        int begins;
        int presents;
        int batchUpdates;
        bool pendingAfter;
    } rows[] = {
        {true, false, true, false, 1, 1, 0, false},  // draws, presents after drawing
        {false, false, true, false, 0, 0, 0, false}, // rendering off: nothing drawn, the pending flag kept
        {false, false, true, true, 0, 0, 0, true},
        {true, true, true, true, 0, 0, 1, true}, // batch: the batch update replaces the draw and neither present step presents
        {true, true, false, true, 0, 0, 1, true},
        {false, true, true, true, 0, 0, 0, true}, // rendering off: no batch update either
    };
    for (const auto& row : rows)
    {
        // testing::Message prints bools as words, so the first row is labelled
        // "truefalsetruefalse".
        SCOPED_TRACE(testing::Message() << row.rendering << row.batch << row.presentsAfterDraw << row.pendingBefore);
        m_Device.m_Calls.clear();
        m_Device.m_PresentsAfterDraw = row.presentsAfterDraw;
        s_BatchModeUpdates = 0;
        StartWithBatchModeOption(row.batch);
        // The shell's frame entry clears the run-time flag every frame; the option still holds.
        SetBatchMode(false);
        SetPlayerRendering(row.rendering);
        SetPresentPending(row.pendingBefore);
        PlayerLoop();
        EXPECT_EQ(row.begins, m_Device.Count("BeginFrame()"));
        EXPECT_EQ(row.presents, m_Device.Count("PresentFrameImpl()"));
        EXPECT_EQ(row.batchUpdates, s_BatchModeUpdates);
        // In the first row the frame is drawn and presented in one go, so nothing is left pending.
        // In the other rows nothing is drawn and the flag keeps the value it was given.
        EXPECT_EQ(row.pendingAfter, IsPresentPending());
    }
}

TEST_F(PlayerLoopStepsTest, ADeviceThatDoesNotPresentAfterDrawIsPresentedFirstThenAtTheNextFrameStart)
{
    // Three frames follow: the first is presented after drawing, the second is drawn and left
    // pending, and the third starts by presenting the second.
    m_Device.m_PresentsAfterDraw = false;
    PlayerLoop();
    // The first after-draw present presents anyway.
    EXPECT_EQ(1, m_Device.Count("BeginFrame()"));
    // The last two recorded calls are compared in order: the device frame has to be ended before
    // it is presented.
    EXPECT_EQ((std::vector<std::string>{"EndFrame()", "PresentFrameImpl()"}),
              std::vector<std::string>(m_Device.m_Calls.end() - 2, m_Device.m_Calls.end()));
    EXPECT_FALSE(IsFirstPresent());
    m_Device.m_Calls.clear();
    PlayerLoop();
    EXPECT_EQ(0, m_Device.Count("PresentFrameImpl()"));
    // The second frame was drawn without being presented, and this flag is what makes the next
    // frame's early step present it.
    EXPECT_TRUE(IsPresentPending());
    m_Device.m_Calls.clear();
    PlayerLoop();
    // The early present step presents the pending frame before anything is drawn.
    ASSERT_GE(m_Device.m_Calls.size(), 2u);
    EXPECT_EQ("PresentFrameImpl()", m_Device.m_Calls[0]);
    // One present in the third frame means that its own picture was not presented after drawing
    // and is waiting in its turn.
    EXPECT_EQ(1, m_Device.Count("PresentFrameImpl()"));
}

TEST_F(PlayerLoopStepsTest, ALostDeviceSkipsRenderingWithALogLine)
{
    m_Device.m_Valid = false;
    ScopedLogCapture log;
    PlayerRender(true);
    // The whole list is compared, so a BeginFrame() or any other recorded call after the failed
    // recovery would fail here.
    EXPECT_EQ((std::vector<std::string>{"HandleInvalidState()"}), m_Device.m_Calls);
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Skipped rendering frame because GfxDevice is in invalid state (device lost)", log.GetEntries()[0].message);
    // File, line and mode are compared as well as the text, so changing any of them in the log
    // call breaks this test.
    EXPECT_EQ("Runtime/Misc/Player", log.GetEntries()[0].file);
    EXPECT_EQ(776, log.GetEntries()[0].line);
    EXPECT_EQ(kModeLog, log.GetEntries()[0].mode);
}

TEST_F(PlayerLoopStepsTest, TheRenderStepDrawsTheMainDisplayThenSyncsGraphicsJobsAtTheEndOfFrame)
{
    // Synced only when the device's sync point is the end of the frame.
    for (const int32_t syncPoint : {kGfxJobsSyncEndOfFrame, kGfxJobsSyncAfterScriptUpdate})
    {
        SCOPED_TRACE(syncPoint);
        m_Device.SetGraphicsJobsSyncPoint(syncPoint);
        m_Device.m_Calls.clear();
        SetPresentPending(false);
        // Called directly and not through PlayerLoop(), so the sync steps that follow the script
        // updates do not run and cannot add an EndGraphicsJobs() of their own.
        PlayerRender(true);
        std::vector<std::string> calls;
        // Other calls may be recorded between these five; the filter leaves them out so that the
        // order of the five is what gets compared.
        for (const std::string& call : m_Device.m_Calls)
            if (call == "BeginFrame()" || call == "SetActiveDisplay(0)" || call == "EndGraphicsJobs()" || call == "EndFrame()" ||
                call == "PresentFrameImpl()")
                calls.push_back(call);
        std::vector<std::string> expected{"BeginFrame()", "SetActiveDisplay(0)", "EndGraphicsJobs()", "EndFrame()", "PresentFrameImpl()"};
        // For the other sync point the entry at index 2, EndGraphicsJobs(), is taken out, and the
        // remaining four must still come in the same order.
        if (syncPoint != kGfxJobsSyncEndOfFrame)
            expected.erase(expected.begin() + 2);
        EXPECT_EQ(expected, calls);
        EXPECT_FALSE(IsPresentPending()) << "presented";
    }
}

// The factory is a plain function and cannot hand its device to the test directly, so it leaves
// the pointer here. The test uses it between InitializeGfxDevice and DestroyGfxDevice.
PresentingDevice* s_StartedDevice = nullptr;

GfxDevice* StartPresentingDevice()
{
    s_StartedDevice = VZ_NEW(PresentingDevice, kMemGfxDevice)();
    return s_StartedDevice;
}

// The device's start gives the player loop its graphics hooks: a frame ends the graphics jobs
// once, in the step after the script update or in the one after the script late update,
// whichever is the device's sync point (the frame's geometry buffers go back there).
TEST_F(PlayerLoopStepsTest, AFrameSyncsGraphicsJobsOnceAtTheDevicesPointAfterTheScripts)
{
    // The factory, the shell services and the boot option all have to be in place before
    // InitializeGfxDevice, which starts the device from them.
    RegisterGfxDeviceFactory(kGfxRendererOpenGLES3x, &StartPresentingDevice);
    GfxShellServices services;
    services.selectedRenderingAPI = [] { return 3; };
    SetGfxShellServices(&services);
    const char* direct = "-force-gfx-direct";
    GetBootConfig().InitFromCommandLine(&direct, 1);
    ASSERT_NE(nullptr, InitializeGfxDevice());
    for (const int32_t syncPoint : {kGfxJobsSyncAfterScriptUpdate, kGfxJobsSyncAfterScriptLateUpdate})
    {
        s_StartedDevice->SetGraphicsJobsSyncPoint(syncPoint);
        // Clears what the start-up or the previous pass recorded, so the count below covers one
        // frame.
        s_StartedDevice->m_Calls.clear();
        PlayerLoop();
        // Both sync steps run in the frame, so a count of 2 would mean that the step away from the
        // device's sync point had ended the jobs too.
        EXPECT_EQ(1, s_StartedDevice->Count("EndGraphicsJobs()")) << syncPoint;
    }
    // The device goes first, then the hooks that its start gave to the loop, then the
    // registrations. The services object is on the stack, so its pointer must be cleared before
    // the test returns.
    DestroyGfxDevice();
    ClearPlayerLoopGfxHooks();
    RegisterGfxDeviceFactory(kGfxRendererOpenGLES3x, nullptr);
    SetGfxShellServices(nullptr);
    GetBootConfig().Clear();
    SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
}

TEST_F(PlayerLoopStepsTest, FrameHooksRunInTheirOrder)
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks.xrBeforeRender = &RecordHook<'x'>;
    callbacks.earlyBeforeRender = &RecordHook<'e'>;
    callbacks.lateBeforeRender = &RecordHook<'l'>;
    // Takes the place of the hook that InstallPlayerLoopCallbacks stored, so the test sees a
    // letter where the scripts' hook would run.
    callbacks.scriptsBeforeRender = &RecordHook<'s'>;
    callbacks.canvasUpdateFirst = &RecordHook<'1'>;
    callbacks.canvasUpdateSecond = &RecordHook<'2'>;
    callbacks.canvasGeometryFirst = &RecordHook<'g'>;
    callbacks.canvasGeometrySecond = &RecordHook<'h'>;
    callbacks.displayOverlayRender = &RecordDisplayHook;
    callbacks.displayGUIRender = &RecordDisplayHook;
    callbacks.xrEndOfFrame = &RecordHook<'f'>;
    callbacks.xrAfterPresent = &RecordHook<'p'>;
    callbacks.cachedDataCleanup = &RecordHook<'c'>;
    PlayerLoop();
    // The clean-up letter "c" was assigned last and still comes first: the loop sets the order,
    // not the assignments above. The two "display 0" entries are the overlay and GUI hooks.
    EXPECT_EQ((std::vector<std::string>{"c", "x", "e", "l", "s", "1", "2", "g", "h", "display 0", "display 0", "f", "p"}), s_Hooks);
    s_Hooks.clear();
    SetPlayerRendering(false);
    PlayerLoop();
    // With rendering off the hooks before drawing still run, while the two display hooks, the XR
    // end-of-frame hook "f" and the after-present hook "p" drop out.
    EXPECT_EQ((std::vector<std::string>{"c", "x", "e", "l", "s", "1", "2", "g", "h"}), s_Hooks);
}

class RecordingCallback : public EndOfFrameCallback
{
public:
    // The second argument is how often the callback schedules itself again from inside its own
    // run.
    explicit RecordingCallback(char name, int again = 0)
        : m_Name(name)
        , m_Again(again)
    {
    }
    void Run() override
    {
        s_Hooks.push_back(std::string(1, m_Name));
        // With m_Again at 1 the first run sees 1, schedules again and leaves 0; the second run
        // sees 0 and stops. The callback therefore runs twice.
        if (m_Again-- > 0)
            Schedule(this, false);
    }

private:
    char m_Name;
    int m_Again;
};

TEST_F(PlayerLoopStepsTest, TheEndOfFrameStepRunsThisFramesCallbacksAndLeavesTheNextFrames)
{
    PlayerLoop(); // settles which queue is current
    // Both callbacks are on the stack and are queued by pointer, so the frames below must have run
    // them before the test returns.
    RecordingCallback now('a', 1);
    RecordingCallback later('b');
    EndOfFrameCallback::Schedule(&now, false);
    EndOfFrameCallback::Schedule(&later, true);
    PlayerLoop();
    // The second "a" was scheduled while the step was already running callbacks and still ran in
    // the same frame. The "b" was queued for the next frame and had to wait.
    EXPECT_EQ((std::vector<std::string>{"a", "a"}), s_Hooks);
    PlayerLoop();
    EXPECT_EQ((std::vector<std::string>{"a", "a", "b"}), s_Hooks);
}

bool RecordDelayedCall(Object*, void* userData)
{
    // The user data is the text to log, so it must be a null-terminated string that is still alive
    // when the call runs.
    s_Hooks.push_back(static_cast<const char*>(userData));
    return true;
}

// A delayed-call manager of the test's own in the manager table, with an object to bind calls to;
// the previous manager comes back at the end.
struct OwnDelayedCalls
{
    // Members are initialised in the order of their declaration, so the previous manager is read
    // before the body overwrites the slot.
    OwnDelayedCalls()
        : previous(GetManagerFromTable(kDelayedCallManagerSlot))
        , calls(static_cast<DelayedCallManager*>(
              Object::Produce(nullptr, &DelayedCallManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault)))
        , object(static_cast<TestLoner*>(Object::Produce(nullptr, &TestLoner::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault)))
    {
        SetManagerPtrInTable(kDelayedCallManagerSlot, calls);
    }
    ~OwnDelayedCalls()
    {
        // The slot gets the previous manager back before the test's own one is destroyed, so the
        // table does not point at a destroyed object.
        SetManagerPtrInTable(kDelayedCallManagerSlot, previous);
        DestroySingleObject(calls);
        DestroySingleObject(object);
    }
    Object* previous;
    DelayedCallManager* calls;
    TestLoner* object;
};

TEST_F(PlayerLoopStepsTest, DelayedCallsRunInTheStepsOfTheirModes)
{
    OwnDelayedCalls own;
    DelayedCallManager* calls = own.calls;
    TestLoner* object = own.object;
    // Writable static arrays, since the user data is passed as a non-const pointer and is read
    // later, when the calls run.
    static char endOfFrame[] = "end of frame";
    static char startup[] = "startup";
    static char dynamic[] = "dynamic";
    // The calls are scheduled in the order end of frame, dynamic, startup and are expected as
    // startup, dynamic, end of frame. The order therefore comes from the steps that run each mode.
    calls->ScheduleCall(&RecordDelayedCall, object->GetInstanceID(), endOfFrame, nullptr, DelayedCallManager::kEndOfFrame, 0.0f, 0.0f);
    calls->ScheduleCall(&RecordDelayedCall, object->GetInstanceID(), dynamic, nullptr, DelayedCallManager::kDelayedDynamicFrameRate, 0.0f, 0.0f);
    calls->ScheduleCall(&RecordDelayedCall, object->GetInstanceID(), startup, nullptr, DelayedCallManager::kDelayedStartupFrame, 0.0f, 0.0f);
    SetPlayerRendering(false);
    PlayerLoop();
    // Rendering off: the end-of-frame pass waits.
    EXPECT_EQ((std::vector<std::string>{"startup", "dynamic"}), s_Hooks);
    SetPlayerRendering(true);
    PlayerLoop();
    // The second frame adds one entry, so the startup and dynamic calls ran once and were not
    // repeated.
    EXPECT_EQ((std::vector<std::string>{"startup", "dynamic", "end of frame"}), s_Hooks);
}
// Gives the host query its answer: the query is a plain function pointer, so a row's value reaches
// it through this global.
bool s_HostTakesFrame = false;

TEST_F(PlayerLoopStepsTest, TheRenderStepDropsTheBackBufferDrawsOfAFrameThatNeitherTheHostNorAnEndOfFrameCallTakes)
{
    OwnDelayedCalls own;
    DelayedCallManager* calls = own.calls;
    TestLoner* object = own.object;
    static char waiting[] = "waiting";
    const struct
    {
        bool asksHost;
        bool hostTakes;
        int32_t pendingMode;  // the mode of a waiting delayed call, 0 for none
        const char* decision; // what the device is told, null for nothing
    } rows[] = {
        {false, false, 0, nullptr}, // no host answer: every frame is drawn, the device is told nothing
        {true, true, 0, "ApplyBackBufferDrawsDropped(false)"},
        {true, false, 0, "ApplyBackBufferDrawsDropped(true)"},
        {true, false, DelayedCallManager::kEndOfFrame, "ApplyBackBufferDrawsDropped(false)"}, // an end-of-frame call may read the screen
        {true, false, DelayedCallManager::kDelayedDynamicFrameRate, "ApplyBackBufferDrawsDropped(true)"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.asksHost << row.hostTakes << row.pendingMode);
        s_HostTakesFrame = row.hostTakes;
        // A null query stands for a host that gives no answer, which is different from a query
        // that answers false.
        SetHostTakesFrameQuery(row.asksHost ? +[] { return s_HostTakesFrame; } : nullptr);
        if (row.pendingMode != 0)
            calls->ScheduleCall(&RecordDelayedCall, object->GetInstanceID(), waiting, nullptr, row.pendingMode, 10.0f, 0.0f);
        m_Device.m_Calls.clear();
        PlayerRender(true);
        // The call must not outlive its row: the end-of-frame call of the fourth row, if left
        // waiting, would turn the fifth row's decision from true to false.
        calls->CancelCalls(object->GetInstanceID(), &RecordDelayedCall, nullptr, nullptr);
        // Both forms are added up, so telling the device first one thing and then the other counts
        // as 2 and fails.
        const int told = m_Device.Count("ApplyBackBufferDrawsDropped(true)") + m_Device.Count("ApplyBackBufferDrawsDropped(false)");
        if (row.decision == nullptr)
        {
            EXPECT_EQ(0, told);
            continue;
        }
        // Decided once, before anything is drawn.
        EXPECT_EQ(1, told);
        const auto begin = m_Device.m_Calls.begin(), end = m_Device.m_Calls.end();
        // Compares positions in the log. A decision that is missing gets the position past the
        // last call, which is not less than that of BeginFrame(), so this also fails for a wrong
        // decision.
        EXPECT_LT(std::find(begin, end, row.decision) - begin, std::find(begin, end, "BeginFrame()") - begin);
    }
    SetHostTakesFrameQuery(nullptr);
}

// The renderer scene's steps: became-invisible at the start of the next frame while the player
// renders, and the scene's intermediate renderers cleared at the end of each frame.
TEST_F(PlayerLoopStepsTest, RendererSceneStepsRunOverTheRendererScene)
{
    RendererScene& scene = GetRendererScene();
    culling_test::TestRenderer renderer(culling_test::kPlainRendererType, 0, &scene);
    renderer.Enter();
    int32_t visible[1] = {renderer.m_Handle};
    // List 0 is empty and list 1 holds the handle of the one renderer. The output only points at
    // these arrays, so they have to stay alive through NotifyVisible.
    IndexList lists[2] = {IndexList(nullptr, 0, 0), IndexList(visible, 1, 1)};
    CullingOutput output;
    output.visible = lists;
    output.listCount = 2;
    scene.NotifyVisible(output);
    PlayerLoopStepFunction notify = GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("EarlyUpdate/RendererNotifyInvisible")];
    notify(); // seen this frame
    SetPlayerRendering(false);
    notify(); // not rendering: nothing moves on
    SetPlayerRendering(true);
    // Had the call with rendering off moved the scene on, the renderer would count as unseen and
    // OnBecameInvisible would already be in the list.
    EXPECT_EQ((std::vector<std::string>{"OnBecameVisible"}), renderer.m_Events);
    // Rendering is on again and no culling result has named the renderer since the first call, so
    // now it becomes invisible.
    notify();
    EXPECT_EQ((std::vector<std::string>{"OnBecameVisible", "OnBecameInvisible"}), renderer.m_Events);
    // The renderer is a local object and must leave the scene before it goes out of scope.
    renderer.Leave();

    // The new renderer is handed over to the list; the test keeps no pointer to it and does not
    // free it.
    scene.GetSceneIntermediateRenderers().Add(VZ_NEW(culling_test::TestRenderer, kMemRenderer)(kRendererIntermediate), 0, AABB::zero);
    GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("PostLateUpdate/ClearImmediateRenderers")]();
    EXPECT_EQ(0, scene.GetSceneIntermediateRenderers().GetCount());

    // The cameras' immediate draws go at the start of the next frame.
    IntermediateRendererList& cameraList = GetIntermediateRendererManager()->GetOrCreate(12345);
    cameraList.Add(VZ_NEW(culling_test::TestRenderer, kMemRenderer)(kRendererIntermediate), 0, AABB::zero);
    // This step clears the lists kept for cameras, whereas the step above cleared the scene's own
    // list.
    GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("EarlyUpdate/ClearIntermediateRenderers")]();
    EXPECT_EQ(0, cameraList.GetCount());
    // Removes the list that GetOrCreate made for this camera number, so cameraList must not be
    // used after this.
    GetIntermediateRendererManager()->RemoveCamera(12345);
}

// A screen of fixed size, 320 by 240, that records the width of each resolution applied to it.
class StepScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 320; }
    int32_t GetHeight() const override { return 240; }
    bool SetResolutionImmediate(int32_t width, int32_t, int32_t, int32_t) override
    {
        applied.push_back(width);
        return true;
    }
    std::vector<int32_t> applied;
};

// The screen's steps: the mouse-inside test (a position on the far edge is outside) and the
// pending resolution request applied once.
TEST_F(PlayerLoopStepsTest, ScreenStepsTestTheMouseAndApplyTheRequestedResolution)
{
    ScreenManager* previous = GetScreenManagerPtr();
    StepScreen screen;
    SetScreenManager(&screen);
    InputManager* input =
        static_cast<InputManager*>(Object::Produce(nullptr, &InputManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    Object* previousInput = GetManagerPtrFromTable(kInputManagerSlot);
    // The mouse step reads its position from the input manager in this slot, so the test can move
    // the mouse without any real input.
    SetManagerPtrInTable(kInputManagerSlot, input);
    PlayerLoopStepFunction mouse = GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("EarlyUpdate/ProcessMouseInWindow")];
    ASSERT_NE(nullptr, mouse);
    // Inside means from 0 up to but not including the size: with a width of 320, x at 319.5 is
    // inside and x at 320 is outside. The same holds for y at 240, and x at -1 is outside too.
    const struct
    {
        Vector2f position;
        bool inside;
    } kCases[] = {
        {Vector2f(0, 0), true}, {Vector2f(319.5f, 239.5f), true}, {Vector2f(320, 10), false}, {Vector2f(10, 240), false}, {Vector2f(-1, 10), false}};
    for (const auto& c : kCases)
    {
        input->SetMousePosition(c.position);
        mouse();
        EXPECT_EQ(c.inside, screen.GetCursorInsideWindow()) << c.position.x << ", " << c.position.y;
    }
    // The slot is given back before the test's input manager is destroyed.
    SetManagerPtrInTable(kInputManagerSlot, previousInput);
    DestroySingleObject(input);

    PlayerLoopStepFunction resolution = GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("PostLateUpdate/UpdateResolution")];
    ASSERT_NE(nullptr, resolution);
    resolution(); // nothing requested
    screen.RequestResolution(640, -1, -1, -1);
    resolution();
    resolution();
    // One entry from three calls: the first had no request to apply, the second applied 640 and
    // used the request up, and the third found nothing left.
    EXPECT_EQ((std::vector<int32_t>{640}), screen.applied);
    // The screen is a local object, so the global pointer has to go back to the previous one
    // before the test ends.
    SetScreenManager(previous);
}
}
