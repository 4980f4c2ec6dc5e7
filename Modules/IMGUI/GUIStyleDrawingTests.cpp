/*
 * Checks the decisions behind style drawing by reading plans, layouts and sizes, without drawing
 * anything. Most cases are table rows: each alters a fresh style, runs one function and compares
 * the result under a SCOPED_TRACE naming the rule. The fixture supplies a small texture, because a
 * state counts only with a background. The contents used carry no text, so where text matters its
 * size is passed straight to LayOutGUIContent. The GUI state of display 0 is shared between tests,
 * so its enabled flag is put back afterwards.
 */
#include <functional>
#include <gtest/gtest.h>
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyleDrawing.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The texture classes register with the test environment's classes.
StaticInitCleanupRegistration s_IMGUITestLibraries([](void*) { RegisterAllGraphicsClasses(); }, nullptr, 0);

class GUIStyleDrawing : public SceneGraphTest
{
protected:
    // The base class sets up first, before any texture is created; TearDown runs in the reverse
    // order.
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        // A process-wide setting, given here so that no test depends on what ran before it.
        SetGUITexturePixelSize(0.0f, 0.0f);
        // The size is irrelevant to the tests; the texture only has to exist for a state to be
        // present.
        m_Background = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
        ASSERT_TRUE(m_Background->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1));
    }
    void TearDown() override
    {
        // Rows that test the disabled look leave 0 in the shared state, which would halve the
        // alpha in later tests.
        GetGUIStateForDisplay(0).m_Enabled = 1;
        DestroySingleObject(m_Background);
        SceneGraphTest::TearDown();
    }

    Texture2D* m_Background = nullptr;
};
}

// One row per rule of drawing a style: the state drawn for the flags, the colours, the drawn size,
// the layout.
TEST_F(GUIStyleDrawing, TheStateColoursSizeAndLayoutOfADraw)
{
    // Four different numbers, so that a mixed-up coordinate or side shows in the result.
    const Rectf rect(10.0f, 20.0f, 30.0f, 40.0f);
    // The defaults describe an enabled control that nobody touches; a row sets only what it needs.
    struct Flags
    {
        bool hover = false;
        bool active = false;
        bool on = false;
        bool focus = false;
        bool enabled = true;
    };
    const struct
    {
        const char* rule;
        // Runs after the loop has given the normal state its background and the hover state its
        // red text.
        std::function<void(GUIStyle&, Flags&)> setUp;
        std::function<void(const GUIStyle&, const GUIStyleDrawPlan&)> check;
    } rows[] = {
        {"a hover state without background draws normal",
         [](GUIStyle&, Flags& flags) { flags.hover = true; },
         [](const GUIStyle& style, const GUIStyleDrawPlan& plan) {
             EXPECT_EQ(&style.m_Normal, plan.state);
             // Red 0 shows that the text colour too comes from normal, as the hover state's colour
             // has red 1.
             EXPECT_EQ(0, plan.textColor.r);
         }},
        {"a hover state with a background draws hover",
         [this](GUIStyle& style, Flags& flags) {
             flags.hover = true;
             style.m_Hover.m_Background = m_Background;
         },
         [](const GUIStyle& style, const GUIStyleDrawPlan& plan) {
             EXPECT_EQ(&style.m_Hover, plan.state);
             // The hover state's red of 1 comes through the GUI's tints unchanged.
             EXPECT_EQ(255, plan.textColor.r);
         }},
        {"keyboard focus draws focused",
         [this](GUIStyle& style, Flags& flags) {
             flags.focus = true;
             // Hover gets a background as well, so focused has to win over a state that is
             // present.
             style.m_Focused.m_Background = m_Background;
             style.m_Hover.m_Background = m_Background;
         },
         [](const GUIStyle& style, const GUIStyleDrawPlan& plan) { EXPECT_EQ(&style.m_Focused, plan.state); }},
        {"keyboard focus without a focused background draws hover, hovered or not",
         [this](GUIStyle& style, Flags& flags) {
             // The hover flag stays false: the hover look comes from the focus alone.
             flags.focus = true;
             style.m_Hover.m_Background = m_Background;
         },
         [](const GUIStyle& style, const GUIStyleDrawPlan& plan) { EXPECT_EQ(&style.m_Hover, plan.state); }},
        {"hover and active draw active",
         [this](GUIStyle& style, Flags& flags) {
             // Both flags are needed, as the next row shows by leaving out hover.
             flags.hover = flags.active = true;
             style.m_Active.m_Background = m_Background;
         },
         [](const GUIStyle& style, const GUIStyleDrawPlan& plan) { EXPECT_EQ(&style.m_Active, plan.state); }},
        {"active without hover draws normal",
         [this](GUIStyle& style, Flags& flags) {
             flags.active = true;
             // The active state is present, so only the missing hover keeps it from being drawn.
             style.m_Active.m_Background = m_Background;
         },
         [](const GUIStyle& style, const GUIStyleDrawPlan& plan) { EXPECT_EQ(&style.m_Normal, plan.state); }},
        {"on draws on normal",
         [this](GUIStyle& style, Flags& flags) {
             flags.on = true;
             // The plain normal state has a background too, so the row fails if the on flag is
             // ignored.
             style.m_OnNormal.m_Background = m_Background;
         },
         [](const GUIStyle& style, const GUIStyleDrawPlan& plan) { EXPECT_EQ(&style.m_OnNormal, plan.state); }},
        {"on and hovered draws on hover",
         [this](GUIStyle& style, Flags& flags) {
             flags.on = flags.hover = true;
             // Both on states are present, so hover must beat on-normal.
             style.m_OnNormal.m_Background = style.m_OnHover.m_Background = m_Background;
         },
         [](const GUIStyle& style, const GUIStyleDrawPlan& plan) { EXPECT_EQ(&style.m_OnHover, plan.state); }},
        {"on, hovered and disabled draws on normal at half alpha",
         [this](GUIStyle& style, Flags& flags) {
             flags.on = flags.hover = true;
             flags.enabled = false;
             // The same backgrounds as in the row before; being disabled is the one difference.
             style.m_OnNormal.m_Background = style.m_OnHover.m_Background = m_Background;
         },
         [](const GUIStyle& style, const GUIStyleDrawPlan& plan) {
             EXPECT_EQ(&style.m_OnNormal, plan.state);
             // Half of 255 is 127.5, and the added 0.5 makes it 128.
             EXPECT_EQ(128, plan.backgroundColor.a);
         }},
        {"on without an on-normal background draws normal",
         [](GUIStyle&, Flags& flags) { flags.on = true; },
         [](const GUIStyle& style, const GUIStyleDrawPlan& plan) { EXPECT_EQ(&style.m_Normal, plan.state); }},
        {"disabled draws normal at half alpha",
         [this](GUIStyle& style, Flags& flags) {
             flags.hover = true;
             flags.enabled = false;
             // The hover state is present, so only being disabled can lead back to normal.
             style.m_Hover.m_Background = m_Background;
         },
         [](const GUIStyle& style, const GUIStyleDrawPlan& plan) {
             EXPECT_EQ(&style.m_Normal, plan.state);
             EXPECT_EQ(128, plan.backgroundColor.a);
             // Background, text and image colours are computed separately, so each is checked for
             // the halving.
             EXPECT_EQ(128, plan.textColor.a);
             EXPECT_EQ(128, plan.imageColor.a);
         }},
        {"enabled draws at full alpha",
         [](GUIStyle&, Flags&) {},
         [](const GUIStyle&, const GUIStyleDrawPlan& plan) {
             EXPECT_EQ(255, plan.backgroundColor.a);
             // White also shows that the tints of the GUI state are neutral here, on which the
             // other colour checks rely.
             EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), plan.backgroundColor);
         }},
        {"fixed width 100 draws 100 wide",
         [](GUIStyle& style, Flags&) { style.m_FixedWidth = 100.0f; },
         [&rect](const GUIStyle&, const GUIStyleDrawPlan& plan) {
             // The fixed width replaces the 30 of the rectangle, the height is kept, and the
             // background follows because the overflow is 0.
             EXPECT_FLOAT_EQ(100.0f, plan.position.width);
             EXPECT_FLOAT_EQ(rect.height, plan.position.height);
             EXPECT_FLOAT_EQ(100.0f, plan.backgroundRect.width);
         }},
        {"an image left of its text leaves 1 point before the text",
         [](GUIStyle& style, Flags&) { style.m_ImagePosition = 0; },
         [](const GUIStyle& style, const GUIStyleDrawPlan& plan) {
             // Text 8 wide leaves 22 of the 30 for the image, so its 16 needs no scaling.
             const GUIContentLayout layout = LayOutGUIContent(style, plan.position, Vector2f(16.0f, 16.0f), Vector2f(8.0f, 10.0f));
             EXPECT_FLOAT_EQ(plan.position.x, layout.imageRect.x);
             EXPECT_FLOAT_EQ(16.0f, layout.imageRect.width);
             EXPECT_FLOAT_EQ(layout.imageRect.x + layout.imageRect.width + 1.0f, layout.textRect.x);
         }},
        {"the overflow grows the background",
         [](GUIStyle& style, Flags&) {
             // The order is left, right, top, bottom. The width grows by 2 + 3 = 5 and the height
             // by 4 + 5 = 9, while only left and top move the origin.
             style.m_Overflow = RectOffset{2, 3, 4, 5};
         },
         [&rect](const GUIStyle&, const GUIStyleDrawPlan& plan) {
             EXPECT_FLOAT_EQ(rect.x - 2.0f, plan.backgroundRect.x);
             EXPECT_FLOAT_EQ(rect.y - 4.0f, plan.backgroundRect.y);
             EXPECT_FLOAT_EQ(rect.width + 5.0f, plan.backgroundRect.width);
             EXPECT_FLOAT_EQ(rect.height + 9.0f, plan.backgroundRect.height);
         }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.rule);
        // A new style for each row, so no background set by one row reaches the next.
        GUIStyle style;
        style.m_Normal.m_Background = m_Background;
        style.m_Hover.m_TextColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
        Flags flags;
        row.setUp(style, flags);
        GUIState& state = GetGUIStateForDisplay(0);
        // Written for both values, so a disabled row doesn't affect the one after it.
        state.m_Enabled = flags.enabled ? 1 : 0;
        // The checks compare addresses of states inside the style, so the plan must be made from
        // the very object handed to check.
        const GUIStyleDrawPlan plan = PlanGUIStyleDraw(style, state, rect, GUIContent(), flags.hover, flags.active, flags.on, flags.focus);
        // Holds in each row because the states that are present share one texture.
        EXPECT_EQ(m_Background, plan.background);
        row.check(style, plan);
    }
}

// An image left of its text leaves 1 point before the text; an image too large for the content
// shrinks, one that fits is never enlarged.
TEST_F(GUIStyleDrawing, ImageLeftOfTextLeavesOnePointAndOnlyShrinks)
{
    GUIStyle style;
    const Vector2f text(40.0f, 10.0f);
    // The room beside the text is 160, ten times the image's width, and the scale is still held at
    // 1.
    const GUIContentLayout fits = LayOutGUIContent(style, Rectf(5.0f, 5.0f, 200.0f, 50.0f), Vector2f(16.0f, 16.0f), text);
    EXPECT_FLOAT_EQ(fits.imageRect.x + fits.imageRect.width + 1.0f, fits.textRect.x);
    EXPECT_FLOAT_EQ(16.0f, fits.imageRect.width);
    // Height 8 for an image 16 high gives scale 0.5, so the image becomes 8 x 8 and the text
    // starts at 9.
    const GUIContentLayout shrunk = LayOutGUIContent(style, Rectf(0.0f, 0.0f, 200.0f, 8.0f), Vector2f(16.0f, 16.0f), text);
    EXPECT_FLOAT_EQ(8.0f, shrunk.imageRect.height);
    EXPECT_FLOAT_EQ(shrunk.imageRect.width + 1.0f, shrunk.textRect.x);
    // Text only: without an image there is no gap and the text starts at the left edge.
    style.m_ImagePosition = 3;
    EXPECT_FLOAT_EQ(0.0f, LayOutGUIContent(style, Rectf(0.0f, 0.0f, 200.0f, 50.0f), Vector2f(0.0f, 0.0f), text).textRect.x);
}

// What a style asks for around an image of 40 x 20 (no text) inside padding 1, 2, 3, 4: its size
// under constraints for each image placement, with fixed sizes, and the height for a width.
TEST_F(GUIStyleDrawing, TheSizesAStyleAsksForAroundAnImage)
{
    // Twice as wide as high, so limiting the width and limiting the height give different results.
    Texture2D* image = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    ASSERT_TRUE(image->InitTexture(40, 20, kTexFormatRGBA32, 0, 1, 1));
    GUIContent content;
    content.image = image->GetInstanceID();
    const struct
    {
        const char* rule;
        int32_t imagePosition;
        float fixedWidth, fixedHeight;
        // Limits for the content without padding. With image left and 30 x 10, the height ratio
        // 0.5 is below the width ratio 0.75, so the image becomes 20 x 10 and the size 23 x 17.
        Vector2f constraints;
        Vector2f size;
        // Stays 27 whatever the constraints, because CalcGUIStyleHeight doesn't know them: 20 for
        // the image plus 7 of padding. Only a fixed height changes it.
        float height;
    } rows[] = {
        {"image left, no constraints: the image and the padding", 0, 0, 0, Vector2f(0, 0), Vector2f(43, 27), 27},
        {"image left, lower than the image: its height is the limit", 0, 0, 0, Vector2f(0, 10), Vector2f(23, 17), 27},
        {"image left, narrower than the image: its width is the limit", 0, 0, 0, Vector2f(30, 0), Vector2f(33, 22), 27},
        {"image left, both tighter, the height tighter by ratio", 0, 0, 0, Vector2f(30, 10), Vector2f(23, 17), 27},
        {"image left, both tighter, the width tighter by ratio", 0, 0, 0, Vector2f(10, 15), Vector2f(13, 12), 27},
        {"image above, lower than the image", 1, 0, 0, Vector2f(0, 10), Vector2f(23, 17), 27},
        {"image above, narrower than the image and lower by ratio", 1, 0, 0, Vector2f(20, 15), Vector2f(23, 17), 27},
        {"image only, constraints ignored", 2, 0, 0, Vector2f(10, 10), Vector2f(43, 27), 27},
        {"fixed width 100: width 100, the measured height", 0, 100, 0, Vector2f(0, 0), Vector2f(100, 27), 27},
        {"fixed width and height", 0, 100, 50, Vector2f(0, 0), Vector2f(100, 50), 50},
    };
    GUIState& state = GetGUIStateForDisplay(0);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.rule);
        GUIStyle style;
        // Left 1 and right 2 add 3 to the width, top 3 and bottom 4 add 7 to the height, so the
        // unscaled image asks for 43 x 27.
        style.m_Padding = RectOffset{1, 2, 3, 4};
        style.m_ImagePosition = row.imagePosition;
        style.m_FixedWidth = row.fixedWidth;
        style.m_FixedHeight = row.fixedHeight;
        const Vector2f size = CalcGUIStyleSizeWithConstraints(style, state, content, row.constraints);
        EXPECT_FLOAT_EQ(row.size.x, size.x);
        EXPECT_FLOAT_EQ(row.size.y, size.y);
        // The width of 100 plays no part, since without text there is nothing to wrap.
        EXPECT_FLOAT_EQ(row.height, CalcGUIStyleHeight(style, state, content, 100.0f));
    }
    // Created by this test and not by the fixture, so it has to be destroyed here.
    DestroySingleObject(image);
}
