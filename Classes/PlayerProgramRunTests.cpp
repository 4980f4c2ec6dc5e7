// The player program in a process of its own, on the demo content of its tests (two scenes and a
// keeper that changes between them, built beside the program as its own bundle) and on the app's
// built content: good and broken data folders, host options and scripts, signals and crashes, the
// life cycle and its frames, the runs of ./run.sh, and a script's quit in a child process.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include "Classes/PlayerRunTestsSupport.h"
#include "Classes/PlayerTestSupport.h"
#include "Platform/Foundation/Foundation.h"
#include "Platform/UIKit/Application.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/VuzadAppController.h"
#include "Runtime/Bootstrap/BundlePath.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "VzTestPaths.h"

namespace
{
TEST(PlayerProgram, RunsTheBuiltContentAndExitsWithZero)
{
    const TestProcessRun run = RunPlayerProcess("");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Initialize engine version: ")) << run.output;
}

// A relative bundle folder is found from the working folder, as an absolute one is.
TEST(PlayerProgram, ARelativeBundleFolderRunsFromTheWorkingFolder)
{
    const std::filesystem::path demo(VZ_DEMO_BUNDLE);
    for (const std::string& bundle : {demo.filename().string(), "./" + demo.filename().string()})
    {
        const TestProcessRun run =
            RunPlayerProcess("--host-clock=virtual --host-frames=3 --host-bundle='" + bundle + "'", "cd '" + demo.parent_path().string() + "' &&");
        EXPECT_EQ(0, run.exitCode) << bundle << run.output.substr(0, 4000);
        EXPECT_EQ(std::string::npos, run.output.find("Failed to load PlayerSettings")) << bundle;
    }
}

// A scene whose transforms loop (one its own parent, two each other's) is repaired as it loads: a
// loop's link is dropped with a line and the run ends as usual instead of hanging. The settings
// name the demo scripts, whose methods that run before the first scene loads have the scene's
// transform hierarchies built ahead of the awakening.
TEST(PlayerProgram, ASceneWithTransformsThatAreTheirOwnAncestorsRunsWithTheLoopsBroken)
{
    const std::string settings = R"({"objects": [
      {"class": "PlayerSettings", "fields": {"companyName": "Fixture Company", "productName": "Blue Camera Fixture"}},
      {"class": "TimeManager"}, {"class": "InputManager"}, {"class": "DelayedCallManager"},
      {"class": "MonoManager", "fields": {"m_AssemblyNames": ["VuzadEngine.dll", "VuzadEngine.CoreModule.dll", "VuzadEngine.TextRenderingModule.dll",
        "VuzadEngine.IMGUIModule.dll", "VuzadEngine.UIModule.dll", "VuzadEngine.ImageConversionModule.dll", "VuzadEngine.JSONSerializeModule.dll",
        "PlayerDemoFixture.dll"]}},
      {"class": "BuildSettings", "fields": {"usesOnMouseEvents": false, "scenes": ["Scenes/BlueCamera.json"], "m_GraphicsAPIs": [16, 11]}}]})";
    const std::string camera = R"({"id": "Camera", "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": true,
      "m_Component": [{"component": "Camera/Transform"}, {"component": "Camera/Camera"}]}},
    {"id": "Camera/Camera", "class": "Camera", "fields": {"m_GameObject": "Camera", "m_Enabled": 1, "m_ClearFlags": 2}},)";
    const std::string other = R"({"id": "Other", "class": "GameObject", "fields": {"m_Name": "Other", "m_IsActive": true,
      "m_Component": [{"component": "Other/Transform"}]}},)";
    const std::string loops[] = {
        camera + R"({"id": "Camera/Transform", "class": "Transform", "fields": {"m_GameObject": "Camera", "m_Father": "Camera/Transform",
          "m_Children": ["Camera/Transform"]}})",
        camera + other + R"({"id": "Camera/Transform", "class": "Transform", "fields": {"m_GameObject": "Camera", "m_Father": "Other/Transform",
          "m_Children": ["Other/Transform"]}},
        {"id": "Other/Transform", "class": "Transform", "fields": {"m_GameObject": "Other", "m_Father": "Camera/Transform",
          "m_Children": ["Camera/Transform"]}})",
    };
    for (const std::string& objects : loops)
    {
        const PlayerTestFolder content;
        std::filesystem::copy(VZ_PLAYER_FIXTURES "/BlueCamera", content.path, std::filesystem::copy_options::recursive);
        ASSERT_FALSE(content.Write("Scenes/BlueCamera.json", "{\"objects\": [" + objects + "]}").empty());
        ASSERT_FALSE(content.Write("Settings.json", settings).empty());
        const ContentBundle bundle(content.path.string());
        ASSERT_TRUE(bundle.built) << objects;
        // A hang is ended from outside and fails the case.
        const TestProcessRun run =
            RunPlayerProcess("--host-clock=virtual --host-frames=30 --host-bundle='" + bundle.path.string() + "'", "timeout -s KILL 60");
        EXPECT_EQ(0, run.exitCode) << objects << run.output.substr(0, 4000);
        EXPECT_NE(std::string::npos, run.output.find("CheckConsistency: Transform is its own ancestor; its parent link was removed"))
            << objects << run.output.substr(0, 4000);
    }
}

// A scene or shared-assets file that is missing, or a folder in its place, is named in an error
// line; the load goes on without its objects and the run ends as usual.
TEST(PlayerProgram, AMissingOrUnreadableSceneFileIsNamedAndTheLoadGoesOn)
{
    for (const char* name : {"level0", "level1", "sharedassets0.assets"})
        for (const bool folderInItsPlace : {false, true})
        {
            const PlayerTestFolder folder;
            const std::string bundle = folder.path.string() + "/b";
            ASSERT_EQ(0, std::system(("cp -r '" VZ_DEMO_BUNDLE "' '" + bundle + "'").c_str()));
            const std::string file = bundle + "/Data/" + name;
            ASSERT_TRUE(std::filesystem::remove(file)) << file;
            if (folderInItsPlace)
                std::filesystem::create_directory(file);
            const TestProcessRun run =
                RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=300 --host-bundle='" + bundle + "'");
            EXPECT_EQ(0, run.exitCode) << name << run.output.substr(0, 4000);
            EXPECT_NE(std::string::npos, run.output.find("Could not open file " + std::string(name) + " for read\n"))
                << name << (folderInItsPlace ? " (folder)" : "") << run.output.substr(0, 4000);
        }
}

// The prefix that holds the player to the megabytes of memory, so that a blow-up ends the run
// rather than taking the machine: a limit on its data, or under AddressSanitizer, whose shadow
// memory no data limit leaves room for, the sanitizer's own limit on its resident memory.
std::string MemoryLimitPrefix(int megabytes)
{
#if defined(__SANITIZE_ADDRESS__)
    const char* options = std::getenv("ASAN_OPTIONS");
    return "env ASAN_OPTIONS='" + std::string(options != nullptr ? options : "") + ":hard_rss_limit_mb=" + std::to_string(megabytes) + "'";
#else
    return "prlimit --data=" + std::to_string(int64_t(megabytes) * 1000000);
#endif
}

// Runs ./run.sh's default script on the bundle with the home, within a data limit of 4 GB (a hang
// is ended from outside and fails the run), and wants the report, an exit status of 0 and the
// usual end; returns the run's output. The device runs on the main thread: the loader, the job
// workers and the device's uploads meet the damage alike in every device mode, and the run's 3,600
// frames then wait for no hand-over to a render thread, which on a loaded machine costs more than
// the frames themselves.
std::string ExpectTheDefaultRunToReport(const std::filesystem::path& bundle, const std::filesystem::path& home,
                                        const std::vector<std::string>& reports)
{
    const TestProcessRun run = RunPlayerProcess("--host-bundle='" + bundle.string() + "' --host-home='" + home.string() +
                                                    "' --host-clock=virtual --host-frames=3600 --host-device=iPad7,5 --host-draw-taken-only "
                                                    "--host-script='" VZ_DEFAULT_RUN_SCRIPT "' -force-gfx-st",
                                                "timeout -s KILL 300 " + MemoryLimitPrefix(4000));
    const std::string end = run.output.substr(run.output.size() - std::min<size_t>(run.output.size(), 4000));
    EXPECT_EQ(0, run.exitCode) << run.output.substr(0, 8000) << "\n...\n" << end;
    for (const std::string& report : reports)
        EXPECT_NE(std::string::npos, run.output.find(report)) << report << "\n" << run.output.substr(0, 8000);
    EXPECT_EQ(std::string::npos, run.output.find("System out of memory")) << run.output.substr(0, 8000);
    EXPECT_NE(std::string::npos, run.output.find("-> applicationWillTerminate()")) << end;
    return run.output;
}

// Copies of the built UI scene (Data/level2) with bytes of their objects changed
// (Fixtures/DamagedScenes): the loader reports the file and repairs what it can, and the run of
// ./run.sh's default script (its scene changes unload the damaged scene, its quit destroys the
// rest) ends as usual. The copies are kept because each once ended the player or hung it: a transform left
// with a slot in a freed block (a, and the three bytes of c-three-bytes: two RectTransforms and
// a GameObject) or with none (b), a game object with two transforms whose destruction freed one
// still listed as a child (c), a rectangle of about 1e20 whose grid cells overflowed the batch
// sort's integers and took memory without bound (d; the run has a data limit, so that a blow-up
// fails it rather than the machine), and a merge of two transforms of one game object, one below
// the other, that made a loop of parents the block's build went round for ever (e; a hang is
// ended from outside and fails the case). A copy of the editor's scene (Data/level4) whose page
// list's page limit became 5,308,428 made as many blank pictures at once, past the data limit.
TEST(PlayerProgram, DamagedCopiesOfTheUISceneAreReportedAndTheRunEnds)
{
    const std::pair<const char*, const char*> damaged[] = {
        {"level2", "a"}, {"level2", "b"}, {"level2", "c"}, {"level2", "c-three-bytes"}, {"level2", "d"}, {"level2", "e"}, {"level4", "page-limit"}};
    for (const auto& [scene, copy] : damaged)
    {
        const std::string name = std::string(scene) + "-damaged-" + copy;
        SCOPED_TRACE(name);
        const PlayerTestFolder folder;
        const std::filesystem::path bundle = folder.path / "b";
        const std::filesystem::path data = bundle / "Data";
        const std::filesystem::path home = folder.path / "h";
        ASSERT_TRUE(std::filesystem::create_directories(data));
        ASSERT_TRUE(std::filesystem::create_directories(home));
        // The built content beside the program by links, but for the scene file, which is the
        // damaged copy.
        const std::filesystem::path built = std::filesystem::path(VZ_PLAYER_PROGRAM).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(built / "Data"))
            if (entry.path().filename() != scene)
                std::filesystem::create_symlink(entry.path(), data / entry.path().filename());
        std::filesystem::copy_file(built / "Info.plist", bundle / "Info.plist");
        const std::string unpack = "gunzip -c '" VZ_PLAYER_FIXTURES "/DamagedScenes/" + name + ".gz' > '" + (data / scene).string() + "'";
        ASSERT_EQ(0, std::system(unpack.c_str()));

        ExpectTheDefaultRunToReport(bundle, home, {"The file '" + (data / scene).string() + "' is corrupted! Remove it and launch vuzad again!"});
    }
}

// Stored rotations that are not of unit length (Fixtures/StoredRotations): the load makes them so
// before a script reads them, (0, 0.7072, 0, 0.7072) divided by its length and (0, 0, 0, 0) the
// identity.
TEST(PlayerProgram, LoadedRotationsReachScriptsOfUnitLength)
{
    const FixtureBundle bundle("StoredRotations");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run =
        RunPlayerProcess("--host-clock=virtual --host-frames=5 --host-draw-taken-only --host-bundle='" + bundle.path.string() + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    const float unit = 0.7072f / std::sqrt(2.0f * 0.7072f * 0.7072f);
    const struct
    {
        const char* name;
        float x, y, z, w;
    } cases[] = {{"Long", 0.0f, unit, 0.0f, unit}, {"Zero", 0.0f, 0.0f, 0.0f, 1.0f}};
    for (const auto& expected : cases)
    {
        SCOPED_TRACE(expected.name);
        const std::string line = std::string("local rotation ") + expected.name + " ";
        const size_t at = run.output.find(line);
        ASSERT_NE(std::string::npos, at) << run.output;
        float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
        ASSERT_EQ(4, std::sscanf(run.output.c_str() + at + line.size(), "%f %f %f %f", &x, &y, &z, &w)) << run.output;
        EXPECT_NEAR(1.0, std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w), 1e-6);
        EXPECT_NEAR(expected.x, x, 1e-6f);
        EXPECT_NEAR(expected.y, y, 1e-6f);
        EXPECT_NEAR(expected.z, z, 1e-6f);
        EXPECT_NEAR(expected.w, w, 1e-6f);
    }
}

// A bundle of the built content beside the program, by links, with its own copies of some data
// files (by name) holding the bytes.
struct BuiltContentWithOwnFile : PlayerTestFolder
{
    BuiltContentWithOwnFile(const std::string& name, const std::vector<char>& bytes)
        : BuiltContentWithOwnFile(std::map<std::string, std::vector<char>>{{name, bytes}})
    {
    }
    explicit BuiltContentWithOwnFile(const std::map<std::string, std::vector<char>>& files)
    {
        const std::filesystem::path built = std::filesystem::path(VZ_PLAYER_PROGRAM).parent_path();
        std::error_code failed;
        std::filesystem::create_directories(path / "b" / "Data", failed);
        std::filesystem::create_directories(path / "h", failed);
        for (const auto& entry : std::filesystem::directory_iterator(built / "Data", failed))
            if (files.count(entry.path().filename().string()) == 0)
                std::filesystem::create_symlink(entry.path(), path / "b" / "Data" / entry.path().filename(), failed);
        std::filesystem::copy_file(built / "Info.plist", path / "b" / "Info.plist", failed);
        bool written = true;
        for (const auto& [name, bytes] : files)
        {
            std::ofstream out(path / "b" / "Data" / name, std::ios::binary);
            out.write(bytes.data(), std::streamsize(bytes.size()));
            written = written && out.good();
        }
        ready = !failed && written;
    }
    bool ready = false;
};

std::vector<char> ReadWholeFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Steps over a stored node's bytes from at along its stored tree, as the tolerant reader does, and
// sets found to where the field at target starts on the way. Paths name the fields from the
// object down, joined by '.', an array's element as "[i]" ("m_Clip.m_Curves[3].m_Index"). False
// when the bytes end before the node does.
bool WalkStoredNode(const TypeTreeIterator& node, const std::string& path, const std::vector<char>& bytes, size_t end, size_t& at,
                    const std::string& target, size_t& found)
{
    if (path == target)
        found = at;
    const TypeTreeNode& stored = node.GetNode();
    if (stored.IsArray())
    {
        const TypeTreeIterator element = node.Children().IsNull() ? TypeTreeIterator() : node.Children().Next();
        int32_t count = 0;
        if (element.IsNull() || at + 4 > end)
            return false;
        std::memcpy(&count, bytes.data() + at, 4);
        at += 4;
        if (count < 0)
            return false;
        const TypeTreeNode& elementNode = element.GetNode();
        if (element.Children().IsNull() && elementNode.m_ByteSize > 0 && (elementNode.m_MetaFlag & kMetaAlignAfter) == 0)
        {
            const std::string prefix = path + "[";
            if (target.rfind(prefix, 0) == 0)
            {
                const size_t index = std::strtoul(target.c_str() + prefix.size(), nullptr, 10);
                if (index < static_cast<size_t>(count))
                    found = at + index * static_cast<size_t>(elementNode.m_ByteSize);
            }
            at += static_cast<size_t>(count) * static_cast<size_t>(elementNode.m_ByteSize);
        }
        else
            for (int32_t i = 0; i < count; ++i)
                if (!WalkStoredNode(element, path + "[" + std::to_string(i) + "]", bytes, end, at, target, found))
                    return false;
    }
    else if (!node.Children().IsNull())
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        {
            // A vector's or string's "Array" stands for the field that holds it.
            const bool holdsItsField = child.GetNode().IsArray() && std::strcmp(child.Name(), "Array") == 0;
            const std::string childPath = holdsItsField ? path : path.empty() ? std::string(child.Name()) : path + "." + child.Name();
            if (!WalkStoredNode(child, childPath, bytes, end, at, target, found))
                return false;
        }
    }
    else if (stored.m_ByteSize >= 0)
        at += static_cast<size_t>(stored.m_ByteSize);
    else
        return false;
    if ((stored.m_MetaFlag & kMetaAlignAfter) != 0)
        at = (at + 3) & ~static_cast<size_t>(3);
    return at <= end;
}

// A built serialized file's bytes, with its objects found through the engine's reader of the file
// and their fields through the type trees the file stores, so that a damage made to a field holds
// when the data is built again.
struct StoredObjects
{
    explicit StoredObjects(const std::filesystem::path& file)
        : bytes(ReadWholeFile(file))
        , m_OwnsReadManager(GetAsyncReadManager() == nullptr)
    {
        // The file's reader reads through the read thread, which this process runs once its
        // engine has started a player (made here until then).
        if (m_OwnsReadManager)
            CreateAsyncReadManager();
        m_File = VZ_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        // The fields are read and written in this machine's byte order, the built files' order.
        opened = m_File->Init(core::string(file.c_str()), ResourceImageGroup(), 7168, false, serialized_file::kOptionAlwaysSet) == 0 &&
                 !m_File->IsBigEndian();
    }
    ~StoredObjects()
    {
        m_File->Release();
        if (m_OwnsReadManager)
            DestroyAsyncReadManager();
    }
    StoredObjects(const StoredObjects&) = delete;
    StoredObjects& operator=(const StoredObjects&) = delete;

    // Where the field at path of the object of the class named name starts in the file's bytes;
    // npos when no such object stores the field. An object is named by its m_Name, or, without
    // one, by that of its game object (a component); pathID receives the object's path ID.
    size_t FieldOffset(const std::string& className, const std::string& name, const std::string& path, int64_t* pathID = nullptr) const
    {
        for (const SerializedObjectRecord& record : m_File->GetObjects())
        {
            const TypeTree* tree = m_File->GetTypes()[record.m_TypeIndex].m_TypeTree;
            if (tree == nullptr || className != tree->Root().Type() || NameOf(record) != name)
                continue;
            const size_t offset = Field(*tree, record.m_ByteStart, std::min(bytes.size(), size_t(record.m_ByteStart) + record.m_ByteSize), path);
            if (offset == std::string::npos)
                continue;
            if (pathID != nullptr)
                *pathID = record.m_PathID;
            return offset;
        }
        return std::string::npos;
    }
    // The file ID by which the file's references name the file called name: 0 for the file
    // itself, i for its external i; -1 when it names no such file.
    int32_t FileID(const std::filesystem::path& self, const std::string& name) const
    {
        if (self.filename() == name)
            return 0;
        for (size_t i = 0; i < m_File->GetExternalCount(); ++i)
            if (std::filesystem::path(m_File->GetExternal(i).pathName.c_str()).filename() == name)
                return int32_t(i + 1);
        return -1;
    }
    // The names of the stored objects of the class, in stored order.
    std::vector<std::string> Names(const std::string& className) const
    {
        std::vector<std::string> names;
        for (const SerializedObjectRecord& record : m_File->GetObjects())
        {
            const TypeTree* tree = m_File->GetTypes()[record.m_TypeIndex].m_TypeTree;
            if (tree == nullptr || className != tree->Root().Type())
                continue;
            const size_t start = record.m_ByteStart;
            names.push_back(StringField(*tree, start, std::min(bytes.size(), start + record.m_ByteSize), "m_Name"));
        }
        return names;
    }
    // The stored string that starts at offset.
    std::string StringAt(size_t offset) const
    {
        int32_t length = 0;
        if (offset > bytes.size() || bytes.size() - offset < 4)
            return {};
        std::memcpy(&length, bytes.data() + offset, 4);
        if (length < 0 || static_cast<size_t>(length) > bytes.size() - offset - 4)
            return {};
        return std::string(bytes.data() + offset + 4, static_cast<size_t>(length));
    }

    std::vector<char> bytes;
    bool opened = false;

private:
    std::string NameOf(const SerializedObjectRecord& record) const
    {
        const TypeTree& tree = *m_File->GetTypes()[record.m_TypeIndex].m_TypeTree;
        const size_t start = record.m_ByteStart;
        const size_t end = std::min(bytes.size(), start + record.m_ByteSize);
        const std::string name = StringField(tree, start, end, "m_Name");
        const size_t gameObject = name.empty() ? Field(tree, start, end, "m_GameObject.m_PathID") : std::string::npos;
        if (gameObject == std::string::npos || gameObject + 8 > end)
            return name;
        int64_t id = 0;
        std::memcpy(&id, bytes.data() + gameObject, 8);
        // The table is sorted by path ID.
        const dynamic_array<SerializedObjectRecord>& records = m_File->GetObjects();
        const SerializedObjectRecord* owner =
            std::lower_bound(records.begin(), records.end(), id, [](const SerializedObjectRecord& r, int64_t pathID) { return r.m_PathID < pathID; });
        if (owner == records.end() || owner->m_PathID != id || id == record.m_PathID || m_File->GetTypes()[owner->m_TypeIndex].m_TypeTree == nullptr)
            return name;
        return NameOf(*owner);
    }
    size_t Field(const TypeTree& tree, size_t start, size_t end, const std::string& path) const
    {
        size_t at = start, found = std::string::npos;
        WalkStoredNode(tree.Root(), "", bytes, end, at, path, found);
        return found;
    }
    std::string StringField(const TypeTree& tree, size_t start, size_t end, const std::string& path) const
    {
        const size_t offset = Field(tree, start, end, path);
        return offset == std::string::npos ? std::string() : StringAt(offset);
    }

    bool m_OwnsReadManager;
    SerializedFile* m_File = nullptr;
};

// Copies of the built shared assets with one field of one object changed, the object and field
// found through the file's stored type trees, so that each damage holds when the data is built
// again: the player reports the object, leaves it out (a texture without pixels, an empty clip),
// and the run of ./run.sh's default script ends as usual within the damaged scenes' data limit.
// Each once ended the player: the splash texture (1024 x 768, RGBA32) read as 11520 high had the
// device read past its pixels on the render thread; the idle clip's index of the value of a
// binding slot (-1, none) far past its values had root motion read out of range; the kind of a
// transform binding of the press clip (3, scale) read as 78, no kind a transform has, had the
// evaluation write through a missing mask on a job worker; the class of the sprite binding of the
// idle and point clips (212, the sprite renderer) read as 0, the root object class, had the
// sprite binding write into the game object's first component as into a sprite renderer; those
// two clips are read once, and reported once. A texture's stored image size with bit 30 set or at
// 2^31 - 1 once reserved a gigabyte or two before its pixels were counted (two such textures took
// the player past its data limit); a row may damage a second object of the class in the same way,
// and each object is then reported. The built-in font (in the default resources) with its start
// offset's bit 31 set once overflowed the index of every character the run's texts asked for; it
// is read with offset 0. The image data count of every texture of the built-in
// resources read as 0 once had its pixels read as a resource-file range and trusted (the texture
// Soft's named 16,777,215 bytes of no file, and the device read its 32 x 32 texels from a store of
// a pixel's bytes): each texture the run reads (Soft, VuzadSplash-cube) is refused, naming itself.
// A row may damage every object of the class whose field holds another value.
TEST(PlayerProgram, DamagedFieldsOfTheSharedAssetsAreReportedAndTheRunEnds)
{
    const struct
    {
        const char* file;
        const char* className;
        const char* name;
        const char* field;
        int32_t value;
        const char* report;
        const char* alsoName = nullptr;
        const char* alsoReport = nullptr;
        bool once = false;
        // The field of every object of the class that holds another value is changed.
        bool every = false;
    } damaged[] = {
        {"sharedassets1.assets", "Texture2D", "Splash", "m_Height", 11520, "Texture data of 'Splash' does not hold its size and format"},
        {"sharedassets1.assets",
         "Texture2D",
         "Splash",
         "m_CompleteImageSize",
         3145728 | (1 << 30),
         "Texture data of 'Splash' does not hold its size and format"},
        {"sharedassets1.assets",
         "Texture2D",
         "Splash",
         "m_CompleteImageSize",
         INT32_MAX,
         "Texture data of 'Splash' does not hold its size and format"},
        {"sharedassets1.assets",
         "Texture2D",
         "Splash",
         "m_CompleteImageSize",
         INT32_MAX,
         "Texture data of 'Splash' does not hold its size and format",
         "EngineLogo",
         "Texture data of 'EngineLogo' does not hold its size and format"},
        {"sharedassets3.assets", "AnimationClip", "Idle", "m_MuscleClip.m_IndexArray[12]", 0x24FFFFFF, "The animation clip 'Idle' cannot be loaded"},
        {"sharedassets4.assets",
         "AnimationClip",
         "Press",
         "m_ClipBindingConstant.genericBindings[0].attribute",
         78,
         "The animation clip 'Press' cannot be loaded"},
        {"sharedassets3.assets",
         "AnimationClip",
         "Idle",
         "m_ClipBindingConstant.genericBindings[0].typeID",
         0,
         "Animation Clip 'Idle': binding 0 binds nothing",
         nullptr,
         nullptr,
         true},
        {"sharedassets3.assets",
         "AnimationClip",
         "Point",
         "m_ClipBindingConstant.genericBindings[0].typeID",
         0,
         "Animation Clip 'Point': binding 0 binds nothing",
         nullptr,
         nullptr,
         true},
        {"vuzad default resources",
         "Font",
         "Arial",
         "m_AsciiStartOffset",
         INT32_MIN,
         "Font 'Arial' has an invalid m_AsciiStartOffset (-2147483648); 0 is used",
         nullptr,
         nullptr,
         true},
        {"vuzad default resources",
         "Texture2D",
         "Soft",
         "image data",
         0,
         "Texture data of 'Soft' is not in its resource file: ",
         nullptr,
         "Texture data of 'VuzadSplash-cube' does not hold its size and format",
         false,
         true},
    };
    const std::filesystem::path built = std::filesystem::path(VZ_PLAYER_PROGRAM).parent_path() / "Data";
    for (const auto& c : damaged)
    {
        SCOPED_TRACE(std::string(c.file) + ": " + (c.every ? "every " + std::string(c.className) : c.name) +
                     (c.alsoName != nullptr ? std::string(" and ") + c.alsoName : "") + " " + c.field);
        std::vector<char> bytes;
        std::vector<std::string> reports{c.report};
        if (c.alsoReport != nullptr)
            reports.emplace_back(c.alsoReport);
        {
            const StoredObjects objects(built / c.file);
            ASSERT_TRUE(objects.opened);
            bytes = objects.bytes;
            std::vector<std::string> names{c.name};
            if (c.alsoName != nullptr)
                names.emplace_back(c.alsoName);
            if (c.every)
                names = objects.Names(c.className);
            size_t changed = 0;
            for (const std::string& name : names)
            {
                const size_t at = objects.FieldOffset(c.className, name, c.field);
                ASSERT_LE(at, objects.bytes.size() - 4) << name << ": no such object or field";
                int32_t stored = 0;
                std::memcpy(&stored, bytes.data() + at, 4);
                if (c.every && stored == c.value)
                    continue;
                ASSERT_NE(c.value, stored) << name;
                std::memcpy(bytes.data() + at, &c.value, 4);
                ++changed;
            }
            ASSERT_GT(changed, c.every ? size_t(2) : size_t(0));
        }
        const BuiltContentWithOwnFile bundle(c.file, bytes);
        ASSERT_TRUE(bundle.ready);
        const std::string output = ExpectTheDefaultRunToReport(bundle.path / "b", bundle.path / "h", reports);
        const size_t first = output.find(c.report);
        if (c.once && first != std::string::npos)
        {
            EXPECT_EQ(std::string::npos, output.find(c.report, first + 1)) << "reported twice";
        }
    }
}

// Copies of the built levels and shared assets in which one reference of each kind names an
// object of another class (the file ID and path ID of the object written into the reference):
// a component's game object a transform, a sprite's texture a sprite, a material's shader, an
// animator's controller, a text's font and an image's sprite each a texture. Each reads as null
// as before, and each is now reported in the run of ./run.sh's default script, naming the object
// that holds it, its field and both classes (before, nothing was said of any): once each time its
// holder is loaded (the menu's scene twice), however often it is resolved. The references are
// resolved when read (the game object, the managed font and sprite fields) or on use (the others,
// every frame). One run holds all.
TEST(PlayerProgram, ReferencesToObjectsOfAnotherClassAreReportedOnceEachTimeTheirHolderLoads)
{
    const struct
    {
        const char* file;
        const char* className;
        const char* name;
        const char* field;
        // The object the reference is made to name: its file, class and name.
        const char* targetFile;
        const char* targetClass;
        const char* targetName;
        const char* report;
        // How often the run loads the holder.
        size_t loads;
    } damaged[] = {
        {"level1",
         "Camera",
         "Main Camera",
         "m_GameObject",
         "level1",
         "Transform",
         "Main Camera",
         "Camera 'Camera': reference m_GameObject reads as null, its object is a Transform, not a GameObject",
         1},
        {"sharedassets2.assets",
         "Sprite",
         "Sun",
         "m_RD.texture",
         "sharedassets2.assets",
         "Sprite",
         "Sun",
         "Sprite 'Sun': reference m_RD.texture reads as null, its object is a Sprite, not a Texture2D",
         1},
        {"sharedassets4.assets",
         "Material",
         "Brush stroke",
         "m_Shader",
         "sharedassets4.assets",
         "Texture2D",
         "Editor",
         "Material 'Brush stroke': reference m_Shader reads as null, its object is a Texture2D, not a Shader",
         1},
        {"level2",
         "Animator",
         "Item",
         "m_Controller",
         "sharedassets2.assets",
         "Texture2D",
         "Label",
         "Animator 'Item': reference m_Controller reads as null, its object is a Texture2D, not a RuntimeAnimatorController",
         2},
        {"level2",
         "MonoBehaviour",
         "Title",
         "m_FontData.m_Font",
         "sharedassets2.assets",
         "Texture2D",
         "Label",
         "MonoBehaviour 'Title': reference m_Font reads as null, its object is a Texture2D, not a Font",
         2},
        {"level2",
         "MonoBehaviour",
         "Picture",
         "m_Sprite",
         "sharedassets2.assets",
         "Texture2D",
         "Star",
         "MonoBehaviour 'Picture': reference m_Sprite reads as null, its object is a Texture2D, not a Sprite",
         2},
    };
    const std::filesystem::path built = std::filesystem::path(VZ_PLAYER_PROGRAM).parent_path() / "Data";
    std::map<std::string, std::vector<char>> files;
    for (const auto& c : damaged)
    {
        SCOPED_TRACE(std::string(c.file) + ": " + c.className + " " + c.name + " " + c.field);
        int64_t target = 0;
        ASSERT_NE(std::string::npos, StoredObjects(built / c.targetFile).FieldOffset(c.targetClass, c.targetName, "", &target)) << "no such object";
        const StoredObjects objects(built / c.file);
        ASSERT_TRUE(objects.opened);
        const int32_t fileID = objects.FileID(built / c.file, c.targetFile);
        ASSERT_GE(fileID, 0) << c.file << " names no " << c.targetFile;
        const size_t at = objects.FieldOffset(c.className, c.name, std::string(c.field) + ".m_FileID");
        ASSERT_LE(at, objects.bytes.size() - 12) << "no such object or field";
        std::vector<char>& bytes = files.try_emplace(c.file, objects.bytes).first->second;
        std::memcpy(bytes.data() + at, &fileID, 4);
        std::memcpy(bytes.data() + at + 4, &target, 8);
    }
    const BuiltContentWithOwnFile bundle(files);
    ASSERT_TRUE(bundle.ready);
    std::vector<std::string> reports;
    for (const auto& c : damaged)
        reports.emplace_back(c.report);
    const std::string output = ExpectTheDefaultRunToReport(bundle.path / "b", bundle.path / "h", reports);
    for (const auto& c : damaged)
    {
        size_t count = 0;
        for (size_t at = output.find(c.report); at != std::string::npos; at = output.find(c.report, at + 1))
            ++count;
        EXPECT_EQ(c.loads, count) << c.report;
    }
    EXPECT_EQ(std::string::npos, output.find("A reference reads as null")) << "a reference reported without its holder";
}

// Every built level with 64 random bytes of its object data changed (after the header's data
// offset, bytes 12 to 15, big-endian), one copy a level and seed: the player loads the copy by a
// scene change, runs it for two seconds of frames, unloads it by the next scene change and quits;
// the run ends with 0, without a crash and within a data limit of 2 GB. One round (seed 1) by
// default; VZ_MUTATED_LEVEL_SECONDS=N makes rounds with the following seeds until N seconds have
// passed. A failing copy is kept in the test's temporary folder and named.
TEST(PlayerProgram, MutatedCopiesOfEveryBuiltLevelLoadRunAndUnload)
{
    const std::filesystem::path built = std::filesystem::path(VZ_PLAYER_PROGRAM).parent_path() / "Data";
    int levels = 0;
    while (std::filesystem::exists(built / ("level" + std::to_string(levels))))
        ++levels;
    ASSERT_GE(levels, 2);
    const char* secondsText = std::getenv("VZ_MUTATED_LEVEL_SECONDS");
    const double seconds = secondsText != nullptr ? std::atof(secondsText) : 0.0;
    const auto start = std::chrono::steady_clock::now();
    int runs = 0;
    for (uint32_t seed = 1;; ++seed)
    {
        for (int level = 0; level < levels; ++level, ++runs)
        {
            const std::string name = "level" + std::to_string(level);
            std::vector<char> bytes = ReadWholeFile(built / name);
            ASSERT_GE(bytes.size(), 16u) << name;
            const uint32_t dataOffset = uint32_t(uint8_t(bytes[12])) << 24 | uint32_t(uint8_t(bytes[13])) << 16 | uint32_t(uint8_t(bytes[14])) << 8 |
                                        uint32_t(uint8_t(bytes[15]));
            ASSERT_LT(dataOffset, bytes.size()) << name;
            std::mt19937 random(seed * 1000u + uint32_t(level));
            for (int i = 0; i < 64; ++i)
            {
                const size_t at = dataOffset + random() % (bytes.size() - dataOffset);
                bytes[at] = char(random() & 0xFF);
            }
            const BuiltContentWithOwnFile bundle(name, bytes);
            ASSERT_TRUE(bundle.ready) << name;
            // The scene after it unloads it (the first scene, once loaded, for the others).
            const int next = level == 1 ? 2 : 1;
            const std::string script =
                bundle.Write("s.txt", "t=6 load-scene " + std::to_string(level) + "\nt=8 load-scene " + std::to_string(next) + "\nt=9 quit\n");
            const TestProcessRun run = RunPlayerProcess(
                "--host-bundle='" + (bundle.path / "b").string() + "' --host-home='" + (bundle.path / "h").string() +
                    "' --host-clock=virtual --host-frames=600 --host-device=iPad7,5 --host-draw-taken-only --host-script='" + script + "'",
                MemoryLimitPrefix(2048));
            const bool crashed = run.output.find("Crash: signal") != std::string::npos;
            const bool outOfMemory = run.output.find("System out of memory") != std::string::npos;
            if (run.exitCode != 0 || crashed || outOfMemory)
            {
                const std::string kept = testing::TempDir() + "mutated-" + name + "-seed" + std::to_string(seed);
                std::ofstream(kept, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
                ADD_FAILURE() << name << " with seed " << seed << " (kept as " << kept << "): exit " << run.exitCode
                              << run.output.substr(run.output.size() - std::min<size_t>(run.output.size(), 6000));
            }
        }
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
            break;
    }
    std::printf("%d mutated copies run\n", runs);
}

TEST(PlayerProgram, ADataFolderWithoutGlobalManagersIsNamedAndEndsWithOne)
{
    TemporaryBundle bundle;
    // The managed folder of the built data, so that the runtime starts.
    std::system(("cp -r '" + std::string(GetBundlePath()) + "/Data/Managed' '" + bundle.data() + "/'").c_str());
    const TestProcessRun run = RunDemoProcess("--host-bundle='" + bundle.path.string() + "'");
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("No GlobalGameManagers file was found at " + bundle.data() + ", quitting player!\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("   engine initialization failed\n")) << run.output;
}

TEST(PlayerProgram, AManagersFileWithoutPlayerSettingsFailsWithIndexZero)
{
    TemporaryBundle bundle;
    std::system(("cp -r '" + std::string(GetBundlePath()) + "/Data/Managed' '" + bundle.data() + "/'").c_str());
    std::system(("cp '" + std::string(GetBundlePath()) + "/Data/globalgamemanagers.assets' '" + bundle.data() + "/globalgamemanagers'").c_str());
    const TestProcessRun run = RunDemoProcess("--host-bundle='" + bundle.path.string() + "'");
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos,
              run.output.find("PlayerInitEngineNoGraphics settings: Failed to load PlayerSettings (internal index #0).\r\nMost likely data "
                              "file is corrupted, or built with mismatching\r\neditor and platform support versions.\n"))
        << run.output;
}

// A resources file that cannot be read is reported at the start as the other data files are, and
// the player runs on.
TEST(PlayerProgram, AnEmptyOrTruncatedResourcesFileIsReportedAtTheStart)
{
    for (const bool empty : {true, false})
    {
        SCOPED_TRACE(empty ? "empty" : "truncated");
        TemporaryBundle bundle;
        std::system(("cp -r '" + std::string(GetBundlePath()) + "/Data/.' '" + bundle.data() + "/'").c_str());
        std::system(("cp '" + std::string(GetBundlePath()) + "/Info.plist' '" + bundle.path.string() + "/'").c_str());
        const std::filesystem::path resources = bundle.data() + "/resources.assets";
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(resources, error);
        ASSERT_FALSE(error) << "the built data has a resources file";
        std::filesystem::resize_file(resources, empty ? 0 : size / 2, error);
        ASSERT_FALSE(error);

        const TestProcessRun run = RunDemoProcess("--host-bundle='" + bundle.path.string() + "' --host-clock=virtual --host-frames=3");
        EXPECT_EQ(0, run.exitCode) << run.output;
        // The serialized-file reader's error, as for a scene file that cannot be read.
        const std::string report = "Unknown error occurred while loading '" + resources.string() + "'.\n \n(Filename: ";
        const size_t at = run.output.find(report);
        ASSERT_NE(std::string::npos, at) << run.output;
        EXPECT_LT(run.output.find("Runtime/Serialize/SerializedFile Line: ", at), run.output.find('\n', at + report.size())) << run.output;
    }
}

// What two virtual-clock runs print alike: the output without the lines that hold a native handle
// (the GL context's) or a thread's id (the GI workers'), and without the lines the loading thread prints. The loading thread performs an
// operation while the main thread integrates the one before it, so where its lines fall among the
// main thread's depends on the threads' pace; they go to loadingLines, sorted.
std::string ComparableOutput(const std::string& output, std::vector<std::string>& loadingLines)
{
    std::string kept;
    size_t start = 0;
    while (start < output.size())
    {
        const size_t end = std::min(output.find('\n', start), output.size());
        const std::string line = output.substr(start, end - start);
        if (line.find(" Unused Serialized files (Serialized files now loaded: ") != std::string::npos)
            loadingLines.push_back(line);
        else if (line.find("Context handle ") == std::string::npos && line.rfind("  Thread -> id: ", 0) != 0)
            kept += line + "\n";
        start = end + 1;
    }
    std::sort(loadingLines.begin(), loadingLines.end());
    return kept;
}

// The id of the process's thread of the name (kernel thread names keep 15 characters); 0 while
// it has none.
pid_t FindThread(pid_t process, const std::string& name)
{
    std::error_code missing;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", missing))
    {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            return pid_t(std::stoi(task.path().filename().string()));
    }
    return 0;
}

// Waits up to seconds for the process to end: its wait status, or -1 (then it is killed).
int WaitForProcess(pid_t process, int seconds)
{
    int status = 0;
    for (int tick = 0; tick < seconds * 20; ++tick)
    {
        if (waitpid(process, &status, WNOHANG) == process)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(process, SIGKILL);
    waitpid(process, &status, 0);
    return -1;
}

// The player on the real clock with far more frames than the run needs, working in the folder
// with its output in the folder's "output.txt". Once it is in the background (no engine frames
// and no scripts run, so every thread waits in native code), the thread of the name (null: the
// main thread) gets the segmentation-fault signal, as a crash there would raise it. The run's
// wait status, or -1.
int CrashPlayerThread(const PlayerTestFolder& folder, const char* threadName)
{
    const PlayerTestFolder scripts;
    const std::string script = "--host-script=" + scripts.Write("background.txt", "t=0.5 background\n");
    const std::filesystem::path output = folder.path / "output.txt";
    const pid_t player = fork();
    if (player == 0)
    {
        const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (chdir(folder.path.c_str()) == 0 && file >= 0 && dup2(file, 1) >= 0 && dup2(file, 2) >= 0)
            execl(VZ_PLAYER_PROGRAM, VZ_PLAYER_PROGRAM, "--host-clock=real", "--host-frames=100000000", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (player < 0)
        return -1;
    bool background = false;
    for (int tick = 0; tick < 1200 && !background; ++tick)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream file(output);
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        background = text.find("-> applicationDidEnterBackground()\n") != std::string::npos;
    }
    // A slow start (an instrumented build) may reach the background before the thread exists.
    pid_t thread = background ? (threadName != nullptr ? FindThread(player, threadName) : player) : 0;
    for (int tick = 0; tick < 600 && background && thread == 0; ++tick)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        thread = FindThread(player, threadName);
    }
    if (thread != 0)
    {
        // Signalled once it waits in the kernel (the delegate's callback has returned and the
        // thread sleeps in its run loop or queue): two readings of its state in a row say so.
        const std::string stat = "/proc/" + std::to_string(player) + "/task/" + std::to_string(thread) + "/stat";
        for (int tick = 0, sleeping = 0; tick < 500 && sleeping < 2; ++tick)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream file(stat);
            const std::string text{std::istreambuf_iterator<char>(file), {}};
            const size_t name = text.rfind(')');
            sleeping = name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S' ? sleeping + 1 : 0;
        }
        syscall(SYS_tgkill, player, thread, SIGSEGV);
    }
    return WaitForProcess(player, thread != 0 ? 60 : 0);
}

TEST(PlayerProgram, LaunchesInTheLifeCycleOrderStartsGraphicsHeadlessAndTerminatesAfterItsFrames)
{
    const TestProcessRun run = RunDemoProcess("--host-clock=virtual --host-frames=3");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ("",
              MissingInOrder(run.output,
                             {"Built from '2019.2/staging' branch, Version '2019.2.17f1 (8e603399ca02)', Build type 'Release', "
                              "Scripting Backend 'va2rud'\n",
                              "no boot config - using default values",
                              "-> registered mono modules\n",
                              "-> applicationDidFinishLaunching()\n",
                              "-> applicationDidBecomeActive()\n",
                              "Renderer: llvmpipe",
                              "Version:  ",
                              "GLES:     3",
                              "Initialize engine version: ",
                              "-> applicationWillTerminate()\n"}))
        << run.output;
    // Both streams in one pipe: a console line comes once, not mirrored into the log as well.
    const std::string bootLine = "no boot config - using default values\n";
    EXPECT_EQ(run.output.find(bootLine), run.output.rfind(bootLine)) << run.output;
    // Without a debugger the console is mirrored into the log, where that is another file.
    const PlayerTestFolder folder;
    const std::string errors = (folder.path / "errors.txt").string();
    const TestProcessRun separate = RunDemoProcess("--host-clock=virtual --host-frames=3", "", errors);
    std::ifstream errorFile(errors);
    const std::string errorOutput{std::istreambuf_iterator<char>(errorFile), {}};
    EXPECT_EQ(1, Occurrences(separate.output, bootLine)) << separate.output;
    EXPECT_EQ(1, Occurrences(errorOutput, bootLine)) << errorOutput;
    // The application became active once.
    EXPECT_EQ(run.output.find("-> applicationDidBecomeActive()"), run.output.rfind("-> applicationDidBecomeActive()")) << run.output;
    // The display's surfaces become the engine's back buffer whole.
    EXPECT_EQ(std::string::npos, run.output.find("is incomplete")) << run.output;
}

// The files of a folder, by name, with their bytes.
std::vector<std::pair<std::string, std::string>> FolderFiles(const std::string& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        std::ifstream file(entry.path(), std::ios::binary);
        files.emplace_back(entry.path().filename().string(), std::string(std::istreambuf_iterator<char>(file), {}));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The screenshot and the second run's frames go into folders that are made when missing.
TEST(PlayerProgram, EveryFrameIsPresentedAndTwoHeadlessRunsDumpTheSameFrames)
{
    const TemporaryBundle first, second, direct;
    const std::string shot = first.path.string() + "/shots/made/shot.png";
    const std::string script = first.Write("script.txt", "@2 screenshot \"" + shot + "\"\n");
    ASSERT_FALSE(script.empty());
    // Two runs with the render thread, whose pace must change nothing, and one without it.
    const std::string options = "--host-clock=virtual --host-frames=4 --host-script=" + script + " --host-dump=";
    const TestProcessRun run = RunDemoProcess(options + first.data());
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string madeFolder = second.data() + "/made/frames";
    ASSERT_EQ(0, RunDemoProcess(options + madeFolder).exitCode);
    ASSERT_EQ(0, RunDemoProcess("-force-gfx-direct " + options + direct.data()).exitCode);
    const auto frames = FolderFiles(first.data());
    // One dump per presented frame: at least the four frames of the display link.
    EXPECT_GE(frames.size(), 4u);
    EXPECT_EQ("frame00000.png", frames.empty() ? "" : frames[0].first);
    for (const std::string& other : {madeFolder, direct.data()})
    {
        const auto otherFrames = FolderFiles(other);
        EXPECT_EQ(frames.size(), otherFrames.size()) << other;
        for (size_t i = 0; i < std::min(frames.size(), otherFrames.size()); ++i)
            EXPECT_TRUE(frames[i] == otherFrames[i]) << frames[i].first << " against " << other << "/" << otherFrames[i].first;
    }
    const DumpedFrame screenshot(shot);
    EXPECT_FALSE(screenshot.pixels.empty());
    ASSERT_FALSE(frames.empty());
    const DumpedFrame frame(first.data() + "/" + frames[0].first);
    EXPECT_FALSE(frame.pixels.empty());
    EXPECT_EQ(frame.width, screenshot.width);
    EXPECT_EQ(frame.height, screenshot.height);
    EXPECT_GT(screenshot.width, 0u);
}

// The splash frames before the first scene are presented in batch mode too; the player loop's
// frames after it are not: a longer run presents no more frames, while its loop keeps running
// (the keeper's scene change).
TEST(PlayerProgram, StartedInBatchModeTheLoopsFramesPresentNothing)
{
    size_t presented[2] = {};
    const int frames[2] = {200, 300};
    for (int i = 0; i < 2; ++i)
    {
        const TemporaryBundle dumps;
        const TestProcessRun run =
            RunDemoProcess("-batchmode --host-clock=virtual --host-frames=" + std::to_string(frames[i]) + " --host-dump=" + dumps.data());
        ASSERT_EQ(0, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("OnLevelWasLoaded 1\n")) << run.output;
        presented[i] = FolderFiles(dumps.data()).size();
    }
    EXPECT_GT(presented[0], 0u);
    EXPECT_LT(presented[0], size_t(frames[0]));
    EXPECT_EQ(presented[0], presented[1]);
}

TEST(PlayerProgram, AHostScriptThatCannotRunEndsWithOneAndNamesItsFault)
{
    const PlayerTestFolder folder;
    const struct
    {
        std::string path;
        std::string message;
    } cases[] = {
        {folder.Write("bad.txt", "t=1 wobble\n"), "bad.txt: "},
        {(folder.path / "missing.txt").string(), "missing.txt: "},
        {folder.path.string(), folder.path.filename().string() + ": "},
    };
    for (const auto& c : cases)
    {
        const TestProcessRun run = RunDemoProcess("--host-clock=virtual --host-frames=3 --host-script='" + c.path + "'");
        EXPECT_EQ(1, run.exitCode) << c.path << run.output;
        EXPECT_NE(std::string::npos, run.output.find("host script ")) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("-> applicationDidFinishLaunching()")) << run.output;
    }
}

// A FIFO in the place of a file the player reads would block its open for ever, and a link to a
// device would read without end: each is refused with a line naming it, and the run ends.
TEST(PlayerProgram, AFifoOrDeviceInThePlaceOfAFileItReadsIsRefusedAndTheRunEnds)
{
    const struct
    {
        const char* file; // below the copied bundle ("b/") or the home ("h/")
        bool device;      // a link to /dev/zero, else a FIFO
        const char* line;
        int exitCode;
    } cases[] = {
        {"h/script.txt", false, "script.txt\" is not a regular file", 1},
        {"h/script.txt", true, "script.txt\" is not a regular file", 1},
        {"b/Info.plist", false, "Info.plist\" names no bundle identifier", 0},
        {"b/Info.plist", true, "Info.plist\" names no bundle identifier", 0},
        {"h/Library/Preferences/com.vuzad.picturebook.plist", false, "com.vuzad.picturebook.plist\" is no preference list", 0},
        {"b/Data/Managed/PlayerDemoFixture.dll", false, "PlayerDemoFixture.dll' is not a regular file; it is not loaded.", 0},
        {"b/Data/Managed/PlayerDemoFixture.dll", true, "PlayerDemoFixture.dll' is not a regular file; it is not loaded.", 0},
    };
    for (const auto& c : cases)
    {
        const PlayerTestFolder folder;
        const std::string bundle = folder.path.string() + "/b";
        const std::string home = folder.path.string() + "/h";
        ASSERT_EQ(0, std::system(("cp -r '" VZ_DEMO_BUNDLE "' '" + bundle + "' && mkdir -p '" + home + "/Library/Preferences'").c_str()));
        const std::string file = folder.path.string() + "/" + c.file;
        std::filesystem::remove(file);
        if (c.device)
            std::filesystem::create_symlink("/dev/zero", file);
        else
            ASSERT_EQ(0, mkfifo(file.c_str(), 0600)) << file;
        const std::string script = std::string(c.file) == "h/script.txt" ? " --host-script='" + file + "'" : "";
        // A hang is ended from outside and fails the case.
        const TestProcessRun run = RunPlayerProcess(
            "--host-clock=virtual --host-frames=3 --host-bundle='" + bundle + "' --host-home='" + home + "'" + script, "timeout -s KILL 60");
        EXPECT_EQ(c.exitCode, run.exitCode) << c.file << (c.device ? " (device)" : " (FIFO)") << run.output.substr(0, 4000);
        EXPECT_NE(std::string::npos, run.output.find(c.line)) << c.file << (c.device ? " (device)" : " (FIFO)") << run.output.substr(0, 4000);
    }
}

TEST(PlayerProgram, HelpListsEveryHostOptionAndScriptLineAndStartsNothing)
{
    const TestProcessRun run = RunDemoProcess("--host-clock=virtual --help");
    EXPECT_EQ(0, run.exitCode) << run.output;
    for (const char* item : {"--host=",
                             "--host-bundle=",
                             "--host-home=",
                             "--host-clock=",
                             "--host-script=",
                             "--host-frames=",
                             "--host-dump=",
                             "--host-device=",
                             "--host-lang=",
                             "--host-gles-max=",
                             "--host-window-scale=",
                             "--host-auto-dismiss-alerts",
                             "--host-draw-taken-only",
                             "resign-active",
                             "become-active",
                             "background",
                             "foreground",
                             "memory-warning",
                             "quit",
                             "open-url",
                             "alert-press",
                             "touch-down",
                             "screenshot",
                             "load-scene NAME|INDEX",
                             "key INPUT",
                             "text \"TEXT\"",
                             "keyboard-done",
                             "keyboard-cancel",
                             "accel X Y Z",
                             "audio-devices-changed"})
        EXPECT_NE(std::string::npos, run.output.find(item)) << item;
    EXPECT_NE(std::string::npos, run.output.find("--host-audio=PATH.wav|sdl")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("applicationDidFinishLaunching")) << run.output;
}

TEST(PlayerProgram, AnInterruptOrTerminationSignalTerminatesTheApplicationInOrder)
{
    const PlayerTestFolder folder;
    for (const char* signal : {"INT", "TERM"})
    {
        // A log of its own per run: the wait below must not find the previous run's line before
        // the new process has even started.
        const std::string log = (folder.path / (std::string("output-") + signal + ".txt")).string();
        // Far more frames than the run needs: the signals, sent twice once the application is
        // active, end it with one termination.
        const std::string command = std::string("'" VZ_PLAYER_PROGRAM "' --host-clock=real --host-frames=100000000 > '") + log +
                                    "' 2>&1 & pid=$!; while kill -0 $pid 2>/dev/null && ! grep -q 'applicationDidBecomeActive' '" + log +
                                    "'; do sleep 0.05; done; kill -" + signal + " $pid; kill -" + signal + " $pid; wait $pid";
        const TestProcessRun run = RunTestProcess(command);
        std::ifstream file(log);
        const std::string output{std::istreambuf_iterator<char>(file), {}};
        EXPECT_EQ(0, run.exitCode) << signal << output;
        EXPECT_EQ(1, Occurrences(output, "-> applicationWillTerminate()\n")) << signal << output;
    }
}

TEST(PlayerProgram, ACrashOnAnyThreadEndsTheRunWithItsSignalAndLeavesNoReportFiles)
{
    // The render thread is one the managed runtime does not know; the main thread it knows.
    const struct
    {
        const char* thread;
        const char* line;
    } cases[] = {{"VuzadGfxDeviceW", "Crash: signal 11 (Segmentation fault) on the thread \"VuzadGfxDeviceW\"\n"},
                 {nullptr, "Crash: signal 11 (Segmentation fault) on the thread \"VuzadPlayer\"\n"}};
    for (const auto& c : cases)
    {
        const PlayerTestFolder folder;
        const int status = CrashPlayerThread(folder, c.thread);
        std::ifstream file(folder.path / "output.txt");
        const std::string output{std::istreambuf_iterator<char>(file), {}};
        EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status << output;
        EXPECT_NE(std::string::npos, output.find(c.line)) << output;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{"output.txt"}, left) << "the working folder holds no crash report files";
    }
}

TEST(PlayerProgram, AFrameLimitThatEndsTheRunBeforeTheScriptSaysSo)
{
    const PlayerTestFolder folder;
    const std::string script = folder.Write("late.txt", "t=100 background\n@5000 quit\n");
    const TestProcessRun cut = RunDemoProcess("--host-clock=virtual --host-frames=3 --host-script=" + script);
    EXPECT_EQ(0, cut.exitCode) << cut.output;
    EXPECT_NE(std::string::npos, cut.output.find("host: the frame limit (--host-frames=3) ends the run before 2 host-script lines ran\n"))
        << cut.output;
    // A script that has run to its end: not a word.
    const std::string early = folder.Write("early.txt", "@1 memory-warning\n");
    const TestProcessRun whole = RunDemoProcess("--host-clock=virtual --host-frames=3 --host-script=" + early);
    EXPECT_EQ(0, whole.exitCode) << whole.output;
    EXPECT_EQ(std::string::npos, whole.output.find("host: the frame limit")) << whole.output;
}

TEST(PlayerProgram, HostOptionsTheHeadlessHostCannotHonourEndWithOneBeforeTheStart)
{
    const struct
    {
        const char* option;
        const char* message;
    } cases[] = {
        {"--host=window", "--host=window: expected \"headless\" or \"sdl\"\n"},
        {"--host-clock=wall", "--host-clock=wall: expected \"real\" or \"virtual\"\n"},
        {"--host-frames=0", "--host-frames=0: expected a count of at least 1\n"},
        {"--host-framez=3", "--host-framez=3: no such host option\n"},
        {"--host-frames", "--host-frames: no such host option\n"}, // a value option without its value
        {"--host-dump=/dev/null/frames", "--host-dump=/dev/null/frames: the folder cannot be made (Not a directory)\n"},
    };
    for (const auto& c : cases)
    {
        const TestProcessRun run = RunDemoProcess(c.option);
        EXPECT_EQ(1, run.exitCode) << c.option << run.output;
        EXPECT_EQ(c.message, run.output) << c.option;
    }
}

TEST(PlayerProgram, WithoutTheManagedFolderTheRuntimeStartFailsWithOne)
{
    TemporaryBundle bundle;
    const TestProcessRun run = RunDemoProcess("--host-bundle='" + bundle.path.string() + "'");
    EXPECT_EQ(1, run.exitCode) << run.output;
    // The missing folder is named first.
    const std::string missing = "The managed assemblies' folder " + bundle.data() + "/Managed was not found\n   VA2RUD initialization failed\n";
    EXPECT_NE(std::string::npos, run.output.find(missing)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("-> applicationDidBecomeActive()")) << run.output;
}

TEST(PlayerProgram, AGraphicsDeviceThatCannotStartEndsWithOne)
{
    // Without the GL drivers no context can be made: no rendering API, so no device.
    const TestProcessRun run = RunDemoProcess("--host-clock=virtual", "LIBGL_DRIVERS_PATH=/nonexistent");
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("   gfx device intialization failed\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("-> applicationWillTerminate()")) << run.output;
}

TEST(PlayerProgram, AScriptedLifeCycleRunsInOrderAndTwoVirtualClockRunsPrintTheSame)
{
    // The events come once the first scene is in (the splash holds it back for two seconds), so
    // that the loading thread's pace cannot change what is printed.
    const PlayerTestFolder folder;
    const std::string script = folder.Write("script.txt",
                                            "t=3.1 resign-active\nt=3.2 become-active\nt=3.25 memory-warning\n"
                                            "t=3.3 background\nt=3.4 foreground\nt=3.5 open-url vuzad://page/2 mail\n@150 quit\n");
    ASSERT_FALSE(script.empty());
    const std::string arguments = "--host-clock=virtual --host-frames=200 --host-script=" + script;
    // Each stream is kept on its own: how two streams interleave in one pipe is the system's choice.
    const auto run = [&](const char* errorName, std::string& errorOutput) {
        const std::string errors = (folder.path / errorName).string();
        const TestProcessRun result = RunDemoProcess(arguments, "", errors);
        std::ifstream errorFile(errors);
        errorOutput.assign(std::istreambuf_iterator<char>(errorFile), {});
        return result;
    };
    std::string firstErrors, secondErrors;
    const TestProcessRun first = run("first-errors.txt", firstErrors);
    EXPECT_EQ(0, first.exitCode) << first.output << firstErrors;
    EXPECT_EQ("",
              MissingInOrder(first.output,
                             {"-> applicationDidBecomeActive()\n",
                              "-> applicationWillResignActive()\n",
                              "-> applicationDidBecomeActive()\n",
                              "WARNING -> applicationDidReceiveMemoryWarning()\n",
                              "-> applicationWillResignActive()\n",
                              "-> applicationDidEnterBackground()\n",
                              "-> applicationWillEnterForeground()\n",
                              "-> applicationDidBecomeActive()\n",
                              "-> applicationWillTerminate()\n"}))
        << first.output;
    const TestProcessRun second = run("second-errors.txt", secondErrors);
    std::vector<std::string> firstLoading, secondLoading;
    EXPECT_EQ(ComparableOutput(first.output, firstLoading), ComparableOutput(second.output, secondLoading));
    EXPECT_FALSE(firstLoading.empty());
    EXPECT_EQ(firstLoading, secondLoading);
    std::vector<std::string> firstErrorLoading, secondErrorLoading;
    EXPECT_EQ(ComparableOutput(firstErrors, firstErrorLoading), ComparableOutput(secondErrors, secondErrorLoading));
    EXPECT_EQ(firstErrorLoading, secondErrorLoading);
}

// A script's graph of one scripted playable feeding a script output, played from its Start: the
// director's steps give the behaviour OnGraphStart once, in the frame the graph starts, then
// PrepareFrame and ProcessFrame once in every frame from that one on.
TEST(PlayerProgram, AScriptedPlayableStartsOnceThenPreparesAndProcessesOncePerFrame)
{
    const FixtureBundle bundle("Director");
    ASSERT_TRUE(bundle.built);
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=5 --host-bundle='" + bundle.path.string() + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    int started = -1;
    std::vector<std::pair<std::string, int>> calls;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        char callback[32] = {};
        int frame = 0;
        if (std::sscanf(line.c_str(), "director started %d", &frame) == 1)
            started = frame;
        else if (std::sscanf(line.c_str(), "director %31s %d", callback, &frame) == 2)
            calls.emplace_back(callback, frame);
    }
    ASSERT_GE(started, 0) << run.output;
    ASSERT_GE(calls.size(), 5u) << run.output;
    EXPECT_EQ(std::make_pair(std::string("OnGraphStart"), started), calls[0]);
    const size_t frames = (calls.size() - 1) / 2;
    EXPECT_EQ(1 + 2 * frames, calls.size()) << run.output;
    for (size_t i = 0; i < frames; ++i)
    {
        EXPECT_EQ(std::make_pair(std::string("PrepareFrame"), started + int(i)), calls[1 + 2 * i]) << i;
        EXPECT_EQ(std::make_pair(std::string("ProcessFrame"), started + int(i)), calls[2 + 2 * i]) << i;
    }
}

// The reports of a run's log that come from other sources than the script's own Debug.Log lines
// and the deprecation warning of the keeper's OnLevelWasLoaded ("(Filename: SOURCE Line: N)"),
// each after its message's first line; and every line naming an exception.
std::vector<std::string> UnexpectedReports(const std::string& output)
{
    static const char* const kExpected[] = {"./Runtime/Export/Debug/Debug.bindings.h", "Runtime/Mono/MonoScriptCache"};
    // The shelf's character adds an animator, not an engine type until the Animator class exists:
    // that refusal alone is expected from the add-component export.
    static const char* const kAnimatorRefusal = "AddComponent asking for \"Animator\" which is not a Vuzad engine type.";
    static const char* const kAddComponentSource = "./Runtime/Export/Scripting/GameObjectExport.cpp";
    const std::string report = "(Filename: ";
    std::vector<std::string> unexpected;
    std::string message;
    bool refusalSeen = false;
    size_t start = 0;
    while (start < output.size())
    {
        const size_t end = std::min(output.find('\n', start), output.size());
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        // A message starts after a blank line or a report; the player's progress lines come between.
        if (message.empty() && line.rfind("-> ", 0) != 0)
            message = line;
        // The refusal's text comes before its stack trace, a blank line and its report.
        refusalSeen = refusalSeen || line == kAnimatorRefusal;
        const bool isReport = line.rfind(report, 0) == 0;
        const auto fromSource = [&](const char* source) {
            return line.compare(report.size(), std::strlen(source) + 1, std::string(source) + " ") == 0;
        };
        const bool expected =
            isReport && (std::any_of(std::begin(kExpected), std::end(kExpected), fromSource) || (fromSource(kAddComponentSource) && refusalSeen));
        if ((isReport && !expected) || line.find("Exception") != std::string::npos)
            unexpected.push_back(message + " " + line);
        if (isReport || line.empty())
            message.clear();
        if (isReport)
            refusalSeen = false;
    }
    return unexpected;
}

// A run of the host script as ./run.sh runs it (3600 virtual frames on the tablet), with a home of its own and
// standard error apart: the run and what it wrote there. bundle is a host option or "".
struct HostScriptRun
{
    TestProcessRun run;
    std::string errors;
};

HostScriptRun RunHostScript(const std::string& bundle, const char* script, const PlayerTestFolder& home)
{
    const std::string errors = (home.path / "errors.txt").string();
    const TestProcessRun run = RunPlayerProcess(bundle + " --host-clock=virtual --host-frames=3600 --host-device=iPad7,5 --host-script='" + script +
                                                    "' --host-home='" + home.path.string() + "'",
                                                "",
                                                errors);
    std::ifstream errorFile(errors);
    return {run, std::string(std::istreambuf_iterator<char>(errorFile), {})};
}

// The demo's run (what ./run.sh ran before the app had scenes of its own): the scene change, one
// trip to the background and back, the preferences the keeper's script stored on disk, the quit.
// The console (standard output) has each script line once; standard error mirrors it.
TEST(PlayerProgram, TheDemoRunChangesScenePausesOnceKeepsItsPreferencesAndQuits)
{
    const PlayerTestFolder home;
    const auto [run, errorOutput] = RunHostScript("--host-bundle='" VZ_DEMO_BUNDLE "'", VZ_DEMO_RUN_SCRIPT, home);
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ("",
              MissingInOrder(run.output,
                             {"OnLevelWasLoaded 1\n",
                              "-> applicationWillResignActive()\n",
                              "OnApplicationPause True\n",
                              "-> applicationDidEnterBackground()\n",
                              "-> applicationWillEnterForeground()\n",
                              "OnApplicationPause False\n",
                              "-> applicationWillTerminate()\n"}))
        << run.output;
    for (const char* line : {"OnLevelWasLoaded 1\n", "OnApplicationPause True", "OnApplicationPause False"})
        EXPECT_EQ(1, Occurrences(run.output, line)) << line;
    // Three lines of the script, each with its one report.
    EXPECT_EQ(3, Occurrences(run.output, "(Filename: ./Runtime/Export/Debug/Debug.bindings.h "));
    EXPECT_EQ(std::vector<std::string>(), UnexpectedReports(run.output));
    EXPECT_EQ(std::vector<std::string>(), UnexpectedReports(errorOutput));

    // The bundle's identifier names the preferences file.
    const std::string identifier = Bundle::Main().GetIdentifier();
    ASSERT_FALSE(identifier.empty());
    PlistValue stored;
    ASSERT_TRUE(PlistReadFile((home.path.string() + "/Library/Preferences/" + identifier + ".plist").c_str(), stored));
    const PlistValue* pauses = stored.Find("BookKeeper.Pauses");
    ASSERT_NE(nullptr, pauses);
    EXPECT_EQ(1, pauses->GetIntValue());
}

// The default run of ./run.sh on the app's built content: the start-up scene opens its next scene
// two seconds in (the single-mode load unloads the start-up scene's files), one trip to the
// background and back, the quit; nothing is reported but the engine's own start-up lines.
TEST(PlayerProgram, TheDefaultRunOpensTheAppsNextScenePausesOnceAndQuitsWithoutErrors)
{
    const PlayerTestFolder home;
    // As run.sh runs it without arguments, but drawing only the frames something takes (none here):
    // the checks read the log, and drawing each of its 3,240 tablet-sized frames on the software
    // rasteriser would cost minutes.
    const auto [run, errorOutput] = RunHostScript("--host-draw-taken-only", VZ_DEFAULT_RUN_SCRIPT, home);
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ("",
              MissingInOrder(run.output,
                             {"-> applicationDidBecomeActive()\n",
                              " Unused Serialized files (Serialized files now loaded: 0)\n",
                              "-> applicationWillResignActive()\n",
                              "-> applicationDidEnterBackground()\n",
                              "-> applicationWillEnterForeground()\n",
                              "-> applicationWillTerminate()\n"}))
        << run.output;
    EXPECT_EQ(std::vector<std::string>(), UnexpectedReports(run.output));
    EXPECT_EQ(std::vector<std::string>(), UnexpectedReports(errorOutput));
}

// The default run with its sound written to a WAV file: 48000 Hz, 32-bit float, stereo, as long
// as the run's virtual time (up to its script's quit) to two blocks, silent (the default run plays
// nothing), the same bytes on a second run; no audio message is printed.
TEST(PlayerProgram, TheDefaultRunsSoundIsASilentWaveAsLongAsItsVirtualTimeAndTheSameTwice)
{
    const PlayerTestFolder home;
    std::string files[2];
    for (int i = 0; i < 2; ++i)
    {
        const std::string wave = (home.path / ("run" + std::to_string(i) + ".wav")).string();
        // Its sound follows the virtual clock, not the frames drawn: only the frames something takes are drawn.
        const auto [run, errorOutput] = RunHostScript("--host-draw-taken-only --host-audio='" + wave + "'", VZ_DEFAULT_RUN_SCRIPT, home);
        ASSERT_EQ(0, run.exitCode) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("FMOD")) << run.output;
        EXPECT_EQ(std::string::npos, errorOutput.find("FMOD")) << errorOutput;
        std::ifstream in(wave, std::ios::binary);
        files[i].assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string& bytes = files[0];
    ASSERT_GT(bytes.size(), 44u);
    auto number = [&](size_t at, size_t width) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, width);
        return value;
    };
    EXPECT_EQ("RIFF", bytes.substr(0, 4));
    EXPECT_EQ(3u, number(20, 2)); // float samples
    EXPECT_EQ(2u, number(22, 2)); // stereo
    EXPECT_EQ(48000u, number(24, 4));
    EXPECT_EQ(32u, number(34, 2));
    const size_t frames = (bytes.size() - 44) / 8;
    EXPECT_EQ(bytes.size() - 44, number(40, 4));
    std::ifstream script(VZ_DEFAULT_RUN_SCRIPT);
    double quitTime = -1.0;
    for (std::string line; std::getline(script, line);)
        if (line.rfind("t=", 0) == 0 && line.find(" quit") != std::string::npos)
            quitTime = std::atof(line.c_str() + 2);
    ASSERT_GT(quitTime, 0.0);
    EXPECT_NEAR(quitTime * 48000.0, double(frames), 2048.0);
    std::vector<float> samples((bytes.size() - 44) / 4);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 4);
    EXPECT_EQ(samples.end(), std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0f; }));
    EXPECT_TRUE(files[0] == files[1]);
}

// The default run with the report of the class-table rows still to come: the player-connection,
// memory-profiler, reflection-probe, preloading and notification rows are found, so none of them
// is listed, while rows of later subsystems still are.
TEST(PlayerProgram, TheReportOfRowsStillToComeListsNoneOfTheCoreEntriesNowProvided)
{
    const PlayerTestFolder home;
    // The report reads the class table, not the frames: only the frames something takes are drawn.
    const auto [run, errorOutput] = RunHostScript("--host-draw-taken-only -report-unprovided-scripting-classes 1", VZ_DEFAULT_RUN_SCRIPT, home);
    ASSERT_EQ(0, run.exitCode) << run.output;
    std::vector<std::string> listed;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("is not provided yet") != std::string::npos)
            listed.push_back(line);
    EXPECT_NE(listed.end(),
              std::find(listed.begin(),
                        listed.end(),
                        "Method OnNotify of [VuzadEngine.CoreModule.dll]VuzadEngine.Playables.INotificationReceiver is not provided "
                        "yet; its slot stays empty"))
        << run.output;
    for (const char* provided : {"PlayerConnection",
                                 "MemoryProfiler",
                                 "LocalNotification",
                                 "RemoteNotification",
                                 "ReflectionProbe",
                                 "PreloadData",
                                 "PlayableAsset",
                                 "PlayableBehaviour"})
        for (const std::string& line : listed)
            EXPECT_EQ(std::string::npos, line.find(provided)) << line;
}

TEST(PlayerProgram, TheDebuggerVariableHoldsTheStartInTheDialogUntilOkIsPressed)
{
    const PlayerTestFolder folder;
    const std::string press = folder.Write("press.txt", "t=0.5 alert-press Ok\n");
    const std::string none = folder.Write("none.txt", "");
    ASSERT_FALSE(press.empty());
    ASSERT_FALSE(none.empty());
    // The timeout kills the process: a termination signal would let the application terminate.
    const auto run = [](const std::string& script, const char* seconds) {
        return RunDemoProcess("--host-clock=virtual --host-frames=2 --host-script=" + script,
                              std::string("VUZAD_GIVE_CHANCE_TO_ATTACH_DEBUGGER=1 timeout -s KILL ") + seconds);
    };
    // Pressed, the run ends by itself; the long timeout only guards against a hang.
    const TestProcessRun pressed = run(press, "120");
    EXPECT_EQ(0, pressed.exitCode) << pressed.output;
    EXPECT_NE(std::string::npos, pressed.output.find("-> applicationWillTerminate()")) << pressed.output;
    // Nobody presses: the start never goes on (the timeout kills it: 128 + 9).
    const TestProcessRun waiting = run(none, "5");
    EXPECT_EQ(137, waiting.exitCode) << waiting.output;
    EXPECT_EQ(std::string::npos, waiting.output.find("-> applicationWillTerminate()")) << waiting.output;
}

// In a child process of its own (the death test runs this program again): the engine started on
// the built data, a script's quit with code 3, one engine frame.
[[noreturn]] void QuitFromAScriptAfterOneFrame()
{
    GlobalCallbacks::playerQuitting.Register(+[] { std::fputs("engine shutting down\n", stderr); });
    if (!EngineStartNoGraphics(GetBundlePath()) || !EngineStartGraphics(false))
        std::_Exit(5);
    PlayerLoadFirstScene(false);
    GetInputManager().RequestQuit(3);
    EngineFrame(true);
    std::_Exit(6);
}

int s_Shutdowns = 0;

// In a child process of its own: as above with the controller's quit handler, then the
// application's termination.
[[noreturn]] void QuitIntoTheHandlerThenTerminate()
{
    GlobalCallbacks::playerQuitting.Register(+[] { ++s_Shutdowns; });
    if (!EngineStartNoGraphics(GetBundlePath()) || !EngineStartGraphics(false))
        std::_Exit(100);
    PlayerLoadFirstScene(false);
    VuzadAppController controller;
    int shutdownsAtQuit = -1;
    controller.SetQuitHandler([&] { shutdownsAtQuit = s_Shutdowns; });
    GetInputManager().RequestQuit(3);
    EngineFrame(true);
    int failures = shutdownsAtQuit == 1 ? 0 : 1;
    failures |= ShellDidResignActive() ? 0 : 2;
    // The termination after a quit finds the engine already shut down.
    controller.WillTerminate(UIApplication::Shared());
    failures |= s_Shutdowns == 1 ? 0 : 4;
    std::_Exit(failures);
}

TEST(PlayerProgramDeathTest, AScriptsQuitRunsTheQuitHandlerAfterTheShutdownAndATerminationShutsDownNoMore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(QuitIntoTheHandlerThenTerminate(), testing::ExitedWithCode(0), "");
}

TEST(PlayerProgramDeathTest, AScriptsQuitShutsTheEngineDownAndExitsWithZeroWhateverItsCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(QuitFromAScriptAfterOneFrame(), testing::ExitedWithCode(0), "engine shutting down");
}
}
