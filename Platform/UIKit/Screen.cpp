// The screen of the device profile.
#include "Platform/UIKit/Screen.h"
#include <memory>

namespace
{
// The slot is a local static, so it is constructed on the first call and does not depend on the
// order in which other files' globals are set up. It stays null until Main fills it.
std::unique_ptr<UIScreen>& MainSlot()
{
    static std::unique_ptr<UIScreen> s_Main;
    return s_Main;
}

bool IsLandscape(int32_t orientation)
{
    return orientation == UIInterfaceOrientationLandscapeRight || orientation == UIInterfaceOrientationLandscapeLeft;
}
}

UIScreen& UIScreen::Main()
{
    std::unique_ptr<UIScreen>& slot = MainSlot();
    // The device profile is read only when the screen is made; a profile that changes later is
    // picked up by ResetMain, not here.
    if (slot == nullptr)
        slot = std::make_unique<UIScreen>(CurrentDeviceProfile());
    return *slot;
}

UIScreen& UIScreen::ResetMain(const DeviceProfile* profile)
{
    UIScreen& screen = Main();
    // Assigning into the existing object, rather than replacing the pointer in the slot, is what
    // keeps earlier references valid. Brightness and orientation return to their defaults because
    // the temporary is fresh.
    screen = UIScreen(profile != nullptr ? *profile : CurrentDeviceProfile());
    return screen;
}

UIScreen::UIScreen(const DeviceProfile& profile)
    : m_Profile(profile)
{
}

CGRect UIScreen::GetBounds() const
{
    CGRect bounds;
    bounds.size = {m_Profile.pointsWidth, m_Profile.pointsHeight};
    if (IsLandscape(m_InterfaceOrientation))
        bounds.size = {m_Profile.pointsHeight, m_Profile.pointsWidth};
    return bounds;
}

CGRect UIScreen::GetNativeBounds() const
{
    CGRect bounds;
    // The orientation is left out on purpose of the contract: 375 x 812 points at scale 3 give
    // 1125 x 2436 in landscape too.
    bounds.size = {double(m_Profile.pointsWidth) * m_Profile.scale, double(m_Profile.pointsHeight) * m_Profile.scale};
    return bounds;
}

void UIScreen::SetBrightness(float brightness)
{
    // NaN fails both comparisons and so falls through to 0.
    m_Brightness = brightness > 1.0f ? 1.0f : (brightness >= 0.0f ? brightness : 0.0f);
}

void UIScreen::SetInterfaceOrientation(int32_t orientation)
{
    m_InterfaceOrientation = orientation >= 1 && orientation <= 4 ? orientation : UIInterfaceOrientationPortrait;
}

UIEdgeInsets UIScreen::GetSafeAreaInsets() const
{
    const DeviceInsets& portrait = m_Profile.portraitInsets;
    const DeviceInsets& landscape = m_Profile.landscapeInsets;
    switch (m_InterfaceOrientation)
    {
        // Upside down, the device's top edge is the interface's bottom, so portrait insets of 44
        // top and 34 bottom become 34 top and 44 bottom.
        case UIInterfaceOrientationPortraitUpsideDown: return {portrait.bottom, portrait.right, portrait.top, portrait.left};
        // The profile's landscape insets are used as stored for landscape right; landscape left is
        // the same screen turned half round, which swaps only left and right.
        case UIInterfaceOrientationLandscapeRight: return {landscape.top, landscape.left, landscape.bottom, landscape.right};
        case UIInterfaceOrientationLandscapeLeft: return {landscape.top, landscape.right, landscape.bottom, landscape.left};
        default: return {portrait.top, portrait.left, portrait.bottom, portrait.right};
    }
}

CGPoint UIScreen::ConvertPointToFixedCoordinateSpace(CGPoint point) const
{
    const double width = m_Profile.pointsWidth;
    const double height = m_Profile.pointsHeight;
    switch (m_InterfaceOrientation)
    {
        case UIInterfaceOrientationPortraitUpsideDown: return {width - point.x, height - point.y};
        case UIInterfaceOrientationLandscapeRight: return {width - point.y, point.x};
        case UIInterfaceOrientationLandscapeLeft: return {point.y, height - point.x};
        default: return point;
    }
}
