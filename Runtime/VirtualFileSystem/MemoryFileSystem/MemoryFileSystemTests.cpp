/*
 * Tests for the in-memory file system, from the storage classes up to whole paths. The first tests
 * drive a data object or an open MemoryFile directly, checking block allocation, capacity limits
 * and position rules without a tree. The rest share a fixture whose helpers go through Open,
 * Write, Read, Close and Enumerate, so an assertion on text or names covers that whole chain.
 * gtest builds a new fixture for each test, so every tree starts empty and no order between tests
 * matters.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MultiBlocksMemoryFileData.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/SingleBlockMemoryFileData.h"

namespace
{
TEST(MultiBlocksMemoryFileData, WritesAllocateOnlyTheBlocksTheyTouch)
{
    // Data objects are reference counted, so the test gives up its reference with Release instead
    // of deleting the object.
    MultiBlocksMemoryFileData* data = VZ_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile);
    char ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // With 8192-byte blocks, bytes 8190 and 8191 land in block 0 and the other eight in block 1,
    // which makes the size 8200.
    EXPECT_EQ(10u, data->WriteData(8190, 10, ten));
    EXPECT_TRUE(data->IsBlockAllocated(0));
    EXPECT_TRUE(data->IsBlockAllocated(1));
    EXPECT_EQ(8200u, data->GetSize());
    char out[20];
    // Only 8200 - 8195 = 5 bytes remain, so the read is cut short, and it begins with ten[5],
    // which is 6.
    EXPECT_EQ(5u, data->ReadData(8195, 20, out));
    EXPECT_EQ(6, out[0]);
    EXPECT_EQ(0u, data->ReadData(9000, 4, out));

    // 20000 / 8192 is 2, so this allocates block 2 and moves the end to 20001. Position 10000 is
    // now inside the file, in a part of block 1 that was never written, and must read as zeros.
    data->WriteData(20000, 1, ten);
    EXPECT_TRUE(data->IsBlockAllocated(2));
    char zero[4] = {9, 9, 9, 9};
    EXPECT_EQ(4u, data->ReadData(10000, 4, zero));
    EXPECT_EQ(0, zero[0] | zero[3]);

    // Even at size 0 the table keeps one entry, so block 0 survives with its bytes cleared while
    // blocks 1 and 2 are freed.
    data->SetSize(0);
    EXPECT_TRUE(data->IsBlockAllocated(0));
    EXPECT_FALSE(data->IsBlockAllocated(1));
    EXPECT_FALSE(data->IsBlockAllocated(2));
    EXPECT_EQ(0u, data->GetSize());
    // Bytes past a shrunk end do not come back when the data grows again.
    data->SetSize(8200);
    // The read crosses both cases: 8190 and 8191 come from the cleared block 0, 8192 and 8193 from
    // block 1, which has no memory now.
    EXPECT_EQ(4u, data->ReadData(8190, 4, zero));
    EXPECT_EQ(0, zero[0] | zero[1] | zero[2] | zero[3]);

    // 8200 bytes do not fit in one block, so LockData hands out a contiguous copy. UnlockData must
    // get the same pointer back to free it and release the mutex.
    void* bytes = nullptr;
    ASSERT_TRUE(data->LockData(bytes));
    ASSERT_NE(nullptr, bytes);
    data->UnlockData(bytes);
    MemoryFileData* clone = data->Clone();
    EXPECT_EQ(8200u, clone->GetSize());
    clone->Release();
    data->Release();
}

TEST(SingleBlockMemoryFileData, BorrowedBytesNeverGrow)
{
    // The array lives on the stack, so the object must write into it but never reallocate or free
    // it. Of 20 bytes 16 fit, and a write that starts at the capacity stores nothing.
    char borrowed[16] = {};
    SingleBlockMemoryFileData* data = VZ_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, borrowed, 16, false);
    std::string twenty(20, 'w');
    EXPECT_EQ(16u, data->WriteData(0, 20, twenty.data()));
    EXPECT_EQ(0u, data->WriteData(16, 4, twenty.data()));
    EXPECT_EQ('w', borrowed[15]);
    EXPECT_EQ(16u, data->GetSize());
    data->Release();

    // Without bytes the object makes its own buffer, which can grow even though takeOwnership is
    // false. The size 4 is only a capacity; writing 20 bytes at position 2 ends at 22.
    SingleBlockMemoryFileData* owned = VZ_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, 4, false);
    EXPECT_EQ(0u, owned->GetSize());
    EXPECT_EQ(20u, owned->WriteData(2, 20, twenty.data()));
    EXPECT_EQ(22u, owned->GetSize());
    owned->Release();
}

// Pins down the edges of a six-byte file: reading exactly at the end succeeds with 0 bytes,
// reading beyond it fails, and a seek may reach the end but not pass it.
TEST(MemoryFile, ModesPositionsAndEnds)
{
    MemoryFile file(kMemFile, nullptr, kFileRead);
    uint64_t n = 0;
    EXPECT_FALSE(file.WriteAt(0, 1, "x", n));
    EXPECT_FALSE(file.SetFileLength(4));

    MemoryFile writer(kMemFile, nullptr, kFileReadWrite);
    EXPECT_TRUE(writer.Write(6, "abcdef", n));
    EXPECT_EQ(6u, writer.GetPosition());
    char buffer[8];
    EXPECT_TRUE(writer.ReadAt(6, 4, buffer, n));
    EXPECT_EQ(0u, n);
    EXPECT_FALSE(writer.ReadAt(7, 4, buffer, n));
    EXPECT_TRUE(writer.Seek(6, kSeekBegin));
    EXPECT_FALSE(writer.Seek(7, kSeekBegin));
    // An offset from kSeekEnd counts backwards: 2 from the end of 6 bytes is position 4.
    EXPECT_TRUE(writer.Seek(2, kSeekEnd));
    EXPECT_EQ(4u, writer.GetPosition());
    EXPECT_FALSE(writer.Seek(0, SeekOrigin(0)));
}

// Binds entries straight to its own file system with SetPathForHandler, so these tests need no
// VirtualFileSystem and no mount.
class MemoryFileSystemTest : public testing::Test
{
protected:
    FileEntryData Entry(const char* path)
    {
        FileEntryData entry;
        entry.SetPathForHandler(path, &fs);
        return entry;
    }
    // Closes the entry even when Open or Write failed, so that a node is not left open for writing
    // and refused to the next Open.
    bool WriteFile(const char* path, const std::string& text)
    {
        FileEntryData entry = Entry(path);
        uint64_t n = 0;
        bool ok = fs.Open(entry, kFileWrite, 0) && fs.Write(entry, text.size(), text.data(), n);
        fs.Close(entry);
        return ok;
    }
    // Returns an empty string when the file cannot be opened, so a test that must tell a missing
    // file from an empty one has to use Exists.
    std::string ReadFile(const char* path)
    {
        FileEntryData entry = Entry(path);
        std::string text;
        if (fs.Open(entry, kFileRead, 0))
        {
            text.resize(size_t(fs.GetFileSize(entry)));
            uint64_t n = 0;
            fs.Read(entry, text.size(), text.data(), n);
            text.resize(size_t(n));
        }
        fs.Close(entry);
        return text;
    }
    std::vector<std::string> List(const char* path, bool recursive, uint32_t flags = 0)
    {
        FileEntryData entry = Entry(path);
        FileEnumerationList items;
        uint64_t total = 0;
        EXPECT_TRUE(fs.Enumerate(entry, items, recursive, total, flags));
        std::vector<std::string> names;
        for (size_t i = 0; i < items.size(); ++i)
            names.push_back(items[i].path);
        return names;
    }

    MemoryFileSystem fs{"mem:/"};
};

// Writing a file adds no node for its parent: CreateDirectory succeeds afterwards, and the
// directory is listed as "DOCS" while the file keeps its own spelling "Docs/Story.TXT". The listed
// paths carry the root only when the listed path did.
TEST_F(MemoryFileSystemTest, PathsThatDifferInCaseNameOneNodeListedAsFirstSpelled)
{
    ASSERT_TRUE(WriteFile("mem:/Docs/Story.TXT", "once"));
    EXPECT_EQ("once", ReadFile("mem:/docs/story.txt"));
    FileEntryData docs = Entry("mem:/DOCS");
    EXPECT_TRUE(fs.CreateDirectory(docs));
    EXPECT_FALSE(fs.CreateDirectory(docs));
    EXPECT_EQ(kFileErrorAlreadyExists, docs.error);
    EXPECT_EQ((std::vector<std::string>{"mem:/DOCS", "mem:/Docs/Story.TXT"}), List("mem:/", true));
    EXPECT_EQ((std::vector<std::string>{"Docs/Story.TXT"}), List("docs", false));
}

// '.' sorts before '/', so the keys run "a", "a.txt", "a/child", "a/sub/deep". A listing that
// stopped at the first key outside "a" would end at "a.txt" and find no children.
TEST_F(MemoryFileSystemTest, ListingFindsChildrenPastSiblingsThatSortBetween)
{
    FileEntryData dir = Entry("mem:/a");
    ASSERT_TRUE(fs.CreateDirectory(dir));
    WriteFile("mem:/a.txt", "sibling");
    WriteFile("mem:/a/child", "c");
    WriteFile("mem:/a/sub/deep", "d");
    // "a/sub/deep" lies two levels down and "a/sub" has no node of its own, so the flat listing
    // shows the one child.
    EXPECT_EQ((std::vector<std::string>{"mem:/a/child"}), List("mem:/a", false));
    EXPECT_EQ((std::vector<std::string>{"mem:/a/child", "mem:/a/sub/deep"}), List("mem:/a", true));
    EXPECT_EQ((std::vector<std::string>{"mem:/a"}), List("mem:/", false, kEnumSkipVisibleFiles));
}

TEST_F(MemoryFileSystemTest, WritersAreExclusive)
{
    FileEntryData writer = Entry("mem:/w");
    ASSERT_TRUE(fs.Open(writer, kFileWrite, 0));
    EXPECT_TRUE(fs.IsLocked(writer));
    FileEntryData second = Entry("mem:/w");
    EXPECT_FALSE(fs.Open(second, kFileAppend, 0));
    EXPECT_FALSE(fs.Open(second, kFileRead, 0));
    fs.Close(writer);
    EXPECT_FALSE(fs.IsLocked(writer));
    // GetNodeState gives 0 for a missing path, so this also shows that the node is still there
    // after Close.
    EXPECT_EQ(uint32_t(MemoryFileSystem::kNodeIdle), fs.GetNodeState("mem:/w"));
}

// "d.other" begins with the same letter but is not inside "d/", so the recursive delete must spare
// it. A refused delete must leave the children untouched, and the root cannot be deleted at all.
TEST_F(MemoryFileSystemTest, DeleteOfADirectory)
{
    FileEntryData dir = Entry("mem:/d");
    fs.CreateDirectory(dir);
    WriteFile("mem:/d/x", "1");
    WriteFile("mem:/d.other", "keep");
    EXPECT_FALSE(fs.Delete(dir, false));
    EXPECT_EQ("1", ReadFile("mem:/d/x"));
    EXPECT_TRUE(fs.Delete(dir, true));
    FileEntryData child = Entry("mem:/d/x");
    EXPECT_FALSE(fs.Exists(dir));
    EXPECT_FALSE(fs.Exists(child));
    EXPECT_EQ("keep", ReadFile("mem:/d.other"));
    FileEntryData root = Entry("mem:/");
    EXPECT_FALSE(fs.Delete(root, true));
}

TEST_F(MemoryFileSystemTest, CopiesShareDataUntilWritten)
{
    WriteFile("mem:/src", "original");
    FileEntryData from = Entry("mem:/src");
    FileEntryData to = Entry("mem:/dst");
    ASSERT_TRUE(fs.Copy(from, to));
    EXPECT_EQ("original", ReadFile("mem:/dst"));
    // "changed" is one character shorter than "original". Reading back exactly "changed" shows
    // that opening for writing drops the old contents, and the source must not notice.
    WriteFile("mem:/dst", "changed");
    EXPECT_EQ("original", ReadFile("mem:/src"));
    EXPECT_EQ("changed", ReadFile("mem:/dst"));
    EXPECT_EQ(uint32_t(MemoryFileSystem::kNodeIdle), fs.GetNodeState("mem:/dst"));
}

// Moving a directory must rename every key below it, in the spelling of the target: "from/a"
// becomes "To/a".
TEST_F(MemoryFileSystemTest, MoveRenamesATreeAndRefusesOpenWriters)
{
    FileEntryData dir = Entry("mem:/from");
    fs.CreateDirectory(dir);
    WriteFile("mem:/from/a", "A");
    FileEntryData to = Entry("mem:/To");
    ASSERT_TRUE(fs.Move(dir, to));
    EXPECT_EQ("A", ReadFile("mem:/to/a"));
    EXPECT_FALSE(fs.Exists(dir));
    EXPECT_EQ((std::vector<std::string>{"To/a"}), List("to", true));

    FileEntryData writer = Entry("mem:/To/a");
    ASSERT_TRUE(fs.Open(writer, kFileWrite, 0));
    FileEntryData back = Entry("mem:/from");
    // One open writer anywhere in the tree blocks the move. It is closed before the next check, so
    // that refusal can only come from the target lying inside the directory being moved.
    EXPECT_FALSE(fs.Move(to, back));
    fs.Close(writer);
    FileEntryData inside = Entry("mem:/To/sub");
    EXPECT_FALSE(fs.Move(to, inside));
}

// The open entry must keep the data alive by itself, since the node that led to it is gone, and
// closing it must work without the node.
TEST_F(MemoryFileSystemTest, OpenFileKeepsItsDataAfterTheNodeIsDeleted)
{
    WriteFile("mem:/gone", "still here");
    FileEntryData reader = Entry("mem:/gone");
    ASSERT_TRUE(fs.Open(reader, kFileRead, 0));
    FileEntryData node = Entry("mem:/gone");
    ASSERT_TRUE(fs.Delete(node, false));
    // Sixteen zeros for ten bytes of text leave the terminator that EXPECT_STREQ needs.
    char buffer[16] = {};
    uint64_t n = 0;
    EXPECT_TRUE(fs.Read(reader, 10, buffer, n));
    EXPECT_STREQ("still here", buffer);
    fs.Close(reader);
}
}
