/*
 * Builds small archives in a temporary folder, mounts them through ArchiveFileSystem and checks
 * path lookup, reading, seeking, enumeration and backing files. Most tests share a fixture that
 * writes the archive bytes to disk, mounts them and then reads or lists by path, comparing the
 * result with the nodes the archive was built from. The last test goes through the process-wide
 * virtual file system instead, so it runs in a child process.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestWriter.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
using archive_test::Node;
using archive_test::Options;

// Tests pick nodes by position, so the order matters: [0] is the 50000 bytes of level0, [2] is
// Resources/builtin_extra and [4] is the 20000 bytes of sharedassets0.assets. "Resources" is an
// empty node that must show up as a directory, while "Resources/sub" has no node of its own.
std::vector<Node> PlayerNodes()
{
    return {
        {"level0", archive_test::SampleData(50000, 1), 4},
        {"Resources", "", 1},
        {"Resources/builtin_extra", archive_test::SampleData(1000, 2), 4},
        {"Resources/sub/deep.bin", archive_test::SampleData(300, 3), 0},
        {"sharedassets0.assets", archive_test::SampleData(20000, 4), 4},
    };
}

class ArchiveFileSystemTest : public testing::Test
{
protected:
    // ASSERT_TRUE ends only this helper when mounting fails; the test that called it carries on
    // with nothing mounted.
    void Mount(const archive_test::Bytes& bytes, const char* name = "data.vuzad3d")
    {
        archivePath = dir / (std::string("Data/") + name);
        // The result is ignored, so a Data folder that exists already does not matter.
        mkdir((dir / "Data").c_str(), 0755);
        vfs_test::WriteWholeFile(archivePath, bytes);
        ASSERT_TRUE(fs.MountArchive(archivePath.c_str(), nullptr));
    }
    // The entry is bound to the fixture's own file system, so a FileAccessor reaches the archive
    // without it being registered as a handler anywhere.
    FileEntryData Entry(const std::string& path)
    {
        FileEntryData entry;
        entry.SetPathForHandler(path.c_str(), &fs);
        return entry;
    }
    // Failures come back as marker texts, which makes a comparison with node data fail instead of
    // needing a check at each call. An empty node gives an empty string without a read, and a
    // short read gives a shorter string.
    std::string ReadAll(const std::string& path)
    {
        FileAccessor accessor;
        if (!accessor.Open(Entry(path), kFileRead))
            return "<closed>";
        std::string text(size_t(accessor.GetFileSize()), '\0');
        uint64_t n = 0;
        if (!text.empty() && !accessor.Read(text.size(), text.data(), n))
            return "<failed>";
        text.resize(size_t(n));
        return text;
    }
    // Names are returned in the order Enumerate delivers them, so the comparisons in the tests
    // check that order too.
    std::vector<std::string> List(const std::string& path, bool recursive, uint32_t flags = 0)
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

    // Members are initialised in this order and destroyed in reverse: dataFolder and fs take their
    // paths from dir, and fs is gone, with its archives unmounted, before dir is destroyed.
    VirtualFileSystem& vfs = vfs_test::EnsureVirtualFileSystem();
    vfs_test::TempDirectory dir;
    std::string dataFolder = dir / "Data";
    // The mount point is passed with a trailing '/'; the first test expects it back without one.
    ArchiveFileSystem fs{kMemFile, (dir / "Data/").c_str()};
    std::string archivePath;
};

TEST_F(ArchiveFileSystemTest, NodesOpenBelowTheMountPoint)
{
    Mount(archive_test::BuildVuzadFS(PlayerNodes(), Options{2, 16384, false, 2, false, false}));
    EXPECT_STREQ(dataFolder.c_str(), fs.GetMountPoint().c_str());
    EXPECT_TRUE(PlayerNodes()[0].data == ReadAll(dataFolder + "/level0"));
    // A doubled separator after the mount point still has to lead to the key "level0".
    EXPECT_TRUE(PlayerNodes()[0].data == ReadAll(dataFolder + "//level0"));
    EXPECT_TRUE(PlayerNodes()[2].data == ReadAll(dataFolder + "/Resources/builtin_extra"));
    FileEntryData missing = Entry(dataFolder + "/level1");
    EXPECT_FALSE(fs.Exists(missing));
    EXPECT_FALSE(fs.Open(missing, kFileRead, 0));
    // A node that does not exist makes Open return false but leaves no error in the entry.
    EXPECT_EQ(kFileErrorNone, missing.error);
    FileEntryData folder = Entry(dataFolder + "/Resources");
    EXPECT_TRUE(fs.IsDirectory(folder));
    core::string parent;
    EXPECT_TRUE(fs.GetParentPath((dataFolder + "/Resources/builtin_extra").c_str(), parent));
    EXPECT_TRUE(fs.AcceptsPath((dataFolder + "/anything").c_str()));
    EXPECT_FALSE(fs.AcceptsPath("/somewhere/else"));
    EXPECT_STREQ((dataFolder + "/x").c_str(), fs.MakeAbsolute("x").c_str());
}

TEST_F(ArchiveFileSystemTest, NodesAreReadOnlyAndSeekStopsBeforeTheEnd)
{
    Mount(archive_test::BuildVuzadFS(PlayerNodes()));
    FileEntryData writer = Entry(dataFolder + "/level0");
    EXPECT_FALSE(fs.Open(writer, kFileWrite, 0));
    FileEntryData entry = Entry(dataFolder + "/sharedassets0.assets");
    ASSERT_TRUE(fs.Open(entry, kFileRead, 0));
    EXPECT_EQ(20000u, fs.GetFileSize(entry));
    // The last position that can be sought is size - 1: in a node of 20000 bytes, 19999 is
    // accepted and 20000 is refused.
    EXPECT_FALSE(fs.Seek(entry, 20000, kSeekBegin));
    EXPECT_TRUE(fs.Seek(entry, 19999, kSeekBegin));
    // An offset from kSeekEnd counts backwards, so 1 gives 20000 - 1 = 19999.
    EXPECT_TRUE(fs.Seek(entry, 1, kSeekEnd));
    EXPECT_EQ(19999u, fs.GetPosition(entry));
    char buffer[8];
    // Starts at a value other than 0, so the check below shows that the read sets it.
    uint64_t n = 5;
    // A read exactly at the end succeeds with 0 bytes; one byte further on it fails.
    EXPECT_TRUE(fs.ReadAt(entry, 20000, 8, buffer, n));
    EXPECT_EQ(0u, n);
    EXPECT_FALSE(fs.ReadAt(entry, 20001, 8, buffer, n));
    uint64_t written = 0;
    EXPECT_FALSE(fs.Write(entry, 1, "x", written));
    EXPECT_TRUE(fs.Close(entry));
    EXPECT_FALSE(fs.Close(entry));
}

TEST_F(ArchiveFileSystemTest, MountingOnePathTwiceFailsAndTheFirstMountKeepsWorking)
{
    Mount(archive_test::BuildVuzadFS(PlayerNodes()));
    EXPECT_FALSE(fs.MountArchive(archivePath.c_str(), nullptr));
    EXPECT_TRUE(PlayerNodes()[4].data == ReadAll(dataFolder + "/sharedassets0.assets"));
}

TEST_F(ArchiveFileSystemTest, EnumerationListsDirectChildrenOrEverything)
{
    Mount(archive_test::BuildVuzadFS(PlayerNodes()));
    // Upper case sorts before lower case in byte order, so "Resources" comes ahead of "level0". An
    // empty path lists the root with names relative to it, while an absolute path below gives
    // absolute results.
    EXPECT_EQ((std::vector<std::string>{"Resources", "level0", "sharedassets0.assets"}), List("", false));
    EXPECT_EQ((std::vector<std::string>{dataFolder + "/Resources/builtin_extra", dataFolder + "/Resources/sub/deep.bin"}),
              List(dataFolder + "/Resources/", true));
    EXPECT_EQ((std::vector<std::string>{"Resources"}), List("", false, kEnumSkipVisibleFiles));
    EXPECT_EQ((std::vector<std::string>{"level0", "sharedassets0.assets"}), List("", false, kEnumSkipVisibleDirectories));
    FileEntryData missing = Entry(dataFolder + "/nothing");
    FileEnumerationList items;
    uint64_t total = 0;
    EXPECT_FALSE(fs.Enumerate(missing, items, false, total, 0));
}

TEST_F(ArchiveFileSystemTest, BackingFileOnlyForStoredBlocks)
{
    // With stored blocks a node's bytes lie unchanged in the archive, so a range of the archive
    // file can stand in for the node. The check reads that range from disk and compares it with
    // the node's data.
    Mount(archive_test::BuildVuzadFS(PlayerNodes(), Options{0, 16384, false, 0, false, false}), "stored.vuzad3d");
    core::string path;
    uint64_t offset = 0;
    uint64_t size = 0;
    FileEntryData entry = Entry(dataFolder + "/sharedassets0.assets");
    ASSERT_TRUE(fs.GetBackingFile(entry, path, offset, size));
    EXPECT_STREQ(archivePath.c_str(), path.c_str());
    EXPECT_EQ(20000u, size);
    EXPECT_TRUE(PlayerNodes()[4].data == vfs_test::ReadWholeFile(archivePath).substr(size_t(offset), size_t(size)));

    // The test makes no "Other" folder and keeps the archive outside it: the mount point is only a
    // path prefix.
    ArchiveFileSystem compressed(kMemFile, (dir / "Other").c_str());
    std::string packed = dir / "packed.vuzad3d";
    vfs_test::WriteWholeFile(packed, archive_test::BuildVuzadFS(PlayerNodes(), Options{2, 16384, false, 0, false, false}));
    ASSERT_TRUE(compressed.MountArchive(packed.c_str(), nullptr));
    FileEntryData node;
    node.SetPathForHandler((dir / "Other/level0").c_str(), &compressed);
    EXPECT_FALSE(compressed.GetBackingFile(node, path, offset, size));
}

TEST_F(ArchiveFileSystemTest, NodePrefixAndArchiveFolderPaths)
{
    std::string bundle = dir / "bundle.vuzad3d";
    vfs_test::WriteWholeFile(bundle, archive_test::BuildVuzadArchive(PlayerNodes()));
    // The prefix becomes part of the key, so level0 is found as "archive:/level0" below the mount
    // point. The archive itself lies in dir, not in Data, which gives the second path checked
    // below.
    ASSERT_TRUE(fs.MountArchive(bundle.c_str(), "archive:/"));
    EXPECT_TRUE(PlayerNodes()[0].data == ReadAll(dataFolder + "/archive:/level0"));
    // Paths below the folder that holds the archive reach its nodes too.
    EXPECT_TRUE(PlayerNodes()[0].data == ReadAll(dir / "archive:/level0"));
}

TEST_F(ArchiveFileSystemTest, LegacyWebArchiveMountsWithoutNodes)
{
    Mount(archive_test::BuildLegacy(PlayerNodes(), true), "legacy.vuzad3d");
    // The directory of such an archive lies inside its compressed data and is not known until the
    // start of that data has been read, so nothing is listed straight after mounting.
    EXPECT_TRUE(List("", true).empty());
}

TEST_F(ArchiveFileSystemTest, AnUnreadableArchiveDoesNotMount)
{
    mkdir((dir / "Data").c_str(), 0755);
    TestConsoleCapture capture;
    EXPECT_FALSE(fs.MountArchive((dir / "Data/missing").c_str(), nullptr));
    EXPECT_NE(std::string::npos, capture.GetText().find("Unable to open archive file: "));
}

TEST(PlayerDataArchive, ServesTheDataFolderBehindTheLocalFileSystem)
{
    // Mounting the player data changes the process's default handler: checked in a child process.
    // The checks run in a function so that the temporary folder is removed before the child exits.
    const auto servesTheDataFolder = [] {
        VirtualFileSystem& vfs = vfs_test::EnsureVirtualFileSystem();
        vfs_test::TempDirectory dir;
        mkdir((dir / "Data").c_str(), 0755);
        std::string archive = dir / "Data/data.vuzad3d";
        vfs_test::WriteWholeFile(archive, archive_test::BuildVuzadFS(PlayerNodes(), Options{1, 30000, false, 1, false, false}));
        vfs_test::WriteWholeFile(dir / "Data/local.txt", "on disk");
        TestConsoleCapture capture;
        // A failed mount comes first to show that it does not hinder the one that follows.
        bool missing = vfs.MountPlayerDataArchive((dir / "Data").c_str(), (dir / "Data/nothing").c_str());
        bool mounted = vfs.MountPlayerDataArchive((dir / "Data").c_str(), archive.c_str());
        bool logged = capture.GetText().find("Loading player data from " + archive) != std::string::npos;
        FileAccessor level;
        std::string text(50000, '\0');
        uint64_t n = 0;
        bool read =
            level.OpenPath((dir / "Data/level0").c_str(), kFileRead) && level.Read(text.size(), text.data(), n) && text == PlayerNodes()[0].data;
        // local.txt is not in the archive, so this read has to get past the archive to the file on
        // disk.
        FileAccessor local;
        char buffer[8] = {};
        bool localRead = local.OpenPath((dir / "Data/local.txt").c_str(), kFileRead) && local.Read(7, buffer, n) && std::string(buffer) == "on disk";
        bool chained = strcmp(vfs.FindHandlerForPath("/any")->GetName(), "Chain") == 0;
        return !missing && mounted && logged && read && localRead && chained;
    };
    EXPECT_EXIT(exit(servesTheDataFolder() ? 0 : 1), testing::ExitedWithCode(0), "");
}
}
