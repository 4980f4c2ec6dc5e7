/*
 * Drives the controller calls from connect to disconnect and checks the list, the notifications
 * and the handler they reach. The first test installs a class that lives on its own stack and logs
 * each notification as one character, so a single string shows both order and count. The second
 * works on a bare gamepad profile and needs no installed class.
 */
#include "Platform/UIKit/GameController.h"

#include <gtest/gtest.h>
#include <string>
#include "Platform/UIKit/Notification.h"

// Without an installed class the framework does not load; with one, connects and disconnects
// change its list and post their notifications about the controller.
TEST(GCController, ConnectAndDisconnectNotifyAndChangeTheList)
{
    GCInstallControllerClass(nullptr);
    EXPECT_EQ(nullptr, GCLoadControllerClass("/System/Library/Frameworks/GameController.framework", "GCController"));
    auto controller = std::make_shared<GCController>();
    // With nothing installed this returns early; the controller is in no list when it connects
    // again below.
    GCConnectController(controller);

    GCControllerClass installed;
    GCInstallControllerClass(&installed);
    EXPECT_EQ(&installed, GCLoadControllerClass("/System/Library/Frameworks/GameController.framework", "GCController"));
    EXPECT_EQ(nullptr, GCLoadControllerClass("/System/Library/Frameworks/Other.framework", "GCController"));
    std::string log;
    NotificationCenter& center = NotificationCenter::Default();
    // "+" or "-" is logged only when the notification carries this very controller; "?" would give
    // away another object.
    const NotificationObserverId connect = center.AddObserver(
        kGCControllerDidConnectNotification, nullptr, [&](const Notification& n) { log += n.object == controller.get() ? "+" : "?"; });
    const NotificationObserverId disconnect = center.AddObserver(
        kGCControllerDidDisconnectNotification, nullptr, [&](const Notification& n) { log += n.object == controller.get() ? "-" : "?"; });
    GCConnectController(controller);
    EXPECT_EQ(1u, installed.controllers.size());
    GCDisconnectController(controller.get());
    // The second disconnect finds no entry, so the log stays "+-" and does not become "+--".
    GCDisconnectController(controller.get());
    EXPECT_TRUE(installed.controllers.empty());
    EXPECT_EQ("+-", log);
    // The observers capture the log and the controller by reference, so they go before those
    // locals do.
    center.RemoveObserver(connect);
    center.RemoveObserver(disconnect);
    // The installed class is a local, and the global pointer must not outlive it.
    GCInstallControllerClass(nullptr);
}

TEST(GCController, ThumbstickButtonsByKeyAndValueChanges)
{
    GCExtendedGamepad pad;
    EXPECT_FALSE(pad.RespondsToThumbstickButtons());
    EXPECT_EQ(nullptr, pad.ValueForKey("leftThumbstickButton"));
    pad.leftThumbstickButton.emplace();
    pad.rightThumbstickButton.emplace();
    EXPECT_TRUE(pad.RespondsToThumbstickButtons());
    EXPECT_EQ(&*pad.rightThumbstickButton, pad.ValueForKey("rightThumbstickButton"));
    EXPECT_EQ(nullptr, pad.ValueForKey("buttonA"));
    const GCControllerElement* changed = nullptr;
    // No handler is set yet: this call must simply return.
    GCReportElementChanged(pad, pad.dpad);
    pad.valueChangedHandler = [&](GCControllerElement& element) { changed = &element; };
    GCReportElementChanged(pad, pad.dpad);
    // The pad is reported through its element base, so the comparison is made on that base's
    // address.
    EXPECT_EQ(static_cast<const GCControllerElement*>(&pad.dpad), changed);
}
