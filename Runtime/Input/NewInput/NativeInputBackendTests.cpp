/*
 * Checks the input backend through its free functions: devices are registered, raw event buffers
 * are built and queued, and what a drain delivers is compared with what went in. Events come back
 * as copies held by a RecordingConsumer, which has to be installed before DrainInputEvents runs,
 * since a drain without a consumer just empties the queues. The backend's state outlives a single
 * test, so the fixture destroys it before and after each one and the two thread tests do the same
 * by hand. The layout and JSON tests need neither devices nor queues.
 */
#include "Runtime/Input/NewInput/NativeInputBackend.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/TextUtil.h"

namespace
{
// One drained event: the decoded header for field checks, and the whole event, header included, so
// offsets into bytes are the event's own offsets.
struct SeenEvent
{
    InputEventHeader header;
    std::vector<uint8_t> bytes;
};

class RecordingConsumer : public IInputEventConsumer
{
public:
    // Copies each event out during the call, because the queues are emptied once the consumer
    // returns and pointers into them would not outlast the drain.
    void OnInputEvents(const uint8_t* events, size_t byteCount, int32_t eventCount) override
    {
        ++m_Calls;
        m_Counts.push_back(eventCount);
        const uint8_t* cursor = events;
        // NextInputEvent takes the cursor by reference and moves it to the following event, so the
        // loop needs no step of its own and ends on null.
        while (const InputEventHeader* event = NextInputEvent(cursor, events + byteCount))
        {
            const uint8_t* start = reinterpret_cast<const uint8_t*>(event);
            m_Events.push_back(SeenEvent{*event, std::vector<uint8_t>(start, start + event->sizeInBytes)});
        }
    }
    int m_Calls = 0;
    std::vector<int32_t> m_Counts;
    std::vector<SeenEvent> m_Events;
};

class NativeInputBackendTest : public ::testing::Test
{
protected:
    // A fresh backend is what lets the tests expect exact numbers: device ids and event ids both
    // start again at 1.
    void SetUp() override { DestroyInputBackendForTests(); }
    void TearDown() override
    {
        // A consumer declared in a test body is already destroyed when this runs, so its pointer
        // is dropped before the backend is touched again.
        SetInputEventConsumer(nullptr);
        DestroyInputBackendForTests();
    }

    // Drains everything queued so far as a new frame. The consumer lives on this stack frame, so
    // it is uninstalled before returning; events are therefore queued with no consumer present,
    // and the 1 MiB limit applies to them.
    std::vector<SeenEvent> Drain()
    {
        RecordingConsumer consumer;
        SetInputEventConsumer(&consumer);
        DrainInputEvents();
        SetInputEventConsumer(nullptr);
        return consumer.m_Events;
    }
};

// Builds an event with time 2.5 and id 0, the format at offset 20 and a byte pattern from offset
// 24. A size below 24 cuts the header copy short, so the write stays inside the buffer.
std::vector<uint8_t> MakeEvent(uint32_t type, uint32_t size, uint16_t deviceId, uint32_t format = 0)
{
    std::vector<uint8_t> event(size, 0);
    InputStateEventHeader header{{type, uint16_t(size), deviceId, 2.5, 0}, format};
    std::memcpy(event.data(), &header, size < sizeof(header) ? size : sizeof(header));
    // The pattern repeats only every 256 bytes, since 7 is odd, so data copied from a wrong offset
    // shows up in a memcmp unless it is off by a multiple of 256.
    for (uint32_t i = 24; i < size; ++i)
        event[i] = uint8_t(i * 7);
    return event;
}

// Uses memcpy because the offset need not be aligned for a uint32_t. The caller keeps offset + 4
// within the vector.
uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// Registers without callbacks, which is enough for a device that only has to own a valid id.
int32_t RegisterPlain(const char* type)
{
    InputDeviceDescription description;
    description.interfaceName = "Test";
    description.type = type;
    return RegisterDeviceWithDescription(description, nullptr);
}
}

TEST(InputEventHeader, LayoutAndFourCCs)
{
    EXPECT_EQ(20u, sizeof(InputEventHeader));
    EXPECT_EQ(4u, offsetof(InputEventHeader, sizeInBytes));
    EXPECT_EQ(6u, offsetof(InputEventHeader, deviceId));
    EXPECT_EQ(8u, offsetof(InputEventHeader, time));
    EXPECT_EQ(16u, offsetof(InputEventHeader, eventId));
    // The first character lands in the top byte: 'S' 0x53, 'T' 0x54, 'A' 0x41, 'T' 0x54 give
    // 0x53544154.
    EXPECT_EQ(0x53544154u, kInputEventState);
    EXPECT_EQ(0x444C5441u, kInputEventDelta);
    EXPECT_EQ(0x4452454Du, kInputEventDeviceRemoved);
    EXPECT_EQ(0x54455854u, kInputEventText);
    EXPECT_EQ(0x494D4553u, kInputEventIMEComposition);
    EXPECT_EQ(0x50454E20u, MakeInputFourCC('P', 'E', 'N', ' '));
}

TEST_F(NativeInputBackendTest, EventIdsStartAtOneAndFollowQueueOrder)
{
    const int32_t device = RegisterPlain("A");
    std::vector<uint8_t> event = MakeEvent(kInputEventState, 40, uint16_t(device), 0x41424344);
    ASSERT_TRUE(QueueInputEvent(event.data()));
    EXPECT_EQ(1u, ReadU32(event, 16)) << "the caller's event carries its id";
    // Queues the same buffer again, which overwrites id 1 with 2 in it. The first queued event
    // must still show id 1 after the drain, so the queue has to hold its own copy.
    ASSERT_TRUE(QueueInputEvent(event.data()));
    EXPECT_EQ(2u, ReadU32(event, 16));
    EXPECT_EQ(2, GetQueuedInputEventCount());
    std::vector<SeenEvent> seen = Drain();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(1u, seen[0].header.eventId);
    EXPECT_EQ(2u, seen[1].header.eventId);
    EXPECT_EQ(event.size(), seen[0].bytes.size());
    // Compared from offset 20 on: the buffer now carries id 2 at offset 16, while the first queued
    // copy carries 1.
    EXPECT_EQ(0, std::memcmp(event.data() + 20, seen[0].bytes.data() + 20, event.size() - 20));
    EXPECT_EQ(0, GetQueuedInputEventCount());
    EXPECT_EQ(0u, GetQueuedInputBytes());
}

TEST_F(NativeInputBackendTest, LargeStateEventIsSplitIntoDeltas)
{
    // 1200 bytes are a 24-byte fixed part and 1176 bytes of state. The pieces take 996 and 180 of
    // these, and with 28 bytes in front of each they become events of 1024 and 208 bytes.
    std::vector<uint8_t> event = MakeEvent(kInputEventState, 1200, 3, 0x4B455953);
    ASSERT_TRUE(QueueInputEvent(event.data()));
    EXPECT_EQ(0u, ReadU32(event, 16)) << "the large event itself takes no id";
    std::vector<SeenEvent> seen = Drain();
    ASSERT_EQ(2u, seen.size());
    const uint32_t offsets[] = {0, 996};
    const uint16_t sizes[] = {1024, 208};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(kInputEventDelta, seen[i].header.type);
        EXPECT_EQ(sizes[i], seen[i].header.sizeInBytes);
        EXPECT_EQ(3, seen[i].header.deviceId);
        EXPECT_EQ(2.5, seen[i].header.time);
        EXPECT_EQ(uint32_t(i + 1), seen[i].header.eventId) << "the large event itself takes no id";
        EXPECT_EQ(0x4B455953u, ReadU32(seen[i].bytes, 20));
        // The delta's own fixed part is the header, the format at 20 and at 24 the piece's offset
        // into the full state; the piece's data starts at 28.
        EXPECT_EQ(offsets[i], ReadU32(seen[i].bytes, 24));
        EXPECT_EQ(0, std::memcmp(event.data() + 24 + offsets[i], seen[i].bytes.data() + 28, sizes[i] - 28u));
    }
}

// Probes both ends of the accepted range, 20 to 1024 bytes, with one event per case. Device id 1
// is not registered here, so QueueInputEvent is also shown to accept an id nobody was given.
TEST_F(NativeInputBackendTest, SizeLimitsOfOtherEvents)
{
    struct Case
    {
        uint32_t type;
        uint32_t size;
        bool queued;
    } cases[] = {
        {kInputEventText, 1025, false},
        {kInputEventText, 1024, true},
        {kInputEventState, 1024, true},
        {kInputEventText, 20, true},
        {kInputEventText, 19, false},
        {kInputEventText, 8, false},
        {kInputEventDeviceRemoved, 20, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        // The buffer keeps at least 24 bytes even for the sizes 8, 19 and 20, so a full header can
        // be read and rewritten; the size under test is then put into the header alone.
        std::vector<uint8_t> event = MakeEvent(c.type, c.size < 24 ? 24 : c.size, 1);
        InputEventHeader header;
        std::memcpy(&header, event.data(), sizeof(header));
        header.sizeInBytes = uint16_t(c.size);
        std::memcpy(event.data(), &header, sizeof(header));
        EXPECT_EQ(c.queued, QueueInputEvent(event.data()));
        // Drained in each round, so that the count of 0 or 1 belongs to this case and not to an
        // earlier one.
        std::vector<SeenEvent> seen = Drain();
        ASSERT_EQ(c.queued ? 1u : 0u, seen.size());
        if (c.queued)
        {
            EXPECT_EQ(c.size, seen[0].header.sizeInBytes) << "queued whole";
        }
    }
}

TEST_F(NativeInputBackendTest, DeviceEventsOnlyForRegisteredIds)
{
    const int32_t first = RegisterPlain("A");
    const int32_t second = RegisterPlain("B");
    EXPECT_EQ(1, first);
    EXPECT_EQ(2, second);
    // The ids 0, 3 and -1 lie just outside the registered range 1 to 2 or below zero, and each
    // must leave the queue empty.
    QueueDeviceEvent(kInputEventDeviceRemoved, 0, 1.0);
    QueueDeviceEvent(kInputEventDeviceRemoved, 3, 1.0);
    QueueDeviceEvent(kInputEventDeviceRemoved, -1, 1.0);
    EXPECT_EQ(0, GetQueuedInputEventCount());
    QueueDeviceEvent(kInputEventDeviceRemoved, 2, 1.0);
    QueueTextEvent(kInputEventText, 7, 0x263A, 4.0);
    std::vector<SeenEvent> seen = Drain();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(20, seen[0].header.sizeInBytes);
    EXPECT_EQ(2, seen[0].header.deviceId);
    EXPECT_EQ(1.0, seen[0].header.time);
    EXPECT_EQ(kInputEventText, seen[1].header.type);
    EXPECT_EQ(24, seen[1].header.sizeInBytes);
    EXPECT_EQ(7, seen[1].header.deviceId) << "text events take any id";
    EXPECT_EQ(0x263Au, ReadU32(seen[1].bytes, 20));
}

TEST_F(NativeInputBackendTest, RegistrationsEndAt65535)
{
    // Fills every id up to the largest a uint16_t device id can hold. ASSERT stops at the first
    // wrong id instead of reporting thousands of failures.
    for (int32_t i = 1; i <= kMaxInputDeviceRegistrations; ++i)
        ASSERT_EQ(i, RegisterInputDevice("{}", nullptr));
    // Capturing starts after the loop, so the text compared below holds just the two refusals.
    // Each refused registration logs its own line, unlike dropped events, which warn once per
    // frame.
    TestConsoleCapture console;
    EXPECT_EQ(0, RegisterInputDevice("{\"n\":1}", nullptr));
    EXPECT_EQ(0, RegisterInputDevice("{\"n\":2}", nullptr));
    EXPECT_EQ("Couldn't register input device ({\"n\":1}); exceeded maximum number of device registrations (65535)\n"
              "Couldn't register input device ({\"n\":2}); exceeded maximum number of device registrations (65535)\n",
              console.GetText());
    core::string json;
    EXPECT_TRUE(GetInputDeviceDescription(65535, json));
    EXPECT_FALSE(GetInputDeviceDescription(0, json));
}

TEST(InputDeviceDescriptionJSON, MembersInOrderWithoutWhitespace)
{
    InputDeviceDescription description;
    description.interfaceName = "iOS";
    description.type = "Touchscreen";
    EXPECT_EQ("{\"interface\":\"iOS\",\"type\":\"Touchscreen\",\"product\":\"\",\"manufacturer\":\"\",\"serial\":\"\",\"version\":\"\"}",
              WriteDeviceDescription(description));
    // Capabilities are written as a JSON string with the inner quotes escaped, not as a nested
    // object. When empty the member is left out, whereas the other members stay as empty strings.
    description.capabilities = "{\"controllerType\":1}";
    EXPECT_EQ("{\"interface\":\"iOS\",\"type\":\"Touchscreen\",\"product\":\"\",\"manufacturer\":\"\",\"serial\":\"\",\"version\":\"\","
              "\"capabilities\":\"{\\\"controllerType\\\":1}\"}",
              WriteDeviceDescription(description));
}

TEST(InputDeviceDescriptionJSON, HostileTextsStillGiveValidJSON)
{
    // The first two are valid UTF-8 that needs JSON escaping: quotes, a tab, control characters
    // and a backslash. The others are malformed: a lead byte without its continuation and bytes
    // UTF-8 does not use, a cut-off three-byte sequence, and an encoded surrogate.
    const char* products[] = {"Pad \"Pro\"", "tab\there\x01\x1f\\", "bad \xC3 \xFF\xFE end", "\xE2\x82", "\xED\xA0\x80"};
    for (const char* product : products)
    {
        SCOPED_TRACE(product);
        InputDeviceDescription description;
        description.interfaceName = "iOS";
        description.product = product;
        const core::string json = WriteDeviceDescription(description);
        EXPECT_TRUE(IsValidUTF8(json.c_str(), json.size()));
        JSONRead reader(json.c_str(), 0);
        EXPECT_FALSE(reader.HasParseError()) << json.c_str();
        core::string read;
        reader.Transfer(read, "product");
        // Valid text must survive the round trip unchanged; malformed text cannot, so only the
        // presence of a replacement character is checked.
        if (IsValidUTF8(product, std::strlen(product)))
            EXPECT_EQ(core::string(product), read);
        else
            EXPECT_NE(core::string::npos, read.find("\xEF\xBF\xBD")) << "bad bytes become U+FFFD";
    }
}

TEST_F(NativeInputBackendTest, UnconsumedQueueStopsAtOneMebibyteOncePerFrame)
{
    std::vector<uint8_t> event = MakeEvent(kInputEventState, 1024, 1);
    // 1048576 / 1024 = 1024 events fill the limit exactly, so the last of them must still be
    // accepted and the 10 extra ones dropped.
    const int32_t fit = int32_t(kUnconsumedInputQueueLimit / 1024);
    TestConsoleCapture console;
    // The second round shows that a drain without a consumer makes the full room available again
    // and lets the drop warning appear once more.
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        console.Clear();
        int32_t queued = 0;
        for (int32_t i = 0; i < fit + 10; ++i)
            queued += QueueInputEvent(event.data()) ? 1 : 0;
        EXPECT_EQ(fit, GetQueuedInputEventCount());
        EXPECT_EQ(size_t(kUnconsumedInputQueueLimit), GetQueuedInputBytes());
        size_t warnings = 0;
        // Searching on from at + 1 finds each further occurrence, so a warning for every dropped
        // event would count 10 instead of 1.
        for (size_t at = console.GetText().find("New input events dropped"); at != std::string::npos;
             at = console.GetText().find("New input events dropped", at + 1))
            ++warnings;
        EXPECT_EQ(1u, warnings);
        DrainInputEvents();
        EXPECT_EQ(0, GetQueuedInputEventCount());
    }
}

TEST_F(NativeInputBackendTest, ConsumedQueueGrowsPastTheLimit)
{
    RecordingConsumer consumer;
    // Has to be installed before the events are queued, because the limit holds while there is no
    // consumer. The queue then takes 1024 + 5 = 1029 events, and the last one carries id 1029.
    SetInputEventConsumer(&consumer);
    std::vector<uint8_t> event = MakeEvent(kInputEventState, 1024, 1);
    const int32_t count = int32_t(kUnconsumedInputQueueLimit / 1024) + 5;
    for (int32_t i = 0; i < count; ++i)
        ASSERT_TRUE(QueueInputEvent(event.data()));
    DrainInputEvents();
    EXPECT_EQ(size_t(count), consumer.m_Events.size());
    EXPECT_EQ(uint32_t(count), consumer.m_Events.back().header.eventId);
}

namespace
{
// Supports command 1 and answers -1 to others; the constructor argument decides whether it asks
// for polling.
class CountingDevice : public InputDeviceCallbacks
{
public:
    explicit CountingDevice(bool update)
        : m_Update(update)
    {
    }
    int64_t OnDeviceCommand(uint32_t command, void*, int32_t) override { return command == 1 ? 1 : -1; }
    void OnUpdate() override { m_Updates.fetch_add(1); }
    bool ShouldUpdate() override { return m_Update; }
    bool m_Update;
    // Atomic because the polling thread increments it while the test thread reads it.
    std::atomic<int32_t> m_Updates{0};
};
}

TEST_F(NativeInputBackendTest, RemovalQueuesOnceAndForgetsTheCallbacks)
{
    CountingDevice first(false), second(false);
    const int32_t a = RegisterInputDevice("{}", &first);
    const int32_t b = RegisterInputDevice("{}", &second);
    EXPECT_EQ(1, SendInputDeviceCommand(a, 1, nullptr, 0));
    RemoveInputDevice(a, 3.0);
    // Id 9 was not handed out, so this must queue nothing; the single event seen below comes from
    // the first removal.
    RemoveInputDevice(9, 3.0);
    EXPECT_EQ(-1, SendInputDeviceCommand(a, 1, nullptr, 0));
    EXPECT_EQ(1, SendInputDeviceCommand(b, 1, nullptr, 0));
    core::string json;
    EXPECT_TRUE(GetInputDeviceDescription(a, json)) << "the registration stays";
    std::vector<SeenEvent> seen = Drain();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(kInputEventDeviceRemoved, seen[0].header.type);
    EXPECT_EQ(a, seen[0].header.deviceId);
}

// The polling thread and events queued from other threads.
TEST(NativeInputBackendThreads, OtherThreadQueuesWhileMainThreadDrains)
{
    DestroyInputBackendForTests();
    const int32_t device = RegisterInputDevice("{}", nullptr);
    RecordingConsumer consumer;
    SetInputEventConsumer(&consumer);
    constexpr int32_t kEvents = 2000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::vector<uint8_t> event = MakeEvent(kInputEventState, 64, uint16_t(device));
        for (int32_t i = 0; i < kEvents; ++i)
        {
            // Numbers each event in its first four state bytes, right after the format, so that
            // loss, duplication or reordering can be told apart from the payload.
            std::memcpy(event.data() + 24, &i, sizeof(i));
            // A refusal here means no room at the moment. Retrying the same index until a drain
            // frees some keeps the sequence without gaps, and yielding gives the draining thread
            // time to run.
            while (!QueueInputEvent(event.data()))
                std::this_thread::yield();
        }
        done.store(true);
    });
    std::vector<uint8_t> mainEvent = MakeEvent(kInputEventText, 24, uint16_t(device));
    while (!done.load())
    {
        QueueInputEvent(mainEvent.data());
        DrainInputEvents();
    }
    writer.join();
    // Collects what the writer queued after the loop's last drain; without it the final count
    // could fall short of 2000.
    DrainInputEvents();
    int32_t next = 0;
    for (const SeenEvent& event : consumer.m_Events)
    {
        if (event.header.type != kInputEventState)
            continue;
        int32_t index;
        std::memcpy(&index, event.bytes.data() + 24, sizeof(index));
        // If event 5 were lost, index 6 would arrive while next is 5 and stop the test here. The
        // main thread's text events are skipped above, as they carry no index.
        ASSERT_EQ(next, index) << "the other thread's events arrive whole and in order";
        ++next;
    }
    EXPECT_EQ(kEvents, next);
    SetInputEventConsumer(nullptr);
    DestroyInputBackendForTests();
}

namespace
{
// A polled device that learns when the thread updating it has ended: a thread's thread-local
// objects are destroyed before joining it returns.
class ThreadWatchingDevice : public CountingDevice
{
public:
    ThreadWatchingDevice()
        : CountingDevice(true)
    {
    }
    void OnUpdate() override
    {
        // Constructed on a thread's first update and destroyed when that thread exits. The pointer
        // is set right after, before the update is counted, so the destructor finds it filled in.
        thread_local ThreadEnd end;
        end.ended = &m_ThreadEnded;
        CountingDevice::OnUpdate();
    }
    std::atomic<bool> m_ThreadEnded{false};

private:
    struct ThreadEnd
    {
        std::atomic<bool>* ended = nullptr;
        ~ThreadEnd() { ended->store(true); }
    };
};
}

TEST(NativeInputBackendThreads, PollingThreadRunsUpdatesAndIsJoinedOnStop)
{
    DestroyInputBackendForTests();
    ThreadWatchingDevice polled;
    CountingDevice quiet(false);
    RegisterInputDevice("{}", &quiet);
    RegisterInputDevice("{}", &polled);
    // Waits up to 2000 * 5 ms = 10 s, but leaves as soon as two updates are seen, which shows that
    // polling repeats. At 60 Hz that takes a few hundredths of a second.
    for (int i = 0; i < 2000 && polled.m_Updates.load() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Must come before the devices go out of scope, since the polling thread calls into them and
    // its exit writes to m_ThreadEnded.
    StopInputBackend();
    EXPECT_TRUE(polled.m_ThreadEnded.load()) << "joined: the thread has ended when the stop returns, so no update follows it";
    EXPECT_GE(polled.m_Updates.load(), 2);
    EXPECT_EQ(0, quiet.m_Updates.load());
    DestroyInputBackendForTests();
}
