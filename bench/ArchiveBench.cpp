// Archive block reads against reading the same bytes with the plain libraries: the peer reads
// each stored block with pread and decodes it with LZ4_decompress_safe or liblzma's raw LZMA1
// decoder, into buffers it keeps. Whole-block reads should stay close to the peer (they decode
// straight into the caller's buffer, the stored bytes going through a kept input buffer).
// Random 4 KiB reads go through the block-state cache, which reuses its least recently used idle
// state, so one reader decodes each newly touched block much like the peer. Pairs are named
// <Path>_Vuzad and <Path>_<Peer>.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lz4.h>
#include <lzma.h>
#include <random>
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
// Builds archives of 16 MiB of sample data in /tmp and times reads of them, once through
// ArchiveStorageReader and once with plain pread and decoder calls. Both sides of a pair share one
// BenchArchive: the reader side calls ReadRange, while the peer takes the block table from the
// same reader but reads through the archive's own descriptor. An archive is built when a benchmark
// first asks for it, ahead of that benchmark's timed loop, and then lives until the program exits.
// The reader and its cached states therefore carry over from one benchmark to the next, so the
// last benchmark drops them itself after each read.
const size_t kDataSize = 16 * 1024 * 1024;
// Without streaming the data splits into 16 MiB / 128 KiB = 128 blocks. The random-read peer
// divides offsets by this constant, so it has to match the block size given to the writer.
const uint32_t kBlockSize = 128 * 1024;

// One archive file on disk and the reader over it.
struct BenchArchive
{
    BenchArchive(uint32_t type, bool streamed)
    {
        char pattern[] = "/tmp/vzarchivebench-XXXXXX";
        // mkstemp fills in the X characters of pattern in place, so path can be taken from it only
        // after this call.
        int fd = mkstemp(pattern);
        path = pattern;
        // A streamed archive gets a block size equal to the whole data, which leaves a single
        // block. The streamed peer relies on that when it looks at block 0 alone.
        archive_test::Options options{type, streamed ? uint32_t(kDataSize) : kBlockSize, streamed, 0, false, false};
        archive_test::Bytes bytes = archive_test::BuildVuzadFS({{"data", archive_test::SampleData(kDataSize, 9), 0}}, options);
        if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            abort();
        close(fd);
        reader = VZ_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        FileEntryData entry(path.c_str());
        if (reader->Initialize(entry, 0, true, true) != 0)
            abort();
        // The peers get a descriptor of their own, so their preads don't go through the reader's
        // file handling.
        file = open(path.c_str(), O_RDONLY);
    }
    ~BenchArchive()
    {
        // The reader lets go of the file before its reference is dropped, and the name is unlinked
        // last, once both sides are done with it.
        reader->ReleaseArchiveFile();
        reader->Release();
        close(file);
        unlink(path.c_str());
    }

    std::string path;
    ArchiveStorageReader* reader;
    int file;
};

// A function-local static puts off construction to the first call, which comes after RunBenchmarks
// has started the memory manager and the file system that the reader needs. It also means that
// repeated runs of a benchmark function reuse one archive.
BenchArchive& Lz4Archive()
{
    static BenchArchive archive(kCompressionLz4HC, false);
    return archive;
}

BenchArchive& LzmaStreamedArchive()
{
    static BenchArchive archive(kCompressionLzma, true);
    return archive;
}

void ArchiveWholeBlocksLz4_Vuzad(benchmark::State& state)
{
    BenchArchive& archive = Lz4Archive();
    std::string out(kDataSize, '\0');
    for (auto _ : state)
    {
        uint64_t n = 0;
        if (!archive.reader->ReadRange(0, kDataSize, out.data(), n))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kDataSize));
}

void ArchiveWholeBlocksLz4_PreadLz4(benchmark::State& state)
{
    BenchArchive& archive = Lz4Archive();
    const std::vector<StorageBlock>& blocks = archive.reader->GetBlocks();
    std::string out(kDataSize, '\0');
    // Data that doesn't compress grows a little under LZ4: the worst case for 131072 bytes is
    // 131072 + 131072 / 255 + 16 = 131602, well inside the 262144 bytes here.
    std::string stored(kBlockSize * 2, '\0');
    for (auto _ : state)
    {
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            // Compressed starts count from the beginning of the block data, so the archive's data
            // start is added to get a file position.
            off_t position = off_t(archive.reader->GetDataStart() + archive.reader->GetCompressedStart()[i]);
            pread(archive.file, stored.data(), blocks[i].compressedSize, position);
            // Each block decodes straight to its final place in out, with no copy afterwards, to
            // match the whole-block read of the reader.
            LZ4_decompress_safe(stored.data(),
                                out.data() + archive.reader->GetUncompressedStart()[i],
                                int(blocks[i].compressedSize),
                                int(blocks[i].uncompressedSize));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kDataSize));
}

void ArchiveRandom4KLz4_Vuzad(benchmark::State& state)
{
    BenchArchive& archive = Lz4Archive();
    // The peer uses the same seed, so both benchmarks draw the same sequence of offsets from the
    // start of each run.
    std::mt19937 random(3);
    char out[4096];
    for (auto _ : state)
    {
        uint64_t n = 0;
        // The modulus keeps the whole read inside the data: the largest offset is kDataSize -
        // 4097, and 4096 bytes from there still end before the last byte.
        archive.reader->ReadRange(random() % (kDataSize - sizeof(out)), sizeof(out), out, n);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * sizeof(out)));
}

// The peer of a random read: the whole block read and decoded, then the piece copied.
void ArchiveRandom4KLz4_PreadLz4(benchmark::State& state)
{
    BenchArchive& archive = Lz4Archive();
    const std::vector<StorageBlock>& blocks = archive.reader->GetBlocks();
    std::mt19937 random(3);
    std::string stored(kBlockSize * 2, '\0');
    std::string block(kBlockSize, '\0');
    char out[4096];
    for (auto _ : state)
    {
        uint64_t offset = random() % (kDataSize - sizeof(out));
        // Offset 300000 falls in block 300000 / 131072 = 2, and the piece starts 300000 - 262144 =
        // 37856 bytes into it.
        size_t i = size_t(offset / kBlockSize);
        off_t position = off_t(archive.reader->GetDataStart() + archive.reader->GetCompressedStart()[i]);
        pread(archive.file, stored.data(), blocks[i].compressedSize, position);
        LZ4_decompress_safe(stored.data(), block.data(), int(blocks[i].compressedSize), int(blocks[i].uncompressedSize));
        size_t inBlock = size_t(offset % kBlockSize);
        // The bound keeps the copy from running past the end of the decoded block.
        size_t first = std::min(sizeof(out), kBlockSize - inBlock);
        memcpy(out, block.data() + inBlock, first);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * sizeof(out)));
}

void ArchiveStreamedLzma_Vuzad(benchmark::State& state)
{
    BenchArchive& archive = LzmaStreamedArchive();
    std::string out(kDataSize, '\0');
    for (auto _ : state)
    {
        uint64_t n = 0;
        if (!archive.reader->ReadRange(0, kDataSize, out.data(), n))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kDataSize));
}

void ArchiveStreamedLzma_PreadLiblzma(benchmark::State& state)
{
    BenchArchive& archive = LzmaStreamedArchive();
    const StorageBlock& block = archive.reader->GetBlocks()[0];
    std::string stored(block.compressedSize, '\0');
    std::string out(kDataSize, '\0');
    for (auto _ : state)
    {
        pread(archive.file, stored.data(), stored.size(), off_t(archive.reader->GetDataStart()));
        // LZMA1EXT is the raw LZMA1 filter that can be told the uncompressed size, which the
        // stored block's five property bytes don't hold.
        lzma_filter filter = {LZMA_FILTER_LZMA1EXT, nullptr};
        // The five bytes are one for the literal and position bits and four for the dictionary
        // size. The call allocates the options struct, so each iteration has one to free.
        lzma_properties_decode(&filter, nullptr, reinterpret_cast<const uint8_t*>(stored.data()), 5);
        lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filter.options);
        // With a known size, an end marker would otherwise be an error; this flag accepts a stream
        // with or without one.
        options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        options->ext_size_low = uint32_t(kDataSize);
        options->ext_size_high = 0;
        // liblzma finds the end of a filter chain by an entry whose id is LZMA_VLI_UNKNOWN.
        lzma_filter filters[2] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
        // Decoding starts after the property bytes, which aren't part of the LZMA stream itself.
        size_t inPosition = 5;
        size_t outPosition = 0;
        lzma_raw_buffer_decode(filters,
                               nullptr,
                               reinterpret_cast<const uint8_t*>(stored.data()),
                               &inPosition,
                               stored.size(),
                               reinterpret_cast<uint8_t*>(out.data()),
                               &outPosition,
                               out.size());
        // With a null allocator liblzma takes the options from malloc, so plain free is the match.
        free(filter.options);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kDataSize));
}

// A first 4 KiB read 1 MiB into the streamed block decodes only the windows up to it.
void ArchiveStreamedLzma4KAt1M(benchmark::State& state)
{
    BenchArchive& archive = LzmaStreamedArchive();
    char out[4096];
    for (auto _ : state)
    {
        uint64_t n = 0;
        if (!archive.reader->ReadRange(1024 * 1024, sizeof(out), out, n))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out);
        // Closing the archive file frees the cached states, so no window serves the next read.
        state.PauseTiming();
        archive.reader->ReleaseArchiveFile();
        archive.reader->OpenArchiveFile(true);
        // Closing and reopening happen with the timer stopped, so the result covers the read and
        // its decoding from a cold cache.
        state.ResumeTiming();
    }
}
}

BENCHMARK(ArchiveWholeBlocksLz4_Vuzad)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveWholeBlocksLz4_PreadLz4)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveRandom4KLz4_Vuzad);
BENCHMARK(ArchiveRandom4KLz4_PreadLz4);
BENCHMARK(ArchiveStreamedLzma_Vuzad)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveStreamedLzma_PreadLiblzma)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveStreamedLzma4KAt1M)->Unit(benchmark::kMillisecond);

// The file system is created as the set-up step, before any benchmark can build an archive and
// open it through the reader.
int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &CreateVirtualFileSystem);
}
