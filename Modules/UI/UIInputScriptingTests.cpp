// Touches, the mouse and keys become UI events from managed callers: the standalone and touch
// input modules over scripted input and a rectangle raycaster, on a frame clock the checks
// advance; the event trigger; the transition settings, selectables and buttons.
#include <cstring>
#include <string>
#include <type_traits>
#include <gtest/gtest.h>
#include "Modules/UI/CanvasGroup.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Scripting/AssetNativesTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Scripting/UIEventNativesTestSupport.h"

namespace
{
double s_Now = 0.0;
TimeManager* s_Time = nullptr;

double TestClock()
{
    return s_Now;
}

void Advance(float seconds)
{
    s_Now += seconds;
    s_Time->Update();
}

// Writes a canvas group's two switches through its transfer function, leaving the alpha.
struct GroupTransfer : UIEventNativesTest::FieldWritingTransfer
{
    bool interactable;
    bool ignoreParentGroups;
    template<typename T>
    void Transfer(T& value, const char* name, int32_t = 0)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            if (std::strcmp(name, "m_Interactable") == 0)
                value = interactable;
            else if (std::strcmp(name, "m_IgnoreParentGroups") == 0)
                value = ignoreParentGroups;
        }
    }
};

void SetGroup(ScriptingObjectPtr group, int32_t interactable, int32_t ignoreParentGroups)
{
    if (UI::CanvasGroup* native = ScriptingObjectGetCachedPtr<UI::CanvasGroup>(group))
    {
        GroupTransfer transfer{{}, interactable != 0, ignoreParentGroups != 0};
        native->Transfer(transfer);
    }
}

// The cursor's lock state lives in the screen manager.
class FixedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

class UIInput : public ManagedCallerTest
{
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            ScriptingRegisterInternalCall("ScriptingTests.UIInputChecks::Advance", reinterpret_cast<const void*>(&Advance));
            ScriptingRegisterInternalCall("ScriptingTests.UIControlChecks::SetGroup", reinterpret_cast<const void*>(&SetGroup));
            return true;
        }();
        (void)registered;
        m_PreviousServices = GetScriptComponentServices();
        SetScriptComponentServices(&GetMonoScriptComponentServices());
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        SetScreenManager(new FixedScreen());
        s_Time = &m_Managers.GetTime();
        s_Now = 10.0;
        s_Time->SetRealTimeSource(&TestClock);
        s_Time->ResetTime(true);
        s_Time->Update();
        // The first frame after a reset advances by the resume step, not by the real time.
        Advance(0.25f);
        Advance(0.25f);
    }
    void TearDown() override
    {
        Call("UIInputChecks", "CleanUp");
        s_Time->SetRealTimeSource(nullptr);
        s_Time = nullptr;
        SetIsWorldPlaying(m_WasPlaying);
        ReleaseScreenManager();
        ManagedCallerTest::TearDown();
        SetScriptComponentServices(m_PreviousServices);
    }
    std::string Call(const char* className, const char* method, std::initializer_list<ScriptingObjectPtr> objects = {})
    {
        return AnswerText(InvokeCaller(className, method, objects));
    }
    bool m_WasPlaying = false;
    ScriptComponentServices* m_PreviousServices = nullptr;
};
}

// 9 pixels from the press starts no drag, 10 begins it; without the threshold the first moving
// frame does. A drag that the scroll view behind a pressed button takes sends the button its up,
// and the release clicks nothing.
TEST_F(UIInput, DragsStartAtTheThresholdAndTakeThePressAway)
{
    EXPECT_EQ("|pad.begin pad.drag|pad.up pad.click1 pad.end|pad.begin pad.drag|"
              "button.down|scroll.begin button.up scroll.drag|scroll.drop scroll.end",
              Call("UIInputChecks", "DragThreshold"));
}

// Presses 0.25 s apart count 1 then 2, 0.35 s apart 1 and 1; a press on a released over b gives
// a its up and clicks neither; every touch tap counts 1.
TEST_F(UIInput, ClicksCountOnlyQuickPressesOfTheSameMouseTarget)
{
    EXPECT_EQ("a.down / a.up a.click1|a.down / a.up a.click2|a.down / a.up a.click1|a.down / a.up a.click1|"
              "a.up a.exit b.enter|"
              "touch pressed a.enter a.down / touch released a.up a.click1 a.exit|"
              "touch pressed a.enter a.down / touch released a.up a.click1 a.exit",
              Call("UIInputChecks", "Clicks"));
}

// A touch first seen as ended is pressed and released in that frame: down, up, click and exit;
// the mouse pressed at the same time is not read. A touch cancelled in its first frame is pressed
// and released with an empty raycast, so nothing is hit.
TEST_F(UIInput, ATouchOfOneFramePressesAndReleasesInThatFrame)
{
    EXPECT_EQ("touch pressed released a.enter a.down a.up a.click1 a.exit True|touch pressed released", Call("UIInputChecks", "OneFrameTouches"));
}

// The raycast still runs at (-1, -1) and finds what lies there, but nothing is hovered.
TEST_F(UIInput, ALockedCursorPointsNowhere)
{
    EXPECT_EQ("|(-1.0, -1.0) (0.0, 0.0) a", Call("UIInputChecks", "LockedCursor"));
}

// Frames every 1/16 s: the first move at once, the next at 9/16 (8/16 is exactly the delay and
// sends nothing), then every second frame (1/16 is not more than 0.1 s); releasing resets, and
// the opposite direction moves after one frame.
TEST_F(UIInput, AHeldDirectionRepeatsAfterTheDelayAtTheRate)
{
    EXPECT_EQ("0 9 11 13 Left", Call("UIInputChecks", "MoveRepeat"));
}

// Without touch support the mouse button stands in for a finger: no hover with the button up, a
// click is a tap; losing focus while dragging sends only the end of the drag.
TEST_F(UIInput, TheTouchModuleFakesATouchFromTheMouseAndEndsDragsOnFocusLoss)
{
    EXPECT_EQ("|a.enter a.down / a.up a.click1 a.exit|a.end", Call("UIInputChecks", "FakeTouches"));
}

// A callback that removes the entries ends the walk over them without an error.
TEST_F(UIInput, TriggerEntriesRunInListOrderAndAnEmptyTriggerStopsTheWalk)
{
    EXPECT_EQ("True 0 PointerClick|child |entry0 entry1 |entry0 clear 0", Call("UIInputChecks", "Trigger"));
}

TEST_F(UIInput, ColourBlocksCompareWithinTheColourToleranceAndDestroyedSpritesAsNone)
{
    ScriptingObjectPtr sprite = AssetNativesTest::NewSprite(AssetNativesTest::SpriteRecord());
    EXPECT_EQ("True False False RGBA(0.784, 0.784, 0.784, 0.502) Selected", Call("UIControlChecks", "Transitions", {sprite}));
    DestroySingleObject(ScriptingObjectGetCachedPtr<Object>(sprite));
    EXPECT_EQ("True", Call("UIControlChecks", "HeldSpriteIsNone"));
}

// Each transition is noted with ! when instant and ~ when it fades.
TEST_F(UIInput, OnlyTheLeftButtonPressesAndSelectsASelectable)
{
    EXPECT_EQ("s.Normal!|Normal none|s.Selected~ s.Pressed~ Pressed s|s.Selected~ Selected|s.Disabled~ Disabled none",
              Call("UIControlChecks", "Presses"));
}

TEST_F(UIInput, CanvasGroupsDisableUntilAGroupIgnoresItsParents)
{
    EXPECT_EQ("s.Disabled~ False|s.Normal~ True", Call("UIControlChecks", "Groups"));
}

TEST_F(UIInput, NavigationPicksTheBestCandidateAheadOnly)
{
    EXPECT_EQ("ahead none side first second none none", Call("UIControlChecks", "Navigation"));
}

TEST_F(UIInput, ButtonsClickOnTheLeftButtonAndOnSubmitWhileInteractable)
{
    EXPECT_EQ("0 1 2 b.Pressed~ b.Normal~|3 b.Disabled~|3", Call("UIControlChecks", "Buttons"));
}

TEST_F(UIInput, StandaloneModuleFramesOfMovingTouchesAllocateNothingAfterWarmUp)
{
    ScriptingObjectPtr bytes = InvokeCaller("UIInputChecks", "ModuleFrameAllocation", {});
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(0, *static_cast<int64_t*>(ScriptingObjectUnbox(bytes)));
}
