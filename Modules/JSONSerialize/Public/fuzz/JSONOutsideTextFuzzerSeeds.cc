// Writes the seeds of the outside-text JSON fuzzer that are too large to keep as files: a saved
// book whose pages are a hundred thousand nested arrays (200 KB), which overflowed the stack of a
// recursive parse.
#include <string>
#include <vector>
#include "Runtime/Testing/fuzz/FuzzSupport.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    constexpr size_t kDepth = 100000;
    const std::string book = "{\"pages\":" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}";
    return fuzz_support::WriteSeed(argv[1], "nested-book", std::vector<uint8_t>(book.begin(), book.end())) ? 0 : 1;
}
