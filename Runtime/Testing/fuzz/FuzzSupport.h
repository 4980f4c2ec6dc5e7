#pragma once
// Shared pieces of the fuzz targets and their seed writers: console output is swallowed
// (corrupt input is reported on almost every run, and printing it would cost more than the
// reading), a failed property ends the run with a message, which libFuzzer records as a crash
// with its input, and seed files are written into the folder a writer is given.
#include <unistd.h>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Logging/LogAssert.h"

namespace fuzz_support
{
inline int SwallowConsole(int, const char*, va_list)
{
    return 0;
}

// Called at the top of every input; the first call installs the hook.
inline void SetUp()
{
    static const bool installed = (SetConsoleMessageHook(SwallowConsole), true);
    (void)installed;
}

[[noreturn]] inline void Fail(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "Fuzz property failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

// A scratch file of this process for a target that must hand its input over as a file:
// /tmp/<stem>-<process id><extension>, removed when the process ends.
inline const std::string& ScratchFile(const char* stem, const char* extension)
{
    static const std::string path = std::string("/tmp/") + stem + "-" + std::to_string(::getpid()) + extension;
    static const bool removedAtExit = std::atexit([] { std::remove(path.c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

// Writes folder/name; false when the file cannot be written.
inline bool WriteSeed(const char* folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
}

#define VZ_FUZZ_CHECK(condition) ((condition) ? (void)0 : fuzz_support::Fail(#condition, __FILE__, __LINE__))
