#pragma once
// The precomputed GI data of one system (its six files) and of one probe set (two files), with
// the buffers a system's albedo and emission go through, made when albedo is first needed.
#include <cstdint>
#include "Runtime/Core/Containers/StringRef.h"
#include "Runtime/Utilities/Hash128.h"

struct ChartMask;
struct ProbeSetPositions;
namespace Geo
{
class GeoRGBXTexture;
}
namespace Enlighten
{
struct InputWorkspace;
struct PrecomputedVisibilityData;
struct RadSystemCore;
struct RadProbeSetCore;
struct ClusterAlbedoWorkspaceMaterialData;
struct DynamicMaterialWorkspace;
struct AlbedoBuffer;
struct EmissiveBuffer;
}

struct RadiosityData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    Enlighten::PrecomputedVisibilityData* visibilityData = nullptr;
    Enlighten::RadSystemCore* systemCore = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    Geo::GeoRGBXTexture* precomputedTexture = nullptr;
    ChartMask* chartMask = nullptr;
    Hash128 dataHash;
    uint8_t* albedoTextureData = nullptr;
    uint8_t* emissiveTextureData = nullptr;
    Enlighten::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    Enlighten::EmissiveBuffer* emissiveBuffer = nullptr;

    // Loads the six files ("iws", "vis", "rsc", "rgb", "ecm", "caw"), every one even when an earlier
    // one failed; true when all loaded.
    bool Load(core::string_ref giFolder, const Hash128& hash);
    // Makes the five albedo and emission buffers (through the kit's allocation hook); true when
    // all five exist.
    bool EnsureRadiosityBuffers();
    Enlighten::AlbedoBuffer* GetAlbedoBuffer();
    Enlighten::EmissiveBuffer* GetEmissiveBuffer();
    Enlighten::DynamicMaterialWorkspace* GetDynamicMaterialWorkspace();
    // Frees everything; every pointer becomes null.
    void Destroy();
};

struct ProbeSetData
{
    Enlighten::RadProbeSetCore* probeSetCore = nullptr;
    ProbeSetPositions* positions = nullptr;
    Hash128 dataHash;

    // Loads "rpc" and "pos", both even when the first failed; true when both loaded.
    bool Load(core::string_ref giFolder, const Hash128& hash);
    void Destroy();
};
