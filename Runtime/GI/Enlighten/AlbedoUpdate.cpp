// The GI systems' albedo updates: renders through the albedo renderer at twice the system's albedo
// texture size, reduced by one halving and one dilation within the charts, and the kit's buffers
// rebuilt from the system's texture data.
#include "Runtime/GI/Enlighten/AlbedoUpdate.h"
#include <cmath>
#include <cstring>
#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/GI/Enlighten/EnlightenRuntime.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Graphics/AsyncGPUReadback.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace
{
// CopyReadback pairs this format with 4 bytes a texel and the emission format below with 8, so a
// format and its row size have to change together.
constexpr uint32_t kReadbackAlbedoFormat = 4;
constexpr uint32_t kReadbackEmissionFormat = 17;
const Geo::GeoGuid kAllOnes{~uint64_t(0), ~uint64_t(0)};

// The system's data and the five things an update needs, made when missing; false when any is
// missing (or the data has no material data or albedo texture size).
struct SystemBuffers
{
    RadiosityData* data = nullptr;
    Enlighten::DynamicMaterialWorkspace* workspace = nullptr;
    Enlighten::AlbedoBuffer* albedo = nullptr;
    Enlighten::EmissiveBuffer* emissive = nullptr;
    // In the system's own albedo texels. The render and read-back sizes are twice this, and the
    // doubling is left to the callers.
    int32_t width = 0;
    int32_t height = 0;
};

// The pointers put in out are borrowed from the system's RadiosityData, so callers free none of
// them. On false, out may be partly filled and must not be used.
bool FindSystemBuffers(EnlightenRuntimeManager* manager, const Geo::GeoGuid& system, SystemBuffers& out)
{
    if (manager == nullptr)
        return false;
    out.data = manager->FindSystemRadiosityData(system);
    if (out.data == nullptr)
        return false;
    out.albedo = out.data->GetAlbedoBuffer();
    out.emissive = out.data->GetEmissiveBuffer();
    out.workspace = out.data->GetDynamicMaterialWorkspace();
    if (out.albedo == nullptr || out.emissive == nullptr || out.workspace == nullptr || out.data->albedoTextureData == nullptr ||
        out.data->emissiveTextureData == nullptr || out.data->materialData == nullptr || out.data->systemCore == nullptr)
        return false;
    return Enlighten::GetTextureSize(*out.data->systemCore, Enlighten::kAlbedoTextureSize, out.width, out.height);
}

// Renders into a temporary buffer of texels of the size and copies it into the texture data.
bool RenderFull(bool emission, int32_t width, int32_t height, const dynamic_array<AlbedoItem>& items, uint8_t* textureData,
                const ChartMask* chartMask)
{
    // The size after the reduction, not of the render: a 4 x 4 system renders at 8 x 8, the one
    // halving brings it back to 4 x 4, and the buffer takes 64 bytes of albedo or 128 of emission.
    const size_t bytes = size_t(width) * size_t(height) * (emission ? 8 : 4);
    void* buffer = VZ_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
    if (buffer == nullptr)
        return false;
    // Rendering goes to the temporary buffer and not straight to the texture data, so a failed
    // render leaves the system's last good texels as they were.
    const bool rendered = emission ? RenderEmissionToBuffer(width * 2, height * 2, items, buffer, 1, 1, kMetaEmissionRealtime, true, chartMask)
                                   : RenderAlbedoToBuffer(width * 2, height * 2, items, buffer, 1, 1, kMetaAlbedo, true, chartMask);
    if (rendered)
        memcpy(textureData, buffer, bytes);
    // Reached whether or not the render succeeded, so neither outcome keeps the temporary memory.
    VZ_FREE(kMemTempAlloc, buffer);
    return rendered;
}

// The read-back's texels as an image of the format, copied into an owning image, then reduced into
// the texture data.
void CopyReadback(AsyncGPUReadbackBuffer& readback, uint32_t format, int32_t width, int32_t height, uint8_t* textureData, const ChartMask* chartMask,
                  bool emission)
{
    // Unlike in RenderFull, width and height here are already the doubled size. For a system 4
    // texels wide, width is 8 and a row takes 32 bytes of albedo or 64 of emission.
    const int32_t rowBytes = width * (emission ? 8 : 4);
    const ImageReference arrived(width, height, rowBytes, format, readback.GetData());
    Image image(width, height, format, kMemImage);
    // Both images have the same size and format, so the texels are neither scaled nor converted
    // here; the halving and the dilation happen in the copy calls below.
    image.BlitImage(arrived);
    if (emission)
        CopyEmissionImage(image, textureData, 1, 1, true, chartMask);
    else
        CopyAlbedoImage(image, textureData, 1, 1, true, chartMask);
}
}

// Each pointer is cleared even when there is no buffer manager, so a second call finds nothing to
// give back. That matters because CompleteFastAlbedoUpdate calls this and DestroyFastAlbedoRecord
// calls it again for the same record.
void ReleaseTargets(FastAlbedoRecord& record)
{
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    for (RenderTexture** target : {&record.renderTexture, &record.emissionRenderTexture})
    {
        if (*target != nullptr && manager != nullptr)
            manager->GetTextures().ReleaseTempBuffer(*target);
        *target = nullptr;
    }
}

// For example, 0.04045 gives about 0.0031, 0.5 gives about 0.214 and an HDR value of 2 gives about
// 4.59. Negative input takes the first, linear branch and so never reaches pow with a negative
// base.
float GammaToLinearChannel(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

// Nothing is rendered here and the emissive texture data is only read: the colour goes into the
// workspace, and the emissive buffer is then rebuilt from both. No upload is queued either.
bool SetRendererEmissiveColour(const Geo::GeoGuid& rendererId, RadiosityData* data, const ColorRGBAf& colour)
{
    if (data == nullptr)
        return false;
    Enlighten::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    Enlighten::EmissiveBuffer* emissive = data->GetEmissiveBuffer();
    if (workspace == nullptr || emissive == nullptr || data->emissiveTextureData == nullptr || data->materialData == nullptr)
        return false;
    // Alpha is passed on unconverted; only the three colour channels are gamma encoded.
    const float linear[4] = {GammaToLinearChannel(colour.r), GammaToLinearChannel(colour.g), GammaToLinearChannel(colour.b), colour.a};
    // One scratch block, sized for this system's material data, serves both kit calls below.
    void* lookup = Geo::GeoAlignedMalloc(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(*data->materialData),
                                         16,
                                         "Enlighten::CalcMaterialGuidsLookupWorkspaceSize(radData->materialData) 16");
    const bool dynamic = Enlighten::InitialiseMaterialEmissiveAsDynamic(*workspace, *data->materialData, rendererId, kAllOnes, kAllOnes, lookup) != 0;
    // The colour is set whatever the first call answered.
    const bool set = Enlighten::SetMaterialEmissiveColour(*workspace, *data->materialData, rendererId, kAllOnes, kAllOnes, linear, lookup) != 0;
    // Freed before the results are looked at, so the early return below has nothing left to
    // release.
    Geo::GeoAlignedFree(lookup, "emissiveWorkspaceMemory");
    int32_t width = 0;
    int32_t height = 0;
    // By now the workspace may already hold the new colour. Returning false does not undo that; it
    // means the emissive buffer was not rebuilt.
    if (!dynamic || !set || data->systemCore == nullptr ||
        !Enlighten::GetTextureSize(*data->systemCore, Enlighten::kAlbedoTextureSize, width, height))
        return false;
    // The last value is the row size in bytes, at 8 bytes an emissive texel: 32 for a texture 4
    // texels wide.
    const Enlighten::InputTextureParameters texture{data->emissiveTextureData, width, height, width * 8};
    return Enlighten::InitialiseEmissiveBufferFromTexture(*workspace, *data->materialData, &texture, 1, emissive) != 0;
}

void BuildAlbedoItems(const Geo::GeoGuid& system, const EnlightenSceneMapping& mapping, dynamic_array<AlbedoItem>& items)
{
    // Cleared before the lookup, so a system outside the mapping leaves an empty list and not the
    // items of an earlier call.
    items.clear();
    const EnlightenSystemInformation* information = mapping.FindSystem(Hash128(system.A, system.B));
    if (information == nullptr)
        return;
    for (uint32_t i = 0; i < information->rendererSize; ++i)
    {
        const size_t index = size_t(information->rendererIndex) + i;
        // A range that runs past the end of the mapping is cut short: with index 3, size 4 and
        // five renderers, only entries 3 and 4 give items.
        if (index >= mapping.m_Renderers.size())
            break;
        const EnlightenRendererInformation& entry = mapping.m_Renderers[index];
        AlbedoItem item;
        item.rendererInstanceID = entry.renderer.GetInstanceID();
        Object* object = FindRegisteredObject(item.rendererInstanceID);
        // An entry whose object is not registered, or is not a MeshRenderer, still gives an item.
        // GetDynamicLightmapST then gets a null renderer and has only the entry to work from.
        const MeshRenderer* renderer = object != nullptr && object->Is<MeshRenderer>() ? static_cast<const MeshRenderer*>(object) : nullptr;
        item.lightmapScaleOffset = mapping.GetDynamicLightmapST(renderer, entry);
        item.chunkRect = Vector4f(1, 1, 0, 0);
        items.push_back(item);
    }
}

// The last step of both paths, run once the texture data holds reduced texels of width x height.
// Albedo goes first, so a false return caused by the emission leaves the albedo buffer already
// rebuilt.
bool InitialiseKitAlbedoBuffers(Enlighten::DynamicMaterialWorkspace& workspace, const uint8_t* albedoTextureData, const uint8_t* emissiveTextureData,
                                Enlighten::AlbedoBuffer& albedoBuffer, Enlighten::EmissiveBuffer& emissiveBuffer, int32_t width, int32_t height,
                                const RadiosityData& data, bool withEmission)
{
    if (data.materialData == nullptr)
        return false;
    const Enlighten::InputTextureParameters albedo{albedoTextureData, width, height, width * 4};
    if (Enlighten::InitialiseAlbedoBufferFromTexture(workspace, *data.materialData, &albedo, 1, &albedoBuffer) == 0)
        return false;
    // The emissive buffer and the workspace's emission keep what they held; the texture data that
    // RenderSystemAlbedo zeroed is not handed to the kit.
    if (!withEmission)
        return true;
    const Enlighten::InputTextureParameters emission{emissiveTextureData, width, height, width * 8};
    return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, *data.materialData, &emission, 1, &emissiveBuffer) != 0;
}

bool RenderSystemAlbedo(const Geo::GeoGuid& system, const EnlightenSceneMapping& mapping, bool renderEmission, FastAlbedoRecord* record, bool fast)
{
    return RenderSystemAlbedo(GetEnlightenRuntimeManager(), system, mapping, renderEmission, record, fast);
}

// The full path renders, reduces and rebuilds before it returns. The fast path only sizes the
// read-backs and starts the renders; PollFastAlbedoUpdate and CompleteFastAlbedoUpdate do the
// reduction and the rebuild later, with the same record.
bool RenderSystemAlbedo(EnlightenRuntimeManager* manager, const Geo::GeoGuid& system, const EnlightenSceneMapping& mapping, bool renderEmission,
                        FastAlbedoRecord* record, bool fast)
{
    SystemBuffers buffers;
    if (!FindSystemBuffers(manager, system, buffers))
        return false;
    RadiosityData& data = *buffers.data;
    dynamic_array<AlbedoItem> items(kMemTempAlloc);
    BuildAlbedoItems(system, mapping, items);
    const int32_t w = buffers.width;
    const int32_t h = buffers.height;
    // Both are needed for the fast path: fast without a record, or a record without fast, takes
    // the full path.
    const bool useRecord = fast && record != nullptr;
    if (useRecord)
    {
        if (record->albedoReadback != nullptr)
        {
            // In bytes of the doubled size, before any reduction: 8 * 8 * 4 = 256 for a 4 x 4
            // system, and 512 for its emission. It comes before the render, which starts the copy
            // into it.
            record->albedoReadback->Init(uint32_t(w * 2) * uint32_t(h * 2) * 4, false);
            // A failed start does not fail the call. The released read-back never counts as
            // arrived, so PollFastAlbedoUpdate goes on returning false for this record.
            if (!RenderAlbedoToTexture(w * 2, h * 2, items, *record, kMetaAlbedo))
                record->albedoReadback->Release();
        }
    }
    else if (!RenderFull(false, w, h, items, data.albedoTextureData, data.chartMask))
        return false;
    // On the full path the new albedo texels are already in place here. If the emission then
    // fails, they stay, but the kit's buffers are not rebuilt from them.
    if (renderEmission)
    {
        if (useRecord)
        {
            if (record->emissionReadback != nullptr)
            {
                record->emissionReadback->Init(uint32_t(w * 2) * uint32_t(h * 2) * 8, false);
                if (!RenderEmissionToTexture(w * 2, h * 2, items, *record, kMetaEmissionRealtime))
                    record->emissionReadback->Release();
            }
            return true;
        }
        if (!RenderFull(true, w, h, items, data.emissiveTextureData, data.chartMask))
            return false;
    }
    else
    {
        // Clears texels left from a time when emission was rendered. The fast path does this at
        // the start too, since its completion writes no emission without an emission read-back.
        memset(data.emissiveTextureData, 0, size_t(w) * size_t(h) * 8);
        if (useRecord)
            return true;
    }
    // Only the full path gets here; with a record, both branches above have returned.
    return InitialiseKitAlbedoBuffers(
        *buffers.workspace, data.albedoTextureData, data.emissiveTextureData, *buffers.albedo, *buffers.emissive, w, h, data, renderEmission);
}

// InitializeEnlightenRuntime hands this to the runtime manager as its update for one system.
// Emission is rendered only while realtime GI is enabled.
bool UpdateSystemAlbedo(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system)
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return false;
    if (!RenderSystemAlbedo(&manager, system, settings->GetEnlightenSceneMapping(), GetGISettings().IsRealtimeGIEnabled(), nullptr, false))
        return false;
    manager.QueueAlbedoUpload(system);
    return true;
}

bool PollFastAlbedoUpdate(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, FastAlbedoRecord& record)
{
    // A record without an albedo read-back counts as failed, and so never finishes.
    const int32_t albedo = record.albedoReadback != nullptr ? record.albedoReadback->Update(false) : kReadbackError;
    const bool hasEmission = record.emissionReadback != nullptr;
    // Updated on each poll even while the albedo is outstanding, so that both copies make
    // progress. Without an emission read-back the 0 is not looked at.
    const int32_t emission = hasEmission ? record.emissionReadback->Update(false) : 0;
    if (albedo != kAsyncReadbackArrived || (hasEmission && emission != kAsyncReadbackArrived))
        return false;
    // The result decides only whether an upload is queued. The poll answers true either way,
    // because the read-backs have arrived and there is nothing more to wait for.
    if (CompleteFastAlbedoUpdate(&manager, system, record, hasEmission))
        manager.QueueAlbedoUpload(system);
    return true;
}

bool CompleteFastAlbedoUpdate(const Geo::GeoGuid& system, FastAlbedoRecord& record, bool hasEmission)
{
    return CompleteFastAlbedoUpdate(GetEnlightenRuntimeManager(), system, record, hasEmission);
}

// Expects read-backs that have arrived; it does not check their status itself. When the system's
// buffers are not found, it returns before releasing anything, and the record keeps its read-backs
// and targets until it is destroyed.
bool CompleteFastAlbedoUpdate(EnlightenRuntimeManager* manager, const Geo::GeoGuid& system, FastAlbedoRecord& record, bool hasEmission)
{
    SystemBuffers buffers;
    if (!FindSystemBuffers(manager, system, buffers) || record.albedoReadback == nullptr || (hasEmission && record.emissionReadback == nullptr))
        return false;
    RadiosityData& data = *buffers.data;
    const int32_t w2 = buffers.width * 2;
    const int32_t h2 = buffers.height * 2;
    CopyReadback(*record.albedoReadback, kReadbackAlbedoFormat, w2, h2, data.albedoTextureData, data.chartMask, false);
    // Released only after the copy, which reads the texels from the read-back's own memory.
    record.albedoReadback->Release();
    if (hasEmission)
    {
        CopyReadback(*record.emissionReadback, kReadbackEmissionFormat, w2, h2, data.emissiveTextureData, data.chartMask, true);
        record.emissionReadback->Release();
    }
    ReleaseTargets(record);
    return InitialiseKitAlbedoBuffers(*buffers.workspace,
                                      data.albedoTextureData,
                                      data.emissiveTextureData,
                                      *buffers.albedo,
                                      *buffers.emissive,
                                      buffers.width,
                                      buffers.height,
                                      data,
                                      hasEmission);
}

// The choice has to suit the later render: without an emission read-back, RenderSystemAlbedo skips
// the emission render on the fast path and PollFastAlbedoUpdate waits for the albedo alone.
FastAlbedoRecord* CreateFastAlbedoRecord(bool withEmission)
{
    FastAlbedoRecord* record = VZ_NEW(FastAlbedoRecord, kMemGI)();
    record->albedoReadback = VZ_NEW(AsyncGPUReadbackBuffer, kMemGI)();
    record->emissionReadback = withEmission ? VZ_NEW(AsyncGPUReadbackBuffer, kMemGI)() : nullptr;
    return record;
}

// Takes null, and a record at any stage. After a completed update the target pointers are already
// null, so nothing is given back twice.
void DestroyFastAlbedoRecord(FastAlbedoRecord* record)
{
    if (record == nullptr)
        return;
    VZ_DELETE(record->albedoReadback, kMemGI);
    VZ_DELETE(record->emissionReadback, kMemGI);
    ReleaseTargets(*record);
    VZ_DELETE(record, kMemGI);
}
