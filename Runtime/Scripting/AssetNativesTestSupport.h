#pragma once
// The stand-in natives that the asset-face tests register under the texture, sprite, renderer and
// render-texture calls' names (defined with those tests), registered once: tests that make
// textures through the asset faces' test assembly register them first.
void RegisterAssetNatives();
