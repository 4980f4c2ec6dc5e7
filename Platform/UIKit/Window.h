#pragma once
// Windows and the interface orientation. A window shows its root controller's view over the
// whole screen; setting a root on a visible window makes the old one disappear and the new one
// appear. The interface turns in one of two ways: with the device, when the key window's root
// controller autorotates and supports the new orientation (the controller is told the new size
// with the turn as the coordinator's target transform, then the screen, window and root view
// bounds swap, layout runs, and the coordinator's completions follow), or forced, by the
// status-bar orientation or by a root controller that does not support the current one (no
// transition callbacks). Main thread.
#include <memory>
#include "Platform/UIKit/ViewController.h"

class UIWindow : public UIView
{
public:
    // A window over the screen's bounds.
    explicit UIWindow(UIScreen& screen = UIScreen::Main());
    ~UIWindow() override;

    UIScreen& GetScreen() const { return m_Screen; }
    UIWindow* GetWindow() const override { return const_cast<UIWindow*>(this); }

    UIViewController* GetRootViewController() const { return m_Root.get(); }
    const std::shared_ptr<UIViewController>& GetRootViewControllerPtr() const { return m_Root; }
    // The old root disappears, the new one (null: none) appears while the window is visible;
    // a root that does not support the interface orientation forces the first one it does.
    void SetRootViewController(std::shared_ptr<UIViewController> controller);

    // Makes this the key window and shows it.
    void MakeKeyAndVisible();
    bool IsKeyWindow() const;
    // Shows or hides the window; a root that has not appeared yet appears when it shows.
    void SetWindowHidden(bool hidden);
    // The key window, or null.
    static UIWindow* GetKeyWindow();

    // Places the root controller's view (adding it when it is not a subview) over the bounds.
    void LayoutSubviews() override;

    // Turns the interface of this window's screen to the orientation. withTransition: the root
    // controller is told through a coordinator, as when the device turns; otherwise the turn is
    // forced silently. Nothing happens for the orientation already shown.
    void TurnInterface(int32_t orientation, bool withTransition);

private:
    UIScreen& m_Screen;
    std::shared_ptr<UIViewController> m_Root;
};

// The device's physical orientation (1 to 4, initially portrait). A change turns the key
// window's interface when its root controller autorotates and supports it.
void UIDeviceSetOrientation(int32_t orientation);
int32_t UIDeviceGetOrientation();

// The status-bar orientation: the main screen's interface orientation. Setting it forces the
// interface (and the key window) into that orientation without transition callbacks. Every turn
// of the main screen, however made, posts the notification below (no object) once the screen,
// window and layout have turned.
inline constexpr char kUIApplicationDidChangeStatusBarOrientationNotification[] = "UIApplicationDidChangeStatusBarOrientationNotification";
int32_t UIApplicationGetStatusBarOrientation();
void UIApplicationSetStatusBarOrientation(int32_t orientation);
