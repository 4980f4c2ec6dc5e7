#pragma once
// The screen-capture module's interface, which the platform layer's present path and the player
// loop call: a pending file capture is taken when a frame is ready to be presented.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

class ICaptureScreenshot
{
public:
    virtual ~ICaptureScreenshot() = default;
    virtual bool IsCapturePending() = 0;
    virtual void PerformPendingCapture() = 0;
};

// Records a file capture (PNG, no alpha) for the next frame end; a later request replaces an
// earlier one that was not taken yet.
void RequestScreenshotFile(core::string_ref path, int32_t superSize, int32_t stereoMode);
