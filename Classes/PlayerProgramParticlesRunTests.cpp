// Particle systems in the player on fixture content of their own: the quads, trails and meshes
// they draw, the lights they carry, their collisions, their older stored forms and their stop
// message.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "Classes/PlayerTestSupport.h"
#include "VzTestPaths.h"

namespace
{
// The "Billboards" fixture: three particle systems, each holding one still particle (a cone shape
// of no angle and no speed) 5 units before a camera of 60 degrees, drawn as view-aligned quads of
// its start size in its start colour times its colour over lifetime, each channel
// (a x (b + 1)) >> 8. The third renderer shows its particles only outside sprite masks: the
// stencil a quad mesh wrote over the right half of it (x 0 to 1, y -1.7 to -1.1) clips it there.
// Every quad fills its projected corners and nothing beyond them; a second run dumps the same
// pixels.
TEST(PlayerProgram, BillboardParticlesFillTheirProjectedQuadsInTheirColoursAndMasksClipThem)
{
    const FixtureBundle bundle("Billboards");
    ASSERT_TRUE(bundle.built);
    const auto run = [&] {
        const PlayerTestFolder dumps;
        const TestProcessRun process =
            RunPlayerProcess(" --host-clock=virtual --host-frames=6 --host-bundle='" + bundle.path.string() + "' --host-dump=" + dumps.path.string());
        EXPECT_EQ(0, process.exitCode) << process.output;
        const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
        return frames.empty() ? DumpedFrame(dumps.path) : DumpedFrame(dumps.path / frames.back());
    };
    const DumpedFrame frame = run();
    ASSERT_FALSE(frame.pixels.empty());
    const double w = double(frame.width), h = double(frame.height);
    const double tanHalf = std::tan(3.14159265358979 / 6.0);
    // The pixel of a point of the plane z = 5.
    const auto pixel = [&](double x, double y) {
        const double px = (x / (5.0 * tanHalf * w / h) + 1.0) * 0.5 * w;
        const double py = (1.0 - y / (5.0 * tanHalf)) * 0.5 * h;
        const uint8_t* p = frame.pixels.data() + (size_t(py) * frame.width + size_t(px)) * 4;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const auto multiply = [](int a, int b) { return (a * (b + 1)) >> 8; };
    const auto product = [&](std::vector<int> a, std::vector<int> b) {
        return std::vector<int>{multiply(a[0], b[0]), multiply(a[1], b[1]), multiply(a[2], b[2])};
    };
    struct Quad
    {
        const char* name;
        double x, y, size;
        std::vector<int> colour;
    };
    const std::vector<int> black{0, 0, 0};
    const Quad quads[] = {
        {"warm", -0.6, 1.0, 0.8, product({255, 153, 51}, {153, 255, 255})},
        {"cool", 0.6, 0.0, 0.8, product({51, 102, 255}, {255, 255, 255})},
    };
    // Corners a little inside and a little outside (5 percent of the size).
    for (const Quad& q : quads)
        for (const double sx : {-1.0, 1.0})
            for (const double sy : {-1.0, 1.0})
            {
                SCOPED_TRACE(testing::Message() << q.name << " corner " << sx << ", " << sy);
                const double in = q.size * 0.45, out = q.size * 0.55;
                EXPECT_EQ(q.colour, pixel(q.x + sx * in, q.y + sy * in));
                EXPECT_EQ(black, pixel(q.x + sx * out, q.y + sy * out));
            }
    EXPECT_EQ((std::vector<int>{153, 153, 51}), quads[0].colour); // the start colour (255, 153, 51) changed by the module
    // The masked quad (centre (0, -1.4), size 1): its left half shows, inside the mask it is clipped.
    const std::vector<int> masked{102, 255, 153};
    EXPECT_EQ(masked, pixel(-0.45, -1.4));
    EXPECT_EQ(masked, pixel(0.3, -1.8));
    EXPECT_EQ(black, pixel(0.3, -1.4));
    EXPECT_EQ(black, pixel(0.45, -1.2));
    EXPECT_EQ(black, pixel(-0.55, -1.4));

    const DumpedFrame again = run();
    EXPECT_TRUE(again.pixels == frame.pixels) << "two runs dumped different frames";
}

// The "ParticleLights" fixture: the "Lights" scene with its red point light switched off and
// serving as the template of a particle system five units from the quad's centre that emits one
// particle of half a second's life, which carries a copy of the light. While it lives the
// quad's centre shows the copy's additive red as the point light itself would (28); once it has
// died no red is left, only the directional light's green and blue.
TEST(PlayerProgram, AParticleCarryingACopyOfARedPointLightLightsTheQuadUntilItDies)
{
    const FixtureBundle bundle("ParticleLights");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder dumps;
    const TestProcessRun run =
        RunPlayerProcess(" --host-clock=virtual --host-frames=80 --host-bundle='" + bundle.path.string() + "' --host-dump=" + dumps.path.string());
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
    ASSERT_GT(frames.size(), 40u) << run.output;
    const auto centre = [](const DumpedFrame& frame) {
        const uint8_t* p = frame.pixels.data() + ((size_t(frame.height) / 2) * frame.width + frame.width / 2) * 4;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // The particle is born with the scene's first frame (after the start-up screen) and lives
    // for 0.5 s, past the tenth frame before the last; the last comes after its death.
    const DumpedFrame alive(dumps.path / frames[frames.size() - 10]);
    const DumpedFrame dead(dumps.path / frames.back());
    ASSERT_FALSE(alive.pixels.empty());
    ASSERT_FALSE(dead.pixels.empty());
    const std::vector<int> lit = centre(alive), unlit = centre(dead);
    EXPECT_NEAR(28, lit[0], 2) << "the copy's additive red while the particle lives";
    EXPECT_EQ(0, unlit[0]) << "no red once the particle has died";
    for (int c = 1; c < 3; ++c)
    {
        EXPECT_NEAR(204, lit[c], 2) << "channel " << c;
        EXPECT_NEAR(204, unlit[c], 2) << "channel " << c;
    }
}

// The "QuadParticles" fixture: one still particle of size 0.6 per quad family, 5 units before a
// camera of 60 degrees at the origin: a view- and a world-aligned billboard, a vertical and a
// horizontal billboard (squares of half side 0.6 x 0.3536 upright and lying), a camera-facing
// billboard off-centre (its frame turned towards the camera), a stretched particle moving slowly
// along +x (head at the particle, its tail 0.6 behind it), and two systems that draw no particles:
// a particle trail and a ribbon of particles moving along +x at 1 unit a second, 0.6 wide; and a
// cube mesh particle copied into the vertex buffer. Every
// quad is projected by hand here; points a little inside show the system's colour, points a little
// outside the clear's black.
TEST(PlayerProgram, EveryQuadFamilyTrailAndCopiedMeshFillsItsHandProjectedShape)
{
    const FixtureBundle bundle("QuadParticles");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder dumps;
    const TestProcessRun process =
        RunPlayerProcess(" --host-clock=virtual --host-frames=6 --host-bundle='" + bundle.path.string() + "' --host-dump=" + dumps.path.string());
    ASSERT_EQ(0, process.exitCode) << process.output;
    const std::vector<std::string> frames = DumpedFrameNames(dumps.path);
    ASSERT_FALSE(frames.empty());
    const DumpedFrame frame(dumps.path / frames.back());
    ASSERT_FALSE(frame.pixels.empty());
    const double w = double(frame.width), h = double(frame.height);
    const double tanHalf = std::tan(3.14159265358979 / 6.0);
    // The pixel a world point projects to.
    const auto pixel = [&](double x, double y, double z) {
        const double px = (x / (z * tanHalf * w / h) + 1.0) * 0.5 * w;
        const double py = (1.0 - y / (z * tanHalf)) * 0.5 * h;
        const uint8_t* p = frame.pixels.data() + (size_t(py) * frame.width + size_t(px)) * 4;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> black{0, 0, 0};
    struct Point
    {
        double x, y, z;
    };
    struct Shape
    {
        const char* name;
        std::vector<int> colour;
        std::vector<Point> inside, outside;
    };
    std::vector<Shape> shapes;
    // Axis-aligned squares facing the camera: corners at 90 and 110 percent of the half side.
    const auto square = [&](const char* name, std::vector<int> colour, double x, double y, double half) {
        Shape shape{name, colour, {{x, y, 5}}, {}};
        for (const double sx : {-1.0, 1.0})
            for (const double sy : {-1.0, 1.0})
            {
                shape.inside.push_back({x + sx * half * 0.9, y + sy * half * 0.9, 5});
                shape.outside.push_back({x + sx * half * 1.1, y + sy * half * 1.1, 5});
            }
        shapes.push_back(shape);
    };
    square("view", {255, 51, 51}, -0.7, 2.0, 0.3);
    square("world", {51, 255, 51}, 0.7, 2.0, 0.3);
    square("vertical", {255, 255, 51}, -0.7, 0.7, 0.3 * 0.70710678);
    {
        // Facing: depth d towards the particle, right r = up x d, up u = d x r.
        Shape facing{"facing", {51, 51, 255}, {{0.9, 0.7, 5}}, {}};
        const double length = std::sqrt(0.9 * 0.9 + 0.7 * 0.7 + 25.0);
        const double d[3] = {0.9 / length, 0.7 / length, 5.0 / length};
        double r[3] = {d[2], 0.0, -d[0]};
        const double rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
        r[0] /= rl, r[2] /= rl;
        const double u[3] = {d[1] * r[2] - d[2] * r[1], d[2] * r[0] - d[0] * r[2], d[0] * r[1] - d[1] * r[0]};
        for (const double sx : {-1.0, 1.0})
            for (const double sy : {-1.0, 1.0})
                for (const double k : {0.27, 0.33})
                {
                    const Point p{0.9 + k * (sx * r[0] + sy * u[0]), 0.7 + k * (sx * r[1] + sy * u[1]), 5 + k * (sx * r[2] + sy * u[2])};
                    (k < 0.3 ? facing.inside : facing.outside).push_back(p);
                }
        shapes.push_back(facing);
    }
    {
        // Horizontal: a square lying in the x-z plane.
        const double half = 0.3 * 0.70710678;
        Shape flat{"horizontal", {51, 255, 255}, {{-0.7, -0.6, 5}}, {}};
        for (const double s : {-1.0, 1.0})
        {
            flat.inside.push_back({-0.7 + s * half * 0.9, -0.6, 5});
            flat.inside.push_back({-0.7, -0.6, 5 + s * half * 0.9});
            flat.outside.push_back({-0.7 + s * half * 1.1, -0.6, 5});
            flat.outside.push_back({-0.7, -0.6, 5 + s * half * 1.3});
        }
        shapes.push_back(flat);
    }
    // Stretched: from the head (1.1, -0.6) back to the tail at x 0.5, 0.3 to each side.
    shapes.push_back({"stretched",
                      {255, 51, 255},
                      {{1.05, -0.6, 5}, {0.55, -0.6, 5}, {0.8, -0.33, 5}, {0.8, -0.87, 5}},
                      {{1.15, -0.6, 5}, {0.45, -0.6, 5}, {0.8, -0.27, 5}, {0.8, -0.93, 5}}});
    // The trail from the emission point (-1.1, -1.9) to the particle 0.2 further, the ribbon from
    // its oldest particle back to the newest at the emission point (0.3, -1.9).
    shapes.push_back(
        {"trail", {204, 204, 204}, {{-1.0, -1.9, 5}, {-1.0, -1.65, 5}, {-1.0, -2.15, 5}}, {{-1.15, -1.9, 5}, {-1.0, -1.55, 5}, {-1.0, -2.25, 5}}});
    shapes.push_back(
        {"ribbon", {255, 153, 51}, {{0.4, -1.9, 5}, {0.4, -1.65, 5}, {0.4, -2.15, 5}}, {{0.25, -1.9, 5}, {0.4, -1.55, 5}, {0.4, -2.25, 5}}});
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.name);
        for (const Point& p : shape.inside)
            EXPECT_EQ(shape.colour, pixel(p.x, p.y, p.z)) << "inside at " << p.x << ", " << p.y << ", " << p.z;
        for (const Point& p : shape.outside)
            EXPECT_EQ(black, pixel(p.x, p.y, p.z)) << "outside at " << p.x << ", " << p.y << ", " << p.z;
    }
}

// The "MeshParticles" fixture: a camera-only start scene, then (by the host script) the
// "Instanced" scene of two mesh-particle systems with GPU instancing on and a material whose pass
// has an instancing variant reading the instance records from "vuzad_ParticleInstanceData" (six
// cube particles; eight particles over a cube and a pyramid), then the "Copied" scene, the same
// systems with GPU instancing off. Eleven frames after each load the two frames are the same,
// both systems in their colours. (The player's OpenGL ES 3.0 level has no compute buffers, so
// there the instancing systems are drawn as copies too; the OpenGL ES 3.2 level's instanced draws
// are compared in the particle tests.)
TEST(PlayerProgram, MeshParticlesWithGPUInstancingGiveTheFramesOfTheirCopies)
{
    const FixtureBundle bundle("MeshParticles");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder dumps;
    const std::string script = dumps.Write("scenes.txt", "@2 load-scene Instanced\n@14 load-scene Copied\n");
    const TestProcessRun process = RunPlayerProcess(" --host-clock=virtual --host-frames=26 --host-bundle='" + bundle.path.string() +
                                                    "' --host-script='" + script + "' --host-dump=" + (dumps.path / "frames").string());
    ASSERT_EQ(0, process.exitCode) << process.output;
    const std::vector<std::string> frames = DumpedFrameNames(dumps.path / "frames");
    ASSERT_EQ(27u, frames.size());
    const DumpedFrame instanced(dumps.path / "frames" / frames[13]);
    const DumpedFrame copied(dumps.path / "frames" / frames[25]);
    ASSERT_FALSE(copied.pixels.empty());
    EXPECT_TRUE(instanced.pixels == copied.pixels) << "the instancing scene's frame differs from the copies' frame";
    size_t pink = 0, cyan = 0;
    for (size_t i = 0; i + 3 < copied.pixels.size(); i += 4)
    {
        const uint8_t* p = copied.pixels.data() + i;
        pink += p[0] == 255 && p[1] == 153 && p[2] == 255 ? 1 : 0;
        cyan += p[0] == 51 && p[1] == 255 && p[2] == 255 ? 1 : 0;
    }
    EXPECT_GT(pink, 0u);
    EXPECT_GT(cyan, 0u);
}

// The "ParticleHits" fixture: a particle system fires small particles straight down onto a box
// resting on the ground (a dynamic body on a floor), colliding with the world in high quality
// with collision messages on; the box's script logs each "OnParticleCollision" it receives with
// the frame count. The particles reach the box within the first second and keep hitting it while
// the system emits: one message per frame of contact, from the system's game object, the same
// frames in a second run.
TEST(PlayerProgram, ParticlesFiredOntoABoxSendItOneCollisionMessagePerFrameOfContact)
{
    const FixtureBundle bundle("ParticleHits");
    ASSERT_TRUE(bundle.built);
    std::vector<int> firstRun;
    for (int runIndex = 0; runIndex < 2; ++runIndex)
    {
        SCOPED_TRACE(runIndex);
        const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=40 --host-bundle='" + bundle.path.string() + "'");
        ASSERT_EQ(0, run.exitCode) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("could not be read")) << run.output;
        std::vector<int> frames;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);)
        {
            int frame = 0;
            char other[32] = {};
            if (std::sscanf(line.c_str(), "particle collision %31s frame %d", other, &frame) == 2)
            {
                EXPECT_STREQ("Sparks", other);
                frames.push_back(frame);
            }
        }
        ASSERT_GT(frames.size(), 10u) << run.output;
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_LT(frames[i - 1], frames[i]) << "one message per frame";
        EXPECT_LT(frames.front(), 30) << "within the first second";
        if (runIndex == 0)
            firstRun = frames;
        else
            EXPECT_EQ(firstRun, frames);
    }
}

// The "ParticleUpgrades" fixture, whose renderers and shape modules are stored in older forms, read
// by the player itself: nothing fails to read, and the shapes' upgrades show where a script's
// emission spreads (the renderers' bounds in frame 6, each particle's billboard adding at most
// 0.71): the shell sphere of version 4 and the hemisphere of version 5 were stored with an arc of
// 90 degrees and emit over the whole circle, reaching negative x and y; the cone stored by version
// 4 as a shell and today's cone keep the quarter circle of their stored arc.
TEST(PlayerProgram, ParticleShapesStoredInOlderFormsLoadUpgradedInThePlayer)
{
    const FixtureBundle bundle("ParticleUpgrades");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=8 --host-bundle='" + bundle.path.string() + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("could not be read")) << run.output;
    struct Spread
    {
        float min[3], max[3];
        bool seen = false;
    };
    std::map<std::string, Spread> spreads;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        char name[32] = {};
        char word[16] = {};
        Spread spread;
        if (std::sscanf(line.c_str(), "shape %31s %15s", name, word) == 2 && std::string(word) == "missing")
            ADD_FAILURE() << line;
        if (std::sscanf(line.c_str(),
                        "shape %31s %f %f %f %f %f %f",
                        name,
                        &spread.min[0],
                        &spread.min[1],
                        &spread.min[2],
                        &spread.max[0],
                        &spread.max[1],
                        &spread.max[2]) == 7)
        {
            spread.seen = true;
            spreads[name] = spread;
        }
    }
    const struct
    {
        const char* name;
        bool wholeCircle;
    } cases[] = {{"SphereShellV4", true}, {"ConeShellV4", false}, {"HemisphereV5", true}, {"ConeV6", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Spread& spread = spreads[c.name];
        ASSERT_TRUE(spread.seen) << run.output;
        for (int axis = 0; axis < 2; ++axis)
        {
            EXPECT_GT(spread.max[axis], 1.0f) << axis;
            if (c.wholeCircle)
                EXPECT_LT(spread.min[axis], -1.0f) << axis;
            else
                EXPECT_GT(spread.min[axis], -0.75f) << axis;
        }
    }
    EXPECT_GT(spreads["HemisphereV5"].min[2], -0.75f) << "a hemisphere stays on its side of the plane";
}

// The "Particles" fixture: a one-second, non-looping particle system authored in the scene (its
// main and emission settings over the class defaults) with the "callback" stop action, a script
// beside it and a child system its dying particles start (a death sub-emitter, which stops without
// a message of its own). The scene loads without a message, the script finds the component, and
// the stop message reaches it once, after the last particle of the cycle died: emission ends at 1 s, the
// last particle lives 0.5 s more, so at the virtual clock's 30 frames a second the message comes
// in frame 45, the same in a second run.
TEST(PlayerProgram, AnAuthoredParticleSystemPlaysItsCycleAndTellsItsScriptOnceWhenItStopped)
{
    const FixtureBundle bundle("Particles");
    ASSERT_TRUE(bundle.built);
    std::vector<int> firstRun;
    for (int runIndex = 0; runIndex < 2; ++runIndex)
    {
        SCOPED_TRACE(runIndex);
        const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=90 --host-bundle='" + bundle.path.string() + "'");
        ASSERT_EQ(0, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("particles seen")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("particles missing")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("could not be read")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Unexpected ParticleSystemStopAction")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Sub-emitters must be children")) << run.output;
        std::vector<int> stops;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);)
        {
            int frame = 0;
            if (std::sscanf(line.c_str(), "particles stopped %d", &frame) == 1)
                stops.push_back(frame);
        }
        EXPECT_EQ(std::vector<int>{45}, stops) << run.output;
        if (runIndex == 0)
            firstRun = stops;
        else
            EXPECT_EQ(firstRun, stops);
    }
}
}
