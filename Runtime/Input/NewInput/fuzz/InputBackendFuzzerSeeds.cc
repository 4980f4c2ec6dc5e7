// Seeds of the input backend target: a gamepad's description, then a state event, a large state
// event the backend splits, a text event and a removal.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
struct Writer
{
    std::vector<uint8_t> bytes;
    void Put(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void U8(uint8_t value) { bytes.push_back(value); }
    void U16(uint16_t value) { Put(&value, 2); }
    void U32(uint32_t value) { Put(&value, 4); }
    void F64(double value) { Put(&value, 8); }
    void Text(const std::string& text)
    {
        U8(uint8_t(text.size()));
        Put(text.data(), text.size());
    }
    // A state event of the registered device with the body bytes.
    void State(uint16_t size, uint8_t fill)
    {
        U8(2);
        U16(size);
        U8(1);
        F64(0.5);
        bytes.insert(bytes.end(), size > 20 ? size - 20 : 0, fill);
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    Writer w;
    for (const char* text : {"HID", "Gamepad", "Pad \xC3\xA9", "Maker", "SN-1", "1.0", "{\"axes\":2}"})
        w.Text(text);
    w.State(28, 7);
    w.State(1500, 3);
    w.U8(1);
    w.U32(0x54455854u);
    w.U16(1);
    w.U32(0x41);
    w.F64(1.0);
    w.U8(0);
    w.U32(0x4D455244u);
    w.U16(1);
    w.F64(2.0);
    return fuzz_support::WriteSeed(argv[1], "gamepad", w.bytes) ? 0 : 1;
}
