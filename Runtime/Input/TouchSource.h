#pragma once
// The touches of the frame as the legacy input path reads them. The touch pool of the platform
// input layer answers through an installed source; without one there are no touches.
#include <cstdint>
#include "Runtime/Math/Vector2.h"

// The fields of one touch record that the input manager reads.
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

    Vector2f position;
    int32_t tapCount;
    int32_t phase;
    int32_t type;
};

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
};

// Installs the source (null removes it); the source must outlive its installation.
void SetTouchSource(const ITouchSource* source);
int32_t GetActiveTouchCount();
int32_t GetTouchCount();
bool GetTouch(int32_t index, TouchRecord& touch);
