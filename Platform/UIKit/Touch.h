#pragma once
// Touches. One touch object lives from the finger's down to its up or cancel, so its identity is
// stable across phases. Touch events queued by the host (the script's touch lines, in the key
// window's points) reach the views on the run loop: each delivery is one event whose touches
// have one phase each; several moves of one touch before a delivery collapse into one; a touch
// that already changed in the delivery waits for the next one. Timestamps are host-clock seconds
// of the queued event. Main thread.
#include <cstdint>
#include <memory>
#include "Platform/UIKit/View.h"

enum UITouchPhase : int32_t
{
    UITouchPhaseBegan = 0,
    UITouchPhaseMoved = 1,
    UITouchPhaseStationary = 2,
    UITouchPhaseEnded = 3,
    UITouchPhaseCancelled = 4,
};

enum UITouchType : int32_t
{
    UITouchTypeDirect = 0,
    UITouchTypeIndirect = 1,
    UITouchTypePencil = 2,
};

class UITouch
{
public:
    UITouchPhase GetPhase() const { return m_Phase; }
    double GetTimestamp() const { return m_Timestamp; }
    // Quick repeated taps near each other count up.
    int32_t GetTapCount() const { return m_TapCount; }
    UITouchType GetType() const { return m_Type; }
    // The view the touch went down in; it keeps it until it ends.
    UIView* GetView() const { return m_View.lock().get(); }
    UIWindow* GetWindow() const { return m_Window; }
    // The location now and at the previous delivery, in the view's bounds space (null: window).
    CGPoint LocationInView(const UIView* view) const;
    CGPoint PreviousLocationInView(const UIView* view) const;
    CGPoint PreciseLocationInView(const UIView* view) const { return LocationInView(view); }
    CGPoint PrecisePreviousLocationInView(const UIView* view) const { return PreviousLocationInView(view); }
    // A finger's contact: radius 20 points within 5, no force and no tilt; a stylus sample
    // (UITouchSample) brings its own force and angles.
    double GetMajorRadius() const { return 20.0; }
    double GetMajorRadiusTolerance() const { return 5.0; }
    double GetForce() const { return m_Force; }
    double GetMaximumPossibleForce() const { return m_MaximumForce; }
    double GetAltitudeAngle() const { return m_Altitude; }
    double GetAzimuthAngleInView(const UIView*) const { return m_Azimuth; }

private:
    friend class TouchDelivery;
    friend struct UITouchSample;
    UITouchPhase m_Phase = UITouchPhaseBegan;
    UITouchType m_Type = UITouchTypeDirect;
    double m_Force = 0.0;
    double m_MaximumForce = 0.0;
    double m_Altitude = M_PI / 2.0;
    double m_Azimuth = 0.0;
    double m_Timestamp = 0.0;
    int32_t m_TapCount = 1;
    std::weak_ptr<UIView> m_View;
    UIWindow* m_Window = nullptr;
    CGPoint m_Location;
    CGPoint m_PreviousLocation;
};

// One delivery: the touches still down, those that end in it included.
class UIEvent
{
public:
    const UITouchSet& GetAllTouches() const { return m_AllTouches; }
    double GetTimestamp() const { return m_Timestamp; }

private:
    friend class TouchDelivery;
    UITouchSet m_AllTouches;
    double m_Timestamp = 0.0;
};

enum class TouchAction
{
    kDown,
    kMove,
    kUp,
    kCancel,
};

// One touch sample outside the host's finger deliveries, as a stylus or a test gives it: Apply
// sets the touch's phase, type, view, window location, timestamp, force and angles.
struct UITouchSample
{
    UITouchPhase phase = UITouchPhaseBegan;
    UITouchType type = UITouchTypeDirect;
    std::shared_ptr<UIView> view;
    CGPoint location;
    double timestamp = 0.0;
    double force = 0.0;
    double maximumForce = 0.0;
    double altitude = M_PI / 2.0;
    double azimuth = 0.0;

    void Apply(UITouch& touch) const;
};

// Queues one finger event at a point of the key window; delivered on the run loop. A down for a
// finger already down, and any other event for a finger that is not down, are dropped.
void UITouchQueueEvent(TouchAction action, int32_t finger, CGPoint point);
// Delivers what is queued now, as the run loop would (tests; the kit calls it from the loop).
void UITouchDeliverPending();
// Forgets every finger and queued event (tests).
void UITouchReset();

// Registers the host script's touch lines "touch-down ID X Y", "touch-move ID X Y",
// "touch-up ID X Y" and "touch-cancel ID X Y": a finger number and a point of the key window.
void RegisterTouchScriptLines();
