#include "Runtime/Bootstrap/BundlePath.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include "Runtime/Logging/LogAssert.h"

namespace
{
const char kHostBundleOption[] = "--host-bundle=";

bool CopyTo(const char* text, size_t length, char* out, size_t outSize)
{
    if (length + 1 > outSize)
        return false;
    std::memcpy(out, text, length);
    out[length] = 0;
    return true;
}

// The process's own arguments, read whole into one malloc block of NUL-terminated texts.
struct OwnArguments
{
    char* block = nullptr;
    const char** argv = nullptr;
    int argc = 0;

    OwnArguments()
    {
        int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        size_t size = 0, capacity = 0;
        for (;;)
        {
            if (size + 4096 + 1 > capacity)
            {
                capacity = (capacity + 4096 + 1) * 2;
                char* grown = static_cast<char*>(std::realloc(block, capacity));
                if (grown == nullptr)
                    break;
                block = grown;
            }
            ssize_t got = read(fd, block + size, 4096);
            if (got <= 0)
                break;
            size += size_t(got);
        }
        close(fd);
        if (block == nullptr)
            return;
        block[size] = 0;

        for (size_t pos = 0; pos < size; pos += std::strlen(block + pos) + 1)
            ++argc;
        argv = static_cast<const char**>(std::malloc(sizeof(const char*) * (argc > 0 ? argc : 1)));
        if (argv == nullptr)
        {
            argc = 0;
            return;
        }
        int i = 0;
        for (size_t pos = 0; pos < size; pos += std::strlen(block + pos) + 1)
            argv[i++] = block + pos;
    }
    ~OwnArguments()
    {
        std::free(argv);
        std::free(block);
    }
};

bool CopyExecutableFolder(const char* executablePath, char* out, size_t outSize)
{
    const char* slash = executablePath != nullptr ? std::strrchr(executablePath, '/') : nullptr;
    if (slash == nullptr)
        return CopyTo(".", 1, out, outSize);
    if (slash == executablePath)
        return CopyTo("/", 1, out, outSize);
    return CopyTo(executablePath, size_t(slash - executablePath), out, outSize);
}
}

bool FindBundlePath(int argc, const char* const* argv, const char* executablePath, char* out, size_t outSize)
{
    const char* hostBundle = nullptr;
    for (int i = 0; i < argc; ++i)
    {
        if (argv[i] != nullptr && std::strncmp(argv[i], kHostBundleOption, sizeof(kHostBundleOption) - 1) == 0)
            hostBundle = argv[i] + sizeof(kHostBundleOption) - 1;
    }
    if (hostBundle == nullptr)
        return CopyExecutableFolder(executablePath, out, outSize);

    const size_t length = std::strlen(hostBundle);
    if (length != 0 && CopyTo(hostBundle, length, out, outSize))
        return true;
    // An empty folder would put "Data" at the file-system root and a cut one somewhere else
    // again: neither is the folder asked for, so the request is refused loudly.
    char message[192];
    if (length == 0)
        std::snprintf(message, sizeof(message), "The host option --host-bundle= names no folder; the executable's folder is used as the bundle.");
    else
        std::snprintf(message, sizeof(message), "The folder of the host option --host-bundle= is longer than %zu bytes; the executable's folder is used as the bundle.", outSize > 0 ? outSize - 1 : 0);
    ErrorString(message);
    return CopyExecutableFolder(executablePath, out, outSize);
}

const char* GetBundlePath()
{
    static char s_Path[PATH_MAX];
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        OwnArguments arguments;
        char executable[PATH_MAX];
        ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
        executable[length > 0 ? length : 0] = 0;

        if (!FindBundlePath(arguments.argc, arguments.argv, executable, s_Path, sizeof(s_Path)))
            s_Path[0] = 0;
    });
    return s_Path;
}
