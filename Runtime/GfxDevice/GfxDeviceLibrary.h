#pragma once
// The graphics device library's start-up registration.

// Binds the library's object classes (shaders, materials, the graphics, quality and render
// settings and textures) to the class table. Called before RegisterAllClasses, by
// RegisterGfxDeviceLibrary and by the data builder's start.
void RegisterGfxDeviceClasses();
// Its parts: the shader and material classes, the settings classes and the texture classes.
void RegisterShaderClasses();
void RegisterSettingsClasses();
void RegisterTextureClasses();
// Renderer and LineRenderer.
void RegisterRendererClasses();

// Adds the library's internal calls (graphics-format, shader-property and material calls) to the
// call table.
void AddGfxDeviceInternalCallBindings();

// Binds the classes and adds the internal calls. Called once by the engine's start, after
// RegisterEngineLibraries and before the scripting runtime starts.
void RegisterGfxDeviceLibrary();
