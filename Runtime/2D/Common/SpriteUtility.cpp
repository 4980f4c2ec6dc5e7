/*
 * Turns the opaque part of a texture rectangle into simplified outlines and, on request, a
 * triangle mesh, a covered rectangle and a scale/offset vector. Alpha above a threshold becomes a
 * bit grid, which is grown, converted to pixel corners and traced into solid paths running
 * counter-clockwise and hole paths running clockwise. Each path is then simplified, pushed out by
 * one pixel, decimated, rounded and cleaned before the tessellator sees it. That orientation is
 * shared state in effect: normals, removal costs and the nonzero winding fill depend on solid
 * lying to the left of travel. Outlines supplied by the caller skip tracing and decimation and
 * join at the rounding step.
 */
#include "Runtime/2D/Common/SpriteUtility.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Platform/Tess2/Tesselator.h"
#include "Runtime/2D/Common/SpriteDrawHelpers.h"
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"

#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/Graphics/SpriteUtility"

namespace
{
Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}

Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}

Vector2f operator*(const Vector2f& a, float s)
{
    return Vector2f(a.x * s, a.y * s);
}

Vector2f& operator+=(Vector2f& a, const Vector2f& b)
{
    a = a + b;
    return a;
}

// One bit per cell, row-major from the lowest row, in 32-bit words.
class BitGrid
{
public:
    BitGrid(int32_t width, int32_t height)
        : m_Width(width)
        , m_Height(height)
        , m_Words(kMemDefault)
    {
        // Rounds up to whole words: a 10 by 5 grid needs 50 bits, so (50 + 31) / 32 gives 2 words.
        m_Words.resize_initialized((size_t(width) * size_t(height) + 31) / 32, 0u);
    }
    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    // Cells outside the grid read as clear, so the tracer can probe all eight neighbours of a
    // border cell without its own range checks.
    bool Get(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
            return false;
        const size_t bit = size_t(x) + size_t(y) * size_t(m_Width);
        return (m_Words[bit >> 5] >> (bit & 31)) & 1u;
    }
    // Unlike Get, the three writers do no range check; a coordinate outside the grid would hit
    // another row's bit or run past the words. In a grid 10 wide, cell (5, 3) is bit 35, which is
    // bit 3 of word 1.
    void Set(int32_t x, int32_t y) { m_Words[Bit(x, y) >> 5] |= 1u << (Bit(x, y) & 31); }
    void Clear(int32_t x, int32_t y) { m_Words[Bit(x, y) >> 5] &= ~(1u << (Bit(x, y) & 31)); }
    void Toggle(int32_t x, int32_t y) { m_Words[Bit(x, y) >> 5] ^= 1u << (Bit(x, y) & 31); }
    // The first set cell in row-major order; false when none is set.
    bool FindFirst(int32_t& x, int32_t& y) const
    {
        for (size_t w = 0; w < m_Words.size(); ++w)
        {
            if (m_Words[w] == 0)
                continue;
            // Counting trailing zeros is undefined for 0, which the skip above rules out. The
            // lowest set bit is the leftmost cell of the lowest occupied row, and the tracer
            // relies on nothing set lying below it or to its left.
            const size_t bit = w * 32 + size_t(__builtin_ctz(m_Words[w]));
            x = int32_t(bit % size_t(m_Width));
            y = int32_t(bit / size_t(m_Width));
            return true;
        }
        return false;
    }

private:
    size_t Bit(int32_t x, int32_t y) const { return size_t(x) + size_t(y) * size_t(m_Width); }

    int32_t m_Width, m_Height;
    dynamic_array<uint32_t> m_Words;
};

// One outline vertex with its decimation state. A negative cost means the point can't be removed
// at present; shift is how far its neighbours move along their normals if it is, and
// accumulatedCost carries the cost of neighbours already removed.
struct OutlinePoint
{
    Vector2f position{0, 0};
    Vector2f normal{0, 0};
    int32_t sign = 1;
    float accumulatedCost = 0;
    float cost = -1;
    float shift = 0;
};

// The sign is '+' for a solid boundary and '-' for a hole, and area is stored without sign. The
// bounds are clamped to the pixel rectangle and taken before decimation; saved is the offset
// outline from which Decimate starts.
struct OutlinePath
{
    std::vector<OutlinePoint> points;
    char sign = '+';
    float area = 0;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::vector<OutlinePoint> saved;
    std::vector<int32_t> recompute;
};

float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}

// The eight grid directions in tracing order.
constexpr int32_t kDirections[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

int32_t DirectionIndex(int32_t dx, int32_t dy)
{
    for (int32_t i = 0; i < 8; ++i)
        if (kDirections[i][0] == dx && kDirections[i][1] == dy)
            return i;
    // Reached for anything but a unit step to one of the eight neighbours, including (0, 0), so
    // callers normalise or skip such steps first.
    return -1;
}

// Whether two floats lie within maxUlps units in the last place of each other.
bool AlmostEqualUlps(float a, float b, int32_t maxUlps)
{
    if (a == b)
        return true;
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    // Negative floats have bit patterns that grow as the value falls. Mirroring them puts all
    // values on one increasing scale, with -0 and +0 both at 0; the difference is then taken in 64
    // bits because it can exceed the 32-bit range.
    if (ia < 0)
        ia = int32_t(0x80000000u) - ia;
    if (ib < 0)
        ib = int32_t(0x80000000u) - ib;
    return std::llabs(int64_t(ia) - int64_t(ib)) <= maxUlps;
}

// City-block growth of the set pixels by extrude pixels: two passes of the distance transform.
void Grow(BitGrid& bitmap, int32_t extrude)
{
    const int32_t w = bitmap.Width(), h = bitmap.Height();
    dynamic_array<int32_t> distance(kMemDefault);
    distance.resize_uninitialized(size_t(w) * size_t(h));
    const auto at = [&](int32_t x, int32_t y) -> int32_t& { return distance[size_t(x) + size_t(y) * size_t(w)]; };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            // w + h is larger than the distance between two cells of the grid, at most w + h - 2,
            // so it serves as "no set pixel found yet".
            int32_t d = bitmap.Get(x, y) ? 0 : w + h;
            if (d != 0)
            {
                if (x > 0)
                    d = std::min(d, at(x - 1, y) + 1);
                if (y > 0)
                    d = std::min(d, at(x, y - 1) + 1);
            }
            at(x, y) = d;
        }
    // The first pass knows distances from the left and below; this one runs backwards to add those
    // from the right and above. Bits are written only now, after the first pass has read them all,
    // so grown pixels don't act as new sources. A lone pixel away from the border with extrude 1
    // becomes a plus of five.
    for (int32_t y = h - 1; y >= 0; --y)
        for (int32_t x = w - 1; x >= 0; --x)
        {
            int32_t d = at(x, y);
            if (x + 1 < w)
                d = std::min(d, at(x + 1, y) + 1);
            if (y + 1 < h)
                d = std::min(d, at(x, y + 1) + 1);
            at(x, y) = d;
            if (d <= extrude)
                bitmap.Set(x, y);
        }
}

// Marks the four corners of each set pixel, so outlines run along pixel edges and not through
// pixel centres. This needs one more column and row than the bitmap: a 2 by 2 block of pixels
// becomes 3 by 3 corners with a traced area of 4.
BitGrid BuildCornerGrid(const BitGrid& bitmap)
{
    BitGrid corners(bitmap.Width() + 1, bitmap.Height() + 1);
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Get(x, y))
            {
                corners.Set(x, y);
                corners.Set(x + 1, y);
                corners.Set(x, y + 1);
                corners.Set(x + 1, y + 1);
            }
    return corners;
}

// Toggles the bits of row y from min(xr, x0) up to but excluding max(xr, x0).
void ToggleRow(BitGrid& grid, int32_t y, int32_t xr, int32_t x0)
{
    for (int32_t x = std::min(xr, x0); x < std::max(xr, x0); ++x)
        grid.Toggle(x, y);
}

// Inverts the region the traced path encloses in the consumed grid, row by row against the start
// column, then clears the path's own points.
void InvertEnclosedRegion(BitGrid& grid, const std::vector<std::pair<int32_t, int32_t>>& path)
{
    const size_t n = path.size();
    const int32_t x0 = path[0].first;
    size_t start = 0;
    // Each round handles one maximal run of consecutive path points on the same row. Toggling from
    // the start column to both sides of the shape cancels whatever lies outside it, leaving the
    // enclosed cells inverted.
    while (start < n)
    {
        const int32_t row = path[start].second;
        size_t end = start;
        while (end + 1 < n && path[end + 1].second == row)
            ++end;
        // The neighbours of the run wrap around the path's ends, since the path is closed. They
        // tell whether the walk enters this row from above or from below.
        const int32_t before = path[start == 0 ? n - 1 : start - 1].second;
        const int32_t after = path[end + 1 == n ? 0 : end + 1].second;
        int32_t xr = path[start].first;
        int32_t left = xr, right = xr;
        for (size_t i = start; i <= end; ++i)
        {
            left = std::min(left, path[i].first);
            right = std::max(right, path[i].first);
        }
        // A counter-clockwise walk descends on the left side and climbs on the right, so the outer
        // end of the run is chosen in each case. If the path returns along its starting row, xr
        // stays at x0 and nothing is toggled.
        if (before > row)
            xr = left;
        else if (before < row)
            xr = right;
        ToggleRow(grid, row, xr, x0);
        // A run entered and left on the same side is a local top or bottom, not a crossing. The
        // second toggle undoes the first, so the parity of the row is unchanged.
        if (after == before && before != row)
            ToggleRow(grid, row, xr, x0);
        start = end + 1;
    }
    // Interior solid cells are now clear and cells of enclosed holes are set. Removing the
    // boundary too leaves those holes as separate shapes that a later search finds and traces.
    for (const auto& [x, y] : path)
        grid.Clear(x, y);
}

// Traces every boundary of the corner grid: '+' paths around solid corners, '-' around holes.
std::vector<OutlinePath> TraceOutlines(const BitGrid& reference, BitGrid& consumed)
{
    std::vector<OutlinePath> paths;
    // A state of the walk is a cell plus the direction it was entered from, so there are at most
    // eight per cell. The bound stops a walk that would circle without meeting its start.
    const size_t maxSteps = size_t(consumed.Width()) * size_t(consumed.Height()) * 8 + 8;
    int32_t sx, sy;
    while (consumed.FindFirst(sx, sy))
    {
        std::vector<std::pair<int32_t, int32_t>> points{{sx, sy}};
        // Pretends the walk came from the left, where no set cell lies, so the search starts from
        // empty ground.
        int32_t cx = sx, cy = sy, px = sx - 1, py = sy;
        float area = 0;
        for (size_t step = 0; step < maxSteps; ++step)
        {
            const int32_t back = DirectionIndex(px - cx, py - cy);
            int32_t nx = 0, ny = 0;
            bool found = false;
            // Searches counter-clockwise from the cell just left, keeping empty ground on the
            // right. The eighth probe is that previous cell itself, which lets the walk back out
            // of a line one cell wide.
            for (int32_t k = 1; k <= 8 && !found; ++k)
            {
                const int32_t* d = kDirections[(back + k) % 8];
                if (consumed.Get(cx + d[0], cy + d[1]))
                {
                    nx = cx + d[0];
                    ny = cy + d[1];
                    found = true;
                }
            }
            if (!found)
                break;
            // One shoelace term per step; the sum is positive for a counter-clockwise loop. It
            // includes the closing step because the return test comes after it.
            area += (float(ny) * float(cx) - float(nx) * float(cy)) / 2;
            if (nx == sx && ny == sy)
                break;
            points.emplace_back(nx, ny);
            px = cx;
            py = cy;
            cx = nx;
            cy = ny;
        }
        InvertEnclosedRegion(consumed, points);
        consumed.Clear(sx, sy);
        // Drops specks, measured in square pixels between corner points. An isolated cell has no
        // neighbour and keeps area 0, so it goes as well, though its bit is already cleared and it
        // won't be found again.
        if (std::fabs(area) < 4)
            continue;
        OutlinePath path;
        // The consumed grid holds hole cells as set by now, so only the untouched reference can
        // tell a solid start cell from one inside a hole.
        path.sign = reference.Get(sx, sy) ? '+' : '-';
        for (const auto& [x, y] : points)
        {
            OutlinePoint point;
            point.position = Vector2f(float(x), float(y));
            path.points.push_back(point);
        }
        // Fixes the orientation the later steps need: counter-clockwise for solids, clockwise for
        // holes.
        if ((area < 0 && path.sign == '+') || (area > 0 && path.sign == '-'))
            std::reverse(path.points.begin(), path.points.end());
        path.area = std::fabs(area);
        paths.push_back(std::move(path));
    }
    return paths;
}

// Breakpoints where the walk along the grid stops being one digital straight run.
std::vector<size_t> FindBreakpoints(const std::vector<OutlinePoint>& points)
{
    std::vector<size_t> breakpoints{0};
    const size_t n = points.size();
    int32_t first = -1;
    uint32_t seen = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& a = points[i].position;
        const Vector2f& b = points[(i + 1) % n].position;
        const int32_t dx = int32_t(b.x - a.x), dy = int32_t(b.y - a.y);
        if (dx == 0 && dy == 0)
            continue;
        const int32_t dir = DirectionIndex(dx > 0 ? 1 : (dx < 0 ? -1 : 0), dy > 0 ? 1 : (dy < 0 ? -1 : 0));
        if (first < 0)
        {
            first = dir;
            seen = 1u << dir;
            continue;
        }
        // A digital straight line uses at most two directions, 45 degrees apart. East, north-east,
        // east stays one run; a following south-east step is adjacent to east but would be the
        // third direction, so a new run starts there.
        const bool near = dir == first || dir == (first + 1) % 8 || dir == (first + 7) % 8;
        const uint32_t withThis = seen | (1u << dir);
        if (near && __builtin_popcount(withThis) < 3)
        {
            seen = withThis;
            continue;
        }
        if (i != 0 && breakpoints.back() != i)
            breakpoints.push_back(i);
        first = dir;
        seen = 1u << dir;
    }
    return breakpoints;
}

// The points kept between breakpoints a and b (indices into points, cyclic; b itself last).
void Subdivide(const std::vector<OutlinePoint>& points, size_t a, size_t b, std::vector<OutlinePoint>& kept)
{
    const size_t n = points.size();
    const Vector2f pa = points[a].position, pb = points[b].position;
    const Vector2f chord = pb - pa;
    size_t farthest = a;
    float best = -1;
    // With a equal to b the walk still visits every other point once, which is how a path with a
    // single breakpoint is handled.
    for (size_t i = (a + 1) % n; i != b; i = (i + 1) % n)
    {
        const Vector2f d = points[i].position - pa;
        // A closed chord (a full loop back to itself) splits at the farthest point by distance.
        const float value = (chord.x == 0 && chord.y == 0) ? Dot(d, d) : std::fabs(Cross(chord, d));
        if (value > best)
        {
            best = value;
            farthest = i;
        }
    }
    const bool closed = chord.x == 0 && chord.y == 0;
    // The cross product divided by the chord's longer axis is the deviation along the shorter one,
    // so this accepts up to half a pixel. For chord (10, 3) and point (5, 2) it is |10 * 2 - 3 *
    // 5| = 5 against a limit of 5, and the point is dropped.
    if (farthest == a || (!closed && best <= std::max(std::fabs(chord.x), std::fabs(chord.y)) / 2) || (closed && best <= 0))
    {
        // Adds the end point alone; the start was added by the preceding segment or, for the first
        // one, comes last when the loop closes.
        kept.push_back(points[b]);
        return;
    }
    Subdivide(points, a, farthest, kept);
    Subdivide(points, farthest, b, kept);
}

void Simplify(OutlinePath& path)
{
    if (path.points.size() < 3)
        return;
    const std::vector<size_t> breakpoints = FindBreakpoints(path.points);
    std::vector<OutlinePoint> kept;
    for (size_t k = 0; k < breakpoints.size(); ++k)
        Subdivide(path.points, breakpoints[k], breakpoints[(k + 1) % breakpoints.size()], kept);
    path.points = std::move(kept);
}

Vector2f EdgeNormal(const Vector2f& from, const Vector2f& to)
{
    const Vector2f d = to - from;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // The normal points to the right of travel, away from the solid for both orientations: an
    // eastward bottom edge (1, 0) gives (0, -1). Coincident points give a zero vector instead of a
    // division by zero.
    return length < 1e-5f ? Vector2f(0, 0) : Vector2f(d.y / length, -d.x / length);
}

Vector2f PointNormal(const std::vector<OutlinePoint>& points, size_t i)
{
    const size_t n = points.size();
    const Vector2f& prev = points[(i + n - 1) % n].position;
    const Vector2f& cur = points[i].position;
    const Vector2f& next = points[(i + 1) % n].position;
    const Vector2f sum = EdgeNormal(prev, cur) + EdgeNormal(cur, next);
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y);
    // The two edge normals cancel at a spike that doubles back on itself; such a point gets no
    // normal and isn't moved.
    return length < 1e-5f ? Vector2f(0, 0) : Vector2f(sum.x / length, sum.y / length);
}

void ComputeBounds(OutlinePath& path, float w, float h)
{
    if (path.points.empty())
        return;
    path.minX = path.maxX = path.points[0].position.x;
    path.minY = path.maxY = path.points[0].position.y;
    for (const OutlinePoint& point : path.points)
    {
        path.minX = std::min(path.minX, point.position.x);
        path.maxX = std::max(path.maxX, point.position.x);
        path.minY = std::min(path.minY, point.position.y);
        path.maxY = std::max(path.maxY, point.position.y);
    }
    // Clamping keeps the recorded box within the pixel rectangle even after the outline was pushed
    // past its border.
    path.minX = std::clamp(path.minX, 0.0f, w);
    path.maxX = std::clamp(path.maxX, 0.0f, w);
    path.minY = std::clamp(path.minY, 0.0f, h);
    path.maxY = std::clamp(path.maxY, 0.0f, h);
}

void OffsetOutwards(OutlinePath& path, float w, float h)
{
    const size_t n = path.points.size();
    std::vector<Vector2f> normals(n);
    // All normals are taken before a point moves; doing both in one loop would compute later
    // normals from neighbours already shifted. Solids grow and holes shrink by up to one pixel per
    // point.
    for (size_t i = 0; i < n; ++i)
        normals[i] = PointNormal(path.points, i);
    for (size_t i = 0; i < n; ++i)
    {
        path.points[i].normal = normals[i];
        path.points[i].position += normals[i];
    }
    ComputeBounds(path, w, h);
    path.saved = path.points;
}

bool SegmentsCross(const Vector2f& p1, const Vector2f& p2, const Vector2f& q1, const Vector2f& q2)
{
    const Vector2f r = p2 - p1, s = q2 - q1;
    const float determinant = Cross(r, s);
    // Parallel segments count as not crossing, even when they overlap on one line. For the rest,
    // both parameters must lie in 0 to 1, so touching at an end point counts as a crossing.
    if (std::fabs(determinant) < 1e-5f)
        return false;
    const Vector2f qp = q1 - p1;
    const float t = Cross(qp, s) / determinant;
    const float u = Cross(qp, r) / determinant;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

bool SamePosition(const Vector2f& a, const Vector2f& b)
{
    return a.x == b.x && a.y == b.y;
}

// Whether the segment crosses an edge of the path other than the ones the removal replaces
// (those touching the skipped indices) or the ones sharing an end point with the segment.
bool CrossesPath(const std::vector<OutlinePoint>& points, const Vector2f& a, const Vector2f& b, const size_t skipped[3])
{
    const size_t n = points.size();
    for (size_t j = 0; j < n; ++j)
    {
        const size_t k = (j + 1) % n;
        bool replaced = false;
        for (int32_t s = 0; s < 3; ++s)
            replaced = replaced || j == skipped[s] || k == skipped[s];
        if (replaced)
            continue;
        const Vector2f& e0 = points[j].position;
        const Vector2f& e1 = points[k].position;
        // Exact float comparison works here because the segment's unmoved ends are copies of path
        // positions. Without this, the edge next to a segment would be reported as crossing it at
        // their common point.
        if (SamePosition(e0, a) || SamePosition(e0, b) || SamePosition(e1, a) || SamePosition(e1, b))
            continue;
        if (SegmentsCross(a, b, e0, e1))
            return true;
    }
    return false;
}

void ComputeSign(std::vector<OutlinePoint>& points, size_t i)
{
    const size_t n = points.size();
    const Vector2f& prev = points[(i + n - 1) % n].position;
    const Vector2f& cur = points[i].position;
    const Vector2f& next = points[(i + 1) % n].position;
    const float s = Cross(next - prev, cur - prev);
    // A positive sign means the point lies left of the line from prev to next, which is a dent
    // into the solid. Collinear points are decided by direction: an upward or a leftward
    // horizontal chord counts as positive.
    const bool positive = s > 0 || (s == 0 && (prev.y == next.y ? next.x < prev.x : prev.y < next.y));
    points[i].sign = positive ? 1 : -1;
}

// The cost of removing point i and, for a convex point, the shift of its neighbours.
void ComputeCost(std::vector<OutlinePoint>& points, size_t i)
{
    const size_t n = points.size();
    OutlinePoint& point = points[i];
    const OutlinePoint& prev = points[(i + n - 1) % n];
    const OutlinePoint& next = points[(i + 1) % n];
    const Vector2f P = prev.position, C = point.position, N = next.position;
    point.shift = 0;
    if (point.sign == 1)
    {
        // Cutting off a dent only adds covered area, so neighbours stay put and the cost is twice
        // the triangle's area. A negative value, possible when the sign is no longer current,
        // blocks removal.
        const float c = Cross(N - P, C - P);
        point.cost = c >= 0 ? c : -1;
        return;
    }
    point.cost = -1;
    const float normalsDot = Dot(prev.normal, next.normal);
    // Neighbour normals at or beyond a right angle, or practically parallel, give no usable shift,
    // and the point keeps cost -1.
    if (normalsDot < 0 || AlmostEqualUlps(normalsDot, 0.0f, 11) || AlmostEqualUlps(normalsDot, 1.0f, 11))
        return;
    // Looks for the shift v at which the line through P + v * prev.normal and N + v * next.normal
    // passes through C, so that removing the corner still leaves it covered. Expanding the cross
    // product gives qa * v * v + qb * v + qc = 0.
    const Vector2f D = N - P, dn = next.normal - prev.normal, E = C - P;
    const float qa = -Cross(dn, prev.normal);
    const float qb = Cross(dn, E) - Cross(D, prev.normal);
    const float qc = Cross(D, E);
    float v;
    // With almost no quadratic term, the equation is solved as a linear one to avoid dividing by a
    // value near zero.
    if (std::fabs(qa) < 1e-5f)
    {
        if (std::fabs(qb) <= 1e-5f)
            return;
        v = -qc / qb;
    }
    else
    {
        const float discriminant = qb * qb - 4 * qa * qc;
        if (discriminant < 0)
            return;
        const float root = std::sqrt(discriminant);
        const float v1 = (-qb - root) / (2 * qa), v2 = (-qb + root) / (2 * qa);
        const float smaller = std::min(v1, v2), larger = std::max(v1, v2);
        // Takes the smaller shift when both are positive; otherwise the larger root is the one
        // that may still be usable. Roots -2 and 3 give 3, while 1 and 3 give 1.
        v = smaller > 0 && larger > 0 ? smaller : larger;
    }
    // Written as a negation so that NaN is rejected along with negative shifts.
    if (!(v >= 0) || !std::isfinite(v))
        return;
    const Vector2f PP = points[(i + n - 2) % n].position, NN = points[(i + 2) % n].position;
    const Vector2f P2 = P + prev.normal * v, N2 = N + next.normal * v;
    point.shift = v;
    // Twice the signed area added by the four triangles between the old and the shifted outline. A
    // negative total makes the point ineligible, because Decimate considers costs of at least 0.
    point.cost = Cross(N2 - C, N - C) + Cross(C - P2, P - P2) + Cross(P2 - PP, P - PP) + Cross(NN - N2, N - N2);
}

// Greedily removes the cheapest point until the target count is reached or no removal is possible.
// It restarts from the saved outline, so the result depends on the tolerance and not on an earlier
// call.
void Decimate(OutlinePath& path, float tolerance)
{
    std::vector<OutlinePoint>& points = path.points;
    points = path.saved;
    const size_t n = points.size();
    if (n <= 4)
        return;
    // Tolerance is the share of points that may go, with a floor of five: 40 points at 0.5 aim for
    // 20, and tolerance 0 keeps all. The floor also keeps the indices one and two away from the
    // removed point distinct.
    const size_t target = std::max<size_t>(5, size_t(std::floor((1 - tolerance) * float(n))));
    std::vector<bool> marked(n, true);
    bool removed = true;
    while (points.size() > target && removed)
    {
        removed = false;
        const size_t count = points.size();
        // Normals and signs are refreshed for all marked points before costs, since a cost reads
        // the normals of both neighbours.
        for (size_t i = 0; i < count; ++i)
            if (marked[i])
            {
                points[i].normal = PointNormal(points, i);
                ComputeSign(points, i);
            }
        for (size_t i = 0; i < count; ++i)
            if (marked[i])
                ComputeCost(points, i);
        std::fill(marked.begin(), marked.end(), false);
        // Each failed attempt sets one cost to -1, so the next picks another candidate. That -1
        // lasts until a removal nearby marks the point again, and if candidates run out the outer
        // loop ends above the target.
        for (size_t attempt = 0; attempt <= n && !removed; ++attempt)
        {
            size_t best = count;
            for (size_t i = 0; i < count; ++i)
                if (points[i].cost >= 0 &&
                    (best == count || points[i].cost + points[i].accumulatedCost < points[best].cost + points[best].accumulatedCost))
                    best = i;
            if (best == count)
                break;
            OutlinePoint& point = points[best];
            const size_t prev = (best + count - 1) % count, next = (best + 1) % count;
            const size_t pp = (best + count - 2) % count, nn = (best + 2) % count;
            const size_t skipped[3] = {prev, best, next};
            bool crosses;
            Vector2f P2 = points[prev].position, N2 = points[next].position;
            if (point.sign == -1)
            {
                P2 = points[prev].position + points[prev].normal * point.shift;
                N2 = points[next].position + points[next].normal * point.shift;
                // Three edges change when a convex corner goes: the one into the shifted prev, the
                // new one between the neighbours, and the one out of the shifted next.
                crosses = CrossesPath(points, points[pp].position, P2, skipped) || CrossesPath(points, P2, N2, skipped) ||
                          CrossesPath(points, N2, points[nn].position, skipped);
            }
            else
                crosses = CrossesPath(points, points[prev].position, points[next].position, skipped);
            if (crosses)
            {
                point.cost = -1;
                continue;
            }
            const float cost = point.cost;
            const int32_t sign = point.sign;
            if (sign == -1)
            {
                points[prev].position = P2;
                points[next].position = N2;
                marked[pp] = marked[nn] = true;
            }
            // The neighbours inherit the cost, which makes further removals in the same place
            // dearer and spreads the loss along the outline.
            points[prev].accumulatedCost += cost;
            points[next].accumulatedCost += cost;
            marked[prev] = marked[next] = true;
            // Marks are set and the neighbours updated before this, because erasing shifts the
            // later indices. Both vectors must lose the same entry to stay aligned.
            points.erase(points.begin() + long(best));
            marked.erase(marked.begin() + long(best));
            removed = true;
        }
    }
}

// Sutherland-Hodgman against one side: keeps the points where inside(p) holds.
template<typename Inside, typename Intersect>
std::vector<Vector2f> ClipSide(const std::vector<Vector2f>& input, Inside inside, Intersect intersect)
{
    std::vector<Vector2f> output;
    const size_t n = input.size();
    for (size_t i = 0; i < n; ++i)
    {
        // The edge from prev to cur includes the closing edge at i = 0. An intersection is asked
        // for only when the ends lie on different sides, so the divisor in the callbacks isn't
        // zero.
        const Vector2f& cur = input[i];
        const Vector2f& prev = input[(i + n - 1) % n];
        const bool curIn = inside(cur), prevIn = inside(prev);
        if (curIn)
        {
            if (!prevIn)
                output.push_back(intersect(prev, cur));
            output.push_back(cur);
        }
        else if (prevIn)
            output.push_back(intersect(prev, cur));
    }
    return output;
}

// Clips against the path's own recorded box, one side after another. With maxX = 10, the edge from
// (8, 0) to (12, 4) is cut at (10, 2).
std::vector<Vector2f> ClipToBounds(std::vector<Vector2f> points, const OutlinePath& path)
{
    const auto atX = [](float x) {
        return [x](const Vector2f& a, const Vector2f& b) { return Vector2f(x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)); };
    };
    const auto atY = [](float y) {
        return [y](const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y); };
    };
    points = ClipSide(
        points, [&](const Vector2f& p) { return p.x >= path.minX; }, atX(path.minX));
    points = ClipSide(
        points, [&](const Vector2f& p) { return p.x <= path.maxX; }, atX(path.maxX));
    points = ClipSide(
        points, [&](const Vector2f& p) { return p.y >= path.minY; }, atY(path.minY));
    points = ClipSide(
        points, [&](const Vector2f& p) { return p.y <= path.maxY; }, atY(path.maxY));
    return points;
}

float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a, ap = p - a;
    const float lengthSquared = Dot(ab, ab);
    float t = lengthSquared > 0 ? Dot(ap, ab) / lengthSquared : 0;
    // Clamping measures to the segment and not to its infinite line, so the tip of a spike
    // survives: (5, 0) between (0, 0) and (3, 0) has distance 2. A zero-length segment gives the
    // distance to its single point.
    t = std::clamp(t, 0.0f, 1.0f);
    const Vector2f d = ap - ab * t;
    return std::sqrt(Dot(d, d));
}

// Drops points lying on the segment joining their neighbours: inner points repeatedly, then the
// first and the last point against their wrap-around neighbours.
void Clean(std::vector<Vector2f>& points)
{
    constexpr float kOnSegment = 0.0001f;
    // Repeats because removing a point gives its neighbours a new segment to be tested against.
    // Duplicates have distance 0 and go the same way; the inner loop stops at two points.
    for (bool changed = true; changed;)
    {
        changed = false;
        for (size_t i = 1; i + 1 < points.size();)
            if (DistanceToSegment(points[i], points[i - 1], points[i + 1]) <= kOnSegment)
            {
                points.erase(points.begin() + long(i));
                changed = true;
            }
            else
                ++i;
    }
    if (points.size() >= 3 && DistanceToSegment(points[0], points.back(), points[1]) <= kOnSegment)
        points.erase(points.begin());
    if (points.size() >= 3 && DistanceToSegment(points.back(), points[points.size() - 2], points[0]) <= kOnSegment)
        points.pop_back();
}

// Triangulates the cleaned paths into the mesh block (step of the tight mesh).
void WriteMesh(const std::vector<std::vector<Vector2f>>& contours, SharedMeshData& mesh, float E, float G, const SpriteOutlineRequest& request)
{
    std::vector<Vector2f> vertices;
    std::vector<uint16_t> indices;
    if (TESStesselator* tess = tessNewTess(nullptr))
    {
        for (const std::vector<Vector2f>& contour : contours)
            if (!contour.empty())
                tessAddContour(tess, 2, contour.data(), sizeof(Vector2f), int(contour.size()));
        // With nonzero winding, a clockwise hole inside a counter-clockwise solid sums to 0 and
        // stays empty. The output arrays belong to the tessellator and must be read before it is
        // deleted.
        if (tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr) != 0)
        {
            const TESSreal* out = tessGetVertices(tess);
            const TESSindex* elements = tessGetElements(tess);
            const int32_t triangles = tessGetElementCount(tess);
            for (int32_t t = 0; t < triangles * 3; ++t)
            {
                const Vector2f v(out[elements[t] * 2], out[elements[t] * 2 + 1]);
                size_t found = vertices.size();
                // Linear search that merges vertices closer than 1e-5 on both axes, so triangles
                // share them. The cost grows with the square of the vertex count.
                for (size_t i = 0; i < vertices.size(); ++i)
                    if (std::fabs(vertices[i].x - v.x) <= 1e-5f && std::fabs(vertices[i].y - v.y) <= 1e-5f)
                    {
                        found = i;
                        break;
                    }
                if (found == vertices.size())
                {
                    if (vertices.size() >= 0xFFFF)
                        break; // 16-bit indices hold no more
                    vertices.push_back(v);
                }
                indices.push_back(uint16_t(found));
            }
            // Stopping at the vertex limit can leave one or two indices of an unfinished triangle;
            // the rest of the code relies on whole triples.
            indices.resize(indices.size() - indices.size() % 3);
        }
        tessDeleteTess(tess);
    }
    // The contours arrive rounded, but tessellation can add vertices where edges intersect, and
    // those may be fractional.
    if (!request.isPolygon)
        for (Vector2f& v : vertices)
            v = Vector2f(std::floor(v.x + 0.5f), std::floor(v.y + 0.5f));
    if (!indices.empty())
    {
        SpriteRenderData::SetVertexCount(mesh, uint32_t(vertices.size()));
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            // Moves the origin to the pivot and converts pixels to units. With E = 32 and 100
            // pixels per unit, x = 48 becomes 0.16.
            const Vector3f position((vertices[i].x - E) / request.pixelsPerUnit, (vertices[i].y - G) / request.pixelsPerUnit, 0.0f);
            std::memcpy(mesh.m_VertexData.GetChannelPointer(kVertexAttrPosition, uint32_t(i)), &position, sizeof(position));
            std::memset(mesh.m_VertexData.GetChannelPointer(kVertexAttrTexCoord0, uint32_t(i)), 0, sizeof(Vector2f));
        }
        // Reversing the whole list flips the winding of each triangle while keeping its three
        // indices together, as the count is a multiple of three.
        std::reverse(indices.begin(), indices.end());
        SpriteRenderData::SetIndexCount(mesh, uint32_t(indices.size()));
        std::memcpy(mesh.m_IndexBuffer.data(), indices.data(), indices.size() * 2);
    }
    // A submesh is added even when no triangles were produced, with both counts at 0.
    SubMesh subMesh;
    subMesh.firstByte = 0;
    subMesh.indexCount = uint32_t(indices.size());
    subMesh.topology = 0;
    subMesh.vertexCount = uint32_t(vertices.size());
    mesh.m_SubMeshes.push_back(subMesh);
}
}

// The last four parameters are optional outputs, skipped when null. An early return for an
// unusable rectangle leaves them all untouched; a failed pixel read happens after uvTransform has
// been written.
void GenerateSpriteOutline(Texture2D& texture, const SpriteOutlineRequest& request, const SpriteOutlinePaths* outline, SpriteOutlinePaths* paths,
                           SharedMeshData* meshBlock, Rectf* coveredRect, Vector4f* uvTransform)
{
    const Rectf& rect = request.rect;
    const int32_t textureWidth = texture.GetDataWidth(), textureHeight = texture.GetDataHeight();
    int32_t x0, y0, x1, y1;
    if (GetTextureRectPixelBounds(textureWidth, textureHeight, rect.x, rect.y, rect.width, rect.height, x0, y0, x1, y1))
        return;
    const int32_t w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0)
        return;
    // The pivot in pixels, measured from the integer corner (x0, y0) and corrected for the
    // rectangle's fractional start. With w = 20, no pivot offset, rect.x = 10.25 and x0 = 10, E is
    // 10 - 0.25 = 9.75.
    const float E = float(w) / 2 + request.pivotOffset.x - (rect.x - float(x0));
    const float G = float(h) / 2 + request.pivotOffset.y - (rect.y - float(y0));
    // Scale and offset that undo the mesh transform: position times pixelsPerUnit plus E + rect.x
    // gives the outline's x plus rect.x.
    if (uvTransform != nullptr)
        *uvTransform = Vector4f(request.pixelsPerUnit, E + rect.x, request.pixelsPerUnit, G + rect.y);

    std::vector<OutlinePath> traced;
    const bool given = outline != nullptr && !outline->empty();
    if (given)
    {
        for (const dynamic_array<Vector2f>& source : *outline)
        {
            OutlinePath path;
            for (const Vector2f& p : source)
            {
                OutlinePoint point;
                // Supplied points are relative to the centre of the rectangle; the rest of the
                // function works from its lower corner. These paths keep the default '+' sign.
                point.position = Vector2f(p.x + float(w) / 2, p.y + float(h) / 2);
                path.points.push_back(point);
            }
            ComputeBounds(path, float(w), float(h));
            traced.push_back(std::move(path));
        }
    }
    else
    {
        dynamic_array<ColorRGBA32> pixels(kMemDefault);
        // The read covers the whole top mip level, not just the sprite's rectangle, so the buffer
        // is sized by the texture and released once the bits are extracted.
        pixels.resize_uninitialized(size_t(textureWidth) * size_t(textureHeight));
        if (!texture.GetPixels32(0, pixels.data(), int32_t(pixels.size())))
        {
            ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to make the texture readable?");
            return;
        }
        BitGrid bitmap(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (int32_t(pixels[size_t(x0 + x) + size_t(y0 + y) * size_t(textureWidth)].a) > request.alphaThreshold)
                    bitmap.Set(x, y);
        pixels.free_storage();
        // An extrude of 0 still grows the shape by one pixel, and values above 32 are cut to 32.
        // The growth can't leave the w by h grid.
        const int32_t extrude = int32_t(std::clamp<uint32_t>(request.extrude, 1, 32));
        Grow(bitmap, extrude);
        // The two grids start out equal, but tracing changes one of them while the other keeps
        // telling solid from hole.
        const BitGrid reference = BuildCornerGrid(bitmap);
        BitGrid consumed = BuildCornerGrid(bitmap);
        const bool automatic = request.detail < 0;
        // Detail 1 or more gives tolerance 0, which keeps every point, and 0.25 gives 0.75. The -1
        // is a placeholder replaced once all paths have been simplified.
        float tolerance = automatic ? -1.0f : 1.0f - std::min(request.detail, 1.0f);
        float signedAreaSum = 0;
        std::vector<OutlinePath> kept;
        for (OutlinePath& path : TraceOutlines(reference, consumed))
        {
            // Holes need the request's consent and, in automatic mode, at least a quarter of the
            // rectangle: 1024 square pixels in a 64 by 64 sprite.
            if (path.sign == '-' && (!request.holes || (automatic && path.area < float(w) * float(h) * 0.25f)))
                continue;
            signedAreaSum += path.sign == '+' ? path.area : -path.area;
            kept.push_back(std::move(path));
        }
        int32_t triangles = 0;
        for (OutlinePath& path : kept)
        {
            Simplify(path);
            OffsetOutwards(path, float(w), float(h));
            triangles += path.sign == '-' ? 2 : int32_t(path.points.size()) - 2;
        }
        if (automatic)
            tolerance = triangles > 0 ? std::clamp(1.0f - 0.00040690103f * signedAreaSum / float(triangles), 0.0f, 1.0f) : 0.0f;
        for (OutlinePath& path : kept)
            Decimate(path, tolerance);
        traced = std::move(kept);
    }

    std::vector<std::vector<Vector2f>> cleaned;
    for (const OutlinePath& path : traced)
    {
        std::vector<Vector2f> points;
        for (const OutlinePoint& point : path.points)
            points.push_back(point.position);
        // The one-pixel offset and the shifts in Decimate can carry a solid outline past its box;
        // supplied outlines and holes are left unclipped.
        if (!given && path.sign == '+')
            points = ClipToBounds(std::move(points), path);
        // Rounds halves upwards, so 2.5 becomes 3 and -2.5 becomes -2. Rounding can make points
        // coincide or line up, which is why Clean follows it.
        for (Vector2f& p : points)
            p = Vector2f(std::floor(p.x + 0.5f), std::floor(p.y + 0.5f));
        Clean(points);
        cleaned.push_back(std::move(points));
    }
    // Appends to whatever the list already holds. The points are relative to the pivot and still
    // in pixels, unlike the mesh positions, which are divided by pixelsPerUnit.
    if (paths != nullptr && !given)
        for (const std::vector<Vector2f>& points : cleaned)
        {
            dynamic_array<Vector2f> out(kMemDynamicArray);
            for (const Vector2f& p : points)
                out.push_back(Vector2f(p.x - E, p.y - G));
            paths->push_back(out);
        }
    if (meshBlock != nullptr)
        WriteMesh(cleaned, *meshBlock, E, G, request);
    if (coveredRect != nullptr)
    {
        // With no path left, for example in a fully transparent sprite, the whole rectangle is
        // reported. Otherwise the result is the union of the path boxes, relative to (x0, y0).
        if (traced.empty())
            *coveredRect = Rectf(0, 0, float(w), float(h));
        else
        {
            float minX = traced[0].minX, minY = traced[0].minY, maxX = traced[0].maxX, maxY = traced[0].maxY;
            for (const OutlinePath& path : traced)
            {
                minX = std::min(minX, path.minX);
                minY = std::min(minY, path.minY);
                maxX = std::max(maxX, path.maxX);
                maxY = std::max(maxY, path.maxY);
            }
            *coveredRect = Rectf(minX, minY, maxX - minX, maxY - minY);
        }
    }
}
