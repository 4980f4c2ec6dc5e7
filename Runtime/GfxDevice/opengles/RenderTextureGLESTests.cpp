// Render textures on the OpenGL ES device, read back from llvmpipe.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace
{
// Fixture whose textures come from Make and belong to m_Textures until TearDown destroys them. The
// device is installed globally for the length of each test, and each test starts on the back
// buffer.
class RenderTextureGLESTest : public GfxDeviceGLESTest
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
        // The target goes back to the back buffer first, so that no texture is destroyed while it
        // is active. The textures then go while the device is still installed.
        RenderTexture::SetActive(nullptr);
        for (RenderTexture* texture : m_Textures)
            DestroySingleObject(texture);
        SetGfxDevice(nullptr);
        GfxDeviceGLESTest::TearDown();
    }
    // Sets only the description, so a test can still change mip settings on the result. The device
    // surfaces come into being on the first SetActive.
    RenderTexture& Make(int32_t size, int32_t samples = 1)
    {
        RenderTexture* texture = RenderTexture::NewRenderTexture();
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetAntiAliasing(samples);
        m_Textures.push_back(texture);
        return *texture;
    }
    // The first pixel of the active target.
    std::vector<uint8_t> ReadCorner()
    {
        // The fill of 0xCD matches neither kGreen nor kRed, so a read that writes nothing fails
        // the comparison.
        std::vector<uint8_t> pixel(4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, 1, 1, pixel.data(), kFormatRGBA8_UNorm));
        return pixel;
    }
    void Clear(float r, float g, float b) { m_Device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf{r, g, b, 1.0f}, 1.0f, 0); }

    std::vector<RenderTexture*> m_Textures;
};

const std::vector<uint8_t> kGreen{0, 255, 0, 255};
const std::vector<uint8_t> kRed{255, 0, 0, 255};
} // namespace

TEST_F(RenderTextureGLESTest, AnActiveRenderTextureReceivesTheClear)
{
    RenderTexture& texture = Make(64);
    RenderTexture::SetActive(&texture);
    ASSERT_TRUE(texture.IsCreated());
    EXPECT_EQ(&texture, RenderTexture::GetActive(0));
    EXPECT_TRUE(m_Device->GetViewport() == (RectInt{0, 0, 64, 64}));
    Clear(0, 1, 0);
    EXPECT_EQ(kGreen, ReadCorner());
    // Starts at zero so that an unwritten buffer cannot pass as green. Pixel (63, 63) is the last
    // of the 64 by 64 target, which shows the clear reached the opposite corner.
    std::vector<uint8_t> far(4, 0);
    ASSERT_TRUE(m_Device->ReadPixels(63, 63, 1, 1, far.data(), kFormatRGBA8_UNorm));
    EXPECT_EQ(kGreen, far);
}

TEST_F(RenderTextureGLESTest, ActivatingNullBindsTheBackBufferWithTheScreenViewport)
{
    RenderTexture& texture = Make(64);
    RenderTexture::SetActive(&texture);
    Clear(0, 1, 0);
    RenderTexture::SetActive(nullptr);
    EXPECT_TRUE(m_Device->GetActiveRenderColorSurface(0).object->backBuffer);
    EXPECT_EQ(nullptr, RenderTexture::GetActive(0));
    const int32_t size = TestContextHooks::kBackBufferSize;
    EXPECT_TRUE(m_Device->GetViewport() == (RectInt{0, 0, size, size}));
    // A second colour tells the two targets apart: had this red gone to the texture, the green
    // read at the end would fail.
    Clear(1, 0, 0);
    EXPECT_EQ(kRed, ReadCorner());
    // The texture kept its own contents.
    RenderTexture::SetActive(&texture);
    EXPECT_EQ(kGreen, ReadCorner());
}

TEST_F(RenderTextureGLESTest, AMultisampledTextureIsResolvedWhenLeftUnlessTheCallerSaysNot)
{
    if (GetGraphicsCaps().gles.maxSamples < 4 || GetGraphicsCaps().hasAutoResolveMSAA)
        GTEST_SKIP() << "the context has no 4-sample render targets that need a resolve";
    RenderTexture& msaa = Make(32, 4);
    RenderTexture& other = Make(32);
    // Reads the single-sample surface of msaa by binding it as the colour target, with the depth
    // of other, which has the same 32 by 32 size. The no-resolve flag keeps this bind from causing
    // the resolve that the test is looking for.
    const auto readResolved = [&] {
        RenderSurfaceHandle resolved = msaa.GetResolvedColorSurfaceHandle();
        RenderTexture::SetActiveMultiple(1, &resolved, other.GetDepthSurfaceHandle(), nullptr, 0, -1, 0, kRTActivateNoResolve);
        return ReadCorner();
    };
    RenderTexture::SetActive(&msaa);
    ASSERT_TRUE(msaa.GetResolvedColorSurfaceHandle().IsValid());
    EXPECT_EQ(4, msaa.GetColorSurfaceHandle().object->samples);
    Clear(1, 0, 0);
    RenderTexture::SetActive(&other);
    EXPECT_EQ(kRed, readResolved());

    // The green stays in the samples alone when the target is left without a resolve, so the
    // resolved surface still holds the red of the first round.
    RenderTexture::SetActive(&msaa);
    Clear(0, 1, 0);
    RenderTexture::SetActive(&other, 0, -1, 0, kRTActivateNoResolve);
    EXPECT_EQ(kRed, readResolved());

    // Nothing is cleared here. Entering and leaving again resolves the green kept in the samples,
    // so the skipped resolve lost no contents.
    RenderTexture::SetActive(&msaa);
    RenderTexture::SetActive(&other);
    EXPECT_EQ(kGreen, readResolved());
}

TEST_F(RenderTextureGLESTest, AMipLevelAboveTheLastBindsTheLastMip)
{
    RenderTexture& texture = Make(16);
    texture.SetMipMap(true);
    texture.SetAutoGenerateMips(false);
    // Sides 16, 8, 4, 2 and 1 are levels 0 to 4, so a request for level 9 ends at level 4 with a
    // viewport of one pixel.
    RenderTexture::SetActive(&texture, 9);
    EXPECT_EQ(4, m_Device->GetRenderPassState().mipLevel);
    EXPECT_TRUE(m_Device->GetViewport() == (RectInt{0, 0, 1, 1}));
    Clear(0, 1, 0);
    EXPECT_EQ(kGreen, ReadCorner());
}
