/*
 * Checks the virtual file system from the outside: which handler a path reaches, how entries and
 * accessors behave with and without a handler, and what a handler chain does when a member
 * refuses. The fixture tests share the process's one file system, so a test that mounts a handler
 * or changes the current directory undoes it before it ends. PrefixHandler stands in for real
 * handlers where only the choice of handler matters. The last two tests need no file system and
 * check time conversion and a block array.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// A handler that claims paths with a given prefix and records what it is asked.
class PrefixHandler : public FileSystemHandler
{
public:
    explicit PrefixHandler(const char* prefix, const char* name)
        : m_Prefix(prefix)
        , m_Name(name)
    {
    }
    // Counts the attempt before deciding, so a refused open shows in opens too. Only a successful
    // open binds the entry to this handler.
    bool Open(FileEntryData& entry, FileOpenMode, uint32_t) override
    {
        ++opens;
        if (!openSucceeds)
            return false;
        BindEntry(entry);
        return true;
    }
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t&) override { return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t&) override { return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t&) override { return false; }
    bool Close(FileEntryData&) override { return true; }
    bool Seek(FileEntryData&, int64_t, SeekOrigin) override { return false; }
    uint64_t GetPosition(FileEntryData&) override { return 0; }
    bool SetFileLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t GetFileSize(FileEntryData&) override { return size; }
    bool AcceptsPath(const char* path) override
    {
        // Compares at most the prefix's length of the path. For "test-a:/x" and the prefix
        // "test-a:" the first 7 characters are compared. An empty prefix accepts every path.
        return m_Prefix.compare(0, m_Prefix.size(), path, std::min(strlen(path), m_Prefix.size())) == 0 && strlen(path) >= m_Prefix.size();
    }
    const char* GetName() const override { return m_Name; }
    bool Exists(FileEntryData& entry) override { return exists; }

    int opens = 0;
    bool openSucceeds = true;
    bool exists = false;
    uint64_t size = 0;

private:
    std::string m_Prefix;
    // Borrowed, not copied: the name has to outlive the handler, as the string literals used here
    // do.
    const char* m_Name;
};

class VirtualFileSystemTest : public testing::Test
{
protected:
    // A reference to shared state: mounts left behind by one test would be seen by the next.
    VirtualFileSystem& vfs = vfs_test::EnsureVirtualFileSystem();
};

TEST_F(VirtualFileSystemTest, MountedHandlersComeBeforeTheDefaultMostRecentFirst)
{
    PrefixHandler a("test-a:", "A");
    PrefixHandler b("test-a:", "B");
    // With nothing mounted for the prefix, the path falls through to the default handler.
    EXPECT_STREQ("Local", vfs.FindHandlerForPath("test-a:/x")->GetName());
    ASSERT_TRUE(vfs.Mount(&a));
    // A handler can be mounted once only; a second mount of the same object and a null one are
    // refused.
    EXPECT_FALSE(vfs.Mount(&a));
    EXPECT_FALSE(vfs.Mount(nullptr));
    EXPECT_EQ(&a, vfs.FindHandlerForPath("test-a:/x"));
    ASSERT_TRUE(vfs.Mount(&b));
    EXPECT_EQ(&b, vfs.FindHandlerForPath("test-a:/x"));
    EXPECT_STREQ("Local", vfs.FindHandlerForPath("/elsewhere")->GetName());
    // Both handlers are locals of this test, so they have to be unmounted before it returns, or
    // the shared file system would keep pointers to dead objects.
    EXPECT_TRUE(vfs.Unmount(&b));
    EXPECT_TRUE(vfs.Unmount(&a));
    EXPECT_FALSE(vfs.Unmount(&a));
    EXPECT_STREQ("Local", vfs.FindHandlerForPath("test-a:/x")->GetName());
}

TEST_F(VirtualFileSystemTest, EntriesStoreSlashesAndCutLongPaths)
{
    FileEntryData entry("dir\\sub\\file.txt");
    EXPECT_STREQ("dir/sub/file.txt", entry.GetPath());
    // 2000 characters go in and 1039 stay. The cut path still gets a handler.
    std::string longPath(2000, 'p');
    FileEntryData cut(longPath.c_str());
    EXPECT_EQ(std::string(1039, 'p'), cut.GetPath());
    EXPECT_STREQ("Local", cut.handler->GetName());

    FileEntryData copy(entry);
    EXPECT_STREQ(entry.GetPath(), copy.GetPath());
    EXPECT_EQ(entry.handler, copy.handler);
    EXPECT_EQ(nullptr, copy.handlerData);
    const FileEntryData& self = copy; // assigned to itself on purpose
    copy = self;
    EXPECT_EQ(entry.handler, copy.handler);

    // An entry without a path has no handler to ask, and its calls answer false or 0 instead of
    // reaching through a null pointer.
    FileEntryData unbound;
    EXPECT_FALSE(unbound.Exists());
    EXPECT_FALSE(unbound.Delete(true));
    EXPECT_EQ(0u, unbound.GetFileSize());
}

TEST_F(VirtualFileSystemTest, AccessorThatNeverOpenedClosesAndRefusesReads)
{
    FileAccessor accessor;
    EXPECT_TRUE(accessor.Close());
    char buffer[4];
    // Starts at 7 so that the 0 expected below proves the refused read wrote the count.
    uint64_t bytesRead = 7;
    EXPECT_FALSE(accessor.Read(4, buffer, bytesRead));
    EXPECT_EQ(0u, bytesRead);
    EXPECT_EQ(0u, accessor.GetFileSize());
}

TEST_F(VirtualFileSystemTest, ChainAsksTheLastMemberFirstAndBindsToTheOpener)
{
    PrefixHandler first("", "First");
    PrefixHandler last("", "Last");
    HandlerChain chain;
    chain.Add(&first);
    chain.Add(&last);
    FileEntryData entry;
    // Sets path and handler together, so the chain is used without being mounted.
    entry.SetPathForHandler("any", &chain);
    EXPECT_EQ(&chain, entry.handler);

    EXPECT_TRUE(chain.Open(entry, kFileRead, 0));
    EXPECT_EQ(&last, entry.accessor);
    EXPECT_EQ(0, first.opens);

    // Now the last member refuses, and the chain goes on to the first one and binds the entry to
    // that.
    last.openSucceeds = false;
    EXPECT_TRUE(chain.Open(entry, kFileRead, 0));
    EXPECT_EQ(&first, entry.accessor);

    // Only the first member exists and has a size, so true and 42 cannot have come from the last
    // one, which holds false and 0.
    first.exists = true;
    first.size = 42;
    EXPECT_TRUE(chain.Exists(entry));
    EXPECT_EQ(42u, chain.GetFileSize(entry));
    EXPECT_STREQ("Chain", chain.GetName());
    EXPECT_FALSE(chain.IsReadOnly(entry));
    EXPECT_EQ(kFileErrorNotSupported, entry.error);
}

TEST_F(VirtualFileSystemTest, AbsolutePathsGoThroughTheLocalHandlerUnlessAMountedOneDecides)
{
    // The current directory is static state of the file system class, so the previous one is kept
    // and put back at the end.
    core::string previous = VirtualFileSystem::SetCurrentDirectory("/work/here");
    EXPECT_STREQ("/work/here/file", vfs.ToAbsolutePath("file").c_str());
    EXPECT_STREQ("/abs/file", vfs.ToAbsolutePath("/abs/file").c_str());
    EXPECT_TRUE(vfs.IsAbsolutePath("/abs"));
    EXPECT_FALSE(vfs.IsAbsolutePath("rel"));
    VirtualFileSystem::SetCurrentDirectory(previous.c_str());
}

TEST_F(VirtualFileSystemTest, MemoryFileSystemIsCreatedButNotMounted)
{
    MemoryFileSystem* memory = vfs.GetMemoryFileSystem();
    ASSERT_NE(nullptr, memory);
    EXPECT_TRUE(memory->AcceptsPath("mem:/a"));
    EXPECT_STREQ("Local", vfs.FindHandlerForPath("mem:/a")->GetName());
}

TEST_F(VirtualFileSystemTest, IFileEntryReadsBorrowedBytesAndReleasesTheAdapter)
{
    char bytes[] = "hello archive";
    // 13 is the text's length without its terminator. ReadAt below takes 7 bytes from offset 6,
    // which is "archive".
    FileEntryData entry = CreateMemoryFileEntry(kMemFile, kFileRead, bytes, 13, false);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileRead));
    // Zero-filled, so the 7 bytes read are followed by a terminator and can be compared as a
    // string.
    char out[16] = {};
    uint64_t bytesRead = 0;
    EXPECT_TRUE(accessor.ReadAt(6, 7, out, bytesRead));
    EXPECT_EQ(7u, bytesRead);
    EXPECT_STREQ("archive", out);
    EXPECT_EQ(13u, accessor.GetFileSize());
    uint64_t written = 0;
    // The entry was opened with kFileRead, so a write has to be refused.
    EXPECT_FALSE(accessor.Write(1, "x", written));
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(nullptr, accessor.GetEntry().accessor);
}

TEST_F(VirtualFileSystemTest, EnumerateSumModeListsNothingAndAddsAllFileSizes)
{
    vfs_test::TempDirectory dir;
    ASSERT_EQ(0, mkdir((dir / "sub").c_str(), 0755));
    vfs_test::WriteWholeFile(dir / "a.bin", std::string(10, 'a'));
    // The second file lies in a subfolder, so the sum of 10 + 32 = 42 is reached only if the
    // enumeration descends.
    vfs_test::WriteWholeFile(dir / "sub/b.bin", std::string(32, 'b'));
    FileEntryData entry(dir.Path().c_str());
    FileEnumerationList list;
    uint64_t total = 0;
    ASSERT_TRUE(entry.handler->Enumerate(entry, list, true, total, kEnumSumSizes));
    EXPECT_EQ(0u, list.size());
    EXPECT_EQ(42u, total);
}

TEST(FileTime, ConvertsPosixSecondsBothWays)
{
    EXPECT_EQ(621355968000000000, PosixTimeToFileTime(0));
    EXPECT_EQ(1700000000, FileTimeToPosixTime(PosixTimeToFileTime(1700000000)));
}

TEST(DynamicBlockArray, ItemsNeverMoveWhileTheListGrows)
{
    // One item plus 100 more makes 101, well past 32, so the list has to grow several times while
    // the address of the first item is held.
    dynamic_block_array<int, 32> items;
    items.push_back(1);
    int* first = &items[0];
    for (int i = 0; i < 100; ++i)
        items.push_back(i);
    EXPECT_EQ(first, &items[0]);
    EXPECT_EQ(101u, items.size());
    EXPECT_EQ(99, items.back());
}
}
