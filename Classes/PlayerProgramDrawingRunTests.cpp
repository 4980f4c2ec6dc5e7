// What the player draws, on fixture content of its own and on the built content, read from the
// frames its runs take: cameras, lights and shadows, GUI and canvases, pictures and text, and the
// splash.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include "Classes/PlayerRunTestsSupport.h"
#include "Classes/PlayerTestSupport.h"
#include "Modules/TextRendering/Public/DynamicFontFreeType.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "VzTestPaths.h"

namespace
{
// A scene whose one camera clears to blue: once the scene runs, every dumped frame is blue.
TEST(PlayerProgram, ASceneCameraClearingToBlueDumpsBlueFrames)
{
    ExpectBlueCameraFrames("");
}

// A boot configuration naming an XR pre-init library that does not exist: the loader's warning,
// and otherwise the start and the first frames of a run without it.
TEST(PlayerProgram, AMissingXRPreInitLibraryStartsAndDrawsAsWithoutIt)
{
    const FixtureBundle plain("BlueCamera");
    const FixtureBundle named("BlueCamera");
    ASSERT_TRUE(plain.built && named.built);
    {
        std::ofstream boot(named.data() + "/boot.config");
        boot << "zizad-pre-init-library=libMissingXRPlugin\n";
    }
    std::vector<DumpedFrame> firstFrames;
    std::vector<std::string> outputs;
    for (const FixtureBundle* bundle : {&plain, &named})
    {
        const PlayerTestFolder dumps;
        const TestProcessRun run =
            RunPlayerProcess("--host-clock=virtual --host-frames=2 --host-bundle='" + bundle->path.string() + "' --host-dump=" + dumps.path.string());
        ASSERT_EQ(0, run.exitCode) << run.output;
        const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
        ASSERT_FALSE(frames.empty()) << run.output;
        firstFrames.emplace_back(dumps.path / frames.front());
        outputs.push_back(run.output);
    }
    EXPECT_EQ(std::string::npos, outputs[0].find("libMissingXRPlugin")) << outputs[0];
    EXPECT_NE(std::string::npos, outputs[1].find("Plugins: Couldn't open libMissingXRPlugin, error: ")) << outputs[1];
    EXPECT_NE(std::string::npos, outputs[1].find("-> applicationDidBecomeActive()")) << outputs[1];
    ASSERT_FALSE(firstFrames[0].pixels.empty());
    EXPECT_EQ(firstFrames[0].width, firstFrames[1].width);
    EXPECT_TRUE(firstFrames[0].pixels == firstFrames[1].pixels);
}

// A behaviour whose OnGUI draws a box style with a red background at (10, 10, 20, 20) over a
// camera clearing to blue: the GUI repaint after the camera puts exactly that square (rows
// counting down from the top) over the camera's image, and the GUI module runs the behaviour: no
// line says a module is stripped.
TEST(PlayerProgram, AnOnGUIBoxIsDrawnOverTheCamerasImage)
{
    const FixtureBundle bundle("GUIBox");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder dumps;
    const std::string script = dumps.Write("last.txt", FrameShotLines(dumps.path, 200, 200));
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=200 --host-bundle='" +
                                                bundle.path.string() + "' --host-script='" + script + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("stripped")) << run.output;
    const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
    ASSERT_FALSE(frames.empty());
    const DumpedFrame last(dumps.path / frames.back());
    ASSERT_GE(last.width, 40u);
    ASSERT_GE(last.height, 40u);
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 40; ++x)
        {
            const uint8_t* pixel = last.pixels.data() + (size_t(y) * last.width + x) * 4;
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            EXPECT_EQ(inside ? (std::vector<uint8_t>{255, 0, 0}) : (std::vector<uint8_t>{0, 0, 255}), std::vector<uint8_t>(pixel, pixel + 3))
                << x << "," << y;
        }
}

// The GUI box over the blue camera with a behaviour that asks, in its thirtieth update, for a file
// capture of the screen into the persistent data folder: the frame is drawn for it though the host
// takes no frame, and the file holds that frame at the screen's size, the red square at (10, 10,
// 20, 20) counting down from the top and blue everywhere else. The capture is taken by the
// present, so nothing reads a frame whose drawing was dropped.
TEST(PlayerProgram, AScriptsFileCaptureWritesThePresentedFrame)
{
    const FixtureBundle bundle("ScreenshotFile");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder home;
    std::error_code failed;
    std::filesystem::create_directories(home.path / "Documents", failed);
    ASSERT_FALSE(failed);
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=120 --host-bundle='" +
                                                bundle.path.string() + "' --host-home='" + home.path.string() + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::filesystem::path file = home.path / "Documents" / "Frame.png";
    EXPECT_NE(std::string::npos, run.output.find("Screenshot asked: " + file.string())) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Failed to")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("The back buffer was read")) << run.output;
    const DumpedFrame shot(file);
    ASSERT_FALSE(shot.pixels.empty()) << run.output;
    EXPECT_EQ(828u, shot.width);
    EXPECT_EQ(1792u, shot.height);
    size_t wrong = 0;
    std::string first;
    for (uint32_t y = 0; y < shot.height; ++y)
        for (uint32_t x = 0; x < shot.width; ++x)
        {
            const uint8_t* pixel = shot.pixels.data() + (size_t(y) * shot.width + x) * 4;
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            const std::vector<uint8_t> want = inside ? std::vector<uint8_t>{255, 0, 0} : std::vector<uint8_t>{0, 0, 255};
            if (std::vector<uint8_t>(pixel, pixel + 3) != want && wrong++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
        }
    EXPECT_EQ(0u, wrong) << "first at " << first;
}

// The last frame of an 80-frame run of the fixture (the scene runs from about frame 60 on), taken
// by the host script and the one frame drawn; every frame is drawn for a scene that reads the
// screen back or draws over it without a clear (the frames before would be missing). No pixels
// when it was not taken.
DumpedFrame LastFrame(const char* fixture, const std::string& options = "", bool everyFrameDrawn = false)
{
    const FixtureBundle bundle(fixture);
    EXPECT_TRUE(bundle.built) << fixture;
    const PlayerTestFolder shots;
    const std::string script = shots.Write("last.txt", FrameShotLines(shots.path, 80, 80));
    const TestProcessRun run =
        RunPlayerProcess(options + (everyFrameDrawn ? "" : " --host-draw-taken-only") + " --host-clock=virtual --host-frames=80 --host-bundle='" +
                         bundle.path.string() + "' --host-script='" + script + "'");
    EXPECT_EQ(0, run.exitCode) << run.output;
    const std::vector<std::string> frames = DumpedFrameNames(shots.path);
    return DumpedFrame(frames.empty() ? shots.path : shots.path / frames.back());
}

// An OnGUI drawing a 2 x 2 texture over the whole screen scaled to fit: on the tall screen the
// picture is a square of the screen's width, centred, its four texels as four quadrants (its
// bottom row red and green at the bottom), the bands above and below it the camera's black.
TEST(PlayerProgram, AGUITextureScaledToFitIsCentredAndLetterboxed)
{
    const DumpedFrame last = LastFrame("GUITexture");
    ASSERT_GT(last.height, last.width);
    const int32_t w = int32_t(last.width), h = int32_t(last.height);
    const int32_t top = (h - w) / 2;
    const auto pixel = [&](int32_t x, int32_t y) {
        const uint8_t* p = last.pixels.data() + (size_t(y) * last.width + size_t(x)) * 4;
        return std::vector<uint8_t>(p, p + 3);
    };
    const std::vector<uint8_t> black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
    const struct
    {
        int32_t x, y;
        std::vector<uint8_t> colour;
    } samples[] = {
        {w / 2, top / 2, black},
        {w / 2, top - 2, black},
        {w / 4, top + 2, blue},
        {w / 4, top + w / 4, blue},
        {3 * w / 4, top + w / 4, white},
        {w / 4, top + 3 * w / 4, red},
        {3 * w / 4, top + w - 3, green},
        {w / 2, top + w + 2, black},
        {w / 2, h - 1 - top / 2, black},
    };
    for (const auto& sample : samples)
        EXPECT_EQ(sample.colour, pixel(sample.x, sample.y)) << sample.x << "," << sample.y << " of " << w << " x " << h;
}

// The link overlay's frame: the button is the box of neutral grey pixels (its fill and its dark
// caption), the labels the other pixels that are not the camera's blue.
struct OverlayLayout
{
    // Pixels this close below or right of the button are its caption's descenders and its edge.
    static constexpr int32_t kEdgeSlack = 4;

    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1; // the button, inclusive
    bool labelAbove = false, labelBeside = false, labelElsewhere = false;
    std::vector<uint8_t> fill; // a pixel of the button's fill inside its left border

    explicit OverlayLayout(const DumpedFrame& frame)
    {
        const auto at = [&](uint32_t x, uint32_t y) { return frame.pixels.data() + (size_t(y) * frame.width + x) * 4; };
        for (uint32_t y = 0; y < frame.height; ++y)
            for (uint32_t x = 0; x < frame.width; ++x)
            {
                const uint8_t* p = at(x, y);
                if (p[0] == p[1] && p[1] == p[2] && p[0] >= 20 && p[0] <= 200)
                {
                    left = std::min(left, int32_t(x));
                    right = std::max(right, int32_t(x));
                    top = std::min(top, int32_t(y));
                    bottom = std::max(bottom, int32_t(y));
                }
            }
        for (uint32_t y = 0; right >= 0 && y < frame.height; ++y)
            for (uint32_t x = 0; x < frame.width; ++x)
            {
                const uint8_t* p = at(x, y);
                const bool inButton = int32_t(x) >= left && int32_t(x) <= right && int32_t(y) >= top && int32_t(y) <= bottom;
                if (inButton || (p[0] == 0 && p[1] == 0 && p[2] == 255))
                    continue;
                if (int32_t(y) < top)
                    labelAbove = true;
                else if (int32_t(y) <= bottom && int32_t(x) < left)
                    labelBeside = true;
                else if (int32_t(y) > bottom + kEdgeSlack || int32_t(x) > right + kEdgeSlack)
                    labelElsewhere = true;
            }
        if (right >= 0)
        {
            const uint8_t* p = at(uint32_t(left + 3), uint32_t((top + bottom) / 2));
            fill.assign(p, p + 3);
        }
    }
};

constexpr char kOverlayLink[] = "open URL: https://www.vuzad.com/books";

// The default device profile's pixels per point, which host-script touches are given in.
constexpr int32_t kPixelsPerPoint = 2;

// The link overlay over a camera clearing to blue: a first label above a row of a second label
// and the link button; a tap on the button opens its caption's link once, and the button draws
// its pressed state while the touch is down; a tap beside the button opens nothing.
TEST(PlayerProgram, TheLinkOverlayShowsTwoLabelsAndAButtonWhoseTapOpensItsLinkOnce)
{
    const OverlayLayout layout{LastFrame("GUILink")};
    ASSERT_GE(layout.right, 0) << "no button";
    EXPECT_GT(layout.right - layout.left, 50);
    EXPECT_GT(layout.bottom - layout.top, 10);
    EXPECT_TRUE(layout.labelAbove);
    EXPECT_TRUE(layout.labelBeside);
    EXPECT_FALSE(layout.labelElsewhere);

    const FixtureBundle bundle("GUILink");
    ASSERT_TRUE(bundle.built);
    const int32_t x = (layout.left + layout.right) / 2 / kPixelsPerPoint, y = (layout.top + layout.bottom) / 2 / kPixelsPerPoint;
    const int32_t besideY = (layout.bottom + 40) / kPixelsPerPoint;
    const struct
    {
        const char* name;
        int32_t x, y;
        int expected;
    } taps[] = {{"on the button", x, y, 1}, {"beside it", x, besideY, 0}};
    for (const auto& tap : taps)
    {
        const PlayerTestFolder dumps;
        const std::string point = std::to_string(tap.x) + " " + std::to_string(tap.y);
        // Half-way through the touch (frame 93 at 30 frames a second), and the frames from a while
        // after it to the quit.
        const std::string script = dumps.Write("tap.txt",
                                               "t=3.0 touch-down 1 " + point + "\nt=3.2 touch-up 1 " + point + "\nt=3.6 quit\n" +
                                                   FrameShotLines(dumps.path, 93, 93) + FrameShotLines(dumps.path, 100, 200));
        const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=200 --host-bundle='" +
                                                    bundle.path.string() + "' --host-script=" + script);
        EXPECT_EQ(0, run.exitCode) << tap.name << run.output;
        EXPECT_EQ(tap.expected, Occurrences(run.output, kOverlayLink)) << tap.name << run.output;
        const OverlayLayout held{DumpedFrame(dumps.path / "frame00093.png")};
        const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
        ASSERT_FALSE(frames.empty());
        const OverlayLayout after{DumpedFrame(dumps.path / frames.back())};
        EXPECT_EQ(layout.fill, after.fill) << tap.name;
        if (tap.expected == 1)
            EXPECT_LT(held.fill.at(0) + 10, layout.fill.at(0)) << "the pressed state is darker";
        else
            EXPECT_EQ(layout.fill, held.fill) << tap.name;
    }
}

// The pixels of that frame, each as "r,g,b,a" with how often it occurs.
std::map<std::string, size_t> LastFramePixels(const char* fixture, const std::string& options = "", bool everyFrameDrawn = false)
{
    std::map<std::string, size_t> counts;
    const DumpedFrame last = LastFrame(fixture, options, everyFrameDrawn);
    for (size_t i = 0; i + 3 < last.pixels.size(); i += 4)
        ++counts[std::to_string(last.pixels[i]) + "," + std::to_string(last.pixels[i + 1]) + "," + std::to_string(last.pixels[i + 2]) + "," +
                 std::to_string(last.pixels[i + 3])];
    return counts;
}

std::string PixelCounts(const std::map<std::string, size_t>& counts)
{
    std::string text = counts.empty() ? "no frame" : "";
    for (const auto& entry : counts)
        text += entry.first + " x" + std::to_string(entry.second) + "; ";
    return text;
}

// A camera clearing to (51, 102, 153) with two script image effects, in component order a tint
// (red kept, green halved, blue dropped) then an invert, each reading its source back and
// blitting its changed texels: every pixel of the screen is (204, 204, 255); the other order
// would give (204, 76, 0). So on the threaded device (the default) as on the direct one; on the
// small phone, as every pixel is the same at any size.
TEST(PlayerProgram, ACamerasScriptImageEffectsRunInComponentOrder)
{
    for (const std::string options : {"", "-force-gfx-direct"})
    {
        SCOPED_TRACE(!options.empty() ? options : "threaded device");
        const std::map<std::string, size_t> pixels = LastFramePixels("ImageEffects", options + " --host-device=iPhone8,4", true);
        ASSERT_EQ(1u, pixels.size()) << PixelCounts(pixels);
        EXPECT_EQ("204,204,255,255", pixels.begin()->first);
    }
}

// The "Lights" fixture: a camera before the built-in quad (normal towards it) of a lit material,
// under a directional light of colour (0, 1, 1) at N·L 0.8 and a red point light of range 10 five
// units from the quad's centre, also at N·L 0.8. The centre pixel is the directional light's 0.8
// (204 in green and blue) plus the point light's additive pass: 0.8 · 1 / (1 + 25 · 25 / 100) of
// red, 28.
TEST(PlayerProgram, ALitQuadShowsItsMainLightAndThePointLightsAdditivePass)
{
    const DumpedFrame frame = LastFrame("Lights");
    ASSERT_FALSE(frame.pixels.empty());
    const uint8_t* centre = frame.pixels.data() + ((size_t(frame.height) / 2) * frame.width + frame.width / 2) * 4;
    const int expected[3] = {28, 204, 204};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(expected[c], int(centre[c]), 2) << "channel " << c;
}

// The "Deferred" fixture: a perspective camera on the deferred path before the built-in sphere
// (white, emitting 0.1, its centre 3 units ahead) under a directional light of colour
// (1, 0.5, 0.25) that meets the sphere's camera-facing point at N·L 0.8; a forward camera over the
// left quarter of the screen shows a second sphere the same way. The deferred sphere's centre
// pixel (the screen's centre) reads 0.8 of the light's colour in the linear colour space the
// fixture renders in, plus the emission, through the geometry buffer, the light and the final
// pass, within 2 of the forward sphere's centre pixel (the left quarter's centre). A third sphere,
// 1.2 above the first on a layer the light's culling mask leaves out, keeps only its emission: the
// light's stencil test rejects that layer. The corners stay the clear's black.
TEST(PlayerProgram, ADeferredSphereIsLitByItsNDotLAsTheForwardOneIs)
{
    const DumpedFrame frame = LastFrame("Deferred", "", true);
    ASSERT_FALSE(frame.pixels.empty());
    const auto pixel = [&](size_t x, size_t y) { return frame.pixels.data() + (y * frame.width + x) * 4; };
    const uint8_t* deferred = pixel(frame.width / 2, frame.height / 2);
    const uint8_t* forward = pixel(frame.width / 8, frame.height / 2);
    const double excludedNdc = 1.2 / (3.0 * std::tan(3.14159265358979 / 6.0));
    const uint8_t* excluded = pixel(frame.width / 2, size_t((1.0 - excludedNdc) * 0.5 * double(frame.height)));
    const uint8_t* corner = pixel(frame.width - 1, 0);
    const double colour[3] = {1.0, 0.5, 0.25};
    const double emission = 0.1 * 255.0;
    for (int c = 0; c < 3; ++c)
    {
        const double linear = std::pow((colour[c] + 0.055) / 1.055, 2.4);
        EXPECT_NEAR(0.8 * 255.0 * linear + emission, double(deferred[c]), 2.0) << "deferred, channel " << c;
        EXPECT_NEAR(int(forward[c]), int(deferred[c]), 2) << "deferred against forward, channel " << c;
        EXPECT_NEAR(emission, double(excluded[c]), 2.0) << "excluded layer, channel " << c;
        EXPECT_EQ(0, int(corner[c])) << "background, channel " << c;
    }
}

// The "Shadows" fixture: a camera 10 above a plane, looking straight down (60 degrees), a unit
// cube standing 0.5 above the plane, and a directional light of shadow strength 0.6 shining down
// at 45 degrees towards +z. The plane reads N·L 0.707 of white where lit; its point at z 1.25
// lies in the cube's shadow and reads 0.4 of that, its point at z -2.5 stays lit.
TEST(PlayerProgram, ACubesHardShadowDarkensThePlaneByTheLightsStrength)
{
    const DumpedFrame frame = LastFrame("Shadows");
    ASSERT_FALSE(frame.pixels.empty());
    const double tanHalf = std::tan(3.14159265358979 / 6.0);
    const auto pixelAtZ = [&](double z) {
        const double ndc = z / (10.0 * tanHalf);
        const size_t row = size_t((1.0 - ndc) * 0.5 * double(frame.height));
        return frame.pixels.data() + (row * frame.width + frame.width / 2) * 4;
    };
    const double lit = 255.0 * std::sqrt(0.5);
    const uint8_t* shadowed = pixelAtZ(1.25);
    const uint8_t* open = pixelAtZ(-2.5);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(lit, double(open[c]), 2.0) << "lit, channel " << c;
        EXPECT_NEAR(0.4 * lit, double(shadowed[c]), 2.0) << "shadowed, channel " << c;
    }
}

// The "Halo" fixture: a camera clearing to black and, four units before it, a point light of
// colour (1, 0.5, 0) and range 2 that draws a halo, through the graphics settings' halo shader.
// The halo's centre glows in the light's hue (red above green, no blue), brighter than a point
// half its radius out, and the screen's corners stay black.
TEST(PlayerProgram, APointLightsHaloGlowsAtItsCentreAndFadesTowardsItsRim)
{
    const DumpedFrame frame = LastFrame("Halo");
    ASSERT_FALSE(frame.pixels.empty());
    const auto pixel = [&](size_t x, size_t y) { return frame.pixels.data() + (y * frame.width + x) * 4; };
    const uint8_t* centre = pixel(frame.width / 2, frame.height / 2);
    const uint8_t* corner = pixel(0, 0);
    EXPECT_GT(centre[0], 100);
    EXPECT_GT(centre[0], centre[1]);
    EXPECT_GT(centre[1], 20);
    EXPECT_EQ(0, centre[2]);
    // Half the halo's radius out: the radius is 1 unit at depth 4 with a 60-degree view.
    const size_t halfRadius = size_t(0.5 / (4.0 * std::tan(3.14159265 / 6.0)) * 0.5 * double(frame.height));
    const uint8_t* rim = pixel(frame.width / 2 + halfRadius, frame.height / 2);
    EXPECT_GT(centre[0], rim[0] + 20);
    EXPECT_GT(rim[0], 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(0, corner[c]) << "channel " << c;
}

// An overlay canvas covered by one image of (40, 160, 220): drawn by the player's frame through
// the content's UI shader, every pixel of the screen is that colour (on the small phone, as at any
// size).
TEST(PlayerProgram, ASolidColourOverlayCanvasCoversTheScreenPixelForPixel)
{
    const std::map<std::string, size_t> pixels = LastFramePixels("SolidCanvas", "--host-device=iPhone8,4", true);
    ASSERT_EQ(1u, pixels.size()) << PixelCounts(pixels);
    EXPECT_EQ("40,160,220,255", pixels.begin()->first);
}

// The "PictureCanvas" fixture: an overlay canvas whose left half is an image of the sprite of an
// SVG picture (red over blue, bilinear) and whose right half one of a 2 x 2 PNG picture (green and
// yellow over white and black, point filtered) packed into a sprite atlas, both named in the
// scene's assets. Each colour fills its part of the screen, upright and unmixed away from the edges
// between them (the atlas page's empty pixels around the packed one show nowhere).
TEST(PlayerProgram, ImagesOfTheSpritesOfAnSVGAndAPNGPictureShowTheirPixels)
{
    const DumpedFrame frame = LastFrame("PictureCanvas", "", true);
    ASSERT_FALSE(frame.pixels.empty());
    const int32_t width = int32_t(frame.width), height = int32_t(frame.height);
    struct Part
    {
        float left, top, right, bottom; // fractions of the screen, from its top left
        uint8_t rgb[3];
    };
    const Part parts[] = {
        {0.0f, 0.0f, 0.5f, 0.5f, {255, 0, 0}},
        {0.0f, 0.5f, 0.5f, 1.0f, {0, 0, 255}},
        {0.5f, 0.0f, 0.75f, 0.5f, {0, 255, 0}},
        {0.75f, 0.0f, 1.0f, 0.5f, {255, 255, 0}},
        {0.5f, 0.5f, 0.75f, 1.0f, {255, 255, 255}},
        {0.75f, 0.5f, 1.0f, 1.0f, {0, 0, 0}},
    };
    // Wider than the blend of one SVG pixel stretched over the screen (a 40th of its height).
    const int32_t marginX = width / 32, marginY = height / 32;
    for (const Part& part : parts)
    {
        size_t off = 0, checked = 0;
        for (int32_t y = int32_t(part.top * height) + marginY; y < int32_t(part.bottom * height) - marginY; ++y)
            for (int32_t x = int32_t(part.left * width) + marginX; x < int32_t(part.right * width) - marginX; ++x, ++checked)
            {
                const uint8_t* pixel = frame.pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
                off += pixel[0] != part.rgb[0] || pixel[1] != part.rgb[1] || pixel[2] != part.rgb[2] ? 1 : 0;
            }
        EXPECT_LT(1000u, checked);
        EXPECT_EQ(0u, off) << "the part from (" << part.left << ", " << part.top << ") of colour " << int(part.rgb[0]) << "," << int(part.rgb[1])
                           << "," << int(part.rgb[2]);
    }
}

// The "CanvasText" fixture: an overlay canvas of scale 1 with a text of the built-in font, "Hello"
// at size 64 in (255, 255, 0), centred, over a camera clearing to (0, 0, 255), at the content's
// quality level (forced anisotropic filtering would soften the texels on the software rasteriser
// even at one texel per pixel). Each pixel is the background with the text colour blended over it
// by a coverage c, so (c, c, 255 - c) within one; the pixels with coverage are the glyphs' texels
// one to one, so their coverage values are those of the glyph bitmaps the font texture holds,
// value for value. Glyph quads drawn solid (a white texture in place of the font texture) cover
// far more pixels, all at 255.
TEST(PlayerProgram, ACanvasTextBlendsItsColourByTheCoverageOfTheFontTexture)
{
    const DumpedFrame frame = LastFrame("CanvasText");
    ASSERT_FALSE(frame.pixels.empty());
    std::map<int32_t, size_t> onScreen;
    size_t offTheBlend = 0;
    for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4)
    {
        const int32_t r = frame.pixels[i], g = frame.pixels[i + 1], b = frame.pixels[i + 2], a = frame.pixels[i + 3];
        if (g != r || std::abs(r + b - 255) > 1 || a != 255)
            ++offTheBlend;
        else if (r != 0)
            ++onScreen[r];
    }
    EXPECT_EQ(0u, offTheBlend);

    // The engine of this process may not have started the font class: FreeType is started for
    // these glyphs alone then.
    struct ProcessFreeType
    {
        const bool started = TextRendering::GetFreeTypeLibrary() == nullptr;
        ProcessFreeType()
        {
            if (started)
                TextRendering::InitializeTextRenderingFonts();
        }
        ~ProcessFreeType()
        {
            if (started)
                TextRendering::CleanupTextRenderingFonts();
        }
    } freeType;
    TextRendering::Font* font = NewLiberationSansFont(nullptr);
    std::map<int32_t, size_t> inGlyphs;
    for (const char character : std::string("Hello"))
    {
        TextRendering::RenderedGlyph glyph;
        const bool rendered = TextRendering::RenderGlyph(*font, glyph, uint8_t(character), 64, 1.0f, 0);
        EXPECT_TRUE(rendered) << character;
        for (int32_t row = 0; rendered && row < glyph.rows; ++row)
            for (int32_t column = 0; column < glyph.width; ++column)
                if (const uint8_t coverage = glyph.bitmap[row * std::abs(glyph.pitch) + column])
                    ++inGlyphs[coverage];
    }
    DestroyObjectNow(font);
    ASSERT_FALSE(inGlyphs.empty());
    EXPECT_EQ(inGlyphs, onScreen);
}

// How much redder and greener than the background colour a dumped frame is, summed over its
// pixels (a camera clearing to blue adds nothing).
double LightAbove(const DumpedFrame& frame, const uint8_t background[2])
{
    double light = 0.0;
    for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4)
        for (size_t c = 0; c < 2; ++c)
            light += std::max(0, int(frame.pixels[i + c]) - int(background[c]));
    return light;
}

// The built content (no logos, the engine logo on) shows the engine logo alone for 2 s; the
// fixture lists one logo of 0.5 s without a picture, which is shown for 2 s with the engine logo
// underneath, on black. Either way the engine logo fades in and out over 0.8 s: 0.4 s from either
// end it is about half as bright as in the middle, and from 2 s on it is gone. Frames are 1/30 s
// apart on the virtual clock; the fixture's scene then clears to blue.
TEST(PlayerProgram, TheSplashShowsTheEngineLogoForTwoSecondsFadingInAndOut)
{
    const FixtureBundle fixture("Splash");
    ASSERT_TRUE(fixture.built);
    const struct
    {
        std::string bundle;
        uint8_t background[2];
    } cases[] = {{"", {35, 31}}, {" --host-bundle='" + fixture.path.string() + "'", {0, 0}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bundle);
        // The frames checked are taken (and only they drawn).
        const PlayerTestFolder dumps;
        std::string shots;
        for (const size_t present : {12, 30, 36, 48, 62})
            shots += FrameShotLines(dumps.path, present, present);
        const std::string script = dumps.Write("shots.txt", shots);
        const TestProcessRun run =
            RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=70" + c.bundle + " --host-script='" + script + "'");
        ASSERT_EQ(0, run.exitCode) << run.output;
        ASSERT_EQ(5u, DumpedFrameNames(dumps.path).size()) << run.output;
        const auto frame = [&](size_t present) {
            char name[32];
            std::snprintf(name, sizeof(name), "frame%05zu.png", present);
            return DumpedFrame(dumps.path / name);
        };
        const auto light = [&](size_t present) { return LightAbove(frame(present), c.background); };
        const double full = light(30);
        ASSERT_GT(full, 0.0);
        EXPECT_NEAR(0.5, light(12) / full, 0.08);
        EXPECT_NEAR(0.5, light(48) / full, 0.08);
        // The built content's logo zooms slowly; the fixture's is static.
        EXPECT_NEAR(1.0, light(36) / full, 0.05);
        // From 2 s on the scene's camera clear alone fills the frame: one colour everywhere.
        const DumpedFrame after = frame(62);
        ASSERT_GE(after.pixels.size(), 4u);
        EXPECT_EQ(after.pixels.size() / 4, CountPixelsOf(after, &after.pixels[0]));
    }
}

// The splash fixture built with its built-in images' pixels in a resource file beside the
// built-in resources shows the same frames as when they are stored inline: the logo's texture
// arrives through the asynchronous upload.
TEST(PlayerProgram, BuiltInImagesFromAResourceFileDumpTheSameFramesAsInlineOnes)
{
    const FixtureBundle inlined("Splash");
    const FixtureBundle streamed("Splash", " --resource-files");
    ASSERT_TRUE(inlined.built);
    ASSERT_TRUE(streamed.built);
    ASSERT_TRUE(std::filesystem::exists(streamed.data() + "/vuzad default resources.resS"));
    ASSERT_FALSE(std::filesystem::exists(inlined.data() + "/vuzad default resources.resS"));
    std::vector<DumpedFrame> frames[2];
    const ContentBundle* bundles[2] = {&inlined, &streamed};
    for (int32_t i = 0; i < 2; ++i)
    {
        const PlayerTestFolder dumps;
        const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=40 --host-bundle='" + bundles[i]->path.string() +
                                                    "' --host-dump=" + dumps.path.string());
        ASSERT_EQ(0, run.exitCode) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("async texture load")) << run.output;
        for (const std::string& name : DumpedFrameNames(dumps.path))
            frames[i].emplace_back(dumps.path / name);
    }
    ASSERT_GE(frames[0].size(), 40u);
    ASSERT_EQ(frames[0].size(), frames[1].size());
    const uint8_t black[2] = {0, 0};
    // The engine logo is up in the middle of its two seconds.
    EXPECT_GT(LightAbove(frames[1][30], black), 0.0);
    for (size_t frame = 0; frame < frames[0].size(); ++frame)
    {
        EXPECT_FALSE(frames[0][frame].pixels.empty()) << "frame " << frame;
        EXPECT_TRUE(frames[0][frame].pixels == frames[1][frame].pixels) << "frame " << frame;
    }
}
}
