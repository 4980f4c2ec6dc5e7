// Seeds of the Metal compute blob target: kernels with trailers that fit the device, one too
// large for it and one whose 32-bit product wraps round, a kernel without its entry point.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
std::vector<uint8_t> Blob(const char* source, uint32_t x, uint32_t y, uint32_t z)
{
    std::vector<uint8_t> code(source, source + std::strlen(source));
    for (uint32_t value : {x, y, z})
        for (int byte = 0; byte < 4; ++byte)
            code.push_back(uint8_t(value >> (8 * byte)));
    return code;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const char* kernel = "#include <metal_stdlib>\nkernel void computeMain(uint3 id [[thread_position_in_grid]]) {}\n";
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } seeds[] = {
        {"fits", Blob(kernel, 8, 8, 1)},
        {"too-many-threads", Blob(kernel, 16, 16, 8)},
        {"wrapping-product", Blob(kernel, 65536, 65536, 1)},
        {"no-entry-point", Blob("kernel void other() {}\n", 1, 1, 1)},
    };
    bool written = true;
    for (const auto& seed : seeds)
        written = fuzz_support::WriteSeed(argv[1], seed.name, seed.bytes) && written;
    return written ? 0 : 1;
}
