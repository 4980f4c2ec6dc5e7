// Fuzz target of rich-text markup from outside (the text a user types or a script sets): the
// bytes are UTF-16 code units; the parsed tags and links start inside the text (a tag the text
// ends in may reach past it: its users clip it), and the walk over the tags classifies every
// character once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Modules/TextRendering/RichTextTags.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

using namespace TextRendering;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    std::vector<uint16_t> text(size / 2);
    if (!text.empty())
        std::memcpy(text.data(), data, text.size() * 2);
    const int32_t length = int32_t(text.size());
    std::vector<RichTextTag> tags;
    std::vector<RichTextLink> links;
    ParseRichTextTags(text.data(), length, tags, links);
    for (const RichTextTag& tag : tags)
        VZ_FUZZ_CHECK(tag.start >= 0 && tag.start < length && tag.length >= 0);
    for (const RichTextLink& link : links)
        VZ_FUZZ_CHECK(link.first >= 0 && link.first < length && link.second >= link.first);
    if (!ValidateRichTextTags(tags))
        return 0;
    std::vector<RichTextCharacter> characters;
    ClassifyRichText(tags, length, TextFormat(), characters);
    VZ_FUZZ_CHECK(characters.size() == text.size());
    for (const RichTextCharacter& character : characters)
    {
        if (character.role != RichTextCharacter::kQuad)
            continue;
        VZ_FUZZ_CHECK(character.tag >= 0 && size_t(character.tag) < tags.size());
        float height = 0.0f, width = 0.0f;
        GetRichTextQuadExtent(tags[size_t(character.tag)], character.format, 16, 12.0f, height, width);
    }
    return 0;
}
