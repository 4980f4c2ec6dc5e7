/*
 * Finds the light-probe tetrahedron around a point by stepping between neighbours, steered by the
 * point's barycentric weights. LightProbeContext first checks that there is something to search,
 * then runs the walk and records the result. The caller's hint carries the tetrahedron found into
 * the next query, so a slowly moving point starts close to its goal.
 */
#include "Runtime/Camera/LightProbeLookup.h"

namespace
{
void ComputeWeights(const LightProbeData& data, int32_t index, const Vector3f& position, float weights[4])
{
    const LightProbeTetrahedron& tetrahedron = data.tetrahedra[index];
    if (tetrahedron.indices[3] < 0)
    {
        if (data.hullWeights != nullptr)
            data.hullWeights(data, index, position, weights);
        else
            weights[0] = weights[1] = weights[2] = weights[3] = 0.0f;
        return;
    }
    // The four weights sum to 1, so the last is what the other three leave. A weight below 0 puts
    // the point beyond the face opposite that vertex.
    const Vector3f b = tetrahedron.matrix.MultiplyVector3(position - data.positions[tetrahedron.indices[3]]);
    weights[0] = b.x;
    weights[1] = b.y;
    weights[2] = b.z;
    weights[3] = 1.0f - b.x - b.y - b.z;
}

// The neighbour opposite the smallest weight; ties go to the later vertex.
int32_t NeighbourToward(const float w[4])
{
    if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
        return 0;
    if (w[1] < w[2] && w[1] < w[3])
        return 1;
    return w[2] < w[3] ? 2 : 3;
}
}

void FindLightProbeTetrahedron(const LightProbeData& data, const Vector3f& position, int32_t& tetrahedron, float weights[4])
{
    int32_t current = tetrahedron;
    if (current < 0 || current >= data.tetrahedronCount)
        current = 0;
    int32_t previous = -1, beforePrevious = -1;
    for (int32_t step = 0; step < data.tetrahedronCount; ++step)
    {
        ComputeWeights(data, current, position, weights);
        if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
            break;
        // A walk A, B, A stops here on its third step instead of swinging between two cells up to
        // the step limit. The weights just computed are already those of A.
        if (current == beforePrevious)
            break;
        const int32_t next = data.tetrahedra[current].neighbours[NeighbourToward(weights)];
        if (next < 0 || next >= data.tetrahedronCount)
            break;
        beforePrevious = previous;
        previous = current;
        current = next;
    }
    tetrahedron = current;
}

void LightProbeContext::GetInterpolatedProbe(const Vector3f& position, int32_t& hint, LightProbeSample& sample) const
{
    if (data == nullptr || data->GetProbeCount() == 0 || data->tetrahedronCount == 0)
    {
        sample = LightProbeSample();
        return;
    }
    FindLightProbeTetrahedron(*data, position, hint, sample.weights);
    sample.tetrahedron = hint;
    sample.valid = true;
}
