/*
 * Checks ArchiveStorageReader against archives that the archive_test builders assemble in memory.
 * A test builds the bytes from a list of nodes, lets OpenedArchive write them to a temporary file
 * and initialize a reader on it, then compares what ReadRange returns with the stream those nodes
 * describe. Two parameterized suites run one body over a set of layouts and over a table of
 * damaged inputs. The other tests cover header fields, legacy directories, files that change on
 * disk after opening, concurrent reads and the number of cached block states.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestWriter.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
using archive_test::Bytes;
using archive_test::Node;
using archive_test::Options;

// A reader over an archive written to a temporary file; the archive file stays open.
class OpenedArchive
{
public:
    // Keeps the value of Initialize in result instead of asserting on it, because the
    // damaged-archive cases expect values other than 0. Two archives in one directory need
    // different names, or the second would overwrite the first one's file.
    OpenedArchive(const vfs_test::TempDirectory& dir, const Bytes& bytes, const char* name = "archive")
    {
        vfs_test::EnsureVirtualFileSystem();
        path = dir / name;
        vfs_test::WriteWholeFile(path, bytes);
        reader = VZ_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        FileEntryData entry(path.c_str());
        result = reader->Initialize(entry, 0, true, true);
    }
    ~OpenedArchive()
    {
        // The archive file is given back only after a successful Initialize, while the reader is
        // released in both cases. Tests declare the TempDirectory first, so C++ destroys this
        // object, and with it the reader, before the directory.
        if (result == 0)
            reader->ReleaseArchiveFile();
        reader->Release();
    }

    // Returns as many bytes as ReadRange reports, so a failed or short read shows up as a shorter
    // string even when the caller passes no ok. It works on locals alone, which lets several
    // threads call it on one archive, as far as ReadRange itself allows that.
    std::string Read(uint64_t offset, uint64_t size, bool* ok = nullptr)
    {
        std::string out(size_t(size), '\0');
        uint64_t bytesRead = 0;
        bool success = reader->ReadRange(offset, size, out.data(), bytesRead);
        if (ok != nullptr)
            *ok = success;
        out.resize(size_t(bytesRead));
        return out;
    }

    std::string path;
    ArchiveStorageReader* reader;
    // 0 means success. In the damaged-archive table, -1 goes with a logged error and 1 with no log
    // text at all.
    int32_t result;
};

// The lengths add up to 190001 bytes, with nodes starting at 0, 70000 and 160000. With 40000-byte
// blocks that makes four full blocks and a last one of 30001, so the nodes span several blocks and
// the stream does not end on a block boundary.
std::vector<Node> SampleNodes()
{
    return {
        {"level0", archive_test::SampleData(70000, 1), 4},
        {"sharedassets0.assets", archive_test::SampleData(90000, 2), 4},
        {"audio/clip.resource", archive_test::SampleData(30001, 3), 0},
    };
}

// The expected uncompressed stream, joined here without the builders' layout code. It does not fit
// the legacy kinds, whose stream begins with the directory.
std::string Stream(const std::vector<Node>& nodes)
{
    std::string stream;
    for (const Node& node : nodes)
        stream += node.data;
    return stream;
}

struct KindCase
{
    const char* name;
    // A plain function pointer, so a case holds no archive bytes and the archive is built when the
    // test runs.
    Bytes (*build)(const std::vector<Node>&);
};

Bytes FsStored(const std::vector<Node>& n)
{
    return archive_test::BuildVuzadFS(n);
}
// The positional Options values are block type, block size, streamed, blocks-info type, blocks
// info at end and web signature. Here both the data blocks and the blocks info are LZ4.
Bytes FsLz4(const std::vector<Node>& n)
{
    return archive_test::BuildVuzadFS(n, Options{2, 40000, false, 2, false, false});
}
// Type 3 is the high-compression LZ4 encoder. The blocks info follows the data, so the reader has
// to look for it at the other end of the file.
Bytes FsLz4HCInfoAtEnd(const std::vector<Node>& n)
{
    return archive_test::BuildVuzadFS(n, Options{3, 40000, false, 3, true, false});
}
Bytes FsLzma(const std::vector<Node>& n)
{
    return archive_test::BuildVuzadFS(n, Options{1, 50000, false, 1, false, false});
}
// Two streamed blocks, 150000 and 40001 bytes long, with the blocks info stored uncompressed.
Bytes FsLzmaStreamed(const std::vector<Node>& n)
{
    return archive_test::BuildVuzadFS(n, Options{1, 150000, true, 0, false, false});
}
Bytes WebFormat6(const std::vector<Node>& n)
{
    return archive_test::BuildVuzadFS(n, Options{2, 40000, false, 0, false, true});
}
// BuildVuzadArchive uses just the first three options, so the blocks-info values here have no
// effect.
Bytes ArchiveKind(const std::vector<Node>& n)
{
    return archive_test::BuildVuzadArchive(n, Options{2, 40000, false, 0, false, false});
}
Bytes ArchiveStreamed(const std::vector<Node>& n)
{
    return archive_test::BuildVuzadArchive(n, Options{1, 100000, true, 0, false, false});
}
Bytes LegacyRaw(const std::vector<Node>& n)
{
    return archive_test::BuildLegacy(n, false);
}

class ArchiveKinds : public testing::TestWithParam<KindCase>
{
};

TEST_P(ArchiveKinds, WholeAndPartialReadsGiveTheStoredBytes)
{
    vfs_test::TempDirectory dir;
    std::vector<Node> nodes = SampleNodes();
    OpenedArchive archive(dir, GetParam().build(nodes));
    ASSERT_EQ(0, archive.result);
    ArchiveStorageReader& reader = *archive.reader;
    ASSERT_TRUE(reader.IsDirectoryComplete());

    // A legacy stream holds its directory in front of the nodes' bytes, so both the expected size
    // and the expected content differ from the other kinds.
    bool legacy = reader.GetHeader().signature == "VuzadRaw";
    std::string expected = legacy ? archive_test::LegacyStream(nodes) : Stream(nodes);
    ASSERT_EQ(expected.size(), reader.GetDataSize());
    ASSERT_EQ(nodes.size(), reader.GetNodes().size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const StorageNode& node = reader.GetNodes()[i];
        EXPECT_STREQ(nodes[i].path.c_str(), node.path.c_str());
        EXPECT_EQ(nodes[i].data, archive.Read(node.offset, node.size)) << node.path.c_str();
        // The legacy directory stores no flags; the reader derives them from the name, which
        // LegacyRawDirectoryFlagsFollowTheExtension checks.
        if (!legacy)
        {
            EXPECT_EQ(nodes[i].flags, node.flags);
        }
    }
    EXPECT_EQ(expected, archive.Read(0, expected.size()));
    // The ranges aim at block edges: 39990 + 20 crosses 40000, 65530 + 12 crosses 65536, and
    // 100000 + 70000 crosses the edges at 120000, 150000 and 160000 of the various block sizes.
    // The last range ends exactly on the final byte.
    const uint64_t partial[][2] = {{1, 10}, {39990, 20}, {65530, 12}, {100000, 70000}, {expected.size() - 5, 5}};
    for (const auto& range : partial)
        EXPECT_EQ(expected.substr(size_t(range[0]), size_t(range[1])), archive.Read(range[0], range[1])) << range[0];
    // Reading again from the start of a streamed block after reading further on.
    EXPECT_EQ(expected.substr(3, 100), archive.Read(3, 100));

    // A read that starts exactly at the end of the data must fail and report zero bytes; it does
    // not count as an empty success.
    bool ok = true;
    EXPECT_EQ("", archive.Read(expected.size(), 1, &ok));
    EXPECT_FALSE(ok);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ArchiveKinds,
                         testing::Values(KindCase{"FsStored", FsStored}, KindCase{"FsLz4", FsLz4}, KindCase{"FsLz4HCInfoAtEnd", FsLz4HCInfoAtEnd},
                                         KindCase{"FsLzma", FsLzma}, KindCase{"FsLzmaStreamed", FsLzmaStreamed}, KindCase{"WebFormat6", WebFormat6},
                                         KindCase{"Archive", ArchiveKind}, KindCase{"ArchiveStreamed", ArchiveStreamed},
                                         KindCase{"LegacyRaw", LegacyRaw}),
                         [](const testing::TestParamInfo<KindCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(ArchiveStorageReader, HeaderFieldsAndLayout)
{
    vfs_test::TempDirectory dir;
    OpenedArchive atEnd(dir, FsLz4HCInfoAtEnd(SampleNodes()), "end");
    ASSERT_EQ(0, atEnd.result);
    const ArchiveStorageHeader& header = atEnd.reader->GetHeader();
    EXPECT_STREQ("VuzadFS", header.signature.c_str());
    EXPECT_EQ(6u, header.formatVersion);
    EXPECT_STREQ("2019.2.17f1", header.engineVersion.c_str());
    // With the blocks info at the end the data starts right after the 50-byte header.
    EXPECT_EQ(50u, atEnd.reader->GetDataStart());

    // The file itself begins with VuzadWeb, yet the reader reports the VuzadFS signature and keeps
    // the difference in a header flag. Code that needs to tell the two apart must test
    // kArchiveWebSignature, not the string.
    OpenedArchive web(dir, WebFormat6(SampleNodes()), "web");
    ASSERT_EQ(0, web.result);
    EXPECT_STREQ("VuzadFS", web.reader->GetHeader().signature.c_str());
    EXPECT_NE(0u, web.reader->GetHeader().flags & kArchiveWebSignature);
}

TEST(ArchiveStorageReader, LegacyRawDirectoryFlagsFollowTheExtension)
{
    vfs_test::TempDirectory dir;
    // The names cover one without an extension, two asset extensions with different spelling, and
    // one that must get no flag. BuildLegacy writes none of this into the file, so the 4s below
    // come from the reader.
    std::vector<Node> nodes = {{"level0", "a"}, {"sharedassets0.assets", "b"}, {"x.sharedAssets", "c"}, {"movie.mp4", "d"}};
    OpenedArchive archive(dir, archive_test::BuildLegacy(nodes, false));
    ASSERT_EQ(0, archive.result);
    const std::vector<StorageNode>& stored = archive.reader->GetNodes();
    ASSERT_EQ(4u, stored.size());
    EXPECT_EQ(4u, stored[0].flags);
    EXPECT_EQ(4u, stored[1].flags);
    EXPECT_EQ(4u, stored[2].flags);
    EXPECT_EQ(0u, stored[3].flags);
}

TEST(ArchiveStorageReader, LegacyWebFindsItsDirectoryInTheDecompressedData)
{
    vfs_test::TempDirectory dir;
    std::vector<Node> nodes = SampleNodes();
    OpenedArchive archive(dir, archive_test::BuildLegacy(nodes, true));
    ASSERT_EQ(0, archive.result);
    // Opening succeeds although the nodes are still unknown: the directory sits inside the LZMA
    // data, which has not been read yet. Callers must check IsDirectoryComplete before they rely
    // on GetNodes.
    EXPECT_FALSE(archive.reader->IsDirectoryComplete());
    EXPECT_TRUE(archive.reader->GetNodes().empty());
    // The directory of the sample nodes takes 76 bytes: 4 for the count, then 15, 29 and 28 for
    // the entries. The first read ends at 20, inside it, and the second runs to 220, past its end,
    // so the directory completes between the two checks.
    std::string stream = archive_test::LegacyStream(nodes);
    // The directory arrives in two reads from the start.
    EXPECT_EQ(stream.substr(0, 20), archive.Read(0, 20));
    EXPECT_FALSE(archive.reader->IsDirectoryComplete());
    EXPECT_EQ(stream.substr(20, 200), archive.Read(20, 200));
    ASSERT_TRUE(archive.reader->IsDirectoryComplete());
    ASSERT_EQ(3u, archive.reader->GetNodes().size());
    const StorageNode& clip = archive.reader->GetNodes()[2];
    EXPECT_EQ(nodes[2].data, archive.Read(clip.offset, clip.size));
}

TEST(ArchiveStorageReader, StoredBlockOfACompressedTypeIsCopiedAsItIs)
{
    // Random bytes do not compress: LZ4 output is larger, so the block is written stored with type 2.
    std::string noise(5000, '\0');
    uint32_t state = 7;
    for (char& c : noise)
        c = char((state = state * 1103515245u + 12345u) >> 24);
    // The blocks info is written by hand, since CompressStream would run the encoder for type 2.
    // It takes 60 bytes: 16 leading bytes, 4 for the block count, 10 for the block, 4 for the node
    // count and 26 for the entry with its name.
    archive_test::Writer info;
    for (int i = 0; i < 16; ++i)
        info.U8(0);
    info.U32(1);
    // Equal uncompressed and compressed sizes are what marks the block as stored, even though its
    // type below says LZ4. Decoding it as LZ4 would not give the noise back.
    info.U32(5000);
    info.U32(5000);
    info.U16(2);
    info.U32(1);
    info.U64(0);
    info.U64(5000);
    info.U32(0);
    info.String("noise");
    archive_test::Writer out;
    out.String("VuzadFS");
    out.U32(6);
    out.String("5.x.x");
    out.String("2019.2.17f1");
    // The whole file size: 50 + 60 + 5000 = 5110.
    out.U64(50 + info.bytes.size() + 5000);
    // The compressed and uncompressed sizes of the blocks info are the same because it is stored
    // as it is.
    out.U32(uint32_t(info.bytes.size()));
    out.U32(uint32_t(info.bytes.size()));
    out.U32(0x40);
    out.Raw(info.bytes);
    out.Raw(noise.data(), noise.size());

    vfs_test::TempDirectory dir;
    OpenedArchive archive(dir, out.bytes);
    ASSERT_EQ(0, archive.result);
    EXPECT_EQ(noise, archive.Read(0, 5000));
    EXPECT_EQ(noise.substr(100, 50), archive.Read(100, 50));
}

struct CorruptCase
{
    const char* name;
    // Compared with OpenedArchive::result.
    int32_t expected;
    const char* message; // a substring of the logged error, or null
    Bytes (*build)();
};

// Builds a valid archive and overwrites one big-endian 32-bit field, so that field is the sole
// difference from an archive the reader accepts. The offset must lie inside the built bytes.
Bytes PatchedFs(size_t at, uint32_t value, const Options& options = Options())
{
    archive_test::Writer w;
    w.bytes = archive_test::BuildVuzadFS(SampleNodes(), options);
    w.PatchU32(at, value);
    return w.bytes;
}

// Offsets in a VuzadFS header with the default strings.
const size_t kVersionField = 8;
// 8 bytes of signature, 4 of version, 6 and 12 of version strings, 8 of file size and 4 of
// compressed info size come first, which makes 42.
const size_t kUncompressedInfoField = 42;
// The count follows the 50-byte header and 16 leading bytes of the blocks info. This holds only
// while the info is stored uncompressed and placed before the data, as the default Options do.
const size_t kBlockCountField = 50 + 16;

const CorruptCase kCorruptCases[] = {
    {"FormatVersion7", -1, "Unable to read header from archive file: ", [] { return PatchedFs(kVersionField, 7); }},
    {"UnknownSignature",
     -1,
     "Unable to read header from archive file: ",
     [] {
         return Bytes{'N', 'o', 'p', 'e', 0, 1, 2, 3};
     }},
    {"Lz4InfoOfAnotherSize",
     1,
     nullptr,
     [] {
         archive_test::Writer w;
         w.bytes = archive_test::BuildVuzadFS(SampleNodes(), Options{2, 40000, false, 2, false, false});
         // Reads the true size back in big-endian order, so the patch claims exactly one byte more
         // than the LZ4 data decodes to.
         uint32_t size = (uint32_t(w.bytes[42]) << 24) | (uint32_t(w.bytes[43]) << 16) | (uint32_t(w.bytes[44]) << 8) | w.bytes[45];
         w.PatchU32(kUncompressedInfoField, size + 1);
         return w.bytes;
     }},
    {"HugeBlockCount", -1, "the block count exceeds the blocks info", [] { return PatchedFs(kBlockCountField, 0x7fffffff); }},
    {"HugeBlocksInfo", -1, "the blocks info is too large", [] { return PatchedFs(kUncompressedInfoField, 0xfffffff0); }},
    {"ParentDirectoryEntry",
     -1,
     "'../escape' is absolute or leaves the archive",
     [] {
         return archive_test::BuildVuzadFS({{"ok", "1"}, {"../escape", "2"}});
     }},
    {"AbsoluteEntry",
     -1,
     "'/etc/passwd' is absolute or leaves the archive",
     [] {
         return archive_test::BuildVuzadFS({{"/etc/passwd", "root"}});
     }},
    {"OverlappingEntries",
     -1,
     "overlap",
     [] {
         // The stream is wxyzabcd, 8 bytes long. Entry a covers 0 to 4 and b claims 2 to 6, which
         // stays inside the data, so overlap is the one rule broken.
         Node second{"b", "abcd"};
         second.forcedOffset = 2;
         return archive_test::BuildVuzadFS({{"a", "wxyz"}, second});
     }},
    {"EntryPastTheData",
     -1,
     "lies outside the data",
     [] {
         Node node{"a", "abcd"};
         // Adding the size of 4 gives 0xfffffffffffffff4, which does not wrap, so the entry ends
         // far beyond the 4 bytes of data.
         node.forcedOffset = 0xfffffffffffffff0ull;
         return archive_test::BuildVuzadFS({node});
     }},
    {"TruncatedBlocks",
     -1,
     "the blocks run past the end of the file",
     [] {
         Bytes bytes = archive_test::BuildVuzadFS(SampleNodes(), Options{2, 40000, false, 0, false, false});
         // The blocks info stands before the data and stays whole; the block sizes it lists now
         // add up to 100 bytes more than the file holds.
         bytes.resize(bytes.size() - 100);
         return bytes;
     }},
    {"TruncatedHeader",
     1,
     nullptr,
     [] {
         // The signature is complete, but two of the four version bytes are missing.
         return Bytes{'V', 'u', 'z', 'a', 'd', 'F', 'S', 0, 0, 0};
     }},
    {"ArchiveVersion4",
     -1,
     "Unable to read header",
     [] {
         archive_test::Writer w;
         w.bytes = archive_test::BuildVuzadArchive(SampleNodes());
         // The version follows 13 bytes of signature and the 8-byte header position, hence offset
         // 21.
         w.PatchU32(21, 4);
         return w.bytes;
     }},
    {"LegacyFirstCountAboveEntries",
     -1,
     "Unable to read header",
     [] {
         archive_test::Writer w;
         w.bytes = archive_test::BuildLegacy(SampleNodes(), false);
         // The sum is 35: signature, version, two version strings, a zero field and the header
         // size. It hits the first of two counts that BuildLegacy writes as 1; the second stays 1,
         // so the first now exceeds it.
         w.PatchU32(9 + 4 + 6 + 8 + 4 + 4, 2);
         return w.bytes;
     }},
};

class CorruptArchives : public testing::TestWithParam<CorruptCase>
{
};

TEST_P(CorruptArchives, AreRefusedWithTheirResultAndMessage)
{
    vfs_test::TempDirectory dir;
    // Must exist before the archive is opened, because the errors are logged during Initialize.
    TestConsoleCapture capture;
    OpenedArchive archive(dir, GetParam().build());
    EXPECT_EQ(GetParam().expected, archive.result);
    if (GetParam().message != nullptr)
        EXPECT_NE(std::string::npos, capture.GetText().find(GetParam().message)) << capture.GetText();
    else
        EXPECT_EQ("", capture.GetText());
}

INSTANTIATE_TEST_SUITE_P(Cases, CorruptArchives, testing::ValuesIn(kCorruptCases),
                         [](const testing::TestParamInfo<CorruptCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(ArchiveStorageReader, DataTruncatedAfterMountingFailsTheReadInsteadOfReturningOldBytes)
{
    for (uint32_t type : {0u, 2u, 1u})
    {
        vfs_test::TempDirectory dir;
        // Blocks of 40000 bytes; just the LZMA type is streamed, so stored, LZ4 and streamed LZMA
        // blocks each take a turn.
        OpenedArchive archive(dir, archive_test::BuildVuzadFS(SampleNodes(), Options{type, 40000, type == 1, 0, false, false}));
        ASSERT_EQ(0, archive.result);
        // This read falls in the block from 120000 to 160000, so the reader has already worked on
        // that block when the file shrinks.
        std::string good = archive.Read(120000, 1000);
        ASSERT_EQ(1000u, good.size());
        // Half the file goes: the blocks of the last node are gone.
        ASSERT_EQ(0, truncate(archive.path.c_str(), off_t(vfs_test::ReadWholeFile(archive.path).size() / 2)));
        TestConsoleCapture capture;
        bool ok = true;
        // The range starts in the block read before and continues into the last block, from 160000
        // on. The read must fail as a whole and report zero bytes, even where a part could still
        // be served.
        std::string tail = archive.Read(150000, 40000, &ok);
        EXPECT_FALSE(ok) << type;
        EXPECT_TRUE(tail.empty());
        EXPECT_NE(std::string::npos, capture.GetText().find("the data is corrupt or truncated")) << type;
    }
}

TEST(ArchiveStorageReader, CorruptCompressedBlockFailsAndALaterReadTriesAgain)
{
    vfs_test::TempDirectory dir;
    Bytes bytes = archive_test::BuildVuzadFS(SampleNodes(), Options{2, 40000, false, 0, false, false});
    // The stored blocks info takes 182 bytes here, so the data starts at 232 and the bytes changed
    // below, 600 to 799, belong to the first block.
    Bytes damaged = bytes;
    // The first data block starts after the 50-byte header and the blocks info.
    for (size_t i = 600; i < 800; ++i)
        damaged[i] ^= 0x5a;
    OpenedArchive archive(dir, damaged);
    ASSERT_EQ(0, archive.result);
    TestConsoleCapture capture;
    bool ok = true;
    archive.Read(10, 100, &ok);
    EXPECT_FALSE(ok);
    // The file gets its undamaged bytes back at the same length, so the offsets the open reader
    // holds stay valid. The read below succeeds only if the earlier failure was not remembered for
    // the block.
    vfs_test::WriteWholeFile(archive.path, bytes);
    EXPECT_EQ(SampleNodes()[0].data.substr(10, 100), archive.Read(10, 100, &ok));
    EXPECT_TRUE(ok);
}

// Whole non-streamed blocks decode through a spare state that the reads hand on: threads that
// read whole blocks at once each get their bytes, and a whole block that fails to decode leaves
// the state fit for the next read.
TEST(ArchiveStorageReader, WholeBlockReadsFromManyThreadsAndAfterAFailureGiveTheStoredBytes)
{
    for (uint32_t type : {2u, 1u})
    {
        vfs_test::TempDirectory dir;
        const uint32_t blockSize = 16000;
        std::vector<Node> nodes = SampleNodes();
        Bytes bytes = archive_test::BuildVuzadFS(nodes, Options{type, blockSize, false, 0, false, false});
        OpenedArchive archive(dir, bytes);
        ASSERT_EQ(0, archive.result);
        const std::string expected = Stream(nodes);
        // 190001 bytes in blocks of 16000 make 12 blocks, the last one shorter.
        const uint64_t blockCount = archive.reader->GetBlocks().size();
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (uint64_t t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (uint64_t i = 0; i < 40; ++i)
                {
                    // The threads start at blocks 0, 3, 6 and 9 and go round the 12 blocks more
                    // than three times, so different blocks are decoded at the same time. Start
                    // and size match the block exactly, which keeps these reads on the whole-block
                    // path.
                    const uint64_t block = (t * 3 + i) % blockCount;
                    const uint64_t start = archive.reader->GetUncompressedStart()[block];
                    const uint64_t size = archive.reader->GetBlocks()[block].uncompressedSize;
                    if (archive.Read(start, size) != expected.substr(size_t(start), size_t(size)))
                        ++mismatches;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(0, mismatches.load()) << type;
        // Whole-block reads leave nothing in the block-state cache.
        EXPECT_EQ(0u, archive.reader->GetCachedStateCount()) << type;

        // The stored bytes of block 1 are damaged in the file, then mended.
        Bytes damaged = bytes;
        // GetCompressedStart counts from the start of the data, so GetDataStart is added to get a
        // file position.
        const uint64_t stored = archive.reader->GetDataStart() + archive.reader->GetCompressedStart()[1];
        const uint64_t storedSize = archive.reader->GetBlocks()[1].compressedSize;
        // Damages the second quarter of the block's compressed bytes, leaving its beginning and
        // the neighbouring blocks as they were.
        for (uint64_t i = storedSize / 4; i < storedSize / 2; ++i)
            damaged[size_t(stored + i)] ^= 0x5a;
        vfs_test::WriteWholeFile(archive.path, damaged);
        TestConsoleCapture capture;
        bool ok = true;
        archive.Read(blockSize, blockSize, &ok);
        EXPECT_FALSE(ok) << type;
        // Block 0 is intact; reading it right after the failure shows that the failed decode left
        // nothing behind that spoils another block.
        EXPECT_EQ(expected.substr(0, blockSize), archive.Read(0, blockSize)) << type;
        vfs_test::WriteWholeFile(archive.path, bytes);
        EXPECT_EQ(expected.substr(blockSize, blockSize), archive.Read(blockSize, blockSize, &ok)) << type;
        EXPECT_TRUE(ok) << type;
    }
}

// Streamed LZMA blocks read in many small pieces, forwards and backwards, with whole-block reads
// in between: every piece has the stored bytes, and the reads share a few cached states (with
// their decoders) instead of piling up new ones.
TEST(ArchiveStorageReader, StreamedLzmaManySmallReadsGiveTheStoredBytes)
{
    struct Case
    {
        const char* name;
        size_t dataSize;
        uint32_t blockSize;
    };
    // 700 bytes make one block. 200001 bytes make two, of 150000 and 50001, so the small reads
    // also cross a block edge.
    const Case cases[] = {
        {"under 1 KB", 700, 700},
        {"two blocks of several windows", 200001, 150000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vfs_test::TempDirectory dir;
        std::vector<Node> nodes = {{"data", archive_test::SampleData(c.dataSize, 8), 4}};
        Bytes bytes = archive_test::BuildVuzadFS(nodes, Options{1, c.blockSize, true, 0, false, false});
        if (c.dataSize < 1000)
        {
            ASSERT_LT(bytes.size(), 1024u);
        }
        OpenedArchive archive(dir, bytes);
        ASSERT_EQ(0, archive.result);
        const std::string& expected = nodes[0].data;
        const uint64_t firstBlock = archive.reader->GetBlocks()[0].uncompressedSize;

        int mismatches = 0;
        uint64_t offset = 0;
        // The step runs from 1 to 37 and then starts again at 1, because 37 % 37 + 1 is 1. The
        // offset moves in the body, by the clipped size, so the reads follow each other without
        // gaps up to the last byte.
        for (uint64_t step = 1; offset < expected.size(); step = step % 37 + 1)
        {
            const uint64_t size = std::min<uint64_t>(step, expected.size() - offset);
            mismatches += archive.Read(offset, size) != expected.substr(size_t(offset), size_t(size));
            // Now and then a whole first block, straight into the buffer, between the small reads.
            if (offset % 5000 < step)
                mismatches += archive.Read(0, firstBlock) != expected.substr(0, size_t(firstBlock));
            offset += size;
        }
        // Backwards: every read lies before the window the previous one left.
        for (uint64_t back = expected.size(); back > 16; back -= std::max<uint64_t>(back / 3, 16))
            mismatches += archive.Read(back - 16, 16) != expected.substr(size_t(back - 16), 16);
        EXPECT_EQ(0, mismatches);
        // A window per block and one emptied state that the whole-block reads take in turn.
        EXPECT_LE(archive.reader->GetCachedStateCount(), archive.reader->GetBlocks().size() + 1);
    }
}

// A streamed block's decoder needs no more dictionary than the block's size, whatever its
// properties claim: reading such an archive keeps little memory and gives the stored bytes.
TEST(ArchiveStorageReader, StreamedLzmaDecoderKeepsToTheBlockSize)
{
    vfs_test::TempDirectory dir;
    std::vector<Node> nodes = {{"data", archive_test::SampleData(30000, 9), 4}};
    Bytes bytes = archive_test::BuildVuzadFS(nodes, Options{1, 10000, true, 0, false, false});
    // The encoder worked with a 1 MiB dictionary; the properties now claim almost 4 GiB, while the
    // three blocks hold 10000 bytes each.
    archive_test::ClaimLzmaDictionary(bytes, 0xFFFFFFFFu);
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemFile);
    // Taken before the reader exists, so the difference at the end includes the reader and the
    // decoders it keeps.
    const size_t before = allocator->GetAllocatedMemorySize();
    OpenedArchive archive(dir, bytes);
    ASSERT_EQ(0, archive.result);
    EXPECT_EQ(nodes[0].data, archive.Read(0, nodes[0].data.size()));
    EXPECT_EQ(nodes[0].data.substr(15000, 100), archive.Read(15000, 100));
    EXPECT_LT(allocator->GetAllocatedMemorySize() - before, size_t(8 * 1024 * 1024));
}

TEST(ArchiveStorageReader, ThreadsReadingOneBlockShareItsState)
{
    vfs_test::TempDirectory dir;
    std::vector<Node> nodes = SampleNodes();
    // The first block is 160000 bytes and not streamed. The highest offset below is 3 * 1000 + 19
    // * 37 = 3703, so every read stays inside that block.
    OpenedArchive archive(dir, archive_test::BuildVuzadFS(nodes, Options{1, 160000, false, 0, false, false}));
    ASSERT_EQ(0, archive.result);
    std::string expected = Stream(nodes);
    // Decodes the block before the threads start, so they find its state already in the cache.
    ASSERT_EQ(expected.substr(5, 10), archive.Read(5, 10));
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
            {
                uint64_t offset = uint64_t(t * 1000 + i * 37);
                std::string out(64, '\0');
                uint64_t n = 0;
                if (!archive.reader->ReadRange(offset, 64, out.data(), n) || out != expected.substr(size_t(offset), 64))
                    ++mismatches;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, mismatches.load());
    // One decoded block serves every partial read of it.
    EXPECT_EQ(1u, archive.reader->GetCachedStateCount());
}
}
