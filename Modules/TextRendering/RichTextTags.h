#pragma once
// Rich-text markup: tags in angle brackets that change boldness, italics, colour, size and
// material of the characters they enclose, insert inline quads and mark links. The tag
// characters stay in the text and are laid out hidden, so character indices match the input.
// Invalid markup is not reported: the text is then laid out as plain text, tags included.
#include <cstdint>
#include <utility>
#include <vector>
#include "Runtime/Math/Color.h"

namespace TextRendering
{
enum RichTextFlags : uint32_t
{
    kRichTextBold = 1,
    kRichTextItalic = 2,
    kRichTextColor = 4,
    kRichTextSize = 8,
    kRichTextMaterial = 16,
    kRichTextQuad = 32,
    kRichTextClosing = 0x8000,
};

struct RichTextTag
{
    int32_t start = 0;  // index of the "<"
    int32_t length = 0; // characters of the tag text
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0;
    int32_t materialIndex = 0;
    float quadX = 0.0f;
    float quadY = 0.0f;
    float quadWidth = 1.0f;
    float quadHeight = 1.0f;
    uint32_t flags = 0;
};

// First and last character of a link.
typedef std::pair<int32_t, int32_t> RichTextLink;

// Parses the markup of a UTF-16 text; both lists are empty when the markup is invalid.
void ParseRichTextTags(const uint16_t* text, int32_t length, std::vector<RichTextTag>& tags, std::vector<RichTextLink>& links);
// Every closing tag closes the innermost open tag of the same flags, and none stays open.
bool ValidateRichTextTags(const std::vector<RichTextTag>& tags);

// The format of the characters at a point of the text.
struct TextFormat
{
    int32_t style = 0; // bit 0 bold, bit 1 italic
    int32_t size = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t materialIndex = 0;
};

// The format an opening tag pushes: the top with the tag's bold, italic, colour, size and
// material where its flags say so.
TextFormat ApplyRichTextTag(TextFormat format, const RichTextTag& tag);

// What a character of a marked-up text is, and the format it has.
struct RichTextCharacter
{
    enum Role : uint8_t
    {
        kVisible,
        kHidden, // a character of a tag's text
        kQuad,   // the first character of an opening quad: the quad is placed there
    };
    Role role = kVisible;
    int32_t tag = -1; // the quad's tag for kQuad
    TextFormat format;
};

// Walks the text applying the tags at each character: a closing tag pops the format stack, an
// opening one pushes the top with the tag's bold, italic, colour, size and material; the tag's
// characters are hidden, except that an opening quad's first character holds the quad.
void ClassifyRichText(const std::vector<RichTextTag>& tags, int32_t length, const TextFormat& base, std::vector<RichTextCharacter>& out);

// A quad's height and width before snapping: the format's size, else the font's size, else its
// ascent; the width keeps the quad rectangle's aspect.
void GetRichTextQuadExtent(const RichTextTag& quad, const TextFormat& format, int32_t fontSize, float ascent, float& height, float& width);
}
