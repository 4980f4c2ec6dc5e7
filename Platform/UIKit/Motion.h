#pragma once
// The motion manager stand-in: the host has an accelerometer (its samples come from the script's
// "accel X Y Z" lines, stamped with the host clock) and no gyroscope or device motion unless a
// test gives them. A manager reports data only while its updates run and a sample exists.
// Main thread.
#include <optional>
#include <string>
#include <vector>

struct CMVector
{
    double x = 0, y = 0, z = 0;
};

struct CMQuaternion
{
    double x = 0, y = 0, z = 0, w = 1;
};

struct CMAccelerometerData
{
    CMVector acceleration;
    double timestamp = 0;
};

struct CMGyroData
{
    CMVector rotationRate;
    double timestamp = 0;
};

struct CMDeviceMotion
{
    CMVector rotationRate;
    CMQuaternion attitude;
    CMVector userAcceleration;
    CMVector gravity;
    double timestamp = 0;
};

// What the host's sensors give: availability and the latest samples.
struct CMMotionHardware
{
    bool accelerometer = true;
    bool gyro = false;
    bool deviceMotion = false;
    std::optional<CMAccelerometerData> acceleration;
    std::optional<CMGyroData> gyroSample;
    std::optional<CMDeviceMotion> motionSample;
};
CMMotionHardware& CMHostMotionHardware();
// Back to an accelerometer without samples (tests).
void CMResetMotionHardware();

class CMMotionManager
{
public:
    bool IsAccelerometerAvailable() const { return CMHostMotionHardware().accelerometer; }
    bool IsGyroAvailable() const { return CMHostMotionHardware().gyro; }
    bool IsDeviceMotionAvailable() const { return CMHostMotionHardware().deviceMotion; }

    void SetAccelerometerUpdateInterval(double seconds) { m_AccelerometerInterval = seconds; }
    double GetAccelerometerUpdateInterval() const { return m_AccelerometerInterval; }
    void SetGyroUpdateInterval(double seconds) { m_GyroInterval = seconds; }
    double GetGyroUpdateInterval() const { return m_GyroInterval; }
    void SetDeviceMotionUpdateInterval(double seconds) { m_DeviceMotionInterval = seconds; }
    double GetDeviceMotionUpdateInterval() const { return m_DeviceMotionInterval; }

    void StartAccelerometerUpdates() { m_Accelerometer = IsAccelerometerAvailable(); }
    void StopAccelerometerUpdates() { m_Accelerometer = false; }
    bool IsAccelerometerActive() const { return m_Accelerometer; }
    void StartGyroUpdates() { m_Gyro = IsGyroAvailable(); }
    void StopGyroUpdates() { m_Gyro = false; }
    bool IsGyroActive() const { return m_Gyro; }
    void StartDeviceMotionUpdates() { m_DeviceMotion = IsDeviceMotionAvailable(); }
    void StopDeviceMotionUpdates() { m_DeviceMotion = false; }
    bool IsDeviceMotionActive() const { return m_DeviceMotion; }

    // The latest samples while the updates run; null otherwise.
    const CMAccelerometerData* GetAccelerometerData() const;
    const CMGyroData* GetGyroData() const;
    const CMDeviceMotion* GetDeviceMotion() const;

private:
    double m_AccelerometerInterval = 0.01;
    double m_GyroInterval = 0.01;
    double m_DeviceMotionInterval = 0.01;
    bool m_Accelerometer = false;
    bool m_Gyro = false;
    bool m_DeviceMotion = false;
};

// The host-script line "accel".
void RegisterMotionScriptLines();
