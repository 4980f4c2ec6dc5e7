/*
 * Keeps one process-wide pointer to the installed controller class and routes lookups, connects
 * and disconnects through it. While that pointer is null, lookups give null and connects and
 * disconnects do nothing. Both list changes are made before their notification is posted, so an
 * observer that reads the list finds it already updated.
 */
#include "Platform/UIKit/GameController.h"
#include <algorithm>
#include "Platform/UIKit/Notification.h"

namespace
{
// Not owned: whoever installs a class keeps it alive until another class or null is installed.
GCControllerClass* s_Installed = nullptr;
}

GCControllerElement* GCExtendedGamepad::ValueForKey(const std::string& key)
{
    // The result points into the optional, so it holds only while that button stays engaged.
    if (key == "leftThumbstickButton" && leftThumbstickButton)
        return &*leftThumbstickButton;
    if (key == "rightThumbstickButton" && rightThumbstickButton)
        return &*rightThumbstickButton;
    return nullptr;
}

GCControllerClass* GCLoadControllerClass(const std::string& bundlePath, const std::string& className)
{
    if (bundlePath != "/System/Library/Frameworks/GameController.framework" || className != "GCController")
        return nullptr;
    return s_Installed;
}

void GCInstallControllerClass(GCControllerClass* controllerClass)
{
    s_Installed = controllerClass;
}

void GCConnectController(const std::shared_ptr<GCController>& controller)
{
    if (s_Installed == nullptr || controller == nullptr)
        return;
    s_Installed->controllers.push_back(controller);
    NotificationCenter::Default().Post(kGCControllerDidConnectNotification, controller.get());
}

void GCDisconnectController(const GCController* controller)
{
    if (s_Installed == nullptr)
        return;
    std::vector<std::shared_ptr<GCController>>& list = s_Installed->controllers;
    // Matches by address and takes the first entry; a controller that is not listed posts nothing.
    const auto found = std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<GCController>& c) { return c.get() == controller; });
    if (found == list.end())
        return;
    // Kept alive until the observers have seen the notification.
    const std::shared_ptr<GCController> gone = *found;
    list.erase(found);
    NotificationCenter::Default().Post(kGCControllerDidDisconnectNotification, gone.get());
}

void GCReportElementChanged(GCGamepad& profile, GCControllerElement& element)
{
    // Calling an empty std::function would throw, so a profile without a handler is skipped.
    if (profile.valueChangedHandler)
        profile.valueChangedHandler(element);
}
