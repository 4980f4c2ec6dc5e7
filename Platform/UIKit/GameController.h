#pragma once
// The game-controller framework stand-in. The framework is "loaded" by bundle path and its
// controller class looked up by name; the host has none, so the lookup fails unless a test
// installed a class with its controllers. Main thread.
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

struct GCControllerDirectionPad
{
    GCControllerElement xAxis, yAxis, up, right, down, left;
};

struct GCGamepad
{
    GCControllerDirectionPad dpad;
    GCControllerElement buttonA, buttonB, buttonX, buttonY, leftShoulder, rightShoulder;
};

struct GCExtendedGamepad : GCGamepad
{
    GCControllerDirectionPad leftThumbstick, rightThumbstick;
    GCControllerElement leftTrigger, rightTrigger;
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
