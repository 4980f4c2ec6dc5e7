#pragma once
// The strip builder of lines and trails: a list of points and a LineParameters block become one
// camera-facing (or transform-facing) triangle strip, two vertices per emitted pair, with mitred
// or round corners and optional round caps. Points are taken into a build space (view space for
// lines facing the view), widened across the line there, and written back through the inverse.
// Builds run on job threads, one per renderer; they only read the parameters and the points.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Gradient;
class LineParameters;

// Position, colour, u, v.
struct LineVertex
{
    float position[3];
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LineVertex) == 24, "a line vertex is 24 bytes");

// Position, normal, tangent (w 1), colour, u, v.
struct LineVertexLit
{
    float position[3];
    float normal[3];
    float tangent[4];
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LineVertexLit) == 52, "a lit line vertex is 52 bytes");

// One build's working arrays, for a working count of points.
struct LineBuildScratch
{
    float (*points)[4] = nullptr; // build-space points, 16-byte aligned
    float* segmentLength = nullptr;
    float* widthRatio = nullptr;
    float (*perpendicular)[2] = nullptr;
    float (*corner)[2] = nullptr; // count - 2 entries
    int32_t cornerVertexCount = 0;
    int32_t capVertexCount = 0;
    int64_t count = 0;
    int32_t alignment = 0;
    bool loop = false;
};

namespace LineBuilder
{
// Vertices one build writes: an open line of count points, or a loop of n points given as
// count = n + 1.
size_t GetVertexCount(int32_t count, bool loop, int32_t cornerVertices, int32_t capVertices);

// Writes the strip at out and advances it. positions holds count points (count - 1 for a loop);
// widthFactors is one factor per point, or null for 1 everywhere; depthBias moves every point's
// build-space z by its width times the bias.
void Build(uint8_t*& out, const LineParameters& parameters, const Matrix4x4f& toBuildSpace, const Matrix4x4f& fromBuildSpace,
           const Vector3f* positions, const float* widthFactors, int32_t count, bool loop, float depthBias);

// Fills the scratch arrays (sized for its count, with its loop and alignment set) from the
// positions and returns the total length in every component.
Vector4f PreparePoints(LineBuildScratch& scratch, const Matrix4x4f& toBuildSpace, const Vector3f* positions, float widthMultiplier);

// One vertex of each format; the cursor advances by 24 or 52 bytes. direction is the 2D
// build-space vector the tangent follows.
void WriteVertex(uint8_t*& cursor, const Matrix4x4f& fromBuildSpace, const Vector3f& point, ColorRGBA32 color, float u, float v);
void WriteVertexLit(uint8_t*& cursor, const Matrix4x4f& fromBuildSpace, const Vector3f& point, ColorRGBA32 color, float u, const float direction[2],
                    float v);

// The gradient's colour at t as bytes (blend or fixed by the gradient's mode).
ColorRGBA32 GradientColor32(const Gradient& gradient, float t);
}
