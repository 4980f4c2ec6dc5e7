// Fuzz target of the PEM block finder over outside text: every block found lies inside the text
// in order (BEGIN, data, END), with its type within its bound, and the scan from one block's end
// to the next always moves forward, so a scan over any text ends.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Modules/TLS/PemBlock.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    // A copy of exactly the input's size: reading past the length is caught.
    std::vector<char> copy(data, data + size);
    const char* text = copy.data();
    size_t from = 0;
    for (size_t blocks = 0; blocks <= size; ++blocks)
    {
        PemBlock block;
        const bool found = FindPemBlock(text, size, from, block);
        VZ_FUZZ_CHECK(std::strlen(block.type) <= PemBlock::kTypeMax);
        if (!block.foundBegin)
        {
            VZ_FUZZ_CHECK(!found);
            break;
        }
        VZ_FUZZ_CHECK(block.begin >= from && std::memcmp(text + block.begin, "-----BEGIN ", 11) == 0);
        VZ_FUZZ_CHECK(block.next > from && block.next <= size);
        if (found)
        {
            VZ_FUZZ_CHECK(block.begin < block.dataBegin && block.dataBegin <= block.dataEnd && block.dataEnd < block.next);
            VZ_FUZZ_CHECK(std::memcmp(text + block.dataEnd, "\n-----END ", 10) == 0);
        }
        from = block.next;
    }
    VZ_FUZZ_CHECK(IsPemWhiteSpace(text, 0));
    return 0;
}
