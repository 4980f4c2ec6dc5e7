/*
 * Lays text out once per distinct request and keeps the result for reuse. GetTextMeshGenerator
 * searches the cache linearly and, on a miss, fills a new generator and runs Generate, which
 * stores the layout pass's output in the generator's own arrays. The cursor, selection, link and
 * drawing functions read those arrays; the ones that work in a rectangle add its anchor offset at
 * query time, so a layout does not depend on where it is placed. Each hit stamps the current
 * frame, and ageing destroys generators left unstamped too long. Returned pointers belong to the
 * cache and dangle once ageing or clearing removes the entry.
 */
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Modules/TextRendering/Public/DynamicFontTexture.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUITextAnchor.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/TextUtil.h"

namespace TextRendering
{
namespace
{
typedef dynamic_array<TextMeshGenerator*> GeneratorCache;
RuntimeStatic<GeneratorCache> s_Cache(kMemUtility, 16);
PPtr<Font> s_DefaultFont;

constexpr int32_t kMaxCursorIndex = kMaxTextMeshLength - 1;
constexpr uint32_t kMaxGeneratorVertices = 65536;
constexpr uint32_t kTextVertexStride = sizeof(TextVertex);

int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Line spacing scaled from the font's size to min(size, 500).
float ScaledLineSpacing(const Font& font, int32_t size)
{
    // A zero size on either side means no scaling, which also keeps the division valid. A spacing
    // of 18 at font size 16 becomes 36 at size 32.
    const int32_t fontSize = font.GetFontSize();
    if (size == 0 || fontSize == 0)
        return font.GetLineSpacing();
    return font.GetLineSpacing() * static_cast<float>(std::min(size, Font::kMaxFontSize)) / static_cast<float>(fontSize);
}

Font* DefaultFont()
{
    if (Font* font = s_DefaultFont.Get())
        return font;
    Font* font = GetDefaultFont();
    s_DefaultFont = font;
    return font;
}

// The maximum age is not compared, so a hit keeps the age set by the request that made the entry.
bool Matches(const TextMeshGenerator& g, InstanceID font, int32_t anchor, int32_t alignment, float wrapWidth, float tabSize, float lineSpacing,
             const uint16_t* text, int32_t length, int32_t fontSize, float pixelsPerUnit, int32_t style, bool richText, bool pixelCorrect,
             ColorRGBA32 color)
{
    // Cheap fields first, the text last.
    if (g.m_Font != font || (anchor != kAnyTextAnchor && g.m_Anchor != anchor) || g.m_Alignment != alignment || g.m_WrapWidth != wrapWidth ||
        g.m_TabSize != tabSize || g.m_LineSpacing != lineSpacing || g.m_FontSize != fontSize || g.m_PixelsPerUnit != pixelsPerUnit ||
        g.m_Style != style || g.m_RichText != richText || g.m_PixelCorrect != pixelCorrect || g.m_Color.r != color.r || g.m_Color.g != color.g ||
        g.m_Color.b != color.b || g.m_Color.a != color.a)
        return false;
    return static_cast<int32_t>(g.m_Text.size()) == length && (length == 0 || std::memcmp(g.m_Text.data(), text, sizeof(uint16_t) * length) == 0);
}

void DestroyGenerator(TextMeshGenerator* generator)
{
    VZ_DELETE(generator, kMemFont);
}
}

TextMeshGenerator::TextMeshGenerator()
    : m_Vertices(kMemDynamicArray)
    , m_MaterialCounts(kMemDynamicArray)
    , m_Text(kMemUTF16String)
    , m_Hidden(kMemDynamicArray)
    , m_CursorPositions(kMemDynamicArray)
    , m_LinkRects(kMemDynamicArray)
{
}

TextMeshGenerator::~TextMeshGenerator()
{
    ReleaseBuffers();
}

void TextMeshGenerator::Generate()
{
    // Everything is emptied first, so a font that is gone leaves an empty layout instead of the
    // previous one.
    m_Vertices.clear();
    m_MaterialCounts.clear();
    m_Hidden.clear();
    m_CursorPositions.clear();
    m_LinkRects.clear();
    m_Bounds = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    // The font is held by instance ID, not by pointer, so a destroyed font is noticed here instead
    // of being dereferenced.
    Object* object = FindRegisteredObject(m_Font);
    if (object == nullptr || !object->Is<Font>())
        return;
    Font& font = static_cast<Font&>(*object);
    TextLayoutSettings settings;
    settings.color = m_Color;
    settings.fontSize = m_FontSize;
    settings.boxWidth = m_WrapWidth;
    settings.boxHeight = std::numeric_limits<float>::max();
    settings.richText = m_RichText;
    settings.style = m_Style;
    settings.lineSpacing = m_LineSpacing;
    settings.pixelsPerUnit = m_PixelsPerUnit;
    settings.alignment = m_Alignment;
    settings.tabSize = static_cast<int32_t>(m_TabSize);
    settings.pixelSnap = m_PixelCorrect;
    TextGenerator pass(m_Text.data(), static_cast<int32_t>(m_Text.size()), font, settings, m_Vertices, kMemTempAlloc);
    pass.Prepare();
    uint32_t errors = 0;
    pass.Layout(&errors);
    // Drawing and mesh building address a material as one run of quads, so the quads must be
    // grouped before the counts are used.
    pass.ReorderByMaterial();
    pass.ComputeLinkRects(std::floor(ScaledLineSpacing(font, font.GetFontSize()) + 0.5f));
    m_Bounds = pass.GetBounds();
    m_CursorPositions.assign(pass.GetCursorPositions().begin(), pass.GetCursorPositions().end());
    for (int32_t m = 0; m < pass.GetMaterialCount(); ++m)
        m_MaterialCounts.push_back(pass.GetMaterialQuadCount(m));
    m_Hidden.assign(pass.GetHiddenCharacters().begin(), pass.GetHiddenCharacters().end());
    m_LinkRects.assign(pass.GetLinkRects().begin(), pass.GetLinkRects().end());
}

Vector2f TextMeshGenerator::GetRectOffset(const Rectf& rect) const
{
    Vector2f offset = GetTextAnchorOffset(m_Anchor, m_Bounds.height, rect);
    // A positive offset of 10.4 becomes 10 and 10.5 becomes 11, which keeps the block on whole
    // pixels.
    if (m_PixelCorrect)
        offset = Vector2f(std::trunc(offset.x + 0.5f), std::trunc(offset.y + 0.5f));
    return offset;
}

bool TextMeshGenerator::CreateBuffers(GfxDevice& device)
{
    if (m_VertexBuffer != nullptr)
        return true;
    const uint32_t vertexCount = static_cast<uint32_t>(m_Vertices.size());
    if (vertexCount > kMaxGeneratorVertices || vertexCount == 0)
        return false;
    GfxBufferDesc vertexDesc;
    vertexDesc.size = vertexCount * kTextVertexStride;
    vertexDesc.stride = kTextVertexStride;
    vertexDesc.usage = kGfxBufferTargetVertex;
    GfxBuffer* vertices = device.CreateBuffer(vertexDesc);
    if (vertices == nullptr)
        return false;
    device.InitializeBuffer(vertices, m_Vertices.data(), 0);

    const uint32_t quads = vertexCount / 4;
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    indices.reserve(quads * 6);
    for (uint32_t q = 0; q < quads; ++q)
    {
        // Two triangles share the diagonal between corners 0 and 2. Quad 1 gives 5, 6, 4, 6, 7, 4.
        const uint16_t base = static_cast<uint16_t>(q * 4);
        for (uint16_t corner : {1, 2, 0, 2, 3, 0})
            indices.push_back(static_cast<uint16_t>(base + corner));
    }
    GfxBufferDesc indexDesc;
    indexDesc.size = static_cast<uint32_t>(indices.size() * sizeof(uint16_t));
    indexDesc.stride = sizeof(uint16_t);
    indexDesc.usage = kGfxBufferTargetIndex;
    GfxBuffer* indexBuffer = device.CreateBuffer(indexDesc);
    if (indexBuffer == nullptr)
    {
        device.DeleteBuffer(vertices);
        return false;
    }
    device.InitializeBuffer(indexBuffer, indices.data(), 0);
    // The members are set only once both buffers exist, so a non-null vertex buffer implies an
    // index buffer and the device that must delete them.
    m_VertexBuffer = vertices;
    m_IndexBuffer = indexBuffer;
    m_BufferDevice = &device;
    return true;
}

void TextMeshGenerator::ReleaseBuffers()
{
    // The device is set together with the buffers, so null means there is nothing to release and a
    // second call does nothing.
    if (m_BufferDevice == nullptr)
        return;
    if (m_VertexBuffer != nullptr)
        m_BufferDevice->DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer != nullptr)
        m_BufferDevice->DeleteBuffer(m_IndexBuffer);
    m_VertexBuffer = m_IndexBuffer = nullptr;
    m_BufferDevice = nullptr;
}

TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int32_t length, Font* font, int32_t anchor, int32_t alignment, bool richText,
                                        bool pixelCorrect, ColorRGBA32 color, int32_t fontSize, float wrapWidth, float tabSize, float lineSpacing,
                                        float pixelsPerUnit, int32_t style, int32_t maxAge)
{
    // Resolved before the key is formed, so a null font and the default font share one entry.
    if (font == nullptr)
        font = DefaultFont();
    // Alignment 3 takes the column of the anchor: anchor 5 gives 2, anchor 7 gives 1. The
    // any-anchor value 9 has no column and leaves 3 as it is.
    if (alignment == 3 && anchor >= 0 && anchor <= 8)
        alignment = anchor % 3;
    const int32_t requestedSize = fontSize;
    const int32_t requestedStyle = style;
    const bool dynamic = font != nullptr && font->IsDynamic();
    // Size and style do not apply to non-dynamic fonts, so zeroing them lets requests that differ
    // only there share one layout.
    if (!dynamic)
        fontSize = style = 0;
    else
        fontSize = std::min(fontSize, Font::kMaxFontSize);
    length = std::max(length, 0);
    const InstanceID fontID = font != nullptr ? font->GetInstanceID() : kInstanceIDNone;
    GeneratorCache& cache = *s_Cache;
    for (TextMeshGenerator* generator : cache)
        if (Matches(*generator,
                    fontID,
                    anchor,
                    alignment,
                    wrapWidth,
                    tabSize,
                    lineSpacing,
                    text,
                    length,
                    fontSize,
                    pixelsPerUnit,
                    style,
                    richText,
                    pixelCorrect,
                    color))
        {
            generator->m_LastUsedFrame = CurrentFrame();
            return generator;
        }
    // Only a miss gets this far, so a request repeated each frame warns when its layout is made,
    // not on each hit.
    if (!dynamic && (requestedSize != 0 || requestedStyle != 0))
        WarningString("Font size and style overrides are only supported for dynamic fonts.");

    TextMeshGenerator* generator = VZ_NEW(TextMeshGenerator, kMemFont)();
    generator->m_Font = fontID;
    // A concrete anchor is stored, as GetRectOffset needs one; a later any-anchor request still
    // matches.
    generator->m_Anchor = anchor == kAnyTextAnchor ? 0 : anchor;
    generator->m_Alignment = alignment;
    generator->m_PixelCorrect = pixelCorrect;
    generator->m_WrapWidth = wrapWidth;
    generator->m_TabSize = tabSize;
    generator->m_LineSpacing = lineSpacing;
    generator->m_RichText = richText;
    generator->m_FontSize = fontSize;
    generator->m_PixelsPerUnit = pixelsPerUnit;
    generator->m_Style = style;
    generator->m_Color = color;
    generator->m_MaxAge = maxAge;
    generator->m_Text.assign(text, text + length);
    generator->Generate();
    generator->m_LastUsedFrame = CurrentFrame();
    cache.push_back(generator);
    return generator;
}

void AgeTextMeshGenerators()
{
    GeneratorCache* cache = s_Cache.GetIfCreated();
    if (cache == nullptr)
        return;
    const int32_t frame = CurrentFrame();
    // Walking backwards keeps the entries still to be visited in place when one is erased.
    for (size_t k = cache->size(); k-- > 0;)
    {
        TextMeshGenerator* generator = (*cache)[k];
        // With a maximum age of 5, a generator last used in frame 100 survives frame 105 and is
        // destroyed in frame 106.
        if (frame - generator->m_LastUsedFrame > generator->m_MaxAge)
        {
            DestroyGenerator(generator);
            cache->erase(cache->begin() + k);
        }
    }
}

void ClearTextMeshGeneratorCache()
{
    GeneratorCache* cache = s_Cache.GetIfCreated();
    if (cache == nullptr)
        return;
    for (TextMeshGenerator* generator : *cache)
        DestroyGenerator(generator);
    cache->clear();
}

int32_t GetTextMeshGeneratorCount()
{
    const GeneratorCache* cache = s_Cache.GetIfCreated();
    return cache != nullptr ? static_cast<int32_t>(cache->size()) : 0;
}

Vector2f GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index)
{
    const int32_t count = static_cast<int32_t>(generator.m_CursorPositions.size());
    if (count == 0)
        return generator.GetRectOffset(rect);
    // The upper limits come first and 0 last, so a negative index gives the first position. With 5
    // text units and 6 positions, index 9 becomes 5.
    index = std::min({index, static_cast<int32_t>(generator.m_Text.size()), kMaxCursorIndex, count - 1});
    index = std::max(index, 0);
    const Vector2f offset = generator.GetRectOffset(rect);
    const Vector2f& position = generator.m_CursorPositions[static_cast<size_t>(index)];
    return Vector2f(position.x + offset.x, position.y + offset.y);
}

int32_t GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point)
{
    const Vector2f offset = generator.GetRectOffset(rect);
    const Vector2f p(point.x - offset.x, point.y - offset.y);
    // Stays 0 when the font is gone; the search then compares y alone and ends at the last
    // position at or above the point.
    float lineHeight = 0.0f;
    if (Object* object = FindRegisteredObject(generator.m_Font); object != nullptr && object->Is<Font>())
    {
        const Font& font = static_cast<const Font&>(*object);
        if (generator.m_FontSize != 0 && font.GetFontSize() != 0)
            lineHeight = ScaledLineSpacing(font, generator.m_FontSize);
        else
            lineHeight = font.GetLineSpacing();
        if (generator.m_PixelCorrect)
            lineHeight = std::round(lineHeight);
    }
    const dynamic_array<Vector2f>& cursor = generator.m_CursorPositions;
    const int32_t count = static_cast<int32_t>(cursor.size());
    int32_t lo = 0;
    // Binary search over positions ordered line by line, left to right. A line owns the points
    // from its y up to, but not including, y plus the line height.
    int32_t hi = count - 1;
    while (lo <= hi)
    {
        const int32_t mid = (lo + hi) / 2;
        const Vector2f& c = cursor[static_cast<size_t>(mid)];
        if (c.y <= p.y - lineHeight)
            lo = mid + 1;
        else if (c.y > p.y)
            hi = mid - 1;
        else
        {
            // The border between two positions is halfway: with x at 0, 10 and 20 on one line, a
            // point at 14 picks the middle one and 16 the last. A next position on another line
            // counts as lying at x 10000, so a point past the line's end stays on that line.
            const float nextX =
                mid == count - 1 ? c.x : (cursor[static_cast<size_t>(mid + 1)].y != c.y ? 10000.0f : cursor[static_cast<size_t>(mid + 1)].x);
            if ((c.x + nextX) / 2.0f < p.x)
                lo = mid + 1;
            else
            {
                const float previousX =
                    mid == 0 ? c.x : (cursor[static_cast<size_t>(mid - 1)].y != c.y ? -10000.0f : cursor[static_cast<size_t>(mid - 1)].x);
                if ((previousX + c.x) / 2.0f <= p.x)
                    return mid;
                hi = mid - 1;
            }
        }
    }
    // Reached when no position claims the point; hi is then the last position before it, or -1
    // when there is none, which becomes 0.
    return std::max(hi, 0);
}

core::string GetSelectedText(const TextMeshGenerator& generator, int32_t a, int32_t b)
{
    const int32_t from = std::min(a, b);
    const int32_t to = std::max(a, b);
    // The kept units are converted together, so that a surrogate pair stays one character.
    dynamic_array<uint16_t> kept(kMemTempAlloc);
    // The hidden list is walked once beside the text, which relies on its indices being in
    // ascending order.
    size_t hidden = 0;
    const dynamic_array<int32_t>& hiddenList = generator.m_Hidden;
    for (int32_t i = 0; i < static_cast<int32_t>(generator.m_Text.size()); ++i)
    {
        while (hidden < hiddenList.size() && hiddenList[hidden] < i)
            ++hidden;
        if (hidden < hiddenList.size() && hiddenList[hidden] == i)
            continue;
        // The end is exclusive. With units 0 to 2 hidden, the range 0 to 5 keeps units 3 and 4.
        if (i >= from && i < to)
            kept.push_back(generator.m_Text[static_cast<size_t>(i)]);
    }
    core::string out(kMemString);
    if (kept.empty())
        return out;
    // A UTF-16 unit needs at most 3 UTF-8 bytes; a surrogate pair needs 4 for its two units.
    dynamic_array<char> utf8(kept.size() * 3 + 1, kMemTempAlloc);
    const size_t bytes = ConvertUTF16toUTF8(kept.data(), kept.size(), utf8.data());
    out.assign(utf8.data(), bytes);
    return out;
}

dynamic_array<Rectf> GetLinkRects(const TextMeshGenerator& generator, const Rectf& rect)
{
    const Vector2f offset = generator.GetRectOffset(rect);
    dynamic_array<Rectf> out(kMemDynamicArray);
    for (const Rectf& link : generator.m_LinkRects)
        out.push_back(Rectf(link.x + offset.x, link.y + offset.y, link.width, link.height));
    return out;
}

void RenderTextMeshGenerator(TextMeshGenerator& generator, GfxDevice& device, uint32_t channelMask, int32_t material)
{
    if (material < 0 || material >= static_cast<int32_t>(generator.m_MaterialCounts.size()))
        return;
    const int32_t count = generator.m_MaterialCounts[static_cast<size_t>(material)];
    if (count == 0)
        return;
    // The quads of earlier materials come first in the shared arrays. With counts 3, 2 and 4,
    // material 2 starts at quad 5, which is vertex 20 and index byte 60.
    int32_t first = 0;
    for (int32_t m = 0; m < material; ++m)
        first += generator.m_MaterialCounts[static_cast<size_t>(m)];

    // The offsets must match TextVertex: position at byte 0, colour at 12, texture coordinates at
    // 16.
    VertexChannelsInfo layout;
    layout.channels[0] = {0, 0, 0, 3};
    layout.channels[3] = {0, 12, 2, 4};
    layout.channels[4] = {0, 16, 0, 2};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    // Text drawn once does not pay for buffers of its own. If they cannot be made, the draw falls
    // through to the dynamic path.
    if (generator.m_DrawnBefore && generator.CreateBuffers(device))
    {
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = static_cast<uint32_t>(first) * 6 * sizeof(uint16_t);
        range.indexCount = static_cast<uint32_t>(count) * 6;
        range.firstVertex = static_cast<uint32_t>(first) * 4;
        range.vertexCount = static_cast<uint32_t>(count) * 4;
        const uint32_t stride = kTextVertexStride;
        device.DrawBuffersStereoAware(generator.m_IndexBuffer, sizeof(uint16_t), &generator.m_VertexBuffer, &stride, 1, &range, 1, declaration);
        return;
    }
    DynamicVBO* vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    const uint32_t vertices = static_cast<uint32_t>(count) * 4;
    // No indices; their stride is the 16-bit one quads are drawn with.
    if (vbo == nullptr || !vbo->GetChunk(kTextVertexStride, vertices, sizeof(uint16_t), 0, kPrimitiveQuads, chunk))
        return;
    std::memcpy(chunk.vertices, generator.m_Vertices.data() + static_cast<size_t>(first) * 4, vertices * kTextVertexStride);
    vbo->ReleaseChunk(vertices, 0);
    DynamicVBODrawParams params;
    params.declaration = declaration;
    params.channelMask = channelMask;
    vbo->DrawChunk(params);
    // Set only after a real draw, and shared by the generator's materials: with two of them, the
    // second draw of the first frame already asks for dedicated buffers.
    generator.m_DrawnBefore = true;
}

int32_t GetCharacterCountThatFits(Font& font, const uint16_t* text, int32_t length, int32_t size, int32_t style, float width)
{
    // The glyphs are requested for the whole text first, so that the advances read below can be
    // found.
    CacheFontForText(font, text, length, size, style, nullptr, 1.0f);
    if (length <= 0)
        return 0;
    float sum = 0.0f;
    for (int32_t i = 0; i < length; ++i)
    {
        const float advance = font.GetCharacterAdvance(text[i], size, style, nullptr, 1.0f);
        if (advance == 0.0f)
            return -1;
        sum += advance;
        // A sum equal to the width still fits. Advances of 5, 5 and 5 in a width of 12 return 2.
        if (sum > width)
            return i;
    }
    return length;
}
}
