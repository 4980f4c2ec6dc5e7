/*
 * Drives the movie controller through its view as a touch would, checking the starting settings,
 * the order in which handlers run and that a view held after its controller is destroyed ignores
 * touches.
 */
#include "Platform/AVKit/AVKit.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Platform/UIKit/Touch.h"

TEST(AVKitStandIn, ATouchBeginningOnTheViewRunsTheHandlersInOrderAndOutlivesItsController)
{
    auto controller = std::make_unique<AVPlayerViewController>();
    EXPECT_TRUE(controller->GetShowsPlaybackControls());
    EXPECT_EQ(kAVLayerVideoGravityResizeAspect, controller->GetVideoGravity());
    EXPECT_TRUE(controller->GetAllowsPictureInPicturePlayback());
    std::string order;
    controller->AddTouchDownHandler([&] { order += "a"; });
    controller->AddTouchDownHandler([&] { order += "b"; });
    // This shared reference keeps the view alive past the controller's reset below.
    std::shared_ptr<UIView> view = controller->GetViewPtr();
    ASSERT_NE(nullptr, view);
    const UIEvent event;
    view->TouchesBegan({}, event);
    EXPECT_EQ("ab", order);
    // The view kept in a tree after the controller went: a touch reaches nothing.
    controller.reset();
    view->TouchesBegan({}, event);
    EXPECT_EQ("ab", order);
}
