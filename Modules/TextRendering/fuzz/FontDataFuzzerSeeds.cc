// Writes the seeds of the font-data fuzzer: a real font file (Liberation Sans) whole and cut
// short at lengths inside its header, its table directory and its tables.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Testing/fuzz/FuzzSupport.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    std::ifstream stream(VZ_SEED_FONT, std::ios::binary);
    const std::vector<uint8_t> font((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (font.empty())
    {
        std::fprintf(stderr, "cannot read %s\n", VZ_SEED_FONT);
        return 1;
    }
    const size_t lengths[] = {0, 4, 12, 60, 200, 1000, 5000, font.size() / 2, font.size() - 1, font.size()};
    for (size_t length : lengths)
    {
        const std::vector<uint8_t> cut(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(length));
        if (!fuzz_support::WriteSeed(argv[1], "truncated-" + std::to_string(length), cut))
            return 1;
    }
    return 0;
}
