#pragma once
// The shell's engine entry points: the engine's start, called by the process entry with the
// program's arguments, and its end.

// Fills the boot configuration from "<bundle>/Data/boot.config" and the arguments, parses the
// command line, records the calling thread as the main thread, initialises the memory manager,
// creates the virtual file system and runs the static initialisations, in this order.
void EngineRuntimeInit(int argc, const char** argv);

// The first step: the boot configuration from "<bundlePath>/Data/boot.config" overlaid by the
// arguments after the program name; without the file, a log line and the arguments alone.
void InitializeBootConfig(const char* bundlePath, int argc, const char** argv);

// The engine's end, the start-up steps backwards: the static clean-ups in reverse order, the
// virtual file system, the memory manager's final frame maintenance, then its shutdown back to
// the bootstrap state.
void EngineRuntimeShutdown();
