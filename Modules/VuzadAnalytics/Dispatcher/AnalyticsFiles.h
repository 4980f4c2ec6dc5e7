#pragma once
// The file operations of analytics delivery, over the virtual file system. Every file is written
// whole into "<path>.tmp" (created, excluded from the device's backups, truncated) and renamed
// over the path, so a reader never sees a half-written or a stale longer file.
#include <cstddef>
#include <vector>
#include "Runtime/Core/Containers/String.h"

namespace analytics_files
{
// The backup-exclusion flags of a file (mask and flags 10).
constexpr uint32_t kExcludeFromBackupFlags = 10;

bool Exists(const core::string& path);
bool IsDirectory(const core::string& path);
// One folder (recursive: with its missing parents); true when the path is a folder afterwards.
bool CreateFolder(const core::string& path, bool recursive);
// A file, or a folder with its contents.
bool Delete(const core::string& path);
bool Rename(const core::string& from, const core::string& to);
// The bytes through "<path>.tmp" and a rename; false leaves the old file as it was.
bool WriteWhole(const core::string& path, const void* data, size_t size);
inline bool WriteWhole(const core::string& path, const core::string& text)
{
    return WriteWhole(path, text.c_str(), text.size());
}
// The whole file; false when it cannot be opened or read.
bool ReadWhole(const core::string& path, core::string& contents);
// The last path components of the folder's entries (not recursive).
std::vector<core::string> ListNames(const core::string& folder);
core::string Join(const core::string& folder, const char* name);
}
