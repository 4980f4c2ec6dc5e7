// Asynchronous readback on the Metal device: copies through shared memory that complete on the
// kit's GPU thread, one copy per slice (one for a volume), and the requests that never start.
#include <condition_variable>
#include <mutex>
#include <thread>
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
constexpr int32_t kKind2D = 1, kKind3D = 2, kKindCube = 3;

class AsyncReadbackDataMetalTest : public MetalDeviceTest
{
protected:
    // Sizes the destination for 4-byte pixels and fills it with 0xEE, so bytes the readback fails
    // to write stand out. The request points into the vector, which must not be resized or
    // destroyed while a copy is in flight.
    static GfxAsyncReadbackRequest TextureRequest(TextureID id, int32_t kind, int32_t size, int32_t depth, std::vector<uint8_t>& destination)
    {
        GfxAsyncReadbackRequest request;
        request.resourceID = id.m_ID;
        request.resourceKind = kind;
        request.width = request.height = size;
        request.depth = depth;
        request.destinationFormat = kRGBA8;
        destination.assign(size_t(size) * size * 4 * depth, 0xEE);
        request.destination = destination.data();
        request.destinationSize = destination.size();
        return request;
    }
    static size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& line : lines)
            n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }
    static int32_t Status(const GfxAsyncReadbackData* data) { return data->m_Status.load(); }
};
}

TEST_F(AsyncReadbackDataMetalTest, AClearedSurfaceArrivesOnlyOnceItsCommandBufferCompletedOnTheGPUThread)
{
    GfxDeviceMetal& gfx = Create();
    EXPECT_TRUE(GetGraphicsCaps().hasAsyncReadback);
    // Keeps the commit from running the work on the calling thread; otherwise the record could
    // have arrived before the in-flight state is checked.
    m_Device->setExecutesAtCommit(false);
    const TextureID id = gfx.CreateTextureID();
    RenderSurfaceMetal* surface = Color(4, 4, kRGBA8, 1, 0, 2, 1, id);
    gfx.SetRenderTargets(Targets(surface));
    gfx.Clear(kGfxClearColor, ColorRGBAf{0.2f, 0.4f, 0.6f, 1.0f}, 1.0f, 0);
    gfx.BeforeDrawCall();

    // Holds the GPU thread inside the command buffer's completion, before the record's handler.
    std::mutex lock;
    std::condition_variable changed;
    // Both flags are guarded by the lock and captured by reference. The test does not return
    // before the handler is done with them, because the record's own handler arrives after it.
    bool held = false, released = false;
    std::thread::id gpuThread;
    gfx.GetCommandContext().GetCommandBuffer(true)->addCompletedHandler([&](MTLCommandBuffer*) {
        std::unique_lock<std::mutex> guard(lock);
        gpuThread = std::this_thread::get_id();
        held = true;
        changed.notify_all();
        // Waiting gives up the lock, so the test thread can take it to see held and later to set
        // released. The predicate covers a notification sent before the wait begins.
        changed.wait(guard, [&] { return released; });
    });
    GfxAsyncReadbackData* data = gfx.CreateAsyncReadbackData();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(kAsyncReadbackNotStartedOrFailed, Status(data));
    std::vector<uint8_t> pixels;
    gfx.RequestAsyncReadback(data, TextureRequest(id, kKind2D, 4, 1, pixels));
    {
        // This wait ends only if the request committed the command buffer by itself, as nothing
        // else here submits it.
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return held; });
    }
    EXPECT_EQ(kAsyncReadbackInFlight, Status(data)) << "committed, not waited for";
    gfx.UpdateAsyncReadbackData(data, false);
    EXPECT_EQ(kAsyncReadbackInFlight, Status(data));
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
    }
    // Has to come before the waiting update: while the GPU thread is held, the record cannot
    // arrive and that update would not return.
    changed.notify_all();
    gfx.UpdateAsyncReadbackData(data, true);
    EXPECT_EQ(kAsyncReadbackArrived, Status(data));
    // Reading gpuThread without the lock is fine at this point, since it was written before the
    // arrival that the waiting update has seen.
    EXPECT_NE(std::this_thread::get_id(), gpuThread);
    // The clear color times 255 gives 0.2 -> 51, 0.4 -> 102, 0.6 -> 153 and 1.0 -> 255, repeated
    // for the 4 x 4 = 16 pixels.
    EXPECT_EQ(Repeat({51, 102, 153, 255}, 16), pixels);
    // Waiting on an arrived record returns at once.
    gfx.UpdateAsyncReadbackData(data, true);
    EXPECT_EQ(kAsyncReadbackArrived, Status(data));

    gfx.DeleteAsyncReadbackData(data);
    Destroy(surface);
    gfx.FreeTextureID(id);
    EXPECT_TRUE(m_Device->validationErrors().empty());
}

TEST_F(AsyncReadbackDataMetalTest, ACubeIsReadSliceBySliceAndAVolumeInOneCopy)
{
    GfxDeviceMetal& gfx = Create();
    struct Case
    {
        int32_t kind;
        int32_t depth;
        size_t copies;
    };
    // Six cube faces take six copies, while the four planes of the volume take a single one.
    for (const Case& c : {Case{kKindCube, 6, 6}, Case{kKind3D, 4, 1}})
    {
        SCOPED_TRACE(c.kind);
        // Image i (face or depth plane) holds bytes of value i + 1.
        std::vector<uint8_t> texels;
        // Each image is 2 * 2 * 4 = 16 bytes of one value, so a swapped, missing or misplaced
        // image shows up in the comparison with the pixels read back.
        for (int32_t image = 0; image < c.depth; ++image)
            texels.insert(texels.end(), 2 * 2 * 4, uint8_t(image + 1));
        const TextureID id = gfx.CreateTextureID();
        if (c.kind == kKindCube)
            gfx.UploadTextureCube(id, texels.data(), texels.size(), 2, kRGBA8, 1, 0);
        else
            gfx.UploadTexture3D(id, texels.data(), texels.size(), 2, 2, c.depth, kRGBA8, 1, 0);
        // The request commits this command buffer, and the context may let go of it afterwards.
        // The extra reference keeps its log readable for counting the copies, and the release
        // below balances it.
        MTLCommandBuffer* commandBuffer = MTLRetain(gfx.GetCommandContext().GetCommandBuffer(true));
        GfxAsyncReadbackData* data = gfx.CreateAsyncReadbackData();
        std::vector<uint8_t> pixels;
        gfx.RequestAsyncReadback(data, TextureRequest(id, c.kind, 2, c.depth, pixels));
        gfx.UpdateAsyncReadbackData(data, true);
        EXPECT_EQ(kAsyncReadbackArrived, Status(data));
        EXPECT_EQ(c.copies, CountPrefix(commandBuffer->log(), "blit copyFromTextureToBuffer"));
        EXPECT_EQ(texels, pixels);
        commandBuffer->release();
        gfx.DeleteAsyncReadbackData(data);
        gfx.DeleteTexture(id);
        gfx.FreeTextureID(id);
    }
    EXPECT_TRUE(m_Device->validationErrors().empty());
}

TEST_F(AsyncReadbackDataMetalTest, BufferRangesSkipTheCounterWordAndEmptyOrUnknownRequestsNeverStart)
{
    GfxDeviceMetal& gfx = Create();
    GfxBufferDesc desc;
    desc.size = 16;
    desc.stride = 4;
    desc.usage = 0x20;
    GfxBuffer* buffer = gfx.CreateBuffer(desc);
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    gfx.InitializeBuffer(buffer, bytes, 0);
    std::vector<uint8_t> destination(16, 0);

    // One record serves all the cases, so their order matters. The refused buffer requests come
    // first and leave the initial status; after the one that arrives, the unknown kind 6 shows
    // that the status is actively set back.
    GfxAsyncReadbackData* data = gfx.CreateAsyncReadbackData();
    struct Case
    {
        uint32_t id;
        int32_t kind, offset, count;
        int32_t status;
    };
    const uint32_t bufferID = uint32_t(buffer->GetBufferID());
    const Case cases[] = {
        {bufferID, 0, 4, 0, kAsyncReadbackNotStartedOrFailed},       // no bytes: refused
        {bufferID, 0, 12, 8, kAsyncReadbackNotStartedOrFailed},      // past the data's end
        {bufferID + 999, 0, 0, 4, kAsyncReadbackNotStartedOrFailed}, // no such buffer
        {bufferID, 0, 4, 8, kAsyncReadbackArrived},
        {bufferID, 6, 0, 4, kAsyncReadbackNotStartedOrFailed}, // no such kind, after an arrival
    };
    for (const Case& c : cases)
    {
        // Tags a failure with one number built from kind and count: kind 6 with 4 bytes gives 604.
        SCOPED_TRACE(c.kind * 100 + c.count);
        GfxAsyncReadbackRequest request;
        request.resourceID = c.id;
        request.resourceKind = c.kind;
        request.x = c.offset;
        request.width = c.count;
        request.height = request.depth = 1;
        request.destination = destination.data();
        request.destinationSize = destination.size();
        gfx.RequestAsyncReadback(data, request);
        // Waiting is harmless for refused requests, since they never reach the in-flight status.
        gfx.UpdateAsyncReadbackData(data, true);
        EXPECT_EQ(c.status, Status(data));
    }
    // The one accepted range, offset 4 with 8 bytes, delivers the values 5 to 12 at the start of
    // the destination. The zeros after it show that the refused requests wrote nothing.
    EXPECT_EQ((std::vector<uint8_t>{5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0}), destination);

    // A null record is ignored; an ID out of range is reported by the texture map.
    GfxAsyncReadbackRequest request;
    request.resourceKind = kKind2D;
    gfx.RequestAsyncReadback(nullptr, request);
    gfx.UpdateAsyncReadbackData(nullptr, true);
    // A fresh record is needed to show that the refused ID leaves the initial status, since the
    // other record has already been through an arrival and a reset.
    GfxAsyncReadbackData* fresh = gfx.CreateAsyncReadbackData();
    {
        ScopedLogCapture log;
        std::vector<uint8_t> pixels;
        // 0x100000 is 1048576, the first ID past the limit. The pixels may go out of scope right
        // away because no copy starts.
        gfx.RequestAsyncReadback(fresh, TextureRequest(TextureID{0x100000}, kKind2D, 1, 1, pixels));
        ASSERT_EQ(1u, log.GetEntries().size());
        EXPECT_EQ("Resource ID out of range in GetResource: 1048576 (max is 1048575)", log.GetEntries()[0].message);
    }
    EXPECT_EQ(kAsyncReadbackNotStartedOrFailed, Status(fresh));
    gfx.DeleteAsyncReadbackData(fresh);
    gfx.DeleteAsyncReadbackData(data);
    gfx.DeleteBuffer(buffer);
}
