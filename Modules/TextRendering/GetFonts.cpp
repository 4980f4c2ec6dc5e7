/*
 * Keeps the list of fallback font names and opens FreeType faces for system fonts by family and
 * style. LoadOSFace builds an index from the CoreText font list on first use; those entries have a
 * path but no face number, which is filled in by scanning a font file when one of its fonts is
 * first needed. The index lasts until DestroyOSFontIndex, and the next load then builds a new one.
 * The fallback names are separate: they stay empty until CreateFallbackFontNames runs.
 */
#include "Modules/TextRendering/GetFonts.h"
#include <cstring>
#include <map>
#include <set>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Platform/CoreText/CoreText.h"

namespace TextRendering
{
namespace
{
std::vector<core::string>* s_FallbackNames = nullptr;
PlatformFallbackFontNamesFunction s_PlatformFallbackNames = nullptr;

struct OSFontEntry
{
    std::string path;
    int32_t faceIndex = -1; // -1: no face known
    int32_t glyphCount = 0;
    bool standardStyleName = false;
    bool operator==(const OSFontEntry&) const = default;
};

struct OSFontIndex
{
    std::map<FontFaceKey, OSFontEntry> entries;
    std::set<std::string> scannedFiles;
};
OSFontIndex* s_Index = nullptr;

// Keeps an existing entry unless its face is unknown and the new value is another one.
void Enter(const FontFaceKey& key, const OSFontEntry& value)
{
    // A known face is never replaced, so of two faces with the same family and style the first one
    // scanned wins. Entering kUnknownFont over an entry without a face clears its path.
    auto found = s_Index->entries.find(key);
    if (found == s_Index->entries.end())
        s_Index->entries.emplace(key, value);
    else if (found->second.faceIndex == -1 && !(found->second == value))
        found->second = value;
}

const OSFontEntry kUnknownFont;

void BuildOSFontIndex()
{
    s_Index = new OSFontIndex();
    for (const CoreText::SystemFont& font : CoreText::CopySystemFonts())
        if (!font.family.empty())
            Enter(FontFaceKey(font.family, (font.bold ? kStyleBold : 0) | (font.italic ? kStyleItalic : 0)), {font.path, -1, 0, false});
}

const char* StandardStyleName(int32_t style)
{
    // The order relies on bold being bit 1 and italic bit 2, so that both together select "Bold
    // Italic".
    static const char* const kNames[] = {"Regular", "Bold", "Italic", "Bold Italic"};
    return kNames[style & 3];
}

void ScanFontFile(const std::string& path)
{
    FT_Library library = GetFreeTypeLibrary();
    if (library == nullptr)
        return;
    // A collection file holds several faces, so each index is opened in turn until the count is
    // reached or one fails to open.
    for (FT_Long i = 0;; ++i)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), i, &face) != 0)
            return;
        const FT_Long faceCount = face->num_faces;
        // The names belong to the face, so they are copied before FT_Done_Face releases them.
        const std::string family = face->family_name != nullptr ? face->family_name : "";
        const std::string styleName = face->style_name != nullptr ? face->style_name : "";
        const int32_t style = FaceStyleBits(face);
        const bool scalable = (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0;
        const int32_t glyphs = static_cast<int32_t>(face->num_glyphs);
        FT_Done_Face(face);
        // Faces without outlines are left out of the index.
        if (scalable)
            Enter(FontFaceKey(family, style), {path, static_cast<int32_t>(i), glyphs, styleName == StandardStyleName(style)});
        if (i + 1 >= faceCount)
            return;
    }
}

const OSFontEntry& Lookup(const FontFaceKey& key)
{
    auto found = s_Index->entries.find(key);
    return found != s_Index->entries.end() ? found->second : kUnknownFont;
}
}

const std::vector<core::string>& GetFallbackFontNames()
{
    // Gives callers a valid empty list before creation and after destruction. A reference to the
    // real list ends with DestroyFallbackFontNames, which CreateFallbackFontNames also calls.
    static const std::vector<core::string> s_None;
    return s_FallbackNames != nullptr ? *s_FallbackNames : s_None;
}

void CreateFallbackFontNames()
{
    static const char* const kNames[] = {"Arial",
                                         "Arial Unicode MS",
                                         "Helvetica Neue",
                                         "Microsoft Sans Serif",
                                         "Microsoft YaHei",
                                         "Malgun Gothic",
                                         "Gulim",
                                         "MS Gothic",
                                         "Nirmala UI"};
    DestroyFallbackFontNames();
    s_FallbackNames = new std::vector<core::string>();
    for (const char* name : kNames)
        s_FallbackNames->push_back(core::string(name, kMemFont));
    // The platform list ends with a null entry and may itself be null. The function has to be set
    // before this call for its names to be included.
    if (s_PlatformFallbackNames != nullptr)
        for (const char* const* name = s_PlatformFallbackNames(); name != nullptr && *name != nullptr; ++name)
            s_FallbackNames->push_back(core::string(*name, kMemFont));
    s_FallbackNames->push_back(core::string("LastResort", kMemFont));
}

void DestroyFallbackFontNames()
{
    delete s_FallbackNames;
    s_FallbackNames = nullptr;
}

void SetPlatformFallbackFontNamesFunction(PlatformFallbackFontNamesFunction function)
{
    s_PlatformFallbackNames = function;
}

FT_Face LoadOSFace(FontFaceCache& cache, const FontFaceKey& key)
{
    if (s_Index == nullptr)
        BuildOSFontIndex();
    OSFontEntry entry = Lookup(key);
    // Also true for a font that failed earlier, so CoreText is asked again for it, though its file
    // is not scanned twice.
    if (entry.faceIndex == -1)
    {
        const CoreText::SystemFont match = CoreText::FindSystemFont(key.first, (key.second & kStyleBold) != 0, (key.second & kStyleItalic) != 0);
        if (!match.path.empty())
        {
            // The insert reports true just for a new path, so each file is scanned once per index.
            if (s_Index->scannedFiles.insert(match.path).second)
                ScanFontFile(match.path);
            if (match.family == key.first)
            {
                entry = Lookup(key);
                // The file has no usable face of this family and style, so the entry loses its
                // path.
                if (entry.faceIndex == -1)
                    Enter(key, kUnknownFont);
            }
            else
            {
                // The key names the platform's font under another family: an alias of its entry.
                const FontFaceKey actual(match.family, key.second);
                // The platform answered with another family, so the scan stored the face under
                // that name and the requested style. A hit is also stored under the requested key,
                // and the next load skips the search.
                entry = Lookup(actual);
                if (entry.faceIndex == -1)
                {
                    Enter(actual, kUnknownFont);
                    Enter(key, kUnknownFont);
                }
                else
                    Enter(key, entry);
            }
        }
        else
        {
            Enter(key, kUnknownFont);
            entry = kUnknownFont;
        }
    }
    FT_Library library = GetFreeTypeLibrary();
    if (entry.path.empty() || entry.faceIndex < 0 || library == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, entry.path.c_str(), entry.faceIndex, &face) != 0)
        return nullptr;
    // Cached under the key that was asked for, even when the face came from an alias.
    cache.faces[key] = face;
    return face;
}

void DestroyOSFontIndex()
{
    // Faces already opened stay in their caches; just the index goes.
    delete s_Index;
    s_Index = nullptr;
}
}
