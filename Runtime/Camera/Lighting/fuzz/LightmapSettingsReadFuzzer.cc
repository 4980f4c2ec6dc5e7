// Fuzz target of the lightmap settings' stored form (the Enlighten scene mapping, the light-probe
// reference, the lightmaps, the mode, the GI settings and the shadowmask flag): the first byte
// picks a binary or a tolerant read of the rest (as the stored-object support has it), so that the
// upgrades of older versions are reached. What was read is walked as realtime GI and the scene
// callbacks walk it (renderer and system lookups, terrain chunks, the mapping appended to itself
// and cut again), so that indices pointing outside the lists are caught; it must then write and
// read back to the same bytes.
#include <cstdint>
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void Walk(LightmapSettings& settings)
{
    const EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    for (const EnlightenRendererInformation& entry : mapping.m_Renderers)
    {
        const InstanceID renderer = entry.renderer.GetInstanceID();
        VZ_FUZZ_CHECK(mapping.FindRendererInformation(renderer) != nullptr);
        (void)mapping.GetRendererInputSystemHash(renderer);
        int32_t first = 0, x = 0, y = 0;
        (void)mapping.GetTerrainChunksByRenderer(first, renderer, &x, &y);
        Vector4f st;
        for (const EnlightenSystemInformation& system : mapping.m_Systems)
            (void)mapping.GetTerrainChunkScaleOffset(st, renderer, system.inputSystemHash);
    }
    for (int32_t s = -1; s <= int32_t(mapping.m_Systems.size()); ++s)
    {
        (void)mapping.GetRendererOfSystem(s);
        (void)mapping.GetSystemRendererCount(s);
    }
    for (const EnlightenSystemInformation& system : mapping.m_Systems)
    {
        (void)mapping.FindSystemAtlas(system.inputSystemHash);
        int32_t x = 0, y = 0;
        (void)mapping.GetTerrainChunksByInputSystemHash(system.inputSystemHash, x, y);
    }
    // Additive scenes: the mapping with a copy of itself behind it, then either part cut out.
    EnlightenSceneMapping merged = mapping;
    merged.SetSceneRange(1);
    merged.AppendScene(2, mapping);
    EnlightenSceneMapping other = merged;
    (void)merged.RemoveScene(0);
    (void)other.RemoveScene(1);
    VZ_FUZZ_CHECK(merged.m_RendererLookup.size() <= merged.m_Renderers.size());
}

void RegisterClasses()
{
    RegisterAllGraphicsLibraries();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::CheckStoredFormOfEitherKind<LightmapSettings>(data, size, Walk);
    return 0;
}
