/*
 * Feeds motion samples into the input queue and answers the commands sent to each sensor device. A
 * constructor registers its device or devices and prepares event buffers with the ids it got back;
 * Start then hands the motion manager a callback that overwrites time and payload in those buffers
 * and queues them. OnDeviceCommand is the common entry and reaches the right sensor through
 * virtual calls. The devices share one CMMotionManager owned by the context, which has to outlive
 * them because their destructors still call it.
 */
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputSensors.h"

#include <cstring>
#include "Platform/UIKit/Motion.h"
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputContext.h"

namespace iphone::NewInput
{
namespace
{
// The callbacks pointer is the device object itself, so that commands for the new id reach its
// OnDeviceCommand.
int32_t RegisterSensor(const char* type, InputDeviceCallbacks* callbacks)
{
    InputDeviceDescription description;
    description.interfaceName = "iOS";
    description.type = type;
    return RegisterDeviceWithDescription(description, callbacks);
}

// Writes the part of the event that stays fixed between samples. It needs the device id, so
// registration has to come first; later samples replace only the time and the payload from byte 24
// on.
void Prepare(uint8_t* event, uint16_t size, int32_t deviceId, uint32_t format)
{
    std::memset(event, 0, size);
    InputStateEventHeader header{{kInputEventState, size, uint16_t(deviceId), 0.0, 0}, format};
    std::memcpy(event, &header, sizeof(header));
}

void WriteTime(uint8_t* event, double time)
{
    std::memcpy(event + offsetof(InputEventHeader, time), &time, sizeof(time));
}

// Narrows the three doubles to floats and fills bytes 24 to 35, exactly the end of a 36-byte
// event.
void WriteVector(uint8_t* event, const CMVector& vector)
{
    const float values[3] = {float(vector.x), float(vector.y), float(vector.z)};
    std::memcpy(event + 24, values, sizeof(values));
}
}

// Returns 1 for a handled command and -1 for an unknown one or a wrong buffer size. Sizes are
// checked before the buffer is touched; enable and disable ignore the buffer.
int64_t SensorDevice::OnDeviceCommand(uint32_t command, void* buffer, int32_t size)
{
    switch (command)
    {
        case kSensorCommandDisable: Stop(); return 1;
        case kSensorCommandEnable: Start(); return 1;
        case kSensorCommandQueryEnabled:
            if (size != 1)
                return -1;
            *static_cast<uint8_t*>(buffer) = IsActive() ? 1 : 0;
            return 1;
        case kSensorCommandGetSamplingFrequency:
        {
            if (size != 4)
                return -1;
            // Commands speak in samples per second while the manager keeps seconds between
            // samples: an interval of 0.02 is reported as 50, and setting 50 stores 0.02.
            const float frequency = float(1.0 / GetInterval());
            std::memcpy(buffer, &frequency, sizeof(frequency));
            return 1;
        }
        case kSensorCommandSetSamplingFrequency:
        {
            if (size != 4)
                return -1;
            float frequency;
            // Copied out bytewise, since the untyped buffer promises no float alignment.
            std::memcpy(&frequency, buffer, sizeof(frequency));
            SetInterval(1.0 / double(frequency));
            return 1;
        }
        default: return -1;
    }
}

AccelerometerDevice::AccelerometerDevice(CMMotionManager& manager)
    : SensorDevice(manager)
{
    m_DeviceId = RegisterSensor("Accelerometer", this);
    Prepare(m_Event, sizeof(m_Event), m_DeviceId, kAccelerometerStateFormat);
}

// Updates are stopped here because the sample callback holds this object's raw pointer and writes
// into its buffer.
AccelerometerDevice::~AccelerometerDevice()
{
    RemoveInputDevice(m_DeviceId, -1.0);
    m_Manager.StopAccelerometerUpdates();
}

void AccelerometerDevice::Start()
{
    m_Manager.StartAccelerometerUpdates([this](const CMAccelerometerData& sample) {
        // The sample's own timestamp is converted, so the event tells when the reading was taken
        // and not when it was delivered.
        WriteTime(m_Event, ConvertEventTime(sample.timestamp));
        WriteVector(m_Event, sample.acceleration);
        QueueInputEvent(m_Event);
    });
}

void AccelerometerDevice::Stop()
{
    m_Manager.StopAccelerometerUpdates();
}

bool AccelerometerDevice::IsActive() const
{
    return m_Manager.IsAccelerometerActive();
}

double AccelerometerDevice::GetInterval() const
{
    return m_Manager.GetAccelerometerUpdateInterval();
}

void AccelerometerDevice::SetInterval(double seconds)
{
    m_Manager.SetAccelerometerUpdateInterval(seconds);
}

GyroscopeDevice::GyroscopeDevice(CMMotionManager& manager)
    : SensorDevice(manager)
{
    m_DeviceId = RegisterSensor("Gyroscope", this);
    Prepare(m_Event, sizeof(m_Event), m_DeviceId, kGyroscopeStateFormat);
}

// As with the accelerometer, the running callback points into this object, so updates may not go
// on past its lifetime.
GyroscopeDevice::~GyroscopeDevice()
{
    RemoveInputDevice(m_DeviceId, -1.0);
    m_Manager.StopGyroUpdates();
}

void GyroscopeDevice::Start()
{
    m_Manager.StartGyroUpdates([this](const CMGyroData& sample) {
        WriteTime(m_Event, ConvertEventTime(sample.timestamp));
        WriteVector(m_Event, sample.rotationRate);
        QueueInputEvent(m_Event);
    });
}

void GyroscopeDevice::Stop()
{
    m_Manager.StopGyroUpdates();
}

bool GyroscopeDevice::IsActive() const
{
    return m_Manager.IsGyroActive();
}

double GyroscopeDevice::GetInterval() const
{
    return m_Manager.GetGyroUpdateInterval();
}

void GyroscopeDevice::SetInterval(double seconds)
{
    m_Manager.SetGyroUpdateInterval(seconds);
}

// Three registrations share this one object as their callbacks. OnDeviceCommand is not told which
// device was addressed, so disabling gravity also stops attitude and linear acceleration, and a
// new sampling frequency applies to all three.
MotionDevice::MotionDevice(CMMotionManager& manager)
    : SensorDevice(manager)
{
    m_GravityId = RegisterSensor("Gravity", this);
    m_AttitudeId = RegisterSensor("Attitude", this);
    m_LinearAccelerationId = RegisterSensor("LinearAcceleration", this);
    Prepare(m_GravityEvent, sizeof(m_GravityEvent), m_GravityId, kGravityStateFormat);
    Prepare(m_AttitudeEvent, sizeof(m_AttitudeEvent), m_AttitudeId, kAttitudeStateFormat);
    Prepare(m_LinearAccelerationEvent, sizeof(m_LinearAccelerationEvent), m_LinearAccelerationId, kLinearAccelerationStateFormat);
}

MotionDevice::~MotionDevice()
{
    RemoveInputDevice(m_GravityId, -1.0);
    RemoveInputDevice(m_AttitudeId, -1.0);
    RemoveInputDevice(m_LinearAccelerationId, -1.0);
    m_Manager.StopDeviceMotionUpdates();
}

void MotionDevice::Start()
{
    m_Manager.StartDeviceMotionUpdates([this](const CMDeviceMotion& sample) {
        // Converted once, so the three events made from one sample carry an identical time and can
        // be matched.
        const double time = ConvertEventTime(sample.timestamp);
        WriteTime(m_GravityEvent, time);
        WriteTime(m_AttitudeEvent, time);
        WriteTime(m_LinearAccelerationEvent, time);
        const float attitude[4] = {float(sample.attitude.x), float(sample.attitude.y), float(sample.attitude.z), float(sample.attitude.w)};
        // Attitude is a quaternion in x, y, z, w order; its four floats take bytes 24 to 39, which
        // is why this buffer is 40 bytes and the others 36.
        std::memcpy(m_AttitudeEvent + 24, attitude, sizeof(attitude));
        WriteVector(m_LinearAccelerationEvent, sample.userAcceleration);
        WriteVector(m_GravityEvent, sample.gravity);
        QueueInputEvent(m_LinearAccelerationEvent);
        QueueInputEvent(m_AttitudeEvent);
        QueueInputEvent(m_GravityEvent);
    });
}

void MotionDevice::Stop()
{
    m_Manager.StopDeviceMotionUpdates();
}

bool MotionDevice::IsActive() const
{
    return m_Manager.IsDeviceMotionActive();
}

double MotionDevice::GetInterval() const
{
    return m_Manager.GetDeviceMotionUpdateInterval();
}

void MotionDevice::SetInterval(double seconds)
{
    m_Manager.SetDeviceMotionUpdateInterval(seconds);
}
}

// Builds a fresh manager and one object per sensor the hardware offers. A pointer for a missing
// sensor stays null, as the call below has reset it.
void CreateSensorDevices(NewInputContext& context)
{
    using namespace iphone::NewInput;
    // The devices hold the manager they were made with: they go before a new one replaces it.
    DestroySensorDevices(context);
    context.motionManager = std::make_unique<CMMotionManager>();
    CMMotionManager& manager = *context.motionManager;
    if (manager.IsAccelerometerAvailable())
        context.accelerometer = std::make_unique<AccelerometerDevice>(manager);
    if (manager.IsGyroAvailable())
        context.gyroscope = std::make_unique<GyroscopeDevice>(manager);
    if (manager.IsDeviceMotionAvailable())
        context.motion = std::make_unique<MotionDevice>(manager);
}

// Leaves the motion manager in place, because the destructors run here still use it to stop their
// updates. Calling it with no devices does nothing.
void DestroySensorDevices(NewInputContext& context)
{
    context.accelerometer.reset();
    context.gyroscope.reset();
    context.motion.reset();
}
