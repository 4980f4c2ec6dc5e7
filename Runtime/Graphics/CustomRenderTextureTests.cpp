// Custom render textures over a recording device: update zones and their batches, periodic
// updates, dependency order, cube faces and updates without material.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Or-ed together with bit 0 into the capability bits of formats 8 and 4 in SetUp.
constexpr uint32_t kRender = 1u << 4;

// Records the face and slice of every target setup and each procedural draw.
class TargetRecordingDevice : public RecordingGfxDevice
{
public:
    // Ids rise from 9001 and are not reused, so every texture created in a test has its own id and
    // freeing needs no bookkeeping.
    TextureID CreateTextureID() override { return TextureID(++m_LastID); }
    void FreeTextureID(TextureID) override {}
    // Besides recording, it must make the setup's surfaces the active ones itself, because this
    // override does not call the base implementation.
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override
    {
        m_Targets.push_back({setup.cubeFace, setup.depthSlice});
        m_ActiveColor.object = setup.color[0];
        m_ActiveDepth.object = setup.depth;
    }
    // Only the vertex count is kept, so the size of m_Draws is the number of procedural draws and
    // each element is the size of one.
    void DrawProcedural(uint32_t topology, uint32_t vertexCount, uint32_t instanceCount) override { m_Draws.push_back(vertexCount); }

    std::vector<std::pair<int32_t, int32_t>> m_Targets;
    std::vector<uint32_t> m_Draws;
    uint32_t m_LastID = 9000;
};

// Gives each test a recording device, adjusted capabilities and its own manager. The tests fill
// that manager's public lists by hand. Textures and materials stay registered in m_Objects until
// TearDown destroys them, so a test must not destroy them itself.
class CustomRenderTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are global state, so they are copied before the changes below and put
        // back in TearDown; otherwise they would leak into later tests.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 2048;
        caps.maxCubeMapSize = 2048;
        caps.npotLevel = 2;
        caps.has3DTexture = true;
        for (uint32_t format : {8u, 4u})
            caps.formatCaps[format] |= kRender | 1u;
        SetGfxDevice(&m_Device);
        RenderBufferManager::Create();
        // The pass context is global too. It is created only when there is none, and the flag
        // makes TearDown destroy only a context that this fixture created.
        m_OwnsPassContext = !HasGlobalPassContext();
        if (m_OwnsPassContext)
            CreateGlobalPassContext();
    }
    void TearDown() override
    {
        // The teardown order matters: no render texture may stay active while the buffers and
        // objects go, and the device is withdrawn only after them, so that whatever they release
        // still finds it.
        RenderTexture::SetActive(nullptr);
        GetRenderBufferManager().ReleaseAll();
        RenderBufferManager::Destroy();
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        if (m_OwnsPassContext)
            DestroyGlobalPassContext();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Size, dimension and depth format are set before AwakeFromLoad, so the texture wakes with its
    // final description. Dimension 2 is the plain texture most tests use, 4 the cube. The fixture
    // keeps ownership; the caller gets a reference.
    CustomRenderTexture& Make(int32_t width, int32_t height, int32_t dimension = 2)
    {
        CustomRenderTexture* texture = VZ_NEW(CustomRenderTexture, kMemBaseObject)(kMemBaseObject);
        texture->AllocateAndRegisterInstanceID();
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetDimension(dimension);
        texture->SetDepthFormat(0);
        texture->AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
        m_Objects.push_back(texture);
        return *texture;
    }
    Material* MakeMaterial()
    {
        Material* material = Material::NewMaterialObject(kAwakeFromLoadDefault);
        m_Objects.push_back(material);
        return material;
    }
    // A material whose saved "_Input" texture is the given one, as a loaded material carries it.
    Material* Reading(Texture& texture)
    {
        Material* material = MakeMaterial();
        // The entry is put into the saved properties by hand first, so that "_Input" is already
        // there when SetTexture assigns the texture.
        material->GetSavedProperties().m_TexEnvs[FastPropertyName("_Input").index] = VuzadTexEnv();
        material->SetTexture(FastPropertyName("_Input"), PPtr<Texture>(&texture));
        return material;
    }

    TargetRecordingDevice m_Device;
    CustomRenderTextureManager m_Manager;
    std::vector<Object*> m_Objects;
    GraphicsCaps m_SavedCaps;
    bool m_OwnsPassContext = false;
};
} // namespace

// Checks the zone that BuildUpdateZones supplies when m_UpdateZones is empty. In space 0 it is
// centred at 0.5 with size 1; in pixel space a 256 by 128 texture gives centre (128, 64) and size
// (256, 128). Depth stays at centre 0.5 and size 1 in both, and the fourth size component holds
// the rotation, 0.
TEST_F(CustomRenderTextureTest, WithoutUserZonesOneZoneCoversTheTexture)
{
    struct Case
    {
        int32_t space;
        Vector4f center, size;
    };
    for (const Case& c : {Case{0, {0.5f, 0.5f, 0.5f, 0}, {1, 1, 1, 0}}, Case{1, {128, 64, 0.5f, 0}, {256, 128, 1, 0}}})
    {
        CustomRenderTexture& texture = Make(256, 128);
        texture.m_UpdateZoneSpace = c.space;
        texture.BuildUpdateZones();
        ASSERT_EQ(1u, texture.m_ZoneCenters.size());
        EXPECT_EQ(c.center, texture.m_ZoneCenters[0]);
        EXPECT_EQ(c.size, texture.m_ZoneSizesAndRotations[0]);
        EXPECT_EQ(0.0f, texture.m_ZonePrimitiveIDs[0]);
        ASSERT_EQ(1u, texture.m_ZoneBatches.size());
        // The batch keeps -1, which stands for the texture's shader pass, rather than the number
        // of that pass.
        EXPECT_EQ(-1, texture.m_ZoneBatches[0].pass);
        EXPECT_FALSE(texture.m_ZonesDirty);
    }
}

// Covers the three things that end a batch: reaching kZonesPerBatch, a zone that asks for a swap,
// and a change of pass. Seventeen zones therefore split into 16 and 1.
TEST_F(CustomRenderTextureTest, SeventeenZonesFormBatchesOfSixteenAndOneAndASwapStartsABatch)
{
    CustomRenderTexture& texture = Make(64, 64);
    texture.m_ShaderPass = 2;
    texture.m_UpdateZones.resize(17);
    texture.m_UpdateZones[3].pass = 2; // the shader pass by number joins the zones that name none
    texture.BuildUpdateZones();
    ASSERT_EQ(2u, texture.m_ZoneBatches.size());
    EXPECT_EQ(16, texture.m_ZoneBatches[0].count);
    EXPECT_EQ(1, texture.m_ZoneBatches[1].count);
    // Primitive ids run on across batches: the single zone of the second batch has id 16, not 0.
    EXPECT_EQ(16.0f, texture.m_ZonePrimitiveIDs[16]);

    // Each of the three zones now gets its own batch: the second because it swaps, the third
    // because its pass 1 differs from the shader pass 2.
    texture.m_UpdateZones.resize(3);
    texture.m_UpdateZones[1].swap = true;
    texture.m_UpdateZones[2].pass = 1;
    // The first build cleared the flag, and editing the vector directly does not set it again.
    texture.m_ZonesDirty = true;
    texture.BuildUpdateZones();
    ASSERT_EQ(3u, texture.m_ZoneBatches.size());
    EXPECT_TRUE(texture.m_ZoneBatches[1].swap);
    EXPECT_EQ(1, texture.m_ZoneBatches[2].pass);
}

// 120 frames of 1/60 second make two seconds, room for about four half-second periods. Thirty
// float steps may add up to slightly less than 0.5, and then a 31st is needed, so gaps of 30 or 31
// frames are accepted and the count may be 3 or 4.
TEST_F(CustomRenderTextureTest, AHalfSecondPeriodAtSixtyRunsASecondUpdatesAboutEveryThirtiethRun)
{
    CustomRenderTexture& texture = Make(32, 32);
    texture.m_Material = PPtr<Material>(MakeMaterial());
    texture.m_UpdateMode = 1;
    texture.m_UpdatePeriod = 0.5f;
    m_Manager.m_All.push_back(&texture);
    m_Manager.m_UpdateEveryFrame.push_back(&texture);
    std::vector<int32_t> updatedAt;
    for (int32_t frame = 0; frame < 120; ++frame)
    {
        const int32_t before = texture.m_UpdateCount;
        m_Manager.Update(false, frame, 1.0f / 60.0f);
        m_Manager.Update(false, frame, 1.0f / 60.0f); // a second run in the same frame does nothing
        if (texture.m_UpdateCount != before)
            updatedAt.push_back(frame);
    }
    ASSERT_GE(updatedAt.size(), 3u);
    ASSERT_LE(updatedAt.size(), 4u);
    for (size_t i = 1; i < updatedAt.size(); ++i)
    {
        EXPECT_GE(updatedAt[i] - updatedAt[i - 1], 30);
        EXPECT_LE(updatedAt[i] - updatedAt[i - 1], 31);
    }
    EXPECT_EQ(updatedAt.size(), m_Device.m_Draws.size()) << "one draw of the one zone per update";
    EXPECT_EQ(6u, m_Device.m_Draws[0]);
}

// Builds the chain a reads b, b reads c. Here a depends on c only through b, so the sort has to
// follow links beyond the direct ones.
TEST_F(CustomRenderTextureTest, ATextureIsDrawnAfterTheTexturesItReads)
{
    CustomRenderTexture& a = Make(16, 16);
    CustomRenderTexture& b = Make(16, 16);
    CustomRenderTexture& c = Make(16, 16);
    RenderTexture::EnsureCreated(&b);
    RenderTexture::EnsureCreated(&c);
    Material* readsB = Reading(b);
    Material* readsC = Reading(c);
    a.m_Material = PPtr<Material>(readsB);
    b.m_Material = PPtr<Material>(readsC);
    // Each rebuild writes both ends of a link: a's run puts b into a's dependencies and a into b's
    // dependents.
    for (CustomRenderTexture* t : {&a, &b, &c})
        t->RebuildDependencies();
    EXPECT_EQ(1u, a.m_Dependencies.count(b.GetInstanceID()));
    EXPECT_EQ(1u, b.m_Dependents.count(a.GetInstanceID()));

    // The list starts in exactly the wrong order, so a sort that left it alone would fail.
    std::vector<CustomRenderTexture*> order = {&a, &b, &c};
    CustomRenderTextureManager::SortByDependencies(order);
    EXPECT_EQ((std::vector<CustomRenderTexture*>{&c, &b, &a}), order);

    // Changing a's material drops b from its dependencies and a from b's dependents.
    a.m_Material = PPtr<Material>(readsC);
    a.RebuildDependencies();
    EXPECT_EQ(0u, b.m_Dependents.count(a.GetInstanceID()));
    EXPECT_EQ(1u, a.m_Dependencies.count(c.GetInstanceID()));
}

// Two triggers in one run: a cube with a material and a plain texture without one. The cube
// accounts for both draws, one for each selected face, and the plain texture adds none.
TEST_F(CustomRenderTextureTest, ACubeDrawsTheFacesOfItsMaskAndNoMaterialDrawsNothing)
{
    CustomRenderTexture& cube = Make(32, 32, 4);
    cube.m_Material = PPtr<Material>(MakeMaterial());
    // Bits 0 and 1 select faces 0 and 1; the default 0x3F would select all six.
    cube.m_CubemapFaceMask = 0x3;
    CustomRenderTexture& bare = Make(32, 32);
    m_Manager.m_All = {&cube, &bare};
    m_Manager.TriggerUpdate(&cube, 1);
    m_Manager.TriggerUpdate(&bare, 2);
    m_Manager.Update(false, 1, 0.0f);
    std::vector<int32_t> faces;
    // Target setups with a negative face do not address a cube face and are left out of the
    // comparison.
    for (const auto& [face, slice] : m_Device.m_Targets)
        if (face >= 0)
            faces.push_back(face);
    EXPECT_EQ((std::vector<int32_t>{0, 1}), faces);
    EXPECT_EQ(2u, m_Device.m_Draws.size());
    // One update covers all the selected faces, so two draws still count as one.
    EXPECT_EQ(1, cube.m_UpdateCount);
    EXPECT_EQ(2, bare.m_UpdateCount) << "the count rises without a material too";
    EXPECT_TRUE(m_Manager.m_Triggered.empty());
}

// Uses the global manager instead of the fixture's, because RecreateGpuResources has to reach it
// without being handed one. Recreation only queues the texture in both lists; the Update that
// follows does the work and empties them.
TEST_F(CustomRenderTextureTest, ARecreatedDeviceInitialisesAndUpdatesEveryTextureAgain)
{
    CreateCustomRenderTextureManager();
    CustomRenderTextureManager& manager = *GetCustomRenderTextureManager();
    CustomRenderTexture& texture = Make(16, 16);
    Material* material = MakeMaterial();
    texture.m_Material = PPtr<Material>(material);
    manager.m_All.push_back(&texture);
    RecreateGpuResources(0);
    EXPECT_EQ(std::vector<CustomRenderTexture*>{&texture}, manager.m_PendingInitialization);
    EXPECT_EQ(std::vector<CustomRenderTexture*>{&texture}, manager.m_Triggered);
    manager.Update(false, 1, 0.0f);
    // The triggered update, and one more for the material the zero arrays changed.
    EXPECT_EQ(2, texture.m_UpdateCount);
    EXPECT_TRUE(manager.m_PendingInitialization.empty());
    EXPECT_TRUE(manager.m_Triggered.empty());
    // Destroyed here, before TearDown destroys the texture that the manager's lists point to and
    // while the device is still set. The reference taken above is invalid from now on.
    DestroyCustomRenderTextureManager();
    EXPECT_EQ(nullptr, GetCustomRenderTextureManager());
}
