#pragma once
// What renderers need of the player above them: the time manager's current time, frame time and frame count,
// and delayed destruction. The player installs the table at start-up and removes it at shutdown; tests
// install their own clock. Without a table the time is 0 and nothing is destroyed.
#include <cstdint>

class Object;

struct RendererPlayerServices
{
    // The time manager's current time in seconds.
    double (*getCurrentTime)();
    // Destroys the object once the delay in seconds has passed (a negative delay is already due).
    void (*destroyObjectDelayed)(Object* object, float seconds);
    // The time manager's scaled frame time in seconds.
    float (*getDeltaTime)();
    // The time manager's frame count.
    int32_t (*getFrameCount)();
};

// Null removes the table. The table must outlive its installation.
void SetRendererPlayerServices(const RendererPlayerServices* services);
double GetRendererCurrentTime();
// 0 without a table or a frame-time entry.
float GetRendererDeltaTime();
// 0 without a table or a frame-count entry.
int32_t GetRendererFrameCount();
// Whether a table with a frame-time entry is installed (the time manager's frame time exists).
bool HasRendererDeltaTime();
void DestroyRendererObjectDelayed(Object* object, float seconds);
