#pragma once
// The start-up lists of the scripting runtime: engine modules and the internal calls (native
// functions managed code calls by name).
#include <cstddef>
#include <cstdint>

struct InternalCallRegistration
{
    const char* name;     // "Ns.Class::Method"
    const void* function; // null while no native implementation is bound
};

// Every internal call in registration order.
const InternalCallRegistration* GetInternalCallRegistrations(size_t& count);
// Registers every internal call once (ScriptingRegisterInternalCall). A call without a native
// implementation is registered to a function that raises MissingMethodException naming it.
void RegisterAllInternalCalls();

// The engine modules in registration order; the first entry is the empty module (""). The class
// list is the object model's (Runtime/BaseClasses/ClassRegistration.h).
const char* const* GetModuleNames(size_t& count);
