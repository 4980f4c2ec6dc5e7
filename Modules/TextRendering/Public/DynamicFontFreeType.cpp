/*
 * Finds the FreeType face that can draw a character of a dynamic font, renders the glyph from it,
 * and derives the font's ascent and line spacing. Faces sit in a cache per font, keyed by family
 * and style bits; a lookup tries that cache, then the fallback fonts' caches, and then opens a
 * system face. SetupDynamicFont puts the embedded data's face in first, so it wins over a system
 * family of the same name. The library handle is shared, so InitializeTextRenderingFonts has to
 * run before a face is opened.
 */
#include "Modules/TextRendering/Public/DynamicFontFreeType.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Modules/TextRendering/GetFonts.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FreeTypeGlyph.h"
#include "Modules/TextRendering/Public/FreeTypeMemory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"

namespace TextRendering
{
namespace
{
FT_Library s_Library = nullptr;
// Tells that the class init has run, not that it succeeded: after a failed one this is true and
// s_Library is null.
bool s_LibraryInitialized = false;

FT_Face FindInCache(const FontFaceCache* cache, const FontFaceKey& key)
{
    if (cache == nullptr)
        return nullptr;
    auto found = cache->faces.find(key);
    return found != cache->faces.end() ? found->second : nullptr;
}

FontFaceCache& CacheOf(Font& font)
{
    FontImpl& impl = font.GetImpl();
    if (impl.m_FaceCache == nullptr)
        impl.m_FaceCache = new FontFaceCache();
    return *impl.m_FaceCache;
}

// Glyph index 0 is FreeType's missing glyph, so a face that opens but lacks the character is
// passed over. A styled key is tried again with style 0, which lets a family without a bold or
// italic face still serve the request.
FT_Face FindFaceWithGlyph(Font& font, const FontFaceKey& key, uint32_t character)
{
    FT_Face face = FindFace(font, key);
    if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
        return face;
    if (key.second != 0)
    {
        face = FindFace(font, FontFaceKey(key.first, 0));
        if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
            return face;
    }
    return nullptr;
}

// Removes the suffix from the name when it has it, adding the style bit.
bool StripStyleSuffix(std::string& name, int32_t& style, const char* suffix, int32_t bit)
{
    const size_t at = name.find(suffix);
    if (at == std::string::npos)
        return false;
    name.erase(at, std::char_traits<char>::length(suffix));
    style |= bit;
    return true;
}

// The ascent and line spacing of the font's size from the face's metrics; false for a face
// without units.
bool ComputeMetricsFrom(FT_Face face, Font& font)
{
    if (face == nullptr || face->units_per_EM == 0 || FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(font.GetFontSize()), 0) != 0)
        return false;
    // Face metrics are in font units: an ascender of 1536 in a 2048-unit face at 16 pixels per em
    // gives 1536 * 16 / 2048 = 12.
    const float ppem = static_cast<float>(face->size->metrics.y_ppem);
    const float units = static_cast<float>(face->units_per_EM);
    font.GetImpl().m_Ascent = static_cast<float>(face->ascender) * ppem / units;
    font.SetLineSpacing(static_cast<float>(face->height) * ppem / units);
    return true;
}

// Takes the first name that yields usable metrics. When none does and there is no other default
// font, m_Ascent stays as it was, and while that is 0 the next SetupDynamicFont searches again.
void ComputeFaceMetrics(Font& font)
{
    for (const core::string& name : font.GetImpl().m_FontNames)
        if (ComputeMetricsFrom(FindFace(font, FontFaceKey(name.c_str(), 0)), font))
            return;
    for (const core::string& name : GetFallbackFontNames())
        if (ComputeMetricsFrom(FindFace(font, FontFaceKey(name.c_str(), 0)), font))
            return;
    if (Font* fallback = GetDefaultFont(); fallback != nullptr && fallback != &font)
    {
        font.GetImpl().m_Ascent = fallback->GetImpl().m_Ascent;
        font.SetLineSpacing(fallback->GetLineSpacing());
    }
}

}

void DestroyFontFaceCache(FontFaceCache* cache)
{
    if (cache == nullptr)
        return;
    // Each entry is released here, so two keys must not share one FT_Face, and the library must
    // still be alive.
    for (auto& entry : cache->faces)
        FT_Done_Face(entry.second);
    delete cache;
}

void InitializeTextRenderingFonts()
{
    CreateFallbackFontNames();
    if (InitializeFreeType(s_Library) != 0)
    {
        s_Library = nullptr;
        ErrorString("Could not initialize FreeType");
    }
    s_LibraryInitialized = true;
    RegisterFieldRename("CharacterInfo", "width", "advance");
}

void CleanupTextRenderingFonts()
{
    if (s_Library != nullptr)
        ReleaseGlyphConversion(s_Library);
    if (s_Library != nullptr)
        ShutdownFreeType(s_Library);
    s_Library = nullptr;
    s_LibraryInitialized = false;
    DestroyOSFontIndex();
    DestroyFallbackFontNames();
}

FT_Library GetFreeTypeLibrary()
{
    return s_LibraryInitialized ? s_Library : nullptr;
}

FT_Face FindFace(Font& font, const FontFaceKey& key)
{
    FontFaceCache& cache = CacheOf(font);
    if (FT_Face face = FindInCache(&cache, key))
        return face;
    // A fallback font offers just the faces already in its cache; such a face stays owned by that
    // font. A system face opened below goes into this font's own cache.
    for (const PPtr<Font>& fallback : font.GetImpl().m_FallbackFonts)
        if (Font* other = fallback.Get())
            if (FT_Face face = FindInCache(other->GetImpl().m_FaceCache, key))
                return face;
    return LoadOSFace(cache, key);
}

FT_Face FindFaceForCharacter(Font& font, int32_t style, uint32_t character)
{
    for (const core::string& fontName : font.GetImpl().m_FontNames)
    {
        const std::string name(fontName.c_str(), fontName.size());
        if (FT_Face face = FindFaceWithGlyph(font, FontFaceKey(name, style), character))
            return face;
        // With style 0, "Arial Bold Italic" becomes "Arial" with both style bits. A name with
        // neither suffix is left alone, as the second lookup would repeat the first.
        std::string base = name;
        int32_t baseStyle = style;
        const bool bold = StripStyleSuffix(base, baseStyle, " Bold", kStyleBold);
        const bool italic = StripStyleSuffix(base, baseStyle, " Italic", kStyleItalic);
        if (bold || italic)
            if (FT_Face face = FindFaceWithGlyph(font, FontFaceKey(base, baseStyle), character))
                return face;
    }
    for (const core::string& name : GetFallbackFontNames())
        if (FT_Face face = FindFaceWithGlyph(font, FontFaceKey(std::string(name.c_str(), name.size()), style), character))
            return face;
    return nullptr;
}

void SetupDynamicFont(Font& font)
{
    FontImpl& impl = font.GetImpl();
    FontFaceCache& cache = CacheOf(font);
    // Needs an empty cache, so setup has to come before a lookup that could put a system face
    // there.
    if (!impl.m_FontData.empty() && cache.faces.empty())
    {
        if (FT_Face face = OpenMemoryFace(s_Library, impl.m_FontData.data(), impl.m_FontData.size()))
        {
            std::string family = face->family_name != nullptr ? face->family_name : "";
            if (face->family_name == nullptr)
            {
                // Written into the face in FreeType's own memory, which frees it with the face.
                family = "Unreadeable font name.";
                if (void* copy = face->memory->alloc(face->memory, static_cast<long>(family.size() + 1)))
                    face->family_name = static_cast<FT_String*>(std::memcpy(copy, family.c_str(), family.size() + 1));
            }
            if (impl.m_FontNames.empty() || impl.m_FontNames.front() != family.c_str())
                impl.m_FontNames.insert(impl.m_FontNames.begin(), core::string(family.c_str(), kMemFont));
            const int32_t style = FaceStyleBits(face);
            cache.faces[FontFaceKey(family, style)] = face;
            // A font whose own face is bold must also answer for style 0, or that lookup would go
            // on to other fonts. The data is opened a second time because DestroyFontFaceCache
            // frees the entries one by one.
            if (style != 0)
                if (FT_Face regular = OpenMemoryFace(s_Library, impl.m_FontData.data(), impl.m_FontData.size()))
                    cache.faces.emplace(FontFaceKey(family, 0), regular);
        }
    }
    if (impl.m_Ascent == 0.0f)
        ComputeFaceMetrics(font);
}

bool RenderGlyph(Font& font, RenderedGlyph& out, uint32_t character, int32_t size, float scale, int32_t style)
{
    out = RenderedGlyph();
    if (size == 0)
        size = font.GetFontSize();
    FT_Face face = FindFaceForCharacter(font, style, character);
    // The default font is searched by its own names and through its own cache; the rendering mode
    // below is still this font's.
    if (face == nullptr)
        if (Font* fallback = GetDefaultFont(); fallback != nullptr && fallback != &font)
            face = FindFaceForCharacter(*fallback, style, character);
    if (face == nullptr || s_Library == nullptr)
        return false;

    return RenderFaceGlyph(s_Library, face, out, character, size, scale, style, font.GetImpl().m_FontRenderingMode);
}
}
