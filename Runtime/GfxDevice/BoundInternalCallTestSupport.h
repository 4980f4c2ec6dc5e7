#pragma once
// Test helper: the native function the internal-call table hands on for a name.
#include <cstring>
#include "Runtime/Scripting/RegistrationTables.h"

inline const void* FindHandedInternalCall(const char* name)
{
    static const char* s_Wanted;
    static const void* s_Found;
    s_Wanted = name;
    s_Found = nullptr;
    RegisterInternalCalls([](const char* callName, const void* function) {
        if (std::strcmp(callName, s_Wanted) == 0)
            s_Found = function;
    });
    return s_Found;
}

// The same as a function of the given type.
template<typename Function>
Function FindHandedInternalCallAs(const char* name)
{
    return reinterpret_cast<Function>(const_cast<void*>(FindHandedInternalCall(name)));
}
