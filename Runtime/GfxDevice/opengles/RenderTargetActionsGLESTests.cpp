/*
 * Checks ClearCurrentViewport on a GL ES device by clearing and reading the pixels back. One test
 * covers a viewport as large as the target, the other a smaller one, where the clear must stay
 * inside the rectangle and leave the scissor state as it found it.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTargetActions.h"

namespace
{
constexpr int32_t kSize = TestContextHooks::kBackBufferSize;

class ViewportClearGLESTest : public GfxDeviceGLESTest
{
protected:
    std::vector<uint8_t> Read()
    {
        // The 0xCD filler differs from both 0 and 255, so bytes that were never written cannot
        // pass as a cleared red value.
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, pixels.data(), kFormatRGBA8_UNorm));
        return pixels;
    }
    static uint8_t Red(const std::vector<uint8_t>& pixels, int32_t x, int32_t y) { return pixels[(size_t(y) * kSize + x) * 4]; }
};
} // namespace

TEST_F(ViewportClearGLESTest, WholeTargetClearLeavesTheScissorAlone)
{
    m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
    ASSERT_TRUE(ViewportCoversTarget(*m_Device));
    m_Device->DisableScissor();
    ClearCurrentViewport(*m_Device, kGfxClearColor, ColorRGBAf{1, 0, 0, 1}, 0, 1.0f);
    EXPECT_FALSE(m_Device->IsScissorEnabled());
    const std::vector<uint8_t> pixels = Read();
    EXPECT_EQ(255, Red(pixels, 0, 0));
    EXPECT_EQ(255, Red(pixels, kSize - 1, kSize - 1));
}

TEST_F(ViewportClearGLESTest, SubRectangleClearColoursOnlyTheViewportAndRestoresTheScissor)
{
    // A black base makes any red outside the small viewport visible later.
    m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
    ClearCurrentViewport(*m_Device, kGfxClearColor, ColorRGBAf{0, 0, 0, 1}, 0, 1.0f);
    const RectInt scissor{1, 1, kSize - 2, kSize - 2};
    m_Device->SetScissorRect(scissor);
    m_Device->SetViewport(RectInt{4, 4, 4, 4});
    EXPECT_FALSE(ViewportCoversTarget(*m_Device));
    ClearCurrentViewport(*m_Device, kGfxClearColor, ColorRGBAf{1, 0, 0, 1}, 0, 1.0f);
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    EXPECT_TRUE(m_Device->GetScissorRect() == scissor);

    // Repeats the clear with the scissor off, since the disabled state has to come back too.
    m_Device->DisableScissor();
    ClearCurrentViewport(*m_Device, kGfxClearColor, ColorRGBAf{1, 0, 0, 1}, 0, 1.0f);
    EXPECT_FALSE(m_Device->IsScissorEnabled());
    const std::vector<uint8_t> pixels = Read();
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            // The bounds are half open: columns and rows 4 to 7 are red, 16 pixels in all.
            const bool inside = x >= 4 && x < 8 && y >= 4 && y < 8;
            EXPECT_EQ(inside ? 255 : 0, Red(pixels, x, y)) << x << "," << y;
        }
}
