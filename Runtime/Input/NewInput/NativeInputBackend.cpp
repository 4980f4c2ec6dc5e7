/*
 * Collects input events from any thread and hands them in batches to one registered consumer, and
 * keeps the list of input devices. Events queued on the main thread go into a growable byte
 * buffer; those from other threads go through a lock-free ring of fixed size, which
 * DrainInputEvents empties after the main buffer. Devices live in lists guarded by a read-write
 * lock, and a background thread, started by the first device that asks for it, calls their update
 * callbacks about 60 times a second. Events are raw bytes whose header gives their size, and each
 * one in a batch starts at a multiple of 4 bytes.
 */
#include "Runtime/Input/NewInput/NativeInputBackend.h"

#include <atomic>
#include <cstring>
#include <new>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/MultiWriterSingleReaderAtomicCircularBuffer.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/TextUtil.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr int32_t kCrossThreadQueueSize = 8192;
constexpr uint32_t kInitialMainQueueSize = 8192;
constexpr uint32_t kMainQueueGrowth = 1024;
constexpr double kUpdateInterval = 1.0 / 60.0;

uint32_t RoundUp4(uint32_t value)
{
    // Rounds up to a multiple of 4: 21 becomes 24, while 20 stays 20.
    return (value + 3u) & ~3u;
}

struct DeviceRegistration
{
    uint32_t id;
    core::string descriptionJSON;
    InputDeviceCallbacks* callbacks;
};

// Only devices with callbacks get an entry here, and removal deletes it. DeviceRegistration
// entries stay, so a removed device's description can still be read.
struct CallbackDevice
{
    uint32_t id;
    InputDeviceCallbacks* callbacks;
    uint8_t wantsUpdate;
};

// True from the moment a registration claims the right to start the thread until the thread ends
// or fails to start. The atomic exchange lets only one caller win.
std::atomic<bool> s_UpdateThreadStarted{false};

class NativeInputBackend
{
public:
    explicit NativeInputBackend(MemLabelId label)
        : m_CrossThreadQueue(kCrossThreadQueueSize)
        , m_MainQueue(label)
        , m_Registrations(label)
        , m_CallbackDevices(label)
    {
        m_MainQueue.resize_uninitialized(kInitialMainQueueSize, true);
    }
    ~NativeInputBackend()
    {
        // The thread first: it reads the device lists under the lock.
        StopUpdateThread();
    }
    NativeInputBackend(const NativeInputBackend&) = delete;
    NativeInputBackend& operator=(const NativeInputBackend&) = delete;

    void StopUpdateThread()
    {
        if (m_UpdateThread.IsRunning())
            m_UpdateThread.WaitForExit(true);
    }

    MultiWriterSingleReaderAtomicCircularBuffer m_CrossThreadQueue;
    // Events committed to the ring and not yet drained. It is raised only after the commit, so a
    // counted event is already readable.
    std::atomic<int32_t> m_CrossThreadEventCount{0};
    std::atomic<bool> m_ShuttingDown{false};
    // Ids start at 1 and are shared by both queues. Event headers built in this code carry 0 until
    // they are queued.
    std::atomic<uint32_t> m_NextEventId{1};
    // Its size is the space available; m_MainWritePosition says how much is in use. Appends happen
    // only on the main thread, which is why no lock guards it.
    dynamic_array<uint8_t> m_MainQueue;
    uint32_t m_MainWritePosition = 0;
    int32_t m_MainEventCount = 0;
    bool m_DropWarned = false;
    // Guards the registration counter and both device lists. The event queues do not use it.
    ReadWriteLock m_DeviceLock;
    int32_t m_RegistrationCounter = 0;
    dynamic_array<DeviceRegistration> m_Registrations;
    dynamic_array<CallbackDevice> m_CallbackDevices;
    IInputEventConsumer* m_Consumer = nullptr;
    Thread m_UpdateThread;
};

RuntimeStatic<NativeInputBackend> s_Backend(kMemInput, 16, "Input", "NativeInputBackend");

void* InputUpdateThreadMain(void* userData)
{
    NativeInputBackend& backend = *static_cast<NativeInputBackend*>(userData);
    while (!backend.m_UpdateThread.IsQuitSignaled())
    {
        const uint64_t start = GetHighResolutionTicks();
        {
            // Held during the callbacks so that no device leaves the list halfway through. An
            // OnUpdate must therefore not register or remove a device, since both need the write
            // lock.
            ReadWriteLockReadScope lock(backend.m_DeviceLock);
            for (const CallbackDevice& device : backend.m_CallbackDevices)
                if (device.wantsUpdate != 0)
                    device.callbacks->OnUpdate();
        }
        // Elapsed time in seconds. An update that took 5 ms leaves about 11.7 ms of the 16.7 ms
        // interval to sleep; one that took 20 ms goes straight on. The lock is free during the
        // sleep, which lets writers in.
        const double taken = double(GetHighResolutionTicks() - start) * GetTimebaseRatio() * 1e-9;
        if (kUpdateInterval - taken > 0.0)
            Thread::Sleep(kUpdateInterval - taken);
    }
    s_UpdateThreadStarted.store(false);
    return nullptr;
}

// Well-formed UTF-8 as it is; anything else decoded with U+FFFD for bad bytes and encoded again.
core::string ValidUTF8(const core::string& text)
{
    if (IsValidUTF8(text.c_str(), text.size()))
        return text;
    // One UTF-16 unit per input byte is enough, as a UTF-8 sequence never yields more units than
    // it has bytes.
    dynamic_array<uint16_t> units(text.size() + 1, kMemTempAlloc);
    const size_t count = ConvertUTF8toUTF16(text.c_str(), text.size(), units.data());
    // A unit needs at most 3 bytes in UTF-8, and a surrogate pair needs 4 for its two units, so
    // three per unit always fits.
    dynamic_array<char> bytes(count * 3 + 1, kMemTempAlloc);
    const size_t length = ConvertUTF16toUTF8(units.data(), count, bytes.data());
    return core::string(bytes.data(), length);
}

void AppendToMainQueue(NativeInputBackend& backend, const uint8_t* event, uint32_t size)
{
    // The write position is left unpadded after an event, and the next one is aligned here: after
    // a 21-byte event the following one starts at 24. NextInputEvent skips the same gap.
    uint32_t position = RoundUp4(backend.m_MainWritePosition);
    // The limit applies only while no consumer is set. With one, the buffer grows as needed,
    // because each drain empties it.
    if (backend.m_Consumer == nullptr && position + size > kUnconsumedInputQueueLimit)
    {
        if (!backend.m_DropWarned)
        {
            backend.m_DropWarned = true;
            WarningString("New input events dropped: nothing consumes the queue and it holds 1 MiB");
        }
        return;
    }
    if (position + size > backend.m_MainQueue.size())
    {
        // Steps of at least 1 KiB, and of half the length once the queue is large, so that a
        // frame with many events does not copy the queue once per kilobyte.
        uint32_t growth = RoundUp4(size) > kMainQueueGrowth ? RoundUp4(size) : kMainQueueGrowth;
        // Starting from 8192 bytes, the first step adds 4096 for 12288, the next 6144 for 18432.
        const uint32_t half = uint32_t(backend.m_MainQueue.size() / 2);
        growth = half > growth ? half : growth;
        backend.m_MainQueue.resize_uninitialized(backend.m_MainQueue.size() + growth, true);
    }
    std::memcpy(backend.m_MainQueue.data() + position, event, size);
    backend.m_MainWritePosition = position + size;
    ++backend.m_MainEventCount;
}

bool QueueEventBytes(NativeInputBackend& backend, uint8_t* event)
{
    InputEventHeader header;
    // Copied out because the event's address need not be aligned for the header type.
    std::memcpy(&header, event, sizeof(header));
    const uint32_t size = header.sizeInBytes;
    if (size > kMaxInputEventSize)
        return false;
    if (size < kMinInputEventSize)
        return false;
    // Written into the caller's bytes before they are copied to a queue, so the queued event and
    // the caller's copy carry the same id. An event refused below because the ring is full has
    // still used up its id.
    const uint32_t id = backend.m_NextEventId.fetch_add(1);
    std::memcpy(event + offsetof(InputEventHeader, eventId), &id, sizeof(id));
    if (CurrentThreadIsMainThread())
    {
        AppendToMainQueue(backend, event, size);
        return true;
    }
    void* message = backend.m_CrossThreadQueue.ReserveSpaceForData(size);
    if (message == nullptr)
        return false;
    backend.m_CrossThreadQueue.CommitWrite(message, event, 0, size);
    backend.m_CrossThreadEventCount.fetch_add(1);
    return true;
}

// Cuts a large state event's state into delta events of at most 996 bytes each.
bool QueueStateAsDeltas(NativeInputBackend& backend, const uint8_t* event, uint32_t size)
{
    InputStateEventHeader state;
    std::memcpy(&state, event, sizeof(state));
    const uint32_t stateSize = size - uint32_t(sizeof(InputStateEventHeader));
    bool all = true;
    // A state of 2000 bytes becomes three events at offsets 0, 996 and 1992 with 996, 996 and 8
    // bytes. The offset goes into each event, so the receiver knows where its piece belongs.
    for (uint32_t offset = 0; offset < stateSize; offset += kMaxDeltaPieceSize)
    {
        const uint32_t piece = stateSize - offset < kMaxDeltaPieceSize ? stateSize - offset : kMaxDeltaPieceSize;
        uint8_t delta[kMaxInputEventSize];
        InputStateEventHeader deltaHeader = state;
        deltaHeader.header.type = kInputEventDelta;
        // The 28 bytes are the 24 of the state header plus 4 for the offset. A full piece makes an
        // event of 1024 bytes.
        deltaHeader.header.sizeInBytes = uint16_t(piece + 28);
        std::memcpy(delta, &deltaHeader, sizeof(deltaHeader));
        std::memcpy(delta + 24, &offset, sizeof(offset));
        std::memcpy(delta + 28, event + sizeof(InputStateEventHeader) + offset, piece);
        // The queue call comes first in the expression, so the remaining pieces are still queued
        // after one fails. The result is true only if all of them got in.
        all = QueueEventBytes(backend, delta) && all;
    }
    return all;
}
}

core::string WriteDeviceDescription(const InputDeviceDescription& description)
{
    JSONWrite writer(0);
    core::string members[] = {ValidUTF8(description.interfaceName),
                              ValidUTF8(description.type),
                              ValidUTF8(description.product),
                              ValidUTF8(description.manufacturer),
                              ValidUTF8(description.serial),
                              ValidUTF8(description.version)};
    writer.Transfer(members[0], "interface");
    writer.Transfer(members[1], "type");
    writer.Transfer(members[2], "product");
    writer.Transfer(members[3], "manufacturer");
    writer.Transfer(members[4], "serial");
    writer.Transfer(members[5], "version");
    // Left out entirely when empty, whereas the six members above are written even as empty
    // strings. It is stored as a string, not as nested JSON.
    if (!description.capabilities.empty())
    {
        core::string capabilities = ValidUTF8(description.capabilities);
        writer.Transfer(capabilities, "capabilities");
    }
    core::string out;
    writer.OutputToString(out, 0);
    return out;
}

int32_t RegisterDeviceWithDescription(const InputDeviceDescription& description, InputDeviceCallbacks* callbacks)
{
    return RegisterInputDevice(WriteDeviceDescription(description), callbacks);
}

int32_t RegisterInputDevice(const core::string& descriptionJSON, InputDeviceCallbacks* callbacks)
{
    NativeInputBackend& backend = *s_Backend;
    bool startThread = false;
    int32_t id = 0;
    {
        ReadWriteLockWriteScope lock(backend.m_DeviceLock);
        const int32_t before = backend.m_RegistrationCounter;
        // Stops at the largest value, because overflowing a signed integer is undefined.
        if (before != INT32_MAX)
            ++backend.m_RegistrationCounter;
        if (before >= kMaxInputDeviceRegistrations)
        {
            PrintConsoleMessage("Couldn't register input device (%s); exceeded maximum number of device registrations (65535)\n",
                                descriptionJSON.c_str());
            return 0;
        }
        // The counter was raised already, so the first device gets 1, and 0 is free to mean
        // failure.
        id = backend.m_RegistrationCounter;
        backend.m_Registrations.push_back(DeviceRegistration{uint32_t(id), descriptionJSON, callbacks});
        if (callbacks != nullptr)
        {
            const bool wantsUpdate = callbacks->ShouldUpdate();
            backend.m_CallbackDevices.push_back(CallbackDevice{uint32_t(id), callbacks, uint8_t(wantsUpdate ? 1 : 0)});
            // The flag is claimed under the lock, but the thread starts after it is released,
            // since its first action is to take the same lock for reading.
            startThread = wantsUpdate && !s_UpdateThreadStarted.exchange(true);
        }
    }
    if (startThread)
    {
        backend.m_UpdateThread.SetName("Input");
        // A failed start gives the claim back, so a later device that wants updates can try again.
        if (!backend.m_UpdateThread.Run(&InputUpdateThreadMain, &backend))
            s_UpdateThreadStarted.store(false);
    }
    return id;
}

void RemoveInputDevice(int32_t deviceId, double time)
{
    NativeInputBackend& backend = *s_Backend;
    if (deviceId <= 0)
        return;
    {
        // The check has its own scope so that the lock is released before QueueDeviceEvent, which
        // takes it again.
        ReadWriteLockReadScope lock(backend.m_DeviceLock);
        if (deviceId > backend.m_RegistrationCounter)
            return;
    }
    QueueDeviceEvent(kInputEventDeviceRemoved, deviceId, time);
    ReadWriteLockWriteScope lock(backend.m_DeviceLock);
    for (size_t i = 0; i < backend.m_CallbackDevices.size(); ++i)
    {
        if (backend.m_CallbackDevices[i].id == uint32_t(deviceId))
        {
            // Moves the later entries down one place, so the remaining devices keep their update
            // order.
            for (size_t j = i + 1; j < backend.m_CallbackDevices.size(); ++j)
                backend.m_CallbackDevices[j - 1] = backend.m_CallbackDevices[j];
            backend.m_CallbackDevices.pop_back();
            break;
        }
    }
}

bool QueueInputEvent(void* event)
{
    NativeInputBackend& backend = *s_Backend;
    InputEventHeader header;
    std::memcpy(&header, event, sizeof(header));
    const uint32_t size = header.sizeInBytes;
    uint8_t* bytes = static_cast<uint8_t*>(event);
    if (size > kMaxInputEventSize)
    {
        // Only state events can be cut into pieces; any other type above the size limit is
        // refused. The pieces are built in a separate buffer, so the caller's large event receives
        // no id.
        if (header.type != kInputEventState)
            return false;
        return QueueStateAsDeltas(backend, bytes, size);
    }
    if (size < kMinInputEventSize)
        return false;
    // The event id goes into the caller's event too, so that the caller learns it.
    return QueueEventBytes(backend, bytes);
}

void QueueDeviceEvent(uint32_t type, int32_t deviceId, double time)
{
    NativeInputBackend& backend = *s_Backend;
    if (deviceId <= 0)
        return;
    {
        ReadWriteLockReadScope lock(backend.m_DeviceLock);
        if (deviceId > backend.m_RegistrationCounter)
            return;
    }
    // A negative time means now. The id fits into 16 bits because registration ends at 65535.
    InputEventHeader header{type, uint16_t(sizeof(InputEventHeader)), uint16_t(deviceId), time < 0.0 ? GetInputEventTime() : time, 0};
    QueueInputEvent(&header);
}

void QueueTextEvent(uint32_t type, int32_t deviceId, uint32_t value, double time)
{
    // A header of 20 bytes followed by the 4-byte value. Unlike in QueueDeviceEvent, the time is
    // taken as given and the device id is not checked.
    uint8_t event[24];
    InputEventHeader header{type, uint16_t(sizeof(event)), uint16_t(deviceId), time, 0};
    std::memcpy(event, &header, sizeof(header));
    std::memcpy(event + 20, &value, sizeof(value));
    QueueInputEvent(event);
}

double GetInputEventTime()
{
    return GetTimeSinceStartup();
}

void StartInputBackend()
{
    PrintConsoleMessage("New input system (experimental) initialized\n");
    s_Backend->m_ShuttingDown.store(false);
}

void StopInputBackend()
{
    NativeInputBackend* backend = s_Backend.GetIfCreated();
    if (backend == nullptr)
        return;
    // Stops only the thread; queued events and registered devices stay as they are.
    backend->m_ShuttingDown.store(true);
    backend->StopUpdateThread();
}

bool IsInputBackendCreated()
{
    return s_Backend.GetIfCreated() != nullptr;
}

bool GetInputDeviceDescription(int32_t deviceId, core::string& descriptionJSON)
{
    NativeInputBackend& backend = *s_Backend;
    ReadWriteLockReadScope lock(backend.m_DeviceLock);
    for (const DeviceRegistration& registration : backend.m_Registrations)
    {
        if (registration.id == uint32_t(deviceId))
        {
            descriptionJSON = registration.descriptionJSON;
            return true;
        }
    }
    return false;
}

int64_t SendInputDeviceCommand(int32_t deviceId, uint32_t command, void* buffer, int32_t size)
{
    NativeInputBackend& backend = *s_Backend;
    InputDeviceCallbacks* callbacks = nullptr;
    {
        ReadWriteLockReadScope lock(backend.m_DeviceLock);
        for (const CallbackDevice& device : backend.m_CallbackDevices)
            if (device.id == uint32_t(deviceId))
                callbacks = device.callbacks;
    }
    // Returns -1 for an unknown or removed device and for one registered without callbacks.
    return callbacks != nullptr ? callbacks->OnDeviceCommand(command, buffer, size) : -1;
}

void SetInputEventConsumer(IInputEventConsumer* consumer)
{
    // The backend does not own the consumer and never deletes it. Null means that drained events
    // are thrown away.
    s_Backend->m_Consumer = consumer;
}

void DrainInputEvents(bool newFrame)
{
    NativeInputBackend* backend = s_Backend.GetIfCreated();
    if (backend == nullptr)
        return;
    if (backend->m_Consumer != nullptr && backend->m_MainEventCount > 0)
        backend->m_Consumer->OnInputEvents(backend->m_MainQueue.data(), backend->m_MainWritePosition, backend->m_MainEventCount);
    // Emptied whether or not a consumer took the events. The buffer keeps its size for the next
    // batch.
    backend->m_MainWritePosition = 0;
    backend->m_MainEventCount = 0;
    // Lets the drop warning appear again, so it comes at most once per frame however many fixed
    // updates run in between.
    if (newFrame)
        backend->m_DropWarned = false;

    // The other threads' events, as far as they were committed when the drain began.
    const int32_t pending = backend->m_CrossThreadEventCount.load();
    if (pending <= 0)
        return;
    dynamic_array<uint8_t> events(kMemTempAlloc);
    events.reserve(size_t(kCrossThreadQueueSize));
    int32_t count = 0;
    uint8_t message[kMaxInputEventSize];
    // Stopping at the count read above keeps threads that go on queueing from prolonging this
    // loop; their later events wait for the next drain.
    while (count < pending && backend->m_CrossThreadQueue.ReadNextMessage(message))
    {
        InputEventHeader header;
        std::memcpy(&header, message, sizeof(header));
        // Aligned as in the main buffer: events of 21 and 24 bytes land at 0 and 24, for 48 bytes
        // in all.
        const size_t position = RoundUp4(uint32_t(events.size()));
        events.resize_uninitialized(position + header.sizeInBytes);
        std::memcpy(events.data() + position, message, header.sizeInBytes);
        ++count;
    }
    // Subtracts what was actually read and does not reset to 0, as other threads may have added
    // events meanwhile.
    backend->m_CrossThreadEventCount.fetch_sub(count);
    if (backend->m_Consumer != nullptr && count > 0)
        backend->m_Consumer->OnInputEvents(events.data(), events.size(), count);
}

void NewInputUpdateStep()
{
    DrainInputEvents(true);
}

void NewInputFixedUpdateStep()
{
    DrainInputEvents(false);
}

size_t GetQueuedInputBytes()
{
    NativeInputBackend* backend = s_Backend.GetIfCreated();
    return backend != nullptr ? backend->m_MainWritePosition : 0;
}

int32_t GetQueuedInputEventCount()
{
    NativeInputBackend* backend = s_Backend.GetIfCreated();
    return backend != nullptr ? backend->m_MainEventCount : 0;
}

int32_t GetQueuedCrossThreadInputEventCount()
{
    NativeInputBackend* backend = s_Backend.GetIfCreated();
    return backend != nullptr ? backend->m_CrossThreadEventCount.load() : 0;
}

const InputEventHeader* NextInputEvent(const uint8_t*& cursor, const uint8_t* end)
{
    // Fewer bytes left than a header ends the walk. So does a size that is too small or reaches
    // past the end, which also keeps a zero size from looping forever.
    if (cursor == nullptr || cursor + sizeof(InputEventHeader) > end)
        return nullptr;
    const InputEventHeader* event = reinterpret_cast<const InputEventHeader*>(cursor);
    if (event->sizeInBytes < kMinInputEventSize || cursor + event->sizeInBytes > end)
        return nullptr;
    const size_t advance = RoundUp4(event->sizeInBytes);
    // The last event has no padding after it: with 21 bytes left and a 21-byte event, advancing by
    // 24 would pass the end, so the cursor stops there.
    cursor = cursor + advance < end ? cursor + advance : end;
    return event;
}

void DestroyInputBackendForTests()
{
    NativeInputBackend* backend = s_Backend.GetIfCreated();
    if (backend == nullptr)
        return;
    // Destroys and rebuilds the object in the same storage, so pointers to it stay valid. The
    // destructor waits for the update thread, which clears its started flag on the way out.
    // Afterwards device and event ids begin at 1 again.
    backend->~NativeInputBackend();
    new (backend) NativeInputBackend(kMemInput);
}
