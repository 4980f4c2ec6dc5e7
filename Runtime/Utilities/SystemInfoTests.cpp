/*
 * Checks that the cached processor count and memory size are at least 1 and equal the host's own
 * answers.
 */
#include <gtest/gtest.h>
#include "Platform/Host/Host.h"
#include "Runtime/Utilities/SystemInfo.h"

TEST(SystemInfo, ProcessorCountAndPhysicalMemoryAreTheHostsKept)
{
    EXPECT_GE(GetProcessorCount(), 1);
    EXPECT_EQ(GetProcessorCount(), HostProcessorCount());
    EXPECT_GE(GetPhysicalMemoryMB(), 1);
    EXPECT_EQ(GetPhysicalMemoryMB(), HostPhysicalMemoryMB());
    EXPECT_EQ(GetPhysicalMemoryMB(), GetPhysicalMemoryMB());
}
