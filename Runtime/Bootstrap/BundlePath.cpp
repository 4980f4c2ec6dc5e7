/*
 * Asks the host kit for the bundle folder and turns a refused folder option into an error text.
 * FindBundlePath does the lookup and reports, while GetBundlePath runs it once per process and
 * hands out a static buffer.
 */
#include "Runtime/Bootstrap/BundlePath.h"
#include <climits>
#include <cstdio>
#include <mutex>
#include "Runtime/Logging/LogAssert.h"

bool FormatRefusedHostFolder(char* out, size_t outSize, const char* option, HostOptionFault fault, size_t limit, const char* instead)
{
    if (fault == HostOptionFault::kEmpty)
        std::snprintf(out, outSize, "The host option --%s= names no folder; %s.", option, instead);
    else if (fault == HostOptionFault::kTooLong)
        std::snprintf(out, outSize, "The folder of the host option --%s= is longer than %zu bytes; %s.", option, limit, instead);
    return fault != HostOptionFault::kNone;
}

bool FindBundlePath(const HostOptions& options, const char* executablePath, char* out, size_t outSize)
{
    // The host kit refuses an empty or cut folder; the refusal is reported loudly.
    HostOptionFault fault;
    const bool found = HostFindBundleFolder(options, executablePath, out, outSize, fault);
    // Stays unwritten when the fault is kNone, so it may be read only after
    // FormatRefusedHostFolder returns true.
    char message[192];
    // The limit leaves one byte for the terminating zero, and the check keeps an outSize of 0 from
    // wrapping around.
    if (FormatRefusedHostFolder(
            message, sizeof(message), "host-bundle", fault, outSize > 0 ? outSize - 1 : 0, "the executable's folder is used as the bundle"))
        ErrorString(message);
    return found;
}

const char* GetBundlePath()
{
    static char s_Path[PATH_MAX];
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        char executable[PATH_MAX];
        HostExecutablePath(executable, sizeof(executable));
        // On failure callers get an empty string, never null.
        if (!FindBundlePath(GetHostOptions(), executable, s_Path, sizeof(s_Path)))
            s_Path[0] = 0;
    });
    return s_Path;
}
