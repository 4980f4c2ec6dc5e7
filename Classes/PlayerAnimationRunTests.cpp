// The app's animations in the player: the shipped content on the landscape tablet, headless on the
// virtual clock, taps from a host script, every frame taken while a clip runs and every tenth
// frame before and after it. A tap opens the editor's drawing menu and a second closes it, a page turns
// between two existing pages, and the shelf's first start shows the character; while a clip runs
// the frames move the object along its authored curve frame by frame, after it they hold, and two
// runs take the same frames.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>
#include "Classes/PlayerTestSupport.h"

namespace
{
// The frames are the tablet's 2048 x 1536 pixels: its 1024 x 768 point layout at twice its size.
constexpr int32_t kWidth = 2048, kHeight = 1536;
constexpr int32_t kFramesPerSecond = 60;
const char kMissingAnimatorText[] = "No animator to animate; going on without it:";

// A run of the shipped content whose host script opens a scene at 3 s and then runs the lines;
// its output and the frames it takes, those of the windows up to the last present (`frameCount`),
// in order, with their presents. Only those frames are drawn.
struct ShippedRun
{
    PlayerTestFolder folder;
    TestProcessRun run;
    std::vector<std::string> frames;
    std::vector<int64_t> presents;

    ShippedRun(const std::string& scene, const std::string& lines, int32_t frameCount, const std::vector<FrameWindow>& windows,
               bool demonstrationSeen = true)
    {
        if (demonstrationSeen)
        {
            EXPECT_TRUE(WriteDemonstrationSeenPreferences(folder.path));
        }
        const std::string script =
            folder.Write("script.txt", "t=3 load-scene " + scene + "\n" + lines + FrameShotLines(folder.path / "frames", windows));
        run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=" + std::to_string(frameCount) +
                               " --host-device=iPad7,5 --host-home='" + folder.path.string() + "' --host-script='" + script + "'");
        frames = DumpedFrameNames(folder.path / "frames");
        for (const std::string& name : frames)
            presents.push_back(FrameNumber(name));
    }
    DumpedFrame Frame(size_t index) const { return DumpedFrame(folder.path / "frames" / frames[index]); }
    // The index of the first frame taken at or after the present (the frame count when none is).
    size_t At(int64_t present) const { return size_t(std::lower_bound(presents.begin(), presents.end(), present) - presents.begin()); }
    // The frames from first to last (indices, inclusive) were taken one present after another.
    bool Consecutive(size_t first, size_t last) const
    {
        return first <= last && last < presents.size() && presents[last] - presents[first] == int64_t(last - first);
    }
    std::string Bytes(size_t index) const
    {
        std::ifstream file(folder.path / "frames" / frames[index], std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
};

const uint8_t* Pixel(const DumpedFrame& frame, int32_t x, int32_t y)
{
    return frame.pixels.data() + (size_t(y) * frame.width + size_t(x)) * 4;
}

bool Near(const uint8_t* a, const uint8_t* b, int32_t tolerance = 6)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int32_t(a[c]) - int32_t(b[c])) > tolerance)
            return false;
    return true;
}

// Where a rigidly moving picture stands in a frame, against a reference frame in which it stands
// at a known place: the shift (in pixels, along one axis) at which the frame's pixels over the
// probe lines match the reference's best, among the candidates (the middlemost of equals). probe(shift, compare) calls
// compare(frame position, reference position) for the pixels that shift lets both show.
template<typename Probe>
int32_t BestShift(const DumpedFrame& frame, const DumpedFrame& reference, int32_t from, int32_t to, Probe&& probe)
{
    int32_t best = from - 1;
    double bestScore = 2.0;
    // From the middle candidate outwards, so that of equally good shifts the middle one wins.
    const int32_t middle = (from + to) / 2;
    for (int32_t k = 0; k <= to - from; ++k)
    {
        const int32_t shift = middle + (k % 2 == 0 ? k / 2 : -(k + 1) / 2);
        if (shift < from || shift > to)
            continue;
        size_t compared = 0, off = 0;
        probe(shift, [&](int32_t fx, int32_t fy, int32_t rx, int32_t ry) {
            ++compared;
            off += Near(Pixel(frame, fx, fy), Pixel(reference, rx, ry)) ? 0 : 1;
        });
        if (compared < 64)
            continue;
        const double score = double(off) / double(compared);
        if (score < bestScore)
        {
            bestScore = score;
            best = shift;
        }
    }
    return bestScore < 0.05 ? best : from - 1;
}

// The frames of a clip's run as the measured positions of consecutive frames: each stands where
// the authored curve puts the object at a whole number of frame steps into the clip (within a
// pixel), the steps following one another frame by frame; a frame measured at 0 or less (the
// object not drawn) only takes its step. curve(t) is the curve's position in pixels at t seconds.
// The number of frames that matched.
template<typename Curve>
size_t ExpectFollowsCurve(const std::vector<int32_t>& measured, double clipSeconds, Curve&& curve, const std::string& what)
{
    const int32_t steps = int32_t(std::lround(clipSeconds * kFramesPerSecond));
    int32_t previous = -1;
    size_t matched = 0;
    for (size_t i = 0; i < measured.size(); ++i)
    {
        if (measured[i] <= 0 && previous >= 0)
        {
            ++previous;
            continue;
        }
        int32_t step = -1;
        for (int32_t s = 0; s <= steps; ++s)
            if (std::abs(measured[i] - curve(double(s) / kFramesPerSecond)) <= 1)
            {
                step = s;
                if (previous < 0 || s == previous + 1)
                    break;
            }
        EXPECT_NE(-1, step) << what << ": frame " << i << " at " << measured[i] << " px is on no frame step of the curve";
        if (previous >= 0 && step >= 0)
        {
            EXPECT_EQ(previous + 1, step) << what << ": frame " << i << " at " << measured[i] << " px";
        }
        previous = step;
        matched += step >= 0 ? 1 : 0;
    }
    return matched;
}

// The frames from first to last (inclusive) are the same picture. The frames' files are compared:
// one encoder writes them all, so the same pixels give the same bytes and other pixels others.
void ExpectFramesHold(const ShippedRun& run, size_t first, size_t last, const std::string& what)
{
    const std::string held = run.Bytes(first);
    for (size_t i = first + 1; i <= last; ++i)
        EXPECT_TRUE(held == run.Bytes(i)) << what << ": " << run.frames[i] << " differs from " << run.frames[first];
}

// Consecutive frames from first to last (inclusive) differ.
void ExpectFramesMove(const ShippedRun& run, size_t first, size_t last, const std::string& what)
{
    for (size_t i = first + 1; i <= last; ++i)
        EXPECT_FALSE(run.Bytes(i - 1) == run.Bytes(i)) << what << ": " << run.frames[i] << " repeats the frame before";
}

void ExpectCleanLog(const TestProcessRun& run)
{
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(kMissingAnimatorText)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("NullReferenceException")) << run.output;
}

// After a clean run of the expected number of taken frames, the measure of each frame; none when
// the run took another number.
std::vector<int32_t> MeasureEveryFrame(const ShippedRun& run, size_t frameCount, int32_t (*measure)(const DumpedFrame&))
{
    ExpectCleanLog(run.run);
    std::vector<int32_t> measured;
    EXPECT_EQ(frameCount, run.frames.size()) << run.run.output;
    for (size_t i = 0; i < run.frames.size() && run.frames.size() == frameCount; ++i)
        measured.push_back(measure(run.Frame(i)));
    return measured;
}

// The drawing menu: 400 x 300 points under the top edge's middle when open, above the screen
// when closed; its opening and closing clips move it 300 points in 0.5 s. Its picture's lowest
// rows are a hill of one green.
constexpr int32_t kMenuLeft = 1024 - 400, kMenuRight = 1024 + 400, kMenuOpenBottom = 600;
const uint8_t kMenuHill[] = {168, 217, 156};
// How far down (in pixels) the menu's bottom edge stands in the frame: below the lowest row of
// its hill's green in a column of its picture, 0 when there is none.
int32_t MenuBottom(const DumpedFrame& frame)
{
    for (int32_t y = kMenuOpenBottom + 40; y >= 0; --y)
        if (Near(Pixel(frame, 700, y), kMenuHill, 8))
            return y + 1;
    return 0;
}
// The menu's picture columns apart from its two buttons (they fade when pressed).
bool MenuProbeColumn(int32_t x)
{
    return (x >= kMenuLeft + 16 && x < 760) || (x >= 980 && x < 1080) || (x >= 1300 && x < kMenuRight - 16);
}
// Where the menu's whole picture stands, against the frame with the menu open: the bottom edge (in
// pixels, within 2 of near) at which the frame's pixels match the open frame's shifted up.
int32_t RigidMenuBottom(const DumpedFrame& frame, const DumpedFrame& open, int32_t near)
{
    return BestShift(frame, open, near - 2, near + 2, [](int32_t bottom, auto&& compare) {
        for (int32_t x = kMenuLeft + 16; x < kMenuRight - 16; x += 12)
            if (MenuProbeColumn(x))
                for (int32_t y = std::max(0, bottom - kMenuOpenBottom); y < bottom; y += 3)
                    compare(x, y, x, y + kMenuOpenBottom - bottom);
    });
}

// The runs of consecutive frames in which the measure is strictly between its two resting values:
// [first, last] frame indices.
std::vector<std::pair<size_t, size_t>> MovingRuns(const std::vector<int32_t>& measure, int32_t low, int32_t high)
{
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < measure.size(); ++i)
    {
        if (measure[i] <= low || measure[i] >= high)
            continue;
        if (!runs.empty() && runs.back().second + 1 == i)
            runs.back().second = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

// The menu button (at (272, 54) points), then, once the menu is open, its back choice (at (592,
// 150) points).
const char kMenuTaps[] = "t=6 touch-down 1 272 54\nt=6.05 touch-up 1 272 54\nt=8 touch-down 1 592 150\nt=8.05 touch-up 1 592 150\n";
}

// Every tenth frame from half a second before the first tap (at 6 s, present 300: the start-up
// frames before the scene opens run slower) to the end (11 s), and every frame from a little
// before each tap until a while after its clip (half a second) has ended.
constexpr int32_t kMenuFrames = 660;
const std::vector<FrameWindow> kMenuWindows = {{270, size_t(kMenuFrames), 10}, {290, 345}, {410, 465}};

// The run is made twice: the two take the same frames, byte for byte.
TEST(PlayerAnimation, ATapSlidesTheDrawingMenuInAlongItsCurveAndASecondSlidesItOut)
{
    // The two runs side by side.
    std::unique_ptr<ShippedRun> second;
    std::thread secondRun([&second] { second = std::make_unique<ShippedRun>("Editor", kMenuTaps, kMenuFrames, kMenuWindows); });
    const ShippedRun run("Editor", kMenuTaps, kMenuFrames, kMenuWindows);
    secondRun.join();
    ExpectCleanLog(run.run);
    ASSERT_EQ(run.frames, second->frames);
    ASSERT_FALSE(run.frames.empty());
    for (size_t i = 0; i < run.frames.size(); ++i)
        EXPECT_TRUE(run.Bytes(i) == second->Bytes(i)) << run.frames[i];
    second.reset();
    const std::vector<int32_t> bottoms = MeasureEveryFrame(run, WindowPresents(kMenuWindows).size(), &MenuBottom);
    // Hidden, sliding in, open, sliding out, hidden.
    const std::vector<std::pair<size_t, size_t>> runs = MovingRuns(bottoms, 0, kMenuOpenBottom);
    ASSERT_EQ(2u, runs.size()) << ::testing::PrintToString(bottoms);
    const auto [openingFirst, openingLast] = runs[0];
    const auto [closingFirst, closingLast] = runs[1];
    // Each clip's frames and the resting frame on either side of them were taken one by one.
    EXPECT_TRUE(run.Consecutive(openingFirst - 1, openingLast + 1)) << run.frames[openingFirst];
    EXPECT_TRUE(run.Consecutive(closingFirst - 1, closingLast + 1)) << run.frames[closingFirst];
    EXPECT_EQ(kMenuOpenBottom, bottoms[openingLast + 1]);
    EXPECT_EQ(kMenuOpenBottom, bottoms[closingFirst - 1]);
    EXPECT_EQ(0, bottoms[closingLast + 1]);
    const size_t openAt = run.At(run.presents[closingFirst] - 10);
    ASSERT_LT(openAt, closingFirst);
    const DumpedFrame open = run.Frame(openAt);
    ASSERT_EQ(uint32_t(kWidth), open.width);
    ASSERT_EQ(uint32_t(kHeight), open.height);
    for (const auto& [first, last, opening] : {std::tuple<size_t, size_t, bool>{openingFirst, openingLast, true}, {closingFirst, closingLast, false}})
    {
        const std::string what = opening ? "opening" : "closing";
        // 0.5 s at 60 frames a second: 20 pixels a frame, the resting places not counted.
        EXPECT_EQ(29u, last - first + 1) << what << " " << ::testing::PrintToString(bottoms);
        const std::vector<int32_t> moving(bottoms.begin() + first, bottoms.begin() + last + 1);
        ExpectFollowsCurve(
            moving, 0.5, [&](double t) { return int32_t(std::lround((opening ? t : 0.5 - t) * 2.0 * 600.0)); }, what);
        // The whole picture stands there, moved as one.
        for (size_t i = first; i <= last; ++i)
            EXPECT_EQ(bottoms[i], RigidMenuBottom(run.Frame(i), open, bottoms[i])) << what << " " << run.frames[i];
        ExpectFramesMove(run, first, last, what);
    }
    // After each clip the frames hold: open until the back choice is pressed, closed to the end.
    ExpectFramesHold(run, run.At(run.presents[openingLast] + 10), openAt, "the open menu");
    ExpectFramesHold(run, run.At(run.presents[closingLast] + 10), run.frames.size() - 1, "the closed menu");
}

namespace
{
// The page frame: 648 x 496 points round the page's middle (1024, 688 pixels), an orange border
// round the page; a turn squeezes it across to nothing and back out in 0.5 s.
constexpr int32_t kFrameCentreX = 1024, kFrameHalfWidth = 648, kFrameRow = 688;
// How far (in pixels) the frame's left edge stands left of its middle: the first pixel of its
// border's orange from the left on the page's middle row; 0 when the frame is not drawn.
int32_t FrameHalfWidth(const DumpedFrame& frame)
{
    for (int32_t x = 0; x < kFrameCentreX; ++x)
    {
        const uint8_t* p = Pixel(frame, x, kFrameRow);
        if (p[0] > 200 && p[1] > 120 && p[1] < 200 && p[2] < 140)
            return kFrameCentreX - x;
    }
    return 0;
}
}

// A new book's second page (added by the next button), then the previous button: the turn from
// page 2 back to page 1 plays the frame's turn clip. The frame is hidden for the one frame in
// which the page is captured, half-way through the turn.
TEST(PlayerAnimation, APageTurnsBetweenTwoExistingPagesThroughTheFramesTurnClip)
{
    // Every tenth frame from half a second before the first tap (at 5 s, present 240) to the end,
    // every frame from the second (at 7 s, present 360) until a while after the turn (presents
    // 375 to 403).
    const std::vector<FrameWindow> windows = {{210, 480, 10}, {360, 420}};
    const ShippedRun run(
        "Editor", "t=5 touch-down 1 624 54\nt=5.05 touch-up 1 624 54\nt=7 touch-down 1 400 54\nt=7.05 touch-up 1 400 54\n", 480, windows);
    const std::vector<int32_t> halves = MeasureEveryFrame(run, WindowPresents(windows).size(), &FrameHalfWidth);
    // The turn's frames: from the first to the last in which the frame is squeezed.
    const std::vector<std::pair<size_t, size_t>> runs = MovingRuns(halves, 0, kFrameHalfWidth);
    ASSERT_FALSE(runs.empty()) << ::testing::PrintToString(halves);
    const size_t first = runs.front().first, last = runs.back().second;
    EXPECT_TRUE(run.Consecutive(first - 1, last + 1)) << run.frames[first];
    EXPECT_EQ(kFrameHalfWidth, halves[first - 1]);
    EXPECT_EQ(kFrameHalfWidth, halves[last + 1]);
    // 0.5 s at 60 frames a second, the resting frames not counted.
    EXPECT_EQ(29u, last - first + 1) << ::testing::PrintToString(halves);
    std::vector<int32_t> turning(halves.begin() + first, halves.begin() + last + 1);
    // The hidden frame of the capture is on no place of the curve; it keeps the count of steps.
    EXPECT_EQ(1, std::count(turning.begin(), turning.end(), 0)) << ::testing::PrintToString(turning);
    EXPECT_EQ(turning.size() - 1,
              ExpectFollowsCurve(
                  turning, 0.5, [](double t) { return int32_t(std::lround(kFrameHalfWidth * std::abs(1.0 - 4.0 * t))); }, "turn"));
    ExpectFramesMove(run, first, last, "turn");
    // The page's label and pictures change during the turn; a little after it the frames hold.
    ExpectFramesHold(run, run.At(run.presents[last] + 20), run.frames.size() - 1, "after the turn");
}

namespace
{
// The character's picture on the shelf: its frames' 48 x 64 texels fitted into 160 x 200 points
// round (-360, -176) points from the middle, each frame's shirt a colour of its own a little above
// the figure's middle.
constexpr int32_t kShirtX = 1024 - 720, kShirtY = 768 + 352 - 12;
struct Shirt
{
    const char* frame;
    uint8_t rgb[3];
};
const Shirt kShirts[] = {
    {"Point0", {60, 90, 220}}, {"Point1", {40, 60, 180}}, {"Point2", {110, 140, 240}}, {"Idle0", {230, 60, 60}}, {"Idle1", {200, 40, 40}}};
// The character frame the picture shows, or "" when none.
std::string ShownCharacterFrame(const DumpedFrame& frame)
{
    for (const Shirt& shirt : kShirts)
        if (Near(Pixel(frame, kShirtX, kShirtY), shirt.rgb, 4) && Near(Pixel(frame, kShirtX + 6, kShirtY + 6), shirt.rgb, 4))
            return shirt.frame;
    return "";
}
}

// On its first start the shelf has the character point at it: once it has popped out, the picture
// shows the pointing clip's frames in key order, 0.15 s (9 frames) each, round and round, while
// the sprite renderer the animator animates stays disabled (nothing is drawn where it stands, in
// the middle of the world).
TEST(PlayerAnimation, TheShelfsFirstStartShowsTheCharacterWithItsSpriteSwapClipsFramesInKeyOrder)
{
    // From a while after the pop-out (the shelf opens about frame 120, the character pops out a
    // second later for half a second) to the end.
    const ShippedRun run("Shelf", "", 480, {{300, 480}}, false);
    ExpectCleanLog(run.run);
    ASSERT_EQ(181u, run.frames.size()) << run.run.output;
    std::vector<std::string> shown;
    std::vector<size_t> lengths;
    for (size_t i = 0; i < run.frames.size(); ++i)
    {
        const std::string frame = ShownCharacterFrame(run.Frame(i));
        if (!shown.empty() && shown.back() == frame)
            ++lengths.back();
        else
        {
            shown.push_back(frame);
            lengths.push_back(1);
        }
    }
    ASSERT_GE(shown.size(), 8u) << ::testing::PrintToString(shown);
    // The first and last runs are cut by the window.
    const std::vector<std::string> order = {"Point0", "Point1", "Point2"};
    size_t at = std::find(order.begin(), order.end(), shown[0]) - order.begin();
    ASSERT_LT(at, order.size()) << ::testing::PrintToString(shown);
    // A key falls on a frame's time, so which of two frames shows it first is up to rounding: each
    // run is 9 frames within one, and together they keep 9 frames a key.
    size_t inner = 0;
    for (size_t i = 0; i < shown.size(); ++i)
    {
        EXPECT_EQ(order[(at + i) % order.size()], shown[i]) << i << " " << ::testing::PrintToString(shown);
        if (i > 0 && i + 1 < shown.size())
        {
            EXPECT_NEAR(9.0, double(lengths[i]), 1.0) << i << " " << ::testing::PrintToString(lengths);
            inner += lengths[i];
        }
    }
    EXPECT_NEAR(9.0, double(inner) / double(shown.size() - 2), 0.1) << ::testing::PrintToString(lengths);
    // No shirt colour where the disabled renderer would draw its sprite.
    const DumpedFrame last = run.Frame(run.frames.size() - 1);
    for (int32_t y = kHeight / 2 - 60; y < kHeight / 2 + 60; y += 2)
        for (int32_t x = kWidth / 2 - 40; x < kWidth / 2 + 40; x += 2)
            for (const Shirt& shirt : kShirts)
                ASSERT_FALSE(Near(Pixel(last, x, y), shirt.rgb, 2)) << x << ", " << y << " shows " << shirt.frame;
}
