/*
 * Checks the geometry the rendering view hands to the engine: display cut-outs by device model,
 * the safe area in pixels, and the content orientation through rotations. The first two tests run
 * tables of cases through free functions. The last two use the FrameDriverTest fixture, build real
 * views and read back what reached the engine or what the view reports. They depend on order,
 * since the main screen and the rendering API are process-wide settings that must be set before
 * they are used.
 */
#include "PlatformDependent/rEvoveZovize/VuzadView.h"
#include "PlatformDependent/rEvoveZovize/DeviceInformation.h"
#include "PlatformDependent/rEvoveZovize/FrameDriverTestSupport.h"

TEST(DisplayCutouts, OnlyTheNotchedPhonesHaveOne)
{
    struct Case
    {
        const char* model;
        bool has;
        DisplayCutout cutout;
    } cases[] = {
        {"iPhone10,3", true, {250, 2346, 625, 90}}, // iPhone X
        {"iPhone11,2", true, {250, 2346, 625, 90}}, // iPhone XS
        {"iPhone11,6", true, {308, 2598, 626, 90}}, // iPhone XS Max
        {"iPhone11,8", true, {184, 1726, 460, 66}}, // iPhone XR
        {"iPhone12,1", false, {}},                  // iPhone 11
        {"iPad8,1", false, {}},
    };
    for (const Case& c : cases)
    {
        // Filled with -1 so that a field the function forgets to write cannot match an expected
        // value by chance.
        DisplayCutout cutout{-1, -1, -1, -1};
        EXPECT_EQ(c.has, DisplayCutoutForGeneration(DeviceGenerationFromModel(c.model), cutout)) << c.model;
        // Without a cut-out only the return value is checked; the output's content is left open.
        if (!c.has)
            continue;
        EXPECT_EQ(cutout.x, c.cutout.x) << c.model;
        EXPECT_EQ(cutout.y, c.cutout.y) << c.model;
        EXPECT_EQ(cutout.width, c.cutout.width) << c.model;
        EXPECT_EQ(cutout.height, c.cutout.height) << c.model;
    }
}

// The origin is at the bottom left, so y comes from the bottom inset. First case: y = 34 * 3 = 102
// and height = (812 - 44 - 34) * 3 = 2202. Third case: x = 0.3 * 2 = 0.6 becomes 0, and width =
// (320.5 - 0.3) * 2 = 640.4 becomes 640.
TEST(SafeArea, PixelsAreTruncatedAndNeverWrapBelowZero)
{
    struct Case
    {
        CGSize size;
        // In UIKit's order: top, left, bottom, right.
        UIEdgeInsets insets;
        float scale;
        SafeAreaPixels pixels;
    } cases[] = {
        {{375, 812}, {44, 0, 34, 0}, 3.0f, {0, 102, 1125, 2202}},
        {{812, 375}, {0, 44, 21, 44}, 3.0f, {132, 63, 2172, 1062}},
        {{320.5, 568}, {0, 0.3, 0, 0}, 2.0f, {0, 0, 640, 1136}},
        // Insets wider or taller than the view: 0, not a wrapped 4e9.
        {{10, 10}, {20, 20, 20, 20}, 2.0f, {40, 40, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const SafeAreaPixels p = SafeAreaInPixels(c.size, c.insets, c.scale);
        EXPECT_EQ(p.x, c.pixels.x);
        EXPECT_EQ(p.y, c.pixels.y);
        EXPECT_EQ(p.width, c.pixels.width);
        EXPECT_EQ(p.height, c.pixels.height);
    }
}

TEST_F(FrameDriverTest, TheViewReportsItsPixelsSafeAreaAndCutouts)
{
    // Must precede the view's creation, which takes its size and scale from the main screen: 375 x
    // 812 points at scale 3 give the 1125 x 2436 pixels expected below.
    UIScreen::ResetMain(FindDeviceProfile("iPhone10,3"));
    auto window = std::make_shared<UIWindow>();
    std::shared_ptr<VuzadView> view = VuzadView::InitFromMainScreen();
    EXPECT_EQ(view->GetContentScaleFactor(), 3.0);
    EXPECT_TRUE(view->IsMultipleTouchEnabled());
    EXPECT_TRUE(view->IsExclusiveTouch());
    EXPECT_NE(view->GetAccessibilityTraits() & UIAccessibilityTraitAllowsDirectInteraction, 0u);
    EXPECT_EQ(engine.systemWidth, 1125u);
    EXPECT_EQ(engine.systemHeight, 2436u);
    // Outside a window there are no insets.
    EXPECT_EQ(engine.safeArea[3], 2436.0f);
    window->AddSubview(view);
    // Now inside a window, the view reports insets: 2436 - 44 * 3 - 34 * 3 = 2202 pixels of
    // height, starting 102 above the bottom.
    view->SafeAreaInsetsDidChange();
    EXPECT_EQ(engine.safeArea[1], 102.0f);
    EXPECT_EQ(engine.safeArea[3], 2202.0f);
    // The cut-out follows the process's device generation (the default profile has none).
    DisplayCutout expected;
    const bool has = DisplayCutoutForGeneration(DeviceInformation::GetGeneration(), expected);
    EXPECT_EQ(engine.cutoutCount, has ? 1 : 0);

    // A bounds change marks the surface for recreation at the next layout, which also tells the
    // subviews that listen.
    struct Listener : UIView, VuzadViewLayoutListener
    {
        void OnVuzadUpdateViewLayout() override { ++calls; }
        int calls = 0;
    };
    auto listener = std::make_shared<Listener>();
    view->AddSubview(listener);
    // A plain view that is no listener, so the layout must also cope with a subview it cannot
    // notify.
    view->AddSubview(std::make_shared<UIView>());
    view->SetBounds({{0, 0}, {812, 375}});
    UIView::RunLayoutPass();
    EXPECT_EQ(listener->calls, 1);
    EXPECT_TRUE(view->ShouldRecreateView());
    // The new width in points times the scale: 812 * 3 = 2436.
    EXPECT_EQ(engine.systemWidth, 2436u);
    // The mark outlives the layout pass and is dropped by this call, even though no surface is
    // made here.
    view->RecreateRenderingSurfaceIfNeeded();
    EXPECT_FALSE(view->ShouldRecreateView());
    EXPECT_EQ(engine.surfaces, 0) << "no surface before the graphics device exists";
}

TEST_F(FrameDriverTest, ContentOrientationFollowsRotations)
{
    // Each pass replaces the layer class chosen by the one before, so the sequence also shows that
    // the choice can change in both directions.
    for (auto [api, layer] : {std::pair{3, RenderingLayerClass::kEAGL},
                              {4, RenderingLayerClass::kMetal},
                              {0, RenderingLayerClass::kMetal},
                              {2, RenderingLayerClass::kEAGL}})
    {
        VuzadRenderingView::InitializeForAPI(api);
        EXPECT_EQ(VuzadRenderingView::LayerClass(), layer) << api;
    }

    auto view = std::make_shared<VuzadView>(CGRect{{0, 0}, {320, 568}}, 2.0);
    struct Step
    {
        int32_t to, from, content;
    } steps[] = {{3, 0, 3}, {1, 3, 1}, {4, 1, 4}, {2, 4, 2}, {7, 0, 1}};
    for (const Step& s : steps)
    {
        view->WillRotateToOrientation(s.to, s.from);
        EXPECT_TRUE(view->IsRotating());
        // Checked before DidRotate: the content orientation changes when the rotation begins, not
        // when it ends.
        EXPECT_EQ(view->GetContentOrientation(), s.content) << s.to << " from " << s.from;
        view->DidRotate();
        EXPECT_FALSE(view->IsRotating());
    }
}
