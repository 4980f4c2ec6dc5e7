/*
 * Checks the shared behaviour of GfxDevice through devices that write each backend call into a
 * list of texts. A typical test makes calls, then compares that list, the device's state record or
 * captured log entries with what is expected; further fixtures add a test dynamic buffer for
 * immediate drawing and batching. The texture ID pool, the graphics caps, the dynamic buffer
 * factory, the upload pump and the texture map are shared by the process, so tests undo what they
 * change there. The texture ID test comes first because it expects fresh numbers.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <utility>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/AsyncUploadPump.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/DynamicVBOTestSupport.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GLBindings.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/TextureIDPool.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Scripting/Bindings/InternalCallsGfxDevice.gen.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
typedef std::vector<std::string> Calls;

// The caps are reset before and after each test, so a test may set single caps without restoring
// them. Each test gets a new fixture object and with it a new device.
class GfxDeviceTest : public testing::Test
{
protected:
    void SetUp() override { GetGraphicsCaps() = GraphicsCaps(); }
    void TearDown() override
    {
        GetGraphicsCaps() = GraphicsCaps();
        SetDynamicVBOFactory(nullptr);
    }
    ObservingGfxDevice m_Device;
};

Matrix4x4f Sequence()
{
    // Element i holds i + 1, so each value tells its own place and a moved or negated element
    // shows at once.
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i + 1);
    return m;
}

// Field by field: the record's padding bytes are not part of the state.
bool SameState(const GfxDeviceState& a, const GfxDeviceState& b)
{
    // The matrices are compared by their bytes, which is stricter than ==: 0 and -0 would count as
    // different.
    return a.builtinsChanged == b.builtinsChanged && a.projectionYSign == b.projectionYSign &&
           std::memcmp(a.builtinRows, b.builtinRows, sizeof(a.builtinRows)) == 0 &&
           std::memcmp(a.builtinMatrices, b.builtinMatrices, sizeof(a.builtinMatrices)) == 0 &&
           std::memcmp(&a.worldMatrix, &b.worldMatrix, sizeof(Matrix4x4f)) == 0 &&
           std::memcmp(&a.givenProjection, &b.givenProjection, sizeof(Matrix4x4f)) == 0 &&
           std::memcmp(&a.worldViewMatrix, &b.worldViewMatrix, sizeof(Matrix4x4f)) == 0 && a.worldChanged == b.worldChanged &&
           a.insideFrame == b.insideFrame && a.stereoMode == b.stereoMode && a.activeEyes == b.activeEyes &&
           a.invertProjection == b.invertProjection && a.invertCulling == b.invertCulling && a.forceCullMode == b.forceCullMode &&
           a.depthBias == b.depthBias && a.slopeDepthBias == b.slopeDepthBias && a.stateDirty == b.stateDirty;
}

void ExpectMatrix(const float (&expected)[16], const Matrix4x4f& actual)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected[i], actual[i]) << "element " << i;
}
}

// Texture IDs first: the pool is process-wide and these tests expect it untouched.
TEST_F(GfxDeviceTest, TextureIDsStartAtElevenAndFreedOnesComeBack)
{
    const TextureID first = m_Device.CreateTextureID();
    EXPECT_EQ(11u, first.m_ID);
    const TextureID second = m_Device.CreateTextureID();
    EXPECT_EQ(12u, second.m_ID);

    // Freeing 0 returns nothing to the pool.
    m_Device.FreeTextureID(TextureID());
    const TextureID third = m_Device.CreateTextureID();
    EXPECT_EQ(13u, third.m_ID);

    // The ID freed last is taken first: after freeing 13 and then 12, the next two creations give
    // 12 and 13.
    m_Device.FreeTextureID(third);
    m_Device.FreeTextureID(second);
    EXPECT_EQ(second, m_Device.CreateTextureID());
    EXPECT_EQ(third, m_Device.CreateTextureID());
    m_Device.FreeTextureID(third);
    m_Device.FreeTextureID(second);
    m_Device.FreeTextureID(first);
}

TEST_F(GfxDeviceTest, DeviceOwnedTextureIDsAreFreedWhenTheDeviceGoes)
{
    TextureID owned;
    {
        // The inner scope ends the device without an explicit free, so the ID must come back
        // through the destructor. As the ID freed last, it is then the next one handed out.
        RecordingGfxDevice device;
        owned = device.CreateDeviceOwnedTextureID();
    }
    const TextureID next = m_Device.CreateTextureID();
    EXPECT_EQ(owned, next);
    m_Device.FreeTextureID(next);
}

TEST_F(GfxDeviceTest, ThreadsCreatingAndFreeingTextureIDsNeverShareOne)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    // Eight threads create 2000 IDs each, 16000 in all and part of them reused, so the numbers
    // stay well below 65536.
    constexpr uint32_t kLimit = 1u << 16;
    // One flag per ID, set while some thread holds it.
    std::unique_ptr<std::atomic<uint8_t>[]> held(new std::atomic<uint8_t>[kLimit]);
    for (uint32_t i = 0; i < kLimit; ++i)
        held[i].store(0);
    std::atomic<int> duplicates{0};
    std::atomic<int> outOfRange{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            std::vector<TextureID> mine;
            for (int round = 0; round < kRounds; ++round)
            {
                const TextureID id = m_Device.CreateTextureID();
                if (id.m_ID < 11 || id.m_ID >= kLimit)
                {
                    ++outOfRange;
                    continue;
                }
                // The exchange sets the flag and returns the old value in one step; 1 means that
                // another holder still has this ID.
                if (held[id.m_ID].exchange(1) != 0)
                    ++duplicates;
                mine.push_back(id);
                // Each third round gives back an ID from the middle of the list, so frees and
                // creations of different threads overlap. Over 2000 rounds that is 666 frees,
                // which leaves 1334 IDs for the loop at the end.
                if (round % 3 == 2)
                {
                    const TextureID back = mine[mine.size() / 2];
                    mine.erase(mine.begin() + long(mine.size() / 2));
                    // The flag must go before the ID is freed. In the other order another thread
                    // could receive the ID while its flag is still 1 and count a false duplicate.
                    held[back.m_ID].store(0);
                    m_Device.FreeTextureID(back);
                }
            }
            for (TextureID id : mine)
            {
                held[id.m_ID].store(0);
                m_Device.FreeTextureID(id);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, duplicates.load());
    EXPECT_EQ(0, outOfRange.load());
}

// IDs another thread frees, more of them than a thread keeps for itself, are all taken again
// before any new one once that thread has ended.
TEST_F(GfxDeviceTest, TextureIDsFreedOnAThreadThatEndedAreTakenAgain)
{
    // More than three times what one thread keeps, so the freeing thread has to pass IDs on while
    // it runs and also leave none behind when it ends.
    constexpr int kCount = 3 * kTextureIDThreadCacheCapacity + 5;
    std::vector<uint32_t> created;
    for (int i = 0; i < kCount; ++i)
        created.push_back(m_Device.CreateTextureID().m_ID);
    std::thread freeing([&] {
        for (uint32_t id : created)
            m_Device.FreeTextureID(TextureID(id));
    });
    // The thread has to have ended before the second round, since the IDs it kept are expected
    // back at its end.
    freeing.join();
    std::vector<uint32_t> again;
    for (int i = 0; i < kCount; ++i)
        again.push_back(m_Device.CreateTextureID().m_ID);
    for (uint32_t id : again)
        m_Device.FreeTextureID(TextureID(id));
    // Both lists are sorted because the order of reuse is not part of this check, just that the
    // same set comes back.
    std::sort(created.begin(), created.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(created, again);
}

TEST(GfxThreadableDevice, ADeviceOfOnlyTheAbstractOperationsAnswersTheNeutralDefaults)
{
    RecordingGfxDevice m_Device;
    EXPECT_TRUE(m_Device.m_Calls.empty());
    EXPECT_EQ(0, m_Device.GetDeviceLevel());
    EXPECT_EQ(1, m_Device.GetParallelRenderJobCount(5000));
    EXPECT_EQ(128, m_Device.GetMinRenderNodesPerJob());
    EXPECT_EQ(0u, m_Device.InsertCPUFence());
    EXPECT_TRUE(m_Device.HasCPUFencePassed(12345));
    EXPECT_EQ(0x0000000100000001ull, m_Device.CreateExternalTextureFromNative(TextureID(20), nullptr, nullptr));
    EXPECT_TRUE(m_Device.ReservedQueryA());
    EXPECT_EQ(0, m_Device.ReservedHookC());
    EXPECT_EQ(0, m_Device.ReservedHookG());
    EXPECT_EQ(1, m_Device.GetDefaultGraphicsJobsSyncPoint());
    EXPECT_EQ(1, m_Device.GetDeviceIntSetting());
    EXPECT_EQ(nullptr, m_Device.BeginBufferWriteThreadSafe(nullptr, 0, 16));
    // Any non-null value serves here: the handle is not followed, it just has to come back as
    // null.
    GfxAsyncTextureHandle* handle = reinterpret_cast<GfxAsyncTextureHandle*>(&m_Device);
    EXPECT_FALSE(m_Device.CreateTextureAsync(nullptr, handle));
    EXPECT_EQ(nullptr, handle);
    const uintptr_t userData = 0xABCDEF;
    // The call takes the address of the value, and the value itself is what GetDeviceUserData
    // returns.
    m_Device.SetDeviceUserData(&userData);
    EXPECT_EQ(userData, m_Device.GetDeviceUserData());
    // The buffer-ID counter rises by one per call.
    const int32_t id = m_Device.CreateBufferID();
    EXPECT_EQ(id + 1, m_Device.CreateBufferID());
    // None of the default answers above may reach a recorded backend call.
    EXPECT_TRUE(m_Device.m_Calls.empty());

    // The public call is expected to pass on to the backend hook and nothing else.
    m_Device.PresentFrame();
    EXPECT_EQ(Calls({"PresentFrameImpl()"}), m_Device.m_Calls);
}

TEST_F(GfxDeviceTest, UpdateBufferRangesMapsFirstToEndAndCopiesEachRange)
{
    GfxBufferDesc desc;
    desc.size = 64;
    RecordingGfxBuffer* buffer = static_cast<RecordingGfxBuffer*>(m_Device.CreateBuffer(desc));
    m_Device.m_Calls.clear();

    // The last two arguments are the first byte and the end, not a size: 16 to 48 maps 32 bytes.
    // The mapping takes place even without any ranges.
    m_Device.UpdateBufferRanges(buffer, nullptr, 0, 16, 48);
    EXPECT_EQ(Calls({"BeginBufferWrite(buffer 64, 16, 32)", "EndBufferWrite(buffer 64, 32)"}), m_Device.m_Calls);

    // Offsets count from the first mapped byte; a range past the mapping is refused.
    const uint8_t a[4] = {1, 2, 3, 4};
    const uint8_t b[2] = {9, 8};
    // With the mapping starting at byte 16, the first range lands at byte 16 and the second at 16
    // + 24 = 40. The third would need mapped bytes 31 and 32, but the last one is 31.
    const GfxBufferRange ranges[3] = {{0, 4, a}, {24, 2, b}, {31, 2, b}};
    ScopedLogCapture log;
    m_Device.UpdateBufferRanges(buffer, ranges, 3, 16, 48);
    EXPECT_EQ(0, std::memcmp(buffer->m_Bytes.data() + 16, a, 4));
    EXPECT_EQ(0, std::memcmp(buffer->m_Bytes.data() + 40, b, 2));
    // Byte 20 follows the first range. Byte 47 is where the refused range would have started, so
    // even the part of it that fits is not written.
    EXPECT_EQ(0, buffer->m_Bytes[20]);
    EXPECT_EQ(0, buffer->m_Bytes[47]);
    EXPECT_EQ(0, buffer->m_Bytes[48]);
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("UpdateBufferRanges: range [31, 33) lies outside the 32 mapped bytes", log.GetEntries()[0].message);
}

namespace
{
struct FenceJobData
{
    // Atomic because the job sets it on a worker thread while the device reads it on this one.
    std::atomic<bool> ran{false};
};

class ConstantBufferDevice : public RecordingGfxDevice
{
public:
    FenceJobData* m_Job = nullptr;
    void UpdateConstantBuffer(uint64_t key, const void* data, uint32_t size) override
    {
        // Logs the first byte of the data and whether the job had run at the moment of the update.
        // Reading the byte here matters, because the block is freed once the update is done.
        Log("UpdateConstantBuffer", int32_t(key), size, int(*static_cast<const uint8_t*>(data)), m_Job->ran.load());
    }
};
}

TEST(GfxDeviceConstantBuffers, TheFenceCompletesBeforeEachBlockIsUpdatedAndFreed)
{
    // The job system runs for this test alone. The inner block ends the device and the job data
    // before the workers are stopped.
    InitializeJobSystem();
    {
        ConstantBufferDevice device;
        FenceJobData job;
        device.m_Job = &job;
        void* blocks[2] = {nullptr, nullptr};
        const uint32_t sizes[2] = {48, 16};
        const uint64_t ids[2] = {7, 9};
        device.AllocateConstantBufferData(blocks, sizes, 2);
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_NE(nullptr, blocks[i]);
            // Each block has to start on a 16-byte boundary.
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blocks[i]) % 16);
            // Fills the blocks with 40 and 41, so the log shows which block went with which key.
            std::memset(blocks[i], 40 + i, sizes[i]);
        }
        JobFence fence = ScheduleSingleJobReturningFence(
            [](void* data) {
                // The delay makes it very likely that the update is called while the job is still
                // running; without the wait on the fence the log would then show false.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                static_cast<FenceJobData*>(data)->ran.store(true);
            },
            &job);
        device.UpdateConstantBuffers(fence, blocks, ids, sizes, 2);
        EXPECT_EQ(Calls({"UpdateConstantBuffer(7, 48, 40, true)", "UpdateConstantBuffer(9, 16, 41, true)"}), device.m_Calls);
        // The fence is left empty and the block pointers are nulled, so the caller cannot wait or
        // free a second time.
        EXPECT_EQ(JobFence(), fence);
        EXPECT_EQ(nullptr, blocks[0]);
        EXPECT_EQ(nullptr, blocks[1]);
    }
    StopJobSystemWorkers();
    ShutdownJobSystem();
}

TEST_F(GfxDeviceTest, FencesPluginEventsAndFrameCallbacksFollowTheSharedBodies)
{
    EXPECT_EQ(0u, m_Device.CreateAndInsertGPUFence());
    EXPECT_TRUE(m_Device.m_Calls.empty());

    // Static because the callback is a plain function pointer and cannot capture locals.
    static int s_Event;
    static void* s_Data;
    s_Event = -1;
    m_Device.IssuePluginCustomEvent(
        [](int32_t eventID, void* data) {
            s_Event = eventID;
            s_Data = data;
        },
        &m_Device);
    // The custom event carries no number from the caller; the callback is expected to receive 6.
    EXPECT_EQ(6, s_Event);
    EXPECT_EQ(&m_Device, s_Data);

    static std::vector<std::string>* s_Log;
    std::vector<std::string> log;
    s_Log = &log;
    m_Device.RegisterFrameCallback([](GfxDevice*, int32_t phase) { s_Log->push_back("A" + std::to_string(phase)); });
    m_Device.RegisterFrameCallback([](GfxDevice*, int32_t phase) { s_Log->push_back("B" + std::to_string(phase)); });
    m_Device.ExecuteFrameCallbacks();
    // Each callback gets both phases, 0 and then 1, before the next callback starts.
    EXPECT_EQ(Calls({"A0", "A1", "B0", "B1"}), log);
}

// Records what the device hands it; its stored settings are 5 MB, not persistent.
class RecordingUploadPump : public IAsyncUploadPump
{
public:
    void TimeSlicedUpdate(GfxDevice&, int32_t sliceMilliseconds, const AsyncUploadBufferSettings& settings) override
    {
        m_Calls.push_back("slice " + std::to_string(sliceMilliseconds) + Describe(settings));
    }
    void WaitForRequest(GfxDevice&, const AsyncUploadHandle& handle, const AsyncUploadBufferSettings& settings) override
    {
        m_Calls.push_back("wait " + std::to_string(handle.sequence) + Describe(settings));
    }
    // Kept apart from the settings passed with a call, which are used for that call alone.
    void StoreSettings(const AsyncUploadBufferSettings& settings) override { m_Stored = settings; }
    AsyncUploadBufferSettings GetStoredSettings() const override { return m_Stored; }

    static std::string Describe(const AsyncUploadBufferSettings& settings)
    {
        return " " + std::to_string(settings.sizeMB) + (settings.persistent ? " persistent" : " released");
    }
    AsyncUploadBufferSettings m_Stored{5, false};
    Calls m_Calls;
};

TEST_F(GfxDeviceTest, UploadSlicesAndWaitsRunOnTheInstalledPumpWithTheFramesOrTheStoredSettings)
{
    // The pump is process-wide, so the one found here is put back at the end.
    IAsyncUploadPump* previous = GetAsyncUploadPump();
    // With no pump installed both calls below have to return without doing anything.
    SetAsyncUploadPump(nullptr);
    AsyncUploadHandle handle;
    handle.sequence = 7;
    m_Device.ExecuteAsyncUploads(2, nullptr);
    m_Device.WaitForAsyncUpload(handle, nullptr);

    RecordingUploadPump pump;
    SetAsyncUploadPump(&pump);
    AsyncUploadBufferSettings frame{12, true};
    m_Device.ExecuteAsyncUploads(3, &frame);
    // Null settings mean that the pump's stored ones are used, hence "5 released" where the call
    // before gave "12 persistent".
    m_Device.ExecuteAsyncUploads(4, nullptr);
    m_Device.WaitForAsyncUpload(handle, &frame);
    m_Device.WaitForAsyncUpload(handle, nullptr);
    // Has to happen before the local pump goes out of scope, or the process would keep a pointer
    // to it.
    SetAsyncUploadPump(previous);
    EXPECT_EQ(Calls({"slice 3 12 persistent", "slice 4 5 released", "wait 7 12 persistent", "wait 7 5 released"}), pump.m_Calls);
}

TEST_F(GfxDeviceTest, RefusedOperationsLogTheirTextAndChangeNothing)
{
    struct Case
    {
        const char* text;
        void (*call)(GfxDevice&);
    };
    // The null and cast arguments are not looked at: each of these calls is expected to log its
    // text and return.
    const Case cases[] = {
        {"CopyBuffer is not supported by this GfxDevice", [](GfxDevice& d) { d.CopyBuffer(nullptr, nullptr); }},
        {"IssuePluginCustomTextureUpdate is not supported by this GfxDevice",
         [](GfxDevice& d) { d.IssuePluginCustomTextureUpdate(nullptr, *reinterpret_cast<const GfxTextureUpdateParams*>(&d)); }},
        {"GetPreparedThreadedDeviceClient is not supported by this GfxDevice", [](GfxDevice& d) { d.GetPreparedThreadedDeviceClient(); }},
        {"Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead",
         [](GfxDevice& d) { d.SetShadersMainThread(nullptr, nullptr); }},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        GfxDeviceState before;
        // The state is saved before and after the call, so that a refused operation which still
        // changed something would be noticed.
        m_Device.SaveState(before);
        c.call(m_Device);
        ASSERT_EQ(1u, log.GetEntries().size()) << c.text;
        EXPECT_EQ(c.text, log.GetEntries()[0].message);
        EXPECT_EQ(kModeError, log.GetEntries()[0].mode);
        GfxDeviceState after;
        m_Device.SaveState(after);
        EXPECT_TRUE(SameState(before, after)) << c.text;
        EXPECT_TRUE(m_Device.m_Calls.empty()) << c.text;
    }
}

TEST_F(GfxDeviceTest, ADeviceWithoutReadbackLeavesTheStatusAtNotStarted)
{
    // Made and deleted without a request in between, which has to work as well.
    GfxAsyncReadbackData* never = m_Device.CreateAsyncReadbackData();
    m_Device.DeleteAsyncReadbackData(never);

    GfxAsyncReadbackData* data = m_Device.CreateAsyncReadbackData();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(2147483647, data->m_Status.load());
    ScopedLogCapture log;
    // Null data is passed over without a message; the single log entry found below comes from the
    // request with real data.
    m_Device.RequestAsyncReadback(nullptr, GfxAsyncReadbackRequest());
    EXPECT_TRUE(log.GetEntries().empty());
    // Moves the status away from its start value, so that finding 2147483647 afterwards shows that
    // the request set it back.
    data->m_Status.store(kAsyncReadbackInFlight);
    m_Device.RequestAsyncReadback(data, GfxAsyncReadbackRequest());
    // The last of the three updates passes true. Neither kind of update may move the status or log
    // again.
    for (int i = 0; i < 3; ++i)
        m_Device.UpdateAsyncReadbackData(data, i == 2);
    EXPECT_EQ(2147483647, data->m_Status.load());
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("This GfxDevice does not support asynchronous readback", log.GetEntries()[0].message);
    m_Device.DeleteAsyncReadbackData(data);
}

TEST_F(GfxDeviceTest, NativeTexturesGoThroughTheTextureIdMap)
{
    int native = 0;
    ScopedLogCapture log;
    // 1048576 is 2 to the power of 20, one past the highest ID, so the call is refused with a
    // message.
    m_Device.RegisterNativeTexture(TextureID(1048576), &native, 2);
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Resource ID out of range in SetResource: 1048576 (max is 1048575)", log.GetEntries()[0].message);

    m_Device.RegisterNativeTexture(TextureID(5000), &native, 2);
    EXPECT_EQ(&native, TextureIdMap.GetResource(5000));
    m_Device.UnregisterNativeTexture(TextureID(5000));
    EXPECT_EQ(nullptr, TextureIdMap.GetResource(5000));

    // Replacing swaps the entries, deletes the texture now under the source and frees the source.
    int other = 0;
    // Taken from the pool and not made up, because ReplaceTextureResource returns this ID to the
    // pool.
    const TextureID source = m_Device.CreateTextureID();
    m_Device.RegisterNativeTexture(TextureID(5001), &native, 2);
    m_Device.RegisterNativeTexture(source, &other, 2);
    m_Device.ReplaceTextureResource(TextureID(5001), source);
    EXPECT_EQ(&other, TextureIdMap.GetResource(5001));
    // The recording device logs DeleteTexture but leaves the map entry in place, so the swapped-in
    // old texture can still be seen under the source ID.
    EXPECT_EQ(&native, TextureIdMap.GetResource(source.m_ID));
    EXPECT_EQ(Calls({"DeleteTexture(" + std::to_string(source.m_ID) + ")"}), m_Device.m_Calls);
    // The freed source ID is the next one handed out, which shows that the replacement returned
    // it.
    EXPECT_EQ(source, m_Device.CreateTextureID());
    m_Device.FreeTextureID(source);
    m_Device.UnregisterNativeTexture(TextureID(5001));
    m_Device.UnregisterNativeTexture(source);
}

TEST_F(GfxDeviceTest, InvertingTheProjectionNegatesItOnceAndRestores)
{
    const Matrix4x4f m = Sequence();
    m_Device.SetProjectionMatrix(m);
    // Copied by value, because the inversion below changes the device's matrix.
    const Matrix4x4f device = m_Device.GetDeviceProjectionMatrix();
    m_Device.SetInvertProjectionMatrix(true);
    // The second call with the same value must change nothing; negating again would undo the
    // first.
    m_Device.SetInvertProjectionMatrix(true);
    const Matrix4x4f& inverted = m_Device.GetDeviceProjectionMatrix();
    for (int i = 0; i < 16; ++i)
    {
        // Elements 5, 9 and 13 change sign here while element 1 keeps its own. A matrix converted
        // by CalculateDeviceProjectionMatrix with invertY has element 1 negated as well.
        const bool negated = i == 5 || i == 9 || i == 13;
        EXPECT_FLOAT_EQ(negated ? -device[i] : device[i], inverted[i]) << i;
    }
    EXPECT_EQ(-1.0f, m_Device.GetState().projectionYSign);
    // The inversion has to mark the projection as changed, which is bit value 2.
    EXPECT_EQ(2u, m_Device.GetMatrixChangedBits() & 2);
    m_Device.SetInvertProjectionMatrix(false);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(device[i], m_Device.GetDeviceProjectionMatrix()[i]) << i;
    EXPECT_EQ(1.0f, m_Device.GetState().projectionYSign);
    // The projection as it was given is kept apart and is not touched by the inversion.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], m_Device.GetProjectionMatrix()[i]);
}

TEST_F(GfxDeviceTest, TheViewResetsTheWorldAndADegenerateViewHasAZeroInverse)
{
    Matrix4x4f world;
    world.SetTranslate(Vector3f(5.0f, 0.0f, 0.0f));
    m_Device.SetWorldMatrix(world);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    m_Device.SetViewMatrix(view);
    for (int i = 0; i < 16; ++i)
    {
        // The world matrix set before is dropped in favour of the identity, so the world-view
        // product equals the view alone.
        EXPECT_EQ(view[i], m_Device.GetWorldViewMatrix()[i]);
        EXPECT_EQ(kMatrix4x4Identity[i], m_Device.GetWorldMatrix()[i]);
    }
    // Moving by (1, 2, 3) is undone by (-1, -2, -3); element 13 holds the y part.
    EXPECT_FLOAT_EQ(-2.0f, m_Device.GetState().builtinMatrices[kBuiltinInverseView][13]);

    m_Device.SetWorldMatrix(world);
    // The world's x move of 5 and the view's 1 add up to 6.
    EXPECT_FLOAT_EQ(6.0f, m_Device.GetWorldViewMatrix()[12]);

    Matrix4x4f degenerate = view;
    // A scale of 0 in x leaves the matrix without an inverse; the stored inverse is then all zeros
    // instead of infinities.
    degenerate.Scale(Vector3f(0.0f, 1.0f, 1.0f));
    m_Device.SetViewMatrix(degenerate);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0.0f, m_Device.GetState().builtinMatrices[kBuiltinInverseView][i]) << i;
}

TEST_F(GfxDeviceTest, DeviceProjectionsForEachDepthConvention)
{
    struct Case
    {
        bool reversed;
        bool alreadyInRange;
        bool invertY;
        float expected[16];
    };
    // Elements 2, 6, 10 and 14 are the depth row and 3, 7, 11 and 15 the w row. The usual
    // conversion gives (z + w) / 2, so (3 + 4) / 2 = 3.5; the reversed one gives (w - z) / 2 =
    // 0.5. With invertY the y row changes sign. A matrix already in range skips both steps: its
    // depth row is negated when depth is reversed, and invertY has no effect.
    const Case cases[] = {
        {false, false, false, {1, 2, 3.5f, 4, 5, 6, 7.5f, 8, 9, 10, 11.5f, 12, 13, 14, 15.5f, 16}},
        {true, false, false, {1, 2, 0.5f, 4, 5, 6, 0.5f, 8, 9, 10, 0.5f, 12, 13, 14, 0.5f, 16}},
        {false, false, true, {1, -2, 3.5f, 4, 5, -6, 7.5f, 8, 9, -10, 11.5f, 12, 13, -14, 15.5f, 16}},
        {true, false, true, {1, -2, 0.5f, 4, 5, -6, 0.5f, 8, 9, -10, 0.5f, 12, 13, -14, 0.5f, 16}},
        {false, true, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {true, true, true, {1, 2, -3, 4, 5, 6, -7, 8, 9, 10, -11, 12, 13, 14, -15, 16}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "reversed " << c.reversed << " in range " << c.alreadyInRange << " invert " << c.invertY);
        GetGraphicsCaps().usesReverseZ = c.reversed;
        // A new copy for each case, since the conversion works in place.
        Matrix4x4f m = Sequence();
        m_Device.CalculateDeviceProjectionMatrix(m, c.alreadyInRange, c.invertY);
        ExpectMatrix(c.expected, m);
    }
    // SetProjectionMatrix converts with the caps and the invert flag.
    GetGraphicsCaps().usesReverseZ = true;
    m_Device.SetProjectionMatrix(Sequence());
    ExpectMatrix(cases[1].expected, m_Device.GetDeviceProjectionMatrix());
}

TEST_F(GfxDeviceTest, DefaultVertexBuffersGrowByPowersOfTwo)
{
    // Five vertices are rounded up to 8, and 8 x 20 bytes gives the 160 in the log.
    GfxBuffer* five = m_Device.GetDefaultVertexBuffer(0, 5);
    ASSERT_NE(nullptr, five);
    EXPECT_EQ(Calls({"CreateBuffer(160, 20, 1, 0)", "InitializeBuffer(buffer 160, true, 0)"}), m_Device.m_Calls);
    const uint8_t vertex[20] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0};
    const std::vector<uint8_t>& bytes = static_cast<RecordingGfxBuffer*>(five)->m_Bytes;
    // All eight vertices are filled, not just the five that were asked for, so a later request for
    // up to 8 can use the same buffer.
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(0, std::memcmp(bytes.data() + v * 20, vertex, 20)) << v;
    EXPECT_TRUE(five->IsInList());

    m_Device.m_Calls.clear();
    EXPECT_EQ(five, m_Device.GetDefaultVertexBuffer(0, 8));
    EXPECT_TRUE(m_Device.m_Calls.empty());
    // Nine no longer fit: the old buffer is deleted before one of 16 vertices, 320 bytes, is made.
    // The pointer got earlier must not be used after this.
    GfxBuffer* nine = m_Device.GetDefaultVertexBuffer(0, 9);
    EXPECT_EQ(Calls({"DeleteBuffer(buffer 160)", "CreateBuffer(320, 20, 1, 0)", "InitializeBuffer(buffer 320, true, 0)"}), m_Device.m_Calls);
    EXPECT_EQ(320u, nine->GetSize());

    GfxBuffer* normals = m_Device.GetDefaultVertexBuffer(1, 1);
    ASSERT_NE(nullptr, normals);
    // Kind 1 has seven floats per vertex, so one vertex takes 28 bytes; the count of 1 is already
    // a power of two.
    const float expected[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    EXPECT_EQ(28u, normals->GetSize());
    EXPECT_EQ(0, std::memcmp(static_cast<RecordingGfxBuffer*>(normals)->m_Bytes.data(), expected, 28));
}

TEST_F(GfxDeviceTest, QuadIndexBuffersHoldTwoTrianglesPerQuad)
{
    GfxBuffer* small = m_Device.GetSharedQuadIndexBuffer(1);
    ASSERT_NE(nullptr, small);
    // 16384 quads x 6 indices x 2 bytes = 196608. This size is made at once even when one quad is
    // asked for.
    EXPECT_EQ(196608u, small->GetSize());
    EXPECT_EQ(small, m_Device.GetSharedQuadIndexBuffer(16384));
    const uint16_t* narrow = reinterpret_cast<const uint16_t*>(static_cast<RecordingGfxBuffer*>(small)->m_Bytes.data());
    // Quad 16383 is the last that 16-bit indices can reach: its fourth corner is 4 x 16383 + 3 =
    // 65535.
    for (uint32_t q : {0u, 1u, 16383u})
    {
        const uint16_t expected[6] = {
            uint16_t(4 * q), uint16_t(4 * q + 1), uint16_t(4 * q + 2), uint16_t(4 * q), uint16_t(4 * q + 2), uint16_t(4 * q + 3)};
        EXPECT_EQ(0, std::memcmp(narrow + q * 6, expected, sizeof(expected))) << q;
    }

    GetGraphicsCaps().has32BitIndexBuffer = false;
    // One quad more needs 32-bit indices, and without that cap the answer is null, which callers
    // must expect.
    EXPECT_EQ(nullptr, m_Device.GetSharedQuadIndexBuffer(16385));
    GetGraphicsCaps().has32BitIndexBuffer = true;
    GfxBuffer* large = m_Device.GetSharedQuadIndexBuffer(16385);
    ASSERT_NE(nullptr, large);
    // Six indices of 4 bytes make 24 bytes per quad. The wide buffer is made for the exact count
    // and is not rounded up.
    EXPECT_EQ(16385u * 24, large->GetSize());
    const uint32_t* wide = reinterpret_cast<const uint32_t*>(static_cast<RecordingGfxBuffer*>(large)->m_Bytes.data());
    const uint32_t q = 16384;
    const uint32_t expected[6] = {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3};
    EXPECT_EQ(0, std::memcmp(wide + q * 6, expected, sizeof(expected)));
    // Again 16385 quads, so the buffer just made is large enough and is returned.
    EXPECT_EQ(large, m_Device.GetSharedQuadIndexBuffer(16000 + 385));
    GfxBuffer* larger = m_Device.GetSharedQuadIndexBuffer(20000);
    EXPECT_EQ(20000u * 24, larger->GetSize());
}

TEST_F(GfxDeviceTest, AFifthVertexLayoutReplacesTheLeastRecentlyUsed)
{
    VertexChannelsInfo layouts[5] = {};
    // The layouts differ in one offset, which is enough to make them separate cache entries.
    for (int i = 0; i < 5; ++i)
        layouts[i].channels[0].offset = uint8_t(i + 1);
    VertexDeclaration* first[4];
    for (int i = 0; i < 4; ++i)
        first[i] = m_Device.GetCachedVertexDeclaration(layouts[i], 2);
    // A hit: it creates nothing, so the call count stays at 4, but it makes layouts[0] recently
    // used and layouts[1] the oldest.
    EXPECT_EQ(first[0], m_Device.GetCachedVertexDeclaration(layouts[0], 2));
    EXPECT_EQ(4u, m_Device.m_Calls.size());

    // Layout 2 is now the least recently used: layout 5 takes its entry.
    m_Device.GetCachedVertexDeclaration(layouts[4], 2);
    for (int i : {0, 2, 3})
        EXPECT_EQ(first[i], m_Device.GetCachedVertexDeclaration(layouts[i], 2)) << i;
    EXPECT_EQ(5u, m_Device.m_Calls.size());
    // layouts[1] lost its entry, so asking for it makes a new declaration, the sixth call.
    EXPECT_NE(first[1], m_Device.GetCachedVertexDeclaration(layouts[1], 2));
    EXPECT_EQ("GetVertexDeclaration(2)", m_Device.m_Calls.back());
    // The caches are separate.
    m_Device.GetCachedVertexDeclaration(layouts[0], 0);
    // The same layout was already known under 2, yet asking with 0 creates again: the second
    // argument picks the cache.
    EXPECT_EQ(7u, m_Device.m_Calls.size());
}

TEST_F(GfxDeviceTest, DynamicBatchesCountThePrimitivesOfTheirTopology)
{
    SetDynamicVBOFactory(CreateTestDynamicVBO);
    TestDynamicVBO& vbo = *static_cast<TestDynamicVBO*>(m_Device.GetDynamicVBO());
    struct Case
    {
        GfxPrimitiveType topology;
        std::vector<std::vector<uint16_t>> meshes;
        std::vector<uint16_t> written;
        uint64_t primitives;
    };
    // Joining strips: the first has five indices, so its last one is repeated to make six; then
    // that index and the first of the next strip are added as 0 and 4, followed by 4 to 7. The 12
    // written indices count as 12 - 2 = 10 primitives, joining ones included. Quads are written as
    // two triangles each and counted as 2.
    const Case cases[] = {
        {kPrimitiveTriangleStrip, {{0}}, {0, 0}, 0}, // an odd strip repeats its last index
        {kPrimitiveTriangles, {{0, 1, 2}, {0, 2, 3}}, {0, 1, 2, 4, 6, 7}, 2},
        {kPrimitiveQuads, {{0, 1, 2, 3}}, {0, 1, 2, 0, 2, 3}, 2},
        {kPrimitiveTriangleStrip, {{0, 1, 2, 3, 0}, {0, 1, 2, 3}}, {0, 1, 2, 3, 0, 0, 0, 4, 4, 5, 6, 7}, 10},
        {kPrimitiveLineStrip, {{0, 1, 2}}, {0, 1, 2}, 2},
    };
    // Four vertices of three floats, where vertex 1 is (3, 4, 5).
    float vertices[4 * 3];
    for (int i = 0; i < 12; ++i)
        vertices[i] = float(i);
    Matrix4x4f move;
    move.SetTranslate(Vector3f(100.0f, 0.0f, 0.0f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "topology " << c.topology);
        m_Device.ResetFrameStats();
        m_Device.BeginDynamicBatching(1, 1, 12, 16, 32, c.topology);
        // The second mesh starts at its vertex 0 after four vertices of the first.
        for (size_t m = 0; m < c.meshes.size(); ++m)
            m_Device.DynamicBatchMesh(move, reinterpret_cast<const uint8_t*>(vertices), 0, 4, c.meshes[m].data(), uint32_t(c.meshes[m].size()), 0);
        m_Device.EndDynamicBatching(0);
        const TestDynamicVBO::Released& released = vbo.m_Released.back();
        EXPECT_EQ(uint32_t(c.written.size()), released.desc.indexCount);
        // The released bytes hold 16-bit indices, two bytes each.
        std::vector<uint16_t> indices(released.indices.size() / 2);
        std::memcpy(indices.data(), released.indices.data(), released.indices.size());
        EXPECT_EQ(c.written, indices);
        EXPECT_EQ(c.primitives, m_Device.GetFrameStats().counters.dynamicBatchedPrimitives);
        EXPECT_EQ(c.meshes.size(), m_Device.GetFrameStats().counters.dynamicBatchedMeshes);
        EXPECT_EQ(1u, m_Device.GetFrameStats().counters.dynamicBatches);
    }
    // Byte 12 is the second vertex of the last batch. Its x of 3 was moved by 100 while it was
    // written, and its y of 4 is unchanged.
    float first[3];
    std::memcpy(first, vbo.m_Released.back().vertices.data() + 12, sizeof(first));
    EXPECT_EQ(103.0f, first[0]);
    EXPECT_EQ(4.0f, first[1]);
    // One draw per case, including the first, which holds no primitives.
    EXPECT_EQ(5u, vbo.m_Draws.size());
    // The vertices are already transformed when they are written, so the draw must not leave the
    // mesh's matrix behind as the world matrix.
    EXPECT_EQ(kMatrix4x4Identity[12], m_Device.GetWorldMatrix()[12]);

    // Nothing happens without an open batch.
    m_Device.EndDynamicBatching(0);
    EXPECT_EQ(5u, vbo.m_Draws.size());
}

namespace
{
// A device whose vertex stage is active unless a test turns it off, over the test dynamic buffer.
class ImmediateTestDevice : public ObservingGfxDevice
{
public:
    // Ending a batch draws only while stage 1 is active, so this flag stands for an applied pass.
    bool IsShaderActive(int32_t stage) const override { return m_ShaderActive && stage == 1; }
    bool m_ShaderActive = true;
};

class DrawImmediateTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        GfxDeviceTest::SetUp();
        SetDynamicVBOFactory(CreateTestDynamicVBO);
        // The factory has to be set before the first GetDynamicVBO call, which is where the device
        // gets its buffer.
        m_VBO = static_cast<TestDynamicVBO*>(m_Immediate.GetDynamicVBO());
    }
    // Vertex k (from 1) lies at x = k.
    void Draw(uint32_t type, uint32_t count)
    {
        // The mask 0x9 has bits 0 and 3 set, the channels of position and colour.
        m_Immediate.ImmediateBegin(type, 0x9);
        for (uint32_t k = 1; k <= count; ++k)
            m_Immediate.ImmediateVertex(float(k), 0.0f, 0.0f);
        m_Immediate.ImmediateEnd();
    }
    std::vector<uint32_t> ReleasedCounts() const
    {
        std::vector<uint32_t> counts;
        for (const TestDynamicVBO::Released& chunk : m_VBO->m_Released)
            counts.push_back(chunk.desc.vertexCount);
        return counts;
    }
    // Copied out with memcpy because the released vertices are a plain byte array without a
    // promise of alignment.
    static ImmediateVertex VertexOf(const TestDynamicVBO::Released& chunk, size_t index)
    {
        ImmediateVertex vertex;
        std::memcpy(&vertex, chunk.vertices.data() + index * sizeof(vertex), sizeof(vertex));
        return vertex;
    }

    ImmediateTestDevice m_Immediate;
    TestDynamicVBO* m_VBO = nullptr;
};
}

TEST_F(DrawImmediateTest, BatchesAreDrawnInChunksOf768VerticesSplitOnPrimitiveBoundaries)
{
    struct Case
    {
        uint32_t type;
        uint32_t vertices;
        std::vector<uint32_t> released;
        std::vector<uint32_t> drawn;
    };
    // 768 divides by 2, 3 and 4, so lists of lines, triangles and quads can be cut there without
    // splitting a primitive: 3000 = 3 x 768 + 696. A triangle strip of 769 goes on with two
    // repeated vertices and one new one, which gives 3. A chunk too small for one primitive is
    // released but not drawn, as with 2 triangle vertices.
    const Case cases[] = {
        {kPrimitiveTriangles, 3, {3}, {3}},
        {kPrimitiveTriangles, 2, {2}, {}},
        {kPrimitiveTriangles, 3000, {768, 768, 768, 696}, {768, 768, 768, 696}},
        {kPrimitiveTriangleStrip, 769, {768, 3}, {768, 3}},
        {kPrimitiveLineStrip, 769, {768, 1}, {768}},
        {kPrimitiveQuads, 3, {3}, {}},
        {kPrimitiveLines, 1537, {768, 768, 1}, {768, 768}},
        {kPrimitivePoints, 1, {1}, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.vertices << " vertices");
        // Both lists are emptied for each case, because the test buffer collects over its whole
        // life.
        m_VBO->m_Released.clear();
        m_VBO->m_Draws.clear();
        Draw(c.type, c.vertices);
        EXPECT_EQ(c.released, ReleasedCounts());
        EXPECT_EQ(c.drawn, m_VBO->m_Draws);
        for (const TestDynamicVBO::Released& chunk : m_VBO->m_Released)
        {
            // Position 3, normal 3, colour 4 and four texture coordinates of 3 make 22 floats, or
            // 88 bytes. The stride is the same whatever the channel mask.
            EXPECT_EQ(88u, chunk.desc.vertexStride);
            EXPECT_EQ(int32_t(c.type), chunk.desc.primitiveKind);
        }
        EXPECT_FALSE(m_Immediate.GetDrawImmediate()->IsCollecting());
    }
    // The strip goes on in the second chunk with vertices 767 and 768 repeated.
    m_VBO->m_Released.clear();
    Draw(kPrimitiveTriangleStrip, 769);
    ASSERT_EQ(2u, m_VBO->m_Released.size());
    const TestDynamicVBO::Released& second = m_VBO->m_Released[1];
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(float(767 + i), VertexOf(second, i).position[0]) << i;
    // Three vertices in the second chunk make one triangle, the one that would be lost if the
    // strip were cut without repeating.
    EXPECT_EQ(1u, GetImmediatePrimitiveCount(kPrimitiveTriangleStrip, second.desc.vertexCount));
}

TEST_F(DrawImmediateTest, AttributesCarryToFollowingVerticesAndBeginResetsThem)
{
    m_Immediate.ImmediateColor(0.5f, 0.5f, 0.5f, 0.5f);
    m_Immediate.ImmediateBegin(kPrimitiveTriangles, 0x9);
    m_Immediate.ImmediateVertex(1.0f, 2.0f, 3.0f);
    m_Immediate.ImmediateColor(0.25f, 0.0f, 0.0f, 1.0f);
    m_Immediate.ImmediateNormal(0.0f, 1.0f, 0.0f);
    m_Immediate.ImmediateTexCoordAll(7.0f, 8.0f, 9.0f);
    // Replaces unit 2 alone; units 0, 1 and 3 keep the values set for all units.
    m_Immediate.ImmediateTexCoord(2, 1.0f, 2.0f, 3.0f);
    // Units 4 and -1 lie outside the four units and must be ignored without writing past the
    // array.
    m_Immediate.ImmediateTexCoord(4, 5.0f, 5.0f, 5.0f);
    m_Immediate.ImmediateTexCoord(-1, 5.0f, 5.0f, 5.0f);
    m_Immediate.ImmediateVertex(4.0f, 5.0f, 6.0f);
    // A second Begin changes neither the type nor the batch.
    m_Immediate.ImmediateBegin(kPrimitiveLines, 0);
    // No attribute was set since the vertex before, so this one has to repeat its colour and
    // coordinates.
    m_Immediate.ImmediateVertex(7.0f, 8.0f, 9.0f);
    m_Immediate.ImmediateEnd();

    ASSERT_EQ(1u, m_VBO->m_Released.size());
    const TestDynamicVBO::Released& chunk = m_VBO->m_Released[0];
    EXPECT_EQ(int32_t(kPrimitiveTriangles), chunk.desc.primitiveKind);
    ASSERT_EQ(3u, chunk.desc.vertexCount);
    const ImmediateVertex first = VertexOf(chunk, 0), second = VertexOf(chunk, 1), third = VertexOf(chunk, 2);
    // The colour set before Begin was lost to white.
    EXPECT_EQ(1.0f, first.color[0]);
    EXPECT_EQ(3.0f, first.position[2]);
    // The first vertex was sent before any coordinates, so it holds the zeros that Begin put
    // there.
    EXPECT_EQ(0.0f, first.texCoords[3][0]);
    EXPECT_EQ(0.25f, second.color[0]);
    EXPECT_EQ(1.0f, second.normal[1]);
    const float expectedTexCoords[4][3] = {{7, 8, 9}, {7, 8, 9}, {1, 2, 3}, {7, 8, 9}};
    EXPECT_EQ(0, std::memcmp(expectedTexCoords, second.texCoords, sizeof(expectedTexCoords)));
    EXPECT_EQ(0, std::memcmp(second.texCoords, third.texCoords, sizeof(expectedTexCoords)));
    EXPECT_EQ(0.25f, third.color[0]);

    // The draw takes the channels of the applied pass: position and colour.
    ASSERT_EQ(1u, m_VBO->m_DrawParams.size());
    EXPECT_EQ(0x9u, m_VBO->m_DrawParams[0].channelMask);
    const RecordingVertexDeclaration& declaration = *static_cast<RecordingVertexDeclaration*>(m_VBO->m_DrawParams[0].declaration);
    // Stream mask 1: both channels come from one stream.
    EXPECT_EQ(1u, declaration.GetStreamMask());
    EXPECT_EQ(3, declaration.m_Layout.channels[0].dimension);
    // The colour follows position and normal, 2 x 12 = 24 bytes into the vertex.
    EXPECT_EQ(24, declaration.m_Layout.channels[3].offset);
    EXPECT_EQ(4, declaration.m_Layout.channels[3].dimension);
    // The normal is stored in each vertex but is not in the mask 0x9, so the declaration leaves it
    // out.
    EXPECT_EQ(0, declaration.m_Layout.channels[1].dimension);

    // The current vertex survives End; InvalidateState resets it.
    EXPECT_EQ(0.25f, m_Immediate.GetDrawImmediate()->GetCurrentVertex().color[0]);
    m_Immediate.InvalidateState();
    EXPECT_EQ(1.0f, m_Immediate.GetDrawImmediate()->GetCurrentVertex().color[0]);
    EXPECT_EQ(0.0f, m_Immediate.GetDrawImmediate()->GetCurrentVertex().texCoords[2][1]);
    EXPECT_EQ(-1, m_Immediate.GetState().forceCullMode);
    EXPECT_TRUE(m_Immediate.GetState().stateDirty);
}

TEST_F(DrawImmediateTest, WithoutAnAppliedPassTheBatchIsConsumedLoggedAndNotDrawn)
{
    m_Immediate.m_ShaderActive = false;
    ScopedLogCapture log;
    Draw(kPrimitiveTriangles, 3);
    // The chunk has to be released even though nothing is drawn, or the dynamic buffer would stay
    // held.
    EXPECT_EQ(std::vector<uint32_t>{3}, ReleasedCounts());
    EXPECT_TRUE(m_VBO->m_Draws.empty());
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("GL.End requires material.SetPass before!", log.GetEntries()[0].message);
    // Once per full chunk.
    Draw(kPrimitiveTriangles, 800);
    // 800 vertices fill two chunks, 768 and 32. Each logs once, which with the earlier message
    // makes 3.
    EXPECT_EQ(3u, log.GetEntries().size());
    EXPECT_TRUE(m_VBO->m_Draws.empty());
}

TEST_F(DrawImmediateTest, WithoutAChunkEveryCallUpToEndIsIgnored)
{
    m_VBO->m_Refuse = true;
    ScopedLogCapture log;
    Draw(kPrimitiveTriangles, 3);
    // One request for three vertices: after Begin was refused a chunk, the vertices do not ask
    // again.
    EXPECT_EQ(1, m_VBO->m_ChunksRequested);
    EXPECT_TRUE(m_VBO->m_Released.empty());
    EXPECT_TRUE(log.GetEntries().empty());
    EXPECT_FALSE(m_Immediate.GetDrawImmediate()->IsCollecting());
    // End and Vertex without Begin do nothing either.
    m_VBO->m_Refuse = false;
    m_Immediate.ImmediateVertex(1, 2, 3);
    m_Immediate.ImmediateEnd();
    EXPECT_TRUE(m_VBO->m_Released.empty());
}

TEST_F(DrawImmediateTest, ScriptCallsBeginWithTheAppliedPassChannelsAndTakeOnlyTheGLModes)
{
    struct Case
    {
        int32_t mode;
        bool taken;
        uint32_t type;
    };
    // Modes 1, 2, 4, 5 and 7 have a primitive type. For the others the function answers false, and
    // the type it leaves is not looked at.
    const Case cases[] = {{0, false, 0},
                          {1, true, kPrimitiveLines},
                          {2, true, kPrimitiveLineStrip},
                          {3, false, 0},
                          {4, true, kPrimitiveTriangles},
                          {5, true, kPrimitiveTriangleStrip},
                          {6, false, 0},
                          {7, true, kPrimitiveQuads},
                          {-1, false, 0}};
    for (const Case& c : cases)
    {
        uint32_t type = 99;
        EXPECT_EQ(c.taken, GLBeginModeToPrimitiveType(c.mode, type)) << c.mode;
        if (c.taken)
        {
            EXPECT_EQ(c.type, type) << c.mode;
        }
    }

    // The GL_ calls take no device and act on the main one, so it must be set for them and cleared
    // again before the fixture's device goes.
    SetGfxDevice(&m_Immediate);
    // The mask set here has to reach the draw parameters, since GL_Begin itself is given the mode
    // alone.
    SetScriptPassChannels(0x11);
    GL_Begin(7);
    GL_TexCoord3(1.0f, 2.0f, 3.0f);
    for (int i = 0; i < 4; ++i)
        GL_Vertex3(float(i), 0.0f, 0.0f);
    GL_End();
    SetGfxDevice(nullptr);
    // Puts the process-wide mask back to -1, so that later tests do not draw with these channels.
    SetScriptPassChannels(-1);
    ASSERT_EQ(1u, m_VBO->m_Released.size());
    EXPECT_EQ(int32_t(kPrimitiveQuads), m_VBO->m_Released[0].desc.primitiveKind);
    EXPECT_EQ(std::vector<uint32_t>{4}, m_VBO->m_Draws);
    EXPECT_EQ(0x11u, m_VBO->m_DrawParams[0].channelMask);
    const ImmediateVertex last = VertexOf(m_VBO->m_Released[0], 3);
    EXPECT_EQ(3.0f, last.position[0]);
    // GL_TexCoord3 names no unit and sets all four, so y is 2 in each.
    for (const float* unit : last.texCoords)
        EXPECT_EQ(2.0f, unit[1]);
}

TEST_F(GfxDeviceTest, StateRecordsRoundTripAndCopyBetweenDevices)
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    m_Device.SetViewMatrix(view);
    m_Device.SetProjectionMatrix(Sequence());
    m_Device.SetGlobalDepthBias(2.0f, 3.0f);
    m_Device.SetStereoActiveEyes(1);
    GfxDeviceState saved;
    m_Device.SaveState(saved);

    // Three parts of the state are disturbed, the view, the bias and the inversion, so the restore
    // has something to put back in each.
    m_Device.SetViewMatrix(kMatrix4x4Identity);
    m_Device.SetGlobalDepthBias(0.0f, 0.0f);
    m_Device.SetInvertProjectionMatrix(true);
    m_Device.RestoreState(saved);
    GfxDeviceState restored;
    m_Device.SaveState(restored);
    EXPECT_TRUE(SameState(saved, restored));
    float bias, slope;
    m_Device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(2.0f, bias);
    EXPECT_EQ(3.0f, slope);

    RecordingGfxDevice other;
    other.CopyStateFrom(m_Device);
    GfxDeviceState copied;
    other.SaveState(copied);
    EXPECT_TRUE(SameState(saved, copied));
    // Element 14 is the view's z move of 3, read through the getter to show that the copied state
    // is in use.
    EXPECT_EQ(view[14], other.GetViewMatrix()[14]);
}

TEST_F(GfxDeviceTest, StereoMatricesOfUnsupportedKindsAreRefused)
{
    ScopedLogCapture log;
    Matrix4x4f m = Sequence();
    m_Device.SetStereoMatrix(1, 3, m);
    Matrix4x4f out = kMatrix4x4Identity;
    m_Device.GetStereoMatrix(0, 2, out);
    // The refused set logs twice, once for the kind and once for the parameter, and the refused
    // get once, which makes 3.
    ASSERT_EQ(3u, log.GetEntries().size());
    EXPECT_EQ("Trying to set an unsupported stereo matrix.", log.GetEntries()[0].message);
    EXPECT_EQ("Invalid param to SetStereoMatrix()", log.GetEntries()[1].message);
    EXPECT_EQ("Trying to get an unsupported stereo matrix.", log.GetEntries()[2].message);
    // A refused get leaves the output matrix as it was, so callers keep their own starting value.
    EXPECT_EQ(kMatrix4x4Identity[1], out[1]);

    m_Device.SetStereoMatrix(1, 17, m);
    m_Device.GetStereoMatrix(1, 17, out);
    EXPECT_EQ(m[1], out[1]);
    // Push and pop save and restore the per-eye constant block.
    const float* block = m_Device.GetStereoExtension().GetBlock(1);
    m_Device.PushStereoMatrices();
    m_Device.SetStereoMatrix(1, 17, kMatrix4x4Identity);
    // Byte 640 + 64 lies one 64-byte matrix past byte 640; divided by 4 it becomes a float index,
    // and 1 more picks element 1, so index 177. The pointer taken earlier still sees the change,
    // because push and pop work on the block in place.
    EXPECT_EQ(0.0f, block[(640 + 64) / 4 + 1]);
    m_Device.PopStereoMatrices();
    EXPECT_EQ(m[1], block[(640 + 64) / 4 + 1]);
    m_Device.PopStereoMatrices(); // nothing left to pop: ignored
    // The pop without a push adds no message either.
    EXPECT_EQ(3u, log.GetEntries().size());

    // View changes reach the eyes only while stereo is enabled.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, 7.0f));
    m_Device.SetViewMatrix(view);
    m_Device.GetStereoMatrix(0, kStereoMatrixView, out);
    // The view was set while stereo was off, so the eye still has its old matrix with 0 here.
    EXPECT_EQ(0.0f, out[14]);
    m_Device.SetStereoEnabled(true);
    m_Device.SetViewMatrix(view);
    m_Device.GetStereoMatrix(0, kStereoMatrixView, out);
    EXPECT_EQ(7.0f, out[14]);
}

TEST_F(GfxDeviceTest, TransientDrawsAddTheDefaultStreamWhenTheLayoutReadsIt)
{
    GfxBufferDesc desc;
    desc.size = 96;
    GfxBufferRecord vertices;
    vertices.buffer = m_Device.CreateBuffer(desc);
    // A value of 1 means that the given offset is used as it is, without adding a ring's start.
    vertices.explicitPlacement = 1;
    GfxBufferRecord indices;
    VertexChannelsInfo layout = {};
    layout.channels[3].stream = 1;
    layout.channels[3].format = 2;
    VertexDeclaration declaration(layout);
    // Channel 3 reads stream 1, so bit 1 is set. That bit is what makes the draw add the default
    // vertex buffer as a second stream.
    EXPECT_EQ(2u, declaration.GetStreamMask());
    DrawBuffersRange ranges[2];
    ranges[0].vertexCount = 3;
    ranges[1].baseVertex = 2;
    ranges[1].firstVertex = 1;
    // This range reaches vertex 2 + 1 + 6 = 9. The default stream has to cover it, so it is
    // rounded up to 16 vertices of 20 bytes, the 320 in the log.
    ranges[1].vertexCount = 6;
    GeometryJobFence fence = 4;
    m_Device.m_Calls.clear();
    m_Device.DrawBuffersTransient(vertices, 12, indices, 2, fence, ranges, 2, &declaration);
    // The draw uses up the fence and clears the caller's copy, so it is not waited for twice.
    EXPECT_EQ(kNoGeometryJobFence, fence);
    EXPECT_EQ(Calls({"CreateBuffer(320, 20, 1, 0)",
                     "InitializeBuffer(buffer 320, true, 0)",
                     "DrawBuffersStereoAware(null, 2, buffer 96/12 buffer 320/20, 0:0:0 0:2:1)"}),
              m_Device.m_Calls);

    // Data in the rings is drawn from their latest allocations: the vertex ring's start in
    // vertices goes to the base vertex of an indexed draw (the first vertex otherwise), the index
    // ring's start to the first index byte.
    struct Case
    {
        bool vertexInRing;
        bool indexed;
        bool indexInRing;
        const char* drawn;
    };
    const Case cases[] = {
        {true, true, false, "DrawBuffersStereoAware(buffer 96, 2, buffer 96/12, 0:10:0 0:12:1)"},
        {true, false, false, "DrawBuffersStereoAware(null, 2, buffer 96/12, 0:0:10 0:2:11)"},
        {false, true, true, "DrawBuffersStereoAware(buffer 96, 2, buffer 96/12, 64:0:0 64:2:1)"},
    };
    // 120 bytes at a stride of 12 are 10 vertices. In the logged triples of first index byte, base
    // vertex and first vertex, an indexed draw has 0 and 2 raised to 10 and 12 in the middle, and
    // one without indices has 0 and 1 raised to 10 and 11 at the end.
    m_Device.SetTransientRingAllocationStart(kTransientRingVertex, 120);
    m_Device.SetTransientRingAllocationStart(kTransientRingIndex, 64);
    for (const Case& c : cases)
    {
        GfxBufferRecord v = vertices;
        v.explicitPlacement = c.vertexInRing ? 0 : 1;
        v.ringKind = kTransientRingVertex;
        GfxBufferRecord i;
        i.buffer = c.indexed ? vertices.buffer : nullptr;
        i.ringKind = c.indexInRing ? kTransientRingIndex : kTransientRingNone;
        m_Device.m_Calls.clear();
        // With no declaration given, the default stream is not added, so the log shows one vertex
        // buffer.
        m_Device.DrawBuffersTransient(v, 12, i, 2, fence, ranges, 2, nullptr);
        EXPECT_EQ(Calls({c.drawn}), m_Device.m_Calls);
    }
    // The ring offsets go into a copy of the ranges; the caller's array is unchanged and can be
    // used for the next case.
    EXPECT_EQ(3u, ranges[0].vertexCount);
    EXPECT_EQ(2u, ranges[1].baseVertex);
}

TEST_F(GfxDeviceTest, RenderSurfacesAreMadeThroughThePlatformHooks)
{
    RenderSurfaceHandle color = m_Device.CreateRenderColorSurfaceSimple(TextureID(30), 64, 32, 0, 1, 2, 8, 0);
    ASSERT_TRUE(color.IsValid());
    // The simple form takes no mip limit and passes -1, which means no limit.
    EXPECT_EQ(-1, color.object->mipLimit);
    EXPECT_EQ(1, color.object->samples);
    EXPECT_TRUE(color.object->colorSurface);
    // The current target size is read from the active colour surface, so it is set by hand here.
    m_Device.m_ActiveColor = color;
    EXPECT_EQ(64, m_Device.GetCurrentTargetWidth());
    EXPECT_EQ(32, m_Device.GetCurrentTargetHeight());
    EXPECT_FALSE(m_Device.IsRenderingToBackBuffer());
    m_Device.DestroyRenderSurface(color);
    // The destroy call takes the handle by reference and empties it, so it cannot be used again by
    // mistake.
    EXPECT_FALSE(color.IsValid());
    EXPECT_EQ(Calls({"CreateColorRenderSurfacePlatform(64, 32, 8)", "DestroyRenderSurfacePlatform(64, 32)"}), m_Device.m_Calls);

    // A surface the backend could not make is kept, marked as having no GPU storage.
    m_Device.m_PlatformSurfaceResult = false;
    const std::pair<RenderSurfaceHandle, uint32_t> failed[] = {
        {m_Device.CreateRenderDepthSurface(TextureID(31), 16, 16, 1, 1, 2, 3, 0), 0u},
        {m_Device.CreateRenderColorSurfaceSimple(TextureID(32), 16, 16, 1, 1, 2, 8, kSurfaceFlagMemoryless), kSurfaceFlagMemoryless}};
    for (auto [surface, requested] : failed)
    {
        ASSERT_TRUE(surface.IsValid());
        // The failure flag is added to the flags asked for and does not replace them, so the
        // memoryless request can still be read. Such a surface is valid and has to be destroyed
        // like any other.
        EXPECT_EQ(requested | kSurfaceFlagPlatformCreationFailed, surface.object->flags);
        m_Device.DestroyRenderSurface(surface);
    }

    // Back-buffer surfaces are left alone.
    RenderSurfaceHandle back = m_Device.GetBackBufferColorSurface();
    m_Device.SetBackBufferColorDepthSurface(nullptr, nullptr);
    m_Device.DestroyRenderSurface(back);
    // The handle stays usable: destroying must recognise a back-buffer surface and return early.
    EXPECT_TRUE(back.IsValid());
}

TEST_F(GfxDeviceTest, RenderSurfacesStartAtTheirFullSizeAndCountTheirMips)
{
    struct Case
    {
        bool color;
        int32_t width, height, depth, dimension, mipLimit;
        bool capsLimitMips;
        uint32_t flags;
        int expectedMips;
    };
    // A full chain halves the largest side down to 1: 256 gives 9 levels, 64 gives 7 and 16 gives
    // 5. A volume counts its depth of 64 as a side, while 64 array slices leave 16 as the largest.
    const Case cases[] = {
        {true, 256, 64, 1, 2, -1, true, 0, 0},                                     // no mipmaps asked for
        {true, 256, 64, 1, 2, -1, true, kSurfaceFlagMipmaps, 9},                   // full chain from the larger side
        {true, 256, 64, 1, 2, 3, true, kSurfaceFlagMipmaps, 3},                    // limited
        {true, 256, 64, 1, 2, 0, true, kSurfaceFlagMipmaps, 0},                    // a limit of 0 counts too
        {true, 256, 64, 1, 2, 3, false, kSurfaceFlagMipmaps, 9},                   // caps cannot limit
        {true, 256, 64, 1, 2, 20, true, kSurfaceFlagMipmaps, 9},                   // a limit past the chain
        {true, 16, 16, 64, kSurfaceDimension3D, -1, true, kSurfaceFlagMipmaps, 7}, // volume: depth counts
        {true, 16, 16, 64, 5, -1, true, kSurfaceFlagMipmaps, 5},                   // array slices do not
        {false, 256, 64, 1, 2, -1, true, kSurfaceFlagMipmaps, 9},                  // depth surfaces keep the full chain
    };
    for (const Case& c : cases)
    {
        // A limit takes effect just when this cap is set; without it a limit of 3 still gives all
        // 9 levels.
        GetGraphicsCaps().hasMipLevelLimit = c.capsLimitMips;
        RenderSurfaceHandle surface =
            c.color ? m_Device.CreateRenderColorSurface(TextureID(40), c.width, c.height, 1, c.depth, c.mipLimit, c.dimension, 8, c.flags)
                    : m_Device.CreateRenderDepthSurface(TextureID(40), c.width, c.height, 1, c.depth, c.dimension, 3, c.flags);
        ASSERT_TRUE(surface.IsValid());
        EXPECT_EQ(c.expectedMips, surface.object->mipCount) << c.width << "x" << c.height << "x" << c.depth << " limit " << c.mipLimit;
        EXPECT_EQ(c.width, surface.object->currentWidth);
        EXPECT_EQ(c.height, surface.object->currentHeight);
        EXPECT_EQ(kGfxLoadActionDontCare, surface.object->loadAction);
        m_Device.DestroyRenderSurface(surface);
    }
}

namespace
{
class AliasingGfxDevice : public ObservingGfxDevice
{
public:
    // Logs from the alias itself, so the entry shows what the new record holds at the moment the
    // backend is called.
    void AliasRenderSurfaceTexture(RenderSurfaceBase* surface, TextureID source) override
    {
        Log("AliasRenderSurfaceTexture", surface->textureID.m_ID, source.m_ID, surface->width);
    }
};
}

TEST_F(GfxDeviceTest, AnAliasCopiesTheSourceUnderANewTextureID)
{
    AliasingGfxDevice device;
    // An empty source gives an empty alias instead of a record with nothing behind it.
    const RenderSurfaceHandle none = device.AliasRenderSurface(TextureID(51), RenderSurfaceHandle());
    EXPECT_FALSE(none.IsValid());

    for (bool color : {true, false})
    {
        RenderSurfaceHandle source = color ? device.CreateRenderColorSurfaceSimple(TextureID(50), 64, 32, 4, 1, 2, 8, kSurfaceFlagMipmaps)
                                           : device.CreateRenderDepthSurface(TextureID(50), 64, 32, 4, 1, 2, 3, 0);
        // The backend's bytes past the common head are copied as well.
        std::memset(static_cast<void*>(source.object + 1), 0x5a, device.GetRenderSurfaceRecordSize(color) - sizeof(RenderSurfaceBase));
        device.m_Calls.clear();
        RenderSurfaceHandle alias = device.AliasRenderSurface(TextureID(51), source);
        ASSERT_TRUE(alias.IsValid());
        EXPECT_NE(source.object, alias.object);
        // The alias already has its own ID, 51, and the copied width, 64, when the backend hook
        // runs, so the hook may rely on a complete record.
        EXPECT_EQ(Calls({"AliasRenderSurfaceTexture(51, 50, 64)"}), device.m_Calls);
        EXPECT_EQ(51u, alias.object->textureID.m_ID);
        EXPECT_EQ(50u, source.object->textureID.m_ID);
        EXPECT_EQ(color, alias.object->colorSurface);
        EXPECT_EQ(source.object->samples, alias.object->samples);
        EXPECT_EQ(source.object->mipCount, alias.object->mipCount);
        EXPECT_EQ(source.object->flags, alias.object->flags);
        // The record size depends on colour or depth, so the part behind the common head has to be
        // computed for each kind.
        const size_t tail = device.GetRenderSurfaceRecordSize(color) - sizeof(RenderSurfaceBase);
        EXPECT_EQ(0, std::memcmp(source.object + 1, alias.object + 1, tail));
        // Alias and source are separate records, and each has to be destroyed on its own.
        device.DestroyRenderSurface(alias);
        device.DestroyRenderSurface(source);
    }
}

namespace
{
class CountedFrameTiming : public FrameTimingManager
{
public:
    explicit CountedFrameTiming(int& destroyed)
        : m_Destroyed(destroyed)
    {
    }
    ~CountedFrameTiming() override { ++m_Destroyed; }

private:
    // Refers to a counter in the test, which therefore has to be declared before the device and
    // outlive it.
    int& m_Destroyed;
};

// Makes the inherited setter callable from a test through a using declaration.
class FrameTimingGfxDevice : public RecordingGfxDevice
{
public:
    using GfxDevice::SetFrameTimingManager;
};
}

TEST(GfxDeviceFrameTiming, TheDeviceOwnsItsFrameTimingObject)
{
    int destroyed = 0;
    {
        FrameTimingGfxDevice device;
        EXPECT_EQ(nullptr, device.GetFrameTimingManager());
        // Allocated under the device's own memory label, because from the next line on the device
        // owns the object and frees it.
        FrameTimingManager* first = VZ_NEW(CountedFrameTiming, device.GetMemoryLabel())(destroyed);
        device.SetFrameTimingManager(first);
        device.SetFrameTimingManager(first); // handing over the same object keeps it
        EXPECT_EQ(first, device.GetFrameTimingManager());
        EXPECT_EQ(0, destroyed);
        // The object held before is destroyed at the moment of replacement, which gives the count
        // of 1.
        device.SetFrameTimingManager(VZ_NEW(CountedFrameTiming, device.GetMemoryLabel())(destroyed));
        EXPECT_EQ(1, destroyed);
        EXPECT_NE(nullptr, device.GetFrameTimingManager());
    }
    // The second object goes with the device, so the caller must not delete it.
    EXPECT_EQ(2, destroyed);
}

TEST_F(GfxDeviceTest, SharedMeshDataIsReleasedByReference)
{
    SharedMeshData* data = SharedMeshData::Create(kMemGeometry);
    data->Acquire();
    m_Device.ReleaseSharedMeshData(data);
    // The count starts at 1, Acquire makes it 2 and the first release leaves 1. The second release
    // lets the data go, so it is not read after that.
    EXPECT_EQ(1, data->GetRefCount());
    m_Device.ReleaseSharedMeshData(data);
    // Null is accepted, so callers need no check of their own.
    m_Device.ReleaseSharedMeshData(nullptr);
}

namespace
{
class CountedCommand : public GfxDeviceAsyncCommand
{
public:
    std::vector<std::string>* m_Log = nullptr;
    const char* m_Name = "";
    // Logged under the command's name, so that the completion can be placed among the calls of the
    // work function.
    void OnComplete() override { m_Log->push_back(std::string(m_Name) + " done"); }
};

class CountedObject : public GfxSharedObject
{
public:
    explicit CountedObject(int* destroyed)
        : m_Destroyed(destroyed)
    {
    }
    // Counts through a pointer, since the counter has to be readable after the object is gone.
    ~CountedObject() override { ++*m_Destroyed; }
    int* m_Destroyed;
};
}

TEST_F(GfxDeviceTest, AsyncWorkAndSharedReleasesFollowTheirOrder)
{
    std::vector<std::string> log;
    CountedCommand a, b;
    a.m_Log = b.m_Log = &log;
    a.m_Name = "a";
    b.m_Name = "b";
    GfxDeviceAsyncCommand* items[2] = {&a, &b};
    // The device is cast to its base type first, so that the address stored as void* is the same
    // one that GetDevice returns when the two are compared.
    m_Device.ExecuteAsync(
        2,
        [](GfxDeviceAsyncCommand* item, void* userData) {
            CountedCommand* command = static_cast<CountedCommand*>(item);
            command->m_Log->push_back(std::string(command->m_Name) + (item->GetDevice() == userData ? " on device" : " elsewhere"));
        },
        items,
        static_cast<GfxDevice*>(&m_Device),
        JobFence());
    // Each item is completed before the next one starts, and its device is set before the work
    // function sees it.
    EXPECT_EQ(Calls({"a on device", "a done", "b on device", "b done"}), log);

    int destroyed = 0;
    CountedObject* object = VZ_NEW(CountedObject, kMemDefault)(&destroyed);
    object->AddRef();
    // Two references are held, so the first release must leave the object alive and the second
    // destroys it.
    m_Device.ReleaseSharedObject(object);
    EXPECT_EQ(0, destroyed);
    m_Device.ReleaseSharedObject(object);
    EXPECT_EQ(1, destroyed);

    SharedTextureData* store = SharedTextureData::Create(kMemDefault, 4, 4, 4, 64, 1, 1, true, false);
    store->AddRef();
    m_Device.ReleaseSharedTextureData(store);
    // The same counting as above: the store is read once more while one reference is left, and the
    // last release then gives it up.
    EXPECT_EQ(1, store->GetRefCount());
    m_Device.ReleaseSharedTextureData(store);
}

TEST_F(GfxDeviceTest, PluginEventsBracketTheirCallbackWithPluginRendering)
{
    static int s_Seen;
    s_Seen = 0;
    SetPluginRenderEventSource([](void (*visit)(GfxPluginEventCallback, void*), void* context) {
        visit([](int32_t eventID) { s_Seen += eventID; }, context);
        // A null callback may turn up among the visited ones and has to be skipped.
        visit(nullptr, context);
    });
    // Without a main-thread device nothing is sent.
    const bool hadDevice = HasGfxDevice();
    SetGfxDeviceAvailable(false);
    m_Device.IssuePluginEvent(5);
    EXPECT_EQ(0, s_Seen);
    SetGfxDeviceAvailable(true);
    // Cleared so that the dirty state seen at the end can come from the second event alone.
    m_Device.ClearStateDirty();
    m_Device.IssuePluginEvent(5);
    // The flag is process-wide and goes back to what it was before this test.
    SetGfxDeviceAvailable(hadDevice);
    SetPluginRenderEventSource(nullptr);
    // Exactly 5: the event with no device available added nothing, and the second one ran its
    // callback once.
    EXPECT_EQ(5, s_Seen);
    // Plug-in rendering invalidates the state around the callback.
    EXPECT_TRUE(m_Device.GetState().stateDirty);
}

TEST_F(GfxDeviceTest, FrameBufferInputsBecomeGlobalTexturesByIndex)
{
    // The context is made here just when none exists, and is removed at the end under the same
    // condition, so another owner's context is left alone.
    const bool hadContext = HasGlobalPassContext();
    if (!hadContext)
        CreateGlobalPassContext();
    ShaderPropertySheet& sheet = GetGlobalPassContext().properties;
    sheet.Clear(true);
    RenderSurfaceBase surfaces[9];
    const RenderSurfaceBase* inputs[9];
    for (int k = 0; k < 9; ++k)
    {
        // IDs 100 to 108 tell which surface ended up under which name.
        surfaces[k].textureID = TextureID(uint32_t(100 + k));
        surfaces[k].dimension = 2;
        inputs[k] = &surfaces[k];
    }
    m_Device.SetFrameBufferInputs(inputs, 9);
    for (int k = 0; k < 8; ++k)
    {
        const std::string name = "_VuzadFBInput" + std::to_string(k);
        const int32_t index = sheet.FindPropertyIndex(FastPropertyName(name.c_str()).index, kShaderPropertyTexture);
        ASSERT_GE(index, 0) << name;
        // The name takes the number of the input's position in the array, so input k is found with
        // ID 100 + k.
        EXPECT_EQ(100 + k, sheet.GetTextureByIndex(index).textureID);
        EXPECT_EQ(2, sheet.GetTextureByIndex(index).dimension);
    }
    // Only eight input names exist: the ninth input is dropped.
    EXPECT_EQ(8, sheet.GetEntryCount());
    // A later subpass rebinds the same names.
    m_Device.SetFrameBufferInputs(inputs + 3, 1);
    // The array now starts at surfaces[3], and its first element goes to the name with number 0,
    // which therefore changes from 100 to 103. The entry count stays at 8 because the name already
    // exists.
    EXPECT_EQ(103, sheet.GetTextureByIndex(sheet.FindPropertyIndex(m_Device.GetFrameBufferInputID(0), kShaderPropertyTexture)).textureID);
    EXPECT_EQ(8, sheet.GetEntryCount());
    sheet.Clear(false);
    if (!hadContext)
        DestroyGlobalPassContext();
}
