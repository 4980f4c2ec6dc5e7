#pragma once
// The start-up lists that tie the engine together: engine modules, engine classes with the
// module each belongs to, and the internal calls (native functions managed code calls by name).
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

struct ClassRegistration
{
    const char* moduleName;
    const char* className;
    int32_t classID;
    const char* nativeNamespace; // "" when none
};

// The engine classes in registration order.
const ClassRegistration* GetClassRegistrations(size_t& count);
// The non-object types registered before the classes ("int", "bool", ...).
const char* const* GetMessageParameterTypeNames(size_t& count);
// The engine modules in registration order; the first entry is the empty module ("").
const char* const* GetModuleNames(size_t& count);
