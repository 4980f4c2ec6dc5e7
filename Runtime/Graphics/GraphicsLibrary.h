#pragma once
// The graphics resources library's start-up registration: the assets a device draws.

// Binds the library's object classes to the class table. Called before RegisterAllClasses, by
// RegisterGraphicsLibrary and RegisterAllGraphicsClasses (Runtime/Camera/RenderingLibrary.h).
void RegisterGraphicsClasses();
// Its parts: the shader and material classes (with the script mapper and compute shaders), the
// texture classes (textures, render textures and the lower-resolution blit texture) and the mesh.
void RegisterShaderClasses();
void RegisterTextureClasses();
void RegisterMeshClasses();

// Adds the library's internal calls (graphics-format, shader-property, compute-shader, material,
// texture, render-texture, mesh, image-conversion and graphics calls) to the call table.
void AddGraphicsInternalCallBindings();

// Binds the classes and adds the internal calls. Called once by the engine's start, after the
// device library's registration and before the rendering library's.
void RegisterGraphicsLibrary();
