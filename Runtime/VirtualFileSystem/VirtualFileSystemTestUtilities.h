/*
 * Gives tests on real files a scratch folder that lives as long as one object, byte-exact write
 * and read helpers, and a virtual file system that is created before it is handed out.
 */
#pragma once
// Test helpers: a fresh folder under /tmp per test (removed afterwards), whole-file writes and
// reads with plain POSIX calls, and the process's virtual file system.
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace vfs_test
{
// Owns the folder on disk, so copying is deleted: two objects with one path would both remove it.
class TempDirectory
{
public:
    TempDirectory()
    {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/vzvfs-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Path = made != nullptr ? made : "";
    }
    ~TempDirectory()
    {
        // An empty path means no folder was made. FTW_DEPTH visits the contents before their
        // folder, as remove needs, and FTW_PHYS keeps the walk from following symbolic links.
        if (!m_Path.empty())
            nftw(
                m_Path.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

inline bool WriteWholeFile(const std::string& path, const void* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = size == 0 || fwrite(data, 1, size, file) == size;
    // fclose runs even after a short write, and a failed flush at closing also counts as failure.
    return fclose(file) == 0 && ok;
}
inline bool WriteWholeFile(const std::string& path, const std::string& text)
{
    return WriteWholeFile(path, text.data(), text.size());
}
inline bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

// A file that cannot be opened gives an empty string, just like an empty file.
inline std::string ReadWholeFile(const std::string& path)
{
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, n);
    fclose(file);
    return text;
}

inline VirtualFileSystem& EnsureVirtualFileSystem()
{
    CreateVirtualFileSystem();
    return *GetVirtualFileSystem();
}
}
