// Writes the seed corpus of the font asset reader's fuzz target: a stored font with a character
// record, a kerning pair and a name, and the same with the stored font sizes that once converted
// to int32 undefined (NaN, infinite, above the int32 range).
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// The font size follows the empty name, the line spacing and the material reference.
constexpr size_t kFontSizeOffset = 4 + 4 + 12;

std::vector<uint8_t> WithFontSize(std::vector<uint8_t> bytes, float size)
{
    std::memcpy(bytes.data() + kFontSizeOffset, &size, sizeof size);
    return bytes;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    TextRendering::Font font(kMemTempAlloc);
    font.Reset();
    TextRendering::CharacterInfo record;
    record.index = 5;
    record.advance = 4.0f;
    font.GetImpl().m_CharacterRects.push_back(record);
    font.GetImpl().m_KerningValues[TextRendering::KerningPair('T', 'o')] = -2.0f;
    font.GetImpl().m_FontNames.push_back(core::string("Liberation Sans"));
    const std::vector<uint8_t> stored =
        WithFontSize(serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { font.VirtualRedirectTransfer(t); }), 16.0f);
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {{"font", stored},
                                                                  {"size-nan", WithFontSize(stored, std::numeric_limits<float>::quiet_NaN())},
                                                                  {"size-infinite", WithFontSize(stored, std::numeric_limits<float>::infinity())},
                                                                  {"size-3e9", WithFontSize(stored, 3e9f)}};
    for (const auto& [name, bytes] : seeds)
        if (!fuzz_support::WriteSeed(argv[1], name, bytes))
            return 1;
    return 0;
}
