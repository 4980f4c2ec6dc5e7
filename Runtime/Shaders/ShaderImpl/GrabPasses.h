#pragma once
// Grab passes: copies of what has been rendered so far into temporary render textures that later
// passes of the same camera sample under the pass's grab name ("_GrabTexture" without one). A
// named grab is taken once and shared until the camera's render loop ends; the unnamed grab takes
// a fresh temporary and copies again at every grab pass. A render loop may prepare the grabs of a
// camera in a set before drawing; the copy then happens when the pass is reached. Main thread.
#include <cstdint>
#include <map>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class ShaderPass;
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

// The grab passes of one camera render, prepared before drawing.
class GrabPasses
{
public:
    explicit GrabPasses(MemLabelId label = kMemTempAlloc)
        : m_Label(label)
    {
    }
    ~GrabPasses();
    GrabPasses(const GrabPasses&) = delete;
    GrabPasses& operator=(const GrabPasses&) = delete;

    // Prepares the pass's grab texture (not copied yet) and makes it visible in the global pass
    // context; false when the pool gives no texture with a colour surface.
    bool Add(const ShaderPass& pass, const CurrentCameraState& camera);
    // Copies the target into the name's texture (a named one only the first time) and puts the
    // texture into the context's sheet; nothing for a name the set does not hold.
    void Apply(int32_t grabName, ShaderPassContext& context);

private:
    struct Record
    {
        explicit Record(MemLabelId label)
            : sheet(label)
        {
        }
        // One texture property: the grab texture under the grab name.
        ShaderPropertySheet sheet;
        RenderSurfaceHandle surface;
        RenderTextureDesc desc;
        RectInt source;
        bool isDefaultName = false;
        bool grabbed = false;
    };
    MemLabelId m_Label;
    std::map<int32_t, Record*> m_Records;
};

// Returns every grab texture of the frame to the pool; the camera's render loop calls it when done.
void ReleaseGrabTextures();
