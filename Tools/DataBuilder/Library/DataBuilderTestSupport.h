#pragma once
// Helpers of the data builder's tests: the program run as a subprocess on a content folder, the
// files it wrote, and the objects of its output loaded back through the persistent manager.
#include <dirent.h>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Testing/TestProcess.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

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
