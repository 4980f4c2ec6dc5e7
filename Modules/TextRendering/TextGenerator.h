#pragma once
// The text generator: one layout pass of a string in one font. It parses the markup, caches the
// glyphs, places one quad per character (four vertices each, y down), breaks lines at word
// boundaries against the box width, aligns each line and measures the block; it keeps one cursor
// position, advance and size per character plus one for the final line feed, and the lines.
// A pass lives on the stack and is read by its caller. Main thread.
#include <cstdint>
#include <vector>
#include "Modules/TextRendering/RichTextTags.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace TextRendering
{
class Font;

// One vertex of a pass; also the GPU vertex of cached text (stride 24).
struct TextVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(TextVertex) == 24, "text vertices are 24 bytes");

// The line record shared with scripts.
struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
    float leading;
};
static_assert(sizeof(UILineInfo) == 16, "line records are 16 bytes");

// The vertex and character records of script layouts.
struct UIVertex
{
    Vector3f position;
    Vector3f normal;
    Vector4f tangent;
    ColorRGBA32 color;
    Vector2f uv0, uv1, uv2, uv3;
};
static_assert(sizeof(UIVertex) == 76, "UI vertices are 76 bytes");

struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12, "character records are 12 bytes");

// The layout kept behind a script's text generator; every populate replaces it.
struct TextGenerationResult
{
    dynamic_array<UIVertex> vertices{kMemDynamicArray};
    dynamic_array<UICharInfo> characters{kMemDynamicArray};
    dynamic_array<UILineInfo> lines{kMemDynamicArray};
    bool valid = false;
    float width = 0.0f;
    float height = 0.0f;
    int32_t fontSizeUsed = 0;
};

// What a script asks of a layout: the rectangle (extents, pivot, anchor 0-8 by rows of upper,
// middle, lower and columns of left, center, right), overflow modes (0 wrap or truncate,
// 1 overflow) and best fit between two sizes.
struct TextPopulateSettings
{
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t fontSize = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t style = 0;
    bool richText = false;
    bool bestFit = false;
    int32_t bestFitMinSize = 0;
    int32_t bestFitMaxSize = 0;
    int32_t verticalOverflow = 0;
    int32_t horizontalOverflow = 0;
    bool updateBounds = false;
    int32_t anchor = 0;
    float extentsX = 0.0f;
    float extentsY = 0.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

// Error bit of a populate without a font.
constexpr uint32_t kTextErrorNoFont = 4;

// The most materials one text can use.
constexpr int32_t kMaxTextMaterials = 8;

struct TextLayoutSettings
{
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t fontSize = 0; // 0: the font's
    float boxWidth = 0.0f;
    float boxHeight = 0.0f;
    bool richText = false;
    int32_t style = 0;
    float scale = 1.0f;
    float lineSpacing = 1.0f;
    float pixelsPerUnit = 1.0f;
    float sizeRatio = 1.0f;
    int32_t alignment = 0; // 0 left, 1 center, 2 right
    int32_t tabSize = 4;
    bool pixelSnap = false;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

class TextGenerator
{
public:
    TextGenerator(const uint16_t* text, int32_t length, Font& font, const TextLayoutSettings& settings, dynamic_array<TextVertex>& vertices,
                  MemLabelId label);
    TextGenerator(const TextGenerator&) = delete;
    TextGenerator& operator=(const TextGenerator&) = delete;

    // Parses the markup, fixes tag sizes and materials, caches the glyphs and sizes the arrays.
    void Prepare();
    // Walks the characters; the glyph lookups add their error bits. Whether everything fit.
    bool Layout(uint32_t* errorMask);
    // Keeps only the quads of visible glyphs, grouped by material in ascending order.
    void ReorderByMaterial();
    Rectf GetBounds() const;
    // A script layout into the result (y up, placed in the rectangle), with best fit; the
    // error mask gets the glyph lookups' bits, or 4 without a font. The valid flag.
    static bool Populate(TextGenerationResult& result, const uint16_t* text, int32_t length, Font* font, const TextPopulateSettings& settings,
                         uint32_t* errorMask);
    // How many script layouts ran in the process (tests check that cached results skip them).
    static uint64_t GetPopulateCount();
    // The translation that places a block of these bounds in a rectangle of this size.
    static Vector2f PivotOffset(float width, float height, const Rectf& bounds, int32_t anchor, float pivotX, float pivotY);
    // One rectangle per line segment of each link, of the given height.
    void ComputeLinkRects(float height);

    int32_t GetPassSize() const { return m_Size; }
    int32_t GetMaterialCount() const { return static_cast<int32_t>(m_MaterialIndices.size()); }
    int32_t GetMaterialQuadCount(int32_t material) const { return static_cast<int32_t>(m_MaterialIndices[static_cast<size_t>(material)].size()); }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_Cursor; }
    const dynamic_array<float>& GetAdvances() const { return m_Advances; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }
    const dynamic_array<int32_t>& GetHiddenCharacters() const { return m_Hidden; }
    const dynamic_array<Rectf>& GetLinkRects() const { return m_LinkRects; }

private:
    struct LineMetrics
    {
        float ascent, descent, lineHeight, leading, unsnappedLineHeight;
    };

    float Snap(float value) const;
    float ScaledMetric(float value, int32_t size) const;
    LineMetrics MetricsFor(int32_t size) const;
    const TextFormat& Format() const { return m_FormatStack.back(); }
    TextVertex* Quad(int32_t index) { return m_Vertices->data() + static_cast<size_t>(index) * 4; }

    // Applies the tags at the current character; false when a wrap failed.
    bool ApplyTags();
    void RecordCursor(int32_t index);
    void PlaceAtCursor(int32_t index);
    bool PlaceQuad(const RichTextTag& tag);
    bool PlaceGlyph(uint32_t c, uint32_t* errorMask);
    void PlaceTab();
    void PlaceSpace(uint32_t* errorMask);
    bool PlaceLineFeed();
    bool Wrap();
    void AlignLine(int32_t first, int32_t measureEnd, int32_t last);
    // Finishes the line [first, end); false when it overflowed without out-of-bounds generation.
    bool FinishLine(int32_t first, int32_t end);
    void Move(int32_t first, int32_t last, float dx, float dy);
    void Truncate(int32_t count);

    std::vector<RichTextTag> m_Tags;
    std::vector<RichTextLink> m_Links;
    dynamic_array<Rectf> m_LinkRects;
    std::vector<dynamic_array<int32_t>> m_MaterialIndices;
    dynamic_array<TextVertex>* m_Vertices;
    Font& m_Font;
    TextLayoutSettings m_Settings;
    int32_t m_Size;
    const uint16_t* m_Text;
    int32_t m_Length;
    float m_MaxWidth;
    float m_MaxHeight;
    float m_TabWidth = 0.0f;
    MemLabelId m_Label;

    size_t m_TagIndex = 0;
    int32_t m_Index = 0;
    int32_t m_PreviousChar = -1;
    int32_t m_WrapPoint = 0;
    int32_t m_LineStart = 0;
    int32_t m_LineEnd = 0;
    float m_MinY = 0.0f;
    float m_MaxY = 0.0f;
    float m_PreviousDescent = 0.0f;
    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    float m_WrapX = 0.0f;
    int32_t m_WhitespaceRun = 0;
    float m_MaxLineWidth = 0.0f;
    float m_X = 0.0f;
    float m_Y = 0.0f;
    float m_Z = 0.0f;
    bool m_Stopped = false;

    dynamic_array<TextFormat> m_FormatStack;
    bool m_Fits = true;
    dynamic_array<Vector2f> m_Cursor;
    dynamic_array<float> m_Advances;
    dynamic_array<float> m_Sizes;
    dynamic_array<int32_t> m_Hidden;
    dynamic_array<UILineInfo> m_Lines;
};
}
