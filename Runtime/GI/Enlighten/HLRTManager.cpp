/*
 * Builds the update manager and its systems in memory from the kit's allocator, and passes solver
 * output on to the shared atlas. The manager's CreateSystem override makes each system an
 * AtlasedSystem, whose refresh writes pending output and then updates the atlas flags. Since
 * objects are placed into raw memory, they must end through Release, not through delete.
 */
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include <new>
#include "Runtime/GI/Enlighten/GIAtlas.h"
#include "Runtime/GI/Enlighten/VuzadGPUTextureUpdater.h"

AtlasedSystem::AtlasedSystem(const Enlighten::InputWorkspace* workspace, const Enlighten::PrecomputedVisibilityData* visibility)
    : CpuSystem(workspace, visibility, 0)
{
}

// The loop gives back one atlas use per output slot, even where the texture is null. Whoever sets
// m_Atlas must therefore have acquired it twice, once for each output.
AtlasedSystem::~AtlasedSystem()
{
    for (VuzadGPUTexture*& texture : m_Textures)
    {
        if (m_Atlas != nullptr)
            GIAtlasSet::ReleaseAtlasOutput(m_Atlas);
        if (texture != nullptr)
            texture->Release();
        texture = nullptr;
    }
}

void AtlasedSystem::Release()
{
    this->~AtlasedSystem();
    Geo::GeoAlignedFree(this, "AtlasedSystem this");
}

void AtlasedSystem::OnOutputRefresh()
{
    Enlighten::SolutionSpace* space = GetCurrentSolutionSpace();
    if (!IsOutputPending(space))
        return;
    // The write has to come before the flags, because WasOutputWritten is asked about its result.
    // Without an atlas the output is still written.
    WriteOutput(space);
    if (m_Atlas == nullptr)
        return;
    for (int32_t output = 0; output < 2; ++output)
    {
        // Both textures become dirty even if one was not written; the valid flag tells the two
        // cases apart.
        m_Atlas->dirty[output] = 1;
        m_Atlas->valid[output] = WasOutputWritten(output) ? 1 : 0;
    }
}

HLRTManager::HLRTManager(const Enlighten::UpdateManagerProperties& properties)
    : MultithreadCpuUpdateManager(properties, nullptr)
{
}

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties)
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(HLRTManager), alignof(HLRTManager), "HLRTManager (properties)");
    return memory != nullptr ? new (memory) HLRTManager(properties) : nullptr;
}

void HLRTManager::Release()
{
    this->~HLRTManager();
    Geo::GeoAlignedFree(this, "HLRTManager this");
}

Enlighten::CpuSystem* HLRTManager::CreateSystem(const Enlighten::InputWorkspace* workspace, const Enlighten::PrecomputedVisibilityData* visibility)
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(AtlasedSystem), alignof(AtlasedSystem), "AtlasedSystem");
    return memory != nullptr ? new (memory) AtlasedSystem(workspace, visibility) : nullptr;
}

Enlighten::UpdateManagerProperties MakeUpdateManagerProperties(int32_t irradianceTextureFormat, int32_t lightmapsMode, Enlighten::IThreadGroup* group)
{
    static const int32_t kSolveTypes[2] = {0, 1};
    Enlighten::UpdateManagerProperties properties;
    properties.m_IrradianceOutputFormat = irradianceTextureFormat == 22 ? 5 : 6;
    properties.m_CubemapOutputFormat = 0;
    properties.m_OutputFormatByteOrder = 1;
    // The range check guards the table read: modes 0 and 1 give solve types 0 and 1, and a mode
    // such as -1 or 2 falls back to 0.
    properties.m_SolveType = lightmapsMode >= 0 && lightmapsMode < 2 ? kSolveTypes[lightmapsMode] : 0;
    properties.m_FieldAfterSolveType = 4;
    properties.m_NextField = 0;
    properties.m_ThreadGroup = group;
    properties.m_WorkerThreadAffinity = ~uint64_t(0);
    return properties;
}
