// The realtime GI runtime's per-frame update with 100 systems in one atlas (loaded from their GI
// data files, albedo uploaded, solved by the kit stand-in), the kit idle at the start of each
// frame, against the same frame with realtime GI off.
// Run once: GIRuntimeBench
#include <sys/stat.h>
#include <string>
#include "Platform/GIKit/GIKitFileWriter.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/HashFile.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"
#include "bench/BenchMain.h"

namespace
{
// Builds one scene on first use, runs a few frames so that loading and the first solves are over,
// and then times single calls of the runtime's Update. Both benchmarks share that scene and the
// same loop; they differ only in a flag that the runtime reads through a query function. The wait
// for the kit comes before each update with the clock stopped, so the measured time is that of
// Update alone.
constexpr int32_t kSystems = 100;
constexpr int32_t kSystemSize = 4;
constexpr int32_t kAtlasSize = 64;

// Starts as true because the scene's constructor runs its warm-up frames with it. RunFrames
// changes it for one benchmark and sets it back.
bool s_RealtimeGI = true;
bool RealtimeGI()
{
    return s_RealtimeGI;
}

// The recording device without its call log on texture uploads: the frame's uploads end at the
// device, so the benchmark measures the runtime's work and not the log's text.
class QuietUploadGfxDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2D(TextureID, int32_t, const uint8_t*, size_t, int32_t, int32_t, uint32_t, int32_t, uint32_t) override {}
    void UploadTextureSubData2D(TextureID, const uint8_t*, size_t, int32_t, const RectInt&, uint32_t) override {}
};

int SwallowConsole(int, const char*, va_list)
{
    return 0;
}

// The scene: its GI folder, its mapping, its lighting settings and the runtime that loaded it.
struct GIScene
{
    // The console hook and the device are set first, and the mapping is filled before it is given
    // to the settings and the runtime. The warm-up frames come last, since they need all of it.
    GIScene()
    {
        SetConsoleMessageHook(SwallowConsole);
        SetGfxDevice(&device);
        vfs_test::EnsureVirtualFileSystem();
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = kAtlasSize;
        atlas.atlasHash = Hash128(77, 77);
        mapping.m_SystemAtlases.push_back(atlas);
        for (int32_t i = 0; i < kSystems; ++i)
        {
            const Geo::GeoGuid id{uint64_t(0x1000 + i), 1};
            const Hash128 hash(uint64_t(0x2000 + i), 2);
            Write(hash, "iws.neo", GIKitFiles::InputWorkspaceFile(id));
            Write(hash, "vis", GIKitFiles::VisibilityFile());
            Write(hash, "rsc.neo", GIKitFiles::RadSystemCoreFile(id, kSystemSize, kSystemSize));
            Write(hash, "rgb", GIKitFiles::RGBXFile(kSystemSize, kSystemSize, 0x01010101u));
            Write(hash, "ecm", GIKitFiles::ChartMaskFile(kSystemSize, kSystemSize, std::vector<int32_t>(kSystemSize * kSystemSize, 1)));
            Write(hash, "caw", GIKitFiles::ClusterAlbedoFile(id));
            EnlightenSystemInformation system;
            system.atlasIndex = 0;
            // System 99 starts at 36, 36 and ends at texel 40, well inside the atlas of 64.
            system.atlasOffsetX = (i % 10) * kSystemSize;
            system.atlasOffsetY = (i / 10) * kSystemSize;
            // This must repeat the id written into the files above, and the next line the hash
            // they are named by, for the mapping to match the files.
            system.inputSystemHash = Hash128(id.A, id.B);
            system.radiositySystemHash = hash;
            mapping.m_Systems.push_back(system);
        }
        settings = static_cast<LightmapSettings*>(
            Object::Produce(nullptr, &LightmapSettings::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        // Assigned after the loop, when all systems are in the mapping; one added to the member
        // later would need assigning again.
        settings->GetEnlightenSceneMapping() = mapping;
        settings->SetLightmapsMode(0);
        SetManagerPtrInTable(kLightmapSettingsSlot, settings);
        // Made only if no settings exist yet. The loop below needs them in either case.
        if (GetGraphicsSettingsPtr() == nullptr)
        {
            Object* graphics = Object::Produce(nullptr, &GraphicsSettings::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault);
            SetManagerPtrInTable(kGraphicsSettingsSlot, graphics);
        }
        // Every tier gets the same value, so the result doesn't depend on which tier is active.
        for (TierGraphicsSettings& tier : GetGraphicsSettings().m_TierSettings)
            tier.realtimeGICPUUsage = 50;
        runtime.SetRealtimeGIEnabledQuery(&RealtimeGI);
        runtime.SetIrradianceFormat(4);
        runtime.SuspendUpdates();
        runtime.LoadSceneData(1, folder.Path().c_str(), mapping);
        runtime.OnSceneLoaded(1);
        dynamic_array<float> environment(kMemTempAlloc);
        // The length follows the runtime's own resolution, 24 floats for each of its squared
        // texels: a resolution of 4 would take 4 * 4 * 24 = 384.
        environment.resize_initialized(size_t(runtime.GetEnvironmentResolution() * runtime.GetEnvironmentResolution() * 24), 0.5f);
        runtime.SetEnvironmentData(environment);
        // Albedo updated and uploaded, the first solves written and uploaded.
        for (int frame = 0; frame < 4; ++frame)
            Frame();
    }
    void Write(const Hash128& hash, const char* extension, const GIKitFiles::Bytes& bytes)
    {
        const core::string relative = HashFileRelativePath(hash, extension);
        // Needed before the write, as the file goes into a subfolder named by the first two
        // characters of its path. That the folder may already exist is expected, so the result
        // isn't looked at.
        mkdir((folder / std::string(relative.c_str(), 2)).c_str(), 0755);
        vfs_test::WriteWholeFile(folder / relative.c_str(), bytes.data(), bytes.size());
    }
    void Frame()
    {
        // Waiting first means each warm-up update finds the results of the one before it finished.
        runtime.GetUpdateManager()->FlushAndWait();
        runtime.Update();
    }

    QuietUploadGfxDevice device;
    vfs_test::TempDirectory folder;
    EnlightenSceneMapping mapping;
    LightmapSettings* settings = nullptr;
    EnlightenRuntimeManager runtime;
};

GIScene& Scene()
{
    static GIScene* s_Scene = new GIScene();
    return *s_Scene;
}

void RunFrames(benchmark::State& state, bool realtimeGI)
{
    GIScene& scene = Scene();
    // Set only after Scene() has returned. If the disabled benchmark runs alone, it is the one
    // that builds the scene, and the warm-up must still run with realtime GI on.
    s_RealtimeGI = realtimeGI;
    for (auto _ : state)
    {
        // The same two steps as in Frame, split so that the wait for the kit falls outside the
        // measured time.
        state.PauseTiming();
        scene.runtime.GetUpdateManager()->FlushAndWait();
        state.ResumeTiming();
        scene.runtime.Update();
    }
    // Guards against timing a runtime that has fewer systems than the benchmark's name says. With
    // realtime GI off the count isn't checked.
    if (realtimeGI && scene.runtime.GetAddedSystems().size() != size_t(kSystems))
        state.SkipWithError("the systems were not all added");
    // Leaves the flag as the next user of the scene expects it.
    s_RealtimeGI = true;
}

void GIRuntimeUpdate100Systems(benchmark::State& state)
{
    RunFrames(state, true);
}

void GIRuntimeUpdateDisabled(benchmark::State& state)
{
    RunFrames(state, false);
}
}

BENCHMARK(GIRuntimeUpdate100Systems);
BENCHMARK(GIRuntimeUpdateDisabled);

int main(int argc, char** argv)
{
    // The scene's constructor produces settings objects, so their classes have to be registered
    // and their types initialised by this setup before a benchmark first asks for the scene.
    return RunBenchmarks(argc, argv, [] {
        ExecuteStaticInitializations();
        RegisterEngineLibraries();
        RegisterAllGraphicsLibraries();
        RegisterAllClasses();
        GetTypeManager().InitializeAllTypes();
        RegisterGILibrary();
    });
}
