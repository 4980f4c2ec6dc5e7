// The application controller's view handling and orientation requests.
#include "PlatformDependent/rEvoveZovize/ViewHandling.h"
#include <cstdio>
#include "Platform/Foundation/Foundation.h"
#include "Platform/UIKit/Log.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/Keyboard.h"
#include "PlatformDependent/rEvoveZovize/OrientationSupport.h"
#include "PlatformDependent/rEvoveZovize/VuzadViewControllers.h"

namespace
{
// Holds the one instance for both Get and Reset. After a Reset the next Get builds a new object,
// so references taken earlier must not be used any more.
std::unique_ptr<VuzadViewHandling>& Slot()
{
    static std::unique_ptr<VuzadViewHandling> s_Handling;
    return s_Handling;
}

// An engine entry that is not set counts as autorotation off.
bool AutorotationOn()
{
    const ShellEngineEntries& engine = GetShellEngineEntries();
    return engine.autorotationOn && engine.autorotationOn();
}

int32_t RequestedOrientation()
{
    const ShellEngineEntries& engine = GetShellEngineEntries();
    // Without an entry, the engine's orientation 1 is used. The result is an interface
    // orientation, which names the landscapes the other way round: the engine's landscape left is
    // the interface's landscape right.
    return EngineToInterfaceOrientation(engine.requestedOrientation ? engine.requestedOrientation() : 1);
}

// Half the size is added to the origin, so a rectangle at x 0 that is 568 wide has its centre at x
// 284.
CGPoint CentreOf(const CGRect& rect)
{
    return {rect.origin.x + rect.size.width * 0.5, rect.origin.y + rect.size.height * 0.5};
}
}

VuzadViewHandling& VuzadViewHandling::Get()
{
    std::unique_ptr<VuzadViewHandling>& slot = Slot();
    if (slot == nullptr)
        slot = std::make_unique<VuzadViewHandling>();
    return *slot;
}

void VuzadViewHandling::Reset()
{
    Slot().reset();
}

UIViewController* VuzadViewHandling::GetViewControllerForOrientation(int32_t orientation) const
{
    // The range test guards the five-entry array: -1 or 5 gives null. The pointer is borrowed, and
    // replacing the entry can end the controller's life.
    return orientation >= 0 && orientation <= 4 ? m_ViewControllerForOrientation[orientation].get() : nullptr;
}

// Has to run before CreateUI, which reports a missing window or view as an assertion failure.
void VuzadViewHandling::CreateWindowAndView()
{
    m_Window = std::make_shared<UIWindow>(UIScreen::Main());
    m_VuzadView = CreateVuzadView();
}

std::shared_ptr<VuzadView> VuzadViewHandling::CreateVuzadView()
{
    return VuzadView::InitFromMainScreen();
}

std::shared_ptr<UIViewController> VuzadViewHandling::CreateVuzadViewControllerDefault()
{
    return std::make_shared<VuzadDefaultViewController>();
}

std::shared_ptr<UIViewController> VuzadViewHandling::CreateVuzadViewControllerForOrientation(int32_t orientation)
{
    switch (orientation)
    {
        case 1: return std::make_shared<VuzadPortraitOnlyViewController>();
        case 2: return std::make_shared<VuzadPortraitUpsideDownOnlyViewController>();
        case 3: return std::make_shared<VuzadLandscapeRightOnlyViewController>();
        case 4: return std::make_shared<VuzadLandscapeLeftOnlyViewController>();
        default: NSAssertionFailure("bad UIInterfaceOrientation provided"); return nullptr;
    }
}

std::shared_ptr<UIViewController> VuzadViewHandling::CreateRootViewControllerForOrientation(int32_t orientation)
{
    // 0 is reported, yet execution goes on and still returns the turning controller; -1 or 5
    // returns null without a report.
    if (orientation == 0)
        NSAssertionFailure("Bad UIInterfaceOrientation provided");
    if (orientation < 0 || orientation > 4)
        return nullptr;
    if (orientation == 0)
        return TurningController();
    // A reference into the array, so the assignment below stores the new controller and later
    // calls return the same one. CheckOrientationRequest relies on that identity to see that the
    // right controller already shows.
    std::shared_ptr<UIViewController>& entry = m_ViewControllerForOrientation[orientation];
    if (entry == nullptr)
        entry = CreateVuzadViewControllerForOrientation(orientation);
    return entry;
}

std::shared_ptr<UIViewController> VuzadViewHandling::TurningController()
{
    // Entry 0 is reached directly because asking CreateRootViewControllerForOrientation for 0
    // would log an assertion failure.
    std::shared_ptr<UIViewController>& entry = m_ViewControllerForOrientation[0];
    if (entry == nullptr)
        entry = CreateVuzadViewControllerDefault();
    return entry;
}

std::shared_ptr<UIViewController> VuzadViewHandling::CreateRootViewController()
{
    return AutorotationOn() ? TurningController() : CreateRootViewControllerForOrientation(RequestedOrientation());
}

// Makes the rendering view the root view and hands it to the controller. Without a rendering view
// m_RootView stays as it was, which CreateUI then checks.
void VuzadViewHandling::WillStartWithViewController(const std::shared_ptr<UIViewController>& controller)
{
    if (m_VuzadView == nullptr)
        return;
    m_VuzadView->SetContentScaleFactor(ScaleForScreen(UIScreen::Main()));
    m_VuzadView->SetAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_RootView = m_VuzadView;
    if (controller != nullptr)
        controller->SetView(m_RootView);
}

UIViewController* VuzadViewHandling::TopMostController() const
{
    // Starts from the window's own root controller, which can differ from m_RootController until
    // ShowGameUI has installed that one. The result is null without a window or a root.
    UIViewController* top = m_Window != nullptr ? m_Window->GetRootViewController() : nullptr;
    while (top != nullptr && top->GetPresentedViewController() != nullptr)
        top = top->GetPresentedViewController();
    return top;
}

// Runs after CreateWindowAndView and before ShowGameUI. It prepares m_RootController and gives it
// the view, but leaves putting both into the window to ShowGameUI.
void VuzadViewHandling::CreateUI()
{
    if (m_VuzadView == nullptr)
        NSAssertionFailure("_vuzadView should be inited at this point");
    if (m_Window == nullptr)
        NSAssertionFailure("_window should be inited at this point");
    m_RootController = CreateRootViewController();
    WillStartWithViewController(m_RootController);
    if (m_RootView == nullptr)
        NSAssertionFailure("_rootView  should be inited at this point");
    if (m_RootController == nullptr)
        NSAssertionFailure("_rootController should be inited at this point");
    // The failures above are reported and passed over; a missing window has to stop here because
    // the steps below dereference it.
    if (m_Window == nullptr)
        return;
    m_Window->MakeKeyAndVisible();
    // Animations stay off through the launch; the last step of ShowGameUI turns them on again.
    UIView::SetAnimationsEnabled(false);
    UpdateAppOrientation(ControllerEngineOrientation(m_Window->GetRootViewController()));
    // The indicator goes over the launch screen's view; until that exists, over the window.
    const PlistValue& info = Bundle::Main().GetInfo();
    const PlistValue* style = info.Find("Vuzad_LoadingActivityIndicatorStyle");
    // A missing or non-numeric style becomes -1, which shows no indicator.
    ShowActivityIndicator(m_Window, style != nullptr && style->IsNumber() ? style->GetIntValue() : -1);
    const PlistValue* controllerBased = info.Find("UIViewControllerBasedStatusBarAppearance");
    // The message is printed only when the key is present and false; a missing key prints nothing.
    if (controllerBased != nullptr && !controllerBased->GetBoolean())
        std::puts("\nSetting UIViewControllerBasedStatusBarAppearance to NO is no longer supported.\nApple actively discourages that, and all "
                  "application-wide methods of changing status bar appearance are deprecated\n");
}

// Replaces the launch content with the running game. The order matters: a pending orientation
// request is carried out first, so that the surface is recreated and the view inserted with the
// final controller.
void VuzadViewHandling::ShowGameUI()
{
    HideActivityIndicator();
    CheckOrientationRequest();
    if (m_VuzadView != nullptr)
        m_VuzadView->RecreateRenderingSurface();
    if (m_Window != nullptr && m_RootView != nullptr)
    {
        m_Window->AddSubview(m_RootView);
        m_Window->SetRootViewController(m_RootController);
        // Comes last so that the game view lies above whatever else the window holds after the
        // root controller is set.
        m_Window->BringSubviewToFront(m_RootView.get());
    }
    UpdateAppOrientation(ControllerEngineOrientation(m_RootController.get()));
    SetEngineStarted(true);
    const ShellEngineEntries& engine = GetShellEngineEntries();
    // The first frame runs with presenting skipped, and the flag is cleared before Repaint. A
    // paused engine gets no such frame, but Repaint is still called.
    SetSkipPresent(true);
    if (!(engine.isPaused && engine.isPaused()))
        RunShellFrame();
    SetSkipPresent(false);
    Repaint();
    UIView::SetAnimationsEnabled(true);
}

// Moves the root view from the current controller to the given one and fits window and view to the
// screen. Both the locked and the turning case of an orientation request end up here.
void VuzadViewHandling::TransitionToViewController(const std::shared_ptr<UIViewController>& controller)
{
    if (m_Window == nullptr || controller == nullptr)
        return;
    // The copy keeps the old controller alive until DidTransitionToViewController has received its
    // pointer. It may be the last owner, since CheckOrientationRequest can already have replaced
    // entry 0.
    const std::shared_ptr<UIViewController> old = m_RootController;
    m_Window->SetWindowHidden(true);
    m_Window->SetWindowHidden(false);
    // A view belongs to one controller at a time, so the old one gives it up before the new one
    // takes it below.
    if (old != nullptr)
        old->SetView(nullptr);
    m_Window->SetRootViewController(nullptr);
    m_Window->SetRootViewController(controller);
    m_RootController = controller;
    controller->SetView(m_RootView);
    m_Window->SetBounds(UIScreen::Main().GetBounds());
    m_Window->SetCenter(CentreOf(m_Window->GetBounds()));
    if (m_RootView != nullptr)
    {
        CGRect bounds = m_RootView->GetBounds();
        // Only the size is taken from the window; the view keeps its own bounds origin.
        bounds.size = m_Window->GetBounds().size;
        m_RootView->SetBounds(bounds);
        m_RootView->SetCenter(m_Window->GetCenter());
    }
    m_Window->MakeKeyAndVisible();
    // Lays out at once instead of on the next pass, so the view has its new bounds before it is
    // told that the transition is over.
    m_Window->LayoutSubviews();
    DidTransitionToViewController(controller.get(), old.get());
}

// A request always goes through the carry-out step. A changed mask alone does so only when
// autorotation is on and the shown orientation is no longer allowed, or when the turning
// controller is not the one showing.
void VuzadViewHandling::CheckOrientationRequest()
{
    const ShellEngineEntries& engine = GetShellEngineEntries();
    const bool requested = engine.orientationRequested && engine.orientationRequested();
    const bool maskChanged = engine.autorotationMaskChanged && engine.autorotationMaskChanged();
    if (!requested && !maskChanged)
        return;
    const bool autorotation = AutorotationOn();
    bool carryOut = requested;
    if (maskChanged && autorotation)
    {
        UIViewController* root = m_Window != nullptr ? m_Window->GetRootViewController() : nullptr;
        const bool defaultShown = root != nullptr && root == m_ViewControllerForOrientation[0].get();
        // The mask has one bit per interface orientation, at the position of its number: portrait
        // is 1 and tests the value 2, landscape right is 3 and tests 8.
        if (defaultShown && (AutorotationMask() & (1u << ControllerInterfaceOrientation(root))))
        {
            UIViewController::AttemptRotationToDeviceOrientation();
        }
        else
        {
            // The new object differs from m_RootController, and that difference is what makes the
            // carry-out step below perform a transition. The old controller stays alive as the
            // root until then.
            m_ViewControllerForOrientation[0] = CreateVuzadViewControllerDefault();
            carryOut = true;
        }
    }
    if (carryOut)
    {
        if (m_VuzadView != nullptr)
            m_VuzadView->SetNeedsLayout();
        if (autorotation)
        {
            const std::shared_ptr<UIViewController> turning = TurningController();
            if (turning != m_RootController)
                TransitionToViewController(turning);
            UIViewController::AttemptRotationToDeviceOrientation();
        }
        else
        {
            const int32_t orientation = RequestedOrientation();
            // An entry not yet created is null and so never equals an existing root, which leads
            // to a switch. When the locked controller already shows, nothing is switched.
            if (m_RootController == nullptr || m_RootController != m_ViewControllerForOrientation[orientation])
                OrientInterface(orientation);
        }
    }
    // Cleared last, so the request still counts as pending while the switch runs. A changed mask
    // that needed no action is cleared here too.
    if (engine.clearOrientationRequest)
        engine.clearOrientationRequest();
}

void VuzadViewHandling::OrientInterface(int32_t orientation)
{
    const ShellEngineEntries& engine = GetShellEngineEntries();
    // A started engine finishes its rendering before the view changes controller and size
    // underneath it.
    if (IsEngineStarted() && engine.finishRendering)
        engine.finishRendering();
    KeyboardDelegate::StartReorientation();
    // Saved first, because InterfaceWillChangeOrientationTo overwrites m_CurOrientation.
    const int32_t old = m_CurOrientation;
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(CreateRootViewControllerForOrientation(orientation));
    InterfaceDidChangeOrientationFrom(old);
    UIApplicationSetStatusBarOrientation(orientation);
    KeyboardDelegate::FinishReorientation();
}

// Sets the orientation outright, without a turn: the view gets 0 as the previous orientation, and
// both halves of the rotation are reported back to back.
void VuzadViewHandling::UpdateAppOrientation(int32_t orientation)
{
    m_CurOrientation = orientation;
    if (m_VuzadView != nullptr)
    {
        m_VuzadView->WillRotateToOrientation(orientation, 0);
        m_VuzadView->DidRotate();
    }
}

void VuzadViewHandling::InterfaceWillChangeOrientationTo(int32_t orientation)
{
    const int32_t old = m_CurOrientation;
    m_CurOrientation = orientation;
    if (m_VuzadView != nullptr)
        m_VuzadView->WillRotateToOrientation(orientation, old);
}

void VuzadViewHandling::InterfaceDidChangeOrientationFrom(int32_t)
{
    if (m_VuzadView != nullptr)
        m_VuzadView->DidRotate();
}

void VuzadViewHandling::DidTransitionToViewController(UIViewController* to, UIViewController*)
{
    const int32_t orientation = ControllerInterfaceOrientation(to);
    if (m_VuzadView != nullptr)
    {
        // The view's own content orientation serves as the previous one, since m_CurOrientation
        // may already hold the new value when OrientInterface is the caller. The turning path has
        // no such calls around it, so this is where its view learns of the change.
        m_VuzadView->WillRotateToOrientation(orientation, m_VuzadView->GetContentOrientation());
        m_VuzadView->DidRotate();
    }
    m_CurOrientation = orientation;
}

void VuzadViewHandling::ExecuteForEveryViewController(const std::function<void(UIViewController&)>& function) const
{
    for (const std::shared_ptr<UIViewController>& controller : m_ViewControllerForOrientation)
    {
        // Entries are filled on first use, so a null one only means that this orientation has not
        // been needed yet.
        if (controller != nullptr)
            function(*controller);
    }
}

void VuzadViewHandling::NotifyHideHomeButtonChange() const
{
    // Kept controllers that are not showing are told as well, not just the current root.
    ExecuteForEveryViewController([](UIViewController& controller) { controller.SetNeedsUpdateOfHomeIndicatorAutoHidden(); });
}

void VuzadViewHandling::NotifyDeferSystemGesturesChange() const
{
    ExecuteForEveryViewController([](UIViewController& controller) { controller.SetNeedsUpdateOfScreenEdgesDeferringSystemGestures(); });
}

void AppControllerNotifyHomeButton()
{
    VuzadViewHandling::Get().NotifyHideHomeButtonChange();
}

void AppControllerNotifyDeferGestures()
{
    VuzadViewHandling::Get().NotifyDeferSystemGesturesChange();
}
