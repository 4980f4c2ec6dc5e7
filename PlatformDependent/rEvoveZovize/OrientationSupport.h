#pragma once
// Keeping the engine's screen orientation and the interface orientation in step: the turns
// between orientations, the orientation a controller shows, the orientation after a turn, and
// turning a view by a transform when the interface must look rotated though its controller is
// not. Also the loading activity indicator over the launch screen. Orientation numbers: 1
// portrait, 2 portrait upside down, 3 landscape left, 4 landscape right, equal to the interface's
// values; conversions keep 1 to 4 and map every other value to 1. Main thread.
#include <cstdint>
#include <memory>
#include "Platform/UIKit/ViewController.h"

// 2: a half turn; 3: a quarter turn (π/2); 4: a quarter turn back (-π/2); otherwise none.
CGAffineTransform RotationForOrientation(int32_t orientation);
// The turn from one orientation to another: the inverse of from's, then to's.
CGAffineTransform RotationBetweenOrientations(int32_t from, int32_t to);

int32_t InterfaceToEngineOrientation(int32_t interfaceOrientation);
int32_t EngineToInterfaceOrientation(int64_t orientation);

// The orientation the controller's screen shows it in: where the interface's origin lies in the
// fixed (portrait) space. The main screen when the controller's view is in no window.
int32_t ControllerInterfaceOrientation(const UIViewController* controller);
// The same, values above 4 giving 1.
int32_t ControllerEngineOrientation(const UIViewController* controller);

// The orientation after the content turns by the transform: whole quarter and half turns
// (rounded to the nearest degree) follow the turn table, no turn keeps it; any other angle is an
// assertion failure and keeps it too.
int32_t OrientationAfterTransform(int32_t orientation, const CGAffineTransform& transform);

// Turns the view so that it looks as in orientation while the controller shows its own: the
// turn between the two becomes the view's transform, and its bounds take the size the change
// of turn gives (a quarter turn swaps width and height; the same orientation again keeps them).
void ApplyOrientationToView(const UIViewController* controller, UIView* view, int32_t orientation);

// The loading spinner, centred in its parent.
class ActivityIndicator : public UIActivityIndicatorView
{
public:
    using UIActivityIndicatorView::UIActivityIndicatorView;
    // Keeps the parent, adds itself to it and starts animating.
    void Show(const std::shared_ptr<UIView>& parent);
    void LayoutSubviews() override;

private:
    std::shared_ptr<UIView> m_Parent;
};

// Shows the one indicator over parent when style is 0 or more and none is shown yet.
void ShowActivityIndicator(const std::shared_ptr<UIView>& parent, int32_t style);
// Stops and removes the indicator when one is shown.
void HideActivityIndicator();
// The indicator shown, or null.
ActivityIndicator* GetActivityIndicator();
