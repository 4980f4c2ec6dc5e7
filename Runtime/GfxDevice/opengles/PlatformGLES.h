#pragma once
// What the backend asks of the platform's GL context kit.
#include <cstdint>

// The handle of the calling thread's current GL context (the kit's current context), or
// 0xDEADDEADDEADDEAD when none is current.
uint64_t GetCurrentGLContextHandle();

// The device generation number that capability detection compares with 17. The phone derives it
// from its model string; this platform's devices have no such generations, so it is 0.
int32_t GetDeviceGenerationNumber();
