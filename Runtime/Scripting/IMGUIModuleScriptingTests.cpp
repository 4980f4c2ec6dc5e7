// The immediate-mode GUI module over managed behaviours: the OnGUI pass per queued event and per
// repaint, keyboard focus, the event record, the visible clip and the GUI's script calls.
#include <string>
#include <gtest/gtest.h>
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/IMGUIModuleRegistration.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Scripting/Bindings/InternalCallsIMGUI.gen.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The GUI's calls bind in the static initialisation pass, before the runtime starts; the module
// itself is started by each test that runs passes.
StaticInitCleanupRegistration s_IMGUIBindings([](void*) { AddIMGUIBindings(); }, nullptr, 0);

class GUIScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 320; }
    int32_t GetHeight() const override { return 240; }
};

InputEvent MakeEvent(int32_t type, float x = 10.0f, float y = 10.0f)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    return event;
}

class IMGUIPass : public ManagedCallerTest
{
protected:
    void SetUp() override
    {
        m_PreviousServices = GetScriptComponentServices();
        SetScriptComponentServices(&GetMonoScriptComponentServices());
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        SetScreenManager(new GUIScreen());
        GetGUIEventManager().Clear();
        InitializeIMGUIModule();
        InvokeCaller("GUILog", "Take", {});
        Configure(false, true);
    }
    void TearDown() override
    {
        ManagedCallerTest::TearDown();
        CleanupIMGUIModule();
        GetGUIEventManager().Clear();
        ReleaseScreenManager();
        SetIsWorldPlaying(m_WasPlaying);
        SetScriptComponentServices(m_PreviousServices);
    }

    static void Configure(bool useMouseDown, bool focusable)
    {
        InvokeCaller("IMGUIChecks", "Configure", {}, {useMouseDown ? "1" : "0", focusable ? "1" : "0"});
    }

    MonoBehaviour& Behaviour(const char* name, const char* script) { return AddScript(MakeGameObject(name), script); }

    static std::string Log() { return AnswerText(InvokeCaller("GUILog", "Take", {})); }

    static void Send(const InputEvent& event)
    {
        GetGUIEventManager().QueueEvent(event);
        GetGUIManagerPtr()->SendQueuedEvents();
    }

    ScriptComponentServices* m_PreviousServices = nullptr;
    bool m_WasPlaying = false;
};
}

// Without behaviours nothing is dispatched and the queued event stays for the rest of the engine.
TEST_F(IMGUIPass, WithoutBehavioursNothingIsDispatchedAndQueuedEventsStay)
{
    ASSERT_NE(nullptr, GetIIMGUI());
    Send(MakeEvent(InputEvent::kMouseDown));
    EXPECT_EQ(1u, GetGUIEventManager().GetCount());
    EXPECT_FALSE(GetGUIManagerPtr()->IsMouseOverGUI());
    EXPECT_EQ("", Log());
}

// A MouseDown used by the first behaviour never reaches the second, and leaves the queue; a
// Repaint reaches both. MouseMove never reaches OnGUI.
TEST_F(IMGUIPass, AUsedMouseDownSkipsTheSecondBehaviourRepaintReachesBoth)
{
    Behaviour("first", "GUIUser");
    Behaviour("second", "GUIUser");
    Configure(true, true);
    Send(MakeEvent(InputEvent::kMouseMove));
    EXPECT_EQ("", Log());
    GetGUIEventManager().Clear();
    Send(MakeEvent(InputEvent::kMouseDown));
    EXPECT_EQ("first:MouseDown", Log());
    EXPECT_EQ(0u, GetGUIEventManager().GetCount());
    GetGUIManagerPtr()->Repaint(0);
    EXPECT_EQ("first:Repaint second:Repaint", Log());
    Configure(false, true);
    Send(MakeEvent(InputEvent::kMouseDown));
    EXPECT_EQ("first:MouseDown second:MouseDown", Log());
    EXPECT_EQ(1u, GetGUIEventManager().GetCount());
}

// While the GUI is suspended (the scripting domain unloading) no OnGUI runs and nothing is used.
TEST_F(IMGUIPass, WhileSuspendedNoOnGUIRuns)
{
    Behaviour("first", "GUIUser");
    Configure(true, true);
    GetGUIGlobalState().suspended = true;
    GetGUIManagerPtr()->Repaint(0);
    Send(MakeEvent(InputEvent::kMouseDown));
    EXPECT_EQ("", Log());
    EXPECT_EQ(1u, GetGUIEventManager().GetCount());
    GetGUIGlobalState().suspended = false;
    GetGUIManagerPtr()->Repaint(0);
    EXPECT_EQ("first:Repaint", Log());
}

// A behaviour whose OnGUI declares display 1 is called in display 1's passes only; one without the
// attribute in display 0's only.
TEST_F(IMGUIPass, BehavioursRunOnTheDisplaysTheirOnGUIDeclares)
{
    Behaviour("zero", "GUIUser");
    Behaviour("one", "GUIDisplayOneUser");
    GetGUIManagerPtr()->Repaint(0);
    EXPECT_EQ("zero:Repaint", Log());
    GetGUIManagerPtr()->Repaint(1);
    EXPECT_EQ("one:Repaint", Log());
}

// Behaviours with automatic layout get a Layout event before every other event of the pass.
TEST_F(IMGUIPass, LayoutUsersGetLayoutFirst)
{
    Behaviour("plain", "GUIUser");
    Behaviour("laid", "GUILayoutUser");
    GetGUIManagerPtr()->Repaint(0);
    EXPECT_EQ("plain:Repaint laid:Layout laid:Repaint", Log());
    Send(MakeEvent(InputEvent::kKeyDown));
    EXPECT_EQ("plain:KeyDown laid:Layout laid:KeyDown", Log());
}

// Inside a pass: a locked cursor puts the mouse at (-10000, -10000); the depth is 1 and the
// pixels per point 1; no clip and the identity give the whole visible rect; a MouseDown outside
// it reads Ignore with its raw type kept; a control ID on a used event is -1.
TEST_F(IMGUIPass, WhatAPassReads)
{
    Behaviour("probe", "GUIProbe");
    EXPECT_EQ("0", AnswerText(InvokeCaller("IMGUIChecks", "Depth", {})));
    GetGUIManagerPtr()->Repaint(0);
    EXPECT_EQ("depth 1 ppp 1 visible -10000,-10000,40000,40000 mouse 0,0", Log());
    Send(MakeEvent(InputEvent::kMouseDown, 20.0f, 30.0f));
    EXPECT_EQ("MouseDown MouseDown 20,30 id -1", Log());
    Send(MakeEvent(InputEvent::kMouseDown, -20000.0f, 5.0f));
    EXPECT_EQ("Ignore MouseDown -20000,5 id -1", Log());
    GetScreenManager().SetLockCursor(1);
    GetGUIManagerPtr()->Repaint(0);
    EXPECT_EQ("depth 1 ppp 1 visible -10000,-10000,40000,40000 mouse -10000,-10000", Log());
    GetScreenManager().SetLockCursor(0);
}

// Tab moves the keyboard focus to the first focusable control; an unused MouseDown clears it;
// Tab with no focusable control anywhere leaves it at 0.
TEST_F(IMGUIPass, TabFocusesAndAnUnusedMouseDownClears)
{
    Behaviour("laid", "GUILayoutUser");
    InputEvent tab = MakeEvent(InputEvent::kKeyDown);
    tab.character = 9;
    Send(tab);
    const int32_t focused = GetGUIManagerPtr()->GetStoredKeyboardControl(0);
    EXPECT_GT(focused, 0);
    Send(MakeEvent(InputEvent::kMouseDown));
    EXPECT_EQ(0, GetGUIManagerPtr()->GetStoredKeyboardControl(0));
    Send(tab);
    EXPECT_EQ(focused, GetGUIManagerPtr()->GetStoredKeyboardControl(0));
    Configure(false, false);
    Send(tab);
    EXPECT_EQ(0, GetGUIManagerPtr()->GetStoredKeyboardControl(0));
}

namespace
{
class IMGUIEvents : public ManagedCallerTest
{
protected:
    void TearDown() override
    {
        GetGUIStateForDisplay(0).m_Enabled = 1;
        ManagedCallerTest::TearDown();
    }
    static InputEvent& Native(ScriptingObjectPtr event) { return *ScriptingObjectGetCachedPtr<InputEvent>(event); }
};
}

// The type a script reads: a disabled GUI lets Repaint through and reads a KeyDown as Ignore.
TEST_F(IMGUIEvents, ADisabledGUIReadsKeyDownAsIgnoreAndKeepsRepaint)
{
    ScriptingObjectPtr event = InvokeCaller("IMGUIChecks", "MakeEvent", {});
    ASSERT_NE(nullptr, event);
    GetGUIStateForDisplay(0).m_Enabled = 0;
    Native(event).type = InputEvent::kKeyDown;
    EXPECT_EQ("Ignore KeyDown", AnswerText(InvokeCaller("IMGUIChecks", "TypeOf", {event})));
    Native(event).type = 7;
    EXPECT_EQ("Repaint Repaint", AnswerText(InvokeCaller("IMGUIChecks", "TypeOf", {event})));
}

// Use on a Repaint warns and still marks the event used.
TEST_F(IMGUIEvents, UseOnRepaintWarnsAndMarksUsed)
{
    ScriptingObjectPtr event = InvokeCaller("IMGUIChecks", "MakeEvent", {});
    Native(event).type = 7;
    ScopedLogCapture log;
    EXPECT_EQ("Used", AnswerText(InvokeCaller("IMGUIChecks", "Use", {event})));
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_NE(std::string::npos, log.GetEntries()[0].message.find("Repaint")) << log.GetEntries()[0].message;
}

// Equality ignores modifier bit 5 only; a plain event without modifiers hashes to 37.
TEST_F(IMGUIEvents, EqualityIgnoresModifierBitFiveAndAPlainEventHashesTo37)
{
    ScriptingObjectPtr a = InvokeCaller("IMGUIChecks", "MakeEvent", {});
    ScriptingObjectPtr b = InvokeCaller("IMGUIChecks", "MakeEvent", {});
    EXPECT_EQ("False 37", AnswerText(InvokeCaller("IMGUIChecks", "Compare", {a, b})));
    for (InputEvent* event : {&Native(a), &Native(b)})
    {
        event->type = InputEvent::kKeyDown;
        event->keyCode = 97;
    }
    Native(b).modifiers = 32;
    EXPECT_EQ("True " + std::to_string(97 * 37), AnswerText(InvokeCaller("IMGUIChecks", "Compare", {a, b})));
    Native(b).modifiers = 33;
    EXPECT_EQ("False " + std::to_string(97 * 37), AnswerText(InvokeCaller("IMGUIChecks", "Compare", {a, b})));
}

// PopEvent with no event answers false and takes nothing from the queue (it used to raise).
TEST_F(IMGUIEvents, PopEventWithoutAnEventAnswersFalse)
{
    GetGUIEventManager().Clear();
    GetGUIEventManager().QueueEvent(MakeEvent(InputEvent::kKeyDown));
    EXPECT_EQ("False", AnswerText(InvokeCaller("IMGUIChecks", "PopNull", {})));
    EXPECT_EQ(1u, GetGUIEventManager().GetCount());
    GetGUIEventManager().Clear();
}

// Capture: with nothing holding it ID 0 holds it; a control takes it and releasing gives it back.
TEST_F(IMGUIEvents, TheMouseCaptureIsTakenAndReleased)
{
    EXPECT_EQ("False True;True False;False True", AnswerText(InvokeCaller("IMGUIChecks", "MouseCapture", {})));
    EXPECT_EQ(0, GetGUIGlobalState().hotControl);
}

// A new style's name is empty and null stores the empty name; every call on an event, a style
// state or a style without its native record raises ArgumentNullException for "_vuzad_self";
// without a default skin the lookup says so.
TEST_F(IMGUIEvents, StyleNamesMissingObjectsAndTheMissingSkin)
{
    EXPECT_EQ("[][box][]", AnswerText(InvokeCaller("IMGUIChecks", "StyleNames", {})));
    std::string expected;
    for (const char* member : {"Event.type",
                               "Event.rawType",
                               "Event.mousePosition",
                               "Event.Use",
                               "GUIStyleState.textColor",
                               "GUIStyle.name",
                               "GUIStyle.fixedWidth",
                               "GUIStyle.GetState"})
        expected += (expected.empty() ? "" : ";") + std::string(member) + " ArgumentNullException _vuzad_self";
    EXPECT_EQ(expected, AnswerText(InvokeCaller("IMGUIChecks", "MissingNatives", {})));
    ScopedLogCapture log;
    EXPECT_EQ("null", AnswerText(InvokeCaller("IMGUIChecks", "DefaultSkin", {})));
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Failed to find default skin in editor resources!", log.GetEntries()[0].message);
}
