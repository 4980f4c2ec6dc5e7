#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsFiles.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace analytics_files
{
bool Exists(const core::string& path)
{
    FileEntryData entry(path.c_str());
    return entry.Exists();
}

bool IsDirectory(const core::string& path)
{
    FileEntryData entry(path.c_str());
    return entry.IsExistingDirectory();
}

bool CreateFolder(const core::string& path, bool recursive)
{
    if (IsDirectory(path))
        return true;
    if (recursive)
    {
        const size_t slash = path.rfind('/');
        if (slash != core::string::npos && slash > 0 && !CreateFolder(core::string(path.c_str(), slash), true))
            return false;
    }
    FileEntryData entry(path.c_str());
    entry.CreateDirectory();
    return entry.IsExistingDirectory();
}

bool Delete(const core::string& path)
{
    FileEntryData entry(path.c_str());
    return entry.Exists() && entry.Delete(true);
}

bool Rename(const core::string& from, const core::string& to)
{
    FileEntryData source(from.c_str());
    FileEntryData target(to.c_str());
    return source.IsBound() && source.handler->Move(source, target);
}

bool WriteWhole(const core::string& path, const void* data, size_t size)
{
    const core::string temporary = path + ".tmp";
    {
        FileEntryData entry(temporary.c_str());
        if (!entry.Exists() && !entry.CreateAsFile())
            return false;
        entry.SetFileFlags(kExcludeFromBackupFlags, kExcludeFromBackupFlags);
        FileAccessor file;
        if (!file.Open(entry, kFileWrite))
            return false;
        uint64_t written = 0;
        const bool ok = size == 0 || (file.Write(size, data, written) && written == size);
        file.Close();
        if (!ok)
        {
            Delete(temporary);
            return false;
        }
    }
    if (!Rename(temporary, path))
    {
        Delete(temporary);
        return false;
    }
    return true;
}

bool ReadWhole(const core::string& path, core::string& contents)
{
    FileAccessor file;
    if (!file.OpenPath(path.c_str(), kFileRead))
        return false;
    const uint64_t size = file.GetFileSize();
    contents.resize(static_cast<size_t>(size));
    uint64_t read = 0;
    const bool ok = size == 0 || (file.Read(size, &contents[0], read) && read == size);
    file.Close();
    return ok;
}

std::vector<core::string> ListNames(const core::string& folder)
{
    std::vector<core::string> names;
    FileEnumerationList list;
    if (GetVirtualFileSystem() == nullptr || !GetVirtualFileSystem()->Enumerate(folder.c_str(), list, false, 0))
        return names;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const char* path = list[i].path;
        const char* slash = strrchr(path, '/');
        names.emplace_back(slash != nullptr ? slash + 1 : path);
    }
    return names;
}

core::string Join(const core::string& folder, const char* name)
{
    if (folder.empty())
        return core::string(name);
    if (folder[folder.size() - 1] == '/')
        return folder + name;
    return folder + "/" + name;
}
}
