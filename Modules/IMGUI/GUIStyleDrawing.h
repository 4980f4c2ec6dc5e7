#pragma once
// Drawing and measuring with a native GUIStyle: the state to draw for the interaction flags, the
// background, image and text of a content in a rectangle, the layout of image and text, and the
// sizes automatic layout asks for. Textures are drawn through the GUI texture drawing, text through
// the text rendering module's cached layouts. A draw is first worked out as a plan, then executed.
// Main thread.
#include <cstdint>
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/InstanceID.h"

class GUIState;
class Texture;
struct GUIContent;
namespace TextRendering
{
class Font;
class TextMeshGenerator;
}

// The state drawn for the flags: a state counts only when its background texture exists.
const GUIStyleState& GetGUIStyleState(const GUIStyle& style, const GUIState& state, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);

// Where image and text go in a content rectangle: scaled-down image, text 1 point after an image on
// its left; a side of width 0 gets an empty rectangle.
struct GUIContentLayout
{
    Rectf imageRect{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf textRect{0.0f, 0.0f, 0.0f, 0.0f};
};
GUIContentLayout LayOutGUIContent(const GUIStyle& style, const Rectf& contentRect, Vector2f imageSize, const Vector2f& textSize);

// One draw, worked out.
struct GUIStyleDrawPlan
{
    const GUIStyleState* state = nullptr;
    Rectf position{0.0f, 0.0f, 0.0f, 0.0f};
    Texture* background = nullptr;
    Rectf backgroundRect{0.0f, 0.0f, 0.0f, 0.0f};
    ColorRGBA32 backgroundColor;
    ColorRGBA32 textColor;
    ColorRGBA32 imageColor;
    TextRendering::TextMeshGenerator* text = nullptr;
    Texture* image = nullptr;
    GUIContentLayout layout;
    // False when the content's own clip leaves nothing visible.
    bool drawContent = true;
    bool contentClipped = false;
    Rectf contentClip{0.0f, 0.0f, 0.0f, 0.0f};
};
GUIStyleDrawPlan PlanGUIStyleDraw(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive,
                                  bool on, bool hasKeyboardFocus);
void DrawGUIStyle(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
                  bool hasKeyboardFocus);
// The flags from the control's ID, the hot control and the keyboard control; tooltips taken.
void DrawGUIStyleWithControlID(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID, bool on);

// Constraints of 0 or less are none.
Vector2f CalcGUIStyleSizeWithConstraints(const GUIStyle& style, GUIState& state, const GUIContent& content, const Vector2f& constraints);
float CalcGUIStyleHeight(const GUIStyle& style, GUIState& state, const GUIContent& content, float width);
// Left as given without the text rendering module.
void CalcGUIStyleMinMaxWidth(const GUIStyle& style, GUIState& state, const GUIContent& content, float& minWidth, float& maxWidth);

// The style's font, else the script default font, else the built-in one; null (with a message)
// when none is found.
TextRendering::Font* GetGUIStyleCurrentFont(const GUIStyle& style);
void SetGUIScriptDefaultFont(InstanceID font);

// The 8-bit form: each channel clamped to [0, 1], times 255, plus 0.5, truncated.
ColorRGBA32 GUIColorToBytes(const ColorRGBAf& color);
