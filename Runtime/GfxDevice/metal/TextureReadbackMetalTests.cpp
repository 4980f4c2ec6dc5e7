// Pixel read-back on the Metal device: rectangles of the active target read bottom row first in
// the destination's format, the bounds and write-only refusals, inverted projections, cube faces,
// and grabs into render textures on the GPU and through the CPU; checked in the kit's memory and
// its command log.
#include <cstring>
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/GfxDevice/metal/TextureReadbackMetal.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/FloatToHalf.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
constexpr uint32_t kTexRGBA32 = 4, kTexRGBAHalf = 17;
// Half-float bit patterns with a zero mantissa: 0x3C00 has the exponent field 15, which is 2^0 =
// 1.0, and 0x3800 has 14, which is 2^-1 = 0.5.
constexpr uint16_t kHalfOne = 0x3C00, kHalfHalf = 0x3800;

class TextureReadbackMetalTest : public MetalDeviceTest
{
protected:
    // Row r of level 0 (slice 0 unless given) holds the pixel (r + 1) * 10 in every byte of
    // every channel but alpha, which is 255: rows tell themselves apart.
    static void FillRows(MTLTexture* texture, uint32_t slice = 0)
    {
        const size_t rowBytes = texture->levelRowBytes(0);
        std::vector<uint8_t> rows(rowBytes * texture->height());
        // The pattern counts on four-byte pixels, as every fourth byte is taken for alpha, and on
        // at most 25 rows: row 24 gives 250, while row 25 would give 260 and wrap to 4. The 16-row
        // source of the grab test ends at 160.
        for (uint32_t r = 0; r < texture->height(); ++r)
            for (size_t i = 0; i < rowBytes; ++i)
                rows[r * rowBytes + i] = i % 4 == 3 ? 255 : uint8_t((r + 1) * 10);
        ASSERT_TRUE(texture->WriteRegion(MTLRegion{{0, 0, 0}, {texture->width(), texture->height(), 1}}, 0, slice, rows.data(), rowBytes, 0));
    }
    static std::vector<uint8_t> Row(uint8_t value, size_t pixels) { return Repeat({value, value, value, 255}, pixels); }
    // The values are listed in memory order, so a read that hands over the bottom row first has
    // its largest value first: Rows({40, 30}, 4) is four pixels of texture row 3, then four of row
    // 2, 32 bytes in all.
    static std::vector<uint8_t> Rows(std::initializer_list<uint8_t> values, size_t pixels)
    {
        std::vector<uint8_t> all;
        for (uint8_t v : values)
        {
            const std::vector<uint8_t> row = Row(v, pixels);
            all.insert(all.end(), row.begin(), row.end());
        }
        return all;
    }
    MTLTexture* Drawable() { return m_Services.drawableTexture(); }
};
}

TEST_F(TextureReadbackMetalTest, AFourByTwoRectangleOfAClearedBGRABackBufferIsThirtyTwoBytesBottomRowFirstRedInByteZero)
{
    // BGRA storage makes a missing channel swap visible: opaque red lies in the texture as 0, 0,
    // 255, 255 and has to reach the RGBA32 image as 255, 0, 0, 255. Turning framebufferOnly off is
    // what makes the drawable readable; the write-only test below leaves it alone and is refused.
    m_Layer->setPixelFormat(MTLPixelFormatBGRA8Unorm);
    m_Layer->setFramebufferOnly(false);
    GfxDeviceMetal& gfx = Create();
    gfx.BeginFrame();
    EXPECT_EQ(kTexFormatBGRA32, GetTextureFormatForMetalPixelFormat(MTLPixelFormatBGRA8Unorm));
    gfx.Clear(kGfxClearColor, ColorRGBAf{1.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    // 0xAB appears in neither expected result of this test, so a byte that the read leaves
    // untouched makes the comparison fail.
    std::vector<uint8_t> pixels(32, 0xAB);
    // The image wraps the vector's memory, so the reads land in pixels: 4 x 2 pixels in rows of 16
    // bytes, which is 4 pixels of 4 bytes.
    ImageReference image(4, 2, 16, kTexRGBA32, pixels.data());
    ASSERT_TRUE(gfx.ReadbackImage(0, 0, 4, 2, image));
    EXPECT_EQ(Repeat({255, 0, 0, 255}, 8), pixels);

    // The bottom row of the rectangle is the texture's last row (the kit's origin is the top).
    FillRows(Drawable());
    ASSERT_TRUE(gfx.ReadbackImage(0, 0, 4, 2, image));
    // Value 40 is texture row 3 and 30 is row 2, so the drawable is four rows high and y = 0 means
    // its lowest row.
    EXPECT_EQ(Rows({40, 30}, 4), pixels);
    EXPECT_TRUE(m_Device->validationErrors().empty());
}

TEST_F(TextureReadbackMetalTest, AWriteOnlyBackBufferAnswersFalseWithZerosAndOneErrorPerCall)
{
    GfxDeviceMetal& gfx = Create();
    gfx.BeginFrame();
    std::vector<uint8_t> pixels(32, 0xAB);
    ImageReference image(4, 2, 16, kTexRGBA32, pixels.data());
    ScopedLogCapture log;
    // ReadbackImage clears the destination even though it fails, which is why the 0xAB fill turns
    // to zeros. The check sits before the ReadPixels call, so it speaks for ReadbackImage alone.
    EXPECT_FALSE(gfx.ReadbackImage(0, 0, 4, 2, image));
    EXPECT_EQ(std::vector<uint8_t>(32, 0), pixels) << "nothing unread is handed over";
    EXPECT_FALSE(gfx.ReadPixels(0, 0, 4, 2, pixels.data(), kRGBA8));
    // Two refused calls leave two entries: the message is not held back after the first time.
    ASSERT_EQ(2u, log.GetEntries().size());
    EXPECT_EQ("Metal: Cannot read pixels from write-only backbuffer. Uncheck 'Metal Write-Only Backbuffer' in PlayerSettings.",
              log.GetEntries()[0].message);
    EXPECT_TRUE(m_Device->validationErrors().empty()) << "the write-only texture is never read";
}

TEST_F(TextureReadbackMetalTest, ARectangleReachingPastTheTargetIsRefusedWithTheOutOfBoundsError)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* target = Color(8, 4);
    gfx.SetRenderTargets(Targets(target));
    struct Case
    {
        int32_t x, y, width, height;
        bool reads;
    };
    // A rectangle may touch the target's edge but not cross it. On the 8 x 4 target {4, 2, 4, 2}
    // ends at 4 + 4 = 8 and 2 + 2 = 4 and is read; {0, 1, 8, 4} ends at row 5 and {1, 0, 8, 4} at
    // column 9, and both are refused whole instead of being cut down to the part that fits.
    const Case cases[] = {{0, 0, 8, 4, true}, {0, 1, 8, 3, true}, {0, 1, 8, 4, false}, {1, 0, 8, 4, false}, {4, 2, 4, 2, true}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> pixels(size_t(c.width) * c.height * 4, 0xAB);
        // The capture lives for one case, so the count below covers exactly one ReadPixels and one
        // ReadbackImage call.
        ScopedLogCapture log;
        EXPECT_EQ(c.reads, gfx.ReadPixels(c.x, c.y, c.width, c.height, pixels.data(), kRGBA8)) << c.x << " " << c.y << " " << c.height;
        std::vector<uint8_t> copy(pixels.size(), 0xAB);
        ImageReference image(c.width, c.height, c.width * 4, kTexRGBA32, copy.data());
        EXPECT_EQ(c.reads, gfx.ReadbackImage(c.x, c.y, c.width, c.height, image));
        if (c.reads)
            EXPECT_TRUE(log.GetEntries().empty());
        else
        {
            ASSERT_EQ(2u, log.GetEntries().size());
            EXPECT_EQ("Reading pixels out of bounds of the current active render texture", log.GetEntries()[0].message);
            // Unlike the write-only refusal, which zeroes the image given to ReadbackImage, an
            // out-of-bounds ReadPixels leaves its buffer as it was.
            EXPECT_EQ(std::vector<uint8_t>(pixels.size(), 0xAB), pixels) << "the destination is left alone";
        }
    }
    Destroy(target);
}

TEST_F(TextureReadbackMetalTest, AnInvertedProjectionReadsRowsFromTheTopAndAPlainOneFromTheBottom)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    FillRows(target->texture);
    std::vector<uint8_t> pixels(16);
    // The same one-row rectangle at y = 0 is read under both projections. Row 3 of the texture
    // holds (3 + 1) * 10 = 40 and row 0 holds 10, so the value alone tells which end of the
    // texture y counts from.
    ASSERT_TRUE(gfx.ReadPixels(0, 0, 4, 1, pixels.data(), kRGBA8));
    EXPECT_EQ(Row(40, 4), pixels);
    gfx.SetInvertProjectionMatrix(true);
    ASSERT_TRUE(gfx.ReadPixels(0, 0, 4, 1, pixels.data(), kRGBA8));
    EXPECT_EQ(Row(10, 4), pixels);
    gfx.SetInvertProjectionMatrix(false);
    std::vector<uint8_t> whole(64);
    ASSERT_TRUE(gfx.ReadPixels(0, 0, 4, 4, whole.data(), kRGBA8));
    EXPECT_EQ(Rows({40, 30, 20, 10}, 4), whole);
    Destroy(target);
}

TEST_F(TextureReadbackMetalTest, ACubeTargetReadsItsCurrentFace)
{
    GfxDeviceMetal& gfx = Create();
    // The last argument, 4, asks for a cube. The assertion below makes sure of it, since face 3
    // would mean nothing on a plain 2D texture.
    RenderSurfaceMetal* cube = Color(4, 4, kRGBA8, 1, 0, 4);
    ASSERT_EQ(uint32_t(MTLTextureTypeCube), cube->texture->textureType());
    FillRows(cube->texture, 3);
    gfx.SetRenderTargets(Targets(cube, nullptr, 3));
    std::vector<uint8_t> pixels(64);
    ASSERT_TRUE(gfx.ReadPixels(0, 0, 4, 4, pixels.data(), kRGBA8));
    EXPECT_EQ(Rows({40, 30, 20, 10}, 4), pixels);
    // Nothing here writes to face 2, so zeros, alpha included, show that the read follows the face
    // of the bound target and does not stay on face 3.
    gfx.SetRenderTargets(Targets(cube, nullptr, 2));
    ASSERT_TRUE(gfx.ReadPixels(0, 0, 4, 4, pixels.data(), kRGBA8));
    EXPECT_EQ(std::vector<uint8_t>(64, 0), pixels);
    Destroy(cube);
}

TEST_F(TextureReadbackMetalTest, AHalfFloatTargetReadIntoRGBA32ConvertsFromFourHalves)
{
    GfxDeviceMetal& gfx = Create();
    EXPECT_EQ(kTexRGBAHalf, GetTextureFormatForMetalPixelFormat(MTLPixelFormatRGBA16Float));
    RenderSurfaceMetal* target = Color(2, 2, GetGraphicsFormatForMetalPixelFormat(MTLPixelFormatRGBA16Float));
    ASSERT_EQ(uint32_t(MTLPixelFormatRGBA16Float), target->texture->pixelFormat());
    // One texel is red 1.0, green 0, blue 0.5 and alpha 1.0: four halves, 8 bytes, so a row of two
    // takes the 16 bytes passed to WriteRegion. The four texels are alike, so the row order of the
    // read does not matter here.
    const uint16_t texel[4] = {kHalfOne, 0, kHalfHalf, kHalfOne};
    std::vector<uint16_t> texels;
    for (int i = 0; i < 4; ++i)
        texels.insert(texels.end(), texel, texel + 4);
    ASSERT_TRUE(target->texture->WriteRegion(MTLRegion{{0, 0, 0}, {2, 2, 1}}, 0, 0, texels.data(), 16, 0));
    gfx.SetRenderTargets(Targets(target));
    Image image(2, 2, kTexRGBA32);
    ASSERT_TRUE(gfx.ReadbackImage(0, 0, 2, 2, image));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(255, image.GetImageData()[i * 4 + 0]);
        EXPECT_EQ(0, image.GetImageData()[i * 4 + 1]);
        // 0.5 * 255 is 127.5, which can end up as 127 or 128 depending on the rounding, hence the
        // tolerance of 1.
        EXPECT_NEAR(128, image.GetImageData()[i * 4 + 2], 1);
        EXPECT_EQ(255, image.GetImageData()[i * 4 + 3]);
    }
    Destroy(target);
}

TEST_F(TextureReadbackMetalTest, AMemorylessTargetAnswersFalseWithoutAMessage)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* target = Color(4, 4);
    // The surface is an ordinary one from Color and the flag alone calls it memoryless, so the
    // refusal must come from the flag. It is taken back before Destroy so that the surface is torn
    // down as it was made.
    target->metalFlags |= kMetalSurfaceFlagMemoryless;
    gfx.SetRenderTargets(Targets(target));
    std::vector<uint8_t> pixels(64);
    ScopedLogCapture log;
    EXPECT_FALSE(gfx.ReadPixels(0, 0, 4, 4, pixels.data(), kRGBA8));
    EXPECT_TRUE(log.GetEntries().empty());
    target->metalFlags = 0;
    Destroy(target);
}

TEST_F(TextureReadbackMetalTest, AGrabOfEqualFormatsBlitsFromTheFlippedOriginAndLoadsAfterwards)
{
    GfxDeviceMetal& gfx = Create();
    RenderSurfaceMetal* source = Color(8, 8);
    RenderSurfaceMetal* destination = Color(4, 2);
    FillRows(source->texture);
    gfx.SetRenderTargets(Targets(source));
    gfx.GrabIntoRenderTexture(RenderSurfaceHandle{source}, RenderSurfaceHandle{destination}, 2, 1, 4, 2);
    // Origin y = 8 - 1 - 2: the grab's bottom-left rectangle in the kit's top-left rows 5 and 6.
    EXPECT_EQ(1u, Count(CurrentLog(), "blit copyFromTexture 0 0 2 5 4 2 0 0 0 0"));
    EXPECT_EQ(kGfxLoadActionLoad, destination->loadAction);
    // The log shows the blit as recorded; Metal runs it after the command buffer is committed, so
    // the destination's bytes can be checked only after this wait.
    gfx.CommitAndWait();
    // Contents gives the texture's own order, top row first: source rows 5 and 6 hold 60 and 70. A
    // plain ReadPixels of the destination would hand over 70 first.
    EXPECT_EQ(Rows({60, 70}, 4), Contents(destination->texture));
    gfx.BeforeDrawCall();
    EXPECT_EQ(uint32_t(MTLLoadActionLoad), gfx.GetCommandContext().GetRenderPassDescriptor()->colorAttachments[0]->loadAction)
        << "rendering after the grab keeps the target's pixels";
    gfx.CommitAndWait();
    Destroy(source);
    Destroy(destination);
}

TEST_F(TextureReadbackMetalTest, AGrabOfAnotherFormatCopiesOnTheGPUAtTheOriginAndThroughHalfFloatsElsewhere)
{
    GfxDeviceMetal& gfx = Create();
    const uint32_t halfFormat = GetGraphicsFormatForMetalPixelFormat(MTLPixelFormatRGBA16Float);
    RenderSurfaceMetal* source = Color(16, 16, kRGBA8, 1, 0, 2, 1, gfx.CreateTextureID());
    RenderSurfaceMetal* whole = Color(16, 16, halfFormat, 1, 0, 2, 1, gfx.CreateTextureID());
    RenderSurfaceMetal* part = Color(4, 4, halfFormat, 1, 0, 2, 1, gfx.CreateTextureID());
    FillRows(source->texture);
    gfx.SetRenderTargets(Targets(source));

    // At the origin into a same-size renderable texture: the texture copy, which draws.
    gfx.GrabIntoRenderTexture(RenderSurfaceHandle{source}, RenderSurfaceHandle{whole}, 0, 0, 16, 16);
    // Primitive type 3 is triangles and 6 is the index count, so the copy is drawn as one quad of
    // two triangles.
    EXPECT_EQ(1u, Count(CurrentLog(), "render drawIndexedPrimitives 3 6 0 0 1 0 0"));

    // At (8, 8): read back, converted to four halves and written into the texture.
    gfx.GrabIntoRenderTexture(RenderSurfaceHandle{source}, RenderSurfaceHandle{part}, 8, 8, 4, 4);
    gfx.CommitAndWait();
    const std::vector<uint8_t> bytes = Contents(part->texture);
    // A pixel is four 2-byte halves, 8 bytes, so a row of four takes 32 bytes, and alpha, the
    // fourth half, starts at byte 6.
    ASSERT_EQ(4u * 4u * 8u, bytes.size());
    // The rows keep the kit's order, as the GPU copy does: row 0 is the source's row 16 - 8 - 4.
    uint16_t red = 0, alpha = 0;
    std::memcpy(&red, bytes.data(), 2);
    std::memcpy(&alpha, bytes.data() + 6, 2);
    EXPECT_EQ(kHalfOne, alpha);
    // Source row 4 holds (4 + 1) * 10 = 50, and the rectangle's last row, 7, holds 80, found at
    // byte 3 * 32 = 96. One 8-bit step is 1 / 255, about 0.0039, so a tolerance of 0.002 lets
    // half-float rounding pass but not a neighbouring value.
    EXPECT_NEAR(50.0f / 255.0f, HalfToFloat(red), 0.002f);
    uint16_t lastRowRed = 0;
    std::memcpy(&lastRowRed, bytes.data() + 3 * 32, 2);
    EXPECT_NEAR(80.0f / 255.0f, HalfToFloat(lastRowRed), 0.002f);
    // The streamed message is evaluated on failure alone, when the list has an entry, so front()
    // is not called on an empty list.
    EXPECT_TRUE(m_Device->validationErrors().empty()) << m_Device->validationErrors().front();
    Destroy(source);
    Destroy(whole);
    Destroy(part);
}

TEST_F(TextureReadbackMetalTest, AGrabFromWriteOnlyOrWithMemorylessDepthCopiesNothing)
{
    // Statics, because the two lambdas capture nothing and still have to reach these variables.
    static int32_t s_Mode = 0;
    static int s_Cleared = 0;
    m_Services.framebufferDepthMemorylessMode = [] { return s_Mode; };
    m_Services.clearAutomaticMemorylessDepth = [] { ++s_Cleared; };
    GfxDeviceMetal& gfx = Create();
    gfx.BeginFrame();
    RenderSurfaceMetal* destination = Color(4, 4);
    {
        ScopedLogCapture log;
        // The empty source handle leads to the drawable. Its framebufferOnly setting has not been
        // turned off, so the grab is refused with one message.
        gfx.GrabIntoRenderTexture(RenderSurfaceHandle{}, RenderSurfaceHandle{destination}, 0, 0, 4, 4);
        ASSERT_EQ(1u, log.GetEntries().size()) << "the drawable is write-only";
    }
    RenderSurfaceMetal* source = Color(4, 4);
    RenderSurfaceMetal* depth = Depth(4, 4);
    depth->metalFlags |= kMetalSurfaceFlagMemoryless;
    gfx.SetRenderTargets(Targets(source, depth));
    // With memoryless depth bound, both modes refuse the grab, but mode 1 logs an error and mode 2
    // stays silent.
    for (int32_t mode : {2, 1})
    {
        s_Mode = mode;
        ScopedLogCapture log;
        gfx.GrabIntoRenderTexture(RenderSurfaceHandle{source}, RenderSurfaceHandle{destination}, 0, 0, 4, 4);
        EXPECT_EQ(mode == 1 ? 1u : 0u, log.GetEntries().size());
    }
    // The total over the three grabs is two, the number of those made with memoryless depth bound.
    EXPECT_EQ(2, s_Cleared);
    EXPECT_EQ(0u, Count(CurrentLog(), "blit copyFromTexture 0 0 0 0 4 4 0 0 0 0"));
    depth->metalFlags = 0;
    gfx.SetRenderTargets(Targets(source));
    Destroy(source);
    Destroy(depth);
    Destroy(destination);
}

namespace
{
// The same frame on the Metal device and on OpenGL ES over the software rasteriser: a clear, a
// copy of the cleared texture, and a read-back of the copy.
class TextureReadbackAgainstGLESTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        ASSERT_NE(nullptr, GetTestGLContext());
        TestContextHooks::Install();
    }
    void TearDown() override
    {
        TestContextHooks::Remove();
        MetalDeviceTest::TearDown();
    }
    // Written against the common GfxDevice interface, so both devices go through the same calls.
    // ReadbackImage reads the bound target, which is why the copy is bound after CopyTexture. The
    // pixels are uniform, so row order is not part of this comparison.
    static std::vector<uint8_t> ClearCopyRead(GfxDevice& device)
    {
        const TextureID sourceID = device.CreateTextureID(), copyID = device.CreateTextureID();
        RenderSurfaceHandle source = device.CreateRenderColorSurface(sourceID, 4, 4, 1, 1, -1, 2, kRGBA8, 0);
        RenderSurfaceHandle copy = device.CreateRenderColorSurface(copyID, 4, 4, 1, 1, -1, 2, kRGBA8, 0);
        device.SetRenderTargets(Targets(source.object));
        device.Clear(kGfxClearColor, ColorRGBAf{0.2f, 0.4f, 0.6f, 0.8f}, 1.0f, 0);
        device.CopyTexture(copyID, sourceID);
        device.SetRenderTargets(Targets(copy.object));
        std::vector<uint8_t> pixels(32, 0xAB);
        ImageReference image(4, 2, 16, kTexRGBA32, pixels.data());
        EXPECT_TRUE(device.ReadbackImage(0, 1, 4, 2, image));
        device.SetRenderTargets(Targets(nullptr));
        device.DestroyRenderSurface(source);
        device.DestroyRenderSurface(copy);
        device.FreeTextureID(sourceID);
        device.FreeTextureID(copyID);
        return pixels;
    }
};
}

TEST_F(TextureReadbackAgainstGLESTest, AClearCopyAndReadBackGiveTheSameBytesAsOpenGLES)
{
    std::vector<uint8_t> gles;
    {
        // The OpenGL ES device is made, used and destroyed in its own scope before the Metal
        // device is created, so the two GfxDevice objects do not overlap.
        TestConsoleCapture quiet;
        GfxDevice* device = GfxDeviceCreateGLES(kGfxRendererOpenGLES3x);
        ASSERT_NE(nullptr, device);
        gles = ClearCopyRead(*device);
        static_cast<GfxDeviceGLES*>(device)->Destroy();
    }
    GfxDeviceMetal& gfx = Create();
    // The OpenGL ES bytes are first held against worked-out values, 0.2 * 255 = 51, 0.4 * 255 =
    // 102, 0.6 * 255 = 153 and 0.8 * 255 = 204, so two devices that are wrong in the same way
    // cannot pass. The 4 x 2 rectangle makes eight pixels.
    EXPECT_EQ(Repeat({51, 102, 153, 204}, 8), gles);
    EXPECT_EQ(gles, ClearCopyRead(gfx));
    EXPECT_TRUE(m_Device->validationErrors().empty()) << m_Device->validationErrors().front();
}
