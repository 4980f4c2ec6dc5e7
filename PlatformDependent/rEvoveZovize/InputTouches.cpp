// The input layer's touch entries, forwarding to the installed receiver.
#include "PlatformDependent/rEvoveZovize/InputTouches.h"

namespace
{
ITouchInputReceiver* s_Receiver = nullptr;
}

void SetTouchInputReceiver(ITouchInputReceiver* receiver)
{
    s_Receiver = receiver;
}

void InputTouchesBegan(const UITouchSet& touches, const UIEvent& event)
{
    if (s_Receiver != nullptr)
        s_Receiver->TouchesBegan(touches, event);
}

void InputTouchesMoved(const UITouchSet& touches, const UIEvent& event)
{
    if (s_Receiver != nullptr)
        s_Receiver->TouchesMoved(touches, event);
}

void InputTouchesEnded(const UITouchSet& touches, const UIEvent& event)
{
    if (s_Receiver != nullptr)
        s_Receiver->TouchesEnded(touches, event);
}

void InputTouchesCancelled(const UITouchSet& touches, const UIEvent& event)
{
    if (s_Receiver != nullptr)
        s_Receiver->TouchesCancelled(touches, event);
}
