#include "Platform/Metal/Metal.h"
#include <gtest/gtest.h>

TEST(Metal, NoSystemDeviceUnlessOneIsInstalled)
{
    EXPECT_EQ(nullptr, MTLCreateSystemDefaultDevice());

    MTLDevice* device = new MTLDevice("Test GPU");
    MTLInstallSystemDefaultDevice(device);
    EXPECT_EQ(2, device->retainCount());
    MTLDevice* answered = MTLCreateSystemDefaultDevice();
    ASSERT_EQ(device, answered);
    EXPECT_EQ("Test GPU", answered->name());
    // The caller owns the answer's reference.
    EXPECT_EQ(3, device->retainCount());
    answered->release();

    MTLInstallSystemDefaultDevice(nullptr);
    EXPECT_EQ(1, device->retainCount());
    EXPECT_EQ(nullptr, MTLCreateSystemDefaultDevice());
    device->release();
}

TEST(Metal, InstallingAnotherDeviceReleasesThePrevious)
{
    MTLDevice* first = new MTLDevice("first");
    MTLDevice* second = new MTLDevice("second");
    MTLInstallSystemDefaultDevice(first);
    MTLInstallSystemDefaultDevice(second);
    EXPECT_EQ(1, first->retainCount());
    EXPECT_EQ(2, second->retainCount());
    // Installing the same device again keeps it alive.
    MTLInstallSystemDefaultDevice(second);
    EXPECT_EQ(2, second->retainCount());
    MTLInstallSystemDefaultDevice(nullptr);
    first->release();
    second->release();
}
