#pragma once
// A registered font that is not dynamic, for the scripting tests of text: letters advance 10 with
// an 8 x 10 quad, the space 5, lines 12 apart. The caller destroys it.
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Math/Rect.h"

inline TextRendering::Font* NewGlyphSheetFont(int32_t fontSize)
{
    TextRendering::Font* font = VZ_NEW(TextRendering::Font, kMemFont)(kMemFont);
    font->AllocateAndRegisterInstanceID();
    font->Reset();
    font->SetFontSize(fontSize);
    font->SetName("Sheet");
    font->SetLineSpacing(12.0f);
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_Ascent = 8.0f;
    impl.m_Descent = -2.0f;
    for (int32_t c = 32; c < 127; ++c)
    {
        TextRendering::CharacterInfo info;
        info.index = c;
        info.vert = Rectf(0.0f, 8.0f, 8.0f, -10.0f);
        info.advance = c == ' ' ? 5.0f : 10.0f;
        impl.m_CharacterRects.push_back(info);
    }
    impl.BuildCharacterSet();
    return font;
}
