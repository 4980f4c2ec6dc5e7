#pragma once
// The internal-call table's rows by name, through the hash index the build writes beside the
// registration list (Runtime/Scripting/Bindings/InternalCallIndex.gen.h).
#include <cstddef>
#include <cstdint>
#include "Runtime/Scripting/Bindings/InternalCallIndex.gen.h"

// The row of the call of that exact name in registration order, or -1.
int32_t FindInternalCallRow(const char* name);

// The index of the internal-call binding table (RegistrationBindings).
struct InternalCallRowIndex
{
    static constexpr size_t kRowCount = kInternalCallIndexRowCount;
    static int32_t RowOf(const char* name) { return FindInternalCallRow(name); }
};
