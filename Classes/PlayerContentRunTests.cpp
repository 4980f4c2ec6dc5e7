// The shipped content as a child meets it, from the player on the built data: the menu's pages
// with the library's kept books, the sample books' pages, the shelf with its character and the
// shelf's clip, each screen taken by a host script and checked for the drawn content it shows (no
// flat placeholder).
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "Classes/PlayerTestSupport.h"
#include "VzTestPaths.h"

namespace
{
// The tablet's frame: 2048 x 1536 pixels for 1024 x 768 points.
constexpr uint32_t kFrameWidth = 2048, kFrameHeight = 1536;

struct Box
{
    uint32_t left, top, width, height;
};

// A box of points centred on the point (from the top left) as frame pixels.
Box PointBox(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return {2 * x - width, 2 * y - height, 2 * width, 2 * height};
}

const uint8_t* PixelAt(const DumpedFrame& frame, uint32_t x, uint32_t y)
{
    return frame.pixels.data() + (size_t(y) * frame.width + x) * 4;
}

bool Near(const uint8_t* pixel, const int (&rgb)[3], int tolerance)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(pixel[c]) - rgb[c]) > tolerance)
            return false;
    return true;
}

// The share of the box's pixels (every second one across and down) near the colour.
double ShareNear(const DumpedFrame& frame, const Box& box, const int (&rgb)[3], int tolerance)
{
    size_t near = 0, all = 0;
    for (uint32_t y = box.top; y < box.top + box.height; y += 2)
        for (uint32_t x = box.left; x < box.left + box.width; x += 2, ++all)
            near += Near(PixelAt(frame, x, y), rgb, tolerance) ? 1 : 0;
    return all == 0 ? 0.0 : double(near) / double(all);
}

// The mean difference a channel of two frames over the box (every fourth pixel across and down).
double MeanDifference(const DumpedFrame& a, const DumpedFrame& b, const Box& box)
{
    double sum = 0.0;
    size_t count = 0;
    for (uint32_t y = box.top; y < box.top + box.height; y += 4)
        for (uint32_t x = box.left; x < box.left + box.width; x += 4)
            for (int c = 0; c < 3; ++c, ++count)
                sum += std::abs(int(PixelAt(a, x, y)[c]) - int(PixelAt(b, x, y)[c]));
    return count == 0 ? 0.0 : sum / double(count);
}

// The art's dark outline colour (#4B4E6D) and the white of its paper.
const int kOutline[3] = {75, 78, 109};
const int kWhite[3] = {255, 255, 255};
const Box kWholeFrame = {0, 0, kFrameWidth, kFrameHeight};
// The help page's picture (640 x 400 points a little above the middle), the page item (90 x 90
// points at the top right) and the next arrow (96 x 96 points at the right edge).
const Box kHelpPicture = PointBox(512, 374, 640, 400);
const Box kPageItem = PointBox(892, 84, 90, 90);
const Box kNextArrow = PointBox(974, 384, 96, 96);
const int kArrowBlue[3] = {127, 179, 224};
// The editor's page and the character on the shelf (160 x 200 points round (-360, -176) from the
// middle, its pointing frames' shirts a little above its middle).
const Box kEditorPage = {416, 232, 1216, 912};
const Box kCharacter = PointBox(152, 560, 160, 200);
const int kPointingShirts[3][3] = {{60, 90, 220}, {40, 60, 180}, {110, 140, 240}};
// The video panel's own screen, shown from its button's tap until the clip starts.
const int kIdleScreenLilac[3] = {220, 211, 245};

struct SampleBook
{
    uint32_t x;
    int pages;
};
const SampleBook kSampleBooks[] = {{192, 5}, {512, 6}, {832, 12}};
constexpr int kMenuPages = 10;
constexpr int kClipShots = 5;

// The library page: its eight slots (200 x 150 points; the top shelf's four, then the bottom
// shelf's) with their books' numbers 1 to 8; each slot's picture frame (212 x 162 points, its band
// 8 points wide) and, on a kept book's slot, its badge (36 x 36 points at the bottom right).
const uint32_t kSlotX[4] = {167, 397, 627, 857};
const uint32_t kSlotY[2] = {232, 532};
constexpr int kKeptBooks = 3;
const char* const kKeptSamples[kKeptBooks] = {"Samples/Sample5", "Samples/Sample6", "Samples/Sample12"};
const int kLibraryWall[3] = {158, 107, 66};
// The frame's band and its outline tinted red on the slot a new book takes; the sticker's pink; an
// empty slot's soft cream place over the wall and the open book drawn on it.
const int kNextFrameRed[3] = {246, 0, 0};
const int kNextFrameOutline[3] = {75, 0, 0};
const int kBadgePink[3] = {246, 165, 192};
const int kEmptyPlace[3] = {202, 170, 140};
const int kEmptyPlaceBook[3] = {188, 141, 98};
const Box kLibraryTitle = PointBox(512, 84, 600, 100);

uint32_t SlotX(int book)
{
    return kSlotX[(book - 1) % 4];
}

uint32_t SlotY(int book)
{
    return kSlotY[(book - 1) / 4];
}

// Keeps the shipped content's sample books in the home as the saved books 1, 2 and 3 (their
// records as the content holds them); the preference entries of their saved flags.
std::string KeepSampleBooks(const std::filesystem::path& home)
{
    std::error_code failed;
    std::filesystem::create_directories(home / "Documents", failed);
    std::string command = "/usr/bin/python3 -c 'import json, sys\n"
                          "books = {r.get(\"path\"): r for r in json.load(open(sys.argv[1]))[\"resources\"]}\n"
                          "for n, path in enumerate(sys.argv[3:], 1):\n"
                          "    open(\"%s/PictureBookSavedBookNum_%d.json\" % (sys.argv[2], n), "
                          "\"w\").write(books[path][\"fields\"][\"m_Script\"])\n' '" VZ_CONTENT_FOLDER "/Settings.json' '" +
                          (home / "Documents").string() + "'";
    std::string flags;
    for (int book = 1; book <= kKeptBooks; ++book)
    {
        command += std::string(" '") + kKeptSamples[book - 1] + "'";
        flags += "<key>PictureBookSavedBookNum_" + std::to_string(book) + "_Saved</key><integer>1</integer>\n";
    }
    return !failed && std::system(command.c_str()) == 0 ? flags : "";
}

std::string Tap(double t, uint32_t x, uint32_t y)
{
    return "t=" + std::to_string(t) + " touch-down 1 " + std::to_string(x) + " " + std::to_string(y) + "\nt=" + std::to_string(t + 0.1) +
           " touch-up 1 " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

std::string Shot(double t, const std::filesystem::path& name)
{
    return "t=" + std::to_string(t) + " screenshot \"" + name.string() + ".png\"\n";
}
} // namespace

// The whole walk in one run, headless on the virtual clock, in a home that keeps three books: the
// menu's ten pages by its next arrow; each sample book opened from the menu's third page and
// turned through in the editor; the shelf with its character; the shelf's clip (shot from 1.5 s
// after its button, once it plays). Every menu page differs from the others and
// shows its item's icon (outlined art, not a flat square) and, but on the last, the round next
// arrow; the help pages 5 to 10 show an outlined picture on white paper. The library page, once
// its demonstration has played, is not veiled (its title white) and shows each slot in its picture
// frame: the kept books' drawn pages with their badges, the next book's slot framed red round the
// bare wall, the other slots as soft empty places with an open book drawn on them. Each sample
// book's pages are drawn (outlines) and differ from each other. The shelf shows its character
// pointing, drawn with outlines; the clip's frames are drawn frames of the clip, move on from shot
// to shot, and show more of the picture's outlines each time; before the clip starts the panel
// shows its own screen (the round play button on lilac), not the shelf through it.
TEST(PlayerContent, TheShippedScreensShowTheirDrawnContent)
{
    const PlayerTestFolder home;
    const std::string keptFlags = KeepSampleBooks(home.path);
    ASSERT_FALSE(keptFlags.empty());
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(home.path, keptFlags));
    const std::filesystem::path shots = home.path / "shots";
    std::string script = Shot(8.5, shots / "menu1");
    double t = 9.0;
    for (int page = 2; page <= kMenuPages; ++page, t += 5.0)
        script += Tap(t, 974, 384) + Shot(t + 4.5, shots / ("menu" + std::to_string(page)));
    for (size_t book = 0; book < std::size(kSampleBooks); ++book)
    {
        script += "t=" + std::to_string(t) + " load-scene Menu\n" + Tap(t + 1.5, 974, 384) + Tap(t + 6.0, 974, 384) +
                  Tap(t + 10.5, kSampleBooks[book].x, 404) + Shot(t + 13.5, shots / ("book" + std::to_string(book) + "-0"));
        t += 14.0;
        for (int page = 1; page < kSampleBooks[book].pages; ++page, t += 1.5)
            script += Tap(t, 624, 54) + Shot(t + 1.2, shots / ("book" + std::to_string(book) + "-" + std::to_string(page)));
    }
    script += "t=" + std::to_string(t) + " load-scene Shelf\n" + Shot(t + 4.0, shots / "shelf") + Tap(t + 4.5, 976, 54) +
              Shot(t + 5.0, shots / "clip-waiting");
    for (int shot = 0; shot < kClipShots; ++shot)
        script += Shot(t + 6.0 + 0.7 * shot, shots / ("clip" + std::to_string(shot)));
    script += "t=" + std::to_string(t + 11.0) + " quit\n";
    const TestProcessRun run =
        RunPlayerProcess("--host=headless --host-clock=virtual --host-frames=1000000 --host-device=iPad7,5 --host-draw-taken-only --host-home='" +
                         home.path.string() + "' --host-script='" + home.Write("walk.txt", script) + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;

    std::vector<DumpedFrame> menu;
    for (int page = 1; page <= kMenuPages; ++page)
    {
        menu.emplace_back(shots / ("menu" + std::to_string(page) + ".png"));
        ASSERT_EQ(kFrameWidth, menu.back().width) << page;
    }
    for (int page = 1; page <= kMenuPages; ++page)
    {
        const DumpedFrame& shown = menu[size_t(page - 1)];
        SCOPED_TRACE("menu page " + std::to_string(page));
        for (int other = 1; other < page; ++other)
            EXPECT_LT(6.0, MeanDifference(shown, menu[size_t(other - 1)], kWholeFrame)) << other;
        EXPECT_LT(0.03, ShareNear(shown, kPageItem, kOutline, 30));
        if (page < kMenuPages)
        {
            EXPECT_LT(0.2, ShareNear(shown, kNextArrow, kArrowBlue, 24));
            EXPECT_LT(0.03, ShareNear(shown, kNextArrow, kOutline, 30));
        }
        if (page >= 5)
        {
            EXPECT_LT(0.02, ShareNear(shown, kHelpPicture, kOutline, 30));
            EXPECT_LT(0.2, ShareNear(shown, kHelpPicture, kWhite, 8));
        }
    }

    {
        SCOPED_TRACE("library");
        const DumpedFrame& library = menu[1];
        EXPECT_LT(0.05, ShareNear(library, kLibraryTitle, kWhite, 8));
        for (int book = 1; book <= 8; ++book)
        {
            SCOPED_TRACE("slot " + std::to_string(book));
            const uint32_t x = SlotX(book), y = SlotY(book);
            const Box frameTop = PointBox(x, y - 77, 180, 10), middle = PointBox(x - 10, y - 10, 150, 100), badge = PointBox(x + 74, y + 50, 28, 28);
            EXPECT_LT(0.1, ShareNear(library, frameTop, book == kKeptBooks + 1 ? kNextFrameOutline : kOutline, 40));
            EXPECT_EQ(book == kKeptBooks + 1, ShareNear(library, frameTop, kNextFrameRed, 12) > 0.2);
            EXPECT_EQ(book <= kKeptBooks, ShareNear(library, badge, kBadgePink, 12) > 0.2);
            if (book <= kKeptBooks)
                EXPECT_LT(0.003, ShareNear(library, middle, kOutline, 30));
            else if (book == kKeptBooks + 1)
                EXPECT_LT(0.95, ShareNear(library, middle, kLibraryWall, 4));
            else
            {
                EXPECT_LT(0.5, ShareNear(library, middle, kEmptyPlace, 10));
                EXPECT_LT(0.02, ShareNear(library, middle, kEmptyPlaceBook, 10));
            }
        }
    }

    for (size_t book = 0; book < std::size(kSampleBooks); ++book)
    {
        std::vector<DumpedFrame> pages;
        for (int page = 0; page < kSampleBooks[book].pages; ++page)
        {
            pages.emplace_back(shots / ("book" + std::to_string(book) + "-" + std::to_string(page) + ".png"));
            SCOPED_TRACE("book " + std::to_string(book) + " page " + std::to_string(page));
            ASSERT_EQ(kFrameWidth, pages.back().width);
            EXPECT_LT(0.003, ShareNear(pages.back(), kEditorPage, kOutline, 30));
            for (int other = 0; other < page; ++other)
                EXPECT_LT(3.0, MeanDifference(pages.back(), pages[size_t(other)], kEditorPage)) << other;
        }
    }

    const DumpedFrame shelf(shots / "shelf.png");
    ASSERT_EQ(kFrameWidth, shelf.width);
    bool pointing = false;
    for (const auto& shirt : kPointingShirts)
        pointing = pointing || Near(PixelAt(shelf, 304, 1108), shirt, 4);
    EXPECT_TRUE(pointing);
    EXPECT_LT(0.02, ShareNear(shelf, kCharacter, kOutline, 30));

    // Until the clip starts, the panel shows its own screen, not the shelf through it; then the
    // clip's frames move on, and the drawing's outlines grow from shot to shot.
    const Box clipScreen = {kShelfScreenLeft, kShelfScreenTop, kShelfScreenWidth, kShelfScreenHeight};
    const DumpedFrame waiting(shots / "clip-waiting.png");
    ASSERT_EQ(kFrameWidth, waiting.width);
    EXPECT_EQ(-1, ShownClipFrameNumber(waiting));
    EXPECT_LT(0.6, ShareNear(waiting, clipScreen, kIdleScreenLilac, 6));
    EXPECT_LT(0.005, ShareNear(waiting, clipScreen, kOutline, 30));
    int32_t previous = -1;
    double drawn = 0.0;
    for (int shot = 0; shot < kClipShots; ++shot)
    {
        const DumpedFrame clip(shots / ("clip" + std::to_string(shot) + ".png"));
        const int32_t number = ShownClipFrameNumber(clip);
        EXPECT_LT(previous, number) << shot;
        previous = number;
        const double outlines = ShareNear(clip, clipScreen, kOutline, 30);
        EXPECT_LT(drawn, outlines) << shot;
        drawn = outlines;
    }
    EXPECT_LT(0.01, drawn);
}
