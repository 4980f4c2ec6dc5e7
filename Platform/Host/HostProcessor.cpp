// The processor check that runs before any code compiled for x86-64-v2: this unit itself is
// compiled for the plain x86-64 baseline.
#include <cpuid.h>
#include "Platform/Host/Host.h"

namespace
{
struct Feature
{
    const char* name;
    bool extendedLeaf;
    unsigned bit;
};

// x86-64-v2 beyond the x86-64 baseline, in CPUID's bit order.
constexpr Feature kBaselineFeatures[] = {
    {"SSE3", false, 0},
    {"SSSE3", false, 9},
    {"CMPXCHG16B", false, 13},
    {"SSE4.1", false, 19},
    {"SSE4.2", false, 20},
    {"POPCNT", false, 23},
    {"LAHF/SAHF", true, 0},
};
}

const char* HostMissingFeatureInRegisters(unsigned leaf1Ecx, unsigned extendedLeaf1Ecx)
{
    for (const Feature& feature : kBaselineFeatures)
        if (((feature.extendedLeaf ? extendedLeaf1Ecx : leaf1Ecx) >> feature.bit & 1u) == 0)
            return feature.name;
    return nullptr;
}

const char* HostMissingProcessorFeature()
{
    unsigned eax = 0, ebx = 0, leaf1Ecx = 0, edx = 0, extendedLeaf1Ecx = 0;
    if (__get_cpuid(1, &eax, &ebx, &leaf1Ecx, &edx) == 0)
        return kBaselineFeatures[0].name;
    // __get_cpuid answers 0 (and leaves the words alone) when the extended leaf does not exist.
    __get_cpuid(0x80000001u, &eax, &ebx, &extendedLeaf1Ecx, &edx);
    return HostMissingFeatureInRegisters(leaf1Ecx, extendedLeaf1Ecx);
}

bool HostAvxUsableInRegisters(unsigned leaf1Ecx, unsigned long long xcr0)
{
    // AVX (bit 28) and OSXSAVE (bit 27), then the SSE and AVX state bits of XCR0.
    constexpr unsigned kAvxAndOsXsave = 1u << 28 | 1u << 27;
    return (leaf1Ecx & kAvxAndOsXsave) == kAvxAndOsXsave && (xcr0 & 6u) == 6u;
}

bool HostProcessorHasAvx()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx >> 27 & 1u) == 0)
        return false;
    // XGETBV exists once OSXSAVE is set.
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    return HostAvxUsableInRegisters(ecx, static_cast<unsigned long long>(xcr0High) << 32 | xcr0Low);
}
