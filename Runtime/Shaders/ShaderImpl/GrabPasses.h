#pragma once
// Grab passes: copies of what has been rendered so far into temporary render textures that later
// passes of the same camera sample under the pass's grab name ("_GrabTexture" without one). A
// named grab is taken once and shared until the camera's render loop ends; the unnamed grab takes
// a fresh temporary and copies again at every grab pass. Main thread.
#include <cstdint>

class RenderTexture;
class ShaderPassContext;
struct CurrentCameraState;

// The grab texture of the name for the rendering camera: a new temporary (copied into when copyNow
// is set), or the named one taken before (reused set, nothing copied). Null when the pool refuses.
RenderTexture* GetGrabTexture(const CurrentCameraState& camera, int32_t grabName, bool isDefaultName, bool copyNow, bool& outReused);

namespace GrabPass
{
// Grabs now and stores the texture in the context's sheet under the name (-1: "_GrabTexture");
// with no rendering camera nothing happens.
void ApplyImmediate(int32_t grabName, ShaderPassContext& context);
}

// Returns every grab texture of the frame to the pool; the camera's render loop calls it when done.
void ReleaseGrabTextures();
