#pragma once
// The graphics device set up to draw in pixels over one display of the screen manager (the
// splash screen draws this way). Main thread.
#include <cstdint>

// The screen manager's rect of the display, rounded to whole pixels, becomes the current device's
// viewport, and a pixel projection of the rect its projection with the view reset. False, with
// the device left as it was, without a device or a screen manager or when the display has no
// size (a display that is not connected).
bool SetScreenViewportAndOrtho(int32_t displayIndex);
