#pragma once
// Context levels: the kind and version of a GL context that the backend works at. 1 to 5 are
// OpenGL ES 2.0, 3.0, 3.1, 3.1 AEP and 3.2; 6 to 13 desktop OpenGL 3.2 to 4.5; 0 is no level.
#include <cstdint>

enum GfxDeviceLevelGL : int32_t
{
    kGfxLevelUninitialized = 0,
    kGfxLevelES2 = 1,
    kGfxLevelES3 = 2,
    kGfxLevelES31 = 3,
    kGfxLevelES31AEP = 4,
    kGfxLevelES32 = 5,
    kGfxLevelCore32 = 6,
    kGfxLevelCore33 = 7,
    kGfxLevelCore40 = 8,
    kGfxLevelCore41 = 9,
    kGfxLevelCore42 = 10,
    kGfxLevelCore43 = 11,
    kGfxLevelCore44 = 12,
    kGfxLevelCore45 = 13,
    kGfxLevelFirst = kGfxLevelES2,
    kGfxLevelLast = kGfxLevelCore45,
};

struct GLContextLevelInfo
{
    int32_t majorVersion;
    int32_t minorVersion;
    uint32_t shaderCaps; // the starting shader capability mask of the level
};

// The row of a level from 1 to 13 (a zero row for any other level).
const GLContextLevelInfo& GetGLContextLevelInfo(int32_t level);
// " <OpenGL ES 3.0>", or " <OpenGL ES 3.0 (no extensions)>" under "-force-clamped"; " <OpenGL>"
// for level 0 and any level outside 1 to 13.
const char* GetGLContextLevelName(int32_t level);

inline bool IsGfxLevelES(int32_t level)
{
    return level >= kGfxLevelES2 && level <= kGfxLevelES32;
}
inline bool IsGfxLevelCore(int32_t level)
{
    return level >= kGfxLevelCore32 && level <= kGfxLevelCore45;
}

// The level a context of the given version supports for a request: an OpenGL ES request (level
// 5 or lower) reads an ES version, a desktop request a desktop one; 13 stands for no limit.
int32_t GetContextLevelForVersion(int32_t requestedLevel, int32_t major, int32_t minor);

// The level the device asks for: renderer 11 (OpenGL ES 3) takes the shell's selected API (2 to
// 5 ask for that value minus 1, any other for 3.2), 17 (OpenGL Core) asks for 4.5, 8 (OpenGL ES
// 2) for 2.0, anything else for no level.
int32_t GetRequestedContextLevel(int32_t renderer, int32_t selectedRenderingAPI);
