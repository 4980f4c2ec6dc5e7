// Physics in the player, on fixture content of its own: a box falling onto a box floor and onto a
// mesh collider, a 2D body and its move, checked against hand-computed steps and the frames, and
// the wall clip guard over box colliders.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include "Classes/PlayerRunTestsSupport.h"
#include "Classes/PlayerTestSupport.h"
#include "VzTestPaths.h"

namespace
{
// The sample wall clip guard over real box colliders: its camera rests 10 behind its pivot, with
// a box wall 5 behind, and between them a small yellow trigger box and a small magenta kinematic
// body tagged "Player" on the guard's ray. Pulled in front of the wall and past both, the camera
// sees the trigger box in the middle of the last dumped frame and blue around it (from behind the
// wall all would be green; stopped at the trigger the middle would be magenta, at the body the red
// marker beyond).
TEST(PlayerProgram, TheWallClipGuardPullsTheCameraInFrontOfABoxWallPastATriggerAndATaggedBody)
{
    const FixtureBundle bundle("WallGuard");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder dumps;
    const std::string script = dumps.Write("last.txt", FrameShotLines(dumps.path, 90, 90));
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=90 --host-bundle='" +
                                                bundle.path.string() + "' --host-script='" + script + "'");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
    ASSERT_FALSE(frames.empty()) << run.output;
    const DumpedFrame last(dumps.path / frames.back());
    ASSERT_GT(last.width, 0u);
    const auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = last.pixels.data() + (size_t(y) * last.width + size_t(x)) * 4;
        return std::vector<uint8_t>(p, p + 3);
    };
    EXPECT_EQ(pixel(last.width / 2, last.height / 2), (std::vector<uint8_t>{255, 255, 0})) << frames.back();
    EXPECT_EQ(pixel(4, 4), (std::vector<uint8_t>{0, 0, 255})) << frames.back();
}

// The lines of a run's output that start with one of the prefixes, in their order.
std::string LinesStartingWith(const std::string& output, std::initializer_list<const char*> prefixes)
{
    std::istringstream in(output);
    std::string line, kept;
    while (std::getline(in, line))
        for (const char* prefix : prefixes)
            if (line.rfind(prefix, 0) == 0)
            {
                kept += line + "\n";
                break;
            }
    return kept;
}

// Two runs' dump folders hold the same frames, byte for byte.
void ExpectSameDumps(const std::filesystem::path& first, const std::filesystem::path& second, const std::vector<std::string>& frames)
{
    ASSERT_EQ(frames, DumpedFrameNames(second));
    const auto bytes = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const std::string& name : frames)
        EXPECT_TRUE(bytes(first / name) == bytes(second / name)) << name << " differs between the runs";
}

// A box dropped onto a floor box, its script logging each fixed step's height, each frame's
// number of steps taken and its collision messages, headless on the virtual clock: until the touch
// the box follows the hand-computed fall of the 0.02 s steps (semi-implicit Euler under -9.81, each
// logged height the one before the step), then "collision enter Floor" comes once and a stay every
// step while it rests awake at 0.5. The dumped frames show it: an orthographic camera of size 2.5
// at height 1 looks along +z at the red unit box and the green floor (its top at 0) before blue, so
// the box's centre row in the middle column gives its height, which is the hand-computed height
// after the steps its frame's update logged, until the touch. Two runs print the same and dump the
// same frames.
TEST(PlayerProgram, ABoxDroppedOnAFloorFallsAsComputedThenEntersOnceAndStaysWhileResting)
{
    const FixtureBundle bundle("FallingBox");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("fall.txt", "t=2.0 quit\n");
    const PlayerTestFolder dumps[2];
    const auto options = [&](int run) {
        return "--host-clock=virtual --host-frames=200 --host-bundle='" + bundle.path.string() + "' --host-script=" + script +
               " --host-dump=" + dumps[run].path.string();
    };
    const TestProcessRun first = RunPlayerProcess(options(0));
    ASSERT_EQ(0, first.exitCode) << first.output;
    std::vector<float> computed{2.0f};
    std::vector<int> frameSteps;
    std::istringstream lines(first.output);
    std::string line;
    float v = 0.0f;
    int steps = 0, enters = 0, staysAfterEnter = 0, stepsAfterEnter = 0, stepsBeforeEnter = -1;
    bool touched = false;
    while (std::getline(lines, line))
    {
        int step = 0;
        float logged = 0.0f;
        if (std::sscanf(line.c_str(), "fixed step %d y %f", &step, &logged) == 2)
        {
            ++steps;
            if (!touched)
            {
                EXPECT_NEAR(logged, computed.back(), 1.5e-4f) << "step " << step;
                v += -9.81f * 0.02f;
                computed.push_back(computed.back() + v * 0.02f);
            }
            else
            {
                ++stepsAfterEnter;
                EXPECT_NEAR(logged, 0.5f, 0.02f) << "step " << step;
            }
        }
        else if (std::sscanf(line.c_str(), "update after %d steps", &step) == 1)
            frameSteps.push_back(step);
        else if (line.rfind("collision enter Floor", 0) == 0)
        {
            ++enters;
            if (!touched)
                stepsBeforeEnter = steps;
            touched = true;
        }
        else if (line == "collision stay Floor" && touched)
            ++staysAfterEnter;
    }
    EXPECT_EQ(1, enters) << first.output;
    EXPECT_GT(steps, 60);
    EXPECT_GT(staysAfterEnter, 10) << "a stay per step until the box sleeps";
    EXPECT_LE(staysAfterEnter, stepsAfterEnter);
    EXPECT_EQ(0, Occurrences(first.output, "collision exit"));

    // The frames, matched to the updates from the last on (the first frame's update has no dumped
    // frame), are checked while their pose is one of the steps before the touch.
    const std::vector<std::string> frames = DumpedFrameNames(dumps[0].path);
    ASSERT_LE(frameSteps.size(), frames.size() + 1) << first.output;
    const size_t undrawn = frameSteps.size() - std::min(frameSteps.size(), frames.size());
    ASSERT_GT(stepsBeforeEnter, 10) << first.output;
    int checkedFalling = 0;
    for (size_t i = undrawn; i < frameSteps.size(); ++i)
    {
        const int k = frameSteps[i];
        if (k >= stepsBeforeEnter)
            continue;
        const std::string& name = frames[frames.size() - (frameSteps.size() - i)];
        const DumpedFrame frame(dumps[0].path / name);
        ASSERT_FALSE(frame.pixels.empty()) << name;
        const auto colourAt = [&](uint32_t row) {
            const uint8_t* p = frame.pixels.data() + (size_t(row) * frame.width + frame.width / 2) * 4;
            return p[0] > 200 && p[1] < 50 && p[2] < 50   ? 'r'
                   : p[0] < 50 && p[1] > 200 && p[2] < 50 ? 'g'
                   : p[0] < 50 && p[1] < 50 && p[2] > 200 ? 'b'
                                                          : '?';
        };
        int top = -1, bottom = -1, floorTop = -1;
        for (uint32_t row = 0; row < frame.height; ++row)
        {
            const char c = colourAt(row);
            if (c == 'r')
                bottom = int(row), top = top < 0 ? int(row) : top;
            else if (c == 'g' && floorTop < 0)
                floorTop = int(row);
        }
        const double unitsPerRow = 5.0 / double(frame.height);
        ASSERT_GE(top, 0) << "no box in " << name << " after " << k << " steps";
        const double shown = 1.0 + 2.5 - (0.5 * double(top + bottom + 1)) * unitsPerRow;
        EXPECT_NEAR(double(computed[size_t(k)]), shown, 2.0 * unitsPerRow) << name << " after " << k << " steps";
        EXPECT_NEAR(0.0, 1.0 + 2.5 - double(floorTop) * unitsPerRow, 2.0 * unitsPerRow) << "the floor's top after " << k << " steps";
        EXPECT_NEAR(1.0, double(bottom + 1 - top) * unitsPerRow, 2.0 * unitsPerRow) << "the box's height after " << k << " steps";
        ++checkedFalling;
    }
    EXPECT_GT(checkedFalling, 5) << first.output;

    const TestProcessRun second = RunPlayerProcess(options(1));
    ASSERT_EQ(0, second.exitCode);
    EXPECT_EQ(LinesStartingWith(first.output, {"fixed step ", "collision ", "update after "}),
              LinesStartingWith(second.output, {"fixed step ", "collision ", "update after "}));
    ExpectSameDumps(dumps[0].path, dumps[1].path, frames);
}

// The "MeshFloor" fixture: the falling box of "FallingBox" over a floor whose collider is a mesh
// collider of the built-in plane (its top at 0; a green slab below shows it). The box lands once
// on the plane's triangles and comes to rest on them at the hand-computed height 0.5 (its half
// size), flat and without drifting: the last dumped frame shows the red unit box with its centre
// at 0.5 and its height 1, on the slab's top at 0.
TEST(PlayerProgram, ABoxDroppedOnAMeshColliderFloorRestsOnThePlaneAtItsHalfSize)
{
    const FixtureBundle bundle("MeshFloor");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("rest.txt", "t=3.0 quit\n");
    const PlayerTestFolder dumps;
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=200 --host-bundle='" + bundle.path.string() +
                                                "' --host-script=" + script + " --host-dump=" + dumps.path.string());
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1, Occurrences(run.output, "collision enter Floor")) << run.output;
    EXPECT_EQ(0, Occurrences(run.output, "collision exit")) << run.output;
    EXPECT_EQ(0, Occurrences(run.output, "MeshCollider")) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    float last = -1.0f;
    int steps = 0;
    while (std::getline(lines, line))
    {
        int step = 0;
        float logged = 0.0f;
        if (std::sscanf(line.c_str(), "fixed step %d y %f", &step, &logged) == 2)
            last = logged, ++steps;
    }
    EXPECT_GT(steps, 100) << run.output;
    EXPECT_NEAR(last, 0.5f, 0.01f) << run.output;

    const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
    ASSERT_FALSE(frames.empty());
    const DumpedFrame frame(dumps.path / frames.back());
    ASSERT_FALSE(frame.pixels.empty());
    int top = -1, bottom = -1, floorTop = -1;
    for (uint32_t row = 0; row < frame.height; ++row)
    {
        const uint8_t* p = frame.pixels.data() + (size_t(row) * frame.width + frame.width / 2) * 4;
        if (p[0] > 200 && p[1] < 50 && p[2] < 50)
            bottom = int(row), top = top < 0 ? int(row) : top;
        else if (p[0] < 50 && p[1] > 200 && p[2] < 50 && floorTop < 0)
            floorTop = int(row);
    }
    const double unitsPerRow = 5.0 / double(frame.height);
    ASSERT_GE(top, 0) << "no box in " << frames.back();
    EXPECT_NEAR(0.5, 1.0 + 2.5 - (0.5 * double(top + bottom + 1)) * unitsPerRow, 2.0 * unitsPerRow) << frames.back();
    EXPECT_NEAR(1.0, double(bottom + 1 - top) * unitsPerRow, 2.0 * unitsPerRow) << frames.back();
    EXPECT_NEAR(0.0, 1.0 + 2.5 - double(floorTop) * unitsPerRow, 2.0 * unitsPerRow) << frames.back();
}

// A 2D body falling from a height of 2 under the 2D settings' gravity, its script logging its
// Transform before each fixed step and asking, in step 20, to move it to (0.6, 2.5): until then
// it follows the hand-computed fall of the 0.02 s steps (semi-implicit Euler under -9.81); after the
// move's step it is at the target (less the step's gravity, g dt^2) and goes on from there at the
// velocity it had before the move. The dumped frames (the body's sprite, a red unit square, before blue, an orthographic
// camera of size 2.5 at height 1) show its centre at those positions. The fixture's 2D settings
// step on jobs: two runs print the same and dump the same frames, and so does a run of the same
// content with the jobs switched off.
TEST(PlayerProgram, A2DBodyFallsAsComputedAndAMoveReachesItsTargetThenGoesOnAtTheEarlierVelocity)
{
    const FixtureBundle bundle("FallingBody2D");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("fall2d.txt", "t=1.2 quit\n");
    // The same content stepping serially.
    const PlayerTestFolder serialContent;
    std::filesystem::copy(VZ_PLAYER_FIXTURES "/FallingBody2D", serialContent.path / "FallingBody2D", std::filesystem::copy_options::recursive);
    const std::filesystem::path serialSettings = serialContent.path / "FallingBody2D" / "Settings.json";
    std::string settings;
    {
        std::ifstream in(serialSettings);
        settings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string jobsOn = "\"useMultithreading\": true";
    ASSERT_NE(std::string::npos, settings.find(jobsOn));
    settings.replace(settings.find(jobsOn), jobsOn.size(), "\"useMultithreading\": false");
    {
        std::ofstream out(serialSettings, std::ios::trunc);
        out << settings;
        ASSERT_TRUE(out.good());
    }
    const ContentBundle serialBundle((serialContent.path / "FallingBody2D").string());
    ASSERT_TRUE(serialBundle.built);
    const PlayerTestFolder dumps[3];
    const auto options = [&](int run) {
        return "--host-clock=virtual --host-frames=200 --host-bundle='" + (run == 2 ? serialBundle : bundle).path.string() +
               "' --host-script=" + script + " --host-dump=" + dumps[run].path.string();
    };
    const TestProcessRun first = RunPlayerProcess(options(0));
    ASSERT_EQ(0, first.exitCode) << first.output;

    // The positions after k steps, by hand.
    constexpr int kMoveStep = 20;
    constexpr float kDt = 0.02f;
    constexpr float kG = -9.81f;
    std::vector<float> xs{0.0f}, ys{2.0f};
    float v = 0.0f;
    for (int k = 1; k <= 200; ++k)
    {
        if (k == kMoveStep)
        {
            // The move's velocity and the step's gravity, then the velocity from before.
            ys.push_back(2.5f + kG * kDt * kDt);
            xs.push_back(0.6f);
            continue;
        }
        v += kG * kDt;
        ys.push_back(ys.back() + v * kDt);
        xs.push_back(xs.back());
    }

    std::vector<int> frameSteps;
    std::istringstream lines(first.output);
    std::string line;
    int steps = 0, moves = 0;
    while (std::getline(lines, line))
    {
        int step = 0;
        float x = 0.0f, y = 0.0f;
        if (std::sscanf(line.c_str(), "fixed2d step %d x %f y %f", &step, &x, &y) == 3)
        {
            ++steps;
            EXPECT_NEAR(xs[size_t(step - 1)], x, 2e-4f) << "before step " << step;
            EXPECT_NEAR(ys[size_t(step - 1)], y, 1e-3f) << "before step " << step;
        }
        else if (std::sscanf(line.c_str(), "update after %d steps", &step) == 1)
            frameSteps.push_back(step);
        else if (line == "move at step 20")
            ++moves;
    }
    EXPECT_EQ(1, moves) << first.output;
    EXPECT_GT(steps, 40);

    const std::vector<std::string> frames = DumpedFrameNames(dumps[0].path);
    ASSERT_LE(frameSteps.size(), frames.size() + 1) << first.output;
    const size_t undrawn = frameSteps.size() - std::min(frameSteps.size(), frames.size());
    int checked = 0, checkedAfterMove = 0;
    for (size_t i = undrawn; i < frameSteps.size(); ++i)
    {
        const int k = frameSteps[i];
        const std::string& name = frames[frames.size() - (frameSteps.size() - i)];
        const DumpedFrame frame(dumps[0].path / name);
        ASSERT_FALSE(frame.pixels.empty()) << name;
        int top = -1, bottom = -1, left = -1, right = -1;
        for (uint32_t row = 0; row < frame.height; ++row)
        {
            for (uint32_t column = 0; column < frame.width; ++column)
            {
                const uint8_t* p = frame.pixels.data() + (size_t(row) * frame.width + column) * 4;
                if (!(p[0] > 200 && p[1] < 50 && p[2] < 50))
                    continue;
                top = top < 0 ? int(row) : top;
                bottom = int(row);
                left = left < 0 || int(column) < left ? int(column) : left;
                right = std::max(right, int(column));
            }
        }
        const double unitsPerPixel = 5.0 / double(frame.height);
        const double centreY = 1.0 + 2.5 - (0.5 * double(top + bottom + 1)) * unitsPerPixel;
        // Only frames where the whole box is in view.
        if (top <= 0 || bottom + 1 >= int(frame.height) || left <= 0 || right + 1 >= int(frame.width))
            continue;
        const double centreX = (0.5 * double(left + right + 1) - 0.5 * double(frame.width)) * unitsPerPixel;
        EXPECT_NEAR(double(ys[size_t(k)]), centreY, 2.0 * unitsPerPixel) << name << " after " << k << " steps";
        EXPECT_NEAR(double(xs[size_t(k)]), centreX, 2.0 * unitsPerPixel) << name << " after " << k << " steps";
        EXPECT_NEAR(1.0, double(bottom + 1 - top) * unitsPerPixel, 2.0 * unitsPerPixel) << "the box's height after " << k << " steps";
        ++checked;
        checkedAfterMove += k >= kMoveStep ? 1 : 0;
    }
    EXPECT_GT(checked, 10) << first.output;
    EXPECT_GT(checkedAfterMove, 3) << first.output;

    for (int run : {1, 2})
    {
        SCOPED_TRACE(run == 1 ? "second run" : "serial run");
        const TestProcessRun again = RunPlayerProcess(options(run));
        ASSERT_EQ(0, again.exitCode);
        EXPECT_EQ(LinesStartingWith(first.output, {"fixed2d step ", "move at ", "update after "}),
                  LinesStartingWith(again.output, {"fixed2d step ", "move at ", "update after "}));
        ExpectSameDumps(dumps[0].path, dumps[run].path, frames);
    }
}
}
