// The tween engine in the player program, on fixture scenes of its own (app/samples/tests/Fixtures/)
// laid over a copy of Content/: the probes print one line per check, which the tests read, and
// the sprite scene's frames are dumped and read back.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include "app/tests/AppRunSupport.h"
#include "VzTestPaths.h"

namespace
{
// A two-second silent clip at "Sounds/TwoSeconds.wav" of the fixture's content.
const char* const kTwoSecondsClip =
    "mkdir -p Sounds && python3 -c \"import wave; w = wave.open('Sounds/TwoSeconds.wav', 'wb'); w.setnchannels(1); w.setsampwidth(2); "
    "w.setframerate(22050); w.writeframes(bytes(2 * 44100)); w.close()\"";

// The text between the two notes.
std::string Between(const std::string& output, const std::string& begin, const std::string& end)
{
    const size_t from = output.find("app-note " + begin);
    const size_t to = from == std::string::npos ? std::string::npos : output.find("app-note " + end, from);
    return to == std::string::npos ? "" : output.substr(from, to - from);
}
// The bundle's run over the host script, every frame dumped into the folder.
TestProcessRun RunDumpingFrames(const AppFixtureBundle& bundle, const char* script, const std::filesystem::path& frames)
{
    std::filesystem::create_directories(frames);
    return RunApp(bundle, script, 400, "", "--host-dump='" + frames.string() + "'");
}

// A fixture's run with its frames dumped, for a tween launched at a noted frame: NOTE is noted
// with the launch frame ("launch N") and the frame of the first frame step ("first-step N"). The
// launch frame is the first dumped frame whose pixel at WHERE is pure red; the frame drawn half a
// second into the pass lies 30 frame steps after the first.
struct HalfwayFrame
{
    HalfwayFrame(const AppFixtureBundle& bundle, int seconds, int frames, const std::string& note,
                 const std::function<const uint8_t*(const DumpedFrame&)>& where)
    {
        const std::filesystem::path folder = bundle.path / "frames";
        std::filesystem::create_directories(folder);
        run = RunApp(bundle, "t=" + std::to_string(seconds) + " quit\n", frames, "", "--host-dump='" + folder.string() + "'");
        const int launch = std::atoi(NoteWord(run.output, note, "launch").c_str());
        firstStep = std::atoi(NoteWord(run.output, note, "first-step").c_str());
        const std::vector<std::string> names = DumpedFrameNames(folder);
        size_t red = names.size();
        for (size_t i = 0; i < names.size() && red == names.size() && launch > 0; ++i)
        {
            const DumpedFrame frame(folder / names[i]);
            if (!frame.pixels.empty() && where(frame)[0] == 255 && where(frame)[1] == 0 && where(frame)[2] == 0)
                red = i;
        }
        const size_t halfway = red + size_t(firstStep - launch) + 30;
        if (red < names.size() && halfway < names.size())
            file = folder / names[halfway];
    }
    TestProcessRun run;
    int firstStep = 0;
    // Empty when the launch or the halfway frame was not found.
    std::filesystem::path file;
};
} // namespace

// Argument tables, defaults, easing curves and paths; passes, loops, conflicts and a pause in a
// delay over frames of the virtual clock; colour, value and audio targets. The warnings and
// errors the checks provoke come once each, where they are provoked.
TEST(TweenEngine, TheChecksSceneReportsEveryCheckPassing)
{
    const AppFixtureBundle bundle("TweenChecks", kTwoSecondsClip);
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle, "t=60 quit\n", 4000, "LD_PRELOAD='" VZ_ANIMATOR_ROWS "'");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note tween checks done\n")) << run.output;
    ExpectPassed(Checks(run.output),
                 {"KeyTextsAreChosenOnceWithinTheirRules",
                  "AnEmptyListBuildsAnEmptyTableAndAnOddOneNone",
                  "WholeAndDoubleNumbersBecomeFloatsInTheCallersTable",
                  "MixedCaseKeysAreFoundAndTwoCasesCollide",
                  "KeysFoldTheSameUnderATurkishLocale",
                  "TweenIdsAreNewUuidTexts",
                  "EasingCurvesGiveTheirValues",
                  "KindsOutsideTheCurvesHaveNoEvaluator",
                  "TwoPointPathsAreStraightAndUniform",
                  "ClosedPathsWrapTheirPadding",
                  "PathsAreMeasuredWithTwentySegmentsAPoint",
                  "OnePointAndNegativeFractionsHaveNoSection",
                  "DefaultsFillWhatTheTableLeavesOut",
                  "EnumerationTextsInAnyCaseAndUnknownOnesWarn",
                  "TwoLaunchesInOneFrameTakeTheirOwnTables",
                  "ACallerIdIsKeptAndRemovalTakesItsNewestTable",
                  "APassOfOneSecondAppliesEveryFrameAndEndsOnOne",
                  "ALongFrameEndsThePassOnExactlyOne",
                  "APhysicsDrivenTweenStepsInTheFixedUpdate",
                  "RestartLoopsJumpBackAndStartAgainAfterTheDelay",
                  "BackAndForthLoopsRunDownAndApplyTheTurnTwice",
                  "ARelaunchWithEqualArgumentsIsDroppedAfterItsStart",
                  "AChangedRelaunchReplacesTheRunningTween",
                  "ACopyForAChildSendsNoCallbacks",
                  "ACallbackThatIsNotANameRemovesTheTween",
                  "APauseInADelayWaitsOutTheRestAfterResume",
                  "ThreeMaterialsGiveThreeRowsFromTheirOwnColours",
                  "RedWithAlphaAQuarterEndsThere",
                  "ALightWithoutARendererGetsOneRow",
                  "NeitherRendererNorLightGivesOneClearRow",
                  "RowsBeyondTheMaterialsAreLeftOut",
                  "AFloatFromZeroToTenAtSpeedFiveLastsTwoSeconds",
                  "ASpeedOfZeroIsIgnoredAndTheDurationKept",
                  "ADurationOfZeroLandsOnTheEndValuesAtOnce",
                  "AnAudioTweenEndsOnItsVolumeAndPitch",
                  "AnAudioTweenWithoutASourceIsRemoved",
                  "AClipOfTwoSecondsAtPitchTwoLastsOneSecond"},
                 run.output);

    // One error for the odd list; one error per sampled segment of a handle trace (20 per point),
    // none for an empty path.
    EXPECT_EQ(1u, Occurrences(Between(run.output, "odd list begins", "odd list ends"), "an odd number of entries")) << run.output;
    const std::string handles = "Path handles cannot be drawn while the player runs.";
    EXPECT_EQ(80u, Occurrences(Between(run.output, "trace 4 begins", "trace 4 ends"), handles)) << run.output;
    EXPECT_EQ(200u, Occurrences(Between(run.output, "trace 10 begins", "trace 10 ends"), handles)) << run.output;
    EXPECT_EQ(0u, Occurrences(Between(run.output, "trace empty begins", "trace empty ends"), handles)) << run.output;
    // The unreadable easings, loop, space and colour property warn once each.
    const std::string unknown = Between(run.output, "unknown easings begin", "unknown easings end");
    EXPECT_EQ(2u, Occurrences(unknown, "names no easing kind")) << run.output;
    EXPECT_EQ(1u, Occurrences(unknown, "names no loop kind")) << run.output;
    EXPECT_EQ(1u, Occurrences(unknown, "names no space")) << run.output;
    EXPECT_EQ(1u, Occurrences(unknown, "names no colour property")) << run.output;
    EXPECT_EQ(1u, Occurrences(Between(run.output, "speeds begin", "speeds end"), "speed must be above zero")) << run.output;
    EXPECT_EQ(1u, Occurrences(Between(run.output, "callback not text begins", "callback not text ends"), "must be given as the name of a message"))
        << run.output;
    EXPECT_EQ(1u, Occurrences(Between(run.output, "missing source begins", "missing source ends"), "needs an audio source")) << run.output;

    // The audio tween sets the volume before the pitch on every call, and ends on both.
    const std::vector<std::string> levels =
        Rows(Between(run.output, "audio source", "audio tween done"), "audio-level-row", NoteWord(run.output, "audio", "source"));
    ASSERT_GE(levels.size(), 6u) << run.output;
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_EQ(i % 2 == 0 ? "volume" : "pitch", levels[i].substr(0, levels[i].find(' '))) << i << run.output;
    EXPECT_EQ("volume 0.5", levels[levels.size() - 2]) << run.output;
    EXPECT_EQ("pitch 2", levels.back()) << run.output;
    // The source added for the clip does not play when its object wakes.
    EXPECT_EQ(std::vector<std::string>{"playOnAwake false"}, Rows(run.output, "audio-row", NoteWord(run.output, "added", "source"))) << run.output;
}

// A sprite's colour tweened from red to blue over one second, linearly: the frame drawn half a
// second into the pass shows the middle colour within 2/255.
TEST(TweenEngine, ASpriteHalfwayFromRedToBlueShowsTheMiddleColour)
{
    const AppFixtureBundle bundle("TweenSprite");
    ASSERT_TRUE(bundle.built);
    // The sprite is green before the launch.
    const auto centre = [](const DumpedFrame& frame) { return &frame.pixels[(size_t(frame.height / 2) * frame.width + frame.width / 2) * 4]; };
    const HalfwayFrame halfway(bundle, 3, 400, "sprite tween", centre);
    const TestProcessRun& run = halfway.run;
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_FALSE(halfway.file.empty()) << run.output;
    const DumpedFrame frame(halfway.file);
    ASSERT_FALSE(frame.pixels.empty());
    const uint8_t* pixel = centre(frame);
    EXPECT_NEAR(127.5, pixel[0], 2.0) << halfway.file;
    EXPECT_NEAR(0.0, pixel[1], 2.0) << halfway.file;
    EXPECT_NEAR(127.5, pixel[2], 2.0) << halfway.file;
    EXPECT_NE(std::string::npos, run.output.find("app-note sprite tween ended")) << run.output;
}

// The virtual input layer, the on-screen controls and the camera rigs over frames of the virtual
// clock: finger 0 held still from 1 s for the swipe pad, the device laid flat at 2 s, tilted by
// 30 degrees about its forward axis at 2.5 s and by 10 degrees at 3 s for the tilt axis.
TEST(SampleBehaviours, TheChecksSceneReportsEveryCheckPassing)
{
    const AppFixtureBundle bundle("BehaviourChecks");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle,
                                      "t=1 touch-down 0 400 300\n"
                                      "t=2 accel 0 0 -1\n"
                                      "t=2.5 accel 0.5 -0.8660254 0\n"
                                      "t=3 accel 0.17364818 -0.98480775 0\n"
                                      "t=1.9 touch-up 0 400 300\n"
                                      "t=30 quit\n",
                                      2400);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note behaviour checks done\n")) << run.output;
    ExpectPassed(Checks(run.output),
                 {"AnUnregisteredAxisReadsZeroAndBecomesRegistered",
                  "AButtonGoesDownInTheFrameAfterThePressOnly",
                  "AFreshButtonReportsNeitherDownNorUp",
                  "TheDeviceBackendRefusesWritesAndOtherKindsChangeNothing",
                  "SettingOneVirtualMouseComponentKeepsTheOthers",
                  "ASecondAxisUnderATakenNameIsNotRegistered",
                  "UnregisteringWithoutANameThrows",
                  "AJoystickKnobStopsAtItsRange",
                  "AJoystickReadsItsOffsetOverTheRange",
                  "AHorizontalJoystickHasNoVerticalAxis",
                  "ADisabledJoystickTakesItsAxesAway",
                  "AScrollbarValueMapsOntoMinusOneToOne",
                  "APressMovesTheAxisByTheResponseRateTimesTheStep",
                  "AStillSwipeFingerReadsZero",
                  "ATiltAxisReadsTheDevicesTilt",
                  "AQuarterResolutionBlurWorksOnQuarterTargets",
                  "AHalfResolutionBlurWorksOnHalfTargets",
                  "ThreeIterationsMakeEightBlits",
                  "AnEffectWithoutAShaderTurnsOffAndMakesNoEffectPass",
                  "AnEffectWithAnUnsupportedShaderTurnsOff",
                  "EachFollowHookStepsOnlyInItsOwnUpdate",
                  "ADeactivatedPlayerIsSearchedForAgain",
                  "ASpinAboveTheLimitStopsTheTurnAndBetweenFallsLinearly",
                  "ASpringingPitchReturnsToLevelAtOnce",
                  "TheFieldOfViewEasesToFitTheTarget",
                  "TheWallGuardPullsTheCameraInFrontOfAWallAndBack"},
                 run.output);
    // The effect without a shader says so; the one with an unsupported shader says why and that it
    // turned itself off.
    EXPECT_EQ(1u, Occurrences(run.output, "No shader is assigned to the image effect")) << run.output;
    EXPECT_EQ(1u, Occurrences(run.output, "is not supported on this device; the effect is off.")) << run.output;
    EXPECT_EQ(1u, Occurrences(run.output, "is switched off: this device cannot run it.")) << run.output;
    // The second axis under a taken name is refused with one error.
    EXPECT_EQ(1u, Occurrences(run.output, "An axis is already registered under the name 'Twice'")) << run.output;
}

// A joystick dragged through the user-interface events of the host script's touches (points of
// the 828 x 1792 pixel screen at scale 2; the centre is 207, 448; the second move lands half a
// pixel past 30 up, clear of the whole-pixel truncation).
TEST(SampleBehaviours, AJoystickFollowsTheFingerWithinItsRange)
{
    const AppFixtureBundle bundle("ControlTouches");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle,
                                      "t=1 touch-down 0 207 448\n"
                                      "t=1.5 touch-move 0 82 448\n"
                                      "t=2 touch-move 0 232 432.75\n"
                                      "t=2.5 touch-up 0 232 432.75\n"
                                      "t=4 quit\n",
                                      600);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note control touches done\n")) << run.output;
    ExpectPassed(Checks(run.output),
                 {"TheControlRigShowsItsControlsAndMakesAnEventSystem",
                  "ATouchDraggedJoystickStopsAtItsRange",
                  "ATouchDraggedJoystickReadsItsOffset",
                  "ALiftedJoystickReturnsToItsOrigin"},
                 run.output);
}

namespace
{
// The frame's pixel under a world point of the fixture's camera (orthographic, five units above
// and below the centre).
const uint8_t* PixelAt(const DumpedFrame& frame, float x, float y)
{
    const float unit = frame.height / 10.0f;
    const int column = int(frame.width / 2.0f + x * unit);
    const int row = int(frame.height / 2.0f - y * unit);
    return &frame.pixels[(size_t(row) * frame.width + column) * 4];
}

bool Lit(const uint8_t* pixel)
{
    return pixel[0] > 32 || pixel[1] > 32 || pixel[2] > 32;
}

// The world x of the middle of the lit pixels on the row through world y, and the world y of the
// middle of the lit pixels in the column through world x.
float LitMiddleX(const DumpedFrame& frame, float y)
{
    const float unit = frame.height / 10.0f;
    const int row = int(frame.height / 2.0f - y * unit);
    double sum = 0;
    int count = 0;
    for (int column = 0; column < int(frame.width); ++column)
        if (Lit(&frame.pixels[(size_t(row) * frame.width + column) * 4]))
            sum += column + 0.5, ++count;
    return count == 0 ? 1e9f : float((sum / count - frame.width / 2.0) / unit);
}

float LitMiddleY(const DumpedFrame& frame, float x, float fromY, float toY)
{
    const float unit = frame.height / 10.0f;
    const int column = int(frame.width / 2.0f + x * unit);
    double sum = 0;
    int count = 0;
    for (int row = int(frame.height / 2.0f - toY * unit); row < int(frame.height / 2.0f - fromY * unit); ++row)
        if (Lit(&frame.pixels[(size_t(row) * frame.width + column) * 4]))
            sum += row + 0.5, ++count;
    return count == 0 ? 1e9f : float((frame.height / 2.0 - sum / count) / unit);
}
} // namespace

// The transform kinds' targets and apply steps, control over frames, the entry points, the
// starters' arguments, the follow functions, path placement, lines and the screen colour texture.
TEST(TweenEngine, TheTransformChecksSceneReportsEveryCheckPassing)
{
    const AppFixtureBundle bundle("TweenTransforms");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunApp(bundle, "t=30 quit\n", 2000, "LD_PRELOAD='" VZ_ANIMATOR_ROWS "'");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note transform checks done\n")) << run.output;
    ExpectPassed(Checks(run.output),
                 {"RotateToTurnsTheShortWayAndExactlyHalfATurnPlus",
                  "RotateByAQuarterAddsNinetyDegrees",
                  "ScaleByMultipliesAndScaleAddAdds",
                  "MoveByAtSpeedTwoOverFourLastsTwoSeconds",
                  "AShakeGivenOnlyYHasThatAmount",
                  "APathJoinsFromAwayUnlessTheFlagIsFalse",
                  "MoveByInSelfSpaceMovesAlongItsOwnY",
                  "AnOvershootingCurveStaysOnThePathEnd",
                  "OrientToPathLooksAtTheFractionAhead",
                  "ScaleToEndsExactlyOnTheEndScale",
                  "PunchCurveGivesItsValues",
                  "APunchOfYReturnsToItsStart",
                  "AShakeStaysWithinItsShrinkingRangeAndEndsOnItsStart",
                  "LookWithAnAxisTurnsOnlyThatAxis",
                  "PausingInADelayKeepsWhatIsLeft",
                  "KindTextsPauseOnlyTheirKindOrMethod",
                  "StopTweensLeavesNoTweenAndCountsNone",
                  "StopTweensNamedStopsBothNamedTweens",
                  "PausingARootPausesItsGrandchildren",
                  "ColourFromShowsTheColourAtOnceAndLaunchesTheFormer",
                  "ColourTweensReachEveryDescendantUnlessExcluded",
                  "PunchesRunWithThePunchEasing",
                  "ValueToTakesWholeNumbersAsFloats",
                  "StartNullMoveIsAZeroMoveOfNoDuration",
                  "TheStartersHandTheirNumbersOnAsGiven",
                  "AnOddHashStartsNothing",
                  "FollowFunctionsTakeOneSmoothingStep",
                  "PlaceOnPathPutsTheEndsOnTheEndPoints",
                  "TheScreenColourTextureIsTheColourEverywhere"},
                 run.output);

    EXPECT_EQ(1u, Occurrences(Between(run.output, "odd hash begins", "odd hash ends"), "an odd number of entries")) << run.output;
    // Three points: the colour, white, then two segments; one point: the colour only; none: nothing.
    EXPECT_EQ((std::vector<std::string>{"colour 1 1 1 1", "line 0 0 0 1 0 0", "line 1 0 0 0 1 0"}),
              Rows(Between(run.output, "lines of three begin", "lines of three end"), "gizmo-row", "0"))
        << run.output;
    EXPECT_EQ(std::vector<std::string>{"colour 1 1 1 1"}, Rows(Between(run.output, "lines of one begin", "lines of one end"), "gizmo-row", "0"))
        << run.output;
    EXPECT_TRUE(Rows(Between(run.output, "lines of none begin", "lines of none end"), "gizmo-row", "0").empty()) << run.output;
    const std::string handles = Between(run.output, "line handles begin", "line handles end");
    EXPECT_EQ(3u, Occurrences(handles, "Line handles cannot be drawn while the player runs.")) << run.output;
    EXPECT_EQ(std::vector<std::string>{"colour 1 1 1 1"}, Rows(handles, "gizmo-row", "0")) << run.output;
}

// A script tweens a square's position and colour linearly over one second while a
// FirstTweenStarter moves a second square: the frame drawn half a second into the pass shows the
// first square in the middle of its way, in the middle colour, and the second where its tween has
// put it in that frame.
TEST(TweenEngine, DumpedFramesShowTheSquaresWhereTheirTweensPutThem)
{
    const AppFixtureBundle bundle("TweenCubes");
    ASSERT_TRUE(bundle.built);
    // The mover is green at its start before the launch.
    const HalfwayFrame halfway(bundle, 2, 300, "cubes tween", [](const DumpedFrame& frame) { return PixelAt(frame, -1.5f, -3); });
    const TestProcessRun& run = halfway.run;
    EXPECT_EQ(0, run.exitCode) << run.output;
    ASSERT_FALSE(halfway.file.empty()) << run.output;
    const DumpedFrame frame(halfway.file);
    ASSERT_FALSE(frame.pixels.empty());
    // Half a second into the pass: x = 0, the colour halfway from red to blue.
    EXPECT_NEAR(0.0f, LitMiddleX(frame, -3), 0.1f) << halfway.file;
    const uint8_t* middle = PixelAt(frame, 0, -3);
    EXPECT_NEAR(127.5, middle[0], 3.0) << halfway.file;
    EXPECT_NEAR(0.0, middle[1], 3.0) << halfway.file;
    EXPECT_NEAR(127.5, middle[2], 3.0) << halfway.file;
    EXPECT_FALSE(Lit(PixelAt(frame, -1.5f, -3))) << halfway.file;
    // The starter's square: where its move-by put it in that frame, on its way up.
    const std::string noted = NoteWord(run.output, "starter frame " + std::to_string(halfway.firstStep + 30) + " ", "y");
    ASSERT_NE("?", noted) << run.output;
    const float y = std::stof(noted);
    EXPECT_GT(y, 0.05f) << run.output;
    EXPECT_LT(y, 1.95f) << run.output;
    EXPECT_NEAR(y, LitMiddleY(frame, 0, -1.0f, 3.0f), 0.1f) << halfway.file;
}

namespace
{
// The value of a row of texels sampled bilinearly at the texture coordinate u, the edge texels
// repeated beyond the row.
double SampleRow(const std::vector<double>& row, double u)
{
    const double position = u * double(row.size()) - 0.5;
    const double left = std::floor(position);
    const auto at = [&](double i) { return row[size_t(std::clamp(i, 0.0, double(row.size() - 1)))]; };
    return at(left) + (at(left + 1) - at(left)) * (position - left);
}

// A value stored in an 8-bit channel.
double Stored(double value)
{
    return std::round(std::clamp(value, 0.0, 1.0) * 255.0) / 255.0;
}

// The fixture shader's blur composite of one sharp image row far from any horizontal edge (so
// the pass down leaves it as it is): the quarter-width copy, the blur across with the weights
// 1/4, 1/2, 1/4 one work texel apart (blur size 2 at quarter resolution), then a quarter of the
// sharp row over three quarters of the blurred copy read back at the full width.
std::vector<double> BlurCompositeRow(const std::vector<double>& sharp)
{
    const size_t width = sharp.size() / 4;
    const double texel = 1.0 / double(width);
    std::vector<double> work(width), across(width);
    for (size_t i = 0; i < width; ++i)
        work[i] = Stored(SampleRow(sharp, (double(i) + 0.5) * texel));
    for (size_t i = 0; i < width; ++i)
    {
        const double u = (double(i) + 0.5) * texel;
        across[i] = Stored(0.25 * SampleRow(work, u - texel) + 0.5 * work[i] + 0.25 * SampleRow(work, u + texel));
    }
    std::vector<double> composite(sharp.size());
    for (size_t x = 0; x < sharp.size(); ++x)
        composite[x] = Stored(0.25 * sharp[x] + 0.75 * SampleRow(across, (double(x) + 0.5) / double(sharp.size())));
    return composite;
}

// The red channel of the frame's middle row, 0 to 1.
std::vector<double> MiddleRow(const DumpedFrame& frame)
{
    std::vector<double> row(frame.width);
    for (size_t x = 0; x < frame.width; ++x)
        row[x] = frame.pixels[(size_t(frame.height / 2) * frame.width + x) * 4] / 255.0;
    return row;
}
} // namespace

// A sharp white square on black, drawn without the effect for thirty frames, then through the
// blur-composite effect with the fixture's four-pass shader: the middle row of a frame with the
// effect on is the hand-computed composite of the sharp frame's row, within 2/255 (the
// rasteriser's filtering weights), and its edges are soft.
TEST(SampleBehaviours, TheBlurCompositeEffectSoftensTheSquaresEdges)
{
    const AppFixtureBundle bundle("BlurComposite");
    ASSERT_TRUE(bundle.built);
    const std::filesystem::path frames = bundle.path / "frames";
    const TestProcessRun run = RunDumpingFrames(bundle, "t=1.5 quit\n", frames);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("app-note blur on ")) << run.output;
    EXPECT_EQ(0u, Occurrences(run.output, "is not supported on this device")) << run.output;
    const std::vector<std::string> names = DumpedFrameNames(frames);
    ASSERT_GT(names.size(), 40u) << run.output;

    // The first frame whose middle row crosses the square holds only black and white.
    std::vector<double> sharp;
    for (size_t i = 0; i < names.size() && sharp.empty(); ++i)
    {
        const std::vector<double> row = MiddleRow(DumpedFrame(frames / names[i]));
        const bool twoValued = std::all_of(row.begin(), row.end(), [](double v) { return v == 0.0 || v == 1.0; });
        if (twoValued && std::count(row.begin(), row.end(), 1.0) > 0 && std::count(row.begin(), row.end(), 0.0) > 0)
            sharp = row;
    }
    ASSERT_FALSE(sharp.empty()) << run.output;
    const DumpedFrame blurredFrame(frames / names.back());
    ASSERT_EQ(sharp.size(), blurredFrame.width);
    const std::vector<double> blurred = MiddleRow(blurredFrame);
    const std::vector<double> expected = BlurCompositeRow(sharp);
    size_t soft = 0;
    for (size_t x = 0; x < blurred.size(); ++x)
    {
        EXPECT_NEAR(expected[x] * 255.0, blurred[x] * 255.0, 2.0) << "x " << x << " in " << names.back();
        soft += blurred[x] > 0.0 && blurred[x] < 1.0;
    }
    // Each of the two edges is spread over several pixels.
    EXPECT_GE(soft, 8u);
}
