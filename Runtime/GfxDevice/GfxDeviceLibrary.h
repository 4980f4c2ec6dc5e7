#pragma once
// The graphics device library's start-up registration.

// Adds the library's internal calls (graphics-format and shader-property calls) to the call table.
// Called once by the engine's start, after RegisterEngineLibraries and before the scripting
// runtime starts.
void RegisterGfxDeviceLibrary();
