/*
 * Keeps one row per controller in the context and turns what the controller reports into queued
 * state events. SetupGameControllers enumerates once, then lets connect and disconnect
 * notifications run RefreshGameControllers, which registers new controllers and drops the rows of
 * those gone. A new row gets a prepared event buffer, a table from element address to state slot,
 * and handlers that look the row up again through the context. A change patches its slot in the
 * buffer and stamps the time, so untouched controls keep their last values. The context is
 * captured as a raw pointer and has to outlive handlers and observers.
 */
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputGameController.h"

#include <cstring>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Platform/UIKit/GameController.h"
#include "Platform/UIKit/Notification.h"
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputContext.h"
#include "Runtime/Logging/LogAssert.h"

using iphone::NewInput::GameControllerElementInfo;
using iphone::NewInput::GameControllerEntry;

namespace
{
// Byte offsets into stateEvent: the button bits take 24 to 27, sixteen float values 28 to 91, and
// four float axes 92 to 107, which fills the 108 bytes exactly.
constexpr size_t kButtonBitsOffset = 24;
constexpr size_t kButtonValuesOffset = 28;
constexpr size_t kAxesOffset = 92;

void SetEventTime(GameControllerEntry& entry, double time)
{
    std::memcpy(entry.stateEvent + offsetof(InputEventHeader, time), &time, sizeof(time));
}

// Keeps a button's bit and its float value in step. The index has to stay within 0 to 15: index 14
// sets bit 14 and writes bytes 84 to 87, while 16 would land on the first axis.
void SetButton(GameControllerEntry& entry, int32_t index, bool pressed, float value)
{
    uint32_t bits;
    // The event is a plain byte array, so fields are moved with memcpy rather than through a cast
    // pointer, which alignment and aliasing rules would not allow.
    std::memcpy(&bits, entry.stateEvent + kButtonBitsOffset, sizeof(bits));
    bits = pressed ? bits | (1u << index) : bits & ~(1u << index);
    std::memcpy(entry.stateEvent + kButtonBitsOffset, &bits, sizeof(bits));
    std::memcpy(entry.stateEvent + kButtonValuesOffset + 4 * size_t(index), &value, sizeof(value));
}

void SetControllerButton(GameControllerEntry& entry, int32_t index, const GCControllerElement& element)
{
    SetButton(entry, index, element.pressed, element.value);
}

void SetControllerStick(GameControllerEntry& entry, int32_t index, const GCControllerDirectionPad& stick)
{
    // Slot 4 fills the first axis pair at bytes 92 to 99; any other slot, in practice 5, fills the
    // second at 100 to 107.
    const size_t first = index == 4 ? 0 : 2;
    const float axes[2] = {stick.xAxis.value, stick.yAxis.value};
    std::memcpy(entry.stateEvent + kAxesOffset + 4 * first, axes, sizeof(axes));
}

core::string ControllerCapabilities(const GCController& controller)
{
    JSONWrite writer(0);
    // Only the extended profile yields 1; a controller with the basic profile, or with neither,
    // reports 0.
    int32_t type = controller.extendedGamepad ? 1 : 0;
    writer.Transfer(type, "controllerType");
    core::string out;
    writer.OutputToString(out, 0);
    return out;
}

int32_t RegisterGameController(const GCController& controller)
{
    InputDeviceDescription description;
    description.interfaceName = "iOS";
    description.type = "iOSGameController";
    description.product = controller.vendorName.empty() ? "Unknown" : controller.vendorName.c_str();
    description.capabilities = ControllerCapabilities(controller);
    return RegisterDeviceWithDescription(description, nullptr);
}

// The buffer starts zeroed, so the first queued event shows every control not yet touched as
// released or centred. The time stays 0 until a change or a pause stamps it.
std::unique_ptr<GameControllerEntry> CreateGameControllerEntry(int32_t deviceId)
{
    auto entry = std::make_unique<GameControllerEntry>();
    InputStateEventHeader header{{kInputEventState, uint16_t(sizeof(entry->stateEvent)), uint16_t(deviceId), 0.0, 0}, kGameControllerStateFormat};
    std::memcpy(entry->stateEvent, &header, sizeof(header));
    return entry;
}

// The pause handler carries no pressed state, so one call becomes a full click: the buffer is
// queued with bit 14 set and value 1, then again with both cleared. Both events carry the same
// time.
void OnControllerPaused(NewInputContext& context, GCController& controller)
{
    GameControllerEntry* entry = FindGameControllerEntry(context, &controller);
    if (entry == nullptr)
        return;
    SetEventTime(*entry, GetInputEventTime());
    SetButton(*entry, kGameControllerPauseButton, true, 1.0f);
    QueueInputEvent(entry->stateEvent);
    SetButton(*entry, kGameControllerPauseButton, false, 0.0f);
    QueueInputEvent(entry->stateEvent);
}

// The element's address is only a lookup key. It stays meaningful because the row's shared pointer
// keeps the controller alive as long as the table exists.
void AddElement(GameControllerEntry& entry, const GCControllerElement& element, int32_t kind, int32_t index)
{
    entry.elements[&element] = GameControllerElementInfo{kind, index};
}

// Slots shared by both profiles. With the direction pad on 0 to 3, stick buttons on 4 and 5,
// triggers on 8 and 9 and pause on 14, no two button slots collide.
void AddGamepadElements(GameControllerEntry& entry, const GCGamepad& pad)
{
    using namespace iphone::NewInput;
    AddElement(entry, pad.buttonA, kGameControllerButton, 12);
    AddElement(entry, pad.buttonX, kGameControllerButton, 10);
    AddElement(entry, pad.buttonB, kGameControllerButton, 13);
    AddElement(entry, pad.buttonY, kGameControllerButton, 11);
    AddElement(entry, pad.leftShoulder, kGameControllerButton, 6);
    AddElement(entry, pad.rightShoulder, kGameControllerButton, 7);
}

// The row has to be in the context's map before this runs, because both handlers find it there by
// controller address. The pause handler is set whichever profile the controller has.
void InstallGameControllerHandlers(NewInputContext& context, GameControllerEntry& entry)
{
    using namespace iphone::NewInput;
    GCController& controller = *entry.controller;
    NewInputContext* owner = &context;
    controller.controllerPausedHandler = [owner](GCController& paused) { OnControllerPaused(*owner, paused); };
    // A raw key rather than a shared pointer: the controller owns this handler, so an owning
    // capture would form a cycle and keep it alive. A change that arrives after the row is erased
    // finds nothing and is dropped.
    const GCController* key = &controller;
    auto changed = [owner, key](GCControllerElement& element) {
        if (GameControllerEntry* row = FindGameControllerEntry(*owner, key))
            OnGameControllerElementChanged(*row, element);
    };
    // The extended profile is tried first, so a controller offering both is wired through that one
    // alone.
    if (controller.extendedGamepad)
    {
        GCExtendedGamepad& pad = *controller.extendedGamepad;
        // Stick buttons are not present on every system or controller, so they are asked for by
        // key, and only after this check.
        if (pad.RespondsToThumbstickButtons())
        {
            AddElement(entry, *pad.ValueForKey("leftThumbstickButton"), kGameControllerButton, 4);
            AddElement(entry, *pad.ValueForKey("rightThumbstickButton"), kGameControllerButton, 5);
        }
        AddGamepadElements(entry, pad);
        AddElement(entry, pad.leftTrigger, kGameControllerButton, 8);
        AddElement(entry, pad.rightTrigger, kGameControllerButton, 9);
        AddElement(entry, pad.dpad, kGameControllerDirectionPad, 0);
        // For the thumbstick kind, 4 and 5 select an axis pair; they do not clash with button
        // slots 4 and 5 because the kind decides how the index is read.
        AddElement(entry, pad.leftThumbstick, kGameControllerThumbstick, 4);
        AddElement(entry, pad.rightThumbstick, kGameControllerThumbstick, 5);
        pad.valueChangedHandler = changed;
    }
    else if (controller.gamepad)
    {
        GCGamepad& pad = *controller.gamepad;
        AddGamepadElements(entry, pad);
        AddElement(entry, pad.dpad, kGameControllerDirectionPad, 0);
        pad.valueChangedHandler = changed;
    }
}
}

void SetupGameControllers(NewInputContext& context)
{
    context.gameControllerClass = GCLoadControllerClass("/System/Library/Frameworks/GameController.framework", "GCController");
    // Picks up controllers that were connected before the observers exist.
    RefreshGameControllers(context);
    NewInputContext* owner = &context;
    NotificationCenter& center = NotificationCenter::Default();
    context.connectObserver =
        center.AddObserver(kGCControllerDidConnectNotification, nullptr, [owner](const Notification&) { RefreshGameControllers(*owner); });
    context.disconnectObserver =
        center.AddObserver(kGCControllerDidDisconnectNotification, nullptr, [owner](const Notification&) { RefreshGameControllers(*owner); });
}

// Zero stands for no observer, so a repeated call does nothing. Rows and their registered devices
// are left in place.
void RemoveGameControllerObservers(NewInputContext& context)
{
    NotificationCenter& center = NotificationCenter::Default();
    if (context.connectObserver != 0)
        center.RemoveObserver(context.connectObserver);
    if (context.disconnectObserver != 0)
        center.RemoveObserver(context.disconnectObserver);
    context.connectObserver = 0;
    context.disconnectObserver = 0;
}

// Mark and sweep over the rows. With rows A and B and a framework list of B and C, both marks are
// cleared, B is marked again, C is registered with its mark set, and A is removed. If the
// controller class could not be loaded, nothing is marked and every row goes.
void RefreshGameControllers(NewInputContext& context)
{
    for (auto& row : context.gameControllers)
        row.second->seen = 0;
    if (context.gameControllerClass != nullptr)
    {
        // A copy: handlers may connect or disconnect controllers.
        const std::vector<std::shared_ptr<GCController>> controllers = context.gameControllerClass->controllers;
        for (const std::shared_ptr<GCController>& controller : controllers)
        {
            if (controller == nullptr)
                continue;
            if (GameControllerEntry* entry = FindGameControllerEntry(context, controller.get()))
            {
                entry->seen = 1;
                continue;
            }
            const int32_t deviceId = RegisterGameController(*controller);
            std::unique_ptr<GameControllerEntry> entry = CreateGameControllerEntry(deviceId);
            entry->controller = controller;
            entry->seen = 1;
            // The reference stays valid after the move below, since only the owning pointer
            // changes hands and the entry itself does not move.
            GameControllerEntry& row = *entry;
            // A refused registration (id 0) still gets a row; a second one would replace it.
            context.gameControllers[deviceId] = std::move(entry);
            InstallGameControllerHandlers(context, row);
        }
    }
    for (auto it = context.gameControllers.begin(); it != context.gameControllers.end();)
    {
        if (it->second->seen == 0)
        {
            // The device id is the map key, so the device is removed before the erase destroys the
            // row and drops its hold on the controller.
            RemoveInputDevice(it->first, -1.0);
            it = context.gameControllers.erase(it);
        }
        else
            ++it;
    }
}

// Linear scan, as the map is keyed by device id and not by controller. The id output is written
// only on a hit.
GameControllerEntry* FindGameControllerEntry(NewInputContext& context, const GCController* controller, int32_t* deviceId)
{
    for (auto& row : context.gameControllers)
    {
        if (row.second->controller.get() == controller)
        {
            if (deviceId != nullptr)
                *deviceId = row.first;
            return row.second.get();
        }
    }
    return nullptr;
}

void OnGameControllerElementChanged(GameControllerEntry& entry, const GCControllerElement& element)
{
    using namespace iphone::NewInput;
    // Elements that were never added to the table are ignored before the buffer is touched, and no
    // event is queued.
    const auto found = entry.elements.find(&element);
    if (found == entry.elements.end())
        return;
    SetEventTime(entry, GetInputEventTime());
    const GameControllerElementInfo info = found->second;
    switch (info.kind)
    {
        case kGameControllerButton: SetControllerButton(entry, info.index, element); break;
        case kGameControllerDirectionPad:
        {
            // The cast relies on the table: only direction pads and thumbsticks are added under
            // the two kinds that cast.
            const GCControllerDirectionPad& pad = static_cast<const GCControllerDirectionPad&>(element);
            // All four directions are rewritten on each change, so rolling from up to right clears
            // bit 0 and sets bit 3 in one event.
            SetControllerButton(entry, 0, pad.up);
            SetControllerButton(entry, 1, pad.down);
            SetControllerButton(entry, 2, pad.left);
            SetControllerButton(entry, 3, pad.right);
            break;
        }
        case kGameControllerThumbstick: SetControllerStick(entry, info.index, static_cast<const GCControllerDirectionPad&>(element)); break;
        default: ErrorString("Unknown Game Controller event type"); break;
    }
    QueueInputEvent(entry.stateEvent);
}
