// The app in the player program: the shipped art: a placed stamp and the PDF's sheet background; on
// fixture content of their own, laid over a copy of Content/ so that the content's shaders come
// along. The test behaviours print one line per check ("app-check NAME ok" or "app-check NAME
// failed: WHY"), which the tests read from the run's output.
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
