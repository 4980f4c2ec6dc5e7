/*
 * Exercises the halo manager at three levels: its list of entries, the culling and vertex building
 * on plain data, and the draws a logging device sees. The culling and vertex tests pass an
 * identity view matrix, so world z is view z and a halo lies in front when z is negative. The two
 * drawing tests render through a real camera with a settings object of their own placed in the
 * manager table. They also start the job system if nobody has, and undo those process-wide changes
 * at the end, since later tests share them.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Camera/Lighting/HaloManager.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class HaloManagerTest : public testing::Test, protected CameraTestObjects
{
protected:
    void SetUp() override { Begin(); }
    void TearDown() override
    {
        // Entries hold plain Transform pointers, so the manager and its entries go first, before
        // End() runs.
        m_Manager.reset();
        End();
    }
    // A halo of the given size on a new game object at the position, on layer 0.
    int32_t AddHaloAt(const Vector3f& position, float size, uint32_t layerMask = 1, ColorRGBA32 color = ColorRGBA32(200, 100, 40, 255))
    {
        // The entry goes straight into the fixture's manager instead of through Light::SetupHalo,
        // so colour and size are passed as given, with no halo strength applied.
        GameObject& gameObject = NewGameObject("Halo");
        Light& light = AddComponent<Light>(gameObject);
        TransformOf(gameObject).SetPosition(position);
        const int32_t handle = Manager().AddHalo();
        Manager().UpdateHalo(handle, TransformOf(gameObject), color, layerMask, light, size);
        return handle;
    }
    HaloManager& Manager()
    {
        // Made on first use, so a test that resets m_Manager gets an empty manager, with handles
        // starting at 1 again, from its next call.
        if (!m_Manager)
            m_Manager = std::make_unique<HaloManager>();
        return *m_Manager;
    }
    std::vector<int32_t> Handles()
    {
        std::vector<int32_t> handles;
        for (const HaloEntry& entry : Manager().GetEntries())
            handles.push_back(entry.handle);
        return handles;
    }
    std::unique_ptr<HaloManager> m_Manager;
};

TEST_F(HaloManagerTest, HandlesFollowTheLastEntryAndDeletingKeepsTheOrder)
{
    EXPECT_FALSE(Manager().HasHalos());
    EXPECT_EQ(1, Manager().AddHalo());
    EXPECT_EQ(2, Manager().AddHalo());
    EXPECT_EQ(3, Manager().AddHalo());
    EXPECT_TRUE(Manager().HasHalos());
    // A new handle is the last entry's plus one. With 3 gone the last is 2, so the next AddHalo()
    // returns 3 again.
    Manager().DeleteHalo(3);
    EXPECT_EQ(3, Manager().AddHalo());
    // Deleting from the middle leaves a gap: the others keep their handles and their order.
    Manager().DeleteHalo(2);
    EXPECT_EQ((std::vector<int32_t>{1, 3}), Handles());
    // An unknown handle changes nothing.
    Manager().DeleteHalo(9);
    EXPECT_EQ((std::vector<int32_t>{1, 3}), Handles());
    // This entry was added again after the deletion and has had no UpdateHalo(), so it still shows
    // the defaults of HaloEntry.
    const HaloEntry& fresh = Manager().GetEntries()[1];
    EXPECT_EQ(nullptr, fresh.transform);
    EXPECT_EQ(1.0f, fresh.size);
    EXPECT_EQ(1u, fresh.layerMask);
    EXPECT_EQ(255, fresh.color.a);
    EXPECT_EQ(0, fresh.color.r);
}

TEST_F(HaloManagerTest, SixtyFiveVisibleHalosMakeTwoBatchesOf1365Vertices)
{
    // x carries the index, which lets the last check tell which halo landed in the second batch.
    for (int i = 0; i < 65; ++i)
        AddHaloAt(Vector3f(float(i), 0.0f, -10.0f), 1.0f);
    dynamic_array<HaloBatch> batches(kMemTempAlloc);
    const uint32_t visible = Manager().CollectVisible(kMatrix4x4Identity, ~0u, Vector3f(0, 0, 0), false, batches);
    EXPECT_EQ(65u, visible);
    ASSERT_EQ(2u, batches.size());
    EXPECT_EQ(64u, batches[0].count);
    EXPECT_EQ(1u, batches[1].count);
    EXPECT_EQ(1365u, visible * HaloBatch::kVerticesPerHalo);
    // The first batch takes indexes 0 to 63, so the second starts with index 64: insertion order
    // survives the split.
    EXPECT_EQ(64.0f, batches[1].halos[0].worldPosition.x);
}

TEST_F(HaloManagerTest, CullsHalosNearerThanTheirSizeOrOffTheCameraLayers)
{
    // The halos below have size 2, so the limit lies at z = -2: -3.0 is 1.5 sizes away and
    // visible, -1.8 is 0.9 sizes away and culled.
    struct Case
    {
        const char* name;
        float z;
        uint32_t layerMask;
        uint32_t cullingMask;
        bool visible;
    };
    const Case cases[] = {
        {"at -1.5 sizes", -3.0f, 1, ~0u, true},
        {"at exactly -1 size", -2.0f, 1, ~0u, true},
        {"at -0.9 sizes", -1.8f, 1, ~0u, false},
        {"behind the camera", 5.0f, 1, ~0u, false},
        {"layer outside the culling mask", -10.0f, 1u << 4, ~(1u << 4), false},
        {"layer inside the culling mask", -10.0f, 1u << 4, 1u << 4, true},
    };
    for (const Case& c : cases)
    {
        // A fresh manager per case keeps the halos of earlier cases out of the count.
        m_Manager.reset();
        AddHaloAt(Vector3f(0.0f, 0.0f, c.z), 2.0f, c.layerMask);
        dynamic_array<HaloBatch> batches(kMemTempAlloc);
        EXPECT_EQ(c.visible ? 1u : 0u, Manager().CollectVisible(kMatrix4x4Identity, c.cullingMask, Vector3f(0, 0, 0), false, batches)) << c.name;
    }
}

TEST_F(HaloManagerTest, BuildsAFanFadingHalosNearerThanTwiceTheirSize)
{
    AddHaloAt(Vector3f(1.0f, 2.0f, -3.0f), 2.0f); // view z -1.5 sizes
    AddHaloAt(Vector3f(0.0f, 0.0f, -8.0f), 2.0f); // -4 sizes: not faded
    dynamic_array<HaloBatch> batches(kMemTempAlloc);
    ASSERT_EQ(2u, Manager().CollectVisible(kMatrix4x4Identity, ~0u, Vector3f(0, 0, 0), false, batches));
    std::vector<HaloVertex> vertices(2 * HaloBatch::kVerticesPerHalo);
    // Both halos share one batch, so the second one's vertices start at index 21.
    BuildHaloVertices(batches[0], false, vertices.data());

    // e = floor(1.5 * 255 - 255 + 0.5) + 1 = 129: each byte times 129 / 256.
    const HaloVertex& centre = vertices[0];
    // The products are cut, not rounded: 200 * 129 / 256 = 100.8 gives 100, and 255 * 129 / 256 =
    // 128.5 gives 128. Alpha fades along with the colour.
    EXPECT_EQ(100, centre.color.r);
    EXPECT_EQ(50, centre.color.g);
    EXPECT_EQ(20, centre.color.b);
    EXPECT_EQ(128, centre.color.a);
    EXPECT_EQ(200, vertices[HaloBatch::kVerticesPerHalo].color.r);
    EXPECT_EQ(255, vertices[HaloBatch::kVerticesPerHalo].color.a);

    // Centre a third of the size nearer; the ring at the halo's depth, left point first.
    EXPECT_FLOAT_EQ(1.0f, centre.position.x);
    // The view looks down negative z, so nearer means a larger z: 0.333 * size 2 = 0.666, which
    // puts the centre at -2.334.
    EXPECT_FLOAT_EQ(-3.0f + 0.666f, centre.position.z);
    EXPECT_EQ(0.5f, centre.u);
    // Ring point Pk sits at vertex 2 + 2k: P0 is vertex 2, P5 is vertex 12, and vertex 18 is P0
    // again.
    const HaloVertex& left = vertices[2];
    EXPECT_FLOAT_EQ(-1.0f, left.position.x);
    EXPECT_FLOAT_EQ(2.0f, left.position.y);
    EXPECT_FLOAT_EQ(-3.0f, left.position.z);
    EXPECT_EQ(0.0f, left.u);
    EXPECT_EQ(0.5f, left.v);
    const HaloVertex& topRight = vertices[12]; // P5
    // A corner lies a full size away along both axes, 1 + 2 and 2 + 2, so the ring is a square
    // outline and not a circle.
    EXPECT_FLOAT_EQ(3.0f, topRight.position.x);
    EXPECT_FLOAT_EQ(4.0f, topRight.position.y);
    EXPECT_EQ(1.0f, topRight.u);
    EXPECT_EQ(1.0f, topRight.v);
    // Strip order: every other vertex is the centre; the ring closes on P0; two centres end it.
    for (uint32_t i : {1u, 3u, 17u, 19u, 20u})
        EXPECT_EQ(centre.position.z, vertices[i].position.z) << i;
    EXPECT_FLOAT_EQ(left.position.x, vertices[18].position.x);
}

TEST_F(HaloManagerTest, LinearColourSpaceConvertsTheColourButNotItsAlpha)
{
    // Ten sizes away there is no fading, so a changed byte can come only from the conversion.
    // Green and alpha both start at 128 to show that just one of them changes.
    AddHaloAt(Vector3f(0.0f, 0.0f, -10.0f), 1.0f, 1, ColorRGBA32(255, 128, 0, 128));
    dynamic_array<HaloBatch> batches(kMemTempAlloc);
    Manager().CollectVisible(kMatrix4x4Identity, ~0u, Vector3f(0, 0, 0), false, batches);
    std::vector<HaloVertex> vertices(HaloBatch::kVerticesPerHalo);
    BuildHaloVertices(batches[0], true, vertices.data());
    EXPECT_EQ(255, vertices[0].color.r);
    EXPECT_EQ(55, vertices[0].color.g); // (128 / 255) to linear: 0.2159, x 255 = 55.04
    EXPECT_EQ(0, vertices[0].color.b);
    EXPECT_EQ(128, vertices[0].color.a);
}
}

namespace
{
// Logs the draws; takes the pass's programs as a threaded device's worker would.
class HaloDrawDevice : public ObservingGfxDevice
{
public:
    HaloDrawDevice() { SetTakesPreparedShaderParameters(true); }
    void SetShadersThreadable(GpuProgram* const*, const GpuProgramParameters* const*, const uint8_t* const*) override {}
};
}

// However many halos and batches, a camera draws them in one call; the halo material the manager
// made goes with the manager.
TEST_F(HaloManagerTest, AllVisibleHalosDrawInOneCallAndTheMaterialGoesWithTheManager)
{
    HaloDrawDevice device;
    renderloop_test::DeviceScope scope(device);
    renderloop_test::TestShader shader({{""}});
    ResolveStaticVertexFormats();
    // The job system is shared by the whole process: it is started here only if absent, and
    // stopped at the end only if this test started it.
    const bool madeJobs = !JobSystemExists();
    if (madeJobs)
        InitializeJobSystem();
    GraphicsSettings& settings = Produce<GraphicsSettings>();
    settings.GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader = shader.Get();
    Object* savedSettings = GetManagerPtrFromTable(kGraphicsSettingsSlot);
    SetManagerPtrInTable(kGraphicsSettingsSlot, &settings);
    // With the camera's own matrix, positive world z is in front, unlike in the identity-view
    // tests. 65 halos need two batches, so a draw per batch would show up as 2.
    for (int i = 0; i < 65; ++i)
        AddHaloAt(Vector3f(float(i % 8), float(i / 8), 10.0f), 0.5f);
    Camera& camera = NewCamera();
    ShaderPassContext context;
    const auto materials = [] {
        dynamic_array<Object*> found(kMemTempAlloc);
        FindObjectsOfType<Material>(found);
        return found.size();
    };
    // Counted once the manager and its halos exist, so the extra material found later comes from
    // RenderHalos() and not from the constructor.
    const size_t before = materials();
    device.m_Calls.clear();
    Manager().RenderHalos(camera, context, camera.GetWorldToCameraMatrix());
    size_t draws = 0;
    // rfind from position 0 can match only at the start of the string, which makes it a prefix
    // test.
    for (const std::string& call : device.m_Calls)
        draws += call.rfind("DrawBuffersStereoAware", 0) == 0 ? 1 : 0;
    EXPECT_EQ(1u, draws);
    EXPECT_EQ(before + 1, materials()) << "the halo material, made on first use";
    // Reset here and not left to TearDown(), so that the material count can be read afterwards.
    m_Manager.reset();
    EXPECT_EQ(before, materials());

    // The table gets its old pointer back before the settings object is destroyed, so it does not
    // point at a dead object.
    SetManagerPtrInTable(kGraphicsSettingsSlot, savedSettings);
    DestroySingleObject(&settings);
    ClearStaticVertexFormats();
    if (madeJobs)
    {
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
}

// The camera's render loop draws the halos, unless the render uses a replacement shader.
TEST_F(HaloManagerTest, ARenderWithAReplacementShaderDrawsNoHalos)
{
    // The render loop draws the halos of this global manager, so the test adds its halo here and
    // leaves the fixture's own manager unused.
    HaloManager* halos = GetHaloManagerPtr();
    ASSERT_NE(nullptr, halos) << "made by the graphics settings' class initialiser";
    HaloDrawDevice device;
    renderloop_test::DeviceScope scope(device);
    renderloop_test::TestShader shader({{""}});
    ResolveStaticVertexFormats();
    const bool madeJobs = !JobSystemExists();
    if (madeJobs)
        InitializeJobSystem();
    GraphicsSettings& settings = Produce<GraphicsSettings>();
    settings.GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader = shader.Get();
    Object* savedSettings = GetManagerPtrFromTable(kGraphicsSettingsSlot);
    SetManagerPtrInTable(kGraphicsSettingsSlot, &settings);
    GameObject& gameObject = NewGameObject("Halo");
    Light& light = AddComponent<Light>(gameObject);
    TransformOf(gameObject).SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
    const int32_t handle = halos->AddHalo();
    halos->UpdateHalo(handle, TransformOf(gameObject), ColorRGBA32(200, 100, 40, 255), 1, light, 0.5f);
    Camera& camera = NewCamera();
    // The plain render goes first and must draw once. That proves the halo is visible, so the zero
    // of the second render is due to the replacement shader.
    for (bool replacement : {false, true})
    {
        CullResults results;
        results.m_Replacement.shader = replacement ? shader.Get() : nullptr;
        SharedRenderData* data = VZ_NEW(SharedRenderData, kMemRenderer)(kMemRenderer);
        ShaderPassContext context;
        device.m_Calls.clear();
        RenderCameraWithRenderLoop(camera, results, *data, context, kCameraRenderReplacement);
        data->Release();
        size_t draws = 0;
        for (const std::string& call : device.m_Calls)
            draws += call.rfind("DrawBuffersStereoAware", 0) == 0 ? 1 : 0;
        EXPECT_EQ(replacement ? 0u : 1u, draws) << "replacement " << replacement;
    }
    // The global manager outlives this test, so the entry has to be removed by hand while its
    // transform still exists.
    halos->DeleteHalo(handle);
    SetManagerPtrInTable(kGraphicsSettingsSlot, savedSettings);
    DestroySingleObject(&settings);
    ClearStaticVertexFormats();
    if (madeJobs)
    {
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
}
