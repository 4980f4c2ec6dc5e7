#pragma once
// Where a laid-out text block's origin goes in a rectangle by its anchor (0-8: upper, middle and
// lower rows of left, center and right columns): the column's x, and the row's y for a block of
// the given height. Other anchors place it at the upper left.
#include <cstdint>
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

Vector2f GetTextAnchorOffset(int32_t anchor, float blockHeight, const Rectf& rect);
