/*
 * Turns an anti-aliasing level into a sample count and a memoryless mode into a yes or no, from
 * the arguments alone.
 */
#include "PlatformDependent/rEvoveZovize/ShellSurfaceSettings.h"
#include <algorithm>
#include "Runtime/Misc/PlayerSettings.h"

int32_t SurfaceSampleCountForAntiAliasing(int32_t antiAliasing)
{
    return antiAliasing < 2 ? 1 : std::min(antiAliasing, 4);
}

bool MemorylessDepthWanted(int32_t mode, bool automaticCondition, bool deviceSupportsMemoryless)
{
    // Other modes ask for nothing.
    const bool asked = mode == kMemorylessDepthAlways || (mode == kMemorylessDepthWhenRequested && automaticCondition);
    return asked && deviceSupportsMemoryless;
}
