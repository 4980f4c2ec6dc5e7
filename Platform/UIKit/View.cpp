// Views, their geometry and the layout pass.
#include "Platform/UIKit/View.h"
#include <algorithm>
#include <cmath>
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/ViewController.h"
#include "Platform/UIKit/Window.h"

namespace
{
bool s_AnimationsEnabled = true;

// Views marked for layout, in the order they were marked.
std::vector<std::weak_ptr<UIView>>& PendingLayout()
{
    // Weak entries let a marked view be destroyed while it waits; the pass then skips it.
    static std::vector<std::weak_ptr<UIView>> s_Pending;
    return s_Pending;
}

int Depth(const UIView* view)
{
    int depth = 0;
    for (const UIView* parent = view->GetSuperview(); parent != nullptr; parent = parent->GetSuperview())
        ++depth;
    return depth;
}

// A layout that keeps marking views again must still end.
constexpr int kMaxLayoutRounds = 64;
}

// Sets the fields directly, so nothing is marked for layout here. A 50 by 50 frame at {100, 100}
// gives the centre {125, 125}.
UIView::UIView(CGRect frame)
{
    m_Bounds.size = frame.size;
    m_Center = {frame.origin.x + frame.size.width * 0.5, frame.origin.y + frame.size.height * 0.5};
}

UIView::~UIView()
{
    // A subview that someone else still owns outlives this view, and its raw back pointer would
    // dangle.
    for (const std::shared_ptr<UIView>& subview : m_Subviews)
        subview->m_Superview = nullptr;
}

void UIView::SetBounds(CGRect bounds)
{
    const CGSize old = m_Bounds.size;
    m_Bounds = bounds;
    if (old == bounds.size)
        return;
    const double dw = bounds.size.width - old.width;
    const double dh = bounds.size.height - old.height;
    for (const std::shared_ptr<UIView>& subview : m_Subviews)
    {
        const uint32_t mask = subview->m_AutoresizingMask;
        if ((mask & (UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight)) == 0)
            continue;
        // The subview takes the whole difference and keeps its frame origin: going from 320 to 568
        // wide turns a subview of 300 into 548. SetFrame leads back into SetBounds, so flexible
        // views further down follow.
        CGRect frame = subview->GetFrame();
        if (mask & UIViewAutoresizingFlexibleWidth)
            frame.size.width = std::max(0.0, frame.size.width + dw);
        if (mask & UIViewAutoresizingFlexibleHeight)
            frame.size.height = std::max(0.0, frame.size.height + dh);
        subview->SetFrame(frame);
    }
    SetNeedsLayout();
}

CGRect UIView::GetFrame() const
{
    const double w = m_Bounds.size.width;
    const double h = m_Bounds.size.height;
    // Size of the box around the transformed bounds. A quarter turn (a and d 0, b 1, c -1) makes
    // 320 by 568 appear as 568 by 320.
    const double width = std::fabs(w * m_Transform.a) + std::fabs(h * m_Transform.c);
    const double height = std::fabs(w * m_Transform.b) + std::fabs(h * m_Transform.d);
    CGRect frame;
    frame.size = {width, height};
    frame.origin = {m_Center.x - width * 0.5 + m_Transform.tx, m_Center.y - height * 0.5 + m_Transform.ty};
    return frame;
}

void UIView::SetFrame(CGRect frame)
{
    CGRect bounds = m_Bounds;
    bounds.size = frame.size;
    m_Center = {frame.origin.x + frame.size.width * 0.5, frame.origin.y + frame.size.height * 0.5};
    SetBounds(bounds);
}

void UIView::AddSubview(const std::shared_ptr<UIView>& view)
{
    if (view == nullptr || view.get() == this)
        return;
    std::shared_ptr<UIView> keep = view;
    if (view->m_Superview != nullptr)
        view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(keep);
    // A view marked before a shared pointer owned it, as in a constructor, left an empty entry
    // that the pass drops, so it is listed here. A double entry costs nothing, since the first
    // layout clears the flag.
    if (keep->m_NeedsLayout)
        PendingLayout().push_back(keep);
}

void UIView::RemoveFromSuperview()
{
    UIView* parent = m_Superview;
    if (parent == nullptr)
        return;
    // The parent's list may hold the last owner, and erasing it would destroy this view inside its
    // own method.
    std::shared_ptr<UIView> keep = shared_from_this();
    m_Superview = nullptr;
    auto& siblings = parent->m_Subviews;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const std::shared_ptr<UIView>& v) { return v.get() == this; }),
                   siblings.end());
}

void UIView::BringSubviewToFront(UIView* view)
{
    auto found = std::find_if(m_Subviews.begin(), m_Subviews.end(), [view](const std::shared_ptr<UIView>& v) { return v.get() == view; });
    if (found == m_Subviews.end())
        return;
    std::shared_ptr<UIView> keep = *found;
    m_Subviews.erase(found);
    m_Subviews.push_back(keep);
}

UIWindow* UIView::GetWindow() const
{
    return m_Superview != nullptr ? m_Superview->GetWindow() : nullptr;
}

UIEdgeInsets UIView::GetSafeAreaInsets() const
{
    UIWindow* window = GetWindow();
    return window != nullptr ? window->GetScreen().GetSafeAreaInsets() : UIEdgeInsets{};
}

void UIView::NotifySafeAreaChange()
{
    SafeAreaInsetsDidChange();
    // A copy, because a callback may add or remove subviews while the loop runs.
    const std::vector<std::shared_ptr<UIView>> subviews = m_Subviews;
    for (const std::shared_ptr<UIView>& subview : subviews)
        subview->NotifySafeAreaChange();
}

void UIView::SetNeedsLayout()
{
    if (m_NeedsLayout)
        return;
    m_NeedsLayout = true;
    PendingLayout().push_back(weak_from_this());
    RunLoop::Main().Schedule([] { UIView::RunLayoutPass(); });
}

void UIView::LayoutIfNeeded()
{
    if (!m_NeedsLayout)
        return;
    // Cleared before the callbacks, so a mark made during layout is kept and handled in a later
    // round.
    m_NeedsLayout = false;
    std::shared_ptr<UIView> keep = weak_from_this().lock();
    UIViewController* controller = m_Controller;
    if (controller != nullptr)
        controller->ViewWillLayoutSubviews();
    LayoutSubviews();
    // Layout may have swapped or destroyed the controller. SetView and the controller's destructor
    // reset m_Controller, so the saved pointer is used only while it still matches.
    if (controller != nullptr && controller == m_Controller)
        controller->ViewDidLayoutSubviews();
}

void UIView::RunLayoutPass()
{
    for (int round = 0; round < kMaxLayoutRounds; ++round)
    {
        std::vector<std::shared_ptr<UIView>> due;
        std::vector<std::weak_ptr<UIView>> waiting;
        for (const std::weak_ptr<UIView>& entry : PendingLayout())
        {
            std::shared_ptr<UIView> view = entry.lock();
            if (view == nullptr || !view->m_NeedsLayout)
                continue;
            if (view->GetWindow() != nullptr)
                due.push_back(view);
            else
                waiting.push_back(entry);
        }
        // Replaced before the layouts run, so marks they make collect for the next round. Marked
        // views outside a window stay listed for a later pass.
        PendingLayout() = std::move(waiting);
        if (due.empty())
            return;
        // A superview's layout can resize its subviews, so it goes first; views of equal depth
        // keep the order they were marked in.
        std::stable_sort(due.begin(), due.end(), [](const auto& x, const auto& y) { return Depth(x.get()) < Depth(y.get()); });
        for (const std::shared_ptr<UIView>& view : due)
            view->LayoutIfNeeded();
    }
}

UIView* UIView::HitTest(CGPoint point)
{
    // A hidden view, or a point outside the bounds, rules out the whole subtree, so a subview
    // reaching past its superview is not hit there.
    if (m_Hidden || !m_Bounds.Contains(point))
        return nullptr;
    for (auto it = m_Subviews.rbegin(); it != m_Subviews.rend(); ++it)
    {
        if (UIView* hit = (*it)->HitTest((*it)->ConvertPointFromSuperview(point)))
            return hit;
    }
    return this;
}

CGPoint UIView::ConvertPointFromSuperview(CGPoint point) const
{
    const CGAffineTransform inverse = m_Transform.Invert();
    // Offsets are taken from the centre, the point the transform turns about. With centre {125,
    // 125} and bounds 50 by 50, {110, 110} becomes -15 on each axis, then 10 after adding half the
    // size.
    const double x = point.x - m_Center.x;
    const double y = point.y - m_Center.y;
    return {inverse.a * x + inverse.c * y + inverse.tx + m_Bounds.origin.x + m_Bounds.size.width * 0.5,
            inverse.b * x + inverse.d * y + inverse.ty + m_Bounds.origin.y + m_Bounds.size.height * 0.5};
}

CGPoint UIView::ConvertPointFromWindow(CGPoint point) const
{
    if (m_Superview == nullptr)
        return point;
    return ConvertPointFromSuperview(m_Superview->ConvertPointFromWindow(point));
}

void UIView::SetAnimationsEnabled(bool enabled)
{
    s_AnimationsEnabled = enabled;
}

bool UIView::AreAnimationsEnabled()
{
    return s_AnimationsEnabled;
}
