#pragma once
// The skybox around a camera: a unit cube of 36 positions (six faces of six vertices) in a
// static vertex buffer made on first use, drawn far out with an infinite projection. Main thread.
#include <cstdint>

class Camera;
class GfxDevice;
class Material;

// The draws of the skybox material's passes: pass i on face i for a six-pass shader, otherwise
// every pass of type 0, 1 or 4 over the whole cube.
void DrawSkybox(Material& material, Camera& camera);
// The cube's first vertex and vertex count of each draw DrawSkybox makes, in order, for the
// material (what the device receives).
struct SkyboxDraw
{
    int32_t pass;
    uint32_t firstVertex;
    uint32_t vertexCount;
};
int32_t PlanSkyboxDraws(const Material& material, SkyboxDraw* draws, int32_t capacity);
// The skybox cube scaled about the origin with the device's view and projection as they are: the
// whole cube with the one pass, or (for a negative pass) the draws of DrawSkybox; the light values
// are the caller's.
void DrawSkyboxPasses(Material& material, int32_t pass, float scale);
// Releases the vertex buffer (the player's release of graphics resources); made again on next use.
void ReleaseSkyboxResources(GfxDevice& device);
