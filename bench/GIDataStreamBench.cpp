// Reading a 4 MiB GI data file through the GI data stream in 37-byte reads (most served from its
// page window, one in about 110 crossing a page boundary and going to the file), against one
// fread of the whole file into memory.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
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
BENCHMARK(WholeFileFread);

int main(int argc, char** argv)
{
    const int result = RunBenchmarks(argc, argv, &CreateVirtualFileSystem);
    unlink(DataFile().c_str());
    return result;
}
