#pragma once
// The shell's engine entry points: the engine's start, called by the process entry with the
// program's arguments, and its end.

// Fills the boot configuration from "<bundle>/Data/boot.config" and the arguments, parses the
// command line, then the player's static start (main thread, memory manager, virtual file system,
// static initialisations), in this order.
void EngineRuntimeInit(int argc, const char** argv);

// The first step: the boot configuration from "<bundlePath>/Data/boot.config" overlaid by the
// arguments after the program name; without the file, a log line and the arguments alone.
void InitializeBootConfig(const char* bundlePath, int argc, const char** argv);

// The engine without graphics over "<bundlePath>/Data": every library's registrations, the
// managed runtime over "Data/Managed", then the player's start. False after "   %s\n" with the
// reason was printed.
bool EngineInitNoGraphics(const char* bundlePath);
// The graphics device for the shell's rendering API (unless createDevice is false: headless),
// then the player's graphics start. False after "   %s\n" with the reason was printed.
bool EngineInitGraphics(bool createDevice);
// The player's clean-up and the graphics device's end.
void EngineShutdown();

// The engine's end, the start-up steps backwards: the static clean-ups in reverse order, the
// virtual file system, the memory manager's final frame maintenance, then its shutdown back to
// the bootstrap state.
void EngineRuntimeShutdown();
