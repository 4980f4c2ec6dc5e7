#pragma once
// The application controller's view handling: it builds the window content at launch, shows the
// game view once the engine runs, keeps the application's interface orientation, and carries
// out the orientation requests scripts make, between frames, by turning with the device or by
// switching to the controller locked to the requested orientation. One per process. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include "Platform/UIKit/Window.h"
#include "PlatformDependent/rEvoveZovize/VuzadView.h"

class VuzadViewHandling
{
public:
    static VuzadViewHandling& Get();
    // Drops the window, views and controllers (tests).
    static void Reset();

    UIWindow* GetWindow() const { return m_Window.get(); }
    VuzadView* GetVuzadView() const { return m_VuzadView.get(); }
    UIView* GetRootView() const { return m_RootView.get(); }
    UIViewController* GetRootController() const { return m_RootController.get(); }
    int32_t GetCurOrientation() const { return m_CurOrientation; }
    // The controller kept for an orientation (0: the turning one), or null.
    UIViewController* GetViewControllerForOrientation(int32_t orientation) const;

    // The window over the main screen and the rendering view.
    void CreateWindowAndView();
    std::shared_ptr<VuzadView> CreateVuzadView();
    std::shared_ptr<UIViewController> CreateVuzadViewControllerDefault();
    // 1 portrait-only, 2 upside-down-only, 3 landscape-right-only, 4 landscape-left-only; other
    // values are an assertion failure and give null.
    std::shared_ptr<UIViewController> CreateVuzadViewControllerForOrientation(int32_t orientation);
    // The kept controller of the orientation, made on first use; 0 is an assertion failure.
    std::shared_ptr<UIViewController> CreateRootViewControllerForOrientation(int32_t orientation);
    // The turning controller with autorotation on, else the one of the requested orientation.
    std::shared_ptr<UIViewController> CreateRootViewController();
    void WillStartWithViewController(const std::shared_ptr<UIViewController>& controller);
    // The window's root controller, then the controllers presented over it, to the last one.
    UIViewController* TopMostController() const;

    // createUI: root controller, window shown, the application's orientation, the indicator.
    void CreateUI();
    // showGameUI: the game view in the window and the first frames once the engine runs.
    void ShowGameUI();
    void TransitionToViewController(const std::shared_ptr<UIViewController>& controller);
    // checkOrientationRequest: carries out a pending request or a changed autorotation mask.
    void CheckOrientationRequest();
    // orientInterface: switches to the controller locked to the orientation.
    void OrientInterface(int32_t orientation);

    void UpdateAppOrientation(int32_t orientation);
    void InterfaceWillChangeOrientationTo(int32_t orientation);
    void InterfaceDidChangeOrientationFrom(int32_t orientation);
    void DidTransitionToViewController(UIViewController* to, UIViewController* from);
    // Calls the function with each kept controller, index 0 to 4.
    void ExecuteForEveryViewController(const std::function<void(UIViewController&)>& function) const;
    void NotifyHideHomeButtonChange() const;
    void NotifyDeferSystemGesturesChange() const;

private:
    // Entry 0, the controller that turns with the device, made on first use.
    std::shared_ptr<UIViewController> TurningController();

    std::shared_ptr<UIWindow> m_Window;
    std::shared_ptr<VuzadView> m_VuzadView;
    std::shared_ptr<UIView> m_RootView;
    std::shared_ptr<UIViewController> m_RootController;
    std::shared_ptr<UIViewController> m_ViewControllerForOrientation[5];
    int32_t m_CurOrientation = 1;
};

// For the engine's screen updates: the two changes above on the one application controller.
void AppControllerNotifyHomeButton();
void AppControllerNotifyDeferGestures();
