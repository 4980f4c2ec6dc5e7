/*
 * Turns ribbon members or per-particle position histories into triangle-strip vertices inside a
 * range supplied by the caller. BuildTrailGeometry carves its working arrays from one temporary
 * block, fills a TrailContext and passes it to BuildRibbons or BuildParticleTrails, which collect
 * one polyline at a time. WritePolyline prepares the points in camera space, evaluates width and
 * colour per point and emits them through WritePoint. The polylines share one write cursor, and
 * the room for a whole polyline is checked before its first vertex, so a strip is written
 * completely or left out.
 */
#include "Modules/ParticleSystem/ParticleSystemTrailWriter.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemVertexRecords.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/LineBuilder.h"

namespace
{
// Added to a particle's seed, each offset yields a separate but repeatable random value. The
// unsigned addition may wrap, which is well defined.
constexpr uint32_t kWidthRandomOffset = uint32_t(-19123109);
constexpr uint32_t kColourRandomOffset = 1827843104u;
constexpr uint32_t kLifetimeColourRandomOffset = 1494990940u;

// What a particle contributes to its points before the over-trail curves are applied at each
// point's own position along the line.
struct PointStyle
{
    float widthRandom = 0.0f;
    float colourRandom = 0.0f;
    float widthMultiplier = 1.0f;
    ColorRGBA32 colour{255, 255, 255, 255};
};

// What one job shares between its polylines.
struct TrailContext
{
    const ParticleTrailJob& job;
    const ParticleSystemParticles& particles;
    const TrailModule& trail;
    const ColorRGBA32* colours; // the particles' colours after the colour modules, or null
    float uniformScale;
    bool lit;
    uint32_t stride;
    // Next byte to write; it moves on with each vertex, so consecutive strips lie in the range
    // without gaps.
    uint8_t* cursor;
    uint8_t* end;
    LineBuildScratch scratch;
};

// Reduces one particle's size, seed and colour to a style. It depends on the particle alone, so
// BuildParticleTrails can evaluate it once for a whole trail.
PointStyle EvaluateTrailParticleStyle(const TrailContext& context, size_t i)
{
    const ParticleSystemParticles& ps = context.particles;
    PointStyle style;
    float a = 1.0f;
    if (context.trail.m_SizeAffectsWidth)
    {
        const ParticleSystemParticles::FloatArray* set = ps.GetSizes();
        a = set[0][i];
        if (ps.m_Uses3DSize)
        {
            // Several axes become one width by their geometric mean: the square root of x times y,
            // so sizes 4 and 9 give 6, or in mesh mode the cube root of all three. The square root
            // needs the clamp against a negative product, the cube root does not.
            a *= set[1][i];
            a = context.job.isMeshMode ? std::cbrt(a * set[2][i]) : std::sqrt(std::max(a, 0.0f));
        }
    }
    style.widthMultiplier = a * context.uniformScale;
    const uint32_t seed = ps.m_RandomSeed[i];
    style.widthRandom = ParticleRandomScalar(seed + kWidthRandomOffset);
    style.colourRandom = ParticleRandomScalar(seed + kColourRandomOffset);
    ColorRGBA32 colour(255, 255, 255, 255);
    if (context.trail.m_InheritParticleColor && context.colours != nullptr)
        colour = context.colours[i];
    // Dead particles kept for their trails can stand slightly above 100 percent, hence the clamp.
    const float age = std::clamp(ps.m_AgePercent[i] * 0.01f, 0.0f, 1.0f);
    style.colour =
        TrailColorProduct(colour, context.trail.m_ColorOverLifetime.Evaluate(age, ParticleRandomScalar(seed + kLifetimeColourRandomOffset)));
    return style;
}

Matrix4x4f FromBuildSpace(const Matrix4x4f& camera)
{
    // The matrix is column-major with the translation at 12 to 14, so elements 3, 7, 11 and 15 are
    // its bottom row, set here to 0, 0, 0, 1.
    Matrix4x4f m = camera;
    m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
    m.m_Data[15] = 1.0f;
    return m;
}

// Asks for the bytes of a whole strip at once; the callers skip the strip when this fails.
bool Room(const TrailContext& c, size_t vertices)
{
    return c.cursor + vertices * c.stride <= c.end;
}

// 2 x points + 2 vertices at the camera position, white, u = v = 0.
void WriteFiller(TrailContext& c, const Matrix4x4f& from, size_t points)
{
    // The same number a drawn polyline of that many points takes, so 1 point gives 4 vertices. As
    // they share one position, their triangles have no area.
    const size_t count = 2 * points + 2;
    if (!Room(c, count))
        return;
    const float none[2] = {0.0f, 0.0f};
    for (size_t k = 0; k < count; ++k)
        if (c.lit)
            LineBuilder::WriteVertexLit(c.cursor, from, Vector3f(0, 0, 0), ColorRGBA32(255, 255, 255, 255), 0.0f, none, 0.0f);
        else
            LineBuilder::WriteVertex(c.cursor, from, Vector3f(0, 0, 0), ColorRGBA32(255, 255, 255, 255), 0.0f, 0.0f);
}

// The vertices of point i of n, half the width apart across the line.
void WritePoint(TrailContext& c, const Matrix4x4f& from, int32_t i, int32_t n, float width, float u, ColorRGBA32 colour)
{
    const LineBuildScratch& s = c.scratch;
    const float half = width * 0.5f;
    const float* p = s.points[i];
    // Entry i + 1 belongs to the segment leaving point i. The last point has no such segment and
    // reuses the final entry: for n = 3 the points read entries 1, 2 and 2.
    const float* tangent = s.perpendicular[std::min(i + 1, n - 1)];
    const auto emit = [&](const float* offset, float sign, float v) {
        // The points are in camera space, so offsetting x and y widens the line across the view
        // and leaves its depth alone.
        const Vector3f at(p[0] + sign * half * offset[0], p[1] + sign * half * offset[1], p[2]);
        if (c.lit)
            LineBuilder::WriteVertexLit(c.cursor, from, at, colour, u, tangent, v);
        else
            LineBuilder::WriteVertex(c.cursor, from, at, colour, u, v);
    };
    // An inner point joins two segments and uses their shared corner offset, stored one place
    // lower than the point.
    if (i > 0 && i < n - 1)
    {
        emit(s.corner[i - 1], -1.0f, 1.0f);
        emit(s.corner[i - 1], 1.0f, 0.0f);
    }
    else if (i == 0)
    {
        // The first vertex is doubled here and the last one below, so strips that follow each
        // other in the buffer are joined by triangles without area.
        emit(s.perpendicular[1], 1.0f, 1.0f);
        emit(s.perpendicular[1], 1.0f, 1.0f);
        emit(s.perpendicular[1], -1.0f, 0.0f);
    }
    else
    {
        emit(s.perpendicular[n - 1], 1.0f, 1.0f);
        emit(s.perpendicular[n - 1], -1.0f, 0.0f);
        emit(s.perpendicular[n - 1], -1.0f, 0.0f);
    }
}

// One polyline of n >= 2 points, point k styled by the particle owner[k]; depth bias per width.
void WritePolyline(TrailContext& c, const Matrix4x4f& from, const Vector3f* points, const uint32_t* owner, int32_t n, float lineWidth,
                   const PointStyle* sharedStyle, float depthBias)
{
    // Three vertices at each end and two per inner point make 2n + 2, so 5 points need 12.
    if (!Room(c, size_t(2 * n + 2)))
        return;
    // The count has to be in the scratch before PreparePoints, which is not given n in any other
    // way.
    c.scratch.count = n;
    const float total = LineBuilder::PreparePoints(c.scratch, c.job.trailMatrix, points, lineWidth).x;
    const int32_t mode = c.trail.m_TextureMode;
    float accumulated = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        accumulated += c.scratch.segmentLength[i];
        float k, u;
        // k places the point on the width and colour curves, u is its texture coordinate. A point
        // 1 unit along a line of 4 gets k 0.25, with u 0.25 in mode 0 and 1 in mode 1. The other
        // modes ignore distance: the second of 5 points gets k 0.25, with u 0.25 in mode 2 and 1
        // otherwise.
        if (mode == 0 || mode == 1)
        {
            k = accumulated / total;
            u = mode == 0 ? k : k * total;
        }
        else
        {
            k = float(i) / float(n - 1);
            u = mode == 2 ? k : float(i);
        }
        const float t = std::clamp(k, 0.0f, 1.0f);
        // Ribbons pass no shared style, because each of their points belongs to a different
        // particle.
        const PointStyle style = sharedStyle != nullptr ? *sharedStyle : EvaluateTrailParticleStyle(c, owner[i]);
        const float width = style.widthMultiplier * c.trail.m_WidthOverTrail.Evaluate(t, style.widthRandom);
        const ColorRGBA32 colour = TrailColorProduct(c.trail.m_ColorOverTrail.Evaluate(t, style.colourRandom), style.colour);
        // Has to precede WritePoint, which reads this depth. A bias of 0.5 moves a point of width
        // 2 by 1.
        c.scratch.points[i][2] += depthBias * width;
        WritePoint(c, from, i, n, width, u, colour);
    }
}

// The group sits in the key's upper 32 bits and the bits of the age in the lower 32, so one
// comparison orders by both.
struct SortEntry
{
    uint32_t index;
    uint64_t key;
};

// After sorting, ribbon r takes the entries r, r + ribbons, r + 2 x ribbons and so on: 5 particles
// in 2 ribbons give the entries 0, 2, 4 and 1, 3.
void BuildRibbons(TrailContext& c, const Matrix4x4f& from, Vector3f* points, uint32_t* owner)
{
    const ParticleSystemParticles& ps = c.particles;
    const size_t n = ps.GetCount();
    const bool split = c.trail.m_SplitSubEmitterRibbons && ps.m_UsesRibbonId;
    SortEntry* entries = static_cast<SortEntry*>(VZ_MALLOC(kMemTempAlloc, std::max<size_t>(n, 1) * sizeof(SortEntry)));
    for (size_t i = 0; i < n; ++i)
    {
        // Percent divided by inverse lifetime is 100 times the age in seconds: 90 / 0.5 = 180. The
        // common factor does not affect the order.
        float age = ps.m_AgePercent[i] / ps.m_InvStartLifetime[i];
        // Written as a negation so that NaN is caught as well.
        if (!(age >= 0.0f))
            age = 0.0f; // never negative, so the bits order like the value
        uint32_t bits;
        std::memcpy(&bits, &age, sizeof(bits));
        const uint32_t group = split ? uint32_t(ps.m_RibbonId[i]) : 0u;
        entries[i] = SortEntry{uint32_t(i), (uint64_t(group) << 32) | bits};
    }
    // Descending keys put the highest group first and the oldest particle first within it; equal
    // keys keep their particle order.
    std::stable_sort(entries, entries + n, [](const SortEntry& a, const SortEntry& b) { return a.key > b.key; });
    const size_t ribbons = size_t(std::max(c.trail.m_RibbonCount, 1));
    const bool attach = c.trail.m_AttachRibbonsToTransform;
    const float lineWidth = c.uniformScale * c.job.widthScale * c.trail.m_WidthOverTrail.GetScalar();
    for (size_t r = 0; r < ribbons && r < n; ++r)
    {
        size_t member = r;
        while (member < n)
        {
            // One segment: the members of one group (every member without split groups).
            int32_t count = 0;
            const uint32_t group = uint32_t(entries[member].key >> 32);
            // At least one member is taken, so count is 1 or more afterwards. A change of group
            // ends the polyline but not the ribbon's walk.
            for (; member < n && uint32_t(entries[member].key >> 32) == group; member += ribbons)
            {
                const uint32_t i = entries[member].index;
                points[count] = Vector3f(ps.m_Position[0][i], ps.m_Position[1][i], ps.m_Position[2][i]);
                owner[count++] = i;
            }
            if (attach)
            {
                // The origin of simulation space becomes the last point and borrows the style of
                // the member before it. The arrays have one place more than there are particles
                // for it.
                points[count] = Vector3f(0, 0, 0);
                owner[count] = owner[count - 1];
                ++count;
            }
            if (count < 2)
                WriteFiller(c, from, size_t(count));
            else
                WritePolyline(c, from, points, owner, count, lineWidth, nullptr, 0.0f);
        }
    }
    VZ_FREE(kMemTempAlloc, entries);
}

void BuildParticleTrails(TrailContext& c, const Matrix4x4f& from, Vector3f* points, uint32_t* owner)
{
    const ParticleSystemParticles& ps = c.particles;
    const ParticleTrails& history = ps.m_Trails;
    // The history arrays can be shorter than the particle count, for instance when they were not
    // allocated.
    const size_t n = std::min<size_t>(ps.GetCount(), history.m_PointCount.size());
    const uint64_t ring = history.m_MaxPointsPerParticle;
    const auto size = ps.GetSizeAxes();
    for (size_t i = 0; i < n; ++i)
    {
        // The count may exceed the ring's capacity: with room for 4 points and a count of 6, four
        // are read.
        const uint64_t stored = std::min<uint64_t>(history.m_PointCount[i], ring);
        if (stored == 0)
            continue;
        const ParticleTrails::Point* entries = history.PointsOf(i);
        // j = 0 is the oldest stored point. The ring size is not zero here, since stored would be
        // 0 too.
        const auto entry = [&](uint64_t j) -> const ParticleTrails::Point& { return entries[(history.m_StartIndex[i] + j) % ring]; };
        const int32_t e = int32_t(stored);
        Vector3f current3(ps.m_Position[0][i], ps.m_Position[1][i], ps.m_Position[2][i]);
        if (c.job.needsWorldTransform)
        {
            // A particle past its end starts its trail at the newest history point, which is
            // already in world space; a living one is carried there first.
            if (ps.m_AgePercent[i] > 100.0f)
            {
                const ParticleTrails::Point& newest = entry(stored - 1);
                current3 = Vector3f(newest.x, newest.y, newest.z);
            }
            else
                current3 = c.job.localToWorld.MultiplyPoint3(current3);
        }
        points[0] = current3;
        for (int32_t j = 0; j < e; ++j)
        {
            const ParticleTrails::Point& p = entry(uint64_t(j));
            // Reverses the history: with e = 3 the oldest point goes to index 3 and the newest to
            // index 1, behind the current position at 0.
            points[e - j] = Vector3f(p.x, p.y, p.z);
        }
        if (e >= 2)
        {
            // The trail ends where the particle was one trail lifetime ago.
            const float lifetime = c.trail.GetTrailLifetime(ps, i, size.data());
            const float oldest = entry(0).value, next = entry(1).value;
            const float span = next - oldest;
            // With point times 1 and 2, the time 5 and a trail lifetime of 3.5, the cut lies at
            // 1.5, so f is 0.5 and the end moves halfway to the next point. Equal times leave it
            // in place.
            const float f = span > 0.0f ? std::clamp((c.trail.m_Time - lifetime - oldest) / span, 0.0f, 1.0f) : 0.0f;
            points[e] = points[e] + (points[e - 1] - points[e]) * f;
        }
        const PointStyle style = EvaluateTrailParticleStyle(c, i);
        WritePolyline(c, from, points, owner, e + 1, style.widthMultiplier, &style, c.job.shadowBias);
    }
}
} // namespace

ColorRGBA32 TrailColorProduct(ColorRGBA32 a, ColorRGBA32 b)
{
    // White is exactly neutral on either side: 255 with y gives y, and x with 255 gives x. 128
    // with 128 gives 64.
    const auto mul = [](uint8_t x, uint8_t y) { return uint8_t((uint32_t(x) * (uint32_t(y) + 1)) >> 8); };
    return ColorRGBA32(mul(a.r, b.r), mul(a.g, b.g), mul(a.b, b.b), mul(a.a, b.a));
}

void BuildTrailGeometry(const ParticleTrailJob& job, uint8_t* out, uint32_t vertexCount)
{
    if (job.particles == nullptr || job.modules == nullptr || out == nullptr || vertexCount == 0)
        return;
    const ParticleSystemParticles& ps = *job.particles;
    const TrailModule& trail = job.modules->trail;
    const bool lit = trail.m_GenerateLightingData;
    // Has to match the bytes that WriteVertexLit and WriteVertex put down, as Room counts in this
    // unit.
    const uint32_t stride = lit ? 52 : 24;
    const size_t n = ps.GetCount();
    const bool ribbons = trail.m_Mode == TrailModule::kRibbon;
    // The extra place holds the attached origin of a ribbon or the current position of a particle
    // trail.
    const size_t maxPoints = ribbons ? n + 1 : size_t(ps.m_Trails.m_MaxPointsPerParticle) + 1;

    // Colours as the quads get them: start colours through the colour modules.
    ColorRGBA32* colours = nullptr;
    if (trail.m_InheritParticleColor && n > 0)
    {
        // The array covers whole blocks of four, while the copy stops at the capacity of the start
        // colours.
        const size_t rounded = RoundUpToMultiple(n, 4);
        colours = static_cast<ColorRGBA32*>(VZ_MALLOC(kMemTempAlloc, rounded * sizeof(ColorRGBA32)));
        std::memcpy(colours, ps.m_StartColor.data(), std::min(rounded, ps.m_StartColor.capacity()) * sizeof(ColorRGBA32));
        if (job.modules->color.GetEnabled())
            job.modules->color.Update(ps, colours);
        if (job.modules->colorBySpeed.GetEnabled())
            job.modules->colorBySpeed.Update(ps, colours);
    }

    // One block for the points, their owners and the line builder's arrays.
    const size_t m = std::max<size_t>(maxPoints, 2);
    // The bytes per point of the seven arrays taken below, plus 16 for each array's rounding. An
    // array added below needs its share in both terms.
    const size_t bytes = m * (16 + 4 + 4 + 8 + 8 + 12 + 4) + 7 * 16;
    uint8_t* block = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
    uint8_t* at = block;
    const auto take = [&at](size_t size) {
        uint8_t* p = at;
        at += (size + 15) / 16 * 16;
        return p;
    };
    // The uniform scale is the cube root of the absolute volume scale: (1, 1, 8) gives 2, and a
    // mirrored axis does not turn it negative.
    TrailContext context{job,
                         ps,
                         trail,
                         colours,
                         std::cbrt(std::fabs(job.systemScale.x * job.systemScale.y * job.systemScale.z)),
                         lit,
                         stride,
                         out,
                         out + size_t(vertexCount) * stride,
                         LineBuildScratch()};
    context.scratch.points = reinterpret_cast<float(*)[4]>(take(m * 16));
    context.scratch.segmentLength = reinterpret_cast<float*>(take(m * 4));
    context.scratch.widthRatio = reinterpret_cast<float*>(take(m * 4));
    context.scratch.perpendicular = reinterpret_cast<float(*)[2]>(take(m * 8));
    context.scratch.corner = reinterpret_cast<float(*)[2]>(take(m * 8));
    context.scratch.alignment = 0; // facing the view
    context.scratch.loop = false;
    Vector3f* points = reinterpret_cast<Vector3f*>(take(m * sizeof(Vector3f)));
    uint32_t* owner = reinterpret_cast<uint32_t*>(take(m * 4));

    const Matrix4x4f from = FromBuildSpace(job.cameraMatrix);
    if (ribbons)
        BuildRibbons(context, from, points, owner);
    else
        BuildParticleTrails(context, from, points, owner);
    if (ribbons && trail.m_SplitSubEmitterRibbons && context.cursor < context.end)
        std::memset(context.cursor, 0, size_t(context.end - context.cursor));

    VZ_FREE(kMemTempAlloc, block);
    if (colours != nullptr)
        VZ_FREE(kMemTempAlloc, colours);
}
