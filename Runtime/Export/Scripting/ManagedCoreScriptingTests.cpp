// The managed core's composites over engine objects (transform rotations and translations, rect
// transform corners, offsets and sizes, cloning that ends in a dead clone), the main thread's
// synchronization context and the engine's named entries of the core module.
#include <cstring>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingInvokers.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
std::string Call(const char* className, const char* method, std::initializer_list<ScriptingObjectPtr> objects = {},
                 std::initializer_list<const char*> strings = {})
{
    return AnswerText(InvokeCaller(className, method, objects, strings));
}

std::string Composite(const char* method, std::initializer_list<ScriptingObjectPtr> objects)
{
    return Call("TransformComposites", method, objects);
}

// Log entries whose message holds the text.
size_t Entries(const ScopedLogCapture& capture, const char* text)
{
    size_t count = 0;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        count += entry.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

class ManagedCore : public ManagedCallerTest
{
protected:
    Transform& MakeTransform(const char* name) { return *MakeGameObject(name).QueryTransform(); }
};

TEST_F(ManagedCore, RotateAndTranslateComposeInTheirSpaces)
{
    Transform& t = MakeTransform("turned");
    // Rotate without a space is self; self turns the local rotation, world the world one, and a
    // space value other than 0 and 1 counts as world.
    EXPECT_EQ("1 1 1 1", Composite("RotateForms", {Wrap(t)}));
    // Self-space translations go along the turned axes (forward becomes +x) whatever the scale;
    // world space moves by exactly the vector; a space value of 7 counts as self.
    EXPECT_EQ("1,0,0 1,0,0 1.25,1.5,1.75 1,0,0", Composite("Translations", {Wrap(t)}));
}

TEST_F(ManagedCore, EulerAnglesReadInTheZeroTo360Range)
{
    Transform& t = MakeTransform("euler");
    EXPECT_EQ("0,270,0 / 0,0,90 -1,0,0 / 1,0,0", Composite("EulerReadings", {Wrap(t)}));
}

TEST_F(ManagedCore, LookAtADestroyedOrNullTargetChangesNothing)
{
    Transform& t = MakeTransform("looker");
    Transform& doomed = MakeTransform("doomed");
    Transform& live = MakeTransform("target");
    ScriptingObjectPtr dead = Wrap(doomed);
    DestroyObjectNow(doomed.GetGameObject());
    EXPECT_EQ("11 1 1,0,0", Composite("LookAtTargets", {Wrap(t), dead, Wrap(live)}));
}

// Assigning a rect transform's parent through the property warns once and still keeps the world
// position; a plain transform's assignment logs nothing.
TEST_F(ManagedCore, ParentPropertyWarnsForRectTransformsOnly)
{
    Transform& parent = MakeTransform("parent");
    parent.SetPosition(Vector3f(1, 2, 3));
    Transform& plain = MakeTransform("plain");
    plain.SetPosition(Vector3f(4, 0, 0));
    UI::RectTransform& rect = MakeRect("rect");
    rect.SetPosition(Vector3f(0, 5, 0));
    {
        ScopedLogCapture capture;
        EXPECT_EQ("1 4,0,0", Composite("AssignParent", {Wrap(plain), Wrap(parent)}));
        EXPECT_TRUE(capture.GetEntries().empty());
    }
    ScopedLogCapture capture;
    EXPECT_EQ("1 0,5,0", Composite("AssignParent", {Wrap(rect), Wrap(parent)}));
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_NE(0, capture.GetEntries()[0].mode & kScriptingWarning);
    EXPECT_NE(std::string::npos, capture.GetEntries()[0].message.find("parent property"));
    EXPECT_EQ(rect.GetInstanceID(), capture.GetEntries()[0].instanceID);
    EXPECT_EQ(&parent, rect.GetParent());
}

TEST_F(ManagedCore, TheChildEnumeratorReadsTheCountAtEachStep)
{
    Transform& t = MakeTransform("root");
    EXPECT_EQ("none", Composite("Enumerate", {Wrap(t), nullptr}));
    for (const char* name : {"a", "b", "c"})
        MakeTransform(name).SetParent(&t);
    EXPECT_EQ("a b c", Composite("Enumerate", {Wrap(t), nullptr}));
    // The first child leaves during the walk: the next one moves to its index and is skipped.
    Transform& away = MakeTransform("away");
    EXPECT_EQ("a c", Composite("Enumerate", {Wrap(t), Wrap(away)}));
}

// Corners clockwise from the lower left, elements past the fourth untouched, a short or missing
// array reported (local and world texts differ) and left as it was.
TEST_F(ManagedCore, RectCornersFillFourElementsOrReport)
{
    UI::RectTransform& rect = MakeRect("corners");
    ScopedLogCapture capture;
    EXPECT_EQ("-50,-25,0 -50,25,0 50,25,0 50,-25,0 1 / 1 / -40,-25,5 60,25,5", Composite("Corners", {Wrap(rect)}));
    EXPECT_EQ(2u, Entries(capture, "GetLocalCorners needs an array"));
    EXPECT_EQ(1u, Entries(capture, "GetWorldCorners needs an array"));
}

TEST_F(ManagedCore, RectOffsetsAnchoredDepthAndSizeAlongAnAxis)
{
    UI::RectTransform& rect = MakeRect("offsets");
    EXPECT_EQ("100,50 20,10 / 110,50 15,10 / 140,55 -40,-15", Composite("Offsets", {Wrap(rect)}));
    EXPECT_EQ("3,4,5 3,4 5", Composite("AnchoredPosition3D", {Wrap(rect)}));
    // Without a rect-transform parent the parent size is zero: the size delta becomes the size.
    EXPECT_EQ("30,70 IndexOutOfRangeException", Composite("SizeWithCurrentAnchors", {Wrap(rect)}));

    // Stretched over a parent of 200 by 100, the size delta is the size less the parent's.
    UI::RectTransform& parent = MakeRect("parent");
    parent.SetSizeDelta(Vector2f(200, 100));
    UI::RectTransform& child = MakeRect("child");
    child.SetParent(&parent, false);
    child.SetAnchorMin(Vector2f(0, 0));
    child.SetAnchorMax(Vector2f(1, 1));
    EXPECT_EQ("-170,-30 IndexOutOfRangeException", Composite("SizeWithCurrentAnchors", {Wrap(child)}));
}

// An anchor within 10 units in the last place of the stored one changes nothing and sends no
// change message; 11 units is a change.
TEST_F(ManagedCore, AnAnchorWithinTenUnitsInTheLastPlaceSendsNoChange)
{
    UI::RectTransform& parent = MakeRect("parent");
    parent.SetSizeDelta(Vector2f(200, 100));
    UI::RectTransform& rect = MakeRect("anchored");
    rect.SetParent(&parent, false);
    GameObject& owner = *rect.GetGameObject();
    owner.Activate();
    AddScript(owner, "DimensionCounter");
    const auto count = []() { return ScriptingInvocation(TestMethod("TransformComposites", "DimensionChanges")).InvokeInt(nullptr); };
    const auto setAnchorX = [&](float x) {
        ScriptingInvocation invocation(TestMethod("TransformComposites", "SetAnchorMinX"));
        invocation.AddObject(Wrap(rect));
        invocation.AddFloat(x);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        EXPECT_EQ(nullptr, exception);
    };
    const auto ulpsAbove = [](float value, int32_t units) {
        int32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        bits += units;
        std::memcpy(&value, &bits, sizeof(bits));
        return value;
    };
    setAnchorX(0.25f);
    const int32_t afterChange = count();
    EXPECT_GT(afterChange, 0);
    setAnchorX(ulpsAbove(0.25f, 10));
    EXPECT_EQ(afterChange, count());
    EXPECT_EQ(0.25f, rect.GetAnchorMin().x);
    setAnchorX(ulpsAbove(0.25f, 11));
    EXPECT_EQ(afterChange + 1, count());
    EXPECT_EQ(ulpsAbove(0.25f, 11), rect.GetAnchorMin().x);
}

// A clone that destroys itself while it awakes is a dead clone for every form of Instantiate; a
// scriptable object cannot be instantiated at a position.
TEST_F(ManagedCore, InstantiateRefusesDeadClonesAndPlacedScriptableObjects)
{
    GameObject& source = MakeGameObject("prefab");
    source.Activate();
    AddScript(source, "SelfDestroyingClone");
    const std::string dead = "VuzadException|The instantiated object was destroyed while it was being created.";
    EXPECT_EQ(dead + " " + dead + " " + dead + " " + dead, Composite("InstantiateSelfDestroying", {Wrap(source)}));
    EXPECT_EQ(0, source.QueryTransform()->GetChildrenCount()) << "the parented clone is gone too";
    EXPECT_EQ("ArgumentException ArgumentException", Call("TransformComposites", "InstantiateScriptableAtPosition"));
}

class SynchronizationContextCalls : public testing::Test
{
protected:
    void SetUp() override
    {
        InvokeScriptingInitializeSynchronizationContext();
        ASSERT_EQ("VuzadSynchronizationContext", Sync("Begin"));
    }
    void TearDown() override { InvokeScriptingInitializeSynchronizationContext(); }

    static std::string Sync(const char* method) { return Call("SynchronizationContextCalls", method); }

    // The player loop's frame step that runs the posted work.
    static void RunFrameStep()
    {
        ASSERT_NE(nullptr, GetScriptingManager());
        PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
        const PlayerLoopCallbacks saved = callbacks;
        InstallPlayerLoopCallbacks();
        callbacks.stepFunctions[FindPlayerLoopStep("Update/ScriptRunDelayedTasks")]();
        callbacks = saved;
    }

    static void PostFromWorker(int32_t count, int32_t throwing)
    {
        ScriptingInvocation invocation(TestMethod("SynchronizationContextCalls", "PostFromWorker"));
        invocation.AddInt(count);
        invocation.AddInt(throwing);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        EXPECT_EQ(nullptr, exception);
    }
};

// Work posted from a worker runs on the main thread at the next frame step in posting order; a
// throwing request is logged and the later ones still run; work posted by a running request waits
// for the step after.
TEST_F(SynchronizationContextCalls, PostedWorkRunsAtTheNextFrameStepInOrder)
{
    EXPECT_NE(nullptr, GetCoreScriptingClasses().Method(kCore_VuzadSynchronizationContext_ExecuteTasks));
    PostFromWorker(4, 1);
    EXPECT_EQ("", Sync("Ran"));
    {
        ScopedLogCapture capture;
        RunFrameStep();
        EXPECT_EQ("r0 r2 r3", Sync("Ran"));
        EXPECT_EQ(1u, Entries(capture, "request 1 failed"));
    }
    RunFrameStep();
    EXPECT_EQ("r0 r2 r3 follow-up", Sync("Ran"));
    RunFrameStep();
    EXPECT_EQ("r0 r2 r3 follow-up", Sync("Ran"));
}

// A worker's send waits for the main thread and returns even when its callback threw (which is
// logged, not rethrown to the sender); the main thread's own send runs at once.
TEST_F(SynchronizationContextCalls, SendWaitsForTheMainThreadAndAlwaysReturns)
{
    {
        ScopedLogCapture capture;
        EXPECT_EQ("returned released", Sync("SendFromWorker"));
        EXPECT_EQ(1u, Entries(capture, "sent request failed"));
    }
    EXPECT_EQ("sent", Sync("Ran"));
    EXPECT_EQ("sent at-once", Sync("SendOnMainThread"));
}

TEST_F(SynchronizationContextCalls, PendingTasksAndAReplacedContext)
{
    // A pending pass runs; a tracked operation keeps the answer false.
    EXPECT_EQ("0 pending 0 1", Sync("ExecutePending"));
    EXPECT_EQ("pending / pending queued", Sync("ReplacedContext"));
}

TEST(ManagedCoreEntries, TypeRedirectionLookups)
{
    const struct
    {
        const char* lookup;
        const char* type;
        const char* expected;
    } kCases[] = {
        {"GetMovedFromAttributeDataForType", "MovedOnce", "true|OldAssembly|Old.Space|OldName"},
        {"GetMovedFromAttributeDataForType", "MovedOnceChild", "false|null|null|null"},
        {"GetMovedFromAttributeDataForType", "MovedTwice", "false|null|null|null"},
        {"GetMovedFromAttributeDataForType", "ToBareName", "false|null|null|null"},
        {"GetMovedFromAttributeDataForType", "Plain", "true|OldAssembly|Old|Both"},
        {"GetObsoleteTypeRedirection", "ToAssemblyAndNamespace", "true|Other.Assembly|New.Space|NewName"},
        {"GetObsoleteTypeRedirection", "ToBareName", "true|ScriptingRuntimeTests|ScriptingTests.Redirection|NewName"},
        {"GetObsoleteTypeRedirection", "ToAssemblyOnly", "true|Other.Assembly|ScriptingTests.Redirection|NewName"},
        {"GetObsoleteTypeRedirection", "UnclosedAssembly", "false|null|null|null"},
        {"GetObsoleteTypeRedirection", "WithoutMarker", "false|null|null|null"},
        {"GetObsoleteTypeRedirection", "EmptyTarget", "false|null|null|null"},
        {"GetObsoleteTypeRedirection", "MovedOnce", "false|null|null|null"},
        {"GetObsoleteTypeRedirection", "Plain", "true|ScriptingRuntimeTests|ScriptingTests.Redirection|A"},
        {"GetObsoleteTypeRedirection", "Missing", "NullReferenceException"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.expected, Call("CoreEntryChecks", "Redirection", {}, {c.lookup, c.type})) << c.lookup << " " << c.type;
    // The engine's table finds both lookups now.
    EXPECT_NE(nullptr, GetCoreScriptingClasses().Method(kCore_APIUpdaterRuntimeHelpers_GetMovedFromAttributeDataForType));
    EXPECT_NE(nullptr, GetCoreScriptingClasses().Method(kCore_APIUpdaterRuntimeHelpers_GetObsoleteTypeRedirection));
}

TEST(ManagedCoreEntries, SmallEntriesAndValueTypes)
{
    EXPECT_NE(nullptr, GetCoreScriptingClasses().Class(kCore_Resolution));
    EXPECT_NE(nullptr, GetCoreScriptingClasses().Method(kCore_ScriptingUtility_IsManagedCodeWorking));
    ScriptingInvocation working(TestMethod("CoreEntryChecks", "IsManagedCodeWorking"));
    EXPECT_TRUE(working.InvokeBoolean(nullptr));
    {
        ScopedLogCapture capture;
        Call("CoreEntryChecks", "Print", {}, {"printed by a behaviour"});
        EXPECT_EQ(1u, Entries(capture, "printed by a behaviour"));
    }
    EXPECT_EQ("", Call("CoreEntryChecks", "ValueTypes"));
    EXPECT_EQ("", Call("CoreEntryChecks", "StackAndSetupEntries"));
}

// An exception with an inner exception that has its own is logged as three entries, outermost
// first: each carries its chain (the innermost message, the rethrow lines of the outer ones).
TEST(ManagedCoreEntries, UnhandledExceptionsLogEveryInnerException)
{
    ScopedLogCapture capture;
    Call("CoreEntryChecks", "PrintNested");
    const std::vector<CapturedLogEntry>& entries = capture.GetEntries();
    ASSERT_EQ(3u, entries.size());
    const struct
    {
        bool outermost;
        bool middle;
    } kRethrown[] = {{true, true}, {false, true}, {false, false}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ("FormatException: innermost", entries[i].message);
        EXPECT_EQ(kRethrown[i].outermost, entries[i].stackTrace.find("Rethrow as InvalidOperationException: outermost") != std::string::npos) << i;
        EXPECT_EQ(kRethrown[i].middle, entries[i].stackTrace.find("Rethrow as ArgumentException: middle") != std::string::npos) << i;
    }
}

// The log writer passes each write to the console as it is: a written line is its text and the
// line end; a null text is ignored, a null buffer refused.
TEST(ManagedCoreEntries, LogWriterWritesReachTheConsoleUnchanged)
{
    ScopedLogCapture capture;
    EXPECT_EQ("ArgumentNullException", Call("CoreEntryChecks", "LogWriterForms"));
    EXPECT_EQ("<textbuffer>\n", capture.GetConsoleText());
    EXPECT_TRUE(capture.GetEntries().empty());
}
}
