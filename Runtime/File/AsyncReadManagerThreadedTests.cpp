/*
 * Tests the open-file cache and the read manager against small real files in a temporary
 * directory. The ordering test holds the worker inside a callback with semaphores, so that the
 * queue's contents are known before it continues. Commands without a callback are awaited by
 * polling their atomic status. The remaining tests cover synchronous reads, forced closes and
 * requests made after shutdown.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <vector>
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
class AsyncReadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Written anew for each test, since one of them overwrites a file. File 3 holds
        // "file3-0123456789", 16 bytes; the short-read checks depend on such lengths.
        for (int i = 0; i < 12; ++i)
            vfs_test::WriteWholeFile(Path(i), "file" + std::to_string(i) + "-0123456789");
    }
    std::string Path(int i) const { return dir / ("f" + std::to_string(i)); }

    // Declared before dir, so the file system is set up before the temporary directory is made.
    VirtualFileSystem& vfs = vfs_test::EnsureVirtualFileSystem();
    vfs_test::TempDirectory dir;
};

TEST_F(AsyncReadTest, OpenFileCacheEvictsTheLeastRecentlyUsedFile)
{
    OpenFileCache cache(kMemFile);
    // Ten files fit at once: opening an eleventh pushes out file 0, the oldest.
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(nullptr, cache.OpenFile(Path(i)));
    EXPECT_TRUE(cache.IsOpen(Path(0)));
    ASSERT_NE(nullptr, cache.OpenFile(Path(10)));
    // The IsOpen check above did not count as a use, or file 1 would have been evicted instead.
    EXPECT_FALSE(cache.IsOpen(Path(0)));
    EXPECT_TRUE(cache.IsOpen(Path(1)));
    // Reopening file 0 needs a place again, and file 1 is now the least recently used.
    ASSERT_NE(nullptr, cache.OpenFile(Path(0)));
    EXPECT_FALSE(cache.IsOpen(Path(1)));
    cache.CloseFile(Path(0));
    EXPECT_FALSE(cache.IsOpen(Path(0)));

    TestConsoleCapture capture;
    EXPECT_EQ(nullptr, cache.OpenFile(dir / "missing"));
    EXPECT_NE(std::string::npos, capture.GetText().find("Could not open file " + (dir / "missing") + " for read"));
    // The expected text includes the source position of the log call, so an edit that moves that
    // call breaks this check.
    EXPECT_NE(std::string::npos, capture.GetText().find("Runtime/File/OpenFileCache Line: 56"));
}

// Shared by the test thread and the callbacks on the worker. The mutex guards order; the
// semaphores let the test hold the worker at a known point.
struct Recorder
{
    Mutex mutex;
    std::vector<std::string> order;
    std::atomic<int> done{0};
    PlatformSemaphore gate;
    PlatformSemaphore entered;
};

void Record(AsyncReadCommand& command, int32_t status)
{
    Recorder& recorder = *static_cast<Recorder*>(command.userData);
    {
        MutexAutoLock lock(recorder.mutex);
        recorder.order.push_back(std::string(command.path.c_str()) + (status == AsyncReadCommand::kCompleted ? "" : " failed"));
    }
    // Counted only after the entry is stored, so a test that sees the full count can read order
    // without the mutex.
    recorder.done.fetch_add(1);
}

void BlockUntilGate(AsyncReadCommand& command, int32_t status)
{
    // entered tells the test that the worker is inside this callback, and gate keeps it there
    // until released.
    static_cast<Recorder*>(command.userData)->entered.Signal();
    static_cast<Recorder*>(command.userData)->gate.WaitForSignal(-1);
    Record(command, status);
}

TEST_F(AsyncReadTest, PriorityCommandsOvertakeQueuedOnesAndRangesStopAtAShortRead)
{
    AsyncReadManagerThreaded manager(kMemFile);
    ASSERT_TRUE(manager.Start());
    EXPECT_STREQ("Loading.AsyncRead", manager.GetThread().GetName().c_str());
    Recorder recorder;
    recorder.gate.Create();
    recorder.entered.Create();
    // Sized once and never resized, because the manager queues pointers to the elements.
    std::vector<AsyncReadCommand> commands(12);
    std::vector<std::string> buffers(12, std::string(6, '\0'));
    for (int i = 0; i < 12; ++i)
    {
        AsyncReadCommand& command = commands[size_t(i)];
        command.path = Path(i).c_str();
        command.buffer = buffers[size_t(i)].data();
        command.size = 5;
        command.callback = i == 0 ? BlockUntilGate : Record;
        command.userData = &recorder;
    }
    commands[11].priority = 1;
    // The first command holds the worker until the others are queued.
    manager.Request(commands[0]);
    // Without this wait, command 0 could still be queued when command 11 arrives, and 11 would be
    // served first.
    recorder.entered.WaitForSignal(-1);
    for (int i = 1; i < 12; ++i)
        manager.Request(commands[size_t(i)]);
    recorder.gate.Signal();
    while (recorder.done.load() < 12)
        Thread::Sleep(0.001);
    ASSERT_EQ(12u, recorder.order.size());
    EXPECT_EQ(Path(0), recorder.order[0]);
    // On release the worker finds 1 to 11 queued: 11 has priority, then the rest follow in the
    // order they were requested.
    EXPECT_EQ(Path(11), recorder.order[1]);
    EXPECT_EQ(Path(1), recorder.order[2]);
    EXPECT_EQ("file1", buffers[1].substr(0, 5));

    // Three ranges, the second past the end: the first is read, the third never.
    char a[4] = {}, b[64] = {}, c[4] = {};
    // File 3 has 16 bytes, so 64 bytes from offset 10 yield only 6. That fails the command before
    // the third range, and c stays zero.
    AsyncReadRange ranges[3] = {{a, 0, 4}, {b, 10, 64}, {c, 0, 4}};
    AsyncReadCommand ranged;
    ranged.path = Path(3).c_str();
    ranged.ranges = ranges;
    ranged.rangeCount = 3;
    manager.Request(ranged);
    while (ranged.status.load() == AsyncReadCommand::kPending)
        Thread::Sleep(0.001);
    // The command fails as a whole, yet the first range's bytes are already in a.
    EXPECT_EQ(AsyncReadCommand::kFailed, ranged.status.load());
    EXPECT_EQ("file", std::string(a, 4));
    EXPECT_EQ(0, c[0]);

    AsyncReadCommand cancelled;
    cancelled.path = Path(4).c_str();
    cancelled.buffer = a;
    cancelled.size = 1;
    cancelled.cancelled = 1;
    manager.Request(cancelled);
    while (cancelled.status.load() == AsyncReadCommand::kPending)
        Thread::Sleep(0.001);
    // A cancelled command ends with the same status as a failed read; there is no separate value
    // for it.
    EXPECT_EQ(AsyncReadCommand::kFailed, cancelled.status.load());
    // The manager was declared before the recorder and the commands, so its destructor runs after
    // theirs. Stopping here ends the worker while they still exist.
    manager.Stop();
}

TEST_F(AsyncReadTest, SyncReadsAndForcedClosesReopen)
{
    // Never started: synchronous reads run on the test's own thread.
    AsyncReadManagerThreaded manager(kMemFile);
    char buffer[8] = {};
    AsyncReadCommand command;
    command.path = Path(2).c_str();
    command.buffer = buffer;
    command.size = 5;
    manager.SyncRead(command);
    EXPECT_EQ(AsyncReadCommand::kCompleted, command.status.load());
    EXPECT_STREQ("file2", buffer);
    // Drops the cached open file before the rewrite, so the next read opens the path again and
    // sees the new contents.
    manager.CloseCachedFiles(Path(2));
    vfs_test::WriteWholeFile(Path(2), "fresh");
    manager.SyncRead(command);
    EXPECT_STREQ("fresh", buffer);
    // "fresh" has 5 bytes, so 5 bytes from offset 3 yield only 2 and the read fails.
    command.offset = 3;
    manager.SyncRead(command);
    EXPECT_EQ(AsyncReadCommand::kFailed, command.status.load());
}

TEST_F(AsyncReadTest, CommandsGivenAfterShutdownFailInsteadOfHanging)
{
    AsyncReadManagerThreaded manager(kMemFile);
    ASSERT_TRUE(manager.Start());
    manager.Stop();
    EXPECT_FALSE(manager.IsRunning());
    char buffer[8];
    AsyncReadCommand command;
    command.path = Path(1).c_str();
    command.buffer = buffer;
    command.size = 5;
    manager.Request(command);
    // No polling is needed: a stopped manager delivers the failure before Request returns.
    EXPECT_EQ(AsyncReadCommand::kFailed, command.status.load());

    CreateAsyncReadManager();
    ASSERT_NE(nullptr, GetAsyncReadManager());
    // The same command is reused; Request marks it pending again before queueing it.
    RequestAsyncRead(command);
    while (command.status.load() == AsyncReadCommand::kPending)
        Thread::Sleep(0.001);
    EXPECT_EQ(AsyncReadCommand::kCompleted, command.status.load());
    DestroyAsyncReadManager();
    // With the global manager gone, the failure is delivered on the calling thread before the call
    // returns.
    RequestAsyncRead(command);
    EXPECT_EQ(AsyncReadCommand::kFailed, command.status.load());
}
}
