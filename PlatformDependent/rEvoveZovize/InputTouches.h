#pragma once
// The input layer's touch entries: the rendering view hands each touch delivery here, to be
// queued for the input layer's touch pool. Until that pool is built, deliveries go to the
// receiver installed (tests), or nowhere.
#include "Platform/UIKit/Touch.h"

class ITouchInputReceiver
{
public:
    virtual ~ITouchInputReceiver() = default;
    virtual void TouchesBegan(const UITouchSet& touches, const UIEvent& event) = 0;
    virtual void TouchesMoved(const UITouchSet& touches, const UIEvent& event) = 0;
    virtual void TouchesEnded(const UITouchSet& touches, const UIEvent& event) = 0;
    virtual void TouchesCancelled(const UITouchSet& touches, const UIEvent& event) = 0;
};

// Installs the receiver (null removes it); it must outlive its installation.
void SetTouchInputReceiver(ITouchInputReceiver* receiver);

void InputTouchesBegan(const UITouchSet& touches, const UIEvent& event);
void InputTouchesMoved(const UITouchSet& touches, const UIEvent& event);
void InputTouchesEnded(const UITouchSet& touches, const UIEvent& event);
void InputTouchesCancelled(const UITouchSet& touches, const UIEvent& event);
