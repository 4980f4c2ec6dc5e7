#pragma once
// Natives for the Animator's Play, parameter and speed rows that record their arguments and then
// run the engine's own bodies. Mono binds an internal call the first time its method runs, so every
// test of these rows registers them first; then the binding is the same whichever runs first.
#include <cstdio>
#include <cstring>
#include <string>
#include "Runtime/Scripting/Bindings/InternalCallsAnimation.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

// The recorded calls, separated by blanks.
inline std::string& AnimatorRecordedCalls()
{
    static std::string calls;
    return calls;
}

namespace animator_recording
{
inline void Record(const std::string& text)
{
    AnimatorRecordedCalls() += (AnimatorRecordedCalls().empty() ? "" : " ") + text;
}
inline std::string Text(ScriptingStringPtr text)
{
    return text != nullptr ? ScriptingStringToCoreString(text).c_str() : "null";
}
// The float's bits as eight hexadecimal digits.
inline std::string Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", bits);
    return text;
}
inline void Play(ScriptingObjectPtr self, int32_t hash, int32_t layer, float time)
{
    Record("play " + std::to_string(hash) + " " + std::to_string(layer) + " " + Bits(time));
    Animator_Play(self, hash, layer, time);
}
inline void SetBool(ScriptingObjectPtr self, ScriptingStringPtr name, bool value)
{
    Record("bool " + Text(name) + " " + (value ? "true" : "false"));
    Animator_SetBoolString(self, name, value);
}
inline void SetTrigger(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Record("trigger " + Text(name));
    Animator_SetTriggerString(self, name);
}
inline void ResetTrigger(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Record("reset " + Text(name));
    Animator_ResetTriggerString(self, name);
}
inline void SetSpeed(ScriptingObjectPtr self, float speed)
{
    Record("speed " + std::to_string(speed));
    Animator_set_speed(self, speed);
}
}

inline void RegisterAnimatorRecordingNatives()
{
    const std::pair<const char*, const void*> kNatives[] = {
        {"VuzadEngine.Animator::Play", reinterpret_cast<const void*>(&animator_recording::Play)},
        {"VuzadEngine.Animator::SetBoolString", reinterpret_cast<const void*>(&animator_recording::SetBool)},
        {"VuzadEngine.Animator::SetTriggerString", reinterpret_cast<const void*>(&animator_recording::SetTrigger)},
        {"VuzadEngine.Animator::ResetTriggerString", reinterpret_cast<const void*>(&animator_recording::ResetTrigger)},
        {"VuzadEngine.Animator::set_speed", reinterpret_cast<const void*>(&animator_recording::SetSpeed)},
    };
    for (const auto& [name, function] : kNatives)
        ScriptingRegisterRawInternalCall(name, function);
}
