/*
 * Supplies the fixtures of the font tests: plain fonts, dynamic fonts fed from font files, and a
 * made-up glyph sheet with round metrics. The libraries are bound during static initialisation, so
 * linking this code in is enough. Every object a fixture makes goes into one list, which TearDown
 * destroys, and the graphics capabilities it changes are put back afterwards.
 */
#include "Modules/TextRendering/TextRenderingTestSupport.h"
#include <fstream>
#include <iterator>
#include "Modules/TextRendering/TextRenderingLibrary.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

using TextRendering::Font;

namespace
{
// Bound in the static initialisation pass, before the test environment registers the classes.
void BindTextRenderingTestLibraries(void*)
{
    RegisterAllGraphicsClasses();
    RegisterPlayerLibrary();
    RegisterTextRenderingLibrary();
}
StaticInitCleanupRegistration s_TextRenderingTestLibraries(&BindTextRenderingTestLibraries, nullptr, 0);
}

std::string LiberationFontPath(const char* file)
{
    return std::string(VZ_LIBERATION_FONTS) + "/" + file;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty vector, not
// an error.
std::vector<char> ReadLiberationFont(const char* file)
{
    std::ifstream stream(LiberationFontPath(file), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void FontTest::SetUp()
{
    SceneGraphTest::SetUp();
    // The capabilities are global, so the old values are kept for TearDown; the fixed ones make
    // results independent of the machine.
    m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
    m_SavedCPUCopy = GetGraphicsCaps().updatesTexturesThroughCPUCopy;
    GetGraphicsCaps().maxTextureSize = 4096;
    GetGraphicsCaps().updatesTexturesThroughCPUCopy = true;
}

void FontTest::TearDown()
{
    // Newest first: a dynamic font is destroyed before the texture it draws on, which was added
    // earlier.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroySingleObject(*it);
    m_Objects.clear();
    GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
    GetGraphicsCaps().updatesTexturesThroughCPUCopy = m_SavedCPUCopy;
    SceneGraphTest::TearDown();
}

Font& FontTest::NewFont(int32_t fontSize)
{
    Font* font = VZ_NEW(Font, kMemFont)(kMemFont);
    font->AllocateAndRegisterInstanceID();
    font->Reset();
    font->SetFontSize(fontSize);
    font->SetName("Test Font");
    m_Objects.push_back(font);
    return *font;
}

Font& FontTest::NewDynamicFont(int32_t fontSize, const char* file)
{
    // The texture is listed before NewFont lists the font; the reverse walk in TearDown relies on
    // that order.
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    m_Objects.push_back(texture);
    Font& font = NewFont(fontSize);
    font.GetImpl().m_ConvertCase = TextRendering::FontImpl::kDynamicFont;
    // Without a file name the font is dynamic but has no font data.
    if (file != nullptr && *file != 0)
        font.GetImpl().m_FontData = ReadLiberationFont(file);
    font.SetTexture(texture);
    return font;
}

Texture2D& FontTest::TextureOf(Font& font)
{
    return static_cast<Texture2D&>(*font.GetFontTexture());
}

uint8_t FontTest::PixelAt(Font& font, int32_t x, int32_t y)
{
    ImageReference image;
    // A texture that cannot be read also answers 0, the same as an empty pixel.
    if (!TextureOf(font).GetWritableImageReference(image, 0, 0))
        return 0;
    // The row is indexed in bytes, so x is a pixel position only for a texture of one byte per
    // pixel.
    return image.GetRowPtr(y)[x];
}

Font& GlyphSheetTest::Sheet()
{
    // Built on first use; later calls in the same test get the same font.
    if (m_Sheet != nullptr)
        return *m_Sheet;
    Font& font = NewFont(10);
    TextRendering::FontImpl& impl = font.GetImpl();
    impl.m_Ascent = 8.0f;
    impl.m_Descent = -2.0f;
    font.SetLineSpacing(12.0f);
    auto add = [&impl](int32_t character, float advance) {
        TextRendering::CharacterInfo info;
        info.index = character;
        // The height is negative: the glyph runs from 8 down to 8 - 10 = -2, exactly the ascent
        // and descent set above.
        info.vert = Rectf(0.0f, 8.0f, 8.0f, -10.0f);
        info.uv = Rectf(0.0f, 0.0f, 0.125f, 0.125f);
        info.advance = advance;
        impl.m_CharacterRects.push_back(info);
    };
    add(' ', 5.0f);
    // Codes 33 to 126 make 94 glyphs, 95 with the space. All share one texture rectangle and
    // differ only in code, apart from the narrower space.
    for (int32_t c = 33; c < 127; ++c)
        add(c, 10.0f);
    // Comes after the last glyph is added, so that the set covers them all.
    impl.BuildCharacterSet();
    m_Sheet = &font;
    return font;
}
