/*
 * Mounts the handler in the virtual file system and reaches the assets mostly through file entries
 * and accessors, so the routing by prefix is tested along with the handler. Where a step has to be
 * seen alone, such as two opens without a close, the handler is called directly.
 */
#include "PlatformDependent/rEvoveZovize/AssetCatalogFileSystem.h"
#include <gtest/gtest.h>
#include "PlatformDependent/rEvoveZovize/PlatformTestSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// The handler mounted at "res:" over a bundle with two data assets.
struct AssetCatalogTest : testing::Test
{
    TemporaryAppBundle bundle;
    AssetCatalogFileSystemHandler handler{"res:"};

    void SetUp() override
    {
        bundle.Write("DataAssets/intro", "0123456789");
        bundle.Write("DataAssets/books/first", "book");
        // Lies beside the asset folder and not in it, so "res:../secret" would reach it if names
        // were simply joined to the folder.
        bundle.Write("secret", "outside");
        ASSERT_TRUE(vfs_test::EnsureVirtualFileSystem().Mount(&handler));
    }
    // The handler dies with the fixture while the file system lives on, so it must not stay
    // mounted.
    void TearDown() override { GetVirtualFileSystem()->Unmount(&handler); }
};
}

TEST_F(AssetCatalogTest, PrefixThenAnyNumberOfSlashesNamesTheAsset)
{
    const struct
    {
        const char* path;
        // 0 marks a path that must neither exist nor open. "books/../intro" is among them although
        // it would end inside the folder.
        uint64_t size;
    } cases[] = {
        {"res:intro", 10},
        {"res:/intro", 10},
        {"res:///intro", 10},
        {"res:books/first", 4},
        {"res://books/first", 4},
        {"res:missing", 0},
        {"res:../secret", 0},
        {"res://../secret", 0},
        {"res:books/../intro", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        FileEntryData entry(c.path);
        // Holds for missing assets too, since the prefix alone decides who handles a path.
        ASSERT_EQ(&handler, entry.handler);
        EXPECT_EQ(c.size > 0, entry.Exists());
        EXPECT_EQ(c.size, entry.GetFileSize());
        FileAccessor file;
        EXPECT_EQ(c.size > 0, file.Open(entry, kFileRead));
    }
    EXPECT_TRUE(handler.AcceptsPath("res:anything"));
    EXPECT_FALSE(handler.AcceptsPath("/res:intro"));
    EXPECT_EQ("res:/intro", handler.MakeAbsolute("intro"));
    EXPECT_STREQ("AssetCatalog", handler.GetName());
}

TEST_F(AssetCatalogTest, ReadsAndSeeksStayWithinTheAsset)
{
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath("res:intro", kFileRead));
    char buffer[16] = {};
    // More than the reads below can return, so a count left unset would show.
    uint64_t count = 99;
    ASSERT_TRUE(file.ReadAt(7, 8, buffer, count));
    EXPECT_EQ(3u, count);
    EXPECT_EQ("789", std::string(buffer, 3));
    EXPECT_EQ(10u, file.GetPosition());
    EXPECT_TRUE(file.ReadAt(10, 4, buffer, count)); // exactly at the length
    EXPECT_EQ(0u, count);
    // This read leaves the position at 12, past the end; the seek that follows brings it back to
    // 10.
    EXPECT_TRUE(file.ReadAt(12, 4, buffer, count));
    EXPECT_EQ(0u, count);

    EXPECT_TRUE(file.Seek(0, kSeekEnd));
    EXPECT_EQ(10u, file.GetPosition());
    EXPECT_FALSE(file.Seek(-1, kSeekEnd));
    EXPECT_FALSE(file.Seek(11, kSeekBegin));
    EXPECT_FALSE(file.Seek(-1, kSeekBegin));
    EXPECT_EQ(10u, file.GetPosition());
    // 10 - 4 = 6, then 6 - 2 = 4. The two seeks after that are refused, and reading "456" proves
    // that they did not move the position.
    EXPECT_TRUE(file.Seek(4, kSeekEnd));
    EXPECT_TRUE(file.Seek(-2, kSeekCurrent));
    EXPECT_EQ(4u, file.GetPosition());
    EXPECT_FALSE(file.Seek(-5, kSeekCurrent));
    EXPECT_FALSE(file.Seek(INT64_MIN, kSeekEnd));
    ASSERT_TRUE(file.Read(3, buffer, count));
    EXPECT_EQ("456", std::string(buffer, 3));

    // Starts at 9 so that the test sees the refused write set it to 0.
    uint64_t written = 9;
    EXPECT_FALSE(file.Write(1, "x", written));
    EXPECT_EQ(0u, written);
    EXPECT_TRUE(file.Close());
}

TEST_F(AssetCatalogTest, WritingDirectoriesAndDeletionFail)
{
    const FileOpenMode modes[] = {kFileWrite, kFileReadWrite, kFileAppend};
    for (FileOpenMode mode : modes)
    {
        FileAccessor file;
        EXPECT_FALSE(file.OpenPath("res:intro", mode)) << mode;
    }
    FileEntryData entry("res:intro");
    ASSERT_TRUE(handler.Open(entry, kFileRead, 0));
    ASSERT_TRUE(handler.Open(entry, kFileRead, 0)); // the first record is given up, not leaked
    EXPECT_TRUE(handler.Close(entry));
    EXPECT_FALSE(entry.CreateDirectory());
    EXPECT_FALSE(entry.Delete(false));
    EXPECT_TRUE(entry.Exists());
    // The one Close above ended both opens, so nothing is left to close here.
    EXPECT_FALSE(handler.Close(entry));
}
