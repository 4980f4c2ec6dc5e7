// Orientation conversions and turns, and the activity indicator.
#include "PlatformDependent/rEvoveZovize/OrientationSupport.h"
#include <cmath>
#include <cstdio>
#include "Platform/UIKit/Log.h"
#include "Platform/UIKit/Window.h"

namespace
{
// Points closer to an axis than this count as on it.
constexpr double kOnAxis = 1.1920928955078125e-7;

// The single indicator on show; null means none.
std::shared_ptr<ActivityIndicator> s_Indicator;

// Compares at 64 bits before narrowing, so a huge value becomes 1 instead of wrapping into range.
// Values below 1 pass unchanged.
int32_t KeptOrInPortrait(int64_t orientation)
{
    return orientation > 4 ? 1 : int32_t(orientation);
}
}

// Orientation 1 and anything outside 2 to 4 count as unrotated.
CGAffineTransform RotationForOrientation(int32_t orientation)
{
    if (orientation < 2 || orientation > 4)
        return CGAffineTransform::Identity();
    return CGAffineTransform::MakeRotation(InterfaceOrientationAngle(orientation));
}

// Undoes the first turn, then applies the second; equal orientations give the identity.
CGAffineTransform RotationBetweenOrientations(int32_t from, int32_t to)
{
    return CGAffineTransform::Concat(RotationForOrientation(from).Invert(), RotationForOrientation(to));
}

int32_t InterfaceToEngineOrientation(int32_t interfaceOrientation)
{
    return KeptOrInPortrait(interfaceOrientation);
}

int32_t EngineToInterfaceOrientation(int64_t orientation)
{
    return KeptOrInPortrait(orientation);
}

// Reads the orientation from where the screen's origin lands in fixed coordinates. On a 390 by 844
// screen, (0, 0) gives 1, (390, 844) gives 2, (390, 0) gives 3 and (0, 844) gives 4. Without a
// window the main screen is used.
int32_t ControllerInterfaceOrientation(const UIViewController* controller)
{
    const UIView* view = controller != nullptr ? controller->GetView() : nullptr;
    const UIWindow* window = view != nullptr ? view->GetWindow() : nullptr;
    const UIScreen& screen = window != nullptr ? window->GetScreen() : UIScreen::Main();
    const CGPoint origin = screen.ConvertPointToFixedCoordinateSpace({0.0, 0.0});
    const bool onX = std::fabs(origin.x) < kOnAxis;
    const bool onY = std::fabs(origin.y) < kOnAxis;
    if (onX && onY)
        return 1;
    if (onX)
        return 4;
    if (onY)
        return 3;
    return 2;
}

int32_t ControllerEngineOrientation(const UIViewController* controller)
{
    return KeptOrInPortrait(ControllerInterfaceOrientation(controller));
}

// A transform with a = 0 and b = 1 is 90 degrees, so orientation 1 becomes 3. Angles other than
// quarter turns leave the orientation unchanged.
int32_t OrientationAfterTransform(int32_t orientation, const CGAffineTransform& transform)
{
    const double degrees = double(atan2f(float(transform.b), float(transform.a))) * 57.29577951308232;
    // Rounding absorbs float error, so 89.99999 still counts as 90.
    const long rotDeg = std::lround(degrees);
    if (rotDeg == 0)
        return orientation;
    if (rotDeg != 90 && rotDeg != -90 && rotDeg != 180 && rotDeg != -180)
    {
        NSAssertionFailure("rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
        return orientation;
    }
    if (orientation < 1 || orientation > 4)
    {
        std::printf("rotation unhandled: %d\n", int(rotDeg));
        return orientation;
    }
    // Rows: 90, -90, a half turn; columns: from 1 to 4.
    static const int32_t kAfter[3][4] = {{3, 4, 2, 1}, {4, 3, 1, 2}, {2, 1, 4, 3}};
    // 180 and -180 are the same half turn and share the last row.
    const int row = rotDeg == 90 ? 0 : (rotDeg == -90 ? 1 : 2);
    return kAfter[row][orientation - 1];
}

void ApplyOrientationToView(const UIViewController* controller, UIView* view, int32_t orientation)
{
    if (view == nullptr)
        return;
    const CGAffineTransform turn = RotationBetweenOrientations(ControllerEngineOrientation(controller), orientation);
    const CGSize size = view->GetBounds().size;
    // The turn relative to the current transform, so it is taken before SetTransform replaces
    // that. Applying the same turn again gives the identity and keeps the size.
    const CGAffineTransform change = CGAffineTransform::Concat(view->GetTransform().Invert(), turn);
    view->SetTransform(turn);
    CGRect bounds;
    // A quarter turn swaps the sides: 100 by 200 becomes 200 by 100. The absolute values drop the
    // signs a rotation brings in.
    bounds.size = {std::fabs(size.width * change.a + size.height * change.c), std::fabs(size.width * change.b + size.height * change.d)};
    view->SetBounds(bounds);
}

void ActivityIndicator::Show(const std::shared_ptr<UIView>& parent)
{
    m_Parent = parent;
    if (parent != nullptr)
        parent->AddSubview(shared_from_this());
    StartAnimating();
}

// Recentres on each layout pass, so the indicator follows changes in the parent's size.
void ActivityIndicator::LayoutSubviews()
{
    if (m_Parent == nullptr)
        return;
    const CGRect bounds = m_Parent->GetBounds();
    SetCenter({bounds.size.width * 0.5, bounds.size.height * 0.5});
}

// A negative style means no indicator, and a second call while one is shown changes nothing, even
// with another parent or style.
void ShowActivityIndicator(const std::shared_ptr<UIView>& parent, int32_t style)
{
    if (style < 0 || s_Indicator != nullptr)
        return;
    s_Indicator = std::make_shared<ActivityIndicator>(style);
    s_Indicator->SetContentScaleFactor(UIScreen::Main().GetScale());
    s_Indicator->Show(parent);
}

void HideActivityIndicator()
{
    if (s_Indicator == nullptr)
        return;
    s_Indicator->StopAnimating();
    s_Indicator->RemoveFromSuperview();
    s_Indicator.reset();
}

// Borrowed pointer, null when nothing is shown; HideActivityIndicator drops the reference behind
// it.
ActivityIndicator* GetActivityIndicator()
{
    return s_Indicator.get();
}
