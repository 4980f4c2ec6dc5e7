/*
 * Tests heap choice, idle release, transient aliasing and the fallback without heaps, each on a
 * fresh device with the frame counters at 1 and 0. Texture width steers the size class, and heap
 * age is set through the counters, so no frame has to be submitted. Textures go back through
 * Release, which gives up the allocator's reference as well as the test's; with only the latter
 * gone, the heap would still count as occupied.
 */
#include <gtest/gtest.h>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/GfxDevice/metal/MetalHeapAllocator.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

namespace
{
constexpr uint64_t kKiB = 1024, kMiB = 1024 * 1024;

class MetalHeapAllocatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = new MTLDevice("Heap GPU");
        SetMetalFrameCountersForTests(1, 0);
    }
    void TearDown() override
    {
        m_Device->release();
        SetMetalFrameCountersForTests(1, 0);
    }

    // A shared RGBA8 texture of width x 64 texels: width / 4 KiB, as the kit reports it for heaps.
    MTLTextureDescriptor* Descriptor(uint32_t width, uint32_t usage = MTLTextureUsageShaderRead)
    {
        // Four bytes a texel: 80 * 64 * 4 = 20480 bytes, or 20 KiB.
        MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, width, 64, false);
        descriptor->usage = usage;
        return descriptor;
    }
    MTLTexture* Texture(MetalHeapAllocator& heaps, uint32_t width, uint32_t usage = MTLTextureUsageShaderRead, bool transient = false)
    {
        MTLTextureDescriptor* descriptor = Descriptor(width, usage);
        MTLTexture* texture = heaps.NewTexture(descriptor, transient);
        descriptor->release();
        return texture;
    }
    static void Release(MetalHeapAllocator& heaps, MTLTexture* texture)
    {
        // ReleaseTexture reads the texture's heap, so it has to run while the test's reference
        // still keeps the texture alive.
        heaps.ReleaseTexture(texture);
        texture->release();
    }

    MTLDevice* m_Device = nullptr;
};
}

TEST_F(MetalHeapAllocatorTest, TexturesShareAHeapOfTheirSizeClassAndPreferTheClassAbove)
{
    MetalHeapAllocator heaps(m_Device, true);
    // 20 KiB: class 1, whose heaps are 2 MiB.
    MTLTexture* first = Texture(heaps, 80);
    ASSERT_NE(nullptr, first->heap());
    EXPECT_EQ(2 * kMiB, first->heap()->size());
    MTLTexture* second = Texture(heaps, 80);
    EXPECT_EQ(first->heap(), second->heap());
    // Rendered into: a usage of its own, so a heap of its own.
    MTLTexture* target = Texture(heaps, 80, MTLTextureUsageRenderTarget);
    EXPECT_NE(first->heap(), target->heap());

    // 100 KiB: class 2 finds no class 2 or 3 heap and makes one; the next class-1 texture goes
    // there although the class-1 heap has room.
    MTLTexture* larger = Texture(heaps, 400);
    EXPECT_NE(first->heap(), larger->heap());
    EXPECT_EQ(std::vector<uint64_t>({2 * kMiB}), heaps.GetTextureHeapSizes(0, 2, 0));
    MTLTexture* third = Texture(heaps, 80);
    EXPECT_EQ(larger->heap(), third->heap());
    // One plain heap of class 1, one for render targets and one of class 2.
    EXPECT_EQ(3u, heaps.GetHeapCount());
    for (MTLTexture* texture : {first, second, target, larger, third})
        Release(heaps, texture);
}

TEST_F(MetalHeapAllocatorTest, AnEmptyHeapGoesAfterMoreThan60FramesUnchosen)
{
    MetalHeapAllocator heaps(m_Device, true);
    MTLTexture* texture = Texture(heaps, 80);
    MTLHeap* heap = texture->heap();
    // Still holding a texture: kept whatever its age, even when forced.
    SetMetalFrameCountersForTests(100, 0);
    // The heap's age is 99 frames and the pass is forced, so only the texture in it keeps it.
    heaps.ReleaseIdleHeaps(true);
    EXPECT_EQ(1u, heaps.GetHeapCount());
    SetMetalFrameCountersForTests(1, 0);
    Release(heaps, texture);
    // The heap can still be queried here, because the list's reference outlives the texture.
    EXPECT_EQ(0u, heap->usedSize());

    // The heap was stamped at frame 1: 61 - 1 = 60 is not above kIdleFrames, but 62 - 1 = 61 is.
    SetMetalFrameCountersForTests(61, 0);
    heaps.ReleaseIdleHeaps(false);
    EXPECT_EQ(1u, heaps.GetHeapCount()) << "unchosen for 60 frames";
    SetMetalFrameCountersForTests(62, 0);
    heaps.ReleaseIdleHeaps(false);
    EXPECT_EQ(0u, heaps.GetHeapCount()) << "unchosen for 61 frames";
}

TEST_F(MetalHeapAllocatorTest, ALargestClassTextureGetsAHeapOfItsOwnSizeThatGoesOnceEmpty)
{
    MetalHeapAllocator heaps(m_Device, true);
    // 100 MiB: class 7, whose heap is exactly the texture's heap size.
    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 4096, 6400, false);
    // 4096 * 6400 * 4 bytes is exactly 100 MiB, above the 64 MiB limit of class 6.
    const uint64_t size = m_Device->heapTextureSizeAndAlignWithDescriptor(descriptor).size;
    ASSERT_EQ(100 * kMiB, size);
    MTLTexture* large = heaps.NewTexture(descriptor, false);
    descriptor->release();
    ASSERT_NE(nullptr, large->heap());
    EXPECT_EQ(std::vector<uint64_t>({100 * kMiB}), heaps.GetTextureHeapSizes(0, 7, 0));
    heaps.ReleaseIdleHeaps(false);
    EXPECT_EQ(1u, heaps.GetHeapCount()) << "still holding the texture";
    Release(heaps, large);

    // 20 MiB, class 6: never placed in the empty class-7 heap.
    MTLTexture* class6 = Texture(heaps, 4096 * 20);
    EXPECT_EQ(128 * kMiB, class6->heap()->size());
    // The class-6 heap survives this pass: it was stamped in the current frame and holds a
    // texture.
    heaps.ReleaseIdleHeaps(false);
    EXPECT_TRUE(heaps.GetTextureHeapSizes(0, 7, 0).empty()) << "released at the next pass, unused frames or not";
    EXPECT_EQ(1u, heaps.GetHeapCount());
    Release(heaps, class6);
}

TEST_F(MetalHeapAllocatorTest, TransientResourcesBecomeAliasableTogether)
{
    MetalHeapAllocator heaps(m_Device, true);
    MetalBufferAllocation allocation;
    // Options of 0 mean shared storage with the default cache mode, which is combination 0.
    MTLBuffer* buffer = heaps.NewBuffer(1000, 0, &allocation, true);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(buffer, allocation.buffer);
    EXPECT_EQ(1000u, allocation.size);
    EXPECT_EQ(1 * kMiB, buffer->heap()->size()) << "class 0";
    MTLTexture* texture = Texture(heaps, 80, MTLTextureUsageShaderRead, true);
    // Same length and options as the transient buffer, so only the usage kind separates their
    // heaps.
    MTLBuffer* kept = heaps.NewBuffer(1000, 0, nullptr, false);
    EXPECT_NE(buffer->heap(), kept->heap()) << "transient resources have heaps of their own";
    EXPECT_FALSE(buffer->isAliasable());
    heaps.MakeTransientAliasable();
    // The test still owns its references, so the resources can be queried after the allocator has
    // dropped its transient ones.
    EXPECT_TRUE(buffer->isAliasable());
    EXPECT_TRUE(texture->isAliasable());
    EXPECT_FALSE(kept->isAliasable());
    buffer->release();
    kept->release();
    Release(heaps, texture);
}

TEST_F(MetalHeapAllocatorTest, WithoutHeapsBuffersAreRefusedAndTexturesComeFromTheDevice)
{
    struct Case
    {
        bool supported;
        bool deviceHeaps;
        uint64_t options;
    };
    // No support; a device that refuses heaps; managed storage, which heaps do not take.
    for (const Case& c : {Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 0x10}})
    {
        // Each case stops at a different point: at the support check, at the device's null heap,
        // and in MakeHeap, which turns down 0x10 (storage mode 1, combination 2).
        m_Device->setSupportsHeaps(c.deviceHeaps);
        MetalHeapAllocator heaps(m_Device, c.supported);
        MetalBufferAllocation allocation;
        EXPECT_EQ(nullptr, heaps.NewBuffer(16 * kKiB, c.options, &allocation, false));
        // NewBuffer fills the allocation only once a buffer exists, so a refusal leaves it as
        // constructed.
        EXPECT_EQ(nullptr, allocation.buffer);
        MTLTextureDescriptor* descriptor = Descriptor(80);
        descriptor->resourceOptions = c.options;
        MTLTexture* texture = heaps.NewTexture(descriptor, false);
        descriptor->release();
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(nullptr, texture->heap());
        // A texture without a heap was never registered, so this call returns at once.
        heaps.ReleaseTexture(texture);
        texture->release();
        EXPECT_EQ(0u, heaps.GetHeapCount());
    }
}
