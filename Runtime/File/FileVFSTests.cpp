/*
 * Checks the path functions against real files in a temporary directory, and File against a
 * mounted handler whose opens, reads and closes can be made to fail. FlakyHandler claims paths by
 * prefix, so a test mounts it, opens a path such as flaky:/data through the ordinary File calls,
 * and unmounts it once the file is closed. Console capture shows which failures are silent and
 * which are reported.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "Runtime/File/FileVFS.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// Claims one path prefix; opens fail until told otherwise, closes fail on request.
class FlakyHandler : public FileSystemHandler
{
public:
    explicit FlakyHandler(const char* prefix)
        : m_Prefix(prefix)
    {
    }
    bool Open(FileEntryData& entry, FileOpenMode, uint32_t) override
    {
        ++opens;
        // The call is counted before the comparison, so 0 lets the first open succeed (1 > 0),
        // while the default of 1000 outlasts the five attempts of a retried open.
        return opens > failuresBeforeSuccess;
    }
    // Positions from 10 on are sorted out first because 10 - position is unsigned and would wrap
    // round. At position 8 a request for 10 bytes gets min(10, 3, 2) = 2.
    bool ReadAt(FileEntryData&, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override
    {
        // Serves at most 3 bytes per call of a 10-byte file of 'r'.
        bytesRead = position >= 10 ? 0 : std::min<uint64_t>({size, 3, 10 - position});
        memset(buffer, 'r', size_t(bytesRead));
        return bytesRead > 0;
    }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t&) override { return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t&) override { return false; }
    bool Close(FileEntryData&) override { return !closeFails; }
    bool Seek(FileEntryData&, int64_t, SeekOrigin) override { return false; }
    uint64_t GetPosition(FileEntryData&) override { return 0; }
    bool SetFileLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t GetFileSize(FileEntryData&) override { return 10; }
    bool AcceptsPath(const char* path) override { return strncmp(path, m_Prefix, strlen(m_Prefix)) == 0; }
    bool IsAbsolutePath(const char* path) override { return AcceptsPath(path); }
    const char* GetName() const override { return "Flaky"; }

    int opens = 0;
    int failuresBeforeSuccess = 1000;
    bool closeFails = false;

private:
    // Only the pointer is kept, so the prefix must outlive the handler; the tests pass string
    // literals.
    const char* m_Prefix;
};

class FileVFSTest : public testing::Test
{
protected:
    VirtualFileSystem& vfs = vfs_test::EnsureVirtualFileSystem();
    vfs_test::TempDirectory dir;
};

TEST_F(FileVFSTest, TestsOfPaths)
{
    vfs_test::WriteWholeFile(dir / "file", "abc");
    EXPECT_TRUE(FileExists(dir / "file"));
    EXPECT_FALSE(DirectoryExists(dir / "file"));
    EXPECT_TRUE(DirectoryExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir.Path()));
    EXPECT_TRUE(PathExists(dir.Path()));
    EXPECT_FALSE(PathExists(""));
    EXPECT_EQ(3u, GetFileLength(dir / "file"));
    EXPECT_TRUE(IsAbsolutePath(dir.Path()));
    EXPECT_FALSE(IsPathLocked(dir / "file"));
}

TEST_F(FileVFSTest, CreateDirectoryCases)
{
    TestConsoleCapture capture;
    EXPECT_TRUE(CreateDirectory(dir.Path()));
    vfs_test::WriteWholeFile(dir / "plain", "x");
    EXPECT_FALSE(CreateDirectory(dir / "plain"));
    EXPECT_EQ("", capture.GetText());

    ASSERT_TRUE(CreateDirectory(dir / "a"));
    EXPECT_TRUE(CreateDirectoryRecursive(dir / "a/b/c"));
    EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
    vfs_test::WriteWholeFile(dir / "a/file", "x");
    // The parent a/file exists but is no directory, so the recursion ends with CreateDirectory
    // refusing it without a message, and c is never attempted.
    EXPECT_FALSE(CreateDirectoryRecursive(dir / "a/file/c"));
    EXPECT_EQ("", capture.GetText());

    EXPECT_FALSE(CreateDirectory(dir / "missing/parent"));
    // The two spaces after "failed:" are deliberate: the error text between them is empty in this
    // case.
    EXPECT_NE(std::string::npos, capture.GetText().find("CreateDirectory '" + (dir / "missing/parent") + "' failed:  (current dir: "));
    EXPECT_TRUE(CreateDirectoryAt(dir / "x/y", true));
    // The existing plain file decides the result before the recursive flag is looked at.
    EXPECT_FALSE(CreateDirectoryAt(dir / "plain", false));
}

TEST_F(FileVFSTest, WholeAndPartialFiles)
{
    const char text[] = "0123456789";
    ASSERT_TRUE(WriteBytesToFile(text, 10, dir / "bytes"));
    char part[4] = {};
    // Three bytes from position 6 are "678"; the fourth byte of part stays zero and ends the
    // string for the comparison.
    ASSERT_TRUE(ReadFromFile(dir / "bytes", part, 6, 3));
    EXPECT_STREQ("678", part);
    EXPECT_FALSE(ReadFromFile(dir / "none", part, 0, 3));
    EXPECT_TRUE(CreateAsFile(dir / "empty"));
    EXPECT_TRUE(CreateAsFile(dir / "empty"));
    EXPECT_FALSE(CreateAsFile(dir.Path()));
    EXPECT_TRUE(DeletePath(dir / "empty", false));
    EXPECT_FALSE(DeletePath(dir / "empty", false));
}

TEST_F(FileVFSTest, FolderContentsInEachNameMode)
{
    ASSERT_TRUE(CreateDirectory(dir / "list"));
    vfs_test::WriteWholeFile(dir / "list/one", "1");
    vfs_test::WriteWholeFile(dir / "list/two", "2");
    std::set<core::string> names;
    GetFolderContentsAtPath(dir / "list", names, kFolderNamesRelativeToBase, dir.Path());
    EXPECT_EQ((std::set<core::string>{"list/one", "list/two"}), names);
    names.clear();
    GetFolderContentsAtPath(dir / "list", names, kFolderNamesFullPath, "");
    EXPECT_EQ(1u, names.count(core::string((dir / "list/one").c_str())));
    core::string previous = VirtualFileSystem::SetCurrentDirectory((dir / "list").c_str());
    names.clear();
    GetFolderContentsAtPath(dir / "list", names, kFolderNamesRelativeToCurrentDirectory, "");
    // The previous directory is restored before the check, so a mismatch does not leave later
    // tests in the temporary folder.
    VirtualFileSystem::SetCurrentDirectory(previous.c_str());
    EXPECT_EQ((std::set<core::string>{"one", "two"}), names);
}

TEST_F(FileVFSTest, FileReadRepeatsShortReadsAndFollowsThePosition)
{
    FlakyHandler handler("flaky:");
    handler.failuresBeforeSuccess = 0;
    ASSERT_TRUE(vfs.Mount(&handler));
    {
        // The inner block destroys the file before the handler it reads through is unmounted.
        File file;
        ASSERT_TRUE(file.Open("flaky:/data", kFileRead));
        EXPECT_TRUE(file.IsOpen());
        char buffer[16] = {};
        EXPECT_EQ(8u, file.Read(2, buffer, 16));
        EXPECT_STREQ("rrrrrrrr", buffer);
        EXPECT_EQ(10u, file.GetPosition());
        EXPECT_EQ(10u, file.GetFileLength());

        TestConsoleCapture capture;
        handler.closeFails = true;
        // The handler refuses the close, yet the file counts as closed afterwards because File
        // releases its objects either way. The destructor then finds nothing left to close.
        EXPECT_FALSE(file.Close());
        EXPECT_NE(std::string::npos, capture.GetText().find("Closing file flaky:/data"));
        EXPECT_FALSE(file.IsOpen());
    }
    vfs.Unmount(&handler);
}

TEST_F(FileVFSTest, OpenWithRetryMakesFiveAttempts)
{
    FlakyHandler handler("flaky:");
    ASSERT_TRUE(vfs.Mount(&handler));
    File file;
    EXPECT_FALSE(file.Open("flaky:/busy", kFileRead, File::kRetryOpen));
    EXPECT_EQ(5, handler.opens);
    EXPECT_FALSE(file.IsOpen());
    handler.opens = 0;
    handler.failuresBeforeSuccess = 0;
    EXPECT_TRUE(file.Open("flaky:/busy", kFileRead));
    EXPECT_EQ(1, handler.opens);
    // Closed by hand because file is destroyed at the end of the test, after the handler has been
    // unmounted.
    file.Close();
    vfs.Unmount(&handler);
}

TEST_F(FileVFSTest, WritableFolderIsCreatedOrEmptyWhenItCannotBe)
{
    EXPECT_STREQ((dir / "Documents/app").c_str(), EnsureWritableFolder((dir / "Documents/app").c_str()).c_str());
    EXPECT_TRUE(DirectoryExists(dir / "Documents/app"));
    vfs_test::WriteWholeFile(dir / "blocker", "x");
    TestConsoleCapture capture;
    // The parent is a plain file, so the folder can neither exist nor be created, and the result
    // is the empty string.
    EXPECT_STREQ("", EnsureWritableFolder((dir / "blocker/Documents").c_str()).c_str());
    EXPECT_STREQ("", EnsureWritableFolder(nullptr).c_str());
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] != 0)
    {
        EXPECT_EQ(std::string(home) + "/Library/Caches", GetCachesFolderPath());
    }
}
}
