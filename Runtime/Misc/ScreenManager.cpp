#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
ScreenManager* s_ScreenManager = nullptr;
}

ScreenManager::ScreenManager()
    : m_RequestedWidth(-1)
    , m_RequestedHeight(-1)
    , m_RequestedFullScreenMode(-1)
    , m_RequestedRefreshRate(-1)
    , m_OrientationEnabledMask(0)
    , m_ScreenOrientation(kOrientationPortrait)
    , m_RequestedOrientation(kOrientationUnknown)
    , m_CursorLockRequest(0)
    , m_AppliedCursorLock(0)
    , m_CursorLockSuppression(0)
    , m_ShowCursor(true)
    , m_CursorInsideWindow(false)
    , m_FullScreenMode(-1)
{
}

void ScreenManager::RequestResolution(int32_t width, int32_t height, int32_t fullScreenMode, int32_t refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreenMode = fullScreenMode;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::ApplyRequestedResolution()
{
    if (!CanChangeResolution())
        return false;
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullScreenMode == -1 && m_RequestedRefreshRate == -1)
        return false;
    SetResolutionImmediate(m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth(),
                           m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight(),
                           m_RequestedFullScreenMode != -1 ? m_RequestedFullScreenMode : GetFullScreenMode(),
                           m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : 0);
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreenMode = m_RequestedRefreshRate = -1;
    return true;
}

void ScreenManager::ReapplyResolution()
{
    RequestResolution(m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth(),
                      m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight(),
                      m_RequestedFullScreenMode != -1 ? m_RequestedFullScreenMode : GetFullScreenMode(),
                      m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : 0);
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    const bool shown = m_ShowCursor;
    SetShowCursor(GetShowCursor() && m_CursorLockRequest != 1);
    m_ShowCursor = shown;
}

void ScreenManager::UpdateCursorInsideWindow()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    const Vector2f& mouse = input->GetMousePosition();
    SetCursorInsideWindow(mouse.x >= 0.0f && mouse.y >= 0.0f && mouse.x < float(GetWidth()) && mouse.y < float(GetHeight()));
}

void ScreenManager::SetLockCursor(int32_t state)
{
    m_CursorLockRequest = IsBatchMode() ? 0 : state;
    EvaluateCursorLock();
}

void ScreenManager::SetCursorLockSuppressed(bool allow, uint32_t bits)
{
    if (allow)
        m_CursorLockSuppression &= ~bits;
    else
        m_CursorLockSuppression |= bits;
    EvaluateCursorLock();
}

void ScreenManager::EvaluateCursorLock()
{
    const bool suppressed = m_CursorLockSuppression != 0;
    if (GetIsCursorLockBlocked() && !suppressed && m_CursorLockRequest != 0)
        return;
    const int32_t effective = suppressed ? 0 : m_CursorLockRequest;
    if (effective == m_AppliedCursorLock)
        return;
    m_AppliedCursorLock = effective;
    ApplyCursorLock(effective);
}

Rectf ScreenManager::GetDisplayRect(int32_t displayIndex) const
{
    if (displayIndex == 0)
        return Rectf(0.0f, 0.0f, float(GetWidth()), float(GetHeight()));
    return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void ScreenManager::EnableOrientationsFromPlayerSettings(const PlayerSettings& settings)
{
    SetOrientationEnabled(kPortraitBit, settings.allowedAutorotateToPortrait);
    SetOrientationEnabled(kPortraitUpsideDownBit, settings.allowedAutorotateToPortraitUpsideDown);
    SetOrientationEnabled(kLandscapeRightBit, settings.allowedAutorotateToLandscapeRight);
    SetOrientationEnabled(kLandscapeLeftBit, settings.allowedAutorotateToLandscapeLeft);
}

void ScreenManager::SetRequestedOrientationFromSettings(int32_t defaultOrientation)
{
    static const int32_t kOrientations[] = {
        kOrientationPortrait, kOrientationPortraitUpsideDown, kOrientationLandscapeRight, kOrientationLandscapeLeft};
    if (defaultOrientation >= 0 && defaultOrientation <= 3)
        RequestOrientation(kOrientations[defaultOrientation]);
}

Rectf ScreenManager::GetSafeArea() const
{
    return Rectf(0.0f, 0.0f, float(GetWidth()), float(GetHeight()));
}

void ScreenManager::SetOrientationEnabled(uint32_t bits, bool enabled)
{
    if (enabled)
        m_OrientationEnabledMask |= bits;
    else
        m_OrientationEnabledMask &= ~bits;
}

void SetScreenManager(ScreenManager* manager)
{
    s_ScreenManager = manager;
}

void ReleaseScreenManager()
{
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}

ScreenManager& GetScreenManager()
{
    if (s_ScreenManager == nullptr)
        FatalErrorString("The screen manager does not exist");
    return *s_ScreenManager;
}
