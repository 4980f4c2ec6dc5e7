#include "Modules/TextRendering/TextGenerator.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/TextRendering/Public/DynamicFontTexture.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"

namespace TextRendering
{
namespace
{
constexpr uint16_t kSpace = ' ';
}

TextGenerator::TextGenerator(const uint16_t* text, int32_t length, Font& font, const TextLayoutSettings& settings,
                             dynamic_array<TextVertex>& vertices, MemLabelId label)
    : m_LinkRects(kMemDynamicArray)
    , m_Vertices(&vertices)
    , m_Font(font)
    , m_Settings(settings)
    , m_Text(text)
    , m_Length(std::max(length, 0))
    , m_MaxWidth(settings.boxWidth)
    , m_MaxHeight(settings.boxHeight)
    , m_Label(label)
    , m_FormatStack(label)
    , m_Cursor(label)
    , m_Advances(label)
    , m_Sizes(label)
    , m_Hidden(label)
    , m_Lines(label)
{
    const int32_t base = settings.fontSize != 0 ? settings.fontSize : font.GetFontSize();
    m_Size = static_cast<int32_t>(std::floor(static_cast<float>(base) * settings.sizeRatio + 0.5f));
}

float TextGenerator::Snap(float value) const
{
    if (!m_Settings.pixelSnap)
        return value;
    return std::floor(value * m_Settings.pixelsPerUnit + 0.5f) / m_Settings.pixelsPerUnit;
}

float TextGenerator::ScaledMetric(float value, int32_t size) const
{
    const int32_t fontSize = m_Font.GetFontSize();
    if (size != 0 && fontSize != 0)
        value *= static_cast<float>(std::min(size, Font::kMaxFontSize)) / static_cast<float>(fontSize);
    return value;
}

TextGenerator::LineMetrics TextGenerator::MetricsFor(int32_t size) const
{
    const FontImpl& impl = m_Font.GetImpl();
    LineMetrics metrics;
    metrics.ascent = Snap(ScaledMetric(impl.m_Ascent, size));
    metrics.descent = Snap(ScaledMetric(impl.m_Descent, size));
    metrics.unsnappedLineHeight = ScaledMetric(m_Font.GetLineSpacing(), size);
    metrics.lineHeight = Snap(metrics.unsnappedLineHeight);
    metrics.leading = metrics.lineHeight - (metrics.ascent - metrics.descent);
    return metrics;
}

void TextGenerator::Prepare()
{
    if (m_Settings.richText)
        ParseRichTextTags(m_Text, m_Length, m_Tags, m_Links);
    int32_t largestMaterial = 0;
    for (RichTextTag& tag : m_Tags)
    {
        if ((tag.flags & kRichTextSize) != 0)
        {
            const float size = tag.size == 0 ? static_cast<float>(m_Size) * m_Settings.scale
                                             : m_Settings.scale * static_cast<float>(tag.size) * m_Settings.sizeRatio;
            tag.size = static_cast<int32_t>(std::trunc(size));
        }
        if ((tag.flags & (kRichTextMaterial | kRichTextQuad)) == 0)
            continue;
        if (static_cast<uint32_t>(tag.materialIndex) >= static_cast<uint32_t>(kMaxTextMaterials))
        {
            // A quad's closing record repeats its opening one: the message is given once.
            if ((tag.flags & kRichTextClosing) == 0)
                VZ_REPORT(kModeError, "Only %d materials are allowed per TextMesh.", kMaxTextMaterials);
            tag.materialIndex = 0;
        }
        largestMaterial = std::max(largestMaterial, tag.materialIndex);
    }
    m_MaterialIndices.assign(static_cast<size_t>(largestMaterial + 1), dynamic_array<int32_t>(m_Label));

    // Callbacks of a texture rebuild must not destroy objects while the text is cached.
    const uint32_t savedMask = SetDisallowedOperations(GetDisallowedOperations() | 1u);
    CacheFontForText(m_Font, &kSpace, 1, m_Size, m_Settings.style, nullptr, m_Settings.pixelsPerUnit);
    CacheFontForText(m_Font, m_Text, m_Length, m_Size, m_Settings.style, m_Tags.empty() ? nullptr : &m_Tags, m_Settings.pixelsPerUnit);
    SetDisallowedOperations(savedMask);

    float spaceAdvance = m_Font.GetCharacterAdvance(kSpace, m_Size, m_Settings.style, nullptr, m_Settings.pixelsPerUnit);
    if (spaceAdvance == 0.0f)
        spaceAdvance = 4.0f;
    m_TabWidth = static_cast<float>(static_cast<int32_t>(static_cast<float>(m_Settings.tabSize) * spaceAdvance));

    m_TagIndex = 0;
    m_Index = 0;
    m_PreviousChar = -1;
    m_WrapPoint = m_LineStart = m_LineEnd = 0;
    m_MinY = std::numeric_limits<float>::max();
    m_MaxY = 0.0f;
    m_PreviousDescent = m_LineWidth = m_WordWidth = m_WrapX = m_MaxLineWidth = 0.0f;
    m_WhitespaceRun = 0;
    m_X = m_Y = m_Z = 0.0f;
    m_Stopped = false;
    const size_t slots = static_cast<size_t>(m_Length) + 1;
    m_Cursor.resize_initialized(slots, Vector2f(0.0f, 0.0f));
    m_Advances.resize_initialized(slots, 0.0f);
    m_Sizes.resize_initialized(slots, 0.0f);
    m_Vertices->resize_uninitialized(slots * 4);
    m_FormatStack.clear();
    TextFormat base;
    base.style = m_Settings.style;
    base.size = m_Size;
    base.color = m_Settings.color;
    base.materialIndex = 0;
    m_FormatStack.push_back(base);
    m_Fits = true;
}

void TextGenerator::RecordCursor(int32_t index)
{
    const float ascent = Snap(ScaledMetric(m_Font.GetImpl().m_Ascent, Format().size));
    m_Cursor[static_cast<size_t>(index)] = Vector2f(Snap(m_X), Snap(m_Y - ascent));
}

void TextGenerator::PlaceAtCursor(int32_t index)
{
    TextVertex* quad = Quad(index);
    for (int32_t k = 0; k < 4; ++k)
        quad[k] = TextVertex{Vector3f(m_X, m_Y, m_Z), Format().color, Vector2f(0.0f, 0.0f)};
}

bool TextGenerator::Layout(uint32_t* errorMask)
{
    while (m_Index <= m_Length && !m_Stopped)
    {
        if (!ApplyTags())
            break;
        const int32_t i = m_Index;
        const uint32_t c = i < m_Length ? m_Text[i] : '\n';
        RecordCursor(i);
        bool placed = true;
        if (c == '\t')
            PlaceTab();
        else if (c == ' ')
            PlaceSpace(errorMask);
        else if (c == '\n')
            placed = PlaceLineFeed();
        else
            placed = PlaceGlyph(c, errorMask);
        if (!placed || m_Stopped)
            break;
        ++m_Index;
    }
    return m_Fits;
}

bool TextGenerator::ApplyTags()
{
    while (m_TagIndex < m_Tags.size() && m_Tags[m_TagIndex].start <= m_Index)
    {
        const RichTextTag& tag = m_Tags[m_TagIndex];
        const int32_t start = m_Index;
        const bool closing = (tag.flags & kRichTextClosing) != 0;
        if (closing)
        {
            if (m_FormatStack.size() > 1)
                m_FormatStack.pop_back();
        }
        else
            m_FormatStack.push_back(ApplyRichTextTag(Format(), tag));
        if (!closing && (tag.flags & kRichTextQuad) != 0 && !PlaceQuad(tag))
            return false;
        for (; m_Index < std::min(start + tag.length, m_Length); ++m_Index)
        {
            RecordCursor(m_Index);
            PlaceAtCursor(m_Index);
            m_Advances[static_cast<size_t>(m_Index)] = 0.0f;
            m_Sizes[static_cast<size_t>(m_Index)] = 0.0f;
            m_Hidden.push_back(m_Index);
        }
        ++m_TagIndex;
    }
    m_Sizes[static_cast<size_t>(m_Index)] = static_cast<float>(Format().size);
    return true;
}

bool TextGenerator::PlaceQuad(const RichTextTag& tag)
{
    const TextFormat& format = Format();
    const FontImpl& impl = m_Font.GetImpl();
    float height = 0.0f;
    float width = 0.0f;
    GetRichTextQuadExtent(tag, format, m_Font.GetFontSize(), impl.m_Ascent, height, width);
    height = Snap(height);
    width = tag.quadHeight != 0.0f ? Snap(height * tag.quadWidth / tag.quadHeight) : 0.0f;
    const int32_t i = m_Index;
    const float x = m_X;
    const float y = m_Y;
    TextVertex* quad = Quad(i);
    const float u0 = tag.quadX;
    const float v0 = tag.quadY;
    const float u1 = tag.quadX + tag.quadWidth;
    const float v1 = tag.quadY + tag.quadHeight;
    quad[0] = TextVertex{Vector3f(x, y - height, m_Z), format.color, Vector2f(u0, v1)};
    quad[1] = TextVertex{Vector3f(x + width, y - height, m_Z), format.color, Vector2f(u1, v1)};
    quad[2] = TextVertex{Vector3f(x + width, y, m_Z), format.color, Vector2f(u1, v0)};
    quad[3] = TextVertex{Vector3f(x, y, m_Z), format.color, Vector2f(u0, v0)};
    m_MaterialIndices[static_cast<size_t>(format.materialIndex)].push_back(i);
    m_Cursor[static_cast<size_t>(i)] = Vector2f(x, y);
    m_Advances[static_cast<size_t>(i)] = width;
    m_Sizes[static_cast<size_t>(i)] = height;
    if (m_WhitespaceRun > 0)
    {
        m_WhitespaceRun = 0;
        m_WrapPoint = i;
        m_WrapX = x;
    }
    if (m_MaxWidth > 0.0f && x + width > m_MaxWidth && !Wrap())
        return false;
    m_X += width;
    m_LineWidth += width;
    m_WordWidth += width;
    ++m_Index;
    m_PreviousChar = 0;
    return true;
}

bool TextGenerator::PlaceGlyph(uint32_t c, uint32_t* errorMask)
{
    const TextFormat& format = Format();
    const FontImpl& impl = m_Font.GetImpl();
    const float ppu = m_Settings.pixelsPerUnit;
    const int32_t i = m_Index;
    Rectf vert;
    Rectf uv;
    bool flipped = false;
    m_Font.GetCharacterRenderInfo(c, format.size, format.style, vert, uv, flipped, errorMask, ppu);
    const float advance = Snap(m_Font.GetCharacterAdvance(c, format.size, format.style, errorMask, ppu));
    if (vert.width == 0.0f)
    {
        vert.width = advance;
        vert.height = 0.0f;
    }
    float left = Snap(vert.x);
    float right = Snap(vert.x + vert.width);
    float top = Snap(-vert.y);
    float bottom = Snap(-(vert.y + vert.height));

    const int32_t fontSize = m_Font.GetFontSize();
    if (!impl.m_KerningValues.empty() && m_PreviousChar != -1)
    {
        if (const float* kerning = m_Font.FindKerning(static_cast<uint16_t>(m_PreviousChar), static_cast<uint16_t>(c)))
        {
            float value = *kerning;
            if (m_Size != 0 && format.size != 0 && fontSize != 0)
                value *= static_cast<float>(format.size) / static_cast<float>(fontSize);
            value = Snap(value);
            m_X += value;
            m_LineWidth += value;
            m_WordWidth += value;
        }
    }

    const Texture* texture = m_Font.GetFontTexture();
    if (impl.m_CharacterPadding == 0 && texture != nullptr)
    {
        const float half = 0.5f / ppu;
        left -= half;
        right += half;
        top -= half;
        bottom += half;
        const float su = std::copysign(1.0f / static_cast<float>(texture->GetDataWidth()), uv.width);
        const float sv = std::copysign(1.0f / static_cast<float>(texture->GetDataHeight()), uv.height);
        uv.x -= su / 2.0f;
        uv.y -= sv / 2.0f;
        uv.width += su;
        uv.height += sv;
    }

    const float x = m_X;
    const float y = m_Y;
    TextVertex* quad = Quad(i);
    const Vector2f uv0 = flipped ? Vector2f(uv.x + uv.width, uv.y) : Vector2f(uv.x, uv.y + uv.height);
    const Vector2f uv2 = flipped ? Vector2f(uv.x, uv.y + uv.height) : Vector2f(uv.x + uv.width, uv.y);
    quad[0] = TextVertex{Vector3f(x + left, y + top, m_Z), format.color, uv0};
    quad[1] = TextVertex{Vector3f(x + right, y + top, m_Z), format.color, Vector2f(uv.x + uv.width, uv.y + uv.height)};
    quad[2] = TextVertex{Vector3f(x + right, y + bottom, m_Z), format.color, uv2};
    quad[3] = TextVertex{Vector3f(x + left, y + bottom, m_Z), format.color, Vector2f(uv.x, uv.y)};
    m_MaterialIndices[static_cast<size_t>(format.materialIndex)].push_back(i);
    m_Advances[static_cast<size_t>(i)] = advance;

    if (m_WhitespaceRun > 0)
    {
        m_WhitespaceRun = 0;
        m_WrapPoint = i;
        m_WrapX = x;
    }
    if (m_MaxWidth > 0.0f && x + advance > m_MaxWidth && !Wrap())
        return false;
    m_X += advance;
    m_LineWidth += advance;
    m_WordWidth += advance;
    m_PreviousChar = static_cast<int32_t>(c);
    return true;
}

void TextGenerator::PlaceTab()
{
    const int32_t i = m_Index;
    if (m_WhitespaceRun == 0)
        m_LineEnd = i;
    ++m_WhitespaceRun;
    // A tab width of 0 (tab size 0) would make the stop NaN or infinite: the tab then stays put.
    const float stop = m_TabWidth > 0.0f ? (std::floor(m_X / m_TabWidth) + 1.0f) * m_TabWidth : m_X;
    const float snapped = Snap(stop);
    m_Advances[static_cast<size_t>(i)] = snapped - m_X;
    m_X = snapped;
    m_LineWidth = snapped;
    PlaceAtCursor(i);
    m_WordWidth = 0.0f;
    if (m_MaxWidth > 0.0f && m_MaxWidth < stop && !Wrap())
        m_Stopped = true;
}

void TextGenerator::PlaceSpace(uint32_t* errorMask)
{
    const TextFormat& format = Format();
    const int32_t i = m_Index;
    const float advance = Snap(m_Font.GetCharacterAdvance(kSpace, format.size, format.style, errorMask, m_Settings.pixelsPerUnit));
    TextVertex* quad = Quad(i);
    quad[0] = quad[3] = TextVertex{Vector3f(m_X, m_Y, m_Z), format.color, Vector2f(0.0f, 0.0f)};
    quad[1] = quad[2] = TextVertex{Vector3f(m_X + advance, m_Y, m_Z), format.color, Vector2f(0.0f, 0.0f)};
    m_Advances[static_cast<size_t>(i)] = advance;
    if (m_WhitespaceRun == 0)
        m_LineEnd = i - 1;
    ++m_WhitespaceRun;
    m_LineWidth += advance;
    m_WordWidth = 0.0f;
    m_X += advance;
}

bool TextGenerator::PlaceLineFeed()
{
    const int32_t i = m_Index;
    PlaceAtCursor(i);
    m_Advances[static_cast<size_t>(i)] = 0.0f;
    AlignLine(m_LineStart, i - 1, i);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    if (!FinishLine(m_LineStart, i + 1))
        return false;
    m_X = 0.0f;
    m_LineWidth = 0.0f;
    m_WhitespaceRun = 0;
    m_LineStart = m_LineEnd = m_WrapPoint = i + 1;
    return true;
}

bool TextGenerator::Wrap()
{
    const int32_t current = m_Index;
    if (m_WrapPoint == m_LineStart)
    {
        // No word boundary on the line: the word is broken here.
        m_WrapPoint = current;
        m_WordWidth = 0.0f;
        m_WrapX = m_X;
        m_LineEnd = current - 1;
        m_Fits = false;
    }
    AlignLine(m_LineStart, m_LineEnd, m_WrapPoint - 1);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_WrapX);
    const float yBefore = m_Y;
    if (!FinishLine(m_LineStart, m_WrapPoint))
        return false;
    Move(m_WrapPoint, current, -m_WrapX, m_Y - yBefore);
    m_X -= m_WrapX;
    m_LineWidth = m_WordWidth;
    m_WrapX = 0.0f;
    m_LineStart = m_LineEnd = m_WrapPoint;
    return true;
}

void TextGenerator::AlignLine(int32_t first, int32_t measureEnd, int32_t last)
{
    if (first > last)
        return;
    const size_t f = static_cast<size_t>(first);
    const float left = m_Settings.alignByGeometry ? Quad(first)[0].position.x : m_Cursor[f].x;
    float right = left;
    if (measureEnd >= first)
    {
        const size_t e = static_cast<size_t>(measureEnd);
        right = m_Settings.alignByGeometry ? Quad(measureEnd)[1].position.x : m_Cursor[e].x + m_Advances[e];
    }
    float offset = -Snap(left);
    if (m_Settings.alignment == 2)
        offset = -Snap(right);
    else if (m_Settings.alignment == 1)
        offset = -Snap((left + right) / 2.0f);
    Move(first, last, offset, 0.0f);
}

bool TextGenerator::FinishLine(int32_t first, int32_t end)
{
    int32_t largest = 0;
    for (int32_t k = first; k < end; ++k)
        largest = std::max(largest, static_cast<int32_t>(m_Sizes[static_cast<size_t>(k)]));
    const LineMetrics metrics = MetricsFor(largest);
    const float advance = Snap(m_Lines.empty() ? metrics.ascent : m_Settings.lineSpacing * (metrics.leading + metrics.ascent - m_PreviousDescent));
    Move(first, end - 1, 0.0f, advance);
    m_Y += advance;
    const float bottom = m_Y - metrics.descent;
    if (bottom > m_MaxHeight)
    {
        m_Fits = false;
        if (!m_Settings.generateOutOfBounds)
        {
            Truncate(first);
            m_Stopped = true;
            return false;
        }
    }
    if (!m_Settings.alignByGeometry)
    {
        const float legacy = m_Font.GetImpl().m_UseLegacyBoundsCalculation ? metrics.leading : 0.0f;
        m_MinY = std::min(m_MinY, m_Y - metrics.ascent - legacy);
        m_MaxY = std::max(m_MaxY, bottom);
    }
    else
    {
        for (int32_t k = first; k < end; ++k)
            for (int32_t v = 0; v < 4; ++v)
            {
                const float y = Quad(k)[v].position.y;
                m_MinY = std::min(m_MinY, y);
                m_MaxY = std::max(m_MaxY, y);
            }
    }
    m_PreviousDescent = metrics.descent;
    m_Lines.push_back(UILineInfo{first, static_cast<int32_t>(metrics.unsnappedLineHeight), m_Y - metrics.ascent, metrics.leading});
    return true;
}

void TextGenerator::Move(int32_t first, int32_t last, float dx, float dy)
{
    last = std::min(last, static_cast<int32_t>(m_Cursor.size()) - 1);
    for (int32_t k = std::max(first, 0); k <= last; ++k)
    {
        TextVertex* quad = Quad(k);
        for (int32_t v = 0; v < 4; ++v)
        {
            quad[v].position.x += dx;
            quad[v].position.y += dy;
        }
        m_Cursor[static_cast<size_t>(k)].x += dx;
        m_Cursor[static_cast<size_t>(k)].y += dy;
    }
}

void TextGenerator::Truncate(int32_t count)
{
    const size_t kept = static_cast<size_t>(count);
    m_Vertices->resize_uninitialized(kept * 4);
    m_Cursor.resize_uninitialized(kept);
    m_Advances.resize_uninitialized(kept);
    m_Sizes.resize_uninitialized(kept);
    // The lists name only characters that are still laid out.
    auto cut = [count](dynamic_array<int32_t>& list) {
        list.erase(std::remove_if(list.begin(), list.end(), [count](int32_t index) { return index >= count; }), list.end());
    };
    for (dynamic_array<int32_t>& list : m_MaterialIndices)
        cut(list);
    cut(m_Hidden);
}

void TextGenerator::ReorderByMaterial()
{
    dynamic_array<TextVertex> grouped(m_Label);
    size_t quads = 0;
    for (const dynamic_array<int32_t>& list : m_MaterialIndices)
        quads += list.size();
    grouped.reserve(quads * 4);
    for (const dynamic_array<int32_t>& list : m_MaterialIndices)
        for (int32_t index : list)
        {
            const TextVertex* quad = Quad(index);
            for (int32_t v = 0; v < 4; ++v)
                grouped.push_back(quad[v]);
        }
    m_Vertices->assign(grouped.begin(), grouped.end());
}

Rectf TextGenerator::GetBounds() const
{
    const float minY = m_Settings.pixelSnap ? Snap(m_MinY) : m_MinY;
    const float maxY = m_Settings.pixelSnap ? Snap(m_MaxY) : m_MaxY;
    const float width = Snap(m_MaxLineWidth);
    float x = 0.0f;
    float w = width;
    if (m_Settings.alignment == 2)
    {
        x = -width;
        w = std::fabs(width);
    }
    else if (m_Settings.alignment == 1)
        x = -Snap(m_MaxLineWidth / 2.0f);
    return Rectf(x, minY, w, maxY - minY);
}

void TextGenerator::ComputeLinkRects(float height)
{
    m_LinkRects.clear();
    const int32_t count = static_cast<int32_t>(m_Cursor.size());
    for (const RichTextLink& link : m_Links)
    {
        const int32_t first = std::clamp(link.first, 0, count - 1);
        const int32_t last = std::clamp(link.second, first, count - 1);
        int32_t start = first;
        while (start <= last)
        {
            const float y = m_Cursor[static_cast<size_t>(start)].y;
            int32_t end = last;
            if (m_Cursor[static_cast<size_t>(last)].y != y)
            {
                // The last index on the start's line: cursor y grows along the text.
                int32_t lo = start;
                int32_t hi = last;
                while (lo < hi)
                {
                    const int32_t mid = (lo + hi + 1) / 2;
                    if (m_Cursor[static_cast<size_t>(mid)].y == y)
                        lo = mid;
                    else
                        hi = mid - 1;
                }
                end = lo;
            }
            const Vector2f& a = m_Cursor[static_cast<size_t>(start)];
            const Vector2f& b = m_Cursor[static_cast<size_t>(end)];
            m_LinkRects.push_back(Rectf(a.x, a.y, b.x - a.x + m_Advances[static_cast<size_t>(end)], height));
            start = end + 1;
        }
    }
}
}
