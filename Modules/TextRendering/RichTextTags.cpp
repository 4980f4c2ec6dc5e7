#include "Modules/TextRendering/RichTextTags.h"
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Utilities/Word.h"

namespace TextRendering
{
namespace
{
struct TagName
{
    const char* name;
    uint32_t flags;
};
// In matching order; x, y, width and height are quad attributes only.
const TagName kTagNames[] = {
    {"b", kRichTextBold},
    {"i", kRichTextItalic},
    {"color", kRichTextColor},
    {"size", kRichTextSize},
    {"material", kRichTextMaterial},
    {"quad", kRichTextQuad},
    {"x", 0},
    {"y", 0},
    {"width", 0},
    {"height", 0},
    {"a", kRichTextColor},
};
enum TagIndex
{
    kTagColor = 2,
    kTagSize = 3,
    kTagMaterial = 4,
    kTagQuad = 5,
    kTagX = 6,
    kTagY = 7,
    kTagWidth = 8,
    kTagHeight = 9,
    kTagLink = 10,
};

class MarkupReader
{
public:
    MarkupReader(const uint16_t* text, int32_t length)
        : m_Text(text)
        , m_Length(length)
    {
    }

    uint8_t At(int32_t p) const { return static_cast<uint8_t>(m_Text[p] & 0xFF); }

    // The table index of the name at p (the position moves behind it), or -1.
    int32_t MatchName(int32_t& p, bool closing, bool attribute) const
    {
        for (int32_t index = 0; index < static_cast<int32_t>(std::size(kTagNames)); ++index)
        {
            const char* name = kTagNames[index].name;
            int32_t q = p;
            bool matched = true;
            for (const char* c = name; *c != 0; ++c, ++q)
            {
                if (q >= m_Length)
                {
                    matched = false;
                    break;
                }
                uint8_t ch = At(q);
                if (ch >= 'A' && ch <= 'Z')
                    ch = static_cast<uint8_t>(ch + 32);
                if (ch != static_cast<uint8_t>(*c))
                {
                    matched = false;
                    break;
                }
            }
            if (!matched || q >= m_Length)
                continue;
            const uint8_t next = At(q);
            const bool spaced = index == kTagQuad || index == kTagLink;
            if (attribute ? next == '=' : ((next == '=' && !closing) || next == '>' || (next == ' ' && spaced)))
            {
                p = q;
                return index;
            }
        }
        return -1;
    }

    // The value after "=" up to ">" (or a space) or the end; the position ends on the terminator.
    std::string ReadValue(int32_t& p, bool stopAtSpace) const
    {
        std::string value;
        if (p >= m_Length || At(p) != '=')
            return value;
        ++p;
        while (p < m_Length && At(p) != '>' && !(stopAtSpace && At(p) == ' '))
            value.push_back(static_cast<char>(At(p++)));
        if (value.size() > 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }

    void ReadQuadAttributes(int32_t& p, RichTextTag& tag) const
    {
        while (p < m_Length && At(p) != '>')
        {
            int32_t q = p;
            const int32_t index = MatchName(q, false, true);
            if (index < 0)
            {
                ++p;
                continue;
            }
            p = q;
            const std::string value = ReadValue(p, true);
            switch (index)
            {
                case kTagColor:
                    tag.flags |= kRichTextColor;
                    ParseHtmlColor(core::string_ref(value.c_str(), value.size()), tag.color);
                    break;
                case kTagSize:
                    tag.flags |= kRichTextSize;
                    tag.size = StringToInt(core::string_ref(value.c_str(), value.size()));
                    break;
                case kTagMaterial:
                    tag.flags |= kRichTextMaterial;
                    tag.materialIndex = StringToInt(core::string_ref(value.c_str(), value.size()));
                    break;
                case kTagX:
                case kTagY:
                case kTagWidth:
                case kTagHeight:
                {
                    float* targets[] = {&tag.quadX, &tag.quadY, &tag.quadWidth, &tag.quadHeight};
                    std::sscanf(value.c_str(), "%f", targets[index - kTagX]);
                    break;
                }
                default: break;
            }
        }
    }

private:
    const uint16_t* m_Text;
    int32_t m_Length;
};
}

TextFormat ApplyRichTextTag(TextFormat format, const RichTextTag& tag)
{
    if ((tag.flags & kRichTextBold) != 0)
        format.style |= 1;
    if ((tag.flags & kRichTextItalic) != 0)
        format.style |= 2;
    if ((tag.flags & kRichTextColor) != 0)
        format.color = tag.color;
    if ((tag.flags & kRichTextSize) != 0)
        format.size = tag.size;
    if ((tag.flags & kRichTextMaterial) != 0)
        format.materialIndex = tag.materialIndex;
    return format;
}

void ParseRichTextTags(const uint16_t* text, int32_t length, std::vector<RichTextTag>& tags, std::vector<RichTextLink>& links)
{
    tags.clear();
    links.clear();
    const MarkupReader reader(text, length);
    int32_t p = 0;
    while (p < length)
    {
        if (reader.At(p) != '<' || p + 1 >= length)
        {
            ++p;
            continue;
        }
        const bool closing = reader.At(p + 1) == '/';
        int32_t position = p + (closing ? 2 : 1);
        const int32_t index = reader.MatchName(position, closing, false);
        if (index < 0)
        {
            ++p;
            continue;
        }
        RichTextTag tag;
        tag.start = p;
        tag.flags = index >= kTagX && index <= kTagHeight ? kRichTextClosing : kTagNames[index].flags;
        if (closing)
        {
            tag.flags += kRichTextClosing;
            if (index == kTagLink && !links.empty())
                links.back().second = position;
        }
        else if (index == kTagColor)
            ParseHtmlColor(core::string_ref(reader.ReadValue(position, false).c_str()), tag.color);
        else if (index == kTagSize || index == kTagMaterial)
        {
            const std::string value = reader.ReadValue(position, false);
            (index == kTagSize ? tag.size : tag.materialIndex) = StringToInt(core::string_ref(value.c_str(), value.size()));
        }
        else if (index == kTagQuad)
            reader.ReadQuadAttributes(position, tag);
        else if (index == kTagLink)
        {
            links.emplace_back(p, p);
            tag.color = ColorRGBA32(0, 0, 255, 255);
            while (position < length && reader.At(position) != '>')
                ++position;
        }
        tag.length = position - p + 1;
        tags.push_back(tag);
        if (index == kTagQuad && !closing)
        {
            RichTextTag end = tag;
            end.flags += kRichTextClosing;
            end.length = 0;
            tags.push_back(end);
        }
        p = position + 1;
    }
    if (!ValidateRichTextTags(tags))
    {
        tags.clear();
        links.clear();
    }
}

bool ValidateRichTextTags(const std::vector<RichTextTag>& tags)
{
    std::vector<uint32_t> open;
    for (const RichTextTag& tag : tags)
    {
        if ((tag.flags & kRichTextClosing) == 0)
            open.push_back(tag.flags);
        else if (open.empty() || open.back() != (tag.flags & ~static_cast<uint32_t>(kRichTextClosing)))
            return false;
        else
            open.pop_back();
    }
    return open.empty();
}

void ClassifyRichText(const std::vector<RichTextTag>& tags, int32_t length, const TextFormat& base, std::vector<RichTextCharacter>& out)
{
    out.assign(static_cast<size_t>(length > 0 ? length : 0), RichTextCharacter());
    std::vector<TextFormat> stack(1, base);
    size_t next = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        RichTextCharacter& character = out[static_cast<size_t>(i)];
        while (next < tags.size() && tags[next].start <= i)
        {
            const RichTextTag& tag = tags[next];
            if ((tag.flags & kRichTextClosing) != 0)
            {
                if (stack.size() > 1)
                    stack.pop_back();
            }
            else
                stack.push_back(ApplyRichTextTag(stack.back(), tag));
            int32_t from = i;
            if ((tag.flags & (kRichTextQuad | kRichTextClosing)) == kRichTextQuad)
            {
                // The quad takes the format its own tag opened.
                character.role = RichTextCharacter::kQuad;
                character.tag = static_cast<int32_t>(next);
                character.format = stack.back();
                from = i + 1;
            }
            for (int32_t h = from; h < std::min(tag.start + tag.length, length); ++h)
                if (out[static_cast<size_t>(h)].role != RichTextCharacter::kQuad)
                    out[static_cast<size_t>(h)].role = RichTextCharacter::kHidden;
            ++next;
        }
        if (character.role != RichTextCharacter::kQuad)
            character.format = stack.back();
    }
}

void GetRichTextQuadExtent(const RichTextTag& quad, const TextFormat& format, int32_t fontSize, float ascent, float& height, float& width)
{
    height = static_cast<float>(format.size != 0 ? format.size : fontSize);
    if (height == 0.0f)
        height = ascent;
    width = quad.quadHeight != 0.0f ? height * quad.quadWidth / quad.quadHeight : 0.0f;
}
}
