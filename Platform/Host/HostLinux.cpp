// The machine's facts on Linux: account home, executable, machine identifier, processors, memory;
// and the folders a run writes into.
#include <cstdlib>
#include "Platform/Host/Host.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

int HostMakeFolders(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return ENOENT;
    const size_t length = std::strlen(path);
    if (length > kHostFolderMax)
        return ENAMETOOLONG;
    char folder[kHostFolderMax + 1];
    std::memcpy(folder, path, length + 1);
    // Each folder from the top down, ending at every slash (a run of slashes ends one folder) and
    // at the end; folders that exist already are passed.
    for (size_t end = 1; end <= length; ++end)
    {
        if ((folder[end] != '/' && folder[end] != 0) || folder[end - 1] == '/')
            continue;
        const char kept = folder[end];
        folder[end] = 0;
        const int fault = mkdir(folder, 0755) == 0 || errno == EEXIST ? 0 : errno;
        folder[end] = kept;
        if (fault != 0)
            return fault;
    }
    struct stat status;
    if (stat(path, &status) != 0)
        return errno;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

int HostMakeParentFolders(const char* path)
{
    const char* slash = path != nullptr ? std::strrchr(path, '/') : nullptr;
    if (slash == nullptr || slash == path)
        return 0;
    const size_t length = size_t(slash - path);
    if (length > kHostFolderMax)
        return ENAMETOOLONG;
    char folder[kHostFolderMax + 1];
    std::memcpy(folder, path, length);
    folder[length] = 0;
    return HostMakeFolders(folder);
}

bool HostAccountHomeFolder(char* out, size_t outSize)
{
    char buffer[4096];
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) != 0 || found == nullptr || found->pw_dir == nullptr)
        return false;
    const int length = std::snprintf(out, outSize, "%s", found->pw_dir);
    if (length >= 0 && size_t(length) < outSize)
        return true;
    if (outSize > 0)
        out[0] = 0;
    return false;
}

bool HostExecutablePath(char* out, size_t outSize)
{
    if (outSize == 0)
        return false;
    // A link text that fills the whole buffer may have been cut.
    const ssize_t length = readlink("/proc/self/exe", out, outSize);
    const bool read = length > 0 && size_t(length) < outSize;
    out[read ? length : 0] = 0;
    return read;
}

bool HostReadDeviceIdentifier(const char* path, char* out, size_t outSize)
{
    if (outSize == 0)
        return false;
    out[0] = 0;
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    const bool read = std::fgets(out, int(outSize < size_t(INT_MAX) ? outSize : size_t(INT_MAX)), file) != nullptr;
    std::fclose(file);
    if (!read)
        return false;
    const char* begin = out;
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    size_t length = std::strcspn(begin, "\r\n");
    while (length > 0 && (begin[length - 1] == ' ' || begin[length - 1] == '\t'))
        --length;
    std::memmove(out, begin, length);
    out[length] = 0;
    return length > 0;
}

const char* HostDeviceIdentifier()
{
    // The first 64 bytes of the identifier are kept.
    static char s_Identifier[65];
    static const char* const s_Text = HostReadDeviceIdentifier("/etc/machine-id", s_Identifier, sizeof(s_Identifier)) ? s_Identifier : nullptr;
    return s_Text;
}

int HostProcessorCount()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

const char* HostEnvironmentValue(const char* name)
{
    return name != nullptr ? std::getenv(name) : nullptr;
}

int HostPhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? int(((unsigned long long)pages * (unsigned long long)pageSize) >> 20) : 1;
}
