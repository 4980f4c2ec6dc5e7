/*
 * Checks that graphics commands recorded through the threaded device reach the real device in
 * order, with their data intact and on the right thread. One fixture writes commands into a ring
 * by hand and replays them on the test's own thread; the other drives a client with a real render
 * thread, often after the same body has run in non-threaded mode for comparison. Both end in a
 * recording device, whose call list and kept arguments are what the tests compare. With a render
 * thread running, a test waits with FinishRendering or Stop before it reads what that thread
 * recorded. Threading mode, real-device pointer, thread ownership and several factories are
 * process-wide, so tests and TearDown put them back.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include <gtest/gtest.h>
#include <future>
#include <algorithm>
#include <iterator>
#include <cstring>
#include <chrono>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/DynamicVBOTestSupport.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/threaded/ClientResources.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Threads/EndOfFrameCallback.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/GfxDoubleCache.h"
#include "Runtime/GfxDevice/threaded/ScriptedFrameTestSupport.h"

namespace
{
// The real device: the recording device that also keeps one owner thread (asserting when a
// second thread takes it or a foreign thread calls it) and keeps what a few handlers pass.
class WorkerTestDevice : public ObservingGfxDevice
{
public:
    // The constructing thread starts as the owner. The first hand-over a threaded client makes is
    // therefore a release by that thread, and the expected hand-over lists below begin with that
    // entry.
    WorkerTestDevice()
        : m_Owner(GetCurrentGfxThread())
    {
    }
    // Takes the device for the calling thread. A second owner is reported but the owner is still
    // replaced, so a failing test goes on with one clear message instead of an assertion for each
    // later call.
    void AcquireThreadOwnership() override
    {
        // The wait comes before the owner is looked at: a test can hold the render thread here and
        // see the state in which the old owner has let go and the new one has not arrived.
        if (m_AcquireGate.valid())
            m_AcquireGate.wait();
        if (m_Owner.load() != 0)
            AssertString("The device already has an owner");
        m_Owner.store(GetCurrentGfxThread());
        // The lock covers the list alone. The owner is atomic, because CheckOwner reads it from
        // whichever thread makes a device call.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_HandOvers.push_back("acquire");
    }
    // The mirror of the take-over: the caller must be the current owner, and 0 then marks the
    // device as unowned, which is the value AcquireThreadOwnership looks for.
    void ReleaseThreadOwnership() override
    {
        if (m_Owner.load() != GetCurrentGfxThread())
            AssertString("The device is released by a thread that does not own it");
        m_Owner.store(0);
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_HandOvers.push_back("release");
    }
    void SetViewport(const RectInt& rect) override
    {
        // The check reports a foreign thread and then lets the call through, so the call is still
        // recorded and a test finds both the message and the entry.
        CheckOwner();
        RecordingGfxDevice::SetViewport(rect);
    }
    void RestartFrameTiming() override
    {
        CheckOwner();
        RecordingGfxDevice::RestartFrameTiming();
    }
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t width, int32_t height, uint32_t format,
                         int32_t mips, uint32_t flags) override
    {
        // The pointer tells where the worker kept the bytes, the copy tells what they were. Both
        // are needed, since the memory behind the pointer may be ring space that later commands
        // overwrite once this call has returned.
        m_UploadData = data;
        m_UploadBytes.assign(data, data + size);
        RecordingGfxDevice::UploadTexture2D(texture, dimension, data, size, width, height, format, mips, flags);
    }
    void UpdateBufferRanges(GfxBuffer*, const GfxBufferRange* ranges, int32_t count, uint32_t, uint32_t) override
    {
        // Each update replaces the list of the one before. The first byte of each source is read
        // during the call, so a range has to hold at least one byte. The base is not called, which
        // keeps these updates out of the recorded calls.
        m_Ranges.clear();
        for (int32_t i = 0; i < count; ++i)
            m_Ranges.push_back({ranges[i].offset, ranges[i].size, *static_cast<const uint8_t*>(ranges[i].source)});
    }
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override
    {
        // Keeps the surfaces as they arrive here, after the worker has exchanged the client's
        // surfaces for real ones. Tests compare these pointers to see what the exchange chose.
        m_TargetColor = setup.color[0];
        m_TargetDepth = setup.depth;
        RecordingGfxDevice::SetRenderTargetsImpl(setup);
    }
    // Completes the readback at once, so that the worker has an arrived status to copy into the
    // client's record.
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool) override { data->m_Status.store(kAsyncReadbackArrived); }
    // The texture of the first stage for programs that read one texture and no values: their
    // packed values are the end marker, the texture count and the binding.
    void SetShadersThreadable(GpuProgram* const*, const GpuProgramParameters* const* parameters, const uint8_t* const* packed) override
    {
        // Leaves out sets without parameters or packed values, such as the matrix test's, and
        // parameter lists that do not hold exactly one texture; the fixed offset below would not
        // be right for those.
        if (parameters[0] == nullptr || packed[0] == nullptr || parameters[0]->GetTextureParams().size() != 1)
            return;
        GfxTextureBinding binding;
        // The marker and the count take 4 bytes each, so the binding starts at byte 8. It is
        // copied out because a packed byte stream gives no promise about alignment.
        std::memcpy(&binding, packed[0] + 8, sizeof(binding));
        m_BoundTextures.push_back(binding.texture.m_ID);
    }
    // Each display has back buffers of its own (none chosen: the device's).
    bool SetActiveDisplay(int32_t display) override
    {
        Log("SetActiveDisplay", display);
        m_Display = display;
        // This answer can reach the caller when the client passes the call through. A recorded
        // call returns before the device has been asked, and the display test tells the two modes
        // apart by that.
        return true;
    }
    RenderSurfaceHandle GetBackBufferColorSurface() const override
    {
        return m_Display < 0 ? RecordingGfxDevice::GetBackBufferColorSurface() : RenderSurfaceHandle{&m_Displays[m_Display][0]};
    }
    RenderSurfaceHandle GetBackBufferDepthSurface() const override
    {
        return m_Display < 0 ? RecordingGfxDevice::GetBackBufferDepthSurface() : RenderSurfaceHandle{&m_Displays[m_Display][1]};
    }

    bool IsValidState() override { return m_Valid.load(); }
    bool HandleInvalidState() override
    {
        Log("HandleInvalidState");
        return m_Recovers;
    }

    // Compares the calling thread with the current owner. Between a release and the next take-over
    // the owner is 0, so a call in that gap is reported as well.
    void CheckOwner()
    {
        if (m_Owner.load() != GetCurrentGfxThread())
            AssertString("Gfx device called from a thread that does not own it");
    }

    // What one buffer range looked like on arrival. The first byte stands for the whole payload,
    // so tests give each range a byte value of its own; the defaulted comparison lets whole lists
    // be compared at once.
    struct Range
    {
        uint32_t offset, size;
        uint8_t first;
        bool operator==(const Range&) const = default;
    };
    // Thread id of the owner, 0 while nobody owns the device. It is atomic since the main thread
    // reads it while the render thread may be changing it.
    std::atomic<uint64_t> m_Owner;
    // Atomic because a test switches it on the main thread while the render thread can ask for it.
    std::atomic<bool> m_Valid{true};
    bool m_Recovers = true;
    // When set, every take-over waits for it first.
    std::shared_future<void> m_AcquireGate;
    std::mutex m_Mutex;
    std::vector<std::string> m_HandOvers;
    // Meant for comparing addresses after the call; what it points at may be gone by then, so
    // contents are compared through m_UploadBytes.
    const uint8_t* m_UploadData = nullptr;
    std::vector<uint8_t> m_UploadBytes;
    std::vector<Range> m_Ranges;
    RenderSurfaceBase* m_TargetColor = nullptr;
    RenderSurfaceBase* m_TargetDepth = nullptr;
    int32_t m_Display = -1;
    // The first index is the display, the second 0 for colour and 1 for depth. Mutable because the
    // const getters above hand out non-const pointers to these surfaces.
    mutable RenderSurfaceBase m_Displays[2][2];
    std::vector<uint32_t> m_BoundTextures;
};

// Reduces a log capture to its texts, so that a test can compare the whole log with one list. An
// empty result means nothing was logged, which several tests use as their proof.
std::vector<std::string> Messages(const ScopedLogCapture& log)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : log.GetEntries())
        messages.push_back(entry.message);
    return messages;
}

// A worker over a ring the test writes itself, replayed on the test's own thread.
class GfxDeviceWorkerTest : public testing::Test
{
protected:
    // 64 KiB, small enough that payloads around half its size reach both ways of reading data:
    // 32768 bytes are read in place and 32769 are not.
    static constexpr uint32_t kRingSize = 1 << 16;

    GfxDeviceWorkerTest() { m_Worker.SetRealDevice(&m_Device); }
    // Thread ownership of the real device is process-wide state, so it is given back to the test's
    // thread for whatever test runs next.
    void TearDown() override { SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread()); }

    // Runs every command written so far.
    void RunAll()
    {
        // Reader and writer share this thread, so everything has to be submitted before the loop
        // starts: nobody could submit more while the worker reads.
        m_Writer.Submit();
        // Runs until the reader has caught up with the writer. RunCommand returning true ends the
        // loop early; after an unknown id the offsets would stay apart and the loop would not end
        // by itself.
        while (m_Ring.GetReadOffset() != m_Ring.GetWriteOffset())
            if (m_Worker.RunCommand(m_Ring))
                break;
    }

    // The order of these members matters. The writer and the worker keep pointers to the ring and
    // the device, and members are destroyed in reverse order, so both pointers stay valid until
    // their holders are gone.
    WorkerTestDevice m_Device;
    ThreadedStreamBuffer m_Ring{ThreadedStreamBuffer::kModeThreaded, kRingSize, kMemGfxThread};
    GfxCommandWriter m_Writer{&m_Ring};
    GfxDeviceWorker m_Worker{&m_Ring};
};

// A threading-mode-2 client over a real render thread.
class ThreadedClientTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Tests that loop over the modes destroy their client themselves and set the pointer to
        // null. Others, and those that an ASSERT leaves early, rely on this branch to end the
        // render thread before the device member is destroyed.
        if (m_Client != nullptr)
        {
            Stop();
            m_Client->Destroy();
        }
        SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
        SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
        SetRealGfxDevice(nullptr);
    }
    // Builds a client for the mode over the fixture's device. The previous client must already be
    // destroyed, since the pointer is simply overwritten. Tests pass a small ring size when a
    // payload has to be larger than the ring.
    GfxDeviceClient& MakeClient(int32_t mode, uint32_t ringSize = 1 << 20)
    {
        // The mode is set before the client is built, so that the client is created under the mode
        // the test asked for.
        SetActiveGfxThreadingMode(mode);
        m_Client = VZ_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, 0, ringSize);
        m_Client->AttachRealDevice(&m_Device);
        m_Client->GetWorker()->SetRealDevice(&m_Device);
        // The thread starts last: it takes the device over as soon as it runs, so the worker has
        // to know the device by then. In non-threaded mode there is no thread and calls go
        // straight through.
        if (m_Client->IsThreaded())
            m_Client->GetWorker()->StartThread();
        return *m_Client;
    }
    // A run of both modes keeps the direct mode's calls and expects the threaded mode to make the
    // same ones; the run's client goes.
    void EndModeRun(int32_t mode, std::vector<std::string>& direct)
    {
        // The non-threaded run has to come first, or the threaded one is compared with an empty
        // list. The calls are read before Stop, so the test must have called FinishRendering, or
        // the render thread could still be adding to them.
        if (mode == kGfxThreadingModeNonThreaded)
            direct = m_Device.m_Calls;
        else
            EXPECT_EQ(direct, m_Device.m_Calls);
        Stop();
        m_Client->Destroy();
        m_Client = nullptr;
    }
    // Ends the render thread: every command written before has run afterwards.
    // The device is the fixture's own: it is not left as the process's real device, which the
    // worker would destroy with itself.
    void Stop()
    {
        // Besides ending the thread this brings the device back to the caller: the ownership test
        // finds a final release and acquire from this step, with the main thread as the owner.
        m_Client->StopWorkerAndTakeDevice();
        SetRealGfxDevice(nullptr);
    }

    WorkerTestDevice m_Device;
    GfxDeviceClient* m_Client = nullptr;
};
}

namespace
{
// Counts its destructions in a static, which can still be read when the object is gone. The count
// runs on across tests, so a test sets it to 0 first.
struct Shared : GfxSharedObject
{
    ~Shared() override { ++s_Destroyed; }
    static inline int s_Destroyed = 0;
};
}

// Synchronisation.

TEST_F(GfxDeviceWorkerTest, PassedFenceSkipsZeroWhenItWraps)
{
    // One step before the wrap. The first fence gives 0xFFFFFFFF; one more would be 0, which is
    // skipped, so the second gives 1.
    m_Worker.SetPassedFence(0xFFFFFFFEu);
    m_Writer.Write(kGfxCmd_InsertCPUFence, {});
    RunAll();
    EXPECT_EQ(0xFFFFFFFFu, m_Worker.GetPassedFence());
    m_Writer.Write(kGfxCmd_InsertCPUFence, {});
    RunAll();
    EXPECT_EQ(1u, m_Worker.GetPassedFence());
    // Signed differences across the wrap.
    EXPECT_TRUE(m_Worker.HasCPUFencePassed(0xFFFFFFFFu));
    // With 1 passed, 1 - 0xFFFFFFFF is 2 as a signed value, so that fence lies behind. 1 - 1 is 0
    // and counts as passed, while 1 - 2 is -1 and does not. A plain unsigned comparison would get
    // the first one wrong.
    EXPECT_TRUE(m_Worker.HasCPUFencePassed(1));
    EXPECT_FALSE(m_Worker.HasCPUFencePassed(2));
    // A passed fence does not block.
    m_Worker.WaitOnCPUFence(0xFFFFFFF0u);
    // Nobody else can advance the fence in this test. If either wait took its fence for one still
    // to come, the test would hang here rather than fail.
    m_Worker.WaitOnCPUFence(1);
}

TEST_F(GfxDeviceWorkerTest, PresentSignalsOnlyWhenAsked)
{
    // The first byte asks for the signal. With 0 the frame is presented and no signal is raised,
    // so the wait with a timeout of 0 finds nothing; with 1 there is exactly one signal, and the
    // first wait uses it up.
    m_Writer.Write(kGfxCmd_PresentFrameIndex, {uint8_t(0), -1, 1});
    RunAll();
    EXPECT_FALSE(m_Worker.WaitForPresent(0, 0));
    m_Writer.Write(kGfxCmd_PresentFrameIndex, {uint8_t(1), -1, 2});
    RunAll();
    EXPECT_TRUE(m_Worker.WaitForPresent(0, 0));
    EXPECT_FALSE(m_Worker.WaitForPresent(0, 0));
    EXPECT_EQ((std::vector<std::string>{"PresentFrameImpl()", "PresentFrameImpl()"}), m_Device.m_Calls);
}

TEST_F(GfxDeviceWorkerTest, UnknownIdStopsTheReplayForGood)
{
    m_Writer.Write(kGfxCmd_SetViewport, {0, 0, 4, 4});
    // An id without a handler, written bare. Its length is unknown to the worker, so there is no
    // way to find the start of the next command, and the valid DisableScissor behind it must not
    // run.
    m_Ring.WriteValueType<uint32_t>(10050);
    m_Writer.Write(kGfxCmd_DisableScissor, {});
    m_Writer.Write(kGfxCmd_Quit, {});
    ScopedLogCapture log;
    m_Worker.RunStream(m_Ring);
    ASSERT_FALSE(Messages(log).empty());
    // The message names the last command that did run beside the unknown id, which helps to find
    // the writer whose payload did not match. Here that is the SetViewport written just before.
    EXPECT_EQ("Gfx command not handled: 10050 (Last command: 10027)", Messages(log)[0]);
    EXPECT_EQ("Runtime/GfxDevice/threaded/GfxDeviceWorker", log.GetEntries()[0].file.substr(0, 43));
    EXPECT_TRUE(m_Worker.IsDesynchronized());
    EXPECT_EQ((std::vector<std::string>{"SetViewport(0, 0, 4, 4)"}), m_Device.m_Calls);
    // The bytes after it are never taken as commands.
    EXPECT_TRUE(m_Worker.RunCommand(m_Ring));
    EXPECT_EQ(1u, m_Device.m_Calls.size());
    // The Quit behind the unknown id is left unread like the rest, and nothing has raised the
    // signal.
    EXPECT_FALSE(m_Worker.WaitForSignal(0));
}

TEST_F(GfxDeviceWorkerTest, HalfTheRingIsReadInPlaceAndOneByteMoreIsStreamed)
{
    struct Case
    {
        uint32_t size;
        bool inRing;
    };
    // 32768 bytes is exactly half the ring and is handed on where it lies; 32769 bytes has to go
    // through other memory. Each upload runs before the next is written, as both together would
    // need 65537 bytes, one more than the ring has.
    for (const Case& test : {Case{kRingSize / 2, true}, Case{kRingSize / 2 + 1, false}})
    {
        std::vector<uint8_t> pixels(test.size);
        // The factor 7 is odd, so the values repeat only after 256 bytes, and a payload shifted by
        // less than that does not compare equal.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 7);
        m_Writer.Write(kGfxCmd_UploadTexture2D, {3, 2, test.size, 1, 1, 4, 1, 0, 0, pixels.data()});
        RunAll();
        // An address inside the ring's storage shows that the handler passed the payload on
        // without copying it.
        const bool inRing = m_Device.m_UploadData >= m_Ring.GetReadBuffer() && m_Device.m_UploadData < m_Ring.GetReadBuffer() + kRingSize;
        EXPECT_EQ(test.inRing, inRing) << test.size;
        EXPECT_EQ(pixels, m_Device.m_UploadBytes) << test.size;
    }
}

// Handlers.

TEST_F(GfxDeviceWorkerTest, BufferWriteMustStayInsideTheBuffer)
{
    GfxBuffer* buffer = m_Device.CreateBuffer(GfxBufferDesc{16, 4});
    RecordingGfxBuffer& bytes = *static_cast<RecordingGfxBuffer*>(buffer);
    const uint8_t data[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Offset 8 and size 8 end at 16, exactly the size of the buffer, so this is the largest write
    // allowed at that offset.
    m_Writer.Write(kGfxCmd_EndBufferWrite, {buffer, uint64_t(8), uint64_t(8), data});
    RunAll();
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), bytes.m_Bytes);
    ScopedLogCapture log;
    m_Device.m_Calls.clear();
    // The same offset with one byte more ends at 17 and is refused. The DisableScissor behind it
    // checks the stream position: if the 9 bytes were left unread, the worker would take them for
    // the next command.
    m_Writer.Write(kGfxCmd_EndBufferWrite, {buffer, uint64_t(8), uint64_t(9), data});
    m_Writer.Write(kGfxCmd_DisableScissor, {});
    RunAll();
    EXPECT_EQ(std::vector<std::string>{"Illegal offset/size in BeginBufferWrite()"}, Messages(log));
    // Nothing written, the data consumed: the next command runs.
    EXPECT_EQ(std::vector<std::string>{"DisableScissor()"}, m_Device.m_Calls);
    EXPECT_EQ(1, bytes.m_Bytes[8]);
    m_Device.DeleteBuffer(buffer);
}

TEST(GfxRangeScratch, UpTo124RangesStayOnTheStack)
{
    struct Case
    {
        int32_t count;
        size_t heapBytes;
    };
    // The heap sizes give 16 bytes for a range: 125 * 16 is 2000 and 300 * 16 is 4800. At 124
    // ranges the stack part is just full, and one more moves the whole array to the heap, not
    // merely the range that did not fit.
    for (const Case& test : {Case{0, 0}, Case{1, 0}, Case{124, 0}, Case{125, 2000}, Case{300, 4800}})
    {
        GfxRangeScratch scratch(test.count);
        EXPECT_EQ(test.heapBytes, scratch.GetHeapBytes()) << test.count;
        // Writes to the last element, so that the array is shown to reach as far as the count in
        // both places. With a count of 0 there is no element to touch.
        if (test.count > 0)
            scratch.Get()[test.count - 1].size = 1;
    }
}

TEST_F(GfxDeviceWorkerTest, BufferRangesArriveWithTheirBytes)
{
    GfxBuffer* buffer = m_Device.CreateBuffer(GfxBufferDesc{4096, 4});
    // The last count that fits the stack scratch and the first that needs the heap, so that both
    // kinds of storage carry a real update.
    for (int32_t count : {124, 125})
    {
        std::vector<uint32_t> headers;
        std::vector<uint8_t> bytes;
        std::vector<WorkerTestDevice::Range> expected;
        for (int32_t i = 0; i < count; ++i)
        {
            // Sizes run 1, 2, 3, 1 and so on, while the payload is packed without gaps. Range 3
            // therefore belongs at offset 12 of the buffer but starts at byte 6 of the payload (1
            // + 2 + 3). A worker that mixed up the two positions would hand over the wrong first
            // byte.
            const uint32_t size = 1 + i % 3;
            headers.push_back(uint32_t(i * 4));
            headers.push_back(size);
            expected.push_back({uint32_t(i * 4), size, uint8_t(i)});
            bytes.insert(bytes.end(), size, uint8_t(i));
        }
        m_Writer.Write(kGfxCmd_UpdateBufferRanges, {buffer, 0, count, 0, 4096, nullptr, uint64_t(bytes.size()), headers.data(), bytes.data()});
        RunAll();
        EXPECT_EQ(expected, m_Device.m_Ranges) << count;
    }
    m_Device.DeleteBuffer(buffer);
}

TEST_F(GfxDeviceWorkerTest, NullColourAndMissingRealSurfacesBecomeTheRealBackBufferANullDepthStaysNull)
{
    ClientRenderSurface target, depthWithoutReal;
    RenderSurfaceBase realTarget;
    realTarget.colorSurface = target.colorSurface = true;
    // Gives the client surface a real one, which the device is expected to receive in its place.
    target.real = &realTarget;
    GfxRenderTargetSetup setup;
    setup.colorCount = 1;
    setup.color[0] = &target;
    m_Writer.Write(kGfxCmd_SetRenderTargetsImpl, {&setup});
    RunAll();
    EXPECT_EQ(&realTarget, m_Device.m_TargetColor);
    // As direct rendering gets it: no depth, not the back buffer's.
    EXPECT_EQ(nullptr, m_Device.m_TargetDepth);
    // A surface that is set but has nothing real behind it is another case than null: it becomes
    // the device's back buffer depth, whereas the null depth above stayed null.
    setup.depth = &depthWithoutReal;
    m_Writer.Write(kGfxCmd_SetRenderTargetsImpl, {&setup});
    RunAll();
    EXPECT_EQ(m_Device.GetBackBufferDepthSurface().object, m_Device.m_TargetDepth);
    // Without its real surface the same colour target falls back to the back buffer, as the depth
    // did above.
    target.real = nullptr;
    m_Writer.Write(kGfxCmd_SetRenderTargetsImpl, {&setup});
    RunAll();
    EXPECT_EQ(m_Device.GetBackBufferColorSurface().object, m_Device.m_TargetColor);
}

TEST_F(GfxDeviceWorkerTest, AsyncReadbackUpdateSignalsOnlyAWaitingClient)
{
    GfxAsyncReadbackData real;
    ThreadedAsyncReadbackData client;
    client.m_Real = &real;
    // The second value says whether a client is waiting, the third is the id to publish. The id
    // and the status are stored either way; the signal is raised when the flag is true. A signal
    // nobody waits for would wrongly satisfy some later wait.
    m_Writer.Write(kGfxCmd_UpdateAsyncReadbackData, {&client, false, 4});
    RunAll();
    EXPECT_FALSE(m_Worker.WaitForSignal(0));
    EXPECT_EQ(4, client.m_CompletedID.load());
    EXPECT_EQ(kAsyncReadbackArrived, client.m_CompletedStatus.load());
    m_Writer.Write(kGfxCmd_UpdateAsyncReadbackData, {&client, true, 5});
    RunAll();
    EXPECT_TRUE(m_Worker.WaitForSignal(0));
    // The signal was used up by the wait before, so one update raises no more than one.
    EXPECT_FALSE(m_Worker.WaitForSignal(0));
    EXPECT_EQ(5, client.m_CompletedID.load());
}

namespace
{
// Counts its destructions.
class CountedWorkerDevice : public WorkerTestDevice
{
public:
    // Static, so that it outlives the devices it counts; the test sets it to 0 before it creates
    // the first one.
    static inline int s_Destroyed = 0;
    ~CountedWorkerDevice() override { ++s_Destroyed; }
};
}

// A worker's end destroys its device when that device is also the process's real device. This is
// why the client fixture clears the process pointer in Stop: its device is a member and must not
// be deleted by the worker.
TEST(GfxDeviceWorkerLifetime, AWorkerDestroysTheProcessRealDeviceItRunsButNoOther)
{
    CountedWorkerDevice::s_Destroyed = 0;
    GfxDevice* real = VZ_NEW(CountedWorkerDevice, kMemGfxDevice)();
    SetRealGfxDevice(real);
    {
        // Another device is not the worker's to destroy.
        CountedWorkerDevice other;
        // Declared after the other device, so the worker goes first. The count of 1 afterwards
        // comes from the other device leaving its scope; a worker that had destroyed it too would
        // make it 2.
        GfxDeviceWorker worker(nullptr);
        worker.SetRealDevice(&other);
    }
    EXPECT_EQ(1, CountedWorkerDevice::s_Destroyed);
    EXPECT_EQ(real, GetRealGfxDevice());
    {
        GfxDeviceWorker worker(nullptr);
        // Now the worker runs the process's real device and destroys it with itself. The count
        // goes from 1 to 2 and the process pointer is cleared, so nobody finds the dead device
        // through it.
        worker.SetRealDevice(real);
    }
    EXPECT_EQ(2, CountedWorkerDevice::s_Destroyed);
    EXPECT_EQ(nullptr, GetRealGfxDevice());
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
}

TEST_F(GfxDeviceWorkerTest, SharedObjectGoesWithItsLastReference)
{
    Shared::s_Destroyed = 0;
    Shared* object = VZ_NEW(Shared, kMemGfxDevice)();
    object->m_Label = kMemGfxDevice;
    // The object starts with one reference and this makes two. Each release command drops one, so
    // the first leaves 1 and the object alive, and the second destroys it.
    object->AddRef();
    // The cast fixes the type that goes into the stream as the base pointer; writer and handler
    // have to agree on it, since the stream holds plain bytes.
    m_Writer.Write(kGfxCmd_ReleaseSharedObject, {static_cast<GfxSharedObject*>(object)});
    RunAll();
    EXPECT_EQ(0, Shared::s_Destroyed);
    EXPECT_EQ(1, object->GetRefCount());
    m_Writer.Write(kGfxCmd_ReleaseSharedObject, {static_cast<GfxSharedObject*>(object)});
    RunAll();
    EXPECT_EQ(1, Shared::s_Destroyed);
}

TEST_F(GfxDeviceWorkerTest, ATexturePixelStoreGoesWithItsLastReference)
{
    SharedTextureData* store = SharedTextureData::Create(kMemGfxDevice, 2, 2, 4, 16, 1, 1, true, false);
    // A second reference, so that the first release leaves the store alive and its count can be
    // read. After the second release the store is gone and must not be touched, which is why
    // nothing is compared there.
    store->AddRef();
    m_Writer.Write(kGfxCmd_ReleaseSharedTextureData, {static_cast<const SharedTextureData*>(store)});
    RunAll();
    EXPECT_EQ(1, store->GetRefCount());
    m_Writer.Write(kGfxCmd_ReleaseSharedTextureData, {static_cast<const SharedTextureData*>(store)});
    RunAll();
}

// The render thread.

TEST_F(ThreadedClientTest, QuitReturnsOnlyAfterEveryEarlierCommandRan)
{
    GfxDeviceClient& client = MakeClient(kGfxThreadingModeThreaded);
    // Many small commands with no flush or wait of the test's own. Stop alone has to bring all of
    // them to the device, and the last recorded x of 2999 shows that the tail was not cut off.
    for (int32_t i = 0; i < 3000; ++i)
        client.SetViewport(RectInt{i, 0, 1, 1});
    Stop();
    ASSERT_EQ(3000u, m_Device.m_Calls.size());
    EXPECT_EQ("SetViewport(2999, 0, 1, 1)", m_Device.m_Calls.back());
}

TEST_F(ThreadedClientTest, OwnershipAlternatesAndEndsOnTheMainThread)
{
    ScopedLogCapture log;
    GfxDeviceClient& client = MakeClient(kGfxThreadingModeThreaded);
    // Lets the render thread run first. Without this wait the owner read on the next line could
    // still be 0, before the take-over.
    client.FinishRendering();
    EXPECT_NE(GetCurrentGfxThread(), m_Device.m_Owner.load());
    client.AcquireThreadOwnership();
    client.AcquireThreadOwnership(); // nested: no second hand-over
    EXPECT_EQ(GetCurrentGfxThread(), m_Device.m_Owner.load());
    client.SetViewport(RectInt{1, 2, 3, 4}); // passes through on the main thread
    client.ReleaseThreadOwnership();
    // This is the outer release, and it gives the device back to the render thread; the inner one
    // before it leaves the main thread as the owner.
    client.ReleaseThreadOwnership();
    client.FinishRendering();
    EXPECT_NE(GetCurrentGfxThread(), m_Device.m_Owner.load());
    Stop();
    EXPECT_EQ(GetCurrentGfxThread(), m_Device.m_Owner.load());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    // Four hand-overs, each a release by the old owner and an acquire by the new: to the render
    // thread at the start, to the main thread for the nested pair, back to the render thread, and
    // to the main thread at Stop. Nested calls that handed over again would add further pairs.
    EXPECT_EQ((std::vector<std::string>{"release", "acquire", "release", "acquire", "release", "acquire", "release", "acquire"}),
              m_Device.m_HandOvers);
    EXPECT_TRUE(Messages(log).empty());
}

TEST_F(ThreadedClientTest, TheCreatingThreadStopsOwningTheDeviceBeforeTheRenderThreadTakesIt)
{
    // The render thread is held where it takes the device over.
    std::promise<void> takeOver;
    // Set before the client exists, since the render thread reads the gate without a lock as soon
    // as it starts.
    m_Device.m_AcquireGate = takeOver.get_future().share();
    GfxDeviceClient& client = MakeClient(kGfxThreadingModeThreaded);
    EXPECT_FALSE(IsRealGfxDeviceThread()) << "the creating thread may not use the device directly any more";
    // A shared future stays ready once it is set, so the later take-overs in this test pass the
    // gate without waiting.
    takeOver.set_value();
    // Taken through the stream: the render thread gives it up first.
    client.AcquireThreadOwnership();
    EXPECT_TRUE(IsRealGfxDeviceThread());
    client.ReleaseThreadOwnership();
    EXPECT_FALSE(IsRealGfxDeviceThread());
    EXPECT_EQ((std::vector<std::string>{"release", "acquire", "release", "acquire", "release", "acquire"}), m_Device.m_HandOvers);
}

TEST_F(ThreadedClientTest, CallFromAThreadThatDoesNotOwnTheDeviceIsAsserted)
{
    MakeClient(kGfxThreadingModeThreaded);
    // The render thread must own the device before the direct call below; otherwise the outcome
    // would depend on how far the thread had come.
    m_Client->FinishRendering();
    ScopedLogCapture log;
    m_Device.SetViewport(RectInt{0, 0, 1, 1});
    EXPECT_EQ(std::vector<std::string>{"Gfx device called from a thread that does not own it"}, Messages(log));
    EXPECT_EQ(kModeAssert, log.GetEntries()[0].mode & kModeAssert);
}

TEST_F(ThreadedClientTest, ShaderSetClearsTheRealDeviceMatrixChangedBits)
{
    // One program in the first stage and no parameters at all. The test device returns early from
    // such a set, so the matrix bits are the one thing this test looks at.
    GpuProgram program;
    GpuProgram* programs[6] = {&program, nullptr, nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* parameters[6] = {};
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        GfxDeviceClient& client = MakeClient(mode);
        client.SetViewMatrix(kMatrix4x4Identity);
        client.SetProjectionMatrix(kMatrix4x4Identity);
        client.FinishRendering();
        // Both bits are set, 1 for the view and 2 for the projection. The shader set clears them
        // to 0, and a projection set afterwards leaves 2.
        EXPECT_EQ(3u, m_Device.GetMatrixChangedBits()) << mode;
        client.SetShadersMainThread(programs, parameters);
        client.FinishRendering();
        EXPECT_EQ(0u, m_Device.GetMatrixChangedBits()) << mode;
        client.SetProjectionMatrix(kMatrix4x4Identity); // set again after the programs: kept
        Stop();
        EXPECT_EQ(2u, m_Device.GetMatrixChangedBits()) << mode;
        m_Client->Destroy();
        m_Client = nullptr;
    }
}

TEST_F(ThreadedClientTest, ActiveDisplayPointsTheClientBackBuffersAtTheDisplays)
{
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        // The fixture's device outlives both clients, so the display chosen in the first run has
        // to be undone before the second.
        m_Device.m_Display = -1;
        m_Device.m_Calls.clear();
        GfxDeviceClient& client = MakeClient(mode);
        // Only a call passed through has the real device's answer.
        EXPECT_EQ(mode == kGfxThreadingModeNonThreaded, client.SetActiveDisplay(1)) << mode;
        client.FinishRendering();
        EXPECT_EQ((std::vector<std::string>{"SetActiveDisplay(1)", "FinishRendering()"}), m_Device.m_Calls) << mode;
        // The client's own surface objects stay the same and their real pointers move to the
        // display's surfaces. Code that holds a client back buffer therefore follows a display
        // change without asking again.
        EXPECT_EQ(&m_Device.m_Displays[1][0], static_cast<ClientRenderSurface*>(client.GetBackBufferColorSurface().object)->real) << mode;
        EXPECT_EQ(&m_Device.m_Displays[1][1], static_cast<ClientRenderSurface*>(client.GetBackBufferDepthSurface().object)->real) << mode;
        Stop();
        m_Client->Destroy();
        m_Client = nullptr;
    }
    m_Device.m_Display = -1;
}

// The main thread answers the back buffer's size while the render thread points the client's
// back buffer at one display's and then the other's.
TEST_F(ThreadedClientTest, FrameTimingRestartsOnTheRealDeviceInEitherMode)
{
    std::vector<std::string> direct;
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        m_Device.m_Calls.clear();
        GfxDeviceClient& client = MakeClient(mode);
        client.RestartFrameTiming();
        client.FinishRendering();
        EndModeRun(mode, direct);
    }
    // Equal lists in both modes could still be two empty ones; this compares the direct run with
    // the calls themselves.
    EXPECT_EQ((std::vector<std::string>{"RestartFrameTiming()", "FinishRendering()"}), direct);
}

TEST_F(ThreadedClientTest, BackBufferTargetSizeIsAnsweredWhileTheRenderThreadRepointsIt)
{
    m_Device.m_Display = -1;
    // The sizes are written before the client starts its thread, which then reads these surfaces.
    m_Device.m_Displays[0][0].width = 320;
    m_Device.m_Displays[0][0].height = 200;
    m_Device.m_Displays[1][0].width = 640;
    m_Device.m_Displays[1][0].height = 400;
    GfxDeviceClient& client = MakeClient(kGfxThreadingModeThreaded);
    GfxRenderTargetSetup setup;
    setup.color[0] = client.GetBackBufferColorSurface().object;
    setup.depth = client.GetBackBufferDepthSurface().object;
    setup.colorCount = 1;
    client.SetRenderTargetsImpl(setup);
    // Width and height are two questions, each answered by one of the back buffers.
    const int32_t widths[] = {client.GetCurrentTargetWidth(), 320, 640};
    const int32_t heights[] = {client.GetCurrentTargetHeight(), 200, 400};
    int32_t unexpected = 0;
    for (int32_t i = 0; i < 2000; ++i)
    {
        // Ends with i = 1999, so display 1 is the last one chosen and 640 by 400 is the final
        // answer after FinishRendering.
        client.SetActiveDisplay(i % 2);
        const int32_t width = client.GetCurrentTargetWidth();
        const int32_t height = client.GetCurrentTargetHeight();
        // Width and height are checked apart: the render thread may move the back buffer between
        // the two calls, so 320 with 400 is accepted, but a value that belongs to no back buffer
        // is not.
        if (std::find(std::begin(widths), std::end(widths), width) == std::end(widths) ||
            std::find(std::begin(heights), std::end(heights), height) == std::end(heights))
            ++unexpected;
    }
    EXPECT_EQ(0, unexpected) << "every answer is the size of a back buffer the client stood for";
    client.FinishRendering();
    EXPECT_EQ(640, client.GetCurrentTargetWidth()) << "the last display's, once the render thread has pointed at it";
    EXPECT_EQ(400, client.GetCurrentTargetHeight());
    m_Device.m_Display = -1;
}

namespace
{
// One callback as it was seen. The device pointer tells whether it was given the client or the
// real device, and the flag tells on which thread it ran.
struct FrameCallbackCall
{
    GfxDevice* device;
    int32_t phase;
    bool mainThread;
    bool operator==(const FrameCallbackCall&) const = default;
};
// Guards the list below, since in threaded mode phase 0 and phase 1 add to it from different
// threads.
std::mutex s_FrameCallbackMutex;
std::vector<FrameCallbackCall> s_FrameCallbackCalls;
// Each test that records callbacks sets this before it creates a client, so that the render thread
// sees the finished value.
uint64_t s_MainThread = 0;
void RecordFrameCallback(GfxDevice* device, int32_t phase)
{
    std::lock_guard<std::mutex> lock(s_FrameCallbackMutex);
    s_FrameCallbackCalls.push_back({device, phase, GetCurrentGfxThread() == s_MainThread});
}
}

TEST_F(ThreadedClientTest, FrameCallbacksRunPhaseZeroHereAndPhaseOneOnTheRenderThread)
{
    s_MainThread = GetCurrentGfxThread();
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        s_FrameCallbackCalls.clear();
        GfxDeviceClient& client = MakeClient(mode);
        client.FinishRendering();
        // A non-threaded client has no main stream, so 0 stands in on both sides of the
        // comparison. In threaded mode an unchanged offset proves that no command was written.
        const uint32_t written = client.GetMainStream() != nullptr ? client.GetMainStream()->GetWriteOffset() : 0;
        client.ExecuteFrameCallbacks(); // none registered: nothing is written
        EXPECT_EQ(written, client.GetMainStream() != nullptr ? client.GetMainStream()->GetWriteOffset() : 0) << mode;
        client.RegisterFrameCallback(&RecordFrameCallback);
        client.RegisterFrameCallback(&RecordFrameCallback);
        client.ExecuteFrameCallbacks();
        client.FinishRendering();
        // Passed through, each callback runs both phases in turn on the real device. Recorded,
        // both run phase 0 at once with the client, and the phase 1 calls follow on the render
        // thread with the real device. Registering the function twice makes it run twice.
        const std::vector<FrameCallbackCall> expected =
            mode == kGfxThreadingModeNonThreaded
                ? std::vector<FrameCallbackCall>{{&m_Device, 0, true}, {&m_Device, 1, true}, {&m_Device, 0, true}, {&m_Device, 1, true}}
                : std::vector<FrameCallbackCall>{{&client, 0, true}, {&client, 0, true}, {&m_Device, 1, false}, {&m_Device, 1, false}};
        std::lock_guard<std::mutex> lock(s_FrameCallbackMutex);
        EXPECT_EQ(expected, s_FrameCallbackCalls) << mode;
        Stop();
        m_Client->Destroy();
        m_Client = nullptr;
    }
}

namespace
{
// A job that fills a block once the test lets it go (or after two seconds), noting whether it was
// let go.
struct GatedFillJob
{
    void* block = nullptr;
    std::atomic<bool> release{false};
    std::atomic<bool> released{false};
    static void Run(void* data)
    {
        GatedFillJob& job = *static_cast<GatedFillJob*>(data);
        // Bounded at 2000 sleeps of a millisecond, so that a caller which wrongly waits for the
        // job before letting it go gets a failed check instead of a deadlock.
        for (int i = 0; i < 2000 && !job.release.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Stores the flag as it stood when the loop ended: true if the test let the job go, false
        // if the time ran out.
        job.released.store(job.release.load());
        // 0x5A is 90, the first byte the test expects in the recorded upload of this block.
        std::memset(job.block, 0x5A, 16);
    }
};
}

TEST_F(ThreadedClientTest, InstancedBufferSwitchesReachTheDeviceWithBothKeyListsAndTheCount)
{
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        m_Device.m_Calls.clear();
        GfxDeviceClient& client = MakeClient(mode);
        // Each key needs more than 32 bits, so a key cut to 32 would show in the recorded text,
        // which prints them in hexadecimal.
        const uint64_t declared[2] = {0x2000000007ull, 0x4000000009ull};
        const uint64_t sized[2] = {0x800000000007ull, 0x1000000000009ull};
        client.SetConstantBuffers(declared, sized, 2, 480);
        // The same lists exchanged and a count of 0, so that a handler which swaps the lists or
        // keeps the count of the call before does not pass.
        client.SetConstantBuffers(sized, declared, 2, 0);
        client.FinishRendering();
        EXPECT_EQ((std::vector<std::string>{"SetConstantBuffers(2000000007>800000000007 4000000009>1000000000009, 480)",
                                            "SetConstantBuffers(800000000007>2000000007 1000000000009>4000000009, 0)",
                                            "FinishRendering()"}),
                  m_Device.m_Calls)
            << mode;
        Stop();
        m_Client->Destroy();
        m_Client = nullptr;
    }
}

TEST_F(ThreadedClientTest, ConstantBufferUploadsWaitForTheirJobOnTheRenderThreadNotHere)
{
    InitializeJobSystem();
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        m_Device.m_Calls.clear();
        GfxDeviceClient& client = MakeClient(mode);
        void* blocks[2] = {nullptr, nullptr};
        const uint32_t sizes[2] = {16, 32};
        // The second id is -3 held as an unsigned 32-bit value in a 64-bit slot. The recorded call
        // has to show -3 again, not 4294967293.
        const uint64_t ids[2] = {7, uint32_t(-3)};
        client.AllocateConstantBufferData(blocks, sizes, 2);
        ASSERT_TRUE(blocks[0] != nullptr && blocks[1] != nullptr);
        // The second block is filled here and belongs to no job; 0x11 shows up as 17 in the
        // expected calls, beside the 90 from the job's block.
        std::memset(blocks[1], 0x11, 32);
        GatedFillJob job;
        job.block = blocks[0];
        // Passed through, the upload waits for the job on this thread.
        job.release.store(mode == kGfxThreadingModeNonThreaded);
        JobFence fence = ScheduleSingleJobReturningFence(&GatedFillJob::Run, &job);
        client.UpdateConstantBuffers(fence, blocks, ids, sizes, 2);
        // In threaded mode the job is let go only after the upload call has returned. Had that
        // call waited for the fence on this thread, the job would have run into its time limit and
        // the released flag checked below would be false.
        job.release.store(true);
        // The client takes over the fence and the blocks and resets the caller's copies, so
        // neither can be waited on or written to again by mistake.
        EXPECT_EQ(JobFence(), fence) << mode;
        EXPECT_TRUE(blocks[0] == nullptr && blocks[1] == nullptr) << mode;
        // Also keeps the job record alive long enough: it is local to the loop, and by now the
        // render thread has waited for the job that uses it.
        client.FinishRendering();
        EXPECT_TRUE(job.released.load()) << mode;
        EXPECT_EQ((std::vector<std::string>{"UpdateConstantBuffer(7, 16, 90)", "UpdateConstantBuffer(-3, 32, 17)", "FinishRendering()"}),
                  m_Device.m_Calls)
            << mode;
        Stop();
        m_Client->Destroy();
        m_Client = nullptr;
    }
    // The clients are gone by now, so no render thread can still wait for a job when the workers
    // stop.
    StopJobSystemWorkers();
    ShutdownJobSystem();
}

namespace
{
// What a native plug-in's callback saw: the event, whether it ran on the test's thread, the first
// data byte (-1 without data) and the surface of a custom event's block.
struct PluginCall
{
    int32_t eventID;
    bool mainThread;
    int32_t firstByte;
    const void* surface;
    bool operator==(const PluginCall&) const = default;
};
std::vector<PluginCall> s_PluginCalls;
void RecordPluginEvent(int32_t eventID)
{
    s_PluginCalls.push_back({eventID, GetCurrentGfxThread() == s_MainThread, -1, nullptr});
}
void RecordPluginData(int32_t eventID, void* data)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const void* surface = nullptr;
    // The custom event arrives with id 6, though its caller gives no id. Its block holds a surface
    // pointer at byte 8, which is kept to show whether the callback got the client's surface or
    // the real one.
    if (eventID == 6)
        std::memcpy(&surface, bytes + 8, sizeof(surface));
    s_PluginCalls.push_back({eventID, GetCurrentGfxThread() == s_MainThread, bytes != nullptr ? bytes[0] : -1, surface});
}
}

TEST_F(ThreadedClientTest, PluginCallbacksRunWhereTheRealDeviceIs)
{
    s_MainThread = GetCurrentGfxThread();
    // Supplies the one callback that the plain plug-in event is sent to. The source is
    // process-wide and is taken away again at the end of the test.
    SetPluginRenderEventSource([](void (*visit)(GfxPluginEventCallback, void*), void* context) { visit(&RecordPluginEvent, context); });
    // Remembered and put back at the end, since the availability flag is shared by the whole
    // process.
    const bool hadDevice = HasGfxDevice();
    SetGfxDeviceAvailable(true);
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        s_PluginCalls.clear();
        GfxDeviceClient& client = MakeClient(mode);
        ClientRenderSurface* surface = static_cast<ClientRenderSurface*>(client.AllocRenderSurface(true));
        client.FinishRendering(); // the render thread has made its real surface
        RenderSurfaceBase* const made = surface->real;
        RenderSurfaceBase real;
        // Puts a surface of the test's own behind the client surface, so that the expected address
        // is known. The one made by the device is kept and restored before the deallocation, which
        // must not be given this local.
        surface->real = &real;
        uint8_t inlineData[5] = {42, 1, 2, 3, 4};
        uint8_t block[32] = {9};
        // Writes the client surface's address into the block at byte 8. The callback is expected
        // to read the address of the real surface there, so the exchange has to happen before the
        // callback runs.
        std::memcpy(block + 8, &surface, sizeof(surface));
        client.IssuePluginEvent(3);
        client.IssuePluginEventCallback(&RecordPluginEvent, 4);
        client.IssuePluginEventAndData(&RecordPluginData, 5, inlineData, sizeof(inlineData));
        inlineData[0] = 43; // copied when recorded: the render thread sees 42
        client.IssuePluginEventAndData(&RecordPluginData, 7, nullptr, 0);
        client.IssuePluginCustomEvent(&RecordPluginData, block);
        client.FinishRendering();
        const bool here = mode == kGfxThreadingModeNonThreaded;
        // The order is that of the calls, so the custom event with id 6 comes last. A first byte
        // of -1 means that no data came with the event, as for ids 3, 4 and 7.
        const std::vector<PluginCall> expected = {
            {3, here, -1, nullptr}, {4, here, -1, nullptr}, {5, here, 42, nullptr}, {7, here, -1, nullptr}, {6, here, 9, &real}};
        EXPECT_EQ(expected, s_PluginCalls) << mode;
        surface->real = made;
        client.DeallocRenderSurface(surface);
        Stop();
        m_Client->Destroy();
        m_Client = nullptr;
    }
    SetGfxDeviceAvailable(hadDevice);
    SetPluginRenderEventSource(nullptr);
}

TEST_F(ThreadedClientTest, SkinPoseUploadsRunOnTheRealDeviceAndDropThePoseReference)
{
    // Static so that the destroy function below needs no capture and can convert to a plain
    // function pointer; atomic because the render thread may be the one that adds to it.
    static std::atomic<int32_t> s_Destroyed{0};
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        s_Destroyed = 0;
        GfxDeviceClient& client = MakeClient(mode);
        Matrix4x4f poses[2] = {kMatrix4x4Identity, kMatrix4x4Identity};
        GfxSkinPoseData pose;
        pose.matrices = poses;
        pose.matrixCount = 2;
        pose.destroy = [](GfxSkinPoseData*) { ++s_Destroyed; };
        // Two references for two uploads. The first leaves 1 and destroys nothing; the second
        // reaches 0 and calls the destroy function. The pose and its matrices are locals, so each
        // upload is finished before the test goes on.
        pose.refCount = 2;
        client.UpdateSkinPoseBuffer(nullptr, &pose);
        client.FinishRendering();
        EXPECT_EQ(1, pose.refCount.load()) << mode;
        EXPECT_EQ(0, s_Destroyed.load()) << mode;
        client.UpdateSkinPoseBuffer(nullptr, &pose);
        client.FinishRendering();
        EXPECT_EQ(1, s_Destroyed.load()) << "the last reference destroys, mode " << mode;
        Stop();
        m_Client->Destroy();
        m_Client = nullptr;
    }
}

TEST_F(ThreadedClientTest, StereoStateAndUserDataReachTheRealDeviceAndStayOnTheClient)
{
    // The values differ by mode, since the real device keeps the first mode's.
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        Matrix4x4f view = kMatrix4x4Identity;
        // The mode is added so that a value left on the shared real device by the first run cannot
        // pass for the second run's.
        view[12] = 3.0f + float(mode);
        const RectInt left{1, 2, 3, mode}, right{5, 6, 7, mode};
        GfxDeviceClient& client = MakeClient(mode);
        const uintptr_t userData = 0x1234 + uintptr_t(mode);
        client.SetStereoMatrix(1, kStereoMatrixView, view);
        client.SetStereoEyeScissorRects(left, right);
        client.SetStereoEyeViewport(1, right);
        client.SetSinglePassStereo(1);
        client.SetDeviceUserData(&userData);
        client.SetDeviceUserData(nullptr); // nothing
        client.FinishRendering();
        // The same questions go to both devices: the client has to answer from its own copy while
        // recording, and the real device needs the state for drawing.
        for (const GfxDevice* device : {static_cast<const GfxDevice*>(&client), static_cast<const GfxDevice*>(&m_Device)})
        {
            Matrix4x4f seen;
            ASSERT_TRUE(device->GetStereoExtension().GetMatrix(1, kStereoMatrixView, seen));
            EXPECT_EQ(view[12], seen[12]) << mode;
            EXPECT_EQ(left, device->GetStereoExtension().GetEyeScissorRect(0)) << mode;
            EXPECT_EQ(right, device->GetStereoExtension().GetEyeScissorRect(1)) << mode;
            EXPECT_EQ(right, device->GetStereoEyeViewport(1)) << mode;
            EXPECT_EQ(0, device->GetStereoExtension().GetCurrentEye()) << mode;
        }
        EXPECT_EQ(userData, m_Device.GetDeviceUserData()) << mode;
        client.SetSinglePassStereo(0);
        // Passed through, only the real device keeps the value.
        EXPECT_EQ(mode == kGfxThreadingModeThreaded ? userData : 0u, client.GetDeviceUserData()) << mode;
        Stop();
        m_Client->Destroy();
        m_Client = nullptr;
    }
}

// Display lists.

TEST_F(ThreadedClientTest, DisplayListReplaysInsideTheMainStreamAndReturns)
{
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        GfxDeviceClient& client = MakeClient(mode);
        ASSERT_TRUE(client.BeginRecording());
        client.SetViewport(RectInt{0, 0, 8, 8});
        client.DisableScissor();
        ThreadedDisplayList* list = nullptr;
        // Ending the recording also plays the list once. That is why the expected calls show the
        // viewport and the scissor before the first SetWireframe, and three times in all for two
        // calls of the list.
        ASSERT_TRUE(client.EndRecording(&list, nullptr));
        client.SetWireframe(true);
        list->Call(client, nullptr);
        list->Call(client, nullptr);
        list->Release(); // a threaded call holds its own reference
        client.SetWireframe(false);
        Stop();
        EXPECT_EQ((std::vector<std::string>{"SetViewport(0, 0, 8, 8)",
                                            "DisableScissor()",
                                            "SetWireframe(true)",
                                            "SetViewport(0, 0, 8, 8)",
                                            "DisableScissor()",
                                            "SetViewport(0, 0, 8, 8)",
                                            "DisableScissor()",
                                            "SetWireframe(false)"}),
                  m_Device.m_Calls)
            << mode;
        m_Client->Destroy();
        m_Client = nullptr;
        m_Device.m_Calls.clear();
    }
}

TEST_F(ThreadedClientTest, ListWithoutPatchesWritesOnlyTheCallAndItsAddress)
{
    SetActiveGfxThreadingMode(kGfxThreadingModeThreaded);
    // A worker that no thread runs, so whatever the client writes stays in the ring and can be
    // read back byte by byte. It is a local, and the client that uses it is therefore destroyed in
    // the test itself rather than in TearDown.
    GfxDeviceWorker external(nullptr);
    m_Client = VZ_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, GfxDeviceClient::kFlagExternalWorker, 1 << 16, &external);
    m_Client->AttachRealDevice(&m_Device);
    m_Client->BeginRecording();
    m_Client->DisableScissor();
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list, nullptr));
    ThreadedStreamBuffer& ring = *m_Client->GetMainStream();
    const uint32_t before = ring.GetWriteOffset();
    list->Call(*m_Client, nullptr);
    // The id takes 4 bytes, the pointer starts at the next multiple of 8 and takes 8 more, so the
    // command ends 16 bytes after the old offset.
    ASSERT_EQ(before + 16, ring.GetWriteOffset());
    uint32_t id;
    uint64_t address;
    std::memcpy(&id, ring.GetReadBuffer() + before, 4);
    std::memcpy(&address, ring.GetReadBuffer() + before + 8, 8);
    EXPECT_EQ(uint32_t(kGfxCmd_CallDisplayList), id);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list), address);
    // Nothing replays the ring: drop the two calls' references and the caller's.
    for (int32_t i = 0; i < 3; ++i)
        list->Release();
    m_Client->Destroy();
    m_Client = nullptr;
}

// Every mode makes the same device calls.

namespace
{
// Takes any device, so that exactly the same script runs on the real device and on a client. The
// buffer is created and deleted through that device too, which puts those calls into the
// comparison.
void ScriptedFrame(GfxDevice& device, uint32_t largeUpload)
{
    GfxBuffer* vertices = device.CreateBuffer(GfxBufferDesc{256, 16});
    RunScriptedFrame(device, vertices, std::vector<uint8_t>(1024, 5), std::vector<uint8_t>(largeUpload, 6));
    device.DeleteBuffer(vertices);
}
}

TEST_F(ThreadedClientTest, ScriptedFrameMakesTheSameCallsInEveryMode)
{
    const uint32_t kRing = 1 << 20;
    // The reference run, made straight on the device. The large upload has 528384 bytes, 4096 more
    // than half the ring, so the threaded runs cannot read it in place.
    ScriptedFrame(m_Device, kRing / 2 + 4096);
    const std::vector<std::string> direct = m_Device.m_Calls;
    // Makes sure the script really produced a long list; two short or empty lists would also be
    // equal.
    ASSERT_GT(direct.size(), 7000u);
    // The graphics-jobs modes record over the render thread as mode 2 does.
    for (int32_t mode : {int32_t(kGfxThreadingModeNonThreaded),
                         int32_t(kGfxThreadingModeThreaded),
                         int32_t(kGfxThreadingModeLegacyJobs),
                         int32_t(kGfxThreadingModeNativeJobs)})
    {
        m_Device.m_Calls.clear();
        GfxDeviceClient& client = MakeClient(mode, kRing);
        ScriptedFrame(client, kRing / 2 + 4096);
        Stop();
        EXPECT_EQ(direct, m_Device.m_Calls) << mode;
        m_Client->Destroy();
        m_Client = nullptr;
    }
}

// Replaced cache tables and the render thread.

namespace
{
// While true, the render thread spins in HoldRenderThread. It has to be set before the callback is
// issued and cleared before the main thread waits for the render thread, or both would wait for
// each other.
std::atomic<bool> s_HoldRenderThread{false};
int s_ReleasedEntries = 0;

void HoldRenderThread(GfxDevice*, int32_t phase)
{
    // Holds in phase 1 alone, the phase that runs on the render thread. Holding in phase 0 would
    // stop the thread that has to clear the flag.
    while (phase == 1 && s_HoldRenderThread.load())
        std::this_thread::yield();
}
}

TEST_F(ThreadedClientTest, ReplacedCacheTableWaitsForTheRenderThreadToPassTheFrame)
{
    GfxDeviceClient& client = MakeClient(kGfxThreadingModeThreaded);
    client.InstallDoubleCacheFences();
    GfxDoubleCache<int32_t, int32_t> cache;
    cache.Insert(1, 7);
    s_ReleasedEntries = 0;
    s_HoldRenderThread.store(true);
    client.ExecuteOnRenderThread(&HoldRenderThread);
    // Sends the hold to the render thread now, so that it does not lie unsubmitted while the
    // frames below go by.
    client.FlushCommands();
    // Retires the table with its one entry. The function runs for an entry when the old table is
    // let go, so the counter shows when that happens.
    cache.ReplaceWithEmpty([](std::pair<const int32_t, int32_t>&) { ++s_ReleasedEntries; });
    const uint32_t fence = client.InsertCPUFence();
    // Frames passing on the main thread are not enough: the render thread is still held and could
    // be reading the old table, so the entry has to survive all three.
    for (int32_t frame = 0; frame < 3; ++frame)
        EndOfFrameCallback::RunAll();
    EXPECT_EQ(0, s_ReleasedEntries);
    s_HoldRenderThread.store(false);
    // The fence was inserted after the replacement. Once it has passed, the render thread is
    // beyond everything that was recorded while the old table was in use, and the next frame ends
    // may let it go.
    client.WaitOnCPUFence(fence);
    EndOfFrameCallback::RunAll();
    EndOfFrameCallback::RunAll();
    EXPECT_EQ(1, s_ReleasedEntries);
    Stop();
    // The fences reach caches through a global pointer, which must not outlive the client's
    // worker.
    EXPECT_EQ(nullptr, g_GfxDoubleCacheFences.load());
}

// Display-list patches.

namespace
{
// Name the test sheets store their value under. The name one higher is set in no sheet and serves
// as the missing property.
constexpr int32_t kPatchedName = 77;

// A list of one SetWorldMatrix whose 64 matrix bytes carry one patch of the kind.
ThreadedDisplayList* RecordPatchedMatrix(GfxDeviceClient& client, int32_t kind, DisplayListPatch patch)
{
    client.BeginRecording();
    const uint32_t start = client.GetCurrentStream()->GetWriteOffset();
    Matrix4x4f marker;
    // 9 occurs in no expected patch value, so a 9 in the result marks a float the patch did not
    // touch.
    for (float& value : marker.m_Data)
        value = 9.0f;
    client.SetWorldMatrix(marker);
    // The command starts with its 4-byte id and the matrix follows, so this is the position of the
    // first float. The start has to be read before the command is written.
    patch.offset = start + 4;
    client.GetRecordingContext().AddPatch(kind, patch);
    ThreadedDisplayList* list = nullptr;
    client.EndRecording(&list, nullptr);
    return list;
}

std::vector<float> PatchedFloats(const ThreadedDisplayList& list, size_t count)
{
    std::vector<float> values(count);
    // Skips the command id in the same way. The list holds this one command, so its matrix starts
    // at byte 4. Patches change the list's own bytes, so a test finishes rendering before it reads
    // them.
    std::memcpy(values.data(), list.GetBytes().data() + 4, count * sizeof(float));
    return values;
}
}

TEST_F(ThreadedClientTest, PatchValuesComeFromTheSheetOfEachCall)
{
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        GfxDeviceClient& client = MakeClient(mode);
        ShaderPropertySheet five(kMemGfxDevice);
        const float values[5] = {1, 2, 3, 4, 5};
        five.SetArrayProperty(kPatchedName, kShaderPropertyFloat, values, 5);
        DisplayListPatch floats;
        floats.name = kPatchedName;
        // More than the sheet's five values: the three missing ones are written as zeros instead
        // of keeping old bytes, and the ninth float keeps its 9 because the patch ends after 32
        // bytes.
        floats.wantedCount = 8;
        ThreadedDisplayList* list = RecordPatchedMatrix(client, kPatchFloats, floats);
        list->Call(client, &five);
        client.FinishRendering();
        EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 0, 0, 0, 9}), PatchedFloats(*list, 9)) << mode;
        list->Release();

        // A missing matrix is the identity.
        DisplayListPatch matrix;
        matrix.name = kPatchedName + 1;
        list = RecordPatchedMatrix(client, kPatchMatrices, matrix);
        list->Call(client, &five);
        client.FinishRendering();
        EXPECT_EQ((std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), PatchedFloats(*list, 16)) << mode;
        list->Release();

        // A texture not found while recording binds nothing, whatever the sheet holds now.
        ShaderPropertySheet textured(kMemGfxDevice);
        textured.SetTextureByID(kPatchedName, TextureID(12), 2, 0);
        DisplayListPatch texture;
        texture.name = kPatchedName;
        // A bind index that would show in the result if the binding were written. The expected 16
        // zero bytes mean that the whole binding is cleared, this index included.
        texture.extra[0] = 3;
        list = RecordPatchedMatrix(client, kPatchTextures, texture);
        list->Call(client, &textured);
        client.FinishRendering();
        EXPECT_EQ((std::vector<float>{0, 0, 0, 0, 9}), PatchedFloats(*list, 5)) << mode;
        list->Release();
        Stop();
        m_Client->Destroy();
        m_Client = nullptr;
    }
}

TEST_F(ThreadedClientTest, ThreadedCallsWithDifferentSheetsReplayTheirOwnValues)
{
    GfxDeviceClient& client = MakeClient(kGfxThreadingModeThreaded);
    client.BeginRecording();
    const uint32_t start = client.GetCurrentStream()->GetWriteOffset();
    client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    DisplayListPatch color;
    // Behind the 4-byte id and the 4-byte clear flags; the four colour floats start here.
    color.offset = start + 8;
    color.name = kPatchedName;
    color.wantedCount = 4;
    client.GetRecordingContext().AddPatch(kPatchFloats, color);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    ShaderPropertySheet red(kMemGfxDevice), green(kMemGfxDevice);
    const float redValues[4] = {1, 0, 0, 1}, greenValues[4] = {0, 1, 0, 1};
    red.SetArrayProperty(kPatchedName, kShaderPropertyFloat, redValues, 4);
    green.SetArrayProperty(kPatchedName, kShaderPropertyFloat, greenValues, 4);
    list->Call(client, &red);
    // Both calls are issued before the test waits for the render thread. Each must therefore carry
    // its own values: if the second call patched bytes that the first still had to replay, both
    // clears could come out green.
    list->Call(client, &green);
    list->Release();
    Stop();
    const std::string flags = std::to_string(uint32_t(kGfxClearColor));
    // The call inside EndRecording had no sheet: its colour is all zeros.
    EXPECT_EQ((std::vector<std::string>{
                  "Clear(" + flags + ", 0, 0, 0, 0, 1, 0)", "Clear(" + flags + ", 1, 0, 0, 1, 1, 0)", "Clear(" + flags + ", 0, 1, 0, 1, 1, 0)"}),
              m_Device.m_Calls);
}

TEST_F(ThreadedClientTest, ShaderSetRecordedInAListPatchesTheTexturesOfDeferredKinds)
{
    GpuProgramParameters parameters;
    parameters.AddTextureParam("_ListTex", 3, 2, false, 2, nullptr);
    // Run after the parameter is added and before the set uses the list, since the size depends on
    // what the list holds.
    parameters.CalculateBufferSize();
    const int32_t name = parameters.GetTextureParams()[0].m_Name;
    GpuProgram program;
    GpuProgram* programs[6] = {&program, nullptr, nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* stageParameters[6] = {&parameters, nullptr, nullptr, nullptr, nullptr, nullptr};
    // One way a sheet can hold a texture: the kind given with it, whether recording leaves a patch
    // and under which name, and whether the finished list is kept.
    struct Case
    {
        int32_t kind;
        bool patched;
        int32_t patchName;
        bool kept;
        // The textures the render side binds: at the call inside EndRecording, then at a call
        // after the sheet's texture became 9. Empty: not compared.
        std::vector<uint32_t> bound;
    };
    const Case cases[] = {
        {0, false, name, true, {5, 5}},
        {1, true, name, true, {5, 9}},
        // Bound from the built-in texture-environment entry of the name: not compared.
        {2, true, int32_t(uint32_t(name) | 0xC0000000u), true, {}},
        // Asks for a resolve: the list is refused after its one call.
        {4, true, name, false, {5}},
    };
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " kind " << c.kind);
            m_Device.m_BoundTextures.clear();
            GfxDeviceClient& client = MakeClient(mode);
            ShaderPropertySheet sheet(kMemGfxDevice);
            sheet.SetTextureByID(name, TextureID(5), 2, c.kind);
            client.BeginRecording();
            // Hands the sheet to the client before the programs are set, as the shader set looks
            // up its texture there and records where it was found.
            client.SetShaderPropertiesCopied(sheet);
            client.SetShadersMainThread(programs, stageParameters);
            const GfxRecordingContext& context = client.GetRecordingContext();
            // The program reads one texture and no values, so a patch of another kind would
            // overwrite bytes that belong to something else.
            for (int32_t kind : {kPatchFloats, kPatchVectors, kPatchMatrices, kPatchBuffers})
                EXPECT_TRUE(context.patches[kind].empty()) << kind;
            ASSERT_EQ(c.patched ? 1u : 0u, context.patches[kPatchTextures].size());
            EXPECT_EQ(c.patched ? 1u : 0u, context.totals[kPatchTextures]);
            if (c.patched)
            {
                const DisplayListPatch& patch = context.patches[kPatchTextures][0];
                EXPECT_EQ(c.patchName, patch.name);
                // The offset in the sheet is kept with the patch, and it must be the one a fresh
                // lookup gives for this property.
                EXPECT_EQ(sheet.FindPropertyOffset(name, kShaderPropertyTexture), patch.sheetOffset);
                EXPECT_EQ(3, patch.extra[0]);
                EXPECT_EQ(2, patch.extra[1]);
                EXPECT_EQ(1, patch.foundCount);
                EXPECT_EQ(1, patch.wantedCount);
                // The patch covers the recorded binding.
                GfxTextureBinding recorded;
                std::memcpy(&recorded, client.GetCurrentStream()->GetReadBuffer() + patch.offset, sizeof(recorded));
                EXPECT_EQ(3, recorded.bindIndex);
                EXPECT_EQ(2, recorded.samplerIndex);
                EXPECT_EQ(5u, recorded.texture.m_ID);
            }
            ThreadedDisplayList* list = nullptr;
            EXPECT_EQ(c.kept, client.EndRecording(&list, &sheet));
            EXPECT_EQ(c.kept, list != nullptr);
            if (list != nullptr)
            {
                // The list is called again with another texture in the same sheet. An unpatched
                // list still binds 5, the value it was recorded with; a patched one reads the
                // sheet again and binds 9.
                sheet.SetTextureByID(name, TextureID(9), 2, c.kind);
                list->Call(client, &sheet);
                list->Release();
            }
            Stop();
            m_Client->Destroy();
            m_Client = nullptr;
            if (!c.bound.empty())
            {
                // Compared after Stop, when the render thread no longer adds to the list.
                EXPECT_EQ(c.bound, m_Device.m_BoundTextures);
            }
        }
}

// The dynamic buffer and geometry jobs of the threaded client.

namespace
{
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    // The last term moves the pattern by one for every 256 bytes: with seed 3, byte 0 is 3 and
    // byte 256 is 4. Data that lands a multiple of 256 bytes away, as chunked copying could cause,
    // is noticed that way.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7 + (i >> 8));
    return bytes;
}

// Fills a granted chunk with the patterns of the given seed.
void Fill(const DynamicVBOChunkHandle& chunk, size_t vertexBytes, size_t indexBytes, uint8_t seed)
{
    // A chunk has no pointer for a part that was not asked for, so each part is filled on its own.
    // The indices use the next seed, which tells them from the vertices if the two are mixed up.
    if (chunk.vertices != nullptr)
        std::memcpy(chunk.vertices, Pattern(vertexBytes, seed).data(), vertexBytes);
    if (chunk.indices != nullptr)
        std::memcpy(chunk.indices, Pattern(indexBytes, uint8_t(seed + 1)).data(), indexBytes);
}
}

TEST_F(ThreadedClientTest, DynamicChunksReachTheRealBufferWhereTheDeviceIsAndOnlyWhenTheyHoldWhatTheyAskedFor)
{
    // The factory has to be in place before the device is first asked for its dynamic buffer,
    // which the test then casts to the test type.
    SetDynamicVBOFactory(CreateTestDynamicVBO);
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        TestDynamicVBO& real = *static_cast<TestDynamicVBO*>(m_Device.GetDynamicVBO());
        real.m_Released.clear();
        real.m_Draws.clear();
        real.m_DrawParams.clear();
        // A ring smaller than the big chunk: its bytes must stream through.
        GfxDeviceClient& client = MakeClient(mode, 1 << 16);
        DynamicVBO& vbo = *client.GetDynamicVBO();
        ASSERT_NE(static_cast<DynamicVBO*>(&real), &vbo);
        const DynamicVBODrawParams params{nullptr, 0x9};

        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(vbo.GetChunk(32, 10000, 0, 0, kPrimitiveTriangles, chunk));
        EXPECT_EQ(nullptr, chunk.indices);
        // 10000 vertices of 32 bytes are 320000 bytes, almost five times the ring of 65536, so the
        // render thread has to read while the main thread still writes.
        Fill(chunk, 320000, 0, 3);
        vbo.ReleaseChunk(10000, 0);
        vbo.DrawChunk(params);
        // Indices asked for and none written; no vertices: dropped, and so is the draw.
        ASSERT_TRUE(vbo.GetChunk(16, 4, 2, 6, kPrimitiveTriangles, chunk));
        vbo.ReleaseChunk(4, 0);
        vbo.DrawChunk(params);
        ASSERT_TRUE(vbo.GetChunk(16, 4, 2, 6, kPrimitiveTriangles, chunk));
        // The opposite case: indices are reported as written and vertices are not. This chunk is
        // dropped as well when it is recorded.
        vbo.ReleaseChunk(0, 6);
        // Both written: the chunk goes with its indices.
        ASSERT_TRUE(vbo.GetChunk(16, 4, 2, 6, kPrimitiveTriangleStrip, chunk));
        Fill(chunk, 48, 12, 9);
        // Three of the four vertices asked for are used, so 3 * 16 = 48 vertex bytes and 6 * 2 =
        // 12 index bytes arrive. The counts given at the release decide, not those of the request.
        vbo.ReleaseChunk(3, 6);
        vbo.ReleaseBuffers();
        vbo.EndFrame();
        client.FinishRendering();
        Stop();

        // Passed through, the real buffer sees every call; recorded, only the chunks with data.
        const bool direct = mode == kGfxThreadingModeNonThreaded;
        // Direct sees all four releases. Recorded, the two incomplete chunks are left out, and the
        // big one and the indexed one remain.
        ASSERT_EQ(direct ? 4u : 2u, real.m_Released.size());
        const TestDynamicVBO::Released& big = real.m_Released.front();
        EXPECT_EQ(10000u, big.desc.vertexCount);
        EXPECT_EQ(32u, big.desc.vertexStride);
        EXPECT_TRUE(big.vertices == Pattern(320000, 3));
        const TestDynamicVBO::Released& indexed = real.m_Released.back();
        EXPECT_EQ(3u, indexed.desc.vertexCount);
        EXPECT_EQ(6u, indexed.desc.indexCount);
        EXPECT_EQ(2u, indexed.desc.indexStride);
        EXPECT_EQ(int32_t(kPrimitiveTriangleStrip), indexed.desc.primitiveKind);
        EXPECT_TRUE(indexed.vertices == Pattern(48, 9));
        EXPECT_TRUE(indexed.indices == Pattern(12, 10));
        const std::vector<uint32_t> draws = direct ? std::vector<uint32_t>{10000, 4} : std::vector<uint32_t>{10000};
        EXPECT_EQ(draws, real.m_Draws) << "a draw after a dropped chunk is not sent: the render thread would draw its previous chunk again";
        EXPECT_EQ(0x9u, real.m_DrawParams.front().channelMask);
        EXPECT_EQ(1, real.m_BufferReleases);
        EXPECT_EQ(1, real.m_Frames);
        m_Client->Destroy();
        m_Client = nullptr;
        // The real buffer belongs to the fixture's device and lives through both modes, so its
        // counters start again for the next one.
        real.m_BufferReleases = 0;
        real.m_Frames = 0;
    }
    SetDynamicVBOFactory(nullptr);
}

TEST_F(ThreadedClientTest, AChunkTheRenderThreadCannotGetIsConsumedAndNotDrawn)
{
    SetDynamicVBOFactory(CreateTestDynamicVBO);
    TestDynamicVBO& real = *static_cast<TestDynamicVBO*>(m_Device.GetDynamicVBO());
    GfxDeviceClient& client = MakeClient(kGfxThreadingModeThreaded, 1 << 16);
    DynamicVBO& vbo = *client.GetDynamicVBO();
    const DynamicVBODrawParams params{nullptr, 1};
    DynamicVBOChunkHandle chunk;
    // The first pass makes the device invalid, the second makes it valid while the buffer refuses.
    for (bool valid : {false, true})
    {
        // Invalid device state, then a refusal of the real buffer: the bytes are still read.
        m_Device.m_Valid.store(valid);
        real.m_Refuse = valid;
        ASSERT_TRUE(vbo.GetChunk(32, 3000, 2, 10, kPrimitiveTriangles, chunk));
        // 3000 vertices of 32 bytes are 96000 bytes, more than the ring holds. If the render
        // thread skipped the chunk without reading its bytes, this thread could not finish writing
        // and later commands would be misread.
        vbo.ReleaseChunk(3000, 10);
        vbo.DrawChunk(params);
        client.FinishRendering();
    }
    real.m_Refuse = false;
    ASSERT_TRUE(vbo.GetChunk(32, 3, 0, 0, kPrimitiveTriangles, chunk));
    Fill(chunk, 96, 0, 1);
    vbo.ReleaseChunk(3, 0);
    vbo.DrawChunk(params);
    client.FinishRendering();
    // Two requests for three chunks: with an invalid device the buffer is not even asked, then it
    // refuses one and grants the last.
    EXPECT_EQ(2, real.m_ChunksRequested);
    ASSERT_EQ(1u, real.m_Released.size());
    EXPECT_TRUE(real.m_Released[0].vertices == Pattern(96, 1));
    // Only the chunk the real buffer granted is drawn: a draw of a refused one would draw the
    // buffer's previous chunk again.
    EXPECT_EQ(std::vector<uint32_t>{3}, real.m_Draws);
    SetDynamicVBOFactory(nullptr);
}

// Callers draw a chunk with a parameter record of their own stack: the render thread, held until
// the caller's record has changed, still draws each chunk with the parameters of its call.
TEST_F(ThreadedClientTest, AChunkIsDrawnWithTheParametersOfItsCallThoughTheCallersRecordChangedBefore)
{
    SetDynamicVBOFactory(CreateTestDynamicVBO);
    TestDynamicVBO& real = *static_cast<TestDynamicVBO*>(m_Device.GetDynamicVBO());
    GfxDeviceClient& client = MakeClient(kGfxThreadingModeThreaded);
    DynamicVBO& vbo = *client.GetDynamicVBO();
    // Stand-ins for declarations: the test buffer keeps the pointers and never follows them.
    VertexDeclaration* const declarations[2] = {reinterpret_cast<VertexDeclaration*>(uintptr_t(0x1000)),
                                                reinterpret_cast<VertexDeclaration*>(uintptr_t(0x2000))};
    const uint32_t masks[2] = {0x3, 0x19};
    s_HoldRenderThread.store(true);
    client.ExecuteOnRenderThread(&HoldRenderThread);
    DynamicVBODrawParams params;
    for (size_t i = 0; i < 2; ++i)
    {
        DynamicVBOChunkHandle chunk;
        // EXPECT rather than ASSERT: an early return would leave the render thread held, and
        // TearDown would then wait for it without end.
        EXPECT_TRUE(vbo.GetChunk(16, 3, 0, 0, kPrimitiveTriangles, chunk));
        Fill(chunk, 48, 0, uint8_t(i));
        vbo.ReleaseChunk(3, 0);
        params.declaration = declarations[i];
        params.channelMask = masks[i];
        vbo.DrawChunk(params);
    }
    // Overwrites the record while the render thread is still held, so neither draw has run yet. A
    // draw that kept the caller's address would find these defaults.
    params = DynamicVBODrawParams();
    s_HoldRenderThread.store(false);
    client.FinishRendering();
    ASSERT_EQ(2u, real.m_DrawParams.size());
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(declarations[i], real.m_DrawParams[i].declaration) << i;
        EXPECT_EQ(masks[i], real.m_DrawParams[i].channelMask) << i;
    }
    SetDynamicVBOFactory(nullptr);
}

namespace
{
// A geometry job that writes its vertex bytes only after a while, so that ending it must wait.
struct SlowGeometryJob
{
    // Nothing in this job fills the head: the vertex pointer is written through the job data when
    // the job is scheduled. The head comes first so that a plain pointer to the job is also a
    // pointer to its head.
    GeometryJobDataHead head;
    std::atomic<bool> done{false};
    static void Run(void* data)
    {
        SlowGeometryJob& job = *static_cast<SlowGeometryJob*>(data);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (job.head.vertices != nullptr)
            std::memset(job.head.vertices, 0x3C, job.head.vertexSize);
        // Set after the bytes are written, so a test that finds it true knows that the job had
        // finished filling the buffer.
        job.done.store(true);
    }
};
}

TEST_F(ThreadedClientTest, AJobIndexComesBackOnlyAfterTheRenderThreadEndedTheJobThatUsedIt)
{
    InitializeJobSystem();
    GeometryJobTasks& tasks = GetGeometryJobTasks();
    // The job counter and the fence are shared by the whole process. Both are cleared so that the
    // first index is 0 and there is no fence to wait for.
    tasks.TakeJobCount();
    tasks.SetFence(0);
    GfxBufferDesc desc;
    desc.size = 64;
    desc.usage = kGfxBufferTargetVertex;
    GfxBuffer* buffer = m_Device.CreateBuffer(desc);
    GfxDeviceClient& client = MakeClient(kGfxThreadingModeThreaded);
    // Allocating an index may have to wait for a fence, and that code is given no device, so the
    // client is made the current one.
    SetGfxDevice(&client);

    SlowGeometryJob job;
    GeometryJobInstruction instruction;
    instruction.jobIndex = tasks.AllocateJobIndex();
    EXPECT_EQ(0, instruction.jobIndex);
    instruction.jobData = &job;
    instruction.vertexBuffer = buffer;
    instruction.vertexSize = 16;
    client.ScheduleGeometryJobs(&SlowGeometryJob::Run, &instruction, 1);
    // Closes the frame: the count starts again and a fence is put behind the end of the job in the
    // render thread's stream.
    FinishGeometryJobFrame(client);
    EXPECT_NE(0u, tasks.GetFence());
    // The next frame's first index waits for the fence behind the job's end.
    EXPECT_EQ(0, tasks.AllocateJobIndex());
    // The wait used up the fence, so later indices of the same frame do not wait again.
    EXPECT_EQ(0u, tasks.GetFence());
    EXPECT_TRUE(job.done.load());
    EXPECT_EQ(0, tasks.GetRecord(0).active);
    // The render thread is idle behind the fence.
    const std::vector<std::string> calls = m_Device.m_Calls;
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "EndBufferWrite(buffer 64, 16)"));
    // The last of the 16 bytes the job wrote, taken from the real buffer: the job's memory was
    // copied back after the job had ended, not before.
    EXPECT_EQ(0x3C, static_cast<RecordingGfxBuffer*>(buffer)->m_Bytes[15]);

    tasks.TakeJobCount();
    // The global pointer is cleared before the client is destroyed, so nothing can reach the
    // client through it afterwards.
    SetGfxDevice(nullptr);
    Stop();
    m_Client->Destroy();
    m_Client = nullptr;
    StopJobSystemWorkers();
    ShutdownJobSystem();
}

TEST_F(ThreadedClientTest, AnInvalidDeviceRecoversWhileTheMainThreadOwnsItAndTheOpenFrameBeginsAgain)
{
    SetDynamicVBOFactory(CreateTestDynamicVBO);
    GfxDeviceClient& client = MakeClient(kGfxThreadingModeThreaded);
    client.BeginFrame();
    // The device is valid here, so the call answers true and makes no device call, as the list
    // below shows.
    EXPECT_TRUE(client.HandleInvalidState());
    client.FinishRendering();
    EXPECT_EQ((std::vector<std::string>{"BeginFrame()", "FinishRendering()"}), m_Device.m_Calls);

    // The order matters: after the recovery the frame is open again, and the second pass needs an
    // open frame to end. The count of frame steps also runs on, to 1 and then 2.
    for (bool recovers : {true, false})
    {
        SCOPED_TRACE(testing::Message() << "recovers " << recovers);
        m_Device.m_Calls.clear();
        m_Device.m_Valid.store(false);
        m_Device.m_Recovers = recovers;
        EXPECT_EQ(recovers, client.HandleInvalidState());
        client.FinishRendering();
        // The frame flush ran on the render thread first (the dynamic buffer's frame step).
        EXPECT_EQ(recovers ? 1 : 2, static_cast<TestDynamicVBO*>(m_Device.GetDynamicVBO())->m_Frames);
        // The open frame is ended before the recovery and begun again only if the recovery worked.
        // The client's own idea of being inside a frame has to agree with that.
        const std::vector<std::string> expected =
            recovers ? std::vector<std::string>{"EndFrame()", "HandleInvalidState()", "BeginFrame()", "FinishRendering()"}
                     : std::vector<std::string>{"EndFrame()", "HandleInvalidState()", "FinishRendering()"};
        EXPECT_EQ(expected, m_Device.m_Calls);
        EXPECT_EQ(recovers, client.IsInsideFrame());
        m_Device.m_Valid.store(true);
    }
    SetDynamicVBOFactory(nullptr);
}

TEST_F(ThreadedClientTest, ATransientDrawEndsItsGeometryJobBeforeItDrawsInEitherMode)
{
    InitializeJobSystem();
    GeometryJobTasks& tasks = GetGeometryJobTasks();
    GfxBufferDesc desc;
    desc.size = 96;
    desc.stride = 12;
    desc.usage = kGfxBufferTargetVertex;
    GfxBuffer* buffer = m_Device.CreateBuffer(desc);
    std::vector<std::string> direct;
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        tasks.TakeJobCount();
        tasks.SetFence(0);
        GfxDeviceClient& client = MakeClient(mode);
        // Drops the call that created the buffer, and in the first run nothing else, so that both
        // modes start from an empty list.
        m_Device.m_Calls.clear();
        SlowGeometryJob job;
        GeometryJobInstruction instruction;
        instruction.jobIndex = tasks.AllocateJobIndex();
        instruction.jobData = &job;
        instruction.vertexBuffer = buffer;
        instruction.vertexSize = 96;
        client.ScheduleGeometryJobs(&SlowGeometryJob::Run, &instruction, 1);
        GfxBufferRecord vertices;
        vertices.buffer = buffer;
        vertices.explicitPlacement = 1;
        // Vertices 0 to 2 and 3 to 7, eight in all. At 12 bytes each they fill the 96 bytes the
        // job writes, so a draw that did not wait would use unfinished data.
        DrawBuffersRange ranges[2];
        ranges[0].vertexCount = 3;
        ranges[1].firstVertex = 3;
        ranges[1].vertexCount = 5;
        // The index of the job serves as the fence. The draw ends the job and sets the variable to
        // the empty value, so that the same job is not ended twice.
        GeometryJobFence fence = instruction.jobIndex;
        client.DrawBuffersTransient(vertices, 12, GfxBufferRecord(), 0, fence, ranges, 2, nullptr);
        EXPECT_EQ(kNoGeometryJobFence, fence);
        client.FinishRendering();
        EXPECT_TRUE(job.done.load());
        EXPECT_EQ(0, tasks.GetRecord(instruction.jobIndex).active);
        EndModeRun(mode, direct);
    }
    // EndBufferWrite stands before the draw, which is the point of the test. The two ranges arrive
    // in one call, with first vertices 0 and 3.
    EXPECT_EQ((std::vector<std::string>{"BeginBufferWrite(buffer 96, 0, 96)",
                                        "EndBufferWrite(buffer 96, 96)",
                                        "DrawBuffersStereoAware(null, 0, buffer 96/12, 0:0:0 0:0:3)",
                                        "FinishRendering()"}),
              direct);
    tasks.TakeJobCount();
    StopJobSystemWorkers();
    ShutdownJobSystem();
}

TEST_F(ThreadedClientTest, ATransientReservationIsMadeInTheRecordingThreadsRingInEitherMode)
{
    std::vector<std::string> direct;
    for (int32_t mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        GfxDeviceClient& client = MakeClient(mode);
        m_Device.m_Calls.clear();
        // A first reservation of four vertices, made only to move the second one: that one starts
        // at vertex 4, which is the last number of the expected draw.
        client.AllocateTransientBufferSpace(kTransientRingVertex, 4, 12);
        const GfxBufferRecord vertices = client.AllocateTransientBufferSpace(kTransientRingVertex, 3, 12);
        EXPECT_TRUE(vertices.IsInTransientRing());
        // While recording, the ring's buffer does not exist for this thread, so the record carries
        // no pointer. It is still known as a ring record, and the render thread supplies the
        // buffer at the draw.
        EXPECT_EQ(mode == kGfxThreadingModeThreaded, vertices.buffer == nullptr);
        DrawBuffersRange range;
        range.vertexCount = 3;
        GeometryJobFence fence = kNoGeometryJobFence;
        client.DrawBuffersTransient(vertices, 12, GfxBufferRecord(), 0, fence, &range, 1, nullptr);
        client.FinishRendering();
        EndModeRun(mode, direct);
        // The next mode's render thread makes a ring of its own.
        ReleaseTransientResources(m_Device);
    }
    EXPECT_EQ((std::vector<std::string>{"CreateBuffer(1048576, 12, 257, 2)",
                                        "InitializeBuffer(buffer 1048576, false, 0)",
                                        "DrawBuffersStereoAware(null, 0, buffer 1048576/12, 0:0:4)",
                                        "FinishRendering()"}),
              direct);
}

// Uploads run on the thread that owns the real device: the render thread of a threaded client.
// Waiting for a request returns once the render thread has finished it.
TEST_F(ThreadedClientTest, AsyncUploadsRunOnTheRenderThread)
{
    GfxDeviceClient& client = MakeClient(kGfxThreadingModeThreaded);
    struct Seen
    {
        std::atomic<uint64_t> thread{0};
        std::atomic<int32_t> uploads{0};
    };
    // Static because the upload callback has no capture. It keeps its values between runs, so both
    // are set to 0 before the callback can run.
    static Seen seen;
    seen.thread = 0;
    seen.uploads = 0;
    AsyncUploadCallbacks callbacks;
    callbacks.upload = [](GfxDevice&, const AsyncUploadDataView&) {
        seen.thread = GetCurrentGfxThread();
        // Asked again once, so that the first slice cannot finish it.
        return seen.uploads.fetch_add(1) == 0 ? int32_t(kAsyncUploadAgainNextSlice) : int32_t(kAsyncUploadDone);
    };
    AsyncUploadBufferSettings settings;
    settings.sizeMB = 3;
    client.ExecuteAsyncUploads(0, &settings);
    EXPECT_EQ(3, GetAsyncUploadManager().GetBufferSizeMB()) << "handed over before the render thread runs the slice";
    const AsyncUploadHandle handle = GetAsyncUploadManager().QueueUploadRequest(nullptr, 0, 0, 0, callbacks);
    client.ExecuteAsyncUploads(100, nullptr);
    // Returns when the request is done, however many slices that takes, so the values the callback
    // stored can be read without a further wait.
    client.WaitForAsyncUpload(handle, nullptr);
    EXPECT_TRUE(GetAsyncUploadManager().IsRequestDone(handle));
    EXPECT_EQ(2, seen.uploads.load());
    EXPECT_NE(0u, seen.thread.load());
    EXPECT_NE(GetCurrentGfxThread(), seen.thread.load());
}
