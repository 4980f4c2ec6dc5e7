/*
 * Keeps the screen state reported by the shell and turns it into the sizes, areas and orientation
 * the engine asks for. Three sizes meet here: the view's size, the size scripts requested and the
 * size rendered at, which Resize derives from the other two. Safe area and cut-outs are stored in
 * view pixels and scaled to rendered pixels when queried. An orientation request is only recorded
 * as pending; the shell reads it, applies it and then clears it. Cut-outs are turned using the
 * stored size and orientation, so Resize has to come before them.
 */
#include "PlatformDependent/rEvoveZovize/ScreenManagerIPhone.h"
#include <cmath>
#include <utility>
#include "PlatformDependent/rEvoveZovize/DeviceInformation.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "Platform/Foundation/Foundation.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
// Systems before 10.3 do not report the screen's maximum frame rate.
constexpr int kFirstVersionWithMaximumFrameRate = 100300;
constexpr int32_t kFrameRateWithoutReport = 30;

// The main screen's brightness, 0 to 1.
float s_MainScreenBrightness = 1.0f;

// Unknown and autorotation count as neither portrait nor landscape, so a requested size is left
// unturned for them.
bool IsPortrait(int32_t orientation)
{
    return orientation == kOrientationPortrait || orientation == kOrientationPortraitUpsideDown;
}

bool IsLandscape(int32_t orientation)
{
    return orientation == kOrientationLandscapeLeft || orientation == kOrientationLandscapeRight;
}

// The orientation that fits the aspect of the size.
int32_t CorrectToAspect(int32_t orientation, uint32_t width, uint32_t height)
{
    // A 1920x1080 size reported as portrait becomes landscape left. Square sizes and matching
    // orientations pass unchanged. The pairs are not mirror images: landscape left on a tall size
    // gives upside-down portrait, not portrait.
    if (width > height && orientation == kOrientationPortrait)
        return kOrientationLandscapeLeft;
    if (width > height && orientation == kOrientationPortraitUpsideDown)
        return kOrientationLandscapeRight;
    if (width < height && orientation == kOrientationLandscapeLeft)
        return kOrientationPortraitUpsideDown;
    if (width < height && orientation == kOrientationLandscapeRight)
        return kOrientationPortrait;
    return orientation;
}
}

// The fields have no defaults, so each one has to be assigned here.
ScreenDeviceFacts ScreenDeviceFacts::Current()
{
    ScreenDeviceFacts facts;
    facts.supportsPortraitUpsideDown = DeviceInformation::SupportsPortraitUpsideDown();
    facts.supportedOrientations = DeviceInformation::GetSupportedOrientations();
    facts.dpi = DeviceInformation::GetDisplayDensity();
    facts.maximumFrameRate = DeviceInformation::GetSystemVersionNumber() >= kFirstVersionWithMaximumFrameRate
                                 ? CurrentDeviceProfile().maximumFramesPerSecond
                                 : kFrameRateWithoutReport;
    return facts;
}

ScreenManagerIPhone::ScreenManagerIPhone()
    : ScreenManagerIPhone(ScreenDeviceFacts::Current())
{
}

// The facts are copied once, so the manager answers from this snapshot for its whole life.
ScreenManagerIPhone::ScreenManagerIPhone(const ScreenDeviceFacts& facts)
    : m_Facts(facts)
    , m_Cutouts(kMemDynamicArray)
{
}

// Only the request is stored; the rendered size follows at the next Resize that brings an
// orientation. While portrait is in effect, a request for 1920x1080 is kept as 1080x1920.
void ScreenManagerIPhone::RequestResolution(int32_t width, int32_t height, int32_t fullScreenMode, int32_t refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreenMode, refreshRate);
    m_State.requestedWidth = width;
    m_State.requestedHeight = height;
    AlignRequestedSize();
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return {int32_t(m_State.screenWidth), int32_t(m_State.screenHeight), m_Facts.maximumFrameRate};
}

ScreenResolution ScreenManagerIPhone::GetScreenResolution() const
{
    return {m_State.systemWidth, m_State.systemHeight, m_Facts.maximumFrameRate};
}

// The value last set, not one read from the device. It lives outside the object, so it outlasts a
// replaced manager.
float ScreenManagerIPhone::GetBrightness() const
{
    return s_MainScreenBrightness;
}

void ScreenManagerIPhone::SetBrightness(float brightness)
{
    // Written so that NaN takes the lower bound.
    s_MainScreenBrightness = brightness > 1.0f ? 1.0f : (brightness >= 0.0f ? brightness : 0.0f);
}

// Rendered pixels per view pixel: a 1000 wide view rendered at 500 gives 0.5. Before a size is
// reported it is 1, which avoids dividing by zero.
float ScreenManagerIPhone::ScaleX() const
{
    return m_State.screenWidth > 0 ? float(m_State.systemWidth) / float(m_State.screenWidth) : 1.0f;
}

float ScreenManagerIPhone::ScaleY() const
{
    return m_State.screenHeight > 0 ? float(m_State.systemHeight) / float(m_State.screenHeight) : 1.0f;
}

// Each value is rounded on its own: at scale 0.5 a width of 1125 becomes 562.5 and then 563, where
// GetCutouts would give 562.
Rectf ScreenManagerIPhone::GetSafeArea() const
{
    const Rectf& area = m_State.safeArea;
    const float sx = ScaleX();
    const float sy = ScaleY();
    return Rectf(std::round(area.x * sx), std::round(area.y * sy), std::round(area.width * sx), std::round(area.height * sy));
}

// The caller's list is emptied first, so the result replaces what it held.
void ScreenManagerIPhone::GetCutouts(Cutouts& cutouts) const
{
    cutouts.clear();
    const float sx = ScaleX();
    const float sy = ScaleY();
    for (const Rectf& cutout : m_Cutouts)
        cutouts.push_back(Rectf(std::trunc(cutout.x * sx), std::trunc(cutout.y * sy), std::trunc(cutout.width * sx), std::trunc(cutout.height * sy)));
}

int32_t ScreenManagerIPhone::GetDisplayCount() const
{
    return GetEngineDisplayCount();
}

Rectf ScreenManagerIPhone::GetDisplayRect(int32_t displayIndex) const
{
    if (displayIndex == 0)
        return ScreenManager::GetDisplayRect(0);
    const EngineDisplayInfo* display = GetDisplayInfo(displayIndex);
    if (display == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    return Rectf(0.0f, 0.0f, float(display->renderingWidth), float(display->renderingHeight));
}

// Records a request for the shell. The value as asked goes to m_RequestedOrientation in any case,
// but the pending state changes only for autorotation or a supported orientation; otherwise an
// earlier pending request stays.
void ScreenManagerIPhone::RequestOrientation(int32_t orientation)
{
    m_RequestedOrientation = orientation;
    if (orientation == kOrientationAutoRotation)
    {
        m_State.requestedOrientation = kOrientationAutoRotation;
        m_State.requestedAutoRotation = true;
        m_State.orientationRequestPending = true;
    }
    else
    {
        // The replacement comes before the support test, so it is portrait's bit that is tested.
        if (orientation == kOrientationPortraitUpsideDown && !m_Facts.supportsPortraitUpsideDown)
        {
            PrintConsoleMessage("This device does not support UpsideDown orientation, so we use Portrait instead.\n");
            orientation = kOrientationPortrait;
        }
        // The range check keeps the shift within a positive int. Orientation 3, for example, tests
        // bit value 8.
        const bool supported = orientation > 0 && orientation < 31 && (m_Facts.supportedOrientations & (1 << orientation)) != 0;
        if (supported)
        {
            m_State.requestedOrientation = orientation;
            m_State.requestedAutoRotation = false;
            m_State.orientationRequestPending = true;
        }
    }
    // A new pending request is in effect at once, so a requested 1080x1920 turns into 1920x1080 as
    // soon as landscape is asked for.
    AlignRequestedSize();
}

void ScreenManagerIPhone::SetScreenOrientation(int32_t)
{
    PrintConsoleMessage("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

void ScreenManagerIPhone::SetOrientationEnabled(uint32_t bits, bool enabled)
{
    ScreenManager::SetOrientationEnabled(bits, enabled);
    m_State.orientationFlagsDirty = true;
}

// The order matters: the corrected orientation is stored first because the alignment may read it,
// and the rendered size is then taken from the aligned request. A 1920x1080 view reported as
// portrait, with 720x1280 requested and nothing pending, gives landscape left rendered at
// 1280x720. Without an orientation the rendered size stays as it was.
int32_t ScreenManagerIPhone::Resize(uint32_t width, uint32_t height, int32_t orientation)
{
    m_State.screenWidth = width;
    m_State.screenHeight = height;
    if (orientation == kOrientationUnknown)
        return kOrientationUnknown;
    m_State.orientation = CorrectToAspect(orientation, width, height);
    AlignRequestedSize();
    UpdateSystemSize();
    return m_State.orientation;
}

void ScreenManagerIPhone::ClearOrientationRequest()
{
    m_State.orientationRequestPending = false;
    m_State.orientationFlagsDirty = false;
    m_State.requestedOrientation = kOrientationUnknown;
}

// Orientations 1 to 4 map to flag bits 1, 2, 4 and 8. The range is tested first, since 0 would
// shift by a negative count.
bool ScreenManagerIPhone::IsAutorotationAllowed(int32_t orientation) const
{
    return orientation >= kOrientationPortrait && orientation <= kOrientationLandscapeRight && IsOrientationEnabled(1u << (orientation - 1));
}

// Replaces the whole list, so a count of 0 clears it. Portrait and unknown orientations keep the
// rectangles as given.
void ScreenManagerIPhone::SetCutoutsFromView(const float* x, const float* y, const float* width, const float* height, int32_t count)
{
    const float screenWidth = float(m_State.screenWidth);
    const float screenHeight = float(m_State.screenHeight);
    Cutouts cutouts(kMemDynamicArray);
    for (int32_t i = 0; i < count; ++i)
    {
        Rectf rect(x[i], y[i], width[i], height[i]);
        switch (m_State.orientation)
        {
            case kOrientationPortraitUpsideDown:
                rect = Rectf(screenWidth - x[i] - width[i], screenHeight - y[i] - height[i], width[i], height[i]);
                break;
            // A quarter turn swaps width and height. On a 2000x1000 screen, a cut-out at (400, 0)
            // sized 200x50 becomes (1950, 400) sized 50x200 here, and (0, 400) with the same size
            // for landscape right.
            case kOrientationLandscapeLeft: rect = Rectf(screenWidth - y[i] - height[i], x[i], height[i], width[i]); break;
            case kOrientationLandscapeRight: rect = Rectf(y[i], screenHeight - x[i] - width[i], height[i], width[i]); break;
            default: break;
        }
        cutouts.push_back(rect);
    }
    SetCutouts(cutouts);
}

// Sets the rendered size directly; the next Resize with an orientation derives it anew.
void ScreenManagerIPhone::SetRenderSize(int32_t width, int32_t height)
{
    m_State.systemWidth = width;
    m_State.systemHeight = height;
    // The cameras' aspects follow the new size.
    if (RenderManager* cameras = GetRenderManagerPtr())
        cameras->RefreshCameraSetup();
}

void ScreenManagerIPhone::SetBackBufferSize(int32_t width, int32_t height)
{
    m_State.backBufferWidth = width;
    m_State.backBufferHeight = height;
    m_State.backBufferInvWidth = width > 0 ? 1.0f / float(width) : 0.0f;
    m_State.backBufferInvHeight = height > 0 ? 1.0f / float(height) : 0.0f;
}

// While an autorotation request is pending this returns the autorotation value, not a concrete
// orientation.
int32_t ScreenManagerIPhone::GetRequestedOrientationForShell() const
{
    return m_State.orientationRequestPending ? m_State.requestedOrientation : m_State.orientation;
}

// The references make the swap write straight into the state. A request with a side of 0 or less
// counts as none and is left alone.
void ScreenManagerIPhone::AlignRequestedSize()
{
    int32_t& width = m_State.requestedWidth;
    int32_t& height = m_State.requestedHeight;
    if (width <= 0 || height <= 0)
        return;
    const int32_t orientation = GetOrientationInEffect();
    if ((IsPortrait(orientation) && height < width) || (IsLandscape(orientation) && width < height))
        std::swap(width, height);
}

// Both sides have to be positive: a request of 800x0 falls back to the view's full size.
void ScreenManagerIPhone::UpdateSystemSize()
{
    const bool requested = m_State.requestedWidth > 0 && m_State.requestedHeight > 0;
    m_State.systemWidth = requested ? m_State.requestedWidth : int32_t(m_State.screenWidth);
    m_State.systemHeight = requested ? m_State.requestedHeight : int32_t(m_State.screenHeight);
}

bool GetHideHomeIndicator(const PlayerSettings* settings)
{
    return settings != nullptr && settings->hideHomeButton;
}

// The mask keeps the four edge bits, so a stored 19 yields 3.
int32_t GetDeferSystemGesturesEdges(const PlayerSettings* settings)
{
    return settings != nullptr ? (settings->deferSystemGesturesMode & 15) : 0;
}

// The old manager is released before the new one is built, and the new one reads the device's
// facts afresh.
void InitScreenManager()
{
    ReleaseScreenManager();
    SetScreenManager(new ScreenManagerIPhone());
}

// The cast also gives null when the global manager is of another type, so callers have to check
// the result.
ScreenManagerIPhone* GetScreenManagerIPhone()
{
    return dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
}
