/*
 * These tests drive LightmapSettings, its EnlightenSceneMapping and the scene callbacks without a
 * real scene manager or GI runtime. The fixture installs a recording graphics device, puts chosen
 * settings in the manager slot and restores the slot afterwards. Helpers build mappings and
 * lightmap lists whose indices and hashes can be worked out by hand, and a recorder stands in for
 * the realtime GI. The early tests cover lists, shared data and storage; the later ones append,
 * cut and take over whole scenes and check that renderer indices follow.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Camera/Lighting/LightmapSettingsManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

namespace
{
// The halves are complements, so they are never both zero, and different values give different
// hashes.
Hash128 HashOf(uint64_t value)
{
    return Hash128(value, ~value);
}

// A mapping of `renderers` renderers (instance IDs from firstRenderer) split evenly over
// `systems` systems, system i in atlas i % atlases.
EnlightenSceneMapping MakeMapping(int32_t renderers, int32_t systems, int32_t atlases, int32_t firstRenderer, uint64_t hashBase)
{
    EnlightenSceneMapping mapping;
    for (int32_t i = 0; i < renderers; ++i)
    {
        EnlightenRendererInformation entry;
        entry.renderer = PPtr<Object>(firstRenderer + i);
        // Integer division spreads the renderers: 3 renderers over 2 systems get the system IDs 0,
        // 0 and 1.
        entry.systemId = i * systems / renderers;
        mapping.m_Renderers.push_back(entry);
    }
    for (int32_t s = 0; s < systems; ++s)
    {
        EnlightenSystemInformation system;
        system.rendererIndex = uint32_t(s * renderers / systems);
        // The size is the next system's start minus this one's, so the runs join without gaps and
        // the last ends at the renderer count.
        system.rendererSize = uint32_t((s + 1) * renderers / systems) - system.rendererIndex;
        system.atlasIndex = s % atlases;
        // The two hash kinds lie 100 apart, so they don't collide for fewer than 100 systems. With
        // base 1, system 1 has input hash HashOf(2), which later tests look up.
        system.inputSystemHash = HashOf(hashBase + uint64_t(s));
        system.radiositySystemHash = HashOf(hashBase + 100 + uint64_t(s));
        mapping.m_Systems.push_back(system);
    }
    for (int32_t a = 0; a < atlases; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        // Systems are dealt out to the atlases in turn, so the first one in atlas a is system a.
        // This needs at least as many systems as atlases.
        atlas.firstSystemId = a;
        mapping.m_SystemAtlases.push_back(atlas);
    }
    // Lookups by instance ID go through a separate index, which has to be rebuilt once the
    // renderer list is filled or edited by hand.
    mapping.RebuildRendererLookup();
    return mapping;
}

// The entries name no textures; most tests need only their number and position.
dynamic_array<LightmapData> Lightmaps(size_t count)
{
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    lightmaps.resize_initialized(count);
    return lightmaps;
}

// Records what the realtime GI is told.
class RecordingEnlighten : public IEnlighten
{
public:
    void OnSceneLoaded(int32_t scene) override { events.push_back("loaded " + std::to_string(scene)); }
    void SetSceneData(int32_t scene, const char* path, const EnlightenSceneMapping& mapping) override
    {
        // The quotes make an empty path visible, and the system count shows whether the mapping
        // was passed before or after a cut.
        events.push_back("data " + std::to_string(scene) + " '" + path + "' " + std::to_string(mapping.m_Systems.size()));
    }
    void SuspendUpdates() override { events.push_back("suspend"); }
    void GetSceneGIFolder(const char*, core::string&) override {}
    int32_t LoadSceneData(int32_t, const char*, const EnlightenSceneMapping&) override { return 1; }
    void QueueAllAlbedoUpdates() override {}
    void InvalidateEnvironment() override {}
    int32_t IsOutputReady() const override { return 1; }
    void UpdateLights(const ActiveLight*, size_t) override {}
    int32_t UpdateRendererEmissionColor(int32_t, const ColorRGBAf&) override { return 0; }
    std::vector<std::string> events;
};

// Scenes are nothing but keys here: their pointers are compared and never followed, so any
// distinct addresses will do.
std::map<VuzadScene*, Object*> s_SceneManagers;
Object* FindSceneManager(VuzadScene* scene, int32_t slot)
{
    const auto found = s_SceneManagers.find(scene);
    // A slot other than the lightmap settings' or an unknown scene gives null, which the
    // active-scene callback takes as a reason to do nothing.
    return slot == kLightmapSettingsSlot && found != s_SceneManagers.end() ? found->second : nullptr;
}

class LightmapSettingsTest : public testing::Test, protected CameraTestObjects
{
protected:
    void SetUp() override
    {
        Begin();
        SetGfxDevice(&m_Device);
        // The built-in textures are created with the recording device in place, and TearDown
        // releases them before it takes the device away.
        BuiltinTextures::Create();
        m_Previous = GetManagerPtrFromTable(kLightmapSettingsSlot);
    }
    void TearDown() override
    {
        // The recorder is a local of the test body, which has finished by now, so its pointer must
        // not stay installed. The query and its map are cleared for the same reason: the next test
        // starts without them.
        SetIEnlighten(nullptr);
        SetSceneLevelManagerQuery(nullptr);
        s_SceneManagers.clear();
        SetManagerPtrInTable(kLightmapSettingsSlot, m_Previous);
        End();
        BuiltinTextures::Release();
        SetGfxDevice(nullptr);
    }
    // These settings stay out of the manager slot, so GetLightmapSettings() doesn't see them;
    // NewActiveSettings() is for tests that go through the slot.
    LightmapSettings& NewSettings()
    {
        LightmapSettings& settings = Produce<LightmapSettings>();
        m_Objects.push_back(&settings);
        return settings;
    }
    LightmapSettings& NewActiveSettings()
    {
        LightmapSettings& settings = NewSettings();
        SetManagerPtrInTable(kLightmapSettingsSlot, &settings);
        return settings;
    }
    MeshRenderer& NewRenderer(uint16_t baked, uint16_t realtime)
    {
        GameObject& gameObject = NewGameObject("Lit");
        MeshRenderer& renderer = AddComponent<MeshRenderer>(gameObject);
        renderer.GetRendererData().lightmapIndex = baked;
        renderer.GetRendererData().dynamicLightmapIndex = realtime;
        return renderer;
    }
    static std::vector<SceneDataRange> Ranges(const dynamic_array<SceneDataRange>& ranges) { return {ranges.begin(), ranges.end()}; }

    RecordingGfxDevice m_Device;
    Object* m_Previous = nullptr;
};
}

// 65532 + 1 lightmaps are held; one more is refused with the error and changes nothing. An
// empty list adds no range.
TEST_F(LightmapSettingsTest, AppendingStopsAtTheLightmapLimit)
{
    LightmapSettings& settings = NewSettings();
    // One below the limit, so the single lightmap appended for scene 3 lands exactly on it and
    // must still be accepted.
    settings.AppendLightmaps(1, Lightmaps(65532));
    settings.AppendLightmaps(2, Lightmaps(0));
    ScopedLogCapture capture;
    settings.AppendLightmaps(3, Lightmaps(1));
    EXPECT_TRUE(capture.GetEntries().empty());
    // With 65533 lightmaps the highest index is 65532, which stays clear of 65534 and 65535, the
    // two values the next test shows a shift leaving alone.
    EXPECT_EQ(65533u, settings.GetLightmaps().size());
    // The texture table in the shared data has to grow along with the list.
    EXPECT_EQ(65533, settings.GetSharedData().bakedCount);
    settings.AppendLightmaps(4, Lightmaps(1));
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("Can't append 1 lightmaps, since that would exceed the 65533 lightmaps limit. ", capture.GetEntries()[0].message);
    EXPECT_EQ("Runtime/Graphics/LightmapSettings", capture.GetEntries()[0].file);
    EXPECT_EQ(65533u, settings.GetLightmaps().size());
    // Scene 3 starts at 65532, right behind scene 1. Scenes 2 and 4 have no record, the one for an
    // empty list and the other for the refusal. The last two numbers count probe sets and stay 0
    // for lightmaps.
    const std::vector<SceneDataRange> expected = {{1, 0, 65532, 0, 0}, {3, 65532, 1, 0, 0}};
    EXPECT_EQ(expected, Ranges(settings.GetSceneLightmapRanges()));
}

// Three scenes of 2, 3 and 4 lightmaps: cutting the first leaves 7 with their ranges moved down
// and shifts the indices from 2 by -2; the last or an absent scene shifts nothing.
TEST_F(LightmapSettingsTest, RemovingASceneCutsItsRunAndShiftsTheOthers)
{
    LightmapSettings& settings = NewSettings();
    settings.AppendLightmaps(10, Lightmaps(2));
    settings.AppendLightmaps(11, Lightmaps(3));
    settings.AppendLightmaps(12, Lightmaps(4));
    EXPECT_EQ(LightmapIndexShift::None(), settings.RemoveSceneLightmaps(99));
    EXPECT_EQ(9u, settings.GetLightmaps().size());
    // The run of scene 10 covers indices 0 and 1, so what sat at 2 or higher drops by 2.
    EXPECT_EQ((LightmapIndexShift{2, -2}), settings.RemoveSceneLightmaps(10));
    EXPECT_EQ(7u, settings.GetLightmaps().size());
    const std::vector<SceneDataRange> expected = {{11, 0, 3, 0, 0}, {12, 3, 4, 0, 0}};
    EXPECT_EQ(expected, Ranges(settings.GetSceneLightmapRanges()));
    EXPECT_EQ(7, settings.GetSharedData().bakedCount);
    // Four lightmaps go, but no run lies behind them, so no remaining index has to move.
    EXPECT_EQ(LightmapIndexShift::None(), settings.RemoveSceneLightmaps(12));
    EXPECT_EQ(3u, settings.GetLightmaps().size());

    const LightmapIndexShift shift{2, -2};
    // Index 8 was the last of the 9 lightmaps and becomes 6, the last of the 7 left. Indices 0 and
    // 1 lie below the start of the shift, and the two highest values stay as they are.
    const std::pair<uint16_t, uint16_t> moves[] = {{0, 0}, {1, 1}, {2, 0}, {8, 6}, {65534, 65534}, {65535, 65535}};
    for (const auto& [from, to] : moves)
        EXPECT_EQ(to, shift.Apply(from)) << from;
}

// Missing textures stand in as the black texture; a shadow mask sets the flag.
TEST_F(LightmapSettingsTest, ALightmapWithoutTexturesYieldsTheBlackTextureThreeTimes)
{
    LightmapSettings& settings = NewSettings();
    Texture2D* mask = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    m_Objects.push_back(mask);
    dynamic_array<LightmapData> lightmaps = Lightmaps(2);
    lightmaps[1].m_ShadowMask = PPtr<Texture2D>(mask);
    settings.SetLightmaps(lightmaps);
    const SharedLightmapSettingsData& data = settings.GetSharedData();
    ASSERT_EQ(2, data.bakedCount);
    const TextureID black = BuiltinTextures::GetBlackTextureID();
    ASSERT_TRUE(black.IsValid());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(black, data.bakedTextures[0].textures[i]) << i;
    // The mask is the third texture of an entry, after the colour and directional ones.
    EXPECT_EQ(mask->GetTextureID(), data.bakedTextures[1].textures[2]);
    EXPECT_TRUE(data.hasShadowMask);
    // The flag is worked out anew from the new list, so it falls back once no lightmap has a mask.
    settings.SetLightmaps(Lightmaps(1));
    EXPECT_FALSE(settings.GetSharedData().hasShadowMask);
}

// A writer while culling holds the shared record works on a private copy; the held record keeps
// the old values.
TEST_F(LightmapSettingsTest, GISettingsReadWhileCullingHoldsTheRecordGiveAPrivateCopy)
{
    // The settings must be the active ones, because GetGISettings() finds its record through the
    // manager slot.
    LightmapSettings& settings = NewActiveSettings();
    settings.AppendLightmaps(1, Lightmaps(2));
    SharedLightmapSettingsData& held = settings.AcquireSharedData();
    // The held reference makes this call copy the record first, so the returned settings belong to
    // the copy and the write below can't reach the held one.
    GISettings& gi = GetGISettings();
    gi.m_BounceScale = 3.0f;
    EXPECT_NE(&held, &settings.GetSharedData());
    EXPECT_EQ(1.0f, held.giSettings.m_BounceScale);
    EXPECT_EQ(3.0f, settings.GetSharedData().giSettings.m_BounceScale);
    EXPECT_EQ(2, settings.GetSharedData().bakedCount);
    // The texture tables are copied too. Sharing the pointer would leave the held record's table
    // exposed to later writes by the settings.
    EXPECT_NE(held.bakedTextures, settings.GetSharedData().bakedTextures);
    // The settings gave up their reference when they took the copy, so the test holds the last one
    // and has to release it.
    EXPECT_EQ(1, held.referenceCount.load());
    LightmapSettings::ReleaseSharedData(&held);
    // Without other holders a writer keeps the record.
    SharedLightmapSettingsData* own = &settings.GetSharedData();
    GetGISettings().m_AlbedoBoost = 2.0f;
    EXPECT_EQ(own, &settings.GetSharedData());
    // Reset keeps the lightmaps and the mode.
    settings.SetLightmapsMode(0);
    settings.SetUseShadowmask(false);
    settings.Reset();
    EXPECT_TRUE(settings.GetUseShadowmask());
    // The boost of 2 written above is back at its default of 1.
    EXPECT_EQ(1.0f, settings.GetSharedData().giSettings.m_AlbedoBoost);
    EXPECT_EQ(0, settings.GetLightmapsMode());
    EXPECT_EQ(2u, settings.GetLightmaps().size());
}

// The stored form of today (version 11) reads back the same lists, mode, GI settings and flag,
// with the renderer lookup rebuilt.
TEST_F(LightmapSettingsTest, TheStoredFormRoundTrips)
{
    LightmapSettings& settings = NewSettings();
    Texture2D* lightmap = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    m_Objects.push_back(lightmap);
    dynamic_array<LightmapData> lightmaps = Lightmaps(2);
    lightmaps[0].m_Lightmap = PPtr<Texture2D>(lightmap);
    settings.SetLightmaps(lightmaps);
    // The renderers have the IDs 500 to 502, spread over two systems in two atlases.
    settings.GetEnlightenSceneMapping() = MakeMapping(3, 2, 2, 500, 1);
    settings.GetEnlightenSceneMapping().m_Probesets.push_back(HashOf(77));
    EnlightenTerrainChunksInformation chunks;
    chunks.numChunksInX = 4;
    settings.GetEnlightenSceneMapping().m_TerrainChunks.push_back(chunks);
    settings.SetLightmapsMode(0);
    settings.SetUseShadowmask(false);
    // No one else holds the record here, so it can be written directly without a private copy.
    GISettings& gi = settings.GetSharedData().giSettings;
    gi.m_BounceScale = 2.0f;
    gi.m_IndirectOutputScale = 3.0f;
    gi.m_AlbedoBoost = 4.0f;
    gi.m_EnvironmentLightingMode = 1;
    gi.m_EnableRealtimeLightmaps = false;
    serialize_test::StoredForm form = serialize_test::StoreObject(settings);
    EXPECT_EQ(11, form.tree.GetNode(0).m_Version);
    EXPECT_EQ(2, serialize_test::Find(form.tree, {"m_GISettings"}).GetNode().m_Version);
    EXPECT_EQ(2, serialize_test::Find(form.tree, {"m_Lightmaps", "Array", "data"}).GetNode().m_Version);

    // The same stored form goes through the tolerant reader and through the plain binary reader;
    // both must give the same object.
    for (bool tolerant : {false, true})
    {
        LightmapSettings& copy = NewSettings();
        if (tolerant)
            serialize_test::ReadObjectTolerantly(form, copy);
        else
            serialize_test::ReadBytes(form.bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); });
        EXPECT_EQ(0, copy.GetLightmapsMode()) << tolerant;
        EXPECT_FALSE(copy.GetUseShadowmask()) << tolerant;
        const GISettings& read = copy.GetSharedData().giSettings;
        EXPECT_EQ(2.0f, read.m_BounceScale);
        EXPECT_EQ(3.0f, read.m_IndirectOutputScale);
        EXPECT_EQ(4.0f, read.m_AlbedoBoost);
        EXPECT_EQ(1u, read.m_EnvironmentLightingMode);
        // This flag was never changed above, so it comes back at its default of true, next to a
        // realtime flag that was switched off.
        EXPECT_TRUE(read.m_EnableBakedLightmaps);
        EXPECT_FALSE(read.m_EnableRealtimeLightmaps);
        ASSERT_EQ(2u, copy.GetLightmaps().size());
        EXPECT_EQ(lightmap->GetInstanceID(), copy.GetLightmaps()[0].m_Lightmap.GetInstanceID());
        const EnlightenSceneMapping& mapping = copy.GetEnlightenSceneMapping();
        EXPECT_EQ(3u, mapping.m_Renderers.size());
        EXPECT_EQ(2u, mapping.m_Systems.size());
        // The hashes started from base 1, so system 1 was given 1 + 1 = 2.
        EXPECT_EQ(HashOf(2), mapping.m_Systems[1].inputSystemHash);
        EXPECT_EQ(1u, mapping.m_Probesets.size());
        EXPECT_EQ(4, mapping.m_TerrainChunks[0].numChunksInX);
        // Finding 502 needs more than the list: the instance ID lookup must match the renderers
        // just read. It is the third of 3 renderers over 2 systems, so its system is 2 * 2 / 3 =
        // 1.
        ASSERT_NE(nullptr, mapping.FindRendererInformation(502)) << tolerant;
        EXPECT_EQ(1, mapping.FindRendererInformation(502)->systemId);
        // Storing the copy again and comparing the bytes also covers the stored fields that have
        // no check of their own above.
        EXPECT_EQ(serialize_test::StoreObject(settings).bytes, serialize_test::StoreObject(copy).bytes);
    }
}

namespace
{
// Moves every visited reference by 1000 and records the visit order.
class ShiftingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, int32_t) override
    {
        visited.push_back(id);
        // A null reference is recorded but stays null, since adding 1000 would make it name an
        // object.
        return id != kInstanceIDNone ? id + 1000 : id;
    }
    std::vector<InstanceID> visited;
};
}

// The remapping pass visits the renderers, the probes and the three textures of each lightmap,
// in that order; after it writes them back the renderer lookup finds the new identifiers.
TEST_F(LightmapSettingsTest, RemappingVisitsEveryReferenceAndKeepsTheRendererLookup)
{
    LightmapSettings& settings = NewSettings();
    settings.GetEnlightenSceneMapping() = MakeMapping(2, 1, 1, 40, 1);
    LightProbes& probes = Produce<LightProbes>();
    m_Objects.push_back(&probes);
    settings.SetLightProbes(&probes);
    settings.AppendLightmaps(1, Lightmaps(1));
    ShiftingFunctor functor;
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    settings.VirtualRedirectTransfer(remap);
    // IDs 40 and 41 are the mapping's two renderers, then come the probes; the three zeros are the
    // empty textures of the single lightmap.
    EXPECT_EQ((std::vector<InstanceID>{40, 41, probes.GetInstanceID(), 0, 0, 0}), functor.visited);
    // The lookup must follow the references: 40 has become 1040, so the old ID finds nothing and
    // 1041 finds the second renderer.
    EXPECT_EQ(nullptr, settings.GetEnlightenSceneMapping().FindRendererInformation(40));
    ASSERT_NE(nullptr, settings.GetEnlightenSceneMapping().FindRendererInformation(1041));
    EXPECT_EQ(1041, settings.GetEnlightenSceneMapping().FindRendererInformation(1041)->renderer.GetInstanceID());
}

namespace
{
// The older stored forms of the settings: the fields an old file holds, at its version.
struct OldGISettings
{
    static constexpr const char* kSerializedTypeName = "GISettings";
    // The has-flags here and in the next struct decide whether a field is stored at all, because a
    // missing field and a stored false are upgraded differently.
    bool hasDynamicEnvironment = false;
    bool dynamicEnvironment = false;
    bool realtime = true;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(realtime, "m_EnableRealtimeLightmaps");
        if (hasDynamicEnvironment)
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
        transfer.Align();
    }
};

struct OldLightmapSettings
{
    // The type name matches that of the real class, so the reader meets an older version of the
    // same type rather than a foreign one.
    static constexpr const char* kSerializedTypeName = "LightmapSettings";
    int32_t version = 9;
    int32_t mode = 1;
    bool hasShadowMaskMode = false;
    int32_t shadowMaskMode = 0;
    bool hasUseShadowMask = false;
    bool useShadowMask = true;
    OldGISettings gi;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the stored form, and the upgrade steps taken on reading depend on
        // it.
        transfer.SetVersion(version);
        transfer.Transfer(mode, "m_LightmapsMode");
        transfer.Transfer(gi, "m_GISettings");
        if (hasShadowMaskMode)
            transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
        if (hasUseShadowMask)
            transfer.Transfer(useShadowMask, "m_UseShadowMask");
        transfer.Align();
    }
};
}

TEST_F(LightmapSettingsTest, OlderStoredFormsAreUpgraded)
{
    struct Case
    {
        const char* what;
        OldLightmapSettings old;
        int32_t mode;
        bool shadowmask;
        bool baked, realtime;
        uint32_t environment;
    };
    // A negative argument leaves the field out of the form. For the two flags 0 stores false and 1
    // stores true, while the shadow mask mode is stored as given.
    auto old = [](int32_t version, int32_t mode, int32_t shadowMaskMode, int32_t useShadowMask, int32_t dynamicEnvironment) {
        OldLightmapSettings form;
        form.version = version;
        form.mode = mode;
        form.hasShadowMaskMode = shadowMaskMode >= 0;
        form.shadowMaskMode = shadowMaskMode;
        form.hasUseShadowMask = useShadowMask >= 0;
        form.useShadowMask = useShadowMask == 1;
        form.gi.hasDynamicEnvironment = dynamicEnvironment >= 0;
        form.gi.dynamicEnvironment = dynamicEnvironment == 1;
        return form;
    };
    // After the old form come the expected mode, shadowmask flag, baked flag, realtime flag and
    // environment mode. Versions 3 and 8 end at mode 1 whatever they stored, while version 10
    // keeps mode 2. A version 9 form without a shadow mask mode, or with mode 0, turns the flag
    // off. Version 1's stored realtime flag comes out as the baked one. A stored static
    // environment gives mode 1, and a dynamic or missing one gives 0.
    const Case cases[] = {
        {"version 9, shadow mask mode 2", old(9, 1, 2, -1, -1), 1, true, false, true, 0},
        {"version 9, no shadow mask mode", old(9, 1, -1, -1, -1), 1, false, false, true, 0},
        {"version 9, shadow mask mode 0", old(9, 1, 0, -1, -1), 1, false, false, true, 0},
        {"version 10, old flag false", old(10, 1, -1, 0, -1), 1, false, false, true, 0},
        {"version 3, any mode", old(3, 0, 1, -1, -1), 1, true, false, true, 0},
        {"version 8, mode 2", old(8, 2, 1, -1, -1), 1, true, false, true, 0},
        {"version 10, mode 2 stays", old(10, 2, -1, 1, -1), 2, true, false, true, 0},
        {"version 1, stored realtime on", old(1, 1, 1, -1, -1), 1, true, true, false, 0},
        {"GI version 1, static environment", old(10, 1, -1, 1, 0), 1, true, false, true, 1},
        {"GI version 1, dynamic environment", old(10, 1, -1, 1, 1), 1, true, false, true, 0},
    };
    for (const Case& c : cases)
    {
        // Storing takes a modifiable object, while the table of cases is constant, so each case is
        // copied first.
        OldLightmapSettings stored = c.old;
        const serialize_test::StoredForm form = serialize_test::Store(stored);
        LightmapSettings& settings = NewSettings();
        // Fields an old form lacks keep what the object held.
        settings.GetSharedData().giSettings.m_EnableBakedLightmaps = false;
        settings.GetSharedData().giSettings.m_EnvironmentLightingMode = 1;
        // The flag starts as the opposite of what is expected, so a value left untouched by the
        // reading would fail the check.
        settings.SetUseShadowmask(!c.shadowmask);
        serialize_test::ReadObjectTolerantly(form, settings);
        const GISettings& gi = settings.GetSharedData().giSettings;
        EXPECT_EQ(c.mode, settings.GetLightmapsMode()) << c.what;
        EXPECT_EQ(c.shadowmask, settings.GetUseShadowmask()) << c.what;
        EXPECT_EQ(c.realtime, gi.m_EnableRealtimeLightmaps) << c.what;
        EXPECT_EQ(c.environment, gi.m_EnvironmentLightingMode) << c.what;
        // Nine of the cases expect false, which is the value set before reading, as their forms
        // hold nothing for this flag. The version 1 case expects true and so shows its upgrade.
        EXPECT_EQ(c.baked, gi.m_EnableBakedLightmaps) << c.what;
    }
}

TEST_F(LightmapSettingsTest, MappingLookupsAndTerrainChunks)
{
    EnlightenSceneMapping mapping = MakeMapping(3, 2, 1, 700, 1);
    // A renderer listed twice: the first entry wins.
    mapping.m_Renderers[2].renderer = PPtr<Object>(700);
    // The entry was changed behind the lookup's back, so it has to be rebuilt before the repeated
    // ID can be found.
    mapping.RebuildRendererLookup();
    EXPECT_EQ(&mapping.m_Renderers[0], mapping.FindRendererInformation(700));
    // 702 was overwritten by the second 700, so no entry has it any more.
    EXPECT_EQ(nullptr, mapping.FindRendererInformation(702));
    EXPECT_EQ(Hash128(), mapping.GetRendererInputSystemHash(999));
    // 701 is the second renderer, whose system is 1 * 2 / 3 = 0, and system 0 has the hash made
    // from 1.
    EXPECT_EQ(HashOf(1), mapping.GetRendererInputSystemHash(701));
    EXPECT_EQ(nullptr, mapping.GetRendererOfSystem(-1));
    // There are two systems, so 2 is the first index past the end. Like -1 it yields null, and the
    // count for it is 0.
    EXPECT_EQ(nullptr, mapping.GetRendererOfSystem(2));
    EXPECT_EQ(0, mapping.GetSystemRendererCount(2));
    // System 1 runs from 1 * 3 / 2 = 1 to 2 * 3 / 2 = 3, which makes 2 renderers.
    EXPECT_EQ(2, mapping.GetSystemRendererCount(1));
    EXPECT_EQ(1, mapping.FindSystemIndex(HashOf(2)));
    EXPECT_EQ(-1, mapping.FindSystemIndex(HashOf(9)));
    EXPECT_EQ(&mapping.m_SystemAtlases[0], mapping.FindSystemAtlas(HashOf(2)));

    // A 4 x 2 terrain: chunk j = 5 sits in column 1 of row 1.
    EnlightenSceneMapping terrain;
    EnlightenRendererInformation entry;
    entry.renderer = PPtr<Object>(42);
    terrain.m_Renderers.push_back(entry);
    // One system for each of the 4 x 2 chunks, numbered row by row, with hashes from 300 to 307.
    for (int32_t j = 0; j < 8; ++j)
    {
        EnlightenSystemInformation system;
        system.rendererSize = 1;
        system.inputSystemHash = HashOf(300 + uint64_t(j));
        terrain.m_Systems.push_back(system);
    }
    EnlightenTerrainChunksInformation chunks;
    chunks.numChunksInX = 4;
    chunks.numChunksInY = 2;
    terrain.m_TerrainChunks.push_back(chunks);
    terrain.RebuildRendererLookup();
    Vector4f st;
    ASSERT_TRUE(terrain.GetTerrainChunkScaleOffset(st, 42, HashOf(305)));
    // Hash 305 is chunk 5: column 5 % 4 = 1 and row 5 / 4 = 1. The scale is 1/4 by 1/2, and the
    // offset is one chunk along each axis, so again 1/4 and 1/2.
    EXPECT_EQ(Vector4f(0.25f, 0.5f, 0.25f, 0.5f), st);
    EXPECT_FALSE(terrain.GetTerrainChunkScaleOffset(st, 43, HashOf(305)));
    EXPECT_FALSE(terrain.GetTerrainChunkScaleOffset(st, 42, HashOf(999)));
    int32_t x = 0, y = 0, first = -1;
    EXPECT_TRUE(terrain.GetTerrainChunksByInputSystemHash(HashOf(300), x, y));
    EXPECT_EQ(4, x);
    // A count the caller doesn't want may be passed as null; the first system and the other count
    // are still filled in.
    EXPECT_TRUE(terrain.GetTerrainChunksByRenderer(first, 42, nullptr, &y));
    EXPECT_EQ(0, first);
    EXPECT_EQ(2, y);
}

// B (2 renderers, 1 system, 1 atlas) appended to A (3, 2, 2) is renumbered past A; cutting A
// again restores B's own numbers and shifts the realtime indices from 2 by -2; cutting the last
// scene shifts nothing.
TEST_F(LightmapSettingsTest, AppendingAndRemovingScenesRenumbersTheMapping)
{
    EnlightenSceneMapping mapping = MakeMapping(3, 2, 2, 100, 1);
    mapping.m_Probesets.push_back(HashOf(50));
    // The first mapping is filled by hand and has no scene range yet; this gives all of it to
    // scene 1, so that it can be cut out again below.
    mapping.SetSceneRange(1);
    EnlightenSceneMapping b = MakeMapping(2, 1, 1, 200, 20);
    b.m_Probesets.push_back(HashOf(60));
    b.m_Probesets.push_back(HashOf(61));
    EnlightenTerrainChunksInformation chunks;
    chunks.numChunksInX = chunks.numChunksInY = 1;
    b.m_TerrainChunks.push_back(chunks);
    mapping.AppendScene(2, b);
    ASSERT_EQ(5u, mapping.m_Renderers.size());
    // B's own numbers start at 0, so each moves by what A holds: systems by 2, renderers by 3 and
    // atlases by 2.
    EXPECT_EQ(2, mapping.m_Renderers[3].systemId);
    EXPECT_EQ(3u, mapping.m_Systems[2].rendererIndex);
    EXPECT_EQ(2, mapping.m_Systems[2].atlasIndex);
    EXPECT_EQ(2, mapping.m_SystemAtlases[2].firstSystemId);
    EXPECT_EQ(2, mapping.m_TerrainChunks[0].firstSystemId);
    // Scene 2 owns one system from 2 on and two probe sets from 1 on, right behind the two systems
    // and one probe set of scene 1.
    const std::vector<SceneDataRange> appended = {{1, 0, 2, 0, 1}, {2, 2, 1, 1, 2}};
    EXPECT_EQ(appended, Ranges(mapping.m_SceneRanges));
    EXPECT_EQ(HashOf(20), mapping.GetRendererInputSystemHash(201));

    // The joined mapping is copied before the cut, so that the removal of the last scene can be
    // tried from the same start.
    EnlightenSceneMapping both = mapping;
    // The argument is the position of the range record, not the scene number: scene 1 sits in
    // record 0. The shift counts atlases, and A had 2.
    EXPECT_EQ((LightmapIndexShift{2, -2}), mapping.RemoveScene(0));
    ASSERT_EQ(2u, mapping.m_Renderers.size());
    EXPECT_EQ(0, mapping.m_Renderers[0].systemId);
    EXPECT_EQ(0u, mapping.m_Systems[0].rendererIndex);
    EXPECT_EQ(0, mapping.m_Systems[0].atlasIndex);
    EXPECT_EQ(0, mapping.m_SystemAtlases[0].firstSystemId);
    EXPECT_EQ(0, mapping.m_TerrainChunks[0].firstSystemId);
    EXPECT_EQ(2u, mapping.m_Probesets.size());
    const std::vector<SceneDataRange> cut = {{2, 0, 1, 0, 2}};
    EXPECT_EQ(cut, Ranges(mapping.m_SceneRanges));
    // The lookup must be right after the cut as well: B's renderer is found at its new place, and
    // A's are gone.
    EXPECT_EQ(HashOf(20), mapping.GetRendererInputSystemHash(201));
    EXPECT_EQ(nullptr, mapping.FindRendererInformation(100));

    // Cutting B (the last record) drops its chunk record and shifts nothing.
    EXPECT_EQ(LightmapIndexShift::None(), both.RemoveScene(1));
    EXPECT_EQ(3u, both.m_Renderers.size());
    EXPECT_TRUE(both.m_TerrainChunks.empty());
    EXPECT_EQ(1u, both.m_Probesets.size());

    // An empty mapping still gets its range record.
    EnlightenSceneMapping empty;
    mapping.AppendScene(3, empty);
    // The record starts where the next data would go, behind the one system and two probe sets
    // left after the cut, and both its counts are 0.
    EXPECT_EQ((SceneDataRange{3, 1, 0, 2, 0}), mapping.m_SceneRanges.back());
}

// An additive load of a scene with 2 lightmaps into one with 3 moves the loaded renderers' baked
// indices 0 and 1 to 3 and 4 (65535 stays) and its realtime indices past the atlases; a single
// load makes the scene own everything; every load tells GI.
TEST_F(LightmapSettingsTest, AdditiveLoadsMoveTheLoadedRenderersPastTheActiveData)
{
    RecordingEnlighten gi;
    SetIEnlighten(&gi);
    LightmapSettings& active = NewActiveSettings();
    active.SetLightmaps(Lightmaps(3));
    active.GetEnlightenSceneMapping() = MakeMapping(1, 1, 1, 900, 1);
    AwakeFromLoadQueue first(kMemTempAlloc);
    first.Add(active);
    // A single load in mode 0 appends nothing; it only records scene 7 as the owner of the 3
    // lightmaps and 1 system already there.
    OnLightmapSceneLoaded(7, first, 0);
    EXPECT_EQ((std::vector<SceneDataRange>{{7, 0, 3, 0, 0}}), Ranges(active.GetSceneLightmapRanges()));
    EXPECT_EQ((std::vector<SceneDataRange>{{7, 0, 1, 0, 0}}), Ranges(active.GetEnlightenSceneMapping().m_SceneRanges));

    LightmapSettings& loaded = NewSettings();
    loaded.SetLightmaps(Lightmaps(2));
    loaded.GetEnlightenSceneMapping() = MakeMapping(2, 1, 1, 950, 30);
    // The active settings keep their default mode 1, so this difference brings out the warning
    // checked below.
    loaded.SetLightmapsMode(0);
    LightProbes& probes = Produce<LightProbes>();
    m_Objects.push_back(&probes);
    // With a position the probes aren't empty, which matters because the load asks
    // HasLightProbes() before it takes them over.
    probes.m_Data.m_Positions.push_back(Vector3f(0, 0, 0));
    loaded.SetLightProbes(&probes);
    MeshRenderer& a = NewRenderer(0, 0);
    MeshRenderer& b = NewRenderer(1, 0xFFFF);
    MeshRenderer& none = NewRenderer(0xFFFF, 0xFFFE);
    // This renderer isn't put in the queue, so it plays one that was there before the load and
    // must keep its indices.
    MeshRenderer& elsewhere = NewRenderer(0, 0);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(loaded);
    for (MeshRenderer* renderer : {&a, &b, &none})
        queue.Add(*renderer);
    ScopedLogCapture capture;
    OnLightmapSceneLoaded(8, queue, 1);
    // The shifts are 3 for baked and 1 for realtime indices, taken from the 3 lightmaps and 1
    // atlas held before the load. Renderer a goes from 0 and 0 to 3 and 1.
    EXPECT_EQ(3, a.GetRendererData().lightmapIndex);
    EXPECT_EQ(1, a.GetRendererData().dynamicLightmapIndex);
    EXPECT_EQ(4, b.GetRendererData().lightmapIndex);
    // Indices 0xFFFE and 0xFFFF name no lightmap and must come through unchanged; adding the shift
    // would turn them into other values.
    EXPECT_EQ(0xFFFF, b.GetRendererData().dynamicLightmapIndex);
    EXPECT_EQ(0xFFFF, none.GetRendererData().lightmapIndex);
    EXPECT_EQ(0xFFFE, none.GetRendererData().dynamicLightmapIndex);
    EXPECT_EQ(0, elsewhere.GetRendererData().lightmapIndex);
    EXPECT_EQ(5u, active.GetLightmaps().size());
    EXPECT_EQ((std::vector<SceneDataRange>{{7, 0, 3, 0, 0}, {8, 3, 2, 0, 0}}), Ranges(active.GetSceneLightmapRanges()));
    EXPECT_EQ(2u, active.GetEnlightenSceneMapping().m_Systems.size());
    EXPECT_EQ(&probes, active.GetLightProbes());
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("The loaded level has a different lightmaps mode than the current one. Current: Directional. Loaded: Non-Directional. Will use: "
              "Directional.",
              capture.GetEntries()[0].message);
    EXPECT_EQ(kModeWarning, capture.GetEntries()[0].mode & kModeWarning);
    // The warning changes nothing in the active settings; their mode wins over the loaded one.
    EXPECT_EQ(1, active.GetLightmapsMode());
    EXPECT_EQ((std::vector<std::string>{"loaded 7", "loaded 8"}), gi.events);

    // Unloading the first scene moves the rest down by its 3 lightmaps and its 1 atlas; the
    // realtime GI gets the cut mapping.
    OnLightmapSceneUnloaded(7);
    // Indices from 3 on drop by 3, so 3 and 4 return to 0 and 1. The realtime index 1 drops by the
    // one atlas that was cut.
    EXPECT_EQ(0, a.GetRendererData().lightmapIndex);
    EXPECT_EQ(0, a.GetRendererData().dynamicLightmapIndex);
    EXPECT_EQ(1, b.GetRendererData().lightmapIndex);
    EXPECT_EQ(0xFFFF, none.GetRendererData().lightmapIndex);
    // Index 0 lies below the start of the shift. This renderer is among those visited, unlike in
    // the load, yet doesn't move.
    EXPECT_EQ(0, elsewhere.GetRendererData().lightmapIndex);
    EXPECT_EQ(2u, active.GetLightmaps().size());
    // One system is left, so the GI was told after the cut and not before it.
    EXPECT_EQ("data 7 '' 1", gi.events.back());
    // Unloading the last scene, or one that never contributed, moves nothing.
    OnLightmapSceneUnloaded(99);
    // Scene 8 is now the last run, so its lightmaps go without a shift and both renderers keep
    // their indices.
    OnLightmapSceneUnloaded(8);
    EXPECT_EQ(0, a.GetRendererData().lightmapIndex);
    EXPECT_EQ(1, b.GetRendererData().lightmapIndex);
    EXPECT_TRUE(active.GetLightmaps().empty());
}

// A scene with light probes only changes just the active probes; a scene whose settings are the
// active ones changes nothing.
TEST_F(LightmapSettingsTest, AdditiveLoadsWithoutLightmapsTakeOnlyTheProbes)
{
    LightmapSettings& active = NewActiveSettings();
    active.SetLightmaps(Lightmaps(1));
    LightmapSettings& loaded = NewSettings();
    LightProbes& probes = Produce<LightProbes>();
    m_Objects.push_back(&probes);
    probes.m_Data.m_Positions.push_back(Vector3f(0, 0, 0));
    loaded.SetLightProbes(&probes);
    MeshRenderer& renderer = NewRenderer(0, 0);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(loaded);
    queue.Add(renderer);
    // Mode 5 takes the same path as the additive mode 1.
    OnLightmapSceneLoaded(3, queue, 5);
    EXPECT_EQ(&probes, active.GetLightProbes());
    // The loaded settings bring neither lightmaps nor Enlighten data, so the renderer isn't
    // shifted, although the active settings hold a lightmap.
    EXPECT_EQ(0, renderer.GetRendererData().lightmapIndex);
    EXPECT_EQ(1u, active.GetLightmaps().size());
    AwakeFromLoadQueue self(kMemTempAlloc);
    self.Add(active);
    self.Add(renderer);
    // The settings in the queue are the active ones themselves. Were they merged, their one
    // lightmap would be appended again and the renderer's index would become 1.
    OnLightmapSceneLoaded(4, self, 1);
    EXPECT_EQ(0, renderer.GetRendererData().lightmapIndex);
}

// The newly active scene's settings take the previous ones' lightmaps, ranges, mapping and
// realtime textures; their own mode and GI settings stay.
TEST_F(LightmapSettingsTest, ANewActiveSceneTakesOverThePreviousSettingsData)
{
    LightmapSettings& previous = NewSettings();
    previous.AppendLightmaps(1, Lightmaps(2));
    previous.GetEnlightenSceneMapping() = MakeMapping(2, 1, 1, 300, 1);
    const LightmapTextureIDs realtime[1] = {{{TextureID(5), TextureID(6), TextureID(7)}}};
    previous.SetRealtimeLightmapTextureIDs(realtime, 1);
    // Mode 0 differs from the default 1 of the next settings, so a mode copied by mistake would
    // show up below.
    previous.SetLightmapsMode(0);
    LightmapSettings& next = NewSettings();
    next.GetSharedData().giSettings.m_BounceScale = 5.0f;
    VuzadScene* const a = reinterpret_cast<VuzadScene*>(&previous);
    VuzadScene* const b = reinterpret_cast<VuzadScene*>(&next);
    s_SceneManagers = {{a, &previous}, {b, &next}};
    SetSceneLevelManagerQuery(&FindSceneManager);
    // Without a previous scene there is nothing to take over, so the new settings must stay empty.
    OnLightmapActiveSceneChanged(nullptr, b);
    EXPECT_TRUE(next.GetLightmaps().empty());
    OnLightmapActiveSceneChanged(a, b);
    EXPECT_EQ(2u, next.GetLightmaps().size());
    EXPECT_EQ((std::vector<SceneDataRange>{{1, 0, 2, 0, 0}}), Ranges(next.GetSceneLightmapRanges()));
    EXPECT_EQ(2u, next.GetEnlightenSceneMapping().m_Renderers.size());
    // The lookup has to work in the copied mapping too, not just the renderer list.
    ASSERT_NE(nullptr, next.GetEnlightenSceneMapping().FindRendererInformation(301));
    ASSERT_EQ(1, next.GetSharedData().realtimeCount);
    // The second of the three realtime textures is compared, which shows that the entry's contents
    // came across along with the count.
    EXPECT_EQ(TextureID(6), next.GetSharedData().realtimeTextures[0].textures[1]);
    EXPECT_EQ(1, next.GetLightmapsMode());
    EXPECT_EQ(5.0f, next.GetSharedData().giSettings.m_BounceScale);
}
