/*
 * Answers two separate questions about UI rectangles: whether a screen point hits one, and where
 * its points and edges land on a canvas's pixel grid. The hit test turns the rectangle into four
 * transformed corners, then either casts a camera ray at two triangles or falls back to a flat
 * even-odd test in x and y. Snapping first gathers matrices, grid origin and scale into a
 * PixelSnap, then carries each point into the reference canvas, rounds it there and carries it
 * back. Nothing is cached between calls, so each one reads the current transforms and canvas
 * settings.
 */
#include "Modules/UI/RectTransformUtility.h"
#include <algorithm>
#include <cmath>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasRenderServices.h"
#include "Modules/UI/Internal/ComponentTransforms.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Vector4.h"

namespace
{
constexpr float kMinimumW = 1e-7f;

Vector4f Multiply(const Matrix4x4f& m, const Vector4f& v)
{
    Vector4f out;
    for (int row = 0; row < 4; ++row)
        out[row] = m.Get(row, 0) * v.x + m.Get(row, 1) * v.y + m.Get(row, 2) * v.z + m.Get(row, 3) * v.w;
    return out;
}

// Element space to reference canvas space (M) and back (N); a singular M gives a zero N.
struct PixelSnap
{
    Matrix4x4f toReference;
    Matrix4x4f fromReference;
    Vector2f origin;
    float scale;

    // Rounds on a grid of step 1 / scale that starts at origin, with halves going up. With origin
    // 0 and scale 2, a reference x of 10.3 becomes floor(20.6 + 0.5) / 2 = 10.5. The scale must
    // not be zero, which MakePixelSnap ensures.
    Vector2f Adjust(const Vector2f& point) const
    {
        Vector4f q = Multiply(toReference, Vector4f(point.x, point.y, 0.0f, 1.0f));
        if (std::fabs(q.w) > kMinimumW)
            q = Vector4f(q.x / q.w, q.y / q.w, q.z / q.w, q.w);
        else
            q = Vector4f(0.0f, 0.0f, 0.0f, q.w);
        const float sx = origin.x + std::floor((q.x - origin.x) * scale + 0.5f) / scale;
        const float sy = origin.y + std::floor((q.y - origin.y) * scale + 0.5f) / scale;
        // The unsnapped z goes back in, so a tilted element keeps its depth in reference space.
        const Vector4f r = Multiply(fromReference, Vector4f(sx, sy, q.z, 1.0f));
        if (std::fabs(r.w) > kMinimumW)
            return Vector2f(r.x / r.w, r.y / r.w);
        return Vector2f(0.0f, 0.0f);
    }
};

// False (nothing to snap) unless the canvas snaps and its reference canvas has a RectTransform.
bool MakePixelSnap(Transform& element, UI::Canvas* canvas, PixelSnap& out)
{
    if (canvas == nullptr || canvas->GetEffectiveRenderMode() == UI::Canvas::kWorldSpace || canvas->GetScaleFactor() == 0.0f ||
        !canvas->GetPixelPerfect())
        return false;
    // The climb stops at the first parent that is not pixel perfect, even if a canvas further up
    // is.
    UI::Canvas* reference = canvas;
    while (reference->GetParentCanvas() != nullptr && reference->GetParentCanvas()->GetPixelPerfect())
        reference = reference->GetParentCanvas();
    UI::RectTransform* referenceRect = UI::detail::RectTransformOf(*reference);
    if (referenceRect == nullptr)
        return false;
    out.toReference = referenceRect->GetWorldToLocalMatrix();
    out.toReference.MultiplyInPlace(element.GetLocalToWorldMatrix());
    // With the zero matrix, w comes out as 0 in Adjust, so each point snaps to (0, 0).
    if (!Matrix4x4f::InvertGeneral(out.toReference, out.fromReference))
        std::fill(out.fromReference.m_Data, out.fromReference.m_Data + 16, 0.0f);
    const Rectf rect = referenceRect->GetRect();
    out.origin = Vector2f(rect.x, rect.y);
    out.scale = canvas->GetScaleFactor();
    return true;
}
}

namespace UI
{
float DistancePointSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = b - a;
    // This is the squared length; it is zero when a and b coincide, and the distance to a is then
    // the answer.
    const float length = Dot(d, d);
    if (length != 0.0f)
    {
        // The projection of p as a fraction of the segment: for a = (0,0,0), b = (4,0,0), p =
        // (6,0,0) it is 24 / 16 = 1.5, past the end, so b is nearest.
        const float t = Dot(p - a, d) / length;
        if (t > 1.0f)
            return Magnitude(p - b);
        if (t >= 0.0f)
            return Magnitude(p - (a + d * t));
    }
    return Magnitude(p - a);
}

float PointInQuad2D(const Vector3f corners[4], const Vector2f& point)
{
    bool inside = false;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& ci = corners[i];
        const Vector3f& cj = corners[i == 0 ? 3 : i - 1];
        // An edge of constant y fails the first comparison, which keeps the division from meeting
        // a zero divisor.
        if ((point.y < ci.y) != (point.y < cj.y) && point.x < ci.x + (point.y - ci.y) * (cj.x - ci.x) / (cj.y - ci.y))
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    const Vector3f p(point.x, point.y, 0.0f);
    float nearest = DistancePointSegment(p, corners[0], corners[1]);
    for (int i = 1; i < 4; ++i)
        nearest = std::min(nearest, DistancePointSegment(p, corners[i], corners[(i + 1) % 4]));
    return nearest;
}

namespace RectTransformUtility
{
bool PointInRectangle(const Vector2f& screenPoint, RectTransform* rect, Camera* camera)
{
    if (rect == nullptr)
        return false;
    const Rectf r = rect->GetRect();
    // The corners run around the perimeter; the edge walk in PointInQuad2D and the split along the
    // 0-2 diagonal below both depend on that order.
    Vector3f corners[4] = {Vector3f(r.x, r.y, 0.0f),
                           Vector3f(r.x, r.y + r.height, 0.0f),
                           Vector3f(r.x + r.width, r.y + r.height, 0.0f),
                           Vector3f(r.x + r.width, r.y, 0.0f)};
    for (Vector3f& corner : corners)
        corner = rect->TransformPoint(corner);
    CanvasRenderServices* services = GetCanvasRenderServices();
    if (camera != nullptr && services != nullptr)
    {
        const Ray ray = services->ScreenPointToRay(*camera, screenPoint);
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) || IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
    }
    // A point outside by the crossing count but at distance 0 from an edge still counts as a hit.
    return PointInQuad2D(corners, screenPoint) == 0.0f;
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas)
{
    PixelSnap snap;
    if (element == nullptr || !MakePixelSnap(*element, canvas, snap))
        return point;
    return snap.Adjust(point);
}

Rectf PixelAdjustRect(RectTransform* element, Canvas* canvas)
{
    if (element == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const Rectf r = element->GetRect();
    PixelSnap snap;
    if (!MakePixelSnap(*element, canvas, snap))
        return r;
    // Each edge is snapped at its midpoint and the size is taken from the results, so it can
    // change: unrotated at scale 1 and origin 0, x 0.4 and width 10.2 give edges 0 and 11, hence
    // width 11.
    const float left = snap.Adjust(Vector2f(r.x, r.y + r.height * 0.5f)).x;
    const float bottom = snap.Adjust(Vector2f(r.x + r.width * 0.5f, r.y)).y;
    const float right = snap.Adjust(Vector2f(r.x + r.width, r.y + r.height * 0.5f)).x;
    const float top = snap.Adjust(Vector2f(r.x + r.width * 0.5f, r.y + r.height)).y;
    return Rectf(left, bottom, right - left, top - bottom);
}
}
}
