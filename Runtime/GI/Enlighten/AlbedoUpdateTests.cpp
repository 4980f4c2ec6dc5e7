/*
 * Checks the albedo updates from the material's colour through to the solved irradiance, and the
 * fast path's handling of its read-backs. The polling test needs no GPU: it uses a CPU read-back
 * device that can hold its copies back. The others are built only with the OpenGL ES test data,
 * and most share a fixture that writes a small GI system to a temporary folder, loads it into a
 * runtime manager and solves it under white light. Device and graphics caps are shared by the
 * whole process, so the tests have to put back what they change.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <sys/stat.h>
#include <vector>
#include "Platform/GIKit/GIKitFileWriter.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GI/Enlighten/AlbedoUpdate.h"
#include "Runtime/GI/Enlighten/EnlightenRuntime.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIAtlas.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/HashFile.h"
#include "Runtime/GfxDevice/opengles/GLESContentTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/ReadbackTestSupport.h"
#include "Runtime/Graphics/TextureArraysTestSupport.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Graphics/AsyncGPUReadback.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// The first test uses it as a system its manager does not know. The fixture writes it into the kit
// files and the mapping, which have to agree on it for the system to be found.
const Geo::GeoGuid kSystemId{0x31, 0x32};

// A read-back device whose copies arrive only while it is not holding them.
class HoldingReadbackDevice : public CPUReadbackDevice
{
public:
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override
    {
        // While held, the data's status stays as it was, so the read-back goes on reporting that
        // it is in progress.
        if (!hold)
            CPUReadbackDevice::UpdateAsyncReadbackData(data, wait);
    }
    bool hold = true;
};
}

// The hold is opened for one read-back at a time, to step through both outstanding, only the
// emission outstanding, and both arrived.
TEST(GIFastAlbedo, APollWaitsForBothReadbacksAndFinishesEvenWhenCompletingFails)
{
    HoldingReadbackDevice device;
    const GraphicsCaps saved = GetGraphicsCaps();
    // Set by hand so that the small test texture can be made on this device; the saved caps go
    // back at the end.
    GetGraphicsCaps().npotLevel = 2;
    GetGraphicsCaps().maxTextureSize = 4096;
    GetGraphicsCaps().formatCaps[GetGraphicsFormat(4u, false)] |= 1u;
    SetGfxDevice(&device);
    std::vector<InstanceID> objects;
    {
        Texture2D& texture = MakeTestTexture<Texture2D>(objects);
        ASSERT_TRUE(texture.InitTexture(2, 2, 4, Texture2D::kMipChain, 1, -1));
        FastAlbedoRecord* record = CreateFastAlbedoRecord(true);
        // 16 bytes are 2 x 2 texels of 4 bytes. The emission read-back copies the same texture,
        // which is enough here: completion stops at the unknown system, before any texel is read.
        record->albedoReadback->Init(16, false);
        record->emissionReadback->Init(16, false);
        ASSERT_EQ(record->albedoReadback->RequestTexture(&texture, 0), kReadbackInProgress);
        ASSERT_EQ(record->emissionReadback->RequestTexture(&texture, 0), kReadbackInProgress);
        // The system is not in the manager: completing fails, and nothing is queued.
        EnlightenRuntimeManager runtime;
        EXPECT_FALSE(PollFastAlbedoUpdate(runtime, kSystemId, *record)) << "both outstanding";
        device.hold = false;
        // Updates the albedo alone while the device lets copies through. The hold is then set
        // again, so the poll's own update cannot bring in the emission.
        record->albedoReadback->Update(false);
        device.hold = true;
        EXPECT_FALSE(PollFastAlbedoUpdate(runtime, kSystemId, *record)) << "the emission outstanding";
        device.hold = false;
        // True although completing fails: the poll reports that the waiting is over, and the empty
        // upload list below shows the failure.
        EXPECT_TRUE(PollFastAlbedoUpdate(runtime, kSystemId, *record));
        EXPECT_TRUE(runtime.GetPendingAlbedoUploads().empty());
        // The failed completion released nothing, so the read-backs still hold their memory until
        // here.
        DestroyFastAlbedoRecord(record);
    }
    DestroyTestTextures(objects);
    // The device is a local of this test, so the global pointer is cleared before it goes out of
    // scope.
    SetGfxDevice(nullptr);
    GetGraphicsCaps() = saved;
}

#ifdef VZ_GLES_TEST_DATA
using namespace GIKitFiles;

namespace
{
// Names the system's files and its radiosity data, while kSystemId names the system itself; the
// mapping entry made in SetUp ties the two together.
const Hash128 kSystemHash(0x100, 0x200);
const Geo::GeoGuid kEnvironment{5, 6};

// One GI system of 4 x 4 albedo texels in the kit, with one renderer of the scene tests' Meta pass
// shader laid over its whole atlas, on an OpenGL ES device over llvmpipe.
class GIAlbedoUpdateGLES : public GLESSceneTest
{
protected:
    // The order matters: the mapping and the files come first, then the update manager is given to
    // the runtime, and only then are the systems staged, committed and synced.
    void SetUp() override
    {
        GLESSceneTest::SetUp();
        vfs_test::EnsureVirtualFileSystem();
        RegisterGILibrary();
        ASSERT_TRUE(m_Content.Load());
        Shader* meta = m_Content.FindShader("Fixture/Meta");
        ASSERT_NE(meta, nullptr);
        // Process-wide, so TearDownScene sets it back to null.
        Shader::SetDefault(meta);
        Mesh* plane = m_Content.BuiltinMesh(GLESTestContent::kPlaneMesh);
        ASSERT_NE(plane, nullptr);
        m_Material = &m_Content.NewMaterial(*meta);
        MeshRenderer& renderer = AddTestMeshObject(*this, "Albedo", *plane, *m_Material, Vector3f(0, 0, 0));
        renderer.SetSharedMesh(plane->GetInstanceID());

        EnlightenSystemInformation system;
        system.inputSystemHash = Hash128(kSystemId.A, kSystemId.B);
        system.radiositySystemHash = kSystemHash;
        // The range that BuildAlbedoItems walks: one entry, starting at index 0 of m_Renderers.
        system.rendererIndex = 0;
        system.rendererSize = 1;
        m_Mapping.m_Systems.push_back(system);
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 8;
        atlas.atlasHash = Hash128(9, 9);
        m_Mapping.m_SystemAtlases.push_back(atlas);
        EnlightenRendererInformation entry;
        entry.renderer = PPtr<Object>(renderer.GetInstanceID());
        entry.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
        m_Mapping.m_Renderers.push_back(entry);
        // The entries were pushed straight into the vectors, so the lookup has to be built from
        // them afterwards.
        m_Mapping.RebuildRendererLookup();

        Write("iws.neo", InputWorkspaceFile(kSystemId));
        Write("vis", VisibilityFile());
        // This 4 x 4 is the albedo texture size, so the renders are 8 x 8 and the emissive texture
        // takes the 4 * 4 * 8 bytes used in the tests below.
        Write("rsc.neo", RadSystemCoreFile(kSystemId, 4, 4));
        Write("rgb", RGBXFile(4, 4, 0x01010101u));
        // All 16 texels hold the same value, so the whole texture is one chart.
        Write("ecm", ChartMaskFile(4, 4, std::vector<int32_t>(16, 1)));
        Write("caw", ClusterAlbedoFile(kSystemId));
        m_Manager = HLRTManager::Create(MakeUpdateManagerProperties(4, 0, HLRTThreadGroup::Create(2)));
        m_Runtime.SetUpdateManager(m_Manager);
        m_Runtime.SetIrradianceFormat(4);
        m_Runtime.SetEnvironmentId(kEnvironment);
        SortedHashSet hashes;
        hashes.Insert(kSystemHash);
        // Staging is given only the folder and the hash, so the files have to be written by now.
        m_Runtime.StageSceneSystems(1, core::string(m_Folder.Path().c_str()), hashes);
        m_Runtime.CommitSceneData(1);
        m_Runtime.SyncSystems(m_Runtime.GetStoredSystemHashes(), m_Mapping, true);
        std::vector<float> white;
        // 6 * 8 * 8 = 384 white texels of four floats, 1536 floats in all. Under this even light
        // the solved irradiance follows the albedo, which gives the tests their expected values.
        for (int i = 0; i < 6 * 8 * 8; ++i)
            white.insert(white.end(), {1.0f, 1.0f, 1.0f, 1.0f});
        m_Manager->SetEnvironment(kEnvironment, 8, white.data(), white.size());
    }
    void TearDownScene() override
    {
        // Null when an assertion ended SetUp early. Otherwise the runtime drops its systems and
        // its other data first, because it uses the manager until then.
        if (m_Manager != nullptr)
        {
            m_Runtime.SyncSystems(SortedHashSet(), m_Mapping, true);
            m_Runtime.ClearAll();
            m_Manager->Release();
        }
        Shader::SetDefault(nullptr);
    }
    void Write(const char* extension, const Bytes& bytes)
    {
        const core::string relative = HashFileRelativePath(kSystemHash, extension);
        // The first two characters of the relative path are its directory. The result of mkdir is
        // not checked: all files share one hash, so from the second file on the directory already
        // exists.
        mkdir((m_Folder / std::string(relative.c_str(), 2)).c_str(), 0755);
        ASSERT_TRUE(vfs_test::WriteWholeFile(m_Folder / relative.c_str(), bytes));
    }
    // The material's grey rendered and handed to the kit, the system solved; the irradiance of its
    // first atlas texel (RGBM of range 5).
    float SolvedIrradiance(float grey, bool withEmission)
    {
        m_Material->SetColor(FastPropertyName("_Color"), ColorRGBAf(grey, grey, grey, 1.0f));
        // The full path, so the kit's buffers are rebuilt when this returns.
        EXPECT_TRUE(RenderSystemAlbedo(&m_Runtime, kSystemId, m_Mapping, withEmission, nullptr, false));
        EXPECT_TRUE(m_Runtime.ApplyAlbedo(kSystemId));
        m_Manager->Update();
        // The solve runs on worker threads; without the wait, the atlas could still hold the
        // texels of an earlier solve.
        m_Manager->FlushAndWait();
        AtlasedSystem* system = m_Runtime.FindSystem(kSystemId);
        ImageReference image;
        // No irradiance can be negative, so -1 makes the caller's comparison fail instead of
        // reading a missing image.
        if (system == nullptr || !system->m_Atlas->GetTexture(0)->GetWritableImageReference(image, 0, 0))
            return -1.0f;
        const uint8_t* texel = image.GetRowPtr(0);
        // Red times alpha times the range: red 128 and alpha 51 give 0.502 * (0.2 * 5) = 0.502.
        return texel[0] / 255.0f * (texel[3] / 255.0f * 5.0f);
    }

    vfs_test::TempDirectory m_Folder;
    Material* m_Material = nullptr;
    HLRTManager* m_Manager = nullptr;
    EnlightenRuntimeManager m_Runtime;
    EnlightenSceneMapping m_Mapping;
};
}

namespace
{
// A scene test's set-up and tear-down, run from another test.
class SceneTestRun : public GLESSceneTest
{
public:
    // googletest declares TestBody pure virtual, so it needs a body before this class can be
    // created directly. SetUp and TearDown are protected, hence the two public wrappers.
    void TestBody() override {}
    void Start() { SetUp(); }
    void Finish() { TearDown(); }
};
}

TEST(GIAlbedoUpdateGLESFixture, ASceneTestPutsBackTheGraphicsCapsAndTheOutputFormatItsDeviceChose)
{
    // The GI runtime's choice of output format runs when the device's caps are filled.
    GlobalCallbacks::Get().graphicsCapsInitialized.Register(&SelectIrradianceFormat);
    const GraphicsCaps saved = GetGraphicsCaps();
    const int32_t savedFormat = GetRealtimeGIOutputFormat();
    // Values that a device's start-up would not choose, so the checks can tell filled caps from
    // untouched ones during the run, and restored ones from merely refilled ones after it.
    GetGraphicsCaps().maxRenderTextureSize = 3;
    GetGraphicsCaps().hasDeferredShading = false;
    SetRealtimeGIOutputFormat(-7);
    {
        SceneTestRun run;
        run.Start();
        EXPECT_NE(GetGraphicsCaps().maxRenderTextureSize, 3) << "the device's start-up fills the caps";
        EXPECT_NE(GetRealtimeGIOutputFormat(), -7) << "and chooses the output format";
        run.Finish();
    }
    EXPECT_EQ(GetGraphicsCaps().maxRenderTextureSize, 3);
    EXPECT_FALSE(GetGraphicsCaps().hasDeferredShading);
    EXPECT_EQ(GetRealtimeGIOutputFormat(), -7);
    // Left registered, the callback would also choose a format for the devices of later tests.
    GlobalCallbacks::Get().graphicsCapsInitialized.Unregister(&SelectIrradianceFormat);
    GetGraphicsCaps() = saved;
    SetRealtimeGIOutputFormat(savedFormat);
}

// A grey of 0.5 is stored as 128 and one of 0.25 as 64, hence the expected 128 / 255 and 64 / 255.
// The second render goes through the same system, so it also shows that new albedo replaces the
// old.
TEST_F(GIAlbedoUpdateGLES, AMaterialChangeFromHalfToQuarterGreyHalvesTheSolvedIrradiance)
{
    const float half = SolvedIrradiance(0.5f, true);
    EXPECT_NEAR(half, 128.0f / 255.0f, 0.02f);
    const float quarter = SolvedIrradiance(0.25f, true);
    EXPECT_NEAR(quarter, 64.0f / 255.0f, 0.02f);
    EXPECT_NEAR(quarter / half, 0.5f, 0.03f);
}

TEST_F(GIAlbedoUpdateGLES, WithoutRealtimeLightmapsOnlyTheAlbedoRendersAndTheEmissionIsZero)
{
    RadiosityData* data = m_Runtime.FindRadiosityData(kSystemHash);
    ASSERT_NE(data, nullptr);
    // The buffers have to exist before the next lines can put marker values in them.
    ASSERT_TRUE(data->EnsureRadiosityBuffers());
    // Non-zero bytes, so the later comparison with zeros proves that the render cleared them.
    memset(data->emissiveTextureData, 0x3C, 4 * 4 * 8);
    // A marker in the kit's workspace. It survives only if the emissive buffer is not rebuilt from
    // the zeroed texture.
    data->GetDynamicMaterialWorkspace()->m_Emission[0] = 7.0f;
    EXPECT_NEAR(SolvedIrradiance(0.5f, false), 128.0f / 255.0f, 0.02f);
    const std::vector<uint8_t> zeros(4 * 4 * 8, 0);
    EXPECT_EQ(memcmp(data->emissiveTextureData, zeros.data(), zeros.size()), 0);
    EXPECT_EQ(data->GetDynamicMaterialWorkspace()->m_Emission[0], 7.0f) << "the emissive buffer is not initialised from the texture";
    // 0.5 * 255 is 127.5, so the stored byte may fall on either side of the rounding.
    EXPECT_NEAR(data->albedoTextureData[0], 128, 1);
}
TEST_F(GIAlbedoUpdateGLES, AFullRenderWhoseEmissionTargetCannotBeMadeFreesItsBuffersAndFails)
{
    // The device cannot render into half floats: the albedo renders, the emission's target is not
    // made.
    constexpr uint32_t kHalfFloatFormat = 48;
    GetGraphicsCaps().formatCaps[kHalfFloatFormat] &= ~(1u << kFormatUsageRender);
    // The counter below takes the temporary allocator's slot, which each starting thread reads:
    // one solve first, so that every GI worker has started and the update thread is idle.
    m_Manager->Update();
    m_Manager->FlushAndWait();
    auto* threads = dynamic_cast<TLSAllocator<StackAllocator>*>(GetMemoryManager().GetThreadTempAllocator());
    ASSERT_NE(threads, nullptr);
    StackAllocator* stack = threads->GetThreadAllocator();
    ASSERT_NE(stack, nullptr);
    // Taken before the counter is installed and compared after it is gone, so both readings come
    // from the thread's own stack allocator.
    const size_t bytes = stack->GetAllocatedMemorySize();
    const int32_t allocations = stack->GetNumberOfAllocations();
    bool rendered = true;
    {
        allocator_test::ScopedTempAllocCounter temporary;
        ScopedLogCapture capture;
        rendered = RenderSystemAlbedo(&m_Runtime, kSystemId, m_Mapping, true, nullptr, false);
        EXPECT_GT(temporary.Calls(), 0) << "the renders' buffers come from TempAlloc";
        ASSERT_FALSE(capture.GetEntries().empty());
        EXPECT_NE(capture.GetEntries()[0].message.find("RenderTexture.Create failed: format unsupported"), std::string::npos)
            << capture.GetEntries()[0].message;
    }
    EXPECT_FALSE(rendered);
    // The albedo render succeeded and the emission render failed, so equal figures show that
    // RenderFull frees its buffer in both cases.
    EXPECT_EQ(stack->GetAllocatedMemorySize(), bytes);
    EXPECT_EQ(stack->GetNumberOfAllocations(), allocations);
    EXPECT_EQ(m_Runtime.GetPendingAlbedoUploads().size(), 0u);
}

// The capacities of 0 show that the read-backs were released after being sized. The targets are
// made before the copies fail to start, so they stay with the record until it is destroyed.
TEST_F(GIAlbedoUpdateGLES, AFastUpdateWhoseReadbacksCannotStartReleasesThemAndStillStarts)
{
    // The OpenGL ES device has no asynchronous read-back: both starts fail.
    FastAlbedoRecord* record = CreateFastAlbedoRecord(true);
    {
        TestConsoleCapture quiet;
        EXPECT_TRUE(RenderSystemAlbedo(&m_Runtime, kSystemId, m_Mapping, true, record, true));
    }
    EXPECT_EQ(record->albedoReadback->GetStatus(), kReadbackError);
    EXPECT_EQ(record->albedoReadback->GetCapacity(), 0u) << "released";
    EXPECT_EQ(record->emissionReadback->GetCapacity(), 0u) << "released";
    EXPECT_NE(record->renderTexture, nullptr);
    EXPECT_NE(record->emissionRenderTexture, nullptr) << "each render keeps its own target";
    EXPECT_NE(record->renderTexture, record->emissionRenderTexture);
    EXPECT_FALSE(PollFastAlbedoUpdate(m_Runtime, kSystemId, *record)) << "a released read-back never completes";
    EXPECT_TRUE(m_Runtime.GetPendingAlbedoUploads().empty());
    DestroyFastAlbedoRecord(record);
}
#endif
