#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveWriter.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestWriter.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
struct TestNode
{
    std::string path;
    std::string data;
    uint32_t flags;
    bool keepUncompressed;
};

// Serialized files around a media node, one node larger than a block, an empty node, and
// incompressible bytes at the end.
std::vector<TestNode> SampleNodes()
{
    std::string noise(3000, '\0');
    uint32_t state = 12345;
    for (char& c : noise)
    {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return {
        {"globalgamemanagers", archive_test::SampleData(5000, 1), kStorageNodeSerializedFile, false},
        {"level0", archive_test::SampleData(40000, 2), kStorageNodeSerializedFile, false},
        {"sharedassets0.assets.resS", archive_test::SampleData(20001, 3), 0, true},
        {"empty", "", 0, false},
        {"sharedassets0.assets", archive_test::SampleData(7000, 4), kStorageNodeSerializedFile, false},
        {"noise.bin", noise, 0, false},
    };
}

std::vector<uint8_t> WriteArchive(const std::vector<TestNode>& nodes, uint32_t blockSize)
{
    ArchiveWriter writer(kMemFile, blockSize);
    for (const TestNode& node : nodes)
        writer.AddNode(node.path.c_str(), node.data.data(), node.data.size(), node.flags, node.keepUncompressed);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.Write(bytes));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
}

TEST(ArchiveWriter, WritesWhatTheReaderReadsWithMediaInStoredBlocksOfTheirOwn)
{
    vfs_test::TempDirectory dir;
    vfs_test::EnsureVirtualFileSystem();
    const std::vector<TestNode> nodes = SampleNodes();
    const uint32_t blockSize = 16 * 1024;
    const std::vector<uint8_t> bytes = WriteArchive(nodes, blockSize);
    EXPECT_EQ(bytes, WriteArchive(nodes, blockSize));
    const std::string path = dir / "data.vuzad3d";
    ASSERT_TRUE(vfs_test::WriteWholeFile(path, bytes));

    ArchiveStorageReader* reader = VZ_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    ASSERT_EQ(ArchiveStorageReader::kResultSuccess, reader->Initialize(FileEntryData(path.c_str()), 0, true, true));
    const ArchiveStorageHeader& header = reader->GetHeader();
    EXPECT_EQ("VuzadFS", std::string(header.signature.c_str()));
    EXPECT_EQ(6u, header.formatVersion);
    EXPECT_EQ("5.x.x", std::string(header.playerVersion.c_str()));
    EXPECT_EQ("2019.2.17f1", std::string(header.engineVersion.c_str()));
    EXPECT_EQ(bytes.size(), header.size);
    EXPECT_EQ(uint32_t(kCompressionLz4HC) | kArchiveBlocksInfoHasDirectory, header.flags);

    ASSERT_EQ(nodes.size(), reader->GetNodes().size());
    uint64_t offset = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const StorageNode& node = reader->GetNodes()[i];
        SCOPED_TRACE(nodes[i].path);
        EXPECT_EQ(nodes[i].path, std::string(node.path.c_str()));
        EXPECT_EQ(offset, node.offset);
        EXPECT_EQ(nodes[i].data.size(), node.size);
        EXPECT_EQ(nodes[i].flags, node.flags);
        std::string read(nodes[i].data.size(), '\0');
        uint64_t bytesRead = 0;
        EXPECT_TRUE(reader->ReadRange(node.offset, node.size, read.data(), bytesRead));
        EXPECT_EQ(nodes[i].data, read);
        offset += node.size;
    }

    // Blocks: compressible runs in LZ4HC blocks of at most the block size, the media node alone in
    // stored blocks on its own bounds, the incompressible tail stored.
    const std::vector<StorageBlock>& blocks = reader->GetBlocks();
    const dynamic_array<uint64_t>& starts = reader->GetUncompressedStart();
    const StorageNode& media = reader->GetNodes()[2];
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        SCOPED_TRACE(b);
        EXPECT_LE(blocks[b].uncompressedSize, blockSize);
        const bool inMedia = starts[b] >= media.offset && starts[b] < media.offset + media.size;
        const bool inNoise = starts[b] >= reader->GetNodes()[5].offset;
        EXPECT_EQ(inMedia || inNoise ? kCompressionNone : kCompressionLz4HC, blocks[b].flags);
        if (inMedia)
            EXPECT_LE(starts[b + 1], media.offset + media.size);
        else
            EXPECT_TRUE(starts[b + 1] <= media.offset || starts[b] >= media.offset + media.size);
    }
    EXPECT_NE(std::find(starts.begin(), starts.end(), media.offset), starts.end());
    EXPECT_NE(std::find(starts.begin(), starts.end(), media.offset + media.size), starts.end());
    reader->ReleaseArchiveFile();
    reader->Release();

    // Mounted, the media node is backed by the archive file itself; compressed nodes are not.
    ArchiveFileSystem archives(kMemFile, (dir / "Data").c_str());
    ASSERT_TRUE(archives.MountArchive(path.c_str(), nullptr));
    FileEntryData mediaEntry;
    mediaEntry.SetPathForHandler((dir / "Data/sharedassets0.assets.resS").c_str(), &archives);
    core::string backingPath(kMemString);
    uint64_t backingOffset = 0, backingSize = 0;
    ASSERT_TRUE(archives.GetBackingFile(mediaEntry, backingPath, backingOffset, backingSize));
    EXPECT_EQ(path, std::string(backingPath.c_str()));
    EXPECT_EQ(nodes[2].data, std::string(bytes.begin() + long(backingOffset), bytes.begin() + long(backingOffset + backingSize)));
    FileEntryData levelEntry;
    levelEntry.SetPathForHandler((dir / "Data/level0").c_str(), &archives);
    EXPECT_FALSE(archives.GetBackingFile(levelEntry, backingPath, backingOffset, backingSize));
}

TEST(ArchiveWriter, RefusesNodesTheDirectoryCannotTellApart)
{
    struct Case
    {
        std::vector<TestNode> nodes;
        uint32_t blockSize;
        const char* message;
    };
    const Case cases[] = {
        {{{"level0", "a", 4, false}, {"level0", "b", 4, false}}, 1024, "Archive node path 'level0' is given twice"},
        {{{"", "a", 0, false}}, 1024, "Archive node 0 has no path"},
        {{{"level0", "a", 4, false}}, 0, "An archive needs a block size above 0"},
    };
    for (const Case& c : cases)
    {
        ArchiveWriter writer(kMemFile, c.blockSize);
        for (const TestNode& node : c.nodes)
            writer.AddNode(node.path.c_str(), node.data.data(), node.data.size(), node.flags, node.keepUncompressed);
        dynamic_array<uint8_t> out(kMemTempAlloc);
        TestConsoleCapture capture;
        EXPECT_FALSE(writer.Write(out)) << c.message;
        EXPECT_NE(std::string::npos, capture.GetText().find(c.message)) << capture.GetText();
    }
}
