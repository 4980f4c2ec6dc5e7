// The albedo update of 100 GI systems of 4 x 4 albedo texels, one renderer each of the OpenGL ES
// scene tests' Meta pass shader (its Metal text), on the Metal device over the recording Metal kit
// stand-in (its command buffers completed on the stand-in's GPU thread): the fast update (every
// system's albedo and emission renders started with their asynchronous read-backs, then polled
// until all arrived and were handed to the kit) against the full update (each system's renders
// read back synchronously, then handed to the kit).
// Run once: GIAlbedoBench
#include <sys/stat.h>
#include <string>
#include <thread>
#include <vector>
#include "Platform/GIKit/GIKitFileWriter.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/GI/Enlighten/AlbedoUpdate.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/HashFile.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/Graphics/AsyncGPUReadback.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"
#include "bench/BenchMain.h"
#include "VzTestPaths.h"

namespace
{
// Builds one scene the first time a benchmark asks for it and keeps it for the rest of the
// process, so both benchmarks time the same systems, renderers and runtime. Setup goes from device
// to shaders and mesh, then to systems and their files, then to the runtime, and ends with one
// untimed pass of each update whose counts are checked. A step that fails leaves its reason as
// text, and the benchmarks skip with that text instead of timing a half-made scene. Both updates
// work on the same runtime and mapping, so they have to run one after the other.
constexpr int32_t kSystems = 100;
constexpr int32_t kSystemSize = 4;
// Ten systems in a row and ten rows, at 4 texels each, take 40 x 40 texels of the 64 x 64 atlas.
// With ten in a row, up to 160 systems fit, since 16 rows of 4 reach 64.
constexpr int32_t kAtlasSize = 64;
// The built-in plane's local identifier in the scene tests' default resources.
constexpr int64_t kPlaneMesh = 10204;
// These two names are the keys for every later lookup. The files themselves lie under the test
// data folder, which the path remaps in Make connect to the names.
const char kDefaultResources[] = "library/vuzad default resources";
const char kExtraResources[] = "resources/vuzad_builtin_extra";

int SwallowConsole(int, const char*, va_list)
{
    return 0;
}

// T supplies both the class that is produced and the type of the unchecked cast, so the two can't
// disagree. The class must already be registered and its type initialised, which the setup passed
// in main does, because the result is dereferenced at once.
template<typename T>
T& Produce()
{
    return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

// The Metal device, the scene tests' content, 100 renderers and their systems in the runtime; why
// it could not be made otherwise.
struct AlbedoScene
{
    // The members are initialised before this body runs, so Make can already use the folder, the
    // mapping and the runtime.
    AlbedoScene() { failure = Make(); }

    // Returns an empty string when the scene is ready, otherwise the reason of the first step that
    // failed. An early return leaves later members as they were, for example no entries in systems
    // and records, so neither update may be called until failure has been found empty.
    std::string Make()
    {
        SetConsoleMessageHook(SwallowConsole);
        if (GetVirtualFileSystem() == nullptr)
            CreateVirtualFileSystem();
        if (GetAsyncReadManager() == nullptr)
            CreateAsyncReadManager();
        SetMetalFrameCountersForTests(1, 0);
        mtlDevice = new MTLDevice("Bench GPU");
        mtlDevice->setSupportsFeatureSet(1, true);
        // Command buffers run on the stand-in's GPU thread: read-backs arrive asynchronously.
        mtlDevice->setExecutesAtCommit(false);
        s_Queue = mtlDevice->newCommandQueue();
        // The lambda captures nothing and reads the queue from the static member, which is
        // therefore filled on the line before.
        services.commandQueue = [] { return s_Queue; };
        // The services object is a member and not a local, so the address handed over here stays
        // valid after Make returns.
        SetMetalDeviceServices(&services);
        RegisterMetalGpuProgramCreator();
        device = CreateGfxDeviceMetal(mtlDevice);
        if (device == nullptr)
            return "the Metal device was not made";
        SetRealGfxDevice(device);
        SetGfxDevice(device);
        // The fast update is built on asynchronous read-backs, so a device without them ends the
        // setup here and not in a timed loop.
        if (!GetGraphicsCaps().hasAsyncReadback)
            return "the Metal device has no asynchronous read-back";
        SetDynamicVBOFactory(&CreateTransientDynamicVBO);
        ResolveStaticVertexFormats();
        BuiltinTextures::Create();
        if (!HasGlobalPassContext())
            CreateGlobalPassContext();
        SetManagerPtrInTable(kScriptMapperSlot, &Produce<ScriptMapper>());
        InitializeJobSystem();
        if (GetRenderBufferManagerPtr() == nullptr)
            RenderBufferManager::Create();

        // The scene tests' content, its shaders awake on the Metal device.
        ClassIDRemap::Build();
        CreatePathNamePersistentManager();
        PersistentManager& persistent = *GetPersistentManager();
        const std::string data = VZ_GLES_TEST_DATA;
        // Both remaps come before the first load, as the loads below name the files only by their
        // keys.
        persistent.SetPathRemap(kDefaultResources, (data + "/vuzad default resources").c_str());
        persistent.SetPathRemap(kExtraResources, (data + "/Resources/vuzad_builtin_extra").c_str());
        if (persistent.LoadFileCompletely(kExtraResources) != 0)
            return "the content at " + data + " did not load";
        dynamic_array<int64_t> pathIDs(kMemTempAlloc);
        persistent.GetLoadableObjectIDs(kExtraResources, pathIDs);
        Shader* meta = nullptr;
        // Each path identifier is turned into an instance identifier and then looked up among the
        // objects already in memory, which is why the whole file is loaded first. The loop doesn't
        // stop at a match, so with two shaders of this name the last one would be used.
        for (int64_t pathID : pathIDs)
        {
            Object* object = FindRegisteredObject(persistent.GetInstanceIDFromPathAndFileID(kExtraResources, pathID));
            if (object != nullptr && object->Is<Shader>() && std::string(object->GetName()) == "Fixture/Meta")
                meta = static_cast<Shader*>(object);
        }
        if (meta == nullptr)
            return "the content has no Fixture/Meta shader";
        Shader::SetDefault(meta);
        // Only the plane is wanted from the default resources, so it is loaded by its own
        // identifier, unlike the other file, which is loaded whole.
        Object* plane = LoadPersistentObject(persistent.GetInstanceIDFromPathAndFileID(kDefaultResources, kPlaneMesh));
        if (plane == nullptr || !plane->Is<Mesh>())
            return "the content has no built-in plane";
        // One material serves all the renderers, so the systems differ in their place in the atlas
        // and not in what they draw.
        Material* material = Material::CreateMaterial(meta, 0);
        material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));

        // 100 systems in one atlas, each with one renderer laid over its whole rectangle.
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = kAtlasSize;
        atlas.atlasHash = Hash128(77, 77);
        mapping.m_SystemAtlases.push_back(atlas);
        SortedHashSet hashes;
        for (int32_t i = 0; i < kSystems; ++i)
        {
            // Two keys are derived from i and must stay distinct between systems: for i = 99 they
            // start with 0x1063 and 0x2063. The id goes into the file contents and
            // inputSystemHash, the hash into the file names, radiositySystemHash and the set given
            // to the runtime. Changing one use without the others breaks the match between mapping
            // and files.
            const Geo::GeoGuid id{uint64_t(0x1000 + i), 1};
            const Hash128 hash(uint64_t(0x2000 + i), 2);
            WriteSystemFiles(id, hash);
            hashes.Insert(hash);

            GameObject& gameObject = Produce<GameObject>();
            gameObject.SetName("Albedo");
            gameObject.AddComponentInternal(Produce<Transform>());
            MeshFilter& filter = Produce<MeshFilter>();
            gameObject.AddComponentInternal(filter);
            MeshRenderer& renderer = Produce<MeshRenderer>();
            gameObject.AddComponentInternal(renderer);
            renderer.Reset();
            renderer.SetMaterialCount(1);
            renderer.SetMaterial(material->GetInstanceID(), 0);
            filter.SetSharedMesh(PPtr<Mesh>(plane->GetInstanceID()));
            gameObject.Activate();
            renderer.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
            renderer.SetSharedMesh(plane->GetInstanceID());

            EnlightenSystemInformation system;
            system.atlasIndex = 0;
            // Column and row come from the remainder and the quotient by ten: system 37 sits at
            // column 7, row 3, so its offset is 28, 12.
            system.atlasOffsetX = (i % 10) * kSystemSize;
            system.atlasOffsetY = (i / 10) * kSystemSize;
            system.inputSystemHash = Hash128(id.A, id.B);
            system.radiositySystemHash = hash;
            // Each pass of the loop adds exactly one renderer entry, so entry i belongs to system
            // i and the range is one long. Giving a system more renderers means deriving this
            // index from the length of m_Renderers instead.
            system.rendererIndex = uint32_t(i);
            system.rendererSize = 1;
            mapping.m_Systems.push_back(system);
            EnlightenRendererInformation entry;
            entry.renderer = PPtr<Object>(renderer.GetInstanceID());
            entry.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
            mapping.m_Renderers.push_back(entry);
            // systems, records and done are parallel: index i means the same system in all three,
            // so they must keep the same length and order.
            systems.push_back(id);
            records.push_back(CreateFastAlbedoRecord(true));
        }
        // Runs after the loop, when the renderer list is complete, and before the runtime gets the
        // mapping.
        mapping.RebuildRendererLookup();
        manager = HLRTManager::Create(MakeUpdateManagerProperties(4, 0, HLRTThreadGroup::Create(2)));
        runtime.SetUpdateManager(manager);
        runtime.SetIrradianceFormat(4);
        // Staging and committing carry the same scene number, 1. The sync comes last because it
        // asks the runtime for the hashes it has stored by then.
        runtime.StageSceneSystems(1, core::string(folder.Path().c_str()), hashes);
        runtime.CommitSceneData(1);
        runtime.SyncSystems(runtime.GetStoredSystemHashes(), mapping, true);

        // Once before timing: every system's fast update finishes and reaches the kit, every full
        // update answers true, and each update draws the albedo and the emission of every renderer.
        int64_t draws = Draws();
        if (FastUpdate() != kSystems)
            return "not every fast update finished";
        // Checked before the full update runs, because that one queues uploads as well and the
        // count would no longer show what the fast path did.
        if (runtime.GetPendingAlbedoUploads().size() != size_t(kSystems))
            return "not every fast update reached the kit";
        // One renderer in each of 100 systems, drawn once for albedo and once for emission, makes
        // 200 draws. Any other number means that the timed work isn't the work being compared.
        if (Draws() - draws != 2 * kSystems)
            return "the fast update drew " + std::to_string(Draws() - draws) + " times";
        draws = Draws();
        if (FullUpdate() != kSystems)
            return "not every full update succeeded";
        if (Draws() - draws != 2 * kSystems)
            return "the full update drew " + std::to_string(Draws() - draws) + " times";
        return std::string();
    }

    // A running count of the device. Callers subtract an earlier value, so draws made before their
    // own update don't matter; the signed type keeps that difference plain.
    int64_t Draws() const { return int64_t(device->GetFrameStats().counters.drawCalls); }

    // The system's GI data files of the kit, named by its hash.
    void WriteSystemFiles(const Geo::GeoGuid& id, const Hash128& hash)
    {
        // The core, colour and chart mask files all state the system's size in texels, so they
        // take it from the same constant. The chart mask needs one entry per texel, 16 here.
        Write(hash, "iws.neo", GIKitFiles::InputWorkspaceFile(id));
        Write(hash, "vis", GIKitFiles::VisibilityFile());
        Write(hash, "rsc.neo", GIKitFiles::RadSystemCoreFile(id, kSystemSize, kSystemSize));
        Write(hash, "rgb", GIKitFiles::RGBXFile(kSystemSize, kSystemSize, 0x01010101u));
        Write(hash, "ecm", GIKitFiles::ChartMaskFile(kSystemSize, kSystemSize, std::vector<int32_t>(kSystemSize * kSystemSize, 1)));
        Write(hash, "caw", GIKitFiles::ClusterAlbedoFile(id));
    }
    void Write(const Hash128& hash, const char* extension, const GIKitFiles::Bytes& bytes)
    {
        const core::string relative = HashFileRelativePath(hash, extension);
        // The first two characters of the relative path name a subfolder, which must exist before
        // the file is written. A system's six files share one hash, so from the second file on
        // mkdir finds the folder there already; its result is ignored for that reason.
        mkdir((folder / std::string(relative.c_str(), 2)).c_str(), 0755);
        vfs_test::WriteWholeFile(folder / relative.c_str(), bytes.data(), bytes.size());
    }

    // Starts every system's renders and read-backs, then polls the started ones until all
    // finished; the number that finished.
    int32_t FastUpdate()
    {
        int32_t started = 0;
        for (int32_t i = 0; i < kSystems; ++i)
        {
            FastAlbedoRecord& record = *records[size_t(i)];
            // A read-back that could not start is released and would never arrive.
            done[size_t(i)] = !RenderSystemAlbedo(&runtime, systems[size_t(i)], mapping, true, &record, true) ||
                              record.albedoReadback->GetCapacity() == 0 || record.emissionReadback->GetCapacity() == 0;
            started += done[size_t(i)] ? 0 : 1;
        }
        int32_t finished = 0;
        while (finished < started)
        {
            // Goes round all unfinished systems instead of waiting for one, so the order in which
            // read-backs arrive doesn't matter. Setting done keeps a finished system from being
            // polled or counted twice.
            for (int32_t i = 0; i < kSystems; ++i)
                if (!done[size_t(i)] && PollFastAlbedoUpdate(runtime, systems[size_t(i)], *records[size_t(i)]))
                {
                    done[size_t(i)] = true;
                    ++finished;
                }
            if (finished < started)
                std::this_thread::yield();
        }
        return finished;
    }

    // Renders and reads back every system at once; the number rebuilt.
    int32_t FullUpdate()
    {
        int32_t rebuilt = 0;
        // Without a record, and with the last argument false, the same call renders and reads back
        // before it returns, so there is nothing to poll.
        for (const Geo::GeoGuid& id : systems)
            if (RenderSystemAlbedo(&runtime, id, mapping, true, nullptr, false))
            {
                // The full path queues its upload here, while on the fast path polling takes care
                // of it. Both timings therefore include the hand-over to the kit.
                runtime.QueueAlbedoUpload(id);
                ++rebuilt;
            }
        return rebuilt;
    }

    // Static because the captureless lambda in Make has no other way to reach it. This works as
    // long as there is one scene in the process.
    static MTLCommandQueue* s_Queue;
    MTLDevice* mtlDevice = nullptr;
    MetalDeviceServices services;
    GfxDevice* device = nullptr;
    vfs_test::TempDirectory folder;
    EnlightenSceneMapping mapping;
    HLRTManager* manager = nullptr;
    EnlightenRuntimeManager runtime;
    std::vector<Geo::GeoGuid> systems;
    std::vector<FastAlbedoRecord*> records;
    std::vector<bool> done = std::vector<bool>(size_t(kSystems), false);
    // Empty when the scene is ready; otherwise the text that both benchmarks report.
    std::string failure;
};
MTLCommandQueue* AlbedoScene::s_Queue = nullptr;

// Made on the first call and never deleted, so no destructor of the scene runs at exit. A failed
// setup isn't tried again: the second benchmark reports the same reason.
AlbedoScene& Scene()
{
    static AlbedoScene* s_Scene = new AlbedoScene();
    return *s_Scene;
}

void FastAlbedoUpdate100Systems(benchmark::State& state)
{
    // Fetched ahead of the timed loop, so building the scene isn't part of the first measurement.
    AlbedoScene& scene = Scene();
    if (!scene.failure.empty())
    {
        state.SkipWithError(scene.failure.c_str());
        return;
    }
    for (auto _ : state)
        if (scene.FastUpdate() != kSystems)
        {
            // SkipWithError only marks the run as failed and doesn't leave the loop, hence the
            // break.
            state.SkipWithError("a fast update did not start");
            break;
        }
}

void FullAlbedoUpdate100Systems(benchmark::State& state)
{
    AlbedoScene& scene = Scene();
    if (!scene.failure.empty())
    {
        state.SkipWithError(scene.failure.c_str());
        return;
    }
    for (auto _ : state)
        if (scene.FullUpdate() != kSystems)
        {
            state.SkipWithError("a full update failed");
            break;
        }
}
}

BENCHMARK(FastAlbedoUpdate100Systems)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FullAlbedoUpdate100Systems)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Classes are registered before all types are initialised. The scene isn't touched here: it is
    // first built inside a benchmark, when its objects can be produced.
    return RunBenchmarks(argc, argv, [] {
        ExecuteStaticInitializations();
        RegisterEngineLibraries();
        RegisterAllGraphicsLibraries();
        RegisterAllClasses();
        GetTypeManager().InitializeAllTypes();
        RegisterGILibrary();
    });
}
