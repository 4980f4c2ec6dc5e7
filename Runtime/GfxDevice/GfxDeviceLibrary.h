#pragma once
// The graphics device library's start-up registration.

// Binds the library's object classes (shaders and materials) to the class table. Called before
// RegisterAllClasses, by RegisterGfxDeviceLibrary and by the data builder's start.
void RegisterGfxDeviceClasses();

// Binds the classes and adds the library's internal calls (graphics-format and shader-property
// calls) to the call table. Called once by the engine's start, after RegisterEngineLibraries and
// before the scripting runtime starts.
void RegisterGfxDeviceLibrary();
