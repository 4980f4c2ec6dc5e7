/*
 * Exercises LocalFileSystemiPhone against real files in a temporary directory. Each test builds
 * entries bound to the fixture's handler, calls it, and checks both the return value and the side
 * effects: entry.error, handlerData, the bytes on disk or the console text. Setup and cross-checks
 * often use plain POSIX calls or the whole-file helpers, so the handler is not judged only by its
 * own answers. Steps within a test build on each other, as with the file that is created, appended
 * to and then read.
 */
#include <gtest/gtest.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// Members are initialised in declaration order, so the virtual file system exists before the
// handler and the temporary directory are built.
class LocalFileSystemTest : public testing::Test
{
protected:
    // Binds the path to this fixture's handler, so the entry and the direct calls on local concern
    // the same object.
    FileEntryData Entry(const std::string& path)
    {
        FileEntryData entry;
        entry.SetPathForHandler(path.c_str(), &local);
        return entry;
    }

    VirtualFileSystem& vfs = vfs_test::EnsureVirtualFileSystem();
    LocalFileSystemiPhone local;
    vfs_test::TempDirectory dir;
};

TEST_F(LocalFileSystemTest, OpenModesAndTheirErrors)
{
    FileEntryData missing = Entry(dir / "missing");
    EXPECT_FALSE(local.Open(missing, kFileRead, 0));
    EXPECT_EQ(kFileErrorNotFound, missing.error);
    // Close succeeds on an entry whose open failed, and below on one that was never opened, so
    // cleanup code can call it without checking.
    EXPECT_TRUE(local.Close(missing));

    FileEntryData never = Entry(dir / "never");
    EXPECT_TRUE(local.Close(never));

    // A read-write open of a missing file creates it.
    FileEntryData created = Entry(dir / "rw");
    ASSERT_TRUE(local.Open(created, kFileReadWrite, 0));
    uint64_t written = 0;
    EXPECT_TRUE(local.Write(created, 5, "hello", written));
    EXPECT_EQ(5u, written);
    EXPECT_TRUE(local.Close(created));

    // Read-write keeps an existing file's bytes; append writes at the end.
    FileEntryData again = Entry(dir / "rw");
    ASSERT_TRUE(local.Open(again, kFileAppend, 0));
    // Five bytes are already there, so the three appended ones land at offset 5 and make the file
    // 8 bytes long.
    EXPECT_TRUE(local.Write(again, 3, "!!!", written));
    EXPECT_TRUE(local.Close(again));
    EXPECT_EQ("hello!!!", vfs_test::ReadWholeFile(dir / "rw"));

    FileEntryData reader = Entry(dir / "rw");
    ASSERT_TRUE(local.Open(reader, kFileRead, 0));
    char buffer[8] = {};
    uint64_t bytesRead = 0;
    // Asks for 8 bytes at offset 6 of an 8-byte file: the short read still succeeds and reports
    // the 2 bytes it got.
    EXPECT_TRUE(local.ReadAt(reader, 6, 8, buffer, bytesRead));
    EXPECT_EQ(2u, bytesRead);
    // ReadAt moved the position to 8, the end, so a plain Read gets nothing, returns false and
    // resets the count to 0.
    EXPECT_FALSE(local.Read(reader, 8, buffer, bytesRead));
    EXPECT_EQ(0u, bytesRead);
    EXPECT_EQ(8u, local.GetPosition(reader));
    EXPECT_EQ(8u, local.GetFileSize(reader));
    EXPECT_TRUE(local.Close(reader));
}

TEST_F(LocalFileSystemTest, PathsAndNames)
{
    // The current directory is static state shared with other tests, so the old value is kept and
    // put back once the relative path has been checked.
    core::string previous = VirtualFileSystem::SetCurrentDirectory("/current");
    EXPECT_STREQ("/current/rel/x", local.MakeAbsolute("rel/x").c_str());
    EXPECT_STREQ("/abs", local.MakeAbsolute("/abs").c_str());
    VirtualFileSystem::SetCurrentDirectory(previous.c_str());
    const char* home = getenv("HOME");
    if (home != nullptr)
    {
        EXPECT_EQ(std::string(home) + "/docs", local.MakeAbsolute("~/docs").c_str());
    }

    // Both separators count and the last one of either kind decides, so "a/b\x/c" gives "c". A
    // path without separators is its own name.
    EXPECT_STREQ("name", local.GetFileName("dir\\name"));
    EXPECT_STREQ("plain", local.GetFileName("plain"));
    EXPECT_STREQ("c", local.GetFileName("a/b\\x/c"));

    core::string parent("untouched");
    // Trailing slashes are ignored and backslashes come back as '/': "a\b\c//" loses "c" and
    // yields "a/b".
    EXPECT_TRUE(local.GetParentPath("a\\b\\c//", parent));
    EXPECT_STREQ("a/b", parent.c_str());
    // A name directly under the root has an empty parent, which still counts as success.
    EXPECT_TRUE(local.GetParentPath("/name", parent));
    EXPECT_STREQ("", parent.c_str());
    // The previous call emptied the string, so it is refilled to show that a failing call leaves
    // the output alone. "name/" has no separator before its last component, hence no parent.
    parent = "untouched";
    EXPECT_FALSE(local.GetParentPath("name/", parent));
    EXPECT_STREQ("untouched", parent.c_str());
}

TEST_F(LocalFileSystemTest, DeleteCopyAndMove)
{
    ASSERT_EQ(0, mkdir((dir / "tree").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir / "tree/sub").c_str(), 0755));
    vfs_test::WriteWholeFile(dir / "tree/sub/f", "x");
    FileEntryData tree = Entry(dir / "tree");
    // Without the recursive flag a directory that has contents is refused and stays in place.
    EXPECT_FALSE(local.Delete(tree, false));
    EXPECT_TRUE(local.Exists(tree));
    EXPECT_TRUE(local.Delete(tree, true));
    EXPECT_FALSE(local.Exists(tree));

    vfs_test::WriteWholeFile(dir / "empty", "");
    // Set explicitly because the mode given at creation is subject to the umask; the copy must
    // show the same 0640.
    chmod((dir / "empty").c_str(), 0640);
    FileEntryData from = Entry(dir / "empty");
    FileEntryData to = Entry(dir / "copy");
    ASSERT_TRUE(local.Copy(from, to));
    struct stat st;
    ASSERT_EQ(0, stat((dir / "copy").c_str(), &st));
    EXPECT_EQ(0u, uint64_t(st.st_size));
    EXPECT_EQ(0640u, st.st_mode & 0777);

    std::string big(200000, 'q');
    // One odd byte deep in a uniform buffer shows up pieces copied to the wrong offset, which
    // 200,000 equal bytes would hide.
    big[150000] = 'Z';
    vfs_test::WriteWholeFile(dir / "big", big);
    FileEntryData bigEntry = Entry(dir / "big");
    FileEntryData bigCopy = Entry(dir / "big2");
    ASSERT_TRUE(local.Copy(bigEntry, bigCopy));
    EXPECT_EQ(big, vfs_test::ReadWholeFile(dir / "big2"));
    // Copying a file onto itself is refused and leaves it whole.
    EXPECT_FALSE(local.Copy(bigEntry, bigEntry));
    EXPECT_EQ(big, vfs_test::ReadWholeFile(dir / "big"));

    FileEntryData moved = Entry(dir / "moved");
    EXPECT_TRUE(local.Move(bigCopy, moved));
    EXPECT_EQ(kFileErrorNone, bigCopy.error);
    // bigCopy still names the old path, which the first move emptied, so the repeat fails and
    // replaces the earlier kFileErrorNone.
    EXPECT_FALSE(local.Move(bigCopy, moved));
    EXPECT_EQ(kFileErrorNotFound, bigCopy.error);
}

TEST_F(LocalFileSystemTest, LockHeldByAnotherDescriptorFailsAndLeavesTheEntryClosed)
{
    vfs_test::WriteWholeFile(dir / "locked", "data");
    int other = open((dir / "locked").c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    // flock locks belong to the open file description, so a second open in the same process
    // conflicts just as another process would. LOCK_NB makes a conflict fail instead of hanging
    // the test.
    ASSERT_EQ(0, flock(other, LOCK_EX | LOCK_NB));
    FileEntryData entry = Entry(dir / "locked");
    EXPECT_TRUE(local.IsLocked(entry));
    EXPECT_FALSE(local.Lock(entry, kFileLockExclusive));
    // The failed attempt must not leave a descriptor behind in the entry.
    EXPECT_EQ(nullptr, entry.handlerData);
    FileEntryData folder = Entry(dir.Path());
    EXPECT_TRUE(local.IsLocked(folder));
    // This was the only descriptor of that open, so closing it drops the lock.
    close(other);

    EXPECT_FALSE(local.IsLocked(entry));
    ASSERT_TRUE(local.Lock(entry, kFileLockExclusive));
    // IsLocked does not tell the entry's own lock from someone else's; it reports true until the
    // unlock.
    EXPECT_TRUE(local.IsLocked(entry));
    EXPECT_TRUE(local.Lock(entry, kFileLockUnlock));
    EXPECT_FALSE(local.IsLocked(entry));
}

TEST_F(LocalFileSystemTest, EntryLockIsHandedToTheAccessor)
{
    vfs_test::WriteWholeFile(dir / "held", "data");
    FileEntryData entry((dir / "held").c_str());
    FileAccessor holder;
    // The open, locked file moves into the accessor: the entry ends up with no handler data, and
    // the lock lasts until holder.Close(). The separate probe entry sees both states.
    ASSERT_TRUE(entry.Lock(kFileLockExclusive, &holder));
    EXPECT_TRUE(holder.IsOpen());
    EXPECT_EQ(nullptr, entry.handlerData);
    FileEntryData probe = Entry(dir / "held");
    EXPECT_TRUE(local.IsLocked(probe));
    EXPECT_TRUE(holder.Close());
    EXPECT_FALSE(local.IsLocked(probe));
}

TEST_F(LocalFileSystemTest, EnumerateFiltersAndRecurses)
{
    ASSERT_EQ(0, mkdir((dir / "sub").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir / ".hiddendir").c_str(), 0755));
    // The names cover hidden, temporary and ignored entries. "b.TMP" is in capitals to check that
    // its filter ignores case, and "sub/c.txt" appears only when recursing.
    for (const char* name : {"a.txt", ".hidden", "b.TMP", "CVS", "backup~", "sub/c.txt"})
        vfs_test::WriteWholeFile(dir / name, "x");
    auto list = [&](bool recursive, uint32_t flags) {
        FileEntryData entry = Entry(dir.Path());
        FileEnumerationList items;
        uint64_t total = 0;
        EXPECT_TRUE(local.Enumerate(entry, items, recursive, total, flags));
        std::vector<std::string> names;
        // Cuts the directory path and the slash after it, leaving names such as "sub/c.txt". The
        // order of directory reading is unspecified, so the names are sorted; byte order puts '.'
        // first and "CVS" before "a.txt".
        for (size_t i = 0; i < items.size(); ++i)
            names.push_back(std::string(items[i].path).substr(dir.Path().size() + 1));
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ((std::vector<std::string>{".hidden", ".hiddendir", "CVS", "a.txt", "b.TMP", "backup~", "sub"}), list(false, 0));
    EXPECT_EQ((std::vector<std::string>{"a.txt", "sub", "sub/c.txt"}), list(true, kEnumSkipIgnoredNames | kEnumSkipTempFiles));
    // This flag concerns files only, so ".hiddendir" stays in the list while ".hidden" goes.
    EXPECT_EQ((std::vector<std::string>{".hiddendir", "CVS", "a.txt", "b.TMP", "backup~", "sub"}), list(false, kEnumSkipHiddenFiles));
    EXPECT_EQ((std::vector<std::string>{".hidden", ".hiddendir"}), list(false, kEnumSkipVisibleFiles | kEnumSkipVisibleDirectories));
}

TEST_F(LocalFileSystemTest, BackupExclusionAttributeFollowsFlags)
{
    vfs_test::WriteWholeFile(dir / "analytics", "x");
    FileEntryData entry = Entry(dir / "analytics");
    // Probes for user attribute support first, so a file system without it skips the test instead
    // of failing it.
    if (setxattr((dir / "analytics").c_str(), "user.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "the file system here keeps no user attributes";
    char value = 0;
    // 0xA is bits 0x8 and 0x2 together. Setting both writes a one-byte attribute of value 1;
    // clearing both removes it, so getxattr returns -1.
    ASSERT_TRUE(local.SetFileFlags(entry, 0xA, 0xA));
    EXPECT_EQ(1, getxattr((dir / "analytics").c_str(), "user.com.apple.MobileBackup", &value, 1));
    EXPECT_EQ(1, value);
    ASSERT_TRUE(local.SetFileFlags(entry, 0xA, 0));
    EXPECT_EQ(-1, getxattr((dir / "analytics").c_str(), "user.com.apple.MobileBackup", &value, 1));
    EXPECT_TRUE(local.SetFileFlags(entry, 0x2, 0x2));
}

TEST_F(LocalFileSystemTest, DiskSpaceOfAMissingPathIsReported)
{
    // The capture has to exist before the failing call, whose console message must carry both the
    // errno and the path.
    TestConsoleCapture capture;
    uint64_t bytes = 0;
    EXPECT_FALSE(local.GetAvailableDiskSpace((dir / "missing").c_str(), bytes));
    EXPECT_NE(std::string::npos, capture.GetText().find("statvfs failed with errno=" + std::to_string(ENOENT) + "; path was " + (dir / "missing")));
    EXPECT_TRUE(local.GetAvailableDiskSpace(dir.Path().c_str(), bytes));
    EXPECT_GT(bytes, 0u);
}

TEST_F(LocalFileSystemTest, TimesAndReadOnly)
{
    vfs_test::WriteWholeFile(dir / "t", "x");
    FileEntryData entry = Entry(dir / "t");
    // Whole seconds, so the equality check does not depend on how finely the file system stores
    // times.
    FileTime time = PosixTimeToFileTime(1500000000);
    EXPECT_TRUE(local.SetModificationTime(entry, &time));
    EXPECT_EQ(time, local.GetModificationTime(entry));
    EXPECT_TRUE(local.SetReadOnly(entry, true));
    EXPECT_TRUE(local.IsReadOnly(entry));
    EXPECT_TRUE(local.SetReadOnly(entry, false));
    EXPECT_FALSE(local.IsReadOnly(entry));
    EXPECT_TRUE(local.CanAccessDirectly(entry, false));
    EXPECT_FALSE(local.CanAccessDirectly(entry, true));
    // Creating never takes over an existing file: this path is refused, while the unused one below
    // succeeds and then exists.
    EXPECT_FALSE(local.CreateAsFile(entry));
    FileEntryData fresh = Entry(dir / "fresh");
    EXPECT_TRUE(local.CreateAsFile(fresh));
    EXPECT_TRUE(local.Exists(fresh));
}
}
