// Texture2D::ReadPixels against the OpenGL ES device: the active target (a render texture or the
// back buffer) read into a texture's pixel store, texel by texel.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// The sides differ, so a mix-up of width and height shows in the texel comparisons.
constexpr int32_t kWidth = 128, kHeight = 64;

// Fixture that reads a known picture, red with one green rectangle, into textures it owns.
// Textures and target are destroyed while the device is still installed.
class Texture2DReadPixelsGLESTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        SetGfxDevice(m_Device);
        RenderTexture::SetActive(nullptr);
    }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        // The back buffer is made the target again before the render texture goes.
        RenderTexture::SetActive(nullptr);
        if (m_Target != nullptr)
            DestroySingleObject(m_Target);
        SetGfxDevice(nullptr);
        GfxDeviceGLESTest::TearDown();
    }
    // The tests count on texels that no read has reached still holding 0xCD, which is how they
    // tell untouched columns from copied ones.
    Texture2D& Make(int32_t width, int32_t height)
    {
        Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
        m_Textures.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1));
        return *texture;
    }
    // A render texture cleared red with a green scissored rectangle, made the active target.
    void PrepareTarget()
    {
        // Call this once per test: m_Target holds a single texture, the one TearDown destroys.
        m_Target = RenderTexture::NewRenderTexture();
        m_Target->SetWidth(kWidth);
        m_Target->SetHeight(kHeight);
        RenderTexture::SetActive(m_Target);
        ASSERT_TRUE(m_Target->IsCreated());
        m_Device->Clear(kGfxClearColor, ColorRGBAf{1, 0, 0, 1}, 1.0f, 0);
        // The second clear is limited to columns 10 to 39 and rows 20 to 27, and the red of the
        // first stays everywhere else.
        m_Device->SetScissorRect(RectInt{kScissorX, kScissorY, 30, 8});
        m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 1, 0, 1}, 1.0f, 0);
        // The scissor is device state and would go on limiting later clears if left enabled.
        m_Device->DisableScissor();
    }
    // The upper bounds are exclusive, matching the rectangle's 30 by 8 size: x = 39 is inside and
    // x = 40 is outside.
    static bool InScissor(int32_t x, int32_t y) { return x >= kScissorX && x < kScissorX + 30 && y >= kScissorY && y < kScissorY + 8; }
    // Rows are spaced by the data width, at four bytes a texel. In a texture 128 wide, texel (3,
    // 2) starts at byte (2 * 128 + 3) * 4 = 1036.
    static const uint8_t* Texel(const Texture2D& texture, int32_t x, int32_t y)
    {
        return texture.GetSharedTextureData()->GetData() + (size_t(y) * texture.GetDataWidth() + x) * 4;
    }

    static constexpr int32_t kScissorX = 10, kScissorY = 20;
    RenderTexture* m_Target = nullptr;
    std::vector<Texture2D*> m_Textures;
};
}

TEST_F(Texture2DReadPixelsGLESTest, TheActiveTargetIsReadTexelByTexel)
{
    PrepareTarget();
    Texture2D& texture = Make(kWidth, kHeight);
    ASSERT_TRUE(texture.ReadPixels(0, 0, 0, kWidth, kHeight, 0, 0, 0));
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const uint8_t* texel = Texel(texture, x, y);
            // Red and green swap between the inside and the outside of the rectangle, while blue
            // and alpha are the same in both clears.
            const uint8_t expected[4] = {uint8_t(InScissor(x, y) ? 0 : 255), uint8_t(InScissor(x, y) ? 255 : 0), 0, 255};
            ASSERT_EQ(0, std::memcmp(expected, texel, 4)) << x << "," << y;
        }
}

TEST_F(Texture2DReadPixelsGLESTest, ANegativeXShortensTheRectangleAndADestinationAtTheEdgeFails)
{
    PrepareTarget();
    Texture2D& texture = Make(kWidth, kHeight);
    // x = -10, width 100: 90 columns from x = 0 land in columns 0 to 89.
    ASSERT_TRUE(texture.ReadPixels(0, -10, 0, 100, kHeight, 0, 0, 0));
    // Green alone tells the two areas apart, and finding the rectangle still at column 10 shows
    // that the columns cut off on the left did not shift the picture.
    for (int32_t y = 0; y < kHeight; ++y)
    {
        for (int32_t x = 0; x < 90; ++x)
            ASSERT_EQ(InScissor(x, y) ? 255 : 0, Texel(texture, x, y)[1]) << x << "," << y;
        // The target is red from column 40 on, so a read that kept all 100 columns would have left
        // 255 here.
        EXPECT_EQ(0xCD, Texel(texture, 90, y)[0]) << "column 90 of row " << y << " is not read";
    }
    // Capturing starts after the successful read, so the single entry belongs to the failing call.
    ScopedLogCapture capture;
    // Columns run from 0 to 127, so a destination x of 128 leaves no texel to write.
    EXPECT_FALSE(texture.ReadPixels(0, 0, 0, 10, 10, kWidth, 0, 0));
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("Trying to read pixels out of bounds", capture.GetEntries()[0].message);
}

// Reading the back buffer outside a frame logs an error but still copies the pixels and returns
// true.
TEST_F(Texture2DReadPixelsGLESTest, TheBackBufferOutsideAFrameIsReadAfterAnError)
{
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0, 0, 1, 1}, 1.0f, 0);
    Texture2D& texture = Make(TestContextHooks::kBackBufferSize, TestContextHooks::kBackBufferSize);
    ScopedLogCapture capture;
    ASSERT_FALSE(m_Device->IsInsideFrame());
    EXPECT_TRUE(texture.ReadPixels(0, 0, 0, 8, 8, 4, 4, 0x100));
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", capture.GetEntries()[0].message);
    // The 8 by 8 block lands at (4, 4), so that texel has the blue of the clear, while its left
    // neighbour (3, 4) keeps the fill.
    EXPECT_EQ(255, Texel(texture, 4, 4)[2]);
    EXPECT_EQ(0xCD, Texel(texture, 3, 4)[2]);
}
