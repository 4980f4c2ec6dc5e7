#pragma once
// The shared entry of the benchmark programs: the calling thread becomes the main thread, the
// memory manager starts, the program's own set-up runs, then the benchmarks named on the command
// line.
#include <benchmark/benchmark.h>
#include <cstdio>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"

inline int RunBenchmarks(int argc, char** argv, void (*setUp)() = nullptr)
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    if (setUp != nullptr)
        setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The same with a set-up that can fail: then failure is printed and the program exits with 1.
inline int RunBenchmarks(int argc, char** argv, bool (*setUp)(), const char* failure)
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    if (!setUp())
    {
        fprintf(stderr, "%s\n", failure);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
