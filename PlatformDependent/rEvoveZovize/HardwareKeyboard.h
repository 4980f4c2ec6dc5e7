#pragma once
// The hardware keyboard: the game view offers one key command per key it wants to see and
// reports each press as a key-down. Commands have no key-up, so a key counts as released once no
// command for it has come for half a second; the frame driver asks once per frame. Main thread.
#include <cstdint>
#include <vector>
#include "Platform/UIKit/KeyCommand.h"

// The commands the game view offers: nil (null) while the on-screen keyboard shows, else the
// list, made on first use.
const std::vector<UIKeyCommand>* HardwareKeyCommands();
// The action of every command.
void HandleHardwareKeyCommand(const UIKeyCommand& command);
// Releases the keys with no command for more than 0.5 s, in ascending key order.
void ProcessHardwareKeyboard();
// Codes 1 to 127 name keys by themselves.
bool IsValidCodeForButton(int32_t code);
// Forgets the held keys (tests).
void ResetHardwareKeyboard();
