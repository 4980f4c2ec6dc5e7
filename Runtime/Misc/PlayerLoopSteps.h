#pragma once
// The player's own step functions of the default loop, the render step and the wrappers of the
// frame hooks. Every step checks that the service it calls exists and does nothing otherwise, so
// a frame without a graphics device or managers runs all 110 steps. Main thread.

// Stores the player's step functions and the scripts' before-render hook into the callbacks;
// once per engine start.
void InstallPlayerLoopCallbacks();

// The render manager's batch-mode update, which the batch-mode step calls in place of the render
// step when the process was started with "batchmode"; installed by the camera module, null
// (nothing to update) until then.
void SetRenderManagerBatchModeUpdate(void (*update)());
// The splash screen's overlay, drawn over the main display after its cameras and GUI by the render
// step; installed by the shell, null (nothing drawn) until then.
void SetSplashScreenOverlay(void (*overlay)());

// Whether the host shows or takes the frame about to be drawn (a window shows it, a frame dump or
// a screenshot the host asked for takes it); installed by the shell, null (every frame is shown)
// until then.
void SetHostTakesFrameQuery(bool (*takesFrame)());

// Draws every display; with present also ends the device frame and presents it. A frame that the
// host neither shows nor takes, and that no end-of-frame call waits for (those may read the back
// buffer), is not rasterised into the back buffer: its culling, batching, render textures and
// every state change still run.
void PlayerRender(bool present);
// The end-of-frame delayed calls, then (from the step) the XR end-of-frame hook.
void PlayerEndOfFrame(bool fromStep);

// The frame hooks for the screen capture: each runs only when filled.
void InvokeCanvasUpdateHooks();
void InvokeCanvasGeometryHooks();
void InvokeDisplayOverlayHook(int displayIndex);
void InvokeDisplayGUIHook(int displayIndex);
