#pragma once
// The app's named data assets, read-only under a path prefix ("res:") of the virtual file
// system: "res:name", "res:/name" and "res://name" all read the asset "name", whose bytes are
// served from memory while the file is open.
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    explicit AssetCatalogFileSystemHandler(const char* prefix);

    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t options) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t GetPosition(FileEntryData& entry) override;
    bool SetFileLength(FileEntryData& entry, uint64_t length) override;
    uint64_t GetFileSize(FileEntryData& entry) override;

    bool AcceptsPath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    core::string MakeAbsolute(const char* path) override;
    const char* GetName() const override { return "AssetCatalog"; }
    bool Lock(FileEntryData& entry, int32_t mode) override { return true; }
    bool Exists(FileEntryData& entry) override;

    // The bytes of the asset a path names; false when there is none.
    bool LookupAsset(const char* path, std::string& bytes) const;

private:
    core::string m_Prefix;
};
