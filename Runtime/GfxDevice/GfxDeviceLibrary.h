#pragma once
// The graphics device library's start-up registration.

// Binds the library's object classes (shaders, materials, the graphics, quality and render
// settings, textures, the camera, meshes and mesh filters) to the class table. Called before
// RegisterAllClasses, by RegisterGfxDeviceLibrary and by the data builder's start.
void RegisterGfxDeviceClasses();
// Its parts: the shader and material classes, the settings classes, the texture classes, the
// camera class and the mesh classes.
void RegisterShaderClasses();
void RegisterSettingsClasses();
void RegisterTextureClasses();
void RegisterCameraClasses();
void RegisterMeshClasses();
// Renderer, LineRenderer and MeshRenderer.
void RegisterRendererClasses();

// Adds the library's internal calls (graphics-format, shader-property and material calls) to the
// call table.
void AddGfxDeviceInternalCallBindings();

// Binds the classes and adds the internal calls. Called once by the engine's start, after
// RegisterEngineLibraries and before the scripting runtime starts.
void RegisterGfxDeviceLibrary();
