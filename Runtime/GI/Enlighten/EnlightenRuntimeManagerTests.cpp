/*
 * Drives the realtime GI runtime over synthetic kit files that the fixtures write into a temporary
 * folder. The data follows one path: files are staged per scene, committed to a store keyed by
 * hash, synced into the kit's update manager, solved, and read back from atlas textures or probe
 * output. GISystems wires these parts by hand, GIFrames adds active settings so that whole frames
 * can run, and GIFramesGLES draws with the published texture on an OpenGL ES device. The fixtures
 * change process-wide state such as the graphics device, manager table slots and allocator
 * routing, so the order of their SetUp and TearDown steps matters.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>
#include "Platform/GIKit/GIKitFileWriter.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/GI/Enlighten/AlbedoUpdate.h"
#include "Runtime/GI/Enlighten/EnlightenRuntime.h"
#include "Runtime/GI/Enlighten/GIDebugView.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/Enlighten/SceneLights.h"
#include "Runtime/GI/GIHelpers.h"
#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/HashFile.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Graphics/RendererTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/FloatToHalf.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

using namespace GIKitFiles;

namespace
{
// A system has two identities. This hash names its files on disk and its entry in the store, while
// the guid below names it inside the kit, so a test passes the hash to staging and syncing and the
// guid to albedo updates and kit queries.
const Hash128 kSystemHash(0x100, 0x200);
const Geo::GeoGuid kSystemId{0x31, 0x32};
const Hash128 kFirstProbes(0x300, 1);
const Hash128 kSecondProbes(0x400, 1);
// The runtime and the fixture's own SetEnvironment both use this id, so lighting set on the
// manager directly reaches the environment that the runtime's systems are solved with.
const Geo::GeoGuid kEnvironment{5, 6};

// Owns everything a test needs to take a system or probe set through staging, commit, sync and
// solve by hand, without running frames. Derived fixtures call its SetUp and TearDown at chosen
// points, because what is installed before or removed after them decides what the manager and
// runtime see.
class GISystems : public testing::Test
{
protected:
    void SetUp() override
    {
        vfs_test::EnsureVirtualFileSystem();
        // GISystemsLifetime registers the library itself and then installs a counting allocator.
        // It clears the flag so that the registration does not run again on top of that allocator.
        if (m_InstallKitHooks)
            RegisterGILibrary();
        // TearDown copies this array back, so capabilities changed under a test's device do not
        // reach the next test. Just formatCaps is covered: a test that sets another capability,
        // such as hasAsyncReadback, has to reset it itself.
        std::copy(std::begin(GetGraphicsCaps().formatCaps), std::end(GetGraphicsCaps().formatCaps), m_SavedCaps);
        SetGfxDevice(&m_Device);
        m_Manager = HLRTManager::Create(MakeUpdateManagerProperties(4, 0, HLRTThreadGroup::Create(2)));
        m_Runtime.SetUpdateManager(m_Manager);
        // Tests that read irradiance texels back decode them as RGBM, colour times alpha times 5.
        // That holds for the format chosen here, so another format needs another decoding in those
        // tests.
        m_Runtime.SetIrradianceFormat(4);
        m_Runtime.SetEnvironmentId(kEnvironment);
        // The mapping describes one 8 x 8 atlas and one system. The system's 4 x 4 output lies at
        // the atlas corner, which is why tests can read its first texel at the start of row 0.
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 8;
        atlas.atlasHash = Hash128(9, 9);
        m_Mapping.m_SystemAtlases.push_back(atlas);
        EnlightenSystemInformation system;
        // This entry ties the two identities together: the guid, repacked as a hash, beside the
        // hash of the stored data. Calls that receive just a guid depend on it to find the
        // system's files and atlas.
        system.inputSystemHash = Hash128(kSystemId.A, kSystemId.B);
        system.radiositySystemHash = kSystemHash;
        m_Mapping.m_Systems.push_back(system);
    }
    void TearDown() override
    {
        // Syncing against empty sets takes each system and probe set out of the kit. It has to
        // come before the manager is released, since the removal still works through the manager.
        m_Runtime.SyncSystems(SortedHashSet(), m_Mapping, true);
        m_Runtime.SyncProbeSets(SortedHashSet(), m_NoProbeSets, true);
        // The fixture keeps its own hold on this manager even in GIFrames, which detaches it from
        // the runtime during SetUp, so it is released here in both cases.
        m_Manager->Release();
        SetGfxDevice(nullptr);
        std::copy(std::begin(m_SavedCaps), std::end(m_SavedCaps), GetGraphicsCaps().formatCaps);
    }
    // Puts a file where the runtime will look for it. The folder is the first two characters of
    // the relative path, and the result of mkdir is ignored because the folder already exists from
    // the second file of a hash onwards. ASSERT_TRUE leaves just this helper: a failed write fails
    // the test, but the caller carries on.
    void Write(const Hash128& hash, const char* extension, const Bytes& bytes)
    {
        const core::string relative = HashFileRelativePath(hash, extension);
        mkdir((m_Folder / std::string(relative.c_str(), 2)).c_str(), 0755);
        ASSERT_TRUE(vfs_test::WriteWholeFile(m_Folder / relative.c_str(), bytes));
    }
    // Writes the full set of files staged for the system. Without material data the "caw" file is
    // left out, which is enough to make staging refuse the whole system.
    void WriteSystem(bool withMaterialData = true)
    {
        Write(kSystemHash, "iws.neo", InputWorkspaceFile(kSystemId));
        Write(kSystemHash, "vis", VisibilityFile());
        Write(kSystemHash, "rsc.neo", RadSystemCoreFile(kSystemId, 4, 4));
        Write(kSystemHash, "rgb", RGBXFile(4, 4, 0x01010101u));
        // One chart id per texel, so the vector needs 4 x 4 = 16 entries; the size has to follow
        // the dimensions used for the core and RGB files above.
        Write(kSystemHash, "ecm", ChartMaskFile(4, 4, std::vector<int32_t>(16, 1)));
        if (withMaterialData)
            Write(kSystemHash, "caw", ClusterAlbedoFile(kSystemId));
    }
    // The probe count goes into both files, and it must also match the count in the ProbeSetIndex
    // a test puts into its layout for this hash.
    void WriteProbeSet(const Hash128& hash, const Geo::GeoGuid& id, int32_t probes)
    {
        Write(hash, "rpc.neo", RadProbeSetCoreFile(id, probes));
        Write(hash, "pos", ProbePositionsFile(uint32_t(probes), size_t(probes)));
    }
    static SortedHashSet Set(std::initializer_list<Hash128> hashes)
    {
        SortedHashSet set;
        for (const Hash128& hash : hashes)
            set.Insert(hash);
        return set;
    }
    core::string Folder() const { return core::string(m_Folder.Path().c_str()); }
    // Fills a cube of one colour: 6 faces of 8 x 8 texels with 4 floats each, 1536 values. It goes
    // straight to the fixture's manager, past the runtime's size check and its comparison with the
    // environment sent before, so GIFrames tests call SetEnvironmentData on the runtime instead.
    void SetEnvironment(float r, float g, float b)
    {
        std::vector<float> values;
        for (int i = 0; i < 6 * 8 * 8; ++i)
            values.insert(values.end(), {r, g, b, 1.0f});
        m_Manager->SetEnvironment(kEnvironment, 8, values.data(), values.size());
    }
    // Update hands the work to the kit and FlushAndWait blocks until it is done; without the wait
    // a test could read output from before the solve. No runtime frame is involved, so the atlas
    // keeps its dirty flags and nothing is uploaded.
    void Solve()
    {
        m_Manager->Update();
        m_Manager->FlushAndWait();
    }
    // Reduces the capture to plain strings, so that a test can compare the complete list at once.
    // Such a comparison also fails on an extra message or a different order.
    static std::vector<std::string> Messages(const ScopedLogCapture& capture)
    {
        std::vector<std::string> messages;
        for (const CapturedLogEntry& entry : capture.GetEntries())
            messages.push_back(entry.message);
        return messages;
    }

    vfs_test::TempDirectory m_Folder;
    // Members are destroyed in reverse order, so the device and the folder above it outlive
    // m_Runtime, which may still hold textures when it is destroyed.
    RecordingGfxDevice m_Device;
    uint32_t m_SavedCaps[kGraphicsFormatCount];
    HLRTManager* m_Manager = nullptr;
    EnlightenRuntimeManager m_Runtime;
    EnlightenSceneMapping m_Mapping;
    dynamic_array<ProbeSetIndex> m_NoProbeSets{kMemTempAlloc};
    bool m_InstallKitHooks = true;
};
}

TEST_F(GISystems, ASystemTwoScenesNameIsStoredAndAddedOnceAndStaysWhileOneStillNamesIt)
{
    WriteSystem();
    ScopedLogCapture capture;
    m_Runtime.StageSceneSystems(1, Folder(), Set({kSystemHash}));
    m_Runtime.StageSceneSystems(2, Folder(), Set({kSystemHash}));
    m_Runtime.CommitSceneData(1);
    m_Runtime.CommitSceneData(2);
    EXPECT_EQ(m_Runtime.GetStoredSystemHashes().size(), 1u);
    // The set passed in is the complete wanted state, not a list of additions: a hash that is not
    // in it leaves the kit, as the empty set further down shows.
    m_Runtime.SyncSystems(m_Runtime.GetStoredSystemHashes(), m_Mapping, true);
    ASSERT_EQ(m_Runtime.GetAddedSystems().size(), 1u);
    EXPECT_TRUE(m_Manager->IsSystemInUpdateManager(kSystemId));
    // Adding a system queues an albedo update for it. The tests that count queue entries run a
    // frame first to get rid of this one.
    EXPECT_EQ(m_Runtime.GetPendingAlbedoUpdates().count(kSystemId), 1u);
    AtlasedSystem* system = m_Runtime.FindSystem(kSystemId);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->m_Atlas, nullptr);
    EXPECT_EQ(system->m_Atlas->useCount.load(), 2);
    // The other scene is unloaded: the remaining one still names the system.
    m_Runtime.PruneStoredSystems(Set({kSystemHash}));
    // This drops stored data that no system in the kit uses. The system was synced above, so its
    // data counts as used and has to survive both the prune and this call.
    m_Runtime.DropUnusedStoreData();
    m_Runtime.SyncSystems(Set({kSystemHash}), m_Mapping, true);
    EXPECT_TRUE(m_Manager->IsSystemInUpdateManager(kSystemId));
    EXPECT_NE(m_Runtime.FindRadiosityData(kSystemHash), nullptr);
    EXPECT_TRUE(capture.GetEntries().empty()) << (capture.GetEntries().empty() ? "" : capture.GetEntries()[0].message);
    // Once nothing names it, it leaves the kit and the store, and its atlas is unused.
    GIAtlas* atlas = system->m_Atlas;
    // The atlas pointer was taken beforehand because the system is removed here and its pointer
    // must not be used afterwards. The atlas itself is still readable, so its use count can be
    // checked. The stored data goes in the same call, with no separate drop.
    m_Runtime.SyncSystems(SortedHashSet(), m_Mapping, true);
    EXPECT_FALSE(m_Manager->IsSystemInUpdateManager(kSystemId));
    EXPECT_EQ(m_Runtime.FindRadiosityData(kSystemHash), nullptr);
    EXPECT_EQ(atlas->useCount.load(), 0);
}

TEST_F(GISystems, ASystemWithoutMaterialDataReadsTheOtherFilesAndIsReportedMissing)
{
    WriteSystem(false);
    ScopedLogCapture capture;
    m_Runtime.StageSceneSystems(1, Folder(), Set({kSystemHash}));
    m_Runtime.CommitSceneData(1);
    // Storing is all or nothing: five of the six files were readable, yet the commit leaves no
    // entry behind.
    EXPECT_TRUE(m_Runtime.GetStoredSystemHashes().empty());
    // Copied at this point because the capture keeps growing; the sync further down adds a message
    // of its own, and the count of one is meant for staging alone.
    const std::vector<std::string> staged = Messages(capture);
    // Stored data no system in the kit uses is dropped.
    WriteSystem();
    m_Runtime.StageSceneSystems(2, Folder(), Set({kSystemHash}));
    m_Runtime.CommitSceneData(2);
    EXPECT_EQ(m_Runtime.GetStoredSystemHashes().size(), 1u);
    // The second scene's data was committed but never synced, so no system in the kit uses it.
    // That makes it the opposite case to the shared system in the test above.
    m_Runtime.DropUnusedStoreData();
    EXPECT_TRUE(m_Runtime.GetStoredSystemHashes().empty());
    EXPECT_EQ(m_Runtime.FindRadiosityData(kSystemHash), nullptr);
    std::remove((m_Folder / HashFileRelativePath(kSystemHash, "caw").c_str()).c_str());
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(staged[0].rfind("Failed opening GI file at relative path: '", 0), 0u);
    EXPECT_NE(staged[0].find(".caw'"), std::string::npos);
    // The store is empty again, so the hash is in the mapping and in the wanted set but has no
    // data behind it. The sync reports that and adds nothing, where it could otherwise have added
    // a system without a workspace.
    m_Runtime.SyncSystems(Set({kSystemHash}), m_Mapping, true);
    EXPECT_EQ(Messages(capture).back(),
              "Error adding Enlighten system data: " + std::string(Hash128ToString(kSystemHash).c_str()) + ". RadiosityData is missing.");
    EXPECT_TRUE(m_Runtime.GetAddedSystems().empty());
}

TEST_F(GISystems, ACorruptSystemIsRefusedAtStagingAndTheKitKeepsSolving)
{
    WriteSystem();
    Bytes core = RadSystemCoreFile(kSystemId, 4, 4);
    // Overwrites the first four bytes of an otherwise valid core file, so the reader refuses it at
    // its format check before any of its contents matter. The other files on disk stay valid.
    PatchValue(core, 0, int32_t(0x0BADF00D));
    Write(kSystemHash, "rsc.neo", core);
    ScopedLogCapture capture;
    m_Runtime.StageSceneSystems(1, Folder(), Set({kSystemHash}));
    m_Runtime.CommitSceneData(1);
    EXPECT_TRUE(m_Runtime.GetStoredSystemHashes().empty());
    const std::string relative = HashFileRelativePath(kSystemHash, "rsc.neo").c_str();
    // Two messages are expected in this order: the reader's reason, then the path of the file. The
    // second one ends in a newline that belongs to the text, so the comparison needs it.
    EXPECT_EQ(Messages(capture),
              (std::vector<std::string>{"ReadRadSystemCore failed : invalid data format", "Failed reading from: '" + relative + "'.\n"}));
    // The kit holds no system here, but an update still counts as one solve. This shows that the
    // refused data left the manager in working order.
    Solve();
    EXPECT_EQ(m_Manager->GetSolveCount(), 1);
}

TEST_F(GISystems, OutputIsReadyWhenEverySystemsAtlasIsUploadedAndValid)
{
    // With no systems there is nothing to wait for, so the answer is ready from the start.
    EXPECT_EQ(m_Runtime.IsOutputReady(), 1);
    WriteSystem();
    m_Runtime.StageSceneSystems(1, Folder(), Set({kSystemHash}));
    m_Runtime.CommitSceneData(1);
    m_Runtime.SyncSystems(m_Runtime.GetStoredSystemHashes(), m_Mapping, true);
    // Not solved yet.
    EXPECT_EQ(m_Runtime.IsOutputReady(), 0);
    SetEnvironment(0.5f, 0.5f, 0.5f);
    Solve();
    GIAtlas& atlas = *m_Runtime.FindSystem(kSystemId)->m_Atlas;
    // The solve made the output valid but also dirty, as it has not been uploaded. Valid output
    // alone does not make the atlas ready.
    EXPECT_EQ(m_Runtime.IsOutputReady(), 0);
    // Uploaded: the dirty flags cleared. A dirty directionality texture does not count in the
    // non-directional mode, but does in the directional one; the third texture always counts.
    atlas.dirty[0] = atlas.dirty[2] = 0;
    EXPECT_EQ(m_Runtime.IsOutputReady(), 1);
    // Only entries 0 and 2 were cleared, so entry 1, the directionality texture, is still dirty
    // from the solve. The directional mode includes it and the answer falls back to 0 without any
    // new work.
    m_Runtime.SetLightmapsModeAtBuild(1);
    EXPECT_EQ(m_Runtime.IsOutputReady(), 0);
    m_Runtime.SetLightmapsModeAtBuild(0);
    atlas.dirty[2] = 1;
    EXPECT_EQ(m_Runtime.IsOutputReady(), 0);
}

TEST_F(GISystems, TheEnvironmentTakesExactlySixFacesOfTheResolution)
{
    ASSERT_EQ(m_Runtime.GetEnvironmentResolution(), 8);
    dynamic_array<float> values(kMemTempAlloc);
    // The exact size is 6 x 8 x 8 x 4 = 1536 floats. One value fewer is refused, while an empty
    // array, tried last, is accepted as a valid request.
    values.resize_initialized(1535, 0.5f);
    EXPECT_EQ(m_Runtime.SetEnvironmentData(values), 0);
    values.resize_initialized(1536, 0.5f);
    EXPECT_EQ(m_Runtime.SetEnvironmentData(values), 1);
    values.clear();
    EXPECT_EQ(m_Runtime.SetEnvironmentData(values), 1);
}

TEST_F(GISystems, AlbedoForAnUnknownSystemNamesTheZeroHash)
{
    ScopedLogCapture capture;
    // The id is in neither the mapping nor the kit, so no data hash can be found for it. The
    // message prints that empty lookup result, not the guid that was asked for.
    EXPECT_FALSE(m_Runtime.ApplyAlbedo(Geo::GeoGuid{1, 2}));
    EXPECT_EQ(Messages(capture), std::vector<std::string>{"Failed to apply albedo. SystemCoreData 00000000000000000000000000000000 not found."});
}

TEST_F(GISystems, AnAddedSystemSolvesItsAlbedoIntoTheAtlas)
{
    WriteSystem();
    m_Runtime.StageSceneSystems(1, Folder(), Set({kSystemHash}));
    m_Runtime.CommitSceneData(1);
    m_Runtime.SyncSystems(m_Runtime.GetStoredSystemHashes(), m_Mapping, true);
    RadiosityData* data = m_Runtime.FindRadiosityData(kSystemHash);
    ASSERT_NE(data, nullptr);
    const uint8_t half[4] = {128, 128, 128, 255};
    // A single grey texel fills the whole albedo buffer, so the expected result does not depend on
    // where a texel lies. The albedo is 128 / 255, about 0.502. ApplyAlbedo then has to run before
    // the solve, since it is what hands the workspace to the kit.
    Enlighten::InitialiseAlbedoBufferFromTexture(half, 1, 1, *data->GetDynamicMaterialWorkspace());
    ASSERT_TRUE(m_Runtime.ApplyAlbedo(kSystemId));
    SetEnvironment(0.2f, 0.4f, 0.6f);
    Solve();
    AtlasedSystem* system = m_Runtime.FindSystem(kSystemId);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(m_Runtime.GetSystemAtlasTexture(kSystemHash, 0), system->m_Atlas->GetTexture(0));
    EXPECT_EQ(m_Runtime.GetSystemAtlasTexture(Hash128(1, 2), 0), nullptr);
    // Solving alone sets both flags. The dirty flag stays at 1 because uploading is part of a
    // runtime frame, and this test runs none.
    EXPECT_EQ(system->m_Atlas->dirty[0], 1);
    EXPECT_EQ(system->m_Atlas->valid[0], 1);
    ImageReference image;
    ASSERT_TRUE(system->m_Atlas->GetTexture(0)->GetWritableImageReference(image, 0, 0));
    // RGBM of range 5 at the system's first texel: about (0.1, 0.2, 0.3) times 128/255.
    const uint8_t* texel = image.GetRowPtr(0);
    // Alpha scales the colour. An alpha byte of 16, for example, gives a multiplier of about
    // 0.314, and a blue byte of 245 then decodes to about 0.301, the value expected for 0.6 times
    // 0.502.
    const float m = texel[3] / 255.0f * 5.0f;
    EXPECT_NEAR(texel[2] / 255.0f * m, 0.6f * 128.0f / 255.0f, 0.01f);
    EXPECT_NEAR(texel[0] / 255.0f * m, 0.2f * 128.0f / 255.0f, 0.01f);
}

TEST_F(GISystems, ProbeOutputFollowsTheLightProbesLayout)
{
    WriteProbeSet(kFirstProbes, Geo::GeoGuid{0x41, 1}, 2);
    WriteProbeSet(kSecondProbes, Geo::GeoGuid{0x42, 1}, 3);
    m_Runtime.StageSceneProbeSets(1, Folder(), Set({kFirstProbes, kSecondProbes}));
    m_Runtime.CommitSceneData(1);
    dynamic_array<ProbeSetIndex> layout(kMemTempAlloc);
    // Each layout entry is a hash, the index of its first probe and its probe count. The first set
    // covers outputs 0 and 1 and the second 2 to 4, which gives the total of 5 passed below.
    layout.push_back(ProbeSetIndex{kFirstProbes, 0, 2});
    layout.push_back(ProbeSetIndex{kSecondProbes, 2, 3});
    // The output array is sized before the sets are added, so that each set's offset already
    // points into an array of the right length.
    m_Runtime.AdaptProbeOutput(&layout, 5);
    m_Runtime.SyncProbeSets(Set({kFirstProbes, kSecondProbes}), layout, false);
    EXPECT_EQ(m_Runtime.GetAddedProbeSets().size(), 2u);
    ASSERT_EQ(m_Runtime.GetProbeOutput().size(), 5u);
    SetEnvironment(0.25f, 0.5f, 0.75f);
    Solve();
    // Index 4 is the last probe of the second set. The coefficients are grouped by channel, nine
    // apiece, so sh[0], sh[9] and sh[18] are the constant terms of red, green and blue; green here
    // is the environment's 0.5.
    EXPECT_EQ(m_Runtime.GetProbeOutput()[4].sh[9], 0.5f);

    // The first set leaves the layout: the output is zeroed and the second comes back at 0.
    dynamic_array<ProbeSetIndex> smaller(kMemTempAlloc);
    smaller.push_back(ProbeSetIndex{kSecondProbes, 0, 3});
    // A changed layout invalidates the offsets the kit was given, so this call also takes the
    // probe sets out of the kit. The caller must sync again before the next solve, or the zeroed
    // output stays as it is.
    m_Runtime.AdaptProbeOutput(&smaller, 3);
    ASSERT_EQ(m_Runtime.GetProbeOutput().size(), 3u);
    EXPECT_TRUE(m_Runtime.GetAddedProbeSets().empty());
    EXPECT_EQ(m_Runtime.GetProbeOutput()[0].sh[9], 0.0f);
    m_Runtime.SyncProbeSets(Set({kSecondProbes}), smaller, false);
    Solve();
    EXPECT_EQ(m_Runtime.GetProbeOutput()[0].sh[0], 0.25f);
    EXPECT_EQ(m_Runtime.GetProbeOutput()[2].sh[18], 0.75f);

    // Without light probes the output is empty.
    m_Runtime.AdaptProbeOutput(nullptr, 0);
    EXPECT_EQ(m_Runtime.GetProbeOutput().size(), 0u);
}

namespace
{
// Counts the kit's allocations that are still live, forwarding them to the label "GI".
class LiveKitAllocations final : public Geo::IGeoAllocator
{
public:
    // A failed allocation is not counted, because no Free will follow for it. The balance
    // therefore returns to 0 only when each block handed out has come back.
    void* Allocate(size_t size, size_t alignment, const char*) override
    {
        void* pointer = VZ_MALLOC_ALIGNED(kMemGI, size, alignment);
        if (pointer != nullptr)
            ++live;
        return pointer;
    }
    void Free(void* pointer, const char*) override
    {
        --live;
        VZ_FREE(kMemGI, pointer);
    }
    // Atomic because the kit's thread group works beside the test thread, and a plain int could
    // lose updates if both reached the allocator at once.
    std::atomic<int> live{0};
};

// Counts the blocks of the label "GI" that are still live (the kit's, through its hook, and the
// engine's own), forwarding every call to the allocator that serves the label.
class LiveLabelBlocks final : public BaseAllocator
{
public:
    // Keeps a reference to the wrapped allocator, which must outlive this object. The size,
    // ownership and freeing calls go through to it, so blocks made before the wrapper was
    // installed are still recognised.
    explicit LiveLabelBlocks(BaseAllocator& inner)
        : BaseAllocator("ALLOC_TEST_LIVE_GI")
        , m_Inner(inner)
    {
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        void* pointer = m_Inner.Allocate(size, alignment);
        if (pointer != nullptr)
            ++live;
        return pointer;
    }
    void* Reallocate(void* ptr, size_t size, size_t alignment) override
    {
        void* pointer = m_Inner.Reallocate(ptr, size, alignment);
        // Only a reallocation from null makes a new block. One that grows or moves an existing
        // block leaves the number of live blocks as it was.
        if (ptr == nullptr && pointer != nullptr)
            ++live;
        return pointer;
    }
    void Deallocate(void* ptr) override
    {
        if (ptr != nullptr)
            --live;
        m_Inner.Deallocate(ptr);
    }
    bool TryDeallocate(void* ptr) override
    {
        // The inner allocator may not own the pointer, so the count goes down only after it
        // reports that it freed the block.
        const bool freed = m_Inner.TryDeallocate(ptr);
        if (freed && ptr != nullptr)
            --live;
        return freed;
    }
    bool Contains(const void* ptr) const override { return m_Inner.Contains(ptr); }
    size_t GetPtrSize(const void* ptr) const override { return m_Inner.GetPtrSize(ptr); }
    std::atomic<int> live{0};

private:
    BaseAllocator& m_Inner;
};

// Runs the base fixture with both allocation paths counted: the kit's own hook and the memory
// label GI. TearDown expects both counts to be back at 0, which turns a forgotten block anywhere
// in a test's life into a failure.
class GISystemsLifetime : public GISystems
{
protected:
    void SetUp() override
    {
        RegisterGILibrary();
        // Installed before GISystems::SetUp creates the manager. Blocks allocated earlier would be
        // missing from the count but still be subtracted when freed, and the balance would no
        // longer mean anything.
        Geo::SetAllocator(&m_Counter);
        m_InstallKitHooks = false;
        MemoryManager::LabelRouting routing;
        GetMemoryManager().GetLabelRouting(routing);
        ASSERT_NE(routing.labels[kMemGIId], nullptr);
        m_LabelCounter.reset(new LiveLabelBlocks(*routing.labels[kMemGIId]));
        routing.labels[kMemGIId] = m_LabelCounter.get();
        m_Routing = routing;
        // The call swaps: afterwards m_Routing holds the routing that was active before. That is
        // why TearDown can make the very same call with the same variable to put the old routing
        // back.
        GetMemoryManager().ExchangeLabelRouting(m_Routing);
        GISystems::SetUp();
    }
    void TearDown() override
    {
        GISystems::TearDown();
        // The runtime's own blocks have to be gone before the counts are read, but as a member it
        // would be destroyed only after TearDown. It is destroyed by hand and then built again in
        // place, because the fixture's destructor will still run the member's destructor and needs
        // a live object there.
        m_Runtime.~EnlightenRuntimeManager();
        new (&m_Runtime) EnlightenRuntimeManager();
        EXPECT_EQ(m_Counter.live.load(), 0);
        EXPECT_EQ(m_LabelCounter->live.load(), 0) << "blocks of the label GI";
        // The routing changes back after the counts are checked, and before m_LabelCounter is
        // destroyed with the fixture; until then the label still points at it.
        GetMemoryManager().ExchangeLabelRouting(m_Routing);
        // Replaces the counting allocator as the kit's hook before m_Counter goes away with the
        // fixture.
        RegisterGILibrary();
    }
    LiveKitAllocations m_Counter;
    std::unique_ptr<LiveLabelBlocks> m_LabelCounter;
    MemoryManager::LabelRouting m_Routing;
};
}

// A whole life: data staged and stored, systems and probe sets added, solved, removed and erased,
// the update manager released with a solve in flight: every kit allocation is freed.
TEST_F(GISystemsLifetime, EverythingTheKitAllocatedIsFreed)
{
    WriteSystem();
    WriteProbeSet(kFirstProbes, Geo::GeoGuid{0x41, 1}, 2);
    m_Runtime.StageSceneSystems(1, Folder(), Set({kSystemHash}));
    m_Runtime.StageSceneProbeSets(1, Folder(), Set({kFirstProbes}));
    // The same system is staged a second time before either commit, so two sets of loaded data
    // exist for one store entry. The surplus set has to be freed as well.
    m_Runtime.StageSceneSystems(2, Folder(), Set({kSystemHash}));
    m_Runtime.CommitSceneData(1);
    m_Runtime.CommitSceneData(2);
    dynamic_array<ProbeSetIndex> layout(kMemTempAlloc);
    layout.push_back(ProbeSetIndex{kFirstProbes, 0, 2});
    m_Runtime.AdaptProbeOutput(&layout, 2);
    m_Runtime.SyncSystems(m_Runtime.GetStoredSystemHashes(), m_Mapping, true);
    m_Runtime.SyncProbeSets(m_Runtime.GetStoredProbeSetHashes(), layout, true);
    EXPECT_TRUE(m_Runtime.ApplyAlbedo(kSystemId));
    dynamic_array<float> environment(kMemTempAlloc);
    environment.resize_initialized(1536, 1.0f);
    EXPECT_EQ(m_Runtime.SetEnvironmentData(environment), 1);
    Solve();
    // There is deliberately no FlushAndWait after this update, so TearDown starts while the kit
    // may still be working.
    m_Manager->Update();
}

namespace
{
// The runtime takes a plain function pointer as its query, so the answer has to live in a static.
// It outlasts a test, and GIFrames::SetUp sets it back to true for the next one.
bool s_RealtimeGIOn = true;
bool RealtimeGIOn()
{
    return s_RealtimeGIOn;
}

// Each albedo update of a system queues another system, so the queue neither empties nor shrinks.
void CountCall(void* count)
{
    ++*static_cast<int32_t*>(count);
}

bool RequeueAnother(EnlightenRuntimeManager& manager, const Geo::GeoGuid& id)
{
    // Handling {100, 1} queues {101, 1}, which queues {102, 1}, and so on. One entry leaves as one
    // arrives, so the queue length stays the same from frame to frame.
    manager.QueueAlbedoUpdate(Geo::GeoGuid{id.A + 1, id.B});
    return true;
}

// Frames of the runtime manager over its own update manager, with active lightmap and graphics
// settings that carry the test's scene mapping.
class GIFrames : public GISystems
{
protected:
    void SetUp() override
    {
        GISystems::SetUp();
        // The runtime builds its own update manager when the scene is integrated.
        m_Runtime.SetUpdateManager(nullptr);
        s_RealtimeGIOn = true;
        m_Runtime.SetRealtimeGIEnabledQuery(&RealtimeGIOn);
        m_PreviousLightmapSettings = GetManagerPtrFromTable(kLightmapSettingsSlot);
        m_PreviousGraphicsSettings = GetManagerPtrFromTable(kGraphicsSettingsSlot);
        m_Settings = static_cast<LightmapSettings*>(
            Object::Produce(nullptr, &LightmapSettings::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        m_Graphics = static_cast<GraphicsSettings*>(
            Object::Produce(nullptr, &GraphicsSettings::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        // The settings receive a copy of the mapping. LoadScene passes the fixture's own
        // m_Mapping, so a later change in a test may have to be made in both places, as the probe
        // set test does.
        m_Settings->GetEnlightenSceneMapping() = m_Mapping;
        m_Settings->SetLightmapsMode(0);
        SetManagerPtrInTable(kLightmapSettingsSlot, m_Settings);
        SetManagerPtrInTable(kGraphicsSettingsSlot, m_Graphics);
        // The worker count comes from the usage percentage and the processor count: 50 percent of
        // 6 gives 3 workers, and a later change to 100 percent gives 6.
        SetUsage(50);
        m_Runtime.SetProcessorCount(6);
    }
    void TearDown() override
    {
        // Clears the runtime while the lightmap and graphics settings are still active, and ahead
        // of the base TearDown, which handles only the manager the fixture created itself.
        m_Runtime.ClearAll();
        GISystems::TearDown();
        // The table slots get their previous pointers back before the settings objects are
        // destroyed, so the table does not refer to dead objects at any point.
        SetManagerPtrInTable(kLightmapSettingsSlot, m_PreviousLightmapSettings);
        SetManagerPtrInTable(kGraphicsSettingsSlot, m_PreviousGraphicsSettings);
        DestroySingleObject(m_Settings);
        DestroySingleObject(m_Graphics);
    }
    void SetUsage(int32_t usage)
    {
        // Sets the value in each tier, so the result does not depend on which tier is active.
        for (TierGraphicsSettings& tier : m_Graphics->m_TierSettings)
            tier.realtimeGICPUUsage = usage;
    }
    // Loads and integrates the system as a scene load does.
    void LoadScene()
    {
        WriteSystem();
        // Updates are suspended for the load, and OnSceneLoaded ends the suspension once the
        // staged data is integrated. A test that loads a scene in another way has to keep these
        // calls in pairs.
        m_Runtime.SuspendUpdates();
        EXPECT_EQ(m_Runtime.LoadSceneData(1, Folder().c_str(), m_Mapping), 1);
        m_Runtime.OnSceneLoaded(1);
    }
    // Looks the manager up on each call because the runtime replaces it when the worker count
    // changes. It dereferences the pointer, so it can be used only once LoadScene has made the
    // runtime build a manager.
    HLRTManager& Kit() { return *m_Runtime.GetUpdateManager(); }
    // A frame that finds the kit idle (a busy kit makes the frame skip its GI work).
    void Frame()
    {
        Kit().FlushAndWait();
        m_Runtime.Update();
        // The second wait lets the solve started by this frame finish, so counters and output can
        // be read right after the call. The result is uploaded by the frame that follows.
        Kit().FlushAndWait();
    }

    LightmapSettings* m_Settings = nullptr;
    GraphicsSettings* m_Graphics = nullptr;
    Object* m_PreviousLightmapSettings = nullptr;
    Object* m_PreviousGraphicsSettings = nullptr;
};
}

TEST_F(GIFrames, WithRealtimeGIOffAFrameTouchesNeitherTheQueuesNorTheKit)
{
    LoadScene();
    Frame();
    const int64_t commands = Kit().GetCommandCount();
    const uint64_t solves = m_Runtime.GetSolveCount();
    // Gives the runtime something it would normally work on. The one entry still being there after
    // three updates shows that the queue was left alone, not that it happened to be empty.
    m_Runtime.QueueAlbedoUpdate(kSystemId);
    s_RealtimeGIOn = false;
    for (int i = 0; i < 3; ++i)
        m_Runtime.Update();
    EXPECT_EQ(Kit().GetCommandCount(), commands);
    EXPECT_EQ(m_Runtime.GetSolveCount(), solves);
    EXPECT_EQ(m_Runtime.GetPendingAlbedoUpdateCount(), 1u);
}

TEST_F(GIFrames, ALoadedSceneIsSolvedUploadedAndPublished)
{
    ScopedLogCapture capture;
    // Without data yet: the atlas has no output and default textures are published.
    m_Runtime.PublishRealtimeLightmaps(m_Mapping);
    const std::string missing = "GI output for inputsystem: " + std::string(Hash128ToString(Hash128(kSystemId.A, kSystemId.B)).c_str()) + " (" +
                                std::string(Hash128ToString(kSystemHash).c_str()) + ") is missing.";
    EXPECT_EQ(Messages(capture), std::vector<std::string>{missing});
    ASSERT_EQ(m_Settings->GetSharedData().realtimeCount, 1);
    EXPECT_EQ(m_Settings->GetSharedData().realtimeTextures[0].textures[0], BuiltinTextures::GetDefaultTextureID(2));

    LoadScene();
    EXPECT_FALSE(m_Runtime.IsSuspended());
    ASSERT_EQ(m_Runtime.GetAddedSystems().size(), 1u);
    Texture2D* irradiance = m_Runtime.GetSystemAtlasTexture(kSystemHash, 0);
    ASSERT_NE(irradiance, nullptr);
    // Integration publishes the new atlas texture at once, before it has been solved. From here on
    // the shared data no longer shows the default texture checked above.
    EXPECT_EQ(m_Settings->GetSharedData().realtimeTextures[0].textures[0], irradiance->GetTextureID());
    // Two debug texture kinds are followed together. The version of kind 3 has to move when the
    // atlas is uploaded, while kind 0 must not, so a debug view does not rebuild a texture that
    // has not changed.
    const Hash128 versionBefore = m_Runtime.GetDebugTextureVersion(kSystemId, 3);
    const Hash128 plainBefore = m_Runtime.GetDebugTextureVersion(kSystemId, 0);
    dynamic_array<float> environment(kMemTempAlloc);
    for (int i = 0; i < 6 * 8 * 8; ++i)
        for (float value : {0.2f, 0.4f, 0.6f, 1.0f})
            environment.push_back(value);
    ASSERT_EQ(m_Runtime.SetEnvironmentData(environment), 1);
    // The first frame runs the albedo update, the upload and the solve; the second uploads.
    Frame();
    Frame();
    EXPECT_EQ(m_Runtime.GetPendingAlbedoUpdateCount(), 0u);
    EXPECT_EQ(m_Runtime.GetAlbedoUploadFrameCount(), 1);
    // The newly made textures, then the first solve's output.
    EXPECT_EQ(m_Runtime.GetAtlasUploadCount(), 2);
    EXPECT_NE(m_Runtime.GetDebugTextureVersion(kSystemId, 3), versionBefore);
    EXPECT_EQ(m_Runtime.GetDebugTextureVersion(kSystemId, 0), plainBefore);
    EXPECT_EQ(Messages(capture).size(), 1u);
}

TEST_F(GIFrames, TheEnvironmentIsSentAgainOnlyWhenItsHashChanges)
{
    LoadScene();
    Frame();
    dynamic_array<float> environment(kMemTempAlloc);
    environment.resize_initialized(1536, 0.25f);
    const int64_t before = Kit().GetInputChangedCount();
    ASSERT_EQ(m_Runtime.SetEnvironmentData(environment), 1);
    ASSERT_EQ(m_Runtime.SetEnvironmentData(environment), 1);
    Kit().FlushAndWait();
    // Two identical calls raise the count by one: the second finds the hash unchanged.
    // Invalidating makes the next frame send the data once more, for a total of two, and the frame
    // after that sends nothing.
    EXPECT_EQ(Kit().GetInputChangedCount(), before + 1);
    m_Runtime.InvalidateEnvironment();
    Frame();
    EXPECT_EQ(Kit().GetInputChangedCount(), before + 2);
    Frame();
    EXPECT_EQ(Kit().GetInputChangedCount(), before + 2);
}

TEST_F(GIFrames, WithAScenesRenderSettingsTheEnvironmentFollowsTheirAmbient)
{
    LoadScene();
    Frame();
    RenderSettings* settings = static_cast<RenderSettings*>(
        Object::Produce(nullptr, &RenderSettings::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    Object* previous = GetManagerPtrFromTable(kRenderSettingsSlot);
    // The runtime reads the ambient from whatever object is in this slot. With render settings
    // present, a frame derives the environment from them and no test code sends any data.
    SetManagerPtrInTable(kRenderSettingsSlot, settings);
    settings->m_AmbientMode = 3;
    settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    const int64_t before = Kit().GetInputChangedCount();
    Frame();
    EXPECT_EQ(Kit().GetInputChangedCount(), before + 1) << "the ambient's cube is sent";
    Frame();
    EXPECT_EQ(Kit().GetInputChangedCount(), before + 1) << "the same ambient is not sent again";
    settings->m_AmbientSkyColor = ColorRGBAf(0.25f, 0.5f, 0.5f, 1.0f);
    Frame();
    EXPECT_EQ(Kit().GetInputChangedCount(), before + 2) << "a new ambient colour";
    s_RealtimeGIOn = false;
    // Called directly because a frame does no GI work while realtime GI is off. Clearing the
    // environment counts as one more change of input, the third since the baseline.
    m_Runtime.UpdateEnvironmentFromRenderSettings();
    Kit().FlushAndWait();
    EXPECT_EQ(Kit().GetInputChangedCount(), before + 3) << "realtime GI off: the environment is cleared";
    SetManagerPtrInTable(kRenderSettingsSlot, previous);
    DestroySingleObject(settings);
}

TEST_F(GIFrames, AStalledAlbedoQueueHoldsTheSolveBackFourFramesAndRunsItOnTheFifth)
{
    LoadScene();
    Frame();
    m_Runtime.SetSystemAlbedoUpdate(&RequeueAnother);
    // A budget of 0 ms still handles one entry per frame. That makes the progress of the queue
    // depend on the number of frames and not on the speed of the machine.
    m_Runtime.SetBudgetMs(0);
    m_Runtime.QueueAlbedoUpdate(Geo::GeoGuid{100, 1});
    std::vector<uint64_t> solves;
    for (int frame = 0; frame < 10; ++frame)
    {
        const uint64_t before = m_Runtime.GetSolveCount();
        Frame();
        solves.push_back(m_Runtime.GetSolveCount() - before);
    }
    // The first frame counts the one entry as progress over the empty queue of the frame before.
    EXPECT_EQ(solves, (std::vector<uint64_t>{0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(GIFrames, AShrinkingAlbedoQueueHoldsTheSolveBackEveryFrame)
{
    ScopedLogCapture capture;
    LoadScene();
    Frame();
    m_Runtime.SetBudgetMs(0);
    for (uint64_t i = 0; i < 8; ++i)
        m_Runtime.QueueAlbedoUpdate(Geo::GeoGuid{200 + i, 1});
    const uint64_t before = m_Runtime.GetSolveCount();
    // Eight different ids at one per frame leave one entry after seven frames. This is longer than
    // the limit of four held frames, which applies only when the queue makes no progress; here
    // each frame shortens it.
    for (int frame = 0; frame < 7; ++frame)
        Frame();
    EXPECT_EQ(m_Runtime.GetSolveCount(), before);
    Frame();
    EXPECT_EQ(m_Runtime.GetSolveCount(), before + 1) << "the queue emptied";
}

TEST_F(GIFrames, SynchronousModeSolvesUntilNoSystemHasASolvePending)
{
    LoadScene();
    Frame();
    m_Runtime.SetSynchronousMode(true);
    AtlasedSystem* system = m_Runtime.FindSystem(kSystemId);
    ASSERT_NE(system, nullptr);
    system->RequestSolves(2);
    const uint64_t before = m_Runtime.GetSolveCount();
    // A bare Update in place of Frame(): in synchronous mode this one call has to finish the
    // solves itself, and the counts are read straight afterwards.
    m_Runtime.Update();
    // Two pending plus the one asked for by the frame.
    EXPECT_EQ(m_Runtime.GetSolveCount(), before + 3);
    EXPECT_EQ(system->GetPendingSolveCount(), 0);
}

TEST_F(GIFrames, AWorkerCountChangeRebuildsTheUpdateManagerWithEverythingReAdded)
{
    WriteProbeSet(kFirstProbes, Geo::GeoGuid{0x41, 1}, 2);
    // The probe set is added to the settings' mapping and to the fixture's, because the settings
    // hold a copy and LoadScene passes the other one.
    m_Settings->GetEnlightenSceneMapping().m_Probesets.push_back(kFirstProbes);
    m_Mapping.m_Probesets.push_back(kFirstProbes);
    LightProbes* probes =
        static_cast<LightProbes*>(Object::Produce(nullptr, &LightProbes::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    // The set's range, first probe 0 and count 2, has to agree with the two positions below and
    // with the count in the files written above.
    probes->m_Data.m_ProbeSets.push_back(ProbeSetIndex{kFirstProbes, 0, 2});
    probes->m_Data.m_Positions.resize_initialized(2);
    m_Settings->SetLightProbes(probes);
    LoadScene();
    ASSERT_EQ(m_Runtime.GetAddedProbeSets().size(), 1u);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &m_Runtime.GetProbeOutput());
    dynamic_array<float> environment(kMemTempAlloc);
    environment.resize_initialized(1536, 0.5f);
    m_Runtime.SetEnvironmentData(environment);
    const HLRTManager* first = m_Runtime.GetUpdateManager();
    EXPECT_EQ(m_Runtime.GetWorkerThreadCount(), 3);
    int32_t probeChanges = 0;
    GlobalCallbacks::Get().lightProbesChanged.Register(nullptr, &CountCall, &probeChanges);
    Frame();
    Frame();
    // The callback's user data is a local variable, so the registration must end before this test
    // returns.
    GlobalCallbacks::Get().lightProbesChanged.Unregister(&CountCall, &probeChanges);
    EXPECT_EQ(m_Runtime.GetUpdateManager(), first) << "nothing changed";
    EXPECT_NE(m_Runtime.GetProbeSetOutputVersion(Geo::GeoGuid{0x41, 1}), 0);
    EXPECT_GE(probeChanges, 1);
    SetUsage(100);
    m_Runtime.Update();
    // Rebuilding takes effect within a single update: 100 percent of 6 processors gives 6 workers.
    // The checks that follow fetch the manager again through Kit(), since the old one must not be
    // used any more.
    EXPECT_EQ(m_Runtime.GetWorkerThreadCount(), 6);
    EXPECT_TRUE(Kit().IsSystemInUpdateManager(kSystemId));
    EXPECT_TRUE(Kit().IsProbeSetInUpdateManager(Geo::GeoGuid{0x41, 1}));
    EXPECT_EQ(Kit().GetProperties().m_ThreadGroup->GetNumThreads(), 6);
    Kit().FlushAndWait();
    EXPECT_EQ(m_Runtime.GetProbeOutput()[0].sh[0], 0.5f) << "the environment was sent to the new manager";
    // The light probes refer to the runtime's output array. The runtime is cleared and the probes
    // are taken out of the settings before they are destroyed, so neither side keeps a pointer to
    // the other.
    m_Runtime.ClearAll();
    m_Settings->SetLightProbes(nullptr);
    DestroySingleObject(probes);
}

namespace
{
// A frame's active light over a light record of its own.
struct FrameLight
{
    // Creates the light record on the heap, where it lives by its reference count, and points the
    // active light at it without a count of its own. The object must therefore outlive the
    // UpdateLights call that reads it.
    FrameLight()
        : data(*VZ_NEW(SharedLightData, kMemDefault)(kMemDefault))
    {
        data.m_Type = kLightPoint;
        active.light.sharedLight = &data;
    }
    ~FrameLight() { data.Release(); }
    SharedLightData& data;
    ActiveLight active;
};
}

TEST_F(GIFrames, LightsAreSentByKeyAndAChangeLeavesUnderTheOldKey)
{
    LoadScene();
    Frame();
    FrameLight light;
    light.data.m_BounceIntensity = 0.0f;
    m_Runtime.UpdateLights(&light.active, 1);
    Frame();
    EXPECT_EQ(Kit().GetLightCount(), 0u) << "bounce intensity 0 is never sent";
    light.data.m_BounceIntensity = 1.0f;
    m_Runtime.UpdateLights(&light.active, 1);
    Frame();
    ASSERT_EQ(m_Runtime.GetCurrentLights().size(), 1u);
    // The key is copied, not referenced, because the record behind it is replaced when the colour
    // changes.
    const Hash128 first = m_Runtime.GetCurrentLights().GetRecords()[0].key;
    EXPECT_EQ(Kit().GetLightCount(), 1u);
    // The same light again costs nothing; a colour change replaces it.
    const int64_t commands = Kit().GetCommandCount();
    m_Runtime.UpdateLights(&light.active, 1);
    // Called directly instead of through a frame, so the command count compares the light traffic
    // alone.
    m_Runtime.UpdateKitLights();
    EXPECT_EQ(Kit().GetCommandCount(), commands);
    light.data.m_FinalColor = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    m_Runtime.UpdateLights(&light.active, 1);
    Frame();
    ASSERT_EQ(m_Runtime.GetCurrentLights().size(), 1u);
    // The key follows the light's content. A new colour gives a new key, and the old one has to be
    // removed in the same pass; otherwise the kit would end up with two lights instead of one.
    EXPECT_NE(m_Runtime.GetCurrentLights().GetRecords()[0].key, first);
    EXPECT_EQ(Kit().GetLightCount(), 1u);
    // Lights that leave the frame leave the kit.
    m_Runtime.UpdateLights(nullptr, 0);
    Frame();
    EXPECT_EQ(Kit().GetLightCount(), 0u);
    EXPECT_TRUE(m_Runtime.GetCurrentLights().empty());
}

TEST_F(GIFrames, OneSystemUnderAWhiteLightPublishesTheSolversValue)
{
    LoadScene();
    RadiosityData* data = m_Runtime.FindRadiosityData(kSystemHash);
    ASSERT_NE(data, nullptr);
    const uint8_t half[4] = {128, 128, 128, 255};
    // The workspace is filled before the first frame, because the albedo update queued by the load
    // runs in that frame and sends the buffer on.
    Enlighten::InitialiseAlbedoBufferFromTexture(half, 1, 1, *data->GetDynamicMaterialWorkspace());
    dynamic_array<float> environment(kMemTempAlloc);
    for (int i = 0; i < 6 * 8 * 8; ++i)
        for (float value : {0.2f, 0.4f, 0.6f, 1.0f})
            environment.push_back(value);
    ASSERT_EQ(m_Runtime.SetEnvironmentData(environment), 1);
    // White, with an intensity whose linear bounce colour is pi: the light adds 1.
    FrameLight light;
    // The bounce colour is raised to the power 2.2 for values above 1, so the inverse power is
    // used here: about 1.68 to the power 2.2 is pi.
    light.data.m_Intensity = std::pow(3.14159265f, 1.0f / 2.2f);
    m_Runtime.UpdateLights(&light.active, 1);
    Frame();
    Frame();
    Texture2D* irradiance = m_Runtime.GetSystemAtlasTexture(kSystemHash, 0);
    ASSERT_NE(irradiance, nullptr);
    EXPECT_EQ(m_Settings->GetSharedData().realtimeTextures[0].textures[0], irradiance->GetTextureID());
    ImageReference image;
    ASSERT_TRUE(irradiance->GetWritableImageReference(image, 0, 0));
    const uint8_t* texel = image.GetRowPtr(0);
    const float m = texel[3] / 255.0f * 5.0f;
    const float half255 = 128.0f / 255.0f;
    // Red should be 0.2 x 0.502 + 1, about 1.10, with green near 1.20 and blue near 1.30. The
    // albedo scales the environment but not the light's share. Values above 1 survive because the
    // RGBM range reaches 5.
    EXPECT_NEAR(texel[0] / 255.0f * m, 0.2f * half255 + 1.0f, 0.03f);
    EXPECT_NEAR(texel[1] / 255.0f * m, 0.4f * half255 + 1.0f, 0.03f);
    EXPECT_NEAR(texel[2] / 255.0f * m, 0.6f * half255 + 1.0f, 0.03f);
}

TEST_F(GIFrames, ASceneLightOfTypeByteTwoIsSentAsASpotLightWithItsAnglesAsTheyAre)
{
    LoadScene();
    Frame();
    // The record is written by byte offset, so it is zeroed first; each field the test does not
    // set then reads as 0.
    LightDataGI record = {};
    const float values[] = {1.0f, 1.0f, 1.0f, 2.0f};
    memcpy(record.bytes + 20, values, sizeof(values)); // indirect colour and intensity
    const float cone[] = {5.0f, 0.5f, 0.25f};
    memcpy(record.bytes + 64, cone, sizeof(cone)); // range, cone and inner cone angles
    record.bytes[84] = 2;
    m_Runtime.GetSceneLights().ApplyRecords(&record, 1);
    Frame();
    ASSERT_EQ(m_Runtime.GetCurrentLights().size(), 1u);
    const GILightPayload& payload = m_Runtime.GetCurrentLights().GetRecords()[0].payload;
    // The payload has its own numbering of light types: type byte 2 in the record becomes 0 here.
    // The colour arrives already multiplied by the intensity, 1 x 2 = 2.
    EXPECT_EQ(payload.type, 0);
    EXPECT_EQ(payload.coneAngle, 0.5f);
    EXPECT_EQ(payload.innerConeAngle, 0.25f);
    EXPECT_EQ(payload.colour[0], 2.0f);
    EXPECT_EQ(Kit().GetLightCount(), 1u);
    // Realtime GI off: the scene lights give nothing and the light leaves the kit.
    s_RealtimeGIOn = false;
    m_Runtime.UpdateKitLights();
    Kit().FlushAndWait();
    EXPECT_EQ(Kit().GetLightCount(), 0u);
}

TEST_F(GIFrames, DebugTexturesShowTheSystemsDataWithTilesSideBySide)
{
    LoadScene();
    Frame();
    Frame();
    RadiosityData* data = m_Runtime.FindRadiosityData(kSystemHash);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->albedoTextureData, nullptr) << "made by the albedo upload";
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(Enlighten::GetTextureSize(*data->systemCore, 1, width, height));
    // Writes a byte pattern that repeats after 256 values, so a shifted, flipped or reordered copy
    // would differ from the source.
    for (int32_t i = 0; i < width * height * 4; ++i)
        data->albedoTextureData[i] = uint8_t(i);
    Texture2D* albedo = m_Runtime.CreateDebugTexture(kSystemId, kGITextureAlbedo);
    ASSERT_NE(albedo, nullptr);
    EXPECT_EQ(albedo->GetDataWidth(), width);
    EXPECT_EQ(albedo->GetDataHeight(), height);
    std::vector<ColorRGBA32> pixels(size_t(width * height));
    ASSERT_TRUE(albedo->GetPixels32(0, pixels.data(), int32_t(pixels.size())));
    EXPECT_EQ(memcmp(pixels.data(), data->albedoTextureData, pixels.size() * 4), 0);
    DestroySingleObject(albedo);

    // Split into 2 x 1 tiles: the albedo tiles sit side by side, the atlas outputs share a column.
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 0;
    chunks.numChunksInX = 2;
    chunks.numChunksInY = 1;
    m_Settings->GetEnlightenSceneMapping().m_TerrainChunks.push_back(chunks);
    Texture2D* tiled = m_Runtime.CreateDebugTexture(kSystemId, kGITextureAlbedo);
    ASSERT_NE(tiled, nullptr);
    EXPECT_EQ(tiled->GetDataWidth(), 2 * width);
    EXPECT_EQ(tiled->GetDataHeight(), height);
    std::vector<ColorRGBA32> row(size_t(2 * width * height));
    ASSERT_TRUE(tiled->GetPixels32(0, row.data(), int32_t(row.size())));
    // Starting at index width skips the first tile's part of the row. Tiles are interleaved row by
    // row in the wide texture, so one row of the second tile is compared, not a contiguous tile.
    EXPECT_EQ(memcmp(&row[size_t(width)], data->albedoTextureData, size_t(width) * 4), 0) << "the second tile's first row";
    DestroySingleObject(tiled);
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    ASSERT_TRUE(GetSystemTextureSize(data->inputWorkspace, data->systemCore, true, true, kGITextureIrradiance, outputWidth, outputHeight));
    Texture2D* irradiance = m_Runtime.CreateDebugTexture(kSystemId, kGITextureIrradiance);
    ASSERT_NE(irradiance, nullptr);
    // Neighbouring output tiles overlap by one column. Two tiles of width 4, for example, give 2 x
    // 3 + 1 = 7 columns instead of 8.
    EXPECT_EQ(irradiance->GetDataWidth(), 2 * (outputWidth - 1) + 1);
    EXPECT_EQ(irradiance->GetDataHeight(), outputHeight);
    DestroySingleObject(irradiance);

    EXPECT_EQ(m_Runtime.CreateDebugTexture(Geo::GeoGuid{1, 2}, kGITextureAlbedo), nullptr) << "not in the mapping";
}

TEST_F(GIFrames, TheEmissionDebugDataTurnsEachTexelsHalfFloatsIntoOneColour)
{
    LoadScene();
    Frame();
    RadiosityData* data = m_Runtime.FindRadiosityData(kSystemHash);
    ASSERT_NE(data, nullptr);
    // Makes sure that the emissive buffer exists before the test writes to it through a pointer.
    ASSERT_TRUE(data->EnsureRadiosityBuffers());
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(Enlighten::GetTextureSize(*data->systemCore, 1, width, height));
    const size_t texels = size_t(width) * size_t(height);
    ASSERT_GE(texels, 2u);
    // Each texel is four 16-bit half floats, so the buffer holds texels x 4 values, twice the
    // bytes of the 8-bit output.
    uint16_t* halves = reinterpret_cast<uint16_t*>(data->emissiveTextureData);
    // Texel 0 (1, 0.5, 0, 1); texel 1 (0, 0.25, 2, 0.5), its blue clamped to 255.
    const float values[8] = {1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.25f, 2.0f, 0.5f};
    for (size_t i = 0; i < texels * 4; ++i)
        halves[i] = FloatToHalf(i < 8 ? values[i] : 0.0f);
    // Prefilled with a pattern that is not a valid result here, so a texel the copy skipped would
    // show up in the check of the last one.
    std::vector<uint32_t> colours(texels, 0xCDCDCDCDu);
    ASSERT_TRUE(m_Runtime.CopySystemDebugData(kSystemId, kGITextureEmissive, colours.data(), colours.size()));
    // Channels are scaled by 255 and rounded: 0.5 gives 127.5 and becomes 128, and 0.25 gives
    // 63.75 and becomes 64.
    EXPECT_EQ(colours[0], ColorRGBA32(255, 128, 0, 255).GetUInt32());
    EXPECT_EQ(colours[1], ColorRGBA32(0, 64, 255, 128).GetUInt32());
    EXPECT_EQ(colours[texels - 1], 0u) << "every texel is written, none past the texel count is read";
}

TEST(GIAlbedoUpdate, EmissiveColoursGoFromGammaToLinearPerChannel)
{
    // One case for each part of the curve: zero, the end of the linear segment at 0.04045, the
    // power segment with exponent 2.4, the fixed point 1, and values above 1, where a plain power
    // of 2.2 applies, so 2 becomes about 4.59.
    const struct
    {
        float gamma;
        float linear;
    } cases[] = {
        {0.0f, 0.0f},
        {0.04045f, 0.04045f / 12.92f},
        {0.5f, std::pow((0.5f + 0.055f) / 1.055f, 2.4f)},
        {1.0f, 1.0f},
        {2.0f, std::pow(2.0f, 2.2f)},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(GammaToLinearChannel(c.gamma), c.linear) << c.gamma;
    EXPECT_EQ(GammaToLinearChannel(1.0f), 1.0f) << "exactly";
}

TEST_F(GIFrames, AnEmissionColourReachesTheKitsWorkspaceAndQueuesOnlyAMappedRenderersSystem)
{
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    EnlightenRendererInformation renderer;
    // The entry is found by instance ID alone; the test creates no object with this ID.
    renderer.renderer = PPtr<Object>(InstanceID(4242));
    renderer.systemId = 0;
    renderer.instanceHash = Hash128(77, 78);
    mapping.m_Renderers.push_back(renderer);
    // The system names its renderers as a range in m_Renderers, here one entry from index 0. The
    // lookup is built from these lists, so it has to be rebuilt after they change.
    mapping.m_Systems[0].rendererIndex = 0;
    mapping.m_Systems[0].rendererSize = 1;
    mapping.RebuildRendererLookup();
    LoadScene();
    Frame();
    ASSERT_TRUE(m_Runtime.GetPendingAlbedoUploads().empty());
    EXPECT_EQ(m_Runtime.UpdateRendererEmissionColor(4243, ColorRGBAf(1, 1, 1, 1)), 0) << "not in the mapping";
    EXPECT_TRUE(m_Runtime.GetPendingAlbedoUploads().empty());

    EXPECT_EQ(m_Runtime.UpdateRendererEmissionColor(4242, ColorRGBAf(0.04045f, 0.5f, 1.0f, 0.25f)), 1);
    EXPECT_EQ(m_Runtime.GetPendingAlbedoUploads(), std::set<Geo::GeoGuid>{kSystemId});
    RadiosityData* data = m_Runtime.FindRadiosityData(kSystemHash);
    ASSERT_NE(data, nullptr);
    const Enlighten::DynamicMaterialWorkspace& workspace = *data->GetDynamicMaterialWorkspace();
    EXPECT_TRUE(workspace.m_DynamicInstance == (Geo::GeoGuid{77, 78}));
    // The three channels fall on three parts of the gamma curve, so swapped channels would be
    // noticed. Alpha was passed as 0.25 and plays no part in the result.
    const float expected[3] = {0.04045f / 12.92f, std::pow(0.555f / 1.055f, 2.4f), 1.0f};
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(data->GetEmissiveBuffer()->m_Emission[k], expected[k]) << "channel " << k;
    EXPECT_FALSE(SetRendererEmissiveColour(Geo::GeoGuid{77, 78}, nullptr, ColorRGBAf(1, 1, 1, 1)));
}

// The sheet holds an animated colour linear in linear colour space; the kit receives each channel
// converted from gamma to linear once, in either colour space.
TEST_F(GIFrames, AnAnimatedEmissionColourReachesTheKitConvertedToLinearOnceInEitherColourSpace)
{
    renderer_test::RendererObjects objects;
    MeshRenderer& renderer = objects.Add<MeshRenderer>("emissive");
    renderer.GetRendererData().dynamicLightmapIndex = 0;
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    EnlightenRendererInformation entry;
    entry.renderer = PPtr<Object>(renderer.GetInstanceID());
    entry.systemId = 0;
    entry.instanceHash = Hash128(77, 78);
    mapping.m_Renderers.push_back(entry);
    mapping.m_Systems[0].rendererIndex = 0;
    mapping.m_Systems[0].rendererSize = 1;
    mapping.RebuildRendererLookup();
    LoadScene();
    Frame();
    RadiosityData* data = m_Runtime.FindRadiosityData(kSystemHash);
    ASSERT_NE(data, nullptr);
    IEnlighten* previous = GetIEnlighten();
    // The renderer's animation binding reaches the GI runtime through this global interface, not
    // through the fixture, so the test's runtime is installed for the time being and the previous
    // one put back at the end.
    SetIEnlighten(&m_Runtime);
    RendererMaterialAnimationBinding binding;
    BoundCurve channels[3];
    const char* attributes[3] = {"material._EmissionColor.r", "material._EmissionColor.g", "material._EmissionColor.b"};
    for (int k = 0; k < 3; ++k)
    {
        GenericBinding generic;
        ASSERT_TRUE(binding.GenerateBinding(core::string(attributes[k]), false, generic));
        ASSERT_NE(binding.BindValue(renderer, generic, channels[k]), nullptr);
    }
    const struct
    {
        ActiveColorSpaceQuery query;
        const char* name;
    } spaces[] = {{[] { return kGammaColorSpace; }, "gamma"}, {[] { return kLinearColorSpace; }, "linear"}};
    // One value below zero, one inside the range and one above 1, because colour conversion treats
    // these differently and a clamp on the way would change the first or the last.
    const float animated[3] = {-0.25f, 0.5f, 2.0f};
    for (const auto& space : spaces)
    {
        SetActiveColorSpaceQuery(space.query);
        // Empties the upload queue left by the previous colour space, so the entry found after the
        // animation was queued by this pass.
        Frame();
        ASSERT_TRUE(m_Runtime.GetPendingAlbedoUploads().empty()) << "a frame uploads what was queued";
        for (int k = 0; k < 3; ++k)
            binding.SetFloatValue(channels[k], animated[k]);
        EXPECT_EQ(m_Runtime.GetPendingAlbedoUploads(), std::set<Geo::GeoGuid>{kSystemId}) << space.name;
        for (int k = 0; k < 3; ++k)
        {
            const float expected = GammaToLinearChannel(animated[k]);
            // The tolerance is relative to the value, as the linear case goes through an extra
            // conversion and back, which costs some precision. The expected number is the same for
            // both colour spaces.
            EXPECT_NEAR(data->GetEmissiveBuffer()->m_Emission[k], expected, std::abs(expected) * 1e-5f) << space.name << " channel " << k;
        }
    }
    SetActiveColorSpaceQuery(nullptr);
    SetIEnlighten(previous);
    objects.DestroyAll();
}

TEST_F(GIFrames, TheDebugViewAdvancesThroughTheMappedRenderersWrappingAround)
{
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    std::vector<Object*> objects;
    for (int i = 0; i < 3; ++i)
    {
        // Any object with an instance ID will do, since the view selects entries by ID and this
        // test does not draw them.
        objects.push_back(Object::Produce(nullptr, &GraphicsSettings::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        EnlightenRendererInformation entry;
        entry.renderer = PPtr<Object>(objects.back()->GetInstanceID());
        entry.systemId = 0;
        mapping.m_Renderers.push_back(entry);
    }
    GIDebugView view;
    view.currentIndex = 2;
    // The index wraps in both directions over three entries: 2 + 1 gives 0, 0 - 1 gives 2, and 2 +
    // 4 = 6 gives 0 again.
    AdvanceGIDebugView(view, 1);
    EXPECT_EQ(view.currentIndex, 0);
    EXPECT_EQ(view.selectedRenderer, objects[0]->GetInstanceID());
    EXPECT_EQ(view.systemIdentifier, Hash128(kSystemId.A, kSystemId.B));
    AdvanceGIDebugView(view, -1);
    EXPECT_EQ(view.currentIndex, 2);
    AdvanceGIDebugView(view, 4);
    EXPECT_EQ(view.currentIndex, 0);
    mapping.m_Renderers.clear();
    AdvanceGIDebugView(view, 1);
    EXPECT_EQ(view.currentIndex, 0) << "no candidates: nothing changes";
    for (Object* object : objects)
        DestroySingleObject(object);
}

TEST_F(GIFrames, TheDebugViewHoldsTheSelectedSystemsTextureOnlyOnceARendererIsSelected)
{
    LoadScene();
    Frame();
    Frame();
    Object* renderer = Object::Produce(nullptr, &GraphicsSettings::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault);
    EnlightenRendererInformation entry;
    entry.renderer = PPtr<Object>(renderer->GetInstanceID());
    m_Settings->GetEnlightenSceneMapping().m_Renderers.push_back(entry);
    {
        // The view lives in its own scope because it holds a texture, which has to be released
        // before the test destroys the renderer and the fixture tears down the runtime.
        GIDebugView view;
        view.cycling = 1;
        view.paused = 1;
        StepGIDebugView(view, &m_Runtime, 10.0);
        EXPECT_EQ(view.texture, nullptr) << "nothing selected: the step ends before the texture";
        EXPECT_EQ(view.selectedRenderer, kInstanceIDNone) << "paused: no advance";
        view.paused = 0;
        StepGIDebugView(view, &m_Runtime, 10.0);
        EXPECT_EQ(view.selectedRenderer, renderer->GetInstanceID());
        // A step at time 10 that advances sets the next advance to 12, so the selection changes
        // every two units of the time passed in.
        EXPECT_EQ(view.nextAdvanceTime, 12.0);
        ASSERT_NE(view.texture, nullptr);
        const Geo::GeoGuid id = kSystemId;
        EXPECT_EQ(view.textureKey, m_Runtime.GetDebugTextureVersion(id, 3));
        // Paused, the selection stays and the texture still follows the system's new output.
        view.paused = 1;
        // Queueing an albedo update leads to a new solve, and the second frame uploads its output.
        // That raises the texture version the view compares its key with.
        m_Runtime.QueueAlbedoUpdate(kSystemId);
        Frame();
        Frame();
        ASSERT_NE(view.textureKey, m_Runtime.GetDebugTextureVersion(id, 3)) << "a new atlas upload";
        StepGIDebugView(view, &m_Runtime, 20.0);
        EXPECT_EQ(view.selectedRenderer, renderer->GetInstanceID());
        EXPECT_EQ(view.textureKey, m_Runtime.GetDebugTextureVersion(id, 3));
        EXPECT_NE(view.texture, nullptr);
        StepGIDebugView(view, nullptr, 30.0);
        EXPECT_EQ(view.textureKey, m_Runtime.GetDebugTextureVersion(id, 3)) << "without a runtime manager nothing happens";
    }
    DestroySingleObject(renderer);
}

TEST_F(GIFrames, AFullAlbedoUpdateThatFailsStillLeavesTheQueue)
{
    LoadScene();
    Frame();
    m_Runtime.SetSystemAlbedoUpdate(&UpdateSystemAlbedo);
    const Geo::GeoGuid unknown{1, 2};
    EXPECT_FALSE(UpdateSystemAlbedo(m_Runtime, unknown)) << "a system without data";
    // The failed update has to remove its entry all the same. An entry that stayed would keep the
    // queue from emptying and so hold back solves.
    m_Runtime.QueueAlbedoUpdate(unknown);
    EXPECT_TRUE(m_Runtime.ProcessAlbedoUpdates(1000)) << "the queue empties";
    EXPECT_EQ(m_Runtime.GetPendingAlbedoUpdateCount(), 0u);
    EXPECT_TRUE(m_Runtime.GetPendingAlbedoUploads().empty()) << "nothing to upload";
}

TEST_F(GIFrames, WithAsynchronousReadbackTheAlbedoQueueKeepsARecordPerStartedSystem)
{
    LoadScene();
    Frame();
    // This capability selects the path that reads albedo back asynchronously. The fixture does not
    // restore it, so the test sets it to false again further down.
    GetGraphicsCaps().hasAsyncReadback = true;
    const Geo::GeoGuid unknown{1, 2};
    m_Runtime.QueueAlbedoUpdate(kSystemId);
    m_Runtime.QueueAlbedoUpdate(unknown);
    {
        TestConsoleCapture quiet;
        EXPECT_FALSE(m_Runtime.ProcessAlbedoUpdates(1000)) << "the walk ends at the queue's last entry";
    }
    // The known system's start stands (its read-backs could not start here); the unknown one's
    // record went at once. Both stay queued.
    EXPECT_EQ(m_Runtime.GetFastAlbedoStateCount(), 1u);
    EXPECT_EQ(m_Runtime.GetPendingAlbedoUpdateCount(), 2u);
    {
        TestConsoleCapture quiet;
        m_Runtime.ProcessAlbedoUpdates(1000);
    }
    EXPECT_EQ(m_Runtime.GetFastAlbedoStateCount(), 1u) << "a released read-back never completes";
    // Turning the fast path off sends the remaining entries through the full update, which
    // finishes each one at once. The record of the started system survives until ClearAll.
    m_Runtime.SetFastAlbedoUpdates(0);
    EXPECT_TRUE(m_Runtime.ProcessAlbedoUpdates(1000)) << "the full path empties the queue";
    GetGraphicsCaps().hasAsyncReadback = false;
    m_Runtime.ClearAll();
    EXPECT_EQ(m_Runtime.GetFastAlbedoStateCount(), 0u);
}

TEST_F(GIFrames, InputWorkspaceDebugTextureShowsTheKitsInputLightingPerPoint)
{
    LoadScene();
    Frame();
    RadiosityData* data = m_Runtime.FindRadiosityData(kSystemHash);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->inputWorkspace, nullptr);
    const int32_t points = Enlighten::GetInputWorkspacePointCount(*data->inputWorkspace);
    ASSERT_GT(points, 0);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(GetSystemTextureSize(data->inputWorkspace, data->systemCore, true, true, kGITextureInputWorkspace, width, height));
    // A light of colour (1, 0.5, 0) and intensity pi lights every input point by (1, 0.5, 0).
    Enlighten::LightRecord light;
    light.m_Key = 77;
    light.m_Colour[0] = 1.0f;
    light.m_Colour[1] = 0.5f;
    light.m_Intensity = 3.14159265358979323846f;
    // Added to the kit directly, past the runtime's light list, so the input lighting depends on
    // just this light. An intensity of pi cancels the division by pi and leaves the light's
    // colour.
    Kit().AddLight(light);
    Kit().Update();
    Texture2D* input = m_Runtime.CreateDebugTexture(kSystemId, kGITextureInputWorkspace);
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->GetDataWidth(), width);
    ASSERT_EQ(input->GetDataHeight(), height);
    std::vector<ColorRGBA32> pixels(size_t(width * height));
    ASSERT_TRUE(input->GetPixels32(0, pixels.data(), int32_t(pixels.size())));
    DestroySingleObject(input);
    const ColorRGBA32 lit = ColorRGBA32(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(lit.r, 255);
    EXPECT_EQ(lit.b, 0);
    // Points fill the texture in row order, and the rectangle can hold more texels than there are
    // points. The rest has to be transparent black, so it cannot be taken for an unlit point.
    for (int32_t i = 0; i < width * height; ++i)
        ASSERT_EQ(pixels[size_t(i)], i < points ? lit : ColorRGBA32(0, 0, 0, 0)) << "texel " << i;

    // Without the update manager, or for a system the kit does not hold, there is no texture.
    EXPECT_EQ(m_Runtime.CreateDebugTexture(Geo::GeoGuid{1, 2}, kGITextureInputWorkspace), nullptr);
    HLRTManager* manager = m_Runtime.GetUpdateManager();
    m_Runtime.SetUpdateManager(nullptr);
    EXPECT_EQ(m_Runtime.CreateDebugTexture(kSystemId, kGITextureInputWorkspace), nullptr);
    // The manager is handed back so that ClearAll in TearDown can still take it apart.
    m_Runtime.SetUpdateManager(manager);
}

namespace
{
// The frames over an OpenGL ES device on llvmpipe: the atlas uploads reach the GPU, and a draw
// samples the published irradiance texture as a renderer samples its realtime lightmap, decoding
// the texels to the value (shared-exponent floats as they are, RGBM with its range of 5), onto the
// 4 x 4 corner of the back buffer. The irradiance format is the one the runtime chooses for the
// device at start-up.
inline constexpr char kRealtimeLightmapProgram[] = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp float _RGBMRange;
uniform mediump sampler2D vuzad_DynamicLightmap;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    vec4 texel = texture(vuzad_DynamicLightmap, vs_TEXCOORD0);
    SV_Target0 = vec4(_RGBMRange > 0.0 ? texel.rgb * (texel.a * _RGBMRange) : texel.rgb, 1.0);
}
#endif
)";
// Equals the system's output size in texels, so the drawn corner has one pixel per texel.
constexpr int32_t kCorner = 4;

// Replaces the recording device with a real one once the base SetUp has finished. A failed
// assertion in SetUp skips the test body but not TearDown, so the pointer and flag members record
// how far the setup got.
class GIFramesGLES : public GIFrames
{
protected:
    void SetUp() override
    {
        GIFrames::SetUp();
        ASSERT_NE(nullptr, GetTestGLContext());
        TestContextHooks::Install();
        m_Hooks = true;
        {
            TestConsoleCapture quiet;
            m_GL = static_cast<GfxDeviceGLES*>(GfxDeviceCreateGLES(kGfxRendererOpenGLES3x));
        }
        ASSERT_NE(nullptr, m_GL);
        SetGfxDevice(m_GL);
        m_PreviousFormat = GetRealtimeGIOutputFormat();
        SelectIrradianceFormat();
        m_Runtime.SetIrradianceFormat(GetRealtimeGIOutputFormat());
        TestConsoleCapture console;
        m_Program = std::make_unique<GlslGpuProgramGLES>(*m_GL, kRealtimeLightmapProgram, std::strlen(kRealtimeLightmapProgram), m_Output);
        ASSERT_TRUE(m_Program->HasVariants()) << console.GetText();
        ASSERT_EQ(1u, m_Output.GetParameters()->GetTextureParams().size());
        // The system's 4 x 4 texels at the corner of the 8 x 8 atlas, sampled inside their centres.
        const float lo = 0.5f / 8.0f;
        // With lo = 0.0625 and hi = 0.4375 the coordinates run from the centre of texel 0 to the
        // centre of texel 3. Filtering then blends only the system's own texels and takes nothing
        // from the empty part of the atlas.
        const float hi = 3.5f / 8.0f;
        // Six vertices of five floats: three for the position and two for the texture coordinate.
        // This gives the stride of 20 bytes and the coordinate offset of 12 used below.
        const float quad[] = {-1, -1, 0, lo, lo, -1, 1, 0, lo, hi, 1, -1, 0, hi, lo, 1, -1, 0, hi, lo, -1, 1, 0, lo, hi, 1, 1, 0, hi, hi};
        GfxBufferDesc desc;
        desc.size = sizeof(quad);
        desc.stride = 20;
        desc.usage = kGfxBufferTargetVertex;
        m_Quad = m_GL->CreateBuffer(desc);
        m_GL->InitializeBuffer(m_Quad, quad, 0);
        VertexChannelsInfo layout;
        layout.channels[0] = {0, 0, 0, 3};
        layout.channels[4] = {0, 12, 0, 2};
        m_Declaration = m_GL->GetVertexDeclaration(layout);
        SetTestDrawStatesGLES(*m_GL, RectInt{0, 0, kCorner, kCorner});
    }
    void TearDown() override
    {
        if (m_GL != nullptr)
        {
            m_GL->DeleteBuffer(m_Quad);
            m_Program.reset();
        }
        // The atlas textures go while the device they were uploaded to is still there.
        m_Runtime.ClearAll();
        // The base TearDown also takes this device out of use as the current one, so it has to run
        // before the device is destroyed.
        GIFrames::TearDown();
        if (m_GL != nullptr)
            m_GL->Destroy();
        if (m_Hooks)
            TestContextHooks::Remove();
        SetRealtimeGIOutputFormat(m_PreviousFormat);
    }
    std::vector<uint8_t> DrawCorner(TextureID texture)
    {
        ShaderPropertySheet sheet;
        // Format 22 stores the colour directly, and a range of 0 tells the shader to use it as it
        // is. For other formats the range of 5 switches the RGBM decoding on.
        sheet.SetFloat(FastPropertyName("_RGBMRange").index, 0, GetRealtimeGIOutputFormat() == 22 ? 0.0f : 5.0f);
        // Programs, parameters and value buffers are parallel arrays with one slot per stage. The
        // program has to sit at the same index in all three.
        GpuProgram* programs[6] = {nullptr, m_Program.get(), nullptr, nullptr, nullptr, nullptr};
        const GpuProgramParameters* parameters[6] = {nullptr, m_Output.GetParameters(), nullptr, nullptr, nullptr, nullptr};
        dynamic_array<uint8_t> packed;
        m_Output.GetParameters()->PrepareValues(sheet, packed);
        const uint8_t* buffers[6] = {nullptr, packed.data(), nullptr, nullptr, nullptr, nullptr};
        m_GL->SetShadersThreadable(programs, parameters, buffers);
        const GfxTextureBinding binding{m_Output.GetParameters()->GetTextureParams()[0].m_Index, -1, 0, texture};
        m_GL->SetTextures(1, 1, &binding);
        const uint32_t stride = 20;
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 6;
        m_GL->DrawBuffersStereoAware(nullptr, 0, &m_Quad, &stride, 1, &range, 1, m_Declaration);
        // Prefilled so that a read-back that wrote nothing would not look like a plausible
        // picture.
        std::vector<uint8_t> pixels(size_t(kCorner) * kCorner * 4, 0xCD);
        EXPECT_TRUE(m_GL->ReadPixels(0, 0, kCorner, kCorner, pixels.data(), kFormatRGBA8_UNorm));
        return pixels;
    }

    GfxDeviceGLES* m_GL = nullptr;
    bool m_Hooks = false;
    // TearDown writes this value back even when SetUp stopped before saving the real one, so it
    // needs a usable start value.
    int32_t m_PreviousFormat = 22;
    GpuProgramCreateOutput m_Output;
    std::unique_ptr<GlslGpuProgramGLES> m_Program;
    GfxBuffer* m_Quad = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
};
}

TEST_F(GIFramesGLES, ARendererSamplingThePublishedAtlasReadsTheSolversValue)
{
    LoadScene();
    RadiosityData* data = m_Runtime.FindRadiosityData(kSystemHash);
    ASSERT_NE(data, nullptr);
    const uint8_t half[4] = {128, 128, 128, 255};
    Enlighten::InitialiseAlbedoBufferFromTexture(half, 1, 1, *data->GetDynamicMaterialWorkspace());
    dynamic_array<float> environment(kMemTempAlloc);
    for (int i = 0; i < 6 * 8 * 8; ++i)
        for (float value : {0.2f, 0.4f, 0.6f, 1.0f})
            environment.push_back(value);
    ASSERT_EQ(m_Runtime.SetEnvironmentData(environment), 1);
    // White, with an intensity whose linear bounce colour is pi / 2: the light adds 0.5, and the
    // value stays below 1, which the 8-bit back buffer holds.
    FrameLight light;
    light.data.m_Intensity = std::pow(3.14159265f / 2.0f, 1.0f / 2.2f);
    m_Runtime.UpdateLights(&light.active, 1);
    Frame();
    Frame();
    // Taken from the shared data, as a renderer would get it, and not from the atlas, so the
    // publishing step is tested too.
    const TextureID published = m_Settings->GetSharedData().realtimeTextures[0].textures[0];
    ASSERT_NE(published.m_ID, 0u);
    const std::vector<uint8_t> pixels = DrawCorner(published);
    const float albedo = 128.0f / 255.0f;
    // Red should be 0.2 x 0.502 + 0.5, about 0.60, with green near 0.70 and blue near 0.80. The
    // tolerance of two 8-bit steps covers the rounding in the texture and again in the back
    // buffer.
    const float expected[3] = {0.2f * albedo + 0.5f, 0.4f * albedo + 0.5f, 0.6f * albedo + 0.5f};
    for (int32_t i = 0; i < kCorner * kCorner; ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(pixels[size_t(i) * 4 + size_t(k)] / 255.0f, expected[k], 2.0f / 255.0f) << "pixel " << i << " channel " << k;
}
