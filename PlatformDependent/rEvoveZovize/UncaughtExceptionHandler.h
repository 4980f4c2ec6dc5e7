#pragma once
// The shell's handler of uncaught platform exceptions: it logs each one and then hands it to the
// handler that was installed before it (a crash reporter's), never replacing it. And the one way
// the engine ends the process abnormally: a trap, so the end is a crash at that point.

struct NSException;

// Keeps the current handler and installs the shell's.
void InstallUncaughtExceptionHandler();
// Logs "Uncaught exception: %@: %@\n%@" with the name, the reason and the call stack (one frame a
// line), then calls the earlier handler when there was one.
void UncaughtExceptionHandler(const NSException& exception);
[[noreturn]] void AbortWithTrap();
