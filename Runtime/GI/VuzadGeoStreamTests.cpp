#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/GI/VuzadGeoStream.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
// A file in memory that counts the reads it serves; it can report success for reads that move no
// bytes, as a file does at its end.
class CountingFile final : public FileSystemHandler
{
public:
    explicit CountingFile(size_t size)
        : bytes(size)
    {
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i * 7 + i / 256);
    }
    bool AcceptsPath(const char*) override { return false; }
    const char* GetName() const override { return "counting"; }
    bool Open(FileEntryData&, FileOpenMode, uint32_t) override { return true; }
    bool ReadAt(FileEntryData&, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override
    {
        ++reads;
        bytesRead = position < bytes.size() ? std::min<uint64_t>(size, bytes.size() - position) : 0;
        memcpy(buffer, bytes.data() + (position < bytes.size() ? position : 0), size_t(bytesRead));
        return reads < kReadLimit;
    }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t&) override { return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t&) override { return false; }
    bool Close(FileEntryData&) override { return true; }
    bool Seek(FileEntryData&, int64_t, SeekOrigin) override { return false; }
    uint64_t GetPosition(FileEntryData&) override { return 0; }
    bool SetFileLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t GetFileSize(FileEntryData&) override { return bytes.size(); }

    // A stream that never stops reading would end here, reported as a failure.
    static constexpr int kReadLimit = 1000;
    std::vector<uint8_t> bytes;
    int reads = 0;
};

// An accessor open on the file; it closes before the file goes.
struct OpenFile
{
    explicit OpenFile(size_t size)
        : file(size)
    {
        FileEntryData entry;
        entry.SetPathForHandler("/gi/file", &file);
        opened = accessor.Open(entry, kFileRead);
    }
    CountingFile file;
    FileAccessor accessor;
    bool opened = false;
};
}

TEST(GeoStream, AReadAcrossAPageBoundaryGoesStraightToTheFile)
{
    OpenFile open(3 * 4096);
    ASSERT_TRUE(open.opened);
    CountingFile& file = open.file;
    VuzadGeoStream stream(open.accessor);
    stream.Seek(4090);
    uint8_t bytes[16];
    EXPECT_EQ(stream.Read(bytes, 1, 16), 16u);
    EXPECT_EQ(file.reads, 1);
    EXPECT_EQ(memcmp(bytes, file.bytes.data() + 4090, 16), 0);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.GetBufferLength(), 0u);
    EXPECT_EQ(stream.Tell(), 4106u);
}

TEST(GeoStream, AReadInAnotherPageLoadsItAndServesTheNextReadsFromIt)
{
    OpenFile open(3 * 4096);
    ASSERT_TRUE(open.opened);
    CountingFile& file = open.file;
    VuzadGeoStream stream(open.accessor);
    uint32_t first = 0;
    EXPECT_EQ(stream.Read(&first, 4, 1), 1u);
    EXPECT_EQ(file.reads, 1);
    stream.Seek(8192);
    uint8_t bytes[100];
    EXPECT_EQ(stream.Read(bytes, 10, 10), 10u);
    EXPECT_EQ(file.reads, 2);
    EXPECT_EQ(stream.GetBufferStart(), 8192u);
    uint8_t more[50];
    EXPECT_EQ(stream.Read(more, 1, 50), 50u);
    EXPECT_EQ(file.reads, 2);
    EXPECT_EQ(memcmp(more, file.bytes.data() + 8292, 50), 0);
    EXPECT_FALSE(stream.IsEof());
}

TEST(GeoStream, SeekAndEmptyReadsTouchNothing)
{
    OpenFile open(4096);
    ASSERT_TRUE(open.opened);
    CountingFile& file = open.file;
    VuzadGeoStream stream(open.accessor);
    EXPECT_TRUE(stream.Seek(123456789));
    EXPECT_EQ(stream.Tell(), 123456789u);
    uint8_t byte = 0;
    EXPECT_EQ(stream.Read(&byte, 1, 0), 0u);
    EXPECT_EQ(stream.Read(&byte, 0, 5), 0u);
    EXPECT_EQ(file.reads, 0);
    EXPECT_EQ(stream.Tell(), 123456789u);
    EXPECT_TRUE(stream.IsOk());
    EXPECT_EQ(stream.Write(&byte, 1, 1), 0u);
    EXPECT_TRUE(stream.IsOk());
}

// At the end of the file a read reports success but moves nothing: the read fails at once.
TEST(GeoStream, AReadThatMovesNoBytesFailsInsteadOfRetrying)
{
    OpenFile open(100);
    ASSERT_TRUE(open.opened);
    CountingFile& file = open.file;
    VuzadGeoStream stream(open.accessor);
    std::vector<uint8_t> bytes(5000);
    EXPECT_EQ(stream.Read(bytes.data(), 1, bytes.size()), 0u);
    EXPECT_EQ(file.reads, 2);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.Tell(), 0u);
}

TEST(GeoStream, AReadPastTheEndWithinAPageFails)
{
    OpenFile open(100);
    ASSERT_TRUE(open.opened);
    VuzadGeoStream stream(open.accessor);
    stream.Seek(96);
    uint64_t value = 0;
    EXPECT_EQ(stream.Read(&value, 8, 1), 0u);
    EXPECT_FALSE(stream.IsOk());
}

// A read whose end passes the largest position (after a seek there) fails instead of wrapping
// round into the loaded page; so does one whose length overflows.
TEST(GeoStream, AReadWhoseEndNoPositionHoldsFails)
{
    OpenFile open(100);
    ASSERT_TRUE(open.opened);
    VuzadGeoStream stream(open.accessor);
    uint64_t value = 0;
    ASSERT_EQ(stream.Read(&value, 8, 1), 1u) << "the page is loaded";
    stream.Seek(UINT64_MAX - 3);
    EXPECT_EQ(stream.Read(&value, 8, 1), 0u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.Tell(), UINT64_MAX - 3);
    VuzadGeoStream other(open.accessor);
    EXPECT_EQ(other.Read(&value, SIZE_MAX / 2, 3), 0u);
    EXPECT_FALSE(other.IsOk());
}

// Reads of every size from 1 to 70 bytes, one after another through the window, each at its own
// offset, deliver the file's bytes and nothing beyond them.
TEST(GeoStream, ReadsOfEverySmallSizeDeliverTheFilesBytes)
{
    OpenFile open(4096);
    ASSERT_TRUE(open.opened);
    VuzadGeoStream stream(open.accessor);
    uint64_t position = 0;
    for (size_t size = 1; size <= 70; ++size)
    {
        SCOPED_TRACE(size);
        uint8_t bytes[80];
        memset(bytes, 0xAB, sizeof(bytes));
        ASSERT_EQ(stream.Read(bytes, size, 1), 1u);
        EXPECT_EQ(memcmp(bytes, open.file.bytes.data() + position, size), 0);
        EXPECT_EQ(bytes[size], 0xAB);
        position += size;
        EXPECT_EQ(stream.Tell(), position);
    }
    EXPECT_EQ(open.file.reads, 1);
}
