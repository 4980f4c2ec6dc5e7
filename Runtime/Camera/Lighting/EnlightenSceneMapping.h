#pragma once
// How a scene's renderers are grouped into realtime GI systems, how the systems are packed into
// realtime lightmap atlases, which light-probe sets exist and how terrains are split into chunk
// systems; merged and cut per scene as scenes are loaded additively and unloaded. Renderer
// lookups go through a table sorted by instance ID. Main thread.
#include <cstdint>
#include <utility>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Lighting/LightmapIndexShift.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;

struct EnlightenRendererInformation
{
    static constexpr const char* kSerializedTypeName = "EnlightenRendererInformation";
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem{0, 0, 0, 0};
    int32_t systemId = 0;
    Hash128 instanceHash;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EnlightenSystemInformation
{
    static constexpr const char* kSerializedTypeName = "EnlightenSystemInformation";
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EnlightenSystemAtlasInformation
{
    static constexpr const char* kSerializedTypeName = "EnlightenSystemAtlasInformation";
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EnlightenTerrainChunksInformation
{
    static constexpr const char* kSerializedTypeName = "EnlightenTerrainChunksInformation";
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class EnlightenSceneMapping
{
public:
    static constexpr const char* kSerializedTypeName = "EnlightenSceneMapping";
    EnlightenSceneMapping();

    // The system's first renderer entry; null for an index outside the systems.
    const EnlightenRendererInformation* GetRendererOfSystem(int32_t system) const;
    int32_t GetSystemRendererCount(int32_t system) const;
    const EnlightenRendererInformation* FindRendererInformation(InstanceID renderer) const;
    // The zero hash for a renderer outside the mapping.
    Hash128 GetRendererInputSystemHash(InstanceID renderer) const;
    // Entry i: the radiosity hash of system i.
    void GetSystemHashes(dynamic_array<Hash128>& out) const;
    void GetProbesetHashes(dynamic_array<Hash128>& out) const;
    int32_t FindSystemIndex(const Hash128& inputSystemHash) const;
    const EnlightenSystemInformation* FindSystem(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* FindSystemAtlas(const Hash128& inputSystemHash) const;
    bool GetTerrainChunksByInputSystemHash(const Hash128& inputSystemHash, int32_t& chunksX, int32_t& chunksY) const;
    bool GetTerrainChunksByRenderer(int32_t& firstSystem, InstanceID renderer, int32_t* chunksX, int32_t* chunksY) const;
    // (1/X, 1/Y, (j mod X)/X, (j div X)/Y) of the chunk system j with the hash.
    bool GetTerrainChunkScaleOffset(Vector4f& out, InstanceID renderer, const Hash128& inputSystemHash) const;
    // The entry's scale-offset, mapped through the renderer's own realtime scale-offset when it has one.
    Vector4f GetDynamicLightmapST(const BaseRenderer* renderer, const EnlightenRendererInformation& entry) const;

    // The single range {scene, 0, systems, 0, probe sets} when either count is non-zero.
    void SetSceneRange(int32_t scene);
    // The other mapping's data behind this one's, renumbered, with a range record for the scene.
    void AppendScene(int32_t scene, const EnlightenSceneMapping& other);
    // Cuts out the data of range record r; the shift of the realtime lightmap indices.
    LightmapIndexShift RemoveScene(int32_t record);
    void RebuildRendererLookup();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<SceneDataRange> m_SceneRanges;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    // (renderer instance ID, index into m_Renderers), ascending by ID, one pair per renderer.
    dynamic_array<std::pair<InstanceID, int32_t>> m_RendererLookup;
};
