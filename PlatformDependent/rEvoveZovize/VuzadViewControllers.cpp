// The rendering view's controllers.
#include "PlatformDependent/rEvoveZovize/VuzadViewControllers.h"
#include <optional>
#include "Platform/Foundation/Foundation.h"
#include "Platform/UIKit/Log.h"
#include "Platform/UIKit/Notification.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/OrientationSupport.h"
#include "PlatformDependent/rEvoveZovize/ScreenManagerIPhone.h"
#include "PlatformDependent/rEvoveZovize/ViewHandling.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
// An empty optional means "not read yet", which is different from a cached false or 0. Both caches
// are shared by all controllers and have no lock, so they rely on main-thread use.
std::optional<bool> s_StatusBarHidden;
std::optional<int32_t> s_StatusBarStyle;

// Posts the view notification with the window's root controller as its object.
void PostRootControllerNotification(const char* name)
{
    // Without a window the notification still goes out, with a null object, so an observer must
    // accept that.
    UIWindow* window = VuzadViewHandling::Get().GetWindow();
    NotificationCenter::Default().Post(name, window != nullptr ? window->GetRootViewController() : nullptr);
}
}

// Empties both caches, so the next call of each getter reads Info.plist again.
void ResetViewControllerInfoCache()
{
    s_StatusBarHidden.reset();
    s_StatusBarStyle.reset();
}

bool VuzadViewControllerBase::PrefersStatusBarHidden() const
{
    if (!s_StatusBarHidden)
    {
        const PlistValue* value = Bundle::Main().GetInfo().Find("UIStatusBarHidden");
        s_StatusBarHidden = value == nullptr || value->GetBoolean();
    }
    return *s_StatusBarHidden;
}

int32_t VuzadViewControllerBase::PreferredStatusBarStyle() const
{
    if (!s_StatusBarStyle)
    {
        const PlistValue* value = Bundle::Main().GetInfo().Find("UIStatusBarStyle");
        // The type is tested before the text, so a number or another kind of value under the key
        // yields 0, as any other string does.
        s_StatusBarStyle = value != nullptr && value->GetType() == PlistType::kString && value->GetText() == "UIStatusBarStyleLightContent" ? 1 : 0;
    }
    return *s_StatusBarStyle;
}

bool VuzadViewControllerBase::PrefersHomeIndicatorAutoHidden() const
{
    // Asked of the player settings at each call, unlike the status bar answers above, so
    // ResetViewControllerInfoCache has no bearing on it.
    return GetHideHomeIndicator(GetPlayerSettingsPtr());
}

uint32_t VuzadViewControllerBase::PreferredScreenEdgesDeferringSystemGestures() const
{
    return uint32_t(GetDeferSystemGesturesEdges(GetPlayerSettingsPtr()));
}

// Works out the orientation the turn leads to and, if this controller supports it, tells the view
// handling before the turn and again from the transition's completion. An unsupported target skips
// both calls, but the base class still gets the new size.
void VuzadViewControllerBase::ViewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    // Read before the turn starts: the completion below runs later and needs the orientation that
    // was left, hence the capture by value.
    const int32_t old = ControllerEngineOrientation(this);
    const CGAffineTransform turn = coordinator != nullptr ? coordinator->GetTargetTransform() : CGAffineTransform{0, 0, 0, 0, 0, 0};
    const int32_t next = EngineToInterfaceOrientation(OrientationAfterTransform(old, turn));
    // The mask has one bit per interface orientation. For next = 3 the bit is 8: a mask of 30 (1
    // to 4 all allowed) contains it, while the portrait lock's mask of 2 does not.
    if (SupportedInterfaceOrientations() & (1u << next))
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        // This switch is static and affects all views, not just this one, so the completion turns
        // it on again.
        UIView::SetAnimationsEnabled(settings != nullptr && settings->useOSAutorotation);
        VuzadViewHandling::Get().InterfaceWillChangeOrientationTo(next);
        if (coordinator != nullptr)
        {
            // The null first argument means nothing is animated alongside; the lambda is the
            // completion.
            coordinator->AnimateAlongsideTransition(nullptr, [this, old] {
                if (UIView* view = GetView())
                    view->SetNeedsLayout();
                VuzadViewHandling::Get().InterfaceDidChangeOrientationFrom(old);
                UIView::SetAnimationsEnabled(true);
            });
        }
    }
    UIViewController::ViewWillTransitionToSize(size, coordinator);
}

// This and the five overrides below call the base class first and post afterwards, so observers
// run once UIKit's own handling is done.
void VuzadViewControllerBase::ViewWillLayoutSubviews()
{
    UIViewController::ViewWillLayoutSubviews();
    PostRootControllerNotification(kVuzadViewWillLayoutSubviews);
}

void VuzadViewControllerBase::ViewDidLayoutSubviews()
{
    UIViewController::ViewDidLayoutSubviews();
    PostRootControllerNotification(kVuzadViewDidLayoutSubviews);
}

void VuzadViewControllerBase::ViewWillAppear(bool animated)
{
    UIViewController::ViewWillAppear(animated);
    PostRootControllerNotification(kVuzadViewWillAppear);
}

void VuzadViewControllerBase::ViewDidAppear(bool animated)
{
    UIViewController::ViewDidAppear(animated);
    PostRootControllerNotification(kVuzadViewDidAppear);
}

void VuzadViewControllerBase::ViewWillDisappear(bool animated)
{
    UIViewController::ViewWillDisappear(animated);
    PostRootControllerNotification(kVuzadViewWillDisappear);
}

void VuzadViewControllerBase::ViewDidDisappear(bool animated)
{
    UIViewController::ViewDidDisappear(animated);
    PostRootControllerNotification(kVuzadViewDidDisappear);
}

// Asks the engine about each orientation from 1 to 4 and sets the bit of that number. If 1 and 3
// are allowed, the result is 2 | 8 = 10. Bit 0 stays unset, and a missing engine entry gives 0.
uint32_t AutorotationMask()
{
    const ShellEngineEntries& engine = GetShellEngineEntries();
    uint32_t mask = 0;
    for (int32_t orientation = 1; orientation <= 4; ++orientation)
    {
        if (engine.isAutorotationAllowed && engine.isAutorotationAllowed(orientation))
            mask |= 1u << orientation;
    }
    return mask;
}

VuzadDefaultViewController::VuzadDefaultViewController()
{
    const ShellEngineEntries& engine = GetShellEngineEntries();
    // A missing entry counts as autorotation being off and fails the assertion too.
    if (!engine.autorotationOn || !engine.autorotationOn())
        NSAssertionFailure("VuzadDefaultViewController should be used only if vuzad is set to autorotate");
}

template<int32_t kOrientation>
void VuzadOrientationLockedViewController<kOrientation>::ViewWillAppear(bool animated)
{
    // Comes before the base call because that call posts kVuzadViewWillAppear: its observers then
    // find the application's orientation already updated.
    VuzadViewHandling::Get().UpdateAppOrientation(kOrientation);
    VuzadViewControllerBase::ViewWillAppear(animated);
}

// The member template is defined in this source file, so other files can link only against the
// instantiations listed here. Another orientation would need its own line.
template class VuzadOrientationLockedViewController<1>;
template class VuzadOrientationLockedViewController<2>;
template class VuzadOrientationLockedViewController<3>;
template class VuzadOrientationLockedViewController<4>;
