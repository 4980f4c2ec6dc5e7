// The app in the player program: the books: pages stored and exported, saves that fail, books kept
// through the background, a quit or a kill, numbered in their ring, opened, set aside and left
// unkept; on fixture content of their own, laid over a copy of Content/ so that the content's
// shaders come along. The test behaviours print one line per check ("app-check NAME ok" or
// "app-check NAME failed: WHY"), which the tests read from the run's output.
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
#include "Modules/ImageConversion/ImageConversion.h"
#include "Platform/URLSession/URLSessionTestSupport.h"
#include "Runtime/Utilities/Base64.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"
#include "Tools/DataBuilder/Library/PictureFile.h"
#include "app/tests/AppRunSharedSupport.h"
#include "app/tests/AppRunSupport.h"
#include "VzTestPaths.h"

using namespace appruntests;

namespace
{
// The player on the bundle, killed (SIGKILL) as soon as the marker file appears (the wait has no
// limit of its own: a loaded machine only makes it longer); the output ends in "killed" when the
// marker was there.
TestProcessRun RunAppKilledAtMarker(const AppFixtureBundle& bundle, const std::string& script, int frames, const std::string& environment,
                                    const std::string& marker, const std::string& options = "")
{
    const std::string output = bundle.path.string() + "/killed-run.txt";
    return RunTestProcess(environment + " '" VZ_PLAYER_PROGRAM "' " + AppArguments(bundle, script, frames, options) + " > '" + output +
                          "' 2>&1 & player=$!; until [ -e '" + marker +
                          "' ]; do kill -0 $player 2>/dev/null || break; sleep 0.1; done; kill -KILL $player 2>/dev/null; wait $player; cat '" +
                          output + "'; [ -e '" + marker + "' ] && echo killed");
}
// Makes the folder read-only to the player: root writes anywhere, so a test run as root hands the
// home to the unprivileged user "nobody" and sets the prefix that runs the player as that user.
// False, with the folder writable again, when the player's user can still write into it.
bool MakeReadOnlyForThePlayer(const std::string& home, const std::string& folder, std::string& user)
{
    if (geteuid() == 0)
    {
        if (std::system(("chown -R 65534:65534 '" + home + "'").c_str()) != 0)
        {
            ADD_FAILURE() << "the home could not be handed to nobody: " << home;
            return false;
        }
        user = "HOME='" + home + "' setpriv --reuid=65534 --regid=65534 --clear-groups";
    }
    if (chmod(folder.c_str(), 0555) != 0)
    {
        ADD_FAILURE() << "the folder could not be made read-only: " << folder;
        return false;
    }
    if (std::system((user + " sh -c \"touch '" + folder + "/written' 2>/dev/null\"").c_str()) == 0)
    {
        chmod(folder.c_str(), 0755);
        return false;
    }
    return true;
}
} // namespace

// The page image store's measuring, copies and page pairs, and the PDF export: six pages make one
// A4 page with a full grid, seven two with page 7 alone at the top-left of the second, a
// portrait sheet is 700 points high and a square or wide one 540 points wide; earlier exports
// stay until the new PDF is whole and are gone after, and an export over a longer file of its
// name leaves the new PDF alone in it;
// every export hands its file over once and gives back the full-size pages, page 1 and the
// input, with the save overlay's progress slider stepping from 0 by page; an overlapping
// hand-off is refused without an answer; a PDF that cannot take its name is not handed over, the
// earlier export stays, no temporary file is left and the pages still come back; a hand-off the picker cannot finish and a backup onto a full disk are
// logged as failed, give the pages and the screen back and leave no temporary file (the PDF of the failed hand-off stays); each of the three shows the editor's notice that the PDF could not be saved;
// a failed PDF whose backup then does not read back keeps the backup, and play during an export plays no page; that backup takes no
// room from a book write or the next export's backup that finds the disk full, nor does a finished export's backup from a book
// write that fails for another reason; the backup write of an export that finds no room takes that of a finished export's and the
// export goes on; a book write without room while an export holds its backup takes the backup's file as the book's, and the pages
// come back from it. Once the pages are ready the controller opens the saved book or sample
// the entry asks for, or a new book, of which only the first two show the drawing demonstration.
// Pages turn with the frame's triggers (reaching the preloaded recording rows) or without an
// animator; the camera zooms onto the playback and back, also when the editor is closed; the
// play button follows the playback.
TEST(AppBooks, PagesAreStoredAndBooksExportAsSheetsOfSixPictures)
{
    const AppFixtureBundle bundle("Books");
    ASSERT_TRUE(bundle.built);
    // A full disk for single writes (exports' backups, a PDF, books): the probe moves each link
    // where its write goes.
    for (const char* link : {"DiskFull",
                             "DiskFullForThePdf",
                             "DiskFullForTheBook",
                             "DiskFullForTheBackup",
                             "DiskFullForTheBookDuringAnExport",
                             "DiskFullForTheNextBackup"})
        ASSERT_EQ(0, symlink("/dev/full", (bundle.path.string() + "/" + link).c_str())) << link;
    // Two saved books that are no files: a FIFO would block their open, the device read for ever.
    const std::string documents = bundle.path.string() + "/Documents/";
    ASSERT_EQ(0, std::system(("mkdir -p '" + documents + "'").c_str()));
    ASSERT_EQ(0, mkfifo((documents + "PictureBookSavedBookNum_70.json").c_str(), 0600));
    ASSERT_EQ(0, symlink("/dev/zero", (documents + "PictureBookSavedBookNum_71.json").c_str()));
    // A hang is ended from outside and fails the test.
    const TestProcessRun run = RunApp(bundle, "t=105 quit\n", 3600, "timeout -s KILL 500 env LD_PRELOAD='" VZ_ANIMATOR_ROWS "'");
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_NE(std::string::npos, run.output.find("app-note books done\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note pages done\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note opening done\n")) << run.output;
    // The saves' way back and their notices run whole (no script stops at a missing object).
    EXPECT_EQ(std::string::npos, run.output.find("NullReferenceException")) << run.output;
    ExpectPassed(Checks(run.output),
                 {"CornersRoundHalvesToEven",
                  "StoredPagesTakeTheBottomLeftBlock",
                  "PagePairsFollowTheirMarkers",
                  "TheKeptPageLeavesOutTheOverlaysOfACapture",
                  "PngsOverTheCapAreRefusedBeforeDecoding",
                  "ASecondBridgeKeepsTheSharedOne",
                  "SixPagesExportAndComeBack",
                  "SevenPagesReplaceTheEarlierExports",
                  "TheProgressSliderFollowsThePlacedPages",
                  "AWideSheetExports",
                  "ASquareSheetExports",
                  "AnExportOverALongerFileLeavesOnlyTheNewPdf",
                  "AnOverlappingHandOffIsRefused",
                  "AFinishedHandOffShowsExportDone",
                  "AnUnwritablePdfIsNotHandedOn",
                  "AFailedHandOffGivesThePagesAndTheScreenBack",
                  "AFailedPdfLeavesNoBackupAndTheBookIsWrittenAgain",
                  "AFailedExportWhoseReloadFailedKeepsItsBackup",
                  "PlayDuringAnExportPlaysNoPage",
                  "TheBackupOfAFailedReloadGivesNoRoom",
                  "ABookWriteFailingForAnotherReasonLeavesTheBackup",
                  "AnExportsBackupWithoutRoomTakesTheRoomOfAFinishedOnes",
                  "ABookWithoutRoomDuringAnExportTakesItsBackupAsTheBook",
                  "AFullDiskEndsTheExportAndLeavesNoTemporaryFile",
                  "AFirstSaveWritesBookZero",
                  "ANewBookKeepsItsNumberForItsLaterSaves",
                  "TheRingGoesBackToOneAfterItsMaximum",
                  "ANewBookTakesTheNextNumberThatHoldsNoBook",
                  "AMissingOrZeroMaximumIsTheShelfsRing",
                  "ATenPageBookLoadsThePageLimit",
                  "SavingALoadedBookRewritesIt",
                  "BadBooksLeaveBlankPagesAndHideTheOverlay",
                  "ANewBookGetsWhiteEightByEightPages",
                  "NextFromTheLastPageAddsPagesUpToTheLimit",
                  "BackFromPageOneShowsPageOneWithoutATurn",
                  "ThePageLimitNoticeClosesThroughItsAnimator",
                  "NextAndPreviousTurnBetweenPagesThroughThePagePair",
                  "ClearingAllPagesLeavesOneWhitePage",
                  "AFlipBookShowsEachPageFor84MillisecondsThenLeaves",
                  "ThePlaybackLoopWrapsUntilStopped",
                  "PlayingOnceShowsEveryPageThenStops",
                  "SampleBooksScaleWidePagesDown",
                  "APictureIsSavedUnderTheNextBookNumber",
                  "TheBlankPagesOpenTheSavedBookOfTheEntry",
                  "ClearingALoadedBookPaintsItsPagesWhite",
                  "ASampleSourceOpensTheSampleBook",
                  "OnlyTheFirstTwoNewBooksShowTheDemonstration",
                  "ThePlayButtonShowsThePlaybackOnlyWhenRefreshed",
                  "AZoomOutBeforeAnyZoomInLeavesTheCamera",
                  "TheCameraButtonZoomsInForASecondAndOutInATenth",
                  "TheScenesZoomPlaysTheBookOnceASecondLaterAndZoomsOut",
                  "ClosingStopsThePlaybackZoomsOutAndClosesTheOptions",
                  "AViewTurnsTowardsTheMainCamera"},
                 run.output);
    EXPECT_NE(std::string::npos, run.output.find("app-note zoom done\n")) << run.output;
    // The turns fire the frame's triggers once each; the notices set their closing flags.
    EXPECT_EQ((std::vector<std::string>{"trigger TurnForward", "trigger TurnBackward"}),
              Rows(run.output, "animator-row", NoteWord(run.output, "frame animator", "animator")))
        << run.output;
    for (const char* notice : {"notice animator", "camera notice animator"})
        EXPECT_EQ((std::vector<std::string>{"bool Close true"}), Rows(run.output, "animator-row", NoteWord(run.output, notice, "animator")))
            << notice << run.output;
    // Eight exports and the first of the two overlapping hand-offs were answered, once each.
    size_t answered = 0;
    for (size_t at = run.output.find("File exported: True\n"); at != std::string::npos; at = run.output.find("File exported: True\n", at + 1))
        ++answered;
    EXPECT_EQ(9u, answered) << run.output;
    for (const char* line : {"app-note first hand-off Granted\n",
                             "app-note second hand-off Denied\n",
                             "A PDF export is already running.\n",
                             "The PDF file could not be written: ",
                             "File export failed: ",
                             "The PDF export failed: IOException: ",
                             "No PDF was made, so the export's backup of the pages is removed: ",
                             "The export found no room on the disk for its backup, so the earlier export's backup of the pages is removed: ",
                             "The pages could not be restored from the export backup: ",
                             "The book to open is not a saved book's name: PictureBookSavedBookNum_../5\n",
                             "The book could not be loaded: ",
                             "PictureBookSavedBookNum_70.json\" is not a regular file with content\n",
                             "PictureBookSavedBookNum_71.json\" is not a regular file with content\n",
                             "A page of the book could not be read and stays blank: page 1\n",
                             "There is no sample book text at Samples/Missing\n",
                             "Zoomed in onto the pages' playback.\n",
                             "Zoomed out of the pages' playback.\n",
                             "Camera zoom message: from the page list\n"})
        EXPECT_NE(std::string::npos, run.output.find(line)) << line << run.output;

    const std::string checks = bundle.path.string() + "/Documents/Checks/";
    const SheetLayout portrait{120, 180, 700.0f / 180.0f}, wide{180, 120, 540.0f / 180.0f}, square{150, 150, 540.0f / 150.0f};
    for (const auto& [name, pages] :
         {std::pair<const char*, int>{"six.pdf", 1}, {"seven.pdf", 2}, {"wide.pdf", 1}, {"square.pdf", 1}, {"over.pdf", 1}})
    {
        const std::string pdf = checks + name;
        EXPECT_EQ(0, std::system(("qpdf --check '" + pdf + "' > /dev/null 2>&1").c_str())) << name;
        EXPECT_EQ(std::to_string(pages) + "\n", CommandOutput("qpdf --show-npages '" + pdf + "' 2>/dev/null")) << name;
    }
    const RenderedPage six = RenderPdfPage(checks + "six.pdf", 1);
    ASSERT_EQ(595, six.width);
    ASSERT_EQ(842, six.height);
    ExpectCells(six, portrait, 0, 6, "six pages");
    // 700 points high in the middle of the page, as wide as its shape makes it.
    const int sixLeft = int(portrait.Left()), sixTop = int(portrait.Top());
    EXPECT_EQ(71, sixTop);
    EXPECT_TRUE(six.Near(sixLeft + 4, sixTop + 698, kBackground));
    EXPECT_TRUE(six.Near(sixLeft + 4, sixTop + 702, kWhite));
    EXPECT_TRUE(six.Near(sixLeft + 4, sixTop - 2, kWhite));
    EXPECT_TRUE(six.Near(sixLeft - 2, sixTop + 4, kWhite));
    EXPECT_TRUE(six.Near(595 - sixLeft + 2, sixTop + 4, kWhite));
    EXPECT_TRUE(six.Near(595 - sixLeft - 3, sixTop + 4, kBackground));

    ExpectCells(RenderPdfPage(checks + "seven.pdf", 1), portrait, 0, 6, "seven pages, first");
    ExpectCells(RenderPdfPage(checks + "seven.pdf", 2), portrait, 6, 1, "seven pages, second");

    const RenderedPage one = RenderPdfPage(checks + "wide.pdf", 1);
    ASSERT_EQ(595, one.width);
    ExpectCells(one, wide, 0, 1, "one page on a wide sheet");
    // 540 points wide in the middle of the page.
    const int wideLeft = int(wide.Left()), wideTop = int(wide.Top());
    EXPECT_TRUE(one.Near(wideLeft + 538, wideTop + 4, kBackground));
    EXPECT_TRUE(one.Near(wideLeft + 542, wideTop + 4, kWhite));
    EXPECT_TRUE(one.Near(wideLeft + 4, wideTop - 2, kWhite));
    EXPECT_TRUE(one.Near(wideLeft + 4, wideTop + 358, kBackground));
    EXPECT_TRUE(one.Near(wideLeft + 4, wideTop + 362, kWhite));

    const RenderedPage even = RenderPdfPage(checks + "square.pdf", 1);
    ASSERT_EQ(595, even.width);
    ExpectCells(even, square, 0, 1, "one page on a square sheet");
    // 540 points wide and as high in the middle of the page.
    const int squareLeft = int(square.Left()), squareTop = int(square.Top());
    EXPECT_TRUE(even.Near(squareLeft + 538, squareTop + 4, kBackground));
    EXPECT_TRUE(even.Near(squareLeft + 542, squareTop + 4, kWhite));
    EXPECT_TRUE(even.Near(squareLeft + 4, squareTop + 538, kBackground));
    EXPECT_TRUE(even.Near(squareLeft + 4, squareTop + 542, kWhite));
}

// An export killed while its PDF is being written leaves the earlier export as it was and no PDF
// under a name of its own, cut or empty; the next start of the app removes the temporary file
// it was writing.
TEST(AppBooks, AnExportKilledMidWayLeavesTheEarlierExportAndNoPartialFile)
{
    const AppFixtureBundle bundle("Books");
    ASSERT_TRUE(bundle.built);
    const std::filesystem::path documents = bundle.path / "Documents", folder = documents / "PdfBooks";
    std::filesystem::create_directories(folder);
    const std::string earlierText = "%PDF-1.4 an earlier export";
    const std::filesystem::path earlier = folder / "PictureBook_19990101_000000.pdf";
    std::ofstream(earlier) << earlierText;
    // The export folder's files: "name size", sorted.
    const auto listing = [&folder]() {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path().filename().string() + " " + std::to_string(entry.file_size()));
        std::sort(files.begin(), files.end());
        return files;
    };
    const std::string marker = (documents / "ExportFrozen").string();
    const TestProcessRun killed = RunAppKilledAtMarker(bundle, "t=90 quit\n", 3000, "BOOK_EXPORT_KILL_STEP=freeze", marker);
    ASSERT_TRUE(killed.output.size() >= 7 && killed.output.substr(killed.output.size() - 7) == "killed\n") << killed.output;
    std::string writing;
    std::getline(std::ifstream(marker), writing);
    const std::vector<std::string> atKill = listing();
    // The earlier export, whole, and at most the temporary file of the PDF being written.
    EXPECT_TRUE(std::filesystem::exists(earlier) && std::filesystem::file_size(earlier) == earlierText.size()) << writing;
    for (const std::string& file : atKill)
        EXPECT_TRUE(file == earlier.filename().string() + " " + std::to_string(earlierText.size()) || file.find(".pdf.tmp ") != std::string::npos)
            << file << " after the kill, writing " << writing;

    const TestProcessRun after = RunApp(bundle, "t=3 quit\n", 300, "BOOK_EXPORT_KILL_STEP=after");
    EXPECT_EQ(0, after.exitCode) << after.output;
    EXPECT_NE(std::string::npos, after.output.find("app-note export kill after\n")) << after.output;
    EXPECT_EQ((std::vector<std::string>{earlier.filename().string() + " " + std::to_string(earlierText.size())}), listing()) << after.output;
    std::ifstream in(earlier);
    EXPECT_EQ(earlierText, std::string(std::istreambuf_iterator<char>(in), {}));
}

// A new book saved, then a picture, then the player killed before any pause or quit: the
// preference file in the home already holds the book's saved flag and the next book number after
// both, so that the next new book takes another number.
TEST(AppBooks, ANewBookSavedThenKilledKeepsItsPreferences)
{
    const AppFixtureBundle bundle("Books");
    ASSERT_TRUE(bundle.built);
    const std::string marker = (bundle.path / "Documents" / "BookSaved").string();
    const TestProcessRun killed = RunAppKilledAtMarker(bundle, "t=90 quit\n", 3000, "BOOK_SAVE_STEP=kill", marker);
    ASSERT_TRUE(killed.output.size() >= 7 && killed.output.substr(killed.output.size() - 7) == "killed\n") << killed.output;
    for (const char* file : {"PictureBookSavedBookNum_0.json", "PictureBookSavedBookNum_1.png"})
        EXPECT_TRUE(std::filesystem::exists(bundle.path / "Documents" / file)) << file << killed.output;
    std::ifstream in(bundle.path / "Library" / "Preferences" / "com.vuzad.picturebook.plist");
    std::string text{std::istreambuf_iterator<char>(in), {}};
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }), text.end());
    for (const char* entry :
         {"<key>PictureBook.NextBook</key><integer>2</integer>", "<key>PictureBookSavedBookNum_0_Saved</key><integer>1</integer>"})
        EXPECT_NE(std::string::npos, text.find(entry)) << entry << "\n" << text << killed.output;
}

// A save whose book file cannot be written (a folder where the file must go) logs the failure,
// gives the screen back and shows the notice that the book could not be saved.
TEST(AppBooks, AnUnwritableSaveGivesTheScreenBack)
{
    const AppFixtureBundle bundle("Books");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle, "t=20 quit\n", 600, "BOOK_SAVE_STEP=unwritable");
    EXPECT_EQ(0, run.exitCode) << run.output;
    ExpectPassed(Checks(run.output), {"AnUnwritableSaveGivesTheScreenBack"}, run.output);
    EXPECT_NE(std::string::npos, run.output.find("The book could not be written: IOException: ")) << run.output;
}

// A save into a read-only data folder logs the refused write, gives the screen back and shows the
// notice. Root
// writes into such a folder all the same, so a test run as root runs the player as the
// unprivileged user "nobody", to whom the bundle and its home are handed.
TEST(AppBooks, ASaveIntoAReadOnlyDataFolderGivesTheScreenBack)
{
    const AppFixtureBundle bundle("Books");
    ASSERT_TRUE(bundle.built);
    const std::string home = bundle.path.string();
    const std::string documents = home + "/Documents";
    // The probe's own folder of checks is there before the data folder is made read-only.
    ASSERT_EQ(0, std::system(("mkdir -p '" + documents + "/Checks'").c_str()));
    std::string user;
    if (!MakeReadOnlyForThePlayer(home, documents, user))
        GTEST_SKIP() << "the player's user can write into a read-only folder (no unprivileged user to run it as)";
    const TestProcessRun run = RunApp(bundle, "t=20 quit\n", 600, "BOOK_SAVE_STEP=readonly " + user);
    chmod(documents.c_str(), 0755);
    EXPECT_EQ(0, run.exitCode) << run.output;
    ExpectPassed(Checks(run.output), {"AReadOnlySaveGivesTheScreenBack"}, run.output);
    const std::string refused = "The book could not be written: UnauthorizedAccessException: ";
    EXPECT_NE(std::string::npos, run.output.find(refused)) << run.output;
    for (const auto& entry : std::filesystem::directory_iterator(documents))
        EXPECT_EQ("Checks", entry.path().filename().string()) << run.output;
}

// A new book drawn on in two pages and saved while its second page is drawn on, then twice
// opened again from its file, drawn on and saved, each time in a fresh start of the scene: the
// stored PNG pixels keep every colour exactly, the new strokes added where they were drawn.
TEST(AppBooks, ABookSavedAndReopenedThreeTimesKeepsItsColoursExactly)
{
    const AppFixtureBundle bundle("Colours");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle, "t=30 quit\n", 2400);
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_NE(std::string::npos, run.output.find("app-note colours done\n")) << run.output;
    for (const char* line :
         {"app-note colours round 1 drawn on page 2\n", "app-note colours round 2 drawn on page 1\n", "app-note colours round 3 drawn on page 2\n"})
        EXPECT_NE(std::string::npos, run.output.find(line)) << line << run.output;
    ExpectPassed(Checks(run.output),
                 {"AFirstSaveStoresThePageBeingDrawnOn",
                  "ASecondSaveOnTheSameScreenDoesNothing",
                  "ASecondSaveKeepsTheReopenedColours",
                  "AThirdSaveKeepsTheReopenedColours"},
                 run.output);
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
}

namespace
{
// The whole text of a file ("" when it cannot be read).
std::string FileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The book record of a shipped sample book, as the shipped settings hold it.
std::string ShippedSampleBook(const std::string& resourcePath)
{
    rapidjson::Document settings;
    const std::string text = FileText(VZ_CONTENT_FOLDER "/Settings.json");
    if (settings.Parse(text.c_str()).HasParseError() || !settings.HasMember("resources") || !settings["resources"].IsArray())
        return "";
    for (const auto& entry : settings["resources"].GetArray())
        if (entry.IsObject() && entry.HasMember("path") && entry["path"].IsString() && entry["path"].GetString() == resourcePath &&
            entry.HasMember("fields") && entry["fields"].HasMember("m_Script") && entry["fields"]["m_Script"].IsString())
            return entry["fields"]["m_Script"].GetString();
    return "";
}

// The book files of the data folder, by name.
std::vector<std::string> BookFiles(const std::filesystem::path& documents)
{
    std::vector<std::string> books;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(documents, failed))
        if (entry.path().filename().string().rfind("PictureBookSavedBookNum_", 0) == 0)
            books.push_back(entry.path().filename().string());
    std::sort(books.begin(), books.end());
    return books;
}
} // namespace

// The shipped app with books 1 to 8 saved through the library's ring of eight (the next number
// 1, the maximum 8) and books 0 and 10 to 48 taken by files of their own: a new book drawn on and
// saved takes 9, the one number that holds no book, and no other file changes; the shelf shows
// it first, and the library, whose eight slots show books 1 to 8, says one more book is on the
// shelf. Started again, a second new book finds every number taken: the notice says so and no
// file changes; the quit that ends the app, which keeps a changed book, finds them taken again.
TEST(AppBooks, ANewBookNeverTakesTheNumberOfAKeptBook)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf", "Menu"}));
    ASSERT_TRUE(bundle.built);
    const std::string sample = ShippedSampleBook("Samples/Sample5");
    ASSERT_FALSE(sample.empty());
    const std::filesystem::path documents = bundle.path / "Documents", shots = bundle.path / "shots";
    std::filesystem::create_directories(documents);
    std::string flags = "<key>PictureBook.NextBook</key><integer>1</integer>\n<key>PictureBook.MaxBooks</key><integer>8</integer>\n";
    for (int number = 0; number <= 48; ++number)
    {
        const std::string name = "PictureBookSavedBookNum_" + std::to_string(number);
        const bool shelved = number >= 1 && number <= 8;
        if (number != 9)
            std::ofstream(documents / (name + ".json")) << (shelved ? sample : "{\"pageCount\":0,\"pages\":[]}");
        if (shelved)
            flags += "<key>" + name + "_Saved</key><integer>1</integer>\n";
    }
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path, flags));
    std::map<std::string, std::string> before;
    for (const std::string& name : BookFiles(documents))
        before[name] = FileText(documents / name);
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    const std::string drawAndSave = "t=3 load-scene Editor\n" + StrokeAt(4.5, red) + TapAt(5.4, 160, 54);
    const TestProcessRun run =
        RunApp(bundle, drawAndSave + ShotAt(10.5, shots, "shelf") + "t=11 quit\n", 900, "", "--host-device=iPad7,5 --host-draw-taken-only");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    for (const auto& [name, text] : before)
        EXPECT_EQ(text, FileText(documents / name)) << name << " changed";
    const std::filesystem::path ninth = documents / "PictureBookSavedBookNum_9.json";
    ASSERT_TRUE(std::filesystem::exists(ninth)) << run.output;
    EXPECT_LT(400u, PageColour(SavedPagePicture(ninth, 0, bundle.path / "pages"), kStrokeRed));
    EXPECT_EQ(before.size() + 1, BookFiles(documents).size());
    // The newest book's cover first on the shelf: the red of its page.
    EXPECT_LT(50u, ColourCount(DumpedFrame(shots / "shelf.png"), 64, 416, 384, 656, kStrokeRed));

    // The library page's line under its shelves (white on the page's brown).
    const TestProcessRun library = RunApp(bundle,
                                          "t=3 load-scene Menu\n" + TapAt(5.0, 974, 384) + ShotAt(9.0, shots, "library") + "t=9.5 quit\n",
                                          700,
                                          "",
                                          "--host-device=iPad7,5 --host-draw-taken-only");
    EXPECT_EQ(0, library.exitCode) << library.output;
    EXPECT_LT(500u, ColourCount(DumpedFrame(shots / "library.png"), 300, 1320, 1748, 1420, kWhite, 30)) << library.output;

    before[ninth.filename().string()] = FileText(ninth);
    const TestProcessRun full =
        RunApp(bundle, drawAndSave + ShotAt(7.0, shots, "full") + "t=8 quit\n", 600, "", "--host-device=iPad7,5 --host-draw-taken-only");
    EXPECT_EQ(0, full.exitCode) << full.output;
    EXPECT_EQ(2u, Occurrences(full.output, "Every book number holds a book; the new book is not written over any of them: 48\n")) << full.output;
    for (const auto& [name, text] : before)
        EXPECT_EQ(text, FileText(documents / name)) << name << " changed";
    EXPECT_EQ(before.size(), BookFiles(documents).size());
    const DumpedFrame notice(shots / "full.png");
    EXPECT_GT(0.5, NoticeBoxWhite(notice));
    EXPECT_LT(500u, NoticeBoxInk(notice));
}

// The shipped editor on the tablet, a new book: a red stroke, then the app goes to the
// background (where a tablet may end it) and comes back; a blue stroke on page 2, the background
// again and back; a green stroke, the background and the app ended there. The one book file holds
// page 1 with the red and page 2 with the blue and the green, and each trip left the page on
// screen as it was.
TEST(AppBooks, GoingToTheBackgroundKeepsTheBookInOneFile)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
    ASSERT_TRUE(bundle.built);
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));
    const std::filesystem::path documents = bundle.path / "Documents", shots = bundle.path / "shots";
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    const std::vector<std::pair<int, int>> blue = {{300, 300}, {400, 305}, {500, 312}, {600, 320}};
    const std::vector<std::pair<int, int>> green = {{300, 430}, {400, 435}, {500, 440}, {600, 445}};
    std::string script = "t=3 load-scene Editor\n" + StrokeAt(4.5, red) + "t=5.5 background\nt=25.5 foreground\n" + ShotAt(26.0, shots, "back");
    script += TapAt(26.5, 624, 54) + TapAt(27.0, 896, 384) + StrokeAt(27.5, blue) + "t=28.5 background\nt=29 foreground\n";
    script += TapAt(29.5, 976, 304) + StrokeAt(30.0, green) + "t=31 background\nt=32 quit\n";
    const TestProcessRun run = RunApp(bundle, script, 2400, "", "--host-device=iPad7,5 --host-draw-taken-only");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("-> applicationWillTerminate()")) << run.output;

    EXPECT_EQ(std::vector<std::string>{"PictureBookSavedBookNum_0.json"}, BookFiles(documents)) << run.output;
    const std::filesystem::path book = documents / "PictureBookSavedBookNum_0.json";
    const DumpedFrame first = SavedPagePicture(book, 0, bundle.path / "pages"), second = SavedPagePicture(book, 1, bundle.path / "pages");
    ASSERT_LT(0u, first.width) << run.output;
    ASSERT_LT(0u, second.width) << run.output;
    EXPECT_LT(400u, PageColour(first, kStrokeRed));
    EXPECT_EQ(0u, PageColour(first, kStrokeBlue));
    EXPECT_LT(400u, PageColour(second, kStrokeBlue));
    EXPECT_LT(400u, PageColour(second, kStrokeGreen));
    const StrokeRed shown = RedOfTheStroke(DumpedFrame(shots / "back.png"), red, 16.0);
    EXPECT_LT(400u, shown.onPage);
    EXPECT_GT(shown.onPage / 50, shown.astray);
}

// The shipped editor told the device runs short of memory after a red stroke on a new book, then
// ended without going to the background: the book is kept in one file, its page with the red.
TEST(AppBooks, AMemoryWarningKeepsTheChangedBook)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
    ASSERT_TRUE(bundle.built);
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));
    const std::filesystem::path documents = bundle.path / "Documents";
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    const std::string script = "t=3 load-scene Editor\n" + StrokeAt(4.5, red) + "t=5.5 memory-warning\nt=6.5 quit\n";
    const TestProcessRun run = RunApp(bundle, script, 600, "", "--host-device=iPad7,5 --host-draw-taken-only");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_EQ(std::vector<std::string>{"PictureBookSavedBookNum_0.json"}, BookFiles(documents)) << run.output;
    const DumpedFrame page = SavedPagePicture(documents / "PictureBookSavedBookNum_0.json", 0, bundle.path / "pages");
    ASSERT_LT(0u, page.width) << run.output;
    EXPECT_LT(400u, PageColour(page, kStrokeRed));
}

namespace
{
// The player on the bundle with the host script, run by `user` (a command prefix, or ""); once
// its output shows `line` the player is stopped, `repair` (a shell command) is run and the
// player goes on.
TestProcessRun RunAppRepairedAtLine(const AppFixtureBundle& bundle, const std::string& script, int frames, const std::string& user,
                                    const std::string& line, const std::string& repair)
{
    const std::string output = bundle.path.string() + "/repaired-run.txt";
    return RunTestProcess(user + " '" VZ_PLAYER_PROGRAM "' " + AppArguments(bundle, script, frames, "--host-device=iPad7,5") + " > '" + output +
                          "' 2>&1 & player=$!; until grep -qF '" + line + "' '" + output +
                          "' 2>/dev/null; do kill -0 $player 2>/dev/null || break; sleep 0.01; done; kill -STOP $player; " + repair +
                          "; kill -CONT $player; wait $player; status=$?; cat '" + output + "'; exit $status");
}
} // namespace

// The shipped editor with no data folder to write to, once on a read-only home (run by an
// unprivileged user, as root writes anywhere) and once with a file where the data folder goes:
// a red stroke and the save log that there is no data folder; the notice says the book could not
// be saved, a turn to page 2 while it shows keeps page 1 without it, and it goes after its time;
// a blue stroke then shows (the input is back). Once the home is writable (the folder's place
// free) the next save writes the book, page 1 with the red and no trace of the notice, page 2
// with the blue, without a restart, and says nothing of a missing folder again.
TEST(AppBooks, ASaveWithNoDataFolderShowsTheNoticeAndTheNextSaveFindsTheFolder)
{
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    const std::vector<std::pair<int, int>> blue = {{300, 300}, {400, 305}, {500, 312}, {600, 320}};
    for (const bool readOnlyHome : {true, false})
    {
        const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
        ASSERT_TRUE(bundle.built);
        ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));
        const std::string home = bundle.path.string();
        const std::filesystem::path documents = bundle.path / "Documents", shots = bundle.path / "shots";
        std::filesystem::create_directories(shots);
        std::string user, repair;
        if (readOnlyHome)
        {
            if (!MakeReadOnlyForThePlayer(home, home, user))
                continue;
            repair = "chmod 0755 '" + home + "'";
        }
        else
        {
            std::ofstream(documents) << "not a folder";
            repair = "rm -f '" + documents.string() + "'";
        }
        const std::string script = "t=3 load-scene Editor\n" + StrokeAt(4.5, red) + TapAt(5.4, 160, 54) + TapAt(6.5, 624, 54) +
                                   ShotAt(7.0, shots, "notice") + ShotAt(10.0, shots, "closed") + TapAt(10.3, 896, 384) + StrokeAt(10.5, blue) +
                                   ShotAt(11.5, shots, "drawn") + TapAt(40.0, 160, 54) + "t=46 quit\n";
        const TestProcessRun run = RunAppRepairedAtLine(bundle, script, 3000, user, "There is no data folder to write to.", repair);
        chmod(home.c_str(), 0755);
        const std::string what = readOnlyHome ? "a read-only home" : "a file for the data folder";
        EXPECT_EQ(0, run.exitCode) << what << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Exception")) << what << run.output;
        EXPECT_EQ(1u, Occurrences(run.output, "There is no data folder to write to.\n")) << what << run.output;

        const DumpedFrame notice(shots / "notice.png"), closed(shots / "closed.png"), drawn(shots / "drawn.png");
        EXPECT_GT(0.5, NoticeBoxWhite(notice)) << what;
        EXPECT_LT(500u, NoticeBoxInk(notice)) << what;
        EXPECT_LT(0.9, NoticeBoxWhite(closed)) << what;
        EXPECT_LT(400u, PageColour(drawn, kStrokeBlue)) << what;

        const std::filesystem::path book = documents / "PictureBookSavedBookNum_0.json";
        ASSERT_TRUE(std::filesystem::exists(book)) << what << run.output;
        const DumpedFrame first = SavedPagePicture(book, 0, bundle.path / "pages"), second = SavedPagePicture(book, 1, bundle.path / "pages");
        EXPECT_LT(400u, PageColour(first, kStrokeRed)) << what;
        EXPECT_EQ(0u, PageColour(first, kNoticeInk)) << what;
        EXPECT_LT(400u, PageColour(second, kStrokeBlue)) << what;
    }
}

namespace
{
// The shipped twelve-page sample book as a saved book's record, cut to its first `pages` pages.
std::string SavedBookOfSamplePages(int pages)
{
    rapidjson::Document record;
    const std::string sample = ShippedSampleBook("Samples/Sample12");
    if (record.Parse(sample.c_str()).HasParseError() || !record.IsObject() || !record.HasMember("pages") || !record["pages"].IsArray() ||
        int(record["pages"].Size()) < pages)
        return "";
    record["pageCount"].SetInt(pages);
    while (int(record["pages"].Size()) > pages)
        record["pages"].PopBack();
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    record.Accept(writer);
    return text.GetString();
}

// A home whose shelf holds saved books of these page counts, the first newest (book n of n down
// to book 1, the next number n + 1), the drawing demonstration already seen twice; the books'
// texts by shelf place, empty when one cannot be written.
std::vector<std::string> ShelveSavedBooks(const std::filesystem::path& home, const std::vector<int>& pages)
{
    const std::filesystem::path documents = home / "Documents";
    std::filesystem::create_directories(documents);
    const int count = int(pages.size());
    std::string flags = "<key>PictureBook.NextBook</key><integer>" + std::to_string(count + 1) + "</integer>\n";
    std::vector<std::string> books;
    for (int place = 0; place < count; ++place)
    {
        const std::string name = "PictureBookSavedBookNum_" + std::to_string(count - place);
        books.push_back(SavedBookOfSamplePages(pages[size_t(place)]));
        std::ofstream(documents / (name + ".json")) << books.back();
        flags += "<key>" + name + "_Saved</key><integer>1</integer>\n";
    }
    if (!WriteDemonstrationSeenPreferences(home, flags))
        books.assign(books.size(), "");
    return books;
}

// The book file at a shelf place of ShelveSavedBooks among `count` books.
std::filesystem::path ShelvedBook(const std::filesystem::path& home, int count, int place)
{
    return home / "Documents" / ("PictureBookSavedBookNum_" + std::to_string(count - place) + ".json");
}

// A tap on the cover at a shelf place (the places run from the left, 202 points apart).
std::string CoverTapAt(double time, int place)
{
    return TapAt(time, 110 + 202 * place, 268);
}

// The page count of a saved book file (-1 when it cannot be read).
int SavedPageCount(const std::filesystem::path& book)
{
    rapidjson::Document record;
    const std::string text = FileText(book);
    if (record.Parse(text.c_str()).HasParseError() || !record.IsObject() || !record.HasMember("pageCount") || !record["pageCount"].IsInt())
        return -1;
    return record["pageCount"].GetInt();
}

// The pages after the first of a book file whose pictures are not those of the same pages of
// the book written before, named from 2.
std::vector<int> ChangedLaterPages(const std::filesystem::path& book, const std::string& before, const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path earlier = folder / "earlier.json";
    std::ofstream(earlier) << before;
    std::vector<int> changed;
    for (int page = 1; page < SavedPageCount(earlier); ++page)
    {
        const DumpedFrame was = SavedPagePicture(earlier, size_t(page), folder / "was"), is = SavedPagePicture(book, size_t(page), folder / "is");
        if (was.width == 0 || was.width != is.width || was.height != is.height || was.pixels != is.pixels)
            changed.push_back(page + 1);
    }
    return changed;
}

// The stroke drawn while a book opens, across the middle of the page; and the share of the page's
// area of a tablet frame that shows the loading overlay's 40 % black over the white page.
const std::vector<std::pair<int, int>> kEarlyStroke = {{300, 300}, {400, 320}, {500, 340}, {600, 360}};

double LoadingShadeShare(const DumpedFrame& frame)
{
    static const int kShadedWhite[3] = {153, 153, 153};
    return double(ColourCount(frame, 416, 232, 1632, 1144, kShadedWhite, 6)) / (1216.0 * 912.0);
}
} // namespace

// The shipped shelf and editor on the tablet: saved books (every page of them drawn) are opened
// from the shelf, and while their pages are still being read in (over a tenth of a second a page)
// the child draws a stroke or puts a stamp on the page 0.6 s or 1.2 s after the cover tap, then
// taps back or save, or the app goes to the background (and comes back), or is told memory runs
// short and is ended.
// The loading overlay shows meanwhile and the page takes no change: the book file stays as it
// was, every page kept. Once the pages are in, the overlay has gone, the page shows the book's
// page 1 and takes a stroke, which a save keeps with every other page as it was.
TEST(AppBooks, ABookStillOpeningTakesNoChangeAndStaysWhole)
{
    struct OpeningCase
    {
        int pages;
        bool stamp;
        double at;
        const char* ending;
    };
    // Each launch opens the books of its cases one after another, from the left of the shelf; a
    // memory warning ends its launch.
    const std::vector<std::vector<OpeningCase>> launches = {
        {{12, false, 0.6, "back"}, {12, false, 1.2, "back"}, {3, false, 0.6, "back"}, {12, true, 0.6, "back"}},
        {{12, false, 0.6, "save"}, {12, false, 1.2, "save"}, {3, false, 0.6, "save"}},
        {{12, false, 0.6, "background"}, {12, false, 1.2, "background"}, {3, false, 0.6, "background"}, {12, false, 0.6, "memory-warning"}},
    };
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    constexpr double kVisitSeconds = 9.0;
    for (const std::vector<OpeningCase>& cases : launches)
    {
        const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Shelf", "Editor"}));
        ASSERT_TRUE(bundle.built);
        std::vector<int> pages;
        for (const OpeningCase& opening : cases)
            pages.push_back(opening.pages);
        const std::vector<std::string> before = ShelveSavedBooks(bundle.path, pages);
        for (const std::string& book : before)
            ASSERT_FALSE(book.empty());
        const std::filesystem::path shots = bundle.path / "shots";
        std::string script = "t=3 load-scene Shelf\n";
        for (size_t place = 0; place < cases.size(); ++place)
        {
            const OpeningCase& opening = cases[place];
            const double tap = 5.5 + kVisitSeconds * double(place), at = tap + opening.at, end = at + 0.3;
            const std::string ending = opening.ending;
            script += CoverTapAt(tap, int(place));
            // The stamp: the stamp tool, then a tap on the page.
            script += opening.stamp ? TapAt(at - 0.3, 689, 704) + TapAt(at, 400, 300) : StrokeAt(at, kEarlyStroke);
            if (place == 0)
                script += ShotAt(at + 0.25, shots, ending + "-opening");
            // (The pages do not come in while the app is in the background.)
            if (place == 0 && ending != "back")
                script += ShotAt(tap + (ending == "background" ? 3.6 : 2.9), shots, ending + "-opened");
            if (ending == "back" || ending == "save")
                script += TapAt(end, ending == "back" ? 48 : 160, 54);
            else
                script += "t=" + std::to_string(end) + " " + ending + "\n";
            if (ending == "memory-warning")
                script += "t=" + std::to_string(end + 0.7) + " quit\n";
            if (ending == "background")
                script += "t=" + std::to_string(end + 1.0) + " foreground\n";
            // Once the pages are in: a red stroke kept by a save, or back, which has nothing to keep.
            if (ending == "save")
                script += StrokeAt(tap + 3.0, red) + TapAt(tap + 3.8, 160, 54);
            else if (ending != "memory-warning")
                script += TapAt(tap + 3.8, 48, 54);
        }
        script += "t=" + std::to_string(5.5 + kVisitSeconds * double(cases.size())) + " quit\n";
        const TestProcessRun run = RunApp(bundle, script, 600 + int(kVisitSeconds * 60) * int(cases.size()), "", "--host-device=iPad7,5");
        EXPECT_EQ(0, run.exitCode) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;

        const std::string first = cases[0].ending;
        // The overlay over the blank page while the pages come in; then, where the editor
        // stays, the book's page 1.
        EXPECT_LT(0.9, LoadingShadeShare(DumpedFrame(shots / (first + "-opening.png")))) << first;
        if (first != "back")
        {
            const DumpedFrame opened(shots / (first + "-opened.png"));
            EXPECT_GT(0.01, LoadingShadeShare(opened)) << first;
            std::ofstream(bundle.path / "first.json") << before[0];
            EXPECT_LT(0.9, MatchedShare(opened, 416, 232, 1216, 912, SavedPagePicture(bundle.path / "first.json", 0, bundle.path / "first")))
                << first;
        }
        for (size_t place = 0; place < cases.size(); ++place)
        {
            const OpeningCase& opening = cases[place];
            const std::filesystem::path book = ShelvedBook(bundle.path, int(cases.size()), int(place));
            const std::string what = std::string(opening.stamp ? "a stamp" : "a stroke") + " at " + std::to_string(opening.at) + " s on a book of " +
                                     std::to_string(opening.pages) + " pages, then " + opening.ending;
            if (std::string(opening.ending) != "save")
            {
                EXPECT_TRUE(before[place] == FileText(book)) << what << ": the book was written, with " << SavedPageCount(book) << " pages\n"
                                                             << run.output;
                continue;
            }
            // The stroke drawn once the pages were in, on page 1; the other pages as they were.
            EXPECT_EQ(opening.pages, SavedPageCount(book)) << what << "\n" << run.output;
            EXPECT_LT(400u, PageColour(SavedPagePicture(book, 0, bundle.path / "saved"), kStrokeRed)) << what;
            EXPECT_EQ(std::vector<int>{}, ChangedLaterPages(book, before[place], bundle.path / "pages")) << what;
        }
    }
}

// The shipped shelf and editor on the tablet: a red stroke on a new book (opened as the shelf's
// "+" does) or on a reopened one of 12 or 1 pages, then save or back, and the hand button or the
// trash 0.1 s or 0.2 s after that tap, while the save waits its quarter second before writing:
// neither changes what is written, and the book keeps the stroke and every other page as it was.
// The same for the export's tap on a new book, which back then saves once the export is done.
TEST(AppBooks, TheHandButtonOrTheTrashRightAfterASaveOrBackKeepTheBook)
{
    struct HeldCase
    {
        const char* after;
        const char* button;
        double delay;
    };
    const std::vector<HeldCase> cases = {{"save", "hand", 0.1},
                                         {"save", "hand", 0.2},
                                         {"save", "trash", 0.1},
                                         {"save", "trash", 0.2},
                                         {"back", "hand", 0.1},
                                         {"back", "hand", 0.2},
                                         {"back", "trash", 0.1},
                                         {"back", "trash", 0.2}};
    const std::vector<HeldCase> exports = {{"export", "hand", 0.1}, {"export", "trash", 0.1}, {"export", "trash", 0.2}};
    // Quick taps (a twentieth of a second down), the button's the delay after the tap of save, back
    // or export; back 4 s after an export.
    const auto quickTap = [](double time, int x, int y) {
        const std::string at = " 1 " + std::to_string(x) + " " + std::to_string(y) + "\n";
        return "t=" + std::to_string(time) + " touch-down" + at + "t=" + std::to_string(time + 0.05) + " touch-up" + at;
    };
    const auto steps = [&quickTap](const HeldCase& held, double stroke, const std::vector<std::pair<int, int>>& line) {
        const double tapped = stroke + 0.9;
        const std::string after = held.after;
        const bool hand = std::string(held.button) == "hand";
        return StrokeAt(stroke, line) +
               quickTap(tapped,
                        after == "save"   ? 160
                        : after == "back" ? 48
                                          : 864,
                        54) +
               quickTap(tapped + held.delay, hand ? 936 : 976, hand ? 704 : 54) + (after == "export" ? quickTap(tapped + 4.0, 48, 54) : "");
    };
    const auto describe = [](const HeldCase& held, const std::string& book) {
        return std::string(held.button) + " " + std::to_string(held.delay) + " s after " + held.after + " on " + book;
    };
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};

    // New books, one after another: each takes the next number.
    {
        const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Shelf", "Editor"}));
        ASSERT_TRUE(bundle.built);
        ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));
        std::vector<HeldCase> visits = cases;
        visits.insert(visits.end(), exports.begin(), exports.end());
        std::string script;
        double opened = 3.0;
        for (const HeldCase& visit : visits)
        {
            script += "t=" + std::to_string(opened) + " load-scene Editor\n" + steps(visit, opened + 1.5, red);
            opened += std::string(visit.after) == "export" ? 11.0 : 7.0;
        }
        script += "t=" + std::to_string(opened) + " quit\n";
        const TestProcessRun run = RunApp(bundle, script, int(opened * 60) + 120, "", "--host-device=iPad7,5");
        EXPECT_EQ(0, run.exitCode) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
        for (size_t visit = 0; visit < visits.size(); ++visit)
        {
            const std::filesystem::path book = bundle.path / "Documents" / ("PictureBookSavedBookNum_" + std::to_string(visit) + ".json");
            const std::string what = describe(visits[visit], "a new book");
            EXPECT_EQ(1, SavedPageCount(book)) << what << "\n" << run.output;
            const DumpedFrame page = SavedPagePicture(book, 0, bundle.path / "pages");
            EXPECT_LT(400u, PageColour(page, kStrokeRed)) << what;
            EXPECT_LT(100u, page.width) << what;
        }
    }

    // Reopened books from the shelf, of 12 pages and of 1, four to a launch.
    for (size_t first = 0; first < cases.size(); first += 4)
    {
        const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Shelf", "Editor"}));
        ASSERT_TRUE(bundle.built);
        const std::vector<int> pages = {12, 1, 12, 1};
        const std::vector<std::string> before = ShelveSavedBooks(bundle.path, pages);
        for (const std::string& book : before)
            ASSERT_FALSE(book.empty());
        constexpr double kVisitSeconds = 10.0;
        std::string script = "t=3 load-scene Shelf\n";
        for (int place = 0; place < 4; ++place)
        {
            const double tap = 5.5 + kVisitSeconds * double(place);
            script += CoverTapAt(tap, place) + steps(cases[first + size_t(place)], tap + 3.0, red);
        }
        script += "t=" + std::to_string(5.5 + kVisitSeconds * 4) + " quit\n";
        const TestProcessRun run = RunApp(bundle, script, 600 + int(kVisitSeconds * 60) * 4, "", "--host-device=iPad7,5");
        EXPECT_EQ(0, run.exitCode) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
        for (int place = 0; place < 4; ++place)
        {
            const std::filesystem::path book = ShelvedBook(bundle.path, 4, place);
            const std::string what = describe(cases[first + size_t(place)], "a reopened book of " + std::to_string(pages[size_t(place)]) + " pages");
            EXPECT_EQ(pages[size_t(place)], SavedPageCount(book)) << what << "\n" << run.output;
            EXPECT_LT(400u, PageColour(SavedPagePicture(book, 0, bundle.path / "saved"), kStrokeRed)) << what;
            EXPECT_EQ(std::vector<int>{}, ChangedLaterPages(book, before[size_t(place)], bundle.path / "pages")) << what;
        }
    }
}

// What runs killed while exporting and saving leave in the home of the shipped app: the
// temporary file of the PDF being written, that of the picker's copy of it, those of a book of
// number 0 and of another, and of the export's backup. Started again, the app removes them all
// before any screen writes; the export's backup itself, finished files and files of other names
// stay.
TEST(AppBooks, StartUpRemovesWhatKilledExportsAndSavesLeft)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
    ASSERT_TRUE(bundle.built);
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));
    const std::filesystem::path documents = bundle.path / "Documents";
    const std::vector<std::string> left = {"Documents/PdfBooks/PictureBook_20260101_000019.pdf.tmp",
                                           "Exports/PictureBook_20260101_000019.pdf.Q7rT2x",
                                           "Documents/PictureBookSavedBookNum_0.json.tmp",
                                           "Documents/PictureBookSavedBookNum_31.json.tmp",
                                           "Documents/PdfExportBackup.json.tmp"};
    const std::vector<std::string> kept = {"Documents/PdfBooks/PictureBook_20251231_235959.pdf",
                                           "Exports/PictureBook_20251231_235959.pdf",
                                           "Documents/PictureBookSavedBookNum_31.json",
                                           "Documents/PdfExportBackup.json",
                                           "Documents/Notes.json.tmp"};
    for (const std::vector<std::string>* files : {&left, &kept})
        for (const std::string& file : *files)
        {
            std::filesystem::create_directories((bundle.path / file).parent_path());
            std::ofstream(bundle.path / file) << "{\"pageCount\":0,\"pages\":[]}";
        }
    const TestProcessRun run = RunApp(bundle, "t=3 quit\n", 240, "", "--host-device=iPad7,5 --host-draw-taken-only");
    EXPECT_EQ(0, run.exitCode) << run.output;
    for (const std::string& file : left)
        EXPECT_FALSE(std::filesystem::exists(bundle.path / file)) << file << " stayed\n" << run.output;
    for (const std::string& file : kept)
        EXPECT_TRUE(std::filesystem::exists(bundle.path / file)) << file << " went\n" << run.output;
}

namespace
{
// How the shipped editor is left in the cases of the test below, from a new book or from book 0
// reopened from the shelf: the host script's lines after the red stroke that ends at `drawn`
// seconds, and whether the app comes back from the background to finish the export.
struct LeavingCase
{
    const char* what;
    bool reopened;
    std::string (*leave)(double drawn);
    bool comesBack;
    // The leaving draws in blue on page 2 first.
    bool secondPage;
};

// The next page, the blue swatch and a blue stroke on page 2 from `time`.
std::string BlueOnTheNextPage(double time)
{
    return TapAt(time, 624, 54) + TapAt(time + 0.6, 896, 384) + StrokeAt(time + 1.2, {{300, 300}, {400, 305}, {500, 312}, {600, 320}});
}

// The book file of number 0 and its first page's picture, or an empty picture.
DumpedFrame FirstSavedPage(const std::filesystem::path& home)
{
    return SavedPagePicture(home / "Documents" / "PictureBookSavedBookNum_0.json", 0, home / "pages");
}
} // namespace

// The shipped editor on the tablet, a red stroke on a new book or on book 0 (a blue stroke,
// saved, reopened from the shelf), then the app left while a PDF export or a save runs, or ended
// in the foreground: the background 0.5 s into an export and ended there (the export's pictures
// are scaled into its sheet by then), the same before the export's backup is written (0.05 s
// after the tap), the background 0.1 s into a save's wait and ended there,
// a quit 1 s after the stroke (also after a turn to page 2 drawn on in blue, which page 2 then
// holds), a quit 0.5 s into an export and one before its backup. Each time
// the one book file holds the red, and the blue of the reopened book. The background during an
// export that the app comes back from: the export finishes (its PDF written), the page shows
// the red again and the book holds it.
TEST(AppBooks, LeavingDuringAnExportOrASaveOrEndedInTheForegroundKeepsTheBook)
{
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    const std::vector<std::pair<int, int>> blue = {{300, 300}, {400, 305}, {500, 312}, {600, 320}};
    const auto exportThenBackground = [](double drawn) {
        return TapAt(drawn + 0.7, 864, 54) + "t=" + std::to_string(drawn + 1.3) + " background\nt=" + std::to_string(drawn + 3.3) + " quit\n";
    };
    const LeavingCase cases[] = {
        {"the background 0.5 s into an export, then ended", false, exportThenBackground, false, false},
        {"the background 0.5 s into an export of a reopened book, then ended", true, exportThenBackground, false, false},
        {"the background before the export's backup, then ended",
         false,
         [](double drawn) {
             return TapAt(drawn + 0.7, 864, 54) + "t=" + std::to_string(drawn + 0.85) + " background\nt=" + std::to_string(drawn + 2.85) + " quit\n";
         },
         false,
         false},
        {"the background 0.1 s into a save's wait, then ended",
         false,
         [](double drawn) {
             return TapAt(drawn + 0.7, 160, 54) + "t=" + std::to_string(drawn + 0.9) + " background\nt=" + std::to_string(drawn + 2.9) + " quit\n";
         },
         false,
         false},
        {"a quit in the foreground", false, [](double drawn) { return "t=" + std::to_string(drawn + 1.0) + " quit\n"; }, false, false},
        {"a quit in the foreground on a reopened book",
         true,
         [](double drawn) { return "t=" + std::to_string(drawn + 1.0) + " quit\n"; },
         false,
         false},
        {"a quit 0.5 s into an export",
         false,
         [](double drawn) { return TapAt(drawn + 0.7, 864, 54) + "t=" + std::to_string(drawn + 1.3) + " quit\n"; },
         false,
         false},
        {"a quit before the export's backup",
         false,
         [](double drawn) { return TapAt(drawn + 0.7, 864, 54) + "t=" + std::to_string(drawn + 0.85) + " quit\n"; },
         false,
         false},
        {"the background 0.5 s into an export, then back",
         false,
         [](double drawn) {
             return TapAt(drawn + 0.7, 864, 54) + "t=" + std::to_string(drawn + 1.3) + " background\nt=" + std::to_string(drawn + 3.3) +
                    " foreground\n";
         },
         true,
         false},
        {"a quit in the foreground after a turn to page 2 and a stroke there",
         false,
         [](double drawn) { return BlueOnTheNextPage(drawn + 0.5) + "t=" + std::to_string(drawn + 3.0) + " quit\n"; },
         false,
         true},
    };
    for (const LeavingCase& leaving : cases)
    {
        const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
        ASSERT_TRUE(bundle.built);
        ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));
        const std::filesystem::path shots = bundle.path / "shots";
        // A reopened book: the blue swatch and its stroke, saved (the playback leads into the
        // shelf), and the shelf's first cover.
        std::string script = "t=3 load-scene Editor\n";
        double start = 4.5;
        if (leaving.reopened)
        {
            script += TapAt(4.0, 896, 384) + StrokeAt(4.5, blue) + TapAt(5.4, 160, 54) + TapAt(11.0, 112, 270);
            start = 14.5;
        }
        const double drawn = start + 0.25;
        script += StrokeAt(start, red) + leaving.leave(drawn);
        if (leaving.comesBack)
            script += ShotAt(drawn + 8.0, shots, "back") + "t=" + std::to_string(drawn + 8.5) + " quit\n";
        const TestProcessRun run =
            RunApp(bundle, script, int((drawn + 10.0) * kTabletFramesPerSecond), "", "--host-device=iPad7,5 --host-draw-taken-only");
        EXPECT_EQ(0, run.exitCode) << leaving.what << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Exception")) << leaving.what << run.output;
        EXPECT_NE(std::string::npos, run.output.find("-> applicationWillTerminate()")) << leaving.what << run.output;
        EXPECT_EQ(std::vector<std::string>{"PictureBookSavedBookNum_0.json"}, BookFiles(bundle.path / "Documents")) << leaving.what << run.output;
        const DumpedFrame page = FirstSavedPage(bundle.path);
        EXPECT_LT(0u, page.width) << leaving.what << run.output;
        EXPECT_LT(400u, PageColour(page, kStrokeRed)) << leaving.what;
        if (leaving.reopened)
            EXPECT_LT(400u, PageColour(page, kStrokeBlue)) << leaving.what;
        else
            EXPECT_EQ(0u, PageColour(page, kStrokeBlue)) << leaving.what;
        if (leaving.secondPage)
        {
            const DumpedFrame second = SavedPagePicture(bundle.path / "Documents" / "PictureBookSavedBookNum_0.json", 1, bundle.path / "pages");
            EXPECT_LT(400u, PageColour(second, kStrokeBlue)) << leaving.what;
            EXPECT_EQ(0u, PageColour(second, kStrokeRed)) << leaving.what;
        }
        if (leaving.comesBack)
        {
            size_t pdfs = 0;
            std::error_code failed;
            for (const auto& entry : std::filesystem::directory_iterator(bundle.path / "Documents" / "PdfBooks", failed))
                pdfs += entry.path().extension() == ".pdf" ? 1 : 0;
            EXPECT_EQ(1u, pdfs) << leaving.what << run.output;
            const StrokeRed shown = RedOfTheStroke(DumpedFrame(shots / "back.png"), red, 16.0);
            EXPECT_LT(400u, shown.onPage) << leaving.what;
            EXPECT_GT(shown.onPage / 50, shown.astray) << leaving.what;
        }
    }
}

// The shipped editor on the tablet, a red stroke on a new book and the export, then the app goes
// to the background 0.5 s into the export (its pictures scaled into its sheet by then) or before
// its backup is written, and is killed (SIGKILL, no quit) once the book file is there, long
// before the app would come back or end: the one book file holds the red, written with no
// termination.
TEST(AppBooks, TheBackgroundDuringAnExportKeepsTheBookOfAnAppKilledThere)
{
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    for (const double intoTheExport : {0.6, 0.15})
    {
        const std::string what = intoTheExport > 0.5 ? "0.5 s into the export" : "before the export's backup";
        const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
        ASSERT_TRUE(bundle.built);
        ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));
        const std::filesystem::path documents = bundle.path / "Documents", book = documents / "PictureBookSavedBookNum_0.json";
        const std::string script = "t=3 load-scene Editor\n" + StrokeAt(4.5, red) + TapAt(5.45, 864, 54) +
                                   "t=" + std::to_string(5.45 + intoTheExport) + " background\nt=3000 foreground\n";
        const TestProcessRun run = RunAppKilledAtMarker(bundle, script, 3400 * kTabletFramesPerSecond, "", book.string(), "--host-device=iPad7,5");
        ASSERT_TRUE(run.output.size() >= 7 && run.output.substr(run.output.size() - 7) == "killed\n") << what << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("-> applicationWillTerminate()")) << what << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Exception")) << what << run.output;
        EXPECT_EQ(std::vector<std::string>{"PictureBookSavedBookNum_0.json"}, BookFiles(documents)) << what << run.output;
        EXPECT_LT(400u, PageColour(SavedPagePicture(book, 0, bundle.path / "pages"), kStrokeRed)) << what << run.output;
    }
}

namespace
{
// The preference entries that have the editor open saved book `number`, as its shelf item does.
std::string OpeningSavedBook(int number)
{
    const std::string name = "PictureBookSavedBookNum_" + std::to_string(number);
    return "<key>PictureBook.BookSource</key><string>SavedBook</string>\n<key>PictureBook.CurrentBook</key><string>" + name +
           "</string>\n<key>PictureBook.NextBook</key><integer>" + std::to_string(number + 1) + "</integer>\n<key>" + name +
           "_Saved</key><integer>1</integer>\n";
}

// The JSON text of a document.
std::string JsonText(const rapidjson::Value& value)
{
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    value.Accept(writer);
    return text.GetString();
}
} // namespace

// The shipped editor on the tablet with the twelve-page sample as saved book 0, opened: a red
// stroke on page 1, the export, and 5 s into it (its later sheets made, the pictures of the
// first destroyed, the previews strip showing no black for page 1's) the background, where the
// app is ended. The book file holds twelve pages, page 1 with the red, pages 2 to 12 each the
// picture it held before, pixel for pixel.
TEST(AppBooks, TheBackgroundDuringTheExportOfATwelvePageBookKeepsEveryPage)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
    ASSERT_TRUE(bundle.built);
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path, OpeningSavedBook(0)));
    const std::string sample = ShippedSampleBook("Samples/Sample12");
    ASSERT_FALSE(sample.empty());
    const std::filesystem::path documents = bundle.path / "Documents", original = bundle.path / "original.json";
    std::filesystem::create_directories(documents);
    std::ofstream(documents / "PictureBookSavedBookNum_0.json") << sample;
    std::ofstream(original) << sample;
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    const std::filesystem::path shots = bundle.path / "shots";
    const std::string script =
        "t=3 load-scene Editor\n" + StrokeAt(7.0, red) + TapAt(7.7, 864, 54) + ShotAt(12.7, shots, "exporting") + "t=12.8 background\nt=14.8 quit\n";
    const TestProcessRun run = RunApp(bundle, script, 1000, "", "--host-device=iPad7,5 --host-draw-taken-only");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_EQ(std::vector<std::string>{"PictureBookSavedBookNum_0.json"}, BookFiles(documents)) << run.output;
    rapidjson::Document record;
    const std::string text = FileText(documents / "PictureBookSavedBookNum_0.json");
    ASSERT_FALSE(record.Parse(text.c_str()).HasParseError()) << run.output;
    ASSERT_TRUE(record.IsObject() && record.HasMember("pageCount") && record["pageCount"].IsInt());
    EXPECT_EQ(12, record["pageCount"].GetInt());
    EXPECT_LT(400u, PageColour(FirstSavedPage(bundle.path), kStrokeRed));
    for (size_t page = 1; page < 12; ++page)
    {
        const DumpedFrame kept = SavedPagePicture(documents / "PictureBookSavedBookNum_0.json", page, bundle.path / "kept");
        const DumpedFrame before = SavedPagePicture(original, page, bundle.path / "before");
        EXPECT_EQ(1600u, kept.width) << "page " << page + 1;
        EXPECT_EQ(1200u, kept.height) << "page " << page + 1;
        EXPECT_TRUE(kept.pixels == before.pixels) << "page " << page + 1;
    }
    // The previews strip, whose page 1 is gone into the first sheet by then, is not black.
    static const int kBlack[3] = {0, 0, 0};
    EXPECT_GT(
        500u,
        ColourCount(DumpedFrame(shots / "exporting.png"), kStripLeft, kStripTop, kStripLeft + kStripWidth, kStripTop + kStripHeight, kBlack, 8));
}

// The shipped editor on the tablet with saved book 3 damaged while its page pictures are intact
// (its page count a text; its first page record an object in place of its text), opened, a red
// stroke drawn and back. Before the book is written the damaged file is kept aside, byte for
// byte, under a name no book takes; the book file then holds the page with the red. A page count
// written as the text of its number reads whole: nothing is kept aside and the five pages stay.
TEST(AppBooks, ADamagedBookIsKeptAsideBeforeItIsWrittenOver)
{
    const std::string sample = ShippedSampleBook("Samples/Sample5");
    ASSERT_FALSE(sample.empty());
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    enum class Damage
    {
        kCountAsNumberText,
        kCountAsWord,
        kPageAsObject,
    };
    for (const Damage damage : {Damage::kCountAsNumberText, Damage::kCountAsWord, Damage::kPageAsObject})
    {
        const std::string what = damage == Damage::kCountAsNumberText ? "a page count as the text of its number"
                                 : damage == Damage::kCountAsWord     ? "a page count as a word"
                                                                      : "a page record as an object";
        rapidjson::Document damaged;
        ASSERT_FALSE(damaged.Parse(sample.c_str()).HasParseError());
        if (damage == Damage::kPageAsObject)
        {
            rapidjson::Document page;
            ASSERT_FALSE(page.Parse(damaged["pages"][0].GetString()).HasParseError());
            damaged["pages"][0].CopyFrom(page, damaged.GetAllocator());
        }
        else
            damaged["pageCount"].SetString(damage == Damage::kCountAsWord ? "five" : "5", damaged.GetAllocator());
        const std::string damagedText = JsonText(damaged);
        const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
        ASSERT_TRUE(bundle.built);
        ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path, OpeningSavedBook(3)));
        const std::filesystem::path documents = bundle.path / "Documents";
        std::filesystem::create_directories(documents);
        std::ofstream(documents / "PictureBookSavedBookNum_3.json") << damagedText;
        const std::string script = "t=3 load-scene Editor\n" + StrokeAt(6.0, red) + TapAt(7.0, 48, 54) + "t=12 quit\n";
        const TestProcessRun run = RunApp(bundle, script, 800, "", "--host-device=iPad7,5 --host-draw-taken-only");
        EXPECT_EQ(0, run.exitCode) << what << run.output;
        const std::filesystem::path aside = documents / "PictureBookSavedBookNum_3.unreadable.json";
        const std::filesystem::path book = documents / "PictureBookSavedBookNum_3.json";
        EXPECT_LT(400u, PageColour(SavedPagePicture(book, 0, bundle.path / "pages"), kStrokeRed)) << what;
        if (damage == Damage::kCountAsNumberText)
        {
            EXPECT_FALSE(std::filesystem::exists(aside)) << what;
            rapidjson::Document record;
            const std::string text = FileText(book);
            ASSERT_FALSE(record.Parse(text.c_str()).HasParseError()) << what;
            EXPECT_TRUE(record.IsObject() && record.HasMember("pageCount") && record["pageCount"].IsInt() && record["pageCount"].GetInt() == 5)
                << what;
            continue;
        }
        EXPECT_TRUE(damagedText == FileText(aside)) << what << run.output;
        EXPECT_NE(std::string::npos, run.output.find("its file is kept aside before it is written again: " + aside.string() + "\n")) << what;
    }
}

// The shipped editor on the tablet, a new book drawn on (a red stroke) where it cannot be kept:
// every book number holds a book (the shelf's 48 and book 0), left by back, by back after the
// trash, and by back after a further stroke once the notice showed; or the home is read-only
// (run by an unprivileged user, as root writes anywhere). Back shows the notice that the book
// will not be kept and the editor stays; the next back tries the write once more (its refusal
// logged again) and leaves into the shelf without it, whose framed last picture does not show
// it but what a fresh launch shows (no page was kept before), and no file changes.
TEST(AppBooks, ADrawnBookThatCannotBeKeptIsLeftByASecondBack)
{
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    enum class Refusal
    {
        kShelfFull,
        kShelfFullAfterTheTrash,
        kShelfFullDrawnAgain,
        kReadOnlyHome,
    };
    for (const Refusal refusal : {Refusal::kShelfFull, Refusal::kShelfFullAfterTheTrash, Refusal::kShelfFullDrawnAgain, Refusal::kReadOnlyHome})
    {
        const std::string what = refusal == Refusal::kShelfFull                ? "a full shelf"
                                 : refusal == Refusal::kShelfFullAfterTheTrash ? "a full shelf, the page cleared"
                                 : refusal == Refusal::kShelfFullDrawnAgain    ? "a full shelf, drawn on after the notice"
                                                                               : "a read-only home";
        const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
        ASSERT_TRUE(bundle.built);
        const std::string home = bundle.path.string();
        const std::filesystem::path documents = bundle.path / "Documents", shots = bundle.path / "shots";
        std::filesystem::create_directories(shots);
        std::string user;
        if (refusal == Refusal::kReadOnlyHome)
        {
            ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));
            if (!MakeReadOnlyForThePlayer(home, home, user))
                continue;
        }
        else
        {
            std::filesystem::create_directories(documents);
            for (int number = 0; number <= 48; ++number)
                std::ofstream(documents / ("PictureBookSavedBookNum_" + std::to_string(number) + ".json")) << "{\"pageCount\":0,\"pages\":[]}";
            ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path, "<key>PictureBook.NextBook</key><integer>1</integer>\n"));
        }
        const std::vector<std::string> before = BookFiles(documents);
        std::string script = "t=3 load-scene Editor\n" + StrokeAt(4.5, red);
        if (refusal == Refusal::kShelfFullAfterTheTrash)
            script += TapAt(5.0, 976, 54);
        script += TapAt(5.4, 48, 54) + ShotAt(6.5, shots, "notice");
        if (refusal == Refusal::kShelfFullDrawnAgain)
            script += StrokeAt(6.6, {{300, 430}, {400, 435}, {500, 440}, {600, 445}});
        script += TapAt(8.2, 48, 54) + ShotAt(12.0, shots, "left") + "t=12.5 quit\n";
        const std::string output = bundle.path.string() + "/run.txt";
        const TestProcessRun run = RunTestProcess(user + " '" VZ_PLAYER_PROGRAM "' " + AppArguments(bundle, script, 900, "--host-device=iPad7,5") +
                                                  " > '" + output + "' 2>&1; status=$?; cat '" + output + "'; exit $status");
        chmod(home.c_str(), 0755);
        EXPECT_EQ(0, run.exitCode) << what << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Exception")) << what << run.output;
        EXPECT_EQ(before, BookFiles(documents)) << what;
        const std::string refused = refusal == Refusal::kReadOnlyHome
                                        ? "There is no data folder to write to.\n"
                                        : "Every book number holds a book; the new book is not written over any of them: 48\n";
        EXPECT_EQ(2u, Occurrences(run.output, refused)) << what << run.output;
        for (const std::string& name : before)
        {
            EXPECT_EQ("{\"pageCount\":0,\"pages\":[]}", FileText(documents / name)) << what << name;
        }
        const DumpedFrame notice(shots / "notice.png");
        EXPECT_GT(0.5, NoticeBoxWhite(notice)) << what;
        EXPECT_LT(500u, NoticeBoxInk(notice)) << what;
        const DumpedFrame left(shots / "left.png");
        EXPECT_EQ(ShelfFrame::kShelf, ClassifyShelfFrame(left)) << what << run.output;
        // The shelf's framed last picture is no picture of the book left behind: with no page
        // kept before, it is what a fresh launch shows.
        EXPECT_GT(50u, ColourCount(left, kCoverLeft, kCoverTop, kCoverLeft + kCoverWidth, kCoverTop + kCoverHeight, kStrokeRed)) << what;
        EXPECT_TRUE(BlankCover(left)) << what;
    }
}

// The shipped editor on the tablet with a file where the data folder goes (which no user, root
// included, can make a folder of): a red stroke on a new book and back, whose save finds no data
// folder and shows the notice. Then the file goes (the folder can be made) or stays, the blue
// swatch, a blue stroke and back: the write is tried once more and the editor leaves into the shelf with no
// further notice, the book kept with both strokes when it can be, else no folder made and the
// shelf's framed last picture as at a fresh launch.
TEST(AppBooks, BackAfterAFailedKeepTriesTheWriteOnceMoreAndLeaves)
{
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    const std::vector<std::pair<int, int>> blue = {{300, 430}, {400, 435}, {500, 440}, {600, 445}};
    for (const bool madePossible : {true, false})
    {
        const std::string what = madePossible ? "the folder made possible" : "still no folder";
        const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
        ASSERT_TRUE(bundle.built);
        ASSERT_TRUE(WriteDemonstrationSeenPreferences(bundle.path));
        const std::filesystem::path documents = bundle.path / "Documents", shots = bundle.path / "shots";
        std::filesystem::create_directories(shots);
        std::ofstream(documents) << "not a folder";
        const std::string script = "t=3 load-scene Editor\n" + StrokeAt(4.5, red) + TapAt(5.4, 48, 54) + ShotAt(6.5, shots, "notice") +
                                   TapAt(9.4, 896, 384) + StrokeAt(10.0, blue) + TapAt(11.0, 48, 54) + ShotAt(11.3, shots, "retried") +
                                   ShotAt(15.0, shots, "left") + "t=15.5 quit\n";
        const TestProcessRun run = RunAppRepairedAtLine(
            bundle, script, 1000, "", "There is no data folder to write to.", madePossible ? "rm -f '" + documents.string() + "'" : "true");
        EXPECT_EQ(0, run.exitCode) << what << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Exception")) << what << run.output;
        EXPECT_EQ(madePossible ? 1u : 2u, Occurrences(run.output, "There is no data folder to write to.\n")) << what << run.output;
        const DumpedFrame notice(shots / "notice.png"), retried(shots / "retried.png");
        EXPECT_LT(500u, NoticeBoxInk(notice)) << what;
        EXPECT_GT(100u, NoticeBoxInk(retried)) << what;
        const DumpedFrame left(shots / "left.png");
        EXPECT_EQ(ShelfFrame::kShelf, ClassifyShelfFrame(left)) << what << run.output;
        const std::filesystem::path book = documents / "PictureBookSavedBookNum_0.json";
        if (!madePossible)
        {
            // No page was kept in the visit: the shelf's frame is as at a fresh launch.
            EXPECT_TRUE(BlankCover(left)) << what;
            EXPECT_FALSE(std::filesystem::is_directory(documents)) << what;
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(book)) << what << run.output;
        const DumpedFrame page = SavedPagePicture(book, 0, bundle.path / "pages");
        EXPECT_LT(400u, PageColour(page, kStrokeRed)) << what;
        EXPECT_LT(400u, PageColour(page, kStrokeBlue)) << what;
        EXPECT_EQ(0u, PageColour(page, kNoticeInk)) << what;
    }
}

namespace
{
// Why the test cannot have a user and mount namespace of its own with a tmpfs in it, or "" when
// it can.
std::string NoMountNamespace(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const TestProcessRun probe =
        RunTestProcess("unshare --user --map-root-user --mount sh -c \"mount -t tmpfs -o size=64k tmpfs '" + folder.string() + "'\" 2>&1");
    return probe.exitCode == 0 ? "" : "exit status " + std::to_string(probe.exitCode) + ": " + probe.output;
}

// Standard Base64 text of the bytes, padded.
std::string Base64Text(const dynamic_array<uint8_t>& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        const size_t left = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = uint32_t(bytes[i]) << 16;
        for (size_t k = 1; k < left; ++k)
            group |= uint32_t(bytes[i + k]) << (16 - 8 * k);
        for (size_t k = 0; k < 4; ++k)
            text += k <= left ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

// A saved book of twelve pages drawn as a child draws on the tablet, where a page is stored at
// 1216 x 912: white, each page with a few wavy strokes in colours far from the test's red and
// blue, as RGBA PNGs from the engine's writer, as the app keeps them.
std::string SavedBookOfDrawings()
{
    constexpr int kWidth = 1216, kHeight = 912, kPages = 12, kStrokes = 3, kSteps = 80, kRadius = 6;
    // The row writer's format of RGBA rows.
    constexpr uint32_t kRgba32 = 4;
    constexpr uint8_t kColours[4][4] = {{250, 200, 20, 255}, {150, 60, 190, 255}, {250, 130, 30, 255}, {70, 150, 80, 255}};
    rapidjson::Document record(rapidjson::kObjectType);
    rapidjson::Value pages(rapidjson::kArrayType);
    for (int page = 0; page < kPages; ++page)
    {
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 255);
        for (int stroke = 0; stroke < kStrokes; ++stroke)
        {
            const uint8_t* colour = kColours[(page + stroke) % 4];
            const double left = 100 + 80 * ((page * 7 + stroke * 13) % 9), top = 120 + 90 * ((page * 5 + stroke * 11) % 8);
            for (int step = 0; step <= kSteps; ++step)
            {
                const double x = left + 1.5 * step, y = top + 60 * std::sin(step / 30.0 + stroke + page);
                for (int dy = -kRadius; dy <= kRadius; ++dy)
                    for (int dx = -kRadius; dx <= kRadius; ++dx)
                        if (dx * dx + dy * dy <= kRadius * kRadius && x + dx >= 0 && x + dx < kWidth && y + dy >= 0 && y + dy < kHeight)
                            std::copy(colour, colour + 4, &pixels[(size_t(y + dy) * kWidth + size_t(x + dx)) * 4]);
            }
        }
        dynamic_array<uint8_t> png(kMemTempAlloc);
        if (!WritePNG(pixels.data(), kWidth, kHeight, kWidth * 4, kRgba32, png, &AppendToByteArray))
            return "";
        const std::string text = "{\"pageNumber\":" + std::to_string(page) + ",\"picture\":\"" + Base64Text(png) + "\"}";
        pages.PushBack(rapidjson::Value(text.c_str(), rapidjson::SizeType(text.size()), record.GetAllocator()), record.GetAllocator());
    }
    record.AddMember("pageCount", kPages, record.GetAllocator());
    record.AddMember("pages", pages, record.GetAllocator());
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    record.Accept(writer);
    return text.GetString();
}

// The player run in a home of `kilobytes` KB, a tmpfs mounted in a user and mount namespace of
// the run's own (so that the mount ends with it): the seed home copied in, the player run, and
// the home as it left it copied into `result`, where the test reads it. With a line given, the
// player is stopped once its output holds the line, the steps are run in the namespace (the
// home's path in them written "$home"), and the player goes on.
TestProcessRun RunAppInASmallHome(const AppFixtureBundle& bundle, const std::string& script, int frames, const std::filesystem::path& seed,
                                  int kilobytes, const std::filesystem::path& result, const std::string& line = "", const std::string& steps = "")
{
    const std::string home = (bundle.path / ("home-" + std::to_string(kilobytes))).string(), output = result.string() + ".txt";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(result);
    std::string run = "home='" + home + "'\nmount -t tmpfs -o size=" + std::to_string(kilobytes) + "k tmpfs \"$home\" || exit 90\ncp -a '" +
                      seed.string() + "/.' \"$home/\"\n'" VZ_PLAYER_PROGRAM "' " +
                      AppArguments(bundle, script, frames, "--host-device=iPad7,5 --host-home='" + home + "'") + " > '" + output + "' 2>&1 &\n";
    run += "player=$!\n";
    if (!line.empty())
        run += "until grep -qF '" + line + "' '" + output + "' 2>/dev/null; do kill -0 $player 2>/dev/null || break; sleep 0.01; done\n" +
               "kill -STOP $player\n" + steps + "\nkill -CONT $player\n";
    run += "wait $player\nstatus=$?\ncp -a \"$home/.\" '" + result.string() + "/'\ncat '" + output + "'\nexit $status\n";
    const std::string file = bundle.Write("small-home-" + std::to_string(kilobytes) + ".sh", run);
    return RunTestProcess("unshare --user --map-root-user --mount sh '" + file + "'");
}
} // namespace

// The shipped editor on the tablet with a twelve-page book of a child's drawings as saved book 0,
// opened: a red stroke, the export (the PDF written and handed over, the pages back), a blue
// stroke on page 2 and back. The book is about 400 KB as seeded and as written, and so is the
// export's backup; the PDF about 120 KB. In a home of 1,200 KB the book does not fit beside the
// backup: its write removes the backup, logged by name, and writes the book with both strokes; in
// a home of 2,048 KB, with room for both, the backup stays. With the data folder made read-only
// once the export has finished, the write fails for want of access, nothing is removed (no
// removal is logged) and the backup stays.
TEST(AppBooks, ABookWithoutRoomAfterAFinishedExportTakesTheRoomOfItsBackup)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
    ASSERT_TRUE(bundle.built);
    const std::string drawn = SavedBookOfDrawings();
    ASSERT_FALSE(drawn.empty());
    const std::filesystem::path seed = bundle.path / "seed";
    std::filesystem::create_directories(seed / "Documents");
    std::ofstream(seed / "Documents" / "PictureBookSavedBookNum_0.json") << drawn;
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(seed, OpeningSavedBook(0)));
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    // The export ends near 14.5 s; the ten seconds after it leave the read-only run's folder time
    // to be made read-only on a loaded machine before the next write.
    const std::string script =
        "t=3 load-scene Editor\n" + StrokeAt(7.0, red) + TapAt(7.7, 864, 54) + BlueOnTheNextPage(24.0) + TapAt(27.0, 48, 54) + "t=32 quit\n";
    constexpr int kFrames = 33 * kTabletFramesPerSecond;
    const std::string removed = "The book found no room on the disk, so the export's backup of the pages is removed: ";
    const std::string notRemoved = "The export's backup of the pages could not be removed: ";

    const std::string why = NoMountNamespace(bundle.path / "probe-mount");
    if (!why.empty())
        GTEST_SKIP() << "no user and mount namespace of the test's own with a tmpfs home: " << why;
    for (const auto& [kilobytes, full] : {std::pair{1200, true}, std::pair{2048, false}})
    {
        const std::string what = std::to_string(kilobytes) + " KB home";
        const std::filesystem::path left = bundle.path / ("left-" + std::to_string(kilobytes)), documents = left / "Documents";
        const TestProcessRun run = RunAppInASmallHome(bundle, script, kFrames, seed, kilobytes, left);
        EXPECT_EQ(0, run.exitCode) << what << run.output;
        EXPECT_EQ(0u, Occurrences(run.output, "The book could not be written: ")) << what << run.output;
        EXPECT_EQ(0u, Occurrences(run.output, notRemoved)) << what << run.output;
        size_t pdfs = 0;
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(documents / "PdfBooks", failed))
            pdfs += entry.path().extension() == ".pdf" ? 1 : 0;
        EXPECT_EQ(1u, pdfs) << what << run.output;
        const std::filesystem::path book = documents / "PictureBookSavedBookNum_0.json";
        EXPECT_EQ(12, SavedPageCount(book)) << what << run.output;
        EXPECT_LT(400u, PageColour(SavedPagePicture(book, 0, left / "pages"), kStrokeRed)) << what;
        EXPECT_LT(400u, PageColour(SavedPagePicture(book, 1, left / "pages"), kStrokeBlue)) << what;
        const std::string backup = (bundle.path / ("home-" + std::to_string(kilobytes)) / "Documents" / "PdfExportBackup.json").string();
        EXPECT_EQ(full ? 1u : 0u, Occurrences(run.output, removed + backup + "\n")) << what << run.output;
        EXPECT_EQ(!full, std::filesystem::exists(documents / "PdfExportBackup.json")) << what;
    }

    // The data folder read-only from the hand-over of the finished export on (root writes
    // anywhere, so a test run as root runs the player as an unprivileged user).
    const std::string home = bundle.path.string(), documents = (bundle.path / "Documents").string();
    std::filesystem::copy(seed, bundle.path, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    std::string user;
    if (!MakeReadOnlyForThePlayer(home, documents, user))
        GTEST_SKIP() << "the player's user can write into a read-only folder (no unprivileged user to run it as)";
    chmod(documents.c_str(), 0755);
    const TestProcessRun run = RunAppRepairedAtLine(bundle, script, kFrames, user, "File exported: True", "chmod 0555 '" + documents + "'");
    chmod(documents.c_str(), 0755);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("The book could not be written: UnauthorizedAccessException: ")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(removed)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(notRemoved)) << run.output;
    EXPECT_TRUE(std::filesystem::exists(bundle.path / "Documents" / "PdfExportBackup.json")) << run.output;
    EXPECT_TRUE(drawn == FileText(bundle.path / "Documents" / "PictureBookSavedBookNum_0.json"));
}

// The same book on the tablet, a red stroke, an export that finishes (its backup kept), a blue
// stroke on page 2 and a second export, in a home where the book and the first export's backup
// leave no room for the book's write. In a home of 1,200 KB the app goes to the background 0.5 s
// or 1 s into the second export, before it has written its own backup, and is ended there: the
// write at the background takes the first backup's room (logged by name), which nothing reads
// then. The second export's backup, finding no room beside the first's, takes that room (logged
// by name): in a home of 1,400 KB the export is handed over and back keeps both strokes; in
// homes of 1,200 and 1,400 KB the background 2.5 s into the export, its own backup written, and
// the end there: the book's write, finding no room, takes the backup's file as the book's
// (logged), which holds the book the export holds. Each time the book holds both strokes. So
// does the red alone in a home of 1,000 KB with one export, the background 2.6 s into it.
TEST(AppBooks, TheFirstExportsBackupGivesItsRoomDuringTheSecondExport)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
    ASSERT_TRUE(bundle.built);
    const std::string drawn = SavedBookOfDrawings();
    ASSERT_FALSE(drawn.empty());
    const std::filesystem::path seed = bundle.path / "seed";
    std::filesystem::create_directories(seed / "Documents");
    std::ofstream(seed / "Documents" / "PictureBookSavedBookNum_0.json") << drawn;
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(seed, OpeningSavedBook(0)));
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    // The first export ends near 14.5 s; the second is tapped at 18.5 s and writes its backup
    // about 1.5 s after the tap.
    const std::string twoExports =
        "t=3 load-scene Editor\n" + StrokeAt(7.0, red) + TapAt(7.7, 864, 54) + BlueOnTheNextPage(16.0) + TapAt(18.5, 864, 54);
    const auto background = [](double into) {
        return "t=" + std::to_string(18.6 + into) + " background\nt=" + std::to_string(20.6 + into) + " quit\n";
    };
    const std::string forTheBook = "The book found no room on the disk, so the export's backup of the pages is removed: ";
    const std::string forTheExport = "The export found no room on the disk for its backup, so the earlier export's backup of the pages is removed: ";
    const std::string asTheBook = "The book found no room on the disk, so the export's backup of its pages becomes the book's file: ";
    struct Case
    {
        const char* what;
        int kilobytes;
        // The host script.
        std::string script;
        // The lines logged once each, before the home's documents folder.
        std::vector<std::string> logged;
        // The second export is handed over.
        bool exported;
        // Page 2 is drawn on in blue.
        bool blue = true;
    };
    const std::string backup = "/Documents/PdfExportBackup.json\n", book = "/Documents/PictureBookSavedBookNum_0.json\n";
    const Case cases[] = {
        {"the background 0.5 s into the second export in 1,200 KB", 1200, twoExports + background(0.5), {forTheBook + "$" + backup}, false},
        {"the background 1 s into the second export in 1,200 KB", 1200, twoExports + background(1.0), {forTheBook + "$" + backup}, false},
        {"back after the second export in 1,400 KB", 1400, twoExports + TapAt(27.0, 48, 54) + "t=32 quit\n", {forTheExport + "$" + backup}, true},
        {"the background 2.5 s into the second export in 1,200 KB",
         1200,
         twoExports + background(2.5),
         {forTheExport + "$" + backup, asTheBook + "$" + book},
         false},
        {"the background 2.5 s into the second export in 1,400 KB",
         1400,
         twoExports + background(2.5),
         {forTheExport + "$" + backup, asTheBook + "$" + book},
         false},
        {"the background 2.6 s into the only export in 1,000 KB",
         1000,
         "t=3 load-scene Editor\n" + StrokeAt(7.0, red) + TapAt(7.7, 864, 54) + "t=10.3 background\nt=12.3 quit\n",
         {asTheBook + "$" + book},
         false,
         false},
    };

    const std::string why = NoMountNamespace(bundle.path / "probe-mount");
    if (!why.empty())
        GTEST_SKIP() << "no user and mount namespace of the test's own with a tmpfs home: " << why;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& leaving = cases[i];
        const std::filesystem::path left = bundle.path / ("left-" + std::to_string(i)), documents = left / "Documents";
        const TestProcessRun run = RunAppInASmallHome(bundle, leaving.script, 33 * kTabletFramesPerSecond, seed, leaving.kilobytes, left);
        EXPECT_EQ(0, run.exitCode) << leaving.what << run.output;
        EXPECT_EQ(0u, Occurrences(run.output, "The book could not be written: ")) << leaving.what << run.output;
        const std::filesystem::path kept = documents / "PictureBookSavedBookNum_0.json";
        EXPECT_EQ(12, SavedPageCount(kept)) << leaving.what << run.output;
        EXPECT_LT(400u, PageColour(SavedPagePicture(kept, 0, left / "pages"), kStrokeRed)) << leaving.what;
        EXPECT_EQ(leaving.blue, 400u < PageColour(SavedPagePicture(kept, 1, left / "pages"), kStrokeBlue)) << leaving.what;
        const std::string home = (bundle.path / ("home-" + std::to_string(leaving.kilobytes))).string();
        for (std::string line : leaving.logged)
            EXPECT_EQ(1u, Occurrences(run.output, line.replace(line.find('$'), 1, home))) << leaving.what << run.output;
        if (leaving.exported)
        {
            EXPECT_EQ(2u, Occurrences(run.output, "File exported: True\n")) << leaving.what << run.output;
            EXPECT_EQ(0u, Occurrences(run.output, "The PDF export failed: ")) << leaving.what << run.output;
        }
    }
}

// The same book on the tablet, a red stroke and an export that finishes in a roomy home; then
// the backup cannot be removed (a mount on its file) and the book's next write finds the disk
// full once (its temporary file a link to /dev/full). A blue stroke on page 2 and back: the
// removal fails (logged), which makes no room, so the write is not tried again and back's save
// says the book could not be written; the quit then writes it with both strokes, and the backup
// is there.
TEST(AppBooks, ABackupThatCouldNotBeRemovedMakesNoRoomForTheBook)
{
    const AppFixtureBundle bundle("ShippedEditor", ShippedScenesOnly({"Boot", "Editor", "Shelf"}));
    ASSERT_TRUE(bundle.built);
    const std::string drawn = SavedBookOfDrawings();
    ASSERT_FALSE(drawn.empty());
    const std::filesystem::path seed = bundle.path / "seed";
    std::filesystem::create_directories(seed / "Documents");
    std::ofstream(seed / "Documents" / "PictureBookSavedBookNum_0.json") << drawn;
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(seed, OpeningSavedBook(0)));
    const std::vector<std::pair<int, int>> red = {{260, 200}, {340, 205}, {420, 212}, {500, 220}};
    const std::string script =
        "t=3 load-scene Editor\n" + StrokeAt(7.0, red) + TapAt(7.7, 864, 54) + BlueOnTheNextPage(16.0) + TapAt(19.0, 48, 54) + "t=24 quit\n";
    const std::string steps = "mount --bind \"$home/Documents/PdfExportBackup.json\" \"$home/Documents/PdfExportBackup.json\"\n"
                              "ln -s /dev/full \"$home/Documents/PictureBookSavedBookNum_0.json.tmp\"";

    const std::string why = NoMountNamespace(bundle.path / "probe-mount");
    if (!why.empty())
        GTEST_SKIP() << "no user and mount namespace of the test's own with a tmpfs home: " << why;
    const std::filesystem::path left = bundle.path / "left", documents = left / "Documents";
    const TestProcessRun run = RunAppInASmallHome(bundle, script, 25 * kTabletFramesPerSecond, seed, 4096, left, "File exported: True", steps);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1u, Occurrences(run.output, "The export's backup of the pages could not be removed: IOException: ")) << run.output;
    EXPECT_EQ(0u, Occurrences(run.output, "so the export's backup of the pages is removed: ")) << run.output;
    EXPECT_NE(0u, Occurrences(run.output, "The book could not be written: IOException: Disk full")) << run.output;
    EXPECT_TRUE(std::filesystem::exists(documents / "PdfExportBackup.json")) << run.output;
    const std::filesystem::path book = documents / "PictureBookSavedBookNum_0.json";
    EXPECT_LT(400u, PageColour(SavedPagePicture(book, 0, left / "pages"), kStrokeRed)) << run.output;
    EXPECT_LT(400u, PageColour(SavedPagePicture(book, 1, left / "pages"), kStrokeBlue)) << run.output;
}
