/*
 * Turns touches, stylus samples, key presses and keyboard text into binary events and queues them
 * with the input backend. InitializeNewInput starts the backend, registers the devices and
 * prefills the pen and keyboard events. Those two buffers stay in the context and carry button and
 * key bits from one event to the next, while touch events are built afresh. A finger touch keeps
 * one id in touchIds from its first event until it ends or is cancelled. The create and destroy
 * functions at the end own the single global context.
 */
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputContext.h"

#include <cmath>
#include <cstring>
#include "Platform/UIKit/KeyCommand.h"
#include "Platform/UIKit/Motion.h"
#include "Platform/UIKit/RunLoop.h"
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputGameController.h"
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputSensors.h"
#include "PlatformDependent/rEvoveZovize/ViewHandling.h"
#include "PlatformDependent/rEvoveZovize/VuzadView.h"
#include "PlatformDependent/rEvoveZovize/iPhoneInputImpl.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextUtil.h"

namespace
{
NewInputContext* s_Context = nullptr;

// Stored as one byte at offset 56 of a touch event. There is no stationary value; a stationary
// touch is sent as moved.
enum NewInputTouchPhase : uint8_t
{
    kNewInputTouchBegan = 1,
    kNewInputTouchMoved = 2,
    kNewInputTouchEnded = 3,
    kNewInputTouchCanceled = 4,
};

// Copies bytes because an event buffer gives no alignment guarantee for T. The argument's type
// sets how many bytes are written, so callers cast to the field's exact type, and the offset plus
// that size must stay inside the event.
template<typename T>
void Put(uint8_t* event, size_t offset, T value)
{
    std::memcpy(event + offset, &value, sizeof(value));
}

// Zeroes the whole event, then writes the header with the format code at byte 20, so state data
// begins at byte 24. The size must be that of the full buffer. The time is left at 0, and callers
// stamp it with SetEventTime before queueing.
void PrepareStateEvent(uint8_t* event, uint16_t size, int32_t deviceId, uint32_t format)
{
    std::memset(event, 0, size);
    InputStateEventHeader header{{kInputEventState, size, uint16_t(deviceId), 0.0, 0}, format};
    std::memcpy(event, &header, sizeof(header));
}

void SetEventTime(uint8_t* event, double time)
{
    Put(event, offsetof(InputEventHeader, time), time);
}

// The two keyboards share the type "Keyboard" and are told apart by the product alone.
int32_t RegisterIOSDevice(const char* type, const char* product)
{
    InputDeviceDescription description;
    description.interfaceName = "iOS";
    description.type = type;
    description.product = product;
    return RegisterDeviceWithDescription(description, nullptr);
}

UIView* MainView()
{
    return VuzadViewHandling::Get().GetVuzadView();
}

// Writes id only on success. A touch that already has an id keeps it, and the counter does not
// move, so a rejected duplicate uses up no id.
bool AllocateTouchId(NewInputContext& context, const UITouch* touch, uint32_t& id)
{
    if (context.touchIds.count(touch) != 0)
    {
        ErrorString("Touch was already allocated");
        return false;
    }
    // 0 is never a touch id: the counter wraps from 4294967295 to 1.
    ++context.nextTouchId;
    if (context.nextTouchId == 0)
        context.nextTouchId = 1;
    id = context.nextTouchId;
    context.touchIds[touch] = id;
    return true;
}

// Hands back the id the touch began with and forgets the touch. The map is keyed by address, so an
// entry left behind would make a later UITouch at the same address look already allocated.
bool ReleaseTouchId(NewInputContext& context, const UITouch* touch, uint32_t& id)
{
    const auto found = context.touchIds.find(touch);
    if (found == context.touchIds.end())
    {
        ErrorString("Touch was already deallocated");
        return false;
    }
    id = found->second;
    context.touchIds.erase(found);
    return true;
}

// Logs nothing on a miss, because the caller expects one for a touch whose beginning it did not
// see.
bool FindTouchId(const NewInputContext& context, const UITouch* touch, uint32_t& id)
{
    const auto found = context.touchIds.find(touch);
    if (found == context.touchIds.end())
        return false;
    id = found->second;
    return true;
}

Vector2f TouchPosition(const UITouch& touch)
{
    const UIView* main = MainView();
    const UIView* view = touch.GetView();
    const CGPoint point = touch.LocationInView(view);
    // Without a main view there is nothing to convert with, so the raw view coordinates are used.
    return main != nullptr ? ViewPointToScreen(point, *main) : Vector2f(float(point.x), float(point.y));
}

// Updates the persistent pen event in place: bit 0 of the buttons at byte 56 is set while the tip
// is down and cleared on end or cancel. An unknown phase is reported and leaves the buttons as
// they were, but the sample is still queued.
void NewInputProcessStylus(NewInputContext& context, const UITouch& touch)
{
    uint8_t* event = context.penEvent;
    uint16_t buttons;
    std::memcpy(&buttons, event + 56, sizeof(buttons));
    switch (touch.GetPhase())
    {
        case UITouchPhaseBegan:
        case UITouchPhaseMoved:
        case UITouchPhaseStationary: buttons |= 1u; break;
        case UITouchPhaseEnded:
        case UITouchPhaseCancelled: buttons &= uint16_t(~1u); break;
        default: VZ_REPORT(kModeError, "Unknown stylus event: %d", int(touch.GetPhase())); break;
    }
    const Vector2f position = TouchPosition(touch);
    const double altitude = touch.GetAltitudeAngle();
    const double azimuth = touch.GetAzimuthAngleInView(touch.GetView());
    const double maximum = touch.GetMaximumPossibleForce();
    Put(event, 24, position.x);
    Put(event, 28, position.y);
    // Tilt is the pen's direction projected onto the surface. An upright pen (altitude of pi/2)
    // gives about 0, 0; one lying flat with azimuth 0 gives 1, 0.
    Put(event, 40, float(std::cos(altitude) * std::cos(azimuth)));
    Put(event, 44, float(std::cos(altitude) * std::sin(azimuth)));
    // Pressure is a fraction of the maximum, so 2 of 4 gives 0.5. A maximum of 0 gives 0 instead
    // of a division by zero.
    Put(event, 48, maximum > 0.0 ? float(touch.GetForce() / maximum) : 0.0f);
    Put(event, 56, buttons);
    SetEventTime(event, ConvertEventTime(touch.GetTimestamp()));
    QueueInputEvent(event);
}

void SetupKeyboardDevice(NewInputContext& context)
{
    int32_t* table = context.keyCodeToNewInputKey;
    // 0 marks a code without a mapping. The runs below fill 97 to 122 with keys 15 to 40, 49 to 57
    // with 41 to 49, and 256 to 265 with 84 to 93.
    std::memset(table, 0, sizeof(context.keyCodeToNewInputKey));
    for (int32_t i = 0; i < 26; ++i)
        table[97 + i] = 15 + i;
    for (int32_t i = 0; i < 9; ++i)
        table[49 + i] = 41 + i;
    // Code 48 sits before 49, but its key follows that run's last key, 49, so it is set on its
    // own.
    table[48] = 50;
    for (int32_t i = 0; i < 10; ++i)
        table[256 + i] = 84 + i;
    // Codes that follow no regular run. The highest, 310, is the last index of the 311-entry
    // table.
    static const int32_t kPairs[][2] = {{8, 65},   {9, 3},    {13, 2},   {27, 60},  {32, 1},   {39, 5},   {44, 7},   {45, 13},
                                        {47, 9},   {59, 6},   {61, 14},  {91, 11},  {92, 10},  {93, 12},  {96, 4},   {266, 82},
                                        {267, 78}, {268, 79}, {269, 81}, {270, 80}, {271, 77}, {272, 83}, {273, 63}, {274, 64},
                                        {275, 62}, {276, 61}, {301, 72}, {304, 51}, {306, 55}, {308, 53}, {310, 57}};
    for (const auto& pair : kPairs)
        table[pair[0]] = pair[1];
    context.keyboardDeviceId = RegisterIOSDevice("Keyboard", "");
    // Needs the device id from the registration above. Of the 40 bytes, 24 are header and format,
    // and the other 16 hold one bit per key, enough for 128 keys.
    PrepareStateEvent(context.keyboardEvent, 40, context.keyboardDeviceId, kKeyboardStateFormat);
}
}

NewInputContext::NewInputContext() = default;
NewInputContext::~NewInputContext() = default;

bool InitializeNewInput(NewInputContext& context)
{
    // The backend must run before the calls below register devices with it.
    StartInputBackend();
    SetupGameControllers(context);
    CreateSensorDevices(context);
    SetupKeyboardDevice(context);
    context.touchscreenDeviceId = RegisterIOSDevice("Touchscreen", "");
    // The counter is raised before use, so the first touch gets id 1.
    context.nextTouchId = 0;
    // Without pencil support no pen is registered, but the pen event still gets a header, with
    // device id 0, because the stylus code writes into it without checking.
    if (IsPencilSupported())
    {
        context.penDeviceId = RegisterIOSDevice("Pen", "");
        PrepareStateEvent(context.penEvent, 60, context.penDeviceId, kPenStateFormat);
    }
    else
        PrepareStateEvent(context.penEvent, 60, 0, kPenStateFormat);
    context.onScreenKeyboardDeviceId = RegisterIOSDevice("Keyboard", "On-Screen Keyboard");
    return true;
}

// Sensors and controller observers go first: destroying the sensor devices queues removal events,
// which needs the backend still running.
void ShutdownNewInput(NewInputContext& context)
{
    DestroySensorDevices(context);
    RemoveGameControllerObservers(context);
    StopInputBackend();
}

void NewInputProcessTouches(NewInputContext& context, const UITouchSet& touches)
{
    for (const std::shared_ptr<UITouch>& shared : touches)
    {
        const UITouch& touch = *shared;
        if (touch.GetType() == UITouchTypePencil)
        {
            NewInputProcessStylus(context, touch);
            continue;
        }
        const int32_t uikitPhase = int32_t(touch.GetPhase());
        // Rejected before the switch, whose default branch would otherwise treat an unknown phase
        // as a move. That branch is thus left with moved and stationary.
        if (uikitPhase > 4)
        {
            VZ_REPORT(kModeError, "Unknown touch event: %d", uikitPhase);
            continue;
        }
        uint32_t id = 0;
        uint8_t phase = 0;
        bool ok = true;
        switch (touch.GetPhase())
        {
            case UITouchPhaseBegan:
                ok = AllocateTouchId(context, &touch, id);
                phase = kNewInputTouchBegan;
                break;
            case UITouchPhaseEnded:
                ok = ReleaseTouchId(context, &touch, id);
                phase = kNewInputTouchEnded;
                break;
            case UITouchPhaseCancelled:
                ok = ReleaseTouchId(context, &touch, id);
                phase = kNewInputTouchCanceled;
                break;
            default:
                phase = kNewInputTouchMoved;
                // A moving touch with no id is announced as begun, so the receiver sees a
                // beginning before any move.
                if (!FindTouchId(context, &touch, id))
                {
                    ok = AllocateTouchId(context, &touch, id);
                    phase = kNewInputTouchBegan;
                }
                break;
        }
        // The id helper has already logged the reason; the touch is dropped without an event.
        if (!ok)
            continue;
        uint8_t event[60];
        PrepareStateEvent(event, 60, context.touchscreenDeviceId, kTouchStateFormat);
        SetEventTime(event, ConvertEventTime(touch.GetTimestamp()));
        const Vector2f position = TouchPosition(touch);
        const float radius = float(touch.GetMajorRadius());
        Put(event, 24, int32_t(id));
        Put(event, 28, position.x);
        Put(event, 32, position.y);
        // Without force touch the pressure is a constant 1. With it the raw force is sent, not
        // divided by the maximum as for the pen.
        Put(event, 44, IsForceTouchAvailable() ? float(touch.GetForce()) : 1.0f);
        Put(event, 48, radius);
        Put(event, 52, radius);
        event[56] = phase;
        event[59] = touch.GetType() == UITouchTypeIndirect ? 1 : 0;
        QueueInputEvent(event);
    }
}

// Changes one bit in the persistent keyboard event and queues the whole state, so keys still held
// stay set. Code 97 maps to key 15, which is bit 7 of byte 25. A code without a mapping uses key
// 0, bit 0 of byte 24.
void NewInputKeyEvent(NewInputContext& context, int32_t keyCode, bool down)
{
    if (keyCode < 0 || keyCode >= kNewInputKeyCodeCount)
        return;
    SetEventTime(context.keyboardEvent, GetInputEventTime());
    const int32_t key = context.keyCodeToNewInputKey[keyCode];
    // Keeps the write inside the 16 key bytes: the last allowed index is 24 + 15 = 39.
    if (key / 8 <= 15)
    {
        uint8_t& bits = context.keyboardEvent[24 + key / 8];
        const uint8_t bit = uint8_t(1u << (key % 8));
        bits = down ? uint8_t(bits | bit) : uint8_t(bits & ~bit);
    }
    QueueInputEvent(context.keyboardEvent);
}

void NewInputKeyCommandText(NewInputContext& context, const UIKeyCommand& command)
{
    const double now = GetInputEventTime();
    // One event per UTF-16 unit, so a character outside the basic plane goes out as two
    // surrogates.
    for (char16_t unit : command.input)
        QueueTextEvent(kInputEventText, context.keyboardDeviceId, uint32_t(unit), now);
}

void OnScreenKeyboardTextChanged(NewInputContext& context, const std::u16string& text)
{
    context.onScreenKeyboardText = text;
    uint8_t event[152] = {};
    InputEventHeader header{kInputEventIMEComposition, uint16_t(sizeof(event)), uint16_t(context.onScreenKeyboardDeviceId), GetInputEventTime(), 0};
    std::memcpy(event, &header, sizeof(header));
    // Text beyond 64 units is cut in the event only; the context keeps all of it. The event's 152
    // bytes are 24 plus 64 units of 2 bytes.
    const int32_t length = text.size() < size_t(kIMEMaxCodeUnits) ? int32_t(text.size()) : kIMEMaxCodeUnits;
    Put(event, 20, length);
    std::memcpy(event + 24, text.data(), size_t(length) * sizeof(char16_t));
    QueueInputEvent(event);
}

void OnScreenKeyboardStatusChanged(NewInputContext& context, int32_t status)
{
    switch (status)
    {
        // Done sends the stored text one unit at a time and leaves it stored; 0, 2 or 3 clears it,
        // so a newly shown keyboard starts empty.
        case 1:
        {
            const double now = GetInputEventTime();
            for (char16_t unit : context.onScreenKeyboardText)
                QueueTextEvent(kInputEventText, context.onScreenKeyboardDeviceId, uint32_t(unit), now);
            break;
        }
        case 0:
        case 2:
        case 3: context.onScreenKeyboardText.clear(); break;
        default: break;
    }
}

double ConvertEventTime(double timestamp)
{
    // Subtracts the sample's age from the current event time. With event time 100.0, run loop time
    // 500.0 and timestamp 499.9, the result is about 99.9.
    return GetInputEventTime() - (RunLoop::Now() - timestamp);
}

NewInputContext* GetNewInputContext()
{
    return s_Context;
}

void CreateNewInputContext()
{
    if (s_Context != nullptr)
        return;
    // Set before initialisation, so GetNewInputContext already returns the context while the
    // devices are being registered.
    s_Context = new NewInputContext();
    if (!InitializeNewInput(*s_Context))
    {
        PrintConsoleMessage("Could not initialize new input system\n");
        delete s_Context;
        s_Context = nullptr;
    }
}

void DestroyNewInputContext()
{
    if (s_Context == nullptr)
        return;
    // The global still points at the context during shutdown and is cleared only after the delete.
    // A second call then does nothing.
    ShutdownNewInput(*s_Context);
    delete s_Context;
    s_Context = nullptr;
}
