#pragma once
// The capture's view of the render manager's cameras: the screen cameras by instance ID, and the
// rendering of one display's cameras. Installed by the module's start-up. Main thread.
#include "Modules/ScreenCapture/CaptureScreenshot.h"

IScreenCaptureCameras& GetRenderManagerCaptureCameras();
