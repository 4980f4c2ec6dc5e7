#pragma once
// Helpers of the data builder's tests: the program run as a subprocess on a content folder, the
// files it wrote, and the objects of its output loaded back through the persistent manager.
#include <dirent.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Testing/TestProcess.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"
#include "VzTestPaths.h"

typedef TestProcessRun BuilderRun;

// The program with the arguments (each quoted).
inline BuilderRun RunBuilder(const std::vector<std::string>& arguments)
{
    std::string command = std::string("'") + VZ_DATA_BUILDER_PROGRAM + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    return RunTestProcess(command + " 2>&1");
}

inline BuilderRun Build(const std::string& content, const std::string& output, bool archive = false, bool resourceFiles = false)
{
    std::vector<std::string> arguments = {"--content", content, "--output", output, "--assemblies", VZ_MANAGED_DIR};
    if (archive)
        arguments.push_back("--archive");
    if (resourceFiles)
        arguments.push_back("--resource-files");
    return RunBuilder(arguments);
}

// Every file of the folder (names with a leading dot too) with its bytes.
inline std::map<std::string, std::string> ReadFolder(const std::string& folder)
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

// While it lives, the current directory is the data folder, where the files' external names
// resolve.
struct InDataFolder
{
    const core::string previous;
    explicit InDataFolder(const std::string& folder)
        : previous(VirtualFileSystem::SetCurrentDirectory(folder.c_str()))
    {
    }
    ~InDataFolder() { VirtualFileSystem::SetCurrentDirectory(previous.c_str()); }
};

template<typename T>
T* Loaded(const std::string& path, int64_t pathID)
{
    Object* object = PPtrBase::Resolve(GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string(path.c_str()), pathID));
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// A content folder's settings file holding only the resources list.
inline void WriteResourceSettings(const std::string& content, const std::string& resources)
{
    ASSERT_TRUE(vfs_test::WriteWholeFile(content + "/Settings.json", "{\"resources\": [" + resources + "]}"));
}

// The built files a test loaded, unloaded and closed. The objects still loaded from them are
// destroyed first (from the file's last path ID down): unloading a file releases only its
// stream, and a live object stays tied to the file's name, so that a later test loading another
// file of that name (a relative "sharedassets0.assets") would get it instead of reading its own.
inline void UnloadBuiltFiles(const std::vector<std::string>& files)
{
    for (const std::string& file : files)
    {
        dynamic_array<int64_t> pathIDs(kMemTempAlloc);
        GetPersistentManager()->GetLoadableObjectIDs(core::string(file.c_str()), pathIDs);
        for (size_t i = pathIDs.size(); i-- > 0;)
            if (Object* object = FindRegisteredObject(GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string(file.c_str()), pathIDs[i])))
                DestroySingleObject(object);
        GetPersistentManager()->UnloadStream(core::string(file.c_str()), true);
        ForceCloseFile(core::string(file.c_str()));
    }
}

// A resource naming its media file by the key ("sound", "video") that the content cannot build:
// the build fails with the message in its report.
struct MediaFault
{
    const char* file;
    const char* message;
};
inline void ExpectMediaFaults(const std::string& content, const std::string& output, const char* key, std::initializer_list<MediaFault> faults)
{
    for (const MediaFault& fault : faults)
    {
        WriteResourceSettings(content, std::string(R"({"path": "Media/X", ")") + key + "\": \"" + fault.file + "\"}");
        const BuilderRun bad = Build(content, output);
        EXPECT_NE(0, bad.exitCode) << fault.file;
        EXPECT_NE(std::string::npos, bad.output.find(fault.message)) << bad.output;
        EXPECT_NE(std::string::npos, bad.output.find("Settings.json")) << bad.output;
    }
}
