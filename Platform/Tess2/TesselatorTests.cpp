/*
 * Runs contours through the tessellator and judges the output by covered area and index range, so
 * the tests hold for whatever order the triangles come in. A shared helper goes through the whole
 * sequence of create, add, tessellate, copy and delete, and hands back copies that outlive the
 * tessellator. The last test bypasses that helper and counts calls to its own memory hooks
 * instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include "Platform/Tess2/Tesselator.h"

namespace
{
struct Point
{
    float x, y;
    float padding; // a stride wider than the two coordinates
};

// Half the cross product of two edges. Each index is doubled because a vertex is an x, y pair. The
// absolute value keeps triangles of opposite winding from cancelling in a sum: (0,0), (4,0), (0,4)
// gives |4 * 4 - 0 * 0| / 2 = 8 in either order.
double TriangleArea(const TESSreal* v, const TESSindex* e)
{
    const TESSreal* a = v + e[0] * 2;
    const TESSreal* b = v + e[1] * 2;
    const TESSreal* c = v + e[2] * 2;
    return std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2.0;
}

struct Result
{
    int ok;
    std::vector<TESSreal> vertices;
    std::vector<TESSindex> elements;
    double area = 0;
};

Result Tessellate(const std::vector<std::vector<Point>>& contours, int rule, int polySize = 3)
{
    TESStesselator* tess = tessNewTess(nullptr);
    EXPECT_NE(nullptr, tess);
    for (const std::vector<Point>& contour : contours)
        tessAddContour(tess, 2, contour.data(), sizeof(Point), int(contour.size()));
    Result result;
    result.ok = tessTesselate(tess, rule, TESS_POLYGONS, polySize, 2, nullptr);
    const TESSreal* v = tessGetVertices(tess);
    const TESSindex* e = tessGetElements(tess);
    // The copies are taken before tessDeleteTess, which ends the life of both lists. After a
    // failure the counts are 0, so both ranges are empty.
    result.vertices.assign(v, v + tessGetVertexCount(tess) * 2);
    result.elements.assign(e, e + tessGetElementCount(tess) * 3);
    for (int i = 0; i < tessGetElementCount(tess); ++i)
        result.area += TriangleArea(v, e + i * 3);
    tessDeleteTess(tess);
    return result;
}
}

// Coverage, not triangle lists: the triangles' areas add up to the filled region and every index
// names an output vertex.
TEST(Tesselator, TrianglesCoverTheFilledRegionWithIndicesInRange)
{
    // The padding of 9 would turn up as a coordinate if the stride were ignored. The hole runs
    // against the outer square, so the winding inside it is 1 - 1 = 0 and 100 - 16 = 84 stays
    // filled.
    const std::vector<Point> outer = {{0, 0, 9}, {10, 0, 9}, {10, 10, 9}, {0, 10, 9}};
    const std::vector<Point> hole = {{3, 3, 9}, {3, 7, 9}, {7, 7, 9}, {7, 3, 9}};
    // Running the same way as the outer square gives a winding of 2 inside: filled under the
    // nonzero rule (100), empty under the odd rule (84).
    const std::vector<Point> sameWayInside = {{3, 3, 9}, {7, 3, 9}, {7, 7, 9}, {3, 7, 9}};
    // Two squares crossing: (0..4)² and (2..6)² overlap in (2..4)².
    const std::vector<Point> a = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    // The shared 2 by 2 square counts once: 16 + 16 - 4 = 28.
    const std::vector<Point> b = {{2, 2, 0}, {6, 2, 0}, {6, 6, 0}, {2, 6, 0}};
    struct Case
    {
        std::vector<std::vector<Point>> contours;
        int rule;
        double area;
    } cases[] = {
        {{outer}, TESS_WINDING_NONZERO, 100},
        {{outer, hole}, TESS_WINDING_NONZERO, 84},
        {{outer, sameWayInside}, TESS_WINDING_NONZERO, 100},
        {{outer, sameWayInside}, TESS_WINDING_ODD, 84},
        {{a, b}, TESS_WINDING_NONZERO, 28}, // the crossing makes new vertices
    };
    for (const Case& c : cases)
    {
        const Result r = Tessellate(c.contours, c.rule);
        EXPECT_EQ(1, r.ok);
        EXPECT_NEAR(c.area, r.area, 1e-3);
        EXPECT_FALSE(r.elements.empty());
        for (TESSindex index : r.elements)
        {
            EXPECT_GE(index, 0);
            EXPECT_LT(index, TESSindex(r.vertices.size() / 2));
        }
    }
}

TEST(Tesselator, NothingToTessellateOrAnUnofferedShapeGivesNoElements)
{
    const Result empty = Tessellate({}, TESS_WINDING_NONZERO);
    EXPECT_TRUE(empty.elements.empty());
    const std::vector<Point> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Four corners per element is not offered, so even a valid square must answer 0 and leave both
    // lists empty.
    const Result quads = Tessellate({square}, TESS_WINDING_NONZERO, 4);
    EXPECT_EQ(0, quads.ok);
    EXPECT_TRUE(quads.elements.empty());
    EXPECT_TRUE(quads.vertices.empty());
}

TEST(Tesselator, TheGivenAllocatorHoldsTheTessellator)
{
    struct Counts
    {
        int allocated = 0, freed = 0;
    } counts;
    // Value initialisation leaves memrealloc null. The lambdas capture nothing, as plain function
    // pointers require, so the counters reach them through userData.
    TESSalloc alloc{};
    alloc.memalloc = [](void* user, unsigned int size) -> void* {
        ++static_cast<Counts*>(user)->allocated;
        return ::operator new(size);
    };
    alloc.memfree = [](void* user, void* pointer) {
        ++static_cast<Counts*>(user)->freed;
        ::operator delete(pointer);
    };
    alloc.userData = &counts;
    tessDeleteTess(tessNewTess(&alloc));
    EXPECT_EQ(1, counts.allocated);
    EXPECT_EQ(1, counts.freed);
}
