/*
 * Collects touches into numbered slots as events arrive and publishes them as one stable snapshot
 * per frame. Process samples touches into the slots of s_Pool; UpdateTouches then closes the
 * frame, copies the slots to the snapshot that readers see and frees those that ended.
 * InitializeInput has to run first, since it decides whether this legacy path is on; with it off,
 * touches become GUI mouse events instead. A new-input context, if one exists, receives the
 * touches in both cases.
 */
#include "PlatformDependent/rEvoveZovize/iPhoneInputImpl.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include "PlatformDependent/rEvoveZovize/DeviceInformation.h"
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputContext.h"
#include "PlatformDependent/rEvoveZovize/Sensors.h"
#include "PlatformDependent/rEvoveZovize/ViewHandling.h"
#include "PlatformDependent/rEvoveZovize/VuzadView.h"
#include "Platform/UIKit/Screen.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
// One slot: the record scripts see, and behind it the touch it follows (null: free), the frame of
// its last update, the timestamp of its last sample and an end phase held back for one frame.
struct TouchSlot
{
    TouchRecord record;
    std::shared_ptr<UITouch> touch;
    uint32_t frame = 0;
    double timestamp = 0.0;
    // Zero means nothing is held back. The value is tested through IsEndPhase, so this relies on 0
    // not being an end phase.
    int32_t pendingEndPhase = 0;
};

bool IsEndPhase(int32_t phase)
{
    return phase == TouchRecord::kEnded || phase == TouchRecord::kCanceled;
}

class TouchPool : public ITouchSource
{
public:
    // Counts from the snapshot and leaves out ended, cancelled and indirect touches, so it can be
    // lower than GetTouchCount. With one moving finger, one that just ended and one indirect touch
    // it returns 1 of 3.
    int32_t GetActiveTouchCount() const override
    {
        int32_t count = 0;
        for (int32_t i = 0; i < m_SnapshotCount; ++i)
            if (!IsEndPhase(m_Snapshot[i].phase) && m_Snapshot[i].type != TouchRecord::kIndirectType)
                ++count;
        return count;
    }
    int32_t GetTouchCount() const override { return m_SnapshotCount; }
    // An index outside the snapshot returns false and leaves the caller's record as it was. The
    // index is a place in the snapshot, not a finger id.
    bool GetTouch(int32_t index, TouchRecord& touch) const override
    {
        if (index < 0 || index >= m_SnapshotCount)
            return false;
        touch = m_Snapshot[index];
        return true;
    }

    void ResetTouches() override { ResetInput(); }

    void Reset()
    {
        for (int32_t i = 0; i < kTouchSlotCount; ++i)
        {
            TouchSlot& slot = m_Slots[i];
            // A finger id is the slot's index and is set here alone, so it is used again once the
            // slot's touch has ended.
            slot.record.fingerId = i;
            slot.touch.reset();
            // Frame 0 lies before the counter's start at 1, so the first sample in a slot is taken
            // as the first of its frame.
            slot.frame = 0;
            slot.record.phase = TouchRecord::kCanceled;
            slot.pendingEndPhase = 0;
        }
        m_HighWater = 0;
        m_SnapshotCount = 0;
    }

    void Process(const UITouchSet& touches, const UIEvent& event);
    void Update();

    // Number of the frame being collected. A slot whose frame equals it has already been updated
    // in this frame; the phase and delta rules rest on that comparison.
    uint32_t m_Frame = 1;
    bool m_LegacyPathOn = false;
    bool m_PreciseStylus = false;
    // Views are compared by address and are not kept alive by these sets. Reset leaves both sets
    // as they are.
    std::unordered_set<const UIView*> m_IgnoredViews;
    std::unordered_set<const UIView*> m_MainViewMeasured;

private:
    TouchSlot* FindSlot(const std::shared_ptr<UITouch>& touch);
    void Sample(TouchSlot& slot, const UITouch& touch);

    TouchSlot m_Slots[kTouchSlotCount];
    // One past the highest slot in use, so the loops can stop early. FindSlot raises it and Update
    // lowers it: with slots 0 and 2 in use, it drops from 3 to 1 when slot 2 ends.
    uint32_t m_HighWater = 0;
    // Copies made by Update. Events that arrive later change the slots, not what readers see until
    // the next Update.
    TouchRecord m_Snapshot[kTouchSlotCount];
    int32_t m_SnapshotCount = 0;
};

TouchPool s_Pool;

std::mutex s_InputMutex;
Vector3f s_Acceleration(0, 0, 0);
double s_AccelerationTimestamp = -1.0;

void ClearAcceleration()
{
    std::lock_guard<std::mutex> lock(s_InputMutex);
    s_Acceleration = Vector3f(0, 0, 0);
}

UIView* MainView()
{
    return VuzadViewHandling::Get().GetVuzadView();
}

// The slot that follows the touch in this frame, else the lowest free one (null when all 128 are
// taken).
TouchSlot* TouchPool::FindSlot(const std::shared_ptr<UITouch>& touch)
{
    for (uint32_t i = 0; i < m_HighWater; ++i)
    {
        TouchSlot& slot = m_Slots[i];
        // A slot whose touch ended in this frame, or whose end is held back, no longer matches. If
        // the same touch object begins again at once, it gets a slot of its own and the earlier
        // end is not overwritten.
        if (slot.touch == touch && (slot.frame != m_Frame || !IsEndPhase(slot.record.phase)) && !IsEndPhase(slot.pendingEndPhase))
            return &slot;
    }
    for (uint32_t i = 0; i < uint32_t(kTouchSlotCount); ++i)
    {
        TouchSlot& slot = m_Slots[i];
        if (slot.touch == nullptr)
        {
            // The slot shares ownership of the touch from here until Update or Reset lets it go,
            // so the pointer comparison above stays meaningful.
            slot.touch = touch;
            m_HighWater = std::max(m_HighWater, i + 1);
            return &slot;
        }
    }
    return nullptr;
}

// Folds one sample into the slot's record. Several samples in one frame add up to one movement and
// one time span, while position, radius and tap count keep the latest value.
void TouchPool::Sample(TouchSlot& slot, const UITouch& touch)
{
    TouchRecord& record = slot.record;
    const int32_t phase = touch.GetPhase();
    // The slot may still hold the time of an earlier touch. Starting from this touch's own time
    // makes its first timeDelta 0.
    if (phase == TouchRecord::kBegan)
        slot.timestamp = touch.GetTimestamp();
    // The first sample of a frame starts the sums again and takes the phase as it is. Later ones
    // change the phase sparingly: a touch that begins and moves within one frame still shows as
    // begun, so scripts do not miss its start.
    if (phase == TouchRecord::kBegan || slot.frame != m_Frame)
    {
        record.positionDelta = Vector2f(0, 0);
        record.timeDelta = 0.0f;
        record.tapCount = 0;
        record.phase = phase;
        slot.pendingEndPhase = 0;
        record.pressure = record.maximumPossiblePressure = 1.0f;
        record.altitudeAngle = record.azimuthAngle = 0.0f;
    }
    else if (IsEndPhase(phase))
    {
        // An end within the frame of the touch's first sample is shown in the next frame.
        if (record.phase == TouchRecord::kBegan)
            slot.pendingEndPhase = phase;
        else
            record.phase = phase;
    }
    else if (phase == TouchRecord::kMoved && record.phase == TouchRecord::kStationary)
        record.phase = TouchRecord::kMoved;

    UIView* ownView = touch.GetView();
    // Views in mode 1 are measured against the main view if there is one; otherwise the touch's
    // own view is used, which may be null.
    const UIView* measuring = m_MainViewMeasured.count(ownView) != 0 && MainView() != nullptr ? MainView() : ownView;
    record.type = touch.GetType();
    CGPoint location, previous;
    // Precise positions need the setting, a capable device and a pencil. Other touches keep the
    // angles of 0 set at the start of the frame.
    if (m_PreciseStylus && IsPencilSupported() && touch.GetType() == UITouchTypePencil)
    {
        location = touch.PreciseLocationInView(measuring);
        previous = touch.PrecisePreviousLocationInView(measuring);
        record.azimuthAngle = float(touch.GetAzimuthAngleInView(measuring));
        record.altitudeAngle = float(touch.GetAltitudeAngle());
    }
    else
    {
        location = touch.LocationInView(measuring);
        previous = touch.PreviousLocationInView(measuring);
    }
    record.rawPosition = Vector2f(float(location.x), float(location.y));
    if (measuring != nullptr)
    {
        record.position = ViewPointToScreen(location, *measuring);
        const Vector2f before = ViewPointToScreen(previous, *measuring);
        // Adds this sample's step in screen units to the frame's sum: steps of 3 and 4 pixels
        // within one frame give a delta of 7. Without a view to measure in, position and delta are
        // left alone.
        record.positionDelta = Vector2f(record.positionDelta.x + record.position.x - before.x, record.positionDelta.y + record.position.y - before.y);
    }
    record.radius = float(touch.GetMajorRadius());
    record.radiusVariance = float(touch.GetMajorRadiusTolerance());
    record.tapCount = touch.GetTapCount();
    // A sample older than the previous one adds nothing instead of shortening the span.
    record.timeDelta += std::max(0.0f, float(touch.GetTimestamp() - slot.timestamp));
    slot.timestamp = touch.GetTimestamp();
    slot.frame = m_Frame;
    // For other touches the pressure stays at 1 of a maximum of 1.
    if (touch.GetType() == UITouchTypePencil || IsForceTouchAvailable())
    {
        record.pressure = float(touch.GetForce());
        record.maximumPossiblePressure = float(touch.GetMaximumPossibleForce());
    }
    if (record.timeDelta < 0.0f)
        record.timeDelta = 0.0f;
    if (slot.timestamp < 0.0)
        slot.timestamp = 0.0;
}

// Touches as GUI mouse events: began is a press, moved a drag, ended and cancelled a release.
void QueueTouchesAsMouseEvents(const UITouchSet& touches)
{
    UIView* main = MainView();
    for (const std::shared_ptr<UITouch>& touch : touches)
    {
        InputEvent event;
        switch (touch->GetPhase())
        {
            case UITouchPhaseBegan:
                event.type = InputEvent::kMouseDown;
                event.clickCount = 1;
                break;
            case UITouchPhaseMoved: event.type = InputEvent::kMouseDrag; break;
            case UITouchPhaseEnded:
            case UITouchPhaseCancelled:
                event.type = InputEvent::kMouseUp;
                event.clickCount = 1;
                break;
            // Continues the loop over the touches, so a stationary touch queues no event.
            default: continue;
        }
        const UIView* bounds = main != nullptr ? main : touch->GetView();
        if (bounds != nullptr)
        {
            const Vector2f screen = ViewPointToScreen(touch->LocationInView(touch->GetView()), *bounds);
            // ViewPointToScreen counts y from the bottom, mouse events from the top. On a screen
            // 1000 high, 800 becomes 200.
            event.mousePosition = Vector2f(screen.x, float(GetScreenManager().GetHeight()) - screen.y);
        }
        event.delta = Vector2f(0, 0);
        event.button = 0;
        event.pressure = touch->GetType() == UITouchTypePencil || IsForceTouchAvailable() ? float(touch->GetForce()) : 1.0f;
        GetGUIEventManager().QueueEvent(event);
    }
}

// Handles one batch of touches in any phase. The ignored views and the slots matter on the legacy
// path alone; the other two receivers get the batch unfiltered.
void TouchPool::Process(const UITouchSet& touches, const UIEvent& event)
{
    if (NewInputContext* context = GetNewInputContext())
        NewInputProcessTouches(*context, touches);
    if (!m_LegacyPathOn)
    {
        QueueTouchesAsMouseEvents(touches);
        return;
    }
    for (const std::shared_ptr<UITouch>& touch : touches)
    {
        if (m_IgnoredViews.count(touch->GetView()) != 0)
            continue;
        TouchSlot* slot = FindSlot(touch);
        // With no slot free, this touch is reported and dropped while the rest of the batch goes
        // on.
        if (slot == nullptr)
        {
            ErrorString("Out of free touches!");
            continue;
        }
        Sample(*slot, *touch);
    }
    // A touch the system no longer lists, without an end, was cancelled.
    const UITouchSet& all = event.GetAllTouches();
    // Slots with a held end are passed over, so that their real end phase is shown later. The
    // cancelled phase set here survives Update's stationary step and appears in the next snapshot.
    for (uint32_t i = 0; i < m_HighWater; ++i)
    {
        TouchSlot& slot = m_Slots[i];
        if (slot.touch != nullptr && !IsEndPhase(slot.record.phase) && !IsEndPhase(slot.pendingEndPhase) &&
            std::find(all.begin(), all.end(), slot.touch) == all.end())
            slot.record.phase = TouchRecord::kCanceled;
    }
}

// Closes the frame in a fixed order: release held ends, mark idle touches, copy the snapshot,
// advance the counter, free ended slots. Freeing comes after the copy so that each end is seen in
// one snapshot.
void TouchPool::Update()
{
    if (m_HighWater == 0)
    {
        m_SnapshotCount = 0;
        // The counter advances even with no touches, so slot frames from before stay in the past.
        ++m_Frame;
        return;
    }
    // Must run before the stationary loop. That loop would stamp the slot with the current frame,
    // this one would then skip it, and the touch would stay stationary forever. For a touch that
    // begins and ends in frame 5, the snapshot of frame 5 shows the beginning and that of frame 6
    // the end.
    for (uint32_t i = 0; i < m_HighWater; ++i)
    {
        TouchSlot& slot = m_Slots[i];
        if (slot.frame != m_Frame && slot.touch != nullptr && !IsEndPhase(slot.record.phase) && IsEndPhase(slot.pendingEndPhase))
        {
            slot.record.phase = slot.pendingEndPhase;
            slot.pendingEndPhase = 0;
            slot.record.positionDelta = Vector2f(0, 0);
            slot.frame = m_Frame;
        }
    }
    // A touch without any sample in this frame has not moved, so its old delta must not be
    // reported again.
    for (uint32_t i = 0; i < m_HighWater; ++i)
    {
        TouchSlot& slot = m_Slots[i];
        if (slot.frame != m_Frame && slot.touch != nullptr && !IsEndPhase(slot.record.phase))
        {
            slot.record.phase = TouchRecord::kStationary;
            slot.record.positionDelta = Vector2f(0, 0);
            slot.frame = m_Frame;
        }
    }
    // Free slots are left out, so snapshot places are dense: with slots 0 and 2 in use, index 1
    // holds finger 2.
    m_SnapshotCount = 0;
    for (uint32_t i = 0; i < m_HighWater; ++i)
        if (m_Slots[i].touch != nullptr)
            m_Snapshot[m_SnapshotCount++] = m_Slots[i].record;
    ++m_Frame;
    uint32_t highest = 0;
    for (uint32_t i = 0; i < m_HighWater; ++i)
    {
        TouchSlot& slot = m_Slots[i];
        if (slot.touch == nullptr || IsEndPhase(slot.record.phase))
            slot.touch.reset();
        else
            highest = i + 1;
    }
    m_HighWater = highest;
}
}

void InputSendTouchesBegan(const UITouchSet& touches, const UIEvent& event)
{
    s_Pool.Process(touches, event);
}

void InputSendTouchesMoved(const UITouchSet& touches, const UIEvent& event)
{
    s_Pool.Process(touches, event);
}

void InputSendTouchesEnded(const UITouchSet& touches, const UIEvent& event)
{
    s_Pool.Process(touches, event);
}

void InputSendTouchesCancelled(const UITouchSet& touches, const UIEvent& event)
{
    s_Pool.Process(touches, event);
}

// Mode 0 ignores the view's touches, mode 1 measures them in the main view, and any other value
// returns to measuring in the view itself. Both sets are cleared of the view first, so it is in
// one of them at most.
void SetTouchViewMode(const UIView* view, int32_t mode)
{
    s_Pool.m_IgnoredViews.erase(view);
    s_Pool.m_MainViewMeasured.erase(view);
    if (mode == 0)
        s_Pool.m_IgnoredViews.insert(view);
    else if (mode == 1)
        s_Pool.m_MainViewMeasured.insert(view);
}

void SetPreciseStylusLocations(bool enabled)
{
    s_Pool.m_PreciseStylus = enabled;
}

void SetAccelerationSample(float x, float y, float z, double timestamp)
{
    std::lock_guard<std::mutex> lock(s_InputMutex);
    s_Acceleration = Vector3f(x, y, z);
    s_AccelerationTimestamp = timestamp;
}

Vector3f GetAcceleration()
{
    return s_Acceleration;
}

// Touches still down lose their slots and get new ones with their next event, in whatever phase
// that event reports.
void ResetInput()
{
    s_Pool.m_Frame = 1;
    s_Pool.Reset();
    ClearAcceleration();
}

void UpdateTouches()
{
    if (!s_Pool.m_LegacyPathOn)
        return;
    // Runs before the mouse emulation, so that the snapshot already belongs to this frame.
    s_Pool.Update();
    // The touch-driven mouse emulation of the legacy input path.
    if (InputManager* input = GetInputManagerPtr())
        input->SimulateMouseFromTouches(0);
    UpdateGameControllers();
}

// The two settings are independent, so both input paths can be on together. Without any settings
// the legacy path alone is set up. The pool is registered as touch source last, once it is empty.
void InitializeInput()
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings != nullptr && settings->enableNativePlatformBackendsForNewInputSystem)
        CreateNewInputContext();
    if (settings != nullptr && settings->disableOldInputManagerSupport)
        return;
    s_Pool.m_LegacyPathOn = true;
    s_Pool.m_Frame = 1;
    s_Pool.Reset();
    ClearAcceleration();
    SetTouchSource(&s_Pool);
}

void ShutdownInput()
{
    DestroyNewInputContext();
    // If the legacy path was never turned on, the pool was not registered and there is nothing to
    // take back.
    if (!s_Pool.m_LegacyPathOn)
        return;
    s_Pool.Reset();
    ClearAcceleration();
    SetTouchSource(nullptr);
    s_Pool.m_LegacyPathOn = false;
}

bool IsForceTouchAvailable()
{
    // Asked once and kept for the rest of the run, as Sample needs the answer for each touch that
    // is not a pencil.
    static const bool available = UIScreen::Main().GetForceTouchCapability() == UIForceTouchCapabilityAvailable;
    return available;
}

bool IsPencilSupported()
{
    static const bool supported = DeviceInformation::GetSystemVersionNumber() >= 90100 && DeviceInformation::SupportsPencil();
    return supported;
}

bool IsPressureSupported()
{
    static const bool supported = IsForceTouchAvailable() || IsPencilSupported();
    return supported;
}

bool IsMultiTouchEnabled()
{
    const UIView* main = MainView();
    return main != nullptr && main->IsMultipleTouchEnabled();
}

// Scales a point from the view's size to the screen's and turns y to count from the bottom. The
// point (80, 120) in a 320 by 480 view on a 640 by 960 screen becomes (160, 720). Width and height
// of the view are divisors, so neither may be zero.
Vector2f ViewPointToScreen(CGPoint point, const UIView& view)
{
    const CGRect bounds = view.GetBounds();
    const ScreenManager& screen = GetScreenManager();
    const float x = float(point.x) / float(bounds.size.width) * float(screen.GetWidth());
    const float y = (1.0f - float(point.y) / float(bounds.size.height)) * float(screen.GetHeight());
    return Vector2f(x, y);
}
