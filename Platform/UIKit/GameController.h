#pragma once
// The game-controller framework stand-in. The framework is "loaded" by bundle path and its
// controller class looked up by name; the host has none, so the lookup fails unless a test
// installed a class with its controllers. Controllers connect and disconnect through the kit's
// calls below, which post "GCControllerDidConnectNotification" and
// "GCControllerDidDisconnectNotification" on the default centre; a profile's value-changed
// handler gets the element that changed (a direction pad or thumbstick as a whole). Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform/UIKit/Motion.h"

struct GCControllerElement
{
    float value = 0;
    bool pressed = false;
};

// A direction pad (or thumbstick) is itself the element its handler reports.
struct GCControllerDirectionPad : GCControllerElement
{
    GCControllerElement xAxis, yAxis, up, right, down, left;
};

struct GCGamepad
{
    GCControllerDirectionPad dpad;
    GCControllerElement buttonA, buttonB, buttonX, buttonY, leftShoulder, rightShoulder;
    std::function<void(GCControllerElement& element)> valueChangedHandler;
};

struct GCExtendedGamepad : GCGamepad
{
    GCControllerDirectionPad leftThumbstick, rightThumbstick;
    GCControllerElement leftTrigger, rightTrigger;
    // Profiles of newer controllers also have the thumbstick buttons.
    std::optional<GCControllerElement> leftThumbstickButton, rightThumbstickButton;

    bool RespondsToThumbstickButtons() const { return leftThumbstickButton.has_value() && rightThumbstickButton.has_value(); }
    // "leftThumbstickButton" and "rightThumbstickButton" by key; null for anything else.
    GCControllerElement* ValueForKey(const std::string& key);
};

struct GCMotion
{
    bool hasAttitudeAndRotationRate = true;
    CMVector gravity, userAcceleration, rotationRate;
    CMQuaternion attitude;
};

class GCController
{
public:
    std::string vendorName;
    bool attachedToDevice = false;
    std::optional<GCExtendedGamepad> extendedGamepad;
    std::optional<GCGamepad> gamepad;
    std::optional<GCMotion> motion;
    std::function<void(GCController& controller)> controllerPausedHandler;

    // The pause button: runs the paused handler.
    void PressPause()
    {
        if (controllerPausedHandler)
            controllerPausedHandler(*this);
    }
};

class GCControllerClass
{
public:
    std::vector<std::shared_ptr<GCController>> controllers;
};

// The class of the bundle at the path, by name; null when the bundle does not load or has no
// such class.
GCControllerClass* GCLoadControllerClass(const std::string& bundlePath, const std::string& className);
// Installs (or with null removes) the controller class the lookup finds (tests).
void GCInstallControllerClass(GCControllerClass* controllerClass);
// Adds the controller to the installed class and posts the connect notification; removes it and
// posts the disconnect notification. Nothing without an installed class.
void GCConnectController(const std::shared_ptr<GCController>& controller);
void GCDisconnectController(const GCController* controller);
// The element changed: the profile's value-changed handler is told.
void GCReportElementChanged(GCGamepad& profile, GCControllerElement& element);

inline constexpr const char* kGCControllerDidConnectNotification = "GCControllerDidConnectNotification";
inline constexpr const char* kGCControllerDidDisconnectNotification = "GCControllerDidDisconnectNotification";
