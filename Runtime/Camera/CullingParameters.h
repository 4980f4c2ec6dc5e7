#pragma once
// What a camera's cull reads and writes: the scene node record, one node list (parallel node and
// bounds arrays), the culling parameters the camera fills, and the per-list visible indices that
// scene culling leaves behind.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector3.h"

class BaseRenderer;

// One cullable renderer in a node list.
struct SceneNode
{
    enum Flags : uint32_t
    {
        kLODGroupMask = 0x0FFFFFFF, // 0: no LOD group
        kWillRenderObject = 1u << 28,
        kDisabled = 1u << 29,
        kShadowCastingShift = 30,
    };
    // Shadow casting modes as bits 30-31 hold them.
    enum ShadowCasting : uint32_t
    {
        kShadowsOff = 0,
        kShadowsOn = 1,
        kShadowsTwoSided = 2,
        kShadowsOnly = 3,
    };

    BaseRenderer* renderer = nullptr;
    uint32_t layer = 0; // the low 5 bits are the layer
    int32_t occlusionIndex = -1;
    uint16_t lodDataSet = 0;
    uint8_t lodMask = 0; // bit i: the renderer belongs to level i of its LOD group
    uint8_t dynamicOccludee = 0;
    uint32_t flags = 0;

    uint32_t GetLayerIndex() const { return layer & 31; }
    uint32_t GetLODGroup() const { return flags & kLODGroupMask; }
    uint32_t GetShadowCastingMode() const { return flags >> kShadowCastingShift; }
    void SetShadowCastingMode(uint32_t mode) { flags = (flags & ~(3u << kShadowCastingShift)) | ((mode & 3u) << kShadowCastingShift); }
    bool IsDisabled() const { return (flags & kDisabled) != 0; }
};

// One node list: nodes and their bounds, parallel, count entries each.
struct RendererCullData
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int32_t count = 0;
};

// A list of node indices with room for capacity entries; filters compact it in place.
struct IndexList
{
    int32_t* indices = nullptr;
    int32_t size = 0;
    int32_t reservedSize = 0;

    IndexList() = default;
    IndexList(int32_t* i, int32_t s, int32_t capacity)
        : indices(i)
        , size(s)
        , reservedSize(capacity)
    {
    }
    int32_t& operator[](int32_t index) { return indices[index]; }
    int32_t operator[](int32_t index) const { return indices[index]; }
};

// The fixed node lists of a cull; batch renderer groups follow them.
enum CullingNodeList : int32_t
{
    kNodeListStatic = 0,
    kNodeListDynamic = 1,
    kNodeListSceneIntermediate = 2,
    kNodeListCameraIntermediate = 3,
    kNodeListTerrain = 4,
    kNodeListTerrainDetail = 5,
    kFixedNodeListCount = 6,
};

// The camera's LOD selection: per LOD data set, per LOD group, the mask of the active levels and
// the fade value (null: no fades).
struct LODDataSet
{
    const uint8_t* activeMasks = nullptr;
    const float* fades = nullptr;
    int32_t groupCount = 0;
};

struct CullingParameters
{
    typedef void (*CustomCullFunction)(const AABB* bounds, const SceneNode* nodes, IndexList& visible, void* userData);

    static constexpr int32_t kMaxPlanes = 12;
    enum LayerCullMode : int32_t
    {
        kLayerCullNone = 0,
        kLayerCullPlanar = 1,
        kLayerCullSpherical = 2,
    };

    Plane cullingPlanes[kMaxPlanes];
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float layerCullDistances[32] = {};
    int32_t layerCullMode = kLayerCullNone;
    Vector3f farPlaneNormal{0, 0, 1};
    Vector3f position{0, 0, 0};
    const LODDataSet* lodDataSets = nullptr;
    int32_t lodDataSetCount = 0;
    const RendererCullData* nodeLists = nullptr;
    int32_t nodeListCount = 0;
    CustomCullFunction customCull = nullptr;
    void* customCullUserData = nullptr;
};

// Scene culling's result: one index list per node list.
struct CullingOutput
{
    IndexList* visible = nullptr;
    int32_t listCount = 0;
    bool useOcclusionCulling = false;
    void* occlusionQuery = nullptr;
};
