/*
 * Checks the format table and the size arithmetic built on it against values written out by hand.
 * DescribeFormat turns a descriptor back into text with the layout of kExpectedRows, so a single
 * string comparison covers the fields of a format and its display name. The remaining tests go
 * through the public queries: flags, image sizes, mip chains, fallback chains, sample counts and
 * the console warning. A deliberate change to a table entry needs the same change in its row here,
 * and often in the worked numbers further down.
 */
#include "Runtime/Graphics/GraphicsFormat.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// One line per format: value|display name|bytes|block|swizzle (outputs R, G, B, A; 0 and 1 the
// constants)|fallback|alpha|linear|sRGB|texture format|render-texture format|colour/alpha|flags.
const char* const kExpectedRows[] = {
    "0|None|0|0x0x0|0001|0|0|0|0|0|29|0/0|0x0",
    "1|R8 sRGB|1|1x1x1|R001|4|4|5|1|63|16|1/0|0x1c",
    "2|RG8 sRGB|2|1x1x1|RG01|4|4|6|2|62|25|2/0|0x1c",
    "3|RGB8 sRGB|3|1x1x1|RGB1|4|4|7|3|3|29|3/0|0x1c",
    "4|RGBA8 sRGB|4|1x1x1|RGBA|8|4|8|4|4|0|3/1|0x1c",
    "5|R8 UNorm|1|1x1x1|R001|8|8|5|1|63|16|1/0|0x18",
    "6|RG8 UNorm|2|1x1x1|RG01|8|8|6|2|62|25|2/0|0x18",
    "7|RGB8 UNorm|3|1x1x1|RGB1|8|8|7|3|3|29|3/0|0x18",
    "8|RGBA8 UNorm|4|1x1x1|RGBA|0|8|8|4|4|0|3/1|0x18",
    "9|R8 SNorm|1|1x1x1|R001|12|12|9|9|0|29|1/0|0x28",
    "10|RG8 SNorm|2|1x1x1|RG01|12|12|10|10|0|29|2/0|0x28",
    "11|RGB8 SNorm|3|1x1x1|RGB1|12|12|11|11|0|29|3/0|0x28",
    "12|RGBA8 SNorm|4|1x1x1|RGBA|0|12|12|12|0|29|3/1|0x28",
    "13|R8 UInt|1|1x1x1|R001|16|16|13|13|0|29|1/0|0x50",
    "14|RG8 UInt|2|1x1x1|RG01|16|16|14|14|0|29|2/0|0x50",
    "15|RGB8 UInt|3|1x1x1|RGB1|16|16|15|15|0|29|3/0|0x50",
    "16|RGBA8 UInt|4|1x1x1|RGBA|0|16|16|16|0|29|3/1|0x50",
    "17|R8 SInt|1|1x1x1|R001|20|20|17|17|0|29|1/0|0x60",
    "18|RG8 SInt|2|1x1x1|RG01|20|20|18|18|0|29|2/0|0x60",
    "19|RGB8 SInt|3|1x1x1|RGB1|20|20|19|19|0|29|3/0|0x60",
    "20|RGBA8 SInt|4|1x1x1|RGBA|0|20|20|20|0|29|3/1|0x60",
    "21|R16 UNorm|2|1x1x1|R001|24|24|21|21|9|28|1/0|0x18",
    "22|RG16 UNorm|4|1x1x1|RG01|24|24|22|22|0|23|2/0|0x18",
    "23|RGB16 UNorm|6|1x1x1|RGB1|24|24|23|23|0|29|3/0|0x18",
    "24|RGBA16 UNorm|8|1x1x1|RGBA|0|24|24|24|0|10|3/1|0x18",
    "25|R16 SNorm|2|1x1x1|R001|28|28|25|25|0|29|1/0|0x28",
    "26|RG16 SNorm|4|1x1x1|RG01|28|28|26|26|0|29|2/0|0x28",
    "27|RGB16 SNorm|6|1x1x1|RGB1|28|28|27|27|0|29|3/0|0x28",
    "28|RGBA16 SNorm|8|1x1x1|RGBA|0|28|28|28|0|29|3/1|0x28",
    "29|R16 UInt|2|1x1x1|R001|32|32|29|29|0|29|1/0|0x50",
    "30|RG16 UInt|4|1x1x1|RG01|32|32|30|30|0|29|2/0|0x50",
    "31|RGB16 UInt|6|1x1x1|RGB1|32|32|31|31|0|29|3/0|0x50",
    "32|RGBA16 UInt|8|1x1x1|RGBA|0|32|32|32|0|24|3/1|0x50",
    "33|R16 SInt|2|1x1x1|R001|36|36|33|33|0|29|1/0|0x60",
    "34|RG16 SInt|4|1x1x1|RG01|36|36|34|34|0|29|2/0|0x60",
    "35|RGB16 SInt|6|1x1x1|RGB1|36|36|35|35|0|29|3/0|0x60",
    "36|RGBA16 SInt|8|1x1x1|RGBA|0|36|36|36|0|29|3/1|0x60",
    "37|R32 UInt|4|1x1x1|R001|40|40|37|37|0|29|1/0|0x50",
    "38|RG32 UInt|8|1x1x1|RG01|40|40|38|38|0|29|2/0|0x50",
    "39|RGB32 UInt|12|1x1x1|RGB1|40|40|39|39|0|29|3/0|0x50",
    "40|RGBA32 UInt|16|1x1x1|RGBA|0|40|40|40|0|29|3/1|0x50",
    "41|R32 SInt|4|1x1x1|R001|44|44|41|41|0|19|1/0|0x60",
    "42|RG32 SInt|8|1x1x1|RG01|44|44|42|42|0|18|2/0|0x60",
    "43|RGB32 SInt|12|1x1x1|RGB1|44|44|43|43|0|29|3/0|0x60",
    "44|RGBA32 SInt|16|1x1x1|RGBA|0|44|44|44|0|17|3/1|0x60",
    "45|R16 SFloat|2|1x1x1|R001|48|48|45|45|15|15|1/0|0xa0",
    "46|RG16 SFloat|4|1x1x1|RG01|48|48|46|46|16|13|2/0|0xa0",
    "47|RGB16 SFloat|6|1x1x1|RGB1|48|48|47|47|0|29|3/0|0xa0",
    "48|RGBA16 SFloat|8|1x1x1|RGBA|52|48|48|48|17|2|3/1|0xa0",
    "49|R32 SFloat|4|1x1x1|R001|52|52|49|49|18|14|1/0|0xa0",
    "50|RG32 SFloat|8|1x1x1|RG01|52|52|50|50|19|12|2/0|0xa0",
    "51|RGB32 SFloat|12|1x1x1|RGB1|52|52|51|51|23|29|3/0|0xa0",
    "52|RGBA32 SFloat|16|1x1x1|RGBA|0|52|52|52|20|11|3/1|0xa0",
    "53|Luminance8 UNorm|1|1x1x1|000R|8|8|53|53|0|29|1/0|0x18",
    "54|Alpha8 UNorm|1|1x1x1|000R|8|54|54|54|1|29|0/1|0x18",
    "55|Alpha16 UNorm|2|1x1x1|000R|54|55|55|55|0|29|0/1|0x18",
    "56|BGR8 sRGB|3|1x1x1|BGR1|3|57|58|56|8|29|3/0|0x1c",
    "57|BGRA8 sRGB|4|1x1x1|BGRA|4|57|59|57|14|20|3/1|0x1c",
    "58|BGR8 UNorm|3|1x1x1|BGR1|7|59|58|56|8|29|3/0|0x18",
    "59|BGRA8 UNorm|4|1x1x1|BGRA|8|59|59|57|14|20|3/1|0x18",
    "60|BGR8 SNorm|3|1x1x1|BGR1|11|61|60|60|0|29|3/0|0x28",
    "61|BGRA8 SNorm|4|1x1x1|BGRA|12|61|61|61|0|29|3/1|0x28",
    "62|BGR8 UInt|3|1x1x1|BGR1|15|63|62|62|0|29|3/0|0x50",
    "63|BGRA8 UInt|4|1x1x1|BGRA|16|63|63|63|0|29|3/1|0x50",
    "64|BGR8 SInt|3|1x1x1|BGR1|19|65|64|64|0|29|3/0|0x60",
    "65|BGRA8 SInt|4|1x1x1|BGRA|20|65|65|65|0|29|3/1|0x60",
    "66|RGBA4 UNorm|2|1x1x1|RGBA|8|66|66|66|13|29|3/1|0x1a",
    "67|BGRA4 UNorm|2|1x1x1|BGRA|66|67|67|67|2|5|3/1|0x1a",
    "68|R5G6B5 UNorm|2|1x1x1|RGB1|7|66|68|68|0|29|3/0|0x1a",
    "69|B5G6B5 UNorm|2|1x1x1|RGB1|68|67|69|69|7|4|3/0|0x1a",
    "70|RGB5A1 UNorm|2|1x1x1|RGBA|8|66|70|70|0|29|3/1|0x101a",
    "71|BGR5A1 UNorm|2|1x1x1|BGRA|70|67|71|71|0|6|3/1|0x101a",
    "72|A1RGB5 UNorm|2|1x1x1|RGBA|71|66|72|72|0|29|3/1|0x101a",
    "73|RGB9E5 UFloat|4|1x1x1|RGB1|47|48|73|73|22|29|3/0|0x92",
    "74|RG11B10 UFloat|4|1x1x1|RGB1|47|48|74|74|0|22|3/0|0x92",
    "75|RGB10A2 UNorm|4|1x1x1|RGBA|24|75|75|75|0|8|3/1|0x101a",
    "76|RGB10A2 UInt|4|1x1x1|RGBA|32|76|76|76|0|29|3/1|0x1052",
    "77|RGB10A2 SInt|4|1x1x1|RGBA|36|77|77|77|0|29|3/1|0x1062",
    "78|BGR10A2 UNorm|4|1x1x1|BGRA|75|78|78|78|0|8|3/1|0x101a",
    "79|BGR10A2 UInt|4|1x1x1|BGRA|76|79|79|79|0|29|3/1|0x1052",
    "80|BGR10A2 SInt|4|1x1x1|BGRA|77|80|80|80|0|29|3/1|0x1062",
    "81|BGR10A2XR sRGB|4|1x1x1|BGRA|24|81|81|81|0|29|3/1|0x301e",
    "82|BGR10A2XR UNorm|4|1x1x1|BGRA|24|82|82|82|0|29|3/1|0x301a",
    "83|BGR10XR sRGB|4|1x1x1|BGR1|24|85|83|83|0|29|3/0|0x201e",
    "84|BGR10XR UNorm|4|1x1x1|BGR1|24|86|84|84|0|27|3/0|0x201a",
    "85|BGRA10XR sRGB|8|1x1x1|BGRA|24|85|85|85|0|29|3/1|0x201e",
    "86|BGRA10XR UNorm|8|1x1x1|BGRA|24|86|86|86|0|26|3/1|0x201a",
    "87|ARGB8 sRGB|4|1x1x1|ARGB|4|87|88|87|5|20|3/1|0x1c",
    "88|ARGB8 UNorm|4|1x1x1|ARGB|8|88|88|87|5|20|3/1|0x18",
    "89|ARGB32 SFloat|16|1x1x1|ARGB|52|89|89|89|6|29|3/1|0xa0",
    "90|D16 UNorm|2|1x1x1|RGBA|0|0|90|90|0|29|1/0|0x10a",
    "91|D24 UNorm|3|1x1x1|RGBA|0|0|91|91|0|29|1/0|0x10a",
    "92|D24 UNorm S8 UInt|4|1x1x1|RGBA|0|0|92|92|0|29|2/0|0x30a",
    "93|D32 SFloat|4|1x1x1|RGBA|0|0|93|93|0|29|1/0|0x182",
    "94|D32 SFloat S8 UInt|8|1x1x1|RGBA|0|0|94|94|0|29|2/0|0x382",
    "95|S8 UInt|1|1x1x1|RGBA|0|0|95|95|0|29|1/0|0x242",
    "96|RGB Compressed DXT1 sRGB|8|4x4x1|RGB1|4|100|97|96|10|29|3/0|0x101d",
    "97|RGB Compressed DXT1 UNorm|8|4x4x1|RGB1|8|101|97|96|10|29|3/0|0x1019",
    "98|RGBA Compressed DXT3 sRGB|16|4x4x1|RGBA|4|98|99|98|11|29|3/1|0x1d",
    "99|RGBA Compressed DXT3 UNorm|16|4x4x1|RGBA|8|99|99|98|11|29|3/1|0x19",
    "100|RGBA Compressed DXT5 sRGB|16|4x4x1|RGBA|4|100|101|100|12|29|3/1|0x1d",
    "101|RGBA Compressed DXT5 UNorm|16|4x4x1|RGBA|8|101|101|100|12|29|3/1|0x19",
    "102|R Compressed BC4 UNorm|8|4x4x1|R001|8|0|102|102|26|29|1/0|0x19",
    "103|R Compressed BC4 SNorm|8|4x4x1|R001|12|0|103|103|0|29|1/0|0x29",
    "104|RG Compressed BC5 UNorm|16|4x4x1|RG01|8|0|104|104|27|29|2/0|0x19",
    "105|RG Compressed BC5 SNorm|16|4x4x1|RG01|12|0|105|105|0|29|2/0|0x29",
    "106|RGB Compressed BC6H UFloat|16|4x4x1|RGB1|48|0|106|106|24|29|3/0|0x91",
    "107|RGB Compressed BC6H SFloat|16|4x4x1|RGB1|48|0|107|107|0|29|3/0|0xa1",
    "108|RGBA Compressed BC7 sRGB|16|4x4x1|RGBA|4|108|109|108|25|29|3/1|0x1d",
    "109|RGBA Compressed BC7 UNorm|16|4x4x1|RGBA|8|109|109|108|25|29|3/1|0x19",
    "110|RGB Compressed PVRTC 2BPP sRGB|32|16x8x1|RGB1|4|114|111|110|30|29|3/0|0x41d",
    "111|RGB Compressed PVRTC 2BPP UNorm|32|16x8x1|RGB1|8|115|111|110|30|29|3/0|0x419",
    "112|RGB Compressed PVRTC 4BPP sRGB|32|8x8x1|RGB1|4|116|113|112|32|29|3/0|0x41d",
    "113|RGB Compressed PVRTC 4BPP UNorm|32|8x8x1|RGB1|8|117|113|112|32|29|3/0|0x419",
    "114|RGBA Compressed PVRTC 2BPP sRGB|32|16x8x1|RGBA|4|114|115|114|31|29|3/1|0x41d",
    "115|RGBA Compressed PVRTC 2BPP UNorm|32|16x8x1|RGBA|8|115|115|114|31|29|3/1|0x419",
    "116|RGBA Compressed PVRTC 4BPP sRGB|32|8x8x1|RGBA|4|116|117|116|33|29|3/1|0x41d",
    "117|RGBA Compressed PVRTC 4BPP UNorm|32|8x8x1|RGBA|8|117|117|116|33|29|3/1|0x419",
    "118|RGB Compressed ETC UNorm|8|4x4x1|RGB1|8|124|118|118|34|29|3/0|0x419",
    "119|RGB Compressed ETC2 sRGB|8|4x4x1|RGB1|4|123|120|119|45|29|3/0|0x41d",
    "120|RGB Compressed ETC2 UNorm|8|4x4x1|RGB1|8|124|120|119|45|29|3/0|0x419",
    "121|RGBA Compressed ETC2 punchthrough sRGB|8|4x4x1|RGBA|4|123|122|121|46|29|3/1|0x141d",
    "122|RGBA Compressed ETC2 punchthrough UNorm|8|4x4x1|RGBA|8|124|122|121|46|29|3/1|0x1419",
    "123|RGBA Compressed ETC2 sRGB|16|4x4x1|RGBA|4|123|124|123|47|29|3/1|0x41d",
    "124|RGBA Compressed ETC2 UNorm|16|4x4x1|RGBA|8|124|124|123|47|29|3/1|0x419",
    "125|R Compressed EAC UNorm|8|4x4x1|R001|5|0|125|125|41|29|1/0|0x419",
    "126|R Compressed EAC SNorm|8|4x4x1|R001|10|0|126|126|42|29|1/0|0x429",
    "127|RG Compressed EAC UNorm|16|4x4x1|RG01|6|0|127|127|43|29|2/0|0x419",
    "128|RG Compressed EAC SNorm|16|4x4x1|RG01|10|0|128|128|44|29|2/0|0x429",
    "129|RGBA Compressed ASTC4X4 sRGB|16|4x4x1|RGBA|4|129|130|129|48|29|3/1|0x1d",
    "130|RGBA Compressed ASTC4X4 UNorm|16|4x4x1|RGBA|8|130|130|129|48|29|3/1|0x19",
    "131|RGBA Compressed ASTC5X5 sRGB|16|5x5x1|RGBA|4|131|132|131|49|29|3/1|0x1d",
    "132|RGBA Compressed ASTC5X5 UNorm|16|5x5x1|RGBA|8|132|132|131|49|29|3/1|0x19",
    "133|RGBA Compressed ASTC6X6 sRGB|16|6x6x1|RGBA|4|133|134|133|50|29|3/1|0x1d",
    "134|RGBA Compressed ASTC6X6 UNorm|16|6x6x1|RGBA|8|134|134|133|50|29|3/1|0x19",
    "135|RGBA Compressed ASTC8X8 sRGB|16|8x8x1|RGBA|4|135|136|135|51|29|3/1|0x1d",
    "136|RGBA Compressed ASTC8X8 UNorm|16|8x8x1|RGBA|8|136|136|135|51|29|3/1|0x19",
    "137|RGBA Compressed ASTC10X10 sRGB|16|10x10x1|RGBA|4|137|138|137|52|29|3/1|0x1d",
    "138|RGBA Compressed ASTC10X10 UNorm|16|10x10x1|RGBA|8|138|138|137|52|29|3/1|0x19",
    "139|RGBA Compressed ASTC12X12 sRGB|16|12x12x1|RGBA|4|139|140|139|53|29|3/1|0x1d",
    "140|RGBA Compressed ASTC12X12 UNorm|16|12x12x1|RGBA|8|140|140|139|53|29|3/1|0x19",
    "141|YUV|2|2x2x2|0001|0|0|141|141|21|29|3/0|0x0",
    "142|RGBA4|2|1x1x1|RGBA|66|0|142|142|13|1|3/1|0x11a",
    "143|RGBA4|2|1x1x1|RGBA|66|0|143|143|13|3|3/1|0x11a",
    "144|YUV|2|2x2x2|0001|0|0|144|144|0|21|3/0|0x0",
    "145|RGBA Compressed ASTC4X4 UFloat|16|4x4x1|RGBA|73|145|145|145|66|29|3/1|0x91",
    "146|RGBA Compressed ASTC5X5 UFloat|16|5x5x1|RGBA|73|146|146|146|67|29|3/1|0x91",
    "147|RGBA Compressed ASTC6X6 UFloat|16|6x6x1|RGBA|73|147|147|147|68|29|3/1|0x91",
    "148|RGBA Compressed ASTC8X8 UFloat|16|8x8x1|RGBA|73|148|148|148|69|29|3/1|0x91",
    "149|RGBA Compressed ASTC10X10 UFloat|16|10x10x1|RGBA|73|149|149|149|70|29|3/1|0x91",
    "150|RGBA Compressed ASTC12X12 UFloat|16|12x12x1|RGBA|73|150|150|150|71|29|3/1|0x91",
};

// Sources 0 to 3 index the letters R, G, B, A, and kFormatSwizzle1 gives '1'. Whatever is left
// gives '0', so an out-of-range source looks the same as the constant 0. Format 54 shows as 000R:
// its alpha output reads stored channel 0.
char SwizzleLetter(uint32_t source)
{
    return source < 4 ? "RGBA"[source] : (source == kFormatSwizzle1 ? '1' : '0');
}

// The same line built from the table and the display name.
std::string DescribeFormat(uint32_t format)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    // The fifth element is the terminator that %s needs below.
    const char swizzle[5] = {SwizzleLetter(d.swizzleR), SwizzleLetter(d.swizzleG), SwizzleLetter(d.swizzleB), SwizzleLetter(d.swizzleA), 0};
    // The rows are far shorter than 256 characters. snprintf would cut a longer line rather than
    // overrun the buffer, and the cut line would then fail the comparison.
    char line[256];
    // The argument order has to follow the column order of kExpectedRows. The texture format
    // precedes the render-texture format, and both are plain numbers, so swapping them would
    // compile and show up only as mismatched rows.
    std::snprintf(line,
                  sizeof(line),
                  "%u|%s|%u|%ux%ux%u|%s|%u|%u|%u|%u|%u|%u|%u/%u|0x%x",
                  format,
                  GetFormatString(format).c_str(),
                  d.blockSize,
                  d.blockWidth,
                  d.blockHeight,
                  d.blockDepth,
                  swizzle,
                  d.fallbackFormat,
                  d.alphaFormat,
                  d.linearFormat,
                  d.srgbFormat,
                  d.textureFormat,
                  d.renderTextureFormat,
                  d.colorComponents,
                  d.alphaComponents,
                  d.flags);
    // Builds the returned std::string from the local buffer, so nothing points into it after the
    // return.
    return line;
}
}

// Each row begins with its own format value and DescribeFormat prints the value it was asked for,
// so a row that is out of place fails even if its other columns happen to agree. EXPECT_EQ lets
// the loop go on after a mismatch, so one run lists every differing row.
TEST(GraphicsFormat, EveryRowAndDisplayNameMatchesTheFormatTable)
{
    // The array takes its length from its initialisers, so a row added or dropped stops the build
    // here instead of letting the loop read past the end.
    static_assert(std::size(kExpectedRows) == kGraphicsFormatCount);
    for (uint32_t format = 0; format < kGraphicsFormatCount; ++format)
        EXPECT_EQ(kExpectedRows[format], DescribeFormat(format));
}

// Covers the clamping of out-of-range values, from the first invalid one to the largest 32-bit
// one. The queries answer with the data of format 0, while the validity and range checks look at
// the raw value.
TEST(GraphicsFormat, ValuesFrom151AnswerAsNone)
{
    for (uint32_t format : {151u, 152u, 1000u, 0xFFFFFFFFu})
    {
        EXPECT_EQ("None", GetFormatString(format));
        EXPECT_EQ(0u, GetBlockSize(format));
        EXPECT_EQ(0u, GetGraphicsFormatDesc(format).flags);
        // "No equivalent" is 29 here, not 0, because 0 is a real render-texture format (the one in
        // the row of format 8).
        EXPECT_EQ(kRenderTextureFormatNone, GetRenderTextureFormat(format));
        EXPECT_FALSE(IsCompressedFormat(format));
        EXPECT_FALSE(IsValidGraphicsFormat(format));
        // Format 0 has a block size and block dimensions of 0, so this also covers a size
        // computation that must not divide by the block width.
        EXPECT_EQ(0u, ComputeTextureSize(4, 4, format));
    }
    EXPECT_TRUE(IsValidGraphicsFormat(150));
    // The range tests do not clamp.
    EXPECT_FALSE(IsASTCFormat(151));
    // 150 is both the last valid format and the end of the second ASTC range, so together with 151
    // it pins the upper edge.
    EXPECT_TRUE(IsASTCFormat(150));
}

// Checks that the kind queries combine several flag bits and, for floats, the component width. The
// second half sweeps the two queries that are defined by value ranges.
TEST(GraphicsFormat, FlagQueriesAndComponentKinds)
{
    // The cases fill these members by position, so a new bool belongs at the end or needs a value
    // inserted in every case.
    struct Case
    {
        uint32_t format;
        bool unorm, snorm, uint, sint, fullFloat, halfFloat, packed16, depth, stencil, coarseAlpha;
    };
    // The expected answers follow from the flags and sizes in the rows. Format 77 has flags
    // 0x1062: integer 0x40 and signed 0x20 make it SInt, and 0x1000 is coarse alpha. Format 95 has
    // 0x242, an integer bit with no sign bit, so it is neither UInt nor SInt. Format 52 spreads 16
    // bytes over 4 components, 4 bytes each, which is full float; format 48 has 8 bytes for 4,
    // which is half.
    const Case cases[] = {
        {8, true, false, false, false, false, false, false, false, false, false},
        {12, false, true, false, false, false, false, false, false, false, false},
        {76, false, false, true, false, false, false, false, false, false, true},
        {77, false, false, false, true, false, false, false, false, false, true},
        {52, false, false, false, false, true, false, false, false, false, false},
        {89, false, false, false, false, true, false, false, false, false, false},
        {48, false, false, false, false, false, true, false, false, false, false},
        {73, false, false, false, false, false, false, false, false, false, false},  // packed float: neither full nor half
        {106, false, false, false, false, false, false, false, false, false, false}, // compressed float
        {66, true, false, false, false, false, false, true, false, false, false},
        {72, true, false, false, false, false, false, true, false, false, true},
        {142, true, false, false, false, false, false, false, true, false, false}, // from 141 on: not packed 16-bit
        {92, false, false, false, false, false, false, false, true, true, false},  // normalised, no sign bit
        {95, false, false, false, false, false, false, false, false, true, false},
    };
    for (const Case& c : cases)
    {
        // Adds the format value to the message of any failure below, since the expectations
        // themselves don't print it.
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.unorm, IsUNormFormat(c.format));
        EXPECT_EQ(c.snorm, IsSNormFormat(c.format));
        EXPECT_EQ(c.uint, IsUIntFormat(c.format));
        EXPECT_EQ(c.sint, IsSIntFormat(c.format));
        EXPECT_EQ(c.fullFloat, IsFullFloatFormat(c.format));
        EXPECT_EQ(c.halfFloat, IsHalfFloatFormat(c.format));
        EXPECT_EQ(c.packed16, IsPacked16BitColorFormat(c.format));
        EXPECT_EQ(c.depth, IsDepthFormat(c.format));
        EXPECT_EQ(c.stencil, IsStencilFormat(c.format));
        EXPECT_EQ(c.coarseAlpha, IsCoarseAlphaFormat(c.format));
    }
    // Runs to 159, past the last format, to show that the range queries stay false there. It also
    // crosses 141 to 144, the gap between the two ASTC ranges.
    for (uint32_t format = 0; format < 160; ++format)
    {
        EXPECT_EQ(format >= 110 && format <= 117, IsPVRTCFormat(format)) << format;
        EXPECT_EQ((format >= 129 && format <= 140) || (format >= 145 && format <= 150), IsASTCFormat(format)) << format;
    }
}

// Image sizes count whole blocks, so partial blocks at the right and bottom edges cost a full
// block. Formats with a minimum texture size first have each dimension raised to it.
TEST(GraphicsFormat, ImageSizes)
{
    struct Case
    {
        int32_t width, height;
        uint32_t format;
        uint64_t bytes;
    };
    // Worked examples: 5 x 5 in format 101 needs 2 blocks each way, 2 * 2 * 16 = 64 bytes. 13 x 13
    // in format 132 needs 3 each way, 3 * 3 * 16 = 144. 3 x 5 in format 7 is 15 pixels of 3 bytes,
    // 45. 65536 x 65536 in format 8 is 2^34 bytes, which would wrap to 0 in 32-bit arithmetic.
    const Case cases[] = {
        {0, 64, 8, 0},
        {64, 0, 8, 0},
        {-1, 4, 8, 0},
        {1, 1, 120, 8},     // ETC2 RGB: raised to 4 x 4 at 4 bits per pixel
        {1, 1, 111, 64},    // PVRTC 2BPP: raised to 16 x 16 at 2 bits per pixel
        {5, 5, 101, 64},    // DXT5: 4 blocks
        {32, 8, 111, 128},  // PVRTC 2BPP: 32 x 16 at 2 bits per pixel
        {13, 13, 132, 144}, // ASTC 5x5: 3 x 3 blocks
        {3, 5, 7, 45},
        {2, 2, 52, 64},
        {65536, 65536, 8, 17179869184ull}, // no 32-bit wrap
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, ComputeTextureSize(c.width, c.height, c.format)) << c.width << "x" << c.height << " format " << c.format;
    // One 4 x 4 slice of 4-byte pixels is 64 bytes, and three slices make 192.
    EXPECT_EQ(4u * 4 * 4 * 3, ComputeTextureSize3D(4, 4, 3, 8));
    // Level 3 of 16 x 16 is 2 x 2 pixels (16 >> 3 = 2), 4 bytes each.
    EXPECT_EQ(16u, ComputeMipLevelSize(16, 16, 8, 3));
    // 16 >> 9 is 0, so each dimension is held at 1 and one pixel of 4 bytes remains.
    EXPECT_EQ(4u, ComputeMipLevelSize(16, 16, 8, 9));
    EXPECT_EQ(64u, ComputeRowBytes(16, 8));
    EXPECT_EQ(64u, ComputeRowBytes(16, 101)); // one row of four DXT5 blocks
    // Format 0 has a block width of 0, for which the row size is defined as 0 instead of dividing
    // by it.
    EXPECT_EQ(0u, ComputeRowBytes(16, 0));
}

// Compares the two chain walks, which differ only for formats with a minimum texture size, and
// checks the level counts of full chains.
TEST(GraphicsFormat, MipChainsAndCounts)
{
    // 4 x 4 RGBA8 with 3 levels: 64 + 16 + 4.
    EXPECT_EQ(84u, ComputeMipChainSize(4, 4, 8, 3));
    // Depth halves with the level: 4x4x4 + 2x2x2 + 1x1x1 pixels of 4 bytes.
    EXPECT_EQ((64u + 8 + 1) * 4, ComputeMipChainSize(4, 4, 4, 8, 3));
    EXPECT_EQ(0u, ComputeMipChainSize(4, 4, 8, 0));
    // DXT1 8 x 8, 4 levels: the size walk keeps the per-level block rounding.
    EXPECT_EQ(32u + 8 + 8 + 8, ComputeMipChainSize(8, 8, 97, 4));
    // The levels are 8 x 8, 4 x 4, 2 x 2 and 1 x 1. The first takes 4 blocks of 8 bytes; each of
    // the others takes one whole block. Format 97 has no minimum size, so both walks give 56.
    EXPECT_EQ(32u + 8 + 8 + 8, ComputeBlockMipChainSize(8, 8, 97, 4));
    // The block walk has no PVRTC minimum: a 16 x 8 image level 1 is one block, not 16 x 16.
    EXPECT_EQ(32u + 32, ComputeBlockMipChainSize(16, 8, 111, 2));
    // With the minimum of 16, level 0 (16 x 8) and level 1 (8 x 4) are both raised to 16 x 16,
    // which at 2 bits per pixel is 64 bytes each.
    EXPECT_EQ(64u + 64, ComputeMipChainSize(16, 8, 111, 2));
    // The count is signed, so a negative one has to give an empty chain and not a huge unsigned
    // number of levels.
    EXPECT_EQ(0u, ComputeBlockMipChainSize(16, 8, 111, -1));

    struct Case
    {
        int32_t width, height, depth;
        uint32_t format;
        int32_t levels;
    };
    // The largest dimension sets the count: 300 x 20 goes 300, 150, 75, 37, 18, 9, 4, 2, 1, nine
    // levels, and 2 x 2 x 64 gets its seven from the depth. A minimum size ends the chain early:
    // 256 in format 111 stops at 16, so 256, 128, 64, 32, 16 makes five.
    const Case cases[] = {
        {256, 256, 1, 8, 9},
        {256, 256, 1, 111, 5},
        {0, 4, 1, 8, 0},
        {4, 4, 0, 8, 0},
        {1, 1, 1, 8, 1},
        {300, 20, 1, 8, 9},
        {2, 2, 64, 8, 7},
        {4, 4, 1, 111, 1}, // smaller than the minimum size: still one level
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.levels, ComputeMipCount(c.width, c.height, c.depth, c.format))
            << c.width << "x" << c.height << "x" << c.depth << " format " << c.format;
}

// Following fallbackFormat from any format has to reach 0, or code that walks the chain until 0
// would never finish.
TEST(GraphicsFormat, FallbackChainsEnd)
{
    // Each list is the full walk from its first format, including the closing 0: format 1 falls
    // back to 4, then 8, then ends.
    const std::vector<uint32_t> chains[] = {{1, 4, 8, 0}, {45, 48, 52, 0}, {83, 24, 0}};
    for (const std::vector<uint32_t>& chain : chains)
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            EXPECT_EQ(chain[i + 1], GetGraphicsFormatDesc(chain[i]).fallbackFormat) << chain[i];
    // Every chain ends within the table's size.
    for (uint32_t format = 0; format < kGraphicsFormatCount; ++format)
    {
        uint32_t step = format;
        int hops = 0;
        // The hop limit keeps a cycle in the table from hanging the test. A chain without a cycle
        // visits each format at most once, so 151 hops are always enough; a cycle leaves step
        // non-zero and fails the check below.
        while (step != 0 && hops < int(kGraphicsFormatCount))
        {
            step = GetGraphicsFormatDesc(step).fallbackFormat;
            ++hops;
        }
        EXPECT_EQ(0u, step) << format;
    }
}

// Checks the minimum size, which applies only to formats with kFormatFlagMinimumSize, and both
// directions of the sample-count table, including inputs it doesn't hold.
TEST(GraphicsFormat, MinimumSizesAndSampleCounts)
{
    EXPECT_EQ(1u, GetMinTextureSize(8));
    // Format 101 has 4 x 4 blocks but lacks the minimum-size flag, so its minimum stays 1.
    EXPECT_EQ(1u, GetMinTextureSize(101));
    // The blocks of format 110 are 16 x 8, and the larger side counts.
    EXPECT_EQ(16u, GetMinTextureSize(110));
    EXPECT_EQ(8u, GetMinTextureSize(112));
    EXPECT_EQ(4u, GetMinTextureSize(125));

    // An unknown count gives position 0, the same answer as for 1 sample, so a caller can't tell
    // the two apart from the result.
    EXPECT_EQ(0u, GetMSAAUsageIndex(3));
    EXPECT_EQ(0u, GetMSAAUsageIndex(1));
    EXPECT_EQ(2u, GetMSAAUsageIndex(4));
    EXPECT_EQ(3u, GetMSAAUsageIndex(8));
    EXPECT_EQ(kFormatUsageMSAA4x, GetMSAAUsage(2));
    // Position 7 is past the four entries and gives the plain, single-sample rendering usage.
    EXPECT_EQ(kFormatUsageRender, GetMSAAUsage(7));
}

TEST(GraphicsFormat, DecompressionWarningNamesTheFormatOnTheConsole)
{
    // Created before the report so that the warning falls within the capture.
    TestConsoleCapture console;
    ReportDecompressingUnsupportedFormat(129);
    // Searches for the warning anywhere in the text, so other console output doesn't disturb the
    // test. The trailing newline is part of the search, so the message also has to end its line.
    EXPECT_NE(std::string::npos, console.GetText().find("WARNING: RGBA Compressed ASTC4X4 sRGB format is not supported, decompressing texture\n"));
}
