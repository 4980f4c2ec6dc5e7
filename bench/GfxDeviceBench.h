#pragma once
// Shared inputs of GfxDeviceBench and its peers: the texture IDs registered and probed, the
// property names interned and looked up.
#include <cstdint>
#include <vector>

namespace gfx_device_bench
{
// IDs spread over 16 pages of the ID map, and a shuffled probe sequence over them.
const std::vector<uint32_t>& RegisteredTextureIDs();
const std::vector<uint32_t>& ProbedTextureIDs();
// Shader-style property names, all interned before the look-ups.
const std::vector<const char*>& KnownPropertyNames();
}
