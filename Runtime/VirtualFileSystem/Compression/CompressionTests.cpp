#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestWriter.h"
#include "Runtime/VirtualFileSystem/Compression/LzmaDecompressor.h"

namespace
{
struct DecompressorDeleter
{
    void operator()(IDecompressor* d) const { VZ_DELETE(d, kMemFile); }
};
typedef std::unique_ptr<IDecompressor, DecompressorDeleter> DecompressorPtr;

TEST(Decompressors, TypesMapToImplementations)
{
    TestConsoleCapture capture;
    EXPECT_EQ(nullptr, CreateDecompressor(kCompressionNone, kMemFile));
    EXPECT_EQ("", capture.GetText());
    EXPECT_EQ(nullptr, CreateDecompressor(5, kMemFile));
    EXPECT_NE(std::string::npos, capture.GetText().find("Decompressing this format (5) is not supported on this platform."));
    EXPECT_EQ(kCompressionLzma, DecompressorPtr(CreateDecompressor(kCompressionLzma, kMemFile))->GetCompressionType());
    EXPECT_EQ(kCompressionLz4, DecompressorPtr(CreateDecompressor(kCompressionLz4HC, kMemFile))->GetCompressionType());
}

TEST(Decompressors, Lz4DecodesAndRefusesASmallDestination)
{
    std::string text = archive_test::SampleData(5000, 1);
    archive_test::Bytes packed = archive_test::CompressBlock(kCompressionLz4HC, text.data(), text.size());
    DecompressorPtr lz4(CreateDecompressor(kCompressionLz4, kMemFile));
    std::string out(text.size(), '\0');
    size_t sourceSize = packed.size();
    size_t destinationSize = out.size();
    ASSERT_TRUE(lz4->Decompress(packed.data(), sourceSize, out.data(), destinationSize));
    EXPECT_EQ(text, out);
    destinationSize = 100;
    EXPECT_FALSE(lz4->Decompress(packed.data(), sourceSize, out.data(), destinationSize));
    void* state = nullptr;
    EXPECT_FALSE(lz4->CreateStreamState(state));
}

TEST(Decompressors, LzmaWholeAndStreamedGiveTheSameBytesWithOrWithoutEndMark)
{
    std::string text = archive_test::SampleData(120000, 2);
    DecompressorPtr lzma(CreateDecompressor(kCompressionLzma, kMemFile));
    for (bool endMark : {false, true})
    {
        archive_test::Bytes packed = archive_test::CompressLzma(text.data(), text.size(), endMark);
        std::string whole(text.size(), '\0');
        size_t sourceSize = packed.size();
        size_t destinationSize = whole.size();
        ASSERT_TRUE(lzma->Decompress(packed.data(), sourceSize, whole.data(), destinationSize));
        EXPECT_EQ(text.size(), destinationSize);
        EXPECT_EQ(text, whole);

        // Fed in pieces of 777 bytes into windows of 4,096.
        void* state = nullptr;
        ASSERT_TRUE(lzma->CreateStreamState(state));
        std::string streamed;
        size_t consumed = 0;
        std::string window(4096, '\0');
        while (streamed.size() < text.size())
        {
            size_t inSize = std::min<size_t>(777, packed.size() - consumed);
            size_t outSize = std::min(window.size(), text.size() - streamed.size());
            bool finish = consumed + inSize == packed.size();
            ASSERT_TRUE(lzma->DecompressStream(state, packed.data() + consumed, inSize, window.data(), outSize, finish));
            ASSERT_TRUE(inSize > 0 || outSize > 0);
            consumed += inSize;
            streamed.append(window.data(), outSize);
        }
        EXPECT_EQ(text, streamed);
        lzma->ReleaseStreamState(state);
    }
}

TEST(Decompressors, LzmaStreamNeedsFivePropertyBytesFirst)
{
    DecompressorPtr lzma(CreateDecompressor(kCompressionLzma, kMemFile));
    void* state = nullptr;
    ASSERT_TRUE(lzma->CreateStreamState(state));
    uint8_t three[3] = {0x5d, 0, 0};
    char out[16];
    size_t inSize = 3;
    size_t outSize = sizeof(out);
    EXPECT_FALSE(lzma->DecompressStream(state, three, inSize, out, outSize, false));
    EXPECT_FALSE(lzma->DecompressStream(nullptr, three, inSize, out, outSize, false));
    lzma->ReleaseStreamState(state);

    uint8_t corrupt[64];
    memset(corrupt, 0xff, sizeof(corrupt));
    inSize = sizeof(corrupt);
    outSize = sizeof(out);
    EXPECT_FALSE(lzma->Decompress(corrupt, inSize, out, outSize));
}
}
