/*
 * Loads the precomputed blobs of a system or probe set, makes a system's working buffers on demand
 * and frees it all again. Load has to come first, since the buffers are sized from the loaded
 * input workspace, material data and system core. The getters make missing buffers through
 * EnsureRadiosityBuffers, and Destroy returns the struct to its initial state.
 */
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include <cstring>
#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/HashFile.h"

bool RadiosityData::Load(core::string_ref giFolder, const Hash128& hash)
{
    bool loaded = LoadHashFileBlob(inputWorkspace, giFolder, hash);
    // The call stands left of && so that it runs even when loaded is already false.
    loaded = LoadHashFileBlob(visibilityData, giFolder, hash) && loaded;
    loaded = LoadHashFileBlob(systemCore, giFolder, hash) && loaded;
    loaded = LoadHashFileBlob(precomputedTexture, giFolder, hash) && loaded;
    loaded = LoadHashFileBlob(chartMask, giFolder, hash) && loaded;
    loaded = LoadHashFileBlob(materialData, giFolder, hash) && loaded;
    // The hash is stored even after a failed load, so it does not show that the data is there.
    dataHash = hash;
    return loaded;
}

bool RadiosityData::EnsureRadiosityBuffers()
{
    if (systemCore == nullptr || materialData == nullptr || inputWorkspace == nullptr)
        return false;
    // Each workspace or buffer is made only while its pointer is null, so a repeated call fills
    // gaps and leaves existing ones alone.
    if (dynamicMaterialWorkspace == nullptr)
        dynamicMaterialWorkspace = Enlighten::CreateDynamicMaterialWorkspace(
            materialData, Geo::GeoAlignedMalloc(Enlighten::CalcDynamicMaterialWorkspaceSize(materialData), 16, "dynamicMaterialWorkspaceSize 16"));
    if (albedoBuffer == nullptr)
        albedoBuffer = Enlighten::CreateAlbedoBuffer(
            inputWorkspace, Geo::GeoAlignedMalloc(Enlighten::CalcAlbedoBufferSize(inputWorkspace), 16, "albedoBuffersSize 16"));
    if (emissiveBuffer == nullptr)
        emissiveBuffer = Enlighten::CreateEmissiveBuffer(
            inputWorkspace, Geo::GeoAlignedMalloc(Enlighten::CalcEmissiveBufferSize(inputWorkspace), 16, "emissiveBuffersSize 16"));
    int32_t width = 0;
    int32_t height = 0;
    // Unlike the buffers above, the two texel arrays are replaced and zeroed on every call that
    // gets a size. Pointers to the old arrays are then dangling and their contents are gone.
    if (Enlighten::GetTextureSize(*systemCore, Enlighten::kAlbedoTextureSize, width, height))
    {
        Geo::GeoAlignedFree(albedoTextureData, "width * height * sizeA 16");
        Geo::GeoAlignedFree(emissiveTextureData, "width * height * sizeE 16");
        // Widened before multiplying, so the product is not limited to 32-bit int. A 64 x 32
        // texture has 2048 texels: 8192 bytes of albedo at 4 bytes each and 16384 of emission at
        // 8.
        const size_t texels = size_t(width) * size_t(height);
        albedoTextureData = static_cast<uint8_t*>(Geo::GeoAlignedMalloc(texels * 4, 16, "width * height * sizeA 16"));
        emissiveTextureData = static_cast<uint8_t*>(Geo::GeoAlignedMalloc(texels * 8, 16, "width * height * sizeE 16"));
        if (albedoTextureData != nullptr)
            memset(albedoTextureData, 0, texels * 4);
        if (emissiveTextureData != nullptr)
            memset(emissiveTextureData, 0, texels * 8);
    }
    return dynamicMaterialWorkspace != nullptr && albedoBuffer != nullptr && emissiveBuffer != nullptr && albedoTextureData != nullptr &&
           emissiveTextureData != nullptr;
}

// May still return null when the loaded data is incomplete or an allocation failed. A missing
// buffer triggers the whole of EnsureRadiosityBuffers, including its reset of the texel arrays.
Enlighten::AlbedoBuffer* RadiosityData::GetAlbedoBuffer()
{
    if (albedoBuffer == nullptr)
        EnsureRadiosityBuffers();
    return albedoBuffer;
}

Enlighten::EmissiveBuffer* RadiosityData::GetEmissiveBuffer()
{
    if (emissiveBuffer == nullptr)
        EnsureRadiosityBuffers();
    return emissiveBuffer;
}

Enlighten::DynamicMaterialWorkspace* RadiosityData::GetDynamicMaterialWorkspace()
{
    if (dynamicMaterialWorkspace == nullptr)
        EnsureRadiosityBuffers();
    return dynamicMaterialWorkspace;
}

// The final assignment nulls all pointers and resets the hash, so no freed pointer stays behind
// for a getter or a second Destroy.
void RadiosityData::Destroy()
{
    Enlighten::FreeInputWorkspace(inputWorkspace);
    Enlighten::FreeVisibilityData(visibilityData);
    Enlighten::FreeRadSystemCore(systemCore);
    Enlighten::FreeClusterAlbedoWorkspaceMaterialData(materialData);
    if (precomputedTexture != nullptr)
        precomputedTexture->Release();
    ChartMask::Destroy(chartMask);
    Geo::GeoAlignedFree(dynamicMaterialWorkspace, "dynamicMaterialWorkspace");
    Geo::GeoAlignedFree(albedoBuffer, "albedoBuffer");
    Geo::GeoAlignedFree(emissiveBuffer, "emissiveBuffer");
    Geo::GeoAlignedFree(albedoTextureData, "albedoTextureData");
    Geo::GeoAlignedFree(emissiveTextureData, "emissiveTextureData");
    *this = RadiosityData();
}

bool ProbeSetData::Load(core::string_ref giFolder, const Hash128& hash)
{
    bool loaded = LoadHashFileBlob(probeSetCore, giFolder, hash);
    loaded = LoadHashFileBlob(positions, giFolder, hash) && loaded;
    dataHash = hash;
    return loaded;
}

void ProbeSetData::Destroy()
{
    Enlighten::FreeRadProbeSetCore(probeSetCore);
    ProbeSetPositions::Destroy(positions);
    *this = ProbeSetData();
}
