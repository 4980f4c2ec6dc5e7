// Native bodies of the script-callable TouchScreenKeyboard functions: a managed keyboard owns an
// engine keyboard object with the parameters it was opened with; text, status, activity and
// selection belong to the one system keyboard, whichever object asks.
#include "PlatformDependent/rEvoveZovize/Keyboard.h"
#include "PlatformDependent/rEvoveZovize/KeyboardOnScreen.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsEnginePlatform.gen.h"

// Reads indexes 0 to 5 of arguments, so the array must hold at least six entries; any nonzero flag
// counts as true. For example {4, 1, 0, 0, 0, 5} asks for type 4 with autocorrection, the other
// flags off and a limit of 5. The caller owns the result and hands it back to
// TouchScreenKeyboard_Internal_Destroy.
void* TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper(int32_t* arguments, ScriptingStringPtr text,
                                                                        ScriptingStringPtr textPlaceholder)
{
    // keyboardType, autocorrection, multiline, secure, alert, characterLimit
    const core::string initial = StringArgumentMarshal(text).ToCoreString();
    const core::string placeholder = StringArgumentMarshal(textPlaceholder).ToCoreString();
    // The constructor takes the placeholder between the alert flag and the limit, unlike the
    // array. The kMemDefault label must match the one used for the delete.
    return VZ_NEW(KeyboardOnScreen, kMemDefault)(
        initial, arguments[0], arguments[1] != 0, arguments[2] != 0, arguments[3] != 0, arguments[4] != 0, placeholder, arguments[5]);
}

void TouchScreenKeyboard_Internal_Destroy(void* ptr)
{
    if (ptr != nullptr)
        VZ_DELETE(static_cast<KeyboardOnScreen*>(ptr), kMemDefault);
}

ScriptingStringPtr TouchScreenKeyboard_get_text(ScriptingObjectPtr self)
{
    const KeyboardOnScreen* keyboard = PointerSelfOrRaise<KeyboardOnScreen>(self);
    // Without a native object the script gets a null string, not an empty one.
    if (keyboard == nullptr)
        return nullptr;
    const core::string text = keyboard->GetText();
    return ScriptingStringNewWithLength(text.c_str(), text.size());
}

void TouchScreenKeyboard_set_text(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    if (KeyboardOnScreen* keyboard = PointerSelfOrRaise<KeyboardOnScreen>(self))
        keyboard->SetText(StringArgumentMarshal(value).ToCoreString());
}

// There is no self here: the request goes straight to the system keyboard, and the m_InputHidden
// of an existing KeyboardOnScreen stays as it was.
void TouchScreenKeyboard_set_hideInput(bool value)
{
    KeyboardSetInputHidden(value);
}

bool TouchScreenKeyboard_get_active(ScriptingObjectPtr self)
{
    const KeyboardOnScreen* keyboard = PointerSelfOrRaise<KeyboardOnScreen>(self);
    return keyboard != nullptr && keyboard->IsActive();
}

void TouchScreenKeyboard_set_active(ScriptingObjectPtr self, bool value)
{
    if (KeyboardOnScreen* keyboard = PointerSelfOrRaise<KeyboardOnScreen>(self))
        keyboard->SetActive(value);
}

int32_t TouchScreenKeyboard_get_status(ScriptingObjectPtr self)
{
    const KeyboardOnScreen* keyboard = PointerSelfOrRaise<KeyboardOnScreen>(self);
    // Without a native object the answer is canceled (2), because 0 would tell the script that the
    // keyboard is showing.
    return keyboard != nullptr ? keyboard->GetStatus() : kKeyboardCanceled;
}

void TouchScreenKeyboard_set_characterLimit(ScriptingObjectPtr self, int32_t value)
{
    if (KeyboardOnScreen* keyboard = PointerSelfOrRaise<KeyboardOnScreen>(self))
        keyboard->SetCharacterLimit(value);
}

void TouchScreenKeyboard_GetSelection(int32_t* start, int32_t* length)
{
    // Both pointers are dereferenced unchecked and must be valid.
    KeyboardGetSelection(*start, *length);
}

void TouchScreenKeyboard_SetSelection(int32_t start, int32_t length)
{
    KeyboardSetSelection(start, length);
}
