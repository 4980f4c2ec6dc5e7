// The app in the player program: the app's scripts on small scenes of the app's and the test
// assembly's behaviours: the checks scene, sprites, the drawing board, strokes, the editor scene
// loaded from probes and the palette; on fixture content of their own, laid over a copy of Content/
// so that the content's shaders come along. The test behaviours print one line per check
// ("app-check NAME ok" or "app-check NAME failed: WHY"), which the tests read from the run's
// output.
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
