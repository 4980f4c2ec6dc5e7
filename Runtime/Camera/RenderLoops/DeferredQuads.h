#pragma once
// The full-screen quads the deferred passes and the motion-vector pass draw: a rectangle of the
// viewport in the full-screen orthographic space (0..1), each corner carrying as its texture
// coordinate the camera-space point of that viewport corner at a given distance, so that a
// shader can rebuild view rays from it. In stereo one quad per eye. Main thread.
#include <cstdint>
#include "Runtime/Math/Rect.h"

class Camera;
class GfxDevice;
class ShaderPass;

// Draws the quad once (eye 2) or, with stereo rendering, once per eye, with the applied pass.
void DrawDeferredFullScreenQuad(GfxDevice& device, const Camera& camera, const ShaderPass* pass, const Rectf& rect, float distance);
// One eye's quad (0, 1) or the mono one (2). For an eye its active-eye mask and matrices are set
// for the draw (orthographic 0..1, depth -1..100, identity view) and put back after it.
void DrawDeferredQuadForEye(GfxDevice& device, const Camera& camera, const ShaderPass* pass, const Rectf& rect, int32_t eye, float distance);
