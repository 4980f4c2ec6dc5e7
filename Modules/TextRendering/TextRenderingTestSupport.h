#pragma once
// Test support for text rendering: fonts made from the Liberation Sans files with a texture of
// their own, on graphics capabilities that update textures through their CPU copy (so tests read
// the packed pixels back), and the log of a test.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"

// The bytes of a file of the Liberation fonts' folder.
std::vector<char> ReadLiberationFont(const char* file);
// The full path of such a file.
std::string LiberationFontPath(const char* file);

class FontTest : public SceneGraphTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A font with the given table and size, loaded (AwakeFromLoad) as from disk.
    TextRendering::Font& NewFont(int32_t fontSize);
    // A dynamic font of the font file's bytes (none for an empty name) and a texture of its own.
    TextRendering::Font& NewDynamicFont(int32_t fontSize, const char* file = "LiberationSans-Regular.ttf");
    Texture2D& TextureOf(TextRendering::Font& font);
    // The texture's pixel at (x, y) from its CPU copy.
    uint8_t PixelAt(TextRendering::Font& font, int32_t x, int32_t y);

    std::vector<Object*> m_Objects;
    int32_t m_SavedMaxTextureSize = 0;
    bool m_SavedCPUCopy = false;
};

// A font of fixed glyphs, not dynamic: size 10, ascent 8, descent -2, line spacing 12; every
// printable character advances 10 with an 8 x 10 quad from 8 above the baseline, the space 5.
class GlyphSheetTest : public FontTest
{
protected:
    TextRendering::Font& Sheet();

private:
    TextRendering::Font* m_Sheet = nullptr;
};
