/*
 * Stores a set of light probes and blends their spherical harmonics and occlusion at a position.
 * Reading a LightProbes object fills the serialized arrays and then derives a lookup that points
 * back into the object; an evaluation walks that lookup to a cell and sums the cell's corner
 * probes by weight. Realtime coefficients are borrowed from their owner and added on top of the
 * baked ones. The last functions hand the same evaluation to forward lighting as function
 * pointers, with the active object as user data.
 */
#include "Runtime/Camera/Lighting/LightProbes.h"
#include <algorithm>
#include "Runtime/Camera/Lighting/ForwardLightsBlock.h"
#include "Runtime/Camera/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Camera/Lighting/LightProbeTetrahedra.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include "Runtime/Serialize/Blobification/BlobTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_DEFINE_OBJECT_CLASS(LightProbes)
VZ_IMPLEMENT_OBJECT_SERIALIZE(LightProbes)

template<>
struct SerializeTraits<ProbeSetHashIndexMap> : serialize_detail::ArrayTraitsBase<std::pair<Hash128, int32_t>>
{
    // Declared as a map, yet the data goes through as a plain array of hash and index pairs.
    static const char* GetTypeString() { return kCommonString.map; }
    template<typename TransferFunction>
    static void Transfer(ProbeSetHashIndexMap& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.pairs);
    }
};

namespace
{
const char* const kMatrixNames[12] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23"};
const char* const kIndexNames[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
const char* const kNeighborNames[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};

// Weights of the walk's corners summed over the coefficient records.
template<typename Add>
void Interpolate(const LightProbeData& data, const Vector3f& position, int32_t& hint, Add add)
{
    float weights[4];
    // hint is input and output: the walk has to leave a valid cell index in it, as the next line
    // indexes with it. Callers rule out an empty mesh first.
    FindLightProbeTetrahedron(data, position, hint, weights);
    const LightProbeTetrahedron& cell = data.tetrahedra[hint];
    // An outer cell has three probes; its negative fourth index must not reach add as a probe
    // number.
    const int32_t corners = cell.indices[3] < 0 ? 3 : 4;
    for (int32_t i = 0; i < corners; ++i)
        add(cell.indices[i], weights[i]);
}
}

template<typename TransferFunction>
void Matrix3x4f::Transfer(TransferFunction& transfer)
{
    // Elements go row by row through Get, whatever the layout of m_Data: row 1, column 2 takes
    // name 6, e12.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            transfer.Transfer(Get(row, column), kMatrixNames[row * 4 + column]);
}

template<typename TransferFunction>
void Tetrahedron::Transfer(TransferFunction& transfer)
{
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(indices[i], kIndexNames[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(neighbors[i], kNeighborNames[i]);
    transfer.Transfer(matrix, "matrix");
}

ProbeSetTetrahedralization::ProbeSetTetrahedralization(MemLabelId label)
    : m_Tetrahedra(label)
    , m_HullRays(label)
{
}

template<typename TransferFunction>
void ProbeSetTetrahedralization::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
    transfer.Align();
    transfer.Transfer(m_HullRays, "m_HullRays");
    transfer.Align();
}

template<typename TransferFunction>
void ProbeSetIndex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Hash, "m_Hash");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
}

template<typename TransferFunction>
void LightProbeOcclusion::Transfer(TransferFunction& transfer)
{
    TransferStaticArray(transfer, m_ProbeOcclusionLightIndex, "m_ProbeOcclusionLightIndex");
    TransferStaticArray(transfer, m_Occlusion, "m_Occlusion");
    TransferStaticArray(transfer, m_OcclusionMaskChannel, "m_OcclusionMaskChannel");
}

LightProbeAssetData::LightProbeAssetData()
    : m_Tetrahedralization(kMemDynamicArray)
    , m_ProbeSets(kMemGI)
    , m_Positions(kMemGI)
    , m_NonTetrahedralizedProbeSetIndexMap(kMemGI)
{
}

template<typename TransferFunction>
void LightProbeAssetData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
    transfer.Transfer(m_ProbeSets, "m_ProbeSets");
    transfer.Align();
    transfer.Transfer(m_Positions, "m_Positions");
    transfer.Align();
    transfer.Transfer(m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap");
}

LightProbes::LightProbes(MemLabelId label)
    : NamedObject(label)
    , m_BakedCoefficients(kMemDynamicArray)
    , m_BakedLightOcclusion(kMemDynamicArray)
    , m_LookupTetrahedra(kMemDynamicArray)
{
}

template<typename TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
    transfer.Align();
    transfer.Transfer(m_BakedLightOcclusion, "m_BakedLightOcclusion");
    transfer.Align();
    // The lookup is not serialized, so a read has to derive it again, and before the callback
    // below, whose listeners may evaluate the probes.
    if constexpr (TransferFunction::IsReading())
        RebuildLookup();
    GlobalCallbacks::Get().lightProbesChanged.Invoke();
}

// Derives the walk's view of the mesh from m_Data. The lookup keeps raw pointers to the positions,
// the copied cells and this object, so it has to be rebuilt after a change that resizes or
// replaces those arrays.
void LightProbes::RebuildLookup()
{
    const dynamic_array<Tetrahedron>& cells = m_Data.m_Tetrahedralization.m_Tetrahedra;
    m_LookupTetrahedra.resize_uninitialized(cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
    {
        LightProbeTetrahedron& cell = m_LookupTetrahedra[i];
        for (int k = 0; k < 4; ++k)
        {
            cell.indices[k] = cells[i].indices[k];
            cell.neighbours[k] = cells[i].neighbors[k];
        }
        // Only the first nine floats are copied; the outer-cell callback goes back to the
        // serialized cell for the full matrix.
        std::copy(cells[i].matrix.m_Data, cells[i].matrix.m_Data + 9, cell.matrix.m_Data);
    }
    m_Lookup = LightProbeData();
    m_Lookup.positions = m_Data.m_Positions.data();
    m_Lookup.probeCount = m_Data.GetProbeCount();
    // A walk reads probe positions by the cells' indices: cells that point outside the probes
    // (or at hull rays that are missing) are not walked.
    const uint32_t count = m_Lookup.probeCount;
    const bool hullRays = m_Data.m_Tetrahedralization.m_HullRays.size() >= count;
    bool consistent = true;
    for (const Tetrahedron& cell : cells)
        for (int k = 0; k < 4 && consistent; ++k)
        {
            // A negative index is accepted only in the fourth place, where it marks an outer cell.
            // With 4 probes and enough hull rays {0, 1, 2, -1} passes, while {0, 1, 2, 4} and {0,
            // -1, 2, 3} fail.
            const bool outer = k == 3 && cell.indices[3] < 0;
            consistent = outer ? hullRays : cell.indices[k] >= 0 && uint32_t(cell.indices[k]) < count;
        }
    // One bad cell keeps the whole mesh out of the lookup, not just that cell.
    if (consistent)
    {
        m_Lookup.tetrahedra = m_LookupTetrahedra.data();
        m_Lookup.tetrahedronCount = int32_t(m_LookupTetrahedra.size());
    }
    m_Lookup.hullWeights = &LightProbes::ComputeOuterCellWeights;
    m_Lookup.hullData = this;
}

// Called through the lookup's hullWeights pointer, with hullData giving back the object. The cell
// number fits the serialized array too, because RebuildLookup copies the cells one to one.
void LightProbes::ComputeOuterCellWeights(const LightProbeData& data, int32_t tetrahedron, const Vector3f& position, float weights[4])
{
    const LightProbes& probes = *static_cast<const LightProbes*>(data.hullData);
    const Tetrahedron& cell = probes.m_Data.m_Tetrahedralization.m_Tetrahedra[tetrahedron];
    const Vector3f* positions = data.positions;
    GetOuterCellWeights(positions[cell.indices[0]],
                        positions[cell.indices[1]],
                        positions[cell.indices[2]],
                        probes.m_Data.m_Tetrahedralization.m_HullRays.data(),
                        position,
                        cell,
                        weights);
}

void LightProbes::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<LightProbes>(row, false));
}

LightProbes* GetLightProbes()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

void BuildProbeSetMap(const LightProbeAssetData& data, dynamic_array<ProbeSetMapEntry>& out)
{
    out.clear();
    for (const ProbeSetIndex& set : data.m_ProbeSets)
        out.push_back(ProbeSetMapEntry(set.m_Hash, set));
    // FindProbeSetOffset searches by this same order, first word and then second, so the two
    // comparisons must change together. Sets with equal hashes all stay, in no fixed order.
    std::sort(out.begin(), out.end(), [](const ProbeSetMapEntry& a, const ProbeSetMapEntry& b) {
        return a.first.u64[0] != b.first.u64[0] ? a.first.u64[0] < b.first.u64[0] : a.first.u64[1] < b.first.u64[1];
    });
}

int32_t FindProbeSetOffset(const dynamic_array<ProbeSetMapEntry>& map, const Hash128& hash)
{
    const ProbeSetMapEntry* found = std::lower_bound(map.begin(), map.end(), hash, [](const ProbeSetMapEntry& entry, const Hash128& key) {
        return entry.first.u64[0] != key.u64[0] ? entry.first.u64[0] < key.u64[0] : entry.first.u64[1] < key.u64[1];
    });
    // lower_bound stops at the first entry not below the key, which need not match: among (1, 3),
    // (1, 9) and (2, 1) a search for (1, 5) stops at (1, 9) and gives -1.
    return found != map.end() && found->first == hash ? found->second.m_Offset : -1;
}

// Keeps only the pointer, so the array must outlive its use here. Null counts as length 0 and is
// accepted only when there are no probes. On a length mismatch nothing changes and no callback
// fires.
bool SetRealtimeProbeCoefficients(LightProbes& probes, const dynamic_array<SphericalHarmonicsL2>* coefficients)
{
    const size_t length = coefficients != nullptr ? coefficients->size() : 0;
    if (length != probes.m_Data.GetProbeCount())
        return false;
    // Jobs in flight may still read the old array, so they finish before the pointer is replaced.
    CompleteAllGraphicsJobs();
    probes.m_RealtimeCoefficients = coefficients;
    GlobalCallbacks::Get().lightProbesChanged.Invoke();
    return true;
}

bool EvaluateLightProbeSH(const LightProbes& probes, const Vector3f& position, int32_t& hint, bool realtimeOnly, SphericalHarmonicsL2& out)
{
    out.SetZero();
    const LightProbeData& data = probes.GetLookupData();
    if (data.tetrahedronCount == 0)
        return false;
    const dynamic_array<SphericalHarmonicsL2>* realtime = probes.GetRealtimeCoefficients();
    const dynamic_array<SphericalHarmonicsL2>& baked = probes.m_BakedCoefficients;
    Interpolate(data, position, hint, [&](int32_t probe, float weight) {
        // Sizes are checked per probe, so a short array adds nothing for the probes it lacks.
        if (!realtimeOnly && size_t(probe) < baked.size())
            out.AddWeighted(baked[probe], weight);
        if (realtime != nullptr && size_t(probe) < realtime->size())
            out.AddWeighted((*realtime)[probe], weight);
    });
    return true;
}

void EvaluateLightProbeOcclusion(const LightProbes& probes, const Vector3f& position, int32_t& hint, float out[4])
{
    const LightProbeData& data = probes.GetLookupData();
    const dynamic_array<LightProbeOcclusion>& occlusion = probes.m_BakedLightOcclusion;
    // Occlusion is used only when it covers all probes, which lets the lambda below index it
    // without a check of its own; otherwise the four channels fall back to 1.
    if (data.tetrahedronCount == 0 || occlusion.size() < data.GetProbeCount())
    {
        out[0] = out[1] = out[2] = out[3] = 1.0f;
        return;
    }
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    Interpolate(data, position, hint, [&](int32_t probe, float weight) {
        for (int i = 0; i < 4; ++i)
            out[i] += occlusion[probe].m_Occlusion[i] * weight;
    });
}

namespace
{
// Adds to sh instead of overwriting it, and leaves it alone without a mesh. The local hint starts
// at -1, so calls share no search state.
void AddForwardProbeSH(void* userData, const Vector3f& position, SphericalHarmonicsL2& sh)
{
    int32_t hint = -1;
    SphericalHarmonicsL2 probe;
    if (EvaluateLightProbeSH(*static_cast<const LightProbes*>(userData), position, hint, false, probe))
        sh.Add(probe);
}

void GetForwardProbeOcclusion(void* userData, const Vector3f& position, float occlusion[4])
{
    int32_t hint = -1;
    EvaluateLightProbeOcclusion(*static_cast<const LightProbes*>(userData), position, hint, occlusion);
}

// The index is tested against the published records, not the registered volumes; a negative one
// gives false.
bool HasProxyVolumeData(void*, int32_t volume)
{
    const LightProbeProxyVolumeManager* manager = GetLightProbeProxyVolumeManager();
    return manager != nullptr && manager->AreVolumesSupported() && volume >= 0 && size_t(volume) < manager->GetRenderData().size();
}
}

// Without a usable mesh the result is a default ForwardLightProbes and occlusionAvailable is
// false. Otherwise it holds a raw pointer to the active object and must not be used after that
// object is gone.
ForwardLightProbes GetActiveForwardLightProbes(bool& occlusionAvailable)
{
    ForwardLightProbes probes;
    occlusionAvailable = false;
    LightProbes* active = GetLightProbes();
    if (active == nullptr || active->GetLookupData().tetrahedronCount == 0)
        return probes;
    probes.userData = active;
    probes.addProbeSH = &AddForwardProbeSH;
    probes.getOcclusion = &GetForwardProbeOcclusion;
    probes.hasProxyVolumeData = &HasProxyVolumeData;
    // The same size test as in EvaluateLightProbeOcclusion, so true means blended values there,
    // not the constant 1.
    occlusionAvailable = active->m_BakedLightOcclusion.size() >= active->m_Data.GetProbeCount();
    return probes;
}
