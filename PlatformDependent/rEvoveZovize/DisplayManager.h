#pragma once
// The displays: one connection per screen the device reports, owning that screen's window, view
// and rendering surface, and the manager that keeps them, follows screens coming and going, tells
// the engine which screens exist (main screen first, at most eight) and fans the per-frame
// rendering calls out to every connection with a surface. Main thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Platform/UIKit/ViewGeometry.h"
#include "PlatformDependent/rEvoveZovize/DisplaySurfaces.h"

// The screen notifications the manager follows (object: the UIScreen).
inline constexpr char UIScreenDidConnectNotification[] = "UIScreenDidConnectNotification";
inline constexpr char UIScreenDidDisconnectNotification[] = "UIScreenDidDisconnectNotification";

class UIScreen;
struct VuzadDisplaySurfaceMTL;
class UIView;
class UIWindow;
struct RenderingSurfaceParams;

class DisplayConnection
{
public:
    // init: the screen's mode size, no rendering size asked for (-1, -1).
    explicit DisplayConnection(UIScreen& screen);
    // Releases the surface (its buffers and engine surfaces), then the view and the window.
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // createWithWindow:andView: (the main screen): keeps both; the screen size becomes the
    // view's bounds times its scale, rounded half away from zero.
    void CreateWithWindowAndView(std::shared_ptr<UIWindow> window, std::shared_ptr<UIView> view);
    // createView:showRightAway: for screens other than the main one (there an assertion
    // failure); nothing when a view exists.
    void CreateView(bool useForRendering, bool show = true);
    void ShouldShowWindow(bool show);
    // The surface record of the selected API, made once.
    void InitRendering();
    // Builds what the parameters and the view's size need anew, then has the engine read the
    // display's sizes again.
    void RecreateSurface(const RenderingSurfaceParams& params);
    // Presents the frame, then applies a rendering resolution asked for since the last one.
    void Present();
    // Takes effect at the end of the next present; sizes of 0 or less mean the system size.
    void RequestRenderingResolution(CGSize size);

    UIScreen& GetScreen() const { return *m_Screen; }
    UIWindow* GetWindow() const { return m_Window.get(); }
    UIView* GetView() const { return m_View.get(); }
    CGSize GetScreenSize() const { return m_ScreenSize; }
    CGSize GetRequestedRenderingSize() const { return m_RequestedRenderingSize; }
    VuzadDisplaySurfaceBase* GetSurface() const { return m_Surface; }
    // The OpenGL ES record (an assertion failure and null for a Metal one).
    VuzadDisplaySurfaceGLES* GetSurfaceGLES() const;

private:
    void ReleaseSurface();
    void RecreateSurfaceMTL(VuzadDisplaySurfaceMTL& surface, const RenderingSurfaceParams& params);

    bool m_NeedRecreateSurface = false;
    CGSize m_RequestedRenderingSize{-1.0, -1.0};
    UIScreen* m_Screen;
    std::shared_ptr<UIWindow> m_Window;
    std::shared_ptr<UIView> m_View;
    CGSize m_ScreenSize;
    VuzadDisplaySurfaceBase* m_Surface = nullptr;
};

class DisplayManager
{
public:
    // Makes the instance; a second call is an assertion failure and keeps the first one.
    static void Initialize();
    // The instance, made first when missing.
    static DisplayManager& Instance();
    // The instance, or null when none was made.
    static DisplayManager* Existing();
    // Drops the instance and its connections (shutdown, tests).
    static void Destroy();

    DisplayManager();
    ~DisplayManager();
    DisplayManager(const DisplayManager&) = delete;
    DisplayManager& operator=(const DisplayManager&) = delete;

    size_t GetDisplayCount() const { return m_Connections.size(); }
    // A screen's connection, or null.
    DisplayConnection* Display(const UIScreen* screen) const;
    bool DisplayAvailable(const UIScreen* screen) const { return Display(screen) != nullptr; }
    DisplayConnection* GetMainDisplay() const { return m_MainDisplay; }

    // A new connection for the screen (replacing one it had).
    void RegisterScreen(UIScreen& screen);
    // The engine's display table: the main screen, then the others in registration order; only
    // the first eight are handed over.
    void UpdateDisplayListCacheInVuzad();
    // The connections with a surface (all, or all but the main one).
    void EnumerateDisplays(const std::function<void(DisplayConnection&)>& block) const;
    void EnumerateNonMainDisplays(const std::function<void(DisplayConnection&)>& block) const;
    void StartFrameRendering();
    void EndFrameRendering();
    void Present();

    // The screen notifications' handlers.
    void ScreenDidConnect(UIScreen& screen);
    void ScreenDidDisconnect(UIScreen& screen);

private:
    std::vector<std::pair<UIScreen*, std::unique_ptr<DisplayConnection>>> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
    uint64_t m_ConnectObserver = 0;
    uint64_t m_DisconnectObserver = 0;
};

// Makes the view when missing and recreates the surface from the engine's settings unless one is
// set up; the context current before stays current.
void EnsureDisplayReady(DisplayConnection& connection);

// The application controller's hook-ups: the main display takes the launch window and rendering
// view; at the start of graphics the OpenGL ES extension flags are set, the engine's display table
// is filled and its sizes are asked of the displays.
void AttachMainDisplay(UIWindow* window, UIView* view);
void RefreshDisplaysForEngine();

// The host-script line "screenshot PATH" (registered before the script is scheduled): the frame
// the main display presents next is written as a PNG file; a failed write is logged.
void RegisterDisplayScriptLines();
void RequestMainDisplayScreenshot(const std::string& path);
// The engine's question before it draws a frame, asked when "--host-draw-taken-only" is given:
// whether the host shows or takes it. A window shows every frame and a frame dump takes every one;
// headless, a frame is taken when a screenshot was asked for (the frame takes it over, its present
// writes it) or a file capture is pending.
bool HostTakesMainDisplayFrame();

// The plain entries the engine calls.
size_t VuzadDisplayCount();
int VuzadMainDisplayIndex();
void VuzadDisplaySystemResolution(UIScreen* screen, int* width, int* height);
void VuzadDisplayRenderingResolution(UIScreen* screen, int* width, int* height);
void VuzadStartFrameRendering();
EAGLContext* VuzadMainScreenContextGLES();
int VuzadMaxFramesPerSecond();
void VuzadSetScreenBrightness(float brightness);
float VuzadGetScreenBrightness();
