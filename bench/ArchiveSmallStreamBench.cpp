// The per-read cost of a streamed LZMA archive smaller than 1 KB, for a dictionary of 1 MiB and
// for one whose properties claim 4 GiB (stream decoders take up to 128 MiB): 16-byte reads that
// walk through the cached window, and reads of the whole block, each decoded from the block's
// start straight into the caller's buffer. The whole-block reads reuse the decoder of an idle
// cached state, so a read costs the decoding, not a new decoder with its dictionary; the peer
// decodes the same stored bytes with a new liblzma raw decoder each time.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <fcntl.h>
#include <lzma.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestWriter.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "bench/BenchMain.h"

namespace
{
const size_t kDataSize = 700;
const uint64_t kReadSize = 16;

// One small streamed archive on disk, its stored LZMA block claiming the given dictionary size.
struct SmallArchive
{
    explicit SmallArchive(uint32_t dictionarySize)
    {
        data = archive_test::SampleData(kDataSize, 5);
        block = archive_test::CompressLzma(data.data(), data.size());
        archive_test::Options options{kCompressionLzma, uint32_t(kDataSize), true, 0, false, false};
        archive_test::Bytes bytes = archive_test::BuildVuzadFS({{"data", data, 4}}, options);
        // The properties: a byte of literal and position bits, then the dictionary size (little-endian).
        auto properties = std::search(bytes.begin(), bytes.end(), block.begin(), block.end());
        for (int i = 0; i < 4; ++i)
            properties[1 + i] = block[1 + i] = uint8_t(dictionarySize >> (8 * i));

        char pattern[] = "/tmp/vzsmallstream-XXXXXX";
        int fd = mkstemp(pattern);
        path = pattern;
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            abort();
        close(fd);
        reader = VZ_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        FileEntryData entry(path.c_str());
        if (reader->Initialize(entry, 0, true, true) != 0)
            abort();
    }
    ~SmallArchive()
    {
        reader->ReleaseArchiveFile();
        reader->Release();
        unlink(path.c_str());
    }

    std::string path;
    std::string data;
    archive_test::Bytes block;
    ArchiveStorageReader* reader;
};

SmallArchive& Archive(int64_t dictionarySize)
{
    static std::map<int64_t, std::unique_ptr<SmallArchive>> archives;
    std::unique_ptr<SmallArchive>& archive = archives[dictionarySize];
    if (!archive)
        archive.reset(new SmallArchive(uint32_t(dictionarySize)));
    return *archive;
}

void Read(benchmark::State& state, SmallArchive& archive, uint64_t offset, uint64_t size, char* out)
{
    uint64_t n = 0;
    if (!archive.reader->ReadRange(offset, size, out, n) || n != size)
        state.SkipWithError("read failed");
    benchmark::DoNotOptimize(out);
}

void SmallStreamedLzmaForwardReads(benchmark::State& state)
{
    SmallArchive& archive = Archive(state.range(0));
    char out[kReadSize];
    uint64_t offset = 0;
    for (auto _ : state)
    {
        Read(state, archive, offset, kReadSize, out);
        offset = offset + 2 * kReadSize <= kDataSize ? offset + kReadSize : 0;
    }
}

void SmallStreamedLzmaWholeReads(benchmark::State& state)
{
    SmallArchive& archive = Archive(state.range(0));
    char out[kDataSize];
    for (auto _ : state)
        Read(state, archive, 0, kDataSize, out);
}

// The peer: a new raw LZMA1 decoder (with its dictionary) for every decode of the stored block.
void PlainLzmaNewDecoderPerRead(benchmark::State& state)
{
    SmallArchive& archive = Archive(state.range(0));
    const archive_test::Bytes& stored = archive.block;
    std::string out(kDataSize, '\0');
    for (auto _ : state)
    {
        lzma_filter filter = {LZMA_FILTER_LZMA1EXT, nullptr};
        lzma_properties_decode(&filter, nullptr, stored.data(), 5);
        lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filter.options);
        options->dict_size = std::min<uint32_t>(options->dict_size, 128u << 20);
        options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        options->ext_size_low = UINT32_MAX;
        options->ext_size_high = UINT32_MAX;
        lzma_filter filters[2] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_stream stream = LZMA_STREAM_INIT;
        if (lzma_raw_decoder(&stream, filters) != LZMA_OK)
            state.SkipWithError("decoder failed");
        stream.next_in = stored.data() + 5;
        stream.avail_in = stored.size() - 5;
        stream.next_out = reinterpret_cast<uint8_t*>(out.data());
        stream.avail_out = out.size();
        lzma_ret result = lzma_code(&stream, LZMA_RUN);
        benchmark::DoNotOptimize(result);
        lzma_end(&stream);
        free(filter.options);
        benchmark::DoNotOptimize(out.data());
    }
}
}

// Dictionary sizes: the 1 MiB the test writer uses, and a claim of 4 GiB.
BENCHMARK(SmallStreamedLzmaForwardReads)->Arg(1 << 20)->Arg(0xFFFFFFFFll);
BENCHMARK(SmallStreamedLzmaWholeReads)->Arg(1 << 20)->Arg(0xFFFFFFFFll);
BENCHMARK(PlainLzmaNewDecoderPerRead)->Arg(1 << 20)->Arg(0xFFFFFFFFll);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &CreateVirtualFileSystem);
}
