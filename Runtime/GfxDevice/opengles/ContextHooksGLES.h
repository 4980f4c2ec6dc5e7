#pragma once
// What the OpenGL ES device asks of the platform shell around its GL context: creating the master
// context, making it current and releasing it, the state-validity queries, the frame statistics
// at present, releasing the shell's blitter and the native plug-ins' device events. The shell sits
// above this library and installs its answers; without them every call does nothing and answers
// as the phone's shell would for a healthy context.
#include <cstdint>

class GfxDeviceGLES;

// The frame statistics handed to the shell at present.
struct GLESFrameStats
{
    uint32_t drawCalls = 0;
    uint32_t batches = 0;
    uint64_t triangles = 0;
    uint64_t vertices = 0;
    uint32_t setPassCalls = 0;
    uint32_t stateChanges = 0;
    uint32_t vertexUploads = 0;
    uint64_t vertexUploadBytes = 0;
    uint32_t indexUploads = 0;
    uint64_t indexUploadBytes = 0;
};

struct GLESContextHooks
{
    // The rendering API the shell chose: 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal, 0 none.
    int32_t (*selectedRenderingAPI)() = nullptr;
    // Sets up the main display's context for an API version (2 or 3) and makes it current on the
    // calling thread; true when a main context exists.
    bool (*createMasterGraphicsContext)(int32_t apiVersion) = nullptr;
    // Makes the main context current on the calling thread; true when it is.
    bool (*makeMainContextCurrent)() = nullptr;
    // Makes no context current on the calling thread.
    void (*releaseCurrentContext)() = nullptr;
    bool (*isGraphicsStateValid)() = nullptr;
    // True when the query could be made; resetNeeded tells whether GL objects were lost.
    bool (*queryGraphicsStateReset)(bool* resetNeeded) = nullptr;
    void (*sendFrameStatsToShell)(const GLESFrameStats& stats) = nullptr;
    void (*releasePlatformBlitter)() = nullptr;
    // The native plug-ins' device event: 0 after initialisation, 1 at shutdown.
    void (*sendDeviceEventToPlugins)(int32_t renderer, int32_t eventType) = nullptr;
    // Registers the shell's back buffer with a device that just started (true when it did), and
    // releases it before the device shuts down.
    bool (*createBackBuffer)(GfxDeviceGLES& device) = nullptr;
    void (*releaseBackBuffer)(GfxDeviceGLES& device) = nullptr;
};

// Installs the shell's hooks (null removes them).
void SetGLESContextHooks(const GLESContextHooks* hooks);
const GLESContextHooks& GetGLESContextHooks();

// The calls the device makes, each doing nothing without its hook.
int32_t GLESSelectedRenderingAPI();
bool GLESCreateMasterGraphicsContext(int32_t apiVersion);
bool GLESMakeMainContextCurrent();
void GLESReleaseCurrentContext();
bool GLESIsGraphicsStateValid();
bool GLESQueryGraphicsStateReset(bool* resetNeeded);
void GLESSendFrameStatsToShell(const GLESFrameStats& stats);
void GLESReleasePlatformBlitter();
void GLESSendDeviceEventToPlugins(int32_t renderer, int32_t eventType);
// True without a hook: framebuffer 0 is the back buffer then.
bool GLESCreateBackBuffer(GfxDeviceGLES& device);
void GLESReleaseBackBuffer(GfxDeviceGLES& device);
