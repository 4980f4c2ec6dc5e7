/*
 * Replaces a set of files in two passes. WriteOutputFiles has WriteTemporary produce a finished
 * sibling for each entry, keeps the paths in a list parallel to the input, then renames along that
 * list. An empty path in the list means there is nothing on disk to remove.
 */
#include "Tools/DataBuilder/Library/OutputFiles.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/File/FileVFS.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool WriteAll(int descriptor, const uint8_t* data, size_t size)
{
    // write may take fewer bytes than asked: if 6 of 10 go out, data moves on by 6 and 4 remain.
    // Zero bytes succeed at once.
    while (size > 0)
    {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The whole file into a new temporary file beside target (whose folder is made when the name
// has one); its path into temporary.
bool WriteTemporary(const core::string& folder, const OutputFile& file, core::string& temporary)
{
    const char* slash = strrchr(file.name.c_str(), '/');
    // The length of the folder part with its slash: "Sub/name" gives 4, so the temporary is
    // "Sub/.name.XXXXXX"; a plain name gives 0.
    const size_t split = slash != nullptr ? size_t(slash - file.name.c_str()) + 1 : 0;
    const core::string directory = folder + "/" + core::string(file.name.c_str(), split);
    if (split > 0 && !CreateDirectoryRecursive(directory))
        return false;
    temporary = directory + "." + core::string(file.name.c_str() + split) + ".XXXXXX";
    const int descriptor = mkstemp(temporary.begin());
    if (descriptor < 0)
    {
        // Cleared so that the caller does not unlink a name that was never created.
        temporary.clear();
        return false;
    }
    // mkstemp creates the file for its owner alone, hence the mode change. The flush has to come
    // before the caller's rename, or a crash could leave the new name on missing data.
    const bool written = WriteAll(descriptor, file.bytes.data(), file.bytes.size()) && fchmod(descriptor, 0644) == 0 && fsync(descriptor) == 0;
    // Closed even after a failed write; the path then stays in temporary for the caller to unlink.
    const bool closed = close(descriptor) == 0;
    return written && closed;
}

void SyncFolder(const core::string& folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}
}

bool WriteOutputFiles(const core::string& folder, const OutputFile* files, size_t count)
{
    if (!CreateDirectoryRecursive(folder))
    {
        VZ_REPORT(kModeError, "The output folder '%s' cannot be made", folder.c_str());
        return false;
    }
    dynamic_array<core::string> temporaries(kMemTempAlloc);
    temporaries.resize_initialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (WriteTemporary(folder, files[i], temporaries[i]))
            continue;
        VZ_REPORT(kModeError, "The output file '%s/%s' cannot be written: %s", folder.c_str(), files[i].name.c_str(), strerror(errno));
        // Includes entry i, whose temporary may exist although writing it failed.
        for (size_t j = 0; j <= i; ++j)
            if (!temporaries[j].empty())
                unlink(temporaries[j].c_str());
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < count; ++i)
    {
        const core::string target = folder + "/" + files[i].name;
        // From here on targets change one by one. A failed rename drops its own temporary and the
        // loop goes on, so a false result can come with some targets replaced.
        if (rename(temporaries[i].c_str(), target.c_str()) == 0)
            continue;
        VZ_REPORT(kModeError, "The output file '%s' cannot be replaced: %s", target.c_str(), strerror(errno));
        unlink(temporaries[i].c_str());
        ok = false;
    }
    SyncFolder(folder);
    return ok;
}
