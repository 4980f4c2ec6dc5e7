#pragma once
// The script-callable calls of the Camera class and its raycast helper: settings, viewport and
// pixel rectangles, conversions and rays, the render manager's camera list and the main camera,
// each forwarded to the camera. Main thread.

// Hands the camera's internal calls over by name.
void AddCameraBindings();
