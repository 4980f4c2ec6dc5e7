#pragma once
// GUI texture drawing: a texture into a screen rectangle (GUI coordinates, y down) with a colour,
// optional nine-slice borders, border widths and corner radii, through the dynamic buffer. The
// drawing state (the GUI matrix with its inverse and the target's pixel size) is set by the
// immediate-mode GUI before it draws; GUI points and rects snap to the target's pixels under it.
// Snapping is off while either pixel dimension is 0 or less. Main thread.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class Material;
class Texture;

void SetGUITextureMatrices(const Matrix4x4f& matrix, const Matrix4x4f& inverseMatrix);
void SetGUITexturePixelSize(float width, float height);

// The point moved onto the nearest pixel of the target under the GUI matrix: a pixel coordinate
// whose fraction is 0.52 or more goes up, below it down.
Vector2f SnapGUIPoint(const Vector2f& point);
// The two corners snapped apart; pixelRect gets the rect in the target's pixels (unsnapped: 0).
Rectf SnapGUIRect(const Rectf& rect, Rectf& pixelRect);

// The shader values of one draw: "_Rect", "_CornerRadiuses" (each within [0, half the shorter
// side]) and "_BorderWidths" (the whole rect when all four are 0, else each within the side less
// its radius).
struct GUITextureShaderValues
{
    Vector4f rect;
    Vector4f cornerRadii;
    Vector4f borderWidths;
};
GUITextureShaderValues ComputeGUITextureShaderValues(const Rectf& snappedRect, const Vector4f& borderWidths, const Vector4f& cornerRadii);

// Draws the texture's source rect (texture space, 0..1) into the screen rect; material null takes
// "Hidden/Internal-GUITexture", a negative pass draws every pass. A null texture or material or a
// pass past the material's count is reported and draws nothing.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
                    int32_t bottomBorder, ColorRGBA32 color, const Vector4f& borderWidths, const Vector4f& cornerRadii, Material* material,
                    int32_t pass);
void DrawGUITextureSimple(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material, int32_t pass);
void DrawGUITextureWithBorders(const Rectf& screenRect, Texture* texture, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
                               int32_t bottomBorder, ColorRGBA32 color, Material* material, int32_t pass);
