#pragma once
// The text rendering module: its registration with the engine, the interface it publishes for
// the modules below it (the cached text layouts), its per-frame, scene-load and font-texture
// hooks, and the managed notification of a rebuilt font texture.
#include "Runtime/IMGUI/TextRenderingInterface.h"

namespace TextRendering
{
class Font;

// The published interface: every operation goes to the generator cache.
class TextRenderingModule : public ITextRendering
{
public:
    TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int32_t length, Font* font, int32_t anchor, int32_t alignment, bool richText,
                                            bool pixelCorrect, ColorRGBA32 color, float wrapWidth, float tabSize, float lineSpacing,
                                            float pixelsPerUnit, int32_t fontSize, int32_t style, int32_t maxAge) override;
    Vector2f GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index) override;
    int32_t GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point) override;
    void ClearTextMeshGeneratorCache() override;
    int32_t GetCharacterCountThatFits(Font& font, const uint16_t* text, int32_t length, int32_t fontSize, int32_t style, float width) override;
    core::string GetSelectedText(const TextMeshGenerator& generator, int32_t a, int32_t b) override;
    dynamic_array<Rectf> GetLinkRects(const TextMeshGenerator& generator, const Rectf& rect) override;
};

bool IsTextRenderingModuleInitialized();
// The module's start-up and shutdown callbacks (registered by RegisterModule_TextRendering).
void InitializeTextRenderingModule(void* flag);
void CleanupTextRenderingModule(void* flag);
// Calls the managed Font.InvokeTextureRebuilt_Internal with the font, when scripts run.
void InvokeManagedFontTextureRebuilt(Font& font);
}
