#include "Runtime/File/PlatformFolders.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Runtime/File/FileVFS.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
struct FolderPath
{
    char path[kFileEntryPathSize] = {};
    bool present = false;

    explicit FolderPath(const char* below)
    {
        const char* home = getenv("HOME");
        if (home == nullptr || home[0] == 0)
            return;
        int length = snprintf(path, sizeof(path), "%s%s%s", home, home[strlen(home) - 1] == '/' ? "" : "/", below);
        present = length > 0 && size_t(length) < sizeof(path);
    }
    const char* Get() const { return present ? path : nullptr; }
};
}

const char* GetDocumentsFolderPath()
{
    static const FolderPath folder("Documents");
    return folder.Get();
}

const char* GetLibraryFolderPath()
{
    static const FolderPath folder("Library");
    return folder.Get();
}

const char* GetCachesFolderPath()
{
    static const FolderPath folder("Library/Caches");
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
    return EnsureWritableFolder(GetDocumentsFolderPath());
}

core::string GetTemporaryCachePath()
{
    return EnsureWritableFolder(GetCachesFolderPath());
}
