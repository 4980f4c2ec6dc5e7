// A scene built by the data builder, loaded from the packed archive against the same data as
// loose files: a scene of 2,000 game objects with their transforms, all children of one root,
// built once each way at start-up; every load opens and parses the scene's serialized file
// afresh and ends with every object produced, read, registered and awoken. Destroying the
// objects and letting the file go are left out of the timing.
#include <benchmark/benchmark.h>
#include "bench/BenchMain.h"
#include <cstdlib>
#include <string>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tools/DataBuilder/Library/BuilderEngine.h"
#include "Tools/DataBuilder/Library/DataBuilder.h"

namespace
{
constexpr int kChildCount = 2000;
// The root, then per child its game object and its transform.
constexpr int64_t kObjectCount = 2 + 2 * kChildCount;

std::string s_Folder;
std::string s_Loose;
std::string s_Packed;

bool WriteText(const std::string& path, const std::string& text)
{
    return WriteBytesToFile(text.data(), text.size(), core::string(path.c_str()));
}

// The content folder: the build settings naming one scene, and the scene.
bool WriteContent(const std::string& content)
{
    if (!CreateDirectoryRecursive(core::string((content + "/Scenes").c_str())))
        return false;
    const std::string settings = R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": ["Scenes/Bench.json"]}}]})";
    std::string children;
    std::string objects;
    for (int i = 0; i < kChildCount; ++i)
    {
        const std::string id = "G" + std::to_string(i);
        children += (i == 0 ? "\"" : ", \"") + id + "/Transform\"";
        objects += ",\n{\"id\": \"" + id + "\", \"class\": \"GameObject\", \"fields\": {\"m_Name\": \"" + id +
                   "\", \"m_IsActive\": true, \"m_Component\": [{\"component\": \"" + id + "/Transform\"}]}}";
        objects += ",\n{\"id\": \"" + id + "/Transform\", \"class\": \"Transform\", \"fields\": {\"m_GameObject\": \"" + id +
                   "\", \"m_Father\": \"Root/Transform\", \"m_LocalPosition\": {\"x\": " + std::to_string(i) + "}}}";
    }
    const std::string scene = "{\"objects\": [\n"
                              "{\"id\": \"Root\", \"class\": \"GameObject\", \"fields\": {\"m_Name\": \"Root\", \"m_IsActive\": true, "
                              "\"m_Component\": [{\"component\": \"Root/Transform\"}]}},\n"
                              "{\"id\": \"Root/Transform\", \"class\": \"Transform\", \"fields\": {\"m_GameObject\": \"Root\", \"m_Children\": [" +
                              children + "]}}" + objects + "\n]}";
    return WriteText(content + "/Settings.json", settings) && WriteText(content + "/Scenes/Bench.json", scene);
}

bool BuildScene()
{
    char folder[] = "/tmp/vuzad-scene-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return false;
    s_Folder = folder;
    s_Loose = s_Folder + "/Loose";
    s_Packed = s_Folder + "/Packed";
    const std::string content = s_Folder + "/Content";
    if (!WriteContent(content))
        return false;
    DataBuildOptions options;
    options.contentFolder = content.c_str();
    options.outputFolder = s_Loose.c_str();
    if (!BuildPlayerData(options))
        return false;
    options.outputFolder = s_Packed.c_str();
    options.archive = true;
    return BuildPlayerData(options);
}

// Destroys the scene's objects and lets its file go, so that the next load starts afresh; how
// many objects there were.
int64_t ReleaseScene(const core::string& level)
{
    PersistentManager& manager = *GetPersistentManager();
    int64_t released = 0;
    for (int64_t pathID = 1; pathID <= kObjectCount; ++pathID)
        if (Object* object = InstanceIDToObjectNoRead(manager.GetInstanceIDFromPathAndFileID(level, pathID), false))
        {
            DestroySingleObject(object);
            ++released;
        }
    manager.UnloadStream(level, true);
    ForceCloseFile(level);
    return released;
}

void LoadScene(benchmark::State& state, const std::string& folder)
{
    const core::string level((folder + "/level0").c_str());
    for (auto _ : state)
    {
        if (GetPersistentManager()->LoadFileCompletely(level) != 0)
        {
            state.SkipWithError("the scene did not load");
            break;
        }
        state.PauseTiming();
        if (ReleaseScene(level) != kObjectCount)
        {
            state.SkipWithError("the scene loaded other objects than it holds");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

void BM_BuiltSceneFromLooseFiles(benchmark::State& state)
{
    LoadScene(state, s_Loose);
}

void BM_BuiltSceneFromArchive(benchmark::State& state)
{
    ArchiveFileSystem archive(kMemFile, s_Packed.c_str());
    if (!archive.MountArchive((s_Packed + "/data.vuzad3d").c_str(), nullptr) || !GetVirtualFileSystem()->Mount(&archive))
    {
        state.SkipWithError("the archive did not mount");
        return;
    }
    LoadScene(state, s_Packed);
    GetVirtualFileSystem()->Unmount(&archive);
}

// The engine the builder needs, then the scene built both ways.
bool SetUp()
{
    ExecuteStaticInitializations();
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    StartBuilderEngine();
    return BuildScene();
}
}

BENCHMARK(BM_BuiltSceneFromLooseFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuiltSceneFromArchive)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const int result = RunBenchmarks(argc, argv, &SetUp, "The benchmark scene could not be built");
    StopBuilderEngine();
    if (!s_Folder.empty())
        DeletePath(core::string(s_Folder.c_str()), true);
    return result;
}
