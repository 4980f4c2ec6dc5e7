// Touches: the queue of finger events and their delivery to views, one event per delivery.
#include "Platform/UIKit/Touch.h"
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <cstdlib>
#include "Platform/UIKit/HostScript.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Window.h"

namespace
{
struct QueuedTouch
{
    TouchAction action;
    int32_t finger;
    CGPoint point;
    double time;
};

// The whole text as a number; false for anything else.
bool ParseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(value);
}

// "ID X Y": an integer finger and a point.
bool ParseTouchLine(const std::vector<std::string>& arguments, int32_t& finger, CGPoint& point)
{
    double id = 0.0;
    if (arguments.size() != 3 || !ParseNumber(arguments[0], id) || id != std::floor(id) || std::fabs(id) > 2147483647.0)
        return false;
    finger = int32_t(id);
    return ParseNumber(arguments[1], point.x) && ParseNumber(arguments[2], point.y);
}

// A tap repeats the previous one when it goes down this soon and this near after that one's up.
constexpr double kRepeatTapSeconds = 0.35;
constexpr double kRepeatTapPoints = 20.0;
}

class TouchDelivery
{
public:
    static TouchDelivery& Get()
    {
        static TouchDelivery s_Delivery;
        return s_Delivery;
    }

    void Queue(const QueuedTouch& event)
    {
        m_Queue.push_back(event);
        if (!m_Scheduled)
        {
            m_Scheduled = true;
            RunLoop::Main().Schedule([] { TouchDelivery::Get().DeliverScheduled(); });
        }
    }

    void DeliverScheduled()
    {
        m_Scheduled = false;
        DeliverOnce();
        if (!m_Queue.empty() && !m_Scheduled)
        {
            m_Scheduled = true;
            RunLoop::Main().PerformAfterDelay(this, 0.0, [] { TouchDelivery::Get().DeliverScheduled(); });
        }
    }

    // One event: queued finger events in order until one for a finger that already changed in
    // this event (moves of one finger collapse into one).
    void DeliverOnce()
    {
        std::map<int32_t, std::shared_ptr<UITouch>> changed;
        double time = 0.0;
        while (!m_Queue.empty())
        {
            const QueuedTouch event = m_Queue.front();
            auto active = m_Fingers.find(event.finger);
            auto previous = changed.find(event.finger);
            if (previous != changed.end() && !(event.action == TouchAction::kMove && previous->second->m_Phase == UITouchPhaseMoved))
                break;
            m_Queue.pop_front();
            time = event.time;
            if (event.action == TouchAction::kDown)
            {
                if (active != m_Fingers.end())
                    continue;
                std::shared_ptr<UITouch> touch = Begin(event);
                if (touch == nullptr)
                    continue;
                m_Fingers[event.finger] = touch;
                changed[event.finger] = touch;
                continue;
            }
            if (active == m_Fingers.end())
                continue;
            UITouch& touch = *active->second;
            if (previous == changed.end())
                touch.m_PreviousLocation = touch.m_Location;
            touch.m_Location = event.point;
            touch.m_Timestamp = event.time;
            touch.m_Phase = event.action == TouchAction::kMove ? UITouchPhaseMoved
                                                               : (event.action == TouchAction::kUp ? UITouchPhaseEnded : UITouchPhaseCancelled);
            changed[event.finger] = active->second;
        }
        if (changed.empty())
            return;
        UIEvent uiEvent;
        uiEvent.m_Timestamp = time;
        for (const auto& [finger, touch] : m_Fingers)
            uiEvent.m_AllTouches.push_back(touch);
        for (UITouchPhase phase : {UITouchPhaseBegan, UITouchPhaseMoved, UITouchPhaseEnded, UITouchPhaseCancelled})
            Send(phase, changed, uiEvent);
        for (const auto& [finger, touch] : changed)
        {
            if (touch->m_Phase == UITouchPhaseEnded || touch->m_Phase == UITouchPhaseCancelled)
            {
                if (touch->m_Phase == UITouchPhaseEnded)
                    RememberTap(*touch);
                m_Fingers.erase(finger);
            }
        }
    }

    void Reset()
    {
        m_Queue.clear();
        m_Fingers.clear();
        m_LastTapTime = -1.0;
        m_LastTapCount = 0;
        m_Scheduled = false;
        RunLoop::Main().CancelPerformRequests(this);
    }

private:
    std::shared_ptr<UITouch> Begin(const QueuedTouch& event)
    {
        UIWindow* window = UIWindow::GetKeyWindow();
        if (window == nullptr)
            return nullptr;
        UIView* hit = window->HitTest(event.point);
        if (hit == nullptr)
            return nullptr;
        auto touch = std::make_shared<UITouch>();
        touch->m_Window = window;
        touch->m_View = hit->weak_from_this();
        touch->m_Location = touch->m_PreviousLocation = event.point;
        touch->m_Timestamp = event.time;
        touch->m_Phase = UITouchPhaseBegan;
        const bool repeat = m_LastTapCount > 0 && event.time - m_LastTapTime <= kRepeatTapSeconds &&
                            std::hypot(event.point.x - m_LastTapPoint.x, event.point.y - m_LastTapPoint.y) <= kRepeatTapPoints;
        touch->m_TapCount = repeat ? m_LastTapCount + 1 : 1;
        return touch;
    }

    void RememberTap(const UITouch& touch)
    {
        m_LastTapTime = touch.m_Timestamp;
        m_LastTapPoint = touch.m_Location;
        m_LastTapCount = touch.m_TapCount;
    }

    // The touches of one phase, view by view.
    static void Send(UITouchPhase phase, const std::map<int32_t, std::shared_ptr<UITouch>>& changed, const UIEvent& event)
    {
        std::vector<std::pair<std::shared_ptr<UIView>, UITouchSet>> byView;
        for (const auto& [finger, touch] : changed)
        {
            std::shared_ptr<UIView> view = touch->m_View.lock();
            if (touch->m_Phase != phase || view == nullptr)
                continue;
            auto entry = std::find_if(byView.begin(), byView.end(), [&view](const auto& e) { return e.first == view; });
            if (entry == byView.end())
                byView.push_back({view, {touch}});
            else
                entry->second.push_back(touch);
        }
        for (const auto& [view, touches] : byView)
        {
            switch (phase)
            {
                case UITouchPhaseBegan: view->TouchesBegan(touches, event); break;
                case UITouchPhaseMoved: view->TouchesMoved(touches, event); break;
                case UITouchPhaseEnded: view->TouchesEnded(touches, event); break;
                default: view->TouchesCancelled(touches, event); break;
            }
        }
    }

    std::deque<QueuedTouch> m_Queue;
    std::map<int32_t, std::shared_ptr<UITouch>> m_Fingers;
    bool m_Scheduled = false;
    double m_LastTapTime = -1.0;
    CGPoint m_LastTapPoint;
    int32_t m_LastTapCount = 0;
};

CGPoint UITouch::LocationInView(const UIView* view) const
{
    return view != nullptr ? view->ConvertPointFromWindow(m_Location) : m_Location;
}

CGPoint UITouch::PreviousLocationInView(const UIView* view) const
{
    return view != nullptr ? view->ConvertPointFromWindow(m_PreviousLocation) : m_PreviousLocation;
}

void UITouchSample::Apply(UITouch& touch) const
{
    touch.m_PreviousLocation = touch.m_Location;
    touch.m_Phase = phase;
    touch.m_Type = type;
    touch.m_View = view;
    touch.m_Window = nullptr;
    touch.m_Location = location;
    touch.m_Timestamp = timestamp;
    touch.m_Force = force;
    touch.m_MaximumForce = maximumForce;
    touch.m_Altitude = altitude;
    touch.m_Azimuth = azimuth;
}

void UITouchQueueEvent(TouchAction action, int32_t finger, CGPoint point)
{
    TouchDelivery::Get().Queue({action, finger, point, RunLoop::Now()});
}

void UITouchDeliverPending()
{
    TouchDelivery::Get().DeliverOnce();
}

void UITouchReset()
{
    TouchDelivery::Get().Reset();
}

void RegisterTouchScriptLines()
{
    const std::pair<const char*, TouchAction> kinds[] = {{"touch-down", TouchAction::kDown},
                                                         {"touch-move", TouchAction::kMove},
                                                         {"touch-up", TouchAction::kUp},
                                                         {"touch-cancel", TouchAction::kCancel}};
    for (const auto& [kind, action] : kinds)
    {
        HostScriptLineKind handler;
        handler.check = [](const std::vector<std::string>& arguments) {
            int32_t finger = 0;
            CGPoint point;
            return ParseTouchLine(arguments, finger, point);
        };
        handler.run = [action = action](const HostScriptLine& line) {
            int32_t finger = 0;
            CGPoint point;
            if (ParseTouchLine(line.arguments, finger, point))
                UITouchQueueEvent(action, finger, point);
        };
        RegisterHostScriptLineKind(kind, std::move(handler));
    }
}
