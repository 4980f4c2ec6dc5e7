/*
 * Tests the client device that either passes graphics calls straight to a real device or encodes
 * them as commands into a stream for a render thread. Most threaded tests use an external worker,
 * so nothing reads the ring and a test can decode everything written and compare ids and values.
 * Where a call blocks for an answer, TestRenderThread reads the ring on its own thread, answers
 * through the client's worker and keeps each command it decoded. Both kinds share one recording
 * device, whose call log shows what was passed straight through. A test with a running reader has
 * to end it with a Quit command, by destroying the client or stopping its worker, before the
 * reader object leaves scope, because its destructor joins the thread.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Threads/Clocks.h"

namespace
{
// Only compared, never dereferenced: getting exactly this address back shows that the result of
// the real device's creation call reached the caller.
GpuProgram* const kCreatedProgram = reinterpret_cast<GpuProgram*>(uintptr_t(0x5000));

// The real device: the recording device, also logging which thread creates programs.
class ClientTestDevice : public RecordingGfxDevice
{
public:
    // Zero until a program has been created. Atomic because the creating thread can be the render
    // thread while the test thread reads the value.
    std::atomic<uint64_t> m_ProgramThread{0};
    // Makes 2D textures off its thread; texture 7 has an entry.
    bool CanCreateTextureAsync(TextureID texture, int32_t dimension, int32_t, int32_t, uint32_t, bool* outHasEntry, bool* outOther) override
    {
        *outHasEntry = texture.m_ID == 7;
        *outOther = true;
        // Both out values are filled whatever the answer, so a caller can check them separately:
        // texture 8 with dimension 2 gives true with no entry, and dimension 4 gives false.
        return dimension == 2;
    }
    GpuProgram* CreateGpuProgram(int32_t programType, const dynamic_array<uint8_t>& source, GpuProgramCreateOutput&) override
    {
        // Stored before the arguments are checked, so the thread is known even when creation
        // answers null.
        m_ProgramThread.store(GetCurrentGfxThread());
        // Type 7 and three source bytes are what the tests pass. A request that lost either on its
        // way through the queue would come back as null.
        return programType == 7 && source.size() == 3 ? kCreatedProgram : nullptr;
    }
};

// Keeps only the text of each captured entry, in the order of the log, so a test can compare the
// whole log with one vector.
std::vector<std::string> Messages(const ScopedLogCapture& log)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : log.GetEntries())
        messages.push_back(entry.message);
    return messages;
}

// Decodes every command of a growable or unread ring stream written so far.
std::vector<GfxDecodedCommand> Decode(const uint8_t* bytes, uint32_t size)
{
    // The view lies directly over the caller's bytes and has its own read offset, so decoding does
    // not move the real stream's reader. The cast only satisfies the constructor; the bytes are
    // just read here.
    ThreadedStreamBuffer view(const_cast<uint8_t*>(bytes), size, kMemGfxDevice);
    GfxCommandReader reader(view);
    std::vector<GfxDecodedCommand> commands;
    while (view.GetReadOffset() < size)
    {
        // The entry is added before it is read. If decoding fails, it stays as the last element,
        // so a comparison of ids or counts sees one entry too many instead of a shorter list.
        commands.emplace_back();
        if (!reader.Read(commands.back()))
            break;
    }
    return commands;
}

// Reduces commands to their ids in stream order, for tests that care which commands were written
// and not what they carry.
std::vector<uint32_t> Ids(const std::vector<GfxDecodedCommand>& commands)
{
    std::vector<uint32_t> ids;
    for (const GfxDecodedCommand& command : commands)
        ids.push_back(command.id);
    return ids;
}

// Stands in for the render thread: decodes the main ring, answers the client through the worker
// (one signal per waited command, presents, fences, program creation) and keeps what it read.
class TestRenderThread
{
public:
    // fullRingDelay: when not zero, the thread reads nothing until the main thread has filled the
    // ring to its last command or two, then lets the main thread wait that long for space. (A
    // plain delay from the start is not enough on a loaded machine: the main thread may not have
    // written anything by the time it ends.)
    TestRenderThread(GfxDeviceClient& client, GfxDevice& real, std::chrono::milliseconds fullRingDelay = std::chrono::milliseconds(0))
        : m_Client(client)
        , m_Real(real)
    {
        // The constructor blocks on this until the new thread has taken ownership of the device.
        // Without it a test could make its first calls while its own thread still counted as the
        // device thread.
        std::promise<void> owning;
        m_Thread = std::thread([this, &owning, fullRingDelay] {
            SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
            owning.set_value();
            if (fullRingDelay.count() > 0)
            {
                const ThreadedStreamBuffer& stream = *m_Client.GetMainStream();
                // Compares the published position, not the written one. For a 4096-byte ring the
                // loop ends once at least 4032 bytes are published, so a test that passes a delay
                // must write that much or this thread polls for ever.
                while (stream.GetWriterPosition() + 64 < stream.GetBufferSize())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(fullRingDelay);
            }
            Run();
        });
        owning.get_future().wait();
    }
    // The join returns only after Run has left its loop, normally on Quit. The client must
    // therefore have written Quit before this object is destroyed, or the test hangs here.
    ~TestRenderThread() { m_Thread.join(); }

    // Returns a copy taken under the lock, because the thread may still be appending. To see a
    // complete list, call it after a command the client waits for, such as FinishRendering.
    std::vector<GfxDecodedCommand> Commands()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Commands;
    }
    // Written through the address that a readback command carries. The test changes it between two
    // readbacks it waited for, so the thread is not using it at that moment.
    uint8_t m_ReadbackResult = 1;

private:
    // Runs on the render thread. For each command it first carries out the effect the client
    // depends on, then stores the command, and only then signals. Commands without a case are just
    // stored, and nothing is drawn on the real device.
    void Run()
    {
        GfxDeviceWorker& worker = *m_Client.GetWorker();
        GfxCommandReader reader(*m_Client.GetMainStream());
        GfxDecodedCommand command;
        // The number of the last fence reached. It is counted here and not taken from the command:
        // both sides start at 0 and advance with NextCPUFence, so they agree as long as no fence
        // command is skipped.
        uint32_t passed = 0;
        while (reader.Read(command))
        {
            // The command table says whether the client blocks after this command. A missing
            // signal would hang the client, and a surplus one could release a later wait too
            // early.
            bool wait = GetGfxCommandInfo(command.id)->after == kGfxAfterWait;
            switch (command.id)
            {
                case kGfxCmd_InsertCPUFence:
                    passed = NextCPUFence(passed);
                    worker.SetPassedFence(passed);
                    break;
                case kGfxCmd_PresentFrameIndex:
                    // A present asks for a signal only when its first value is not zero.
                    // Signalling the others as well would leave signals behind that later frame
                    // starts would take for their own.
                    if (command.values[0].value != 0)
                        worker.SignalPresent();
                    break;
                // Runs the queued creation requests on this thread, which is how the real device
                // comes to log a thread other than the caller's.
                case kGfxCmd_CreateGpuProgram: worker.GetProgramQueue().ProcessAll(m_Real); break;
                // The sixth value is the address of the caller's result byte. It has to be filled
                // before the signal below, since the caller reads it as soon as it wakes.
                case kGfxCmd_ReadbackImage: *reinterpret_cast<uint8_t*>(uintptr_t(command.values[5].value)) = m_ReadbackResult; break;
                // The main thread gives the device back, so this thread claims it again. The
                // acquire command has no case here and gets no more than the signal its table
                // entry asks for.
                case kGfxCmd_ReleaseThreadOwnership: SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread()); break;
                case kGfxCmd_UpdateAsyncReadbackData:
                {
                    // The values are the address of the shared record, the wait flag and the
                    // request id. Any request is completed at once, by storing a status and the id
                    // it belongs to.
                    ThreadedAsyncReadbackData* data = reinterpret_cast<ThreadedAsyncReadbackData*>(uintptr_t(command.values[0].value));
                    data->m_CompletedStatus.store(kAsyncReadbackArrived);
                    data->m_CompletedID.store(int32_t(command.values[2].value));
                    // Replaces the table's answer: this command is waited for only when the caller
                    // asked for it, so the flag in the command decides about the signal.
                    wait = command.values[1].value != 0;
                    break;
                }
                default: break;
            }
            {
                // Stored before the signal, so once a waited call has returned on the main thread,
                // Commands() already contains that command.
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Commands.push_back(command);
            }
            if (wait)
                worker.SignalCommandDone();
            // Checked after the signal, so a client that waits for Quit is answered before this
            // thread ends.
            if (command.id == kGfxCmd_Quit)
                return;
        }
    }

    GfxDeviceClient& m_Client;
    GfxDevice& m_Real;
    // Guards m_Commands, which this thread fills while the test thread may copy it.
    std::mutex m_Mutex;
    std::vector<GfxDecodedCommand> m_Commands;
    // Empty until the constructor body assigns it, by which time the mutex and the list the thread
    // uses already exist.
    std::thread m_Thread;
};

// Owns the real device, the optional external worker and the client, and puts the process-wide
// device settings back after each test.
class GfxDeviceClientTest : public testing::Test
{
protected:
    // Threading mode, device ownership and the real device pointer are global, so they are reset
    // for the next test. The pointer must not outlive m_Real, which is a member of this fixture.
    void TearDown() override
    {
        SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
        SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
        SetRealGfxDevice(nullptr);
    }
    // A client of the given mode over m_Real; with an external worker nothing waits for a reader.
    GfxDeviceClient* MakeClient(int32_t mode, bool externalWorker, uint32_t streamSize = 1 << 20)
    {
        // Set before the client is built, because the constructor takes no mode argument and goes
        // by this global setting.
        SetActiveGfxThreadingMode(mode);
        if (externalWorker)
            m_ExternalWorker = std::make_unique<GfxDeviceWorker>(nullptr);
        // With an external worker nothing drains the ring, so all that a test writes has to fit.
        // The default size is 1 MiB, enough for the largest test here with its 320000 bytes of
        // vertices.
        m_Client.reset(
            new GfxDeviceClient(kMemGfxDevice, externalWorker ? GfxDeviceClient::kFlagExternalWorker : 0, streamSize, m_ExternalWorker.get()));
        // As at start-up: the worker replays on the same real device.
        m_Client->GetWorker()->SetRealDevice(&m_Real);
        m_Client->AttachRealDevice(&m_Real);
        return m_Client.get();
    }
    // Decodes from the start of the ring up to the write offset, so commands not yet published are
    // included. It is meant for clients with an external worker, where no reader moves and the
    // start of the ring is still the first command.
    std::vector<GfxDecodedCommand> MainStreamCommands() const
    {
        ThreadedStreamBuffer& stream = *m_Client->GetMainStream();
        return Decode(stream.GetReadBuffer(), stream.GetWriteOffset());
    }
    ClientRenderSurface* Surface(bool color, uint16_t width, uint16_t height)
    {
        // The size is set on the client's record only. The real surface behind it keeps its own
        // size, which the zero-width test relies on. The caller gives the surface back with
        // DeallocRenderSurface.
        ClientRenderSurface* surface = static_cast<ClientRenderSurface*>(m_Client->AllocRenderSurface(color));
        surface->width = width;
        surface->height = height;
        return surface;
    }

    ClientTestDevice m_Real;
    std::unique_ptr<GfxDeviceWorker> m_ExternalWorker;
    struct Deleter
    {
        // MakeClient creates the client with plain new, so plain delete is its counterpart.
        void operator()(GfxDeviceClient* client) const { delete client; }
    };
    // Declared last and so destroyed first: a client that a test leaves alive goes away while the
    // worker and the real device it points to still exist.
    std::unique_ptr<GfxDeviceClient, Deleter> m_Client;
};
}

// Zero is kept for "no fence", which is what a client without a render thread hands out. The
// counter therefore wraps from 0xFFFFFFFF to 1, and no real fence ever gets the value 0.
TEST(GfxDeviceClientFence, ValuesSkipZero)
{
    struct Case
    {
        uint32_t previous, next;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{0xFFFFFFFEu, 0xFFFFFFFFu}, Case{0xFFFFFFFFu, 1}})
        EXPECT_EQ(NextCPUFence(c.previous), c.next) << c.previous;
}

// Without a render thread there is no ring, and each call must reach the real device at once, in
// the same order and with the same arguments.
TEST_F(GfxDeviceClientTest, ModeOnePassesEveryOperationThroughInOrder)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeNonThreaded, false);
    EXPECT_FALSE(client.IsThreaded());
    EXPECT_EQ(nullptr, client.GetMainStream());
    client.SetViewport(RectInt{1, 2, 3, 4});
    client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    client.SetWireframe(true);
    const uint8_t pixels[16] = {};
    client.UploadTexture2D(TextureID(12), 2, pixels, sizeof(pixels), 2, 2, 4, 1, 0);
    client.BeginFrame();
    client.EndFrame();
    client.DeleteTexture(TextureID(12));
    EXPECT_EQ((std::vector<std::string>{"SetViewport(1, 2, 3, 4)",
                                        "Clear(1, 0, 0, 0, 1, 1, 0)",
                                        "SetWireframe(true)",
                                        "UploadTexture2D(12, 16, 2, 2, 4, 1)",
                                        "BeginFrame()",
                                        "EndFrame()",
                                        "DeleteTexture(12)"}),
              m_Real.m_Calls);
    // Passing a call on does not replace the client's own bookkeeping: its getters must still
    // report the values just set.
    EXPECT_EQ((RectInt{1, 2, 3, 4}), client.GetViewport());
    EXPECT_TRUE(client.GetWireframe());
}

// With no render thread there is nothing to be behind. Even 12345, a number never handed out,
// counts as passed, and waiting on 7 logs nothing, unlike in threaded mode, where a fence from the
// future is reported.
TEST_F(GfxDeviceClientTest, ModeOneFencesAreZeroAndWaitForNothing)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeNonThreaded, false);
    EXPECT_EQ(0u, client.InsertCPUFence());
    EXPECT_TRUE(client.HasCPUFencePassed(12345));
    ScopedLogCapture log;
    client.WaitOnCPUFence(7);
    EXPECT_TRUE(log.GetEntries().empty());
}

// While recording, calls go into a growable stream and not to the device. Ending the recording
// closes the list with an end marker and plays it once, so the calls take effect in the current
// frame too.
TEST_F(GfxDeviceClientTest, ModeOneRecordsDisplayListsIntoTheGrowableStreamAndPlaysThemOnceAtTheEnd)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeNonThreaded, false);
    ASSERT_TRUE(client.BeginRecording());
    client.SetViewport(RectInt{0, 0, 8, 8});
    client.DisableScissor();
    // Recorded, not yet played.
    EXPECT_TRUE(m_Real.m_Calls.empty());
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ((std::vector<uint32_t>{kGfxCmd_SetViewport, kGfxCmd_DisableScissor, kGfxCmd_EndOfList}),
              Ids(Decode(list->GetBytes().data(), uint32_t(list->GetBytes().size()))));
    // Each call appears once. A client that forwarded calls while it recorded them would show them
    // twice.
    EXPECT_EQ((std::vector<std::string>{"SetViewport(0, 0, 8, 8)", "DisableScissor()"}), m_Real.m_Calls);
    // EndRecording hands the caller a reference, and the test gives it up here.
    list->Release();
    // Recording is over: calls reach the device again.
    client.DisableScissor();
    EXPECT_EQ((std::vector<std::string>{"SetViewport(0, 0, 8, 8)", "DisableScissor()", "DisableScissor()"}), m_Real.m_Calls);
}

TEST_F(GfxDeviceClientTest, DisplayListThatUploadsATextureIsRefused)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeNonThreaded, false);
    const uint8_t pixels[4] = {};
    client.BeginRecording();
    client.UploadTexture2D(TextureID(3), 2, pixels, sizeof(pixels), 1, 1, 4, 1, 0);
    // Starts as a non-null dummy so that the check below proves EndRecording writes null when it
    // refuses a list, and does not merely leave the pointer alone.
    ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(uintptr_t(1));
    EXPECT_FALSE(client.EndRecording(&list, nullptr));
    EXPECT_EQ(nullptr, list);
    // The refused list was still played once: the upload is not lost.
    EXPECT_EQ(std::vector<std::string>{"UploadTexture2D(3, 4, 1, 1, 4, 1)"}, m_Real.m_Calls);
}

// State changes are written to the ring but stay invisible to the reader until a submitting
// command publishes them, which spares one publication per setter.
TEST_F(GfxDeviceClientTest, SettersPublishNothingUntilASubmittingCommand)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    ThreadedStreamBuffer& stream = *client.GetMainStream();
    client.SetViewport(RectInt{0, 0, 4, 4});
    client.SetInvertCulling(true);
    client.SetSRGBWrite(true);
    // The write offset counts bytes written, and the writer position is how far the reader may go.
    // After three setters the first has moved and the second is still 0; the flush makes them
    // equal.
    EXPECT_NE(0u, stream.GetWriteOffset());
    EXPECT_EQ(0u, stream.GetWriterPosition());
    client.FlushCommands();
    EXPECT_EQ(stream.GetWriteOffset(), stream.GetWriterPosition());
    EXPECT_TRUE(m_Real.m_Calls.empty());
    // The client answers this from its own state, since the real device has not seen a call yet.
    EXPECT_TRUE(client.GetSRGBWrite());
    EXPECT_EQ((std::vector<uint32_t>{kGfxCmd_SetViewport, kGfxCmd_SetInvertCulling, kGfxCmd_SetSRGBWrite, kGfxCmd_FlushCommands}),
              Ids(MainStreamCommands()));
}

// Blend states are looked up by content: an equal description gives back the record made before,
// so repeated creation costs no command.
TEST_F(GfxDeviceClientTest, EqualBlendDescriptionsShareOneRecordAndOneCreateCommand)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    BlendStateDesc desc;
    DeviceBlendState* first = client.CreateBlendState(desc);
    DeviceBlendState* second = client.CreateBlendState(desc);
    // One changed field makes a different description, so the third call must get a record of its
    // own.
    desc.alphaToCoverage = 1;
    DeviceBlendState* third = client.CreateBlendState(desc);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
    const std::vector<GfxDecodedCommand> commands = MainStreamCommands();
    // Three calls, two commands: the second call found the first one's record. Each command
    // carries the address of its record, which is also the handle the caller holds.
    ASSERT_EQ((std::vector<uint32_t>{kGfxCmd_CreateBlendState, kGfxCmd_CreateBlendState}), Ids(commands));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first), commands[0].values[0].value);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(third), commands[1].values[0].value);
    EXPECT_EQ(client.GetMainStream()->GetWriteOffset(), client.GetMainStream()->GetWriterPosition()) << "create commands submit";
}

// A write goes into staging memory first, and a command is recorded when the write ends, with only
// the bytes the caller says it wrote. Creating the buffer writes nothing to the ring.
TEST_F(GfxDeviceClientTest, BufferWritesAreStagedAndRecordedOnlyWhenBytesWereWritten)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* buffer = client.CreateBuffer(desc);
    ASSERT_NE(nullptr, buffer);
    // A size of 0 asks for the whole buffer, here all 64 bytes. Ending the write with 0 bytes
    // drops it, so the stream stays empty.
    uint8_t* whole = static_cast<uint8_t*>(client.BeginBufferWrite(buffer, 0, 0));
    ASSERT_NE(nullptr, whole);
    std::memset(whole, 0xAB, 64); // the whole buffer is staged
    client.EndBufferWrite(buffer, 0);
    EXPECT_TRUE(MainStreamCommands().empty());
    uint8_t* part = static_cast<uint8_t*>(client.BeginBufferWrite(buffer, 16, 8));
    for (int i = 0; i < 8; ++i)
        part[i] = uint8_t(i + 1);
    // Eight bytes were reserved at offset 16 but only six are declared written. The command
    // therefore carries offset 16, size 6 and the bytes 1 to 6, and the 7 and 8 are left out.
    client.EndBufferWrite(buffer, 6);
    const std::vector<GfxDecodedCommand> commands = MainStreamCommands();
    ASSERT_EQ(std::vector<uint32_t>{kGfxCmd_EndBufferWrite}, Ids(commands));
    EXPECT_EQ(16u, commands[0].values[1].value);
    EXPECT_EQ(6u, commands[0].values[2].value);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6}), commands[0].values[3].bytes);
    EXPECT_EQ(kGfxDataInline, commands[0].values[3].form);
    client.DeleteBuffer(buffer);
    // The delete on the client is at most recorded, and no reader replays it here, so the test
    // frees the buffer on the real device itself.
    m_Real.DeleteBuffer(buffer);
}

// Each row makes one call that must write exactly one command with the given id. A missing, extra
// or swapped command shifts the list and fails the comparison.
TEST_F(GfxDeviceClientTest, ThreadedOperationsRecordTheirCommandAndLeaveTheDeviceAlone)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    struct Case
    {
        uint32_t id;
        // A plain function pointer, so the lambdas in the table cannot capture anything; the data
        // they need has to be static.
        void (*call)(GfxDeviceClient&);
    };
    static uint8_t bytes[16];
    // Null handles and zero counts are enough because these commands are only recorded and
    // decoded, never carried out.
    const Case cases[] = {
        {kGfxCmd_InvalidateState, [](GfxDeviceClient& c) { c.InvalidateState(); }},
        {kGfxCmd_SetDeviceIntSetting, [](GfxDeviceClient& c) { c.SetDeviceIntSetting(3); }},
        {kGfxCmd_BlendBarrier, [](GfxDeviceClient& c) { c.BlendBarrier(); }},
        {kGfxCmd_SetForceCullMode, [](GfxDeviceClient& c) { c.SetForceCullMode(1); }},
        {kGfxCmd_SetWorldMatrix, [](GfxDeviceClient& c) { c.SetWorldMatrix(MakeIdentityMatrix4x4()); }},
        {kGfxCmd_UpdateViewProjectionMatrix, [](GfxDeviceClient& c) { c.UpdateViewProjectionMatrix(); }},
        {kGfxCmd_UpdateStereoViewProjection, [](GfxDeviceClient& c) { c.UpdateStereoViewProjection(1); }},
        {kGfxCmd_SetStereoEyeViewport,
         [](GfxDeviceClient& c) {
             c.SetStereoEyeViewport(1, RectInt{4, 0, 4, 8});
         }},
        {kGfxCmd_PushStereoMatrices, [](GfxDeviceClient& c) { c.PushStereoMatrices(); }},
        {kGfxCmd_PopStereoMatrices, [](GfxDeviceClient& c) { c.PopStereoMatrices(); }},
        {kGfxCmd_SetOddNegativeScale, [](GfxDeviceClient& c) { c.SetOddNegativeScale(true); }},
        {kGfxCmd_SetScissorRect,
         [](GfxDeviceClient& c) {
             c.SetScissorRect(RectInt{1, 1, 2, 2});
         }},
        {kGfxCmd_SetTextures, [](GfxDeviceClient& c) { c.SetTextures(0, 0, nullptr); }},
        {kGfxCmd_SetSamplers, [](GfxDeviceClient& c) { c.SetSamplers(0, 0, nullptr); }},
        {kGfxCmd_UpdateConstantBuffer, [](GfxDeviceClient& c) { c.UpdateConstantBuffer(5, bytes, sizeof(bytes)); }},
        {kGfxCmd_SetConstantBuffers,
         [](GfxDeviceClient& c) {
             static const uint64_t keys[2] = {1, 2};
             c.SetConstantBuffers(keys, keys + 1, 1, 32);
         }},
        {kGfxCmd_UploadTextureCube, [](GfxDeviceClient& c) { c.UploadTextureCube(TextureID(2), bytes, sizeof(bytes), 1, 4, 1, 0); }},
        {kGfxCmd_UploadTexture3D, [](GfxDeviceClient& c) { c.UploadTexture3D(TextureID(2), bytes, sizeof(bytes), 1, 1, 1, 4, 1, 0); }},
        {kGfxCmd_UploadTexture2DArray, [](GfxDeviceClient& c) { c.UploadTexture2DArray(TextureID(2), bytes, 8, 1, 1, 2, 4, 1, 0); }},
        {kGfxCmd_UploadTextureCubeArray, [](GfxDeviceClient& c) { c.UploadTextureCubeArray(TextureID(2), bytes, 1, 1, 2, 4, 1, 0); }},
        {kGfxCmd_CopyTexture, [](GfxDeviceClient& c) { c.CopyTexture(TextureID(2), TextureID(3)); }},
        {kGfxCmd_CopyTextureElement, [](GfxDeviceClient& c) { c.CopyTextureElement(TextureID(2), 0, 0, TextureID(3), 0, 0); }},
        {kGfxCmd_RegisterNativeTexture, [](GfxDeviceClient& c) { c.RegisterNativeTexture(TextureID(2), bytes, 2); }},
        {kGfxCmd_UnregisterNativeTexture, [](GfxDeviceClient& c) { c.UnregisterNativeTexture(TextureID(2)); }},
        {kGfxCmd_SetTextureName, [](GfxDeviceClient& c) { c.SetTextureName(TextureID(2), "sky"); }},
        {kGfxCmd_DrawProcedural, [](GfxDeviceClient& c) { c.DrawProcedural(0, 3, 1); }},
        {kGfxCmd_ExecuteAsyncUploads, [](GfxDeviceClient& c) { c.ExecuteAsyncUploads(3, nullptr); }},
        {kGfxCmd_DrawProceduralIndirect, [](GfxDeviceClient& c) { c.DrawProceduralIndirect(0, nullptr, 0); }},
        {kGfxCmd_SetStereoTarget, [](GfxDeviceClient& c) { c.SetStereoTarget(1); }},
        {kGfxCmd_BindDefaultFrameBuffer, [](GfxDeviceClient& c) { c.BindDefaultFrameBuffer(); }},
        {kGfxCmd_SetSinglePassStereo, [](GfxDeviceClient& c) { c.SetSinglePassStereo(2); }},
        {kGfxCmd_SetComputeBufferData, [](GfxDeviceClient& c) { c.SetComputeBufferData(nullptr, bytes, sizeof(bytes), 0); }},
        {kGfxCmd_CopyBuffer, [](GfxDeviceClient& c) { c.CopyBuffer(nullptr, nullptr); }},
        {kGfxCmd_UpdateSkinPoseBuffer, [](GfxDeviceClient& c) { c.UpdateSkinPoseBuffer(nullptr, nullptr); }},
        {kGfxCmd_ReleaseSharedMeshData, [](GfxDeviceClient& c) { c.ReleaseSharedMeshData(nullptr); }},
        {kGfxCmd_ReleaseSharedTextureData, [](GfxDeviceClient& c) { c.ReleaseSharedTextureData(nullptr); }},
        {kGfxCmd_ImmediateBegin, [](GfxDeviceClient& c) { c.ImmediateBegin(0, 0); }},
        {kGfxCmd_ImmediateVertex, [](GfxDeviceClient& c) { c.ImmediateVertex(1, 2, 3); }},
        {kGfxCmd_ImmediateEnd, [](GfxDeviceClient& c) { c.ImmediateEnd(); }},
        {kGfxCmd_SetGlobalDepthBias, [](GfxDeviceClient& c) { c.SetGlobalDepthBias(1.0f, 2.0f); }},
        {kGfxCmd_SetRandomWriteTargetTexture, [](GfxDeviceClient& c) { c.SetRandomWriteTargetTexture(0, TextureID(2)); }},
        {kGfxCmd_ClearRandomWriteTargets, [](GfxDeviceClient& c) { c.ClearRandomWriteTargets(); }},
        {kGfxCmd_DispatchComputeProgram, [](GfxDeviceClient& c) { c.DispatchComputeProgram(nullptr, 1, 1, 1); }},
        {kGfxCmd_RestartFrameTiming, [](GfxDeviceClient& c) { c.RestartFrameTiming(); }},
    };
    std::vector<uint32_t> expected;
    for (const Case& c : cases)
    {
        c.call(client);
        expected.push_back(c.id);
    }
    EXPECT_EQ(expected, Ids(MainStreamCommands()));
    EXPECT_TRUE(m_Real.m_Calls.empty());
}

// The caller needs the answer immediately, so the question goes straight to the real device and
// not through the ring. Textures 7 and 8 differ in the entry flag, and dimension 4 gives the
// refusal.
TEST_F(GfxDeviceClientTest, WhetherATextureIsMadeOffTheDeviceThreadIsTheRealDevicesAnswerAtOnce)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    for (uint32_t id : {7u, 8u})
    {
        bool hasEntry = false, other = false;
        EXPECT_TRUE(client.CanCreateTextureAsync(TextureID(id), 2, 4, 4, 8, &hasEntry, &other)) << id;
        EXPECT_EQ(id == 7, hasEntry) << id;
        EXPECT_TRUE(other);
    }
    bool hasEntry = false, other = false;
    EXPECT_FALSE(client.CanCreateTextureAsync(TextureID(8), 4, 4, 4, 8, &hasEntry, &other));
    EXPECT_TRUE(MainStreamCommands().empty()) << "nothing is recorded";
}

// Name and code are copied into the command. The length of the name counts its terminator, so
// "CSMain" is sent as 7 bytes, and a null name as length 0.
TEST_F(GfxDeviceClientTest, ComputeProgramHandleCarriesItsNameAndCode)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    const uint8_t code[5] = {1, 2, 3, 4, 5};
    GfxComputeProgram* program = client.CreateComputeProgram(code, sizeof(code), "CSMain");
    ASSERT_NE(nullptr, program);
    GfxComputeProgram* unnamed = client.CreateComputeProgram(code, 2, nullptr);
    // Destroying clears the pointer it is given, so the test passes a copy and keeps the original
    // for freeing the handle at the end.
    GfxComputeProgram* slot = program;
    client.DestroyComputeProgram(slot);
    EXPECT_EQ(nullptr, slot);
    client.DestroyComputeProgram(slot); // an empty slot records nothing
    const std::vector<GfxDecodedCommand> commands = MainStreamCommands();
    ASSERT_EQ((std::vector<uint32_t>{kGfxCmd_CreateComputeProgram, kGfxCmd_CreateComputeProgram, kGfxCmd_DestroyComputeProgram}), Ids(commands));
    EXPECT_EQ(7u, commands[0].values[1].value);
    // Built with an explicit length of 7 so that the terminating zero is part of the comparison.
    EXPECT_EQ(std::string("CSMain", 7), std::string(commands[0].values[3].bytes.begin(), commands[0].values[3].bytes.end()));
    EXPECT_EQ(std::vector<uint8_t>(code, code + 5), commands[0].values[4].bytes);
    EXPECT_EQ(0u, commands[1].values[1].value) << "no name: length 0";
    // Without a worker the handles are the test's to free.
    VZ_DELETE(reinterpret_cast<ClientComputeProgram*>(program), kMemGfxThread);
    VZ_DELETE(reinterpret_cast<ClientComputeProgram*>(unnamed), kMemGfxThread);
}

// The command holds just the sheet's address. The client adds a reference when it records, so the
// sheet stays alive until the reader has used it, even if the main thread lets go of its own
// reference first.
TEST_F(GfxDeviceClientTest, SharedPropertiesTravelWithAReference)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    ShaderPropertySheet empty(kMemGfxDevice);
    client.SetShaderPropertiesShared(&empty);
    EXPECT_EQ(0u, client.GetMainStream()->GetWriteOffset()) << "an empty sheet is skipped";
    ShaderPropertySheet sheet(kMemGfxDevice);
    sheet.SetFloat(7, 0, 1.5f);
    const int32_t before = sheet.GetRefCount();
    client.SetShaderPropertiesShared(&sheet);
    EXPECT_EQ(before + 1, sheet.GetRefCount());
    const std::vector<GfxDecodedCommand> commands = MainStreamCommands();
    ASSERT_EQ(std::vector<uint32_t>{kGfxCmd_SetShaderPropertiesShared}, Ids(commands));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&sheet), commands[0].values[0].value);
    sheet.Release(); // what the render thread does after use
}

// The value is kept by the client alone: the write offset stays 0, so not even an unpublished
// command is written.
TEST_F(GfxDeviceClientTest, ContextValueStaysOnTheClient)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    client.SetGlobalStencilRefBits(0x30);
    EXPECT_EQ(0x30, client.GetGlobalStencilRefBits());
    EXPECT_EQ(0u, client.GetMainStream()->GetWriteOffset());
}

TEST_F(GfxDeviceClientTest, RenderThreadCallbackRunsFirstOnTheMainThread)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    // Static because the callback is a lambda without captures. It is cleared first, since a
    // static keeps its content when the test is run again in the same process.
    static std::vector<int32_t> s_Phases;
    s_Phases.clear();
    client.ExecuteOnRenderThread([](GfxDevice*, int32_t phase) { s_Phases.push_back(phase); });
    // The callback has already run on the calling thread with phase 0 by the time the call
    // returns. The recorded command carries the 1 for the later phase, which no reader runs here.
    EXPECT_EQ(std::vector<int32_t>{0}, s_Phases);
    const std::vector<GfxDecodedCommand> commands = MainStreamCommands();
    ASSERT_EQ(std::vector<uint32_t>{kGfxCmd_ExecuteOnRenderThread}, Ids(commands));
    EXPECT_EQ(1u, commands[0].values[0].value);
    SetActiveGfxThreadingMode(kGfxThreadingModeNonThreaded);
    // A client without a render thread calls back once, with phase 1 only: the list grows from {0}
    // to {0, 1}. It has no ring, so a stream size of 0 is enough.
    GfxDeviceClient direct(kMemGfxDevice, 0, 0);
    direct.AttachRealDevice(&m_Real);
    direct.ExecuteOnRenderThread([](GfxDevice*, int32_t phase) { s_Phases.push_back(phase); });
    EXPECT_EQ((std::vector<int32_t>{0, 1}), s_Phases);
}

TEST_F(GfxDeviceClientTest, DrawRecordsItsStreamsStridesAndRanges)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    // Made-up addresses: the draw only records the pointers and does not follow them.
    GfxBuffer* streams[2] = {reinterpret_cast<GfxBuffer*>(uintptr_t(0x100)), reinterpret_cast<GfxBuffer*>(uintptr_t(0x200))};
    const uint32_t strides[2] = {12, 8};
    DrawBuffersRange ranges[1];
    ranges[0].indexCount = 36;
    client.DrawBuffersStereoAware(nullptr, 2, streams, strides, 2, ranges, 1, nullptr);
    client.DrawBuffersStereoAware(nullptr, 2, streams, nullptr, 1, ranges, 1, nullptr);
    const std::vector<GfxDecodedCommand> commands = MainStreamCommands();
    ASSERT_EQ(2u, commands.size());
    EXPECT_EQ(2u, commands[0].values[3].value);
    // Two stream pointers of 8 bytes each make 16. The strides 12 and 8 follow as little-endian
    // 32-bit numbers, and the single range takes 32 bytes.
    EXPECT_EQ(16u, commands[0].values[6].bytes.size());
    EXPECT_EQ((std::vector<uint8_t>{12, 0, 0, 0, 8, 0, 0, 0}), commands[0].values[7].bytes);
    EXPECT_EQ(32u, commands[0].values[8].bytes.size());
    EXPECT_FALSE(commands[1].values[7].present) << "no strides without the flag";
    // Byte 8 is the lowest byte of indexCount inside the range, so it holds the 36 set above.
    EXPECT_EQ(36u, commands[1].values[8].bytes[8]);
}

// Several ranges of one buffer are packed into one command: first the offset and size pairs, then
// the data without gaps. Ranges of 3 and 2 bytes give 16 header bytes and 5 data bytes, and the
// unchanged bytes between offsets 7 and 20 are not sent.
TEST_F(GfxDeviceClientTest, BufferRangesTravelInlineWithTheirHeaders)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    const uint8_t first[3] = {1, 2, 3};
    const uint8_t second[2] = {9, 8};
    GfxBufferRange ranges[2];
    ranges[0] = GfxBufferRange{4, 3, first};
    ranges[1] = GfxBufferRange{20, 2, second};
    client.UpdateBufferRanges(nullptr, ranges, 2, 4, 22);
    const std::vector<GfxDecodedCommand> commands = MainStreamCommands();
    ASSERT_EQ(std::vector<uint32_t>{kGfxCmd_UpdateBufferRanges}, Ids(commands));
    const std::vector<GfxDecodedValue>& values = commands[0].values;
    EXPECT_FALSE(values[5].present) << "not by pointer";
    EXPECT_EQ(5u, values[6].value);
    EXPECT_EQ((std::vector<uint8_t>{4, 0, 0, 0, 3, 0, 0, 0, 20, 0, 0, 0, 2, 0, 0, 0}), values[7].bytes);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 9, 8}), values[8].bytes);
}

// A readback has two sets of fields: the worker stores a completed status and id, and the caller
// sees m_Status. When the completed id matches the request, an update just takes the status over
// and needs no command.
TEST_F(GfxDeviceClientTest, FinishedReadbackRecordsNothingOnUpdate)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    ThreadedAsyncReadbackData* data = static_cast<ThreadedAsyncReadbackData*>(client.CreateAsyncReadbackData());
    GfxAsyncReadbackRequest request;
    client.RequestAsyncReadback(data, request);
    EXPECT_EQ(kAsyncReadbackInFlight, data->m_Status.load());
    const size_t before = MainStreamCommands().size();
    // What the worker stores when the request completes.
    data->m_CompletedStatus.store(kAsyncReadbackArrived);
    // The id ties the completion to this request, so that the result of an earlier request on the
    // same record is not mistaken for it.
    data->m_CompletedID.store(data->m_RequestID);
    client.UpdateAsyncReadbackData(data, false);
    EXPECT_EQ(kAsyncReadbackArrived, data->m_Status.load());
    EXPECT_EQ(before, MainStreamCommands().size());
    VZ_DELETE(data, kMemGfxThread);
}

// Fences 1 and 2 were handed out, so 3 cannot be reached yet. Waiting for it would never end, so
// the client logs an error and returns.
TEST_F(GfxDeviceClientTest, FenceAheadOfTheLastHandedOutIsReportedAndWaitsForNothing)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    EXPECT_EQ(1u, client.InsertCPUFence());
    EXPECT_EQ(2u, client.InsertCPUFence());
    EXPECT_FALSE(client.HasCPUFencePassed(1));
    ScopedLogCapture log;
    client.WaitOnCPUFence(3);
    EXPECT_EQ(std::vector<std::string>{"CPU fence is invalid or very old!"}, Messages(log));
    // Stands for the reader reaching fence 1, which must not make fence 2 count as passed.
    client.GetWorker()->SetPassedFence(1);
    EXPECT_TRUE(client.HasCPUFencePassed(1));
    EXPECT_FALSE(client.HasCPUFencePassed(2));
    client.WaitOnCPUFence(1); // passed already: returns at once
}

// Goes round a hundred times so that the wait meets the render thread at different moments:
// sometimes it has passed the fence already, sometimes the client has to sleep.
TEST_F(GfxDeviceClientTest, FenceWaitReturnsOnceTheRenderThreadPassedIt)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, false);
    TestRenderThread render(client, m_Real);
    uint32_t fence = 0;
    for (int i = 0; i < 100; ++i)
    {
        fence = client.InsertCPUFence();
        client.WaitOnCPUFence(fence);
        EXPECT_TRUE(client.HasCPUFencePassed(fence));
    }
    EXPECT_EQ(100u, fence);
    // Destroying the client writes Quit, which ends the render thread. It must happen before the
    // end of the scope, where the destructor of render joins that thread.
    m_Client.reset();
}

// Time the main thread spends blocked on a full ring is not its own work, so the frame statistics
// leave it out. The small ring and the reader that starts late force such a wait.
TEST_F(GfxDeviceClientTest, WaitsForRingSpaceAreTakenOutOfTheFrameTime)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, false, 4096);
    TestRenderThread render(client, m_Real, std::chrono::milliseconds(20));
    // Taken before the frame statistics start, and read again after they end, so the wall time
    // encloses the measured frame and the comparison below holds however slow the machine is.
    const double wallStart = GetTimeSinceStartup();
    client.BeginFrameStats();
    for (int i = 0; i < 200; ++i) // 200 x 32 bytes: more than the ring holds
        client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    client.EndFrameStats();
    const double wall = GetTimeSinceStartup() - wallStart;
    // Ticks times the timebase ratio gives nanoseconds, and the division turns them into seconds,
    // the unit of the wall time.
    const double waited = double(GetGfxClientWaitTicks()) * GetTimebaseRatio() / 1e9;
    // The reader holds back for 20 ms, but only 5 ms are demanded, because the main thread may
    // begin to wait some time after the reader's sleep has started.
    EXPECT_GT(waited, 0.005);
    // The added microsecond absorbs rounding between the two ways of measuring time.
    EXPECT_LE(client.GetFrameStats().accumulatedTime, wall - waited + 1e-6);
    m_Client.reset();
}

// Setters do not publish what they write. When the ring runs full, the client has to publish the
// pending commands itself before it waits; otherwise the reader would see nothing to consume and
// both threads would wait for each other.
TEST_F(GfxDeviceClientTest, SettersAloneNeverStallTheRingForEver)
{
    // 300 state changes of 68 bytes fill a 4 KiB ring five times over with no submitting command.
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, false, 4096);
    TestRenderThread render(client, m_Real);
    for (int i = 0; i < 300; ++i)
        client.SetWorldMatrix(MakeIdentityMatrix4x4());
    // Publishes the rest and waits for the reader, so the list read next is complete: 300 matrices
    // and this command make 301.
    client.FinishRendering();
    const std::vector<uint32_t> ids = Ids(render.Commands());
    EXPECT_EQ(301u, ids.size());
    EXPECT_EQ(300, std::count(ids.begin(), ids.end(), kGfxCmd_SetWorldMatrix));
    m_Client.reset();
}

// The client's statistics are replaced by those the worker holds. The test stores them beforehand,
// so the 7 draw calls can only have come from there.
TEST_F(GfxDeviceClientTest, SynchronizedStatsComeFromTheWorker)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    GfxDeviceStats stats;
    stats.counters.drawCalls = 7;
    client.GetWorker()->SetStats(stats);
    client.SynchronizeStats();
    EXPECT_EQ(7u, client.GetFrameStats().counters.drawCalls);
    EXPECT_EQ(std::vector<uint32_t>{kGfxCmd_SynchronizeStats}, Ids(MainStreamCommands()));
}

// An unmatched end must leave the stream untouched, and must not upset the pair that follows it.
TEST_F(GfxDeviceClientTest, EndFrameOutsideAFrameDoesNothing)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    client.EndFrame();
    EXPECT_EQ(0u, client.GetMainStream()->GetWriteOffset());
    client.BeginFrame();
    client.EndFrame();
    EXPECT_EQ((std::vector<uint32_t>{kGfxCmd_BeginFrame, kGfxCmd_EndFrame}), Ids(MainStreamCommands()));
    EXPECT_FALSE(client.IsInsideFrame());
}

// At most one present signal may be outstanding. The first present asks for it, the second comes
// before anyone has waited and asks for none, and after BeginFrame has used up the signal the
// third asks again: 1, 0, 1. The frame counter still advances on each present.
TEST_F(GfxDeviceClientTest, SecondPresentBeforeTheWaitDoesNotSignal)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, false);
    TestRenderThread render(client, m_Real);
    client.BeginFrame();
    client.PresentFrame();
    client.PresentFrame();
    client.BeginFrame(); // waits for the one signal of the first present
    client.PresentFrame();
    client.FinishRendering();
    std::vector<uint32_t> signals;
    std::vector<uint32_t> counters;
    for (const GfxDecodedCommand& command : render.Commands())
        if (command.id == kGfxCmd_PresentFrameIndex)
        {
            signals.push_back(uint32_t(command.values[0].value));
            EXPECT_EQ(0xFFFFFFFFu, uint32_t(command.values[1].value)) << "PresentFrame passes -1";
            counters.push_back(uint32_t(command.values[2].value));
        }
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 1}), signals);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), counters);
    m_Client.reset(); // Quit ends the render thread
}

TEST_F(GfxDeviceClientTest, WaitingForTheWrittenPresentsFinishesThoseNoSignalCovers)
{
    // Only the first present after a wait signals; a wait for all of them must also cover the rest.
    const struct
    {
        // With one present, its signal is enough to wait on. From the second on, presents carry no
        // signal, so the client has to write a finish command to be sure the reader got past them.
        // With none there is nothing to wait for.
        int32_t presents;
        bool finishes;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const auto& c : cases)
    {
        std::vector<uint32_t> expected{kGfxCmd_BeginFrame};
        expected.insert(expected.end(), size_t(c.presents), kGfxCmd_PresentFrameIndex);
        if (c.finishes)
            expected.push_back(kGfxCmd_FinishRendering);
        // The second BeginFrame follows directly. If the wait above had left a signal or a pending
        // present behind, this call would block or write something extra.
        expected.push_back(kGfxCmd_BeginFrame);
        GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, false);
        TestRenderThread render(client, m_Real);
        client.BeginFrame();
        for (int32_t i = 0; i < c.presents; ++i)
            client.PresentFrame();
        client.WaitForWrittenPresents();
        // Nothing is pending any more: this wait point returns at once.
        client.BeginFrame();
        client.FinishRendering();
        std::vector<uint32_t> ids = Ids(render.Commands());
        // FinishRendering was called only to make the list complete, so its command is removed
        // before the comparison.
        ids.pop_back(); // the finish just written
        EXPECT_EQ(expected, ids) << c.presents << " presents";
        m_Client.reset(); // Quit ends the render thread
    }
}

// Ownership is counted: only the first acquire and the last release write a command, and the inner
// pair changes nothing but the depth. In between, the client records nothing and calls go to the
// real device.
TEST_F(GfxDeviceClientTest, NestedOwnershipWritesOneCommandEachAtTheOutermostLevel)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, false);
    TestRenderThread render(client, m_Real);
    client.AcquireThreadOwnership();
    client.AcquireThreadOwnership();
    EXPECT_FALSE(client.IsRecording());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    client.SetViewport(RectInt{0, 0, 2, 2}); // passes through while the main thread owns the device
    client.ReleaseThreadOwnership();
    EXPECT_FALSE(client.IsRecording());
    client.ReleaseThreadOwnership();
    EXPECT_TRUE(client.IsRecording());
    // The render thread takes the device back when it reads the release command. Waiting for it
    // here ensures that has happened before ownership is checked.
    client.FinishRendering();
    EXPECT_FALSE(IsRealGfxDeviceThread());
    EXPECT_EQ((std::vector<uint32_t>{kGfxCmd_AcquireThreadOwnership, kGfxCmd_ReleaseThreadOwnership, kGfxCmd_FinishRendering}),
              Ids(render.Commands()));
    EXPECT_EQ(std::vector<std::string>{"SetViewport(0, 0, 2, 2)"}, m_Real.m_Calls);
    m_Client.reset();
    // The commands belong to render and not to the client, so they can still be read after the
    // client is gone.
    EXPECT_EQ(kGfxCmd_Quit, render.Commands().back().id);
}

// After the worker has stopped, the client behaves as one without a render thread: it records
// nothing, calls pass through and fences are 0.
TEST_F(GfxDeviceClientTest, StoppingTheWorkerHandsTheDeviceToTheMainThreadForGood)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, false);
    {
        // The inner scope joins the render thread as soon as it has read Quit, so the checks that
        // follow run with no second thread left.
        TestRenderThread render(client, m_Real);
        client.SetViewport(RectInt{0, 0, 1, 1});
        client.StopWorkerAndTakeDevice();
        EXPECT_EQ((std::vector<uint32_t>{kGfxCmd_SetViewport, kGfxCmd_AcquireThreadOwnership, kGfxCmd_Quit}), Ids(render.Commands()));
    }
    EXPECT_FALSE(client.IsThreaded());
    EXPECT_FALSE(client.IsRecording());
    EXPECT_EQ(&m_Real, GetRealGfxDevice());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    client.SetViewport(RectInt{0, 0, 2, 2});
    // The 1 by 1 viewport is missing because it was recorded while the worker ran, and the test
    // reader does not replay commands on the device. Only the call after the stop arrives.
    EXPECT_EQ(std::vector<std::string>{"SetViewport(0, 0, 2, 2)"}, m_Real.m_Calls);
    EXPECT_EQ(0u, client.InsertCPUFence());
}

TEST_F(GfxDeviceClientTest, WaitingCommandReturnsAfterItsResultWasWritten)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, false);
    TestRenderThread render(client, m_Real);
    // The image is only carried by address here.
    alignas(16) uint8_t storage[64] = {};
    ImageReference& image = *reinterpret_cast<ImageReference*>(storage);
    EXPECT_TRUE(client.ReadbackImage(0, 0, 4, 4, image));
    // The second readback must return the new value, which shows that the result comes from the
    // render thread on each call and is not a fixed success.
    render.m_ReadbackResult = 0;
    EXPECT_FALSE(client.ReadbackImage(0, 0, 4, 4, image));
    m_Client.reset();
}

// With the wait flag set, the update returns only after the render thread has stored the
// completion, so the status is final at once and no second update is needed.
TEST_F(GfxDeviceClientTest, WaitedReadbackUpdateTakesTheCompletedStatus)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, false);
    TestRenderThread render(client, m_Real);
    ThreadedAsyncReadbackData* data = static_cast<ThreadedAsyncReadbackData*>(client.CreateAsyncReadbackData());
    GfxAsyncReadbackRequest request;
    client.RequestAsyncReadback(data, request);
    client.UpdateAsyncReadbackData(data, true);
    EXPECT_EQ(kAsyncReadbackArrived, data->m_Status.load());
    m_Client.reset();
    // Freed after the client has gone, so no command still in the ring can refer to the record.
    VZ_DELETE(data, kMemGfxThread);
}

// A stage is active when it has a program. A program of kind 6 also switches on stages 1 and 2,
// whatever slot it sits in: in slot 0 it gives 0, 1 and 2, and in slot 5 it gives 1, 2 and 5.
TEST_F(GfxDeviceClientTest, ShaderSetMarksTheStagesWithPrograms)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    GpuProgram plain, kindSix;
    kindSix.m_ProgramKind = 6;
    const GpuProgramParameters* parameters[6] = {};
    struct Case
    {
        GpuProgram* programs[6];
        bool active[6];
    };
    const Case cases[] = {
        {{&plain, nullptr, nullptr, nullptr, &plain, nullptr}, {true, false, false, false, true, false}},
        {{&kindSix, nullptr, nullptr, nullptr, nullptr, nullptr}, {true, true, true, false, false, false}},
        {{nullptr, nullptr, nullptr, nullptr, nullptr, &kindSix}, {false, true, true, false, false, true}},
        {{}, {}},
    };
    // One client takes all the rows in turn, so each call must also clear what the row before it
    // had set. The last row, with no programs, checks that nothing stays active.
    for (const Case& c : cases)
    {
        client.SetShadersMainThread(c.programs, parameters);
        for (int32_t stage = 0; stage < 6; ++stage)
            EXPECT_EQ(c.active[stage], client.IsShaderActive(stage)) << &c - cases << " stage " << stage;
    }
}

// The request is queued and the caller blocks until the render thread has answered it, so the call
// still returns the finished program while the device is used only from its own thread.
TEST_F(GfxDeviceClientTest, GpuProgramsAreCreatedOnTheDeviceThread)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, false);
    TestRenderThread render(client, m_Real);
    dynamic_array<uint8_t> source;
    source.resize_initialized(3);
    GpuProgramCreateOutput output;
    EXPECT_EQ(kCreatedProgram, client.CreateGpuProgram(7, source, output));
    EXPECT_NE(GetCurrentGfxThread(), m_Real.m_ProgramThread.load());
    m_Client.reset();
    EXPECT_EQ((std::vector<uint32_t>{kGfxCmd_CreateGpuProgram, kGfxCmd_Quit}), Ids(render.Commands()));
}

TEST_F(GfxDeviceClientTest, GpuProgramOnTheDeviceThreadGoesStraightThrough)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    // Makes the test thread the device's owner although the client is threaded. The client must
    // notice this and call the device directly instead of queuing a request to itself.
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
    dynamic_array<uint8_t> source;
    source.resize_initialized(3);
    GpuProgramCreateOutput output;
    // No reader runs: a queued request would never be answered.
    EXPECT_EQ(kCreatedProgram, client.CreateGpuProgram(7, source, output));
    EXPECT_EQ(GetCurrentGfxThread(), m_Real.m_ProgramThread.load());
    EXPECT_EQ(0u, client.GetMainStream()->GetWriteOffset());
}

// Differing sizes, here a width of 64 against 32, are only worth a log message: the targets become
// active on the client and the call still reaches the real device.
TEST_F(GfxDeviceClientTest, MismatchedTargetSizesAreReportedAndStillSet)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeNonThreaded, false);
    GfxRenderTargetSetup setup;
    setup.color[0] = Surface(true, 64, 64);
    setup.depth = Surface(false, 32, 64);
    setup.colorCount = 1;
    ScopedLogCapture log;
    client.SetRenderTargetsImpl(setup);
    EXPECT_EQ(std::vector<std::string>{"Dimensions of color surface does not match dimensions of depth surface"}, Messages(log));
    EXPECT_EQ(setup.color[0], client.GetActiveRenderColorSurface(0).object);
    EXPECT_EQ(setup.depth, client.GetActiveRenderDepthSurface().object);
    EXPECT_EQ(std::vector<std::string>{"SetRenderTargetsImpl()"}, m_Real.m_Calls);
    client.DeallocRenderSurface(setup.color[0]);
    client.DeallocRenderSurface(setup.depth);
}

// A client surface of width 0 has no size of its own, so the target size is read from the real
// surface behind it, here 320 by 200.
TEST_F(GfxDeviceClientTest, TargetSizeOfAZeroWidthSurfaceIsTheRealSurfaces)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeNonThreaded, false);
    ClientRenderSurface* color = Surface(true, 0, 0);
    ASSERT_NE(nullptr, color->real);
    color->real->width = 320;
    color->real->height = 200;
    GfxRenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    client.SetRenderTargetsImpl(setup);
    EXPECT_EQ(320, client.GetCurrentTargetWidth());
    EXPECT_EQ(200, client.GetCurrentTargetHeight());
    client.DeallocRenderSurface(color);
}

// The client tracks what is still pending for each surface. A target that stays at its index keeps
// its state, and one that drops out has to be stored, because its content would otherwise be lost
// when the pass ends.
TEST_F(GfxDeviceClientTest, ColourTargetNoLongerActiveMustBeStored)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeNonThreaded, false);
    ClientRenderSurface* first = Surface(true, 8, 8);
    ClientRenderSurface* second = Surface(true, 8, 8);
    ClientRenderSurface* untouched = Surface(true, 8, 8);
    GfxRenderTargetSetup two;
    two.color[0] = first;
    two.color[1] = second;
    two.colorCount = 2;
    client.SetRenderTargetsImpl(two);
    // Marks both bound colour surfaces as cleared. The third surface was never bound, so it keeps
    // its initial state to the end.
    client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    EXPECT_EQ(kClientSurfaceCleared, second->loadStoreState);
    GfxRenderTargetSetup one;
    one.color[0] = first;
    one.colorCount = 1;
    client.SetRenderTargetsImpl(one);
    EXPECT_EQ(kClientSurfaceCleared, first->loadStoreState) << "kept at its index";
    EXPECT_EQ(kClientSurfaceMustStore, second->loadStoreState);
    EXPECT_EQ(kClientSurfaceNothingPending, untouched->loadStoreState);
    for (ClientRenderSurface* surface : {first, second, untouched})
        client.DeallocRenderSurface(surface);
}

// State copied from another device says nothing about this client's surfaces, so the active
// targets are reset. Copying a client onto itself must return early, or it would lose its own
// targets.
TEST_F(GfxDeviceClientTest, CopiedStateComesWithTheSourcesSRGBWriteAndNoActiveTargets)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeNonThreaded, false);
    ClientRenderSurface* color = Surface(true, 4, 4);
    GfxRenderTargetSetup setup;
    setup.colorCount = 1;
    setup.color[0] = color;
    client.SetRenderTargets(setup);
    client.CopyStateFrom(client); // from itself: nothing
    EXPECT_EQ(color, client.GetActiveRenderColorSurface(0).object);

    RecordingGfxDevice source;
    source.SetInvertProjectionMatrix(true);
    source.SetSRGBWrite(true);
    client.CopyStateFrom(source);
    EXPECT_TRUE(client.GetState().invertProjection);
    EXPECT_TRUE(client.GetSRGBWrite());
    EXPECT_EQ(nullptr, client.GetActiveRenderColorSurface(0).object);
    EXPECT_EQ(nullptr, client.GetActiveRenderDepthSurface().object);
    client.DeallocRenderSurface(color);
}

TEST(GfxDeviceClientCreation, ModeOneMakesAClientOverTheRealDevice)
{
    // Static because the factory is a lambda without captures. It is set to zero explicitly so
    // that a repeated run counts from the start again.
    static int s_Created;
    s_Created = 0;
    RegisterGfxDeviceFactory(kGfxRendererMetal, [] {
        ++s_Created;
        return static_cast<GfxDevice*>(VZ_NEW(ClientTestDevice, kMemGfxDevice)());
    });
    SetActiveGfxThreadingMode(kGfxThreadingModeNonThreaded);
    GfxDevice* device = CreateGfxDevice(kGfxRendererMetal, 0);
    ASSERT_NE(nullptr, device);
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
    ASSERT_NE(nullptr, client);
    // Two device objects exist now, the client and the device behind it, but the factory made only
    // one of them: the real one.
    EXPECT_EQ(1, s_Created);
    EXPECT_EQ(GetRealGfxDevice(), client->GetRealDevice());
    EXPECT_NE(device, GetRealGfxDevice());
    EXPECT_EQ(kGfxThreadingModeNonThreaded, GetActiveGfxThreadingMode());
    SetGfxDevice(device);
    // The client goes first, as it refers to the real device. This test has no fixture, so it also
    // removes the factory and restores the threading mode itself.
    DestroyGfxDevice();
    DestroyRealGfxDevice();
    RegisterGfxDeviceFactory(kGfxRendererMetal, nullptr);
    SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
}

// Large vertex data is written in pieces so that a chunk does not need one contiguous space of its
// full size in the ring. 10000 vertices of 32 bytes are 320000 bytes: 78 full pieces of 4096 and a
// last one of 512, which makes 79.
TEST_F(GfxDeviceClientTest, ALargeDynamicChunkIsStreamedInPiecesOfAtMost4096Bytes)
{
    GfxDeviceClient& client = *MakeClient(kGfxThreadingModeThreaded, true);
    DynamicVBO& vbo = *client.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(32, 10000, 0, 0, kPrimitiveTriangles, chunk));
    uint8_t* vertices = static_cast<uint8_t*>(chunk.vertices);
    for (uint32_t i = 0; i < 320000; ++i)
        vertices[i] = uint8_t(i * 13);
    vbo.ReleaseChunk(10000, 0);

    // The command, the 88-byte description, the length and the pieces, read back by hand.
    ThreadedStreamBuffer& ring = *client.GetMainStream();
    ThreadedStreamBuffer view(const_cast<uint8_t*>(ring.GetReadBuffer()), ring.GetWriteOffset(), kMemGfxDevice);
    EXPECT_EQ(uint32_t(kGfxCmd_DynamicVBOReleaseChunk), view.ReadValueType<uint32_t>());
    DynamicVBOChunkDesc description;
    // Copied out of the stream into a local object, so its fields can be read without treating the
    // ring's memory as that type.
    std::memcpy(static_cast<void*>(&description), view.GetReadDataPointer(sizeof(description), 8), sizeof(description));
    EXPECT_EQ(10000u, description.vertexCount);
    EXPECT_EQ(32u, description.vertexStride);
    EXPECT_EQ(0u, description.indexCount);
    EXPECT_EQ(int32_t(kPrimitiveTriangles), description.primitiveKind);
    ASSERT_EQ(320000u, view.ReadValueType<uint32_t>());
    uint32_t pieces = 0, offset = 0;
    bool same = true;
    while (offset < 320000)
    {
        const uint32_t size = std::min(320000u - offset, 4096u);
        // The reader has to ask for the same piece sizes as the writer used, because each piece is
        // placed in the stream separately.
        const uint8_t* piece = static_cast<const uint8_t*>(view.GetReadDataPointer(size, 4));
        for (uint32_t i = 0; i < size; ++i)
            same = same && piece[i] == uint8_t((offset + i) * 13);
        offset += size;
        ++pieces;
    }
    EXPECT_EQ(79u, pieces);
    EXPECT_TRUE(same);
    // Both offsets agree only if the pieces are the last thing written, so the release adds no
    // index data and no further command.
    EXPECT_EQ(ring.GetWriteOffset(), view.GetReadOffset());
}
