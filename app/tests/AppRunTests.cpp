// The app's scripts in the player program, on fixture content of their own: small scenes of the
// app's and the test assembly's behaviours, laid over a copy of Content/ so that the content's
// shaders come along. The test behaviours print one line per check ("app-check NAME ok" or
// "app-check NAME failed: WHY"), which the tests read from the run's output.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "Classes/PlayerTestSupport.h"

namespace
{
// A bundle whose data the data builder made from Content/ with a fixture's settings and scenes.
struct AppFixtureBundle : TemporaryBundle
{
    explicit AppFixtureBundle(const char* fixture)
    {
        const std::string content = path.string() + "/Content";
        const std::string command =
            "cp -r '" VZ_CONTENT_FOLDER "' '" + content + "' && rm -rf '" + content + "/Scenes' && cp -r '" VZ_PLAYER_FIXTURES "/" + fixture +
            "/.' '" + content + "/' && cp '" VZ_CONTENT_FOLDER "/Info.plist' '" + path.string() + "/' && '" +
            VZ_DATA_BUILDER_PROGRAM "' --content '" + content + "' --output '" + data() + "' --assemblies '" VZ_MANAGED_DIR "' > /dev/null 2>&1";
        built = std::system(command.c_str()) == 0;
    }
    bool built = false;
};

// The player on the bundle with the virtual clock, a home of its own and the host script.
TestProcessRun RunApp(const AppFixtureBundle& bundle, const std::string& script, int frames = 600)
{
    const std::string scriptFile = bundle.Write("script.txt", script);
    return RunPlayerProcess("--host-clock=virtual --host-frames=" + std::to_string(frames) + " --host-bundle='" + bundle.path.string() +
                            "' --host-home='" + bundle.path.string() + "' --host-script='" + scriptFile + "'");
}

// What each check printed: "ok" or its failure.
std::map<std::string, std::string> Checks(const std::string& output)
{
    std::map<std::string, std::string> checks;
    std::istringstream lines(output);
    const std::string prefix = "app-check ";
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const size_t name = line.find(' ', prefix.size());
        const std::string result = line.substr(name + 1);
        checks[line.substr(prefix.size(), name - prefix.size())] = result == "ok" ? "ok" : result;
    }
    return checks;
}

void ExpectPassed(const std::map<std::string, std::string>& checks, const std::vector<std::string>& names, const std::string& output)
{
    for (const std::string& name : names)
    {
        const auto found = checks.find(name);
        EXPECT_TRUE(found != checks.end() && found->second == "ok") << name << ": " << (found != checks.end() ? found->second : "not run") << "\n"
                                                                    << output;
    }
}
} // namespace

// The Bezier fit and samplers, the typed settings store, the scaler, strokes with their drips,
// the image-file helpers and the capture names, in one scene; the malformed preference entries
// are reported as corrupt.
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
                  "WorkerCountsGiveIdenticalBytes",
                  "RefusedSizesAndNarrowSources",
                  "SharesCoverEveryRowAndFailuresEndTheWait",
                  "StrokePointsAreKeptByDistance",
                  "ImageTextOperations",
                  "CaptureNamesAreChecked",
                  "SharedStateHoldsItsFixedValues",
                  "MissingImageFilesGiveNoSprite",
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

// Three taps under the stamp tool (the first held for a while), a stroke under the brush tool
// with a second finger down in its middle, the page cleared, one more tap.
TEST(AppScripts, TheDrawingBoardStampsDrawsAndClearsThroughTouches)
{
    const AppFixtureBundle bundle("Board");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle,
                                      "t=3.0 touch-down 1 100 100\nt=3.3 touch-up 1 100 100\n"
                                      "t=3.5 touch-down 1 150 100\nt=3.6 touch-up 1 150 100\n"
                                      "t=3.8 touch-down 1 200 100\nt=3.9 touch-up 1 200 100\n"
                                      "t=4.2 touch-down 1 100 200\nt=4.3 touch-move 1 140 210\nt=4.4 touch-move 1 180 220\n"
                                      "t=4.5 touch-down 2 300 300\nt=4.6 touch-move 1 220 230\nt=4.7 touch-up 2 300 300\n"
                                      "t=4.8 touch-move 1 260 240\nt=4.9 touch-up 1 260 240\n"
                                      "t=5.5 touch-down 1 120 120\nt=5.6 touch-up 1 120 120\nt=6.5 quit\n");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note board done\n")) << run.output;
    ExpectPassed(
        Checks(run.output),
        {"StampsAndAStrokeShareOneRisingOrder", "ASecondFingerSuspendsTheStroke", "AStrokeTakesTheItemsColourAndWidth", "ClearPageRestartsTheOrder"},
        run.output);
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
