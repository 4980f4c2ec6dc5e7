/*
 * Keeps the settings and working data of the shape that particles are emitted from. Prepare checks
 * the cached mesh or sprite against the references, rebuilds the list of sized triangles and lines
 * if they differ, then acquires the vertex data and reads the texture; EndUpdate gives the
 * acquired data back. Between them Update moves the radius, arc and mesh spawn positions on. The
 * rest serves the spawning itself: a random generator of four lanes, texture sampling that tints
 * or clips new particles, the shape's matrix and its bounds.
 */
#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;

// The name is a function-local static, so it is built at the first call and not during static
// initialisation.
FastPropertyName& ColorPropertyName()
{
    static FastPropertyName s_Name("_Color");
    return s_Name;
}

FastPropertyName& TintColorPropertyName()
{
    static FastPropertyName s_Name("_TintColor");
    return s_Name;
}

float Clamp01(float value)
{
    // Written as a negated comparison so that NaN, for which any comparison is false, also becomes
    // 0.
    if (!(value >= 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

float AtLeast(float value, float minimum)
{
    // NaN fails the comparison and yields the minimum.
    return value >= minimum ? value : minimum;
}

float NonNegative(float value)
{
    // NaN yields 0 here as well.
    return value > 0.0f ? value : 0.0f;
}

// The index at position i of a sub-mesh's index data.
uint32_t IndexAt(const uint8_t* indices, bool wide, size_t i)
{
    if (wide)
        return reinterpret_cast<const uint32_t*>(indices)[i];
    return reinterpret_cast<const uint16_t*>(indices)[i];
}

// Reads three floats in a row, so the position channel must be of float format with at least three
// components. BuildMeshCache checks that before its first call.
Vector3f PositionOf(const VertexData& vertices, uint32_t index)
{
    const float* p = reinterpret_cast<const float*>(vertices.GetChannelPointer(kVertexAttrPosition, index));
    return Vector3f(p[0], p[1], p[2]);
}
}

// ---------------------------------------------------------------------------------------------

MultiModeParameter::MultiModeParameter(MemLabelId label, MultiModeKind kind)
    : speed(label)
    , m_Kind(kind)
{
    // A full circle for an arc and 1 for the other kinds. Reset replaces the number by 0 for a
    // kind that has no value.
    Reset(kind == kMultiModeArc ? 360.0f : 1.0f);
}

// Ends in Clamp, so a value out of range for the kind is corrected here too: a radius reset to 0
// becomes 0.0001.
void MultiModeParameter::Reset(float newValue)
{
    value = HasValue() ? newValue : 0.0f;
    mode = kMultiModeRandom;
    spread = 0.0f;
    speed.Reset(kMinMaxConstant, 1.0f);
    Clamp();
}

// Limits value by kind: a radius stays above zero, an arc within 0 to 360 degrees, and other kinds
// keep what they have. An arc of 400 becomes 360 and a NaN arc becomes 0.
void MultiModeParameter::Clamp()
{
    if (m_Kind == kMultiModeRadius)
        value = AtLeast(value, 0.0001f);
    else if (m_Kind == kMultiModeArc)
        value = !(value >= 0.0f) ? 0.0f : std::min(value, 360.0f);
    mode = std::clamp(mode, 0, 3);
    spread = Clamp01(spread);
}

// One step of a xorshift generator with 128 bits of state, run in four independent lanes. The new
// word comes from the oldest word x and the newest word w, and is both stored and returned.
void ShapeRandom4::NextRaw(uint32_t out[4])
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.x));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.w));
    const __m128i t = _mm_xor_si128(x, _mm_slli_epi32(x, 11));
    const __m128i next = _mm_xor_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 19)), _mm_xor_si128(t, _mm_srli_epi32(t, 8)));
    // The words move down by one place. The order matters: x takes y before y is overwritten by z,
    // and z takes w before w receives the new word.
    std::copy_n(state.y, 4, state.x);
    std::copy_n(state.z, 4, state.y);
    std::copy_n(state.w, 4, state.z);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.w), next);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), next);
}

// Maps the low 23 bits to the range from 0 to 1 with both ends included: 0 gives 0 and 0x7FFFFF
// gives 1. Code that scales the result to an index must therefore cope with exactly 1.
void ShapeRandom4::NextFloat(float out[4])
{
    uint32_t raw[4];
    NextRaw(raw);
    // 23 bits fit a float exactly, and the mask also clears the sign bit, which the signed
    // conversion below would otherwise turn into negative numbers.
    const __m128i bits = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(raw)), _mm_set1_epi32(0x7FFFFF));
    _mm_storeu_ps(out, _mm_mul_ps(_mm_cvtepi32_ps(bits), _mm_set1_ps(1.0f / 8388607.0f)));
}

// ---------------------------------------------------------------------------------------------

ShapeModule::ShapeModule(MemLabelId label)
    : radius(label, kMultiModeRadius)
    , arc(label, kMultiModeArc)
    , m_MeshSpawn(label, kMultiModeMeshSpawn)
    , m_Primitives(label)
    , m_SizeLookup(label)
    , m_SubMeshColors(label)
    , m_TexturePixels(label)
{
    // A fixed seed until ResetSeed supplies the one from the system's settings.
    m_Random.Seed(0);
    ResetToDefaults();
}

ShapeModule::~ShapeModule()
{
    // The owner left the mesh's user list and released held data before; the arrays and curves
    // free themselves.
}

// Restores settings and clears the cached pointers and remembered values, after which
// IsCacheCurrent fails and the next Prepare of a mesh shape resolves its references again.
void ShapeModule::ResetToDefaults()
{
    m_Enabled = true;
    type = kShapeCone;
    radius.Reset(1.0f);
    angle = 25.0f;
    length = 5.0f;
    radiusThickness = 1.0f;
    donutRadius = 0.2f;
    boxThickness = Vector3f(0.0f, 0.0f, 0.0f);
    arc.Reset(360.0f);
    m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    m_Rotation = Vector3f(0.0f, 0.0f, 0.0f);
    m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    placementMode = 0;
    m_MeshMaterialIndex = 0;
    m_MeshNormalOffset = 0.0f;
    m_UseMeshMaterialIndex = false;
    m_UseMeshColors = true;
    m_MeshSpawn.Reset(0.0f);
    m_TextureClipChannel = 3;
    m_TextureClipThreshold = 0.0f;
    m_TextureColorAffectsParticles = true;
    m_TextureAlphaAffectsParticles = true;
    m_TextureBilinearFiltering = false;
    m_TextureUVChannel = 0;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
    randomPositionAmount = 0.0f;
    alignToDirection = false;

    m_TotalSize = 0.0f;
    m_CornersPerPrimitive = 3;
    m_CachedMesh = nullptr;
    m_CachedSprite = nullptr;
    m_CachedTexture = nullptr;
    m_MeshBounds = AABB::zero;
    m_RememberedMaterialIndex = 0;
    m_RememberedUseMaterialIndex = false;
    m_RememberedUseMeshColors = false;
    // These two are only set to null, not released, so data that is still held must go through
    // ReleaseAcquired first.
    m_AcquiredMeshData = nullptr;
    m_SkinningData = nullptr;
    ResetPositions();
}

// Brings values that came from outside into the ranges the rest of the code relies on, for example
// a type that can be used in the switches and a clip channel from 0 to 3 that indexes a colour's
// bytes.
void ShapeModule::ClampAll()
{
    type = std::clamp(type, 0, kShapeTypeCount - 1);
    // A NaN angle becomes 0, because the negated comparison catches it.
    angle = !(angle >= 0.0f) ? 0.0f : std::min(angle, 90.0f);
    length = NonNegative(length);
    boxThickness = Vector3f(Clamp01(boxThickness.x), Clamp01(boxThickness.y), Clamp01(boxThickness.z));
    radiusThickness = Clamp01(radiusThickness);
    donutRadius = AtLeast(donutRadius, 0.0001f);
    placementMode = std::clamp(placementMode, 0, 2);
    // Only the lower end can be checked here. The upper end depends on the mesh and is applied by
    // CheckConsistency.
    m_MeshMaterialIndex = std::max(m_MeshMaterialIndex, 0);
    m_TextureClipChannel = std::clamp(m_TextureClipChannel, 0, 3);
    m_TextureClipThreshold = Clamp01(m_TextureClipThreshold);
    m_TextureUVChannel = std::clamp(m_TextureUVChannel, 0, 7);
    randomDirectionAmount = Clamp01(randomDirectionAmount);
    sphericalDirectionAmount = Clamp01(sphericalDirectionAmount);
    randomPositionAmount = NonNegative(randomPositionAmount);
    radius.Clamp();
    arc.Clamp();
    m_MeshSpawn.Clamp();
}

// Index 0 belongs to the radius, 1 to the arc and 2 to the mesh spawn, the order Update uses.
void ShapeModule::ResetPositions()
{
    std::fill_n(m_Positions, 3, 0.0f);
    std::fill_n(m_PreviousPositions, 3, 0.0f);
    m_NextVertex = 0;
}

// The node leaves its old list before the owner changes. The owner must be set before the
// references are resolved, because a node without one is not added to the mesh's users.
void ShapeModule::AwakeFromLoad(Object* owner, const ParticleSystemReadOnlyState& settings)
{
    m_MeshUserNode.RemoveFromList();
    m_Owner = owner;
    m_MeshUserNode.SetOwner(owner);
    ResolveShapeReferences();
    ResetSeed(settings);
}

// Restarts the random stream together with the positions, so that the same seed starts again from
// the same state.
void ShapeModule::ResetSeed(const ParticleSystemReadOnlyState& settings)
{
    m_Random.Seed(settings.m_RandomSeed);
    ResetPositions();
}

// Moves the three positions on by speed times dt, with the speed curve read at the system's
// normalised time. They are not wrapped here: at speed 1 and dt 0.02 a position grows from 5 to
// 5.02.
void ShapeModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, float dt)
{
    // A system of zero length reads the curves at 0 rather than dividing by zero.
    const float t = settings.m_LengthInSec > 0.0f ? state.time / settings.m_LengthInSec : 0.0f;
    const MultiModeParameter* parameters[3] = {&radius, &arc, &m_MeshSpawn};
    for (int i = 0; i < 3; ++i)
    {
        // Saved before the addition, so that both ends of the step's movement are known
        // afterwards.
        m_PreviousPositions[i] = m_Positions[i];
        m_Positions[i] += dt * parameters[i]->speed.Evaluate(t, 1.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// References and the mesh cache.

void ShapeModule::EmptyCache()
{
    m_Primitives.clear();
    m_SizeLookup.clear();
    m_SubMeshColors.clear();
    m_TotalSize = 0.0f;
}

// Follows the reference that matches the type to a mesh or sprite, notes the mesh's bounds and
// rebuilds the primitive cache. A mesh must be readable, since its vertices and indices are used
// on the CPU.
void ShapeModule::ResolveShapeReferences()
{
    switch (type)
    {
        case kShapeMesh:
            m_CachedMesh = m_Mesh.Get();
            m_MeshBounds = m_CachedMesh != nullptr ? m_CachedMesh->GetBounds() : AABB::zero;
            break;
        case kShapeMeshRenderer:
            if (MeshRenderer* renderer = m_MeshRenderer.Get())
            {
                m_CachedMesh = PPtr<Mesh>(renderer->GetSharedMeshID()).Get();
                // The bounds come from the renderer here, not from the mesh.
                m_MeshBounds = renderer->GetLocalAABB();
            }
            else
            {
                m_CachedMesh = nullptr;
                m_MeshBounds = AABB::zero;
            }
            break;
        case kShapeSkinnedMeshRenderer:
            if (m_SkinnedMeshRendererRecord != nullptr)
            {
                m_CachedMesh = m_SkinnedMeshRendererRecord->GetMesh();
                m_MeshBounds = m_CachedMesh != nullptr ? m_CachedMesh->GetBounds() : AABB::zero;
            }
            else
            {
                m_CachedMesh = nullptr;
                m_MeshBounds = AABB::zero;
            }
            break;
        case kShapeSprite: m_CachedSprite = m_Sprite.Get(); break;
        case kShapeSpriteRenderer:
            if (SpriteRenderer* renderer = m_SpriteRenderer.Get())
                m_CachedSprite = renderer->GetSprite();
            break;
        default: break;
    }
    if (m_CachedMesh != nullptr)
    {
        if (m_CachedMesh->IsReadable())
        {
            // Taken out first, so the node is never in two lists, or twice in the same one. It
            // joins the new mesh's list only when it has an owner.
            m_MeshUserNode.RemoveFromList();
            if (m_MeshUserNode.GetOwner() != nullptr)
                m_CachedMesh->AddObjectUser(m_MeshUserNode);
            // Must run before BuildMeshCache, which uses the material index to select a sub-mesh.
            CheckConsistency();
        }
        else
        {
            ReportFormatted(VZ_REPORT_UNIT,
                            2014,
                            kModeWarning,
                            kInstanceIDNone,
                            "Mesh %s requires Read/Write Enabled to be set in the importer to work on the particle system shape module",
                            m_CachedMesh->GetName());
            // The reference itself is dropped as well. The next Prepare then finds no mesh, and
            // the warning is not repeated for this one.
            if (type == kShapeMesh)
                m_Mesh = nullptr;
            else if (type == kShapeMeshRenderer)
                m_MeshRenderer = nullptr;
            else
            {
                m_SkinnedMeshRenderer = PPtr<SkinnedMeshRenderer>();
                m_SkinnedMeshRendererRecord = nullptr;
            }
            m_CachedMesh = nullptr;
            m_MeshBounds = AABB::zero;
        }
    }
    BuildMeshCache();
}

// Limits the material index to the mesh's sub-meshes: with three of them, 5 becomes 2. A mesh
// without sub-meshes gets 0.
void ShapeModule::CheckConsistency()
{
    if (m_CachedMesh == nullptr)
        return;
    const int32_t count = m_CachedMesh->GetSubMeshCount();
    m_MeshMaterialIndex = count > 0 ? std::clamp(m_MeshMaterialIndex, 0, count - 1) : 0;
}

// Turns the used sub-meshes into primitives with a size, in two passes over the indices. The first
// counts and validates, which lets the second reserve once and read without further checks. The
// mesh data is acquired at the start and must be released on both ways out once it is non-null.
void ShapeModule::BuildMeshCache()
{
    SharedMeshData* source = nullptr;
    if (m_CachedMesh != nullptr)
        source = m_CachedMesh->AcquireSharedMeshData();
    else if (m_CachedSprite != nullptr)
        source = m_CachedSprite->GetRenderData().AcquireMeshData();
    if (source == nullptr)
    {
        EmptyCache();
        return;
    }

    const VertexData& vertices = source->m_VertexData;
    const uint32_t vertexCount = vertices.GetVertexCount();
    const bool wide = source->m_IndexFormat == kIndexFormat32;
    const size_t indexSize = wide ? 4 : 2;
    const int32_t subMeshCount = int32_t(source->m_SubMeshes.size());
    // With a material index one sub-mesh is used, otherwise the whole list. The end is limited to
    // the count, so an index past it gives an empty range.
    const int32_t firstUsed = m_UseMeshMaterialIndex ? m_MeshMaterialIndex : 0;
    const int32_t endUsed = m_UseMeshMaterialIndex ? std::min(m_MeshMaterialIndex + 1, subMeshCount) : subMeshCount;

    // PositionOf casts the channel to three floats, so another format or fewer components make the
    // mesh unusable.
    bool valid = vertices.GetDataPtr() != nullptr && vertexCount > 0 && vertices.GetChannel(kVertexAttrPosition).IsValid() &&
                 vertices.GetChannel(kVertexAttrPosition).format == kChannelFormatFloat &&
                 vertices.GetChannel(kVertexAttrPosition).GetDimension() >= 3;
    const auto indicesOf = [&](const SubMesh& subMesh) -> const uint8_t* {
        // Computed in size_t so that large counts do not wrap. A sub-mesh whose indices run past
        // the end of the buffer gets a null pointer.
        if (size_t(subMesh.firstByte) + size_t(subMesh.indexCount) * indexSize > source->m_IndexBuffer.size())
            return nullptr;
        return source->m_IndexBuffer.data() + subMesh.firstByte;
    };
    // Counting, with a check that every index names a vertex.
    size_t total = 0;
    for (int32_t s = firstUsed; valid && s < endUsed; ++s)
    {
        const SubMesh& subMesh = source->m_SubMeshes[size_t(s)];
        // A sub-mesh without indices is treated as a line through the vertices in order, so 5
        // vertices make 4 lines. The second pass has the same rule.
        if (subMesh.indexCount == 0)
        {
            total += vertexCount > 0 ? vertexCount - 1 : 0;
            continue;
        }
        const uint8_t* indices = indicesOf(subMesh);
        // Quads, points and anything numbered after points cannot be turned into triangles or
        // lines here and make the whole mesh invalid.
        if (subMesh.topology == kPrimitiveTopologyQuads || subMesh.topology >= kPrimitiveTopologyPoints || indices == nullptr)
        {
            valid = false;
            break;
        }
        // The base vertex is added before the comparison, as the second pass adds it before
        // reading a position. One bad index ends the check.
        for (uint32_t i = 0; i < subMesh.indexCount && valid; ++i)
            valid = IndexAt(indices, wide, i) + subMesh.baseVertex < vertexCount;
        const uint32_t n = subMesh.indexCount;
        switch (subMesh.topology)
        {
            case kPrimitiveTopologyTriangleStrip:
                for (uint32_t j = 0; j + 2 < n; ++j)
                {
                    const uint32_t a = IndexAt(indices, wide, j), b = IndexAt(indices, wide, j + 1), c = IndexAt(indices, wide, j + 2);
                    // Strips repeat indices to join their parts, and such triangles have no area.
                    // Indices 0, 1, 2, 2 count as one triangle. The test must match the one in the
                    // second pass for total to be exact.
                    total += (a != b && b != c && a != c) ? 1 : 0;
                }
                break;
            case kPrimitiveTopologyLines: total += n / 2; break;
            case kPrimitiveTopologyLineStrip:
                for (uint32_t j = 0; j + 1 < n; ++j)
                    total += IndexAt(indices, wide, j) != IndexAt(indices, wide, j + 1) ? 1 : 0;
                break;
            default: total += n / 3; break;
        }
    }
    if (!valid)
    {
        source->Release();
        // Read before the cached pointers are cleared below, so that the warning can name the mesh
        // or sprite.
        const InstanceID id =
            m_CachedMesh != nullptr ? m_CachedMesh->GetInstanceID() : (m_CachedSprite != nullptr ? m_CachedSprite->GetInstanceID() : kInstanceIDNone);
        ReportFormatted(VZ_REPORT_UNIT,
                        1816,
                        kModeWarning,
                        id,
                        "%s",
                        "Mesh used in Particle System Shape Module is not valid, possibly due to missing read/write flag");
        EmptyCache();
        m_CachedMesh = nullptr;
        m_CachedSprite = nullptr;
        return;
    }

    m_Primitives.clear();
    m_Primitives.reserve(total);
    m_TotalSize = 0.0f;
    // Counts from 0 at the first used sub-mesh, so it indexes m_SubMeshColors and not the mesh's
    // own sub-mesh list.
    int32_t ordinal = 0;
    const auto addTriangle = [&](uint32_t a, uint32_t b, uint32_t c) {
        const Vector3f pa = PositionOf(vertices, a);
        // The area is half the length of the cross product of two edges: legs of 3 and 4 at a
        // right angle give 6.
        const float size = 0.5f * Magnitude(Cross(PositionOf(vertices, b) - pa, PositionOf(vertices, c) - pa));
        m_Primitives.push_back({size, a, b, c, ordinal});
        m_TotalSize += size;
    };
    const auto addLine = [&](uint32_t a, uint32_t b) {
        const float size = Magnitude(PositionOf(vertices, b) - PositionOf(vertices, a));
        // A line has no third corner, so its second vertex is stored twice and the slot still
        // names a valid vertex.
        m_Primitives.push_back({size, a, b, b, ordinal});
        m_TotalSize += size;
    };
    for (int32_t s = firstUsed; s < endUsed; ++s, ++ordinal)
    {
        const SubMesh& subMesh = source->m_SubMeshes[size_t(s)];
        const uint32_t base = subMesh.baseVertex;
        const uint32_t n = subMesh.indexCount;
        if (n == 0)
        {
            for (uint32_t v = 1; v < vertexCount; ++v)
                addLine(v - 1, v);
            m_CornersPerPrimitive = 2;
            continue;
        }
        const uint8_t* indices = indicesOf(subMesh);
        const auto index = [&](uint32_t i) { return IndexAt(indices, wide, i) + base; };
        switch (subMesh.topology)
        {
            case kPrimitiveTopologyTriangleStrip:
                for (uint32_t j = 0; j + 2 < n; ++j)
                {
                    const uint32_t a = index(j), b = index(j + 1), c = index(j + 2);
                    if (a == b || b == c || a == c)
                        continue;
                    // Odd triangles of a strip run the other way round, so their first two corners
                    // are swapped to keep the winding. Indices 0, 1, 2, 3 give (0, 1, 2) and (2,
                    // 1, 3).
                    if ((j & 1) == 0)
                        addTriangle(a, b, c);
                    else
                        addTriangle(b, a, c);
                }
                m_CornersPerPrimitive = 3;
                break;
            case kPrimitiveTopologyLines:
                for (uint32_t j = 0; j + 1 < n; j += 2)
                    addLine(index(j), index(j + 1));
                m_CornersPerPrimitive = 2;
                break;
            case kPrimitiveTopologyLineStrip:
                for (uint32_t j = 0; j + 1 < n; ++j)
                    if (index(j) != index(j + 1))
                        addLine(index(j), index(j + 1));
                m_CornersPerPrimitive = 2;
                break;
            default:
                for (uint32_t j = 0; j + 2 < n; j += 3)
                    addTriangle(index(j), index(j + 1), index(j + 2));
                m_CornersPerPrimitive = 3;
                break;
        }
    }

    // One colour per used sub-mesh, white at first. Sprites and meshes without mesh colours stay
    // that way.
    m_SubMeshColors.resize_initialized(size_t(std::max(endUsed - firstUsed, 0)), ColorRGBA32(255, 255, 255, 255));
    if (m_UseMeshColors && m_CachedMesh != nullptr)
        UpdateSubMeshColors();

    m_SizeLookup.clear();
    // The table lets a search by cumulative size start near its goal instead of at the first
    // primitive. Placement mode 0 leaves it empty.
    if (placementMode != 0 && !m_Primitives.empty())
    {
        const size_t n = std::min(m_Primitives.size(), kMaxSizeLookupEntries);
        // The total size is cut into n equal steps, and n is capped, so on a large mesh an entry
        // may stand for many primitives.
        const float step = m_TotalSize / float(n);
        float cumulative = 0.0f;
        size_t index = 0;
        m_SizeLookup.reserve(n);
        for (size_t i = 0; i < n; ++i)
        {
            const float target = step * float(i);
            // Stops at the primitive that contains the target, with cumulative as the size of
            // those before it. Sizes 1 and 3 give steps of 2 and the entries {0, 0} and {1, 1}.
            // Because of the <=, primitives of size zero are passed over.
            while (index < m_Primitives.size() && cumulative + m_Primitives[index].size <= target)
                cumulative += m_Primitives[index++].size;
            m_SizeLookup.push_back({cumulative, int32_t(index)});
        }
    }
    source->Release();
}

// Reads a colour for each used sub-mesh from the renderer's materials. It runs on a rebuild and
// again whenever mesh data is acquired, so a changed material shows without a new cache.
void ShapeModule::UpdateSubMeshColors()
{
    if (!m_UseMeshColors || m_SubMeshColors.empty() || m_CachedMesh == nullptr)
        return;
    Renderer* renderer = nullptr;
    if (type == kShapeMeshRenderer)
        renderer = m_MeshRenderer.Get();
    // The skinned mesh renderer record carries no materials: its sub-meshes stay white.
    const int32_t first = m_UseMeshMaterialIndex ? m_MeshMaterialIndex : 0;
    for (size_t k = 0; k < m_SubMeshColors.size(); ++k)
    {
        ColorRGBA32 color(255, 255, 255, 255);
        // Position k in the colours is sub-mesh first + k in the mesh, the same shift as the
        // ordinal in BuildMeshCache. Sub-meshes beyond the material count stay white.
        const int32_t j = first + int32_t(k);
        if (renderer != nullptr && j < renderer->GetMaterialCount())
        {
            if (Material* material = PPtr<Material>(renderer->GetMaterial(j)).Get())
            {
                // _Color wins over _TintColor when a material has both; with neither the colour
                // stays white.
                if (material->HasProperty(ColorPropertyName()))
                    color = ColorRGBA32(material->GetColor(ColorPropertyName()));
                else if (material->HasProperty(TintColorPropertyName()))
                    color = ColorRGBA32(material->GetColor(TintColorPropertyName()));
            }
        }
        m_SubMeshColors[k] = color;
    }
}

// Compares the settings the cache was built with and the object the reference leads to now. A null
// mesh or sprite never counts as current, so a shape without one is resolved again at the next
// Prepare.
bool ShapeModule::IsCacheCurrent()
{
    if (m_UseMeshMaterialIndex != m_RememberedUseMaterialIndex || m_MeshMaterialIndex != m_RememberedMaterialIndex ||
        m_UseMeshColors != m_RememberedUseMeshColors)
        return false;
    switch (type)
    {
        case kShapeMesh: return m_CachedMesh != nullptr && m_Mesh.Get() == m_CachedMesh;
        case kShapeMeshRenderer:
        {
            MeshRenderer* renderer = m_MeshRenderer.Get();
            return m_CachedMesh != nullptr && renderer != nullptr && PPtr<Mesh>(renderer->GetSharedMeshID()).Get() == m_CachedMesh;
        }
        case kShapeSkinnedMeshRenderer:
            return m_CachedMesh != nullptr && m_SkinnedMeshRendererRecord != nullptr && m_SkinnedMeshRendererRecord->GetMesh() == m_CachedMesh;
        case kShapeSprite: return m_CachedSprite != nullptr && m_Sprite.Get() == m_CachedSprite;
        case kShapeSpriteRenderer:
        {
            SpriteRenderer* renderer = m_SpriteRenderer.Get();
            return m_CachedSprite != nullptr && renderer != nullptr && renderer->GetSprite() == m_CachedSprite;
        }
        default: return false;
    }
}

// Takes the data of the mesh or, without a mesh, of the sprite, the same preference as in
// BuildMeshCache. ReleaseAcquired must follow once the data has been used.
void ShapeModule::AcquireCachedData()
{
    if (m_CachedMesh != nullptr)
    {
        m_AcquiredMeshData = m_CachedMesh->AcquireSharedMeshData();
        UpdateSubMeshColors();
    }
    else if (m_CachedSprite != nullptr)
    {
        // The render data is refreshed first, so that what is acquired is up to date.
        m_CachedSprite->RefreshRenderData(false);
        m_AcquiredMeshData = m_CachedSprite->GetRenderData().AcquireMeshData();
    }
}

// Makes the module ready for spawning and must be paired with EndUpdate. For mesh shapes the order
// is fixed: owner, references, acquired data, then skinning, since each step uses the one before.
void ShapeModule::Prepare(Object* owner, const Matrix4x4f& worldToLocal)
{
    if (m_Owner == nullptr && owner != nullptr)
    {
        m_Owner = owner;
        m_MeshUserNode.SetOwner(owner);
    }
    // Data still held from an earlier Prepare is kept, which avoids acquiring it twice for one
    // release.
    if (IsMeshShapeType(type) && m_AcquiredMeshData == nullptr)
    {
        if (!IsCacheCurrent())
        {
            // Cleared first because ResolveShapeReferences sets only the pointer that belongs to
            // the current type, and a leftover mesh would be preferred over a new sprite.
            m_CachedMesh = nullptr;
            m_CachedSprite = nullptr;
            m_MeshBounds = AABB::zero;
            m_RememberedUseMaterialIndex = m_UseMeshMaterialIndex;
            m_RememberedMaterialIndex = m_MeshMaterialIndex;
            m_RememberedUseMeshColors = m_UseMeshColors;
            ResolveShapeReferences();
        }
        AcquireCachedData();
        // Skinning is prepared only when mesh data was acquired, and ReleaseAcquired frees the two
        // together.
        if (type == kShapeSkinnedMeshRenderer && m_SkinnedMeshRendererRecord != nullptr && m_AcquiredMeshData != nullptr)
            m_SkinningData = m_SkinnedMeshRendererRecord->PrepareSkinningJob(worldToLocal);
        if (m_TotalSize == 0.0f && placementMode != 0)
            ReportFormatted(VZ_REPORT_UNIT,
                            1682,
                            kModeWarning,
                            owner != nullptr ? owner->GetInstanceID() : kInstanceIDNone,
                            "%s",
                            "Particle System is trying to spawn on a mesh with zero surface area");
    }
    PrepareTexture();
}

// Copies the texture's pixels when the reference changes. The texture is remembered before
// anything can fail, so a texture that cannot be read is reported once and not at each Prepare. An
// empty pixel array stands for no texture.
void ShapeModule::PrepareTexture()
{
    Texture2D* texture = m_Texture.Get();
    if (texture == m_CachedTexture)
        return;
    m_CachedTexture = texture;
    if (texture == nullptr)
    {
        m_TexturePixels.clear();
        return;
    }
    if (!texture->IsReadable())
        ReportFormatted(
            VZ_REPORT_UNIT, 1702, kModeError, texture->GetInstanceID(), "%s", "Ensure Read/Write is enabled on the Particle System's Texture.");
    const int64_t width = texture->GetDataWidth(), height = texture->GetDataHeight();
    if (width <= 0 || height <= 0)
    {
        m_TexturePixels.clear();
        return;
    }
    m_TexturePixels.resize_uninitialized(size_t(width * height));
    m_TextureWidth = int32_t(width);
    m_TextureHeight = int32_t(height);
    if (!texture->GetPixels32(0, m_TexturePixels.data(), int32_t(m_TexturePixels.size())))
        m_TexturePixels.clear();
}

// Setting the pointers to null makes a second call harmless and lets the next Prepare acquire
// again.
void ShapeModule::ReleaseAcquired()
{
    if (m_AcquiredMeshData != nullptr)
    {
        m_AcquiredMeshData->Release();
        m_AcquiredMeshData = nullptr;
    }
    if (m_SkinningData != nullptr)
    {
        SkinningJobData::Release(m_SkinningData);
        m_SkinningData = nullptr;
    }
}

void ShapeModule::EndUpdate()
{
    ReleaseAcquired();
}

// ---------------------------------------------------------------------------------------------
// Texture sampling.

namespace
{
// Blends two packed colours, two channels at a time, with a weight w from 0 to 255. The spare byte
// between the channels takes the product. Since the division is by 256, w = 0 gives p exactly, but
// w = 255 stops just short of q; channels 0 and 255 with w = 128 give 127.
uint32_t LerpPacked(uint32_t p, uint32_t q, uint32_t w)
{
    const uint32_t even = ((p & 0x00FF00FFu) + ((w * ((q & 0x00FF00FFu) - (p & 0x00FF00FFu))) >> 8)) & 0x00FF00FFu;
    // These channels are shifted down for the difference only. The multiplication by w moves the
    // result back up by eight bits, which is why no shift follows.
    const uint32_t odd = ((p & 0xFF00FF00u) + w * (((q >> 8) & 0x00FF00FFu) - ((p >> 8) & 0x00FF00FFu))) & 0xFF00FF00u;
    return even | odd;
}

// Multiplies two channels as fractions of 255 and rounds to nearest without a division. 255 · 255
// gives 255, so white leaves a colour unchanged, and 128 · 128 gives 64.
uint32_t Mul8(uint32_t a, uint32_t b)
{
    const uint32_t x = a * b + 128u;
    return (x + (x >> 8)) >> 8;
}
}

uint32_t MultiplyColors8(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= Mul8((a >> shift) & 0xFFu, (b >> shift) & 0xFFu) << shift;
    return result;
}

// Looks up four texels, then applies the clip test and the colour and alpha switches. The pixels
// must hold width · height entries, with both at least 1.
void ShapeTextureSampler::Sample4(const float u[4], const float v[4], ColorRGBA32 out[4]) const
{
    for (int lane = 0; lane < 4; ++lane)
    {
        // Keeps u = 1 inside the last column: at width 4 it becomes 3.9996 and so column 3.
        // Negative values are limited further down.
        const float su = std::min(u[lane], 0.9999f) * float(width);
        const float sv = std::min(v[lane], 0.9999f) * float(height);
        uint32_t texel;
        if (!bilinear)
        {
            const int32_t x = std::clamp(int32_t(su), 0, width - 1), y = std::clamp(int32_t(sv), 0, height - 1);
            texel = pixels[size_t(x) + size_t(width) * size_t(y)].GetUInt32();
        }
        else
        {
            // Texel centres lie at half steps, hence the shift by 0.5. At width 4, u = 0.5 gives
            // fx = 1.5, which blends columns 1 and 2 with weight 127. At the far edge x1 equals x0
            // and the edge texel is repeated.
            const float fx = std::max(su - 0.5f, 0.0f), fy = std::max(sv - 0.5f, 0.0f);
            const int32_t x0 = std::min(int32_t(fx), width - 1), y0 = std::min(int32_t(fy), height - 1);
            const int32_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
            const uint32_t wx = uint32_t((fx - std::floor(fx)) * 255.0f), wy = uint32_t((fy - std::floor(fy)) * 255.0f);
            const auto at = [&](int32_t x, int32_t y) { return pixels[size_t(x) + size_t(width) * size_t(y)].GetUInt32(); };
            const uint32_t top = LerpPacked(at(x0, y0), at(x1, y0), wx);
            const uint32_t bottom = LerpPacked(at(x0, y1), at(x1, y1), wx);
            texel = LerpPacked(top, bottom, wy);
        }
        ColorRGBA32 color = ColorRGBA32::FromUInt32(texel);
        // Relies on r, g, b and a being consecutive bytes. The channel is read before the switches
        // below overwrite it, so clipping works even when the texture's colour is not used.
        const uint8_t channel = (&color.r)[clipChannel];
        // A threshold of 0 clips nothing, as no channel is below it.
        if (int32_t(channel) < clipThreshold)
            color.a = 0;
        else
        {
            if (!colorAffects)
                color.r = color.g = color.b = 255;
            if (!alphaAffects)
                color.a = 255;
        }
        out[lane] = color;
    }
}

// Multiplies the start colours of four consecutive particles by the texture and ends the life of
// those left without alpha.
void ShapeTextureSampler::Apply(ParticleSystemParticles& particles, size_t first, const float u[4], const float v[4]) const
{
    ColorRGBA32 texels[4];
    Sample4(u, v, texels);
    const size_t count = particles.GetCount();
    for (size_t lane = 0; lane < 4; ++lane)
    {
        const size_t i = first + lane;
        // The limit is the capacity, not the count, so the last group may colour unused entries
        // behind the final particle but does not write outside the array.
        if (i >= particles.m_StartColor.capacity())
            break;
        uint32_t& color = particles.m_StartColor.data()[i];
        color = MultiplyColors8(color, texels[lane].GetUInt32());
        // The top byte is alpha. An age just above 100 percent marks the particle as past its
        // lifetime. The count is checked so that unused entries keep their age.
        if (clipThreshold > 0 && i < count && (color >> 24) == 0)
            particles.m_AgePercent[i] = 100.00001f;
    }
}

// ---------------------------------------------------------------------------------------------
// The shape matrix and the bounds.

Quaternionf ShapeRotation(const Vector3f& eulerDegrees)
{
    // A rotation about one axis, where a selects x, y or z. 90 degrees gives sine and cosine of 45
    // degrees, about 0.7071 each.
    const auto axis = [](int a, float degrees) {
        const float half = degrees * kDegreesToRadians * 0.5f;
        Quaternionf q(0.0f, 0.0f, 0.0f, std::cos(half));
        (&q.x)[a] = std::sin(half);
        return q;
    };
    // Read from the right: the turn about z comes first, then x, then y. Changing the order
    // changes the result for any rotation about more than one axis.
    const Quaternionf q = axis(1, eulerDegrees.y) * axis(0, eulerDegrees.x) * axis(2, eulerDegrees.z);
    const float l2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A length this close to zero cannot be normalised, so the identity is returned instead.
    if (l2 <= 1e-30f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const float inverse = 1.0f / std::sqrt(l2);
    return Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

// Builds outer scale · translation · rotation · own scale, in column-major order.
Matrix4x4f ShapeModule::GetShapeMatrix(const Vector3f& shapeScale) const
{
    Matrix4x4f rotation;
    QuaternionToMatrix(ShapeRotation(m_Rotation), rotation);
    Matrix4x4f m = rotation;
    const float scale[3] = {m_Scale.x, m_Scale.y, m_Scale.z};
    const float outer[3] = {shapeScale.x, shapeScale.y, shapeScale.z};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m.m_Data[column * 4 + row] = outer[row] * rotation.m_Data[column * 4 + row] * scale[column];
    // The position is multiplied by the outer scale only, so the shape's own scale does not move
    // it.
    m.m_Data[12] = outer[0] * m_Position.x;
    m.m_Data[13] = outer[1] * m_Position.y;
    m.m_Data[14] = outer[2] * m_Position.z;
    m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
    m.m_Data[15] = 1.0f;
    return m;
}

// Computes a box for where particles start and widens it by how far they may travel in the shape's
// directions. The two distances are references and may be changed for the caller. For a type not
// listed, the bounds and the distances stay as they were.
void ShapeModule::CalculateBounds(MinMaxAABB& bounds, const Vector3f& scale, float& nearDistance, float& farDistance) const
{
    const float r = radius.value;
    const float alpha = angle * kDegreesToRadians;
    Vector3f lo, hi;
    switch (type)
    {
        case kShapeSphere: lo = Vector3f(-r, -r, -r), hi = Vector3f(r, r, r); break;
        case kShapeHemisphere: lo = Vector3f(-r, -r, 0.0f), hi = Vector3f(r, r, r); break;
        case kShapeCone: lo = Vector3f(-r, -r, 0.0f), hi = Vector3f(r, r, 0.0f); break;
        case kShapeBox:
        case kShapeBoxShell:
        case kShapeBoxEdge: lo = Vector3f(-0.5f, -0.5f, -0.5f), hi = Vector3f(0.5f, 0.5f, 0.5f); break;
        case kShapeMesh:
        case kShapeMeshRenderer:
        case kShapeSkinnedMeshRenderer:
        case kShapeSprite:
        case kShapeSpriteRenderer:
            lo = m_MeshBounds.GetCenter() - m_MeshBounds.GetExtent();
            hi = m_MeshBounds.GetCenter() + m_MeshBounds.GetExtent();
            break;
        case kShapeConeVolume:
        {
            // The rays near the axis reach the whole length up the axis.
            const float R = r + length * std::sin(alpha), L = length;
            lo = Vector3f(-R, -R, 0.0f), hi = Vector3f(R, R, L);
            break;
        }
        // A circle is flat, so it gets a thin slab on z; the edge below gets one on y and z.
        case kShapeCircle: lo = Vector3f(-r, -r, -0.1f), hi = Vector3f(r, r, 0.1f); break;
        case kShapeEdge: lo = Vector3f(-r, -0.1f, -0.1f), hi = Vector3f(r, 0.1f, 0.1f); break;
        case kShapeDonut:
        {
            // The tube's radius is added to the ring's: radius 1 with donut radius 0.2 reaches 1.2
            // on x and y, but only 0.2 on z.
            const float d = donutRadius, R = r + d;
            lo = Vector3f(-R, -R, -d), hi = Vector3f(R, R, d);
            break;
        }
        case kShapeRectangle: lo = Vector3f(-0.5f, -0.5f, 0.0f), hi = Vector3f(0.5f, 0.5f, 0.0f); break;
        default:
            // Types that place nothing add nothing.
            return;
    }
    // The outer scale is left at 1 here, because scale is applied to the transformed box
    // afterwards.
    Matrix4x4f shape = GetShapeMatrix(Vector3f(1.0f, 1.0f, 1.0f));
    MinMaxAABB box;
    TransformAABBCorners(MinMaxAABB(lo, hi), shape, box);
    Vector3f bmin = Scale(box.GetMin(), scale), bmax = Scale(box.GetMax(), scale);

    const float s = std::sin(alpha);
    const Vector3f sphereMin(-1.0f, -1.0f, -1.0f), sphereMax(1.0f, 1.0f, 1.0f);
    Vector3f dmin, dmax;
    bool fullSphere = false;
    if (randomDirectionAmount > 0.0f)
    {
        if (type == kShapeCone)
            dmin = Vector3f(-s, -s, 0.0f), dmax = Vector3f(s, s, 1.0f);
        else
        {
            dmin = sphereMin, dmax = sphereMax;
            fullSphere = true;
        }
    }
    else
    {
        // The directions are those of the unrotated shape: outward for round shapes and meshes,
        // limited by the sine of the angle for cones, along y for the edge and along z for the
        // rest.
        switch (type)
        {
            case kShapeSphere:
            case kShapeMesh:
            case kShapeCircle:
            case kShapeMeshRenderer:
            case kShapeSkinnedMeshRenderer:
            case kShapeDonut: dmin = sphereMin, dmax = sphereMax; break;
            case kShapeHemisphere: dmin = Vector3f(-1.0f, -1.0f, 0.0f), dmax = sphereMax; break;
            case kShapeCone:
            case kShapeConeVolume: dmin = Vector3f(-s, -s, 0.0f), dmax = Vector3f(s, s, 1.0f); break;
            case kShapeEdge: dmin = Vector3f(0.0f, 0.0f, 0.0f), dmax = Vector3f(0.0f, 1.0f, 0.0f); break;
            default: dmin = Vector3f(0.0f, 0.0f, 0.0f), dmax = Vector3f(0.0f, 0.0f, 1.0f); break;
        }
    }
    if (fullSphere)
    {
        // Directions over the full sphere can point either way, so the sign of a distance carries
        // no meaning and its size is used.
        nearDistance = std::fabs(nearDistance);
        farDistance = std::fabs(farDistance);
    }
    MinMaxAABB directions;
    if (dmin.x <= dmax.x)
    {
        Matrix4x4f rotation;
        // Only the rotation is applied to the directions, because scale and position would change
        // their length.
        QuaternionToMatrix(ShapeRotation(m_Rotation), rotation);
        TransformAABBCorners(MinMaxAABB(dmin, dmax), rotation, directions);
    }
    const Vector3f& Dmin = directions.GetMin();
    const Vector3f& Dmax = directions.GetMax();
    // Comparisons keep the current bound when a candidate is not a number.
    const auto lower = [](float current, float candidate) { return candidate < current ? candidate : current; };
    const auto higher = [](float current, float candidate) { return candidate > current ? candidate : current; };
    for (int i = 0; i < 3; ++i)
    {
        float& mn = (&bmin.x)[i];
        float& mx = (&bmax.x)[i];
        const float dn = (&Dmin.x)[i], dx = (&Dmax.x)[i];
        // Moves the bound by the far distance along the lowest direction, and the line below does
        // the same upwards. A box from -1 to 1 with directions from -1 to 1 and a far distance of
        // 5 grows to -6 and 6.
        mn = lower(mn, mn + farDistance * dn);
        mx = higher(mx, mx + farDistance * dx);
        mn = lower(lower(mn, nearDistance * dx), nearDistance * dn);
        mx = higher(higher(mx, nearDistance * dn), nearDistance * dx);
    }
    bounds = MinMaxAABB(bmin, bmax);
}
