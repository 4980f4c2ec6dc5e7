#pragma once
// The engine side of touch input for the legacy input API: a fixed pool of 128 touch slots that
// turns the stream of the shell's touch phases into one phase per touch per frame, and a snapshot
// published once per frame that Input.touchCount and Input.GetTouch read. Also the input start-up
// and shutdown, the screen conversion of view points, the latest accelerometer sample, and touches
// queued as mouse events for the immediate-mode GUI when the legacy touch path is off. Main thread
// (the accelerometer sample takes the input mutex).
#include <cstdint>
#include "Platform/UIKit/Touch.h"
#include "Runtime/Input/TouchSource.h"
#include "Runtime/Math/Vector3.h"

inline constexpr int32_t kTouchSlotCount = 128;

// The shell's four touch callbacks; they differ in nothing else.
void InputSendTouchesBegan(const UITouchSet& touches, const UIEvent& event);
void InputSendTouchesMoved(const UITouchSet& touches, const UIEvent& event);
void InputSendTouchesEnded(const UITouchSet& touches, const UIEvent& event);
void InputSendTouchesCancelled(const UITouchSet& touches, const UIEvent& event);

// Mode 0: the view's touches are ignored; mode 1: they are measured in the main view; any other
// mode only forgets the view.
void SetTouchViewMode(const UIView* view, int32_t mode);
void SetPreciseStylusLocations(bool enabled);
void SetAccelerationSample(float x, float y, float z, double timestamp);

// The frame counter back to 1, every slot freed, the acceleration cleared.
void ResetInput();
// Once per frame: phases settled, the snapshot published, ended slots freed.
void UpdateTouches();
// At engine start with graphics: the legacy touch path follows the player settings.
void InitializeInput();
void ShutdownInput();

// The snapshot is read through the touch source it installs while the legacy touch path is on
// (GetTouchCount, GetTouch and GetActiveTouchCount of the input layer).
Vector3f GetAcceleration();

bool IsForceTouchAvailable();
bool IsPencilSupported();
bool IsPressureSupported();
bool IsMultiTouchEnabled();

// A point of the view in screen pixels, origin bottom left.
Vector2f ViewPointToScreen(CGPoint point, const UIView& view);
