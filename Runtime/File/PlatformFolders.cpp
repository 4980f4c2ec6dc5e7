/*
 * Finds the app's home once, derives the sandbox folders from it, and creates the writable ones on
 * request. The function-local statics run on first use, so a later change of HOME is not noticed
 * and a refused option is reported once through GetHomeFolderPath.
 */
#include "Runtime/File/PlatformFolders.h"
#include "Platform/Host/Host.h"
#include "Runtime/Bootstrap/BundlePath.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
struct FolderPath
{
    // Has to stay declared before present: members are initialized in this order, and the call
    // that sets present also fills path. The other way round, the zeroing would wipe the result.
    char path[kFileEntryPathSize] = {};
    bool present = false;

    explicit FolderPath(HostSandboxFolder folder)
        : present(HostSandboxFolderPath(GetHomeFolderPath(), folder, path, sizeof(path)))
    {
    }
    const char* Get() const { return present ? path : nullptr; }
};
}

const char* FindHomeFolderPath(const HostOptions& options)
{
    HostOptionFault fault;
    const char* home = HostFindHomeFolder(options, fault);
    char message[192];
    if (FormatRefusedHostFolder(message, sizeof(message), "host-home", fault, kHostFolderMax, "HOME is used as the app's home"))
        ErrorString(message);
    return home;
}

const char* GetHomeFolderPath()
{
    static const char* const s_Home = FindHomeFolderPath(GetHostOptions());
    return s_Home;
}

const char* GetDocumentsFolderPath()
{
    static const FolderPath folder(HostSandboxFolder::kDocuments);
    return folder.Get();
}

const char* GetLibraryFolderPath()
{
    static const FolderPath folder(HostSandboxFolder::kLibrary);
    return folder.Get();
}

const char* GetCachesFolderPath()
{
    static const FolderPath folder(HostSandboxFolder::kCaches);
    return folder.Get();
}

core::string EnsureWritableFolder(const char* folder)
{
    if (folder == nullptr || folder[0] == 0)
        return core::string(kMemString);
    if (DirectoryExists(folder) || CreateDirectoryRecursive(folder))
        return core::string(folder, kMemString);
    return core::string(kMemString);
}

core::string GetPersistentDataPath()
{
    // The path is kept but the directory is tested on each call, so a folder deleted meanwhile is
    // created again.
    return EnsureWritableFolder(GetDocumentsFolderPath());
}

core::string GetTemporaryCachePath()
{
    return EnsureWritableFolder(GetCachesFolderPath());
}
