// Writes the seed corpus of the light probes reader's fuzz target: an empty asset, and one
// tetrahedron with an outer cell, a probe set, a hash map entry, coefficients and occlusion.
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::SetUp();
    fuzz_support::TemporaryObject<LightProbes> empty(VZ_NEW(LightProbes, kMemTempAlloc)(kMemTempAlloc));
    fuzz_support::TemporaryObject<LightProbes> probes(VZ_NEW(LightProbes, kMemTempAlloc)(kMemTempAlloc));
    LightProbeAssetData& data = probes->m_Data;
    // The four lists grow in step, so index i means the same probe in each of them; only the first
    // probe, at x = 1, gets a non-zero first coefficient.
    for (const Vector3f& p : {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)})
    {
        data.m_Positions.push_back(p);
        data.m_Tetrahedralization.m_HullRays.push_back(Vector3f(0, 0, -1));
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        sh.sh[0] = p.x;
        probes->m_BakedCoefficients.push_back(sh);
        probes->m_BakedLightOcclusion.push_back(LightProbeOcclusion());
    }
    Tetrahedron inner;
    Tetrahedron outer;
    // The inner cell joins probes 0 to 3; the outer one keeps the face 0, 1, 2 and has -1 in place
    // of a fourth corner.
    for (int i = 0; i < 4; ++i)
    {
        inner.indices[i] = i;
        outer.indices[i] = i < 3 ? i : -1;
    }
    // Neighbours are indices into the tetrahedron list, so inner must be pushed first (index 0)
    // and outer second (index 1).
    inner.neighbors[3] = 1;
    outer.neighbors[3] = 0;
    // With the last probe at the origin and the others one unit along the axes, the edge matrix
    // and its inverse are both the identity.
    for (int i = 0; i < 3; ++i)
        inner.matrix.Get(i, i) = 1.0f;
    outer.matrix.Get(2, 3) = -1.0f;
    data.m_Tetrahedralization.m_Tetrahedra.push_back(inner);
    data.m_Tetrahedralization.m_Tetrahedra.push_back(outer);
    data.m_ProbeSets.push_back(ProbeSetIndex{Hash128(1, 2), 0, 4});
    data.m_NonTetrahedralizedProbeSetIndexMap.pairs.push_back(std::make_pair(Hash128(3, 4), 0));
    // A failed first write skips the second, and either failure ends in exit code 1.
    const bool written = fuzz_support::WriteSeed(argv[1], "empty", fuzz_support::WriteStored(*empty)) &&
                         fuzz_support::WriteSeed(argv[1], "tetrahedra", fuzz_support::WriteStored(*probes));
    return written ? 0 : 1;
}
