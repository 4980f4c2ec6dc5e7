#include <gtest/gtest.h>
#include <cstdio>
#include <thread>
#include "Runtime/Utilities/SystemInfo.h"

TEST(SystemInfo, ProcessorCountAndPhysicalMemoryMatchTheSystem)
{
    EXPECT_GE(GetProcessorCount(), 1);
    EXPECT_EQ((unsigned)GetProcessorCount(), std::thread::hardware_concurrency());

    // /proc/meminfo's MemTotal (kB) is the same physical memory, read another way.
    FILE* meminfo = fopen("/proc/meminfo", "r");
    ASSERT_NE(meminfo, nullptr);
    unsigned long long totalKB = 0;
    ASSERT_EQ(fscanf(meminfo, "MemTotal: %llu kB", &totalKB), 1);
    fclose(meminfo);
    EXPECT_NEAR((double)GetPhysicalMemoryMB(), (double)(totalKB / 1024), 64.0);
    EXPECT_EQ(GetPhysicalMemoryMB(), GetPhysicalMemoryMB());
}
