#pragma once
// The property check of the host kits' fuzz targets: a failed property is printed and ends the
// run, so that the fuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

namespace platform_fuzz
{
inline void Check(bool condition, const char* text)
{
    if (condition)
        return;
    std::fprintf(stderr, "Fuzz property failed: %s\n", text);
    std::abort();
}
} // namespace platform_fuzz
