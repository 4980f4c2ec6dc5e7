/*
 * Holds the fixed list of engine module names and hands it out as a pointer to static storage with
 * its length, so callers have nothing to free.
 */
#include "Runtime/Scripting/RegistrationTables.h"

namespace
{
const char* const kModuleNames[] = {
    "",
    "Core",
    "Animation",
    "Audio",
    "ParticleSystem",
    "Physics",
    "Physics2D",
    "TextRendering",
    "UI",
    "VuzadConnect",
    "VuzadWebRequest",
    "Video",
    "InputLegacy",
    "IMGUI",
    "ImageConversion",
    "JSONSerialize",
    "VuzadAnalytics",
    "ScreenCapture",
    "GameCenter",
    "TLS",
};
// Adding or removing a name has to change this number too.
static_assert(sizeof(kModuleNames) / sizeof(kModuleNames[0]) == 20);
}

const char* const* GetModuleNames(size_t& count)
{
    count = sizeof(kModuleNames) / sizeof(kModuleNames[0]);
    return kModuleNames;
}
