#pragma once
// Everything drawn through culling is a BaseRenderer. Culling never hands renderers to the
// render loops: each visible renderer flattens itself into a RenderNode, a self-contained record
// with copies of its matrices, bounds and lightmap data and references to its materials and
// property sheets, so renderers may change or go while a frame's nodes are drawn, and nodes may
// be filled on job threads. A kind's AddAsRenderNode composes the flatten steps in the order
// basic data, custom properties, lodMask and rendererInstanceID, probe data (or ClearProbeData),
// materials, then its own customData and callbacks.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class BaseRenderer;
class GfxDevice;
class Material;
class PageBumpAllocator;
class RenderNodeQueue;
class ShaderPropertySheet;
class SharedMaterialData;
struct LightProbeContext;

// The 6-bit kind in the low bits of every renderer's flags word; it selects the per-type
// render-node callbacks and names the kind's transform-change system.
enum RendererType : uint32_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 3,
    kRendererTilemap = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
    kRendererParticleSystem = 7,
    kRendererBillboard = 8,
    kRendererSpriteMask = 9,
    kRendererSpriteShape = 10,
    kRendererVFX = 11,
    kRendererIntermediate = 12,
    kRendererBatchRendererGroup = 13,
    kRendererQuadTreeBatchedNode = 14,
    kRendererIntermediateInstancedBatched = 15,
    kRendererTypeCount = 16,
};

// "MeshRenderer", ...; "Unknown" for a value outside the table.
const char* GetRendererTypeName(uint32_t type);

// The renderer flags word.
enum RendererFlags : uint32_t
{
    kRendererTypeMask = 0x3F,
    kRendererShadowCastingShift = 6,
    kRendererShadowCastingMask = 3u << 6,
    kRendererReceiveShadows = 1u << 8,
    kRendererMotionVectorsShift = 10,
    kRendererMotionVectorsMask = 3u << 10,
    kRendererVisible = 1u << 12,
    kRendererReflectionProbeUsageShift = 13,
    kRendererReflectionProbeUsageMask = 3u << 13,
    kRendererLightProbeUsageShift = 15,
    kRendererLightProbeUsageMask = 7u << 15,
    kRendererDynamicOccludee = 1u << 18,
    // What the constructor sets beside the type: casts shadows (1), receives them, motion vectors
    // (1), dynamic occludee.
    kRendererDefaultFlags = 0x40540,
};

enum LightProbeUsage : uint32_t
{
    kLightProbeUsageOff = 0,
    kLightProbeUsageBlendProbes = 1,
    kLightProbeUsageProxyVolume = 2,
    kLightProbeUsageExplicitIndex = 3,
    kLightProbeUsageCustom = 4,
};

// The per-renderer block that every BaseRenderer embeds and that is copied into its nodes as it
// is: the order and widths of the fields are part of the node format.
struct RendererData
{
    Matrix4x4f worldMatrix = kMatrix4x4Identity;
    Matrix4x4f prevWorldMatrix = kMatrix4x4Identity;
    AABB worldAABB = AABB::zero;
    AABB localAABB = AABB::zero;
    uint32_t transformType = 0;
    uint32_t lastMovedFrame = 0;
    // The run from here to rendererPriority is copied into nodes as one block.
    uint16_t staticBatchFirstSubMesh = 0;
    uint16_t staticBatchSubMeshCount = 0; // 0: not statically batched
    uint32_t sortingKey = 0x80008000;     // sortingKey and sortingGroup are also one 64-bit value
    uint32_t sortingGroup = 0xFFFFF000;   // bits 12-31 group ID (0xFFFFF: none), bits 0-11 order
    Vector4f lightmapST{1, 1, 0, 0};
    Vector4f dynamicLightmapST{1, 1, 0, 0};
    uint16_t lightmapIndex = 0xFFFF;
    uint16_t dynamicLightmapIndex = 0xFFFF;
    uint32_t flags = 0;
    uint32_t renderingLayerMask = 1;
    int32_t rendererPriority = 0;

    // The type with kRendererDefaultFlags; bits 19-31 keep their value.
    explicit RendererData(RendererType type);

    RendererType GetType() const { return RendererType(flags & kRendererTypeMask); }
    uint32_t GetShadowCastingMode() const { return (flags & kRendererShadowCastingMask) >> kRendererShadowCastingShift; }
    uint32_t GetLightProbeUsage() const { return (flags & kRendererLightProbeUsageMask) >> kRendererLightProbeUsageShift; }
    void SetLightProbeUsage(uint32_t usage) { flags = (flags & ~kRendererLightProbeUsageMask) | ((usage & 7u) << kRendererLightProbeUsageShift); }
    bool HasLightmap() const { return lightmapIndex != 0xFFFF || dynamicLightmapIndex != 0xFFFF; }

    // ((layer value + 0x8000) << 16) + (order + 0x8000), modulo 2^32.
    static uint32_t ComputeSortingKey(int32_t layerValue, int32_t order);
};

// One material of a node: its shared data (referenced) and its custom render queue (-1 for the
// default material).
struct RenderNodeMaterial
{
    SharedMaterialData* sharedData;
    int32_t customRenderQueue;
};

// One entry of a node's per-material property sheets: the sheet (referenced, may be null), its
// first hash word shifted up by one (bit 0 clear) and its second hash word.
struct RenderNodeCustomProps
{
    ShaderPropertySheet* sheet;
    uint32_t hashInfo;
    uint32_t hash;
};

struct RenderNode;
class InstancingProps;
union InstancedBatchEntry;
// A run of compatible nodes the draw step hands to their kind's batch callback.
struct RenderNodeBatch
{
    // Dynamic batching allowed: enabled and the object has one pass.
    bool dynamicBatching;
    bool singlePass;
    // The loop's per-batch value (null from the forward loop).
    const void* perBatchValue;
    // The draw step's pass-through state flag.
    bool passThrough;
    // SH travel per instance without probe occlusion per instance.
    bool perInstanceSH;
    // The pass's instancing layout; null when the batch is not instanced.
    const InstancingProps* instancing;
    // Per node: its index and sub-mesh (two words more unread); in an instanced batch each is
    // followed by the built-in vectors it carries.
    const InstancedBatchEntry* entries;
    int32_t count;
};
// Draws one sub-set of the node (nodes, node index, wanted vertex channels, sub-set index).
typedef void (*RenderNodeExecuteCallback)(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subsetIndex);
// Draws several compatible nodes at once (nodes, the batch, wanted vertex channels).
typedef void (*RenderNodeBatchedExecuteCallback)(const RenderNode* nodes, const RenderNodeBatch& batch, uint32_t channelMask);
// Releases what the node's customData references.
typedef void (*RenderNodeCleanupCallback)(RenderNode* nodes, uint32_t nodeIndex);

// One visible renderer (or renderer and shadow pass) as the render loops read it.
struct RenderNode
{
    Matrix4x4f worldMatrix;
    Matrix4x4f prevWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    uint32_t transformType;
    uint32_t lastMovedFrame;
    uint16_t staticBatchFirstSubMesh;
    uint16_t staticBatchSubMeshCount;
    uint32_t sortingKey;
    uint32_t sortingGroup;
    Vector4f lightmapST;
    Vector4f dynamicLightmapST;
    uint16_t lightmapIndex;
    uint16_t dynamicLightmapIndex;
    uint32_t flags;
    uint32_t renderingLayerMask;
    int32_t rendererPriority;
    uint32_t reserved0;
    uint32_t layer;
    int32_t materialCount;
    uint32_t geometryBatchID;
    uint16_t lodFade;
    uint8_t lodFadeFlags;
    uint8_t lodMask;
    uint32_t typeData;
    // A ShaderPropertySheet, or (customPropsInfo bit 0) an array of materialCount
    // RenderNodeCustomProps, or null.
    void* customProps;
    uint32_t customPropsInfo;
    uint32_t customPropsHash;
    uint16_t lightProbeProxyIndex;
    uint16_t reserved1;
    int16_t reflectionProbeA;
    int16_t reflectionProbeB;
    AABB reflectionProbeBounds;
    float lightProbeWeights[4];
    int32_t lightProbeTetrahedron;
    uint8_t lightProbeValid;
    RenderNodeMaterial* materials;
    void* customData;
    RenderNodeExecuteCallback executeCallback;
    RenderNodeExecuteCallback executeCallback2;
    RenderNodeBatchedExecuteCallback batchedExecuteCallback;
    RenderNodeCleanupCallback cleanupCallback;
    uint32_t batchingFlags;
    uint32_t batchingKey;
    InstanceID rendererInstanceID;
    BaseRenderer* renderer;

    uint32_t GetLightProbeUsage() const { return (flags & kRendererLightProbeUsageMask) >> kRendererLightProbeUsageShift; }
};

// What the render-node queue hands to AddAsRenderNode and to the type callbacks.
struct RenderNodeAddArgs
{
    uint32_t lodFade;
    uint32_t nodeIndex;
    PageBumpAllocator* allocator;
    const LightProbeContext* lightProbes;
};

// What a render node learns from the reflection-probe anchor manager for an anchor: its probe
// bounds and two probe values. The lights subsystem installs the query; without it an anchor
// gives the world bounds and -1, -1.
typedef bool (*ReflectionProbeAnchorQuery)(InstanceID anchor, const AABB& worldAABB, AABB& bounds, int16_t& probeA, int16_t& probeB);
void SetReflectionProbeAnchorQuery(ReflectionProbeAnchorQuery query);

// The culling set-up (CullingParameters) of the camera that is rendering, or null; the render
// manager installs it.
typedef const void* (*CurrentCameraCullingQuery)();
void SetCurrentCameraCullingQuery(CurrentCameraCullingQuery query);

// The material a node draws with where a renderer's material slot is empty; null before the
// built-in resources install one.
void SetDefaultRenderNodeMaterial(Material* material);
Material* GetDefaultRenderNodeMaterial();

class BaseRenderer;
// The readiness test of renderer kinds whose materials need no check: always ready.
bool RendererMaterialsAlwaysReady(const BaseRenderer& renderer);

class BaseRenderer
{
public:
    static constexpr uint32_t kDropNode = 0xFFFFFFFFu;

    explicit BaseRenderer(RendererType type);
    // Releases the renderer's reference on its custom property sheet.
    virtual ~BaseRenderer();
    // Destroys and frees a renderer a list of one-frame renderers owns: by default the memory
    // came from label; renderers taken from a pool give their block back to it instead.
    virtual void DeleteSelf(MemLabelId label);
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Fills the node at args.nodeIndex of the queue; returns that index, or kDropNode when there is
    // nothing to draw.
    virtual uint32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args) = 0;
    // Calls the per-type callbacks for this renderer with the current camera's culling set-up.
    virtual void RunPerCameraCallbacks();
    virtual uint32_t GetLayer() const = 0;
    virtual int32_t GetMaterialCount() const = 0;
    virtual InstanceID GetMaterial(int32_t index) const = 0;
    virtual InstanceID GetStaticBatchMeshID() const { return kInstanceIDNone; }
    // Sortable entries; the sorting-group operations take an entry index that the base ignores.
    virtual int32_t GetSortingEntryCount() const { return 1; }
    virtual uint32_t GetSortingGroupID(int32_t entry) const { return m_RendererData.sortingGroup >> 12; }
    virtual void SetSortingGroupID(uint32_t id, int32_t entry);
    virtual uint32_t GetSortingGroupOrder(int32_t entry) const { return m_RendererData.sortingGroup & 0xFFF; }
    virtual void SetSortingGroupOrder(uint32_t order, int32_t entry);
    // sortingKey in the low half, sortingGroup in the high half.
    virtual uint64_t GetSortingData(int32_t entry) const;
    virtual void SetSortingData(uint64_t value, int32_t entry);

    // What the renderer scene and culling ask of the renderers they hold. The renderer component
    // keeps its scene handle, sends the visibility messages and redoes its scene registration;
    // renderers that never enter the scene keep these empty.
    virtual void SetSceneHandle(int32_t handle) {}
    virtual void BecameVisible() {}
    virtual void BecameInvisible() {}
    virtual void RefreshSceneRegistration(bool activating) {}
    virtual void SendWillRenderObject() {}
    // Whether the renderer carries its own realtime lightmap scale (x, y) and offset (z, w); none by default.
    virtual bool GetOwnRealtimeLightmapScaleOffset(Vector4f&) const { return false; }

    RendererType GetRendererType() const { return m_RendererData.GetType(); }
    RendererData& GetRendererData() { return m_RendererData; }
    const RendererData& GetRendererData() const { return m_RendererData; }
    ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }
    // Holds one reference on the sheet (null clears it).
    void SetCustomProperties(ShaderPropertySheet* sheet);
    // The renderer's own sheet to write into: made when there is none, copied first when someone
    // else holds it too.
    ShaderPropertySheet& GetWritableCustomProperties();

    // Everything but custom properties, probes and materials.
    static void FlattenBasicData(const BaseRenderer& renderer, uint32_t lodFade, RenderNode& node);
    // count sheets (entries may be null): two or more become an array from the allocator, one
    // or none the single sheet. Every non-null sheet gains a reference.
    static void FlattenCustomProps(ShaderPropertySheet* const* sheets, int32_t count, PageBumpAllocator& allocator, RenderNode& node);
    // Per-material sheets of a renderer: entry i is perMaterial[i], or the renderer's single
    // sheet where material i has none (or lies past perMaterialCount).
    static void FlattenPerMaterialCustomProps(const BaseRenderer& renderer, ShaderPropertySheet* const* perMaterial, int32_t perMaterialCount,
                                              PageBumpAllocator& allocator, RenderNode& node);
    // tetrahedronHint is the renderer's own; it becomes the tetrahedron found.
    static void FlattenProbeData(InstanceID anchor, int32_t& tetrahedronHint, int32_t proxyVolumeIndex, const LightProbeContext& lightProbes,
                                 RenderNode& node);
    static void ClearProbeData(RenderNode& node);
    static void FlattenMaterials(const BaseRenderer& renderer, PageBumpAllocator& allocator, RenderNode& node);
    // A node drawn by the render loop itself: no custom data, callbacks or batching.
    static void ClearNodeCallbacks(RenderNode& node);
    // False while a material of the renderer has shared data that is not ready, or a slot names
    // an object that is not loaded (job preparers leave such nodes to the main thread).
    static bool AreMaterialsReady(const BaseRenderer& renderer);

protected:
    RendererData m_RendererData;
    ShaderPropertySheet* m_CustomProperties = nullptr;
};

// The sheet of sub-set subsetIndex as the device's per-draw overrides.
void ApplyRenderNodeCustomProps(GfxDevice& device, const RenderNode& node, int32_t subsetIndex);
// Drops the references a node holds on its sheets and shared material data.
void ReleaseRenderNodeReferences(RenderNode& node);
