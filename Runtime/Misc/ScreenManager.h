#pragma once
// The engine's one object that knows the screen: its size, the resolution scripts ask for and the
// full-screen mode, the orientation and the orientations auto-rotation may use, brightness, sleep
// time-out, density, the safe area and the cut-outs, and the cursor's visibility and lock. The base holds the state and the platform-independent answers; the platform's
// screen manager derives from it and answers what only the device knows. Main thread.
#include <cstdint>
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ScreenResolution
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

// Interface orientations; 5 asks for auto-rotation.
enum InterfaceOrientation : int32_t
{
    kOrientationUnknown = 0,
    kOrientationPortrait = 1,
    kOrientationPortraitUpsideDown = 2,
    kOrientationLandscapeLeft = 3,
    kOrientationLandscapeRight = 4,
    kOrientationAutoRotation = 5,
};

// Bits of the orientation-enabled mask.
enum OrientationEnabledBits : uint32_t
{
    kPortraitBit = 1,
    kPortraitUpsideDownBit = 2,
    kLandscapeLeftBit = 4,
    kLandscapeRightBit = 8,
};

class PlayerSettings;

// Reasons that forbid locking the cursor (bits of the suppression set).
enum CursorLockSuppression : uint32_t
{
    kCursorLockSuppressedByPause = 1,
    kCursorLockSuppressedByFocus = 4,
};

class ScreenManager
{
public:
    typedef dynamic_array<Rectf> Cutouts;

    ScreenManager();
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Stores the four requested values; -1 means not requested.
    virtual void RequestResolution(int32_t width, int32_t height, int32_t fullScreenMode, int32_t refreshRate);
    // Hands a pending request to SetResolutionImmediate, each value not requested taken from the
    // current state, and clears the request; false when nothing is requested or nothing may change.
    virtual bool ApplyRequestedResolution();
    virtual bool CanChangeResolution() const { return true; }
    // Whether the resolution changed at once; the base changes nothing.
    virtual bool SetResolutionImmediate(int32_t width, int32_t height, int32_t fullScreenMode, int32_t refreshRate) { return false; }
    virtual void UpdateResolution() {}
    typedef dynamic_array<ScreenResolution> Resolutions;
    // Empties the list in the base.
    virtual void GetResolutions(Resolutions& resolutions) const { resolutions.clear(); }
    // The display's size; the base answers the screen resolution.
    virtual ScreenResolution GetCurrentResolution() const { return GetScreenResolution(); }
    // The size rendered at, with refresh rate 0 in the base.
    virtual ScreenResolution GetScreenResolution() const { return {GetWidth(), GetHeight(), 0}; }
    virtual float GetBrightness() const { return 1.0f; }
    virtual void SetBrightness(float brightness) {}
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool visible) {}
    virtual void SetCursor() {}
    virtual bool GetIsCursorLockBlocked() const { return false; }
    virtual bool GetAllowCursorHide() const { return true; }
    virtual void SetAllowCursorHide(bool allow) {}
    // -1: never sleep.
    virtual int32_t GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int32_t timeout) {}
    virtual bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    // Stores the flag and shows the cursor only while it is not locked; the flag of the cursor the
    // scripts want stays as it was.
    virtual void SetCursorInsideWindow(bool inside);
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // The whole screen in the base.
    virtual Rectf GetSafeArea() const;
    // Empties the list in the base.
    virtual void GetCutouts(Cutouts& cutouts) const { cutouts.clear(); }
    // Requests the resolution the request in effect would give (every value concrete afterwards).
    virtual void ReapplyResolution();
    virtual float GetDPI() const { return 0.0f; }
    // True for modes -1 (not set) to 2, false for 3 (windowed) and any other value.
    virtual bool IsFullScreen() const { return m_FullScreenMode >= -1 && m_FullScreenMode <= 2; }
    virtual int32_t GetFullScreenMode() const { return m_FullScreenMode; }
    virtual bool IsStereoscopic() const { return false; }
    // Stores the requested orientation.
    virtual void RequestOrientation(int32_t orientation) { m_RequestedOrientation = orientation; }
    virtual int32_t GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int32_t orientation) { m_ScreenOrientation = orientation; }
    // Sets (enabled) or clears the bits of the orientation-enabled mask.
    virtual void SetOrientationEnabled(uint32_t bits, bool enabled);
    // The platform's answer to a change of the applied cursor lock.
    virtual void ApplyCursorLock(int32_t state) {}
    // The displays the engine renders to, the main one (0) first; only the screen in the base.
    virtual int32_t GetDisplayCount() const { return 1; }
    // The main display (0) is the screen; another display's size is the platform's, empty in the
    // base.
    virtual Rectf GetDisplayRect(int32_t displayIndex) const;

    // The scripts' lock state (0 none, 1 locked, other values passed through); 0 in batch mode.
    void SetLockCursor(int32_t state);
    int32_t GetLockCursor() const { return m_CursorLockRequest; }
    int32_t GetAppliedCursorLock() const { return m_AppliedCursorLock; }
    // allow clears the bits of the suppression set, else sets them; the lock is evaluated again.
    void SetCursorLockSuppressed(bool allow, uint32_t bits);
    uint32_t GetCursorLockSuppression() const { return m_CursorLockSuppression; }
    // Inside exactly when the input manager's mouse position lies in [0, width) x [0, height).
    void UpdateCursorInsideWindow();
    // The player settings' auto-rotation permissions: portrait bit 1, upside down bit 2,
    // landscape right bit 8, landscape left bit 4.
    void EnableOrientationsFromPlayerSettings(const PlayerSettings& settings);
    // Settings 0 to 3 request orientations 1, 2, 4 and 3; any other value requests nothing.
    void SetRequestedOrientationFromSettings(int32_t defaultOrientation);

    int32_t GetRequestedWidth() const { return m_RequestedWidth; }
    int32_t GetRequestedHeight() const { return m_RequestedHeight; }
    int32_t GetRequestedFullScreenMode() const { return m_RequestedFullScreenMode; }
    int32_t GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }
    int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }
    uint32_t GetOrientationEnabledMask() const { return m_OrientationEnabledMask; }
    bool IsOrientationEnabled(uint32_t bit) const { return (m_OrientationEnabledMask & bit) != 0; }

protected:
    // Applies the request, or 0 while any suppression bit is set.
    void EvaluateCursorLock();

    int32_t m_RequestedWidth;
    int32_t m_RequestedHeight;
    int32_t m_RequestedFullScreenMode;
    int32_t m_RequestedRefreshRate;
    uint32_t m_OrientationEnabledMask;
    int32_t m_ScreenOrientation;
    int32_t m_RequestedOrientation;
    int32_t m_CursorLockRequest;
    int32_t m_AppliedCursorLock;
    uint32_t m_CursorLockSuppression;
    bool m_ShowCursor;
    bool m_CursorInsideWindow;
    int32_t m_FullScreenMode;
};

// The global screen manager: the platform creates it and installs it here; releasing destroys it.
void SetScreenManager(ScreenManager* manager);
void ReleaseScreenManager();
ScreenManager* GetScreenManagerPtr();
// For callers that expect it to exist.
ScreenManager& GetScreenManager();
