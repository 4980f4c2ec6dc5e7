// Writes the seed corpus of the lightmap settings reader's fuzz target: empty settings and a
// mapping of two systems in two atlases with a terrain, each read in binary, tolerantly as stored
// today and as the older versions whose upgrades differ (1, 3, 8, 9 and 10).
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterAllGraphicsLibraries);
    fuzz_support::TemporaryObject<LightmapSettings> empty(VZ_NEW(LightmapSettings, kMemTempAlloc)(kMemTempAlloc));
    fuzz_support::TemporaryObject<LightmapSettings> mapped(VZ_NEW(LightmapSettings, kMemTempAlloc)(kMemTempAlloc));
    EnlightenSceneMapping& mapping = mapped->GetEnlightenSceneMapping();
    for (int32_t i = 0; i < 3; ++i)
    {
        EnlightenRendererInformation entry;
        entry.renderer = PPtr<Object>(100 + i);
        entry.systemId = i / 2;
        mapping.m_Renderers.push_back(entry);
    }
    for (int32_t s = 0; s < 2; ++s)
    {
        EnlightenSystemInformation system;
        system.rendererIndex = uint32_t(s * 2);
        system.rendererSize = s == 0 ? 2 : 1;
        system.atlasIndex = s;
        system.inputSystemHash = Hash128(uint64_t(s + 1), 0);
        mapping.m_Systems.push_back(system);
        EnlightenSystemAtlasInformation atlas;
        atlas.firstSystemId = s;
        mapping.m_SystemAtlases.push_back(atlas);
    }
    mapping.m_Probesets.push_back(Hash128(9, 9));
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 0;
    chunks.numChunksInX = 2;
    chunks.numChunksInY = 1;
    mapping.m_TerrainChunks.push_back(chunks);
    mapping.RebuildRendererLookup();
    const bool written = fuzz_support::WriteSeedsOfEitherKind(argv[1], "empty", fuzz_support::WriteStored(*empty)) &&
                         fuzz_support::WriteSeedsOfEitherKind(argv[1], "mapped", fuzz_support::WriteStored(*mapped), {1, 3, 8, 9, 10});
    return written ? 0 : 1;
}
