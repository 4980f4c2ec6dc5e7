/*
 * Turns a GUIStyle, a content and interaction flags into draw calls, and answers the size
 * questions of automatic layout. PlanGUIStyleDraw first settles the state, rectangles, colours,
 * text mesh and clip; DrawGUIStyle then sets the clip rectangle and draws background, text and
 * image in that order. DrawGUIStyleWithControlID derives the flags from the mouse, the hot control
 * and the keyboard control before it draws. The measuring functions get their text through the
 * same GetTextGenerator as the plan, so both follow the same rules for font and size. The one
 * variable kept here between calls is the ID of the script default font.
 */
#include "Modules/IMGUI/GUIStyleDrawing.h"
#include <algorithm>
#include <cmath>
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/IMGUIModuleRegistration.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/TextRenderingInterface.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using TextRendering::TextMeshGenerator;
using TextFont = TextRendering::Font;

namespace
{
// Values of m_ImagePosition. Any other value matches no branch below: the layout stays empty and
// the content adds nothing to the height.
constexpr int32_t kImageLeft = 0;
constexpr int32_t kImageAbove = 1;
constexpr int32_t kImageOnly = 2;
constexpr int32_t kTextOnly = 3;

// Kept as an ID and looked up at each use, so a font that no longer resolves lets the next
// fallback take over.
InstanceID s_ScriptDefaultFont = kInstanceIDNone;

// A text colour alone doesn't make a state present, so a hover state with only a colour is passed
// over.
bool IsPresent(const GUIStyleState& state)
{
    return state.m_Background.Get() != nullptr;
}

// Alpha is multiplied too and nothing is clamped here, so a tint of 2 times 0.5 gives 1;
// GUIColorToBytes clamps at the end.
ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// The colour in bytes, alpha halved while the GUI is disabled.
ColorRGBA32 StateColor(ColorRGBAf color, const GUIState& state)
{
    // Halved before the conversion to bytes, so alpha 1 becomes 0.5 * 255 + 0.5 = 128.
    if (state.m_Enabled == 0)
        color.a *= 0.5f;
    return GUIColorToBytes(color);
}

Rectf Snap(const Rectf& rect)
{
    Rectf pixels;
    return SnapGUIRect(rect, pixels);
}

// Left and top move the origin while the sums of opposite sides reduce the size. The result isn't
// clamped: padding wider than the rectangle gives a negative width.
Rectf Shrink(const Rectf& r, const RectOffset& o)
{
    return Rectf(r.x + float(o.m_Left), r.y + float(o.m_Top), r.width - float(o.m_Left + o.m_Right), r.height - float(o.m_Top + o.m_Bottom));
}

// Null stands for no ID as well as for an ID that finds no texture; callers treat both as no
// image.
Texture* ResolveTexture(InstanceID id)
{
    return id != kInstanceIDNone ? PPtr<Texture>(id).Get() : nullptr;
}

// One texel counts as one point. The size 0 x 0 of a missing texture is how the layout and
// measuring code recognise that there is no image.
Vector2f TextureSize(const Texture* texture)
{
    return texture != nullptr ? Vector2f(float(texture->GetDataWidth()), float(texture->GetDataHeight())) : Vector2f(0.0f, 0.0f);
}

// Rounds to the nearest whole number with halves going up: 2.5 gives 3 and -2.5 gives -2, where
// std::round would give -3.
float FloorHalf(float value)
{
    return std::floor(value + 0.5f);
}

// The cached layout of the content's text in the rectangle; null without the text rendering module.
TextMeshGenerator* GetTextGenerator(const GUIStyle& style, const GUIState& state, const Rectf& rect, const GUIContent& content, ColorRGBA32 color,
                                    float scale)
{
    ITextRendering* text = GetTextRenderingModule();
    if (text == nullptr)
        return nullptr;
    // The width is rounded up to a multiple of 1/128, for instance 50.001 to 6401 / 128 = 50.0078.
    // Rounding up can't narrow the wrap width, and widths that differ by less than the step mostly
    // meet in the same value.
    Rectf textRect = Snap(Shrink(rect, style.m_Padding));
    textRect.width = std::ceil(textRect.width * 128.0f) / 128.0f;
    TextFont* font = GetGUIStyleCurrentFont(style);
    // The style's size wins, then the font's own, then 16. The empty-content case of
    // CalcGUIStyleSizeWithConstraints repeats this rule and must stay in step with it.
    const int32_t size = style.m_FontSize > 0 ? style.m_FontSize : (font != nullptr && font->GetFontSize() > 0 ? font->GetFontSize() : 16);
    float wrapWidth = 0.0f;
    if (style.m_WordWrap)
    {
        // An image-only style has no text to wrap; GeneratorSize turns the null into an empty
        // size.
        if (style.m_ImagePosition == kImageOnly)
            return nullptr;
        wrapWidth = textRect.width;
        const Vector2f image = TextureSize(ResolveTexture(content.image));
        // An image on the left takes its share of the line first. The text width isn't known yet,
        // so the image is fitted to the whole rectangle: 40 x 40 in 100 x 20 scales by min(20 /
        // 40, 100 / 40) = 0.5, takes 20 and leaves 80 for wrapping.
        if (style.m_ImagePosition == kImageLeft && image.x > 0.0f && image.y > 0.0f)
            wrapWidth -= FloorHalf(std::clamp(std::min(textRect.height / image.y, textRect.width / image.x), 0.0f, 1.0f) * image.x);
    }
    // The text is handed over as 16-bit units with an explicit length. The generator that comes
    // back is the module's cached layout, so callers use it without deleting it.
    return text->GetTextMeshGenerator(reinterpret_cast<const uint16_t*>(content.text.data()),
                                      int32_t(content.text.size()),
                                      font,
                                      style.m_Alignment,
                                      3,
                                      style.m_RichText,
                                      true,
                                      color,
                                      wrapWidth,
                                      16.0f,
                                      1.0f,
                                      scale,
                                      size,
                                      style.m_FontStyle,
                                      5);
}

// Null measures 0 x 0, which the layout reads as no text.
Vector2f GeneratorSize(const TextMeshGenerator* generator)
{
    return generator != nullptr ? Vector2f(generator->m_Bounds.width, generator->m_Bounds.height) : Vector2f(0.0f, 0.0f);
}

// The mesh keeps its own coordinates and is moved into place by a translation, so one cached
// layout can serve text at different positions.
void DrawText(TextMeshGenerator& generator, const Rectf& rect)
{
    GfxDevice* device = GetGfxDevice();
    Material* material = GetGUITextMaterial();
    if (device == nullptr || material == nullptr)
        return;
    // White leaves the glyphs in the colour the generator was requested with, which is the plan's
    // text colour.
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // The font comes from the generator and not from the style, because the mesh's glyph
    // coordinates belong to that font's texture.
    TextFont* font = generator.m_Font != kInstanceIDNone ? PPtr<TextFont>(generator.m_Font).Get() : nullptr;
    material->SetTexture(FastPropertyName("_MainTex"), PPtr<Texture>(font != nullptr ? font->GetFontTexture() : nullptr));
    // The anchor is computed from the rectangle, so snapping the rectangle alone doesn't settle
    // where the glyphs land; the point is snapped as well.
    const Vector2f anchor = SnapGUIPoint(generator.GetRectOffset(rect));
    // The matrices are shared device state. They must be put back after the passes, since the
    // image of the same style is drawn after its text.
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    const Matrix4x4f savedView = device->GetViewMatrix();
    Matrix4x4f view;
    view.SetTranslate(Vector3f(anchor.x, anchor.y, 0.0f));
    device->SetViewMatrix(view);
    device->SetWorldMatrix(kMatrix4x4Identity);
    for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
    {
        const int32_t channels = material->SetPass(pass, GetGlobalPassContext(), -1, 0);
        // A negative result is no channel mask. Cast to unsigned, -1 would have every bit set and
        // ask for all channels.
        if (channels < 0)
            continue;
        for (int32_t index = 0; index < int32_t(generator.m_MaterialCounts.size()); ++index)
            TextRendering::RenderTextMeshGenerator(generator, *device, uint32_t(channels), index);
    }
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}
}

ColorRGBA32 GUIColorToBytes(const ColorRGBAf& color)
{
    // Clamping comes before the cast because converting a float outside the byte range is
    // undefined. 1 gives 255.5 and so 255; 0.5 gives 128.
    auto byte = [](float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return ColorRGBA32(byte(color.r), byte(color.g), byte(color.b), byte(color.a));
}

// Later tests override earlier ones: hover, then keyboard focus, then active, then disabled. The
// returned reference points into the style, so the style must outlive its use.
const GUIStyleState& GetGUIStyleState(const GUIStyle& style, const GUIState& state, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // The on flag switches the whole set. An on style without an on-hover background doesn't
    // borrow the plain hover state.
    const GUIStyleState& hover = on ? style.m_OnHover : style.m_Hover;
    const GUIStyleState& focused = on ? style.m_OnFocused : style.m_Focused;
    const GUIStyleState& active = on ? style.m_OnActive : style.m_Active;
    const GUIStyleState* candidate = isHover && IsPresent(hover) ? &hover : nullptr;
    // Focus without a focused background falls back to hover even when the mouse is elsewhere, so
    // a focused control can still stand out.
    if (hasKeyboardFocus)
        candidate = IsPresent(focused) ? &focused : (IsPresent(hover) ? &hover : candidate);
    // Active counts only together with hover, and it beats focus.
    if (isHover && isActive && IsPresent(active))
        candidate = &active;
    // Disabled overrides whatever was chosen so far. When on, the on-normal state also fills in if
    // nothing else was found.
    if (!on)
    {
        if (state.m_Enabled == 0)
            candidate = &style.m_Normal;
    }
    else if (state.m_Enabled == 0 || candidate == nullptr || !IsPresent(*candidate))
        candidate = &style.m_OnNormal;
    // Normal is the last resort and is returned even without a background, so callers get a valid
    // state in any case.
    return candidate != nullptr && IsPresent(*candidate) ? *candidate : style.m_Normal;
}

// Works in three steps: shrink the image to the room left, compute the size of image and text as
// one block, then align that block and place both parts inside it. The image size is passed by
// value because it's overwritten with the scaled size.
GUIContentLayout LayOutGUIContent(const GUIStyle& style, const Rectf& r, Vector2f image, const Vector2f& text)
{
    const int32_t placement = style.m_ImagePosition;
    Vector2f total(0.0f, 0.0f);
    // Also guards the divisions by the image's width below.
    if (image.x > 0.0f)
    {
        float scale = 1.0f;
        // The text keeps its width and the image gets the rest: in 100 x 50 with text 40 wide, an
        // image of 120 x 30 scales by min(60 / 120, 50 / 30) = 0.5 to 60 x 15. Text wider than the
        // rectangle makes the ratio negative; the clamp turns it into 0 and the image disappears.
        if (placement == kImageLeft)
            scale = std::clamp(std::min((r.width - text.x) / image.x, r.height / image.y), 0.0f, 1.0f);
        else if (placement == kImageAbove)
            scale = std::clamp(std::min(r.width / image.x, (r.height - text.y) / image.y), 0.0f, 1.0f);
        else if (placement == kImageOnly)
            scale = std::min({r.width / image.x, r.height / image.y, 1.0f});
        // Whole points only. An image that rounds to width 0 is treated as absent from here on.
        image = Vector2f(FloorHalf(image.x * scale), FloorHalf(image.y * scale));
    }
    // The size of the block to align. The 1-point gap before the text isn't part of it; it only
    // shifts the text.
    if (placement == kImageLeft)
        total = Vector2f(image.x + text.x, std::max(text.y, image.y));
    else if (placement == kImageAbove)
        total = Vector2f(std::max(text.x, image.x), image.y + text.y);
    else if (placement == kImageOnly)
        total = image;
    else if (placement == kTextOnly)
        total = text;
    // Share of the free space placed before the content, as x and y, indexed by row * 3 + column:
    // left, centre, right within upper, middle, lower. Index 5 is middle right.
    static const float kFactors[9][2] = {{0, 0}, {0.5f, 0}, {1, 0}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0, 1}, {0.5f, 1}, {1, 1}};
    // Out-of-range alignments become upper left, which also keeps the table index valid.
    const int32_t a = style.m_Alignment >= 0 && style.m_Alignment <= 8 ? style.m_Alignment : 0;
    // With width 100, a block of 60 and factor 0.5 the content starts 20 in. If the block is
    // larger than the rectangle the free space is negative, so centred content sticks out on both
    // sides.
    const Vector2f o(r.x + style.m_ContentOffset.x + kFactors[a][0] * (r.width - total.x),
                     r.y + style.m_ContentOffset.y + kFactors[a][1] * (r.height - total.y));
    GUIContentLayout layout;
    const bool hasImage = image.x != 0.0f, hasText = text.x != 0.0f;
    if (placement == kImageLeft)
    {
        // The lower of the two is centred on the taller: beside an image 16 high, text 10 high
        // starts 3 down.
        if (hasImage)
            layout.imageRect = Rectf(o.x, o.y + (total.y - image.y) / 2.0f, image.x, image.y);
        if (hasText)
            layout.textRect = Rectf(hasImage ? o.x + image.x + 1.0f : o.x, o.y + (total.y - text.y) / 2.0f, text.x, text.y);
    }
    else if (placement == kImageAbove)
    {
        // The image's x is rounded to a whole number here. The text's is left fractional, and
        // PlanGUIStyleDraw snaps it.
        if (hasImage)
            layout.imageRect = Rectf(std::floor(o.x + (total.x - image.x) / 2.0f + 0.5f), o.y, image.x, image.y);
        if (hasText)
            layout.textRect = Rectf(o.x + (total.x - text.x) / 2.0f, o.y + image.y, text.x, text.y);
    }
    else if (placement == kImageOnly)
    {
        // The block is the image itself, so the centring term is 0 and only the rounding of x has
        // an effect.
        if (hasImage)
            layout.imageRect = Rectf(std::floor(o.x + (total.x - image.x) / 2.0f + 0.5f), o.y, image.x, image.y);
    }
    else if (placement == kTextOnly && hasText)
        layout.textRect = Rectf(o.x, o.y, text.x, text.y);
    return layout;
}

// The order of steps matters: the state supplies the text colour, the colour goes into the text
// request, the text size goes into the layout, and the layout decides the clip. The plan holds
// plain pointers into the style, the textures and the text cache, so it should be carried out at
// once and not kept.
GUIStyleDrawPlan PlanGUIStyleDraw(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive,
                                  bool on, bool hasKeyboardFocus)
{
    GUIStyleDrawPlan plan;
    Rectf position = rect;
    // A fixed size of 0 means none; otherwise it replaces the size asked for, while x and y stay.
    if (style.m_FixedWidth != 0.0f)
        position.width = style.m_FixedWidth;
    if (style.m_FixedHeight != 0.0f)
        position.height = style.m_FixedHeight;
    plan.position = Snap(position);
    plan.state = &GetGUIStyleState(style, state, isHover, isActive, on, hasKeyboardFocus);
    plan.background = plan.state->m_Background.Get();
    const RectOffset& overflow = style.m_Overflow;
    // Overflow enlarges only the background. Content is laid out from plan.position, so left 2 and
    // right 3 make a background 5 wider without moving the text.
    plan.backgroundRect = Rectf(plan.position.x - float(overflow.m_Left),
                                plan.position.y - float(overflow.m_Top),
                                plan.position.width + float(overflow.m_Left + overflow.m_Right),
                                plan.position.height + float(overflow.m_Top + overflow.m_Bottom));
    // The general tint applies to everything. The background adds its own tint, text and image add
    // the content tint, and only the text is also multiplied by the state's text colour.
    plan.backgroundColor = StateColor(Multiply(state.m_Color, state.m_BackgroundColor), state);
    const ColorRGBAf contentColor = Multiply(state.m_Color, state.m_ContentColor);
    plan.textColor = StateColor(Multiply(contentColor, plan.state->m_TextColor), state);
    plan.imageColor = StateColor(contentColor, state);

    const float scale = state.m_PixelsPerPoint * state.GetClipState().GetScale();
    // Asked for with the snapped position, so the wrap width derives from the same rectangle as
    // contentRect below.
    if (style.m_ImagePosition != kImageOnly && !content.text.empty())
        plan.text = GetTextGenerator(style, state, plan.position, content, plan.textColor, scale);
    if (style.m_ImagePosition != kTextOnly)
        plan.image = ResolveTexture(content.image);
    const Rectf contentRect = Snap(Shrink(plan.position, style.m_Padding));
    plan.layout = LayOutGUIContent(style, contentRect, TextureSize(plan.image), GeneratorSize(plan.text));
    plan.layout.textRect = Snap(plan.layout.textRect);

    const GUIContentLayout& laidOut = plan.layout;
    // Extent of image and text together. An empty side sits at 0, 0, so the minimum uses the other
    // side's edge in its place: text from 50 to 70 without an image measures 20 and not 70.
    const float width = std::max(laidOut.imageRect.x + laidOut.imageRect.width, laidOut.textRect.x + laidOut.textRect.width) -
                        std::min(laidOut.imageRect.width != 0.0f ? laidOut.imageRect.x : laidOut.textRect.x,
                                 laidOut.textRect.width != 0.0f ? laidOut.textRect.x : laidOut.imageRect.x);
    // The same for the height; an empty side is still recognised by its width.
    const float height = std::max(laidOut.imageRect.y + laidOut.imageRect.height, laidOut.textRect.y + laidOut.textRect.height) -
                         std::min(laidOut.imageRect.width != 0.0f ? laidOut.imageRect.y : laidOut.textRect.y,
                                  laidOut.textRect.width != 0.0f ? laidOut.textRect.y : laidOut.imageRect.y);
    // Content that fits needs no clip of its own and is bounded only by the visible rectangle.
    if (style.m_TextClipping == 1 && (width > contentRect.width || height > contentRect.height))
    {
        // Margin added on each side before rounding to whole numbers. At a scale of 1, content
        // from 10 to 40 is clipped to floor(9.5) = 9 and floor(41) = 41.
        const float e = state.m_PixelsPerPoint * state.GetClipState().GetScale() * 0.5f;
        const Vector2f p(contentRect.x + style.m_ContentOffset.x, contentRect.y + style.m_ContentOffset.y);
        const float x0 = std::floor(p.x - e), y0 = std::floor(p.y - e);
        const float x1 = std::floor(p.x + e + contentRect.width + 0.5f), y1 = std::floor(p.y + e + contentRect.height + 0.5f);
        const Rectf& visible = state.GetClipState().GetVisibleRect();
        const float cx0 = std::max(x0, visible.x), cy0 = std::max(y0, visible.y);
        const float cx1 = std::min(x1, visible.x + visible.width), cy1 = std::min(y1, visible.y + visible.height);
        // The maximum with 0 keeps the size from going negative when the content lies wholly
        // outside the visible rectangle.
        plan.contentClip = Rectf(cx0, cy0, std::max(cx1 - cx0, 0.0f), std::max(cy1 - cy0, 0.0f));
        plan.contentClipped = true;
        plan.drawContent = plan.contentClip.width > 0.0f && plan.contentClip.height > 0.0f;
    }
    return plan;
}

// The clip rectangle is device-wide for the GUI, so both ways out of this function leave it at the
// visible rectangle.
void DrawGUIStyle(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
                  bool hasKeyboardFocus)
{
    const GUIStyleDrawPlan plan = PlanGUIStyleDraw(style, state, rect, content, isHover, isActive, on, hasKeyboardFocus);
    const Rectf& visible = state.GetClipState().GetVisibleRect();
    SetGUIClipRect(visible);
    if (plan.background != nullptr)
        DrawGUITextureWithBorders(plan.backgroundRect,
                                  plan.background,
                                  style.m_Border.m_Left,
                                  style.m_Border.m_Right,
                                  style.m_Border.m_Top,
                                  style.m_Border.m_Bottom,
                                  plan.backgroundColor,
                                  GetGUIBlendMaterial(),
                                  -1);
    // Only the background remains to be seen; returning here is before the clip is narrowed, so
    // nothing needs restoring.
    if (!plan.drawContent)
        return;
    if (plan.contentClipped)
        SetGUIClipRect(plan.contentClip);
    // A width of 0 means the layout gave this part no place.
    if (plan.text != nullptr && plan.layout.textRect.width != 0.0f)
        DrawText(*plan.text, plan.layout.textRect);
    if (plan.image != nullptr && plan.layout.imageRect.width != 0.0f)
        DrawGUITextureSimple(plan.layout.imageRect, plan.image, plan.imageColor, GetGUIBlendMaterial(), -1);
    // Without this, whatever is drawn next would be cut to this style's content.
    if (plan.contentClipped)
        SetGUIClipRect(visible);
}

void DrawGUIStyleWithControlID(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID, bool on)
{
    const int32_t hot = state.GetGlobal().hotControl;
    const Vector2f mouse = state.GetEvent().mousePosition;
    // Right and bottom edges are excluded, so two controls that share an edge can't both claim the
    // mouse.
    const bool mouseInRect = mouse.x >= rect.x && mouse.x < rect.x + rect.width && mouse.y >= rect.y && mouse.y < rect.y + rect.height;
    bool isHover = false;
    const bool overVisible = mouseInRect && state.GetClipState().IsMouseInside();
    if (overVisible)
    {
        // Recorded even while another control is hot; only the hover look is withheld then.
        state.m_MouseOverGUI = 1;
        // While one control is hot, the others don't light up under the mouse.
        isHover = controlID == hot || hot == 0;
    }
    // The clip isn't tested here, but GetGUIStyleState also demands hover, so a pressed control
    // whose part under the mouse is clipped away isn't drawn active.
    const bool isActive = controlID == hot && mouseInRect && state.m_Enabled != 0;
    const bool hasKeyboardFocus = controlID == state.m_KeyboardControl && state.m_Enabled != 0;
    DrawGUIStyle(style, state, rect, content, isHover, isActive, on, hasKeyboardFocus);
    // An empty tooltip leaves the earlier one standing, and of several matching controls the last
    // drawn wins. The hot control keeps its tooltip when the mouse leaves it.
    if (!content.tooltip.empty())
    {
        if (controlID == hot || overVisible)
            state.m_MouseTooltip = content.tooltip;
        if (hasKeyboardFocus)
            state.m_KeyboardTooltip = content.tooltip;
    }
}

Vector2f CalcGUIStyleSizeWithConstraints(const GUIStyle& style, GUIState& state, const GUIContent& content, const Vector2f& constraints)
{
    // Both sides fixed: no text needs measuring.
    if (style.m_FixedWidth != 0.0f && style.m_FixedHeight != 0.0f)
        return Vector2f(style.m_FixedWidth, style.m_FixedHeight);
    Vector2f text(0.0f, 0.0f);
    if (!content.text.empty() && style.m_ImagePosition != kImageOnly)
    {
        // Alpha isn't halved for a disabled GUI as it is in a plan; only the size of the text is
        // used here.
        const ColorRGBAf color = Multiply(Multiply(state.m_Color, state.m_ContentColor), style.m_Normal.m_TextColor);
        text = GeneratorSize(GetTextGenerator(
            style, state, Rectf(0.0f, 0.0f, 0.0f, 0.0f), content, GUIColorToBytes(color), state.m_PixelsPerPoint * state.GetClipState().GetScale()));
    }
    Vector2f image = style.m_ImagePosition != kTextOnly ? TextureSize(ResolveTexture(content.image)) : Vector2f(0.0f, 0.0f);
    // The limits apply to the content before padding, so the returned size can exceed them by the
    // padding.
    const float mw = constraints.x, mh = constraints.y;
    Vector2f size(0.0f, 0.0f);
    const int32_t placement = style.m_ImagePosition;
    if (placement == kImageLeft)
    {
        if (image.x > 0.0f)
        {
            // The limit that is tighter in proportion decides, and the other side follows the
            // aspect ratio. An image of 40 x 20 under 30 x 10 compares 0.75 with 0.5, so the
            // height decides: 20 x 10. Under 10 x 15, 0.25 against 0.75 lets the width decide: 10
            // x 5.
            if (mh > 0.0f && mh < image.y)
            {
                if (mw > 0.0f && mw < text.x + image.x && mw / image.x <= mh / image.y)
                    image = Vector2f(mw - text.x, image.y * (mw - text.x) / image.x);
                else
                    image = Vector2f(image.x * mh / image.y, mh);
            }
            else if (mw > 0.0f && mw < text.x + image.x)
                image = Vector2f(mw - text.x, image.y * (mw - text.x) / image.x);
        }
        size = Vector2f(text.x + image.x, std::max(image.y, text.y));
    }
    else if (placement == kImageAbove)
    {
        if (image.y > 0.0f)
        {
            // Text and image share the height, so the image gets mh - text.y. Without text, 40 x
            // 20 under a height of 10 becomes 20 x 10.
            if (mh > 0.0f && text.y + image.y > mh)
            {
                if (mw > 0.0f && image.x > mw && mh / image.y >= mw / image.x)
                    image = Vector2f(mw, image.y * mw / image.x);
                else
                    image = Vector2f(image.x * (mh - text.y) / image.y, mh - text.y);
            }
            else if (mw > 0.0f && text.x > mw)
                image = Vector2f(mw, image.y * mw / image.x);
        }
        size = Vector2f(std::max(image.x, text.x), text.y + image.y);
    }
    else if (placement == kImageOnly)
        size = image;
    else if (placement == kTextOnly)
        size = text;
    // Empty content still gets the height of one line, so an empty text field doesn't collapse to
    // its padding.
    if (placement != kImageOnly && image.x == 0.0f && image.y == 0.0f && content.text.empty())
    {
        const TextFont* font = GetGUIStyleCurrentFont(style);
        float lineHeight = 0.0f;
        if (font != nullptr)
        {
            const int32_t ownSize = font->GetFontSize();
            const int32_t fontSize = style.m_FontSize > 0 ? style.m_FontSize : (ownSize > 0 ? ownSize : 16);
            // Line spacing belongs to the font's own size and is scaled to the wanted one, capped
            // at 500: spacing 18 at size 16 gives 36 at size 32. An own size of 0 can't be divided
            // by, so the spacing is taken as it is.
            lineHeight = ownSize != 0 ? font->GetLineSpacing() * float(std::min(fontSize, 500)) / float(ownSize) : font->GetLineSpacing();
        }
        size.y = lineHeight;
    }
    // A fixed side already includes the padding; a measured side gets it added.
    size.x = style.m_FixedWidth != 0.0f ? style.m_FixedWidth : size.x + float(style.m_Padding.m_Left + style.m_Padding.m_Right);
    size.y = style.m_FixedHeight != 0.0f ? style.m_FixedHeight : size.y + float(style.m_Padding.m_Top + style.m_Padding.m_Bottom);
    return size;
}

float CalcGUIStyleHeight(const GUIStyle& style, GUIState& state, const GUIContent& content, float width)
{
    if (style.m_FixedHeight != 0.0f)
        return style.m_FixedHeight;
    // The image counts at its full height; the width given affects only the wrapping of the text.
    const float image = TextureSize(ResolveTexture(content.image)).y;
    // No height is known yet. With 1000, an image left of the text is limited by the width alone,
    // unless it's about that tall itself, when its share of the line is worked out.
    const float text = GeneratorSize(GetTextGenerator(style,
                                                      state,
                                                      Rectf(0.0f, 0.0f, width, 1000.0f),
                                                      content,
                                                      GUIColorToBytes(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)),
                                                      state.m_PixelsPerPoint * state.GetClipState().GetScale()))
                           .y;
    float height = 0.0f;
    switch (style.m_ImagePosition)
    {
        case kImageLeft: height = std::max(image, text); break;
        case kImageAbove: height = image + text; break;
        case kImageOnly: height = image; break;
        case kTextOnly: height = text; break;
        default: break;
    }
    return height + float(style.m_Padding.m_Top + style.m_Padding.m_Bottom);
}

// The narrowest and widest useful widths: a wrapping text may shrink, anything else asks for one
// width.
void CalcGUIStyleMinMaxWidth(const GUIStyle& style, GUIState& state, const GUIContent& content, float& minWidth, float& maxWidth)
{
    if (style.m_FixedWidth != 0.0f)
    {
        minWidth = maxWidth = style.m_FixedWidth;
        return;
    }
    // Otherwise the text would measure 0 and overwrite the caller's values.
    if (GetTextRenderingModule() == nullptr)
        return;
    // Measured on a copy with wrapping off, to learn the width the text takes when nothing breaks
    // its lines.
    GUIStyle unwrapped = style;
    unwrapped.m_WordWrap = false;
    const float width = GeneratorSize(GetTextGenerator(unwrapped,
                                                       state,
                                                       Rectf(0.0f, 0.0f, 0.0f, 0.0f),
                                                       content,
                                                       GUIColorToBytes(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)),
                                                       state.m_PixelsPerPoint))
                            .x;
    maxWidth = width;
    // Wrapping text wider than 32 may shrink to 32: width 100 gives 32 to 100, width 20 stays 20.
    minWidth = style.m_WordWrap && width >= 32.0f ? 32.0f : width;
    if (Texture* image = ResolveTexture(content.image))
    {
        const float imageWidth = float(image->GetDataWidth());
        // Alone the image sets both widths, above the text the wider of the two counts, beside it
        // they add up. Text 32 to 100 with an image of 16 on the left gives 48 to 116.
        if (style.m_ImagePosition == kImageOnly)
            minWidth = maxWidth = imageWidth;
        else if (style.m_ImagePosition == kImageAbove)
            minWidth = std::max(minWidth, imageWidth), maxWidth = std::max(maxWidth, imageWidth);
        else if (style.m_ImagePosition == kImageLeft)
            minWidth += imageWidth, maxWidth += imageWidth;
    }
    const float padding = float(style.m_Padding.m_Left + style.m_Padding.m_Right);
    minWidth += padding;
    maxWidth += padding;
}

// Each step falls through when its ID finds no font, so a style whose font is gone still gets one.
TextRendering::Font* GetGUIStyleCurrentFont(const GUIStyle& style)
{
    if (TextFont* font = PPtr<TextFont>(style.m_Font.GetInstanceID()).Get())
        return font;
    if (TextFont* font = s_ScriptDefaultFont != kInstanceIDNone ? PPtr<TextFont>(s_ScriptDefaultFont).Get() : nullptr)
        return font;
    if (TextFont* font = TextRendering::GetDefaultFont())
        return font;
    // Logged on each failing call. Callers must cope with null.
    DebugStringToFile("Couldn't load default font or font material!", VZ_REPORT_UNIT, __LINE__, kModeLog);
    return nullptr;
}

// Stores the ID without looking it up. It takes effect at the next measuring or drawing of a style
// without a font of its own, and kInstanceIDNone switches it off.
void SetGUIScriptDefaultFont(InstanceID font)
{
    s_ScriptDefaultFont = font;
}
