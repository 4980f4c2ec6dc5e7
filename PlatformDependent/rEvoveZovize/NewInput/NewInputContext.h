#pragma once
// The device side of the new input path: while the player settings enable the native platform
// backends, one context registers the touchscreen, pen, hardware keyboard, on-screen keyboard,
// motion sensors and game controllers with the new input backend and turns touches, stylus
// samples, key presses, on-screen keyboard text and sensor samples into state and text events.
// Every description has the interface "iOS". Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include "Platform/UIKit/Touch.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Input/NewInput/NativeInputBackend.h"

class CMMotionManager;
class GCControllerClass;
struct UIKeyCommand;
namespace iphone::NewInput
{
class AccelerometerDevice;
class GyroscopeDevice;
class MotionDevice;
struct GameControllerEntry;
}

inline constexpr uint32_t kTouchStateFormat = MakeInputFourCC('T', 'O', 'U', 'C');
inline constexpr uint32_t kPenStateFormat = MakeInputFourCC('P', 'E', 'N', ' ');
inline constexpr uint32_t kKeyboardStateFormat = MakeInputFourCC('K', 'E', 'Y', 'S');
inline constexpr int32_t kNewInputKeyCodeCount = 311;
inline constexpr int32_t kIMEMaxCodeUnits = 64;

struct NewInputContext
{
    NewInputContext();
    ~NewInputContext();
    NewInputContext(const NewInputContext&) = delete;
    NewInputContext& operator=(const NewInputContext&) = delete;

    uint32_t nextTouchId = 0;
    int32_t touchscreenDeviceId = 0;
    std::unordered_map<const UITouch*, uint32_t> touchIds;
    int32_t penDeviceId = 0;
    int32_t keyboardDeviceId = 0;
    int32_t onScreenKeyboardDeviceId = 0;
    std::u16string onScreenKeyboardText;
    int32_t keyCodeToNewInputKey[kNewInputKeyCodeCount] = {};
    uint8_t keyboardEvent[40] = {};
    std::unordered_map<int32_t, std::unique_ptr<iphone::NewInput::GameControllerEntry>> gameControllers;
    GCControllerClass* gameControllerClass = nullptr;
    uint8_t penEvent[60] = {};
    uint64_t connectObserver = 0;
    uint64_t disconnectObserver = 0;
    std::unique_ptr<CMMotionManager> motionManager;
    std::unique_ptr<iphone::NewInput::AccelerometerDevice> accelerometer;
    std::unique_ptr<iphone::NewInput::GyroscopeDevice> gyroscope;
    std::unique_ptr<iphone::NewInput::MotionDevice> motion;
};

bool InitializeNewInput(NewInputContext& context);
void ShutdownNewInput(NewInputContext& context);
void NewInputProcessTouches(NewInputContext& context, const UITouchSet& touches);
void NewInputKeyEvent(NewInputContext& context, int32_t keyCode, bool down);
void NewInputKeyCommandText(NewInputContext& context, const UIKeyCommand& command);
void OnScreenKeyboardTextChanged(NewInputContext& context, const std::u16string& text);
// 0 shown, 1 done, 2 canceled, 3 lost focus.
void OnScreenKeyboardStatusChanged(NewInputContext& context, int32_t status);
// A UIKit or motion timestamp (host-clock seconds) on the input events' time base.
double ConvertEventTime(double timestamp);
void CreateSensorDevices(NewInputContext& context);
void DestroySensorDevices(NewInputContext& context);

// The context of the running input start-up, or null while the new input path is off.
NewInputContext* GetNewInputContext();
// Made and initialised by the input start-up when the player settings ask for it; shut down and
// released by its shutdown.
void CreateNewInputContext();
void DestroyNewInputContext();
