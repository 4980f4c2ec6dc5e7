#pragma once
// What the text rendering module offers the modules below it (the immediate-mode GUI above all):
// its cached text layouts. The module installs its object with SetTextRenderingModule
// (Runtime/BaseClasses/ModuleInterfaces.h).
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace TextRendering
{
class Font;
class TextMeshGenerator;
}

class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    // The cached layout of the settings (no font: the built-in one); owned by the module.
    virtual TextRendering::TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int32_t length, TextRendering::Font* font, int32_t anchor,
                                                                   int32_t alignment, bool richText, bool pixelCorrect, ColorRGBA32 color,
                                                                   float wrapWidth, float tabSize, float lineSpacing, float pixelsPerUnit,
                                                                   int32_t fontSize, int32_t style, int32_t maxAge) = 0;
    virtual Vector2f GetCursorPosition(const TextRendering::TextMeshGenerator& generator, const Rectf& rect, int32_t index) = 0;
    virtual int32_t GetCursorIndexAtPosition(const TextRendering::TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point) = 0;
    virtual void ClearTextMeshGeneratorCache() = 0;
    virtual int32_t GetCharacterCountThatFits(TextRendering::Font& font, const uint16_t* text, int32_t length, int32_t fontSize, int32_t style,
                                              float width) = 0;
    virtual core::string GetSelectedText(const TextRendering::TextMeshGenerator& generator, int32_t a, int32_t b) = 0;
    virtual dynamic_array<Rectf> GetLinkRects(const TextRendering::TextMeshGenerator& generator, const Rectf& rect) = 0;
};
