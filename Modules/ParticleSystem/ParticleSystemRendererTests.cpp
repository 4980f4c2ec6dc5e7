// The particle renderer component: defaults and class, its stored form with the upgrades of
// older stored versions, the consistency clamps, and the mesh cache with its two mesh problems.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/Modules/TrailModule.h"
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJobScheduling.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemRenderNode.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemSorting.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// Both registrations hand their callback to the static-init list instead of running it here, so
// the class tables are filled when that list is run. They give no cleanup function.
StaticInitCleanupRegistration s_RendererTestLibrary([](void*) { RegisterParticleSystemLibrary(); }, nullptr, 0);
// The renderer's base class and meshes, which the player's graphics library registers.
const ClassBinding kGraphicsClasses[] = {
    {"Mesh", &Mesh::RegisterClass},
    {"Renderer", &Renderer::RegisterClass},
};
StaticInitCleanupRegistration s_GraphicsClasses([](void*) { AddClassBindings(kGraphicsClasses, std::size(kGraphicsClasses)); }, nullptr, 0);

// A stored renderer of an older version: the settings it had, the mask of versions up to 2.
struct OldRenderer
{
    // The stored data carries the component's own type name, because the bytes written from this
    // struct are read back by a real ParticleSystemRenderer.
    static constexpr const char* kSerializedTypeName = "ParticleSystemRenderer";
    // Announced through SetVersion before any field. It is the value that decides which upgrades
    // the reading renderer applies.
    int32_t version = 1;
    uint16_t renderMode = 0;
    Vector3f pivot{0.2f, 0.4f, 0.6f};
    int32_t alignment = 1;
    bool useCustom = false;
    bool instancing = true;
    bool colorSpace = true;
    bool writeMask = true;
    // 27 is 1 + 2 + 8 + 16, so bits 0, 1, 3 and 4. Version 1 data takes any other mask as a sign
    // that custom streams were in use.
    int32_t mask = 27;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(renderMode, "m_RenderMode");
        transfer.Transfer(alignment, "m_RenderAlignment");
        transfer.Transfer(pivot, "m_Pivot");
        transfer.Transfer(useCustom, "m_UseCustomVertexStreams");
        transfer.Transfer(instancing, "m_EnableGPUInstancing");
        transfer.Transfer(colorSpace, "m_ApplyActiveColorSpace");
        // Pads after the three one-byte switches, so that the 32-bit mask behind them starts on an
        // aligned position.
        transfer.Align();
        // With writeMask off the field is missing from the stored form altogether, which is not
        // the same as a stored 0: the reader then has to fall back to its own default of 27.
        if (writeMask)
            transfer.Transfer(mask, "m_VertexStreamMask");
    }
};

// A stored renderer of today's version with a stream list of its own.
struct StoredStreamList
{
    static constexpr const char* kSerializedTypeName = "ParticleSystemRenderer";
    bool custom = true;
    dynamic_array<uint8_t> streams{kMemTempAlloc};
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Today's version, so no upgrade rewrites the list: what the reader leaves in the settings
        // is the result of its length handling alone.
        transfer.SetVersion(ParticleSystemRenderer::kSerializedVersion);
        transfer.Transfer(custom, "m_UseCustomVertexStreams");
        // One byte was written before this, and the array that follows begins aligned.
        transfer.Align();
        transfer.Transfer(streams, "m_VertexStreams");
    }
};

// Copies the ids in front of End. They become ints so that a failed comparison prints numbers, as
// gtest shows uint8_t values as characters.
std::vector<int> Streams(const uint8_t* list)
{
    std::vector<int> out;
    // The length is tested before the entry is read, so a list without End stops at the array's
    // last element instead of running past it.
    for (int i = 0; i < kParticleStreamListLength && list[i] != kStreamEnd; ++i)
        out.push_back(list[i]);
    return out;
}

// Gives each test renderers on game objects of their own and meshes that it tracks by instance ID.
// Meshes are not attached to a game object, so the fixture destroys them itself, ahead of the
// scene teardown of the base class.
class ParticleRendererTest : public SceneGraphTest
{
protected:
    void TearDown() override
    {
        DestroyMeshes();
        SceneGraphTest::TearDown();
    }
    // The test's meshes, with the device buffers they uploaded to (before a test's own device goes).
    void DestroyMeshes()
    {
        // A test may already have destroyed a mesh it made. Looking the ID up gives null for such
        // a mesh and it is skipped, where a kept pointer would dangle.
        for (InstanceID id : m_Meshes)
            if (Object* mesh = InstanceIDToObjectNoRead(id, true))
                DestroySingleObject(mesh);
        // Lets a test call DestroyMeshes itself while its own device is still set; the second call
        // from TearDown then finds an empty list.
        m_Meshes.clear();
    }

    ParticleSystemRenderer& NewRenderer(const char* name = "Sparks")
    {
        GameObject& object = NewGameObject(name);
        return AddComponent<ParticleSystemRenderer>(object);
    }

    // A readable mesh with the given sub-meshes, one triangle each.
    Mesh& NewMesh(const char* name, int32_t subMeshes)
    {
        Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        mesh->SetName(name);
        m_Meshes.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions;
        // Neighbouring triangles share a vertex, so n sub-meshes need 2n + 1 positions: one
        // sub-mesh has x from 0 to 2, two have x from 0 to 4. The bounds check of the mesh cache
        // test relies on these extents.
        for (int32_t i = 0; i <= 2 * subMeshes; ++i)
            positions.push_back(Vector3f(float(i), float(i % 2), 0.0f));
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        // The sub-meshes have to exist before the loop below fills them by index.
        mesh->SetSubMeshCount(subMeshes, false);
        for (uint32_t k = 0; k < uint32_t(subMeshes); ++k)
        {
            // Sub-mesh 0 uses vertices 0, 1, 2 and sub-mesh 1 uses 2, 3, 4; the last index, 2 *
            // subMeshes, is the last vertex made above.
            const uint32_t triangle[3] = {2 * k, 2 * k + 1, 2 * k + 2};
            // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
            // helper returns a reference.
            EXPECT_TRUE(mesh->SetIndices(triangle, 3, int32_t(k), kPrimitiveTopologyTriangles, true, 0));
        }
        return *mesh;
    }

    // Reads an old stored form into a fresh renderer tolerantly.
    ParticleSystemRenderer& ReadOld(OldRenderer& old)
    {
        const serialize_test::StoredForm form = serialize_test::Store(old);
        ParticleSystemRenderer& renderer = NewRenderer("Old");
        // The renderer's link to its game object is remembered before the read and set again after
        // it, so the component stays attached whatever the read does to that link.
        GameObject* object = renderer.GetGameObject();
        serialize_test::ReadTolerantly(form.tree, form.bytes, [&](SafeBinaryRead& t) { renderer.VirtualRedirectTransfer(t); });
        renderer.SetGameObjectInternal(object);
        return renderer;
    }

    // IDs instead of pointers, so that an entry may outlive its mesh.
    std::vector<InstanceID> m_Meshes;
};

TEST_F(ParticleRendererTest, DefaultsListPositionNormalColorUVAndDrawViewAlignedBillboards)
{
    ParticleSystemRenderer& renderer = NewRenderer();
    EXPECT_EQ(kRendererParticleSystem, renderer.GetRendererType());
    EXPECT_EQ(199, renderer.GetClassType()->classID);
    const ParticleRendererSettings& s = renderer.GetSettings();
    // The ids of position, normal, colour and UV, in list order; End itself is not part of the
    // result.
    EXPECT_EQ((std::vector<int>{0, 1, 3, 4}), Streams(s.vertexStreams));
    EXPECT_EQ(kParticleRenderBillboard, s.renderMode);
    EXPECT_EQ(kParticleAlignView, s.renderAlignment);
    EXPECT_FLOAT_EQ(0.5f, s.maxParticleSize);
    EXPECT_TRUE(s.enableGPUInstancing && s.applyActiveColorSpace && s.allowRoll && !s.useCustomVertexStreams);
    // 0 means that no layout has been built yet, so creating a renderer does not build one.
    EXPECT_EQ(0u, s.layoutHash);
    // Loading gives it the trail's material slot too.
    renderer.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(2, renderer.GetMaterialCount());
}

TEST_F(ParticleRendererTest, ABinaryRoundTripKeepsTheSettingsAndEndsTheStreamList)
{
    ParticleSystemRenderer& source = NewRenderer("Source");
    ParticleRendererSettings& s = source.GetSettings();
    s.renderMode = kParticleRenderStretched;
    s.sortMode = 2;
    s.lengthScale = 3.5f;
    s.pivot = Vector3f(1, 2, 3);
    s.useCustomVertexStreams = true;
    // Five entries, End included, replace the first five of the default list. The default list has
    // its End at the same index, 4, so ids 10 and 11 take the places of colour and UV.
    const uint8_t list[] = {0, 3, 10, 11, kStreamEnd};
    std::copy(std::begin(list), std::end(list), s.vertexStreams);
    source.SetMaskInteraction(kParticleMaskVisibleOutside);
    const std::vector<uint8_t> bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { source.VirtualRedirectTransfer(t); });

    ParticleSystemRenderer& read = NewRenderer("Read");
    // Any value but 0 will do. It makes the check for 0 further down meaningful, since a new
    // renderer starts with 0 anyway and would pass without the read clearing it.
    read.GetSettings().layoutHash = 7;
    GameObject* object = read.GetGameObject();
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { read.VirtualRedirectTransfer(t); });
    read.SetGameObjectInternal(object);
    const ParticleRendererSettings& r = read.GetSettings();
    EXPECT_EQ(kParticleRenderStretched, r.renderMode);
    EXPECT_EQ(2, r.sortMode);
    EXPECT_FLOAT_EQ(3.5f, r.lengthScale);
    EXPECT_FLOAT_EQ(2.0f, r.pivot.y); // same-version data is not upgraded
    EXPECT_TRUE(r.useCustomVertexStreams);
    EXPECT_EQ((std::vector<int>{0, 3, 10, 11}), Streams(r.vertexStreams));
    // End directly follows the four ids that were read; without it a walk over the list would take
    // leftover entries for streams.
    EXPECT_EQ(kStreamEnd, r.vertexStreams[4]);
    // A layout built for the former stream list no longer fits, so reading has to clear the hash
    // for the next build to do its work.
    EXPECT_EQ(0u, r.layoutHash);
    EXPECT_EQ(kParticleMaskVisibleOutside, read.GetMaskInteraction());
}

// Per stored version: what the upgrades of a tolerant read leave.
TEST_F(ParticleRendererTest, OlderStoredVersionsAreUpgraded)
{
    // The first four members describe what is stored, the others what the settings must hold after
    // the read. The stored custom switch is off, the stored instancing and colour space switches
    // are on and the stored pivot x is 0.2 in each case.
    struct Case
    {
        int32_t version;
        uint16_t mode;
        int32_t mask;
        bool writeMask;
        std::vector<int> streams;
        bool custom, instancing, colorSpace;
        int32_t alignment;
        float pivotX;
    };
    // Up to version 2 the list comes from the mask, and a bit can give more than one id: 1 | 8 |
    // 8192 is three bits and four ids. From version 3 on the mask is ignored and the default list
    // stays. Version 3 turns mesh mode to local alignment and halves the pivot of stretched mode,
    // 0.2 to 0.1. Instancing survives from version 5 on, the colour space switch only in version
    // 6.
    const Case cases[] = {
        {1, kParticleRenderBillboard, 27, true, {0, 1, 3, 4, 5}, false, false, false, 1, 0.2f},
        {1, kParticleRenderBillboard, 27 | 64, true, {0, 1, 3, 4, 5, 10, 11}, true, false, false, 1, 0.2f},
        {1, kParticleRenderBillboard, 27, false, {0, 1, 3, 4, 5}, false, false, false, 1, 0.2f}, // absent mask: 27
        {2, kParticleRenderBillboard, 1 | 8 | 8192, true, {0, 3, 25, 27}, false, false, false, 1, 0.2f},
        {3, kParticleRenderMesh, 27, true, {0, 1, 3, 4}, false, false, false, kParticleAlignLocal, 0.2f},
        {3, kParticleRenderStretched, 27, true, {0, 1, 3, 4}, false, false, false, 1, 0.1f},
        {4, kParticleRenderMesh, 27, true, {0, 1, 3, 4}, false, false, false, 1, 0.2f},
        {5, kParticleRenderStretched, 27, true, {0, 1, 3, 4}, false, true, false, 1, 0.2f},
        {6, kParticleRenderStretched, 27, true, {0, 1, 3, 4}, false, true, true, 1, 0.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " mode " << c.mode << " mask " << c.mask);
        OldRenderer old;
        old.version = c.version;
        old.renderMode = c.mode;
        old.mask = c.mask;
        old.writeMask = c.writeMask;
        // Each case reads into a renderer of its own, so no value left by an earlier case can hide
        // an upgrade that did not happen.
        const ParticleRendererSettings& s = ReadOld(old).GetSettings();
        EXPECT_EQ(c.streams, Streams(s.vertexStreams));
        EXPECT_EQ(c.custom, s.useCustomVertexStreams);
        EXPECT_EQ(c.instancing, s.enableGPUInstancing);
        EXPECT_EQ(c.colorSpace, s.applyActiveColorSpace);
        EXPECT_EQ(c.alignment, s.renderAlignment);
        EXPECT_FLOAT_EQ(c.pivotX, s.pivot.x);
        // Whatever the version, the layout has to be built anew after a read.
        EXPECT_EQ(0u, s.layoutHash);
    }
    // Version 2 keeps a stored custom switch whatever its mask.
    OldRenderer kept;
    // The mask keeps its default of 27 here, which in version 1 data would mean that no custom
    // streams are used; the stored switch must win all the same.
    kept.version = 2;
    kept.useCustom = true;
    EXPECT_TRUE(ReadOld(kept).GetSettings().useCustomVertexStreams);
}

// A stored stream list of 50 ids with an unknown one among them: 46 are kept, then End, and the
// layout leaves the unknown id out with one error.
TEST_F(ParticleRendererTest, AStoredStreamListLongerThanTheListKeepsItsFirst46Ids)
{
    StoredStreamList stored;
    stored.streams.resize_initialized(50, uint8_t(kStreamSpeed));
    // An id that is no known stream. It sits near the front so that it is among the 46 that are
    // kept.
    stored.streams[1] = 99;
    const serialize_test::StoredForm form = serialize_test::Store(stored);
    ParticleSystemRenderer& renderer = NewRenderer("Long");
    GameObject* object = renderer.GetGameObject();
    serialize_test::ReadTolerantly(form.tree, form.bytes, [&](SafeBinaryRead& t) { renderer.VirtualRedirectTransfer(t); });
    renderer.SetGameObjectInternal(object);
    ParticleRendererSettings& s = renderer.GetSettings();
    // Reading does not judge the ids: 99 still counts as an entry here, and it is the layout
    // builder that drops it.
    EXPECT_EQ(46u, Streams(s.vertexStreams).size());
    EXPECT_EQ(kStreamEnd, s.vertexStreams[46]);
    TestConsoleCapture console;
    // The builder is called on the settings directly, without the renderer, and with a default
    // ParticleLayoutMesh. The console capture starts just before it, so the text holds nothing
    // from the read.
    BuildParticleVertexLayout(s, ParticleLayoutMesh(), false, nullptr);
    // Of the 46 kept ids one is unknown; the other 45 are speed streams of one float each, so the
    // stride is 45 * 4 = 180 bytes.
    EXPECT_EQ(45 * 4, s.vertexStride);
    const std::string& text = console.GetText();
    EXPECT_NE(std::string::npos, text.find("Unexpected Particle System vertex stream (99)")) << text;
    // The first and the last match are at the same place, so the error was logged exactly once.
    EXPECT_EQ(text.find("Unexpected"), text.rfind("Unexpected"));
}

TEST_F(ParticleRendererTest, ConsistencyRaisesTheMaximumSizeAndClampsShares)
{
    ParticleSystemRenderer& renderer = NewRenderer();
    ParticleRendererSettings& s = renderer.GetSettings();
    // The minimum lies above the maximum, and the conflict is settled in favour of the minimum:
    // 0.3 is raised to 0.8 and the 0.8 is not lowered.
    s.minParticleSize = 0.8f;
    s.maxParticleSize = 0.3f;
    s.normalDirection = 1.5f;
    // One component below the range, one inside and one above, since each is clamped on its own.
    s.flip = Vector3f(-1.0f, 0.5f, 2.0f);
    renderer.CheckConsistency();
    EXPECT_FLOAT_EQ(0.8f, s.maxParticleSize);
    EXPECT_FLOAT_EQ(1.0f, s.normalDirection);
    EXPECT_FLOAT_EQ(0.0f, s.flip.x);
    EXPECT_FLOAT_EQ(0.5f, s.flip.y);
    EXPECT_FLOAT_EQ(1.0f, s.flip.z);
    // Both negative, which shows the order of the clamps: the minimum goes from -2 to 0 first, and
    // the maximum is then raised from -3 to that 0. Compared with the minimum as it was set, it
    // would end at -2.
    s.minParticleSize = -2.0f;
    s.maxParticleSize = -3.0f;
    renderer.CheckConsistency();
    EXPECT_FLOAT_EQ(0.0f, s.minParticleSize);
    EXPECT_FLOAT_EQ(0.0f, s.maxParticleSize);
}

TEST_F(ParticleRendererTest, TheMeshCacheKeepsUsableMeshesAtTheFrontAndReportsEachProblemOnce)
{
    ParticleSystemRenderer& renderer = NewRenderer("Burst");
    Mesh& unreadable = NewMesh("Locked", 1);
    // Done after NewMesh has written the vertices and indices; only the flag changes, and it is
    // the flag that makes the cache drop the mesh.
    unreadable.SetIsReadable(false);
    Mesh& two = NewMesh("Two", 2);
    Mesh& good = NewMesh("Good", 1);
    renderer.SetMesh(0, &unreadable);
    renderer.SetMesh(1, &two);
    renderer.SetMesh(2, &good);
    // Counts the references that resolve, usable or not, so before the rebuild all three are
    // included.
    EXPECT_EQ(3, renderer.GetMeshCount());
    TestConsoleCapture console;
    renderer.RebuildMeshCache();
    const ParticleRendererSettings& s = renderer.GetSettings();
    // The good mesh was set in slot 2 but is cached in slot 0. A cache index is therefore not the
    // index of the reference it came from.
    EXPECT_EQ(&good, s.cachedMeshes[0]);
    EXPECT_EQ(nullptr, s.cachedMeshes[1]);
    EXPECT_EQ(nullptr, s.cachedMeshes[2]);
    // The unreadable mesh's reference is dropped; the two-sub-mesh one stays referenced.
    EXPECT_EQ(nullptr, renderer.GetMesh(0));
    EXPECT_EQ(&two, renderer.GetMesh(1));
    // One less than before, because only the unreadable mesh lost its reference.
    EXPECT_EQ(2, renderer.GetMeshCount());
    // The bounds cover the cached mesh alone: Good spans x from 0 to 2, whereas including Two
    // would have given a maximum of 4.
    EXPECT_FLOAT_EQ(0.0f, s.meshBoundsMin.x);
    EXPECT_FLOAT_EQ(2.0f, s.meshBoundsMax.x);
    const std::string& text = console.GetText();
    const std::string warning =
        "No mesh data available for mesh Locked on particle system Burst. Make sure Read/Write Enabled is set in the importer to work on the "
        "particle system renderer";
    const std::string error = "Particle system meshes will only work with exactly one (1) sub mesh";
    EXPECT_NE(std::string::npos, text.find(warning)) << text;
    EXPECT_EQ(text.find(warning), text.rfind(warning));
    EXPECT_NE(std::string::npos, text.find(error)) << text;
    EXPECT_EQ(text.find(error), text.rfind(error));
    // The renderer has linked itself to the cached mesh. That link is how it learns of the mesh's
    // destruction and can clear its raw pointer.
    EXPECT_TRUE(good.HasObjectUsers());

    // A destroyed cached mesh leaves its cache slot.
    DestroySingleObject(&good);
    // Nobody rebuilt the cache in between. The slot is emptied by the destruction itself, so
    // geometry jobs scheduled afterwards do not meet a dangling pointer.
    EXPECT_EQ(nullptr, renderer.GetSettings().cachedMeshes[0]);
}

TEST_F(ParticleRendererTest, TheLayoutIsBuiltOnceAndSharesItsVertexFormat)
{
    ParticleSystemRenderer& a = NewRenderer("A");
    ParticleSystemRenderer& b = NewRenderer("B");
    a.BuildVertexLayout(false);
    b.BuildVertexLayout(false);
    ASSERT_NE(nullptr, a.GetVertexFormat());
    // Compared by address: two renderers with the same streams get one and the same format object,
    // not two equal ones.
    EXPECT_EQ(a.GetVertexFormat(), b.GetVertexFormat());
    // 0x1B has bits 0, 1, 3 and 4 set, one channel for each of the four default streams.
    EXPECT_EQ(0x1Bu, a.GetVertexFormat()->GetChannelMask());
    const VertexChannelsInfo& layout = a.GetVertexFormat()->GetLayout();
    EXPECT_EQ(28, layout.channels[kVertexAttrTexCoord0].offset); // after position, normal and colour
    // 12 bytes of position, 12 of normal, 4 of colour and 8 of UV make 36.
    EXPECT_EQ(36, a.GetSettings().vertexStride);
    // A built layout is kept until its hash is cleared (or the build is forced).
    a.GetSettings().renderMode = kParticleRenderStretched;
    // The settings are changed in place, and nothing on this path clears the hash. Code that edits
    // the streams like this must clear it or force the build, or the former layout stays in use.
    a.GetSettings().vertexStreams[0] = kStreamCenter;
    a.GetSettings().useCustomVertexStreams = true;
    a.BuildVertexLayout(false);
    EXPECT_EQ(36, a.GetSettings().vertexStride);
    a.BuildVertexLayout(true);
    // The forced build looks up a format for the new streams and moves only this renderer to it;
    // the other one keeps the shared format it had.
    EXPECT_NE(a.GetVertexFormat(), b.GetVertexFormat());
}

TEST_F(ParticleRendererTest, WritingMaterialSlotZeroAsksForANewLayout)
{
    ParticleSystemRenderer& renderer = NewRenderer();
    // Both slots have to exist, so that the two writes below differ in their index only.
    renderer.SetMaterialCount(2);
    renderer.GetSettings().layoutHash = 5;
    // Slot 1 holds the trail's material, which has no say in the layout of the particles, so the
    // hash stays as it is.
    renderer.SetMaterial(kInstanceIDNone, 1);
    EXPECT_EQ(5u, renderer.GetSettings().layoutHash);
    renderer.SetMaterial(kInstanceIDNone, 0);
    EXPECT_EQ(0u, renderer.GetSettings().layoutHash);
}

// The job parameters of one system seen by an orthographic camera looking straight down.
// Scheduling over a memory-backed device: a renderer without particles and a mesh system whose
// mesh was deleted schedule nothing, a 32-bit-index mesh on a device without 32-bit indices is
// refused with its warning, and the billboard system's job writes its 8 quads (5 particles rounded
// up) behind one shared index list of those 8 quads.
TEST_F(ParticleRendererTest, GeometryJobsAreScheduledOnlyForDrawableSystemsAndWriteTheirQuads)
{
    // The device runs geometry jobs on the job system.
    if (!JobSystemExists())
        InitializeJobSystem();
    // Its buffers keep their contents in ordinary memory, which lets the test read the vertices
    // and indices that the job wrote.
    RecordingGfxDevice device;
    GfxDevice* previous = GetGfxDevice();
    SetGfxDevice(&device);
    // Noted before Create, so that at the end only a manager that this test brought into being is
    // destroyed.
    const bool ownsBufferManager = GetRenderBufferManagerPtr() == nullptr;
    RenderBufferManager::Create();
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool had32 = caps.has32BitIndexBuffer;
    // Switched off for the whole test, as the refusal of the wide mesh depends on it. The former
    // value is put back at the end, because the caps are shared by the process.
    caps.has32BitIndexBuffer = false;

    // Makes a renderer and a system on one game object and fills the particle arrays by hand,
    // without simulating. With 0 particles the loop does not run and the arrays stay unfilled.
    const auto withSystem = [&](const char* name, size_t particles) -> ParticleSystemRenderer& {
        ParticleSystemRenderer& renderer = NewRenderer(name);
        ParticleSystem& system = AddComponent<ParticleSystem>(*renderer.GetGameObject());
        ParticleSystemParticles& p = system.GetParticles();
        // Room for 32 is made before the count is set, so the entries written past the particle
        // count below still lie in allocated memory.
        p.Reserve(32);
        p.Resize(particles);
        // Particles are handled in groups of four, so 5 of them make the job read 8 entries.
        // Entries 5 to 7 need proper values too, or the job would compute with uninitialised
        // numbers.
        for (size_t i = 0; i < RoundUpToMultiple(particles, 4); ++i)
        {
            for (int c = 0; c < 3; ++c)
            {
                p.m_Position[c][i] = c == 0 ? float(i) : 0.0f;
                p.m_Velocity[c][i] = p.m_AnimatedVelocity[c][i] = 0.0f;
            }
            p.m_Rotation[2][i] = 0.0f;
            p.m_StartSize[0][i] = 1.0f;
            p.m_AgePercent[i] = 10.0f;
            p.m_RandomSeed[i] = uint32_t(i);
            p.m_StartColor[i] = 0xFF0000FFu;
        }
        return renderer;
    };
    ParticleSystemRenderer& empty = withSystem("Empty", 0);
    // Its layout asks for noise streams: the particles keep the noise arrays from then on.
    const uint8_t noiseStreams[] = {kStreamPosition, kStreamNoiseSumX, kStreamNoiseImpulseXY, kStreamEnd};
    empty.GetSettings().useCustomVertexStreams = true;
    std::memcpy(empty.GetSettings().vertexStreams, noiseStreams, sizeof(noiseStreams));
    // Marks the layout as not built, so that scheduling builds it from the streams just written.
    empty.GetSettings().layoutHash = 0;
    ParticleSystemRenderer& quads = withSystem("Quads", 5);
    ParticleSystemRenderer& deleted = withSystem("Deleted", 3);
    // Mesh mode with no mesh ever set, which leaves the cache as empty as a deleted mesh would.
    deleted.GetSettings().renderMode = kParticleRenderMesh;
    ParticleSystemRenderer& wide = withSystem("Wide", 3);
    wide.GetSettings().renderMode = kParticleRenderMesh;
    // Without instancing the mesh is copied into a shared buffer for each particle, and that is
    // where its index format matters.
    wide.GetSettings().enableGPUInstancing = false;
    Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    // This mesh is not made by NewMesh, so it has to be added to the fixture's list here to be
    // destroyed.
    m_Meshes.push_back(mesh->GetInstanceID());
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(positions, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTopologyTriangles, false, 0));
    // The same triangle held with 32-bit indices, as a mesh of that format is loaded.
    SharedMeshData* shared = mesh->AcquireSharedMeshData();
    // The format and the bytes change together: three indices of 4 bytes replace three of 2, so
    // the buffer grows from 6 to 12 bytes. Changing one alone would make readers misjudge the
    // number of indices.
    shared->m_IndexFormat = kIndexFormat32;
    shared->m_IndexBuffer.resize_uninitialized(sizeof(triangle));
    std::memcpy(shared->m_IndexBuffer.data(), triangle, sizeof(triangle));
    // Gives back the reference taken by AcquireSharedMeshData; the mesh still holds the data.
    shared->Release();
    ASSERT_EQ(kIndexFormat32, mesh->GetIndexFormat());
    wide.SetMesh(0, mesh);
    // Comes after the index format was changed, because the cache derives its 32-bit index copies
    // from the mesh.
    wide.RebuildMeshCache();

    ParticleCullContext context;
    context.cullingMatrix.SetIdentity();
    context.worldToCamera.SetIdentity();
    context.cameraRotation = Quaternionf(0, 0, 0, 1);
    context.orthographic = true;
    context.projectionWidth = 100.0f;
    BaseRenderer* list[] = {&empty, &quads, &deleted, &wide};
    const uint32_t jobsBefore = GetGeometryJobTasks().GetJobCount();
    TestConsoleCapture console;
    ScheduleParticleGeometryJobs(list, 4, context);
    // Four renderers go in and only the one with the billboards adds a job.
    EXPECT_EQ(jobsBefore + 1, GetGeometryJobTasks().GetJobCount());
    EXPECT_NE(std::string::npos,
              console.GetText().find("Trying to render a mesh with 32 bit indices, but only 16 bit indices are supported on this platform."))
        << console.GetText();

    EXPECT_EQ(0u, empty.GetDrawData().particleCount);
    // The flags are set although the system has no particles and gets no job: the layout is built,
    // and its wishes passed on, before empty systems are left out.
    EXPECT_TRUE(empty.GetParticleSystem()->GetParticles().m_UsesNoiseSum);
    EXPECT_TRUE(empty.GetParticleSystem()->GetParticles().m_UsesNoiseImpulse);
    EXPECT_FALSE(quads.GetParticleSystem()->GetParticles().m_UsesNoiseSum);
    // -1 stands for no job. The draw data must say so explicitly, since 0 is a valid index.
    EXPECT_EQ(-1, empty.GetDrawData().geometryJobIndex);
    EXPECT_EQ(-1, deleted.GetDrawData().geometryJobIndex);
    EXPECT_EQ(0u, deleted.GetDrawData().meshInfo.totalIndexCount);
    EXPECT_EQ(-1, wide.GetDrawData().geometryJobIndex);
    EXPECT_EQ(0u, wide.GetDrawData().meshInfo.totalIndexCount);
    const ParticleDrawData& drawn = quads.GetDrawData();
    // The true count, although the job writes 8 quads; the three extra ones exist in the buffer
    // but are not particles to be drawn.
    EXPECT_EQ(5u, drawn.particleCount);
    // ASSERT, because the index is used as a fence below and the buffers can be read only if there
    // was a job.
    ASSERT_GE(drawn.geometryJobIndex, 0);
    EXPECT_EQ(0u, drawn.vertexByteOffset);
    EXPECT_EQ(0u, drawn.indexByteOffset);
    EXPECT_EQ(36u, drawn.vertexStride);
    ASSERT_NE(nullptr, drawn.vertexChunk);
    ASSERT_NE(nullptr, drawn.indexChunk);

    // The bytes are written by a job on other threads, so its fence goes to the device before they
    // are read. A copy is passed, as the draw data is seen through a const reference here.
    GeometryJobFence fence = drawn.geometryJobIndex;
    device.PutGeometryJobFence(fence);
    const std::vector<uint8_t>& vertices = static_cast<RecordingGfxBuffer*>(drawn.vertexChunk)->m_Bytes;
    const std::vector<uint8_t>& indexBytes = static_cast<RecordingGfxBuffer*>(drawn.indexChunk)->m_Bytes;
    // 8 quads of 4 vertices are 32 vertices of 36 bytes, and 8 quads of 6 indices are 48 indices
    // of 2 bytes. Checked with ASSERT since the copies below read at fixed offsets.
    ASSERT_GE(vertices.size(), 32u * 36u);
    ASSERT_GE(indexBytes.size(), 48u * 2u);
    // Particle 4's first corner lies half a size from its centre (4, 0, 0) along both quad axes.
    float corner[3];
    // Particle 4 has vertices 16 to 19, so its first one starts at byte 16 * 36 = 576.
    std::memcpy(corner, vertices.data() + 16 * 36, sizeof(corner));
    // The absolute value leaves open which of the four corners comes first; only the distance of
    // half the start size of 1 is fixed.
    EXPECT_NEAR(0.5f, std::fabs(corner[0] - 4.0f), 1e-4f);
    EXPECT_NEAR(0.5f, std::fabs(corner[1]), 1e-4f);
    uint32_t colour;
    // The colour follows 12 bytes of position and 12 of normal, so it is at offset 24 of the
    // vertex.
    std::memcpy(&colour, vertices.data() + 16 * 36 + 24, 4);
    EXPECT_EQ(0xFF0000FFu, colour);
    uint16_t indices[48];
    std::memcpy(indices, indexBytes.data(), sizeof(indices));
    // Quad 7 has indices 42 to 47 and vertices 28 to 31.
    EXPECT_EQ(28, indices[42]); // quad 7: 28, 29, 30, 28, 30, 31
    EXPECT_EQ(31, indices[47]);

    caps.has32BitIndexBuffer = had32;
    // The frame's buffers are released while the manager and this device still exist. The device
    // is a local variable, so the previous one has to be set again before the test returns.
    ReleaseFrameGeometryBuffers();
    if (ownsBufferManager)
        RenderBufferManager::Destroy();
    SetGfxDevice(previous);
}

TEST_F(ParticleRendererTest, JobParametersOfAnOrthographicCameraFromAbove)
{
    ParticleSystemRenderer& renderer = NewRenderer("Rain");
    ParticleSystem& system = AddComponent<ParticleSystem>(*renderer.GetGameObject());
    // Without moving with the transform, the system is expected to be reported with the local
    // simulation flag.
    system.GetSettings().m_MoveWithTransform = 0;
    ParticleRendererSettings& stored = renderer.GetSettings();
    stored.renderMode = kParticleRenderVerticalBillboard;
    stored.flip = Vector3f(0.5f, 0, 0);
    stored.sortMode = kParticleSortByDistance;
    stored.applyActiveColorSpace = false;

    ParticleCullContext context;
    context.orthographic = true;
    // The maximum particle size is a share of the view's width: 0.5 of 10 gives the limit of 5
    // checked below.
    context.projectionWidth = 10.0f;
    // World to camera of a camera looking down -y: camera z is world +y.
    context.cullingMatrix.SetIdentity();
    context.cullingMatrix.Get(1, 1) = 0.0f;
    context.cullingMatrix.Get(1, 2) = 1.0f;
    context.cullingMatrix.Get(2, 1) = 1.0f;
    context.cullingMatrix.Get(2, 2) = 0.0f;
    // Camera z is thus world y - 10: the camera's own height gives 0, and a particle at height 1
    // gives -9.
    context.cullingMatrix.Get(2, 3) = -10.0f; // the camera at y = 10
    context.worldToCamera = context.cullingMatrix;
    context.cameraVelocity = Vector3f(0, 2, 0);
    ParticleGeometryParams params{};
    ParticleRendererSettings settings;
    // The last argument asks for parameters for shadow casters, which shows up in the expected
    // flags.
    FillJobParams(renderer, system, context, params, settings, true);
    EXPECT_EQ(kParticleRenderVerticalBillboard, settings.renderMode);
    EXPECT_FLOAT_EQ(5.0f, params.orthographicSizeLimits[1]);
    // In an orthographic view only the orthographic limit is filled; the perspective one stays 0.
    EXPECT_EQ(0.0f, params.perspectiveSizeLimits[1]);
    const uint32_t channels = (uint32_t(system.GetModules().uv.m_UVChannelMask) & kGeometryUVChannelMask) << kGeometryUVChannelShift;
    const uint32_t expected = kGeometryOrthographic | kGeometryForShadowCasters | kGeometryFlipped | kGeometryLocalSimulation | channels;
    // The bits of the tile counts are masked out of the comparison; they are checked by themselves
    // with the texture sheet below.
    EXPECT_EQ(expected, params.geometryFlags & ~(kGeometryTilesXMask | (kGeometryTilesYMask << kGeometryTilesYShift)));

    // The texture-sheet and shape modules: 4 x 2 tiles are 8 frames, active while a channel is on.
    {
        ParticleSystemModules& modules = system.GetModules();
        modules.uv.SetEnabled(true);
        modules.uv.m_Mode = UVModule::kGrid;
        modules.uv.m_TilesX = 4;
        modules.uv.m_TilesY = 2;
        modules.uv.m_UVChannelMask = 1;
        modules.shape.SetEnabled(true);
        modules.shape.alignToDirection = true;
        // Separate parameters, because those filled for the shadow casters are still needed after
        // this block.
        ParticleGeometryParams sheet{};
        FillJobParams(renderer, system, context, sheet, settings, false);
        EXPECT_EQ(8.0f, sheet.frameCount);
        EXPECT_EQ(4u, sheet.geometryFlags & kGeometryTilesXMask);
        EXPECT_EQ(2u, (sheet.geometryFlags >> kGeometryTilesYShift) & kGeometryTilesYMask);
        EXPECT_NE(0u, sheet.geometryFlags & kGeometryTextureSheetActive);
        EXPECT_NE(0u, sheet.geometryFlags & kGeometryShapeAlignsToDirection);
        // The module itself remains enabled. With no UV channel selected the sheet has nothing to
        // act on, so its flag must go out all the same.
        modules.uv.m_UVChannelMask = 0;
        modules.shape.alignToDirection = false;
        FillJobParams(renderer, system, context, sheet, settings, false);
        EXPECT_EQ(0u, sheet.geometryFlags & kGeometryTextureSheetActive);
        EXPECT_EQ(0u, sheet.geometryFlags & kGeometryShapeAlignsToDirection);
        modules.uv.SetEnabled(false);
        modules.shape.SetEnabled(false);
    }
    // The last element of the world-to-camera matrix's z row. Together with the row's other
    // elements it turns a world position into a depth.
    EXPECT_FLOAT_EQ(-10.0f, params.depthRow[3]);
    // The inverse of the matrix set above: the camera's world position is in its last column, here
    // y = 10.
    EXPECT_FLOAT_EQ(10.0f, params.cameraMatrix.Get(1, 3)); // the camera's position

    ParticleSystemParticles& particles = system.GetParticles();
    particles.Resize(2);
    const float heights[] = {1.0f, 5.0f};
    for (size_t i = 0; i < 2; ++i)
    {
        particles.m_Position[0][i] = particles.m_Position[2][i] = 0.0f;
        particles.m_Position[1][i] = heights[i];
    }
    // Two particles, but room for four, since sorting works on the count rounded up to a multiple
    // of four.
    ParticleSortPair pairs[4];
    PrepareJobForWriting(particles, params, settings, pairs);
    // The camera looks along world y, the very axis that vertical billboards stand on. The axis
    // comes out as exactly zero in this case, not as a NaN from normalising a vector without
    // length.
    EXPECT_EQ(0.0f, SqrMagnitude(params.axisA));
    // The velocity is turned into camera space: 2 along world y becomes 2 along camera z.
    EXPECT_FLOAT_EQ(2.0f, params.cameraVelocity.z);
    // Heights 1 and 5 have depths -9 and -5, so particle 0 is 9 units away and particle 1 is 5.
    // The farthest comes first, which is the order blending needs.
    EXPECT_EQ(0u, pairs[0].index); // the lower particle is farther from the camera above
    EXPECT_NEAR(0.0f, params.normalBend, 1e-6f);
}

// The renderer tells its system when it stops and starts being seen: a system in "pause and catch
// up" mode is culled, then resumed.
TEST_F(ParticleRendererTest, VisibilityOfTheRendererCullsAndResumesItsSystem)
{
    ScopedTestPlayerManagers managers;
    // The playing flag is global to the process, so it is remembered here and put back at the end.
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    ParticleSystemRenderer& renderer = NewRenderer("Seen");
    ParticleSystem& system = AddComponent<ParticleSystem>(*renderer.GetGameObject());
    system.GetSettings().m_CullingMode = 1;
    system.Play(true);
    renderer.BecameInvisible();
    EXPECT_TRUE(system.GetState().culled);
    // Being culled is a state of its own: the system still counts as playing, which is why it can
    // go on when it is seen again without another Play.
    EXPECT_TRUE(system.IsPlaying());
    renderer.BecameVisible();
    EXPECT_FALSE(system.GetState().culled);
    EXPECT_TRUE(system.IsPlaying());
    system.StopEmitting(false);
    SetIsWorldPlaying(wasPlaying);
}

// The renderer is in the renderer scene exactly while it is enabled, its system is being
// rendered (played, not yet stopped) and its game object is active.
TEST_F(ParticleRendererTest, TheRendererIsInTheSceneOnlyWhileItsSystemIsRendered)
{
    ScopedTestPlayerManagers managers;
    ParticleSystemRenderer& renderer = NewRenderer("Rendered");
    ParticleSystem& system = AddComponent<ParticleSystem>(*renderer.GetGameObject());
    system.Play(true);
    // Play alone brings the renderer into the scene, through the call by which its system reports
    // that it is being rendered.
    EXPECT_TRUE(renderer.IsInScene());
    // The system has no live particles, so stopping the emission ends it at once and it leaves the
    // scene in the same call.
    system.StopEmitting(false);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_FALSE(renderer.IsInScene()) << "a stopped system is not drawn";
    EXPECT_FALSE(renderer.GetRenderingEnabled());
    renderer.SetEnabled(false);
    // The system now wants to be drawn while the renderer is disabled. Its wish has to be
    // remembered, because the SetEnabled call below must add the renderer without a second Play.
    system.Play(true);
    EXPECT_FALSE(renderer.IsInScene()) << "a disabled renderer stays out";
    renderer.SetEnabled(true);
    EXPECT_TRUE(renderer.IsInScene());
    renderer.GetGameObject()->SetActive(false);
    // Calls the system's entry directly with on set, to show that the state of the game object is
    // still looked at and the call cannot force the renderer in.
    renderer.SetRendererActiveForSystem(true);
    EXPECT_FALSE(renderer.IsInScene()) << "an inactive game object stays out";
    renderer.GetGameObject()->SetActive(true);
    system.Play(true);
    EXPECT_TRUE(renderer.IsInScene());
    system.StopEmitting(false);
}

// Instanced mesh particles: the instance size of the stream list (a UV stream adds nothing), an
// instance buffer rounded up to 32 particles and kept while it is large enough, and the texture
// sheet's UV shift.
TEST_F(ParticleRendererTest, InstancedMeshParticlesSizeTheirInstanceBuffer)
{
    ParticleSystemRenderer& renderer = NewRenderer("Rocks");
    renderer.SetMesh(0, &NewMesh("Rock", 1));
    renderer.RebuildMeshCache();
    ParticleRendererSettings& s = renderer.GetSettings();
    s.renderMode = kParticleRenderMesh;
    s.useCustomVertexStreams = true;
    const uint8_t streams[] = {kStreamPosition, kStreamColor, kStreamUV, kStreamCustom1XYZW, kStreamEnd};
    std::copy(std::begin(streams), std::end(streams), s.vertexStreams);
    renderer.BuildVertexLayout(true);
    // 8 bytes of UV and 16 of the custom stream. The UV part is in the mesh's own vertices when
    // instancing, which is why the instance records below count only the 16.
    ASSERT_EQ(24, s.texCoordBytes);
    s.uvChannelCount = 1;
    // A particle store without a system is enough, as only counts are taken from it and no job
    // runs.
    ParticleSystemParticles particles;
    particles.Resize(100);
    const auto build = [&](uint32_t flags) {
        ParticleMeshInfo info;
        info.instanced = 1;
        // BuildMeshInfo overwrites the texture-coordinate bytes of the settings it is given. It
        // gets a copy, as a job does; otherwise the second build would start from 16 instead of
        // 24.
        ParticleRendererSettings job = s;
        EXPECT_TRUE(renderer.BuildMeshInfo(info, particles, flags, true, job));
        // Gives back what the mesh info holds before it is returned; the callers read only its
        // plain numbers afterwards.
        info.Release();
        EXPECT_EQ(16, job.texCoordBytes); // the custom bytes per instance
        EXPECT_EQ(24, s.texCoordBytes);   // the renderer's layout keeps its own
        return info;
    };
    ParticleMeshInfo info = build(0);
    // 48 bytes of transform, 4 of colour and 16 of the custom stream make 68.
    EXPECT_EQ(68u, info.instanceStride);
    EXPECT_EQ(100, info.meshes[0].instanceCount);
    // 100 particles rounded up to the next multiple of 32.
    EXPECT_EQ(128u, renderer.GetInstanceCapacity());
    // Without an active texture sheet there is a single tile, so the UVs are not shifted.
    EXPECT_EQ(0.0f, info.uvShiftData[0]);
    EXPECT_EQ(1.0f, info.uvShiftData[1]);

    particles.Resize(120);
    const uint32_t sheet = TextureSheetGeometryFlags(true, false, 4, 2, 1);
    info = build(sheet);
    EXPECT_EQ(128u, renderer.GetInstanceCapacity()); // still large enough
    // A sheet is in use, it has 4 tiles across, and one tile covers 1/4 of the width and 1/2 of
    // the height.
    EXPECT_EQ(1.0f, info.uvShiftData[0]);
    EXPECT_EQ(4.0f, info.uvShiftData[1]);
    EXPECT_EQ(0.25f, info.uvShiftData[2]);
    EXPECT_EQ(0.5f, info.uvShiftData[3]);
    particles.Resize(200);
    build(0);
    // 200 no longer fits into 128, so a new buffer is made for 7 * 32 = 224 particles.
    EXPECT_EQ(224u, renderer.GetInstanceCapacity());
}

TEST_F(ParticleRendererTest, AMeshDeletedBeforeItsSystemIsDrawnSkipsTheSystemAndItsTrails)
{
    if (!JobSystemExists())
        InitializeJobSystem();
    RecordingGfxDevice device;
    GfxDevice* previous = GetGfxDevice();
    SetGfxDevice(&device);
    const bool ownsBufferManager = GetRenderBufferManagerPtr() == nullptr;
    RenderBufferManager::Create();

    ParticleSystemRenderer& renderer = NewRenderer("Rocks");
    renderer.GetSettings().renderMode = kParticleRenderMesh;
    renderer.GetSettings().enableGPUInstancing = false;
    ParticleSystem& system = AddComponent<ParticleSystem>(*renderer.GetGameObject());
    ParticleSystemParticles& p = system.GetParticles();
    p.Reserve(32);
    p.Resize(3);
    // Three particles fill one group of four, so the fourth entry gets values as well.
    for (size_t i = 0; i < 4; ++i)
    {
        for (int c = 0; c < 3; ++c)
            p.m_Position[c][i] = p.m_Velocity[c][i] = p.m_AnimatedVelocity[c][i] = 0.0f;
        p.m_StartSize[0][i] = 1.0f;
        p.m_AgePercent[i] = 10.0f;
        p.m_RandomSeed[i] = uint32_t(i);
    }
    TrailModule& trail = system.GetModules().trail;
    trail.SetEnabled(true);
    // Ribbons join the particles to each other, so the trail would have vertices even though the
    // particles do not move.
    trail.m_Mode = TrailModule::kRibbon;
    // The ribbons would take vertices of their own.
    ASSERT_GT(CountTrailVertices(system.GetModules(), p), 0u);
    Mesh& rock = NewMesh("Rock", 1);
    renderer.SetMesh(0, &rock);
    renderer.RebuildMeshCache();
    // Makes sure that the mesh was usable before it is destroyed. Otherwise the test would pass
    // for a renderer that never had one.
    ASSERT_EQ(&rock, renderer.GetSettings().cachedMeshes[0]);
    // Destroyed after the cache was built and before scheduling, with no rebuild in between:
    // scheduling has to cope with an emptied cache slot.
    DestroySingleObject(&rock);

    ParticleCullContext context;
    context.cullingMatrix.SetIdentity();
    context.worldToCamera.SetIdentity();
    context.cameraRotation = Quaternionf(0, 0, 0, 1);
    context.orthographic = true;
    context.projectionWidth = 100.0f;
    BaseRenderer* list[] = {&renderer};
    const uint32_t jobsBefore = GetGeometryJobTasks().GetJobCount();
    ScheduleParticleGeometryJobs(list, 1, context);
    EXPECT_EQ(jobsBefore, GetGeometryJobTasks().GetJobCount());
    const ParticleDrawData& data = renderer.GetDrawData();
    EXPECT_EQ(-1, data.geometryJobIndex);
    EXPECT_EQ(0u, data.meshInfo.totalIndexCount);
    // The trail is skipped along with the particles, although it could have been drawn without the
    // mesh.
    EXPECT_EQ(0u, data.trailVertexCount);
    EXPECT_EQ(-1, data.trailJobIndex);

    ReleaseFrameGeometryBuffers();
    if (ownsBufferManager)
        RenderBufferManager::Destroy();
    SetGfxDevice(previous);
}

// A memory-backed device that keeps what instanced particle draws leave behind: uploads land in
// the buffer's bytes, each draw notes its instance count and the base instance of the properties
// applied before it (and the instance buffer they name), and CPU fences are logged.
class InstancingGfxDevice : public ObservingGfxDevice
{
public:
    struct Draw
    {
        uint32_t instances;
        float baseInstance;
    };
    std::vector<Draw> m_Draws;
    // The value last applied, kept until another sheet names the property, so each draw is paired
    // with the properties set before it. -1 marks that none was seen.
    float m_BaseInstance = -1.0f;
    int32_t m_InstanceData = 0;

    void SetComputeBufferData(GfxBuffer* buffer, const void* data, uint32_t size, uint32_t offset) override
    {
        std::vector<uint8_t>& bytes = static_cast<RecordingGfxBuffer*>(buffer)->m_Bytes;
        // The sum is formed in size_t, so a large offset cannot wrap around in 32 bits and slip
        // past the check.
        ASSERT_LE(size_t(offset) + size, bytes.size());
        std::memcpy(bytes.data() + offset, data, size);
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        const int32_t index = sheet.FindPropertyIndex(FastPropertyName("vuzad_BaseInstanceID").index, kShaderPropertyFloat);
        if (index >= 0)
            m_BaseInstance = sheet.GetFloatByIndex(index);
        const int32_t buffer = sheet.FindPropertyIndex(FastPropertyName("vuzad_ParticleInstanceData").index, kShaderPropertyBuffer);
        // The sheet stores its values as packed bytes. The property's offset word tells where they
        // start, and the buffer's ID is copied out of them.
        if (buffer >= 0)
            std::memcpy(&m_InstanceData, sheet.GetValueBytes() + ShaderPropertyOffsetWord::Offset(sheet.GetOffsetWord(buffer)), 4);
        const int32_t texture = sheet.FindPropertyIndex(FastPropertyName("_MainTex").index, kShaderPropertyTexture);
        if (texture >= 0)
        {
            ShaderTextureProperty value;
            std::memcpy(&value, sheet.GetValueBytes() + ShaderPropertyOffsetWord::Offset(sheet.GetOffsetWord(texture)), sizeof(value));
            m_MainTextures.push_back(value.textureID);
        }
    }
    // One entry for each applied sheet that has the texture. An empty list therefore means that
    // the draw bound no texture at all.
    std::vector<int32_t> m_MainTextures;
    void DrawBuffersStereoAware(GfxBuffer*, uint32_t, GfxBuffer* const*, const uint32_t*, int32_t, const DrawBuffersRange* ranges, int32_t count,
                                VertexDeclaration*) override
    {
        // Each range is recorded as a draw of its own, even if one call passes several.
        for (int32_t i = 0; i < count; ++i)
            m_Draws.push_back({ranges[i].instanceCount, m_BaseInstance});
    }
    uint32_t InsertCPUFence() override
    {
        Log("InsertCPUFence");
        // A fixed, recognisable number, so that the log shows whether the wait is for this very
        // fence.
        return 7;
    }
    void WaitOnCPUFence(uint32_t fence) override { Log("WaitOnCPUFence", fence); }
};

// GPU-instanced mesh particles over two meshes (a device without compute buffers copies them
// instead): the upload job writes one record per particle into
// the instance buffer, the records of mesh 0 first (particles 1, 3, 4), then those of mesh 1
// (particles 0, 2); the node draws one instanced call per mesh, the second starting at base
// instance 3.5. A mesh deleted after scheduling is left out of the draw while the other keeps its
// start; the renderer's teardown frees the buffer once the device passed a fence.
// Quad and mesh batch draws bind a node's sprite texture as "_MainTex" (a texture-sheet module in
// sprite mode), and nothing for nodes without one.
TEST_F(ParticleRendererTest, BatchDrawsBindTheSpriteTextureOfTheirNodes)
{
    InstancingGfxDevice device;
    GfxDevice* previous = GetGfxDevice();
    SetGfxDevice(&device);
    for (const bool mesh : {false, true})
        for (const int32_t sprite : {0, 42})
        {
            ParticleNodeData data;
            data.renderMode = mesh ? kParticleRenderMesh : kParticleRenderBillboard;
            // Not 0, so that the node has something to draw and its properties are applied.
            data.draw.particleCount = 3;
            data.draw.spriteTexture = sprite;
            RenderNode node{};
            node.customData = &data;
            // The device is shared by the four combinations, so what the previous one bound is
            // dropped first.
            device.m_MainTextures.clear();
            GetParticleNodeDraw(mesh, kParticleMaskNone)(&node, 0, 0, 0);
            // A sprite ID of 0 stands for no sprite. The list must then be empty and not contain a
            // 0, which would mean that an empty texture was bound.
            EXPECT_EQ(sprite != 0 ? std::vector<int32_t>{sprite} : std::vector<int32_t>{}, device.m_MainTextures) << "mesh " << mesh;
        }
    SetGfxDevice(previous);
}

TEST_F(ParticleRendererTest, InstancedMeshParticlesUploadTheirRecordsAndDrawOneCallPerMesh)
{
    const bool ownJobSystem = !JobSystemExists();
    if (ownJobSystem)
        InitializeJobSystem();
    InstancingGfxDevice device;
    GfxDevice* previous = GetGfxDevice();
    SetGfxDevice(&device);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are saved whole, as several of them are changed for this test.
    const GraphicsCaps savedCaps = caps;
    caps.hasInstancing = true;
    // Compute support is off at first while everything else needed for instancing is in place, so
    // the refusal below can only come from the missing compute buffers.
    caps.shaderCaps &= ~GraphicsCaps::kShaderCapsCompute;

    // A shader whose one pass has an instancing variant, and a material of it.
    Shader* shader = static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault));
    ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
    SubShader* subShader = new SubShader();
    ShaderPass* pass = new ShaderPass(kShaderPassNormal);
    // Instancing is allowed only if the shader of material 0 has a pass with this flag; without it
    // the meshes would be copied.
    pass->m_HasInstancingVariant = true;
    subShader->AddPass(pass);
    impl->subShaders.push_back(subShader);
    impl->subShaderPassCounts = {1};
    shader->SetShaderImpl(impl);
    Material* material = Material::CreateMaterial(shader, 0);

    ParticleSystemRenderer& renderer = NewRenderer("Rocks");
    renderer.SetMaterial(material->GetInstanceID(), 0);
    ParticleRendererSettings& settings = renderer.GetSettings();
    settings.renderMode = kParticleRenderMesh;
    // Aligned to the world, so that the records do not turn with the camera.
    settings.renderAlignment = kParticleAlignWorld;
    renderer.SetMesh(0, &NewMesh("Rock", 1));
    renderer.SetMesh(1, &NewMesh("Pebble", 1));
    renderer.RebuildMeshCache();
    // Without compute buffers there is no instance buffer: the meshes are copied.
    EXPECT_FALSE(renderer.CanUseGPUInstancing());
    caps.shaderCaps |= GraphicsCaps::kShaderCapsCompute;
    ASSERT_TRUE(renderer.CanUseGPUInstancing());
    ParticleSystem& system = AddComponent<ParticleSystem>(*renderer.GetGameObject());
    ParticleSystemParticles& p = system.GetParticles();
    p.Reserve(32);
    p.Resize(5);
    // The mesh index array has to be enabled before the loop writes to it.
    p.EnableMeshIndex();
    // Five particles and three entries that fill the second group of four. Mesh 0 gets particles
    // 1, 3 and 4, mesh 1 gets 0 and 2.
    const int32_t meshOf[8] = {1, 0, 1, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 8; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            p.m_Position[c][i] = c == 0 ? float(i) : 0.0f;
            p.m_Velocity[c][i] = p.m_AnimatedVelocity[c][i] = 0.0f;
        }
        p.m_Rotation[2][i] = 0.0f;
        p.m_StartSize[0][i] = 1.0f;
        p.m_AgePercent[i] = 10.0f;
        p.m_RandomSeed[i] = uint32_t(i);
        p.m_StartColor[i] = 0xFF0000FFu;
        p.m_MeshIndex[i] = meshOf[i];
    }

    ParticleCullContext context;
    context.cullingMatrix.SetIdentity();
    context.worldToCamera.SetIdentity();
    context.cameraRotation = Quaternionf(0, 0, 0, 1);
    context.orthographic = true;
    context.projectionWidth = 100.0f;
    BaseRenderer* list[] = {&renderer};
    // One node over the renderer's draw data, drawn by the mesh batch draw.
    const auto draw = [&] {
        ParticleNodeData data;
        // The draw data is copied when the node is drawn, so a call after another scheduling sees
        // the new data.
        data.draw = renderer.GetDrawData();
        data.renderMode = kParticleRenderMesh;
        RenderNode node{};
        node.customData = &data;
        device.m_Draws.clear();
        GetParticleNodeDraw(true, kParticleMaskNone)(&node, 0, 0, 0);
    };

    ScheduleParticleGeometryJobs(list, 1, context);
    const ParticleDrawData& scheduled = renderer.GetDrawData();
    EXPECT_EQ(1, scheduled.meshInfo.instanced);
    // No geometry job, because no vertices are written; the work is the upload of the records,
    // which has an index of its own.
    EXPECT_EQ(-1, scheduled.geometryJobIndex);
    ASSERT_GE(scheduled.instancingJobIndex, 0);
    ASSERT_NE(nullptr, renderer.GetInstanceBuffer());
    ASSERT_EQ(renderer.GetInstanceBuffer()->GetBufferHandle(), scheduled.instanceBuffer);
    EXPECT_EQ(3, scheduled.meshInfo.meshes[0].instanceCount);
    EXPECT_EQ(2, scheduled.meshInfo.meshes[1].instanceCount);
    ASSERT_EQ(56u, scheduled.meshInfo.instanceStride);
    draw();
    ASSERT_EQ(2u, device.m_Draws.size());
    EXPECT_EQ(3u, device.m_Draws[0].instances);
    // The base instance is the number of the first record plus one half: mesh 0 starts at record 0
    // and gets 0.5, mesh 1 starts behind its three records and gets 3.5.
    EXPECT_EQ(0.5f, device.m_Draws[0].baseInstance);
    EXPECT_EQ(2u, device.m_Draws[1].instances);
    EXPECT_EQ(3.5f, device.m_Draws[1].baseInstance);
    EXPECT_EQ(scheduled.instanceBuffer->GetBufferID(), device.m_InstanceData);
    // The records' translations (bytes 36-47) and colours (48) in slot order.
    const std::vector<uint8_t>& records = static_cast<RecordingGfxBuffer*>(scheduled.instanceBuffer)->m_Bytes;
    // Read after the draw, when the upload has reached the buffer's bytes. Five records of 56
    // bytes are needed; the buffer itself may be larger, as its capacity is rounded up.
    ASSERT_GE(records.size(), 5u * 56u);
    const float particleInSlot[5] = {1, 3, 4, 0, 2};
    for (size_t slot = 0; slot < 5; ++slot)
    {
        float translation[3];
        uint32_t colour;
        // Slot 3, for example, starts at byte 168, and its translation at 204 is that of particle
        // 0, the first of mesh 1.
        std::memcpy(translation, records.data() + slot * 56 + 36, sizeof(translation));
        std::memcpy(&colour, records.data() + slot * 56 + 48, sizeof(colour));
        EXPECT_FLOAT_EQ(particleInSlot[slot], translation[0]) << "slot " << slot;
        EXPECT_EQ(0xFF0000FFu, colour) << "slot " << slot;
    }

    // Mesh 0 goes between scheduling and drawing: mesh 1 is drawn alone, still from record 3.
    ScheduleParticleGeometryJobs(list, 1, context);
    // The records stay where the upload put them, so mesh 1 must not move up to record 0 when mesh
    // 0 is left out.
    DestroySingleObject(renderer.GetSettings().cachedMeshes[0]);
    draw();
    ASSERT_EQ(1u, device.m_Draws.size());
    EXPECT_EQ(2u, device.m_Draws[0].instances);
    EXPECT_EQ(3.5f, device.m_Draws[0].baseInstance);

    // Teardown: a fence, waited for, then the buffer goes.
    const std::string deleted = "DeleteBuffer(buffer " + std::to_string(renderer.GetInstanceBuffer()->GetBufferHandle()->GetSize()) + ")";
    // Drops the calls logged so far, so that the order checked below is that of the teardown only.
    device.m_Calls.clear();
    DestroyGameObjectTree(*renderer.GetGameObject());
    // A call that was not logged gives the end position, which is larger than any real one.
    const auto at = [&](const std::string& call) { return std::find(device.m_Calls.begin(), device.m_Calls.end(), call) - device.m_Calls.begin(); };
    const auto end = long(device.m_Calls.size());
    EXPECT_LT(at("InsertCPUFence()"), at("WaitOnCPUFence(7)"));
    EXPECT_LT(at("WaitOnCPUFence(7)"), at(deleted));
    // Shows that the deletion was really logged. As the other two calls come before it, this also
    // proves that they were found.
    EXPECT_LT(at(deleted), end);

    DestroySingleObject(material);
    DestroySingleObject(shader);
    // Called here and not left to TearDown, because the meshes have buffers on this device, which
    // goes away when the test returns.
    DestroyMeshes();
    caps = savedCaps;
    SetGfxDevice(previous);
    // The upload jobs' fences the manager holds belong to this job system.
    GetParticleSystemManagerPtr()->WaitForGeometryJobs();
    if (ownJobSystem)
        ShutdownJobSystem();
}
}
