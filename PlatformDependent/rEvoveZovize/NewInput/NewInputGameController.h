#pragma once
// Game controllers as devices of the new input path: one row per connected controller, each
// registered with a description that carries its capabilities; the controller's element changes
// become one fixed state (16 buttons with their values, four stick axes) queued whole on every
// change. Rows follow the framework's connect and disconnect notifications. Main thread.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include "Runtime/Input/NewInput/NativeInputBackend.h"

class GCController;
struct GCControllerElement;
struct NewInputContext;

inline constexpr uint32_t kGameControllerStateFormat = MakeInputFourCC('I', 'G', 'C', ' ');
inline constexpr int32_t kGameControllerButtonCount = 16;
inline constexpr int32_t kGameControllerPauseButton = 14;

namespace iphone::NewInput
{
enum GameControllerElementKind : int32_t
{
    kGameControllerButton = 0,
    kGameControllerDirectionPad = 1,
    kGameControllerThumbstick = 3,
};

struct GameControllerElementInfo
{
    int32_t kind;
    int32_t index;
};

struct GameControllerEntry
{
    std::shared_ptr<GCController> controller;
    uint8_t stateEvent[108] = {};
    std::unordered_map<const GCControllerElement*, GameControllerElementInfo> elements;
    uint8_t seen = 0;
};
}

void SetupGameControllers(NewInputContext& context);
void RemoveGameControllerObservers(NewInputContext& context);
void RefreshGameControllers(NewInputContext& context);
// The row of the controller and its device id, or null.
iphone::NewInput::GameControllerEntry* FindGameControllerEntry(NewInputContext& context, const GCController* controller, int32_t* deviceId = nullptr);
void OnGameControllerElementChanged(iphone::NewInput::GameControllerEntry& entry, const GCControllerElement& element);
