#pragma once
// View controllers: the owner of one view, asked which interface orientations it supports and
// how the status bar and home indicator look, told when its view appears or disappears and when
// the view lays out, and told before the interface turns to a new size through a transition
// coordinator whose completion runs once the bounds have swapped and layout has run. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include "Platform/UIKit/View.h"

// The turn the interface is about to make, and the blocks to run along with it and after it.
class UIViewControllerTransitionCoordinator
{
public:
    explicit UIViewControllerTransitionCoordinator(const CGAffineTransform& targetTransform)
        : m_TargetTransform(targetTransform)
    {
    }
    CGAffineTransform GetTargetTransform() const { return m_TargetTransform; }
    // animation runs with the turn (null: none); completion once the turn is done.
    void AnimateAlongsideTransition(std::function<void()> animation, std::function<void()> completion);

    // The window kit's steps: the animations, then (after the bounds swap) the completions.
    void RunAnimations();
    void RunCompletions();

private:
    CGAffineTransform m_TargetTransform;
    std::vector<std::function<void()>> m_Animations;
    std::vector<std::function<void()>> m_Completions;
};

class UIViewController
{
public:
    UIViewController() = default;
    virtual ~UIViewController();
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    UIView* GetView() const { return m_View.get(); }
    const std::shared_ptr<UIView>& GetViewPtr() const { return m_View; }
    // Makes the view this controller's (null: none); the previous view stays where it is in the
    // view tree but no longer belongs to this controller.
    void SetView(std::shared_ptr<UIView> view);

    // The interface orientations shown, as a mask of 1 << orientation: by default every one but
    // upside down on a phone, every one on a pad.
    virtual uint32_t SupportedInterfaceOrientations() const;
    virtual bool ShouldAutorotate() const { return true; }
    virtual bool PrefersStatusBarHidden() const { return false; }
    virtual int32_t PreferredStatusBarStyle() const { return 0; }
    virtual bool PrefersHomeIndicatorAutoHidden() const { return false; }
    // Screen edges (bits 1 top, 2 left, 4 bottom, 8 right) whose system gestures come second.
    virtual uint32_t PreferredScreenEdgesDeferringSystemGestures() const { return 0; }
    // Ask the system to read the two answers above again; counted.
    void SetNeedsUpdateOfHomeIndicatorAutoHidden() { ++m_HomeIndicatorUpdates; }
    void SetNeedsUpdateOfScreenEdgesDeferringSystemGestures() { ++m_DeferringUpdates; }
    int GetHomeIndicatorUpdateCount() const { return m_HomeIndicatorUpdates; }
    int GetDeferringGesturesUpdateCount() const { return m_DeferringUpdates; }

    // The interface is about to turn so that the view gets size; coordinator may be null.
    virtual void ViewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator) {}
    virtual void ViewWillLayoutSubviews() {}
    virtual void ViewDidLayoutSubviews() {}
    virtual void ViewWillAppear(bool animated) {}
    virtual void ViewDidAppear(bool animated) {}
    virtual void ViewWillDisappear(bool animated) {}
    virtual void ViewDidDisappear(bool animated) {}

    // The controller shown over this one, or null.
    UIViewController* GetPresentedViewController() const { return m_Presented.get(); }
    void PresentViewController(std::shared_ptr<UIViewController> controller) { m_Presented = std::move(controller); }
    void DismissViewController() { m_Presented.reset(); }

    // Turns the interface to the device's orientation when the key window's root controller
    // allows it (and off an orientation it no longer supports); counted.
    static void AttemptRotationToDeviceOrientation();
    static int GetAttemptRotationCount();

    // The window kit's appearance steps: each sends its callbacks only on a change.
    void BeginAppearance(bool appearing);
    void EndAppearance();
    bool HasAppeared() const { return m_Appearance == Appearance::kShown; }

private:
    enum class Appearance
    {
        kHidden,
        kAppearing,
        kShown,
        kDisappearing,
    };
    std::shared_ptr<UIView> m_View;
    std::shared_ptr<UIViewController> m_Presented;
    Appearance m_Appearance = Appearance::kHidden;
    int m_HomeIndicatorUpdates = 0;
    int m_DeferringUpdates = 0;
};
