#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include "Modules/IMGUI/GUIClip.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
InputEvent EventAt(int32_t type, float x, float y, float dx, float dy)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.delta = Vector2f(dx, dy);
    return event;
}

void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}
}

// Without clips and with the identity everything is visible and the mouse lies inside.
TEST(GUIClipState, NoClipsAndTheIdentityShowTheWholeDefaultRect)
{
    GUIClipState clips;
    InputEvent event = EventAt(InputEvent::kMouseDown, 12.0f, 34.0f, 0.0f, 0.0f);
    clips.BeginOnGUI(event);
    ExpectRect(Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f), clips.GetVisibleRect());
    EXPECT_TRUE(clips.IsMouseInside());
    EXPECT_FLOAT_EQ(1.0f, clips.GetScale());
    EXPECT_EQ(Vector2f(12.0f, 34.0f), event.mousePosition);
    clips.EndOnGUI(event);
}

// A child that starts left of its parent moves the cut-off part into its scroll offset and is
// clamped to the parent's right and bottom edges; the mouse then reads in the child's content
// coordinates, and one outside the child is not inside.
TEST(GUIClipState, AChildLeftOfItsParentMovesTheCutIntoItsScrollOffset)
{
    GUIClipState clips;
    InputEvent event = EventAt(InputEvent::kMouseDown, 30.0f, 40.0f, 0.0f, 0.0f);
    clips.BeginOnGUI(event);
    Vector2f parentScroll(0.0f, 0.0f);
    clips.Push(event, Rectf(10.0f, 10.0f, 100.0f, 100.0f), parentScroll, Vector2f(0.0f, 0.0f), false);
    Vector2f childScroll(0.0f, 0.0f);
    clips.Push(event, Rectf(-5.0f, 20.0f, 30.0f, 200.0f), childScroll, Vector2f(0.0f, 0.0f), false);
    ASSERT_EQ(2u, clips.GetClipCount());
    const GUIClip& child = clips.GetClip(1);
    ExpectRect(Rectf(10.0f, 30.0f, 25.0f, 80.0f), child.physicalRect);
    EXPECT_EQ(Vector2f(-5.0f, 0.0f), child.scrollOffset);
    EXPECT_EQ(Vector2f(-5.0f, 0.0f), childScroll);
    EXPECT_EQ(Vector2f(-5.0f, 0.0f), child.globalScrollOffset);
    ExpectRect(Rectf(5.0f, 0.0f, 25.0f, 80.0f), clips.GetVisibleRect());
    EXPECT_EQ(Vector2f(25.0f, 10.0f), event.mousePosition);
    EXPECT_TRUE(clips.IsMouseInside());
    Vector2f outsideScroll(0.0f, 0.0f);
    clips.Push(event, Rectf(500.0f, 0.0f, 10.0f, 10.0f), outsideScroll, Vector2f(0.0f, 0.0f), false);
    EXPECT_FLOAT_EQ(0.0f, clips.GetClip(2).physicalRect.width);
    EXPECT_FALSE(clips.IsMouseInside());
    for (int i = 0; i < 3; ++i)
        clips.Pop(event);
    clips.EndOnGUI(event);
    EXPECT_EQ(Vector2f(30.0f, 40.0f), event.mousePosition);
}

// A clip holds the mouse on its left and top edges, not on its right and bottom ones.
TEST(GUIClipState, TheMouseIsInsideAClipFromItsTopLeftCornerUpToButNotOnItsRightAndBottomEdges)
{
    const struct
    {
        const char* where;
        float x, y;
        bool inside;
    } cases[] = {
        {"top-left corner", 10.0f, 20.0f, true},
        {"left edge", 10.0f, 40.0f, true},
        {"top edge", 60.0f, 20.0f, true},
        {"just inside the bottom-right corner", 109.5f, 69.5f, true},
        {"right edge", 110.0f, 40.0f, false},
        {"bottom edge", 60.0f, 70.0f, false},
        {"bottom-right corner", 110.0f, 70.0f, false},
        {"left of the left edge", 9.5f, 40.0f, false},
    };
    for (const auto& c : cases)
    {
        GUIClipState clips;
        InputEvent event = EventAt(InputEvent::kMouseDown, c.x, c.y, 0.0f, 0.0f);
        clips.BeginOnGUI(event);
        Vector2f scroll(0.0f, 0.0f);
        clips.Push(event, Rectf(10.0f, 20.0f, 100.0f, 50.0f), scroll, Vector2f(0.0f, 0.0f), false);
        EXPECT_EQ(c.inside, clips.IsMouseInside()) << c.where;
        clips.Pop(event);
        clips.EndOnGUI(event);
    }
}

// A ScrollWheel event keeps its delta (the scroll amount) under a scaling GUI matrix, a drag has
// its delta mapped; both get their screen values back at the end.
TEST(GUIClipState, AScrollWheelKeepsItsDeltaADragHasItMapped)
{
    Matrix4x4f doubled;
    doubled.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    const struct
    {
        int32_t type;
        Vector2f delta;
    } cases[] = {{6, Vector2f(0.0f, 3.0f)}, {InputEvent::kMouseDrag, Vector2f(0.5f, 1.0f)}};
    for (const auto& c : cases)
    {
        GUIClipState clips;
        InputEvent event = EventAt(c.type, 40.0f, 40.0f, 1.0f, 2.0f);
        if (c.type == 6)
            event.delta = Vector2f(0.0f, 3.0f);
        clips.BeginOnGUI(event);
        ASSERT_TRUE(clips.SetMatrix(event, doubled));
        EXPECT_EQ(c.delta, event.delta) << c.type;
        EXPECT_EQ(Vector2f(20.0f, 20.0f), event.mousePosition) << c.type;
        clips.EndOnGUI(event);
        EXPECT_EQ(Vector2f(40.0f, 40.0f), event.mousePosition) << c.type;
    }
}

// The clip matrix maps the rectangle onto 0.0625 to 0.9375; a side of 0 scales without bound.
TEST(GUIClipState, TheClipMatrixMapsTheRectOntoTheInsideOfTheClipTexture)
{
    const Matrix4x4f m = ComputeGUIClipTextureMatrix(Rectf(10.0f, 20.0f, 40.0f, 0.0f));
    EXPECT_FLOAT_EQ(0.0625f, m.MultiplyPoint3(Vector3f(10.0f, 0.0f, 0.0f)).x);
    EXPECT_FLOAT_EQ(0.9375f, m.MultiplyPoint3(Vector3f(50.0f, 0.0f, 0.0f)).x);
    EXPECT_TRUE(std::isinf(m.Get(1, 1)));
}

// The clip stack's refusals: each logs its error once and leaves the state as said; clips left at
// the end of an event that is Ignore or Used are dropped at the next start without a word.
TEST(GUIClipState, AnEmptyPopABadMatrixAndUnbalancedClipsAreReported)
{
    const char* const kUnbalanced = "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced.";
    const struct
    {
        const char* rule;
        int32_t type;
        std::function<void(GUIClipState&, InputEvent&)> act;
        const char* error; // null: nothing is logged
        size_t clipsLeft;
    } rows[] = {
        {"a pop on an empty stack",
         InputEvent::kRepaint,
         [](GUIClipState& clips, InputEvent& event) { clips.Pop(event); },
         "Invalid GUIClip stack popping",
         0},
        {"a matrix without an inverse is ignored",
         InputEvent::kRepaint,
         [](GUIClipState& clips, InputEvent& event) {
             Matrix4x4f flat;
             flat.SetScale(Vector3f(2.0f, 2.0f, 0.0f));
             EXPECT_FALSE(clips.SetMatrix(event, flat));
             EXPECT_FLOAT_EQ(1.0f, clips.GetMatrix().Get(0, 0));
             EXPECT_FLOAT_EQ(1.0f, clips.GetScale());
         },
         "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?",
         0},
        {"a clip left at the end of a repaint",
         InputEvent::kRepaint,
         [](GUIClipState& clips, InputEvent& event) {
             Vector2f scroll(0.0f, 0.0f);
             clips.Push(event, Rectf(0.0f, 0.0f, 10.0f, 10.0f), scroll, Vector2f(0.0f, 0.0f), false);
             clips.EndOnGUI(event);
         },
         kUnbalanced,
         0},
        {"a clip left at the end of a used event",
         InputEvent::kUsed,
         [](GUIClipState& clips, InputEvent& event) {
             Vector2f scroll(0.0f, 0.0f);
             clips.Push(event, Rectf(0.0f, 0.0f, 10.0f, 10.0f), scroll, Vector2f(0.0f, 0.0f), false);
             clips.EndOnGUI(event);
         },
         nullptr,
         1},
        {"a clip left after a throwing call",
         InputEvent::kRepaint,
         [](GUIClipState& clips, InputEvent& event) {
             Vector2f scroll(0.0f, 0.0f);
             clips.Push(event, Rectf(0.0f, 0.0f, 10.0f, 10.0f), scroll, Vector2f(0.0f, 0.0f), false);
             clips.EndThroughException();
         },
         nullptr,
         0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.rule);
        GUIClipState clips;
        InputEvent event = EventAt(row.type, 5.0f, 5.0f, 0.0f, 0.0f);
        clips.BeginOnGUI(event);
        ScopedLogCapture log;
        row.act(clips, event);
        ASSERT_EQ(row.error != nullptr ? 1u : 0u, log.GetEntries().size());
        if (row.error != nullptr)
        {
            EXPECT_EQ(row.error, log.GetEntries()[0].message);
        }
        EXPECT_EQ(row.clipsLeft, clips.GetClipCount());
    }
}
