// Serving file ranges through the private URL scheme: real file bytes read through the file
// provider into pooled buffers, the pool's classes and trim, and the chunk size of a data rate.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Video/Public/Base/VideoDataProvider.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationFileRange.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationReadPool.h"
#include "Platform/AVFoundation/AVFoundation.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Threads/LightLock.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
constexpr uint64_t kMiB = 1048576;

uint8_t ByteAt(uint64_t i)
{
    return uint8_t((i * 7 + i / 251) % 253);
}

// A file provider that counts its reads.
class CountingFileProvider : public VideoDataFileProvider
{
public:
    uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) override
    {
        ++m_Reads;
        return VideoDataFileProvider::ReadAt(position, count, buffer);
    }
    int m_Reads = 0;
};

// A 9 MiB file of known bytes, opened as the range from byte 16 on.
class AVFoundationFileRanges : public testing::Test
{
protected:
    static constexpr uint64_t kOffset = 16;

    void SetUp() override
    {
        if (GetVirtualFileSystem() == nullptr)
            CreateVirtualFileSystem();
        m_Path = testing::TempDir() + "avf-range-" + std::to_string(::getpid()) + ".bin";
        std::vector<uint8_t> bytes(9 * kMiB);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = ByteAt(i);
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), m_Path.c_str()));
        ASSERT_TRUE(m_Provider.Open(m_Path.c_str(), kOffset, 0));
        m_URL = AVFoundationFileRangeURL(m_Path.c_str()).c_str();
    }
    void TearDown() override { std::remove(m_Path.c_str()); }

    // Whether the bytes handed over are the file's, from the range's offset plus at.
    bool ResponsesMatchFile(const avf::ResourceLoadingRequest& request, uint64_t at)
    {
        uint64_t position = kOffset + at;
        for (const std::shared_ptr<avf::Data>& data : request.GetResponses())
        {
            const uint8_t* bytes = static_cast<const uint8_t*>(data->GetBytes());
            for (size_t i = 0; i < data->GetLength(); ++i, ++position)
                if (bytes[i] != ByteAt(position))
                    return false;
        }
        return true;
    }

    std::string m_Path;
    std::string m_URL;
    CountingFileProvider m_Provider;
    LightLock m_Lock;
    AVFoundationReadPool m_Pool{false};
};
}

TEST_F(AVFoundationFileRanges, TheURLCarriesTheEscapedPathUnderThePrivateScheme)
{
    EXPECT_EQ("dedorevuvi:///data/a%20clip.bin", std::string(AVFoundationFileRangeURL("/data/a clip.bin").c_str()));
    EXPECT_TRUE(AVFoundationSchemeSupported("dedorevuvi"));
    EXPECT_FALSE(AVFoundationSchemeSupported("file"));
}

// 100 MiB asked with 1 MiB chunks: eight chunks of the file's bytes, then the request finishes.
TEST_F(AVFoundationFileRanges, ALargeRequestIsFinishedAfterEightChunks)
{
    avf::ResourceLoadingRequest request(m_URL, false, true, 1000, int64_t(100 * kMiB));
    ASSERT_TRUE(AVFoundationServeFileRange(request, m_Provider, m_Lock, kMiB, m_Pool));
    EXPECT_TRUE(request.IsFinished());
    EXPECT_EQ(int64_t(8 * kMiB), request.GetRespondedLength());
    EXPECT_EQ(8u, request.GetResponses().size());
    EXPECT_TRUE(ResponsesMatchFile(request, 1000));
    request.ReleaseResponses();
    EXPECT_EQ(8, m_Pool.GetFreeCount());
    EXPECT_EQ(8u, m_Pool.GetFreeCountOfClass(AVFoundationReadPool::ClassOfSize(kMiB)));
}

// Before the data rate is known, chunks are 4 MiB and a request stops after 8 MiB.
TEST_F(AVFoundationFileRanges, AnUnknownRateReadsFourMiBChunks)
{
    avf::ResourceLoadingRequest request(m_URL, false, true, 0, int64_t(20 * kMiB));
    ASSERT_TRUE(AVFoundationServeFileRange(request, m_Provider, m_Lock, 0, m_Pool));
    ASSERT_EQ(2u, request.GetResponses().size());
    EXPECT_EQ(4 * kMiB, request.GetResponses()[0]->GetLength());
    EXPECT_EQ(int64_t(8 * kMiB), request.GetRespondedLength());
    EXPECT_TRUE(request.IsFinished());
}

// 3 bytes use a class-0 buffer (128 KiB), which goes back there when the data is released and is
// taken again by the next small request.
TEST_F(AVFoundationFileRanges, ASmallRequestUsesAndReturnsAClassZeroBuffer)
{
    avf::ResourceLoadingRequest request(m_URL, false, true, 5, 3);
    ASSERT_TRUE(AVFoundationServeFileRange(request, m_Provider, m_Lock, 262144, m_Pool));
    ASSERT_EQ(1u, request.GetResponses().size());
    EXPECT_EQ(3u, request.GetResponses()[0]->GetLength());
    EXPECT_TRUE(ResponsesMatchFile(request, 5));
    const void* buffer = request.GetResponses()[0]->GetBytes();
    EXPECT_EQ(0, m_Pool.GetFreeCount());
    request.ReleaseResponses();
    EXPECT_EQ(1u, m_Pool.GetFreeCountOfClass(0));
    EXPECT_EQ(1, m_Pool.GetFreeCount());
    EXPECT_EQ(buffer, m_Pool.Take(100));
    EXPECT_EQ(0, m_Pool.GetFreeCount());
    m_Pool.Return(const_cast<void*>(buffer), 100);
}

TEST_F(AVFoundationFileRanges, AnotherSchemeIsRefusedWithoutReading)
{
    for (const char* url : {"file:///a.mp4", "https://example.com/a.mp4", "/a.mp4"})
    {
        avf::ResourceLoadingRequest request(url, true, true, 0, 10);
        EXPECT_FALSE(AVFoundationServeFileRange(request, m_Provider, m_Lock, 0, m_Pool)) << url;
        EXPECT_FALSE(request.IsFinished());
        EXPECT_EQ("", request.GetContentInformationRequest()->contentType);
    }
    EXPECT_EQ(0, m_Provider.m_Reads);
}

// The description is the range's size as an MPEG-4 resource with byte ranges; a request without a
// data part is answered without reading and left unfinished.
TEST_F(AVFoundationFileRanges, ContentInformationGivesTheRangeSize)
{
    avf::ResourceLoadingRequest request(m_URL, true, false);
    ASSERT_TRUE(AVFoundationServeFileRange(request, m_Provider, m_Lock, 0, m_Pool));
    const avf::ResourceLoadingRequest::ContentInformation& information = *request.GetContentInformationRequest();
    EXPECT_EQ("public.mpeg-4", information.contentType);
    EXPECT_EQ(int64_t(9 * kMiB - kOffset), information.contentLength);
    EXPECT_TRUE(information.byteRangeAccessSupported);
    EXPECT_FALSE(request.IsFinished());
    EXPECT_EQ(0, m_Provider.m_Reads);
}

// Size 0 opens the range to the end of the file: the last bytes are served, a request past them
// reads nothing and is left unfinished.
TEST_F(AVFoundationFileRanges, SizeZeroServesToTheEndAndAReadPastItIsRefused)
{
    const int64_t size = int64_t(m_Provider.GetSize());
    avf::ResourceLoadingRequest tail(m_URL, false, true, size - 10, 10);
    ASSERT_TRUE(AVFoundationServeFileRange(tail, m_Provider, m_Lock, 0, m_Pool));
    EXPECT_EQ(10, tail.GetRespondedLength());
    EXPECT_TRUE(ResponsesMatchFile(tail, uint64_t(size - 10)));
    EXPECT_EQ(uint8_t(ByteAt(9 * kMiB - 1)), static_cast<const uint8_t*>(tail.GetResponses()[0]->GetBytes())[9]);

    avf::ResourceLoadingRequest past(m_URL, false, true, size, 10);
    EXPECT_FALSE(AVFoundationServeFileRange(past, m_Provider, m_Lock, 0, m_Pool));
    EXPECT_FALSE(past.IsFinished());
    EXPECT_TRUE(past.GetResponses().empty());
}

TEST_F(AVFoundationFileRanges, ACancelledRequestStopsAfterTheChunkInHandAndFinishes)
{
    avf::ResourceLoadingRequest request(m_URL, false, true, 0, int64_t(4 * kMiB));
    request.SetOnResponse([](avf::ResourceLoadingRequest& r) { r.Cancel(); });
    ASSERT_TRUE(AVFoundationServeFileRange(request, m_Provider, m_Lock, 131072, m_Pool));
    EXPECT_EQ(131072, request.GetRespondedLength());
    EXPECT_TRUE(request.IsFinished());
    EXPECT_EQ(1, m_Provider.m_Reads);
}

TEST(AVFoundationReadChunk, TheNearerPowerOfTwoOfOneFramesDataWithinTheBounds)
{
    struct Case
    {
        double rate, fps;
        uint64_t chunk;
    } cases[] = {
        {8000000, 25, 262144},          // 320000: 262144 is nearer than 524288
        {3 * 262144 * 25, 25, 1048576}, // 786432 lies halfway between 524288 and 1048576: the larger
        {0, 25, 131072},                // nothing known: the smallest chunk
        {1000, 25, 131072},
        {1e12, 25, 16777216},
        {1e12, 1e-3, 16777216}, // beyond 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.chunk, AVFoundationReadChunkSize(c.rate, c.fps)) << c.rate << " / " << c.fps;
}

TEST(AVFoundationReadPoolClasses, ClassesDoubleFrom128KiB)
{
    struct Case
    {
        size_t size;
        int sizeClass;
    } cases[] = {{0, 0}, {1, 0}, {131072, 0}, {131073, 1}, {4194304, 5}, {16777216, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(c.sizeClass, AVFoundationReadPool::ClassOfSize(c.size)) << c.size;
}

// A lone free buffer goes at the eleventh tick; with nine free the oldest goes at the third.
// Classes trim independently and the free counter counts all of them.
TEST(AVFoundationReadPoolTrim, IdleBuffersAreFreedAfterTheirAge)
{
    AVFoundationReadPool pool(false);
    void* small = pool.Take(3);
    void* big[2] = {pool.Take(4 * kMiB), pool.Take(4 * kMiB)};
    pool.Return(small, 3);
    pool.Return(big[0], 4 * kMiB);
    pool.Return(big[1], 4 * kMiB);
    EXPECT_EQ(3, pool.GetFreeCount());
    for (int tick = 1; tick <= 9; ++tick)
        pool.Trim();
    // Two free in class 5: the oldest goes when its age exceeds 8, at the tenth tick; the other
    // must then exceed 9 and goes with the lone class-0 buffer at the eleventh.
    EXPECT_EQ(2u, pool.GetFreeCountOfClass(5));
    EXPECT_EQ(1u, pool.GetFreeCountOfClass(0));
    pool.Trim();
    EXPECT_EQ(1u, pool.GetFreeCountOfClass(5));
    EXPECT_EQ(1u, pool.GetFreeCountOfClass(0));
    EXPECT_EQ(2, pool.GetFreeCount());
    pool.Trim();
    EXPECT_EQ(0, pool.GetFreeCount());

    std::vector<void*> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back(pool.Take(1));
    for (void* buffer : nine)
        pool.Return(buffer, 1);
    pool.Trim();
    pool.Trim();
    EXPECT_EQ(9u, pool.GetFreeCountOfClass(0));
    pool.Trim();
    EXPECT_EQ(8u, pool.GetFreeCountOfClass(0));
}

// The process-wide pool's timer starts with the first free buffer and stops once none is left.
TEST(AVFoundationReadPoolTrim, TheTimerRunsWhileBuffersAreFree)
{
    AVFoundationReadPool pool(true);
    void* buffer = pool.Take(10);
    EXPECT_FALSE(pool.IsTrimTimerRunning());
    pool.Return(buffer, 10);
    EXPECT_TRUE(pool.IsTrimTimerRunning());
    EXPECT_EQ(buffer, pool.Take(10));
    pool.Return(buffer, 10);
}
