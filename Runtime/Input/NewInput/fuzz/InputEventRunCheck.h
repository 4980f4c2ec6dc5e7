#pragma once
// The event consumer of the input fuzz targets: it walks each run the backend hands over and
// fails unless the run holds whole events, each of a size the backend allows, as many as it says.
#include <cstdint>
#include "Runtime/Input/NewInput/NativeInputBackend.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace fuzz_support
{
class InputEventRunCheck : public IInputEventConsumer
{
public:
    void OnInputEvents(const uint8_t* events, size_t byteCount, int32_t eventCount) override
    {
        const uint8_t* cursor = events;
        const uint8_t* end = events + byteCount;
        int32_t seen = 0;
        while (const InputEventHeader* event = NextInputEvent(cursor, end))
        {
            VZ_FUZZ_CHECK(event->sizeInBytes >= kMinInputEventSize && event->sizeInBytes <= kMaxInputEventSize);
            VZ_FUZZ_CHECK(reinterpret_cast<const uint8_t*>(event) + event->sizeInBytes <= end);
            ++seen;
        }
        VZ_FUZZ_CHECK(seen == eventCount);
    }
};
} // namespace fuzz_support
