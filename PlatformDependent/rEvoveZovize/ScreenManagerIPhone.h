#pragma once
// The screen manager of this platform: it keeps what the shell reports about the rendering view
// (screen size, orientation, safe area, cut-outs), answers the engine's screen queries from it in
// the size the engine renders at, and records the orientation scripts request for the view
// controllers to apply; it never rotates the interface itself. Main thread.
#include <cstdint>
#include "Runtime/Misc/ScreenManager.h"

class PlayerSettings;

// What the device says about its screen.
struct ScreenDeviceFacts
{
    bool supportsPortraitUpsideDown;
    int32_t supportedOrientations; // bit 1 << orientation for each orientation the device shows
    float dpi;
    int32_t maximumFrameRate;

    // This device's facts (device information and profile).
    static ScreenDeviceFacts Current();
};

// The process-wide screen state as the shell last reported it.
struct ScreenState
{
    uint32_t screenWidth = 0; // rendering view, pixels
    uint32_t screenHeight = 0;
    int32_t systemWidth = 0; // size rendered at
    int32_t systemHeight = 0;
    int32_t requestedWidth = 0; // 0 or less: none
    int32_t requestedHeight = 0;
    int32_t orientation = kOrientationUnknown;
    int32_t requestedOrientation = kOrientationUnknown;
    bool requestedAutoRotation = false;
    bool orientationRequestPending = false;
    bool orientationFlagsDirty = false;
    Rectf safeArea = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    // The engine's back buffer as last set, with its inverse size (0 for a zero side).
    int32_t backBufferWidth = 0;
    int32_t backBufferHeight = 0;
    float backBufferInvWidth = 0.0f;
    float backBufferInvHeight = 0.0f;
};

class ScreenManagerIPhone : public ScreenManager
{
public:
    ScreenManagerIPhone();
    explicit ScreenManagerIPhone(const ScreenDeviceFacts& facts);

    void RequestResolution(int32_t width, int32_t height, int32_t fullScreenMode, int32_t refreshRate) override;
    bool SetResolutionImmediate(int32_t width, int32_t height, int32_t fullScreenMode, int32_t refreshRate) override { return true; }
    // The rendering view's size.
    ScreenResolution GetCurrentResolution() const override;
    // The size rendered at.
    ScreenResolution GetScreenResolution() const override;
    float GetBrightness() const override;
    void SetBrightness(float brightness) override;
    int32_t GetWidth() const override { return m_State.systemWidth; }
    int32_t GetHeight() const override { return m_State.systemHeight; }
    // The reported safe area in rendered pixels, rounded to nearest.
    Rectf GetSafeArea() const override;
    // The reported cut-outs in rendered pixels, truncated.
    void GetCutouts(Cutouts& cutouts) const override;
    float GetDPI() const override { return m_Facts.dpi; }
    // 15 while the idle timer runs, -1 while it is disabled; -1 disables it, any other value
    // lets it run.
    int32_t GetSleepTimeout() const override { return m_IdleTimerDisabled ? -1 : 15; }
    void SetSleepTimeout(int32_t timeout) override { m_IdleTimerDisabled = timeout == -1; }
    // The displays of the display table.
    int32_t GetDisplayCount() const override;
    // Another display's rendering size from the display table; empty for a display it lacks.
    Rectf GetDisplayRect(int32_t displayIndex) const override;
    void RequestOrientation(int32_t orientation) override;
    int32_t GetScreenOrientation() const override { return m_State.orientation; }
    // Never used here: only reports the misuse.
    void SetScreenOrientation(int32_t orientation) override;
    void SetOrientationEnabled(uint32_t bits, bool enabled) override;
    void SetCutouts(const Cutouts& cutouts) { m_Cutouts = cutouts; }

    // The shell's reports. Resize stores the view's size and orientation, corrects the orientation
    // to the aspect and returns it; orientation 0 only stores the size.
    int32_t Resize(uint32_t width, uint32_t height, int32_t orientation);
    void SetSafeArea(const Rectf& area) { m_State.safeArea = area; }
    // Cut-outs reported in the view's orientation, turned into engine screen coordinates.
    void SetCutoutsFromView(const float* x, const float* y, const float* width, const float* height, int32_t count);
    void SetRenderSize(int32_t width, int32_t height);
    // The back buffer the engine renders into was set.
    void SetBackBufferSize(int32_t width, int32_t height);
    // The orientation the shell is to apply: the pending request, else the current orientation.
    int32_t GetRequestedOrientationForShell() const;

    const ScreenState& GetState() const { return m_State; }
    void ClearOrientationFlagsDirty() { m_State.orientationFlagsDirty = false; }
    // The shell carried the request out: no request pending, the allowed orientations seen, no
    // requested orientation; the autorotation choice stays.
    void ClearOrientationRequest();
    // Whether the orientation may be turned to while autorotating (1 to 4).
    bool IsAutorotationAllowed(int32_t orientation) const;

private:
    // The pending request's orientation, else the current one.
    int32_t GetOrientationInEffect() const { return GetRequestedOrientationForShell(); }
    void AlignRequestedSize();
    void UpdateSystemSize();
    float ScaleX() const;
    float ScaleY() const;

    ScreenDeviceFacts m_Facts;
    ScreenState m_State;
    Cutouts m_Cutouts;
    bool m_IdleTimerDisabled = false;
};

// For the view controllers: whether the home indicator hides itself ("hideHomeButton") and the
// screen edges whose system gestures are deferred (bits 1, 2, 4 and 8 of
// "deferSystemGesturesMode") of the player settings; false and 0 without them.
bool GetHideHomeIndicator(const PlayerSettings* settings);
int32_t GetDeferSystemGesturesEdges(const PlayerSettings* settings);

// Creates this platform's screen manager and makes it the global one.
void InitScreenManager();
// The global screen manager as this platform's, null before it exists.
ScreenManagerIPhone* GetScreenManagerIPhone();
