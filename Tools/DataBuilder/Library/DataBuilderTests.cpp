// The data builder program run as a subprocess on content sets, and its output loaded back
// through the persistent manager, as the player loads its data.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"
#include "Tools/DataBuilder/Library/BuilderEngine.h"

namespace
{
// The builder's engine, once per process (also when the tests repeat), and the reads that loading needs.
class BuilderEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        static bool started = false;
        if (started)
            return;
        started = true;
        vfs_test::EnsureVirtualFileSystem();
        StartBuilderEngine();
        CreateAsyncReadManager();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new BuilderEnvironment);

const std::string kFixture = std::string(VZ_DATA_BUILDER_FIXTURES) + "/Valid";

struct BuilderRun
{
    int exitCode = -1;
    std::string output;
};

// The program with the arguments (each quoted), its exit code and console output.
BuilderRun RunBuilder(const std::vector<std::string>& arguments)
{
    std::string command = std::string("'") + VZ_DATA_BUILDER_PROGRAM + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    command += " 2>&1";
    BuilderRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

BuilderRun Build(const std::string& content, const std::string& output, bool archive = false)
{
    std::vector<std::string> arguments = {"--content", content, "--output", output};
    if (archive)
        arguments.push_back("--archive");
    return RunBuilder(arguments);
}

// Every file of the folder (names with a leading dot too) with its bytes.
std::map<std::string, std::string> ReadFolder(const std::string& folder)
{
    std::map<std::string, std::string> files;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                files[name] = vfs_test::ReadWholeFile(folder + "/" + name);
        }
        closedir(dir);
    }
    return files;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files)
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file.first);
    return names;
}

template<typename T>
T* Loaded(const std::string& path, int64_t pathID)
{
    Object* object = PPtrBase::Resolve(GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string(path.c_str()), pathID));
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// The fixture's managers, scene and asset as authored, every reference resolved; the loaded
// objects are destroyed again.
void ExpectFixtureLoads(const std::string& folder)
{
    const std::string managers = folder + "/globalgamemanagers";
    BuildSettings* build = Loaded<BuildSettings>(managers, kBuildSettingsSlot + 1);
    TimeManager* time = Loaded<TimeManager>(managers, kTimeManagerSlot + 1);
    PlayerSettings* player = Loaded<PlayerSettings>(managers, kPlayerSettingsSlot + 1);
    ASSERT_NE(nullptr, build);
    ASSERT_NE(nullptr, time);
    ASSERT_NE(nullptr, player);
    ASSERT_EQ(1u, build->scenes.size());
    EXPECT_STREQ("Scenes/Garden.json", build->scenes[0].c_str());
    EXPECT_STREQ("2019.2.17f1", build->m_Version.c_str());
    EXPECT_EQ(4294967295u, build->buildGUID.data[3]);
    EXPECT_FALSE(build->isDebugBuild);
    EXPECT_EQ((std::vector<int32_t>{16, 11}), std::vector<int32_t>(build->m_GraphicsAPIs.begin(), build->m_GraphicsAPIs.end()));
    EXPECT_FLOAT_EQ(0.025f, time->GetFixedDeltaTime());
    EXPECT_FLOAT_EQ(1.5f, time->GetTimeScale());
    EXPECT_STREQ("Fixture Company", player->companyName.c_str());
    EXPECT_STREQ("Fixture Book", player->productName.c_str());
    EXPECT_EQ(800, player->defaultScreenWidth);
    EXPECT_FALSE(player->m_MTRendering);
    EXPECT_TRUE(player->iosAllowHTTPDownload);
    EXPECT_EQ(123456, player->switchQueueCommandMemory);

    const std::string level = folder + "/level0";
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(level.c_str())));
    GameObject* garden = Loaded<GameObject>(level, 1);
    Transform* gardenTransform = Loaded<Transform>(level, 2);
    GameObject* tree = Loaded<GameObject>(level, 3);
    Transform* treeTransform = Loaded<Transform>(level, 4);
    GameObject* apple = Loaded<GameObject>(level, 5);
    Transform* appleTransform = Loaded<Transform>(level, 6);
    GameObject* sign = Loaded<GameObject>(level, 7);
    UI::RectTransform* signTransform = Loaded<UI::RectTransform>(level, 8);
    ASSERT_TRUE(garden && gardenTransform && tree && treeTransform && apple && appleTransform && sign && signTransform);

    const std::pair<GameObject*, Transform*> pairs[] = {
        {garden, gardenTransform}, {tree, treeTransform}, {apple, appleTransform}, {sign, signTransform}};
    for (const auto& [gameObject, transform] : pairs)
    {
        SCOPED_TRACE(gameObject->GetName());
        ASSERT_EQ(1, gameObject->GetComponentCount());
        EXPECT_EQ(transform, &gameObject->GetComponentAtIndex(0));
        EXPECT_EQ(gameObject, transform->GetGameObject());
    }
    EXPECT_STREQ("Garden", garden->GetName());
    EXPECT_EQ(nullptr, gardenTransform->GetParent());
    EXPECT_EQ((std::vector<Transform*>{treeTransform, signTransform}),
              std::vector<Transform*>(gardenTransform->GetChildren().begin(), gardenTransform->GetChildren().end()));
    EXPECT_EQ(gardenTransform, treeTransform->GetParent());
    EXPECT_EQ((std::vector<Transform*>{appleTransform}),
              std::vector<Transform*>(treeTransform->GetChildren().begin(), treeTransform->GetChildren().end()));
    EXPECT_EQ(treeTransform, appleTransform->GetParent());
    EXPECT_EQ(gardenTransform, signTransform->GetParent());
    EXPECT_EQ(5u, tree->GetLayer());
    EXPECT_TRUE(tree->IsSelfActive());
    EXPECT_FALSE(apple->IsSelfActive());
    EXPECT_EQ(Vector3f(1, 2, 3), gardenTransform->GetLocalPosition());
    EXPECT_FLOAT_EQ(0.7071068f, treeTransform->GetLocalRotation().y);
    EXPECT_EQ(Vector3f(2, 2, 2), treeTransform->GetLocalScale());
    EXPECT_EQ(Vector3f(0, 4, 0), appleTransform->GetLocalPosition());
    EXPECT_EQ(Vector3f(1, 1, 1), appleTransform->GetLocalScale());
    EXPECT_EQ(Vector2f(100, 50), signTransform->GetSizeDelta());
    EXPECT_EQ(Vector2f(0, 1), signTransform->GetPivot());

    const std::string assets = folder + "/sharedassets0.assets";
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(assets.c_str())));
    TextAsset* notes = Loaded<TextAsset>(assets, 1);
    ASSERT_NE(nullptr, notes);
    EXPECT_STREQ("Notes", notes->GetName());
    EXPECT_STREQ("Water the apple tree.", notes->GetScriptText().c_str());

    for (Object* object : std::initializer_list<Object*>{
             garden, gardenTransform, tree, treeTransform, apple, appleTransform, sign, signTransform, notes, build, time, player})
        DestroySingleObject(object);
}
}

TEST(DataBuilder, BuildsIdenticalBytesEveryTime)
{
    vfs_test::TempDirectory dir;
    const std::string repositoryContent = VZ_CONTENT_FOLDER;
    const struct
    {
        std::string content;
        bool archive;
        std::vector<std::string> files;
    } builds[] = {
        {kFixture, false, {"globalgamemanagers", "level0", "sharedassets0.assets"}},
        {kFixture, true, {"data.vuzad3d"}},
        {repositoryContent, false, {"globalgamemanagers", "level0", "sharedassets0.assets"}},
    };
    int index = 0;
    for (const auto& build : builds)
    {
        SCOPED_TRACE(build.content + (build.archive ? " packed" : " loose"));
        const std::string first = dir / std::to_string(index++);
        const std::string second = dir / std::to_string(index++);
        const BuilderRun a = Build(build.content, first, build.archive);
        const BuilderRun b = Build(build.content, second, build.archive);
        ASSERT_EQ(0, a.exitCode) << a.output;
        ASSERT_EQ(0, b.exitCode) << b.output;
        const std::map<std::string, std::string> files = ReadFolder(first);
        EXPECT_EQ(build.files, Names(files));
        EXPECT_TRUE(files == ReadFolder(second));
    }
}

TEST(DataBuilder, BuiltDataLoadsIntoTheAuthoredObjectsLooseAndFromTheArchive)
{
    vfs_test::TempDirectory dir;
    const std::string loose = dir / "Loose";
    const std::string packed = dir / "Packed";
    const BuilderRun looseBuild = Build(kFixture, loose);
    ASSERT_EQ(0, looseBuild.exitCode) << looseBuild.output;
    const BuilderRun packedBuild = Build(kFixture, packed, true);
    ASSERT_EQ(0, packedBuild.exitCode) << packedBuild.output;

    {
        SCOPED_TRACE("loose files");
        ExpectFixtureLoads(loose);
    }
    {
        SCOPED_TRACE("mounted archive");
        ArchiveFileSystem archive(kMemFile, packed.c_str());
        ASSERT_TRUE(archive.MountArchive((packed + "/data.vuzad3d").c_str(), nullptr));
        ASSERT_TRUE(GetVirtualFileSystem()->Mount(&archive));
        ExpectFixtureLoads(packed);
        // The files read from the archive are let go before it is.
        for (const char* name : {"globalgamemanagers", "level0", "sharedassets0.assets"})
        {
            const core::string path((packed + "/" + name).c_str());
            GetPersistentManager()->UnloadStream(path, true);
            ForceCloseFile(path);
        }
        GetVirtualFileSystem()->Unmount(&archive);
    }
}

TEST(DataBuilder, ReferencesIntoAnotherFileGoThroughItsExternals)
{
    // A scene object whose component is stored with the scene's assets, and back.
    vfs_test::TempDirectory dir;
    mkdir((dir / "Content").c_str(), 0755);
    ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Settings.json",
                                         std::string(R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": ["Shared.json"]}}]})")));
    ASSERT_TRUE(vfs_test::WriteWholeFile(
        dir / "Content/Shared.json",
        std::string(R"({"objects": [{"id": "Holder", "class": "GameObject", "fields": {"m_Name": "Holder", "m_Component": [{"component": "Part"}]}}],
                        "assets": [{"id": "Part", "class": "Transform", "fields": {"m_GameObject": "Holder"}}]})")));
    const BuilderRun run = Build(dir / "Content", dir / "Data");
    ASSERT_EQ(0, run.exitCode) << run.output;

    for (const auto& [file, other] : {std::pair<const char*, const char*>{"level0", "sharedassets0.assets"}, {"sharedassets0.assets", "level0"}})
    {
        SCOPED_TRACE(file);
        SerializedFile* stored = VZ_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        ASSERT_EQ(0,
                  stored->Init(core::string((dir / "Data/" + file).c_str()), ResourceImageGroup(), 7168, false, serialized_file::kOptionAlwaysSet));
        ASSERT_EQ(1u, stored->GetExternalCount());
        EXPECT_STREQ(other, stored->GetExternal(0).pathName.c_str());
        EXPECT_EQ(0, stored->GetExternal(0).type);
        stored->Release();
    }

    // Loaded from the data folder, the external names resolve there.
    const core::string previous = VirtualFileSystem::SetCurrentDirectory((dir / "Data").c_str());
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string("level0")));
    GameObject* holder = Loaded<GameObject>("level0", 1);
    Transform* part = Loaded<Transform>("sharedassets0.assets", 1);
    VirtualFileSystem::SetCurrentDirectory(previous.c_str());
    ASSERT_NE(nullptr, holder);
    ASSERT_NE(nullptr, part);
    ASSERT_EQ(1, holder->GetComponentCount());
    EXPECT_EQ(part, &holder->GetComponentAtIndex(0));
    EXPECT_EQ(holder, part->GetGameObject());
    DestroySingleObject(part);
    DestroySingleObject(holder);
    // The relative names are let go, so that they name this folder's files only here.
    for (const char* name : {"level0", "sharedassets0.assets"})
    {
        GetPersistentManager()->UnloadStream(core::string(name), true);
        ForceCloseFile(core::string((dir / "Data/" + name).c_str()));
    }
}

TEST(DataBuilder, BadContentIsNamedAndLeavesTheOutputAsItWas)
{
    const std::string settings = R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": ["Scenes/Bad.json"]}}]})";
    auto scene = [](const std::string& objects) { return "{\"objects\": [" + objects + "]}"; };
    const std::string root = R"({"id": "Root", "class": "GameObject", "fields": {"m_Name": "Root"}})";
    struct Case
    {
        std::string settings;
        std::string scene;
        const char* message;
    };
    const Case cases[] = {
        {settings,
         scene(R"({"id": "Pot", "class": "Teapot"})"),
         "Scenes/Bad.json: object 'Pot' of class Teapot, field 'class': no engine class has this name"},
        {settings,
         scene(R"({"id": "T", "class": "Transform", "fields": {"m_Colour": 1}})"),
         "Scenes/Bad.json: object 'T' of class Transform, field 'm_Colour': is not a field of Transform"},
        {settings,
         scene(R"({"id": "G", "class": "GameObject", "fields": {"m_Name": 3}})"),
         "object 'G' of class GameObject, field 'm_Name': expects a string, not 3"},
        {settings,
         scene(R"({"class": "GameObject", "fields": {"m_Layer": -1}})"),
         "object 0 of \"objects\" of class GameObject, field 'm_Layer': expects an integer from 0 to 4294967295 (unsigned int), not -1"},
        {settings,
         scene(R"({"id": "T", "class": "Transform", "fields": {"m_Father": "Nobody"}})"),
         "object 'T' of class Transform, field 'm_Father': no object of "},
        {settings,
         scene(root + R"(, {"id": "G", "class": "GameObject", "fields": {"m_Component": [{"component": "Root"}]}})"),
         "object 'G' of class GameObject, field 'm_Component[0].component': 'Root' is a GameObject, which a PPtr<Component> field cannot hold"},
        {settings, scene(R"({"id": "B", "class": "Behaviour"})"), "object 'B' of class Behaviour, field 'class': the class is abstract"},
        {settings, scene(root + ", " + root), "object 'Root' of class GameObject, field 'id': another object of the file has this id"},
        {settings, "{\"objects\": [\n  {\"class\": }\n]}", "Scenes/Bad.json: invalid JSON at line 2, column 13"},
        {R"({"objects": [{"class": "GameObject"}]})",
         scene(root),
         "Settings.json: object 0 of \"objects\" of class GameObject, field 'class': the settings hold project-wide managers only"},
        {R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": ["Scenes/Missing.json"]}}]})",
         scene(root),
         "Scenes/Missing.json: the content file cannot be read"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        vfs_test::TempDirectory dir;
        mkdir((dir / "Content").c_str(), 0755);
        mkdir((dir / "Content/Scenes").c_str(), 0755);
        mkdir((dir / "Data").c_str(), 0755);
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Settings.json", c.settings));
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Scenes/Bad.json", c.scene));
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Data/level0", std::string("earlier build")));
        for (const bool archive : {false, true})
        {
            const BuilderRun run = Build(dir / "Content", dir / "Data", archive);
            EXPECT_EQ(1, run.exitCode);
            EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
            const std::map<std::string, std::string> files = ReadFolder(dir / "Data");
            EXPECT_EQ((std::map<std::string, std::string>{{"level0", "earlier build"}}), files);
        }
    }
}

TEST(DataBuilder, AWrongCommandLineShowsTheUsage)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--content", kFixture}, {"--output", "x", "--content"}, {"--verbose"}})
    {
        const BuilderRun run = RunBuilder(arguments);
        EXPECT_EQ(2, run.exitCode);
        EXPECT_NE(std::string::npos, run.output.find("Usage: VuzadDataBuilder --content")) << run.output;
    }
}
