#pragma once
// The script-callable texture calls: sizes, sampler settings, readability, creation, resizing and
// Apply of 2D textures, each forwarded to the texture. Main thread.

// Hands the textures' internal calls over by name.
void AddTextureBindings();

// The render textures' internal calls: sizes, formats, the descriptor, creation, the active
// render texture and the temporary pool.
void AddRenderTextureBindings();
