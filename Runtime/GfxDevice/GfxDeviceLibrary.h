#pragma once
// The graphics device library's start-up registration. The device layer has no object classes of
// its own: it adds the immediate-drawing calls (GL) to the call table. The resources
// (Runtime/Graphics/GraphicsLibrary.h) and the rendering (Runtime/Camera/RenderingLibrary.h)
// register theirs after it.

// Adds the library's internal calls to the call table.
void AddGfxDeviceInternalCallBindings();

// Adds the internal calls. Called once by the engine's start, after RegisterEngineLibraries and
// before the scripting runtime starts, ahead of the two graphics libraries above it.
void RegisterGfxDeviceLibrary();
