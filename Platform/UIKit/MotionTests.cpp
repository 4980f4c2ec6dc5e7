/*
 * Posts the same accelerometer sample twice to managers in different states and records which
 * handlers ran. Each handler that must stay silent would add its own negative number, so a wrong
 * delivery shows which manager caused it.
 */
#include "Platform/UIKit/Motion.h"

#include <gtest/gtest.h>
#include <vector>

// A sample reaches only the managers whose updates of that sensor run with a handler.
TEST(CMMotionManager, SamplesReachTheHandlersOfRunningUpdates)
{
    CMResetMotionHardware();
    std::vector<double> seen;
    CMMotionManager running, stopped, other;
    running.StartAccelerometerUpdates([&](const CMAccelerometerData& sample) { seen.push_back(sample.acceleration.x); });
    stopped.StartAccelerometerUpdates([&](const CMAccelerometerData&) { seen.push_back(-1.0); });
    stopped.StopAccelerometerUpdates();
    // The reset record has no gyroscope, so this start leaves the updates off even though a
    // handler is given.
    other.StartGyroUpdates([&](const CMGyroData&) { seen.push_back(-2.0); });
    CMAccelerometerData sample;
    sample.acceleration.x = 0.5;
    CMPostAccelerometerSample(sample);
    EXPECT_EQ(std::vector<double>{0.5}, seen);
    ASSERT_NE(nullptr, running.GetAccelerometerData());
    EXPECT_EQ(0.5, running.GetAccelerometerData()->acceleration.x);
    EXPECT_EQ(nullptr, other.GetGyroData()) << "no gyroscope on the host";
    {
        // The scope ends this manager's life while its updates still run; its destructor must take
        // it off the list before the next post.
        CMMotionManager gone;
        gone.StartAccelerometerUpdates([&](const CMAccelerometerData&) { seen.push_back(-3.0); });
    }
    CMPostAccelerometerSample(sample);
    EXPECT_EQ((std::vector<double>{0.5, 0.5}), seen) << "a destroyed manager gets nothing";
    CMResetMotionHardware();
}
