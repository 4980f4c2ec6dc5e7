// Fuzz target of the new input backend's outside data: a device description (any bytes in its
// texts) written as JSON and registered, then a run of events as devices and the platform hand
// them over (any type, size field, device id and bytes), device and text events, and the drain.
// A description registered reads back as written; the consumer's run holds whole events, each of
// a size the backend allows, as many as it says.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Input/NewInput/NativeInputBackend.h"
#include "Runtime/Input/NewInput/fuzz/InputEventRunCheck.h"
#include "Runtime/Testing/fuzz/FuzzBytes.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    static fuzz_support::InputEventRunCheck s_Check;
    SetInputEventConsumer(&s_Check);
    fuzz_support::Bytes in(data, size);
    InputDeviceDescription description;
    for (core::string* text : {&description.interfaceName,
                               &description.type,
                               &description.product,
                               &description.manufacturer,
                               &description.serial,
                               &description.version,
                               &description.capabilities})
        *text = in.Text().c_str();
    const core::string json = WriteDeviceDescription(description);
    VZ_FUZZ_CHECK(!json.empty() && json[0] == '{' && json[json.size() - 1] == '}');
    const int32_t device = RegisterInputDevice(json, nullptr);
    core::string stored;
    VZ_FUZZ_CHECK(GetInputDeviceDescription(device, stored) && stored == json);
    std::vector<uint8_t> event;
    while (!in.Empty())
    {
        const uint8_t op = in.U8();
        if (op % 4 == 0)
        {
            QueueDeviceEvent(in.U32(), int32_t(in.U16()), in.F64());
            continue;
        }
        if (op % 4 == 1)
        {
            QueueTextEvent(in.U32(), int32_t(in.U16()), in.U32(), in.F64());
            continue;
        }
        // A complete event: its bytes as many as its size field says (at least the header).
        InputEventHeader header{};
        header.type = op % 4 == 2 ? kInputEventState : in.U32();
        header.sizeInBytes = in.U16() % 2048;
        header.deviceId = uint16_t(in.U8() & 1 ? device : in.U16());
        header.time = in.F64();
        event.assign(std::max<size_t>(header.sizeInBytes, sizeof header), 0);
        std::memcpy(event.data(), &header, sizeof header);
        const size_t body = std::min(event.size() - sizeof header, in.Size());
        std::memcpy(event.data() + sizeof header, in.Data(), body);
        in.Skip(body);
        QueueInputEvent(event.data());
        if (op & 0x80)
            DrainInputEvents(op & 0x40);
    }
    DrainInputEvents();
    SetInputEventConsumer(nullptr);
    DestroyInputBackendForTests();
    return 0;
}
