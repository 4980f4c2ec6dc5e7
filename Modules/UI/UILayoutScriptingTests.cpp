// The layout groups, the fitters, the canvas scaler and the safe-area fitters run from managed
// callers over real rect transforms, canvases and cameras; the screen is a test screen manager.
#include <string>
#include <gtest/gtest.h>
#include "Modules/UI/Canvas.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"

namespace
{
// A screen of a given size, DPI and safe area.
class TestScreen : public ScreenManager
{
public:
    TestScreen(int32_t width, int32_t height, float dpi, Rectf safeArea)
        : m_Width(width)
        , m_Height(height)
        , m_Dpi(dpi)
        , m_SafeArea(safeArea)
    {
    }
    int32_t GetWidth() const override { return m_Width; }
    int32_t GetHeight() const override { return m_Height; }
    float GetDPI() const override { return m_Dpi; }
    Rectf GetSafeArea() const override { return m_SafeArea; }

private:
    int32_t m_Width;
    int32_t m_Height;
    float m_Dpi;
    Rectf m_SafeArea;
};

class UILayout : public ManagedCallerTest
{
protected:
    void SetUp() override
    {
        m_PreviousServices = GetScriptComponentServices();
        SetScriptComponentServices(&GetMonoScriptComponentServices());
    }
    void TearDown() override
    {
        ManagedCallerTest::TearDown();
        SetScriptComponentServices(m_PreviousServices);
        if (m_ScreenSet)
            ReleaseScreenManager();
    }
    void UseScreen(TestScreen* screen)
    {
        SetScreenManager(screen);
        m_ScreenSet = true;
    }
    std::string Call(const char* method, std::initializer_list<ScriptingObjectPtr> objects = {})
    {
        return AnswerText(InvokeCaller("UILayoutChecks", method, objects));
    }
    UI::Canvas& CanvasOn(UI::RectTransform& rect)
    {
        return *static_cast<UI::Canvas*>(::AddComponent(*rect.GetGameObject(), UI::Canvas::GetClassTypeStatic()));
    }
    // Canvases start in world space; the render mode has no script setter.
    static void SetRenderMode(UI::Canvas& canvas, int32_t mode)
    {
        FieldTransfer written(false);
        canvas.Transfer(written);
        FieldTransfer read(true);
        read.numbers = written.numbers;
        read.numbers["m_RenderMode"] = double(mode);
        canvas.Transfer(read);
    }
    ScriptComponentServices* m_PreviousServices = nullptr;
    bool m_ScreenSet = false;
};
}

// Between the min and preferred totals the children shrink alike; above, the surplus aligns the
// block or goes to flexible children; a column's width pass fills the inner width only when
// flexible.
TEST_F(UILayout, RowsAndColumnsShareTheirSizeByMinPreferredAndFlexible)
{
    EXPECT_EQ("125 225|100@10 100@115|100@47.5 100@152.5|75@10 75@90|137.5@10 137.5@152.5|100@10 280@10", Call("RowsAndColumns"));
}

TEST_F(UILayout, GridsFillFromTheirStartCornerAlongTheirAxis)
{
    EXPECT_EQ("100 300 300 -1|(0,0)(1,0)(0,1)(1,1)(0,2)|(2,2) 300|1", Call("Grids"));
}

// Ignored children (by an enabled or a disabled element) and inactive ones keep their anchors,
// positions and sizes; the one that takes part is placed first and alone takes the whole row.
TEST_F(UILayout, ChildrenLeftOutAreNeitherSizedNorMoved)
{
    EXPECT_EQ("0.5 3,4 7;0.5 3,4 7;0.5 3,4 7;|300@0", Call("LeftOutChildren"));
}

// The rows get their preferred sizes from their leaves in the same pass that places the leaves
// inside them.
TEST_F(UILayout, NestedGroupsSettleInOneLayoutPass)
{
    EXPECT_EQ("200x100@0 330x110@110|100@0 100@100", Call("NestedGroups"));
}

// The same value by the value's own equality (0 and -0, NaN and NaN, the same padding object)
// asks for nothing; a disabled group asks for nothing but stores.
TEST_F(UILayout, GroupSettersRequestARelayoutOnlyForAChangedValue)
{
    EXPECT_EQ("same:none negativeZero:none new:relayout nanAgain:none padding:none alignment:relayout disabled:none 4",
              Call("SettersRequestRelayoutOnChange"));
}

TEST_F(UILayout, AGroupLaysOutAgainWhenItsChildrenChange)
{
    EXPECT_EQ("300@0|150@0 150@150|300@0", Call("ChildrenChanged"));
}

TEST_F(UILayout, AspectRatioFittersFitCoverOrFollowOneSide)
{
    EXPECT_EQ("200x100|400x200|150x300|0x0", Call("AspectRatios"));
}

// Unconstrained leaves the rect as it is; a changed mode asks for a rebuild once; a disabled
// fitter stores the mode and asks for nothing.
TEST_F(UILayout, ContentSizeFittersTakeTheLayoutSizeInTheRebuildTheyAskFor)
{
    EXPECT_EQ("33x44|120x60 top:ch top:dh top:cv top:dv||MinSize:", Call("ContentSizes"));
}

// Screen 1600 x 600 with DPI 0: matching in log space, expand and shrink, physical points at the
// fallback DPI; disabling writes 1 back and a nested canvas's scaler writes nothing. A world-space
// canvas takes the dynamic pixels per unit.
TEST_F(UILayout, TheCanvasScalerWritesTheScaleOfTheRootCanvas)
{
    UseScreen(new TestScreen(1600, 600, 0.0f, Rectf(0.0f, 0.0f, 1600.0f, 600.0f)));
    UI::RectTransform& rootRect = MakeRect("Root");
    UI::RectTransform& nestedRect = MakeRect("Nested");
    nestedRect.SetParent(&rootRect, false);
    UI::Canvas& root = CanvasOn(rootRect);
    UI::Canvas& nested = CanvasOn(nestedRect);
    EXPECT_EQ("3 1", Call("WorldSpaceScaling", {Wrap(root)}));
    SetRenderMode(root, UI::Canvas::kScreenSpaceOverlay);
    EXPECT_EQ("2 1 sqrt2 1 0.5 2|True 75|2 1 100|1|0.01 1 1E-05,-1E-05", Call("Scaling", {Wrap(root), Wrap(nested)}));
}

// The iPhone X profile's screen: 375 x 812 points at scale 3 with insets 44 (top) and 34
// (bottom), so 1125 x 2436 pixels with the safe area (0, 102, 1125, 2202); and a screen whose safe
// area is the whole screen.
TEST_F(UILayout, SafeAreaFittersAnchorCanvasesAndCamerasToTheSafeArea)
{
    struct Case
    {
        int32_t width, height;
        Rectf safeArea;
        const char* expected;
    } cases[] = {
        {1125, 2436, Rectf(0.0f, 102.0f, 1125.0f, 2202.0f), "0,0.0419 1,0.9458 0|0.25 7|0,0.0419,1,0.9039 0.5,0.0419,0.5,0.9039|2 10"},
        {1600, 600, Rectf(0.0f, 0.0f, 1600.0f, 600.0f), "0,0 1,1 0|0.25 7|0,0,1,1 0.5,0,0.5,1|2 10"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        SetScreenManager(new TestScreen(c.width, c.height, 96.0f, c.safeArea));
        UI::Canvas& canvas = CanvasOn(MakeRect("Canvas"));
        Object* camera = AddComponentByName(MakeGameObject("Camera"), "Camera");
        ASSERT_NE(nullptr, camera);
        EXPECT_EQ(c.expected, Call("SafeAreas", {Wrap(canvas), Wrap(*camera)}));
        ReleaseScreenManager();
    }
}

// Five nested levels, 500 leaves (min 10, preferred 20, expanding): the surplus of every level
// reaches the leaves, and after a warm-up a layout pass allocates nothing.
TEST_F(UILayout, ALayoutPassOverNestedGroupsAllocatesNothingAfterWarmUp)
{
    EXPECT_EQ("157.12x145", AnswerText(InvokeCaller("UILayoutBenchLoops", "FirstLeaf", {})));
    ScriptingObjectPtr bytes = InvokeCaller("UILayoutBenchLoops", "AllocatedAfterWarmUp", {});
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(0, *static_cast<int64_t*>(ScriptingObjectUnbox(bytes)));
}
