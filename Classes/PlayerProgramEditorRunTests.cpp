// The shipped app's menu and editor on the tablet: scenes the host script opens, the editor's
// tools, palette and stamps against their rasterised art, its page sliders, and the exported book.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>
#include "Classes/PlayerRunTestsSupport.h"
#include "Classes/PlayerTestSupport.h"
#include "Tools/DataBuilder/Library/PictureFile.h"
#include "VzTestPaths.h"

namespace
{
// "load-scene" opens a scene of the built content by name or by build index: afterwards the
// editor's white page is on the screen, alike either way. A name or an index the build settings do
// not have, and a line before the first scene is in, are reported and the run goes on with the
// screen it had.
TEST(PlayerProgram, AHostScriptLoadsASceneOfTheContentByNameOrBuildIndex)
{
    const PlayerTestFolder folder;
    const auto run = [&](const std::string& name, const std::string& lines, TestProcessRun& result) {
        const std::string shot = (folder.path / (name + ".png")).string();
        const std::string script = folder.Write(name + ".txt", lines + "t=9 screenshot \"" + shot + "\"\nt=9.5 quit\n");
        result = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=1000 --host-home='" + folder.path.string() +
                                  "' --host-script='" + script + "'");
        return DumpedFrame(shot);
    };
    const uint8_t white[4] = {255, 255, 255, 255};
    TestProcessRun byName, byIndex, refused;
    const DumpedFrame named = run("name", "t=6 load-scene Editor\n", byName);
    const DumpedFrame indexed = run("index", "t=6 load-scene 4\n", byIndex);
    const DumpedFrame unchanged = run("refused", "t=1 load-scene Editor\nt=6 load-scene Nope\nt=6.2 load-scene 9\n", refused);
    for (const TestProcessRun* result : {&byName, &byIndex, &refused})
    {
        EXPECT_EQ(0, result->exitCode) << result->output;
        EXPECT_NE(std::string::npos, result->output.find("-> applicationWillTerminate()\n")) << result->output;
    }
    ASSERT_FALSE(named.pixels.empty()) << byName.output;
    EXPECT_GT(CountPixelsOf(named, white), 0u);
    EXPECT_TRUE(named.pixels == indexed.pixels);
    EXPECT_EQ("",
              MissingInOrder(refused.output,
                             {"load-scene Editor: the first scene has not loaded yet\n",
                              "Scene 'Nope' couldn't be loaded because it has not been added to the build settings",
                              "Scene with build index: 9 couldn't be loaded because it has not been added to the build settings.\n"}))
        << refused.output;
    ASSERT_FALSE(unchanged.pixels.empty()) << refused.output;
    // The menu's white is its texts alone, far less than the editor's page.
    EXPECT_LT(CountPixelsOf(unchanged, white) * 20, CountPixelsOf(named, white));
}

// Where a picture is drawn on a dumped frame: its content path, its rectangle in pixels from the
// top left, its tint (multiplied into it) and the margin of the rectangle that other pictures may
// cover.
struct DrawnPicture
{
    std::string picture;
    int32_t left, top, width, height;
    float tint[3];
    int32_t margin;
};

// The picture bilinearly resampled to the rectangle, as the GPU samples it, and tinted. Only
// pixels whose four texels are all opaque are compared, so what lies behind and the outlines drawn
// under the palette's items do not count; a pixel is off when a channel differs by more than the
// tolerance. "" when every compared pixel is within it, else the count and the first one off.
std::string CompareWithPicture(const DumpedFrame& frame, const DrawnPicture& drawn, size_t& compared)
{
    PictureImage image;
    if (!ReadPicture(core::string(VZ_CONTENT_FOLDER "/") + drawn.picture.c_str(), image))
        return drawn.picture + " cannot be read";
    const auto texel = [&](int32_t x, int32_t y) {
        x = std::clamp(x, 0, image.width - 1);
        y = std::clamp(y, 0, image.height - 1);
        // The picture's rows go from the bottom, the frame's from the top.
        return image.pixels.data() + (size_t(image.height - 1 - y) * size_t(image.width) + size_t(x)) * 4;
    };
    const int32_t tolerance = 4;
    size_t off = 0;
    std::string first;
    compared = 0;
    for (int32_t y = drawn.margin; y < drawn.height - drawn.margin; ++y)
        for (int32_t x = drawn.margin; x < drawn.width - drawn.margin; ++x)
        {
            const float u = (float(x) + 0.5f) * float(image.width) / float(drawn.width) - 0.5f;
            const float v = (float(y) + 0.5f) * float(image.height) / float(drawn.height) - 0.5f;
            const int32_t u0 = int32_t(std::floor(u)), v0 = int32_t(std::floor(v));
            const float fu = u - float(u0), fv = v - float(v0);
            const uint8_t* corners[4] = {texel(u0, v0), texel(u0 + 1, v0), texel(u0, v0 + 1), texel(u0 + 1, v0 + 1)};
            const float weights[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
            if (std::any_of(corners, corners + 4, [](const uint8_t* corner) { return corner[3] != 255; }))
                continue;
            const uint8_t* pixel = frame.pixels.data() + (size_t(drawn.top + y) * frame.width + size_t(drawn.left + x)) * 4;
            ++compared;
            for (int32_t c = 0; c < 3; ++c)
            {
                float expected = 0.0f;
                for (int32_t corner = 0; corner < 4; ++corner)
                    expected += weights[corner] * float(corners[corner][c]);
                if (std::abs(int32_t(pixel[c]) - int32_t(std::lround(expected * drawn.tint[c]))) <= tolerance)
                    continue;
                if (off++ == 0)
                    first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(pixel[0]) + "," +
                            std::to_string(pixel[1]) + "," + std::to_string(pixel[2]);
                break;
            }
        }
    return off == 0 ? "" : std::to_string(off) + " of " + std::to_string(compared) + " pixels off" + first;
}

// The frame at `shot` seconds of the shipped editor opened first on the landscape tablet (2048 x
// 1536 pixels: its 1024 x 768 layout at twice its size), the host script's lines run after it has
// opened, the run ending a tenth of a second later; the drawing demonstration, which the first
// two new books show, already seen twice.
DumpedFrame ShippedEditorOnTheTablet(const std::string& lines, double shot)
{
    const PlayerTestFolder dumps;
    EXPECT_TRUE(WriteDemonstrationSeenPreferences(dumps.path));
    const std::filesystem::path frame = dumps.path / "shot.png";
    const std::string script = dumps.Write("editor.txt",
                                           "t=3 load-scene Editor\n" + lines + "t=" + std::to_string(shot) + " screenshot \"" + frame.string() +
                                               "\"\nt=" + std::to_string(shot + 0.1) + " quit\n");
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=1000 --host-device=iPad7,5 --host-home='" +
                                                dumps.path.string() + "' --host-script='" + script + "'");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("load-scene Editor:")) << run.output;
    EXPECT_TRUE(std::filesystem::exists(frame)) << run.output;
    // Without a frame, an empty one: its size fails the checks.
    return DumpedFrame(frame);
}

// A picture of the layout drawn at its position in points from the centre, y up, and its size:
// on the tablet's frame, in pixels from the top left (every position and size of the layout lands
// on whole pixels).
DrawnPicture AtPoints(const std::string& picture, int32_t x, int32_t y, int32_t width, int32_t height, float r = 1, float g = 1, float b = 1)
{
    const auto pixels = [](int32_t points) { return points * 2; };
    return DrawnPicture{picture, 1024 + pixels(x - width / 2), 768 - pixels(y + height / 2), pixels(width), pixels(height), {r, g, b}, 0};
}

// The palette's grid from its top left, in two columns of 64-point cells 16 points apart.
DrawnPicture InPalette(const std::string& picture, int32_t cell, float r = 1, float g = 1, float b = 1)
{
    return AtPoints(picture, 384 + 80 * (cell % 2), 160 - 80 * (cell / 2), 64, 64, r, g, b);
}

// Each picture matches its rasterised art (twice the size of its points, so drawn texel for
// texel) over at least a fifth of its rectangle (the moon is a thin crescent).
void ExpectPicturesOnFrame(const DumpedFrame& frame, const std::vector<DrawnPicture>& pictures)
{
    ASSERT_EQ(2048u, frame.width);
    ASSERT_EQ(1536u, frame.height);
    for (const DrawnPicture& drawn : pictures)
    {
        size_t compared = 0;
        EXPECT_EQ("", CompareWithPicture(frame, drawn, compared)) << drawn.picture << " at (" << drawn.left << ", " << drawn.top << ")";
        EXPECT_LT(size_t(drawn.width * drawn.height / 5), compared) << drawn.picture;
    }
}

const char* const kShippedStamps[] = {"Star", "Heart", "Flower", "Sun", "Cloud", "Fish", "Tree", "House", "Cat", "Moon"};

// The shipped editor opened first on the tablet: the page, each tool's icon and the palette's
// swatches in their colours show their art; the pencil's colours fill the palette, its stamps wait
// for the stamp tool.
TEST(PlayerProgram, TheShippedEditorOnTheTabletShowsThePageToolsPaletteAndStampsAsTheirArt)
{
    const DumpedFrame frame = ShippedEditorOnTheTablet("", 3.5);
    // The page's frame overlaps its edge by a few points.
    std::vector<DrawnPicture> pictures = {AtPoints("Art/Page/Background.svg", 0, 40, 608, 456)};
    pictures[0].margin = 16;
    const char* tools[] = {"Pencil", "Brush", "Crayon", "Paint", "Stamp", "Eraser"};
    for (int32_t i = 0; i < 6; ++i)
        pictures.push_back(AtPoints("Art/Tools/" + std::string(tools[i]) + ".svg", -295 + 118 * i, -320, 76, 76));
    // The swatches in the colours of their palette items: red, orange, yellow, green, blue, black.
    const float swatches[6][3] = {{0.9f, 0.1f, 0.1f}, {1, 0.55f, 0}, {1, 0.9f, 0.1f}, {0.1f, 0.7f, 0.2f}, {0.1f, 0.3f, 0.9f}, {0.1f, 0.1f, 0.1f}};
    for (int32_t i = 0; i < 6; ++i)
        pictures.push_back(InPalette("Art/Palette/Swatch.svg", i, swatches[i][0], swatches[i][1], swatches[i][2]));
    ExpectPicturesOnFrame(frame, pictures);
}

// A tap on the stamp tool (at its place in the tool bar, in the tablet's points), once the editor's
// opening has made its pages, puts the ten stamps' pictures in the palette's grid in place of the
// colours, in the order the tool lists them.
TEST(PlayerProgram, TheStampToolOfTheShippedEditorShowsItsTenStampsInThePalette)
{
    const DumpedFrame frame = ShippedEditorOnTheTablet("t=4.5 touch-down 1 689 704\nt=4.6 touch-up 1 689 704\n", 5.5);
    std::vector<DrawnPicture> pictures;
    for (int32_t i = 0; i < 10; ++i)
        pictures.push_back(InPalette("Art/Stamps/" + std::string(kShippedStamps[i]) + ".svg", i));
    ExpectPicturesOnFrame(frame, pictures);
}

// Each tool of the shipped editor tapped in turn (at its place in the tool bar, in the tablet's
// points), its pop settled: the chosen tool shows its chosen art raised by 5 points at twice its
// size (its bottom off the screen), and covers none of the others, which show their own art at
// rest, nor the hand button or the blank previews strip left of the page.
TEST(PlayerProgram, TheChosenToolOfTheShippedEditorGrowsWithoutCoveringTheToolBarsNeighbours)
{
    const PlayerTestFolder home;
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(home.path));
    const char* tools[] = {"Pencil", "Brush", "Crayon", "Paint", "Stamp", "Eraser"};
    const auto place = [](int32_t tool) { return -295 + 118 * tool; };
    std::string lines = "t=3 load-scene Editor\n";
    for (int32_t tool = 0; tool < 6; ++tool)
    {
        const std::string x = std::to_string(512 + place(tool)), down = std::to_string(4.5 + tool), up = std::to_string(4.6 + tool);
        lines += "t=" + down + " touch-down 1 " + x + " 704\nt=" + up + " touch-up 1 " + x + " 704\nt=" + std::to_string(5.3 + tool) +
                 " screenshot \"" + (home.path / (std::string(tools[tool]) + ".png")).string() + "\"\n";
    }
    const std::string script = home.Write("tools.txt", lines + "t=11 quit\n");
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=1000 --host-device=iPad7,5 --host-home='" +
                                                home.path.string() + "' --host-script='" + script + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    for (int32_t chosen = 0; chosen < 6; ++chosen)
    {
        SCOPED_TRACE(tools[chosen]);
        const DumpedFrame frame(home.path / (std::string(tools[chosen]) + ".png"));
        ASSERT_EQ(2048u, frame.width) << run.output;
        ASSERT_EQ(1536u, frame.height) << run.output;
        std::vector<DrawnPicture> pictures = {AtPoints("Art/Demo/Hand.svg", 424, -320, 96, 96)};
        for (int32_t tool = 0; tool < 6; ++tool)
            pictures.push_back(tool == chosen ? AtPoints("Art/Tools/" + std::string(tools[tool]) + "Selected.svg", place(tool), -315, 152, 152)
                                              : AtPoints("Art/Tools/" + std::string(tools[tool]) + ".svg", place(tool), -320, 76, 76));
        // The grown tool's bottom 7 points lie below the screen.
        pictures[size_t(chosen) + 1].margin = 16;
        ExpectPicturesOnFrame(frame, pictures);
        // The previews strip: 128 x 96 points at (-424, -186), white while the book has no page before.
        size_t notWhite = 0;
        for (uint32_t y = 1044; y < 1044 + 192; ++y)
            for (uint32_t x = 48; x < 48 + 256; ++x)
            {
                const uint8_t* pixel = frame.pixels.data() + (size_t(y) * frame.width + x) * 4;
                notWhite += pixel[0] != 255 || pixel[1] != 255 || pixel[2] != 255;
            }
        EXPECT_EQ(0u, notWhite);
    }
}

// On page 1 of a new book in the shipped editor, a flick over the previous-page slider and then
// one over the next-page slider, each lifted within a frame and a tenth of a second, before its
// press has stored the page: neither turns a page nor leaves the board held. A stroke drawn next
// is on the page in the pencil's red, and the save that follows keeps the book without a fault.
TEST(PlayerProgram, SliderFlicksLiftedBeforeTheirDragBeginsTurnNoPageAndLeaveTheBoardDrawing)
{
    const PlayerTestFolder home;
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(home.path));
    const std::string shot = (home.path / "drawn.png").string();
    const std::string script = home.Write("flicks.txt",
                                          "t=3 load-scene Editor\n"
                                          "t=6 touch-down 1 220 600\nt=6.02 touch-move 1 300 600\nt=6.04 touch-move 1 400 600\n"
                                          "t=6.06 touch-up 1 400 600\n"
                                          "t=6.5 touch-down 1 520 600\nt=6.52 touch-move 1 600 600\nt=6.54 touch-move 1 700 600\n"
                                          "t=6.56 touch-up 1 700 600\n"
                                          "t=7 touch-down 1 300 300\nt=7.05 touch-move 1 400 250\nt=7.1 touch-move 1 500 300\n"
                                          "t=7.15 touch-move 1 600 250\nt=7.2 touch-up 1 600 250\n"
                                          "t=8 screenshot \"" +
                                              shot +
                                              "\"\n"
                                              "t=8.5 touch-down 1 160 54\nt=8.6 touch-up 1 160 54\nt=11 quit\n");
    const TestProcessRun run =
        RunPlayerProcess("--host=headless --host-clock=virtual --host-draw-taken-only --host-frames=100000 --host-device=iPad7,5 --host-home='" +
                         home.path.string() + "' --host-script='" + script + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const DumpedFrame drawn(shot);
    ASSERT_EQ(2048u, drawn.width) << run.output;
    const uint8_t pencilRed[4] = {230, 26, 26, 255};
    EXPECT_LT(1000u, CountPixelsOf(drawn, pencilRed));
    EXPECT_TRUE(std::filesystem::exists(home.path / "Documents" / "PictureBookSavedBookNum_0.json")) << run.output;
}

// The menu's next arrow moves to the library page, whose demonstration plays three sequences a
// second each: a next tap 2.4 s after arriving is refused, one 3.4 s after moves on to the sample
// books. Each page is known by its background colour.
TEST(PlayerProgram, TheMenuRefusesAPageChangeWhileTheLibraryPagesDemonstrationPlays)
{
    const PlayerTestFolder home;
    const std::string during = (home.path / "during.png").string(), after = (home.path / "after.png").string();
    const std::string script = home.Write("menu.txt",
                                          "t=9 touch-down 1 974 384\nt=9.1 touch-up 1 974 384\n"
                                          "t=11.4 touch-down 1 974 384\nt=11.5 touch-up 1 974 384\n"
                                          "t=12.4 screenshot \"" +
                                              during +
                                              "\"\n"
                                              "t=12.4 touch-down 1 974 384\nt=12.5 touch-up 1 974 384\n"
                                              "t=14.5 screenshot \"" +
                                              after + "\"\nt=15 quit\n");
    const TestProcessRun run =
        RunPlayerProcess("--host=headless --host-clock=virtual --host-draw-taken-only --host-frames=100000 --host-device=iPad7,5 --host-home='" +
                         home.path.string() + "' --host-script='" + script + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    const uint8_t library[3] = {158, 107, 66}, samples[3] = {114, 191, 114};
    for (const auto& [file, colour] : {std::pair{during, library}, std::pair{after, samples}})
    {
        const DumpedFrame frame(file);
        ASSERT_EQ(2048u, frame.width) << file << run.output;
        const uint8_t* pixel = frame.pixels.data() + (size_t(300) * frame.width + 1024) * 4;
        EXPECT_TRUE(std::equal(colour, colour + 3, pixel)) << file << ": " << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]);
    }
}

// On the virtual clock the app's dates are the clock's, from its fixed start at 2026-01-01 00:00
// UTC: the shipped editor's export, tapped at 5.1 s, writes a PDF created between 5 and 8 s in
// UTC, the same file byte for byte in UTC and in Tokyo (9 hours ahead), and names it by the local
// time of the export in each zone.
TEST(PlayerProgram, OnTheVirtualClockTheExportedBookIsDatedByTheClockAndTheSameInEveryZone)
{
    struct Export
    {
        std::string zone, name, bytes;
    };
    std::vector<Export> exports = {{"UTC", "", ""}, {"Asia/Tokyo", "", ""}};
    for (Export& exported : exports)
    {
        const PlayerTestFolder home;
        ASSERT_TRUE(WriteDemonstrationSeenPreferences(home.path));
        const std::string script = home.Write("export.txt", "t=3 load-scene Editor\nt=5 touch-down 1 864 54\nt=5.1 touch-up 1 864 54\nt=8 quit\n");
        const TestProcessRun run =
            RunPlayerProcess("--host=headless --host-clock=virtual --host-draw-taken-only --host-frames=100000 --host-device=iPad7,5 --host-home='" +
                                 home.path.string() + "' --host-script='" + script + "'",
                             "TZ=" + exported.zone);
        ASSERT_EQ(0, run.exitCode) << run.output;
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(home.path / "Exports", missing))
        {
            exported.name = entry.path().filename().string();
            std::ifstream in(entry.path(), std::ios::binary);
            exported.bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        ASSERT_FALSE(exported.bytes.empty()) << exported.zone << run.output;
    }
    EXPECT_TRUE(exports[0].bytes == exports[1].bytes);
    const size_t date = exports[0].bytes.find("/CreationDate (D:");
    ASSERT_NE(std::string::npos, date);
    const std::string created = exports[0].bytes.substr(date + 17, 15);
    EXPECT_EQ("202601010000", created.substr(0, 12)) << created;
    EXPECT_GE(created.substr(12), "05Z") << created;
    EXPECT_LE(created.substr(12), "08Z") << created;
    // "PictureBook_20260101_HHMMSS.pdf": the same minutes and seconds, the hour 0 in UTC and 9 in Tokyo.
    ASSERT_EQ(31u, exports[0].name.size()) << exports[0].name;
    ASSERT_EQ(31u, exports[1].name.size()) << exports[1].name;
    EXPECT_EQ("PictureBook_20260101_00", exports[0].name.substr(0, 23));
    EXPECT_EQ("PictureBook_20260101_09", exports[1].name.substr(0, 23));
    EXPECT_EQ(exports[0].name.substr(23), exports[1].name.substr(23));
}
}
