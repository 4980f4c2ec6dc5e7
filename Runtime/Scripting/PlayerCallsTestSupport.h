#pragma once
// The scripting tests that run managed code over engine objects: the runtime started before the
// player library bound its calls, so the families these tests reach are handed over once.
#include <cstring>
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

// Engine objects, game objects, components, transforms and the frame times.
inline constexpr const char* kPlayerCallFamilies[] = {"VuzadEngine.Object::",
                                                      "VuzadEngine.GameObject::",
                                                      "VuzadEngine.Component::",
                                                      "VuzadEngine.Behaviour::",
                                                      "VuzadEngine.Transform::",
                                                      "VuzadEngine.Time::"};

inline void BindPlayerCalls()
{
    static const bool bound = [] {
        AddGameObjectBindings();
        AddComponentExportBindings();
        AddTransformBindings();
        AddTimeBindings();
        RegisterInternalCalls([](const char* name, const void* function) {
            for (const char* family : kPlayerCallFamilies)
                if (std::strncmp(name, family, std::strlen(family)) == 0)
                    ScriptingRegisterInternalCall(name, function);
        });
        return true;
    }();
    (void)bound;
}
