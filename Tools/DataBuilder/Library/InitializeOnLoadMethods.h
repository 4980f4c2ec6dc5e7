#pragma once
// The initialize-on-load manager's content from the assemblies the scripting manager opened:
// every method marked with VuzadEngine.RuntimeInitializeOnLoadMethodAttribute, in assembly list
// order, then by class full name, then by method name. The assembly and namespace names are
// listed once each, a class's methods are consecutive records, and each method is entered in
// the list of its load type: the engine list for classes of the engine's assemblies
// ("VuzadEngine.dll" and "VuzadEngine.<module>.dll"), the other list for the rest.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class MonoManager;
class RuntimeInitializeOnLoadManager;

struct InitializeOnLoadError
{
    int32_t assembly = -1; // the listed assembly whose method is wrong
    core::string message;
};

// False when marked methods cannot run as the player runs them (instance methods, ones with
// parameters, ones of nested or generic classes, or of an unknown load type): one error names
// each, and the manager is left partly filled.
bool ListInitializeOnLoadMethods(MonoManager& scripting, RuntimeInitializeOnLoadManager& manager, dynamic_array<InitializeOnLoadError>& errors);
