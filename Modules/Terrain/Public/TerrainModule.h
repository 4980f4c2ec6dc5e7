#pragma once
// The terrain module's start-up work: the pools of terrain node renderers and the module's
// fixed-size pool, the tree wind manager (with the "PreUpdate/WindUpdate" step), the splat-map
// record, the index-generator cache, the shader property names, profiler markers and the
// "OnTerrainChanged" message. All of it comes from static initialisation registrations, created
// in that order at start-up and freed at shutdown; nothing else in the program takes from the
// pools. Main thread.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

class MemoryPool;

// The pools; null before the start-up and after the shutdown.
MemoryPool* GetQuadTreeNodeRendererPool();
MemoryPool* GetQuadTreeBatchedNodeRendererPool();
// The pool "MemPoolAlloc" (elements of 232 bytes, 32768-byte allocations, listed with the pool
// registry): made by the first unit that asks, the same pool for every later one.
MemoryPool* GetTerrainFixedSizePool();

// The splat-map utilities' record.
struct SplatUtilitiesRecord
{
    static constexpr int kStringCount = 14;
    FastPropertyName control;
    std::vector<core::string> strings = std::vector<core::string>(kStringCount, core::string(kMemTerrain));
    FastPropertyName dstBlend;
    int32_t splatCountTag = 0;
    int32_t nameTag = 0;
    int32_t formatTag = 0;
    int32_t sizeTag = 0;
};
const SplatUtilitiesRecord* GetSplatUtilitiesRecord();

// The index generator's cache of index buffers by patch configuration.
struct TerrainIndexCacheEntry
{
    uint32_t value = 0;
    uint16_t* buffer = nullptr;
};
static constexpr int kTerrainIndexCacheSize = 16;
// The cache's entries; null before the start-up and after the shutdown.
TerrainIndexCacheEntry* GetTerrainIndexCache();

// "OnTerrainChanged", an int that scripts receive as "TerrainChangedFlags".
extern MessageIdentifier kOnTerrainChanged;

// The engine's start calls this so that the program links the module's registrations.
void RegisterTerrainLibrary();
