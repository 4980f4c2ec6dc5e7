#include <gtest/gtest.h>
#include <lz4.h>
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
    EXPECT_NE(std::string::npos, capture.GetText().find("(Filename: Runtime/Utilities/Compression/Compression Line: "));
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

// Our result and produced size against liblz4's own safe decoder on the same bytes: 0 produced
// bytes (the empty block, one 0 byte) is a success, only a negative result a failure.
TEST(Decompressors, Lz4AgreesWithTheLibraryIncludingTheEmptyBlock)
{
    struct Case
    {
        const char* name;
        archive_test::Bytes block;
        size_t capacity;
    };
    const std::string text = archive_test::SampleData(3000, 4);
    archive_test::Bytes packed = archive_test::CompressBlock(kCompressionLz4, text.data(), text.size());
    archive_test::Bytes empty = archive_test::CompressBlock(kCompressionLz4, "", 0);
    archive_test::Bytes one = archive_test::CompressBlock(kCompressionLz4, "x", 1);
    ASSERT_EQ(archive_test::Bytes{0}, empty);
    const Case cases[] = {
        {"empty block", empty, 0},
        {"empty block, room to spare", empty, 64},
        {"one byte", one, 1},
        {"one byte, no room", one, 0},
        {"text", packed, text.size()},
        {"text, short destination", packed, text.size() - 1},
        {"no bytes at all", {}, 16},
        {"a token that asks for more input", {0x10}, 16},
        {"literals past the input", {0xF0, 0x20}, 64},
    };
    DecompressorPtr lz4(CreateDecompressor(kCompressionLz4, kMemFile));
    for (const Case& c : cases)
    {
        std::string reference(c.capacity + 1, '\0');
        std::string out(c.capacity + 1, '\0');
        const int expected =
            LZ4_decompress_safe(reinterpret_cast<const char*>(c.block.data()), reference.data(), int(c.block.size()), int(c.capacity));
        size_t sourceSize = c.block.size();
        size_t destinationSize = c.capacity;
        const bool ok = lz4->Decompress(c.block.data(), sourceSize, out.data(), destinationSize);
        EXPECT_EQ(expected >= 0, ok) << c.name << " (library: " << expected << ")";
        EXPECT_EQ(c.block.size(), sourceSize) << c.name;
        if (expected >= 0)
        {
            EXPECT_EQ(size_t(expected), destinationSize) << c.name;
            EXPECT_EQ(reference.substr(0, size_t(expected)), out.substr(0, destinationSize)) << c.name;
        }
    }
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

// One stream state decodes stream after stream: a reset sets the decoder up again for the next
// properties (another dictionary size here) without mixing in anything of the stream before.
TEST(Decompressors, LzmaStreamStateDecodesAgainAfterEveryReset)
{
    DecompressorPtr lzma(CreateDecompressor(kCompressionLzma, kMemFile));
    const std::string first = archive_test::SampleData(20000, 6);
    const std::string second = archive_test::SampleData(9000, 7);
    archive_test::Bytes packedFirst = archive_test::CompressLzma(first.data(), first.size());
    archive_test::Bytes packedSecond = archive_test::CompressLzma(second.data(), second.size(), true);
    packedSecond[1] = 0; // a 64 KiB dictionary: the properties differ from the first stream's
    packedSecond[2] = 0;
    packedSecond[3] = 1;
    packedSecond[4] = 0;
    struct Stream
    {
        const std::string& text;
        const archive_test::Bytes& packed;
    };
    const Stream streams[] = {{first, packedFirst}, {second, packedSecond}};
    void* state = nullptr;
    for (int round = 0; round < 3; ++round)
        for (const Stream& stream : streams)
        {
            ASSERT_TRUE(lzma->CreateStreamState(state));
            std::string out(stream.text.size(), '\0');
            size_t inSize = stream.packed.size();
            size_t outSize = out.size();
            ASSERT_TRUE(lzma->DecompressStream(state, stream.packed.data(), inSize, out.data(), outSize, true));
            EXPECT_EQ(stream.text.size(), outSize) << round;
            EXPECT_EQ(stream.text, out) << round;
        }
    // Stopped halfway, reset, and started from the beginning again.
    ASSERT_TRUE(lzma->CreateStreamState(state));
    std::string part(1000, '\0');
    size_t inSize = packedFirst.size();
    size_t outSize = part.size();
    ASSERT_TRUE(lzma->DecompressStream(state, packedFirst.data(), inSize, part.data(), outSize, false));
    ASSERT_TRUE(lzma->CreateStreamState(state));
    std::string out(first.size(), '\0');
    inSize = packedFirst.size();
    outSize = out.size();
    ASSERT_TRUE(lzma->DecompressStream(state, packedFirst.data(), inSize, out.data(), outSize, true));
    EXPECT_EQ(first, out);
    lzma->ReleaseStreamState(state);
}

// Properties may claim a dictionary of up to 4 GiB; a stream whose output size is known keeps its
// decoder to what that output can need, and one of unknown size to the streaming cap.
TEST(Decompressors, LzmaStreamDictionaryIsBoundedByTheKnownOutput)
{
    DecompressorPtr lzma(CreateDecompressor(kCompressionLzma, kMemFile));
    const std::string text = archive_test::SampleData(20000, 8);
    archive_test::Bytes packed = archive_test::CompressLzma(text.data(), text.size(), true);
    packed[1] = 0; // a 1 GiB dictionary
    packed[2] = 0;
    packed[3] = 0;
    packed[4] = 0x40;
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemFile);
    struct Case
    {
        uint64_t outputSize;
        size_t maxDecoderBytes;
    };
    const Case cases[] = {{text.size(), 1024 * 1024}, {IDecompressor::kUnknownOutputSize, LzmaDecompressor::kMaxStreamDictionarySize + 1024 * 1024}};
    for (const Case& c : cases)
    {
        const size_t before = allocator->GetAllocatedMemorySize();
        void* state = nullptr;
        ASSERT_TRUE(lzma->CreateStreamState(state, c.outputSize));
        std::string out(text.size(), '\0');
        size_t inSize = packed.size();
        size_t outSize = out.size();
        ASSERT_TRUE(lzma->DecompressStream(state, packed.data(), inSize, out.data(), outSize, true));
        EXPECT_EQ(text, out);
        const size_t used = allocator->GetAllocatedMemorySize() - before;
        EXPECT_LT(used, c.maxDecoderBytes) << c.outputSize;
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
