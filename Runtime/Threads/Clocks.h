#pragma once
// The clocks all engine time derives from. Both run on the monotonic system clock, which never
// goes back, even when the wall clock is set back.
#include <cstdint>

// Ticks of the high-resolution clock; ticks × GetTimebaseRatio() = nanoseconds.
uint64_t GetHighResolutionTicks();
// Ticks are nanoseconds here.
inline constexpr double GetTimebaseRatio()
{
    return 1.0;
}

// Seconds since the program was loaded (a static initialiser takes the first reading).
double GetMonotonicTime();
