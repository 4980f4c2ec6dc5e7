// Script layouts: best fit over the layout passes, the block placed in its rectangle, and the
// records converted with y up.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextGenerator.h"

namespace TextRendering
{
namespace
{
// Added to both box sides after scaling. It keeps a zero extent from becoming a width of 0, at
// which a pass does not wrap at all; at 0.0001 the glyphs go one to a line instead.
constexpr float kExtentsPadding = 0.0001f;
uint64_t s_PopulateCount = 0;

// Rounds down, then caps: 15 at scale 1.5 gives 22, and 600 at scale 1 gives 500.
int32_t ScaledSize(int32_t size, float scale)
{
    return std::min(static_cast<int32_t>(std::floor(static_cast<float>(size) * scale)), Font::kMaxFontSize);
}
}

uint64_t TextGenerator::GetPopulateCount()
{
    return s_PopulateCount;
}

// The offset is in y-down coordinates, so the caller adds it before negating y. bounds.x plays no
// part because the pass has already aligned its lines around x = 0. Lower left, height 50, pivot
// 0, a block from 0 to 10: y = 40 - 50 = -10, so after the flip its bottom sits on the pivot.
Vector2f TextGenerator::PivotOffset(float width, float height, const Rectf& bounds, int32_t anchor, float pivotX, float pivotY)
{
    float x = 0.0f;
    float y = 0.0f;
    // Any other anchor leaves the block at 0, and only the pivot moves it.
    if (anchor >= 0 && anchor <= 8)
    {
        const int32_t column = anchor % 3;
        const int32_t row = anchor / 3;
        x = column == 0 ? 0.0f : (column == 1 ? width / 2.0f : width);
        if (row == 0)
            y = -bounds.y;
        else if (row == 1)
            y = (height - bounds.height) / 2.0f - bounds.y;
        else
            y = height - (bounds.y + bounds.height);
    }
    x -= pivotX * width;
    // The pivot counts from the bottom, y from the top.
    y -= (1.0f - pivotY) * height;
    return Vector2f(std::floor(x + 0.5f), std::floor(y + 0.5f));
}

bool TextGenerator::Populate(TextGenerationResult& result, const uint16_t* text, int32_t length, Font* font, const TextPopulateSettings& settings,
                             uint32_t* errorMask)
{
    ++s_PopulateCount;
    *errorMask = 0;
    // Cleared first, so the early return leaves an invalid result whose arrays still hold the
    // previous layout.
    result.valid = false;
    if (font == nullptr)
    {
        *errorMask |= kTextErrorNoFont;
        return false;
    }
    TextLayoutSettings layout;
    layout.color = settings.color;
    layout.alignment = settings.anchor >= 0 && settings.anchor <= 8 ? settings.anchor % 3 : 0;
    const float boxWidth = settings.extentsX * settings.scaleFactor + kExtentsPadding;
    const float boxHeight = settings.extentsY * settings.scaleFactor + kExtentsPadding;
    layout.boxWidth = settings.horizontalOverflow == 1 ? std::numeric_limits<float>::max() : boxWidth;
    layout.boxHeight = settings.verticalOverflow == 1 ? std::numeric_limits<float>::max() : boxHeight;
    layout.richText = settings.richText;
    layout.style = settings.style;
    layout.scale = settings.scaleFactor;
    layout.lineSpacing = settings.lineSpacing;
    layout.pixelsPerUnit = 1.0f;
    layout.tabSize = 4;
    layout.pixelSnap = true;
    layout.generateOutOfBounds = settings.generateOutOfBounds;
    layout.alignByGeometry = settings.alignByGeometry;

    const int32_t fontSize = settings.fontSize == 0 && font->IsDynamic() ? font->GetFontSize() : settings.fontSize;
    // With both directions unlimited there is no box to fit into, so the requested size is used.
    const bool bestFit = settings.bestFit && !(settings.horizontalOverflow == 1 && settings.verticalOverflow == 1);
    const int32_t size = ScaledSize(fontSize, settings.scaleFactor);
    int32_t lower = ScaledSize(settings.bestFitMinSize, settings.scaleFactor);
    // A maximum below the minimum collapses the range to the minimum, and the search ends after
    // one pass.
    int32_t upper = ScaledSize(std::max(settings.bestFitMinSize, settings.bestFitMaxSize), settings.scaleFactor);
    const int32_t first = !bestFit ? size : (lower > size ? lower : std::min(size, upper));

    dynamic_array<TextVertex> vertices(kMemTempAlloc);
    int32_t trial = first;
    for (;;)
    {
        layout.fontSize = first;
        // The trial size reaches the pass as a ratio to the first size, which stays fixed: 27
        // after 14 is about 1.93. A first size of 0 must not divide.
        layout.sizeRatio = first != 0 ? static_cast<float>(trial) / static_cast<float>(first) : 1.0f;
        TextGenerator pass(text, length, *font, layout, vertices, kMemTempAlloc);
        pass.Prepare();
        // The mask is not reset between trials, so it gathers the bits of all passes.
        const bool fits = pass.Layout(errorMask);
        if (bestFit && lower < upper)
        {
            if (fits)
                lower = trial;
            else
                upper = trial - 1;
            // Rounding up makes the search end: with 39 fitting and 40 left, rounding down would
            // try 39 forever. If the lowest size fails, upper becomes lower - 1 and this gives
            // lower again. The size found is laid out once more, now with the range closed, and
            // that pass is kept even if it does not fit.
            trial = (lower + upper + 1) / 2;
            continue;
        }

        result.fontSizeUsed = trial;
        const Rectf bounds = pass.GetBounds();
        result.width = settings.updateBounds && settings.horizontalOverflow == 1 ? bounds.width : boxWidth;
        result.height = settings.updateBounds && settings.verticalOverflow == 1 ? bounds.height : boxHeight;
        // An overflowing text keeps the quads of invisible characters too, so the vertex count
        // depends on the fit.
        if (fits)
            pass.ReorderByMaterial();
        const Vector2f offset = PivotOffset(result.width, result.height, bounds, settings.anchor, settings.pivotX, settings.pivotY);

        result.vertices.resize_uninitialized(vertices.size());
        for (size_t k = 0; k < vertices.size(); ++k)
        {
            const TextVertex& from = vertices[k];
            UIVertex& to = result.vertices[k];
            to.position = Vector3f(from.position.x + offset.x, -(from.position.y + offset.y), from.position.z);
            to.normal = Vector3f(0.0f, 0.0f, -1.0f);
            to.tangent = Vector4f(1.0f, 0.0f, 0.0f, -1.0f);
            to.color = from.color;
            to.uv0 = from.uv;
            to.uv1 = to.uv2 = to.uv3 = Vector2f(0.0f, 0.0f);
        }
        const dynamic_array<Vector2f>& cursor = pass.GetCursorPositions();
        result.characters.resize_uninitialized(cursor.size());
        for (size_t k = 0; k < cursor.size(); ++k)
            result.characters[k] = UICharInfo{Vector2f(cursor[k].x + offset.x, -(cursor[k].y + offset.y)), pass.GetAdvances()[k]};
        result.lines.assign(pass.GetLines().begin(), pass.GetLines().end());
        // Only the position flips; height and leading stay positive lengths.
        for (UILineInfo& line : result.lines)
            line.topY = -(line.topY + offset.y);
        // Valid means laid out, not that the text fit its box.
        result.valid = true;
        return true;
    }
}
}
