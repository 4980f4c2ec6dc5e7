/*
 * Checks the table of managed core classes and methods that the engine calls into: which row sits
 * at which slot, what the slots hold after a build, and what builds and calls log. The tests read
 * the single table returned by GetCoreScriptingClasses, often after rebuilding it, and compare it
 * with its descriptive rows. Log checks rely on ScopedLogCapture, which must be open before the
 * build or call it observes. The table, the callback registries, the boot option and the loaded
 * assemblies are shared by the whole process, so tests that change them undo the change or leave
 * that to the fixture's TearDown.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/GameCenterScriptingClasses.h"
#include "Runtime/Scripting/Physics2DScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassTableTestSupport.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Rows write a nested type as "Outer/Inner", while the runtime names it by its inner part alone,
// so "ProfilerMarker/AutoScope" has to be compared as "AutoScope". A name without a slash comes
// back whole.
std::string LastSegment(const char* path)
{
    const std::string name = path;
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Compares the complete captured log with the expected messages in order, so a missing, extra or
// reordered entry fails. Entries must also be errors that are tied to no object and come from the
// lookup code.
void ExpectLookupMisses(const ScopedLogCapture& capture, const std::vector<std::string>& expected)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : capture.GetEntries())
    {
        messages.push_back(entry.message);
        EXPECT_EQ("Runtime/Scripting/CommonScriptingClasses", entry.file);
        EXPECT_EQ(entry.message.rfind("Unable to find type", 0) == 0 ? 126 : 143, entry.line) << entry.message;
        EXPECT_EQ(kModeError, entry.mode);
        EXPECT_EQ(0, entry.instanceID);
    }
    EXPECT_EQ(expected, messages);
}

// Loads only the test assembly for one test, so no engine module is there; restores the default list.
class WithoutEngineAssemblies : public testing::Test
{
protected:
    // The two arrays run in parallel, one type per name. The list has to be set before
    // LoadAssemblies, which loads what it names.
    void SetUp() override
    {
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        names.push_back(core::string(kTestAssembly));
        types.push_back(2);
        GetMonoManager().SetAssemblies(names, types);
        GetMonoManager().LoadAssemblies();
    }
    // Reloading the assemblies is not enough: the table was built while the core module was absent
    // and holds only nulls. SetupScriptingClasses rebuilds it so that later tests find filled
    // slots.
    void TearDown() override
    {
        SetDefaultScriptingAssemblies();
        GetMonoManager().LoadAssemblies();
        GetMonoManager().SetupScriptingClasses();
    }
};
}

TEST(CoreScriptingClasses, EngineEntryPointsAreFound)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    // Asserted rather than expected, because the lines below pass the method on to functions that
    // read it.
    ASSERT_NE(nullptr, classes.Method(kCore_AsyncOperation_InvokeCompletionEvent));
    EXPECT_STREQ("InvokeCompletionEvent", ScriptingMethodGetName(classes.Method(kCore_AsyncOperation_InvokeCompletionEvent)));
    EXPECT_STREQ("AsyncOperation",
                 ScriptingClassGetName(ScriptingMethodGetDeclaringClass(classes.Method(kCore_AsyncOperation_InvokeCompletionEvent))));
    ASSERT_NE(nullptr, classes.Method(kCore_RectTransform_SendReapplyDrivenProperties));
    // These two checks fix the calling convention: a static method with one argument. A caller
    // adds one object and invokes with a null target, as the next test does.
    EXPECT_EQ(1, ScriptingMethodGetParamCount(classes.Method(kCore_RectTransform_SendReapplyDrivenProperties)));
    EXPECT_FALSE(ScriptingMethodIsInstance(classes.Method(kCore_RectTransform_SendReapplyDrivenProperties)));
}

TEST(CoreScriptingClasses, ReapplyDrivenPropertiesRaisesTheClassWideEvent)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().Method(kCore_RectTransform_SendReapplyDrivenProperties);
    ASSERT_NE(nullptr, method);
    // The class comes from the method's declaring class, so the object has the type that the event
    // hands to its listeners.
    ScriptingObjectPtr driven = ScriptingObjectNew(ScriptingMethodGetDeclaringClass(method));
    ASSERT_NE(nullptr, driven);
    // The managed counter may already hold events from an earlier run in this process, so the test
    // checks the increase and not an absolute value.
    const int32_t before = ScriptingInvocation(TestMethod("ReapplyEvents", "Count")).InvokeInt(nullptr);
    ScriptingInvocation(TestMethod("ReapplyEvents", "Listen")).Invoke(nullptr);
    ScriptingInvocation send(method);
    send.AddObject(driven);
    send.Invoke(nullptr);
    // The second send, after Stop, must not reach the listener. With a count of 4 at the start,
    // the first send makes it 5 and it must still be 5 at the end.
    ScriptingInvocation(TestMethod("ReapplyEvents", "Stop")).Invoke(nullptr);
    send.Invoke(nullptr);

    EXPECT_EQ(before + 1, ScriptingInvocation(TestMethod("ReapplyEvents", "Count")).InvokeInt(nullptr));
    // The count alone would not show what was delivered; this confirms that the listener received
    // the very object that was sent.
    ScriptingInvocation last(TestMethod("ReapplyEvents", "LastWas"));
    last.AddObject(driven);
    EXPECT_TRUE(last.InvokeBoolean(nullptr));
}

TEST(CoreScriptingClasses, EveryPlayerLoopTypeIsNestedInItsPhase)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    std::set<ScriptingClassPtr> distinct;
    // The loop relies on the player-loop rows being contiguous in the enum, from the first phase
    // to the last step of Update. A row of another kind placed in between would fail the checks
    // below.
    for (int32_t slot = kCore_EarlyUpdate; slot <= kCore_Update_ScriptRunDelayedTasks; ++slot)
    {
        const std::string name = GetCoreScriptingClassRow(static_cast<CoreScriptingSlot>(slot)).className;
        ScriptingClassPtr klass = classes.Class(static_cast<CoreScriptingSlot>(slot));
        ASSERT_NE(nullptr, klass) << name;
        distinct.insert(klass);
        const size_t slash = name.find('/');
        ScriptingClassPtr phase = ScriptingClassGetDeclaringType(klass);
        // A name without a slash is a phase: a top-level type, so it has no declaring type and
        // carries the namespace itself. The nested-type checks further down do not apply to it.
        if (slash == std::string::npos)
        {
            EXPECT_EQ(nullptr, phase) << name;
            EXPECT_EQ(name, ScriptingClassGetName(klass));
            EXPECT_STREQ("VuzadEngine.Experimental.PlayerLoop", ScriptingClassGetNamespace(klass));
            continue;
        }
        ASSERT_NE(nullptr, phase) << name;
        // For "PreLateUpdate/DEvuUpdate" the slash is at index 13: the part before it must name
        // the declaring type and the part after it the class itself.
        EXPECT_EQ(name.substr(0, slash), ScriptingClassGetName(phase));
        EXPECT_EQ(name.substr(slash + 1), ScriptingClassGetName(klass));
        // The search by name takes the full "Phase/Step" form and must give the same class as the
        // slot.
        EXPECT_EQ(klass, classes.FindPlayerLoopType(name.c_str()));
    }
    // The set drops repeats, so two slots that resolved to the same class would leave fewer than
    // 123 entries.
    EXPECT_EQ(size_t(123), distinct.size());
    // A known phase with an unknown step must give null, not fall back to the phase's class.
    EXPECT_EQ(nullptr, classes.FindPlayerLoopType("EarlyUpdate/NoSuchStep"));
}

// The rows, in slot order, with the slots the readers of the engine rely on.
TEST(CoreScriptingClasses, RowsSitAtTheirSlots)
{
    // The numbers are written out instead of being taken from the enum, so that a shift shows. One
    // row inserted before Transform would move it from 346 to 347 and fail here. A null methodName
    // marks a class row.
    const struct
    {
        CoreScriptingSlot slot;
        int32_t number;
        const char* nameSpace;
        const char* className;
        const char* methodName;
    } kCases[] = {
        {kCore_ProfilerMarker_AutoScope, 19, "Vuzad.Profiling", "ProfilerMarker/AutoScope", nullptr},
        {kCore_AnimationCurve, 23, "VuzadEngine", "AnimationCurve", nullptr},
        {kCore_Application_CallLowMemory, 26, "VuzadEngine", "Application", "CallLowMemory"},
        {kCore_AsyncOperation_InvokeCompletionEvent, 33, "VuzadEngine", "AsyncOperation", "InvokeCompletionEvent"},
        {kCore_CullingGroup_SendEvents, 60, "VuzadEngine", "CullingGroup", "SendEvents"},
        {kCore_Display_RecreateDisplayList, 70, "VuzadEngine", "Display", "RecreateDisplayList"},
        {kCore_EarlyUpdate, 87, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate", nullptr},
        {kCore_PreLateUpdate_DEvuUpdate, 192, "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/DEvuUpdate", nullptr},
        {kCore_Update, 205, "VuzadEngine.Experimental.PlayerLoop", "Update", nullptr},
        {kCore_ExposedReference, 217, "VuzadEngine", "ExposedReference`1", nullptr},
        {kCore_GradientColorKey, 223, "VuzadEngine", "GradientColorKey", nullptr},
        {kCore_MonoBehaviour, 250, "VuzadEngine", "MonoBehaviour", nullptr},
        {kCore_Object, 254, "VuzadEngine", "Object", nullptr},
        {kCore_RectTransform_SendReapplyDrivenProperties, 289, "VuzadEngine", "RectTransform", "SendReapplyDrivenProperties"},
        {kCore_RenderPipelineManager_DoRenderLoop_Internal, 306, "VuzadEngine.Rendering", "RenderPipelineManager", "DoRenderLoop_Internal"},
        {kCore_SceneManager_Internal_SceneUnloaded, 328, "VuzadEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded"},
        {kCore_StackTraceUtility_SetProjectFolder, 341, "VuzadEngine", "StackTraceUtility", "SetProjectFolder"},
        {kCore_Transform, 346, "VuzadEngine", "Transform", nullptr},
        {kCore_YieldInstruction, 362, "VuzadEngine", "YieldInstruction", nullptr},
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(c.number, c.slot) << c.className;
        const ScriptingClassRow& row = GetCoreScriptingClassRow(c.slot);
        EXPECT_STREQ(c.nameSpace, row.nameSpace);
        EXPECT_STREQ(c.className, row.className);
        // EXPECT_STREQ treats a null pointer and an empty string as different. Mapping null to ""
        // on both sides lets class rows be compared without a separate branch.
        EXPECT_STREQ(c.methodName != nullptr ? c.methodName : "", row.methodName != nullptr ? row.methodName : "");
    }
}

// With the core module loaded, every filled slot holds what its row names, and the build logs
// nothing: every error row that the managed code declares is found, and the rows provided later
// are silent.
TEST(CoreScriptingClasses, BuildFillsEverySlotAndReportsOnlyErrorRows)
{
    ScopedLogCapture capture;
    BuildCoreScriptingClasses();
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    for (const ScriptingClassRow& row : CoreScriptingClassRows())
    {
        // Slots are untyped pointers. An empty one is passed over here and accounted for by the
        // log comparison after the loop.
        void* value = classes.m_Slots[row.slot];
        if (value == nullptr)
            continue;
        // The row decides what the pointer is: a class when there is no method name, otherwise a
        // method. The casts must follow this rule, since the slot itself carries no type.
        if (row.methodName == nullptr)
        {
            EXPECT_EQ(LastSegment(row.className), ScriptingClassGetName(static_cast<ScriptingClassPtr>(value))) << row.slot;
            continue;
        }
        ScriptingMethodPtr method = static_cast<ScriptingMethodPtr>(value);
        EXPECT_STREQ(row.methodName, ScriptingMethodGetName(method)) << row.slot;
        // Checking the declaring class as well catches a method of the right name that was found
        // on the wrong class.
        EXPECT_EQ(LastSegment(row.className), ScriptingClassGetName(ScriptingMethodGetDeclaringClass(method))) << row.slot;
    }
    // The expected misses are worked out from the slots that stayed empty. The next check is
    // stricter: it requires that there were none to report.
    ExpectLookupMisses(capture, ExpectedLookupMisses(classes.m_Slots, CoreScriptingClassRows(), "VuzadEngine.CoreModule.dll"));
    EXPECT_TRUE(capture.GetEntries().empty());
    // The readers' rows are there.
    EXPECT_NE(nullptr, classes.Class(kCore_Object));
    EXPECT_NE(nullptr, classes.Method(kCore_SetupCoroutine_InvokeMoveNext));
    // So are the texture and renderer classes'.
    for (CoreScriptingSlot slot : {kCore_Texture, kCore_Texture2D, kCore_RenderTexture, kCore_Renderer})
        EXPECT_NE(nullptr, classes.Class(slot)) << slot;
}

TEST_F(WithoutEngineAssemblies, EveryRowIsLookedUpAndEachMissingErrorRowReportsOnce)
{
    ScopedLogCapture capture;
    BuildCoreScriptingClasses();
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    // This covers the rows whose misses are silent too, which the log comparison below cannot
    // show.
    for (int32_t slot = 0; slot < kCoreScriptingClassesSlotCount; ++slot)
        EXPECT_EQ(nullptr, classes.m_Slots[slot]) << slot;
    const std::vector<std::string> expected = ExpectedLookupMisses(classes.m_Slots, CoreScriptingClassRows(), "VuzadEngine.CoreModule.dll");
    ExpectLookupMisses(capture, expected);
    // The expected list comes from a helper, so two messages are also spelled out, one for a type
    // and one for a method. They would fail if the helper returned an empty or differently worded
    // list.
    EXPECT_NE(expected.end(), std::find(expected.begin(), expected.end(), "Unable to find type [VuzadEngine.CoreModule.dll]VuzadEngine.Transform"));
    EXPECT_NE(expected.end(),
              std::find(expected.begin(),
                        expected.end(),
                        "Unable to find method SetProjectFolder in [VuzadEngine.CoreModule.dll]VuzadEngine.StackTraceUtility"));
}

TEST_F(WithoutEngineAssemblies, ModuleTablesOfAbsentAssembliesStayEmpty)
{
    // The accessors build on first use, so tables left from earlier use must go first. Otherwise
    // the accessors would return those and the captures below would have no misses to check.
    ReleasePhysics2DScriptingClasses();
    ReleaseGameCenterScriptingClasses();
    {
        ScopedLogCapture capture;
        const Physics2DScriptingClasses& physics = GetPhysics2DScriptingClasses();
        for (int32_t slot = 0; slot < kPhysics2DScriptingClassesSlotCount; ++slot)
            EXPECT_EQ(nullptr, physics.m_Slots[slot]);
        ExpectLookupMisses(capture,
                           {"Unable to find type [VuzadEngine.Physics2DModule.dll]VuzadEngine.Collision2D",
                            "Unable to find type [VuzadEngine.Physics2DModule.dll]VuzadEngine.ContactPoint2D"});
    }
    {
        ScopedLogCapture capture;
        const GameCenterScriptingClasses& gameCenter = GetGameCenterScriptingClasses();
        for (int32_t slot = 0; slot < kGameCenterScriptingClassesSlotCount; ++slot)
            EXPECT_EQ(nullptr, gameCenter.m_Slots[slot]);
        const std::vector<CapturedLogEntry>& entries = capture.GetEntries();
        // The checks sample the ends of each run in the log: entry 0 is the platform class, 1 and
        // 21 are methods of it, and 22 and 25 are data types. The order shows that a class is
        // reported ahead of its methods.
        ASSERT_EQ(26u, entries.size());
        const std::string prefix = "[VuzadEngine.GameCenterModule.dll]VuzadEngine.SocialPlatforms.GameCenter.";
        EXPECT_EQ("Unable to find type " + prefix + "GameCenterPlatform", entries[0].message);
        EXPECT_EQ("Unable to find method AchievementCallbackWrapper in " + prefix + "GameCenterPlatform", entries[1].message);
        EXPECT_EQ("Unable to find method TriggerUsersCallbackWrapper in " + prefix + "GameCenterPlatform", entries[21].message);
        EXPECT_EQ("Unable to find type " + prefix + "GcAchievementData", entries[22].message);
        EXPECT_EQ("Unable to find type " + prefix + "GcUserProfileData", entries[25].message);
    }
    // Their accessors built and registered them; the process's later scripting starts need not build them.
    EXPECT_EQ(&GetPhysics2DScriptingClasses(), &GetPhysics2DScriptingClasses());
    // These tables were built without their assemblies and hold only nulls. Releasing them makes
    // the next access look the classes up again.
    for (auto release : {ReleasePhysics2DScriptingClasses, ReleaseGameCenterScriptingClasses})
        release();
    // IsRegistered is checked before removal to prove that first use did the registering. Builders
    // go here and releases in the loop below, before TearDown sets the scripting classes up again.
    for (auto build : {BuildPhysics2DScriptingClasses, BuildGameCenterScriptingClasses})
    {
        EXPECT_TRUE(GetScriptingClassesBuilders().IsRegistered(build));
        GetScriptingClassesBuilders().Unregister(build);
    }
    for (auto release : {ReleasePhysics2DScriptingClasses, ReleaseGameCenterScriptingClasses})
    {
        EXPECT_TRUE(GetScriptingClassesCleanups().IsRegistered(release));
        GetScriptingClassesCleanups().Unregister(release);
    }
}

TEST(CoreScriptingClasses, AccessBuildsOnceAndRestartsKeepEachCallbackListedOnce)
{
    // After Clear, the IfBuilt accessor must return null without triggering a build, unlike
    // GetCoreScriptingClasses on the lines below.
    GetCommonScriptingClasses().Clear();
    EXPECT_EQ(nullptr, GetCoreScriptingClassesIfBuilt());
    // Counted before the table is built again: neither that first access nor the restarts may add
    // a callback that is already listed.
    const uint32_t builders = GetScriptingClassesBuilders().GetCount();
    const uint32_t releases = GetScriptingClassesCleanups().GetCount();
    const CoreScriptingClasses* first = &GetCoreScriptingClasses();
    {
        ScopedLogCapture capture;
        EXPECT_EQ(first, &GetCoreScriptingClasses());
        EXPECT_TRUE(capture.GetEntries().empty());
    }
    // Two restarts, so that a registration added at each start would show up as a growing count.
    for (int restart = 0; restart < 2; ++restart)
    {
        GetMonoManager().SetupScriptingClasses();
        EXPECT_NE(nullptr, GetCoreScriptingClassesIfBuilt());
        EXPECT_NE(nullptr, GetCoreScriptingClasses().Class(kCore_Object));
    }
    EXPECT_EQ(builders, GetScriptingClassesBuilders().GetCount());
    EXPECT_EQ(releases, GetScriptingClassesCleanups().GetCount());
    EXPECT_TRUE(GetScriptingClassesBuilders().IsRegistered(BuildCoreScriptingClasses));
    EXPECT_TRUE(GetScriptingClassesCleanups().IsRegistered(ReleaseCoreScriptingClasses));
    // Only the builder is removed, yet the pair is registered again while the release is still
    // listed. This puts the builder back for later scripting starts and must bring its count to
    // the earlier value.
    GetScriptingClassesBuilders().Unregister(BuildCoreScriptingClasses);
    EXPECT_FALSE(GetScriptingClassesBuilders().IsRegistered(BuildCoreScriptingClasses));
    RegisterScriptingClassesCallbacks(BuildCoreScriptingClasses, ReleaseCoreScriptingClasses);
    EXPECT_EQ(builders, GetScriptingClassesBuilders().GetCount());
}

// The rows marked as provided later are exactly the error rows today's core module lacks: one it
// declares is no longer later (its mark must go, so that a miss is an error again).
TEST(CoreScriptingClasses, RowsProvidedLaterAreTheOnesTheCoreModuleLacks)
{
    // Builds afresh so that the slots reflect the core module loaded now.
    BuildCoreScriptingClasses();
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    size_t later = 0;
    for (const ScriptingClassRow& row : CoreScriptingClassRows())
    {
        if (row.provision != kRowProvidedLater)
            continue;
        ++later;
        // The mark is allowed only on rows whose miss would otherwise be an error.
        EXPECT_TRUE(row.kind == kLookupClassOrError || row.kind == kLookupMethodOrError) << row.slot;
        EXPECT_EQ(nullptr, classes.m_Slots[row.slot]) << row.className << " " << (row.methodName != nullptr ? row.methodName : "");
    }
    // Without this the test would pass unnoticed if no row carried the mark. It also fails once
    // the last mark is removed.
    EXPECT_GT(later, 0u);
}

// Under the boot option a build logs each empty row provided later once, as a plain log entry;
// a scripting start builds the table once, so it logs each of them once too.
TEST(CoreScriptingClasses, TheBootOptionLogsEachRowProvidedLaterOnce)
{
    // Filled in row order, which is the order the build must log in, since the vectors are
    // compared element by element.
    std::vector<std::string> expected;
    for (const ScriptingClassRow& row : CoreScriptingClassRows())
    {
        if (row.provision != kRowProvidedLater)
            continue;
        const std::string type = std::string("[VuzadEngine.CoreModule.dll]") + row.nameSpace + "." + row.className;
        expected.push_back(row.methodName == nullptr
                               ? "Type " + type + " is not provided yet; its slot stays empty"
                               : "Method " + std::string(row.methodName) + " of " + type + " is not provided yet; its slot stays empty");
    }
    {
        // With the option not yet set, the same build must stay silent.
        ScopedLogCapture capture;
        BuildCoreScriptingClasses();
        EXPECT_TRUE(capture.GetEntries().empty());
    }
    GetBootConfig().SetValue(kReportUnprovidedScriptingClassesOption, "1");
    // A full scripting start may log other things, so only the messages about unprovided rows are
    // collected. The mode check still applies to everything captured: an error from any source
    // fails the test.
    const auto tableEntries = [](const ScopedLogCapture& capture) {
        std::vector<std::string> messages;
        for (const CapturedLogEntry& entry : capture.GetEntries())
        {
            EXPECT_EQ(kModeLog, entry.mode) << entry.message;
            if (entry.message.find("is not provided yet") != std::string::npos)
                messages.push_back(entry.message);
        }
        return messages;
    };
    {
        ScopedLogCapture capture;
        BuildCoreScriptingClasses();
        EXPECT_EQ(expected, tableEntries(capture));
    }
    {
        // No table exists, as at the first scripting start of a process.
        GetCommonScriptingClasses().Clear();
        ForgetFirstUseModuleTables();
        ScopedLogCapture capture;
        // Runs a whole scripting start instead of a direct build. If the start built the table
        // twice, each message would appear twice and the comparison would fail.
        GetMonoManager().AwakeFromLoad(kAwakeFromLoadDefault);
        EXPECT_EQ(expected, tableEntries(capture));
    }
    // The option is process-wide, and other tests expect silent builds, so it is switched off and
    // the silence confirmed.
    GetBootConfig().SetValue(kReportUnprovidedScriptingClassesOption, "0");
    ScopedLogCapture capture;
    BuildCoreScriptingClasses();
    EXPECT_TRUE(capture.GetEntries().empty());
}

// A caller that invokes through an empty method slot skips the call with its default result; each
// empty slot costs one error entry per build, whatever the number of calls.
TEST(CoreScriptingClasses, EmptyMethodSlotsAreSkippedWithOneErrorEach)
{
    // The second round shows that a rebuild resets the reporting: the error appears once per
    // build, not once per process.
    for (int build = 0; build < 2; ++build)
    {
        std::vector<std::string> built;
        {
            ScopedLogCapture capture;
            BuildCoreScriptingClasses();
            for (const CapturedLogEntry& entry : capture.GetEntries())
                built.push_back(entry.message);
        }
        const CoreScriptingClasses& classes = GetCoreScriptingClasses();
        ASSERT_EQ(nullptr, classes.Method(kCore_INotificationReceiver_OnNotify));
        ASSERT_EQ(nullptr, classes.Method(kCore_DiagnosticSwitch_AppendDiagnosticSwitchToList));
        // The notification entry comes with a later subsystem: neither its build nor its calls log.
        ASSERT_EQ(kRowProvidedLater, GetCoreScriptingClassRow(kCore_INotificationReceiver_OnNotify).provision);
        EXPECT_EQ(0, std::count_if(built.begin(), built.end(), [](const std::string& m) { return m.find("OnNotify") != std::string::npos; }));
        // This row is not marked as provided later, yet its miss is silent at build time. The
        // error comes only when a caller asks for the method.
        EXPECT_EQ(0, std::count_if(built.begin(), built.end(), [](const std::string& m) {
                      return m.find("AppendDiagnosticSwitchToList") != std::string::npos;
                  }));

        ScopedLogCapture capture;
        // Three rounds over two empty slots make six skipped calls but a single entry: the row
        // provided later logs nothing, and the other logs on its first call only.
        for (int call = 0; call < 3; ++call)
        {
            EXPECT_EQ(nullptr, classes.MethodToInvoke(kCore_INotificationReceiver_OnNotify));
            EXPECT_EQ(nullptr, classes.MethodToInvoke(kCore_DiagnosticSwitch_AppendDiagnosticSwitchToList));
        }
        const std::vector<CapturedLogEntry>& entries = capture.GetEntries();
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ("The managed method AppendDiagnosticSwitchToList of [VuzadEngine.CoreModule.dll]VuzadEngine.DiagnosticSwitch is missing; the "
                  "engine's call of it was skipped",
                  entries[0].message);
        EXPECT_EQ(kModeError, entries[0].mode);
    }
    // A filled slot must pass through MethodToInvoke, so the skipping affects empty slots alone.
    EXPECT_NE(nullptr, GetCoreScriptingClasses().MethodToInvoke(kCore_SetupCoroutine_InvokeMoveNext));
}
