/*
 * Offers the tess functions on top of the GLU tessellator, for two-dimensional vertices and
 * separate triangles only. tessAddContour collects points, and tessTesselate feeds them to GLU,
 * whose callbacks write shared vertices and triangle indices into the same TESStesselator for the
 * getters to return. Points travel through GLU as index numbers in the form of pointers. Each
 * tessTesselate uses up the collected contours, so they must be added again before the next one.
 */
#include "Platform/Tess2/Tesselator.h"

#include <GL/glu.h>
#include <array>
#include <dlfcn.h>
#include <deque>
#include <new>
#include <vector>

namespace
{
// The utility library is opened privately at first use rather than linked: it depends on the
// desktop GL library, whose entry points would otherwise become visible process-wide and be
// taken for OpenGL ES ones by the renderer's entry-point lookup.
struct GluFunctions
{
    decltype(&gluNewTess) newTess = nullptr;
    decltype(&gluDeleteTess) deleteTess = nullptr;
    decltype(&gluTessCallback) tessCallback = nullptr;
    decltype(&gluTessProperty) tessProperty = nullptr;
    decltype(&gluTessNormal) tessNormal = nullptr;
    decltype(&gluTessBeginPolygon) tessBeginPolygon = nullptr;
    decltype(&gluTessBeginContour) tessBeginContour = nullptr;
    decltype(&gluTessVertex) tessVertex = nullptr;
    decltype(&gluTessEndContour) tessEndContour = nullptr;
    decltype(&gluTessEndPolygon) tessEndPolygon = nullptr;
    bool loaded = false;
};

template<typename Function>
bool Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

GluFunctions LoadGlu()
{
    GluFunctions glu;
    void* library = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return glu;
    // One missing function leaves loaded false, and tessNewTess then returns null. The library is
    // not closed, because the pointers stay in use for the life of the process.
    glu.loaded = Resolve(library, "gluNewTess", glu.newTess) && Resolve(library, "gluDeleteTess", glu.deleteTess) &&
                 Resolve(library, "gluTessCallback", glu.tessCallback) && Resolve(library, "gluTessProperty", glu.tessProperty) &&
                 Resolve(library, "gluTessNormal", glu.tessNormal) && Resolve(library, "gluTessBeginPolygon", glu.tessBeginPolygon) &&
                 Resolve(library, "gluTessBeginContour", glu.tessBeginContour) && Resolve(library, "gluTessVertex", glu.tessVertex) &&
                 Resolve(library, "gluTessEndContour", glu.tessEndContour) && Resolve(library, "gluTessEndPolygon", glu.tessEndPolygon);
    return glu;
}

const GluFunctions& Glu()
{
    // Runs LoadGlu once, even when several threads come here first; a failed load is remembered
    // and not tried again.
    static const GluFunctions glu = LoadGlu();
    return glu;
}
}

struct TESStesselator
{
    GLUtesselator* glu = nullptr;
    // Contour points in the utility library's layout.
    std::vector<std::array<GLdouble, 3>> coordinates;
    std::vector<std::pair<size_t, int>> contours; // first point, point count
    // Every point the library may hand back: the contour points, then the combined ones. A deque
    // keeps their addresses while combined points are added, as the library keeps the pointers
    // until the polygon ends.
    std::deque<std::array<GLdouble, 3>> points;
    // Runs parallel to points: -1 until a point is first output, then its index in vertices.
    std::vector<int> pointToOutput;
    std::vector<TESSindex> elements;
    std::vector<TESSreal> vertices;
    bool failed = false;
    TESSalloc alloc{};
};

namespace
{
void* PointAddress(size_t point)
{
    // The index is shifted by one so that point 0 does not become a null pointer: 0 travels as 1,
    // and PointOf gives 0 back. The result is no real address and must not be dereferenced.
    return reinterpret_cast<void*>(point + 1);
}

size_t PointOf(void* data)
{
    return reinterpret_cast<size_t>(data) - 1;
}

// The kind of primitive can be ignored, since with an edge flag callback GLU sends GL_TRIANGLES
// only.
void GLAPIENTRY OnBegin(GLenum, void*) {}
// Present only so that the library hands out separate triangles, never fans or strips.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY OnVertex(void* vertexData, void* polygonData)
{
    TESStesselator& tess = *static_cast<TESStesselator*>(polygonData);
    const size_t point = PointOf(vertexData);
    // A point gets its output vertex on first use and shares it afterwards. A square cut into two
    // triangles makes six calls, but leaves four vertices (eight numbers) and six indices.
    if (tess.pointToOutput[point] < 0)
    {
        tess.pointToOutput[point] = int(tess.vertices.size() / 2);
        tess.vertices.push_back(TESSreal(tess.points[point][0]));
        tess.vertices.push_back(TESSreal(tess.points[point][1]));
    }
    tess.elements.push_back(tess.pointToOutput[point]);
}

void GLAPIENTRY OnCombine(GLdouble coords[3], void* vertexData[4], GLfloat weight[4], void** outData, void* polygonData)
{
    (void)vertexData;
    (void)weight;
    TESStesselator& tess = *static_cast<TESStesselator*>(polygonData);
    // GLU asks for a new point where edges cross or points coincide. Both lists must grow
    // together, or OnVertex would look past the end of pointToOutput. After 8 contour points,
    // numbered 0 to 7, the first combined one is point 8.
    const size_t point = tess.points.size();
    tess.points.push_back({coords[0], coords[1], 0.0});
    tess.pointToOutput.push_back(-1);
    *outData = PointAddress(point);
}

void GLAPIENTRY OnError(GLenum, void* polygonData)
{
    static_cast<TESStesselator*>(polygonData)->failed = true;
}

GLdouble WindingOf(int rule)
{
    switch (rule)
    {
        case TESS_WINDING_ODD: return GLU_TESS_WINDING_ODD;
        case TESS_WINDING_NONZERO: return GLU_TESS_WINDING_NONZERO;
        case TESS_WINDING_POSITIVE: return GLU_TESS_WINDING_POSITIVE;
        case TESS_WINDING_NEGATIVE: return GLU_TESS_WINDING_NEGATIVE;
        default: return GLU_TESS_WINDING_ABS_GEQ_TWO;
    }
}
}

TESStesselator* tessNewTess(TESSalloc* alloc)
{
    if (!Glu().loaded)
        return nullptr;
    GLUtesselator* glu = Glu().newTess();
    if (glu == nullptr)
        return nullptr;
    // The caller's allocator serves only this struct; the containers inside it use the normal
    // heap.
    void* storage = alloc != nullptr && alloc->memalloc != nullptr ? alloc->memalloc(alloc->userData, sizeof(TESStesselator))
                                                                   : ::operator new(sizeof(TESStesselator), std::nothrow);
    if (storage == nullptr)
    {
        Glu().deleteTess(glu);
        return nullptr;
    }
    TESStesselator* tess = new (storage) TESStesselator;
    tess->glu = glu;
    if (alloc != nullptr)
        tess->alloc = *alloc;
    // The _DATA forms also pass on the pointer given to tessBeginPolygon, which is how the
    // callbacks find their TESStesselator.
    Glu().tessCallback(glu, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&OnBegin));
    Glu().tessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&OnEdgeFlag));
    Glu().tessCallback(glu, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&OnVertex));
    Glu().tessCallback(glu, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&OnCombine));
    Glu().tessCallback(glu, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&OnError));
    Glu().tessProperty(glu, GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
    return tess;
}

void tessDeleteTess(TESStesselator* tess)
{
    if (tess == nullptr)
        return;
    Glu().deleteTess(tess->glu);
    // Copied out first, because the destructor ends the life of tess->alloc before the memory is
    // given back.
    const TESSalloc alloc = tess->alloc;
    tess->~TESStesselator();
    if (alloc.memfree != nullptr)
        alloc.memfree(alloc.userData, tess);
    else
        ::operator delete(tess);
}

void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count)
{
    if (tess == nullptr || pointer == nullptr || count <= 0 || size < 2)
        return;
    const char* bytes = static_cast<const char*>(pointer);
    const size_t first = tess->coordinates.size();
    for (int i = 0; i < count; ++i)
    {
        // stride counts bytes, so with a stride of 16 the third point is read at byte 32. Only two
        // coordinates are read, even when size is larger.
        const TESSreal* point = reinterpret_cast<const TESSreal*>(bytes + size_t(i) * size_t(stride));
        tess->coordinates.push_back({point[0], point[1], 0.0});
    }
    // Keeps an index rather than a pointer, as coordinates may move when it grows: contours of 4
    // and 3 points are stored as (0, 4) and (4, 3).
    tess->contours.emplace_back(first, count);
}

int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize, const TESSreal* normal)
{
    if (tess == nullptr)
        return 0;
    tess->elements.clear();
    tess->vertices.clear();
    tess->failed = false;
    tess->points.assign(tess->coordinates.begin(), tess->coordinates.end());
    tess->pointToOutput.assign(tess->points.size(), -1);
    // Other element types, polygon sizes or vertex sizes return 0, but still use up the contours.
    const bool offered = elementType == TESS_POLYGONS && polySize == 3 && vertexSize == 2;
    if (offered)
    {
        Glu().tessProperty(tess->glu, GLU_TESS_WINDING_RULE, WindingOf(windingRule));
        // Without a normal, zeros tell GLU to derive one from the points.
        if (normal != nullptr)
            Glu().tessNormal(tess->glu, normal[0], normal[1], normal[2]);
        else
            Glu().tessNormal(tess->glu, 0, 0, 0);
        Glu().tessBeginPolygon(tess->glu, tess);
        for (const auto& [first, count] : tess->contours)
        {
            Glu().tessBeginContour(tess->glu);
            for (int i = 0; i < count; ++i)
            {
                const size_t point = first + size_t(i);
                Glu().tessVertex(tess->glu, tess->points[point].data(), PointAddress(point));
            }
            Glu().tessEndContour(tess->glu);
        }
        // The triangles are made inside this call, so points and pointToOutput may still grow
        // until it returns.
        Glu().tessEndPolygon(tess->glu);
    }
    tess->coordinates.clear();
    tess->contours.clear();
    // A failure empties both outputs, so the getters report zero counts.
    if (!offered || tess->failed || tess->elements.size() % 3 != 0)
    {
        tess->elements.clear();
        tess->vertices.clear();
        return 0;
    }
    return 1;
}

int tessGetVertexCount(TESStesselator* tess)
{
    return tess != nullptr ? int(tess->vertices.size() / 2) : 0;
}

const TESSreal* tessGetVertices(TESStesselator* tess)
{
    // The array belongs to tess and lasts until the next tessTesselate or tessDeleteTess.
    return tess != nullptr ? tess->vertices.data() : nullptr;
}

int tessGetElementCount(TESStesselator* tess)
{
    // Counts triangles, not indices: six indices give 2.
    return tess != nullptr ? int(tess->elements.size() / 3) : 0;
}

const TESSindex* tessGetElements(TESStesselator* tess)
{
    return tess != nullptr ? tess->elements.data() : nullptr;
}
