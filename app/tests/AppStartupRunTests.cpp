// The app in the player program: the boot scene, the quit key and the scene loaders; on fixture
// content of their own, laid over a copy of Content/ so that the content's shaders come along. The
// test behaviours print one line per check ("app-check NAME ok" or "app-check NAME failed: WHY"),
// which the tests read from the run's output.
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
