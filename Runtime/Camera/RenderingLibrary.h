#pragma once
// The rendering library's start-up registration, and that of the three graphics libraries
// together for code above them.

// Binds the library's object classes to the class table. Called before RegisterAllClasses, by
// RegisterRenderingLibrary and RegisterAllGraphicsClasses.
void RegisterRenderingClasses();
// Its parts: the graphics, quality and render settings; the camera, lights, probes, flare and GUI
// layers and the lighting data; the renderers with the mesh filter; the sprite and its atlas.
void RegisterSettingsClasses();
void RegisterCameraClasses();
void RegisterRendererClasses();
void RegisterSpriteClasses();

// Adds the library's internal calls (camera, GUI-layer, light, reflection-probe, renderer and
// sprite calls) to the call table.
void AddRenderingInternalCallBindings();

// Binds the classes and adds the internal calls. Called once by the engine's start, after the
// device and resources libraries' registrations.
void RegisterRenderingLibrary();

// The three graphics libraries, lowest first: their classes (RegisterAllGraphicsClasses: the
// data builder's start and the tests above the graphics libraries), their internal calls
// (AddAllGraphicsInternalCallBindings) or both (RegisterAllGraphicsLibraries: the engine's start,
// after RegisterEngineLibraries and before the scripting runtime starts).
void RegisterAllGraphicsClasses();
void AddAllGraphicsInternalCallBindings();
void RegisterAllGraphicsLibraries();
