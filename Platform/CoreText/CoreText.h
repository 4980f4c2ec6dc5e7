#pragma once
// The system font services: every installed font file with its family and style, and the file
// that holds a family in a style. Backed by fontconfig; the platform's own names that the engine
// asks for ("Arial" and the last-resort font "LastResort") stand for Liberation Sans.
#include <string>
#include <vector>

namespace CoreText
{
// One installed font: its PostScript-style name, family and style names, file (empty when it has
// none) and traits. Missing attributes are empty strings and false flags.
struct SystemFont
{
    std::string fontName;
    std::string family;
    std::string styleName;
    std::string path;
    bool bold = false;
    bool italic = false;
};

// Every scalable font file the system lists, one record per face.
std::vector<SystemFont> CopySystemFonts();

// The font of the family (after the platform-name table) in the style: the exact style when the
// family has it, else its regular face, else any of its faces; its record tells which face it is.
// Every field is empty when no installed font has the family.
SystemFont FindSystemFont(const std::string& family, bool bold, bool italic);

// The installed family a platform name stands for, or the name itself.
std::string ResolvePlatformFamily(const std::string& family);
}
