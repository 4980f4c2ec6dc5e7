#pragma once
// Writes archives in the form ArchiveStorageReader reads: "VuzadFS" format 6, player version
// "5.x.x", engine version "2019.2.17f1", the directory inside the blocks info, every integer
// big-endian. The nodes' bytes follow each other in one data stream cut into blocks of at most the
// block size, each compressed with LZ4HC. Nodes kept uncompressed (media that players read
// straight from the archive file) get stored blocks of their own that start and end on the
// node's bounds. A block (or the blocks info) that LZ4HC does not make smaller is stored as it
// is. Equal input gives identical bytes.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/dynamic_block_array.h"

class ArchiveWriter
{
public:
    static constexpr uint32_t kDefaultBlockSize = 128 * 1024;

    explicit ArchiveWriter(MemLabelId label = kMemFile, uint32_t blockSize = kDefaultBlockSize);

    // A node with a copy of its bytes; nodes are stored in the order added. flags are the stored
    // node flags (kStorageNodeSerializedFile, kStorageNodeDirectory).
    void AddNode(const char* path, const void* data, size_t size, uint32_t flags, bool keepUncompressed);

    // The whole archive into out. False, after an error report, for an empty or repeated path, a
    // block size of 0 or a failed compression.
    bool Write(dynamic_array<uint8_t>& out) const;

private:
    struct Node
    {
        core::string path;
        size_t dataStart;
        size_t dataSize;
        uint32_t flags;
        bool keepUncompressed;
    };

    MemLabelId m_Label;
    uint32_t m_BlockSize;
    dynamic_block_array<Node, 16> m_Nodes;
    dynamic_array<uint8_t> m_Data;
};
