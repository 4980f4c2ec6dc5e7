#pragma once
// The screen of the device profile ("--host-device"): bounds in points that follow the interface
// orientation, native bounds in portrait pixels, scale, maximum frame rate, brightness, safe-area
// insets per orientation, and the conversion from the interface's coordinate space into the
// fixed (portrait) one. Main thread.
#include "Platform/Foundation/Foundation.h"
#include "Platform/UIKit/ViewGeometry.h"

struct UIEdgeInsets
{
    double top = 0.0;
    double left = 0.0;
    double bottom = 0.0;
    double right = 0.0;
};

enum UIForceTouchCapability : int32_t
{
    UIForceTouchCapabilityUnknown = 0,
    UIForceTouchCapabilityUnavailable = 1,
    UIForceTouchCapabilityAvailable = 2,
};

class UIScreen
{
public:
    // The main screen, made from the current device profile on first use.
    static UIScreen& Main();
    // Replaces the main screen by one of the profile (null: the current device profile), in
    // portrait. References taken before stay valid; the object is reset in place.
    static UIScreen& ResetMain(const DeviceProfile* profile = nullptr);

    explicit UIScreen(const DeviceProfile& profile);

    // The bounds in points, origin 0: the portrait size turned with the interface orientation.
    CGRect GetBounds() const;
    // The portrait bounds in pixels.
    CGRect GetNativeBounds() const;
    double GetScale() const { return m_Profile.scale; }
    double GetNativeScale() const { return m_Profile.scale; }
    int GetMaximumFramesPerSecond() const { return m_Profile.maximumFramesPerSecond; }
    bool HasWideColorGamut() const { return m_Profile.wideGamut; }
    float GetBrightness() const { return m_Brightness; }
    // Clamped to 0 to 1 (NaN gives 0).
    void SetBrightness(float brightness);

    // Desktop screens measure no touch force.
    UIForceTouchCapability GetForceTouchCapability() const { return UIForceTouchCapabilityUnavailable; }

    // The orientation the interface is shown in (1 to 4).
    int32_t GetInterfaceOrientation() const { return m_InterfaceOrientation; }
    // Turns the interface (values outside 1 to 4 give portrait). The window kit calls it while
    // it rotates; nothing is told here.
    void SetInterfaceOrientation(int32_t orientation);

    // The safe-area insets, in points, of the interface orientation.
    UIEdgeInsets GetSafeAreaInsets() const;

    // A point of the interface's coordinate space in the fixed, portrait one: (0, 0) lies at
    // (0, 0) in portrait, at the far corner upside down, at the top right for landscape right and
    // the bottom left for landscape left.
    CGPoint ConvertPointToFixedCoordinateSpace(CGPoint point) const;

    const DeviceProfile& GetProfile() const { return m_Profile; }

private:
    DeviceProfile m_Profile;
    int32_t m_InterfaceOrientation = UIInterfaceOrientationPortrait;
    float m_Brightness = 1.0f;
};
