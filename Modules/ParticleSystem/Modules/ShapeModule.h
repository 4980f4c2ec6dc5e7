#pragma once
// The shape module: where a new particle is born and in which direction it starts, on or in a
// sphere, hemisphere, cone, box, circle, edge, donut or rectangle, or on a mesh, a mesh renderer's
// or skinned mesh renderer's mesh or a sprite, optionally tinted and clipped by a texture. Its
// settings with their clamps and stored form (version 6, with the conversions of older data),
// the four random generators of its kernels, the running positions of its multi-mode values, the
// mesh cache built on the main thread and the mesh data held through one update.
//
// Settings, references, caches and preparation: main thread. The emission kernels run inside
// the system's update and only read the caches; they advance the module's generators.
#include <algorithm>
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
class MeshRenderer;
class Sprite;
class SpriteRenderer;
class SkinnedMeshRenderer;
class SharedMeshData;
class Texture2D;
class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
struct ParticleSystemState;
struct ParticleSystemEmissionState;
struct SkinningJobData;

// The shape types; 1, 3, 7, 9 and 11 are accepted but place nothing.
enum ParticleShapeType : int32_t
{
    kShapeSphere = 0,
    kShapeHemisphere = 2,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeVolume = 8,
    kShapeCircle = 10,
    kShapeEdge = 12,
    kShapeMeshRenderer = 13,
    kShapeSkinnedMeshRenderer = 14,
    kShapeBoxShell = 15,
    kShapeBoxEdge = 16,
    kShapeDonut = 17,
    kShapeRectangle = 18,
    kShapeSprite = 19,
    kShapeSpriteRenderer = 20,
    kShapeTypeCount = 21,
};

// The mesh-based types 6, 13, 14, 19 and 20 as a bit mask over the type.
inline constexpr uint32_t kMeshShapeTypeMask = 0x186040u;
inline bool IsMeshShapeType(int32_t type)
{
    return type >= 0 && type < kShapeTypeCount && ((kMeshShapeTypeMask >> type) & 1u) != 0;
}

enum MultiModeKind : int32_t
{
    kMultiModeRadius,
    kMultiModeArc,
    kMultiModeMeshSpawn,
};

enum MultiModeMode : int32_t
{
    kMultiModeRandom = 0,
    kMultiModeLoop = 1,
    kMultiModePingPong = 2,
    kMultiModeBurstSpread = 3,
};

// A value with a way of picking places along its range: at random, looping or ping-ponging over
// time at `speed`, or spread evenly over one emission; `spread` snaps to steps. The mesh spawn
// has no value of its own (its range is the whole mesh).
struct MultiModeParameter
{
    static constexpr const char* kSerializedTypeName = "MultiModeParameter";
    static constexpr int32_t kSerializedVersion = 1;

    MultiModeParameter(MemLabelId label, MultiModeKind kind);

    // Mode random, spread 0, speed constant 1 and the given value.
    void Reset(float newValue);
    bool HasValue() const { return m_Kind != kMultiModeMeshSpawn; }
    // value (radius at least 0.0001, arc 0..360), mode 0..3 and spread 0..1.
    void Clamp();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    float value = 0.0f;
    int32_t mode = kMultiModeRandom;
    float spread = 0.0f;
    MinMaxCurve speed;

private:
    MultiModeKind m_Kind;
};

// Four xorshift128 generators stored interleaved, stepped together; generator k serves the k-th
// particle of a group of four.
struct ShapeRandom4
{
    RandomGenerator4 state;

    // Generator k seeded with seed + 367·k.
    void Seed(uint32_t seed) { state.SetSeed(seed); }
    // One step of all four: the raw results.
    void NextRaw(uint32_t out[4]);
    // One step of all four: floats in [0, 1] (the low 23 bits / 8388607).
    void NextFloat(float out[4]);
};

// One triangle (a, b, c) or line segment (a, b, b) of the mesh cache with its area or length.
struct MeshShapePrimitive
{
    float size;
    uint32_t a, b, c;
    int32_t subMeshOrdinal;
};

// Where the cumulative size first reaches a fraction of the total: the sum of the sizes before
// `index`.
struct MeshShapeSizeLookupEntry
{
    float cumulative;
    int32_t index;
};

// The texture lookup of one emission call.
struct ShapeTextureSampler
{
    const ColorRGBA32* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t clipChannel = 3;
    int32_t clipThreshold = 0; // threshold × 256, truncated
    bool colorAffects = true;
    bool alphaAffects = true;
    bool bilinear = false;

    bool IsActive() const { return pixels != nullptr; }
    // The four texels at (u, v) in [0, 1] after clipping and the two flags.
    void Sample4(const float u[4], const float v[4], ColorRGBA32 out[4]) const;
    // The four texels multiplied into the start colours of the group at first; with a clip
    // threshold, particles (below the count) whose alpha became 0 are marked dead.
    void Apply(ParticleSystemParticles& particles, size_t first, const float u[4], const float v[4]) const;
};

class ShapeModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "ShapeModule";
    static constexpr int32_t kSerializedVersion = 6;
    // The size lookup's most entries.
    static constexpr size_t kMaxSizeLookupEntries = 50;

    explicit ShapeModule(MemLabelId label);
    ~ShapeModule() override;
    ShapeModule(const ShapeModule&) = delete;
    ShapeModule& operator=(const ShapeModule&) = delete;

    // The settings to their defaults and the caches forgotten; the object references, the arrays,
    // the mesh-user link, the owner and the generators are kept.
    void ResetToDefaults() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Leaves the mesh's user list, takes the owner, resolves the references and rebuilds the
    // mesh cache, then reseeds.
    void AwakeFromLoad(Object* owner, const ParticleSystemReadOnlyState& settings);
    // Generators from the system's seed; positions and the vertex counter zero.
    void ResetSeed(const ParticleSystemReadOnlyState& settings);
    // One sub-step: the running positions advance by dt × speed at the cycle's time.
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, float dt);

    // Main thread, before an update or emission: mesh data (and skinning data) acquired, the
    // cache rebuilt when stale, the texture's pixels copied when it changed.
    void Prepare(Object* owner, const Matrix4x4f& worldToLocal);
    // After the update: the mesh and skinning data released.
    void EndUpdate();
    // m_MeshMaterialIndex into the cached mesh's sub-meshes.
    void CheckConsistency();
    // The cache from the cached mesh or sprite ("OnDidModifyMesh").
    void BuildMeshCache();
    // "OnDidModifyMeshDelete": the mesh is forgotten; the next preparation finds the cache stale.
    void ForgetMesh() { m_CachedMesh = nullptr; }
    // Teardown of the owner: out of the mesh's user list.
    void RemoveFromMeshUsers() { m_MeshUserNode.RemoveFromList(); }
    void ResolveShapeReferences();
    void UpdateSubMeshColors();

    // Places the particles from firstIndex to the count (groups of four): positions offset, unit
    // start directions into the velocities, 3D rotation and axis of rotation where kept.
    // emitterMatrix: the rotation-and-scale columns of the emitter (identity in local space).
    void PlaceNewParticles(const ParticleSystemState& state, ParticleSystemParticles& particles, const ParticleSystemEmissionState& emission,
                           const Matrix4x4f& emitterMatrix, size_t firstIndex, bool shapeFlag, size_t count);

    // The local-space box where particles are born, widened by near and far travel along the
    // start directions; near and far become their absolute values for full-sphere directions.
    void CalculateBounds(MinMaxAABB& bounds, const Vector3f& scale, float& nearDistance, float& farDistance) const;

    // The shape matrix: rotation and scale of the shape then its offset, times shapeScale.
    Matrix4x4f GetShapeMatrix(const Vector3f& shapeScale) const;

    // The skinned mesh renderer record of type 14: the record is no stored object, so its owner
    // hands it over here (and takes it back with null before the record goes).
    void SetSkinnedMeshRendererRecord(SkinnedMeshRenderer* record) { m_SkinnedMeshRendererRecord = record; }

    // Run-time state, read by the kernels and the tests.
    ShapeRandom4& GetRandom() { return m_Random; }
    const dynamic_array<MeshShapePrimitive>& GetPrimitives() const { return m_Primitives; }
    const dynamic_array<MeshShapeSizeLookupEntry>& GetSizeLookup() const { return m_SizeLookup; }
    const dynamic_array<ColorRGBA32>& GetSubMeshColors() const { return m_SubMeshColors; }
    const dynamic_array<ColorRGBA32>& GetTexturePixels() const { return m_TexturePixels; }
    float GetTotalSize() const { return m_TotalSize; }
    int32_t GetCornersPerPrimitive() const { return m_CornersPerPrimitive; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Sprite* GetCachedSprite() const { return m_CachedSprite; }
    const AABB& GetMeshBounds() const { return m_MeshBounds; }
    const SharedMeshData* GetAcquiredMeshData() const { return m_AcquiredMeshData; }
    uint32_t GetNextVertex() const { return m_NextVertex; }
    float GetPosition(MultiModeKind kind) const { return m_Positions[kind]; }
    float GetPreviousPosition(MultiModeKind kind) const { return m_PreviousPositions[kind]; }
    void SetPositions(MultiModeKind kind, float now, float previous)
    {
        m_Positions[kind] = now;
        m_PreviousPositions[kind] = previous;
    }

    // Settings.
    int32_t type;
    MultiModeParameter radius;
    float angle;
    float length;
    float radiusThickness;
    float donutRadius;
    Vector3f boxThickness;
    MultiModeParameter arc;
    Vector3f m_Position;
    Vector3f m_Rotation;
    Vector3f m_Scale;
    int32_t placementMode;
    int32_t m_MeshMaterialIndex;
    float m_MeshNormalOffset;
    bool m_UseMeshMaterialIndex;
    bool m_UseMeshColors;
    MultiModeParameter m_MeshSpawn;
    PPtr<Mesh> m_Mesh;
    PPtr<MeshRenderer> m_MeshRenderer;
    PPtr<SkinnedMeshRenderer> m_SkinnedMeshRenderer;
    PPtr<Sprite> m_Sprite;
    PPtr<SpriteRenderer> m_SpriteRenderer;
    PPtr<Texture2D> m_Texture;
    int32_t m_TextureClipChannel;
    float m_TextureClipThreshold;
    bool m_TextureColorAffectsParticles;
    bool m_TextureAlphaAffectsParticles;
    bool m_TextureBilinearFiltering;
    int32_t m_TextureUVChannel;
    float randomDirectionAmount;
    float sphericalDirectionAmount;
    float randomPositionAmount;
    bool alignToDirection;

private:
    friend struct ShapeEmission;

    void ClampAll();
    void EmptyCache();
    // The reference of the current type still leads to the cached object and the sub-mesh
    // settings are those of the last build.
    bool IsCacheCurrent();
    void AcquireCachedData();
    void PrepareTexture();
    void ReleaseAcquired();
    // The running positions and counter back to zero.
    void ResetPositions();
    template<typename TransferFunction>
    void TransferOldForm(TransferFunction& transfer);

    float m_TotalSize = 0.0f;
    int32_t m_CornersPerPrimitive = 3;
    Mesh* m_CachedMesh = nullptr;
    Sprite* m_CachedSprite = nullptr;
    Texture2D* m_CachedTexture = nullptr;
    AABB m_MeshBounds = AABB::zero;
    int32_t m_RememberedMaterialIndex = 0;
    bool m_RememberedUseMaterialIndex = false;
    bool m_RememberedUseMeshColors = false;
    SharedMeshData* m_AcquiredMeshData = nullptr;
    dynamic_array<MeshShapePrimitive> m_Primitives;
    dynamic_array<MeshShapeSizeLookupEntry> m_SizeLookup;
    dynamic_array<ColorRGBA32> m_SubMeshColors;
    dynamic_array<ColorRGBA32> m_TexturePixels;
    // The size of the texture when its pixels were copied: the sampler reads the copy with it.
    int32_t m_TextureWidth = 0;
    int32_t m_TextureHeight = 0;
    ListNode<Object> m_MeshUserNode;
    Object* m_Owner = nullptr;
    SkinningJobData* m_SkinningData = nullptr;
    SkinnedMeshRenderer* m_SkinnedMeshRendererRecord = nullptr;
    ShapeRandom4 m_Random;
    float m_Positions[3] = {0.0f, 0.0f, 0.0f};
    float m_PreviousPositions[3] = {0.0f, 0.0f, 0.0f};
    uint32_t m_NextVertex = 0;
};

// Per 8-bit channel of two packed colours: the nearest integer to a·b/255.
uint32_t MultiplyColors8(uint32_t a, uint32_t b);

// The shape's Euler angles (degrees) as a rotation: about z first, then x, then y; a quaternion of
// squared length at most 1e-30 becomes the identity.
Quaternionf ShapeRotation(const Vector3f& eulerDegrees);

// ---------------------------------------------------------------------------------------------

template<typename TransferFunction>
void MultiModeParameter::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    if (HasValue())
        transfer.Transfer(value, "value");
    transfer.Transfer(mode, "mode");
    transfer.Transfer(spread, "spread");
    transfer.Transfer(speed, "speed");
    speed.RebuildTwoSegment();
    Clamp();
}

template<typename TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    TransferEnabled(transfer);
    constexpr bool kTolerant = requires
    {
        transfer.IsVersionAtMost(1);
    };
    // Read through a temporary that starts with the current value, stored after clamping.
    int32_t storedType = type;
    transfer.Transfer(storedType, "type");
    type = std::clamp(storedType, 0, kShapeTypeCount - 1);
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxThickness, "boxThickness");
    transfer.Transfer(radiusThickness, "radiusThickness");
    transfer.Transfer(donutRadius, "donutRadius");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Rotation, "m_Rotation");
    transfer.Transfer(m_Scale, "m_Scale");
    int32_t storedPlacement = placementMode;
    transfer.Transfer(storedPlacement, "placementMode");
    placementMode = std::clamp(storedPlacement, 0, 2);
    transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
    transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
    transfer.Transfer(m_MeshSpawn, "m_MeshSpawn");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
    transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_SpriteRenderer, "m_SpriteRenderer");
    transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
    transfer.Transfer(alignToDirection, "alignToDirection");
    transfer.Align();
    transfer.Transfer(m_Texture, "m_Texture");
    int32_t storedChannel = m_TextureClipChannel;
    transfer.Transfer(storedChannel, "m_TextureClipChannel");
    m_TextureClipChannel = std::clamp(storedChannel, 0, 3);
    transfer.Transfer(m_TextureClipThreshold, "m_TextureClipThreshold");
    transfer.Transfer(m_TextureUVChannel, "m_TextureUVChannel");
    transfer.Transfer(m_TextureColorAffectsParticles, "m_TextureColorAffectsParticles");
    transfer.Transfer(m_TextureAlphaAffectsParticles, "m_TextureAlphaAffectsParticles");
    transfer.Transfer(m_TextureBilinearFiltering, "m_TextureBilinearFiltering");
    transfer.Align();
    transfer.Transfer(randomDirectionAmount, "randomDirectionAmount");
    transfer.Transfer(sphericalDirectionAmount, "sphericalDirectionAmount");
    transfer.Transfer(randomPositionAmount, "randomPositionAmount");
    ClampAll();
    if constexpr (kTolerant)
    {
        if (transfer.IsVersionAtMost(5))
        {
            TransferOldForm(transfer);
            ClampAll();
            return;
        }
    }
    transfer.Transfer(radius, "radius");
    transfer.Transfer(arc, "arc");
}

template<typename TransferFunction>
void ShapeModule::TransferOldForm(TransferFunction& transfer)
{
    const bool atMost4 = transfer.IsVersionAtMost(4);
    if (atMost4 && (type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer))
    {
        float meshScale = 1.0f;
        transfer.Transfer(meshScale, "m_MeshScale");
        m_Scale = Vector3f(meshScale, meshScale, meshScale);
    }
    else if (atMost4 && (type == kShapeBox || type == kShapeBoxShell || type == kShapeBoxEdge))
    {
        Vector3f box(1.0f, 1.0f, 1.0f);
        transfer.Transfer(box.x, "boxX");
        transfer.Transfer(box.y, "boxY");
        transfer.Transfer(box.z, "boxZ");
        m_Scale = box;
    }
    if (atMost4 && (type == 1 || type == 3 || type == 7 || type == 9 || type == 11))
    {
        // The shell types of such data are their solid type emitting from the surface only.
        type = type == 1 ? kShapeSphere : type == 3 ? kShapeHemisphere : type == 7 ? kShapeCone : type == 9 ? kShapeConeVolume : kShapeCircle;
        radiusThickness = 0.0f;
    }
    if (transfer.IsVersionAtMost(3))
    {
        float storedRadius = 1.0f;
        transfer.Transfer(storedRadius, "radius");
        radius.Reset(storedRadius);
        float storedArc = 360.0f;
        transfer.Transfer(storedArc, "arc");
        arc.Reset(storedArc);
    }
    else
    {
        transfer.Transfer(radius, "radius");
        transfer.Transfer(arc, "arc");
    }
    if (type == kShapeSphere || type == kShapeHemisphere)
        arc.Reset(360.0f);
    if (transfer.IsVersionAtMost(2))
    {
        bool randomDirection = false;
        transfer.Transfer(randomDirection, "randomDirection");
        randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
    }
}
