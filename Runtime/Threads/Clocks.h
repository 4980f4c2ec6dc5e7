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

// Ticks of the engine clock, for loading budgets and measured durations (never for waits): the
// host's virtual clock in a virtual-clock run, so that such a run repeats exactly; else the
// high-resolution clock.
uint64_t GetEngineClockTicks();
// Whether the engine clock is the host's virtual clock.
bool IsEngineClockVirtual();

// Seconds since the program was loaded (a static initialiser takes the first reading).
double GetMonotonicTime();
