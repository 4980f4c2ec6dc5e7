// The app in the player program: the screens of the shipped app on the tablet: the editor, the
// splash, the shelf, the menu, the library, the grown-ups' page, the clip player and the whole
// start-up flow; on fixture content of their own, laid over a copy of Content/ so that the
// content's shaders come along. The test behaviours print one line per check ("app-check NAME ok"
// or "app-check NAME failed: WHY"), which the tests read from the run's output.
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
#include "app/tests/AppRunSharedSupport.h"
#include "app/tests/AppRunSupport.h"
#include "VzTestPaths.h"

using namespace appruntests;

// The page editor screen: swatch i takes colour i (five colours for three swatches paint the three
// and warn); the play toggle never plays one page and closes open options first; close with the
// options open closes them and stops the playback; a confirmed hand-over shows its page; a second
// save is ignored even after the first has ended; the saved book's playback ends in the way back,
// which captures the screen, shows the last snapshot and shrinks the capture into the director's
// point while the shelf scene loads.
TEST(AppScreens, TheEditorScreenPaintsItsPaletteSavesOnceAndGoesBackIntoTheShelf)
{
    const AppFixtureBundle bundle("EditorScreen");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle, "t=20 quit\n", 1000);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note editor screen done\n")) << run.output;
    ExpectPassed(Checks(run.output),
                 {"SwatchesTakeThePaletteColoursInChildOrder",
                  "MoreColoursThanSwatchesPaintEverySwatch",
                  "ThePlayToggleWithOnePageNeverPlays",
                  "CloseWithTheOptionsOpenClosesThemAndStopsPlayback",
                  "AConfirmedHandOverShowsItsPageAndClosesThePanels",
                  "ASecondSaveIsIgnoredEvenAfterTheFirstEnded",
                  "BackShrinksTheScreenIntoTheShelf"},
                 run.output);
    EXPECT_NE(std::string::npos, run.output.find("There are more palette colours than swatches; colours left without a swatch: 2\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
}

// On the notched phone profile the screen is 1125 x 2436 pixels with the safe area
// (0, 102, 1125, 2202): the canvas manager of a scene anchors its fitting canvas to
// (0, 0.0419)-(1, 0.9458) and only places the one that does not fit, at its canvas's order 5
// plus 2 (canvases of their own order), leaving the inactive one alone; the camera manager
// gives the main camera the safe area.
TEST(AppScreens, SafeAreaFittersFollowTheHostDevicesScreen)
{
    const AppFixtureBundle bundle("SafeArea");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle, "t=6 quit\n", 600, "", "--host-device=iPhone10,3");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note screen 1125 x 2436 safe (0, 102, 1125, 2202)\n")) << run.output;
    ASSERT_NE(std::string::npos, run.output.find("app-note safe area done\n")) << run.output;
    ExpectPassed(Checks(run.output), {"CanvasesFitTheDevicesSafeArea", "CamerasTakeTheDevicesSafeArea"}, run.output);
}

TEST(AppScreens, TheBookScreenOpensTakesSwipeHintsAndTurnsPagesByDragging)
{
    const std::string screen = "mkdir Scenes && cp '" VZ_PLAYER_FIXTURES "/Books/Scenes/Books.json' Scenes/BookScreen.json && "
                               "sed -i -e '/\"id\": \"Probe/d' -e '/\"id\": \"Books.Controller\"/d' Scenes/BookScreen.json && "
                               "sed -i '/\"objects\": \\[/r ScreenObjects.txt' Scenes/BookScreen.json && rm ScreenObjects.txt";
    const AppFixtureBundle bundle("BookScreen", screen);
    ASSERT_TRUE(bundle.built);
    std::string script;
    const auto swipe = [&script](double at, int fingers, int y0, int y1) { script += VerticalSwipe(at, fingers, y0, y1); };
    swipe(5.0, 1, 200, 500);
    swipe(6.0, 3, 200, 500);
    swipe(7.0, 2, 500, 200);
    swipe(8.0, 2, 200, 320);
    swipe(9.0, 2, 200, 500);
    swipe(10.0, 2, 200, 500);
    script += "t=30 key escape\nt=36 quit\n";
    const TestProcessRun run = RunApp(bundle, script, 1300, "LD_PRELOAD='" VZ_ANIMATOR_ROWS "'", "--host-device=iPhone10,3");
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_NE(std::string::npos, run.output.find("app-note book screen done\n")) << run.output;
    ExpectPassed(Checks(run.output),
                 {"TheOpeningSlidesBothObjectsForASecondWithTheOvershootingEase",
                  "TheRevealAndTheSafeAreaComeAQuarterSecondAfterTheSlide",
                  "TheObjectListHolderKeepsItsSceneList",
                  "SwipesOn1024By768NeedFourTenthsOfTheWidthOrHeight",
                  "ARandomHintShowsOneHintAndEnablesTheSwipe",
                  "OneOrThreeFingersAWrongWayOrAShortSwipeKeepTheHint",
                  "ATwoFingerSwipeFarEnoughDownHidesTheHint",
                  "AfterASuccessNothingCountsUntilTheNextHint",
                  "StoppingTheHintsClosesThemAndHidesThemAQuarterSecondLater",
                  "TheSlidersTakeTheirStatesFromTheirNames",
                  "TheDragStoresAFreshCaptureOfThePageNotTheStoresLastPicture",
                  "ADragHoldsTheBoardAndShowsThePagePair",
                  "AReleaseBelowAQuarterFallsBack",
                  "AReleaseAtAQuarterTurnsThePage",
                  "OnPageOneThePreviousSliderOnlyStoresAndCarries",
                  "TheNextSliderOnTheLastPageAddsAPage",
                  "NoTurnPastThePageLimit",
                  "GoToPageClampsNumbersAndIgnoresOtherTexts",
                  "GoToPageAndHideShowsThePageAndHidesThePanel",
                  "EscapeGoesBack"},
                 run.output);
    EXPECT_NE(std::string::npos, run.output.find("app-note screen 1125 x 2436\n")) << run.output;
    // The kit is set up with recycling off and safe mode on, its settings logged (level 2).
    EXPECT_NE(std::string::npos, run.output.find("Tween kit: recycling off, safe mode on\n")) << run.output;
    std::istringstream hints(run.output.substr(run.output.find("app-note hint animators ") + std::strlen("app-note hint animators ")));
    for (int i = 0; i < 4; ++i)
    {
        std::string hint;
        hints >> hint;
        EXPECT_EQ(std::vector<std::string>{"bool Close true"}, Rows(run.output, "animator-row", hint)) << i << run.output;
    }
    // The next slider's page animator: frozen at each press, posed while dragged, the backward
    // state from 1 - 0.24 at the fall-back, running again at each release; the previous slider's
    // is never touched.
    const std::string forward = NoteWord(run.output, "drag animators", "forward"), backward = NoteWord(run.output, "drag animators", "backward");
    EXPECT_EQ((std::vector<std::string>{"speed 0.0001",
                                        "play " + forward + " 0 0.6",
                                        "play " + forward + " 0 0.24",
                                        "play " + backward + " 0 0.76",
                                        "speed 1",
                                        "speed 0.0001",
                                        "play " + forward + " 0 0.25",
                                        "speed 1",
                                        "speed 0.0001",
                                        "play " + forward + " 0 0.9",
                                        "speed 1"}),
              Rows(run.output, "animator-row", NoteWord(run.output, "drag animators", "next")))
        << run.output;
    EXPECT_TRUE(Rows(run.output, "animator-row", NoteWord(run.output, "drag animators", "previous")).empty()) << run.output;
}

// The shipped start-up scene, then the shipped editor (with the shelf its way back opens), on the
// tablet, the frames it checks taken, the drawing demonstration already seen twice: a finger draws a red
// stroke on page 1, taps next (a blank page 2), then previous (page 1's picture again); under the
// stamp tool with the star chosen, taps put stars on the page, each the star's picture turned by
// its tilt; the export button writes a PDF on the shipped sheet background; the save button
// writes book 0 with both pages and its saved flag, and the book's playback leads into the shelf.
TEST(AppScreens, TheShippedEditorDrawsTurnsStampsExportsAndSavesThroughItsButtons)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
    ASSERT_TRUE(bundle.built);
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));

    // The editor opens once the start-up scene has (after the 2 s splash); the stroke's line is
    // in points from the top left.
    const std::vector<std::pair<int, int>> line = {{280, 300}, {360, 320}, {440, 345}, {520, 360}, {600, 370}, {680, 380}};
    std::string script = "t=3 load-scene Editor\n";
    for (size_t i = 0; i < line.size(); ++i)
        script += "t=" + std::to_string(4.5 + 0.05 * double(i)) + (i == 0 ? " touch-down" : " touch-move") + " 1 " + std::to_string(line[i].first) +
                  " " + std::to_string(line[i].second) + "\n";
    script += "t=4.8 touch-up 1 680 380\n";
    script += TapAt(5.4, 624, 54) + TapAt(6.8, 400, 54);
    // The stamp tool, the star (the first palette cell), then six taps on the page, in two rows
    // clear of the stroke.
    script += TapAt(8.2, 689, 704) + TapAt(8.6, 896, 224);
    const int taps[6][2] = {{310, 230}, {510, 230}, {710, 230}, {310, 450}, {510, 450}, {710, 450}};
    for (int k = 0; k < 6; ++k)
        script += TapAt(9.0 + 0.25 * k, taps[k][0], taps[k][1]);
    // Export, then save.
    script += TapAt(11.0, 864, 54) + TapAt(15.5, 160, 54) + "t=20 quit\n";
    // The frames checked: the stroke, the blank page 2, page 1 again, the stamps, the shelf.
    const std::filesystem::path shots = bundle.path / "shots";
    const std::pair<double, const char*> shown[] = {{5.2, "stroke"}, {6.6, "blank"}, {8.0, "picture"}, {10.8, "stamps"}, {19.5, "shelf"}};
    for (const auto& [time, name] : shown)
        script += ShotAt(time, shots, name);

    const TestProcessRun run = RunApp(bundle, script, 3000, "", "--host-device=iPad7,5");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    for (const auto& [time, name] : shown)
        ASSERT_TRUE(std::filesystem::exists(shots / (std::string(name) + ".png"))) << name << "\n" << run.output;
    const auto frameAt = [&](const char* name) { return DumpedFrame(shots / (std::string(name) + ".png")); };

    // The stroke, page 2 blank, page 1's picture back.
    const StrokeRed stroke = RedOfTheStroke(frameAt("stroke"), line, 16.0);
    EXPECT_LT(2000u, stroke.onPage);
    EXPECT_GT(stroke.onPage / 50, stroke.astray);
    const DumpedFrame blank = frameAt("blank");
    EXPECT_EQ(0u, RedOfTheStroke(blank, line, 16.0).onPage);
    EXPECT_LT(0.95, WhiteShareOfThePage(blank));
    const StrokeRed picture = RedOfTheStroke(frameAt("picture"), line, 16.0);
    EXPECT_LT(stroke.onPage * 8 / 10, picture.onPage);
    EXPECT_GT(picture.onPage / 50, picture.astray);
    // The page number draws in the built-in font: "1", "2", then "1" again.
    // The previews strip left of the page, below the brush sizes, shows page 1 whole beside page 2.
    EXPECT_LT(0.9, MatchedShare(blank, kStripLeft, kStripTop, kStripWidth, kStripHeight, PageOf(frameAt("stroke"))));
    const std::vector<bool> one = PageNumberInk(frameAt("stroke")), two = PageNumberInk(blank);
    EXPECT_LT(300, std::count(one.begin(), one.end(), true));
    EXPECT_LT(300, std::count(two.begin(), two.end(), true));
    EXPECT_NE(one, two);
    EXPECT_EQ(one, PageNumberInk(frameAt("picture")));

    // Each star at its tap matches the star's picture at one tilt from -15 to 14 degrees, all at
    // the one size the first star fits best; the most tilted one clearly less so upright.
    const PictureImage star = ShippedPicture("Stamps/Star.svg");
    ASSERT_EQ(256, star.width);
    const DumpedFrame stamped = frameAt("stamps");
    const auto placed = [&taps](int k, int angle) { return PlacedStamp{float(taps[k][0] * 2), float(1536 - taps[k][1] * 2), angle}; };
    // The tilt that fits the stamp best at the size, and the share it misses.
    const auto bestTilt = [&](int k, float scale, double& missed) {
        int best = 0;
        missed = 2.0;
        for (int angle = -15; angle < 15; ++angle)
        {
            const double share = MissedShare(stamped, star, placed(k, angle), scale, angle);
            if (share < missed)
            {
                missed = share;
                best = angle;
            }
        }
        return best;
    };
    float scale = 0.0f;
    double fit = 2.0;
    for (float candidate = 0.5f; candidate <= 2.0f; candidate += 0.01f)
    {
        double missed = 0.0;
        bestTilt(0, candidate, missed);
        if (missed < fit)
        {
            fit = missed;
            scale = candidate;
        }
    }
    int mostTilted = 0, mostTiltedStamp = 0;
    for (int k = 0; k < 6; ++k)
    {
        double missed = 0.0;
        const int tilt = bestTilt(k, scale, missed);
        EXPECT_GT(0.02, missed) << "the stamp at " << taps[k][0] << ", " << taps[k][1] << " scaled " << scale;
        if (std::abs(tilt) > std::abs(mostTilted))
        {
            mostTilted = tilt;
            mostTiltedStamp = k;
        }
    }
    ASSERT_LE(3, std::abs(mostTilted));
    EXPECT_LT(MissedShare(stamped, star, placed(mostTiltedStamp, mostTilted), scale, mostTilted) + 0.01,
              MissedShare(stamped, star, placed(mostTiltedStamp, 0), scale, 0));

    // The export on the shipped sheet.
    std::vector<std::filesystem::path> pdfs;
    for (const auto& entry : std::filesystem::directory_iterator(bundle.path / "Documents" / "PdfBooks", std::filesystem::directory_options{}))
        if (entry.path().extension() == ".pdf")
            pdfs.push_back(entry.path());
    ASSERT_EQ(1u, pdfs.size()) << run.output;
    EXPECT_EQ(0, std::system(("qpdf --check '" + pdfs[0].string() + "' > /dev/null 2>&1").c_str()));
    ExpectTheShippedSheetBelowTheFirstRow(pdfs[0].string());
    // Page 1's picture, white about its strokes on the sheet's cream, keeps the page's shape in the
    // first cell (the sheet's 60-pixel margin and 40-pixel spacing around cells of 515 x 494).
    const RenderedPage sheetPage = RenderPdfPage(pdfs[0].string(), 1);
    const SheetMargins margins = MarginsAroundTheSheet(sheetPage);
    static const int kPictureWhite[3] = {255, 255, 255};
    const double sheetScale = 700.0 / 1684.0;
    int low[2] = {sheetPage.width, sheetPage.height}, high[2] = {-1, -1};
    for (int y = margins.top + int(60 * sheetScale) + 1; y < margins.top + int((60 + 494) * sheetScale); ++y)
        for (int x = margins.left + int(60 * sheetScale) + 1; x < margins.left + int((60 + 515) * sheetScale); ++x)
            if (sheetPage.Near(x, y, kPictureWhite, 5))
            {
                low[0] = std::min(low[0], x), low[1] = std::min(low[1], y);
                high[0] = std::max(high[0], x), high[1] = std::max(high[1], y);
            }
    ASSERT_LT(50, high[0] - low[0]);
    ASSERT_LT(50, high[1] - low[1]);
    EXPECT_NEAR(4.0 / 3.0, double(high[0] - low[0] + 1) / double(high[1] - low[1] + 1), 0.05);

    // Book 0 of two pages and its flag; the shelf opened.
    std::ifstream book(bundle.path / "Documents" / "PictureBookSavedBookNum_0.json");
    const std::string bookText{std::istreambuf_iterator<char>(book), {}};
    rapidjson::Document record;
    ASSERT_FALSE(record.Parse(bookText.c_str()).HasParseError()) << run.output;
    ASSERT_TRUE(record.IsObject() && record.HasMember("pageCount") && record["pageCount"].IsInt()) << bookText.substr(0, 200);
    EXPECT_EQ(2, record["pageCount"].GetInt());
    std::ifstream preferences(bundle.path / "Library" / "Preferences" / "com.vuzad.picturebook.plist");
    std::string stored{std::istreambuf_iterator<char>(preferences), {}};
    stored.erase(std::remove_if(stored.begin(), stored.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }), stored.end());
    EXPECT_NE(std::string::npos, stored.find("<key>PictureBookSavedBookNum_0_Saved</key><integer>1</integer>")) << stored;
    // The editor's white page is gone: the shelf is on.
    EXPECT_EQ(ShelfFrame::kShelf, ClassifyShelfFrame(frameAt("shelf")));
}

// The shipped start-up, editor and shelf scenes on the tablet, the drawing demonstration already
// seen twice. A new book left by back with nothing drawn is not kept. A second new book, opened
// from the shelf: red on page 1, blue on page 2, the previous-page slider dragged back to page 1,
// which then shows alone, as after a button turn (no blue, the red where it was drawn), and is
// drawn on in green; the hand button's demonstration plays on a blank page and gives both strokes
// back when it ends; the back key stops it when pressed again, gives the pages back and keeps the
// book (book 0, the only one), whose page 1 holds the red and the green and no trace of page 2,
// and whose page 2 the blue, and leads into the shelf.
TEST(AppScreens, TheShippedEditorKeepsDrawingsThroughADragTurnTheHandButtonAndBack)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
    ASSERT_TRUE(bundle.built);
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));
    const std::filesystem::path shots = bundle.path / "shots";
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    const std::vector<std::pair<int, int>> blue = {{300, 300}, {400, 305}, {500, 312}, {600, 320}};
    const std::vector<std::pair<int, int>> green = {{300, 430}, {400, 435}, {500, 440}, {600, 445}};
    // Back at once, then the shelf's new-book button; red, the next page, the blue swatch and
    // its stroke, the drag of the previous-page slider under the page, the green swatch and its
    // stroke, the hand button; the hand button again, and the back key while its demonstration
    // runs.
    std::string script = "t=3 load-scene Editor\n" + TapAt(4.5, 48, 54) + ShotAt(7.8, shots, "shelf") + TapAt(8.0, 112, 270);
    script += StrokeAt(12.0, red) + TapAt(12.8, 624, 54) + TapAt(13.8, 896, 384) + StrokeAt(14.2, blue);
    script += "t=15.2 touch-down 1 220 600\n";
    for (int step = 1; step <= 5; ++step)
        script += "t=" + std::to_string(15.2 + 0.15 * step) + " touch-move 1 " + std::to_string(220 + 56 * step) + " 600\n";
    script += "t=16.1 touch-up 1 500 600\n" + ShotAt(18.0, shots, "dragged") + TapAt(18.3, 976, 304) + StrokeAt(18.7, green) +
              ShotAt(19.6, shots, "drawn") + TapAt(20.0, 936, 704) + ShotAt(28.0, shots, "after-hand") + TapAt(28.5, 936, 704) +
              ShotAt(30.5, shots, "hand-again") + "t=31 key escape\n" + ShotAt(37.0, shots, "left") + "t=38 quit\n";
    const TestProcessRun run = RunApp(bundle, script, 2400, "", "--host-device=iPad7,5 --host-draw-taken-only");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;

    EXPECT_EQ(ShelfFrame::kShelf, ClassifyShelfFrame(DumpedFrame(shots / "shelf.png")));
    // Page 1 after the drag: the red along its line, no blue.
    const DumpedFrame dragged(shots / "dragged.png");
    const StrokeRed turned = RedOfTheStroke(dragged, red, 16.0);
    EXPECT_LT(400u, turned.onPage);
    EXPECT_GT(turned.onPage / 50, turned.astray);
    EXPECT_EQ(0u, PageColour(dragged, kStrokeBlue));
    // Drawn on, and after the hand's demonstration: the red and the green, no blue.
    const DumpedFrame drawn(shots / "drawn.png"), afterHand(shots / "after-hand.png");
    const size_t greenDrawn = PageColour(drawn, kStrokeGreen);
    EXPECT_LT(400u, greenDrawn);
    EXPECT_LT(greenDrawn * 9 / 10, PageColour(afterHand, kStrokeGreen));
    const StrokeRed kept = RedOfTheStroke(afterHand, red, 16.0);
    EXPECT_LT(turned.onPage * 9 / 10, kept.onPage);
    EXPECT_GT(kept.onPage / 50, kept.astray);
    EXPECT_EQ(0u, PageColour(afterHand, kStrokeBlue));
    // The demonstration draws on a blank page of its own.
    EXPECT_EQ(0u, PageColour(DumpedFrame(shots / "hand-again.png"), kStrokeGreen));

    // Book 0 alone, of two pages, and the shelf.
    std::vector<std::string> books;
    for (const auto& entry : std::filesystem::directory_iterator(bundle.path / "Documents"))
        if (entry.path().filename().string().rfind("PictureBookSavedBookNum_", 0) == 0)
            books.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"PictureBookSavedBookNum_0.json"}, books) << run.output;
    const std::filesystem::path book = bundle.path / "Documents" / "PictureBookSavedBookNum_0.json";
    const DumpedFrame first = SavedPagePicture(book, 0, bundle.path / "pages"), second = SavedPagePicture(book, 1, bundle.path / "pages");
    ASSERT_LT(0u, first.width) << run.output;
    ASSERT_LT(0u, second.width) << run.output;
    EXPECT_LT(400u, PageColour(first, kStrokeRed));
    EXPECT_LT(greenDrawn * 9 / 10, PageColour(first, kStrokeGreen));
    EXPECT_EQ(0u, PageColour(first, kStrokeBlue));
    EXPECT_LT(400u, PageColour(second, kStrokeBlue));
    EXPECT_EQ(ShelfFrame::kShelf, ClassifyShelfFrame(DumpedFrame(shots / "left.png")));
}

// The shipped start-up and editor scenes on the tablet, the data folder holding what a killed
// save leaves (the temporary file of a book), another file and a book record, and in place of the
// temporary files of book 0 and of the export's backup folders, so that both writes fail: start-up
// removes the book's temporary file alone; a red stroke, then the save button: the notice shows
// that the book could not be saved, closes again, and the stroke is still on the page; the export
// button: the notice again. No book is written.
TEST(AppScreens, TheShippedEditorShowsTheNoticeWhenABookOrPdfCannotBeWritten)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
    ASSERT_TRUE(bundle.built);
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));
    const std::filesystem::path documents = bundle.path / "Documents", shots = bundle.path / "shots";
    std::filesystem::create_directories(documents / "PictureBookSavedBookNum_0.json.tmp");
    std::filesystem::create_directories(documents / "PdfExportBackup.json.tmp");
    std::ofstream(documents / "PictureBookSavedBookNum_5.json.tmp") << std::string(4096, '{');
    std::ofstream(documents / "PictureBookSavedBookNum_5.json") << "{}";
    std::ofstream(documents / "Notes.json.tmp") << "kept";
    const std::vector<std::pair<int, int>> red = {{260, 160}, {380, 165}, {500, 168}, {620, 170}};
    const std::string script = "t=3 load-scene Editor\n" + StrokeAt(4.5, red) + ShotAt(5.2, shots, "drawn") + TapAt(5.4, 160, 54) +
                               ShotAt(7.0, shots, "save-failed") + ShotAt(10.0, shots, "closed") + TapAt(10.5, 864, 54) +
                               ShotAt(12.0, shots, "export-failed") + "t=14 quit\n";
    const TestProcessRun run = RunApp(bundle, script, 1200, "", "--host-device=iPad7,5 --host-draw-taken-only");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("The book could not be written: ")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("The PDF export failed: ")) << run.output;

    EXPECT_FALSE(std::filesystem::exists(documents / "PictureBookSavedBookNum_5.json.tmp"));
    EXPECT_TRUE(std::filesystem::exists(documents / "PictureBookSavedBookNum_5.json"));
    EXPECT_TRUE(std::filesystem::exists(documents / "Notes.json.tmp"));
    EXPECT_FALSE(std::filesystem::exists(documents / "PictureBookSavedBookNum_0.json"));

    // The notice's box: the page's white before the save and once the notice has closed; the
    // notice's panel with the dark ink of its text while it shows.
    const auto white = NoticeBoxWhite;
    const auto ink = NoticeBoxInk;
    const DumpedFrame drawn(shots / "drawn.png"), saveFailed(shots / "save-failed.png"), closed(shots / "closed.png"),
        exportFailed(shots / "export-failed.png");
    EXPECT_LT(0.9, white(drawn));
    EXPECT_EQ(0u, ink(drawn));
    for (const DumpedFrame* notice : {&saveFailed, &exportFailed})
    {
        EXPECT_GT(0.5, white(*notice));
        EXPECT_LT(500u, ink(*notice));
    }
    EXPECT_LT(0.9, white(closed));
    const StrokeRed before = RedOfTheStroke(drawn, red, 16.0), after = RedOfTheStroke(closed, red, 16.0);
    EXPECT_LT(400u, before.onPage);
    EXPECT_LT(before.onPage * 9 / 10, after.onPage);
    EXPECT_GT(after.onPage / 50, after.astray);
}

namespace
{
// What a frame of the shipped splash run shows, told by a few pixels: the logo's dark rim
// inside its square (and the clear colour just outside it), the full picture's yellows
// everywhere, or the blue of the menu's first page.
enum class SplashFrame
{
    kLogo,
    kPicture,
    kMenu,
    kOther
};

SplashFrame ClassifySplashFrame(const DumpedFrame& frame)
{
    static const int kClear[3] = {0x31, 0x4D, 0x79};
    static const int kRim[3] = {0x4B, 0x4E, 0x6D};
    if (frame.width != 2048 || frame.height != 1536)
        return SplashFrame::kOther;
    // The logo's square is (563.2, 307.2) to (1484.8, 1228.8); its hexagon's rim reaches 22 of
    // the picture's 256 units in from the left and right and 6 from the top and bottom.
    const bool rim = PixelNear(frame, 1024, 340, kRim) && PixelNear(frame, 1024, 1196, kRim) && PixelNear(frame, 652, 768, kRim) &&
                     PixelNear(frame, 1396, 768, kRim);
    const bool clearAround = PixelNear(frame, 1024, 316, kClear) && PixelNear(frame, 1024, 1220, kClear) && PixelNear(frame, 632, 768, kClear) &&
                             PixelNear(frame, 1416, 768, kClear) && PixelNear(frame, 40, 40, kClear);
    if (rim && clearAround)
        return SplashFrame::kLogo;
    // The picture's two yellows, its background and its rays, are both within 25 of this one.
    static const int kYellow[3] = {0xFF, 0xEE, 0xAF};
    if (PixelNear(frame, 40, 760, kYellow, 25) && PixelNear(frame, 2008, 760, kYellow, 25) && PixelNear(frame, 1024, 60, kYellow, 25) &&
        PixelNear(frame, 1024, 768, kYellow, 25))
        return SplashFrame::kPicture;
    static const int kMenuBlue[3] = {76, 158, 229};
    if (PixelNear(frame, 40, 40, kMenuBlue, 6) && PixelNear(frame, 1024, 340, kMenuBlue, 6) && PixelNear(frame, 40, 760, kMenuBlue, 6))
        return SplashFrame::kMenu;
    return SplashFrame::kOther;
}
} // namespace

// The shipped start-up, splash and menu scenes with the shipped player settings on the tablet,
// every tenth frame taken and every frame where the screen changes: after the start-up scene the
// splash shows its logo in the square of 921.6
// pixels at (563.2, 307.2) for two seconds, the full picture for one, then the menu comes.
TEST(AppScreens, TheShippedSplashShowsTheLogoThenThePictureThenTheMenu)
{
    const std::string shippedScenes =
        "mkdir Scenes && cp '" VZ_CONTENT_FOLDER "/Scenes/Boot.json' '" VZ_CONTENT_FOLDER "/Scenes/Splash.json' '" VZ_CONTENT_FOLDER
        "/Scenes/Menu.json' Scenes/ && sed -i '/\"objects\": \\[/r ProbeObjects.txt' Scenes/Splash.json && rm ProbeObjects.txt";
    const AppFixtureBundle bundle("ShippedSplash", shippedScenes, {true, true});
    ASSERT_TRUE(bundle.built);
    // Every tenth frame to the quit (present 539), and every frame round the logo's coming
    // (present 181), the picture's (302) and the menu's with its loading overlay (363 to 375).
    const std::filesystem::path frames = bundle.path / "frames";
    const TestProcessRun run = RunApp(
        bundle, "t=10 quit\n" + FrameShotLines(frames, {{2, 1200, 10}, {170, 195}, {290, 315}, {350, 390}}), 1200, "", "--host-device=iPad7,5");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    ExpectPassed(Checks(run.output), {"TheSplashLogoIsASquareOfThreeFifthsOfTheHeight"}, run.output);
    const auto after = [&](const std::string& note) {
        const size_t at = run.output.find("app-note " + note + " after ");
        return at != std::string::npos ? std::atof(run.output.c_str() + at + note.size() + 16) : -1.0;
    };
    // The waits end on the first frame at or past their time.
    const double picture = after("splash picture"), menu = after("splash then Menu");
    EXPECT_GE(picture, 2.0) << run.output;
    EXPECT_LT(picture, 2.0 + 1.5 / kTabletFramesPerSecond) << run.output;
    EXPECT_GE(menu, 3.0) << run.output;
    EXPECT_LT(menu, 3.0 + 3.5 / kTabletFramesPerSecond) << run.output;

    // The frames in runs of what they show: the logo, then the picture, each as long as its
    // wait, then the menu's first page. A run's first present is exact when the frame before it
    // was taken too.
    struct ShownRun
    {
        SplashFrame shown;
        int64_t first, last;
        bool exactStart;
    };
    std::vector<ShownRun> runs;
    int64_t previous = -1;
    for (const std::string& name : DumpedFrameNames(frames))
    {
        const SplashFrame shown = ClassifySplashFrame(DumpedFrame(frames / name));
        const int64_t present = FrameNumber(name);
        if (runs.empty() || runs.back().shown != shown)
            runs.push_back({shown, present, present, previous == present - 1});
        runs.back().last = present;
        previous = present;
    }
    // A run's frame count, when both its ends are exact.
    const auto frameCount = [&runs](std::vector<ShownRun>::const_iterator shown) {
        return shown->exactStart && shown + 1 != runs.cend() && (shown + 1)->exactStart ? shown->last - shown->first + 1 : -1;
    };
    const auto logo = std::find_if(runs.cbegin(), runs.cend(), [](const auto& r) { return r.shown == SplashFrame::kLogo; });
    ASSERT_NE(runs.cend(), logo) << run.output;
    ASSERT_GE(std::distance(logo, runs.cend()), 3) << run.output;
    EXPECT_NEAR(2.0 * kTabletFramesPerSecond, double(frameCount(logo)), 2.0) << logo->first;
    EXPECT_EQ(SplashFrame::kPicture, logo[1].shown);
    EXPECT_NEAR(1.0 * kTabletFramesPerSecond, double(frameCount(logo + 1)), 2.0) << logo[1].first;
    EXPECT_EQ(SplashFrame::kMenu, logo[2].shown);
    // The menu's first sequence shows the loading overlay for a moment; the menu stays to the end.
    EXPECT_EQ(SplashFrame::kMenu, runs.back().shown);
    EXPECT_LE(std::distance(logo, runs.cend()), 5);
    for (auto shown = logo + 2; shown != runs.cend(); ++shown)
        EXPECT_TRUE(shown->shown == SplashFrame::kMenu || (shown->shown == SplashFrame::kOther && frameCount(shown) >= 0 && frameCount(shown) < 15))
            << int(shown->shown) << " from " << shown->first;
}

// The full visit's session script up to its first checkpoint, run as the session runner runs it
// (the tablet, only the taken frames drawn): that checkpoint shows the splash logo.
TEST(AppScreens, TheSessionsFirstCheckpointShowsTheSplashLogo)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Splash", "Menu"}));
    ASSERT_TRUE(bundle.built);
    std::ifstream session(VZ_SESSIONS_FOLDER "/FullVisit.hostscript");
    ASSERT_TRUE(session.good());
    const std::filesystem::path shot = bundle.path / "first-checkpoint.png";
    std::string script;
    double at = -1.0;
    for (std::string line; at < 0.0 && std::getline(session, line);)
    {
        const size_t kind = line.find(" screenshot ");
        if (line.rfind("t=", 0) != 0 || kind == std::string::npos)
        {
            script += line + "\n";
            continue;
        }
        at = std::atof(line.c_str() + 2);
        script += line.substr(0, kind) + " screenshot \"" + shot.string() + "\"\n";
    }
    ASSERT_LT(0.0, at);
    script += "t=" + std::to_string(at + 0.5) + " quit\n";
    const TestProcessRun run = RunApp(bundle, script, 1200, "", "--host-device=iPad7,5 --host-draw-taken-only");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(SplashFrame::kLogo, ClassifySplashFrame(DumpedFrame(shot))) << "the checkpoint at " << at << " s";
}

namespace
{
// The pixels of two tablet frames outside the page's area (608 x 456 points about (0, 40) from the
// centre) that differ by more than 48 in a channel.
size_t ChangedOutsideThePage(const DumpedFrame& before, const DumpedFrame& after)
{
    if (before.width != 2048 || before.height != 1536 || after.width != 2048 || after.height != 1536)
        return size_t(-1);
    size_t changed = 0;
    for (uint32_t y = 0; y < 1536; ++y)
        for (uint32_t x = 0; x < 2048; ++x)
        {
            if (x >= 416 && x < 1632 && y >= 232 && y < 1144)
                continue;
            const uint8_t* a = before.pixels.data() + (size_t(y) * 2048 + x) * 4;
            const uint8_t* b = after.pixels.data() + (size_t(y) * 2048 + x) * 4;
            changed += std::abs(int(a[0]) - int(b[0])) > 48 || std::abs(int(a[1]) - int(b[1])) > 48 || std::abs(int(a[2]) - int(b[2])) > 48 ? 1 : 0;
        }
    return changed;
}

// The share of a grid over the frame that is black (no channel above 16).
double BlackShare(const DumpedFrame& frame)
{
    size_t black = 0, all = 0;
    for (uint32_t y = 8; y < frame.height; y += 16)
        for (uint32_t x = 8; x < frame.width; x += 16)
        {
            const uint8_t* pixel = frame.pixels.data() + (size_t(y) * frame.width + x) * 4;
            ++all;
            black += pixel[0] <= 16 && pixel[1] <= 16 && pixel[2] <= 16 ? 1 : 0;
        }
    return all == 0 ? 1.0 : double(black) / double(all);
}

} // namespace

// The shipped shelf and editor on the tablet, the drawing demonstration already seen: a new book
// from the shelf; a red stroke runs from the page over its frame and the palette down to the tool
// bar, and nothing but the page shows it; a stroke whose touch is cancelled goes; the save keeps
// the child's picture on the page in every frame until the shelf, none of them black; back on the
// shelf its framed last picture is the page as it was drawn.
TEST(AppScreens, TheShippedEditorShowsThePageAsItKeepsItThroughASaveIntoTheShelf)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Shelf", "Editor"}));
    ASSERT_TRUE(bundle.built);
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));
    const std::filesystem::path shots = bundle.path / "shots";
    const auto shotAt = [&shots](double time, const std::string& name) {
        return "t=" + std::to_string(time) + " screenshot \"" + (shots / name).string() + "\"\n";
    };
    // The pencil, red, the medium size.
    std::string script = "t=3 load-scene Shelf\n" + TapAt(5.5, 112, 270) + TapAt(9.0, 217, 704) + TapAt(9.4, 896, 224) + TapAt(9.8, 104, 344);
    script += shotAt(10.1, "before.png");
    const std::vector<std::pair<int, int>> leaving = {
        {400, 300}, {500, 320}, {600, 340}, {700, 360}, {800, 380}, {860, 420}, {900, 500}, {920, 600}, {900, 700}};
    for (size_t i = 0; i < leaving.size(); ++i)
        script += "t=" + std::to_string(10.2 + 0.05 * double(i)) + (i == 0 ? " touch-down" : " touch-move") + " 1 " +
                  std::to_string(leaving[i].first) + " " + std::to_string(leaving[i].second) + "\n";
    script += "t=10.7 touch-up 1 900 700\n" + shotAt(11.2, "leaving.png");
    const std::vector<std::pair<int, int>> cancelled = {{300, 500}, {400, 520}, {500, 540}, {600, 560}};
    for (size_t i = 0; i < cancelled.size(); ++i)
        script += "t=" + std::to_string(11.5 + 0.05 * double(i)) + (i == 0 ? " touch-down" : " touch-move") + " 1 " +
                  std::to_string(cancelled[i].first) + " " + std::to_string(cancelled[i].second) + "\n";
    script += "t=11.7 touch-cancel 1 600 560\n" + shotAt(12.2, "cancelled.png");
    // The save, every frame until the shelf has come (in under 50 frames), then the shelf.
    constexpr int kSaveFrames = 80;
    script += TapAt(12.6, 160, 54);
    for (int frame = 0; frame < kSaveFrames; ++frame)
        script += shotAt(12.6 + frame / double(kTabletFramesPerSecond), "save" + std::to_string(1000 + frame) + ".png");
    script += shotAt(16.0, "shelf.png") + "t=16.5 quit\n";
    const TestProcessRun run = RunApp(bundle, script, 2000, "", "--host-device=iPad7,5 --host-draw-taken-only");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;

    // Only the page shows the stroke.
    const DumpedFrame before(shots / "before.png"), shown(shots / "leaving.png");
    const StrokeRed drawn = RedOfTheStroke(shown, leaving, 16.0);
    EXPECT_LT(1500u, drawn.onPage);
    EXPECT_GT(50u, ChangedOutsideThePage(before, shown));
    // The cancelled stroke is gone; the first stays.
    const DumpedFrame afterCancel(shots / "cancelled.png");
    const StrokeRed nearCancelled = RedOfTheStroke(afterCancel, cancelled, 16.0);
    EXPECT_GT(30u, nearCancelled.onPage - nearCancelled.astray);
    EXPECT_LT(drawn.onPage * 9 / 10, RedOfTheStroke(afterCancel, leaving, 16.0).onPage);

    // No frame of the save is black or shows the page blank in the picture's place.
    size_t saving = 0;
    bool shelfCame = false;
    for (int frame = 0; frame < kSaveFrames && !shelfCame; ++frame)
    {
        const std::filesystem::path file = shots / ("save" + std::to_string(1000 + frame) + ".png");
        if (!std::filesystem::exists(file))
            continue;
        const DumpedFrame shot(file);
        shelfCame = ClassifyShelfFrame(shot) == ShelfFrame::kShelf;
        ++saving;
        EXPECT_GT(0.02, BlackShare(shot)) << file;
        EXPECT_FALSE(WhiteShareOfThePage(shot) > 0.95 && RedOfTheStroke(shot, leaving, 16.0).onPage < drawn.onPage / 10) << file;
    }
    EXPECT_TRUE(shelfCame);
    EXPECT_LT(30u, saving);

    // The shelf's framed last picture is the page as it was on screen.
    EXPECT_LT(0.9, MatchedShare(DumpedFrame(shots / "shelf.png"), kCoverLeft, kCoverTop, kCoverWidth, kCoverHeight, PageOf(afterCancel)));
}

// The book shelf on shelves its probe builds, the character's animator calls going to the
// recording rows: saved books newest first, each five places before the end, those at or above
// the next number too; the hidden item when no book is on the shelf; the ring size on every start; the hint on the first two starts
// only, with the shelf's bubble, state and caption; an unreadable book keeping its placeholder;
// the buttons when the build fails; the first live shelf winning; a saved item opening the
// editor, after which the earlier scene's shelf and video player give way to new ones; back from
// the editor the capture and the stored scroll position; a sample item's cover and marker; the
// new-book button's marker.
TEST(AppScreens, TheShelfShowsSavedBooksNewestFirstAndOpensThem)
{
    const AppFixtureBundle bundle("Shelf", "", {false, true});
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle, "t=20 quit\n", 900, "LD_PRELOAD='" VZ_ANIMATOR_ROWS "'");
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_NE(std::string::npos, run.output.find("app-note shelf done\n")) << run.output;
    ExpectPassed(Checks(run.output),
                 {"SavedBooksComeNewestFirstFiveBeforeTheEnd",
                  "EveryShelfStartWritesTheRingSize",
                  "AnUnreadableBookKeepsThePlaceholderAndTheOthersLoad",
                  "TheCharacterPointsOnStart1",
                  "OnTheShelfTheCharacterPointsWithTheShelfsBubble",
                  "OnTheShelfTheCharacterShowsTheShelfsCaption",
                  "BooksAtOrAboveTheNextNumberStayOnTheShelf",
                  "TheCharacterPointsOnStart2",
                  "ANextNumberWithNoFlaggedBookGivesTheHiddenItem",
                  "AShelfStartingLaterLeavesTheFirstLiveOne",
                  "TheCharacterPointsOnStart3Not",
                  "TheButtonsWorkWhenTheShelfCannotBeBuilt",
                  "ASavedItemStoresItsBookAndOpensTheEditor",
                  "WithoutAShelfTheCaptionKeepsItsText",
                  "AShelfAndAVideoPlayerFromAnEarlierSceneNeverBlockNewOnes",
                  "BackFromTheEditorTheShelfShowsTheCaptureAtTheStoredX",
                  "ASampleItemShowsItsFirstPageAndStoresItsMarkerAndPath",
                  "TheNewBookButtonStoresItsMarkerAndWhereTheShelfWas"},
                 run.output);
    EXPECT_NE(std::string::npos, run.output.find("The book's cover could not be read and stays a placeholder: PictureBookSavedBookNum_1: "))
        << run.output;
    // The shelf without a template fails once; no other shelf, item or video player raises.
    EXPECT_EQ(1u, Occurrences(run.output, "ArgumentException: The object to instantiate is null.")) << run.output;
    EXPECT_EQ(1u, Occurrences(run.output, "  at PictureBook.BookShelf.Start ()")) << run.output;
    for (const char* script : {"at PictureBook.SavedBookShelfItem", "at PictureBook.VideoClipPlayer"})
        EXPECT_EQ(std::string::npos, run.output.find(script)) << script << run.output;
}

namespace
{
// The recorded calls of one object, in order: the rest of each "<prefix> <identity> ..." line.
std::string RowsOf(const std::string& output, const std::string& prefix, const std::string& identity)
{
    std::string rows;
    std::istringstream lines(output);
    const std::string start = prefix + " " + identity + " ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0)
            rows += (rows.empty() ? "" : "|") + line.substr(start.size());
    return rows;
}

// The text after a note's words up to the line's end.
std::string NoteValue(const std::string& output, const std::string& words)
{
    const size_t at = output.find("app-note " + words + " ");
    if (at == std::string::npos)
        return "";
    const size_t from = at + words.size() + 10;
    return output.substr(from, output.find('\n', from) - from);
}
} // namespace

// The video clip player's sequence on the recording rows: the player is set up and prepared in
// the order of its calls; prepared at once it starts in the same frame, otherwise after exactly
// one wait of a second; the panel stays after the clip ends until Stop hides it.
TEST(AppScreens, TheVideoClipPlayerPreparesWaitsOnceAndPlaysUntilStopped)
{
    const AppFixtureBundle bundle("Video", "", {false, true});
    ASSERT_TRUE(bundle.built);
    for (const bool prepared : {true, false})
    {
        SCOPED_TRACE(prepared ? "prepared at once" : "never prepared");
        const TestProcessRun run =
            RunApp(bundle, "t=8 quit\n", 300, std::string("LD_PRELOAD='" VZ_ANIMATOR_ROWS "'") + (prepared ? " VZ_VIDEO_ROWS_PREPARED=1" : ""));
        EXPECT_EQ(0, run.exitCode) << run.output;
        ASSERT_NE(std::string::npos, run.output.find("app-note video done\n")) << run.output;
        ExpectPassed(Checks(run.output), {"TheFirstLiveClipPlayerWins", "ThePanelStaysAfterTheClipEnds", "StopHidesThePanel"}, run.output);
        const std::string ids = NoteValue(run.output, "video player");
        const std::string player = ids.substr(0, ids.find(' ')), sound = ids.substr(ids.rfind(' ') + 1);
        ASSERT_FALSE(player.empty()) << run.output;
        // The clip is the one the resources hold.
        const std::string rows = RowsOf(run.output, "video-row", player);
        const size_t clipAt = rows.find("|clip ") + 6;
        const std::string clip = rows.substr(clipAt, rows.find('|', clipAt) - clipAt);
        EXPECT_NE("0", clip) << rows;
        EXPECT_EQ("playOnAwake false|source 0|audioOutputMode 1|enableAudioTrack 0 true|targetAudioSource 0 " + sound + "|clip " + clip +
                      "|prepare|isPrepared " + (prepared ? "true" : "false") + "|texture|play|stop",
                  rows);
        EXPECT_EQ("playOnAwake false|pause|play 0|stop true", RowsOf(run.output, "audio-row", sound));
        EXPECT_EQ(prepared ? 0u : 1u, Occurrences(run.output, "The clip is not prepared yet; waiting a second.\n")) << run.output;
        EXPECT_EQ(1u, Occurrences(run.output, "The clip has ended.\n")) << run.output;
        const double screen = std::atof(NoteValue(run.output, "screen after").c_str());
        if (prepared)
            EXPECT_EQ(0.0, screen) << run.output;
        else
        {
            EXPECT_GE(screen, 1.0) << run.output;
            EXPECT_LT(screen, 1.1) << run.output;
        }
    }
}

// The shipped start-up, shelf and editor scenes with the shipped settings on the tablet, every
// tenth frame from the shelf's load on taken, and every frame where the screen changes to the
// shelf and to the clip: the shelf's last picture is blank at first; the new-book button opens the editor,
// whose back button leads to the shelf again, now with the page the editor showed last as its
// last picture; the video button plays the second clip over the dimmed shelf, its
// first shown frame the clip's still, and the close button hides it.
TEST(AppScreens, TheShippedShelfOpensTheEditorComesBackWithItsSnapshotAndPlaysTheSecondClip)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Shelf", "Editor"}));
    ASSERT_TRUE(bundle.built);
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));
    // The new-book button is the row's first item, the editor's back button and the shelf's video
    // button are in the top corners, the close button at the panel's top right (points).
    // Every tenth frame from before the load (at 3 s, present 120: the start-up scene's frames run
    // slower, then a present every 60th of a second) to the quit; every frame from a little after
    // the back button's tap (present 480) until the shelf has come back (present 505), and from a
    // while after the video button's (present 660) until the clip shows (present 728).
    const std::filesystem::path frames = bundle.path / "frames";
    const std::string script = "t=3 load-scene Shelf\n" + TapAt(5.5, 112, 270) + TapAt(9.0, 48, 54) + TapAt(12.0, 976, 54) + TapAt(15.0, 832, 204) +
                               "t=16.5 quit\n" + FrameShotLines(frames, {{100, 1500, 10}, {485, 520}, {712, 745}});
    const TestProcessRun run = RunApp(bundle, script, 1500, "", "--host-device=iPad7,5");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_EQ(1u, Occurrences(run.output, "The clip plays.\n")) << run.output;

    const DumpedFrame still(VZ_CONTENT_FOLDER "/Art/Videos/Clip1Still.png");
    ASSERT_EQ(640u, still.width);
    std::unique_ptr<DumpedFrame> firstVideo;
    // The runs of what the frames show; the shelf's frames before the editor and after it by
    // what its last picture holds: blank white, or the page of the last editor frame.
    enum Shown
    {
        kBlankCover,
        kLastPageCover,
        kOtherCover,
        kEditor,
        kVideo
    };
    // Each run: what it shows, its first and last frame's present.
    struct ShownRun
    {
        Shown shown;
        int64_t first, last;
    };
    std::vector<ShownRun> runs;
    std::unique_ptr<DumpedFrame> lastPage, shelfBefore;
    bool editorSeen = false;
    std::string firstAfter;
    // The present taken before each frame: the changes to the shelf and to the clip are seen
    // frame by frame when the frame before each first one was taken too.
    int64_t previous = -1, beforeFirstAfter = -1, beforeFirstVideo = -1, firstVideoAt = -1;
    for (const std::string& name : DumpedFrameNames(frames))
    {
        const int64_t present = FrameNumber(name), taken = previous;
        previous = present;
        auto frame = std::make_unique<DumpedFrame>(frames / name);
        Shown shown;
        switch (ClassifyShelfFrame(*frame))
        {
            case ShelfFrame::kEditor:
                lastPage = std::make_unique<DumpedFrame>(PageOf(*frame));
                editorSeen = true;
                shown = kEditor;
                break;
            case ShelfFrame::kVideo:
                if (firstVideo == nullptr)
                {
                    firstVideo = std::make_unique<DumpedFrame>(*frame);
                    firstVideoAt = present;
                    beforeFirstVideo = taken;
                }
                shown = kVideo;
                break;
            case ShelfFrame::kShelf:
                if (!editorSeen)
                {
                    shown = BlankCover(*frame) ? kBlankCover : kOtherCover;
                    shelfBefore = std::move(frame);
                }
                else
                {
                    if (firstAfter.empty())
                    {
                        firstAfter = name;
                        beforeFirstAfter = taken;
                    }
                    const double share = MatchedShare(*frame, kCoverLeft, kCoverTop, kCoverWidth, kCoverHeight, *lastPage);
                    shown = share > 0.85 ? kLastPageCover : kOtherCover;
                }
                break;
            default: continue;
        }
        if (runs.empty() || runs.back().shown != shown)
            runs.push_back({shown, present, present});
        runs.back().last = present;
    }
    ASSERT_NE(nullptr, lastPage) << run.output;
    std::vector<Shown> order;
    for (const auto& shownRun : runs)
        order.push_back(shownRun.shown);
    // Before the tap the shelf with its blank picture (no other shelf frame), then the editor
    // for over two seconds, then the shelf with the editor's last page from its very first frame,
    // the clip for over a second, and the shelf with that page to the end.
    const std::vector<Shown> expected = {kBlankCover, kEditor, kLastPageCover, kVideo, kLastPageCover};
    ASSERT_EQ(expected, order) << run.output;
    const auto frameCount = [&runs](size_t i) { return runs[i].last - runs[i].first + 1; };
    EXPECT_LT(2 * kTabletFramesPerSecond, frameCount(0));
    EXPECT_LT(2 * kTabletFramesPerSecond, frameCount(1));
    EXPECT_LT(1 * kTabletFramesPerSecond, frameCount(3));
    EXPECT_LT(kTabletFramesPerSecond / 2, frameCount(4));
    // The first frame of the shelf after the editor and the clip's first shown frame follow a
    // taken frame: the frames there were taken one by one.
    EXPECT_EQ(FrameNumber(firstAfter) - 1, beforeFirstAfter) << firstAfter;
    EXPECT_EQ(firstVideoAt - 1, beforeFirstVideo) << firstVideoAt;
    // The clip's first shown frame is its still but for the moved ball and the frame number.
    ASSERT_NE(nullptr, firstVideo);
    EXPECT_LE(ShownClipFrameNumber(*firstVideo), 2);
    EXPECT_LT(0.9, MatchedShare(*firstVideo, kShelfScreenLeft, kShelfScreenTop, kShelfScreenWidth, kShelfScreenHeight, still));
    // The last picture is no picture of the shelf as it was left: the comparison tells them apart.
    ASSERT_NE(nullptr, shelfBefore);
    EXPECT_GT(0.5, MatchedShare(DumpedFrame(frames / firstAfter), kCoverLeft, kCoverTop, kCoverWidth, kCoverHeight, *shelfBefore));
}

namespace
{
// One composed mail as Python's email module reads it: its headers, and its body when it is one
// plain-text part ("multipart" otherwise).
struct ReadMail
{
    std::string to, subject, type, body;
};

ReadMail ReadMailFile(const std::filesystem::path& file)
{
    const std::string program = "import email,sys\n"
                                "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
                                "print('to', m.get('To',''))\nprint('subject', m.get('Subject',''))\nprint('type', m.get_content_type())\n"
                                "b='' if m.is_multipart() else m.get_payload(decode=True).decode('utf-8')\n"
                                "print('body', b.rstrip('\\n').replace('\\n','|'))\n";
    const TestProcessRun run = RunTestProcess("/usr/bin/python3 -c \"" + program + "\" '" + file.string() + "'");
    ReadMail mail;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        const std::string kind = line.substr(0, line.find(' ')), rest = line.substr(line.find(' ') + 1);
        std::string* field = kind == "to" ? &mail.to : kind == "subject" ? &mail.subject : kind == "type" ? &mail.type : &mail.body;
        *field = line.find(' ') == std::string::npos ? "" : rest;
    }
    return mail;
}

std::vector<std::filesystem::path> OutboxMails(const std::filesystem::path& home)
{
    std::vector<std::filesystem::path> files;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(home / "Outbox", missing))
        if (entry.path().extension() == ".eml")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}
} // namespace

// The main menu's scroll and page runs, the library on shelves its probe builds, the shipped
// sample books' previews, and the touch challenge before the feedback mail, driven by the host
// script's swipes on the tablet (2048 x 1536 pixels): up, one finger, three fingers and 700 pixels
// down keep the challenge open (700 is enough against the height, not the width), 1000 pixels
// down with two fingers opens the mail; after the challenge stopped, a swipe runs nothing. Then
// a mail without attachment and one of a text holding the marker, and the menu's scene request.
TEST(AppScreens, TheMenuScrollsTheLibraryNumbersItsSlotsAndTheChallengeGuardsTheMail)
{
    const AppFixtureBundle bundle("MenuLibrary", "", {false, true});
    ASSERT_TRUE(bundle.built);
    const std::string script = VerticalSwipe(30, 2, 600, 100) + VerticalSwipe(31, 1, 100, 600) + VerticalSwipe(32, 3, 100, 600) +
                               VerticalSwipe(33, 2, 100, 450) + VerticalSwipe(34, 2, 100, 600) + VerticalSwipe(36, 2, 100, 600) + "t=45 quit\n";
    const TestProcessRun run = RunApp(bundle, script, 2900, "", "--host-device=iPad7,5");
    EXPECT_EQ(0, run.exitCode) << run.output;
    ExpectPassed(Checks(run.output),
                 {"TheScrollCoversAFifthOfTheRestEachFrameAndStopsWithinTwo",
                  "PageTwosRunPlaysTheFirstThreeSequences",
                  "NextOnTheLastPageRunsItsRoutineAgain",
                  "LibrarySlotsAreNumberedInShelfAndChildOrder",
                  "WithBooksOneToFourSavedFiveIsNextAndStored",
                  "LibraryPreviewsSampleAThirdOfLongBooks",
                  "AFullLibraryStoresNoNextNumber",
                  "ASavedSlotThatIsNextStartsOneLoad",
                  "SamplePreviewsSampleAQuarterOfLongBooks",
                  "APreviewCycleShowsTheNextPictureAfterItsTime",
                  "AnEmptyPreviewListEndsTheCycle",
                  "AnEmptyModelLeavesTheSecondAndThirdPiecesAdjacent",
                  "NoMailOpensBeforeTheChallengeIsPassed",
                  "ATwoFingerSwipeFarEnoughDownOpensTheFeedbackMail",
                  "AStoppedChallengeHidesItsHintsAndRunsNothing",
                  "ASceneAskedForWhileMovingIsRefused",
                  "OpeningASceneStoresTheNewBookMarkerFirst"},
                 run.output);
    // The slot's load never ran (the slot went first); the menu's did, once.
    EXPECT_EQ(1u, Occurrences(run.output, "app-note landed NewBook\n")) << run.output;
    EXPECT_EQ(1u, Occurrences(run.output, "app-note landed ")) << run.output;
    EXPECT_EQ(1u, Occurrences(run.output, "The next new book takes the number 5\n")) << run.output;

    const std::vector<std::filesystem::path> mails = OutboxMails(bundle.path);
    ASSERT_EQ(3u, mails.size()) << run.output;
    std::map<std::string, std::vector<ReadMail>> bySubject;
    for (const auto& file : mails)
    {
        ReadMail mail = ReadMailFile(file);
        bySubject[mail.subject].push_back(mail);
    }
    // The challenge's mail and the marker text's are the feedback mail: to the support address,
    // plain text, the product, the tablet's model and its system in that order.
    ASSERT_EQ(2u, bySubject["Feedback on the picture book"].size()) << run.output;
    for (const ReadMail& mail : bySubject["Feedback on the picture book"])
    {
        EXPECT_EQ("support@picturebook.example", mail.to);
        EXPECT_EQ("text/plain", mail.type);
        const size_t product = mail.body.find("App: App Fixture|"), model = mail.body.find("|Device: iPad7,5|"), system = mail.body.find("|System: ");
        EXPECT_TRUE(product != std::string::npos && model != std::string::npos && system != std::string::npos && product < model && model < system)
            << mail.body;
    }
    // The empty path's mail: no recipient, its own texts, no attachment.
    ASSERT_EQ(1u, bySubject["A picture book"].size()) << run.output;
    EXPECT_EQ("", bySubject["A picture book"][0].to);
    EXPECT_EQ("text/plain", bySubject["A picture book"][0].type);
    EXPECT_EQ("Here is a book made with the picture book.", bySubject["A picture book"][0].body);
}

namespace
{
// What a frame of the whole shipped flow shows: the splash's logo or picture, one of the menu's
// first four pages (told by their colours in three corners clear of the arrows and the page's
// items), the shelf, the editor, or something else (a change of scene, a scroll, an overlay).
enum class FlowFrame
{
    kLogo,
    kPicture,
    kMenuHome,
    kLibrary,
    kSamples,
    kParents,
    kShelf,
    kEditor,
    kOther
};

const char* FlowFrameName(FlowFrame shown)
{
    static const char* const kNames[] = {"logo", "picture", "home", "library", "samples", "parents", "shelf", "editor", "other"};
    return kNames[int(shown)];
}

FlowFrame ClassifyFlowFrame(const DumpedFrame& frame)
{
    static const int kPages[4][3] = {{76, 158, 229}, {158, 107, 66}, {115, 191, 115}, {107, 107, 148}};
    static const FlowFrame kPageFrames[4] = {FlowFrame::kMenuHome, FlowFrame::kLibrary, FlowFrame::kSamples, FlowFrame::kParents};
    if (frame.width != 2048 || frame.height != 1536)
        return FlowFrame::kOther;
    for (int page = 0; page < 4; ++page)
        if (PixelNear(frame, 100, 100, kPages[page], 6) && PixelNear(frame, 100, 1450, kPages[page], 6) &&
            PixelNear(frame, 1900, 1450, kPages[page], 6))
            return kPageFrames[page];
    switch (ClassifySplashFrame(frame))
    {
        case SplashFrame::kLogo: return FlowFrame::kLogo;
        case SplashFrame::kPicture: return FlowFrame::kPicture;
        default: break;
    }
    switch (ClassifyShelfFrame(frame))
    {
        case ShelfFrame::kShelf: return FlowFrame::kShelf;
        case ShelfFrame::kEditor: return FlowFrame::kEditor;
        default: return FlowFrame::kOther;
    }
}
} // namespace

// The whole start-up flow on the shipped content and the default run's host script, on the
// tablet, every frame dumped, the drawing demonstration already seen: the splash, the menu, the
// shelf through the menu's shelf button, a new book opened and saved through the editor, then reopened from the shelf and saved again (each playback leads back to the shelf), the
// menu again through the shelf's button, its library, sample and grown-ups' pages; there the
// feedback button and one two-finger swipe each way open exactly one feedback mail; back on the
// library page the first slot opens its saved book in the editor.
TEST(AppScreens, TheShippedAppRunsItsWholeStartUpFlowByTouch)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Splash", "Menu", "Shelf", "Editor"}));
    ASSERT_TRUE(bundle.built);
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));
    std::ifstream in(VZ_DEFAULT_RUN_SCRIPT);
    const std::string script{std::istreambuf_iterator<char>(in), {}};
    ASSERT_NE(std::string::npos, script.find(" quit\n"));
    // Every tenth frame is taken by a screenshot line (and only those are drawn): a screen shown
    // for twenty frames or more (each screen of the flow stays for half a second at least) is in
    // at least two of them, a passing picture of under ten frames (a change of scene) in one at
    // most.
    const std::filesystem::path frames = bundle.path / "frames";
    constexpr int kFrames = 3600, kStride = 10, kShownShots = 2;
    const TestProcessRun run = RunApp(bundle, script + FrameShotLines(frames, 2, kFrames, kStride), kFrames, "", "--host-device=iPad7,5");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Opening the book PictureBookSavedBookNum_1\n")) << run.output;

    std::vector<std::pair<FlowFrame, size_t>> runs;
    std::string order;
    for (const std::string& name : DumpedFrameNames(frames))
    {
        const FlowFrame shown = ClassifyFlowFrame(DumpedFrame(frames / name));
        if (shown == FlowFrame::kOther)
            continue;
        if (runs.empty() || runs.back().first != shown)
        {
            runs.emplace_back(shown, 0);
            order += std::string(order.empty() ? "" : " ") + FlowFrameName(shown) + "@" + name;
        }
        ++runs.back().second;
    }
    std::vector<FlowFrame> seen;
    for (const auto& shownRun : runs)
        if (shownRun.second >= size_t(kShownShots))
            seen.push_back(shownRun.first);
    using F = FlowFrame;
    const std::vector<FlowFrame> expected = {F::kLogo,
                                             F::kPicture,
                                             F::kMenuHome,
                                             F::kShelf,
                                             F::kEditor,
                                             F::kShelf,
                                             F::kEditor,
                                             F::kShelf,
                                             F::kMenuHome,
                                             F::kLibrary,
                                             F::kSamples,
                                             F::kParents,
                                             F::kSamples,
                                             F::kLibrary,
                                             F::kEditor};
    EXPECT_EQ(expected, seen) << order << "\n" << run.output;

    const std::vector<std::filesystem::path> mails = OutboxMails(bundle.path);
    ASSERT_EQ(1u, mails.size()) << run.output;
    const ReadMail mail = ReadMailFile(mails[0]);
    EXPECT_EQ("support@picturebook.example", mail.to);
    EXPECT_EQ("Feedback on the picture book", mail.subject);
    EXPECT_EQ("text/plain", mail.type);
    EXPECT_NE(std::string::npos, mail.body.find("App: Vuzad Picture Book|Device: iPad7,5|System: ")) << mail.body;
}
