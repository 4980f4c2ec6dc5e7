#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include <cmath>

namespace
{
struct GUITextureState
{
    Matrix4x4f matrix = kMatrix4x4Identity;
    Matrix4x4f inverse = kMatrix4x4Identity;
    Vector2f pixelSize{0.0f, 0.0f};
};
GUITextureState s_State;

// m × (x, y, z, 1), the first two components.
Vector2f TransformXY(const Matrix4x4f& m, float x, float y, float z)
{
    return Vector2f(m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 2) * z + m.Get(0, 3),
                    m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 2) * z + m.Get(1, 3));
}

bool Snapping()
{
    return s_State.pixelSize.x > 0.0f && s_State.pixelSize.y > 0.0f;
}

// The snapped point and, in pixel, the target pixel it went to.
Vector2f Snap(const Vector2f& point, Vector2f& pixel)
{
    const Matrix4x4f& m = s_State.matrix;
    const Vector2f p = TransformXY(m, point.x, point.y, 0.0f);
    const float z = m.Get(2, 0) * point.x + m.Get(2, 1) * point.y + m.Get(2, 3);
    const Vector2f size = s_State.pixelSize;
    // 0.48, not 0.5: a coordinate exactly between two pixels goes down.
    pixel = Vector2f(std::floor(size.x * (p.x + 1.0f) * 0.5f + 0.48f), std::floor(size.y * (p.y + 1.0f) * 0.5f + 0.48f));
    return TransformXY(s_State.inverse, pixel.x / size.x * 2.0f - 1.0f, pixel.y / size.y * 2.0f - 1.0f, z);
}
}

void SetGUITextureMatrices(const Matrix4x4f& matrix, const Matrix4x4f& inverseMatrix)
{
    s_State.matrix = matrix;
    s_State.inverse = inverseMatrix;
}

void SetGUITexturePixelSize(float width, float height)
{
    s_State.pixelSize = Vector2f(width, height);
}

Vector2f SnapGUIPoint(const Vector2f& point)
{
    if (!Snapping())
        return point;
    Vector2f pixel;
    return Snap(point, pixel);
}

Rectf SnapGUIRect(const Rectf& rect, Rectf& pixelRect)
{
    pixelRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    if (!Snapping())
        return rect;
    Vector2f pixel0, pixel1;
    const Vector2f corner0 = Snap(Vector2f(rect.x, rect.y), pixel0);
    const Vector2f corner1 = Snap(Vector2f(rect.x + rect.width, rect.y + rect.height), pixel1);
    pixelRect = Rectf(pixel0.x, pixel0.y, pixel1.x - pixel0.x, pixel1.y - pixel0.y);
    return Rectf(corner0.x, corner0.y, corner1.x - corner0.x, corner1.y - corner0.y);
}
