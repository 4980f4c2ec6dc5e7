#pragma once
// The start-up lists of the scripting runtime: engine modules and the internal calls (native
// functions managed code calls by name).
#include <cstddef>
#include <cstdint>

// One row of the internal-call table (generated from Runtime/Export/InternalCalls.txt).
struct InternalCallRegistration
{
    const char* name;   // "Ns.Class::Method", the registered name
    const char* lookup; // the name with the managed parameter list, or the name when the row has none yet
    bool raw;           // registered without the runtime's thread-state transition (calls that never block)
    bool staged;        // no native body yet: the call raises MissingMethodException naming its lookup
};

// Binds an internal call of the table to its native function by name.
struct InternalCallBinding
{
    const char* name;
    const void* function;
};

// Every internal call in registration order.
const InternalCallRegistration* GetInternalCallRegistrations(size_t& count);

// Adds a library's internal-call bindings (the lists are generated per library from
// Runtime/Export/InternalCalls.txt); the list must outlive start-up and a list added again
// is ignored. A binding of a name that is not in the table is reported as an error and never
// registered. Called before the scripting runtime starts.
void AddInternalCallBindings(const InternalCallBinding* bindings, size_t count);

typedef void (*InternalCallRegisterFunction)(const char* name, const void* function);
// Hands every internal call to registerCall once, in table order, with its bound native function;
// a call without one (or bound to null) gets a function that raises MissingMethodException
// naming its lookup name.
void RegisterInternalCalls(InternalCallRegisterFunction registerCall);
// The same list registered with the managed runtime, raw rows raw; the runtime's start calls it.
void RegisterAllInternalCalls();

// The engine modules in registration order; the first entry is the empty module (""). The class
// list is the object model's (Runtime/BaseClasses/ClassRegistration.h).
const char* const* GetModuleNames(size_t& count);
