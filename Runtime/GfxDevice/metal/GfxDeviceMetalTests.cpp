/*
 * Runs a whole Metal device against an in-memory kit and checks frames, buffers, constants, heaps
 * and registration through its public calls. The fixture builds a device, queue and layer, then
 * installs services whose lambdas reach them through one static pointer, so the device under test
 * calls back into a shell that logs much of what it is asked. A test makes its device with Create
 * and must hand it to Destroy before it returns, because TearDown withdraws the services and
 * releases the kit objects. Frame numbers live outside the device, so each test starts and ends by
 * resetting them.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include "Runtime/GfxDevice/metal/FrameTimingManagerMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
// The shell as the device sees it: a layer of 4 x 4 RGBA8 drawables, the frame's drawable taken on
// the first request and presented when the frame ends, every call recorded.
struct TestShell
{
    MTLDevice* device = nullptr;
    MTLCommandQueue* queue = nullptr;
    CAMetalLayer* layer = nullptr;
    // Held from the frame's first texture request until endFrameRendering; null in between, which
    // is how the next frame knows to take a new one.
    CAMetalDrawable* drawable = nullptr;
    std::vector<std::string> calls;
    // Read by the service at each call, so a test can switch it while the device is alive.
    bool frameTimingStats = false;
};
// The service lambdas capture nothing and find the running test's shell here. It must be set
// before the device can call a service and stay set until the services are withdrawn.
TestShell* s_Shell = nullptr;

MetalDeviceServices TestServices()
{
    MetalDeviceServices services;
    services.initRendering = [] { s_Shell->calls.push_back("initRendering"); };
    services.startFrameRendering = [] { s_Shell->calls.push_back("startFrameRendering"); };
    // The call is logged even if no drawable was requested, but then nothing is presented. After a
    // present, the reference is dropped and the pointer cleared; otherwise the next frame would
    // draw into the drawable already shown.
    services.endFrameRendering = [] {
        s_Shell->calls.push_back("endFrameRendering");
        if (s_Shell->drawable != nullptr)
        {
            s_Shell->drawable->present();
            s_Shell->drawable->release();
            s_Shell->drawable = nullptr;
        }
    };
    services.commandQueue = [] { return s_Shell->queue; };
    // Repeated requests within a frame get the same texture, since the layer is asked only while
    // no drawable is held. The answer is null when the layer hands out none.
    services.drawableTexture = []() -> MTLTexture* {
        if (s_Shell->drawable == nullptr)
            s_Shell->drawable = s_Shell->layer->nextDrawable();
        return s_Shell->drawable != nullptr ? s_Shell->drawable->texture() : nullptr;
    };
    services.callbackPresent = [](const GfxDeviceStats&) { s_Shell->calls.push_back("callbackPresent"); };
    services.sendDeviceEvent = [](void* device, int32_t type, int32_t event) {
        // At construction's end the device is whole: its frame timing exists.
        const bool whole = device != nullptr && static_cast<GfxDeviceMetal*>(device)->GetFrameTimingManager() != nullptr;
        // Gives strings such as "event device 16 0". A device announced before its frame timing
        // exists would log "partial device" and fail the comparison in the creation test.
        s_Shell->calls.push_back("event " + std::string(device != nullptr ? (whole ? "device" : "partial device") : "null") + " " +
                                 std::to_string(type) + " " + std::to_string(event));
    };
    services.frameTimingStatsEnabled = [] { return s_Shell->frameTimingStats; };
    return services;
}

class GfxDeviceMetalTest : public ::testing::Test
{
protected:
    // Sets the submitted frame to 1 and the completed frame to 0, the base for every frame number
    // the tests expect.
    void SetUp() override
    {
        SetMetalFrameCountersForTests(1, 0);
        m_Shell.device = new MTLDevice("Apple A12 GPU");
        m_Shell.device->setSupportsFeatureSet(1, true);
        // With work run at commit, a test can read presented pixels and the completed frame number
        // right after a frame ends, without waiting.
        m_Shell.device->setExecutesAtCommit(true);
        m_Shell.queue = m_Shell.device->newCommandQueue();
        m_Shell.layer = new CAMetalLayer();
        m_Shell.layer->setDevice(m_Shell.device);
        m_Shell.layer->setPixelFormat(MTLPixelFormatRGBA8Unorm);
        m_Shell.layer->setDrawableSize(4, 4);
        s_Shell = &m_Shell;
        // Kept in a member because its address is handed over on the next line, so it has to
        // outlive every device of the test.
        m_Services = TestServices();
        SetMetalDeviceServices(&m_Services);
    }
    // The services go first, so that nothing can call into the shell while its objects are
    // released. A drawable is still held here if a test requested one and never ended the frame;
    // otherwise the pointer is null.
    void TearDown() override
    {
        SetMetalDeviceServices(nullptr);
        MTLRelease(m_Shell.drawable);
        m_Shell.layer->release();
        m_Shell.queue->release();
        m_Shell.device->release();
        s_Shell = nullptr;
        SetMetalFrameCountersForTests(1, 0);
    }

    // The console is captured only around construction, and its text is kept for the test that
    // checks it. The caller owns the result and the fixture does not delete it.
    GfxDeviceMetal* Create()
    {
        TestConsoleCapture console;
        GfxDevice* device = CreateGfxDeviceMetal(m_Shell.device);
        m_Console = console.GetText();
        return static_cast<GfxDeviceMetal*>(device);
    }
    // Deletion sends a plugin event through the services, so it has to happen while they and the
    // shell are still installed.
    static void Destroy(GfxDeviceMetal* device) { VZ_DELETE(device, kMemGfxDevice); }

    TestShell m_Shell;
    MetalDeviceServices m_Services;
    std::string m_Console;
};
}

TEST_F(GfxDeviceMetalTest, CreationFillsTheCapsAndTellsThePluginsLastAndFirst)
{
    GfxDeviceMetal* device = Create();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(device) % 64);
    EXPECT_EQ("Initializing Metal device caps: Apple A12 GPU\n", m_Console);
    EXPECT_EQ(kGfxRendererMetal, device->GetRenderer());
    EXPECT_TRUE(device->PresentsAfterDraw());
    EXPECT_EQ(8, GetGraphicsCaps().maxMRTs);
    EXPECT_EQ(device->GetNativeGfxDevice(), m_Shell.device);
    // The order matters: rendering is initialised first, and plugins hear of the device only once
    // it is complete.
    EXPECT_EQ(std::vector<std::string>({"initRendering", "event device 16 0"}), m_Shell.calls);
    // Emptied so that the first entry below is the first call made by destruction.
    m_Shell.calls.clear();
    Destroy(device);
    ASSERT_FALSE(m_Shell.calls.empty());
    // At shutdown the plugins are told before any other service call, and they get a null device
    // instead of one being torn down.
    EXPECT_EQ("event null 16 1", m_Shell.calls.front());
}

// Two frames with different colors show that each present carries its own frame's clear and that
// the second uses a fresh drawable.
TEST_F(GfxDeviceMetalTest, AClearedBackBufferIsPresentedFrameAfterFrame)
{
    GfxDeviceMetal* device = Create();
    const ColorRGBAf colors[2] = {{0.2f, 0.4f, 0.6f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};
    for (const ColorRGBAf& color : colors)
    {
        device->BeginFrame();
        device->Clear(kGfxClearColor, color, 1.0f, 0);
        device->PresentFrameImpl();
        device->EndFrame();
    }
    const std::vector<CAMetalLayer::Present> presents = m_Shell.layer->presents();
    ASSERT_EQ(2u, presents.size());
    // The first pixel of the first present: 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153. The
    // second present is checked at its last pixel, so both ends of the image are covered.
    EXPECT_EQ(std::vector<uint8_t>({51, 102, 153, 255}), std::vector<uint8_t>(presents[0].contents.begin(), presents[0].contents.begin() + 4));
    EXPECT_EQ(std::vector<uint8_t>({255, 0, 0, 255}), std::vector<uint8_t>(presents[1].contents.end() - 4, presents[1].contents.end()));
    // Each frame's one command buffer completed.
    EXPECT_EQ(3, GetMetalSubmittedFrame());
    // Counting starts at 1 submitted and 0 completed, so two frames lead to 3 and 2.
    EXPECT_EQ(2, GetMetalCompletedFrame());
    EXPECT_EQ(std::vector<std::string>({"initRendering",
                                        "event device 16 0",
                                        "startFrameRendering",
                                        "callbackPresent",
                                        "endFrameRendering",
                                        "startFrameRendering",
                                        "callbackPresent",
                                        "endFrameRendering"}),
              m_Shell.calls);
    EXPECT_TRUE(m_Shell.device->validationErrors().empty());
    Destroy(device);
}

// The second BeginFrame finds the same frame index and does nothing: no second bind and no second
// startFrameRendering.
TEST_F(GfxDeviceMetalTest, BeginFrameTwiceForOneFrameIndexBindsTheBackBufferOnce)
{
    GfxDeviceMetal* device = Create();
    const uint32_t binds = device->GetBackBufferBindCount();
    device->BeginFrame();
    device->BeginFrame();
    EXPECT_EQ(binds + 1, device->GetBackBufferBindCount());
    EXPECT_EQ(1, int(std::count(m_Shell.calls.begin(), m_Shell.calls.end(), "startFrameRendering")));
    // A frame without a command buffer frees its place at once.
    for (int i = 0; i < 5; ++i)
        device->FinishFrameCommands();
    // The count starts at 1 and each of the five finishes adds one, giving 6; the BeginFrame calls
    // do not move it.
    EXPECT_EQ(6, GetMetalSubmittedFrame());
    Destroy(device);
}

TEST_F(GfxDeviceMetalTest, FrameTimingRecordsPresentsOnlyWhenOnAndRestarts)
{
    GfxDeviceMetal* device = Create();
    FrameTimingManager* timing = device->GetFrameTimingManager();
    ASSERT_NE(nullptr, timing);
    // Presented while the stats are off, so the capture that follows has nothing to collect.
    device->PresentFrameImpl();
    timing->Capture();
    EXPECT_EQ(0u, timing->GetCapturedCount());
    m_Shell.frameTimingStats = true;
    device->PresentFrameImpl();
    device->PresentFrameImpl();
    timing->Capture();
    // Only the two presents made after the switch count; the earlier one is not picked up late.
    EXPECT_EQ(2u, timing->GetCapturedCount());
    static_cast<GfxDevice*>(device)->RestartFrameTiming(); // through the device interface
    timing->Capture();
    // The restart dropped the two earlier records, and a new capture without a present adds none.
    EXPECT_EQ(0u, timing->GetCapturedCount());
    Destroy(device);
}

TEST_F(GfxDeviceMetalTest, BuffersAndStatesGoThroughTheMetalParts)
{
    GfxDeviceMetal* device = Create();
    GfxBufferDesc desc;
    desc.size = 16;
    desc.usage = 0x10;
    GfxBuffer* buffer = device->CreateBuffer(desc);
    device->InitializeBuffer(buffer, nullptr, 0);
    EXPECT_EQ(buffer, device->GetBuffers().FindBuffer(buffer->GetBufferID()));
    // With this usage a 16-byte request gets a 20-byte region. A buffer described without it keeps
    // exactly 16, as the base device test below shows.
    EXPECT_EQ(20u, static_cast<BufferMetal*>(buffer)->GetRegion().size);
    device->DeleteBuffer(buffer);

    // Transient buffers write into the frame's upload memory, after the frame's constant region;
    // the next frame's resize moves on to the next frame's chunk.
    const uint32_t constants = MetalConstantBuffers::kRegionGranularity;
    GfxBuffer* transient = nullptr;
    device->CreateTransientBuffer(transient, 100, 4, 0);
    ASSERT_NE(nullptr, transient);
    BufferMetal* view = static_cast<BufferMetal*>(transient);
    EXPECT_FALSE(view->OwnsStorage());
    EXPECT_EQ(device->GetUploadScratch().GetCurrentChunk()->buffer, view->GetRegion().buffer);
    EXPECT_EQ(constants, view->GetRegion().offset);
    uint8_t* bytes = static_cast<uint8_t*>(device->BeginBufferWrite(transient, 0, 0));
    // The write pointer is the upload memory itself at the view's offset, so the bytes land in
    // place with no copy in between.
    ASSERT_EQ(view->GetRegion().contents + view->GetRegion().offset, bytes);
    device->EndBufferWrite(transient, 100);
    device->ResizeTransientBuffer(transient, 200, 4);
    // A resize takes new space instead of growing in place. The first 100 bytes end at constants +
    // 100, and the next piece starts at the rounded-up offset constants + 128.
    EXPECT_EQ(constants + 128u, view->GetRegion().offset);
    EXPECT_EQ(200u, transient->GetSize());
    MTLBuffer* firstChunk = view->GetRegion().buffer;
    device->FinishFrameCommands();
    // The size is unchanged, yet the buffer still has to move: the old chunk belongs to the frame
    // just submitted. The offset returns to the start after the constants, now in another chunk.
    device->ResizeTransientBuffer(transient, 200, 4);
    EXPECT_EQ(constants, view->GetRegion().offset);
    EXPECT_NE(firstChunk, view->GetRegion().buffer);
    device->DeleteBuffer(transient);

    BlendStateDesc blend;
    // Equal descriptions give the same state object, so states can be compared by pointer.
    EXPECT_EQ(device->CreateBlendState(blend), device->CreateBlendState(BlendStateDesc()));
    Destroy(device);
}

TEST_F(GfxDeviceMetalTest, TheRegisteredConstructorMakesTheDeviceOnlyWithTheShellsDevice)
{
    RegisterMetalDeviceFactories();
    // The kit has no device unless a test installs one: the factory answers null.
    GfxShellServices shell;
    shell.metalDevice = []() -> void* { return MTLCreateSystemDefaultDevice(); };
    SetGfxShellServices(&shell);
    // A null device from the shell has to come back as a null result, not as a device built around
    // nothing.
    EXPECT_EQ(nullptr, CreateMetalGfxDevice());
    MTLInstallSystemDefaultDevice(m_Shell.device);
    GfxDevice* device = CreateMetalGfxDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxRendererMetal, device->GetRenderer());
    Destroy(static_cast<GfxDeviceMetal*>(device));
    MTLInstallSystemDefaultDevice(nullptr);
    m_Shell.device->release(); // the reference MTLCreateSystemDefaultDevice handed out
    // The services point at a local of this test and the constructor is global, so both are
    // cleared before the test returns; a later test would otherwise find them.
    SetGfxShellServices(nullptr);
    SetMetalGfxDeviceConstructor(nullptr);
}

namespace
{
// The base device alone, as graphics jobs would reach it: no buffer work.
class BaseOnlyMetalDevice : public GfxDeviceMetalBase
{
public:
    // Overrides nothing, so buffer calls made on it run the base's own refusals.
    explicit BaseOnlyMetalDevice(MTLDevice* device)
        : GfxDeviceMetalBase(device)
    {
    }
};
}

TEST_F(GfxDeviceMetalTest, TheBaseDeviceRefusesBufferWorkWhichTheDeviceDoes)
{
    BaseOnlyMetalDevice base(m_Shell.device);
    GfxBufferDesc desc;
    desc.size = 16;
    {
        // This capture ends with its block, so the one below starts empty and shows that the full
        // device logs nothing.
        ScopedLogCapture log;
        EXPECT_EQ(nullptr, base.CreateBuffer(desc));
        // Null arguments are enough here, because the base logs its refusal without using the
        // buffer.
        base.InitializeBuffer(nullptr, nullptr, 0);
        base.DeleteBuffer(nullptr);
        // Asserted, not just expected, because the loop indexes three entries.
        ASSERT_EQ(3u, log.GetEntries().size());
        const char* messages[] = {
            "Can't allocate buffers from graphics jobs", "Can't initialize buffers from graphics jobs", "Can't delete buffers from graphics jobs"};
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(messages[i], log.GetEntries()[i].message);
            EXPECT_EQ(kModeError, log.GetEntries()[i].mode);
            EXPECT_EQ("Runtime/GfxDevice/metal/GfxDeviceMetal", log.GetEntries()[i].file);
        }
    }

    GfxDeviceMetal* device = Create();
    ScopedLogCapture log;
    GfxBuffer* buffer = device->CreateBuffer(desc);
    ASSERT_NE(nullptr, buffer);
    device->InitializeBuffer(buffer, nullptr, 0);
    EXPECT_EQ(16u, static_cast<BufferMetal*>(buffer)->GetRegion().size);
    device->DeleteBuffer(buffer);
    EXPECT_TRUE(log.GetEntries().empty());
    Destroy(device);
}

TEST_F(GfxDeviceMetalTest, AsyncReadbackRecordsComeFromAPoolOf16ByteBlocks)
{
    GfxDeviceMetal* device = Create();
    MemoryPool& pool = device->GetAsyncDataPool();
    EXPECT_EQ(16, pool.GetBlockSize());
    EXPECT_EQ(MemoryPool::kBubbleGranularity, pool.GetBubbleSize());
    void* first = pool.Allocate();
    void* second = pool.Allocate();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(first) % 16);
    // Two blocks in a row are neighbours 16 bytes apart. The absolute value leaves open whether
    // the pool hands them out upwards or downwards.
    EXPECT_EQ(16, std::abs(static_cast<char*>(second) - static_cast<char*>(first)));
    {
        ScopedLogCapture log;
        // One byte more than the block size is refused with null and a single log entry; the pool
        // does not join blocks.
        EXPECT_EQ(nullptr, pool.Allocate(17));
        EXPECT_EQ(1u, log.GetEntries().size());
    }
    // Both blocks go back before the device, through which the pool was reached, is destroyed.
    pool.Deallocate(second);
    pool.Deallocate(first);
    Destroy(device);
}

TEST_F(GfxDeviceMetalTest, ConstantBuffersStartEachFrameAfreshInTheFramesUploadMemory)
{
    GfxDeviceMetal* device = Create();
    MetalConstantBuffers& constants = device->GetConstantBuffers();
    // Construction gives block 0 its region: 256 KiB of the upload scratch memory.
    EXPECT_EQ(MetalConstantBuffers::kRegionGranularity, constants.GetBlock(0).capacity);
    EXPECT_EQ(device->GetUploadScratch().GetCurrentChunk()->buffer, constants.GetBlock(0).allocation.buffer);
    EXPECT_EQ(0u, constants.GetBlock(0).allocation.offset);

    const int32_t eyeIndex = FastPropertyName("VuzadStereoEyeIndex").index;
    const int32_t globals = FastPropertyName("VuzadStereoGlobals").index;
    const int32_t material = FastPropertyName("_MetalTestConstants").index;
    constants.Register(material, 100, 0, 1, 2);
    // The same name again adds a binding to its existing entry, so five registrations leave four
    // entries. The fourth argument picks the binding index and the fifth its value: 1 gives 2, 2
    // gives 5, and the untouched index 0 stays -1.
    constants.Register(material, 100, 0, 2, 5);
    constants.Register(eyeIndex, 4, 0, 1, 6);
    constants.Register(globals, 1088, 0, 1, 7);
    constants.Register(FastPropertyName("_MetalTestPerBatch").index, 64, 1, 1, 8);
    ASSERT_EQ(4u, constants.GetEntries().size());
    EXPECT_EQ(2, constants.GetEntries()[0].bindings[1]);
    EXPECT_EQ(5, constants.GetEntries()[0].bindings[2]);
    EXPECT_EQ(-1, constants.GetEntries()[0].bindings[0]);
    // The third argument chooses the block, with one exception: the eye index was registered with
    // 0 but is placed in block 4. The stereo globals stay in block 0.
    const int32_t blocks[] = {0, 4, 0, 1};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(blocks[i], constants.GetEntries()[i].block) << i;
    // These are positions in the entry list, in order of first registration: the material is 0,
    // the eye index 1 and the globals 2.
    EXPECT_EQ(1, constants.GetStereoEyeIndexPosition());
    EXPECT_EQ(2, constants.GetStereoGlobalsPosition());
    EXPECT_EQ(MetalConstantBuffers::kBlockNeedsLayout, constants.GetBlock(4).state);

    // A frame's end empties the list and moves block 0 to memory of the next frame.
    device->FinishFrameCommands();
    // Entries last for one frame only, so users have to register again, and the remembered stereo
    // positions must go too or they would point into an empty list.
    EXPECT_TRUE(constants.GetEntries().empty());
    EXPECT_EQ(-1, constants.Find(material));
    EXPECT_EQ(-1, constants.GetStereoEyeIndexPosition());
    EXPECT_EQ(-1, constants.GetStereoGlobalsPosition());
    for (int32_t block = 0; block < MetalConstantBuffers::kBlockCount; ++block)
        EXPECT_EQ(MetalConstantBuffers::kBlockUnused, constants.GetBlock(block).state) << block;
    // The finish moved the submitted frame from 1 to 2, and block 0's new memory has to carry that
    // number. Its state is unused like the others, although it already has a region.
    EXPECT_EQ(GetMetalSubmittedFrame(), constants.GetBlock(0).allocation.frame);
    EXPECT_EQ(device->GetUploadScratch().GetCurrentChunk()->buffer, constants.GetBlock(0).allocation.buffer);
    EXPECT_EQ(0u, constants.GetBlock(0).used);
    Destroy(device);
}

TEST_F(GfxDeviceMetalTest, FramesMakeTheirTransientHeapResourcesAliasableAndReleaseIdleHeaps)
{
    // Private tessellation memory (feature set 5) on OS 12: heaps serve.
    m_Shell.device->setSupportsFeatureSet(5, true);
    GfxDeviceMetal* device = Create();
    ASSERT_TRUE(device->GetHeapAllocator().HeapsSupported());
    MTLBuffer* transient = device->GetHeapAllocator().NewBuffer(1000, 0, nullptr, true);
    ASSERT_NE(nullptr, transient);
    EXPECT_FALSE(transient->isAliasable());
    // Until this submission the buffer's memory may not be reused, since the frame being built
    // could still refer to it.
    device->FinishFrameCommands();
    EXPECT_TRUE(transient->isAliasable()) << "at the submission of the frame it was made in";
    // Drops the test's own reference. The heap is now empty but is kept for reuse, as the next
    // check shows.
    transient->release();
    EXPECT_EQ(1u, device->GetHeapAllocator().GetHeapCount());
    // The empty heap goes at the first recycling more than 60 frames after it was chosen (frame 1):
    // a finished frame recycles before its commit and after it.
    SetMetalFrameCountersForTests(60, GetMetalCompletedFrame());
    device->FinishFrameCommands();
    // This finish takes the count from 60 to 61, which is 60 frames after frame 1 and not yet more
    // than 60, so the heap stays.
    EXPECT_EQ(1u, device->GetHeapAllocator().GetHeapCount());
    device->FinishFrameCommands();
    // Now the count reaches 62, 61 frames after frame 1, and the recycling after the commit lets
    // the heap go.
    EXPECT_EQ(0u, device->GetHeapAllocator().GetHeapCount());
    Destroy(device);

    // Changed only after the first device is gone, so the new device is built without heap support
    // from the start.
    m_Shell.device->setSupportsFeatureSet(5, false);
    device = Create();
    EXPECT_FALSE(device->GetHeapAllocator().HeapsSupported());
    // Without heaps the allocator answers null instead of falling back to an ordinary buffer, so a
    // caller must be ready for that.
    EXPECT_EQ(nullptr, device->GetHeapAllocator().NewBuffer(1000, 0, nullptr, true));
    Destroy(device);
}
