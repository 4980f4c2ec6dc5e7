// The one presented alert and the ways its buttons get pressed.
#include "Platform/UIKit/Alert.h"
#include "Platform/Host/Host.h"
#include "Platform/UIKit/RunLoop.h"

namespace
{
std::shared_ptr<UIAlertController> s_Presented;
}

void UIAlertController::AddAction(std::string title, std::function<void()> handler)
{
    m_Actions.push_back({std::move(title), std::move(handler)});
}

bool PresentAlert(std::shared_ptr<UIAlertController> alert)
{
    if (alert == nullptr || s_Presented != nullptr)
        return false;
    s_Presented = alert;
    // The callback shares ownership of the alert and presses only if that same alert is still up,
    // since it may have been dismissed or replaced by then. An alert without buttons is never
    // dismissed this way.
    if (GetHostOptions().GetValue("host-auto-dismiss-alerts") != nullptr && !alert->GetActions().empty())
    {
        RunLoop::Main().Schedule([alert] {
            if (s_Presented == alert)
                PressAlertButton(alert->GetActions().front().title);
        });
    }
    return true;
}

std::shared_ptr<UIAlertController> GetPresentedAlert()
{
    return s_Presented;
}

bool PressAlertButton(const std::string& title)
{
    // The alert stays alive while its handler runs, also when the handler presents another one.
    const std::shared_ptr<UIAlertController> alert = s_Presented;
    if (alert == nullptr)
        return false;
    for (const UIAlertController::Action& action : alert->GetActions())
    {
        // With duplicate titles the first button added wins.
        if (action.title != title)
            continue;
        // Copied because the handler may add actions to this alert, which can move the vector's
        // elements. Clearing s_Presented before the call lets the handler present the next alert.
        const std::function<void()> handler = action.handler;
        s_Presented = nullptr;
        if (handler)
            handler();
        return true;
    }
    return false;
}
