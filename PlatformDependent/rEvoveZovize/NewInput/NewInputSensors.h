/*
 * Declares the command codes, the state formats and a small class family in which the base decodes
 * commands and each subclass supplies five hooks over its part of the motion manager. Objects
 * register on construction and unregister on destruction, so their lifetime is that of the device.
 * Each keeps its event buffers as members, reused for every sample.
 */
#pragma once
// The motion sensors as devices of the new input path: the accelerometer, the gyroscope, and
// device motion as three devices (gravity, attitude, linear acceleration) behind one object.
// Each registers itself and answers the sensor commands; samples arrive only after "ENBL".
#include <cstdint>
#include "Runtime/Input/NewInput/NativeInputBackend.h"

class CMMotionManager;

// Enable and disable take no payload. The enabled query fills one byte with 0 or 1; the two
// frequency commands read or write a 4-byte float.
inline constexpr uint32_t kSensorCommandDisable = MakeInputFourCC('D', 'S', 'B', 'L');
inline constexpr uint32_t kSensorCommandEnable = MakeInputFourCC('E', 'N', 'B', 'L');
inline constexpr uint32_t kSensorCommandQueryEnabled = MakeInputFourCC('Q', 'E', 'N', 'B');
inline constexpr uint32_t kSensorCommandGetSamplingFrequency = MakeInputFourCC('S', 'M', 'P', 'L');
inline constexpr uint32_t kSensorCommandSetSamplingFrequency = MakeInputFourCC('S', 'S', 'P', 'L');
// Each format code goes into the event header and tells the reader how to interpret the payload:
// four floats for attitude, three for the others.
inline constexpr uint32_t kAccelerometerStateFormat = MakeInputFourCC('A', 'C', 'C', 'L');
inline constexpr uint32_t kGyroscopeStateFormat = MakeInputFourCC('G', 'Y', 'R', 'O');
inline constexpr uint32_t kGravityStateFormat = MakeInputFourCC('G', 'R', 'V', ' ');
inline constexpr uint32_t kAttitudeStateFormat = MakeInputFourCC('A', 'T', 'T', 'D');
inline constexpr uint32_t kLinearAccelerationStateFormat = MakeInputFourCC('L', 'A', 'C', 'C');

namespace iphone::NewInput
{
// What the three sensor kinds share: the manager, the command table over one sensor's updates.
class SensorDevice : public InputDeviceCallbacks
{
public:
    // Keeps a reference only; the manager must outlive the device.
    explicit SensorDevice(CMMotionManager& manager)
        : m_Manager(manager)
    {
    }
    int64_t OnDeviceCommand(uint32_t command, void* buffer, int32_t size) override;

protected:
    // Hooks called by OnDeviceCommand. Intervals are in seconds, the inverse of the frequency in
    // the commands.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual double GetInterval() const = 0;
    virtual void SetInterval(double seconds) = 0;

    CMMotionManager& m_Manager;
};

class AccelerometerDevice : public SensorDevice
{
public:
    explicit AccelerometerDevice(CMMotionManager& manager);
    ~AccelerometerDevice() override;
    int32_t GetDeviceId() const { return m_DeviceId; }

private:
    void Start() override;
    void Stop() override;
    bool IsActive() const override;
    double GetInterval() const override;
    void SetInterval(double seconds) override;

    int32_t m_DeviceId = 0;
    // 24 header bytes plus three floats. The sample callback writes here, so the object must stay
    // at one address while updates run.
    uint8_t m_Event[36] = {};
};

class GyroscopeDevice : public SensorDevice
{
public:
    explicit GyroscopeDevice(CMMotionManager& manager);
    ~GyroscopeDevice() override;
    int32_t GetDeviceId() const { return m_DeviceId; }

private:
    void Start() override;
    void Stop() override;
    bool IsActive() const override;
    double GetInterval() const override;
    void SetInterval(double seconds) override;

    int32_t m_DeviceId = 0;
    uint8_t m_Event[36] = {};
};

class MotionDevice : public SensorDevice
{
public:
    explicit MotionDevice(CMMotionManager& manager);
    ~MotionDevice() override;
    // Three ids, one object: a command sent to any of them acts on the shared device motion
    // updates.
    int32_t GetGravityDeviceId() const { return m_GravityId; }
    int32_t GetAttitudeDeviceId() const { return m_AttitudeId; }
    int32_t GetLinearAccelerationDeviceId() const { return m_LinearAccelerationId; }

private:
    void Start() override;
    void Stop() override;
    bool IsActive() const override;
    double GetInterval() const override;
    void SetInterval(double seconds) override;

    int32_t m_GravityId = 0;
    int32_t m_AttitudeId = 0;
    int32_t m_LinearAccelerationId = 0;
    uint8_t m_GravityEvent[36] = {};
    // Four bytes longer than its neighbours, for the quaternion's fourth float.
    uint8_t m_AttitudeEvent[40] = {};
    uint8_t m_LinearAccelerationEvent[36] = {};
};
}
