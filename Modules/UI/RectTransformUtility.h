#pragma once
// The geometry behind the scripts' rect utility: whether a screen point lies inside a UI
// element's rectangle, and how points and rectangles of a pixel-perfect canvas snap to its pixel
// grid. Main thread.
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class RectTransform;

namespace RectTransformUtility
{
// With a camera, whether the camera's ray through the point hits the rectangle; without one,
// whether the point lies inside the rectangle's x-y projection. False without a rect transform.
bool PointInRectangle(const Vector2f& screenPoint, RectTransform* rect, Camera* camera);
// The point of the element snapped to whole pixels of the reference canvas; unchanged unless
// the canvas is pixel perfect, not world space and of non-zero scale.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);
// The element's rectangle with its edges snapped the same way.
Rectf PixelAdjustRect(RectTransform* element, Canvas* canvas);
}

// 0 when the point lies inside the quad of the corners' x and y (even-odd), else its distance to
// the nearest edge.
float PointInQuad2D(const Vector3f corners[4], const Vector2f& point);
// The distance from p to the segment a-b.
float DistancePointSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b);
}
