/*
 * Runs the video sampling record against a Metal device installed by the fixture and checks
 * handles, messages and reference counts. Ownership is measured with the live count of pixel
 * buffers: a baseline is taken before the first frame, and later counts are compared with it.
 */
#include <gtest/gtest.h>
#include "Platform/AVFoundation/CoreMedia.h"
#include "Platform/Metal/Metal.h"
#include "PlatformDependent/rEvoveZovize/CVTextureCache.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// The shell chose Metal on an installed device.
class CVTextureCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = new MTLDevice("Sampling GPU");
        MTLInstallSystemDefaultDevice(m_Device);
        // 4 is the value the texture cache code compares with to take its Metal branches.
        SetVuzadSelectedRenderingAPI(4);
    }
    void TearDown() override
    {
        // The shell lets go of its device before the system default is cleared and the fixture
        // gives up its own reference.
        SetVuzadSelectedRenderingAPI(0);
        ReleaseShellMetalDevice();
        MTLInstallSystemDefaultDevice(nullptr);
        m_Device->release();
    }
    MTLDevice* m_Device = nullptr;
};
}

TEST_F(CVTextureCacheTest, AYUVFrameIsRefusedByNameAndKeptUntilTheNextFrame)
{
    CMVideoSampling sampling;
    CMVideoSampling_Initialize(&sampling);
    ASSERT_NE(nullptr, sampling.cvTextureCache);
    const int32_t buffers = avf::PixelBuffer::GetLiveCount();
    avf::PixelBuffer* yuv = new avf::PixelBuffer(4, 2, avf::kPixelFormat420YpCbCr8BiPlanarVideoRange);
    int32_t width = 0, height = 0;
    TestConsoleCapture console;
    EXPECT_EQ(0u, CMVideoSampling_SampleBuffer(&sampling, yuv, &width, &height));
    // Width and height are filled in although the format is refused, because they are written
    // before the format is looked at.
    EXPECT_EQ("CMVideoSampling_SampleBuffer: unexpected pixel format '420v'\n", console.GetText());
    EXPECT_EQ(4, width);
    EXPECT_EQ(2, height);
    EXPECT_EQ(nullptr, sampling.cvTextureCacheTexture);
    // The sampling holds its own reference: the caller's goes, the frame stays.
    yuv->Release();
    EXPECT_EQ(buffers + 1, avf::PixelBuffer::GetLiveCount());
    EXPECT_EQ(yuv, sampling.cvImageBuffer);

    avf::PixelBuffer* bgra = new avf::PixelBuffer(4, 2);
    bgra->GetBaseAddress()[0] = 9;
    const uint64_t handle = CMVideoSampling_SampleBuffer(&sampling, bgra, &width, &height);
    bgra->Release();
    ASSERT_NE(0u, handle);
    EXPECT_EQ(handle, CMVideoSampling_LastSampledTexture(&sampling));
    // Still one above the baseline: the new frame came in and the YUV frame, held only by the
    // record, went away.
    EXPECT_EQ(buffers + 1, avf::PixelBuffer::GetLiveCount());
    CMVideoSampling_Uninitialize(&sampling);
    EXPECT_EQ(buffers, avf::PixelBuffer::GetLiveCount());
}

TEST_F(CVTextureCacheTest, TwoSamplesInARowHoldOneTextureAndOneImage)
{
    CMVideoSampling sampling;
    CMVideoSampling_Initialize(&sampling);
    const int32_t buffers = avf::PixelBuffer::GetLiveCount();
    // The second pass changes the format, so the BGRA texture must be dropped before the depth
    // texture takes its place. Null width and height pointers are accepted.
    for (uint32_t format : {avf::kPixelFormat32BGRA, avf::kPixelFormatDepthFloat16})
    {
        avf::PixelBuffer* frame = new avf::PixelBuffer(8, 8, format);
        EXPECT_NE(0u, CMVideoSampling_SampleBuffer(&sampling, frame, nullptr, nullptr)) << format;
        frame->Release();
    }
    // One image, and the one texture that holds it (the texture keeps its buffer).
    EXPECT_EQ(buffers + 1, avf::PixelBuffer::GetLiveCount());
    EXPECT_NE(nullptr, sampling.cvTextureCacheTexture);
    CMVideoSampling_Uninitialize(&sampling);
    EXPECT_EQ(buffers, avf::PixelBuffer::GetLiveCount());

    // A record that never sampled releases only its cache.
    CMVideoSampling idle;
    // Image and texture are still null here, so Uninitialize has to cope with empty fields.
    CMVideoSampling_Initialize(&idle);
    CMVideoSampling_Uninitialize(&idle);
    EXPECT_EQ(nullptr, idle.cvTextureCache);
}
