/*
 * Forwards time, frame and destruction requests to the installed function table and falls back to
 * zero or no action without one; the current-time and destruction entries must be filled in, while
 * the other two may be null.
 */
#include "Runtime/Graphics/RendererPlayerServices.h"

namespace
{
const RendererPlayerServices* s_Services = nullptr;
}

void SetRendererPlayerServices(const RendererPlayerServices* services)
{
    s_Services = services;
}

double GetRendererCurrentTime()
{
    return s_Services != nullptr ? s_Services->getCurrentTime() : 0.0;
}

float GetRendererDeltaTime()
{
    return s_Services != nullptr && s_Services->getDeltaTime != nullptr ? s_Services->getDeltaTime() : 0.0f;
}

int32_t GetRendererFrameCount()
{
    return s_Services != nullptr && s_Services->getFrameCount != nullptr ? s_Services->getFrameCount() : 0;
}

// Lets callers tell an absent frame time from a real one of 0.
bool HasRendererDeltaTime()
{
    return s_Services != nullptr && s_Services->getDeltaTime != nullptr;
}

void DestroyRendererObjectDelayed(Object* object, float seconds)
{
    if (s_Services != nullptr)
        s_Services->destroyObjectDelayed(object, seconds);
}
