/*
 * Exercises the Metal classes from the CPU side: device, queue, command buffers, encoders,
 * textures, heaps, libraries and layer. Most tests use a fixture that gives them their own device
 * and queue, with command buffers set to run inside commit, so results can be read right after it.
 * Refused calls return null or false or leave a message in the device's validation list, which the
 * tests count or compare. Objects are reference counted by hand, so a test releases what it asked
 * for.
 */
#include "Platform/Metal/Metal.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>

// The count goes from 1 after new to 2 once installed, 3 when the create call hands out its own
// reference, 2 after that is released, and 1 when null is installed.
TEST(Metal, NoSystemDeviceUnlessOneIsInstalled)
{
    // The installed device is shared by the whole process, so this holds only if no earlier test
    // left one behind. That is why this test and the next install null before they end.
    EXPECT_EQ(nullptr, MTLCreateSystemDefaultDevice());

    MTLDevice* device = new MTLDevice("Test GPU");
    MTLInstallSystemDefaultDevice(device);
    EXPECT_EQ(2, device->retainCount());
    MTLDevice* answered = MTLCreateSystemDefaultDevice();
    ASSERT_EQ(device, answered);
    EXPECT_EQ("Test GPU", answered->name());
    // The caller owns the answer's reference.
    EXPECT_EQ(3, device->retainCount());
    answered->release();

    MTLInstallSystemDefaultDevice(nullptr);
    EXPECT_EQ(1, device->retainCount());
    EXPECT_EQ(nullptr, MTLCreateSystemDefaultDevice());
    device->release();
}

// Installing takes one reference and gives back the one held on the previous device: first falls
// to 1, the test's own, while second rises to 2.
TEST(Metal, InstallingAnotherDeviceReleasesThePrevious)
{
    MTLDevice* first = new MTLDevice("first");
    MTLDevice* second = new MTLDevice("second");
    MTLInstallSystemDefaultDevice(first);
    MTLInstallSystemDefaultDevice(second);
    EXPECT_EQ(1, first->retainCount());
    EXPECT_EQ(2, second->retainCount());
    // Installing the same device again keeps it alive.
    MTLInstallSystemDefaultDevice(second);
    // A repeated install must be neutral: 3 would mean a leaked reference, 1 a lost one.
    EXPECT_EQ(2, second->retainCount());
    MTLInstallSystemDefaultDevice(nullptr);
    first->release();
    second->release();
}

namespace
{
// A device whose command buffers run at commit (or on its GPU thread) and a queue on it.
class MetalKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = new MTLDevice("Kit GPU");
        // Without this the buffers would run on the GPU thread, and tests that read pixels
        // straight after commit would race with it.
        m_Device->setExecutesAtCommit(true);
        m_Queue = m_Device->newCommandQueue();
    }
    void TearDown() override
    {
        m_Queue->release();
        m_Device->release();
    }

    MTLTexture* NewTexture(uint32_t format, uint32_t width, uint32_t height, uint32_t samples = 1, uint32_t levels = 1)
    {
        // Asked for without mipmaps because the level count is set by hand below.
        MTLTextureDescriptor* d = MTLTextureDescriptor::texture2DDescriptor(format, width, height, false);
        d->sampleCount = samples;
        d->mipmapLevelCount = levels;
        // The type has to agree with the sample count: 4 samples select the multisample type, 1
        // the plain 2D type.
        d->textureType = samples > 1 ? MTLTextureType2DMultisample : MTLTextureType2D;
        d->usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead;
        // The caller owns the returned texture and must release it.
        MTLTexture* texture = m_Device->newTextureWithDescriptor(d);
        d->release();
        return texture;
    }

    // One pass clearing texture's attachment 0 to the colour with the store action given.
    MTLCommandBuffer* ClearPass(MTLTexture* texture, MTLClearColor color, uint32_t storeAction, MTLTexture* resolve = nullptr)
    {
        // The pass has no draws, since the load action clears and the store action writes. The
        // buffer comes back uncommitted and owned by the caller, so the texture keeps its old
        // contents until commit.
        MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
        pass->colorAttachments[0]->setTexture(texture);
        pass->colorAttachments[0]->setResolveTexture(resolve);
        pass->colorAttachments[0]->loadAction = MTLLoadActionClear;
        pass->colorAttachments[0]->storeAction = storeAction;
        pass->colorAttachments[0]->clearColor = color;
        MTLCommandBuffer* commandBuffer = m_Queue->commandBuffer();
        MTLRenderCommandEncoder* encoder = commandBuffer->renderCommandEncoderWithDescriptor(pass);
        // The store action has to be settled by now. MTLStoreActionUnknown passed through this
        // helper ends in a validation error, because nothing replaces it in between.
        encoder->endEncoding();
        encoder->release();
        pass->release();
        return commandBuffer;
    }

    MTLDevice* m_Device = nullptr;
    MTLCommandQueue* m_Queue = nullptr;
};

// Reads one four-byte pixel of level 0. The result of getBytes is ignored, so a refused read can
// look like four zeros; a test that expects zeros needs the validation list to tell the two apart.
std::vector<uint8_t> Pixel(MTLTexture* texture, uint32_t x, uint32_t y)
{
    std::vector<uint8_t> pixel(4);
    texture->getBytes(pixel.data(), 4, MTLRegionMake2D(x, y, 1, 1), 0);
    return pixel;
}
}

TEST_F(MetalKit, AClearedAndStoredPassReadsBackItsColourAfterTheBufferRan)
{
    MTLTexture* texture = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    MTLCommandBuffer* commandBuffer = ClearPass(texture, MTLClearColor{0.2, 0.4, 0.6, 1.0}, MTLStoreActionStore);
    // Recorded, not yet run.
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, 0}), Pixel(texture, 3, 3));
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    EXPECT_EQ(MTLCommandBufferStatusCompleted, commandBuffer->status());
    // Each channel is scaled by 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153 and 1.0 gives 255.
    EXPECT_EQ(std::vector<uint8_t>({51, 102, 153, 255}), Pixel(texture, 3, 3));
    // The log holds encoder calls only; neither the clear nor the commit adds an entry.
    EXPECT_EQ(std::vector<std::string>({"render begin", "render endEncoding"}), commandBuffer->log());
    commandBuffer->release();

    // Blue first and sRGB encoding follow the format.
    MTLTexture* bgra = NewTexture(MTLPixelFormatBGRA8Unorm_sRGB, 2, 2);
    commandBuffer = ClearPass(bgra, MTLClearColor{1.0, 0.5, 0.0, 1.0}, MTLStoreActionStore);
    commandBuffer->commit();
    // Red is 1.0, green 0.5 and blue 0.0, so blue first gives 0, green, 255. The sRGB curve lifts
    // 0.5 to about 0.735, which is stored as 188 where a linear format would hold about 128.
    EXPECT_EQ(std::vector<uint8_t>({0, 188, 255, 255}), Pixel(bgra, 0, 0));
    commandBuffer->release();
    bgra->release();
    texture->release();
    EXPECT_TRUE(m_Device->validationErrors().empty());
}

TEST_F(MetalKit, AResolveStoreCopiesSampleZeroIntoTheResolveTexture)
{
    MTLTexture* multisampled = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2, 4);
    MTLTexture* resolve = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2);
    // Deferred: the store action is chosen before the encoder ends.
    MTLCommandBuffer* commandBuffer = ClearPass(multisampled, MTLClearColor{1.0, 0.0, 0.0, 1.0}, MTLStoreActionUnknown, resolve);
    EXPECT_EQ(1u, m_Device->validationErrors().size());
    commandBuffer->release();
    // Emptied so that the count at the end covers only the second half of the test.
    m_Device->clearValidationErrors();

    // Built by hand because ClearPass ends its encoder itself, which leaves no moment to choose
    // the store action.
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    pass->colorAttachments[0]->setTexture(multisampled);
    pass->colorAttachments[0]->setResolveTexture(resolve);
    pass->colorAttachments[0]->loadAction = MTLLoadActionClear;
    pass->colorAttachments[0]->storeAction = MTLStoreActionUnknown;
    pass->colorAttachments[0]->clearColor = MTLClearColor{1.0, 0.0, 0.0, 1.0};
    commandBuffer = m_Queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = commandBuffer->renderCommandEncoderWithDescriptor(pass);
    // Has to come between creating the encoder and endEncoding. The 0 is the index of the colour
    // attachment.
    encoder->setColorStoreAction(MTLStoreActionMultisampleResolve, 0);
    encoder->endEncoding();
    encoder->release();
    pass->release();
    commandBuffer->commit();
    EXPECT_EQ(std::vector<uint8_t>({255, 0, 0, 255}), Pixel(resolve, 1, 1));
    // A multisampled texture cannot be read on the CPU.
    std::vector<uint8_t> pixel(4);
    EXPECT_FALSE(multisampled->getBytes(pixel.data(), 4, MTLRegionMake2D(0, 0, 1, 1), 0));
    // The refused read accounts for this one error, so the resolve chosen late passed validation.
    EXPECT_EQ(1u, m_Device->validationErrors().size());
    commandBuffer->release();
    resolve->release();
    multisampled->release();
}

TEST_F(MetalKit, BlitsCopyRegionsBetweenTexturesAndBuffersAndMakeBoxMipmaps)
{
    MTLTexture* source = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4, 1, 3);
    std::vector<uint8_t> bytes(4 * 4 * 4);
    // The 64 bytes run from 0 to 63 without repeats, so a copy from a wrong offset shows in the
    // values.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    source->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, 0, bytes.data(), 16, 0);
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    MTLBuffer* buffer = m_Device->newBufferWithLength(64, 0);

    MTLCommandBuffer* commandBuffer = m_Queue->commandBuffer();
    MTLBlitCommandEncoder* blit = commandBuffer->blitCommandEncoder();
    // The 2 x 2 block at (1, 1) lands at (0, 2) of the target.
    blit->copyFromTexture(source, 0, 0, MTLOrigin{1, 1, 0}, MTLSize{2, 2, 1}, target, 0, 0, MTLOrigin{0, 2, 0});
    // Takes pixels (2, 3) and (3, 3), which are bytes 56 to 63, and writes them from buffer offset
    // 8. The second 8 is the row pitch, two pixels of four bytes.
    blit->copyFromTextureToBuffer(source, 0, 0, MTLOrigin{2, 3, 0}, MTLSize{2, 1, 1}, buffer, 8, 8, 0);
    blit->generateMipmapsForTexture(source);
    // Outside the source: refused, nothing copied.
    blit->copyFromTexture(source, 0, 0, MTLOrigin{3, 3, 0}, MTLSize{2, 2, 1}, target, 0, 0, MTLOrigin{0, 0, 0});
    blit->endEncoding();
    blit->release();
    commandBuffer->commit();

    // Source pixel (x, y) holds bytes 16y + 4x .. +3.
    EXPECT_EQ(std::vector<uint8_t>({20, 21, 22, 23}), Pixel(target, 0, 2));
    EXPECT_EQ(std::vector<uint8_t>({40, 41, 42, 43}), Pixel(target, 1, 3));
    // The refused copy would have reached column and row 5 of a 4 x 4 texture. It must not be
    // clipped either: the one pixel inside, source (3, 3), would have put 60 to 63 here.
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, 0}), Pixel(target, 0, 0));
    const uint8_t* copied = static_cast<uint8_t*>(buffer->contents()) + 8;
    EXPECT_EQ(56, copied[0]);
    EXPECT_EQ(63, copied[7]);
    // Level 1 texel (0, 0) averages (0,0), (1,0), (0,1), (1,1): bytes 0, 4, 16, 20 -> 10.
    std::vector<uint8_t> level1(4);
    source->getBytes(level1.data(), 4, 0, MTLRegionMake2D(0, 0, 1, 1), 1, 0);
    EXPECT_EQ(10, level1[0]);
    EXPECT_EQ(1u, m_Device->validationErrors().size());
    commandBuffer->release();
    buffer->release();
    target->release();
    source->release();
}

TEST_F(MetalKit, PrivateBuffersHaveNoContentsAndFramebufferOnlyTexturesCannotBeRead)
{
    MTLBuffer* shared = m_Device->newBufferWithLength(16, 0);
    // The options word carries the storage mode in shifted bits; the shared buffer above passes 0
    // and keeps its contents reachable.
    MTLBuffer* privateBuffer = m_Device->newBufferWithLength(16, uint64_t(MTLStorageModePrivate) << kMTLResourceStorageModeShift);
    EXPECT_NE(nullptr, shared->contents());
    EXPECT_EQ(nullptr, privateBuffer->contents());
    EXPECT_EQ(16u, privateBuffer->length());

    MTLTexture* texture = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2);
    texture->setFramebufferOnly(true);
    // Filled with 7 so that an untouched destination can be told from one overwritten with zeros.
    std::vector<uint8_t> pixel(4, 7);
    EXPECT_FALSE(texture->getBytes(pixel.data(), 4, MTLRegionMake2D(0, 0, 1, 1), 0));
    EXPECT_EQ(std::vector<uint8_t>(4, 7), pixel);
    // Stops the test on a wrong count, because the next line indexes the list.
    ASSERT_EQ(1u, m_Device->validationErrors().size());
    EXPECT_EQ("getBytes of a framebuffer-only texture", m_Device->validationErrors()[0]);
    texture->release();
    privateBuffer->release();
    shared->release();
}

TEST_F(MetalKit, TheCPUCannotReachPrivateTexturesButBlitsCan)
{
    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 2, 2, false);
    descriptor->storageMode = MTLStorageModePrivate;
    MTLTexture* privateTexture = m_Device->newTextureWithDescriptor(descriptor);
    descriptor->release();
    const std::vector<uint8_t> texels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // No result is checked here; the refusal shows as the first entry of the validation list
    // below.
    privateTexture->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, 0, texels.data(), 8, 0);
    std::vector<uint8_t> read(16, 0);
    EXPECT_FALSE(privateTexture->getBytes(read.data(), 8, MTLRegionMake2D(0, 0, 2, 2), 0));
    EXPECT_EQ((std::vector<std::string>{"replaceRegion of a texture the CPU cannot reach", "getBytes of a texture the CPU cannot reach"}),
              m_Device->validationErrors());
    // Cleared so that the check at the end speaks for the blits alone.
    m_Device->clearValidationErrors();

    MTLTexture* shared = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2);
    shared->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, 0, texels.data(), 8, 0);
    MTLCommandBuffer* commandBuffer = m_Queue->commandBuffer();
    MTLBlitCommandEncoder* blit = commandBuffer->blitCommandEncoder();
    blit->copyFromTexture(shared, 0, 0, MTLOrigin{}, MTLSize{2, 2, 1}, privateTexture, 0, 0, MTLOrigin{});
    // Brings row 0 of the private texture back into row 1 of the shared one. That row held 9 to
    // 16, so finding 1 to 8 there proves the bytes went through private memory.
    blit->copyFromTexture(privateTexture, 0, 0, MTLOrigin{}, MTLSize{2, 1, 1}, shared, 0, 0, MTLOrigin{0, 1, 0});
    blit->endEncoding();
    blit->release();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    commandBuffer->release();
    ASSERT_TRUE(shared->getBytes(read.data(), 8, MTLRegionMake2D(0, 0, 2, 2), 0));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}), read);
    EXPECT_TRUE(m_Device->validationErrors().empty());
    shared->release();
    privateTexture->release();
}

TEST_F(MetalKit, LinearTexturesNeedAlignedRowsInsideTheirBuffer)
{
    m_Device->setMinimumLinearTextureAlignment(64);
    MTLBuffer* buffer = m_Device->newBufferWithLength(256, 0);
    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 4, 4, false);
    // A row of the texture holds 16 bytes, but its pitch must be a multiple of 64. Pitch 64 needs
    // 4 * 64 = 256 bytes, exactly the buffer. Pitches 16 and 32 are misaligned; offset 64 would
    // end at 320 and pitch 128 at 512, both past the end.
    const struct
    {
        size_t offset, bytesPerRow;
        bool made;
    } kCases[] = {{0, 64, true}, {0, 16, false}, {0, 32, false}, {64, 64, false}, {0, 128, false}};
    for (const auto& c : kCases)
    {
        MTLTexture* texture = buffer->newTextureWithDescriptor(descriptor, c.offset, c.bytesPerRow);
        EXPECT_EQ(c.made, texture != nullptr) << c.offset << " " << c.bytesPerRow;
        if (texture != nullptr)
        {
            EXPECT_EQ(buffer, texture->buffer());
            EXPECT_EQ(4u, texture->width());
            texture->release();
        }
    }
    // Counts linear textures made, not those alive: the one that succeeded was already released in
    // the loop.
    EXPECT_EQ(1u, m_Device->linearTextureCount());
    descriptor->release();
    buffer->release();
}

TEST_F(MetalKit, HeapsAllocateByBumpingUntilFull)
{
    MTLHeapDescriptor* descriptor = new MTLHeapDescriptor();
    descriptor->size = 4096;
    MTLHeap* heap = m_Device->newHeapWithDescriptor(descriptor);
    ASSERT_NE(nullptr, heap);
    MTLBuffer* first = heap->newBufferWithLength(100, 0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(heap, first->heap());
    EXPECT_EQ(MTLStorageModePrivate, first->storageMode());
    // A request of 100 bytes is rounded up and takes 256.
    EXPECT_EQ(256u, heap->usedSize());
    EXPECT_EQ(4096u - 256u, heap->maxAvailableSizeWithAlignment(256));
    // Only 4096 - 256 = 3840 bytes are left. The failed request takes no space, as the total of
    // 512 further down confirms.
    EXPECT_EQ(nullptr, heap->newBufferWithLength(4000, 0));
    // Marking a buffer aliasable does not hand its range back: the second buffer still adds 256 to
    // the total.
    first->makeAliasable();
    EXPECT_TRUE(first->isAliasable());
    MTLBuffer* second = heap->newBufferWithLength(100, 0);
    ASSERT_NE(nullptr, second);
    first->release();
    // Space is not returned piece by piece. The first buffer is gone, yet its 256 bytes stay
    // counted until the last resource is released.
    EXPECT_EQ(512u, heap->usedSize()) << "a resource still lives";
    second->release();
    EXPECT_EQ(0u, heap->usedSize()) << "every resource gone: empty again";
    heap->release();

    // The same descriptor produced a heap above, so the null result comes from this switch alone.
    m_Device->setSupportsHeaps(false);
    EXPECT_EQ(nullptr, m_Device->newHeapWithDescriptor(descriptor));
    descriptor->release();
}

TEST_F(MetalKit, LibrariesKeepTheirSourceAndFindQualifiedFunctions)
{
    const std::string source = "#include <metal_stdlib>\nvertex float4 vprog(uint id [[vertex_id]]) { return 0; }\n"
                               "fragment half4 fshader() { return 1; }\nkernel void computeMain(uint i [[thread_position_in_grid]]) {}\n"
                               "float helper(float x) { return x; }\n";
    MTLCompileOptions* options = new MTLCompileOptions();
    options->fastMathEnabled = false;
    MTLLibrary* library = m_Device->newLibraryWithSource(source, options, nullptr);
    ASSERT_NE(nullptr, library);
    EXPECT_EQ(source, library->source());
    EXPECT_FALSE(library->fastMathEnabled());
    struct Case
    {
        const char* name;
        uint32_t type;
    };
    for (const Case& c : {Case{"vprog", MTLFunctionTypeVertex}, Case{"fshader", MTLFunctionTypeFragment}, Case{"computeMain", MTLFunctionTypeKernel}})
    {
        MTLFunction* function = library->newFunctionWithName(c.name);
        ASSERT_NE(nullptr, function) << c.name;
        EXPECT_EQ(c.type, function->functionType());
        function->release();
    }
    // The function helper is in the source but has no vertex, fragment or kernel qualifier. The
    // text "vert" occurs only as the start of a qualifier, so a loose text match would fail on the
    // next line.
    EXPECT_EQ(nullptr, library->newFunctionWithName("helper"));
    EXPECT_EQ(nullptr, library->newFunctionWithName("vert"));
    library->release();

    MTLError error;
    // One #error line fails the whole source, although a valid function stands before it. The
    // reason is that line alone, without its line break or the text that follows.
    EXPECT_EQ(nullptr, m_Device->newLibraryWithSource("fragment half4 f() {}\n#error no such type\nvoid g();", options, &error));
    EXPECT_EQ("Compilation failed", error.description);
    EXPECT_EQ("#error no such type", error.reason);
    options->release();
}

TEST_F(MetalKit, AComputePipelineKeepsTheStageInputItsDescriptorWasGiven)
{
    MTLLibrary* library = m_Device->newLibraryWithSource("kernel void patchKernel() {}\n", nullptr, nullptr);
    ASSERT_NE(nullptr, library);
    MTLFunction* function = library->newFunctionWithName("patchKernel");
    MTLComputePipelineDescriptor* plain = new MTLComputePipelineDescriptor();
    plain->setComputeFunction(function);
    MTLComputePipelineDescriptor* staged = new MTLComputePipelineDescriptor();
    staged->setComputeFunction(function);
    // The first call creates the stage input and later calls return the same object. The plain
    // descriptor is never asked for one, which is why its pipeline state ends up with null.
    MTLStageInputOutputDescriptor* input = staged->stageInputDescriptor();
    EXPECT_EQ(input, staged->stageInputDescriptor()) << "made once";
    // The values set here all differ, so a field that is swapped or missed in the copy shows up
    // below.
    input->attributes[2]->format = 30;
    input->attributes[2]->offset = 12;
    input->attributes[2]->bufferIndex = 5;
    input->layouts[5]->stride = 24;
    input->layouts[5]->stepFunction = 7;
    input->indexType = 1;
    input->indexBufferIndex = 4;

    MTLComputePipelineState* withoutInput = m_Device->newComputePipelineStateWithDescriptor(plain, 0, nullptr);
    MTLComputePipelineState* withInput = m_Device->newComputePipelineStateWithDescriptor(staged, 0, nullptr);
    ASSERT_NE(nullptr, withoutInput);
    ASSERT_NE(nullptr, withInput);
    EXPECT_EQ(nullptr, withoutInput->stageInputDescriptor);
    // A copy: later changes of the descriptor do not reach the state.
    input->attributes[2]->offset = 0;
    const MTLStageInputOutputDescriptor* kept = withInput->stageInputDescriptor;
    ASSERT_NE(nullptr, kept);
    EXPECT_NE(input, kept);
    EXPECT_EQ(30u, kept->attributes[2]->format);
    // Still 12, although the descriptor now says 0.
    EXPECT_EQ(12u, kept->attributes[2]->offset);
    EXPECT_EQ(5u, kept->attributes[2]->bufferIndex);
    EXPECT_EQ(24u, kept->layouts[5]->stride);
    EXPECT_EQ(7u, kept->layouts[5]->stepFunction);
    EXPECT_EQ(1u, kept->indexType);
    EXPECT_EQ(4u, kept->indexBufferIndex);
    // The casts to the common base let one loop release objects of different classes.
    for (MTLObject* object : {static_cast<MTLObject*>(withInput),
                              static_cast<MTLObject*>(withoutInput),
                              static_cast<MTLObject*>(staged),
                              static_cast<MTLObject*>(plain),
                              static_cast<MTLObject*>(function),
                              static_cast<MTLObject*>(library)})
        object->release();
}

TEST_F(MetalKit, DescriptorClassesAreFoundByName)
{
    const MTLClass* passClass = MTLClassFromName("MTLRenderPassDescriptor");
    ASSERT_NE(nullptr, passClass);
    // The new object comes back through the base pointer and belongs to the caller; the cast below
    // checks which class was really built.
    MTLObject* pass = passClass->alloc();
    ASSERT_NE(nullptr, dynamic_cast<MTLRenderPassDescriptor*>(pass));
    pass->release();
    EXPECT_NE(nullptr, MTLClassFromName("MTLCaptureManager"));
    EXPECT_NE(nullptr, MTLClassFromName("MTLStageInputOutputDescriptor"));
    EXPECT_EQ(nullptr, MTLClassFromName("MTLNoSuchDescriptor"));
}

TEST_F(MetalKit, EncodersLogTheirCallsAndAllowOneOpenEncoder)
{
    MTLCommandBuffer* commandBuffer = m_Queue->commandBuffer();
    MTLComputeCommandEncoder* compute = commandBuffer->computeCommandEncoder();
    compute->pushDebugGroup("Skinning");
    compute->dispatchThreadgroups(MTLSize{4, 1, 1}, MTLSize{64, 1, 1});
    // Opening a second encoder while the compute encoder is still open records an error, yet the
    // blit encoder is returned and its calls are logged.
    MTLBlitCommandEncoder* blit = commandBuffer->blitCommandEncoder();
    EXPECT_EQ(1u, m_Device->validationErrors().size());
    blit->endEncoding();
    blit->release();
    compute->popDebugGroup();
    // Only one group was pushed, so this pop is the second error, and the repeated endEncoding
    // below is the third. Neither call reaches the log.
    compute->popDebugGroup();
    compute->endEncoding();
    compute->endEncoding();
    compute->release();
    EXPECT_EQ(3u, m_Device->validationErrors().size());
    // The log fills while encoding, in call order across both encoders; this buffer is never
    // committed.
    EXPECT_EQ(std::vector<std::string>({"compute begin",
                                        "compute pushDebugGroup Skinning",
                                        "compute dispatchThreadgroups 4 1 1 64 1 1",
                                        "blit begin",
                                        "blit endEncoding",
                                        "compute popDebugGroup",
                                        "compute endEncoding"}),
              commandBuffer->log());
    commandBuffer->release();
}

TEST_F(MetalKit, CommandBuffersRunInEnqueueOrderOnTheGPUThreadAndCompleteAfterTheirHandlers)
{
    // Moves execution to the GPU thread, since running inside commit would leave nothing to wait
    // for.
    m_Device->setExecutesAtCommit(false);
    MTLCommandBuffer* first = m_Queue->commandBuffer();
    MTLCommandBuffer* second = m_Queue->commandBuffer();
    // Enqueueing fixes the order in the queue before either buffer is committed.
    first->enqueue();
    second->enqueue();
    // The handlers capture these locals by reference, so both buffers must complete before the
    // test returns. The vector has no lock and is read only after the wait, when both handlers
    // have run.
    std::vector<int> order;
    std::atomic<bool> handlerRan{false};
    first->addCompletedHandler([&](MTLCommandBuffer* buffer) {
        // The status already reads completed while the handlers run, but waitUntilCompleted
        // returns only after them.
        EXPECT_EQ(MTLCommandBufferStatusCompleted, buffer->status());
        EXPECT_LE(buffer->GPUStartTime(), buffer->GPUEndTime());
        order.push_back(1);
    });
    second->addCompletedHandler([&](MTLCommandBuffer*) {
        order.push_back(2);
        handlerRan = true;
    });
    // The second waits for the first, enqueued before it.
    second->commit();
    // Does not depend on timing: the second buffer cannot start while the first is uncommitted.
    EXPECT_EQ(MTLCommandBufferStatusCommitted, second->status());
    EXPECT_EQ(MTLCommandBufferStatusEnqueued, first->status());
    first->commit();
    // Waiting for the second buffer covers the work and handler of the first, which ran before it.
    second->waitUntilCompleted();
    EXPECT_TRUE(handlerRan);
    EXPECT_EQ(std::vector<int>({1, 2}), order);
    EXPECT_GT(second->GPUStartTime(), 0.0);
    first->waitUntilCompleted();
    first->release();
    second->release();
}

TEST_F(MetalKit, TheLayerHandsOutItsPoolAndRecordsPresentsInOrder)
{
    CAMetalLayer* layer = new CAMetalLayer();
    EXPECT_EQ(nullptr, layer->nextDrawable()); // no device, no size
    layer->setDevice(m_Device);
    layer->setDrawableSize(2, 2);
    layer->setPixelFormat(MTLPixelFormatRGBA8Unorm);
    layer->setMaximumDrawableCount(2);
    CAMetalDrawable* a = layer->nextDrawable();
    CAMetalDrawable* b = layer->nextDrawable();
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(a->texture()->isFramebufferOnly());
    // The pool holds two drawables and both are out, so a third request returns null instead of
    // waiting for one.
    EXPECT_EQ(nullptr, layer->nextDrawable());

    // Presented through a command buffer once it ran; a drawable dropped unpresented returns too.
    MTLCommandBuffer* commandBuffer = ClearPass(b->texture(), MTLClearColor{0.0, 1.0, 0.0, 1.0}, MTLStoreActionStore);
    // Ties the present to the buffer, so the count stays 0 until commit runs it.
    commandBuffer->presentDrawable(b);
    EXPECT_EQ(0u, layer->presentCount());
    commandBuffer->commit();
    commandBuffer->release();
    // Presents directly, without a command buffer. The commit above has already presented b, so
    // the record reads b then a, the reverse of the order in which they were handed out.
    a->present();
    ASSERT_EQ(2u, layer->presentCount());
    const std::vector<CAMetalLayer::Present> presents = layer->presents();
    EXPECT_EQ(b->index(), presents[0].drawableIndex);
    // The record keeps the pixels shown, so the green clear can be checked although the drawable's
    // texture is framebuffer-only.
    EXPECT_EQ(std::vector<uint8_t>({0, 255, 0, 255}), std::vector<uint8_t>(presents[0].contents.begin(), presents[0].contents.begin() + 4));
    EXPECT_EQ(a->index(), presents[1].drawableIndex);
    a->release();
    b->release();

    // Both drawables were released, so the pool can serve again.
    CAMetalDrawable* again = layer->nextDrawable();
    ASSERT_NE(nullptr, again);
    again->release();
    // A drawable is free at this point, so the null below can come only from this setting.
    layer->setRefusesDrawables(true);
    EXPECT_EQ(nullptr, layer->nextDrawable());
    layer->release();
}

TEST_F(MetalKit, AViewOfTheSameBytesPerBlockSharesItsTexturesMemory)
{
    // With mipmaps a 2 x 2 texture has two levels, and level 1 is a single pixel.
    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 2, 2, true);
    descriptor->textureType = MTLTextureType2DArray;
    descriptor->arrayLength = 3;
    MTLTexture* texture = m_Device->newTextureWithDescriptor(descriptor);
    descriptor->release();
    // Slice 2, level 1 of the array seen as one BGRA 2D texture.
    MTLTexture* view = texture->newTextureViewWithPixelFormat(MTLPixelFormatBGRA8Unorm, MTLTextureType2D, 1, 1, 2, 1);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(texture, view->parentTexture());
    // The view counts from its own start: its level 0, slice 0 is level 1, slice 2 of the parent,
    // hence a width of 1.
    EXPECT_EQ(1u, view->width());
    const uint8_t texel[4] = {9, 8, 7, 6};
    view->replaceRegion(MTLRegionMake2D(0, 0, 1, 1), 0, 0, texel, 4, 0);
    uint8_t read[4] = {};
    ASSERT_TRUE(texture->ReadRegion(read, 4, 0, MTLRegionMake2D(0, 0, 1, 1), 1, 2));
    // The bytes match unswapped although the channel orders differ: the view reinterprets the
    // memory and converts nothing.
    EXPECT_EQ(0, std::memcmp(texel, read, 4));
    // Another size per block keeps storage of its own.
    MTLTexture* other = texture->newTextureViewWithPixelFormat(MTLPixelFormatRGBA16Float, MTLTextureType2D, 0, 1, 0, 1);
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(texture, other->parentTexture());
    // Two pixels of 8 bytes make 16 per row, against 8 in the parent, so the memory cannot be
    // shared; the link to the parent is kept all the same.
    EXPECT_EQ(2u * 8u, other->levelRowBytes(0));
    // The array has slices 0 to 2, so a view starting at 3 is refused. The refusal is the null
    // alone, since the validation list is still empty at the end.
    EXPECT_EQ(nullptr, texture->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm, MTLTextureType2D, 0, 1, 3, 1)) << "past the slices";
    other->release();
    view->release();
    texture->release();
    EXPECT_TRUE(m_Device->validationErrors().empty());
}
