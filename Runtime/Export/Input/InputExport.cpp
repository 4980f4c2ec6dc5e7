// The script-callable functions of the legacy input class over the input manager. All are static;
// named axes and buttons arrive as engine strings (null reads as "").
#include "Runtime/Export/Input/InputExport.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
const char* const kInvalidKeyMessage = "Invalid KeyCode enum.";
const char* const kInvalidButtonMessage = "Invalid mouse button index.";
constexpr uint32_t kMouseButtonCount = 7;

// Unsigned comparisons, so that negative values fail too.
bool IsValidKey(int32_t key)
{
    return static_cast<uint32_t>(key - 1) < static_cast<uint32_t>(kKeyCodeCount - 1);
}

bool CheckButton(int32_t button, ScriptingExceptionPtr* exception)
{
    if (static_cast<uint32_t>(button) < kMouseButtonCount)
        return true;
    *exception = CreateArgumentException("%s", kInvalidButtonMessage);
    return false;
}
}

bool GetKeyDownChecked(const InputManager& input, int32_t key, ScriptingExceptionPtr* exception)
{
    if (key == kKeyNone)
        return false;
    if (!IsValidKey(key))
    {
        *exception = CreateArgumentException("%s", kInvalidKeyMessage);
        return false;
    }
    return input.GetKeyDown(key);
}

bool GetMouseButtonChecked(const InputManager& input, int32_t button, ScriptingExceptionPtr* exception)
{
    return CheckButton(button, exception) && input.GetKey(kKeyMouse0 + button);
}

bool GetMouseButtonDownChecked(const InputManager& input, int32_t button, ScriptingExceptionPtr* exception)
{
    return CheckButton(button, exception) && input.GetKeyDown(kKeyMouse0 + button);
}

bool GetMouseButtonUpChecked(const InputManager& input, int32_t button, ScriptingExceptionPtr* exception)
{
    return CheckButton(button, exception) && input.GetKeyUp(kKeyMouse0 + button);
}

namespace
{
// A checked read: the check's exception is raised once the read returned.
template<bool (*Read)(const InputManager&, int32_t, ScriptingExceptionPtr*)>
bool CheckedRead(int32_t number)
{
    ExceptionSlot exception;
    return Read(GetInputManager(), number, exception.Get());
}

// A query by axis name.
template<typename Result, Result (InputManager::*Query)(const core::string&) const>
Result NamedRead(ScriptingStringPtr managedName)
{
    StringArgumentMarshal name(managedName);
    return (GetInputManager().*Query)(name.ToCoreString());
}
}

bool Input_GetKeyDownInt(int32_t key)
{
    return CheckedRead<&GetKeyDownChecked>(key);
}

bool Input_GetMouseButton(int32_t button)
{
    return CheckedRead<&GetMouseButtonChecked>(button);
}

bool Input_GetMouseButtonDown(int32_t button)
{
    return CheckedRead<&GetMouseButtonDownChecked>(button);
}

bool Input_GetMouseButtonUp(int32_t button)
{
    return CheckedRead<&GetMouseButtonUpChecked>(button);
}

float Input_GetAxis(ScriptingStringPtr axisName)
{
    return NamedRead<float, &InputManager::GetAxis>(axisName);
}

float Input_GetAxisRaw(ScriptingStringPtr axisName)
{
    return NamedRead<float, &InputManager::GetAxisRaw>(axisName);
}

bool Input_GetButton(ScriptingStringPtr buttonName)
{
    return NamedRead<bool, &InputManager::GetButton>(buttonName);
}

bool Input_GetButtonDown(ScriptingStringPtr buttonName)
{
    return NamedRead<bool, &InputManager::GetButtonDown>(buttonName);
}

bool Input_GetButtonUp(ScriptingStringPtr buttonName)
{
    return NamedRead<bool, &InputManager::GetButtonUp>(buttonName);
}

void Input_get_mousePosition_Injected(Vector3f* ret)
{
    const Vector2f& position = GetInputManager().GetMousePosition();
    *ret = Vector3f(position.x, position.y, 0.0f);
}

void Input_get_mouseScrollDelta_Injected(Vector2f* ret)
{
    *ret = GetInputManager().GetMouseScrollDelta();
}

int32_t Input_get_imeCompositionMode()
{
    return GetInputManager().GetIMECompositionMode();
}

void Input_set_imeCompositionMode(int32_t value)
{
    GetInputManager().SetIMECompositionMode(value);
}

ScriptingStringPtr Input_get_compositionString()
{
    const core::string& text = GetInputManager().GetCompositionString();
    return ScriptingStringNewWithLength(text.c_str(), text.size());
}

void Input_get_compositionCursorPos_Injected(Vector2f* ret)
{
    *ret = GetInputManager().GetCompositionCursorPos();
}

void Input_set_compositionCursorPos_Injected(Vector2f* value)
{
    GetInputManager().SetCompositionCursorPos(*value);
}

bool Input_get_touchSupported()
{
    return InputManager::GetTouchSupported();
}
