#pragma once
// The shared entry of the benchmark programs: the calling thread becomes the main thread, the
// memory manager starts, the program's own set-up runs, then the benchmarks named on the command
// line.
#include <benchmark/benchmark.h>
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
