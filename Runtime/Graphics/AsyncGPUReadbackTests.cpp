// Readback buffers over a device that copies on the CPU: request validation and its messages,
// mip sizes, inline storage, the descriptor handed to the device and waiting on release.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/AsyncGPUReadback.h"
#include "Runtime/Graphics/AsyncGPUReadbackManaged.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/ReadbackTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureArraysTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ComputeShader.h"

namespace
{
// A graphics format number, the numbering that the readback calls, the volume and the array take.
// Make2D is given texture format numbers instead (4 and 12 below) and maps them with
// GetGraphicsFormat.
constexpr uint32_t kRGBA8 = 8;

// Gives each test its own CPU device and an edited set of graphics caps. Both are reached through
// global state, so TearDown restores the caps and unsets the device; otherwise one test's changes
// would reach the next.
class AsyncReadbackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotLevel = 2;
        caps.has3DTexture = caps.has2DArrayTexture = true;
        caps.maxTextureSize = 4096;
        caps.maxTextureArraySlices = 2048;
        caps.shaderCaps |= GraphicsCaps::kShaderCapsCompute;
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The textures go while the device they were made over is still the current one; after
        // that it is unset.
        DestroyTestTextures(m_Objects);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    Texture2D& Make2D(int32_t width, int32_t height, int32_t textureFormat)
    {
        // Bit 0 is set for the graphics format this texture format maps to, ahead of InitTexture;
        // the saved caps undo it after the test.
        GetGraphicsCaps().formatCaps[GetGraphicsFormat(uint32_t(textureFormat), false)] |= 1u;
        Texture2D& texture = MakeTestTexture<Texture2D>(m_Objects);
        // ASSERT_TRUE returns without a value, which a function giving back a reference cannot do,
        // so a failure here is recorded and the test goes on.
        EXPECT_TRUE(texture.InitTexture(width, height, textureFormat, Texture2D::kMipChain, 1, -1));
        return texture;
    }
    // Keeps the logged order, so one comparison with a Strings list catches a missing, an extra
    // and a misplaced message.
    static std::vector<std::string> Messages(const ScopedLogCapture& capture)
    {
        std::vector<std::string> messages;
        for (const CapturedLogEntry& entry : capture.GetEntries())
            messages.push_back(entry.message);
        return messages;
    }

    CPUReadbackDevice m_Device;
    std::vector<InstanceID> m_Objects;
    GraphicsCaps m_SavedCaps;
};

using Strings = std::vector<std::string>;
} // namespace

// Level 1 of 16x16x8 is 8x8. A volume's depth halves with the level, from 8 to 4, while an array
// keeps its 8 layers.
TEST_F(AsyncReadbackTest, AWholeLevelReadsTheMipDepthOfAVolumeAndEveryLayerOfAnArray)
{
    Texture3D& volume = MakeTestTexture<Texture3D>(m_Objects);
    ASSERT_TRUE(volume.InitTexture(16, 16, 8, kRGBA8, 1, -1));
    Texture2DArray& array = MakeTestTexture<Texture2DArray>(m_Objects);
    ASSERT_TRUE(array.InitTexture(16, 16, 8, kRGBA8, 1, -1));
    struct Case
    {
        const Texture* texture;
        uint32_t kind, depth;
    };
    for (const Case& c : {Case{&volume, 2, 4}, Case{&array, 4, 8}})
    {
        AsyncGPUReadbackBuffer buffer;
        // 2048 bytes: exactly the array's 8 layers of 8x8 pixels at 4 bytes, and twice what the
        // volume's 4 slices need.
        buffer.Init(8 * 8 * 8 * 4, false);
        EXPECT_EQ(kReadbackInProgress, buffer.RequestTexture(c.texture, 1));
        const GfxAsyncReadbackRequest& sent = m_Device.m_Requests.back();
        EXPECT_EQ(c.texture->GetTextureID().m_ID, sent.resourceID);
        EXPECT_EQ(int32_t(c.kind), sent.resourceKind);
        EXPECT_EQ(8, sent.width);
        EXPECT_EQ(8, sent.height);
        EXPECT_EQ(int32_t(c.depth), sent.depth);
        EXPECT_EQ(1, sent.mipLevel);
        EXPECT_EQ(kRGBA8, sent.destinationFormat);
        EXPECT_EQ(8u * 8u * 4u, buffer.GetLayerDataSize());
        EXPECT_EQ(0, buffer.Update(false));
        EXPECT_EQ(1, static_cast<uint8_t*>(buffer.GetData())[0]);
    }
}

// The row of 16 pixels at 4 bytes takes 64 bytes in both cases, so the capacity alone decides
// where the data is stored.
TEST_F(AsyncReadbackTest, SixtyFourBytesUseTheInlineStorageAndSixtyFiveAllocate)
{
    Texture2D& texture = Make2D(16, 1, 4);
    struct Case
    {
        uint32_t capacity;
        bool inlineStorage;
    };
    for (const Case& c : {Case{64, true}, Case{65, false}})
    {
        AsyncGPUReadbackBuffer buffer;
        buffer.Init(c.capacity, false);
        EXPECT_EQ(c.inlineStorage, buffer.UsesInlineStorage()) << c.capacity;
        EXPECT_EQ(c.capacity, buffer.GetCapacity());
        EXPECT_EQ(kReadbackInProgress, buffer.RequestTextureRegion(&texture, 0, 0, 16, 0, 1, 0, 1, kRGBA8));
        EXPECT_EQ(buffer.GetData(), m_Device.m_Requests.back().destination);
        // The size sent is what the region needs, not the capacity: 64 even when the buffer holds
        // 65.
        EXPECT_EQ(64u, m_Device.m_Requests.back().destinationSize);
    }
}

TEST_F(AsyncReadbackTest, RequestChecksRunInOrderWithTheirMessages)
{
    Texture2D& texture = Make2D(32, 16, 4);
    Texture2D& compressed = Make2D(16, 16, 12);
    const uint32_t dxt5Format = GetTextureGraphicsFormat(compressed);
    const std::string dxt5 = std::string(GetFormatString(dxt5Format).c_str()) + " (" + std::to_string(dxt5Format) + ")";
    // The expected message is built with GetFormatString, so its result is checked against a
    // literal first; a wrong name would otherwise stand on both sides of the comparison.
    ASSERT_EQ("RGBA Compressed DXT5 UNorm", std::string(GetFormatString(dxt5Format).c_str()));
    struct Case
    {
        const Texture* texture;
        uint32_t mip, x, width, y, height;
        uint32_t format;
        std::string message;
    };
    // Level 1 of the 32x16 texture is 16x8: x 1 plus width 15 ends at 16 and fits, while width 16
    // ends at 17 and is refused. The full chain has 6 levels, 0 to 5, so 6 is the first index out
    // of range.
    const Case cases[] = {
        {&texture, 0, 0, 32, 0, 16, kRGBA8, ""},
        {&texture, 1, 1, 15, 0, 8, kRGBA8, ""},
        {&texture, 1, 1, 16, 0, 8, kRGBA8, "AsyncGPUReadback - Out of bounds arguments - src offset:(1,0,0) dst dim:(16,8,1) src dim:(16,8,1)"},
        {nullptr, 0, 0, 1, 0, 1, kRGBA8, "AsyncGPUReadback - Texture is NULL"},
        {&compressed,
         0,
         0,
         4,
         0,
         4,
         kRGBA8,
         "AsyncGPUReadback - The source format " + dxt5 + " is a compressed format which is not supported by async read back"},
        {&texture, 6, 0, 1, 0, 1, kRGBA8, "AsyncGPUReadback - Invalid mipIndex: 6"},
        {&texture, 0, 0, 0, 0, 1, kRGBA8, "AsyncGPUReadback - width, height and depth cannot be 0"},
    };
    for (const Case& c : cases)
    {
        AsyncGPUReadbackBuffer buffer;
        // Room for the whole of level 0, 2048 bytes, so that no case is refused for lack of space.
        buffer.Init(32 * 16 * 4, false);
        ScopedLogCapture capture;
        const int32_t status = buffer.RequestTextureRegion(c.texture, c.mip, c.x, c.width, c.y, c.height, 0, 1, c.format);
        EXPECT_EQ(c.message.empty() ? kReadbackInProgress : kReadbackError, status) << c.message;
        EXPECT_EQ(c.message.empty() ? Strings{} : Strings{c.message}, Messages(capture));
    }
}

// Level 0 takes 8 * 8 * 4 = 256 bytes against a capacity of 64. Release then leaves the buffer in
// the error state, and a later request is refused as well.
TEST_F(AsyncReadbackTest, AShortDestinationOrAReleasedBufferRefusesTheRequest)
{
    Texture2D& texture = Make2D(8, 8, 4);
    AsyncGPUReadbackBuffer buffer;
    buffer.Init(64, false);
    ScopedLogCapture capture;
    EXPECT_EQ(kReadbackError, buffer.RequestTexture(&texture, 0));
    buffer.Release();
    EXPECT_EQ(kReadbackError, buffer.GetStatus());
    EXPECT_EQ(kReadbackError, buffer.RequestTexture(&texture, 0));
    // The extra parentheses are needed: braces do not shield their commas from the preprocessor,
    // which would split the list into several macro arguments.
    EXPECT_EQ((Strings{"AsyncGPUReadback - Not enough space in the destination buffer: 256/64", "AsyncGPUReadback - Buffer has been disposed"}),
              Messages(capture));
    // Both refusals come before the device is asked for anything.
    EXPECT_TRUE(m_Device.m_Requests.empty());
}

// The copy writes into the buffer's own storage, so Release must wait for it before giving that
// storage up; the device records exactly one wait.
TEST_F(AsyncReadbackTest, ReleasingARequestInFlightWaitsForTheCopy)
{
    Texture2D& texture = Make2D(4, 4, 4);
    AsyncGPUReadbackBuffer buffer;
    buffer.Init(64, false);
    ASSERT_EQ(kReadbackInProgress, buffer.RequestTexture(&texture, 0));
    buffer.Release();
    EXPECT_EQ(std::vector<bool>{true}, m_Device.m_Waits);
}

TEST_F(AsyncReadbackTest, BufferRequestsCopyTheirRangeAndRefuseAnEmptyOrOversizedOne)
{
    ComputeBuffer source(16, 4, 0, 0);
    std::vector<uint8_t> bytes(64);
    // The values go up to 63 * 3 = 189 and fit a byte without wrapping, so each position has its
    // own value and a copy from a wrong offset shows.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 3);
    source.SetData(bytes.data(), 64, 0);
    AsyncGPUReadbackBuffer buffer;
    buffer.Init(16, false);
    // The byte count comes before the offset: 16 bytes from 8 on, which are bytes 8 to 23. For a
    // buffer the offset travels to the device in x.
    ASSERT_EQ(kReadbackInProgress, buffer.RequestComputeBuffer(&source, 16, 8));
    EXPECT_EQ(0, m_Device.m_Requests.back().resourceKind);
    EXPECT_EQ(8, m_Device.m_Requests.back().x);
    EXPECT_EQ(0, buffer.Update(false));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 24),
              std::vector<uint8_t>(static_cast<uint8_t*>(buffer.GetData()), static_cast<uint8_t*>(buffer.GetData()) + 16));

    ScopedLogCapture capture;
    EXPECT_EQ(kReadbackError, buffer.RequestComputeBuffer(&source, 0, 0));
    // 60 bytes from offset 8 would end at 68, past the source's 16 * 4 = 64 bytes.
    EXPECT_EQ(kReadbackError, buffer.RequestComputeBuffer(&source, 60, 8));
    EXPECT_EQ(kReadbackError, buffer.RequestComputeBuffer(nullptr, 4, 0));
    EXPECT_EQ((Strings{"AsyncGPUReadback - Out of bounds arguments - src offset:0 dst size:0 src size:64",
                       "AsyncGPUReadback - Out of bounds arguments - src offset:8 dst size:60 src size:64",
                       "AsyncGPUReadback - ComputeBuffer is NULL"}),
              Messages(capture));
}

TEST_F(AsyncReadbackTest, ManagerRequestsCompleteInTheUpdateAndAreRecycledInTheNext)
{
    Texture2D& texture = Make2D(8, 8, 4);
    AsyncReadbackManager manager;
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, manager.RequestTexture(&texture, 0, 0, 9, 0, 8, 0, 1, kRGBA8).node) << "a failed validation gives the null request";
    EXPECT_EQ(0u, manager.GetPendingCount());
    const AsyncGPUReadbackRequest request = manager.RequestTexture(&texture, 0, 0, 8, 0, 8, 0, 1, kRGBA8);
    ASSERT_NE(nullptr, request.node);
    EXPECT_EQ(0u, request.version);
    // 256 bytes exceed the 64 of the inline storage; the 4x4 request further down needs exactly 64
    // and brings the same node back to it.
    EXPECT_FALSE(request.node->buffer.UsesInlineStorage());
    EXPECT_EQ(1u, manager.GetPendingCount());
    manager.Update();
    EXPECT_EQ(1u, manager.GetCompletedCount());
    EXPECT_EQ(0, request.node->buffer.GetStatus());
    // The second update recycles the completed node: its version goes to 1 while the request above
    // keeps 0 and is stale from here on.
    manager.Update();
    EXPECT_EQ(1u, manager.GetFreeCount());
    EXPECT_EQ(1u, request.node->version);
    const AsyncGPUReadbackRequest again = manager.RequestTexture(&texture, 0, 0, 4, 0, 4, 0, 1, kRGBA8);
    EXPECT_EQ(request.node, again.node) << "nodes are reused";
    EXPECT_EQ(1u, again.version);
    EXPECT_TRUE(again.node->buffer.UsesInlineStorage());
    // The node is still pending here, so it is recycled without an update having completed it, and
    // its version rises to 2 all the same. It is read again afterwards, so ReleaseAll must not
    // free it.
    manager.ReleaseAll();
    EXPECT_EQ(2u, again.node->version);
    // The one message comes from the refused request that was 9 pixels wide.
    EXPECT_EQ(1u, Messages(capture).size());
}
