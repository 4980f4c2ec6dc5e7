/*
 * Lets a test supply plain functions as the bodies of managed keyboard and platform calls. Use
 * copies the test's table into the single one that Current returns, then binds the fixed
 * trampolines in detail to the call names on its first run. A managed call enters a trampoline,
 * which looks up its function in the table at that moment, so a later Use changes the behaviour
 * without binding again. Nothing resets the table, so the functions of one test stay installed
 * until the next Use.
 */
#pragma once
// Natives registered under the on-screen keyboard's and the platform query's call names for tests
// (their engine bodies live in the engine platform library, above this test binary). A call is
// bound once per process, so every test that reaches these calls goes through the same
// trampolines and installs the functions it wants before calling; a missing function answers 0.
#include <cstdint>
#include <utility>
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace KeyboardNativesTest
{
// Every pointer starts null, so a test fills in only what it needs. These are plain function
// pointers: a lambda fits only without captures, and anything it records has to live in static
// storage.
struct Natives
{
    // arguments: keyboard type, autocorrection, multi-line, secure, alert (unsigned), character limit.
    void* (*create)(int32_t* arguments, ScriptingStringPtr text, ScriptingStringPtr placeholder) = nullptr;
    void (*destroy)(void* ptr) = nullptr;
    ScriptingStringPtr (*getText)(ScriptingObjectPtr self) = nullptr;
    void (*setText)(ScriptingObjectPtr self, ScriptingStringPtr value) = nullptr;
    bool (*getActive)(ScriptingObjectPtr self) = nullptr;
    void (*setActive)(ScriptingObjectPtr self, bool value) = nullptr;
    int32_t (*getStatus)(ScriptingObjectPtr self) = nullptr;
    void (*setHideInput)(bool value) = nullptr;
    void (*setCharacterLimit)(ScriptingObjectPtr self, int32_t value) = nullptr;
    // Both outputs already hold 0 on entry, so a function may write just one of them.
    void (*getSelection)(int32_t* start, int32_t* length) = nullptr;
    void (*setSelection)(int32_t start, int32_t length) = nullptr;
    int32_t (*platform)() = nullptr;
};

// The local static of an inline function is one object for the whole program, so all test sources
// that include this header share the same table.
inline Natives& Current()
{
    static Natives s_Natives;
    return s_Natives;
}

namespace detail
{
inline void* Create(int32_t* arguments, ScriptingStringPtr text, ScriptingStringPtr placeholder)
{
    // The arguments are passed through untouched; a missing function gives a null pointer as the
    // created keyboard.
    return Current().create != nullptr ? Current().create(arguments, text, placeholder) : nullptr;
}
inline void Destroy(void* ptr)
{
    // The setters and Destroy return nothing, so without an installed function they have no
    // effect.
    if (Current().destroy != nullptr)
        Current().destroy(ptr);
}
inline ScriptingStringPtr GetText(ScriptingObjectPtr self)
{
    return Current().getText != nullptr ? Current().getText(self) : nullptr;
}
inline void SetText(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    if (Current().setText != nullptr)
        Current().setText(self, value);
}
inline bool GetActive(ScriptingObjectPtr self)
{
    // The null test comes first and short-circuits, so a missing function reads as not active.
    return Current().getActive != nullptr && Current().getActive(self);
}
inline void SetActive(ScriptingObjectPtr self, bool value)
{
    if (Current().setActive != nullptr)
        Current().setActive(self, value);
}
inline int32_t GetStatus(ScriptingObjectPtr self)
{
    return Current().getStatus != nullptr ? Current().getStatus(self) : 0;
}
inline void SetHideInput(bool value)
{
    if (Current().setHideInput != nullptr)
        Current().setHideInput(value);
}
inline void SetCharacterLimit(ScriptingObjectPtr self, int32_t value)
{
    if (Current().setCharacterLimit != nullptr)
        Current().setCharacterLimit(self, value);
}
// The outputs are zeroed before the test, so the caller reads a selection of start 0 and length 0
// when no function is installed, not uninitialised memory.
inline void GetSelection(int32_t* start, int32_t* length)
{
    *start = 0;
    *length = 0;
    if (Current().getSelection != nullptr)
        Current().getSelection(start, length);
}
inline void SetSelection(int32_t start, int32_t length)
{
    if (Current().setSelection != nullptr)
        Current().setSelection(start, length);
}
inline int32_t Platform()
{
    return Current().platform != nullptr ? Current().platform() : 0;
}
}

// Installs the functions (replacing those of an earlier caller) and registers the trampolines once.
inline void Use(const Natives& natives)
{
    // The whole table is replaced, nulls included: after a Use that sets only getText, a setText
    // installed by an earlier test is gone.
    Current() = natives;
    // The initialiser of a local static runs once, so later calls to Use skip the registration and
    // only swap the table.
    static const bool registered = [] {
        using namespace detail;
        // The casts drop the signatures, so the compiler can't check them: each trampoline's
        // parameters and result have to match the managed declaration behind its name.
        const std::pair<const char*, const void*> kNatives[] = {
            {"VuzadEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper", reinterpret_cast<const void*>(&Create)},
            {"VuzadEngine.TouchScreenKeyboard::Internal_Destroy", reinterpret_cast<const void*>(&Destroy)},
            {"VuzadEngine.TouchScreenKeyboard::get_text", reinterpret_cast<const void*>(&GetText)},
            {"VuzadEngine.TouchScreenKeyboard::set_text", reinterpret_cast<const void*>(&SetText)},
            {"VuzadEngine.TouchScreenKeyboard::get_active", reinterpret_cast<const void*>(&GetActive)},
            {"VuzadEngine.TouchScreenKeyboard::set_active", reinterpret_cast<const void*>(&SetActive)},
            {"VuzadEngine.TouchScreenKeyboard::get_status", reinterpret_cast<const void*>(&GetStatus)},
            {"VuzadEngine.TouchScreenKeyboard::set_hideInput", reinterpret_cast<const void*>(&SetHideInput)},
            {"VuzadEngine.TouchScreenKeyboard::set_characterLimit", reinterpret_cast<const void*>(&SetCharacterLimit)},
            {"VuzadEngine.TouchScreenKeyboard::GetSelection", reinterpret_cast<const void*>(&GetSelection)},
            {"VuzadEngine.TouchScreenKeyboard::SetSelection", reinterpret_cast<const void*>(&SetSelection)},
            {"VuzadEngine.Application::get_platform", reinterpret_cast<const void*>(&Platform)},
        };
        for (const auto& [name, function] : kNatives)
            ScriptingRegisterRawInternalCall(name, function);
        return true;
    }();
    (void)registered;
}
}
