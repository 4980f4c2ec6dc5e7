#pragma once
// Rebuilding a GI system's albedo and emissive input buffers after its materials changed: the
// renderers are drawn with the Meta pass at twice the system's albedo texture size, reduced with
// the chart mask, and the kit rebuilds its buffers from the textures. The full path reads back at
// once; the fast path starts asynchronous read-backs and finishes in a later frame; an emission
// colour alone is written straight into the kit's dynamic material workspace.
#include <cstdint>
#include "Platform/GIKit/GIKit.h"
#include "Runtime/GI/AlbedoRenderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/dynamic_array.h"

class EnlightenRuntimeManager;
class EnlightenSceneMapping;
struct RadiosityData;
namespace Enlighten
{
struct DynamicMaterialWorkspace;
struct AlbedoBuffer;
struct EmissiveBuffer;
}

// Gamma to linear for one channel: c / 12.92 up to 0.04045, ((c + 0.055) / 1.055)^2.4 below 1,
// exactly 1 at 1, c^2.2 above.
float GammaToLinearChannel(float c);

// The renderer's (16-byte kit instance id) linear emission colour into the system's dynamic
// material workspace, then the emissive buffer rebuilt; true when the kit took both.
bool SetRendererEmissiveColour(const Geo::GeoGuid& rendererId, RadiosityData* data, const ColorRGBAf& colour);

// The items of the system's renderers in the mapping: each renderer's instance and realtime
// lightmap scale and offset, in the mapping's order; none for a system outside the mapping.
void BuildAlbedoItems(const Geo::GeoGuid& system, const EnlightenSceneMapping& mapping, dynamic_array<AlbedoItem>& items);

// The step both paths share. Full (no record, fast false): renders and reads back, then rebuilds the
// kit's buffers; true when they were rebuilt. Fast (a record, fast true): starts the renders and
// their read-backs; true once started (a render that fails to start releases its read-back).
// Through the process's runtime manager (false without one).
bool RenderSystemAlbedo(const Geo::GeoGuid& system, const EnlightenSceneMapping& mapping, bool renderEmission, FastAlbedoRecord* record, bool fast);
// Through the given manager.
bool RenderSystemAlbedo(EnlightenRuntimeManager* manager, const Geo::GeoGuid& system, const EnlightenSceneMapping& mapping, bool renderEmission,
                        FastAlbedoRecord* record, bool fast);
// The full path of one queued system; on success the system waits for its albedo upload.
bool UpdateSystemAlbedo(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system);
// False while a read-back of the record is outstanding; true once the update finished, whether or
// not completing it succeeded (on success the system waits for its albedo upload).
bool PollFastAlbedoUpdate(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, FastAlbedoRecord& record);
// Copies the arrived images into the system's texture data, releases the read-backs and the
// render target, and rebuilds the kit's buffers.
bool CompleteFastAlbedoUpdate(const Geo::GeoGuid& system, FastAlbedoRecord& record, bool hasEmission);
bool CompleteFastAlbedoUpdate(EnlightenRuntimeManager* manager, const Geo::GeoGuid& system, FastAlbedoRecord& record, bool hasEmission);
bool InitialiseKitAlbedoBuffers(Enlighten::DynamicMaterialWorkspace& workspace, const uint8_t* albedoTextureData, const uint8_t* emissiveTextureData,
                                Enlighten::AlbedoBuffer& albedoBuffer, Enlighten::EmissiveBuffer& emissiveBuffer, int32_t width, int32_t height,
                                const RadiosityData& data, bool withEmission);

// Gives the record's render targets back to the temporary pool.
void ReleaseTargets(FastAlbedoRecord& record);
// A record of the "GI" label with its albedo read-back, and an emission read-back when asked.
FastAlbedoRecord* CreateFastAlbedoRecord(bool withEmission);
// Frees the read-backs and the record, and gives its render target back.
void DestroyFastAlbedoRecord(FastAlbedoRecord* record);
