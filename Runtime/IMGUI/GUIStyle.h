#pragma once
// The native styles of the immediate-mode GUI: edge offsets, the per-state background and text
// colour, and the style itself with its fields in serialized order.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"

class Texture2D;
class Font;

// Four edge offsets; all zero by default.
struct RectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;

    bool operator==(const RectOffset& other) const = default;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};

// What a style draws in one state: no background and black text by default.
struct GUIStyleState
{
    PPtr<Texture2D> m_Background;
    ColorRGBAf m_TextColor{0.0f, 0.0f, 0.0f, 1.0f};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Background, "m_Background");
        transfer.Transfer(m_TextColor, "m_TextColor");
    }
};

class GUIStyle
{
public:
    static constexpr int kStateCount = 8;
    // The states in serialized order.
    static const char* const kStateNames[kStateCount];

    // An empty name, every state without background and with black text, rich text and
    // stretching in width on, every other field 0.
    GUIStyle();

    GUIStyleState& GetState(int index) { return (&m_Normal)[index]; }
    const GUIStyleState& GetState(int index) const { return (&m_Normal)[index]; }

    core::string m_Name;
    GUIStyleState m_Normal;
    GUIStyleState m_Hover;
    GUIStyleState m_Active;
    GUIStyleState m_Focused;
    GUIStyleState m_OnNormal;
    GUIStyleState m_OnHover;
    GUIStyleState m_OnActive;
    GUIStyleState m_OnFocused;
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    PPtr<Font> m_Font;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset{0.0f, 0.0f};
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        for (int i = 0; i < kStateCount; ++i)
            transfer.Transfer(GetState(i), kStateNames[i]);
        transfer.Transfer(m_Border, "m_Border");
        transfer.Transfer(m_Margin, "m_Margin");
        transfer.Transfer(m_Padding, "m_Padding");
        transfer.Transfer(m_Overflow, "m_Overflow");
        transfer.Transfer(m_Font, "m_Font");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_FontStyle, "m_FontStyle");
        transfer.Transfer(m_Alignment, "m_Alignment");
        transfer.Transfer(m_WordWrap, "m_WordWrap");
        transfer.Transfer(m_RichText, "m_RichText");
        transfer.Align();
        transfer.Transfer(m_TextClipping, "m_TextClipping");
        transfer.Transfer(m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(m_StretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};
