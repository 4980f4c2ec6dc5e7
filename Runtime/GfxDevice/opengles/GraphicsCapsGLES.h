#pragma once
// Capability detection: fills the engine's capability record for an OpenGL ES or desktop GL
// context (the final level, the GL strings, the vendor, one flag per optional feature, the
// limits, the driver workarounds, the shader capability mask, the format usage words and the
// default formats). Runs once per device start-up, inside ApiGLES::Init, after the extensions are
// parsed and the entry points loaded.
#include <cstdint>
#include <string_view>
#include "Runtime/Utilities/dynamic_array.h"

class ApiGLES;
struct GraphicsCaps;

class GraphicsCapsGLES
{
public:
    // Runs the detection steps in order; the level comes in as requested and leaves as final.
    static void Init(const ApiGLES& api, GraphicsCaps& caps, int32_t& level, const dynamic_array<std::string_view>& extensions);
    // Adds the multisample bits to the usage words of the renderable formats.
    static void InitFormatSampleCounts(const ApiGLES& api, GraphicsCaps& caps);

    // Step 1: the final level for a request on a context of the given version, stored with the
    // version, the OpenGL ES flag and the level's starting shader capability mask.
    static int32_t ClampLevel(const ApiGLES& api, GraphicsCaps& caps, int32_t requestedLevel);
    // Step 2: the GL strings, the GLES version number and the driver version.
    static void InitStrings(GraphicsCaps& caps, const char* vendor, const char* renderer, const char* version);
    // Step 3: the vendor flags from the strings (then every GPU counts as PowerVR and tiled).
    static void InitVendor(GraphicsCaps& caps, const char* vendor, const char* renderer, int32_t level);
};

bool HasGLInvalidateFramebuffer(int32_t level, bool clamped);
bool HasGLTextureStorage(const GraphicsCaps& caps, int32_t level, bool clamped);
bool HasGLMultipleRenderTargets(int32_t level);
bool HasGLTimerQuery(const GraphicsCaps& caps, bool clamped);
