#pragma once
// The checked key and mouse-button reads of the script-callable input functions: a key outside
// 1..669 or a button outside 0..6 leaves an ArgumentException in the slot and answers false; key 0
// is no key and answers false. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

class InputManager;

bool GetKeyDownChecked(const InputManager& input, int32_t key, ScriptingExceptionPtr* exception);
// Held or pressed in this frame.
bool GetMouseButtonChecked(const InputManager& input, int32_t button, ScriptingExceptionPtr* exception);
bool GetMouseButtonDownChecked(const InputManager& input, int32_t button, ScriptingExceptionPtr* exception);
bool GetMouseButtonUpChecked(const InputManager& input, int32_t button, ScriptingExceptionPtr* exception);
