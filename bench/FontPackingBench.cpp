// Font texture packing: the glyph rectangles of a 2,000-character text (Latin, Greek and
// Cyrillic, rendered from Liberation Sans by FreeType) at 12, 24 and 48 pixels, with the font's
// padding, packed into one 1,024 × 1,024 texture in request order. Measured: the font texture's
// packer (corners ordered by x + y, each placement pushed left and up; one region as wide as the
// texture) against stb_rect_pack's skyline packer on the same rectangles. Counters: rectangles
// placed and the fill ratio (glyph area over the area up to the highest row used).
// Run once: FontPackingBench
#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/FreeTypeGlyph.h"
#include "Modules/TextRendering/Public/FreeTypeMemory.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int32_t kTextureSide = 1024;
constexpr int32_t kPadding = 1;

struct GlyphRect
{
    int32_t width;
    int32_t height;
};
std::vector<GlyphRect> s_Rects;

// 2,000 characters cycling through the scripts the font covers.
std::vector<uint32_t> BenchText()
{
    std::vector<uint32_t> alphabet;
    for (uint32_t c = 33; c < 127; ++c)
        alphabet.push_back(c);
    for (uint32_t c = 0xC0; c < 0x180; ++c)
        alphabet.push_back(c);
    for (uint32_t c = 0x391; c < 0x3CA; ++c)
        alphabet.push_back(c);
    for (uint32_t c = 0x410; c < 0x450; ++c)
        alphabet.push_back(c);
    std::vector<uint32_t> text;
    for (size_t i = 0; text.size() < 2000; i += 7)
        text.push_back(alphabet[i % alphabet.size()]);
    return text;
}

// The distinct glyphs of the text at each size, as the font texture stores them (a glyph wider
// than tall turned), padded on every side.
bool CollectRects()
{
    FT_Library library = nullptr;
    if (InitializeFreeType(library) != 0)
        return false;
    std::ifstream stream("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
    const std::vector<char> font((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    FT_Face face = TextRendering::OpenMemoryFace(library, font.data(), font.size());
    if (face == nullptr)
        return false;
    std::vector<uint32_t> text = BenchText();
    std::sort(text.begin(), text.end());
    text.erase(std::unique(text.begin(), text.end()), text.end());
    for (int32_t size : {12, 24, 48})
        for (uint32_t character : text)
        {
            TextRendering::RenderedGlyph glyph;
            if (!TextRendering::RenderFaceGlyph(library, face, glyph, character, size, 1.0f, 0, 0))
                continue;
            const int32_t w = std::max(glyph.width, glyph.rows);
            const int32_t h = std::min(glyph.width, glyph.rows);
            s_Rects.push_back(glyph.rows < glyph.width ? GlyphRect{h + 2 * kPadding, w + 2 * kPadding}
                                                       : GlyphRect{glyph.width + 2 * kPadding, glyph.rows + 2 * kPadding});
        }
    return !s_Rects.empty();
}

void ReportFill(benchmark::State& state, int64_t placed, int64_t area, int32_t top)
{
    state.counters["placed"] = static_cast<double>(placed);
    state.counters["rects"] = static_cast<double>(s_Rects.size());
    state.counters["fill"] = top > 0 ? static_cast<double>(area) / (static_cast<double>(top) * kTextureSide) : 0.0;
}

void FontTexturePacker(benchmark::State& state)
{
    int64_t placed = 0, area = 0;
    int32_t top = 0;
    for (auto _ : state)
    {
        TextRendering::GlyphPacker packer;
        packer.m_TextureWidth = packer.m_TextureHeight = packer.m_RegionSide = kTextureSide;
        placed = area = 0;
        top = 0;
        for (const GlyphRect& rect : s_Rects)
        {
            int32_t x = 0, y = 0;
            if (!packer.PackRectangle(rect.width, rect.height, x, y))
                continue;
            ++placed;
            area += int64_t(rect.width) * rect.height;
            top = std::max(top, y + rect.height);
        }
        benchmark::DoNotOptimize(top);
    }
    ReportFill(state, placed, area, top);
}
BENCHMARK(FontTexturePacker)->Unit(benchmark::kMicrosecond);

void StbRectPack(benchmark::State& state)
{
    std::vector<stbrp_node> nodes(kTextureSide);
    std::vector<stbrp_rect> rects(s_Rects.size());
    int64_t placed = 0, area = 0;
    int32_t top = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < s_Rects.size(); ++i)
            rects[i] = stbrp_rect{static_cast<int>(i), s_Rects[i].width, s_Rects[i].height, 0, 0, 0};
        stbrp_context context;
        stbrp_init_target(&context, kTextureSide, kTextureSide, nodes.data(), static_cast<int>(nodes.size()));
        stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()));
        placed = area = 0;
        top = 0;
        for (const stbrp_rect& rect : rects)
            if (rect.was_packed)
            {
                ++placed;
                area += int64_t(rect.w) * rect.h;
                top = std::max(top, rect.y + rect.h);
            }
        benchmark::DoNotOptimize(top);
    }
    ReportFill(state, placed, area, top);
}
BENCHMARK(StbRectPack)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &CollectRects, "FontPackingBench: the Liberation Sans glyphs could not be rendered");
}
