#pragma once
// The process's command line, kept for the whole run. An option named n is the argument "-n";
// lookups fold ASCII case. The arguments are kept as given (not copied), so every query is safe
// before the memory manager exists and answers "absent" before ParseCommandLine has run.
#include <vector>
#include "Runtime/Core/Containers/String.h"

// Stores the argument vector, sets the start-up flags and applies the stack-trace options.
void ParseCommandLine(int argc, const char** argv);

// True when some argument equals "-" + name (the program name takes part like any argument).
bool HasCommandLineArgument(const char* name);
// The arguments after the first "-" + name, up to the first empty argument or the next option
// ("-" followed by a non-digit; "-5" and a lone "-" are values). Empty when absent.
std::vector<core::string> GetValuesForCommandLineArgument(const char* name);
// The first of those values, or an empty string.
core::string GetFirstValueForCommandLineArgument(const char* name);

// The batch-mode flag: set by the "batchmode" option, overwritten by SetBatchMode (the shell's
// frame entry stores its argument there every frame).
bool IsBatchMode();
void SetBatchMode(bool batchMode);
// Whether the process was started with "batchmode", whatever SetBatchMode stored since: the
// player loop's batch gates read this.
bool WasStartedInBatchMode();
bool IsHeadless();
bool IsInteractiveSession();
