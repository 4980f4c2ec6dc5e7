// The data builder program run as a subprocess on content sets, and its output loaded back
// through the persistent manager, as the player loads its data.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasGroup.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/PreloadData.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyleDrawing.h"
#include "Modules/IMGUI/IMGUIModuleRegistration.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderTargetActions.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Platform/CoreText/CoreText.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "PlatformDependent/rEvoveZovize/SplashScreen.h"
#include "Platform/Host/Host.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/SceneManager/RuntimeInitializeOnLoadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ExecutionOrderManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderConstruction.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"
#include "Runtime/Testing/TestProcess.h"
#include "Tools/DataBuilder/Library/BuilderEngine.h"
#include "Tools/DataBuilder/Library/BuiltinImages.h"
#include "Modules/ImageConversion/ImageConversionCore.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Tools/DataBuilder/Library/BuiltinMeshes.h"
#include "Modules/VuzadAnalytics/CoreStats/VuzadConnectSettings.h"
#include "Tools/DataBuilder/Library/DataBuilderTestSupport.h"
#include "VzTestPaths.h"

namespace
{
// The builder's engine, once per process (also when the tests repeat), and the reads that loading needs.
class BuilderEnvironment : public testing::Environment
{
public:
    // googletest may call this again for each repeat of the run. The static flag lets the work
    // happen on the first call only, so a second engine is not started over the first.
    void SetUp() override
    {
        static bool started = false;
        if (started)
            return;
        // Set before the calls below, so the flag holds from the first entry on. The order of the
        // calls is the virtual file system, then the engine, then the read manager that file loads
        // go through.
        started = true;
        vfs_test::EnsureVirtualFileSystem();
        StartBuilderEngine();
        CreateAsyncReadManager();
    }
};
// Registered while the program's globals are constructed, which is before main runs any test.
// googletest takes ownership of the environment, so nothing deletes it here, and the variable
// exists only because a call at namespace scope needs something to initialise.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new BuilderEnvironment);

// Content without scripts: its loose build has no "Managed" folder, as the expected file lists
// below show. The scripted fixture after it does produce one, since its scripting manager lists
// assemblies.
const std::string kFixture = std::string(VZ_DATA_BUILDER_FIXTURES) + "/Valid";
const std::string kScriptedFixture = std::string(VZ_DATA_BUILDER_FIXTURES) + "/Scripted";

// A std::map walks its keys in byte order, so the names come out sorted with capitals before small
// letters. The expected lists compared with this result must therefore be written in that order:
// "Managed", "Resources", "globalgamemanagers" and so on.
std::vector<std::string> Names(const std::map<std::string, std::string>& files)
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file.first);
    return names;
}

// The scene's shared assets from path ID 2 on, which the preload data at path ID 1 lists.
void ExpectPreloadListsTheAssets(const std::string& assets, size_t assetCount)
{
    // Path ID 1 is the preload data itself, so the first real asset is at 2. A failing ASSERT
    // leaves this helper only; the calling test goes on after it.
    PreloadData* preload = Loaded<PreloadData>(assets, 1);
    ASSERT_NE(nullptr, preload);
    std::vector<InstanceID> listed;
    for (const PPtr<Object>& asset : preload->GetPreloadList())
        listed.push_back(asset.GetInstanceID());
    // Built from the file's path and the path IDs alone, without loading the assets. A count of 1
    // expects just the asset at path ID 2, and a count of 0 expects an empty list. The vectors are
    // compared element by element, so the order of the preload list counts too.
    std::vector<InstanceID> expected;
    for (size_t i = 0; i < assetCount; ++i)
        expected.push_back(GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string(assets.c_str()), int64_t(i + 2)));
    EXPECT_EQ(expected, listed);
    EXPECT_TRUE(preload->GetDependencies().empty());
}

// The fixture's managers, scene and asset as authored, every reference resolved; the loaded
// objects are destroyed again.
void ExpectFixtureLoads(const std::string& folder)
{
    // The folder may be a real one or the path at which an archive is mounted; the checks build
    // their file names from it in the same way and cannot tell the two apart.
    const std::string managers = folder + "/globalgamemanagers";
    // Slots of the manager table count from 0 while path IDs count from 1, so a manager is stored
    // at its slot number plus one. The same sum is used for each manager read in these tests.
    BuildSettings* build = Loaded<BuildSettings>(managers, kBuildSettingsSlot + 1);
    TimeManager* time = Loaded<TimeManager>(managers, kTimeManagerSlot + 1);
    PlayerSettings* player = Loaded<PlayerSettings>(managers, kPlayerSettingsSlot + 1);
    ASSERT_NE(nullptr, build);
    ASSERT_NE(nullptr, time);
    ASSERT_NE(nullptr, player);
    // An ASSERT, not an EXPECT, because the next line reads element 0, which an empty list does
    // not have.
    ASSERT_EQ(1u, build->scenes.size());
    EXPECT_STREQ("Scenes/Garden.json", build->scenes[0].c_str());
    EXPECT_STREQ("2019.2.17f1", build->m_Version.c_str());
    // 4294967295 is the largest 32-bit unsigned value, so a reader or writer that passed this word
    // through a signed integer or a float would not give it back.
    EXPECT_EQ(4294967295u, build->buildGUID.data[3]);
    EXPECT_FALSE(build->isDebugBuild);
    // The stored array is the engine's own type, so it is copied into a std::vector to be compared
    // with the literal list. The order of the entries is part of the check.
    EXPECT_EQ((std::vector<int32_t>{16, 11}), std::vector<int32_t>(build->m_GraphicsAPIs.begin(), build->m_GraphicsAPIs.end()));
    EXPECT_FLOAT_EQ(0.025f, time->GetFixedDeltaTime());
    EXPECT_FLOAT_EQ(1.5f, time->GetTimeScale());
    EXPECT_STREQ("Fixture Company", player->companyName.c_str());
    EXPECT_STREQ("Fixture Book", player->productName.c_str());
    EXPECT_EQ(800, player->defaultScreenWidth);
    EXPECT_FALSE(player->m_MTRendering);
    EXPECT_TRUE(player->iosAllowHTTPDownload);
    EXPECT_EQ(123456, player->switchQueueCommandMemory);
    // The graphics and quality settings as authored over their defaults.
    GraphicsSettings* graphics = Loaded<GraphicsSettings>(managers, kGraphicsSettingsSlot + 1);
    QualitySettings* quality = Loaded<QualitySettings>(managers, kQualitySettingsSlot + 1);
    ASSERT_NE(nullptr, graphics);
    ASSERT_NE(nullptr, quality);
    EXPECT_TRUE(graphics->GetLightsUseLinearIntensity());
    EXPECT_EQ(2, graphics->m_TransparencySortMode);
    EXPECT_EQ(kBuiltinShaderDisabled, graphics->m_LightHalo.m_Mode);
    EXPECT_EQ(kBuiltinShaderBuiltin, graphics->m_LensFlare.m_Mode);
    // The level count is asserted first because GetCurrent and GetLevel(0) below need levels to
    // exist. Of the two, index 1, the second, is the current one.
    ASSERT_EQ(2, quality->GetLevelCount());
    EXPECT_EQ(1, quality->GetCurrentIndex());
    EXPECT_STREQ("Fixture High", quality->GetCurrent().name.c_str());
    EXPECT_EQ(4, quality->GetCurrent().antiAliasing);
    EXPECT_EQ(2, quality->GetLevel(0).shadowCascades); // 3 is clamped on load
    // The initialize-on-load manager is always there; without scripts it lists nothing.
    RuntimeInitializeOnLoadManager* initialize = Loaded<RuntimeInitializeOnLoadManager>(managers, kRuntimeInitializeOnLoadManagerSlot + 1);
    ASSERT_NE(nullptr, initialize);
    EXPECT_TRUE(initialize->m_AssemblyNames.empty());
    EXPECT_TRUE(initialize->m_ClassMethodInfos.empty());

    const std::string level = folder + "/level0";
    // LoadFileCompletely answers 0 on success. The scene is read as a whole first, and the Loaded
    // calls after it then ask for single objects by path ID.
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(level.c_str())));
    // Path IDs follow the order in which the scene authors its objects, a game object and then its
    // transform: 1 and 2 for the garden, 3 and 4 for the tree, 5 and 6 for the apple, 7 and 8 for
    // the sign. Reordering the fixture's objects would shift these numbers.
    GameObject* garden = Loaded<GameObject>(level, 1);
    Transform* gardenTransform = Loaded<Transform>(level, 2);
    GameObject* tree = Loaded<GameObject>(level, 3);
    Transform* treeTransform = Loaded<Transform>(level, 4);
    GameObject* apple = Loaded<GameObject>(level, 5);
    Transform* appleTransform = Loaded<Transform>(level, 6);
    GameObject* sign = Loaded<GameObject>(level, 7);
    UI::RectTransform* signTransform = Loaded<UI::RectTransform>(level, 8);
    // One combined check, since the code below dereferences all eight pointers. It does not say
    // which one was missing.
    ASSERT_TRUE(garden && gardenTransform && tree && treeTransform && apple && appleTransform && sign && signTransform);

    // The sign's RectTransform converts to Transform* here, so the link checks in the loop treat
    // it like the plain transforms.
    const std::pair<GameObject*, Transform*> pairs[] = {
        {garden, gardenTransform}, {tree, treeTransform}, {apple, appleTransform}, {sign, signTransform}};
    for (const auto& [gameObject, transform] : pairs)
    {
        SCOPED_TRACE(gameObject->GetName());
        // Asserted before component 0 is read. The two lines after it check the link both ways,
        // from the object to its component and from the component back to its object.
        ASSERT_EQ(1, gameObject->GetComponentCount());
        EXPECT_EQ(transform, &gameObject->GetComponentAtIndex(0));
        EXPECT_EQ(gameObject, transform->GetGameObject());
    }
    EXPECT_STREQ("Garden", garden->GetName());
    EXPECT_EQ(nullptr, gardenTransform->GetParent());
    // Compared as an ordered list: the tree was authored as the first child and the sign as the
    // second, and sibling order has to survive the build.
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
    // The text asset lives in the scene's assets file and not in the level, so that file is loaded
    // separately with the same call.
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(assets.c_str())));
    TextAsset* notes = Loaded<TextAsset>(assets, 2);
    ASSERT_NE(nullptr, notes);
    // One asset means the preload list must hold exactly the notes at path ID 2. The helper ends
    // at its own failures, so the preload data is fetched again below in order to be destroyed
    // with the rest.
    ExpectPreloadListsTheAssets(assets, 1);
    PreloadData* preload = Loaded<PreloadData>(assets, 1);
    EXPECT_STREQ("Notes", notes->GetName());
    EXPECT_STREQ("Water the apple tree.", notes->GetScriptText().c_str());

    // The list's type is spelled out because pointers of different classes cannot be deduced to
    // one element type. The caller runs these checks twice, on loose files and on the archive, so
    // the objects of one round are destroyed before the next.
    for (Object* object : std::initializer_list<Object*>{garden,
                                                         gardenTransform,
                                                         tree,
                                                         treeTransform,
                                                         apple,
                                                         appleTransform,
                                                         sign,
                                                         signTransform,
                                                         notes,
                                                         preload,
                                                         build,
                                                         time,
                                                         player,
                                                         initialize})
        DestroySingleObject(object);
}
}

// Builds each content set twice, into two fresh folders, and compares the results byte for byte.
// It also pins the exact set of files each kind of build leaves, so a new or missing output file
// fails here even when both builds agree.
TEST(DataBuilder, BuildsIdenticalBytesEveryTime)
{
    vfs_test::TempDirectory dir;
    const std::string repositoryContent = VZ_CONTENT_FOLDER;
    const std::vector<std::string> kScriptedFiles = {"Managed",
                                                     "Resources",
                                                     "globalgamemanagers",
                                                     "globalgamemanagers.assets",
                                                     "level0",
                                                     "level1",
                                                     "resources.assets",
                                                     "sharedassets0.assets",
                                                     "sharedassets1.assets",
                                                     "vuzad default resources"};
    // The app's five scenes, each with its assets file, the resources file that holds the default
    // sprite material, and beside it the resource file of the clips' bytes.
    const std::vector<std::string> kContentFiles = {"Managed",
                                                    "Resources",
                                                    "globalgamemanagers",
                                                    "globalgamemanagers.assets",
                                                    "level0",
                                                    "level1",
                                                    "level2",
                                                    "level3",
                                                    "level4",
                                                    "resources.assets",
                                                    "resources.assets.resS",
                                                    "sharedassets0.assets",
                                                    "sharedassets1.assets",
                                                    "sharedassets2.assets",
                                                    "sharedassets3.assets",
                                                    "sharedassets4.assets",
                                                    "vuzad default resources"};
    // With resource files the built-in images' pixels lie beside the built-in resources.
    std::vector<std::string> withResourceFile = kContentFiles;
    // Appended at the end because that is its sorted place: a name that is a prefix of another
    // sorts before it, so "vuzad default resources" comes ahead of "vuzad default resources.resS".
    withResourceFile.push_back("vuzad default resources.resS");
    // One row per kind of build, with the last field false where a row leaves it out. In the
    // packed rows the serialized files disappear into "data.vuzad3d", while the "Managed" folder
    // and the .resS files stay beside the archive.
    const struct
    {
        std::string content;
        bool archive;
        std::vector<std::string> files;
        bool resourceFiles = false;
    } builds[] = {
        {kFixture,
         false,
         {"Resources", "globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets", "vuzad default resources"}},
        {kFixture, true, {"data.vuzad3d"}},
        {kScriptedFixture, false, kScriptedFiles},
        {kScriptedFixture, true, {"Managed", "data.vuzad3d"}},
        {repositoryContent, false, kContentFiles},
        {repositoryContent, true, {"Managed", "data.vuzad3d", "resources.assets.resS"}},
        {repositoryContent, false, withResourceFile, true},
        {repositoryContent, true, {"Managed", "data.vuzad3d", "resources.assets.resS", "vuzad default resources.resS"}, true},
    };
    // Counts output folders, not rows: each row takes two numbers, so the first row builds into
    // "0" and "1" and the eighth into "14" and "15".
    int index = 0;
    for (const auto& build : builds)
    {
        SCOPED_TRACE(build.content + (build.archive ? " packed" : " loose") + (build.resourceFiles ? " with resource files" : ""));
        const std::string first = dir / std::to_string(index++);
        const std::string second = dir / std::to_string(index++);
        const BuilderRun a = Build(build.content, first, build.archive, build.resourceFiles);
        const BuilderRun b = Build(build.content, second, build.archive, build.resourceFiles);
        // A failed build ends the test with the builder's output as the message, since the
        // comparisons below would say nothing useful about half-written folders.
        ASSERT_EQ(0, a.exitCode) << a.output;
        ASSERT_EQ(0, b.exitCode) << b.output;
        const std::map<std::string, std::string> files = ReadFolder(first);
        EXPECT_EQ(build.files, Names(files));
        // EXPECT_TRUE on the comparison reports just that the folders differ. EXPECT_EQ would
        // print both maps, which hold the full bytes of every file.
        EXPECT_TRUE(files == ReadFolder(second));
        // The folder listing gives "Managed" and "Resources" as entries of their own, so what lies
        // inside them is compared by reading the subfolders separately. In a packed build without
        // them both sides are read the same way and must still agree.
        EXPECT_TRUE(ReadFolder(first + "/Managed") == ReadFolder(second + "/Managed"));
        EXPECT_TRUE(ReadFolder(first + "/Resources") == ReadFolder(second + "/Resources"));
    }
}

// The same authored content goes through both output forms and then through one set of checks, so
// a difference between loose and packed loading shows as a failure under one trace and not the
// other.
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
        // The archive is given the packed folder's path as its root, so "packed/level0" resolves
        // to a file inside it, although the folder on disk holds no such file. That is what lets
        // the same helper run unchanged.
        ArchiveFileSystem archive(kMemFile, packed.c_str());
        // Two steps: the archive first opens its data file, and only then is it added to the
        // virtual file system that path lookups go through.
        ASSERT_TRUE(archive.MountArchive((packed + "/data.vuzad3d").c_str(), nullptr));
        ASSERT_TRUE(GetVirtualFileSystem()->Mount(&archive));
        ExpectFixtureLoads(packed);
        // The files read from the archive are let go before it is.
        for (const char* name : {"globalgamemanagers", "level0", "sharedassets0.assets"})
        {
            // The three names are the files ExpectFixtureLoads opens. A file it starts to read in
            // addition has to be added here as well.
            const core::string path((packed + "/" + name).c_str());
            GetPersistentManager()->UnloadStream(path, true);
            ForceCloseFile(path);
        }
        // The archive is a local object that ends with this block, while the file system holds a
        // pointer to it, so it has to be taken out before the closing brace.
        GetVirtualFileSystem()->Unmount(&archive);
    }
}

TEST(DataBuilder, ReferencesIntoAnotherFileGoThroughItsExternals)
{
    // A scene object whose component is stored with the scene's assets, and back.
    vfs_test::TempDirectory dir;
    // The result of mkdir is not looked at: if the folder could not be made, the asserted write
    // after it fails.
    mkdir((dir / "Content").c_str(), 0755);
    ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Settings.json",
                                         std::string(R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": ["Shared.json"]}}]})")));
    // "Holder" is authored among the scene's objects and "Part" among its assets, so the builder
    // stores them in two files: Holder at path ID 1 of level0, and Part at path ID 2 of
    // sharedassets0.assets, behind the preload data. The link between them crosses the files in
    // both directions.
    ASSERT_TRUE(vfs_test::WriteWholeFile(
        dir / "Content/Shared.json",
        std::string(R"({"objects": [{"id": "Holder", "class": "GameObject", "fields": {"m_Name": "Holder", "m_Component": [{"component": "Part"}]}}],
                        "assets": [{"id": "Part", "class": "Transform", "fields": {"m_GameObject": "Holder"}}]})")));
    const BuilderRun run = Build(dir / "Content", dir / "Data");
    ASSERT_EQ(0, run.exitCode) << run.output;

    // Runs once for each direction: level0 must name the assets file as its external, and the
    // assets file must name level0.
    for (const auto& [file, other] : {std::pair<const char*, const char*>{"level0", "sharedassets0.assets"}, {"sharedassets0.assets", "level0"}})
    {
        SCOPED_TRACE(file);
        // Opened as a bare serialized file and not through the persistent manager, because the
        // table of external files is what is under test and the manager resolves it out of sight.
        // The file is reference counted and is let go with Release instead of a delete.
        SerializedFile* stored = VZ_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        ASSERT_EQ(0,
                  stored->Init(core::string((dir / "Data/" + file).c_str()), ResourceImageGroup(), 7168, false, serialized_file::kOptionAlwaysSet));
        // Exactly one external: the two references to the other file share one entry, and a file
        // does not list itself.
        ASSERT_EQ(1u, stored->GetExternalCount());
        EXPECT_STREQ(other, stored->GetExternal(0).pathName.c_str());
        EXPECT_EQ(0, stored->GetExternal(0).type);
        stored->Release();
    }

    // Loaded from the data folder, the external names resolve there.
    const core::string previous = VirtualFileSystem::SetCurrentDirectory((dir / "Data").c_str());
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string("level0")));
    // Loading level0 reads the game object, and its component reference leads through the external
    // to the other file. The second call asks for the transform by its own file name, so the
    // pointer comparison below shows that both ways reach the same object.
    GameObject* holder = Loaded<GameObject>("level0", 1);
    Transform* part = Loaded<Transform>("sharedassets0.assets", 2);
    // The directory is put back before the pointers are checked, because a failing ASSERT returns
    // from the test at once. The comparisons after it work on loaded objects and need no file
    // names.
    VirtualFileSystem::SetCurrentDirectory(previous.c_str());
    ASSERT_NE(nullptr, holder);
    ASSERT_NE(nullptr, part);
    ASSERT_EQ(1, holder->GetComponentCount());
    EXPECT_EQ(part, &holder->GetComponentAtIndex(0));
    EXPECT_EQ(holder, part->GetGameObject());
    // The component goes before the game object that holds it.
    DestroySingleObject(part);
    DestroySingleObject(holder);
    // The relative names are let go, so that they name this folder's files only here.
    for (const char* name : {"level0", "sharedassets0.assets"})
    {
        // The manager knows the files by the relative names they were loaded under, while the open
        // file is closed by its full path, as the data folder is no longer the current directory.
        GetPersistentManager()->UnloadStream(core::string(name), true);
        ForceCloseFile(core::string((dir / "Data/" + name).c_str()));
    }
}

// Two builds' scene files under one relative name, loaded one after the other: unloading the first
// destroys its objects, so that the second build's objects are read from its own files, not the
// first one's kept.
TEST(DataBuilder, UnloadingBuiltFilesLetsAnotherFileOfTheSameNameLoadItsOwnObjects)
{
    // One temporary folder serves both rounds, with content and data in separate subfolders, so
    // the two builds lie side by side and only the relative names they are loaded under are the
    // same.
    vfs_test::TempDirectory dir;
    for (const char* name : {"First", "Second"})
    {
        SCOPED_TRACE(name);
        const std::string content = dir / name, data = dir / (std::string(name) + "Data");
        mkdir(content.c_str(), 0755);
        ASSERT_TRUE(vfs_test::WriteWholeFile(content + "/Settings.json",
                                             std::string(R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": ["Shared.json"]}}]})")));
        // The two scenes differ only in the name of the holder, which is the loop's name.
        // Everything else, path IDs included, is equal, so a kept object of the first round could
        // be told apart by nothing else.
        ASSERT_TRUE(vfs_test::WriteWholeFile(content + "/Shared.json",
                                             std::string(R"({"objects": [{"id": "Holder", "class": "GameObject", "fields": {"m_Name": ")") + name +
                                                 R"(", "m_Component": [{"component": "Part"}]}}],
                "assets": [{"id": "Part", "class": "Transform", "fields": {"m_GameObject": "Holder"}}]})"));
        const BuilderRun run = Build(content, data);
        ASSERT_EQ(0, run.exitCode) << run.output;
        // Held until the end of the round, so that the bare file names below mean this round's
        // data folder. It is declared after the build, whose paths are full ones.
        const InDataFolder inDataFolder(data);
        const std::vector<std::string> files = {"sharedassets0.assets", "level0"};
        ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string("level0")));
        GameObject* holder = Loaded<GameObject>("level0", 1);
        Transform* part = Loaded<Transform>("sharedassets0.assets", 2);
        // In the second round an object left over from the first would still answer to the same
        // file name and path ID, and would be called "First". The null test comes first because
        // strcmp needs a string.
        EXPECT_TRUE(holder != nullptr && strcmp(name, holder->GetName()) == 0);
        EXPECT_TRUE(part != nullptr && part->GetGameObject() == holder);
        // Given both files of the scene, since the objects of each refer to those of the other.
        UnloadBuiltFiles(files);
        // The instance ID depends on the file's name and the path ID, which are the same in both
        // rounds. With nothing registered under it after the unloading, the next round has to read
        // its own object.
        EXPECT_EQ(nullptr, FindRegisteredObject(GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string("sharedassets0.assets"), 2)));
    }
}

// A reference field may name a built-in resource of its class by its row name: a mesh filter's
// mesh "Quad.fbx" builds; a name that is no built-in mesh, or a built-in of another class, is
// reported with the file, the object and the field.
TEST(DataBuilder, ReferenceFieldsNameBuiltinResourcesByTheirRowNames)
{
    // The first two names are mesh rows and build with exit code 0. "Nope.fbx" is in no table, and
    // "Soft.psd" is a built-in image, which a mesh field does not accept, so both end with exit
    // code 1.
    const struct
    {
        const char* mesh;
        int exitCode;
    } cases[] = {{"Quad.fbx", 0}, {"Cube.fbx", 0}, {"Nope.fbx", 1}, {"Soft.psd", 1}};
    // The repository's own mesh descriptions are copied into each case's content, since that is
    // where the built-in meshes come from. An empty text would make the good cases fail for the
    // wrong reason, so it is ruled out first.
    const std::string meshes = vfs_test::ReadWholeFile(std::string(VZ_CONTENT_FOLDER) + "/Meshes.json");
    ASSERT_FALSE(meshes.empty());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mesh);
        vfs_test::TempDirectory dir;
        mkdir((dir / "Content").c_str(), 0755);
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Meshes.json", meshes));
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Settings.json",
                                             std::string(R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": ["Scene.json"]}}]})")));
        // The mesh name is spliced into the JSON text: the raw string ends just after an opening
        // quote, and the piece after the name closes the quote, the fields, the object, the list
        // and the document.
        ASSERT_TRUE(vfs_test::WriteWholeFile(
            dir / "Content/Scene.json",
            std::string(R"({"objects": [{"id": "Q", "class": "GameObject", "fields": {"m_Name": "Q", "m_Component": [{"component": "Q/Filter"}]}},
                                        {"id": "Q/Filter", "class": "MeshFilter", "fields": {"m_GameObject": "Q", "m_Mesh": ")") +
                c.mesh + "\"}}]}"));
        const BuilderRun run = Build(dir / "Content", dir / "Data");
        EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
        if (c.exitCode != 0)
        {
            // The message is matched up to "no object of " and no further, so the wording after it
            // is free to change.
            EXPECT_NE(std::string::npos, run.output.find(std::string("object 'Q/Filter' of class MeshFilter, field 'm_Mesh': no object of ")))
                << run.output;
        }
    }
}

// Five resources entries, of which four have a path, check the rules of the resource list: names
// are lowered, equal names are kept beside each other in authored order, and an object without a
// path is stored but not listed.
TEST(DataBuilder, ResourcesAreListedUnderTheirLoweredPathsInAuthoredOrderWithWhatTheyReach)
{
    vfs_test::TempDirectory dir;
    mkdir((dir / "Content").c_str(), 0755);
    // The entries take path IDs 1 to 5 in this order: the lamp, its transform, "Notes", "Second"
    // and the nameless one. "Props/Lamp" and "Props/LAMP" become the same name once lowered, while
    // "Props/Lamp.png" keeps its extension and stays a name of its own.
    ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Settings.json", std::string(R"({"resources": [
            {"id": "Lamp", "path": "Props/Lamp", "class": "GameObject", "fields": {"m_Name": "Lamp", "m_Component": [{"component": "Lamp/Transform"}]}},
            {"id": "Lamp/Transform", "class": "Transform", "fields": {"m_GameObject": "Lamp"}},
            {"path": "Props/LAMP", "class": "TextAsset", "fields": {"m_Name": "Notes"}},
            {"path": "Props/Lamp", "class": "TextAsset", "fields": {"m_Name": "Second"}},
            {"path": "Props/Lamp.png", "class": "TextAsset"}]})")));
    const BuilderRun run = Build(dir / "Content", dir / "Data");
    ASSERT_EQ(0, run.exitCode) << run.output;

    ResourceManager* manager = Loaded<ResourceManager>(dir / "Data/globalgamemanagers", kResourceManagerSlot + 1);
    ASSERT_NE(nullptr, manager);
    // The managers name the resources' file as the data folder does.
    auto resource = [](int64_t pathID) { return GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string("resources.assets"), pathID); };
    // Flattened to plain strings and instance IDs, so the whole container can be compared at once,
    // order included.
    std::vector<std::pair<std::string, InstanceID>> container;
    for (const auto& [path, asset] : manager->GetContainer())
        container.emplace_back(path.c_str(), asset.GetInstanceID());
    // The transform at path ID 2 is missing on purpose, as it was authored without a path. The
    // three entries named "props/lamp" stand in the order 1, 3, 4.
    EXPECT_EQ((std::vector<std::pair<std::string, InstanceID>>{
                  {"props/lamp", resource(1)}, {"props/lamp", resource(3)}, {"props/lamp", resource(4)}, {"props/lamp.png", resource(5)}}),
              container);
    // The lookup finds the entries whatever the case of the question, and three of them:
    // "props/lamp.png" merely begins with the same text and is not in the range.
    const auto range = manager->GetPathRange("PROPS/Lamp");
    EXPECT_EQ(3, std::distance(range.first, range.second));
    // One record per asset: the game object reaches its transform (which leads back to it only).
    std::map<InstanceID, std::vector<InstanceID>> records;
    // Indexing the map makes an entry for each record, even one with no dependencies, so an asset
    // that reaches nothing shows up with an empty list instead of being absent.
    for (const ResourceManager_Dependency& record : manager->GetDependentAssets())
    {
        std::vector<InstanceID>& reached = records[record.m_Object.GetInstanceID()];
        for (const PPtr<Object>& dependency : record.m_Dependencies)
            reached.push_back(dependency.GetInstanceID());
    }
    // Only the lamp at path ID 1 reaches anything, the transform at 2. The transform's reference
    // back to the lamp adds no entry, and the transform has no record of its own because it is not
    // a listed asset.
    EXPECT_EQ((std::map<InstanceID, std::vector<InstanceID>>{{resource(1), {resource(2)}}, {resource(3), {}}, {resource(4), {}}, {resource(5), {}}}),
              records);
    // The manager is destroyed and its file closed before the built-in files are examined, so
    // nothing of this data folder is left under the manager's path.
    DestroySingleObject(manager);
    GetPersistentManager()->UnloadStream(core::string((dir / "Data/globalgamemanagers").c_str()), true);
    ForceCloseFile(core::string((dir / "Data/globalgamemanagers").c_str()));

    // The built-in files: a script asset at each built-in script row, named as the row; the extra file holds none.
    const std::vector<std::pair<int64_t, std::string>> scripts = {{11993, "TemplateAsset"},
                                                                  {11995, "VisualTreeAsset"},
                                                                  {11998, "StyleSheet"},
                                                                  {12001, "GUISkin"},
                                                                  {13312, "Tile"},
                                                                  {13313, "TileBase"},
                                                                  {19000, "TextSettings"},
                                                                  {19001, "FontAsset"},
                                                                  {19002, "TextSpriteAsset"},
                                                                  {19003, "TextGradientPreset"},
                                                                  {19004, "TextStyleSheet"}};
    // Before them the built-in font and its texture (no material: the fixture has no font shader).
    const std::vector<std::pair<int64_t, const ClassType*>> fontRows = {{10102, &TextRendering::Font::GetClassTypeStatic()},
                                                                        {10103, &Texture2D::GetClassTypeStatic()}};
    // The default resources must hold the two font rows and the eleven script rows, 13 objects
    // together, and the extra file none, since this content has no shaders. Anything beyond that
    // makes the count differ.
    for (const auto& [file, expected] :
         {std::pair<const char*, size_t>{"vuzad default resources", fontRows.size() + scripts.size()}, {"Resources/vuzad_builtin_extra", 0}})
    {
        SCOPED_TRACE(file);
        SerializedFile* stored = VZ_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        ASSERT_EQ(0,
                  stored->Init(core::string((dir / "Data/" + file).c_str()), ResourceImageGroup(), 7168, false, serialized_file::kOptionAlwaysSet));
        dynamic_array<int64_t> ids(kMemTempAlloc);
        stored->GetProducibleObjectIDs(ids);
        ASSERT_EQ(expected, ids.size());
        // The IDs are expected in rising order, the font rows first. The index is shifted past
        // them for the scripts: with two font rows, object 2 is compared with scripts[0], which is
        // row 11993.
        for (size_t i = 0; i < ids.size(); ++i)
        {
            const bool font = i < fontRows.size();
            EXPECT_EQ(font ? fontRows[i].first : scripts[i - fontRows.size()].first, ids[i]);
            EXPECT_EQ(font ? fontRows[i].second : &MonoScript::GetClassTypeStatic(), stored->GetClassTypeOfObject(ids[i]));
        }
        stored->Release();
    }
    // Loads the same file again through the persistent manager, since the loop above looked only
    // at its table of objects and not at what they contain.
    const std::string builtin = dir / "Data/vuzad default resources";
    for (const auto& [pathID, name] : scripts)
    {
        MonoScript* script = Loaded<MonoScript>(builtin, pathID);
        ASSERT_NE(nullptr, script) << name;
        // The asset's own name and the class name stored in it must both equal the row's name. The
        // two are separate fields and either could be wrong alone.
        EXPECT_EQ(name, script->GetName());
        EXPECT_EQ(name, script->GetScriptClassName().c_str());
        DestroySingleObject(script);
    }
    GetPersistentManager()->UnloadStream(core::string(builtin.c_str()), true);
    ForceCloseFile(core::string(builtin.c_str()));
}

TEST(DataBuilder, AuthoredMaterialsLoadWithTheirValuesKeywordsAndTags)
{
    vfs_test::TempDirectory dir;
    mkdir((dir / "Content").c_str(), 0755);
    // The first material authors a value in each part that the checks below read back: keywords,
    // queue, tag, disabled pass, float, colour and texture placement. The second authors nothing
    // but its shader.
    ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Settings.json", std::string(R"({"resources": [
            {"path": "Materials/Paper", "class": "Material", "fields": {"m_Name": "Paper", "m_ShaderKeywords": "_EMISSION FOG_EXP2",
             "m_CustomRenderQueue": 2450, "stringTagMap": [{"first": "RenderType", "second": "Opaque"}],
             "disabledShaderPasses": ["SHADOWCASTER"],
             "m_SavedProperties": {"m_Floats": [{"first": "_Glossiness", "second": 0.5}],
                                   "m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 0.5, "b": 0.25, "a": 1}}],
                                   "m_TexEnvs": [{"first": "_MainTex", "second": {"m_Scale": {"x": 2, "y": 3}, "m_Offset": {"x": 0.5, "y": 0}}}]}}},
            {"path": "Materials/Ink", "class": "Material", "fields": {"m_Name": "Ink", "m_Shader": "Test/Ink"}}]})")));
    // The ink material's shader field names a content shader by its shader name.
    mkdir((dir / "Content/Shaders").c_str(), 0755);
    ASSERT_TRUE(
        vfs_test::WriteWholeFile(dir / "Content/Shaders/Ink.json",
                                 std::string(R"({"shader": {"m_ParsedForm": {"m_Name": "Test/Ink"}}, "variants": [{"glsl": "Program.glsl"}]})")));
    // A minimal text is enough: the build has to accept and store it, and nothing in this test
    // compiles or draws it.
    ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Shaders/Program.glsl", std::string("void main() {}\n")));
    const BuilderRun run = Build(dir / "Content", dir / "Data");
    ASSERT_EQ(0, run.exitCode) << run.output;

    const std::string assets = dir / "Data/resources.assets";
    // The content has no scenes, so both materials are in the resources file, at path IDs 1 and 2
    // in authored order.
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(assets.c_str())));
    Material* paper = Loaded<Material>(assets, 1);
    ASSERT_NE(nullptr, paper);
    EXPECT_STREQ("Paper", paper->GetName());
    EXPECT_STREQ("_EMISSION FOG_EXP2", paper->GetShaderKeywords().c_str());
    EXPECT_EQ(2450, paper->GetCustomRenderQueue());
    // The JSON does not mention these flags, so 4 is what a material holds when they are left out.
    EXPECT_EQ(4u, paper->GetLightmapFlags());
    const VuzadPropertySheet& saved = paper->GetSavedProperties();
    // The stored maps are keyed by the number a property name is registered under, not by the
    // text. Looking up with at throws when the property is missing, which googletest reports as a
    // failure. 0.5 and 0.25 are exact in binary, so they are compared without a tolerance.
    EXPECT_EQ(0.5f, saved.m_Floats.at(FastPropertyName("_Glossiness").index));
    EXPECT_EQ(0.25f, saved.m_Colors.at(FastPropertyName("_Color").index).b);
    const VuzadTexEnv& mainTex = saved.m_TexEnvs.at(FastPropertyName("_MainTex").index);
    EXPECT_EQ(3.0f, mainTex.m_Scale.y);
    EXPECT_EQ(0.5f, mainTex.m_Offset.x);
    // The shared data is acquired for the two checks below and handed back with Release
    // afterwards; the pair has to stay balanced.
    SharedMaterialData* data = paper->AcquireSharedMaterialData();
    // Tags are kept as pairs of registered numbers, so the expectation turns both words into
    // numbers in the same way.
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{GetShaderTagID("RenderType"), GetShaderTagID("Opaque")}}), data->tags);
    // The content writes "SHADOWCASTER" and the check asks for "ShadowCaster". Both lead to the
    // same tag number, so the case in which a pass is authored makes no difference.
    EXPECT_EQ((std::vector<int32_t>{GetShaderTagID("ShadowCaster")}), std::vector<int32_t>(data->disabledPasses.begin(), data->disabledPasses.end()));
    data->Release();
    Material* ink = Loaded<Material>(assets, 2);
    ASSERT_NE(nullptr, ink);
    // A content shader without a built-in row is stored in the extra resources file. Being the
    // first one, it has path ID 1, and the material's reference has to lead there through the
    // file's name.
    EXPECT_EQ(GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string("resources/vuzad_builtin_extra"), 1), ink->GetShaderInstanceID());
    // Two missing IDs would also be equal to each other, so the check above says something only
    // when this one holds.
    EXPECT_NE(kInstanceIDNone, ink->GetShaderInstanceID());
    // Objects first, then the stream, then the open file, all before the temporary folder is
    // removed at the end of the test.
    DestroySingleObject(ink);
    DestroySingleObject(paper);
    GetPersistentManager()->UnloadStream(core::string(assets.c_str()), true);
    ForceCloseFile(core::string(assets.c_str()));
}

TEST(DataBuilder, AuthoredCanvasesLoadBackFieldByField)
{
    vfs_test::TempDirectory dir;
    mkdir((dir / "Content").c_str(), 0755);
    ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Settings.json",
                                         std::string(R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": ["Page.json"]}}]})")));
    // One inactive game object carries all four components. They take path IDs 2 to 5 in the order
    // in which they are authored, behind the object at 1.
    ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Page.json", std::string(R"({"objects": [
            {"id": "Page", "class": "GameObject", "fields": {"m_Name": "Page", "m_IsActive": false,
             "m_Component": [{"component": "Page/Rect"}, {"component": "Page/Canvas"}, {"component": "Page/Group"}, {"component": "Page/Renderer"}]}},
            {"id": "Page/Rect", "class": "RectTransform", "fields": {"m_GameObject": "Page"}},
            {"id": "Page/Canvas", "class": "Canvas", "fields": {"m_GameObject": "Page", "m_RenderMode": 0, "m_PlaneDistance": 42,
             "m_PixelPerfect": true, "m_ReceivesEvents": false, "m_OverrideSorting": true, "m_OverridePixelPerfect": true,
             "m_SortingBucketNormalizedSize": 0.25, "m_AdditionalShaderChannelsFlag": 9, "m_SortingOrder": -7, "m_TargetDisplay": 2}},
            {"id": "Page/Group", "class": "CanvasGroup", "fields": {"m_GameObject": "Page", "m_Alpha": 0.5, "m_Interactable": false,
             "m_BlocksRaycasts": false, "m_IgnoreParentGroups": true}},
            {"id": "Page/Renderer", "class": "CanvasRenderer", "fields": {"m_GameObject": "Page", "m_CullTransparentMesh": true}}]})")));
    const BuilderRun run = Build(dir / "Content", dir / "Data");
    ASSERT_EQ(0, run.exitCode) << run.output;

    const std::string level = dir / "Data/level0";
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(level.c_str())));
    GameObject* page = Loaded<GameObject>(level, 1);
    UI::RectTransform* rect = Loaded<UI::RectTransform>(level, 2);
    UI::Canvas* canvas = Loaded<UI::Canvas>(level, 3);
    UI::CanvasGroup* group = Loaded<UI::CanvasGroup>(level, 4);
    UI::CanvasRenderer* renderer = Loaded<UI::CanvasRenderer>(level, 5);
    ASSERT_TRUE(page && rect && canvas && group && renderer);
    EXPECT_EQ(page, canvas->GetGameObject());
    // The authored number 0 has to come back as the overlay mode. The remaining canvas checks
    // compare each field with the value written in the JSON above.
    EXPECT_EQ(UI::Canvas::kScreenSpaceOverlay, canvas->GetRenderMode());
    EXPECT_EQ(42.0f, canvas->GetPlaneDistance());
    EXPECT_TRUE(canvas->GetPixelPerfect());
    EXPECT_FALSE(canvas->GetReceivesEvents());
    EXPECT_TRUE(canvas->GetOverrideSorting());
    EXPECT_TRUE(canvas->GetOverridePixelPerfect());
    EXPECT_EQ(0.25f, canvas->GetSortingBucketNormalizedSize());
    EXPECT_EQ(9, canvas->GetAdditionalShaderChannels());
    // The sorting layer is not authored, so this is the value left when the field is absent,
    // between neighbours that were authored.
    EXPECT_EQ(0, canvas->GetSortingLayerID());
    EXPECT_EQ(-7, canvas->GetSortingOrder());
    EXPECT_EQ(2, canvas->GetTargetDisplay());
    EXPECT_EQ(0.5f, group->GetAlpha());
    EXPECT_FALSE(group->GetInteractable());
    EXPECT_FALSE(group->GetBlocksRaycasts());
    EXPECT_TRUE(group->GetIgnoreParentGroups());
    EXPECT_TRUE(renderer->GetCullTransparentMesh());
    // The reverse of the order in which they were loaded, so the components are gone before the
    // game object that lists them.
    for (Object* object : std::initializer_list<Object*>{renderer, group, canvas, rect, page})
        DestroySingleObject(object);
    GetPersistentManager()->UnloadStream(core::string(level.c_str()), true);
    ForceCloseFile(core::string(level.c_str()));
}

// The player's fixture of particle renderers stored by older versions ("storedForm": the version
// and the old stream mask beside today's fields): each loads with the upgrades of its version, and
// the sizes of today's form are put in order. Its particle systems carry shape modules of older
// versions ("nodes"), and today's keeps its authored settings through a save and a read.
TEST(DataBuilder, ParticleRenderersAuthoredInOlderStoredFormsLoadUpgraded)
{
    vfs_test::TempDirectory dir;
    // The content is the player's own fixture folder, not one written by the test, so the path IDs
    // and expected values below follow the order and the values of its scene file.
    const BuilderRun run = Build(std::string(VZ_PLAYER_FIXTURES) + "/ParticleUpgrades", dir / "Data");
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string level = dir / "Data/level0";
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(level.c_str())));
    // What a renderer must look like after its upgrade. The name serves as the trace text, and in
    // the order of the renderers in the scene each row describes one of them.
    struct Case
    {
        const char* name;
        std::vector<int> streams;
        bool custom, instancing, colorSpace;
        int32_t alignment;
        float pivotX;
    };
    // Eight rows, in the scene's order. The names tell which old form each one was stored in, such
    // as an old stream mask or a version number, and the columns after them hold the vertex
    // streams, three flags, the alignment and the pivot expected today.
    const Case cases[] = {
        {"Mask27", {0, 1, 3, 4, 5}, false, false, false, 0, 0.0f},
        {"Mask91", {0, 1, 3, 4, 5, 10, 11}, true, false, false, 0, 0.0f},
        {"Version2", {0, 3}, true, false, false, 0, 0.0f},
        {"MeshV3", {0, 1, 3, 4}, false, false, false, 2, 0.0f},
        {"StretchedV3", {0, 1, 3, 4}, false, false, false, 0, 0.2f},
        {"MeshV4", {0, 1, 3, 4}, false, false, false, 1, 0.0f},
        {"Version5", {0, 1, 3, 4}, false, true, false, 0, 0.0f},
        {"Version6", {0, 1, 3, 4}, false, true, true, 0, 0.0f},
    };
    // Collects what has been loaded for the destruction at the end. The order matters in one
    // place: the last system is found again by counting back from the end of this list.
    std::vector<Object*> loaded;
    // One round more than there are rows: the ninth renderer has no row and checks only how sizes
    // are put in order.
    for (size_t i = 0; i < std::size(cases) + 1; ++i)
    {
        // Each renderer comes as three objects, game object, transform and component, so number i
        // has the path IDs 3i + 1, 3i + 2 and 3i + 3. For i = 0 the renderer is at 3, and for the
        // ninth, i = 8, at 27.
        ParticleSystemRenderer* renderer = Loaded<ParticleSystemRenderer>(level, int64_t(3 * i + 3));
        ASSERT_NE(nullptr, renderer) << i;
        // Recorded before the branch below can continue with the next round, so the ninth renderer
        // is destroyed like the others. The transform and the game object are not checked for
        // null, which the final loop allows for.
        loaded.push_back(renderer);
        loaded.push_back(Loaded<Transform>(level, int64_t(3 * i + 2)));
        loaded.push_back(Loaded<GameObject>(level, int64_t(3 * i + 1)));
        const ParticleRendererSettings& s = renderer->GetSettings();
        if (i == std::size(cases))
        {
            // A negative minimum is 0, and the maximum at least the minimum.
            EXPECT_EQ(0.0f, s.minParticleSize);
            EXPECT_EQ(0.0f, s.maxParticleSize);
            continue;
        }
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The list of streams has a fixed length and ends early at the end marker, so it is read
        // up to whichever comes first.
        std::vector<int> streams;
        for (int k = 0; k < kParticleStreamListLength && s.vertexStreams[k] != kStreamEnd; ++k)
            streams.push_back(s.vertexStreams[k]);
        EXPECT_EQ(c.streams, streams);
        EXPECT_EQ(c.custom, s.useCustomVertexStreams);
        EXPECT_EQ(c.instancing, s.enableGPUInstancing);
        EXPECT_EQ(c.colorSpace, s.applyActiveColorSpace);
        EXPECT_EQ(c.alignment, s.renderAlignment);
        // Compared as a float with tolerance in the last places, since the pivot may come out of a
        // calculation during the upgrade rather than straight from the file.
        EXPECT_FLOAT_EQ(c.pivotX, s.pivot.x);
        if (std::string(c.name) == "Version6")
        {
            EXPECT_FLOAT_EQ(0.8f, s.maxParticleSize); // raised to the minimum
        }
    }
    // Shape modules stored by older versions: the shell types of version 4 become their solid type
    // emitting from the surface, and spheres and hemispheres of version 5 and before emit over the
    // whole circle; today's form keeps what was authored.
    struct ShapeCase
    {
        const char* name;
        int32_t type;
        float radiusThickness;
        float arc;
    };
    // Each expected row shows one upgrade or its absence. A shell type turns into its solid type
    // with thickness 0, a version 5 hemisphere keeps its 0.7 but gets the full 360 degrees, and
    // the last cone keeps both authored values.
    const ShapeCase shapes[] = {
        {"SphereShellV4", kShapeSphere, 0.0f, 360.0f},
        {"ConeShellV4", kShapeCone, 0.0f, 90.0f},
        {"HemisphereV5", kShapeHemisphere, 0.7f, 360.0f},
        {"ConeV6", kShapeCone, 0.7f, 90.0f},
    };
    for (size_t i = 0; i < std::size(shapes); ++i)
    {
        // The shape systems follow the nine renderers in the file, again three objects each. For i
        // = 0 this gives 3 * 9 + 1 = 28, so the system itself is at 30, and for the fourth, i = 3,
        // it is at 39.
        const int64_t first = int64_t(3 * (std::size(cases) + 1 + i) + 1);
        ParticleSystem* system = Loaded<ParticleSystem>(level, first + 2);
        ASSERT_NE(nullptr, system) << shapes[i].name;
        loaded.push_back(system);
        loaded.push_back(Loaded<Transform>(level, first + 1));
        loaded.push_back(Loaded<GameObject>(level, first));
        SCOPED_TRACE(shapes[i].name);
        const ShapeModule& shape = system->GetModules().shape;
        EXPECT_EQ(shapes[i].type, shape.type);
        EXPECT_FLOAT_EQ(shapes[i].radiusThickness, shape.radiusThickness);
        // The arc is a small module of its own, whose value is the angle in degrees.
        EXPECT_FLOAT_EQ(shapes[i].arc, shape.arc.value);
    }
    // Today's system keeps its authored main and emission settings, and saved and read again it
    // stores exactly what it stored before.
    ParticleSystem& today = *static_cast<ParticleSystem*>(loaded[loaded.size() - 3]);
    // The system picked above is the last of the shapes, "ConeV6": its round pushed the system,
    // the transform and the game object, so it stands third from the end of the list. The cast
    // holds for that reason, and anything pushed after that loop would break the count.
    EXPECT_FLOAT_EQ(2.5f, today.GetSettings().m_LengthInSec);
    EXPECT_FALSE(today.GetSettings().m_Looping);
    EXPECT_EQ(ParticleSystem::kStopActionCallback, today.GetSettings().m_StopAction);
    const InitialModule& main = today.GetModules().initial;
    EXPECT_FLOAT_EQ(0.75f, main.m_StartLifetime.GetScalar());
    EXPECT_FLOAT_EQ(2.0f, main.m_StartSpeed.GetScalar());
    EXPECT_EQ(42, main.m_MaxNumParticles);
    const ParticleSystemEmissionData& emission = today.GetModules().emission.m_Data;
    EXPECT_FLOAT_EQ(33.0f, emission.m_RateOverTime.GetScalar());
    // The burst count is asserted because the lines after it read burst 0.
    ASSERT_EQ(1, emission.m_BurstCount);
    EXPECT_FLOAT_EQ(0.5f, emission.m_Bursts[0].m_Time);
    EXPECT_FLOAT_EQ(4.0f, emission.m_Bursts[0].m_CountCurve.GetScalar());
    EXPECT_EQ(2, emission.m_Bursts[0].m_CycleCount);
    EXPECT_FLOAT_EQ(0.25f, emission.m_Bursts[0].m_RepeatInterval);
    EXPECT_FLOAT_EQ(0.5f, emission.m_Bursts[0].m_Probability);
    // The system is written to memory through the same virtual call that object serialization
    // uses, so the bytes hold its full stored form and not just the fields checked above.
    const std::vector<uint8_t> saved = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { today.VirtualRedirectTransfer(t); });
    // A bare second system, made without a game object and without loading from a file. It is
    // filled from the bytes and released with VZ_DELETE under the label it was allocated with.
    ParticleSystem* again = VZ_NEW(ParticleSystem, kMemParticles)(kMemParticles);
    serialize_test::ReadBytes(saved, [&](BinaryReadTransfer& t) { again->VirtualRedirectTransfer(t); });
    // Comparing the bytes of a second save covers every stored field at once: whatever the reading
    // lost or changed would make the second save differ from the first.
    EXPECT_EQ(saved, serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { again->VirtualRedirectTransfer(t); }));
    VZ_DELETE(again, kMemParticles);
    // Skips the pointers that did not load, as the transforms and game objects were collected
    // without a check.
    for (Object* object : loaded)
        if (object != nullptr)
            DestroySingleObject(object);
    GetPersistentManager()->UnloadStream(core::string(level.c_str()), true);
    ForceCloseFile(core::string(level.c_str()));
}

// Each case breaks one rule of the content format. The builder has to end with exit code 1, name
// the place and the reason, and leave the files of an earlier build untouched.
TEST(DataBuilder, BadContentIsNamedAndLeavesTheOutputAsItWas)
{
    const std::string settings = R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": ["Scenes/Bad.json"]}}]})";
    // Wraps a list of objects in the JSON of a scene file, so that a row shows only the faulty
    // part.
    auto scene = [](const std::string& objects) { return "{\"objects\": [" + objects + "]}"; };
    // Makes settings with a Resources list. They still name the scene, so the scene file beside
    // them is part of the build in these rows too.
    auto resources = [](const std::string& objects) {
        return R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": ["Scenes/Bad.json"]}}], "resources": [)" + objects + "]}";
    };
    const std::string root = R"({"id": "Root", "class": "GameObject", "fields": {"m_Name": "Root"}})";
    // The message is searched for anywhere in the builder's output, so a row may give just the
    // telling part and leave out the file name or the end of the sentence.
    struct Case
    {
        std::string settings;
        std::string scene;
        const char* message;
    };
    // Objects without an id are named by their place, as in "object 0 of "objects"". The invalid
    // JSON row counts from 1: its second line is two spaces, a brace, the seven characters of
    // "class" in quotes, a colon and a space, so the brace where a value should be stands in
    // column 13.
    const Case cases[] = {
        {settings,
         scene(R"({"id": "Pot", "class": "Teapot"})"),
         "Scenes/Bad.json: object 'Pot' of class Teapot, field 'class': no engine class has this name"},
        {settings,
         scene(R"({"id": "Clock", "class": "TimeManager"})"),
         "Scenes/Bad.json: object 'Clock' of class TimeManager, field 'class': a project-wide manager belongs in the settings only"},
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
        // Older stored forms: a lower version than the class's, old fields that today's form lacks.
        {settings,
         scene(R"({"id": "P", "class": "ParticleSystemRenderer", "storedForm": {"version": 6}})"),
         "object 'P' of class ParticleSystemRenderer, field 'storedForm': the class stores version 6: an older stored form has a lower version"},
        {settings,
         scene(R"({"id": "S", "class": "ParticleSystem", "storedForm": {"nodes": {"ShapeModule": 6}}})"),
         "object 'S' of class ParticleSystem, field 'storedForm': the node 'ShapeModule' stores version 6: an older stored form has a lower version"},
        {settings,
         scene(R"({"id": "S", "class": "ParticleSystem", "storedForm": {"nodes": {"Shape": 2}}})"),
         "object 'S' of class ParticleSystem, field 'storedForm': 'Shape' is not a node of today's stored form"},
        {settings,
         scene(R"({"id": "P", "class": "ParticleSystemRenderer", "storedForm": {"version": 1, "fields": {"m_SortMode": 1}}})"),
         "object 'P' of class ParticleSystemRenderer, field 'storedForm': 'm_SortMode' is a field of today's stored form"},
        {settings,
         scene(R"({"id": "P", "class": "ParticleSystemRenderer", "storedForm": {"version": 1, "fields": {"m_VertexStreamMask": 1.5}}})"),
         "object 'P' of class ParticleSystemRenderer, field 'storedForm': the stored form is a JSON object with a \"version\" from 1"},
        {settings, scene(root + ", " + root), "object 'Root' of class GameObject, field 'id': another object of the file has this id"},
        {settings, "{\"objects\": [\n  {\"class\": }\n]}", "Scenes/Bad.json: invalid JSON at line 2, column 13"},
        {R"({"objects": [{"class": "GameObject"}]})",
         scene(root),
         "Settings.json: object 0 of \"objects\" of class GameObject, field 'class': the settings hold project-wide managers only"},
        {R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": ["Scenes/Missing.json"]}}]})",
         scene(root),
         "Scenes/Missing.json: the content file cannot be read"},
        // Resources entries.
        {resources(R"({"path": "Props\\Lamp", "class": "TextAsset"})"),
         scene(root),
         "Settings.json: object 0 of \"resources\" of class TextAsset, field 'path': a path separates its folders with '/', not '\\'"},
        {resources(R"({"path": "", "class": "TextAsset"})"),
         scene(root),
         "Settings.json: object 0 of \"resources\" of class TextAsset, field 'path': a path is a non-empty string"},
        {resources(R"({"path": 7, "class": "TextAsset"})"), scene(root), "field 'path': a path is a non-empty string"},
        {resources(R"({"path": "Props/", "class": "TextAsset"})"), scene(root), "field 'path': a path has no empty folder name"},
        {resources(R"({"path": "Props//Lamp", "class": "TextAsset"})"), scene(root), "field 'path': a path has no empty folder name"},
        {resources(R"({"id": "Lamp", "path": "Lamp", "class": "Teapot"})"),
         scene(root),
         "Settings.json: object 'Lamp' of class Teapot, field 'class': no engine class has this name"},
        {resources(R"({"id": "Lamp", "path": "Lamp", "class": "TextAsset", "fields": {"m_Colour": 1}})"),
         scene(root),
         "Settings.json: object 'Lamp' of class TextAsset, field 'm_Colour': is not a field of TextAsset"},
        {resources(R"({"id": "Lamp", "path": "Lamp", "class": "TextAsset", "look": 1})"),
         scene(root),
         "Settings.json: object 'Lamp' of class TextAsset, field 'look': is not a part of an object"},
        {settings,
         scene(R"({"id": "T", "class": "Transform", "path": "Lamp"})"),
         "Scenes/Bad.json: object 'T' of class Transform, field 'path': only a Resources asset"},
        {R"({"objects": [{"class": "TimeManager", "path": "Time"}]})",
         scene(root),
         "Settings.json: object 0 of \"objects\" of class TimeManager, field 'path': only a Resources asset"},
        {R"({"objects": [{"class": "ResourceManager"}]})",
         scene(root),
         "Settings.json: object 0 of \"objects\" of class ResourceManager, field 'class': this manager is the builder's"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A fresh folder for each case, so that the output of one cannot hide or cause a failure
        // in the next.
        vfs_test::TempDirectory dir;
        mkdir((dir / "Content").c_str(), 0755);
        mkdir((dir / "Content/Scenes").c_str(), 0755);
        mkdir((dir / "Data").c_str(), 0755);
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Settings.json", c.settings));
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Scenes/Bad.json", c.scene));
        // Stands for the result of an earlier build. It has the name of a file that a successful
        // loose build would write, so an early write by the builder would replace it.
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Data/level0", std::string("earlier build")));
        // Both output forms run on the same folder one after the other. That works because the
        // first run has to leave the folder as it was.
        for (const bool archive : {false, true})
        {
            const BuilderRun run = Build(dir / "Content", dir / "Data", archive);
            EXPECT_EQ(1, run.exitCode);
            EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
            const std::map<std::string, std::string> files = ReadFolder(dir / "Data");
            // The whole folder is compared, so besides the old file's bytes this also rules out
            // new files left behind, half-written ones among them.
            EXPECT_EQ((std::map<std::string, std::string>{{"level0", "earlier build"}}), files);
        }
    }
}

// Faults in the description of a shader, and in references to shaders, each named with the file
// and the field. The scene list is empty, so in these cases just the settings and the one shader
// matter.
TEST(DataBuilder, BadShaderDescriptionsAreNamed)
{
    const std::string settings = R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": []}}]})";
    // The two fragments are pieces of the description's JSON without its outer braces. The rows
    // put them together with the faulty part, which keeps all but one thing right in a row.
    const std::string named = R"("shader": {"m_ParsedForm": {"m_Name": "Test/Bad"}})";
    const std::string variants = R"("variants": [{"glsl": ["Version.glsl", "Program.glsl"]}])";
    // The last row's message ends in a line break, which pins where the sentence stops: for a
    // texture field the builder must not go on to speak of content shaders, as it does in the row
    // before it for a shader field.
    const struct
    {
        std::string settings;
        std::string description;
        const char* message;
    } cases[] = {
        {settings,
         "{" + named + ", \"builtin\": 12345, " + variants + "}",
         "Shaders/Bad.json: field 'builtin': no built-in shader row has this local identifier"},
        {settings, "{" + named + ", \"builtin\": 10001, " + variants + "}", "field 'builtin': no built-in shader row"},
        {settings, "{" + named + R"(, "variants": [{"glsl": ["Version.glsl", "Missing.glsl"]}]})", "field 'variants[0].glsl': the GLSL text '"},
        {settings,
         "{" + named + R"(, "variants": [{"glsl": "Program.glsl", "look": 1}]})",
         "field 'variants[0]': \"look\" is not a part of a variant"},
        {settings,
         "{" + named + R"(, "variants": [{"glsl": "Program.glsl", "passes": [0, -1]}]})",
         "field 'variants[0].passes': the passes are an array of normal-pass numbers"},
        {settings,
         "{" + named + R"(, "variants": [{"glsl": "Program.glsl", "programType": "GLES3"}]})",
         "field 'variants[0].programType': a program type is a non-negative integer"},
        // The shader has one normal pass: number 1 names none.
        {settings,
         R"({"shader": {"m_ParsedForm": {"m_Name": "Test/Bad", "m_SubShaders": [{"m_Passes": [{}]}]}}, "variants": [{"glsl": "Program.glsl"}, {"glsl": "Program.glsl", "passes": [1]}]})",
         "Shaders/Bad.json: field 'variants[1].passes': the shader has no normal pass of this number"},
        {settings, "{" + named + R"(, "variants": []})", "field 'variants': a shader has an array of one or more variants"},
        {settings, "{" + named + ", " + variants + R"(, "look": 1})", "field 'look': is not a part of a shader description"},
        {settings, R"({"shader": {"m_Colour": 1}, )" + variants + "}", "Shaders/Bad.json: field 'm_Colour': is not a field of Shader"},
        {settings, R"({"shader": {}, )" + variants + "}", "field 'shader.m_ParsedForm.m_Name': a shader has a name"},
        {R"({"objects": [{"class": "ScriptMapper"}]})",
         "{" + named + ", " + variants + "}",
         "field 'class': this manager is the builder's: it lists the content's shaders"},
        {R"({"resources": [{"id": "M", "class": "Material", "fields": {"m_Shader": "Test/Other"}}]})",
         "{" + named + ", " + variants + "}",
         "Settings.json: object 'M' of class Material, field 'm_Shader': no object of "},
        {R"({"resources": [{"id": "M", "class": "Material", "fields": {"m_Shader": "Test/Other"}}]})",
         "{" + named + ", " + variants + "}",
         "has the id 'Test/Other' and no content shader has that name"},
        // Only shader fields take a shader's name.
        {R"({"resources": [{"id": "M", "class": "Material", "fields": {"m_SavedProperties": {"m_TexEnvs": [{"first": "_MainTex", "second": {"m_Texture": "Test/Bad"}}]}}}]})",
         "{" + named + ", " + variants + "}",
         "Settings.json has the id 'Test/Bad'\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        vfs_test::TempDirectory dir;
        mkdir((dir / "Content").c_str(), 0755);
        mkdir((dir / "Content/Shaders").c_str(), 0755);
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Settings.json", c.settings));
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Shaders/Bad.json", c.description));
        // The two GLSL texts are written in every case, so that a text that cannot be read is
        // reported only for the row that names "Missing.glsl".
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Shaders/Version.glsl", std::string("#version 300 es\n")));
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Shaders/Program.glsl", std::string("void main() {}\n")));
        const BuilderRun run = Build(dir / "Content", dir / "Data");
        EXPECT_EQ(1, run.exitCode);
        EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
    }
}

// Both stages of reading a built-in image can fail, the header and the pixels, and the two are
// reported with different words.
TEST(DataBuilder, BuiltinImagesThatDoNotDecodeAreNamed)
{
    // A real picture of the repository, needed because the second case must begin as a correct PNG
    // file.
    const std::string png = vfs_test::ReadWholeFile(std::string(VZ_CONTENT_FOLDER) + "/BuiltinImages/Soft.png");
    // A PNG file starts with an 8-byte signature and a 25-byte header chunk, 33 bytes together.
    // The first 60 bytes therefore still give a readable size, and the failure comes only when the
    // pixels are decoded.
    const struct
    {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"not a picture", "BuiltinImages/Soft.png: the built-in image is no PNG picture of a usable size"},
        {png.substr(0, 60), "BuiltinImages/Soft.png: the built-in image's pixels cannot be decoded"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        vfs_test::TempDirectory dir;
        mkdir((dir / "Content").c_str(), 0755);
        mkdir((dir / "Content/BuiltinImages").c_str(), 0755);
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Settings.json",
                                             std::string(R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": []}}]})")));
        // Written under the name of a built-in image row, so the builder takes it for that row's
        // picture.
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/BuiltinImages/Soft.png", c.bytes));
        const BuilderRun run = Build(dir / "Content", dir / "Data");
        EXPECT_EQ(1, run.exitCode);
        EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
    }
}

// A command line that cannot be used ends with exit code 2, which tells it from the 1 of faulty
// content. Tried are no arguments, a missing output folder, an option without its value and an
// unknown option.
TEST(DataBuilder, AWrongCommandLineShowsTheUsage)
{
    // The first element spells out its type so that the list can be deduced; the others are then
    // converted to it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--content", kFixture}, {"--output", "x", "--content"}, {"--verbose"}})
    {
        const BuilderRun run = RunBuilder(arguments);
        EXPECT_EQ(2, run.exitCode);
        EXPECT_NE(std::string::npos, run.output.find("Usage: VuzadDataBuilder --content")) << run.output;
    }
}

// ---- Content with scripts, loaded in processes of their own ----
namespace
{
// What the load process is given: the data folder, whether it is packed, and which content it holds.
const char kLoadFolderVariable[] = "VZ_BUILT_DATA";
// Holds "1" for a packed build. Any other value, or none, is read as loose files.
const char kLoadArchiveVariable[] = "VZ_BUILT_DATA_PACKED";
// Holds "fixture" for the builder's scripted fixture. Any other value, such as the "demo" passed
// below, selects the expectations for the demo content.
const char kLoadContentVariable[] = "VZ_BUILT_DATA_CONTENT";
// The assembly whose classes are looked up by the fixture's checks; the name after it is the one
// for the demo content. Both include the extension, as the lookup is given them.
const char kFixtureAssembly[] = "DataBuilderFixture.dll";
const char kContentAssembly[] = "PlayerDemoFixture.dll";

// Asks Linux for the path of the running executable, so the child process is this same test
// program wherever it was built. An empty string means that the link could not be read.
std::string ThisProgram()
{
    char path[4096];
    // readlink writes no terminating zero and returns the number of bytes, or -1 on failure. The
    // string is therefore made from the length, and a failure is caught by the comparison with 0.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

// This test program's load test on the data, in a new process.
BuilderRun RunLoadProcess(const std::string& folder, bool archive, const char* content)
{
    // A shell command line: the variables are set for the child alone, the paths are in single
    // quotes so that spaces in them do no harm, and the error stream is joined to the output so
    // that failure messages carry both. The filter leaves the load test as the only one that runs.
    return RunTestProcess(std::string(kLoadFolderVariable) + "='" + folder + "' " + kLoadArchiveVariable + "=" + (archive ? "1" : "0") + " " +
                          kLoadContentVariable + "=" + content + " '" + ThisProgram() + "' --gtest_filter=BuiltDataProcess.* 2>&1");
}

// The exit code alone would not do: googletest also ends with 0 when its test was skipped. So the
// output must say that one test passed, and must not contain the word for a skipped one.
void ExpectLoadProcessPasses(const std::string& folder, bool archive, const char* content)
{
    const BuilderRun load = RunLoadProcess(folder, archive, content);
    EXPECT_EQ(0, load.exitCode) << load.output;
    EXPECT_NE(std::string::npos, load.output.find("[  PASSED  ] 1 test.")) << load.output;
    EXPECT_EQ(std::string::npos, load.output.find("SKIPPED")) << load.output;
}

std::vector<std::string>& LoggedMessages()
{
    // A static inside a function, because the log listener is a plain function without an object
    // of its own. The listener appends to the list, and the load tests and the click check read
    // it.
    static std::vector<std::string> messages;
    return messages;
}

// Everything the load process logs, except the class tables' reports of the core module's classes
// and methods that are not written yet, and the deprecation warning of the message the content's
// keeper still answers on purpose: loading the built data must log nothing else.
void RecordLogEntry(const LogEntryData& data, LogType, bool)
{
    // Such a report is recognised by the place in the source that logs it. The two numbers have to
    // follow when that source file changes, or the reports will count as unexpected messages.
    const bool lookupMiss = std::strcmp(data.file, "Runtime/Scripting/CommonScriptingClasses") == 0 && (data.line == 126 || data.line == 143);
    // 41 is the length of the whole first line with its line break: 40 characters up to the end of
    // "BookKeeper", and the break. The same warning about a longer class name that begins this way
    // is therefore still recorded.
    const bool keptMessage = std::strncmp(data.message, "OnLevelWasLoaded was found on BookKeeper\n", 41) == 0;
    if (!lookupMiss && !keptMessage)
        LoggedMessages().push_back(data.message);
}

// The scene calls the content's scripts make through the test's stand-ins: "keep <name>", "load <name>".
std::vector<std::string>& SceneCallLog()
{
    static std::vector<std::string> calls;
    return calls;
}

// Registered in place of the engine's own call, so that a script's request is written down and
// nothing else happens. The name comes from the native object behind the managed one, and a null
// target is recorded as "keep null".
void KeepOnLoad(ScriptingObjectPtr target)
{
    Object* object = target != nullptr ? ScriptingObjectGetCachedPtr<Object>(target) : nullptr;
    SceneCallLog().push_back(std::string("keep ") + (object != nullptr ? object->GetName() : "null"));
}

// No load is started: no scene manager runs here.
ScriptingObjectPtr LoadScene(ScriptingStringPtr name, int32_t, LoadSceneParameters*, bool)
{
    // Only the name is recorded and the other arguments are ignored. The script receives null
    // where it would get the running operation.
    SceneCallLog().push_back(std::string("load ") + ScriptingStringToCoreString(name).c_str());
    return nullptr;
}

// Joins the calls with commas in the order they were made and clears the log, so each use reports
// what has happened since the one before. No calls give an empty string.
std::string TakeSceneCalls()
{
    std::string text;
    for (const std::string& call : SceneCallLog())
        text += (text.empty() ? "" : ",") + call;
    SceneCallLog().clear();
    return text;
}

// The journal of the fixture's or the content's scripts.
std::string TakeJournal(bool fixture)
{
    // The two contents each have a class named Journal in a namespace of their own, so the flag
    // decides which assembly is asked.
    ScriptingClassPtr journal = fixture ? LookupScriptingClass(kFixtureAssembly, "BuilderFixture", "Journal")
                                        : LookupScriptingClass(kContentAssembly, "PictureBook", "Journal");
    // A missing class leads to a null method and from there to the text "(no journal)", as do an
    // exception and a null result. A test then fails on a readable string.
    ScriptingInvocation take(journal != nullptr ? ScriptingClassFindMethod(journal, "Take", 0) : nullptr);
    ScriptingExceptionPtr exception = nullptr;
    // "Take" hands out what the scripts have written since it was last called, which is why the
    // tests can compare each frame by itself.
    ScriptingStringPtr text = take.InvokeString(&exception);
    return text != nullptr && exception == nullptr ? ScriptingStringToCoreString(text).c_str() : "(no journal)";
}

// The field of the class or of the class it derives from nearest to it, or null.
ScriptingFieldPtr FieldInHierarchy(ScriptingClassPtr klass, const char* field)
{
    // The search starts at the class itself and goes up, so a field of the derived class hides one
    // of the same name in a base class.
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
        if (ScriptingFieldPtr found = ScriptingClassGetField(klass, field))
            return found;
    return nullptr;
}

// The engine object a script object's reference field (its own or inherited) holds, or null.
Object* ReferencedObject(MonoBehaviour& behaviour, const char* field)
{
    // The class comes from the script reference, not from the instance. A field that is not found
    // and a script object without an instance both give null, as does a field that holds nothing.
    ScriptingFieldPtr found = FieldInHierarchy(behaviour.GetScriptReference().GetScriptClass(), field);
    if (found == nullptr || behaviour.GetInstance() == nullptr)
        return nullptr;
    // The field is read straight from the managed object's memory. The offset counts from the
    // start of the object, and the read is right only for fields that hold a reference, since it
    // takes a pointer's worth of bytes whatever the field's type is.
    ScriptingObjectPtr value =
        *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(behaviour.GetInstance()) + ScriptingFieldGetOffset(found));
    return value != nullptr ? ScriptingObjectGetCachedPtr<Object>(value) : nullptr;
}

// Every object of a file from path ID 1 up to the first missing one.
std::vector<Object*> LoadedObjects(const std::string& path)
{
    std::vector<Object*> objects;
    // The next path ID is the number of objects found so far plus one, so the object at index i
    // has the path ID i + 1. Tests that pick objects by index rely on this.
    while (Object* object = Loaded<Object>(path, int64_t(objects.size() + 1)))
        objects.push_back(object);
    return objects;
}

// One frame as the player runs the script passes: the start-of-frame calls, Update, the frame's
// delayed calls, LateUpdate.
void RunFrame()
{
    // The order decides what the journal shows: Start calls are delayed calls of the start of a
    // frame, so a script's Start comes before its first Update.
    GetDelayedCallManager().Update(DelayedCallManager::kDelayedStartupFrame);
    GetBehaviourManager().Update();
    GetDelayedCallManager().Update(DelayedCallManager::kDelayedDynamicFrameRate);
    GetLateBehaviourManager().Update();
}

// What the script object's "Describe" tells of its values.
std::string Described(Object* object)
{
    // Anything that is not a script object, and a script object without a managed instance, gives
    // a fixed text, so the comparison in the test fails with a hint at the cause.
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(object);
    if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
        return "(no script object)";
    // The method is looked up on the script's own class, so each script kind writes its values in
    // its own way.
    ScriptingInvocation describe(behaviour->GetInstance(), ScriptingClassFindMethod(behaviour->GetScriptReference().GetScriptClass(), "Describe", 0));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr text = describe.InvokeString(&exception);
    return text != nullptr && exception == nullptr ? ScriptingStringToCoreString(text).c_str() : "(Describe failed)";
}

// What "VuzadEngine.Resources::Load" as the player binds it answers for the path and the type:
// the native object of the managed object, or null.
Object* ResourcesLoad(const char* path, ScriptingClassPtr type)
{
    // The bound function is looked for once and kept for later calls. The static also makes it
    // reachable from the lambda below, which cannot capture since it is passed as a plain function
    // pointer.
    static const void* load = nullptr;
    if (load == nullptr)
    {
        // The bindings are first collected and then registered through a callback of the test's
        // own, which sees each name with its function and keeps the one that is wanted.
        AddResourcesBindings();
        RegisterInternalCalls([](const char* name, const void* function) {
            if (strcmp(name, "VuzadEngine.Resources::Load") == 0)
                load = function;
        });
    }
    // Null when the binding does not exist under that name or when the caller's class lookup
    // failed; the tests then report a missing object.
    if (load == nullptr || type == nullptr)
        return nullptr;
    // Called the way managed code would call it, with a managed string and the type's System.Type
    // object. The cast has to agree with the binding's real parameters, because the compiler
    // cannot check a function kept as a bare pointer.
    ScriptingObjectPtr found = reinterpret_cast<ScriptingObjectPtr (*)(ScriptingStringPtr, ScriptingObjectPtr)>(const_cast<void*>(load))(
        ScriptingStringNew(path), ScriptingClassGetSystemTypeObject(type));
    return found != nullptr ? ScriptingObjectGetCachedPtr<Object>(found) : nullptr;
}

// Every image row of the built-in resources, loaded by the script call as the readable texture
// of its content file's pixels, rows bottom-up: the warning sign is widest in its bottom rows.
void ExpectBuiltinImagesLoad()
{
    // The managed type object that a script would pass. It is the same for each row, so it is
    // fetched once outside the loop.
    ScriptingObjectPtr type = ScriptingClassGetSystemTypeObject(GetCoreScriptingClasses().Class(kCore_Texture2D));
    // Collects the names of the content files so that the number of images can be checked at the
    // end. Without it the loop could pass after visiting no rows.
    std::set<std::string> loaded;
    for (const BuiltinResource& row : GetBuiltinResourceManager().GetResources())
    {
        // The table also has textures that are no images from the content, such as the font's
        // texture, so a row must be a Texture2D and carry the name of a built-in image.
        if (row.classType != &Texture2D::GetClassTypeStatic() || !IsBuiltinImageName(row.name))
            continue;
        SCOPED_TRACE(row.name);
        ScriptingObjectPtr wrapper = GetScriptingBuiltinResource(type, core::string(row.name));
        ASSERT_NE(nullptr, wrapper);
        const Texture2D* texture = ScriptingObjectGetCachedPtr<Texture2D>(wrapper);
        ASSERT_NE(nullptr, texture);
        // The row's name has its own extension while the content file is a PNG: "Soft.psd" is read
        // from "Soft.png". Only the part from the last dot on is replaced.
        std::string file = row.name;
        file.replace(file.rfind('.'), std::string::npos, ".png");
        const std::string bytes = vfs_test::ReadWholeFile(std::string(VZ_CONTENT_FOLDER) + "/BuiltinImages/" + file);
        PngDecoder decoder(bytes.data(), bytes.size());
        // The header is read first because the size of the pixel buffer depends on it: width times
        // height times 4 bytes.
        decoder.ReadHeader();
        std::vector<uint8_t> pixels(decoder.GetWidth() * decoder.GetHeight() * 4);
        decoder.Decode(pixels.data(), int32_t(decoder.GetWidth() * 4), true, kTexFormatRGBA32);
        // Checked once after both steps, the header and the pixels, since a failure in either one
        // leaves nothing to compare with.
        ASSERT_FALSE(decoder.IsFailed());
        EXPECT_EQ(int32_t(decoder.GetWidth()), texture->GetDataWidth());
        EXPECT_EQ(int32_t(decoder.GetHeight()), texture->GetDataHeight());
        ASSERT_NE(nullptr, texture->GetSharedTextureData());
        EXPECT_EQ(uint32_t(kTexFormatRGBA32), texture->GetSharedTextureData()->GetFormat());
        EXPECT_EQ(1, texture->GetMipmapCount());
        // The sizes must agree before memcmp, which reads as many bytes as the decoded picture has
        // from both sides.
        ASSERT_EQ(pixels.size(), size_t(texture->GetSharedTextureData()->GetImageSize()));
        EXPECT_EQ(0, std::memcmp(pixels.data(), texture->GetSharedTextureData()->GetData(), pixels.size()));
        if (file == "WarningSign.png")
        {
            // The data is 32 texels wide with 4 bytes each, and the alpha is the last of them. Row
            // 2, column 4 is at (2 * 32 + 4) * 4 + 3 = 275, and row 29 of the same column at 3731.
            // If the rows were stored top-down the two values would be exchanged.
            const uint8_t* data = texture->GetSharedTextureData()->GetData();
            EXPECT_EQ(255, data[(2 * 32 + 4) * 4 + 3]) << "the base, near the bottom";
            EXPECT_EQ(0, data[(29 * 32 + 4) * 4 + 3]) << "beside the apex, near the top";
        }
        // Named after the file, without its folder and extension (no folder: rfind gives npos, + 1 gives 0).
        const size_t stem = file.rfind('/') + 1;
        // "GameSkin/button hover.png" has its slash at 8, so the name starts at 9 and runs up to
        // the dot: "button hover".
        EXPECT_EQ(file.substr(stem, file.rfind('.') - stem), texture->GetName());
        loaded.insert(file);
    }
    // The five single images, the skin's 26 and the tracking-loss picture.
    EXPECT_EQ(32u, loaded.size());
    // The spelling is the name of the row and of its file, and the check is for exactly this text.
    EXPECT_EQ(1u, loaded.count("GameSkin/slidert humb hover.png"));
    EXPECT_EQ(1u, loaded.count("Soft.png"));
}

// The default skin the GUI module looks up: the script object of its row runs the skin class, and
// its button style draws the built-in button images in its normal, hover and active states.
void ExpectDefaultSkinLoads()
{
    // Asked for by class and row name, in the way the GUI module finds it. Its stored class is
    // MonoBehaviour, and the skin class appears only through the script it runs.
    Object* skin = GetBuiltinResourceManager().GetResource(&MonoBehaviour::GetClassTypeStatic(), core::string("GameSkin/GameSkin.guiskin"));
    ASSERT_NE(nullptr, skin);
    EXPECT_STREQ("GameSkin", skin->GetName());
    // The managed instance exists only if the script's class was found when the object was loaded,
    // so the checks of the fields depend on it.
    ScriptingObjectPtr instance = static_cast<MonoBehaviour*>(skin)->GetInstance();
    ASSERT_NE(nullptr, instance);
    ScriptingClassPtr klass = ScriptingObjectGetClass(instance);
    EXPECT_STREQ("GUISkin", ScriptingClassGetName(klass));
    ScriptingFieldPtr field = ScriptingClassGetField(klass, "m_button");
    ASSERT_NE(nullptr, field);
    // Reads the reference field directly at its offset inside the managed object, as
    // ReferencedObject does. The result is the managed style, whose native counterpart is fetched
    // next.
    ScriptingObjectPtr button = *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(instance) + ScriptingFieldGetOffset(field));
    ASSERT_NE(nullptr, button);
    const GUIStyle* style = ScriptingObjectGetCachedPtr<GUIStyle>(button);
    ASSERT_NE(nullptr, style);
    EXPECT_STREQ("button", style->m_Name.c_str());
    // Authored over the defaults: centred text inside a border of 6 at the sides.
    EXPECT_EQ(4, style->m_Alignment);
    EXPECT_EQ(6, style->m_Border.m_Left);
    EXPECT_EQ(6, style->m_Border.m_Right);
    // Pairs each state of the style with the image it must show. The names have neither the folder
    // nor the extension, which are added again below for the lookup by row.
    const std::pair<const GUIStyleState*, const char*> states[] = {
        {&style->m_Normal, "button"}, {&style->m_Hover, "button hover"}, {&style->m_Active, "button active"}};
    for (const auto& [state, image] : states)
    {
        const Texture2D* texture = state->m_Background.Get();
        ASSERT_NE(nullptr, texture) << image;
        EXPECT_STREQ(image, texture->GetName());
        // Equal instance IDs mean that the style refers to the built-in row's own texture and not
        // to a second copy that merely has the same name.
        EXPECT_EQ(GetBuiltinResourceManager().GetResourceInstanceID(&Texture2D::GetClassTypeStatic(), core::string("GameSkin/") + image + ".png"),
                  texture->GetInstanceID());
    }
}

// The content's Resources assets, found by path in any ASCII case as a script loads them, and a
// row of the built-in resources from the data folder's built-in file.
void ExpectResourcesLoad(const std::string& folder, bool fixture)
{
    ResourceManager* resources = GetResourceManagerPtr();
    ASSERT_NE(nullptr, resources);
    // A path in the wrong case on purpose, so that the first lookup already depends on case being
    // ignored.
    const char* path = fixture ? "GARDEN/notes" : "books/WELCOME";
    // The fixture stores two assets under this path, a text asset and a script asset, and the demo
    // content one. The counts are asserted because the checks by type below rest on them.
    ASSERT_EQ(fixture ? 2 : 1, std::distance(resources->GetPathRange(path).first, resources->GetPathRange(path).second));
    // Asking for the base Object type accepts any class, so the answer is the first entry stored
    // under the path, which is the text asset.
    Object* first = ResourcesLoad(path, GetCoreScriptingClasses().Class(kCore_Object));
    ASSERT_NE(nullptr, first);
    ASSERT_TRUE(first->Is<TextAsset>());
    EXPECT_STREQ(fixture ? "Water on Mondays." : "Once upon a time, a picture book opened.", static_cast<TextAsset*>(first)->GetScriptText().c_str());
    // The authored spelling must lead to the same object, not merely an equal one.
    EXPECT_EQ(first, ResourcesLoad(fixture ? "Garden/Notes" : "Books/Welcome", GetCoreScriptingClasses().Class(kCore_Object)));
    // Neither a shortened name nor a folder is a match: "Garden/Note" lacks the last letter of an
    // existing path, and "Books" is only the folder of one.
    EXPECT_EQ(nullptr, ResourcesLoad(fixture ? "Garden/Note" : "Books", GetCoreScriptingClasses().Class(kCore_Object)));
    if (!fixture)
    {
        // The content's page material, with its authored keywords, tag and values.
        const auto pages = resources->GetPathRange("Materials/Page");
        // Asserted before the range's first element is used, as an empty range has none.
        ASSERT_EQ(1, std::distance(pages.first, pages.second));
        Object* loaded = pages.first->second.Get();
        ASSERT_TRUE(loaded != nullptr && loaded->Is<Material>());
        Material* page = static_cast<Material*>(loaded);
        EXPECT_STREQ("Page", page->GetName());
        EXPECT_STREQ("_EMISSION", page->GetShaderKeywords().c_str());
        EXPECT_EQ(0.5f, page->GetSavedProperties().m_Floats.at(FastPropertyName("_Glossiness").index));
        EXPECT_EQ(0.88f, page->GetSavedProperties().m_Colors.at(FastPropertyName("_Color").index).b);
        // Acquired and released around the one check of the tags, like in the material test above.
        SharedMaterialData* data = page->AcquireSharedMaterialData();
        EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{GetShaderTagID("RenderType"), GetShaderTagID("Opaque")}}), data->tags);
        data->Release();
    }
    if (fixture)
    {
        // The second entry of the path is the first that fits a script class; its record lists its script.
        MonoBehaviour* packet = dynamic_cast<MonoBehaviour*>(ResourcesLoad(path, LookupScriptingClass(kFixtureAssembly, "BuilderFixture", "Seeds")));
        ASSERT_NE(nullptr, packet);
        EXPECT_STREQ("Packet", packet->GetName());
        // The script asset the object runs. Objects reached from a Resources asset have to be in
        // its record, and the script is one of them, so the loop searches the packet's record for
        // this ID.
        const InstanceID script = packet->GetScriptReference().GetScript();
        bool listed = false;
        for (const ResourceManager_Dependency& record : resources->GetDependentAssets())
            if (record.m_Object.GetInstanceID() == packet->GetInstanceID())
                for (const PPtr<Object>& dependency : record.m_Dependencies)
                    listed = listed || dependency.GetInstanceID() == script;
        EXPECT_TRUE(listed);
    }

    // The built-in resource manager asks for its file under a fixed path, and the remap sends that
    // path to the file in the data folder. It has to be in place before the first built-in
    // resource is looked up.
    GetPersistentManager()->SetPathRemap("library/vuzad default resources", core::string((folder + "/vuzad default resources").c_str()));
    InitializeBuiltinResources();
    Object* skin = GetBuiltinResourceManager().GetResource(&MonoScript::GetClassTypeStatic(), core::string("GUISkin"));
    ASSERT_NE(nullptr, skin);
    EXPECT_STREQ("GUISkin", skin->GetName());
    // The loaded object has the ID the table computes for its row, so references made by ID and
    // lookups by name meet in one object.
    EXPECT_EQ(GetBuiltinResourceManager().GetResourceInstanceID(&MonoScript::GetClassTypeStatic(), core::string("GUISkin")), skin->GetInstanceID());
    // The default font: Liberation Sans's bytes under the name Arial, dynamic, with its own texture.
    TextRendering::Font* font = TextRendering::GetDefaultFont();
    ASSERT_NE(nullptr, font);
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(16, font->GetFontSize());
    // The stored font must carry the whole font file; a stub or a truncated file would stay well
    // below this size.
    EXPECT_GT(font->GetImpl().m_FontData.size(), 100000u);
    ASSERT_FALSE(font->GetImpl().m_FontNames.empty());
    EXPECT_NE(nullptr, font->GetFontTexture());
    EXPECT_GT(font->GetLineSpacing(), 16.0f);
    if (!fixture)
    {
        // Its material, on the content's font shader, has that texture as its main texture, which
        // is the one texts draw with.
        ASSERT_NE(nullptr, font->GetDefaultMaterial());
        // Compares instance IDs, so the material must point at the very texture the font draws its
        // glyphs into.
        EXPECT_EQ(font->GetFontTexture()->GetInstanceID(), font->GetDefaultMaterial()->GetTexture(FastPropertyName("_MainTex")).GetInstanceID());
        ExpectBuiltinImagesLoad();
        ExpectDefaultSkinLoads();
    }
    // Lets the built-in objects go and then closes their file, so the built-in resources leave
    // nothing loaded for the scene checks that follow.
    GetBuiltinResourceManager().DestroyAllResources();
    GetPersistentManager()->UnloadStream(core::string(BuiltinResourceManager::kResourcePath), true);
}

// The fixture's script objects, every value as authored.
void ExpectFixtureScriptValues(const std::vector<Object*>& level, const std::string& assets)
{
    // The number of objects is asserted because the checks below address them by index, and index
    // i is the object with path ID i + 1. The gardener at index 5 is the scene's sixth object.
    ASSERT_EQ(13u, level.size());
    MonoBehaviour* gardener = dynamic_cast<MonoBehaviour*>(level[5]);
    ASSERT_NE(nullptr, gardener);
    // The values are chosen near the limits of their types, so a wrong width would show: 60000
    // does not fit a signed 16-bit integer, 4000000000 not a signed 32-bit one, and -5000000000
    // needs 64 bits. The name with an umlaut checks text beyond ASCII.
    EXPECT_EQ("True -8 200 -300 60000 -70000 4000000000 -5000000000 9000000000000000000; 1.5 0.25 Gr\u00fcn Sleepy; ints 3 1 4; "
              "names rose tulip; leaf 9 leaf; leaves 2:oak 0:elm; spot 7 -0.5; position 1 2 3; tint 1 0.5 0 1; turn 0 0 0 1; "
              "private 12 untouched 41; seeds 12 sunflower",
              Described(gardener));
    // The SerializeReference graph: the step held by two fields is one object, its own field holds the next.
    EXPECT_EQ("dig 3 then water 2 | dig 3 then water 2 | same True | steps 3: dig 3 then water 2 (first), water 5, null | days 4",
              Described(level[6]));
    // References across objects, components and files.
    EXPECT_EQ(level[1], ReferencedObject(*gardener, "m_Target"));
    // Three kinds of target are checked here: another script object, an object further down the
    // scene's list and, below, an asset in another file. Path ID 2 there is the first asset behind
    // the preload data.
    EXPECT_EQ(level[2], ReferencedObject(*gardener, "m_Watcher"));
    EXPECT_EQ(level[10], ReferencedObject(*gardener, "m_Hidden"));
    EXPECT_EQ(Loaded<MonoBehaviour>(assets, 2), ReferencedObject(*gardener, "m_Seeds"));
}

// The fixture's marked methods as stored: their assembly and namespaces listed once, classes and
// methods by name, each method in the non-engine list of its load type.
void ExpectFixtureInitializeOnLoadRows(const RuntimeInitializeOnLoadManager& manager)
{
    // Turns the stored strings into standard ones, so that whole lists can be compared and
    // printed.
    auto strings = [](const dynamic_array<core::string>& names) {
        std::vector<std::string> out;
        for (const core::string& name : names)
            out.push_back(name.c_str());
        return out;
    };
    auto list = [](const RuntimeInitializeOnLoadManager::MethodList& methods) { return std::vector<int32_t>(methods.begin(), methods.end()); };
    EXPECT_EQ((std::vector<std::string>{kFixtureAssembly}), strings(manager.m_AssemblyNames));
    EXPECT_EQ((std::vector<std::string>{"BuilderFixture.Porch", "BuilderFixture"}), strings(manager.m_NamespaceNames));
    // The tables refer to each other by index. A class names its assembly, its namespace and the
    // first of its methods, a method names its class, and the lists of load types name methods.
    // The checks follow that chain, beginning with the number of classes.
    ASSERT_EQ(2u, manager.m_ClassInfos.size());
    // The methods of a class lie side by side: Lantern owns method 0, and Startup the six from 1
    // on, so methods 1 to 6. A count and a start are enough to find them.
    const struct
    {
        int32_t namespaceIndex;
        const char* name;
        int32_t methodCount, firstMethod;
    } classes[] = {{0, "Lantern", 1, 0}, {1, "Startup", 6, 1}};
    for (size_t i = 0; i < std::size(classes); ++i)
    {
        const RuntimeInitializeOnLoadManager::ClassInfo& info = manager.m_ClassInfos[i];
        SCOPED_TRACE(classes[i].name);
        EXPECT_EQ(0, info.m_AssemblyNameIndex);
        EXPECT_EQ(classes[i].namespaceIndex, info.m_NamespaceIndex);
        EXPECT_STREQ(classes[i].name, info.m_ClassName.c_str());
        EXPECT_EQ(classes[i].methodCount, info.m_NumOfMethods);
        EXPECT_EQ(classes[i].firstMethod, info.m_MethodIndex);
        EXPECT_FALSE(info.m_IsVuzadClass);
    }
    // Each method is written as the index of its class and its name, which makes the order of the
    // table and the owner visible in one comparison.
    std::vector<std::string> methods;
    for (const RuntimeInitializeOnLoadManager::ClassMethodInfo& method : manager.m_ClassMethodInfos)
        methods.push_back(std::to_string(method.m_ClassIndex) + " " + method.m_MethodName.c_str());
    EXPECT_EQ((std::vector<std::string>{"0 Light", "1 After", "1 AlsoAfter", "1 Assemblies", "1 Before", "1 Register", "1 Splash"}), methods);
    // The numbers are places in the method list just checked: 0 is Light and 4 is Before, so these
    // two run before the first scene. In the same way 1 and 2 are After and AlsoAfter, 3 is
    // Assemblies, 6 is Splash and 5 is Register.
    EXPECT_EQ((std::vector<int32_t>{0, 4}), list(manager.m_BeforeMethodExecutionOrders));
    EXPECT_EQ((std::vector<int32_t>{1, 2}), list(manager.m_AfterMethodExecutionOrders));
    EXPECT_EQ((std::vector<int32_t>{3}), list(manager.m_AfterAssembliesLoadedMethodExecutionOrders));
    EXPECT_EQ((std::vector<int32_t>{6}), list(manager.m_BeforeSplashScreenMethodExecutionOrders));
    EXPECT_EQ((std::vector<int32_t>{5}), list(manager.m_SubsystemRegistrationMethodExecutionOrders));
    // The fixture's classes belong to no engine assembly, so the lists kept for the engine's own
    // methods have to stay empty.
    for (const auto* engine : {&manager.m_BeforeVuzadMethodExecutionOrders,
                               &manager.m_AfterVuzadMethodExecutionOrders,
                               &manager.m_AfterAssembliesLoadedVuzadMethodExecutionOrders,
                               &manager.m_BeforeSplashScreenVuzadMethodExecutionOrders,
                               &manager.m_SubsystemRegistrationVuzadMethodExecutionOrders})
        EXPECT_TRUE(engine->empty());
}
}

// Starts the runtime as the player does, checks the managers and resources, runs the start-up
// methods, then loads and activates two scenes. The order is fixed: each step uses what the one
// before it set up. It needs its own process, because the scripting runtime and the global
// managers are started for one data folder.
TEST(BuiltDataProcess, LoadsAwakensAndRunsTheBuiltData)
{
    // Set only by RunLoadProcess. In an ordinary run of the whole program it is absent and the
    // test skips itself, which the caller's look for "SKIPPED" guards against in the child.
    const char* folderVariable = getenv(kLoadFolderVariable);
    if (folderVariable == nullptr)
        GTEST_SKIP() << "run in a process of its own by the scripted-content tests";
    const std::string folder = folderVariable;
    const char* packedVariable = getenv(kLoadArchiveVariable);
    const char* contentVariable = getenv(kLoadContentVariable);
    // getenv gives null for a variable that is not set, which strcmp does not accept, so the
    // pointer is tested first.
    const bool packed = packedVariable != nullptr && strcmp(packedVariable, "1") == 0;
    const bool fixture = contentVariable != nullptr && strcmp(contentVariable, "fixture") == 0;
    // Registered before the runtime is started, so that messages of the start-up are recorded as
    // well. They are turned into failures at the end.
    GetLogSystem().GetListeners().Register(RecordLogEntry);

    // Stand-ins for the scene calls of the scripting API.
    ScriptingRegisterInternalCall("BuilderFixture.SceneCalls::DontDestroyOnLoad", reinterpret_cast<const void*>(&KeepOnLoad));

    // The runtime over the data's own managed folder, as the player starts it. The engine's scene
    // calls are replaced once it has registered them.
    const std::string managed = folder + "/Managed";
    const char* arguments[] = {""};
    // The data's folder of assemblies is given for both path arguments, so the runtime works from
    // the built data and from no installed copy.
    ASSERT_TRUE(InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, arguments));
    // Style fields of scripts are read as the GUI module's styles, as in the player.
    InitializeIMGUIModule();
    ScriptingRegisterRawInternalCall("VuzadEngine.Object::DontDestroyOnLoad", reinterpret_cast<const void*>(&KeepOnLoad));
    ScriptingRegisterInternalCall("VuzadEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal_Injected",
                                  reinterpret_cast<const void*>(&LoadScene));
    // Created before the managers and scripts are loaded, because the scripts' awakenings further
    // down are expected in execution order.
    ExecutionOrderManager::Create();
    // Declared outside the branch because it has to live until it is taken out of the file system
    // at the end of the test. For loose files it is never mounted.
    ArchiveFileSystem archive(kMemFile, folder.c_str());
    if (packed)
    {
        ASSERT_TRUE(archive.MountArchive((folder + "/data.vuzad3d").c_str(), nullptr));
        ASSERT_TRUE(GetVirtualFileSystem()->Mount(&archive));
    }

    // From the data folder, where the files' names for each other resolve: the managers as the
    // player loads them, then their assets with the scripts. The scripting manager's awakening
    // opens the listed assemblies, so that the scripts find their classes.
    const core::string previousDirectory = VirtualFileSystem::SetCurrentDirectory(folder.c_str());
    // The call answers with an error text, and an empty one means success. Comparing the text
    // makes the reason part of the failure message.
    ASSERT_EQ("", std::string(LoadGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", -1).c_str()));
    MonoManager* scripting = GetMonoManagerPtr();
    ASSERT_NE(nullptr, scripting);
    // Script classes can be found only once the assemblies are open, and the lookups below all
    // depend on it.
    ASSERT_TRUE(scripting->HasLoadedAssemblies());
    ASSERT_TRUE(IsManagerPresent(kDelayedCallManagerSlot));
    ASSERT_TRUE(IsManagerPresent(kTimeManagerSlot));
    // The connected services: the fixture authors their settings; the shipped content leaves
    // them out, so they stay off.
    const VuzadConnectSettings* connect = GetVuzadConnectSettingsPtr();
    // Compares presence with the kind of content: it must be there for the fixture and absent for
    // the demo content. The branch below may use the pointer for that reason.
    ASSERT_EQ(fixture, connect != nullptr);
    if (fixture)
    {
        EXPECT_FALSE(connect->m_Enabled);
        EXPECT_EQ(core::string("https://events.invalid/"), connect->m_EventUrl);
        EXPECT_FALSE(connect->m_VuzadAnalyticsSettings.m_InitializeOnStartup);
        EXPECT_EQ(10u, connect->m_CrashReportingSettings.m_LogBufferSize);
    }
    // Every listed assembly is a lookup fallback, authored so or not.
    ASSERT_GT(scripting->GetAssemblyCount(), 0);
    // The type is a set of flags, and at least one of the two bits in the mask must be set. A type
    // of 2 passes, and 0 would fail with the name of the assembly.
    for (int32_t i = 0; i < scripting->GetAssemblyCount(); ++i)
        EXPECT_NE(0, scripting->GetAssemblyType(i) & 6) << scripting->GetAssemblyName(i).c_str();
    // Each script the manager lists has to load and find its managed class. The missing asset ends
    // the test, since the next line uses it, while a missing class is only recorded, so that one
    // run names them all.
    for (const PPtr<MonoScript>& script : scripting->GetScripts())
    {
        ASSERT_NE(nullptr, script.Get());
        EXPECT_NE(nullptr, script->GetScriptClass()) << script->GetFullClassName().c_str();
    }
    if (fixture)
    {
        // Limited to the fixture's own assembly, because the list also holds the scripts of the
        // other assemblies. The assembly name is stored without its extension.
        std::vector<std::string> names;
        for (const PPtr<MonoScript>& script : scripting->GetScripts())
            if (script->GetAssemblyName() == "DataBuilderFixture")
                names.push_back(script->GetFullClassName().c_str());
        // Every script class of the listed assemblies, the abstract one left out, in name order.
        EXPECT_EQ((std::vector<std::string>{"BuilderFixture.Gardener",
                                            "BuilderFixture.Hidden",
                                            "BuilderFixture.JournalScript",
                                            "BuilderFixture.Planner",
                                            "BuilderFixture.Porch.Lantern",
                                            "BuilderFixture.Seeds",
                                            "BuilderFixture.Sleeper",
                                            "BuilderFixture.Watcher"}),
                  names);
    }

    // Done before the start-up methods and the scenes, so the assets are found without help from a
    // loaded scene.
    ExpectResourcesLoad(folder, fixture);

    // The initialize-on-load methods, each load type in the order start-up runs them.
    RuntimeInitializeOnLoadManager* initialize = GetRuntimeInitializeOnLoadManagerPtr();
    ASSERT_NE(nullptr, initialize);
    // Gets one entry per load type: the journal is emptied after each, so a method that ran at the
    // wrong time shows up in the wrong place.
    std::vector<std::string> ran;
    for (const RuntimeInitializeLoadType type : {kRuntimeInitializeSubsystemRegistration,
                                                 kRuntimeInitializeAfterAssembliesLoaded,
                                                 kRuntimeInitializeBeforeSplashScreen,
                                                 kRuntimeInitializeBeforeSceneLoad,
                                                 kRuntimeInitializeAfterSceneLoad})
    {
        initialize->ExecuteInitializeOnLoad(type);
        ran.push_back(TakeJournal(fixture));
    }
    if (fixture)
    {
        // The fourth entry has two names because two classes have a method for that moment. Their
        // order follows the stored list, where method 0, Light, stands before method 4, Before.
        EXPECT_EQ((std::vector<std::string>{
                      "Startup.Register", "Startup.Assemblies", "Startup.Splash", "Lantern.Light,Startup.Before", "Startup.After,Startup.AlsoAfter"}),
                  ran);
        ExpectFixtureInitializeOnLoadRows(*initialize);
    }
    else
        EXPECT_EQ(
            (std::vector<std::string>{"SubsystemRegistration", "AfterAssembliesLoaded", "BeforeSplashScreen", "BeforeSceneLoad", "AfterSceneLoad"}),
            ran);

    // The scene: loaded, then integrated: its objects stop being persistent and each root's
    // hierarchy is activated, its awakenings in execution order.
    // A scene's assets before the scene, so that the scene's script objects find them.
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string("sharedassets0.assets")));
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string("level0")));
    // Index i in this list is path ID i + 1, which the checks of the fixture's values use.
    const std::vector<Object*> objects = LoadedObjects("level0");
    ASSERT_FALSE(objects.empty());
    if (fixture)
    {
        // Loading by itself runs no script: the journal has to stay empty until the objects are
        // activated below.
        EXPECT_EQ("", TakeJournal(fixture));
    }
    // Done for all objects before the first one is activated, so no script wakes up while part of
    // its scene still counts as stored data.
    for (Object* object : objects)
        object->SetIsPersistent(false);
    for (Object* object : objects)
        if (object->Is<GameObject>())
        {
            // Only roots are activated, as the call covers the hierarchy below them. An object
            // without any transform has no parent and counts as a root too. Activating a child
            // again by itself would be a second pass over it.
            GameObject& gameObject = static_cast<GameObject&>(*object);
            if (gameObject.QueryTransform() == nullptr || gameObject.QueryTransform()->GetParent() == nullptr)
                gameObject.RefreshActivation();
        }

    if (fixture)
    {
        ExpectFixtureScriptValues(objects, "sharedassets0.assets");
        // The watcher runs first, the disabled sleeper only wakes, the inactive object's script does nothing.
        EXPECT_EQ("Watcher.Awake,Watcher.OnEnable,Gardener.Awake,Gardener.OnEnable,Sleeper.Awake", TakeJournal(fixture));
        // The first frame: both Start calls come before the first Update, and the watcher stays
        // ahead of the gardener in each pass.
        RunFrame();
        EXPECT_EQ("Watcher.Start,Gardener.Start,Watcher.Update,Gardener.Update", TakeJournal(fixture));
        // In the second frame Start must not appear again. The sleeper and the inactive object
        // stay silent in both.
        RunFrame();
        EXPECT_EQ("Watcher.Update,Gardener.Update", TakeJournal(fixture));
        EXPECT_EQ("", TakeSceneCalls());
    }
    else
    {
        // The book's keeper asks to be kept across loads, and for the next scene on its third update.
        EXPECT_EQ("Awake", TakeJournal(fixture));
        // Waking up must have asked for exactly one thing, that the object named Keeper be kept.
        EXPECT_EQ("keep Keeper", TakeSceneCalls());
        // Two frames are run before the journal is read, which gives one Start and two updates.
        // The third frame is looked at alone, because that is where the scene is requested, and
        // the fourth shows that the request is not repeated.
        RunFrame();
        RunFrame();
        EXPECT_EQ("Start,Update,Update", TakeJournal(fixture));
        RunFrame();
        EXPECT_EQ("Update", TakeJournal(fixture));
        EXPECT_EQ("load Second", TakeSceneCalls());
        RunFrame();
        EXPECT_EQ("Update", TakeJournal(fixture));
        EXPECT_EQ("", TakeSceneCalls());
    }
    // The fixture's first scene has one asset of its own and the demo's none, so the preload list
    // is checked with one entry or empty.
    ExpectPreloadListsTheAssets("sharedassets0.assets", fixture ? 1 : 0);

    // The second scene: its root asks to be kept across loads when it awakes.
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string("sharedassets1.assets")));
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string("level1")));
    // Read after the first scene is up and running, without unloading it. The objects get their
    // own list, again indexed by path ID minus one.
    const std::vector<Object*> second = LoadedObjects("level1");
    ASSERT_FALSE(second.empty());
    EXPECT_STREQ(fixture ? "Lantern" : "Cover", second[0]->GetName());
    ExpectPreloadListsTheAssets("sharedassets1.assets", fixture ? 1 : 0);
    for (Object* object : second)
        object->SetIsPersistent(false);
    // The first object is the scene's root, as its name checked above confirms, so the cast and
    // the activation of this one object are enough for the whole scene.
    static_cast<GameObject*>(second[0])->RefreshActivation();
    if (fixture)
    {
        EXPECT_EQ("Lantern.Awake", TakeJournal(fixture));
        EXPECT_EQ("keep Lantern", TakeSceneCalls());
        EXPECT_STREQ("Trim before lighting.", Loaded<TextAsset>("sharedassets1.assets", 2)->GetScriptText().c_str());
    }
    // The fixture's entry was taken above, so nothing may follow it. For the demo content this is
    // the first look, and the second scene's awakening must have written nothing.
    EXPECT_EQ("", TakeJournal(fixture));
    // Each recorded message becomes a failure of its own with its text, so the output shows all of
    // them and not just a count.
    for (const std::string& message : LoggedMessages())
        ADD_FAILURE() << message;

    VirtualFileSystem::SetCurrentDirectory(previousDirectory.c_str());
    if (packed)
    {
        // The files opened from the archive in this test, by the relative names they were loaded
        // under. They are let go before the archive is unmounted, because it is a local object and
        // an open stream would outlive it.
        for (const char* name : {"globalgamemanagers",
                                 "globalgamemanagers.assets",
                                 "level0",
                                 "sharedassets0.assets",
                                 "level1",
                                 "sharedassets1.assets",
                                 "resources.assets"})
            GetPersistentManager()->UnloadStream(core::string(name), true);
        GetVirtualFileSystem()->Unmount(&archive);
    }
    // The log system would otherwise go on calling the listener after the test has judged the
    // messages.
    GetLogSystem().GetListeners().Unregister(RecordLogEntry);
}

// Four runs, two contents in two forms. This process only builds and starts the children, and the
// checks themselves are in BuiltDataProcess.
TEST(DataBuilder, ScriptedContentLoadsAwakensAndRunsInAProcessOfItsOwnLooseAndFromTheArchive)
{
    vfs_test::TempDirectory dir;
    // The second member is handed to the child as the kind of content and also names the output
    // folder, such as "fixturePacked" or "demoLoose".
    const struct
    {
        std::string content;
        const char* kind;
    } sets[] = {{kScriptedFixture, "fixture"}, {VZ_DEMO_CONTENT_FOLDER, "demo"}};
    for (const auto& set : sets)
        for (const bool archive : {false, true})
        {
            SCOPED_TRACE(set.content + (archive ? " packed" : " loose"));
            const std::string output = dir / (std::string(set.kind) + (archive ? "Packed" : "Loose"));
            const BuilderRun build = Build(set.content, output, archive);
            ASSERT_EQ(0, build.exitCode) << build.output;
            ExpectLoadProcessPasses(output, archive, set.kind);
        }
}

namespace
{
// What the app-scene process is given: the data folder built from Content/.
const char kAppDataVariable[] = "VZ_BUILT_APP_DATA";
// The app's scenes are level0 to level4, the same five that the build test lists. A new scene has
// to be counted here, or it is built without being loaded by the check below.
constexpr int kAppSceneCount = 5;
// The editor's place in the build's scene list.
constexpr int kEditorLevel = 4;

// A reference an app scene must hold: the scene's index, the object, the script on it, the field.
struct RequiredReference
{
    // Index of the scene in the build's list, which is also the number in the name of its level
    // file.
    int level;
    const char* object;
    // The bare class name, without a namespace, since ScriptOn compares it with the class's own
    // name.
    const char* script;
    const char* field;
};
// Gathered per scene by the test, which goes through the table once for each level. Scenes 1 and 2
// have no rows: they are still loaded and checked for scripts and cameras, but no particular
// reference is demanded of them.
const RequiredReference kRequiredReferences[] = {
    {0, "App", "PageSnapshotCapture", "anchorTransform"},
    {0, "App", "PageSnapshotCapture", "exportDoneObject"},
    {3, "Shelf", "BookShelf", "content"},
    {3, "Shelf", "BookShelf", "savedItemTemplate"},
    {3, "Shelf", "BookShelf", "coverImage"},
    {3, "Shelf", "BookShelf", "firstButton"},
    {3, "Shelf", "BookShelf", "secondButton"},
    {3, "Shelf", "BookShelf", "shownObject"},
    {3, "Shelf", "BookShelf", "tweenTarget"},
    {3, "NewBook", "NewBookButton", "button"},
    {3, "SavedBook", "SavedBookShelfItem", "button"},
    {3, "SavedBook", "SavedBookShelfItem", "coverImage"},
    {3, "CharacterSwitcher", "AnimatedCharacterSwitcher", "characterImage"},
    {3, "CharacterSwitcher", "AnimatedCharacterSwitcher", "characterObject"},
    {3, "CharacterSwitcher", "AnimatedCharacterSwitcher", "bubbleImage"},
    {3, "CharacterSwitcher", "AnimatedCharacterSwitcher", "caption"},
    {3, "CharacterSwitcher", "AnimatedCharacterSwitcher", "anchor"},
    {3, "Video", "VideoClipPlayer", "videoPanel"},
    {3, "Video", "VideoClipPlayer", "screen"},
    {3, "Video", "VideoClipPlayer", "backdrop"},
    {4, "PageEditor", "PageEditorScreen", "busyOverlay"},
    {4, "PageEditor", "PageEditorScreen", "loadingOverlay"},
    {4, "PageEditor", "PageEditorScreen", "saveOverlay"},
    {4, "PageEditor", "PageEditorScreen", "progressSlider"},
    {4, "PageEditor", "PageEditorScreen", "pageLimitNotice"},
    {4, "PageEditor", "PageEditorScreen", "snapshotImage"},
    {4, "PageEditor", "PageEditorScreen", "captureImage"},
    {4, "PageEditor", "PageEditorScreen", "paletteParent"},
    {4, "PageCanvas", "PageThumbnailList", "mainView"},
    {4, "PageCanvas", "PageThumbnailList", "interactionInput"},
    {4, "PageCanvas", "PagePreviewManager", "pageLabel"},
    {4, "PageStore", "PageImageStore", "pageArea"},
    {4, "BookController", "BookController", "playbackView"},
    {4, "BookController", "BookController", "movingObjectA"},
    {4, "BookController", "BookController", "targetA"},
    {4, "BookController", "BookController", "movingObjectB"},
    {4, "BookController", "BookController", "targetB"},
    {4, "BookController", "BookController", "safeAreaRoot"},
    {4, "CameraZoom", "CameraZoomController", "zoomCamera"},
    {4, "CameraZoom", "SceneCameraMover", "zoomCamera"},
    {4, "PageDrag", "DraggableItem", "carried"},
    {4, "GoToPage", "GoToPagePanel", "panel"},
};

// The script of that class on the named object among the objects, or null.
MonoBehaviour* ScriptOn(const std::vector<Object*>& objects, const char* object, const char* script)
{
    // The first match wins, so a scene with two such objects of one name would have only the first
    // examined. The cast skips the objects that are no script objects.
    for (Object* candidate : objects)
        if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(candidate))
        {
            // A class can be missing when the script was not found, and a script asset has no game
            // object, so both are tested before their names are read.
            ScriptingClassPtr klass = behaviour->GetScriptReference().GetScriptClass();
            if (klass != nullptr && behaviour->GetGameObject() != nullptr && std::strcmp(behaviour->GetGameObject()->GetName(), object) == 0 &&
                std::strcmp(ScriptingClassGetName(klass), script) == 0)
                return behaviour;
        }
    return nullptr;
}

// The script object a script object's reference field holds, or null.
ScriptingObjectPtr FieldValue(ScriptingObjectPtr object, const char* field)
{
    // A null object gives null, so calls can be nested to follow a chain of fields, as in the font
    // check below: a missing first link makes the whole answer null.
    ScriptingFieldPtr found = object != nullptr ? FieldInHierarchy(ScriptingObjectGetClass(object), field) : nullptr;
    return found != nullptr ? *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(found)) : nullptr;
}

// A click of the editor's largest brush size runs the persistent listener the scene gives its
// button: the palette controller's width choice with the button's own size as its argument, on the
// drawing board (the one object of the scene woken for it), whose width turns from the smallest
// size to the largest; the choice logs its message (and, no palette item being chosen before the
// board starts, the board's reminder), nothing else.
void ExpectTheLargeBrushSizesClickChoosesIt(const std::vector<Object*>& objects)
{
    // The button and its size are two scripts on the same game object, so the same name is asked
    // for twice with different classes.
    MonoBehaviour* button = ScriptOn(objects, "SizeLarge", "Button");
    MonoBehaviour* large = ScriptOn(objects, "SizeLarge", "BrushSizeItem");
    MonoBehaviour* small = ScriptOn(objects, "SizeSmall", "BrushSizeItem");
    MonoBehaviour* board = ScriptOn(objects, "Board", "DrawingBoard");
    ASSERT_TRUE(button != nullptr && large != nullptr && small != nullptr && board != nullptr);
    // As in the scene load above, the objects stop counting as stored data before anything is
    // activated. Only the board's object is then woken; the button is used without being active.
    for (Object* object : objects)
        object->SetIsPersistent(false);
    board->GetGameObject()->RefreshActivation();
    // Fixes the starting point: had the board begun with the large size, the comparison after the
    // click would prove nothing.
    ASSERT_EQ(small, ReferencedObject(*board, "widthItem"));
    ScriptingObjectPtr click = FieldValue(button->GetInstance(), "m_OnClick");
    ASSERT_NE(nullptr, click);
    // The number of messages before the click, so that those caused by it can be cut off from the
    // ones recorded while the scenes were loading.
    const size_t logged = LoggedMessages().size();
    // The method is searched for through the base classes too, since the event's own class need
    // not declare it.
    ScriptingInvocation invoke(click, ScriptingClassFindMethodInHierarchy(ScriptingObjectGetClass(click), "Invoke", 0));
    ScriptingExceptionPtr exception = nullptr;
    invoke.Invoke(&exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(large, ReferencedObject(*board, "widthItem"));
    // Copies what was logged since the click, and the next line removes it from the shared list.
    // The test that called this treats everything left in that list as a failure.
    std::vector<std::string> messages(LoggedMessages().begin() + std::ptrdiff_t(logged), LoggedMessages().end());
    LoggedMessages().resize(logged);
    ASSERT_EQ(2u, messages.size());
    // rfind with position 0 can match only at the start of the text, so this asks whether the
    // message begins with these words. What follows them may differ.
    EXPECT_EQ(0u, messages[0].rfind("A brush size was chosen.", 0)) << messages[0];
    EXPECT_EQ(0u, messages[1].rfind("No palette item is selected", 0)) << messages[1];
}
} // namespace

// In a process of its own: every scene of the app's built content loads headless; each script
// component finds its class, each scene has one main camera and it is orthographic (the drawing
// board converts the pointer through it), the required references are set, and the fixed step
// is 0.02 s; a button's click in the editor runs the listener the scene gives it. Loading logs
// nothing.
TEST(BuiltAppDataProcess, EveryAppSceneLoadsWithItsScriptsCameraAndReferences)
{
    // The variable is set by the app-scene test when it starts the child. Without it the test
    // skips itself.
    const char* folderVariable = getenv(kAppDataVariable);
    if (folderVariable == nullptr)
        GTEST_SKIP() << "run in a process of its own by the app-scene test";
    const std::string folder = folderVariable;
    GetLogSystem().GetListeners().Register(RecordLogEntry);
    const std::string managed = folder + "/Managed";
    const char* arguments[] = {""};
    ASSERT_TRUE(InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, arguments));
    ExecutionOrderManager::Create();
    const core::string previousDirectory = VirtualFileSystem::SetCurrentDirectory(folder.c_str());
    // After this the managers of the built data are in place, and the lines below can ask them for
    // the time step and the default material.
    ASSERT_EQ("", std::string(LoadGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", -1).c_str()));
    EXPECT_EQ(0.02f, GetTimeManager().GetFixedDeltaTime());
    // The default material of sprite renderers added at run time, with a shader (the player's
    // sprite check draws with it).
    const Material* spriteMaterial = PPtr<Material>(GetGraphicsSettings().GetDefaultSpriteMaterial(0)).Get();
    // Asserted because the shader is read from it in the next line.
    ASSERT_NE(nullptr, spriteMaterial);
    EXPECT_NE(kInstanceIDNone, spriteMaterial->GetShaderInstanceID());
    // The built-in resources, which the scenes' texts name their font in, where the player finds them.
    GetPersistentManager()->SetPathRemap(serialized_file::kDefaultResourcesPath, core::string((folder + "/vuzad default resources").c_str()));
    // Nothing is unloaded between the scenes, so later ones load beside the earlier ones, each
    // from files numbered with its level.
    for (int level = 0; level < kAppSceneCount; ++level)
    {
        const std::string scene = "level" + std::to_string(level);
        SCOPED_TRACE(scene);
        // The scene's own assets come first, so that the references of its objects find them.
        ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(("sharedassets" + std::to_string(level) + ".assets").c_str())));
        ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(scene.c_str())));
        const std::vector<Object*> objects = LoadedObjects(scene);
        // Counted per scene, as the variable starts again at 0 with each level.
        int mainCameras = 0;
        for (Object* object : objects)
        {
            // An object can match more than one of the casts in this loop only if its class does,
            // so script objects, sprite renderers and cameras are handled one after another
            // without an else.
            if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(object))
            {
                ScriptingClassPtr klass = behaviour->GetScriptReference().GetScriptClass();
                // Recorded without ending the test, so that one run names each component whose
                // class is missing. The code after it tests the class again for that reason.
                EXPECT_NE(nullptr, klass) << behaviour->GetName();
                // Every text has a font to draw with: one without draws nothing.
                if (klass != nullptr && std::strcmp(ScriptingClassGetName(klass), "Text") == 0)
                {
                    // Follows two fields, from the text to its font data and from there to the
                    // font. Either one being empty gives null.
                    EXPECT_NE(nullptr, FieldValue(FieldValue(behaviour->GetInstance(), "m_FontData"), "m_Font"))
                        << behaviour->GetGameObject()->GetName();
                }
            }
            // Sprite renderers draw: each has a material with a shader.
            if (SpriteRenderer* sprite = dynamic_cast<SpriteRenderer*>(object))
            {
                const Material* material = PPtr<Material>(sprite->GetMaterial(0)).Get();
                ASSERT_NE(nullptr, material) << sprite->GetName();
                EXPECT_NE(kInstanceIDNone, material->GetShaderInstanceID()) << sprite->GetName();
            }
            Camera* camera = dynamic_cast<Camera*>(object);
            // A camera counts when its game object has the main camera tag; other cameras in the
            // scene are allowed and may be of either projection.
            if (camera != nullptr && camera->GetGameObject() != nullptr && camera->GetGameObject()->GetTag() == kMainCameraTag)
            {
                ++mainCameras;
                EXPECT_TRUE(camera->GetOrthographic());
            }
        }
        EXPECT_EQ(1, mainCameras);
        // Run once, on the editor scene. The click's own messages are taken out of the log there,
        // so the final check does not see them.
        if (level == kEditorLevel)
            ExpectTheLargeBrushSizesClickChoosesIt(objects);
        for (const RequiredReference& required : kRequiredReferences)
            if (required.level == level)
            {
                MonoBehaviour* behaviour = ScriptOn(objects, required.object, required.script);
                // The object and its script must exist, or the field cannot be read. A field that
                // holds nothing is only recorded, and the loop goes on to the other rows.
                ASSERT_NE(nullptr, behaviour) << required.object << " " << required.script;
                EXPECT_NE(nullptr, ReferencedObject(*behaviour, required.field)) << required.object << "." << required.field;
            }
    }
    // Covers all five scenes together, since nothing clears the messages in between.
    for (const std::string& message : LoggedMessages())
        ADD_FAILURE() << message;
    VirtualFileSystem::SetCurrentDirectory(previousDirectory.c_str());
    GetLogSystem().GetListeners().Unregister(RecordLogEntry);
}

// Builds the repository's content once and leaves the checks to a child process, which gets the
// data folder in an environment variable.
TEST(DataBuilder, TheAppsScenesLoadHeadlessWithEveryRequiredReferenceSet)
{
    vfs_test::TempDirectory dir;
    const std::string output = dir / "Data";
    const BuilderRun build = Build(VZ_CONTENT_FOLDER, output);
    ASSERT_EQ(0, build.exitCode) << build.output;
    // The same kind of command line as for the scripted contents, with the filter set to the app
    // data test. The three checks after it again make sure that the test ran and was not skipped.
    const BuilderRun load =
        RunTestProcess(std::string(kAppDataVariable) + "='" + output + "' '" + ThisProgram() + "' --gtest_filter=BuiltAppDataProcess.* 2>&1");
    EXPECT_EQ(0, load.exitCode) << load.output;
    EXPECT_NE(std::string::npos, load.output.find("[  PASSED  ] 1 test.")) << load.output;
    EXPECT_EQ(std::string::npos, load.output.find("SKIPPED")) << load.output;
}

// Faults in script objects, referenced objects and the scripting manager. Each has to be named
// with the object and the path of the field, down to an element such as "m_Steps[0].m_Deep", and
// leave no output.
TEST(DataBuilder, ScriptErrorsNameTheFileTheObjectAndTheField)
{
    // The fixture's assembly is listed behind the two engine ones, so its classes are known and
    // those of other assemblies are not.
    const std::string settings =
        R"({"objects": [{"class": "MonoManager", "fields": {"m_AssemblyNames": ["VuzadEngine.dll", "VuzadEngine.CoreModule.dll", "DataBuilderFixture.dll"], "m_AssemblyTypes": [2, 2, 2]}}, {"class": "BuildSettings", "fields": {"scenes": ["Bad.json"]}}]})";
    // Lists an assembly with marked methods that cannot be run. It names no scene, as the failure
    // has to come from the settings alone.
    const std::string kFaults =
        R"({"objects": [{"class": "MonoManager", "fields": {"m_AssemblyNames": ["VuzadEngine.dll", "VuzadEngine.CoreModule.dll", "DataBuilderFaults.dll"]}}]})";
    // The holder's component is the object "S", which each script row then defines, so the link
    // between the two is right and only the script part is at fault.
    const std::string holder = R"({"id": "G", "class": "GameObject", "fields": {"m_Name": "G", "m_Component": [{"component": "S"}]}})";
    // Called with an empty text the list ends in a comma, which is no valid JSON. The rows that do
    // so have settings that list no scene, so their message has to come from the settings.
    auto scene = [&](const std::string& script) { return "{\"objects\": [" + holder + ", " + script + "]}"; };
    struct Case
    {
        std::string settings;
        std::string scene;
        const char* message;
    };
    // The five rows with the faulty assembly are the same build, each looking for another message.
    // Together they show that the builder reports all the marked methods and does not stop at the
    // first. The manager named twice in the types row gives the two numbers it compares, 2 types
    // for 1 assembly.
    const Case cases[] = {
        {settings,
         scene(R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Gnome"})"),
         "Bad.json: object 'S' of class MonoBehaviour, field 'script': no script class of the listed assemblies has this name"},
        // A script class of an assembly the scripting manager does not list.
        {settings,
         scene(R"({"id": "S", "class": "MonoBehaviour", "script": "ScriptingTests.LifeScript"})"),
         "Bad.json: object 'S' of class MonoBehaviour, field 'script': no script class of the listed assemblies has this name"},
        {settings,
         scene(R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Tool"})"),
         "object 'S' of class MonoBehaviour, field 'script': no script class of the listed assemblies has this name"},
        {settings,
         scene(R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Gardener", "fields": {"m_Rake": 1}})"),
         "Bad.json: object 'S' of class MonoBehaviour, field 'm_Rake': is not a field of"},
        {settings,
         scene(R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Gardener", "fields": {"m_Leaf": {"m_Colour": 1}}})"),
         "object 'S' of class MonoBehaviour, field 'm_Leaf.m_Colour': is not a field of"},
        {settings,
         scene(R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Gardener", "fields": {"m_Watcher": "G"}})"),
         "object 'S' of class MonoBehaviour, field 'm_Watcher': 'G' is no script object of class Watcher"},
        {settings,
         scene(R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Gardener", "fields": {"m_Watcher": "S"}})"),
         "object 'S' of class MonoBehaviour, field 'm_Watcher': 'S' is no script object of class Watcher"},
        {settings,
         scene(
             R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Planner", "fields": {"m_First": {"class": "BuilderFixture.Weed"}}})"),
         "object 'S' of class MonoBehaviour, field 'm_First': BuilderFixture.Weed is no class a SerializeReference field can hold"},
        {settings,
         scene(
             R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Planner", "fields": {"m_First": {"class": "BuilderFixture.Pebble"}}})"),
         "object 'S' of class MonoBehaviour, field 'm_First': BuilderFixture.Pebble is no IPlanStep, which the field holds"},
        {settings,
         scene(
             R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Planner", "fields": {"m_First": {"class": "ScriptingTests.RegistryNode"}}})"),
         "object 'S' of class MonoBehaviour, field 'm_First': no class of the listed assemblies is named ScriptingTests.RegistryNode"},
        {settings,
         scene(R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Planner", "fields": {"m_Again": "dig"}})"),
         "object 'S' of class MonoBehaviour, field 'm_Again': no referenced object authored before has the id 'dig'"},
        {settings,
         scene(
             R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Planner", "fields": {"m_Steps": [{"class": "BuilderFixture.Dig", "fields": {"m_Deep": 1}}]}})"),
         "object 'S' of class MonoBehaviour, field 'm_Steps[0].m_Deep': is not a field of Dig"},
        {settings,
         scene(
             R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Planner", "fields": {"m_Steps": [{"class": "BuilderFixture.Dig", "fields": {"m_Then": {"class": "BuilderFixture.Pebble"}}}]}})"),
         "object 'S' of class MonoBehaviour, field 'm_Steps[0].m_Then': BuilderFixture.Pebble is no IPlanStep"},
        {settings,
         scene(
             R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Planner", "fields": {"m_First": {"class": "BuilderFixture.Dig", "colour": 1}}})"),
         "object 'S' of class MonoBehaviour, field 'm_First.colour': is not a part of a referenced object"},
        {settings,
         scene(R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Planner", "fields": {"m_Plot": {"m_Step": null}}})"),
         "object 'S' of class MonoBehaviour, field 'm_Plot.m_Step': a SerializeReference field is authored only as a field of its own object"},
        {settings,
         scene(R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Planner", "fields": {"m_Later": [null]}})"),
         "object 'S' of class MonoBehaviour, field 'm_Later': holds a list of referenced objects, which is not authored"},
        {settings,
         scene(R"({"id": "S", "class": "MonoBehaviour"})"),
         "object 'S' of class MonoBehaviour, field 'script': a MonoBehaviour names the script class it runs"},
        {settings,
         scene(R"({"id": "S", "class": "Transform", "script": "BuilderFixture.Gardener"})"),
         "object 'S' of class Transform, field 'script': only a MonoBehaviour runs a script"},
        // A second scripting manager, in a scene, once the settings' one has started the managed runtime.
        {settings,
         R"({"objects": [{"id": "M", "class": "MonoManager", "fields": {"m_AssemblyNames": ["VuzadEngine.dll"]}}]})",
         "Bad.json: object 'M' of class MonoManager, field 'class': a project-wide manager belongs in the settings only"},
        {R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": ["Bad.json"]}}]})",
         scene(R"({"id": "S", "class": "MonoBehaviour", "script": "BuilderFixture.Gardener"})"),
         "object 'S' of class MonoBehaviour, field 'script': no script class is known: the settings list no MonoManager"},
        {R"({"objects": [{"class": "MonoManager", "fields": {"m_AssemblyNames": ["VuzadEngine.dll", "Missing.dll"], "m_AssemblyTypes": [2, 2]}}]})",
         scene(""),
         "Settings.json: object 0 of \"objects\" of class MonoManager, field 'm_AssemblyNames[1]': the assembly cannot be opened from"},
        {R"({"objects": [{"class": "MonoManager", "fields": {"m_AssemblyNames": ["VuzadEngine.dll"], "m_AssemblyTypes": [2, 2]}}]})",
         scene(""),
         "Settings.json: object 0 of \"objects\" of class MonoManager, field 'm_AssemblyTypes': has 2 types for 1 assemblies"},
        {R"({"objects": [{"class": "MonoManager", "fields": {"m_Scripts": []}}]})",
         scene(""),
         "Settings.json: object 0 of \"objects\" of class MonoManager, field 'm_Scripts': the script list is the builder's"},
        {R"({"objects": [{"class": "RuntimeInitializeOnLoadManager"}]})",
         scene(""),
         "Settings.json: object 0 of \"objects\" of class RuntimeInitializeOnLoadManager, field 'class': this manager is the builder's"},
        // Every marked method the player cannot run is named, in one build.
        {kFaults,
         scene(""),
         "Settings.json: object 0 of \"objects\" of class MonoManager, field 'm_AssemblyNames[2]': the initialize-on-load method "
         "BuilderFaults.Marked.OnInstance is no static method"},
        {kFaults,
         scene(""),
         "Settings.json: object 0 of \"objects\" of class MonoManager, field 'm_AssemblyNames[2]': the initialize-on-load method "
         "BuilderFaults.Marked.WithParameter takes parameters"},
        {kFaults,
         scene(""),
         "Settings.json: object 0 of \"objects\" of class MonoManager, field 'm_AssemblyNames[2]': the initialize-on-load method "
         "BuilderFaults.Marked.Unknown has an unknown load type"},
        {kFaults,
         scene(""),
         "Settings.json: object 0 of \"objects\" of class MonoManager, field 'm_AssemblyNames[2]': the initialize-on-load method "
         "BuilderFaults.Marked/Inner.Nested belongs to a nested or generic class"},
        {kFaults,
         scene(""),
         "Settings.json: object 0 of \"objects\" of class MonoManager, field 'm_AssemblyNames[2]': the initialize-on-load method "
         "BuilderFaults.Generic`1.InGeneric belongs to a nested or generic class"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        vfs_test::TempDirectory dir;
        mkdir((dir / "Content").c_str(), 0755);
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Settings.json", c.settings));
        ASSERT_TRUE(vfs_test::WriteWholeFile(dir / "Content/Bad.json", c.scene));
        const BuilderRun run = Build(dir / "Content", dir / "Data");
        EXPECT_EQ(1, run.exitCode);
        EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
        // The data folder is not made beforehand, so it has to be empty or absent: after an error
        // nothing may have been written.
        EXPECT_TRUE(ReadFolder(dir / "Data").empty());
    }
}

// Every shader of the repository's content loads on the OpenGL ES 3 device over Mesa's software
// rasteriser, as the running platform's block, and every variant of every pass compiles and links,
// its stored vertex channels those its program binds.
TEST(DataBuilder, EveryContentShaderLoadsAndItsVariantsCompileAndLinkOnOpenGLES)
{
    // The device needs a current OpenGL ES context, and the hooks installed next connect the
    // device to it. Both have to be there before the device is created.
    ASSERT_NE(nullptr, GetTestGLContext());
    TestContextHooks::Install();
    RegisterGLESDeviceFactories();
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(GfxDeviceCreateGLES(kGfxRendererOpenGLES3x));
    ASSERT_NE(nullptr, device);
    // Shaders loaded from here on belong to this device, so it is set before the build's shaders
    // are loaded below.
    SetRealGfxDevice(device);
    vfs_test::TempDirectory dir;
    const std::string output = dir / "Data";
    const BuilderRun build = Build(VZ_CONTENT_FOLDER, output);
    ASSERT_EQ(0, build.exitCode) << build.output;

    // Loading awakens each shader, which builds its runtime form from the stored one.
    TestConsoleCapture console;
    // Collects the shaders of both files: first the four at fixed rows of the default resources,
    // then those of the extra file.
    std::vector<Shader*> shaders;
    for (int64_t row : {17, 68, 69, 10101})
        shaders.push_back(Loaded<Shader>(output + "/vuzad default resources", row));
    // The extra file has no fixed rows for its shaders; they are numbered from 1, and the first ID
    // without one ends the loop.
    for (int64_t pathID = 1; Shader* shader = Loaded<Shader>(output + "/Resources/vuzad_builtin_extra", pathID); ++pathID)
        shaders.push_back(shader);
    // Four from the default resources and 27 from the extra file. A shader added to the content
    // has to raise this number.
    EXPECT_EQ(31u, shaders.size());
    const ScriptMapper* mapper = Loaded<ScriptMapper>(output + "/globalgamemanagers", kScriptMapperSlot + 1);
    ASSERT_NE(nullptr, mapper);
    // The names the script mapper gives to its shaders. The loop below asks for each loaded shader
    // in it, since lookups by name go through that manager.
    std::set<std::string> listed;
    for (const auto& entry : mapper->GetShaders().m_ObjectToName)
        listed.insert(entry.second.c_str());

    std::map<std::string, size_t> variantCounts;
    for (Shader* shader : shaders)
    {
        ASSERT_NE(nullptr, shader);
        const std::string name = shader->GetMessageName();
        SCOPED_TRACE(name);
        EXPECT_EQ(1u, listed.count(name));
        EXPECT_TRUE(shader->IsBaked());
        EXPECT_TRUE(shader->IsSupported());
        // Once the runtime form is built, the parsed form and the blob of programs are no longer
        // held, so both must be gone while the shader still reports support.
        EXPECT_EQ(nullptr, shader->GetParsedForm());
        EXPECT_TRUE(shader->GetProgramBlob().empty());
        const ShaderImpl* impl = shader->GetShaderImpl();
        ASSERT_NE(nullptr, impl);
        // Goes down through subshaders, passes and the two stages, vertex as 1 and fragment as 2,
        // to the single compiled programs.
        for (SubShader* subShader : impl->subShaders)
            for (ShaderPass* pass : subShader->GetPasses())
                for (int32_t stage = 1; stage <= 2; ++stage)
                {
                    ShaderProgram* program = pass->GetProgram(stage);
                    ASSERT_NE(nullptr, program);
                    for (ShaderSubProgram* subProgram : program->GetSubPrograms())
                    {
                        // Compiles and links now instead of at the first draw, so that an error in
                        // any variant is found here without drawing with it.
                        subProgram->CreateGpuProgramNow();
                        EXPECT_TRUE(subProgram->IsGpuProgramValid());
                        // A pass's draws feed the vertex channels its data says it reads: those
                        // the linked program binds.
                        if (stage == 1 && subProgram->GetGpuProgram() != nullptr)
                        {
                            EXPECT_EQ(int32_t(subProgram->GetGpuProgram()->m_VertexChannelMask), subProgram->m_UsedVertexChannels);
                        }
                        // Counts programs per shader, the vertex and the fragment one separately.
                        // One variant in one pass therefore counts 2.
                        ++variantCounts[name];
                    }
                }
    }
    // A compiler or loader message would have been captured, so an empty text means that nothing
    // was reported for any of the shaders.
    EXPECT_EQ("", console.GetText());
    // Two variants with two stages each, which are the two states of its keyword pair in one pass,
    // counted as four programs.
    EXPECT_EQ(4u, variantCounts["UI/Default"]);
    EXPECT_EQ(2u, variantCounts["Hidden/InternalErrorShader"]);
    // Three passes with a variant of their own each: one vertex and one fragment program apiece.
    EXPECT_EQ(6u, variantCounts["Hidden/Internal-MotionVectors"]);
    // The video decode shader's seven named passes, each with its own variant.
    EXPECT_EQ(14u, variantCounts["Hidden/VideoDecode"]);
    EXPECT_EQ(2u, variantCounts["Hidden/VideoComposite"]);
    // Unset before it is destroyed, and the hooks go last because the device still uses the
    // context while it is shut down.
    SetRealGfxDevice(nullptr);
    device->Destroy();
    TestContextHooks::Remove();
}

// The content's built-in meshes load back from the built data as their descriptions make them.
TEST(DataBuilder, TheBuiltinMeshesRoundTripThroughTheBuiltData)
{
    vfs_test::TempDirectory dir;
    const std::string output = dir / "Data";
    const BuilderRun build = Build(VZ_CONTENT_FOLDER, output);
    ASSERT_EQ(0, build.exitCode) << build.output;
    // The descriptions are read straight from the content by the builder's library. They say what
    // the stored meshes must look like, without going through the built file.
    std::vector<BuiltinMeshContent> contents;
    ASSERT_TRUE(LoadBuiltinMeshContents(VZ_CONTENT_FOLDER, contents));
    // Pins the number of meshes, because the loop below would pass without a single check if the
    // list came back empty.
    EXPECT_EQ(13u, contents.size());
    const std::string builtin = output + "/vuzad default resources";
    for (const BuiltinMeshContent& content : contents)
    {
        SCOPED_TRACE(content.name.c_str());
        // The description carries the identifier of the built-in row, and that is the path ID the
        // mesh is stored under.
        Mesh* loaded = Loaded<Mesh>(builtin, content.builtinIdentifier);
        ASSERT_NE(nullptr, loaded);
        // A second mesh made in this process from the same description. Comparing with it tests
        // the writing and the loading, not the shape the description stands for.
        Mesh* made = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        BuildBuiltinMesh(*made, content);
        EXPECT_STREQ(made->GetName(), loaded->GetName());
        // The counts are asserted equal before the positions are compared, since the byte
        // comparison further down takes its length from the made mesh.
        ASSERT_EQ(made->GetVertexCount(), loaded->GetVertexCount());
        EXPECT_LT(0u, loaded->GetVertexCount());
        EXPECT_EQ(made->GetChannelMask(), loaded->GetChannelMask());
        std::vector<uint32_t> madeTriangles, loadedTriangles;
        made->GetTriangles(madeTriangles);
        loaded->GetTriangles(loadedTriangles);
        EXPECT_EQ(madeTriangles, loadedTriangles);
        // Whole triangles only: three indices each, so the list's length divides by 3.
        EXPECT_EQ(0u, loadedTriangles.size() % 3);
        std::vector<Vector3f> madePositions(made->GetVertexCount()), loadedPositions(loaded->GetVertexCount());
        made->GetVertices(madePositions.data());
        loaded->GetVertices(loadedPositions.data());
        // Compared as bytes, without tolerance: storing and loading must not change a single bit
        // of a position.
        EXPECT_EQ(0, std::memcmp(madePositions.data(), loadedPositions.data(), madePositions.size() * sizeof(Vector3f)));
        EXPECT_EQ(made->GetBounds(), loaded->GetBounds());
        EXPECT_TRUE(loaded->ValidateVertexCount(loaded->GetVertexCount()));
        DestroySingleObject(made);
    }
    GetPersistentManager()->UnloadStream(core::string(builtin.c_str()), true);
    ForceCloseFile(core::string(builtin.c_str()));
}

namespace
{
// A full-target quad of the content's UI shader on the OpenGL ES 3 device, drawn through the
// material's pass: position (the object's space is clip space), white vertex colour and texture
// coordinates.
class UIShaderDrawTest : public testing::Test
{
protected:
    // One vertex as the buffer holds it: position at byte 0, colour at 12 and texture coordinates
    // at 28, in all 36 bytes. The vertex layout in SetUp names the same offsets, so both have to
    // be changed together.
    struct Vertex
    {
        float x, y, z;
        float r, g, b, a;
        float u, v;
    };
    // The target is a square of this many pixels a side, the size of the back buffer of the test
    // context.
    static constexpr int32_t kSize = TestContextHooks::kBackBufferSize;

    void SetUp() override
    {
        ASSERT_NE(nullptr, GetTestGLContext());
        // Context, hooks, factories, device: each step needs the one before. A failing ASSERT
        // leaves SetUp at that point, and googletest then skips the test's body but still calls
        // TearDown.
        TestContextHooks::Install();
        RegisterGLESDeviceFactories();
        m_Device = static_cast<GfxDeviceGLES*>(GfxDeviceCreateGLES(kGfxRendererOpenGLES3x));
        ASSERT_NE(nullptr, m_Device);
        SetRealGfxDevice(m_Device);
        // Set in addition to the real device above. The tests draw both through the member and
        // through engine code that asks for the current device.
        SetGfxDevice(m_Device);
        // Built anew for each test from the folder in m_Content. A derived fixture that wants
        // other content has to change that member before it calls this function.
        const BuilderRun build = Build(m_Content, m_Dir / "Data");
        ASSERT_EQ(0, build.exitCode) << build.output;
        m_Shader = ContentShader("UI/Default");
        ASSERT_NE(nullptr, m_Shader);
        // The pass context is created once in the process and TearDown leaves it in place, so
        // later tests find it already there.
        if (!HasGlobalPassContext())
            CreateGlobalPassContext();
        // The canvas sets the UI depth test; always here.
        GetGlobalPassContext().properties.SetFloat(FastPropertyName("vuzad_GUIZTestMode").index, 0, 8.0f);
        // Materials without a texture fall back to built-in ones such as "white", which have to
        // exist before the first draw.
        BuiltinTextures::Create();
        m_Material = Material::CreateMaterial(m_Shader, 0);

        VertexChannelsInfo layout;
        // The three channels used are position, colour and the first texture coordinates. Their
        // offsets 0, 12 and 28 and their sizes of 3, 4 and 2 floats follow the Vertex struct.
        layout.channels[0] = {0, 0, 0, 3};
        layout.channels[3] = {0, 12, 0, 4};
        layout.channels[4] = {0, 28, 0, 2};
        m_Declaration = m_Device->GetVertexDeclaration(layout);
        m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
        // With three identity matrices a position passes through unchanged, so the quad's corners
        // at -1 and 1 are the corners of the target.
        m_Device->SetViewMatrix(kMatrix4x4Identity);
        m_Device->SetProjectionMatrix(kMatrix4x4Identity);
        m_Device->SetWorldMatrix(kMatrix4x4Identity);
    }
    void TearDown() override
    {
        // The null tests matter after a SetUp that stopped early, when some of the members were
        // not set yet.
        if (m_Buffer != nullptr)
            m_Device->DeleteBuffer(m_Buffer);
        if (m_Material != nullptr)
            DestroySingleObject(m_Material);
        // Textures and the material are let go while the device still exists, and the device is
        // destroyed after it is no longer set as the current one.
        BuiltinTextures::Release();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        if (m_Device != nullptr)
            m_Device->Destroy();
        TestContextHooks::Remove();
    }
    // Clears to black, applies the material's pass and draws the quad; the pixels read back.
    std::vector<uint8_t> Draw() { return Draw(*m_Material); }
    std::vector<uint8_t> Draw(Material& material, int32_t pass = 0)
    {
        // Cleared at each call, so the image shows this draw alone even when a test draws several
        // times.
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        EXPECT_NE(-1, material.SetPass(pass, GetGlobalPassContext(), -1, 0));
        // Two triangles that share the diagonal from the lower left to the upper right. Texture
        // coordinates run from (0, 0) at the lower left to (1, 1) at the upper right, so the first
        // texel row comes out at the bottom.
        const Vertex quad[6] = {{-1, -1, 0, 1, 1, 1, 1, 0, 0},
                                {1, -1, 0, 1, 1, 1, 1, 1, 0},
                                {1, 1, 0, 1, 1, 1, 1, 1, 1},
                                {-1, -1, 0, 1, 1, 1, 1, 0, 0},
                                {1, 1, 0, 1, 1, 1, 1, 1, 1},
                                {-1, 1, 0, 1, 1, 1, 1, 0, 1}};
        // The corners are the same at each call, so the buffer is filled once and reused by later
        // draws of the test. TearDown deletes it.
        if (m_Buffer == nullptr)
        {
            GfxBufferDesc desc;
            desc.size = sizeof(quad);
            desc.stride = sizeof(Vertex);
            desc.usage = kGfxBufferTargetVertex;
            m_Buffer = m_Device->CreateBuffer(desc);
            m_Device->InitializeBuffer(m_Buffer, quad, 0);
        }
        const uint32_t stride = sizeof(Vertex);
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 6;
        m_Device->DrawBuffersStereoAware(nullptr, 0, &m_Buffer, &stride, 1, &range, 1, m_Declaration);
        // Filled with a value that the tests do not expect as a colour, so a read that wrote
        // nothing cannot pass for a black image.
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, pixels.data(), kFormatRGBA8_UNorm));
        return pixels;
    }
    // The built content's extra shader of that name, or null.
    Shader* ContentShader(const char* name) const
    {
        // The extra file's shaders have no fixed numbers, so they are loaded one by one until the
        // name fits. On the way each earlier shader is loaded too, which matters to the fixture
        // with the unsupported shader.
        for (int64_t pathID = 1; Shader* shader = Loaded<Shader>(m_Dir / "Data/Resources/vuzad_builtin_extra", pathID); ++pathID)
            if (std::string(shader->GetMessageName()) == name)
                return shader;
        return nullptr;
    }
    static std::vector<uint8_t> Pixel(const std::vector<uint8_t>& image, int32_t x, int32_t y)
    {
        // Rows are counted from the bottom, as the device reads them back. In a target 16 pixels
        // wide, pixel (12, 3) starts at byte (3 * 16 + 12) * 4 = 240.
        const uint8_t* pixel = image.data() + (size_t(y) * kSize + x) * 4;
        return std::vector<uint8_t>(pixel, pixel + 4);
    }

    // Builds from a copy of the content with the shaders of the builder's fixture of that name added.
    void UseContentWithFixtureShaders(const char* fixture)
    {
        // Has to run before UIShaderDrawTest::SetUp, because that is where the content is built.
        // The copy keeps the repository's own content unchanged.
        m_Content = m_Dir / "Content";
        // The star stands outside the single quotes, so the shell expands it to the fixture's
        // shader files. They are copied beside the content's own shaders, and the second copy runs
        // only if the first succeeded.
        const BuilderRun copy = RunTestProcess("cp -r '" VZ_CONTENT_FOLDER "' '" + m_Content + "' && cp '" VZ_DATA_BUILDER_FIXTURES "/" +
                                               std::string(fixture) + "/Shaders/'* '" + m_Content + "/Shaders/' 2>&1");
        ASSERT_EQ(0, copy.exitCode) << copy.output;
    }

    // Owns the folder with the build, and the copied content if there is one. It goes away with
    // the fixture, after TearDown.
    vfs_test::TempDirectory m_Dir;
    // The content folder the data is built from.
    std::string m_Content = VZ_CONTENT_FOLDER;
    GfxDeviceGLES* m_Device = nullptr;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    GfxBuffer* m_Buffer = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
};
}

namespace
{
// The content with the fixture's shader whose only variant is another platform's program; the
// error shader is found in the built data the way the player finds it, when it is first asked for.
class UnsupportedShaderDrawTest : public UIShaderDrawTest
{
protected:
    void SetUp() override
    {
        // Wrapped so that a failed copy ends this SetUp as well; a failing ASSERT inside the
        // helper alone would only leave the helper.
        ASSERT_NO_FATAL_FAILURE(UseContentWithFixtureShaders("UnsupportedShader"));
        // Kept in a static because the lookup is a plain function pointer and has no fixture
        // object to ask.
        s_BuiltinResources = m_Dir / "Data/vuzad default resources";
        // Installed before the base class builds and loads, because its search for "UI/Default"
        // goes through the extra file's shaders and can load the unsupported one, which then asks
        // for the error shader.
        Shader::SetBuiltinShaderLookup(&FindErrorShader);
        UIShaderDrawTest::SetUp();
    }
    void TearDown() override
    {
        // The base class takes the device down first. The lookup is then cleared and the default
        // shaders are forgotten, so the next test does not keep an error shader from this build.
        UIShaderDrawTest::TearDown();
        Shader::SetBuiltinShaderLookup(nullptr);
        Shader::UnloadDefaultResources();
    }
    static Shader* FindErrorShader(const char* path)
    {
        // Row 17 of the built-in resources.
        return std::string(path) == "Internal-ErrorShader.shader" ? Loaded<Shader>(s_BuiltinResources, 17) : nullptr;
    }

    // Static storage for the path, written in each SetUp before the lookup can be called.
    static inline std::string s_BuiltinResources;
    // Begins to capture when the fixture object is constructed, which googletest does before
    // SetUp, so warnings logged while shaders are loaded there are in the text.
    TestConsoleCapture m_Console;
};
}

// The shader's only subshader cannot run on the device: loading it warns once that it is set to
// the default shader, it runs on the error shader's form, and its material draws magenta with the
// error shader's program and states.
TEST_F(UnsupportedShaderDrawTest, AShaderWhoseOnlyVariantCannotRunWarnsOnceAndDrawsWithTheErrorShader)
{
    // The player looks the error shader up once at start-up.
    Shader* error = Shader::GetErrorShader();
    ASSERT_NE(nullptr, error);
    EXPECT_STREQ("Hidden/InternalErrorShader", error->GetMessageName());
    Shader* shader = ContentShader("Hidden/Test/UnsupportedProgramType");
    ASSERT_NE(nullptr, shader);
    const std::string text = m_Console.GetText();
    const std::string warning = "WARNING: Shader Unsupported: 'Hidden/Test/UnsupportedProgramType' - Setting to default shader.\n";
    // The first place of the warning. The next checks look for the same text from one character
    // further on, which must find nothing, and for the phrase about the default shader behind it,
    // which rules out such a warning for any other shader.
    const size_t first = text.find(warning);
    EXPECT_NE(std::string::npos, first) << text;
    EXPECT_EQ(std::string::npos, text.find(warning, first + 1)) << text;
    EXPECT_EQ(std::string::npos, text.find("Setting to default shader", text.find(warning) + warning.size())) << text;
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_TRUE(error->IsSupported());
    // The same object and not a copy: the unusable shader borrows the error shader's runtime form.
    EXPECT_EQ(error->GetShaderImpl(), shader->GetShaderImpl());
    EXPECT_EQ(nullptr, shader->GetParsedForm());

    Material* material = Material::CreateMaterial(shader, 0);
    const std::vector<uint8_t> pixels = Draw(*material);
    // Corners, edges and middle of a 16-pixel square, nine points in all, so a quad that covered
    // only part of the target would be noticed.
    for (int32_t y : {0, 8, 15})
        for (int32_t x : {0, 8, 15})
            EXPECT_EQ((std::vector<uint8_t>{255, 0, 255, 255}), Pixel(pixels, x, y)) << x << "," << y;
    // Only the first program of the first pass is looked at. The device must have it bound after
    // the draw, which shows that the magenta comes from the error shader itself.
    ShaderPass& errorPass = error->GetShaderImpl()->subShaders[0]->GetPass(0);
    ShaderSubProgram* vertex = errorPass.GetProgram(kShaderStageVertex)->GetSubPrograms()[0];
    EXPECT_EQ(vertex->GetGpuProgram(), m_Device->GetCurrentProgram());
    // The device's state after the draw, which tells which shader's pass set the depth test.
    const DeviceDepthState* depth = m_Device->GetDeviceState().currentDepthState;
    ASSERT_NE(nullptr, depth);
    // The error shader tests depth with LessEqual (4); the unusable shader's own pass says Always.
    EXPECT_EQ(4, depth->desc.depthFunc);
    DestroySingleObject(material);
}

namespace
{
// The content with the fixture's two-pass shader, each pass naming its own program.
class TwoPassShaderDrawTest : public UIShaderDrawTest
{
protected:
    void SetUp() override
    {
        // The shaders are added before the base class runs, as its SetUp builds the data from the
        // content folder.
        ASSERT_NO_FATAL_FAILURE(UseContentWithFixtureShaders("TwoPassShader"));
        UIShaderDrawTest::SetUp();
    }
};
}

// A variant given a pass is compiled for that pass only: the first pass holds the red program
// alone and draws red, the second the green one alone and draws green.
TEST_F(TwoPassShaderDrawTest, EachPassDrawsWithItsOwnProgram)
{
    Shader* shader = ContentShader("Hidden/Test/TwoPasses");
    ASSERT_NE(nullptr, shader);
    ASSERT_TRUE(shader->IsSupported());
    SubShader& subShader = *shader->GetShaderImpl()->subShaders[0];
    ASSERT_EQ(2, subShader.GetPassCount());
    // One program per stage in each pass: were the variants compiled for both passes, each would
    // hold two and could draw with the wrong one.
    for (int32_t pass = 0; pass < 2; ++pass)
        for (int32_t stage : {kShaderStageVertex, kShaderStageFragment})
            EXPECT_EQ(1u, subShader.GetPass(pass).GetProgram(stage)->GetSubPrograms().size()) << pass << " " << stage;
    Material* material = Material::CreateMaterial(shader, 0);
    // Draw clears the target first, so the second image holds the second pass alone and nothing of
    // the red one.
    const std::vector<uint8_t> first = Draw(*material, 0);
    const std::vector<uint8_t> second = Draw(*material, 1);
    for (int32_t y : {0, 8, 15})
        for (int32_t x : {0, 8, 15})
        {
            EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), Pixel(first, x, y)) << x << "," << y;
            EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), Pixel(second, x, y)) << x << "," << y;
        }
    DestroySingleObject(material);
}

// Without a texture the quad samples the built-in "white" the shader names as the texture's
// default, times _Color.
TEST_F(UIShaderDrawTest, AQuadWithoutATextureReadsTheColour)
{
    // The white texel leaves the colour as it is: 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153.
    m_Material->SetColor(FastPropertyName("_Color"), ColorRGBAf{0.2f, 0.4f, 0.6f, 1.0f});
    const std::vector<uint8_t> plain = Draw();
    for (int32_t y : {0, 8, 15})
        for (int32_t x : {0, 8, 15})
            EXPECT_EQ((std::vector<uint8_t>{51, 102, 153, 255}), Pixel(plain, x, y)) << x << "," << y;
}

// A 2 x 2 texture set on the material: each quarter of the target reads its texel times _Color.
TEST_F(UIShaderDrawTest, ATexturedQuadReadsItsTexelsTimesTheColour)
{
    // One mip level's worth of data is set directly. The texture stays the test's own and is
    // destroyed at the end.
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
    // Texels in rows from the bottom: red and green in the lower row, blue and white in the upper.
    const ColorRGBA32 texels[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    ASSERT_TRUE(texture->SetPixels32(texels, 4, 0));
    // With this filter mode each sample takes one texel unmixed, which the exact colours below
    // depend on.
    texture->SetFilterMode(0);
    texture->Apply(false, false);
    m_Material->SetTexture(FastPropertyName("_MainTex"), PPtr<Texture>(texture));
    // Only the green part is scaled, to 0.6 * 255 = 153. The red and blue texels come back
    // unchanged, while the green and the white one show the factor.
    m_Material->SetColor(FastPropertyName("_Color"), ColorRGBAf{1.0f, 0.6f, 1.0f, 1.0f});
    const std::vector<uint8_t> image = Draw();
    // The first texel row is the bottom of the texture, as the first pixel row is the bottom of the target.
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), Pixel(image, 3, 3));
    // The centre of pixel 12 lies at 12.5 / 16 = 0.78 of the width, in the right half, and pixel 3
    // at 0.22, in the left. The four points take one texel each.
    EXPECT_EQ((std::vector<uint8_t>{0, 153, 0, 255}), Pixel(image, 12, 3));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}), Pixel(image, 3, 12));
    EXPECT_EQ((std::vector<uint8_t>{255, 153, 255, 255}), Pixel(image, 12, 12));
    DestroySingleObject(texture);
}

// A GUI texture drawn unsnapped (pixel size 0) with the content's "Hidden/Internal-GUITexture"
// into GUI pixels (4, 2) to (12, 8) of the target, y down: its texel at twice the halved colour
// there and nothing around it.
TEST_F(UIShaderDrawTest, AGUITextureReadsBackWhereItWasDrawn)
{
    Shader* gui = ContentShader("Hidden/Internal-GUITexture");
    ASSERT_NE(nullptr, gui);
    // The GUI draw makes its vertices on the fly and needs a source of dynamic buffers. It is set
    // for the test and taken away again at the end.
    SetDynamicVBOFactory(&CreateTransientDynamicVBO);
    Material* material = Material::CreateMaterial(gui, 0);
    // A single texel is enough, since every point of the rectangle then reads the same colour.
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    ASSERT_TRUE(texture->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1));
    const ColorRGBA32 texel{255, 0, 255, 255};
    ASSERT_TRUE(texture->SetPixels32(&texel, 1, 0));
    texture->Apply(false, false);
    // Cleared by hand, as this test does not go through Draw.
    m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    Matrix4x4f guiPixels = kMatrix4x4Identity;
    // Left 0, right 16, bottom 16 and top 0: the exchanged vertical ends make y grow downwards, as
    // in GUI coordinates.
    guiPixels.SetOrtho(0.0f, float(kSize), float(kSize), 0.0f, -1.0f, 100.0f);
    // The view set after the projection brings the device's view-projection up to date.
    m_Device->SetProjectionMatrix(guiPixels);
    m_Device->SetViewMatrix(kMatrix4x4Identity);
    SetGUITexturePixelSize(0.0f, 0.0f);
    // The colour is half strength, 128 of 255, and the shader doubles it: 2 * 128 / 255 is just
    // over 1 and is cut off at full brightness, so the texel appears as it is stored.
    DrawGUITextureSimple(Rectf(4.0f, 2.0f, 8.0f, 6.0f), texture, ColorRGBA32{128, 128, 128, 128}, material, -1);
    std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
    ASSERT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
    // Target rows count from the bottom: GUI rows 2 to 8 are rows 8 to 14.
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            // The rectangle begins at (4, 2) and is 8 wide and 6 high, so it covers x from 4 to 11
            // and GUI rows 2 to 7. Counted from the bottom of 16 rows these are the rows 8 to 13.
            const bool inside = x >= 4 && x < 12 && y >= 8 && y < 14;
            EXPECT_EQ(inside ? (std::vector<uint8_t>{255, 0, 255, 255}) : (std::vector<uint8_t>{0, 0, 0, 255}), Pixel(image, x, y)) << x << "," << y;
        }
    DestroySingleObject(texture);
    DestroySingleObject(material);
    // The buffers of the draw are released while the device is alive, and the factory is cleared
    // after that, so the next test starts without one.
    ReleaseTransientResources(*m_Device);
    SetDynamicVBOFactory(nullptr);
}

// The content's "Hidden/Internal-GUIRoundedRect" under a GUI texture draw of a 12 x 12 rect at
// (2, 2): radii far above half the side are clamped to 6, a circle; border widths leave the inside
// past them empty.
TEST_F(UIShaderDrawTest, ARoundedRectClampsItsRadiiAndKeepsOnlyItsBorders)
{
    Shader* rounded = ContentShader("Hidden/Internal-GUIRoundedRect");
    ASSERT_NE(nullptr, rounded);
    // The same preparation as in the GUI texture test: dynamic buffers, a one-texel texture and a
    // projection in GUI pixels with y down.
    SetDynamicVBOFactory(&CreateTransientDynamicVBO);
    Material* material = Material::CreateMaterial(rounded, 0);
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    ASSERT_TRUE(texture->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1));
    const ColorRGBA32 texel{255, 0, 255, 255};
    ASSERT_TRUE(texture->SetPixels32(&texel, 1, 0));
    texture->Apply(false, false);
    Matrix4x4f guiPixels = kMatrix4x4Identity;
    guiPixels.SetOrtho(0.0f, float(kSize), float(kSize), 0.0f, -1.0f, 100.0f);
    m_Device->SetProjectionMatrix(guiPixels);
    m_Device->SetViewMatrix(kMatrix4x4Identity);
    SetGUITexturePixelSize(0.0f, 0.0f);
    const std::vector<uint8_t> black{0, 0, 0, 255}, drawn{255, 0, 255, 255};
    // Each case lists pixels that must be drawn and pixels that must stay black. In the circle,
    // centred at (8, 8) with radius 6, pixel (5, 4) has its centre 4.3 away and is inside, and (3,
    // 3) is 6.4 away and outside. With borders of 3 the hole covers pixels 5 to 10 both ways, so
    // (4, 8) and (8, 11) belong to the border.
    const struct
    {
        Vector4f borders;
        Vector4f radii;
        std::vector<std::pair<int32_t, int32_t>> inside, outside; // GUI pixels, y down
    } cases[] = {
        {{0, 0, 0, 0}, {100, 100, 100, 100}, {{8, 2}, {2, 8}, {8, 8}, {13, 8}, {5, 4}}, {{2, 2}, {13, 2}, {13, 13}, {2, 13}, {3, 3}, {0, 8}}},
        {{3, 3, 3, 3}, {0, 0, 0, 0}, {{2, 2}, {13, 13}, {4, 8}, {8, 11}}, {{5, 5}, {8, 8}, {10, 10}, {1, 8}}},
    };
    for (const auto& c : cases)
    {
        // Both cases draw into the same target, so what the first left has to be wiped before the
        // second.
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        // The whole texture is mapped onto the rectangle, with the colour at half strength as
        // before. What differs between the cases is only the border widths and the radii.
        DrawGUITexture(Rectf(2.0f, 2.0f, 12.0f, 12.0f),
                       texture,
                       Rectf(0.0f, 0.0f, 1.0f, 1.0f),
                       0,
                       0,
                       0,
                       0,
                       ColorRGBA32{128, 128, 128, 128},
                       c.borders,
                       c.radii,
                       material,
                       -1);
        std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
        ASSERT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
        // Target rows count from the bottom.
        for (const auto& [x, y] : c.inside)
            EXPECT_EQ(drawn, Pixel(image, x, kSize - 1 - y)) << c.radii.x << " " << x << "," << y;
        // GUI row y is row 15 - y of the image: the top row of the rectangle, 2, is read at 13.
        for (const auto& [x, y] : c.outside)
            EXPECT_EQ(black, Pixel(image, x, kSize - 1 - y)) << c.radii.x << " " << x << "," << y;
    }
    DestroySingleObject(texture);
    DestroySingleObject(material);
    ReleaseTransientResources(*m_Device);
    SetDynamicVBOFactory(nullptr);
}

// A style whose normal state has a red background, drawn at (10, 10, 20, 20) in a Repaint pass of
// the GUI over a 40 x 40 target with the content's "Hidden/Internal-GUITextureClip": it colours
// exactly that rectangle (GUI rows counting down from the top), and under a clip of (0, 0, 15, 15)
// only its part inside the clip.
TEST_F(UIShaderDrawTest, AGUIStyleBackgroundColoursItsRectangleWithinTheClip)
{
    // Larger than the test's back buffer, so the style is drawn into a render texture of this
    // size.
    constexpr int32_t kTarget = 40;
    SetDynamicVBOFactory(&CreateTransientDynamicVBO);
    // The GUI finds its shader by name through the script mapper, and this test loads no global
    // managers. So a mapper is made by hand, given the one shader and put into its slot.
    ScriptMapper& mapper =
        *static_cast<ScriptMapper*>(Object::Produce(nullptr, &ScriptMapper::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    Shader* clip = ContentShader("Hidden/Internal-GUITextureClip");
    ASSERT_NE(nullptr, clip);
    mapper.AddShader(*clip);
    // The table only points at the mapper, which stays the test's own. The slot is emptied before
    // the mapper is destroyed at the end.
    SetManagerPtrInTable(kScriptMapperSlot, &mapper);
    Texture2D* red = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    ASSERT_TRUE(red->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1));
    const ColorRGBA32 texel{255, 0, 0, 255};
    ASSERT_TRUE(red->SetPixels32(&texel, 1, 0));
    red->Apply(false, false);
    RenderTexture* target = RenderTexture::NewRenderTexture();
    target->SetWidth(kTarget);
    target->SetHeight(kTarget);
    // Becomes the target of the clears, the draws and the reads that follow, until it is unset in
    // the clean-up.
    RenderTexture::SetActive(target);
    // Called once the mapper is in its slot, so the module can find the shader by name when it
    // needs it.
    InitializeIMGUIModule();
    GUIState& state = GetGUIStateForDisplay(0);
    // A reference to the state's own event, so setting its type changes what the GUI sees as the
    // current event.
    InputEvent& repaint = state.GetEvent();
    repaint.type = 7;
    GUIStyle box;
    // The only part of the style that is set, so everything the draw leaves in the target comes
    // from this background.
    box.m_Normal.m_Background = red;
    // The rectangle covers 10 to 29 in both directions. The clip ends at 15, so with it only 10 to
    // 14 remain.
    const struct
    {
        bool clipped;
        int32_t right, bottom; // exclusive, GUI pixels
    } cases[] = {{false, 30, 30}, {true, 15, 15}};
    for (const auto& c : cases)
    {
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        // Starts the clip state anew for each case; the call at the end of the round ends it
        // again, whether a clip was pushed or not.
        state.GetClipState().BeginOnGUI(repaint);
        if (c.clipped)
        {
            Vector2f scroll(0.0f, 0.0f);
            state.GetClipState().Push(repaint, Rectf(0.0f, 0.0f, 15.0f, 15.0f), scroll, Vector2f(0.0f, 0.0f), false);
        }
        // The content is empty and the four flags are off, so the plain background of the normal
        // state is drawn.
        DrawGUIStyle(box, state, Rectf(10.0f, 10.0f, 20.0f, 20.0f), GUIContent(), false, false, false, false);
        std::vector<uint8_t> image(size_t(kTarget) * kTarget * 4, 0xCD);
        ASSERT_TRUE(m_Device->ReadPixels(0, 0, kTarget, kTarget, image.data(), kFormatRGBA8_UNorm));
        state.GetClipState().EndThroughException();
        for (int32_t y = 0; y < kTarget; ++y)
            for (int32_t x = 0; x < kTarget; ++x)
            {
                // All 1600 pixels are compared, so spill by one pixel at any edge is found.
                const bool inside = x >= 10 && x < c.right && y >= 10 && y < c.bottom;
                // Worked out here and not with Pixel, which assumes the width of the back buffer.
                // GUI row y is row 39 - y of the image.
                const uint8_t* pixel = image.data() + (size_t(kTarget - 1 - y) * kTarget + x) * 4;
                EXPECT_EQ(inside ? (std::vector<uint8_t>{255, 0, 0, 255}) : (std::vector<uint8_t>{0, 0, 0, 255}),
                          std::vector<uint8_t>(pixel, pixel + 4))
                    << c.clipped << " " << x << "," << y;
            }
    }
    // Puts the shared GUI and target state back before the objects it refers to are destroyed: the
    // target is unset before it goes, and the slot is emptied before the mapper does.
    SetGUITexturePixelSize(0.0f, 0.0f);
    CleanupIMGUIModule();
    RenderTexture::SetActive(nullptr);
    SetManagerPtrInTable(kScriptMapperSlot, nullptr);
    DestroySingleObject(target);
    DestroySingleObject(red);
    DestroySingleObject(&mapper);
    ReleaseTransientResources(*m_Device);
    SetDynamicVBOFactory(nullptr);
}

namespace
{
// A screen of a given size in pixels.
class SplashTestScreen : public ScreenManager
{
public:
    // The two sizes are plain members, so a test can turn the screen between frames. They start
    // out square, like the test's target.
    int32_t GetWidth() const override { return width; }
    int32_t GetHeight() const override { return height; }
    int32_t width = 16;
    int32_t height = 16;
};

// The splash screen drawn over the OpenGL ES device on the virtual clock, with the built
// content's engine logo and shaders, player settings of its own (a black background, light
// logos, no animation) and a screen of its own.
class SplashScreenDrawTest : public UIShaderDrawTest
{
protected:
    void SetUp() override
    {
        UIShaderDrawTest::SetUp();
        // A fatal failure in the base class's SetUp returns only from that function, so it is
        // asked for here; without a device the rest could not run.
        if (HasFatalFailure())
            return;
        // Time then moves only when a test advances it, which makes the brightness at a given
        // moment repeatable.
        HostSetClockKind(HostClockKind::kVirtual);
        SetDynamicVBOFactory(&CreateTransientDynamicVBO);
        ResolveStaticVertexFormats();
        // The records stay for the suite; each test's logo loads from its own build.
        GetPersistentManager()->SetPathRemap("library/vuzad default resources", core::string((m_Dir / "Data/vuzad default resources").c_str()));
        // The table of built-in resources is filled by the first test of the suite and kept for
        // the others, so a second filling is avoided. TearDownTestSuite empties it.
        if (GetBuiltinResourceManager().GetResourceCount() == 0)
            InitializeBuiltinResources();
        // The mapper and the settings are recorded by Produced for destruction, so the slots only
        // point at them.
        m_Mapper = &Produced<ScriptMapper>();
        for (const char* name : {"Hidden/Internal-GUITexture", "Sprites/Default"})
        {
            Shader* shader = ContentShader(name);
            ASSERT_NE(nullptr, shader) << name;
            m_Mapper->AddShader(*shader);
        }
        SetManagerPtrInTable(kScriptMapperSlot, m_Mapper);
        m_Settings = &Produced<PlayerSettings>();
        // Fills in the defaults, which the lines below then override one by one. Values set before
        // this call would be lost.
        m_Settings->Reset();
        PlayerSettingsSplashScreen& splash = m_Settings->GetSplashScreen();
        splash.m_ShowVuzadSplashScreen = true;
        // The engine's own logo is left out, so the tests see just the logos they add and the
        // background.
        splash.m_ShowVuzadSplashLogo = false;
        splash.m_SplashScreenAnimation = static_cast<SplashScreenAnimation>(0);
        splash.m_SplashScreenLogoStyle = static_cast<SplashScreenLogoStyle>(1);
        splash.m_SplashScreenOverlayOpacity = 0.0f;
        splash.m_SplashScreenBackgroundColor = ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f};
        SetManagerPtrInTable(kPlayerSettingsSlot, m_Settings);
        // The screen is a member of the fixture, so TearDown has to unset it before the fixture
        // object goes away.
        SetScreenManager(&m_Screen);
        // Last, so that the splash screen starts from its beginning with the settings, the shaders
        // and the screen in place.
        ResetSplashScreen();
    }
    // Runs once after the last test of the suite and destroys what the shared table holds.
    static void TearDownTestSuite()
    {
        GetBuiltinResourceManager().DestroyAllResources();
        GetPersistentManager()->UnloadStream(core::string(BuiltinResourceManager::kResourcePath), true);
    }
    void TearDown() override
    {
        // The splash screen is ended first, while the settings, the screen and the shaders it uses
        // still exist. The slots are emptied next, and only then are the objects behind them
        // destroyed.
        EndSplashScreen();
        ResetSplashScreen();
        SetScreenManager(nullptr);
        SetManagerPtrInTable(kPlayerSettingsSlot, nullptr);
        SetManagerPtrInTable(kScriptMapperSlot, nullptr);
        // In reverse order of creation, so a sprite goes before the texture it was made from.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroySingleObject(*it);
        // Closes this test's built-in file and takes back the remap, so the next test reads its
        // resources from its own build and not from a folder that is about to be removed.
        GetPersistentManager()->UnloadStream(core::string(BuiltinResourceManager::kResourcePath), true);
        ForceCloseFile(core::string((m_Dir / "Data/vuzad default resources").c_str()));
        GetPersistentManager()->SetPathRemap("library/vuzad default resources", "");
        ReleaseTransientResources(*m_Device);
        SetDynamicVBOFactory(nullptr);
        // The real clock is given back so that tests outside this suite are not left with a
        // standing one.
        HostSetClockKind(HostClockKind::kReal);
        UIShaderDrawTest::TearDown();
    }
    template<typename T>
    T& Produced()
    {
        // Produce returns the base class, and the cast is right because the class asked for is T's
        // own. The object is recorded for TearDown, so callers keep a reference and do not destroy
        // it.
        T* object = static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        m_Made.push_back(object);
        return *object;
    }
    Texture2D& OneColourTexture(int32_t width, int32_t height, ColorRGBA32 colour)
    {
        Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
        m_Made.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1));
        // The number of texels is width times height, all with the same colour, so where a sample
        // falls inside the picture does not matter.
        const std::vector<ColorRGBA32> texels(size_t(width * height), colour);
        EXPECT_TRUE(texture->SetPixels32(texels.data(), int32_t(texels.size()), 0));
        texture->SetFilterMode(0);
        texture->Apply(false, false);
        return *texture;
    }
    // A full-rect sprite over a whole texture of one colour, twice as wide as high.
    Sprite& RedSprite()
    {
        // The sprite covers the whole 8 x 4 texture with its pivot in the middle. The texture was
        // recorded first, so the sprite is destroyed before it.
        Texture2D& texture = OneColourTexture(8, 4, ColorRGBA32{255, 0, 0, 255});
        Sprite* sprite = Sprite::NewSprite(kAwakeFromLoadCreatedOrInstantiated);
        m_Made.push_back(sprite);
        sprite->Initialize(&texture,
                           Rectf(0, 0, 8, 4),
                           Vector2f(0.5f, 0.5f),
                           0,
                           Sprite::kMeshFullRect,
                           Vector4f(0, 0, 0, 0),
                           false,
                           100.0f,
                           0.0f,
                           nullptr,
                           nullptr,
                           false,
                           nullptr);
        return *sprite;
    }
    void AddLogo(Object* logo, float duration)
    {
        SplashScreenLogo entry;
        // The entry stores the logo as an ID, and a null logo becomes the ID for none.
        entry.logo = PPtr<Sprite>(logo != nullptr ? logo->GetInstanceID() : kInstanceIDNone);
        entry.duration = duration;
        m_Settings->GetSplashScreen().m_SplashScreenLogos.push_back(entry);
    }
    // One splash frame at the time; the pixel at (x, y) of the target, rows from the bottom.
    std::vector<uint8_t> FrameAt(double seconds, int32_t x, int32_t y)
    {
        // The time is absolute, counted from when the virtual clock was set. The tests call it
        // with rising times, and set the clock anew before they start again at 0.
        HostClockAdvanceTo(seconds);
        SplashScreenFrame();
        std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
        return Pixel(image, x, y);
    }

    SplashTestScreen m_Screen;
    ScriptMapper* m_Mapper = nullptr;
    PlayerSettings* m_Settings = nullptr;
    std::vector<Object*> m_Made;
};
}

// A sprite logo of 0.5 s is drawn from its own mesh for 2 s, fading in and out over 0.8 s: 0.4 s
// from either end it is half as bright as in the middle, and once the fade-out starts the
// background covers it.
TEST_F(SplashScreenDrawTest, ASpriteLogoOfHalfASecondShowsForTwoSecondsFadingInAndOut)
{
    // The duration asked for is shorter than the shortest time a logo is shown, which is why the
    // frames below reach up to 2 s.
    AddLogo(&RedSprite(), 0.5f);
    // The logo fills 0.8 of the 16-pixel square, centred, twice as wide as high: x 1.6 to 14.4,
    // y 4.8 to 11.2.
    const struct
    {
        // With a fade of 0.8 s, 0.4 s gives half of 255, 128. At 1.6 s there are 0.4 s left of the
        // 2, again 128, and at 1.9 s only 0.1 of 0.8, an eighth, which is 32. At 2.05 s the logo
        // is over.
        double seconds;
        int32_t red;
    } frames[] = {{0.0, 0}, {0.4, 128}, {1.0, 255}, {1.6, 128}, {1.9, 32}, {2.05, 0}};
    for (const auto& f : frames)
    {
        const std::vector<uint8_t> centre = FrameAt(f.seconds, 8, 8);
        // A few levels of tolerance, because the brightness comes from blending and rounding. The
        // green part has to stay 0 exactly, as neither the logo nor the background has any.
        EXPECT_NEAR(f.red, centre[0], 3) << f.seconds;
        EXPECT_EQ(0, centre[1]) << f.seconds;
    }
    // Starts a second showing: the splash screen is reset and the virtual clock begins at 0 again,
    // so that the first frame marks a new start.
    ResetSplashScreen();
    HostSetClockKind(HostClockKind::kVirtual);
    // The first frame starts the logo's time; its pixel is not looked at.
    FrameAt(0.0, 0, 0);
    // Outside the logo's box only the background shows.
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{8, 2}, {8, 13}, {0, 8}, {15, 8}})
        EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), FrameAt(1.0, x, y)) << x << "," << y;
    // Pixel (2, 5) has its centre at (2.5, 5.5), just inside the lower left corner of the box, so
    // the logo's size is pinned from within as well as from without.
    EXPECT_EQ(255, FrameAt(1.0, 2, 5)[0]);
}

// Pausing for 10 s in the middle of a 3 s logo resumes it where it stopped: after the pause it
// is at full strength for the second it had left before its fade, then fades out.
TEST_F(SplashScreenDrawTest, ATenSecondPauseResumesTheLogoWhereItStopped)
{
    // The logo begins with the frame at 0 s and would end at 3 s. With the pause from 1 s to 11 s
    // the end moves to 13 s and the start of the fade from 2.2 s to 12.2 s.
    AddLogo(&RedSprite(), 3.0f);
    FrameAt(0.0, 8, 8);
    EXPECT_EQ(255, FrameAt(1.0, 8, 8)[0]);
    // The clock goes on during the pause and no frame is drawn. The splash screen has to leave
    // those 10 seconds out of its own count.
    PauseSplashScreenClock(true);
    HostClockAdvanceTo(11.0);
    PauseSplashScreenClock(false);
    // At 11.5 s the logo has been shown for 1.5 s. At 12.6 s it has 0.4 s of its 0.8 s fade left,
    // half brightness, and at 13.05 s it is over.
    EXPECT_EQ(255, FrameAt(11.5, 8, 8)[0]);
    EXPECT_NEAR(128, FrameAt(12.6, 8, 8)[0], 3);
    EXPECT_EQ(0, FrameAt(13.05, 8, 8)[0]);
    EXPECT_EQ(2, GetSplashScreenState());
}

// A portrait screen shows the portrait background when there is one; a landscape screen, or a
// portrait one without it, the landscape background.
TEST_F(SplashScreenDrawTest, APortraitScreenUsesThePortraitBackground)
{
    // Two textures of different colour and shape, so the pixel in the middle tells which of them
    // was chosen.
    Texture2D& landscape = OneColourTexture(2, 1, ColorRGBA32{0, 255, 0, 255});
    Texture2D& portrait = OneColourTexture(1, 2, ColorRGBA32{0, 0, 255, 255});
    PlayerSettingsSplashScreen& splash = m_Settings->GetSplashScreen();
    splash.m_SplashScreenBackgroundLandscape = &landscape;
    const struct
    {
        int32_t width, height;
        bool withPortrait;
        std::vector<uint8_t> colour;
    } cases[] = {
        {8, 16, true, {0, 0, 255, 255}},
        {16, 8, true, {0, 255, 0, 255}},
        {8, 16, false, {0, 255, 0, 255}},
    };
    for (const auto& c : cases)
    {
        // Each case is a showing of its own, with the splash screen reset and the clock back at 0.
        // The landscape background stays set in all three.
        ResetSplashScreen();
        HostSetClockKind(HostClockKind::kVirtual);
        m_Screen.width = c.width;
        m_Screen.height = c.height;
        splash.m_SplashScreenBackgroundPortrait = c.withPortrait ? &portrait : nullptr;
        FrameAt(0.0, 0, 0);
        // Looked at after a second and in the middle of the screen being simulated, which is not
        // the middle of the target: for 8 x 16 it is pixel (4, 8).
        EXPECT_EQ(c.colour, FrameAt(1.0, c.width / 2, c.height / 2)) << c.width << "x" << c.height;
    }
}

// The blit quad with the content's "Hidden/BlitCopy" copies a texture into a render texture of
// its size texel for texel.
TEST_F(UIShaderDrawTest, TheBlitQuadCopiesATextureIntoARenderTextureTexelForTexel)
{
    Shader* blit = ContentShader("Hidden/BlitCopy");
    ASSERT_NE(nullptr, blit);
    // The blit quad takes its vertices from the dynamic buffers and its layout from the static
    // vertex formats, so both are prepared first and cleared at the end.
    SetDynamicVBOFactory(&CreateTransientDynamicVBO);
    ResolveStaticVertexFormats();
    constexpr int32_t kTexels = 4;
    Texture2D* source = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    ASSERT_TRUE(source->InitTexture(kTexels, kTexels, kTexFormatRGBA32, 0, 1, 1));
    std::vector<ColorRGBA32> texels;
    // For i from 0 to 15 red runs from 0 to 240, green from 255 down to 15 and blue from 0 to 105.
    // Each texel differs from the others, so a shifted or mirrored copy is noticed, and nothing
    // overflows a byte.
    for (int32_t i = 0; i < kTexels * kTexels; ++i)
        texels.push_back(ColorRGBA32(uint8_t(16 * i), uint8_t(255 - 16 * i), uint8_t(i * 7), 255));
    ASSERT_TRUE(source->SetPixels32(texels.data(), int32_t(texels.size()), 0));
    source->SetFilterMode(0);
    source->Apply(false, false);
    RenderTexture* target = RenderTexture::NewRenderTexture();
    target->SetWidth(kTexels);
    target->SetHeight(kTexels);
    Material* material = Material::CreateMaterial(blit, 0);
    material->SetTexture(FastPropertyName("_MainTex"), PPtr<Texture>(source));

    // The target is made active before the matrix is loaded and the quad is drawn, as both act on
    // the current target. The read after the draw takes its pixels from it too.
    RenderTexture::SetActive(target);
    LoadFullScreenOrthoMatrix(*m_Device, -1.0f, 100.0f);
    // The pass is applied before the quad is filled and drawn, so the draw uses the blit shader
    // and the source texture set on the material.
    ASSERT_NE(-1, material->SetPass(0, GetGlobalPassContext(), -1, 0));
    ASSERT_TRUE(FillBlitQuad(*m_Device, false, Rectf(0.0f, 0.0f, 1.0f, 1.0f)));
    DrawBlitQuad(*m_Device, 0x11);
    std::vector<uint8_t> copied(size_t(kTexels) * kTexels * 4, 0xCD);
    EXPECT_TRUE(m_Device->ReadPixels(0, 0, kTexels, kTexels, copied.data(), kFormatRGBA8_UNorm));
    // Texel i of the source is compared with pixel i of the copy, so the rows have to come out in
    // the same order, not upside down.
    for (int32_t i = 0; i < kTexels * kTexels; ++i)
        EXPECT_EQ((std::vector<uint8_t>{texels[i].r, texels[i].g, texels[i].b, 255}),
                  std::vector<uint8_t>(copied.begin() + i * 4, copied.begin() + i * 4 + 4))
            << i;

    // The target is unset before it is destroyed, and the material goes before the textures it was
    // used with.
    RenderTexture::SetActive(nullptr);
    DestroySingleObject(material);
    DestroySingleObject(target);
    DestroySingleObject(source);
    ReleaseTransientResources(*m_Device);
    ClearStaticVertexFormats();
    SetDynamicVBOFactory(nullptr);
}

// A device that cannot clear through the scissor clears a viewport inside the target with the
// built-in clear shader's quad: only the viewport takes the colour.
TEST_F(UIShaderDrawTest, AViewportClearWithoutScissoredClearsDrawsTheClearQuad)
{
    // The built-in resources' row 68.
    Shader* clear = Loaded<Shader>(m_Dir / "Data/vuzad default resources", 68);
    ASSERT_NE(nullptr, clear);
    ASSERT_STREQ("Hidden/InternalClear", clear->GetMessageName());
    // The lookup is a plain function pointer and its lambda cannot capture, so the shader is
    // passed to it through a static that is set anew in each run.
    static Shader* s_Clear = nullptr;
    s_Clear = clear;
    Shader::SetBuiltinShaderLookup([](const char* path) { return std::string(path) == "Internal-Clear.shader" ? s_Clear : nullptr; });
    SetDynamicVBOFactory(&CreateTransientDynamicVBO);
    ResolveStaticVertexFormats();
    // A reference to the process-wide capabilities, so switching the flag off here acts on the
    // code under test. It is switched on again at the end.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasScissoredClear = false;

    // The whole target is made black while the viewport still covers it, so that any green outside
    // the smaller viewport can be seen.
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    // Begins at (4, 4) with 8 x 8 pixels, so it covers 4 to 11 in both directions.
    m_Device->SetViewport(RectInt{4, 4, 8, 8});
    ClearCurrentViewport(*m_Device, kGfxClearColor | kGfxClearDepth, ColorRGBAf{0.0f, 1.0f, 0.0f, 1.0f}, 0, 1.0f);
    // Back to the full target, as the base fixture set it, before the pixels are read.
    m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4, 0xCD);
    EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, pixels.data(), kFormatRGBA8_UNorm));
    // The first two points are opposite corners of the viewport, the other two lie one pixel
    // outside it, at 3 on the left and at 12 beyond the far corner. A quad one pixel too large or
    // too small fails on one of them.
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), Pixel(pixels, 4, 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), Pixel(pixels, 11, 11));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Pixel(pixels, 3, 8));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Pixel(pixels, 12, 12));

    // The flag and the lookup are shared by the process, so both are put back. The default shaders
    // are forgotten last, as the clear shader comes from this test's folder.
    caps.hasScissoredClear = true;
    ReleaseTransientResources(*m_Device);
    ClearStaticVertexFormats();
    SetDynamicVBOFactory(nullptr);
    Shader::SetBuiltinShaderLookup(nullptr);
    Shader::UnloadDefaultResources();
}

// The same material is drawn twice, first without and then with the keyword, so the difference
// between the two images comes from the clip variant alone.
TEST_F(UIShaderDrawTest, TheClipRectangleKeywordDrawsOnlyInsideTheRectangle)
{
    m_Material->SetColor(FastPropertyName("_Color"), ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f});
    // The rectangle is in the object's space, which is clip space here, so (0, 0) to (1, 1) is the
    // upper right quarter of the target. Set without the keyword it has no effect, as the first
    // image shows.
    m_Material->SetVector(FastPropertyName("_ClipRect"), Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    const std::vector<uint8_t> unclipped = Draw();
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), Pixel(unclipped, 2, 2));

    // Picks the shader's other variant for the next draw; the rectangle set above stays on the
    // material.
    m_Material->EnableKeyword("VUZAD_UI_CLIP_RECT");
    const std::vector<uint8_t> clipped = Draw();
    // The centre of pixel 12 is at 12.5 / 16 * 2 - 1 = 0.56, inside the rectangle, and that of
    // pixel 2 at -0.69, outside. One point in each quarter of the target shows that both axes are
    // clipped.
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), Pixel(clipped, 12, 12));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Pixel(clipped, 2, 2));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Pixel(clipped, 12, 2));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Pixel(clipped, 2, 12));
}

// A label from the text cache in Liberation Sans, drawn with the built-in font shader first through
// the dynamic buffer, then from the label's own buffers: each time the target matches the glyph
// texels laid over the laid-out quads on the CPU (the reference image) within 16 levels per pixel
// (the GPU and the reference may pick the neighbouring texel at a glyph's edge).
TEST_F(UIShaderDrawTest, ACachedLabelDrawsTheGlyphsWhereTheLayoutPlacedThem)
{
    // The built-in resources' "Font.shader" row.
    Shader* text = Loaded<Shader>(m_Dir / "Data/vuzad default resources", 10101);
    ASSERT_NE(nullptr, text);
    // The bytes of the font file that stands in for "Arial" on this system. Without them the font
    // has no glyphs to lay out, so an empty result ends the test.
    const std::string bytes = vfs_test::ReadWholeFile(CoreText::FindSystemFont("Arial", false, false).path);
    ASSERT_FALSE(bytes.empty());
    SetDynamicVBOFactory(&CreateTransientDynamicVBO);
    ResolveStaticVertexFormats();
    // The font texture's pixels stay readable for the reference; its Alpha8 format is R8 read
    // through the alpha swizzle, which the device's caps ask for.
    GraphicsCaps& caps = GetGraphicsCaps();
    // The flag belongs to the whole process, so its old value is kept and put back at the end.
    const bool savedCPUCopy = caps.updatesTexturesThroughCPUCopy;
    caps.updatesTexturesThroughCPUCopy = true;

    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    // Made by hand and not loaded, so the steps of a load are done in order: an instance ID, the
    // defaults, the values of this font and, last, AwakeFromLoad, which sets the font up from
    // those values.
    TextRendering::Font* font = VZ_NEW(TextRendering::Font, kMemFont)(kMemFont);
    font->AllocateAndRegisterInstanceID();
    font->Reset();
    font->SetFontSize(11);
    font->GetImpl().m_ConvertCase = TextRendering::FontImpl::kDynamicFont;
    font->GetImpl().m_FontData.assign(bytes.begin(), bytes.end());
    font->GetImpl().m_FontNames.assign(1, core::string("Arial"));
    font->SetTexture(texture);
    font->AwakeFromLoad(kAwakeFromLoadDefault);
    // Two letters only, so that the label fits the small target at size 11.
    const std::u16string label = u"Ho";
    TextRendering::TextMeshGenerator* generator = TextRendering::GetTextMeshGenerator(reinterpret_cast<const uint16_t*>(label.data()),
                                                                                      2,
                                                                                      font,
                                                                                      0,
                                                                                      0,
                                                                                      false,
                                                                                      true,
                                                                                      ColorRGBA32(255, 255, 255, 255),
                                                                                      0,
                                                                                      0.0f,
                                                                                      4.0f,
                                                                                      1.0f,
                                                                                      1.0f,
                                                                                      0,
                                                                                      5);
    // Four vertices for each of the two glyphs. The reference below goes through them in groups of
    // four.
    ASSERT_EQ(8u, generator->m_Vertices.size());
    // Samples then take single texels, like the reference, which picks one texel per pixel and
    // does not mix neighbours.
    texture->SetFilterMode(0);

    Material* material = Material::CreateMaterial(text, 0);
    material->SetTexture(FastPropertyName("_MainTex"), PPtr<Texture>(texture));
    // Layout units are pixels with y down from the target's top left.
    Matrix4x4f projection;
    // Top and bottom are exchanged so that y grows downwards, as the layout's coordinates do.
    projection.SetOrtho(0.0f, float(kSize), float(kSize), 0.0f, -100.0f, 100.0f);
    m_Device->SetProjectionMatrix(projection);
    m_Device->SetViewMatrix(kMatrix4x4Identity);
    std::vector<uint8_t> drawn[2];
    // The same drawing twice with the same generator, since the way it feeds its vertices changes
    // between the first and the second call. Both images are kept and compared with one reference.
    for (std::vector<uint8_t>& pixels : drawn)
    {
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        ASSERT_NE(-1, material->SetPass(0, GetGlobalPassContext(), -1, 0));
        TextRendering::RenderTextMeshGenerator(*generator, *m_Device, 0x19, 0);
        pixels.assign(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, pixels.data(), kFormatRGBA8_UNorm));
    }
    // Shows that the second round really went through a buffer of the label's own, without which
    // both images would test the same path.
    EXPECT_NE(nullptr, generator->m_VertexBuffer);

    ImageReference glyphs;
    ASSERT_TRUE(texture->GetWritableImageReference(glyphs, 0, 0));
    // One byte per pixel, as the label is white and its brightness is the glyph's coverage. Pixels
    // outside the quads keep 0, like the black target.
    std::vector<uint8_t> reference(size_t(kSize) * kSize, 0);
    for (size_t quad = 0; quad < 2; ++quad)
    {
        // In each group of four, vertex 0 is the upper left corner, 1 the upper right and 3 the
        // lower left, which is enough for the edges of an upright rectangle.
        const TextRendering::TextVertex* v = &generator->m_Vertices[quad * 4];
        const float left = v[0].position.x, right = v[1].position.x, top = v[0].position.y, bottom = v[3].position.y;
        for (int32_t row = 0; row < kSize; ++row)
            for (int32_t x = 0; x < kSize; ++x)
            {
                // Pixel centres; the first pixel row is the target's bottom.
                const float px = float(x) + 0.5f;
                // Image rows count from the bottom and the layout from the top, so row 0 has its
                // centre at 15.5 and row 15 at 0.5 in a target of 16 rows.
                const float py = float(kSize - row) - 0.5f;
                // The left and top edges belong to the quad and the right and bottom ones do not,
                // so a pixel between two adjoining quads is covered by one of them.
                if (px < left || px >= right || py < top || py >= bottom)
                    continue;
                // The texture coordinate grows evenly across the quad: a pixel a quarter of the
                // way from left to right gets the first corner's u plus a quarter of the
                // difference.
                const float u = v[0].uv.x + (px - left) / (right - left) * (v[1].uv.x - v[0].uv.x);
                const float w = v[0].uv.y + (py - top) / (bottom - top) * (v[3].uv.y - v[0].uv.y);
                // Cutting off the fraction gives the texel the coordinate falls in. At a
                // coordinate of exactly 1 the result would be one past the last texel, so it is
                // limited to it.
                const int32_t tx = std::min(int32_t(u * float(glyphs.GetWidth())), glyphs.GetWidth() - 1);
                const int32_t ty = std::min(int32_t(w * float(glyphs.GetHeight())), glyphs.GetHeight() - 1);
                reference[size_t(row) * kSize + x] = glyphs.GetRowPtr(ty)[tx];
            }
    }
    // Counts clearly inked pixels of the reference. Two blank images would also match each other,
    // so some ink has to be there for the comparison to mean anything.
    int32_t inked = 0;
    for (int32_t row = 0; row < kSize; ++row)
        for (int32_t x = 0; x < kSize; ++x)
            inked += reference[size_t(row) * kSize + x] > 128 ? 1 : 0;
    // Both glyphs put ink into the target.
    EXPECT_GT(inked, 20);
    // Each pixel of both images is compared through its red channel, which for a white label on
    // black is the coverage itself.
    for (const std::vector<uint8_t>& pixels : drawn)
        for (int32_t row = 0; row < kSize; ++row)
            for (int32_t x = 0; x < kSize; ++x)
                EXPECT_NEAR(int32_t(reference[size_t(row) * kSize + x]), int32_t(Pixel(pixels, x, row)[0]), 16) << x << "," << row;

    // The cached text meshes are dropped while the font they were made for still exists, and the
    // texture goes after the font and the material that use it.
    DestroySingleObject(material);
    TextRendering::ClearTextMeshGeneratorCache();
    DestroySingleObject(font);
    DestroySingleObject(texture);
    // The capabilities get back the value they had, and the buffers, the vertex formats and the
    // factory are cleared, so later tests start as this one did.
    caps.updatesTexturesThroughCPUCopy = savedCPUCopy;
    ReleaseTransientResources(*m_Device);
    ClearStaticVertexFormats();
    SetDynamicVBOFactory(nullptr);
}
