// Helpers that several files of the player run tests share.
#include "Classes/PlayerRunTestsSupport.h"
#include <algorithm>
#include <fstream>
#include <iterator>
#include "Modules/TextRendering/Public/DynamicFontFreeType.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "VzTestPaths.h"

// Runs the player on the demo bundle, checks its output text and dumped pixels, and builds a font
// in this process; the functions share no state and can be called in any order.
TestProcessRun RunDemoProcess(const std::string& arguments, const std::string& environment, const std::string& errorFile)
{
    return RunPlayerProcess("--host-bundle='" VZ_DEMO_BUNDLE "' " + arguments, environment, errorFile);
}

std::string MissingInOrder(const std::string& output, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        const size_t found = output.find(line, at);
        if (found == std::string::npos)
            return line;
        // Resuming behind the whole match keeps one stretch of output from serving two entries: a
        // line listed twice must be printed twice.
        at = found + line.size();
    }
    return "";
}

int Occurrences(const std::string& text, const std::string& piece)
{
    int count = 0;
    // Matches never overlap: "aa" in "aaaa" counts 2, at 0 and 2. The piece must not be empty, or
    // the search would never advance.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

TextRendering::Font* NewLiberationSansFont(Texture2D* texture)
{
    TextRendering::Font* font = VZ_NEW(TextRendering::Font, kMemFont)(kMemFont);
    font->AllocateAndRegisterInstanceID();
    font->Reset();
    font->SetFontSize(16);
    font->SetName("Liberation Sans");
    std::ifstream stream(VZ_LIBERATION_FONTS "/LiberationSans-Regular.ttf", std::ios::binary);
    font->GetImpl().m_FontData.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    font->GetImpl().m_ConvertCase = TextRendering::FontImpl::kDynamicFont;
    font->SetTexture(texture);
    // The setup receives only the font, so its size, name, file bytes and texture are put in place
    // first.
    TextRendering::SetupDynamicFont(*font);
    return font;
}

size_t CountPixelsOf(const DumpedFrame& frame, const uint8_t* rgba)
{
    size_t count = 0;
    // Alpha must match too, and an unreadable frame, having no pixels, counts 0.
    for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4)
        count += std::equal(rgba, rgba + 4, frame.pixels.begin() + std::ptrdiff_t(i)) ? 1 : 0;
    return count;
}
