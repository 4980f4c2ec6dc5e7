// Reading a 4 MiB GI data file through the GI data stream in 37-byte reads (most served from its
// page window, one in about 110 crossing a page boundary and going to the file), against one
// fread of the whole file into memory, and against the floor of the stream's own work: the same
// file reads on a bare descriptor (the aligned 4096-byte page of the window when a read leaves it,
// the crossing reads straight from the file) and the same 37-byte copies. The file's reads at a
// position are a seek and a read, as the local file system makes them (PageWindowSeekReadFloor);
// PageWindowPreadFloor makes each one call.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/GI/VuzadGeoStream.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "bench/BenchMain.h"

namespace
{
constexpr size_t kFileSize = 4 << 20;
constexpr size_t kReadSize = 37;

const std::string& DataFile()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/vzgidata-XXXXXX";
        const int fd = mkstemp(pattern);
        std::vector<uint8_t> bytes(kFileSize);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 31 + (i >> 12));
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            abort();
        close(fd);
        return std::string(pattern);
    }();
    return path;
}

void GIDataStreamReads37(benchmark::State& state)
{
    uint8_t bytes[kReadSize];
    for (auto _ : state)
    {
        FileAccessor accessor;
        if (!accessor.OpenPath(DataFile().c_str(), kFileRead))
            abort();
        VuzadGeoStream stream(accessor);
        uint64_t sum = 0;
        for (size_t position = 0; position + kReadSize <= kFileSize; position += kReadSize)
        {
            stream.Read(bytes, 1, kReadSize);
            sum += bytes[0];
        }
        benchmark::DoNotOptimize(sum);
        if (!stream.IsOk())
            abort();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

template<bool kSeekThenRead>
void PageWindowFloor(benchmark::State& state)
{
    const auto readAt = [](int fd, void* buffer, size_t size, size_t position) {
        if constexpr (kSeekThenRead)
            return lseek(fd, off_t(position), SEEK_SET) < 0 ? ssize_t(-1) : read(fd, buffer, size);
        else
            return pread(fd, buffer, size, off_t(position));
    };
    constexpr size_t kPage = 4096;
    uint8_t bytes[kReadSize];
    uint8_t window[kPage];
    for (auto _ : state)
    {
        const int fd = open(DataFile().c_str(), O_RDONLY);
        if (fd < 0)
            abort();
        size_t windowStart = 0, windowLength = 0;
        uint64_t sum = 0;
        for (size_t position = 0; position + kReadSize <= kFileSize; position += kReadSize)
        {
            const size_t end = position + kReadSize;
            if (position < windowStart || end > windowStart + windowLength)
            {
                const size_t page = position / kPage * kPage;
                if (end <= page + kPage)
                {
                    const ssize_t n = readAt(fd, window, kPage, page);
                    windowStart = page;
                    windowLength = n > 0 ? size_t(n) : 0;
                }
            }
            if (position >= windowStart && end <= windowStart + windowLength)
                memcpy(bytes, window + (position - windowStart), kReadSize);
            else if (readAt(fd, bytes, kReadSize, position) != ssize_t(kReadSize))
                abort();
            sum += bytes[0];
        }
        benchmark::DoNotOptimize(sum);
        close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

void PageWindowSeekReadFloor(benchmark::State& state)
{
    PageWindowFloor<true>(state);
}

void PageWindowPreadFloor(benchmark::State& state)
{
    PageWindowFloor<false>(state);
}

void WholeFileFread(benchmark::State& state)
{
    std::vector<uint8_t> bytes(kFileSize);
    for (auto _ : state)
    {
        FILE* file = fopen(DataFile().c_str(), "rb");
        if (file == nullptr || fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            abort();
        fclose(file);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
}

BENCHMARK(GIDataStreamReads37);
BENCHMARK(PageWindowSeekReadFloor);
BENCHMARK(PageWindowPreadFloor);
BENCHMARK(WholeFileFread);

int main(int argc, char** argv)
{
    const int result = RunBenchmarks(argc, argv, &CreateVirtualFileSystem);
    unlink(DataFile().c_str());
    return result;
}
