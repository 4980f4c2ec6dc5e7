// Seeds of the XR device target: a controller with a trigger, a stick, a button and a custom
// blob placed one after another in its state, and one whose offsets point past its state.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
struct Writer
{
    std::vector<uint8_t> bytes;
    void U8(uint8_t value) { bytes.push_back(value); }
    void U32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    }
    void Text(const std::string& text)
    {
        U8(uint8_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    // One table call: operation, text, number (and a usage for a feature with one).
    void Step(uint8_t op, const std::string& text, uint32_t number, const char* usage = nullptr)
    {
        U8(op);
        Text(text);
        U32(number);
        if (usage != nullptr)
            Text(usage);
    }
};

std::vector<uint8_t> Controller(const std::vector<uint32_t>& offsets)
{
    Writer w;
    w.U8(8);
    w.Step(0, "Wand", 0);
    w.Step(1, "", 2);
    w.Step(2, "Maker", 0);
    w.Step(3, "SN1", 0);
    w.Step(7, "Trigger", 3, "Trigger");
    w.Step(5, "Primary2DAxis", 4);
    w.Step(8, "Primary2DAxis", 1);
    w.Step(6, "Blob", 16);
    w.U8(uint8_t(offsets.size()));
    for (uint32_t offset : offsets)
        w.U32(offset);
    w.Text("Trigger");
    for (int i = 0; i < 29; ++i)
        w.U8(uint8_t(i * 9));
    return w.bytes;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    bool written = fuzz_support::WriteSeed(argv[1], "controller", Controller({0, 4, 12, 13}));
    written = fuzz_support::WriteSeed(argv[1], "offsets-past-the-state", Controller({27, 0x80000000u, 60, 5})) && written;
    return written ? 0 : 1;
}
