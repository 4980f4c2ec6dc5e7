// Texture copies on the Metal device: elements and levels the two sides share, block-size
// clamping, the PVRTC sub-region refusal, copies into a view of another format, copies that draw
// through the Final Blit, mipmap generation and buffer copies; checked in the kit's memory and
// its command log.
#include "Runtime/GfxDevice/GfxTextureParams.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/GfxDevice/metal/TextureCopiesMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
constexpr uint32_t kPVRTC2bpp = 160, kETC2 = 180, kRGBA8Snorm = 72;

// Textures made through Texture() are listed in m_IDs and deleted after the test. The tests judge
// a copy by the lines it adds to the command log, by the kit's validation errors and by the bytes
// left in the destination.
class TextureCopiesMetalTest : public MetalDeviceTest
{
protected:
    // The copies' Final Blit is one instance for the whole process, so its pipeline and
    // destination would carry over into the next test if they were not dropped here. Textures and
    // blit go before the base class tears down its own part.
    void TearDown() override
    {
        for (uint32_t id : m_IDs)
            DeleteTextureMetal(id);
        GetCopyFinalBlit().Release();
        MetalDeviceTest::TearDown();
    }
    // A kit texture registered under a new ID.
    TextureID Texture(uint32_t type, uint32_t format, uint32_t size, uint32_t mips, uint32_t arrayLength = 1,
                      uint32_t usage = MTLTextureUsageShaderRead)
    {
        // Every test calls Create() before it makes a texture. The size is used for both width and
        // height, and slices beyond the first come from arrayLength, which stays 1 for a cube.
        MTLTextureDescriptor* descriptor = new MTLTextureDescriptor();
        descriptor->textureType = type;
        descriptor->pixelFormat = format;
        descriptor->width = descriptor->height = size;
        descriptor->mipmapLevelCount = mips;
        descriptor->arrayLength = arrayLength;
        descriptor->usage = usage;
        MTLTexture* texture = m_Device->newTextureWithDescriptor(descriptor);
        descriptor->release();
        const TextureID id = m_Gfx->CreateTextureID();
        StoreTextureEntry(id.m_ID, texture);
        // Drops the reference from creation; the entry stored under the ID keeps the texture alive
        // from here on.
        texture->release();
        m_IDs.push_back(id.m_ID);
        return id;
    }
    // Looks the texture up again on each call. A copy may put another texture under the ID, so a
    // pointer taken before the copy can differ from the one this returns after it.
    static MTLTexture* Of(TextureID id) { return GetTextureEntryMetal(id.m_ID)->texture; }
    // Counts the lines that begin with the prefix, whatever arguments follow; a line shorter than
    // the prefix never matches.
    static size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& line : lines)
            n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }

    std::vector<uint32_t> m_IDs;
};
}

// The number of blits is the smaller element count times the smaller level count. In the last case
// 3 slices meet 2 and both sides have 2 levels, so 2 x 2 = 4 copies are expected.
TEST_F(TextureCopiesMetalTest, AWholeCopyWalksTheElementsAndLevelsBothSidesHave)
{
    GfxDeviceMetal& gfx = Create();
    struct Case
    {
        uint32_t sourceType, sourceArray, sourceMips, destinationType, destinationArray, destinationMips;
        size_t copies;
    };
    const Case cases[] = {
        {MTLTextureTypeCube, 1, 1, MTLTextureType2DArray, 6, 1, 6}, // six faces into six slices
        {MTLTextureTypeCube, 1, 1, MTLTextureType2D, 1, 1, 1},      // a 2D texture takes one
        {MTLTextureType2D, 1, 10, MTLTextureType2D, 1, 8, 8},       // ten levels into eight
        {MTLTextureType2DArray, 3, 2, MTLTextureType2DArray, 2, 2, 4},
    };
    for (const Case& c : cases)
    {
        const TextureID source = Texture(c.sourceType, MTLPixelFormatRGBA8Unorm, 512, c.sourceMips, c.sourceArray);
        const TextureID destination = Texture(c.destinationType, MTLPixelFormatRGBA8Unorm, 512, c.destinationMips, c.destinationArray);
        // The log goes on growing from case to case, so each case counts only the lines added
        // since this point.
        const size_t before = CountPrefix(CurrentLog(), "blit copyFromTexture");
        // CopyTexture takes the destination first, while CopyTextureElement and CopyTextureRegion
        // below take the source first.
        gfx.CopyTexture(destination, source);
        EXPECT_EQ(c.copies, CountPrefix(CurrentLog(), "blit copyFromTexture") - before) << c.sourceType << " " << c.destinationType;
    }
    EXPECT_TRUE(m_Device->validationErrors().empty()) << m_Device->validationErrors().front();
}

// The numbers in the log line are slice, level, x and y of the source, then width and height, then
// slice, level, x and y of the destination.
TEST_F(TextureCopiesMetalTest, AnElementCopyCopiesTheLevelsSizeClampedToTheBlock)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID source = Texture(MTLTextureType2D, kETC2, 16, 5);
    const TextureID destination = Texture(MTLTextureType2D, kETC2, 16, 5);
    // Level 3 of a 16 pixel texture is 16 >> 3 = 2 pixels wide, less than one 4 x 4 block, so the
    // copy is widened to 4 x 4.
    gfx.CopyTextureElement(source, 0, 3, destination, 0, 3);
    EXPECT_EQ(1u, Count(CurrentLog(), "blit copyFromTexture 0 3 0 0 4 4 0 3 0 0"));
    // Level 1 is 16 >> 1 = 8 pixels wide, already whole blocks, and is copied at its own size.
    gfx.CopyTextureElement(source, 0, 1, destination, 0, 1);
    EXPECT_EQ(1u, Count(CurrentLog(), "blit copyFromTexture 0 1 0 0 8 8 0 1 0 0"));
    EXPECT_TRUE(m_Device->validationErrors().empty()) << m_Device->validationErrors().front();
}

TEST_F(TextureCopiesMetalTest, APVRTCTextureCopiesWholeButNeverASubRegion)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID source = Texture(MTLTextureType2D, kPVRTC2bpp, 16, 1);
    const TextureID destination = Texture(MTLTextureType2D, kPVRTC2bpp, 16, 1);
    TestConsoleCapture console;
    // A region that starts at 0, 0 and spans all 16 x 16 pixels counts as the whole texture, so it
    // is copied without a message.
    gfx.CopyTextureRegion(source, 0, 0, RectInt{0, 0, 16, 16}, destination, 0, 0, 0, 0);
    EXPECT_EQ(1u, CountPrefix(CurrentLog(), "blit copyFromTexture"));
    EXPECT_EQ("", console.GetText());
    // Starts at x = 4 and covers 8 x 8 pixels, a real sub-region: the blit count stays at 1 and
    // the refusal is logged.
    gfx.CopyTextureRegion(source, 0, 0, RectInt{4, 0, 8, 8}, destination, 0, 0, 0, 0);
    EXPECT_EQ(1u, CountPrefix(CurrentLog(), "blit copyFromTexture")) << "nothing more is copied";
    EXPECT_EQ("Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel format\n", console.GetText());
}

TEST_F(TextureCopiesMetalTest, ACopyIntoAFormatThatDoesNotRenderGoesIntoAViewOfTheDestination)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID source = Texture(MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 4, 1);
    const TextureID destination = Texture(MTLTextureType2D, kRGBA8Snorm, 4, 1);
    // Kept for its address only. After the copy it is compared with the texture then under the ID
    // and not read through.
    MTLTexture* original = Of(destination);
    const std::vector<uint8_t> pixels = Repeat({1, 2, 3, 4}, 16);
    // A row is 4 pixels of 4 bytes, hence the 16 bytes per row.
    ASSERT_TRUE(Of(source)->WriteRegion(MTLRegion{{0, 0, 0}, {4, 4, 1}}, 0, 0, pixels.data(), 16, 0));
    gfx.CopyTexture(destination, source);
    // The blit is only recorded until the command buffer has run, so the contents can be compared
    // only after this wait.
    gfx.CommitAndWait();
    // The destination could not be viewed: a copy that can took its place under its ID.
    MTLTexture* replaced = Of(destination);
    EXPECT_NE(original, replaced);
    EXPECT_EQ(uint32_t(kRGBA8Snorm), replaced->pixelFormat());
    EXPECT_NE(0u, replaced->usage() & MTLTextureUsagePixelFormatView);
    // The bytes arrive unchanged: a blit through a view reinterprets them and converts nothing,
    // although the two formats read them differently.
    EXPECT_EQ(pixels, Contents(replaced));
    EXPECT_EQ(0u, CountPrefix(CurrentLog(), "render")) << "no drawing";
    EXPECT_TRUE(m_Device->validationErrors().empty()) << m_Device->validationErrors().front();
}

TEST_F(TextureCopiesMetalTest, ACopyIntoAnotherRenderableFormatDrawsThroughTheFinalBlitWhichBlendsWhenAlphaIsKept)
{
    // Static, because a lambda without captures can read only variables of static duration.
    static bool s_Preserve = false;
    m_Services.preserveFramebufferAlpha = [] { return s_Preserve; };
    GfxDeviceMetal& gfx = Create();
    const TextureID source = Texture(MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 4, 1);
    const TextureID destination = Texture(MTLTextureType2D, MTLPixelFormatRGBA16Float, 4, 1);
    for (bool preserve : {false, true})
    {
        s_Preserve = preserve;
        // The pipeline is rebuilt only when the destination's format changes, and both rounds use
        // the same one. Without this release the second round would find the first round's
        // pipeline, built without blending.
        GetCopyFinalBlit().Release();
        gfx.CopyTexture(destination, source);
        MTLRenderPipelineState* pipeline = GetCopyFinalBlit().GetPipeline();
        ASSERT_NE(nullptr, pipeline);
        EXPECT_EQ(uint32_t(MTLPixelFormatRGBA16Float), pipeline->colorPixelFormats[0]);
        EXPECT_EQ(preserve, pipeline->blendingEnabled[0]);
        EXPECT_EQ("vprog", pipeline->vertexFunctionName);
        EXPECT_EQ("fshader", pipeline->fragmentFunctionName);
        EXPECT_EQ("Final Blit", pipeline->label());
    }
    const std::vector<std::string> log = CurrentLog();
    // One quad of six indices is drawn for each of the two copies.
    EXPECT_EQ(2u, Count(log, "render setCullMode 0"));
    EXPECT_EQ(2u, Count(log, "render drawIndexedPrimitives 3 6 0 0 1 0 0"));
    // The destination had no render-target usage: a copy that has it took its place.
    EXPECT_NE(0u, Of(destination)->usage() & MTLTextureUsageRenderTarget);
    // The blit was prepared with the texture that took the place under the ID, not with the one it
    // replaced.
    EXPECT_EQ(Of(destination), GetCopyFinalBlit().GetDestination());
}

TEST_F(TextureCopiesMetalTest, TheFinalBlitKeepsItsPipelineUntilTheDestinationFormatChanges)
{
    Create();
    const TextureID a = Texture(MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 4, 1);
    const TextureID b = Texture(MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 8, 1);
    const TextureID c = Texture(MTLTextureType2D, MTLPixelFormatBGRA8Unorm, 4, 1);
    MetalFinalBlit& blit = GetCopyFinalBlit();
    // The two textures differ in size but share a format, so the second Prepare changes the
    // destination and leaves the pipeline as it is.
    blit.Prepare(m_Device, Of(a), false);
    MTLRenderPipelineState* first = blit.GetPipeline();
    blit.Prepare(m_Device, Of(b), false);
    EXPECT_EQ(first, blit.GetPipeline());
    EXPECT_EQ(Of(b), blit.GetDestination());
    blit.Prepare(m_Device, Of(c), false);
    ASSERT_NE(nullptr, blit.GetPipeline());
    // The new pipeline is recognised by its format. Comparing addresses would prove little, since
    // a released pipeline's address can be used again.
    EXPECT_EQ(uint32_t(MTLPixelFormatBGRA8Unorm), blit.GetPipeline()->colorPixelFormats[0]);
}

TEST_F(TextureCopiesMetalTest, MipmapsAreGeneratedOnlyForASurfaceWithTheMipmapFlag)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* plain = Color(4, 4);
    gfx.GenerateMips(plain);
    EXPECT_EQ(0u, CountPrefix(CurrentLog(), "blit generateMipmapsForTexture"));
    RenderSurfaceMetal* mipmapped = Color(4, 4, kRGBA8, 1, kSurfaceFlagMipmaps);
    ASSERT_LT(1u, mipmapped->texture->mipmapLevelCount());
    std::vector<uint8_t> pixels;
    // With four pixels to a row, every row reads 100, 200, 100, 200 in red. Each 2 x 2 block then
    // averages (100 + 200 + 100 + 200) / 4 = 150, the value expected in all four pixels of level
    // 1.
    for (int i = 0; i < 16; ++i)
        pixels.insert(pixels.end(), {uint8_t(i % 2 == 0 ? 100 : 200), 0, 0, 255});
    ASSERT_TRUE(mipmapped->texture->WriteRegion(MTLRegion{{0, 0, 0}, {4, 4, 1}}, 0, 0, pixels.data(), 16, 0));
    gfx.GenerateMips(mipmapped);
    EXPECT_EQ(1u, CountPrefix(CurrentLog(), "blit generateMipmapsForTexture"));
    // Level 1 is filled when the command buffer runs, so it is read only after this.
    gfx.CommitAndWait();
    EXPECT_EQ(Repeat({150, 0, 0, 255}, 4), Contents(mipmapped->texture, 0, 1));
    Destroy(plain);
    Destroy(mipmapped);
}

TEST_F(TextureCopiesMetalTest, ABufferCopyTakesTheSourcesSizeAndMarksTheDestinationWritten)
{
    GfxDeviceMetal& gfx = Create();
    GfxBufferDesc desc;
    desc.size = 16;
    desc.usage = kGfxBufferTargetVertex;
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    GfxBuffer* source = gfx.CreateBuffer(desc);
    gfx.InitializeBuffer(source, bytes, 0);
    // The destination is twice as large as the source and CopyBuffer is given no size: 16 bytes
    // must be copied and the rest left alone.
    desc.size = 32;
    GfxBuffer* destination = gfx.CreateBuffer(desc);
    gfx.InitializeBuffer(destination, nullptr, 0);
    gfx.CopyBuffer(source, destination);
    EXPECT_EQ(1u, CountPrefix(CurrentLog(), "blit copyFromBuffer"));
    EXPECT_TRUE(static_cast<BufferMetal*>(destination)->HasPendingGPUWrite());
    uint8_t read[32] = {};
    gfx.GetComputeBufferData(destination, read, 32, 0);
    EXPECT_EQ(0, std::memcmp(bytes, read, 16));
    // The first byte behind the copied range still has the zero it had before the copy.
    EXPECT_EQ(0, read[16]);
    gfx.DeleteBuffer(source);
    gfx.DeleteBuffer(destination);
}

// The callback is called twice: event 7 asks for the pixels, event 8 follows once they have been
// taken.
TEST_F(TextureCopiesMetalTest, APluginTextureUpdateIsToldTheTextureAndUploadsWhatItHands)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID id = Texture(MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 2, 1);
    // The callback has no captures, so what it records lives in statics. They outlast the test,
    // and the list is therefore cleared before use.
    static std::vector<int32_t> s_Events;
    static uint32_t s_Told[4];
    static const uint8_t kPixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    s_Events.clear();
    GfxTextureUpdateParams params;
    params.layout = 0;
    // Layout 0 has a 32-bit texture ID at byte 12 of the block.
    std::memcpy(params.block + 12, &id.m_ID, 4);
    gfx.IssuePluginCustomTextureUpdate(
        [](int32_t event, void* data) {
            s_Events.push_back(event);
            uint8_t* block = static_cast<uint8_t*>(data);
            if (event != 7)
                return;
            // At event 7 the block describes the texture from byte 16 on, in four 32-bit values:
            // graphics format, width, height and bits per pixel. The answer is a pointer to the
            // pixels, written at byte 0.
            std::memcpy(s_Told, block + 16, sizeof(s_Told));
            const uint8_t* pixels = kPixels;
            std::memcpy(block, &pixels, sizeof(pixels));
        },
        params);
    EXPECT_EQ((std::vector<int32_t>{7, 8}), s_Events);
    EXPECT_EQ(GetGraphicsFormatForMetalPixelFormat(MTLPixelFormatRGBA8Unorm), s_Told[0]);
    EXPECT_EQ(2u, s_Told[1]);
    EXPECT_EQ(2u, s_Told[2]);
    EXPECT_EQ(32u, s_Told[3]) << "bits per pixel";
    gfx.CommitAndWait();
    EXPECT_EQ(std::vector<uint8_t>(kPixels, kPixels + 16), Contents(Of(id)));
    // The second layout: a 64-bit ID at 8 and the events 9 and 10; an unknown ID calls nothing.
    s_Events.clear();
    GfxTextureUpdateParams unknown;
    unknown.layout = 1;
    const uint64_t missing = 999;
    std::memcpy(unknown.block + 8, &missing, 8);
    gfx.IssuePluginCustomTextureUpdate([](int32_t event, void*) { s_Events.push_back(event); }, unknown);
    EXPECT_TRUE(s_Events.empty());
}

TEST_F(TextureCopiesMetalTest, TheShellDrawsASurfacesResolvedTextureOntoTheDrawable)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID id = gfx.CreateTextureID();
    // Four samples give the surface a resolve texture beside its multisampled one.
    RenderSurfaceMetal* surface = Color(4, 4, kRGBA8, 4, 0, 2, 1, id);
    ASSERT_NE(nullptr, GetTextureEntryMetal(id.m_ID)->resolveTexture);
    gfx.SetTextureName(id, "Scene");
    MTLTexture* drawable = m_Services.drawableTexture();
    DrawTextureOntoDrawable(gfx, id.m_ID, drawable);
    EXPECT_EQ(drawable, GetShellFinalBlit().GetDestination());
    const std::vector<std::string> log = CurrentLog();
    // The log names the bound texture, which shows that the resolve texture was drawn and not the
    // multisampled one.
    EXPECT_EQ(1u, Count(log, "render setFragmentTexture Scene MSAA resolved 0"));
    EXPECT_EQ(1u, Count(log, "render drawIndexedPrimitives 3 6 0 0 1 0 0"));
    // TearDown releases only the copies' instance, so the shell's instance has to let go of the
    // drawable here.
    GetShellFinalBlit().Release();
    gfx.CommitAndWait();
    Destroy(surface);
}
