// Value controls from managed callers: toggles and their groups, sliders, scrollbars, drop-downs
// and the lists they open, on a frame clock the tests advance; each frame runs the coroutines of
// fades, held presses and delayed destroys.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Scripting/AssetNativesTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"

namespace
{
double s_Now = 0.0;

double TestClock()
{
    return s_Now;
}

// One display: every position lies on the main one.
int32_t RelativeMouseAt(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY)
{
    *relativeX = x;
    *relativeY = y;
    return 0;
}

class UIValueControls : public ManagedCallerTest
{
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            ScriptingRegisterInternalCall("VuzadEngine.Display::RelativeMouseAtImpl", reinterpret_cast<const void*>(&RelativeMouseAt));
            return true;
        }();
        (void)registered;
        m_PreviousServices = GetScriptComponentServices();
        SetScriptComponentServices(&GetMonoScriptComponentServices());
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        m_Time = &m_Managers.GetTime();
        s_Now = 10.0;
        m_Time->SetRealTimeSource(&TestClock);
        m_Time->ResetTime(true);
        m_Time->Update();
        // The first frame after a reset advances by the resume step, not by the real time.
        Frame(0.25);
        Frame(0.25);
    }
    void TearDown() override
    {
        Call("CleanUp");
        m_Time->SetTimeScale(1.0f);
        m_Time->SetRealTimeSource(nullptr);
        SetIsWorldPlaying(m_WasPlaying);
        ManagedCallerTest::TearDown();
        SetScriptComponentServices(m_PreviousServices);
    }
    // One frame of the given length: the clock, the frame's coroutines, then the end of frame.
    void Frame(double seconds)
    {
        s_Now += seconds;
        m_Time->Update();
        m_Managers.GetDelayed().Update(DelayedCallManager::kDelayedDynamicFrameRate);
        m_Managers.GetDelayed().Update(DelayedCallManager::kEndOfFrame);
    }
    std::string Call(const char* method, std::initializer_list<const char*> strings = {})
    {
        return AnswerText(InvokeCaller(m_Checks, method, {}, strings));
    }
    const char* m_Checks = "UIValueControlChecks";
    // After a close begun following a frame of 0.03 s: the blocker is gone, the alpha falls
    // over 0.15 s, opening does nothing until the list is released at 0.15 s (opening then makes
    // a new list beside the old one, which the engine destroys at its next pass).
    void ExpectFadeOutOverARealTimeFadeSpeed()
    {
        Frame(0.06);
        EXPECT_EQ("1 0.4", Call("ListState"));
        Frame(0.05);
        EXPECT_EQ("1 0.067", Call("ListState"));
        EXPECT_EQ("1", Call("Reopen"));
        Frame(0.03);
        EXPECT_EQ("1", Call("Reopen"));
        Frame(0.01);
        EXPECT_EQ("2", Call("Reopen"));
        Frame(0.01);
        EXPECT_EQ("1 0.133 blocker", Call("ListState"));
    }
    TimeManager* m_Time = nullptr;
    bool m_WasPlaying = false;
    ScriptComponentServices* m_PreviousServices = nullptr;
};
}

// A new toggle is off, fades, has no graphic and no group; a right click changes nothing, a left
// click switches it on and raises true.
TEST_F(UIValueControls, ANewToggleIsOffAndOnlyALeftClickSwitchesIt)
{
    EXPECT_EQ("False Fade none none|False |True t=True", Call("ToggleDefaults"));
}

// Started (which hides both checks at once), then clicked on with the time scale at 0 after a
// frame of 0.02 s and followed by frames of 0.04 s: the check of a toggle without transition
// shows at once, the fading one over 0.1 s of unscaled time (one frame's worth within the click).
TEST_F(UIValueControls, ACheckShowsAtOnceWithoutTransitionAndFadesOverATenthOfASecond)
{
    Call("MakeFadingToggles");
    m_Time->SetTimeScale(0.0f);
    Frame(0.02);
    EXPECT_EQ("0 0|1 0.2", Call("ClickFadingToggles"));
    Frame(0.04);
    EXPECT_EQ("1 0.6", Call("ToggleAlphas"));
    Frame(0.04);
    EXPECT_EQ("1 1", Call("ToggleAlphas"));
}

// Clicking the only toggle on keeps it on and raises true; the third switches on and the second
// off, one event each; switching the first on without notification turns the third off
// silently; all off leaves switching off disallowed; another group's toggle is refused; a toggle
// moved to the other group leaves the first's list, joins the other's and stays on when a member
// of its old group is switched on; a toggle that is on switches the other member off when it is
// enabled again.
TEST_F(UIValueControls, AGroupKeepsOneToggleOnAndSwitchesTheOthersOff)
{
    EXPECT_EQ("010 t1=True|001 t1=False t2=True|100 |000 False t0=False|ArgumentException|t0t1 st2 011 t2=True t1=True|011 t0=False", Call("Groups"));
}

// Defaults 0–1, 0, LeftToRight, step 0.1; whole numbers 2.5 → 2 and 3.5 → 4 with step 1; a
// maximum below the value clamps it with one event; equal bounds give 0 and an empty fill;
// RightToLeft at 0.25 gives fill 0.75–1 and handle 0.75; a Filled fill image takes the fraction
// and keeps full anchors.
TEST_F(UIValueControls, SlidersClampRoundAndPlaceTheirFillAndHandle)
{
    EXPECT_EQ("0 1 0 LeftToRight 0.1|2 4 1 2 4|5 5|0 0,0-0,1|0.75,0-1,1 0.75,0-0.75,1|0.4 0,0-1,1", Call("Sliders"));
}

TEST_F(UIValueControls, PressingTheHandleKeepsTheValueAndTheTrackMovesItToThePointer)
{
    EXPECT_EQ("0.5 |0.5 |0.75 0.75", Call("SliderPresses"));
}

// 5 steps: 0.3 reads 0.25, 0.375 reads 0.5, 0.625 reads 0.5; size 2 stores 1; setting the same
// value again raises nothing and leaves the handle alone.
TEST_F(UIValueControls, ScrollbarsReadTheirValueInStepsAndIgnoreTheSameValue)
{
    EXPECT_EQ("0.25 0.5 0.5 1|0.5 [] 0,0 0.4,0", Call("ScrollbarSteps"));
}

// Held on the track right of the handle: +size at the press and then once per frame until the
// handle covers the press point; after the release the value stays.
TEST_F(UIValueControls, HoldingOnTheTrackPagesBySizeEachFrameUntilTheHandleCoversThePress)
{
    ScopedLogCapture log;
    EXPECT_EQ("0.2", Call("HoldScrollbarTrack"));
    std::string values;
    for (int i = 0; i < 4; ++i)
    {
        Frame(0.02);
        values += Call("ScrollbarValue") + " ";
    }
    EXPECT_EQ("0.4 0.6 0.8 0.8 ", values);
    EXPECT_EQ("0.2 0.4 0.6 0.8", Call("ReleaseScrollbar"));
    Frame(0.02);
    Frame(0.02);
    EXPECT_EQ("0.8", Call("ScrollbarValue"));
    EXPECT_TRUE(log.GetEntries().empty()) << log.GetEntries().front().message;
}

// 7 of three options stores 2 and raises 2; the same value raises nothing; without notification
// the caption follows silently; clearing sets 0 silently; an option without text shows an empty
// caption.
TEST_F(UIValueControls, DropdownsClampTheirValueAndShowItsCaption)
{
    EXPECT_EQ("a 2 value 2 c|[]|1 b []|0 [] []|[]", Call("Dropdowns"));
}

TEST_F(UIValueControls, GetOrAddComponentKeepsTheExistingComponent)
{
    EXPECT_EQ("True True 1", Call("GetOrAdd"));
}

// Opened twice: one list at 30000 over a blocker at 29999, items named by index and text (the
// option without text by index only), the current one on, fading in over 0.15 s. A tap on the
// blocker keeps the value, removes the blocker and fades the list out over 0.15 s of real time
// (the time scale is 0); opening while it fades out does nothing; it is destroyed then.
TEST_F(UIValueControls, AListOpensOnceAboveABlockerAndATapElsewhereClosesIt)
{
    m_Time->SetTimeScale(0.0f);
    Frame(0.03);
    EXPECT_EQ("1 True 30000 True 29999|Item 0: a* Item 1: b Item 2: c Item 3 |0.2 ", Call("OpenList", {"300"}));
    EXPECT_EQ("below 88", Call("ListSide"));
    Frame(0.15);
    EXPECT_EQ("1 1 blocker", Call("ListState"));
    Frame(0.03);
    EXPECT_EQ("0 []", Call("TapBlocker"));
    ExpectFadeOutOverARealTimeFadeSpeed();
}

// Choosing the second option sets 1 with one event and selects the drop-down again; the list
// fades out over 0.15 s of real time and is destroyed then.
TEST_F(UIValueControls, ChoosingAnOptionSetsItAndFadesTheListOut)
{
    m_Time->SetTimeScale(0.0f);
    Frame(0.03);
    Call("OpenList", {"300"});
    Frame(0.15);
    Frame(0.03);
    EXPECT_EQ("1 dropdown [value 1]", Call("Choose", {"1"}));
    ExpectFadeOutOverARealTimeFadeSpeed();
}

// A list that would pass the root canvas's bottom is mirrored to open above the drop-down.
TEST_F(UIValueControls, AListThatWouldPassTheBottomOpensAbove)
{
    Call("OpenList", {"10"});
    EXPECT_EQ("above 88", Call("ListSide"));
}

// A toggle on the template itself, or an item text outside the item: one error with the template
// as context, no list, the template left inactive.
TEST_F(UIValueControls, ABrokenTemplateLogsAnErrorOnTheTemplateAndOpensNothing)
{
    for (const char* fault : {"item on template", "text outside"})
    {
        ScopedLogCapture log;
        const std::string answer = Call("OpenBroken", {fault});
        ASSERT_EQ(0u, answer.rfind("none False ", 0)) << fault << ": " << answer;
        ASSERT_EQ(1u, log.GetEntries().size()) << fault;
        EXPECT_EQ(answer.substr(std::string("none False ").size()), std::to_string(log.GetEntries()[0].instanceID)) << fault;
        EXPECT_NE(std::string::npos, log.GetEntries()[0].message.find("template is not valid")) << fault;
    }
}

namespace
{
class UIScrollRects : public UIValueControls
{
protected:
    void SetUp() override
    {
        UIValueControls::SetUp();
        m_Checks = "UIScrollRectChecks";
    }
    // Frames of the given length, each with its LateUpdate; answers the last.
    std::string Ticks(int frames, double seconds)
    {
        std::string last;
        for (int i = 0; i < frames; ++i)
        {
            Frame(seconds);
            last = Call("Tick");
        }
        return last;
    }
};
}

// Content 100 tall in a 200 view: both positions read 0 at rest and 1 once moved down, never a
// division by zero; its box is grown to 200 downwards from its top pivot.
TEST_F(UIScrollRects, ContentSmallerThanTheViewReadsZeroOrOne)
{
    Call("Make", {"Elastic", "100"});
    EXPECT_EQ("0 0 200 0|0 1", Call("Fitting"));
}

// Dragged 100 down from the top edge of 400-tall content in a 200 view, the content shows
// (1 − 1/(0.55·100/200 + 1))·200 = 43.137 of over-stretch; the frames after the release pull it
// back without passing the edge.
TEST_F(UIScrollRects, AnElasticOverStretchIsARubberBandAndSpringsBackInLateUpdate)
{
    Call("Make", {"Elastic", "400"});
    EXPECT_EQ("-43.137", Call("Drag", {"-100"}));
    float y = -43.137f;
    for (int i = 0; i < 30; ++i)
    {
        const float previous = y;
        y = std::stof(Ticks(1, 0.05));
        EXPECT_GE(y, previous) << "frame " << i;
        EXPECT_LE(y, 0.0f) << "frame " << i;
        if (y > -0.002f)
            break;
    }
    EXPECT_NEAR(0.0f, y, 0.002f) << "rests within the view's tolerance of the edge";
}

// A drag and a wheel step leave the same over-stretch of 43.137 at the top edge. A frame of 0.05 s
// later the drag's has sprung back by the spring of smooth time 0.1 s (the elasticity); the
// wheel's, in the frame it arrived, by the spring of three times that, and in the next frame by the
// plain spring again.
TEST_F(UIScrollRects, AWheelOverStretchSpringsBackThreeTimesSlowerInItsFrame)
{
    Call("Make", {"Elastic", "400"});
    EXPECT_EQ("-43.137", Call("Drag", {"-100"}));
    EXPECT_EQ("-31.777 317.77", Ticks(1, 0.05));
    Call("Make", {"Elastic", "400"});
    EXPECT_EQ("-43.137", Call("Wheel", {"43.137"}));
    EXPECT_EQ("-41.219 68.699", Ticks(1, 0.05));
    EXPECT_EQ("-29.099 303.64", Ticks(1, 0.05));
}

// Clamped content stops at both edges under drags, the wheel and inertia (whose velocity keeps
// decaying while the content is held at the edge).
TEST_F(UIScrollRects, ClampedContentNeverPassesAnEdge)
{
    Call("Make", {"Clamped", "400"});
    EXPECT_EQ("0", Call("Drag", {"-100"}));
    EXPECT_EQ("0", Call("Wheel", {"30"}));
    EXPECT_EQ("200", Call("Drag", {"300"}));
    EXPECT_EQ("200", Call("Wheel", {"-30"}));
    Call("SetVelocity", {"1000"});
    EXPECT_EQ(0u, Ticks(1, 0.1).rfind("200 ", 0));
    Call("SetVelocity", {"-5000"});
    for (int i = 0; i < 5; ++i)
    {
        const std::string moved = Ticks(1, 0.1);
        EXPECT_GE(std::stof(moved), 0.0f) << moved;
    }
    EXPECT_EQ(0u, Ticks(1, 0.1).rfind("0 ", 0));
}

// Unrestricted, released at 100 units/s: 13.5 left after ten frames of 0.1 s; 1.2 units/s falls
// below 1 in the next 0.1 s and stops.
TEST_F(UIScrollRects, DecelerationLeavesItsRateAfterOneSecondAndStopsBelowOneUnitASecond)
{
    Call("Make", {"Unrestricted", "400"});
    Call("SetVelocity", {"100"});
    const std::string moved = Ticks(10, 0.1);
    EXPECT_EQ("13.5", moved.substr(moved.find(' ') + 1)) << moved;
    Call("SetVelocity", {"1.2"});
    const std::string stopped = Ticks(1, 0.1);
    EXPECT_EQ("0", stopped.substr(stopped.find(' ') + 1)) << stopped;
}

// A vertical bar 20 wide with spacing 5: content that does not fit narrows the view by 25 and
// shows the bar; content that fits gives the view its full width and hides the bar.
TEST_F(UIScrollRects, AnExpandingBarTakesRoomOnlyWhenTheContentDoesNotFit)
{
    Call("MakeWithBar", {"400"});
    EXPECT_EQ("175 -25 True 0.5", Call("View"));
    Call("MakeWithBar", {"100"});
    EXPECT_EQ("200 0 False 1", Call("View"));
}

// Writing the position it reads keeps the velocity; writing another one stops that axis.
TEST_F(UIScrollRects, WritingTheCurrentNormalizedPositionKeepsTheVelocity)
{
    Call("Make", {"Elastic", "400"});
    EXPECT_EQ("50 0|0 200", Call("WriteNormalized"));
}

namespace
{
// The default controls factory, on the same frame clock.
class UIDefaultControls : public UIValueControls
{
protected:
    UIDefaultControls() { m_Checks = "UIDefaultControlsChecks"; }
};

struct ControlCase
{
    const char* control;
    const char* expected;
};
}

// Built with every sprite none, each control still has all its objects and components (the rect
// transform and canvas renderers are not listed; "off" marks an inactive object).
TEST_F(UIDefaultControls, EveryControlGetsAllItsObjectsAndComponentsWithoutSprites)
{
    const ControlCase cases[] = {
        {"panel", "Panel(ImageGraphic) size 0,0"},
        {"button", "Button(ImageGraphic,Button){Text(Text)} size 160,30"},
        {"text", "Text(Text) size 160,30"},
        {"image", "Image(ImageGraphic) size 100,100"},
        {"rawimage", "RawImage(RawImage) size 100,100"},
        {"slider", "Slider(Slider){Background(ImageGraphic) Fill Area(){Fill(ImageGraphic)} Handle Slide Area(){Handle(ImageGraphic)}} size 160,20"},
        {"scrollbar", "Scrollbar(ImageGraphic,Scrollbar){Sliding Area(){Handle(ImageGraphic)}} size 160,20"},
        {"toggle", "Toggle(Toggle){Background(ImageGraphic){Checkmark(ImageGraphic)} Label(Text)} size 160,20"},
        {"inputfield", "InputField(ImageGraphic,InputField){Placeholder(Text) Text(Text)} size 160,30"},
        {"dropdown",
         "Dropdown(ImageGraphic,Dropdown){Label(Text) Arrow(ImageGraphic) Template(ImageGraphic,ScrollRect) off{Viewport(ImageGraphic,Mask){"
         "Content(){Item(Toggle){Item Background(ImageGraphic) Item Checkmark(ImageGraphic) Item Label(Text)}}} "
         "Scrollbar(ImageGraphic,Scrollbar){Sliding Area(){Handle(ImageGraphic)}}}} size 160,30"},
        {"scrollview",
         "Scroll View(ImageGraphic,ScrollRect){Viewport(ImageGraphic,Mask){Content()} Scrollbar Horizontal(ImageGraphic,Scrollbar){"
         "Sliding Area(){Handle(ImageGraphic)}} Scrollbar Vertical(ImageGraphic,Scrollbar){Sliding Area(){Handle(ImageGraphic)}}} size 200,200"},
    };
    for (const ControlCase& c : cases)
        EXPECT_EQ(c.expected, Call("Hierarchy", {c.control})) << c.control;
}

// Seven distinct sprites, one per role: the images that take each, sliced or left simple.
TEST_F(UIDefaultControls, EachImageTakesTheSpriteOfItsRole)
{
    const ControlCase cases[] = {
        {"panel", "Panel=background:Sliced"},
        {"button", "Button=standard:Sliced"},
        {"image", "Image=none:Simple"},
        {"slider", "Background=background:Sliced Fill=standard:Sliced Handle=knob:Simple"},
        {"scrollbar", "Scrollbar=background:Sliced Handle=standard:Sliced"},
        {"toggle", "Background=standard:Sliced Checkmark=check:Simple"},
        {"inputfield", "InputField=input:Sliced"},
        {"dropdown",
         "Dropdown=standard:Sliced Arrow=arrow:Simple Template=standard:Sliced Viewport=mask:Sliced Item Background=none:Simple "
         "Item Checkmark=check:Simple Scrollbar=background:Sliced Handle=standard:Sliced"},
        {"scrollview",
         "Scroll View=background:Sliced Viewport=mask:Sliced Scrollbar Horizontal=background:Sliced Handle=standard:Sliced "
         "Scrollbar Vertical=background:Sliced Handle=standard:Sliced"},
    };
    std::vector<ScriptingObjectPtr> sprites;
    for (int i = 0; i < 7; ++i)
        sprites.push_back(AssetNativesTest::NewSprite(AssetNativesTest::SpriteRecord()));
    for (const ControlCase& c : cases)
        EXPECT_EQ(c.expected,
                  AnswerText(InvokeCaller(
                      m_Checks, "Sprites", {sprites[0], sprites[1], sprites[2], sprites[3], sprites[4], sprites[5], sprites[6]}, {c.control})))
            << c.control;
    for (ScriptingObjectPtr sprite : sprites)
        DestroySingleObject(ScriptingObjectGetCachedPtr<Object>(sprite));
}

// The root made on layer 5 and every later object on layer 3 by a host's factory: parent-and-align
// puts every object, the descendants of the complete scrollbars included, on the root's layer.
TEST_F(UIDefaultControls, ParentAndAlignPutsEveryDescendantOnTheParentsLayer)
{
    const ControlCase cases[] = {
        {"toggle", "5555 Toggle;Background;Checkmark;Label;"},
        {"dropdown",
         "5555555555555 Dropdown;Label;Arrow;Template;Viewport;Content;Item;Item Background;Item Checkmark;Item Label;Scrollbar;"
         "Sliding Area;Handle;"},
        {"scrollview", "555555555 Scroll View;Viewport;Content;Scrollbar;Sliding Area;Handle;Scrollbar;Sliding Area;Handle;"},
    };
    for (const ControlCase& c : cases)
        EXPECT_EQ(c.expected, Call("Layers", {c.control})) << c.control;
}

// The toggle starts on, as does the template's item; the template ends inactive, the caption and
// the item label show the first of three options; every selectable keeps the default colours.
TEST_F(UIDefaultControls, TheToggleStartsOnAndTheDropdownTemplateEndsInactive)
{
    EXPECT_EQ("True Checkmark Background|True Item Checkmark Item Background|False First option First option 3 0|True", Call("States"));
}

// Texts take the text colour; the input field's text has no rich text and its italic placeholder
// the text's colour at half the alpha. (The tests' engine has no built-in font; the player's
// fixture shows the texts drawn.)
TEST_F(UIDefaultControls, TextsGetTheTextColourAndThePlaceholderHalfItsAlpha)
{
    EXPECT_EQ("[Button] Normal MiddleCenter True 50,1|[Toggle] Normal UpperLeft True 50,1|[New text] Normal UpperLeft True 50,1|"
              "[] Normal UpperLeft False 50,1|[Type here...] Italic UpperLeft True 50,0.5 True",
              Call("Texts"));
}

// The dropdown's and the scroll view's rects, the turned vertical scrollbars included.
TEST_F(UIDefaultControls, ScrollbarsAreTurnedBeforeTheirRectsAreSet)
{
    EXPECT_EQ("Dropdown 0.5,0.5-0.5,0.5 p0.5,0.5 @0,0 s160,30|Label 0,0-1,1 p0.5,0.5 @-7.5,-0.5 s-35,-13|Arrow 1,0.5-1,0.5 p0.5,0.5 @-15,0 s20,20|"
              "Template 0,0-1,0 p0.5,1 @0,2 s0,150|Viewport 0,0-1,1 p0,1 @0,0 s-18,0|Content 0,1-1,1 p0.5,1 @0,0 s0,28|"
              "Item 0,0.5-1,0.5 p0.5,0.5 @0,0 s0,20|Item Background 0,0-1,1 p0.5,0.5 @0,0 s0,0|Item Checkmark 0,0.5-0,0.5 p0.5,0.5 @10,0 s20,20|"
              "Item Label 0,0-1,1 p0.5,0.5 @5,-0.5 s-30,-3|Scrollbar 1,0-1,1 p1,1 @0,0 s20,0|Sliding Area 0,0-1,1 p0.5,0.5 @0,0 s-20,-20|"
              "Handle 0,0-1,0.2 p0.5,0.5 @0,0 s20,20",
              Call("Rects", {"dropdown"}));
    EXPECT_EQ("Scroll View 0.5,0.5-0.5,0.5 p0.5,0.5 @0,0 s200,200|Viewport 0,0-1,1 p0,1 @0,0 s0,0|Content 0,1-1,1 p0,1 @0,0 s0,300|"
              "Scrollbar Horizontal 0,0-1,0 p0,0 @0,0 s0,20|Sliding Area 0,0-1,1 p0.5,0.5 @0,0 s-20,-20|Handle 0,0-0.2,1 p0.5,0.5 @0,0 s20,20|"
              "Scrollbar Vertical 1,0-1,1 p1,1 @0,0 s20,0|Sliding Area 0,0-1,1 p0.5,0.5 @0,0 s-20,-20|Handle 0,0-1,0.2 p0.5,0.5 @0,0 s20,20",
              Call("Rects", {"scrollview"}));
}

// A new scroll view shows its vertical bar and hides the horizontal one, giving its room to the
// view; a new dropdown opens a list of its three options with the first on.
TEST_F(UIDefaultControls, ANewScrollViewAndDropdownWorkOnACanvas)
{
    EXPECT_EQ("False True 183x200", Call("ScrollViewBars"));
    EXPECT_EQ("Item 0: First option* Item 1: Second option Item 2: Third option", Call("OpenDropdown"));
}
