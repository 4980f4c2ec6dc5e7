#pragma once
// The five view controllers that host the rendering view: one that turns with the device within
// the orientations the engine allows, and one locked to each interface orientation. The base
// posts the six view notifications and carries a device turn out as the engine needs it. Main
// thread.
#include <cstdint>
#include "Platform/UIKit/ViewController.h"

inline constexpr char kVuzadViewWillLayoutSubviews[] = "kVuzadViewWillLayoutSubviews";
inline constexpr char kVuzadViewDidLayoutSubviews[] = "kVuzadViewDidLayoutSubviews";
inline constexpr char kVuzadViewWillDisappear[] = "kVuzadViewWillDisappear";
inline constexpr char kVuzadViewDidDisappear[] = "kVuzadViewDidDisappear";
inline constexpr char kVuzadViewWillAppear[] = "kVuzadViewWillAppear";
inline constexpr char kVuzadViewDidAppear[] = "kVuzadViewDidAppear";

class VuzadViewControllerBase : public UIViewController
{
public:
    bool ShouldAutorotate() const override { return true; }
    // "UIStatusBarHidden" of Info.plist, read once; hidden when the key is absent.
    bool PrefersStatusBarHidden() const override;
    // 1 (light content) when "UIStatusBarStyle" is "UIStatusBarStyleLightContent", else 0; read once.
    int32_t PreferredStatusBarStyle() const override;
    bool PrefersHomeIndicatorAutoHidden() const override;
    uint32_t PreferredScreenEdgesDeferringSystemGestures() const override;
    void ViewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator) override;
    void ViewWillLayoutSubviews() override;
    void ViewDidLayoutSubviews() override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
};

// The orientations the engine allows to turn to, as the controller's mask.
uint32_t AutorotationMask();

class VuzadDefaultViewController : public VuzadViewControllerBase
{
public:
    // Only for an engine set to turn with the device: otherwise an assertion failure.
    VuzadDefaultViewController();
    uint32_t SupportedInterfaceOrientations() const override { return AutorotationMask(); }
};

// A controller locked to one orientation: it supports only that one and, before it appears,
// makes it the application's orientation.
template<int32_t kOrientation>
class VuzadOrientationLockedViewController : public VuzadViewControllerBase
{
public:
    uint32_t SupportedInterfaceOrientations() const override { return 1u << kOrientation; }
    void ViewWillAppear(bool animated) override;
};

using VuzadPortraitOnlyViewController = VuzadOrientationLockedViewController<1>;
using VuzadPortraitUpsideDownOnlyViewController = VuzadOrientationLockedViewController<2>;
using VuzadLandscapeRightOnlyViewController = VuzadOrientationLockedViewController<3>;
using VuzadLandscapeLeftOnlyViewController = VuzadOrientationLockedViewController<4>;

// Drops the cached Info.plist answers (tests change the bundle).
void ResetViewControllerInfoCache();
