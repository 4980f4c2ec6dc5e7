// Fuzz target of the light probes asset's stored form (tetrahedra, hull rays, probe sets,
// positions, the hash map, baked coefficients and occlusion): the input is a stored asset read by
// the binary reader from one allocation of exactly its bytes. What was read is walked as
// rendering and realtime GI walk a loaded asset (the tetrahedron walk with inner and outer cells
// at a few points, the SH and occlusion interpolation, the probe-set map), so that cells pointing
// outside the probes are caught; it must then write and read back to the same bytes.
#include <cstdint>
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void Walk(LightProbes& probes)
{
    const Vector3f points[] = {Vector3f(0, 0, 0), Vector3f(1, -2, 3), Vector3f(-100, 50, 7), Vector3f(1e6f, 0, -1e6f)};
    const dynamic_array<Vector3f>& positions = probes.m_Data.m_Positions;
    int32_t hint = 0;
    for (size_t i = 0; i < sizeof(points) / sizeof(points[0]) + positions.size() && i < 64; ++i)
    {
        const Vector3f point = i < 4 ? points[i] : positions[i - 4];
        SphericalHarmonicsL2 sh;
        float occlusion[4];
        EvaluateLightProbeSH(probes, point, hint, false, sh);
        EvaluateLightProbeSH(probes, point, hint, true, sh);
        EvaluateLightProbeOcclusion(probes, point, hint, occlusion);
        VZ_FUZZ_CHECK(probes.GetLookupData().tetrahedronCount == 0 || (hint >= 0 && hint < probes.GetLookupData().tetrahedronCount));
    }
    dynamic_array<ProbeSetMapEntry> map(kMemTempAlloc);
    BuildProbeSetMap(probes.m_Data, map);
    // A listed hash is found, with the offset of one of the sets that carry it.
    for (const ProbeSetIndex& set : probes.m_Data.m_ProbeSets)
    {
        const int32_t offset = FindProbeSetOffset(map, set.m_Hash);
        bool carried = false;
        for (const ProbeSetIndex& other : probes.m_Data.m_ProbeSets)
            carried = carried || (other.m_Hash == set.m_Hash && other.m_Offset == offset);
        VZ_FUZZ_CHECK(carried);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::CheckStoredForm<LightProbes>(data, size, Walk);
    return 0;
}
