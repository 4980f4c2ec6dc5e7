// The asynchronous upload manager: requests read from files into its ring buffer on the read
// thread, uploaded in time slices on the calling (device) thread, and retired by sequence number.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// What one request's callbacks saw; the upload callback answers results in turn, then done.
struct Probe
{
    // Counted up as the last step of OnRead, so a test that sees a nonzero count may also read the
    // plain fields the read thread wrote before it.
    std::atomic<int32_t> reads{0};
    std::atomic<bool> readSucceeded{false};
    std::string bytes;
    // Indexed by the number of uploads so far. With one entry, kAsyncUploadAgainNextSlice, the
    // request is uploaded twice: the first call answers the entry, the second runs past the end
    // and answers done.
    std::vector<int32_t> results;
    int32_t uploads = 0;
    void* extraBuffer = nullptr;
    uint32_t extraSize = 0;

    // Runs on the read thread, or on the queuing thread for a request of size 0. The bytes are
    // copied out because the block behind view.buffer goes back to the ring buffer once the
    // request is finished.
    static JobFence OnRead(bool success, const AsyncUploadDataView& view)
    {
        Probe& probe = *static_cast<Probe*>(view.userData);
        // After a failed read bytes stays empty, while the counters and the extra-buffer fields
        // are still recorded.
        if (success)
            probe.bytes.assign(static_cast<const char*>(view.buffer), view.size);
        probe.extraBuffer = view.extraBuffer;
        probe.extraSize = view.extraSize;
        probe.readSucceeded = success;
        probe.reads.fetch_add(1);
        // An empty fence means there is no post-processing to wait for, so the request can be
        // uploaded by the next slice.
        return JobFence();
    }
    static int32_t OnUpload(GfxDevice&, const AsyncUploadDataView& view)
    {
        Probe& probe = *static_cast<Probe*>(view.userData);
        // The answer is chosen before the count goes up: with two results, calls 0 and 1 take them
        // and call 2 answers done, three uploads in total.
        const int32_t result = probe.uploads < int32_t(probe.results.size()) ? probe.results[probe.uploads] : kAsyncUploadDone;
        ++probe.uploads;
        return result;
    }
    AsyncUploadCallbacks Callbacks()
    {
        AsyncUploadCallbacks callbacks;
        callbacks.readComplete = &OnRead;
        callbacks.upload = &OnUpload;
        callbacks.userData = this;
        return callbacks;
    }
};

// A read the read thread serves and then holds in its callback until released, so that reads
// queued after it stay in flight.
struct HeldRead
{
    AsyncReadCommand command;
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};

    // The command keeps only the pointer from c_str() and the address of this object, so both the
    // string and the HeldRead must outlive the callback. A size of 0 means no destination buffer
    // is needed.
    explicit HeldRead(const std::string& path)
    {
        command.path = path.c_str();
        command.size = 0;
        command.userData = this;
        command.callback = &Hold;
    }
    // Occupies the read thread itself, which is what keeps later reads queued: none of them can
    // complete until released is set.
    static void Hold(AsyncReadCommand& command, int32_t)
    {
        HeldRead& held = *static_cast<HeldRead*>(command.userData);
        held.entered = true;
        while (!held.released.load())
            Thread::Sleep(0.001);
    }
};

// A client whose post-processing job holds until released.
struct HeldPostProcessing
{
    std::atomic<bool> read{false};
    std::atomic<bool> released{false};

    static void Hold(void* userData)
    {
        HeldPostProcessing& held = *static_cast<HeldPostProcessing*>(userData);
        while (!held.released.load())
            Thread::Sleep(0.001);
    }
    // Returns the fence of a job that cannot finish before released is set, so the request has
    // been read but is not yet ready to upload.
    static JobFence OnRead(bool, const AsyncUploadDataView& view)
    {
        HeldPostProcessing& held = *static_cast<HeldPostProcessing*>(view.userData);
        // The job is scheduled before read is set, so a test that sees read as true knows that the
        // post-processing already exists and is still held.
        JobFence fence = ScheduleSingleJobReturningFence(&Hold, &held);
        held.read = true;
        return fence;
    }
};

// The test body plays the device thread: it calls the slices itself, while reads complete on the
// read thread. Most of the tests make their own manager, so buffer settings and ring buffer start
// out unset there.
class AsyncUploadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vfs_test::EnsureVirtualFileSystem();
        // A read manager that already runs is shared and left alone; only one made here is
        // destroyed again in TearDown.
        m_OwnsReadManager = GetAsyncReadManager() == nullptr;
        if (m_OwnsReadManager)
            CreateAsyncReadManager();
        m_Path = m_Directory / "data.bin";
        // Sixteen bytes whose characters are their own offsets in hexadecimal, so an expected
        // string shows at once which range was read: offset 10, size 6 is "abcdef".
        ASSERT_TRUE(vfs_test::WriteWholeFile(m_Path, "0123456789abcdef"));
    }
    // Managers local to a test body are already destroyed here, and their destructors wait for
    // reads in flight, so the read thread can go.
    void TearDown() override
    {
        if (m_OwnsReadManager)
            DestroyAsyncReadManager();
    }

    static AsyncUploadBufferSettings Settings(int32_t sizeMB, bool persistent)
    {
        AsyncUploadBufferSettings settings;
        settings.sizeMB = sizeMB;
        settings.persistent = persistent;
        return settings;
    }
    // Runs slices until the request is done (at most a few seconds of waiting for the read thread).
    bool Finish(AsyncUploadManager& manager, const AsyncUploadHandle& handle, const AsyncUploadBufferSettings& settings)
    {
        // The slice comes before the sleep because the first slice may be the one that stores the
        // settings and lets the read start. A request that is already done runs no slice.
        for (int i = 0; i < 5000 && !manager.IsRequestDone(handle); ++i)
        {
            manager.TimeSlicedUpdate(m_Device, 2, settings);
            Thread::Sleep(0.001);
        }
        return manager.IsRequestDone(handle);
    }
    // Runs no slices, so the manager must already know its buffer size. It gives up quietly after
    // 5000 rounds; the caller checks the count itself.
    static void WaitForRead(const Probe& probe)
    {
        for (int i = 0; i < 5000 && probe.reads.load() == 0; ++i)
            Thread::Sleep(0.001);
    }
    // Deletes the manager on another thread and answers whether the deletion returned while the
    // held work was still held. The work is let go once the deleting thread has either returned
    // or sleeps in the deletion's wait (its kernel state, read twice in a row), not after a time.
    static bool DestroyedBeforeRelease(AsyncUploadManager* manager, std::atomic<bool>& release)
    {
        // Zero means that the deleting thread has not yet published its id, so its state cannot be
        // looked up.
        std::atomic<pid_t> deleter{0};
        std::atomic<bool> destroyed{false};
        std::thread destroyer([&] {
            // The kernel's thread id is needed because /proc lists the tasks of a process under
            // it.
            deleter = pid_t(syscall(SYS_gettid));
            delete manager;
            destroyed = true;
        });
        // One sighting of a running thread sets the count back to 0, so a short sleep seen once
        // does not pass for the wait in the destructor.
        for (int sleeping = 0; !destroyed.load() && sleeping < 2; std::this_thread::yield())
            sleeping = deleter.load() != 0 && ThreadSleeps(deleter.load()) ? sleeping + 1 : 0;
        // Must be read before release is set; afterwards the deletion can finish at any moment and
        // the answer would mean nothing.
        const bool early = destroyed.load();
        release = true;
        // The thread refers to the local atomics, so it has to end before they go. After the join
        // the manager is gone and the caller may check what its callbacks left behind.
        destroyer.join();
        return early;
    }
    // Whether the thread of this process waits in the kernel (state "S").
    static bool ThreadSleeps(pid_t thread)
    {
        // The line reads like "4711 (name) S 1 ...". The name may itself hold spaces or brackets,
        // so the last ')' is searched and the state is two characters after it. If the thread is
        // gone the file does not open, the text is empty and the answer is false.
        std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        const size_t name = text.rfind(')');
        return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S';
    }

    RecordingGfxDevice m_Device;
    vfs_test::TempDirectory m_Directory;
    std::string m_Path;
    bool m_OwnsReadManager = false;
};
}

TEST_F(AsyncUploadManagerTest, NothingIsReadBeforeTheFirstSliceAndThenTheBytesArriveAndUpload)
{
    AsyncUploadManager manager;
    Probe probe;
    const AsyncUploadHandle handle = manager.QueueUploadRequest(m_Path.c_str(), 4, 6, 3, probe.Callbacks());
    // Gives a read that started too early the time to show up in the counter.
    Thread::Sleep(0.02);
    EXPECT_EQ(0, probe.reads.load()) << "the buffer size is unknown until the first slice";
    EXPECT_EQ(0u, manager.GetRingBufferCapacity());
    EXPECT_FALSE(manager.IsRequestDone(handle));

    ASSERT_TRUE(Finish(manager, handle, Settings(1, true)));
    EXPECT_TRUE(probe.readSucceeded.load());
    EXPECT_EQ("456789", probe.bytes);
    EXPECT_NE(nullptr, probe.extraBuffer) << "the extra bytes follow the read ones";
    EXPECT_EQ(3u, probe.extraSize);
    EXPECT_EQ(1, probe.uploads);
    EXPECT_EQ(1u << 20, manager.GetRingBufferCapacity()) << "a persistent buffer of the configured size stays";
}

TEST_F(AsyncUploadManagerTest, ARequestWithoutBytesSkipsTheReadAndAMissingFileRetiresAfterItsCallback)
{
    AsyncUploadManager manager;
    // A slice of 0 ms uploads nothing but stores the settings, so requests queued after it can
    // start their reads at once.
    manager.TimeSlicedUpdate(m_Device, 0, Settings(1, true));
    Probe empty;
    // The path may be null here because nothing is opened for a size of 0.
    const AsyncUploadHandle emptyHandle = manager.QueueUploadRequest(nullptr, 0, 0, 0, empty.Callbacks());
    EXPECT_EQ(1, empty.reads.load()) << "straight to the read-complete path, on the queuing thread";
    EXPECT_TRUE(empty.readSucceeded.load());
    manager.TimeSlicedUpdate(m_Device, 100, Settings(1, true));
    EXPECT_TRUE(manager.IsRequestDone(emptyHandle));
    EXPECT_EQ(1, empty.uploads);

    Probe missing;
    const std::string path = m_Directory / "missing.bin";
    const AsyncUploadHandle missingHandle = manager.QueueUploadRequest(path.c_str(), 0, 8, 0, missing.Callbacks());
    WaitForRead(missing);
    EXPECT_EQ(1, missing.reads.load());
    EXPECT_FALSE(missing.readSucceeded.load());
    EXPECT_TRUE(manager.IsRequestDone(missingHandle)) << "a failed read retires the request";
    manager.TimeSlicedUpdate(m_Device, 100, Settings(1, true));
    EXPECT_EQ(0, missing.uploads);
}

TEST_F(AsyncUploadManagerTest, CallbacksAskingAgainRunInTheSameOrTheNextSlice)
{
    AsyncUploadManager manager;
    manager.TimeSlicedUpdate(m_Device, 0, Settings(1, true));
    Probe again;
    again.results = {kAsyncUploadAgainThisSlice, kAsyncUploadAgainThisSlice};
    Probe later;
    later.results = {kAsyncUploadAgainNextSlice};
    const AsyncUploadHandle againHandle = manager.QueueUploadRequest(nullptr, 0, 0, 0, again.Callbacks());
    const AsyncUploadHandle laterHandle = manager.QueueUploadRequest(nullptr, 0, 0, 0, later.Callbacks());

    // Both requests are ready by now, as their read callbacks ran while they were queued; only the
    // time limit holds them back.
    manager.TimeSlicedUpdate(m_Device, 0, Settings(1, true));
    EXPECT_EQ(0, again.uploads + later.uploads) << "a slice of 0 ms uploads nothing";

    // The slice is far longer than the callbacks need, so what stops the second request is its
    // answer and not the clock.
    manager.TimeSlicedUpdate(m_Device, 1000, Settings(1, true));
    EXPECT_EQ(3, again.uploads) << "asked again twice in the same slice";
    EXPECT_TRUE(manager.IsRequestDone(againHandle));
    EXPECT_EQ(1, later.uploads) << "not again before the next slice";
    EXPECT_FALSE(manager.IsRequestDone(laterHandle));

    manager.TimeSlicedUpdate(m_Device, 1000, Settings(1, true));
    EXPECT_EQ(2, later.uploads);
    EXPECT_TRUE(manager.IsRequestDone(laterHandle));
}

TEST_F(AsyncUploadManagerTest, ALargeRequestGetsABufferOfItsOwnSizeWhichIsReleasedOnceEmpty)
{
    const std::string big(6u << 20, 'x');
    const std::string path = m_Directory / "big.bin";
    ASSERT_TRUE(vfs_test::WriteWholeFile(path, big));

    struct Case
    {
        bool persistent;
        uint32_t capacityAfterSmall;
    };
    // A 4 MB setting: the 6 MB request needs a buffer of 6 MB + 8 bytes, released when empty even
    // when persistent; a small request then brings back the configured 4 MB, which a persistent
    // setting keeps and a non-persistent one releases.
    for (const Case& c : {Case{true, 4u << 20}, Case{false, 0u}})
    {
        AsyncUploadManager manager;
        Probe large;
        const AsyncUploadHandle handle = manager.QueueUploadRequest(path.c_str(), 0, uint32_t(big.size()), 0, large.Callbacks());
        // The slice alone creates the buffer: 6291456 + 8 bytes do not fit the configured 4194304.
        // The capacity can be checked without a race, since the block stays taken until a later
        // slice uploads the request.
        manager.TimeSlicedUpdate(m_Device, 0, Settings(4, c.persistent));
        EXPECT_EQ((6u << 20) + AsyncUploadManager::kBlockHeaderSize, manager.GetRingBufferCapacity());
        ASSERT_TRUE(Finish(manager, handle, Settings(4, c.persistent)));
        EXPECT_EQ(big.size(), large.bytes.size());
        EXPECT_EQ(0u, manager.GetRingBufferCapacity()) << "its size differs from the setting";

        Probe small;
        const AsyncUploadHandle smallHandle = manager.QueueUploadRequest(m_Path.c_str(), 0, 4, 0, small.Callbacks());
        ASSERT_TRUE(Finish(manager, smallHandle, Settings(4, c.persistent)));
        EXPECT_EQ("0123", small.bytes);
        EXPECT_EQ(c.capacityAfterSmall, manager.GetRingBufferCapacity()) << "persistent " << c.persistent;
    }
}

TEST_F(AsyncUploadManagerTest, RecycledRecordsMakeOldHandlesReadAsDone)
{
    AsyncUploadManager manager;
    manager.TimeSlicedUpdate(m_Device, 0, Settings(1, true));
    Probe first;
    const AsyncUploadHandle firstHandle = manager.QueueUploadRequest(nullptr, 0, 0, 0, first.Callbacks());
    manager.TimeSlicedUpdate(m_Device, 100, Settings(1, true));
    ASSERT_TRUE(manager.IsRequestDone(firstHandle));

    // The record comes back with a new sequence number; the old handle still reads as done.
    Probe second;
    second.results = {kAsyncUploadAgainNextSlice};
    const AsyncUploadHandle secondHandle = manager.QueueUploadRequest(nullptr, 0, 0, 0, second.Callbacks());
    // The finished record went back to the free list and is handed out again, so the pointers are
    // equal and only the sequence number tells the two requests apart.
    EXPECT_EQ(firstHandle.request, secondHandle.request);
    EXPECT_NE(firstHandle.sequence, secondHandle.sequence);
    EXPECT_TRUE(manager.IsRequestDone(firstHandle));
    EXPECT_FALSE(manager.IsRequestDone(secondHandle));
    EXPECT_TRUE(manager.IsRequestDone(AsyncUploadHandle()));
    // Two slices are needed: the first upload asks for the next slice, the second answers done.
    manager.TimeSlicedUpdate(m_Device, 100, Settings(1, true));
    manager.TimeSlicedUpdate(m_Device, 100, Settings(1, true));
    EXPECT_TRUE(manager.IsRequestDone(secondHandle));
}

TEST_F(AsyncUploadManagerTest, WaitingForARequestRunsSlicesUntilItIsDone)
{
    AsyncUploadManager manager;
    Probe probe;
    probe.results = {kAsyncUploadAgainNextSlice, kAsyncUploadAgainNextSlice};
    const AsyncUploadHandle handle = manager.QueueUploadRequest(m_Path.c_str(), 10, 6, 0, probe.Callbacks());
    // No slice has run before, so the wait also has to bring in the settings that let the read
    // start. Two answers for the next slice and a final done make three uploads.
    manager.WaitForRequest(m_Device, handle, Settings(1, true));
    EXPECT_TRUE(manager.IsRequestDone(handle));
    EXPECT_EQ("abcdef", probe.bytes);
    EXPECT_EQ(3, probe.uploads);
}

TEST_F(AsyncUploadManagerTest, TheDeviceRunsTheSliceWithTheSettingsItIsGiven)
{
    Probe probe;
    // Uses the process's manager, not a local one, because that is the pump the device calls. It
    // is fetched first so that it exists when the device runs its first slice.
    AsyncUploadManager& manager = GetAsyncUploadManager();
    const AsyncUploadBufferSettings settings = Settings(2, false);
    m_Device.ExecuteAsyncUploads(0, const_cast<AsyncUploadBufferSettings*>(&settings));
    EXPECT_EQ(2, manager.GetBufferSizeMB());
    const AsyncUploadHandle handle = manager.QueueUploadRequest(nullptr, 0, 0, 0, probe.Callbacks());
    m_Device.ExecuteAsyncUploads(100, nullptr);
    EXPECT_TRUE(manager.IsRequestDone(handle)) << "without settings the stored ones are kept";
    EXPECT_EQ(2, manager.GetBufferSizeMB());
    EXPECT_FALSE(manager.GetStoredSettings().persistent);
}

TEST_F(AsyncUploadManagerTest, DestroyingTheManagerWaitsForTheReadInFlight)
{
    // Declared before the manager's work, and safe to leave scope at the end: the manager's read
    // is served after this one, so waiting for it also means that Hold has returned.
    HeldRead held(m_Path);
    RequestAsyncRead(held.command);
    for (int i = 0; i < 5000 && !held.entered.load(); ++i)
        Thread::Sleep(0.001);
    ASSERT_TRUE(held.entered.load());

    AsyncUploadManager* manager = new AsyncUploadManager();
    // Without stored settings the request would stay unread and nothing would be in flight for the
    // destructor to wait for.
    manager->TimeSlicedUpdate(m_Device, 0, Settings(1, true));
    Probe probe;
    manager->QueueUploadRequest(m_Path.c_str(), 0, 4, 0, probe.Callbacks());
    EXPECT_FALSE(DestroyedBeforeRelease(manager, held.released)) << "the request's read is queued behind the held one";
    // Destruction lets a queued read finish instead of dropping it, which the count and the bytes
    // below confirm.
    EXPECT_EQ(1, probe.reads.load()) << "the read completed before the manager went";
    EXPECT_EQ("0123", probe.bytes);
}

TEST_F(AsyncUploadManagerTest, DestroyingTheManagerWaitsForTheHandOverAfterPostProcessing)
{
    const bool ownsJobs = !JobSystemExists();
    if (ownsJobs)
        InitializeJobSystem();
    AsyncUploadManager* manager = new AsyncUploadManager();
    manager->TimeSlicedUpdate(m_Device, 0, Settings(1, true));
    HeldPostProcessing held;
    AsyncUploadCallbacks callbacks;
    // The upload callback stays null because no slice runs after the request is queued.
    callbacks.readComplete = &HeldPostProcessing::OnRead;
    callbacks.userData = &held;
    manager->QueueUploadRequest(m_Path.c_str(), 0, 4, 0, callbacks);
    for (int i = 0; i < 5000 && !held.read.load(); ++i)
        Thread::Sleep(0.001);
    ASSERT_TRUE(held.read.load());

    // The read is over at this point; what still reaches the manager is the step that follows the
    // job's fence and puts the request into its queue.
    EXPECT_FALSE(DestroyedBeforeRelease(manager, held.released)) << "the request is handed over to the upload queue after the job";
    if (ownsJobs)
    {
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
}
