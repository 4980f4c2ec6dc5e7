/*
 * Forwards script drawing calls to the current graphics device, and does nothing when there is
 * none. GL_Begin translates the mode and passes on the stored pass channels; the vertex,
 * coordinate and end calls go straight through.
 */
#include "Runtime/GfxDevice/GLBindings.h"

#include <atomic>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Scripting/Bindings/InternalCallsGfxDevice.gen.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
// Relaxed access is enough because no other data is published through this value.
std::atomic<int32_t> s_PassChannels{-1};
}

int32_t GetScriptPassChannels()
{
    return s_PassChannels.load(std::memory_order_relaxed);
}

void SetScriptPassChannels(int32_t channels)
{
    s_PassChannels.store(channels, std::memory_order_relaxed);
}

bool GLBeginModeToPrimitiveType(int32_t mode, uint32_t& type)
{
    switch (mode)
    {
        case 1: type = kPrimitiveLines; return true;
        case 2: type = kPrimitiveLineStrip; return true;
        case 4: type = kPrimitiveTriangles; return true;
        case 5: type = kPrimitiveTriangleStrip; return true;
        case 7: type = kPrimitiveQuads; return true;
        default: return false;
    }
}

void GL_Begin(int32_t mode)
{
    uint32_t type = 0;
    if (!GLBeginModeToPrimitiveType(mode, type))
    {
        // An unknown mode such as 3 begins nothing on the device.
        RaiseArgumentException("Invalid mode for GL.Begin: %i", mode);
        return;
    }
    // Channels are read once per begin, so a later change affects the next one. The unset value -1
    // is passed as 0xFFFFFFFF.
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateBegin(type, static_cast<uint32_t>(GetScriptPassChannels()));
}

void GL_End()
{
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateEnd();
}

void GL_Vertex3(float x, float y, float z)
{
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateVertex(x, y, z);
}

void GL_TexCoord3(float x, float y, float z)
{
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateTexCoordAll(x, y, z);
}
