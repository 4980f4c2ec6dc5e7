#pragma once
// The light-probe set as culling and render nodes read it: tetrahedra over the probe positions,
// the walk that finds the tetrahedron holding a point, and the context render nodes interpolate
// through. The probe data itself is owned by the light-probe code; these only read it.
#include <cstdint>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector3.h"

struct LightProbeTetrahedron
{
    // A fourth index below 0 marks a hull tetrahedron (an open cell outside the probe set).
    int32_t indices[4];
    int32_t neighbours[4];
    // Barycentric coordinates b0..b2 of p are matrix · (p - position of indices[3]).
    Matrix3x3f matrix;
};

struct LightProbeData
{
    // The weights of p in a hull tetrahedron, from the hull data of the probe code.
    typedef void (*HullWeightsFunction)(const LightProbeData& data, int32_t tetrahedron, const Vector3f& position, float weights[4]);

    const LightProbeTetrahedron* tetrahedra = nullptr;
    int32_t tetrahedronCount = 0;
    const Vector3f* positions = nullptr;
    uint32_t probeCount = 0;
    HullWeightsFunction hullWeights = nullptr;
    // What the hull function reads besides this record (the owner of the probes), or null.
    const void* hullData = nullptr;

    // Non-zero means light probes are present.
    uint32_t GetProbeCount() const { return probeCount; }
};

// Walks from tetrahedron (0 when it is out of range) towards the position, at most one step per
// tetrahedron, stopping where every weight is at least 0 or where the walk returns to the
// tetrahedron of two steps before. The last tetrahedron and its weights are written back. Without
// a hull function a hull tetrahedron stops the walk with zero weights.
void FindLightProbeTetrahedron(const LightProbeData& data, const Vector3f& position, int32_t& tetrahedron, float weights[4]);

// What a render node records of the probes around it.
struct LightProbeSample
{
    float weights[4] = {0, 0, 0, 0};
    int32_t tetrahedron = -1;
    bool valid = false;
};

// The scene's probes as render-node filling reads them; no data means no probes.
struct LightProbeContext
{
    const LightProbeData* data = nullptr;

    // Without probes: tetrahedron -1, not valid. Otherwise the walk from the hint; the hint
    // becomes the tetrahedron found.
    void GetInterpolatedProbe(const Vector3f& position, int32_t& hint, LightProbeSample& sample) const;
};
