// Windows, the device orientation and the interface's turns.
#include "Platform/UIKit/Window.h"
#include "Platform/UIKit/Notification.h"

namespace
{
// Not owned: MakeKeyAndVisible sets it and the window's destructor clears it.
UIWindow* s_KeyWindow = nullptr;
// Kept apart from the screen's interface orientation, since the two differ after a forced turn or
// when the root refuses the device's orientation.
int32_t s_DeviceOrientation = UIInterfaceOrientationPortrait;

int32_t Normalised(int32_t orientation)
{
    return orientation >= 1 && orientation <= 4 ? orientation : UIInterfaceOrientationPortrait;
}

// The orientation a root with this mask is forced into: the device's when it is supported, else
// the first supported one.
int32_t ForcedOrientation(uint32_t supported)
{
    if (supported & InterfaceOrientationMaskBit(s_DeviceOrientation))
        return s_DeviceOrientation;
    // Upside down comes last. With a mask of 8 and the device at 1, the loop passes over 1 and
    // returns 3.
    for (int32_t orientation : {1, 3, 4, 2})
        if (supported & InterfaceOrientationMaskBit(orientation))
            return orientation;
    return UIInterfaceOrientationPortrait;
}

// Tells the observers of the status-bar orientation that the main screen has turned.
void PostTurnOf(const UIScreen& screen)
{
    // Compared by address: a window on another screen turns without a notification.
    if (&screen == &UIScreen::Main())
        NotificationCenter::Default().Post(kUIApplicationDidChangeStatusBarOrientationNotification, nullptr);
}

CGPoint CentreOf(const CGRect& rect)
{
    return {rect.origin.x + rect.size.width * 0.5, rect.origin.y + rect.size.height * 0.5};
}
}

UIWindow::UIWindow(UIScreen& screen)
    : UIView(screen.GetBounds())
    , m_Screen(screen)
{
    // Starts hidden, so a root set before the window is shown gets its appearance callbacks from
    // SetWindowHidden instead.
    SetHidden(true);
}

UIWindow::~UIWindow()
{
    if (s_KeyWindow == this)
        s_KeyWindow = nullptr;
}

void UIWindow::SetRootViewController(std::shared_ptr<UIViewController> controller)
{
    // Holds the old root through its callbacks, even if one of them replaces m_Root.
    std::shared_ptr<UIViewController> old = m_Root;
    if (old == controller)
        return;
    // Read once, so each BeginAppearance below gets its EndAppearance even if a callback shows or
    // hides the window.
    const bool visible = !IsHidden();
    if (old != nullptr)
    {
        if (visible)
            old->BeginAppearance(false);
        // The view may have moved to another superview meanwhile; then it is left there.
        if (old->GetView() != nullptr && old->GetView()->GetSuperview() == this)
            old->GetView()->RemoveFromSuperview();
        if (visible)
            old->EndAppearance();
    }
    // Must be set before TurnInterface, whose layout pass reads m_Root to place the new view.
    m_Root = controller;
    if (controller == nullptr)
        return;
    // An empty mask forces nothing. The turn comes before the view gets its frame, so a root
    // locked to landscape is sized to the turned bounds.
    const uint32_t supported = controller->SupportedInterfaceOrientations();
    if (supported != 0 && (supported & InterfaceOrientationMaskBit(m_Screen.GetInterfaceOrientation())) == 0)
        TurnInterface(ForcedOrientation(supported), false);
    if (visible)
        controller->BeginAppearance(true);
    if (controller->GetView() != nullptr)
    {
        AddSubview(controller->GetViewPtr());
        controller->GetView()->SetFrame(GetBounds());
    }
    if (visible)
        controller->EndAppearance();
}

void UIWindow::MakeKeyAndVisible()
{
    // Set before showing, so the root's appearance callbacks already find this window as the key
    // one.
    s_KeyWindow = this;
    SetWindowHidden(false);
}

bool UIWindow::IsKeyWindow() const
{
    return s_KeyWindow == this;
}

void UIWindow::SetWindowHidden(bool hidden)
{
    SetHidden(hidden);
    // HasAppeared keeps a second show from repeating the callbacks.
    if (!hidden && m_Root != nullptr && !m_Root->HasAppeared())
    {
        std::shared_ptr<UIViewController> root = m_Root;
        root->BeginAppearance(true);
        root->EndAppearance();
    }
}

UIWindow* UIWindow::GetKeyWindow()
{
    return s_KeyWindow;
}

void UIWindow::LayoutSubviews()
{
    UIView* view = m_Root != nullptr ? m_Root->GetView() : nullptr;
    if (view == nullptr)
        return;
    if (view->GetSuperview() != this)
        AddSubview(m_Root->GetViewPtr());
    // A view turned by a transform keeps its own bounds; only its centre follows.
    if (view->GetTransform().IsIdentity())
        view->SetFrame(GetBounds());
    else
        view->SetCenter(CentreOf(GetBounds()));
}

void UIWindow::TurnInterface(int32_t orientation, bool withTransition)
{
    // Normalised before the comparison, so a value such as 0 or 9 counts as portrait and does
    // nothing when portrait is already shown.
    orientation = Normalised(orientation);
    const int32_t old = m_Screen.GetInterfaceOrientation();
    if (orientation == old)
        return;
    std::shared_ptr<UIViewController> root = m_Root;
    // The angle is the difference between the two orientations, not the new one's absolute angle.
    UIViewControllerTransitionCoordinator coordinator(
        CGAffineTransform::MakeRotation(InterfaceOrientationAngle(orientation) - InterfaceOrientationAngle(old)));
    if (withTransition && root != nullptr)
    {
        // The screen has not turned yet, so the coming size is worked out by swapping: from 1 to
        // 3, 320 by 568 becomes 568 by 320.
        CGSize size = GetBounds().size;
        if (InterfaceOrientationsCrossAxes(old, orientation))
            size = {size.height, size.width};
        root->ViewWillTransitionToSize(size, &coordinator);
        coordinator.RunAnimations();
    }
    // The screen turns first because the window copies its bounds from it. Running the layout pass
    // here, not on the next run loop turn, lets completions and observers see the finished layout.
    m_Screen.SetInterfaceOrientation(orientation);
    const CGRect bounds = m_Screen.GetBounds();
    SetBounds(bounds);
    SetCenter(CentreOf(bounds));
    SetNeedsLayout();
    NotifySafeAreaChange();
    RunLayoutPass();
    if (withTransition)
        coordinator.RunCompletions();
    PostTurnOf(m_Screen);
}

void UIDeviceSetOrientation(int32_t orientation)
{
    // Stored even when the interface does not follow, because ForcedOrientation prefers it when a
    // later root needs a turn.
    s_DeviceOrientation = Normalised(orientation);
    UIWindow* window = UIWindow::GetKeyWindow();
    UIViewController* root = window != nullptr ? window->GetRootViewController() : nullptr;
    if (root != nullptr && root->ShouldAutorotate() && (root->SupportedInterfaceOrientations() & InterfaceOrientationMaskBit(s_DeviceOrientation)))
        window->TurnInterface(s_DeviceOrientation, true);
}

int32_t UIDeviceGetOrientation()
{
    return s_DeviceOrientation;
}

int32_t UIApplicationGetStatusBarOrientation()
{
    return UIScreen::Main().GetInterfaceOrientation();
}

void UIApplicationSetStatusBarOrientation(int32_t orientation)
{
    // TurnInterface skips an unchanged orientation and posts the notification itself. Without a
    // key window on the main screen the other branch does both, turning the screen alone. The
    // root's mask is not consulted on either path.
    UIWindow* window = UIWindow::GetKeyWindow();
    if (window != nullptr && &window->GetScreen() == &UIScreen::Main())
        window->TurnInterface(orientation, false);
    else if (UIScreen::Main().GetInterfaceOrientation() != Normalised(orientation))
    {
        UIScreen::Main().SetInterfaceOrientation(orientation);
        PostTurnOf(UIScreen::Main());
    }
}
