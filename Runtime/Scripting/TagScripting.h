#pragma once
// Tag lookups for script-facing callers: failures become managed exceptions.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"

// The tag number of the name. An empty name hands out an argument exception, an unknown name a
// Vuzad exception (while the managed runtime is up); both give -1.
int32_t StringToTagThrowing(const core::string& name, ScriptingExceptionPtr* exception);
