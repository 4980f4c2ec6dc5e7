// Fuzz target of the archive reader: any bytes are mounted as an archive from the memory file
// system, and every node and the whole data stream are read. Corrupt or hostile input must be
// refused or read without crashing, leaking or touching memory outside its buffers.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// Reads are capped so that one input cannot ask for gigabytes of output buffers.
const uint64_t kMaxReadSize = 1 << 20;

void ReadNodes(ArchiveFileSystem& archives, std::vector<uint8_t>& buffer)
{
    FileEntryData root;
    root.SetPathForHandler("mem:/data", &archives);
    FileEnumerationList items;
    uint64_t total = 0;
    archives.Enumerate(root, items, true, total, 0);
    for (size_t i = 0; i < items.size(); ++i)
    {
        FileEntryData node;
        node.SetPathForHandler(items[i].path, &archives);
        FileAccessor accessor;
        if (!accessor.Open(node, kFileRead))
            continue;
        uint64_t size = accessor.GetFileSize();
        uint64_t wanted = size < kMaxReadSize ? size : kMaxReadSize;
        uint64_t bytesRead = 0;
        accessor.ReadAt(0, wanted, buffer.data(), bytesRead);
        if (size > 16)
            accessor.ReadAt(size - 16, 16, buffer.data(), bytesRead);
        core::string backingPath;
        uint64_t offset = 0;
        uint64_t backingSize = 0;
        archives.GetBackingFile(node, backingPath, offset, backingSize);
        accessor.Close();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    static bool initialized = false;
    if (!initialized)
    {
        CreateVirtualFileSystem();
        GetVirtualFileSystem()->Mount(GetVirtualFileSystem()->GetMemoryFileSystem());
        initialized = true;
    }
    static std::vector<uint8_t> buffer(kMaxReadSize);

    MemoryFileSystem& memory = *GetVirtualFileSystem()->GetMemoryFileSystem();
    {
        FileEntryData file;
        file.SetPathForHandler("mem:/data/archive", &memory);
        uint64_t written = 0;
        if (!memory.Open(file, kFileWrite, 0))
            return 0;
        memory.Write(file, size, data, written);
        memory.Close(file);
    }

    // The reader straight over the bytes: the whole stream in three pieces.
    ArchiveStorageReader* reader = VZ_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    FileEntryData entry;
    entry.SetPathForHandler("mem:/data/archive", &memory);
    if (reader->Initialize(entry, 0, true, false) == 0)
    {
        uint64_t dataSize = reader->GetDataSize();
        uint64_t bytesRead = 0;
        for (uint64_t offset : {uint64_t(0), dataSize / 3, dataSize > 0 ? dataSize - 1 : 0})
        {
            uint64_t wanted = dataSize - offset < kMaxReadSize ? dataSize - offset : kMaxReadSize;
            reader->ReadRange(offset, wanted, buffer.data(), bytesRead);
        }
        reader->ReleaseArchiveFile();
    }
    reader->Release();

    // The same bytes mounted as an archive file system.
    {
        ArchiveFileSystem archives(kMemFile, "mem:/data");
        if (archives.MountArchive("mem:/data/archive", nullptr))
            ReadNodes(archives, buffer);
    }
    return 0;
}
