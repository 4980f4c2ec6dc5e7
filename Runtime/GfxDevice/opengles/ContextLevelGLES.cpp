/*
 * Translates between graphics levels, GL version numbers and renderer numbers. A static table
 * indexed by level supplies the names and version data, while two functions choose a level, one
 * from a reported version and one from the renderer asked for.
 */
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
struct LevelRow
{
    const char* name;
    const char* clampedName;
    GLContextLevelInfo info;
};

// Built on first use (a constant table: the guard is the compiler's static initialisation).
const LevelRow& GetLevelRow(int32_t level)
{
    // The rows must stay in the order of the level constants, since the level is used directly as
    // the index.
    static const LevelRow rows[] = {
        {" <OpenGL>", " <OpenGL>", {0, 0, 0}},
        {" <OpenGL ES 2.0>", " <OpenGL ES 2.0 (no extensions)>", {2, 0, 0xE3}},
        {" <OpenGL ES 3.0>", " <OpenGL ES 3.0 (no extensions)>", {3, 0, 0xEEB}},
        {" <OpenGL ES 3.1>", " <OpenGL ES 3.1 (no extensions)>", {3, 1, 0x10CEEB}},
        {" <OpenGL ES 3.1 AEP>", " <OpenGL ES 3.1 AEP (no extensions)>", {3, 1, 0x10CEEB}},
        {" <OpenGL ES 3.2>", " <OpenGL ES 3.2 (no extensions)>", {3, 2, 0x10CEEB}},
        {" <OpenGL 3.2>", " <OpenGL 3.2 (no extensions)>", {3, 2, 0x1EFF}},
        {" <OpenGL 3.3>", " <OpenGL 3.3 (no extensions)>", {3, 3, 0x1EFF}},
        {" <OpenGL 4.0>", " <OpenGL 4.0 (no extensions)>", {4, 0, 0x1EFF}},
        {" <OpenGL 4.1>", " <OpenGL 4.1 (no extensions)>", {4, 1, 0x133EFF}},
        {" <OpenGL 4.2>", " <OpenGL 4.2 (no extensions)>", {4, 2, 0x133EFF}},
        {" <OpenGL 4.3>", " <OpenGL 4.3 (no extensions)>", {4, 3, 0x13FEFF}},
        {" <OpenGL 4.4>", " <OpenGL 4.4 (no extensions)>", {4, 4, 0x13FEFF}},
        {" <OpenGL 4.5>", " <OpenGL 4.5 (no extensions)>", {4, 5, 0x13FEFF}},
    };
    // A level outside the range gets row 0, whose version is 0.0, so the lookup never leaves the
    // table.
    return rows[level >= kGfxLevelFirst && level <= kGfxLevelLast ? level : 0];
}
}

const GLContextLevelInfo& GetGLContextLevelInfo(int32_t level)
{
    return GetLevelRow(level).info;
}

const char* GetGLContextLevelName(int32_t level)
{
    const LevelRow& row = GetLevelRow(level);
    // The argument changes only the name returned here, not the level's version data.
    return HasCommandLineArgument("force-clamped") ? row.clampedName : row.name;
}

int32_t GetContextLevelForVersion(int32_t requestedLevel, int32_t major, int32_t minor)
{
    // The requested level decides the family, which a version alone can't: 3.0 gives kGfxLevelES3
    // here but kGfxLevelCore32 further down.
    if (requestedLevel <= kGfxLevelES32)
    {
        if (major == 3)
            return minor == 0 ? kGfxLevelES3 : minor == 1 ? kGfxLevelES31 : kGfxLevelCore45;
        return major == 2 ? kGfxLevelES2 : kGfxLevelCore45;
    }
    if (major == 4)
        return kGfxLevelCore40 + minor;
    if (major == 3)
        return minor > 2 ? kGfxLevelCore33 : kGfxLevelCore32;
    return kGfxLevelCore45;
}

int32_t GetRequestedContextLevel(int32_t renderer, int32_t selectedRenderingAPI)
{
    switch (renderer)
    {
        // Levels sit one below the API numbers: 2 gives level 1, the ES 2.0 row, and 3 gives level
        // 2, the ES 3.0 row. Numbers outside 2 to 5, such as 0 for none, ask for ES 3.2.
        case 11: return selectedRenderingAPI >= 2 && selectedRenderingAPI <= 5 ? selectedRenderingAPI - 1 : kGfxLevelES32;
        case 17: return kGfxLevelCore45;
        case 8: return kGfxLevelES2;
        default: return kGfxLevelUninitialized;
    }
}
