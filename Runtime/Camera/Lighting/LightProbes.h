#pragma once
// The light probes asset of a scene: probe positions, the tetrahedra through which lighting is
// interpolated between probes (inner cells of the probes' hull and open outer cells on its
// triangles), one spherical-harmonics record of baked lighting and the shadow-mask occlusion per
// probe, and the probe sets the realtime GI keys by hash. Realtime GI may hand the asset its live
// coefficients. Every transfer raises the light-probes callback list. Main thread.
#include <cstdint>
#include <utility>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Camera/LightProbeLookup.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

// Twelve floats, row r and column c at r + 3c: a 3x3 block followed by a fourth column.
struct Matrix3x4f
{
    static constexpr const char* kSerializedTypeName = "Matrix3x4f";
    float m_Data[12] = {};

    float& Get(int row, int column) { return m_Data[row + 3 * column]; }
    float Get(int row, int column) const { return m_Data[row + 3 * column]; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A cell of the probes' tetrahedral mesh. A negative fourth index marks an outer cell on a hull
// triangle: -1 solves a cubic for its extrusion, any other negative value a quadratic.
struct Tetrahedron
{
    static constexpr const char* kSerializedTypeName = "Tetrahedron";
    int32_t indices[4] = {-1, -1, -1, -1};
    int32_t neighbors[4] = {-1, -1, -1, -1};
    Matrix3x4f matrix;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ProbeSetTetrahedralization
{
    static constexpr const char* kSerializedTypeName = "ProbeSetTetrahedralization";
    explicit ProbeSetTetrahedralization(MemLabelId label);
    dynamic_array<Tetrahedron> m_Tetrahedra;
    // One outward ray per probe.
    dynamic_array<Vector3f> m_HullRays;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ProbeSetIndex
{
    static constexpr const char* kSerializedTypeName = "ProbeSetIndex";
    Hash128 m_Hash;
    int32_t m_Offset = 0;
    int32_t m_Size = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A map from hash to index kept as its pairs in stored order (stored as a "map").
struct ProbeSetHashIndexMap
{
    explicit ProbeSetHashIndexMap(MemLabelId label)
        : pairs(label)
    {
    }
    dynamic_array<std::pair<Hash128, int32_t>> pairs;
};

// The occlusion of up to four shadow-mask lights at one probe.
struct LightProbeOcclusion
{
    static constexpr const char* kSerializedTypeName = "LightProbeOcclusion";
    int32_t m_ProbeOcclusionLightIndex[4] = {-1, -1, -1, -1};
    float m_Occlusion[4] = {1, 1, 1, 1};
    int8_t m_OcclusionMaskChannel[4] = {-1, -1, -1, -1};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LightProbeAssetData
{
    static constexpr const char* kSerializedTypeName = "LightProbeData";
    LightProbeAssetData();
    ProbeSetTetrahedralization m_Tetrahedralization;
    dynamic_array<ProbeSetIndex> m_ProbeSets;
    dynamic_array<Vector3f> m_Positions;
    ProbeSetHashIndexMap m_NonTetrahedralizedProbeSetIndexMap;

    uint32_t GetProbeCount() const { return uint32_t(m_Positions.size()); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class LightProbes : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(LightProbes, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit LightProbes(MemLabelId label);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The stored data; after changing it by hand, RebuildLookup makes the walk see it.
    LightProbeAssetData m_Data;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients;
    dynamic_array<LightProbeOcclusion> m_BakedLightOcclusion;

    // The walk's view of the probes: positions, tetrahedra and the outer-cell weights.
    const LightProbeData& GetLookupData() const { return m_Lookup; }
    void RebuildLookup();
    // The realtime GI's live coefficients, or null.
    const dynamic_array<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

    // The weights of p in outer cell `tetrahedron` of the data's owner (a LightProbes).
    static void ComputeOuterCellWeights(const LightProbeData& data, int32_t tetrahedron, const Vector3f& position, float weights[4]);

private:
    friend bool SetRealtimeProbeCoefficients(LightProbes& probes, const dynamic_array<SphericalHarmonicsL2>* coefficients);

    const dynamic_array<SphericalHarmonicsL2>* m_RealtimeCoefficients = nullptr;
    dynamic_array<LightProbeTetrahedron> m_LookupTetrahedra;
    LightProbeData m_Lookup;
};

// The light probes of the active lightmap settings, or null.
LightProbes* GetLightProbes();

typedef std::pair<Hash128, ProbeSetIndex> ProbeSetMapEntry;
// One entry per probe set, sorted by hash (its two 64-bit words, the first first).
void BuildProbeSetMap(const LightProbeAssetData& data, dynamic_array<ProbeSetMapEntry>& out);
// The offset of a set with the hash in the sorted map, -1 when there is none.
int32_t FindProbeSetOffset(const dynamic_array<ProbeSetMapEntry>& map, const Hash128& hash);
// Accepted only when the array's length is the probe count (null only with no probes): graphics
// jobs are completed, the pointer kept and the light-probes callbacks raised. False otherwise,
// and nothing changes.
bool SetRealtimeProbeCoefficients(LightProbes& probes, const dynamic_array<SphericalHarmonicsL2>* coefficients);

// The combined (baked plus realtime when present) or the realtime-only SH at a position,
// interpolated over the tetrahedron the walk finds from hint (updated); false without tetrahedra.
bool EvaluateLightProbeSH(const LightProbes& probes, const Vector3f& position, int32_t& hint, bool realtimeOnly, SphericalHarmonicsL2& out);
// The four occlusion values at a position, (1, 1, 1, 1) without occlusion data.
void EvaluateLightProbeOcclusion(const LightProbes& probes, const Vector3f& position, int32_t& hint, float out[4]);

struct ForwardLightProbes;
// Where the forward lights take the light-probe SH, occlusion and proxy-volume presence of the
// active lightmap settings' probes; no functions without probe tetrahedra. occlusionAvailable
// tells whether the probes carry occlusion data.
ForwardLightProbes GetActiveForwardLightProbes(bool& occlusionAvailable);
