/*
 * Holds the flat lists of lightmapped renderers, systems, system atlases, terrain chunks and
 * probeset hashes of the loaded scenes, and answers queries by renderer identifier, system index
 * or input system hash. The lists refer to each other by position, so adding or removing a scene
 * means renumbering every link behind the change. SetSceneRange or AppendScene records which run
 * of systems and probesets belongs to a scene, and RemoveScene later cuts out exactly that run.
 * Queries by renderer go through a sorted lookup of identifiers and positions, rebuilt whenever
 * the renderer list is read, remapped, extended or cut. Returned pointers point into the lists, so
 * they must not be kept across such a change.
 */
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include <algorithm>
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

template<typename TransferFunction>
void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template<typename TransferFunction>
void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
}

template<typename TransferFunction>
void EnlightenSystemAtlasInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template<typename TransferFunction>
void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

namespace
{
// Stored indices may be anything: renumbering wraps instead of overflowing.
int32_t Wrapped(int32_t value, int64_t delta)
{
    // The sum is taken modulo 2 to the 32, where a negative delta works as its two's complement:
    // value 5 with delta -3 adds 0xFFFFFFFD and gives 2. Signed addition would be undefined on
    // overflow.
    return int32_t(uint32_t(value) + uint32_t(uint64_t(delta)));
}
}

EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemDynamicArray)
    , m_Systems(kMemDynamicArray)
    , m_Probesets(kMemDynamicArray)
    , m_SceneRanges(kMemDynamicArray)
    , m_SystemAtlases(kMemDynamicArray)
    , m_TerrainChunks(kMemDynamicArray)
    , m_RendererLookup(kMemNewDelete)
{
}

// The scene ranges and the renderer lookup are not transferred. The lookup is derived again below,
// while the ranges have to come from SetSceneRange or AppendScene.
template<typename TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Renderers, "m_Renderers");
    transfer.Align();
    transfer.Transfer(m_Systems, "m_Systems");
    transfer.Align();
    transfer.Transfer(m_Probesets, "m_Probesets");
    transfer.Align();
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
    transfer.Align();
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
    transfer.Align();
    // The lookup is keyed by the renderers' identifiers: rebuilt after a read and after a remapping
    // pass, which may have replaced them.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        RebuildRendererLookup();
}

// The template body is visible only in this source file, so a transfer type used from elsewhere
// needs its instantiation here or the program does not link.
template void EnlightenSceneMapping::Transfer(BinaryWriteTransfer&);
template void EnlightenSceneMapping::Transfer(BinaryReadTransfer&);
template void EnlightenSceneMapping::Transfer(ReferenceRemapTransfer&);
template void EnlightenSceneMapping::Transfer(TypeTreeGenerator&);
template void EnlightenSceneMapping::Transfer(SafeBinaryRead&);

// A system owns a run of renderers starting at rendererIndex, and this gives the first of them.
// Both the system number and the stored index are checked, so a bad value in either yields null.
const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererOfSystem(int32_t system) const
{
    if (system < 0 || size_t(system) >= m_Systems.size())
        return nullptr;
    const uint32_t first = m_Systems[system].rendererIndex;
    return first < m_Renderers.size() ? &m_Renderers[first] : nullptr;
}

int32_t EnlightenSceneMapping::GetSystemRendererCount(int32_t system) const
{
    if (system < 0 || size_t(system) >= m_Systems.size())
        return 0;
    return int32_t(m_Systems[system].rendererSize);
}

// Binary search, which relies on the lookup being sorted by identifier with no duplicates. Null
// when the renderer has no entry.
const EnlightenRendererInformation* EnlightenSceneMapping::FindRendererInformation(InstanceID renderer) const
{
    const auto found =
        std::lower_bound(m_RendererLookup.begin(), m_RendererLookup.end(), renderer, [](const std::pair<InstanceID, int32_t>& entry, InstanceID id) {
            return entry.first < id;
        });
    // lower_bound stops at the first identifier not below the wanted one, which may be a different
    // renderer, hence the equality test.
    if (found == m_RendererLookup.end() || found->first != renderer)
        return nullptr;
    return &m_Renderers[found->second];
}

Hash128 EnlightenSceneMapping::GetRendererInputSystemHash(InstanceID renderer) const
{
    // A renderer without an entry, or one whose systemId lies outside the system list, gets a
    // default-constructed hash.
    const EnlightenRendererInformation* entry = FindRendererInformation(renderer);
    if (entry == nullptr || entry->systemId < 0 || size_t(entry->systemId) >= m_Systems.size())
        return Hash128();
    return m_Systems[entry->systemId].inputSystemHash;
}

// Entry i of the result belongs to system i. These are the radiosity hashes, whereas the searches
// by hash in this class compare the input hash.
void EnlightenSceneMapping::GetSystemHashes(dynamic_array<Hash128>& out) const
{
    // The new elements hold no defined values until the loop has written each of them.
    out.resize_uninitialized(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        out[i] = m_Systems[i].radiositySystemHash;
}

void EnlightenSceneMapping::GetProbesetHashes(dynamic_array<Hash128>& out) const
{
    out.assign(m_Probesets.begin(), m_Probesets.end());
}

// Linear search; when several systems share the hash the lowest index wins. -1 when there is none.
int32_t EnlightenSceneMapping::FindSystemIndex(const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return int32_t(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystem(const Hash128& inputSystemHash) const
{
    const int32_t index = FindSystemIndex(inputSystemHash);
    return index >= 0 ? &m_Systems[index] : nullptr;
}

// Accepts null so that the result of FindSystem can be passed straight in, as FindSystemAtlas
// does.
const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[system->atlasIndex];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::FindSystemAtlas(const Hash128& inputSystemHash) const
{
    return GetSystemAtlas(FindSystem(inputSystemHash));
}

// The hash is compared with that of the terrain's first chunk system only, so the hash of a later
// chunk finds nothing here. The outputs are left untouched when the result is false.
bool EnlightenSceneMapping::GetTerrainChunksByInputSystemHash(const Hash128& inputSystemHash, int32_t& chunksX, int32_t& chunksY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (chunks.firstSystemId < 0 || size_t(chunks.firstSystemId) >= m_Systems.size() ||
            !(m_Systems[chunks.firstSystemId].inputSystemHash == inputSystemHash))
            continue;
        chunksX = chunks.numChunksInX;
        chunksY = chunks.numChunksInY;
        return true;
    }
    return false;
}

// A terrain is recognised by the first renderer of its first system. The two count pointers may be
// null; nothing is written unless a terrain matches.
bool EnlightenSceneMapping::GetTerrainChunksByRenderer(int32_t& firstSystem, InstanceID renderer, int32_t* chunksX, int32_t* chunksY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetRendererOfSystem(chunks.firstSystemId);
        if (first == nullptr || first->renderer.GetInstanceID() != renderer)
            continue;
        firstSystem = chunks.firstSystemId;
        if (chunksX != nullptr)
            *chunksX = chunks.numChunksInX;
        if (chunksY != nullptr)
            *chunksY = chunks.numChunksInY;
        return true;
    }
    return false;
}

// Finds which chunk of the renderer's terrain has the given input hash and gives that chunk's
// scale (x, y) and offset (z, w) within the whole terrain. The output is unchanged when the result
// is false.
bool EnlightenSceneMapping::GetTerrainChunkScaleOffset(Vector4f& out, InstanceID renderer, const Hash128& inputSystemHash) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // Widened to 64 bits so that the product of two stored counts cannot overflow; a product
        // below 1 is skipped before it can lead to a division by zero.
        const int64_t x = chunks.numChunksInX, y = chunks.numChunksInY;
        if (x * y < 1)
            continue;
        const EnlightenRendererInformation* first = GetRendererOfSystem(chunks.firstSystemId);
        if (first == nullptr || first->renderer.GetInstanceID() != renderer)
            continue;
        // The chunks of a terrain are consecutive systems, row by row along x. With 3 by 2 chunks,
        // j = 4 is column 1 of row 1: scale (1/3, 1/2), offset (1/3, 1/2).
        for (int64_t j = 0; j < x * y; ++j)
        {
            const int64_t system = chunks.firstSystemId + j;
            if (system >= int64_t(m_Systems.size()))
                break;
            if (m_Systems[system].inputSystemHash == inputSystemHash)
            {
                out = Vector4f(1.0f / float(x), 1.0f / float(y), float(j % x) / float(x), float(j / x) / float(y));
                return true;
            }
        }
    }
    return false;
}

// Takes the renderer's own scale and offset out of the stored one, so that applying the own
// transform first and the result second equals the stored transform. For stored scale 0.5 and
// offset 0.25 with own scale 2 and offset 0.1, the result is scale 0.25 and offset 0.25 - 0.05 ·
// 0.5 = 0.225. Without a renderer or an own transform the stored value is returned as it is.
Vector4f EnlightenSceneMapping::GetDynamicLightmapST(const BaseRenderer* renderer, const EnlightenRendererInformation& entry) const
{
    const Vector4f& st = entry.dynamicLightmapSTInSystem;
    Vector4f own;
    if (renderer == nullptr || !renderer->GetOwnRealtimeLightmapScaleOffset(own))
        return st;
    return Vector4f(st.x / own.x, st.y / own.y, st.z - (own.z / own.x) * st.x, st.w - (own.w / own.y) * st.y);
}

// Replaces all records by a single one that assigns everything present to this scene. With neither
// systems nor probesets there is no record at all.
void EnlightenSceneMapping::SetSceneRange(int32_t scene)
{
    m_SceneRanges.clear();
    if (!m_Systems.empty() || !m_Probesets.empty())
        m_SceneRanges.push_back(SceneDataRange{scene, 0, int32_t(m_Systems.size()), 0, int32_t(m_Probesets.size())});
}

// Appends the other mapping's lists and moves its links by the sizes the lists had before. With 10
// systems present, an appended systemId of 2 becomes 12. Unlike SetSceneRange, this adds a record
// even for an empty mapping.
void EnlightenSceneMapping::AppendScene(int32_t scene, const EnlightenSceneMapping& other)
{
    // The old sizes have to be taken before the inserts: they are both the offsets for the links
    // and the start of the newly added elements in the loops below.
    const uint32_t renderers = uint32_t(m_Renderers.size());
    const int32_t systems = int32_t(m_Systems.size());
    const int32_t atlases = int32_t(m_SystemAtlases.size());
    const size_t chunks = m_TerrainChunks.size();
    const int32_t probesets = int32_t(m_Probesets.size());
    m_SceneRanges.push_back(SceneDataRange{scene, systems, int32_t(other.m_Systems.size()), probesets, int32_t(other.m_Probesets.size())});
    m_Renderers.insert(m_Renderers.end(), other.m_Renderers.begin(), other.m_Renderers.end());
    m_Systems.insert(m_Systems.end(), other.m_Systems.begin(), other.m_Systems.end());
    m_SystemAtlases.insert(m_SystemAtlases.end(), other.m_SystemAtlases.begin(), other.m_SystemAtlases.end());
    m_TerrainChunks.insert(m_TerrainChunks.end(), other.m_TerrainChunks.begin(), other.m_TerrainChunks.end());
    m_Probesets.insert(m_Probesets.end(), other.m_Probesets.begin(), other.m_Probesets.end());
    // Only the appended elements are renumbered, as the earlier ones keep their positions.
    // Probesets are plain hashes without links and need no pass.
    for (size_t i = renderers; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId = Wrapped(m_Renderers[i].systemId, systems);
    for (size_t i = size_t(systems); i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += renderers;
        m_Systems[i].atlasIndex = Wrapped(m_Systems[i].atlasIndex, atlases);
    }
    for (size_t i = size_t(atlases); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId = Wrapped(m_SystemAtlases[i].firstSystemId, systems);
    for (size_t i = chunks; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId = Wrapped(m_TerrainChunks[i].firstSystemId, systems);
    RebuildRendererLookup();
}

namespace
{
// Erases [first, end) after clamping both ends to the list. In a list of 5, the run 3 to 9 removes
// elements 3 and 4; an end before first removes nothing.
template<typename T>
void EraseRun(dynamic_array<T>& list, size_t first, size_t end)
{
    first = std::min(first, list.size());
    end = std::clamp(end, first, list.size());
    list.erase(list.begin() + first, list.begin() + end);
}
}

// The argument is a position in the scene records, not a scene number. The result tells holders of
// atlas indices from which old index on, and by how much, those indices moved; it is None for a
// record out of range, a scene whose systems were not removed, or the last record, which has
// nothing behind it.
LightmapIndexShift EnlightenSceneMapping::RemoveScene(int32_t record)
{
    if (record < 0 || size_t(record) >= m_SceneRanges.size())
        return LightmapIndexShift::None();
    // A copy, because the record is erased two lines further on while its values are still needed.
    const SceneDataRange range = m_SceneRanges[record];
    const bool last = size_t(record) + 1 == m_SceneRanges.size();
    m_SceneRanges.erase(m_SceneRanges.begin() + record);
    // a and b are the first system and the system count, c and d the same for probesets.
    const int32_t a = range.firstA, b = range.countA, c = range.firstB, d = range.countB;
    LightmapIndexShift shift = LightmapIndexShift::None();
    if (b > 0 && a >= 0 && int64_t(a) + b <= int64_t(m_Systems.size()))
    {
        // The renderer run h to l goes from the start of the scene's first system to the end of
        // its last, so the scene's renderers must lie together in system order. It has to be read
        // before the systems are erased.
        const uint32_t h = m_Systems[a].rendererIndex;
        const uint32_t l = m_Systems[a + b - 1].rendererIndex + m_Systems[a + b - 1].rendererSize;
        // lo and hi become the lowest and highest atlas index used by the scene's systems, both
        // inclusive. Everything between them is treated as belonging to the scene.
        int64_t lo = int64_t(m_SystemAtlases.size()), hi = 0;
        for (int32_t s = a; s < a + b; ++s)
        {
            lo = std::min<int64_t>(lo, m_Systems[s].atlasIndex);
            hi = std::max<int64_t>(hi, m_Systems[s].atlasIndex);
        }
        const int64_t atlases = hi + 1 - lo;
        EraseRun(m_Renderers, h, l);
        EraseRun(m_Systems, size_t(a), size_t(a + b));
        EraseRun(m_SystemAtlases, size_t(std::max<int64_t>(lo, 0)), size_t(std::max<int64_t>(hi + 1, 0)));
        // After the erase, position h holds the first renderer that followed the removed run, so
        // from there on each systemId drops by the number of removed systems. The loops below do
        // the same for systems and atlases.
        for (size_t i = h; i < m_Renderers.size(); ++i)
            m_Renderers[i].systemId = Wrapped(m_Renderers[i].systemId, -int64_t(b));
        for (size_t i = size_t(a); i < m_Systems.size(); ++i)
        {
            m_Systems[i].rendererIndex -= l - h;
            m_Systems[i].atlasIndex = Wrapped(m_Systems[i].atlasIndex, -atlases);
        }
        for (size_t i = size_t(std::max<int64_t>(lo, 0)); i < m_SystemAtlases.size(); ++i)
            m_SystemAtlases[i].firstSystemId = Wrapped(m_SystemAtlases[i].firstSystemId, -int64_t(b));
        dynamic_array<EnlightenTerrainChunksInformation> kept(kMemTempAlloc);
        for (EnlightenTerrainChunksInformation chunks : m_TerrainChunks)
        {
            // Read as unsigned, a negative index becomes a very large one: it never falls inside
            // the removed run and is moved like an index behind it.
            const uint32_t first = uint32_t(chunks.firstSystemId);
            if (first >= uint32_t(a) && first < uint32_t(a + b))
                continue;
            if (first >= uint32_t(a + b))
                chunks.firstSystemId = Wrapped(chunks.firstSystemId, -int64_t(b));
            kept.push_back(chunks);
        }
        m_TerrainChunks.assign(kept.begin(), kept.end());
        // With atlases 2 to 4 removed, the shift starts at old index 5 and is -3, so the old atlas
        // 5 is now 2.
        if (!last)
            shift = LightmapIndexShift{uint32_t(hi + 1), int32_t(-atlases)};
    }
    if (d > 0 && c >= 0)
        EraseRun(m_Probesets, size_t(c), size_t(c) + size_t(d));
    // The record was erased above, so this position now holds the scene that followed. Records
    // without systems or without probesets keep the corresponding start, which describes an empty
    // run.
    for (size_t i = size_t(record); i < m_SceneRanges.size(); ++i)
    {
        if (m_SceneRanges[i].countA > 0)
            m_SceneRanges[i].firstA = Wrapped(m_SceneRanges[i].firstA, -int64_t(std::max(b, 0)));
        if (m_SceneRanges[i].countB > 0)
            m_SceneRanges[i].firstB = Wrapped(m_SceneRanges[i].firstB, -int64_t(std::max(d, 0)));
    }
    // Needed even when no identifier changed, since the lookup stores positions in the renderer
    // list and those have moved.
    RebuildRendererLookup();
    return shift;
}

void EnlightenSceneMapping::RebuildRendererLookup()
{
    m_RendererLookup.clear();
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererLookup.push_back(std::make_pair(m_Renderers[i].renderer.GetInstanceID(), int32_t(i)));
    // The stable sort keeps entries with equal identifiers in list order, and unique then retains
    // the first of each group. A renderer listed at 3 and 7 is therefore found at 3.
    std::stable_sort(m_RendererLookup.begin(),
                     m_RendererLookup.end(),
                     [](const std::pair<InstanceID, int32_t>& x, const std::pair<InstanceID, int32_t>& y) { return x.first < y.first; });
    const auto end = std::unique(m_RendererLookup.begin(),
                                 m_RendererLookup.end(),
                                 [](const std::pair<InstanceID, int32_t>& x, const std::pair<InstanceID, int32_t>& y) { return x.first == y.first; });
    m_RendererLookup.erase(end, m_RendererLookup.end());
}
