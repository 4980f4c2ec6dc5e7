/*
 * Splits the anchor into a column (remainder by 3) and a row (quotient): 5 gives column 2 and row
 * 1, the right edge at middle height.
 */
#include "Runtime/IMGUI/GUITextAnchor.h"

Vector2f GetTextAnchorOffset(int32_t anchor, float blockHeight, const Rectf& rect)
{
    if (anchor < 0 || anchor > 8)
        return Vector2f(rect.x, rect.y);
    const int32_t column = anchor % 3;
    const int32_t row = anchor / 3;
    const float x = column == 0 ? rect.x : (column == 1 ? rect.x + rect.width / 2.0f : rect.x + rect.width);
    // A block taller than the rectangle starts above it in the middle and lower rows.
    const float y = row == 0 ? rect.y : (row == 1 ? rect.y + (rect.height - blockHeight) / 2.0f : rect.y + rect.height - blockHeight);
    return Vector2f(x, y);
}
