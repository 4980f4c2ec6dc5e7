// The GPU YUV conversion on the OpenGL ES device, read back from llvmpipe: the content's decode
// shader, built from its description, converts a frame's planes through the memory output's
// plane textures as the CPU conversion does; the pass table finds every pass by name.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Modules/Video/Public/Base/VideoGLESTestSupport.h"
#include "Modules/Video/Public/Base/VideoMediaOutput.h"
#include "Modules/Video/Public/Base/VideoMediaPlayback.h"
#include "Modules/Video/Public/Base/VideoTestSupport.h"
#include "Modules/Video/Public/Base/VideoYUV420Convert.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Both sizes are even, so the half-size chroma planes come out at exactly 32 by 18, and a row of
// 64 divides evenly into the CPU conversion's steps of 32 or 16 pixels.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 36;

class VideoYUVGLESTest : public VideoGLESTest
{
protected:
    std::vector<uint8_t> Read(RenderTexture* target) { return ReadTarget(target, kWidth, kHeight); }
};

// Luma, blue and red difference planes that sweep their ranges across the frame.
uint8_t LumaAt(int32_t x, int32_t y)
{
    return uint8_t((x * 7 + y * 13) % 256);
}
uint8_t BlueAt(int32_t x, int32_t y)
{
    return uint8_t((x * 17 + y * 5 + 40) % 256);
}
uint8_t RedAt(int32_t x, int32_t y)
{
    // The sum goes negative towards the right: at x 31, y 0 it is 255 - 341 = -86, the remainder
    // keeps the sign, and the cast to uint8_t wraps it to 170.
    return uint8_t((255 - x * 11 + y * 3) % 256);
}
}

TEST_F(VideoYUVGLESTest, TheDecodeShaderConvertsPlanesAsTheCPUDoesWithinOne)
{
    // The shader must be there before the first GetPass, which loads the table.
    AddContentShader("VideoDecode.json");
    for (int32_t entry = 0; entry < 7; ++entry)
    {
        EXPECT_EQ(entry, VideoYUV420Convert::GetPass(entry).pass) << entry;
        EXPECT_NE(nullptr, VideoYUV420Convert::GetPass(entry).material) << entry;
    }
    EXPECT_EQ(-1, VideoYUV420Convert::GetPass(7).pass);
    ASSERT_TRUE(VideoYUV420Convert::IsDecodeShaderAvailable());

    NumberedVideoMedia media;
    media.GetAttributes()->SetSize(kWidth, kHeight);
    media.GetAttributes()->SetFrameRate(25.0f);
    media.GetAttributes()->SetFrameCount(10);
    VideoMediaMemoryOutput output(&media, true, 2);
    ASSERT_TRUE(output.IsYUV());
    output.CreateResources();
    EXPECT_EQ(0, output.GetError());

    VideoClipImage* frame = output.TakeFreeFrame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, frame->secondChroma);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            frame->image.GetRowPtr(y)[x] = LumaAt(x, y);
    // One chroma sample covers a block of two by two pixels. Rows are addressed through GetRowPtr
    // because a row may take more bytes than its width; the strides given to the CPU conversion
    // below allow for the same.
    for (int32_t y = 0; y < kHeight / 2; ++y)
        for (int32_t x = 0; x < kWidth / 2; ++x)
        {
            frame->firstChroma->GetRowPtr(y)[x] = BlueAt(x, y);
            frame->secondChroma->GetRowPtr(y)[x] = RedAt(x, y);
        }
    frame->frameIndex = 6;
    frame->inUse = false;
    frame->ready = true;

    RenderTexture* target = Keep(RenderTexture::NewRenderTexture());
    target->SetWidth(kWidth);
    target->SetHeight(kHeight);
    target->SetColorFormat(8);
    VideoClipPlayback playback(core::string("unread.mp4"), core::string(), 0, 0, 16, 0, true, false, nullptr, nullptr, nullptr);
    uint64_t index = 0;
    ASSERT_TRUE(output.PresentFrame(target, frame, playback, false, &index, 0.0));
    EXPECT_EQ(6u, index);
    const std::vector<uint8_t> gpu = Read(target);

    std::vector<uint8_t> cpu(size_t(kWidth) * kHeight * 4, 0);
    // hasAlpha stays false, so the CPU writes 255 as alpha, and since the comparison takes in all
    // four bytes, the shader's alpha has to agree too.
    YUV420Planes planes;
    planes.y = frame->image.GetImageData();
    planes.u = frame->firstChroma->GetImageData();
    planes.v = frame->secondChroma->GetImageData();
    planes.yStride = frame->image.GetRowBytes();
    planes.uStride = frame->firstChroma->GetRowBytes();
    planes.vStride = frame->secondChroma->GetRowBytes();
    planes.destination = cpu.data();
    planes.destinationStride = kWidth * 4;
    planes.width = kWidth;
    planes.height = kHeight;
    VideoYUV420Convert::ConvertToRGBA(planes);
    int32_t worst = 0;
    // Bytes are compared by position, so the read-back must have the CPU's row order and its 256
    // bytes a row.
    for (size_t i = 0; i < cpu.size(); ++i)
        worst = std::max(worst, std::abs(int32_t(cpu[i]) - int32_t(gpu[i])));
    // One step is allowed because the CPU works in 1/64 fixed point and may round differently from
    // the shader.
    EXPECT_LE(worst, 1);
    // The sweep reaches both clamps.
    bool black = false;
    bool saturated = false;
    // Only red is looked at. Pixel (40, 0) has luma 24 and red difference 35, which falls below 0
    // and clamps to 0; pixel (10, 10) has luma 200 and red difference 215, which clamps to 255.
    for (size_t i = 0; i + 3 < cpu.size(); i += 4)
    {
        black = black || cpu[i] == 0;
        saturated = saturated || cpu[i] == 255;
    }
    EXPECT_TRUE(black && saturated);
}

TEST_F(VideoYUVGLESTest, WithoutTheDecodeShaderEveryPassIsReportedAndTheOutputFails)
{
    // Capture has to start before the query, as the messages appear while the table loads.
    ScopedLogCapture log;
    EXPECT_FALSE(VideoYUV420Convert::IsDecodeShaderAvailable());
    const std::vector<CapturedLogEntry>& entries = log.GetEntries();
    // One message for the material, then one for each of the seven passes in entry order, so
    // message 7 belongs to entry 6. The count is taken before the output is created, so nothing
    // logged there enters it.
    ASSERT_EQ(8u, entries.size());
    EXPECT_EQ("Could not find material Hidden/VideoDecode", entries[0].message);
    EXPECT_EQ("Could not find video decode shader pass YCbCr_TO_RGB1 in shader <not found>", entries[1].message);
    EXPECT_EQ("Could not find video decode shader pass Flip_SemiPlanarYCbCrA_To_RGBA in shader <not found>", entries[7].message);

    NumberedVideoMedia media;
    media.GetAttributes()->SetSize(16, 16);
    media.GetAttributes()->SetFrameCount(4);
    VideoMediaMemoryOutput output(&media, true, 2);
    output.CreateResources();
    EXPECT_EQ(kVideoStatusResourceNotAvailable, output.GetError());
}

// The composite material draws the frame as one quad over the target (the test's pass replaces
// what is there): each texel where it lies, its alpha unchanged (the alpha parameter is 1); and
// "_MainTex" is cleared afterwards.
TEST_F(VideoYUVGLESTest, TheCompositeQuadDrawsTheFrameAndLeavesNoTextureBound)
{
    AddContentShader("VideoComposite.json");
    Material* material = VideoComposite::GetMaterial();
    ASSERT_NE(nullptr, material);
    Texture2D* frame = Keep(Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated));
    ASSERT_TRUE(frame->InitTexture(kWidth, kHeight, kTexFormatRGBA32, 0, 1, 1));
    // No channel wraps: red ends at 252, green at 245, blue at 66 and alpha at 135. Red gives the
    // column and green the row, so a shifted or mirrored picture would show in the comparison.
    std::vector<ColorRGBA32> texels;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            texels.push_back(ColorRGBA32(uint8_t(x * 4), uint8_t(y * 7), uint8_t(255 - x * 3), uint8_t(100 + y)));
    ASSERT_TRUE(frame->SetPixels32(texels.data(), int32_t(texels.size()), 0));
    frame->SetFilterMode(0);
    frame->Apply(false, false);
    RenderTexture* target = Keep(RenderTexture::NewRenderTexture());
    target->SetWidth(kWidth);
    target->SetHeight(kHeight);
    target->SetColorFormat(8);
    ASSERT_TRUE(target->Create());
    RenderTexture::SetActive(target);
    // Cleared alpha is 0 while every texel has at least 100, so a pixel the quad missed cannot
    // pass for a drawn one.
    m_Device->Clear(kGfxClearColor, ColorRGBAf{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    // The projection spans the target with the unit square, so corners 0 to 1 cover it texel for
    // pixel; depth 0 lies within -1 to 100.
    LoadFullScreenOrthoMatrix(*m_Device, -1.0f, 100.0f);
    VideoComposite::DrawQuad(frame, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    const std::vector<uint8_t> pixels = Read(target);
    for (int32_t y : {0, 17, kHeight - 1})
        for (int32_t x : {0, 31, kWidth - 1})
        {
            const ColorRGBA32& texel = texels[size_t(y) * kWidth + x];
            const uint8_t* pixel = &pixels[(size_t(y) * kWidth + x) * 4];
            EXPECT_EQ((std::vector<int32_t>{texel.r, texel.g, texel.b, texel.a}), (std::vector<int32_t>{pixel[0], pixel[1], pixel[2], pixel[3]}))
                << x << "," << y;
        }
    EXPECT_EQ(nullptr, material->GetTexture(FastPropertyName("_MainTex")).Get());
}
