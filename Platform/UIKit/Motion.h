#pragma once
// The motion manager stand-in: the host has an accelerometer (its samples come from the script's
// "accel X Y Z" lines, stamped with the host clock) and no gyroscope or device motion unless a
// test gives them. A manager reports data only while its updates run and a sample exists.
// Main thread.
#include <functional>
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
    using AccelerometerHandler = std::function<void(const CMAccelerometerData& sample)>;
    using GyroHandler = std::function<void(const CMGyroData& sample)>;
    using DeviceMotionHandler = std::function<void(const CMDeviceMotion& sample)>;

    CMMotionManager();
    ~CMMotionManager();
    CMMotionManager(const CMMotionManager&) = delete;
    CMMotionManager& operator=(const CMMotionManager&) = delete;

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
    // The same with a handler that gets every later sample on the main queue while they run.
    void StartAccelerometerUpdates(AccelerometerHandler handler)
    {
        StartAccelerometerUpdates();
        m_AccelerometerHandler = std::move(handler);
    }
    void StartGyroUpdates(GyroHandler handler)
    {
        StartGyroUpdates();
        m_GyroHandler = std::move(handler);
    }
    void StartDeviceMotionUpdates(DeviceMotionHandler handler)
    {
        StartDeviceMotionUpdates();
        m_DeviceMotionHandler = std::move(handler);
    }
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
    friend void CMPostAccelerometerSample(const CMAccelerometerData& sample);
    friend void CMPostGyroSample(const CMGyroData& sample);
    friend void CMPostDeviceMotion(const CMDeviceMotion& sample);

    AccelerometerHandler m_AccelerometerHandler;
    GyroHandler m_GyroHandler;
    DeviceMotionHandler m_DeviceMotionHandler;
    double m_AccelerometerInterval = 0.01;
    double m_GyroInterval = 0.01;
    double m_DeviceMotionInterval = 0.01;
    bool m_Accelerometer = false;
    bool m_Gyro = false;
    bool m_DeviceMotion = false;
};

// A new sample of the host's sensor: kept as the latest, and handed to the handler of every
// manager whose updates of that sensor run.
void CMPostAccelerometerSample(const CMAccelerometerData& sample);
void CMPostGyroSample(const CMGyroData& sample);
void CMPostDeviceMotion(const CMDeviceMotion& sample);

// The host-script line "accel".
void RegisterMotionScriptLines();
