// Texture streaming over CPU-side textures: which textures stream, the mips chosen by screen size
// and by budget, loads through the texture's mip request, and the renderer slices.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureArraysTestSupport.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Streaming/TextureStreamingManager.h"

namespace
{
constexpr int32_t kRGBA32 = 4;

// Shared by all tests in the file, so SetUp has to clear it. It keeps plain texture pointers, good
// only until the test's textures are destroyed.
std::vector<std::pair<Texture2D*, int32_t>> s_Requests;
// Accepts the request without uploading anything, so a loaded mip seen in these tests is the
// manager's own bookkeeping.
bool RecordRequest(Texture2D& texture, int32_t mip)
{
    s_Requests.push_back({&texture, mip});
    return true;
}
// Reports a load as finished at the first poll, so a request made in one update can be retired in
// the next.
bool LoadDone(Texture2D&)
{
    return true;
}

class TextureStreamingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Another fixture may already have started the job system; only the one that starts it
        // shuts it down.
        m_OwnsJobs = !JobSystemExists();
        if (m_OwnsJobs)
            InitializeJobSystem();
        SetGfxDevice(&m_Device);
        s_Requests.clear();
        m_Manager.SetMipRequest(&RecordRequest, &LoadDone);
        m_Manager.SetMemoryBudget(512.0f);
        m_Manager.SetActive(true);
    }
    void TearDown() override
    {
        // A running job has to end before the textures, the device and the job system go. Textures
        // are unregistered while still alive, because the manager holds plain pointers to them.
        m_Manager.CompleteJob();
        for (Texture2D* texture : m_Textures)
            m_Manager.UnregisterTexture(*texture);
        DestroyTestTextures(m_Objects);
        SetGfxDevice(nullptr);
        if (m_OwnsJobs)
            ShutdownJobSystem();
    }
    Texture2D& Make(int32_t size, bool streaming, int32_t priority = 0, bool mips = true)
    {
        Texture2D& texture = MakeTestTexture<Texture2D>(m_Objects);
        EXPECT_TRUE(texture.InitTexture(size, size, kRGBA32, mips ? uint32_t(Texture2D::kMipChain) : 0u, 1, -1));
        // The switch and the priority are set before registration, which sorts the texture into
        // the streaming or the non-streaming set.
        texture.SetStreamingMipmaps(streaming);
        texture.SetStreamingMipmapsPriority(priority);
        m_Manager.RegisterTexture(texture);
        m_Textures.push_back(&texture);
        return texture;
    }
    // Box(0) encloses the origin, where a default StreamingCamera sits.
    static AABB Box(float z)
    {
        AABB box;
        box.m_Center = Vector3f(0, 0, z);
        box.m_Extent = Vector3f(0.5f, 0.5f, 0.5f);
        return box;
    }
    // Two updates: the first schedules the job, the second takes its results.
    void Run(int32_t frames = 2)
    {
        for (int32_t i = 0; i < frames; ++i)
            m_Manager.Update();
        m_Manager.CompleteJob();
    }

    RecordingGfxDevice m_Device;
    TextureStreamingManager m_Manager;
    std::vector<InstanceID> m_Objects;
    std::vector<Texture2D*> m_Textures;
    bool m_OwnsJobs = false;
};
} // namespace

TEST_F(TextureStreamingTest, OneMipAndNonStreamingTexturesCountApartAndNeverChangeLevel)
{
    Texture2D& single = Make(64, true, 0, false);
    Texture2D& plain = Make(64, false);
    Texture2D& streamed = Make(64, true);
    EXPECT_FALSE(m_Manager.IsStreaming(single));
    EXPECT_FALSE(m_Manager.IsStreaming(plain));
    EXPECT_TRUE(m_Manager.IsStreaming(streamed));
    // 64 x 64 RGBA32 alone, and with its full chain.
    EXPECT_EQ(16384u + 21844u, m_Manager.GetNonStreamingMemory());

    m_Manager.SetCameras({StreamingCamera()});
    m_Manager.AddRenderer(Box(0.0f), 1.0f, {{&single, 1.0f}, {&plain, 1.0f}, {&streamed, 1.0f}});
    // The texture starts at level 2, the default coarsest, and is asked for mip 0 once. The extra
    // frames let the load retire and would show a repeated request.
    Run(4);
    ASSERT_EQ(1u, s_Requests.size()) << "only the streaming texture is asked to change level";
    EXPECT_EQ(&streamed, s_Requests[0].first);
    EXPECT_EQ(0, s_Requests[0].second);
    EXPECT_EQ(0, m_Manager.GetLoadedMip(streamed));

    // Leaves only the single-mip texture's 16384 bytes. TearDown unregisters this texture again,
    // so a second call has to be harmless.
    m_Manager.UnregisterTexture(plain);
    EXPECT_EQ(64u * 64u * 4u, m_Manager.GetNonStreamingMemory());
}

TEST_F(TextureStreamingTest, AnUnreferencedTextureStaysAtTheMasterLimitAndAnUnseenOneDropsToTheCoarsest)
{
    Texture2D& unreferenced = Make(256, true);
    Texture2D& unseen = Make(256, true);
    Texture2D& close = Make(256, true);
    // 3 rather than the default 2, so the check below can't pass on the default.
    m_Manager.SetMaxLevelReduction(3);
    m_Manager.AddRenderer(Box(0.0f), 1.0f, {{&unseen, 1.0f}, {&close, 1.0f}});
    Run();
    EXPECT_EQ(Texture::GetMasterTextureLimit(), m_Manager.GetDesiredMip(unreferenced));
    EXPECT_EQ(3, m_Manager.GetDesiredMip(unseen)) << "no camera sees it";

    // A camera inside the renderer's box asks for mip 0.
    m_Manager.SetCameras({StreamingCamera()});
    Run();
    EXPECT_EQ(0, m_Manager.GetDesiredMip(close));
    EXPECT_EQ(Texture::GetMasterTextureLimit(), m_Manager.GetDesiredMip(unreferenced));
}

TEST_F(TextureStreamingTest, ABudgetBelowTheNonStreamingTotalDropsEveryStreamingTextureToTheCoarsestPriority127Last)
{
    Make(512, false); // 1 MiB and its chain, more than the budget alone
    Texture2D& low = Make(256, true, -5);
    Texture2D& middle = Make(256, true, 0);
    Texture2D& high = Make(256, true, 127);
    m_Manager.SetMaxLevelReduction(4);
    m_Manager.SetCameras({StreamingCamera()});
    m_Manager.AddRenderer(Box(0.0f), 1.0f, {{&low, 1.0f}, {&middle, 1.0f}, {&high, 1.0f}});

    // Room for one at mip 0 and two at mip 1 beside the non-streaming memory: the lower
    // priorities give way.
    const double nonStreaming = double(m_Manager.GetNonStreamingMemory());
    // A 256 x 256 chain takes 349524 bytes, and 349524 - 262144 = 87380 from mip 1 down. The
    // non-streaming chain is 1398100, so the budget is 1922384 bytes; the division by a power of
    // two keeps that exact in a float.
    m_Manager.SetMemoryBudget(float((nonStreaming + 349524.0 + 2 * 87380.0) / (1024.0 * 1024.0)));
    Run();
    EXPECT_EQ(0, m_Manager.GetDesiredMip(high));
    EXPECT_EQ(0, m_Manager.GetBudgetedMip(high)) << "priority 127 is reduced last";
    EXPECT_GT(m_Manager.GetBudgetedMip(low), 0);

    // 524288 bytes is below the 1398100 of non-streaming memory, so nothing is left for streaming
    // and even priority 127 gives way.
    m_Manager.SetMemoryBudget(0.5f);
    Run();
    for (Texture2D* texture : {&low, &middle, &high})
        EXPECT_EQ(4, m_Manager.GetBudgetedMip(*texture));
}

TEST_F(TextureStreamingTest, TwelveHundredRenderersFormThreeSlicesRefreshedInTurn)
{
    Texture2D& texture = Make(64, true);
    // At the default 512 renderers per slice, (1200 + 511) / 512 = 3 slices: 512, 512 and 176
    // renderers. The fourth update wraps to slice 0.
    for (int32_t i = 0; i < 1200; ++i)
        m_Manager.AddRenderer(Box(float(i)), 1.0f, {{&texture, 1.0f}});
    std::vector<int32_t> slices;
    for (int32_t frame = 0; frame < 4; ++frame)
    {
        m_Manager.Update();
        slices.push_back(m_Manager.GetLastSlice());
    }
    // The slice count is read from the results object that the job writes, so the job is finished
    // first.
    m_Manager.CompleteJob();
    EXPECT_EQ(3, m_Manager.GetSliceCount());
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 0}), slices);
}

TEST_F(TextureStreamingTest, ABudgetOfZeroRestoresTheMasterLimitAFewLoadsAtATime)
{
    Texture2D& a = Make(64, true);
    Texture2D& b = Make(64, true);
    Texture2D& c = Make(64, true);
    for (Texture2D* texture : {&a, &b, &c})
        EXPECT_EQ(2, m_Manager.GetLoadedMip(*texture)) << "new textures start at the coarsest level while streaming works";
    m_Manager.SetMaxFileIORequests(2);
    m_Manager.SetMemoryBudget(0.0f);
    // Three textures need restoring, but the limit of 2 holds the third back.
    m_Manager.Update();
    EXPECT_EQ(2u, s_Requests.size());
    EXPECT_EQ(2, m_Manager.GetLoadsInFlight());
    m_Manager.Update();
    ASSERT_EQ(3u, s_Requests.size()) << "the finished loads make room for the third";
    for (const auto& [texture, mip] : s_Requests)
        EXPECT_EQ(Texture::GetMasterTextureLimit(), mip);
    // Retires the third load. The check for 0 relies on a master limit of 0.
    m_Manager.Update();
    for (Texture2D* texture : {&a, &b, &c})
        EXPECT_EQ(0, m_Manager.GetLoadedMip(*texture));
    m_Manager.Update();
    EXPECT_EQ(3u, s_Requests.size()) << "nothing more once every texture is back";
}
