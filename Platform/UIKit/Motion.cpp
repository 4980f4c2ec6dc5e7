#include "Platform/UIKit/Motion.h"
#include <cstdlib>
#include "Platform/UIKit/HostScript.h"
#include "Platform/UIKit/RunLoop.h"

namespace
{
bool ParseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

bool ParseAccel(const std::vector<std::string>& arguments, CMVector& vector)
{
    return arguments.size() == 3 && ParseNumber(arguments[0], vector.x) && ParseNumber(arguments[1], vector.y) && ParseNumber(arguments[2], vector.z);
}
}

CMMotionHardware& CMHostMotionHardware()
{
    static CMMotionHardware hardware;
    return hardware;
}

void CMResetMotionHardware()
{
    CMHostMotionHardware() = CMMotionHardware();
}

const CMAccelerometerData* CMMotionManager::GetAccelerometerData() const
{
    const CMMotionHardware& hardware = CMHostMotionHardware();
    return m_Accelerometer && hardware.acceleration ? &*hardware.acceleration : nullptr;
}

const CMGyroData* CMMotionManager::GetGyroData() const
{
    const CMMotionHardware& hardware = CMHostMotionHardware();
    return m_Gyro && hardware.gyroSample ? &*hardware.gyroSample : nullptr;
}

const CMDeviceMotion* CMMotionManager::GetDeviceMotion() const
{
    const CMMotionHardware& hardware = CMHostMotionHardware();
    return m_DeviceMotion && hardware.motionSample ? &*hardware.motionSample : nullptr;
}

void RegisterMotionScriptLines()
{
    RegisterHostScriptLineKind("accel",
                               {[](const std::vector<std::string>& arguments) {
                                    CMVector vector;
                                    return ParseAccel(arguments, vector);
                                },
                                [](const HostScriptLine& line) {
                                    CMAccelerometerData sample;
                                    if (ParseAccel(line.arguments, sample.acceleration))
                                    {
                                        sample.timestamp = RunLoop::Now();
                                        CMHostMotionHardware().acceleration = sample;
                                    }
                                }});
}
