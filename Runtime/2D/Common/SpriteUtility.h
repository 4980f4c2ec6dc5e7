#pragma once
// The outline generator of sprites: the pixels of a sprite's rectangle become simplified polygon
// outlines (alpha thresholded, grown, traced on the pixel-corner grid, simplified, pushed out by a
// pixel, decimated, clipped and rounded), handed back as paths or triangulated into the sprite's
// mesh block. Serves tight sprite meshes and generated physics shapes. Main thread.
#include <cstdint>
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture2D;
class SharedMeshData;

typedef dynamic_array<dynamic_array<Vector2f>> SpriteOutlinePaths;

struct SpriteOutlineRequest
{
    Rectf rect{0, 0, 0, 0};       // the sprite's rectangle in texture pixels
    Vector2f pivotOffset{0, 0};   // the pivot in pixels from the rectangle's centre
    int32_t alphaThreshold = 0;   // a pixel is solid when its alpha is above this
    bool holes = true;            // inner boundaries are kept
    uint32_t extrude = 1;         // pixels of growth: 0 acts as 1, above 32 as 32
    float pixelsPerUnit = 100.0f; // the mesh's units
    float detail = -1.0f;         // 0..1, negative: automatic
    bool isPolygon = false;       // polygon sprites keep unrounded mesh vertices
};

// A given non-empty outline (pixels around the rectangle's centre) is used instead of tracing;
// otherwise traced, when given, receives the traced outlines (pixels around the pivot). The mesh block, when
// given, receives the triangles (positions and first texture coordinates, 16-bit indices, one
// appended sub-mesh); the covered rectangle the outlines' bounds in cropped-image pixels; the
// UV transform (pixelsPerUnit, pivot x, pixelsPerUnit, pivot y) in texture pixels. A rectangle
// outside the texture or unreadable pixels produce nothing (the latter with an error).
void GenerateSpriteOutline(Texture2D& texture, const SpriteOutlineRequest& request, const SpriteOutlinePaths* outline, SpriteOutlinePaths* traced,
                           SharedMeshData* meshBlock, Rectf* coveredRect, Vector4f* uvTransform);
