#pragma once
// The engine's answers the shell fills its surface requests with: the sample count of an
// anti-aliasing level and whether the depth buffer may be memoryless.
#include <cstdint>

// The anti-aliasing level as a sample count: capped at 4; levels below 2 give 1.
int32_t SurfaceSampleCountForAntiAliasing(int32_t antiAliasing);
// The player settings' memoryless mode (0 unused, 1 always, 2 while the graphics layer's automatic
// condition holds), and only on a device with memoryless render targets.
bool MemorylessDepthWanted(int32_t mode, bool automaticCondition, bool deviceSupportsMemoryless);
