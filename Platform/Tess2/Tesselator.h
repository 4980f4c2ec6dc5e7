#pragma once
// The polygon tessellation kit's stand-in: contours of 2-D points in, triangles out, over the GL
// utility library's tessellator. A tessellator takes contours, tessellates them with a winding
// rule and then holds the vertex list and the triangle elements until the next call or its
// deletion. Triangles only (no polygon merging, no boundary contours); the triangle order is the
// utility library's.
#include <cstddef>

typedef float TESSreal;
typedef int TESSindex;
struct TESStesselator;

// The memory hooks of a tessellator; null fields (or a null record) use the C library.
struct TESSalloc
{
    void* (*memalloc)(void* userData, unsigned int size);
    void* (*memrealloc)(void* userData, void* ptr, unsigned int size);
    void (*memfree)(void* userData, void* ptr);
    void* userData;
};

enum TessWindingRule
{
    TESS_WINDING_ODD,
    TESS_WINDING_NONZERO,
    TESS_WINDING_POSITIVE,
    TESS_WINDING_NEGATIVE,
    TESS_WINDING_ABS_GEQ_TWO,
};

enum TessElementType
{
    TESS_POLYGONS,
};

constexpr TESSindex TESS_UNDEF = ~TESSindex(0);

// Null when the utility library cannot create its tessellator.
TESStesselator* tessNewTess(TESSalloc* alloc);
void tessDeleteTess(TESStesselator* tess);
// One contour of count vertices of size (2 or 3) coordinates, stride bytes apart; only the first
// two coordinates are used.
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);
// Tessellates every contour added since the last call into triangles: elementType
// TESS_POLYGONS with polySize 3 and vertexSize 2 are the only shape offered (anything else
// answers 0). The normal, when given, orients the triangles; without it the library finds one.
// 1 on success, 0 on failure (the element and vertex lists are then empty).
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize, const TESSreal* normal);
// The output: vertexSize coordinates per vertex, polySize indices per element.
int tessGetVertexCount(TESStesselator* tess);
const TESSreal* tessGetVertices(TESStesselator* tess);
int tessGetElementCount(TESStesselator* tess);
const TESSindex* tessGetElements(TESStesselator* tess);
