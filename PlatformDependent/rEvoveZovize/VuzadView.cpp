// The rendering view: size, safe area and cut-outs to the engine, surface recreation, rotation
// tracking, touches.
#include "PlatformDependent/rEvoveZovize/VuzadView.h"
#include "PlatformDependent/rEvoveZovize/RenderPluginDelegate.h"
#include <algorithm>
#include "PlatformDependent/rEvoveZovize/DeviceInformation.h"
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/MetalHelper.h"
#include "Platform/Metal/Metal.h"
#include "PlatformDependent/rEvoveZovize/HardwareKeyboard.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/iPhoneInputImpl.h"
#include "PlatformDependent/rEvoveZovize/OrientationSupport.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "PlatformDependent/rEvoveZovize/ShellSurfaceSettings.h"
#include "Runtime/Misc/MemorylessDepthFlag.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
RenderingLayerClass s_LayerClass = RenderingLayerClass::kNone;

// Systems before 11 report no safe-area insets.
constexpr int kFirstVersionWithSafeArea = 110000;

// A pixel count from a float: truncated, negatives clamped at 0.
uint32_t Pixels(float value)
{
    return value > 0.0f ? uint32_t(value) : 0u;
}
}

RenderingSurfaceParams WantedRenderingSurfaceParams()
{
    RenderingSurfaceParams params;
    const ShellEngineEntries& engine = GetShellEngineEntries();
    if (engine.getRenderingSize)
        engine.getRenderingSize(params.requestedWidth, params.requestedHeight);
    // The current quality level's anti-aliasing, at most 4 samples; one without quality settings.
    params.requestedSamples = 1;
    if (const QualitySettings* quality = GetQualitySettingsPtr(); quality != nullptr && quality->GetLevelCount() > 0)
        params.requestedSamples = std::max(1, std::min(quality->GetCurrent().antiAliasing, 4));
    params.isSRGB = GetActiveColorSpace() == kLinearColorSpace;
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        params.requestedFramebufferOnly = settings->metalFramebufferOnly;
        // Memoryless depth as the player setting and its flag ask, on a device that has memoryless
        // render targets.
        const MemorylessDepthFlag* flag = GetMemorylessDepthFlag();
        params.requestedMemorylessDepth =
            flag != nullptr &&
            MemorylessDepthWanted(settings->framebufferDepthMemorylessMode, flag->Get() != 0, GetGraphicsCaps().hasMemorylessSurfaces);
        params.noDepthStencil = settings->disableDepthAndStencilBuffers;
    }
    return params;
}

bool DisplayCutoutForGeneration(int generation, DisplayCutout& cutout)
{
    switch (generation)
    {
        case 39:
        case 40: cutout = {250, 2346, 625, 90}; return true;
        case 41: cutout = {308, 2598, 626, 90}; return true;
        case 42: cutout = {184, 1726, 460, 66}; return true;
        default: return false;
    }
}

SafeAreaPixels SafeAreaInPixels(CGSize size, const UIEdgeInsets& insets, float scale)
{
    const float left = float(insets.left);
    const float right = float(insets.right);
    const float top = float(insets.top);
    const float bottom = float(insets.bottom);
    return {Pixels(left * scale),
            Pixels(bottom * scale),
            Pixels((float(size.width) - left - right) * scale),
            Pixels((float(size.height) - bottom - top) * scale)};
}

RenderingLayerClass VuzadRenderingView::LayerClass()
{
    return s_LayerClass;
}

void VuzadRenderingView::InitializeForAPI(int32_t api)
{
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
        s_LayerClass = RenderingLayerClass::kEAGL;
    else if (api == apiMetal)
        s_LayerClass = RenderingLayerClass::kMetal;
}

double ScaleForScreen(const UIScreen& screen)
{
    const ShellEngineEntries& engine = GetShellEngineEntries();
    const float fixed = engine.targetContentScale ? engine.targetContentScale() : -1.0f;
    return fixed > 0.0f ? double(fixed) : screen.GetNativeScale();
}

std::shared_ptr<VuzadView> VuzadView::InitFromMainScreen()
{
    UIScreen& screen = UIScreen::Main();
    return std::make_shared<VuzadView>(screen.GetBounds(), ScaleForScreen(screen));
}

VuzadView::VuzadView(CGRect frame, double scale)
    : VuzadRenderingView(frame)
{
    SetMultipleTouchEnabled(true);
    SetExclusiveTouch(true);
    SetContentScaleFactor(scale);
    SetIsAccessibilityElement(true);
    SetAccessibilityTraits(GetAccessibilityTraits() | UIAccessibilityTraitAllowsDirectInteraction);
    OnUpdateSurfaceSize(frame.size);
}

void VuzadView::OnUpdateSurfaceSize(CGSize size)
{
    m_SurfaceSize = size;
    const double scale = GetContentScaleFactor();
    const ShellEngineEntries& engine = GetShellEngineEntries();
    if (engine.setSystemSize)
        m_CurOrientation = engine.setSystemSize(Pixels(float(size.width * scale)), Pixels(float(size.height * scale)), m_CurOrientation);
    ReportSafeAreaAndCutouts();
    // With Metal the main display's layer draws at the new pixel size.
    DisplayManager* manager = DisplayManager::Existing();
    DisplayConnection* main = manager != nullptr ? manager->GetMainDisplay() : nullptr;
    VuzadDisplaySurfaceBase* surface = main != nullptr ? main->GetSurface() : nullptr;
    if (surface != nullptr && surface->api == apiMetal)
        if (CAMetalLayer* layer = static_cast<VuzadDisplaySurfaceMTL*>(surface)->layer)
            layer->setDrawableSize(Pixels(float(size.width * scale)), Pixels(float(size.height * scale)));
}

void VuzadView::ReportSafeAreaAndCutouts()
{
    const ShellEngineEntries& engine = GetShellEngineEntries();
    const float scale = float(GetContentScaleFactor());
    const UIEdgeInsets insets = DeviceInformation::GetSystemVersionNumber() >= kFirstVersionWithSafeArea ? GetSafeAreaInsets() : UIEdgeInsets{};
    const SafeAreaPixels area = SafeAreaInPixels(GetBounds().size, insets, scale);
    if (engine.setSafeArea)
        engine.setSafeArea(float(area.x), float(area.y), float(area.width), float(area.height));
    DisplayCutout cutout;
    const int32_t count = DisplayCutoutForGeneration(DeviceInformation::GetGeneration(), cutout) ? 1 : 0;
    if (engine.setCutouts)
        engine.setCutouts(&cutout.x, &cutout.y, &cutout.width, &cutout.height, count);
}

void VuzadView::LayoutSubviews()
{
    const CGSize size = GetBounds().size;
    if (!(m_SurfaceSize == size))
        m_ShouldRecreateView = true;
    OnUpdateSurfaceSize(size);
    const std::vector<std::shared_ptr<UIView>> subviews = GetSubviews();
    for (const std::shared_ptr<UIView>& subview : subviews)
    {
        if (auto* listener = dynamic_cast<VuzadViewLayoutListener*>(subview.get()))
            listener->OnVuzadUpdateViewLayout();
    }
    VuzadRenderingView::LayoutSubviews();
}

void VuzadView::SafeAreaInsetsDidChange()
{
    ReportSafeAreaAndCutouts();
}

void VuzadView::RecreateRenderingSurfaceIfNeeded()
{
    const RenderingSurfaceParams wanted = WantedRenderingSurfaceParams();
    const RenderingSurfaceParams& have = m_Surface;
    const bool stays = !m_ShouldRecreateView && m_HasSurface && have.requestedWidth == wanted.requestedWidth &&
                       have.requestedHeight == wanted.requestedHeight && have.noDepthStencil == wanted.noDepthStencil &&
                       have.requestedSamples == wanted.requestedSamples && have.isSRGB == wanted.isSRGB && have.wideGamut == wanted.wideGamut &&
                       have.requestedMemorylessDepth == wanted.requestedMemorylessDepth;
    if (!stays)
        RecreateRenderingSurface();
}

void VuzadView::RecreateRenderingSurface()
{
    if (IsRenderingInited())
    {
        const ShellEngineEntries& engine = GetShellEngineEntries();
        const RenderingSurfaceParams params = WantedRenderingSurfaceParams();
        NotifyRenderDelegateBeforeSurfaceRecreate(&params);
        if (engine.recreateMainDisplaySurface)
            engine.recreateMainDisplaySurface(params);
        m_Surface = params;
        m_HasSurface = true;
        if (engine.setBackbufferSurfaces)
            engine.setBackbufferSurfaces();
        NotifyRenderDelegateAfterSurfaceRecreate();
        if (IsEngineStarted())
        {
            // Frames outside the display link: nothing is presented.
            SetSkipPresent(true);
            const bool paused = engine.isPaused && engine.isPaused();
            if (!paused)
            {
                RunShellFrame();
                if (m_ViewIsRotating)
                    RunShellFrame();
            }
            SetSkipPresent(false);
        }
    }
    m_ShouldRecreateView = false;
}

void VuzadView::WillRotateToOrientation(int32_t to, int32_t from)
{
    to = EngineToInterfaceOrientation(to < 1 ? 1 : to);
    if (from == 0)
        m_CurOrientation = to;
    else
        m_CurOrientation =
            OrientationAfterTransform(m_CurOrientation, RotationBetweenOrientations(EngineToInterfaceOrientation(from < 1 ? 1 : from), to));
    m_ViewIsRotating = true;
}

void VuzadView::DidRotate()
{
    if (m_ShouldRecreateView)
        RecreateRenderingSurface();
    m_ViewIsRotating = false;
}

void VuzadView::TouchesBegan(const UITouchSet& touches, const UIEvent& event)
{
    InputSendTouchesBegan(touches, event);
}

void VuzadView::TouchesMoved(const UITouchSet& touches, const UIEvent& event)
{
    InputSendTouchesMoved(touches, event);
}

void VuzadView::TouchesEnded(const UITouchSet& touches, const UIEvent& event)
{
    InputSendTouchesEnded(touches, event);
}

void VuzadView::TouchesCancelled(const UITouchSet& touches, const UIEvent& event)
{
    InputSendTouchesCancelled(touches, event);
}

const std::vector<UIKeyCommand>* VuzadView::KeyCommands()
{
    return HardwareKeyCommands();
}

void VuzadView::ProcessKeyboard()
{
    ProcessHardwareKeyboard();
}
