/*
 * Turns a polyline into a ribbon of vertex pairs. Build allocates one scratch block, has
 * PreparePoints move the points into build space and derive segment lengths, unit perpendiculars
 * and corner offsets, then walks the points once, setting the writer's colour and u before
 * EmitPoint adds the pairs of that point. EmitPoint picks a plain pair, a rounded corner or a cap,
 * and all of them end in StripWriter::Emit, which maps the vertex out of build space and moves the
 * cursor on. PreparePoints must finish before the walk starts, since a corner needs the segments
 * on both sides of its point.
 */
#pragma once
// The strip builder's steps over a math policy: the engine's builder runs them with four-wide
// vectors, estimated reciprocal roots and polynomial angles; the tests and the benchmark run the
// same steps with scalar library math as the reference the fast path is held to.
//
// A policy M provides: a four-float type V with Load, Store, Add, Sub, Dot (four components);
// Sqrt and InvSqrt of a non-negative float (0 gives 0); SinCos (angle, sine, cosine); Atan2;
// TransformPoint (the affine matrix applied to x, y, z, written to three floats) and
// TransformPoint4 (the full matrix applied to (x, y, z, 1), four floats).
#include <cmath>
#include <cstddef>
#include <cstring>
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"

namespace LineBuilderDetail
{
inline constexpr float kPi = 3.14159265358979f;
// Compared with squared lengths, so a segment shorter than 0.001 in build space counts as a
// repeated point.
inline constexpr float kDegenerate = 1e-6f;
inline constexpr float kTinySquared = 1e-30f;

// NaN-safe clamp into [0, 1] (NaN gives 0).
inline float Saturate(float x)
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

// A unit perpendicular whose y is zero gives an infinite quotient; the clamp keeps the line
// intersection in PreparePoints finite. NaN fails the first comparison and gives -100000.
inline float ClampSlope(float m)
{
    return m > -100000.0f ? (m < 100000.0f ? m : 100000.0f) : -100000.0f;
}

// Writes the vertices of one build: each pair shares the point's colour and u.
template<class M>
struct StripWriter
{
    uint8_t* cursor;
    // Borrowed from the matrix passed to the constructor, which must outlive the writer.
    const float* fromBuildSpace; // 16 floats, column-major
    bool lit;
    // The matrix's third column, taken once and shared by every lit vertex of the build; it is not
    // normalised here.
    float normal[3];
    ColorRGBA32 color;
    float u;

    StripWriter(uint8_t* out, const Matrix4x4f& from, bool withLighting)
        : cursor(out)
        , fromBuildSpace(from.m_Data)
        , lit(withLighting)
        , normal{from.m_Data[8], from.m_Data[9], from.m_Data[10]}
        , color(255, 255, 255, 255)
        , u(0.0f)
    {
    }

    // One vertex at build-space (x, y, z); t is the 2D tangent direction (lit only).
    void Emit(float x, float y, float z, float v, float tx, float ty)
    {
        float position[3];
        M::TransformPoint(fromBuildSpace, x, y, z, position);
        if (!lit)
        {
            LineVertex vertex;
            std::memcpy(vertex.position, position, sizeof(position));
            vertex.color = color;
            vertex.u = u;
            vertex.v = v;
            // The vertex is filled on the stack and copied as bytes, so the cursor needs no
            // particular alignment.
            std::memcpy(cursor, &vertex, sizeof(vertex));
            cursor += sizeof(vertex);
            return;
        }
        LineVertexLit vertex;
        std::memcpy(vertex.position, position, sizeof(position));
        std::memcpy(vertex.normal, normal, sizeof(normal));
        const float* m = fromBuildSpace;
        // The matrix applied to (ty, -tx, 0): a direction of (0, 1) gives the first column, (1, 0)
        // the negated second. Nothing is normalised, so the length follows that of (tx, ty).
        vertex.tangent[0] = m[0] * ty - m[4] * tx;
        vertex.tangent[1] = m[1] * ty - m[5] * tx;
        vertex.tangent[2] = m[2] * ty - m[6] * tx;
        vertex.tangent[3] = 1.0f;
        vertex.color = color;
        vertex.u = u;
        vertex.v = v;
        std::memcpy(cursor, &vertex, sizeof(vertex));
        cursor += sizeof(vertex);
    }
};

// The unit 2D vector across the line for direction d at point q; a zero result (a segment along
// the view direction) keeps the last good one, else the x axis.
template<class M>
void Perpendicular(const float q[4], const float d[4], int32_t alignment, float lastGood[2], bool& haveLastGood, float out[2])
{
    float px, py;
    if (alignment == kLineAlignmentFaceView)
    {
        // Components nearer to zero than 0.01 are pushed out to 0.01 with their sign kept, so a
        // point at the origin or on an axis still gives a usable cross product.
        float s[3];
        for (int c = 0; c < 3; ++c)
        {
            const float a = std::fabs(q[c]);
            s[c] = a < 0.01f ? std::copysign(0.01f, q[c]) : q[c];
        }
        // The x and y of the cross product of the point, seen as a vector from the build-space
        // origin, and the line direction.
        px = s[1] * d[2] - s[2] * d[1];
        py = s[2] * d[0] - s[0] * d[2];
    }
    else
    {
        px = d[1];
        py = -d[0];
    }
    const float lengthSquared = px * px + py * py;
    // Written as a negated test so that a NaN length takes the fallback too.
    if (!(lengthSquared > kTinySquared))
    {
        out[0] = haveLastGood ? lastGood[0] : 1.0f;
        out[1] = haveLastGood ? lastGood[1] : 0.0f;
        return;
    }
    const float inverse = M::InvSqrt(lengthSquared);
    out[0] = px * inverse;
    out[1] = py * inverse;
    lastGood[0] = out[0];
    lastGood[1] = out[1];
    haveLastGood = true;
}

// Normalises (x, y) into out when its squared length exceeds 1e-30; else out stays.
template<class M>
void NormalizeInto(float x, float y, float out[2])
{
    const float lengthSquared = x * x + y * y;
    if (lengthSquared > kTinySquared)
    {
        const float inverse = M::InvSqrt(lengthSquared);
        out[0] = x * inverse;
        out[1] = y * inverse;
    }
}

// Fills the scratch arrays and returns the total length in all four components. Entry j of the
// perpendiculars and width ratios describes the segment from point j - 1 to point j, with entry 0
// starting from segment 1; corner[i] belongs to point i + 1.
template<class M>
Vector4f PreparePoints(LineBuildScratch& s, const Matrix4x4f& toBuildSpace, const Vector3f* positions, float w)
{
    typedef typename M::V V;
    const int32_t n = int32_t(s.count);
    const bool loop = s.loop;
    // With 5 positions in a loop, n is 7 and r is 4: positions 0 to 3 fill slots 1 to 4, slot 0
    // copies slot 4, and slots 5 and 6 copy slots 1 and 2. The last position is not read, because
    // slot 5 closes the loop. The padding gives the seam point a neighbour on both sides.
    const int32_t r = loop ? n - 3 : n;
    const int32_t shift = loop ? 1 : 0;
    for (int32_t k = 0; k < r; ++k)
        M::TransformPoint4(toBuildSpace.m_Data, positions[k].x, positions[k].y, positions[k].z, s.points[k + shift]);
    if (loop)
    {
        std::memcpy(s.points[0], s.points[r], sizeof(s.points[0]));
        std::memcpy(s.points[r + 1], s.points[1], sizeof(s.points[0]));
        std::memcpy(s.points[r + 2], s.points[2], sizeof(s.points[0]));
    }

    float total = 0.0f;
    float lastDirection[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float lastPerpendicular[2] = {1.0f, 0.0f};
    bool havePerpendicular = false;
    for (int32_t j = 0; j < n; ++j)
    {
        const int32_t k = j > 1 ? j : 1;
        const V d = M::Sub(M::Load(s.points[k - 1]), M::Load(s.points[k]));
        const float dd = M::Dot(d, d);
        const float len = M::Sqrt(dd);
        // In the loop of 7 slots j counts from 2 to 5, which is each of the four sides once; the
        // segments 0-1 and 5-6 repeat sides already covered.
        const bool counts = loop ? (j >= 2 && j <= n - 2) : j >= 1;
        s.segmentLength[j] = counts ? len : 0.0f;
        if (counts)
            total += len;
        float dv[4];
        M::Store(dv, d);
        s.widthRatio[j] = M::Sqrt(dv[0] * dv[0] + dv[1] * dv[1]) / (2.0f * w);

        // Repeated points take the next segment's direction, else the last good one.
        float direction[4];
        if (dd < kDegenerate)
        {
            V d2 = d;
            // The last point has no next segment, so d2 stays degenerate there and the last good
            // direction is used.
            if (k < n - 1)
                d2 = M::Sub(M::Load(s.points[k]), M::Load(s.points[k + 1]));
            if (M::Dot(d2, d2) < kDegenerate)
                std::memcpy(direction, lastDirection, sizeof(direction));
            else
            {
                M::Store(direction, d2);
                std::memcpy(lastDirection, direction, sizeof(direction));
            }
        }
        else
        {
            std::memcpy(direction, dv, sizeof(direction));
            std::memcpy(lastDirection, direction, sizeof(direction));
        }
        Perpendicular<M>(s.points[j], direction, s.alignment, lastPerpendicular, havePerpendicular, s.perpendicular[j]);

        // A segment shorter than the width blends its end perpendiculars toward their average.
        if (j >= 1 && len < 2.0f * w && !(loop && j >= n - 2))
        {
            float* p0 = s.perpendicular[j - 1];
            float* p1 = s.perpendicular[j];
            const float ax = (p0[0] + p1[0]) * 0.5f, ay = (p0[1] + p1[1]) * 0.5f;
            // The weight falls from 1 at a ratio of 1 to 0 at a ratio of 0.5: a ratio of 0.75
            // keeps half of each vector's distance from the average, and 0.5 or less makes both
            // ends equal.
            const float f = 2.0f * std::fmax(s.widthRatio[j] - 0.5f, 0.0f);
            const float b0x = ax + f * (p0[0] - ax), b0y = ay + f * (p0[1] - ay);
            const float b1x = ax + f * (p1[0] - ax), b1y = ay + f * (p1[1] - ay);
            // Both blends are computed before either store, because p0 and p1 feed both. If a
            // blend cancels to zero, the old perpendicular stays.
            NormalizeInto<M>(b0x, b0y, p0);
            NormalizeInto<M>(b1x, b1y, p1);
        }
    }

    // Finds each inner point's corner offset in half widths by intersecting the two edge lines
    // through -e1 and -e2, each running along its own segment. For e1 = (0, 1) and e2 = (1, 0)
    // they meet close to (-1, -1).
    for (int32_t i = 0; i + 2 < n; ++i)
    {
        const float* e1 = s.perpendicular[i + 1];
        const float* e2 = s.perpendicular[i + 2];
        const float m1 = ClampSlope(-e1[0] / e1[1]);
        const float m2 = ClampSlope(-e2[0] / e2[1]);
        float cx = -e1[0], cy = -e1[1];
        // Edge lines of nearly equal slope have no stable intersection, so the plain offset -e1
        // stands.
        if (!(std::fabs(m1 - m2) < 1e-5f))
        {
            const float c1 = -e1[1] - m1 * -e1[0];
            const float c2 = -e2[1] - m2 * -e2[0];
            const float x = (c2 - c1) / (m1 - m2);
            const float y = c1 + m1 * x;
            const float dx = e2[0] - e1[0], dy = e2[1] - e1[1];
            const float sx = e1[0] + e2[0], sy = e1[1] + e2[1];
            // Blends from -e1 to the intersection. The weight drops to 0 as the perpendiculars
            // become equal or opposite, and is full once both squared distances reach 0.02, which
            // avoids a jump near the parallel case.
            const float f = std::fmin(Saturate(50.0f * (dx * dx + dy * dy)), Saturate(50.0f * (sx * sx + sy * sy)));
            cx = (e1[0] + x) * f - e1[0];
            cy = (e1[1] + y) * f - e1[1];
        }
        // The offset may reach 1 to 3 half widths depending on the width ratio, so a sharp bend
        // cannot throw a long spike.
        const float limit = std::fmax(3.0f * Saturate(s.widthRatio[i]), 1.0f);
        const float cc = cx * cx + cy * cy;
        if (cc > limit * limit)
        {
            const float scale = limit * M::InvSqrt(cc);
            cx *= scale;
            cy *= scale;
        }
        s.corner[i][0] = cx;
        s.corner[i][1] = cy;
    }

    // Build divides by this total, so points that all coincide must not make it zero.
    total = std::fmax(total, 1e-6f);
    return Vector4f(total, total, total, total);
}

inline void Rotate(const float v[2], float c, float s, float out[2])
{
    out[0] = v[0] * c - v[1] * s;
    out[1] = v[0] * s + v[1] * c;
}

// Emits caps + 2 pairs, each joining the centre to a rim point, while the rim sweeps half a turn
// from dir to -dir. One cap vertex gives the angles 0, 90 and 180 degrees.
template<class M>
void EmitCap(StripWriter<M>& writer, const LineBuildScratch& s, const float p[4], const float dir[2], float h, bool start)
{
    // The sweep direction and the order inside each pair switch together, so the triangles keep
    // the same winding either way.
    const bool flip = p[2] <= 0.0f ? !start : start;
    const int32_t caps = s.capVertexCount;
    const float step = (flip ? -kPi : kPi) / float(caps + 1);
    for (int32_t k = 0; k <= caps + 1; ++k)
    {
        float c, sn, rim[2];
        M::SinCos(step * float(k), sn, c);
        Rotate(dir, c, sn, rim);
        const float rx = p[0] + h * rim[0], ry = p[1] + h * rim[1];
        const float v = float(k) / float(caps + 1);
        if (flip)
        {
            writer.Emit(p[0], p[1], p[2], 0.5f, dir[0], dir[1]);
            writer.Emit(rx, ry, p[2], v, dir[0], dir[1]);
        }
        else
        {
            writer.Emit(rx, ry, p[2], v, dir[0], dir[1]);
            writer.Emit(p[0], p[1], p[2], 0.5f, dir[0], dir[1]);
        }
    }
}

// Fans the outer edge around the inner corner point in cornerVertexCount steps. Needs at least one
// corner vertex and a point with a segment on each side, as it reads corner[i - 1] and
// perpendicular[i + 1].
template<class M>
void EmitRoundCorner(StripWriter<M>& writer, const LineBuildScratch& s, int32_t i, float h)
{
    const float* p = s.points[i];
    const float* e1 = s.perpendicular[i];
    const float* e2 = s.perpendicular[i + 1];
    float d = M::Atan2(e2[1], e2[0]) - M::Atan2(e1[1], e1[0]);
    // Brings the turn into the half-circle range: from 170 to -170 degrees the difference is -340,
    // which becomes 20.
    if (d < -kPi)
        d += 2.0f * kPi;
    if (d > kPi)
        d -= 2.0f * kPi;
    const float side = (p[2] > 0.0f ? 1.0f : -1.0f) * (std::signbit(d) ? -1.0f : 1.0f);
    const float* c = s.corner[i - 1];
    const float pivotX = p[0] + side * h * c[0], pivotY = p[1] + side * h * c[1];
    const int32_t corners = s.cornerVertexCount;
    const float step = d / float(corners);
    const bool single = s.loop && i == 1;
    // The first point of a loop emits just the fan's final pair; the closing copy of that point at
    // the end of the walk emits the whole fan, so the strip meets itself.
    for (int32_t k = single ? corners : 0; k <= corners; ++k)
    {
        const float angle = single ? d : step * float(k);
        float cs, sn, r[2];
        M::SinCos(angle, sn, cs);
        Rotate(e1, cs, sn, r);
        const float ox = pivotX + 2.0f * h * side * r[0], oy = pivotY + 2.0f * h * side * r[1];
        if (side < 0.0f)
        {
            writer.Emit(ox, oy, p[2], 1.0f, pivotX - ox, pivotY - oy);
            writer.Emit(pivotX, pivotY, p[2], 0.0f, pivotX - ox, pivotY - oy);
        }
        else
        {
            writer.Emit(pivotX, pivotY, p[2], 1.0f, ox - pivotX, oy - pivotY);
            writer.Emit(ox, oy, p[2], 0.0f, ox - pivotX, oy - pivotY);
        }
    }
}

// A loop is walked from slot 1 to n - 2, so it takes the inner branch throughout and gets no caps.
template<class M>
void EmitPoint(StripWriter<M>& writer, const LineBuildScratch& s, int32_t i, float h)
{
    const int32_t n = int32_t(s.count);
    const float* p = s.points[i];
    if (i > 0 && i < n - 1)
    {
        if (s.cornerVertexCount >= 1)
        {
            EmitRoundCorner(writer, s, i, h);
            return;
        }
        const float* c = s.corner[i - 1];
        const float* t = s.perpendicular[i + 1];
        writer.Emit(p[0] + h * c[0], p[1] + h * c[1], p[2], 1.0f, t[0], t[1]);
        writer.Emit(p[0] - h * c[0], p[1] - h * c[1], p[2], 0.0f, t[0], t[1]);
        return;
    }
    const float* dir = s.perpendicular[i + 1 < n - 1 ? i + 1 : n - 1];
    // The start cap goes before the end point's own pair and the final cap after it, which keeps
    // the strip in order along the line.
    if (s.capVertexCount >= 1 && i == 0)
        EmitCap(writer, s, p, dir, h, true);
    writer.Emit(p[0] - h * dir[0], p[1] - h * dir[1], p[2], 1.0f, dir[0], dir[1]);
    writer.Emit(p[0] + h * dir[0], p[1] + h * dir[1], p[2], 0.0f, dir[0], dir[1]);
    if (s.capVertexCount >= 1 && i == n - 1)
        EmitCap(writer, s, p, dir, h, false);
}

// Appends the strip at out, for which the caller must have reserved the full size. An open line of
// 3 points with 2 corner vertices and 1 cap vertex takes 4 + 3 + 4 = 11 pairs, or 22 vertices. An
// open line of fewer than two points writes nothing and leaves out as it was.
template<class M>
void Build(uint8_t*& out, const LineParameters& parameters, const Matrix4x4f& toBuildSpace, const Matrix4x4f& fromBuildSpace,
           const Vector3f* positions, const float* widthFactors, int32_t count, bool loop, float depthBias)
{
    const int32_t n = loop ? count + 2 : count;
    if (n < 2)
        return;
    LineBuildScratch* s = nullptr;
    BatchAllocator batch;
    const int32_t root = batch.AllocateRoot(s);
    batch.AllocateField<float[4]>(root, offsetof(LineBuildScratch, points), size_t(n), 16);
    batch.AllocateField<float>(root, offsetof(LineBuildScratch, segmentLength), size_t(n));
    batch.AllocateField<float>(root, offsetof(LineBuildScratch, widthRatio), size_t(n));
    batch.AllocateField<float[2]>(root, offsetof(LineBuildScratch, perpendicular), size_t(n));
    // Two points have no corner; one entry is still requested so that the field is never empty.
    batch.AllocateField<float[2]>(root, offsetof(LineBuildScratch, corner), size_t(n > 2 ? n - 2 : 1));
    batch.Commit(kMemTempAlloc);
    s->cornerVertexCount = parameters.numCornerVertices;
    s->capVertexCount = parameters.numCapVertices;
    s->count = n;
    s->alignment = parameters.alignment;
    s->loop = loop;

    const float w = parameters.widthMultiplier;
    const float total = PreparePoints<M>(*s, toBuildSpace, positions, w).x;
    const bool perSegment = parameters.textureMode == kLineTextureSpreadPerSegment || parameters.textureMode == kLineTextureTilePerSegment;
    // Tiling per segment makes u equal the point index: 3 open points give t of 0, 0.5 and 1,
    // times 2. Tiling by distance makes u the build-space distance travelled.
    const float length = perSegment ? float(n - 1) : total;
    const bool tiled = parameters.textureMode == kLineTextureTileByDistance || parameters.textureMode == kLineTextureTilePerSegment;
    const float uScale = tiled ? length : 1.0f;

    StripWriter<M> writer(out, fromBuildSpace, parameters.generateLightingData);
    AnimationCurve::Cache cache;
    const int32_t first = loop ? 1 : 0;
    const int32_t last = loop ? n - 2 : count - 1;
    const int32_t pointCount = loop ? count - 1 : count;
    float accumulated = 0.0f;
    for (int32_t i = first; i <= last; ++i)
    {
        float t;
        if (perSegment)
            t = float(i) / float(n - 1);
        else
        {
            accumulated += s->segmentLength[i];
            t = accumulated / total;
        }
        // Rounding can carry t slightly past 1, so colour and width use the clamped value while u
        // keeps the raw one.
        const float tc = Saturate(t);
        writer.u = uScale * t;
        writer.color = LineBuilder::GradientColor32(parameters.colorGradient, tc);
        // The modulo gives the closing point of a loop the first point's factor, so the width
        // matches at the seam.
        const float factor = widthFactors != nullptr ? widthFactors[(i - first) % pointCount] : 1.0f;
        const float width = parameters.widthCurve.Evaluate(tc, &cache) * w * factor;
        // Shifts z only after the lengths, perpendiculars and corners are done, so the bias does
        // not alter them; EmitPoint must see the shifted value.
        s->points[i][2] += width * depthBias;
        EmitPoint(writer, *s, i, width * 0.5f);
    }
    // Hands back the position after the last vertex, where a further strip can be appended.
    out = writer.cursor;
    VZ_FREE(kMemTempAlloc, s);
}
}
