#pragma once
// The application controller's rendering part: the rendering-API choice made before any view
// exists, the display link that starts every engine frame, its rate from the application's
// target frame rate, the per-frame work (orientation requests, surface check, keyboard, screen
// updates, then input and the engine frame unless paused), the pending-input pump after a frame,
// and the graphics device's callbacks (device created, frame to present). Main thread.
#include <cstdint>
#include <functional>
#include <memory>

class Bundle;
class CADisplayLink;
class EAGLContext;
class MTLDevice;
struct RenderingSurfaceParams;

// The engine entry points and shell services the frame driver, the rendering view and the view
// controllers call: the engine's own unless others are installed (tests install fakes); a
// missing one does nothing and answers 0, false or none.
struct ShellEngineEntries
{
    // EngineGetGraphicsAPIs: the allowed rendering APIs in preference order, at most max.
    std::function<int32_t(int32_t max, int32_t* apis)> getGraphicsAPIs;
    std::function<bool()> isPaused;
    std::function<void()> applyScreenUpdates;
    std::function<void()> processInput;
    std::function<void()> frameEntry;
    std::function<void()> finishRendering;
    // The size, safe area and cut-outs of the rendering view, in pixels.
    std::function<int32_t(uint32_t width, uint32_t height, int32_t orientation)> setSystemSize;
    std::function<void(float x, float y, float width, float height)> setSafeArea;
    std::function<void(const float* x, const float* y, const float* width, const float* height, int32_t count)> setCutouts;
    std::function<void(int32_t& width, int32_t& height)> getRenderingSize;
    // The fixed-DPI content scale of the main screen; 0 or less when none is asked.
    std::function<float()> targetContentScale;
    // The screen manager's orientation state.
    std::function<bool(int32_t orientation)> isAutorotationAllowed;
    std::function<bool()> orientationRequested;
    std::function<bool()> autorotationOn;
    std::function<bool()> autorotationMaskChanged;
    std::function<int32_t()> requestedOrientation;
    std::function<void()> clearOrientationRequest;
    // The main display's surface: made anew for the parameters (the display manager), then its
    // colour and depth surfaces made the engine's back buffer.
    std::function<void(const RenderingSurfaceParams& params)> recreateMainDisplaySurface;
    std::function<void()> setBackbufferSurfaces;
    // Presents the frame on the displays.
    std::function<void()> present;
    // Blocks until every present the engine has handed to the render thread has been carried out.
    std::function<void()> waitForPresents;
    // The on-screen keyboard's per-frame step.
    std::function<void()> processKeyboard;
    // Whether the application resigned active and has not become active again.
    std::function<bool()> didResignActive;
};

void SetShellEngineEntries(const ShellEngineEntries& entries);
const ShellEngineEntries& GetShellEngineEntries();

// The application controller's one call at launch: installs the entries and makes the frame
// driver hear the graphics device's creation and every change of the scripts' target frame rate.
void InstallFrameDriver(const ShellEngineEntries& entries);

// The entries over the engine's entry points and this platform's screen manager.
ShellEngineEntries EngineEntriesForShell();
// The application controller's launch steps of the frame driver and the views. At finished
// launching: the entries installed, the rendering API chosen, the layer class set, the window,
// the rendering view and the root controller made and shown.
void FrameDriverDidFinishLaunching();
// In the engine's start, after the first scene was asked for: the game view with its first
// frames, then the display link (each tick ends with the host's per-tick duties).
void FrameDriverStartFrames();

// The frame rate the link is paced to when no rate is given: the scripts' target frame rate when
// it is 1 or more, else 30.
int32_t GetRequestedFrameRate();

// The rendering API numbers.
enum : int32_t
{
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// selectRenderingAPI: the first allowed API that works here (OpenGL ES: a context for it can be
// made; Metal: the framework bundle exists and gives a device, else the bundle is unloaded
// again). Once; a second call is an assertion failure and changes nothing.
void SelectRenderingAPI();
// renderingAPI: the chosen API; before the choice an assertion failure and 0.
int32_t RenderingAPI();
// The objects the choice kept: the Metal framework bundle, the Metal device, the GL context.
std::shared_ptr<Bundle> ShellMetalBundle();
MTLDevice* ShellMetalDevice();
EAGLContext* ShellEAGLContext();

// createDisplayLink: the link with the target rate from the scripts, on the main run loop.
void CreateDisplayLink();
void DestroyDisplayLink();
CADisplayLink* GetDisplayLink();
// callbackFramerateChange: the link's rate for fps (0 or less: the requested frame rate), at most
// the screen's maximum; input is pumped after each frame when fps reaches the maximum on a
// machine with more than one processor.
void CallbackFramerateChange(int32_t fps);
bool PumpsInputEachFrame();

// repaintDisplayLink: the link's tick. Pauses the link; unless the application resigned active,
// runs Repaint and ProcessTouchEvents; resumes the link.
void RepaintDisplayLink();
// repaint: orientation requests, the rendering surface and the keyboard, the screen updates,
// then, unless the engine is paused, one shell frame.
void Repaint();
// The shell frame: input, then the engine frame, with the main display's context current. On the
// virtual clock the frame's presents have reached the displays when it returns, so that the
// render thread's pace cannot change what a run shows.
void RunShellFrame();
// processTouchEvents: when pumping, handles the input already pending, without waiting.
void ProcessTouchEvents();

// callbackGfxInited: the graphics device exists; surfaces may be made from now on.
void CallbackGfxInitedByDevice();
// callbackPresent: presents unless presents are skipped or the application resigned active. A
// present is skipped when it was handed to the device while presents were skipped, however late
// the render thread carries it out.
void CallbackPresent();

// The rendering state the view handling shares.
bool IsRenderingInited();
bool IsEngineStarted();
void SetEngineStarted(bool started);
bool IsSkippingPresent();
void SetSkipPresent(bool skip);

// Runs at the end of every display-link tick: the host's per-tick duties (the script's
// frame lines, the frame limit), installed by the application controller.
void SetDisplayLinkTickObserver(std::function<void(int64_t tick)> observer);

// The plain entries the engine and the graphics backends call.
void AppControllerGfxInited();
void AppControllerPresent(const void* frameStats);
void AppControllerFramerateChange(int32_t fps);

// Back to before the launch: the engine's entries, no API, no link, nothing kept (tests).
void ResetFrameDriver();
