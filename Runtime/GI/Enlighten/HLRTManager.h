#pragma once
// The engine's GI update manager: the kit's multithreaded update manager, allocated and released
// through the kit's allocation hook, whose systems are atlased systems: the kit writes their
// output into the shared atlas textures, and each output refresh marks the atlas textures dirty.
#include <cstdint>
#include "Platform/GIKit/GIKitUpdateManager.h"

struct GIAtlas;
class VuzadGPUTexture;

class AtlasedSystem final : public Enlighten::CpuSystem
{
public:
    AtlasedSystem(const Enlighten::InputWorkspace* workspace, const Enlighten::PrecomputedVisibilityData* visibility);
    ~AtlasedSystem() override;
    void Release() override;
    // When the kit reports output pending: writes it (through the texture updaters into the atlas)
    // and marks atlas textures 0 and 1 dirty, valid as the kit wrote them.
    void OnOutputRefresh() override;

    GIAtlas* m_Atlas = nullptr;
    // Irradiance, then directionality.
    VuzadGPUTexture* m_Textures[2] = {nullptr, nullptr};
};

class HLRTManager final : public Enlighten::MultithreadCpuUpdateManager
{
public:
    // Null when the allocation ("HLRTManager (properties)") fails.
    static HLRTManager* Create(const Enlighten::UpdateManagerProperties& properties);
    void Release() override;
    Enlighten::CpuSystem* CreateSystem(const Enlighten::InputWorkspace* workspace, const Enlighten::PrecomputedVisibilityData* visibility) override;

private:
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties);
    ~HLRTManager() override = default;
};

// The properties the engine builds its update manager with: the irradiance output format 5 for
// texture format 22 (else 6), the solve type of the lightmaps mode, and the thread group.
Enlighten::UpdateManagerProperties MakeUpdateManagerProperties(int32_t irradianceTextureFormat, int32_t lightmapsMode,
                                                               Enlighten::IThreadGroup* group);
