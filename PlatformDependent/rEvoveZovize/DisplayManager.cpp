// The display connections and their manager over the window kit's screens.
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/RenderPluginDelegate.h"
#include <GLES3/gl3.h>
#include <algorithm>
#include <cmath>
#include <mutex>
#include "Platform/EAGL/EAGL.h"
#include "Platform/Host/Host.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/HostScript.h"
#include "Platform/UIKit/Log.h"
#include "Platform/UIKit/Notification.h"
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/View.h"
#include "Platform/UIKit/Window.h"
#include "Modules/ScreenCapture/Public/CaptureScreenshot.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "PlatformDependent/rEvoveZovize/DisplayEngineSurfacesGLES.h"
#include "PlatformDependent/rEvoveZovize/DisplayEngineSurfacesMetal.h"
#include "PlatformDependent/rEvoveZovize/DeviceInformation.h"
#include "PlatformDependent/rEvoveZovize/DisplaySurfacesGLES.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/MetalHelper.h"
#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "PlatformDependent/rEvoveZovize/VuzadView.h"

namespace
{
// Never destroyed at exit: its connections hold GL contexts that outlive the static clean-ups.
DisplayManager* s_Instance = nullptr;
// A screenshot asked for, written at the main display's next present (the present may run on the
// render thread). Once the engine asks which frames the host takes, a screenshot is taken over by
// the next frame it asks about, and only that frame's present writes it: a present still in
// flight when the line comes is one of a frame that may not have been drawn.
std::mutex s_ScreenshotLock;
// The latest request; one made before a frame or a present picks it up replaces the one before.
std::string s_ScreenshotPath;
std::string s_FrameScreenshotPath;
bool s_FramesAsked = false;

void WritePendingScreenshot(VuzadDisplaySurfaceGLES& surface)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(s_ScreenshotLock);
        // Swapping with an empty string takes the request and clears it in one step under the
        // lock, so a single present writes it. The file itself is written after the lock is
        // released.
        path.swap(s_FramesAsked ? s_FrameScreenshotPath : s_ScreenshotPath);
    }
    if (path.empty())
        return;
    // The drawable is read back with the display's own context current; the guard restores the
    // previous one on return.
    ContextSwitchGuardGLES guard(surface.context);
    if (surface.context == nullptr || !surface.context->WriteDrawablePNG(path))
        NSLog("screenshot %s: the main display's frame could not be written", path.c_str());
}

bool IsGLES(int32_t api)
{
    return api == apiOpenGLES2 || api == apiOpenGLES3;
}

// The api field is the type tag of a record: both casts look at it before going down from the
// base, and give null for a null record or one of the other kind. It must therefore be set before
// a record is stored in a connection.
VuzadDisplaySurfaceGLES* AsGLES(VuzadDisplaySurfaceBase* surface)
{
    return surface != nullptr && IsGLES(surface->api) ? static_cast<VuzadDisplaySurfaceGLES*>(surface) : nullptr;
}

VuzadDisplaySurfaceMTL* AsMTL(VuzadDisplaySurfaceBase* surface)
{
    return surface != nullptr && surface->api == apiMetal ? static_cast<VuzadDisplaySurfaceMTL*>(surface) : nullptr;
}

// What a recreation has to build anew, from the record as it was and the parameters.
struct SurfaceChanges
{
    bool size = false;
    bool samples = false;
    bool targetSize = false;
    bool video = false;
    bool depth = false;
};

// Stores the parameters and the system size in the record and says what changed.
SurfaceChanges ApplySurfaceParams(VuzadDisplaySurfaceBase& surface, const RenderingSurfaceParams& params, uint32_t systemWidth, uint32_t systemHeight,
                                  bool multisampling)
{
    SurfaceChanges changes;
    // The comparisons run before the record is overwritten; after the stores below, old and new
    // would look the same.
    changes.size = systemWidth != surface.systemWidth || systemHeight != surface.systemHeight;
    // Without multisampling support the requested count is ignored and 0 is stored, so asking for
    // 4 samples again and again does not cause a rebuild.
    changes.samples = multisampling && surface.surfaceSamples != params.requestedSamples;
    // A requested size of zero or less means that the target follows the system size. With a
    // record at system 800 x 600 and target 400 x 300, a request of -1 x -1 reports a change. If
    // the target was already 800 x 600 and the system grows to 1024 x 768, this flag stays false
    // and only size is set, so callers rebuild the target on either flag.
    changes.targetSize = (params.requestedWidth > 0 && uint32_t(params.requestedWidth) != surface.targetWidth) ||
                         (params.requestedHeight > 0 && uint32_t(params.requestedHeight) != surface.targetHeight) ||
                         (params.requestedWidth <= 0 && surface.targetWidth != surface.systemWidth) ||
                         (params.requestedHeight <= 0 && surface.targetHeight != surface.systemHeight);
    changes.video = surface.usesVideoTextureCache != int32_t(params.usesVideoTextureCache);
    changes.depth = surface.noDepthStencil != int32_t(params.noDepthStencil) || surface.depthMemoryless != int32_t(params.requestedMemorylessDepth);

    surface.noDepthStencil = params.noDepthStencil;
    surface.systemWidth = systemWidth;
    surface.systemHeight = systemHeight;
    surface.targetWidth = params.requestedWidth > 0 ? uint32_t(params.requestedWidth) : systemWidth;
    surface.targetHeight = params.requestedHeight > 0 ? uint32_t(params.requestedHeight) : systemHeight;
    surface.surfaceSamples = multisampling ? params.requestedSamples : 0;
    surface.isSRGB = params.isSRGB;
    surface.wideGamut = params.wideGamut;
    surface.usesVideoTextureCache = params.usesVideoTextureCache;
    surface.depthMemoryless = params.requestedMemorylessDepth;
    return changes;
}

// The Metal record of a display: the layer on the shell's device, the display's two queues.
VuzadDisplaySurfaceMTL* CreateSurfaceMTL()
{
    MTLDevice* device = ShellMetalDevice();
    if (device == nullptr)
    {
        NSLog("DisplayConnection initRendering: no Metal device");
        return nullptr;
    }
    auto* surface = new VuzadDisplaySurfaceMTL();
    surface->api = apiMetal;
    // The record holds its own reference on the shell's device, given back at the end of
    // ReleaseSurfaceMTL.
    surface->device = MTLRetain(device);
    surface->layer = new CAMetalLayer();
    surface->commandQueue = device->newCommandQueue();
    surface->drawableCommandQueue = device->newCommandQueue();
    return surface;
}

// The Metal device the engine renders with, or null.
GfxDevice* CurrentMetalDevice()
{
    // The engine's device may not exist yet or may use another renderer; callers then leave the
    // engine surfaces alone.
    GfxDevice* device = GetRealGfxDevice();
    return device != nullptr && device->GetRenderer() == kGfxRendererMetal ? device : nullptr;
}

void ReleaseSurfaceMTL(VuzadDisplaySurfaceMTL* surface)
{
    // The engine surfaces refer to the display's textures, so they go first. The frame is then
    // ended and the buffers dropped, and the queues, layer and device they came from are released
    // last.
    if (GfxDevice* device = CurrentMetalDevice())
        DestroyEngineSurfacesMTL(*surface, *device);
    EndFrameRenderingMTL(*surface);
    DestroySystemBuffersMTL(*surface);
    DestroyTargetBuffersMTL(*surface);
    DestroyDepthBufferMTL(*surface);
    MTLRelease(surface->commandQueue);
    MTLRelease(surface->drawableCommandQueue);
    MTLRelease(surface->layer);
    MTLRelease(surface->device);
    delete surface;
}

// The surface of a screen's connection, made ready first; null for a nil or unknown screen.
const VuzadDisplaySurfaceBase* ReadySurface(UIScreen* screen)
{
    DisplayConnection* connection = screen != nullptr ? DisplayManager::Instance().Display(screen) : nullptr;
    if (connection == nullptr)
        return nullptr;
    // The surface is fetched after this call because making the display ready may be what creates
    // it.
    EnsureDisplayReady(*connection);
    return connection->GetSurface();
}

// A pixel count from a size in points, truncated (the record keeps unsigned sizes).
uint32_t Truncated(double value)
{
    // Converting a negative double to an unsigned integer is undefined in C++, so zero, negative
    // sizes and NaN all give 0. A size of 750.9 gives 750.
    return value > 0.0 ? uint32_t(value) : 0u;
}
}

DisplayConnection::DisplayConnection(UIScreen& screen)
    : m_Screen(&screen)
{
    // The native bounds serve as the size until a view is attached; from then on it comes from the
    // view's bounds and scale.
    const CGRect native = screen.GetNativeBounds();
    m_ScreenSize = CGSize{native.size.width, native.size.height};
}

DisplayConnection::~DisplayConnection()
{
    // The rendering surface goes before the view and the window it was made for.
    ReleaseSurface();
    m_View.reset();
    m_Window.reset();
}

// Frees the record by its kind and leaves the connection able to start again through
// InitRendering. A null record falls through to the plain delete, which does nothing.
void DisplayConnection::ReleaseSurface()
{
    VuzadDisplaySurfaceGLES* gles = AsGLES(m_Surface);
    if (gles != nullptr)
    {
        if (GfxDeviceGLES* device = CurrentGLESDevice())
            DestroyEngineSurfacesGLES(*gles, *device);
        {
            // The GL buffers are deleted with the display's context current. The inner block ends
            // the guard before that context is released below.
            ContextSwitchGuardGLES guard(gles->context);
            DestroySystemBuffersGLES(*gles);
            DestroyTargetBuffersGLES(*gles);
            DestroyDepthBufferGLES(*gles);
        }
        delete gles->layer;
        EAGLContext::Release(gles->context);
        delete gles;
    }
    else if (VuzadDisplaySurfaceMTL* mtl = AsMTL(m_Surface))
        ReleaseSurfaceMTL(mtl);
    else
        delete m_Surface;
    // InitRendering returns early on a non-null pointer, so without this reset a connection could
    // not get a new record.
    m_Surface = nullptr;
}

void DisplayConnection::CreateWithWindowAndView(std::shared_ptr<UIWindow> window, std::shared_ptr<UIView> view)
{
    m_Window = std::move(window);
    m_View = std::move(view);
    if (m_View == nullptr)
        return;
    const CGRect bounds = m_View->GetBounds();
    const double scale = m_View->GetContentScaleFactor();
    // Rounded to whole pixels: 333.6 points at scale 3 are 1000.8 and become 1001. RecreateSurface
    // later stores its own, unrounded product.
    m_ScreenSize = CGSize{std::round(scale * bounds.size.width), std::round(scale * bounds.size.height)};
}

// Builds a window and a view on a further screen. The main screen is refused because its window
// and view come from the shell through AttachMainDisplay.
void DisplayConnection::CreateView(bool useForRendering, bool show)
{
    if (m_Screen == &UIScreen::Main())
    {
        NSAssertionFailure("DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return;
    }
    // An existing view is kept, and a repeated call then ignores both flags.
    if (m_View != nullptr)
        return;
    const CGRect bounds = m_Screen->GetBounds();
    auto window = std::make_shared<UIWindow>(*m_Screen);
    window->SetFrame(bounds);
    std::shared_ptr<UIView> view = useForRendering ? std::make_shared<VuzadRenderingView>(bounds) : std::make_shared<UIView>(bounds);
    // The scale is set before CreateWithWindowAndView, which multiplies the bounds by it to get
    // the pixel size.
    view->SetContentScaleFactor(ScaleForScreen(*m_Screen));
    CreateWithWindowAndView(window, view);
    if (show)
    {
        window->AddSubview(view);
        window->SetWindowHidden(false);
    }
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (m_Window != nullptr)
        m_Window->SetWindowHidden(!show);
}

// Makes the record for the selected API without any buffers; those come from RecreateSurface.
// Calling it again is harmless while a record exists, and the record stays null when there is no
// Metal device or no rendering API.
void DisplayConnection::InitRendering()
{
    if (m_Surface != nullptr)
        return;
    const int32_t api = VuzadSelectedRenderingAPI();
    if (api == apiMetal)
    {
        m_Surface = CreateSurfaceMTL();
        return;
    }
    if (!IsGLES(api))
    {
        NSAssertionFailure("DisplayConnection initRendering needs a rendering API");
        return;
    }
    auto* surface = new VuzadDisplaySurfaceGLES();
    surface->layer = new CAEAGLLayer();
    // The context shares with the engine's main context or, before there is one, with the shell's,
    // so objects made in one can be used in the other.
    surface->context = CreateSharedContextGLES(GetMainGraphicsContext() != nullptr ? GetMainGraphicsContext() : ShellEAGLContext());
    surface->api = api;
    m_Surface = surface;
}

VuzadDisplaySurfaceGLES* DisplayConnection::GetSurfaceGLES() const
{
    // A null record passes this check and comes back as null; a Metal record is reported as a
    // misuse.
    if (m_Surface != nullptr && m_Surface->api == apiMetal)
    {
        NSAssertionFailure("_surface->api != apiMetal");
        return nullptr;
    }
    return static_cast<VuzadDisplaySurfaceGLES*>(m_Surface);
}

// Brings the buffers in line with the view's present size and the parameters, replacing just what
// changed. It creates the record on first use, sends Metal records to RecreateSurfaceMTL, and does
// nothing more for a GLES record without a view.
void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    InitRendering();
    if (VuzadDisplaySurfaceMTL* metal = AsMTL(m_Surface))
    {
        RecreateSurfaceMTL(*metal, params);
        return;
    }
    VuzadDisplaySurfaceGLES* surface = AsGLES(m_Surface);
    if (surface == nullptr || m_View == nullptr)
        return;
    // A render thread that owns the device presents from this record in the display's context: the
    // rebuild waits until it has handed the device over, so that neither thread takes the context
    // the other is using nor reads buffers the other is replacing.
    const ScopedContextOwnership ownership;
    const CGRect bounds = m_View->GetBounds();
    const float scale = float(m_View->GetContentScaleFactor());
    surface->layer->SetBounds(bounds.size.width, bounds.size.height);
    surface->layer->SetContentsScale(scale);
    m_ScreenSize = CGSize{bounds.size.width * scale, bounds.size.height * scale};
    const uint32_t systemWidth = Truncated(m_ScreenSize.width);
    const uint32_t systemHeight = Truncated(m_ScreenSize.height);
    // This overwrites the record's sizes and flags, so the decisions below rest on the returned
    // changes and not on the record.
    const SurfaceChanges changes = ApplySurfaceParams(*surface, params, systemWidth, systemHeight, IsMultisamplingSupportedGLES());
    const bool sizeChanged = changes.size, samplesChanged = changes.samples, targetSizeChanged = changes.targetSize;
    const bool videoChanged = changes.video, depthChanged = changes.depth;

    bool rebuilt = false;
    {
        ContextSwitchGuardGLES guard(surface->context);
        // The engine's surfaces name the buffers about to go: they go first.
        GfxDeviceGLES* device = CurrentGLESDevice();
        // A framebuffer name of 0 marks a record whose system buffers were never made, which
        // forces the first build even if no size differs.
        const bool system = sizeChanged || surface->systemFramebuffer == 0;
        const bool target = samplesChanged || videoChanged || sizeChanged || targetSizeChanged;
        // Depth has to match the target in size and sample count, so it is rebuilt for those
        // changes as well as for its own flags.
        const bool depth = depthChanged || samplesChanged || sizeChanged || targetSizeChanged;
        // The last term covers a graphics device that appeared after the buffers were made: they
        // are kept, and just the engine surfaces are still to be built.
        rebuilt = system || target || depth || (device != nullptr && surface->engineColorSurface == nullptr);
        if (rebuilt && device != nullptr)
            DestroyEngineSurfacesGLES(*surface, *device);
        if (system)
            CreateSystemBuffersGLES(*surface);
        if (target)
            CreateTargetBuffersGLES(*surface);
        if (depth)
            CreateDepthBufferGLES(*surface);
    }
    // The engine surfaces are built after the guard has put the previous context back, and from
    // the new buffers.
    if (GfxDeviceGLES* device = CurrentGLESDevice(); device != nullptr && rebuilt)
    {
        CreateEngineSurfacesGLES(*surface, *device);
        // The engine draws to the main display through its back buffer, which must be given the
        // new surfaces because the old ones were destroyed above.
        if (s_Instance != nullptr && s_Instance->GetMainDisplay() == this)
            EngineSetBackBufferGLES(*device, surface->engineColorSurface, surface->engineDepthSurface, ShellBackBufferID(*device));
    }
    EngineInvalidateDisplaySize(m_Screen);
}

// The Metal counterpart of the rebuild above: the same change flags decide which textures are made
// anew, but the engine surfaces are remade on each call.
void DisplayConnection::RecreateSurfaceMTL(VuzadDisplaySurfaceMTL& surface, const RenderingSurfaceParams& params)
{
    if (m_View == nullptr)
        return;
    const CGRect bounds = m_View->GetBounds();
    const double scale = m_View->GetContentScaleFactor();
    m_ScreenSize = CGSize{bounds.size.width * scale, bounds.size.height * scale};
    const SurfaceChanges changes =
        ApplySurfaceParams(surface, params, Truncated(m_ScreenSize.width), Truncated(m_ScreenSize.height), IsMultisamplingSupportedMTL());
    // Stored before the textures are created, so that creation can see it.
    surface.framebufferOnly = params.requestedFramebufferOnly;
    const bool hasWideColor = ShellDeviceHasWideColorMTL();
    // A null first proxy means that no system buffers exist yet.
    if (changes.size || surface.drawableProxyRT[0] == nullptr)
        CreateSystemBuffersMTL(surface, hasWideColor);
    if (changes.samples || changes.video || changes.size || changes.targetSize || surface.drawableProxyRT[0] == nullptr)
        CreateTargetBuffersMTL(surface, hasWideColor);
    // Depth is also made when it is wanted but missing, even if no parameter changed.
    if (changes.depth || changes.samples || changes.size || changes.targetSize || (surface.depthRB == nullptr && surface.noDepthStencil == 0))
        CreateDepthBufferMTL(surface);
    // Read again here because CreateSystemBuffersMTL may have replaced the proxy.
    surface.systemColorRB = surface.drawableProxyRT[0];
    // Without a Metal device in the engine the textures are kept alone, and a later recreation
    // adds the surfaces. CreateEngineSurfacesMTL destroys the previous set itself.
    if (GfxDevice* device = CurrentMetalDevice())
        CreateEngineSurfacesMTL(surface, *device);
    EngineInvalidateDisplaySize(m_Screen);
}

void DisplayConnection::Present()
{
    if (VuzadDisplaySurfaceGLES* surface = AsGLES(m_Surface))
    {
        // The render delegate is told between the preparation and the present, when the frame is
        // resolved but not yet handed over. The screenshot is written after the present, and just
        // for the main display.
        PreparePresentGLES(*surface);
        NotifyRenderDelegateFrameResolved();
        PresentGLES(*surface);
        if (s_Instance != nullptr && s_Instance->GetMainDisplay() == this)
            WritePendingScreenshot(*surface);
    }
    else if (VuzadDisplaySurfaceMTL* metal = AsMTL(m_Surface))
    {
        // The main display presents on the engine's current command buffer; further displays have
        // a path of their own that takes none.
        if (s_Instance != nullptr && s_Instance->GetMainDisplay() == this)
        {
            NotifyRenderDelegateFrameResolved();
            PresentMTL(*metal, VuzadCurrentMTLCommandBuffer(), DeviceInformation::GetSystemVersionNumber(), GetRequestedFrameRate());
        }
        else
            PresentFurtherDisplayMTL(*metal);
    }
    // A new resolution is applied here, after the present, so the frame just finished was drawn
    // and shown with one set of buffers.
    if (!m_NeedRecreateSurface || m_Surface == nullptr)
        return;
    RenderingSurfaceParams params;
    // Most settings are carried over from the record, so that a change of resolution does not look
    // like a change of samples or colour space.
    params.requestedSamples = m_Surface->surfaceSamples;
    params.requestedWidth = int32_t(m_RequestedRenderingSize.width);
    params.requestedHeight = int32_t(m_RequestedRenderingSize.height);
    params.isSRGB = m_Surface->isSRGB != 0;
    params.wideGamut = m_Surface->wideGamut != 0;
    params.noDepthStencil = m_Surface->noDepthStencil != 0;
    params.requestedFramebufferOnly = false;
    params.requestedMemorylessDepth = false;
    params.usesVideoTextureCache = m_Surface->cvTextureCache != nullptr;
    RecreateSurface(params);
    m_NeedRecreateSurface = false;
    // The size that came out replaces the one asked for: a request of 0 x 0 ends up as the system
    // size.
    m_RequestedRenderingSize = CGSize{double(m_Surface->targetWidth), double(m_Surface->targetHeight)};
}

// Records the size alone; the next Present rebuilds the buffers. Of several requests before that
// the last one counts, and a width or height of zero or less follows the system size.
void DisplayConnection::RequestRenderingResolution(CGSize size)
{
    m_RequestedRenderingSize = size;
    m_NeedRecreateSurface = true;
}

void DisplayManager::Initialize()
{
    // Instance creates the manager on first use, so an earlier call to it also makes this one fail
    // the assertion.
    if (s_Instance != nullptr)
    {
        NSAssertionFailure("[DisplayManager Initialize] called after creating handler");
        return;
    }
    s_Instance = new DisplayManager();
}

DisplayManager& DisplayManager::Instance()
{
    if (s_Instance == nullptr)
        s_Instance = new DisplayManager();
    return *s_Instance;
}

// Unlike Instance, this does not create the manager and may return null.
DisplayManager* DisplayManager::Existing()
{
    return s_Instance;
}

void DisplayManager::Destroy()
{
    delete s_Instance;
    s_Instance = nullptr;
    // The screenshots asked for go with the displays.
    std::lock_guard<std::mutex> lock(s_ScreenshotLock);
    s_ScreenshotPath.clear();
    s_FrameScreenshotPath.clear();
    // Until HostTakesMainDisplayFrame is called again, a present writes a requested screenshot
    // directly, as at the start.
    s_FramesAsked = false;
}

DisplayManager::DisplayManager()
{
    NotificationCenter& center = NotificationCenter::Default();
    // The screen notifications carry the UIScreen as their object.
    m_ConnectObserver = center.AddObserver(UIScreenDidConnectNotification, nullptr, [this](const Notification& notification) {
        if (notification.object != nullptr)
            ScreenDidConnect(*const_cast<UIScreen*>(static_cast<const UIScreen*>(notification.object)));
    });
    m_DisconnectObserver = center.AddObserver(UIScreenDidDisconnectNotification, nullptr, [this](const Notification& notification) {
        if (notification.object != nullptr)
            ScreenDidDisconnect(*const_cast<UIScreen*>(static_cast<const UIScreen*>(notification.object)));
    });
    // The connection has to be registered before the lookup below can find it. Calling Instance
    // from this constructor would start a second manager, since s_Instance is assigned only after
    // it returns.
    RegisterScreen(UIScreen::Main());
    m_MainDisplay = Display(&UIScreen::Main());
}

DisplayManager::~DisplayManager()
{
    NotificationCenter::Default().RemoveObserver(m_ConnectObserver);
    NotificationCenter::Default().RemoveObserver(m_DisconnectObserver);
}

DisplayConnection* DisplayManager::Display(const UIScreen* screen) const
{
    for (const auto& [key, connection] : m_Connections)
        if (key == screen)
            return connection.get();
    return nullptr;
}

// Gives a screen a fresh connection. A screen that is already known keeps its place in the list
// but loses its old connection, along with the surface, view and window that one held.
void DisplayManager::RegisterScreen(UIScreen& screen)
{
    auto connection = std::make_unique<DisplayConnection>(screen);
    for (auto& [key, existing] : m_Connections)
        if (key == &screen)
        {
            // The main pointer is moved over first: the assignment below destroys the old
            // connection and would leave it dangling.
            if (m_MainDisplay == existing.get())
                m_MainDisplay = connection.get();
            existing = std::move(connection);
            return;
        }
    m_Connections.emplace_back(&screen, std::move(connection));
}

void DisplayManager::UpdateDisplayListCacheInVuzad()
{
    // The engine's table has room for eight screens; further ones are left out.
    const void* screens[kEngineMaxDisplays] = {};
    int count = 0;
    // The main display goes into slot 0, which VuzadMainDisplayIndex relies on. With the main
    // screen registered first and then A and B, the table reads main, A, B.
    if (m_MainDisplay != nullptr)
        screens[count++] = &m_MainDisplay->GetScreen();
    for (const auto& [key, connection] : m_Connections)
        if (connection.get() != m_MainDisplay && count < kEngineMaxDisplays)
            screens[count++] = key;
    EngineUpdateDisplayList(screens, count);
}

// Connections without a record are skipped, so a screen that was registered but never rendered to
// takes no part in frames. The block runs while the list is being walked and must not add or
// remove displays.
void DisplayManager::EnumerateDisplays(const std::function<void(DisplayConnection&)>& block) const
{
    for (const auto& [key, connection] : m_Connections)
        if (connection->GetSurface() != nullptr)
            block(*connection);
}

void DisplayManager::EnumerateNonMainDisplays(const std::function<void(DisplayConnection&)>& block) const
{
    EnumerateDisplays([&](DisplayConnection& connection) {
        if (&connection != m_MainDisplay)
            block(connection);
    });
}

void DisplayManager::StartFrameRendering()
{
    EnumerateDisplays([](DisplayConnection& connection) {
        if (VuzadDisplaySurfaceGLES* surface = AsGLES(connection.GetSurface()))
            StartFrameRenderingGLES(*surface);
        else if (VuzadDisplaySurfaceMTL* metal = AsMTL(connection.GetSurface()))
            StartFrameRenderingMTL(*metal);
    });
}

void DisplayManager::EndFrameRendering()
{
    EnumerateDisplays([](DisplayConnection& connection) {
        if (VuzadDisplaySurfaceGLES* surface = AsGLES(connection.GetSurface()))
            EndFrameRenderingGLES(*surface);
        else if (VuzadDisplaySurfaceMTL* metal = AsMTL(connection.GetSurface()))
            EndFrameRenderingMTL(*metal);
    });
}

void DisplayManager::Present()
{
    EnumerateDisplays([](DisplayConnection& connection) { connection.Present(); });
}

// Goes through RegisterScreen, so a screen that connects again starts with an empty connection;
// the engine's table is refreshed afterwards.
void DisplayManager::ScreenDidConnect(UIScreen& screen)
{
    RegisterScreen(screen);
    UpdateDisplayListCacheInVuzad();
}

void DisplayManager::ScreenDidDisconnect(UIScreen& screen)
{
    // The main screen never goes.
    if (m_MainDisplay != nullptr && &screen == &m_MainDisplay->GetScreen())
        return;
    const auto found = std::find_if(m_Connections.begin(), m_Connections.end(), [&](const auto& entry) { return entry.first == &screen; });
    if (found != m_Connections.end())
    {
        if (VuzadDisplaySurfaceGLES* surface = AsGLES(found->second->GetSurface()))
        {
            // Outstanding work on the display's buffers ends before they go.
            ContextSwitchGuardGLES guard(surface->context);
            glFinish();
        }
        // Erasing the entry destroys the connection, and its destructor frees the surface, view
        // and window. Pointers to it obtained from Display end here.
        m_Connections.erase(found);
    }
    UpdateDisplayListCacheInVuzad();
}

void EnsureDisplayReady(DisplayConnection& connection)
{
    // RecreateSurface builds no buffers without a view, so the view comes first.
    if (connection.GetView() == nullptr)
        connection.CreateView(true);
    // A GLES display that already has its system framebuffer is left alone, which keeps any
    // rendering size set for it.
    const VuzadDisplaySurfaceGLES* surface = AsGLES(connection.GetSurface());
    if (surface != nullptr && surface->systemFramebuffer != 0)
        return;
    RenderingSurfaceParams params = WantedRenderingSurfaceParams();
    // -1 is not a positive size, so the target takes the system size.
    params.requestedWidth = -1;
    params.requestedHeight = -1;
    params.wideGamut = false;
    params.usesVideoTextureCache = false;
    // The guards of the surface code put the engine's context back as it was.
    connection.RecreateSurface(params);
}

// Hands the shell's window and view to the main connection, which then shares ownership. Both must
// already be held by a shared_ptr, because shared_from_this throws otherwise. Any null leaves the
// connection as it was.
void AttachMainDisplay(UIWindow* window, UIView* view)
{
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    if (main == nullptr || window == nullptr || view == nullptr)
        return;
    main->CreateWithWindowAndView(std::static_pointer_cast<UIWindow>(window->shared_from_this()), view->shared_from_this());
}

void RefreshDisplaysForEngine()
{
    // The extension flags, asked on the shell's own context (no thread holds it).
    const int32_t api = VuzadSelectedRenderingAPI();
    // The shell's context is preferred, and the engine's main one serves when there is none. Metal
    // needs no such step.
    if (IsGLES(api))
        InitRenderingGLES(api, ShellEAGLContext() != nullptr ? ShellEAGLContext() : GetMainGraphicsContext());
    // The handle is one of the UIScreen pointers passed on by UpdateDisplayListCacheInVuzad, which
    // is why it can be cast back.
    SetEngineDisplaySizeQuery([](const void* handle, int32_t* width, int32_t* height) {
        // The zeros matter: the query leaves its outputs untouched for a screen without a surface,
        // and the engine then sees 0 x 0.
        int w = 0, h = 0;
        VuzadDisplayRenderingResolution(const_cast<UIScreen*>(static_cast<const UIScreen*>(handle)), &w, &h);
        *width = w;
        *height = h;
    });
    DisplayManager::Instance().UpdateDisplayListCacheInVuzad();
}

void RegisterDisplayScriptLines()
{
    // The first function accepts a line with exactly one non-empty argument, so the second can
    // read arguments[0] without a check.
    RegisterHostScriptLineKind("screenshot",
                               {[](const std::vector<std::string>& arguments) { return arguments.size() == 1 && !arguments[0].empty(); },
                                [](const HostScriptLine& line) { RequestMainDisplayScreenshot(line.arguments[0]); }});
}

void RequestMainDisplayScreenshot(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_ScreenshotLock);
    // This does not touch a path already taken over by a frame, so that screenshot is still
    // written.
    s_ScreenshotPath = path;
}

// Says whether something on the host will use the main display's next frame, and ties a waiting
// screenshot to that frame.
bool HostTakesMainDisplayFrame()
{
    bool screenshot = false;
    {
        std::lock_guard<std::mutex> lock(s_ScreenshotLock);
        s_FramesAsked = true;
        // A screenshot taken over by a frame whose present has not run yet keeps its frame.
        if (s_FrameScreenshotPath.empty())
            s_FrameScreenshotPath.swap(s_ScreenshotPath);
        screenshot = !s_FrameScreenshotPath.empty();
    }
    // The remaining reasons do not touch the screenshot state and are looked up outside the lock.
    const HostOptions& options = GetHostOptions();
    const char* dump = options.GetValue("host-dump");
    ICaptureScreenshot* capture = GetICaptureScreenshot();
    return screenshot || HostIsWindowHost() || (dump != nullptr && *dump != '\0') || (capture != nullptr && capture->IsCapturePending());
}

size_t VuzadDisplayCount()
{
    return DisplayManager::Instance().GetDisplayCount();
}

int VuzadMainDisplayIndex()
{
    return 0;
}

// Both resolution queries write their outputs only if the screen has a surface, so the caller sets
// them beforehand. Asking may create the view and buffers of a further display.
void VuzadDisplaySystemResolution(UIScreen* screen, int* width, int* height)
{
    if (const VuzadDisplaySurfaceBase* surface = ReadySurface(screen))
    {
        *width = int(surface->systemWidth);
        *height = int(surface->systemHeight);
    }
}

// Gives the size the engine renders at, which differs from the system size once a resolution has
// been requested.
void VuzadDisplayRenderingResolution(UIScreen* screen, int* width, int* height)
{
    if (const VuzadDisplaySurfaceBase* surface = ReadySurface(screen))
    {
        *width = int(surface->targetWidth);
        *height = int(surface->targetHeight);
    }
}

void VuzadStartFrameRendering()
{
    DisplayManager::Instance().StartFrameRendering();
}

// Null when the main display has no record yet or renders with Metal.
EAGLContext* VuzadMainScreenContextGLES()
{
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    const VuzadDisplaySurfaceGLES* surface = main != nullptr ? AsGLES(main->GetSurface()) : nullptr;
    return surface != nullptr ? surface->context : nullptr;
}

int VuzadMaxFramesPerSecond()
{
    return UIScreen::Main().GetMaximumFramesPerSecond();
}

void VuzadSetScreenBrightness(float brightness)
{
    // Values outside the range are pulled to its ends: 1.5 is set as 1.0 and -0.2 as 0.0.
    UIScreen::Main().SetBrightness(std::clamp(brightness, 0.0f, 1.0f));
}

float VuzadGetScreenBrightness()
{
    return UIScreen::Main().GetBrightness();
}
