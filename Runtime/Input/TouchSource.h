#pragma once
// The touches of the frame as the legacy input path reads them. The touch pool of the platform
// input layer answers through an installed source; without one there are no touches.
#include <cstdint>
#include "Runtime/Math/Vector2.h"

// One touch of the frame, laid out exactly as the managed VuzadEngine.Touch value (68 bytes).
struct TouchRecord
{
    enum Phase : int32_t
    {
        kBegan = 0,
        kMoved = 1,
        kStationary = 2,
        kEnded = 3,
        kCanceled = 4,
    };
    // Touches of this type do not drive the mouse.
    static constexpr int32_t kIndirectType = 1;

    int32_t fingerId = 0;
    Vector2f position = Vector2f(0, 0);      // screen pixels, origin bottom left
    Vector2f rawPosition = Vector2f(0, 0);   // the location in the view, in points
    Vector2f positionDelta = Vector2f(0, 0); // screen pixels since the slot was last initialised
    float timeDelta = 0.0f;
    int32_t tapCount = 0;
    int32_t phase = kCanceled;
    int32_t type = 0;
    float pressure = 1.0f;
    float maximumPossiblePressure = 1.0f;
    float radius = 0.0f;
    float radiusVariance = 0.0f;
    float altitudeAngle = 0.0f;
    float azimuthAngle = 0.0f;
};
static_assert(sizeof(TouchRecord) == 68, "the managed Touch layout");

class ITouchSource
{
public:
    virtual ~ITouchSource() = default;
    // Touches in use that have neither ended nor been cancelled and are not indirect.
    virtual int32_t GetActiveTouchCount() const = 0;
    // Every touch of the frame.
    virtual int32_t GetTouchCount() const = 0;
    // Copies the record at the index; false at or above the count.
    virtual bool GetTouch(int32_t index, TouchRecord& touch) const = 0;
    // Frees every touch and empties the frame's touches (a scene load, the loss of focus).
    virtual void ResetTouches() = 0;
};

// Installs the source (null removes it); the source must outlive its installation.
void SetTouchSource(ITouchSource* source);
int32_t GetActiveTouchCount();
int32_t GetTouchCount();
bool GetTouch(int32_t index, TouchRecord& touch);
void ResetTouchInput();
