#pragma once
// Views: a rectangle of content with bounds, centre and transform inside its superview, a scale
// from points to pixels, subviews drawn over it in order, touch flags and the touch callbacks.
// A view whose bounds size changes, or that is asked to, lays out its subviews on the next pass
// of the run loop (before the next display-link tick), bracketed by its controller's layout
// callbacks. Main thread.
#include <cstdint>
#include <memory>
#include <vector>
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/ViewGeometry.h"

class UIEvent;
class UITouch;
class UIView;
class UIViewController;
class UIWindow;

using UITouchSet = std::vector<std::shared_ptr<UITouch>>;

// Autoresizing flags: the view's width and height follow its superview's.
enum : uint32_t
{
    UIViewAutoresizingFlexibleWidth = 2,
    UIViewAutoresizingFlexibleHeight = 16,
};

// The accessibility trait of a view that takes direct touches.
constexpr uint64_t UIAccessibilityTraitAllowsDirectInteraction = 1ull << 17;

class UIView : public std::enable_shared_from_this<UIView>
{
public:
    explicit UIView(CGRect frame = {});
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    CGRect GetBounds() const { return m_Bounds; }
    // A new bounds size marks the view for layout and resizes flexible subviews.
    void SetBounds(CGRect bounds);
    CGPoint GetCenter() const { return m_Center; }
    void SetCenter(CGPoint center) { m_Center = center; }
    // The bounds as its superview sees them, turned by the transform (axis-aligned box).
    CGRect GetFrame() const;
    // Sets the bounds size and the centre from a rectangle of the superview.
    void SetFrame(CGRect frame);
    CGAffineTransform GetTransform() const { return m_Transform; }
    void SetTransform(const CGAffineTransform& transform) { m_Transform = transform; }
    double GetContentScaleFactor() const { return m_ContentScaleFactor; }
    void SetContentScaleFactor(double scale) { m_ContentScaleFactor = scale; }

    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    bool IsMultipleTouchEnabled() const { return m_MultipleTouch; }
    void SetMultipleTouchEnabled(bool enabled) { m_MultipleTouch = enabled; }
    bool IsExclusiveTouch() const { return m_ExclusiveTouch; }
    void SetExclusiveTouch(bool exclusive) { m_ExclusiveTouch = exclusive; }
    uint32_t GetAutoresizingMask() const { return m_AutoresizingMask; }
    void SetAutoresizingMask(uint32_t mask) { m_AutoresizingMask = mask; }
    bool IsAccessibilityElement() const { return m_AccessibilityElement; }
    void SetIsAccessibilityElement(bool element) { m_AccessibilityElement = element; }
    uint64_t GetAccessibilityTraits() const { return m_AccessibilityTraits; }
    void SetAccessibilityTraits(uint64_t traits) { m_AccessibilityTraits = traits; }

    UIView* GetSuperview() const { return m_Superview; }
    const std::vector<std::shared_ptr<UIView>>& GetSubviews() const { return m_Subviews; }
    // Adds the view on top (moving it from another superview).
    void AddSubview(const std::shared_ptr<UIView>& view);
    void RemoveFromSuperview();
    void BringSubviewToFront(UIView* view);
    // The window at the root of the superview chain, or null.
    virtual UIWindow* GetWindow() const;
    // The controller whose view this is, or null.
    UIViewController* GetViewController() const { return m_Controller; }

    // The screen's safe-area insets while the view is in a window, else none.
    UIEdgeInsets GetSafeAreaInsets() const;
    // Called when the insets changed (the interface turned).
    virtual void SafeAreaInsetsDidChange() {}

    // Marks the view for layout on the next pass.
    void SetNeedsLayout();
    bool NeedsLayout() const { return m_NeedsLayout; }
    // Lays the view out now when it is marked.
    void LayoutIfNeeded();
    // Lays out its subviews; the view's own layout step.
    virtual void LayoutSubviews() {}

    // The topmost visible view below this one (or this one) that holds the point, given in this
    // view's bounds space; null when the point lies outside.
    UIView* HitTest(CGPoint point);
    // A point of the window (or of the topmost superview) in this view's bounds space.
    CGPoint ConvertPointFromWindow(CGPoint point) const;

    virtual void TouchesBegan(const UITouchSet& touches, const UIEvent& event) {}
    virtual void TouchesMoved(const UITouchSet& touches, const UIEvent& event) {}
    virtual void TouchesEnded(const UITouchSet& touches, const UIEvent& event) {}
    virtual void TouchesCancelled(const UITouchSet& touches, const UIEvent& event) {}

    // Whether view changes animate; the kit never animates, it only keeps the switch.
    static void SetAnimationsEnabled(bool enabled);
    static bool AreAnimationsEnabled();

    // Lays out every view in a window that is marked, superviews first, until none is left.
    static void RunLayoutPass();

protected:
    // Tells this view and its subviews that the safe-area insets changed.
    void NotifySafeAreaChange();

private:
    friend class UIViewController;
    CGPoint ConvertPointFromSuperview(CGPoint point) const;

    CGRect m_Bounds;
    CGPoint m_Center;
    CGAffineTransform m_Transform;
    double m_ContentScaleFactor = 1.0;
    bool m_Hidden = false;
    bool m_MultipleTouch = false;
    bool m_ExclusiveTouch = false;
    bool m_AccessibilityElement = false;
    bool m_NeedsLayout = false;
    uint32_t m_AutoresizingMask = 0;
    uint64_t m_AccessibilityTraits = 0;
    UIView* m_Superview = nullptr;
    UIViewController* m_Controller = nullptr;
    std::vector<std::shared_ptr<UIView>> m_Subviews;
};

// The loading spinner: a view that remembers its style and whether it animates.
class UIActivityIndicatorView : public UIView
{
public:
    explicit UIActivityIndicatorView(int32_t style)
        : m_Style(style)
    {
    }
    int32_t GetStyle() const { return m_Style; }
    void StartAnimating() { m_Animating = true; }
    void StopAnimating() { m_Animating = false; }
    bool IsAnimating() const { return m_Animating; }

private:
    int32_t m_Style;
    bool m_Animating = false;
};
