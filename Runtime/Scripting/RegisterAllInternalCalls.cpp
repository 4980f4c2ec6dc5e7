// The internal calls of the managed engine API, in registration order (the table is generated from
// Runtime/Export/InternalCalls.txt). The native functions are bound by name by the
// libraries that implement them (AddInternalCallBindings).
#include "Runtime/Scripting/RegistrationTables.h"

#include <cstring>
#include <utility>
#include "Runtime/BaseClasses/RegistrationBindings.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Scripting/InternalCallIndex.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
const InternalCallRegistration s_InternalCalls[] = {
#include "Runtime/Scripting/Bindings/InternalCallList.gen.inc"
};

constexpr size_t kInternalCallCount = sizeof(s_InternalCalls) / sizeof(s_InternalCalls[0]);
static_assert(kInternalCallIndexRowCount == kInternalCallCount, "the index and the registration list come from one table");

// Stands in for the native function of call I until one is bound: managed code gets an exception
// whose message is the call's full lookup name instead of running into an unresolved method.
template<size_t I>
void UnboundInternalCall()
{
    RaiseSystemException("MissingMethodException", "%s", s_InternalCalls[I].lookup);
}

template<size_t... I>
const void* const* MakeUnboundFunctions(std::index_sequence<I...>)
{
    static const void* const kFunctions[] = {reinterpret_cast<const void*>(&UnboundInternalCall<I>)...};
    return kFunctions;
}

constinit RegistrationBindings<InternalCallBinding, &InternalCallBinding::name, InternalCallRowIndex> s_InternalCallBindings;

bool IsInternalCallName(const char* name)
{
    return FindInternalCallRow(name) >= 0;
}

const void* FunctionOf(size_t index)
{
    static const void* const* const kUnbound = MakeUnboundFunctions(std::make_index_sequence<kInternalCallCount>());
    const InternalCallBinding* binding = s_InternalCallBindings.Find(s_InternalCalls[index].name);
    return binding != nullptr && binding->function != nullptr ? binding->function : kUnbound[index];
}
}

int32_t FindInternalCallRow(const char* name)
{
    for (uint32_t slot = HashFNV1a32(name) & kInternalCallIndexMask;; slot = (slot + 1) & kInternalCallIndexMask)
    {
        const int32_t row = kInternalCallIndex[slot];
        if (row < 0)
            return -1;
        if (std::strcmp(s_InternalCalls[row].name, name) == 0)
            return row;
    }
}

const InternalCallRegistration* GetInternalCallRegistrations(size_t& count)
{
    count = kInternalCallCount;
    return s_InternalCalls;
}

void AddInternalCallBindings(const InternalCallBinding* bindings, size_t count)
{
    s_InternalCallBindings.Add(bindings, count, &IsInternalCallName, "Internal call", "internal call table");
}

void RegisterInternalCalls(InternalCallRegisterFunction registerCall)
{
    for (size_t i = 0; i < kInternalCallCount; ++i)
        registerCall(s_InternalCalls[i].name, FunctionOf(i));
}

void RegisterAllInternalCalls()
{
    for (size_t i = 0; i < kInternalCallCount; ++i)
    {
        if (s_InternalCalls[i].raw)
            ScriptingRegisterRawInternalCall(s_InternalCalls[i].name, FunctionOf(i));
        else
            ScriptingRegisterInternalCall(s_InternalCalls[i].name, FunctionOf(i));
    }
}
