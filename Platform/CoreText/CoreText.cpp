/*
 * Answers font queries through fontconfig: ListFonts runs a query and hands each match to a
 * visitor, which records it or scores it. CopySystemFonts visits with an empty pattern, while
 * FindSystemFont first maps the family through the platform-name table and keeps the best match.
 * The caller owns the pattern it passes; the matches are freed when the listing ends, so records
 * hold copies of their strings.
 */
#include "Platform/CoreText/CoreText.h"
#include <cstring>
#include <fontconfig/fontconfig.h>

namespace CoreText
{
namespace
{
struct PlatformFamily
{
    const char* name;
    const char* installed;
};
// The platform's fonts that this host does not have, by the installed family standing in.
const PlatformFamily kPlatformFamilies[] = {
    {"Arial", "Liberation Sans"},
    {"LastResort", "Liberation Sans"},
};

struct FaceStyle
{
    bool bold;
    bool italic;
};

// The presets stay when the font lacks an attribute. Weights above bold count as bold too, and any
// slant but roman counts as italic.
FaceStyle StyleOf(FcPattern* font)
{
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    return {weight >= FC_WEIGHT_BOLD, slant != FC_SLANT_ROMAN};
}

// Takes the first value only, and copies it because the string belongs to the pattern.
std::string StringOf(FcPattern* font, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, object, 0, &value) != FcResultMatch || value == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(value));
}

SystemFont RecordOf(FcPattern* font)
{
    const FaceStyle style = StyleOf(font);
    return SystemFont{
        StringOf(font, FC_POSTSCRIPT_NAME), StringOf(font, FC_FAMILY), StringOf(font, FC_STYLE), StringOf(font, FC_FILE), style.bold, style.italic};
}

// The scalable fonts of the pattern (every font for an empty pattern).
template<typename Visit>
void ListFonts(FcPattern* pattern, Visit visit)
{
    // The system's configuration, loaded once for the process.
    static const bool s_Initialized = FcInit() == FcTrue;
    if (!s_Initialized)
        return;
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Listed fonts carry only the attributes named here, so one newly read by StyleOf or RecordOf
    // must be added.
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_STYLE, FC_FILE, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    if (fonts != nullptr)
    {
        for (int i = 0; i < fonts->nfont; ++i)
            visit(fonts->fonts[i]);
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
}
}

std::string ResolvePlatformFamily(const std::string& family)
{
    for (const PlatformFamily& entry : kPlatformFamilies)
        if (family == entry.name)
            return entry.installed;
    return family;
}

std::vector<SystemFont> CopySystemFonts()
{
    std::vector<SystemFont> fonts;
    FcPattern* pattern = FcPatternCreate();
    ListFonts(pattern, [&](FcPattern* font) { fonts.push_back(RecordOf(font)); });
    FcPatternDestroy(pattern);
    return fonts;
}

SystemFont FindSystemFont(const std::string& family, bool bold, bool italic)
{
    const std::string installed = ResolvePlatformFamily(family);
    SystemFont best;
    // Below the lowest score, so that even a face scoring 0 is taken over none.
    int bestScore = -1;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(installed.c_str()));
    ListFonts(pattern, [&](FcPattern* font) {
        const FaceStyle style = StyleOf(font);
        // With bold asked of a family that has only regular and italic, regular scores 1, italic
        // 0, and regular wins.
        const int score = style.bold == bold && style.italic == italic ? 2 : (!style.bold && !style.italic ? 1 : 0);
        const std::string path = StringOf(font, FC_FILE);
        // Ties go to the smaller path, so that the answer does not depend on the listing order.
        if (score > bestScore || (score == bestScore && path < best.path))
        {
            bestScore = score;
            best = RecordOf(font);
        }
    });
    FcPatternDestroy(pattern);
    return best;
}
}
