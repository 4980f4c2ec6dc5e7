// The managed stand-ins of outside kits in the player, on fixture content of their own: the
// document picker's export with its reply through the plug-in message queue, and the tween kit
// stepped once per frame with the frame's time.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Classes/PlayerTestSupport.h"

namespace
{
size_t CountOf(const std::string& output, const std::string& line)
{
    size_t count = 0;
    for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
        count += at == 0 || output[at - 1] == '\n';
    return count;
}

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return file ? text.str() : "<missing>";
}

float OutQuad(float t)
{
    return t * (2.0f - t);
}

float OutBack(float t)
{
    const float s = 1.70158f;
    const float u = t - 1.0f;
    return u * u * ((s + 1.0f) * u + s) + 1.0f;
}

// The eased share of a tween of the duration after the elapsed time: the end once it is due.
float Share(float (*ease)(float), float elapsed, float duration)
{
    return elapsed >= duration ? 1.0f : ease(elapsed / duration);
}
}

// The fixture exports a file of the app's data folder at start: the file type of "pdf" is
// named and an empty extension has none; an empty path is refused; the export is granted and an
// overlapping one denied at once, whose callback never comes. The first callback comes once, in
// a later frame, with true, and the file lies whole in "Exports" of the host home; the export
// the callback starts for a missing file calls back false and copies nothing.
TEST(PlayerStandIns, TheDocumentPickerExportsAndCallsBackOnceThroughThePluginQueue)
{
    const FixtureBundle bundle("DocumentPicker");
    ASSERT_TRUE(bundle.built);
    const std::string home = (bundle.path / "home").string();
    const std::string script = bundle.Write("quit.txt", "t=3.0 quit\n");
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=400 --host-bundle='" + bundle.path.string() + "' --host-home='" +
                                                home + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const char* const once[] = {"file type application/pdf|none\n",
                                "empty path refused\n",
                                "export Granted\n",
                                "overlapping export Denied\n",
                                "missing file export Granted\n",
                                "missing file exported False\n"};
    for (const char* line : once)
        EXPECT_EQ(1u, CountOf(run.output, line)) << line << run.output;
    EXPECT_EQ(0u, CountOf(run.output, "overlapping callback")) << run.output;
    EXPECT_EQ(0u, CountOf(run.output, "empty path callback")) << run.output;
    int update = -1;
    size_t callbacks = 0;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        callbacks += std::sscanf(line.c_str(), "exported True at update %d", &update) == 1;
    EXPECT_EQ(1u, callbacks) << run.output;
    EXPECT_GE(update, 1) << "the reply comes with a frame's plug-in messages";
    EXPECT_EQ("%PDF-1.4 probe", FileText(home + "/Exports/book.pdf"));
    EXPECT_EQ("<missing>", FileText(home + "/Exports/missing.pdf"));
}

// Each frame the tweens move by the frame's time, from the values their targets had when they
// started: a move eased out-back passes beyond its end and ends on it, a uniform scale, the
// camera's orthographic size and an image's alpha (its colour kept) with the default ease; the
// sequence's first callback runs in the first frame the tweens step, with its joined tween, and
// each completion runs once in the frame that reaches it. The tween of an object destroyed
// meanwhile is dropped without a word, and a scene load on the way stops nothing.
TEST(PlayerStandIns, TheTweenKitStepsWithTheFrameTime)
{
    const FixtureBundle bundle("TweenKit");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("quit.txt", "t=4.0 quit\n");
    const TestProcessRun run =
        RunPlayerProcess("--host-clock=virtual --host-frames=400 --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1u, CountOf(run.output, "Tween kit: recycling off, safe mode on\n")) << run.output;
    EXPECT_EQ(0u, CountOf(run.output, "doomed tween completed")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("NullReferenceException")) << run.output;

    struct Values
    {
        int frame;
        float delta, y, scale, size, alpha, red, x;
    };
    std::vector<Values> values;
    int sequenceStart = -1, sequenceEnd = -1, moveDone = -1, loading = -1, loaded = -1;
    size_t callbacks = 0;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        Values v{};
        if (std::sscanf(line.c_str(), "values %d %f %f %f %f %f %f %f", &v.frame, &v.delta, &v.y, &v.scale, &v.size, &v.alpha, &v.red, &v.x) == 8)
            values.push_back(v);
        callbacks += std::sscanf(line.c_str(), "sequence callback in frame %d", &sequenceStart) == 1;
        callbacks += std::sscanf(line.c_str(), "sequence end in frame %d", &sequenceEnd) == 1;
        callbacks += std::sscanf(line.c_str(), "move done in frame %d", &moveDone) == 1;
        std::sscanf(line.c_str(), "loading the next scene in frame %d", &loading);
        std::sscanf(line.c_str(), "scene After in frame %d", &loaded);
    }
    ASSERT_GT(values.size(), 30u) << run.output;
    EXPECT_EQ(3u, callbacks) << run.output;
    EXPECT_EQ(values.front().frame, sequenceStart);
    EXPECT_LT(loading, loaded) << run.output;
    EXPECT_LT(loaded, moveDone) << "the next scene runs while the tweens do";

    float elapsed = 0.0f, highest = 0.0f;
    int moveDue = -1, sequenceDue = -1;
    for (const Values& v : values)
    {
        elapsed += v.delta;
        SCOPED_TRACE("frame " + std::to_string(v.frame) + " at " + std::to_string(elapsed) + " s");
        if (moveDue < 0 && elapsed >= 0.5f)
            moveDue = v.frame;
        if (sequenceDue < 0 && elapsed >= 0.25f)
            sequenceDue = v.frame;
        highest = std::max(highest, v.y);
        EXPECT_NEAR(2.0f + 5.0f * Share(OutBack, elapsed, 0.5f), v.y, 1e-4f);
        EXPECT_NEAR(1.0f + 2.0f * Share(OutQuad, elapsed, 0.5f), v.scale, 1e-4f);
        EXPECT_NEAR(4.0f + 6.0f * Share(OutQuad, elapsed, 1.0f), v.size, 1e-4f);
        EXPECT_NEAR(1.0f - Share(OutQuad, elapsed, 0.5f), v.alpha, 1e-4f);
        EXPECT_EQ(0.25f, v.red);
        EXPECT_NEAR(4.0f * Share(OutQuad, elapsed, 0.25f), v.x, 1e-4f);
    }
    EXPECT_GT(highest, 7.2f) << "out-back passes beyond the end";
    EXPECT_EQ(7.0f, values.back().y);
    EXPECT_EQ(10.0f, values.back().size);
    EXPECT_EQ(moveDue, moveDone);
    EXPECT_EQ(sequenceDue, sequenceEnd);
}
