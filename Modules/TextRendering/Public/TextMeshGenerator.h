#pragma once
// The cache of finished layouts that the immediate-mode GUI and text meshes draw: one generator
// per distinct (font, anchor, alignment, wrap width, tab size, line spacing, text, size, pixels
// per unit, style, rich text, pixel correct, colour), reused while asked for, aged out after its
// maximum age in frames and dropped whenever a font texture changes. A generator draws its quads
// by material, first through the frame's dynamic buffer, once drawn again from buffers of its
// own. Main thread.
#include <cstdint>
#include "Modules/TextRendering/TextGenerator.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Core/Containers/String.h"

class GfxBuffer;
class GfxDevice;

namespace TextRendering
{
class Font;

// Texts longer than this are cut for text meshes; cursor indices stop one below it.
constexpr int32_t kMaxTextMeshLength = 16383;
// Anchor of a request that matches a cached generator of any anchor.
constexpr int32_t kAnyTextAnchor = 9;

class TextMeshGenerator
{
public:
    TextMeshGenerator();
    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    // Lays the text out again into the generator's arrays.
    void Generate();
    // The point of the block's origin in a rectangle by the anchor (rounded when pixel correct).
    Vector2f GetRectOffset(const Rectf& rect) const;
    // The dedicated buffers, made once; false when there are too many vertices or the device
    // refused them.
    bool CreateBuffers(GfxDevice& device);
    void ReleaseBuffers();

    dynamic_array<TextVertex> m_Vertices;
    dynamic_array<int32_t> m_MaterialCounts;
    InstanceID m_Font = kInstanceIDNone;
    Rectf m_Bounds = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t m_Anchor = 0;
    bool m_PixelCorrect = false;
    bool m_DrawnBefore = false;
    GfxBuffer* m_VertexBuffer = nullptr;
    GfxBuffer* m_IndexBuffer = nullptr;
    GfxDevice* m_BufferDevice = nullptr;
    float m_WrapWidth = 0.0f;
    int32_t m_Alignment = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_RichText = false;
    int32_t m_FontSize = 0;
    float m_PixelsPerUnit = 1.0f;
    int32_t m_Style = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    dynamic_array<uint16_t> m_Text;
    dynamic_array<int32_t> m_Hidden;
    dynamic_array<Vector2f> m_CursorPositions;
    dynamic_array<Rectf> m_LinkRects;
    int32_t m_LastUsedFrame = 0;
    int32_t m_MaxAge = 0;
};

// The cached generator of these settings, made on a miss; owned by the cache. No font takes the
// built-in "Arial.ttf".
TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int32_t length, Font* font, int32_t anchor, int32_t alignment, bool richText,
                                        bool pixelCorrect, ColorRGBA32 color, int32_t fontSize, float wrapWidth, float tabSize, float lineSpacing,
                                        float pixelsPerUnit, int32_t style, int32_t maxAge);
// Once per frame: destroys generators unused for longer than their maximum age.
void AgeTextMeshGenerators();
void ClearTextMeshGeneratorCache();
int32_t GetTextMeshGeneratorCount();

Vector2f GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index);
int32_t GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point);
// The visible characters from min(a, b) up to max(a, b), as UTF-8.
core::string GetSelectedText(const TextMeshGenerator& generator, int32_t a, int32_t b);
dynamic_array<Rectf> GetLinkRects(const TextMeshGenerator& generator, const Rectf& rect);
// Draws the quads of one material.
void RenderTextMeshGenerator(TextMeshGenerator& generator, GfxDevice& device, uint32_t channelMask, int32_t material);
// The characters of the text whose advances fit the width; -1 at a character without advance.
int32_t GetCharacterCountThatFits(Font& font, const uint16_t* text, int32_t length, int32_t size, int32_t style, float width);
}
