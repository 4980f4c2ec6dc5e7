#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveWriter.h"
#include <algorithm>
#include <cstring>
#include <lz4.h>
#include <lz4hc.h>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/ByteSink.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"

namespace
{
typedef ByteSink<ByteOrder::kBigEndian> BigEndianSink;

// LZ4HC of size bytes appended to out; the compression type stored: LZ4HC, or none when the
// compressed form is not smaller (the bytes are then appended as they are). -1 on failure.
int32_t AppendCompressed(const uint8_t* data, size_t size, dynamic_array<uint8_t>& out)
{
    const size_t start = out.size();
    if (size > 0 && size <= static_cast<size_t>(LZ4_MAX_INPUT_SIZE))
    {
        const int bound = LZ4_compressBound(static_cast<int>(size));
        out.resize_uninitialized(start + static_cast<size_t>(bound));
        const int written = LZ4_compress_HC(
            reinterpret_cast<const char*>(data), reinterpret_cast<char*>(out.data() + start), static_cast<int>(size), bound, LZ4HC_CLEVEL_DEFAULT);
        if (written <= 0)
        {
            out.resize_uninitialized(start);
            return -1;
        }
        if (static_cast<size_t>(written) < size)
        {
            out.resize_uninitialized(start + static_cast<size_t>(written));
            return kCompressionLz4HC;
        }
        out.resize_uninitialized(start);
    }
    out.insert(out.end(), data, data + size);
    return kCompressionNone;
}
}

ArchiveWriter::ArchiveWriter(MemLabelId label, uint32_t blockSize)
    : m_Label(label)
    , m_BlockSize(blockSize)
    , m_Nodes(label)
    , m_Data(label)
{
}

void ArchiveWriter::AddNode(const char* path, const void* data, size_t size, uint32_t flags, bool keepUncompressed)
{
    m_Nodes.push_back(Node{core::string(path, m_Label), m_Data.size(), size, flags, keepUncompressed});
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Data.insert(m_Data.end(), bytes, bytes + size);
}

bool ArchiveWriter::Write(dynamic_array<uint8_t>& out) const
{
    VZ_CHECK_RETURN(m_BlockSize > 0, false, "An archive needs a block size above 0");
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        VZ_CHECK_RETURN(!m_Nodes[i].path.empty(), false, "Archive node %zu has no path", i);
        for (size_t j = 0; j < i; ++j)
            VZ_CHECK_RETURN(m_Nodes[j].path != m_Nodes[i].path, false, "Archive node path '%s' is given twice", m_Nodes[i].path.c_str());
    }

    // The blocks: runs of nodes of the same kind, cut at the block size; a kept node's run is the
    // node alone, so its blocks hold nothing else.
    dynamic_array<uint8_t> blockData(m_Label);
    dynamic_array<StorageBlock> blocks(m_Label);
    auto cut = [&](size_t begin, size_t end, bool compress) {
        for (size_t at = begin; at < end; at += m_BlockSize)
        {
            const size_t size = std::min<size_t>(m_BlockSize, end - at);
            const size_t before = blockData.size();
            int32_t type = kCompressionNone;
            if (compress)
                type = AppendCompressed(m_Data.data() + at, size, blockData);
            else
                blockData.insert(blockData.end(), m_Data.data() + at, m_Data.data() + at + size);
            if (type < 0)
                return false;
            blocks.push_back(StorageBlock{uint32_t(size), uint32_t(blockData.size() - before), uint16_t(type)});
        }
        return true;
    };
    size_t runStart = 0;
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const Node& node = m_Nodes[i];
        if (!node.keepUncompressed)
            continue;
        VZ_CHECK_RETURN(cut(runStart, node.dataStart, true), false, "LZ4HC compression of an archive block failed");
        cut(node.dataStart, node.dataStart + node.dataSize, false);
        runStart = node.dataStart + node.dataSize;
    }
    VZ_CHECK_RETURN(cut(runStart, m_Data.size(), true), false, "LZ4HC compression of an archive block failed");

    // The blocks info: an unchecked 16-byte hash (zeros), the block table, the directory.
    dynamic_array<uint8_t> info(m_Label);
    BigEndianSink infoSink{info};
    info.resize_initialized(16);
    infoSink.Value(uint32_t(blocks.size()));
    for (const StorageBlock& block : blocks)
    {
        infoSink.Value(block.uncompressedSize);
        infoSink.Value(block.compressedSize);
        infoSink.Value(block.flags);
    }
    infoSink.Value(uint32_t(m_Nodes.size()));
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const Node& node = m_Nodes[i];
        infoSink.Value(uint64_t(node.dataStart));
        infoSink.Value(uint64_t(node.dataSize));
        infoSink.Value(node.flags);
        infoSink.Text(node.path.c_str());
    }
    dynamic_array<uint8_t> storedInfo(m_Label);
    const int32_t infoType = AppendCompressed(info.data(), info.size(), storedInfo);
    VZ_CHECK_RETURN(infoType >= 0, false, "LZ4HC compression of the archive's blocks info failed");

    const ArchiveStorageHeader header;
    out.clear();
    BigEndianSink sink{out};
    sink.Text(header.signature.c_str());
    sink.Value(header.formatVersion);
    sink.Text(header.playerVersion.c_str());
    sink.Text(header.engineVersion.c_str());
    const uint64_t total = out.size() + 8 + 12 + storedInfo.size() + blockData.size();
    sink.Value(total);
    sink.Value(uint32_t(storedInfo.size()));
    sink.Value(uint32_t(info.size()));
    sink.Value(uint32_t(infoType) | kArchiveBlocksInfoHasDirectory);
    sink.Raw(storedInfo.data(), storedInfo.size());
    sink.Raw(blockData.data(), blockData.size());
    return true;
}
