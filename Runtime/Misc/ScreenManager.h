#pragma once
// The engine's one object that knows the screen: its size, the resolution scripts ask for, the
// orientation and the orientations auto-rotation may use, brightness, density, the safe area and
// the cut-outs. The base holds the state and the platform-independent answers; the platform's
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
    // Whether the resolution changed at once; the base changes nothing.
    virtual bool SetResolutionImmediate(int32_t width, int32_t height, int32_t fullScreenMode, int32_t refreshRate) { return false; }
    // The display's size; the base answers the screen resolution.
    virtual ScreenResolution GetCurrentResolution() const { return GetScreenResolution(); }
    // The size rendered at, with refresh rate 0 in the base.
    virtual ScreenResolution GetScreenResolution() const { return {GetWidth(), GetHeight(), 0}; }
    virtual float GetBrightness() const { return 1.0f; }
    virtual void SetBrightness(float brightness) {}
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // The whole screen in the base.
    virtual Rectf GetSafeArea() const;
    // Empties the list in the base.
    virtual void GetCutouts(Cutouts& cutouts) const { cutouts.clear(); }
    virtual float GetDPI() const { return 0.0f; }
    // Stores the requested orientation.
    virtual void RequestOrientation(int32_t orientation) { m_RequestedOrientation = orientation; }
    virtual int32_t GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int32_t orientation) { m_ScreenOrientation = orientation; }
    // Sets (enabled) or clears the bits of the orientation-enabled mask.
    virtual void SetOrientationEnabled(uint32_t bits, bool enabled);

    int32_t GetRequestedWidth() const { return m_RequestedWidth; }
    int32_t GetRequestedHeight() const { return m_RequestedHeight; }
    int32_t GetRequestedFullScreenMode() const { return m_RequestedFullScreenMode; }
    int32_t GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }
    int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }
    uint32_t GetOrientationEnabledMask() const { return m_OrientationEnabledMask; }
    bool IsOrientationEnabled(uint32_t bit) const { return (m_OrientationEnabledMask & bit) != 0; }

protected:
    int32_t m_RequestedWidth;
    int32_t m_RequestedHeight;
    int32_t m_RequestedFullScreenMode;
    int32_t m_RequestedRefreshRate;
    uint32_t m_OrientationEnabledMask;
    int32_t m_ScreenOrientation;
    int32_t m_RequestedOrientation;
};

// The global screen manager: the platform creates it and installs it here; releasing destroys it.
void SetScreenManager(ScreenManager* manager);
void ReleaseScreenManager();
ScreenManager* GetScreenManagerPtr();
// For callers that expect it to exist.
ScreenManager& GetScreenManager();
