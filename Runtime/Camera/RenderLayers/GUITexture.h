#pragma once
// The drawing state of GUI textures: the GUI matrix with its inverse and the target's pixel size,
// set by the immediate-mode GUI before it draws, and the pixel snapping of GUI points and rects
// under them. Snapping is off while either pixel dimension is 0 or less. Main thread.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

void SetGUITextureMatrices(const Matrix4x4f& matrix, const Matrix4x4f& inverseMatrix);
void SetGUITexturePixelSize(float width, float height);

// The point moved onto the nearest pixel of the target under the GUI matrix: a pixel coordinate
// whose fraction is 0.52 or more goes up, below it down.
Vector2f SnapGUIPoint(const Vector2f& point);
// The two corners snapped apart; pixelRect gets the rect in the target's pixels (unsnapped: 0).
Rectf SnapGUIRect(const Rectf& rect, Rectf& pixelRect);
