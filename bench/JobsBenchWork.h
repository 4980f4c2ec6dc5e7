#pragma once
// The per-item work of the job-system benchmarks: a few dependent multiply-adds on the item's own
// slot, the same in the job-system runs and in the bare-thread floors.
#include <cstdint>

inline void Work(float* data, int64_t index)
{
    float value = data[index];
    for (int i = 0; i < 8; ++i)
        value = value * 1.0001f + 0.5f;
    data[index] = value;
}
