// View controllers and transition coordinators.
#include "Platform/UIKit/ViewController.h"
#include "Platform/UIKit/Window.h"

namespace
{
int s_AttemptRotationCount = 0;

// Every orientation but upside down.
constexpr uint32_t kPhoneOrientations = 2 | 8 | 16;
constexpr uint32_t kPadOrientations = 2 | 4 | 8 | 16;
}

void UIViewControllerTransitionCoordinator::AnimateAlongsideTransition(std::function<void()> animation, std::function<void()> completion)
{
    if (animation)
        m_Animations.push_back(std::move(animation));
    if (completion)
        m_Completions.push_back(std::move(completion));
}

void UIViewControllerTransitionCoordinator::RunAnimations()
{
    std::vector<std::function<void()>> animations;
    // Swapping the list out means a block runs once, and one added by a running block goes to the
    // fresh list without disturbing this loop.
    animations.swap(m_Animations);
    for (const std::function<void()>& animation : animations)
        animation();
}

void UIViewControllerTransitionCoordinator::RunCompletions()
{
    std::vector<std::function<void()>> completions;
    completions.swap(m_Completions);
    for (const std::function<void()>& completion : completions)
        completion();
}

UIViewController::~UIViewController()
{
    // Another controller may have taken the view over since; its link must stay.
    if (m_View != nullptr && m_View->m_Controller == this)
        m_View->m_Controller = nullptr;
}

void UIViewController::SetView(std::shared_ptr<UIView> view)
{
    // Unlinked before the assignment, which may destroy the old view. Setting the same view again
    // works, since the link is restored below.
    if (m_View != nullptr && m_View->m_Controller == this)
        m_View->m_Controller = nullptr;
    m_View = std::move(view);
    if (m_View != nullptr)
        m_View->m_Controller = this;
}

uint32_t UIViewController::SupportedInterfaceOrientations() const
{
    return UIScreen::Main().GetProfile().idiom == DeviceIdiom::kPad ? kPadOrientations : kPhoneOrientations;
}

void UIViewController::AttemptRotationToDeviceOrientation()
{
    ++s_AttemptRotationCount;
    UIWindow* window = UIWindow::GetKeyWindow();
    UIViewController* root = window != nullptr ? window->GetRootViewController() : nullptr;
    if (root == nullptr || !root->ShouldAutorotate())
        return;
    const uint32_t supported = root->SupportedInterfaceOrientations();
    const int32_t device = UIDeviceGetOrientation();
    // A device orientation outside 1 to 4 has no bit and falls through. With the phone mask 26,
    // device 3 has bit 8 and turns the interface; device 2 has bit 4 and does not.
    if (supported & InterfaceOrientationMaskBit(device))
    {
        window->TurnInterface(device, true);
        return;
    }
    if (supported & InterfaceOrientationMaskBit(window->GetScreen().GetInterfaceOrientation()))
        return;
    // Reached when neither the device's nor the present orientation is supported. Upside down is
    // tried last; a mask of 16 gives 4, and an empty mask leaves the interface alone.
    for (int32_t orientation : {1, 3, 4, 2})
    {
        if (supported & InterfaceOrientationMaskBit(orientation))
        {
            window->TurnInterface(orientation, true);
            return;
        }
    }
}

int UIViewController::GetAttemptRotationCount()
{
    return s_AttemptRotationCount;
}

void UIViewController::BeginAppearance(bool appearing)
{
    // A disappearance can be turned round halfway: the state goes straight to kAppearing without
    // ViewDidDisappear. The state is set before the callback, so a repeated call from inside it
    // does nothing.
    if (appearing && (m_Appearance == Appearance::kHidden || m_Appearance == Appearance::kDisappearing))
    {
        m_Appearance = Appearance::kAppearing;
        ViewWillAppear(false);
    }
    else if (!appearing && (m_Appearance == Appearance::kShown || m_Appearance == Appearance::kAppearing))
    {
        m_Appearance = Appearance::kDisappearing;
        ViewWillDisappear(false);
    }
}

void UIViewController::EndAppearance()
{
    // Finishes whichever step is open; in kShown or kHidden there is none, so a second call sends
    // nothing.
    if (m_Appearance == Appearance::kAppearing)
    {
        m_Appearance = Appearance::kShown;
        ViewDidAppear(false);
    }
    else if (m_Appearance == Appearance::kDisappearing)
    {
        m_Appearance = Appearance::kHidden;
        ViewDidDisappear(false);
    }
}
