// The immediate-mode GUI module over managed behaviours: the OnGUI pass per queued event and per
// repaint, keyboard focus, the event record, the visible clip and the GUI's script calls.
#include <string>
#include <gtest/gtest.h>
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/IMGUIModuleRegistration.h"
#include "Runtime/BaseClasses/BaseObject.h"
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
        // No built-in resources here: a skin of the test's own is the default skin every pass
        // starts with.
        m_Skin = ScriptingObjectGetCachedPtr<Object>(InvokeCaller("IMGUIManagedChecks", "NewSkin", {}))->GetInstanceID();
        SetDefaultGUISkin(m_Skin);
        InvokeCaller("GUILog", "Take", {});
        Configure(false, true);
    }
    void TearDown() override
    {
        ManagedCallerTest::TearDown();
        if (Object* skin = FindRegisteredObject(m_Skin))
            DestroySingleObject(skin);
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
    InstanceID m_Skin = kInstanceIDNone;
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

namespace
{
std::string Check(const char* method, std::initializer_list<const char*> arguments = {})
{
    return AnswerText(InvokeCaller("IMGUIManagedChecks", method, {}, arguments));
}
}

// An exit request wrapped twice in reflective-call errors is still one; such an error without an
// inner exception, a class derived from the exit request and no exception are none. The two
// queries answer false with no callable registered. The default skin is the handed-out object
// only when it is exactly a skin.
TEST_F(IMGUIPass, ExitRequestsTheUnregisteredHooksAndTheDefaultSkinsClass)
{
    EXPECT_EQ("True False False False", Check("ExitRequests"));
    EXPECT_EQ("False False", Check("HooksWithoutCallables"));
    EXPECT_EQ("GUISkin GUISkin", Check("DefaultSkinClass"));
    GameObject& other = MakeGameObject("not a skin");
    SetDefaultGUISkin(other.GetInstanceID());
    EXPECT_EQ("GameObject null", Check("DefaultSkinClass"));
    SetDefaultGUISkin(m_Skin);
}

// EndGUI on the Layout event: layout type 0 places nothing, type 1 places the tree; both clear the
// temporary contents and select the pass's own cache again, made empty for an instance without one.
TEST_F(IMGUIPass, EndGUIWithoutLayoutPlacesNothingButClearsTheTemporaryContents)
{
    ScriptingObjectPtr layout = InvokeCaller("IMGUIChecks", "MakeEvent", {});
    ScriptingObjectGetCachedPtr<InputEvent>(layout)->type = 8;
    const struct
    {
        const char* layoutType;
        const char* instance;
        const char* expected;
    } cases[] = {{"0", "79", "0,0,0,0 text null entries 0"}, {"1", "80", "0,0,40,20 text null entries 0"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, AnswerText(InvokeCaller("IMGUIManagedChecks", "EndOnLayout", {layout}, {c.layoutType, c.instance}))) << c.layoutType;
}

// Skins: the lookup ignores letter case; a custom style named like a slot key replaces the slot's
// style in the table and leaves the slot; of two equal custom names the later is found; an unknown
// name finds nothing. Styles: normal read twice is one wrapper; finalising an owned state frees its
// native state, finalising a borrowed one leaves it.
TEST_F(IMGUIPass, SkinsFindStylesByNameAndStylesKeepTheirStateWrappers)
{
    EXPECT_EQ("True True True True True", Check("SkinLookups"));
    EXPECT_EQ("True owned freed borrowed kept", Check("StateWrappers"));
}

// A button at (10, 10, 50, 20): what each event sequence answers ("<type> <clicked> <type after>").
// A down inside and an up outside release the capture and use the event without a click; an up
// without the down is left alone; a point on the right or bottom edge is outside; Space clicks
// only for the control with keyboard control and without modifiers.
TEST_F(IMGUIPass, AButtonClicksOnceOnAnUpInsideAfterADownInside)
{
    Behaviour("button", "GUIButtonProbe");
    InputEvent tab = MakeEvent(InputEvent::kKeyDown);
    tab.character = 9;
    const auto key = [](int32_t modifiers) {
        InputEvent space = MakeEvent(InputEvent::kKeyDown);
        space.keyCode = 32;
        space.modifiers = modifiers;
        return space;
    };
    const struct
    {
        const char* name;
        std::vector<InputEvent> events;
        const char* expected;
    } cases[] = {
        {"down inside, up outside",
         {MakeEvent(InputEvent::kMouseDown, 20, 20), MakeEvent(InputEvent::kMouseUp, 100, 100)},
         "MouseDown False Used MouseUp False Used"},
        {"up without the down", {MakeEvent(InputEvent::kMouseUp, 20, 20)}, "MouseUp False MouseUp"},
        {"down and up inside",
         {MakeEvent(InputEvent::kMouseDown, 20, 20), MakeEvent(InputEvent::kMouseUp, 30, 25)},
         "MouseDown False Used MouseUp True Used"},
        {"right and bottom edges",
         {MakeEvent(InputEvent::kMouseDown, 60, 20), MakeEvent(InputEvent::kMouseDown, 30, 30)},
         "MouseDown False MouseDown MouseDown False MouseDown"},
        {"Space focused, then with shift", {tab, key(0), key(1)}, "KeyDown False KeyDown KeyDown True Used KeyDown False KeyDown"},
        {"Space unfocused", {MakeEvent(InputEvent::kMouseDown, 200, 200), key(0)}, "MouseDown False MouseDown KeyDown False KeyDown"},
    };
    for (const auto& c : cases)
    {
        for (const InputEvent& event : c.events)
        {
            Send(event);
            GetGUIEventManager().Clear();
        }
        EXPECT_EQ(c.expected, Log()) << c.name;
        EXPECT_EQ(0, GetGUIGlobalState().hotControl) << c.name;
    }
}

// DrawTexture's rectangles for a 100 x 100 rectangle at (5, 7): scale to fit of a 2:1 image
// (200 x 100) draws (x, y + 25, 100, 50); the other modes and aspects; an unknown mode gives empty
// rectangles. Its material: borders and radii within 1e-5 of zero blit or blend, 0.001 rounds.
TEST_F(IMGUIPass, TextureRectanglesAndMaterials)
{
    const struct
    {
        const char* mode;
        const char* aspect;
        const char* expected;
    } rects[] = {
        {"2", "2", "5,32,100,50 0,0,1,1"},
        {"2", "0.5", "30,7,50,100 0,0,1,1"},
        {"1", "2", "5,7,100,100 0.25,0,0.5,1"},
        {"1", "0.5", "5,7,100,100 0,0.25,1,0.5"},
        {"0", "2", "5,7,100,100 0,0,1,1"},
        {"3", "2", "0,0,0,0 0,0,0,0"},
    };
    for (const auto& c : rects)
        EXPECT_EQ(c.expected, Check("TextureRects", {c.mode, c.aspect})) << c.mode << " " << c.aspect;
    const struct
    {
        const char* blend;
        const char* border;
        const char* radius;
        const char* expected;
    } materials[] = {
        {"0", "0.000005", "0", "Blit"},
        {"1", "0.000005", "0", "Blend"},
        {"0", "0.001", "0", "RoundedRect"},
        {"1", "0", "0.001", "RoundedRect"},
    };
    for (const auto& c : materials)
        EXPECT_EQ(c.expected, Check("TextureMaterial", {c.blend, c.border, c.radius})) << c.blend << " " << c.border << " " << c.radius;
}

// Layout: rows of fixed widths placed in 300 (one rounding positions 12.5 and 13.5, one with margins), an empty
// group measuring its padding, a maximum below an earlier minimum; then in passes, GetRect on the
// Used event and fewer calls on a later event than on the Layout event.
TEST_F(IMGUIPass, LayoutMeasuresPlacesAndFetchesEntries)
{
    const struct
    {
        const char* method;
        std::vector<const char*> arguments;
        const char* expected;
    } cases[] = {
        {"Row", {"40,50,60", "300"}, "0,40 40,50 90,60"},
        {"Row", {"40,50+,60", "300"}, "0,40 40,200 240,60"},
        {"Row", {"12.5,1,10", "100"}, "0,12 12,1 14,10"},
        // Between entries the larger of the right margin before and the left margin after; the
        // first entry's left margin does not move it in a group of the none style.
        {"Row", {"40/3:6,50/4:2,60/9:0", "300"}, "0,40 46,50 105,60"},
        // Measured the same way: the gaps count in both bounds, the outer margins become the row's.
        {"RowWidth", {"40-70/3:6,50/4:2,60-90/9:0"}, "165,225 margins 3,0"},
        {"EmptyGroup", {}, "8,8 18,18"},
        {"MaxBelowMin", {}, "30,30"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> texts(c.arguments.begin(), c.arguments.end());
        ScriptingObjectPtr answer = nullptr;
        if (texts.size() == 2)
            answer = InvokeCaller("IMGUIManagedChecks", c.method, {}, {texts[0].c_str(), texts[1].c_str()});
        else if (texts.size() == 1)
            answer = InvokeCaller("IMGUIManagedChecks", c.method, {}, {texts[0].c_str()});
        else
            answer = InvokeCaller("IMGUIManagedChecks", c.method, {});
        EXPECT_EQ(c.expected, AnswerText(answer)) << c.method << " " << (texts.empty() ? "" : texts[0]);
    }
    Behaviour("laid", "GUILayoutProbe");
    ScopedLogCapture log;
    GetGUIManagerPtr()->Repaint(0);
    EXPECT_EQ("repaint ok", Log());
    Send(MakeEvent(InputEvent::kMouseDown, 5, 5));
    EXPECT_EQ("Used 0,0,1,1 cursor 1->1", Log());
    for (const auto& entry : log.GetEntries())
        ADD_FAILURE() << entry.message;
}
