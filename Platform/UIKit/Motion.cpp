/*
 * Keeps one shared record of the sensors and a list of the living managers, and passes each posted
 * sample from the first to the second. Managers enter the list in their constructor and leave it
 * in their destructor, so its pointers stay valid. The getters read back from the shared record,
 * so managers see the same latest sample. A script's "accel" line takes the same path as a direct
 * post, once RegisterMotionScriptLines has run.
 */
#include "Platform/UIKit/Motion.h"
#include <algorithm>
#include <cstdlib>
#include "Platform/UIKit/HostScript.h"
#include "Platform/UIKit/RunLoop.h"

namespace
{
bool ParseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "0.5" passes and "0.5g" fails, because parsing stops before
    // the "g". Empty text needs its own test, since there the end equals the start and would pass.
    return !text.empty() && end == text.c_str() + text.size();
}

// Never destroyed: managers held by other statics unregister at exit, after this file's statics
// would be gone.
std::vector<CMMotionManager*>& Managers()
{
    static std::vector<CMMotionManager*>* const managers = new std::vector<CMMotionManager*>();
    return *managers;
}

// The managers as they are now: a handler may start or stop updates, or make a manager.
template<typename Visit>
void ForEachManager(Visit visit)
{
    // Iterating over a copy keeps the loop valid when a handler changes the list. Each pointer is
    // looked up in the live list before use, because an earlier handler may have destroyed that
    // manager; one made during the loop waits for the next sample.
    const std::vector<CMMotionManager*> managers = Managers();
    for (CMMotionManager* manager : managers)
        if (std::find(Managers().begin(), Managers().end(), manager) != Managers().end())
            visit(*manager);
}

bool ParseAccel(const std::vector<std::string>& arguments, CMVector& vector)
{
    // The size is tested first, so the indexing stays in range. On failure the vector may be
    // partly filled, so its values count only when the result is true.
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
    // Only the shared record is replaced: managers keep their running flags and handlers, and
    // their getters return null until a new sample is posted.
    CMHostMotionHardware() = CMMotionHardware();
}

CMMotionManager::CMMotionManager()
{
    Managers().push_back(this);
}

CMMotionManager::~CMMotionManager()
{
    std::vector<CMMotionManager*>& managers = Managers();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

void CMPostAccelerometerSample(const CMAccelerometerData& sample)
{
    // Stored before the handlers run, so a handler that asks its running manager for the latest
    // data gets this sample.
    CMHostMotionHardware().acceleration = sample;
    ForEachManager([&](CMMotionManager& manager) {
        // Both tests are needed: stopping clears the flag but keeps the handler, and updates may
        // also run without a handler.
        if (manager.m_Accelerometer && manager.m_AccelerometerHandler)
            manager.m_AccelerometerHandler(sample);
    });
}

void CMPostGyroSample(const CMGyroData& sample)
{
    CMHostMotionHardware().gyroSample = sample;
    ForEachManager([&](CMMotionManager& manager) {
        if (manager.m_Gyro && manager.m_GyroHandler)
            manager.m_GyroHandler(sample);
    });
}

void CMPostDeviceMotion(const CMDeviceMotion& sample)
{
    CMHostMotionHardware().motionSample = sample;
    ForEachManager([&](CMMotionManager& manager) {
        if (manager.m_DeviceMotion && manager.m_DeviceMotionHandler)
            manager.m_DeviceMotionHandler(sample);
    });
}

const CMAccelerometerData* CMMotionManager::GetAccelerometerData() const
{
    const CMMotionHardware& hardware = CMHostMotionHardware();
    // The pointer leads into the shared record, not to a copy, so the next posted sample changes
    // what it shows and a reset ends its validity.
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
                                    // The line is parsed again because the check above keeps no
                                    // result. "accel 0 -1 0.5" gives x = 0, y = -1 and z = 0.5.
                                    CMAccelerometerData sample;
                                    if (ParseAccel(line.arguments, sample.acceleration))
                                    {
                                        sample.timestamp = RunLoop::Now();
                                        CMPostAccelerometerSample(sample);
                                    }
                                }});
}
