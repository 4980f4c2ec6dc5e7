#pragma once
// The system font services: every installed font file with its family and style, and the file
// that holds a family in a style. Backed by fontconfig; the platform's own names that the engine
// asks for ("Arial" and the last-resort font "LastResort") stand for Liberation Sans.
#include <string>
#include <vector>

namespace CoreText
{
struct SystemFont
{
    std::string family;
    std::string path;
    bool bold = false;
    bool italic = false;
};

// Every scalable font file the system lists, one record per face.
std::vector<SystemFont> CopySystemFonts();

// The font of the family (after the platform-name table) in the style: the exact style when the
// family has it, else its regular face, else any of its faces. The family is the font's own
// family name; the path is empty when no installed font has the family.
struct FontMatch
{
    std::string family;
    std::string path;
};
FontMatch FindSystemFont(const std::string& family, bool bold, bool italic);

// The installed family a platform name stands for, or the name itself.
std::string ResolvePlatformFamily(const std::string& family);
}
