/*
 * Checks cache lifetime with real files and threads: which release ends a cache, and what has
 * stopped and closed by the time it returns. The tests share two atomics that the worker routine
 * sets, one counting its loops and one marking its exit, and read the process's descriptor links
 * to see whether a file is really open. The fixture resets both atomics before each test.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <climits>
#include <dirent.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// Whether this process holds a descriptor open on the file.
bool IsOpenInProcess(const std::string& path)
{
    DIR* fds = opendir("/proc/self/fd");
    bool found = false;
    while (dirent* entry = readdir(fds))
    {
        char target[PATH_MAX];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // readlink adds no terminating zero, so the returned length bounds the string built below.
        const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
        if (length > 0 && std::string(target, length) == path)
            found = true;
    }
    closedir(fds);
    return found;
}

std::atomic<int> s_WorkerLoops{0};
std::atomic<bool> s_WorkerExited{false};

void SpinUntilStopped(Cache& cache)
{
    // Loops until the cache's destructor raises the stop flag, so the exit mark is set only once
    // the last reference is gone.
    while (!cache.IsStopRequested())
    {
        ++s_WorkerLoops;
        Thread::Sleep(0.001);
    }
    s_WorkerExited = true;
}

Cache* MakeCache(const char* path = "/tmp")
{
    return Cache::Create(kMemCachingManager, core::string(path), core::string("Pictures"));
}

class CachingManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        vfs_test::EnsureVirtualFileSystem();
        s_WorkerLoops = 0;
        s_WorkerExited = false;
    }
};
}

TEST_F(CachingManagerTest, TheLastReleaseStopsTheWorkerAndClosesTheFiles)
{
    vfs_test::TempDirectory folder;
    ASSERT_TRUE(vfs_test::WriteWholeFile(folder / "page1.bin", std::string("page")));
    Cache* cache = MakeCache(folder.Path().c_str());
    EXPECT_STREQ("Pictures", cache->GetName().c_str());
    EXPECT_EQ(folder.Path(), cache->GetPath().c_str());

    FileAccessor* page = cache->OpenFile("page1.bin", kFileRead);
    ASSERT_NE(nullptr, page);
    // A repeated path yields the same accessor, and the failed open below is not recorded, which
    // leaves page1 and page2 as the two counted files.
    EXPECT_EQ(page, cache->OpenFile("page1.bin", kFileRead));
    ASSERT_NE(nullptr, cache->OpenFile("page2.bin", kFileWrite));
    EXPECT_EQ(nullptr, cache->OpenFile("missing/page3.bin", kFileRead));
    EXPECT_EQ(2u, cache->GetOpenFileCount());
    EXPECT_TRUE(IsOpenInProcess(folder / "page1.bin"));

    ASSERT_TRUE(cache->StartWorker(&SpinUntilStopped));
    EXPECT_FALSE(cache->StartWorker(&SpinUntilStopped));
    // Waits for the first loop, so the checks that follow run against a worker known to be active.
    while (s_WorkerLoops.load() == 0)
        Thread::Sleep(0.001);

    // The count goes from 1 to 2 and back to 1; a release that is not the last must leave worker
    // and files alone.
    cache->Retain();
    EXPECT_EQ(2, cache->GetReferenceCount());
    cache->Release();
    EXPECT_EQ(1, cache->GetReferenceCount());
    EXPECT_FALSE(s_WorkerExited.load());
    EXPECT_TRUE(IsOpenInProcess(folder / "page1.bin"));

    cache->Release();
    // No waiting is needed here, because the last Release joins the worker before it returns.
    EXPECT_TRUE(s_WorkerExited.load());
    EXPECT_FALSE(IsOpenInProcess(folder / "page1.bin"));
    EXPECT_FALSE(IsOpenInProcess(folder / "page2.bin"));
}

TEST_F(CachingManagerTest, ACacheHeldElsewhereSurvivesTheManagersShutdown)
{
    CachingManager* manager = VZ_NEW(CachingManager, kMemCachingManager)(kMemCachingManager);
    Cache* shared = MakeCache();
    Cache* managerOnly = MakeCache();
    Cache* secondary = MakeCache();
    manager->AddCache(shared);
    manager->AddCache(managerOnly);
    // Gives up the creator's reference, so the manager's list entry is the only thing keeping this
    // cache alive.
    managerOnly->Release();
    EXPECT_EQ(0u, manager->GetSecondaryCacheCount());
    manager->AddSecondaryCache(secondary);
    manager->AddSecondaryCache(shared);
    EXPECT_EQ(2u, manager->GetCacheCount());
    EXPECT_EQ(2u, manager->GetSecondaryCacheCount());
    // One reference from creation and one from each list make 3; the secondary cache sits in one
    // list and has 2.
    EXPECT_EQ(3, shared->GetReferenceCount());
    EXPECT_EQ(2, secondary->GetReferenceCount());

    ASSERT_TRUE(shared->StartWorker(&SpinUntilStopped));
    VZ_DELETE(manager, kMemCachingManager);
    // Deleting the manager returned both list references, 3 - 2 = 1, so the worker keeps running
    // until the release below.
    EXPECT_EQ(1, shared->GetReferenceCount());
    EXPECT_EQ(1, secondary->GetReferenceCount());
    EXPECT_FALSE(s_WorkerExited.load());

    shared->Release();
    EXPECT_TRUE(s_WorkerExited.load());
    secondary->Release();
}

TEST_F(CachingManagerTest, ClearingReleasesBothListsAndTheManagerStaysUsable)
{
    CachingManager manager(kMemCachingManager);
    Cache* cache = MakeCache();
    manager.AddCache(cache);
    manager.AddSecondaryCache(cache);
    manager.Clear();
    EXPECT_EQ(0u, manager.GetCacheCount());
    EXPECT_EQ(0u, manager.GetSecondaryCacheCount());
    // Creation plus two list entries gave 3, and Clear took 2 back.
    EXPECT_EQ(1, cache->GetReferenceCount());
    manager.AddSecondaryCache(cache);
    EXPECT_EQ(1u, manager.GetSecondaryCacheCount());
    // The second list still holds a reference, so the cache is destroyed by the manager's
    // destructor at the end of the test.
    cache->Release();
}

TEST_F(CachingManagerTest, ReferencesMayBeDroppedFromSeveralThreads)
{
    Cache* cache = MakeCache();
    ASSERT_TRUE(cache->StartWorker(&SpinUntilStopped));
    std::vector<std::thread> holders;
    for (int t = 0; t < 4; ++t)
        holders.emplace_back([cache]() {
            // The creator's reference is held throughout, so the count stays at 1 or more and no
            // thread here can trigger destruction. The 80000 pairs of four threads must cancel out
            // exactly.
            for (int i = 0; i < 20000; ++i)
            {
                cache->Retain();
                cache->Release();
            }
        });
    // All holders are joined before the count is read, otherwise a pending Retain could show up in
    // it.
    for (std::thread& holder : holders)
        holder.join();
    EXPECT_EQ(1, cache->GetReferenceCount());
    EXPECT_FALSE(s_WorkerExited.load());
    cache->Release();
    EXPECT_TRUE(s_WorkerExited.load());
}
