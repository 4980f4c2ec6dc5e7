#pragma once
// A modal alert: a title, a message and buttons, presented one at a time. Headless, nobody sees
// it: a button is pressed by a script line ("alert-press TITLE"), by a test, or, with the host
// option "--host-auto-dismiss-alerts", the first button on the next run-loop pass after the
// presentation.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIAlertController
{
public:
    struct Action
    {
        std::string title;
        std::function<void()> handler;
    };

    UIAlertController(std::string title, std::string message)
        : m_Title(std::move(title))
        , m_Message(std::move(message))
    {
    }
    void AddAction(std::string title, std::function<void()> handler);
    const std::string& GetTitle() const { return m_Title; }
    const std::string& GetMessage() const { return m_Message; }
    const std::vector<Action>& GetActions() const { return m_Actions; }

private:
    std::string m_Title;
    std::string m_Message;
    std::vector<Action> m_Actions;
};

// Presents the alert; false (nothing presented) while another one is.
bool PresentAlert(std::shared_ptr<UIAlertController> alert);
// The alert presented now, or null.
std::shared_ptr<UIAlertController> GetPresentedAlert();
// Presses the button of that title on the presented alert: the alert is dismissed, then the
// button's handler runs. False when no alert is presented or it has no such button.
bool PressAlertButton(const std::string& title);
