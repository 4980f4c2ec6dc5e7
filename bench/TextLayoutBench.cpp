// Text layout: a 2,000-character Latin paragraph wrapped at 600 units, at 12, 24 and 48 pixels,
// with Liberation Sans. Measured: the engine's script layout (markup, glyph cache, wrapping,
// alignment, records) of a dynamic font whose glyphs are already cached, against HarfBuzz
// shaping over FreeType (no kerning or ligatures, as the engine does neither) with greedy
// breaking at spaces on the same advances. Counter: layouts per second. Before measuring, the
// line starts of both are compared at every size; the program fails when they differ.
// Run once: TextLayoutBench
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include "Modules/TextRendering/Public/DynamicFontFreeType.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextGenerator.h"
#include "Modules/TextRendering/TextRenderingLibrary.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"

namespace
{
// Used both as the engine's horizontal extent and in the peer's overflow test; the line starts can
// only agree while the two share it.
constexpr float kWidth = 600.0f;
constexpr const char* kFontPath = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Holds only ASCII, so one UTF-16 unit is one character and the engine's character indices can be
// compared directly with HarfBuzz's clusters.
std::u16string s_Text;
// FreeType reads a memory face from the caller's buffer without copying it, so these bytes must
// stay unchanged for as long as s_Face is in use.
std::vector<char> s_FontBytes;
TextRendering::Font* s_Font = nullptr;
FT_Library s_Library = nullptr;
FT_Face s_Face = nullptr;

// Words of 1 to 11 letters from a fixed generator, separated by single spaces.
std::u16string Paragraph()
{
    std::u16string text;
    // The fixed seed gives the same paragraph in every run. The unsigned arithmetic wraps at 32
    // bits, and the code below takes the high bits because the low bits of such a generator repeat
    // after short periods.
    uint32_t state = 12345;
    while (text.size() < 2000)
    {
        state = state * 1103515245u + 12345u;
        const uint32_t letters = 1 + (state >> 16) % 11;
        // Letters stop at 1,999 characters, so the space pushed after them brings the text to
        // 2,000 at most and the outer loop ends there.
        for (uint32_t i = 0; i < letters && text.size() < 1999; ++i)
        {
            state = state * 1103515245u + 12345u;
            // One draw decides both things: a word's first letter is a capital when bits 20 and up
            // divide by 5, and bits 16 and up pick one of 26 letters.
            text.push_back(static_cast<char16_t>((i == 0 && (state >> 20) % 5 == 0 ? 'A' : 'a') + (state >> 16) % 26));
        }
        text.push_back(u' ');
    }
    text.resize(2000);
    // Replaces the closing space, so the paragraph ends on a visible glyph.
    text.back() = u'.';
    return text;
}

// Shared by the comparison in SetUp and by the timed loop, so the layout that is measured is the
// one that was checked.
TextRendering::TextPopulateSettings Settings(int32_t size)
{
    TextRendering::TextPopulateSettings settings;
    settings.fontSize = size;
    settings.extentsX = kWidth;
    settings.verticalOverflow = 1;
    return settings;
}

// Returns the index in s_Text of each line's first character, the same form that
// HarfBuzzLineStarts returns.
std::vector<int32_t> EngineLineStarts(int32_t size)
{
    TextRendering::TextGenerationResult result;
    uint32_t errors = 0;
    TextRendering::TextGenerator::Populate(
        result, reinterpret_cast<const uint16_t*>(s_Text.data()), static_cast<int32_t>(s_Text.size()), s_Font, Settings(size), &errors);
    std::vector<int32_t> starts;
    for (const TextRendering::UILineInfo& line : result.lines)
        starts.push_back(line.startCharIdx);
    return starts;
}

// The peer: shapes the paragraph, then breaks greedily before the word whose glyph overflows the
// width (inside a word that fills a line alone, before the glyph); advances rounded to pixels.
std::vector<int32_t> HarfBuzzLineStarts(hb_font_t* font, hb_buffer_t* buffer)
{
    // Value 0 turns a feature off, and the range from 0 to ~0u covers the whole text.
    static const hb_feature_t kFeatures[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u}, {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u}};
    // Clearing keeps the buffer's memory for the next pass but resets its direction, script and
    // language, which is why they are set again before each hb_shape.
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(s_Text.data()), static_cast<int>(s_Text.size()), 0, -1);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_buffer_set_language(buffer, hb_language_from_string("en", -1));
    hb_shape(font, buffer, kFeatures, 2);
    unsigned int count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<int32_t> starts{0};
    // x is the pen position on the current line and wordX the position where the current word
    // began; lineStart and wordStart are the matching text indices.
    float x = 0.0f;
    float wordX = 0.0f;
    int32_t lineStart = 0;
    int32_t wordStart = 0;
    bool afterSpace = false;
    for (unsigned int g = 0; g < count; ++g)
    {
        const int32_t cluster = static_cast<int32_t>(infos[g].cluster);
        // HarfBuzz advances here are in 1/64 pixel. 427 / 64 is 6.67, and adding 0.5 and flooring
        // gives 7. Each advance is rounded before it is summed, since rounding only the total
        // could move a break.
        const float advance = std::floor(static_cast<float>(positions[g].x_advance) / 64.0f + 0.5f);
        // A space widens the line but never breaks it, so trailing spaces may run past the width.
        // With x at 598 and a space of 7, the next word starts at 605 and its first glyph causes
        // the break.
        if (s_Text[static_cast<size_t>(cluster)] == u' ')
        {
            afterSpace = true;
            x += advance;
            continue;
        }
        if (afterSpace)
        {
            afterSpace = false;
            wordStart = cluster;
            wordX = x;
        }
        // Exactly 600 still fits. For a word begun at 560 with x at 595 and an advance of 10, 605
        // overflows: the line starts at that word, x becomes 595 - 560 = 35, and then 45 with this
        // glyph.
        if (x + advance > kWidth)
        {
            // The word already opens the line, so moving it down would gain nothing. The break
            // goes before this glyph instead, and setting wordX to x makes x restart at 0.
            if (wordStart == lineStart)
            {
                wordStart = cluster;
                wordX = x;
            }
            starts.push_back(wordStart);
            lineStart = wordStart;
            x -= wordX;
            // The carried word now begins at the left edge of the new line.
            wordX = 0.0f;
        }
        x += advance;
    }
    return starts;
}

// Sizes are in 1/64 point, and at 72 dpi a point is a pixel, so 12 becomes 768 and gives 12
// pixels. The size is set first because HarfBuzz takes its scale from the face. All peer fonts
// share s_Face, so use one at a time; the caller destroys it.
hb_font_t* PeerFont(int32_t size)
{
    FT_Set_Char_Size(s_Face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
    hb_font_t* font = hb_ft_font_create_referenced(s_Face);
    // Without hinting the advances stay fractional, and HarfBuzzLineStarts does the rounding.
    hb_ft_font_set_load_flags(font, FT_LOAD_NO_HINTING);
    return font;
}

void EngineLayout(benchmark::State& state)
{
    const TextRendering::TextPopulateSettings settings = Settings(static_cast<int32_t>(state.range(0)));
    TextRendering::TextGenerationResult result;
    for (auto _ : state)
    {
        uint32_t errors = 0;
        TextRendering::TextGenerator::Populate(
            result, reinterpret_cast<const uint16_t*>(s_Text.data()), static_cast<int32_t>(s_Text.size()), s_Font, settings, &errors);
        benchmark::DoNotOptimize(result.lines.size());
    }
    state.counters["layouts/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lines"] = static_cast<double>(result.lines.size());
}
BENCHMARK(EngineLayout)->Arg(12)->Arg(24)->Arg(48)->UseRealTime();

void HarfBuzzGreedyLayout(benchmark::State& state)
{
    // Font and buffer are made once, outside the loop, so the time covers shaping, breaking and
    // building the vector of line starts.
    hb_font_t* font = PeerFont(static_cast<int32_t>(state.range(0)));
    hb_buffer_t* buffer = hb_buffer_create();
    size_t lines = 0;
    for (auto _ : state)
    {
        lines = HarfBuzzLineStarts(font, buffer).size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["layouts/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lines"] = static_cast<double>(lines);
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
}
BENCHMARK(HarfBuzzGreedyLayout)->Arg(12)->Arg(24)->Arg(48)->UseRealTime();

// Runs before any measurement. It registers the engine's classes, gives both sides the same font
// bytes and text, and returns false if the font does not load or the line starts differ at any
// size.
bool SetUp()
{
    ExecuteStaticInitializations();
    RegisterObjectModelLibrary();
    RegisterAllGraphicsClasses();
    RegisterTextRenderingLibrary();
    RegisterAllClasses();
    GetTypeManager().InitializeAllTypes();
    TextRendering::InitializeTextRenderingFonts();
    GetGraphicsCaps().maxTextureSize = 4096;
    GetGraphicsCaps().updatesTexturesThroughCPUCopy = true;

    std::ifstream stream(kFontPath, std::ios::binary);
    s_FontBytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    // The tests run in order: a file that cannot be opened leaves the vector empty and stops here,
    // before FreeType is given the data.
    if (s_FontBytes.empty() || FT_Init_FreeType(&s_Library) != 0 ||
        FT_New_Memory_Face(s_Library, reinterpret_cast<const FT_Byte*>(s_FontBytes.data()), static_cast<FT_Long>(s_FontBytes.size()), 0, &s_Face) !=
            0)
        return false;

    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    s_Font = VZ_NEW(TextRendering::Font, kMemFont)(kMemFont);
    s_Font->AllocateAndRegisterInstanceID();
    s_Font->Reset();
    s_Font->SetFontSize(16);
    s_Font->GetImpl().m_ConvertCase = TextRendering::FontImpl::kDynamicFont;
    s_Font->GetImpl().m_FontData = s_FontBytes;
    s_Font->SetTexture(texture);
    TextRendering::SetupDynamicFont(*s_Font);
    s_Text = Paragraph();

    hb_buffer_t* buffer = hb_buffer_create();
    bool agree = true;
    // These sizes match the Arg lists of both benchmarks. The engine's layouts here also fill its
    // glyph cache before timing starts, so a size added there has to be added here too.
    for (int32_t size : {12, 24, 48})
    {
        hb_font_t* font = PeerFont(size);
        const std::vector<int32_t> engine = EngineLineStarts(size);
        const std::vector<int32_t> peer = HarfBuzzLineStarts(font, buffer);
        hb_font_destroy(font);
        std::printf("size %d: %zu lines, line starts %s\n", size, engine.size(), engine == peer ? "agree" : "differ");
        if (engine != peer)
        {
            // Going up to the longer list also catches a missing line, which is printed as -1.
            // Only the first difference is shown, but the remaining sizes are still compared.
            for (size_t i = 0; i < std::max(engine.size(), peer.size()); ++i)
                if (i >= engine.size() || i >= peer.size() || engine[i] != peer[i])
                {
                    std::printf(
                        "  first difference at line %zu: %d against %d\n", i, i < engine.size() ? engine[i] : -1, i < peer.size() ? peer[i] : -1);
                    break;
                }
            agree = false;
        }
    }
    hb_buffer_destroy(buffer);
    return agree;
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "the engine's and the peer's line breaks differ, or the font did not load");
}
