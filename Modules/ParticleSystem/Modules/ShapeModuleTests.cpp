// The shape module: seeding and the per-step advance, every shape's volume or surface and its
// first particles from the generators' draws, the multi-mode values, the direction writer through
// a rotated and scaled shape, mesh placement and its failures, texture tint and clipping, the
// stored form with the upgrades of older data, and the emission bounds.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/Animation/IAnimation.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Graphics/GraphicsLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

using namespace serialize_test;

// The animation module's animator stands in as a component of the animator's class ID.
class ShapeTestAnimator : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(ShapeTestAnimator, Vuzad::Component)
    explicit ShapeTestAnimator(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
};
VZ_DEFINE_OBJECT_CLASS(ShapeTestAnimator)

void ShapeTestAnimator::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<ShapeTestAnimator>(row, false));
}

namespace
{
StaticInitCleanupRegistration s_ShapeTestAnimatorClass(
    [](void*) {
        ShapeTestAnimator::RegisterClass({"ParticleSystemTests", "ShapeTestAnimator", kAnimatorClassID, ""});
    },
    nullptr, 1);

// The animation module as skinning uses it: bone hashes map to skeleton nodes, and the pose of a
// frame puts node n at x = n + the frame's offset.
class PoseAnimation : public IAnimation
{
public:
    // Bindings are accepted and dropped, since the skinning path tested here needs just the bone
    // mapping and the callback.
    void RegisterAnimationBinding(const ClassType&, int32_t, IAnimationBinding*) override {}
    bool MapBoneHashesToSkeletonIndices(Object&, const uint32_t* hashes, size_t count, uint16_t* outIndices) override
    {
        // A bone's node is its hash minus 20, so the hashes 22 and 25 used below give the nodes 2
        // and 5. A hash below 20 would wrap in the 16-bit result.
        for (size_t i = 0; i < count; ++i)
            outIndices[i] = uint16_t(hashes[i] - 20);
        return true;
    }
    SkinningCallback GetSkinningCallback() const override { return &Compute; }
    // Writes one pure translation per requested bone: node 2 with an offset of 10 gives a matrix
    // that moves x by 12. With identity bind poses a vertex's shift is then the weighted sum of
    // its bones' translations.
    static void Compute(AnimatorSkinningRequest* request)
    {
        for (int32_t i = 0; i < request->matrixCount; ++i)
            request->outputMatrices[i].SetTranslate(Vector3f(float(request->boneIndices[i]) + s_Offset, 0, 0));
        // The callback gives up the request itself, and does so last because the loop above still
        // reads the bone indices and the output pointer from it.
        ReleaseAnimatorSkinningRequest(request);
    }
    // Static because the skinning callback is a plain function without an instance. The value
    // outlives a test, so a test that skins through this class sets it before it prepares the
    // shape.
    static float s_Offset;
};
float PoseAnimation::s_Offset = 0.0f;

// Meshes and textures the shapes read.
StaticInitCleanupRegistration s_ShapeAssetClasses(
    [](void*) {
        RegisterMeshClasses();
        RegisterTextureClasses();
        RegisterShaderClasses();
        RegisterRendererClasses();
    },
    nullptr, 0);

constexpr float kPi = 3.14159265f;

// The draws of generator `lane` of a module seeded with seed, in order.
struct LaneDraws
{
    RandomGenerator generator;
    // The sum wraps in 32 bits, like the module's own seeds: a seed of 4294967295 and lane 1 give
    // 366.
    LaneDraws(uint32_t seed, uint32_t lane) { generator.SetSeed(seed + 367u * lane); }
    // Every call moves the generator on, so an expected formula must take its draws in the same
    // order as the shape does.
    float Next() { return generator.NextFloat(); }
};

std::vector<std::string> Messages(const ScopedLogCapture& capture)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        messages.push_back(entry.message);
    return messages;
}

// Counts whole messages that are equal to the text. A message that merely contains it does not
// count, so the expected strings in the tests must match the module's wording exactly.
size_t CountOf(const std::vector<std::string>& messages, const std::string& text)
{
    return size_t(std::count(messages.begin(), messages.end(), text));
}

// Drives a ShapeModule on its own, without a particle system around it. A test sets the module's
// public fields, calls Prepare when the shape reads a mesh, sprite or texture, then Emit, and
// reads the outcome through PositionOf, VelocityOf and the particle arrays. Meshes and textures
// made by the helpers are destroyed in TearDown, and the graphics device is replaced just for
// tests that ask for a texture.
class ShapeModuleTest : public SceneGraphTest
{
protected:
    static constexpr uint32_t kSeed = 1234;

    void SetUp() override
    {
        SceneGraphTest::SetUp();
        // ResetSeed reads the seed from the settings, so it has to be stored first. A LaneDraws
        // built from kSeed then repeats the module's draws.
        settings.m_RandomSeed = kSeed;
        shape.ResetSeed(settings);
    }
    void TearDown() override
    {
        // Some tests end with a preparation still open. Releasing the mesh data and leaving the
        // mesh's user list must come before the loop below destroys the meshes.
        shape.EndUpdate();
        shape.RemoveFromMeshUsers();
        // Runs while the recording device is still set, because the textures were created with it.
        // A test that destroys one of its assets itself has to take it out of the list first.
        for (Object* object : m_Assets)
            DestroySingleObject(object);
        // The saved capabilities hold values only if NewTexture ran; without the check,
        // uninitialised numbers would be copied into the global table.
        if (m_DeviceSet)
        {
            SetGfxDevice(nullptr);
            std::copy(std::begin(m_SavedCaps), std::end(m_SavedCaps), GetGraphicsCaps().formatCaps);
        }
        SceneGraphTest::TearDown();
    }

    // count new particles at the origin moving nowhere, white, then placed by the shape.
    void Emit(size_t count, const Matrix4x4f& emitter = kMatrix4x4Identity, bool shapeFlag = true)
    {
        particles.Clear();
        // Reserving in steps of 32 keeps the writes past the particle count below inside the
        // allocation: 5 particles reserve 32 places and fill 8.
        particles.Reserve(RoundUpToMultiple(count, 32));
        particles.Resize(count);
        // The start values also fill the rest of the last group of four, so code that handles four
        // particles at a time meets no stale numbers there.
        const size_t room = RoundUpToMultiple(count, 4);
        for (size_t i = 0; i < room; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                particles.m_Position[axis].data()[i] = 0.0f;
                particles.m_Velocity[axis].data()[i] = 0.0f;
            }
            // White is neutral when a tint is multiplied in, so a tinted particle shows the tint
            // itself and an untouched one still reads 0xFFFFFFFF.
            particles.m_StartColor.data()[i] = 0xFFFFFFFFu;
            particles.m_AgePercent.data()[i] = 0.0f;
        }
        shape.PlaceNewParticles(state, particles, emission, emitter, 0, shapeFlag, count);
    }
    Vector3f PositionOf(size_t i) const { return Vector3f(particles.m_Position[0][i], particles.m_Position[1][i], particles.m_Position[2][i]); }
    Vector3f VelocityOf(size_t i) const { return Vector3f(particles.m_Velocity[0][i], particles.m_Velocity[1][i], particles.m_Velocity[2][i]); }

    Mesh& NewMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& indices, int32_t topology = kPrimitiveTopologyTriangles)
    {
        Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        // The name is part of the warning about unreadable meshes, and the test for that warning
        // expects "Rock" in it.
        mesh->SetName("Rock");
        m_Assets.push_back(mesh);
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        EXPECT_TRUE(mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, topology, true, 0));
        return *mesh;
    }
    Texture2D& NewTexture(int32_t width, int32_t height, const std::vector<ColorRGBA32>& texels)
    {
        // The device and the capabilities are taken over at the first texture only. Saving again
        // for a second one would store the table as already changed by the line after this block,
        // and TearDown would restore the wrong state.
        if (!m_DeviceSet)
        {
            std::copy(std::begin(GetGraphicsCaps().formatCaps), std::end(GetGraphicsCaps().formatCaps), m_SavedCaps);
            SetGfxDevice(&m_Device);
            m_DeviceSet = true;
        }
        // Adds the sampling bit for the format without touching its other usage bits, so that
        // textures of this format can be created on the recording device.
        GetGraphicsCaps().formatCaps[GetGraphicsFormat(uint32_t(kTexFormatRGBA32), false)] |= 1u << kFormatUsageBitSample;
        Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
        m_Assets.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1));
        EXPECT_TRUE(texture->SetPixels32(texels.data(), int32_t(texels.size()), 0));
        return *texture;
    }

    ShapeModule shape{kMemParticles};
    ParticleSystemReadOnlyState settings{kMemParticles};
    ParticleSystemState state;
    ParticleSystemEmissionState emission;
    ParticleSystemParticles particles;
    // The fixture owns these objects. They are destroyed in TearDown, in the order in which they
    // were created.
    std::vector<Object*> m_Assets;
    RecordingGfxDevice m_Device;
    bool m_DeviceSet = false;
    // Filled by the first NewTexture and meaningful only while m_DeviceSet is true.
    uint32_t m_SavedCaps[kGraphicsFormatCount];
};

TEST_F(ShapeModuleTest, SeedsAreTheSystemSeedPlus367PerGeneratorAndPositionsAdvanceBySpeed)
{
    // The largest 32-bit seed makes the later generators wrap: adding 367, 734 and 1101 gives 366,
    // 733 and 1100.
    settings.m_RandomSeed = 4294967295u;
    // Non-zero positions, so that the checks after ResetSeed can tell a cleared position from one
    // that was never set.
    shape.SetPositions(kMultiModeArc, 3.0f, 2.0f);
    shape.ResetSeed(settings);
    const uint32_t expected[4] = {4294967295u, 366u, 733u, 1100u};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(expected[k], shape.GetRandom().state.x[k]);
    EXPECT_EQ(0.0f, shape.GetPosition(kMultiModeArc));
    EXPECT_EQ(0u, shape.GetNextVertex());

    // Speed constant 2, step 0.25: +0.5 per sub-step, the previous position before it.
    shape.arc.speed.Reset(kMinMaxConstant, 2.0f);
    settings.m_LengthInSec = 5.0f;
    shape.Update(settings, state, 0.25f);
    shape.Update(settings, state, 0.25f);
    EXPECT_FLOAT_EQ(1.0f, shape.GetPosition(kMultiModeArc));
    EXPECT_FLOAT_EQ(0.5f, shape.GetPreviousPosition(kMultiModeArc));
    // The radius was given no speed here. Its position of 0.5 after two steps of 0.25 is a speed
    // of 1.
    EXPECT_FLOAT_EQ(0.5f, shape.GetPosition(kMultiModeRadius));
}

// Every shape keeps 10,000 particles inside its volume or on its surface, with unit directions,
// and its first particle is the formula of lane 0's draws.
TEST_F(ShapeModuleTest, EveryShapeKeepsItsParticlesInItsVolumeAndStartsWithTheDrawsFormula)
{
    // One row of the table: a shape type with its thickness, a test that each of the 10,000
    // particles must pass, and an optional formula for the first position. The expected sizes are
    // those that ResetToDefaults leaves, since the loop below changes nothing but type and
    // thickness.
    struct Case
    {
        const char* name;
        int32_t type;
        float thickness;
        std::function<bool(const Vector3f&)> inside;
        // The first particle's position from lane 0's draws (none: not checked).
        std::function<Vector3f(LaneDraws&)> first;
    };
    const float r = 1.0f;
    const float tol = 1e-4f;
    // The default cone angle in radians; the factor is pi / 180.
    const float a25 = 25.0f * 0.017453292f;
    const Case cases[] = {
        {"sphere volume",
         kShapeSphere,
         1.0f,
         [&](const Vector3f& p) { return Magnitude(p) <= r + tol; },
         [&](LaneDraws& d) {
             // The draws are taken in the order angle, height, distance. A height that is uniform
             // in -1..1 spreads points evenly over a sphere, and the cube root spreads them evenly
             // through its volume: a third draw of 0.875 gives a distance of 0.5, since an eighth
             // of the volume lies within half the radius.
             const float theta = d.Next() * 360.0f * 0.017453292f;
             const float z = 2.0f * d.Next() - 1.0f, s = std::sqrt(1.0f - z * z);
             const float distance = r * std::cbrt(1.0f - d.Next());
             return Vector3f(s * std::cos(theta), s * std::sin(theta), z) * distance;
         }},
        {"sphere surface", kShapeSphere, 0.0f, [&](const Vector3f& p) { return std::fabs(Magnitude(p) - r) < tol; }, nullptr},
        {"hemisphere",
         kShapeHemisphere,
         1.0f,
         [&](const Vector3f& p) { return p.z >= 0.0f && Magnitude(p) <= r + tol; },
         [&](LaneDraws& d) {
             const float theta = d.Next() * 360.0f * 0.017453292f;
             // The second draw is squeezed into 0.5..1 before the sphere's height formula, which
             // leaves z in 0..1: a draw of 0.4 becomes 0.7 and then z = 0.4.
             const float z = 2.0f * (d.Next() * 0.5f + 0.5f) - 1.0f, s = std::sqrt(1.0f - z * z);
             const float distance = r * std::cbrt(1.0f - d.Next());
             return Vector3f(s * std::cos(theta), s * std::sin(theta), z) * distance;
         }},
        {"cone disc",
         kShapeCone,
         1.0f,
         [&](const Vector3f& p) {
             const float radial = std::sqrt(p.x * p.x + p.y * p.y);
             // The height is compared exactly, because the disc is placed in the plane z = 0 and
             // is not moved by a transform here. The lower radial limit is the small hole
             // described by the formula below.
             return p.z == 0.0f && radial <= r + tol && radial >= r * std::sqrt(0.001f) - tol;
         },
         [&](LaneDraws& d) {
             const float theta = d.Next() * 360.0f * 0.017453292f;
             const float a = d.Next();
             // Blends the squared radius between 1 and 0.001, so a draw of 0 lands on the rim and
             // a draw near 1 at about 0.0316 of the radius. The disc's very centre is therefore
             // never used.
             const float c = std::sqrt(0.001f * a + (1.0f - a));
             return Vector3f(r * c * std::cos(theta), r * c * std::sin(theta), 0.0f);
         }},
        {"cone volume",
         kShapeConeVolume,
         1.0f,
         [&](const Vector3f& p) {
             const float radial = std::sqrt(p.x * p.x + p.y * p.y);
             // The allowed radius grows with height from 1 at the base to 1 + 5 × tan 25°, about
             // 3.33, at the default length of 5.
             return p.z >= -tol && p.z <= 5.0f + tol && radial <= r + p.z * std::tan(a25) + tol;
         },
         nullptr},
        {"box",
         kShapeBox,
         1.0f,
         [&](const Vector3f& p) { return std::fabs(p.x) <= 0.5f && std::fabs(p.y) <= 0.5f && std::fabs(p.z) <= 0.5f; },
         [&](LaneDraws& d) {
             // One draw per axis, x first. The separate declarations fix that order; as
             // constructor arguments the calls could run in any order and the expected point would
             // have its axes swapped.
             const float a = d.Next(), b = d.Next(), c = d.Next();
             return Vector3f(a - 0.5f, b - 0.5f, c - 0.5f);
         }},
        {"box shell",
         kShapeBoxShell,
         1.0f,
         [&](const Vector3f& p) {
             // Counts the coordinates that lie exactly on a face: 1 inside a face, 2 on an edge, 3
             // at a corner. The comparison is exact, so a shell point has to be put on the face
             // and not merely close to it.
             const int onFaces = (std::fabs(p.x) == 0.5f) + (std::fabs(p.y) == 0.5f) + (std::fabs(p.z) == 0.5f);
             return onFaces >= 1 && std::fabs(p.x) <= 0.5f && std::fabs(p.y) <= 0.5f && std::fabs(p.z) <= 0.5f;
         },
         nullptr},
        {"box edge",
         kShapeBoxEdge,
         1.0f,
         [&](const Vector3f& p) {
             // Two coordinates on faces mean an edge; corners, with three, pass as well.
             const int onFaces = (std::fabs(p.x) == 0.5f) + (std::fabs(p.y) == 0.5f) + (std::fabs(p.z) == 0.5f);
             return onFaces >= 2;
         },
         nullptr},
        {"circle ring", kShapeCircle, 0.0f, [&](const Vector3f& p) { return p.z == 0.0f && std::fabs(Magnitude(p) - r) < tol; }, nullptr},
        {"circle disc",
         kShapeCircle,
         1.0f,
         [&](const Vector3f& p) { return p.z == 0.0f && Magnitude(p) <= r + tol; },
         [&](LaneDraws& d) {
             const float theta = d.Next() * 360.0f * 0.017453292f;
             // The square root spreads points evenly over the area: a draw of 0.25 gives half the
             // radius, which encloses a quarter of the disc.
             const float C = std::sqrt(d.Next());
             return Vector3f(r * C * std::cos(theta), r * C * std::sin(theta), 0.0f);
         }},
        {"edge",
         kShapeEdge,
         1.0f,
         [&](const Vector3f& p) { return p.y == 0.0f && p.z == 0.0f && std::fabs(p.x) <= r + tol; },
         [&](LaneDraws& d) { return Vector3f(2.0f * d.Next() * r - r, 0.0f, 0.0f); }},
        {"donut",
         kShapeDonut,
         1.0f,
         [&](const Vector3f& p) {
             // Signed distance in the plane from the tube's centre circle. Together with z it
             // gives the distance from the tube's core, which must stay within the default tube
             // radius of 0.2: the point (1.2, 0, 0) is just on the surface.
             const float ring = std::sqrt(p.x * p.x + p.y * p.y) - r;
             return std::sqrt(ring * ring + p.z * p.z) <= 0.2f + tol;
         },
         nullptr},
        {"rectangle",
         kShapeRectangle,
         1.0f,
         [&](const Vector3f& p) { return p.z == 0.0f && std::fabs(p.x) <= 0.5f && std::fabs(p.y) <= 0.5f; },
         [&](LaneDraws& d) {
             // A rectangle takes two draws, while the box above takes three; z is fixed at 0.
             const float a = d.Next(), b = d.Next();
             return Vector3f(a - 0.5f, b - 0.5f, 0.0f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears what the previous row set. Type and thickness have to be assigned after it or
        // they would be lost again.
        shape.ResetToDefaults();
        shape.type = c.type;
        shape.radiusThickness = c.thickness;
        // Puts every row back at the start of the generators, so that its first particle uses the
        // first draws that LaneDraws repeats below.
        shape.ResetSeed(settings);
        Emit(10000);
        // Failures are counted and checked once per shape; a check per particle could print up to
        // 10,000 messages for one wrong formula.
        size_t outside = 0, notUnit = 0;
        for (size_t i = 0; i < 10000; ++i)
        {
            outside += c.inside(PositionOf(i)) ? 0 : 1;
            // The velocities start at zero and the emitter does not scale, so what is read here is
            // the shape's direction alone, and it must have length 1.
            notUnit += std::fabs(Magnitude(VelocityOf(i)) - 1.0f) < 1e-4f ? 0 : 1;
        }
        EXPECT_EQ(0u, outside);
        EXPECT_EQ(0u, notUnit);
        if (c.first)
        {
            LaneDraws draws(kSeed, 0);
            const Vector3f expected = c.first(draws);
            EXPECT_NEAR(expected.x, PositionOf(0).x, 1e-4f);
            EXPECT_NEAR(expected.y, PositionOf(0).y, 1e-4f);
            EXPECT_NEAR(expected.z, PositionOf(0).z, 1e-4f);
        }
    }
}

TEST_F(ShapeModuleTest, PlacelessTypesLeaveTheMainModulesValues)
{
    // The mesh type is in the list because no mesh has been assigned to it at this point. Type 7
    // is one that older stored data can hold; loading turns it into a cone with thickness 0.
    for (int32_t type : {1, 3, 7, 9, 11, int32_t(kShapeMesh)})
    {
        shape.type = type;
        Emit(5);
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), PositionOf(i)) << type;
            EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), VelocityOf(i)) << type;
        }
    }
}

// The angle of a particle on the circle (degrees, 0..360).
float AngleOf(const Vector3f& p)
{
    // atan2 answers in -180..180, so a point at the bottom of the circle comes out as -90 and is
    // returned as 270. Values between -0.001 and 0 are left alone: they are an angle of 0 with
    // rounding noise, and adding 360 would put them at the wrong end of the range.
    float degrees = std::atan2(p.y, p.x) * 180.0f / kPi;
    return degrees < -1e-3f ? degrees + 360.0f : degrees;
}

TEST_F(ShapeModuleTest, MultiModeArcsAndEdgesFollowTheirModes)
{
    shape.type = kShapeCircle;
    shape.radiusThickness = 0.0f;
    // The burst rows show two divisors. A full circle is divided by the count, 360 / 4 = 90,
    // because its two ends are the same point. A partial arc is divided by the count less one, 180
    // / 3 = 60, so that both ends get a particle. A lone particle sits at 0, where count less one
    // would be zero.
    struct Case
    {
        const char* name;
        int32_t mode;
        float arc;
        size_t count;
        std::vector<float> angles;
    } spreads[] = {
        {"full circle", kMultiModeBurstSpread, 360.0f, 4, {0.0f, 90.0f, 180.0f, 270.0f}},
        {"half circle", kMultiModeBurstSpread, 180.0f, 4, {0.0f, 60.0f, 120.0f, 180.0f}},
        {"one particle", kMultiModeBurstSpread, 180.0f, 1, {0.0f}},
    };
    for (const Case& c : spreads)
    {
        SCOPED_TRACE(c.name);
        shape.arc.value = c.arc;
        shape.arc.mode = c.mode;
        Emit(c.count);
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_NEAR(c.angles[i], AngleOf(PositionOf(i)), 1e-3f);
    }

    // Random with spread 0.25 of a full circle: only quarter turns.
    shape.arc.value = 360.0f;
    shape.arc.mode = kMultiModeRandom;
    shape.arc.spread = 0.25f;
    Emit(400);
    for (size_t i = 0; i < 400; ++i)
    {
        // The small shift before the remainder keeps an angle just below a quarter turn from
        // failing: 89.9999 becomes 90.0009 and leaves 0.0009, whereas unshifted it would leave
        // almost 90.
        const float angle = AngleOf(PositionOf(i));
        EXPECT_NEAR(0.0f, std::fmod(angle + 1e-3f, 90.0f), 2e-3f) << angle;
    }

    // Loop: phase now 0.5 turns, at the step's start 0.25: t = 0 is 180°, t = 1 is 90°.
    shape.arc.spread = 0.0f;
    shape.arc.mode = kMultiModeLoop;
    shape.SetPositions(kMultiModeArc, 0.5f, 0.25f);
    emission.emitInterval = 0.0f;
    Emit(2);
    EXPECT_NEAR(180.0f, AngleOf(PositionOf(0)), 1e-3f);
    // An interval and an accumulator of 1 put the first particle at the start of the step, so the
    // phase is the previous one, 0.25 turns, and the angle 90°.
    emission.emitInterval = 1.0f;
    emission.toEmitAccumulator = 1.0f;
    Emit(2);
    EXPECT_NEAR(90.0f, AngleOf(PositionOf(0)), 1e-3f);
    // A negative phase still wraps into [0, 360).
    shape.SetPositions(kMultiModeArc, -0.25f, -0.25f);
    Emit(1);
    EXPECT_NEAR(270.0f, AngleOf(PositionOf(0)), 1e-3f);

    // Edge: burst spread of 3 at -r, 0, +r; ping-pong with radius 2 at phase 3 runs back to 0.999998.
    emission = ParticleSystemEmissionState();
    shape.type = kShapeEdge;
    shape.radius.value = 2.0f;
    shape.radius.mode = kMultiModeBurstSpread;
    Emit(3);
    EXPECT_NEAR(-2.0f, PositionOf(0).x, 1e-5f);
    EXPECT_NEAR(0.0f, PositionOf(1).x, 1e-5f);
    EXPECT_NEAR(2.0f, PositionOf(2).x, 1e-5f);
    shape.radius.mode = kMultiModePingPong;
    // The walk runs 0 up to the radius and back, and twice the walked value less the radius is x.
    // At phase 3 the value 0.999998 gives x close to 0, the middle of the edge.
    shape.SetPositions(kMultiModeRadius, 3.0f, 3.0f);
    Emit(1);
    EXPECT_NEAR(2.0f * 0.999998f - 2.0f, PositionOf(0).x, 1e-5f);
    // Exactly at the turning point (phase 2 of radius 2) the value stays just below the radius
    // instead of wrapping to 0.
    shape.SetPositions(kMultiModeRadius, 2.0f, 2.0f);
    Emit(1);
    // A value of 1.999998 keeps the particle at the +2 end. Wrapped to 0 it would jump to -2, the
    // opposite end of the edge.
    EXPECT_NEAR(2.0f * 1.999998f - 2.0f, PositionOf(0).x, 1e-5f);
}

TEST_F(ShapeModuleTest, TheWriterShapesDirectionsThroughARotatedScaledShapeAndTheEmitter)
{
    // An edge turned (90, 0, 0) and stretched 2 along x: +y becomes +z, positions double on x.
    shape.type = kShapeEdge;
    // Burst spread takes the chance out of the positions: three particles start at -1, 0 and +1 on
    // the edge before scaling.
    shape.radius.mode = kMultiModeBurstSpread;
    shape.m_Rotation = Vector3f(90.0f, 0.0f, 0.0f);
    shape.m_Scale = Vector3f(2.0f, 1.0f, 1.0f);
    shape.m_Position = Vector3f(0.0f, 1.0f, 0.0f);
    // The axis arrays have to be enabled before the particles are emitted; the checks in the loop
    // read what the placement wrote into them.
    particles.EnableAxisOfRotation();
    Emit(3);
    for (size_t i = 0; i < 3; ++i)
    {
        // The edge points -1, 0, +1 doubled by the scale give -2, 0, +2. The shape's own position
        // then lifts y to 1 without being scaled or turned.
        EXPECT_NEAR(-2.0f + 2.0f * float(i), PositionOf(i).x, 1e-5f);
        EXPECT_NEAR(1.0f, PositionOf(i).y, 1e-5f);
        EXPECT_NEAR(0.0f, PositionOf(i).z, 1e-5f);
        EXPECT_NEAR(1.0f, VelocityOf(i).z, 1e-5f);
        EXPECT_NEAR(0.0f, VelocityOf(i).y, 1e-5f);
        // Axis: +z across the local direction (0, 1, 0).
        EXPECT_NEAR(-1.0f, particles.m_AxisOfRotation[0][i], 1e-5f);
        // The cross product of (0, 0, 1) and (0, 1, 0) is (-1, 0, 0), so y stays 0.
        EXPECT_NEAR(0.0f, particles.m_AxisOfRotation[1][i], 1e-5f);
    }
    // Without the shape's permission the axis stays; an emitter scale of 2 gives speed 2.
    for (int axis = 0; axis < 3; ++axis)
        particles.m_AxisOfRotation[axis][0] = 7.0f;
    // Elements 0, 5 and 10 are the matrix diagonal, so this emitter scales uniformly by 2 and
    // neither turns nor moves.
    Matrix4x4f doubled = kMatrix4x4Identity;
    doubled.m_Data[0] = doubled.m_Data[5] = doubled.m_Data[10] = 2.0f;
    particles.Clear();
    // The last argument withholds the permission. The value 7 written above survives Emit's
    // clearing and resizing of the arrays, so finding it afterwards shows that the placement wrote
    // no axis.
    Emit(3, doubled, false);
    EXPECT_EQ(7.0f, particles.m_AxisOfRotation[0][0]);
    EXPECT_NEAR(2.0f, Magnitude(VelocityOf(0)), 1e-5f);
    // The emitter's scale acts on top of the shape's: x goes from -1 to -2 and then to -4, and the
    // shape's offset of 1 in y becomes 2.
    EXPECT_NEAR(-4.0f, PositionOf(0).x, 1e-5f);
    EXPECT_NEAR(2.0f, PositionOf(0).y, 1e-5f);

    // Aligned to a vertical direction (+y): both angles turn by -pi/2.
    shape.m_Rotation = Vector3f(0.0f, 0.0f, 0.0f);
    shape.m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    shape.alignToDirection = true;
    // Alignment writes into the separate x and y rotation arrays, so 3D rotation has to be on
    // before the particle is emitted.
    particles.Enable3DRotation();
    Emit(1);
    EXPECT_NEAR(-kPi / 2.0f, particles.m_Rotation[0][0], 1e-5f);
    EXPECT_NEAR(-kPi / 2.0f, particles.m_Rotation[1][0], 1e-5f);
    shape.alignToDirection = false;

    // A random position of 0.5 moves every particle exactly 0.5 from its edge point.
    shape.m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    shape.randomPositionAmount = 0.5f;
    Emit(3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(0.5f, Magnitude(PositionOf(i) - Vector3f(-1.0f + float(i), 0.0f, 0.0f)), 1e-5f);
    shape.randomPositionAmount = 0.0f;

    // A fully random direction is the unit vector of lane 0's two draws.
    shape.randomDirectionAmount = 1.0f;
    // Back to the start of the generators, so that lane 0's first two draws are the ones used for
    // the direction. The burst-spread edge has taken none from that lane before them.
    shape.ResetSeed(settings);
    Emit(1);
    LaneDraws draws(kSeed, 0);
    const float theta = 6.2831855f * draws.Next();
    const float z = 2.0f * draws.Next() - 1.0f, s = std::sqrt(1.0f - z * z);
    EXPECT_NEAR(s * std::cos(theta), VelocityOf(0).x, 1e-5f);
    EXPECT_NEAR(s * std::sin(theta), VelocityOf(0).y, 1e-5f);
    EXPECT_NEAR(z, VelocityOf(0).z, 1e-5f);
    shape.randomDirectionAmount = 0.0f;

    // Spherical direction on a box: from the centre to the particle.
    shape.type = kShapeBox;
    shape.sphericalDirectionAmount = 1.0f;
    Emit(8);
    for (size_t i = 0; i < 8; ++i)
    {
        // The box is centred on the origin here, since position, rotation and scale were put back
        // above. Both vectors have length 1, so their dot product reaches 1 only when they point
        // the same way.
        const Vector3f outward = PositionOf(i) / Magnitude(PositionOf(i));
        EXPECT_NEAR(1.0f, Dot(outward, VelocityOf(i)), 1e-4f);
    }
}

TEST_F(ShapeModuleTest, VertexPlacementWalksTheVerticesInLoopAndPingPongOrder)
{
    // Each vertex's x is its own index, so the x of a particle tells directly which vertex it was
    // put on.
    Mesh& mesh = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)}, {0, 1, 2});
    // A degenerate triangle has no area: edge placement on it warns.
    shape.type = kShapeMesh;
    shape.m_Mesh = &mesh;
    shape.m_MeshSpawn.mode = kMultiModeLoop;
    shape.Prepare(nullptr, kMatrix4x4Identity);
    ASSERT_NE(nullptr, shape.GetAcquiredMeshData());
    Emit(7);
    const float loop[7] = {0, 1, 2, 0, 1, 2, 0};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(loop[i], PositionOf(i).x) << i;
    // The counter is not wrapped at the vertex count. It stands at 7, and 7 mod 3 = 1 is the
    // vertex that the next Emit uses.
    EXPECT_EQ(7u, shape.GetNextVertex());
    Emit(1);
    EXPECT_EQ(1.0f, PositionOf(0).x);

    shape.m_MeshSpawn.mode = kMultiModePingPong;
    // Sets the vertex counter back to 0; otherwise the walk would go on from the 8 particles
    // emitted so far.
    shape.ResetSeed(settings);
    Emit(8);
    // With 3 vertices the walk repeats every 6 particles, and both end vertices come up twice in a
    // row: particle 3 takes vertex 5 - 3 = 2, and particle 6 starts over at 0.
    const float pingPong[8] = {0, 1, 2, 2, 1, 0, 0, 1};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(pingPong[i], PositionOf(i).x) << i;
    // Burst spread walks like ping-pong.
    shape.m_MeshSpawn.mode = kMultiModeBurstSpread;
    shape.ResetSeed(settings);
    Emit(4);
    // The fourth particle tells the two walks apart: ping-pong repeats vertex 2, while a loop
    // would be back at 0.
    EXPECT_EQ(2.0f, PositionOf(3).x);
    shape.EndUpdate();
    EXPECT_EQ(nullptr, shape.GetAcquiredMeshData());
}

TEST_F(ShapeModuleTest, MeshCacheSizesLookupAndSurfacePlacement)
{
    // Two triangles of a unit square: (0, 1, 2) and (0, 2, 3), area 0.5 each.
    Mesh& mesh = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)}, {0, 1, 2, 0, 2, 3});
    shape.type = kShapeMesh;
    shape.m_Mesh = &mesh;
    // The placement modes used in these tests are 0 for vertices, 1 for edges and 2 for triangles.
    shape.placementMode = 2;
    shape.Prepare(nullptr, kMatrix4x4Identity);
    ASSERT_EQ(2u, shape.GetPrimitives().size());
    EXPECT_FLOAT_EQ(1.0f, shape.GetTotalSize());
    EXPECT_EQ(3, shape.GetCornersPerPrimitive());
    ASSERT_EQ(2u, shape.GetSizeLookup().size());
    // An entry holds the area that comes before its primitive, so the first one is 0. Entry 1
    // belongs to primitive 1.
    EXPECT_EQ(0.0f, shape.GetSizeLookup()[0].cumulative);
    EXPECT_EQ(1, shape.GetSizeLookup()[1].index);
    Emit(2000);
    for (size_t i = 0; i < 2000; ++i)
    {
        const Vector3f p = PositionOf(i);
        EXPECT_TRUE(p.x >= -1e-5f && p.x <= 1.0f + 1e-5f && p.y >= -1e-5f && p.y <= 1.0f + 1e-5f && p.z == 0.0f) << i;
    }
    // Ends the use of the mesh data before the placement mode changes; the next Prepare then
    // rebuilds for the new mode.
    shape.EndUpdate();

    // Random vertex placement: vertices shared by both triangles come up twice as often.
    shape.placementMode = 0;
    shape.Prepare(nullptr, kMatrix4x4Identity);
    Emit(12000);
    size_t hits[4] = {};
    for (size_t i = 0; i < 12000; ++i)
    {
        const Vector3f p = PositionOf(i);
        // Numbers the corner by which halves of the square it lies in, matching the mesh's vertex
        // order: (0, 0) is 0, (1, 0) is 1, (1, 1) is 1 + 1 = 2 and (0, 1) is 0 + 3 = 3.
        hits[(p.x > 0.5f ? 1 : 0) + (p.y > 0.5f ? (p.x > 0.5f ? 1 : 3) : 0)] += 1;
    }
    // The two triangles name six corners, and vertices 0 and 2 are named twice: 12000 × 2 / 6 =
    // 4000 against 12000 / 6 = 2000. The margin of 300 is more than five standard deviations, and
    // the fixed seed makes the counts repeatable.
    EXPECT_NEAR(4000.0, double(hits[0]), 300.0);
    EXPECT_NEAR(2000.0, double(hits[1]), 300.0);
    EXPECT_NEAR(4000.0, double(hits[2]), 300.0);
    EXPECT_NEAR(2000.0, double(hits[3]), 300.0);

    // Edge placement at random with spread 0.5 walks only to the fractions 0 and 0.5 (and 1).
    shape.EndUpdate();
    Mesh& segment = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, {0, 1}, kPrimitiveTopologyLines);
    // The segment runs from 0 to 1 on x, so a particle's x is at once the fraction along the edge.
    shape.m_Mesh = &segment;
    shape.placementMode = 1;
    shape.m_MeshSpawn.spread = 0.5f;
    shape.Prepare(nullptr, kMatrix4x4Identity);
    Emit(200);
    for (size_t i = 0; i < 200; ++i)
    {
        const float x = PositionOf(i).x;
        EXPECT_TRUE(x == 0.0f || x == 0.5f || x == 1.0f) << x;
    }
    shape.m_MeshSpawn.spread = 0.0f;

    // A line mesh gives segments with their lengths; triangle placement stays on them.
    shape.EndUpdate();
    Mesh& lines = NewMesh({Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 3, 0)}, {0, 1, 1, 2}, kPrimitiveTopologyLines);
    shape.m_Mesh = &lines;
    shape.placementMode = 2;
    shape.Prepare(nullptr, kMatrix4x4Identity);
    ASSERT_EQ(2u, shape.GetPrimitives().size());
    EXPECT_EQ(2, shape.GetCornersPerPrimitive());
    // The sizes of a line mesh are lengths: the first segment is 2 long, the second 3.
    EXPECT_FLOAT_EQ(5.0f, shape.GetTotalSize());
    // A segment repeats its second corner as the third, so the third index of a line primitive is
    // still a valid vertex.
    EXPECT_EQ(shape.GetPrimitives()[0].b, shape.GetPrimitives()[0].c);
    Emit(400);
    for (size_t i = 0; i < 400; ++i)
    {
        const Vector3f p = PositionOf(i);
        // A particle is either on the first segment, with y = 0 and x up to 2, or on the second
        // one, which stands at x = 2.
        EXPECT_TRUE((std::fabs(p.y) < 1e-5f && p.x <= 2.0f + 1e-5f) || std::fabs(p.x - 2.0f) < 1e-5f) << i;
    }
}

TEST_F(ShapeModuleTest, BadMeshesAreReportedAndEmitNothing)
{
    // Unreadable: warned once with its name, the reference dropped.
    Mesh& locked = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2});
    locked.SetIsReadable(false);
    shape.type = kShapeMesh;
    shape.m_Mesh = &locked;
    {
        // Each part of this test captures its log in a block of its own, so its count starts from
        // zero.
        ScopedLogCapture capture;
        shape.Prepare(nullptr, kMatrix4x4Identity);
        shape.EndUpdate();
        shape.Prepare(nullptr, kMatrix4x4Identity);
        shape.EndUpdate();
        EXPECT_EQ(1u,
                  CountOf(Messages(capture),
                          "Mesh Rock requires Read/Write Enabled to be set in the importer to work on the particle system shape module"));
    }
    // The first preparation has cleared the reference, so the second one has no unreadable mesh
    // left to warn about. With nothing to sample, the particles below stay where the emission put
    // them.
    EXPECT_TRUE(shape.m_Mesh.IsNull());
    Emit(4);
    EXPECT_EQ(Vector3f(0, 0, 0), PositionOf(0));

    // Zero surface area in triangle placement warns at every preparation; no mesh at all too.
    Mesh& flat = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)}, {0, 1, 2});
    // The three vertices lie on one line, so the triangle's area is 0 although the mesh is
    // readable and its indices are valid.
    shape.m_Mesh = &flat;
    shape.placementMode = 2;
    {
        ScopedLogCapture capture;
        shape.Prepare(nullptr, kMatrix4x4Identity);
        shape.EndUpdate();
        shape.Prepare(nullptr, kMatrix4x4Identity);
        shape.EndUpdate();
        EXPECT_EQ(2u, CountOf(Messages(capture), "Particle System is trying to spawn on a mesh with zero surface area"));
    }

    // A sub-mesh of quads makes the mesh invalid, again at every preparation.
    Mesh& quads = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)}, {0, 1, 2, 3}, kPrimitiveTopologyQuads);
    shape.m_Mesh = &quads;
    // Vertex placement needs no area, so the message counted below comes from the quads alone.
    shape.placementMode = 0;
    {
        ScopedLogCapture capture;
        shape.Prepare(nullptr, kMatrix4x4Identity);
        shape.EndUpdate();
        shape.Prepare(nullptr, kMatrix4x4Identity);
        EXPECT_EQ(2u, CountOf(Messages(capture), "Mesh used in Particle System Shape Module is not valid, possibly due to missing read/write flag"));
    }
    EXPECT_TRUE(shape.GetPrimitives().empty());
    Emit(4);
    EXPECT_EQ(Vector3f(0, 0, 0), PositionOf(0));
    shape.EndUpdate();

    // An index past the vertices (data written behind the mesh's checks) makes it invalid too.
    Mesh& broken = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2});
    // The shared data is acquired just for the write and released before the module prepares. The
    // third 16-bit index now names vertex 7 in a mesh of three vertices.
    SharedMeshData* shared = broken.AcquireSharedMeshData();
    reinterpret_cast<uint16_t*>(shared->m_IndexBuffer.data())[2] = 7;
    shared->Release();
    shape.m_Mesh = &broken;
    {
        ScopedLogCapture capture;
        // This preparation stays open on purpose of no check here; TearDown ends it before the
        // mesh is destroyed.
        shape.Prepare(nullptr, kMatrix4x4Identity);
        EXPECT_EQ(1u, CountOf(Messages(capture), "Mesh used in Particle System Shape Module is not valid, possibly due to missing read/write flag"));
    }
    EXPECT_TRUE(shape.GetPrimitives().empty());
}

TEST_F(ShapeModuleTest, ADeletedMeshLeavesTheSystemsShapeEmpty)
{
    GameObject& object = NewGameObject("Emitter");
    // A real system is needed here, because the mesh tells its users about edits and deletion, and
    // the module hears of them through the system that owns it.
    ParticleSystem& system = AddComponent<ParticleSystem>(object);
    Mesh& mesh = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2});
    ShapeModule& own = system.GetModules().shape;
    own.type = kShapeMesh;
    own.m_Mesh = &mesh;
    // Builds the cached geometry and enters the system among the mesh's users, so the next checks
    // hold before any Prepare has run.
    own.AwakeFromLoad(&system, system.GetSettings());
    ASSERT_EQ(&mesh, own.GetCachedMesh());
    EXPECT_TRUE(mesh.HasObjectUsers());
    // An edit of the mesh rebuilds the cache through the system's message.
    mesh.SetVertices(std::vector<Vector3f>{Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)}.data(), 3);
    // The new triangle has legs of length 2 and so an area of 2, where the first one had 0.5. No
    // Prepare runs in between; the edit alone refreshes the size.
    EXPECT_FLOAT_EQ(2.0f, own.GetTotalSize());

    // The mesh is destroyed by hand in the next line, so it has to leave the list first or
    // TearDown would destroy it a second time.
    m_Assets.erase(std::find(m_Assets.begin(), m_Assets.end(), &mesh));
    DestroySingleObject(&mesh);
    EXPECT_EQ(nullptr, own.GetCachedMesh());
    // Preparing after the deletion must cope with the missing mesh: it acquires no data and leaves
    // no primitives.
    own.Prepare(&system, kMatrix4x4Identity);
    EXPECT_EQ(nullptr, own.GetAcquiredMeshData());
    EXPECT_TRUE(own.GetPrimitives().empty());
    own.EndUpdate();
}

TEST_F(ShapeModuleTest, ATextureTintsAndClipsTheParticlesItSamples)
{
    // 2 x 1 texels: left red with alpha 127, right green with alpha 128.
    Texture2D& texture = NewTexture(2, 1, {ColorRGBA32(255, 0, 0, 127), ColorRGBA32(0, 255, 0, 128)});
    shape.type = kShapeRectangle;
    shape.m_Texture = &texture;
    shape.m_TextureClipThreshold = 0.5f;
    // Takes a copy of the two texels. The samples further down come from this copy, not from the
    // texture itself.
    shape.Prepare(nullptr, kMatrix4x4Identity);
    ASSERT_EQ(2u, shape.GetTexturePixels().size());
    Emit(400);
    size_t left = 0, right = 0;
    for (size_t i = 0; i < 400; ++i)
    {
        const uint32_t color = particles.m_StartColor[i];
        // The rectangle spans -0.5..0.5 in x, which maps to texture coordinates 0..1. The sign of
        // x therefore tells which of the two texels was sampled.
        if (PositionOf(i).x < 0.0f)
        {
            // u below 0.5: the left texel, alpha 127 below the threshold of 128: dead.
            EXPECT_EQ(100.00001f, particles.m_AgePercent[i]) << i;
            EXPECT_EQ(0u, color >> 24);
            ++left;
        }
        else
        {
            // Alpha 128 is exactly at the threshold, 0.5 being 128 on the 0..255 scale, and a
            // particle at the threshold lives.
            EXPECT_EQ(0.0f, particles.m_AgePercent[i]) << i;
            EXPECT_EQ(ColorRGBA32(0, 255, 0, 128).GetUInt32(), color);
            ++right;
        }
    }
    // About 200 particles are expected on each side. The lower limit makes sure that both branches
    // of the loop were really checked.
    EXPECT_GT(left, 100u);
    EXPECT_GT(right, 100u);

    // Both flags off and no clipping: the colour is unchanged.
    shape.m_TextureClipThreshold = 0.0f;
    shape.m_TextureColorAffectsParticles = false;
    shape.m_TextureAlphaAffectsParticles = false;
    // No new Prepare is needed: the threshold and the two flags are read when particles are
    // placed.
    Emit(8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(0xFFFFFFFFu, particles.m_StartColor[i]);

    // A texture resized after its pixels were copied is read with the copy's size, never past it.
    ASSERT_TRUE(texture.InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1));
    // There is again no Prepare after the resize, so the module's copy still has 2 x 1 texels
    // while the texture reports 8 x 8. Indexing with the new size would run past the copy.
    Emit(64);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_TRUE(particles.m_StartColor[i] == 0xFFFFFFFFu) << i;
    shape.m_TextureColorAffectsParticles = true;
    shape.m_TextureAlphaAffectsParticles = true;
    Emit(64);
    for (size_t i = 0; i < 64; ++i)
    {
        const uint32_t color = particles.m_StartColor[i];
        // Whichever of the 64 particles is looked at, its colour must be one of the two copied
        // texels.
        EXPECT_TRUE(color == ColorRGBA32(255, 0, 0, 127).GetUInt32() || color == ColorRGBA32(0, 255, 0, 128).GetUInt32()) << i;
    }

    // A mesh without the texture-coordinate set samples texel (0, 0) for every particle.
    Mesh& mesh = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2});
    shape.type = kShapeMesh;
    shape.m_Mesh = &mesh;
    shape.m_TextureUVChannel = 2;
    shape.Prepare(nullptr, kMatrix4x4Identity);
    Emit(16);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(ColorRGBA32(255, 0, 0, 127).GetUInt32(), particles.m_StartColor[i]) << i;
    shape.EndUpdate();

    // An unreadable texture is reported once when it becomes the texture.
    Texture2D& locked = NewTexture(1, 1, {ColorRGBA32(1, 2, 3, 4)});
    locked.SetIsReadable(false);
    shape.m_Texture = &locked;
    ScopedLogCapture capture;
    shape.Prepare(nullptr, kMatrix4x4Identity);
    // The second preparation meets the same texture and stays silent, so the count is 1 and not 2.
    shape.Prepare(nullptr, kMatrix4x4Identity);
    EXPECT_EQ(1u, CountOf(Messages(capture), "Ensure Read/Write is enabled on the Particle System's Texture."));
}

TEST_F(ShapeModuleTest, MeshColoursTintAndAZeroAlphaKillsAndTheMaterialIndexIsClamped)
{
    Mesh& mesh = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2});
    const ColorRGBA32 colors[3] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 0), ColorRGBA32(0, 0, 255, 255)};
    mesh.SetColors32(colors, 3);
    shape.type = kShapeMesh;
    shape.m_Mesh = &mesh;
    // Loop mode puts particle i on vertex i, so colours and ages can be checked vertex by vertex.
    shape.m_MeshSpawn.mode = kMultiModeLoop;
    shape.m_UseMeshMaterialIndex = true;
    shape.m_MeshMaterialIndex = 5;
    shape.Prepare(nullptr, kMatrix4x4Identity);
    // Prepare writes the limited value back into the field itself: 5 becomes 0, the last valid
    // index of a mesh with one sub-mesh.
    EXPECT_EQ(0, shape.m_MeshMaterialIndex); // one sub-mesh
    Emit(3);
    EXPECT_EQ(colors[0].GetUInt32(), particles.m_StartColor[0]);
    EXPECT_EQ(0.0f, particles.m_AgePercent[0]);
    EXPECT_EQ(100.00001f, particles.m_AgePercent[1]); // alpha 0 dies at once
    EXPECT_EQ(colors[2].GetUInt32(), particles.m_StartColor[2]);
    shape.EndUpdate();

    // Without mesh colours the particles keep theirs.
    shape.m_UseMeshColors = false;
    shape.Prepare(nullptr, kMatrix4x4Identity);
    Emit(3);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(0xFFFFFFFFu, particles.m_StartColor[i]);
        EXPECT_EQ(0.0f, particles.m_AgePercent[i]);
    }
}

TEST_F(ShapeModuleTest, AMeshRenderersMaterialsTintItsParticles)
{
    GameObject& object = NewGameObject("Statue");
    MeshRenderer& renderer = AddComponent<MeshRenderer>(object);
    Mesh& mesh = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2});
    renderer.SetSharedMesh(mesh.GetInstanceID());
    Material* tint = Material::NewMaterialObject(kAwakeFromLoadCreatedOrInstantiated);
    m_Assets.push_back(tint);
    tint->SetColor(FastPropertyName("_TintColor"), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(tint->GetInstanceID(), 0);
    // The tint's green of 0.5 is 127.5 on the 0..255 scale and rounds up to 128.
    const uint32_t orange = ColorRGBA32(255, 128, 0, 255).GetUInt32();

    shape.type = kShapeMeshRenderer;
    shape.m_MeshRenderer = &renderer;
    shape.Prepare(nullptr, kMatrix4x4Identity);
    // One colour is kept per sub-mesh, taken from the material in the slot of the same number.
    ASSERT_EQ(1u, shape.GetSubMeshColors().size());
    EXPECT_EQ(orange, shape.GetSubMeshColors()[0].GetUInt32());
    Emit(4);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(orange, particles.m_StartColor[i]) << i;
    // Vertices walked by index take no material tint.
    shape.m_MeshSpawn.mode = kMultiModeLoop;
    Emit(4);
    EXPECT_EQ(0xFFFFFFFFu, particles.m_StartColor[0]);
    shape.EndUpdate();
    // A missing material slot tints white.
    renderer.SetMaterialCount(0);
    // Loop mode takes no material tint, so staying in it would give white whether or not the
    // missing slot is handled. Random placement is what exercises it.
    shape.m_MeshSpawn.mode = kMultiModeRandom;
    shape.Prepare(nullptr, kMatrix4x4Identity);
    Emit(4);
    EXPECT_EQ(0xFFFFFFFFu, particles.m_StartColor[0]);
}

TEST_F(ShapeModuleTest, ASkinnedRecordsParticlesFollowItsSkinnedVertices)
{
    GameObject& root = NewGameObject("Body");
    GameObject& boneObject = NewGameObject("Bone");
    Transform& bone = TransformOf(boneObject);
    // The bind pose set below is the identity, so the bone's position is added straight to each
    // vertex: (1, 0, 0) ends up at (6, 0, 0).
    bone.SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Mesh& mesh = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2});
    // Every vertex follows bone 0 with full weight, so the whole triangle moves rigidly with the
    // one bone.
    const BoneWeights4 weights[3] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
    mesh.SetBoneWeightsRaw(weights, 3);
    SharedMeshData* shared = mesh.AcquireSharedMeshData();
    shared->m_BindPose.push_back(kMatrix4x4Identity);
    shared->Release();
    SkinnedMeshRenderer record;
    record.m_GameObject = &root;
    record.m_Mesh = &mesh;
    record.m_Bones.push_back(PPtr<Transform>(&bone));

    shape.type = kShapeSkinnedMeshRenderer;
    // The module works with the test's local record from here on, so the pointer has to be taken
    // back before the test returns.
    shape.SetSkinnedMeshRendererRecord(&record);
    shape.m_MeshSpawn.mode = kMultiModeLoop;
    shape.Prepare(nullptr, kMatrix4x4Identity);
    Emit(3);
    const Vector3f first[3] = {Vector3f(5, 0, 0), Vector3f(6, 0, 0), Vector3f(5, 1, 0)};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(0.0f, Magnitude(first[i] - PositionOf(i)), 1e-5f) << i;
    shape.EndUpdate();

    // The bone moves: the next update's particles start on the moved vertices (in the system's
    // local space, here the world moved by -1 on z).
    bone.SetPosition(Vector3f(0.0f, 3.0f, 0.0f));
    Matrix4x4f worldToLocal = kMatrix4x4Identity;
    // Element 14 is the z translation of the matrix.
    worldToLocal.m_Data[14] = -1.0f;
    shape.Prepare(nullptr, worldToLocal);
    // Starts the loop at vertex 0 again, so that particle i belongs to moved[i].
    shape.ResetSeed(settings);
    Emit(3);
    const Vector3f moved[3] = {Vector3f(0, 3, -1), Vector3f(1, 3, -1), Vector3f(0, 4, -1)};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(0.0f, Magnitude(moved[i] - PositionOf(i)), 1e-5f) << i;
    shape.EndUpdate();
    // TearDown still uses the module after the local record is gone, so the module must not keep
    // pointing at it.
    shape.SetSkinnedMeshRendererRecord(nullptr);
}

TEST_F(ShapeModuleTest, ARecordBoundToAnAnimatedSkeletonEmitsFromThePosesSkinnedVertices)
{
    PoseAnimation animation;
    // The animation module is a global setting that points at a local object. It is set back to
    // null at the end, before the object goes out of scope.
    SetIAnimation(&animation);
    GameObject& body = NewGameObject("Body");
    AddComponent<ShapeTestAnimator>(body);
    Mesh& mesh = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2});
    // Weights come first in each row, then bone indices. Vertex 0 follows bone 0, vertex 1 follows
    // both bones by half each, and vertex 2 follows bone 1.
    const BoneWeights4 weights[3] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}};
    mesh.SetBoneWeightsRaw(weights, 3);
    const uint32_t hashes[2] = {22, 25}; // skeleton nodes 2 and 5
    mesh.SetBoneNameHashes(hashes, 2);
    SharedMeshData* shared = mesh.AcquireSharedMeshData();
    shared->m_BindPose.push_back(kMatrix4x4Identity);
    shared->m_BindPose.push_back(kMatrix4x4Identity);
    shared->Release();
    SkinnedMeshRenderer record;
    record.m_GameObject = &body;
    // The record gets no bone transforms, unlike in the test above: its pose must come from the
    // animation module, by way of the bone hashes.
    record.m_Mesh = &mesh;

    shape.type = kShapeSkinnedMeshRenderer;
    shape.SetSkinnedMeshRendererRecord(&record);
    shape.m_MeshSpawn.mode = kMultiModeLoop;
    // Two frames of the pose: the vertices follow bone 0 (node 2), half of each bone, and bone 1.
    for (float offset : {0.0f, 10.0f})
    {
        SCOPED_TRACE(offset);
        PoseAnimation::s_Offset = offset;
        // The first pass leaves the counter past the last vertex; the reset makes particle i sit
        // on vertex i in both frames.
        shape.ResetSeed(settings);
        shape.Prepare(nullptr, kMatrix4x4Identity);
        // Preparing is what binds the record to the animator; nothing in the test binds it by
        // hand.
        EXPECT_TRUE(record.IsBoundToAnimator());
        Emit(3);
        EXPECT_NEAR(2.0f + offset, PositionOf(0).x, 1e-5f);
        // Starts at x = 1 and adds half of each bone's shift: 1 + 1 + 2.5 = 4.5 in the first frame
        // and 1 + 6 + 7.5 = 14.5 in the second.
        EXPECT_NEAR(1.0f + 0.5f * (2.0f + offset) + 0.5f * (5.0f + offset), PositionOf(1).x, 1e-5f);
        EXPECT_NEAR(5.0f + offset, PositionOf(2).x, 1e-5f);
        EXPECT_NEAR(1.0f, PositionOf(2).y, 1e-5f);
        shape.EndUpdate();
    }
    shape.SetSkinnedMeshRendererRecord(nullptr);
    // The binding is undone while the animation module is still installed and the record still
    // exists.
    record.UnbindAnimator();
    SetIAnimation(nullptr);
}

TEST_F(ShapeModuleTest, SpritesEmitFromTheirRenderMeshWithZeroBounds)
{
    Texture2D& texture = NewTexture(4, 4, std::vector<ColorRGBA32>(16, ColorRGBA32(255, 255, 255, 255)));
    Sprite* sprite = Sprite::NewSprite(kAwakeFromLoadCreatedOrInstantiated);
    m_Assets.push_back(sprite);
    const Rectf rect(0, 0, 4, 4);
    sprite->m_Rect = rect;
    sprite->m_Pivot = Vector2f(0.5f, 0.5f);
    // Four pixels at two per unit make a sprite 2 units wide, and the middle pivot centres it on
    // the origin, which gives the limits of ±1 checked below.
    sprite->m_PixelsToUnits = 2.0f;
    sprite->GetRenderData().texture = &texture;
    sprite->GetRenderData().textureRect = rect;
    // The render data is filled by hand, so the full-rectangle mesh has to be generated
    // explicitly. Its two triangles are the primitives counted below.
    sprite->GetRenderData().GenerateFullRectMesh(rect, Vector2f(0, 0), 2.0f);

    shape.type = kShapeSprite;
    shape.m_Sprite = sprite;
    shape.placementMode = 2;
    shape.Prepare(nullptr, kMatrix4x4Identity);
    ASSERT_EQ(2u, shape.GetPrimitives().size());
    EXPECT_FLOAT_EQ(4.0f, shape.GetTotalSize()); // 2 x 2 units
    Emit(1000);
    for (size_t i = 0; i < 1000; ++i)
    {
        const Vector3f p = PositionOf(i);
        EXPECT_TRUE(std::fabs(p.x) <= 1.0f + 1e-5f && std::fabs(p.y) <= 1.0f + 1e-5f && p.z == 0.0f) << i;
    }
    MinMaxAABB bounds;
    float nearDistance = 0.0f, farDistance = 0.0f;
    shape.CalculateBounds(bounds, Vector3f(1, 1, 1), nearDistance, farDistance);
    EXPECT_EQ(Vector3f(0, 0, 0), bounds.GetMin());
    EXPECT_EQ(Vector3f(0, 0, 0), bounds.GetMax());
}

TEST(ShapeTextureSampler, NearestBilinearAndClipRules)
{
    const ColorRGBA32 row[4] = {ColorRGBA32(0, 0, 0, 255), ColorRGBA32(100, 0, 0, 255), ColorRGBA32(200, 0, 0, 255), ColorRGBA32(250, 0, 0, 255)};
    ShapeTextureSampler sampler;
    // The sampler reads the caller's array through a pointer, so the array must outlive it. Used
    // like this it needs neither a module nor a texture.
    sampler.pixels = row;
    sampler.width = 4;
    sampler.height = 1;
    const float u[4] = {1.0f, 0.0f, 0.375f, 0.3f};
    const float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ColorRGBA32 out[4];
    sampler.Sample4(u, v, out);
    EXPECT_EQ(250, out[0].r); // u limited to 0.9999: column 3
    EXPECT_EQ(0, out[1].r);
    // Nearest sampling cuts the column off: 0.375 × 4 = 1.5 gives column 1.
    EXPECT_EQ(100, out[2].r);
    sampler.bilinear = true;
    sampler.Sample4(u, v, out);
    // u 0.375: fx = 1.0, weight 0, texel 1; u 0.3: fx = 0.7, weight trunc(0.7 × 255) = 178.
    EXPECT_EQ(100, out[2].r);
    // The weight moves from texel 0, with red 0, towards texel 1, with red 100: 178 × 100 = 17800,
    // and shifted right by 8 that is 69.
    EXPECT_EQ(uint8_t((178 * 100) >> 8), out[3].r);
    // Threshold 1.0 (256) kills whatever is sampled.
    sampler.bilinear = false;
    // An 8-bit alpha ends at 255, so 256 lies above even the fully opaque texels of this row.
    sampler.clipThreshold = 256;
    sampler.Sample4(u, v, out);
    for (const ColorRGBA32& c : out)
        EXPECT_EQ(0, c.a);
}

// The stored module as older versions wrote it.
struct OldShapeModule
{
    // The same type name as the real module, so that the stored form reads as one of its own.
    static constexpr const char* kSerializedTypeName = "ShapeModule";
    // These defaults count for little: the table below gives all seven fields in each row.
    int32_t version = 4;
    int32_t type = 7;
    float radius = 0.00001f;
    float arc = 400.0f;
    float meshScale = 2.5f;
    bool writeBoxY = true;
    bool randomDirection = true;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is stamped on the data first; the loader chooses its upgrades by it.
        transfer.SetVersion(version);
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(type, "type");
        float randomAmount = 0.25f;
        transfer.Transfer(randomAmount, "randomDirectionAmount");
        transfer.Transfer(meshScale, "m_MeshScale");
        // There is no third box size in this form, and boxY can be left out, so the loader has to
        // keep its own value for whatever is missing.
        float boxX = 3.0f, boxY = 4.0f;
        transfer.Transfer(boxX, "boxX");
        if (writeBoxY)
            transfer.Transfer(boxY, "boxY");
        // Up to version 3 radius and arc are plain floats under the same names that later hold a
        // structure with mode, spread and speed.
        if (version <= 3)
        {
            transfer.Transfer(radius, "radius");
            transfer.Transfer(arc, "arc");
        }
        else
        {
            MultiModeParameter storedRadius(kMemTempAlloc, kMultiModeRadius), storedArc(kMemTempAlloc, kMultiModeArc);
            // From version 4 on this fixed 90 is what gets stored, and the row's own radius and
            // arc are ignored. The version 5 sphere row therefore shows an upgrade that puts the
            // arc back to 360, while the cone row keeps the 90.
            storedArc.value = 90.0f;
            transfer.Transfer(storedRadius, "radius");
            transfer.Transfer(storedArc, "arc");
        }
        // Written for every version, but it matters only to old ones: the version 2 row turns it
        // into an amount of 1, and the version 6 row ignores it and keeps the stored 0.25.
        transfer.Transfer(randomDirection, "randomDirection");
    }
};

TEST(ShapeModuleStoredForm, OldVersionsLoadWithTheirUpgrades)
{
    struct Case
    {
        const char* name;
        // The rows fill this in field order: version, type, radius, arc, mesh scale, whether boxY
        // is written, and the random direction flag.
        OldShapeModule stored;
        std::function<void(const ShapeModule&)> check;
    } cases[] = {
        {"version 3 radius and arc as floats",
         {3, 0, 0.00001f, 400.0f, 1.0f, true, false},
         [](const ShapeModule& m) {
             // Both values are upgraded to the new structure and limited on the way: the radius of
             // 0.00001 is raised to 0.0001 and the arc of 400 is cut to 360.
             EXPECT_FLOAT_EQ(0.0001f, m.radius.value);
             EXPECT_EQ(kMultiModeRandom, m.radius.mode);
             EXPECT_EQ(360.0f, m.arc.value);
         }},
        {"version 4 shell type",
         {4, 7, 1.0f, 360.0f, 1.0f, true, false},
         [](const ShapeModule& m) {
             // The old type 7 no longer exists as a shape of its own: it becomes a cone that emits
             // from its surface, which is what a thickness of 0 means.
             EXPECT_EQ(kShapeCone, m.type);
             EXPECT_EQ(0.0f, m.radiusThickness);
             EXPECT_EQ(90.0f, m.arc.value); // a cone keeps its arc
         }},
        {"version 4 mesh scale",
         {4, 6, 1.0f, 360.0f, 2.5f, true, false},
         [](const ShapeModule& m) { EXPECT_EQ(Vector3f(2.5f, 2.5f, 2.5f), m.m_Scale); }},
        {"version 4 box without boxY",
         {4, 5, 1.0f, 360.0f, 1.0f, false, false},
         [](const ShapeModule& m) { EXPECT_EQ(Vector3f(3.0f, 1.0f, 1.0f), m.m_Scale); }},
        {"version 5 sphere arc", {5, 0, 1.0f, 360.0f, 1.0f, true, false}, [](const ShapeModule& m) { EXPECT_EQ(360.0f, m.arc.value); }},
        {"version 2 random direction",
         {2, 4, 1.0f, 360.0f, 1.0f, true, true},
         [](const ShapeModule& m) { EXPECT_EQ(1.0f, m.randomDirectionAmount); }},
        {"version 6 keeps its amount",
         {6, 4, 1.0f, 360.0f, 1.0f, true, true},
         [](const ShapeModule& m) { EXPECT_EQ(0.25f, m.randomDirectionAmount); }},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const StoredForm form = Store(c.stored);
        // A new module for each row, so a field missing from the stored data shows the default and
        // not a value from the row before. That is where the y scale of 1 in the box row comes
        // from.
        ShapeModule module(kMemParticles);
        // The tolerant reader matches fields by name, which lets it deal with a float where a
        // structure is expected and with fields that are absent.
        ReadTolerantly(form, module);
        c.check(module);
    }
}

TEST(ShapeModuleStoredForm, ClampsApplyInEveryKindAndTheBinaryFormRoundTrips)
{
    ShapeModule source(kMemParticles);
    source.type = 25;
    source.placementMode = -1;
    source.m_TextureUVChannel = 9;
    source.arc.mode = 5;
    source.donutRadius = 0.0f;
    source.m_MeshSpawn.spread = 0.5f;
    source.m_MeshSpawn.mode = 2;
    // The transfer limits the fields of the source object itself, so the bytes and the object
    // agree afterwards.
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "Base"); });
    // The writer clamps too.
    EXPECT_EQ(20, source.type);
    EXPECT_EQ(0, source.placementMode);
    EXPECT_EQ(7, source.m_TextureUVChannel);
    EXPECT_EQ(3, source.arc.mode);
    EXPECT_FLOAT_EQ(0.0001f, source.donutRadius);

    ShapeModule read(kMemParticles);
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "Base"); });
    EXPECT_EQ(20, read.type);
    // Mode 2 and a spread of 0.5 are within their ranges, so they must come back unchanged, in
    // contrast to the limited values around them.
    EXPECT_EQ(kMultiModePingPong, read.m_MeshSpawn.mode);
    EXPECT_EQ(0.5f, read.m_MeshSpawn.spread);
    EXPECT_EQ(3, read.arc.mode);

    // The mesh spawn node has no value: mode, spread, then the curve.
    TypeTree tree;
    Generate(tree, source);
    // Walks the top level of the type tree to the mesh spawn node and joins its field names in
    // stored order, so that one comparison covers both which fields exist and how they are
    // ordered.
    std::string names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        if (std::string(child.Name()) == "m_MeshSpawn")
            for (TypeTreeIterator field = child.Children(); !field.IsNull(); field = field.Next())
                names += std::string(field.Name()) + " ";
    EXPECT_EQ("mode spread speed ", names);

    // A reset keeps the object references.
    read.m_Mesh.SetInstanceID(42);
    // The number 42 is compared purely as an ID, so no such object has to exist. The type, which
    // was 20 after the read, returns to the default cone.
    read.ResetToDefaults();
    EXPECT_EQ(42, read.m_Mesh.GetInstanceID());
    EXPECT_EQ(kShapeCone, read.type);
}

TEST_F(ShapeModuleTest, BoundsHoldEveryEmittedPositionAndFollowTheDirectionRanges)
{
    // The default cone with near and far 5: z up to 5, x up to 1 + 5 sin 25°.
    MinMaxAABB bounds;
    // Both distances are passed by reference and the call may change them, as the sphere case
    // below shows. They are therefore set again before a call that depends on them.
    float nearDistance = 5.0f, farDistance = 5.0f;
    shape.CalculateBounds(bounds, Vector3f(1, 1, 1), nearDistance, farDistance);
    EXPECT_NEAR(5.0f, bounds.GetMax().z, 1e-4f);
    // The rim at radius 1 plus the sideways part of a travel of 5 at 25°: 1 + 2.113 = 3.113.
    EXPECT_NEAR(1.0f + 5.0f * 0.42261826f, bounds.GetMax().x, 1e-4f);

    // A box scaled (2, 1, 1) and turned 90° about z spans 1 in x and 2 in y before widening.
    shape.type = kShapeBox;
    shape.m_Scale = Vector3f(2.0f, 1.0f, 1.0f);
    shape.m_Rotation = Vector3f(0.0f, 0.0f, 90.0f);
    nearDistance = farDistance = 0.0f;
    shape.CalculateBounds(bounds, Vector3f(1, 1, 1), nearDistance, farDistance);
    // The quarter turn swaps the axes, so the length of 2 along the box's x shows up in y.
    EXPECT_NEAR(1.0f, bounds.GetMax().x - bounds.GetMin().x, 1e-4f);
    EXPECT_NEAR(2.0f, bounds.GetMax().y - bounds.GetMin().y, 1e-4f);

    // A rectangle, near -2 and far 4: z from -2 to 4; a random direction makes near positive.
    shape.type = kShapeRectangle;
    shape.m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    shape.m_Rotation = Vector3f(0.0f, 0.0f, 0.0f);
    nearDistance = -2.0f, farDistance = 4.0f;
    shape.CalculateBounds(bounds, Vector3f(1, 1, 1), nearDistance, farDistance);
    EXPECT_FLOAT_EQ(-2.0f, bounds.GetMin().z);
    EXPECT_FLOAT_EQ(4.0f, bounds.GetMax().z);
    shape.type = kShapeSphere;
    shape.randomDirectionAmount = 0.1f;
    nearDistance = -3.0f;
    shape.CalculateBounds(bounds, Vector3f(1, 1, 1), nearDistance, farDistance);
    // With a random direction a particle may travel any way, so the near distance of -3 comes back
    // as its size, 3.
    EXPECT_EQ(3.0f, nearDistance);
    shape.randomDirectionAmount = 0.0f;

    // A cone volume's rays near the axis run the whole length up it, past length × cos(angle).
    shape.ResetToDefaults();
    shape.type = kShapeConeVolume;
    Emit(4000);
    // Without any travel the box has to cover the starting positions on its own.
    nearDistance = farDistance = 0.0f;
    shape.CalculateBounds(bounds, Vector3f(1, 1, 1), nearDistance, farDistance);
    float highest = 0.0f;
    for (size_t i = 0; i < 4000; ++i)
        highest = std::max(highest, PositionOf(i).z);
    // The length times the cosine is about 4.53. At least one of the 4000 particles must start
    // above it, which shows that a box cut off at that height would be too small.
    EXPECT_GT(highest, 5.0f * std::cos(25.0f * 0.017453292f));
    EXPECT_LE(highest, bounds.GetMax().z);

    // Every shape's box (no travel) holds its emitted positions, through a rotated scaled shape.
    for (int32_t type : {0, 2, 4, 5, 8, 10, 12, 15, 16, 17, 18})
    {
        shape.ResetToDefaults();
        shape.type = type;
        shape.m_Rotation = Vector3f(30.0f, 10.0f, 45.0f);
        shape.m_Scale = Vector3f(1.5f, 0.5f, 2.0f);
        shape.m_Position = Vector3f(1.0f, -2.0f, 0.5f);
        Emit(2000);
        // Set again in every round, because the previous call may have changed them.
        nearDistance = farDistance = 0.0f;
        shape.CalculateBounds(bounds, Vector3f(1, 1, 1), nearDistance, farDistance);
        for (size_t i = 0; i < 2000; ++i)
        {
            const Vector3f p = PositionOf(i);
            for (int axis = 0; axis < 3; ++axis)
            {
                // Picks the axis by indexing from x, which relies on the three components lying
                // one after another in memory.
                EXPECT_GE((&p.x)[axis], (&bounds.GetMin().x)[axis] - 1e-4f) << type;
                EXPECT_LE((&p.x)[axis], (&bounds.GetMax().x)[axis] + 1e-4f) << type;
            }
        }
    }
}
}

namespace
{
// Runs whole particle systems and not a lone module. The world's playing flag is global, so its
// old value is kept and put back in TearDown. The player managers are a member, so they exist
// before SetUp and last until after TearDown.
class ShapeSubEmitterTest : public SceneGraphTest
{
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        SceneGraphTest::TearDown();
        for (Object* asset : m_Assets)
            DestroySingleObject(asset);
    }
    ScopedTestPlayerManagers m_Managers;
    std::vector<Object*> m_Assets;
    bool m_WasPlaying = false;
};
}

// A death sub-emitter with a mesh shape: the child's shape is prepared for the parent's update
// (its mesh data acquired), places the sub-emitted burst on the mesh's vertices in loop order
// around where the parent particle died, and releases the mesh data afterwards.
TEST_F(ShapeSubEmitterTest, ASubEmittersShapeIsPreparedAndPlacesTheSubEmittedParticles)
{
    Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    mesh->SetName("Star");
    m_Assets.push_back(mesh);
    // The vertices lie on three different axes at different distances, so a particle on the wrong
    // vertex, or in the wrong order, cannot pass.
    const Vector3f vertices[3] = {Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 3)};
    mesh->SetVertices(vertices, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTopologyTriangles, true, 0));

    ParticleSystem& child = AddComponent<ParticleSystem>(NewGameObject("Child"));
    child.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
    child.GetModules().emission.m_Data.m_BurstCount = 1;
    // A single burst of 3 with no continuous rate gives exactly one particle per vertex, so the
    // loop covers the triangle once.
    child.GetModules().emission.m_Data.m_Bursts[0].m_CountCurve.Reset(kMinMaxConstant, 3.0f);
    // Without speed the particles stay where the shape put them, and their positions can still be
    // checked after the remaining frames.
    child.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, 0.0f);
    ShapeModule& shape = child.GetModules().shape;
    shape.SetEnabled(true);
    shape.type = kShapeMesh;
    shape.placementMode = 0;
    shape.m_MeshSpawn.mode = kMultiModeLoop;
    shape.m_Mesh = mesh;
    shape.randomPositionAmount = 0.0f;
    child.Play(true);

    ParticleSystem& parent = AddComponent<ParticleSystem>(NewGameObject("Parent"));
    parent.GetSettings().m_MoveWithTransform = 1;
    parent.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
    // With steps of 0.05 a lifetime of 0.1 ends within the four frames below, and that death sets
    // off the sub-emitter.
    parent.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, 0.1f);
    parent.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, 0.0f);
    // Without a shape and without speed the parent's particle starts and dies at the transform's
    // position, (0, 4, 0).
    parent.GetModules().shape.SetEnabled(false);
    SubEmitterData death;
    death.emitter = PPtr<ParticleSystem>(&child);
    death.type = SubEmitterData::kDeath;
    death.emitProbability = 1.0f;
    parent.GetModules().sub.SetEnabled(true);
    parent.GetModules().sub.m_SubEmitters = {death};
    TransformOf(*parent.GetGameObject()).SetPosition(Vector3f(0.0f, 4.0f, 0.0f));
    // The emitter's matrices have to follow the new position before the particle is emitted, or it
    // would start at the old place.
    UpdateEmitterMatrices(parent);
    EmitFromScript(parent, 1);

    bool prepared = false;
    for (int frame = 0; frame < 4; ++frame)
    {
        ParticleSystemUpdateData data = MakeUpdateData(parent, 0.05f, 0);
        BuildSubEmitterTargets(data);
        // Looked at between building the targets and running the update, while the child's mesh
        // data should be held. The result is gathered over the frames, since one frame with data
        // is enough.
        prepared = prepared || shape.GetAcquiredMeshData() != nullptr;
        UpdateBody(data, 0);
        // The test runs the update steps by hand, so it also ends the child's use of the mesh data
        // by hand in each frame.
        shape.EndUpdate();
    }
    EXPECT_TRUE(prepared);
    EXPECT_EQ(nullptr, shape.GetAcquiredMeshData());
    ASSERT_EQ(0u, parent.GetParticleCount());
    ASSERT_EQ(3u, child.GetParticleCount());
    const ParticleSystemParticles& p = child.GetParticles();
    for (size_t i = 0; i < 3; ++i)
    {
        const Vector3f at(p.m_Position[0][i], p.m_Position[1][i], p.m_Position[2][i]);
        // Particle i has to sit on vertex i moved by the place of death: the first one belongs at
        // (1, 4, 0).
        EXPECT_LT(Magnitude(vertices[i] + Vector3f(0.0f, 4.0f, 0.0f) - at), 1e-4f) << i << ": " << at.x << " " << at.y << " " << at.z;
    }
}
