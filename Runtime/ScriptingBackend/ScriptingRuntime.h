#pragma once
// Start and end of the managed runtime: one root domain per process, never restarted.
#include "Runtime/Core/Containers/String.h"

// Registers every internal call, starts the root domain with the assembly folders and pushes
// the internal calls into it; false when the runtime cannot start or its object layouts are not
// the ones the engine relies on.
bool InitializeScriptingRuntime(const char* firstDirectory, const char* secondDirectory, int argc, const char** argv);
// The start-up check of the places the engine reads inside a string, an array and a boxed value
// it makes; false, reported, when they differ or the three cannot be made.
bool CheckScriptingRuntimeLayouts();
void ShutdownScriptingRuntime();
bool IsScriptingRuntimeInitialized();
// The first directory given at start-up: the folder the assemblies are opened from.
const core::string& GetScriptingAssemblyFolder();
