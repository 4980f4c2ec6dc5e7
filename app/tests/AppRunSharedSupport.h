#pragma once
// What the app's player tests share across their suites: PDF pages rendered and read, the shipped
// pictures and stamps, the sheet's margins, taps, strokes and shots of the host script, and what the
// tablet's frames of the shipped app show (the page, its strokes, the shelf, the previews strip, the
// notice) and the pictures of saved books.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>
#include "Classes/PlayerTestSupport.h"
#include "Platform/URLSession/URLSessionTestSupport.h"
#include "Runtime/Utilities/Base64.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"
#include "Tools/DataBuilder/Library/PictureFile.h"
#include "app/tests/AppRunSupport.h"
#include "VzTestPaths.h"

// Inline, so that a suite that needs only some of them builds without warnings.
namespace appruntests
{

// One page of a PDF rendered at 72 dots per inch (one pixel per point), as RGB rows from the top.
struct RenderedPage
{
    int width = 0;
    int height = 0;
    std::string rgb;

    // The colour at (x, y) from the top-left, within `tolerance` per channel.
    bool Near(int x, int y, const int (&colour)[3], int tolerance = 40) const
    {
        const size_t at = (size_t(y) * width + x) * 3;
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(uint8_t(rgb[at + c])) - colour[c]) > tolerance)
                return false;
        return true;
    }
};

inline RenderedPage RenderPdfPage(const std::string& pdf, int page)
{
    RenderedPage rendered;
    const std::string prefix = pdf + "-" + std::to_string(page);
    const std::string command =
        "pdftoppm -r 72 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' '" + prefix + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return rendered;
    std::ifstream file(prefix + ".ppm", std::ios::binary);
    std::string magic;
    int maximum = 0;
    file >> magic >> rendered.width >> rendered.height >> maximum;
    file.get();
    rendered.rgb.resize(size_t(rendered.width) * rendered.height * 3);
    file.read(&rendered.rgb[0], std::streamsize(rendered.rgb.size()));
    if (magic != "P6" || !file)
        rendered = RenderedPage{};
    return rendered;
}

inline std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        pclose(pipe);
    }
    return output;
}

// The page colours of the probe, page 1 first, and its sheets' grey background.
constexpr int kPageColours[7][3] = {{220, 30, 30}, {30, 200, 30}, {30, 30, 220}, {230, 230, 20}, {220, 30, 220}, {20, 220, 220}, {20, 20, 20}};
constexpr int kBackground[3] = {128, 128, 128};
constexpr int kWhite[3] = {255, 255, 255};

// A sheet's layout as the probe set it (10-pixel margins and spacings, two columns, three
// rows), scaled by `scale` in the middle of the A4 page.
struct SheetLayout
{
    int width, height;
    float scale;
    int CellWidth() const { return (width - 30) / 2; }
    int CellHeight() const { return (height - 40) / 3; }
    float Left() const { return (595.0f - width * scale) / 2.0f; }
    float Top() const { return (842.0f - height * scale) / 2.0f; }
    // The centre of cell `index` (left to right, top row first) on the rendered page.
    std::pair<int, int> CellCentre(int index) const
    {
        const int column = index % 2, row = index / 2;
        const float x = 10 + column * (10 + CellWidth()) + CellWidth() / 2.0f;
        const float top = 10 + row * (10 + CellHeight()) + CellHeight() / 2.0f;
        return {int(Left() + x * scale), int(Top() + top * scale)};
    }
};

// The cells hold the pages first..first+count-1 in order and the rest of the six show the
// background.
inline void ExpectCells(const RenderedPage& page, const SheetLayout& layout, int first, int count, const std::string& what)
{
    for (int cell = 0; cell < 6; ++cell)
    {
        const auto [x, y] = layout.CellCentre(cell);
        const int(&colour)[3] = cell < count ? kPageColours[first + cell] : kBackground;
        EXPECT_TRUE(page.Near(x, y, colour)) << what << " cell " << cell;
    }
}

// The book screen on the notched phone: 0.25 s after the start its two objects slide for a second
// with the overshooting ease onto their targets, a quarter second later the reveal list shows,
// the blank pages are made and the safe-area fitters fit their canvases; a two-finger swipe far
// enough in the hint's direction (four tenths of the screen's width up or down, of its height
// sideways) hides the hint, while one or three fingers, the wrong way or too short keep it, and
// after a success nothing counts; stopping closes every hint through its animator. The drag
// sliders store a fresh capture of the page, fall back below a quarter (the backward state from
// 1 - v), turn at a quarter, only store on page 1 going back, and add a page from the last one.
// The go-to-page panel clamps numbers and ignores other texts; Escape goes back.
// The host script's lines of a swipe whose fingers move together from y0 to y1 (points from the
// top) over 0.3 s, finger n at x = 50 n + 50.
inline std::string VerticalSwipe(double at, int fingers, int y0, int y1)
{
    std::string lines;
    for (int step = 0; step < 4; ++step)
        for (int finger = 1; finger <= fingers; ++finger)
        {
            const char* kinds[] = {"touch-down", "touch-move", "touch-move", "touch-up"};
            const int y = step == 0 ? y0 : (step == 1 ? (y0 + y1) / 2 : y1);
            lines += "t=" + std::to_string(at + 0.1 * step) + " " + kinds[step] + " " + std::to_string(finger) + " " +
                     std::to_string(50 * finger + 50) + " " + std::to_string(y) + "\n";
        }
    return lines;
}

// A picture of the shipped art as the data builder rasterises it (bottom row first).
inline PictureImage ShippedPicture(const std::string& name)
{
    vfs_test::EnsureVirtualFileSystem();
    PictureImage picture;
    if (!ReadPicture(core::string(VZ_CONTENT_FOLDER "/Art/") + name.c_str(), picture))
        picture = PictureImage{};
    return picture;
}

// Whether the picture's pixel (x, y) lies inside a flat, opaque part of it: every pixel of the
// square of `reach` around it has its colour, so a small shift of the picture keeps it there.
inline bool InsideFlatPart(const PictureImage& picture, int32_t x, int32_t y, int32_t reach)
{
    if (x < reach || y < reach || x + reach >= picture.width || y + reach >= picture.height)
        return false;
    const uint8_t* centre = &picture.pixels[(size_t(y) * size_t(picture.width) + size_t(x)) * 4];
    if (centre[3] != 255)
        return false;
    for (int32_t dy = -reach; dy <= reach; ++dy)
        for (int32_t dx = -reach; dx <= reach; ++dx)
        {
            const uint8_t* other = &picture.pixels[(size_t(y + dy) * size_t(picture.width) + size_t(x + dx)) * 4];
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(other[c]) - int(centre[c])) > 8)
                    return false;
        }
    return true;
}

// A stamp as the probe reported it: its centre in screen pixels from the bottom left and its tilt.
struct PlacedStamp
{
    float x = 0.0f, y = 0.0f;
    int angle = 0;
};

// The share of the picture's flat parts that the frame does not show in their colour (within 32
// per channel) when the picture is drawn centred at the stamp, `scale` screen pixels per picture
// pixel, turned by `angle` degrees anticlockwise.
inline double MissedShare(const DumpedFrame& frame, const PictureImage& picture, const PlacedStamp& stamp, float scale, int angle)
{
    const double radians = angle * M_PI / 180.0, cosine = std::cos(radians), sine = std::sin(radians);
    size_t sampled = 0, missed = 0;
    for (int32_t y = 0; y < picture.height; y += 2)
        for (int32_t x = 0; x < picture.width; x += 2)
        {
            if (!InsideFlatPart(picture, x, y, 3))
                continue;
            const double dx = (x + 0.5 - picture.width / 2.0) * scale, dy = (y + 0.5 - picture.height / 2.0) * scale;
            const int64_t column = int64_t(std::floor(stamp.x + dx * cosine - dy * sine));
            const int64_t row = int64_t(frame.height) - 1 - int64_t(std::floor(stamp.y + dx * sine + dy * cosine));
            ++sampled;
            if (column < 0 || row < 0 || column >= int64_t(frame.width) || row >= int64_t(frame.height))
            {
                ++missed;
                continue;
            }
            const uint8_t* shown = frame.pixels.data() + (size_t(row) * frame.width + size_t(column)) * 4;
            const uint8_t* drawn = &picture.pixels[(size_t(y) * size_t(picture.width) + size_t(x)) * 4];
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(shown[c]) - int(drawn[c])) > 32)
                {
                    ++missed;
                    break;
                }
        }
    return sampled == 0 ? 1.0 : double(missed) / double(sampled);
}

// The rendered page's columns (or rows) from the outside in to the first one a sheet shows in: a
// pixel on the line through the middle that is not the page's white.
struct SheetMargins
{
    int left = -1, right = -1, top = -1, bottom = -1;
};

inline SheetMargins MarginsAroundTheSheet(const RenderedPage& page)
{
    static const int kPageWhite[3] = {255, 255, 255};
    SheetMargins margins;
    const auto first = [&](int from, int step, bool across) {
        for (int i = 0, at = from; at >= 0 && at < (across ? page.width : page.height); ++i, at += step)
            if (!page.Near(across ? at : page.width / 2, across ? page.height / 2 : at, kPageWhite, 6))
                return i;
        return -1;
    };
    margins.left = first(0, 1, true);
    margins.right = first(page.width - 1, -1, true);
    margins.top = first(0, 1, false);
    margins.bottom = first(page.height - 1, -1, false);
    return margins;
}

// The first page of the PDF is A4 and shows the shipped sheet background 700 points high in the
// middle of the page, within equal margins left and right and equal ones at the top and bottom:
// below the first row of cells, which the first pages' pictures fill, the sheet's own drawing (its
// lower part, the corner stars and the border) against the rasterised sheet.
inline void ExpectTheShippedSheetBelowTheFirstRow(const std::string& pdf)
{
    const RenderedPage page = RenderPdfPage(pdf, 1);
    ASSERT_EQ(595, page.width);
    ASSERT_EQ(842, page.height);
    const PictureImage sheet = ShippedPicture("Export/SheetBackground.svg");
    ASSERT_EQ(1190, sheet.width);
    ASSERT_EQ(1684, sheet.height);
    const double scale = 700.0 / sheet.height;
    const double originX = (595.0 - sheet.width * scale) / 2.0, originY = (842.0 - 700.0) / 2.0;
    const SheetMargins margins = MarginsAroundTheSheet(page);
    EXPECT_NEAR(originX, margins.left, 1.0);
    EXPECT_NEAR(margins.left, margins.right, 1.0);
    EXPECT_NEAR(originY, margins.top, 1.0);
    EXPECT_NEAR(margins.top, margins.bottom, 1.0);
    // Below the first row of cells the sheet shows alone.
    size_t compared = 0, off = 0, coloured = 0;
    for (int y = int(originY + 600 * scale) + 1; y < int(originY + 700) - 1; ++y)
        for (int x = int(originX) + 1; x < int(originX + sheet.width * scale) - 1; ++x)
        {
            // The sheet's pixels under the page's pixel, averaged; a pixel by an edge of the
            // drawing (a wide spread of colours within two sheet pixels around) is not compared,
            // as the JPEG sheet blurs it.
            const int left = int((x - originX) / scale), right = int((x + 1 - originX) / scale), top = int((y - originY) / scale),
                      bottom = int((y + 1 - originY) / scale);
            int sum[3] = {0, 0, 0}, count = 0, lowest[3] = {255, 255, 255}, highest[3] = {0, 0, 0};
            for (int row = std::max(0, top - 2); row < std::min(sheet.height, bottom + 2); ++row)
                for (int column = std::max(0, left - 2); column < std::min(sheet.width, right + 2); ++column)
                {
                    const bool under = row >= top && row < bottom && column >= left && column < right;
                    count += under ? 1 : 0;
                    for (int c = 0; c < 3; ++c)
                    {
                        const int value = sheet.pixels[(size_t(sheet.height - 1 - row) * size_t(sheet.width) + size_t(column)) * 4 + size_t(c)];
                        sum[c] += under ? value : 0;
                        lowest[c] = std::min(lowest[c], value);
                        highest[c] = std::max(highest[c], value);
                    }
                }
            if (count == 0 || std::max({highest[0] - lowest[0], highest[1] - lowest[1], highest[2] - lowest[2]}) > 48)
                continue;
            const int colour[3] = {sum[0] / count, sum[1] / count, sum[2] / count};
            ++compared;
            off += page.Near(x, y, colour, 40) ? 0 : 1;
            coloured += std::abs(colour[0] - 255) + std::abs(colour[1] - 248) + std::abs(colour[2] - 236) > 60 ? 1 : 0;
        }
    EXPECT_LT(40000u, compared);
    // The region holds the sheet's own drawing, not its paper alone.
    EXPECT_LT(compared / 100, coloured);
    EXPECT_GT(compared / 500, off) << off << " of " << compared << " pixels differ from the rasterised sheet";
}

// The shipped flow's host script and frames: the tablet (1024 x 768 points, 2048 x 1536 pixels)
// at 60 frames a second on the virtual clock.
constexpr int kTabletFramesPerSecond = 60;

// A tap in points from the top left at `time`.
inline std::string TapAt(double time, int x, int y)
{
    const std::string at = " 1 " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return "t=" + std::to_string(time) + " touch-down" + at + "t=" + std::to_string(time + 0.1) + " touch-up" + at;
}

// The host script's line of a screenshot into the folder at `time`.
inline std::string ShotAt(double time, const std::filesystem::path& folder, const std::string& name)
{
    return "t=" + std::to_string(time) + " screenshot \"" + (folder / (name + ".png")).string() + "\"\n";
}

// The shell command that turns a fixture's content into the shipped settings with only the named
// shipped scenes, in that build order (the fixture's own settings and probe objects go).
inline std::string ShippedScenesOnly(const std::vector<std::string>& scenes)
{
    std::string copies, list;
    for (const std::string& scene : scenes)
    {
        copies += " '" VZ_CONTENT_FOLDER "/Scenes/" + scene + ".json'";
        list += std::string(list.empty() ? "" : ", ") + "\\\"Scenes/" + scene + ".json\\\"";
    }
    return "cp '" VZ_CONTENT_FOLDER "/Settings.json' . && rm -f ProbeObjects.txt && mkdir Scenes && cp" + copies +
           " Scenes/ && sed -i \"s#\\\"scenes\\\": \\\\[[^]]*\\\\]#\\\"scenes\\\": [" + list + "]#\" Settings.json";
}

// The pixels of the page's area (608 x 456 points about (0, 40) from the centre) on a tablet frame
// that show the red of the stroke, and those of them farther than `reach` pixels from the
// stroke's line (points from the top left).
struct StrokeRed
{
    size_t onPage = 0;
    size_t astray = 0;
};

inline StrokeRed RedOfTheStroke(const DumpedFrame& frame, const std::vector<std::pair<int, int>>& line, double reach)
{
    StrokeRed red;
    if (frame.width != 2048 || frame.height != 1536)
        return red;
    const auto distance = [&line](double x, double y) {
        double nearest = 1e9;
        for (size_t i = 0; i + 1 < line.size(); ++i)
        {
            const double ax = line[i].first * 2.0, ay = line[i].second * 2.0, bx = line[i + 1].first * 2.0, by = line[i + 1].second * 2.0;
            const double length = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
            const double along = std::clamp(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length, 0.0, 1.0);
            nearest = std::min(nearest, std::hypot(x - ax - along * (bx - ax), y - ay - along * (by - ay)));
        }
        return nearest;
    };
    for (uint32_t y = 232; y < 1144; ++y)
        for (uint32_t x = 416; x < 1632; ++x)
        {
            const uint8_t* pixel = frame.pixels.data() + (size_t(y) * frame.width + x) * 4;
            if (pixel[0] < 170 || pixel[1] > 90 || pixel[2] > 90)
                continue;
            ++red.onPage;
            red.astray += distance(x + 0.5, y + 0.5) > reach ? 1 : 0;
        }
    return red;
}

// The share of the page's area that is the white of a blank page.
inline double WhiteShareOfThePage(const DumpedFrame& frame)
{
    if (frame.width != 2048 || frame.height != 1536)
        return 0.0;
    size_t white = 0;
    for (uint32_t y = 232; y < 1144; ++y)
        for (uint32_t x = 416; x < 1632; ++x)
        {
            const uint8_t* pixel = frame.pixels.data() + (size_t(y) * frame.width + x) * 4;
            white += pixel[0] > 245 && pixel[1] > 245 && pixel[2] > 245 ? 1 : 0;
        }
    return double(white) / double(1216 * 912);
}

// The dark pixels of the page number above the page (the label's text colour is 0.2, 0.2, 0.3
// on the light background), one bit per pixel of the label's box.
inline std::vector<bool> PageNumberInk(const DumpedFrame& frame)
{
    std::vector<bool> ink;
    if (frame.width != 2048 || frame.height != 1536)
        return ink;
    for (uint32_t y = 80; y < 200; ++y)
        for (uint32_t x = 944; x < 1104; ++x)
            ink.push_back(frame.pixels[(size_t(y) * frame.width + x) * 4] < 120);
    return ink;
}

// Whether the frame's pixel at (x, y) is within the tolerance of the colour in each channel.
inline bool PixelNear(const DumpedFrame& frame, uint32_t x, uint32_t y, const int (&colour)[3], int tolerance = 12)
{
    const uint8_t* pixel = frame.pixels.data() + (size_t(y) * frame.width + x) * 4;
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(pixel[c]) - colour[c]) > tolerance)
            return false;
    return true;
}

// What a frame of the shipped shelf run shows. The shelf is told by its cream wall and the upper
// plank's brown at two spots the row leaves free; the last picture's frame holds its picture at
// (1168, 918) to (1680, 1302) pixels, and the video panel its screen at (384, 408) to (1664,
// 1128).
enum class ShelfFrame
{
    kShelf,
    kEditor,
    kVideo,
    kOther
};

constexpr uint32_t kCoverLeft = 1168, kCoverTop = 918, kCoverWidth = 512, kCoverHeight = 384;

// The last picture's frame shows what it shows at a fresh launch: white at three points across it.
inline bool BlankCover(const DumpedFrame& frame)
{
    return PixelNear(frame, kCoverLeft + 60, kCoverTop + 60, kWhite, 4) &&
           PixelNear(frame, kCoverLeft + kCoverWidth / 2, kCoverTop + kCoverHeight / 2, kWhite, 4) &&
           PixelNear(frame, kCoverLeft + kCoverWidth - 60, kCoverTop + kCoverHeight - 60, kWhite, 4);
}

// The share of a grid of points over a rectangle of the frame whose colours are within 24 of the
// same points of a picture stretched over the rectangle (a 5 % margin left out at each edge).
inline double MatchedShare(const DumpedFrame& frame, uint32_t left, uint32_t top, uint32_t width, uint32_t height, const DumpedFrame& picture)
{
    if (frame.pixels.empty() || picture.pixels.empty())
        return 0.0;
    constexpr int kColumns = 40, kRows = 30;
    size_t matched = 0;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
        {
            const double u = 0.05 + 0.9 * (column + 0.5) / kColumns, v = 0.05 + 0.9 * (row + 0.5) / kRows;
            const uint8_t* shown = frame.pixels.data() + (size_t(top + uint32_t(v * height)) * frame.width + left + uint32_t(u * width)) * 4;
            const uint8_t* wanted = picture.pixels.data() + (size_t(v * picture.height) * picture.width + size_t(u * picture.width)) * 4;
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(int(shown[c]) - int(wanted[c])) <= 24;
            matched += near ? 1 : 0;
        }
    return double(matched) / double(kColumns * kRows);
}

inline ShelfFrame ClassifyShelfFrame(const DumpedFrame& frame)
{
    static const int kWall[3] = {0xFC, 0xEB, 0xD9};
    static const int kPlank[3] = {0xD9, 0xA0, 0x66};
    if (frame.width != 2048 || frame.height != 1536)
        return ShelfFrame::kOther;
    if (WhiteShareOfThePage(frame) > 0.9)
        return ShelfFrame::kEditor;
    if (ShownClipFrameNumber(frame) >= 0)
        return ShelfFrame::kVideo;
    if (PixelNear(frame, 1032, 290, kWall) && PixelNear(frame, 1500, 290, kWall) && PixelNear(frame, 1032, 690, kPlank) &&
        PixelNear(frame, 40, 1480, kWall))
        return ShelfFrame::kShelf;
    return ShelfFrame::kOther;
}

// The page's area of a tablet frame as a picture of its own.
inline DumpedFrame PageOf(const DumpedFrame& frame)
{
    DumpedFrame page{std::filesystem::path()};
    if (frame.width != 2048 || frame.height != 1536)
        return page;
    page.width = 1216;
    page.height = 912;
    for (uint32_t y = 232; y < 1144; ++y)
        page.pixels.insert(page.pixels.end(),
                           frame.pixels.begin() + std::ptrdiff_t((size_t(y) * 2048 + 416) * 4),
                           frame.pixels.begin() + std::ptrdiff_t((size_t(y) * 2048 + 1632) * 4));
    return page;
}

// The previews strip on the tablet's frame, in pixels from the top left.
constexpr uint32_t kStripLeft = 48, kStripTop = 1044, kStripWidth = 256, kStripHeight = 192;

// The palette's red, green and blue, as strokes draw them.
constexpr int kStrokeRed[3] = {230, 26, 26}, kStrokeGreen[3] = {26, 179, 51}, kStrokeBlue[3] = {26, 77, 230};

// The pixels of a rectangle of the picture (pixels from the top left, the far edges left out)
// within the tolerance of the colour in each channel.
inline size_t ColourCount(const DumpedFrame& picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, const int (&colour)[3],
                          int tolerance = 40)
{
    size_t count = 0;
    for (uint32_t y = top; y < std::min<uint32_t>(bottom, picture.height); ++y)
        for (uint32_t x = left; x < std::min<uint32_t>(right, picture.width); ++x)
            count += PixelNear(picture, x, y, colour, tolerance) ? 1 : 0;
    return count;
}

// The same over the page's area of a tablet frame, or over the whole of a saved page picture.
inline size_t PageColour(const DumpedFrame& frame, const int (&colour)[3])
{
    if (frame.width == 2048 && frame.height == 1536)
        return ColourCount(frame, 416, 232, 1632, 1144, colour);
    return ColourCount(frame, 0, 0, frame.width, frame.height, colour);
}

// The picture of page `index` of a saved book file, decoded through a PNG file in `folder`; an
// empty picture when the book, its page record or its picture cannot be read.
inline DumpedFrame SavedPagePicture(const std::filesystem::path& book, size_t index, const std::filesystem::path& folder)
{
    const std::filesystem::path file = folder / ("page" + std::to_string(index) + ".png");
    std::ifstream in(book);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    rapidjson::Document record, page;
    std::vector<uint8_t> png;
    if (!record.Parse(text.c_str()).HasParseError() && record.IsObject() && record.HasMember("pages") && record["pages"].IsArray() &&
        index < record["pages"].Size() && record["pages"][rapidjson::SizeType(index)].IsString() &&
        !page.Parse(record["pages"][rapidjson::SizeType(index)].GetString()).HasParseError() && page.IsObject() && page.HasMember("picture") &&
        page["picture"].IsString())
    {
        const rapidjson::Value& picture = page["picture"];
        png.resize(Base64DecodedSize(picture.GetString(), picture.GetStringLength()));
        png.resize(Base64Decode(picture.GetString(), picture.GetStringLength(), png.data(), png.size()).size);
    }
    std::filesystem::create_directories(folder);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return DumpedFrame(file);
}

// A finger's stroke along the points (in points from the top left) from `time`, 0.05 s a point.
inline std::string StrokeAt(double time, const std::vector<std::pair<int, int>>& line)
{
    std::string script;
    for (size_t i = 0; i < line.size(); ++i)
        script += "t=" + std::to_string(time + 0.05 * double(i)) + (i == 0 ? " touch-down" : " touch-move") + " 1 " + std::to_string(line[i].first) +
                  " " + std::to_string(line[i].second) + "\n";
    return script + "t=" + std::to_string(time + 0.05 * double(line.size())) + " touch-up 1 " + std::to_string(line.back().first) + " " +
           std::to_string(line.back().second) + "\n";
}

// The share of the editor notice's box (400 x 300 points in the screen's middle) that shows the
// page's white, and its pixels of the notice text's dark ink.
inline double NoticeBoxWhite(const DumpedFrame& frame)
{
    return double(ColourCount(frame, 624, 468, 1424, 1068, kWhite, 4)) / (800.0 * 600.0);
}

// The dark ink of the notice's text.
constexpr int kNoticeInk[3] = {51, 51, 77};

inline size_t NoticeBoxInk(const DumpedFrame& frame)
{
    return ColourCount(frame, 624, 468, 1424, 1068, kNoticeInk);
}

} // namespace appruntests
