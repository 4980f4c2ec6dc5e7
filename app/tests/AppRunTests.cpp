// The app's scripts in the player program, on fixture content of their own: small scenes of the
// app's and the test assembly's behaviours, laid over a copy of Content/ so that the content's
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
#include "Platform/URLSession/URLSessionTestSupport.h"
#include "Runtime/Utilities/Base64.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"
#include "Tools/DataBuilder/Library/PictureFile.h"
#include "app/tests/AppRunSupport.h"
#include "VzTestPaths.h"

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
} // namespace

// The Bezier fit and samplers, the typed settings store, the scaler, strokes with their drips,
// the image-file helpers, book files that survive failed writes, hold JsonUtility's text and read
// back as their records do, the pages encoded at once and the capture names, in one scene; the
// malformed preference entries are reported as corrupt.
TEST(AppScripts, TheChecksSceneReportsEveryCheckPassing)
{
    const AppFixtureBundle bundle("Checks");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle, "t=30 quit\n", 2000);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note checks done\n")) << run.output;
    ExpectPassed(Checks(run.output),
                 {"FitsAndSlidingSamples",
                  "HandlesFollowTheirNeighbours",
                  "FixedAndAdaptiveSamples",
                  "ThinningFitsBackwardsAndKeepsShortInput",
                  "FloatRecords",
                  "IntegerEntries",
                  "BoolRecords",
                  "StringRecords",
                  "FallbacksAndCorruptEntries",
                  "SameSizeNearestIsTheIdentity",
                  "BilinearStartsAtTheFirstSourcePixel",
                  "BilinearPixelsFollowTheFormula",
                  "WorkerCountsGiveIdenticalBytes",
                  "ByteTexturesScaleAsTheirFloatColours",
                  "AScaleAfterAnotherOfTheSameSizeGivesItsOwnPixels",
                  "RefusedSizesAndNarrowSources",
                  "SharesCoverEveryRowAndFailuresEndTheWait",
                  "StrokePointsAreKeptByDistance",
                  "ImageTextOperations",
                  "CaptureNamesAreChecked",
                  "SharedStateHoldsItsFixedValues",
                  "MissingImageFilesGiveNoSprite",
                  "AFailedBookWriteLeavesTheEarlierBookWhole",
                  "BookFilesHoldThePagesInOrder",
                  "OutsideTextReadsAsTheStreamReaderReadsIt",
                  "BookFileBytesAreJsonUtilitysText",
                  "StoredBooksReadAsTheirRecordsText",
                  "DripsOverASecond"},
                 run.output);
    for (const char* line : {"The preference entry is corrupt: t.short\n",
                             "The preference entry is corrupt: t.empty\n",
                             "The preference entry is corrupt: t.nobase64\n",
                             "The preference entry is corrupt: t.nostrings\n",
                             "The preference entry is corrupt: t.negative\n",
                             "t.vector does not hold an array of type Vector2.\n",
                             "A string longer than 255 characters cannot be stored in the string array t.refused\n",
                             "A null string cannot be stored in the string array t.refused\n",
                             "A texture cannot be scaled to a size of zero or less: 0 x 4\n"})
        EXPECT_NE(std::string::npos, run.output.find(line)) << line << run.output;
}

// A camera's target becomes a sprite of the target's size holding what the camera drew, the
// active target given back; saved JPEG files and PNG bytes become sprites of their own size and
// pixels; a capture of the first slot alone leaves the second as it was.
TEST(AppScripts, CamerasFilesAndBytesBecomeSpritesOfTheirOwnSize)
{
    const AppFixtureBundle bundle("Capture");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle, "t=10 quit\n");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note capture done\n")) << run.output;
    ExpectPassed(
        Checks(run.output),
        {"ACameraRendersIntoASpriteOfItsTarget", "SavedImagesLoadAsSpritesOfTheirOwnSize", "CapturingThePairWithoutTheFlagKeepsTheSecondSlot"},
        run.output);
}

// Three taps under the stamp tool (the first held for a while), a stroke under the brush tool
// with a second finger down in its middle, the page cleared, one more tap. The screen is taken
// just before the stroke and while it is drawn.
TEST(AppScripts, TheDrawingBoardStampsDrawsAndClearsThroughTouches)
{
    const AppFixtureBundle bundle("Board");
    ASSERT_TRUE(bundle.built);
    const std::string before = bundle.path.string() + "/before.png", during = bundle.path.string() + "/during.png";
    const TestProcessRun run = RunApp(bundle,
                                      "t=3.0 touch-down 1 100 100\nt=3.3 touch-up 1 100 100\n"
                                      "t=3.5 touch-down 1 150 100\nt=3.6 touch-up 1 150 100\n"
                                      "t=3.8 touch-down 1 200 100\nt=3.9 touch-up 1 200 100\n"
                                      "t=4.1 screenshot " +
                                          before +
                                          "\n"
                                          "t=4.2 touch-down 1 100 200\nt=4.3 touch-move 1 140 210\nt=4.4 touch-move 1 180 220\n"
                                          "t=4.45 screenshot " +
                                          during +
                                          "\n"
                                          "t=4.5 touch-down 2 300 300\nt=4.6 touch-move 1 220 230\nt=4.7 touch-up 2 300 300\n"
                                          "t=4.8 touch-move 1 260 240\nt=4.9 touch-up 1 260 240\n"
                                          "t=5.5 touch-down 1 120 120\nt=5.6 touch-up 1 120 120\nt=6.5 quit\n");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note board done\n")) << run.output;
    ExpectPassed(
        Checks(run.output),
        {"StampsAndAStrokeShareOneRisingOrder", "ASecondFingerSuspendsTheStroke", "AStrokeTakesTheItemsColourAndWidth", "ClearPageRestartsTheOrder"},
        run.output);
    // The stroke shows in the item's red along the finger's path, (100, 200) to (180, 220) in
    // points, twice that in pixels, within its half width of 0.05 units (9 pixels); nothing else
    // on the screen changed.
    const DumpedFrame first(before), second(during);
    ASSERT_EQ(828u, first.width);
    ASSERT_EQ(1792u, first.height);
    ASSERT_EQ(first.pixels.size(), second.pixels.size());
    size_t changed = 0, red = 0;
    int32_t left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    for (size_t i = 0; i + 3 < first.pixels.size(); i += 4)
    {
        if (std::equal(first.pixels.begin() + ptrdiff_t(i), first.pixels.begin() + ptrdiff_t(i + 4), second.pixels.begin() + ptrdiff_t(i)))
            continue;
        ++changed;
        red += second.pixels[i] == 255 && second.pixels[i + 1] == 0 && second.pixels[i + 2] == 0 ? 1 : 0;
        const int32_t x = int32_t((i / 4) % first.width), y = int32_t((i / 4) / first.width);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    EXPECT_LT(1000u, changed);
    EXPECT_EQ(changed, red);
    EXPECT_LE(200 - 12, left);
    EXPECT_GE(360 + 12, right);
    EXPECT_LE(400 - 12, top);
    EXPECT_GE(440 + 12, bottom);
}

namespace
{
// The host script's finger drawing once, from (100, 300) to (200, 340) in points, on the bundle:
// the run ends with the probe's note and every named check passed.
void ExpectOneStrokeRun(const AppFixtureBundle& bundle, const std::string& note, const std::vector<std::string>& checks)
{
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle,
                                      "t=3.0 touch-down 1 100 300\nt=3.1 touch-move 1 150 320\nt=3.2 touch-move 1 200 340\n"
                                      "t=3.3 touch-up 1 200 340\nt=6 quit\n");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note " + note + "\n")) << run.output;
    ExpectPassed(Checks(run.output), checks, run.output);
}
} // namespace

// A finger across the drawing area, whose pointer handlers switch the board's input on with the
// press and off with the lift, draws one stroke, and the lift ends it, whether the scene lists the
// event system after the drawing board or before it.
TEST(AppScripts, AStrokeOnTheDrawingAreaDoesNotDependOnTheOrderOfTheScene)
{
    // Moves the event system's lines to the top of the scene's objects.
    const std::string eventsFirst =
        "cd Scenes && grep '\"id\": \"Events' DrawingArea.json > events && sed -i '/\"id\": \"Events/d' DrawingArea.json && "
        "sed -i '/\"objects\": \\[/r events' DrawingArea.json && rm events";
    for (const std::string& prepare : {std::string(), eventsFirst})
    {
        SCOPED_TRACE(prepare.empty() ? "the event system after the board" : "the event system first");
        ExpectOneStrokeRun(
            AppFixtureBundle("DrawingArea", prepare), "drawing area done", {"ATouchOnTheDrawingAreaDrawsAStroke", "TheLiftEndsTheStroke"});
    }
}

// The app's own editor scene: the drawing board acts on every tool of its tool bar, and a finger
// under the eraser, chosen after a colour, draws in the eraser's own white with its material; the
// next tool brings the colour back.
TEST(AppScripts, TheEditorsEraserDrawsInItsOwnWhite)
{
    // The app's editor scene with the probe's objects first.
    const std::string withProbe = "mkdir Scenes && cp '" VZ_CONTENT_FOLDER "/Scenes/Editor.json' Scenes/ && "
                                  "sed -i '/\"objects\": \\[/r ProbeObjects.txt' Scenes/Editor.json && rm ProbeObjects.txt";
    ExpectOneStrokeRun(AppFixtureBundle("ShippedEditor", withProbe),
                       "editor tools done",
                       {"TheBoardActsOnEveryToolOfTheEditor", "TheEraserDrawsInItsOwnWhiteAndGivesTheColourBack"});
}

namespace
{
// The game objects of an authored scene that are active in its hierarchy (active themselves and
// under active parents); -1 when the file cannot be read.
int ActiveGameObjectsOf(const std::string& sceneFile)
{
    std::ifstream in(sceneFile);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    rapidjson::Document scene;
    if (scene.Parse(text.c_str()).HasParseError() || !scene.IsObject() || !scene.HasMember("objects") || !scene["objects"].IsArray())
        return -1;
    std::map<std::string, bool> activeSelf;
    std::map<std::string, std::string> gameObjectOfComponent, parentTransformOf;
    for (const auto& object : scene["objects"].GetArray())
    {
        if (!object.HasMember("id") || !object.HasMember("fields") || !object["fields"].IsObject())
            continue;
        const auto& fields = object["fields"];
        const std::string id = object["id"].GetString();
        if (std::string(object["class"].GetString()) == "GameObject")
            activeSelf[id] = !fields.HasMember("m_IsActive") || fields["m_IsActive"].GetBool();
        else if (fields.HasMember("m_GameObject") && fields["m_GameObject"].IsString())
        {
            // A component: a transform among them names its parent's transform.
            gameObjectOfComponent[id] = fields["m_GameObject"].GetString();
            if (fields.HasMember("m_Father") && fields["m_Father"].IsString())
                parentTransformOf[fields["m_GameObject"].GetString()] = fields["m_Father"].GetString();
        }
    }
    const auto activeInHierarchy = [&](std::string gameObject) {
        for (;;)
        {
            const auto active = activeSelf.find(gameObject);
            if (active == activeSelf.end() || !active->second)
                return false;
            const auto parent = parentTransformOf.find(gameObject);
            if (parent == parentTransformOf.end())
                return true;
            const auto owner = gameObjectOfComponent.find(parent->second);
            if (owner == gameObjectOfComponent.end())
                return false;
            gameObject = owner->second;
        }
    };
    return int(std::count_if(activeSelf.begin(), activeSelf.end(), [&](const auto& entry) { return activeInHierarchy(entry.first); }));
}

// Runs the player `runs` times on the kept-load fixture, its probe loading the app's editor scene
// `framesBeforeLoad` frames after its start: every run, the scene's objects are all there in the
// three frames after the load, the same in each run.
void ExpectTheEditorLoadedInEveryRun(int framesBeforeLoad, int runs)
{
    const int expected = ActiveGameObjectsOf(VZ_CONTENT_FOLDER "/Scenes/Editor.json");
    ASSERT_GT(expected, 0);
    const AppFixtureBundle bundle("KeptLoad",
                                  "cp '" VZ_CONTENT_FOLDER
                                  "/Scenes/Editor.json' Scenes/ && sed -i 's/\"m_Enabled\": 1}/\"m_Enabled\": 1, \"framesBeforeLoad\": " +
                                      std::to_string(framesBeforeLoad) + "}/' Scenes/Probe.json");
    ASSERT_TRUE(bundle.built);
    std::string firstNotes;
    for (int run = 0; run < runs; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        const TestProcessRun player = RunApp(bundle, "t=3 quit\n", 120);
        ASSERT_EQ(0, player.exitCode) << player.output;
        std::string notes;
        std::istringstream lines(player.output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("app-note ", 0) == 0)
                notes += line + "\n";
        for (int frame = 1; frame <= 3; ++frame)
            EXPECT_NE(std::string::npos,
                      notes.find("app-note frame " + std::to_string(frame) + ": scene Editor, " + std::to_string(expected) + " game objects\n"))
                << notes;
        EXPECT_NE(std::string::npos, notes.find("app-note kept load done\n")) << notes;
        if (run == 0)
            firstNotes = notes;
        EXPECT_EQ(firstNotes, notes);
    }
}
} // namespace

// A first scene holding only a probe kept across loads loads the app's editor scene by name.
TEST(AppScripts, ASceneLoadedFromAKeptProbeHasAllItsObjectsInEveryRun)
{
    ExpectTheEditorLoadedInEveryRun(0, 12);
}

// The same load from a coroutine five frames after start-up, fifty runs in a row.
TEST(AppScripts, ASceneLoadedFiveFramesAfterStartUpHasAllItsObjectsInFiftyRuns)
{
    ExpectTheEditorLoadedInEveryRun(5, 50);
}

// The palette of two tools built twice, a clicked item and the other tool's items shown; the
// missing container, the missing tool and the missing selection are logged.
TEST(AppScripts, ThePaletteIsBuiltWithoutDuplicatesAndShowsTheCurrentToolsItems)
{
    const AppFixtureBundle bundle("Palette");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle, "t=10 quit\n");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note palette done\n")) << run.output;
    ExpectPassed(
        Checks(run.output),
        {"BuildingThePaletteTwiceLeavesNoDuplicates", "APaletteItemClickSelectsItThroughTheController", "ShowingAToolsItemsSetsTheGridAndShowsThem"},
        run.output);
    for (const char* line : {"The drawing board has no palette container.\n", "No palette item is selected.\n", "No tool is selected.\n"})
        EXPECT_NE(std::string::npos, run.output.find(line)) << line << run.output;
}

// The drawing screen's tool pops, the director's reveal, the drawing menu's animators, the
// palette's choices, the character and the hand's demonstration in one scene, and beside them a
// finger that drags, carries and stamps; the animator calls reach the preloaded recording rows
// (the engine's animator is staged). Before a tool is chosen the hand's tool press presses
// nothing and it goes on; a step that fails ends the demonstration, logged, and gives the editor
// back.
TEST(AppMenus, ToolsPopMenusAnimateThePalettePicksAndTheHandDemonstrates)
{
    const AppFixtureBundle bundle("Menus");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle,
                                      "t=3.0 touch-down 1 300 300\nt=3.1 touch-move 1 340 320\nt=3.2 touch-move 1 380 360\n"
                                      "t=3.3 touch-up 1 380 360\nt=60 quit\n",
                                      2100,
                                      "LD_PRELOAD='" VZ_ANIMATOR_ROWS "'");
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_NE(std::string::npos, run.output.find("app-note menus done\n")) << run.output;
    ExpectPassed(Checks(run.output),
                 {"ASelectedToolPopsAndADeselectedOneSettles",
                  "RevealFromPointHidesAtOnceAndGrowsAfterATenth",
                  "GrowingInPlaceAndShrinkingIntoAPointEndAsTheirSequencesSay",
                  "TheDrawingMenuOpensAndClosesThroughItsAnimators",
                  "TheOwnItemFlagSelectsTheToolsItemAndTheDripFlagDoesNot",
                  "TheThirdItemSetsTheIconOfEveryToolThatFollowsThePalette",
                  "ChoosingAnItemMovesTheHighlight",
                  "AnItemUnderTheExcludedToolChangesNothing",
                  "AWidthUnderTheStampChangesNothing",
                  "UnchosenBrushSizesDimToHalfAlpha",
                  "APointerExitWhileHeldKeepsDrawingInputOn",
                  "TheCharacterPopsOutToItsAnchorAndBackAfterTwoSeconds",
                  "AHandWithinElevenPixelsNeitherMovesNorWaits",
                  "DemoStrokesTakeOnePointPerWaypoint",
                  "APressShrinksTheHandForATenth",
                  "TheEndBringsBackTheDefaultItemAndPopsTheTool",
                  "TheDemonstrationsPlaybackShowsOnThePlayButton",
                  "AGrabbedObjectKeepsItsOffsetFromThePointer",
                  "CarryingKeepsTheObjectFlatAndDroppingRestoresTheColour",
                  "ThePageContentIsHiddenWhileDraggingAndShownAfter",
                  "AStampTakesTheSelectedItemsPicture",
                  "TheDripFlagDecidesTheStrokesDrips",
                  "StoppingDuringAWaitHidesTheHandAndRestoresTheDefaults",
                  "TheToolPressWithoutAToolGoesOnToTheColour",
                  "AFailedStepEndsTheDemonstrationNotTheEditor",
                  "TheClearChoiceClearsThePageAndBlanksItsPicture",
                  "APageWaypointShowsItsPageAndTheNext"},
                 run.output);
    // Open, then the choice's close: the other animator's flag ends false, the own one's opening
    // flag false and its closing trigger set.
    const std::string own = NoteWord(run.output, "menu animators", "own"), other = NoteWord(run.output, "menu animators", "other");
    EXPECT_EQ((std::vector<std::string>{"bool Closing false", "trigger Opening", "bool Opening false", "trigger Closing"}),
              Rows(run.output, "animator-row", own))
        << run.output;
    EXPECT_EQ((std::vector<std::string>{"trigger Shown", "bool Shown false"}), Rows(run.output, "animator-row", other)) << run.output;
    // The character takes the controller of its kind and plays its state from any layer.
    const std::string character = NoteWord(run.output, "character animator", "animator");
    EXPECT_EQ((std::vector<std::string>{"controller " + NoteWord(run.output, "character animator", "controller"), "play 0 -1 -inf"}),
              Rows(run.output, "animator-row", character))
        << run.output;
    // A page waypoint plays the page state on the page animator from any layer.
    EXPECT_EQ((std::vector<std::string>{"play " + NoteWord(run.output, "page animator", "state") + " -1 -inf"}),
              Rows(run.output, "animator-row", NoteWord(run.output, "page animator", "animator")))
        << run.output;
    // The demonstration's stroke is drawn through its raw points, one more each time.
    EXPECT_EQ((std::vector<std::string>{"positions 1", "positions 2", "positions 3"}),
              Rows(run.output, "line-row", NoteWord(run.output, "demo stroke", "line")))
        << run.output;
    for (const char* line : {"A brush size was chosen.\n",
                             "The page is cleared.\n",
                             "The drawing demonstration stopped at a step that failed: NullReferenceException: "})
        EXPECT_EQ(1u, Occurrences(run.output, line)) << line << run.output;
}

// The start-up scene: 60 frames a second, the next scene after two seconds, the preferences
// wiped, a capture saved and an unsafe name refused; in the next scene its copies of the
// persistent object and of the capture go after their first frame.
TEST(AppStartup, TheBootSceneOpensTheNextSceneAfterTwoSecondsAndKeepsOneAppObject)
{
    const AppFixtureBundle bundle("Startup");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle, "t=7.0 quit\n");
    EXPECT_EQ(0, run.exitCode) << run.output;
    ExpectPassed(Checks(run.output),
                 {"AppBootstrapWipesThePreferences",
                  "AnUnsafeCaptureNameIsRefused",
                  "TheFrameRateIsSixty",
                  "ACaptureIsSavedAsJpeg",
                  "OnlyTheFirstPersistentObjectStays1",
                  "OnlyTheFirstPersistentObjectStays2",
                  "ADuplicateCaptureKeepsTheRegisteredOne1",
                  "ADuplicateCaptureKeepsTheRegisteredOne2"},
                 run.output);
    EXPECT_NE(std::string::npos, run.output.find("A capture name may hold only letters, digits, '_' and '-': ../outside\n")) << run.output;
    const size_t at = run.output.find("app-note scene Splash after ");
    ASSERT_NE(std::string::npos, at) << run.output;
    const double after = std::atof(run.output.c_str() + at + std::strlen("app-note scene Splash after "));
    EXPECT_GE(after, 2.0) << run.output;
    EXPECT_LT(after, 2.05) << run.output;
}

// Escape quits while the start-up scene is loaded (the next scene never comes); once the next
// scene has replaced it, Escape does nothing and the run goes on.
TEST(AppStartup, EscapeQuitsWhileTheBootSceneIsLoadedAndNotAfterwards)
{
    const AppFixtureBundle bundle("Startup");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun early = RunApp(bundle, "t=3.0 key escape\nt=9.0 quit\n");
    EXPECT_EQ(0, early.exitCode) << early.output;
    EXPECT_NE(std::string::npos, early.output.find("app-check AppBootstrapWipesThePreferences")) << early.output;
    // The run ends at once: neither the probe's second-long count nor the next scene comes.
    EXPECT_EQ(std::string::npos, early.output.find("app-check TheFrameRateIsSixty")) << early.output;
    EXPECT_EQ(std::string::npos, early.output.find("app-note scene Splash")) << early.output;

    const TestProcessRun late = RunApp(bundle, "t=5.0 key escape\nt=7.0 quit\n");
    EXPECT_EQ(0, late.exitCode) << late.output;
    const size_t splash = late.output.find("app-note scene Splash");
    const size_t alive = late.output.find("app-note alive after the next scene");
    EXPECT_NE(std::string::npos, splash) << late.output;
    EXPECT_NE(std::string::npos, alive) << late.output;
    EXPECT_LT(splash, alive) << late.output;
}

// The loaders' chain: the switcher opens the next scene at once, the delayed loader its named
// scene half a second later, the asynchronous loader the menu at once; a delayed loader without a
// name leaves the menu in place.
TEST(AppStartup, TheSceneLoadersOpenTheirScenesAtOnceOrAfterTheirDelay)
{
    const AppFixtureBundle bundle("Loaders");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle, "t=6.0 quit\n");
    EXPECT_EQ(0, run.exitCode) << run.output;
    const auto after = [&](const char* scene) {
        const std::string line = std::string("app-note loaded ") + scene + " after ";
        const size_t at = run.output.find(line);
        return at != std::string::npos ? std::atof(run.output.c_str() + at + line.size()) : -1.0;
    };
    const double splash = after("Splash"), shelf = after("Shelf"), menu = after("Menu");
    EXPECT_GT(splash, 0.0) << run.output;
    EXPECT_LT(splash, 0.2) << run.output;
    // The probe sees a scene a frame or two (1/30 s each) after it starts.
    EXPECT_GE(shelf - splash, 0.5 - 2.0 / 30.0) << run.output;
    EXPECT_LT(shelf - splash, 0.5 + 3.0 / 30.0) << run.output;
    EXPECT_GT(menu, shelf) << run.output;
    EXPECT_LT(menu - shelf, 0.2) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note stayed in Menu\n")) << run.output;
}

namespace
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

RenderedPage RenderPdfPage(const std::string& pdf, int page)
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

std::string CommandOutput(const std::string& command)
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
void ExpectCells(const RenderedPage& page, const SheetLayout& layout, int first, int count, const std::string& what)
{
    for (int cell = 0; cell < 6; ++cell)
    {
        const auto [x, y] = layout.CellCentre(cell);
        const int(&colour)[3] = cell < count ? kPageColours[first + cell] : kBackground;
        EXPECT_TRUE(page.Near(x, y, colour)) << what << " cell " << cell;
    }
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
// logged as failed, give the pages and the screen back and leave no temporary file; each of the three shows the editor's notice that the PDF could not be saved. Once the pages are ready the controller opens the saved book or sample
// the entry asks for, or a new book, of which only the first two show the drawing demonstration.
// Pages turn with the frame's triggers (reaching the preloaded recording rows) or without an
// animator; the camera zooms onto the playback and back, also when the editor is closed; the
// play button follows the playback.
TEST(AppBooks, PagesAreStoredAndBooksExportAsSheetsOfSixPictures)
{
    const AppFixtureBundle bundle("Books");
    ASSERT_TRUE(bundle.built);
    // A full disk for two writes, the export's backup and its PDF: the probe moves each link where
    // its write goes.
    ASSERT_EQ(0, symlink("/dev/full", (bundle.path.string() + "/DiskFull").c_str()));
    ASSERT_EQ(0, symlink("/dev/full", (bundle.path.string() + "/DiskFullForThePdf").c_str()));
    // Two saved books that are no files: a FIFO would block their open, the device read for ever.
    const std::string documents = bundle.path.string() + "/Documents/";
    ASSERT_EQ(0, std::system(("mkdir -p '" + documents + "'").c_str()));
    ASSERT_EQ(0, mkfifo((documents + "PictureBookSavedBookNum_70.json").c_str(), 0600));
    ASSERT_EQ(0, symlink("/dev/zero", (documents + "PictureBookSavedBookNum_71.json").c_str()));
    // A hang is ended from outside and fails the test.
    const TestProcessRun run = RunApp(bundle, "t=90 quit\n", 3000, "timeout -s KILL 500 env LD_PRELOAD='" VZ_ANIMATOR_ROWS "'");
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
    // Five exports and the first of the two overlapping hand-offs were answered, once each.
    size_t answered = 0;
    for (size_t at = run.output.find("File exported: True\n"); at != std::string::npos; at = run.output.find("File exported: True\n", at + 1))
        ++answered;
    EXPECT_EQ(6u, answered) << run.output;
    for (const char* line : {"app-note first hand-off Granted\n",
                             "app-note second hand-off Denied\n",
                             "A PDF export is already running.\n",
                             "The PDF file could not be written: ",
                             "File export failed: ",
                             "The PDF export failed: IOException: ",
                             "No PDF was made, so the export's backup of the pages is removed: ",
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
    if (geteuid() == 0)
    {
        ASSERT_EQ(0, std::system(("chown -R 65534:65534 '" + home + "'").c_str()));
        user = "HOME='" + home + "' setpriv --reuid=65534 --regid=65534 --clear-groups";
    }
    ASSERT_EQ(0, chmod(documents.c_str(), 0555));
    if (std::system((user + " sh -c \"touch '" + documents + "/written' 2>/dev/null\"").c_str()) == 0)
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

// The book screen on the notched phone: 0.25 s after the start its two objects slide for a second
// with the overshooting ease onto their targets, a quarter second later the reveal list shows,
// the blank pages are made and the safe-area fitters fit their canvases; a two-finger swipe far
// enough in the hint's direction (four tenths of the screen's width up or down, of its height
// sideways) hides the hint, while one or three fingers, the wrong way or too short keep it, and
// after a success nothing counts; stopping closes every hint through its animator. The drag
// sliders store a fresh capture of the page, fall back below a quarter (the backward state from
// 1 - v), turn at a quarter, only store on page 1 going back, and add a page from the last one.
// The go-to-page panel clamps numbers and ignores other texts; Escape goes back.
namespace
{
// The host script's lines of a swipe whose fingers move together from y0 to y1 (points from the
// top) over 0.3 s, finger n at x = 50 n + 50.
std::string VerticalSwipe(double at, int fingers, int y0, int y1)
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
} // namespace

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

namespace
{
// How the console printed one probe message: 's' with the managed stack and the "(Filename: …)"
// line, 'f' with the "(Filename: …)" line alone, 'p' as the message alone, '-' not at all. An
// entry runs from its message to the next probe message, or to its "(Filename: …)" line.
char ProbeEntryForm(const std::string& output, const std::string& message)
{
    const size_t at = output.find(message);
    if (at == std::string::npos)
        return '-';
    size_t end = output.find("console-probe ", at + message.size());
    end = end == std::string::npos ? output.size() : output.rfind('\n', end);
    const size_t filename = output.find("(Filename: ", at);
    if (filename == std::string::npos || filename > end)
        return 'p';
    return output.find("PictureBookTests.ConsoleProbe:Start", at) < filename ? 's' : 'f';
}
}

// Under the app's own settings a log line is its message alone, while a warning, an error, an
// assertion and an exception carry the managed stack and the "(Filename: …)" line; the command
// line's "-stackTraceLogType" sets every type over the settings (with None, script warnings,
// errors and exceptions keep the "(Filename: …)" line).
TEST(AppConsole, TheAppsSettingsPrintLogLinesAloneAndTheOtherTypesWithTheirStack)
{
    const AppFixtureBundle bundle("Console", "", {true, false});
    ASSERT_TRUE(bundle.built);
    const struct
    {
        const char* options;
        const char* forms; // log, warning, error, assertion, exception
    } cases[] = {{"", "pssss"}, {"-stackTraceLogType ScriptOnly", "sssss"}, {"-stackTraceLogType None", "pffpf"}};
    for (const auto& c : cases)
    {
        const TestProcessRun run = RunApp(bundle, "t=3 quit\n", 600, "", c.options);
        EXPECT_EQ(0, run.exitCode) << run.output;
        std::string forms;
        for (const char* message :
             {"console-probe log", "console-probe warning", "console-probe error", "console-probe assert", "console-probe exception"})
            forms += ProbeEntryForm(run.output, message);
        EXPECT_EQ(c.forms, forms) << c.options << "\n" << run.output;
    }
}

namespace
{
// A picture of the shipped art as the data builder rasterises it (bottom row first).
PictureImage ShippedPicture(const std::string& name)
{
    vfs_test::EnsureVirtualFileSystem();
    PictureImage picture;
    if (!ReadPicture(core::string(VZ_CONTENT_FOLDER "/Art/") + name.c_str(), picture))
        picture = PictureImage{};
    return picture;
}

// Whether the picture's pixel (x, y) lies inside a flat, opaque part of it: every pixel of the
// square of `reach` around it has its colour, so a small shift of the picture keeps it there.
bool InsideFlatPart(const PictureImage& picture, int32_t x, int32_t y, int32_t reach)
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
double MissedShare(const DumpedFrame& frame, const PictureImage& picture, const PlacedStamp& stamp, float scale, int angle)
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
} // namespace

// Eight taps under the stamp tool, its palette item showing the shipped star, every stamp kept on
// the page and the screen taken after each tap: in every screen each stamp placed so far (drawn
// together in one batch) shows the star's picture (its flat parts, compared with the rasterised
// star) turned by its own tilt, and the most tilted one clearly less so upright.
TEST(AppArt, APlacedStampShowsItsPictureTilted)
{
    const AppFixtureBundle bundle("Stamps");
    ASSERT_TRUE(bundle.built);
    const auto shot = [&bundle](int k) { return bundle.path.string() + "/stamp" + std::to_string(k) + ".png"; };
    std::string script;
    const int taps[8][2] = {{100, 120}, {300, 120}, {100, 320}, {300, 320}, {100, 520}, {300, 520}, {100, 720}, {300, 720}};
    for (int k = 0; k < 8; ++k)
    {
        const float time = 3.0f + 0.3f * float(k);
        const std::string at = " 1 " + std::to_string(taps[k][0]) + " " + std::to_string(taps[k][1]) + "\n";
        script += "t=" + std::to_string(time) + " touch-down" + at + "t=" + std::to_string(time + 0.1f) + " touch-up" + at +
                  "t=" + std::to_string(time + 0.2f) + " screenshot " + shot(k) + "\n";
    }
    // On one processor the render thread, the job workers and the main thread take turns, which
    // gives the batched stamps' geometry jobs their latest timing against their draw.
    const TestProcessRun run = RunApp(bundle, script + "t=6 quit\n", 600, "taskset -c 0");
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_NE(std::string::npos, run.output.find("app-note stamps done\n")) << run.output;
    ExpectPassed(Checks(run.output), {"APlacedStampShowsTheItemsPicture"}, run.output);
    float scale = 0.0f;
    const size_t scaleNote = run.output.find("app-note stamp-scale ");
    ASSERT_NE(std::string::npos, scaleNote) << run.output;
    ASSERT_EQ(1, std::sscanf(run.output.c_str() + scaleNote, "app-note stamp-scale %f", &scale));
    std::vector<PlacedStamp> stamps;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        PlacedStamp stamp;
        if (std::sscanf(line.c_str(), "app-note stamp %f %f %d", &stamp.x, &stamp.y, &stamp.angle) == 3)
            stamps.push_back(stamp);
    }
    ASSERT_EQ(8u, stamps.size()) << run.output;
    const PictureImage star = ShippedPicture("Stamps/Star.svg");
    ASSERT_EQ(256, star.width);
    size_t most = 0;
    for (size_t k = 0; k < stamps.size(); ++k)
    {
        const DumpedFrame frame(shot(int(k)));
        ASSERT_FALSE(frame.pixels.empty()) << k;
        for (size_t j = 0; j <= k; ++j)
            EXPECT_GT(0.02, MissedShare(frame, star, stamps[j], scale, stamps[j].angle))
                << "screen " << k << ": the stamp at " << stamps[j].x << ", " << stamps[j].y << " tilted by " << stamps[j].angle;
        most = std::abs(stamps[k].angle) > std::abs(stamps[most].angle) ? k : most;
    }
    // Eight tilts from -15 to 14 degrees are all within 3 of upright about once in 100,000 runs.
    ASSERT_LE(4, std::abs(stamps[most].angle));
    const DumpedFrame frame(shot(int(most)));
    EXPECT_LT(MissedShare(frame, star, stamps[most], scale, stamps[most].angle) + 0.01, MissedShare(frame, star, stamps[most], scale, 0))
        << "the stamp tilted by " << stamps[most].angle << " matches the upright picture as well";
}

namespace
{
// The rendered page's columns (or rows) from the outside in to the first one a sheet shows in: a
// pixel on the line through the middle that is not the page's white.
struct SheetMargins
{
    int left = -1, right = -1, top = -1, bottom = -1;
};

SheetMargins MarginsAroundTheSheet(const RenderedPage& page)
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
void ExpectTheShippedSheetBelowTheFirstRow(const std::string& pdf)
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
} // namespace

// The books scene with the app's own resources: the exporter takes the shipped sheet background,
// and the PDF of one page shows it around the page's picture (its lower part, the corner stars and
// the border, against the rasterised sheet), as a clean PDF.
TEST(AppArt, ThePdfExportIsOnTheShippedSheetBackground)
{
    const std::string probe = "cd Scenes && sed -i -e 's/PictureBookTests.BookExportProbe/PictureBookTests.SheetExportProbe/' "
                              "-e 's/, \"exportDone\": \"ExportDone\"//' "
                              "-e 's#, {\"component\": \"Probe/Pages\"}, {\"component\": \"Probe/Opening\"}, {\"component\": \"Probe/Zoom\"}##' "
                              "-e '/\"id\": \"Probe\\/\\(Pages\\|Opening\\|Zoom\\)\"/d' Books.json";
    const AppFixtureBundle bundle("Books", probe, {false, true});
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle, "t=30 quit\n", 2000);
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_NE(std::string::npos, run.output.find("app-note sheet done\n")) << run.output;
    ExpectPassed(Checks(run.output), {"TheSheetBackgroundIsTheShippedResource", "TheBookExportsOnTheShippedSheet"}, run.output);
    const std::string pdf = bundle.path.string() + "/Documents/Checks/sheet.pdf";
    EXPECT_EQ(0, std::system(("qpdf --check '" + pdf + "' > /dev/null 2>&1").c_str()));
    ExpectTheShippedSheetBelowTheFirstRow(pdf);
}

namespace
{
// The shipped flow's host script and frames: the tablet (1024 x 768 points, 2048 x 1536 pixels)
// at 60 frames a second on the virtual clock.
constexpr int kTabletFramesPerSecond = 60;

// A tap in points from the top left at `time`.
std::string TapAt(double time, int x, int y)
{
    const std::string at = " 1 " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return "t=" + std::to_string(time) + " touch-down" + at + "t=" + std::to_string(time + 0.1) + " touch-up" + at;
}

// The host script's line of a screenshot into the folder at `time`.
std::string ShotAt(double time, const std::filesystem::path& folder, const std::string& name)
{
    return "t=" + std::to_string(time) + " screenshot \"" + (folder / (name + ".png")).string() + "\"\n";
}

// The shell command that turns a fixture's content into the shipped settings with only the named
// shipped scenes, in that build order (the fixture's own settings and probe objects go).
std::string ShippedScenesOnly(const std::vector<std::string>& scenes)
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

StrokeRed RedOfTheStroke(const DumpedFrame& frame, const std::vector<std::pair<int, int>>& line, double reach)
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
double WhiteShareOfThePage(const DumpedFrame& frame)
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
std::vector<bool> PageNumberInk(const DumpedFrame& frame)
{
    std::vector<bool> ink;
    if (frame.width != 2048 || frame.height != 1536)
        return ink;
    for (uint32_t y = 80; y < 200; ++y)
        for (uint32_t x = 944; x < 1104; ++x)
            ink.push_back(frame.pixels[(size_t(y) * frame.width + x) * 4] < 120);
    return ink;
}
} // namespace

namespace
{
// Whether the frame's pixel at (x, y) is within the tolerance of the colour in each channel.
bool PixelNear(const DumpedFrame& frame, uint32_t x, uint32_t y, const int (&colour)[3], int tolerance = 12)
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

// The share of a grid of points over a rectangle of the frame whose colours are within 24 of the
// same points of a picture stretched over the rectangle (a 5 % margin left out at each edge).
double MatchedShare(const DumpedFrame& frame, uint32_t left, uint32_t top, uint32_t width, uint32_t height, const DumpedFrame& picture)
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

ShelfFrame ClassifyShelfFrame(const DumpedFrame& frame)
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
} // namespace

namespace
{
// The page's area of a tablet frame as a picture of its own.
DumpedFrame PageOf(const DumpedFrame& frame)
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
} // namespace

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

namespace
{
// The palette's red, green and blue, as strokes draw them.
constexpr int kStrokeRed[3] = {230, 26, 26}, kStrokeGreen[3] = {26, 179, 51}, kStrokeBlue[3] = {26, 77, 230};

// The pixels of a rectangle of the picture (pixels from the top left, the far edges left out)
// within the tolerance of the colour in each channel.
size_t ColourCount(const DumpedFrame& picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, const int (&colour)[3],
                   int tolerance = 40)
{
    size_t count = 0;
    for (uint32_t y = top; y < std::min<uint32_t>(bottom, picture.height); ++y)
        for (uint32_t x = left; x < std::min<uint32_t>(right, picture.width); ++x)
            count += PixelNear(picture, x, y, colour, tolerance) ? 1 : 0;
    return count;
}

// The same over the page's area of a tablet frame, or over the whole of a saved page picture.
size_t PageColour(const DumpedFrame& frame, const int (&colour)[3])
{
    if (frame.width == 2048 && frame.height == 1536)
        return ColourCount(frame, 416, 232, 1632, 1144, colour);
    return ColourCount(frame, 0, 0, frame.width, frame.height, colour);
}

// The picture of page `index` of a saved book file, decoded through a PNG file in `folder`; an
// empty picture when the book, its page record or its picture cannot be read.
DumpedFrame SavedPagePicture(const std::filesystem::path& book, size_t index, const std::filesystem::path& folder)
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
std::string StrokeAt(double time, const std::vector<std::pair<int, int>>& line)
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
double NoticeBoxWhite(const DumpedFrame& frame)
{
    return double(ColourCount(frame, 624, 468, 1424, 1068, kWhite, 4)) / (800.0 * 600.0);
}

// The dark ink of the notice's text.
constexpr int kNoticeInk[3] = {51, 51, 77};

size_t NoticeBoxInk(const DumpedFrame& frame)
{
    return ColourCount(frame, 624, 468, 1424, 1068, kNoticeInk);
}
} // namespace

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
                    static const int kWhite[3] = {0xFF, 0xFF, 0xFF};
                    const bool blank = PixelNear(*frame, kCoverLeft + 60, kCoverTop + 60, kWhite, 4) &&
                                       PixelNear(*frame, kCoverLeft + kCoverWidth / 2, kCoverTop + kCoverHeight / 2, kWhite, 4) &&
                                       PixelNear(*frame, kCoverLeft + kCoverWidth - 60, kCoverTop + kCoverHeight - 60, kWhite, 4);
                    shown = blank ? kBlankCover : kOtherCover;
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

namespace
{
// The loopback servers of the feed's tests: a plain listener (0), one whose certificate the test's
// authority signed (1) and a self-signed one nobody trusts (2), serving the files written into
// their folder's "files" and recording what was asked of them.
struct FeedServers
{
    urlsession_test::TestCertificates certificates;
    std::unique_ptr<urlsession_test::TestServer> server;

    FeedServers()
    {
        if (certificates.IsMade())
            server = std::make_unique<urlsession_test::TestServer>(
                std::vector<std::string>{"plain", certificates.Listener("trusted"), certificates.Listener("selfsigned")});
    }
    bool IsRunning() const { return server != nullptr && server->IsRunning(); }
    std::string Http() const { return server->URL("", 0, "http"); }
    std::string Https() const { return server->URL("", 1, "https"); }
    std::string Untrusted() const { return server->URL("", 2, "https"); }
    bool Write(const std::string& name, const std::string& text) const
    {
        std::filesystem::create_directories(server->FolderFile("files"));
        return urlsession_test::WriteFile(server->FolderFile("files/" + name), text);
    }
    // The paths asked for, in order; a picture's by its width ("/png w=W"), the others without
    // their query.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> paths;
        std::istringstream lines(urlsession_test::ReadFile(server->FolderFile("requests.log")));
        for (std::string line; std::getline(lines, line);)
        {
            const std::string path = line.substr(0, line.find('?'));
            paths.push_back(path == "/png" ? "/png " + line.substr(line.find('?') + 1, line.find('&') - line.find('?') - 1) : path);
        }
        return paths;
    }
    std::vector<std::string> RawRequests() const
    {
        std::vector<std::string> paths;
        std::istringstream lines(urlsession_test::ReadFile(server->FolderFile("requests.log")));
        for (std::string line; std::getline(lines, line);)
            paths.push_back(line);
        return paths;
    }
};

std::string FeedLine(const std::string& picture, const std::string& link, const std::string& platform)
{
    return "PictureBookLink|" + picture + "|" + link + "|" + platform + "\n";
}

// The "open URL: " lines of a run, in order.
std::vector<std::string> OpenedUrls(const std::string& output)
{
    std::vector<std::string> urls;
    std::istringstream lines(output);
    const std::string prefix = "open URL: ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            urls.push_back(line.substr(prefix.size()));
    return urls;
}

// The lines of the output that lie between the first line holding `from` and the first after it
// holding `to`.
std::string Between(const std::string& output, const std::string& from, const std::string& to)
{
    const size_t start = output.find(from);
    const size_t end = start == std::string::npos ? std::string::npos : output.find(to, start);
    return start == std::string::npos || end == std::string::npos ? "" : output.substr(start, end - start);
}
} // namespace

// The legacy download class, the link button behind the challenge, the addresses that reach the
// application, the mail link and the remote feed, against loopback servers whose authority the
// player trusts through its host option: the probe's checks, the URLs the application was asked
// to open, the paths the servers were asked for (no list fetched for an unchanged address, no
// picture of a refused list, nothing plain unless configured, nothing at all from the untrusted
// server), and every web request given back once before the probe ends.
TEST(AppLinks, DownloadsLinksTheMailLinkAndTheFeedAgainstLoopbackServers)
{
    const FeedServers servers;
    ASSERT_TRUE(servers.IsRunning());
    const std::string h = servers.Https(), p = servers.Http();
    std::string big = "#" + std::string(70000, 'x') + "\n" + FeedLine(h + "/png?w=10&h=10&c=444444", "https://127.0.0.1/big-list", "ios");
    std::string many;
    for (int i = 0; i < 51; ++i)
        many += FeedLine(h + "/png?w=11&h=11&c=555555", "https://127.0.0.1/many-" + std::to_string(i), "ios");
    const std::pair<const char*, std::string> files[] = {
        {"addr1.txt", "PictureBookLink\nSomethingElse|" + h + "/files/list2.txt\nPictureBookLink|" + h + "/files/list1.txt\n"},
        {"list1.txt",
         FeedLine(h + "/png?w=120&h=60&c=ff0000", "https://127.0.0.1/one", "ios") +
             FeedLine(h + "/png?w=200&h=100&c=00ff00", "https://127.0.0.1/other", "android") + "PictureBookLink|" + h +
             "/png?w=10&h=10&c=0000ff|https://127.0.0.1/short\n" + "OtherKey|a|b|ios\n" +
             FeedLine(p + "/png?w=12&h=12&c=111111", "https://127.0.0.1/plain-picture", "ios") +
             FeedLine(h + "/png?w=13&h=13&c=222222", "javascript:alert(1)", "ios") + FeedLine(h + "/files/two.jpg", "https://127.0.0.1/two", "ios")},
        {"addr2.txt", "PictureBookLink|" + h + "/files/list2.txt\n"},
        {"list2.txt", FeedLine(h + "/png?w=30&h=30&c=333333", "https://127.0.0.1/three", "ios")},
        {"addr3.txt", "PictureBookLink|" + h + "/files/list3.txt\n"},
        {"list3.txt", big},
        {"addr4.txt", "PictureBookLink|" + h + "/files/list4.txt\n"},
        {"list4.txt", many},
        {"addr5.txt", "PictureBookLink|" + h + "/files/list5.txt\n"},
        {"list5.txt",
         FeedLine(h + "/bytes?n=2100000", "https://127.0.0.1/huge", "ios") +
             FeedLine(h + "/png?w=20&h=20&c=666666", "https://127.0.0.1/small", "ios")},
        {"addr6.txt", "PictureBookLink|" + p + "/files/list6.txt\n"},
        {"list6.txt", FeedLine(p + "/png?w=16&h=16&c=777777", "http://127.0.0.1/plain-link", "ios")},
        {"addr7.txt", "PictureBookLink|none\n"},
    };
    for (const auto& [name, text] : files)
        ASSERT_TRUE(servers.Write(name, text)) << name;
    // A 40 x 80 JPEG picture, from a blue PPM through cjpeg.
    std::string blue;
    for (int i = 0; i < 40 * 80; ++i)
        blue += std::string("\x00\x00\xff", 3);
    ASSERT_TRUE(servers.Write("two.ppm", "P6\n40 80\n255\n" + blue));
    ASSERT_EQ(0,
              std::system(("cjpeg -quality 90 -outfile '" + servers.server->FolderFile("files/two.jpg") + "' '" +
                           servers.server->FolderFile("files/two.ppm") + "'")
                              .c_str()));
    const AppFixtureBundle bundle("Links");
    ASSERT_TRUE(bundle.built);
    bundle.Write("servers.txt", h + "\n" + p + "\n" + servers.Untrusted() + "\n");
    const std::string script = "t=10 touch-down 1 300 300\nt=10 touch-down 2 400 300\nt=10.5 touch-up 1 300 300\nt=10.5 touch-up 2 400 300\n" +
                               TapAt(11, 300, 300) + VerticalSwipe(13, 2, 100, 600);
    // Every frame drawn: the downloads span as many frames as the checks' steps expect.
    const TestProcessRun run = RunApp(bundle,
                                      script,
                                      12000,
                                      "LD_PRELOAD='" VZ_ANIMATOR_ROWS "'",
                                      "--host-device=iPad7,5 --host-trust='" + servers.certificates.Authority() + "'",
                                      AppFrames::kEvery);
    EXPECT_EQ(0, run.exitCode) << run.output;
    ExpectPassed(Checks(run.output),
                 {"YieldingOnADownloadResumesInTheFirstFrameItIsDone",
                  "ALocalFilesTextIsWaitedForAndReturned",
                  "ARemoteTextReadBeforeItsDownloadIsDoneIsEmpty",
                  "ANotFoundStatusIsTheErrorAndKeepsItsBodyAsText",
                  "AFoundFileHasNoError",
                  "AServerWhoseCertificateIsNotTrustedGivesANetworkErrorAndNoText",
                  "ReadingTheUrlAfterDisposeRaisesNullReference",
                  "OpeningALinkWithTwoFingersDownDoesNothing",
                  "OpeningALinkWithOneFingerShowsTheChallengeFirst",
                  "TheSwipeTheChallengeShowsOpensTheLink",
                  "TheSupportAddressHasOneAtAndNothingThatEndsItsPart",
                  "ALinksTextIsEscapedWithSpacesAsPercentTwenty",
                  "OnlyTheListsWellFormedLinesForThisPlatformBecomePictureButtons",
                  "AnUnchangedListAddressKeepsTheButtons",
                  "ANewListAddressClearsTheOldButtonsFirst",
                  "AListOverSixtyFourKilobytesIsRefused",
                  "AListOfMoreThanFiftyEntriesIsRefused",
                  "APictureOverTwoMegabytesIsSkipped",
                  "PlainHttpIsRefusedUnlessConfigured",
                  "PlainHttpIsUsedWhereConfigured",
                  "AnAddressFileFromAnUntrustedServerChangesNothing",
                  "TheNoneMarkerClearsTheButtonsAndFetchesNoList"},
                 run.output);
    // The read before the download's end was logged, once; the bad support address refused once.
    EXPECT_EQ(1u, Occurrences(run.output, "were read before its download finished")) << run.output;
    EXPECT_EQ(1u, Occurrences(run.output, "is not one mail address; the mail link stays closed")) << run.output;

    // The link opened only once the swipe was made, then the web and mail addresses of the list
    // and the mail link, escaped.
    const std::vector<std::string> opened = OpenedUrls(run.output);
    ASSERT_EQ(5u, opened.size()) << run.output;
    EXPECT_EQ("https://127.0.0.1/challenged-link", opened[0]);
    EXPECT_EQ(1u, Occurrences(Between(run.output, "app-note the challenge waits", "app-note the challenge passed"), "open URL: ")) << run.output;
    EXPECT_EQ((std::vector<std::string>{"https://127.0.0.1/allowed", "http://127.0.0.1/plain", "mailto:reader@picturebook.example"}),
              std::vector<std::string>(opened.begin() + 1, opened.begin() + 4));
    const std::string mail = "mailto:support@picturebook.example?subject=Feedback%20on%20the%20picture%20book&body=Please%20write%20your%20message%20"
                             "above%20this%20line.%0A%0ADevice%3A%20iPad7%2C5%0ASystem%3A%20";
    EXPECT_EQ(mail, opened[4].substr(0, mail.size()));
    EXPECT_EQ("%0A", opened[4].substr(opened[4].size() - 3));
    EXPECT_EQ(std::string::npos, opened[4].find_first_of(" \r\n+")) << opened[4];

    // What the servers were asked, in order: the downloads' files, then per feed update the address
    // file and, when its list address changed, the list and its pictures.
    const std::vector<std::string> expected = {
        "/files/nothing-here.txt", "/files/list2.txt", "/files/list2.txt", "/files/addr1.txt", "/files/list1.txt", "/png w=120",
        "/files/two.jpg",          "/files/addr1.txt", "/files/addr2.txt", "/files/list2.txt", "/png w=30",        "/files/addr3.txt",
        "/files/list3.txt",        "/files/addr4.txt", "/files/list4.txt", "/files/addr5.txt", "/files/list5.txt", "/png w=20",
        "/files/addr6.txt",        "/files/list6.txt", "/png w=16",        "/files/addr7.txt"};
    EXPECT_EQ(expected, servers.Requests()) << run.output;
    // The address files and lists carry a random number, so that no cache answers them.
    for (const std::string& request : servers.RawRequests())
    {
        const bool addressFile = request.rfind("/files/addr", 0) == 0,
                   list = request.rfind("/files/list", 0) == 0 && request.find('?') != std::string::npos;
        if (!addressFile && !list)
            continue;
        const std::string number = request.substr(request.find(addressFile ? "?x=" : "?nocache=") + (addressFile ? 3 : 9));
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        EXPECT_TRUE(!number.empty() && *end == '\0' && value >= 0.0 && value <= 1.0) << request;
    }
    // Every request the probe and the feed made was given back before the probe ended.
    const std::string probeRun = run.output.substr(0, run.output.find("app-note feed done"));
    EXPECT_NE(0u, Occurrences(probeRun, "web-row 0 create\n"));
    EXPECT_EQ(Occurrences(probeRun, "web-row 0 create\n"), Occurrences(probeRun, "web-row 0 release\n")) << run.output;
}

// The shipped menu scene with its feed's address file on the loopback server, on the tablet, every
// second frame drawn until the page is taken: on the grown-ups' page the feed's two pictures stand as buttons in their row; a tap
// on the first and one-finger swipes each way open nothing; a second tap and two-finger swipes
// each way open the button's https link once.
TEST(AppLinks, TheShippedGrownUpsPageShowsTheFeedsPictureButtonsAndOpensOneBehindTheChallenge)
{
    const FeedServers servers;
    ASSERT_TRUE(servers.IsRunning());
    const std::string h = servers.Https();
    ASSERT_TRUE(servers.Write("address.txt", "PictureBookLink|" + h + "/files/list.txt\n"));
    ASSERT_TRUE(servers.Write("list.txt",
                              FeedLine(h + "/png?w=200&h=100&c=d03020", "https://picturebook.example/books/first", "ios") +
                                  FeedLine(h + "/png?w=100&h=50&c=2040d0", "https://picturebook.example/books/second", "ios")));
    const AppFixtureBundle bundle("ShippedEditor",
                                  ShippedScenesOnly({"Menu"}) + " && sed -i 's#\"addressFileUrl\": \"\"#\"addressFileUrl\": \"" + h +
                                      "/files/address.txt?x=\"#' Scenes/Menu.json");
    ASSERT_TRUE(bundle.built);
    // The next-page arrow three times to the grown-ups' page; then the first button's taps and
    // the swipes: down, left, right and up, as the default run makes them.
    std::string script = TapAt(3, 974, 384) + TapAt(6.5, 974, 384) + TapAt(8, 974, 384) + TapAt(12, 400, 634);
    const auto swipes = [&script](double at, int fingers) {
        const int moves[4][2][2] = {{{300, 150}, {300, 650}}, {{850, 500}, {150, 500}}, {{150, 500}, {850, 500}}, {{300, 650}, {300, 150}}};
        for (int way = 0; way < 4; ++way)
            for (int step = 0; step < 4; ++step)
                for (int finger = 1; finger <= fingers; ++finger)
                {
                    const char* kinds[] = {"touch-down", "touch-move", "touch-move", "touch-up"};
                    const int x = moves[way][0][0] +
                                  (moves[way][1][0] - moves[way][0][0]) *
                                      (step == 0   ? 0
                                       : step == 1 ? 1
                                                   : 2) /
                                      2 +
                                  50 * (finger - 1);
                    const int y = moves[way][0][1] + (moves[way][1][1] - moves[way][0][1]) * (step == 0 ? 0 : step == 1 ? 1 : 2) / 2;
                    script += "t=" + std::to_string(at + 0.6 * way + 0.1 * step) + " " + kinds[step] + " " + std::to_string(finger) + " " +
                              std::to_string(x) + " " + std::to_string(y) + "\n";
                }
    };
    swipes(12.6, 1);
    script += TapAt(15.2, 400, 634);
    swipes(15.6, 2);
    // A frame of the grown-ups' page before the first tap (the scene keeps the player's 30 frames a
    // second without the start-up scene) is taken; until then every second frame is drawn (taken
    // into a folder of its own), so that the downloads, which the page waits for frame by frame,
    // have the real time of a run that draws: they are done long before it.
    const std::filesystem::path frames = bundle.path / "frames";
    const size_t shown = 345;
    script += FrameShotLines(frames, shown, shown) + FrameShotLines(bundle.path / "paced", 2, shown - 1, 2) + "t=18.4 quit\n";
    const TestProcessRun run = RunApp(bundle, script, 2400, "", "--host-device=iPad7,5 --host-trust='" + servers.certificates.Authority() + "'");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_EQ((std::vector<std::string>{"https://picturebook.example/books/first"}), OpenedUrls(run.output)) << run.output;
    EXPECT_EQ((std::vector<std::string>{"/files/address.txt", "/files/list.txt", "/png w=200", "/png w=100"}), servers.Requests());

    // That frame: the page's colour in the corners, the first picture filling its 200 x 100
    // button, the second (half its size) stretched over its own.
    const std::vector<std::string> names = DumpedFrameNames(frames);
    ASSERT_EQ(1u, names.size()) << run.output;
    const DumpedFrame page(frames / names[0]);
    ASSERT_EQ(2048u, page.width);
    static const int kParents[3] = {107, 107, 148}, kFirst[3] = {0xd0, 0x30, 0x20}, kSecond[3] = {0x20, 0x40, 0xd0};
    EXPECT_TRUE(PixelNear(page, 100, 100, kParents, 6) && PixelNear(page, 1900, 1450, kParents, 6)) << names[0];
    for (const auto& [x, colour] :
         {std::pair<int, const int*>{800, kFirst}, {624, kFirst}, {976, kFirst}, {1248, kSecond}, {1072, kSecond}, {1424, kSecond}})
    {
        const int(&rgb)[3] = *reinterpret_cast<const int(*)[3]>(colour);
        EXPECT_TRUE(PixelNear(page, uint32_t(x), 1268, rgb)) << x << " in " << names[0];
    }
    // Between the buttons and beside them, the page.
    EXPECT_TRUE(PixelNear(page, 1024, 1268, kParents, 6) && PixelNear(page, 560, 1268, kParents, 6) && PixelNear(page, 1490, 1268, kParents, 6));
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
            if (geteuid() == 0)
            {
                ASSERT_EQ(0, std::system(("chown -R 65534:65534 '" + home + "'").c_str()));
                user = "HOME='" + home + "' setpriv --reuid=65534 --regid=65534 --clear-groups";
            }
            ASSERT_EQ(0, chmod(home.c_str(), 0555));
            if (std::system((user + " sh -c \"touch '" + home + "/written' 2>/dev/null\"").c_str()) == 0)
            {
                chmod(home.c_str(), 0755);
                continue;
            }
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
// it, and no file changes.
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
            if (geteuid() == 0)
            {
                ASSERT_EQ(0, std::system(("chown -R 65534:65534 '" + home + "'").c_str()));
                user = "HOME='" + home + "' setpriv --reuid=65534 --regid=65534 --clear-groups";
            }
            ASSERT_EQ(0, chmod(home.c_str(), 0555));
            if (std::system((user + " sh -c \"touch '" + home + "/written' 2>/dev/null\"").c_str()) == 0)
            {
                chmod(home.c_str(), 0755);
                continue;
            }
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
        // The shelf's framed last picture is no picture of the book left behind.
        EXPECT_GT(50u, ColourCount(left, kCoverLeft, kCoverTop, kCoverLeft + kCoverWidth, kCoverTop + kCoverHeight, kStrokeRed)) << what;
    }
}

// The shipped editor on the tablet with a file where the data folder goes (which no user, root
// included, can make a folder of): a red stroke on a new book and back, whose save finds no data
// folder and shows the notice. Then the file goes (the folder can be made) or stays, the blue
// swatch, a blue stroke and back: the write is tried once more and the editor leaves into the shelf with no
// further notice, the book kept with both strokes when it can be, else no folder made.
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
        EXPECT_EQ(ShelfFrame::kShelf, ClassifyShelfFrame(DumpedFrame(shots / "left.png"))) << what << run.output;
        const std::filesystem::path book = documents / "PictureBookSavedBookNum_0.json";
        if (!madePossible)
        {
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
