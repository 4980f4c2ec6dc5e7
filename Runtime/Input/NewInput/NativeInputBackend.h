#pragma once
// The native side of the new input system: device ids handed out under a lock, each device's
// description (a compact JSON text) and callbacks, the queues of raw input events the devices
// produce (a growable main-thread queue and a lock-free cross-thread ring), an optional 60 Hz
// polling thread for devices that ask for updates, and the once-a-frame drain that hands the
// queued events to the installed consumer and empties the queues.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

constexpr uint32_t MakeInputFourCC(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}

inline constexpr uint32_t kInputEventState = MakeInputFourCC('S', 'T', 'A', 'T');
inline constexpr uint32_t kInputEventDelta = MakeInputFourCC('D', 'L', 'T', 'A');
inline constexpr uint32_t kInputEventDeviceRemoved = MakeInputFourCC('D', 'R', 'E', 'M');
inline constexpr uint32_t kInputEventText = MakeInputFourCC('T', 'E', 'X', 'T');
inline constexpr uint32_t kInputEventIMEComposition = MakeInputFourCC('I', 'M', 'E', 'S');

inline constexpr uint32_t kMaxInputEventSize = 1024;
// An event holds at least its header (the event id is written at offset 16).
inline constexpr uint32_t kMinInputEventSize = 20;
inline constexpr uint32_t kMaxDeltaPieceSize = 996;
inline constexpr int32_t kMaxInputDeviceRegistrations = 65535;
// The main-thread queue's limit while nothing consumes the events.
inline constexpr uint32_t kUnconsumedInputQueueLimit = 1024 * 1024;

#pragma pack(push, 4)
// The start of every event: 20 bytes, no padding.
struct InputEventHeader
{
    uint32_t type;
    uint16_t sizeInBytes;
    uint16_t deviceId;
    double time;
    uint32_t eventId;
};
#pragma pack(pop)
static_assert(sizeof(InputEventHeader) == 20, "the event header is 20 bytes");

// A state event's fixed part: the header and the state format; the state follows.
struct InputStateEventHeader
{
    InputEventHeader header;
    uint32_t stateFormat;
};
static_assert(sizeof(InputStateEventHeader) == 24, "state starts at offset 24");

struct InputDeviceDescription
{
    core::string interfaceName;
    core::string type;
    core::string product;
    core::string manufacturer;
    core::string serial;
    core::string version;
    // A compact JSON object as text, or empty for a device without capabilities.
    core::string capabilities;
};

// What a device with callbacks implements.
class InputDeviceCallbacks
{
public:
    virtual ~InputDeviceCallbacks() = default;
    // 1 when handled, -1 when the command or the buffer size is not supported.
    virtual int64_t OnDeviceCommand(uint32_t command, void* buffer, int32_t size) = 0;
    virtual void OnUpdate() {}
    virtual bool ShouldUpdate() { return false; }
};

// The description as one compact JSON object: "interface", "type", "product", "manufacturer",
// "serial", "version" (and "capabilities" when the description has any), in this order. Texts
// that are not valid UTF-8 are written with U+FFFD for the bad bytes.
core::string WriteDeviceDescription(const InputDeviceDescription& description);
// The new id (1..65535), or 0 when the registrations are used up.
int32_t RegisterDeviceWithDescription(const InputDeviceDescription& description, InputDeviceCallbacks* callbacks);
int32_t RegisterInputDevice(const core::string& descriptionJSON, InputDeviceCallbacks* callbacks);
// Queues the removal event; the device's callbacks are forgotten, its registration kept. A
// negative time means now.
void RemoveInputDevice(int32_t deviceId, double time);
// Queues a complete event (state events above 1024 bytes are split into delta events); false
// when refused. A queued event of at most 1024 bytes gets its event id written into it.
bool QueueInputEvent(void* event);
// A 20-byte event of the type for a registered device; nothing for another id.
void QueueDeviceEvent(uint32_t type, int32_t deviceId, double time);
// A 24-byte event with the value at offset 20.
void QueueTextEvent(uint32_t type, int32_t deviceId, uint32_t value, double time);
// The time base of all events: seconds since start-up on the engine's clock.
double GetInputEventTime();

void StartInputBackend();
// Stops and joins the polling thread when it runs.
void StopInputBackend();
bool IsInputBackendCreated();

// A device's registration as the backend keeps it (tests and diagnostics); false for an id never
// handed out.
bool GetInputDeviceDescription(int32_t deviceId, core::string& descriptionJSON);
// Sends the command to the device's callbacks; -1 when the device has none.
int64_t SendInputDeviceCommand(int32_t deviceId, uint32_t command, void* buffer, int32_t size);

// The consumer of the queued events, installed by whatever hands them on to scripts. It gets
// the main thread's events, then the other threads', each run in queue order.
class IInputEventConsumer
{
public:
    virtual ~IInputEventConsumer() = default;
    virtual void OnInputEvents(const uint8_t* events, size_t byteCount, int32_t eventCount) = 0;
};
void SetInputEventConsumer(IInputEventConsumer* consumer);
// Main thread: both queues go to the consumer, then they are emptied. A new frame also lets the
// next dropped event warn again.
void DrainInputEvents(bool newFrame = true);
// The player-loop steps "PreUpdate/NewInputUpdate" (a new frame's drain) and
// "FixedUpdate/NewInputFixedUpdate" (the events queued since, before fixed-update scripts).
void NewInputUpdateStep();
void NewInputFixedUpdateStep();

// The main-thread queue as it is now (tests and diagnostics).
size_t GetQueuedInputBytes();
int32_t GetQueuedInputEventCount();
int32_t GetQueuedCrossThreadInputEventCount();

// Walks a run of queued events: the next event's start, or null at the end.
const InputEventHeader* NextInputEvent(const uint8_t*& cursor, const uint8_t* end);

// Destroys the backend object (tests: each starts from a fresh backend).
void DestroyInputBackendForTests();
